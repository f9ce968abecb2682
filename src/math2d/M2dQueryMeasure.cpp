// Point measures, inside tests and rectangle overlap of the query service.
#include <algorithm>
#include <cmath>

#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "platform/Rounding.h"

namespace {

// Rectangle bounds by axis, whatever field holds which.
struct TBounds {
  // Low is meant to be the smaller y and High the larger, so the helpers below compare y without
  // knowing the layout.
  double Left, Right, Low, High;
};

// Widened by aTol: the smaller bounds minus, the larger plus. The layout says which y field is the larger.
TBounds Widened(const TFRect& r, double aTol, bool bTopSmallThenBottom) {
  // With Top 10, Bottom 2, aTol 1 and the flag false, Low becomes 1 and High 11. A wrong flag
  // swaps the two, and a rectangle higher than twice the tolerance then has Low above High.
  const double low = bTopSmallThenBottom ? r.Top : r.Bottom;
  const double high = bTopSmallThenBottom ? r.Bottom : r.Top;
  return TBounds{r.Left - aTol, r.Right + aTol, low - aTol, high + aTol};
}

// Overlap or touch; a NaN bound fails every comparison and so the test.
bool Overlap(const TBounds& a, const TBounds& b) {
  return a.Right >= b.Left && b.Right >= a.Left && a.High >= b.Low && b.High >= a.Low;
}

// Shared borders count as contained, so equal rectangles contain each other; a NaN bound gives
// false.
bool Contains(const TBounds& outer, const TBounds& inner) {
  return inner.Left >= outer.Left && inner.Right <= outer.Right && inner.Low >= outer.Low && inner.High <= outer.High;
}

// Valid only after Overlap has returned true, otherwise Left may exceed Right. Rectangles that
// just touch give a result of zero width or height: x ranges 0..10 and 10..20 yield Left = Right =
// 10. The flag must be the one given to Widened, so that low and high return to the fields they
// came from.
TFRect AndRect(const TBounds& a, const TBounds& b, bool bTopSmallThenBottom) {
  const double low = std::max(a.Low, b.Low);
  const double high = std::min(a.High, b.High);
  TFRect r;
  r.Left = std::max(a.Left, b.Left);
  r.Right = std::min(a.Right, b.Right);
  r.Top = bTopSmallThenBottom ? low : high;
  r.Bottom = bTopSmallThenBottom ? high : low;
  return r;
}

}  // namespace

// ---- Distances, vectors and middle points ----

double TM2dQueryer::Distance(double x1, double y1, double x2, double y2) {
  return std::sqrt(DistanceSquare0(x1, y1, x2, y2));
}

double TM2dQueryer::Distance(const TFPoint& xy1, const TFPoint& xy2) { return Distance(xy1.X, xy1.Y, xy2.X, xy2.Y); }

double TM2dQueryer::Distance_TPoint(const TPoint& xy1, const TPoint& xy2) {
  return std::sqrt(DistanceSquare(xy1, xy2));
}

// Leaves out the square root, so callers that only compare distances can compare squares instead.
double TM2dQueryer::DistanceSquare0(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  return dx * dx + dy * dy;
}

double TM2dQueryer::DistanceSquare(const TFPoint& xy1, const TFPoint& xy2) {
  return DistanceSquare0(xy1.X, xy1.Y, xy2.X, xy2.Y);
}

double TM2dQueryer::DistanceSquare(const TPoint& xy1, const TPoint& xy2) {
  // The differences are held as double before they are multiplied, since a product of integers
  // would leave the 32-bit range early: a difference of 100000 already squares to 1e10.
  const double dx = CheckedSub(xy2.X, xy1.X);
  const double dy = CheckedSub(xy2.Y, xy1.Y);
  return dx * dx + dy * dy;
}

TFPoint TM2dQueryer::Get_Vector(const TFPoint& frXY, const TFPoint& toXY) {
  return TFPoint{toXY.X - frXY.X, toXY.Y - frXY.Y};
}

// The sum of Top and Bottom is the same in either order, so no layout flag is needed here.
TFPoint TM2dQueryer::Center_TFRect(const TFRect& aMinMax) {
  return TFPoint{(aMinMax.Left + aMinMax.Right) / 2, (aMinMax.Top + aMinMax.Bottom) / 2};
}

TFPoint TM2dQueryer::MiddlePoint_TFPoint(const TFPoint& aXY, const TFPoint& bXY) {
  return TFPoint{(aXY.X + bXY.X) / 2, (aXY.Y + bXY.Y) / 2};
}

