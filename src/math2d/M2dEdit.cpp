/*
 * Turns Bezier, B-spline and NURBS curves into runs of points in an array the caller provides. A
 * conversion derives a step count from a length and the shortest segment allowed, samples the
 * curve with the point evaluators, and can then thin the run by a least-squares fit. Chains of
 * Bezier and B-spline pieces are converted piece by piece without thinning and thinned once as a
 * whole. Points go in from startID on and aPointNum returns their number; the array needs room for
 * the run before thinning, which can be longer than the number returned.
 */
#include "math2d/M2dEdit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dQuery.h"
#include "math2d/M2dUnitSwitch.h"
#include "math2d/M2dVectorFit.h"
#include "platform/Errors.h"
#include "platform/Rounding.h"

// Null until M2dEditStartup has created the editor, which M2dEditShutdown frees.
TM2dEditor* M2dEditor = nullptr;

namespace {

TFPoint Mid(const TFPoint& a, const TFPoint& b) { return {(a.X + b.X) / 2, (a.Y + b.Y) / 2}; }

int32_t AddIndex(int32_t a, int32_t b) {
  // The sum is made in 64 bits, so 2147483647 + 1 is seen as too large and throws instead of
  // wrapping to a negative index.
  const int64_t s = int64_t(a) + b;
  if (s > 2147483647 || s < -2147483647 - 1) throw EIntOverflow();
  return int32_t(s);
}

// Samples t = 0, 1/n, ..., 1 of aCurve from aPoints[startID + aPointNum] on, skipping a sample equal to
// the one before it (the first is compared with the segment's end).
template <class Curve>
void SampleRun(Curve aCurve, int32_t n, const TFPoint& aEnd, TOpenArray<TFPoint> aPoints, int32_t startID,
               int32_t& aPointNum) {
  // Starting from the segment's end keeps the first sample in, because ConvertSegment has already
  // dealt with segments whose ends coincide.
  TFPoint prev = aEnd;
  for (int32_t i = 0; i <= n; ++i) {
    // At i = n the quotient is exactly 1, for which the Bezier evaluators return the end point
    // itself, free of rounding.
    const TFPoint p = aCurve(double(i) / n);
    // A skipped sample does not become prev, so many tiny steps are measured from the last point
    // written and cannot all vanish one after another.
    if (M2dQueryer->IsEqual_TFPoint(p, prev)) continue;
    aPoints[AddIndex(startID, aPointNum)] = p;
    prev = p;
    ++aPointNum;
  }
}

}  // namespace

void TM2dEditor::RegisterUnitName() {
  TService::RegisterUnitName();
  FDataUnit = uInch;
  // The shortest segment starts at 1 mil, whatever unit the data is in; SegmentSteps converts it.
  MinCurveSegmentMil = 1.0;
}

double TM2dEditor::GetMinCurveSegmentLengthMil() const { return MinCurveSegmentMil; }

void TM2dEditor::SetMinCurveSegmentLengthMil(double aValue) {
  // Keeps the length within 0.5 to 5: 7 becomes 5 and 0.1 becomes 0.5. The negated test also
  // catches a NaN, which fails every comparison and so becomes 0.5. SegmentSteps divides by this
  // length, so it must not reach zero.
  if (aValue >= 5)
    aValue = 5;
  else if (!(aValue >= 0.5))
    aValue = 0.5;
  MinCurveSegmentMil = aValue;
}

// ---- Point evaluators ----

TFPoint TM2dEditor::GetBezierCurvePoint_Cubic(const TFPoint& XY1, const TFPoint& CP1, const TFPoint& CP2,
                                              const TFPoint& XY2, double t) {
  // Equal ends give the start point whatever the control points are, and so does a t of 0, below
  // 0, above 1 or NaN.
  if (M2dQueryer->IsEqual_TFPoint(XY1, XY2) || !(t > 0 && t <= 1)) return XY1;
  if (t == 1) return XY2;
  // These are the Bernstein weights, which add up to 1. At t = 0.5 they are 0.125, 0.375, 0.375
  // and 0.125.
  const double s = 1 - t, a = s * s * s, b = 3 * t * s * s, c = 3 * t * t * s, d = t * t * t;
  return {a * XY1.X + b * CP1.X + c * CP2.X + d * XY2.X, a * XY1.Y + b * CP1.Y + c * CP2.Y + d * XY2.Y};
}

