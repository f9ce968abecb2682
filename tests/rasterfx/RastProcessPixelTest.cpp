// Pixelize and mosaic on coordinate-coded pictures (red = column, green = row).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "raster/RastGVariable.h"
#include "raster/RastManage.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessImages.h"
#include "utility/MscUtility.h"

namespace {

using namespace rastfxtest;

// 8-bit: index = column + 10 * row (pictures up to 10 x 25).
void Coded(TBitmap& b, TPixelFormat f, int w, int h) {
  // The largest index, 10 * 24 + 9 = 249, still fits in a byte. Blue 9 and fourth byte 5 are
  // constant and carry no position.
  Make(b, f, w, h, [f](int x, int y) {
    return f == pf8bit ? TBgra{uint8_t(x + 10 * y), 0, 0, 0} : TBgra{9, uint8_t(y), uint8_t(x), 5};
  });
  if (f == pf8bit) RastManager->AssignGrayLevePalette(&b);
}

// Undoes Coded: gives the (column, row) a pixel was copied from, so tests can compare positions
// instead of colours. Index 47 gives (7, 4).
std::pair<int, int> From(TBitmap& b, int x, int y) {
  const TBgra c = Px(b, x, y);
  return BytesOf(b) == 1 ? std::make_pair(c[0] % 10, c[0] / 10) : std::make_pair(int(c[2]), int(c[1]));
}

std::string FormatName(TPixelFormat f) { return f == pf8bit ? "8" : f == pf24bit ? "24" : "32"; }

class Mosaic : public ::testing::TestWithParam<TPixelFormat> {};

TEST_P(Mosaic, TilesAnchoredAtTopLeftWithPartialTiles) {
  TBitmap b;
  Coded(b, GetParam(), 10, 7);
  ASSERT_TRUE(RastProcessor->Mosaic_TBitmap(&b, 4, nullptr, nullptr));
  // Each pixel takes the top-left pixel of its tile: 5 / 4 * 4 = 4 and 2 / 4 * 4 = 0. At (9, 6)
  // the tile is cut by the edges to 2 x 3 pixels and still uses its own corner (8, 4).
  EXPECT_EQ(From(b, 5, 2), std::make_pair(4, 0));
  EXPECT_EQ(From(b, 9, 6), std::make_pair(8, 4));
  EXPECT_EQ(From(b, 1, 5), std::make_pair(0, 4));
  EXPECT_EQ(From(b, 3, 3), std::make_pair(0, 0));
  // The scratch bitmap and the two pointers outlive the call, so they must be empty again or a
  // later operation would see this one's state.
  EXPECT_EQ(RastScratchBmp1->Width(), 0);
  EXPECT_EQ(RastProcessor->FPActImageProcessMinMax, nullptr);
  EXPECT_EQ(RastProcessor->FPActProcessMinMaxSortList, nullptr);
}

TEST_P(Mosaic, RefusesSmallTilesAndMismatchedBitmaps) {
  TBitmap b, c;
  Coded(b, GetParam(), 10, 7);
  const auto bytes = Bytes(b);
  for (int t : {1, 0, -4}) EXPECT_FALSE(RastProcessor->Mosaic_TBitmap(&b, t, nullptr, nullptr)) << t;
  EXPECT_EQ(Bytes(b), bytes);
  Coded(c, GetParam(), 9, 7);
  EXPECT_FALSE(RastProcessor->Mosaic_TBitmap0(&c, &b, 4, nullptr));
  // Same size but another pixel format, whichever format is being tested.
  Coded(c, GetParam() == pf24bit ? pf32bit : pf24bit, 10, 7);
  EXPECT_FALSE(RastProcessor->Mosaic_TBitmap0(&c, &b, 4, nullptr));
  EXPECT_EQ(Bytes(b), bytes);
}

TEST_P(Mosaic, LargeTilePaintsTopLeftColour) {
  TBitmap b;
  Coded(b, GetParam(), 6, 5);
  // The tile is larger than both sides, so the picture is one partial tile.
  ASSERT_TRUE(RastProcessor->Mosaic_TBitmap(&b, 50, nullptr, nullptr));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(From(b, x, y), std::make_pair(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Formats, Mosaic, ::testing::Values(pf8bit, pf24bit, pf32bit),
                         [](const auto& i) { return FormatName(i.param); });

// Columns 2..5 only; tiles still anchored at column 0.
TEST(MosaicRect, OnlyInsideRectangle) {
  TBitmap b;
  Coded(b, pf24bit, 10, 7);
  // The edges are included. The colour for column 2 still comes from column 0, outside the
  // rectangle: the rectangle limits what is written, not what is read.
  TRect r{2, 0, 5, 6};
  ASSERT_TRUE(RastProcessor->Mosaic_TBitmap(&b, 4, &r, nullptr));
  for (int y = 0; y < 7; ++y) {
    for (int x : {0, 1, 6, 9}) EXPECT_EQ(From(b, x, y), std::make_pair(x, y));
  }
  EXPECT_EQ(From(b, 2, 0), std::make_pair(0, 0));
  EXPECT_EQ(From(b, 5, 6), std::make_pair(4, 4));
}

// The pixelize rule written out plainly, on a grid of (x, y) pairs.
std::vector<std::pair<int, int>> PixelizeModel(int w, int h, int shift, TRect win) {
  std::vector<std::pair<int, int>> g(size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) g[size_t(y * w + x)] = {x, y};
  // Only the low byte of shift counts, so 300 acts as 44.
  const float s = float(shift & 255) / 255.0f;
  // The farthest reach is half the side, scaled by s. For the 10 x 20 picture, shift 255 gives 5
  // and 10, shift 200 gives 4 and 8, and shift 44 gives 1 and 2.
  const int mx = int(std::nearbyint(s * (float(w) / 2))), my = int(std::nearbyint(s * (float(h) / 2)));
  for (int y = win.Top; y <= win.Bottom; ++y)
    for (int x = win.Left; x <= win.Right; ++x) {
      // Three draws per pixel in this order, taken only for pixels inside the window; any change
      // here breaks the match with the seeded call.
      const int f = RandomValue(2), a = RandomValue(mx), b = RandomValue(my);
      // One draw f sets the direction for both axes, so a source lies down and right or up and
      // left, clamped to the image and not to the window.
      const int sx = std::clamp(f == 1 ? x + a : x - a, 0, w - 1), sy = std::clamp(f == 1 ? y + b : y - b, 0, h - 1);
      // Reads the grid while it is being changed: an up-left source may already hold a copied
      // pixel, so the scan order affects the result.
      g[size_t(y * w + x)] = g[size_t(sy * w + sx)];
    }
  return g;
}

struct TPixelizeRow {
  const char* name;
  TPixelFormat format;
  int shift;
  TRect rect;
};

class Pixelize : public ::testing::TestWithParam<TPixelizeRow> {};

TEST_P(Pixelize, MatchesModelWithFixedSeed) {
  const TPixelizeRow& row = GetParam();
  const int w = 10, h = 20;
  TBitmap b;
  Coded(b, row.format, w, h);
  SetRandomSeed(4242);
  // A copy, because the parameter row is const and the call takes a pointer it could write
  // through.
  TRect rect = row.rect;
  ASSERT_TRUE(RastProcessor->Pixelize_TBitmap(&b, row.shift, &rect, nullptr));
  SetRandomSeed(4242);
  const auto model = PixelizeModel(w, h, row.shift, row.rect);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(From(b, x, y), model[size_t(y * w + x)]) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Rows, Pixelize,
                         ::testing::Values(TPixelizeRow{"Full24", pf24bit, 255, {0, 0, 9, 19}},
                                           TPixelizeRow{"Full32", pf32bit, 200, {0, 0, 9, 19}},
                                           TPixelizeRow{"Full8", pf8bit, 255, {0, 0, 9, 19}},
                                           TPixelizeRow{"Rect24", pf24bit, 255, {2, 3, 6, 12}},
                                           TPixelizeRow{"Shift300As44", pf24bit, 300, {0, 0, 9, 19}}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(PixelizeShift, ZeroAnd256LeaveImage) {
  for (int s : {0, 256}) {
    TBitmap b;
    Coded(b, pf24bit, 10, 20);
    const auto bytes = Bytes(b);
    // Both shifts have a low byte of 0. The call succeeds and leaves the pixels as they were.
    EXPECT_TRUE(RastProcessor->Pixelize_TBitmap(&b, s, nullptr, nullptr));
    EXPECT_EQ(Bytes(b), bytes);
  }
  TBitmap a, c;
  Coded(a, pf24bit, 10, 20);
  Coded(c, pf24bit, 10, 20);
  SetRandomSeed(7);
  RastProcessor->Pixelize_TBitmap(&a, 300, nullptr, nullptr);
  SetRandomSeed(7);
  RastProcessor->Pixelize_TBitmap(&c, 44, nullptr, nullptr);
  EXPECT_EQ(Bytes(a), Bytes(c));
}

}  // namespace
