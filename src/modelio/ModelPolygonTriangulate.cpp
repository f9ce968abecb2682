// Cutting polygon faces into triangles: the quad's two diagonals, the fan, ears and the sweep in the
// face's plane, and the flips that lay a face off its plane along its own surface.
#include "modelio/ModelPolygonTriangulate.h"

#include "modelio/ModelExactTurn.h"
#include "modelio/ModelPolygonFolds.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>
#include <utility>

namespace {

// Faces of more corners than this file their reflex corners in a grid.
constexpr uint32_t kGridCorners = 32;
// Faces (what is left of them) of up to this many corners are clipped only at ears whose diagonal
// crosses no edge: a face crossing itself has edges inside an ear that holds no corner.
constexpr uint32_t kCrossCheckCorners = 64;
// How many times round the outline ears are cut before the sweep takes the rest, and how far along
// the outline either side of an ear the corners are looked at then.
constexpr uint64_t kEmptyEarWalks = 3;
constexpr int kNearEar = 8;
// Twice the area below which a face counts as flat, against the square of its extent: only a face
// whose corners lie on a line, or all but, has no plane to be seen in.
constexpr double kFlat = 1e-12;
// How far from its plane a corner may lie, against the largest coordinate of the face's corners, for
// the face to count as flat: twice float's rounding of a coordinate, so that a flat face rounded to
// float, wherever it lies, makes no flips; a fold of any size float still keeps is seen.
constexpr double kFlatToFloat = 0x1p-23;
// A flip must lower the two triangles' summed area by more than this part of it: rounding's changes
// are far below, and a face a hair off its plane (a millionth) gains a millionth of that.
constexpr double kFlipGain = 1e-9;
// How many diagonals the flips look at at most, each time they run: a few per corner and a fixed
// number more. A folded face's settle in under one flip a corner; a face of ten thousand corners bent
// smoothly (hundreds in line along each side) takes a hundred looks a corner, one of a million, as
// many each, does not settle in this, and no face takes more time than it.
constexpr uint64_t kFlipLooks = 3, kFlipLooksMore = 1000000;
// A face whose flipped cut still covers more than this part above its shadow's area is cut again as
// seen straight along its normal; there, one of up to kLeastCorners corners is cut to the least area
// of all (a cube of its corners' count in steps).
constexpr double kAlongNormalAbove = 1e-4;
constexpr std::size_t kLeastCorners = 96;
// A face of more corners than this that splits into flat pieces is cut so without the cut in its
// projection to weigh it against.
constexpr std::size_t kFoldsFirst = 4096;
// The sine of the angle below which two planes are one, where a triangle is weighed against a flat
// stretch of the outline: far above rounding, far below any fold a model shows.
constexpr double kInPlane = 1e-3;
// How far from an edge a corner still counts as on it where the face is cut by ears (a notch's tip
// touching the far side, rounded to float past it: the face no longer simple), against the edge's
// length. The sweep has no such hair: it is exact.
constexpr double kTouch = 1e-5;

enum : uint8_t { kClipped = 1, kReflex = 2, kListed = 4 };
constexpr uint32_t kNoWitness = std::numeric_limits<uint32_t>::max();

struct TVec {
  double X, Y, Z;
};

TVec Sub(const T3dPoint& a, const T3dPoint& b) {
  return {static_cast<double>(a.X) - b.X, static_cast<double>(a.Y) - b.Y, static_cast<double>(a.Z) - b.Z};
}
TVec Cross(const TVec& a, const TVec& b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
double Dot(const TVec& a, const TVec& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }

// Whether the quad q[0..3] is cut along 1-3: only when 1 and 3 lie strictly on one side of 0-2 (so that
// 0-2 runs outside it) and 0 and 2 on either side of 1-3; a bow-tie has neither and keeps 0-2. The
// sides of a diagonal are told by the normals of the triangles it makes with the other corners, which
// point one way for corners on one side. Most quads are convex: the first test alone settles them.
bool TakesSecondDiagonal(const T3dPoint* q) {
  const TVec d02 = Sub(q[2], q[0]);
  if (!(Dot(Cross(d02, Sub(q[1], q[0])), Cross(d02, Sub(q[3], q[0]))) > 0)) return false;
  const TVec d13 = Sub(q[3], q[1]);
  return Dot(Cross(d13, Sub(q[0], q[1])), Cross(d13, Sub(q[2], q[1]))) < 0;
}

void Put(uint32_t*& aOut, uint32_t a, uint32_t b, uint32_t c) {
  aOut[0] = a;
  aOut[1] = b;
  aOut[2] = c;
  aOut += 3;
}

void WriteFan(uint32_t* aOut, std::size_t aCount) {
  for (std::size_t i = 1; i + 1 < aCount; ++i) Put(aOut, 0, static_cast<uint32_t>(i), static_cast<uint32_t>(i + 1));
}

// A quad cut along k0-k2 in its form.
void Quad(uint32_t* aOut, uint32_t k0, TQuadForm aQuadForm) {
  const uint32_t k1 = k0 + 1, k2 = k0 + 2, k3 = (k0 + 3) & 3;
  Put(aOut, k0, k1, k2);
  if (aQuadForm == TQuadForm::kFan)
    Put(aOut, k0, k2, k3);
  else
    Put(aOut, k2, k3, k0);
}

}  // namespace

// Sees the face along its normal, turning counter-clockwise, corners relative to the first (so that a
// face far from the origin keeps its digits): along the axis nearest to the normal, exact on the
// float corners. False for a face without area: one whose twice area is below kFlat of its extent
// squared, a measure of its own size alone. Finds whether the face is flat as float gives it (FFlat),
// its unit normal and twice its area.
bool TPolygonCutter::Project(const T3dPoint* aCorners, std::size_t aCount) {
  double n[3] = {0, 0, 0};
  double extent = 0;
  TVec p{0, 0, 0};
  for (std::size_t i = 0; i < aCount; ++i) {
    const TVec q = Sub(aCorners[i + 1 == aCount ? 0 : i + 1], aCorners[0]);
    n[0] += (p.Y - q.Y) * (p.Z + q.Z);
    n[1] += (p.Z - q.Z) * (p.X + q.X);
    n[2] += (p.X - q.X) * (p.Y + q.Y);
    extent = std::max({extent, std::fabs(q.X), std::fabs(q.Y), std::fabs(q.Z)});
    p = q;
  }
  const int axis = std::fabs(n[0]) >= std::fabs(n[1]) ? (std::fabs(n[0]) >= std::fabs(n[2]) ? 0 : 2)
                                                      : (std::fabs(n[1]) >= std::fabs(n[2]) ? 1 : 2);
  // Flat, or not finite (NaN fails the test too).
  const double flat = kFlat * extent * extent;
  if (!std::isfinite(extent) || !(std::fabs(n[axis]) > flat)) return false;
  // Newell's component along an axis is twice the area seen along it, in the axes that follow it.
  const double flip = n[axis] < 0 ? -1 : 1;
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  FNewell2 = length;
  const TVec unit{n[0] / length, n[1] / length, n[2] / length};
  double off = 0, reach = 0;
  FPoints.resize(aCount);
  for (std::size_t i = 0; i < aCount; ++i) {
    const TVec d = Sub(aCorners[i], aCorners[0]);
    FPoints[i] = axis == 0 ? TPoint2{d.Y, flip * d.Z} : axis == 1 ? TPoint2{d.Z, flip * d.X} : TPoint2{d.X, flip * d.Y};
    off = std::max(off, std::fabs(Dot(d, unit)));
    const T3dPoint& c = aCorners[i];
    reach = std::max({reach, std::fabs(static_cast<double>(c.X)), std::fabs(static_cast<double>(c.Y)),
                      std::fabs(static_cast<double>(c.Z))});
  }
  FFlat = off <= kFlatToFloat * reach;
  FNormal = {unit.X, unit.Y, unit.Z};
  return true;
}

// Sees the face straight along its normal (the unit FNormal Project found) instead of along an axis,
// turning counter-clockwise, corners relative to the first: each flat piece of a folded face shows its
// own area turned by its own angle there, where along an axis one may show none. Rounded: for a face
// off its plane alone.
void TPolygonCutter::ProjectAlongNormal(const T3dPoint* aCorners, std::size_t aCount) {
  const TVec unit{FNormal.X, FNormal.Y, FNormal.Z};
  const double pick[3] = {std::fabs(unit.X), std::fabs(unit.Y), std::fabs(unit.Z)};
  const int least = pick[0] <= pick[1] ? (pick[0] <= pick[2] ? 0 : 2) : (pick[1] <= pick[2] ? 1 : 2);
  const TVec across = Cross(unit, least == 0 ? TVec{1, 0, 0} : least == 1 ? TVec{0, 1, 0} : TVec{0, 0, 1});
  const double acrossLength = std::sqrt(Dot(across, across));
  const TVec u{across.X / acrossLength, across.Y / acrossLength, across.Z / acrossLength};
  const TVec v = Cross(unit, u);
  for (std::size_t i = 0; i < aCount; ++i) {
    const TVec d = Sub(aCorners[i], aCorners[0]);
    FPoints[i] = {Dot(d, u), Dot(d, v)};
  }
}

// Twice the area a corner at that hair's distance from the line a-b makes with a and b: what a turn may
// be off by and still count as touching.
double TPolygonCutter::TouchArea2(const TPoint2& a, const TPoint2& b) const {
  const double length = std::hypot(b.U - a.U, b.V - a.V);
  return kTouch * length * length;
}

// The same for the longest side of the triangle a, b, c.
double TPolygonCutter::TouchArea2(const TPoint2& a, const TPoint2& b, const TPoint2& c) const {
  auto length2 = [](const TPoint2& p, const TPoint2& q) {
    return (q.U - p.U) * (q.U - p.U) + (q.V - p.V) * (q.V - p.V);
  };
  const double length = std::sqrt(std::max({length2(a, b), length2(b, c), length2(c, a)}));
  return kTouch * length * length;
}

namespace {

struct TEdge {
  double U, V;
};

double DotOf(const TEdge& a, const TEdge& b) { return a.U * b.U + a.V * b.V; }

template <class TPoint>
double Orient(const TPoint& a, const TPoint& b, const TPoint& c) {
  return ExactTurn(a.U, a.V, b.U, b.V, c.U, c.V);
}

}  // namespace

// Every turn to the left or straight on, and the edges' directions going round once: the U of the
// directions changes sign at most twice (a pentagram's turns all go left too). Edges of no length are
// passed over.
bool TPolygonCutter::IsConvex() const {
  const std::size_t n = FPoints.size();
  auto next = [n](std::size_t i) { return i + 1 == n ? 0 : i + 1; };
  auto moves = [&](std::size_t i) {
    const TPoint2 &a = FPoints[i], &b = FPoints[next(i)];
    return a.U != b.U || a.V != b.V;
  };
  auto uSign = [&](std::size_t i) {
    const double a = FPoints[i].U, b = FPoints[next(i)].U;
    return b > a ? 1 : b < a ? -1 : 0;
  };
  // The last edge of some length, by the corner it starts at.
  std::size_t last = n;
  for (std::size_t i = n; i-- > 0 && last == n;)
    if (moves(i)) last = i;
  if (last == n) return true;
  int lastSign = 0;
  for (std::size_t i = n; i-- > 0 && lastSign == 0;) lastSign = uSign(i);
  int changes = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!moves(i)) continue;
    // The edges of no length between the two leave the last one ending where this one starts.
    const TPoint2 &a = FPoints[last], &b = FPoints[i], &c = FPoints[next(i)];
    const double cross = Orient(a, b, c);
    if (cross < 0 || (cross == 0 && DotOf(TEdge{b.U - a.U, b.V - a.V}, TEdge{c.U - b.U, c.V - b.V}) < 0)) return false;
    const int sign = uSign(i);
    if (sign != 0 && sign != lastSign) {
      lastSign = sign;
      if (++changes > 2) return false;
    }
    last = i;
  }
  return true;
}

