/*
 * Draws single shapes on a canvas the caller supplies. The drawing methods share one path: return
 * when the canvas is null, put the requested colours in place with a local TColorSwap, then make
 * the canvas call while the swap is alive. Circle and Ellipse1 only work out arguments and hand
 * over to Ellipse, which does the null check and the swap for them. RastBitmapPainter is null
 * until RastBitmapPaintStartup sets it.
 */
#include "raster/RastBitmapPaint.h"

#include <cmath>
#include <optional>

#include "platform/Errors.h"
#include "platform/Rounding.h"

TRastBitmapPainter* RastBitmapPainter = nullptr;

namespace {

// Puts the given pen and brush colours on the canvas for one call; the destructor restores the pen
// colour, then the brush colour, also when the drawing raises.
class TColorSwap {
 public:
  // A null colour pointer leaves its optional empty, so that colour is neither changed here nor
  // written back by the destructor. The comma keeps the save and the change under one if, with the
  // save first.
  TColorSwap(TCanvas& aCanvas, const TColor* pPenClr, const TColor* pBrushClr) : FCanvas(aCanvas) {
    if (pPenClr) FPen = aCanvas.Pen.Color, aCanvas.Pen.Color = *pPenClr;
    if (pBrushClr) FBrush = aCanvas.Brush.Color, aCanvas.Brush.Color = *pBrushClr;
  }
  ~TColorSwap() {
    if (FPen) FCanvas.Pen.Color = *FPen;
    if (FBrush) FCanvas.Brush.Color = *FBrush;
  }
  // A copy would write the saved colours back a second time, at the end of its own life.
  TColorSwap(const TColorSwap&) = delete;
  TColorSwap& operator=(const TColorSwap&) = delete;

 private:
  TCanvas& FCanvas;
  std::optional<TColor> FPen, FBrush;
};

}  // namespace

void TRastBitmapPainter::Arc(TCanvas* aCanvas, TPoint arcCXY, TPoint arcStart, TPoint arcEnd, TRotateOrient arcOrient,
                             const int32_t*, const TColor* pPenClr, const TColor*, bool) {
  if (!aCanvas) return;
  TColorSwap swap(*aCanvas, pPenClr, nullptr);
  // The differences are taken in double because two distant int32 values can overflow when
  // subtracted. With the centre at 0,0 and arcStart at 3,4 the radius is 5 and the box runs from
  // -5,-5 to 5,5. The distance of arcEnd from the centre does not affect the box.
  const double dx = double(arcStart.X) - arcCXY.X, dy = double(arcStart.Y) - arcCXY.Y;
  const int32_t r = RoundToInt32(std::sqrt(dx * dx + dy * dy));
  const int32_t l = CheckedSub(arcCXY.X, r), t = CheckedSub(arcCXY.Y, r);
  const int32_t rt = CheckedAdd(arcCXY.X, r), b = CheckedAdd(arcCXY.Y, r);
  if (arcOrient == oCW)
    aCanvas->Arc(l, t, rt, b, arcStart.X, arcStart.Y, arcEnd.X, arcEnd.Y);
  else
    aCanvas->Arc(l, t, rt, b, arcEnd.X, arcEnd.Y, arcStart.X, arcStart.Y);
}

void TRastBitmapPainter::Circle(TCanvas* aCanvas, TPoint cirCXY, int32_t cirRad, TBrushStyle aBrshKind,
                                const TColor* pPenClr, const TColor* pBrushClr, bool doLockUnLock) {
  Ellipse(aCanvas, cirCXY, cirRad, cirRad, aBrshKind, pPenClr, pBrushClr, doLockUnLock);
}

void TRastBitmapPainter::Ellipse(TCanvas* aCanvas, TPoint cirCXY, int32_t cirRadX, int32_t cirRadY, TBrushStyle,
                                 const TColor* pPenClr, const TColor* pBrushClr, bool) {
  if (!aCanvas) return;
  TColorSwap swap(*aCanvas, pPenClr, pBrushClr);
  // The corners are worked out before the canvas is called, so an exception from the checked
  // arithmetic draws nothing, and the swap still restores the colours.
  aCanvas->Ellipse(CheckedSub(cirCXY.X, cirRadX), CheckedSub(cirCXY.Y, cirRadY), CheckedAdd(cirCXY.X, cirRadX),
                   CheckedAdd(cirCXY.Y, cirRadY));
}

