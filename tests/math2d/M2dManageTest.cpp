/*
 * Checks the manager's scalar geometry: rounding and converting points and rectangles, ordering
 * and combining rectangles, bringing angles into one turn, and rotating points and boxes. Tables
 * of named cases cover rounding, degree reduction and whole-degree rotation, while random inputs
 * are compared with reference formulas written here. Many comparisons are exact, so a change in
 * the order or precision of the arithmetic can fail them even when the result is numerically
 * close. Rectangles appear in two orders, y-up with Top at the larger Y and screen order with Top
 * at the smaller, and several tests pin down which one a call returns.
 */
#include "math2d/M2dManage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <string>

#include "math2d/M2dGVariable.h"
#include "platform/Errors.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The comparison is exact, with 0.0 and -0.0 counting as equal. A NaN field cannot pass, because
// NaN differs from itself, so tests that expect NaN use std::isnan instead.
void ExpectRect(const TFRect& r, double aLeft, double aTop, double aRight, double aBottom) {
  EXPECT_EQ(r.Left, aLeft);
  EXPECT_EQ(r.Top, aTop);
  EXPECT_EQ(r.Right, aRight);
  EXPECT_EQ(r.Bottom, aBottom);
}

// ---- Rounding converters ----

struct TRoundCase {
  // The name becomes part of the test's name, so within a table it must be unique and made of
  // letters and digits.
  const char* Name;
  double Value;
  int32_t Expected;  // unused when Raises
  bool Raises;
};
// GoogleTest finds this overload through the parameter's namespace and prints the case name on
// failure instead of the raw bytes of the struct.
void PrintTo(const TRoundCase& c, std::ostream* os) { *os << c.Name; }

class RoundingTable : public testing::TestWithParam<TRoundCase> {};

TEST_P(RoundingTable, EveryConverterRoundsTiesToEvenWithRangeCheck) {
  const TRoundCase& c = GetParam();
  const double v = c.Value;
  // Each call gets the bad value in one field and zeros elsewhere, so the exception can come from
  // that field alone. The position varies between calls, and the early return keeps the unused
  // Expected out of the comparisons.
  if (c.Raises) {
    EXPECT_THROW(M2dManager->ToTPoint(v, 0), ERangeError);
    EXPECT_THROW(M2dManager->ToTPoint(0, v), ERangeError);
    EXPECT_THROW(M2dManager->TFPoint_To_TPoint(TFPoint{v, 0}), ERangeError);
    EXPECT_THROW(M2dManager->TFRect_To_TRect(TFRect{0, 0, 0, v}), ERangeError);
    EXPECT_THROW(M2dManager->ToTRect(TFRect{0, v, 0, 0}), ERangeError);
    EXPECT_THROW(M2dManager->ToTRect(0, 0, v, 0), ERangeError);
    return;
  }
  EXPECT_EQ(M2dManager->ToTPoint(v, 1), (TPoint{c.Expected, 1}));
  EXPECT_EQ(M2dManager->TFPoint_To_TPoint(TFPoint{1, v}), (TPoint{1, c.Expected}));
  EXPECT_EQ(M2dManager->ToTPoint(TFPoint{v, v}), (TPoint{c.Expected, c.Expected}));
  EXPECT_EQ(M2dManager->TFRect_To_TRect(TFRect{v, 0, 0, v}), (TRect{c.Expected, 0, 0, c.Expected}));
  EXPECT_EQ(M2dManager->ToTRect(TFRect{0, v, v, 0}), (TRect{0, c.Expected, c.Expected, 0}));
  EXPECT_EQ(M2dManager->ToTRect(v, v, 0, 0), (TRect{c.Expected, c.Expected, 0, 0}));
}

