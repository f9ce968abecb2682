/*
 * Checks how the shared M2dShapeDecoder turns circles, arcs and curve chains into points. Radius
 * and minimum segment count decide the angular step, and that step fixes the exact point counts
 * expected further on. The tests then look at closure, direction, start position and joints, and
 * compare the list-based calls with the buffer-based ones. Decoder settings are global state, so a
 * test that changes one puts it back before it ends.
 */
#include "math2d/M2dShapeDecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "math2d/M2dChainFixture.h"
#include "math2d/M2dEdit.h"
#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Equality within the query service's tolerance, not bit for bit. Tests that need exact values
// compare X and Y directly.
bool Same(const TFPoint& a, const TFPoint& b) { return M2dQueryer->IsEqual_TFPoint(a, b); }

// Every point on the circle, and no chord bulging more than the chord-height tolerance.
void ExpectOnCircleWithinChordHeight(const std::vector<TFPoint>& pts, int32_t n, TFPoint c, double r) {
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_NEAR(std::hypot(pts[size_t(i)].X - c.X, pts[size_t(i)].Y - c.Y), r, 1e-12) << i;
    if (i == 0) continue;
    const double chord = std::hypot(pts[size_t(i)].X - pts[size_t(i - 1)].X, pts[size_t(i)].Y - pts[size_t(i - 1)].Y);
    // The bulge of a chord is r - sqrt(r^2 - (chord / 2)^2). For a chord close to the diameter
    // rounding can push the difference below 0, and the max keeps the root from returning NaN.
    EXPECT_LE(r - std::sqrt(std::max(0.0, r * r - chord * chord / 4)), ArcChordHeightTol + 1e-15) << i;
  }
}

// ---- The segment rule ----

struct TStepCase {
  const char* Name;
  double R;
  int32_t MinCount;
  int32_t Segments;  // round(2 pi / step)
};

class M2dCircleSegmentRule : public testing::TestWithParam<TStepCase> {};

TEST_P(M2dCircleSegmentRule, GivesTheSegmentCount) {
  // The setting outlives the call, so the default of 8 is put back as soon as the step has been
  // read; the point counts in other tests depend on it.
  M2dShapeDecoder->SetMinCircleSegmentCount(GetParam().MinCount);
  const double step = M2dShapeDecoder->CircleSegmentStep(GetParam().R);
  M2dShapeDecoder->SetMinCircleSegmentCount(8);
  // The step needn't divide the turn evenly, hence the rounding to the nearest whole count.
  EXPECT_EQ(std::lround(2 * kPi / step), GetParam().Segments);
}

// The finer of the two rules wins: radius 0.01 yields 28 segments by chord height, so a minimum of
// 8 changes nothing while 64 takes over. At or below a radius of 0.0005 the minimum count alone
// decides, and a minimum of 0 or less acts as 1, a step of a full turn.
INSTANTIATE_TEST_SUITE_P(Radii, M2dCircleSegmentRule,
                         testing::Values(TStepCase{"One", 1, 8, 281}, TStepCase{"Tenth", 0.1, 8, 89},
                                         TStepCase{"Hundredth", 0.01, 8, 28}, TStepCase{"TwoThousandths", 0.002, 8, 12},
                                         TStepCase{"AtTolerance", 0.0005, 8, 8}, TStepCase{"Zero", 0, 8, 8},
                                         TStepCase{"CountWins", 0.01, 64, 64}, TStepCase{"CountZero", 0, 0, 1},
                                         TStepCase{"CountNegative", 0.0001, -3, 1}),
                         [](const auto& i) { return std::string(i.param.Name); });

// ---- Circles ----

TEST(M2dCircleToPolygon, UnitCircleHas284PointsClosedWithTheHalfTurnTwice) {
  std::vector<TFPoint> pts(400);
  int32_t n = -1;
  M2dShapeDecoder->CircleToPolygon(3, -2, 1, TOpenArray<TFPoint>(pts), n, 0, nullptr, oCCW);
  // Each half turn is about 140.5 steps: 141 points at steps 0 to 140, then its exact end, 142 in
  // all. Two halves make 284, which is why indices 141 and 142 coincide.
  ASSERT_EQ(n, 284);
  EXPECT_TRUE(Same(pts[142], pts[141]));
  EXPECT_NEAR(pts[141].X, 2, 1e-15);
  EXPECT_TRUE(Same(pts[283], pts[0]));
  EXPECT_EQ(pts[0].X, 4);
  EXPECT_EQ(pts[0].Y, -2);
  ExpectOnCircleWithinChordHeight(pts, n, {3, -2}, 1);
  // Receives the area the call also reports; only the orientation matters here.
  double area = 0;
  EXPECT_EQ(M2dPolygonManager->GetPolygonOrientation_TConstFPoints(TOpenArray<TFPoint>(pts), 0, n, area), oCCW);
}

