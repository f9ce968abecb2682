// Point-list and array housekeeping of the builder service: record lists, chains and arrays.
#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "utility/UtyDataManage.h"

namespace {

// A heap copy of aRecord, appended to aLst; the list holds it only once Add has succeeded.
template <class T>
T* AppendCopy(TList* aLst, const T& aRecord) {
  // The copy is made byte by byte, so a record type with its own copy constructor must not get
  // here. Pointers inside a record are copied as they are and still refer to the same target.
  static_assert(std::is_trivially_copyable_v<T>);
  // The guard owns the block until release() is called below. If Add throws while the list is
  // growing, DisposeRecord frees the block instead of leaking it.
  std::unique_ptr<void, void (*)(void*)> block(NewRecord(sizeof(T)), DisposeRecord);
  std::memcpy(block.get(), &aRecord, sizeof(T));
  aLst->Add(block.get());
  return static_cast<T*>(block.release());
}

// Releases every entry (DisposeRecord of nullptr does nothing) and empties the list.
void DisposeAll(TList* aLst) {
  if (!aLst) return;
  for (int32_t i = 0; i < aLst->Count(); ++i) DisposeRecord(aLst->Items(i));
  aLst->Clear();
}

// Appends to toLst without clearing it first. With allocateMemory the new entries are separate
// records. Without it both lists hold the same pointers, so only one of them may dispose the
// records later.
template <class T>
void CopyEntries(TList* frLst, TList* toLst, bool allocateMemory) {
  if (!frLst || !toLst || frLst->Count() == 0) return;
  // Counted first: a list copied onto itself doubles once.
  const int32_t n = frLst->Count();
  for (int32_t i = 0; i < n; ++i) {
    void* entry = frLst->Items(i);
    if (allocateMemory && entry)  // a hole stays a hole
      AppendCopy(toLst, *static_cast<const T*>(entry));
    else
      toLst->Add(entry);
  }
}

}  // namespace

// ---- Adding to record lists ----

void TM2dManager::Add_TPointList(TList* aPtLst, int32_t aX, int32_t aY) {
  if (aPtLst) AppendCopy(aPtLst, TPoint{aX, aY});
}

void TM2dManager::Add_TRectList(TList* aLst, const TRect& aRect) {
  if (aLst) AppendCopy(aLst, aRect);
}

void TM2dManager::Add_TFPointList(TList* ptLst, double aX, double aY) {
  if (ptLst) AppendCopy(ptLst, TFPoint{aX, aY});
}

void TM2dManager::Add_TFPointList(TList* ptLst, const TFPoint& aXY) {
  if (ptLst) AppendCopy(ptLst, aXY);
}

// Only the last entry is compared, so an equal point further back does not stop the append. With
// blExitIfSameToLastXY set, the last entry is dereferenced and must not be a hole.
void TM2dManager::Add_TXYSortList(TList* aLst, const TFPoint& aXY, bool blExitIfSameToLastXY) {
  if (!aLst) return;
  if (blExitIfSameToLastXY && aLst->Count() > 0 &&
      M2dQueryer->IsEqual_TFPoint(static_cast<PXYSortItem>(aLst->Last())->XY, aXY))
    return;
  TXYSortItem item;
  // Zeroes the fields not set here, as AppendCopy copies the whole record, including whatever the
  // stack held.
  std::memset(&item, 0, sizeof item);
  item.XY = aXY;
  AppendCopy(aLst, item);
}

// Always appends a new item, even straight after another arc. A point added later does not join
// it, because Add_TFLineArcList_Point extends only items of type laPts.
void TM2dManager::Add_TFLineArcList_Arc(TList* aLnArcLst, const TFPoint& arcSXY, const TFPoint& arcEXY,
                                        const TFPoint& arcCXY, TRotateOrient aOrnt) {
  if (!aLnArcLst) return;
  TFLineArc item;
  std::memset(&item, 0, sizeof item);
  item.laType = laArc;
  item.laArcSXY = arcSXY;
  item.laArcEXY = arcEXY;
  item.laArcCXY = arcCXY;
  item.laArcOrient = aOrnt;
  AppendCopy(aLnArcLst, item);
}

