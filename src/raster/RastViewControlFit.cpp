// The view controller's set-up, fit, zoom and pan of views, and its image transforms. Every operation
// works on a copy and stores it only when complete, so an overflow leaves the caller's view as it was.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"
#include "platform/Rounding.h"
#include "raster/RastViewControl.h"

namespace {

constexpr int32_t kTrue32 = -1;  // a 32-bit Boolean's true

// M2dQueryer decides how near to 0 a value must be to count as zero; the scale guards below rely
// on that one rule.
bool IsZero(double aValue) { return M2dQueryer->IsEqual_Float(aValue, 0); }

constexpr double kMaxSingle = std::numeric_limits<float>::max();

// A scale the fixed-scale refreshes accept: positive and a finite Single.
bool IsUsableScale(double aScale) { return aScale > 0 && aScale <= kMaxSingle && !IsZero(aScale); }

// A double as a Single, values beyond its range clamped to the largest finite one.
float ToSingle(double aValue) {
  // NaN is passed on as NaN, apart from std::clamp, because it has no place in an ordering. An
  // infinity becomes the largest finite Single of its sign.
  return std::isnan(aValue) ? std::numeric_limits<float>::quiet_NaN()
                            : static_cast<float>(std::clamp(aValue, -kMaxSingle, kMaxSingle));
}

// A pair holding a NaN stays as it is, since the comparison is then false.
template <class T>
void Order(T& aMin, T& aMax) {
  if (aMax < aMin) std::swap(aMin, aMax);
}

// (a + b) div 2 truncating toward zero; the sum cannot overflow in 64 bits.
int32_t Mid(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} + b) / 2); }

// abs(b - a) + 1; EIntOverflow when it leaves int32.
int32_t Span(int32_t a, int32_t b) {
  // The distance is taken in 64 bits, so edges at opposite ends of int32 reach the range test
  // instead of wrapping. Both edges count: 0 and 799 give 800.
  const int64_t n = (b >= a ? int64_t{b} - a : int64_t{a} - b) + 1;
  if (n > INT32_MAX) throw EIntOverflow();
  return static_cast<int32_t>(n);
}

// The canvas window (ordered), its centre and size.
void SetCanvasWindow(TRastView& r, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
  // The centre and size below need ordered edges. The parameters are copies, so a caller's swapped
  // edges stay swapped.
  Order(minX, maxX);
  Order(minY, maxY);
  r.ZCnvMinX = minX;
  r.ZCnvMinY = minY;
  r.ZCnvMaxX = maxX;
  r.ZCnvMaxY = maxY;
  r.ZCnvCX = Mid(minX, maxX);
  r.ZCnvCY = Mid(minY, maxY);
  r.ZCnvW = Span(minX, maxX);
  r.ZCnvH = Span(minY, maxY);
}

// The real window the canvas window shows about the centre (fx, fy), and its size.
void SetVisibleWindow(TRastView& r, double fx, double fy) {
  // Needs the canvas window and a non-zero scale already stored in r. A canvas of 0..800 has its
  // centre at 400; with scale 2 and fx = 400 it shows 400 - 400/2 = 200 to 600, so ZW is 401.
  const double s = r.ScaleCanvasDivReal;
  r.ZMinX = RoundToInt32(fx - (static_cast<double>(r.ZCnvCX) - r.ZCnvMinX) / s);
  r.ZMaxX = RoundToInt32(fx + (static_cast<double>(r.ZCnvMaxX) - r.ZCnvCX) / s);
  r.ZMinY = RoundToInt32(fy - (static_cast<double>(r.ZCnvCY) - r.ZCnvMinY) / s);
  r.ZMaxY = RoundToInt32(fy + (static_cast<double>(r.ZCnvMaxY) - r.ZCnvCY) / s);
  r.ZW = Span(r.ZMinX, r.ZMaxX);
  r.ZH = Span(r.ZMinY, r.ZMaxY);
}

// A scale that is zero, or becomes zero as a Single, is stored as 1, because SetVisibleWindow
// divides by it next.
void StoreScale(TRastView& r, double s) {
  r.ScaleCanvasDivReal = ToSingle(s);
  if (IsZero(r.ScaleCanvasDivReal)) r.ScaleCanvasDivReal = 1;
}

}  // namespace

// ---- Setting up ----

void TRastViewControler::InitialView(TRastView& aView) {
  TRastView r;
  // Both windows are 801 by 601 units, edges included, so the fitted scale is 801/801 = 1.
  RefreshView1(r, 0, 0, 800, 600, 0, 0, 800, 600);
  aView = r;
}

