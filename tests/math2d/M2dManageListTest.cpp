/*
 * Tests how M2dManager handles lists, arrays and linked chains: packing points into line-arc
 * items, adding, copying and deleting records, clearing lists with what they own, and editing and
 * reversing chains. Ownership runs through the tests: a list holds raw pointers, and a flag or the
 * choice of clear call decides whether records are released or merely dropped. A small chain
 * wrapper releases its own nodes and compares its links in both directions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "utility/UtyDataManage.h"

// Exact point equality for the expectations (found by argument-dependent lookup in the global namespace).
inline bool operator==(const TFPoint& a, const TFPoint& b) { return a.X == b.X && a.Y == b.Y; }

namespace {

using TPts = std::vector<TFPoint>;

// Turns each item into the vector of its first laPtNum points, so whole lists can be compared at
// once and unused slots of laPoints stay out.
std::vector<TPts> PointItems(TList& aLnArcLst) {
  std::vector<TPts> items;
  for (int32_t i = 0; i < aLnArcLst.Count(); ++i) {
    const auto* it = static_cast<const TFLineArc*>(aLnArcLst.Items(i));
    items.emplace_back(it->laPoints, it->laPoints + it->laPtNum);
  }
  return items;
}

// ---- Packing points into line-arc items ----

const TFPoint A{0, 0}, B{1, 0}, C{1, 1}, D{0, 1};

struct TPackCase {
  const char* Name;
  int32_t MaxPtNum;
  TPts Input;
  std::vector<TPts> Items;
};
void PrintTo(const TPackCase& c, std::ostream* os) { *os << c.Name; }

class PackPoints : public testing::TestWithParam<TPackCase> {};

TEST_P(PackPoints, ItemsHoldAtMostThreeAndSkipRepeats) {
  const TPackCase& c = GetParam();
  TList lst;
  for (const TFPoint& p : c.Input) M2dManager->Add_TFLineArcList_Point(&lst, p, c.MaxPtNum);
  EXPECT_EQ(PointItems(lst), c.Items);
  M2dManager->Clear_TFLineArcList(&lst);
}

// A point is compared with the last stored one before the room in the item is considered: with a
// cap of 1, the second A neither joins the full item nor opens another. Only neighbours count, so
// in AboveThreeIsThree the final A is stored again after D. A cap of 10 is cut to 3 points.
INSTANTIATE_TEST_SUITE_P(M2dManageList, PackPoints,
                         testing::Values(TPackCase{"ThreePerItem", 3, {A, B, B, C, D}, {{A, B, C}, {D}}},
                                         TPackCase{"OnePerDistinctPoint", 1, {A, A, B, B, C}, {{A}, {B}, {C}}},
                                         TPackCase{"TwoPerItem", 2, {A, B, C, C, D}, {{A, B}, {C, D}}},
                                         TPackCase{"AboveThreeIsThree", 10, {A, B, C, D, A}, {{A, B, C}, {D, A}}},
                                         TPackCase{
                                             "RepeatWithinToleranceSkipped", 3, {A, TFPoint{1e-9, 0}, B}, {{A, B}}}),
                         [](const testing::TestParamInfo<TPackCase>& info) { return std::string(info.param.Name); });

TEST(M2dManageList, PackingAfterAnArcStartsAnItemAndBadCountsRaise) {
  TList lst;
  M2dManager->Add_TFLineArcList_Point(&lst, A, 3);
  M2dManager->Add_TFLineArcList_Arc(&lst, A, B, C, oCW);
  // The last item is now an arc, which takes no packed points, so this call must open a third item
  // and not go back to the first, which still has room.
  M2dManager->Add_TFLineArcList_Point(&lst, A, 3);
  ASSERT_EQ(lst.Count(), 3);
  const auto* arc = static_cast<const TFLineArc*>(lst.Items(1));
  EXPECT_EQ(arc->laType, laArc);
  EXPECT_EQ(arc->laArcCXY, C);
  EXPECT_EQ(arc->laArcOrient, oCW);
  EXPECT_EQ(arc->lnW, 0);
  EXPECT_THROW(M2dManager->Add_TFLineArcList_Point(&lst, B, 0), ERangeError);
  // A point item with a count of 0 has no last point to compare with; the call must raise instead
  // of reading in front of the array.
  static_cast<TFLineArc*>(lst.Last())->laPtNum = 0;
  EXPECT_THROW(M2dManager->Add_TFLineArcList_Point(&lst, B, 3), ERangeError);
  M2dManager->Add_TFLineArcList_Point(nullptr, B, 3);
  M2dManager->Clear_TFLineArcList(&lst);
}

// ---- Adding, copying and deleting records ----

TEST(M2dManageList, XYSortListSkipsARepeatOnlyWhenAsked) {
  TList lst;
  M2dManager->Add_TXYSortList(&lst, A, true);
  M2dManager->Add_TXYSortList(&lst, TFPoint{0, 5e-9}, true);
  EXPECT_EQ(lst.Count(), 1);
  M2dManager->Add_TXYSortList(&lst, TFPoint{0, 5e-9}, false);
  EXPECT_EQ(lst.Count(), 2);
  EXPECT_EQ(static_cast<PXYSortItem>(lst.Last())->RowNo, 0);
  M2dManager->Clear_TXYSortList(&lst);
}

TEST(M2dManageList, CopiesAppendOwnedOrSharedRecords) {
  TList src, owned, shared;
  M2dManager->Add_TFPointList(&src, 1, 2);
  M2dManager->Add_TFPointList(&src, TFPoint{3, 4});
  M2dManager->Add_TFPointList(&owned, 9, 9);
  M2dManager->Copy_TFPointList(&src, &owned, true);
  // With false the target receives the very pointers of src, so only one of the two lists may
  // release them; src does so at the end, after shared has been emptied.
  M2dManager->Copy_TFPointList(&src, &shared, false);
  ASSERT_EQ(owned.Count(), 3);  // appended, not replaced
  EXPECT_NE(owned.Items(1), src.Items(0));
  EXPECT_EQ(*static_cast<PFPoint>(owned.Items(2)), (TFPoint{3, 4}));
  EXPECT_EQ(shared.Items(1), src.Items(1));
  M2dManager->Clear_TFPointList(&shared, false);  // shared pointers: not released here
  M2dManager->Clear_TFPointList(&owned, true);
  M2dManager->Clear_TFPointList(&src, true);

  TList ints, intsCopy, treks, treksCopy;
  M2dManager->Add_TPointList(&ints, -1, 7);
  M2dManager->Copy_TPointList(&ints, &intsCopy, true);
  EXPECT_EQ(*static_cast<TPoint*>(intsCopy.Items(0)), (TPoint{-1, 7}));
  M2dManager->Clear_TPointList(&ints);
  M2dManager->Clear_TPointList(&intsCopy);
  const TXyTrek trek{{1, 2}, 3.5, 4, nullptr};
  UtyDataManager->AddData(&treks, &trek, sizeof trek);
  treks.Add(nullptr);  // a hole is copied as a hole and skipped by the clear
  M2dManager->Copy_TXyTrekList(&treks, &treksCopy);
  EXPECT_EQ(static_cast<PXyTrek>(treksCopy.Items(0))->trkLength, 3.5);
  EXPECT_EQ(treksCopy.Items(1), nullptr);
  M2dManager->Clear_TXyTrekList(&treks);
  M2dManager->Clear_TXyTrekList(&treksCopy);
}

TEST(M2dManageList, ArrayCopiesEmptyTheTargetAndSurviveSelfCopy) {
  const TDynDynFPoints polygons{{A}, {B, C}, {D, A, B}};
  TDynDynFPoints out{{D}};
  // The flag reverses the order of the polygons, not of the points within them: {D, A, B} comes
  // first but keeps its own order.
  M2dManager->Copy_TDynDynFPoints(polygons, out, true);
  EXPECT_EQ(out, (TDynDynFPoints{{D, A, B}, {B, C}, {A}}));
  // Source and target are one array here. Emptying the target before reading the source would lose
  // the data; a second reversal must bring back the first order.
  M2dManager->Copy_TDynDynFPoints(out, out, true);
  EXPECT_EQ(out, polygons);
  TDynFPoints pts{A, B};
  M2dManager->Copy_TDynFPoints(pts, pts);
  EXPECT_EQ(pts, (TDynFPoints{A, B}));
  TDynFPoints copy{C, C, C};
  M2dManager->Copy_TDynFPoints(pts, copy);
  EXPECT_EQ(copy, pts);
  TDynFLines lines(2), linesCopy;
  lines[1].x2 = 5;
  M2dManager->Copy_TDynFLines(lines, linesCopy);
  EXPECT_EQ(linesCopy.at(1).x2, 5);
  TDynDynPoints ip{{TPoint{1, 1}}};
  M2dManager->Clear_TDynDynPoints(ip);
  M2dManager->Clear_TDynFLines(linesCopy);
  M2dManager->Clear_TDynFPoints(copy);
  EXPECT_TRUE(ip.empty() && linesCopy.empty() && copy.empty());
}

TEST(M2dManageList, DeletePointsInsideARectangle) {
  TList lst;
  for (const TFPoint& p : {TFPoint{0, 0}, TFPoint{5, 5}, TFPoint{5, 6}, TFPoint{9, 9}})
    M2dManager->Add_TFPointList(&lst, p);
  // Here y runs from 6 down to 4. Point (5, 5) is inside and (5, 6) lies on the border, which
  // counts as inside, so both go.
  M2dManager->Delete_TFPointList(&lst, TFRect{4, 6, 6, 4}, true);
  ASSERT_EQ(lst.Count(), 2);
  EXPECT_EQ(*static_cast<PFPoint>(lst.Items(1)), (TFPoint{9, 9}));
  M2dManager->Clear_PFPointList(&lst);
}

struct TRectDeleteCase {
  const char* Name;
  int Kind;  // 0 by point from begin, 1 by point from end, 2 by rectangle, 3 by index, 4 by pointer
  std::vector<int32_t> LeftLefts;
};
void PrintTo(const TRectDeleteCase& c, std::ostream* os) { *os << c.Name; }

class DeleteRects : public testing::TestWithParam<TRectDeleteCase> {};

TEST_P(DeleteRects, RemovesAndReleasesTheChosenRectangles) {
  TList lst;
  // Image order; the first two both contain (5, 5), the third only touches (10, 10)-(20, 20).
  for (const TRect& r : {TRect{0, 0, 10, 10}, TRect{4, 4, 6, 6}, TRect{20, 0, 30, 10}, TRect{40, 40, 50, 50}})
    M2dManager->Add_TRectList(&lst, r);
  switch (GetParam().Kind) {
    case 0: M2dManager->Delete_TRectList(&lst, TPoint{5, 5}, true); break;
    case 1: M2dManager->Delete_TRectList(&lst, TPoint{5, 5}, false); break;
    case 2: M2dManager->Delete_TRectList(&lst, TRect{10, 10, 20, 20}); break;
    case 3:
      M2dManager->Delete_TRectList(&lst, 7);
      M2dManager->Delete_TRectList(&lst, 2);
      break;
    default: {
      TRect stranger{};
      // The pointer to a local rectangle is not in the list, so nothing may be removed; releasing
      // a stack object as a record would corrupt the heap.
      M2dManager->Delete_TRectList(&lst, &stranger);
      M2dManager->Delete_TRectList(&lst, static_cast<TRect*>(lst.Items(3)));
    }
  }
  std::vector<int32_t> lefts;
  for (int32_t i = 0; i < lst.Count(); ++i) lefts.push_back(static_cast<TRect*>(lst.Items(i))->Left);
  EXPECT_EQ(lefts, GetParam().LeftLefts);
  M2dManager->Clear_TRectList(&lst);
}

// For the point (5, 5), the search from the front meets the rectangle at 0 first, the one from the
// end the rectangle at 4, and one rectangle is removed per call. By rectangle, all that touch go:
// the first shares corner (10, 10) and the third corner (20, 10) with the given one.
INSTANTIATE_TEST_SUITE_P(M2dManageList, DeleteRects,
                         testing::Values(TRectDeleteCase{"ByPointFromBegin", 0, {4, 20, 40}},
                                         TRectDeleteCase{"ByPointFromEnd", 1, {0, 20, 40}},
                                         TRectDeleteCase{"ByTouchingRectangle", 2, {4, 40}},
                                         TRectDeleteCase{"ByIndex", 3, {0, 4, 40}},
                                         TRectDeleteCase{"ByPointer", 4, {0, 4, 20}}),
                         [](const testing::TestParamInfo<TRectDeleteCase>& info) {
                           return std::string(info.param.Name);
                         });

// Every releasing clear, on the kind of list it is for; the leak check of the sanitizer build sees
// every record, chain and inner list go.
TEST(M2dManageList, ReleasingClearsFreeWhatTheListsOwn) {
  TList polygons, groups, intLists, ptLists, arcLists, arcs, rects, fRects, minMax, lines;
  auto* poly = static_cast<TVecPolygon*>(NewRecord(sizeof(TVecPolygon)));
  *poly = TVecPolygon{};
  M2dManager->Add_VecPointList(poly->vpPolyHead, poly->vpPolyTail, 1, 2);
  M2dManager->Add_VecPointList(poly->vpPolyHead, poly->vpPolyTail, 3, 4);
  polygons.Add(poly);
  const TObjGroup group{{}, 1, new TList()};
  group.grpObjList->Add(&polygons);  // objects are not the group's
  UtyDataManager->AddData(&groups, &group, sizeof group);
  auto* ints = new TList();
  // The slot holds the number 42 itself, not an address, so the clear may free the inner list but
  // must not treat its entries as records.
  ints->Add(reinterpret_cast<void*>(intptr_t{42}));
  intLists.Add(ints);
  auto* pts = new TList();
  M2dManager->Add_TFPointList(pts, 1, 1);
  ptLists.Add(pts);
  ptLists.Add(nullptr);
  auto* la = new TList();
  M2dManager->Add_TFLineArcList_Point(la, A, 3);
  arcLists.Add(la);
  const TFArc arc{A, B, C, oCCW};
  UtyDataManager->AddData(&arcs, &arc, sizeof arc);
  M2dManager->Add_TRectList(&rects, TRect{0, 0, 1, 1});
  UtyDataManager->AddData(&fRects, &ZeroFRect, sizeof(TFRect));
  const TMinMaxSortItem mm{{}, 0, -1, 2.5};
  UtyDataManager->AddData(&minMax, &mm, sizeof mm);
  const TFLine line{};
  UtyDataManager->AddData(&lines, &line, sizeof line);

  M2dManager->Clear_TVecPolygonsList(&polygons);
  M2dManager->Clear_TObjGroupList(&groups);
  M2dManager->Clear_TIntIntList(&intLists);
  M2dManager->Clear_TFPointListList(&ptLists, true);
  M2dManager->Clear_TFLineArcListList(&arcLists);
  M2dManager->Clear_TArcList(&arcs);
  M2dManager->Clear_TRectList(&rects);
  M2dManager->Clear_PFRectList(&fRects);
  M2dManager->Clear_TMinMaxSortList(&minMax);
  M2dManager->Clear_TFLinesList(&lines, true);
  for (TList* l : {&polygons, &groups, &intLists, &ptLists, &arcLists, &arcs, &rects, &fRects, &minMax, &lines})
    EXPECT_EQ(l->Count(), 0);
  TList values;
  values.Add(reinterpret_cast<void*>(intptr_t{3}));
  M2dManager->Clear_TIntList(&values);
  M2dManager->Clear_TIntList(nullptr);
  EXPECT_EQ(values.Count(), 0);
}

// ---- Chains ----

struct TVecChain {
  PVecPoint Head = nullptr;
  PVecPoint Tail = nullptr;
  // Releasing in the destructor also covers a test left early by a failed ASSERT. A copy of this
  // struct would release the same nodes twice, so pass it by reference.
  ~TVecChain() { M2dManager->Release_VecPointList(Head, Tail); }
  // Reads the chain by next from the head and by prior from the tail and expects the same points.
  // An edit that repairs only one direction, or leaves Tail stale, fails here even if the forward
  // order looks right.
  TPts Points() const {
    TPts v;
    for (PVecPoint p = Head; p; p = p->next) v.push_back(p->XY);
    TPts back;
    for (PVecPoint p = Tail; p; p = p->prior) back.insert(back.begin(), p->XY);
    EXPECT_EQ(v, back);
    return v;
  }
};

TEST(M2dManageList, ChainInsertDeleteAppendAndReverse) {
  TVecChain c;
  for (const TFPoint& p : {A, B, C}) M2dManager->Add_VecPointList(c.Head, c.Tail, p.X, p.Y);
  // The new node goes in front of the given one, so naming the tail turns A, B, C into A, B, D, C
  // and leaves C as tail. A null position, as in the next call, inserts nothing.
  M2dManager->Insert_VecPointList(c.Head, c.Tail, c.Tail, D.X, D.Y);
  M2dManager->Insert_VecPointList(c.Head, c.Tail, nullptr, D.X, D.Y);
  EXPECT_EQ(c.Points(), (TPts{A, B, D, C}));
  TVecChain other;
  M2dManager->Add_VecPointList(other.Head, other.Tail, 7, 7);
  M2dManager->Delete_VecPointList(c.Head, c.Tail, other.Head);  // not a node of this chain
  M2dManager->Delete_VecPointList(c.Head, c.Tail, c.Head->next);
  EXPECT_EQ(c.Points(), (TPts{A, D, C}));
  // Source and target are the same chain, so the walk has to stop at the node that was the tail at
  // the start; following next to null would chase the nodes being added.
  M2dManager->Append_VecPointList(c.Head, c.Tail, c.Head);  // onto itself: copied once
  EXPECT_EQ(c.Points(), (TPts{A, D, C, A, D, C}));
  M2dManager->Reverse_PVecPointList(c.Head, c.Tail);
  EXPECT_EQ(c.Points(), (TPts{C, D, A, C, D, A}));
  M2dManager->SwapTVecPoint(*c.Head, *c.Tail);
  EXPECT_EQ(c.Points(), (TPts{A, D, A, C, D, C}));
  TVecChain copy;
  M2dManager->Copy_TVecPoints(c.Head, c.Tail, copy.Head, copy.Tail);
  EXPECT_EQ(copy.Points(), c.Points());
}

TEST(M2dManageList, GetVecPointListCopiesKeepTheirLinksIntoTheChain) {
  TVecChain c;
  for (const TFPoint& p : {A, B}) M2dManager->Add_VecPointList(c.Head, c.Tail, p.X, p.Y);
  TList copies, nodes;
  M2dManager->Get_VecPointList(c.Head, c.Tail, &copies, true);
  M2dManager->Get_VecPointList(c.Head, c.Tail, &nodes, false);
  ASSERT_EQ(copies.Count(), 2);
  EXPECT_NE(copies.Items(0), c.Head);
  // A copied node keeps the next pointer of its original, so it leads into c's chain and not to
  // the other copy. The copies must be treated as separate records and freed through their list.
  EXPECT_EQ(static_cast<PVecPoint>(copies.Items(0))->next, c.Tail);
  EXPECT_EQ(nodes.Items(1), c.Tail);
  M2dManager->Clear_PFPointList(&copies);
}

// Cubic Bezier point at t.
TFPoint Bezier(const TBzPoint& s, double t) {
  const double u = 1 - t;
  // Bernstein weights, which add up to 1; t = 0 gives XY1 and t = 1 gives XY2. At t = 0.5 they are
  // 1/8, 3/8, 3/8 and 1/8, so the first curve of the test below passes through (1.125, 2).
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return TFPoint{a * s.XY1.X + b * s.CP1.X + c * s.CP2.X + d * s.XY2.X,
                 a * s.XY1.Y + b * s.CP1.Y + c * s.CP2.Y + d * s.XY2.Y};
}

TEST(M2dManageList, ReversedBezierChainTracesTheSameCurveBackwards) {
  PBzPoint head = nullptr, tail = nullptr;
  M2dManager->Add_TBzPointList(head, tail, A, TFPoint{0, 2}, TFPoint{2, 3}, TFPoint{3, 1});
  M2dManager->Add_TBzPointList(head, tail, TFPoint{3, 1}, TFPoint{4, -1}, TFPoint{6, 0}, TFPoint{7, 2});
  std::vector<TFPoint> forward;
  for (PBzPoint p = head; p; p = p->next)
    for (int k = 0; k <= 10; ++k) forward.push_back(Bezier(*p, k / 10.0));
  // Reversing has to change the order of the segments and, within each, swap both end points and
  // both control points. The new head is therefore the old second segment, starting at (7, 2) with
  // control point (6, 0).
  M2dManager->Reverse_PBzPointList(head, tail);
  EXPECT_EQ(head->XY1, (TFPoint{7, 2}));
  EXPECT_EQ(head->CP1, (TFPoint{6, 0}));
  EXPECT_EQ(tail->XY2, A);
  std::vector<TFPoint> backward;
  for (PBzPoint p = head; p; p = p->next)
    for (int k = 0; k <= 10; ++k) backward.push_back(Bezier(*p, k / 10.0));
  ASSERT_EQ(backward.size(), forward.size());
  for (size_t k = 0; k < forward.size(); ++k) {
    // Two segments of 11 samples give 22 points, and backward sample k must meet forward sample 21
    // - k. The parameters k/10 and 1 - k/10 may differ in the last bits, hence the tolerance.
    EXPECT_NEAR(backward[k].X, forward[forward.size() - 1 - k].X, 1e-12);
    EXPECT_NEAR(backward[k].Y, forward[forward.size() - 1 - k].Y, 1e-12);
  }
  M2dManager->Release_TBzPointList(head, tail);
  EXPECT_EQ(tail, nullptr);

  PNurbControlPoint nh = nullptr, nt = nullptr;
  M2dManager->Add_TNurbControlPointList(nh, nt, 1, 2, 0.5);
  M2dManager->Add_TNurbControlPointList(nh, nt, 3, 4, 2);
  EXPECT_EQ(nt->nbCtrlWeight, 2);
  EXPECT_EQ(nt->prior, nh);
  M2dManager->Release_TNurbControlPointList(nh, nt);
  EXPECT_EQ(nh, nullptr);
}

}  // namespace
