/*
 * Builds, converts, normalises, combines and rotates the 2D library's points and rectangles
 * through the shared M2dManager object. Free-angle turns pass from degrees to radians to a cosine
 * and sine, and end in RotateXY. Whole-degree turns and the Quick functions read the tables filled
 * by M2dGVariableStartup, which must have run first. The rotations work in locals before they
 * write, so an output may be the same variable as an input. Floating rectangles normally carry the
 * larger Y in Top, whereas RegularMinMax_MinTopLeft gives integer ones the smaller.
 */
#include "math2d/M2dManage.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "math2d/M2dGVariable.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "platform/Rounding.h"

TM2dManager* M2dManager = nullptr;

namespace {

constexpr long double kRadPerDegree = 0.017453292519943295769L;
constexpr long double kDegreePerRad = 57.295779513082320873L;
constexpr long double kTwoPi = 6.283185307179586477L;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Beyond this many turns the angle is reduced by a remainder first instead of turn by turn. For degrees
// both give the same bits (each whole-turn step is exact); the loop stays for the ordinary range.
constexpr double kTurnLoopLimit = 1024;

}  // namespace

void TAbstractM2dManager::Test(int32_t /*iVal*/) { throw EAbstractError(); }

// ---- Builders ----

TFPoint TM2dManager::FPoint(double x, double y) { return TFPoint{x, y}; }

TFPoint TM2dManager::FPoint_Double(double x, double y) { return TFPoint{x, y}; }

TFPoint TM2dManager::FPoint(int32_t x, int32_t y) { return TFPoint{static_cast<double>(x), static_cast<double>(y)}; }

TFPoint TM2dManager::FPoint(const TPoint& xy) { return FPoint(xy.X, xy.Y); }

// With aDoCheck the sides are put in order, Left the smaller X and Top the larger Y: (5, 1, 2, 8)
// becomes Left 2, Top 8, Right 5, Bottom 1. Without it the values are stored as given, in whatever
// order they come.
TFRect TM2dManager::FRect(double aLeft, double aTop, double aRight, double aBottom, bool aDoCheck) {
  TFRect r{aLeft, aTop, aRight, aBottom};
  if (!aDoCheck) return r;
  if (aLeft <= aRight) {
    r.Left = aLeft;
    r.Right = aRight;
  } else if (aLeft > aRight) {
    r.Left = aRight;
    r.Right = aLeft;
  } else {
    // Reached only when a side is NaN, since both comparisons above are then false. Both sides
    // take aLeft, so a NaN aRight collapses the width to zero and a NaN aLeft makes both NaN.
    r.Left = aLeft;
    r.Right = aLeft;
  }
  if (aTop >= aBottom) {
    r.Top = aTop;
    r.Bottom = aBottom;
  } else if (aTop < aBottom) {
    r.Top = aBottom;
    r.Bottom = aTop;
  } else {
    r.Top = aTop;
    r.Bottom = aTop;
  }
  return r;
}

TFRect TM2dManager::FRect(const TRect& aRect) { return TRect_To_TFRect(aRect); }

// Takes two opposite corners in any order: (4, 1) and (1, 3) give Left 1, Right 4, Top 3, Bottom
// 1.
TFRect TM2dManager::FRect1(const TFPoint& aXY, const TFPoint& bXY) {
  TFRect r;
  r.Left = aXY.X < bXY.X ? aXY.X : bXY.X;
  r.Right = aXY.X < bXY.X ? bXY.X : aXY.X;
  r.Top = aXY.Y > bXY.Y ? aXY.Y : bXY.Y;
  r.Bottom = aXY.Y > bXY.Y ? bXY.Y : aXY.Y;
  return r;
}

TFPoint TM2dManager::Add_TFPoint(const TFPoint& aXY, const TFPoint& bXY) {
  return TFPoint{aXY.X + bXY.X, aXY.Y + bXY.Y};
}