void TRastViewControler::InitialTransform(TImageTransform& aImgTransform) {
  // Clears what an earlier transform left behind; the scales then get 1, the value
  // HasTransformData reads as no scaling.
  aImgTransform = TImageTransform{};
  aImgTransform.ImgScaleX = 1.0f;
  aImgTransform.ImgScaleY = 1.0f;
}

void TRastViewControler::SetTransform1(TImageTransform& aImgTransform, double aScaleX, double aScaleY,
                                       double aRotDegree, bool aMirrorX, int32_t aShiftX, int32_t aShiftY,
                                       int32_t aRotMrCX, int32_t aRotMrCY) {
  // A zero scale stands for "not scaled": aScaleX = 0 and aScaleY = 2 are stored as 1 and 2.
  aImgTransform.ImgScaleX = ToSingle(IsZero(aScaleX) ? 1.0 : aScaleX);
  aImgTransform.ImgScaleY = ToSingle(IsZero(aScaleY) ? 1.0 : aScaleY);
  aImgTransform.ImgZRotateDegree = ToSingle(aRotDegree);
  aImgTransform.ImgMirrorX = aMirrorX ? kTrue32 : 0;
  aImgTransform.ImgShiftX = aShiftX;
  aImgTransform.ImgShiftY = aShiftY;
  aImgTransform.ImgRotMrCX = aRotMrCX;
  aImgTransform.ImgRotMrCY = aRotMrCY;
}

// Moves the rotation and mirror centre alone; the angle, mirror, scales and shifts keep their
// values.
void TRastViewControler::SetTransform2(TImageTransform& aImgTransform, int32_t aRotMrDatumnX, int32_t aRotMrDatumnY) {
  aImgTransform.ImgRotMrCX = aRotMrDatumnX;
  aImgTransform.ImgRotMrCY = aRotMrDatumnY;
}

bool TRastViewControler::HasTransformData(const TImageTransform& aImgTransform) {
  const TImageTransform& t = aImgTransform;
  // The rotation and mirror centre is not tested, so a transform that differs only there counts as
  // empty. The angle is compared as stored, so 360 degrees counts as data.
  return !IsZero(t.ImgZRotateDegree) || t.ImgMirrorX != 0 || !M2dQueryer->IsEqual_Float(t.ImgScaleX, 1) ||
         !M2dQueryer->IsEqual_Float(t.ImgScaleY, 1) || t.ImgShiftX != 0 || t.ImgShiftY != 0;
}

// Folds the image's angle, mirror, shift and scale into a copy of the view. With the centre at
// (400, 300), no angles or mirror, a shift of (10, 20) and ImgScaleX = 2, the centre becomes (390,
// 280), then (195, 140), and the scale doubles.
TRastView TRastViewControler::Merge_TRastView_TImageTransForm0(const TImageTransform& aImgTransform,
                                                               const TRastView& aView) {
  TRastView r = aView;
  if (!HasTransformData(aImgTransform)) return r;
  const TImageTransform& t = aImgTransform;

  double viewDeg = aView.ViewDegree, imgDeg = t.ImgZRotateDegree;
  M2dManager->RegularDegree_Float(viewDeg);
  M2dManager->RegularDegree_Float(imgDeg);
  double deg = viewDeg + imgDeg;
  M2dManager->RegularDegree_Float(deg);
  r.ViewDegree = ToSingle(deg);

  double sx = t.ImgShiftX, sy = t.ImgShiftY;
  if (t.ImgMirrorX != 0) {
    // Two mirrors cancel, so the flag is toggled rather than set. The shift's x is reflected about
    // the view's centre to match: 2 * 400 - 10 = 790.
    r.ViewMirrorX = aView.ViewMirrorX != 0 ? 0 : kTrue32;
    sx = 2.0 * aView.ZCX - sx;
  }
  // Uses the combined angle, so r.ViewDegree must be stored before this step.
  if (!IsZero(r.ViewDegree))
    M2dManager->RotateXY_Degree(aView.ZCX, aView.ZCY, sx, sy, -static_cast<double>(r.ViewDegree), sx, sy);
  TPoint c{CheckedSub(aView.ZCX, RoundToInt32(sx)), CheckedSub(aView.ZCY, RoundToInt32(sy))};
  ViewAt(r, c);

  double f = 1;
  double scale = aView.ScaleCanvasDivReal;
  // With a zero ImgScaleX, f stays 1 and the view's scale is kept, so the division below has a
  // usable divisor.
  if (!IsZero(t.ImgScaleX)) {
    f = t.ImgScaleX;
    scale = aView.ScaleCanvasDivReal * static_cast<double>(t.ImgScaleX);
  }
  c = TPoint{RoundToInt32(c.X / f), RoundToInt32(c.Y / f)};
  RefreshView4(r, scale);
  // Turns the new centre about the origin by the angle the view had before the merge, not by the
  // combined one.
  if (!IsZero(aView.ViewDegree)) {
    double x = c.X, y = c.Y;
    M2dManager->RotateXY_Degree(0, 0, x, y, aView.ViewDegree, x, y);
    c = M2dManager->TFPoint_To_TPoint(TFPoint{x, y});
  }
  // RefreshView4 set the window's size; this call keeps that size and moves it to the final
  // centre.
  ViewAt(r, c);
  return r;
}

