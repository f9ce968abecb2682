// Tests: tests/modelio/ModelPolygonTriangulateTest.cpp tests/modelio/OpglModelLoadPolygonFaceTest.cpp
// The sweep in the face's plane: the outline split into monotone pieces by diagonals, each piece cut from
// its top down.
#include "modelio/ModelPolygonSweep.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <set>
#include <utility>

// The corners are visited from the top down (V falling, U rising, then by number, so that no two are
// level), and the edges met keep the face's inside on their right (east). At each corner that has
// the inside above it and turns right (a split) or below it and turns right (a merge) a diagonal goes
// to the corner last met between the same two edges: the pieces between the diagonals are monotone, each
// cut from the top down with a stack of corners still to cut. A diagonal splits the outline by copying
// both its ends (a stop each), so the pieces are rings of stops. Every triangle is cut off a ring at a
// stop between its neighbours; one that turns the wrong way means the face was not simple after all.

namespace {

enum : uint8_t { kStart, kEnd, kSplit, kMerge, kRegular };
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

}  // namespace

// An edge met by the sweep, from its top to its bottom, and the stop whose outgoing edge it is.
struct TMonotoneSweep::TSweepEdge {
  TPlanePoint Top, Bottom;
  uint32_t TopRank, TopCorner;
  mutable uint32_t Stop;
};

