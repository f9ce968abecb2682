#pragma once
// Polygons drawn in a plane, of any size, for the tests of the polygon cutter and for the benchmark that
// writes them as model files: no test framework here.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "scene/OpglTypeDefine.h"

struct TP2 {
  double X, Y;
};
using TShape = std::vector<TP2>;

// A shape a table row holds: a parameter generator copies each row for every case it makes, and a row of
// ten thousand corners copied at registration costs every test process its start-up.
class TSharedShape {
 public:
  TSharedShape(TShape aShape) : FShape(std::make_shared<const TShape>(std::move(aShape))) {}
  TSharedShape(std::initializer_list<TP2> aCorners) : TSharedShape(TShape(aCorners)) {}
  operator const TShape&() const { return *FShape; }
  std::size_t size() const { return FShape->size(); }
  const TP2& operator[](std::size_t aIndex) const { return (*FShape)[aIndex]; }
  TShape::const_iterator begin() const { return FShape->begin(); }
  TShape::const_iterator end() const { return FShape->end(); }

 private:
  std::shared_ptr<const TShape> FShape;
};

inline double ShapeArea2(const TShape& s) {
  double a = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const TP2 &p = s[i], &q = s[(i + 1) % s.size()];
    a += p.X * q.Y - q.X * p.Y;
  }
  return a;
}

inline TShape Reversed(TShape s) { return TShape(s.rbegin(), s.rend()); }

// A comb of aTeeth teeth aHeight high standing on a bar 1 high: 4 * aTeeth corners.
inline TShape Comb(int aTeeth, double aHeight = 3) {
  TShape s = {{0, 0}, {2.0 * aTeeth - 1, 0}};
  for (int k = aTeeth - 1; k >= 0; --k) {
    const double x = 2.0 * k;
    s.push_back({x + 1, aHeight});
    s.push_back({x, aHeight});
    if (k > 0) {
      s.push_back({x, 1});
      s.push_back({x - 1, 1});
    }
  }
  return s;
}

// Whether a point lies inside Comb(aTeeth, aHeight), on its edges not counted.
inline bool InsideComb(int aTeeth, double aHeight, const TP2& p) {
  if (!(p.X > 0 && p.X < 2.0 * aTeeth - 1 && p.Y > 0 && p.Y < aHeight)) return false;
  if (p.Y < 1) return true;
  const double f = p.X - 2 * std::floor(p.X / 2);
  return f > 0 && f < 1;
}

// A crescent of aCorners (even) corners: an arc of a circle of radius 10 and, back, an arc of a wider
// circle further right, meeting at the tips.
inline TShape Crescent(int aCorners) {
  const double pi = 3.141592653589793;
  const int outer = aCorners / 2 + 1, inner = aCorners - outer;
  const double tip = pi / 6;
  TShape s;
  for (int k = 0; k < outer; ++k) {
    const double a = tip + (2 * pi - 2 * tip) * k / (outer - 1);
    s.push_back({10 * std::cos(a), 10 * std::sin(a)});
  }
  // The inner circle's centre on the x axis at 4, through both tips.
  const double cx = 4, tx = 10 * std::cos(tip) - cx, ty = 10 * std::sin(tip);
  const double r = std::hypot(tx, ty), a0 = std::atan2(-ty, tx) + 2 * pi, a1 = std::atan2(ty, tx);
  for (int k = 1; k <= inner; ++k) {
    const double a = a0 + (a1 - a0) * k / (inner + 1);
    s.push_back({cx + r * std::cos(a), r * std::sin(a)});
  }
  return s;
}