TFPoint TM2dEditor::GetBezierCurvePoint_Quadratic(const TFPoint& XY1, const TFPoint& CP, const TFPoint& XY2,
                                                  const TFPoint&, double t) {
  // The curve ends at the third point; the fourth parameter is there so that the three evaluators
  // share one signature.
  if (M2dQueryer->IsEqual_TFPoint(XY1, XY2) || !(t > 0 && t <= 1)) return XY1;
  if (t == 1) return XY2;
  const double s = 1 - t, a = s * s, b = 2 * t * s, c = t * t;
  return {a * XY1.X + b * CP.X + c * XY2.X, a * XY1.Y + b * CP.Y + c * XY2.Y};
}

TFPoint TM2dEditor::GetBezierCurvePoint_Linear(const TFPoint& XY1, const TFPoint& XY2, const TFPoint&, const TFPoint&,
                                               double t) {
  if (M2dQueryer->IsEqual_TFPoint(XY1, XY2) || !(t > 0 && t <= 1)) return XY1;
  if (t == 1) return XY2;
  return {(1 - t) * XY1.X + t * XY2.X, (1 - t) * XY1.Y + t * XY2.Y};
}

TFPoint TM2dEditor::GetBezierCurvePoint(const TFPoint& Pt1, const TFPoint& Pt2, const TFPoint& Pt3, const TFPoint& Pt4,
                                        double t, TBezierCurveType aBezierCurveType) {
  // The type decides which point is the end: Pt4 for cubic, Pt3 for quadratic and Pt2 for linear.
  // Values other than quadratic and linear are taken as cubic.
  switch (aBezierCurveType) {
    case btQuadratic: return GetBezierCurvePoint_Quadratic(Pt1, Pt2, Pt3, Pt4, t);
    case btLinear: return GetBezierCurvePoint_Linear(Pt1, Pt2, Pt3, Pt4, t);
    default: return GetBezierCurvePoint_Cubic(Pt1, Pt2, Pt3, Pt4, t);
  }
}

TFPoint TM2dEditor::GetBSplinePoint(const TFPoint& BXY1, const TFPoint& BXY2, const TFPoint& BXY3, double t) {
  if ((BXY1.X == BXY3.X && BXY1.Y == BXY3.Y) || t == 0) return BXY1;
  // The quadratic with weights (1 - t)^2, 2t(1 - t) and t^2, written out in powers of t. From 0, 0
  // by way of 1, 2 to 2, 0 it gives 1, 1 at t = 0.5, so the middle point pulls the curve without
  // lying on it.
  return {BXY1.X + t * (2 * BXY2.X - 2 * BXY1.X) + t * t * (BXY1.X - 2 * BXY2.X + BXY3.X),
          BXY1.Y + t * (2 * BXY2.Y - 2 * BXY1.Y) + t * t * (BXY1.Y - 2 * BXY2.Y + BXY3.Y)};
}

// ---- Spacing and thinning ----

int32_t TM2dEditor::SegmentSteps(double aLength, TValueUnit aDataUnit, const double* pMinSegLength) {
  double s = M2dUnitSwitcher->UnitSwitchFromA2B(MinCurveSegmentMil, uMil, aDataUnit);
  // The caller's own minimum is in the data's unit and can only lengthen the segments, not shorten
  // them below the editor's setting.
  if (pMinSegLength && *pMinSegLength > s) s = *pMinSegLength;
  // With a minimum of 1 mil, a length of 10 mil gives 10 steps, and a caller's minimum of 5 mil
  // brings that down to 2. Shorter lengths still get 2 steps, so a curve has at least one sample
  // between its ends.
  const int32_t n = RoundToInt32(aLength / s);
  return n < 2 ? 2 : n;
}

void TM2dEditor::SimplifyRun(TOpenArray<TFPoint> aPoints, int32_t startID, int32_t& aPointNum) {
  // The fit works on a copy of the run, and a negative count is taken as an empty one.
  TDynFPoints run(static_cast<size_t>(aPointNum < 0 ? 0 : aPointNum)), out;
  for (int32_t i = 0; i < aPointNum; ++i) run[size_t(i)] = aPoints[AddIndex(startID, i)];
  int32_t before = 0, after = 0;
  M2dVectorFitter->FitPolygon_LeastSquareA(run, out, 0.001, before, after);
  // The thinned run goes back to the same start. Slots past the new count keep what they held, so
  // readers must stop at aPointNum.
  for (size_t i = 0; i < out.size(); ++i) aPoints[AddIndex(startID, int32_t(i))] = out[i];
  aPointNum = int32_t(out.size());
}

// ---- Conversions ----