TFPoint TM2dManager::GetDXY(const TFPoint& frXY, const TFPoint& toXY) {
  return TFPoint{toXY.X - frXY.X, toXY.Y - frXY.Y};
}

// ---- Converters ----

TPoint TM2dManager::ToTPoint(double x, double y) {
  TPoint p;
  p.X = RoundToInt32(x);
  p.Y = RoundToInt32(y);
  return p;
}

TPoint TM2dManager::ToTPoint(const TFPoint& xy) { return ToTPoint(xy.X, xy.Y); }

TPoint TM2dManager::TFPoint_To_TPoint(const TFPoint& xy) { return ToTPoint(xy.X, xy.Y); }

TFPoint TM2dManager::TPoint_To_TFPoint(const TPoint& xy) { return FPoint(xy.X, xy.Y); }

// Top and Bottom keep their roles, so a larger Y in Top stays there. Call Regular_TRect_MinTopLeft
// afterwards where the smaller one is needed. A side that does not fit int32 raises ERangeError.
TRect TM2dManager::ToTRect(const TFRect& fRect) {
  TRect r;
  r.Left = RoundToInt32(fRect.Left);
  r.Right = RoundToInt32(fRect.Right);
  r.Top = RoundToInt32(fRect.Top);
  r.Bottom = RoundToInt32(fRect.Bottom);
  return r;
}

TRect TM2dManager::ToTRect(double aleft, double atop, double aright, double abottom) {
  TRect r;
  r.Left = RoundToInt32(aleft);
  r.Top = RoundToInt32(atop);
  r.Right = RoundToInt32(aright);
  r.Bottom = RoundToInt32(abottom);
  return r;
}

TRect TM2dManager::TFRect_To_TRect(const TFRect& afRect) {
  return ToTRect(afRect.Left, afRect.Top, afRect.Right, afRect.Bottom);
}

TFRect TM2dManager::TRect_To_TFRect(const TRect& iRect) {
  return TFRect{static_cast<double>(iRect.Left), static_cast<double>(iRect.Top), static_cast<double>(iRect.Right),
                static_cast<double>(iRect.Bottom)};
}

TRectF TM2dManager::TFRect_To_TRectF(const TFRect& afRect) {
  return TRectF{static_cast<float>(afRect.Left), static_cast<float>(afRect.Top), static_cast<float>(afRect.Right),
                static_cast<float>(afRect.Bottom)};
}

// A float holds 24 significant bits, so whole numbers beyond 16,777,216 can change: 16,777,217
// becomes 16,777,216.
TRectF TM2dManager::TRect_To_TRectF(const TRect& iRect) {
  return TRectF{static_cast<float>(iRect.Left), static_cast<float>(iRect.Top), static_cast<float>(iRect.Right),
                static_cast<float>(iRect.Bottom)};
}

// ---- Normalisers and rectangle algebra ----

void TM2dManager::RegularMinMax(double& aMinX, double& aMinY, double& aMaxX, double& aMaxY) {
  // The negated test also swaps when either value is NaN, because the comparison inside is then
  // false.
  if (!(aMaxX >= aMinX)) std::swap(aMinX, aMaxX);
  if (!(aMaxY >= aMinY)) std::swap(aMinY, aMaxY);
}

void TM2dManager::RegularMinMax_MinTopLeft(int32_t& aLeft_Min, int32_t& aTop_Min, int32_t& aRight_Max,
                                           int32_t& aBottom_Max) {
  if (aRight_Max < aLeft_Min) std::swap(aLeft_Min, aRight_Max);
  if (aBottom_Max < aTop_Min) std::swap(aTop_Min, aBottom_Max);
}

void TM2dManager::Regular_TRect_MinTopLeft(TRect& aRect) {
  RegularMinMax_MinTopLeft(aRect.Left, aRect.Top, aRect.Right, aRect.Bottom);
}

