// Colour statistics: polygon averages against direct sums over the rasterised area, the most frequent
// difference against brute force, the thin-stroke test, colour identity and the manager's colour readers.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "raster/RastShapePaint.h"

namespace {

// Fills the pixel bytes from a generator with a fixed seed, so equal arguments give equal pictures
// and a failure can be repeated. The format needs at least 8 bits per pixel, because bpp is a
// whole number of bytes and would be 0 for less.
void Pattern(TBitmap& b, TPixelFormat pf, int w, int h, uint32_t seed) {
  b.SetPixelFormat(pf);
  b.SetSize(w, h);
  std::mt19937 rng(seed);
  const int bpp = b.BitsPerPixel() / 8;
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < w * bpp; ++i) b.ScanLine(y)[i] = uint8_t(rng());
}

TEST(RastQueryColor, AverageSumsDoNotOverflowOnTwentyMillionWhitePixels) {
  // One white row aliased 7 times: 5 sampled rows of 4,000,000 sampled pixels.
  const int w = 4000002, h = 7;
  std::vector<TBGR24> row(size_t(w), TBGR24{255, 255, 255});
  // All seven row pointers refer to the same memory, which keeps the test at about 12 MB instead
  // of 84.
  TPConstBGR24sArray rows(size_t(h), reinterpret_cast<PConstBGR24s>(row.data()));
  uint8_t r = 0, g = 0, b = 0;
  ASSERT_TRUE(RastQueryer->GetAverageRGB_Scanline24(rows, w, h, r, g, b, nullptr));
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 255);
  EXPECT_EQ(b, 255);
}

struct TPolyCase {
  const char* name;
  TPixelFormat pf;
  std::vector<TPoint> pts;
};

class RastQueryPolygonAverage : public ::testing::TestWithParam<TPolyCase> {};

// The expected mean: every pixel the solid polygon covers (a mask drawn by the rasteriser on a
// top-down block), summed directly from the bitmap's rows and divided with truncation.
TEST_P(RastQueryPolygonAverage, MatchesDirectSumsOverTheCoveredPixels) {
  const TPolyCase& c = GetParam();
  TBitmap bmp;
  Pattern(bmp, c.pf, 60, 45, 7);
  TConstPoints& buf = RastShapePointBuffer();
  TList list;
  std::vector<TPoint> pts = c.pts;
  // The corners go into the shared point buffer for the mask and, as pointers into pts, into the
  // list for the query. The vector must not grow or go away while the list is in use.
  for (size_t i = 0; i < pts.size(); ++i) buf[i] = pts[i], list.Add(&pts[i]);
  std::vector<uint8_t> mask(60 * 45, 0);
  RastShapePainter->Polygon(buf, 0, int(pts.size()), 0, 1, 1, true, mask.data(), 60, 60, 45, 1, false);
  const int bpp = bmp.BitsPerPixel() / 8;
  // Index 0 is blue, 1 green and 2 red, the order of the bytes in a pixel. The fourth byte of a
  // 32-bit pixel is stepped over by bpp but not summed.
  uint64_t s[3] = {0, 0, 0}, n = 0;
  for (int y = 0; y < 45; ++y)
    for (int x = 0; x < 60; ++x)
      if (mask[y * 60 + x]) {
        for (int k = 0; k < 3; ++k) s[k] += bmp.ScanLine(y)[x * bpp + k];
        ++n;
      }
  ASSERT_GT(n, 0u);
  uint8_t r = 0, g = 0, b = 0;
  ASSERT_TRUE(RastQueryer->GetAverageRGB_TBitmap_Polygon(&bmp, &list, r, g, b));
  EXPECT_EQ(b, s[0] / n);
  EXPECT_EQ(g, s[1] / n);
  EXPECT_EQ(r, s[2] / n);
}

// The clipped triangle has corners left, right and below the 60 x 45 bitmap. The mask holds just
// the part inside, so the query must average the same part and not read beyond the rows.
INSTANTIATE_TEST_SUITE_P(Shapes, RastQueryPolygonAverage,
                         ::testing::Values(TPolyCase{"Rect24", pf24bit, {{3, 4}, {40, 4}, {40, 30}, {3, 30}}},
                                           TPolyCase{"Triangle24", pf24bit, {{1, 1}, {58, 12}, {25, 44}}},
                                           TPolyCase{"Rect32", pf32bit, {{10, 10}, {50, 10}, {50, 20}, {10, 20}}},
                                           TPolyCase{"Triangle32Clipped", pf32bit, {{-20, 5}, {80, 20}, {30, 70}}}),
                         [](const auto& i) { return std::string(i.param.name); });

