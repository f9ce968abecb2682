/*
 * Checks nearest-pixel resizing, stretching, power-of-two sizing and background masks, all through
 * the shared RastTransformer. The resize tests give the source known bytes and work out which
 * source pixel each target pixel must repeat: index times size ratio, rounded with ties to even
 * and held to the last pixel. One-row ramps make this readable, because the red values read back
 * are the source column numbers themselves. Other tests check what refused or failed calls return
 * or throw, and that the picture concerned survives them.
 */
#include "raster/RastTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/Errors.h"

namespace {

// A one-row 24-bit bitmap whose pixel x has red x.
void RedRamp(TBitmap& b, int w) {
  b.SetPixelFormat(pf24bit);
  b.SetSize(w, 1);
  // Byte 2 of a 24-bit pixel is red. The value is one byte, so columns stay distinguishable only
  // up to a width of 256.
  for (int x = 0; x < w; ++x) b.ScanLine(0)[3 * x + 2] = uint8_t(x);
}

// Reads row 0 through the canvas rather than raw bytes, so it also works on a target in another
// format, such as pfDevice.
std::vector<int> Reds(TBitmap& b) {
  std::vector<int> v;
  for (int x = 0; x < b.Width(); ++x) v.push_back(GetRValue(b.Canvas().Pixels(x, 0)));
  return v;
}

// Columns[x] is the source column expected at target column x.
struct TColumnsCase {
  const char* Name;
  int From, To;
  std::vector<int> Columns;
};

class RastTransformColumns : public testing::TestWithParam<TColumnsCase> {};

TEST_P(RastTransformColumns, NearestSourceColumns) {
  TBitmap src, dst;
  RedRamp(src, GetParam().From);
  ASSERT_TRUE(RastTransformer->BmpResize(&src, &dst, GetParam().To, 1));
  EXPECT_EQ(dst.PixelFormat(), pfDevice);  // the target keeps its own format
  EXPECT_EQ(Reds(dst), GetParam().Columns);
}

// ThreeToFive has the ratio 0.6: positions 0, 0.6, 1.2, 1.8, 2.4 round to 0, 1, 1, 2, 2.
// EnlargeTwoToFour ends at 1.5, which rounds to 2 and is held to the last column, 1.
INSTANTIATE_TEST_SUITE_P(Resizes, RastTransformColumns,
                         testing::Values(TColumnsCase{"EnlargeTwoToFour", 2, 4, {0, 0, 1, 1}},
                                         TColumnsCase{"HalveFour", 4, 2, {0, 2}},
                                         TColumnsCase{"ThreeToFive", 3, 5, {0, 1, 1, 2, 2}},
                                         TColumnsCase{"Same", 3, 3, {0, 1, 2}}),
                         [](const testing::TestParamInfo<TColumnsCase>& i) { return i.param.Name; });

struct TResampleCase {
  const char* Name;
  TPixelFormat Format;
  int SrcW, SrcH, DstW, DstH;
};

class RastTransformResample : public testing::TestWithParam<TResampleCase> {};

TEST_P(RastTransformResample, EveryPixelComesFromItsNearestSource) {
  const TResampleCase& c = GetParam();
  TBitmap src, dst;
  src.SetPixelFormat(c.Format);
  src.SetSize(c.SrcW, c.SrcH);
  std::mt19937 rng(9);
  for (int y = 0; y < c.SrcH; ++y)
    for (int i = 0; i < src.RowBytes(); ++i) src.ScanLine(y)[i] = uint8_t(rng());
  // A resize keeps the target's format, so it must equal the source's here for the pixels to be
  // compared as bytes.
  dst.SetPixelFormat(c.Format);
  ASSERT_TRUE(RastTransformer->BmpResize(&src, &dst, c.DstW, c.DstH));
  const int n = src.BitsPerPixel() / 8;
  auto nearest = [](int i, int from, int to) {
    const int s = int(std::nearbyint(i * (double(from) / to)));  // ties to even
    // Enlarging can round past the end: from 7 to 16, index 15 gives 6.5625, which rounds to 7,
    // while the last source index is 6.
    return std::min(s, from - 1);
  };
  for (int y = 0; y < c.DstH; ++y)
    for (int x = 0; x < c.DstW; ++x)
      ASSERT_EQ(std::memcmp(dst.ScanLine(y) + n * x,
                            src.ScanLine(nearest(y, c.SrcH, c.DstH)) + n * nearest(x, c.SrcW, c.DstW), n),
                0)
          << x << "," << y;
}

// Formats need whole bytes per pixel, since the test compares n bytes. StrideExact24 has source
// rows of 12 bytes, which need no padding to a multiple of four. The SlightlyWider cases repeat
// just a few columns, 3 of 61 in the first.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RastTransformResample,
    testing::Values(TResampleCase{"Enlarge24", pf24bit, 7, 5, 16, 11}, TResampleCase{"Shrink24", pf24bit, 17, 9, 8, 4},
                    TResampleCase{"Enlarge32", pf32bit, 5, 3, 8, 8}, TResampleCase{"Shrink8", pf8bit, 9, 9, 4, 2},
                    TResampleCase{"Widen16", pf16bit, 3, 2, 7, 2}, TResampleCase{"StrideExact24", pf24bit, 4, 3, 9, 5},
                    TResampleCase{"SlightlyWider24", pf24bit, 61, 3, 64, 2},
                    TResampleCase{"SlightlyWider32", pf32bit, 13, 2, 16, 3},
                    TResampleCase{"SlightlyWider8", pf8bit, 45, 2, 50, 2}),
    [](const testing::TestParamInfo<TResampleCase>& i) { return i.param.Name; });