// Cuts off, as triangles without area, the corners that turn neither way: a doubled corner, one
// straight on, a zero-width spike's tip (which leaves its ends doubled, cut off in turn). What is left
// turns at every corner, which the sweep's kinds of corners need. Links FPrev and FNext round the
// corners left, marks the others clipped in FState, and gives how many are left and one of them.
std::pair<uint32_t, uint32_t> TPolygonCutter::CutStraightCorners(uint32_t*& aOut) {
  const uint32_t n = static_cast<uint32_t>(FPoints.size());
  FPrev.resize(n);
  FNext.resize(n);
  FState.assign(n, 0);
  FStack.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    FPrev[i] = i == 0 ? n - 1 : i - 1;
    FNext[i] = i + 1 == n ? 0 : i + 1;
    FStack[i] = n - 1 - i;
  }
  uint32_t left = n, some = 0;
  while (!FStack.empty() && left > 3) {
    const uint32_t v = FStack.back();
    FStack.pop_back();
    if ((FState[v] & kClipped) != 0) continue;
    const uint32_t p = FPrev[v], q = FNext[v];
    some = p;
    if (Orient(FPoints[p], FPoints[v], FPoints[q]) != 0) continue;
    Put(aOut, p, v, q);
    FNext[p] = q;
    FPrev[q] = p;
    FState[v] |= kClipped;
    --left;
    // q, and p if at q's place (a spike's far end), may be straight now: q, once cut, brings p back.
    FStack.push_back(q);
  }
  FStack.clear();
  while ((FState[some] & kClipped) != 0) some = FNext[some];
  return {left, some};
}

// ---- the sweep ----
//
// The corners are visited from the top down (V falling, U rising, then by number, so that no two are
// level), and the edges met keep the face's inside on their right (east). At each corner that has
// the inside above it and turns right (a split) or below it and turns right (a merge) a diagonal goes
// to the corner last met between the same two edges, as in de Berg et al., "Computational Geometry",
// ch. 3: the pieces between the diagonals are monotone, each cut from the top down with a stack of
// corners still to cut. A diagonal splits the outline by copying both its ends (a stop each), so the
// pieces are rings of stops. Every triangle is cut off a ring at a stop between its neighbours; one
// that turns the wrong way means the face was not simple after all, and the ear clipping takes it.

enum : uint8_t { kStart, kEnd, kSplit, kMerge, kRegular };
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// An edge met by the sweep, from its top to its bottom, and the stop whose outgoing edge it is.
struct TPolygonCutter::TSweepEdge {
  TPoint2 Top, Bottom;
  uint32_t TopRank, TopCorner;
  mutable uint32_t Stop;
};

// Edges left to right along the sweep's line, which the edges of a simple face never cross; a corner
// found on an edge counts as right of it (exactly: the sweep has no hair). The later edge's top is
// weighed against the earlier edge.
struct TPolygonCutter::TSweepOrder {
  using is_transparent = void;
  static double Side(const TSweepEdge& a, const TSweepEdge& b) {
    const double s = Orient(a.Top, a.Bottom, b.Top);
    return s != 0 ? s : Orient(a.Top, a.Bottom, b.Bottom);
  }
  bool operator()(const TSweepEdge& a, const TSweepEdge& b) const {
    if (a.TopRank > b.TopRank) {
      const double s = Side(b, a);
      return s != 0 ? s < 0 : a.TopCorner < b.TopCorner;
    }
    if (a.TopRank < b.TopRank) {
      const double s = Side(a, b);
      return s != 0 ? s > 0 : a.TopCorner < b.TopCorner;
    }
    const double s = Side(a, b);
    return s != 0 ? s > 0 : a.TopCorner < b.TopCorner;
  }
  // An edge before a corner: the corner lies right of it or on it.
  static bool OnOrRight(const TSweepEdge& a, const TPoint2& p) { return Orient(a.Top, a.Bottom, p) >= 0; }
  bool operator()(const TSweepEdge& a, const TPoint2& p) const { return OnOrRight(a, p); }
  bool operator()(const TPoint2& p, const TSweepEdge& a) const { return !OnOrRight(a, p); }
};

// The edges the sweep's line crosses, left to right, and per stop where its outgoing edge went in
// (Edges.end() for a stop whose edge never did). Lives for one sweep: end() is the set's own.
struct TPolygonCutter::TSweepLine {
  using TEdges = std::set<TSweepEdge, TSweepOrder>;
  TEdges Edges;
  std::vector<TEdges::iterator> EdgeOf;
  // The edge left of p, or Edges.end() where there is none: the face is not what it seemed.
  TEdges::iterator LeftOf(const TPoint2& p) {
    const auto it = Edges.lower_bound(p);
    return it == Edges.begin() ? Edges.end() : std::prev(it);
  }
};

// Cuts the aLeft corners of the outline through aStart (linked by FNext, each turning one way or the
// other, as CutStraightCorners leaves them) into aLeft - 2 triangles at aOut. False where the face
// turns out not to be simple; what was written by then is the caller's to write over. FPrev, FNext
// and FState are left as they are.
bool TPolygonCutter::Sweep(uint32_t* aOut, uint32_t aStart, uint32_t aLeft) {
  LinkStops(aStart, aLeft);
  OrderStops();
  ClassifyStops();
  return SplitIntoMonotone() && CutPieces(aOut, aLeft);
}

// A stop's place in the sweep's order (its corner's), and its point.
uint32_t TPolygonCutter::RankOf(uint32_t aStop) const { return FRank[FStops[aStop].Corner]; }

const TPolygonCutter::TPoint2& TPolygonCutter::PlaceOf(uint32_t aStop) const { return FPoints[FStops[aStop].Corner]; }

// One stop per corner of the outline through aStart, stop k its k-th corner, linked round as the
// outline is. Room is kept for the diagonals' copies.
void TPolygonCutter::LinkStops(uint32_t aStart, uint32_t aLeft) {
  FStops.clear();
  FStops.reserve(2 * static_cast<std::size_t>(aLeft));
  uint32_t v = aStart;
  for (uint32_t k = 0; k < aLeft; ++k, v = FNext[v])
    FStops.push_back({v, k == 0 ? aLeft - 1 : k - 1, k + 1 == aLeft ? 0 : k + 1});
}

// Puts the stops LinkStops made into the sweep's order: FOrder lists them from the first met to the
// last, FRank gives each of their corners its place in it. The stops are not changed.
void TPolygonCutter::OrderStops() {
  const uint32_t m = static_cast<uint32_t>(FStops.size());
  const auto higher = [](const TPoint2& p, const TPoint2& q) { return p.V != q.V ? p.V > q.V : p.U < q.U; };
  // Of corners at one place (the face touches itself there), those whose neighbours lie above come
  // first: a wedge closing there is met before one opening below, and the two are joined. The keys are
  // sorted as they stand, not through the stops: a million corners' look-ups would miss the cache.
  FKeys.resize(m);
  for (uint32_t s = 0; s < m; ++s) {
    const uint32_t corner = FStops[s].Corner;
    const TPoint2& p = FPoints[corner];
    const int arms =
        int{higher(FPoints[FStops[FStops[s].Prev].Corner], p)} + int{higher(FPoints[FStops[FStops[s].Next].Corner], p)};
    FKeys[s] = {p.V, p.U, corner, s, arms};
  }
  std::sort(FKeys.begin(), FKeys.end(), [](const TSweepKey& a, const TSweepKey& b) {
    if (a.V != b.V) return a.V > b.V;
    if (a.U != b.U) return a.U < b.U;
    if (a.Arms != b.Arms) return a.Arms > b.Arms;
    return a.Corner < b.Corner;
  });
  FOrder.resize(m);
  for (uint32_t k = 0; k < m; ++k) FOrder[k] = FKeys[k].Stop;
  FRank.resize(FPoints.size());
  for (uint32_t k = 0; k < m; ++k) FRank[FStops[FOrder[k]].Corner] = k;
}

