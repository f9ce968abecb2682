#pragma once
// Polygons drawn in a plane and the checks that a cut of one into triangles covers it, shared by the
// tests of the polygon cutter and of the readers that use it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct TP2 {
  double X, Y;
};
using TShape = std::vector<TP2>;
using TCut = std::vector<std::array<uint32_t, 3>>;

inline TCut FanOf(std::size_t n) {
  TCut fan;
  for (uint32_t i = 1; i + 1 < n; ++i) fan.push_back({0, i, i + 1});
  return fan;
}

inline double Area2(const TP2& a, const TP2& b, const TP2& c) {
  return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

inline double ShapeArea2(const TShape& s) {
  double a = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const TP2 &p = s[i], &q = s[(i + 1) % s.size()];
    a += p.X * q.Y - q.X * p.Y;
  }
  return a;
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
