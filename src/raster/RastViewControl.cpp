// The view controller's mappings between canvas, real and image coordinates.
#include "raster/RastViewControl.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"
#include "platform/Rounding.h"

// Maps points, lengths and boxes between canvas, real and image coordinates. Image to real scales,
// turns, mirrors and shifts; real to canvas takes the offset from the view centre, scales, turns
// and mirrors; the opposite directions undo these steps in reverse order. The Core functions do
// this in double, and the public methods around them differ in argument types, rounding and
// whether the caller supplies sine and cosine. The mappings keep no state of their own, but they
// need M2dManager and M2dQueryer in place. RastViewControler is set by RastViewControlStartup and
// freed by RastViewControlShutdown.
TRastViewControler* RastViewControler = nullptr;

// The base has no default behaviour: both methods raise whatever the argument.
void TAbstractRastViewControler::RastViewControlerProc(int32_t) { throw EAbstractError(); }
bool TAbstractRastViewControler::RastViewControlerFunc(int32_t) { throw EAbstractError(); }

// Fields are compared exactly, without the tolerance IsZeroAngle applies, so a tiny change of
// angle already makes two views different.
bool operator==(const TRastView& a, const TRastView& b) {
  return a.ViewDegree == b.ViewDegree && a.ViewMirrorX == b.ViewMirrorX &&
         a.ScaleCanvasDivReal == b.ScaleCanvasDivReal && a.VMinMax == b.VMinMax && a.ZMinMax == b.ZMinMax &&
         a.ZWH == b.ZWH && a.ZCXY == b.ZCXY && a.ZCnvMinMax == b.ZCnvMinMax && a.ZCnvWH == b.ZCnvWH &&
         a.ZCnvCXY == b.ZCnvCXY;
}

