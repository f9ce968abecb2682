// Short paths through point lists: greedy nearest-neighbour linking, uncrossing passes, and the
// quad-tree form that links leaf by leaf. Also the record-field helpers the other path orders share.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "math2d/M2dManage.h"
#include "math2d/M2dQuadTreeManage.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "platform/UiServices.h"
#include "utility/UtyDataManage.h"

namespace {

// The running best of every nearest search starts here.
constexpr double kFarAway = 2147483647.0;

// A range entry with its point read once: the scans below touch every pair.
struct TPathEntry {
  TFPoint XY;
  void* Rec;
};

// The range is inclusive at both ends and must already have passed IsValidPathRange: the reserve
// turns endID - startID + 1 into an unsigned size.
std::vector<TPathEntry> ReadEntries(const TList& aList, int32_t startID, int32_t endID, int32_t aOffsetX,
                                    int32_t aOffsetY) {
  std::vector<TPathEntry> e;
  e.reserve(static_cast<std::size_t>(endID - startID + 1));
  for (int32_t i = startID; i <= endID; ++i) {
    void* rec = aList.Items(i);
    e.push_back({TUtyDataManager::RecordXY(rec, aOffsetX, aOffsetY), rec});
  }
  return e;
}

void WriteEntries(TList& aList, int32_t startID, const std::vector<TPathEntry>& e) {
  for (std::size_t k = 0; k < e.size(); ++k) aList.Put(startID + static_cast<int32_t>(k), e[k].Rec);
}

double Distance(const TFPoint& a, const TFPoint& b) { return std::hypot(b.X - a.X, b.Y - a.Y); }

// A leaf's point for ordering the leaves: the Left and Top of its box.
constexpr int32_t kLeafOffsetX = static_cast<int32_t>(offsetof(TQuadTreeNode, nodeMinMax) + offsetof(TFRect, Left));
// Adding the two member offsets gives the distance from the start of the node, so RecordXY and the
// path routines can treat a leaf like a record with an X and a Y.
constexpr int32_t kLeafOffsetY = static_cast<int32_t>(offsetof(TQuadTreeNode, nodeMinMax) + offsetof(TFRect, Top));

// Fields are copied as bytes: an offset need not be aligned.
template <class T>
T ReadField(const void* aRecord, int32_t aOffset) {
  T v;
  std::memcpy(&v, TUtyDataManager::RecordMember(aRecord, aOffset), sizeof v);
  return v;
}

template <class T>
void WriteField(void* aRecord, int32_t aOffset, T aValue) {
  std::memcpy(TUtyDataManager::RecordMember(aRecord, aOffset), &aValue, sizeof aValue);
}

}  // namespace

// ---- Record fields by byte offset ----

void* TUtyDataManager::RecordMember(const void* aRecord, int32_t aOffset) {
  // The address is worked out as an integer so that a wrap past either end of the address space
  // can be detected. A negative offset is widened to pointer width and negated as unsigned: -8
  // becomes 8 and is subtracted, and even the lowest int32_t has a magnitude that fits.
  const auto base = reinterpret_cast<uintptr_t>(aRecord);
  uintptr_t at;
  if (aOffset >= 0 ? __builtin_add_overflow(base, static_cast<uintptr_t>(aOffset), &at)
                   : __builtin_sub_overflow(base, -static_cast<uintptr_t>(static_cast<intptr_t>(aOffset)), &at))
    throw EIntOverflow();
  return reinterpret_cast<void*>(at);
}

double TUtyDataManager::GetRecordFloat(const void* aRecord, int32_t aOffset) {
  return ReadField<double>(aRecord, aOffset);
}

void TUtyDataManager::SetRecordFloat(void* aRecord, int32_t aOffset, double aValue) {
  WriteField(aRecord, aOffset, aValue);
}

int32_t TUtyDataManager::GetRecordInt(const void* aRecord, int32_t aOffset) {
  return ReadField<int32_t>(aRecord, aOffset);
}

