// Ruler arithmetic, tick positions probed on a canvas, the floating ruler's rounding and band, guards
// against bad scales, and the down-sized previews.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "RastCanvasReplay.h"
#include "raster/RastPaint.h"
#include "raster/RastViewControl.h"

namespace {

// The interval and its pixel length are tied together: majorPx is major / u, where u is the length
// one canvas pixel stands for. At u = 0.3 the 50 unit interval is 50 / 0.3 = 166.67 pixels wide.
struct TTickCase {
  const char* name;
  double u;
  double major, majorPx;
  int decimals;
};

class RastRulerTicks : public ::testing::TestWithParam<TTickCase> {};

// The tolerance on Major scales with the expected value, so 0.05 and 500 are held to the same
// relative precision, while the pixel length gets a fixed tolerance because its expected value is
// written with seven decimals.
TEST_P(RastRulerTicks, MajorIntervalIsHalfAPowerOfTen) {
  const TTickCase& c = GetParam();
  const TRulerTicks t = RulerTickSpacing(c.u);
  EXPECT_NEAR(t.Major, c.major, c.major * 1e-9);
  EXPECT_NEAR(t.MajorPx, c.majorPx, 1e-6);
  EXPECT_EQ(t.Decimals, c.decimals);
}

INSTANTIATE_TEST_SUITE_P(Spacing, RastRulerTicks,
                         ::testing::Values(TTickCase{"TenthMmPerPixel", 0.1, 5, 50, 0},
                                           TTickCase{"MicronPerPixel", 0.001, 0.05, 50, 2},
                                           TTickCase{"ThirdMmPerPixel", 0.3, 50, 166.6666667, 0},
                                           TTickCase{"FiveMmPerPixel", 5, 500, 100, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

// Looks at the first byte of a three-byte pixel, its blue channel, which is enough to tell black
// from white. The bitmap must be 24 bits deep, or x * 3 addresses the wrong pixel.
bool Dark(TBitmap& b, int x, int y) { return b.ScanLine(y)[x * 3] < 128; }

// X ruler at 0.1 mm per canvas pixel: long ticks at multiples of 10 mm (100 px), medium at 5 mm, minor
// every 10 px; white ticks hang 20, 15 and 10 px down from the band's top edge (row 70), and the labels
// sit at the bottom (rows from 100 - TextHeight("0.0")).
TEST(RastPaintRuler, XRulerTickPositions) {
  TBitmap b;
  ReplayBlank(b, 300, 100);
  RastPainter->PaintXYRulers(1.0, 0.1, 0.0, 0.0, &b.Canvas(), 300, 100, 30, 30, clBlack, 255, uMM, TAxisTypes{axsX}, 6,
                             false);
  const int labelTop = 100 - b.Canvas().TextHeight("0.0");
  // The deepest probe is in row 88, so the labels have to start below it. With a taller font a
  // white glyph could be taken for a tick.
  ASSERT_GT(labelTop, 88);
  // Probes sit just inside and just beyond the ends of the ticks. A 15 pixel tick from row 70 ends
  // in row 84, so (50, 84) is white and (50, 86) is band again; a 10 pixel tick ends in row 79, so
  // (10, 80) is dark. Column 5 lies between two ticks, and row 60 is above the band.
  struct {
    int x, y;
    bool dark;
  } probes[] = {{100, 88, false}, {50, 84, false},  {50, 86, true},   {10, 79, false}, {10, 80, true},
                {5, 75, true},    {150, 84, false}, {200, 88, false}, {250, 86, true}, {1, 60, false}};
  for (const auto& p : probes) EXPECT_EQ(Dark(b, p.x, p.y), p.dark) << p.x << "," << p.y;
  bool label = false;  // "10" under the tick at 100
  for (int y = labelTop; y < 100; ++y)
    for (int x = 90; x < 110; ++x) label = label || !Dark(b, x, y);
  EXPECT_TRUE(label);
}

// Each bad scale is paired with each resolution, the valid 0.1 included, so a bad scale alone must
// stop the drawing. NaN is in both lists because it fails every ordered comparison.
TEST(RastPaintRuler, BadScalesDrawNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double scale : {0.0, -1.0, nan})
    for (double res : {0.1, 0.0, -2.0, nan}) {
      TBitmap b, blank;
      ReplayBlank(b, 60, 60);
      ReplayBlank(blank, 60, 60);
      RastPainter->PaintXYRulers(scale, res, 0, 0, &b.Canvas(), 60, 60, 20, 20, clBlack, 255, uMM,
                                 TAxisTypes{axsX, axsY}, 8, false);
      EXPECT_TRUE(SamePixels(b, blank)) << scale << " " << res;
    }
}

TEST(RastPaintRuler, FloatingRulerRoundsItsLengthAndReturnsItsBand) {
  TRastView v;
  RastViewControler->InitialView(v);
  RastViewControler->RefreshView1(v, 0, 0, 399, 199, 0, 0, 399, 199);
  // The pixel numbers below hold only at one canvas pixel per image pixel, so the test stops here
  // if the view has another scale.
  ASSERT_NEAR(v.ScaleCanvasDivReal, 1.0, 1e-6);
  TBitmap b;
  ReplayBlank(b, 400, 200);
  TPoint start{10, 100};
  const TImageTransform id{0, 0, 1, 1, 0, 0, 0, 0};
  const TPoint o = RastViewControler->ImageToCanvasXY(id, v, start.X, start.Y);
  double len = 23;
  TRect band{};
  RastPainter->PaintFloatingRuler(v, start, 0.1, len, band, &b.Canvas(), 400, 200, uMM, axsX, clNavy, 255, 8, false);
  // 23 mm goes to the nearest multiple of 5 mm, which is 25. At 0.1 mm per pixel that is 250
  // pixels, the width of the band checked next.
  EXPECT_DOUBLE_EQ(len, 25);  // 5 mm major interval
  EXPECT_EQ(band, (TRect{o.X, o.Y, o.X + 250, o.Y + 50}));
  double keep = 23;
  TRect untouched{1, 2, 3, 4};
  // An axis other than X or Y, and in the next call a negative resolution, must leave both the
  // length and the band as the caller set them.
  RastPainter->PaintFloatingRuler(v, start, 0.1, keep, untouched, &b.Canvas(), 400, 200, uMM, axsZ, clNavy, 255, 8,
                                  false);
  RastPainter->PaintFloatingRuler(v, start, -0.1, keep, untouched, &b.Canvas(), 400, 200, uMM, axsX, clNavy, 255, 8,
                                  false);
  EXPECT_EQ(keep, 23);
  EXPECT_EQ(untouched, (TRect{1, 2, 3, 4}));
  // A start beyond the right edge begins 50 pixels before it.
  start = {1000, 100};
  RastPainter->PaintFloatingRuler(v, start, 0.1, len, band, &b.Canvas(), 400, 200, uMM, axsX, clNavy, 255, 8, false);
  EXPECT_EQ(band.Left, 350);
}

TEST(RastPaintRuler, DefaultFloatingLengthAndPreviews) {
  TRastView v;
  // With 0 as the wanted length the result is a third of the extent along the axis: 900 x 0.1 / 3
  // = 30 for X and 300 x 0.1 / 3 = 10 for Y. A positive length is returned as given, but axsZ
  // yields 1 even then.
  EXPECT_DOUBLE_EQ(RastPainter->Get_FloatingRulerLength(v, axsX, 900, 300, 0.1, 0), 30);
  EXPECT_DOUBLE_EQ(RastPainter->Get_FloatingRulerLength(v, axsY, 900, 300, 0.1, 0), 10);
  EXPECT_DOUBLE_EQ(RastPainter->Get_FloatingRulerLength(v, axsX, 900, 300, 0.1, 7), 7);
  EXPECT_DOUBLE_EQ(RastPainter->Get_FloatingRulerLength(v, axsZ, 900, 300, 0.1, 7), 1);

  TBitmap img, dn, none;
  img.SetPixelFormat(pf24bit);
  img.SetSize(400, 300);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) img.ScanLine(y)[x * 3 + 2] = x < 200 ? 255 : 0;
  dn.SetPixelFormat(pf24bit);
  RastViewControler->InitialView(v);
  // The limit of 100 applies to the longer side and the other side follows in proportion: 400 x
  // 300 becomes 100 x 75. The colour edge lands at column 50, so the probes at 10 and 90 are far
  // from any blended pixels.
  ASSERT_TRUE(RastPainter->Get_DownSizedImageA(v, &dn, &img, 100));
  EXPECT_EQ(dn.Width(), 100);
  EXPECT_EQ(dn.Height(), 75);
  EXPECT_EQ(dn.ScanLine(30)[10 * 3 + 2], 255);  // left half red
  EXPECT_EQ(dn.ScanLine(30)[90 * 3 + 2], 0);
  EXPECT_FALSE(RastPainter->Get_DownSizedImageA(v, &dn, &none, 100));
  EXPECT_FALSE(RastPainter->Get_DownSizedImageA(v, &dn, &img, 0));
}

}  // namespace
