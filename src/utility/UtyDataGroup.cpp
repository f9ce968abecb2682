// Proximity grouping of point lists (groups ordered and numbered along a path) and chaining of
// segments whose ends meet.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "math2d/M2dManage.h"
#include "math2d/M2dQuadTreeManage.h"
#include "math2d/M2dQuery.h"
#include "platform/List.h"
#include "platform/UiServices.h"
#include "utility/UtyDataManage.h"

namespace {

constexpr int32_t kGroupLeafCapacity = 5000;
constexpr double kGroupMinNodeWidth = 0.001;
constexpr double kMinStart = 2147483647.0;
constexpr double kMaxStart = -2147483648.0;

// Whether startID .. endID lists one record twice; every write-back below assumes it does not.
bool HasDuplicateEntries(const TList& aList, int32_t startID, int32_t endID) {
  std::vector<void*> entries;
  entries.reserve(endID - startID + 1);
  for (int32_t i = startID; i <= endID; ++i) entries.push_back(aList.Items(i));
  std::sort(entries.begin(), entries.end());
  return std::adjacent_find(entries.begin(), entries.end()) != entries.end();
}

TQtObject* QtObjectAt(const TList& aList, int32_t i) { return static_cast<TQtObject*>(aList.Items(i)); }

// The group records of one grouping, each a zero-filled TQuadTreeNode: nodeObjects its members (records
// of the tree, not owned), nodeIntDummy its id, nodeDummyPointer the group that stands for it. Freed
// with their member lists however the call ends.
struct TGroupList {
  TList List;
  TGroupList() = default;
  TGroupList(const TGroupList&) = delete;
  TGroupList& operator=(const TGroupList&) = delete;
  ~TGroupList() {
    for (int32_t i = 0; i < List.Count(); ++i) Free(At(i));
  }
  static void Free(TQuadTreeNode* g) {
    delete g->nodeObjects;
    delete g;
  }
  TQuadTreeNode* At(int32_t i) const { return static_cast<TQuadTreeNode*>(List.Items(i)); }
  // A new group standing for itself, its id the index it takes.
  TQuadTreeNode* Add() {
    auto g = std::make_unique<TQuadTreeNode>();
    auto members = std::make_unique<TList>();
    g->nodeIntDummy = List.Count();
    g->nodeDummyPointer = g.get();
    g->nodeObjects = members.get();
    List.Add(g.get());
    members.release();
    return g.release();
  }
  TQuadTreeNode* StandingFor(int32_t aId) const { return static_cast<TQuadTreeNode*>(At(aId)->nodeDummyPointer); }
};

// The leaves that hold records, depth first, children 0 to 3.
void CollectLeaves(TQuadTreeNode& aNode, std::vector<TQuadTreeNode*>& aLeaves) {
  if (aNode.nodeChilds) {
    for (TQuadTreeNode& child : *aNode.nodeChilds) CollectLeaves(child, aLeaves);
    return;
  }
  if (aNode.nodeObjects && aNode.nodeObjects->Count() > 0) aLeaves.push_back(&aNode);
}

// The members' box grown by aGrow on every side; the zero rectangle for no member (or a negative
// grow that turns it inside out).
TFRect GroupBox(const TList& aMembers, double aGrow) {
  TFRect r{kMinStart, kMaxStart, kMaxStart, kMinStart};
  for (int32_t i = 0; i < aMembers.Count(); ++i) {
    const TFPoint& p = QtObjectAt(aMembers, i)->ObjCXY;
    if (p.X < r.Left) r.Left = p.X;
    if (p.X > r.Right) r.Right = p.X;
    if (p.Y < r.Bottom) r.Bottom = p.Y;
    if (p.Y > r.Top) r.Top = p.Y;
  }
  if (aMembers.Count() > 0) r = TFRect{r.Left - aGrow, r.Top + aGrow, r.Right + aGrow, r.Bottom - aGrow};
  if (r.Right < r.Left) r = TFRect{0, 0, 0, 0};
  return r;
}

// A segment record of the line chaining: its two ends and the fields it writes, by byte offset.
struct TSegmentFields {
  int32_t SX, SY, EX, EY, Turned;
  double Epsilon;