void TUtyDataManager::SetRecordInt(void* aRecord, int32_t aOffset, int32_t aValue) {
  WriteField(aRecord, aOffset, aValue);
}

TFPoint TUtyDataManager::RecordXY(const void* aRecord, int32_t MemberOffsetX, int32_t MemberOffsetY) {
  return TFPoint{GetRecordFloat(aRecord, MemberOffsetX), GetRecordFloat(aRecord, MemberOffsetY)};
}

// A path needs two different entries inside the list. In a list of 5, the range 3 to 4 passes, 4
// to 4 fails for having one entry, and 3 to 5 fails because 5 is past the end.
bool TUtyDataManager::IsValidPathRange(const TList* xyList, int32_t startID, int32_t endID) {
  if (!xyList || xyList->Count() < 2) return false;
  if (startID < 0 || endID < 0 || startID >= xyList->Count() || endID >= xyList->Count()) return false;
  return endID >= startID + 1;
}

// Sums the legs of an open path, with no leg back to the start: (0,0), (3,4), (3,10) gives 5 + 6 =
// 11. Apart from a null list or an empty span, the range is taken as given, so the caller has to
// check it first.
double TUtyDataManager::PathLength_XYList(const TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX,
                                          int32_t MemberOffsetY) {
  double total = 0;
  if (!xyList || startID >= endID) return total;
  TFPoint prev = RecordXY(xyList->Items(startID), MemberOffsetX, MemberOffsetY);
  for (int32_t i = startID + 1; i <= endID; ++i) {
    const TFPoint p = RecordXY(xyList->Items(i), MemberOffsetX, MemberOffsetY);
    total += Distance(prev, p);
    prev = p;
  }
  return total;
}

// Lets a linked chain use the list routines: the records are gathered, aOrder rearranges the list,
// and the chain is rebuilt from it. With a null head aOrder does not run, so outputs it would have
// set keep their old values.
void TUtyDataManager::OrderLinkList(pBaseObject& head, pBaseObject& tail, const std::function<void(TList&)>& aOrder) {
  if (!head) return;
  TList records;
  GatherRecords(head, records);
  aOrder(records);
  Convert_TListToLinkList(&records, head, tail);
}

// ---- Linking ----

void TUtyDataManager::LinkPathByDoubleXY(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX,
                                         int32_t MemberOffsetY, double* pTotalLength, const double* pLimitLinkDistance,
                                         const TFPoint* pNearStartXY) {
  // Cleared before the range test, so a refused range reports 0 instead of an old value.
  if (pTotalLength) *pTotalLength = 0;
  if (!IsValidPathRange(xyList, startID, endID)) return;
  TBusyCursor busy;
  std::vector<TPathEntry> e = ReadEntries(*xyList, startID, endID, MemberOffsetX, MemberOffsetY);
  const std::size_t n = e.size();

  if (pNearStartXY) {
    // The strict test keeps the first of equally near points. If no distance is below kFarAway, as
    // with coordinates that are not numbers, entry 0 stays the start.
    double best = kFarAway;
    std::size_t nearest = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const double d = Distance(*pNearStartXY, e[k].XY);
      if (best > d) {
        best = d;
        nearest = k;
      }
    }
    if (nearest != 0) std::swap(e[0], e[nearest]);
  }

  // Each better candidate moves to a + 1 at once, so the slot ends up holding the first of the
  // nearest in scan order. A link within the limit is taken without looking further.
  for (std::size_t a = 0; a + 1 < n; ++a) {
    const TFPoint cur = e[a].XY;
    double best = kFarAway;
    for (std::size_t k = a + 1; k < n; ++k) {
      // The straight distance is at least as long as either leg, so a candidate whose dx or dy
      // already reaches best is dropped without the hypot. The tests are negated so that a NaN
      // also fails them and is skipped.
      const double dx = std::fabs(e[k].XY.X - cur.X), dy = std::fabs(e[k].XY.Y - cur.Y);
      if (!(best > dx && best > dy)) continue;
      const double d = std::hypot(dx, dy);
      if (!(best > d)) continue;
      best = d;
      // The entry pushed out of slot a + 1 lands at k and stays available for later links. From x
      // = 0 with 5, 3, 1 waiting, the swaps give 3, 5, 1 and then 1, 5, 3; the next round links 3
      // before 5.
      std::swap(e[a + 1], e[k]);
      if (pLimitLinkDistance && d <= *pLimitLinkDistance) break;
    }
  }
  WriteEntries(*xyList, startID, e);
  if (pTotalLength) *pTotalLength = PathLength_XYList(xyList, startID, endID, MemberOffsetX, MemberOffsetY);
}

