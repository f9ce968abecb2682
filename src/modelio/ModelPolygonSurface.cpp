// Tests: tests/modelio/ModelPolygonTriangulateTest.cpp tests/modelio/OpglModelLoadPolygonFaceTest.cpp
// The cut of a face off its plane laid along its surface: the flips, the cut of least area, and the
// measures of a cut in space.
#include "modelio/ModelPolygonSurface.h"
#include "modelio/ModelSpaceVector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A flip must lower the two triangles' summed area by more than this part of it: rounding's changes
// are far below, and a face a hair off its plane (a millionth) gains a millionth of that. The fan must
// cover less by as much to be taken instead of a cut.
constexpr double kFlipGain = 1e-9;
// How many diagonals the flips look at at most, each time they run: a few per corner and a fixed
// number more. A folded face's settle in under one flip a corner; a face of ten thousand corners bent
// smoothly (hundreds in line along each side) takes a hundred looks a corner, one of a million, as
// many each, does not settle in this, and no face takes more time than it.
constexpr uint64_t kFlipLooks = 3, kFlipLooksMore = 1000000;
// The sine of the angle below which two planes are one, where a triangle is weighed against a flat
// stretch of the outline: far above rounding, far below any fold a model shows.
constexpr double kInPlane = 1e-3;

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

using spacevec::Cross;
using spacevec::Dot;
using spacevec::Sub;
using spacevec::TVec;

}  // namespace

void TSurfaceCut::Place(const T3dPoint* aCorners, std::size_t aCount) {
  FSpace.resize(aCount);
  for (std::size_t i = 0; i < aCount; ++i) {
    const TVec d = Sub(aCorners[i], aCorners[0]);
    FSpace[i] = {d.X, d.Y, d.Z};
  }
}

bool TSurfaceCut::NotAboveFan(uint32_t* aTriangles, std::size_t aCount) const {
  double fan = 0;
  for (uint32_t i = 1; i + 1 < aCount; ++i) fan += SpaceArea2(0, i, i + 1);
  if (!(fan < (1 - kFlipGain) * SpaceArea2(aTriangles, aCount))) return false;
  uint32_t* out = aTriangles;
  for (uint32_t i = 1; i + 1 < aCount; ++i) PutTriangle(out, 0, i, i + 1);
  return true;
}

bool TSurfaceCut::Standing(const std::vector<TPlanePoint>& aPoints, const uint32_t* aTriangles,
                           std::size_t aCount) const {
  for (std::size_t t = 0; t + 2 < aCount; ++t) {
    const uint32_t* k = aTriangles + 3 * t;
    if (PlaneTurn(aPoints[k[0]], aPoints[k[1]], aPoints[k[2]]) == 0 && SpaceArea2(k[0], k[1], k[2]) > 0) return true;
  }
  return false;
}