  TFPoint Start(const void* seg) const { return TUtyDataManager::RecordXY(seg, SX, SY); }
  TFPoint End(const void* seg) const { return TUtyDataManager::RecordXY(seg, EX, EY); }
  bool Meet(const TFPoint& a, const TFPoint& b) const {
    return M2dQueryer->IsEqual_TFPoint2(a.X, a.Y, b.X, b.Y, Epsilon);
  }
  // Moves the end (aEndA) or start of a and of b onto their midpoint.
  void Snap(void* a, bool aEndA, void* b, bool aEndB) const {
    const TFPoint pa = aEndA ? End(a) : Start(a);
    const TFPoint pb = aEndB ? End(b) : Start(b);
    const double mx = (pa.X + pb.X) / 2, my = (pa.Y + pb.Y) / 2;
    TUtyDataManager::SetRecordFloat(a, aEndA ? EX : SX, mx);
    TUtyDataManager::SetRecordFloat(a, aEndA ? EY : SY, my);
    TUtyDataManager::SetRecordFloat(b, aEndB ? EX : SX, mx);
    TUtyDataManager::SetRecordFloat(b, aEndB ? EY : SY, my);
  }
  void Turn(void* seg) const {
    const TFPoint s = Start(seg), e = End(seg);
    TUtyDataManager::SetRecordFloat(seg, SX, e.X);
    TUtyDataManager::SetRecordFloat(seg, SY, e.Y);
    TUtyDataManager::SetRecordFloat(seg, EX, s.X);
    TUtyDataManager::SetRecordFloat(seg, EY, s.Y);
    TUtyDataManager::SetRecordInt(seg, Turned, TUtyDataManager::GetRecordInt(seg, Turned) == 0 ? 1 : 0);
  }
  void Reverse(std::vector<void*>& aChain) const {
    std::reverse(aChain.begin(), aChain.end());
    for (void* seg : aChain) Turn(seg);
  }
  // Joins p to an end of the chain (turning it or the chain as needed) and appends it; false when
  // neither of its ends meets the chain's open ends.
  bool Attach(std::vector<void*>& aChain, void* p) const {
    void* first = aChain.front();
    void* last = aChain.back();
    if (Meet(End(last), Start(p))) {
      Snap(last, true, p, false);
    } else if (Meet(End(last), End(p))) {
      Snap(last, true, p, true);
      Turn(p);
    } else if (Meet(Start(first), Start(p))) {
      Snap(first, false, p, false);
      Reverse(aChain);
    } else if (Meet(Start(first), End(p))) {
      Snap(first, false, p, true);
      Reverse(aChain);
      Turn(p);
    } else {
      return false;
    }
    aChain.push_back(p);
    return true;
  }
  void SnapJoints(const std::vector<void*>& aChain) const {
    for (size_t k = 1; k < aChain.size(); ++k)
      if (Meet(End(aChain[k - 1]), Start(aChain[k]))) Snap(aChain[k - 1], true, aChain[k], false);
    if (Meet(End(aChain.back()), Start(aChain.front()))) Snap(aChain.back(), true, aChain.front(), false);
  }
};

}  // namespace

