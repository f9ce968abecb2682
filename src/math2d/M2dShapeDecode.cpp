/*
 * Flattens circles and arcs into points and passes Bezier and B-spline chains on to M2dEditor.
 * CircleSegmentStep turns a radius into an angle step; CirclePoints and ArcToPolyLine02 walk with
 * that step, and an arc whose ends coincide is handed to the circle code. The list forms empty
 * their list first and then use the same point generators as the buffer forms. The work relies on
 * the global M2dQueryer, M2dManager, M2dEditor and M2dUnitSwitcher, which must exist before the
 * operations that use them are called.
 */
#include "math2d/M2dShapeDecode.h"

#include <cmath>
#include <numbers>

#include "math2d/M2dEdit.h"
#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "math2d/M2dUnitSwitch.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "platform/Rounding.h"

// Null until M2dShapeDecodeStartup has run.
TM2dShapeDecoder* M2dShapeDecoder = nullptr;

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Adds in 64 bits so that an index past the int32_t range raises EIntOverflow instead of wrapping
// to a negative one.
int32_t AddIndex(int32_t a, int32_t b) {
  const int64_t s = int64_t(a) + b;
  if (s > 2147483647 || s < -2147483647 - 1) throw EIntOverflow();
  return int32_t(s);
}

}  // namespace

void TM2dShapeDecoder::RegisterUnitName() {
  TService::RegisterUnitName();
  FMinCircleSegmentCount = 8;
}

double TM2dShapeDecoder::MinCircleSegmentHeightMil() const { return MinCurveSegmentMil; }

void TM2dShapeDecoder::SetMinCircleSegmentHeightMil(double aValue) {
  double v = aValue <= 0.000001 ? 0.000001 : aValue;
  if (v >= 5) v = 5;
  // Written as a negation so that NaN, which passes both tests above, ends up at 0.5.
  if (!(v >= 0.5)) v = 0.5;
  MinCurveSegmentMil = v;
  // The editor gets the clamped value, not the caller's, so both services work with the same
  // limit.
  M2dEditor->SetMinCurveSegmentLengthMil(v);
}

double TM2dShapeDecoder::CircleSegmentStep(double r) {
  // A count below 1 would divide by zero or turn the step round.
  const int32_t minCount = FMinCircleSegmentCount < 1 ? 1 : FMinCircleSegmentCount;
  const double t = ArcChordHeightTol;
  double step;
  // The tangent of the step is t / h, which is finer than the tolerance demands. For r = 101 and t
  // = 1, h is 10 and the step about 0.0997, or 63 segments per turn. A radius within the tolerance
  // would make h zero or the root negative, so it takes the minimum count.
  if (!(r <= t)) {
    const double h = std::sqrt((r - t) * t);
    FArcHalfSegMinMil = h;
    step = std::atan(t / h);
  } else {
    step = kTwoPi / minCount;
  }
  // Radii just above the tolerance give too coarse a step: r = 1.25 with t = 1 yields 6 segments,
  // which the default minimum raises to 8.
  if (RoundToInt32(kTwoPi / step) < minCount) step = kTwoPi / minCount;
  return step;
}

// ---- Circles ----

TDynFPoints TM2dShapeDecoder::CirclePoints(double aCX, double aCY, double aRad, const TFPoint* pStartXY,
                                           TRotateOrient aOrient) {
  TDynFPoints pts;
  if (!(aRad > 0)) return pts;
  const double step = CircleSegmentStep(aRad);
  double x = aCX + aRad, y = aCY, a = 0;
  // Only the first quarter is computed; the rest is mirrored from it, which keeps the ring
  // symmetric. Points that M2dQueryer finds equal to their predecessor are skipped.
  while (x > aCX) {
    if (pts.empty() || !M2dQueryer->IsEqual_TFPoint(TFPoint{x, y}, pts.back())) pts.push_back({x, y});
    a += step;
    x = aCX + aRad * std::cos(a);
    y = aCY + aRad * std::sin(a);
  }
  // The quarter's size is fixed now because pts grows while the mirrored quarters are read from
  // it.
  const size_t q = pts.size();
  pts.reserve(4 * q);
  // Mirrored quarters alternate between backward and forward order to keep the angle rising. A
  // step of 40 degrees gives 0, 40, 80, then 100, 140, 180, then 180, 220, 260, then 280, 320,
  // 360.
  for (size_t i = q; i-- > 0;) pts.push_back({2 * aCX - pts[i].X, pts[i].Y});
  for (size_t i = 0; i < q; ++i) pts.push_back({2 * aCX - pts[i].X, 2 * aCY - pts[i].Y});
  for (size_t i = q; i-- > 0;) pts.push_back({pts[i].X, 2 * aCY - pts[i].Y});
  // The ring starts and ends with the same point, so reversing it changes the direction but not
  // the start.
  if (aOrient == oCW)
    for (size_t i = 0; i < pts.size() / 2; ++i) std::swap(pts[i], pts[pts.size() - 1 - i]);
  if (pStartXY) {
    double phi = 0;
    // Only the direction of *pStartXY counts; its distance from the centre does not change the
    // radius.
    M2dManager->VectorAngle_Radian(pStartXY->X - aCX, pStartXY->Y - aCY, phi);
    if (!M2dQueryer->IsEqual_Float(phi, 0)) {
      const double c = std::cos(phi), s = std::sin(phi);
      for (TFPoint& p : pts) M2dManager->RotateXY(aCX, aCY, p.X, p.Y, c, s, p.X, p.Y);
    }
  }
  return pts;
}