// Packs consecutive points into laPts items of up to three points, and drops a point equal to the
// one before it in the same run. With aMaxPtNum 3, adding A, B, C, D gives {A, B, C} and then {D}:
// the new item does not repeat C.
void TM2dManager::Add_TFLineArcList_Point(TList* aLnArcLst, const TFPoint& aXY, int32_t aMaxPtNum) {
  if (!aLnArcLst) return;
  if (aMaxPtNum < 1) throw ERangeError();
  // Highest index of laPoints that may be filled, never above 2 however large aMaxPtNum is. For
  // example 2 gives 1, while 3 and 10 both give 2. With 1 it is 0, so each differing point gets an
  // item of its own.
  const int32_t m = std::min(aMaxPtNum - 1, 2);
  const auto appendItem = [&] {
    TFLineArc item;
    std::memset(&item, 0, sizeof item);
    item.laType = laPts;
    item.laPtNum = 1;
    item.laPoints[0] = aXY;
    AppendCopy(aLnArcLst, item);
  };
  if (aLnArcLst->Count() == 0) return appendItem();
  auto* last = static_cast<PFLineArc>(aLnArcLst->Last());
  // After an arc a point starts a new item without being compared with the arc's end point.
  if (last->laType != laPts) return appendItem();
  const int32_t n = last->laPtNum;
  // An empty point item has no last point, and the comparison below would read laPoints[-1].
  if (n == 0) throw ERangeError();
  // There is still room: n is both the count and the next free index. With m = 2 and n = 1 the new
  // point goes to laPoints[1] and the count becomes 2.
  if (n <= m) {
    if (!M2dQueryer->IsEqual_TFPoint(last->laPoints[n - 1], aXY)) {
      last->laPoints[n] = aXY;
      last->laPtNum = static_cast<uint8_t>(n + 1);
    }
    return;
  }
  // The item is full. When it was filled with the same aMaxPtNum, n is m + 1 and laPoints[m] is
  // its last point, so a repeat of that point is dropped here too.
  if (!M2dQueryer->IsEqual_TFPoint(last->laPoints[m], aXY)) appendItem();
}

// ---- Clearing ----

void TM2dManager::Clear_TFPointList(TList* aPtLst, bool aDisposePt) {
  if (!aPtLst) return;
  // Pass false when the points belong to another list or to a chain, as only the pointers are then
  // dropped.
  if (aDisposePt)
    DisposeAll(aPtLst);
  else
    aPtLst->Clear();
}

void TM2dManager::Clear_TFLinesList(TList* aLinesLst, bool aDisposeLine) { Clear_TFPointList(aLinesLst, aDisposeLine); }

void TM2dManager::Clear_PFPointList(TList* aLst) { DisposeAll(aLst); }

void TM2dManager::Clear_PFRectList(TList* aLst) { DisposeAll(aLst); }

void TM2dManager::Clear_TFLineArcList(TList* aLst) { DisposeAll(aLst); }

void TM2dManager::Clear_TPointList(TList* aPtLst) { DisposeAll(aPtLst); }

void TM2dManager::Clear_TRectList(TList* aLst) { DisposeAll(aLst); }

void TM2dManager::Clear_TArcList(TList* aLst) { DisposeAll(aLst); }

void TM2dManager::Clear_TMinMaxSortList(TList* aLst) { DisposeAll(aLst); }

void TM2dManager::Clear_TXYSortList(TList* aLst) { DisposeAll(aLst); }

void TM2dManager::Clear_TXyTrekList(TList* aLst) { DisposeAll(aLst); }

// Each polygon record owns its chain of points. The chain has to go first, because its head and
// tail are stored in the record being disposed.
void TM2dManager::Clear_TVecPolygonsList(TList* polygonsLst) {
  if (!polygonsLst) return;
  for (int32_t i = 0; i < polygonsLst->Count(); ++i) {
    auto* polygon = static_cast<TVecPolygon*>(polygonsLst->Items(i));
    if (polygon) {
      Release_VecPointList(polygon->vpPolyHead, polygon->vpPolyTail);
      DisposeRecord(polygon);
    }
    polygonsLst->Put(i, nullptr);
  }
  polygonsLst->Clear();
}

// Deletes each group's object list and the group record, but does not dispose the objects in that
// list. Whoever owns them must still release them.
void TM2dManager::Clear_TObjGroupList(TList* aGrpLst) {
  if (!aGrpLst) return;
  for (int32_t i = 0; i < aGrpLst->Count(); ++i) {
    auto* group = static_cast<PObjGroup>(aGrpLst->Items(i));
    if (!group) continue;
    delete group->grpObjList;
    group->grpObjList = nullptr;
    DisposeRecord(group);
  }
  aGrpLst->Clear();
}