namespace {

// A turn by an angle: skipped when the angle is 0 within the geometry tolerance.
struct TTurn {
  // The defaults are the identity turn, so code that takes Cos and Sin from a skipped turn still
  // gets usable values.
  bool On = false;
  double Cos = 1;
  double Sin = 0;
};

bool IsZeroAngle(double aDegree) { return M2dQueryer->IsEqual_Float(aDegree, 0); }

// The inverse mappings pass the negated angle, which lets one Rotate serve both directions.
TTurn Turn(double aDegree) {
  TTurn t;
  t.On = !IsZeroAngle(aDegree);
  if (t.On) {
    // The same cosine and sine the geometry library's degree rotation uses.
    const long double rad = M2dManager->DegreeToRadian(aDegree);
    t.Cos = static_cast<double>(std::cos(rad));
    t.Sin = static_cast<double>(std::sin(rad));
  }
  return t;
}

// For the _Quick methods: the angle only decides whether to turn at all, while the direction lies
// in aCos and aSin. For an inverse mapping the caller must therefore have computed them from the
// negated angle.
TTurn Turn(double aDegree, double aCos, double aSin) {
  TTurn t;
  t.On = !IsZeroAngle(aDegree);
  t.Cos = aCos;
  t.Sin = aSin;
  return t;
}

// Turns x and y in place about (cX, cY). A skipped turn leaves them exactly as they were, with no
// rounding error from a multiplication.
void Rotate(const TTurn& aTurn, double cX, double cY, double& x, double& y) {
  if (aTurn.On) M2dManager->RotateXY(cX, cY, x, y, aTurn.Cos, aTurn.Sin, x, y);
}

int32_t SaturatedNearest(double aValue, int32_t aNaNValue) {
  // NaN is caught first because std::clamp would pass it through to the rounding.
  if (std::isnan(aValue)) return aNaNValue;
  constexpr double lo = std::numeric_limits<int32_t>::min();
  constexpr double hi = std::numeric_limits<int32_t>::max();
  // Clamping before rounding keeps the value within int32: 3e9 becomes 2147483647.
  return RoundToInt32(std::clamp(aValue, lo, hi));
}

// Real offsets from the view centre (rl - ZC) to canvas.
void RealToCanvasCore(const TRastView& v, double dx, double dy, const TTurn& aTurn, double twoCX, double& x,
                      double& y) {
  // With ZCnvCX = 400 and a scale of 2, dx = 10 lands at 420, or at 800 - 420 = 380 in a mirrored
  // view.
  const double s = v.ScaleCanvasDivReal;
  x = v.ZCnvCX + dx * s;
  y = v.ZCnvCY + dy * s;
  Rotate(aTurn, v.ZCnvCX, v.ZCnvCY, x, y);
  // twoCX is twice the centre, so this reflects about the view's vertical centre line. It must
  // follow the turn: mirroring first would make a mirrored view turn the other way.
  if (v.ViewMirrorX != 0) x = twoCX - x;
}

// Undoes RealToCanvasCore from the last step to the first. aTurn must hold the negated view angle.
void CanvasToRealCore(const TRastView& v, double x, double y, const TTurn& aTurn, double twoCX, double& rx,
                      double& ry) {
  if (v.ViewMirrorX != 0) x = twoCX - x;
  Rotate(aTurn, v.ZCnvCX, v.ZCnvCY, x, y);
  const double s = v.ScaleCanvasDivReal;
  // Canvas 420 with centre 400 and scale 2 gives 10 real units right of ZCX.
  rx = v.ZCX + (x - v.ZCnvCX) / s;
  ry = v.ZCY + (y - v.ZCnvCY) / s;
}

void ImageToRealCore(const TImageTransform& t, double ix, double iy, const TTurn& aTurn, double twoCX, double& x,
                     double& y) {
  // The scale works from the image origin, not from the turning centre. ImgRotMrCX and ImgRotMrCY
  // are therefore positions in the already scaled image, before the shift. With scale 2, centre 50
  // and shift 5, a mirrored ix = 10 goes to 20, then 80, then 85.
  x = ix * t.ImgScaleX;
  y = iy * t.ImgScaleY;
  Rotate(aTurn, t.ImgRotMrCX, t.ImgRotMrCY, x, y);
  if (t.ImgMirrorX != 0) x = twoCX - x;
  x += t.ImgShiftX;
  y += t.ImgShiftY;
}

// Real offsets with the shift already taken off (rl - ImgShift) to image.
void RealToImageCore(const TImageTransform& t, double x, double y, const TTurn& aTurn, double twoCX, double& ix,
                     double& iy) {
  // The reverse of ImageToRealCore, with aTurn built from the negated angle. For the same numbers,
  // 85 less the shift is 80, mirrored back to 20, and divided by the scale gives 10.
  if (t.ImgMirrorX != 0) x = twoCX - x;
  Rotate(aTurn, t.ImgRotMrCX, t.ImgRotMrCY, x, y);
  ix = x / t.ImgScaleX;
  iy = y / t.ImgScaleY;
}

// Doubling in floating point cannot overflow, whereas the _Quick methods take the doubled centre
// as an int32.
double TwoCX(const TRastView& v) { return 2.0 * v.ZCnvCX; }
double TwoCX(const TImageTransform& t) { return 2.0 * t.ImgRotMrCX; }

// Does no clamping and has no substitute for NaN, unlike SaturatedNearest.
TPoint Nearest(double x, double y) { return TPoint{RoundToInt32(x), RoundToInt32(y)}; }

// The box of four mapped corners, minima in Left/Top, maxima in Right/Bottom.
template <class Map>
TRect MapBox(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, Map aMap) {
  // After a turn any corner can hold an extreme, so two opposite ones would not do. The result is
  // the upright box around the turned one: a square of side 100 turned by 45 degrees gives about
  // 141. Exchanged minima and maxima on input give the same box, as the corners are the same four.
  const TPoint p[4] = {aMap(minX, minY), aMap(maxX, minY), aMap(maxX, maxY), aMap(minX, maxY)};
  TRect r{p[0].X, p[0].Y, p[0].X, p[0].Y};
  for (const TPoint& q : p) {
    r.Left = std::min(r.Left, q.X);
    r.Right = std::max(r.Right, q.X);
    r.Top = std::min(r.Top, q.Y);
    r.Bottom = std::max(r.Bottom, q.Y);
  }
  return r;
}

void Unpack(const TRect& r, int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) {
  minX = r.Left;
  minY = r.Top;
  maxX = r.Right;
  maxY = r.Bottom;
}

TFRect ToFRect(const TRect& r) { return M2dManager->TRect_To_TFRect(r); }

// A float holds whole numbers exactly only up to 16777216; beyond that the last digits of a
// coordinate can be lost.
TRectF ToRectF(const TRect& r) {
  return TRectF{static_cast<float>(r.Left), static_cast<float>(r.Top), static_cast<float>(r.Right),
                static_cast<float>(r.Bottom)};
}

// Needed after a mirror or a negative scale, both of which exchange the edges.
void OrderRect(TFRect& r) {
  if (r.Right < r.Left) std::swap(r.Left, r.Right);
  if (r.Bottom < r.Top) std::swap(r.Top, r.Bottom);
}

}  // namespace

