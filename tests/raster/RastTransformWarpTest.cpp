// Image warps and the grid builders.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "raster/RastTestPixels.h"
#include "raster/RastTransform.h"
#include "utility/MscUtility.h"

namespace {

TDynDynPoints Filled(int rows, int cols, TPoint p) { return TDynDynPoints(rows, TDynPoints(cols, p)); }

class RastTransformWarp : public testing::TestWithParam<TPixelFormat> {
 protected:
  // Bytes per pixel, used to turn pixel columns into byte offsets. Just pf8bit and pf24bit are
  // instantiated, so 1 stands for the 8 bit case.
  int N() const { return GetParam() == pf24bit ? 3 : 1; }
};

TEST_P(RastTransformWarp, ZeroGridIsTheIdentity) {
  TBitmap src, dst;
  RandomPixels(src, GetParam(), 9, 7, 1);
  const TColor back = 0;
  ASSERT_TRUE(RastTransformer->ImageWarp01_TBitmap(&src, &dst, Filled(2, 2, {0, 0}), 9, 7, &back));
  // The comparison ends with the last pixel, since a scan line may be padded beyond it: 9 pixels
  // of 24 bit take 27 bytes in a row of 28.
  for (int y = 0; y < 7; ++y) ASSERT_EQ(std::memcmp(dst.ScanLine(y), src.ScanLine(y), 9 * N()), 0);
}

TEST_P(RastTransformWarp, ConstantDisplacementShiftsTheContent) {
  TBitmap src, dst;
  RandomPixels(src, GetParam(), 12, 6, 2);
  // Grid nodes all (5, 0): content moves right; the first columns keep the copy of the source.
  ASSERT_TRUE(RastTransformer->ImageWarp01_TBitmap(&src, &dst, Filled(3, 4, {5, 0}), 4, 3, nullptr));
  // Three rows of four nodes bound 3 by 2 cells of 4 by 3 pixels, which is the 12 by 6 image.
  // Columns 0 to 4 stay as they were and columns 5 to 11 take source columns 0 to 6, hence the
  // lengths 5 and 7.
  for (int y = 0; y < 6; ++y) {
    ASSERT_EQ(std::memcmp(dst.ScanLine(y), src.ScanLine(y), 5 * N()), 0);
    ASSERT_EQ(std::memcmp(dst.ScanLine(y) + 5 * N(), src.ScanLine(y), 7 * N()), 0);
  }
  // Per pixel, an offset (1, 0) reads the pixel to the right: content moves left.
  ASSERT_TRUE(RastTransformer->ImageWarp_TBitmap(&src, &dst, Filled(6, 12, {1, 0}), nullptr));
  // Column 11 would read column 12, which the source does not have, so just the first 11 columns
  // are compared.
  for (int y = 0; y < 6; ++y) ASSERT_EQ(std::memcmp(dst.ScanLine(y), src.ScanLine(y) + N(), 11 * N()), 0);
}

TEST_P(RastTransformWarp, RefusesShortTablesWithoutTouchingTheDestination) {
  TBitmap src, dst;
  RandomPixels(src, GetParam(), 4, 4, 3);
  TDynDynPoints ragged = Filled(3, 3, {0, 0});
  ragged[2].pop_back();
  EXPECT_FALSE(RastTransformer->ImageWarp01_TBitmap(&src, &dst, ragged, 2, 2, nullptr));
  EXPECT_FALSE(RastTransformer->ImageWarp01_TBitmap(&src, &dst, Filled(1, 3, {0, 0}), 2, 2, nullptr));
  EXPECT_FALSE(RastTransformer->ImageWarp01_TBitmap(&src, &dst, Filled(2, 2, {0, 0}), 0, 2, nullptr));
  TDynDynPoints offsets = Filled(4, 4, {0, 0});
  offsets[3].resize(3);
  EXPECT_FALSE(RastTransformer->ImageWarp_TBitmap(&src, &dst, offsets, nullptr));
  // The four refused calls share one destination, so a single one that sized it would show here.
  EXPECT_EQ(dst.Width(), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, RastTransformWarp, testing::Values(pf8bit, pf24bit),
                         [](const testing::TestParamInfo<TPixelFormat>& i) {
                           return i.param == pf8bit ? std::string("Bits8") : std::string("Bits24");
                         });

std::vector<std::vector<int>> Xs(const TDynDynPoints& t) {
  std::vector<std::vector<int>> xs;
  for (const auto& row : t) {
    xs.emplace_back();
    for (const TPoint& p : row) {
      xs.back().push_back(p.X);
      // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
      EXPECT_EQ(p.Y, 0);
    }
  }
  return xs;
}

TEST(RastTransformGrids, DiamondAndEllipseProfiles) {
  TDynDynPoints t;
  ASSERT_TRUE(RastTransformer->CreateWarpGridTable_Diamond(t, 2, 4, 100, 80));
  // Two cells across and four down give five rows of three nodes. The outer nodes start at half
  // the width, 50, and fall in a straight line to the middle row: 50, 25, 0.
  EXPECT_EQ(Xs(t), (std::vector<std::vector<int>>{{50, 0, -50}, {25, 0, -25}, {0, 0, 0}, {25, 0, -25}, {50, 0, -50}}));
  ASSERT_TRUE(RastTransformer->CreateWarpGridTable_Ellipse(t, 2, 4, 100, 80));
  // Halfway to the middle row the ellipse leaves 50 * (1 - sqrt(1 - 0.5 * 0.5)) = 6.7, which
  // rounds to 7.
  EXPECT_EQ(Xs(t), (std::vector<std::vector<int>>{{50, 0, -50}, {7, 0, -7}, {0, 0, 0}, {7, 0, -7}, {50, 0, -50}}));
  EXPECT_FALSE(RastTransformer->CreateWarpGridTable_Diamond(t, 1, 4, 100, 80));
  EXPECT_EQ(t.size(), 5u);  // a refused call leaves the table
}

TEST(RastTransformGrids, RandomGridIsZeroWithoutStrengthAndRepeatsWithASeed) {
  TDynDynPoints a, b;
  ASSERT_TRUE(RastTransformer->CreateWarpGridTable_Random(a, 4, 3, 100, 60, 0.0));
  for (const auto& row : a)
    for (const TPoint& p : row) ASSERT_TRUE(p.X == 0 && p.Y == 0);
  SetRandomSeed(42);
  ASSERT_TRUE(RastTransformer->CreateWarpGridTable_Random(a, 4, 3, 100, 60, 0.5));
  SetRandomSeed(42);
  ASSERT_TRUE(RastTransformer->CreateWarpGridTable_Random(b, 4, 3, 100, 60, 0.5));
  ASSERT_EQ(a.size(), 4u);
  for (size_t r = 0; r < a.size(); ++r)
    for (size_t q = 0; q < a[r].size(); ++q) {
      ASSERT_TRUE(a[r][q].X == b[r][q].X && a[r][q].Y == b[r][q].Y);
      // Border nodes move inward only.
      if (r == 0) {
        EXPECT_GE(a[r][q].Y, 0);
      }
      // Four cells across have nodes 0 to 4, so 4 is the right border, where inward means a
      // negative X.
      if (q == 4) {
        EXPECT_LE(a[r][q].X, 0);
      }
    }
  EXPECT_FALSE(RastTransformer->CreateWarpGridTable_Random(a, 0, 3, 100, 60, 0.5));
}

TEST(RastTransformGrids, ThirtyTwoBitImagesAreRefused) {
  TBitmap src, dst;
  RandomPixels(src, pf32bit, 4, 4, 5);
  // One 4 by 4 cell covers the image, so the grid is in order and the pixel format alone causes
  // the refusal.
  EXPECT_FALSE(RastTransformer->ImageWarp01_TBitmap(&src, &dst, Filled(2, 2, {0, 0}), 4, 4, nullptr));
}

}  // namespace