// Ties go to the even neighbour, so 0.5 gives 0, while 1.5 and 2.5 both give 2. The range is
// checked on the rounded value: 2147483647.4 rounds down to the largest integer and passes,
// whereas 2147483647.6 would become 2147483648 and raises. At the lower end -2147483648.5 ties
// back to the even -2147483648 and passes, but -2147483648.6 raises.
INSTANTIATE_TEST_SUITE_P(M2dManage, RoundingTable,
                         testing::Values(TRoundCase{"Half", 0.5, 0, false}, TRoundCase{"OneAndHalf", 1.5, 2, false},
                                         TRoundCase{"TwoAndHalf", 2.5, 2, false},
                                         TRoundCase{"MinusTwoAndHalf", -2.5, -2, false},
                                         TRoundCase{"JustAboveHalf", 2.5000000000000004, 3, false},
                                         TRoundCase{"MaxPlusPointFour", 2147483647.4, 2147483647, false},
                                         TRoundCase{"MaxPlusPointSix", 2147483647.6, 0, true},
                                         TRoundCase{"MaxMinusHalf", 2147483646.5, 2147483646, false},
                                         TRoundCase{"Min", -2147483648.0, INT32_MIN, false},
                                         TRoundCase{"MinMinusHalf", -2147483648.5, INT32_MIN, false},
                                         TRoundCase{"MinMinusPointSix", -2147483648.6, 0, true},
                                         TRoundCase{"NaN", kNaN, 0, true}, TRoundCase{"PlusInfinity", kInf, 0, true},
                                         TRoundCase{"MinusInfinity", -kInf, 0, true}),
                         [](const testing::TestParamInfo<TRoundCase>& info) { return std::string(info.param.Name); });

TEST(M2dManage, ConvertersKeepFieldOrder) {
  EXPECT_EQ(M2dManager->TFRect_To_TRect(TFRect{0.5, 1.5, 2.5, -2.5}), (TRect{0, 2, 2, -2}));
  ExpectRect(M2dManager->TRect_To_TFRect(TRect{1, -2, 3, -4}), 1, -2, 3, -4);
  // A double holds each 32-bit integer exactly, so the extremes convert without rounding.
  ExpectRect(M2dManager->FRect(TRect{INT32_MIN, 0, INT32_MAX, 7}), -2147483648.0, 0, 2147483647.0, 7);
  // Narrowing to float raises nothing, unlike the integer converters. 1e40 lies beyond the float
  // range and becomes infinity, and 16777217 (2^24 + 1) has no float of its own and ties to
  // 16777216.
  const TRectF f = M2dManager->TFRect_To_TRectF(TFRect{0.1, 1e40, -2.5, 16777217.0});
  EXPECT_EQ(f.Left, 0.1f);
  EXPECT_EQ(f.Top, std::numeric_limits<float>::infinity());
  EXPECT_EQ(f.Right, -2.5f);
  EXPECT_EQ(f.Bottom, 16777216.0f);
  // INT32_MAX needs 31 significant bits and a float keeps 24, so Right rounds up to 2147483648,
  // one past the integer range.
  const TRectF g = M2dManager->TRect_To_TRectF(TRect{16777217, -3, INT32_MAX, 0});
  EXPECT_EQ(g.Left, 16777216.0f);
  EXPECT_EQ(g.Top, -3.0f);
  EXPECT_EQ(g.Right, 2147483648.0f);
  const TPoint p{-7, 9};
  const TFPoint fp = M2dManager->TPoint_To_TFPoint(p);
  EXPECT_EQ(fp.X, -7);
  EXPECT_EQ(fp.Y, 9);
  EXPECT_EQ(M2dManager->FPoint(p).Y, 9);
  EXPECT_EQ(M2dManager->FPoint(INT32_MAX, INT32_MIN).Y, -2147483648.0);
}

// ---- Builders and rectangle algebra ----