// ---- Points ----

TPoint TRastViewControler::RealToCanvasXY(const TRastView& aView, int32_t rlX, int32_t rlY) {
  double x, y;
  // The offset from the view centre is taken in int32 through CheckedSub; the TFPoint form
  // subtracts in double.
  RealToCanvasCore(aView, CheckedSub(rlX, aView.ZCX), CheckedSub(rlY, aView.ZCY), Turn(aView.ViewDegree), TwoCX(aView),
                   x, y);
  return Nearest(x, y);
}

// Rounds to whole real units before mapping, so the lost fraction is scaled up. At scale 10 with
// both centres at 0, rlX = 1.4 gives 10, not 14. RealToCanvasXY_TFPoint keeps the fraction.
TPoint TRastViewControler::RealToCanvasXYA(const TRastView& aView, double rlX, double rlY) {
  return RealToCanvasXY(aView, RoundToInt32(rlX), RoundToInt32(rlY));
}

TFPoint TRastViewControler::RealToCanvasXY_TFPoint(const TRastView& aView, double rlX, double rlY) {
  TFPoint r;
  RealToCanvasCore(aView, rlX - aView.ZCX, rlY - aView.ZCY, Turn(aView.ViewDegree), TwoCX(aView), r.X, r.Y);
  return r;
}

// The floats hold whole numbers, as the point was already rounded to canvas pixels.
TPointF TRastViewControler::RealToCanvasXY_TPointF(const TRastView& aView, int32_t rlX, int32_t rlY) {
  const TPoint p = RealToCanvasXY(aView, rlX, rlY);
  return TPointF{static_cast<float>(p.X), static_cast<float>(p.Y)};
}

// For mapping many points with one view: the caller computes the sine, the cosine and _2ViewCX
// (twice ZCnvCX) once. They must belong to the same aView, as only the angle's being zero is
// looked up there.
TPoint TRastViewControler::RealToCanvasXY_Quick(const TRastView& aView, int32_t rlX, int32_t rlY, int32_t _2ViewCX,
                                                double ViewCosTheta, double ViewSinTheta) {
  double x, y;
  RealToCanvasCore(aView, CheckedSub(rlX, aView.ZCX), CheckedSub(rlY, aView.ZCY),
                   Turn(aView.ViewDegree, ViewCosTheta, ViewSinTheta), _2ViewCX, x, y);
  return Nearest(x, y);
}

// Applies offset and scale only. It agrees with RealToCanvasXY only where the view is neither
// turned nor mirrored, and the same holds for RealToCanvasY.
int32_t TRastViewControler::RealToCanvasX(const TRastView& aView, int32_t rlX) {
  return RoundToInt32(aView.ZCnvCX + CheckedSub(rlX, aView.ZCX) * static_cast<double>(aView.ScaleCanvasDivReal));
}

int32_t TRastViewControler::RealToCanvasY(const TRastView& aView, int32_t rlY) {
  return RoundToInt32(aView.ZCnvCY + CheckedSub(rlY, aView.ZCY) * static_cast<double>(aView.ScaleCanvasDivReal));
}

TPoint TRastViewControler::CanvasToRealXY(const TRastView& aView, int32_t cnvX, int32_t cnvY) {
  double x, y;
  // The angle is negated to undo the view's turn.
  CanvasToRealCore(aView, cnvX, cnvY, Turn(-static_cast<double>(aView.ViewDegree)), TwoCX(aView), x, y);
  // A point far outside a tiny view lands beyond int32: it clamps to the edge rather than raising, so
  // a mouse position always maps to something.
  return TPoint{SaturatedNearest(x, aView.ZCX), SaturatedNearest(y, aView.ZCY)};
}

