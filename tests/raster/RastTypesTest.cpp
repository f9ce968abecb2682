/*
 * Checks the tables, names and limits shared by the raster code, then the services it relies on:
 * text scanning, memory copying, geometry and rounding. The alpha table is compared with a formula
 * for every pair of bytes, the other tables at chosen entries. Row indexing is checked by one
 * template, run for three row types, which lays a row over a small local array. The text scanners
 * keep their place in a position variable that the caller passes on from one call to the next.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"
#include "platform/Rounding.h"
#include "platform/StringList.h"
#include "raster/RastGVariable.h"
#include "raster/RastTypeDefine.h"
#include "utility/MscUtility.h"
#include "utility/StringManage.h"

namespace {

TEST(RastGVariable, AlphaProductTableMatchesTheIntegerFormulaEverywhere) {
  // Round(a*b/255) with ties to even equals (2ab + 255) div 510: 255 is odd, so no ties exist.
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) ASSERT_EQ(AlphaProductTable[a][b], (2 * a * b + 255) / 510) << a << "," << b;
  // 127 / 255 is 0.498, just under the half, and (254 + 255) div 510 gives 0.
  EXPECT_EQ(AlphaProductTable[1][127], 0);
  EXPECT_EQ(AlphaProductTable[3][85], 1);
}

TEST(RastGVariable, GreyTables) {
  // One entry for each of the 256 * 256 * 256 colour triples.
  ASSERT_EQ(GrayMeanTable.size(), 16777216u);
  // The mean is cut, not rounded: 764 / 3 is 254.67 and gives 254.
  EXPECT_EQ(GrayMeanTable[GrayMeanIndex(255, 255, 254)], 254);
  EXPECT_EQ(GrayMeanTable[GrayMeanIndex(1, 1, 0)], 0);
  EXPECT_EQ(GrayMeanTable[GrayMeanIndex(10, 20, 33)], 21);
  EXPECT_EQ(GrayToRGBTable[200], 0xC8C8C8u);
  EXPECT_EQ(GrayColorTable[200].rgbBlue, 200);
  EXPECT_EQ(GrayColorTable[200].rgbRed, 200);
  EXPECT_EQ(GrayColorTable[200].rgbReserved, 0);
  ASSERT_NE(RastScratchBmp1, nullptr);
  EXPECT_TRUE(RastScratchBmp1->Empty());
}

TEST(RastTypeDefine, NameTablesAndRowLimit) {
  EXPECT_EQ(ImageProcessModeNames[ipMeanMedian], "Mx");
  EXPECT_EQ(ImageProcessModeNames[ipNone], "None");
  EXPECT_EQ(ImageProcessModeNames[ipAlphaValue], "Alpha Value");
  EXPECT_EQ(ImageTransformNames[4], "Scale");
  EXPECT_EQ(RasterFileExts[11], ".rlex");
  EXPECT_NO_THROW(CheckRowIndex(4999999));
  EXPECT_THROW(CheckRowIndex(5000000), ERangeError);
  // Parameters keep their exact kind.
  TImageProcessVar v = int8_t(-80);
  // The value must not be widened to int, because a reader that asks for int8_t finds it only
  // while that alternative is held.
  EXPECT_TRUE(std::holds_alternative<int8_t>(v));
  v = uint32_t(0xFFFFFF);
  EXPECT_TRUE(std::holds_alternative<uint32_t>(v));
}

// Indexing a row checks the index in every build type; nothing is read for an index out of range.
template <class TRow>
void ExpectRowIndexChecked() {
  using TPixel = std::remove_reference_t<decltype(std::declval<TRow&>()[0])>;
  std::array<TPixel, 4> pixels{};
  TRow& row = *reinterpret_cast<TRow*>(pixels.data());
  const TRow& constRow = row;
  EXPECT_EQ(&row[3], &pixels[3]);
  EXPECT_EQ(&constRow[0], &pixels[0]);
  // The limit itself is already out of range, as is -1; the extremes of the type follow. Indexes
  // between 4 and the limit are not tried, because the array has just four pixels.
  for (int32_t i : {-1, MaxRowPixels, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
    EXPECT_THROW((void)row[i], ERangeError) << i;
    EXPECT_THROW((void)constRow[i], ERangeError) << i;
  }
}

TEST(RastTypeDefine, RowIndexOutsideTheRowLimitRaises) {
  ExpectRowIndexChecked<TConstBGR24s>();
  ExpectRowIndexChecked<TConstBGR32s>();
  ExpectRowIndexChecked<TConstRGB8s>();
}

// The neighbouring services the raster code relies on, held to the rules it depends on.
struct TNumberScan {
  const char* Name;
  const char* Text;
  const char* Numbers;  // the tokens found, separated by '|'
};

class RastNeighbourContract : public testing::TestWithParam<TNumberScan> {};

TEST_P(RastNeighbourContract, NumberScannerFindsTheTokensInOrder) {
  const std::string text = GetParam().Text;
  std::string found;
  const size_t first = text.find_first_of("+-.0123456789");
  if (first != std::string::npos) {
    // Scanner positions count from 1, while find_first_of counts from 0. In the RunsOfBlanks line
    // the first digit is at 2, so pos starts at 3.
    int32_t pos = int32_t(first) + 1;
    std::string token;
    while (StringManager->GetNextNumber(text, pos, token, true, true)) found += (found.empty() ? "" : "|") + token;
  }
  EXPECT_EQ(found, GetParam().Numbers);
}

INSTANTIATE_TEST_SUITE_P(Lines, RastNeighbourContract,
                         testing::Values(TNumberScan{"Three", "10 20 30", "10|20|30"},
                                         TNumberScan{"RunsOfBlanks", "  1    2 3  ", "1|2|3"},
                                         TNumberScan{"SignFirstOnly", "-5 7 -8", "-5|7|-8"},
                                         TNumberScan{"Decimal", "1.5 2", "1.5|2"}, TNumberScan{"NoNumber", "abc", ""}),
                         [](const testing::TestParamInfo<TNumberScan>& i) { return i.param.Name; });

TEST(RastNeighbourContract, FieldScannersAndMemoryCopy) {
  // A run of dividers counts as one; no empty field comes back.
  int32_t pos = 1;
  std::string field;
  // Comma and space are each a divider, and pos carries on between calls: after the a, two commas
  // and a space are passed as one run.
  ASSERT_TRUE(StringManager->GetNextField("a,, b", ", ", pos, field, true));
  EXPECT_EQ(field, "a");
  ASSERT_TRUE(StringManager->GetNextField("a,, b", ", ", pos, field, true));
  EXPECT_EQ(field, "b");
  EXPECT_FALSE(StringManager->GetNextField("a,, b", ", ", pos, field, true));
  // A leading divider gives an empty first piece (the effect readers skip it); the last is trimmed.
  TStringList pieces;
  StringManager->DivideString01("|", "|x|y ", &pieces);
  ASSERT_EQ(pieces.Count(), 3);
  EXPECT_EQ(pieces[0], "");
  EXPECT_EQ(pieces[2], "y");
  T256Strings fields;
  int32_t n = 0;
  ASSERT_TRUE(StringManager->GetT256Strings("1  2,3", " ,", n, fields, false));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(fields[2], "3");
  // Overlapping blocks copy as memmove does.
  char buf[] = "abcdef";
  // The source comes first and the destination second, the reverse of memcpy. A plain forward copy
  // would overwrite c and d before reading them and give ababab.
  CopyMemoryBlock(buf, buf + 2, 4);
  EXPECT_STREQ(buf, "ababcd");
}

TEST(RastNeighbourContract, GeometryAndRounding) {
  EXPECT_TRUE(M2dQueryer->IsEqual_Float(1.0, 1.0 + 1e-9));
  EXPECT_FALSE(M2dQueryer->IsEqual_Float(1.0, 1.0 + 1e-7));
  // A NaN compares as equal to zero here, so a caller cannot use this comparison to detect one.
  EXPECT_TRUE(M2dQueryer->IsEqual_Float(std::numeric_limits<double>::quiet_NaN(), 0.0));
  EXPECT_EQ(RotateIntPointByDegree(10, 10, 20, 10, 90), Point(10, 20));
  // Ties go to the even neighbour, so 2.5 goes down while 3.5 goes up.
  EXPECT_EQ(RoundToInt32(2.5), 2);
  EXPECT_EQ(RoundToInt32(3.5), 4);
}

}  // namespace