TEST(M2dManage, FRectOrdersIntoYUpOnlyWhenChecked) {
  // With the check on, Left takes the smaller X and Top the larger Y, so both corner orders give
  // 0, 20, 10, 0. With it off, the values are stored as passed.
  ExpectRect(M2dManager->FRect(0, 0, 10, 20, true), 0, 20, 10, 0);
  ExpectRect(M2dManager->FRect(10, 20, 0, 0, true), 0, 20, 10, 0);
  ExpectRect(M2dManager->FRect(0, 0, 10, 20, false), 0, 0, 10, 20);
  // A NaN on an axis gives that axis's first value to both of its fields.
  const TFRect n = M2dManager->FRect(1, 3, kNaN, 2, true);
  ExpectRect(n, 1, 3, 1, 2);
  // The NaN is now the first value of the Y pair, so Top and Bottom both become NaN and the valid
  // 2 is dropped. The X pair is ordered independently.
  const TFRect m = M2dManager->FRect(1, kNaN, 5, 2, true);
  EXPECT_TRUE(std::isnan(m.Top) && std::isnan(m.Bottom));
  EXPECT_EQ(m.Left, 1);
  EXPECT_EQ(m.Right, 5);
}

TEST(M2dManage, PointBuilders) {
  // Any two opposite corners will do: X 5 and -3 become Left -3 and Right 5, and Y -1 and 4 become
  // Top 4 and Bottom -1.
  ExpectRect(M2dManager->FRect1(TFPoint{5, -1}, TFPoint{-3, 4}), -3, 4, 5, -1);
  const TFPoint s = M2dManager->Add_TFPoint(TFPoint{1, 2}, TFPoint{10, 20});
  EXPECT_EQ(s.X, 11);
  EXPECT_EQ(s.Y, 22);
  // The difference is second point minus first: 10 - 1 = 9 and 20 - 2 = 18.
  const TFPoint d = M2dManager->GetDXY(TFPoint{1, 2}, TFPoint{10, 20});
  EXPECT_EQ(d.X, 9);
  EXPECT_EQ(d.Y, 18);
  EXPECT_EQ(M2dManager->FPoint_Double(0.25, -1).X, 0.25);
}

TEST(M2dManage, Normalisers) {
  // The axes are ordered separately: the X pair 5, 2 is swapped while the Y pair 1, 3 is already
  // in order and stays.
  double minX = 5, minY = 1, maxX = 2, maxY = 3;
  M2dManager->RegularMinMax(minX, minY, maxX, maxY);
  EXPECT_EQ(minX, 2);
  EXPECT_EQ(maxX, 5);
  EXPECT_EQ(minY, 1);
  EXPECT_EQ(maxY, 3);

  // This form uses screen order, with the smaller Y in Top.
  TRect r{10, 8, 2, 3};
  M2dManager->Regular_TRect_MinTopLeft(r);
  EXPECT_EQ(r, (TRect{2, 3, 10, 8}));

  TFRect a{10, 0, 0, 5};
  // The flag picks the orientation: true puts the larger Y in Top, false the smaller. Left and
  // Right are ordered in both cases.
  M2dManager->Regular_TFRect(a, true);
  ExpectRect(a, 0, 5, 10, 0);
  TFRect b{10, 0, 0, 5};
  M2dManager->Regular_TFRect(b, false);
  ExpectRect(b, 0, 0, 10, 5);
}

TEST(M2dManage, RectangleAndOr) {
  // Disjoint rectangles give an inverted overlap, not an error.
  ExpectRect(M2dManager->FRect_And(TFRect{0, 10, 10, 0}, TFRect{20, 10, 30, 0}), 20, 10, 10, 0);
  // Either orientation is read as unordered pairs; the result is y-up.
  ExpectRect(M2dManager->FRect_And(TFRect{0, 0, 10, 10}, TFRect{15, 5, 5, 20}), 5, 10, 10, 5);
  // The union is the bounding box of both inputs, X 0 to 15 and Y 0 to 20, so it also covers area
  // that belongs to neither.
  ExpectRect(M2dManager->FRect_Or(TFRect{0, 0, 10, 10}, TFRect{15, 5, 5, 20}), 0, 20, 15, 0);

  // Mirroring maps x to 2 * axis - x, so about 0 the edge 10 goes to -10. Left and Right keep
  // their roles and are not swapped back into order, which leaves Left above Right. The same
  // rectangle serves as input and output here.
  TFRect m{0, 5, 10, 0};
  M2dManager->MirrorX_TFRect(0, m, m);
  ExpectRect(m, 0, 5, -10, 0);
  TFRect n{};
  // About axis 3, Left 1 becomes 6 - 1 = 5 and Right 4 becomes 6 - 4 = 2.
  M2dManager->MirrorX_TFRect(3, TFRect{1, 2, 4, -2}, n);
  ExpectRect(n, 5, 2, 2, -2);
}

