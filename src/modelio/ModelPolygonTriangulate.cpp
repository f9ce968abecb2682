// Cutting polygon faces into triangles: the quad's two diagonals, the fan, and ear clipping in the
// face's plane.
#include "modelio/ModelPolygonTriangulate.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Work (corners looked at, reflex corners tested against an ear) an ear clipping may spend per corner
// before the face keeps its fan: ear clipping is quadratic at worst, and one face may be huge.
constexpr uint64_t kWorkPerCorner = 64;
// Faces of more corners than this file their reflex corners in a grid.
constexpr uint32_t kGridCorners = 32;
// Faces of up to this many corners are checked for crossing edges, each pair of edges once.
constexpr std::size_t kCrossCheckCorners = 64;
// Twice the area below which a face counts as flat (has no area), against its extent times how far its
// corners lie from the origin: float corners of a line are off it by rounding in proportion to the
// latter, so a line far out has a little area.
constexpr double kFlat = 1e-5;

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

bool OppositeSides(double a, double b) { return (a > 0 && b < 0) || (a < 0 && b > 0); }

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
// face far from the origin keeps its digits). False for a face without area.
bool TPolygonCutter::Project(const T3dPoint* aCorners, std::size_t aCount) {
  double n[3] = {0, 0, 0};
  double extent = 0, reach = 0;
  TVec p{0, 0, 0};
  for (std::size_t i = 0; i < aCount; ++i) {
    const TVec q = Sub(aCorners[i + 1 == aCount ? 0 : i + 1], aCorners[0]);
    n[0] += (p.Y - q.Y) * (p.Z + q.Z);
    n[1] += (p.Z - q.Z) * (p.X + q.X);
    n[2] += (p.X - q.X) * (p.Y + q.Y);
    extent = std::max({extent, std::fabs(q.X), std::fabs(q.Y), std::fabs(q.Z)});
    const T3dPoint& c = aCorners[i];
    reach = std::max({reach, std::fabs(static_cast<double>(c.X)), std::fabs(static_cast<double>(c.Y)),
                      std::fabs(static_cast<double>(c.Z))});
    p = q;
  }
  const int axis = std::fabs(n[0]) >= std::fabs(n[1]) ? (std::fabs(n[0]) >= std::fabs(n[2]) ? 0 : 2)
                                                      : (std::fabs(n[1]) >= std::fabs(n[2]) ? 1 : 2);
  // Flat, or not finite (NaN fails the test too).
  const double flat = kFlat * extent * reach;
  if (!std::isfinite(extent) || !(n[0] * n[0] + n[1] * n[1] + n[2] * n[2] > flat * flat)) return false;
  // Newell's component along an axis is twice the area seen along it, in the axes that follow it.
  const double flip = n[axis] < 0 ? -1 : 1;
  FPoints.resize(aCount);
  for (std::size_t i = 0; i < aCount; ++i) {
    const TVec d = Sub(aCorners[i], aCorners[0]);
    FPoints[i] = axis == 0 ? TPoint2{d.Y, flip * d.Z} : axis == 1 ? TPoint2{d.Z, flip * d.X} : TPoint2{d.X, flip * d.Y};
  }
  return true;
}

namespace {

struct TEdge {
  double U, V;
};

double CrossOf(const TEdge& a, const TEdge& b) { return a.U * b.V - a.V * b.U; }
double DotOf(const TEdge& a, const TEdge& b) { return a.U * b.U + a.V * b.V; }

// Calls aTurn(edge, next edge) for each edge and the next, edges of no length passed over, till it
// gives false.
template <class TPoints, class TFn>
void ForEachTurn(const TPoints& aPoints, TFn aTurn) {
  const std::size_t n = aPoints.size();
  auto edge = [&](std::size_t i) {
    const auto& a = aPoints[i];
    const auto& b = aPoints[i + 1 == n ? 0 : i + 1];
    return TEdge{b.U - a.U, b.V - a.V};
  };
  TEdge last{0, 0};
  for (std::size_t i = n; i-- > 0;)
    if (const TEdge e = edge(i); e.U != 0 || e.V != 0) {
      last = e;
      break;
    }
  for (std::size_t i = 0; i < n; ++i) {
    const TEdge e = edge(i);
    if (e.U == 0 && e.V == 0) continue;
    if (!aTurn(last, e)) return;
    last = e;
  }
}

}  // namespace

