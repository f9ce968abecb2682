// Polygon merge, ordering and grid grouping of the polygon service: holes joined into their outer
// rings through a bridge, top-down order, top-left start points and square-grid grouping.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "platform/Rounding.h"
#include "utility/MscMessageDefine.h"
#include "utility/UtyDataManage.h"

namespace {

// Start value of the nearest-edge searches; an edge at this distance or beyond is not chosen.
constexpr double kFarAway = 2147483647.0;
// Tolerance of the intersection tests that place the bridges.
constexpr double kLineEps = 1e-8;

// Bridge from the hole's top-left point S leftwards to the nearest outer edge; the return leg runs
// aGap below. False when no outer edge lies to the left of S at its height.
bool BridgeHorizontal(const TDynFPoints& outer, const TDynFPoints& hole, double aLeftLimit, double aGap,
                      TDynFPoints& ring) {
  TM2dQueryer* q = M2dQueryer;
  // Both rings must arrive closed and the hole must start at its top-left point;
  // MergeOutInnPolygon sees to this through ReSequencePolygonFromTopLeft.
  const TFPoint S = hole.front();
  double best = kFarAway;
  int32_t bestK = -1;
  TFPoint X{0, 0};
  for (size_t k = 0; k + 1 < outer.size(); ++k) {
    const TFPoint a = outer[k], b = outer[k + 1];
    // Edges wholly to the right of S, and below those whose height range misses S.Y, cannot be met
    // by the leftward ray, so the costlier intersection is spared.
    if (q->IsBigger_AthanB_Float(std::fmin(a.X, b.X), S.X)) continue;
    const double lo = std::fmin(a.Y, b.Y), hi = std::fmax(a.Y, b.Y);
    if (q->IsBigger_AthanB_Float(lo, S.Y) || q->IsBigger_AthanB_Float(S.Y, hi)) continue;
    double xc = 0, yc = 0;
    if (!q->Intersected_Line(aLeftLimit, S.Y, S.X, S.Y, a.X, a.Y, b.X, b.Y, xc, yc, nullptr, kLineEps)) continue;
    const double d = q->Distance(xc, yc, S.X, S.Y);
    // The strict comparison keeps the first edge when the ray passes through a vertex shared by
    // two.
    if (d < best) {
      best = d;
      bestK = static_cast<int32_t>(k);
      X = TFPoint{xc, yc};
    }
  }
  if (bestK < 0) return false;
  ring.clear();
  ring.reserve(outer.size() + hole.size() + 2);
  // Outer (0,10), (0,0), (10,0), (10,10), hole (3,7), (3,3), (7,3), (7,7) and gap 1 give X =
  // (0,7). The ring runs (0,10), (0,7), (3,7), (7,7), (7,3), (3,3), (3,6), (0,6), (0,0), (10,0),
  // (10,10), (0,10).
  ring.insert(ring.end(), outer.begin(), outer.begin() + bestK + 1);
  ring.push_back(X);
  // The last point of the closed hole is S, so the walk enters at S and goes backwards, against
  // the outer ring. Index 0 is left out because the lowered S takes its place.
  for (size_t i = hole.size() - 1; i > 0; --i) ring.push_back(hole[i]);
  ring.push_back(TFPoint{S.X, S.Y - aGap});
  ring.push_back(TFPoint{X.X, X.Y - aGap});
  // The tail includes the outer ring's closing repeat, so the result is closed as well.
  ring.insert(ring.end(), outer.begin() + bestK + 1, outer.end());
  return true;
}

// Bridge from the hole vertex nearest to an outer edge; the return lane lies aGap / 2 to the right of
// the entry lane T -> V, the side on which the outer ring goes on.
bool BridgeNearest(const TDynFPoints& outer, const TDynFPoints& hole, double aGap, TDynFPoints& ring) {
  TM2dQueryer* q = M2dQueryer;
  TM2dManager* m = M2dManager;
  const double d = aGap / 2;
  double best = kFarAway;
  int32_t k = -1, v = -1;
  TFPoint T{0, 0};
  for (size_t e = 0; e + 1 < outer.size(); ++e) {
    const TFPoint a = outer[e], b = outer[e + 1];
    // The bound leaves out the hole's closing repeat. Every outer edge is measured against every
    // hole vertex, and the first pair wins a tie.
    for (size_t h = 0; h + 1 < hole.size(); ++h) {
      double tx = 0, ty = 0, dist = 0, px = 0, py = 0;
      m->DistanceL2P(a.X, a.Y, b.X, b.Y, hole[h].X, hole[h].Y, tx, ty, dist, px, py);
      if (dist < best) {
        best = dist;
        k = static_cast<int32_t>(e);
        v = static_cast<int32_t>(h);
        T = TFPoint{tx, ty};
      }
    }
  }
  if (k < 0) return false;
  const TFPoint V = hole[v];
  TFPoint sideV, sideT;
  m->LineSidePoint0(T, V, d, V, sideV);
  // Both side points on the same side of T -> V: a return lane on the far side would cross the entry.
  m->LineSidePoint0(T, V, d, T, sideT);
  TFPoint entryEnd = V, returnStart = sideV;
  // Without a gap both lanes lie on the same line, so there is no crossing to look for.
  if (aGap != 0) {
    double xc = 0, yc = 0;
    // If the lanes cross, exchanging their ends at the hole uncrosses them: the entry then goes T
    // to sideV and the return V to sideT.
    if (q->Intersected_Line(T.X, T.Y, V.X, V.Y, sideV.X, sideV.Y, sideT.X, sideT.Y, xc, yc, nullptr, kLineEps))
      std::swap(entryEnd, returnStart);
  }
  ring.clear();
  ring.reserve(outer.size() + hole.size() + 4);
  ring.insert(ring.end(), outer.begin(), outer.begin() + k + 1);
  // Without a gap a T that falls on outer[k] would only repeat the point just copied.
  if (aGap != 0 || !q->IsEqual_TFPoint(T, outer[k])) ring.push_back(T);
  ring.push_back(entryEnd);
  // The hole is walked backwards from V all the way round. With 5 stored points and v = 2 the
  // order is 1, 0, 3; index 4 repeats 0, and V itself is covered by entryEnd and returnStart.
  for (int32_t i = v - 1; i >= 0; --i) ring.push_back(hole[i]);
  for (int32_t i = static_cast<int32_t>(hole.size()) - 2; i > v; --i) ring.push_back(hole[i]);
  ring.push_back(returnStart);
  ring.push_back(sideT);
  // When T falls on outer[k + 1], that vertex is passed over because the bridge already stands
  // there. If it was the last point, `from` equals the size and nothing is left to copy.
  const size_t from = q->IsEqual_TFPoint(T, outer[k + 1]) ? size_t(k) + 2 : size_t(k) + 1;
  if (from < outer.size()) ring.insert(ring.end(), outer.begin() + from, outer.end());
  return true;
}

// One polygon's key for the top-down order.
struct TTopLeftKey {
  // The sorts reach Top and Left by byte offset as floating-point members, so a change of their
  // type must be matched there.
  double Top;
  double Left;
  // The polygon's position before sorting, needed to fetch it once the keys have changed order.
  int32_t Index;
};

// The merge of a set without its closing progress call.
void MergePolygonSet(TM2dPolygonManager& self, const TRunningProgressProc& aProgress, TDynDynFPoints& aPolygons,
                     TDynDynFPoints& newPolygons, int32_t aHostID) {
  // The result is cleared before the input is read, so the two must be different objects. The
  // input does not stay as it was either: it is reordered, and the merge attempts reorient, close
  // and rotate its rings.
  newPolygons.clear();
  if (aPolygons.empty()) return;
  if (aPolygons.size() == 1) {
    newPolygons.push_back(aPolygons.front());
    return;
  }
  // A ring's top cannot lie below that of a hole inside it, so hosts tend to come first and the
  // scan below need only look forward.
  self.ReOrderPolygons_DecTopY(aPolygons, nullptr);
  const int32_t last = static_cast<int32_t>(aPolygons.size()) - 1;
  if (aHostID > last) aHostID = last;  // kept for callers; the order alone decides the hosts
  std::vector<uint8_t> used(aPolygons.size(), 0);
  TDynFPoints merged;
  for (int32_t i = 0; i <= last; ++i) {
    if (used[i]) continue;
    TDynFPoints current = aPolygons[i];
    // Reports at i = 1, 51, 101 and so on. There are at least two polygons here, so last is not
    // zero; i = 51 with last = 102 reports 50.
    if (aProgress && i % 50 == 1)
      aProgress(WordNouns[27], static_cast<uint8_t>(RoundToInt32(double(i) / last * 100)), nullptr, nullptr);
    for (int32_t j = i + 1; j <= last; ++j) {
      if (used[j]) continue;
      // Each later ring is tried against the outline as merged so far, so one host can take in
      // several holes. The swap makes the new outline current, and the next call clears the old
      // buffer.
      if (self.MergeOutInnPolygon(current, aPolygons[j], merged)) {
        used[i] = used[j] = 1;
        current.swap(merged);
      }
    }
    used[i] = 1;
    newPolygons.push_back(std::move(current));
  }
  for (int32_t i = 0; i <= last; ++i)
    if (!used[i]) newPolygons.push_back(aPolygons[i]);
}

}  // namespace

