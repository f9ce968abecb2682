// Canvas size, crop, flip and turns against index arithmetic written out here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "raster/RastPaint.h"
#include "raster/RastTestPixels.h"
#include "raster/RastTransform.h"

namespace {

// Compares raw bytes, so both bitmaps must have the same format with whole bytes per pixel. For
// pf8bit that is one palette index, not a colour. Below 8 bits n would be 0 and every pair would
// count as equal.
bool SamePixel(TBitmap& a, int ax, int ay, TBitmap& b, int bx, int by) {
  const int n = a.BitsPerPixel() / 8;
  return std::memcmp(a.ScanLine(ay) + n * ax, b.ScanLine(by) + n * bx, n) == 0;
}

// Reads three bytes per pixel, so b must be pf24bit, whose pixels are stored blue, green, red.
bool IsColour(TBitmap& b, int x, int y, uint8_t r, uint8_t g, uint8_t bl) {
  const uint8_t* p = b.ScanLine(y) + 3 * x;
  return p[0] == bl && p[1] == g && p[2] == r;
}

TEST(RastTransformRotate, QuarterTurnIsExact) {
  TBitmap src, dst;
  RandomPixels(src, pf24bit, 4, 4, 1);
  // The centre is a grid corner, not a pixel: (2, 2) is the exact middle of a 4 x 4 image, so the
  // turn maps the image onto itself and no background shows. Target (0, 0) takes source (3, 0), so
  // 90 turns counter-clockwise.
  ASSERT_TRUE(RastTransformer->BmpRotate(&src, &dst, TPoint{2, 2}, 90));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_TRUE(SamePixel(dst, x, y, src, 3 - y, x)) << x << "," << y;
  EXPECT_FALSE(RastTransformer->BmpRotate(&src, &dst, TPoint{2, 2}, 360));  // a copy, reported false
  // The quarter turn had put source (1, 1) here, so this match shows that the copy was written in
  // spite of the false result.
  EXPECT_TRUE(SamePixel(dst, 1, 2, src, 1, 2));
}

TEST(RastTransformRotate, AnyAngleMatchesTheDoubledCoordinateFormula) {
  std::mt19937 rng(7);
  for (TPixelFormat f : {pf8bit, pf24bit, pf32bit})
    for (int round = 0; round < 6; ++round) {
      const int w = 3 + int(rng() % 15), h = 1 + int(rng() % 11);
      TBitmap src, dst;
      RandomPixels(src, f, w, h, rng());
      dst.SetPixelFormat(f);
      dst.SetSize(w, h);
      // Angles run from -359.95 to 359.95 in steps of 0.1, so none is 0 or a whole quarter turn.
      // rng() is unsigned; the remainder becomes int before 3600 is taken off, or small values
      // would wrap to huge ones.
      const double deg = double(int(rng() % 7200) - 3600) / 10.0 + 0.05;
      const TPoint c{int(rng() % w), int(rng() % h)};
      ASSERT_TRUE(RastTransformer->BmpRotate(&src, &dst, deg, TColor(0), &c));
      TBitmap bg;  // what the background fill gives
      bg.Assign(&src);
      RastPainter->FillTBitmap(&bg, 0);
      const double a = deg * M_PI / 180, s = std::sin(a), co = std::cos(a);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Twice the distance from the grid corner c to the middle of the pixel, which keeps the
          // half pixel in whole numbers: x = c.X gives 1, x = c.X - 1 gives -1. The mapping runs
          // from target to source, so each target pixel has exactly one expected value.
          const long u = 2L * (x - c.X) + 1, v = 2L * (y - c.Y) + 1;
          // Taking off 1 and halving undoes the doubling; the division truncates towards zero, so
          // 3 gives 1, -1 gives -1, and both 0 and 1 give 0. With c at (0, 0) and an angle near
          // 90, target (1, 0) has u = 3, v = 1 and maps to (-1, 1), outside the source.
          const long sx = c.X + (std::lround(std::nearbyint(u * co - v * s)) - 1) / 2;
          const long sy = c.Y + (std::lround(std::nearbyint(u * s + v * co)) - 1) / 2;
          if (sx >= 0 && sx < w && sy >= 0 && sy < h)
            ASSERT_TRUE(SamePixel(dst, x, y, src, int(sx), int(sy))) << deg << " at " << x << "," << y;
          else
            ASSERT_TRUE(SamePixel(dst, x, y, bg, x, y)) << deg << " outside at " << x << "," << y;
        }
    }
}

