#pragma once
// The 2D library's quad trees: objects filed by centre point or by box into the leaves of a tree over
// a rectangle (y up), a leaf that holds too many objects split into four quadrants. Trees are the
// caller's TQuadTreeNode roots; the service keeps only the two split settings, which every tree uses
// (the latest InitialQuadTreeRoot or property setting wins).
//
// Children are numbered 0 lower-left, 1 lower-right, 2 upper-right, 3 upper-left. Object records
// (TQtObject) are owned by the node lists; the caller's objects are never dereferenced.
#include <cstdint>

#include "math2d/M2dTypeDefine.h"
#include "utility/ServiceTemplate.h"

// One filed object. A centre insertion fills ObjCXY (the place of ObjMinMax's Left and Top), a box
// insertion ObjMinMax.
struct TQtObject {
  void* pObj;
  int32_t QtDummy1;
  int32_t QtDummy2;
  union {
    TFPoint ObjCXY;
    TFRect ObjMinMax;
  };
};
using PQtObject = TQtObject*;

// The leaf capacity the path orderings use; 5000 and never changed.
extern int32_t DefaultMaxNodeObjCount;

class TAbstractM2dQuadTreeManager {
 protected:
  virtual ~TAbstractM2dQuadTreeManager() = default;
};

class TM2dQuadTreeManager;
extern TM2dQuadTreeManager* M2dQuadTreeManager;

class TM2dQuadTreeManager : public TAbstractM2dQuadTreeManager,
                            public TService<TM2dQuadTreeManager, &M2dQuadTreeManager> {
  RV_SERVICE(TM2dQuadTreeManager, M2dQuadTreeManager)

 public:
  static constexpr const char* UnitName = "M2dQuadTreeManage";

  // A leaf with more objects than this is split.
  int32_t MaxNodeObjectCount() const { return FMaxNodeObjectCount; }
  void SetMaxNodeObjectCount(int32_t aValue) { FMaxNodeObjectCount = aValue; }
  // A node narrower or lower than this is never split (nor is one without width or height).
  double MinNodeWidth() const { return FMinNodeWidth; }
  void SetMinNodeWidth(double aValue) { FMinNodeWidth = aValue; }
  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(const TRunningProgressProc& aProc) { FOnRunningProgress = aProc; }
  // Receives the lines of GetBottomNodesList.
  const TOnOutputLogInfoProc& OnOutputLogInfo() const { return FOnOutputLogInfo; }
  void SetOnOutputLogInfo(const TOnOutputLogInfoProc& aProc) { FOnOutputLogInfo = aProc; }

  // ---- Building ----
  // Zero-fills the root (a tree it held is not released), sets its box and the shared split settings.
  void InitialQuadTreeRoot(TQuadTreeNode& aQuadTreeRoot, const TFRect& aMinMax, int32_t aMaxNodeObjCount,
                           double aMinNodeWidth);
  // Zero-fills the node and sets its box.
  void Initial_TQuadTreeNode(const TFRect& aMinMax, TQuadTreeNode& aQuadTreeNode);
  // Files the object in every leaf whose box holds objCXY (borders included); a point outside the
  // root's box is filed nowhere. Every node of the tree is visited.
  void AddObject_ByObjCXY(TQuadTreeNode& aQuadTreeRoot, const TFPoint& objCXY, void* pObj, int32_t aQtDummy1,
                          int32_t aQtDummy2);
  // Files the object in every leaf whose box meets objMinMax; a leaf that already holds pObj grows that
  // record's box to the union instead.
  void AddObject_ByObjMinMax(TQuadTreeNode& aQuadTreeRoot, const TFRect& objMinMax, void* pObj, int32_t aQtDummy1,
                             int32_t aQtDummy2);
  // A new block of four children tiling parentMinMax (Left <= Right, Bottom <= Top), each with an empty
  // object list, stored in pNodeChild (a block it held is not released).
  void NewNodeChilds(PQuadTreeNodes& pNodeChild, const TFRect& parentMinMax);

  // ---- Queries (the lists receive pointers to the tree's own nodes) ----
  // The leaves that hold records, depth first; false (nothing logged) without a list.
  bool GetBottomNodesList(TQuadTreeNode& aQuadTreeRoot, TList* aNodesLst);
  // The leaves with records whose subtree boxes meet aMinMax.
  bool Get_TQuadTreeNodeList_IntersectMinMax(TQuadTreeNode& aQuadTreeRoot, const TFRect& aMinMax, TList* aNodesLst);
  // True when no node of the subtree holds a record.
  bool IsEmpty_TQuadTreeNode(const TQuadTreeNode& aNode);
  // The depth (root 1), the number of leaves and the records of all lists (once per list).
  void GetNodeDepthAndNum(const TQuadTreeNode& aNode, int32_t& nodeDepth, int32_t& nodeNum, int32_t& objNum);

  // ---- Release ----
  // Frees every record and the list itself; aDoFreeMemoryBytes is not used (each record goes once).
  void Release_TQtObjectList(TList* qtObjLst, uint32_t aDoFreeMemoryBytes);
  // Frees the node's records, list and children; its box and spare fields stay.
  void Clear_TQuadTreeNode(TQuadTreeNode& aNode);
  void Release_TQuadTreeNode(TQuadTreeNode& aNode);
  void ReleaseQuadTreeRoot(TQuadTreeNode& aNode);
  // Clears the four children and frees the block; nullptr does nothing.
  void Release_PQuadTreeNodes(PQuadTreeNodes& pNodes);
  // For lists of nodes allocated one by one (Copy_TQuadTreeNode_NodeList): each is cleared and freed.
  void Clear_TQuadTreeNodeList(TList* aNodesLst);

  // ---- Copies ----
  // toQt gets frQt's box, copies of its records (appended) and, recursively, of its children.
  void Copy_TQuadTreeNode(const TQuadTreeNode& frQt, TQuadTreeNode& toQt);
  // A new node per source node, a copy of it, appended to toNodeLst.
  void Copy_TQuadTreeNode_NodeList(TList* frNodeLst, TList* toNodeLst);

 private:
  TM2dQuadTreeManager() = default;
  ~TM2dQuadTreeManager() override = default;

  enum class TFiling { ByCentre, ByBox };
  void AddObject(TQuadTreeNode& aNode, TFiling aKind, const TQtObject& aObj);
  void FileIntoNode(TQuadTreeNode& aNode, TFiling aKind, const TQtObject& aObj);
  void SplitNode(TQuadTreeNode& aNode, TFiling aKind);

  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;
  int32_t FMaxNodeObjectCount = 0;
  double FMinNodeWidth = 0;
};

// A root whose tree is released when the scope ends, also through an exception.
struct TQuadTreeRootHolder {
  TQuadTreeNode Root{};
  TQuadTreeRootHolder() = default;
  ~TQuadTreeRootHolder() { M2dQuadTreeManager->ReleaseQuadTreeRoot(Root); }
  TQuadTreeRootHolder(const TQuadTreeRootHolder&) = delete;
  TQuadTreeRootHolder& operator=(const TQuadTreeRootHolder&) = delete;
};

void M2dQuadTreeManageStartup();
void M2dQuadTreeManageShutdown();
