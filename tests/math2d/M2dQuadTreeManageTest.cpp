/*
 * Files objects in a quadtree by centre point or by box, then reads back the leaves, counts and
 * copies. The split limits sit in the shared service, so a test sets them with InitialQuadTreeRoot
 * before it adds objects to its own root. Small hand-made trees pin the rules for borders, splits
 * and ownership, and a random tree is compared with a brute-force search.
 */
#include "math2d/M2dQuadTreeManage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "math2d/M2dManage.h"
#include "platform/List.h"

namespace {

TFRect Box(double aLeft, double aTop, double aRight, double aBottom) {
  return M2dManager->FRect(aLeft, aTop, aRight, aBottom, false);
}

// Closed boxes, y up, exact.
bool Meet(const TFRect& a, const TFRect& b) {
  // The strict comparisons make touching boxes meet: a right edge at 4 against a left edge at 4
  // gives 4 < 4, which is false, so nothing separates them.
  return !(a.Right < b.Left || b.Right < a.Left || a.Top < b.Bottom || b.Top < a.Bottom);
}

// Gives the object pointers in list order, repeats included. A node without a list and one with an
// empty list look the same here.
std::vector<void*> Objects(const TQuadTreeNode& aNode) {
  std::vector<void*> v;
  if (aNode.nodeObjects)
    for (int32_t i = 0; i < aNode.nodeObjects->Count(); ++i)
      v.push_back(static_cast<TQtObject*>(aNode.nodeObjects->Items(i))->pObj);
  return v;
}

// Children run counter-clockwise: 0 lower left, 1 lower right, 2 upper right, 3 upper left.
// nodeChilds must not be null.
TQuadTreeNode& ChildOf(TQuadTreeNode& aNode, int c) { return (*aNode.nodeChilds)[c]; }

std::vector<TQuadTreeNode*> Nodes(const TList& aLst) {
  std::vector<TQuadTreeNode*> v;
  for (int32_t i = 0; i < aLst.Count(); ++i) v.push_back(static_cast<TQuadTreeNode*>(aLst.Items(i)));
  return v;
}

// A tree released at the end of the test; the split settings are the service's own.
class M2dQuadTree : public testing::Test {
 protected:
  TQuadTreeNode Root{};
  // Only the addresses matter: &Tags[k] identifies object k, so the numbers must stay within 0 to
  // 63.
  int Tags[64] = {};