void TUtyDataManager::LinkPathByDoubleXY_LinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffsetX,
                                                  int32_t MemberOffsetY, bool aRemainTail, double* pTotalLength,
                                                  const double* pMinLinkDistance) {
  OrderLinkList(head, tail, [&](TList& aList) {
    // Leaving out the last index pins the tail record in its place. The reported length then stops
    // at the record before it, and a chain of two leaves a one-entry range that is refused with
    // length 0.
    const int32_t last = aList.Count() - (aRemainTail ? 2 : 1);
    LinkPathByDoubleXY(&aList, 0, last, MemberOffsetX, MemberOffsetY, pTotalLength, pMinLinkDistance, nullptr);
  });
}

// ---- Uncrossing ----

void TUtyDataManager::UncrossPathByDoubleXY(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX,
                                            int32_t MemberOffsetY, bool& blHasCrossedLine, double* pTotalLength) {
  blHasCrossedLine = false;
  if (pTotalLength) *pTotalLength = 0;
  if (!xyList || xyList->Count() < 4 || !IsValidPathRange(xyList, startID, endID) || endID < startID + 3) return;
  TBusyCursor busy;
  std::vector<TPathEntry> e = ReadEntries(*xyList, startID, endID, MemberOffsetX, MemberOffsetY);
  const std::size_t n = e.size();

  for (std::size_t i = 0; i + 3 < n; ++i) {
    // A is read once: the scan of j then goes on with the A read before the reversal.
    const TFPoint a1 = e[i].XY, a2 = e[i + 1].XY;
    // Segment i + 1 shares a point with segment i and would meet it there, so the scan starts one
    // further on.
    for (std::size_t j = i + 2; j + 1 < n; ++j) {
      double xc, yc;
      if (!M2dQueryer->Intersected_Line(a1.X, a1.Y, a2.X, a2.Y, e[j].XY.X, e[j].XY.Y, e[j + 1].XY.X, e[j + 1].XY.Y, xc,
                                        yc, nullptr, 1e-8))
        continue;
      blHasCrossedLine = true;
      // Reversing entries i + 1 to j replaces the crossing legs with two others and keeps both
      // range ends in place. For (0,0), (1,1), (1,0), (0,1) with i = 0 and j = 2 the order becomes
      // (0,0), (1,0), (1,1), (0,1), and the length drops from about 3.83 to 3.
      std::reverse(e.begin() + static_cast<std::ptrdiff_t>(i + 1), e.begin() + static_cast<std::ptrdiff_t>(j + 1));
    }
  }
  WriteEntries(*xyList, startID, e);
  if (pTotalLength) *pTotalLength = PathLength_XYList(xyList, startID, endID, MemberOffsetX, MemberOffsetY);
}

void TUtyDataManager::UncrossPathByDoubleXY_LinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffsetX,
                                                     int32_t MemberOffsetY, bool& blHasCrossedLine,
                                                     double* pTotalLength) {
  // Needed here as well, because OrderLinkList does not run the lambda for an empty chain and the
  // flag would keep its old value.
  blHasCrossedLine = false;
  OrderLinkList(head, tail, [&](TList& aList) {
    UncrossPathByDoubleXY(&aList, 0, aList.Count() - 1, MemberOffsetX, MemberOffsetY, blHasCrossedLine, pTotalLength);
  });
}

