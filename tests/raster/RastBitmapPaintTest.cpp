// The canvas shape wrappers: colours swapped in for one call and restored (also after a throw), the
// ellipse from a box, the arc's radial order, the buffer polygon's limit.
#include <gtest/gtest.h>

#include <climits>

#include "RastCanvasReplay.h"
#include "platform/Errors.h"
#include "raster/RastBitmapPaint.h"

namespace {

// Neither colour is one the canvas starts with in the throw tests, RGB(1, 2, 3) and RGB(4, 5, 6),
// so a colour left swapped in shows there.
const TColor kPen = RGB(200, 0, 0), kBrush = RGB(0, 0, 200);

TEST(RastBitmapPaint, ColoursApplyForOneCallAndAreRestored) {
  EXPECT_TRUE(
      ExpectReplay([](TCanvas& c) { RastBitmapPainter->Rectangle(&c, 10, 10, 40, 30, bsClear, &kPen, &kBrush, false); },
                   [](TCanvas& c) {
                     const TCanvas& k = c;
                     // Saved before either is overwritten, so that both can be put back after the
                     // drawing.
                     const TColor pen = k.Pen.Color, brush = k.Brush.Color;
                     c.Pen.Color = kPen, c.Brush.Color = kBrush;
                     c.Rectangle(10, 10, 40, 30);
                     c.Pen.Color = pen, c.Brush.Color = brush;
                   }));
  // Both colours nil: the canvas's own pen and brush.
  EXPECT_TRUE(ExpectReplay(
      [](TCanvas& c) {
        // Centre 30 and radius 12 give the box from 30 - 12 = 18 to 30 + 12 = 42.
        RastBitmapPainter->Circle(&c, {30, 30}, 12, bsSolid, nullptr, nullptr, false);
      },
      [](TCanvas& c) { c.Ellipse(18, 18, 42, 42); }));
  // The brush colour is the text background.
  EXPECT_TRUE(ExpectReplay(
      [](TCanvas& c) {
        RastBitmapPainter->DrawText(&c, {5, 5}, "Ab", bsSolid, nullptr, &kBrush, false);
      },
      [](TCanvas& c) {
        const TColor brush = c.Brush.Color;
        c.Brush.Color = kBrush;
        c.TextOut(5, 5, "Ab");
        c.Brush.Color = brush;
      }));
}

TEST(RastBitmapPaint, ColoursAreRestoredAfterAThrow) {
  TBitmap b;
  ReplayBlank(b, 20, 20);
  TCanvas& c = b.Canvas();
  // The left edge, INT32_MIN + 1 - 5, lies below the 32-bit range, so the box cannot be worked
  // out.
  EXPECT_THROW(RastBitmapPainter->Ellipse(&c, {INT32_MIN + 1, 0}, 5, 5, bsSolid, &kPen, &kBrush, false), EIntOverflow);
  // The radius is the distance from the centre to the start, here about 1.41 times INT32_MAX, too
  // large for a 32-bit integer.
  EXPECT_THROW(RastBitmapPainter->Arc(&c, {0, 0}, {INT32_MAX, INT32_MAX}, {1, 1}, oCW, nullptr, &kPen, nullptr, false),
               ERangeError);
  EXPECT_EQ(c.Pen.Color, RGB(1, 2, 3));
  EXPECT_EQ(c.Brush.Color, RGB(4, 5, 6));
}

TEST(RastBitmapPaint, Ellipse1TakesWholeNumberHalves) {
  // Half of 11 in whole numbers is 5, so centre 5 and half-width 5 give a box from 0 to 10. The
  // second box has its corners the other way round and must draw the same ellipse.
  for (TRect box : {TRect{0, 0, 11, 11}, TRect{11, 11, 0, 0}})
    EXPECT_TRUE(ExpectReplay(
        [box](TCanvas& c) {
          RastBitmapPainter->Ellipse1(&c, box.Left, box.Top, box.Right, box.Bottom, bsSolid, nullptr, nullptr, false);
        },
        [](TCanvas& c) { c.Ellipse(0, 0, 10, 10); }));
}

TEST(RastBitmapPaint, ArcRadialsFollowTheOrientation) {
  // The start lies 20 from the centre, which sets the box to 20, 10, 60, 50. The end is 50 away
  // and leaves that size alone.
  const TPoint cxy{40, 30}, start{60, 30}, end{40, 80};  // the end only gives a direction
  EXPECT_TRUE(ExpectReplay(
      [&](TCanvas& c) { RastBitmapPainter->Arc(&c, cxy, start, end, oCW, nullptr, &kPen, nullptr, false); },
      [&](TCanvas& c) {
        const TColor pen = c.Pen.Color;
        c.Pen.Color = kPen;
        c.Arc(20, 10, 60, 50, start.X, start.Y, end.X, end.Y);
        c.Pen.Color = pen;
      }));
  // The other orientation keeps the box and swaps the two radials.
  EXPECT_TRUE(ExpectReplay(
      [&](TCanvas& c) { RastBitmapPainter->Arc(&c, cxy, start, end, oCCW, nullptr, nullptr, nullptr, false); },
      [&](TCanvas& c) { c.Arc(20, 10, 60, 50, end.X, end.Y, start.X, start.Y); }));
}

TEST(RastBitmapPaint, BufferPolygonDrawsItsFirstPointsAndRefusesPastTheBuffer) {
  // Being static, the buffer can be used in the lambda below without a capture.
  static auto* pts = new TConstPoints();
  (*pts)[0] = {5, 5}, (*pts)[1] = {50, 10}, (*pts)[2] = {20, 40}, (*pts)[3] = {70, 55};
  // Four points are set but the count is 3, so drawing the fourth would make the pictures differ.
  EXPECT_TRUE(
      ExpectReplay([](TCanvas& c) { RastBitmapPainter->Polygon0(&c, *pts, 3, bsSolid, nullptr, nullptr, false); },
                   [](TCanvas& c) {
                     c.Polygon({TPoint{5, 5}, TPoint{50, 10}, TPoint{20, 40}});
                   }));
  TBitmap b;
  ReplayBlank(b, 10, 10);
  EXPECT_THROW(RastBitmapPainter->Polygon0(&b.Canvas(), *pts, 2000001, bsSolid, &kPen, nullptr, false), ERangeError);
  // The refused call was given kPen, and the canvas must still have its own pen afterwards.
  EXPECT_EQ(b.Canvas().Pen.Color, RGB(1, 2, 3));
}

TEST(RastBitmapPaint, LineAndPolyLineUseThePen) {
  EXPECT_TRUE(ExpectReplay(
      [](TCanvas& c) {
        // The line is given a brush too, but the expected drawing changes only the pen. The
        // polyline after it has no colours of its own, so a pen left at kPen would show in it.
        RastBitmapPainter->Line(&c, {2, 3}, {70, 50}, nullptr, &kPen, &kBrush, false);
        RastBitmapPainter->PolyLine(&c, {{1, 50}, {30, 5}, {60, 50}}, bsSolid, nullptr, nullptr, nullptr, false);
      },
      [](TCanvas& c) {
        const TColor pen = c.Pen.Color;
        c.Pen.Color = kPen;
        c.MoveTo(2, 3);
        c.LineTo(70, 50);
        c.Pen.Color = pen;
        c.Polyline({TPoint{1, 50}, TPoint{30, 5}, TPoint{60, 50}});
      }));
}

}  // namespace
