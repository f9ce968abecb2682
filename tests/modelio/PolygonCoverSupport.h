#pragma once
// Polygons drawn in a plane and the checks that a cut of one into triangles covers it, shared by the
// tests of the polygon cutter and of the readers that use it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "modelio/PolygonShapes.h"

using TCut = std::vector<std::array<uint32_t, 3>>;

inline TCut FanOf(std::size_t n) {
  TCut fan;
  for (uint32_t i = 1; i + 1 < n; ++i) fan.push_back({0, i, i + 1});
  return fan;
}

inline double Area2(const TP2& a, const TP2& b, const TP2& c) {
  return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

// Even-odd: a doubled edge (a keyhole's bridge) counts twice and so not at all.
inline bool InsideShape(const TShape& s, const TP2& p) {
  bool in = false;
  for (std::size_t i = 0, j = s.size() - 1; i < s.size(); j = i++)
    if ((s[i].Y > p.Y) != (s[j].Y > p.Y) && p.X < (s[j].X - s[i].X) * (p.Y - s[i].Y) / (s[j].Y - s[i].Y) + s[i].X)
      in = !in;
  return in;
}

inline bool Cross(const TP2& a, const TP2& b, const TP2& c, const TP2& d) {
  auto opposite = [](double x, double y) { return (x > 0 && y < 0) || (x < 0 && y > 0); };
  return opposite(Area2(a, b, c), Area2(a, b, d)) && opposite(Area2(c, d, a), Area2(c, d, b));
}

// The triangles cover the shape exactly: n - 2 of them, each inside it (its middle inside, its sides
// crossing none of the shape's) and turning as it does, their areas adding up to the shape's.
inline testing::AssertionResult Covers(const TShape& s, const TCut& aCut) {
  const std::size_t n = s.size();
  if (aCut.size() != n - 2) return testing::AssertionFailure() << aCut.size() << " triangles";
  const double whole = ShapeArea2(s);
  double sum = 0;
  for (const auto& t : aCut) {
    for (const uint32_t k : t)
      if (k >= n) return testing::AssertionFailure() << "corner " << k << " of " << n;
    const TP2 &a = s[t[0]], &b = s[t[1]], &c = s[t[2]];
    const double area = Area2(a, b, c);
    sum += std::fabs(area);
    if (std::fabs(area) < 1e-9) continue;
    const std::string name = "(" + std::to_string(t[0]) + "," + std::to_string(t[1]) + "," + std::to_string(t[2]) + ")";
    if ((area > 0) != (whole > 0)) return testing::AssertionFailure() << name << " turns the other way";
    if (!InsideShape(s, TP2{(a.X + b.X + c.X) / 3, (a.Y + b.Y + c.Y) / 3}))
      return testing::AssertionFailure() << name << " lies outside";
    for (std::size_t i = 0; i < n; ++i)
      for (int e = 0; e < 3; ++e)
        if (Cross(s[t[e]], s[t[(e + 1) % 3]], s[i], s[(i + 1) % n]))
          return testing::AssertionFailure() << name << " crosses edge " << i;
  }
  if (std::fabs(sum - std::fabs(whole)) > 1e-6 * std::fabs(whole))
    return testing::AssertionFailure() << "areas add up to " << sum / 2 << ", the shape has " << std::fabs(whole) / 2;
  return testing::AssertionSuccess();
}

// Whether every corner turns the same way or not at all, going round once: the faces cut as their fan.
inline bool IsConvexShape(const TShape& s) {
  const std::size_t n = s.size();
  int sign = 0;
  double turned = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const TP2 &a = s[(i + n - 1) % n], &b = s[i], &c = s[(i + 1) % n];
    const double t = Area2(a, b, c);
    if (t == 0) continue;
    if (sign != 0 && (t > 0) != (sign > 0)) return false;
    sign = t > 0 ? 1 : -1;
    turned += std::atan2(t, (b.X - a.X) * (c.X - b.X) + (b.Y - a.Y) * (c.Y - b.Y));
  }
  return std::fabs(std::fabs(turned) - 2 * 3.141592653589793) < 1e-6;
}