TEST(M2dCircleToPolygon, ClockwiseIsTheReverse) {
  std::vector<TFPoint> ccw(400), cw(400);
  int32_t n1 = 0, n2 = 0;
  M2dShapeDecoder->CircleToPolygon(0, 0, 0.1, TOpenArray<TFPoint>(ccw), n1, 0, nullptr, oCCW);
  M2dShapeDecoder->CircleToPolygon(0, 0, 0.1, TOpenArray<TFPoint>(cw), n2, 0, nullptr, oCW);
  ASSERT_EQ(n1, n2);
  // The reversal includes the repeated half-turn and closing points, so index i pairs with n1 - 1
  // - i throughout.
  for (int32_t i = 0; i < n1; ++i) EXPECT_TRUE(Same(cw[size_t(i)], ccw[size_t(n1 - 1 - i)])) << i;
  EXPECT_EQ(cw[0].X, 0.1);
  EXPECT_EQ(cw[size_t(n2 - 1)].X, 0.1);
}

TEST(M2dCircleToPolygon, StartDirectionAndStartIndex) {
  std::vector<TFPoint> pts(400, TFPoint{-9, -9});
  int32_t n = 0;
  // Gives a direction only: it lies 5 above the centre (2, 3), yet the first point is at radius 1,
  // (2, 4).
  const TFPoint start{2, 8};
  M2dShapeDecoder->CircleToPolygon(2, 3, 1, TOpenArray<TFPoint>(pts), n, 5, &start, oCCW);
  EXPECT_EQ(n, 284);
  EXPECT_EQ(pts[4].X, -9);
  EXPECT_NEAR(pts[5].X, 2, 1e-15);
  EXPECT_NEAR(pts[5].Y, 4, 1e-15);
  // The helper indexes from 0, so it gets a copy that begins at the start index.
  ExpectOnCircleWithinChordHeight(std::vector<TFPoint>(pts.begin() + 5, pts.end()), n, {2, 3}, 1);
}

TEST(M2dCircleToPolygon, DegenerateAndFullBuffer) {
  std::vector<TFPoint> pts(10);
  // Preset to a nonzero value to show that a zero radius writes 0 rather than leaving the count
  // alone.
  int32_t n = 7;
  M2dShapeDecoder->CircleToPolygon(0, 0, 0, TOpenArray<TFPoint>(pts), n, 0, nullptr, oCCW);
  EXPECT_EQ(n, 0);
  M2dShapeDecoder->CircleToPolygon(0, 0, std::nan(""), TOpenArray<TFPoint>(pts), n, 0, nullptr, oCCW);
  EXPECT_EQ(n, 0);
  EXPECT_THROW(M2dShapeDecoder->CircleToPolygon(0, 0, 1, TOpenArray<TFPoint>(pts), n, 0, nullptr, oCCW), ERangeError);
  // The circle needs 284 points and the buffer holds 10. The count still reports the points that
  // fitted when the exception was thrown.
  EXPECT_EQ(n, 10);
}

TEST(M2dCircleToPolygon, ListFormMatchesTheBufferForm) {
  std::vector<TFPoint> pts(400);
  int32_t n = 0;
  const TFPoint start{0, -3};
  M2dShapeDecoder->CircleToPolygon(0, 0, 0.5, TOpenArray<TFPoint>(pts), n, 0, &start, oCW);
  // Starts with a point in it: the matching count below shows that the call replaces the contents
  // instead of appending.
  TFPointListOf lst({{1, 1}});
  M2dShapeDecoder->CircleToPolygon_TFPointList(0, 0, 0.5, &lst.List, &start, oCW);
  ASSERT_EQ(lst.List.Count(), n);
  for (int32_t i = 0; i < n; ++i) EXPECT_TRUE(Same(*static_cast<TFPoint*>(lst.List.Get(i)), pts[size_t(i)]));
}

// ---- Arcs ----

struct TArcCase {
  const char* Name;
  TFPoint C, S, E;
  TRotateOrient Orient;
  // A range, because steps are summed in floating point and the last one may land just before or
  // just after the end.
  int32_t MinPoints, MaxPoints;
};

class M2dArcToPolyLine : public testing::TestWithParam<TArcCase> {};