// blMinLeftBottom picks the vertical order: true leaves the larger Y in Top, false leaves it in
// Bottom. Left becomes the smaller X in both cases.
void TM2dManager::Regular_TFRect(TFRect& aRect, bool blMinLeftBottom) {
  if (!(aRect.Right >= aRect.Left)) std::swap(aRect.Left, aRect.Right);
  if (blMinLeftBottom) {
    // The isnan tests make a NaN swap this pair too, as the negated comparisons do on the other
    // paths.
    if (aRect.Bottom > aRect.Top || std::isnan(aRect.Bottom) || std::isnan(aRect.Top))
      std::swap(aRect.Top, aRect.Bottom);
  } else {
    if (!(aRect.Bottom >= aRect.Top)) std::swap(aRect.Top, aRect.Bottom);
  }
}

// Accepts sides in any order. Rectangles that do not meet give a reversed result: X ranges 0 to 2
// and 5 to 7 give Left 5 and Right 2. Test for Left > Right or Bottom > Top before normalising,
// since Regular_TFRect would turn the gap into a rectangle that looks real.
TFRect TM2dManager::FRect_And(const TFRect& aRect, const TFRect& bRect) {
  const double aMinX = std::fmin(aRect.Left, aRect.Right), aMaxX = std::fmax(aRect.Left, aRect.Right);
  const double aMinY = std::fmin(aRect.Top, aRect.Bottom), aMaxY = std::fmax(aRect.Top, aRect.Bottom);
  const double bMinX = std::fmin(bRect.Left, bRect.Right), bMaxX = std::fmax(bRect.Left, bRect.Right);
  const double bMinY = std::fmin(bRect.Top, bRect.Bottom), bMaxY = std::fmax(bRect.Top, bRect.Bottom);
  TFRect r;
  r.Left = std::fmax(aMinX, bMinX);
  r.Right = std::fmin(aMaxX, bMaxX);
  r.Bottom = std::fmax(aMinY, bMinY);
  r.Top = std::fmin(aMaxY, bMaxY);
  return r;
}

// Gives the box around both rectangles, including any gap between them: X ranges 0 to 2 and 5 to 7
// give 0 to 7. fmin and fmax pass over a NaN when the other value is a number.
TFRect TM2dManager::FRect_Or(const TFRect& aRect, const TFRect& bRect) {
  TFRect r;
  r.Left = std::fmin(std::fmin(aRect.Left, aRect.Right), std::fmin(bRect.Left, bRect.Right));
  r.Right = std::fmax(std::fmax(aRect.Left, aRect.Right), std::fmax(bRect.Left, bRect.Right));
  r.Bottom = std::fmin(std::fmin(aRect.Top, aRect.Bottom), std::fmin(bRect.Top, bRect.Bottom));
  r.Top = std::fmax(std::fmax(aRect.Top, aRect.Bottom), std::fmax(bRect.Top, bRect.Bottom));
  return r;
}

// Each side is mirrored but keeps its name, so an ordered rectangle comes back reversed: Left 1
// and Right 3 about cX 5 become Left 9 and Right 7. Regular_TFRect restores the order.
void TM2dManager::MirrorX_TFRect(double cX, const TFRect& aRect, TFRect& nRect) {
  TFRect r = aRect;
  r.Left = 2 * cX - aRect.Left;
  r.Right = 2 * cX - aRect.Right;
  nRect = r;
}

// ---- Angles ----

double TM2dManager::DegreeToRadian(double aDegree) { return static_cast<double>(aDegree * kRadPerDegree); }

double TM2dManager::RadianToDegree(double aRadian) { return static_cast<double>(aRadian * kDegreePerRad); }