// A strip 1 wide winding outwards round a spiral (turns 2 apart) and back: aCorners (even) corners,
// half on each side, about sqrt(aCorners) / 5 turns.
inline TShape SpiralStrip(int aCorners) {
  const double pi = 3.141592653589793;
  const int side = aCorners / 2;
  const double turns = std::max(1.0, std::sqrt(static_cast<double>(aCorners)) / 5);
  TShape s(static_cast<std::size_t>(2 * side));
  for (int k = 0; k < side; ++k) {
    const double a = 2 * pi * turns * k / (side - 1), r = 2 + a / pi;
    s[static_cast<std::size_t>(k)] = {(r + 0.5) * std::cos(a), (r + 0.5) * std::sin(a)};
    s[static_cast<std::size_t>(2 * side - 1 - k)] = {(r - 0.5) * std::cos(a), (r - 0.5) * std::sin(a)};
  }
  return s;
}

// A 30 x 30 U of integer corners, area 700 (its fan covers 1100), with its first corner at aAt.
inline TShape BigU(TP2 aAt = {0, 0}) {
  TShape s = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
  for (TP2& p : s) p = {p.X + aAt.X, p.Y + aAt.Y};
  return s;
}

// A strip 1e6 long and 1.5 wide with a notch in the middle of its top side.
inline TShape LongNotchedStrip() {
  return {{0, 0}, {1e6, 0}, {1e6, 1.5}, {500001, 1.5}, {500001, 0.5}, {499999, 0.5}, {499999, 1.5}, {0, 1.5}};
}

// A strip 4 wide and 2 * aNotches high, notched aNotches times from its right side, each notch's tip
// touching its left side: 3 * aNotches + 4 corners, pieces that meet at points only.
inline TShape NotchesTouchingTheLeftSide(int aNotches) {
  const double top = 2.0 * aNotches;
  TShape s = {{0, 0}, {4, 0}};
  for (int k = 0; k < aNotches; ++k) {
    const double y = 2.0 * k + 1;
    s.push_back({4, y - 0.25});
    s.push_back({0, y});
    s.push_back({4, y + 0.25});
  }
  s.push_back({4, top});
  s.push_back({0, top});
  return s;
}

// The points of a regular aPoints-gon on a circle, visited aStep at a time: a star drawn in one stroke
// that goes aStep times round.
inline TShape StarInOneStroke(int aPoints, int aStep) {
  TShape s;
  for (int k = 0; k < aPoints; ++k) {
    const double angle = 2 * 3.141592653589793 * ((k * aStep) % aPoints) / aPoints;
    s.push_back({10 * std::cos(angle), 10 * std::sin(angle)});
  }
  return s;
}

// A ring of 2 * aSide corners drawn in one stroke: round the outer circle, across to the inner one and
// round it the other way, the two crossings between them crossing each other.
inline TShape CrossingRing(int aSide) {
  const double pi = 3.141592653589793;
  TShape s;
  for (int k = 0; k < aSide; ++k) {
    const double a = 2 * pi * k / aSide;
    s.push_back({10 * std::cos(a), 10 * std::sin(a)});
  }
  for (int k = 0; k < aSide; ++k) {
    const double a = 2 * pi * (1.5 - k) / aSide;
    s.push_back({6 * std::cos(a), 6 * std::sin(a)});
  }
  return s;
}

// A small random generator of its own, so that the shapes are the same everywhere.
class TShapeRandom {
 public:
  explicit TShapeRandom(uint64_t aSeed) : FState(aSeed * 2654435761u + 1) {}
  uint32_t Next(uint32_t aBelow) {
    FState = FState * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>((FState >> 33) % aBelow);
  }

 private:
  uint64_t FState;
};

