// The painter's measuring aids: fixed rulers along the canvas edges, the floating ruler and its default
// length, and down-sized previews of an image.
#include <cmath>
#include <cstdio>

#include "math2d/M2dUnitSwitch.h"
#include "platform/Errors.h"
#include "platform/Rounding.h"
#include "raster/RastPaint.h"
#include "raster/RastQuery.h"
#include "raster/RastViewControl.h"

// Takes u, the display units covered by one canvas pixel, and returns a tick spacing of 5 times a
// power of ten. p climbs by tens until it covers 50 pixels while d falls with it, so p * 10^d
// stays 10 and Major * 10^Power is 5; the digit test in PaintXYRulers relies on that. Example: u =
// 0.1 gives L = 5, p = 10, d = 0, so Major is 5 and MajorPx 50.
TRulerTicks RulerTickSpacing(double u) {
  const double L = 50 * u;
  double p = 0.0001;
  int32_t d = 5;
  while (p < L) p *= 10, --d;
  const double major = p / 2;
  return TRulerTicks{major, major / u, d, std::max(d, 0)};
}

namespace {

bool FinitePositive(double v) { return std::isfinite(v) && v > 0; }

std::string Label(double v, int32_t aDecimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", aDecimals, v);
  return buf;
}

int32_t R(double v) { return RoundToInt32(v); }

void Tick(TCanvas& c, double x0, double y0, double x1, double y1) {
  c.MoveTo(R(x0), R(y0));
  c.LineTo(R(x1), R(y1));
}

}  // namespace