// Four reasons to refuse: an 8-bit bitmap, fewer than three points, no bitmap, and a null entry in
// the middle of a list that is otherwise long enough. The outputs all start at 9, hence the sum of
// 27 at the end.
TEST(RastQueryColor, PolygonAverageRefusesWithOutputsUntouched) {
  TBitmap b8, b24;
  Pattern(b8, pf8bit, 10, 10, 1);
  Pattern(b24, pf24bit, 10, 10, 1);
  std::vector<TPoint> pts = {{1, 1}, {8, 1}, {8, 8}};
  TList three, two;
  for (auto& p : pts) three.Add(&p);
  two.Add(&pts[0]), two.Add(&pts[1]);
  uint8_t r = 9, g = 9, b = 9;
  EXPECT_FALSE(RastQueryer->GetAverageRGB_TBitmap_Polygon(&b8, &three, r, g, b));
  EXPECT_FALSE(RastQueryer->GetAverageRGB_TBitmap_Polygon(&b24, &two, r, g, b));
  EXPECT_FALSE(RastQueryer->GetAverageRGB_TBitmap_Polygon(nullptr, &three, r, g, b));
  TList holed;
  holed.Add(&pts[0]), holed.Add(nullptr), holed.Add(&pts[2]);
  EXPECT_FALSE(RastQueryer->GetAverageRGB_TBitmap_Polygon(&b24, &holed, r, g, b));
  EXPECT_EQ(r + g + b, 27);
}

// The mode of b - a per channel over rows 1..H-2, columns 0..W-3, the smaller difference on a tie.
std::array<int, 3> BruteMode(TBitmap& a, TBitmap& b) {
  const int bpp = a.BitsPerPixel() / 8;
  std::array<int, 3> out{};
  for (int k = 0; k < 3; ++k) {
    // The map runs through its keys in ascending order, and the strict comparison below replaces
    // the best only for a higher count. Together they keep the smaller difference on a tie.
    std::map<int, int> hist;
    for (int y = 1; y <= a.Height() - 2; ++y)
      for (int x = 0; x <= a.Width() - 3; ++x) ++hist[b.ScanLine(y)[x * bpp + k] - a.ScanLine(y)[x * bpp + k]];
    int best = -1;
    for (auto [d, cnt] : hist)
      if (cnt > best) best = cnt, out[k] = d;
  }
  return out;  // blue, green, red
}

TEST(RastQueryColor, MostFrequentDifferenceMatchesBruteForce) {
  for (TPixelFormat pf : {pf24bit, pf32bit}) {
    TBitmap a, b;
    Pattern(a, pf, 31, 17, 3);
    Pattern(b, pf, 31, 17, 4);
    // A shift that dominates on most pixels, on top of noise.
    const int bpp = a.BitsPerPixel() / 8;
    // Two bytes in three are derived from a and the rest keep their noise. For a byte of 100 with
    // i % 3 = 1 the new value is 50 + 40 + 1 = 91, a difference of -9. Derived differences run
    // from -88 to 42, so negative results are covered as well.
    for (int y = 0; y < 17; ++y)
      for (int i = 0; i < 31 * bpp; ++i)
        if ((i + y) % 3) b.ScanLine(y)[i] = uint8_t(std::min(255, a.ScanLine(y)[i] / 2 + 40 + i % 3));
    int16_t dR = 0, dG = 0, dB = 0;
    ASSERT_TRUE(RastQueryer->GetMostDifferRGB_TBitmap(&a, &b, dR, dG, dB));
    const auto m = BruteMode(a, b);
    EXPECT_EQ(dB, m[0]) << int(pf);
    EXPECT_EQ(dG, m[1]) << int(pf);
    EXPECT_EQ(dR, m[2]) << int(pf);
  }
  TBitmap a, c;
  Pattern(a, pf24bit, 8, 8, 1);
  Pattern(c, pf24bit, 8, 9, 1);
  int16_t dR = 5, dG = 5, dB = 5;
  EXPECT_FALSE(RastQueryer->GetMostDifferRGB_TBitmap(&a, &c, dR, dG, dB));
  // The sizes now agree and only the pixel formats differ, so the second refusal has a reason of
  // its own.
  c.SetPixelFormat(pf32bit);
  c.SetSize(8, 8);
  EXPECT_FALSE(RastQueryer->GetMostDifferRGB_TBitmap(&a, &c, dR, dG, dB));
  EXPECT_EQ(dR + dG + dB, 15);
  // All three pointers are valid, but a height of 8 needs eight of them. The exception therefore
  // comes from the length of the array.
  TPConstBGR24sArray shortRows(3, reinterpret_cast<PConstBGR24s>(a.ScanLine(0)));
  EXPECT_THROW(RastQueryer->GetMostDifferRGB_Scanline24(shortRows, shortRows, 8, 8, dR, dG, dB), ERangeError);
}

struct TSkeletonCase {
  const char* name;
  int w, h;
  TRect block;  // non-background pixels, right and bottom excluded
  bool skeleton;
};

class RastQuerySkeleton : public ::testing::TestWithParam<TSkeletonCase> {};