// The position is rounded to a whole canvas pixel before mapping, and NaN counts as 0.
TPoint TRastViewControler::CanvasToRealXY(const TRastView& aView, float cnvX, float cnvY) {
  return CanvasToRealXY(aView, SaturatedNearest(cnvX, 0), SaturatedNearest(cnvY, 0));
}

// Neither rounds nor clamps, so a far point keeps its true value even beyond int32.
TFPoint TRastViewControler::CanvasToRealXY_TFPoint(const TRastView& aView, double cnvX, double cnvY) {
  TFPoint r;
  CanvasToRealCore(aView, cnvX, cnvY, Turn(-static_cast<double>(aView.ViewDegree)), TwoCX(aView), r.X, r.Y);
  return r;
}

// Expects the cosine and sine of the negated view angle. Unlike CanvasToRealXY it does not clamp
// far points to the int32 edges.
TPoint TRastViewControler::CanvasToRealXY_Quick(const TRastView& aView, int32_t cnvX, int32_t cnvY, int32_t _2ViewCX,
                                                double ViewReverseCosTheta, double ViewReverseSinTheta) {
  double x, y;
  CanvasToRealCore(aView, cnvX, cnvY, Turn(aView.ViewDegree, ViewReverseCosTheta, ViewReverseSinTheta), _2ViewCX, x, y);
  return Nearest(x, y);
}

// Ignores turn and mirror, as RealToCanvasX does. cnvX is widened to double first, so the
// difference cannot overflow int32.
int32_t TRastViewControler::CanvasToRealX(const TRastView& aView, int32_t cnvX) {
  return RoundToInt32(aView.ZCX + (static_cast<double>(cnvX) - aView.ZCnvCX) / aView.ScaleCanvasDivReal);
}

int32_t TRastViewControler::CanvasToRealY(const TRastView& aView, int32_t cnvY) {
  return RoundToInt32(aView.ZCY + (static_cast<double>(cnvY) - aView.ZCnvCY) / aView.ScaleCanvasDivReal);
}

// rlX and rlY are image coordinates here; the result is the real position.
TPoint TRastViewControler::ImageToRealXY(const TImageTransform& aImgTransform, int32_t rlX, int32_t rlY) {
  double x, y;
  ImageToRealCore(aImgTransform, rlX, rlY, Turn(aImgTransform.ImgZRotateDegree), TwoCX(aImgTransform), x, y);
  return Nearest(x, y);
}

TPoint TRastViewControler::RealToImageXY(const TImageTransform& aImgTransform, int32_t rlX, int32_t rlY) {
  // The shift was added last on the way to real, so it comes off first.
  double x, y;
  RealToImageCore(aImgTransform, CheckedSub(rlX, aImgTransform.ImgShiftX), CheckedSub(rlY, aImgTransform.ImgShiftY),
                  Turn(-static_cast<double>(aImgTransform.ImgZRotateDegree)), TwoCX(aImgTransform), x, y);
  return Nearest(x, y);
}

TPoint TRastViewControler::ImageToCanvasXY(const TImageTransform& aImgTransform, const TRastView& aView, int32_t rlX,
                                           int32_t rlY) {
  // Rounds once, at the end. Going through ImageToRealXY and RealToCanvasXY would also round to
  // whole real units in between, which at scale 10 can move the point by 5 canvas pixels.
  const TFPoint p = ImageToCanvasXY_TFPoint(aImgTransform, aView, rlX, rlY);
  return Nearest(p.X, p.Y);
}

TFPoint TRastViewControler::ImageToCanvasXY_TFPoint(const TImageTransform& aImgTransform, const TRastView& aView,
                                                    double rlX, double rlY) {
  double x, y;
  ImageToRealCore(aImgTransform, rlX, rlY, Turn(aImgTransform.ImgZRotateDegree), TwoCX(aImgTransform), x, y);
  TFPoint r;
  RealToCanvasCore(aView, x - aView.ZCX, y - aView.ZCY, Turn(aView.ViewDegree), TwoCX(aView), r.X, r.Y);
  return r;
}