// The triangles of a big shape cover it exactly, checked in time linear in its corners: n - 2 of
// them, none turning the other way, their areas adding up to the shape's. (Triangles cut off a polygon
// one after another, as a cutter does, that all turn its way cover it once: that is what this checks.)
inline testing::AssertionResult CoversByArea(const TShape& s, const TCut& aCut) {
  const std::size_t n = s.size();
  if (aCut.size() != n - 2) return testing::AssertionFailure() << aCut.size() << " triangles";
  const double whole = ShapeArea2(s);
  double sum = 0;
  for (const auto& t : aCut) {
    for (const uint32_t k : t)
      if (k >= n) return testing::AssertionFailure() << "corner " << k << " of " << n;
    const double area = Area2(s[t[0]], s[t[1]], s[t[2]]);
    if (area * whole < 0) return testing::AssertionFailure() << "a triangle turns the other way";
    sum += std::fabs(area);
  }
  if (std::fabs(sum - std::fabs(whole)) > 1e-9 * std::fabs(whole))
    return testing::AssertionFailure() << "areas add up to " << sum / 2 << ", the shape has " << std::fabs(whole) / 2;
  return testing::AssertionSuccess();
}

// A face that crosses itself is cut into n - 2 triangles of its own corners that turn its way and
// cover no more than its fan, nor, where aWound > 0, more than
// a quarter more than aWound.
inline testing::AssertionResult CoversNoMoreThan(const TShape& s, const TCut& aCut, double aWound) {
  const std::size_t n = s.size();
  if (aCut.size() != n - 2) return testing::AssertionFailure() << aCut.size() << " triangles";
  const double whole = ShapeArea2(s);
  double sum = 0, fan = 0;
  for (const auto& t : aCut) {
    for (const uint32_t k : t)
      if (k >= n) return testing::AssertionFailure() << "corner " << k << " of " << n;
    const double area = Area2(s[t[0]], s[t[1]], s[t[2]]);
    if (area * whole < 0) return testing::AssertionFailure() << "a triangle turns the other way";
    sum += std::fabs(area) / 2;
  }
  for (const auto& t : FanOf(n)) fan += std::fabs(Area2(s[t[0]], s[t[1]], s[t[2]])) / 2;
  if (sum > fan * (1 + 1e-9)) return testing::AssertionFailure() << "covers " << sum << ", its fan " << fan;
  if (aWound > 0 && sum > 1.25 * aWound)
    return testing::AssertionFailure() << "covers " << sum << ", it winds round " << aWound;
  return testing::AssertionSuccess();
}

// Corners in line: n - 2 triangles of them that cover nothing (against the square of its extent).
inline testing::AssertionResult CoversNothing(const TShape& s, const TCut& aCut) {
  const std::size_t n = s.size();
  if (aCut.size() != n - 2) return testing::AssertionFailure() << aCut.size() << " triangles";
  double extent = 0, sum = 0;
  for (const TP2& p : s) extent = std::max({extent, std::fabs(p.X - s[0].X), std::fabs(p.Y - s[0].Y)});
  for (const auto& t : aCut) {
    for (const uint32_t k : t)
      if (k >= n) return testing::AssertionFailure() << "corner " << k << " of " << n;
    sum += std::fabs(Area2(s[t[0]], s[t[1]], s[t[2]]));
  }
  if (sum > 1e-9 * extent * extent) return testing::AssertionFailure() << "covers " << sum / 2;
  return testing::AssertionSuccess();
}

// ---- shapes ----

// A U of area 8: the fan around its first corner fills the notch (area 14).
inline const TShape kU = {{0, 0}, {4, 0}, {4, 3}, {3, 3}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};

// An L seen from the end of a foot: the fan crosses its inner corner.
inline const TShape kL = {{2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}};
// A quad whose 0-2 diagonal runs outside it, below the reflex corner 1.
inline const TShape kDart = {{0, 0}, {2, 1}, {4, 0}, {2, 3}};
inline const TShape kHexagon = {{0, 0}, {2, -1}, {4, 0}, {4, 2}, {2, 3}, {0, 2}};
// Faces without a proper inside.
inline const TShape kBowTie = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
inline const TShape kPentagram = {{0, 3}, {2, -3}, {-3, 1}, {3, 1}, {-2, -3}};
inline const TShape kCollinear = {{0, 0}, {1, 0}, {3, 0}, {2, 0}, {4, 0}};