void TM2dQueryer::MiddlePoint(double sX, double sY, double eX, double eY, double& midX, double& midY) {
  const double x = (sX + eX) / 2;
  const double y = (sY + eY) / 2;
  midX = x;
  midY = y;
}

TPoint TM2dQueryer::MiddlePoint(const TPoint& sXY, const TPoint& eXY) {
  // The cast comes before the addition because the sum of two large coordinates, such as
  // 2000000000 + 2000000000, does not fit in 32 bits although their middle does.
  const double x = (static_cast<double>(sXY.X) + eXY.X) / 2;
  const double y = (static_cast<double>(sXY.Y) + eXY.Y) / 2;
  return TPoint{RoundToInt32(x), RoundToInt32(y)};
}

// Works in a frame turned by phi (radians) with its origin at the middle of the chord, finds the
// centre there, then turns and shifts it back. Two ellipses of given radii pass through two
// points, and the flags choose between their centres; only whether fA equals fS matters here. A
// zero radius or coinciding ends leave cXY as the caller had it.
void TM2dQueryer::OvalCenter_ByArcRad(TFPoint& cXY, const TFPoint& sXY, const TFPoint& eXY, double radX, double radY,
                                      double phi, double fA, double fS) {
  long double rx = std::fabs(radX);
  long double ry = std::fabs(radY);
  if (rx == 0 || ry == 0) return;
  const long double c = std::cos(static_cast<long double>(phi));
  const long double s = std::sin(static_cast<long double>(phi));
  const long double hx = (static_cast<long double>(sXY.X) - eXY.X) / 2;
  const long double hy = (static_cast<long double>(sXY.Y) - eXY.Y) / 2;
  const long double x1 = c * hx + s * hy;
  const long double y1 = c * hy - s * hx;
  const long double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  // Above 1 the radii are too short to span the chord, so both grow by the same factor until they
  // just do. For ends (0,0) and (10,0) with radius 3, lambda is 25/9, both radii become 5 and the
  // centre is the chord's middle (5,0).
  if (!(lambda <= 1)) {
    const long double k = std::sqrt(lambda);
    rx *= k;
    ry *= k;
  }
  const long double A = rx * y1;
  const long double B = ry * x1;
  const long double E = A * A + B * B;
  if (E == 0) return;
  // After the scaling above the numerator should be 0 but may round to slightly below it; fabs
  // keeps the root real.
  long double G = std::sqrt(std::fabs(((rx * ry) * (rx * ry) - E) / E));
  if (fS == fA) G = -G;
  const long double cx1 = G * A / ry;
  const long double cy1 = -G * B / rx;
  cXY.X = static_cast<double>(c * cx1 - s * cy1 + (static_cast<long double>(sXY.X) + eXY.X) / 2);
  cXY.Y = static_cast<double>(s * cx1 + c * cy1 + (static_cast<long double>(sXY.Y) + eXY.Y) / 2);
}

// With equal flags the centre's side follows from the order of the ends. Radius 5 from (0,0) to
// (6,0) gives (3,-4), and swapping the ends gives (3,4).
void TM2dQueryer::CircleCenter_ByArcRad(TFPoint& cXY, const TFPoint& sXY, const TFPoint& eXY, double rad) {
  OvalCenter_ByArcRad(cXY, sXY, eXY, rad, rad, 0, 1, 1);
}

// Projects onto the unbounded line, so the result may lie beyond either point: for (0,0) to (10,0)
// and P (13,4), t is 1.3 and N is (13,0). The two points must differ, because their squared
// distance is the divisor.
void TM2dQueryer::ClosestPointOnLineFromPoint(double x1, double y1, double x2, double y2, double Px, double Py,
                                              double& Nx, double& Ny) {
  const long double dx = static_cast<long double>(x2) - x1;
  const long double dy = static_cast<long double>(y2) - y1;
  const long double t =
      (dx * (Px - static_cast<long double>(x1)) + dy * (Py - static_cast<long double>(y1))) / (dx * dx + dy * dy);
  Nx = static_cast<double>(x1 + t * dx);
  Ny = static_cast<double>(y1 + t * dy);
}