// Gives each stop its kind in FKind, by where its neighbours come in the sweep's order (OrderStops'
// ranks) and which way it turns: both later, a start (turning left) or a split; both earlier, an end or
// a merge; one each, regular.
void TPolygonCutter::ClassifyStops() {
  const uint32_t m = static_cast<uint32_t>(FStops.size());
  FKind.resize(m);
  for (uint32_t v = 0; v < m; ++v) {
    const uint32_t p = FStops[v].Prev, q = FStops[v].Next;
    const bool pBelow = RankOf(p) > RankOf(v), qBelow = RankOf(q) > RankOf(v);
    const bool convex = Orient(PlaceOf(p), PlaceOf(v), PlaceOf(q)) > 0;
    FKind[v] = pBelow && qBelow ? (convex ? kStart : kSplit) : !pBelow && !qBelow ? (convex ? kEnd : kMerge) : kRegular;
  }
}

// Takes the sweep's line down over the stops in FOrder, adding the diagonals that leave every ring of
// stops monotone (FStops, FKind and FHelper grow by two entries a diagonal). False where a corner finds
// no edge on the line where a simple face has one.
bool TPolygonCutter::SplitIntoMonotone() {
  const uint32_t m = static_cast<uint32_t>(FStops.size());
  TSweepLine line;
  line.EdgeOf.assign(m, line.Edges.end());
  FHelper.assign(m, kNone);
  for (uint32_t k = 0; k < m; ++k)
    if (!PassStop(line, FOrder[k])) return false;
  return true;
}

// Takes the line past aStop as its kind asks: edges on and off the line, helpers, diagonals. False as
// SplitIntoMonotone.
bool TPolygonCutter::PassStop(TSweepLine& aLine, uint32_t aStop) {
  switch (FKind[aStop]) {
    case kStart: EnterEdge(aLine, aStop); return true;
    case kEnd: return CloseEdgeAbove(aLine, aStop) != kNone;
    case kSplit: return PassSplit(aLine, aStop);
    case kMerge: {
      const uint32_t below = CloseEdgeAbove(aLine, aStop);
      return below != kNone && HelpEdgeLeftOf(aLine, below);
    }
    case kRegular:
      // Going down, the inside is right of the corner: its edge below takes over from the one above.
      if (RankOf(FStops[aStop].Prev) < RankOf(aStop)) {
        const uint32_t below = CloseEdgeAbove(aLine, aStop);
        if (below == kNone) return false;
        EnterEdge(aLine, below);
        return true;
      }
      // Going up, the inside is left of it.
      return HelpEdgeLeftOf(aLine, aStop);
  }
  return true;
}

// A split: the inside is above it on both sides, so a diagonal up to the helper of the edge left of it
// opens the wedge below, whose left edge (the split's own, now from the diagonal's copy of it) goes on
// the line. The split helps the edge left of it then. False where no edge lies left of it.
bool TPolygonCutter::PassSplit(TSweepLine& aLine, uint32_t aStop) {
  const auto e = aLine.LeftOf(PlaceOf(aStop));
  if (e == aLine.Edges.end()) return false;
  // A diagonal may hand the edge to a copy of its stop: the edge says whose it is now.
  const uint32_t copy = AddDiagonal(aLine, aStop, FHelper[e->Stop]);
  FHelper[e->Stop] = aStop;
  EnterEdge(aLine, copy);
  return true;
}

// Whether the helper of the edge going down from aStop is a merge, which waits for a diagonal from below.
bool TPolygonCutter::HelperIsMerge(uint32_t aStop) const { return FKind[FHelper[aStop]] == kMerge; }

// Takes off the line the edge that ends at aStop (its previous stop's), first joining aStop to that
// edge's helper where the helper is a merge. Gives the stop that holds aStop's corner below: aStop, or
// after a diagonal to the right, its copy, which holds the corner's wedge left and below. kNone, with
// nothing changed, where that edge is not on the line.
uint32_t TPolygonCutter::CloseEdgeAbove(TSweepLine& aLine, uint32_t aStop) {
  const uint32_t p = FStops[aStop].Prev;
  if (aLine.EdgeOf[p] == aLine.Edges.end()) return kNone;
  const uint32_t below = HelperIsMerge(p) ? AddDiagonal(aLine, aStop, FHelper[p]) : aStop;
  aLine.Edges.erase(aLine.EdgeOf[p]);
  return below;
}

// Makes aStop the helper of the edge left of its corner, first joining it to the helper it replaces
// where that is a merge. False, with nothing changed, where no edge lies left of it.
bool TPolygonCutter::HelpEdgeLeftOf(TSweepLine& aLine, uint32_t aStop) {
  const auto e = aLine.LeftOf(PlaceOf(aStop));
  if (e == aLine.Edges.end()) return false;
  if (HelperIsMerge(e->Stop)) AddDiagonal(aLine, aStop, FHelper[e->Stop]);
  FHelper[e->Stop] = aStop;
  return true;
}

// Puts aStop's outgoing edge on the line, aStop its helper.
void TPolygonCutter::EnterEdge(TSweepLine& aLine, uint32_t aStop) {
  const TSweepEdge e{PlaceOf(aStop), PlaceOf(FStops[aStop].Next), RankOf(aStop), FStops[aStop].Corner, aStop};
  aLine.EdgeOf[aStop] = aLine.Edges.insert(e).first;
  FHelper[aStop] = aStop;
}

// A diagonal from stop a to stop b, which splits their ring in two: a keeps its incoming edge and b's
// copy takes b's outgoing one; b keeps its incoming edge and a's copy takes a's outgoing one, with what
// the sweep knows of it (kind, helper, place on the line). Gives a's copy; b's is the one after it.
uint32_t TPolygonCutter::AddDiagonal(TSweepLine& aLine, uint32_t a, uint32_t b) {
  const uint32_t na = static_cast<uint32_t>(FStops.size()), nb = na + 1;
  FStops.push_back({FStops[a].Corner, b, FStops[a].Next});
  FStops.push_back({FStops[b].Corner, a, FStops[b].Next});
  FStops[FStops[a].Next].Prev = na;
  FStops[FStops[b].Next].Prev = nb;
  FStops[a].Next = nb;
  FStops[b].Next = na;
  for (const auto& [from, to] : {std::pair{a, na}, std::pair{b, nb}}) {
    FKind.push_back(FKind[from]);
    FHelper.push_back(FHelper[from]);
    aLine.EdgeOf.push_back(aLine.EdgeOf[from]);
    if (aLine.EdgeOf[to] != aLine.Edges.end()) aLine.EdgeOf[to]->Stop = to;
  }
  return na;
}

// Cuts every ring of stops into triangles, aCorners - 2 in all at aOut, each ring from its top down.
// False where a ring is not a monotone piece, a triangle turns against the face, or the triangles are
// not as many as the corners need. FKind is used up: per stop, 1 once its ring is taken.
bool TPolygonCutter::CutPieces(uint32_t* aOut, uint32_t aCorners) {
  const uint32_t stops = static_cast<uint32_t>(FStops.size());
  const uint32_t* const end = aOut + 3 * (static_cast<std::size_t>(aCorners) - 2);
  uint32_t* out = aOut;
  FKind.assign(stops, 0);
  for (uint32_t first = 0; first < stops; ++first) {
    if (FKind[first] != 0) continue;
    uint32_t top = 0;
    const uint32_t size = TracePiece(first, top);
    if (size < 3 || !OrderPiece(top, size) || !CutPiece(out, end, size)) return false;
  }
  return out == end;
}

// Marks taken (FKind 1) the ring of stops through aFirst, going by Next, and gives how many it has, its
// first in the sweep's order in aTop; 0 where Next does not come back to aFirst within all the stops.
uint32_t TPolygonCutter::TracePiece(uint32_t aFirst, uint32_t& aTop) {
  const uint32_t stops = static_cast<uint32_t>(FStops.size());
  uint32_t size = 0;
  aTop = aFirst;
  for (uint32_t s = aFirst;;) {
    FKind[s] = 1;
    ++size;
    if (RankOf(s) < RankOf(aTop)) aTop = s;
    s = FStops[s].Next;
    if (s == aFirst) return size;
    if (size > stops) return 0;
  }
}

// Lists in FOrder the aSize stops of the ring whose top is aTop in the sweep's order, its two sides
// merged. False where a side comes back up (the ring is not monotone) or the sides meet before all its
// stops are listed.
bool TPolygonCutter::OrderPiece(uint32_t aTop, uint32_t aSize) {
  FOrder.clear();
  FOrder.push_back(aTop);
  for (uint32_t l = FStops[aTop].Next, r = FStops[aTop].Prev, lastL = RankOf(aTop), lastR = lastL;;) {
    if (RankOf(l) <= lastL || RankOf(r) <= lastR) return false;
    if (l == r) {
      FOrder.push_back(l);
      break;
    }
    if (RankOf(l) < RankOf(r)) {
      lastL = RankOf(l);
      FOrder.push_back(l);
      l = FStops[l].Next;
    } else {
      lastR = RankOf(r);
      FOrder.push_back(r);
      r = FStops[r].Prev;
    }
  }
  return FOrder.size() == aSize;
}