  void TearDown() override {
    M2dQuadTreeManager->ReleaseQuadTreeRoot(Root);
    // The service outlives the test, and a log handler may capture the test's local variables, so
    // it must not stay installed for the next test.
    M2dQuadTreeManager->SetOnOutputLogInfo(nullptr);
  }
  // The 0..8 square, at most 2 objects a leaf, nodes narrower than 1 never split.
  void InitSquare8() { M2dQuadTreeManager->InitialQuadTreeRoot(Root, Box(0, 8, 8, 0), 2, 1); }
  void AddCentre(double x, double y, int aTag) {
    M2dQuadTreeManager->AddObject_ByObjCXY(Root, TFPoint{x, y}, &Tags[aTag], aTag, -aTag);
  }
};

TEST_F(M2dQuadTree, ServiceNameAndSharedSettings) {
  EXPECT_EQ(M2dQuadTreeManager->UnitFileName(), "M2dQuadTreeManage");
  EXPECT_EQ(DefaultMaxNodeObjCount, 5000);
  // The limits are read back without naming a root, so the latest call decides for all trees. It
  // creates neither list nor children.
  M2dQuadTreeManager->InitialQuadTreeRoot(Root, Box(0, 1, 1, 0), 7, 0.5);
  EXPECT_EQ(M2dQuadTreeManager->MaxNodeObjectCount(), 7);
  EXPECT_EQ(M2dQuadTreeManager->MinNodeWidth(), 0.5);
  EXPECT_EQ(Root.nodeObjects, nullptr);
  EXPECT_EQ(Root.nodeChilds, nullptr);
  EXPECT_EQ(Root.nodeMinMax.Top, 1);
}

TEST_F(M2dQuadTree, ThirdCentreSplitsTheRootIntoQuadrants) {
  InitSquare8();
  AddCentre(1, 1, 0);
  AddCentre(7, 1, 1);
  EXPECT_EQ(Root.nodeChilds, nullptr);
  // Two objects fit the limit of 2. The third exceeds it, and the width 8 is not below 1, so the
  // root splits, hands its records down and loses its own list.
  AddCentre(1, 7, 2);
  ASSERT_NE(Root.nodeChilds, nullptr);
  EXPECT_EQ(Root.nodeObjects, nullptr);
  EXPECT_EQ(Objects(ChildOf(Root, 0)), std::vector<void*>{&Tags[0]});
  EXPECT_EQ(Objects(ChildOf(Root, 1)), std::vector<void*>{&Tags[1]});
  EXPECT_TRUE(Objects(ChildOf(Root, 2)).empty());
  EXPECT_EQ(Objects(ChildOf(Root, 3)), std::vector<void*>{&Tags[2]});
  const TFRect& c2 = ChildOf(Root, 2).nodeMinMax;
  EXPECT_EQ(std::vector<double>({c2.Left, c2.Top, c2.Right, c2.Bottom}), std::vector<double>({4, 8, 8, 4}));
  // The moved records keep their tags and point.
  const auto* moved = static_cast<TQtObject*>(ChildOf(Root, 1).nodeObjects->Items(0));
  EXPECT_EQ(moved->QtDummy1, 1);
  EXPECT_EQ(moved->QtDummy2, -1);
  EXPECT_EQ(moved->ObjCXY.X, 7);

  TList leaves;
  // Only leaves that hold something are listed, in child order, so the empty child 2 is absent
  // although leafNum below counts it. The depth counts the root as level 1.
  EXPECT_TRUE(M2dQuadTreeManager->GetBottomNodesList(Root, &leaves));
  EXPECT_EQ(Nodes(leaves), (std::vector<TQuadTreeNode*>{&ChildOf(Root, 0), &ChildOf(Root, 1), &ChildOf(Root, 3)}));
  int32_t depth, leafNum, objNum;
  M2dQuadTreeManager->GetNodeDepthAndNum(Root, depth, leafNum, objNum);
  EXPECT_EQ(depth, 2);
  EXPECT_EQ(leafNum, 4);
  EXPECT_EQ(objNum, 3);
}

struct TBorderCase {
  std::string Name;
  TFPoint XY;
  std::vector<int> Children;
};

class M2dQuadTreeBorder : public M2dQuadTree, public testing::WithParamInterface<TBorderCase> {};

// Child boxes are closed, so neighbours share their border. A centre at (4, 2) lies on the right
// edge of child 0 and the left edge of child 1 and is filed in both; (9, 1) is filed nowhere.
TEST_P(M2dQuadTreeBorder, CentreIsFiledInEveryChildThatHoldsIt) {
  InitSquare8();
  AddCentre(1, 1, 0);
  AddCentre(7, 1, 1);
  AddCentre(1, 7, 2);
  ASSERT_NE(Root.nodeChilds, nullptr);
  // No child holds more than one record yet, so this insertion stays within the limit of 2 and the
  // four lists can be searched directly.
  AddCentre(GetParam().XY.X, GetParam().XY.Y, 5);
  std::vector<int> holding;
  for (int c = 0; c < 4; ++c) {
    const std::vector<void*> held = Objects(ChildOf(Root, c));
    if (std::count(held.begin(), held.end(), &Tags[5])) holding.push_back(c);
  }
  EXPECT_EQ(holding, GetParam().Children);
}

INSTANTIATE_TEST_SUITE_P(Rows, M2dQuadTreeBorder,
                         testing::Values(TBorderCase{"OnVerticalMidLine", {4, 2}, {0, 1}},
                                         TBorderCase{"OnHorizontalMidLine", {2, 4}, {0, 3}},
                                         TBorderCase{"AtCentre", {4, 4}, {0, 1, 2, 3}},
                                         TBorderCase{"InsideUpperRight", {6, 6}, {2}},
                                         TBorderCase{"OnRootCorner", {8, 8}, {2}},
                                         TBorderCase{"OutsideRoot", {9, 1}, {}}),
                         [](const testing::TestParamInfo<TBorderCase>& i) { return i.param.Name; });

TEST_F(M2dQuadTree, OverFullChildSplitsAtNextInsertionElsewhere) {
  InitSquare8();
  AddCentre(1, 1, 0);
  AddCentre(1.5, 1.5, 1);
  AddCentre(2, 2, 2);  // splits the root; child 0 takes all three and stays a leaf for now
  ASSERT_NE(Root.nodeChilds, nullptr);
  EXPECT_EQ(Objects(ChildOf(Root, 0)).size(), 3u);
  EXPECT_EQ(ChildOf(Root, 0).nodeChilds, nullptr);
  AddCentre(7, 7, 3);  // lands in child 2, yet the walk visits child 0 and splits it
  EXPECT_NE(ChildOf(Root, 0).nodeChilds, nullptr);
  int32_t depth, leafNum, objNum;
  // The four new leaves and the other three children make 7. The lower-left quarter, 0..2, again
  // takes all three points, but it is not split in the same insertion, so the depth stops at 3.
  M2dQuadTreeManager->GetNodeDepthAndNum(Root, depth, leafNum, objNum);
  EXPECT_EQ(depth, 3);
  EXPECT_EQ(leafNum, 7);
}

TEST_F(M2dQuadTree, NodeNarrowerThanMinimumNeverSplits) {
  M2dQuadTreeManager->InitialQuadTreeRoot(Root, Box(0, 8, 8, 0), 1, 9);
  for (int k = 0; k < 20; ++k) AddCentre(k % 8, k % 5, k);
  EXPECT_EQ(Root.nodeChilds, nullptr);
  EXPECT_EQ(Objects(Root).size(), 20u);
}

TEST_F(M2dQuadTree, NodeWithoutWidthIsNotSplitEvenWithZeroMinimum) {
  // A vertical line of points: splitting a box without width would copy every record into two
  // children of the same width on every level.
  M2dQuadTreeManager->InitialQuadTreeRoot(Root, Box(3, 40, 3, 0), 1, 0);
  // The width 0 is not less than the minimum 0, so the minimum alone would not prevent the split.
  for (int k = 0; k <= 40; ++k) AddCentre(3, k, k);
  EXPECT_EQ(Root.nodeChilds, nullptr);
  EXPECT_EQ(Objects(Root).size(), 41u);
}

TEST_F(M2dQuadTree, BoxInsertionsOfOneObjectMergeIntoTheUnion) {
  M2dQuadTreeManager->InitialQuadTreeRoot(Root, Box(0, 8, 8, 0), 10, 1);
  M2dQuadTreeManager->AddObject_ByObjMinMax(Root, Box(1, 3, 2, 1), &Tags[0], 4, 5);
  // The same object again: its record's box grows to the smaller left 0.5 and bottom 0.25 and the
  // larger top 3 and right 3, and no second record is added.
  M2dQuadTreeManager->AddObject_ByObjMinMax(Root, Box(0.5, 2, 3, 0.25), &Tags[0], 6, 7);
  ASSERT_EQ(Root.nodeObjects->Count(), 1);
  const auto* rec = static_cast<TQtObject*>(Root.nodeObjects->Items(0));
  const TFRect& b = rec->ObjMinMax;
  EXPECT_EQ(std::vector<double>({b.Left, b.Top, b.Right, b.Bottom}), std::vector<double>({0.5, 3, 3, 0.25}));
  EXPECT_EQ(rec->QtDummy1, 4);  // the first insertion's tags stay
  EXPECT_EQ(Root.nodeIntDummy, 1);
  // A box touching the root only at its corner still meets it.
  M2dQuadTreeManager->AddObject_ByObjMinMax(Root, Box(8, 10, 9, 8), &Tags[1], 0, 0);
  EXPECT_EQ(Root.nodeObjects->Count(), 2);
}

// Random integer boxes in a tree that splits several times: every leaf holds exactly the objects
// whose box meets it, and a box query returns exactly the listed leaves that meet the query box.
TEST_F(M2dQuadTree, BoxFilingAndQueryMatchBruteForce) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pos(0, 63), size(0, 6);
  M2dQuadTreeManager->InitialQuadTreeRoot(Root, Box(0, 64, 64, 0), 4, 1);
  std::vector<TFRect> boxes;
  for (int k = 0; k < 64; ++k) {
    const int l = pos(rng), b = pos(rng);
    // A size of 0 gives boxes without width or height, and the cut at 64 keeps each box inside the
    // root.
    boxes.push_back(Box(l, std::min(64, b + size(rng)), std::min(64, l + size(rng)), b));
    M2dQuadTreeManager->AddObject_ByObjMinMax(Root, boxes.back(), &Tags[k], k, 0);
  }
  TList leafList;
  ASSERT_TRUE(M2dQuadTreeManager->GetBottomNodesList(Root, &leafList));
  const std::vector<TQuadTreeNode*> leaves = Nodes(leafList);
  ASSERT_GT(leaves.size(), 8u);
  int32_t depth, leafNum, objNum;
  M2dQuadTreeManager->GetNodeDepthAndNum(Root, depth, leafNum, objNum);
  EXPECT_GE(depth, 3);
  // Splits leave over-full leaves until the next insertion; check the invariant on all listed leaves.
  for (TQuadTreeNode* leaf : leaves) {
    std::set<void*> expected;
    for (int k = 0; k < 64; ++k)
      if (Meet(boxes[k], leaf->nodeMinMax)) expected.insert(&Tags[k]);
    const std::vector<void*> held = Objects(*leaf);
    EXPECT_EQ(std::set<void*>(held.begin(), held.end()), expected);
    EXPECT_EQ(held.size(), expected.size()) << "an object is filed once per leaf";
  }
  for (int q = 0; q < 50; ++q) {
    const int l = pos(rng), b = pos(rng);
    const TFRect query = Box(l, std::min(64, b + 3 * size(rng)), std::min(64, l + 3 * size(rng)), b);
    TList found;
    const bool any = M2dQuadTreeManager->Get_TQuadTreeNodeList_IntersectMinMax(Root, query, &found);
    std::vector<TQuadTreeNode*> expected;
    for (TQuadTreeNode* leaf : leaves)
      if (Meet(leaf->nodeMinMax, query)) expected.push_back(leaf);
    // The order must match too: found leaves come in the order of GetBottomNodesList. An empty
    // leaf that meets the query is not in leaves, so the query must leave it out as well.
    EXPECT_EQ(Nodes(found), expected);
    EXPECT_EQ(any, !expected.empty());
    // Every object meeting the query is held by a returned leaf.
    std::set<void*> reached;
    // Box and query share a point within the root, and the leaf around that point meets both, so
    // the returned leaves are enough to reach the object.
    for (TQuadTreeNode* leaf : Nodes(found))
      for (void* o : Objects(*leaf)) reached.insert(o);
    for (int k = 0; k < 64; ++k)
      if (Meet(boxes[k], query)) {
        EXPECT_TRUE(reached.count(&Tags[k])) << "box " << k << " query " << q;
      }
  }
}