TEST_P(M2dArcToPolyLine, RunsFromStartToEndOnTheCircle) {
  const TArcCase& c = GetParam();
  std::vector<TFPoint> pts(1000);
  int32_t n = 0;
  double h = -1;
  M2dShapeDecoder->ArcToPolyLine02(c.C, c.S, c.E, c.Orient, TOpenArray<TFPoint>(pts), 0, n, &h);
  EXPECT_GE(n, c.MinPoints);
  EXPECT_LE(n, c.MaxPoints);
  EXPECT_TRUE(Same(pts[0], c.S));
  EXPECT_TRUE(Same(pts[size_t(n - 1)], c.E));
  const double r = std::hypot(c.S.X - c.C.X, c.S.Y - c.C.Y);
  ExpectOnCircleWithinChordHeight(pts, n, c.C, r);
  // The turning sense: the second point lies on the arc's side.
  if (n > 2) {
    // Cross product of centre-to-start and centre-to-second-point, positive for a left turn. One
    // step is far less than half a turn, so the sign is unambiguous. With two points the second is
    // the end itself, and the check is skipped.
    const double cross = (c.S.X - c.C.X) * (pts[1].Y - c.C.Y) - (c.S.Y - c.C.Y) * (pts[1].X - c.C.X);
    EXPECT_EQ(cross > 0, c.Orient == oCCW);
  }
  // The list form gives the same points.
  TFPointListOf lst;
  M2dShapeDecoder->ArcToPolyLine_TFPointList(c.C, c.S, c.E, c.Orient, &lst.List, nullptr);
  ASSERT_EQ(lst.List.Count(), n);
  for (int32_t i = 0; i < n; ++i) EXPECT_TRUE(Same(*static_cast<TFPoint*>(lst.List.Get(i)), pts[size_t(i)]));
}

INSTANTIATE_TEST_SUITE_P(
    Arcs, M2dArcToPolyLine,
    testing::Values(
        // 281 segments a turn: a quarter has 71 steps, plus the end.
        TArcCase{"QuarterCCW", {0, 0}, {1, 0}, {0, 1}, oCCW, 72, 72},
        TArcCase{"QuarterCW", {0, 0}, {1, 0}, {0, 1}, oCW, 212, 213},
        TArcCase{"HalfCW", {5, 5}, {5, 6}, {5, 4}, oCW, 141, 142},
        // An end 0.0001 past the start: the short way gives the two ends, the long way the whole arc.
        TArcCase{"ShortChordShortSweep", {0, 0}, {1, 0}, {std::cos(1e-4), std::sin(1e-4)}, oCCW, 2, 2},
        TArcCase{"ShortChordLongSweep", {0, 0}, {std::cos(1e-4), std::sin(1e-4)}, {1, 0}, oCCW, 280, 283}),
    [](const auto& i) { return std::string(i.param.Name); });

TEST(M2dArcToPolyLine, StartEqualToEndIsTheFullCircleFromTheStart) {
  std::vector<TFPoint> arc(400), circle(400);
  int32_t n1 = 0, n2 = 0;
  const TFPoint s{0, 2};
  // The end lies 1e-9 from the start, close enough to count as the same point, so the arc becomes
  // a whole turn instead of a vanishing one.
  M2dShapeDecoder->ArcToPolyLine01({0, 1}, s, {0, 2 + 1e-9}, oCW, TOpenArray<TFPoint>(arc), n1, nullptr);
  M2dShapeDecoder->CircleToPolygon(0, 1, 1, TOpenArray<TFPoint>(circle), n2, 0, &s, oCW);
  ASSERT_EQ(n1, n2);
  EXPECT_NEAR(arc[0].X, 0, 1e-15);
  EXPECT_NEAR(arc[0].Y, 2, 1e-15);
  for (int32_t i = 0; i < n1; ++i) EXPECT_TRUE(Same(arc[size_t(i)], circle[size_t(i)]));
}

TEST(M2dArcToPolyLine, ChainedPiecesDoNotRepeatTheirJoint) {
  std::vector<TFPoint> pts(1000);
  int32_t n1 = 0, n2 = 0;
  M2dShapeDecoder->ArcToPolyLine02({0, 0}, {1, 0}, {0, 1}, oCCW, TOpenArray<TFPoint>(pts), 0, n1, nullptr);
  // Starts writing at n1, right behind the first piece. A quarter alone has 72 points; here the
  // shared joint is left out, and n2 counts just the 71 added.
  M2dShapeDecoder->ArcToPolyLine02({0, 0}, {0, 1}, {-1, 0}, oCCW, TOpenArray<TFPoint>(pts), n1, n2, nullptr);
  EXPECT_EQ(n2, 71);  // the second piece's first point is the first piece's end
  EXPECT_FALSE(Same(pts[size_t(n1)], pts[size_t(n1 - 1)]));
  EXPECT_TRUE(Same(pts[size_t(n1 + n2 - 1)], {-1, 0}));
}