// Corners on a fold, straight on or bent smoothly say nothing: only a corner whose two edges lie in one
// plane with a neighbour's does, and a triangle keeping to the face's surface lies in that plane too.
bool TSurfaceCut::Straddling(const uint32_t* aTriangles, std::size_t aCount) {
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
double TSurfaceCut::SpaceArea2(const uint32_t* aTriangles, std::size_t aCount) const {
  double area = 0;
  for (std::size_t t = 0; t + 2 < aCount; ++t)
    area += SpaceArea2(aTriangles[3 * t], aTriangles[3 * t + 1], aTriangles[3 * t + 2]);
  return area;
}

// By the chain of corners i..j cut best: area[i][j] is the least of area[i][k] + area[k][j] and the
// triangle (i, k, j).
void TSurfaceCut::CutLeastArea(const std::vector<TPlanePoint>& aPoints, uint32_t* aTriangles, uint32_t aCount) {
  FPoints = aPoints.data();
  const uint32_t n = aCount;
  auto at = [n](uint32_t i, uint32_t j) { return static_cast<std::size_t>(i) * n + j; };
  // Which corners a diagonal may join: it crosses and touches no edge, and leaves i into the face.
  FInside.assign(static_cast<std::size_t>(n) * n, 0);
  for (uint32_t i = 0; i < n; ++i) {
    const TPlanePoint &p = FPoints[i], &before = FPoints[i == 0 ? n - 1 : i - 1],
                      &after = FPoints[i + 1 == n ? 0 : i + 1];
    const bool convex = PlaneTurn(before, p, after) > 0;
    for (uint32_t j = i + 2; j < n; ++j) {
      if (i == 0 && j + 1 == n) continue;
      const TPlanePoint& q = FPoints[j];
      // Strictly inside the angle at i, which a convex corner's angle holds less than half a turn of.
      const double toAfter = PlaneTurn(p, after, q), fromBefore = PlaneTurn(before, p, q);
      if (convex ? !(toAfter > 0 && fromBefore > 0) : !(toAfter > 0 || fromBefore > 0)) continue;
      bool clear = true;
      for (uint32_t k = 0; k < n && clear; ++k) {
        const uint32_t l = k + 1 == n ? 0 : k + 1;
        if (k == i || l == i || k == j || l == j) {
          // An edge at an end: clear unless its far corner lies on the diagonal.
          const uint32_t far = k == i || k == j ? l : k;
          if (far != i && far != j && PlaneTurn(p, q, FPoints[far]) == 0) {
            const TPlanePoint& f = FPoints[far];
            if ((f.U - p.U) * (q.U - f.U) >= 0 && (f.V - p.V) * (q.V - f.V) >= 0) clear = false;
          }
          continue;
        }
        const TPlanePoint &c = FPoints[k], &d = FPoints[l];
        const double o1 = PlaneTurn(p, q, c), o2 = PlaneTurn(p, q, d), o3 = PlaneTurn(c, d, p), o4 = PlaneTurn(c, d, q);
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
        if (!(sides < least) || !(PlaneTurn(FPoints[i], FPoints[k], FPoints[j]) > 0)) continue;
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
    PutTriangle(out, i, k, j);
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
double TSurfaceCut::SpaceArea2(uint32_t a, uint32_t b, uint32_t c) const {
  const TPoint3 &p = FSpace[a], &q = FSpace[b], &r = FSpace[c];
  const double ux = q.X - p.X, uy = q.Y - p.Y, uz = q.Z - p.Z, vx = r.X - p.X, vy = r.Y - p.Y, vz = r.Z - p.Z;
  const double x = uy * vz - uz * vy, y = uz * vx - ux * vz, z = ux * vy - uy * vx;
  return std::sqrt(x * x + y * y + z * z);
}

// Pairs every diagonal's two sides in FTwin (a side is a triangle's slot: its corner and the next);
// an edge of the outline has none. False where a diagonal is not shared by exactly two triangles: no
// flip is then made. (In a cut whose triangles all turn the face's way, the two go either way along
// it.)
bool TSurfaceCut::PairDiagonals(const uint32_t* aTriangles, uint32_t aCount) {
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
TSurfaceCut::TGain TSurfaceCut::FlipGain(uint32_t p, uint32_t q, uint32_t r, uint32_t s) const {
  if (r == s) return {-1, 0};
  const double before = SpaceArea2(p, q, r) + SpaceArea2(q, p, s);
  const double gain = before - SpaceArea2(r, p, s) - SpaceArea2(s, q, r);
  // The exact turns only for a flip worth making.
  if (!(gain > 0) ||
      !(PlaneTurn(FPoints[r], FPoints[p], FPoints[s]) > 0 && PlaneTurn(FPoints[s], FPoints[q], FPoints[r]) > 0))
    return {-1, before};
  return {gain, before};
}

// The corner across the side aSide's diagonal (kNone at the outline): the third of its twin's triangle.
uint32_t TSurfaceCut::Across(const uint32_t* aTriangles, uint32_t aSide) const {
  const uint32_t g = FTwin[aSide];
  return g == kNone ? kNone : aTriangles[NextSide(NextSide(g))];
}

// Flips the diagonal of side aSide (triangles (a, b, c) and (b, a, d)) into the triangles (c, a, d) and
// (d, b, c), in the places of the two, their sides paired anew. Gives the first new triangle's place.
uint32_t TSurfaceCut::Flip(uint32_t* aTriangles, uint32_t aSide) {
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

std::size_t TSurfaceCut::FlipToSurface(const std::vector<TPlanePoint>& aPoints, uint32_t* aTriangles,
                                       std::size_t aCount, bool aStanding) {
  FPoints = aPoints.data();
  FFlips = 0;
  const uint32_t n = static_cast<uint32_t>(aCount);
  if (!PairDiagonals(aTriangles, n)) return 0;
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
    const bool standing = aStanding && (PlaneTurn(FPoints[a], FPoints[b], FPoints[c]) == 0 ||
                                        PlaneTurn(FPoints[b], FPoints[a], FPoints[d]) == 0);
    if (standing) {
      if (!(PlaneTurn(FPoints[c], FPoints[a], FPoints[d]) > 0 && PlaneTurn(FPoints[d], FPoints[b], FPoints[c]) > 0))
        continue;
    } else if (!(first.Gain > kFlipGain * first.Before)) {
      // The four sides of the quad, as the first flip leaves them: (new triangle's corners, the corner
      // across), and that side's place after the flip (0, 1 of the first new triangle, 2, 3 of the
      // second).
      const uint32_t beside[4][4] = {
          {c, a, d, Across(t, hc)}, {a, d, c, Across(t, ga)}, {d, b, c, Across(t, gd)}, {b, c, d, Across(t, hb)}};
      if (!(PlaneTurn(FPoints[c], FPoints[a], FPoints[d]) > 0 && PlaneTurn(FPoints[d], FPoints[b], FPoints[c]) > 0))
        continue;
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
  return FFlips;
}
