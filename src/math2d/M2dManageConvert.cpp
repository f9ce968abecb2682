// Converters between the point containers of the 2D library: growable arrays, point buffers, record
// lists, chains and outline lists of points and arcs.
#include <cmath>
#include <memory>
#include <utility>

#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "math2d/M2dShapeDecode.h"
#include "platform/Errors.h"
#include "platform/List.h"

// Points are copied between arrays, caller buffers, record lists and linked chains by converters
// that share no state of their own. Some replace or empty their target first and others append to
// it, so a caller must know which kind it uses before reusing a target. Lists of lines and arcs
// are flattened by stroking arcs into a scoped list, whose records are then handed over one by
// one. The scoped list clears whatever it still holds when it goes out of scope, also after a
// throw.
TScopedFPointList::~TScopedFPointList() { M2dManager->Clear_TFPointList(&List, true); }

namespace {

const TFPoint& PointAt(const TList* aLst, int32_t i) { return *static_cast<const TFPoint*>(aLst->Items(i)); }

// Adds an offset to a start index and throws instead of wrapping: 5 and 2 give 7, while 2147483647
// and 1 raise EIntOverflow.
int32_t LastIndex(int32_t startID, int32_t aPointNum) {
  int32_t r = 0;
  if (__builtin_add_overflow(startID, aPointNum, &r)) throw EIntOverflow();
  return r;
}

}  // namespace

void TM2dManager::Convert_TDynFPoints_To_TFPointList(const TDynFPoints& aPts, TList* aPtLst, bool allocateMemory) {
  if (!aPtLst || aPts.empty()) return;
  for (const TFPoint& p : aPts) {
    if (allocateMemory)
      Add_TFPointList(aPtLst, p);
    else
      aPtLst->Add(const_cast<TFPoint*>(&p));  // shared: valid while the array is neither resized nor freed
  }
}

// A null list leaves aPts alone, while an empty one replaces it with an empty array. The list must
// hold no null records, since each is dereferenced.
void TM2dManager::Convert_TFPointList_To_TDynFPoints(const TList* aPtlst, TDynFPoints& aPts) {
  if (!aPtlst) return;
  TDynFPoints pts(size_t(aPtlst->Count()));
  for (int32_t i = 0; i < aPtlst->Count(); ++i) pts[size_t(i)] = PointAt(aPtlst, i);
  aPts = std::move(pts);
}

void TM2dManager::Convert_TFPointList_To_TPointList(const TList* aPtlst, TList* nPtLst) {
  // An empty source returns before the clear, so nPtLst then keeps its old points.
  if (!aPtlst || aPtlst->Count() == 0 || !nPtLst) return;
  Clear_TPointList(nPtLst);
  for (int32_t i = 0; i < aPtlst->Count(); ++i) {
    const TPoint p = ToTPoint(PointAt(aPtlst, i));
    Add_TPointList(nPtLst, p.X, p.Y);
  }
}

// Adds to the chain that ptH and ptT already describe, without releasing it first. aPtLst must not
// be null.
void TM2dManager::Convert_TFPointList_To_TVecPoints(const TList* aPtLst, PVecPoint& ptH, PVecPoint& ptT) {
  for (int32_t i = 0; i < aPtLst->Count(); ++i) Add_VecPointList(ptH, ptT, PointAt(aPtLst, i).X, PointAt(aPtLst, i).Y);
}

void TM2dManager::Convert_TPointList_To_TVecPoints(const TList* aPtLst, PVecPoint& ptH, PVecPoint& ptT) {
  for (int32_t i = 0; i < aPtLst->Count(); ++i) {
    const TPoint& p = *static_cast<const TPoint*>(aPtLst->Items(i));
    Add_VecPointList(ptH, ptT, p.X, p.Y);
  }
}

// The output is cleared before the source is tested, so a null source yields an empty list. Items
// whose laType is neither laPts nor laArc contribute nothing.
void TM2dManager::Convert_TFLineArcList_To_TFPointList(const TList* aLnArcLst, TList* aPtLst, double* pArcSegLength) {
  if (!aPtLst) return;
  Clear_TFPointList(aPtLst, true);
  if (!aLnArcLst) return;
  TScopedFPointList arc;
  for (int32_t i = 0; i < aLnArcLst->Count(); ++i) {
    const auto* item = static_cast<const TFLineArc*>(aLnArcLst->Items(i));
    if (item->laType == laPts) {
      if (item->laPtNum > 3) throw ERangeError();
      for (int k = 0; k < item->laPtNum; ++k) Add_TFPointList(aPtLst, item->laPoints[k]);
    } else if (item->laType == laArc) {
      M2dShapeDecoder->ArcToPolyLine_TFPointList(item->laArcCXY, item->laArcSXY, item->laArcEXY, item->laArcOrient,
                                                 &arc.List, pArcSegLength);
      // The records change owner: each is in exactly one list at any time.
      for (int32_t k = 0; k < arc.List.Count(); ++k) {
        aPtLst->Add(arc.List.Items(k));
        // If a later Add throws, the destructor of arc clears its list; a nulled slot no longer
        // leads it to a record that aPtLst now holds.
        arc.List.Put(k, nullptr);
      }
      arc.List.Clear();
    }
  }
}

void TM2dManager::Convert_TFLineArcListList_To_TFPointListList(const TList* aLnArcLsts, TList* aPtLsts) {
  if (!aLnArcLsts || aLnArcLsts->Count() == 0 || !aPtLsts) return;
  Clear_TFPointListList(aPtLsts, true);
  for (int32_t i = 0; i < aLnArcLsts->Count(); ++i) {
    auto inner = std::make_unique<TList>();
    // The unique_ptr still owns the inner list during Add and frees it if that throws. After
    // release the outer list holds it, even when the conversion below fails.
    aPtLsts->Add(inner.get());
    TList* held = inner.release();
    Convert_TFLineArcList_To_TFPointList(static_cast<const TList*>(aLnArcLsts->Items(i)), held, nullptr);
  }
}