TEST(M2dArcToPolyLine, HalfSegmentLength) {
  std::vector<TFPoint> pts(1000);
  int32_t n = 0;
  double h = -1;
  M2dShapeDecoder->ArcToPolyLine02({0, 0}, {1, 0}, {-1, 0}, oCCW, TOpenArray<TFPoint>(pts), 0, n, &h);
  // With radius 1 the value is sqrt((1 - 0.0005) * 0.0005), about 0.0224.
  EXPECT_DOUBLE_EQ(h, std::sqrt(0.9995 * 0.0005));
  // A radius within the tolerance has no chord rule: 0, not the root of a negative product.
  M2dShapeDecoder->ArcToPolyLine02({0, 0}, {0.0004, 0}, {-0.0004, 0}, oCCW, TOpenArray<TFPoint>(pts), 0, n, &h);
  EXPECT_EQ(h, 0);
  EXPECT_GE(n, 5);  // 8 segments a turn: 4 steps (a fifth when the summed steps fall short of pi), the end
  EXPECT_LE(n, 6);
  // The start coincides with the centre, so the radius is 0 and there is no arc to write.
  M2dShapeDecoder->ArcToPolyLine02({1, 1}, {1, 1}, {2, 2}, oCCW, TOpenArray<TFPoint>(pts), 0, n, &h);
  EXPECT_EQ(n, 0);
}

// ---- Properties and curve chains ----

struct THeightCase {
  const char* Name;
  double In, Stored;
};

class M2dSegmentHeight : public testing::TestWithParam<THeightCase> {};

TEST_P(M2dSegmentHeight, IsClampedAndSharedWithTheEditor) {
  // The setter writes through to this global, which the editor reads as well. It is saved and
  // restored so that later curve tests keep their resolution.
  const double saved = MinCurveSegmentMil;
  M2dShapeDecoder->SetMinCircleSegmentHeightMil(GetParam().In);
  EXPECT_EQ(M2dShapeDecoder->MinCircleSegmentHeightMil(), GetParam().Stored);
  EXPECT_EQ(M2dEditor->GetMinCurveSegmentLengthMil(), GetParam().Stored);
  MinCurveSegmentMil = saved;
}

// Values are clamped to the range 0.5 to 5, and NaN ends up at the lower bound.
INSTANTIATE_TEST_SUITE_P(Values, M2dSegmentHeight,
                         testing::Values(THeightCase{"Zero", 0, 0.5}, THeightCase{"Seven", 7, 5},
                                         THeightCase{"Two", 2, 2}, THeightCase{"NaN", std::nan(""), 0.5}),
                         [](const auto& i) { return std::string(i.param.Name); });

TEST(M2dShapeDecoderFrame, Defaults) {
  // Holds whatever the test order, provided each test that changes the count restores it.
  EXPECT_EQ(M2dShapeDecoder->MinCircleSegmentCount(), 8);
  EXPECT_EQ(M2dShapeDecoder->DataUnit(), uInch);
  EXPECT_EQ(M2dShapeDecoder->UnitFileName(), "M2dShapeDecode");
}

TEST(M2dShapeDecoderCurves, RotationIsNotApplied) {
  PBzPoint head = nullptr, tail = nullptr;
  M2dManager->Add_TBzPointList(head, tail, {0, 0}, {0, 0.01}, {0.01, 0.01}, {0.01, 0});
  std::vector<TFPoint> a(200), b(200);
  int32_t na = 0, nb = 0;
  M2dShapeDecoder->BezierPolyLineToPolyLines(head, tail, 30, TOpenArray<TFPoint>(a), na);
  M2dShapeDecoder->BezierPolyLineToPolyLines(head, tail, 0, TOpenArray<TFPoint>(b), nb);
  // Released before the first ASSERT, since a failing ASSERT returns from the test at once and
  // would leak the chain.
  M2dManager->Release_TBzPointList(head, tail);
  ASSERT_EQ(na, nb);
  ASSERT_GT(na, 2);
  // Angles of 30 and 0 must give the same points; the curve also still ends on its last control
  // point, (0.01, 0), unturned.
  for (int32_t i = 0; i < na; ++i) EXPECT_TRUE(Same(a[size_t(i)], b[size_t(i)]));
  EXPECT_TRUE(Same(a[size_t(na - 1)], {0.01, 0}));

  TChain bs({{0, 0}, {0.01, 0}, {0.01, 0.01}});
  M2dShapeDecoder->BSPlineToPolyLines(bs.Head, bs.Tail, 45, TOpenArray<TFPoint>(a), na);
  EXPECT_GT(na, 2);
  EXPECT_TRUE(Same(a[size_t(na - 1)], {0.01, 0.01}));
  // An empty chain has to write 0 over the count left by the previous curve.
  M2dShapeDecoder->BSPlineToPolyLines(nullptr, nullptr, 0, TOpenArray<TFPoint>(a), na);
  EXPECT_EQ(na, 0);
}

}  // namespace