// A random simple polygon of aCorners distinct corners on a aGrid x aGrid grid of integer points (many
// corners in line, corners close to other edges): a random order untangled by reversing a run between
// two crossing or overlapping edges till none are left. Empty where the untangling takes too long.
inline TShape RandomSimpleShape(TShapeRandom& aRandom, int aCorners, int aGrid) {
  TShape s;
  std::vector<int> used(static_cast<std::size_t>(aGrid * aGrid), 0);
  while (static_cast<int>(s.size()) < aCorners) {
    const uint32_t c = aRandom.Next(static_cast<uint32_t>(aGrid * aGrid));
    if (used[c] != 0) continue;
    used[c] = 1;
    s.push_back({static_cast<double>(static_cast<int>(c) % aGrid), static_cast<double>(static_cast<int>(c) / aGrid)});
  }
  auto orient = [](const TP2& a, const TP2& b, const TP2& c) {
    const double o = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
    return o > 0 ? 1 : o < 0 ? -1 : 0;
  };
  auto onSegment = [](const TP2& a, const TP2& b, const TP2& p) {
    return std::min(a.X, b.X) <= p.X && p.X <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= p.Y &&
           p.Y <= std::max(a.Y, b.Y);
  };
  // Edges i and j (not neighbours) meet; neighbours meet only where they fold back on each other.
  auto meet = [&](std::size_t i, std::size_t j) {
    const std::size_t n = s.size();
    const TP2 &a = s[i], &b = s[(i + 1) % n], &c = s[j], &d = s[(j + 1) % n];
    if ((i + 1) % n == j) return orient(a, b, d) == 0 && (d.X - b.X) * (a.X - b.X) + (d.Y - b.Y) * (a.Y - b.Y) > 0;
    if ((j + 1) % n == i) return orient(c, d, b) == 0 && (b.X - a.X) * (c.X - a.X) + (b.Y - a.Y) * (c.Y - a.Y) > 0;
    const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    if (o1 * o2 < 0 && o3 * o4 < 0) return true;
    return (o1 == 0 && onSegment(a, b, c)) || (o2 == 0 && onSegment(a, b, d)) || (o3 == 0 && onSegment(c, d, a)) ||
           (o4 == 0 && onSegment(c, d, b));
  };
  for (int round = 0; round < 10000; ++round) {
    bool clean = true;
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n && clean; ++i)
      for (std::size_t j = i + 1; j < n && clean; ++j) {
        if (!meet(i, j)) continue;
        clean = false;
        if ((i + 1) % n == j || (j + 1) % n == i) {
          // Folding back: swap the corner between them with the next one.
          const std::size_t k = (i + 1) % n == j ? j : i;
          std::swap(s[k], s[(k + 1) % n]);
        } else {
          std::reverse(s.begin() + static_cast<std::ptrdiff_t>(i + 1), s.begin() + static_cast<std::ptrdiff_t>(j + 1));
        }
      }
    if (clean) return s;
  }
  return {};
}

// A star of aCorners corners round the origin, corner k at angle 2 pi k / aCorners and radius 1 for
// even k, aInner for odd k: the angles rise strictly, so the origin sees the whole outline.
inline TShape Star(int aCorners, double aInner) {
  const double pi = 3.141592653589793;
  TShape s(static_cast<std::size_t>(aCorners));
  for (int k = 0; k < aCorners; ++k) {
    const double a = 2 * pi * k / aCorners, r = k % 2 == 0 ? 1 : aInner;
    s[static_cast<std::size_t>(k)] = {r * std::cos(a), r * std::sin(a)};
  }
  return s;
}

// The same star with each corner's radius drawn from [0.1, 1] (aSeed picks the draw).
inline TShape RandomStar(int aCorners, uint64_t aSeed) {
  const double pi = 3.141592653589793;
  TShapeRandom random(aSeed);
  TShape s(static_cast<std::size_t>(aCorners));
  for (int k = 0; k < aCorners; ++k) {
    const double a = 2 * pi * k / aCorners, r = 0.1 + 0.9 * random.Next(1u << 30) / (1u << 30);
    s[static_cast<std::size_t>(k)] = {r * std::cos(a), r * std::sin(a)};
  }
  return s;
}