void TUtyDataManager::GroupingAndPathOptimize_TList(TList* xyList, int32_t MemberOffsetX, int32_t MemberOffsetY,
                                                    int32_t MemberGroupId, int32_t& aGroupNum, double aGroupDist,
                                                    int32_t aGroupMinObjCount, TList* aGrpMinMaxLst, int32_t startID,
                                                    int32_t endID) {
  if (!xyList || xyList->Count() == 0) return;
  if (startID == endID) {
    startID = 0;
    endID = xyList->Count() - 1;
  }
  if (startID > endID) return;
  // A range outside the list fails here, before any record changes.
  xyList->Items(startID);
  xyList->Items(endID);
  if (HasDuplicateEntries(*xyList, startID, endID)) return;

  const auto groupOf = [&](const void* rec) { return GetRecordInt(rec, MemberGroupId); };
  const auto setGroup = [&](void* rec, int32_t id) { SetRecordInt(rec, MemberGroupId, id); };

  TFRect box{kMinStart, kMaxStart, kMaxStart, kMinStart};
  for (int32_t i = 0; i < xyList->Count(); ++i) {
    void* rec = xyList->Items(i);
    setGroup(rec, -1);
    const TFPoint p = RecordXY(rec, MemberOffsetX, MemberOffsetY);
    if (p.X < box.Left) box.Left = p.X;
    if (p.X > box.Right) box.Right = p.X;
    if (p.Y < box.Bottom) box.Bottom = p.Y;
    if (p.Y > box.Top) box.Top = p.Y;
  }
  if (box.Right < box.Left) box = TFRect{0, 0, 0, 0};

  TQuadTreeRootHolder tree;
  M2dQuadTreeManager->InitialQuadTreeRoot(tree.Root, box, kGroupLeafCapacity, kGroupMinNodeWidth);
  for (int32_t i = startID; i <= endID; ++i) {
    void* rec = xyList->Items(i);
    M2dQuadTreeManager->AddObject_ByObjCXY(tree.Root, RecordXY(rec, MemberOffsetX, MemberOffsetY), rec, 0, 0);
  }
  std::vector<TQuadTreeNode*> leaves;
  CollectLeaves(tree.Root, leaves);

  // Joining: ids index the group list, and every point's id names a group that stands for itself, so
  // a merge moves all members of one group into the other and relabels them.
  TGroupList groups;
  for (TQuadTreeNode* leaf : leaves) {
    const TList& objs = *leaf->nodeObjects;
    for (int32_t i = 0; i < objs.Count(); ++i) {
      TQtObject* a = QtObjectAt(objs, i);
      for (int32_t j = i + 1; j < objs.Count(); ++j) {
        TQtObject* b = QtObjectAt(objs, j);
        if (a->pObj == b->pObj) continue;
        if (!(std::fabs(b->ObjCXY.X - a->ObjCXY.X) < aGroupDist && std::fabs(b->ObjCXY.Y - a->ObjCXY.Y) < aGroupDist))
          continue;
        const int32_t idA = groupOf(a->pObj);
        const int32_t idB = groupOf(b->pObj);
        if (idA < 0 && idB < 0) {
          TQuadTreeNode* g = groups.Add();
          g->nodeObjects->Add(a);
          g->nodeObjects->Add(b);
          setGroup(a->pObj, g->nodeIntDummy);
          setGroup(b->pObj, g->nodeIntDummy);
        } else if (idA < 0) {
          groups.StandingFor(idB)->nodeObjects->Add(a);
          setGroup(a->pObj, idB);
        } else if (idB < 0) {
          groups.StandingFor(idA)->nodeObjects->Add(b);
          setGroup(b->pObj, idA);
        } else {
          TQuadTreeNode* s = groups.At(idB);
          TQuadTreeNode* r = groups.StandingFor(idA);
          if (s == r) continue;
          for (int32_t k = 0; k < s->nodeObjects->Count(); ++k) {
            TQtObject* m = QtObjectAt(*s->nodeObjects, k);
            setGroup(m->pObj, idA);
            r->nodeObjects->Add(m);
          }
          s->nodeObjects->Clear();
          s->nodeIntDummy = r->nodeIntDummy;
          s->nodeDummyPointer = r;
        }
      }
    }
  }

  // The rest group takes every point near none; a point filed in several leaves joins once.
  TQuadTreeNode* rest = groups.Add();
  for (TQuadTreeNode* leaf : leaves)
    for (int32_t i = 0; i < leaf->nodeObjects->Count(); ++i) {
      TQtObject* o = QtObjectAt(*leaf->nodeObjects, i);
      if (groupOf(o->pObj) != -1) continue;
      setGroup(o->pObj, rest->nodeIntDummy);
      rest->nodeObjects->Add(o);
    }

  for (int32_t i = 0; i < groups.List.Count(); ++i)
    groups.At(i)->nodeMinMax = GroupBox(*groups.At(i)->nodeObjects, aGroupDist / 2);
  if (groups.List.Count() > 1)
    for (int32_t i = 0; i < groups.List.Count(); ++i) {
      TQuadTreeNode* g = groups.At(i);
      if (g == rest || g->nodeObjects->Count() >= aGroupMinObjCount) continue;
      for (int32_t k = 0; k < g->nodeObjects->Count(); ++k) rest->nodeObjects->Add(g->nodeObjects->Items(k));
      g->nodeObjects->Clear();
    }
  for (int32_t i = groups.List.Count() - 1; i >= 0; --i) {
    TQuadTreeNode* g = groups.At(i);
    if (g->nodeObjects->Count() > 0) continue;
    groups.List.Delete(i);
    TGroupList::Free(g);
  }

  // The groups as a path through their lower-left corners.
  constexpr int32_t kGroupX = offsetof(TQuadTreeNode, nodeFloatDummy);
  constexpr int32_t kGroupY = offsetof(TQuadTreeNode, nodeFloatDummy1);
  for (int32_t i = 0; i < groups.List.Count(); ++i) {
    TQuadTreeNode* g = groups.At(i);
    g->nodeFloatDummy = g->nodeMinMax.Left;
    g->nodeFloatDummy1 = g->nodeMinMax.Bottom;
    g->nodeIntDummy = 0;
  }
  LinkPathByDoubleXY_QuadTree(&groups.List, kGroupX, kGroupY, offsetof(TQuadTreeNode, nodeIntDummy), nullptr, nullptr);
  for (int pass = 0; pass < 2; ++pass) {
    bool crossed = false;
    UncrossPathByDoubleXY(&groups.List, 0, groups.List.Count() - 1, kGroupX, kGroupY, crossed, nullptr);
    if (!crossed) break;
  }

  if (aGrpMinMaxLst) {
    M2dManager->Clear_PFRectList(aGrpMinMaxLst);
    for (int32_t i = 0; i < groups.List.Count(); ++i) {
      const TFRect& r = groups.At(i)->nodeMinMax;
      if (M2dQueryer->IsEqual_TFRect(r, TFRect{0, 0, 0, 0})) continue;
      auto copy = std::make_unique<TFRect>(r);
      aGrpMinMaxLst->Add(copy.get());
      copy.release();
    }
  }

  aGroupNum = 0;
  for (int32_t i = 0; i < groups.List.Count(); ++i) {
    ++aGroupNum;
    const TList& members = *groups.At(i)->nodeObjects;
    for (int32_t k = 0; k < members.Count(); ++k) setGroup(QtObjectAt(members, k)->pObj, aGroupNum);
  }

  // Each group along its own path, the groups in path order.
  constexpr int32_t kMemberX = offsetof(TQtObject, ObjCXY) + offsetof(TFPoint, X);
  constexpr int32_t kMemberY = offsetof(TQtObject, ObjCXY) + offsetof(TFPoint, Y);
  std::vector<void*> order;
  order.reserve(endID - startID + 1);
  for (int32_t i = 0; i < groups.List.Count(); ++i) {
    TList& members = *groups.At(i)->nodeObjects;
    for (int32_t k = 0; k < members.Count(); ++k) {
      TQtObject* m = QtObjectAt(members, k);
      m->ObjCXY = RecordXY(m->pObj, MemberOffsetX, MemberOffsetY);
    }
    LinkPathByDoubleXY_QuadTree(&members, kMemberX, kMemberY, offsetof(TQtObject, QtDummy1), nullptr, nullptr);
    bool crossed = false;
    UncrossPathByDoubleXY(&members, 0, members.Count() - 1, kMemberX, kMemberY, crossed, nullptr);
    for (int32_t k = 0; k < members.Count(); ++k) order.push_back(QtObjectAt(members, k)->pObj);
  }
  // A point no leaf could hold (a NaN coordinate) stays in the range, after the groups.
  for (int32_t i = startID; i <= endID; ++i)
    if (groupOf(xyList->Items(i)) == -1) order.push_back(xyList->Items(i));
  for (size_t k = 0; k < order.size(); ++k) xyList->Put(startID + static_cast<int32_t>(k), order[k]);
}