// ---- Refreshing ----

void TRastViewControler::RefreshView1(TRastView& aView, int32_t aVMinX, int32_t aVMinY, int32_t aVMaxX, int32_t aVMaxY,
                                      int32_t aCnvMinX, int32_t aCnvMinY, int32_t aCnvMaxX, int32_t aCnvMaxY) {
  Order(aVMinX, aVMaxX);
  Order(aVMinY, aVMaxY);
  // Window sizes in 64 bits: only their ratio is used.
  const double w = std::max<int64_t>(int64_t{aVMaxX} - aVMinX + 1, 1);
  const double h = std::max<int64_t>(int64_t{aVMaxY} - aVMinY + 1, 1);
  // Starting from a copy carries the view's angle and mirror over. The V fields keep the window
  // asked for, while the Z fields get what the canvas really shows.
  TRastView r = aView;
  r.VMinX = aVMinX;
  r.VMinY = aVMinY;
  r.VMaxX = aVMaxX;
  r.VMaxY = aVMaxY;
  SetCanvasWindow(r, aCnvMinX, aCnvMinY, aCnvMaxX, aCnvMaxY);
  r.ZCX = Mid(aVMinX, aVMaxX);
  r.ZCY = Mid(aVMinY, aVMaxY);
  const double cw = r.ZCnvW, ch = r.ZCnvH;
  // Takes the smaller of cw/w and ch/h, so the whole window fits. For a canvas of 800 by 600 and a
  // window of 1000 by 500, 1.33 <= 2 picks 800/1000 = 0.8, and the height needs only 400 of the
  // 600 pixels.
  StoreScale(r, !(cw / ch <= w / h) ? ch / h : cw / w);
  SetVisibleWindow(r, r.ZCX, r.ZCY);
  aView = r;
}

void TRastViewControler::RefreshView1(TRastView& aView, int32_t aVMinX, int32_t aVMinY, int32_t aVMaxX, int32_t aVMaxY,
                                      float aCnvMinX, float aCnvMinY, float aCnvMaxX, float aCnvMaxY) {
  // The canvas edges are rounded before the size is taken: 0.4 and 799.6 become 0 and 800, a width
  // of 801.
  RefreshView1(aView, aVMinX, aVMinY, aVMaxX, aVMaxY, RoundToInt32(aCnvMinX), RoundToInt32(aCnvMinY),
               RoundToInt32(aCnvMaxX), RoundToInt32(aCnvMaxY));
}

void TRastViewControler::RefreshView1_FloatIn(TRastView& aView, double aVMinX, double aVMinY, double aVMaxX,
                                              double aVMaxY, int32_t aCnvMinX, int32_t aCnvMinY, int32_t aCnvMaxX,
                                              int32_t aCnvMaxY) {
  Order(aVMinX, aVMaxX);
  Order(aVMinY, aVMaxY);
  const double fx = (aVMinX + aVMaxX) / 2, fy = (aVMinY + aVMaxY) / 2;
  // The added 1 widens the window by half a unit on each side: 0.2..9.8 gives fx = 5 and w = 10.6,
  // so V runs from -0.3 to 10.3, stored as 0 and 10.
  double w = std::abs(aVMaxX - aVMinX) + 1, h = std::abs(aVMaxY - aVMinY) + 1;
  // Written as a negation so that a NaN size is replaced too.
  if (!(w > 0)) w = 1;
  if (!(h > 0)) h = 1;
  TRastView r = aView;
  r.VMinX = RoundToInt32(fx - w / 2);
  r.VMaxX = RoundToInt32(fx + w / 2);
  r.VMinY = RoundToInt32(fy - h / 2);
  r.VMaxY = RoundToInt32(fy + h / 2);
  SetCanvasWindow(r, aCnvMinX, aCnvMinY, aCnvMaxX, aCnvMaxY);
  r.ZCX = RoundToInt32(fx);
  r.ZCY = RoundToInt32(fy);
  const double cw = r.ZCnvW, ch = r.ZCnvH;
  StoreScale(r, w / h >= cw / ch ? cw / w : ch / h);
  // Passes the unrounded centre, so the visible edges are rounded once; ZCX and ZCY hold the
  // rounded one.
  SetVisibleWindow(r, fx, fy);
  aView = r;
}

