/*
 * Draws fills, frames, text and screen marks directly on a canvas; a null canvas makes a method do
 * nothing. The plain shape methods leave their pen and brush settings behind, while DrawScreenLine
 * restores the whole pen, the angled DrawText restores the font, and the composite marks rely on a
 * TCanvasState. Integer mark geometry is widened to 64 bits and narrowed again through Coord, so
 * an out-of-range coordinate raises instead of wrapping. PaintAlignMark converts real coordinates
 * through RastViewControler and gets its triangles from PaintScreenTriMark, which is the
 * all-corners form of PaintScreenTriMark1.
 */
#include "raster/RastCanvasPaint.h"

#include <array>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "platform/Errors.h"
#include "platform/Rounding.h"

TRastCanvasPainter* RastCanvasPainter = nullptr;

namespace {

// A coordinate formed in 64 bits; beyond int32 it raises the integer-overflow error.
int32_t Coord(int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX) throw EIntOverflow();
  return int32_t(v);
}

TPoint Pt(int64_t x, int64_t y) { return TPoint{Coord(x), Coord(y)}; }

// Text on a transparent background: the canvas paints a text background only under a bsSolid brush.
void TextTransparent(TCanvas& c, int32_t x, int32_t y, const std::string& s) {
  // The style is restored here on both paths, so callers without a TCanvasState, such as DrawText,
  // get their brush style back.
  const TBrushStyle style = c.Brush.Style;
  c.Brush.Style = bsClear;
  try {
    c.TextOut(x, y, s);
  } catch (...) {
    c.Brush.Style = style;
    throw;
  }
  c.Brush.Style = style;
}

// Saves the canvas settings the marks change and puts them back when it goes out of scope (also on an
// error). The pen width and font colour only when asked.
class TCanvasState {
 public:
  // All settings are read at construction, so the object must be made before the method's first
  // change to the canvas. The two flags only decide what the destructor writes back.
  TCanvasState(TCanvas& c, bool aPenWidth, bool aFontColor)
      : FCanvas(c),
        FPenColor(c.Pen.Color),
        FBrushColor(c.Brush.Color),
        FBrushStyle(c.Brush.Style),
        FPenWidth(c.Pen.Width),
        FFontColor(c.Font.Color),
        FKeepPenWidth(aPenWidth),
        FKeepFontColor(aFontColor) {}
  ~TCanvasState() {
    FCanvas.Pen.Color = FPenColor;
    FCanvas.Brush.Color = FBrushColor;
    FCanvas.Brush.Style = FBrushStyle;
    if (FKeepPenWidth) FCanvas.Pen.Width = FPenWidth;
    if (FKeepFontColor) FCanvas.Font.Color = FFontColor;
  }
  TCanvasState(const TCanvasState&) = delete;
  TCanvasState& operator=(const TCanvasState&) = delete;

 private:
  TCanvas& FCanvas;
  TColor FPenColor, FBrushColor;
  TBrushStyle FBrushStyle;
  int32_t FPenWidth;
  TColor FFontColor;
  bool FKeepPenWidth, FKeepFontColor;
};

// The pen style is not touched, so a caller that does not set it, such as DrawFrame, draws in
// whatever style the canvas already has.
void SetPen(TCanvas& c, TColor aColor, TPenMode aMode, int32_t aWidth) {
  c.Pen.Color = aColor;
  c.Pen.Mode = aMode;
  c.Pen.Width = aWidth;
}

void Segment(TCanvas& c, TPoint a, TPoint b) {
  c.MoveTo(a.X, a.Y);
  c.LineTo(b.X, b.Y);
}

// The two arms of the cross and axis marks from o, drawn aWidth wide under a solid brush of the same
// colour; the pen is left one pixel wide for the arrowheads.
void Arms(TCanvas& c, TPoint o, TPoint ex, TPoint ey, TColor aColor, TPenMode aMode, int32_t aWidth) {
  c.Brush.Style = bsSolid;
  SetPen(c, aColor, aMode, aWidth);
  // This brush stays in place for the polygons the callers draw next, which is why their
  // arrowheads come out filled in the colour of the arms.
  c.Brush.Color = aColor;
  Segment(c, o, ex);
  Segment(c, o, ey);
  c.Pen.Width = 1;
}

}  // namespace

