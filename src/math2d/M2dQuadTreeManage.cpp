/*
 * Builds, searches, copies and frees trees that sort object records into the quarters of a
 * rectangle. An insertion enters at the root and runs down through AddObject to the leaves, where
 * FileIntoNode asks M2dQueryer whether the record belongs there; a leaf over the limit goes to
 * SplitNode. InitialQuadTreeRoot comes first, since the box and the split settings steer each of
 * these steps. Searches hand out pointers into the tree, while copies get nodes and records of
 * their own. Release works by Clear_TQuadTreeNode and Release_PQuadTreeNodes calling each other
 * level by level.
 */
#include "math2d/M2dQuadTreeManage.h"

#include <cmath>
#include <memory>

#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "platform/Format.h"
#include "platform/List.h"
#include "utility/MscMessageDefine.h"

TM2dQuadTreeManager* M2dQuadTreeManager = nullptr;
int32_t DefaultMaxNodeObjCount = 5000;

namespace {

TQtObject* RecordAt(TList* aLst, int32_t i) { return static_cast<TQtObject*>(aLst->Items(i)); }

// Appends a zero-filled copy of aObj; the record is owned by the list once added.
void AppendRecord(TList* aLst, const TQtObject& aObj, bool blWholeBox) {
  auto rec = std::make_unique<TQtObject>();
  rec->pObj = aObj.pObj;
  rec->QtDummy1 = aObj.QtDummy1;
  rec->QtDummy2 = aObj.QtDummy2;
  if (blWholeBox)
    rec->ObjMinMax = aObj.ObjMinMax;
  else
    rec->ObjCXY = aObj.ObjCXY;
  // The unique_ptr keeps the record until Add has returned, so a throwing Add does not leak it.
  aLst->Add(rec.get());
  rec.release();
}

void GrowBox(TFRect& aBox, const TFRect& aAdd) {
  if (aAdd.Left < aBox.Left) aBox.Left = aAdd.Left;
  if (aAdd.Right > aBox.Right) aBox.Right = aAdd.Right;
  if (aAdd.Bottom < aBox.Bottom) aBox.Bottom = aAdd.Bottom;
  if (aAdd.Top > aBox.Top) aBox.Top = aAdd.Top;
}

// A list alone proves nothing: AddObject gives a list to each node it passes, so the count has to
// be looked at too.
bool HasRecords(const TQuadTreeNode& aNode) { return aNode.nodeObjects && aNode.nodeObjects->Count() > 0; }

TQuadTreeNode& Child(const TQuadTreeNode& aNode, int c) { return (*aNode.nodeChilds)[c]; }

void CollectLeaves(TQuadTreeNode& aNode, TList* aNodesLst) {
  if (aNode.nodeChilds) {
    for (int c = 0; c < 4; ++c) CollectLeaves(Child(aNode, c), aNodesLst);
  } else if (HasRecords(aNode)) {
    aNodesLst->Add(&aNode);
  }
}

void CollectLeavesMeeting(TQuadTreeNode& aNode, const TFRect& aMinMax, TList* aNodesLst) {
  // A box that misses aMinMax ends the search for the whole subtree, because the children lie
  // within it. With tolerance 0, boxes that only touch still count.
  if (!M2dQueryer->IntersectedOrInSide_TFRect(aMinMax, aNode.nodeMinMax, nullptr, 0, false)) return;
  if (aNode.nodeChilds) {
    for (int c = 0; c < 4; ++c) CollectLeavesMeeting(Child(aNode, c), aMinMax, aNodesLst);
  } else if (HasRecords(aNode)) {
    aNodesLst->Add(&aNode);
  }
}

// Adds to the three outputs without resetting them, so the first caller has to zero them. nodeNum
// counts leaves only.
void CountNodes(const TQuadTreeNode& aNode, int32_t aDepth, int32_t& nodeDepth, int32_t& nodeNum, int32_t& objNum) {
  if (!aNode.nodeChilds) ++nodeNum;
  if (aDepth > nodeDepth) nodeDepth = aDepth;
  if (aNode.nodeObjects) objNum += aNode.nodeObjects->Count();
  if (aNode.nodeChilds)
    for (int c = 0; c < 4; ++c) CountNodes(Child(aNode, c), aDepth + 1, nodeDepth, nodeNum, objNum);
}

// A zero-filled block of four nodes.
PQuadTreeNodes NewNodeBlock() { return new TQuadTreeNode[1][4](); }

}  // namespace

// ---- Building ----