void TM2dManager::Convert_TConstFPoints_To_TDynFPoints(TOpenArray<TFPoint> aCnstPts, int32_t aPointNum,
                                                       TDynFPoints& toPoints) {
  Convert_TConstFPoints_To_TDynFPoints01(aCnstPts, 0, aPointNum, toPoints);
}

void TM2dManager::Convert_TConstFPoints_To_TDynFPoints01(TOpenArray<TFPoint> cnstPolygon, int32_t startID,
                                                         int32_t aPointNum, TDynFPoints& dynPolygon) {
  // Gathered aside (every index checked) so that a bad range leaves the target as it was.
  TDynFPoints pts;
  // A negative count must not reach the cast, where -1 would become a huge size. The loop then
  // runs zero times and the target becomes empty.
  pts.reserve(size_t(aPointNum > 0 ? aPointNum : 0));
  for (int32_t i = 0; i < aPointNum; ++i) pts.push_back(cnstPolygon[LastIndex(startID, i)]);
  dynPolygon = std::move(pts);
}

void TM2dManager::Convert_TConstFPoints_To_TFPoints(TOpenArray<TFPoint> cnstPolygon, int32_t startID, int32_t aPointNum,
                                                    TList* aPtLst, bool allocateMemory) {
  if (!aPtLst) return;
  // Unlike the array version, the target is cleared before any index is checked, so a throw
  // part-way leaves the points added so far.
  Clear_TFPointList(aPtLst, true);
  for (int32_t i = 0; i < aPointNum; ++i) {
    TFPoint& p = cnstPolygon[LastIndex(startID, i)];
    if (allocateMemory)
      Add_TFPointList(aPtLst, p);
    else
      aPtLst->Add(&p);  // shared: points into the caller's buffer
  }
}

void TM2dManager::Convert_TConstFPoints_To_TVecPoints(TOpenArray<TFPoint> aCnstPts, int32_t aPointNum,
                                                      PVecPoint& toPtHead, PVecPoint& toPtTail) {
  // The old chain is released before filling, so the result holds just the first aPointNum points
  // of the buffer.
  Release_VecPointList(toPtHead, toPtTail);
  for (int32_t i = 0; i < aPointNum; ++i) Add_VecPointList(toPtHead, toPtTail, aCnstPts[i].X, aCnstPts[i].Y);
}

void TM2dManager::Convert_TDynFPoints_To_TConstFPoints(const TDynFPoints& dynPolygon, TOpenArray<TFPoint> cnstPolygon,
                                                       int32_t& aPointNum, int32_t cnstStartID) {
  aPointNum = 0;
  if (dynPolygon.empty()) return;
  aPointNum = static_cast<int32_t>(dynPolygon.size());
  // Four points with cnstStartID 2 fill elements 2 to 5 and report aPointNum 4.
  for (int32_t i = 0; i < aPointNum; ++i) cnstPolygon[LastIndex(cnstStartID, i)] = dynPolygon[size_t(i)];
}

void TM2dManager::TDynFPointsToTVecPointList(const TDynFPoints& dynPolygon, PVecPoint& aHead, PVecPoint& aTail,
                                             int32_t& aPointNum) {
  // Counts the points of dynPolygon alone; nodes already in the chain are not included.
  aPointNum = static_cast<int32_t>(dynPolygon.size());
  for (const TFPoint& p : dynPolygon) Add_VecPointList(aHead, aTail, p.X, p.Y);
}

void TM2dManager::Convert_TVecPoints_To_TConstFPoints(const PVecPoint aHead, const PVecPoint /*aTail*/,
                                                      TOpenArray<TFPoint> aPolygon, int32_t& aPtNum) {
  aPtNum = 0;
  for (PVecPoint p = aHead; p; p = p->next) {
    aPolygon[aPtNum] = p->XY;
    ++aPtNum;
  }
}

void TM2dManager::Convert_TVecPoints_To_TDynFPoints(const PVecPoint aHead, TDynFPoints& dynPolygon) {
  dynPolygon.clear();
  for (PVecPoint p = aHead; p; p = p->next) dynPolygon.push_back(p->XY);
}

void TM2dManager::Convert_TVecPoints_To_TDynFPoints(const PVecPoint aHead, const PVecPoint /*aTail*/,
                                                    TDynFPoints& dynPolygon) {
  Convert_TVecPoints_To_TDynFPoints(aHead, dynPolygon);
}

void TM2dManager::Convert_TVecPoints_To_TFPointList(const PVecPoint aHead, TList* aPtLst) {
  if (!aHead || !aPtLst) return;
  for (PVecPoint p = aHead; p; p = p->next) Add_TFPointList(aPtLst, p->XY);
}

void TM2dManager::Complete_TVecPolygon(TVecPolygon& vecPlg) {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  if (!vecPlg.vpPolyHead || !M2dQueryer->GetTVecPointsMinMax(vecPlg.vpPolyHead, minX, minY, maxX, maxY)) return;
  // The smaller y goes to Top and the larger to Bottom. The centre is that of the box, not of the
  // points: x from 0 to 10 and y from 0 to 4 give (5, 2).
  vecPlg.vpMinMax.Left = minX;
  vecPlg.vpMinMax.Top = minY;
  vecPlg.vpMinMax.Right = maxX;
  vecPlg.vpMinMax.Bottom = maxY;
  vecPlg.vpCXY = TFPoint{(minX + maxX) / 2, (minY + maxY) / 2};
}
