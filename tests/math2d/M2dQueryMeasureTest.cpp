/*
 * Checks the measuring half of the 2D library: point-to-segment distance, rectangle containment
 * and overlap, closest points, orientation and arc centres. Fixed tables and single cases pin the
 * edge behaviour, while seeded random loops compare results with an independent answer, taken from
 * integer arithmetic, Boost.Geometry or a closed formula. Calls go through the shared M2dManager
 * and M2dQueryer objects, and results come back as return values, reference parameters or optional
 * pointers. Rectangles appear in two vertical orders, y-up (Top is the larger y) and image order
 * (Top is the smaller y), so the order passed must match the flag or the method used.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>

#include "math2d/M2dBoostRef.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"

namespace {

// Comparisons with NaN are false, so a NaN input reveals whether a method tests for acceptance or
// for rejection.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- Point to segment: the foot-point table ----

struct TFootCase {
  // One segment S to E and one point P with the expected results. Touch is the nearest point of
  // the segment; Foot is the perpendicular projection, which may lie outside the segment when the
  // segment is slanted.
  const char* Name;
  TFPoint S, E, P;
  double Dist;
  TFPoint Touch, Foot;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead of
// its raw bytes.
void PrintTo(const TFootCase& c, std::ostream* os) { *os << c.Name; }

class FootPoints : public testing::TestWithParam<TFootCase> {};

TEST_P(FootPoints, DistanceNearestAndFootPoint) {
  const TFootCase& c = GetParam();
  double tx, ty, dist, fx, fy;
  // The last five arguments are outputs: the nearest point, the distance, then the foot point.
  M2dManager->DistanceL2P(c.S.X, c.S.Y, c.E.X, c.E.Y, c.P.X, c.P.Y, tx, ty, dist, fx, fy);
  EXPECT_NEAR(dist, c.Dist, 1e-12);
  EXPECT_NEAR(tx, c.Touch.X, 1e-12);
  EXPECT_NEAR(ty, c.Touch.Y, 1e-12);
  EXPECT_NEAR(fx, c.Foot.X, 1e-12);
  EXPECT_NEAR(fy, c.Foot.Y, 1e-12);
  // The projection form measures the same squared distance.
  EXPECT_NEAR(M2dManager->DistanceSquare_L2P(c.S, c.E, c.P), c.Dist * c.Dist, 1e-9);
}

// SlantedBeforeStartFootUnclamped is the row that separates the two points: t = (10*-10 + 10*0) /
// 200 = -0.5, so Foot is (-5, -5) while Touch stays at the start (0, 0), 10 away from P.
// OnTheLineBeyond expects the clamped point for both, although the projection would be (8, 4). The
// names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    M2dQueryMeasure, FootPoints,
    testing::Values(TFootCase{"HorizontalAbove", {0, 0}, {10, 0}, {5, 5}, 5, {5, 0}, {5, 0}},
                    TFootCase{"HorizontalBeyondEnd", {0, 0}, {10, 0}, {15, 5}, std::sqrt(50.0), {10, 0}, {10, 0}},
                    TFootCase{"VerticalBelowStart", {2, 0}, {2, 10}, {5, -4}, 5, {2, 0}, {2, 0}},
                    TFootCase{"VerticalBeside", {2, 10}, {2, 0}, {-1, 4}, 3, {2, 4}, {2, 4}},
                    TFootCase{"SlantedBeyondEnd", {0, 0}, {10, 10}, {20, 0}, std::sqrt(200.0), {10, 10}, {10, 10}},
                    TFootCase{"SlantedAbove", {0, 0}, {10, 10}, {0, 10}, std::sqrt(50.0), {5, 5}, {5, 5}},
                    TFootCase{"SlantedBeforeStartFootUnclamped", {0, 0}, {10, 10}, {-10, 0}, 10, {0, 0}, {-5, -5}},
                    TFootCase{"SlantedReversed", {10, 10}, {0, 0}, {-10, 0}, 10, {0, 0}, {-5, -5}},
                    TFootCase{"OnTheLineInside", {0, 0}, {4, 2}, {2, 1}, 0, {2, 1}, {2, 1}},
                    TFootCase{"OnTheLineBeyond", {0, 0}, {4, 2}, {8, 4}, std::sqrt(20.0), {4, 2}, {4, 2}},
                    TFootCase{"Degenerate", {3, 3}, {3, 3}, {6, 7}, 5, {3, 3}, {3, 3}}),
    [](const testing::TestParamInfo<TFootCase>& info) { return std::string(info.param.Name); });

// Small integer inputs: the nearest point and the foot point against exact rational arithmetic.
TEST(M2dQueryMeasure, SegmentDistanceMatchesExactRationalsAndBoost) {
  // The standard fixes the output of mt19937 for a given seed, so the k printed on failure
  // identifies the same input on another run.
  std::mt19937 rng(2113);
  // The cast comes before the subtraction because rng() is unsigned and would wrap below zero.
  // Results run from -20 to 20.
  const auto coord = [&] { return static_cast<int64_t>(rng() % 41) - 20; };
  for (int k = 0; k < 5000; ++k) {
    const int64_t sx = coord(), sy = coord(), ex = coord(), ey = coord(), px = coord(), py = coord();
    const TFPoint s{double(sx), double(sy)}, e{double(ex), double(ey)}, p{double(px), double(py)};
    TFPoint touch, foot;
    // The nearest point comes back by reference, the foot point through an optional pointer.
    const double d2 = M2dManager->DistanceSquare_L2P0(s, e, p, touch, &foot);
    // Boost returns the plain distance, hence the square root of d2 in the comparison.
    const double boostDist = bg::distance(BPoint(p.X, p.Y), BSegment(BPoint(s.X, s.Y), BPoint(e.X, e.Y)));
    ASSERT_NEAR(std::sqrt(d2), boostDist, 1e-9) << k;
    ASSERT_NEAR(M2dManager->DistanceSquare_L2P(s, e, p), d2, 1e-9) << k;
    // Exact: t = num/den along s->e; the foot is s + t d, the nearest point clamps t to [0, 1].
    const int64_t dx = ex - sx, dy = ey - sy;
    // Squared length of the segment, at most 40*40 + 40*40 = 3200, so the products below stay
    // small enough to convert to double exactly.
    const int64_t den = dx * dx + dy * dy;
    // A segment of zero length has no direction and would divide by zero below; its distance has
    // already been checked above.
    if (den == 0) continue;
    const int64_t num = dx * (px - sx) + dy * (py - sy);
    // Everything is put over one denominator, so the division is the only step that rounds.
    const double footX = double(sx * den + num * dx) / double(den);
    const double footY = double(sy * den + num * dy) / double(den);
    // Clamping the integer numerator to 0..den is the same as clamping t to 0..1, but without
    // rounding.
    const int64_t tn = num < 0 ? 0 : (num > den ? den : num);
    const double nearX = double(sx * den + tn * dx) / double(den);
    const double nearY = double(sy * den + tn * dy) / double(den);
    ASSERT_NEAR(touch.X, nearX, 1e-12) << k;
    ASSERT_NEAR(touch.Y, nearY, 1e-12) << k;
    // The last term is a zero cross product, meaning p lies on the segment's line. For these and
    // for axis-parallel segments the foot is reported clamped. With s (0, 0), e (4, 2), p (8, 4),
    // both products are 16, so the expected foot is (4, 2) and not (8, 4).
    const bool footIsNearest = dx == 0 || dy == 0 || dx * (py - sy) == dy * (px - sx);
    ASSERT_NEAR(foot.X, footIsNearest ? nearX : footX, 1e-12) << k;
    ASSERT_NEAR(foot.Y, footIsNearest ? nearY : footY, 1e-12) << k;
  }
}

TEST(M2dQueryMeasure, ShortSegmentMeasuresToItsStart) {
  // Measured to the end point the result would be about 0.9999, so exactly 1.0 shows that the
  // segment was treated as its start point. At length 2e-4 the real nearest point is used again,
  // so the switch lies between the two lengths.
  const TFPoint s{0, 0}, e{5e-5, 0}, p{1, 0};
  EXPECT_EQ(M2dManager->DistanceSquare_L2P(s, e, p), 1.0);
  EXPECT_LT(M2dManager->DistanceSquare_L2P(TFPoint{0, 0}, TFPoint{2e-4, 0}, p), 1.0);
}

// ---- Rectangles against Boost.Geometry ----

TEST(M2dQueryMeasure, InsideAndOverlapMatchBoostOnAGrid) {
  std::mt19937 rng(17);
  const auto c = [&] { return static_cast<double>(rng() % 9); };  // a coarse grid: borders and touching happen
  for (int k = 0; k < 4000; ++k) {
    double l1 = c(), r1 = c(), b1 = c(), t1 = c(), l2 = c(), r2 = c(), b2 = c(), t2 = c();
    // Boost boxes need min <= max. Equal values are kept, so rectangles without width or height
    // are tested as well.
    if (l1 > r1) std::swap(l1, r1);
    if (b1 > t1) std::swap(b1, t1);
    if (l2 > r2) std::swap(l2, r2);
    if (b2 > t2) std::swap(b2, t2);
    const TFRect a{l1, t1, r1, b1}, b{l2, t2, r2, b2};  // y-up
    const BBox ba(BPoint(l1, b1), BPoint(r1, t1)), bb(BPoint(l2, b2), BPoint(r2, t2));
    const TFPoint p{c(), c()};
    // covered_by counts the border as inside, which is the rule expected of the queries here.
    ASSERT_EQ(M2dQueryer->InSideTFRect(p, a), bg::covered_by(BPoint(p.X, p.Y), ba)) << k;
    // The flag is true for y-up here, while IntersectedOrInSide_TFRect below takes false for y-up.
    // Mixing up the two conventions swaps Top and Bottom.
    ASSERT_EQ(M2dQueryer->InSideTFRect01(a, b, true), bg::covered_by(ba, bb)) << k;

    TFRect andRect{};
    const bool hit = M2dQueryer->IntersectedOrInSide_TFRect(a, b, &andRect, 0, false);
    ASSERT_EQ(hit, bg::intersects(ba, bb)) << k;
    // The common rectangle is compared only on a hit. Exact equality is fine because its edges are
    // copies of small whole numbers.
    if (hit) {
      BBox common;
      bg::intersection(ba, bb, common);
      EXPECT_EQ(andRect.Left, common.min_corner().x());
      EXPECT_EQ(andRect.Bottom, common.min_corner().y());
      EXPECT_EQ(andRect.Right, common.max_corner().x());
      EXPECT_EQ(andRect.Top, common.max_corner().y());
    }
    // The same rectangles in image order give the same answer with the flag set.
    const TFRect ai{l1, b1, r1, t1}, bi{l2, b2, r2, t2};
    // Passing nullptr asks for the yes or no answer alone.
    ASSERT_EQ(M2dQueryer->IntersectedOrInSide_TFRect(ai, bi, nullptr, 0, true), hit) << k;
    ASSERT_EQ(M2dQueryer->InSideTFRect0(p.X, p.Y, ai, false), M2dQueryer->InSideTFRect(p, a)) << k;
    // The integer form in image order.
    const TRect ia{int32_t(l1), int32_t(b1), int32_t(r1), int32_t(t1)},
        ib{int32_t(l2), int32_t(b2), int32_t(r2), int32_t(t2)};
    // The coordinates are whole numbers from 0 to 8, so the casts to int32_t lose nothing and the
    // answers must agree with the floating-point form.
    ASSERT_EQ(M2dQueryer->IntersectedOrInSide_TRect(ia, ib, nullptr), hit) << k;
    ASSERT_EQ(M2dQueryer->InSideTRect01(ia, ib), bg::covered_by(ba, bb)) << k;
  }
}

// A set of accepted overlap kinds with the answers expected for containment and for partial
// overlap.
struct TModeCase {
  const char* Name;
  TShapeInterctModes Modes;
  bool Contained;  // answer for a rectangle inside the other
  bool Crossing;   // answer for two rectangles that only overlap
};
void PrintTo(const TModeCase& c, std::ostream* os) { *os << c.Name; }

class OverlapModes : public testing::TestWithParam<TModeCase> {};

TEST_P(OverlapModes, SelectTheKindOfOverlap) {
  const TModeCase& c = GetParam();
  // In y-up order, small lies wholly within big, crossing shares only the square from 5 to 10 on
  // both axes with it, and apart shares nothing.
  const TFRect big{0, 10, 10, 0}, small{2, 8, 5, 3}, crossing{5, 12, 15, 5}, apart{20, 30, 30, 20};
  EXPECT_EQ(M2dQueryer->IntersectedOrInSide_TFRectA(small, big, nullptr, 0, false, c.Modes), c.Contained);
  // Swapping the arguments must not matter: containment counts whichever rectangle is the outer
  // one.
  EXPECT_EQ(M2dQueryer->IntersectedOrInSide_TFRectA(big, small, nullptr, 0, false, c.Modes), c.Contained);
  EXPECT_EQ(M2dQueryer->IntersectedOrInSide_TFRectA(big, crossing, nullptr, 0, false, c.Modes), c.Crossing);
  EXPECT_FALSE(M2dQueryer->IntersectedOrInSide_TFRectA(big, apart, nullptr, 0, false, c.Modes));
}

// itmNone is not neutral: added to itmInside it changes nothing, but added to itmIntersected it
// turns the crossing answer to false. An empty set accepts nothing.
INSTANTIATE_TEST_SUITE_P(M2dQueryMeasure, OverlapModes,
                         testing::Values(TModeCase{"Inside", {itmInside}, true, false},
                                         TModeCase{"Intersected", {itmIntersected}, false, true},
                                         TModeCase{"Both", {itmInside, itmIntersected}, true, true},
                                         TModeCase{"NoneAndInside", {itmNone, itmInside}, true, false},
                                         TModeCase{"NoneAndIntersected", {itmNone, itmIntersected}, false, false},
                                         TModeCase{"Empty", {}, false, false}),
                         [](const testing::TestParamInfo<TModeCase>& info) { return std::string(info.param.Name); });

TEST(M2dQueryMeasure, TouchingRectanglesOverlapOnTheirCommonEdge) {
  TFRect andRect{};
  EXPECT_TRUE(M2dQueryer->IntersectedOrInSide_TFRect(TFRect{0, 10, 10, 0}, TFRect{10, 5, 20, 0}, &andRect, 0, false));
  EXPECT_EQ(andRect.Left, 10);
  EXPECT_EQ(andRect.Top, 5);
  EXPECT_EQ(andRect.Right, 10);
  EXPECT_EQ(andRect.Bottom, 0);
  // Apart by 1: a tolerance of 0.5 widens both until they touch.
  EXPECT_FALSE(M2dQueryer->IntersectedOrInSide_TFRect(TFRect{0, 10, 10, 0}, TFRect{11, 5, 20, 0}, nullptr, 0, false));
  // The edges at 10 and 11 both move by 0.5 and meet at 10.5.
  EXPECT_TRUE(M2dQueryer->IntersectedOrInSide_TFRect(TFRect{0, 10, 10, 0}, TFRect{11, 5, 20, 0}, nullptr, 0.5, false));
  EXPECT_FALSE(M2dQueryer->IntersectedOrInSide_TFRect(TFRect{0, 10, kNaN, 0}, TFRect{0, 10, 10, 0}, nullptr, 0, false));
  // A point in a rectangle stored in image order is never inside by the y-up test.
  EXPECT_FALSE(M2dQueryer->InSideTFRect(TFPoint{5, 5}, TFRect{0, 0, 10, 10}));
  // The corner (10, 0) counts as inside, since borders are inclusive.
  EXPECT_TRUE(M2dQueryer->InSideTFRect(TFPoint{10, 0}, TFRect{0, 10, 10, 0}));
  EXPECT_FALSE(M2dQueryer->InSideTFRect(TFPoint{kNaN, 0}, TFRect{0, 10, 10, 0}));
  // A NaN edge does not prevent containment here, whereas a NaN point coordinate or a NaN edge in
  // the overlap test gives false.
  EXPECT_TRUE(M2dQueryer->InSideTFRect01(TFRect{kNaN, 5, 5, 1}, TFRect{0, 10, 10, 0}, true));

  TRect common{};
  EXPECT_TRUE(M2dQueryer->IntersectedOrInSide_TRectA(TRect{0, 0, 10, 10}, TRect{12, 5, 20, 20}, &common, 1));
  // The result is cut from the widened rectangles: {-1, -1, 11, 11} and {11, 4, 21, 21} share {11,
  // 4, 11, 11}.
  EXPECT_EQ(common, (TRect{11, 4, 11, 11}));
  // Widening the right edge by 1 would pass INT32_MAX, which must raise an error instead of
  // wrapping.
  EXPECT_THROW(M2dQueryer->IntersectedOrInSide_TRectA(TRect{0, 0, INT32_MAX, 10}, TRect{0, 0, 1, 1}, nullptr, 1),
               EIntOverflow);
}

// ---- Measures, closest points and orientation ----

TEST(M2dQueryMeasure, MeasuresAndMiddlePoints) {
  EXPECT_EQ(M2dQueryer->Distance(0, 0, 3, 4), 5);
  EXPECT_EQ(M2dQueryer->DistanceSquare(TFPoint{1, 1}, TFPoint{4, 5}), 25);
  EXPECT_EQ(M2dQueryer->Distance_TPoint(TPoint{-3, 0}, TPoint{0, 4}), 5);
  // The difference 1 - INT32_MIN does not fit in 32 bits.
  EXPECT_THROW(M2dQueryer->Distance_TPoint(TPoint{INT32_MIN, 0}, TPoint{1, 0}), EIntOverflow);
  EXPECT_EQ(M2dQueryer->Get_Vector(TFPoint{1, 2}, TFPoint{4, 0}).Y, -2);
  EXPECT_EQ(M2dQueryer->Center_TFRect(TFRect{0, 10, 4, 2}).Y, 6);
  EXPECT_EQ(M2dQueryer->MiddlePoint_TFPoint(TFPoint{1, 2}, TFPoint{2, 4}).X, 1.5);
  // Halves round to even.
  EXPECT_EQ(M2dQueryer->MiddlePoint(TPoint{0, 0}, TPoint{1, 1}), (TPoint{0, 0}));
  // 1.5 goes up to 2 while 0.5 above goes down to 0, which tells rounding to even apart from
  // truncation.
  EXPECT_EQ(M2dQueryer->MiddlePoint(TPoint{1, 1}, TPoint{2, 2}), (TPoint{2, 2}));
  // The sum of the two coordinates exceeds 32 bits, yet the midpoint must come out without
  // overflow.
  EXPECT_EQ(M2dQueryer->MiddlePoint(TPoint{INT32_MAX, 0}, TPoint{INT32_MAX, 0}), (TPoint{INT32_MAX, 0}));
  double mx, my;
  M2dQueryer->MiddlePoint(-1, 3, 1, 5, mx, my);
  EXPECT_EQ(mx, 0);
  EXPECT_EQ(my, 4);
}

TEST(M2dQueryMeasure, ClosestPointsAndNearestCorner) {
  double nx, ny;
  M2dQueryer->ClosestPointOnSegmentFromPoint(0.1, 0.2, 0.7, 0.3, 9, 9, nx, ny);
  // Compared exactly, because start plus difference could miss the end point by a rounding error.
  EXPECT_EQ(nx, 0.7);  // the end point exactly
  EXPECT_EQ(ny, 0.3);
  M2dQueryer->ClosestPointOnSegmentFromPoint(0.1, 0.2, 0.7, 0.2, 0.1, 5, nx, ny);
  EXPECT_EQ(nx, 0.1);
  EXPECT_EQ(ny, 0.2);
  M2dQueryer->ClosestPointOnSegmentFromPoint(1, 1, 1, 1, 5, 5, nx, ny);
  EXPECT_EQ(nx, 1);
  // The line form does not clamp, so x = 20 passes the second point at 10.
  M2dQueryer->ClosestPointOnLineFromPoint(0, 0, 10, 0, 20, 3, nx, ny);
  EXPECT_EQ(nx, 20);
  EXPECT_EQ(ny, 0);
  M2dQueryer->ClosestPointOnLineFromPoint(1, 1, 1, 1, 20, 3, nx, ny);
  // Two equal points define no line and give NaN, while the segment form above returns the point
  // itself.
  EXPECT_TRUE(std::isnan(nx));
  const TFRect r{0, 10, 4, 2};
  // (2, 6) is the exact centre, so both axes tie; ties go to the right and to the top.
  const TFPoint centre = M2dQueryer->GetNearRectCornerXY(r, TFPoint{2, 6});
  EXPECT_EQ(centre.X, 4);
  EXPECT_EQ(centre.Y, 10);
  const TFPoint low = M2dQueryer->GetNearRectCornerXY(r, TFPoint{1, 3});
  EXPECT_EQ(low.X, 0);
  EXPECT_EQ(low.Y, 2);
}

TEST(M2dQueryMeasure, OrientationAndPointTests) {
  EXPECT_EQ(M2dQueryer->Orientation1(1, 0, 0, 1), oCCW);
  // Parallel vectors have a zero cross product and are reported as clockwise, there being no
  // separate collinear answer here.
  EXPECT_EQ(M2dQueryer->Orientation1(1, 0, 2, 0), oCW);
  EXPECT_EQ(M2dQueryer->Orientation1(1, 0, 0, -1), oCW);
  // NaN falls through to counterclockwise.
  EXPECT_EQ(M2dQueryer->Orientation1(kNaN, 0, 0, 1), oCCW);
  EXPECT_EQ(M2dQueryer->Orientation2(TFPoint{1, 1}, TFPoint{2, 1}, TFPoint{1, 2}), oCCW);
  double d2 = 0;
  EXPECT_TRUE(M2dQueryer->PointInCircle(3, 4, 0, 0, 5, &d2));
  // The optional output is the squared distance, 9 + 16 = 25, and a point exactly on the circle
  // counts as inside.
  EXPECT_EQ(d2, 25);
  EXPECT_FALSE(M2dQueryer->PointInCircle(3, 4.1, 0, 0, 5, nullptr));
  EXPECT_TRUE(M2dQueryer->PointOnCircle(3, 4, 0, 0, 5, nullptr, 1e-8));
  EXPECT_FALSE(M2dQueryer->PointOnCircle(0, 0, 0, 0, 5, nullptr, 1e-8));
  // (3, 0) is on the infinite line but past the end at x = 2, and the expected answer is false.
  EXPECT_FALSE(M2dQueryer->PointOnLine(3, 0, 0, 0, 2, 0, 1e-8));
  EXPECT_TRUE(M2dQueryer->PointOnLine(1, 0, 0, 0, 2, 0, 1e-8));
  EXPECT_TRUE(M2dQueryer->PointOnSegment(1, 1, 0, 0, 2, 2, 1e-8));
  EXPECT_FALSE(M2dQueryer->PointOnSegment(3, 3, 0, 0, 2, 2, 1e-8));
  EXPECT_TRUE(M2dQueryer->InSide_Circle(TFPoint{1, 1}, TFPoint{0, 0}, 1.5));
  // The point is 2 away from the axis and accepted, so the last argument is the reach to each side
  // and not the full width.
  EXPECT_TRUE(M2dQueryer->Inside_ThickLine(TFPoint{5, 2}, TFPoint{0, 0}, TFPoint{10, 0}, 2));
  EXPECT_FALSE(M2dQueryer->Inside_ThickLine(TFPoint{12.5, 0}, TFPoint{0, 0}, TFPoint{10, 0}, 2));
  EXPECT_TRUE(M2dQueryer->InSideTRect(TPoint{3, 7}, TRect{0, 0, 3, 7}));
  // Truncating 3.5 to 3 would make this true, so the fractional coordinate must be compared as it
  // is.
  EXPECT_FALSE(M2dQueryer->InSideTRect(TFPoint{3.5, 7}, TRect{0, 0, 3, 7}));
}

// ---- Arc centres ----

TEST(M2dQueryMeasure, CircleCentreByArcRadius) {
  TFPoint c{};
  // A radius of exactly half the chord leaves only the midpoint as centre.
  M2dQueryer->CircleCenter_ByArcRad(c, TFPoint{0, 0}, TFPoint{2, 0}, 1);
  EXPECT_EQ(c.X, 1);
  EXPECT_EQ(c.Y, 0);
  // The centre is sqrt(2 - 1) = 1 away from the chord's midpoint (1, 0), to the right of the
  // direction of travel, which is (1, -1).
  M2dQueryer->CircleCenter_ByArcRad(c, TFPoint{0, 0}, TFPoint{2, 0}, std::sqrt(2.0));
  EXPECT_NEAR(c.X, 1, 1e-15);
  EXPECT_NEAR(c.Y, -1, 1e-15);
  // Too short a radius puts the centre on the chord's midpoint; degenerate input leaves cXY alone.
  M2dQueryer->CircleCenter_ByArcRad(c, TFPoint{0, 0}, TFPoint{4, 0}, 1);
  EXPECT_NEAR(c.X, 2, 1e-15);
  EXPECT_NEAR(c.Y, 0, 1e-15);
  // A marker value that shows whether the calls below write to c: the first has equal end points,
  // the second a zero radius.
  c = TFPoint{7, 7};
  M2dQueryer->CircleCenter_ByArcRad(c, TFPoint{1, 1}, TFPoint{1, 1}, 3);
  M2dQueryer->OvalCenter_ByArcRad(c, TFPoint{0, 0}, TFPoint{2, 0}, 0, 3, 0, 0, 1);
  EXPECT_EQ(c.X, 7);
  EXPECT_EQ(c.Y, 7);
}

TEST(M2dQueryMeasure, ArcCentresAgreeWithTheClosedForm) {
  std::mt19937 rng(44);
  std::uniform_real_distribution<double> u(-50, 50);
  for (int k = 0; k < 2000; ++k) {
    const TFPoint s{u(rng), u(rng)}, e{u(rng), u(rng)};
    const double dx = e.X - s.X, dy = e.Y - s.Y, len = std::hypot(dx, dy);
    // At least half the chord, so a circle through both points exists.
    const double r = len / 2 + std::fabs(u(rng));
    // The circle: centre to the right of s -> e at sqrt(r^2 - h^2) from the chord's midpoint.
    const double off = std::sqrt(r * r - len * len / 4) / len;
    TFPoint c{};
    M2dQueryer->CircleCenter_ByArcRad(c, s, e, r);
    // (dy, -dx) is the chord turned to its right, and off already contains the division by len.
    // The tolerance grows with r because the rounding error does.
    ASSERT_NEAR(c.X, (s.X + e.X) / 2 + off * dy, 1e-9 * r) << k;
    ASSERT_NEAR(c.Y, (s.Y + e.Y) / 2 - off * dx, 1e-9 * r) << k;
    // The ellipse: both end points lie on it, whatever the flags.
    const double rx = u(rng), ry = u(rng), phi = u(rng) / 10;
    const double fA = static_cast<double>(rng() % 2), fS = static_cast<double>(rng() % 2);
    TFPoint o{};
    M2dQueryer->OvalCenter_ByArcRad(o, s, e, rx, ry, phi, fA, fS);
    // Moves p to the ellipse's centre and turns it by -phi into the ellipse's own axes, where the
    // sum of squares is 1 on the curve.
    const auto onEllipse = [&](const TFPoint& p, double scale) {
      const double x = std::cos(phi) * (p.X - o.X) + std::sin(phi) * (p.Y - o.Y);
      const double y = -std::sin(phi) * (p.X - o.X) + std::cos(phi) * (p.Y - o.Y);
      return x * x / (rx * rx * scale) + y * y / (ry * ry * scale);
    };
    // Radii too small are scaled up by sqrt(lambda); the scale then is lambda.
    const double hx = std::cos(phi) * (s.X - e.X) / 2 + std::sin(phi) * (s.Y - e.Y) / 2;
    const double hy = std::cos(phi) * (s.Y - e.Y) / 2 - std::sin(phi) * (s.X - e.X) / 2;
    // With rx = ry = 1, phi = 0 and a chord of length 4, hx is 2 in size and lambda is 4, so both
    // radii must double to reach the end points.
    const double lambda = std::max(1.0, hx * hx / (rx * rx) + hy * hy / (ry * ry));
    ASSERT_NEAR(onEllipse(s, lambda), 1, 1e-6) << k;
    ASSERT_NEAR(onEllipse(e, lambda), 1, 1e-6) << k;
  }
}

}  // namespace