void TM2dShapeDecoder::CircleToPolygon(double aCX, double aCY, double aRad, TOpenArray<TFPoint> aPolygon,
                                       int32_t& aPointNum, int32_t startID, const TFPoint* pStartXY,
                                       TRotateOrient aOrient) {
  aPointNum = 0;
  for (const TFPoint& p : CirclePoints(aCX, aCY, aRad, pStartXY, aOrient)) {
    // The count rises after the store, so if an index is refused it still tells how many points
    // were written.
    aPolygon[AddIndex(startID, aPointNum)] = p;
    ++aPointNum;
  }
}

void TM2dShapeDecoder::CircleToPolygon_TFPointList(double aCX, double aCY, double aRad, TList* aPtLst,
                                                   const TFPoint* pStartXY, TRotateOrient aOrient) {
  if (aPtLst == nullptr) return;
  M2dManager->Clear_TFPointList(aPtLst, true);
  for (const TFPoint& p : CirclePoints(aCX, aCY, aRad, pStartXY, aOrient)) M2dManager->Add_TFPointList(aPtLst, p);
}

// ---- Arcs ----

void TM2dShapeDecoder::ArcToPolyLine02(const TFPoint& arcCenter, const TFPoint& arcStart, const TFPoint& arcEnd,
                                       TRotateOrient arcOrient, TOpenArray<TFPoint> Lines, int32_t startID,
                                       int32_t& aPointNum, double* pArcSegLength) {
  aPointNum = 0;
  const double ux = arcStart.X - arcCenter.X, uy = arcStart.Y - arcCenter.Y;
  const double vx = arcEnd.X - arcCenter.X, vy = arcEnd.Y - arcCenter.Y;
  const double r = std::hypot(ux, uy);
  if (M2dQueryer->IsEqual_Float(r, 0)) return;
  if (M2dQueryer->IsEqual_TFPoint0(arcStart, arcEnd, 1e-8)) {
    CircleToPolygon(arcCenter.X, arcCenter.Y, r, Lines, aPointNum, startID, &arcStart, arcOrient);
    return;
  }
  const double t = ArcChordHeightTol;
  // A chord this short belongs either to a tiny arc or to an almost complete turn; the sweep tells
  // them apart, and only the tiny arc shrinks to its two ends.
  if (!(t <= M2dQueryer->Distance(arcStart, arcEnd))) {
    double deg = 0;
    M2dManager->VectorsAngle_Degree_ByOrient(ux, uy, vx, vy, arcOrient, deg);
    if (!(deg >= 180)) {
      Lines[startID] = arcStart;
      Lines[AddIndex(startID, 1)] = arcEnd;
      aPointNum = 2;
      return;
    }
  }
  double step = CircleSegmentStep(r);
  if (pArcSegLength) *pArcSegLength = r > t ? std::sqrt((r - t) * t) : 0;
  double sweep = kTwoPi;
  // Ends that passed the 1e-8 test may still be equal to this comparison; they keep the full turn,
  // as does a sweep of about 0.
  if (!M2dQueryer->IsEqual_TFPoint(arcStart, arcEnd)) {
    M2dManager->VectorsAngle_Radian_ByOrient(ux, uy, vx, vy, arcOrient, sweep);
    if (M2dQueryer->IsEqual_Float(sweep, 0)) sweep = kTwoPi;
  }
  if (sweep >= 0) {
    step = arcOrient == oCCW ? std::fabs(step) : -std::fabs(step);
  } else if (arcOrient == oCW) {
    step = -std::fabs(step);
  } else {
    // A negative sweep cannot be walked counter-clockwise, so a full turn is added: -90 degrees
    // becomes 270.
    sweep += kTwoPi;
    step = std::fabs(step);
  }
  // Stops short of the sweep, since arcEnd is appended exactly as given. A sweep of 90 degrees
  // with a step of 40 gives 0, 40, 80 and then arcEnd.
  for (double a = 0; !(std::fabs(a) >= std::fabs(sweep)); a += step) {
    TFPoint p;
    M2dManager->RotateXY_Radian(arcCenter, arcStart, a, p);
    const int32_t at = AddIndex(startID, aPointNum);
    // Chained pieces: the joint with the point before startID is not repeated.
    if (at > 0 && M2dQueryer->IsEqual_TFPoint(p, Lines[at - 1])) continue;
    Lines[at] = p;
    ++aPointNum;
  }
  Lines[AddIndex(startID, aPointNum)] = arcEnd;
  ++aPointNum;
}