// Finds the minor tick nearest to the value at the canvas edge, then steps pixel position and
// value together: rightward along the bottom band for X, upward along the left band for Y.
// aRulerStartX_mm is the value at the left edge, aRulerStartY_mm the one at the bottom edge.
void TRastPainter::PaintXYRulers(double aRasView_ScaleCanvasDivReal, double aRes_Mm_Pxl, double aRulerStartX_mm,
                                 double aRulerStartY_mm, TCanvas* aCanvas, float aCanvasW, float aCanvasH,
                                 int32_t aRulerPixelW, int32_t, TColor aRulerColor, uint8_t, TValueUnit aDisplayUnit,
                                 TAxisTypes rulersVisible, float aFontSize, bool) {
  // A negative or NaN scale would make the tick step negative and the loops endless.
  if (!aCanvas || !FinitePositive(aRasView_ScaleCanvasDivReal) || !FinitePositive(aRes_Mm_Pxl)) return;
  // An infinite width or height would keep the tick loops running for ever.
  if (!std::isfinite(aCanvasW) || !std::isfinite(aCanvasH)) return;
  TCanvas& c = *aCanvas;
  const double mpp = aRes_Mm_Pxl / aRasView_ScaleCanvasDivReal;
  const double u = M2dUnitSwitcher->UnitSwitchFromA2B(mpp, uMM, aDisplayUnit);
  // The quotient mpp can overflow to infinity or underflow to 0 though both operands passed the
  // first test, and u is a divisor from here on.
  if (!FinitePositive(u)) return;
  const TRulerTicks t = RulerTickSpacing(u);
  const double scale10 = std::pow(10.0, t.Power);
  const double sx = M2dUnitSwitcher->UnitSwitchFromA2B(aRulerStartX_mm, uMM, aDisplayUnit);
  const double sy = M2dUnitSwitcher->UnitSwitchFromA2B(aRulerStartY_mm, uMM, aDisplayUnit);
  // 1 / scale10 is one minor step, so the start snaps to the nearest minor tick. With u = 0.1 and
  // a start of 12.3, sx1 is 12 and ox is -3: the first tick may lie just outside the canvas.
  const double sx1 = R(sx * scale10) / scale10, sy1 = R(sy * scale10) / scale10;
  const double ox = R((sx1 - sx) / u), oy = R((sy1 - sy) / u);
  // Last digit of v counted in minor steps: 0 marks a labelled tick, 5 a half-way one. Rounding
  // absorbs the drift of repeated additions to v, and fabs gives negative values the same digits.
  auto cls = [&](double v) { return R(std::fabs(v * scale10)) % 10; };

  c.Pen.Width = 1, c.Pen.Color = aRulerColor, c.Pen.Style = psDash;
  c.Brush.Color = aRulerColor, c.Brush.Style = bsSolid;
  const bool showX = rulersVisible.Contains(axsX), showY = rulersVisible.Contains(axsY);
  if (showX) c.Rectangle(0, R(aCanvasH - aRulerPixelW), R(aCanvasW), R(aCanvasH));
  if (showY) c.Rectangle(0, 0, aRulerPixelW, R(aCanvasH));
  // The bands must be filled before this switch to white, since the ticks are drawn over them with
  // the same pen.
  c.Pen.Color = clWhite, c.Brush.Color = clWhite;
  c.Font.SetSize(R(aFontSize));
  const int32_t h = c.TextHeight("0.0");
  const double minor = t.MajorPx / 5, minorV = t.Major / 5;
  const bool minors = minor >= 5;

  if (showX) {
    const double yb = double(aCanvasH) - aRulerPixelW;
    double x = ox, v = sx1;
    while (x < aCanvasW) {
      const int32_t k = cls(v);
      if (k == 0 || k == 5) {
        Tick(c, x, yb, x, yb + (k == 0 ? 20 : 15));
        if (minors)
          for (int i = 1; i <= 4; ++i) Tick(c, x + i * minor, yb, x + i * minor, yb + 10);
        if (k == 0) c.TextOut(R(x - 10), R(aCanvasH - h), Label(v, t.Decimals));
        x += t.MajorPx, v += t.Major;
      } else {
        // A start between major ticks is led in by single minor steps until the digit is 0; from
        // there the branch above advances by whole majors. A start of 12 with Major 5 reaches its
        // first label at 20.
        do {
          Tick(c, x, yb, x, yb + 10);
          x += minor, v += minorV;
        } while (cls(v) != 0 && x < aCanvasW);
      }
    }
  }
  if (showY) {
    const double xb = aRulerPixelW;
    double y = double(aCanvasH) - oy, v = sy1;
    while (y > -t.MajorPx) {
      const int32_t k = cls(v);
      if (k == 0 || k == 5) {
        Tick(c, xb, y, xb - (k == 0 ? 20 : 15), y);
        if (minors)
          for (int i = 1; i <= 4; ++i) Tick(c, xb, y - i * minor, xb - 10, y - i * minor);
        if (k == 0) c.TextOut(0, R(y - 10), Label(v, t.Decimals));
        y -= t.MajorPx, v += t.Major;
      } else {
        do {
          Tick(c, xb, y, xb - 10, y);
          y -= minor, v += minorV;
        } while (cls(v) != 0 && y >= 0);
      }
    }
    c.TextOut(aRulerPixelW + 5, R(aCanvasH - aRulerPixelW - h - 5), ValueUnitNames[aDisplayUnit]);
  }
}

void TRastPainter::PaintXYRulers_Vect(double aRes_Mm_Pxl, double aRulerStartX_mm, double aRulerStartY_mm,
                                      TCanvas* aCanvas, float aCanvasW, float aCanvasH, int32_t aRulerPixelW,
                                      int32_t aRulerPixelH, TColor aRulerColor, uint8_t aRulerAlpha,
                                      TValueUnit aDisplayUnit, TAxisTypes rulersVisible, float aFontSize,
                                      bool aDoCanvasBeginEndScene) {
  // A scale of 1.0 makes aRes_Mm_Pxl itself the millimetres per canvas pixel.
  PaintXYRulers(1.0, aRes_Mm_Pxl, aRulerStartX_mm, aRulerStartY_mm, aCanvas, aCanvasW, aCanvasH, aRulerPixelW,
                aRulerPixelH, aRulerColor, aRulerAlpha, aDisplayUnit, rulersVisible, aFontSize, aDoCanvasBeginEndScene);
}