template <class Curve>
bool TM2dEditor::ConvertSegment(Curve aCurve, const TFPoint& aStart, const TFPoint& aEnd, TValueUnit aDataUnit,
                                TOpenArray<TFPoint> aPoints, int32_t startID, int32_t& aPointNum,
                                const double* pMinSegLength, bool blSimplifyPoints) {
  aPointNum = 0;
  // A segment whose ends coincide yields one point and false. The false therefore does not mean
  // that nothing was written, and the chain conversions go by the count instead.
  if (M2dQueryer->IsEqual_TFPoint(aStart, aEnd)) {
    aPoints[startID] = aStart;
    aPointNum = 1;
    return false;
  }
  // The straight distance between the ends sets the number of steps, not the length along the
  // curve.
  const int32_t n = SegmentSteps(M2dQueryer->Distance(aStart, aEnd), aDataUnit, pMinSegLength);
  SampleRun(aCurve, n, aEnd, aPoints, startID, aPointNum);
  if (blSimplifyPoints) SimplifyRun(aPoints, startID, aPointNum);
  return aPointNum > 0;
}

bool TM2dEditor::Convert_BzCurveToTConstFPoints(const TFPoint& XY1, const TFPoint& CP1, const TFPoint& CP2,
                                                const TFPoint& XY2, TValueUnit aDataUnit, TOpenArray<TFPoint> aPoints,
                                                int32_t startID, int32_t& aPointNum, const double* pMinSegLength,
                                                TBezierCurveType aBezierCurveType, bool blSimplifyPoints) {
  const TBezierCurveType type =
      aBezierCurveType == btQuadratic || aBezierCurveType == btLinear ? aBezierCurveType : btCubic;
  return ConvertSegment([&](double t) { return GetBezierCurvePoint(XY1, CP1, CP2, XY2, t, type); }, XY1, XY2, aDataUnit,
                        aPoints, startID, aPointNum, pMinSegLength, blSimplifyPoints);
}

bool TM2dEditor::Convert_BzCurvesToTConstFPoints(PBzPoint aBzCurvesHead, PBzPoint aBzCurvesTail, TValueUnit aDataUnit,
                                                 TOpenArray<TFPoint> aPoints, int32_t startID, int32_t& aPointNum,
                                                 bool aClosedPolygon, const double* pMinSegLength,
                                                 TBezierCurveType aBezierCurveType) {
  aPointNum = 0;
  int32_t count = 0;
  M2dQueryer->GetTBzPointsNum(aBzCurvesHead, aBzCurvesTail, count);
  if (aBzCurvesHead == nullptr || count == 0) return false;
  int32_t total = 0;
  for (PBzPoint p = aBzCurvesHead; p; p = p->next) {
    const bool last = p == aBzCurvesTail || p->next == nullptr;
    // A piece ends where the next one starts, not at its own XY2, so the run has no gaps between
    // pieces. The last piece has no successor and uses its own end.
    const TFPoint& end = last ? p->XY2 : p->next->XY1;
    int32_t written = 0;
    Convert_BzCurveToTConstFPoints(p->XY1, p->CP1, p->CP2, end, aDataUnit, aPoints, AddIndex(startID, total), written,
                                   pMinSegLength, aBezierCurveType, false);
    total = AddIndex(total, written);
    if (last) break;
  }
  // Closes the outline by repeating the very first point, unless the last piece already ends
  // there.
  if (aClosedPolygon && !M2dQueryer->IsEqual_TFPoint(aBzCurvesTail->XY2, aBzCurvesHead->XY1)) {
    aPoints[AddIndex(startID, total)] = aBzCurvesHead->XY1;
    ++total;
  }
  aPointNum = total;
  SimplifyRun(aPoints, startID, aPointNum);
  return aPointNum > 0;
}

bool TM2dEditor::Convert_BSplineToTConstFPoints(const TFPoint& BXY1, const TFPoint& BXY2, const TFPoint& BXY3,
                                                TValueUnit aDataUnit, TOpenArray<TFPoint> aPoints, int32_t startID,
                                                int32_t& aPointNum, const double* pMinSegLength,
                                                bool blSimplifyPoints) {
  return ConvertSegment([&](double t) { return GetBSplinePoint(BXY1, BXY2, BXY3, t); }, BXY1, BXY3, aDataUnit, aPoints,
                        startID, aPointNum, pMinSegLength, blSimplifyPoints);
}