// Every turn to the left or straight on, and the edges' directions going round once: the U of the
// directions changes sign at most twice (a pentagram's turns all go left too).
bool TPolygonCutter::IsConvex() const {
  int lastSign = 0;
  for (std::size_t i = FPoints.size(); i-- > 0 && lastSign == 0;) {
    const double du = FPoints[i + 1 == FPoints.size() ? 0 : i + 1].U - FPoints[i].U;
    lastSign = du > 0 ? 1 : du < 0 ? -1 : 0;
  }
  bool convex = true;
  int changes = 0;
  ForEachTurn(FPoints, [&](const TEdge& a, const TEdge& b) {
    const double cross = CrossOf(a, b);
    if (cross < 0 || (cross == 0 && DotOf(a, b) < 0)) return convex = false;
    const int sign = b.U > 0 ? 1 : b.U < 0 ? -1 : 0;
    if (sign != 0 && sign != lastSign) {
      lastSign = sign;
      if (++changes > 2) return convex = false;
    }
    return true;
  });
  return convex;
}

// Whether the face turns round exactly once, as one that does not fold over itself does: the edges'
// direction passes the +U axis once more counter-clockwise than clockwise (a turn is less than half a
// round either way). A turn back along the same line (a zero-width spike) may count as half a round
// either way: a face with one is told by its turns' angles.
bool TPolygonCutter::TurnsOnce() const {
  int64_t rounds = 0, reversals = 0;
  ForEachTurn(FPoints, [&](const TEdge& a, const TEdge& b) {
    const double cross = CrossOf(a, b);
    if (cross > 0 && a.V < 0 && b.V >= 0) ++rounds;
    if (cross < 0 && a.V >= 0 && b.V < 0) --rounds;
    if (cross == 0 && DotOf(a, b) < 0) ++reversals;
    return true;
  });
  if (reversals == 0) return rounds == 1;
  double sum = 0;
  ForEachTurn(FPoints, [&](const TEdge& a, const TEdge& b) {
    const double cross = CrossOf(a, b), dot = DotOf(a, b);
    if (cross != 0 || dot >= 0) sum += std::atan2(cross, dot);
    return true;
  });
  const double halves = (2 * std::numbers::pi - sum) / std::numbers::pi;
  const double k = std::round(halves);
  return std::fabs(halves - k) < 0.25 && std::fabs(k) <= static_cast<double>(reversals) &&
         std::fmod(static_cast<double>(reversals) - k, 2.0) == 0;
}

namespace {

template <class TPoint>
double Orient(const TPoint& a, const TPoint& b, const TPoint& c) {
  return (b.U - a.U) * (c.V - a.V) - (b.V - a.V) * (c.U - a.U);
}

}  // namespace

// Whether two edges cross each other inside both (edges that touch, overlap or share a corner do not,
// as a keyhole's doubled bridge does).
bool TPolygonCutter::EdgesCross() const {
  const std::size_t n = FPoints.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TPoint2 &a = FPoints[i], &b = FPoints[i + 1 == n ? 0 : i + 1];
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j + 1 == n) continue;  // the edge before corner 0 meets edge 0
      const TPoint2 &c = FPoints[j], &d = FPoints[j + 1 == n ? 0 : j + 1];
      if (OppositeSides(Orient(a, b, c), Orient(a, b, d)) && OppositeSides(Orient(c, d, a), Orient(c, d, b)))
        return true;
    }
  }
  return false;
}

