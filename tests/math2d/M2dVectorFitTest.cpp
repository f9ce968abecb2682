/*
 * Tests linked point chains and the least-square reduction that runs on them. A chain is built
 * node by node, the fitter reads it from head to tail and writes a second chain, and the test
 * compares points and counts. Input and output must not share nodes, because each belongs to its
 * own fixture object.
 */
#include "math2d/M2dVectorFit.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "math2d/M2dChainFixture.h"
#include "math2d/M2dManage.h"
#include "platform/List.h"
#include "platform/Types.h"

namespace {

using TXY = std::vector<std::pair<double, double>>;

TEST(M2dVecPointList, AddLinksBothWaysAndReleaseEmpties) {
  TChain c({{1, 2}, {3, 4}, {5, 6}});
  ASSERT_NE(c.Head, nullptr);
  EXPECT_EQ(c.Head->prior, nullptr);
  EXPECT_EQ(c.Tail->next, nullptr);
  EXPECT_EQ(c.Head->next->next, c.Tail);
  EXPECT_EQ(c.Tail->prior->prior, c.Head);
  EXPECT_EQ(c.Tail->XY.X, 5);
  EXPECT_EQ(c.Tail->XY.Y, 6);
  // Release has to null both variables, since the fixture still holds them afterwards and must not
  // see freed nodes.
  M2dManager->Release_VecPointList(c.Head, c.Tail);
  EXPECT_EQ(c.Head, nullptr);
  EXPECT_EQ(c.Tail, nullptr);
}

TEST(M2dVecPointList, ClearsPointContainers) {
  TDynDynFPoints polygons{{{0, 0}, {1, 1}}, {{2, 2}}};
  M2dManager->Clear_TDynDynFPoints(polygons);
  EXPECT_TRUE(polygons.empty());
  TList points;
  points.Add(new TPoint{1, 2});
  points.Add(new TPoint{3, 4});
  M2dManager->Clear_TPointList(&points);  // the leak check of the sanitizer build sees the records go
  EXPECT_EQ(points.Count(), 0);
  // A null list is accepted and does nothing.
  M2dManager->Clear_TPointList(nullptr);
}

TEST(M2dVectorFit, ZeroToleranceCopiesTheChain) {
  TChain in({{0, 0}, {1, 5}, {2, 0}, {3, 5}});
  TChain out;
  int32_t pixels = 0, points = 0;
  M2dVectorFitter->FitPolyLines_LeastSquare(in.Head, in.Tail, 0, out.Head, out.Tail, pixels, points);
  EXPECT_EQ(pixels, 4);
  EXPECT_EQ(points, 4);
  EXPECT_EQ(out.Points(), in.Points());
  // Equal points are not enough: the output must consist of new nodes, or two owners would hold
  // the same chain.
  EXPECT_NE(out.Head, in.Head);
}

TEST(M2dVectorFit, StraightChainKeepsBothEndsOfEachStep) {
  std::vector<TFPoint> line;
  for (int x = 0; x < 100; ++x) line.push_back({double(x), 0});
  TChain in(line), out;
  int32_t pixels = 0, points = 0;
  M2dVectorFitter->FitPolyLines_LeastSquare(in.Head, in.Tail, 10, out.Head, out.Tail, pixels, points);
  EXPECT_EQ(pixels, 100);
  // Steps end at 0, 11, 22 and so on up to 99, which is 10 points. The point right after the start
  // of each of the 9 steps is kept too, giving 19.
  EXPECT_EQ(points, 19);
  std::vector<double> xs;
  for (const auto& p : out.Points()) xs.push_back(p.first);
  // Between two kept points the farthest from both ties at either end: the first wins.
  EXPECT_EQ(xs, (std::vector<double>{0, 1, 11, 12, 22, 23, 33, 34, 44, 45, 55, 56, 66, 67, 77, 78, 88, 89, 99}));
}

// The contour is at most about 2.83 across, far below the tolerance of 10, yet it does not
// collapse onto its coinciding ends. Both counts include the repeated start point.
TEST(M2dVectorFit, SmallClosedContourBecomesItsWidestTriangle) {
  TChain in({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}}), out;
  int32_t pixels = 0, points = 0;
  M2dVectorFitter->FitPolyLines_LeastSquare(in.Head, in.Tail, 10, out.Head, out.Tail, pixels, points);
  EXPECT_EQ(out.Points(), (TXY{{0, 0}, {2, 2}, {0, 1}, {0, 0}}));
  EXPECT_EQ(points, 4);
  EXPECT_EQ(pixels, 9);
}

TEST(M2dVectorFit, SinglePointLeavesTheOutputAlone) {
  TChain in({{4, 4}}), mine({{7, 7}});
  // Copies of the pointers go to the fitter, so mine keeps its node and any replacement would show
  // in the comparison.
  PVecPoint head = mine.Head, tail = mine.Tail;
  int32_t pixels = -1, points = -1;
  M2dVectorFitter->FitPolyLines_LeastSquare(in.Head, in.Tail, 10, head, tail, pixels, points);
  EXPECT_EQ(head, mine.Head);
  EXPECT_EQ(tail, mine.Tail);
  EXPECT_EQ(pixels, 1);
  EXPECT_EQ(points, 1);
}

}  // namespace