// ---- Angles ----

// The plain whole-turn loop: one turn at a time, each step rounded to a double.
double LoopDegree(double a) {
  // Intended for finite values of moderate size: 1e7 already takes about 27,800 steps, and an
  // infinity would loop for ever. A NaN fails both comparisons and is returned as it is.
  if (a >= 0) {
    while (!(a < 360)) a = a - 360;
  } else {
    while (a < 0) a = a + 360;
  }
  return a;
}

double LoopRadian(double a) {
  // The turn is kept in long double, so each step is computed with the wider constant and rounded
  // to double once. A double version of the constant would round differently and could change the
  // last bits of the result.
  const long double twoPi = 6.283185307179586477L;
  while (a >= twoPi) a = static_cast<double>(a - twoPi);
  while (a < 0) a = static_cast<double>(a + twoPi);
  return a;
}

struct TDegreeCase {
  const char* Name;
  double Value;
  double Expected;  // NaN: the result must be NaN
};
void PrintTo(const TDegreeCase& c, std::ostream* os) { *os << c.Name; }

class RegularDegreeTable : public testing::TestWithParam<TDegreeCase> {};

TEST_P(RegularDegreeTable, BringsIntoOneTurn) {
  const TDegreeCase& c = GetParam();
  double a = c.Value;
  M2dManager->RegularDegree_Float(a);
  if (std::isnan(c.Expected)) {
    EXPECT_TRUE(std::isnan(a)) << a;
  } else {
    // EXPECT_EQ treats 0.0 and -0.0 as equal, so the sign bit is compared separately to tell them
    // apart.
    EXPECT_EQ(a, c.Expected);
    EXPECT_EQ(std::signbit(a), std::signbit(c.Expected));
  }
}

// Negative zero is not below 0, so it passes through unchanged. Adding 360 to -1e-20 rounds to 360
// itself, so a result can equal the full turn. For HugeTurns, 1e15 leaves 280 after whole turns,
// and 280 + 90 = 370 gives 10. Infinities have no remainder and become NaN.
INSTANTIATE_TEST_SUITE_P(
    M2dManage, RegularDegreeTable,
    testing::Values(TDegreeCase{"MinusThirty", -30, 330}, TDegreeCase{"SevenTwenty", 720, 0},
                    TDegreeCase{"AlmostFullTurn", 359.999, 359.999}, TDegreeCase{"FullTurn", 360, 0},
                    TDegreeCase{"MinusFullTurn", -360, 0}, TDegreeCase{"MinusSevenTwenty", -720, 0},
                    TDegreeCase{"MinusZero", -0.0, -0.0}, TDegreeCase{"Fraction", 1080.25, 0.25},
                    TDegreeCase{"TinyNegative", -1e-20, 360}, TDegreeCase{"HugeTurns", 1e15 + 90, 10},
                    TDegreeCase{"HugeNegativeTurns", -(3.6e14 + 30), 330}, TDegreeCase{"NaN", kNaN, kNaN},
                    TDegreeCase{"PlusInfinity", kInf, kNaN}, TDegreeCase{"MinusInfinity", -kInf, kNaN}),
    [](const testing::TestParamInfo<TDegreeCase>& info) { return std::string(info.param.Name); });

TEST(M2dManage, RegularDegreeMatchesWholeTurnLoop) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> small(-5000, 5000);
  std::uniform_real_distribution<double> large(-1e7, 1e7);
  for (int i = 0; i < 400; ++i) {
    // Even rounds take up to about 27,800 turns off, odd rounds fewer than 14, so long and short
    // reductions are both compared.
    const double v = i % 2 ? small(rng) : large(rng);
    double a = v;
    M2dManager->RegularDegree_Float(a);
    EXPECT_EQ(a, LoopDegree(v)) << std::hexfloat << v;
  }
  // Beyond the loop's reach the result is the exact remainder.
  for (double v : {1e18, -1e18, 1.7e308, -1.7e308}) {
    double a = v;
    M2dManager->RegularDegree_Float(a);
    // std::fmod is exact and its result takes the sign of the dividend, so a negative remainder
    // needs one more turn added before rounding to double.
    const long double r = std::fmod(static_cast<long double>(v), 360.0L);
    EXPECT_EQ(a, static_cast<double>(r < 0 ? r + 360 : r)) << v;
    EXPECT_TRUE(a >= 0 && a < 360) << v;
  }
}