void TRastBitmapPainter::Ellipse1(TCanvas* aCanvas, int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom,
                                  TBrushStyle aBrshKind, const TColor* pPenClr, const TColor* pBrushClr,
                                  bool doLockUnLock) {
  // Sums and differences are formed in 64 bits, since two int32 edges can exceed 32. Halving drops
  // the remainder: edges 0 and 5 give centre 2 and radius 2, so the ellipse spans 0 to 4. Edges
  // given in reverse order yield the same radius through the absolute value.
  const TPoint c{int32_t((int64_t(aLeft) + aRight) / 2), int32_t((int64_t(aTop) + aBottom) / 2)};
  const int32_t rx = int32_t(std::llabs(int64_t(aRight) - aLeft) / 2);
  const int32_t ry = int32_t(std::llabs(int64_t(aBottom) - aTop) / 2);
  Ellipse(aCanvas, c, rx, ry, aBrshKind, pPenClr, pBrushClr, doLockUnLock);
}

void TRastBitmapPainter::Rectangle(TCanvas* aCanvas, int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom,
                                   TBrushStyle, const TColor* pPenClr, const TColor* pBrushClr, bool) {
  if (!aCanvas) return;
  TColorSwap swap(*aCanvas, pPenClr, pBrushClr);
  aCanvas->Rectangle(aLeft, aTop, aRight, aBottom);
}

void TRastBitmapPainter::Polygon(TCanvas* aCanvas, const std::vector<TPoint>& aPts, TBrushStyle, const TColor* pPenClr,
                                 const TColor* pBrushClr, bool) {
  if (!aCanvas) return;
  TColorSwap swap(*aCanvas, pPenClr, pBrushClr);
  aCanvas->Polygon(aPts);
}

void TRastBitmapPainter::Polygon0(TCanvas* aCanvas, const TConstPoints& aPts, int32_t aPtNum, TBrushStyle,
                                  const TColor* pPenClr, const TColor* pBrushClr, bool) {
  // The count is checked ahead of the canvas, so a bad count raises even when there is no canvas
  // to draw on.
  if (aPtNum < 0 || aPtNum > int32_t(aPts.size())) throw ERangeError();
  if (!aCanvas) return;
  TColorSwap swap(*aCanvas, pPenClr, pBrushClr);
  aCanvas->Polygon(aPts.data(), aPtNum);
}

void TRastBitmapPainter::PolyLine(TCanvas* aCanvas, const std::vector<TPoint>& aPts, TBrushStyle, const int32_t*,
                                  const TColor* pPenClr, const TColor* pBrushClr, bool) {
  if (!aCanvas) return;
  TColorSwap swap(*aCanvas, pPenClr, pBrushClr);
  aCanvas->Polyline(aPts);
}

void TRastBitmapPainter::Line(TCanvas* aCanvas, TPoint lineSXY, TPoint lineEXY, const int32_t*, const TColor* pPenClr,
                              const TColor*, bool) {
  if (!aCanvas) return;
  TColorSwap swap(*aCanvas, pPenClr, nullptr);
  aCanvas->MoveTo(lineSXY.X, lineSXY.Y);
  aCanvas->LineTo(lineEXY.X, lineEXY.Y);
}

void TRastBitmapPainter::DrawText(TCanvas* aCanvas, TPoint aXY, const std::string& aText, TBrushStyle,
                                  const TColor* pPenClr, const TColor* pBrushClr, bool) {
  if (!aCanvas) return;
  TColorSwap swap(*aCanvas, pPenClr, pBrushClr);
  aCanvas->TextOut(aXY.X, aXY.Y, aText);
}

void RastBitmapPaintStartup() { RastBitmapPainter = TRastBitmapPainter::Create(); }
// Works through the pointer that RastBitmapPaintStartup sets, so it belongs after that call.
void RastBitmapPaintShutdown() { RastBitmapPainter->Free(); }
