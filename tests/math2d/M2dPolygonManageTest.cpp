#include "math2d/M2dPolygonManage.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "math2d/M2dQuery.h"
#include "platform/Types.h"

namespace {

// Points as text, so that NaN rows compare and failures read well.
std::string Text(const TDynFPoints& aPoints) {
  std::string s;
  for (const TFPoint& p : aPoints) s += "(" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")";
  return s;
}

struct THullCase {
  const char* Name;
  TDynFPoints Points;
  bool Result;
  TDynFPoints Hull;
};

class M2dConvexHull : public testing::TestWithParam<THullCase> {};

TEST_P(M2dConvexHull, GivesTheCounterClockwiseHull) {
  TDynFPoints pts = GetParam().Points;
  EXPECT_EQ(M2dPolygonManager->ConvexHull(pts), GetParam().Result);
  EXPECT_EQ(Text(pts), Text(GetParam().Hull));
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, M2dConvexHull,
    testing::Values(
        // The lowest-rightmost corner comes last; the centre and the repeat go.
        THullCase{"SquareWithCentre",
                  {{0, 0}, {2, 2}, {1, 1}, {2, 0}, {0, 2}, {0, 0}},
                  true,
                  {{2, 2}, {0, 2}, {0, 0}, {2, 0}}},
        THullCase{"EdgePointsDropped",
                  {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 0}, {4, 2}, {0, 2}, {2, 4}},
                  true,
                  {{4, 4}, {0, 4}, {0, 0}, {4, 0}}},
        // Every boundary point of a square: the points on one ray from the lowest-rightmost corner
        // (its own column and row) come in no defined order; only the far corners stay.
        THullCase{"WholeBoundary",
                  {{3, 1},
                   {3, 3},
                   {3, 2},
                   {0, 0},
                   {1, 0},
                   {2, 0},
                   {3, 0},
                   {0, 1},
                   {0, 2},
                   {0, 3},
                   {1, 3},
                   {2, 3},
                   {3, 2},
                   {3, 1}},
                  true,
                  {{3, 3}, {0, 3}, {0, 0}, {3, 0}}},
        THullCase{"ThreeStaySorted", {{5, 1}, {0, 0}, {2, 7}}, true, {{0, 0}, {2, 7}, {5, 1}}},
        THullCase{"TwoDistinct", {{1, 1}, {3, 3}, {1, 1}, {1, 1}, {3, 3}}, false, {{1, 1}, {3, 3}}},
        THullCase{"NotFinite", {{0, 0}, {kNaN, 1}, {2, 2}, {3, 0}}, false, {{0, 0}, {kNaN, 1}, {2, 2}, {3, 0}}}),
    [](const testing::TestParamInfo<THullCase>& i) { return i.param.Name; });

TEST(M2dConvexHull, PointsOnOneLineGiveOneOfThemAndTheRightEnd) {
  // All keys are equal, so which point of the line stays first is not fixed.
  TDynFPoints pts{{0, 5}, {3, 5}, {1, 5}, {2, 5}};
  ASSERT_TRUE(M2dPolygonManager->ConvexHull(pts));
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_EQ(pts[0].Y, 5);
  EXPECT_LT(pts[0].X, 3);
  EXPECT_EQ(pts[1].X, 3);
}

TEST(M2dRectOverlap, IntersectedOrInSideTRect) {
  TRect common{-1, -1, -1, -1};
  EXPECT_TRUE(M2dQueryer->IntersectedOrInSide_TRect(Rect(0, 0, 10, 10), Rect(5, 5, 20, 20), &common));
  EXPECT_EQ(common, Rect(5, 5, 10, 10));
  // Touching counts; the common rectangle is then one column wide.
  EXPECT_TRUE(M2dQueryer->IntersectedOrInSide_TRect(Rect(0, 0, 10, 10), Rect(10, 3, 20, 4), &common));
  EXPECT_EQ(common, Rect(10, 3, 10, 4));
  common = Rect(7, 7, 7, 7);
  EXPECT_FALSE(M2dQueryer->IntersectedOrInSide_TRect(Rect(0, 0, 10, 10), Rect(0, 11, 10, 20), &common));
  EXPECT_EQ(common, Rect(7, 7, 7, 7));
  EXPECT_TRUE(M2dQueryer->IntersectedOrInSide_TRect(Rect(0, 0, 10, 10), Rect(2, 2, 3, 3), nullptr));
}

}  // namespace