TEST_F(M2dQuadTree, BottomListOfAFreshRootIsEmptyAndLogged) {
  InitSquare8();
  std::vector<std::string> log;
  M2dQuadTreeManager->SetOnOutputLogInfo([&](const std::string& s) { log.push_back(s); });
  EXPECT_FALSE(M2dQuadTreeManager->GetBottomNodesList(Root, nullptr));
  EXPECT_TRUE(log.empty());
  TList leaves;
  leaves.Add(&Root);  // emptied first
  EXPECT_FALSE(M2dQuadTreeManager->GetBottomNodesList(Root, &leaves));
  EXPECT_EQ(leaves.Count(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"*** Set [ QuadTree Node List ]", "    NodeNum = 0", "  "}));
  EXPECT_FALSE(M2dQuadTreeManager->Get_TQuadTreeNodeList_IntersectMinMax(Root, Box(0, 8, 8, 0), nullptr));
}

TEST_F(M2dQuadTree, EmptinessLooksAtEveryList) {
  InitSquare8();
  EXPECT_TRUE(M2dQuadTreeManager->IsEmpty_TQuadTreeNode(Root));
  AddCentre(20, 20, 0);  // outside: the root gets an empty list only
  ASSERT_NE(Root.nodeObjects, nullptr);
  EXPECT_TRUE(M2dQuadTreeManager->IsEmpty_TQuadTreeNode(Root));
  // The root now has an empty list and four empty children at once, so the answer must come from
  // what the lists hold, not from null pointers.
  M2dQuadTreeManager->NewNodeChilds(Root.nodeChilds, Root.nodeMinMax);
  EXPECT_TRUE(M2dQuadTreeManager->IsEmpty_TQuadTreeNode(Root));
  AddCentre(7, 7, 1);
  EXPECT_FALSE(M2dQuadTreeManager->IsEmpty_TQuadTreeNode(Root));
}