void TM2dShapeDecoder::ArcToPolyLine01(const TFPoint& arcCenter, const TFPoint& arcStart, const TFPoint& arcEnd,
                                       TRotateOrient arcOrient, TOpenArray<TFPoint> Lines, int32_t& aPointNum,
                                       double* pArcSegLength) {
  ArcToPolyLine02(arcCenter, arcStart, arcEnd, arcOrient, Lines, 0, aPointNum, pArcSegLength);
}

void TM2dShapeDecoder::ArcToPolyLine_TFPointList(const TFPoint& arcCenter, const TFPoint& arcStart,
                                                 const TFPoint& arcEnd, TRotateOrient arcOrient, TList* aPtLst,
                                                 double* pArcSegLength) {
  if (aPtLst == nullptr) return;
  M2dManager->Clear_TFPointList(aPtLst, true);
  const double r = std::hypot(arcStart.X - arcCenter.X, arcStart.Y - arcCenter.Y);
  if (M2dQueryer->IsEqual_Float(r, 0)) return;
  if (M2dQueryer->IsEqual_TFPoint0(arcStart, arcEnd, 1e-7)) {
    CircleToPolygon_TFPointList(arcCenter.X, arcCenter.Y, r, aPtLst, &arcStart, arcOrient);
    return;
  }
  // The buffer form into a buffer of our own: the list is empty, so no joint is compared.
  const double step = CircleSegmentStep(r);
  // Sized for the longest case, a full turn, plus room for arcEnd and rounding: 8 steps give 12
  // places. Coinciding ends, which would write a whole circle, have already returned.
  TDynFPoints pts(size_t(std::ceil(kTwoPi / step)) + 4);
  int32_t n = 0;
  ArcToPolyLine02(arcCenter, arcStart, arcEnd, arcOrient, TOpenArray<TFPoint>(pts), 0, n, pArcSegLength);
  for (int32_t i = 0; i < n; ++i) M2dManager->Add_TFPointList(aPtLst, pts[size_t(i)]);
}

// ---- Curve chains ----

double TM2dShapeDecoder::CurveMinSegment() const { return M2dUnitSwitcher->UnitSwitchFromA2B(0.001, uInch, FDataUnit); }

void TM2dShapeDecoder::BezierPolyLineToPolyLines(PBzPoint aBzPtHead, PBzPoint aBzPtTail, double /*aRotDeg*/,
                                                 TOpenArray<TFPoint> Lines, int32_t& aPointNum) {
  aPointNum = 0;
  if (aBzPtHead == nullptr) return;
  // The minimum length is converted on each call, so it follows the current FDataUnit, the unit
  // also passed to the editor.
  const double m = CurveMinSegment();
  M2dEditor->Convert_BzCurvesToTConstFPoints(aBzPtHead, aBzPtTail, FDataUnit, Lines, 0, aPointNum, false, &m, btCubic);
}

void TM2dShapeDecoder::BSPlineToPolyLines(PVecPoint aBsPtHead, PVecPoint aBsPtTail, double /*aRotDeg*/,
                                          TOpenArray<TFPoint> Lines, int32_t& aPointNum) {
  aPointNum = 0;
  if (aBsPtHead == nullptr) return;
  const double m = CurveMinSegment();
  M2dEditor->Convert_BSplinesToTConstFPoints(aBsPtHead, aBsPtTail, FDataUnit, Lines, 0, aPointNum, false, &m);
}

void M2dShapeDecodeStartup() { M2dShapeDecoder = TM2dShapeDecoder::Create(); }

// Calls through the pointer, so M2dShapeDecodeStartup must have run before.
void M2dShapeDecodeShutdown() { M2dShapeDecoder->Free(); }