TEST(RastTransformRotate, AnyAngleRefusals) {
  TBitmap src, dst;
  RandomPixels(src, pf24bit, 5, 4, 2);
  RandomPixels(dst, pf24bit, 5, 4, 3);
  TBitmap before;
  before.Assign(&dst);
  // The fill colour is red and dst is random, so a fill made before the refusal would show in the
  // 15 picture bytes compared below.
  EXPECT_FALSE(RastTransformer->BmpRotate(&src, &dst, 0.0, TColor(0xFF), nullptr));
  for (int y = 0; y < 4; ++y) ASSERT_EQ(std::memcmp(dst.ScanLine(y), before.ScanLine(y), 15), 0);  // not even filled
  dst.SetSize(4, 4);
  EXPECT_FALSE(RastTransformer->BmpRotate(&src, &dst, 10.0, TColor(0), nullptr));
}

TEST(RastTransformRotate, FlipBothWaysIsAHalfTurnAndKeepsTheFormat) {
  TBitmap a, turned;
  RandomPixels(a, pf24bit, 6, 4, 4);
  // About the middle (3, 2) of a 6 x 4 image a half turn takes target (x, y) from (5 - x, 3 - y),
  // the same as mirroring both axes.
  ASSERT_TRUE(RastTransformer->BmpRotate(&a, &turned, TPoint{3, 2}, 180));
  ASSERT_TRUE(RastTransformer->BmpFlip(&a, {flpX, flpY}));
  for (int y = 0; y < 4; ++y) ASSERT_EQ(std::memcmp(a.ScanLine(y), turned.ScanLine(y), 18), 0) << y;
  for (TPixelFormat f : {pf8bit, pf32bit}) {
    TBitmap b, orig;
    RandomPixels(b, f, 5, 3, 5);
    orig.Assign(&b);
    ASSERT_TRUE(RastTransformer->BmpFlip(&b, {flpX}));
    EXPECT_EQ(b.PixelFormat(), f);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) ASSERT_TRUE(SamePixel(b, x, y, orig, 4 - x, y));  // indices and alpha kept
  }
  EXPECT_FALSE(RastTransformer->BmpFlip(&a, {}));
}

// FromX, FromY is the source pixel that lands at (0, 0) of the crop. The last four fields are not
// read when Ok is false.
struct TCropCase {
  const char* Name;
  int Left, Top, W, H;
  bool Ok;
  int WantW, WantH, FromX, FromY;
};

class RastTransformCrop : public testing::TestWithParam<TCropCase> {};

TEST_P(RastTransformCrop, ClipsOnAllFourSides) {
  const TCropCase& c = GetParam();
  TBitmap b, orig;
  RandomPixels(b, pf24bit, 40, 40, 6);
  orig.Assign(&b);
  ASSERT_EQ(RastTransformer->BmpCrop(&b, c.Left, c.Top, c.W, c.H), c.Ok);
  if (!c.Ok) {
    EXPECT_EQ(b.Width(), 40);
    return;
  }
  ASSERT_EQ(b.Width(), c.WantW);
  ASSERT_EQ(b.Height(), c.WantH);
  for (int y = 0; y < c.WantH; ++y)
    for (int x = 0; x < c.WantW; ++x) ASSERT_TRUE(SamePixel(b, x, y, orig, c.FromX + x, c.FromY + y));
}

// NegativeOrigin covers columns -5..14 and rows -8..11, of which 15 and 12 lie inside.
// OriginAtRightEdge starts one past the last column, 39, and AllAbove ends at row -11, so nothing
// is left to keep.
INSTANTIATE_TEST_SUITE_P(Rows, RastTransformCrop,
                         testing::Values(TCropCase{"BottomRightPart", 10, 10, 50, 50, true, 30, 30, 10, 10},
                                         TCropCase{"Inside", 3, 4, 5, 6, true, 5, 6, 3, 4},
                                         TCropCase{"NegativeOrigin", -5, -8, 20, 20, true, 15, 12, 0, 0},
                                         TCropCase{"OriginAtRightEdge", 40, 0, 5, 5, false, 0, 0, 0, 0},
                                         TCropCase{"ZeroWidth", 0, 0, 0, 10, false, 0, 0, 0, 0},
                                         TCropCase{"AllAbove", 0, -30, 10, 20, false, 0, 0, 0, 0}),
                         [](const testing::TestParamInfo<TCropCase>& i) { return i.param.Name; });

struct TAnchorCase {
  const char* Name;
  TBmpAlign Align;
  int Left, Top;  // of a 5 x 3 image on a 10 x 8 canvas
};

class RastTransformAnchors : public testing::TestWithParam<TAnchorCase> {};