// Changes two of the caller's variables: rulerLength_mm is snapped to whole major ticks and
// getFloatingRulerCnvMinMax receives the drawn band. Both stay as they were when a guard returns
// early.
void TRastPainter::PaintFloatingRuler(const TRastView& aView, TPoint& rulerStartImgXY, double aRes_Mm_Pxl,
                                      double& rulerLength_mm, TRect& getFloatingRulerCnvMinMax, TCanvas* aCanvas,
                                      float aCanvasW, float aCanvasH, TValueUnit aDisplayUnit, TAxisType rulerDirection,
                                      TColor aRulerClr, uint8_t, float aFontSize, bool) {
  if (!aCanvas || rulerDirection == axsZ) return;
  if (!FinitePositive(aRes_Mm_Pxl) || !FinitePositive(aView.ScaleCanvasDivReal) || !std::isfinite(rulerLength_mm))
    return;
  TCanvas& c = *aCanvas;
  const TImageTransform identity{0, 0, 1, 1, 0, 0, 0, 0};
  TPoint o = RastViewControler->ImageToCanvasXY(identity, aView, rulerStartImgXY.X, rulerStartImgXY.Y);
  // Keeps the start at least 50 pixels, the band's thickness, from the far edges. The outer max
  // wins on a small canvas: a width of 40 gives at most -10, then 0.
  o.X = std::max(0, std::min(o.X, R(aCanvasW) - 50));
  o.Y = std::max(0, std::min(o.Y, R(aCanvasH) - 50));
  const double mpp = aRes_Mm_Pxl / aView.ScaleCanvasDivReal;
  const double u = M2dUnitSwitcher->UnitSwitchFromA2B(mpp, uMM, aDisplayUnit);
  if (!FinitePositive(u)) return;
  const TRulerTicks t = RulerTickSpacing(u);
  c.Pen.Color = aRulerClr, c.Brush.Color = aRulerClr, c.Brush.Style = bsSolid;
  const double majorMm = M2dUnitSwitcher->UnitSwitchFromA2B(t.Major, aDisplayUnit, uMM);
  // With majorMm = 5 a length of 33 becomes R(6.6) * 5 = 35, and one under half a major becomes 0.
  // Whole majors let the last tick fall on the ruler's end.
  rulerLength_mm = R(rulerLength_mm / majorMm) * majorMm;
  const double lp = rulerLength_mm / mpp;
  const double X = o.X, Y = o.Y;
  const TRect band =
      rulerDirection == axsX ? TRect{o.X, o.Y, R(X + R(lp)), R(Y + 50)} : TRect{o.X, R(Y - R(lp)), R(X + 50), o.Y};
  c.Rectangle(band);
  getFloatingRulerCnvMinMax = band;
  c.Pen.Color = c.Brush.Color = TColor(uint32_t(aRulerClr) ^ 0xFFFFFF);
  c.Font.SetSize(R(aFontSize));
  const int32_t h = c.TextHeight("0.0");
  const double total = M2dUnitSwitcher->UnitSwitchFromA2B(rulerLength_mm, uMM, aDisplayUnit);
  const double minor = t.MajorPx / 5;
  const bool minors = minor >= 5;
  const char* unitName = ValueUnitNames[aDisplayUnit];
  if (rulerDirection == axsX) {
    c.TextOut(o.X, R(Y - h), unitName);
    double x = X, v = 0;
    // The extra pixel lets the closing tick at X + lp through the strict test even if the summed x
    // has drifted slightly past it.
    const double end = X + lp + 1;
    while (x < end && x <= aCanvasW) {  // ticks past the canvas edge would not show
      Tick(c, x, Y, x, Y + 20);
      if (minors)
        for (int i = 1; i <= 4 && x + i * minor < end; ++i) Tick(c, x + i * minor, Y, x + i * minor, Y + 10);
      c.TextOut(R(x), R(Y + 50 - h), Label(v, t.Decimals));
      x += t.MajorPx, v += t.Major;
    }
    c.TextOut(R(X + lp), R(Y - h), Label(total, t.Decimals + 1));
  } else {
    c.TextOut(R(X + 50), R(Y - h), unitName);
    double y = Y, v = 0;
    const double end = Y - lp - 1;
    while (y > end && y >= -t.MajorPx) {
      Tick(c, X, y, X + 20, y);
      if (minors)
        for (int i = 1; i <= 4 && y - i * minor > end; ++i) Tick(c, X, y - i * minor, X + 10, y - i * minor);
      c.TextOut(o.X, R(y - h), Label(v, t.Decimals));
      y -= t.MajorPx, v += t.Major;
    }
    c.TextOut(R(X + 50), R(Y - lp - h), Label(total, t.Decimals + 1));
  }
}