void TM2dManager::RegularDegree_Float(double& aDegree) {
  double a = aDegree;
  // Infinity and NaN must leave here. Neither is ever below 360 after a subtraction, and negative
  // infinity stays negative after an addition, so the loops below would not end.
  if (!std::isfinite(a)) {
    aDegree = kNaN;
    return;
  }
  if (std::fabs(a) > 360 * kTurnLoopLimit) {
    // fmod is exact and so is every whole-turn step below 2^56, so this equals the loop's result.
    a = std::fmod(a, 360.0);
    // fmod keeps the sign of the dividend: -400000 leaves -40, which becomes 320.
    if (a < 0)
      a = a + 360;
    else if (a == 0)
      a = 0.0;  // the loop ends on +0 from either side
  } else if (!(a < 0)) {
    while (!(a < 360)) a = a - 360;
  } else {
    while (a < 0) a = a + 360;
  }
  aDegree = a;
}

// Works for the whole int32 range without a loop: 725 gives 5 and -90 gives 270.
void TM2dManager::RegularDegree_Int(int32_t& aDegree) {
  int32_t a = aDegree % 360;
  if (a < 0) a += 360;
  aDegree = a;
}

void TM2dManager::RegularRadian(double& aRadian) {
  double a = aRadian;
  if (!std::isfinite(a)) {
    aRadian = kNaN;
    return;
  }
  // Unlike whole degrees, steps of two pi round, so the remainder and the loop may differ in the
  // last bits. Taking the remainder first bounds the number of steps, and the second loop lifts
  // the negative remainder of a negative angle.
  if (std::fabs(a) > 2 * std::numbers::pi * kTurnLoopLimit)
    a = static_cast<double>(std::fmod(static_cast<long double>(a), kTwoPi));
  while (a >= kTwoPi) a = static_cast<double>(a - kTwoPi);
  while (a < 0) a = static_cast<double>(a + kTwoPi);
  aRadian = a;
}

// ---- Rotations ----

void TM2dManager::RotateXY(double cX, double cY, double aX, double aY, double aCos, double aSin, double& nX,
                           double& nY) {
  const double dx = aX - cX;
  const double dy = aY - cY;
  // Widening the cosine and sine carries the products and the added centre in long double, so each
  // coordinate is rounded to a double once at the end. With cosine 0 and sine 1, (3, 1) about (1,
  // 1) goes to (1, 3).
  const long double c = aCos;
  const long double s = aSin;
  const double x = static_cast<double>((dx * c - dy * s) + cX);
  const double y = static_cast<double>((dy * c + dx * s) + cY);
  nX = x;
  nY = y;
}

// Cosine and sine are rounded to doubles, so a quarter turn leaves a cosine of about 6.1e-17 and
// the result can be slightly off. RotateXY_DegreeQuick avoids this for whole right angles.
void TM2dManager::RotateXY_Radian(double cX, double cY, double aX, double aY, double aRadian, double& nX, double& nY) {
  const double c = static_cast<double>(std::cos(static_cast<long double>(aRadian)));
  const double s = static_cast<double>(std::sin(static_cast<long double>(aRadian)));
  RotateXY(cX, cY, aX, aY, c, s, nX, nY);
}

void TM2dManager::RotateXY_Radian(const TFPoint& cXY, const TFPoint& aXY, double aRadian, TFPoint& nXY) {
  const TFPoint c = cXY;
  const TFPoint a = aXY;
  RotateXY_Radian(c.X, c.Y, a.X, a.Y, aRadian, nXY.X, nXY.Y);
}

void TM2dManager::RotateXY_Degree(double cX, double cY, double aX, double aY, double aDegree, double& nX, double& nY) {
  RotateXY_Radian(cX, cY, aX, aY, DegreeToRadian(aDegree), nX, nY);
}