void TM2dQueryer::ClosestPointOnSegmentFromPoint(double x1, double y1, double x2, double y2, double Px, double Py,
                                                 double& Nx, double& Ny) {
  const long double dx = static_cast<long double>(x2) - x1;
  const long double dy = static_cast<long double>(y2) - y1;
  const long double e = dx * (Px - static_cast<long double>(x1)) + dy * (Py - static_cast<long double>(y1));
  // Testing before dividing also covers a segment of zero length: e is then 0 and the start is
  // returned. A NaN takes this exit too.
  if (!(e > 0)) {
    Nx = x1;
    Ny = y1;
    return;
  }
  const long double f = dx * dx + dy * dy;
  // Past the far end the end point itself is returned, free of rounding. P (13,4) against (0,0) to
  // (10,0) has e = 130 and f = 100, so N is (10,0).
  if (!(e < f)) {
    Nx = x2;
    Ny = y2;
    return;
  }
  const long double t = e / f;
  Nx = static_cast<double>(x1 + t * dx);
  Ny = static_cast<double>(y1 + t * dy);
}

// Picks the nearer side on each axis separately, which needs no layout flag. A tie goes to Right
// and to Top.
TFPoint TM2dQueryer::GetNearRectCornerXY(const TFRect& aRect, const TFPoint& aXY) {
  TFPoint r;
  r.X = !(std::fabs(aXY.X - aRect.Right) <= std::fabs(aXY.X - aRect.Left)) ? aRect.Left : aRect.Right;
  r.Y = !(std::fabs(aXY.Y - aRect.Top) <= std::fabs(aXY.Y - aRect.Bottom)) ? aRect.Bottom : aRect.Top;
  return r;
}

// Compares the two products of the cross product u x v. Collinear vectors, including a zero
// vector, count as oCW; with y up, u (1,0) and v (0,1) give oCCW.
TRotateOrient TM2dQueryer::Orientation1(double ux, double uy, double vx, double vy) {
  return vx * uy >= ux * vy ? oCW : oCCW;
}

TRotateOrient TM2dQueryer::Orientation2(const TFPoint& CXY, const TFPoint& SXY, const TFPoint& EXY) {
  return Orientation2(CXY.X, CXY.Y, SXY.X, SXY.Y, EXY.X, EXY.Y);
}

// Judges the turn from S to E as seen from C, so swapping S and E reverses the answer unless the
// three are collinear.
TRotateOrient TM2dQueryer::Orientation2(double Cx, double Cy, double sX, double sY, double eX, double eY) {
  return Orientation1(sX - Cx, sY - Cy, eX - Cx, eY - Cy);
}

// ---- Point tests ----

bool TM2dQueryer::PointInCircle(double Px, double Py, double Cx, double Cy, double Radius, double* pDist) {
  const double d2 = DistanceSquare0(Px, Py, Cx, Cy);
  // The caller receives the squared distance, not the distance: 25 for a point 3 and 4 away from
  // the centre.
  if (pDist) *pDist = d2;
  // The rim counts as inside, and so does a NaN distance, because the test is a negated
  // comparison.
  return !(d2 > Radius * Radius);
}

bool TM2dQueryer::PointOnCircle(double Px, double Py, double Cx, double Cy, double Radius, double* pDist,
                                double aEpsilon) {
  const double d2 = DistanceSquare0(Px, Py, Cx, Cy);
  if (pDist) *pDist = d2;
  // aEpsilon applies to squares, so its effect depends on the radius: at radius 100, a point 0.01
  // off the circle already differs by about 2.
  return IsEqual_Float01(d2, Radius * Radius, aEpsilon);
}

bool TM2dQueryer::PointOnLine(double aX, double aY, double sX, double sY, double eX, double eY, double aEpsilon) {
  double tx, ty, dist, fx, fy;
  // Of the outputs only dist is used here; M2dManager must exist before the call.
  M2dManager->DistanceL2P(sX, sY, eX, eY, aX, aY, tx, ty, dist, fx, fy);
  return IsEqual_Float01(dist, 0, aEpsilon);
}

bool TM2dQueryer::PointOnSegment(double aX, double aY, double sX, double sY, double eX, double eY, double aEpsilon) {
  // A point on the segment splits it into two parts that add up to its length. aEpsilon bounds the
  // excess of that sum, not the sideways offset: 0.1 beside the middle of a segment of length 10
  // adds only about 0.002.
  return IsEqual_Float01(Distance(sX, sY, eX, eY), Distance(aX, aY, sX, sY) + Distance(aX, aY, eX, eY), aEpsilon);
}

bool TM2dQueryer::InSideTFRect(const TFPoint& aXY, const TFRect& aRect) {
  // Fixes the layout with Top as the larger y; rectangles with y growing downwards must use
  // InSideTFRect0 with false.
  return InSideTFRect0(aXY.X, aXY.Y, aRect, true);
}

