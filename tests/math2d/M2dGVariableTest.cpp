/*
 * Pins down the start-up values of the math2d globals and the exact results of its small helpers:
 * tolerance comparison, checked point arrays, trigonometric tables, degree conversion, integer
 * rotation and name tables. Comparison and rotation run from case tables, one named test per row;
 * the others are plain tests. Many checks demand bit-exact equality, so the expected values repeat
 * the same sequence of extended-precision steps and roundings. The globals are shared by the whole
 * test program, so a test that changes one affects those run after it.
 */
#include "math2d/M2dGVariable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "math2d/M2dCamDefine.h"
#include "platform/Errors.h"
#include "platform/ProcessInfo.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- IsEqual ----

struct TIsEqualCase {
  const char* Name;
  double A;
  double B;
  double Epsilon;  // NaN: the form without a tolerance
  bool Expected;
};
// GoogleTest finds this overload through the argument's namespace and prints the case name in
// place of the record's raw bytes.
void PrintTo(const TIsEqualCase& c, std::ostream* os) { *os << c.Name; }

class IsEqualTable : public testing::TestWithParam<TIsEqualCase> {};

TEST_P(IsEqualTable, MatchesBoundaryRules) {
  const TIsEqualCase& c = GetParam();
  // NaN serves as the marker for the two-argument form and needs isnan, because NaN never compares
  // equal to itself. A zero or negative tolerance therefore remains usable as a real test value.
  if (std::isnan(c.Epsilon)) {
    EXPECT_EQ(IsEqual(c.A, c.B), c.Expected);
    EXPECT_EQ(IsEqual(c.B, c.A), c.Expected) << "the test is symmetric";
  } else {
    EXPECT_EQ(IsEqual(c.A, c.B, c.Epsilon), c.Expected);
  }
}

INSTANTIATE_TEST_SUITE_P(M2dGVariable, IsEqualTable,
                         testing::Values(TIsEqualCase{"ExactlyTolerance", 0, 1e-8, kNaN, true},
                                         TIsEqualCase{"OnePlusTolerance", 1.0, 1.0 + 1e-8, kNaN, true},
                                         TIsEqualCase{"TwiceTolerance", 1.0, 1.0 + 2e-8, kNaN, false},
                                         TIsEqualCase{"JustAboveTolerance", 0, std::nextafter(1e-8, 1.0), kNaN, false},
                                         TIsEqualCase{"EqualInfinities", kInf, kInf, kNaN, true},
                                         TIsEqualCase{"InfinityAndZero", kInf, 0, kNaN, false},
                                         TIsEqualCase{"OppositeInfinities", kInf, -kInf, kNaN, false},
                                         TIsEqualCase{"NaNAndZero", kNaN, 0, kNaN, true},
                                         TIsEqualCase{"ToleranceZeroSame", 2.5, 2.5, 0.0, true},
                                         TIsEqualCase{"ToleranceZeroNeighbours", 2.5, std::nextafter(2.5, 3.0), 0.0,
                                                      false},
                                         TIsEqualCase{"NegativeToleranceSame", 1.0, 1.0, -0.5, false},
                                         TIsEqualCase{"NegativeToleranceNaN", kNaN, 1.0, -0.5, true},
                                         TIsEqualCase{"ExplicitToleranceBound", 10.0, 10.5, 0.5, true},
                                         TIsEqualCase{"ExplicitToleranceAbove", 10.0, 10.5000001, 0.5, false}),
                         [](const testing::TestParamInfo<TIsEqualCase>& info) { return std::string(info.param.Name); });

// ---- Start-up state ----

TEST(M2dGVariable, StartUpFillsGlobals) {
  // Exact comparison is meant here: these are assigned constants, not computed results.
  EXPECT_EQ(M2dEpsilon, 1e-8);
  EXPECT_EQ(M2dDataUnit, uInch);
  EXPECT_EQ(ArcChordHeightTol, 0.0005);
  EXPECT_EQ(MinCurveSegmentMil, 1.0);
  EXPECT_EQ(ApplicationFullFileName, ExecutableFileName());
  EXPECT_FALSE(ApplicationFullFileName.empty());
  EXPECT_NE(OpenFileMessageId, SaveFileMessageId);
  EXPECT_EQ(GlobalCornerFPoints.size(), 4u);
  EXPECT_TRUE(GlobalIntegers.empty());
  EXPECT_EQ(ExternalProgressProc, nullptr);
  EXPECT_EQ(DefaultStepRepeat.srNX, 1);
  EXPECT_EQ(DefaultStepRepeat.srNY, 1);
  EXPECT_EQ(DefaultStepRepeat.srMirrorX, 0);
  EXPECT_EQ(DefaultStepRepeat.srDX, 0.0);
}