// Entries are dropped without DisposeRecord, unlike in the record lists above, so this must not be
// used on a list that owns heap records.
void TM2dManager::Clear_TIntList(TList* aIntLst) {
  if (aIntLst) aIntLst->Clear();
}

// The inner lists are owned and deleted, while their entries are dropped undisposed, as in
// Clear_TIntList.
void TM2dManager::Clear_TIntIntList(TList* aIntIntLst) {
  if (!aIntIntLst) return;
  for (int32_t i = 0; i < aIntIntLst->Count(); ++i) {
    delete static_cast<TList*>(aIntIntLst->Items(i));
    aIntIntLst->Put(i, nullptr);
  }
  aIntIntLst->Clear();
}

// The inner lists are deleted in either case; aDisposePt decides only whether their points are
// disposed as well.
void TM2dManager::Clear_TFPointListList(TList* aPtLstLst, bool aDisposePt) {
  if (!aPtLstLst) return;
  for (int32_t i = 0; i < aPtLstLst->Count(); ++i) {
    auto* inner = static_cast<TList*>(aPtLstLst->Items(i));
    if (!inner) continue;
    Clear_TFPointList(inner, aDisposePt);
    delete inner;
    aPtLstLst->Put(i, nullptr);
  }
  aPtLstLst->Clear();
}

void TM2dManager::Clear_TFLineArcListList(TList* aLnarcLsts) {
  if (!aLnarcLsts) return;
  for (int32_t i = 0; i < aLnarcLsts->Count(); ++i) {
    auto* inner = static_cast<TList*>(aLnarcLsts->Items(i));
    if (!inner) continue;
    // The records must be disposed while the inner list still exists, since it holds the pointers
    // to them.
    Clear_TFLineArcList(inner);
    delete inner;
  }
  aLnarcLsts->Clear();
}

// Swapping with an empty temporary hands the storage to that temporary, which frees it at once. A
// plain clear() would keep the capacity allocated. The other array versions below work the same
// way.
void TM2dManager::Clear_TDynPoints(TDynPoints& aPoints) { TDynPoints().swap(aPoints); }

void TM2dManager::Clear_TDynFPoints(TDynFPoints& aPoints) { TDynFPoints().swap(aPoints); }

void TM2dManager::Clear_TDynFLines(TDynFLines& aLines) { TDynFLines().swap(aLines); }

void TM2dManager::Clear_TDynDynPoints(TDynDynPoints& aPoints) { TDynDynPoints().swap(aPoints); }

void TM2dManager::Clear_TDynDynFPoints(TDynDynFPoints& toDynDynFPoints) { TDynDynFPoints().swap(toDynDynFPoints); }

// ---- Copying ----

void TM2dManager::Copy_TFPointList(TList* frPtLst, TList* toPtLst, bool allocateMemory) {
  CopyEntries<TFPoint>(frPtLst, toPtLst, allocateMemory);
}

void TM2dManager::Copy_TPointList(TList* frPtLst, TList* toPtLst, bool allocateMemory) {
  CopyEntries<TPoint>(frPtLst, toPtLst, allocateMemory);
}

void TM2dManager::Copy_TFLineArcList(TList* frLst, TList* toLst, bool allocateMemory) {
  CopyEntries<TFLineArc>(frLst, toLst, allocateMemory);
}

void TM2dManager::Copy_TXyTrekList(TList* frXyLst, TList* toXYLst) { CopyEntries<TXyTrek>(frXyLst, toXYLst, true); }

void TM2dManager::Copy_TDynFPoints(const TDynFPoints& frPoints, TDynFPoints& toPoints) {
  // Calling assign with iterators into the vector itself is not allowed, so copying onto itself
  // must stop here.
  if (&frPoints == &toPoints) return;
  toPoints.assign(frPoints.begin(), frPoints.end());
}

void TM2dManager::Copy_TDynFLines(const TDynFLines& frLns, TDynFLines& toLns) {
  if (&frLns == &toLns) return;
  toLns.assign(frLns.begin(), frLns.end());
}

void TM2dManager::Copy_TDynDynFPoints(const TDynDynFPoints& frDynDynFPoints, TDynDynFPoints& toDynDynFPoints,
                                      bool aReversePolygonSequence) {
  // Built aside: the source may be the target.
  TDynDynFPoints copy(frDynDynFPoints.size());
  const size_t n = frDynDynFPoints.size();
  // Only the order of the polygons is reversed, not the points within each. With n = 3 the copy
  // takes source entries 2, 1, 0.
  for (size_t i = 0; i < n; ++i) copy[i] = frDynDynFPoints[aReversePolygonSequence ? n - 1 - i : i];
  toDynDynFPoints.swap(copy);
}