// This flag has the opposite sense to bTopSmallThenBottom in the overlap tests: true means Top
// holds the larger y.
bool TM2dQueryer::InSideTFRect0(double aX, double aY, const TFRect& aRect, bool blTopBigThanBottom) {
  const double low = blTopBigThanBottom ? aRect.Bottom : aRect.Top;
  const double high = blTopBigThanBottom ? aRect.Top : aRect.Bottom;
  return aRect.Left <= aX && aX <= aRect.Right && low <= aY && aY <= high;
}

bool TM2dQueryer::InSideTFRect01(const TFRect& innRect, const TFRect& outRect, bool blTopBigThanBottom) {
  // Negated comparisons let shared borders pass, and a NaN bound as well, unlike the point test
  // above.
  const bool x = !(outRect.Left > innRect.Left) && !(innRect.Right > outRect.Right);
  if (blTopBigThanBottom) return x && !(innRect.Top > outRect.Top) && !(outRect.Bottom > innRect.Bottom);
  return x && !(outRect.Top > innRect.Top) && !(innRect.Bottom > outRect.Bottom);
}

// Integer rectangles have Top as the smaller y, and all four borders belong to the rectangle.
bool TM2dQueryer::InSideTRect(const TPoint& aXY, const TRect& aRect) {
  return aRect.Left <= aXY.X && aXY.X <= aRect.Right && aRect.Top <= aXY.Y && aXY.Y <= aRect.Bottom;
}

bool TM2dQueryer::InSideTRect(const TFPoint& aXY, const TRect& aRect) {
  // The point is compared without rounding, so x = 10.4 lies outside a Right of 10.
  return aRect.Left <= aXY.X && aXY.X <= aRect.Right && aRect.Top <= aXY.Y && aXY.Y <= aRect.Bottom;
}

bool TM2dQueryer::InSideTRect01(const TRect& innRect, const TRect& outRect) {
  return outRect.Left <= innRect.Left && innRect.Right <= outRect.Right && outRect.Top <= innRect.Top &&
         innRect.Bottom <= outRect.Bottom;
}

bool TM2dQueryer::InSide_Circle(const TFPoint& aXY, const TFPoint& aCXY, double aRad) {
  return PointInCircle(aXY.X, aXY.Y, aCXY.X, aCXY.Y, aRad, nullptr);
}

bool TM2dQueryer::Inside_ThickLine(const TFPoint& aXY, const TFPoint& aSXY, const TFPoint& aEXY, double aRad) {
  double tx, ty, dist, fx, fy;
  M2dManager->DistanceL2P(aSXY.X, aSXY.Y, aEXY.X, aEXY.Y, aXY.X, aXY.Y, tx, ty, dist, fx, fy);
  // aRad is half the line's thickness, and its edge counts as inside.
  return !(dist > aRad);
}

// ---- Rectangle overlap ----

bool TM2dQueryer::IntersectedOrInSide_TFRect(const TFRect& aRect, const TFRect& bRect, TFRect* pAndRect, double aTol,
                                             bool bTopSmallThenBottom) {
  // Both rectangles grow, so gaps up to twice aTol still count as contact: a right side at 10
  // meets a left side at 11 with aTol 0.5. The common rectangle is also that of the widened pair,
  // and pAndRect stays untouched when they miss.
  const TBounds a = Widened(aRect, aTol, bTopSmallThenBottom);
  const TBounds b = Widened(bRect, aTol, bTopSmallThenBottom);
  if (!Overlap(a, b)) return false;
  if (pAndRect) *pAndRect = AndRect(a, b, bTopSmallThenBottom);
  return true;
}