void TUtyDataManager::SortPathByDoubleXY(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX,
                                         int32_t MemberOffsetY, double* pTotalLength, const double* pMinLinkDistance,
                                         const TFPoint* pNearStartXY, uint8_t aUnCrossCount) {
  LinkPathByDoubleXY(xyList, startID, endID, MemberOffsetX, MemberOffsetY, pTotalLength, pMinLinkDistance,
                     pNearStartXY);
  // A range too short to cross would only have its length reported as 0 by the pass.
  if (!IsValidPathRange(xyList, startID, endID) || endID < startID + 3) return;
  // A reversal can create a crossing with a leg that was already scanned, so one pass may not be
  // enough. The loop ends at the first pass that finds none or after aUnCrossCount passes; 0 keeps
  // the greedy order.
  for (int pass = 0; pass < aUnCrossCount; ++pass) {
    bool crossed = false;
    UncrossPathByDoubleXY(xyList, startID, endID, MemberOffsetX, MemberOffsetY, crossed, pTotalLength);
    if (!crossed) break;
  }
}

void TUtyDataManager::SortPathByDoubleXY_LinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffsetX,
                                                  int32_t MemberOffsetY, double* pTotalLength,
                                                  const double* pMinLinkDistance) {
  OrderLinkList(head, tail, [&](TList& aList) {
    SortPathByDoubleXY(&aList, 0, aList.Count() - 1, MemberOffsetX, MemberOffsetY, pTotalLength, pMinLinkDistance,
                       nullptr, 1);
  });
}

// ---- Quad-tree form ----

void TUtyDataManager::LinkPathByDoubleXY_QuadTree(TList* xyList, int32_t MemberOffsetX, int32_t MemberOffsetY,
                                                  int32_t MemberOffsetMark, double* pTotalLength,
                                                  const double* /*pLimitLinkDistance*/) {
  if (pTotalLength) *pTotalLength = 0;
  if (!xyList || xyList->Count() < 2) return;
  const int32_t count = xyList->Count();
  double minX, minY, maxX, maxY;
  GetMinMax_XYList(xyList, 0, count - 1, MemberOffsetX, MemberOffsetY, minX, minY, maxX, maxY);
  TBusyCursor busy;

  TQuadTreeRootHolder tree;  // released however the ordering ends
  M2dQuadTreeManager->InitialQuadTreeRoot(tree.Root, M2dManager->FRect(minX, maxY, maxX, minY, false),
                                          DefaultMaxNodeObjCount, 0.01);
  for (int32_t i = 0; i < count; ++i) {
    void* rec = xyList->Items(i);
    // The mark is an int field inside the record that the caller gives up for this call: 0 means
    // not yet placed, 1 placed, and the records come back holding 1. It belongs to the record, not
    // the list slot, so a record listed twice comes out once.
    SetRecordInt(rec, MemberOffsetMark, 0);
    M2dQuadTreeManager->AddObject_ByObjCXY(tree.Root, RecordXY(rec, MemberOffsetX, MemberOffsetY), rec, 0, 0);
  }

  TList leaves;
  M2dQuadTreeManager->GetBottomNodesList(tree.Root, &leaves);
  const int32_t lastLeaf = leaves.Count() - 1;
  // The leaves themselves are ordered as a path first, so that leaves visited one after another
  // tend to lie near each other. Each leaf then contributes its records as one run.
  SortPathByDoubleXY(&leaves, 0, lastLeaf, kLeafOffsetX, kLeafOffsetY, nullptr, nullptr, nullptr, 1);
  bool crossed = false;
  UncrossPathByDoubleXY(&leaves, 0, lastLeaf, kLeafOffsetX, kLeafOffsetY, crossed, nullptr);

  // The new order is built aside: the caller's list changes only once it is complete.
  TList ordered;
  ordered.SetCapacity(count);
  TList leafEntries;
  for (int32_t k = 0; k <= lastLeaf; ++k) {
    TList* objs = static_cast<TQuadTreeNode*>(leaves.Items(k))->nodeObjects;
    leafEntries.Clear();
    // The leaf stores TQtObject wrappers, while the offsets apply to the records, so pObj is
    // unwrapped before linking.
    for (int32_t r = 0; r < objs->Count(); ++r) leafEntries.Add(static_cast<TQtObject*>(objs->Items(r))->pObj);
    // A leaf with no entry or one gives the range 0 to -1 or 0 to 0, which is refused and leaves
    // the list as it is.
    LinkPathByDoubleXY(&leafEntries, 0, leafEntries.Count() - 1, MemberOffsetX, MemberOffsetY, nullptr, nullptr,
                       nullptr);
    // A record on a shared border sits in several leaves; the first leaf that reaches it keeps it.
    for (int32_t r = 0; r < leafEntries.Count(); ++r) {
      void* rec = leafEntries.Items(r);
      if (GetRecordInt(rec, MemberOffsetMark) != 0) continue;
      SetRecordInt(rec, MemberOffsetMark, 1);
      ordered.Add(rec);
    }
  }
  // Points outside the extent (not a number, or beyond the extent's start values) are in no leaf;
  // they keep their place in the list after the ordered ones instead of being dropped.
  for (int32_t i = 0; i < count; ++i) {
    void* rec = xyList->Items(i);
    if (GetRecordInt(rec, MemberOffsetMark) != 0) continue;
    SetRecordInt(rec, MemberOffsetMark, 1);
    ordered.Add(rec);
  }
  *xyList = ordered;
}