TEST(M2dGVariable, GlobalFPointsHoldsTwoMillionCheckedPoints) {
  ASSERT_NE(GlobalFPoints.data, nullptr);
  // high is the last valid index, one less than the length.
  EXPECT_EQ(GlobalFPoints.high, 1999999);
  EXPECT_EQ(GlobalFPoints.Length(), 2000000);
  EXPECT_EQ(GlobalFPoints[1000000].X, 0.0) << "starts as zeros";
  // These two writes stay in the shared array after the test, so later tests can't count on zeros
  // in the first and last slots.
  GlobalFPoints[0] = TFPoint{1, 2};
  GlobalFPoints[1999999] = TFPoint{3, 4};
  EXPECT_EQ(GlobalFPoints[1999999].Y, 4);
  EXPECT_THROW(GlobalFPoints[2000000], ERangeError);
  EXPECT_THROW(GlobalFPoints[-1], ERangeError);
}

TEST(M2dGVariable, WriterRunningPastTheEndKeepsEarlierPoints) {
  // Three slots, with highest index 2 passed to the view.
  TFPoint buffer[3] = {};
  TOpenArray<TFPoint> points(buffer, 2);
  int32_t written = 0;
  const auto writeFive = [&] {
    for (int32_t i = 0; i < 5; ++i) {
      points[i] = TFPoint{double(i), double(i)};
      ++written;
    }
  };
  // The write at i = 3 raises before it stores or counts anything, so written stays at 3 and slots
  // 0 to 2 keep their points.
  EXPECT_THROW(writeFive(), ERangeError);
  EXPECT_EQ(written, 3);
  EXPECT_EQ(buffer[2].X, 2);
}

TEST(M2dGVariable, TrigTablesAreExtendedPrecisionValuesRoundedOnce) {
  for (int i = 0; i < 360; ++i) {
    // The degree product is formed in long double and rounded to double first; the function then
    // runs in long double and its result is rounded once. Computing in plain double could change
    // the last bit and fail the exact checks.
    const long double r = static_cast<double>(i * 0.017453292519943295769L);
    EXPECT_EQ(CosTable360[i], static_cast<double>(cosl(r))) << i;
    EXPECT_EQ(SinTable360[i], static_cast<double>(sinl(r))) << i;
    EXPECT_EQ(TanTable360[i], static_cast<double>(tanl(r))) << i;
  }
  // The double nearest to a right angle is off by about 6.1e-17, and the cosine shows just that
  // remainder. For the same reason the tangent at 90 is huge, about 1.6e16, but finite.
  EXPECT_NE(CosTable360[90], 0.0);
  EXPECT_NEAR(CosTable360[90], 6.1e-17, 0.1e-17);
  EXPECT_NEAR(TanTable360[45], 1.0, 1e-15);
  EXPECT_GT(std::fabs(TanTable360[90]), 1e15);
  EXPECT_TRUE(std::isfinite(TanTable360[270]));
}

TEST(M2dGVariable, DegreeToRadianUsesExtendedFactor) {
  // Multiplied in long double and rounded once; a factor already cut to double could differ in the
  // last bit.
  EXPECT_EQ(DegreeToRadian(180), static_cast<double>(180 * 0.017453292519943295769L));
  EXPECT_EQ(DegreeToRadian(0), 0.0);
  EXPECT_TRUE(std::isnan(DegreeToRadian(kNaN)));
}

// ---- Integer rotations ----

struct TIntRotateCase {
  const char* Name;
  TPoint Center;
  TPoint P;
  int32_t Degree;
  TPoint Expected;
};
void PrintTo(const TIntRotateCase& c, std::ostream* os) { *os << c.Name; }

class RotateIntPointTable : public testing::TestWithParam<TIntRotateCase> {};

TEST_P(RotateIntPointTable, TurnsCounterClockwise) {
  const TIntRotateCase& c = GetParam();
  // Takes the centre first, then the point; a positive angle turns the X axis towards the Y axis.
  const TPoint r = RotateIntPointByDegree(c.Center.X, c.Center.Y, c.P.X, c.P.Y, c.Degree);
  EXPECT_EQ(r.X, c.Expected.X);
  EXPECT_EQ(r.Y, c.Expected.Y);
}