bool TM2dEditor::Convert_BSplinesToTConstFPoints(PVecPoint aBSPlinesHead, PVecPoint aBSplinesTail, TValueUnit aDataUnit,
                                                 TOpenArray<TFPoint> aPoints, int32_t startID, int32_t& aPointNum,
                                                 bool aClosedPolygon, const double* pMinSegLength) {
  aPointNum = 0;
  int32_t count = 0;
  M2dQueryer->GetTVecPointsNum(aBSPlinesHead, aBSplinesTail, count);
  if (aBSPlinesHead == nullptr || count < 3) return false;
  std::vector<TFPoint> cp;
  // The count limits the walk as well as the links do, so points after the tail are not taken in.
  for (PVecPoint p = aBSPlinesHead; p && int32_t(cp.size()) < count; p = p->next) cp.push_back(p->XY);
  const size_t m = cp.size();

  int32_t total = 0;
  auto segment = [&](const TFPoint& s, const TFPoint& c, const TFPoint& e) {
    int32_t written = 0;
    Convert_BSplineToTConstFPoints(s, c, e, aDataUnit, aPoints, AddIndex(startID, total), written, pMinSegLength,
                                   false);
    total = AddIndex(total, written);
  };
  // A closed run starts halfway between the first two control points, an open one on the first
  // control point itself.
  const TFPoint first = aClosedPolygon ? Mid(cp[0], cp[1]) : cp[0];
  aPoints[startID] = first;
  total = 1;
  TFPoint start = first;
  for (size_t i = 0; i + 1 < m; ++i) {
    // Each piece bends around one control point and runs between the midpoints beside it, so
    // neighbouring pieces meet with the same direction. The last piece of an open run goes to the
    // last control point instead. Open points A, B, C give a straight piece from A to the middle
    // of A and B, then a bend around B to C.
    const TFPoint end = !aClosedPolygon && i + 2 == m ? cp[m - 1] : Mid(cp[i], cp[i + 1]);
    // In a closed run the first pass starts and ends on the same midpoint and so yields a single
    // point; the bend around cp[0] is added after the loop.
    segment(start, cp[i], end);
    start = end;
  }
  // Two more pieces go round the last and the first control point and bring the run back to its
  // start.
  if (aClosedPolygon) {
    const TFPoint end = Mid(cp[m - 1], cp[0]);
    segment(start, cp[m - 1], end);
    segment(end, cp[0], first);
  }
  aPointNum = total;
  SimplifyRun(aPoints, startID, aPointNum);
  // Success needs at least three points after thinning, for an open run as well.
  return aPointNum > 2;
}

