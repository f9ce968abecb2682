// Colour-picker pictures against the colour model pixel by pixel, the grid's colours, the XOR rectangle
// and the text background.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "RastCanvasReplay.h"
#include "platform/Errors.h"
#include "raster/RastManage.h"
#include "raster/RastPaint.h"

namespace {

// Returns its argument so that a test can prepare a bitmap and pass its address in one expression.
// The pixels are not set here.
TBitmap& Picture(TBitmap& b, TPixelFormat pf, int w, int h) {
  b.SetPixelFormat(pf);
  b.SetSize(w, h);
  return b;
}

// Red, green and blue of picture pixel (x, y) of a 24 or 32-bit bitmap.
std::array<int, 3> Rgb(TBitmap& b, int x, int y) {
  // Pixels are stored blue first, so the bytes are read backwards. The ints make a failed
  // comparison print numbers rather than characters.
  const uint8_t* p = b.ScanLine(y) + x * (b.BitsPerPixel() / 8);
  return {p[2], p[1], p[0]};
}

// Expected colours come from the library's own conversion, so these tests check which hue,
// saturation and value land on a pixel, not the conversion itself.
std::array<int, 3> Hsv(int h, int s, int v) {
  uint8_t r, g, b;
  RastManager->ColorHSV2RGB(uint16_t(h), uint8_t(s), uint8_t(v), r, g, b);
  return {r, g, b};
}

// The colour of kBackColor without its high byte, in the order Rgb returns.
const std::array<int, 3> kBack{0x10, 0x20, 0x30};
const TColor kBackColor = TColor(0x7F000000 | RGB(0x10, 0x20, 0x30));  // high byte dropped

TEST(RastPaintGradient, HueRampCoversColumnsUpTo255AndKeepsTheBackgroundBeyond) {
  for (TPixelFormat pf : {pf24bit, pf32bit}) {
    TBitmap b;
    ASSERT_TRUE(RastPainter->Paint_HSVGradient(&Picture(b, pf, 300, 3), cHue, 0, 255, 255, kBackColor));
    for (int y = 0; y < 3; ++y) {
      EXPECT_EQ(Rgb(b, 0, y), Hsv(0, 255, 255));
      EXPECT_EQ(Rgb(b, 128, y), Hsv(181, 255, 255));  // MulDiv(360, 128, 255) = 180.7 -> 181
      EXPECT_EQ(Rgb(b, 255, y), Hsv(360, 255, 255));
      EXPECT_EQ(Rgb(b, 256, y), kBack);
      EXPECT_EQ(Rgb(b, 299, y), kBack);
    }
  }
  TBitmap s;
  // The argument of the ramped channel does not matter, here the saturation of 0. At hue 0 and
  // value 255 the ramp runs from white to pure red.
  ASSERT_TRUE(RastPainter->Paint_HSVGradient(&Picture(s, pf24bit, 256, 2), cSaturation, 0, 0, 255, clBlack));
  EXPECT_EQ(Rgb(s, 0, 1), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(Rgb(s, 255, 1), (std::array<int, 3>{255, 0, 0}));
}

TEST(RastPaintGradient, RgbRampClampsItsChannels) {
  TBitmap b;
  // Each factor multiplies the column number, so three factors of 1.0 give a grey ramp from 0 to
  // 255.
  ASSERT_TRUE(RastPainter->Paint_RGBGradient(&Picture(b, pf24bit, 256, 2), 1.0, 1.0, 1.0, clRed));
  EXPECT_EQ(Rgb(b, 0, 0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(Rgb(b, 255, 1), (std::array<int, 3>{255, 255, 255}));
  ASSERT_TRUE(RastPainter->Paint_RGBGradient(&b, 1.01, 0.5, -1.0, clRed));
  EXPECT_EQ(Rgb(b, 255, 0), (std::array<int, 3>{255, 128, 0}));  // 257.55 clamped; 127.5 to even 128
  // 200 * 1.01 is 202 and 200 * 0.5 is 100; the factor -1.0 gives -200, which is clamped to 0.
  EXPECT_EQ(Rgb(b, 200, 0), (std::array<int, 3>{202, 100, 0}));
}

TEST(RastPaintGradient, HueSaturationDiscSamples) {
  TBitmap b;
  ASSERT_TRUE(RastPainter->Paint_HueSaturationCircle(&Picture(b, pf24bit, 101, 101), 200, kBackColor, 0));
  // The centre is (50, 50). Hue is 90 at the top, 180 on the left, 270 at the bottom and 360 on
  // the right, while saturation goes from 0 at the centre to 255 at the rim.
  struct {
    int x, y, h, s;
  } samples[] = {{50, 50, 270, 0}, {50, 0, 90, 255}, {0, 50, 180, 255}, {100, 50, 360, 255}, {50, 100, 270, 255}};
  for (const auto& p : samples) EXPECT_EQ(Rgb(b, p.x, p.y), Hsv(p.h, p.s, 200)) << p.x << "," << p.y;
  EXPECT_EQ(Rgb(b, 0, 0), kBack);  // outside the disc
  // With 50 as the last argument no disc is drawn and the result is false, yet the centre turns to
  // the background colour, so the earlier picture is gone.
  EXPECT_FALSE(RastPainter->Paint_HueSaturationCircle(&b, 200, kBackColor, 50));
  EXPECT_EQ(Rgb(b, 50, 50), kBack);
  // The value has to fit 0..255; 256 is refused with an exception rather than clamped.
  EXPECT_THROW(RastPainter->Paint_HueSaturationCircle(&b, 256, kBackColor, 0), ERangeError);
}

TEST(RastPaintGradient, EightBitAndEmptyBitmapsGiveFalse) {
  TBitmap b8, empty;
  Picture(b8, pf8bit, 8, 8);
  // With the grey palette, the background RGB(9, 9, 9) is stored as index 9, which the check below
  // reads.
  RastManager->AssignGrayLevePalette(&b8);
  EXPECT_FALSE(RastPainter->Paint_HSVGradient(&b8, cHue, 0, 255, 255, RGB(9, 9, 9)));
  EXPECT_EQ(b8.ScanLine(3)[3], 9);  // the background only
  EXPECT_FALSE(RastPainter->Paint_RGBGradient(&empty, 1, 1, 1, clRed));
  EXPECT_FALSE(RastPainter->Paint_HueSaturationCircle(nullptr, 0, clRed, 0));
}

TEST(RastPaintGradient, RgbGridCellsRepeatEveryThree) {
  TBitmap b;
  ReplayBlank(b, 40, 40);
  RastPainter->Paint_RGBGrid(&b, 10, false);
  // 0x3D in byte 2 (blue), 0 (red), 1 (green) along the first row of cells; the next row starts at byte 0.
  EXPECT_EQ(Rgb(b, 5, 5), (std::array<int, 3>{0, 0, 0x3D}));
  // The samples at 15, 25 and 35 lie in the middle of 10-pixel cells, clear of the outline found
  // at column 10.
  EXPECT_EQ(Rgb(b, 15, 5), (std::array<int, 3>{0x3D, 0, 0}));
  EXPECT_EQ(Rgb(b, 25, 5), (std::array<int, 3>{0, 0x3D, 0}));
  EXPECT_EQ(Rgb(b, 35, 5), (std::array<int, 3>{0, 0, 0x3D}));
  EXPECT_EQ(Rgb(b, 5, 15), (std::array<int, 3>{0x3D, 0, 0}));
  EXPECT_EQ(Rgb(b, 10, 5), (std::array<int, 3>{0, 0, 0}));  // black outline
  RastPainter->Paint_RGBGrid(&b, 0, false);                 // no cell size: nothing, and no endless loop
}

TEST(RastPaintGradient, XorRectangleTwiceRestoresTheCanvas) {
  TBitmap b, before;
  // Both bitmaps get the same value ramp, so the rectangle crosses differing colours. `before` is
  // left without a rectangle as the reference.
  for (TBitmap* p : {&b, &before}) {
    ReplayBlank(*p, 50, 40);
    RastPainter->Paint_HSVGradient(p, cValue, 30, 200, 0, clWhite);
  }
  for (int i = 0; i < 2; ++i)
    RastPainter->Paint_CanvasRect(&b.Canvas(), {5, 5, 40, 30}, clYellow, "", 3.0f, 255, false);
  EXPECT_TRUE(SamePixels(b, before));
  // A single further call must show, or a rectangle that draws nothing would pass the check above.
  RastPainter->Paint_CanvasRect(&b.Canvas(), {5, 5, 40, 30}, clYellow, "", 3.0f, 255, false);
  EXPECT_FALSE(SamePixels(b, before));
}

TEST(RastPaintGradient, TextBackgroundIsTheGivenColourForOneCall) {
  // The first lambda paints through the painter, the second spells out the canvas calls expected
  // to match it.
  const TColor bg = RGB(10, 200, 10);
  EXPECT_TRUE(ExpectReplay(
      [&](TCanvas& c) {
        RastPainter->Paint_Text(&c, TPointF{4.5f, 5.5f}, "Tx", &bg, false);
      },
      [&](TCanvas& c) {
        c.Brush.Color = bg;
        c.TextOut(4, 6, "Tx");  // halves to even
        // The background colour holds for the text alone, so the expected calls end with another
        // brush colour.
        c.Brush.Color = RGB(4, 5, 6);
      }));
}

}  // namespace
