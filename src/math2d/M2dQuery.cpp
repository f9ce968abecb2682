/*
 * Answers whether numbers, points, boxes and placements are equal, parallel, collinear or empty,
 * without changing them. The floating-point tests mostly reduce to IsEqual_Float, which takes its
 * tolerance from M2dEpsilon, or to IsEqual_Float01, which is given one. Integer points are
 * compared exactly or with checked subtraction. The service object holds only the intersection
 * tolerance, so the tests can be called in any order once M2dQueryStartup has run.
 */
#include "math2d/M2dQuery.h"

#include <algorithm>
#include <cmath>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dUnitSwitch.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "platform/Rounding.h"

TM2dQueryer* M2dQueryer = nullptr;

void TAbstractM2dQueryer::M2dQueryerProc(int32_t /*x*/) { throw EAbstractError(); }

bool TAbstractM2dQueryer::M2dQueryerFunc(int32_t /*x*/) { throw EAbstractError(); }

void TM2dQueryer::SetIntersectedTol_Inch(double aValue) {
  FIntersectedTol_Inch = aValue;
  // Converted with M2dDataUnit as it stands now; after a change of unit the setter has to be
  // called again.
  M2dUnitSwitcher->UnitSwitchFromA2B(aValue, uInch, M2dDataUnit, FIntersectedTol);
}

bool TM2dQueryer::IsEqual_Float(double Val1, double Val2) {
  const double d = Val1 - Val2;
  const double eps = M2dEpsilon;
  // The negated form matters: both comparisons are false for NaN, so the result is true. Infinity
  // against infinity also gives a NaN difference and counts as equal.
  return !(d < -eps) && !(d > eps);
}

bool TM2dQueryer::IsEqual_Float01(double Val1, double Val2, double epsilon) {
  const double d = Val1 - Val2;
  const double eps = std::fabs(epsilon);
  return !(d < -eps) && !(d > eps);
}

bool TM2dQueryer::IsBigger_AthanB_Float(double A, double B) { return IsBigger_AthanB_Float01(A, B, M2dEpsilon); }

bool TM2dQueryer::IsBigger_AthanB_Float01(double A, double B, double epsilon) {
  const double d = A - B;
  // With epsilon 0.5, 6 is bigger than 5 but 5.5 is not. Written as d > epsilon, a NaN would give
  // false instead.
  return !(d <= std::fabs(epsilon));
}

bool TM2dQueryer::IsEqual_TFPoint(const TFPoint& xy1, const TFPoint& xy2) {
  return IsEqual_Float(xy1.X, xy2.X) && IsEqual_Float(xy1.Y, xy2.Y);
}

bool TM2dQueryer::IsEqual_TFPoint0(const TFPoint& xy1, const TFPoint& xy2, double epsion) {
  return IsEqual_TFPoint2(xy1.X, xy1.Y, xy2.X, xy2.Y, epsion);
}

bool TM2dQueryer::IsEqual_TFPoint1(double x1, double y1, double x2, double y2) {
  return IsEqual_Float(x1, x2) && IsEqual_Float(y1, y2);
}

bool TM2dQueryer::IsEqual_TFPoint2(double x1, double y1, double x2, double y2, double epsion) {
  // Each axis is tested alone, so the accepted area is a square: (0,0) and (1,1) match at epsion 1
  // although they lie about 1.41 apart.
  return !(std::fabs(x1 - x2) > epsion) && !(std::fabs(y1 - y2) > epsion);
}

bool TM2dQueryer::IsEqual_TFRect(const TFRect& aRect, const TFRect& bRect) {
  return IsEqual_Float(aRect.Left, bRect.Left) && IsEqual_Float(aRect.Top, bRect.Top) &&
         IsEqual_Float(aRect.Right, bRect.Right) && IsEqual_Float(aRect.Bottom, bRect.Bottom);
}

bool TM2dQueryer::IsEqual_TFLine(const TFLine& line1, const TFLine& line2) {
  return IsEqual_TFPoint(line1.sXY, line2.sXY) && IsEqual_TFPoint(line1.eXY, line2.eXY);
}