// Cuts the monotone ring OrderPiece listed (aSize stops) into aSize - 2 triangles at aOut, from the top
// down, FStack holding the stops met but not yet cut, one side's. False where a triangle turns against
// the face or would go past aEnd, or a stop met is next to neither end of the stack.
bool TPolygonCutter::CutPiece(uint32_t*& aOut, const uint32_t* aEnd, uint32_t aSize) {
  uint32_t left = aSize;
  FStack.assign({FOrder[0], FOrder[1]});
  for (uint32_t j = 2; j < aSize && left > 3; ++j) {
    const uint32_t v = FOrder[j], t = FStack.back();
    const bool alongStack = FStops[t].Next == v || FStops[t].Prev == v;
    if (!(alongStack ? CutAlongStack(aOut, aEnd, v, j + 1 == aSize, left) : CutAcrossStack(aOut, aEnd, v, left)))
      return false;
  }
  return left == 3 && CutOff(aOut, aEnd, FStack.back());
}

// aStop on the side of the stack's top: the top is cut off while it turns left, then aStop is stacked.
// aLeft counts the ring's stops left, never below 3.
bool TPolygonCutter::CutAlongStack(uint32_t*& aOut, const uint32_t* aEnd, uint32_t aStop, bool aBottom,
                                   uint32_t& aLeft) {
  // One in line with its neighbours stays till the bottom: a triangle of no area here may join corners
  // far apart, which a face not quite flat (float corners of a tilted face) turns into a long sliver.
  while (aLeft > 3 && FStack.size() >= 2) {
    const uint32_t s = FStack.back();
    const double turn = Orient(PlaceOf(FStops[s].Prev), PlaceOf(s), PlaceOf(FStops[s].Next));
    if (aBottom ? turn < 0 : turn <= 0) break;
    if (!CutOff(aOut, aEnd, s)) return false;
    FStack.pop_back();
    --aLeft;
  }
  FStack.push_back(aStop);
  return true;
}

// aStop on the other side: every stop of the stack but its top is an ear with aStop, cut off from the
// stack's bottom up; the old top and aStop are stacked. False where aStop is not next to the stack's
// bottom. aLeft as CutAlongStack.
bool TPolygonCutter::CutAcrossStack(uint32_t*& aOut, const uint32_t* aEnd, uint32_t aStop, uint32_t& aLeft) {
  const uint32_t t = FStack.back();
  if (FStops[FStack.front()].Next != aStop && FStops[FStack.front()].Prev != aStop) return false;
  for (std::size_t i = 0; i + 1 < FStack.size() && aLeft > 3; ++i, --aLeft)
    if (!CutOff(aOut, aEnd, FStack[i])) return false;
  FStack.assign({t, aStop});
  return true;
}

// Cuts the triangle (previous stop, aStop, next stop) off aStop's ring and writes it at aOut. Every
// triangle turns the face's way or has no area: the triangles then wind round each point as often as
// the face does, once inside a simple face and never outside it. False, with nothing changed, where it
// turns the other way or aOut is at aEnd.
bool TPolygonCutter::CutOff(uint32_t*& aOut, const uint32_t* aEnd, uint32_t aStop) {
  const uint32_t p = FStops[aStop].Prev, q = FStops[aStop].Next;
  if (aOut == aEnd || Orient(PlaceOf(p), PlaceOf(aStop), PlaceOf(q)) < 0) return false;
  Put(aOut, FStops[p].Corner, FStops[aStop].Corner, FStops[q].Corner);
  FStops[p].Next = q;
  FStops[q].Prev = p;
  return true;
}

