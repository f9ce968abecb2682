// The canvas mark painter, each operation against the sequence of primitives it should draw (replayed
// on a twin picture) and the canvas settings it should leave.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "RastCanvasReplay.h"
#include "raster/RastCanvasPaint.h"
#include "raster/RastViewControl.h"

namespace {

const TColor kC = RGB(0, 120, 240);

// Text on a transparent background, brush style put back.
void Clear(TCanvas& c, int x, int y, const std::string& s) {
  // The text takes the font colour that is current, so a case sets Font.Color first when its
  // caption should be coloured. With the style back, the next polygon in a replay is filled again.
  const TBrushStyle st = c.Brush.Style;
  c.Brush.Style = bsClear;
  c.TextOut(x, y, s);
  c.Brush.Style = st;
}

// The arms of the cross and axis marks from (20, 70), 40 long, then a one-pixel pen.
void Arms(TCanvas& c, int aWidth) {
  // Canvas y grows downwards, so the second arm runs up to y = 30. Pen and brush stay kC for the
  // arrow heads that follow, which are outlined one pixel wide.
  c.Brush.Style = bsSolid, c.Pen.Width = aWidth, c.Pen.Color = c.Brush.Color = kC;
  c.MoveTo(20, 70), c.LineTo(60, 70);
  c.MoveTo(20, 70), c.LineTo(20, 30);
  c.Pen.Width = 1;
}

// One picture described twice, on two canvases with equal starting settings: expected must
// therefore also end in the settings that paint leaves behind. The name becomes part of the test
// name, so it has to be unique within the suite.
struct TMarkCase {
  const char* name;
  std::function<void(TCanvas&)> paint, expected;
};

class RastCanvasMarks : public ::testing::TestWithParam<TMarkCase> {};

TEST_P(RastCanvasMarks, DrawsItsPrimitivesAndLeavesTheSettings) {
  // ExpectReplay reports differing pixels and settings itself. Its result tells whether the
  // painter drew anything, so a case where both sides stay blank fails here.
  EXPECT_TRUE(ExpectReplay(GetParam().paint, GetParam().expected, 120, 100));
}

// Pen, brush and style as the restoring marks leave them: colours and style put back, mode kept.
void Restore(TCanvas& c, TPenMode aMode, int aWidth) {
  // These are the starting values from ReplayBlank and must change together with them. The font is
  // left alone, so a mark that puts its font colour back needs a line of its own.
  c.Pen.Color = RGB(1, 2, 3), c.Brush.Color = RGB(4, 5, 6), c.Brush.Style = bsSolid;
  c.Pen.Mode = aMode, c.Pen.Width = aWidth;
}

// The dot, the ellipse, the frame and the solid rectangle leave their drawing settings on the
// canvas, so those replays end without a reset. The other cases end in the starting pen and brush
// colours.
INSTANTIATE_TEST_SUITE_P(
    Marks, RastCanvasMarks,
    ::testing::Values(
        TMarkCase{"ScreenMarkDot",
                  [](TCanvas& c) { RastCanvasPainter->PaintScreenMark(&c, 30, 30, kC, pmCopy, 1, false); },
                  [](TCanvas& c) {
                    c.Pen.Color = c.Brush.Color = kC, c.Brush.Style = bsSolid;
                    c.Ellipse(27, 27, 33, 33);
                  }},
        TMarkCase{"CircleMarkRestoresColours",
                  [](TCanvas& c) { RastCanvasPainter->PaintCircleMark(&c, 50, 40, 20, kC, pmXor, false); },
                  [](TCanvas& c) {
                    c.Brush.Style = bsClear, c.Pen.Width = 1, c.Pen.Color = c.Brush.Color = kC, c.Pen.Mode = pmXor;
                    // Centre (50, 40) and radius 20 give the box 30 to 70 by 20 to 60. In pmXor a
                    // line drawn twice cancels itself, so the number of strokes matters too.
                    c.Ellipse(30, 20, 70, 60);
                    c.MoveTo(30, 40), c.LineTo(70, 40);
                    c.MoveTo(50, 20), c.LineTo(50, 60);
                    Restore(c, pmXor, 1);
                  }},
        TMarkCase{"CornerMarkLowerLeft",
                  [](TCanvas& c) {
                    RastCanvasPainter->PaintScreenCornerMark(&c, 20, 50, 15, kC, pmCopy, cnLowerLeft, false);
                  },
                  [](TCanvas& c) {
                    c.Pen.Color = c.Brush.Color = kC;
                    c.Polygon({TPoint{20, 50}, TPoint{35, 50}, TPoint{20, 35}});
                    Restore(c, pmCopy, 1);
                  }},
        TMarkCase{"TriMarkOneCornerNoCaption",
                  [](TCanvas& c) {
                    RastCanvasPainter->PaintScreenTriMark1(&c, 60, 50, 10, 8, 20, kC, pmCopy, TCorners{cnUpperLeft}, 1,
                                                           "", maRight, false);
                  },
                  [](TCanvas& c) {
                    c.Pen.Color = c.Brush.Color = kC;
                    // Half of the 10 by 8 box leads from (60, 50) to its upper left corner (55,
                    // 46). Size 20 then gives the other points by a full and a half step: (55 -
                    // 20, 46 - 10) and (55 - 10, 46 - 20).
                    c.Polygon({TPoint{55, 46}, TPoint{35, 36}, TPoint{45, 26}});
                    Restore(c, pmCopy, 1);  // the font colour stays: no caption
                  }},
        TMarkCase{"TriMarkAllCornersCaptionRight",
                  [](TCanvas& c) {
                    RastCanvasPainter->PaintScreenTriMark(&c, 60, 50, 10, 10, kC, pmCopy, 12, 1, "ab", maRight, false);
                  },
                  [](TCanvas& c) {
                    c.Pen.Color = c.Brush.Color = kC;
                    c.Polygon({TPoint{65, 45}, TPoint{77, 39}, TPoint{71, 33}});
                    c.Polygon({TPoint{55, 45}, TPoint{43, 39}, TPoint{49, 33}});
                    c.Polygon({TPoint{65, 55}, TPoint{77, 61}, TPoint{71, 67}});
                    c.Polygon({TPoint{55, 55}, TPoint{43, 61}, TPoint{49, 67}});
                    // The caption turns the font to kC and the mark does not put it back, so this
                    // replay ends with kC in the font, unlike the cross and axis marks.
                    c.Font.Color = kC;
                    Clear(c, 66, 50, "ab");
                    Restore(c, pmCopy, 1);
                  }},
        TMarkCase{"CrossMark",
                  [](TCanvas& c) {
                    RastCanvasPainter->PaintScreenCrossMark(&c, {20, 70}, "o", kC, pmCopy, 40, false);
                  },
                  [](TCanvas& c) {
                    Arms(c, 3);
                    c.Polygon({TPoint{60, 70}, TPoint{40, 60}, TPoint{40, 80}});
                    c.Polygon({TPoint{20, 30}, TPoint{10, 50}, TPoint{30, 50}});
                    c.Font.Color = kC;
                    Clear(c, 20, 80, "o");
                    Restore(c, pmCopy, 1);
                    c.Font.Color = RGB(7, 8, 9);
                  }},
        TMarkCase{"AxisUnturnedPointsRightAndUp",
                  [](TCanvas& c) {
                    RastCanvasPainter->PaintScreenAxis(&c, {20, 70}, "", kC, pmCopy, 40, 0, 1, false);
                  },
                  [](TCanvas& c) {
                    Arms(c, 2);
                    c.Polygon({TPoint{60, 70}, TPoint{50, 65}, TPoint{50, 75}});
                    // The letters sit at the arm tips and are drawn before the font turns kC, so
                    // they appear in the starting font colour. For arms of 40 the heads reach 10
                    // back and 5 to each side.
                    Clear(c, 60, 70, "X");
                    c.Polygon({TPoint{20, 30}, TPoint{15, 40}, TPoint{25, 40}});
                    Clear(c, 20, 30, "Y");
                    c.Font.Color = kC;
                    Clear(c, 20, 80, "");
                    Restore(c, pmCopy, 2);
                    c.Pen.Width = 1;
                    c.Font.Color = RGB(7, 8, 9);
                  }},
        TMarkCase{"ScreenLineRestoresPen",
                  [](TCanvas& c) {
                    RastCanvasPainter->DrawScreenLine(&c, {3, 4}, {90, 60}, kC, pmXor, 3, false);
                  },
                  [](TCanvas& c) {
                    const TPen p = c.Pen;
                    c.Pen.Color = kC, c.Pen.Mode = pmXor, c.Pen.Width = 3;
                    c.MoveTo(3, 4), c.LineTo(90, 60);
                    c.Pen = p;
                  }},
        TMarkCase{"EllipseIsFilledEvenWhenNotSolid",
                  [](TCanvas& c) {
                    RastCanvasPainter->DrawEllipse(&c, {10, 10, 60, 40}, kC, clLime, false, 1, false);
                  },
                  [](TCanvas& c) {
                    c.Pen.Width = 1, c.Pen.Color = kC, c.Brush.Color = clLime, c.Brush.Style = bsSolid;
                    c.Ellipse(10, 10, 60, 40);
                  }},
        TMarkCase{
            "PolygonNeedsFourPoints",
            [](TCanvas& c) {
              RastCanvasPainter->DrawPolygon(&c, {{1, 1}, {50, 5}, {20, 40}}, kC, kC, true, 3, 1, false);
              RastCanvasPainter->DrawPolygon(&c, {{1, 1}, {50, 5}, {60, 50}, {20, 40}}, kC, kC, true, 3, 1, false);
            },
            [](TCanvas& c) {
              // The call with three points adds nothing, so one polygon remains. The twin draws it
              // with its starting pen and brush, and both are expected unchanged afterwards.
              c.Polygon({TPoint{1, 1}, TPoint{50, 5}, TPoint{60, 50}, TPoint{20, 40}});
            }},
        TMarkCase{"FrameAndSolidRectangle",
                  [](TCanvas& c) {
                    RastCanvasPainter->DrawFrame(&c, 100, 80, kC, 2, false);
                    RastCanvasPainter->DrawSolidRectangle(&c, {20, 20, 50, 40}, clRed, psSolid, 1, pmCopy, 1, false);
                  },
                  [](TCanvas& c) {
                    // Both calls share one canvas: the rectangle starts from the clear brush and
                    // width 2 left by the frame and has to set its own.
                    c.Pen.Width = 2, c.Pen.Color = kC, c.Brush.Style = bsClear;
                    c.Rectangle(0, 0, 100, 80);
                    c.Pen.Width = 1, c.Pen.Color = clRed, c.Brush.Color = clRed, c.Brush.Style = bsSolid;
                    c.Rectangle(20, 20, 50, 40);
                  }},
        TMarkCase{"TurnedTextKeepsTheFont",
                  [](TCanvas& c) {
                    RastCanvasPainter->DrawText(&c, {20, 80}, kC, "Hi", 90.0f, false);
                  },
                  [](TCanvas& c) {
                    const TFont f = c.Font;
                    // Orientation counts tenths of a degree, so 90.0 becomes 900. The call passes
                    // no size, so 16 comes from the painter; the saved font undoes size, turn and
                    // colour together.
                    c.Font.SetSize(16), c.Font.Orientation = 900, c.Font.Color = kC;
                    Clear(c, 20, 80, "Hi");
                    c.Font = f;
                  }}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(RastCanvasPaint, AlignMarkWithoutHeightIsACircleOfHalfTheWidth) {
  TRastView v;
  RastViewControler->InitialView(v);
  RastViewControler->RefreshView1(v, 0, 0, 119, 99, 0, 0, 119, 99);
  // The expected centre and radius go through the same view conversion, so the test does not
  // depend on how the view rounds. The 10 is half of the mark's width of 20.
  const TPoint c0 = RastViewControler->RealToCanvasXY(v, 60, 50);
  const int r = RastViewControler->RealToCanvasSize(v, 10);
  EXPECT_TRUE(ExpectReplay(
      [&](TCanvas& c) { RastCanvasPainter->PaintAlignMark(v, &c, 60, 50, 20, 0, kC, pmCopy, "A", false); },
      [&](TCanvas& c) {
        c.Pen.Width = 2, c.Pen.Color = c.Brush.Color = kC, c.Brush.Style = bsClear;
        c.Ellipse(c0.X - r, c0.Y - r, c0.X + r, c0.Y + r);
        // The inner mark is replayed through the painter's own triangle mark, which a case above
        // checks against primitives. That mark also ends with pen width 1, so the circle's width 2
        // is gone afterwards.
        RastCanvasPainter->PaintScreenTriMark(&c, c0.X, c0.Y, 10, 10, kC, pmCopy, 20, 1, "", maRight, false);
        c.Font.Color = kC;
        Clear(c, c0.X + 2 * r, c0.Y + r, "A");
        c.Pen.Color = RGB(1, 2, 3), c.Brush.Color = RGB(4, 5, 6), c.Brush.Style = bsSolid;
        c.Font.Color = RGB(7, 8, 9);
      },
      120, 100));
}

}  // namespace