void TM2dPolygonManager::ReSequencePolygonFromTopLeft(TDynFPoints& polygon, TFRect& minMax) {
  if (polygon.empty()) return;
  // The ring is left closed for the caller; the bridge builders depend on that.
  AddFirstToEnd(polygon);
  const size_t n = polygon.size();
  double top = polygon[0].Y;
  double minX = 2147483647.0, minY = 2147483647.0, maxX = -2147483648.0, maxY = -2147483648.0;
  for (const TFPoint& p : polygon) {
    if (p.Y > top) top = p.Y;
    minX = std::fmin(minX, p.X);
    minY = std::fmin(minY, p.Y);
    maxX = std::fmax(maxX, p.X);
    maxY = std::fmax(maxY, p.Y);
  }
  size_t start = n;
  // Points within tolerance of the top count as equally high, and the leftmost of them wins. The
  // strict comparison prefers index 0 to its closing repeat.
  for (size_t i = 0; i < n; ++i)
    if (M2dQueryer->IsEqual_Float(polygon[i].Y, top) && (start == n || polygon[i].X < polygon[start].X)) start = i;
  minMax.Left = minX;
  minMax.Top = maxY;
  minMax.Right = maxX;
  minMax.Bottom = minY;
  // The box is already set, so it is valid even when no rotation is needed.
  if (start == 0 || start == n) return;
  TDynFPoints rotated;
  rotated.reserve(n);
  // For P0, P1, P2, P3, P0 and start = 2 this gives P2, P3, P0, then P1, then P2. The old repeat
  // supplies P0, which is why the second copy begins at index 1.
  rotated.insert(rotated.end(), polygon.begin() + start, polygon.end());
  rotated.insert(rotated.end(), polygon.begin() + 1, polygon.begin() + start);
  rotated.push_back(polygon[start]);
  polygon.swap(rotated);
}

