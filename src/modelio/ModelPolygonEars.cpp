// Tests: tests/modelio/ModelPolygonTriangulateTest.cpp tests/modelio/OpglModelLoadPolygonFaceTest.cpp
// Ear clipping in the face's plane: the empty ears cut before the sweep, and the whole cut of a face the
// sweep cannot cut, its reflex corners filed in a grid.
#include "modelio/ModelPolygonEars.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
// How far from an edge a corner still counts as on it where the face is cut by ears (a notch's tip
// touching the far side, rounded to float past it: the face no longer simple), against the edge's
// length. The sweep has no such hair: it is exact.
constexpr double kTouch = 1e-5;

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// Twice the area a corner at that hair's distance from the line a-b makes with a and b: what a turn
// may be off by and still count as touching.
double TouchArea2(const TPlanePoint& a, const TPlanePoint& b) {
  const double length = std::hypot(b.U - a.U, b.V - a.V);
  return kTouch * length * length;
}

// The same for the longest side of the triangle a, b, c.
double TouchArea2(const TPlanePoint& a, const TPlanePoint& b, const TPlanePoint& c) {
  auto length2 = [](const TPlanePoint& p, const TPlanePoint& q) {
    return (q.U - p.U) * (q.U - p.U) + (q.V - p.V) * (q.V - p.V);
  };
  const double length = std::sqrt(std::max({length2(a, b), length2(b, c), length2(c, a)}));
  return kTouch * length * length;
}

}  // namespace

void TEarClipper::CutEmptyEars(const std::vector<TPlanePoint>& aPoints, TPlaneOutline& aOutline, uint32_t*& aOut) {
  FPoints = aPoints.data();
  FPrev = aOutline.Prev.data();
  FNext = aOutline.Next.data();
  Clip(aOutline, aOut, true);
}

bool TEarClipper::CutAllEars(const std::vector<TPlanePoint>& aPoints, TPlaneOutline& aOutline, uint32_t*& aOut) {
  FPoints = aPoints.data();
  FPrev = aOutline.Prev.data();
  FNext = aOutline.Next.data();
  FFlags.assign(aPoints.size(), 0);
  FWitness.assign(aPoints.size(), kNone);
  FLoose.clear();
  return Clip(aOutline, aOut, false);
}