void TRastCanvasPainter::FillCanvas(TCanvas* aCanvas, int32_t cnvW, int32_t cnvH, TColor aColor, bool) {
  if (!aCanvas) return;
  // Pen and brush take the same colour because the pen draws the rectangle's outline; a different
  // pen colour would leave a visible border around the fill.
  aCanvas->Pen.Color = aColor, aCanvas->Pen.Mode = pmCopy;
  aCanvas->Brush.Color = aColor, aCanvas->Brush.Style = bsSolid;
  aCanvas->Rectangle(0, 0, cnvW, cnvH);
}

void TRastCanvasPainter::DrawFrame(TCanvas* cnv, int32_t w, int32_t h, TColor color, int32_t PenWidth, bool) {
  if (!cnv) return;
  SetPen(*cnv, color, pmCopy, PenWidth);
  // The clear brush leaves the inside as it was, so a frame can go over a finished picture.
  cnv->Brush.Style = bsClear;
  cnv->Rectangle(0, 0, w, h);
}

void TRastCanvasPainter::DrawClearRectangle(TCanvas* cnv, const TRect& aRect, TColor color, TPenStyle aPenStyle,
                                            int32_t PenWidth, float, bool) {
  if (!cnv) return;
  SetPen(*cnv, color, pmCopy, PenWidth);
  cnv->Pen.Style = aPenStyle;
  cnv->Brush.Style = bsClear;
  cnv->Rectangle(aRect);
}

void TRastCanvasPainter::DrawSolidRectangle(TCanvas* cnv, const TRect& aRect, TColor color, TPenStyle aPenStyle,
                                            int32_t PenWidth, TPenMode aPenMode, float, bool) {
  if (!cnv) return;
  SetPen(*cnv, color, aPenMode, PenWidth);
  cnv->Pen.Style = aPenStyle;
  cnv->Brush.Color = color, cnv->Brush.Style = bsSolid;
  cnv->Rectangle(aRect);
}

void TRastCanvasPainter::DrawEllipse(TCanvas* cnv, const TRect& aRect, TColor penClr, TColor brushClr, bool, float,
                                     bool) {
  if (!cnv) return;
  SetPen(*cnv, penClr, pmCopy, 1);
  // Set explicitly because DrawClearRectangle and DrawSolidRectangle leave their pen style on the
  // canvas, and a dashed one would otherwise carry over to this outline.
  cnv->Pen.Style = psSolid;
  cnv->Brush.Color = brushClr, cnv->Brush.Style = bsSolid;
  cnv->Ellipse(aRect);
}

void TRastCanvasPainter::DrawPolygon(TCanvas* cnv, const std::vector<TPoint>& aPolygon, TColor, TColor, bool, int32_t,
                                     float, bool) {
  // Fewer than four points draw nothing, so a triangle has to come closed, with its first point
  // repeated. The colour and width arguments are not used: the canvas's current pen and brush
  // apply.
  if (!cnv || aPolygon.size() < 4) return;
  cnv->Polygon(aPolygon);
}

void TRastCanvasPainter::DrawScreenLine(TCanvas* cnv, TPoint cnvXY1, TPoint cnvXY2, TColor aColor, TPenMode aPenMode,
                                        int32_t aPenWidth, bool) {
  if (!cnv) return;
  // The whole pen is kept, so the colour, mode and width set for this one line do not reach later
  // drawing.
  const TPen saved = cnv->Pen;
  SetPen(*cnv, aColor, aPenMode, aPenWidth);
  try {
    Segment(*cnv, cnvXY1, cnvXY2);
  } catch (...) {
    cnv->Pen = saved;
    throw;
  }
  cnv->Pen = saved;
}

void TRastCanvasPainter::DrawText(TCanvas* cnv, TPoint aXY, TColor color, const std::string& aText, bool) {
  if (!cnv || aText.empty()) return;
  // This colour remains on the canvas afterwards, unlike in the overload that takes an angle.
  cnv->Font.Color = color;
  TextTransparent(*cnv, aXY.X, aXY.Y, aText);
}