// A positive length is kept; 0, a negative one or NaN gives a third of the canvas side along
// rulerDir, such as 0.1 mm * 900 / 3 = 30 mm. Snapping to whole ticks is left to
// PaintFloatingRuler.
double TRastPainter::Get_FloatingRulerLength(const TRastView&, TAxisType rulerDir, int32_t aCanvasW, int32_t aCanvasH,
                                             double mmPerPxlCnv, double aFloatingRulerLengthMm) {
  if (rulerDir == axsZ) return 1.0;
  if (aFloatingRulerLengthMm > 0) return aFloatingRulerLengthMm;
  return mmPerPxlCnv * (rulerDir == axsX ? aCanvasW : aCanvasH) / 3;
}

bool TRastPainter::Get_DownSizedImage(TRastView& aDnSzImgView, TBitmap* dnSzBmp, TBitmap* imgBmp, int32_t dnSzBmpW,
                                      int32_t dnSzBmpH) {
  if (!dnSzBmp) return false;
  // Sizing comes before the emptiness test, so an empty destination can be passed in and gets its
  // size here. A width or height of 0 or less keeps the present size.
  if (dnSzBmpW > 0 && dnSzBmpH > 0 && (dnSzBmp->Width() != dnSzBmpW || dnSzBmp->Height() != dnSzBmpH))
    dnSzBmp->SetSize(dnSzBmpW, dnSzBmpH);
  if (RastQueryer->IsEmpty_TBitmap(dnSzBmp) || RastQueryer->IsEmpty_TBitmap(imgBmp)) return false;
  RastViewControler->RefreshView1(aDnSzImgView, 0, 0, imgBmp->Width() - 1, imgBmp->Height() - 1, 0, 0,
                                  dnSzBmp->Width() - 1, dnSzBmp->Height() - 1);
  PaintTBitmap(nullptr, aDnSzImgView, dnSzBmp, imgBmp);
  return !RastQueryer->IsEmpty_TBitmap(dnSzBmp);
}

bool TRastPainter::Get_DownSizedImageA(TRastView& aDnSzImgView, TBitmap* dnSzBmp, TBitmap* imgBmp, int32_t dnSzBmpW) {
  // IsEmpty_TBitmap lets a bitmap with only one zero side pass, so the width is tested before it
  // is used as a divisor.
  if (RastQueryer->IsEmpty_TBitmap(imgBmp) || dnSzBmpW < 1 || imgBmp->Width() <= 0) return false;
  // Dividing as double keeps the ratio: 4000 x 3000 at width 200 gives 0.75 * 200 = 150.
  const int32_t h = R(double(imgBmp->Height()) / imgBmp->Width() * dnSzBmpW);
  return Get_DownSizedImage(aDnSzImgView, dnSzBmp, imgBmp, dnSzBmpW, h);
}
