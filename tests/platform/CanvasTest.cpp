// The canvas's drawing rules, pixel by pixel: edges, pens, pen modes and copy modes on every format.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/CanvasTestSupport.h"

namespace {

// The picture as rows of '.' (black), '#' (white) and 'o' (any other colour).
std::string Map(TBitmap& bmp) {
  std::string s;
  // Rows run from the top down and each ends in a newline, so comparing two maps also compares
  // width and height.
  for (int32_t y = 0; y < bmp.Height(); ++y) {
    for (int32_t x = 0; x < bmp.Width(); ++x) {
      const TColor c = bmp.Canvas().Pixels(x, y);
      s += c == clBlack ? '.' : c == clWhite ? '#' : 'o';
    }
    s += '\n';
  }
  return s;
}

std::string Rows(std::initializer_list<const char*> aRows) {
  std::string s;
  for (const char* r : aRows) s += std::string(r) + '\n';
  return s;
}

// A black bitmap of the format whose canvas draws white with a black brush.
void Prepare(TBitmap& aBmp, TPixelFormat aFormat, int32_t aWidth, int32_t aHeight) {
  canvastest::Blank(aBmp, aFormat, aWidth, aHeight, clBlack);
  aBmp.Canvas().Pen.Color = clWhite;
}

// Each test runs once per format in canvastest::kFormats. The drawings checked as pictures use
// only black and white, so one expected picture serves for formats of few colours as well as many.
class CanvasEdges : public testing::TestWithParam<canvastest::TFormatCase> {};

TEST_P(CanvasEdges, FillRectExcludesRightAndBottom) {
  TBitmap bmp;
  Prepare(bmp, GetParam().Format, 9, 5);
  bmp.Canvas().Brush.Color = clWhite;
  // Covers columns 1 to 3 and rows 1 to 2: the right and bottom coordinates are the first ones
  // left out.
  bmp.Canvas().FillRect(Rect(1, 1, 4, 3));
  bmp.Canvas().FillRect(Rect(7, 3, 20, 20));  // clipped
  bmp.Canvas().FillRect(Rect(5, 1, 5, 4));    // empty
  EXPECT_EQ(Map(bmp), Rows({".........",      //
                            ".###.....",      //
                            ".###.....",      //
                            ".......##",      //
                            ".......##"}));
}

TEST_P(CanvasEdges, RectangleOutlinesWithThePenAndFillsInsideWithTheBrush) {
  TBitmap bmp;
  Prepare(bmp, GetParam().Format, 8, 6);
  TCanvas& c = bmp.Canvas();
  c.Rectangle(6, 5, 1, 1);               // corners in either order
  EXPECT_EQ(Map(bmp), Rows({"........",  //
                            ".#####..",  //
                            ".#...#..",  //
                            ".#...#..",  //
                            ".#####..",  //
                            "........"}));
  c.Brush.Color = clWhite;
  c.Pen.Color = clBlack;
  // The black outline takes columns 0 to 3 and rows 0 to 2 and paints over the first rectangle
  // where they meet. That leaves the white fill at columns 1 and 2 of row 1, and cuts the older
  // left edge off at row 2.
  c.Rectangle(0, 0, 4, 3);
  EXPECT_EQ(Map(bmp), Rows({"........",  //
                            ".##.##..",  //
                            ".....#..",  //
                            ".#...#..",  //
                            ".#####..",  //
                            "........"}));
}

TEST_P(CanvasEdges, RectangleWithoutPenFillsToWhereThePenWouldBegin) {
  TBitmap bmp;
  Prepare(bmp, GetParam().Format, 6, 4);
  TCanvas& c = bmp.Canvas();
  c.Pen.Style = psClear;
  c.Brush.Color = clWhite;
  // Without a pen, the fill stops one short of where FillRect would: columns 1 to 3 and rows 0 to
  // 2, not columns 1 to 4 and rows 0 to 3. The column and row that a pen would have taken stay as
  // they were.
  c.Rectangle(1, 0, 5, 4);
  EXPECT_EQ(Map(bmp), Rows({".###..",  //
                            ".###..",  //
                            ".###..",  //
                            "......"}));
}

TEST_P(CanvasEdges, WidePenIsCentredOnTheOutline) {
  TBitmap bmp;
  Prepare(bmp, GetParam().Format, 12, 10);
  TCanvas& c = bmp.Canvas();
  c.Pen.Width = 3;
  // A one-pixel outline would run along columns 2 and 9 and rows 2 and 7. Three pixels wide, it
  // reaches one further on both sides, to columns 1-3 and 8-10, and so leaves the given box by one
  // pixel.
  c.Rectangle(2, 2, 10, 8);
  EXPECT_EQ(Map(bmp), Rows({"............",  //
                            ".##########.",  //
                            ".##########.",  //
                            ".##########.",  //
                            ".###....###.",  //
                            ".###....###.",  //
                            ".##########.",  //
                            ".##########.",  //
                            ".##########.",  //
                            "............"}));
}

TEST_P(CanvasEdges, InsideFramePenStaysInTheBox) {
  TBitmap bmp;
  Prepare(bmp, GetParam().Format, 12, 10);
  TCanvas& c = bmp.Canvas();
  c.Pen.Width = 2;
  c.Pen.Style = psInsideFrame;
  // The whole width goes inward here: columns 2-3 and 8-9, rows 2-3 and 6-7, with nothing outside
  // the box, unlike the centred pen of the test before.
  c.Rectangle(2, 2, 10, 8);
  EXPECT_EQ(Map(bmp), Rows({"............",  //
                            "............",  //
                            "..########..",  //
                            "..########..",  //
                            "..##....##..",  //
                            "..##....##..",  //
                            "..########..",  //
                            "..########..",  //
                            "............",  //
                            "............"}));
}

TEST_P(CanvasEdges, EllipseStaysInsideItsBoxAndIsSymmetric) {
  TBitmap bmp;
  Prepare(bmp, GetParam().Format, 12, 9);
  TCanvas& c = bmp.Canvas();
  c.Brush.Color = clWhite;
  // Pen and brush share one colour, so outline and inside merge and the picture shows the full set
  // of pixels of the shape. In row 1, for instance, the centre lies 3 above the middle, which
  // leaves a half-width of 5 x sqrt(1 - (3 / 3.5)²), about 2.57, and so columns 3 to 8.
  c.Pen.Color = clWhite;
  c.Ellipse(1, 1, 11, 8);
  // Pixel centres inside the ellipse of centre (6, 4.5) and radii 5 and 3.5.
  EXPECT_EQ(Map(bmp), Rows({"............",  //
                            "...######...",  //
                            "..########..",  //
                            ".##########.",  //
                            ".##########.",  //
                            ".##########.",  //
                            "..########..",  //
                            "...######...",  //
                            "............"}));
  // The one-pixel outline is the ring of those pixels that touch the outside.
  c.Brush.Color = clBlack;
  // Drawn over the white ellipse without clearing it: the black brush has to repaint all the
  // inside pixels, and one that it missed would stay white in the picture.
  c.Ellipse(1, 1, 11, 8);
  EXPECT_EQ(Map(bmp), Rows({"............",  //
                            "...######...",  //
                            "..#......#..",  //
                            ".#........#.",  //
                            ".#........#.",  //
                            ".#........#.",  //
                            "..#......#..",  //
                            "...######...",  //
                            "............"}));
}

TEST_P(CanvasEdges, LinesLeaveOutTheirEndPoint) {
  TBitmap bmp;
  Prepare(bmp, GetParam().Format, 8, 6);
  TCanvas& c = bmp.Canvas();
  c.MoveTo(0, 0);
  c.LineTo(4, 0);
  // Starts from the pen position that the line before left at (4, 0). That line did not paint its
  // end point, this one paints it as its first, so a corner between joined lines is painted once.
  c.LineTo(4, 3);
  c.MoveTo(0, 2);
  c.LineTo(3, 5);
  c.MoveTo(7, 5);
  c.LineTo(7, 5);  // no length, nothing
  // A line of no length paints nothing but still leaves the pen position at its end point.
  EXPECT_EQ(c.PenPos, Point(7, 5));
  EXPECT_EQ(Map(bmp), Rows({"#####...",  //
                            "....#...",  //
                            "#...#...",  //
                            ".#......",  //
                            "..#.....",  //
                            "........"}));
}

TEST_P(CanvasEdges, PolygonFillsWithoutRightAndBottomAndOutlinesItsBoundary) {
  TBitmap bmp;
  Prepare(bmp, GetParam().Format, 8, 7);
  TCanvas& c = bmp.Canvas();
  c.Pen.Style = psClear;
  c.Brush.Color = clWhite;
  // Fills columns 1 to 5 and rows 1 to 4. A Rectangle with these corners and no pen would stop one
  // pixel earlier on the right and at the bottom; a polygon does not give up that extra column and
  // row.
  c.Polygon({Point(1, 1), Point(6, 1), Point(6, 5), Point(1, 5)});
  EXPECT_EQ(Map(bmp), Rows({"........",  //
                            ".#####..",  //
                            ".#####..",  //
                            ".#####..",  //
                            ".#####..",  //
                            "........",  //
                            "........"}));
  c.Brush.Color = clBlack;
  c.FillRect(Rect(0, 0, 8, 7));
  c.Pen.Style = psSolid;
  // The outline runs through the points themselves, so it also paints column 6 and row 5, one
  // further than the fill and one further than the outline of a Rectangle with the same corners.
  c.Polygon({Point(1, 1), Point(6, 1), Point(6, 5), Point(1, 5)});
  EXPECT_EQ(Map(bmp), Rows({"........",  //
                            ".######.",  //
                            ".#....#.",  //
                            ".#....#.",  //
                            ".#....#.",  //
                            ".######.",  //
                            "........"}));
}

TEST_P(CanvasEdges, XorTwiceRestoresEveryShape) {
  TBitmap bmp;
  bmp.SetPixelFormat(GetParam().Format);
  bmp.SetSize(23, 17);
  std::mt19937 rng(7);
  const TColor colours[] = {clBlack, clWhite, clRed, clLime, clBlue, clYellow, clGray, clNavy};
  for (int32_t y = 0; y < 17; ++y)
    for (int32_t x = 0; x < 23; ++x) bmp.Canvas().SetPixels(x, y, colours[rng() % 8]);
  // The snapshot takes the raw bytes, padding included, so a stray write behind the last pixel of
  // a row shows too, as does an index that changed to another of the same colour.
  const std::vector<uint8_t> before(bmp.Bits(), bmp.Bits() + size_t(bmp.RowBytes()) * 17);
  TCanvas& c = bmp.Canvas();
  // Both modes undo themselves: (d ^ p) ^ p is d, and inverting twice gives d. As a run ends with
  // the bitmap restored, the next mode and width start from the same picture.
  for (TPenMode mode : {pmXor, pmNot}) {
    for (int32_t width : {1, 4}) {
      c.Pen.Mode = mode;
      c.Pen.Width = width;
      c.Pen.Color = clFuchsia;
      c.Brush.Color = clTeal;
      // The thin pen draws dashes. Under pmXor the pattern must begin at the same place in both
      // passes, and the gaps must go through the mode as well, or the second pass would not cancel
      // the first.
      c.Pen.Style = width == 1 ? psDashDot : psSolid;
      for (int pass = 0; pass < 2; ++pass) {
        c.Rectangle(2, 1, 20, 15);
        // Reaches past the left and bottom edges of the 23 x 17 bitmap, so clipping must cut both
        // passes alike.
        c.Ellipse(-3, 4, 14, 22);
        // The last point lies on the first edge (8 / 22 x 11 = 4), so the closing edge runs back
        // over the first one and the outline has pixels that belong to two edges.
        c.Polygon({Point(0, 0), Point(22, 8), Point(3, 16), Point(11, 4)});
        c.MoveTo(1, 16);
        c.LineTo(22, 0);
        c.Polyline({Point(0, 8), Point(22, 9), Point(5, 3)});
        c.Arc(1, 1, 21, 16, 21, 8, 1, 1);
        if (pass == 0) {
          const std::vector<uint8_t> drawn(bmp.Bits(), bmp.Bits() + size_t(bmp.RowBytes()) * 17);
          // Without this check a canvas that draws nothing at all would pass.
          EXPECT_NE(drawn, before);
        }
      }
      const std::vector<uint8_t> after(bmp.Bits(), bmp.Bits() + size_t(bmp.RowBytes()) * 17);
      EXPECT_EQ(after, before) << "mode " << int(mode) << " width " << width;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, CanvasEdges, testing::ValuesIn(canvastest::kFormats),
                         canvastest::RowName<canvastest::TFormatCase>);

// ---- pen modes ----

struct TPenModeCase {
  const char* Name;
  TPenMode Mode;
  // Works on all 32 bits, so an inverting mode also sets bits above the colour or index; the tests
  // mask or narrow the result before they compare.
  uint32_t (*Expect)(uint32_t p, uint32_t d);
};

// These sixteen rows are all the functions that two bits can have, so each possible result of a
// pen bit and a pixel bit is covered.
const TPenModeCase kPenModes[] = {
    {"pmBlack", pmBlack, [](uint32_t, uint32_t) { return 0u; }},
    {"pmWhite", pmWhite, [](uint32_t, uint32_t) { return ~0u; }},
    {"pmNop", pmNop, [](uint32_t, uint32_t d) { return d; }},
    {"pmNot", pmNot, [](uint32_t, uint32_t d) { return ~d; }},
    {"pmCopy", pmCopy, [](uint32_t p, uint32_t) { return p; }},
    {"pmNotCopy", pmNotCopy, [](uint32_t p, uint32_t) { return ~p; }},
    {"pmMergePenNot", pmMergePenNot, [](uint32_t p, uint32_t d) { return p | ~d; }},
    {"pmMaskPenNot", pmMaskPenNot, [](uint32_t p, uint32_t d) { return p & ~d; }},
    {"pmMergeNotPen", pmMergeNotPen, [](uint32_t p, uint32_t d) { return ~p | d; }},
    {"pmMaskNotPen", pmMaskNotPen, [](uint32_t p, uint32_t d) { return ~p & d; }},
    {"pmMerge", pmMerge, [](uint32_t p, uint32_t d) { return p | d; }},
    {"pmNotMerge", pmNotMerge, [](uint32_t p, uint32_t d) { return ~(p | d); }},
    {"pmMask", pmMask, [](uint32_t p, uint32_t d) { return p & d; }},
    {"pmNotMask", pmNotMask, [](uint32_t p, uint32_t d) { return ~(p & d); }},
    {"pmXor", pmXor, [](uint32_t p, uint32_t d) { return p ^ d; }},
    {"pmNotXor", pmNotXor, [](uint32_t p, uint32_t d) { return ~(p ^ d); }},
};

class CanvasPenMode : public testing::TestWithParam<TPenModeCase> {};

// The mode combines the pen's and the pixel's stored values: colour bytes on 24 and 32 bits (where
// the fourth byte stays), palette indices on 8 bits.
TEST_P(CanvasPenMode, CombinesPenAndPixelValues) {
  const TPenModeCase& m = GetParam();
  // As numbers, red is the lowest byte: the pen is 0x0FC35A and the pixel 0xF06633. So pmXor must
  // give 0xFFA569, and pmNot 0x0F99CC.
  const TColor pen = RGB(0x5A, 0xC3, 0x0F), dst = RGB(0x33, 0x66, 0xF0);
  for (TPixelFormat f : {pf24bit, pf32bit}) {
    TBitmap bmp;
    bmp.SetPixelFormat(f);
    bmp.SetSize(3, 1);
    for (int32_t x = 0; x < 3; ++x) bmp.Canvas().SetPixels(x, 0, dst);
    // Byte 7 is the fourth byte of pixel 1, the one the line paints. It is set after SetPixels, so
    // that the line is the only drawing that could change it.
    if (f == pf32bit) bmp.ScanLine(0)[7] = 0x9C;
    TCanvas& c = bmp.Canvas();
    c.Pen.Mode = m.Mode;
    c.Pen.Color = pen;
    c.MoveTo(1, 0);
    // The end point is left out, so this paints pixel 1 alone and pixels 0 and 2 must keep their
    // colour.
    c.LineTo(2, 0);
    // Bitwise on each channel: the same on the stored bytes as on the colour values.
    EXPECT_EQ(uint32_t(c.Pixels(1, 0)), m.Expect(uint32_t(pen), uint32_t(dst)) & 0xFFFFFFu) << PixelFormatBits(f);
    EXPECT_EQ(c.Pixels(0, 0), dst);
    EXPECT_EQ(c.Pixels(2, 0), dst);
    if (f == pf32bit) {
      EXPECT_EQ(bmp.ScanLine(0)[7], 0x9C);
    }
  }
  TBitmap bmp8;
  bmp8.SetPixelFormat(pf8bit);
  bmp8.SetSize(2, 1);
  TCanvas& c = bmp8.Canvas();
  c.SetPixels(1, 0, clOlive);
  // Writing the pen's colour to a spare pixel and reading the stored byte gives its palette index,
  // without the test having to know the table.
  const uint32_t penIndex = bmp8.ScanLine(0)[1];
  // A raw index, not a colour: the expected value is the bitwise mix of two indices, whatever
  // colour that entry has. For pmNot it is 0xB4.
  bmp8.ScanLine(0)[0] = 0x4B;
  c.Pen.Mode = m.Mode;
  c.Pen.Color = clOlive;
  c.MoveTo(0, 0);
  c.LineTo(1, 0);
  EXPECT_EQ(bmp8.ScanLine(0)[0], uint8_t(m.Expect(penIndex, 0x4B)));
}

INSTANTIATE_TEST_SUITE_P(Modes, CanvasPenMode, testing::ValuesIn(kPenModes), canvastest::RowName<TPenModeCase>);

TEST(CanvasPen, ShapesFillThroughThePenModeButFillRectCopies) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(6, 6);
  TCanvas& c = bmp.Canvas();
  c.Brush.Color = RGB(0x10, 0x20, 0x30);
  c.FillRect(Rect(0, 0, 6, 6));
  c.Pen.Mode = pmXor;
  c.Pen.Color = RGB(1, 2, 3);
  c.Brush.Color = RGB(0xF0, 0xF0, 0xF0);
  c.Rectangle(0, 0, 6, 6);
  // The background xor the pen alone. If the fill also went under the outline, the brush would be
  // mixed in here as well.
  EXPECT_EQ(c.Pixels(0, 0), RGB(0x11, 0x22, 0x33));  // outline
  EXPECT_EQ(c.Pixels(3, 3), RGB(0xE0, 0xD0, 0xC0));  // inside
  // The pen mode is still pmXor. Had FillRect used it, the red byte would be 0x11 ^ 0xF0 = 0xE1
  // and not 0xF0.
  c.FillRect(Rect(0, 0, 1, 1));
  EXPECT_EQ(c.Pixels(0, 0), RGB(0xF0, 0xF0, 0xF0));
}

TEST(CanvasPen, DashedLinesFillTheirGapsWithASolidBrushOnly) {
  TBitmap bmp;
  Prepare(bmp, pf24bit, 26, 2);
  TCanvas& c = bmp.Canvas();
  c.Pen.Style = psDot;
  c.Brush.Style = bsClear;
  c.MoveTo(0, 0);
  // Dots are three pixels on and three off, and with a clear brush the gaps keep the background.
  // The length of 26 shows four full periods and the start of a fifth.
  c.LineTo(26, 0);
  c.Brush.Style = bsSolid;
  c.Brush.Color = clRed;
  c.Pen.Style = psDash;
  c.MoveTo(0, 1);
  // Dashes are 18 pixels on and 6 off. The brush is solid now, so the gap at columns 18 to 23 is
  // painted in its colour, which the map shows as 'o'.
  c.LineTo(26, 1);
  EXPECT_EQ(Map(bmp), Rows({"###...###...###...###...##",  //
                            "##################oooooo##"}));
  EXPECT_EQ(c.Pixels(20, 1), clRed);
}

TEST(CanvasPen, WideLinesHaveRoundEndsAndJoinsAndPaintEachPixelOnce) {
  TBitmap bmp;
  Prepare(bmp, pf24bit, 13, 12);
  TCanvas& c = bmp.Canvas();
  c.Pen.Width = 3;
  c.Pen.Mode = pmXor;
  // Both segments cover the join around (9, 2). Under pmXor a pixel painted by each of them would
  // turn black again, so the stroke must be built as one shape first. Unlike thin lines, it runs
  // past its end points by half its width: to column 1 on the left and row 10 at the bottom.
  c.Polyline({Point(2, 2), Point(9, 2), Point(9, 9)});
  EXPECT_EQ(Map(bmp), Rows({".............",  //
                            ".##########..",  //
                            ".##########..",  //
                            ".##########..",  //
                            "........###..",  //
                            "........###..",  //
                            "........###..",  //
                            "........###..",  //
                            "........###..",  //
                            "........###..",  //
                            "........###..",  //
                            "............."}));
}

TEST(CanvasPen, FrameOfTheBorderExampleCoversTheEdges) {
  // A 30-pixel pen around (15, 15)-(385, 285) of a 400 x 300 picture.
  TBitmap bmp;
  Prepare(bmp, pf24bit, 400, 300);
  TCanvas& c = bmp.Canvas();
  c.Pen.Width = 30;
  c.Brush.Style = bsClear;
  // Thirty pixels cannot be centred exactly: 15 go before the outline and 14 after it. The left
  // side covers columns 0 to 29. The right outline runs in column 384, so it covers 369 to 398,
  // and column 399 is not reached. Rows follow the same rule, with the bottom side at 269 to 298.
  c.Rectangle(15, 15, 385, 285);
  for (int32_t x : {0, 29, 369, 398}) EXPECT_EQ(c.Pixels(x, 150), clWhite) << x;
  for (int32_t x : {30, 200, 368}) EXPECT_EQ(c.Pixels(x, 150), clBlack) << x;
  for (int32_t y : {0, 29, 269, 298}) EXPECT_EQ(c.Pixels(200, y), clWhite) << y;
  EXPECT_EQ(c.Pixels(0, 0), clWhite);  // square corners
}

TEST(CanvasPen, ArcRunsCounterClockwiseFromTheStartRay) {
  TBitmap full, arc;
  Prepare(full, pf24bit, 11, 11);
  Prepare(arc, pf24bit, 11, 11);
  full.Canvas().Brush.Style = bsClear;
  full.Canvas().Ellipse(0, 0, 11, 11);
  // From the ray to the right to the ray upward: the upper right quarter.
  arc.Canvas().Arc(0, 0, 11, 11, 11, 5, 5, 0);
  int32_t inQuarter = 0;
  for (int32_t y = 0; y < 11; ++y) {
    for (int32_t x = 0; x < 11; ++x) {
      const bool on = arc.Canvas().Pixels(x, y) == clWhite;
      if (on) {
        EXPECT_EQ(full.Canvas().Pixels(x, y), clWhite) << x << "," << y;
      }
      // Strictly inside the quarter the arc must match the full ellipse pixel by pixel, and
      // strictly outside it must be empty. Column 5 from the top to the middle and row 5 from the
      // middle to the right lie along the rays and are left open, as either choice at the ends is
      // accepted.
      if (x >= 6 && y <= 4) {
        EXPECT_EQ(on, full.Canvas().Pixels(x, y) == clWhite) << x << "," << y;
        inQuarter += on;
      } else if (x <= 4 || y >= 6) {
        EXPECT_FALSE(on) << x << "," << y;
      }
    }
  }
  // Guards against two empty pictures, which would agree at each pixel above.
  EXPECT_GT(inQuarter, 4);
  // Equal rays draw the whole outline.
  arc.Canvas().Brush.Color = clBlack;
  arc.Canvas().FillRect(Rect(0, 0, 11, 11));
  arc.Canvas().Arc(0, 0, 11, 11, 11, 5, 11, 5);
  EXPECT_EQ(Map(arc), Map(full));
}

TEST(CanvasPen, ShapesFarOutsideTheBitmapAreClippedQuickly) {
  TBitmap bmp;
  Prepare(bmp, pf8bit, 10, 10);
  TCanvas& c = bmp.Canvas();
  // The line spans 4,000,000,000 pixels, more than a signed 32-bit difference can hold, and yet it
  // crosses the bitmap, since y is x + 5 along its whole length: (0, 5) to (4, 9). Nothing
  // measures the time; stepping through each pixel would show only as a very slow test.
  c.MoveTo(-2000000000, -1999999995);
  c.LineTo(2000000000, 2000000005);
  c.Pen.Width = 5;
  c.Brush.Style = bsClear;
  c.Polyline({Point(-2000000000, 5), Point(2000000000, 5)});
  c.Ellipse(-2000000000, -2000000000, 2000000000, 2000000000);
  c.Polygon({Point(-2000000000, -2000000000), Point(2000000000, 0), Point(0, 2000000000)});
  // Comes from the wide polyline, which covers rows 3 to 7. The diagonal passes this pixel by, and
  // the outlines of the ellipse and the polygon run far from the bitmap.
  EXPECT_EQ(c.Pixels(5, 5), clWhite);
}

// ---- copy modes ----

struct TCopyCase {
  const char* Name;
  TCopyMode Mode;
  // Takes the brush, the source and the destination, in this order. As with the pen modes, bits
  // above the colour may be set and are masked off by the test.
  uint32_t (*Expect)(uint32_t p, uint32_t s, uint32_t d);
};

// Only cmMergeCopy, cmPatCopy, cmPatPaint and cmPatInvert use the brush; the other rows must give
// the same result whatever its colour.
const TCopyCase kCopyModes[] = {
    {"cmSrcCopy", cmSrcCopy, [](uint32_t, uint32_t s, uint32_t) { return s; }},
    {"cmSrcAnd", cmSrcAnd, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
    {"cmSrcPaint", cmSrcPaint, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
    {"cmSrcInvert", cmSrcInvert, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
    {"cmSrcErase", cmSrcErase, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
    {"cmNotSrcCopy", cmNotSrcCopy, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
    {"cmNotSrcErase", cmNotSrcErase, [](uint32_t, uint32_t s, uint32_t d) { return ~(s | d); }},
    {"cmMergeCopy", cmMergeCopy, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
    {"cmMergePaint", cmMergePaint, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
    {"cmPatCopy", cmPatCopy, [](uint32_t p, uint32_t, uint32_t) { return p; }},
    {"cmPatPaint", cmPatPaint, [](uint32_t p, uint32_t s, uint32_t d) { return p | ~s | d; }},
    {"cmPatInvert", cmPatInvert, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
    {"cmDstInvert", cmDstInvert, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
    {"cmBlackness", cmBlackness, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
    {"cmWhiteness", cmWhiteness, [](uint32_t, uint32_t, uint32_t) { return ~0u; }},
};

class CanvasCopyMode : public testing::TestWithParam<TCopyCase> {};

TEST_P(CanvasCopyMode, CombinesBrushSourceAndDestination) {
  const TCopyCase& m = GetParam();
  TBitmap src, dst;
  src.SetPixelFormat(pf24bit);
  src.SetSize(2, 1);
  src.Canvas().SetPixels(0, 0, RGB(0x0F, 0x33, 0xC5));
  src.Canvas().SetPixels(1, 0, RGB(0xA0, 0x0A, 0x55));
  dst.SetPixelFormat(pf24bit);
  dst.SetSize(3, 1);
  for (int32_t x = 0; x < 3; ++x) dst.Canvas().SetPixels(x, 0, RGB(0x3C, 0x99, 0x5A));
  TCanvas& c = dst.Canvas();
  c.CopyMode = m.Mode;
  c.Brush.Color = RGB(0x81, 0x42, 0x24);
  // The source is two pixels wide and lands on pixels 1 and 2, so pixel 0 must stay as it was in
  // each mode, even in those that ignore the source.
  c.Draw(1, 0, &src);
  // The same colours as above written as numbers, with red in the lowest byte: RGB(0x81, 0x42,
  // 0x24) is 0x244281. For cmSrcErase the first source pixel then gives 0xC5330F & ~0x5A993C =
  // 0x852203.
  const uint32_t p = 0x244281, d = 0x5A993C;
  EXPECT_EQ(uint32_t(c.Pixels(0, 0)), d);
  EXPECT_EQ(uint32_t(c.Pixels(1, 0)), m.Expect(p, 0xC5330F, d) & 0xFFFFFF);
  EXPECT_EQ(uint32_t(c.Pixels(2, 0)), m.Expect(p, 0x550AA0, d) & 0xFFFFFF);
}

INSTANTIATE_TEST_SUITE_P(Modes, CanvasCopyMode, testing::ValuesIn(kCopyModes), canvastest::RowName<TCopyCase>);

TEST(CanvasCopy, SourceInvertTwiceRestoresIndexedAndTrueColourBitmaps) {
  for (TPixelFormat f : {pf1bit, pf4bit, pf8bit, pf16bit, pf24bit, pf32bit}) {
    TBitmap src, dst;
    for (TBitmap* b : {&src, &dst}) {
      b->SetPixelFormat(f);
      b->SetSize(9, 7);
    }
    std::mt19937 rng(3);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 9; ++x) {
        src.Canvas().SetPixels(x, y, TColor(rng() & 0xFFFFFF));
        dst.Canvas().SetPixels(x, y, TColor(rng() & 0xFFFFFF));
      }
    const std::vector<uint8_t> before(dst.Bits(), dst.Bits() + size_t(dst.RowBytes()) * 7);
    dst.Canvas().CopyMode = cmSrcInvert;
    // Both rectangles are 6 x 8 and reach below the 7 rows, so destination rows 1 to 6 take source
    // rows 0 to 5, unscaled. On indexed formats the bytes come back only if the indices themselves
    // are combined: the xor of two colours need not be in the table, and rounding it to an entry
    // would lose the original.
    for (int pass = 0; pass < 2; ++pass) dst.Canvas().CopyRect(Rect(2, 1, 8, 9), src.Canvas(), Rect(0, 0, 6, 8));
    const std::vector<uint8_t> after(dst.Bits(), dst.Bits() + size_t(dst.RowBytes()) * 7);
    EXPECT_EQ(after, before) << PixelFormatBits(f);
  }
}

TEST(CanvasCopy, IndexedCopiesKeepTheIndicesOfTheSamePalette) {
  TBitmap src, dst;
  // Neither bitmap is given a palette of its own, so both keep the table that the format starts
  // with and an index means the same colour in each.
  for (TBitmap* b : {&src, &dst}) {
    b->SetPixelFormat(pf8bit);
    b->SetSize(4, 1);
  }
  // The halftone table holds some colours twice: a copy through colours would fold them.
  for (int32_t x = 0; x < 4; ++x) src.ScanLine(0)[x] = uint8_t(250 + x);
  dst.Canvas().Draw(0, 0, &src);
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(dst.ScanLine(0)[x], 250 + x);
}

TEST(CanvasCopy, CopyRectStretchesMirrorsAndLeavesPixelsWithoutSource) {
  TBitmap src, dst;
  Prepare(src, pf24bit, 3, 1);
  src.Canvas().SetPixels(0, 0, clRed);
  src.Canvas().SetPixels(1, 0, clLime);
  src.Canvas().SetPixels(2, 0, clBlue);
  Prepare(dst, pf24bit, 8, 2);
  dst.Canvas().Brush.Color = clWhite;
  dst.Canvas().FillRect(Rect(0, 0, 8, 2));
  // Mirrored: the destination runs right to left.
  dst.Canvas().CopyRect(Rect(3, 0, 0, 1), src.Canvas(), Rect(0, 0, 3, 1));
  EXPECT_EQ(dst.Canvas().Pixels(0, 0), clBlue);
  EXPECT_EQ(dst.Canvas().Pixels(2, 0), clRed);
  // Twice as wide, from a source rectangle reaching past the source's right edge.
  dst.Canvas().CopyRect(Rect(3, 1, 8, 2), src.Canvas(), Rect(1, 0, 4, 1));
  // Three source columns spread over five: destination columns 3 and 4 fall in source column 1 and
  // column 5 in source column 2. Column 7 falls in source column 3, which does not exist, so it
  // keeps its white.
  EXPECT_EQ(dst.Canvas().Pixels(3, 1), clLime);
  EXPECT_EQ(dst.Canvas().Pixels(4, 1), clLime);
  EXPECT_EQ(dst.Canvas().Pixels(5, 1), clBlue);
  EXPECT_EQ(dst.Canvas().Pixels(7, 1), clWhite);
  // Onto itself: the source is read before it is written.
  dst.Canvas().CopyRect(Rect(1, 0, 4, 1), dst.Canvas(), Rect(0, 0, 3, 1));
  EXPECT_EQ(dst.Canvas().Pixels(1, 0), clBlue);
  // Copying in place from left to right would read column 0's blue again for each next pixel and
  // end with blue here; red shows that the source was kept whole.
  EXPECT_EQ(dst.Canvas().Pixels(3, 0), clRed);
}

TEST(CanvasCopy, TransparentGraphicLeavesItsTransparentColourOut) {
  TBitmap src, dst;
  Prepare(src, pf24bit, 2, 1);
  src.Canvas().SetPixels(1, 0, clRed);
  src.Transparent = true;  // the bottom-left pixel's colour: black
  Prepare(dst, pf32bit, 2, 1);
  dst.Canvas().Brush.Color = clWhite;
  dst.Canvas().FillRect(Rect(0, 0, 2, 1));
  // Pixel 0 of the source is black and would cover the white without the flag. The two bitmaps
  // differ in format, so the transparent colour must be recognised across the conversion from 24
  // to 32 bits.
  dst.Canvas().Draw(0, 0, &src);
  EXPECT_EQ(dst.Canvas().Pixels(0, 0), clWhite);
  EXPECT_EQ(dst.Canvas().Pixels(1, 0), clRed);
}

}  // namespace