TEST(M2dManage, RegularRadianMatchesWholeTurnLoop) {
  double a = -std::numbers::pi / 2;
  M2dManager->RegularRadian(a);
  EXPECT_NEAR(a, 3 * std::numbers::pi / 2, 1e-15);
  a = 2 * std::numbers::pi;  // the double nearest 2 pi lies below it and stays
  M2dManager->RegularRadian(a);
  EXPECT_EQ(a, 2 * std::numbers::pi);
  // None of these has a place within one turn, and each must come back as NaN rather than keep the
  // call looping.
  for (double bad : {kNaN, kInf, -kInf}) {
    a = bad;
    M2dManager->RegularRadian(a);
    EXPECT_TRUE(std::isnan(a));
  }
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> angles(-5000, 5000);
  for (int i = 0; i < 400; ++i) {
    const double v = angles(rng);
    a = v;
    M2dManager->RegularRadian(a);
    // Two pi has no exact double, so each turn taken off adds its own rounding, and those
    // roundings are part of the expected value. A single remainder step could differ in the last
    // bits and fail here, though it would be closer to the true angle.
    EXPECT_EQ(a, LoopRadian(v)) << std::hexfloat << v;
  }
  // Far too large for turn-by-turn reduction, so just the range is checked. The upper bound is
  // inclusive because the double nearest two pi counts as within the turn.
  a = 1e300;
  M2dManager->RegularRadian(a);
  EXPECT_TRUE(a >= 0 && a <= 2 * std::numbers::pi) << a;
}

TEST(M2dManage, RegularDegreeInt) {
  // Near the limits, 2147483647 is 5965232 turns plus 127, and -2147483648 leaves -128, which
  // becomes 232.
  const std::pair<int32_t, int32_t> cases[] = {{-30, 330}, {720, 0},         {359, 359},
                                               {-360, 0},  {INT32_MAX, 127}, {INT32_MIN, 232}};
  for (const auto& [in, out] : cases) {
    int32_t a = in;
    M2dManager->RegularDegree_Int(a);
    EXPECT_EQ(a, out) << in;
  }
}

TEST(M2dManage, AngleConversionsUseExtendedFactors) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> angles(-1e4, 1e4);
  for (int i = 0; i < 100; ++i) {
    const double v = angles(rng);
    // The product is formed with a long double factor and rounded to double once. A double factor
    // could miss the last bit, which the exact comparison would show.
    EXPECT_EQ(M2dManager->DegreeToRadian(v), static_cast<double>(v * 0.017453292519943295769L));
    EXPECT_EQ(M2dManager->RadianToDegree(v), static_cast<double>(v * 57.295779513082320873L));
  }
  EXPECT_EQ(M2dManager->DegreeToRadian(90), DegreeToRadian(90));
}

// ---- Rotations ----