// Whether a reflex or flat corner other than the ear's own lies in the ear (aPrev, aEar, aNext), on its
// sides (or a hair outside them) included. Only such corners can: a polygon's edges enter an ear only
// through one. Corners at the same place as one of the ear's (a keyhole's bridge ends) do not block it.
// Only the grid's cells under the ear's box are looked at.
bool TEarClipper::Blocked(uint32_t aPrev, uint32_t aEar, uint32_t aNext) {
  const TPlanePoint &a = FPoints[aPrev], &b = FPoints[aEar], &c = FPoints[aNext];
  const double loU = std::min({a.U, b.U, c.U}), hiU = std::max({a.U, b.U, c.U});
  const double loV = std::min({a.V, b.V, c.V}), hiV = std::max({a.V, b.V, c.V});
  auto same = [](const TPlanePoint& p, const TPlanePoint& q) { return p.U == q.U && p.V == q.V; };
  // A corner outside by a hair, as rounded, blocks too: a notch's tip touching the ear's side.
  const double nearAB = TouchArea2(a, b), nearBC = TouchArea2(b, c), nearCA = TouchArea2(c, a);
  // The corner's place travels with it in the grid: most are ruled out without a look elsewhere.
  auto inside = [&](const TListed& e) {
    const TPlanePoint& p = e.At;
    if (p.U < loU || p.U > hiU || p.V < loV || p.V > hiV) return false;
    const uint32_t v = e.Corner;
    if (v == aPrev || v == aEar || v == aNext || same(p, a) || same(p, b) || same(p, c)) return false;
    return PlaneTurn(a, b, p) >= -nearAB && PlaneTurn(b, c, p) >= -nearBC && PlaneTurn(c, a, p) >= -nearCA;
  };

  // The corner that blocked this ear last time mostly still does: a long ear is tried every round.
  if (const uint32_t w = FWitness[aEar]; w != kNone && !Dead(w) && inside(TListed{FPoints[w], w})) return true;
  auto found = [&](uint32_t v) {
    FWitness[aEar] = v;
    return true;
  };
  for (const TListed& e : FLoose)
    if (!Dead(e.Corner) && inside(e)) return found(e.Corner);
  if (!FGridded) return false;
  const TGrid& g = FGrid;
  if (hiU < g.LoU || loU > g.HiU || hiV < g.LoV || loV > g.HiV) return false;
  const TPlanePoint* const edges[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
  for (uint32_t v = g.CellV(loV), v1 = g.CellV(hiV); v <= v1; ++v) {
    // The ear's reach along U within the row's band: a long thin ear across the grid looks at the
    // cells along it, not at those of its whole box.
    const double b0 = v == 0 ? g.LoV : g.LoV + v / g.ScaleV;
    const double b1 = v + 1 == g.CellsV ? g.HiV : g.LoV + (v + 1) / g.ScaleV;
    double lo = hiU, hi = loU;
    for (const auto& edge : edges) {
      const TPlanePoint &p = *edge[0], &q = *edge[1];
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
        if (Dead(e.Corner)) {
          // Gone for good from the grid: a corner turning reflex again goes to the loose ones.
          FFlags[e.Corner] &= static_cast<uint8_t>(~kListed);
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
bool TEarClipper::LooksEmpty(uint32_t aPrev, uint32_t aEar, uint32_t aNext) const {
  const TPlanePoint &a = FPoints[aPrev], &b = FPoints[aEar], &c = FPoints[aNext];
  auto in = [&](uint32_t v) {
    const TPlanePoint& p = FPoints[v];
    return PlaneTurn(a, b, p) >= 0 && PlaneTurn(b, c, p) >= 0 && PlaneTurn(c, a, p) >= 0;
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

// Whether the diagonal from corner a to corner b crosses an edge of the outline left, inside both.
bool TEarClipper::CutsAnEdge(uint32_t a, uint32_t b) const {
  const TPlanePoint &p = FPoints[a], &q = FPoints[b];
  auto opposite = [](double x, double y) { return (x > 0 && y < 0) || (x < 0 && y > 0); };
  uint32_t v = a;
  do {
    const uint32_t w = FNext[v];
    const TPlanePoint &c = FPoints[v], &d = FPoints[w];
    if (opposite(PlaneTurn(p, q, c), PlaneTurn(p, q, d)) && opposite(PlaneTurn(c, d, p), PlaneTurn(c, d, q)))
      return true;
    v = w;
  } while (v != a);
  return false;
}

uint32_t TEarClipper::TGrid::Cell(double aAt, double aLo, double aScale, uint32_t aCells) {
  return static_cast<uint32_t>(std::clamp((aAt - aLo) * aScale, 0.0, static_cast<double>(aCells - 1)));
}

// Files the reflex and flat corners in a grid of about one cell per corner over their box, cells as
// wide as the box is (a long thin face gets long thin cells), so that an ear is tested against the
// corners near it alone.
void TEarClipper::FileReflexCorners() {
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

// Files the corners still reflex or flat anew, those set aside too: cut ears leave dead corners and
// empty cells behind, which an ear over many cells would walk again and again.
void TEarClipper::RefileReflexCorners() {
  auto keep = [&](const TListed& e) {
    if (!Dead(e.Corner)) return true;
    FFlags[e.Corner] &= static_cast<uint8_t>(~kListed);
    return false;
  };
  std::erase_if(FLoose, [&](const TListed& e) { return !keep(e); });
  for (std::size_t cell = 0; cell + 1 < FCellStart.size(); ++cell)
    for (uint32_t k = FCellStart[cell]; k < FCellEnd[cell]; ++k)
      if (keep(FCellItems[k])) FLoose.push_back(FCellItems[k]);
  FileReflexCorners();
}

// A corner whose turn is to the left and whose triangle holds no other corner is cut off (only empty
// ears as LooksEmpty sees them with aEmptyOnly, as Blocked sees them without). Without aEmptyOnly, where
// a whole round finds no such ear, the corner whose triangle covers least is cut off all the same, of
// those turning left if any do. Each triangle is written in the face's corner order, so it turns as the
// face does.
bool TEarClipper::Clip(TPlaneOutline& aOutline, uint32_t*& aOut, bool aEmptyOnly) {
  // A corner of a simple face only ever turns from reflex to convex as ears go; one that turns back
  // (rounding) is kept loose, outside the grid, and looked at by every ear.
  auto relook = [&](uint32_t v) {
    if (PlaneTurn(FPoints[FPrev[v]], FPoints[v], FPoints[FNext[v]]) > 0) {
      FFlags[v] &= static_cast<uint8_t>(~kReflex);
    } else {
      FFlags[v] |= kReflex;
      if ((FFlags[v] & kListed) == 0) {
        FFlags[v] |= kListed;
        FLoose.push_back({FPoints[v], v});
      }
    }
  };
  const uint32_t start = aOutline.Start;
  if (!aEmptyOnly) {
    uint32_t v = start;
    do {
      relook(v);
      v = FNext[v];
    } while (v != start);
  }
  // A small face's few reflex corners are looked at by every ear, without a grid.
  FGridded = !aEmptyOnly && aOutline.Left > kGridCorners;
  if (FGridded) FileReflexCorners();
  // Each cut leaves at most three corners dead: refiling after an eighth of the corners filed keeps the
  // grid mostly live, at a cost proportional to the cuts.
  std::size_t clips = 0;
  bool forced = false;
  uint32_t*& out = aOut;
  uint32_t i = start;
  uint32_t left = aOutline.Left, stall = 0, take = kNone;
  // Empty ears only: a few walks round the outline, then what is left is the sweep's.
  uint64_t visits = kEmptyEarWalks * static_cast<uint64_t>(left);
  while (left > 3) {
    if (aEmptyOnly && visits-- == 0) break;
    const uint32_t p = FPrev[i], q = FNext[i];
    const double turn = PlaneTurn(FPoints[p], FPoints[i], FPoints[q]);
    // A corner turning back by a hair is a spike's tip along an edge, as rounded (a notch's tip
    // touching the edge): no area, and whatever lies in it touches.
    // Not where only empty ears are cut: in line, as corners become there, they would be cut one after
    // another into triangles without area from one end of their line, which a face not quite flat
    // stands up into long slivers.
    const bool flat = !aEmptyOnly && (turn == 0 || (std::fabs(turn) <= TouchArea2(FPoints[p], FPoints[i], FPoints[q]) &&
                                                    TurnsBack(FPoints[p], FPoints[i], FPoints[q])));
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
      forced = true;
      take = i;
      double least = turn;
      for (uint32_t v = FNext[i]; v != i; v = FNext[v]) {
        const double t = PlaneTurn(FPoints[FPrev[v]], FPoints[v], FPoints[FNext[v]]);
        if ((t >= 0) != (least >= 0) ? t >= 0 : std::fabs(t) < std::fabs(least)) take = v, least = t;
      }
      i = take;
      continue;
    }
    take = kNone;
    // A corner turning right is cut off only where the outline winds the other way round here (a
    // lobe of a figure of eight): its triangle is turned to face the face's way.
    if (turn < 0)
      PutTriangle(out, p, q, i);
    else
      PutTriangle(out, p, i, q);
    FNext[p] = q;
    FPrev[q] = p;
    --left;
    stall = 0;
    if (!aEmptyOnly) {
      // Cut off: dead to every ear from now on.
      FFlags[i] &= static_cast<uint8_t>(~kReflex);
      relook(p);
      relook(q);
    }
    if (FGridded && ++clips > FCellItems.size() / 8 + 4) {
      RefileReflexCorners();
      clips = 0;
    }
    i = q;
  }
  aOutline.Start = i;
  // The last triangle turning back means an ear held what it should not: the sweep's to find.
  const bool back = PlaneTurn(FPoints[FPrev[i]], FPoints[i], FPoints[FNext[i]]) < 0;
  if (left > 3 || (aEmptyOnly && back)) {
    aOutline.Left = left;
    return forced;
  }
  if (back)
    PutTriangle(out, FPrev[i], FNext[i], i);
  else
    PutTriangle(out, FPrev[i], i, FNext[i]);
  aOutline.Left = 0;
  return forced;
}
