/*
 * Checks Format by tables: each row is a small function that calls Format with a fixed argument
 * list, and one shared test body compares the result with the expected text. Rows for integers,
 * strings and floats share a fixture, while rows that must fail have their own, which compares the
 * text of the EConvertError. Two plain tests cover rounding at exact halves and the overload that
 * takes its own separators. The latter changes the global FormatSettings for a moment and has to
 * put it back, since the tests share one process.
 */
#include "platform/Format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/Errors.h"

namespace {

// Run is a plain function pointer, so a row's lambda can capture nothing and its arguments have to
// be written inside it.
struct FormatCase {
  const char* Name;
  std::string (*Run)();
  const char* Expected;
};

class FormatTable : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, Formats) { EXPECT_EQ(GetParam().Run(), GetParam().Expected); }

// Kept by hand: one case per line, and the macros read as the rows they make.
// clang-format off
#define ROW(name, expected, ...) \
  FormatCase { name, [] { return Format(__VA_ARGS__); }, expected }

// The argument's own type sets the number of bits: -1 under %u gives 4294967295 and -2 under %x
// gives eight digits, but int64_t{-2} gives sixteen, and 4000000000u stays positive under %d.
// Precision is a minimum of digits without the sign, so -42 with %.4d is -0042. A star takes its
// number from the list before the value: {3, 7} is width 3, value 7. The commas in such a list
// split it for the preprocessor, which is why ROW takes it as variadic arguments.
INSTANTIATE_TEST_SUITE_P(
    Integers, FormatTable,
    testing::Values(ROW("Decimal", "x=-42;", "x=%d;", {-42}),
                    ROW("Width", "[   42]", "[%5d]", {42}),
                    ROW("LeftJustify", "[42   ]", "[%-5d]", {42}),
                    ROW("PrecisionZeroFills", "-0042", "%.4d", {-42}),
                    ROW("Int64", "-9223372036854775808", "%d", {INT64_MIN}),
                    ROW("Unsigned32BitPattern", "4294967295", "%u", {-1}),
                    ROW("UnsignedArgument", "4000000000", "%d", {4000000000u}),
                    ROW("HexUpperCase", "FF", "%x", {255}),
                    ROW("HexNegative32", "FFFFFFFE", "%x", {-2}),
                    ROW("HexNegative64", "FFFFFFFFFFFFFFFE", "%x", {int64_t{-2}}),
                    ROW("HexPrecision", "000000FF", "%.8x", {255}),
                    ROW("StarWidth", "[  7]", "[%*d]", {3, 7}),
                    ROW("StarNegativeWidthLeftJustifies", "[7  ]", "[%*d]", {-3, 7}),
                    ROW("StarPrecision", "007", "%.*d", {3, 7}),
                    ROW("SmallTypesPromote", "200 -3", "%d %d", {uint8_t{200}, int16_t{-3}})),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.Name); });

// An index also moves the position for the specifiers after it: in "%1:s %0:s %s" the last one
// follows index 0 and so takes argument 1, giving "b a b". For strings, precision is a maximum
// length, not a minimum as for integers.
INSTANTIATE_TEST_SUITE_P(
    StringsAndIndexes, FormatTable,
    testing::Values(ROW("String", "File [a.obj] Saved", "File [%s] Saved", {"a.obj"}),
                    ROW("StdString", "abc", "%s", {std::string("abc")}),
                    ROW("Char", "<x>", "<%s>", {'x'}),
                    ROW("PrecisionTruncates", "ab", "%.2s", {"abcdef"}),
                    ROW("WidthPads", "  ab|ab  ", "%4s|%-4s", {"ab", "ab"}),
                    ROW("Percent", "100%", "%d%%", {100}),
                    ROW("IndexSpecifier", "b a b", "%1:s %0:s %s", {"a", "b"}),
                    ROW("IndexThenLeftJustify", "[b  ]", "[%1:-3s]", {"a", "b"}),
                    ROW("UpperCaseType", "7 A", "%D %X", {7, 10}),
                    ROW("NoSpecifiers", "plain", "plain", {}),
                    ROW("PointerSixteenDigits", "0000000000000000", "%p", {static_cast<const void*>(nullptr)})),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.Name); });