TEST(M2dManage, RotateXYWithGivenCosineAndSine) {
  double x = 0, y = 0;
  M2dManager->RotateXY(0, 0, 1, 0, 0, 1, x, y);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 1.0);
  // The double nearest a quarter turn has a cosine of about 6.1e-17, not 0. RotateXY uses the
  // given cosine unchanged, so that residue appears in x.
  const double r = M2dManager->DegreeToRadian(90);
  M2dManager->RotateXY(0, 0, 1, 0, std::cos(r), std::sin(r), x, y);
  EXPECT_NEAR(x, 6.1e-17, 0.1e-17);
  EXPECT_EQ(y, 1.0);
  // The outputs may be the inputs.
  x = 3;
  y = 4;
  // The offsets from the centre are 2 and 3, so x = 0 + 3 + 1 = 4 and y = 0 - 2 + 1 = -1. If the
  // new x were stored before y was computed, y would come out as -2.
  M2dManager->RotateXY(1, 1, x, y, 0, -1, x, y);
  EXPECT_EQ(x, 4.0);
  EXPECT_EQ(y, -1.0);
  // Random angles against an extended-precision reference.
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-1000, 1000);
  for (int i = 0; i < 100; ++i) {
    const double cx = u(rng), cy = u(rng), px = u(rng), py = u(rng), deg = u(rng);
    // The reference repeats the roundings of the expected method: the angle, cosine and sine are
    // each rounded to double, while the products and sums stay in long double until the final
    // cast. Without those casts the exact comparisons below could fail.
    const long double rad = static_cast<double>(deg * 0.017453292519943295769L);
    const long double c = static_cast<double>(cosl(rad)), s = static_cast<double>(sinl(rad));
    const long double dx = px - cx, dy = py - cy;
    M2dManager->RotateXY_Degree(cx, cy, px, py, deg, x, y);
    EXPECT_EQ(x, static_cast<double>(dx * c - dy * s + cx));
    EXPECT_EQ(y, static_cast<double>(dy * c + dx * s + cy));
  }
}

TEST(M2dManage, RotateRadianForms) {
  TFPoint n{};
  M2dManager->RotateXY_Radian(TFPoint{1, 1}, TFPoint{2, 1}, std::numbers::pi, n);
  EXPECT_NEAR(n.X, 0, 1e-15);
  EXPECT_NEAR(n.Y, 1, 1e-15);
  double x = 0, y = 0;
  M2dManager->RotateXY_Radian(0, 0, 2, 0, std::numbers::pi / 2, x, y);
  EXPECT_NEAR(x, 0, 1e-15);
  EXPECT_EQ(y, 2);
}

struct TQuickCase {
  const char* Name;
  int32_t Degree;
  double ExpectedX;
  double ExpectedY;
  // Set for whole quarter turns, whose results must be exact; the other rows list about seven
  // decimals and are compared within 1e-7.
  bool Exact;
};
void PrintTo(const TQuickCase& c, std::ostream* os) { *os << c.Name; }

class RotateQuickTable : public testing::TestWithParam<TQuickCase> {};

