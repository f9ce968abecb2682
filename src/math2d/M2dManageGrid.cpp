// Grids of object lists, rectangle merging and step moves along polylines for the builder service.
#include <cmath>
#include <cstdint>
#include <vector>

#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "platform/List.h"
#include "utility/UtyDataManage.h"

// ---- Grids ----

void TM2dManager::Create_TDynDynGrids(TDynDynGrids& aGrdGrds, double grdW, int32_t grdXnum, int32_t grdYnum) {
  // Filling a used array would orphan its cells' lists.
  Release_TDynDynGrids(aGrdGrds);
  if (grdXnum <= 0 || grdYnum <= 0) return;
  TDynDynGrids grids;
  try {
    grids.resize(grdYnum);
    for (TDynGrids& row : grids) {
      row.reserve(grdXnum);
      for (int32_t k = 0; k < grdXnum; ++k) {
        row.push_back(TGrid{grdW, nullptr});
        row.back().grdObjList = new TList();
      }
    }
  } catch (...) {
    Release_TDynDynGrids(grids);
    throw;
  }
  aGrdGrds.swap(grids);
}

void TM2dManager::Release_TGrid(TGrid& aGrid) {
  if (!aGrid.grdObjList) return;
  for (int32_t i = 0; i < aGrid.grdObjList->Count(); ++i) DisposeRecord(aGrid.grdObjList->Items(i));
  delete aGrid.grdObjList;
  aGrid.grdObjList = nullptr;
}

void TM2dManager::Release_TDynGrids(TDynGrids& aGrids) {
  for (TGrid& g : aGrids) Release_TGrid(g);
  aGrids.clear();
}

void TM2dManager::Release_TDynDynGrids(TDynDynGrids& aGrdGrds) {
  for (TDynGrids& row : aGrdGrds) Release_TDynGrids(row);
  aGrdGrds.clear();
}

// ---- Step moves ----

void TM2dManager::GetStepMovePointList(const TDynFPoints& aPolyLines, double aStepDist, PVecPoint& aHead,
                                       PVecPoint& aTail) {
  aHead = nullptr;
  aTail = nullptr;
  if (aPolyLines.size() < 2) return;
  const int32_t last = static_cast<int32_t>(aPolyLines.size()) - 1;
  TFPoint c = aPolyLines[0];
  Add_VecPointList(aHead, aTail, c.X, c.Y);
  // A step that does not advance would place the same point for ever.
  if (!(aStepDist > 0)) {
    Add_VecPointList(aHead, aTail, aPolyLines[last].X, aPolyLines[last].Y);
    return;
  }
  int32_t k = 0;
  while (k < last) {
    double a = 0;
    bool stepped = false;
    for (int32_t i = k + 1; i <= last && !stepped; ++i) {
      const TFPoint& p = aPolyLines[i];
      const double d = M2dQueryer->Distance(c, p);
      if (aStepDist >= a + d) {
        c = p;
        a += d;
        continue;
      }
      stepped = true;
      if (aStepDist >= d) {
        c = p;
        k = i;
        continue;
      }
      TFPoint n;
      VectorMoveAlong(aPolyLines[i - 1], p, c, aStepDist - a, n);
      // A move lost below the coordinates' precision (or a NaN) lands on the vertex, so the walk ends.
      if ((n.X == c.X && n.Y == c.Y) || !std::isfinite(n.X) || !std::isfinite(n.Y)) {
        c = p;
        k = i;
      } else {
        c = n;
        k = i - 1;
      }
    }
    if (!stepped) {
      c = aPolyLines[last];
      k = last;
    }
    Add_VecPointList(aHead, aTail, c.X, c.Y);
  }
}

// ---- Rectangle merging ----

void TM2dManager::Merge_TRectList(TList* rectLst, int32_t mergeTol, TShapeInterctModes mergeModes) {
  if (!rectLst || rectLst->Count() < 2) return;
  std::vector<TMinMaxSortItem> recs;
  std::vector<TRect*> blocks;  // the caller's records, reused for the result
  recs.reserve(rectLst->Count());
  blocks.reserve(rectLst->Count());
  for (int32_t i = 0; i < rectLst->Count(); ++i) {
    auto* r = static_cast<TRect*>(rectLst->Items(i));
    if (!r) continue;
    TMinMaxSortItem it{};
    it.mmMinMax = TRect_To_TFRect(*r);
    it.mmDummyInt = 0;
    it.mmGroupID = -1;
    // In double: the product of two int32 sides may leave int32, and nothing must be lost for it.
    it.mmArea = std::fabs(double(r->Right) - double(r->Left)) * std::fabs(double(r->Bottom) - double(r->Top));
    recs.push_back(it);
    blocks.push_back(r);
  }
  const size_t n = recs.size();
  int32_t groups = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      if (!M2dQueryer->IntersectedOrInSide_TFRectA(recs[i].mmMinMax, recs[j].mmMinMax, nullptr, double(mergeTol), true,
                                                   mergeModes))
        continue;
      if (recs[i].mmGroupID <= 0) recs[i].mmGroupID = ++groups;
      recs[j].mmGroupID = recs[i].mmGroupID;
    }
  }
  std::vector<TRect> boxes(groups, TRect{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1});
  std::vector<TRect> loose;
  for (const TMinMaxSortItem& it : recs) {
    TRect r = TFRect_To_TRect(it.mmMinMax);
    if (it.mmGroupID <= 0) {
      loose.push_back(r);
      continue;
    }
    Regular_TRect_MinTopLeft(r);
    TRect& box = boxes[it.mmGroupID - 1];
    if (r.Left < box.Left) box.Left = r.Left;
    if (r.Top < box.Top) box.Top = r.Top;
    if (r.Right > box.Right) box.Right = r.Right;
    if (r.Bottom > box.Bottom) box.Bottom = r.Bottom;
  }
  std::vector<TRect> result;
  result.reserve(n);
  for (const TRect& box : boxes)
    if (box.Left < box.Right) result.push_back(box);
  result.insert(result.end(), loose.begin(), loose.end());
  // Every rectangle lands in at most one result entry, so the caller's records suffice: writing them
  // needs no allocation that could fail half-way.
  for (size_t i = 0; i < result.size(); ++i) *blocks[i] = result[i];
  for (size_t i = result.size(); i < blocks.size(); ++i) DisposeRecord(blocks[i]);
  for (size_t i = 0; i < result.size(); ++i) rectLst->Put(static_cast<int32_t>(i), blocks[i]);
  rectLst->SetCount(static_cast<int32_t>(result.size()));
}