void TUtyDataManager::GroupingAndPathOptimize_LinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffsetX,
                                                       int32_t MemberOffsetY, int32_t MemberGroupId, int32_t& aGroupNum,
                                                       double aGroupDist, int32_t aGroupMinObjCount,
                                                       TList* aGrpMinMaxLst, int32_t startID, int32_t endID) {
  if (!head) return;
  TBusyCursor busy;
  OrderLinkList(head, tail, [&](TList& records) {
    GroupingAndPathOptimize_TList(&records, MemberOffsetX, MemberOffsetY, MemberGroupId, aGroupNum, aGroupDist,
                                  aGroupMinObjCount, aGrpMinMaxLst, startID, endID);
  });
}

void TUtyDataManager::LinkAndGroupContinueLines_ByDoubleSEXYs(TList* xyList, int32_t MemberOffsetSX,
                                                              int32_t MemberOffsetSY, int32_t MemberOffsetEX,
                                                              int32_t MemberOffsetEY, int32_t MemberGroupId,
                                                              int32_t MemberSwapId, int32_t& aGroupNum, double aEpsion,
                                                              int32_t startID, int32_t endID) {
  aGroupNum = 0;
  if (!xyList || xyList->Count() < 2) return;
  const int32_t count = xyList->Count();
  if (startID < 0 || endID < 0 || startID >= count || endID >= count) return;
  // The range only gates the call: the whole list is chained.
  if (HasDuplicateEntries(*xyList, 0, count - 1)) return;

  const TSegmentFields f{MemberOffsetSX, MemberOffsetSY, MemberOffsetEX, MemberOffsetEY, MemberSwapId, aEpsion};
  std::vector<void*> remaining;
  remaining.reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    void* seg = xyList->Items(i);
    SetRecordInt(seg, MemberGroupId, 0);
    SetRecordInt(seg, MemberSwapId, 0);
    remaining.push_back(seg);
  }

  std::vector<void*> result;
  result.reserve(count);
  std::vector<void*> chain;
  while (!remaining.empty()) {
    ++aGroupNum;
    chain.assign(1, remaining.front());
    remaining.erase(remaining.begin());
    // After each attachment the scan starts again from the first remaining segment.
    for (size_t k = 0; k < remaining.size();) {
      if (f.Attach(chain, remaining[k])) {
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(k));
        k = 0;
      } else {
        ++k;
      }
    }
    for (void* seg : chain) {
      SetRecordInt(seg, MemberGroupId, aGroupNum);
      result.push_back(seg);
    }
    f.SnapJoints(chain);
  }
  for (int32_t i = 0; i < count; ++i) xyList->Put(i, result[i]);
}