// Whether a reflex or flat corner other than the ear's own lies in the ear (aPrev, aEar, aNext), on its
// sides (or a hair outside them) included. Only such corners can: a polygon's edges enter an ear only
// through one. Corners at the same place as one of the ear's (a keyhole's bridge ends) do not block it.
// Only the grid's cells under the ear's box are looked at.
bool TPolygonCutter::Blocked(uint32_t aPrev, uint32_t aEar, uint32_t aNext) {
  const TPoint2 &a = FPoints[aPrev], &b = FPoints[aEar], &c = FPoints[aNext];
  const double loU = std::min({a.U, b.U, c.U}), hiU = std::max({a.U, b.U, c.U});
  const double loV = std::min({a.V, b.V, c.V}), hiV = std::max({a.V, b.V, c.V});
  auto same = [](const TPoint2& p, const TPoint2& q) { return p.U == q.U && p.V == q.V; };
  // A corner outside by a hair, as rounded, blocks too: a notch's tip touching the ear's side.
  const double nearAB = TouchArea2(a, b), nearBC = TouchArea2(b, c), nearCA = TouchArea2(c, a);
  // The corner's place travels with it in the grid: most are ruled out without a look elsewhere.
  auto inside = [&](const TListed& e) {
    const TPoint2& p = e.At;
    if (p.U < loU || p.U > hiU || p.V < loV || p.V > hiV) return false;
    const uint32_t v = e.Corner;
    if (v == aPrev || v == aEar || v == aNext || same(p, a) || same(p, b) || same(p, c)) return false;
    return Orient(a, b, p) >= -nearAB && Orient(b, c, p) >= -nearBC && Orient(c, a, p) >= -nearCA;
  };

  auto dead = [&](uint32_t v) { return (FState[v] & kClipped) != 0 || (FState[v] & kReflex) == 0; };
  // The corner that blocked this ear last time mostly still does: a long ear is tried every round.
  if (const uint32_t w = FWitness[aEar]; w != kNoWitness && !dead(w) && inside(TListed{FPoints[w], w})) return true;
  auto found = [&](uint32_t v) {
    FWitness[aEar] = v;
    return true;
  };
  for (const TListed& e : FLoose)
    if (!dead(e.Corner) && inside(e)) return found(e.Corner);
  if (!FGridded) return false;
  const TGrid& g = FGrid;
  if (hiU < g.LoU || loU > g.HiU || hiV < g.LoV || loV > g.HiV) return false;
  const TPoint2* const edges[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
  for (uint32_t v = g.CellV(loV), v1 = g.CellV(hiV); v <= v1; ++v) {
    // The ear's reach along U within the row's band: a long thin ear across the grid looks at the
    // cells along it, not at those of its whole box.
    const double b0 = v == 0 ? g.LoV : g.LoV + v / g.ScaleV;
    const double b1 = v + 1 == g.CellsV ? g.HiV : g.LoV + (v + 1) / g.ScaleV;
    double lo = hiU, hi = loU;
    for (const auto& edge : edges) {
      const TPoint2 &p = *edge[0], &q = *edge[1];
      if (std::max(p.V, q.V) < b0 || std::min(p.V, q.V) > b1) continue;
      double t0 = 0, t1 = 1;
      if (p.V != q.V) {
        t0 = std::clamp((b0 - p.V) / (q.V - p.V), 0.0, 1.0);
        t1 = std::clamp((b1 - p.V) / (q.V - p.V), 0.0, 1.0);
      }
      const double w0 = p.U + (q.U - p.U) * t0, w1 = p.U + (q.U - p.U) * t1;
      lo = std::min({lo, w0, w1});
      hi = std::max({hi, w0, w1});
    }
    if (lo > hi) continue;
    const uint32_t u0 = g.CellU(lo), u1 = g.CellU(hi);
    for (uint32_t u = u0; u <= u1; ++u) {
      const uint32_t cell = v * g.CellsU + u;
      uint32_t& end = FCellEnd[cell];
      for (uint32_t k = FCellStart[cell]; k < end;) {
        const TListed& e = FCellItems[k];
        if (dead(e.Corner)) {
          // Gone for good from the grid: a corner turning reflex again goes to the loose ones.
          FState[e.Corner] &= static_cast<uint8_t>(~kListed);
          FCellItems[k] = FCellItems[--end];
          continue;
        }
        if (inside(e)) return found(e.Corner);
        ++k;
      }
    }
  }
  return false;
}

// Whether no corner within kNearEar places along the outline either side lies in the ear (aPrev, aEar,
// aNext) or on its sides: the ears a star's spikes and a comb's teeth make. Far corners are not looked
// at: an ear they lie in leaves an outline that is not simple, which the sweep then finds.
bool TPolygonCutter::LooksEmpty(uint32_t aPrev, uint32_t aEar, uint32_t aNext) const {
  const TPoint2 &a = FPoints[aPrev], &b = FPoints[aEar], &c = FPoints[aNext];
  auto in = [&](uint32_t v) {
    const TPoint2& p = FPoints[v];
    return Orient(a, b, p) >= 0 && Orient(b, c, p) >= 0 && Orient(c, a, p) >= 0;
  };
  uint32_t back = aPrev, ahead = aNext;
  for (int k = 0; k < kNearEar; ++k) {
    back = FPrev[back];
    if (back == aNext) return true;
    if (in(back)) return false;
    ahead = FNext[ahead];
    if (ahead == back) return true;
    if (in(ahead)) return false;
  }
  return true;
}

uint32_t TPolygonCutter::TGrid::Cell(double aAt, double aLo, double aScale, uint32_t aCells) {
  return static_cast<uint32_t>(std::clamp((aAt - aLo) * aScale, 0.0, static_cast<double>(aCells - 1)));
}

// Files the reflex and flat corners in a grid of about one cell per corner over their box, cells as
// wide as the box is (a long thin face gets long thin cells), so that an ear is tested against the
// corners near it alone.
void TPolygonCutter::FileReflexCorners() {
  TGrid& g = FGrid;
  const uint32_t r = static_cast<uint32_t>(FLoose.size());
  g.LoU = g.LoV = std::numeric_limits<double>::max();
  g.HiU = g.HiV = std::numeric_limits<double>::lowest();
  for (const TListed& e : FLoose) {
    g.LoU = std::min(g.LoU, e.At.U), g.HiU = std::max(g.HiU, e.At.U);
    g.LoV = std::min(g.LoV, e.At.V), g.HiV = std::max(g.HiV, e.At.V);
  }
  const double w = g.HiU - g.LoU, h = g.HiV - g.LoV;
  const double most = std::max(r, 1u);
  auto cells = [most](double aSide, double aOther) {
    if (!(aSide > 0)) return 1.0;
    if (!(aOther > 0)) return most;
    return std::clamp(std::ceil(std::sqrt(most * aSide / aOther)), 1.0, most);
  };
  g.CellsU = static_cast<uint32_t>(cells(w, h));
  g.CellsV = static_cast<uint32_t>(cells(h, w));
  // At most about twice the corners in all, and a face's corners number below 2^32.
  while (static_cast<uint64_t>(g.CellsU) * g.CellsV > 2 * static_cast<uint64_t>(r) + 1)
    g.CellsU > g.CellsV ? g.CellsU /= 2 : g.CellsV /= 2;
  g.ScaleU = w > 0 ? g.CellsU / w : 0;
  g.ScaleV = h > 0 ? g.CellsV / h : 0;
  const uint32_t cellCount = g.CellsU * g.CellsV;
  FCellStart.assign(cellCount + 1, 0);
  for (const TListed& e : FLoose) ++FCellStart[g.CellOf(e.At) + 1];
  for (uint32_t c = 0; c < cellCount; ++c) FCellStart[c + 1] += FCellStart[c];
  FCellItems.resize(r);
  FCellEnd.assign(FCellStart.begin(), FCellStart.end() - 1);
  for (const TListed& e : FLoose) FCellItems[FCellEnd[g.CellOf(e.At)]++] = e;
  FLoose.clear();
}

// Files the corners still reflex or flat anew, those set aside too: clipped ears leave dead corners and
// empty cells behind, which an ear over many cells would walk again and again.
void TPolygonCutter::RefileReflexCorners() {
  auto keep = [&](const TListed& e) {
    if ((FState[e.Corner] & kClipped) == 0 && (FState[e.Corner] & kReflex) != 0) return true;
    FState[e.Corner] &= static_cast<uint8_t>(~kListed);
    return false;
  };
  std::erase_if(FLoose, [&](const TListed& e) { return !keep(e); });
  for (std::size_t cell = 0; cell + 1 < FCellStart.size(); ++cell)
    for (uint32_t k = FCellStart[cell]; k < FCellEnd[cell]; ++k)
      if (keep(FCellItems[k])) FLoose.push_back(FCellItems[k]);
  FileReflexCorners();
}

// Ear clipping over the outline left by CutStraightCorners, for a face that is not simple: a corner
// whose turn is to the left and whose triangle holds no other corner is cut off. Where a whole round
// finds no such ear, the corner whose triangle covers least is cut off all the same, of those turning
// left if any do. Each triangle is written in the face's corner order, so it turns as the face does.
std::pair<uint32_t, uint32_t> TPolygonCutter::ClipEars(uint32_t*& aOut, uint32_t aStart, uint32_t aLeft,
                                                       bool aEmptyOnly) {
  const uint32_t n = static_cast<uint32_t>(FPoints.size());
  FWitness.assign(n, kNoWitness);
  FLoose.clear();
  // A corner of a simple face only ever turns from reflex to convex as ears go; one that turns back
  // (rounding) is kept loose, outside the grid, and looked at by every ear.
  auto relook = [&](uint32_t v) {
    if (Orient(FPoints[FPrev[v]], FPoints[v], FPoints[FNext[v]]) > 0) {
      FState[v] &= static_cast<uint8_t>(~kReflex);
    } else {
      FState[v] |= kReflex;
      if ((FState[v] & kListed) == 0) {
        FState[v] |= kListed;
        FLoose.push_back({FPoints[v], v});
      }
    }
  };
  if (!aEmptyOnly) {
    uint32_t v = aStart;
    do {
      relook(v);
      v = FNext[v];
    } while (v != aStart);
  }
  // A small face's few reflex corners are looked at by every ear, without a grid.
  FGridded = !aEmptyOnly && aLeft > kGridCorners;
  if (FGridded) FileReflexCorners();
  // Each clip leaves at most three corners dead: refiling after an eighth of the corners filed keeps
  // the grid mostly live, at a cost proportional to the clips.
  std::size_t clips = 0;
  uint32_t*& out = aOut;
  uint32_t i = aStart;
  uint32_t left = aLeft, stall = 0, take = kNone;
  // Empty ears only: a few walks round the outline, then what is left is the sweep's.
  uint64_t visits = kEmptyEarWalks * static_cast<uint64_t>(aLeft);
  while (left > 3) {
    if (aEmptyOnly && visits-- == 0) break;
    const uint32_t p = FPrev[i], q = FNext[i];
    const double turn = Orient(FPoints[p], FPoints[i], FPoints[q]);
    // A corner turning back by a hair is a spike's tip along an edge, as rounded (a notch's tip
    // touching the edge): no area, and whatever lies in it touches.
    // Not where only empty ears are cut: in line, as corners become there, they would be cut one after
    // another into triangles without area from one end of their line, which a face not quite flat
    // stands up into long slivers.
    const bool flat =
        !aEmptyOnly && (turn == 0 || (std::fabs(turn) <= TouchArea2(FPoints[p], FPoints[i], FPoints[q]) &&
                                      DotOf(TEdge{FPoints[i].U - FPoints[p].U, FPoints[i].V - FPoints[p].V},
                                            TEdge{FPoints[q].U - FPoints[i].U, FPoints[q].V - FPoints[i].V}) < 0));
    const bool ear = i == take || flat ||
                     (turn > 0 && (aEmptyOnly ? LooksEmpty(p, i, q)
                                              : !Blocked(p, i, q) && (left > kCrossCheckCorners || !CutsAnEdge(p, q))));
    if (!ear) {
      if (++stall <= left) {
        i = q;
        continue;
      }
      if (aEmptyOnly) break;
      // A whole round without an ear: the corner whose triangle covers least, of those turning left
      // if any do.
      FWay = TCutWay::kForcedEars;
      take = i;
      double least = turn;
      for (uint32_t v = FNext[i]; v != i; v = FNext[v]) {
        const double t = Orient(FPoints[FPrev[v]], FPoints[v], FPoints[FNext[v]]);
        if ((t >= 0) != (least >= 0) ? t >= 0 : std::fabs(t) < std::fabs(least)) take = v, least = t;
      }
      i = take;
      continue;
    }
    take = kNone;
    // A corner turning right is cut off only where the outline winds the other way round here (a
    // lobe of a figure of eight): its triangle is turned to face the face's way.
    if (turn < 0)
      Put(out, p, q, i);
    else
      Put(out, p, i, q);
    FNext[p] = q;
    FPrev[q] = p;
    FState[i] |= kClipped;
    --left;
    stall = 0;
    if (!aEmptyOnly) {
      relook(p);
      relook(q);
    }
    if (FGridded && ++clips > FCellItems.size() / 8 + 4) {
      RefileReflexCorners();
      clips = 0;
    }
    i = q;
  }
  // The last triangle turning back means an ear held what it should not: the sweep's to find.
  const bool back = Orient(FPoints[FPrev[i]], FPoints[i], FPoints[FNext[i]]) < 0;
  if (left > 3 || (aEmptyOnly && back)) return {left, i};
  if (back)
    Put(out, FPrev[i], FNext[i], i);
  else
    Put(out, FPrev[i], i, FNext[i]);
  return {0, i};
}

void TPolygonCutter::Cut(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount, TQuadForm aQuadForm) {
  CutFace(aTriangles, aCorners, aCount, aQuadForm, true);
}

void TPolygonCutter::CutFace(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount, TQuadForm aQuadForm,
                             bool aFolds) {
  assert(aCount >= 3);
  FWay = TCutWay::kFan;
  FFlips = 0;
  FEars = 0;
  if (aCount == 3) {
    Put(aTriangles, 0, 1, 2);
    return;
  }
  if (aCount == 4) {
    Quad(aTriangles, TakesSecondDiagonal(aCorners) ? 1 : 0, aQuadForm);
    return;
  }
  if (aCount > std::numeric_limits<uint32_t>::max() || !Project(aCorners, aCount)) {
    WriteFan(aTriangles, aCount);
    return;
  }
  if (!FFlat) {
    // In space, from the first corner: where the face lies does not matter.
    FSpace.resize(aCount);
    for (std::size_t i = 0; i < aCount; ++i) {
      const TVec d = Sub(aCorners[i], aCorners[0]);
      FSpace[i] = {d.X, d.Y, d.Z};
    }
    // A big face folded from flat pieces is split first: the cut it would be weighed against costs
    // more than the split.
    if (aFolds && aCount > kFoldsFirst && CutFolded(aTriangles, aCorners, aCount, aQuadForm)) {
      NotAboveFan(aTriangles, aCount);
      return;
    }
    FWay = TCutWay::kFan;
  }
  // A face off its plane (folded, bent, or a hair off) is cut as seen along an axis, then its triangles
  // are laid along its own surface by flips. Only a cut whose triangles all turn the face's way and
  // cover it once can be: a convex face's fan or a simple face's sweep, not a crossing face's.
  bool covers = true;
  if (IsConvex()) {
    WriteFan(aTriangles, aCount);
  } else {
    CutInPlane(aTriangles, aCount, TPlan::kEarsFirst);
    covers = FWay == TCutWay::kSwept;
  }
  if (FFlat) return;
  if (covers) FlipToSurface(aTriangles, aCount, false);
  LaidOnSurface(aTriangles, aCorners, aCount, aQuadForm, covers, aFolds && aCount <= kFoldsFirst);
  NotAboveFan(aTriangles, aCount);
}

// The fan is what a reader without a cutter gives: no cut of a face off its plane covers more.
void TPolygonCutter::NotAboveFan(uint32_t* aTriangles, std::size_t aCount) {
  double fan = 0;
  for (uint32_t i = 1; i + 1 < aCount; ++i) fan += SpaceArea2(0, i, i + 1);
  if (fan < (1 - kFlipGain) * SpaceArea2(aTriangles, aCount)) {
    WriteFan(aTriangles, aCount);
    FWay = TCutWay::kFan;
  }
}

void TPolygonCutter::LaidOnSurface(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount,
                                   TQuadForm aQuadForm, bool aCovers, bool aFolds) {
  double area = SpaceArea2(aTriangles, aCount);
  if (!(area > (1 + kAlongNormalAbove) * FNewell2)) return;
  // A folded face's own area is above its shadow's: a big face is cut again only where a triangle is
  // left standing across it (none of its area seen along the axis) or reaching across a fold, or there
  // was no cut to flip.
  if (aCovers && aCount > kLeastCorners && !Standing(aTriangles, aCount) && !Straddling(aTriangles, aCount)) return;
  // Still well above its shadow's area: seen along an axis, a piece of a folded face may show no area
  // or fold over another, and no flip takes a triangle off it, or there is no cut to flip (the face
  // crosses itself seen so: the ears' cut stays unless this one covers less). Straight along the normal
  // each piece of a face folded less than half round shows some; where the face is simple seen so,
  // that cut is laid along the surface, and a small face's is the cut of least area of all there:
  // flips find the least area only near where they start, and a face folded to and fro, its corners on
  // the folds straight between their neighbours, keeps triangles across its folds that no flip or two
  // beside each other take away.
  const TCutWay way = FWay;
  const std::size_t flips = FFlips;
  FAlong.resize(3 * (aCount - 2));
  ProjectAlongNormal(aCorners, aCount);
  if (IsConvex()) {
    WriteFan(FAlong.data(), aCount);
    FWay = TCutWay::kFan;
  } else {
    CutInPlane(FAlong.data(), aCount, TPlan::kEarsFirst);
  }
  if (FWay == TCutWay::kFan || FWay == TCutWay::kSwept) {
    FlipToSurface(FAlong.data(), aCount, true);
    if (aCount <= kLeastCorners) CutLeastArea(FAlong.data(), static_cast<uint32_t>(aCount));
    if (const double along = SpaceArea2(FAlong.data(), aCount); along < area) {
      std::copy(FAlong.begin(), FAlong.end(), aTriangles);
      FFlips += flips;
      area = along;
    } else {
      FWay = way;
      FFlips = flips;
    }
  } else {
    FWay = way;
    FFlips = flips;
  }
  // Folded from flat pieces, the folds' ends corners, where a triangle still leaves the plane of a flat
  // stretch of the outline: each piece cut in its own plane, where that covers less (a fold guessed
  // where there is none fills a notch). A piece seen along an axis or the normal may show no area, or
  // lie over another: a channel's walls face either way. A small face's least-area cut needs no split,
  // which would cost more than the rest of its read.
  if (!aFolds || aCount <= kLeastCorners || !(area > (1 + kAlongNormalAbove) * FNewell2) ||
      !Straddling(aTriangles, aCount))
    return;
  const TCutWay kept = FWay;
  if (CutFolded(FAlong.data(), aCorners, aCount, aQuadForm) && SpaceArea2(FAlong.data(), aCount) < area) {
    std::copy(FAlong.begin(), FAlong.end(), aTriangles);
    return;
  }
  FWay = kept;
}

// Splits a face folded from flat pieces along its folds and cuts each piece in its own plane (pieces
// are not split again). False where it is not such a face.
bool TPolygonCutter::CutFolded(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount,
                               TQuadForm aQuadForm) {
  if (!SplitAtFolds(aCorners, aCount, FPieceCorners, FPieceStarts)) return false;
  std::size_t triangles = 0;
  for (std::size_t p = 0; p + 1 < FPieceStarts.size(); ++p) {
    const std::size_t m = FPieceStarts[p + 1] - FPieceStarts[p];
    if (m < 3) return false;
    triangles += m - 2;
  }
  if (triangles != aCount - 2) return false;
  if (!FPieces) FPieces = std::make_unique<TPolygonCutter>();
  uint32_t* out = aTriangles;
  for (std::size_t p = 0; p + 1 < FPieceStarts.size(); ++p) {
    const uint32_t* corners = FPieceCorners.data() + FPieceStarts[p];
    const std::size_t m = FPieceStarts[p + 1] - FPieceStarts[p];
    FPieceFace.clear();
    for (std::size_t i = 0; i < m; ++i) FPieceFace.push_back(aCorners[corners[i]]);
    FPieceOut.resize(3 * (m - 2));
    FPieces->CutFace(FPieceOut.data(), FPieceFace.data(), m, aQuadForm, false);
    for (const uint32_t k : FPieceOut) *out++ = corners[k];
  }
  FWay = TCutWay::kFolded;
  return true;
}

// Whether a triangle at aTriangles has area in space but none seen as FPoints show the face.
bool TPolygonCutter::Standing(const uint32_t* aTriangles, std::size_t aCount) const {
  for (std::size_t t = 0; t + 2 < aCount; ++t) {
    const uint32_t* k = aTriangles + 3 * t;
    if (Orient(FPoints[k[0]], FPoints[k[1]], FPoints[k[2]]) == 0 && SpaceArea2(k[0], k[1], k[2]) > 0) return true;
  }
  return false;
}

// Whether a triangle leaves the plane of a corner it has that lies in a flat stretch of the outline:
// the corner's two edges, and a neighbour's, lie in one plane, which the triangle should lie in too
// where it keeps to the face's surface. Corners on a fold, straight on or bent smoothly say nothing.
bool TPolygonCutter::Straddling(const uint32_t* aTriangles, std::size_t aCount) {
  const std::size_t n = aCount;
  auto normalAt = [&](std::size_t i) {
    const TPoint3 &a = FSpace[i == 0 ? n - 1 : i - 1], &b = FSpace[i], &c = FSpace[i + 1 == n ? 0 : i + 1];
    return Cross(TVec{b.X - a.X, b.Y - a.Y, b.Z - a.Z}, TVec{c.X - b.X, c.Y - b.Y, c.Z - b.Z});
  };
  auto parallel = [](const TVec& a, const TVec& b) {
    const TVec c = Cross(a, b);
    return Dot(c, c) <= kInPlane * kInPlane * Dot(a, a) * Dot(b, b);
  };
  FCornerNormal.resize(n);
  auto vec = [](const TPoint3& p) { return TVec{p.X, p.Y, p.Z}; };
  for (std::size_t i = 0; i < n; ++i) {
    const TVec m = normalAt(i);
    FCornerNormal[i] = {m.X, m.Y, m.Z};
  }
  FCornerFlat.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const TVec m = vec(FCornerNormal[i]), before = vec(FCornerNormal[i == 0 ? n - 1 : i - 1]),
               after = vec(FCornerNormal[i + 1 == n ? 0 : i + 1]);
    FCornerFlat[i] = Dot(m, m) > 0 && (parallel(m, before) || parallel(m, after));
  }
  for (std::size_t t = 0; t + 2 < n; ++t) {
    const uint32_t* k = aTriangles + 3 * t;
    const TPoint3 &a = FSpace[k[0]], &b = FSpace[k[1]], &c = FSpace[k[2]];
    const TVec normal = Cross(TVec{b.X - a.X, b.Y - a.Y, b.Z - a.Z}, TVec{c.X - a.X, c.Y - a.Y, c.Z - a.Z});
    if (!(Dot(normal, normal) > 0)) continue;
    for (int j = 0; j < 3; ++j)
      if (FCornerFlat[k[j]] && !parallel(normal, vec(FCornerNormal[k[j]]))) return true;
  }
  return false;
}