// Whole turns drop out: 450 acts as 90 and -720 as 0. Turned offsets round to nearest: at 30
// degrees an offset of 10 becomes (8.66, 5), giving (109, 105) about (100, 100). In Half, the
// offset (2, 3) from (5, 5) turns to (-2, -3), giving (3, 2).
INSTANTIATE_TEST_SUITE_P(M2dGVariable, RotateIntPointTable,
                         testing::Values(TIntRotateCase{"Zero", {0, 0}, {10, 3}, 0, {10, 3}},
                                         TIntRotateCase{"Quarter", {0, 0}, {1, 0}, 90, {0, 1}},
                                         TIntRotateCase{"FourFifty", {0, 0}, {10, 0}, 450, {0, 10}},
                                         TIntRotateCase{"MinusNinety", {0, 0}, {10, 0}, -90, {0, -10}},
                                         TIntRotateCase{"FortyFive", {0, 0}, {10, 0}, 45, {7, 7}},
                                         TIntRotateCase{"Half", {5, 5}, {7, 8}, 180, {3, 2}},
                                         TIntRotateCase{"ThreeQuarters", {1, 1}, {2, 1}, 270, {1, 0}},
                                         TIntRotateCase{"MinusSevenTwenty", {3, 4}, {9, -2}, -720, {9, -2}},
                                         TIntRotateCase{"ThirtyAboutCentre", {100, 100}, {110, 100}, 30, {109, 105}}),
                         [](const testing::TestParamInfo<TIntRotateCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST(M2dGVariable, RotateIntPointOverflowAndRange) {
  // The difference, the negation at a right angle and the final sum are checked integer arithmetic.
  EXPECT_THROW(RotateIntPointByDegree(-10, 0, INT32_MAX, 0, 0), EIntOverflow);
  // A quarter turn makes the new x the negated y, and -INT32_MIN has no int32 value.
  EXPECT_THROW(RotateIntPointByDegree(0, 0, 0, INT32_MIN, 90), EIntOverflow);
  // The offset -5 turns into +5, and adding that to a centre at INT32_MAX overflows.
  EXPECT_THROW(RotateIntPointByDegree(INT32_MAX, 0, INT32_MAX - 5, 0, 180), EIntOverflow);
  // A turned offset beyond int32 is a range error.
  EXPECT_THROW(RotateIntPointByDegree(0, 0, INT32_MAX, INT32_MAX, 45), ERangeError);
}

// The input has no height, so its corners are (0, 0) and (10, 0), each twice; the latter turns to
// (0, 10). Corners 0 and 3 come from the left edge, 1 and 2 from the right. The input spans x up
// to 10 and the turned corners y up to 10, hence the bound.
TEST(M2dGVariable, RotateRectBoundIsUnionWithInput) {
  TRect bound{};
  std::array<TPoint, 4> corners{};
  RotateRectByDegree(TPoint{0, 0}, 90, TRect{0, 0, 10, 0}, bound, corners);
  EXPECT_EQ(corners[0], (TPoint{0, 0}));
  EXPECT_EQ(corners[1], (TPoint{0, 10}));
  EXPECT_EQ(corners[2], (TPoint{0, 10}));
  EXPECT_EQ(corners[3], (TPoint{0, 0}));
  EXPECT_EQ(bound, (TRect{0, 0, 10, 10}));

  // The input rectangle stays inside the bound even when the turned corners all lie elsewhere.
  RotateRectByDegree(TPoint{0, 0}, 180, TRect{1, 1, 2, 2}, bound, corners);
  // The turned corners span -2 to -1 and the input 1 to 2, so the union runs from -2 to 2 on both
  // axes.
  EXPECT_EQ(bound, (TRect{-2, -2, 2, 2}));
}

// ---- Name tables ----

TEST(M2dGVariable, NameTablesHaveEveryEntry) {
  // The tables are read by position, so an entry added or dropped in the middle would shift the
  // later names. The probes at the ends and around the reserved block, 37 to 51, catch that.
  EXPECT_STREQ(ValueUnitNames[uNM], "NM");
  EXPECT_STREQ(AngleUnitNames[1], "Radian");
  EXPECT_STREQ(MapEditModeNames[21], "Split");
  EXPECT_STREQ(PathEditModeNames[6], "Fillet PolyLines");
  EXPECT_STREQ(ShapeTypeNames[0], "");
  EXPECT_STREQ(ShapeTypeNames[36], "Bitmap");
  EXPECT_STREQ(ShapeTypeNames[37], "Reserved06");
  EXPECT_STREQ(ShapeTypeNames[51], "Reserved20");
  EXPECT_STREQ(ShapeTypeNames[52], "OdbRndRect");
  EXPECT_STREQ(ShapeTypeNames[80], "stOdbOvalThermalOpen");
  // A pointer array with fewer initialisers than its size is padded with null, which the probes
  // above could miss.
  for (const char* name : ShapeTypeNames) EXPECT_NE(name, nullptr);
  for (const char* name : MapEditModeNames) EXPECT_NE(name, nullptr);
}

}  // namespace
