#pragma once
// The 2D library's query service: questions about points, segments, rectangles and point chains that
// never change their inputs. This module holds the comparison family every predicate of the library is
// built on: two doubles are equal when their difference, rounded to a double, lies within
// [-M2dEpsilon, M2dEpsilon] (bounds included, read at every call); a NaN difference counts as equal.
#include <cstdint>

#include "math2d/M2dTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TAbstractM2dQueryer {
 public:
  // Declared for descendants; this library implements neither, so a call raises EAbstractError.
  virtual void M2dQueryerProc(int32_t x);
  virtual bool M2dQueryerFunc(int32_t x);

 protected:
  virtual ~TAbstractM2dQueryer() = default;
};

class TM2dQueryer;
extern TM2dQueryer* M2dQueryer;

class TM2dQueryer : public TAbstractM2dQueryer, public TService<TM2dQueryer, &M2dQueryer> {
  RV_SERVICE(TM2dQueryer, M2dQueryer)

 public:
  static constexpr const char* UnitName = "M2dQuery";

  // The intersection tolerance in inches; the setter also keeps it in the library's data unit.
  double IntersectedTol_Inch() const { return FIntersectedTol_Inch; }
  void SetIntersectedTol_Inch(double aValue);

  // ---- Tolerant comparisons ----
  bool IsEqual_Float(double Val1, double Val2);
  // As IsEqual_Float with abs(epsilon) as the tolerance.
  bool IsEqual_Float01(double Val1, double Val2, double epsilon);
  // A - B > M2dEpsilon (strict); a NaN difference is bigger.
  bool IsBigger_AthanB_Float(double A, double B);
  bool IsBigger_AthanB_Float01(double A, double B, double epsilon);
  bool IsEqual_TFPoint(const TFPoint& xy1, const TFPoint& xy2);
  // abs(dx) <= epsion and abs(dy) <= epsion, epsion taken as given (a negative one fails every pair).
  bool IsEqual_TFPoint0(const TFPoint& xy1, const TFPoint& xy2, double epsion);
  bool IsEqual_TFPoint1(double x1, double y1, double x2, double y2);
  bool IsEqual_TFPoint2(double x1, double y1, double x2, double y2, double epsion);
  bool IsEqual_TFRect(const TFRect& aRect, const TFRect& bRect);
  // Start and end points in order; the width is not compared and a reversed line is a different line.
  bool IsEqual_TFLine(const TFLine& line1, const TFLine& line2);
  bool IsEqual_TPoint(const TPoint& xy1, const TPoint& xy2);
  // Raises EIntOverflow when a coordinate difference leaves int32.
  bool IsEqual_TPoint0(const TPoint& xy1, const TPoint& xy2, int32_t epsion);
  // Turn, mirror flag (any non-zero value is set) and shift; datum, counts and pitches are ignored.
  bool IsEqual_TStepRepeat(const TStepRepeat& stpRpt1, const TStepRepeat& stpRpt2);
  bool IsParallel(double ux, double uy, double vx, double vy);
  bool IsPerpendicular(double ux, double uy, double vx, double vy);
  bool IsCollinear(double x1, double y1, double x2, double y2, double x3, double y3, double aEpsilon);

  // ---- Emptiness ----
  bool IsEmpty_TDynFPoints(const TDynFPoints& polygon);
  bool IsEmpty_TDynEditStepRepeats(const TDynEditStepRepeats& aEdStpRpts);
  // No width or no height (within aEpsilon), or either axis reversed (y-up: Top below Bottom).
  bool IsEmpty_TFRect(const TFRect& aRect, double aEpsilon);
  // No objects in the node and, recursively, none in its four children.
  bool IsEmpty_TQuadTreeNode(const TQuadTreeNode& aQuadTreeNode);
  // The identity placement: no turn, no mirror, no shift.
  bool IsEmpty_TStepRepeat(const TStepRepeat& aStpRpt);

  // ---- Rectangle overlap ----
  // Inclusive rectangles in image order (Left <= Right, Top <= Bottom): true when they overlap or
  // touch; then pAndRect, when given, receives the common rectangle (larger Left and Top, smaller
  // Right and Bottom).
  bool IntersectedOrInSide_TRect(const TRect& aRect, const TRect& bRect, TRect* pAndRect);

 private:
  TM2dQueryer() = default;
  ~TM2dQueryer() override = default;

  int32_t mM2dQueryer = 0;
  double FIntersectedTol_Inch = 0;
  double FIntersectedTol = 0;
};

void M2dQueryStartup();
void M2dQueryShutdown();