void TRastViewControler::RefreshView2(TRastView& aView, int32_t aVMinX, int32_t aVMinY, int32_t aVMaxX,
                                      int32_t aVMaxY) {
  RefreshView1(aView, aVMinX, aVMinY, aVMaxX, aVMaxY, aView.ZCnvMinX, aView.ZCnvMinY, aView.ZCnvMaxX, aView.ZCnvMaxY);
}

void TRastViewControler::RefreshView2A(TRastView& aView, double aVMinX, double aVMinY, double aVMaxX, double aVMaxY) {
  RefreshView2(aView, RoundToInt32(aVMinX), RoundToInt32(aVMinY), RoundToInt32(aVMaxX), RoundToInt32(aVMaxY));
}

void TRastViewControler::RefreshView3(TRastView& aView, int32_t aCnvMinX, int32_t aCnvMinY, int32_t aCnvMaxX,
                                      int32_t aCnvMaxY) {
  // Refits the V window, not the visible one, so repeated canvas resizes do not widen the view
  // step by step.
  RefreshView1(aView, aView.VMinX, aView.VMinY, aView.VMaxX, aView.VMaxY, aCnvMinX, aCnvMinY, aCnvMaxX, aCnvMaxY);
}

void TRastViewControler::RefreshView4(TRastView& aView, double aCnvDivRealScale) {
  if (!IsUsableScale(aCnvDivRealScale)) return;
  const int32_t hw = RoundToInt32((static_cast<double>(aView.ZCnvMaxX) - aView.ZCnvMinX + 1) / aCnvDivRealScale / 2);
  const int32_t hh = RoundToInt32((static_cast<double>(aView.ZCnvMaxY) - aView.ZCnvMinY + 1) / aCnvDivRealScale / 2);
  TRastView r = aView;
  // Edges equally far from the centre make RefreshView1 find the same ZCX and ZCY again.
  RefreshView2(r, CheckedSub(r.ZCX, hw), CheckedSub(r.ZCY, hh), CheckedAdd(r.ZCX, hw), CheckedAdd(r.ZCY, hh));
  // The fit works from whole units and can miss the scale slightly: 800 pixels at scale 2 give hw
  // = 200, a window of 401 units and a fitted 800/401, about 1.995. The asked scale is therefore
  // put back.
  r.ScaleCanvasDivReal = static_cast<float>(aCnvDivRealScale);
  aView = r;
}

void TRastViewControler::RefreshView5(TRastView& aView, double aCnvDivRealScale, int32_t aCnvW, int32_t aCnvH,
                                      const TPoint* PViewCXY) {
  if (!IsUsableScale(aCnvDivRealScale)) return;
  const double w = aCnvW / aCnvDivRealScale, h = aCnvH / aCnvDivRealScale;
  // Without a centre the window starts at the real origin; with one it lies half on each side.
  int32_t minX = 0, minY = 0, maxX, maxY;
  if (PViewCXY != nullptr) {
    minX = RoundToInt32(PViewCXY->X - w / 2);
    maxX = RoundToInt32(PViewCXY->X + w / 2);
    minY = RoundToInt32(PViewCXY->Y - h / 2);
    maxY = RoundToInt32(PViewCXY->Y + h / 2);
  } else {
    maxX = RoundToInt32(w);
    maxY = RoundToInt32(h);
  }
  TRastView r = aView;
  // Inclusive edges 0 and aCnvW - 1 make the canvas aCnvW pixels wide. The fit's scale is replaced
  // afterwards, as in RefreshView4.
  RefreshView1(r, minX, minY, maxX, maxY, 0, 0, CheckedSub(aCnvW, 1), CheckedSub(aCnvH, 1));
  r.ScaleCanvasDivReal = static_cast<float>(aCnvDivRealScale);
  aView = r;
}