// A drawing stops being a skeleton once a solid 5 x 5 block fits into it. Length does not matter:
// strokes four pixels thick pass at 20 and at 30 pixels long. Grey 0 is the background and 200 the
// drawing.
TEST_P(RastQuerySkeleton, FindsStrokesFivePixelsThick) {
  const TSkeletonCase& c = GetParam();
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(c.w, c.h);
  RastManager->AssignGrayLevePalette(&b);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      b.ScanLine(y)[x] = (x >= c.block.Left && x < c.block.Right && y >= c.block.Top && y < c.block.Bottom) ? 200 : 0;
  EXPECT_EQ(RastQueryer->IsSkeleton_TBitmap(&b), c.skeleton);
}

// BlockAtCorner covers columns 7 to 11 and rows 5 to 9, the very last of a 12 x 10 image, so a
// search that stops one position early would miss it.
INSTANTIATE_TEST_SUITE_P(Drawings, RastQuerySkeleton,
                         ::testing::Values(TSkeletonCase{"Tiny4x4", 4, 4, {1, 1, 4, 4}, true},
                                           TSkeletonCase{"Block5x5", 12, 10, {3, 2, 8, 7}, false},
                                           TSkeletonCase{"BlockAtCorner", 12, 10, {7, 5, 12, 10}, false},
                                           TSkeletonCase{"StrokeFourWide", 20, 20, {2, 0, 6, 20}, true},
                                           TSkeletonCase{"Long4x30", 40, 10, {3, 3, 33, 7}, true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(RastQueryColor, SameColorComparesAllBits) {
  EXPECT_TRUE(RastQueryer->IsSameColor01(TBGR24{3, 2, 1}, RGB(1, 2, 3)));
  // The top byte of the colour takes part in the comparison, so equal red, green and blue are not
  // enough. The fourth byte of a 32-bit pixel is ignored, as the 77 in the next check shows.
  EXPECT_FALSE(RastQueryer->IsSameColor01(TBGR24{3, 2, 1}, TColor(RGB(1, 2, 3) | 0x01000000)));
  EXPECT_TRUE(RastQueryer->IsSameColor02(RGBQUAD{3, 2, 1, 77}, RGB(1, 2, 3)));
}

TEST(RastQueryColor, ManagerColourReaders) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(10, 4);
  // Only row 2 is coloured, with the column number in blue, so a value read back tells which
  // column it came from.
  for (int x = 0; x < 10; ++x) reinterpret_cast<TBGR24*>(b.ScanLine(2))[x] = TBGR24{uint8_t(x), 0, 200};
  TDynIntColors row;
  ASSERT_TRUE(RastManager->GetRowColors(&b, 2, row));
  ASSERT_EQ(row.size(), 10u);
  EXPECT_EQ(row[3], RastManager->TBGR24ToInteger(TBGR24{3, 0, 200}));
  EXPECT_FALSE(RastManager->GetRowColors(&b, 4, row));

  // Centre at column 1 with 5 columns starts at column 0; rows past the image stay -1.
  TGridIntColors grid;
  // Four rows centred on row 3 start at 3 - 2 = 1 and cover rows 1 to 4. Grid row 1 is thus the
  // coloured image row 2, and grid row 3 falls on row 4, which does not exist.
  ASSERT_TRUE(RastManager->GetGridColors(&b, TPoint{1, 3}, 5, 4, grid));
  ASSERT_EQ(grid.size(), 4u);
  EXPECT_EQ(grid[0][0], RastManager->TBGR24ToInteger(reinterpret_cast<TBGR24*>(b.ScanLine(1))[0]));
  EXPECT_EQ(grid[1][4], RastManager->TBGR24ToInteger(TBGR24{4, 0, 200}));
  EXPECT_EQ(grid[3][0], -1);
  // Five columns centred on 9 start at 7. Indices 0 to 2 are columns 7 to 9, and index 3 would be
  // column 10, so it stays -1.
  ASSERT_TRUE(RastManager->GetGridColors(&b, TPoint{9, 0}, 5, 1, grid));
  EXPECT_EQ(grid[0][3], -1);

  uint8_t r, g, bl, r0, g0, b0, r1, g1, b1;
  // Red sits in the low byte. The cell holding -1 is left out of the count as well as the sum, or
  // the average would not be 255; a grid with nothing but -1 has no average and is refused.
  ASSERT_TRUE(RastManager->GetGridAverageColor({{0x000000FF, -1}}, r, g, bl, r0, g0, b0, r1, g1, b1));
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g + bl, 0);
  EXPECT_FALSE(RastManager->GetGridAverageColor({{-1}}, r, g, bl, r0, g0, b0, r1, g1, b1));

  uint32_t count = 99;
  ASSERT_TRUE(RastManager->GetColorPixels(&b, RGB(200, 0, 5), count));
  EXPECT_EQ(count, 1u);
  ASSERT_TRUE(RastManager->GetColorPixels(&b, clBlack, count));
  EXPECT_EQ(count, 30u);  // the three other rows
  b.SetPixelFormat(pf32bit);
  // The counter still holds 30 from the call before, so the 0 checked next shows that a refusal
  // resets it.
  EXPECT_FALSE(RastManager->GetColorPixels(&b, clBlack, count));
  EXPECT_EQ(count, 0u);
}

}  // namespace