bool TM2dQueryer::IsEqual_TPoint(const TPoint& xy1, const TPoint& xy2) { return xy1.X == xy2.X && xy1.Y == xy2.Y; }

bool TM2dQueryer::IsEqual_TPoint0(const TPoint& xy1, const TPoint& xy2, int32_t epsion) {
  const int32_t dx = CheckedSub(xy1.X, xy2.X);
  // The most negative int32 has no positive counterpart, so the negation is checked as well.
  // Returning here also means a y difference is never computed, nor its overflow raised, when x
  // already fails.
  if ((dx < 0 ? CheckedSub(0, dx) : dx) > epsion) return false;
  const int32_t dy = CheckedSub(xy1.Y, xy2.Y);
  return (dy < 0 ? CheckedSub(0, dy) : dy) <= epsion;
}

bool TM2dQueryer::IsEqual_TStepRepeat(const TStepRepeat& stpRpt1, const TStepRepeat& stpRpt2) {
  // Angles are compared as plain numbers: 0 and 360 degrees are different turns.
  return IsEqual_Float(stpRpt1.srCcwRotDeg, stpRpt2.srCcwRotDeg) &&
         (stpRpt1.srMirrorX != 0) == (stpRpt2.srMirrorX != 0) && IsEqual_TFPoint(stpRpt1.srShiftXY, stpRpt2.srShiftXY);
}

// Compares the two halves of the cross product, so the tolerance applies to a product and not to
// an angle. A zero vector gives 0 on both sides and passes.
bool TM2dQueryer::IsParallel(double ux, double uy, double vx, double vy) { return IsEqual_Float(ux * vy, uy * vx); }

bool TM2dQueryer::IsPerpendicular(double ux, double uy, double vx, double vy) {
  return IsEqual_Float(ux * vx, -(uy * vy));
}

bool TM2dQueryer::IsCollinear(double x1, double y1, double x2, double y2, double x3, double y3, double aEpsilon) {
  // The difference is twice the triangle's area, not a distance: for (0,0), (10,0) and (5,0.1) it
  // is 1, though the third point is only 0.1 off the line.
  return IsEqual_Float01((x2 - x1) * (y3 - y1), (y2 - y1) * (x3 - x1), aEpsilon);
}

bool TM2dQueryer::IsEmpty_TDynFPoints(const TDynFPoints& polygon) { return polygon.empty(); }

bool TM2dQueryer::IsEmpty_TDynEditStepRepeats(const TDynEditStepRepeats& aEdStpRpts) { return aEdStpRpts.empty(); }

bool TM2dQueryer::IsEmpty_TFRect(const TFRect& aRect, double aEpsilon) {
  // A NaN edge makes the box empty, since IsEqual_Float01 accepts NaN.
  return IsEqual_Float01(aRect.Left, aRect.Right, aEpsilon) || aRect.Right < aRect.Left ||
         IsEqual_Float01(aRect.Bottom, aRect.Top, aEpsilon) || aRect.Top < aRect.Bottom;
}

bool TM2dQueryer::IsEmpty_TQuadTreeNode(const TQuadTreeNode& aQuadTreeNode) {
  if (aQuadTreeNode.nodeObjects != nullptr && aQuadTreeNode.nodeObjects->Count() > 0) return false;
  if (aQuadTreeNode.nodeChilds == nullptr) return true;
  for (const TQuadTreeNode& child : *aQuadTreeNode.nodeChilds)
    if (!IsEmpty_TQuadTreeNode(child)) return false;
  return true;
}

bool TM2dQueryer::IsEmpty_TStepRepeat(const TStepRepeat& aStpRpt) {
  return IsEqual_Float(aStpRpt.srCcwRotDeg, 0) && aStpRpt.srMirrorX == 0 &&
         IsEqual_TFPoint(aStpRpt.srShiftXY, ZeroFPoint);
}

// Must run before the quad trees file or search by box, as both call through this pointer.
void M2dQueryStartup() { M2dQueryer = TM2dQueryer::Create(); }

void M2dQueryShutdown() { M2dQueryer->Free(); }