// Twice the summed area in space of the aCount - 2 triangles at aTriangles.
double TPolygonCutter::SpaceArea2(const uint32_t* aTriangles, std::size_t aCount) const {
  double area = 0;
  for (std::size_t t = 0; t + 2 < aCount; ++t)
    area += SpaceArea2(aTriangles[3 * t], aTriangles[3 * t + 1], aTriangles[3 * t + 2]);
  return area;
}

// The cut of least area in space of all whose triangles turn the face's way seen along its normal
// (each diagonal inside the face there), by the chain of corners i..j cut best: area[i][j] is the
// least of area[i][k] + area[k][j] and the triangle (i, k, j). Cubic in the corners: for small faces.
// Written over aTriangles only where it is below the area of the cut there.
void TPolygonCutter::CutLeastArea(uint32_t* aTriangles, uint32_t aCount) {
  const uint32_t n = aCount;
  auto at = [n](uint32_t i, uint32_t j) { return static_cast<std::size_t>(i) * n + j; };
  // Which corners a diagonal may join: it crosses and touches no edge, and leaves i into the face.
  FInside.assign(static_cast<std::size_t>(n) * n, 0);
  for (uint32_t i = 0; i < n; ++i) {
    const TPoint2 &p = FPoints[i], &before = FPoints[i == 0 ? n - 1 : i - 1], &after = FPoints[i + 1 == n ? 0 : i + 1];
    const bool convex = Orient(before, p, after) > 0;
    for (uint32_t j = i + 2; j < n; ++j) {
      if (i == 0 && j + 1 == n) continue;
      const TPoint2& q = FPoints[j];
      // Strictly inside the angle at i, which a convex corner's angle holds less than half a turn of.
      const double toAfter = Orient(p, after, q), fromBefore = Orient(before, p, q);
      if (convex ? !(toAfter > 0 && fromBefore > 0) : !(toAfter > 0 || fromBefore > 0)) continue;
      bool clear = true;
      for (uint32_t k = 0; k < n && clear; ++k) {
        const uint32_t l = k + 1 == n ? 0 : k + 1;
        if (k == i || l == i || k == j || l == j) {
          // An edge at an end: clear unless its far corner lies on the diagonal.
          const uint32_t far = k == i || k == j ? l : k;
          if (far != i && far != j && Orient(p, q, FPoints[far]) == 0) {
            const TPoint2& f = FPoints[far];
            if ((f.U - p.U) * (q.U - f.U) >= 0 && (f.V - p.V) * (q.V - f.V) >= 0) clear = false;
          }
          continue;
        }
        const TPoint2 &c = FPoints[k], &d = FPoints[l];
        const double o1 = Orient(p, q, c), o2 = Orient(p, q, d), o3 = Orient(c, d, p), o4 = Orient(c, d, q);
        if (((o1 >= 0 && o2 <= 0) || (o1 <= 0 && o2 >= 0)) && ((o3 >= 0 && o4 <= 0) || (o3 <= 0 && o4 >= 0)))
          clear = false;
      }
      if (clear) FInside[at(i, j)] = 1;
    }
  }
  constexpr double kNoCut = std::numeric_limits<double>::infinity();
  FLeast.assign(static_cast<std::size_t>(n) * n, kNoCut);
  FBest.assign(static_cast<std::size_t>(n) * n, 0);
  for (uint32_t i = 0; i + 1 < n; ++i) FLeast[at(i, i + 1)] = 0;
  for (uint32_t span = 2; span < n; ++span)
    for (uint32_t i = 0; i + span < n; ++i) {
      const uint32_t j = i + span;
      if (span + 1 != n && FInside[at(i, j)] == 0) continue;
      double least = kNoCut;
      uint32_t best = 0;
      for (uint32_t k = i + 1; k < j; ++k) {
        const double sides = FLeast[at(i, k)] + FLeast[at(k, j)];
        if (!(sides < least) || !(Orient(FPoints[i], FPoints[k], FPoints[j]) > 0)) continue;
        const double area = sides + SpaceArea2(i, k, j);
        if (area < least) least = area, best = k;
      }
      FLeast[at(i, j)] = least;
      FBest[at(i, j)] = best;
    }
  if (!(FLeast[at(0, n - 1)] < SpaceArea2(aTriangles, aCount))) return;
  // The chains' best corners, from the whole face down.
  uint32_t* out = aTriangles;
  FStack.assign({0, n - 1});
  while (!FStack.empty()) {
    const uint32_t j = FStack.back();
    FStack.pop_back();
    const uint32_t i = FStack.back();
    FStack.pop_back();
    if (j - i < 2) continue;
    const uint32_t k = FBest[at(i, j)];
    Put(out, i, k, j);
    FStack.insert(FStack.end(), {i, k, k, j});
  }
}

