/*
 * Checks the vector side of the manager: angles between and along vectors, normalising, products,
 * moves along a direction, side offsets of a segment, and centres and middles of arcs. Results
 * come back through output arguments, in double form and in places as rounded integer points. Y
 * points up throughout, so left is the counter-clockwise side, and each offset function has its
 * own rule for which side a positive value means. Zero-length input has a defined result in each
 * group, but not the same one: some calls leave the point where it is, others fall back to the
 * diagonal. The last test also uses M2dQueryer for arc middles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <string>

#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Given to 15 digits, so it lies slightly below sqrt(0.5). The near-zero test compares with
// EXPECT_EQ, so it must match the manager's fallback value to the last bit and not be replaced by
// a computed root.
constexpr double kDiagonal = 0.707106781186547;

// ---- Angles: the examples, each a row ----

struct TAngleCase {
  const char* Name;
  double Ux, Uy, Vx, Vy;
  double Degree;     // VectorsAngle_Degree(u, v)
  double CcwRadian;  // VectorsAngle_Radian_ByOrient(u, v, oCCW)
  double CwRadian;   // VectorsAngle_Radian_ByOrient(u, v, oCW)
};
void PrintTo(const TAngleCase& c, std::ostream* os) { *os << c.Name; }

class VectorsAngle : public testing::TestWithParam<TAngleCase> {};

TEST_P(VectorsAngle, SignedAndByOrientation) {
  const TAngleCase& c = GetParam();
  // No row expects 99, so an output the call left unset would fail, which matters most for the
  // zero-length rows.
  double deg = 99, ccw = 99, cw = 99;
  M2dManager->VectorsAngle_Degree(c.Ux, c.Uy, c.Vx, c.Vy, deg);
  M2dManager->VectorsAngle_Radian_ByOrient(c.Ux, c.Uy, c.Vx, c.Vy, oCCW, ccw);
  M2dManager->VectorsAngle_Radian_ByOrient(c.Ux, c.Uy, c.Vx, c.Vy, oCW, cw);
  EXPECT_NEAR(deg, c.Degree, 1e-12);
  EXPECT_NEAR(ccw, c.CcwRadian, 1e-15);
  EXPECT_NEAR(cw, c.CwRadian, 1e-15);
}

// The signed angle is positive when v lies to the left of u, and exact opposites give -180, not
// 180. In the rows with two non-zero vectors the clockwise value is the counter-clockwise one
// minus a full turn: pi/2 pairs with -3pi/2. Equal directions therefore give 0 one way and -2pi
// the other, so a caller cannot take 0 as the answer for both senses.
INSTANTIATE_TEST_SUITE_P(M2dManageVector, VectorsAngle,
                         testing::Values(TAngleCase{"QuarterLeft", 1, 0, 0, 1, 90, kPi / 2, -3 * kPi / 2},
                                         TAngleCase{"QuarterRight", 1, 0, 0, -1, -90, 3 * kPi / 2, -kPi / 2},
                                         TAngleCase{"Opposite", 1, 0, -1, 0, -180, kPi, -kPi},
                                         TAngleCase{"Equal", 1, 0, 1, 0, 0, 0, -2 * kPi},
                                         TAngleCase{"SameDirection", 1, 0, 2, 0, 0, 0, -2 * kPi},
                                         // Zero-length vectors get a defined 0 rather than an unset output.
                                         TAngleCase{"ZeroU", 0, 0, 1, 1, 0, 0, 0},
                                         TAngleCase{"ZeroV", 3, 1, 0, 0, 0, 0, 0}),
                         [](const testing::TestParamInfo<TAngleCase>& info) { return std::string(info.param.Name); });

TEST(M2dManageVector, DirectionAnglesAreExactOnTheAxes) {
  double a = -1;
  M2dManager->VectorAngle_Degree(-1, 0, a);
  EXPECT_EQ(a, 180);
  M2dManager->VectorAngle_Degree(0, -2, a);
  // Direction angles run through one positive turn, so straight down is 270 and not -90.
  EXPECT_EQ(a, 270);
  M2dManager->VectorAngle_Degree(0, 0, a);
  EXPECT_EQ(a, 0);
  M2dManager->VectorAngle_Degree(1, 1, a);
  EXPECT_EQ(a, 45);
  // The two-point form measures the direction from the first point to the second, here (0, 2),
  // which points straight up.
  M2dManager->VectorAngle_Degree(TFPoint{1, 1}, TFPoint{1, 3}, a);
  EXPECT_EQ(a, 90);
}

TEST(M2dManageVector, RandomVectorsAgreeWithAtan2AndHypot) {
  std::mt19937 rng(105);
  std::uniform_real_distribution<double> u(-1e3, 1e3);
  for (int k = 0; k < 5000; ++k) {
    const double ux = u(rng), uy = u(rng), vx = u(rng), vy = u(rng);
    double dir, signedAngle, nx, ny;
    M2dManager->VectorAngle_Radian(ux, uy, dir);
    long double want = std::atan2(static_cast<long double>(uy), static_cast<long double>(ux));
    // std::atan2 answers between -pi and pi, so negative values get a full turn to match the
    // one-turn range of VectorAngle_Radian.
    if (want < 0) want += 2 * std::numbers::pi_v<long double>;
    ASSERT_NEAR(dir, static_cast<double>(want), 1e-12) << k;
    ASSERT_GE(dir, 0);
    ASSERT_LT(dir, 2 * kPi);
    M2dManager->VectorsAngle_Radian(ux, uy, vx, vy, signedAngle);
    const long double cross = static_cast<long double>(ux) * vy - static_cast<long double>(uy) * vx;
    const long double dot = static_cast<long double>(ux) * vx + static_cast<long double>(uy) * vy;
    // The sign comes from the cross product, positive when v is left of u. Exactly opposite
    // vectors would not agree, since atan2(0, -1) is pi where the table expects the negative half
    // turn; random draws practically avoid that case.
    ASSERT_NEAR(signedAngle, static_cast<double>(std::atan2(cross, dot)), 1e-7) << k;
    M2dManager->VectorNormalize(ux, uy, nx, ny);
    const long double len = std::hypot(static_cast<long double>(ux), static_cast<long double>(uy));
    ASSERT_NEAR(nx, static_cast<double>(ux / len), 1e-15) << k;
    ASSERT_NEAR(ny, static_cast<double>(uy / len), 1e-15) << k;
  }
}

TEST(M2dManageVector, NormalizeGivesTheDiagonalForNearZero) {
  double x, y;
  // A length of 5e-9 already counts as zero. The result is still a unit vector but says nothing
  // about the input's direction, so callers that need to detect this must test the length
  // themselves.
  for (double len : {0.0, 5e-9}) {
    M2dManager->VectorNormalize(len, 0, x, y);
    EXPECT_EQ(x, kDiagonal);
    EXPECT_EQ(y, kDiagonal);
  }
  M2dManager->VectorNormalize(3, 4, x, y);
  EXPECT_NEAR(x, 0.6, 1e-16);
  EXPECT_NEAR(y, 0.8, 1e-16);
  M2dManager->VectorNormalize(1e300, 1e300, x, y);  // the scaled length does not overflow
  EXPECT_NEAR(x, std::sqrt(0.5), 1e-15);
}

TEST(M2dManageVector, ProductsAndSums) {
  double a, b;
  M2dManager->VectorAdd(1, 2, 3, 4, a, b);
  EXPECT_EQ(a + b, 10);
  M2dManager->VectorSub(1, 2, 3, 5, a, b);
  EXPECT_EQ(a, -2);
  EXPECT_EQ(b, -3);
  M2dManager->VectorScale(1, -2, 3, a, b);
  EXPECT_EQ(b, -6);
  M2dManager->VectorDotProduct(1, 2, 3, 4, a);
  EXPECT_EQ(a, 11);
  // The cross product is 1 * 4 - 2 * 3 = -2, negative because the second vector lies clockwise of
  // the first.
  M2dManager->VectorCrossProduct(1, 2, 3, 4, a);
  EXPECT_EQ(a, -2);
}

// ---- Moves and side offsets ----

TEST(M2dManageVector, MoveAlongIsExactOnAxes) {
  double x, y;
  // The first two points set just the direction, here straight up, and the distance is measured
  // from the separate start (1, 1), giving (1, 3).
  M2dManager->VectorMoveAlong(0, 0, 0, 5, 1, 1, 2, x, y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 3);
  // With two equal points there is no direction, and this form returns the start unchanged, unlike
  // VectorMoveAlong01 below.
  M2dManager->VectorMoveAlong(0, 0, 0, 0, 1, 1, 2, x, y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  M2dManager->VectorMoveAlong(5, 2, 1, 2, 0, 0, 3, x, y);
  EXPECT_EQ(x, -3);
  // A negative distance moves backwards along the direction (0.6, 0.8): 1 - 3 = -2 and 1 - 4 = -3.
  M2dManager->VectorMoveAlong(0, 0, 3, 4, 1, 1, -5, x, y);
  EXPECT_NEAR(x, -2, 1e-15);
  EXPECT_NEAR(y, -3, 1e-15);
  TPoint n{};
  M2dManager->VectorMoveAlong(TPoint{0, 0}, TPoint{3, 4}, TPoint{0, 0}, 2, n);
  EXPECT_EQ(n, (TPoint{1, 2}));                                     // (1.2, 1.6) rounded
  M2dManager->VectorMoveAlong01(1, 1, 0, 0, std::sqrt(2.0), x, y);  // a zero u moves along the diagonal
  EXPECT_NEAR(x, 2, 1e-14);
  EXPECT_NEAR(y, 2, 1e-14);
}

struct TShiftCase {
  const char* Name;
  TFPoint S, E;
  double Offset;
  TFPoint NS, NE;
};
void PrintTo(const TShiftCase& c, std::ostream* os) { *os << c.Name; }

class LineShift : public testing::TestWithParam<TShiftCase> {};

// Both ends move by the same offset perpendicular to the direction from S to E. Swapping the ends
// reverses the direction and so moves the line to the other side.
TEST_P(LineShift, PositiveGoesRightOfTheDirection) {
  const TShiftCase& c = GetParam();
  TFPoint ns, ne;
  M2dManager->LineShift(c.S, c.E, c.Offset, ns, ne);
  EXPECT_NEAR(ns.X, c.NS.X, 1e-14);
  EXPECT_NEAR(ns.Y, c.NS.Y, 1e-14);
  EXPECT_NEAR(ne.X, c.NE.X, 1e-14);
  EXPECT_NEAR(ne.Y, c.NE.Y, 1e-14);
}

// Going east, right is towards smaller Y, so offset 2 gives Y -2. A zero-length segment has no
// perpendicular; it is shifted along the diagonal instead, and offset -2 adds 2 * kDiagonal to
// both coordinates.
INSTANTIATE_TEST_SUITE_P(M2dManageVector, LineShift,
                         testing::Values(TShiftCase{"RightOfEast", {0, 0}, {10, 0}, 2, {0, -2}, {10, -2}},
                                         TShiftCase{"LeftOfEast", {0, 0}, {10, 0}, -2, {0, 2}, {10, 2}},
                                         TShiftCase{"RightOfNorth", {0, 0}, {0, 4}, 1, {1, 0}, {1, 4}},
                                         TShiftCase{"ZeroLengthAlongDiagonal",
                                                    {1, 1},
                                                    {1, 1},
                                                    -2,
                                                    {1 + 2 * kDiagonal, 1 + 2 * kDiagonal},
                                                    {1 + 2 * kDiagonal, 1 + 2 * kDiagonal}}),
                         [](const testing::TestParamInfo<TShiftCase>& info) { return std::string(info.param.Name); });

TEST(M2dManageVector, SidePointsLeftOfMiddleAndRightOfAPoint) {
  TFPoint mid, side;
  // A positive offset goes to the left here, so the side point lies at Y 3. LineShift and
  // LineSidePoint0 go to the right for the same sign, which is easy to mix up when replacing one
  // call by another.
  M2dManager->LineSidePoint(TFPoint{0, 0}, TFPoint{10, 0}, 3, mid, side);
  EXPECT_EQ(mid.X, 5);
  EXPECT_EQ(mid.Y, 0);
  EXPECT_NEAR(side.X, 5, 1e-14);
  EXPECT_NEAR(side.Y, 3, 1e-14);
  M2dManager->LineSidePoint(TFPoint{2, 2}, TFPoint{2, 2}, 3, mid, side);
  EXPECT_EQ(side.X, 2);  // a zero-length segment keeps the middle
  EXPECT_EQ(side.Y, 2);
  TFPoint p;
  // The point's distance from s, here 4, is laid off along the segment, and the offset of 3 is
  // then applied to the right, giving (4, -3).
  M2dManager->LineSidePoint0(TFPoint{0, 0}, TFPoint{10, 0}, 3, TFPoint{4, 0}, p);
  EXPECT_NEAR(p.X, 4, 1e-14);
  EXPECT_NEAR(p.Y, -3, 1e-14);
  // The distance from s is measured towards e whichever side of s the point lies.
  M2dManager->LineSidePoint0(TFPoint{0, 0}, TFPoint{10, 0}, 0, TFPoint{-4, 0}, p);
  EXPECT_NEAR(p.X, 4, 1e-14);
  TPoint im, is;
  M2dManager->LineSidePoint(TPoint{0, 0}, TPoint{10, 0}, 3, im, is);
  EXPECT_EQ(is, (TPoint{5, 3}));
  // The segment points up, so right is towards larger X: 4 along and 2 aside gives (2, 4).
  M2dManager->LineSidePoint0(TPoint{0, 0}, TPoint{0, 10}, 2, TPoint{0, 4}, is);
  EXPECT_EQ(is, (TPoint{2, 4}));
}

// ---- Arc centres and middles ----

TEST(M2dManageVector, ArcCenterExamples) {
  double cx, cy;
  // The text starts non-empty so that the check proves a successful call clears it. Later calls
  // pass null, so the message is optional.
  std::string msg = "old";
  // The chord is 10 long and the radius is exactly half of it, so the centre falls on the chord's
  // middle.
  M2dManager->ArcCenterPoint(0, 0, 10, 0, 5, oCCW, cx, cy, &msg);
  EXPECT_TRUE(msg.empty());
  EXPECT_NEAR(cx, 5, 1e-14);
  EXPECT_NEAR(cy, 0, 1e-14);
  // Half the chord is 5 and the radius 13, so the centre lies sqrt(169 - 25) = 12 from the chord.
  // Counter-clockwise puts it on the left; the clockwise sense or a negative radius each moves it
  // to the right.
  M2dManager->ArcCenterPoint(0, 0, 10, 0, 13, oCCW, cx, cy, nullptr);
  EXPECT_NEAR(cx, 5, 1e-13);
  EXPECT_NEAR(cy, 12, 1e-13);
  M2dManager->ArcCenterPoint(0, 0, 10, 0, 13, oCW, cx, cy, nullptr);
  EXPECT_NEAR(cy, -12, 1e-13);
  M2dManager->ArcCenterPoint(0, 0, 10, 0, -13, oCCW, cx, cy, nullptr);
  EXPECT_NEAR(cy, -12, 1e-13);
  // No circle of radius 2 passes through points 10 apart. The call then gives the chord's middle,
  // so the centre is 5 from both ends and not the radius that was asked for.
  M2dManager->ArcCenterPoint(0, 0, 10, 0, 2, oCW, cx, cy, nullptr);  // shorter than the half chord
  EXPECT_NEAR(cx, 5, 1e-14);
  EXPECT_NEAR(cy, 0, 1e-14);
}

// Against the circle through two points: the centre is at distance r from both, on the side the
// sense and the radius's sign choose.
TEST(M2dManageVector, ArcCenterMatchesTheAnalyticCircleForBothSensesAndSigns) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-100, 100);
  for (int k = 0; k < 2000; ++k) {
    const double sx = u(rng), sy = u(rng), ex = u(rng), ey = u(rng);
    const double half = std::hypot(ex - sx, ey - sy) / 2;
    // The radius is at least half the chord, so a circle through both points exists and the
    // distance checks below are meaningful.
    const double r = half + std::fabs(u(rng)) / 4;
    for (TRotateOrient o : {oCCW, oCW})
      for (double sign : {1.0, -1.0}) {
        double cx, cy;
        M2dManager->ArcCenterPoint(sx, sy, ex, ey, sign * r, o, cx, cy, nullptr);
        ASSERT_NEAR(std::hypot(cx - sx, cy - sy), r, 1e-9 * r) << k;
        ASSERT_NEAR(std::hypot(cx - ex, cy - ey), r, 1e-9 * r) << k;
        const double cross = (ex - sx) * (cy - sy) - (ey - sy) * (cx - sx);  // > 0: centre left of s -> e
        // Reversing the sense or the radius's sign swaps the side, and reversing both restores it:
        // clockwise with a negative radius is on the left again.
        const bool wantLeft = (o == oCCW) == (sign > 0);
        // When the radius barely exceeds the half chord, the centre lies almost on the chord and
        // rounding could decide the sign, so such draws skip the side check.
        if (std::fabs(cross) > 1e-6 * r * r) {
          ASSERT_EQ(cross > 0, wantLeft) << k;
        }
      }
  }
}

TEST(M2dManageVector, ArcMiddlePointInEitherSense) {
  double mx, my;
  M2dManager->ArcMiddlePoint(0, 0, 1, 0, 0, 1, oCCW, mx, my);
  EXPECT_NEAR(mx, std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(my, std::sqrt(0.5), 1e-15);
  // The clockwise arc from (1, 0) to (0, 1) is the long way round, 270 degrees. Half of it is 135
  // degrees clockwise, which ends at the point opposite the counter-clockwise middle.
  M2dManager->ArcMiddlePoint(0, 0, 1, 0, 0, 1, oCW, mx, my);
  EXPECT_NEAR(mx, -std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(my, -std::sqrt(0.5), 1e-15);
  TPoint m{};
  // Start and end face each other across the centre, so both arcs are half circles and the sense
  // alone decides between (0, 10) and (0, -10).
  M2dQueryer->MiddlePoint_Arc(TPoint{0, 0}, TPoint{10, 0}, TPoint{-10, 0}, oCCW, m);
  EXPECT_EQ(m, (TPoint{0, 10}));
  TFPoint fm{};
  M2dQueryer->MiddlePoint_Arc(TFPoint{0, 0}, TFPoint{10, 0}, TFPoint{-10, 0}, oCW, fm);
  EXPECT_NEAR(fm.Y, -10, 1e-13);
  // A zero-length radius keeps the start point.
  M2dQueryer->MiddlePoint_Arc(TFPoint{1, 1}, TFPoint{1, 1}, TFPoint{3, 1}, oCW, fm);
  EXPECT_EQ(fm.X, 1);
  EXPECT_EQ(fm.Y, 1);
}

}  // namespace