TEST_F(M2dQuadTree, ReleaseKeepsTheBoxAndTheRootCanBeFilledAgain) {
  InitSquare8();
  for (int k = 0; k < 8; ++k) AddCentre(k, k, k);
  Root.nodeFloatDummy = 2.5;
  M2dQuadTreeManager->ReleaseQuadTreeRoot(Root);
  EXPECT_EQ(Root.nodeObjects, nullptr);
  EXPECT_EQ(Root.nodeChilds, nullptr);
  EXPECT_EQ(Root.nodeMinMax.Right, 8);
  EXPECT_EQ(Root.nodeFloatDummy, 2.5);
  // Without children the root is a single leaf again, and its kept box still decides what may
  // enter.
  AddCentre(3, 3, 0);
  EXPECT_EQ(Objects(Root), std::vector<void*>{&Tags[0]});
  PQuadTreeNodes none = nullptr;
  M2dQuadTreeManager->Release_PQuadTreeNodes(none);
  M2dQuadTreeManager->Release_TQtObjectList(nullptr, 0);
}

TEST_F(M2dQuadTree, CopyKeepsChildrenAndRecords) {
  InitSquare8();
  AddCentre(1, 1, 0);
  AddCentre(7, 1, 1);
  AddCentre(1, 7, 2);
  // The centre point is filed in all four children, so the address check below runs for each of
  // them.
  AddCentre(4, 4, 3);
  TQuadTreeNode copy{};
  M2dQuadTreeManager->Copy_TQuadTreeNode(Root, copy);
  ASSERT_NE(copy.nodeChilds, nullptr);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(Objects(ChildOf(copy, c)), Objects(ChildOf(Root, c))) << c;
    EXPECT_EQ(ChildOf(copy, c).nodeMinMax.Left, ChildOf(Root, c).nodeMinMax.Left);
    if (ChildOf(copy, c).nodeObjects && ChildOf(copy, c).nodeObjects->Count() > 0) {
      // The copy needs records of its own: the two trees are released separately, so a shared
      // record would be freed twice.
      EXPECT_NE(ChildOf(copy, c).nodeObjects->Items(0), ChildOf(Root, c).nodeObjects->Items(0));
    }
  }
  int32_t d1, n1, o1, d2, n2, o2;
  M2dQuadTreeManager->GetNodeDepthAndNum(Root, d1, n1, o1);
  M2dQuadTreeManager->GetNodeDepthAndNum(copy, d2, n2, o2);
  EXPECT_EQ(std::vector<int32_t>({d1, n1, o1}), std::vector<int32_t>({d2, n2, o2}));
  M2dQuadTreeManager->ReleaseQuadTreeRoot(copy);

  // Node-list copies are separate nodes, released with Clear_TQuadTreeNodeList (LSan checks it).
  TList leaves, copies;
  M2dQuadTreeManager->GetBottomNodesList(Root, &leaves);
  M2dQuadTreeManager->Copy_TQuadTreeNode_NodeList(&leaves, &copies);
  ASSERT_EQ(copies.Count(), leaves.Count());
  for (int32_t i = 0; i < copies.Count(); ++i)
    EXPECT_EQ(Objects(*static_cast<TQuadTreeNode*>(copies.Items(i))),
              Objects(*static_cast<TQuadTreeNode*>(leaves.Items(i))));
  // Frees the copied nodes, which no tree owns. The list leaves refers to nodes inside Root and
  // must not be cleared this way.
  M2dQuadTreeManager->Clear_TQuadTreeNodeList(&copies);
  EXPECT_EQ(copies.Count(), 0);
}

TEST_F(M2dQuadTree, CopyOntoItselfAddsEachRecordOnce) {
  InitSquare8();
  AddCentre(1, 1, 0);
  AddCentre(2, 2, 1);
  // Source and target are one list, so the copying must not chase its own additions. The result
  // has 4 records against a limit of 2, yet the root stays a leaf: copying does not split.
  M2dQuadTreeManager->Copy_TQuadTreeNode(Root, Root);
  EXPECT_EQ(Objects(Root), (std::vector<void*>{&Tags[0], &Tags[1], &Tags[0], &Tags[1]}));
}

}  // namespace