TEST_P(RastTransformAnchors, PlacesTheImageUnscaled) {
  TBitmap src, dst, dst2;
  RandomPixels(src, pf24bit, 5, 3, 8);
  dst.SetPixelFormat(pf24bit);
  ASSERT_TRUE(RastTransformer->ResizeCanvas(&src, &dst, 10, 8, GetParam().Align));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      const int sx = x - GetParam().Left, sy = y - GetParam().Top;
      if (sx >= 0 && sx < 5 && sy >= 0 && sy < 3)
        ASSERT_TRUE(SamePixel(dst, x, y, src, sx, sy)) << x << "," << y;
      else
        ASSERT_TRUE(IsColour(dst, x, y, 255, 255, 255)) << x << "," << y;
    }
  // The same anchor of the other enumeration onto a canvas of fixed size, on a red background.
  RandomPixels(dst2, pf24bit, 10, 8, 9);
  // The cast needs both enumerations to number these nine anchors alike. dst2 keeps its own 10 x 8
  // size.
  ASSERT_TRUE(RastTransformer->BmpCanvasResize(&src, &dst2, TM2dAlign(GetParam().Align), TColor(0x0000FF)));
  EXPECT_TRUE(SamePixel(dst2, GetParam().Left, GetParam().Top, src, 0, 0));
  // Picks a canvas corner the image cannot cover: the far column or row when the image starts at
  // 0, otherwise the first.
  EXPECT_TRUE(IsColour(dst2, GetParam().Left == 0 ? 9 : 0, GetParam().Top == 0 ? 7 : 0, 255, 0, 0));
}

// The canvas leaves 10 - 5 = 5 columns and 8 - 3 = 5 rows free; centring puts 3 of them before the
// image and 2 after.
INSTANTIATE_TEST_SUITE_P(Anchors, RastTransformAnchors,
                         testing::Values(TAnchorCase{"Central", baCentral, 3, 3}, TAnchorCase{"Left", baLeft, 0, 3},
                                         TAnchorCase{"Top", baTop, 3, 0}, TAnchorCase{"Right", baRight, 5, 3},
                                         TAnchorCase{"Bottom", baBottom, 3, 5}, TAnchorCase{"LeftTop", baLeftTop, 0, 0},
                                         TAnchorCase{"RightTop", baRightTop, 5, 0},
                                         TAnchorCase{"LeftBottom", baLeftBottom, 0, 5},
                                         TAnchorCase{"RightBottom", baRightBottom, 5, 5}),
                         [](const testing::TestParamInfo<TAnchorCase>& i) { return i.param.Name; });

TEST(RastTransformRotate, SmallerCanvasCutsTheImage) {
  TBitmap src, dst;
  RandomPixels(src, pf24bit, 6, 6, 10);
  RandomPixels(dst, pf24bit, 2, 2, 11);
  ASSERT_TRUE(RastTransformer->BmpCanvasResize(&src, &dst, maCentral, 0));
  EXPECT_EQ(dst.Width(), 2);
  // Centring 6 pixels on 2 puts the image at -2, so source columns and rows 2 and 3 remain.
  EXPECT_TRUE(SamePixel(dst, 0, 0, src, 2, 2));
  EXPECT_TRUE(SamePixel(dst, 1, 1, src, 3, 3));
}

TEST(RastTransformRotate, ExpandedQuarterTurnFitsTheCanvas) {
  TBitmap src, dst;
  RandomPixels(src, pf8bit, 200, 100, 12);
  // The fill colour is state of the shared RastTransformer and outlives the call, so it goes back
  // to 0 afterwards.
  RastTransformer->FCanvasFillColor = TColor(0x00FF00);
  ASSERT_TRUE(RastTransformer->BmpRotateExpand(&src, &dst, 90));
  RastTransformer->FCanvasFillColor = 0;
  EXPECT_EQ(src.PixelFormat(), pf8bit);
  ASSERT_EQ(dst.Width(), 201);
  ASSERT_EQ(dst.Height(), 201);
  EXPECT_EQ(RastTransformer->FRotateFailedPixels, 0);
  EXPECT_TRUE(IsColour(dst, 0, 0, 0, 255, 0));
  EXPECT_TRUE(IsColour(dst, 200, 200, 0, 255, 0));
  // The middle of the canvas shows the image: a pixel of the source's colours, not the fill.
  EXPECT_FALSE(IsColour(dst, 100, 100, 0, 255, 0));
  // Source and target must be different bitmaps.
  EXPECT_FALSE(RastTransformer->BmpRotateExpand(&src, &src, 90));
}

TEST(RastTransformRotate, AutoExpandWidensTheCanvas) {
  TBitmap src, dst;
  RandomPixels(src, pf24bit, 20, 10, 13);
  ASSERT_TRUE(RastTransformer->BmpRotate(&src, &dst, 90, true));
  // The canvas becomes a square of the longer side, so the 10 x 20 result fits.
  EXPECT_EQ(dst.Width(), 20);
  EXPECT_EQ(dst.Height(), 20);
  EXPECT_FALSE(RastTransformer->BmpRotate(&src, &dst, 0, true));
  TBitmap eight;
  RandomPixels(eight, pf8bit, 4, 4, 14);
  EXPECT_FALSE(RastTransformer->BmpRotate(&eight, &dst, 90, true));
}

}  // namespace