void TRastCanvasPainter::DrawText(TCanvas* cnv, TPoint aXY, TColor color, const std::string& aText, float aDegree,
                                  bool) {
  if (!cnv) return;
  const TFont saved = cnv->Font;
  try {
    cnv->Font.SetSize(16);
    // Orientation is given in tenths of a degree, so 45 becomes 450. When IsEqual takes the angle
    // as zero, the font's own orientation stays in force.
    if (!IsEqual(aDegree, 0.0)) cnv->Font.Orientation = RoundToInt32(double(aDegree) * 10);
    cnv->Font.Color = color;
    TextTransparent(*cnv, aXY.X, aXY.Y, aText);
  } catch (...) {
    cnv->Font = saved;
    throw;
  }
  cnv->Font = saved;
}

void TRastCanvasPainter::PaintScreenMark(TCanvas* cv, int32_t x, int32_t y, TColor color, TPenMode PenMode, float,
                                         bool) {
  if (!cv) return;
  SetPen(*cv, color, PenMode, 1);
  cv->Brush.Color = color, cv->Brush.Style = bsSolid;
  // A mark at 10,20 fills the box from 7,17 to 13,23.
  cv->Ellipse(Coord(int64_t(x) - 3), Coord(int64_t(y) - 3), Coord(int64_t(x) + 3), Coord(int64_t(y) + 3));
}

void TRastCanvasPainter::PaintCircleMark(TCanvas* cv, int32_t x, int32_t y, int32_t aRad, TColor color,
                                         TPenMode PenMode, bool) {
  if (!cv) return;
  TCanvasState state(*cv, false, false);
  cv->Brush.Style = bsClear;
  SetPen(*cv, color, PenMode, 1);
  cv->Brush.Color = color;
  // Widening the radius makes x - r and the like 64-bit sums; in int32 they could overflow before
  // Coord had a chance to check them.
  const int64_t r = aRad;
  cv->Ellipse(Coord(x - r), Coord(y - r), Coord(x + r), Coord(y + r));
  Segment(*cv, Pt(x - r, y), Pt(x + r, y));
  Segment(*cv, Pt(x, y - r), Pt(x, y + r));
}

void TRastCanvasPainter::PaintAlignMark(const TRastView& view, TCanvas* cv, int32_t rx, int32_t ry, int32_t rW,
                                        int32_t rH, TColor acolor, TPenMode PenMode, const std::string& sText,
                                        bool doBeginEndScene) {
  if (!cv) return;
  TCanvasState state(*cv, false, true);
  SetPen(*cv, acolor, PenMode, 2);
  cv->Brush.Color = acolor, cv->Brush.Style = bsClear;
  const TPoint c = RastViewControler->RealToCanvasXY(view, rx, ry);
  // The size is halved before it is scaled, so an odd one loses its remainder in real units: a
  // width of 5 is scaled as 2.
  const int64_t hw = RastViewControler->RealToCanvasSize(view, rW / 2);
  int64_t hh = RastViewControler->RealToCanvasSize(view, rH / 2);
  if (rH != 0) {
    cv->Rectangle(Coord(c.X - hw), Coord(c.Y - hh), Coord(c.X + hw), Coord(c.Y + hh));
  } else {
    // A zero height asks for a circle of radius hw. hh takes that radius because the label below
    // uses it: with hw 50 the label goes 100 to the right of the centre and 50 down.
    hh = hw;
    cv->Ellipse(Coord(c.X - hw), Coord(c.Y - hw), Coord(c.X + hw), Coord(c.Y + hw));
  }
  // With an empty text this call ends after its four triangles, and its own TCanvasState brings
  // back the clear brush set above. The offsets of 10 put the tips 5 pixels from the centre on
  // each axis.
  PaintScreenTriMark(cv, c.X, c.Y, 10, 10, acolor, PenMode, 20, 1, "", maRight, doBeginEndScene);
  cv->Font.Color = acolor;
  TextTransparent(*cv, Coord(c.X + 2 * hw), Coord(c.Y + hh), sText);
}

