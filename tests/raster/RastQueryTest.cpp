/*
 * Pins down the small questions RastQueryer answers: when a bitmap, buffer or record counts as
 * empty, when two colours match within a tolerance, how many bytes pixels, rows and images take,
 * and which extensions belong to raster files. Tolerances and pixel formats run as tables of
 * cases, so a new rule there usually means a new row. The remaining tests build tiny bitmaps whose
 * results can be worked out by hand, among them the greying and the sampled average. The tests
 * keep their data local and do not depend on one another's order.
 */
#include "raster/RastQuery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/Errors.h"

namespace {

TEST(RastQuery, EmptinessOfBitmapsAndBuffers) {
  EXPECT_TRUE(RastQueryer->IsEmpty_TBitmap(nullptr));
  TBitmap b;
  EXPECT_TRUE(RastQueryer->IsEmpty_TBitmap(&b));
  // One side of zero is not enough to make a bitmap empty; the default bitmap with both sides zero
  // is. The raw buffer below follows another rule, where a single zero size or a null pointer
  // suffices but -1 does not count as zero.
  b.SetSize(0, 10);
  EXPECT_FALSE(RastQueryer->IsEmpty_TBitmap(&b));
  b.SetSize(10, 0);
  EXPECT_FALSE(RastQueryer->IsEmpty(&b));
  uint8_t byte = 0;
  EXPECT_TRUE(RastQueryer->IsEmpty(TImageRaw{itRGB24, 0, 5, &byte, 1}));
  EXPECT_FALSE(RastQueryer->IsEmpty(TImageRaw{itRGB24, -1, 5, &byte, 1}));
  EXPECT_TRUE(RastQueryer->IsEmpty(TImageRaw{itRGB24, 1, 5, nullptr, 0}));
}

TEST(RastQuery, EmptinessOfRecords) {
  TImageTransform t{0, 0, 2.0f, 1.0f, 0.0f, 0, 0, 0};
  EXPECT_TRUE(RastQueryer->IsEmpty_TImageTransform(t));  // scaling alone is empty
  // The rotation is compared with zero exactly, so even a millionth of a degree counts. NaN
  // differs from zero too and makes the transform non-empty.
  t.ImgZRotateDegree = 0.000001f;
  EXPECT_FALSE(RastQueryer->IsEmpty_TImageTransform(t));
  t.ImgZRotateDegree = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(RastQueryer->IsEmpty_TImageTransform(t));
  TImageEffect e;
  EXPECT_TRUE(RastQueryer->IsEmpty_TImageEffect(e));
  e.ieImagePrcs.push_back(TImageProcess{});
  EXPECT_FALSE(RastQueryer->IsEmpty_TImageEffect(e));
  TPatternData p;
  EXPECT_TRUE(RastQueryer->IsEmpty_TPatternData(p));
  p.pdImgMinMax.Right = 1;
  EXPECT_FALSE(RastQueryer->IsEmpty_TPatternData(p));
}

struct TTolCase {
  const char* Name;
  TBGR24 A, B;
  uint8_t TolR, TolG, TolB;
  bool Equal;
};

class RastQueryTolerance : public testing::TestWithParam<TTolCase> {};

// A channel matches when its difference is less than the tolerance, not equal to it. A tolerance
// of 1 therefore asks for equal values, and 0 matches nothing.
TEST_P(RastQueryTolerance, ChannelsCompareStrictlyWithTheirOwnTolerance) {
  const TTolCase& c = GetParam();
  EXPECT_EQ(RastQueryer->IsEqual_TBGR24_Tolerance(c.A, c.B, c.TolR, c.TolG, c.TolB), c.Equal);
  EXPECT_EQ(RastQueryer->IsEqual_TBGR24_ToleranceA(c.A, c.B.R, c.B.G, c.B.B, c.TolR, c.TolG, c.TolB), c.Equal);
  const RGBQUAD qa{c.A.B, c.A.G, c.A.R, 7}, qb{c.B.B, c.B.G, c.B.R, 200};  // the fourth byte never counts
  EXPECT_EQ(RastQueryer->IsEqual_TBGR32_Tolerance(qa, qb, c.TolR, c.TolG, c.TolB), c.Equal);
}

// Colours are written blue, green, red, so the third number is the red one that differs by 3. In
// FullRangeRefused the difference of 255 is not below 255, the largest tolerance a byte can hold,
// so black and full green never match.
INSTANTIATE_TEST_SUITE_P(Cases, RastQueryTolerance,
                         testing::Values(TTolCase{"ZeroNeverMatches", {1, 2, 3}, {1, 2, 3}, 0, 0, 0, false},
                                         TTolCase{"OneMeansEqual", {1, 2, 3}, {1, 2, 3}, 1, 1, 1, true},
                                         TTolCase{"RedOffByThreeNeedsFour", {1, 2, 3}, {1, 2, 6}, 3, 1, 1, false},
                                         TTolCase{"RedOffByThreeWithFour", {1, 2, 3}, {1, 2, 6}, 4, 1, 1, true},
                                         TTolCase{"BlueBoundToTolB", {10, 0, 0}, {0, 0, 0}, 255, 255, 10, false},
                                         TTolCase{"BlueWithinTolB", {10, 0, 0}, {0, 0, 0}, 1, 1, 11, true},
                                         TTolCase{"FullRangeRefused", {0, 0, 0}, {0, 255, 0}, 255, 255, 255, false}),
                         [](const testing::TestParamInfo<TTolCase>& i) { return i.param.Name; });

// The two colours differ by 1 in each channel, a squared distance of 3. That is below 4 but not
// below 3, and a limit of 0 refuses even a colour compared with itself.
TEST(RastQuery, SquaredDistanceIsStrict) {
  const TBGR24 a{10, 10, 10}, b{11, 11, 11};
  EXPECT_TRUE(RastQueryer->IsEqual_TBGR24_TolSquareRGB(a, b, 4));
  EXPECT_FALSE(RastQueryer->IsEqual_TBGR24_TolSquareRGB(a, b, 3));
  EXPECT_FALSE(RastQueryer->IsEqual_TBGR24_TolSquareRGB(a, a, 0));
  EXPECT_TRUE(RastQueryer->IsEqual_TBGR32_TolSquareRGB(RGBQUAD{1, 2, 3, 0}, RGBQUAD{1, 2, 3, 9}, 1));
  EXPECT_TRUE(RastQueryer->IsEqual_TBGR24_32(TBGR24{1, 2, 3}, RGBQUAD{1, 2, 3, 4}));
}

struct TFormatCase {
  const char* Name;
  TPixelFormat Format;
  uint8_t Bytes;
  double SizeOf3x3;
};

class RastQueryFormats : public testing::TestWithParam<TFormatCase> {};

TEST_P(RastQueryFormats, BytesAndSizes) {
  const TFormatCase& c = GetParam();
  EXPECT_EQ(RastQueryer->GetPixelFormatBytes(c.Format), c.Bytes);
  EXPECT_DOUBLE_EQ(RastQueryer->BitmapSize_Byte(3, 3, c.Format), c.SizeOf3x3);
  // Several formats share a byte count, so the way back is unique only for one of each: 1 byte
  // gives pf8bit and 2 bytes give pf16bit. The 1, 4 and 15 bit formats cannot return to themselves
  // and are skipped.
  if (c.Bytes >= 1 && c.Format != pf1bit && c.Format != pf4bit && c.Format != pf15bit) {
    EXPECT_EQ(RastQueryer->GetPixelFormat(c.Bytes), c.Format);
  }
}

// Nine pixels without row padding and without rounding: 9 / 8 = 1.125 bytes for mono and 9 / 2 =
// 4.5 for four bits. Bytes per pixel, in contrast, are rounded up, so both formats report 1.
INSTANTIATE_TEST_SUITE_P(AllNine, RastQueryFormats,
                         testing::Values(TFormatCase{"Device", pfDevice, 0, 0}, TFormatCase{"Mono", pf1bit, 1, 1.125},
                                         TFormatCase{"Bits4", pf4bit, 1, 4.5}, TFormatCase{"Bits8", pf8bit, 1, 9},
                                         TFormatCase{"Bits15", pf15bit, 2, 18}, TFormatCase{"Bits16", pf16bit, 2, 18},
                                         TFormatCase{"Bits24", pf24bit, 3, 27}, TFormatCase{"Bits32", pf32bit, 4, 36},
                                         TFormatCase{"Custom", pfCustom, 0, 0}),
                         [](const testing::TestParamInfo<TFormatCase>& i) { return i.param.Name; });

TEST(RastQuery, StridesAndLargeSizes) {
  // Three pixels of 24 bits are 72 bits, or 9 bytes, rounded up to the 32-bit boundary at 12. A
  // row of 4000 pixels already ends on a boundary and gains nothing.
  EXPECT_EQ(RastQueryer->BytesPerScanline(3, 24, 32), 12);
  EXPECT_EQ(RastQueryer->BytesPerScanline(5, 1, 32), 4);
  EXPECT_EQ(RastQueryer->BytesPerScanline(4000, 24, 32), 12000);
  // The row is counted in bits first: 100,000,000 x 32 = 3.2e9 exceeds a signed 32-bit integer,
  // although the 400,000,000 bytes would fit.
  EXPECT_THROW(RastQueryer->BytesPerScanline(100000000, 32, 32), EIntOverflow);
  EXPECT_EQ(RastQueryer->GetPixelFormat(0), pfDevice);
  // Width x height beyond 2^31 is a size, not an error.
  EXPECT_DOUBLE_EQ(RastQueryer->BitmapSize_Byte(100000, 100000, pf24bit), 3e10);
  EXPECT_DOUBLE_EQ(RastQueryer->BitmapSize_MB00(1024, 1024, pf32bit), 4.0);
  EXPECT_EQ(RastQueryer->BitmapSize_MB(nullptr), 0.0);
}

TEST(RastQuery, RasterExtensionsIgnoreCaseAndNeedTheDot) {
  EXPECT_TRUE(RastQueryer->IsRasterFile_ByExt(".BMP"));
  EXPECT_TRUE(RastQueryer->IsRasterFile_ByExt(".RleX"));
  EXPECT_FALSE(RastQueryer->IsRasterFile_ByExt("bmp"));
  EXPECT_FALSE(RastQueryer->IsRasterFile_ByExt(".jpeg"));
  EXPECT_TRUE(RastQueryer->IsRasterFile_ByExt0(".Abc", {".xyz", ".abc"}));
}

TEST(RastQuery, AutoThresholdGreysAndAlwaysFails) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(2, 1);
  b.Canvas().SetPixels(0, 0, RGB(30, 60, 90));
  uint8_t t = 77;
  EXPECT_FALSE(RastQueryer->Threashold_Auto(&b, t, true));
  EXPECT_EQ(b.Canvas().Pixels(0, 0), RGB(30, 60, 90));
  EXPECT_FALSE(RastQueryer->Threashold_Auto(&b, t, false));
  // The grey is the plain mean, (30 + 60 + 90) / 3 = 60; weighting the channels by brightness
  // would give about 54. Passing true, as in the first call, leaves the bitmap alone, while false
  // greys it in place.
  EXPECT_EQ(b.Canvas().Pixels(0, 0), RGB(60, 60, 60));
  EXPECT_EQ(t, 77);
}