// Edges left to right along the sweep's line, which the edges of a simple face never cross; a corner
// found on an edge counts as right of it (exactly: the sweep has no hair). The later edge's top is
// weighed against the earlier edge.
struct TMonotoneSweep::TSweepOrder {
  using is_transparent = void;
  static double Side(const TSweepEdge& a, const TSweepEdge& b) {
    const double s = PlaneTurn(a.Top, a.Bottom, b.Top);
    return s != 0 ? s : PlaneTurn(a.Top, a.Bottom, b.Bottom);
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
  static bool OnOrRight(const TSweepEdge& a, const TPlanePoint& p) { return PlaneTurn(a.Top, a.Bottom, p) >= 0; }
  bool operator()(const TSweepEdge& a, const TPlanePoint& p) const { return OnOrRight(a, p); }
  bool operator()(const TPlanePoint& p, const TSweepEdge& a) const { return !OnOrRight(a, p); }
};

// The edges the sweep's line crosses, left to right, and per stop where its outgoing edge went in
// (Edges.end() for a stop whose edge never did). Lives for one sweep: end() is the set's own.
struct TMonotoneSweep::TSweepLine {
  using TEdges = std::set<TSweepEdge, TSweepOrder>;
  TEdges Edges;
  std::vector<TEdges::iterator> EdgeOf;
  // The edge left of p, or Edges.end() where there is none: the face is not what it seemed.
  TEdges::iterator LeftOf(const TPlanePoint& p) {
    const auto it = Edges.lower_bound(p);
    return it == Edges.begin() ? Edges.end() : std::prev(it);
  }
};

// The steps in turn, each over what the one before left.
bool TMonotoneSweep::Cut(const std::vector<TPlanePoint>& aPoints, const TPlaneOutline& aOutline, uint32_t* aOut) {
  FPoints = aPoints.data();
  FCorners = static_cast<uint32_t>(aPoints.size());
  LinkStops(aOutline);
  OrderStops();
  ClassifyStops();
  return SplitIntoMonotone() && CutPieces(aOut, aOutline.Left);
}

// One stop per corner of the outline, stop k its k-th corner from Start, linked round as the outline is.
// Room is kept for the diagonals' copies.
void TMonotoneSweep::LinkStops(const TPlaneOutline& aOutline) {
  const uint32_t left = aOutline.Left;
  FStops.clear();
  FStops.reserve(2 * static_cast<std::size_t>(left));
  uint32_t v = aOutline.Start;
  for (uint32_t k = 0; k < left; ++k, v = aOutline.Next[v])
    FStops.push_back({v, k == 0 ? left - 1 : k - 1, k + 1 == left ? 0 : k + 1});
}

// Puts the stops LinkStops made into the sweep's order: FOrder lists them from the first met to the
// last, FRank gives each of their corners its place in it. The stops are not changed.
void TMonotoneSweep::OrderStops() {
  const uint32_t m = static_cast<uint32_t>(FStops.size());
  const auto higher = [](const TPlanePoint& p, const TPlanePoint& q) { return p.V != q.V ? p.V > q.V : p.U < q.U; };
  // Of corners at one place (the face touches itself there), those whose neighbours lie above come
  // first: a wedge closing there is met before one opening below, and the two are joined. The keys are
  // sorted as they stand, not through the stops: a million corners' look-ups would miss the cache.
  FKeys.resize(m);
  for (uint32_t s = 0; s < m; ++s) {
    const uint32_t corner = FStops[s].Corner;
    const TPlanePoint& p = FPoints[corner];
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
  FRank.resize(FCorners);
  for (uint32_t k = 0; k < m; ++k) FRank[FStops[FOrder[k]].Corner] = k;
}

// Gives each stop its kind in FKind, by where its neighbours come in the sweep's order (OrderStops'
// ranks) and which way it turns: both later, a start (turning left) or a split; both earlier, an end or
// a merge; one each, regular.
void TMonotoneSweep::ClassifyStops() {
  const uint32_t m = static_cast<uint32_t>(FStops.size());
  FKind.resize(m);
  for (uint32_t v = 0; v < m; ++v) {
    const uint32_t p = FStops[v].Prev, q = FStops[v].Next;
    const bool pBelow = RankOf(p) > RankOf(v), qBelow = RankOf(q) > RankOf(v);
    const bool convex = PlaneTurn(PlaceOf(p), PlaceOf(v), PlaceOf(q)) > 0;
    FKind[v] = pBelow && qBelow ? (convex ? kStart : kSplit) : !pBelow && !qBelow ? (convex ? kEnd : kMerge) : kRegular;
  }
}

// Takes the sweep's line down over the stops in FOrder, adding the diagonals that leave every ring of
// stops monotone (FStops, FKind and FHelper grow by two entries a diagonal). False where a corner finds
// no edge on the line where a simple face has one.
bool TMonotoneSweep::SplitIntoMonotone() {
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
bool TMonotoneSweep::PassStop(TSweepLine& aLine, uint32_t aStop) {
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
bool TMonotoneSweep::PassSplit(TSweepLine& aLine, uint32_t aStop) {
  const auto e = aLine.LeftOf(PlaceOf(aStop));
  if (e == aLine.Edges.end()) return false;
  // A diagonal may hand the edge to a copy of its stop: the edge says whose it is now.
  const uint32_t copy = AddDiagonal(aLine, aStop, FHelper[e->Stop]);
  FHelper[e->Stop] = aStop;
  EnterEdge(aLine, copy);
  return true;
}

// Whether the helper of the edge going down from aStop is a merge, which waits for a diagonal from below.
bool TMonotoneSweep::HelperIsMerge(uint32_t aStop) const { return FKind[FHelper[aStop]] == kMerge; }

// Takes off the line the edge that ends at aStop (its previous stop's), first joining aStop to that
// edge's helper where the helper is a merge. Gives the stop that holds aStop's corner below: aStop, or
// after a diagonal to the right, its copy, which holds the corner's wedge left and below. kNone, with
// nothing changed, where that edge is not on the line.
uint32_t TMonotoneSweep::CloseEdgeAbove(TSweepLine& aLine, uint32_t aStop) {
  const uint32_t p = FStops[aStop].Prev;
  if (aLine.EdgeOf[p] == aLine.Edges.end()) return kNone;
  const uint32_t below = HelperIsMerge(p) ? AddDiagonal(aLine, aStop, FHelper[p]) : aStop;
  aLine.Edges.erase(aLine.EdgeOf[p]);
  return below;
}

// Makes aStop the helper of the edge left of its corner, first joining it to the helper it replaces
// where that is a merge. False, with nothing changed, where no edge lies left of it.
bool TMonotoneSweep::HelpEdgeLeftOf(TSweepLine& aLine, uint32_t aStop) {
  const auto e = aLine.LeftOf(PlaceOf(aStop));
  if (e == aLine.Edges.end()) return false;
  if (HelperIsMerge(e->Stop)) AddDiagonal(aLine, aStop, FHelper[e->Stop]);
  FHelper[e->Stop] = aStop;
  return true;
}

// Puts aStop's outgoing edge on the line, aStop its helper.
void TMonotoneSweep::EnterEdge(TSweepLine& aLine, uint32_t aStop) {
  const TSweepEdge e{PlaceOf(aStop), PlaceOf(FStops[aStop].Next), RankOf(aStop), FStops[aStop].Corner, aStop};
  aLine.EdgeOf[aStop] = aLine.Edges.insert(e).first;
  FHelper[aStop] = aStop;
}

// A diagonal from stop a to stop b, which splits their ring in two: a keeps its incoming edge and b's
// copy takes b's outgoing one; b keeps its incoming edge and a's copy takes a's outgoing one, with what
// the sweep knows of it (kind, helper, place on the line). Gives a's copy; b's is the one after it.
uint32_t TMonotoneSweep::AddDiagonal(TSweepLine& aLine, uint32_t a, uint32_t b) {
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
bool TMonotoneSweep::CutPieces(uint32_t* aOut, uint32_t aCorners) {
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
uint32_t TMonotoneSweep::TracePiece(uint32_t aFirst, uint32_t& aTop) {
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
bool TMonotoneSweep::OrderPiece(uint32_t aTop, uint32_t aSize) {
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
bool TMonotoneSweep::CutPiece(uint32_t*& aOut, const uint32_t* aEnd, uint32_t aSize) {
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
bool TMonotoneSweep::CutAlongStack(uint32_t*& aOut, const uint32_t* aEnd, uint32_t aStop, bool aBottom,
                                   uint32_t& aLeft) {
  // One in line with its neighbours stays till the bottom: a triangle of no area here may join corners
  // far apart, which a face not quite flat (float corners of a tilted face) turns into a long sliver.
  while (aLeft > 3 && FStack.size() >= 2) {
    const uint32_t s = FStack.back();
    const double turn = PlaneTurn(PlaceOf(FStops[s].Prev), PlaceOf(s), PlaceOf(FStops[s].Next));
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
bool TMonotoneSweep::CutAcrossStack(uint32_t*& aOut, const uint32_t* aEnd, uint32_t aStop, uint32_t& aLeft) {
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
bool TMonotoneSweep::CutOff(uint32_t*& aOut, const uint32_t* aEnd, uint32_t aStop) {
  const uint32_t p = FStops[aStop].Prev, q = FStops[aStop].Next;
  if (aOut == aEnd || PlaneTurn(PlaceOf(p), PlaceOf(aStop), PlaceOf(q)) < 0) return false;
  PutTriangle(aOut, FStops[p].Corner, FStops[aStop].Corner, FStops[q].Corner);
  FStops[p].Next = q;
  FStops[q].Prev = p;
  return true;
}
