#pragma once
// Rings for the tests of polygon checks and splits: point pairs to compare and random simple rings.
#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "math2d/M2dTypeDefine.h"

namespace M2dPolygonRingFixture {

using TPairs = std::vector<std::pair<double, double>>;

inline TPairs PairsOf(const TDynFPoints& aPts) {
  TPairs v;
  for (const TFPoint& p : aPts) v.emplace_back(p.X, p.Y);
  return v;
}

// A simple star-shaped ring of n <= 24 integer vertices, counter-clockwise or clockwise, at radii from
// aMinRad to 50: the angles lie on a 15-degree grid, far enough apart that rounding keeps it simple.
inline TDynFPoints RandomStar(std::mt19937& aRng, int n, bool aClockwise, double aMinRad = 10) {
  std::vector<int> slots(24);
  for (int i = 0; i < 24; ++i) slots[size_t(i)] = i;
  std::shuffle(slots.begin(), slots.end(), aRng);
  slots.resize(size_t(std::min(n, 24)));
  std::sort(slots.begin(), slots.end());
  std::uniform_real_distribution<double> rad(aMinRad, 50);
  TDynFPoints pts;
  for (int s : slots) {
    const double r = rad(aRng), v = s * M_PI / 12;
    pts.push_back({std::round(r * std::cos(v)), std::round(r * std::sin(v))});
  }
  if (aClockwise) std::reverse(pts.begin(), pts.end());
  return pts;
}

}  // namespace M2dPolygonRingFixture