TEST(RastQuery, AverageOfTheSampledInterior) {
  // 4 x 3: the sample is row 1, columns 0 and 1: half red, half blue.
  TBitmap b;
  b.SetPixelFormat(pf32bit);
  b.SetSize(4, 3);
  b.Canvas().SetPixels(0, 1, clRed);
  b.Canvas().SetPixels(1, 1, clBlue);
  b.Canvas().SetPixels(2, 1, clLime);  // outside the sample
  TPConstBGR32sArray rows;
  for (int y = 0; y < 3; ++y) rows.push_back(reinterpret_cast<PConstBGR32s>(b.ScanLine(y)));
  uint8_t r, g, bl;
  ASSERT_TRUE(RastQueryer->GetAverageRGB_Scanline32(rows, 4, 3, r, g, bl, nullptr));
  EXPECT_EQ(r, 128);  // 127.5 to the even neighbour
  EXPECT_EQ(g, 0);
  EXPECT_EQ(bl, 128);
  // Blue comes first, so the ignored colour is pure red. Its pixel drops out of both the sum and
  // the count, which leaves one blue pixel and an average of 255 instead of 128.
  const TBGR24 ignore{0, 0, 255};
  ASSERT_TRUE(RastQueryer->GetAverageRGB_Scanline32(rows, 4, 3, r, g, bl, &ignore));
  EXPECT_EQ(bl, 255);
  EXPECT_EQ(r, 0);
}

}  // namespace