// ---- Deleting from record lists ----

void TM2dManager::Delete_TFPointList(TList* aPointLst, const TFRect& delMinMax, bool aDoDispose) {
  if (!aPointLst || aPointLst->Count() == 0) return;
  // The index moves on only when an entry is kept. After a Delete the next entry has moved into
  // slot i, and stepping on would skip it.
  for (int32_t i = 0; i < aPointLst->Count();) {
    auto* pt = static_cast<PFPoint>(aPointLst->Items(i));
    if (pt && M2dQueryer->InSideTFRect(*pt, delMinMax)) {
      aPointLst->Delete(i);
      if (aDoDispose) DisposeRecord(pt);
    } else {
      ++i;
    }
  }
}

void TM2dManager::Delete_TRectList(TList* aRectLst, TRect* pDelRect) {
  if (!aRectLst || !pDelRect) return;
  // The search goes by address, not by coordinates: a different record with equal sides is not
  // found. A pointer that is not in the list is left undisposed, while a found one is dangling for
  // the caller afterwards.
  const int32_t i = aRectLst->IndexOf(pDelRect);
  if (i < 0) return;
  aRectLst->Delete(i);
  DisposeRecord(pDelRect);
}

void TM2dManager::Delete_TRectList(TList* aRectLst, int32_t delId) {
  if (!aRectLst || delId < 0 || delId >= aRectLst->Count()) return;
  // The pointer is fetched before Delete, as slot delId then no longer holds it.
  void* rect = aRectLst->Items(delId);
  aRectLst->Delete(delId);
  DisposeRecord(rect);
}

void TM2dManager::Delete_TRectList(TList* aRectLst, const TRect& insideMinMax) {
  if (!aRectLst) return;
  const TRect box = insideMinMax;  // the caller's rectangle may be one of the list's records
  for (int32_t i = 0; i < aRectLst->Count();) {
    auto* rect = static_cast<TRect*>(aRectLst->Items(i));
    if (rect && M2dQueryer->IntersectedOrInSide_TRect(*rect, box, nullptr)) {
      aRectLst->Delete(i);
      DisposeRecord(rect);
    } else {
      ++i;
    }
  }
}

// Removes at most one rectangle containing the point, the first one met in the chosen direction.
// With four entries and deleteFromBegin false the order is 3, 2, 1, 0. Returning straight after
// the deletion keeps the count n valid for the whole loop.
void TM2dManager::Delete_TRectList(TList* aRectLst, const TPoint& atXY, bool deleteFromBegin) {
  if (!aRectLst) return;
  const int32_t n = aRectLst->Count();
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = deleteFromBegin ? k : n - 1 - k;
    auto* rect = static_cast<TRect*>(aRectLst->Items(i));
    if (rect && M2dQueryer->InSideTRect(atXY, *rect)) {
      aRectLst->Delete(i);
      DisposeRecord(rect);
      return;
    }
  }
}

// ---- Chains ----

void TM2dManager::Add_VecPointList(PVecPoint& aHead, PVecPoint& aTail, double aX, double aY) {
  UtyDataManager->AddRecord_LinkList(aHead, aTail, TVecPoint{nullptr, nullptr, TFPoint{aX, aY}});
}

void TM2dManager::Append_VecPointList(PVecPoint& toHead, PVecPoint& toTail, const PVecPoint frHead) {
  // When the source is the target chain itself, its old tail ends the walk: the chain is copied once.
  const PVecPoint last = toTail;
  for (PVecPoint p = frHead; p; p = p->next) {
    UtyDataManager->AddRecord_LinkList(toHead, toTail, *p);
    // Tested after the copy so that the old tail is copied as well: A, B appended to itself
    // becomes A, B, A, B. For an empty target last is nullptr, and the walk runs to the end of the
    // source.
    if (p == last) break;
  }
}

void TM2dManager::Insert_VecPointList(PVecPoint& aHead, PVecPoint& aTail, const PVecPoint pInsert, double aX,
                                      double aY) {
  // Without a node to insert at, nothing happens; the point is not appended instead.
  if (!pInsert) return;
  UtyDataManager->InsertRecord_LinkList(aHead, aTail, TVecPoint{nullptr, nullptr, TFPoint{aX, aY}}, pInsert);
}