// _2CX, CosTheta and SinTheta belong to the image transform, the three values with View in their
// names to the view. ImageToCanvasMinMax shows how to prepare them.
TPoint TRastViewControler::ImageToCanvasXY_Quick(const TImageTransform& aImgTransform, const TRastView& aView,
                                                 int32_t rlX, int32_t rlY, int32_t _2CX, double CosTheta,
                                                 double SinTheta, int32_t _2ViewCX, double ViewCosTheta,
                                                 double ViewSinTheta) {
  double x, y;
  ImageToRealCore(aImgTransform, rlX, rlY, Turn(aImgTransform.ImgZRotateDegree, CosTheta, SinTheta), _2CX, x, y);
  // The offsets are passed by value, so x and y can receive the canvas result.
  RealToCanvasCore(aView, x - aView.ZCX, y - aView.ZCY, Turn(aView.ViewDegree, ViewCosTheta, ViewSinTheta), _2ViewCX, x,
                   y);
  return Nearest(x, y);
}

TPoint TRastViewControler::CanvasToImageXY(const TRastView& aView, const TImageTransform& aImgTransform, int32_t cnvX,
                                           int32_t cnvY) {
  double x, y;
  CanvasToRealCore(aView, cnvX, cnvY, Turn(-static_cast<double>(aView.ViewDegree)), TwoCX(aView), x, y);
  // The real position goes on unrounded and unclamped into the second inverse mapping.
  RealToImageCore(aImgTransform, x - aImgTransform.ImgShiftX, y - aImgTransform.ImgShiftY,
                  Turn(-static_cast<double>(aImgTransform.ImgZRotateDegree)), TwoCX(aImgTransform), x, y);
  return Nearest(x, y);
}

// Both pairs of cosine and sine must come from negated angles, as CanvasToImageMinMax prepares
// them.
TPoint TRastViewControler::CanvasToImageXY_Quick(const TRastView& aView, const TImageTransform& aImgTransform,
                                                 int32_t cnvX, int32_t cnvY, int32_t _2CX, double ReverseCosTheta,
                                                 double ReverseSinTheta, int32_t _2ViewCX, double ViewReverseCosTheta,
                                                 double ViewReverseSinTheta) {
  double x, y;
  CanvasToRealCore(aView, cnvX, cnvY, Turn(aView.ViewDegree, ViewReverseCosTheta, ViewReverseSinTheta), _2ViewCX, x, y);
  RealToImageCore(aImgTransform, x - aImgTransform.ImgShiftX, y - aImgTransform.ImgShiftY,
                  Turn(aImgTransform.ImgZRotateDegree, ReverseCosTheta, ReverseSinTheta), _2CX, x, y);
  return Nearest(x, y);
}

// ---- Lengths and deltas ----

int32_t TRastViewControler::CanvasToRealSize(const TRastView& aView, int32_t cnvSize) {
  // A length has no position or direction here, so only the scale counts.
  return RoundToInt32(cnvSize / static_cast<double>(aView.ScaleCanvasDivReal));
}

// Returns a whole number in spite of its type: 7 at scale 4 is 1.75 and comes back as 2.0.
double TRastViewControler::CanvasToRealSize_TFloat(const TRastView& aView, int32_t cnvSize) {
  return CanvasToRealSize(aView, cnvSize);
}

int32_t TRastViewControler::RealToCanvasSize(const TRastView& aView, int32_t rlSize) {
  return RoundToInt32(rlSize * static_cast<double>(aView.ScaleCanvasDivReal));
}

// Rounds twice, first the real length and then the product, so 1.4 at scale 10 gives 10.
int32_t TRastViewControler::RealToCanvasSizeA(const TRastView& aView, double rlSize) {
  return RealToCanvasSize(aView, RoundToInt32(rlSize));
}

// The value of RealToCanvasSizeA as a double, with the same double rounding.
double TRastViewControler::RealToCanvasSizeB(const TRastView& aView, double rlSize) {
  return RealToCanvasSizeA(aView, rlSize);
}