bool TM2dQueryer::IntersectedOrInSide_TFRectA(const TFRect& aRect, const TFRect& bRect, TFRect* pAndRect, double aTol,
                                              bool bTopSmallThenBottom, TShapeInterctModes atIntersectModes) {
  // This call fills pAndRect before the modes are looked at, so it may be written even when the
  // result is false.
  if (!IntersectedOrInSide_TFRect(aRect, bRect, pAndRect, aTol, bTopSmallThenBottom)) return false;
  const bool wantIntersected = atIntersectModes.Contains(itmIntersected);
  const bool wantInside = atIntersectModes.Contains(itmInside);
  if (wantIntersected && wantInside) return true;
  // Without itmInside, only the set holding itmIntersected alone is accepted; an empty set or
  // other combinations give false.
  const bool onlyIntersected = atIntersectModes == TShapeInterctModes{itmIntersected};
  if (!wantInside && !onlyIntersected) return false;
  // The smaller rectangle is the content when the other is at least as wide and as high.
  const TBounds a = Widened(aRect, aTol, bTopSmallThenBottom);
  const TBounds b = Widened(bRect, aTol, bTopSmallThenBottom);
  // Equal sizes make b the container. If one is wider and the other higher, neither can contain
  // the other and inside comes out false: 4 x 10 against 6 x 2 is a plain intersection.
  const bool bHolds = b.Right - b.Left >= a.Right - a.Left && b.High - b.Low >= a.High - a.Low;
  const bool inside = bHolds ? Contains(b, a) : Contains(a, b);
  return wantInside ? inside : !inside;
}

bool TM2dQueryer::IntersectedOrInSide_TRect(const TRect& aRect, const TRect& bRect, TRect* pAndRect) {
  // Strict comparisons, so rectangles sharing just a side or a corner still meet and give a common
  // rectangle of zero width or height.
  if (aRect.Right < bRect.Left || bRect.Right < aRect.Left || aRect.Bottom < bRect.Top || bRect.Bottom < aRect.Top)
    return false;
  if (pAndRect)
    *pAndRect = TRect{std::max(aRect.Left, bRect.Left), std::max(aRect.Top, bRect.Top),
                      std::min(aRect.Right, bRect.Right), std::min(aRect.Bottom, bRect.Bottom)};
  return true;
}

bool TM2dQueryer::IntersectedOrInSide_TRectA(const TRect& aRect, const TRect& bRect, TRect* pAndRect, int32_t aTol) {
  // Widening a border near the int32_t limits could overflow, hence the checked helpers. As in the
  // floating form, pAndRect receives the overlap of the widened rectangles.
  const TRect a{CheckedSub(aRect.Left, aTol), CheckedSub(aRect.Top, aTol), CheckedAdd(aRect.Right, aTol),
                CheckedAdd(aRect.Bottom, aTol)};
  const TRect b{CheckedSub(bRect.Left, aTol), CheckedSub(bRect.Top, aTol), CheckedAdd(bRect.Right, aTol),
                CheckedAdd(bRect.Bottom, aTol)};
  return IntersectedOrInSide_TRect(a, b, pAndRect);
}

// ---- Arcs ----

void TM2dQueryer::MiddlePoint_Arc(double arcCX, double arcCY, double arcSX, double arcSY, double arcEX, double arcEY,
                                  TRotateOrient arcOrient, double& arcMX, double& arcMY) {
  double angle;
  M2dManager->VectorsAngle_Radian_ByOrient(arcSX - arcCX, arcSY - arcCY, arcEX - arcCX, arcEY - arcCY, arcOrient,
                                           angle);
  // Turns the start point about the centre by half the sweep, so the radius is that of the start
  // and the end supplies only the angle. From (10,0) to (0,10) about the origin, oCCW, the turn is
  // 45 degrees and the middle is about (7.07,7.07).
  M2dManager->RotateXY_Radian(arcCX, arcCY, arcSX, arcSY, angle / 2, arcMX, arcMY);
}

void TM2dQueryer::MiddlePoint_Arc(const TFPoint& arcCXY, const TFPoint& arcSXY, const TFPoint& arcEXY,
                                  TRotateOrient arcOrient, TFPoint& arcMXY) {
  double x, y;
  // The coordinates are passed by value and the result is stored last, so arcMXY may be the same
  // variable as an input point.
  MiddlePoint_Arc(arcCXY.X, arcCXY.Y, arcSXY.X, arcSXY.Y, arcEXY.X, arcEXY.Y, arcOrient, x, y);
  arcMXY = TFPoint{x, y};
}

void TM2dQueryer::MiddlePoint_Arc(const TPoint& arcCXY, const TPoint& arcSXY, const TPoint& arcEXY,
                                  TRotateOrient arcOrient, TPoint& arcMXY) {
  double x, y;
  MiddlePoint_Arc(arcCXY.X, arcCXY.Y, arcSXY.X, arcSXY.Y, arcEXY.X, arcEXY.Y, arcOrient, x, y);
  // Rounding happens only here, so the middle of an integer arc can lie slightly off the true
  // circle.
  arcMXY.X = RoundToInt32(x);
  arcMXY.Y = RoundToInt32(y);
}