// Whether a reflex or flat corner other than the ear's own lies in the ear (aPrev, aEar, aNext), on its
// sides included. Only such corners can: a polygon's edges enter an ear only through one. Corners at
// the same place as one of the ear's (a keyhole's bridge ends) do not block it. Only the grid's cells
// under the ear's box are looked at.
bool TPolygonCutter::Blocked(uint32_t aPrev, uint32_t aEar, uint32_t aNext, uint64_t& aWork) {
  const TPoint2 &a = FPoints[aPrev], &b = FPoints[aEar], &c = FPoints[aNext];
  const double loU = std::min({a.U, b.U, c.U}), hiU = std::max({a.U, b.U, c.U});
  const double loV = std::min({a.V, b.V, c.V}), hiV = std::max({a.V, b.V, c.V});
  auto same = [](const TPoint2& p, const TPoint2& q) { return p.U == q.U && p.V == q.V; };
  // The corner's place travels with it in the grid: most are ruled out without a look elsewhere.
  auto inside = [&](const TListed& e) {
    const TPoint2& p = e.At;
    if (p.U < loU || p.U > hiU || p.V < loV || p.V > hiV) return false;
    const uint32_t v = e.Corner;
    if (v == aPrev || v == aEar || v == aNext || same(p, a) || same(p, b) || same(p, c)) return false;
    return Orient(a, b, p) >= 0 && Orient(b, c, p) >= 0 && Orient(c, a, p) >= 0;
  };
  auto dead = [&](uint32_t v) { return (FState[v] & kClipped) != 0 || (FState[v] & kReflex) == 0; };
  // The corner that blocked this ear last time mostly still does: a long ear is tried every round.
  if (const uint32_t w = FWitness[aEar]; w != kNoWitness && !dead(w) && inside(TListed{FPoints[w], w})) return true;
  auto found = [&](uint32_t v) {
    FWitness[aEar] = v;
    return true;
  };
  aWork += FLoose.size();
  for (const TListed& e : FLoose)
    if (!dead(e.Corner) && inside(e)) return found(e.Corner);
  if (!FGridded) return false;
  const TGrid& g = FGrid;
  if (hiU < g.LoU || loU > g.HiU || hiV < g.LoV || loV > g.HiV) return false;
  const TPoint2* const edges[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
  for (uint32_t v = g.CellV(loV), v1 = g.CellV(hiV); v <= v1; ++v) {
    // The ear's reach along U within the row's band, one cell more each side for rounding: a long thin
    // ear across the grid looks at the cells along it, not at those of its whole box.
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
    const uint32_t u0 = std::max(g.CellU(lo), 1u) - 1, u1 = std::min(g.CellU(hi) + 1, g.CellsU - 1);
    for (uint32_t u = u0; u <= u1; ++u) {
      const uint32_t cell = v * g.CellsU + u;
      uint32_t& end = FCellEnd[cell];
      ++aWork;
      for (uint32_t k = FCellStart[cell]; k < end;) {
        ++aWork;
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

// Ear clipping over the projected face: a corner whose turn is to the left and whose triangle holds no
// other corner is cut off, as is one that turns neither way (its triangle is empty: a straight corner,
// a doubled one, a spike's tip). Each triangle is written in the face's corner order, so it turns as
// the face does. False when no ear is left to cut or the work bound is reached.
bool TPolygonCutter::ClipEars(uint32_t* aTriangles) {
  const uint32_t n = static_cast<uint32_t>(FPoints.size());
  FPrev.resize(n);
  FNext.resize(n);
  FState.assign(n, 0);
  FWitness.assign(n, kNoWitness);
  FLoose.clear();
  for (uint32_t i = 0; i < n; ++i) {
    FPrev[i] = i == 0 ? n - 1 : i - 1;
    FNext[i] = i + 1 == n ? 0 : i + 1;
  }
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
  for (uint32_t i = 0; i < n; ++i) relook(i);
  // A small face's few reflex corners are looked at by every ear, without a grid.
  FGridded = n > kGridCorners;
  if (FGridded) FileReflexCorners();
  const uint64_t budget = kWorkPerCorner * n;
  uint64_t work = 2 * static_cast<uint64_t>(n);
  // Each clip leaves at most three corners dead: refiling after an eighth of the corners filed keeps
  // the grid mostly live, at a cost proportional to the clips.
  std::size_t clips = 0;
  uint32_t* out = aTriangles;
  uint32_t i = 0;
  uint32_t left = n, stall = 0;
  while (left > 3) {
    if (++work > budget) return false;
    const uint32_t p = FPrev[i], q = FNext[i];
    const double turn = Orient(FPoints[p], FPoints[i], FPoints[q]);
    if (!(turn == 0 || (turn > 0 && !Blocked(p, i, q, work)))) {
      // A whole round without an ear: the face is not what it seemed (crossing edges, rounding).
      if (++stall > left) return false;
      i = q;
      continue;
    }
    Put(out, p, i, q);
    FNext[p] = q;
    FPrev[q] = p;
    FState[i] |= kClipped;
    --left;
    stall = 0;
    relook(p);
    relook(q);
    if (FGridded && ++clips > FCellItems.size() / 8 + 4) {
      work += FCellItems.size() + FCellStart.size();
      RefileReflexCorners();
      clips = 0;
    }
    i = q;
  }
  Put(out, FPrev[i], i, FNext[i]);
  return true;
}

void TPolygonCutter::Cut(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount, TQuadForm aQuadForm) {
  assert(aCount >= 3);
  if (aCount == 3) {
    Put(aTriangles, 0, 1, 2);
    return;
  }
  if (aCount == 4) {
    Quad(aTriangles, TakesSecondDiagonal(aCorners) ? 1 : 0, aQuadForm);
    return;
  }
  if (aCount <= std::numeric_limits<uint32_t>::max() && Project(aCorners, aCount) && !IsConvex() && TurnsOnce() &&
      (aCount > kCrossCheckCorners || !EdgesCross()) && ClipEars(aTriangles))
    return;
  WriteFan(aTriangles, aCount);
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
