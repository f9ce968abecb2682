// Text on the canvas: sizes at 96 pixels per inch, extents, where TextOut puts the ink, turned text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/Bitmap.h"
#include "platform/CanvasTestSupport.h"

namespace {

// A white bitmap of the format, black text on a clear brush in DejaVu Sans at 16 pixels.
void Prepare(TBitmap& aBmp, TPixelFormat aFormat, int32_t aWidth, int32_t aHeight) {
  canvastest::Blank(aBmp, aFormat, aWidth, aHeight, clWhite);
  TCanvas& c = aBmp.Canvas();
  c.Brush.Style = bsClear;
  c.Font.Name = "DejaVu Sans";
  c.Font.SetHeight(-16);
  c.Font.Color = clBlack;
}

// The box of the pixels that are not white (right and bottom excluded); empty when there are none.
TRect InkBox(TBitmap& bmp) {
  TRect r{bmp.Width(), bmp.Height(), 0, 0};
  for (int32_t y = 0; y < bmp.Height(); ++y)
    for (int32_t x = 0; x < bmp.Width(); ++x)
      if (bmp.Canvas().Pixels(x, y) != clWhite) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r;
}

TEST(CanvasFont, SizeAndHeightAreOneValueAt96PixelsPerInch) {
  TFont f;
  EXPECT_EQ(f.Height(), -11);
  EXPECT_EQ(f.Size(), 8);
  f.SetSize(12);
  EXPECT_EQ(f.Height(), -16);
  f.SetHeight(-13);
  EXPECT_EQ(f.Size(), 10);  // 9.75 rounds up
  f.SetHeight(20);          // a cell height gives a negative size, as the system's fonts do
  EXPECT_EQ(f.Size(), -15);
}

TEST(CanvasText, ExtentIsTheSumOfTheAdvancesByTheCell) {
  TBitmap bmp;
  Prepare(bmp, pf24bit, 4, 4);
  TCanvas& c = bmp.Canvas();
  const TSize hg = c.TextExtent("Hg");
  EXPECT_EQ(hg.cx, c.TextWidth("H") + c.TextWidth("g"));
  EXPECT_GT(c.TextWidth("H"), 5);
  EXPECT_EQ(c.TextWidth(""), 0);
  EXPECT_EQ(c.TextHeight(""), hg.cy);
  // A 16-pixel em: the cell adds the room above and below the letters.
  EXPECT_GE(hg.cy, 17);
  EXPECT_LE(hg.cy, 21);
  // A positive height is the cell.
  c.Font.SetHeight(30);
  EXPECT_NEAR(c.TextHeight("Hg"), 30, 1);
  c.Font.SetHeight(-32);
  EXPECT_NEAR(c.TextWidth("Hg"), 2 * hg.cx, 2);
  c.Font.SetHeight(-16);
  c.Font.Style = {fsBold};
  const int32_t bold = c.TextWidth("Hello");
  c.Font.Style = {};
  EXPECT_GT(bold, c.TextWidth("Hello"));
}

TEST(CanvasText, Utf8IsDecodedAndStrayBytesStandForThemselves) {
  TBitmap bmp;
  Prepare(bmp, pf24bit, 4, 4);
  TCanvas& c = bmp.Canvas();
  EXPECT_GT(c.TextWidth("\xC3\xA9"), 0);
  EXPECT_EQ(c.TextWidth("\xC3\xA9"), c.TextWidth("\xE9"));  // é, and é as a Latin-1 byte
  EXPECT_EQ(c.TextWidth("a\xC3"), c.TextWidth("a") + c.TextWidth("\xC3\x83"));
}

class CanvasTextFormats : public testing::TestWithParam<canvastest::TFormatCase> {};

TEST_P(CanvasTextFormats, InkLandsInsideTheCellAtTheTopLeftCorner) {
  TBitmap bmp;
  Prepare(bmp, GetParam().Format, 60, 34);
  TCanvas& c = bmp.Canvas();
  const TSize e = c.TextExtent("Hg");
  c.TextOut(7, 5, "Hg");
  EXPECT_EQ(c.PenPos, Point(7 + e.cx, 5));
  const TRect ink = InkBox(bmp);
  ASSERT_LT(ink.Left, ink.Right) << "no ink";
  EXPECT_GE(ink.Left, 7);
  EXPECT_GE(ink.Top, 5);
  EXPECT_LE(ink.Right, 7 + e.cx);
  EXPECT_LE(ink.Bottom, 5 + e.cy);
  // H starts at the left of its cell and reaches up near the top; g hangs down near the bottom.
  EXPECT_LE(ink.Left, 7 + 3);
  EXPECT_LE(ink.Top, 5 + 6);
  EXPECT_GE(ink.Bottom, 5 + e.cy - 3);
}

TEST_P(CanvasTextFormats, SolidBrushFillsTheCell) {
  TBitmap bmp;
  Prepare(bmp, GetParam().Format, 40, 30);
  TCanvas& c = bmp.Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = clBlack;
  c.Font.Color = clWhite;
  const TSize e = c.TextExtent("Ab");
  c.TextOut(4, 3, "Ab");
  int32_t white = 0;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const bool inCell = x >= 4 && x < 4 + e.cx && y >= 3 && y < 3 + e.cy;
      const TColor p = c.Pixels(x, y);
      if (!inCell) {
        EXPECT_EQ(p, clWhite) << x << "," << y;
      } else {
        white += p == clWhite;
      }
    }
  // White ink on black: some of the cell's pixels are the letters, most the background.
  EXPECT_GT(white, 5);
  EXPECT_LT(white, e.cx * e.cy / 2);
}