namespace {
// sign(d) * size(abs(d)), the sign of 0 being +1.
template <class Size>
int32_t SignedSize(int32_t d, Size aSize) {
  // aSize sees only non-negative lengths, so opposite deltas give exactly opposite results: at
  // scale 4, 7 gives 2 and -7 gives -2. CheckedSub does the negation because the lowest int32 has
  // no positive counterpart.
  return d < 0 ? -aSize(CheckedSub(0, d)) : aSize(d);
}
}  // namespace

// Only scales the delta. The view's turn and mirror are left out, and CanvasToImageDXY adds them.
TPoint TRastViewControler::CanvasToRealDXY(const TRastView& aView, int32_t cnvDX, int32_t cnvDY) {
  const auto size = [&](int32_t d) { return CanvasToRealSize(aView, d); };
  return TPoint{SignedSize(cnvDX, size), SignedSize(cnvDY, size)};
}

TPoint TRastViewControler::CanvasToImageDXY(const TRastView& aView, const TImageTransform* pImgTransform, int32_t cnvDX,
                                            int32_t cnvDY) {
  // The delta is already rounded to whole real units here, so a small movement in a large scale
  // vanishes: 3 pixels at scale 10 give 0.
  const TPoint d = CanvasToRealDXY(aView, cnvDX, cnvDY);
  // A delta has no position: mirrors negate it and turns go about (0, 0); the shift does not apply.
  double a = d.X, b = d.Y;
  // The order of CanvasToRealCore: the mirror first, then the turn by the negated angle.
  if (aView.ViewMirrorX != 0) a = -a;
  Rotate(Turn(-static_cast<double>(aView.ViewDegree)), 0, 0, a, b);
  // Without a transform the result stays in real units.
  if (pImgTransform != nullptr) {
    const TImageTransform& t = *pImgTransform;
    if (t.ImgMirrorX != 0) a = -a;
    Rotate(Turn(-static_cast<double>(t.ImgZRotateDegree)), 0, 0, a, b);
    // The scale comes off last, as ImageToRealCore applies it first.
    a /= t.ImgScaleX;
    b /= t.ImgScaleY;
  }
  return Nearest(a, b);
}

// ---- Bounding boxes ----

TRect TRastViewControler::RealBoxToCanvas(const TRastView& aView, const TRect& aBox) {
  // The corners are rounded to canvas pixels one by one before the box is taken.
  return MapBox(aBox.Left, aBox.Top, aBox.Right, aBox.Bottom,
                [&](int32_t x, int32_t y) { return RealToCanvasXY(aView, x, y); });
}

TRect TRastViewControler::CanvasBoxToReal(const TRastView& aView, const TRect& aBox) {
  // The corners pass through the clamping CanvasToRealXY, so a box far outside a tiny view ends at
  // the int32 edges.
  return MapBox(aBox.Left, aBox.Top, aBox.Right, aBox.Bottom,
                [&](int32_t x, int32_t y) { return CanvasToRealXY(aView, x, y); });
}

void TRastViewControler::RealToCanvasMinMax(const TRastView& aView, int32_t rlMinX, int32_t rlMinY, int32_t rlMaxX,
                                            int32_t rlMaxY, int32_t& cnvMinX, int32_t& cnvMinY, int32_t& cnvMaxX,
                                            int32_t& cnvMaxY) {
  Unpack(RealBoxToCanvas(aView, TRect{rlMinX, rlMinY, rlMaxX, rlMaxY}), cnvMinX, cnvMinY, cnvMaxX, cnvMaxY);
}

void TRastViewControler::RealToCanvasMinMax(const TRastView& aView, const TRect& rlMinMax, TRect& cnvMinMax) {
  // The box is complete before it is assigned, so input and output may be the same variable.
  cnvMinMax = RealBoxToCanvas(aView, rlMinMax);
}

void TRastViewControler::RealToCanvasMinMax(const TRastView& aView, const TFRect& rlMinMax, TRect& cnvMinMax) {
  // The real box is made whole before mapping, so fractions of its edges are lost here and in the
  // other overloads that take a TFRect.
  cnvMinMax = RealBoxToCanvas(aView, M2dManager->TFRect_To_TRect(rlMinMax));
}

void TRastViewControler::RealToCanvasMinMax(const TRastView& aView, const TFRect& rlMinMax, TFRect& cnvMinMax) {
  // The output is a TFRect for the caller's convenience only; its edges are whole canvas pixels.
  cnvMinMax = ToFRect(RealBoxToCanvas(aView, M2dManager->TFRect_To_TRect(rlMinMax)));
}