void TRastCanvasPainter::PaintScreenCornerMark(TCanvas* cv, int32_t scrX, int32_t scrY, int32_t scrSize, TColor acolor,
                                               TPenMode PenMode, TCorner aCorner, bool) {
  if (!cv) return;
  TCanvasState state(*cv, false, false);
  SetPen(*cv, acolor, PenMode, 1);
  cv->Brush.Color = acolor, cv->Brush.Style = bsSolid;
  const int64_t a = scrSize;
  // The given point is the right-angled corner, and the signs turn both legs inward, with y
  // growing downwards. For cnUpperRight at 100,50 and size 10 the points are 100,50, then 90,50
  // and 100,60.
  const int64_t sx = (aCorner == cnUpperRight || aCorner == cnLowerRight) ? -1 : 1;
  const int64_t sy = (aCorner == cnUpperRight || aCorner == cnUpperLeft) ? 1 : -1;
  cv->Polygon({TPoint{scrX, scrY}, Pt(scrX + sx * a, scrY), Pt(scrX, scrY + sy * a)});
}

void TRastCanvasPainter::PaintScreenTriMark(TCanvas* cv, int32_t scrX, int32_t scrY, int32_t offsetScrX,
                                            int32_t offsetScrY, TColor acolor, TPenMode PenMode, int32_t markDia,
                                            float aOpacity, const std::string& sText, TM2dAlign textAlign,
                                            bool doBeginEndScene) {
  TCorners all;
  for (TCorner k : {cnUpperRight, cnUpperLeft, cnLowerLeft, cnLowerRight}) all = all + TCorners{k};
  // markDia is passed as markPxlSize, which stands before the colour in this argument list.
  PaintScreenTriMark1(cv, scrX, scrY, offsetScrX, offsetScrY, markDia, acolor, PenMode, all, aOpacity, sText, textAlign,
                      doBeginEndScene);
}

void TRastCanvasPainter::PaintScreenTriMark1(TCanvas* cv, int32_t scrX, int32_t scrY, int32_t offsetScrX,
                                             int32_t offsetScrY, int32_t markPxlSize, TColor acolor, TPenMode PenMode,
                                             TCorners aCorners, float, const std::string& sText, TM2dAlign textAlign,
                                             bool) {
  if (!cv) return;
  TCanvasState state(*cv, false, false);
  SetPen(*cv, acolor, PenMode, 1);
  cv->Brush.Color = acolor, cv->Brush.Style = bsSolid;
  // Measured with the font now on the canvas, so a caller that wants another font must set it
  // beforehand.
  const TSize ext = cv->TextExtent(sText);
  const int64_t tw = ext.cx, th = ext.cy, tw2 = RoundToInt32(tw / 2.0), th2 = RoundToInt32(th / 2.0);
  // The offsets are the full gaps between opposite triangles, so each side takes half, rounded
  // towards zero.
  const int64_t ox = offsetScrX / 2, oy = offsetScrY / 2, m = markPxlSize, hm = markPxlSize / 2;
  struct TTri {
    TCorner corner;
    int64_t sx, sy;
  };
  for (const TTri& t :
       {TTri{cnUpperRight, 1, -1}, TTri{cnUpperLeft, -1, -1}, TTri{cnLowerRight, 1, 1}, TTri{cnLowerLeft, -1, 1}}) {
    if (!aCorners.Contains(t.corner)) continue;
    const int64_t x0 = scrX + t.sx * ox, y0 = scrY + t.sy * oy;
    // For the upper right triangle at 100,100 with offsets 10 and size 20, the tip is 105,95 and
    // the other two points are 125,85 and 115,75.
    cv->Polygon({Pt(x0, y0), Pt(x0 + t.sx * m, y0 + t.sy * hm), Pt(x0 + t.sx * hm, y0 + t.sy * m)});
  }
  if (sText.empty()) return;
  // The text is placed from the centre by half the mark size, without the offsets. At 100,100 with
  // size 20 and a text of 30 by 12, left is 60, centre 85, right 110, above 78, middle 94 and
  // below 110.
  const int64_t left = scrX - tw - hm, centre = scrX - tw2, right = scrX + hm;
  const int64_t above = scrY - hm - th, middle = scrY - th2, below = scrY + hm;
  // These starting values equal the maRight case and hold for a textAlign that matches no case.
  int64_t x = right, y = scrY;
  switch (textAlign) {
    case maCentral: x = centre, y = middle; break;
    case maLeft: x = left, y = scrY; break;
    case maTop: x = centre, y = above; break;
    case maRight: x = right, y = scrY; break;
    case maBottom: x = centre, y = below; break;
    case maLeftTop: x = left, y = above; break;
    case maRightTop: x = right, y = above; break;
    case maLeftBottom: x = left, y = below; break;
    case maRightBottom: x = right, y = below; break;
  }
  cv->Font.Color = acolor;  // left as it is afterwards
  TextTransparent(*cv, Coord(x), Coord(y), sText);
}