bool TM2dPolygonManager::MergeOutInnPolygon(TDynFPoints& OutPolygon, TDynFPoints& InnPolygon, TDynFPoints& tarPolygon) {
  // The target must not be one of the inputs, as it is emptied first; it stays empty when the
  // merge fails.
  tarPolygon.clear();
  if (OutPolygon.empty() || InnPolygon.empty()) return false;
  TFRect outBox{}, innBox{};
  // Both rings get the same orientation because the bridges walk the hole backwards. The new start
  // point is set afterwards, so a reversal cannot move it. These changes remain in the arguments
  // even when the result is false.
  OrientatePolygon(OutPolygon, oCCW);
  OrientatePolygon(InnPolygon, oCCW);
  ReSequencePolygonFromTopLeft(OutPolygon, outBox);
  ReSequencePolygonFromTopLeft(InnPolygon, innBox);
  const TDynFPoints* outer = nullptr;
  const TDynFPoints* hole = nullptr;
  double leftLimit = 0;
  // The search starts at the left of the ring that turned out to be the outer one, so that the
  // arguments may come in either order.
  if (IsPtInPolygon(InnPolygon.front(), OutPolygon)) {
    // One point, the top-left of the would-be hole, decides which ring is the inner one; the edges
    // are not tested against each other.
    outer = &OutPolygon;
    hole = &InnPolygon;
    leftLimit = outBox.Left;
  } else if (IsPtInPolygon(OutPolygon.front(), InnPolygon)) {
    outer = &InnPolygon;
    hole = &OutPolygon;
    leftLimit = innBox.Left;
  } else {
    return false;
  }
  TDynFPoints ring;
  const bool made = PolygonMergeType == mgNear ? BridgeNearest(*outer, *hole, FPolygonMergeGap, ring)
                                               : BridgeHorizontal(*outer, *hole, leftLimit, FPolygonMergeGap, ring);
  if (!made) return false;
  tarPolygon.swap(ring);
  return true;
}