// Whether p lies inside a star as Star or RandomStar make it (corner k at angle 2 pi k / n, the origin
// inside), on its edges not counted: by the edge of p's wedge, found from p's angle in constant time,
// for stars of millions of corners. Where rounding takes the wedge beside, p lies on the ray between
// the two, where both wedges' edges (meeting at that ray's corner) answer alike but at the corner.
inline bool InsideStar(const TShape& aStar, const TP2& p) {
  const double pi = 3.141592653589793;
  const std::size_t n = aStar.size();
  double a = std::atan2(p.Y, p.X);
  if (a < 0) a += 2 * pi;
  const std::size_t k = std::min(n - 1, static_cast<std::size_t>(a / (2 * pi) * static_cast<double>(n)));
  const TP2 &b = aStar[k], &c = aStar[k + 1 == n ? 0 : k + 1];
  return (c.X - b.X) * (p.Y - b.Y) - (c.Y - b.Y) * (p.X - b.X) > 0;
}

// Comb(aTeeth, aHeight) with a corner added on each upright side where it crosses a height of aRows
// (rising, each between 0 and aHeight): the same outline, cut where a fold line or a grid row runs.
inline TShape CombWithRows(int aTeeth, double aHeight, const std::vector<double>& aRows) {
  TShape s = {{0, 0}, {2.0 * aTeeth - 1, 0}};
  auto side = [&](double x, double aLow, bool aUp) {
    const std::size_t n = aRows.size();
    for (std::size_t i = 0; i < n; ++i) {
      const double y = aRows[aUp ? i : n - 1 - i];
      if (y > aLow && y < aHeight) s.push_back({x, y});
    }
  };
  for (int k = aTeeth - 1; k >= 0; --k) {
    const double x = 2.0 * k;
    side(x + 1, k == aTeeth - 1 ? 0 : 1, true);
    s.push_back({x + 1, aHeight});
    s.push_back({x, aHeight});
    if (k > 0) {
      side(x, 1, false);
      s.push_back({x, 1});
      s.push_back({x - 1, 1});
    }
  }
  side(0, 0, false);
  return s;
}

// Corners in space as the polygon cutter sees them: along the axis of the face's (Newell) normal that
// is largest, the other two coordinates in turn.
inline TShape SeenAlongItsAxis(const std::vector<T3dPoint>& aCorners) {
  const std::size_t n = aCorners.size();
  double normal[3] = {0, 0, 0};
  for (std::size_t i = 0; i < n; ++i) {
    const T3dPoint &p = aCorners[i], &q = aCorners[(i + 1) % n];
    normal[0] += (static_cast<double>(p.Y) - q.Y) * (static_cast<double>(p.Z) + q.Z);
    normal[1] += (static_cast<double>(p.Z) - q.Z) * (static_cast<double>(p.X) + q.X);
    normal[2] += (static_cast<double>(p.X) - q.X) * (static_cast<double>(p.Y) + q.Y);
  }
  const int axis = std::fabs(normal[0]) >= std::fabs(normal[1])
                       ? (std::fabs(normal[0]) >= std::fabs(normal[2]) ? 0 : 2)
                       : (std::fabs(normal[1]) >= std::fabs(normal[2]) ? 1 : 2);
  TShape s;
  for (const T3dPoint& c : aCorners) {
    const double xyz[3] = {c.X, c.Y, c.Z};
    s.push_back({xyz[(axis + 1) % 3], xyz[(axis + 2) % 3]});
  }
  return s;
}

// ---- faces in space, off their plane ----

using TP3 = std::array<double, 3>;