void TRastViewControler::RealToCanvasMinMax_TFRect(const TRastView& aView, const TRect& rlMinMax, TFRect& cnvMinMax) {
  cnvMinMax = ToFRect(RealBoxToCanvas(aView, rlMinMax));
}

void TRastViewControler::RealToCanvasMinMax_TRectF(const TRastView& aView, const TRect& rlMinMax, TRectF& cnvMinMax) {
  cnvMinMax = ToRectF(RealBoxToCanvas(aView, rlMinMax));
}

void TRastViewControler::RealToCanvasMinMax_TRectF1(const TRastView& aView, const TFRect& rlMinMax, TRectF& cnvMinMax) {
  cnvMinMax = ToRectF(RealBoxToCanvas(aView, M2dManager->TFRect_To_TRect(rlMinMax)));
}

void TRastViewControler::RealToCanvasMinMaxA(const TRastView& aView, double rlMinX, double rlMinY, double rlMaxX,
                                             double rlMaxY, int32_t& cnvMinX, int32_t& cnvMinY, int32_t& cnvMaxX,
                                             int32_t& cnvMaxY) {
  // Each edge is rounded to a whole real unit first, as RealToCanvasXYA does for points.
  RealToCanvasMinMax(aView, RoundToInt32(rlMinX), RoundToInt32(rlMinY), RoundToInt32(rlMaxX), RoundToInt32(rlMaxY),
                     cnvMinX, cnvMinY, cnvMaxX, cnvMaxY);
}

void TRastViewControler::CanvasToRealMinMax(const TRastView& aView, int32_t cnvMinX, int32_t cnvMinY, int32_t cnvMaxX,
                                            int32_t cnvMaxY, int32_t& rlMinX, int32_t& rlMinY, int32_t& rlMaxX,
                                            int32_t& rlMaxY) {
  Unpack(CanvasBoxToReal(aView, TRect{cnvMinX, cnvMinY, cnvMaxX, cnvMaxY}), rlMinX, rlMinY, rlMaxX, rlMaxY);
}

void TRastViewControler::CanvasToRealMinMax(const TRastView& aView, const TRect& cnvMinMax, TRect& rlMinMax) {
  rlMinMax = CanvasBoxToReal(aView, cnvMinMax);
}

void TRastViewControler::CanvasToRealMinMax_TFRect(const TRastView& aView, const TRect& cnvMinMax, TFRect& rlMinMax) {
  rlMinMax = ToFRect(CanvasBoxToReal(aView, cnvMinMax));
}

void TRastViewControler::CanvasToRealMinMax_TFRectA(const TRastView& aView, const TFRect& cnvMinMax, TFRect& rlMinMax) {
  // A fractional canvas box is made whole before mapping, and the real box that comes back has
  // whole edges too.
  rlMinMax = ToFRect(CanvasBoxToReal(aView, M2dManager->TFRect_To_TRect(cnvMinMax)));
}

void TRastViewControler::ImageToCanvasMinMax(const TImageTransform& aImgTransform, const TRastView& aView,
                                             int32_t rlMinX, int32_t rlMinY, int32_t rlMaxX, int32_t rlMaxY,
                                             int32_t& cnvMinX, int32_t& cnvMinY, int32_t& cnvMaxX, int32_t& cnvMaxY) {
  // Sines and cosines are computed once for the four corners. A skipped turn passes 1 and 0, and
  // the _Quick method skips it again by the same angle.
  const TTurn ti = Turn(aImgTransform.ImgZRotateDegree);
  const TTurn tv = Turn(aView.ViewDegree);
  // The _Quick method takes the doubled centres as int32, hence CheckedAdd instead of TwoCX.
  const int32_t twoCX = CheckedAdd(aImgTransform.ImgRotMrCX, aImgTransform.ImgRotMrCX);
  const int32_t twoViewCX = CheckedAdd(aView.ZCnvCX, aView.ZCnvCX);
  const TRect r = MapBox(rlMinX, rlMinY, rlMaxX, rlMaxY, [&](int32_t x, int32_t y) {
    return ImageToCanvasXY_Quick(aImgTransform, aView, x, y, twoCX, ti.Cos, ti.Sin, twoViewCX, tv.Cos, tv.Sin);
  });
  Unpack(r, cnvMinX, cnvMinY, cnvMaxX, cnvMaxY);
}