void TM2dPolygonManager::ReOrderPolygons_DecTopY(TDynDynFPoints& aPolygons, const PDynBooleans PIsHoles) {
  const size_t n = aPolygons.size();
  if (n < 2) return;
  // Spare flags beyond n are allowed and keep their values.
  if (PIsHoles && PIsHoles->size() < n) throw ERangeError();
  if (n > size_t(INT32_MAX)) throw EIntOverflow();
  // Sized once up front, since the list below holds the addresses of its elements.
  std::vector<TTopLeftKey> keys(n);
  TList order;
  for (size_t i = 0; i < n; ++i) {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    M2dQueryer->GetTDynPointsMinMax(aPolygons[i], minX, minY, maxX, maxY);
    keys[i] = TTopLeftKey{maxY, minX, static_cast<int32_t>(i)};
    order.Add(&keys[i]);
  }
  TUtyDataManager* u = UtyDataManager;
  u->DecSortDataByFloatMember(&order, offsetof(TTopLeftKey, Top), nullptr, nullptr);
  const int32_t last = order.Count() - 1;
  for (int32_t s = 0; s <= last;) {
    // Each top is compared with the first of the run, not with its neighbour, so small differences
    // cannot add up. Tops 10, 10, 7 give the run 0..1, sorted by Left, and then 2 alone.
    const double top = static_cast<const TTopLeftKey*>(order[s])->Top;
    int32_t e = s;
    while (e < last && M2dQueryer->IsEqual_Float(static_cast<const TTopLeftKey*>(order[e + 1])->Top, top)) ++e;
    if (e > s) u->IncSortDataByFloatMember(&order, offsetof(TTopLeftKey, Left), &s, &e);
    s = e + 1;
  }
  // Polygons and flags are built apart from the input and moved in at the end, so each flag stays
  // with its polygon.
  TDynDynFPoints sorted(n);
  TDynBooleans flags;
  if (PIsHoles) flags.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const int32_t from = static_cast<const TTopLeftKey*>(order[static_cast<int32_t>(i)])->Index;
    sorted[i] = aPolygons[from];
    if (PIsHoles) flags[i] = (*PIsHoles)[from];
  }
  aPolygons.swap(sorted);
  if (PIsHoles) std::copy(flags.begin(), flags.end(), PIsHoles->begin());
}

void TM2dPolygonManager::MergePolygons(TDynDynFPoints& aPolygons, TDynDynFPoints& newPolygons, int32_t aHostID) {
  // The closing progress call comes on every way out, an error's included.
  const auto endProgress = [this] {
    if (FOnRunningProgress) FOnRunningProgress("", 0, nullptr, nullptr);
  };
  // An error is passed on after the closing call; newPolygons may then hold only part of the
  // result.
  try {
    MergePolygonSet(*this, FOnRunningProgress, aPolygons, newPolygons, aHostID);
  } catch (...) {
    endProgress();
    throw;
  }
  endProgress();
}