void TUtyDataManager::LinkPathByDoubleXY_LinkList_QuadTree0(pBaseObject& head, pBaseObject& tail, int32_t MemberOffsetX,
                                                            int32_t MemberOffsetY, int32_t IntMarkOffset,
                                                            double* pTotalLength, const double* pMinLinkDistance) {
  OrderLinkList(head, tail, [&](TList& aList) {
    LinkPathByDoubleXY_QuadTree(&aList, MemberOffsetX, MemberOffsetY, IntMarkOffset, pTotalLength, pMinLinkDistance);
  });
}

// ---- Extent ----

bool TUtyDataManager::GetMinMax_XYList(TList* xyList, int32_t startId, int32_t endId, int32_t MemberOffsetX,
                                       int32_t MemberOffsetY, double& aMinX, double& aMinY, double& aMaxX,
                                       double& aMaxY) {
  aMinX = aMinY = aMaxX = aMaxY = 0;
  if (startId >= endId || !IsValidPathRange(xyList, startId, endId)) return false;
  // The starts are crossed over, minimum high and maximum low, so that the first usable point
  // replaces both. Comparisons with NaN are false, so such a coordinate is passed over.
  aMinX = aMinY = 2147483647.0;
  aMaxX = aMaxY = -2147483648.0;
  for (int32_t i = startId; i <= endId; ++i) {
    const TFPoint p = RecordXY(xyList->Items(i), MemberOffsetX, MemberOffsetY);
    if (p.X < aMinX) aMinX = p.X;
    if (p.X > aMaxX) aMaxX = p.X;
    if (p.Y < aMinY) aMinY = p.Y;
    if (p.Y > aMaxY) aMaxY = p.Y;
  }
  // Still crossed means no X was usable; the whole box then becomes 0, Y included, and the result
  // is still true.
  if (aMaxX < aMinX) aMinX = aMinY = aMaxX = aMaxY = 0;
  return true;
}

void TUtyDataManager::Split_ByDistance(TList* /*objLst*/, int32_t /*MemberOffsetX*/, int32_t /*MemberOffsetY*/,
                                       TList* /*splitObjLst*/, const TFRect* /*pValidMinMax*/) {}