bool TM2dEditor::Convert_NurbCurvesToTConstFPoints(PNurbControlPoint aNurbCtrlPtsHead,
                                                   PNurbControlPoint aNurbCtrlPtsTail, TValueUnit aDataUnit,
                                                   TOpenArray<TFPoint> aPoints, int32_t startID, int32_t& aPointNum,
                                                   bool aClosedPolygon, bool aSmoothNurbPolygon,
                                                   const double* pMinSegLength, int32_t aDegreeK) {
  aPointNum = 0;
  int32_t count = 0;
  M2dQueryer->GetTNurbPointsNum(aNurbCtrlPtsHead, aNurbCtrlPtsTail, count);
  if (aNurbCtrlPtsHead == nullptr || count < 3) return false;
  std::vector<TFPoint> P;
  std::vector<double> W;
  PNurbControlPoint tailNode = aNurbCtrlPtsHead;
  for (PNurbControlPoint p = aNurbCtrlPtsHead; p && int32_t(P.size()) < count; p = p->next) {
    P.push_back(p->nbCtrlXY);
    W.push_back(p->nbCtrlWeight);
    tailNode = p;
  }
  const TFPoint headXY = P.front(), tailXY = tailNode->nbCtrlXY;
  // The plain way of closing repeats the first control point at the end, so the curve starts and
  // ends there. The smooth way starts and ends it halfway between the last and the first point,
  // with weight 1.
  if (aClosedPolygon && !aSmoothNurbPolygon) {
    P.push_back(headXY);
    W.push_back(W.front());
  } else if (aClosedPolygon) {
    const TFPoint mid = Mid(headXY, tailXY);
    P.insert(P.begin(), mid);
    W.insert(W.begin(), 1.0);
    P.push_back(mid);
    W.push_back(1.0);
  }
  // The parameter is used as the order of the basis, one more than the degree of the curve: 3
  // gives quadratic pieces.
  const int32_t cpN = int32_t(P.size()), k = aDegreeK;
  // An order outside 1..cpN has no open uniform knot vector.
  if (k < 1 || k > cpN) return false;

  std::vector<double> knots(size_t(cpN + k));
  // The first k knots are 0 and the last k are equal, which ties the curve to its end control
  // points. Five points of order 3 give 0, 0, 0, 1, 2, 3, 3, 3, and L is then 3.
  for (int32_t i = 0; i < cpN + k; ++i) knots[size_t(i)] = std::clamp(i - k + 1, 0, cpN - k + 1);
  const double L = knots.back();

  // The longest side between neighbouring control points sets one step count for the whole curve,
  // not one for each side.
  double longest = 0;
  for (int32_t i = 0; i + 1 < cpN; ++i)
    longest = std::max(longest, M2dQueryer->Distance(P[size_t(i)], P[size_t(i + 1)]));
  const int32_t n = SegmentSteps(longest, aDataUnit, pMinSegLength);

  std::vector<double> N(knots.size());
  double u = 0;
  const double du = L / n;
  for (int32_t s = 0; s <= n; ++s) {
    if (s > 0) u += du;
    // Adding du over and over leaves a small rounding error, so a parameter this close to the end
    // is set to it exactly and gets the end's treatment below.
    if (L - u < 5e-6) u = L;
    // Cox-de Boor over open spans; a zero lower-order value contributes nothing, so no knot
    // difference of 0 is divided by. A parameter on an inner knot gives no point. The ends are the
    // end control points: taking u = 0 as inside every span above it would sum infinities.
    for (size_t i = 0; i + 1 < knots.size(); ++i) N[i] = (u > knots[i] && u < knots[i + 1]) ? 1 : 0;
    // Each order is built over the one below in the same array. The index must go upwards, because
    // N[i] needs the old value of N[i + 1].
    for (int32_t ord = 2; ord <= k; ++ord)
      for (size_t i = 0; i + size_t(ord) < knots.size(); ++i) {
        double v = 0;
        if (!M2dQueryer->IsEqual_Float(N[i], 0)) v += (u - knots[i]) / (knots[i + size_t(ord) - 1] - knots[i]) * N[i];
        if (!M2dQueryer->IsEqual_Float(N[i + 1], 0))
          v += (knots[i + size_t(ord)] - u) / (knots[i + size_t(ord)] - knots[i + 1]) * N[i + 1];
        N[i] = v;
      }
    if (M2dQueryer->IsEqual_Float(u, 0)) N[0] = 1;
    if (M2dQueryer->IsEqual_Float(u, L)) N[size_t(cpN - 1)] = 1;
    double wsum = 0;
    for (int32_t i = 0; i < cpN; ++i) wsum += N[size_t(i)] * W[size_t(i)];
    TFPoint pt = ZeroFPoint;
    // Dividing by the weighted sum is what makes the curve rational. When the sum is zero the
    // point stays ZeroFPoint.
    if (!M2dQueryer->IsEqual_Float(wsum, 0))
      for (int32_t i = 0; i < cpN; ++i) {
        const double r = N[size_t(i)] * W[size_t(i)] / wsum;
        pt.X += r * P[size_t(i)].X;
        pt.Y += r * P[size_t(i)].Y;
      }
    aPoints[AddIndex(startID, aPointNum)] = pt;
    // A point equal to ZeroFPoint is written but not counted, so the next sample takes its slot.
    if (!M2dQueryer->IsEqual_TFPoint(pt, ZeroFPoint)) ++aPointNum;
  }

  if (!aClosedPolygon) {
    // The test for an empty run comes first, so the slot before startID is not read. The tail is
    // added only when the run does not already end there.
    if (aPointNum == 0 || !M2dQueryer->IsEqual_TFPoint(aPoints[AddIndex(startID, aPointNum - 1)], tailXY)) {
      aPoints[AddIndex(startID, aPointNum)] = tailXY;
      ++aPointNum;
    }
    // The first slot is set to the exact control point instead of a computed one.
    aPoints[startID] = headXY;
  } else if (!aSmoothNurbPolygon) {
    if (aPointNum > 0) aPoints[startID] = headXY;
  } else if (aPointNum > 1) {
    aPoints[startID] = aPoints[AddIndex(startID, 1)];
  }
  SimplifyRun(aPoints, startID, aPointNum);
  return aPointNum > 1;
}

// Has to run before anything uses M2dEditor. The conversions also call M2dQueryer, M2dUnitSwitcher
// and M2dVectorFitter, which must exist by then.
void M2dEditStartup() { M2dEditor = TM2dEditor::Create(); }

void M2dEditShutdown() { M2dEditor->Free(); }
