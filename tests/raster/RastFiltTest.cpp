// The kernel filter against a direct convolution written out here, and its bitmap forms.
#include "raster/RastFilt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "raster/RastManage.h"
#include "raster/RastTestPixels.h"

namespace {

// Pixel (x, y) of the direct convolution: replicated edges, the kernel as written, halves to even.
void Reference(const TBitmap& src, int x, int y, const T3DRasFilterBox& k, int div, int n, uint8_t* out) {
  // k[i][j] weighs the pixel at (x + j - 1, y + i - 1), without mirroring the kernel. At x = 0 and
  // j = 0 the column -1 clamps to 0, so border pixels are counted more than once. Three channels
  // are written; a fourth byte stays as the caller set it.
  for (int ch = 0; ch < 3; ++ch) {
    long sum = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const int sx = std::clamp(x + j - 1, 0, src.Width() - 1), sy = std::clamp(y + i - 1, 0, src.Height() - 1);
        sum += k[i][j] * src.ScanLine(sy)[n * sx + ch];
      }
    // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The clamp has to come before
    // the cast, because converting a double outside the byte range is undefined.
    out[ch] = uint8_t(std::clamp(std::nearbyint(double(sum) / div), 0.0, 255.0));
  }
}

class RastFiltKernels : public testing::TestWithParam<int> {};