// Exact halves go away from zero, so 2.5 gives 3 and 0.125 gives 0.13, where rounding to even
// would give 2 and 0.12. A negative value that rounds to nothing loses its sign: -0.001 is 0.00.
// For %e the precision counts all significant digits, not decimals: 6.02e23 with %.2e is 6.0E+023,
// and the exponent is padded to three digits.
INSTANTIATE_TEST_SUITE_P(
    Floats, FormatTable,
    testing::Values(ROW("FixedDefaultsToTwoDecimals", "3.14", "%f", {3.14159}),
                    ROW("FixedNoDecimals", "3", "%.0f", {3.14159}),
                    ROW("FixedDotWithoutDigits", "3", "%.f", {3.14159}),
                    ROW("FixedWidth", "  1.500", "%7.3f", {1.5}),
                    ROW("FixedNegative", "-0.50", "%f", {-0.5}),
                    ROW("FixedNegativeRoundsToZero", "0.00", "%f", {-0.001}),
                    ROW("TieTwoAndHalfGoesAwayFromZero", "3", "%.0f", {2.5}),
                    ROW("TieMinusTwoAndHalf", "-3", "%.0f", {-2.5}),
                    ROW("TieHalf", "1", "%.0f", {0.5}),
                    ROW("TieEighthAtTwoDecimals", "0.13", "%.2f", {0.125}),
                    ROW("TieCarriesThroughNines", "100", "%.0f", {99.5}),
                    ROW("NoTieBelowHalf", "0.28", "%.2f", {0.285}),
                    ROW("NoTieAboveHalf", "1.01", "%.2f", {1.005 + 1e-12}),
                    ROW("Float", "0.25", "%.2f", {0.25f}),
                    ROW("Thousands", "1,234,567.89", "%n", {1234567.891}),
                    ROW("ThousandsNegativeShort", "-123.00", "%n", {-123.0}),
                    ROW("ThousandsNegativeLong", "-1,000", "%.0n", {-1000.0}),
                    ROW("Money", "1,234.50", "%m", {1234.5}),
                    ROW("Exponent", "1.00000000000000E+000", "%e", {1.0}),
                    ROW("ExponentPrecision", "-1.23E-005", "%.3e", {-0.0000123}),
                    ROW("ExponentLarge", "6.0E+023", "%.2e", {6.02e23}),
                    ROW("General", "0.5", "%g", {0.5}),
                    ROW("GeneralLarge", "1E20", "%g", {1e20}),
                    ROW("GeneralSmall", "1.5E-7", "%g", {1.5e-7}),
                    ROW("GeneralPrecision", "3.14", "%.3g", {3.14159}),
                    ROW("Infinity", "INF -INF", "%f %e", {std::numeric_limits<double>::infinity(),
                                                         -std::numeric_limits<double>::infinity()})),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.Name); });

#undef ROW
// clang-format on

TEST(FormatTies, ExactBinaryTiesRoundAwayFromZeroAtEveryPrecision) {
  // A tie exists only where the stored binary value lies exactly on the half, as 0.25 and 1.03125
  // (33/32) do. Decimals such as 9.995 are stored slightly to one side and must round to that
  // side, so scaling them first and rounding the product could give a false tie.
  EXPECT_EQ(Format("%.1f", {0.25}), "0.3");
  EXPECT_EQ(Format("%.1f", {-0.25}), "-0.3");
  EXPECT_EQ(Format("%.2f", {9.995}), "9.99") << "9.995 is stored below the tie";
  EXPECT_EQ(Format("%.2f", {8.345}), "8.35") << "stored above the tie";
  EXPECT_EQ(Format("%.0f", {1.5}), "2");
  EXPECT_EQ(Format("%.0f", {9.5}), "10");
  EXPECT_EQ(Format("%.3f", {99.9995}), "99.999") << "stored below the tie";
  EXPECT_EQ(Format("%.4f", {1.03125}), "1.0313");
}

TEST(FormatSettingsOverload, UsesTheGivenSeparators) {
  // The decimal separator comes first, then the thousands separator.
  TFormatSettings german{',', '.'};
  EXPECT_EQ(Format("%n", {1234567.5}, german), "1.234.567,50");
  EXPECT_EQ(Format("%.1f|%e", {2.25, 1.0}, german), "2,3|1,00000000000000E+000");
  EXPECT_EQ(Format("%d", {1234567}, german), "1234567") << "integers take no separators";
  // Changes global state that later tests would see. EXPECT_EQ does not leave the test when it
  // fails, so the line that restores the point is still reached.
  FormatSettings.DecimalSeparator = ',';
  EXPECT_EQ(Format("%.1f", {0.5}), "0.5") << "the plain form ignores the shown-number settings";
  FormatSettings.DecimalSeparator = '.';
}

// FormatText is the same literal that Run passes to Format, as BAD puts its fmt argument in both
// places; the expected message is built from it.
struct BadFormatCase {
  const char* Name;
  void (*Run)();
  const char* FormatText;
};

// The absurd widths, 999999999 and 2000000000, both fit in 32 signed bits, so they must be refused
// for their size and not because reading them overflows.
class FormatErrors : public testing::TestWithParam<BadFormatCase> {};

// The message has to quote the whole format, not just the specifier that failed: "n=%s" with an
// integer is reported as 'n=%s'. An exception of another type is not caught here and fails the
// test.
TEST_P(FormatErrors, RaiseConvertErrorNamingTheFormat) {
  try {
    GetParam().Run();
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(std::string(e.what()),
              std::string("Format '") + GetParam().FormatText + "' invalid or incompatible with argument");
  }
}

// clang-format off
#define BAD(name, fmt, ...) \
  BadFormatCase { name, [] { Format(fmt, __VA_ARGS__); }, fmt }
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, FormatErrors,
                         testing::Values(BAD("StringForInteger", "%d", {"12"}), BAD("FloatForInteger", "%d", {1.0}),
                                         BAD("IntegerForFloat", "%f", {1}), BAD("IntegerForString", "n=%s", {1}),
                                         BAD("BoolForInteger", "%d", {true}),
                                         BAD("PointerForString", "%s", {static_cast<const void*>(nullptr)}),
                                         BAD("MissingArgument", "%d %d", {1}), BAD("IndexOutOfRange", "%2:d", {1, 2}),
                                         BAD("UnknownType", "%k", {1}), BAD("TrailingPercent", "50%", {}),
                                         BAD("StarNeedsInteger", "%*d", {"3", 1}),
                                         BAD("AbsurdWidth", "%999999999d", {1}),
                                         BAD("AbsurdStarWidth", "%*d", {2000000000, 1})),
                         [](const testing::TestParamInfo<BadFormatCase>& info) {
                           return std::string(info.param.Name);
                         });

#undef BAD

}  // namespace