// ---- the flips ----
//
// A cut that covers the face exactly seen along its normal is laid along the face's own surface by
// flipping diagonals: the two triangles on either side of one make a quad, cut along its other
// diagonal instead where that lowers their summed area in space. Only where both new triangles turn
// the face's way, seen along its normal: then they cover what the old two covered, and the cut stays
// exact there. A triangle's area is never below that of its shadow, so every flip moves the cut's area
// towards the face's own (Newell's); a folded face's triangles come to lie in its flat pieces, and one
// a hair off its plane keeps its cut. Corners are taken from the face's first, so that where it lies
// does not matter, and each flip must gain a part of what it measures.

// Twice the area in space of the triangle of corners a, b, c.
double TPolygonCutter::SpaceArea2(uint32_t a, uint32_t b, uint32_t c) const {
  const TPoint3 &p = FSpace[a], &q = FSpace[b], &r = FSpace[c];
  const double ux = q.X - p.X, uy = q.Y - p.Y, uz = q.Z - p.Z, vx = r.X - p.X, vy = r.Y - p.Y, vz = r.Z - p.Z;
  const double x = uy * vz - uz * vy, y = uz * vx - ux * vz, z = ux * vy - uy * vx;
  return std::sqrt(x * x + y * y + z * z);
}

// Pairs every diagonal's two sides in FTwin (a side is a triangle's slot: its corner and the next);
// an edge of the outline has none. False where a diagonal is not shared by exactly two triangles: no
// flip is then made. (In a cut whose triangles all turn the face's way, the two go either way along
// it.)
bool TPolygonCutter::PairDiagonals(const uint32_t* aTriangles, uint32_t aCount) {
  const uint32_t sides = 3 * (aCount - 2);
  auto outline = [aCount](uint32_t a, uint32_t b) {
    const uint32_t d = a > b ? a - b : b - a;
    return d == 1 || d == aCount - 1;
  };
  FTwin.assign(sides, kNone);
  // The diagonals' sides by their lower corner, then by the higher: a convex face's first corner has
  // all of them.
  FSideStart.assign(static_cast<std::size_t>(aCount) + 1, 0);
  for (uint32_t h = 0; h < sides; ++h) {
    const uint32_t a = aTriangles[h], b = aTriangles[NextSide(h)];
    if (!outline(a, b)) ++FSideStart[std::min(a, b) + 1];
  }
  for (uint32_t k = 0; k < aCount; ++k) FSideStart[k + 1] += FSideStart[k];
  FSides.resize(FSideStart[aCount]);
  FSideEnd.assign(FSideStart.begin(), FSideStart.end() - 1);
  for (uint32_t h = 0; h < sides; ++h) {
    const uint32_t a = aTriangles[h], b = aTriangles[NextSide(h)];
    if (!outline(a, b)) FSides[FSideEnd[std::min(a, b)]++] = (static_cast<uint64_t>(std::max(a, b)) << 32) | h;
  }
  for (uint32_t k = 0; k < aCount; ++k) {
    const auto first = FSides.begin() + FSideStart[k], last = FSides.begin() + FSideStart[k + 1];
    std::sort(first, last);
    for (auto it = first; it != last; it += 2) {
      if (last - it < 2 || (it[0] >> 32) != (it[1] >> 32) || (last - it > 2 && (it[2] >> 32) == (it[0] >> 32)))
        return false;
      const uint32_t h = static_cast<uint32_t>(it[0]), g = static_cast<uint32_t>(it[1]);
      FTwin[h] = g;
      FTwin[g] = h;
    }
  }
  return true;
}

// What flipping the diagonal p-q of the triangles (p, q, r) and (q, p, s) into (r, p, s) and (s, q, r)
// gains in twice their summed area, and the area before; no gain (-1) where a new triangle would
// not turn the face's way seen along its normal.
TPolygonCutter::TGain TPolygonCutter::FlipGain(uint32_t p, uint32_t q, uint32_t r, uint32_t s) const {
  if (r == s) return {-1, 0};
  const double before = SpaceArea2(p, q, r) + SpaceArea2(q, p, s);
  const double gain = before - SpaceArea2(r, p, s) - SpaceArea2(s, q, r);
  // The exact turns only for a flip worth making.
  if (!(gain > 0) ||
      !(Orient(FPoints[r], FPoints[p], FPoints[s]) > 0 && Orient(FPoints[s], FPoints[q], FPoints[r]) > 0))
    return {-1, before};
  return {gain, before};
}

// The corner across the side aSide's diagonal (kNone at the outline): the third of its twin's triangle.
uint32_t TPolygonCutter::Across(const uint32_t* aTriangles, uint32_t aSide) const {
  const uint32_t g = FTwin[aSide];
  return g == kNone ? kNone : aTriangles[NextSide(NextSide(g))];
}

// Flips the diagonal of side aSide (triangles (a, b, c) and (b, a, d)) into the triangles (c, a, d) and
// (d, b, c), in the places of the two, their sides paired anew. Gives the first new triangle's place.
uint32_t TPolygonCutter::Flip(uint32_t* aTriangles, uint32_t aSide) {
  uint32_t* const t = aTriangles;
  const uint32_t h = aSide, g = FTwin[h];
  const uint32_t hb = NextSide(h), hc = NextSide(hb), ga = NextSide(g), gd = NextSide(ga);
  const uint32_t a = t[h], b = t[hb], c = t[hc], d = t[gd];
  const uint32_t bc = FTwin[hb], ca = FTwin[hc], ad = FTwin[ga], db = FTwin[gd];
  const uint32_t t1 = h - h % 3, t2 = g - g % 3;
  t[t1] = c, t[t1 + 1] = a, t[t1 + 2] = d;
  t[t2] = d, t[t2 + 1] = b, t[t2 + 2] = c;
  auto link = [&](uint32_t x, uint32_t y) {
    FTwin[x] = y;
    if (y != kNone) FTwin[y] = x;
  };
  link(t1, ca);
  link(t1 + 1, ad);
  link(t2, db);
  link(t2 + 1, bc);
  link(t1 + 2, t2 + 2);
  ++FFlips;
  return t1;
}