void TRastViewControler::RefreshView6(TRastView& aView, const TRastView& aRefView) {
  const TPoint c = aRefView.ZCXY;  // aRefView may be aView itself
  RefreshView5(aView, aRefView.ScaleCanvasDivReal, aView.ZCnvW, aView.ZCnvH, &c);
}

// ---- Navigation ----

void TRastViewControler::ViewAt(TRastView& aView, const TPoint& rlXY) {
  // ZW and ZH are kept, so a move never changes the scale: a ZW of 801 puts the edges 400 units
  // either side of the new centre.
  const int32_t hw = aView.ZW / 2, hh = aView.ZH / 2;
  TRastView r = aView;
  r.ZCX = rlXY.X;
  r.ZCY = rlXY.Y;
  r.ZMinX = CheckedSub(r.ZCX, hw);
  r.ZMaxX = CheckedAdd(r.ZCX, hw);
  r.ZMinY = CheckedSub(r.ZCY, hh);
  r.ZMaxY = CheckedAdd(r.ZCY, hh);
  // The V window follows the move; otherwise the next RefreshView3 would refit the place left
  // behind.
  r.VMinX = r.ZMinX;
  r.VMinY = r.ZMinY;
  r.VMaxX = r.ZMaxX;
  r.VMaxY = r.ZMaxY;
  aView = r;
}

void TRastViewControler::ViewLeft(TRastView& aView, double aStepRatio) {
  // The step is a share of the visible width: a ZW of 801 and a ratio of 0.25 move the centre 200
  // units.
  ViewAt(aView, TPoint{CheckedSub(aView.ZCX, RoundToInt32(aView.ZW * aStepRatio)), aView.ZCY});
}

void TRastViewControler::ViewRight(TRastView& aView, double aStepRatio) {
  ViewAt(aView, TPoint{CheckedAdd(aView.ZCX, RoundToInt32(aView.ZW * aStepRatio)), aView.ZCY});
}

void TRastViewControler::ViewUp(TRastView& aView, double aStepRatio) {
  ViewAt(aView, TPoint{aView.ZCX, CheckedSub(aView.ZCY, RoundToInt32(aView.ZH * aStepRatio))});
}

void TRastViewControler::ViewDown(TRastView& aView, double aStepRatio) {
  ViewAt(aView, TPoint{aView.ZCX, CheckedAdd(aView.ZCY, RoundToInt32(aView.ZH * aStepRatio))});
}

void TRastViewControler::ViewLimit(TRastView& aView, int32_t aMinX, int32_t aMinY, int32_t aMaxX, int32_t aMaxY) {
  // std::clamp needs its low bound first. Only the centre is limited, so the window may still
  // reach half its size beyond the limits.
  Order(aMinX, aMaxX);
  Order(aMinY, aMaxY);
  ViewAt(aView, TPoint{std::clamp(aView.ZCX, aMinX, aMaxX), std::clamp(aView.ZCY, aMinY, aMaxY)});
}

namespace {

// Scales about the unchanged centres, then fits the window the canvas would show back into the canvas.
// A window that would leave the 32-bit plane leaves the view as it was.
void Zoom(TRastViewControler& aCtl, TRastView& aView, double aFactor) {
  TRastView r = aView;
  // Set before the mappings below, which read the scale from r. RefreshView2 then derives the
  // final scale from whole-unit edges, so it can differ a little from this product.
  r.ScaleCanvasDivReal = ToSingle(r.ScaleCanvasDivReal * aFactor);
  try {
    const int32_t minX = aCtl.CanvasToRealX(r, 0), minY = aCtl.CanvasToRealY(r, 0);
    const int32_t maxX = aCtl.CanvasToRealX(r, CheckedSub(r.ZCnvW, 1));
    const int32_t maxY = aCtl.CanvasToRealY(r, CheckedSub(r.ZCnvH, 1));
    aCtl.RefreshView2(r, minX, minY, maxX, maxY);
  } catch (const ERangeError&) {
    return;
  } catch (const EIntOverflow&) {
    return;
  }
  aView = r;
}

}  // namespace

void TRastViewControler::ViewZoomIn(TRastView& aView) {
  // With fewer than five real units showing either way, the view is left alone.
  if (aView.ZW < 5 || aView.ZH < 5) return;
  Zoom(*this, aView, 1.2);
}

// The two factors are not inverses: one step in and one out leave about 1.2 * 0.8 = 0.96 of the
// scale.
void TRastViewControler::ViewZoomOut(TRastView& aView) {
  // No size test here: a view magnified down to a few real units must still be able to zoom out.
  Zoom(*this, aView, 0.8);
}