bool TM2dPolygonManager::GroupPolygons_Grid(const TDynDynFPoints& allPolygons, double grdW, double& aMinX,
                                            double& aMinY, double& aMaxX, double& aMaxY, TDynDynGrids& aGridGroup) {
  // The outputs are reset before any check, so a false result leaves zero bounds and no groups
  // from an earlier call.
  aMinX = aMinY = aMaxX = aMaxY = 0;
  M2dManager->Release_TDynDynGrids(aGridGroup);
  if (allPolygons.empty() || !(grdW > 0)) return false;
  TM2dQueryer* q = M2dQueryer;
  std::vector<TFRect> boxes(allPolygons.size());
  std::vector<uint8_t> hasArea(allPolygons.size(), 0);
  double minX = 2147483647.0, minY = 2147483647.0, maxX = -2147483648.0, maxY = -2147483648.0;
  bool any = false;
  for (size_t i = 0; i < allPolygons.size(); ++i) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const bool seen = q->GetTDynPointsMinMax(allPolygons[i], x0, y0, x1, y1);
    // Polygons without width or height are left out of both the overall box and the grid. The
    // negated comparisons also catch unordered values.
    if (!seen || q->IsEqual_Float(x1 - x0, 0) || q->IsEqual_Float(y1 - y0, 0) || !(x1 > x0) || !(y1 > y0)) {
      boxes[i] = TFRect{};
      continue;
    }
    boxes[i].Left = x0;
    boxes[i].Top = y1;
    boxes[i].Right = x1;
    boxes[i].Bottom = y0;
    hasArea[i] = 1;
    any = true;
    minX = std::fmin(minX, x0);
    minY = std::fmin(minY, y0);
    maxX = std::fmax(maxX, x1);
    maxY = std::fmax(maxY, y1);
  }
  if (!any) return false;
  int32_t nx = 1, ny = 1;
  if (allPolygons.size() != 1) {
    // Rounding and adding one covers the extent: a width of 24 with cells of 10 gives 2 + 1 = 3
    // cells, or 30. A single polygon gets one cell whatever its size.
    nx = CheckedAdd(RoundToInt32(std::fabs(maxX - minX) / grdW), 1);
    ny = CheckedAdd(RoundToInt32(std::fabs(maxY - minY) / grdW), 1);
  }
  // The product is not used; the call is there for its overflow check before the grid is created.
  CheckedMul(nx, ny);
  M2dManager->Create_TDynDynGrids(aGridGroup, grdW, nx, ny);
  // Cells are laid from the low corner of the overall box, so that every polygon meets one. Each
  // polygon is tried only against the cells around its box; the exact test decides.
  const auto cellRange = [&](double lo, double hi, int32_t n, int32_t& first, int32_t& last) {
    // One cell is added on each side against rounding at the borders. With cells of 10, lo = 12,
    // hi = 27 and n = 4 the range is 0..3. Clamping before the cast keeps the value within
    // int32_t.
    first = static_cast<int32_t>(std::fmax(0.0, std::floor(lo / grdW) - 1));
    last = static_cast<int32_t>(std::fmin(double(n - 1), std::floor(hi / grdW) + 1));
  };
  for (size_t i = 0; i < allPolygons.size(); ++i) {
    if (!hasArea[i]) continue;
    const TFRect& box = boxes[i];
    int32_t k0 = 0, k1 = 0, j0 = 0, j1 = 0;
    cellRange(box.Left - minX, box.Right - minX, nx, k0, k1);
    cellRange(box.Bottom - minY, box.Top - minY, ny, j0, j1);
    for (int32_t j = j0; j <= j1; ++j) {
      for (int32_t k = k0; k <= k1; ++k) {
        TFRect cell;
        // Borders are computed from the index rather than by adding up widths, so errors do not
        // build up across the grid.
        cell.Left = minX + k * grdW;
        cell.Right = minX + (k + 1) * grdW;
        cell.Bottom = minY + j * grdW;
        cell.Top = minY + (j + 1) * grdW;
        if (!q->IntersectedOrInSide_TFRect(box, cell, nullptr, 0, false)) continue;
        // The block frees the record if Add throws; once Add has succeeded, release leaves it to
        // the grid's list. A polygon reaching into several cells gets a record in each.
        std::unique_ptr<void, void (*)(void*)> block(NewRecord(sizeof(TGridPolygonItem)), DisposeRecord);
        auto* item = static_cast<TGridPolygonItem*>(block.get());
        item->gpMinMax = box;
        // This points into the caller's array, so the grid is usable only while allPolygons lives
        // and keeps its elements in place.
        item->gpPolygon = &allPolygons[i];
        aGridGroup[j][k].grdObjList->Add(block.get());
        block.release();
      }
    }
  }
  aMinX = minX;
  aMinY = minY;
  aMaxX = maxX;
  aMaxY = maxY;
  return true;
}