TEST(RastTransform, RefusalsLeaveTheTargetAlone) {
  TBitmap src, dst;
  RedRamp(src, 4);
  dst.SetSize(7, 7);
  EXPECT_FALSE(RastTransformer->BmpResize(&src, &dst, 0, 10));
  EXPECT_EQ(dst.Width(), 7);
  EXPECT_FALSE(RastTransformer->BmpResize(&src, &dst, 0.0));
  EXPECT_FALSE(RastTransformer->BmpResize(&src, &dst, -2.0));
  EXPECT_EQ(dst.Width(), 7);
  // 4 * 1e10 does not fit a 32-bit size; this raises an error, while zero and negative scales just
  // return false.
  EXPECT_THROW(RastTransformer->BmpResize(&src, &dst, 1e10), ERangeError);
  ASSERT_TRUE(RastTransformer->BmpResize(&src, &dst, 2.5));
  EXPECT_EQ(dst.Width(), 10);                           // 4 * 2.5
  EXPECT_FALSE(RastTransformer->BmpResize(&src, 0.5));  // the height rounds to 0: the image stays
  EXPECT_EQ(Reds(src), (std::vector<int>{0, 1, 2, 3}));
  // With two rows, half the height is 1 instead of 0, so the same scale now succeeds.
  src.SetHeight(2);
  ASSERT_TRUE(RastTransformer->BmpResize(&src, 0.5));
  EXPECT_EQ(Reds(src), (std::vector<int>{0, 2}));
}

TEST(RastTransform, FailedResizesKeepTheImage) {
  // Wider than a row may be: the resample refuses it after the target was sized.
  TBitmap wide;
  wide.SetPixelFormat(pf8bit);
  wide.SetSize(5000001, 1);
  // Marks the last pixel, so the check below proves that the pixels survived and not just the
  // width.
  wide.ScanLine(0)[5000000] = 77;
  // Success would have changed the width to 4194304, because 5000001 lies below 6291456, the
  // midpoint to the next power.
  RastTransformer->RegularBitmap_PowerOf2(&wide);
  EXPECT_EQ(wide.Width(), 5000001);
  EXPECT_FALSE(RastTransformer->BmpResize(&wide, 10, 1));
  EXPECT_EQ(wide.Width(), 5000001);
  EXPECT_EQ(wide.ScanLine(0)[5000000], 77);
  TBitmap src, dst;
  RedRamp(src, 4);
  dst.SetSize(7, 7);
  EXPECT_FALSE(RastTransformer->BmpResize(&src, &dst, -3, 5));
  EXPECT_EQ(dst.Width(), 7);
  // Index 7 gives 3.5, which rounds to 4 and is held to column 3.
  ASSERT_TRUE(RastTransformer->BmpResize(&src, &src, 8, 1));         // into itself
  EXPECT_EQ(Reds(src), (std::vector<int>{0, 0, 1, 2, 2, 2, 3, 3}));  // halves to even
}

TEST(RastTransform, StretchTakesTheSourceFormat) {
  TBitmap src, dst;
  src.SetPixelFormat(pf32bit);
  src.SetSize(2, 2);
  dst.SetSize(4, 4);
  // The result is false for 32 bits, yet the target has already taken over the source's format.
  EXPECT_FALSE(RastTransformer->BmpStretch(&src, &dst));
  EXPECT_EQ(dst.PixelFormat(), pf32bit);
  TBitmap s8, d8;
  s8.SetPixelFormat(pf8bit);
  s8.SetSize(2, 1);
  s8.ScanLine(0)[0] = 7;
  s8.ScanLine(0)[1] = 9;
  // BmpStretch is given no size; it fills the size the target already has.
  d8.SetSize(4, 1);
  ASSERT_TRUE(RastTransformer->BmpStretch(&s8, &d8));
  EXPECT_EQ(d8.ScanLine(0)[1], 7);
  EXPECT_EQ(d8.ScanLine(0)[2], 9);
}