void TM2dQuadTreeManager::InitialQuadTreeRoot(TQuadTreeNode& aQuadTreeRoot, const TFRect& aMinMax,
                                              int32_t aMaxNodeObjCount, double aMinNodeWidth) {
  Initial_TQuadTreeNode(aMinMax, aQuadTreeRoot);
  FMaxNodeObjectCount = aMaxNodeObjCount;
  FMinNodeWidth = aMinNodeWidth;
}

void TM2dQuadTreeManager::Initial_TQuadTreeNode(const TFRect& aMinMax, TQuadTreeNode& aQuadTreeNode) {
  aQuadTreeNode = TQuadTreeNode{};
  aQuadTreeNode.nodeMinMax = aMinMax;
}

void TM2dQuadTreeManager::AddObject_ByObjCXY(TQuadTreeNode& aQuadTreeRoot, const TFPoint& objCXY, void* pObj,
                                             int32_t aQtDummy1, int32_t aQtDummy2) {
  TQtObject obj{pObj, aQtDummy1, aQtDummy2, {}};
  obj.ObjCXY = objCXY;
  AddObject(aQuadTreeRoot, TFiling::ByCentre, obj);
}

void TM2dQuadTreeManager::AddObject_ByObjMinMax(TQuadTreeNode& aQuadTreeRoot, const TFRect& objMinMax, void* pObj,
                                                int32_t aQtDummy1, int32_t aQtDummy2) {
  TQtObject obj{pObj, aQtDummy1, aQtDummy2, {}};
  obj.ObjMinMax = objMinMax;
  AddObject(aQuadTreeRoot, TFiling::ByBox, obj);
}

// Every node is visited, whatever the object's position: a leaf left over-full by an earlier split
// splits at the next insertion even when the object does not land in it.
void TM2dQuadTreeManager::AddObject(TQuadTreeNode& aNode, TFiling aKind, const TQtObject& aObj) {
  // A split sets the parent's list to null, so the next insertion passing through gives that inner
  // node a new, empty one. FileIntoNode needs the list to exist.
  if (!aNode.nodeObjects) aNode.nodeObjects = new TList();
  const double w = std::fabs(aNode.nodeMinMax.Right - aNode.nodeMinMax.Left);
  const double h = std::fabs(aNode.nodeMinMax.Top - aNode.nodeMinMax.Bottom);
  // Below the minimum size a leaf takes records without limit. With FMinNodeWidth 10 a 16 by 16
  // leaf can still split, but its 8 by 8 children stop here and never do.
  if (FMinNodeWidth > w || FMinNodeWidth > h) {
    FileIntoNode(aNode, aKind, aObj);
    return;
  }
  if (aNode.nodeChilds) {
    for (int c = 0; c < 4; ++c) AddObject(Child(aNode, c), aKind, aObj);
    return;
  }
  // Filing comes before counting: with a limit of 2, the third record is stored first and then
  // moves down with the other two.
  FileIntoNode(aNode, aKind, aObj);
  // A node without width or height cannot separate its objects: splitting it would only copy every
  // record into children of the same size, level after level.
  if (aNode.nodeObjects->Count() > FMaxNodeObjectCount && w > 0 && h > 0) SplitNode(aNode, aKind);
}

// Needs aNode.nodeObjects to be set. Only box filing looks for an earlier record of the same pObj,
// by a linear scan of the leaf; filing the same object twice by centre gives two records.
void TM2dQuadTreeManager::FileIntoNode(TQuadTreeNode& aNode, TFiling aKind, const TQtObject& aObj) {
  if (aKind == TFiling::ByCentre) {
    if (!M2dQueryer->InSideTFRect(aObj.ObjCXY, aNode.nodeMinMax)) return;
    AppendRecord(aNode.nodeObjects, aObj, false);
    return;
  }
  if (!M2dQueryer->IntersectedOrInSide_TFRect(aObj.ObjMinMax, aNode.nodeMinMax, nullptr, 0, false)) return;
  TList* lst = aNode.nodeObjects;
  for (int32_t i = 0; i < lst->Count(); ++i) {
    TQtObject* rec = RecordAt(lst, i);
    if (rec->pObj == aObj.pObj) {
      // A record spanning 0 to 4 that meets a new box from 3 to 9 becomes 0 to 9. Its QtDummy
      // values stay those of the first insertion.
      GrowBox(rec->ObjMinMax, aObj.ObjMinMax);
      return;
    }
  }
  AppendRecord(lst, aObj, true);
  // Reached only when a box record is added; a merge or a centre record leaves the field alone.
  aNode.nodeIntDummy = 1;
}