void TRastViewControler::CanvasToImageMinMax(const TRastView& aView, const TImageTransform& aImgTransform,
                                             int32_t cnvMinX, int32_t cnvMinY, int32_t cnvMaxX, int32_t cnvMaxY,
                                             int32_t& rlMinX, int32_t& rlMinY, int32_t& rlMaxX, int32_t& rlMaxY) {
  // Negated angles give the reverse cosines and sines that CanvasToImageXY_Quick requires;
  // positive ones would turn the box further instead of back.
  const TTurn ti = Turn(-static_cast<double>(aImgTransform.ImgZRotateDegree));
  const TTurn tv = Turn(-static_cast<double>(aView.ViewDegree));
  const int32_t twoCX = CheckedAdd(aImgTransform.ImgRotMrCX, aImgTransform.ImgRotMrCX);
  const int32_t twoViewCX = CheckedAdd(aView.ZCnvCX, aView.ZCnvCX);
  const TRect r = MapBox(cnvMinX, cnvMinY, cnvMaxX, cnvMaxY, [&](int32_t x, int32_t y) {
    return CanvasToImageXY_Quick(aView, aImgTransform, x, y, twoCX, ti.Cos, ti.Sin, twoViewCX, tv.Cos, tv.Sin);
  });
  Unpack(r, rlMinX, rlMinY, rlMaxX, rlMaxY);
}

// Follows the steps of ImageToRealCore but carries the box through them as a TFRect instead of
// mapping corners with MapBox. The edges stay in double until the end, so they are made whole only
// once.
void TRastViewControler::ImageToRealMinMax(const TImageTransform& aImgTransform, int32_t aMinX, int32_t aMinY,
                                           int32_t aMaxX, int32_t aMaxY, int32_t& rotMinX, int32_t& rotMinY,
                                           int32_t& rotMaxX, int32_t& rotMaxY) {
  const TImageTransform& t = aImgTransform;
  TFRect r;
  r.Left = aMinX * static_cast<double>(t.ImgScaleX);
  r.Top = aMinY * static_cast<double>(t.ImgScaleY);
  r.Right = aMaxX * static_cast<double>(t.ImgScaleX);
  r.Bottom = aMaxY * static_cast<double>(t.ImgScaleY);
  // The same zero test as in Turn, so a box and a point of one image skip the turn together.
  if (!IsZeroAngle(t.ImgZRotateDegree))
    M2dManager->RotateRect_Degree(t.ImgRotMrCX, t.ImgRotMrCY, r, t.ImgZRotateDegree, r);
  if (t.ImgMirrorX != 0) {
    // Mirroring exchanges the sides: about centre 50, Left 10 and Right 30 become 90 and 70, which
    // OrderRect puts back as 70 and 90.
    r.Left = 2.0 * t.ImgRotMrCX - r.Left;
    r.Right = 2.0 * t.ImgRotMrCX - r.Right;
  }
  OrderRect(r);
  r.Left += t.ImgShiftX;
  r.Right += t.ImgShiftX;
  r.Top += t.ImgShiftY;
  r.Bottom += t.ImgShiftY;
  // The only step that leaves double, done after the shift.
  const TRect out = M2dManager->TFRect_To_TRect(r);
  Unpack(out, rotMinX, rotMinY, rotMaxX, rotMaxY);
}

void TRastViewControler::RealToImageMinMax(const TImageTransform&, int32_t, int32_t, int32_t, int32_t, int32_t&,
                                           int32_t&, int32_t&, int32_t&) {
  // Nothing in the program asks for the image box of a real box; the outputs keep the caller's values.
}

// Must run before the first mapping through RastViewControler, and only once, as a second call
// would replace the pointer to the first instance.
void RastViewControlStartup() { RastViewControler = TRastViewControler::Create(); }
// No call may go through RastViewControler after this.
void RastViewControlShutdown() { RastViewControler->Free(); }
