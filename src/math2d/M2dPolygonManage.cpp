#include "math2d/M2dPolygonManage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "math2d/M2dQuery.h"
#include "platform/Errors.h"

TM2dPolygonManager* M2dPolygonManager = nullptr;

void TAbstractM2dPolygonManager::M2dPolygonManagerProc() { throw EAbstractError(); }

bool TAbstractM2dPolygonManager::M2dPolygonManagerFunc() { throw EAbstractError(); }

namespace {

// Ascending by key, points moving with their keys; equal keys end in no defined order.
void SortByKey(TDynFPoints& aPts, std::vector<double>& aKeys, std::ptrdiff_t lo, std::ptrdiff_t hi) {
  while (lo < hi) {
    const double pivot = aKeys[size_t((lo + hi) / 2)];
    std::ptrdiff_t i = lo, j = hi;
    while (i <= j) {
      while (aKeys[size_t(i)] < pivot) ++i;
      while (aKeys[size_t(j)] > pivot) --j;
      if (i <= j) {
        std::swap(aKeys[size_t(i)], aKeys[size_t(j)]);
        std::swap(aPts[size_t(i)], aPts[size_t(j)]);
        ++i;
        --j;
      }
    }
    // The smaller side recursively, the larger in the loop: the depth stays logarithmic.
    if (j - lo < hi - i) {
      SortByKey(aPts, aKeys, lo, j);
      lo = i;
    } else {
      SortByKey(aPts, aKeys, i, hi);
      hi = j;
    }
  }
}

}  // namespace

void TM2dPolygonManager::RegularPolygon(TDynFPoints& aPolygon, bool aDoSort) {
  if (aPolygon.size() < 2) return;
  if (aDoSort)
    std::stable_sort(aPolygon.begin(), aPolygon.end(),
                     [](const TFPoint& a, const TFPoint& b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); });
  size_t kept = 1;
  for (size_t i = 1; i < aPolygon.size(); ++i)
    if (!M2dQueryer->IsEqual_TFPoint(aPolygon[i], aPolygon[kept - 1])) aPolygon[kept++] = aPolygon[i];
  aPolygon.resize(kept);
}

bool TM2dPolygonManager::ConvexHull(TDynFPoints& aPtsToPlg) {
  for (const TFPoint& p : aPtsToPlg)
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
  RegularPolygon(aPtsToPlg, true);
  if (aPtsToPlg.size() == 3) return true;
  if (aPtsToPlg.size() < 3) return false;

  // The lowest point, the rightmost of the lowest (the first of equal ones).
  size_t low = 0;
  for (size_t i = 1; i < aPtsToPlg.size(); ++i) {
    const TFPoint& p = aPtsToPlg[i];
    const TFPoint& m = aPtsToPlg[low];
    if (p.Y < m.Y || (p.Y == m.Y && p.X > m.X)) low = i;
  }
  const TFPoint P0 = aPtsToPlg[low];
  aPtsToPlg[low] = aPtsToPlg.back();
  aPtsToPlg.pop_back();

  // Minus the cosine of the polar angle about P0: grows with the angle, as every point lies on or
  // above P0.
  std::vector<double> keys(aPtsToPlg.size());
  for (size_t i = 0; i < aPtsToPlg.size(); ++i) {
    const double dx = P0.X - aPtsToPlg[i].X, dy = P0.Y - aPtsToPlg[i].Y;
    const double d = std::hypot(dx, dy);
    const double key = M2dQueryer->IsEqual_Float(d, 0) ? 0 : dx / d;
    keys[i] = std::isfinite(key) ? key : 0;  // differences beyond the double range
  }
  SortByKey(aPtsToPlg, keys, 0, std::ptrdiff_t(aPtsToPlg.size()) - 1);

  // Points on one ray from P0 have equal keys and so no defined order, which the scan cannot take: a
  // nearer one left first on the first ray, or between farther ones, stays as a vertex or cuts off the
  // true one. Only the farthest point of a ray can be a vertex, so the others go now.
  auto sameRay = [&](const TFPoint& a, const TFPoint& b) {
    const double ax = a.X - P0.X, ay = a.Y - P0.Y, bx = b.X - P0.X, by = b.Y - P0.Y;
    return ax * by - bx * ay == 0 && ax * bx + ay * by > 0;
  };
  auto farther = [&](const TFPoint& a, const TFPoint& b) {
    return std::hypot(a.X - P0.X, a.Y - P0.Y) > std::hypot(b.X - P0.X, b.Y - P0.Y);
  };
  size_t rays = 0;
  for (size_t k = 0; k < aPtsToPlg.size(); ++k) {
    if (rays > 0 && sameRay(aPtsToPlg[rays - 1], aPtsToPlg[k])) {
      if (farther(aPtsToPlg[k], aPtsToPlg[rays - 1])) aPtsToPlg[rays - 1] = aPtsToPlg[k];
      continue;
    }
    aPtsToPlg[rays++] = aPtsToPlg[k];
  }
  aPtsToPlg.resize(rays);

  // Graham scan: keep strict left turns; a right turn or a straight run drops the middle point.
  std::ptrdiff_t i = 1;
  while (i < std::ptrdiff_t(aPtsToPlg.size())) {
    if (i == 0) {
      i = 1;
      continue;
    }
    const TFPoint& prev = aPtsToPlg[size_t(i - 1)];
    const TFPoint& cur = aPtsToPlg[size_t(i)];
    const TFPoint& next = size_t(i) + 1 == aPtsToPlg.size() ? P0 : aPtsToPlg[size_t(i + 1)];
    const double c = (prev.X - cur.X) * (next.Y - cur.Y) - (next.X - cur.X) * (prev.Y - cur.Y);
    if (c < 0) {
      ++i;
    } else {
      aPtsToPlg.erase(aPtsToPlg.begin() + i);
      --i;
    }
  }
  aPtsToPlg.push_back(P0);
  return true;
}

void M2dPolygonManageStartup() { M2dPolygonManager = TM2dPolygonManager::Create(); }

void M2dPolygonManageShutdown() { M2dPolygonManager->Free(); }
