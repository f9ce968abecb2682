#pragma once
// The canvas shape wrappers: arc, circle, ellipse, rectangle, polygon, polyline, line and text on a
// TCanvas, each optionally drawing in a given pen colour and brush colour that are put back afterwards,
// also when the drawing raises. The brush style, line width and lock arguments are accepted and not
// used: the canvas's own brush style and pen width apply.
#include <cstdint>
#include <string>
#include <vector>

#include "math2d/M2dTypeDefine.h"
#include "platform/Canvas.h"
#include "platform/Types.h"
#include "utility/ServiceTemplate.h"

class TAbstractRastBitmapPainter {
 protected:
  virtual ~TAbstractRastBitmapPainter() = default;
};

class TRastBitmapPainter;
extern TRastBitmapPainter* RastBitmapPainter;

class TRastBitmapPainter : public TAbstractRastBitmapPainter, public TService<TRastBitmapPainter, &RastBitmapPainter> {
  RV_SERVICE(TRastBitmapPainter, RastBitmapPainter)

 public:
  static constexpr const char* UnitName = "RastBitmapPaint";

  // The circle through arcStart about arcCXY, from the ray through arcStart to the ray through arcEnd
  // (oCW) or between them the other way (oCCW: the rays swapped); the canvas arcs counter-clockwise on
  // the screen. Only the pen colour is swapped in. A radius beyond int32 raises ERangeError.
  void Arc(TCanvas* aCanvas, TPoint arcCXY, TPoint arcStart, TPoint arcEnd, TRotateOrient arcOrient,
           const int32_t* plnWidth, const TColor* pPenClr, const TColor* pBrushClr, bool doLockUnLock);
  void Circle(TCanvas* aCanvas, TPoint cirCXY, int32_t cirRad, TBrushStyle aBrshKind, const TColor* pPenClr,
              const TColor* pBrushClr, bool doLockUnLock);
  void Ellipse(TCanvas* aCanvas, TPoint cirCXY, int32_t cirRadX, int32_t cirRadY, TBrushStyle aBrshKind,
               const TColor* pPenClr, const TColor* pBrushClr, bool doLockUnLock);
  // Ellipse about the box's whole-number centre with half its width and height (div 2).
  void Ellipse1(TCanvas* aCanvas, int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom, TBrushStyle aBrshKind,
                const TColor* pPenClr, const TColor* pBrushClr, bool doLockUnLock);
  void Rectangle(TCanvas* aCanvas, int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom, TBrushStyle aBrshKind,
                 const TColor* pPenClr, const TColor* pBrushClr, bool doLockUnLock);
  void Polygon(TCanvas* aCanvas, const std::vector<TPoint>& aPts, TBrushStyle aBrshKind, const TColor* pPenClr,
               const TColor* pBrushClr, bool doLockUnLock);
  // The first aPtNum points of the buffer; a count outside 0..2,000,000 raises ERangeError, nothing drawn.
  void Polygon0(TCanvas* aCanvas, const TConstPoints& aPts, int32_t aPtNum, TBrushStyle aBrshKind,
                const TColor* pPenClr, const TColor* pBrushClr, bool doLockUnLock);
  void PolyLine(TCanvas* aCanvas, const std::vector<TPoint>& aPts, TBrushStyle aBrshKind, const int32_t* pLnWidth,
                const TColor* pPenClr, const TColor* pBrushClr, bool doLockUnLock);
  // Only the pen colour applies.
  void Line(TCanvas* aCanvas, TPoint lineSXY, TPoint lineEXY, const int32_t* pLnWidth, const TColor* pPenClr,
            const TColor* pBrushClr, bool doLockUnLock);
  // Top-left corner at aXY; the brush colour is the text background.
  void DrawText(TCanvas* aCanvas, TPoint aXY, const std::string& aText, TBrushStyle aBrshKind, const TColor* pPenClr,
                const TColor* pBrushClr, bool doLockUnLock);

 private:
  TRastBitmapPainter() = default;
  ~TRastBitmapPainter() override = default;

  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;
};

void RastBitmapPaintStartup();
void RastBitmapPaintShutdown();