void TM2dManager::Delete_VecPointList(PVecPoint& aHead, PVecPoint& aTail, const PVecPoint pDelete) {
  if (!pDelete) return;
  UtyDataManager->DeleteRecord_LinkList(aHead, aTail, pDelete, true);
}

void TM2dManager::Release_VecPointList(PVecPoint& aHead, PVecPoint& aTail) {
  UtyDataManager->ReleaseRecords_LinkList(aHead, aTail);
  // Leaves the caller no pointer to a released node.
  aTail = nullptr;
}

void TM2dManager::Release_TBzPointList(PBzPoint& aHead, PBzPoint& aTail) {
  UtyDataManager->ReleaseRecords_LinkList(aHead, aTail);
  aTail = nullptr;
}

void TM2dManager::Release_TNurbControlPointList(PNurbControlPoint& aHead, PNurbControlPoint& aTail) {
  UtyDataManager->ReleaseRecords_LinkList(aHead, aTail);
  aTail = nullptr;
}

void TM2dManager::Add_TBzPointList(PBzPoint& aHead, PBzPoint& aTail, const TFPoint& aXy1, const TFPoint& aCp1,
                                   const TFPoint& aCp2, const TFPoint& aXY2) {
  UtyDataManager->AddRecord_LinkList(aHead, aTail, TBzPoint{nullptr, nullptr, aXy1, aCp1, aCp2, aXY2});
}

void TM2dManager::Add_TNurbControlPointList(PNurbControlPoint& aHead, PNurbControlPoint& aTail, double aX, double aY,
                                            double aWeight) {
  UtyDataManager->AddRecord_LinkList(aHead, aTail, TNurbControlPoint{nullptr, nullptr, TFPoint{aX, aY}, aWeight});
}

// Replaces the target chain instead of appending, unlike Append_VecPointList. The source tail is
// ignored, and the walk follows next until nullptr.
void TM2dManager::Copy_TVecPoints(const PVecPoint frPtHead, const PVecPoint, PVecPoint& toPtHead, PVecPoint& toPtTail) {
  if (frPtHead && frPtHead == toPtHead) return;  // a chain copied onto itself stays as it is
  Release_VecPointList(toPtHead, toPtTail);
  for (PVecPoint p = frPtHead; p; p = p->next) UtyDataManager->AddRecord_LinkList(toPtHead, toPtTail, *p);
}

// Without blAllocateMemory the list holds the chain's own nodes, which must not be disposed
// through the list. With it the entries are copies, but their link fields still point into the
// original chain, so only their coordinates stand alone.
void TM2dManager::Get_VecPointList(const PVecPoint aHead, const PVecPoint, TList* vecPtLst, bool blAllocateMemory) {
  if (!aHead || !vecPtLst) return;
  for (PVecPoint p = aHead; p; p = p->next) {
    if (blAllocateMemory)
      AppendCopy(vecPtLst, *p);
    else
      vecPtLst->Add(p);
  }
}

namespace {

// Relinks a chain of any node type in reverse order; no node moves.
template <class T>
void ReverseChain(T*& aHead, T*& aTail) {
  // The helper takes references to base pointers, which cannot bind to T* variables. Hence the
  // locals, written back after the call.
  pBaseObject head = reinterpret_cast<pBaseObject>(aHead);
  pBaseObject tail = reinterpret_cast<pBaseObject>(aTail);
  UtyDataManager->ReverseData_LinkList(head, tail);
  aHead = reinterpret_cast<T*>(head);
  aTail = reinterpret_cast<T*>(tail);
}

}  // namespace

void TM2dManager::Reverse_PVecPointList(PVecPoint& aVptHead, PVecPoint& aVptTail) { ReverseChain(aVptHead, aVptTail); }

// Reversing the nodes alone would leave each segment running the old way. Segments A-B, B-C first
// become B-C, A-B, and swapping the ends and control points of each then gives C-B, B-A, a
// connected path again.
void TM2dManager::Reverse_PBzPointList(PBzPoint& aBzHead, PBzPoint& aBzTail) {
  ReverseChain(aBzHead, aBzTail);
  for (PBzPoint p = aBzHead; p; p = p->next) {
    std::swap(p->XY1, p->XY2);
    std::swap(p->CP1, p->CP2);
  }
}

// Only the coordinates change places. The links stay, so both nodes keep their positions in their
// chains, and a pointer held to either node now sees the other's point.
void TM2dManager::SwapTVecPoint(TVecPoint& vPt1, TVecPoint& vPt2) { std::swap(vPt1.XY, vPt2.XY); }
