/*
 * Pins the conversions from floating point to int32_t and the integer arithmetic that raises
 * instead of wrapping. A table drives the roundings that succeed; the plain tests take the values
 * that must raise, the long double argument and truncation.
 */
#include "platform/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/Errors.h"

namespace {

struct RoundCase {
  const char* Name;
  double Value;
  int32_t Expected;
};

class RoundToInt32Test : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundToInt32Test, RoundsToNearestTiesToEven) { EXPECT_EQ(RoundToInt32(GetParam().Value), GetParam().Expected); }

// 0.49999999999999994 is the largest double below 0.5: adding 0.5 to it gives 1.0 in double, so a
// rounding built as floor(x + 0.5) would fail here.
INSTANTIATE_TEST_SUITE_P(Table, RoundToInt32Test,
                         testing::Values(RoundCase{"Half", 0.5, 0}, RoundCase{"OneAndHalf", 1.5, 2},
                                         RoundCase{"TwoAndHalf", 2.5, 2}, RoundCase{"MinusTwoAndHalf", -2.5, -2},
                                         RoundCase{"MinusHalf", -0.5, 0},
                                         RoundCase{"JustBelowHalf", 0.49999999999999994, 0},
                                         RoundCase{"MaxInt", 2147483647.0, 2147483647},
                                         RoundCase{"MaxIntPlusFraction", 2147483647.4, 2147483647},
                                         RoundCase{"MinInt", -2147483648.0, -2147483647 - 1},
                                         RoundCase{"MinIntMinusFraction", -2147483648.4, -2147483647 - 1}),
                         [](const testing::TestParamInfo<RoundCase>& info) { return std::string(info.param.Name); });

// The range holds for the rounded value, not the argument: 2147483647.4 passes in the table, while
// 2147483647.6 rounds to 2147483648 and raises.
TEST(RoundToInt32, OutOfRangeRaisesRangeError) {
  for (double v : {2147483647.6, -2147483648.6, 1e300, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
    EXPECT_THROW(RoundToInt32(v), ERangeError) << v;
}

// A detour through double would drop the 2^-60, and the tie would go to 0.
TEST(RoundToInt32, LongDoubleKeepsExtendedPrecision) {
  // 0.5 + 2^-60 is above the tie only in extended precision.
  EXPECT_EQ(RoundToInt32(0.5L + std::ldexp(1.0L, -60)), 1);
}

TEST(TruncToInt32, TruncatesTowardZero) {
  EXPECT_EQ(TruncToInt32(2.9), 2);
  EXPECT_EQ(TruncToInt32(-2.9), -2);
  EXPECT_THROW(TruncToInt32(2147483648.0), ERangeError);
}

TEST(CheckedArithmetic, OverflowRaises) {
  EXPECT_EQ(CheckedAdd(2147483646, 1), 2147483647);
  EXPECT_THROW(CheckedAdd(2147483647, 1), EIntOverflow);
  EXPECT_THROW(CheckedSub(-2147483647 - 1, 1), EIntOverflow);
  // 65536 * 32768 is 2^31, one past the largest int32_t.
  EXPECT_THROW(CheckedMul(65536, 32768), EIntOverflow);
  EXPECT_THROW(CheckedSizeMul(SIZE_MAX / 2 + 1, 2), EIntOverflow);
}

}  // namespace