void TRastCanvasPainter::PaintScreenCrossMark(TCanvas* cv, TPoint scrOrgXY, const std::string& text, TColor acolor,
                                              TPenMode PenMode, int32_t AxisL, bool) {
  if (!cv) return;
  TCanvasState state(*cv, true, true);
  // h is the length of an arrowhead and q half its base. With the origin at 100,100 and AxisL 40
  // they are 20 and 10: the right arrow has its tip at 140,100 and base corners 120,90 and
  // 120,110, and the upward one has its tip at 100,60 and base corners 90,80 and 110,80.
  const int64_t ox = scrOrgXY.X, oy = scrOrgXY.Y, L = AxisL, h = L / 2, q = h / 2;
  Arms(*cv, scrOrgXY, Pt(ox + L, oy), Pt(ox, oy - L), acolor, PenMode, 3);
  cv->Polygon({Pt(ox + L, oy), Pt(ox + L - h, oy - q), Pt(ox + L - h, oy + q)});
  cv->Polygon({Pt(ox, oy - L), Pt(ox - q, oy - L + h), Pt(ox + q, oy - L + h)});
  cv->Font.Color = acolor;
  TextTransparent(*cv, scrOrgXY.X, Coord(oy + 10), text);
}

void TRastCanvasPainter::PaintScreenAxis(TCanvas* cv, TPoint scrOrgXY, const std::string& text, TColor acolor,
                                         TPenMode PenMode, int32_t AxisL, double rotDeg, float, bool) {
  if (!cv) return;
  TCanvasState state(*cv, true, true);
  // The arrowhead sizes are divided as integers before they become double: an AxisL of 50 gives a
  // = 12 and b = 6.
  const double ox = scrOrgXY.X, oy = scrOrgXY.Y, L = AxisL, a = AxisL / 4, b = AxisL / 8;
  const bool turned = rotDeg != 0.0;
  auto turn = [&](double cx, double cy, double x, double y) {
    // p starts as the unturned point, so a zero angle returns it exactly and never calls
    // M2dManager.
    TFPoint p{x, y};
    if (turned) M2dManager->RotateXY_Degree(cx, cy, x, y, rotDeg, p.X, p.Y);
    return p;
  };
  auto pt = [](const TFPoint& p) { return TPoint{RoundToInt32(p.X), RoundToInt32(p.Y)}; };
  // The tips stay in double and are rounded only when drawn, so the arrowheads turn about the
  // exact tip and rounding errors do not add up.
  const TFPoint ex = turn(ox, oy, ox + L, oy), ey = turn(ox, oy, ox, oy - L);
  Arms(*cv, scrOrgXY, pt(ex), pt(ey), acolor, PenMode, 2);
  // The base corners are laid out as for an unturned axis, but from the turned tip, and then
  // turned about that tip by the same angle. This keeps the arrowhead in line with its arm.
  cv->Polygon({pt(ex), pt(turn(ex.X, ex.Y, ex.X - a, ex.Y - b)), pt(turn(ex.X, ex.Y, ex.X - a, ex.Y + b))});
  TextTransparent(*cv, pt(ex).X, pt(ex).Y, "X");
  cv->Polygon({pt(ey), pt(turn(ey.X, ey.Y, ey.X - b, ey.Y + a)), pt(turn(ey.X, ey.Y, ey.X + b, ey.Y + a))});
  TextTransparent(*cv, pt(ey).X, pt(ey).Y, "Y");
  cv->Font.Color = acolor;
  TextTransparent(*cv, scrOrgXY.X, Coord(int64_t(scrOrgXY.Y) + 10), text);
}

void RastCanvasPaintStartup() { RastCanvasPainter = TRastCanvasPainter::Create(); }
// Works through the pointer that RastCanvasPaintStartup sets, so it belongs after that call.
void RastCanvasPaintShutdown() { RastCanvasPainter->Free(); }