// The records move to the children as new records; the children are not split further here.
void TM2dQuadTreeManager::SplitNode(TQuadTreeNode& aNode, TFiling aKind) {
  // NewNodeChilds sets the pointer only once the block is complete, so if it throws, the node is
  // still a leaf with its records.
  NewNodeChilds(aNode.nodeChilds, aNode.nodeMinMax);
  TList* lst = aNode.nodeObjects;
  // A record is offered to all four children and may enter several: a centre exactly in the middle
  // of the node lies on the border of each, so one record becomes four.
  for (int32_t i = 0; i < lst->Count(); ++i)
    for (int c = 0; c < 4; ++c) FileIntoNode(Child(aNode, c), aKind, *RecordAt(lst, i));
  // Detached before it is freed, so that the node never points at a dead list and its records are
  // not counted beside the children's copies.
  aNode.nodeObjects = nullptr;
  Release_TQtObjectList(lst, 0);
}

void TM2dQuadTreeManager::NewNodeChilds(PQuadTreeNodes& pNodeChild, const TFRect& parentMinMax) {
  const double l = parentMinMax.Left, t = parentMinMax.Top, r = parentMinMax.Right, b = parentMinMax.Bottom;
  // For a parent with x from 0 to 100 and y from 0 to 60, hw is 50 and hh is 30: child 0 covers
  // 0..50 by 0..30 and child 2 covers 50..100 by 30..60. Neighbours use the same expression for a
  // shared edge, so rounding opens no gap between them.
  const double hw = std::fabs(r - l) / 2, hh = std::fabs(t - b) / 2;
  std::unique_ptr<TQuadTreeNode[][4]> block(NewNodeBlock());
  TQuadTreeNode* c = block[0];
  c[0].nodeMinMax = M2dManager->FRect(l, b + hh, l + hw, b, false);
  c[1].nodeMinMax = M2dManager->FRect(l + hw, b + hh, r, b, false);
  c[2].nodeMinMax = M2dManager->FRect(l + hw, t, r, b + hh, false);
  c[3].nodeMinMax = M2dManager->FRect(l, t, l + hw, b + hh, false);
  // The block starts zero-filled, so deleting the lists not yet made is a delete of nullptr. The
  // unique_ptr frees the block itself.
  try {
    for (int k = 0; k < 4; ++k) c[k].nodeObjects = new TList();
  } catch (...) {
    for (int k = 0; k < 4; ++k) delete c[k].nodeObjects;
    throw;
  }
  pNodeChild = block.release();
}

// ---- Queries ----

bool TM2dQuadTreeManager::GetBottomNodesList(TQuadTreeNode& aQuadTreeRoot, TList* aNodesLst) {
  if (!aNodesLst) return false;
  aNodesLst->Clear();
  if (FOnOutputLogInfo) FOnOutputLogInfo(Format("*** %s [ %s ]", {WordVerbs[7], "QuadTree Node List"}));
  CollectLeaves(aQuadTreeRoot, aNodesLst);
  if (FOnOutputLogInfo) {
    FOnOutputLogInfo(Format("    NodeNum = %d", {aNodesLst->Count()}));
    FOnOutputLogInfo("  ");
  }
  return aNodesLst->Count() > 0;
}

bool TM2dQuadTreeManager::Get_TQuadTreeNodeList_IntersectMinMax(TQuadTreeNode& aQuadTreeRoot, const TFRect& aMinMax,
                                                                TList* aNodesLst) {
  if (!aNodesLst) return false;
  aNodesLst->Clear();
  // The collected pointers are borrowed. They dangle once the tree is released, and a later
  // insertion may split a listed leaf, moving its records to its children.
  CollectLeavesMeeting(aQuadTreeRoot, aMinMax, aNodesLst);
  return aNodesLst->Count() > 0;
}

bool TM2dQuadTreeManager::IsEmpty_TQuadTreeNode(const TQuadTreeNode& aNode) {
  if (HasRecords(aNode)) return false;
  if (aNode.nodeChilds)
    for (int c = 0; c < 4; ++c)
      if (!IsEmpty_TQuadTreeNode(Child(aNode, c))) return false;
  return true;
}

// A root split once into four leaves gives depth 2 and nodeNum 4. An object filed in two leaves
// adds 2 to objNum, so this is not the number of distinct objects.
void TM2dQuadTreeManager::GetNodeDepthAndNum(const TQuadTreeNode& aNode, int32_t& nodeDepth, int32_t& nodeNum,
                                             int32_t& objNum) {
  nodeDepth = nodeNum = objNum = 0;
  CountNodes(aNode, 1, nodeDepth, nodeNum, objNum);
}

// ---- Release ----