TEST(RastTransform, NearestPowerOfTwo) {
  // Pairs of input and result. A midpoint goes up (3, 6, 12, 24, 96); 3000 is below the midpoint
  // 3072 and goes down to 2048. Anything below 1 gives 1.
  const int cases[][2] = {{-5, 1},  {1, 1},   {2, 2},    {3, 4},     {5, 4},       {6, 8},
                          {12, 16}, {24, 32}, {96, 128}, {100, 128}, {3000, 2048}, {4000, 4096}};
  for (auto& c : cases) EXPECT_EQ(RastTransformer->NearestPowerOf2(c[0]), c[1]) << c[0];
  // The next power above this value is 2^31, which does not fit a signed 32-bit integer.
  EXPECT_THROW(RastTransformer->NearestPowerOf2((1 << 30) + 1), EIntOverflow);
}

TEST(RastTransform, PowerOfTwoKeepsFormatAndAlpha) {
  TBitmap b;
  b.SetPixelFormat(pf32bit);
  b.SetSize(100, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 100; ++x) b.ScanLine(y)[4 * x + 3] = uint8_t(200 - x);
  RastTransformer->RegularBitmap_PowerOf2(&b);
  EXPECT_EQ(b.Width(), 128);
  EXPECT_EQ(b.Height(), 32);
  EXPECT_EQ(b.PixelFormat(), pf32bit);
  EXPECT_EQ(b.ScanLine(31)[3], 200);
  // Column 127 maps to 127 * 100 / 128 = 99.2, so it carries the alpha of source column 99.
  EXPECT_EQ(b.ScanLine(0)[4 * 127 + 3], 200 - 99);
  TBitmap one;
  one.SetPixelFormat(pf8bit);
  one.SetSize(1, 1);
  one.ScanLine(0)[0] = 33;
  RastTransformer->RegularBitmap_PowerOf2(&one);
  EXPECT_EQ(one.Width(), 1);
  EXPECT_EQ(one.PixelFormat(), pf8bit);
  EXPECT_EQ(one.ScanLine(0)[0], 33);
}

TEST(RastTransform, MaskMakesBackgroundWhiteAndTheRestBlack) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(4, 1);
  b.Canvas().SetPixels(0, 0, RGB(0, 0, 255));
  b.Canvas().SetPixels(1, 0, RGB(2, 1, 252));  // near the background: maps to the same entry
  b.Canvas().SetPixels(2, 0, RGB(255, 0, 0));
  b.Canvas().SetPixels(3, 0, RGB(255, 255, 255));
  // A null pointer makes GetMaskBitmap create the bitmap. The caller owns it and deletes it at the
  // end.
  TBitmap* mask = nullptr;
  RastTransformer->GetMaskBitmap(&b, RGB(0, 0, 255), mask);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->PixelFormat(), pf24bit);
  EXPECT_EQ(mask->Width(), 4);
  EXPECT_EQ(mask->Canvas().Pixels(0, 0), clWhite);
  EXPECT_EQ(mask->Canvas().Pixels(1, 0), clWhite);
  EXPECT_EQ(mask->Canvas().Pixels(2, 0), clBlack);
  EXPECT_EQ(mask->Canvas().Pixels(3, 0), clBlack);
  TBitmap* same = mask;
  RastTransformer->GetMaskBitmap(&b, clWhite, mask);
  EXPECT_EQ(mask, same);  // reused
  EXPECT_EQ(mask->Canvas().Pixels(3, 0), clWhite);
  delete mask;
}

TEST(RastTransform, MaskOfAnEightBitImageIsWhiteAndBlackWhateverItsPalette) {
  // A palette of mid greys only: its entries nearest to white and black are neither.
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(3, 1);
  RGBQUAD t[256];
  // Greys run from 100 to 163, four entries to each level, so entry 40 is 100 + 40 / 4 = 110.
  for (int i = 0; i < 256; ++i) t[i] = RGBQUAD{uint8_t(100 + i / 4), uint8_t(100 + i / 4), uint8_t(100 + i / 4), 0};
  b.SetColorTable(0, 256, t);
  const uint8_t px[3] = {0, 40, 200};
  std::memcpy(b.ScanLine(0), px, 3);
  TBitmap* mask = nullptr;
  RastTransformer->GetMaskBitmap(&b, RGB(110, 110, 110), mask);  // entry 40
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->PixelFormat(), pf8bit);
  // The source palette holds neither black nor white, so the mask must bring its own entries for
  // them.
  EXPECT_EQ(mask->Canvas().Pixels(0, 0), clBlack);
  EXPECT_EQ(mask->Canvas().Pixels(1, 0), clWhite);
  EXPECT_EQ(mask->Canvas().Pixels(2, 0), clBlack);
  // Rows wider than 32,768 pixels are ordinary rows here.
  TBitmap wide;
  wide.SetPixelFormat(pf8bit);
  wide.SetSize(40000, 1);
  // The mask from the first call is passed in again and must grow from 3 to 40000 pixels.
  EXPECT_NO_THROW(RastTransformer->GetMaskBitmap(&wide, clBlack, mask));
  EXPECT_EQ(mask->Width(), 40000);
  delete mask;
}

}  // namespace