TEST_P(RotateQuickTable, TurnsTenZeroAboutOrigin) {
  const TQuickCase& c = GetParam();
  double x = 0, y = 0;
  // The integer degree may be negative or exceed one turn: 450 acts as 90 and -315 as 45. Quarter
  // turns must give a true 0, without the tiny residue that RotateXY shows for a computed cosine.
  M2dManager->RotateXY_DegreeQuick(0, 0, 10, 0, c.Degree, x, y);
  if (c.Exact) {
    EXPECT_EQ(x, c.ExpectedX);
    EXPECT_EQ(y, c.ExpectedY);
  } else {
    EXPECT_NEAR(x, c.ExpectedX, 1e-7);
    EXPECT_NEAR(y, c.ExpectedY, 1e-7);
  }
  // Shifting the centre shifts the result.
  double sx = 0, sy = 0;
  M2dManager->RotateXY_DegreeQuick(100, -50, 110, -50, c.Degree, sx, sy);
  EXPECT_NEAR(sx - 100, x, 1e-12);
  EXPECT_NEAR(sy + 50, y, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(M2dManage, RotateQuickTable,
                         testing::Values(TQuickCase{"Zero", 0, 10, 0, true}, TQuickCase{"Ninety", 90, 0, 10, true},
                                         TQuickCase{"FourFifty", 450, 0, 10, true},
                                         TQuickCase{"MinusNinety", -90, 0, -10, true},
                                         TQuickCase{"OneEighty", 180, -10, 0, true},
                                         TQuickCase{"TwoSeventy", 270, 0, -10, true},
                                         TQuickCase{"FortyFive", 45, 7.0710678, 7.0710678, false},
                                         TQuickCase{"MinusThreeFifteen", -315, 7.0710678, 7.0710678, false}),
                         [](const testing::TestParamInfo<TQuickCase>& info) { return std::string(info.param.Name); });

TEST(M2dManage, RotateRectGivesYUpBoundingBox) {
  // A quarter turn maps (x, y) to (-y, x), so the square spans X -10 to 0 and Y 0 to 10. The input
  // is also the output, so the corners must be read before any field is overwritten.
  TFRect r{0, 10, 10, 0};
  M2dManager->RotateRect_Degree(0, 0, r, 90, r);
  EXPECT_NEAR(r.Left, -10, 1e-12);
  EXPECT_NEAR(r.Top, 10, 1e-12);
  EXPECT_NEAR(r.Right, 0, 1e-12);
  EXPECT_NEAR(r.Bottom, 0, 1e-12);
  TFRect image{0, 0, 4, 2};  // image order in, y-up out
  TFRect out{};
  M2dManager->RotateRect_Radian(0, 0, image, 0, out);
  ExpectRect(out, 0, 2, 4, 0);
  M2dManager->RotateRect_Degree(2, 1, image, 45, out);
  // The 4 by 2 box has half sizes 2 and 1 about its centre (2, 1). At 45 degrees its half extent
  // on both axes is (2 + 1) * cos 45, about 2.12.
  const double h = 3 * std::sqrt(2.0) / 2;
  EXPECT_NEAR(out.Left, 2 - h, 1e-12);
  EXPECT_NEAR(out.Right, 2 + h, 1e-12);
  EXPECT_NEAR(out.Top, 1 + h, 1e-12);
  EXPECT_NEAR(out.Bottom, 1 - h, 1e-12);
}

TEST(M2dManage, RotateTRectSwapsScreenOrderEvenAtZero) {
  TRect n{};
  M2dManager->RotateTRect_Degree(0, 0, TRect{0, 0, 10, 10}, 0, n);
  EXPECT_EQ(n, (TRect{0, 10, 10, 0}));
  // About (5, 5) a quarter turn maps (x, y) to (10 - y, x). X then runs from -10 to 10 and Y from
  // 0 to 10, and the result is y-up although the input was in screen order.
  M2dManager->RotateTRect_Degree(5, 5, TRect{0, 0, 10, 20}, 90, n);
  EXPECT_EQ(n, (TRect{-10, 10, 10, 0}));
}

TEST(M2dManage, RotateTRectRangeErrorKeepsFieldsWrittenBefore) {
  // Turned half about a centre far up, Top lands at 4e9 while Left is still in range.
  TRect n{111, 222, 333, 444};
  EXPECT_THROW(M2dManager->RotateTRect_Degree(0, 2e9, TRect{0, 0, 10, 10}, 180, n), ERangeError);
  // Left was rounded and stored before Top raised, so the output is left half written. A caller
  // that catches the error must not use the rectangle as a result.
  EXPECT_EQ(n, (TRect{-10, 222, 333, 444}));
}

TEST(M2dManage, QuickTables) {
  EXPECT_EQ(M2dManager->QuickCos(90), CosTable360[90]);
  EXPECT_EQ(M2dManager->QuickTan(45), TanTable360[45]);
  EXPECT_NEAR(M2dManager->QuickSin(359), -0.0174524064, 1e-10);
  // The tables cover 0 to 359 and the index is not wrapped, so 360 raises although it means the
  // same direction as 0. Angles have to be brought into one turn first, for example with
  // RegularDegree_Int.
  EXPECT_THROW(M2dManager->QuickSin(360), ERangeError);
  EXPECT_THROW(M2dManager->QuickCos(65535), ERangeError);
  EXPECT_THROW(M2dManager->QuickTan(400), ERangeError);
}

TEST(M2dManage, ServiceStateAndAbstractSlot) {
  EXPECT_EQ(M2dManager->UnitFileName(), "M2dManage");
  // The expected count is exactly 1, so code in the same test program that still held another
  // reference would make this fail.
  EXPECT_EQ(TM2dManager::RefCount(), 1);
  EXPECT_THROW(M2dManager->Test(0), EAbstractError);
}

}  // namespace