// Right angles only swap and negate the offsets, so no table error enters. At 450 degrees, reduced
// to 90, (3, 1) about (1, 1) has offset (2, 0) and lands on (1, 3).
void TM2dManager::RotateXY_DegreeQuick(double cX, double cY, double aX, double aY, int32_t aDegree, double& nX,
                                       double& nY) {
  int32_t a = aDegree;
  RegularDegree_Int(a);
  const double dx = aX - cX;
  const double dy = aY - cY;
  double x;
  double y;
  switch (a) {
    case 90:
      x = -dy;
      y = dx;
      break;
    case 180:
      x = -dx;
      y = -dy;
      break;
    case 270:
      x = dy;
      y = -dx;
      break;
    default: {
      const long double c = CosTable360[a];
      const long double s = SinTable360[a];
      x = static_cast<double>(dx * c - dy * s);
      y = static_cast<double>(dy * c + dx * s);
    }
  }
  // The offset is already a double before the centre is added, so the last bit can differ from
  // RotateXY's result for the same angle.
  const double rx = x + cX;
  const double ry = y + cY;
  nX = rx;
  nY = ry;
}

void TM2dManager::RotateRect_Radian(double cx, double cy, const TFRect& aRect, double aRadian, TFRect& nRect) {
  const TFRect r = aRect;
  const double c = static_cast<double>(std::cos(static_cast<long double>(aRadian)));
  const double s = static_cast<double>(std::sin(static_cast<long double>(aRadian)));
  const double cornerX[4] = {r.Left, r.Right, r.Right, r.Left};
  const double cornerY[4] = {r.Bottom, r.Bottom, r.Top, r.Top};
  double x[4];
  double y[4];
  for (int i = 0; i < 4; ++i) RotateXY(cx, cy, cornerX[i], cornerY[i], c, s, x[i], y[i]);
  // The box starts from a turned corner, so unlike RotateRectByDegree it leaves out the unturned
  // rectangle. Turn from the original each time, because boxes of boxes grow: a square of side 2
  // turned twice by 45 degrees ends with side 4.
  TFRect box{x[0], y[0], x[0], y[0]};
  for (int i = 1; i < 4; ++i) {
    if (x[i] < box.Left) box.Left = x[i];
    if (x[i] > box.Right) box.Right = x[i];
    if (y[i] < box.Bottom) box.Bottom = y[i];
    if (y[i] > box.Top) box.Top = y[i];
  }
  nRect = box;
}

void TM2dManager::RotateRect_Degree(double cx, double cy, const TFRect& aRect, double aDegree, TFRect& nRect) {
  RotateRect_Radian(cx, cy, aRect, DegreeToRadian(aDegree), nRect);
}

// Top comes back as the larger Y even at 0 degrees: Top 0 and Bottom 4 return as Top 4 and Bottom
// 0. Regular_TRect_MinTopLeft puts the smaller one back in Top.
void TM2dManager::RotateTRect_Degree(double cx, double cy, const TRect& aRect, double aDegree, TRect& nRect) {
  TFRect f = TRect_To_TFRect(aRect);
  RotateRect_Degree(cx, cy, f, aDegree, f);
  // Field by field into the caller's rectangle: a range error keeps the fields already written.
  nRect.Left = RoundToInt32(f.Left);
  nRect.Top = RoundToInt32(f.Top);
  nRect.Right = RoundToInt32(f.Right);
  nRect.Bottom = RoundToInt32(f.Bottom);
}

// The angle is not reduced, so 360 raises ERangeError. Bring other angles into 0 to 359 with
// RegularDegree_Int first.
double TM2dManager::QuickCos(uint16_t aDegree) {
  if (aDegree > 359) throw ERangeError();
  return CosTable360[aDegree];
}

double TM2dManager::QuickSin(uint16_t aDegree) {
  if (aDegree > 359) throw ERangeError();
  return SinTable360[aDegree];
}

// At 90 and 270 degrees the table holds a huge finite number, not infinity, so a test for infinity
// will not catch them.
double TM2dManager::QuickTan(uint16_t aDegree) {
  if (aDegree > 359) throw ERangeError();
  return TanTable360[aDegree];
}

// M2dManager is null until this runs, so it must come before any call through the pointer,
// including the one in M2dManageShutdown.
void M2dManageStartup() { M2dManager = TM2dManager::Create(); }

void M2dManageShutdown() { M2dManager->Free(); }