INSTANTIATE_TEST_SUITE_P(Formats, CanvasTextFormats, testing::ValuesIn(canvastest::kFormats),
                         canvastest::RowName<canvastest::TFormatCase>);

TEST(CanvasText, TextRectFillsAndClipsToItsRectangle) {
  TBitmap bmp;
  Prepare(bmp, pf24bit, 40, 30);
  TCanvas& c = bmp.Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = clYellow;
  c.TextRect(Rect(5, 6, 15, 12), 2, 2, "WWWW");
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const bool in = x >= 5 && x < 15 && y >= 6 && y < 12;
      if (in) {
        EXPECT_NE(c.Pixels(x, y), clWhite) << x << "," << y;
      } else {
        EXPECT_EQ(c.Pixels(x, y), clWhite) << x << "," << y;
      }
    }
}

TEST(CanvasText, UnderlineAndStrikeOutRunTheWholeWidth) {
  for (TFontStyle style : {fsUnderline, fsStrikeOut}) {
    TBitmap plain, lined;
    Prepare(plain, pf24bit, 80, 30);
    Prepare(lined, pf24bit, 80, 30);
    lined.Canvas().Font.Style = {style};
    const int32_t w = plain.Canvas().TextWidth("i i i");
    plain.Canvas().TextOut(3, 4, "i i i");
    lined.Canvas().TextOut(3, 4, "i i i");
    // A row that the line blackens from one end of the text to the other.
    bool found = false;
    for (int32_t y = 4; y < 30 && !found; ++y) {
      int32_t inked = 0;
      for (int32_t x = 3; x < 3 + w; ++x) inked += lined.Canvas().Pixels(x, y) == clBlack;
      found = inked == w;
    }
    EXPECT_TRUE(found) << int(style);
    EXPECT_EQ(InkBox(lined).Left, 3);
  }
}

struct TTurnCase {
  const char* Name;
  int32_t Orientation;  // tenths of a degree
};

class CanvasTextTurned : public testing::TestWithParam<TTurnCase> {};

// Text turned about the top-left corner of its cell: the ink lies in the turned cell and runs along it.
TEST_P(CanvasTextTurned, InkStaysInTheTurnedCell) {
  TBitmap bmp;
  Prepare(bmp, pf24bit, 120, 120);
  TCanvas& c = bmp.Canvas();
  c.Font.Orientation = GetParam().Orientation;
  const TSize e = c.TextExtent("HgHg");
  c.TextOut(60, 60, "HgHg");
  const double a = GetParam().Orientation / 10.0 * std::numbers::pi / 180, cs = std::cos(a), sn = std::sin(a);
  double uMin = 1e9, uMax = -1e9;
  int32_t inked = 0;
  for (int32_t y = 0; y < 120; ++y)
    for (int32_t x = 0; x < 120; ++x) {
      if (c.Pixels(x, y) == clWhite) continue;
      ++inked;
      // Back into text space: u along the baseline, v down the cell.
      const double dx = x + 0.5 - 60, dy = y + 0.5 - 60;
      const double u = dx * cs - dy * sn, v = dx * sn + dy * cs;
      EXPECT_GE(u, -1.5) << x << "," << y;
      EXPECT_LE(u, e.cx + 1.5) << x << "," << y;
      EXPECT_GE(v, -1.5) << x << "," << y;
      EXPECT_LE(v, e.cy + 1.5) << x << "," << y;
      uMin = std::min(uMin, u);
      uMax = std::max(uMax, u);
    }
  EXPECT_GT(inked, 20);
  EXPECT_GT(uMax - uMin, e.cx * 0.8);
}

const TTurnCase kTurns[] = {{"deg0", 0},      {"deg30", 300},   {"deg45", 450},   {"deg90", 900},
                            {"deg180", 1800}, {"deg270", 2700}, {"deg315", 3150}, {"degMinus90", -900}};

INSTANTIATE_TEST_SUITE_P(Orientations, CanvasTextTurned, testing::ValuesIn(kTurns), canvastest::RowName<TTurnCase>);

TEST(CanvasText, TurnedOpaqueTextFillsTheTurnedCell) {
  TBitmap bmp;
  Prepare(bmp, pf24bit, 60, 60);
  TCanvas& c = bmp.Canvas();
  c.Font.Orientation = 900;
  c.Brush.Style = bsSolid;
  c.Brush.Color = clBlack;
  const TSize e = c.TextExtent("Hg");
  c.TextOut(20, 50, "Hg");
  // Turned a quarter to the left: the cell runs up from (20, 50), its top edge at the left.
  EXPECT_EQ(InkBox(bmp), Rect(20, 50 - e.cx, 20 + e.cy, 50));
}

}  // namespace
