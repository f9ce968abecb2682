/*
 * Checks the conversions between point arrays, point lists, linked point chains, caller-sized
 * buffers and line-arc outlines. Most tests start with leftover points in the target, because some
 * conversions append while others replace what is there. Ownership differs too: some lists hold
 * records that must be released, others just hold addresses inside a source array. Buffer
 * conversions must raise ERangeError instead of running past the end.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "M2dChainFixture.h"
#include "math2d/M2dManage.h"
#include "platform/Errors.h"
#include "platform/List.h"

namespace {

using TPairs = std::vector<std::pair<double, double>>;

// Pairs compare by value, so a whole sequence can be checked with one EXPECT_EQ.
TPairs Pairs(const TDynFPoints& a) {
  TPairs v;
  for (const TFPoint& p : a) v.emplace_back(p.X, p.Y);
  return v;
}

// These coordinates are exact in binary, so the round trips can be compared without a tolerance.
const TDynFPoints kTri{{1, 2}, {3.5, -4}, {-6, 7.25}};

TEST(M2dConvert, ArrayListChainRoundTrips) {
  TFPointListOf lst({{9, 9}});
  M2dManager->Convert_TDynFPoints_To_TFPointList(kTri, &lst.List, true);
  EXPECT_EQ(lst.Points(), (TPairs{{9, 9}, {1, 2}, {3.5, -4}, {-6, 7.25}}));  // appended, not emptied

  TDynFPoints back{{0, 0}};
  // Unlike the append above, this direction replaces the target: four points come back and the old
  // {0, 0} is gone.
  M2dManager->Convert_TFPointList_To_TDynFPoints(&lst.List, back);
  EXPECT_EQ(back.size(), 4u);

  TChain chain;
  int32_t num = 0;
  M2dManager->TDynFPointsToTVecPointList(kTri, chain.Head, chain.Tail, num);
  EXPECT_EQ(num, 3);
  TDynFPoints fromChain{{5, 5}};
  M2dManager->Convert_TVecPoints_To_TDynFPoints(chain.Head, chain.Tail, fromChain);
  EXPECT_EQ(Pairs(fromChain), Pairs(kTri));
  // A null head stands for an empty chain and still empties the target.
  M2dManager->Convert_TVecPoints_To_TDynFPoints(nullptr, fromChain);
  EXPECT_TRUE(fromChain.empty());

  TFPointListOf fromChainList;
  M2dManager->Convert_TVecPoints_To_TFPointList(chain.Head, &fromChainList.List);
  EXPECT_EQ(fromChainList.Points(), Pairs(kTri));
  TChain again;
  M2dManager->Convert_TFPointList_To_TVecPoints(&fromChainList.List, again.Head, again.Tail);
  EXPECT_EQ(again.Points(), Pairs(kTri));
}

TEST(M2dConvert, SharedPointersPointIntoTheSource) {
  TDynFPoints pts = kTri;
  TList shared;
  M2dManager->Convert_TDynFPoints_To_TFPointList(pts, &shared, false);
  ASSERT_EQ(shared.Count(), 3);
  // With false the list stores the addresses of the array's own elements. The array must therefore
  // outlive the list's use and must not be resized meanwhile, and the list must never release
  // these entries.
  EXPECT_EQ(shared.Items(1), &pts[1]);
  // The next conversion clears with release, so shared pointers are emptied first, without release.
  shared.Clear();
  std::vector<TFPoint> buffer(20, TFPoint{0, 0});
  buffer[4] = {8, 8};
  // Start index 4 and count 2 select buffer[4] and buffer[5].
  M2dManager->Convert_TConstFPoints_To_TFPoints(TOpenArray<TFPoint>(buffer), 4, 2, &shared, false);
  EXPECT_EQ(shared.Count(), 2);
  EXPECT_EQ(shared.Items(0), &buffer[4]);
  shared.Clear();  // shared pointers: emptied without release
}

TEST(M2dConvert, BufferForms) {
  std::vector<TFPoint> buffer(16, TFPoint{-1, -1});
  int32_t num = -5;
  // Three points written from index 10 fill 10 to 12. The -1 filler at 9 and 13 shows that neither
  // neighbour is touched.
  M2dManager->Convert_TDynFPoints_To_TConstFPoints(kTri, TOpenArray<TFPoint>(buffer), num, 10);
  EXPECT_EQ(num, 3);  // the count, not the last index
  EXPECT_EQ(buffer[9].X, -1);
  EXPECT_EQ(buffer[12].X, -6);
  EXPECT_EQ(buffer[13].X, -1);

  TDynFPoints slice;
  M2dManager->Convert_TConstFPoints_To_TDynFPoints01(TOpenArray<TFPoint>(buffer), 10, 3, slice);
  EXPECT_EQ(Pairs(slice), Pairs(kTri));
  M2dManager->Convert_TConstFPoints_To_TDynFPoints(TOpenArray<TFPoint>(buffer), 2, slice);
  EXPECT_EQ(slice.size(), 2u);
  // An index past the buffer raises and leaves the target as it was.
  EXPECT_THROW(M2dManager->Convert_TConstFPoints_To_TDynFPoints01(TOpenArray<TFPoint>(buffer), 14, 3, slice),
               ERangeError);
  EXPECT_EQ(slice.size(), 2u);
  EXPECT_THROW(M2dManager->Convert_TDynFPoints_To_TConstFPoints(kTri, TOpenArray<TFPoint>(buffer), num, 15),
               ERangeError);

  TChain chain({{7, 7}});
  M2dManager->Convert_TConstFPoints_To_TVecPoints(TOpenArray<TFPoint>(buffer), 0, chain.Head, chain.Tail);
  EXPECT_EQ(chain.Head, nullptr);  // released first, nothing appended
  M2dManager->Convert_TConstFPoints_To_TVecPoints(TOpenArray<TFPoint>(slice), 2, chain.Head, chain.Tail);
  EXPECT_EQ(chain.Points().size(), 2u);

  std::vector<TFPoint> out(2);
  TChain three({{1, 1}, {2, 2}, {3, 3}});
  // Three points do not fit into two places. After the throw num is 2, the capacity of out, so it
  // must not be read as the length of the chain.
  EXPECT_THROW(M2dManager->Convert_TVecPoints_To_TConstFPoints(three.Head, three.Tail, TOpenArray<TFPoint>(out), num),
               ERangeError);
  EXPECT_EQ(num, 2);
}

TEST(M2dConvert, IntegerPointsRoundTiesToEven) {
  TFPointListOf src({{2.5, -0.5}, {3.5, 1.49}});
  TList ints;
  // This entry must vanish: the integer list is emptied before it is filled.
  M2dManager->Add_TPointList(&ints, 99, 99);
  M2dManager->Convert_TFPointList_To_TPointList(&src.List, &ints);
  ASSERT_EQ(ints.Count(), 2);
  // 2.5 goes to 2 and 3.5 to 4, both to the even neighbour, and -0.5 goes to 0. Rounding halves
  // upward would give 3 for the first.
  EXPECT_EQ(static_cast<TPoint*>(ints.Items(0))->X, 2);
  EXPECT_EQ(static_cast<TPoint*>(ints.Items(0))->Y, 0);
  EXPECT_EQ(static_cast<TPoint*>(ints.Items(1))->X, 4);
  TChain chain;
  M2dManager->Convert_TPointList_To_TVecPoints(&ints, chain.Head, chain.Tail);
  EXPECT_EQ(chain.Points(), (TPairs{{2, 0}, {4, 1}}));
  M2dManager->Clear_TPointList(&ints);
}

TEST(M2dConvert, OutlineListFlattensArcsAndKeepsJoints) {
  TList items;
  const TFPoint A{0, -5}, B{10, 0}, C{0, 10};
  M2dManager->Add_TFLineArcList_Point(&items, A, 3);
  M2dManager->Add_TFLineArcList_Point(&items, B, 3);
  M2dManager->Add_TFLineArcList_Arc(&items, B, C, {0, 0}, oCCW);
  // The {1, 1} must be gone afterwards, as p[0] is already the outline's first point.
  TFPointListOf pts({{1, 1}});
  M2dManager->Convert_TFLineArcList_To_TFPointList(&items, &pts.List, nullptr);
  const TPairs p = pts.Points();
  // More than four means A, B, B again, at least one point between the arc's ends, and C; a bare
  // chord from B to C would give just four.
  ASSERT_GT(p.size(), 4u);
  EXPECT_EQ(p[0], (std::pair<double, double>{0, -5}));
  EXPECT_EQ(p[1], (std::pair<double, double>{10, 0}));
  EXPECT_EQ(p[2], (std::pair<double, double>{10, 0}));  // the arc repeats the joint
  EXPECT_EQ(p.back(), (std::pair<double, double>{0, 10}));

  TList lists, outer;
  // outer borrows the same outline twice, so items is released once, at the end of the test. The
  // converted lists are separate and are released through Clear_TFPointListList.
  outer.Add(&items);
  outer.Add(&items);
  M2dManager->Convert_TFLineArcListList_To_TFPointListList(&outer, &lists);
  ASSERT_EQ(lists.Count(), 2);
  EXPECT_EQ(static_cast<TList*>(lists.Items(1))->Count(), int32_t(p.size()));
  M2dManager->Clear_TFPointListList(&lists, true);

  // A laPtNum of 4 is out of range for a record and must raise, not be skipped.
  static_cast<TFLineArc*>(items.Items(0))->laPtNum = 4;
  EXPECT_THROW(M2dManager->Convert_TFLineArcList_To_TFPointList(&items, &pts.List, nullptr), ERangeError);
  M2dManager->Clear_TFLineArcList(&items);
}

TEST(M2dConvert, CompleteVecPolygonInImageOrder) {
  TChain chain({{1, 5}, {4, -2}, {3, 9}});
  TVecPolygon plg{};
  plg.vpPolyHead = chain.Head;
  plg.vpPolyTail = chain.Tail;
  M2dManager->Complete_TVecPolygon(plg);
  // The box is in image order, so Top is the smallest Y (-2) and Bottom the largest (9). The
  // centre is that of the box, (1 + 4) / 2 and (-2 + 9) / 2, not the mean of the vertices.
  EXPECT_EQ(plg.vpMinMax.Left, 1);
  EXPECT_EQ(plg.vpMinMax.Top, -2);
  EXPECT_EQ(plg.vpMinMax.Right, 4);
  EXPECT_EQ(plg.vpMinMax.Bottom, 9);
  EXPECT_EQ(plg.vpCXY.X, 2.5);
  EXPECT_EQ(plg.vpCXY.Y, 3.5);
  TVecPolygon empty{};
  empty.vpCXY = {6, 6};
  M2dManager->Complete_TVecPolygon(empty);
  // Without points there is no box to take a centre from, and the old centre stays.
  EXPECT_EQ(empty.vpCXY.X, 6);
}

}  // namespace