TEST_P(RastFiltKernels, MatchDirectConvolutionInsideRandomRectangles) {
  const TFilterMethod m = TFilterMethod(GetParam());
  // Seeded from the method number, so a failing picture comes back on the next run.
  std::mt19937 rng(100 + GetParam());
  for (TPixelFormat f : {pf24bit, pf32bit}) {
    const int n = f == pf24bit ? 3 : 4;
    TBitmap src, dst;
    RandomPixels(src, f, 5 + int(rng() % 12), 1 + int(rng() % 9), rng());
    // Pictures are 5 to 16 wide and 1 to 9 high. Left and Top start at -4, Right and Bottom at -2,
    // so rectangles may reach outside the picture or come out inverted.
    TRect r{int(rng() % 20) - 4, int(rng() % 14) - 4, int(rng() % 20) - 2, int(rng() % 14) - 2};
    TRasFilterBox box;
    RastFilter->AssignFilterBox(box, FilterBoxTable[m]);
    ASSERT_TRUE(RastFilter->FilterBox_TBitmap(&src, box, FilterDivisorTable[m], &dst, &r));
    ASSERT_EQ(dst.PixelFormat(), f);
    EXPECT_EQ(RastFilter->FPActImageProcessMinMax, nullptr);
    // The rectangle clipped as the filter clips it.
    const int l = std::max(std::min(r.Left, src.Width() - 1), 0), t = std::max(std::min(r.Top, src.Height() - 1), 0);
    // Both edges are inclusive. With width 5, Left 15 and Right 17 both clamp to 4, so a rectangle
    // beyond the right side still filters the last column. If l ends up greater than rt, nothing
    // is filtered.
    const int rt = std::min(std::max(r.Right, 0), src.Width() - 1),
              b = std::min(std::max(r.Bottom, 0), src.Height() - 1);
    for (int y = 0; y < src.Height(); ++y)
      for (int x = 0; x < src.Width(); ++x) {
        uint8_t want[4];
        std::memcpy(want, src.ScanLine(y) + n * x, n);  // outside the rectangle, and every fourth byte
        if (x >= l && x <= rt && y >= t && y <= b)
          Reference(src, x, y, FilterBoxTable[m], FilterDivisorTable[m], n, want);
        ASSERT_EQ(std::memcmp(dst.ScanLine(y) + n * x, want, n), 0) << "format " << n << " at " << x << "," << y;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(All, RastFiltKernels, testing::Range(0, FilterMethodCount),
                         [](const testing::TestParamInfo<int>& i) {
                           // The identifier list has to follow the order of TFilterMethod and hold
                           // an entry for each method, since the test number indexes it directly.
                           return ImageProcessSubModeIdents(ipFilterBox)[i.param];
                         });

struct TUniformCase {
  const char* Name;
  TFilterMethod Method;
  int Level, Want;
};

class RastFiltUniform : public testing::TestWithParam<TUniformCase> {};

TEST_P(RastFiltUniform, GivesTheExpectedLevelEverywhere) {
  TBitmap src, dst;
  src.SetPixelFormat(pf24bit);
  src.SetSize(6, 4);
  for (int y = 0; y < 4; ++y) std::memset(src.ScanLine(y), GetParam().Level, 18);
  ASSERT_TRUE(RastFilter->Filter_TBitmap(&src, GetParam().Method, &dst));
  for (int y = 0; y < 4; ++y)
    for (int i = 0; i < 18; ++i) ASSERT_EQ(dst.ScanLine(y)[i], GetParam().Want) << i << "," << y;
}

// On a uniform picture with replicated edges the result is the level times the sum of the weights
// over the divisor: a factor of 2 for Gauss and 0 for Laplace. Level 100 doubled stays below 255,
// so clamping cannot hide a Gauss sum that is too large.
INSTANTIATE_TEST_SUITE_P(Levels, RastFiltUniform,
                         testing::Values(TUniformCase{"BlurKeeps", fmBlur, 100, 100},
                                         TUniformCase{"GaussDoubles", fmGauss, 100, 200},
                                         TUniformCase{"LaplaceZeroAlsoAtCorners", fmLaplace, 100, 0},
                                         TUniformCase{"HipassKeeps", fmHipass, 77, 77}),
                         [](const testing::TestParamInfo<TUniformCase>& i) { return i.param.Name; });

TEST(RastFilt, GreyImageKeepsItsPalette) {
  TBitmap src, dst;
  src.SetPixelFormat(pf8bit);
  src.SetSize(8, 5);
  RastManager->AssignGrayLevePalette(&src);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 8; ++x) src.ScanLine(y)[x] = uint8_t(30 * x + y);
  dst.SetPixelFormat(pf8bit);
  ASSERT_TRUE(RastFilter->Filter_TBitmap(&src, fmBlur, &dst));
  ASSERT_EQ(dst.PixelFormat(), pf8bit);
  RGBQUAD a[256], b[256];
  ASSERT_EQ(dst.GetColorTable(0, 256, b), src.GetColorTable(0, 256, a));
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  // On a grey ramp the index is the grey level: the middle pixel is the mean of its neighbourhood.
  int sum = 0;
  // The ramp is linear in x and y, so the mean equals the middle value, 30 * 3 + 2 = 92.
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j) sum += src.ScanLine(2 + i)[3 + j];
  EXPECT_EQ(dst.ScanLine(2)[3], uint8_t(std::nearbyint(sum / 9.0)));
}

TEST(RastFilt, RefusesWithoutTouchingTheDestination) {
  TBitmap src, dst;
  RandomPixels(src, pf24bit, 4, 4, 1);
  RandomPixels(dst, pf24bit, 2, 2, 2);
  TRasFilterBox box;
  RastFilter->AssignFilterBox(box, FilterBoxTable[fmBlur]);
  EXPECT_FALSE(RastFilter->FilterBox_TBitmap(&src, box, 0, &dst, nullptr));  // divisor 0
  TRasFilterBox ragged = {{1, 1, 1}, {1}};
  EXPECT_FALSE(RastFilter->FilterBox_TBitmap(&src, ragged, 1, &dst, nullptr));
  EXPECT_FALSE(RastFilter->FilterBox_TBitmap(&src, TRasFilterBox{}, 1, &dst, nullptr));
  // The source is 4 wide, so a width still at 2 shows that the refused calls above did not resize
  // the destination.
  EXPECT_EQ(dst.Width(), 2);
  TBitmap sixteen;
  sixteen.SetPixelFormat(pf16bit);
  sixteen.SetSize(3, 3);
  EXPECT_FALSE(RastFilter->Filter_TBitmap(&sixteen, fmBlur, &dst));
  EXPECT_FALSE(RastFilter->FilterBox_TBitmap1(nullptr, fmBlur, &dst));
}

TEST(RastFilt, EmptyRectangleCopiesAndTwoRowKernelWeighsTheRowAbove) {
  TBitmap src, dst;
  RandomPixels(src, pf24bit, 5, 6, 3);
  TRasFilterBox box;
  RastFilter->AssignFilterBox(box, FilterBoxTable[fmBlur]);
  // Left 2 lies beyond Right 1, so no column is inside and the result is a plain copy.
  TRect r{2, 2, 1, 5};
  ASSERT_TRUE(RastFilter->FilterBox_TBitmap(&src, box, 9, &dst, &r));
  for (int y = 0; y < 6; ++y) ASSERT_EQ(std::memcmp(dst.ScanLine(y), src.ScanLine(y), 15), 0);
  // rows div 2 = 1: the first row of the kernel samples the row above, the second the pixel's own.
  TRasFilterBox up = {{1}, {0}};
  ASSERT_TRUE(RastFilter->FilterBox_TBitmap(&src, up, 1, &dst, nullptr));
  // Row 0 has no row above it and reads itself through edge replication. The 15 bytes are 5 pixels
  // of 3 bytes, which keeps row padding out of the comparison.
  for (int y = 0; y < 6; ++y) ASSERT_EQ(std::memcmp(dst.ScanLine(y), src.ScanLine(std::max(y - 1, 0)), 15), 0);
}

}  // namespace