void TM2dQuadTreeManager::Release_TQtObjectList(TList* qtObjLst, uint32_t /*aDoFreeMemoryBytes*/) {
  if (!qtObjLst) return;
  for (int32_t i = 0; i < qtObjLst->Count(); ++i) delete RecordAt(qtObjLst, i);
  delete qtObjLst;
}

// The box survives, so a cleared node is an empty leaf that can take insertions again.
void TM2dQuadTreeManager::Clear_TQuadTreeNode(TQuadTreeNode& aNode) {
  TList* lst = aNode.nodeObjects;
  aNode.nodeObjects = nullptr;
  Release_TQtObjectList(lst, 0);
  Release_PQuadTreeNodes(aNode.nodeChilds);
}

void TM2dQuadTreeManager::Release_TQuadTreeNode(TQuadTreeNode& aNode) { Clear_TQuadTreeNode(aNode); }

void TM2dQuadTreeManager::ReleaseQuadTreeRoot(TQuadTreeNode& aNode) { Clear_TQuadTreeNode(aNode); }

void TM2dQuadTreeManager::Release_PQuadTreeNodes(PQuadTreeNodes& pNodes) {
  if (!pNodes) return;
  PQuadTreeNodes block = pNodes;
  // The caller's pointer is reset before anything is freed, so a second call returns at once.
  pNodes = nullptr;
  for (int c = 0; c < 4; ++c) Clear_TQuadTreeNode((*block)[c]);
  // NewNodeBlock allocates an array holding one row of four nodes, hence the array form of delete.
  delete[] block;
}

// Nodes found by the queries must not be passed here: a child sits inside a block of four and
// cannot be deleted singly. The list itself stays with the caller, emptied.
void TM2dQuadTreeManager::Clear_TQuadTreeNodeList(TList* aNodesLst) {
  if (!aNodesLst || aNodesLst->Count() == 0) return;
  for (int32_t i = 0; i < aNodesLst->Count(); ++i) {
    auto* node = static_cast<TQuadTreeNode*>(aNodesLst->Items(i));
    if (!node) continue;
    Clear_TQuadTreeNode(*node);
    delete node;
  }
  aNodesLst->Clear();
}

// ---- Copies ----

void TM2dQuadTreeManager::Copy_TQuadTreeNode(const TQuadTreeNode& frQt, TQuadTreeNode& toQt) {
  toQt.nodeMinMax = frQt.nodeMinMax;
  if (frQt.nodeObjects) {
    if (!toQt.nodeObjects) toQt.nodeObjects = new TList();
    // Counted once: a node copied onto itself gets each record once more, not endlessly.
    const int32_t n = frQt.nodeObjects->Count();
    // Copying the whole box suits both kinds of record, as a centre shares the storage of Left and
    // Top. The copies point to the same pObj.
    for (int32_t i = 0; i < n; ++i) AppendRecord(toQt.nodeObjects, *RecordAt(frQt.nodeObjects, i), true);
  }
  if (frQt.nodeChilds) {
    // A bare block is enough, because the recursion fills in the boxes and makes lists only where
    // the source has them.
    if (!toQt.nodeChilds) toQt.nodeChilds = NewNodeBlock();
    for (int c = 0; c < 4; ++c) Copy_TQuadTreeNode(Child(frQt, c), Child(toQt, c));
  }
}

void TM2dQuadTreeManager::Copy_TQuadTreeNode_NodeList(TList* frNodeLst, TList* toNodeLst) {
  if (!frNodeLst || !toNodeLst || frNodeLst->Count() == 0) return;
  for (int32_t i = 0; i < frNodeLst->Count(); ++i) {
    const auto* src = static_cast<const TQuadTreeNode*>(frNodeLst->Items(i));
    if (!src) continue;
    auto node = std::make_unique<TQuadTreeNode>();
    // The unique_ptr would free only the node, not the lists and children already copied into it,
    // so a failure clears those first. Nodes appended earlier stay in toNodeLst.
    try {
      Copy_TQuadTreeNode(*src, *node);
      toNodeLst->Add(node.get());
    } catch (...) {
      Clear_TQuadTreeNode(*node);
      throw;
    }
    node.release();
  }
}

// M2dQueryer and M2dManager are used when objects are filed and leaves split, so they must exist
// by the first insertion.
void M2dQuadTreeManageStartup() { M2dQuadTreeManager = TM2dQuadTreeManager::Create(); }

// Each TQuadTreeRootHolder must be gone before this, because its destructor calls through
// M2dQuadTreeManager.
void M2dQuadTreeManageShutdown() { M2dQuadTreeManager->Free(); }