void TPolygonCutter::FlipToSurface(uint32_t* aTriangles, std::size_t aCount, bool aStanding) {
  const uint32_t n = static_cast<uint32_t>(aCount);
  if (!PairDiagonals(aTriangles, n)) return;
  const uint32_t sides = 3 * (n - 2);
  FQueued.assign(sides, 0);
  FQueue.clear();
  for (uint32_t h = 0; h < sides; ++h)
    if (FTwin[h] != kNone && h < FTwin[h]) {
      FQueue.push_back(h);
      FQueued[h] = 1;
    }
  auto queue = [&](uint32_t h) {
    if (FTwin[h] == kNone || FQueued[h] != 0 || FQueued[FTwin[h]] != 0) return;
    FQueued[h] = 1;
    FQueue.push_back(h);
  };
  const uint32_t* const t = aTriangles;
  uint64_t looks = kFlipLooks * static_cast<uint64_t>(n) + kFlipLooksMore;
  for (std::size_t next = 0; next < FQueue.size() && looks > 0; ++next, --looks) {
    const uint32_t h = FQueue[next];
    FQueued[h] = 0;
    const uint32_t g = FTwin[h];
    if (g == kNone) continue;
    // Triangles (a, b, c) and (b, a, d), which a flip makes (c, a, d) and (d, b, c).
    const uint32_t hb = NextSide(h), hc = NextSide(hb), ga = NextSide(g), gd = NextSide(ga);
    const uint32_t a = t[h], b = t[hb], c = t[hc], d = t[gd];
    if (c == d) continue;
    const TGain first = FlipGain(a, b, c, d);
    // A fold's corner, seen along the normal, lies straight between its neighbours: the triangle they
    // make stands across the face, and the flip that takes it away first makes one across the fold,
    // which a second flip beside it takes away. So a flip is weighed with the best flip beside it.
    uint32_t second = kNone;
    double gain = first.Gain;
    // With aStanding, a triangle of no area seen along the normal (a corner straight between its
    // neighbours there, cut off first: a fold's) stands across the face: it goes whenever the two new
    // triangles turn the face's way, which leaves one fewer such triangle each time. Not where the
    // cut must not grow: a face whose corners lie in line seen along an axis has only such triangles.
    const bool standing = aStanding && (Orient(FPoints[a], FPoints[b], FPoints[c]) == 0 ||
                                        Orient(FPoints[b], FPoints[a], FPoints[d]) == 0);
    if (standing) {
      if (!(Orient(FPoints[c], FPoints[a], FPoints[d]) > 0 && Orient(FPoints[d], FPoints[b], FPoints[c]) > 0)) continue;
    } else if (!(first.Gain > kFlipGain * first.Before)) {
      // The four sides of the quad, as the first flip leaves them: (new triangle's corners, the corner
      // across), and that side's place after the flip (0, 1 of the first new triangle, 2, 3 of the
      // second).
      const uint32_t beside[4][4] = {
          {c, a, d, Across(t, hc)}, {a, d, c, Across(t, ga)}, {d, b, c, Across(t, gd)}, {b, c, d, Across(t, hb)}};
      if (!(Orient(FPoints[c], FPoints[a], FPoints[d]) > 0 && Orient(FPoints[d], FPoints[b], FPoints[c]) > 0)) continue;
      const double newArea = SpaceArea2(c, a, d) + SpaceArea2(d, b, c);
      const double firstGain = first.Before - newArea;
      for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t* e = beside[k];
        if (e[3] == kNone) continue;
        const TGain then = FlipGain(e[0], e[1], e[2], e[3]);
        if (then.Gain < 0) continue;
        // Both flips' triangles, before: the quad's two and the one across.
        const double total = first.Before + SpaceArea2(e[1], e[0], e[3]);
        if (firstGain + then.Gain > gain && firstGain + then.Gain > kFlipGain * total) {
          gain = firstGain + then.Gain;
          second = k;
        }
      }
      if (second == kNone) continue;
    }
    const uint32_t t1 = Flip(aTriangles, h), t2 = FTwin[t1 + 2] - 2;
    const uint32_t places[4] = {t1, t1 + 1, t2, t2 + 1};
    if (second != kNone) {
      const uint32_t u1 = Flip(aTriangles, places[second]), u2 = FTwin[u1 + 2] - 2;
      for (const uint32_t side : {u1, u1 + 1, u2, u2 + 1}) queue(side);
    }
    for (const uint32_t side : places) queue(side);
    // The queue's looked-at head goes once it is as long as what is left.
    if (next > 4096 && 2 * next > FQueue.size()) {
      FQueue.erase(FQueue.begin(), FQueue.begin() + static_cast<std::ptrdiff_t>(next + 1));
      next = static_cast<std::size_t>(-1);
    }
  }
}

void TPolygonCutter::CutInPlane(uint32_t* aTriangles, std::size_t aCount, TPlan aPlan) {
  uint32_t* out = aTriangles;
  FEars = 0;
  auto [left, start] = CutStraightCorners(out);
  FWay = aPlan == TPlan::kEarsOnly ? TCutWay::kEars : TCutWay::kSwept;
  if (left == 3) {
    Put(out, FPrev[start], start, FNext[start]);
    return;
  }
  if (aPlan == TPlan::kEarsFirst) {
    // The ears a few walks find first (a star's spikes, a comb's teeth): the sweep's line would cross
    // them all at once.
    uint32_t* swept = out;
    const auto [rest, from] = ClipEars(swept, start, left, true);
    FEars = left - rest;
    if (rest == 0 || Sweep(swept, from, rest)) return;
    FEars = 0;
    // An ear held a far corner, or the face is not simple after all: the sweep alone, then ears.
    out = aTriangles;
    std::tie(left, start) = CutStraightCorners(out);
  }
  if (aPlan != TPlan::kEarsOnly) {
    if (Sweep(out, start, left)) return;
    FWay = TCutWay::kEars;
  }
  ClipEars(out, start, left, false);
  if (aPlan == TPlan::kEarsOnly) return;
  // Where the fan covers less, the fan, its triangles that turn back turned round as the ears' are.
  double ears = 0, fan = 0;
  for (std::size_t t = 0; t + 2 < aCount; ++t) {
    const uint32_t* k = aTriangles + 3 * t;
    ears += std::fabs(Orient(FPoints[k[0]], FPoints[k[1]], FPoints[k[2]]));
    fan += std::fabs(Orient(FPoints[0], FPoints[t + 1], FPoints[t + 2]));
  }
  if (fan < ears) {
    out = aTriangles;
    for (uint32_t i = 1; i + 1 < aCount; ++i)
      if (Orient(FPoints[0], FPoints[i], FPoints[i + 1]) < 0)
        Put(out, 0, i + 1, i);
      else
        Put(out, 0, i, i + 1);
    FWay = TCutWay::kFan;
  }
}

// Whether the diagonal from corner a to corner b crosses an edge of the outline left, inside both.
bool TPolygonCutter::CutsAnEdge(uint32_t a, uint32_t b) const {
  const TPoint2 &p = FPoints[a], &q = FPoints[b];
  auto opposite = [](double x, double y) { return (x > 0 && y < 0) || (x < 0 && y > 0); };
  uint32_t v = a;
  do {
    const uint32_t w = FNext[v];
    const TPoint2 &c = FPoints[v], &d = FPoints[w];
    if (opposite(Orient(p, q, c), Orient(p, q, d)) && opposite(Orient(c, d, p), Orient(c, d, q))) return true;
    v = w;
  } while (v != a);
  return false;
}

void TPolygonCutter::CutByEars(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount) {
  CutOnly(aTriangles, aCorners, aCount, TPlan::kEarsOnly);
}

void TPolygonCutter::CutBySweep(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount) {
  CutOnly(aTriangles, aCorners, aCount, TPlan::kSweepOnly);
}

void TPolygonCutter::CutOnly(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount, TPlan aPlan) {
  assert(aCount >= 3);
  FWay = TCutWay::kFan;
  FFlips = 0;
  FEars = 0;
  if (aCount == 3 || aCount > std::numeric_limits<uint32_t>::max() || !Project(aCorners, aCount)) {
    WriteFan(aTriangles, aCount);
    return;
  }
  CutInPlane(aTriangles, aCount, aPlan);
}

namespace {

// A quad's triangles by form and by first corner of the diagonal (0 or 1), as Quad writes them.
constexpr uint32_t kQuads[2][2][6] = {{{0, 1, 2, 0, 2, 3}, {1, 2, 3, 1, 3, 0}},
                                      {{0, 1, 2, 2, 3, 0}, {1, 2, 3, 3, 0, 1}}};

}  // namespace

const uint32_t* TPolygonCutter::QuadTriangles(const T3dPoint* aQuad, TQuadForm aQuadForm) {
  return kQuads[aQuadForm == TQuadForm::kFan ? 0 : 1][TakesSecondDiagonal(aQuad) ? 1 : 0];
}

const uint32_t* TPolygonCutter::Fan(std::size_t aCount, TQuadForm aQuadForm) {
  if (aCount == 3) return kTriangle;
  if (aCount == 4) return kQuads[aQuadForm == TQuadForm::kFan ? 0 : 1][0];
  FOut.resize(3 * (aCount - 2));
  WriteFan(FOut.data(), aCount);
  return FOut.data();
}