// A shape drawn in (x, y) folded across y along lines y = aFolds[i] (rising), each by aDegrees (all the
// same way, or to and fro): what lies above a line is turned about it. Corners keep their order; a
// shape with a corner wherever a line crosses its sides is folded into flat pieces of its own area.
inline std::vector<TP3> FoldAcross(const TShape& aShape, const std::vector<double>& aFolds, double aDegrees,
                                   bool aToAndFro) {
  std::vector<TP3> corners;
  for (const TP2& p : aShape) {
    double y = 0, z = 0, angle = 0, from = 0;
    for (std::size_t i = 0; i < aFolds.size() && aFolds[i] < p.Y; ++i) {
      y += (aFolds[i] - from) * std::cos(angle);
      z += (aFolds[i] - from) * std::sin(angle);
      from = aFolds[i];
      angle += (aToAndFro && i % 2 == 1 ? -1 : 1) * aDegrees * 3.141592653589793 / 180;
    }
    corners.push_back({p.X, y + (p.Y - from) * std::cos(angle), z + (p.Y - from) * std::sin(angle)});
  }
  return corners;
}

// A strip 10 wide and 10 * aPlanes long folded to and fro across its length by aDegrees, with corners on
// its folds: its flat shape is CombWithRows(1, 10 * aPlanes, the folds).
inline std::vector<double> StripFolds(int aPlanes) {
  std::vector<double> folds;
  for (int i = 1; i < aPlanes; ++i) folds.push_back(10.0 * i);
  return folds;
}
inline std::vector<TP3> StripToAndFro(int aPlanes, double aDegrees) {
  return FoldAcross(CombWithRows(1, 10.0 * aPlanes, StripFolds(aPlanes)), StripFolds(aPlanes), aDegrees, true);
}

// A comb of aTeeth teeth 20 high with a corner every 2 up its sides, wound round a cylinder of radius 10
// about the x axis: flat shape CombWithRows(aTeeth, 20, CylinderRows()).
inline std::vector<double> CylinderRows() {
  std::vector<double> rows;
  for (int k = 1; k < 10; ++k) rows.push_back(2.0 * k);
  return rows;
}
inline std::vector<TP3> CombRoundACylinder(int aTeeth) {
  std::vector<TP3> corners;
  for (const TP2& p : CombWithRows(aTeeth, 20, CylinderRows())) {
    const double a = p.Y / 10;
    corners.push_back({p.X, 10 * std::sin(a), 10 - 10 * std::cos(a)});
  }
  return corners;
}

// A strip 40 long and 10 wide, aSide corners along each long side, twisted half a turn about its
// length; flat, it is TwistedStripFlat(aSide).
inline TShape TwistedStripFlat(int aSide) {
  TShape s;
  const double step = 40.0 / (aSide - 1);
  for (int k = 0; k < aSide; ++k) s.push_back({k * step, 0});
  for (int k = aSide - 1; k >= 0; --k) s.push_back({k * step, 10});
  return s;
}
inline std::vector<TP3> TwistedStrip(int aSide) {
  std::vector<TP3> corners;
  for (const TP2& p : TwistedStripFlat(aSide)) {
    const double a = 3.141592653589793 * p.X / 40;
    corners.push_back({p.X, (p.Y - 5) * std::cos(a), (p.Y - 5) * std::sin(a)});
  }
  return corners;
}

// CombWithRows(4, 30, {10, 20}), every corner moved up or down at random by up to a tenth of its 30.
inline TShape NoisyCombFlat() { return CombWithRows(4, 30, {10, 20}); }
inline std::vector<TP3> NoisyComb() {
  TShapeRandom random(3);
  std::vector<TP3> corners;
  for (const TP2& p : NoisyCombFlat()) corners.push_back({p.X, p.Y, 3 * (random.Next(2001) / 1000.0 - 1)});
  return corners;
}

// Comb(8, 40) folded by 0.6 radians along the slanted line y = 15 + x / 5, no corner where it crosses
// the teeth.
inline std::vector<TP3> CombFoldedWithoutCorners() {
  std::vector<TP3> corners;
  for (const TP2& p : Comb(8, 40)) {
    const double across = p.Y - 15 - 0.2 * p.X;
    corners.push_back(
        {p.X, across > 0 ? p.Y - across + across * std::cos(0.6) : p.Y, across > 0 ? across * std::sin(0.6) : 0});
  }
  return corners;
}
