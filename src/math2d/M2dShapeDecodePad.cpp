// Pad outlines: the oval, ellipse and pie with curved sides, and the pads made of straight edges only
// (chamfered rectangle, hexagons, diamond, triangle, regular polygon, star).
#include <cmath>
#include <numbers>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dQuery.h"
#include "math2d/M2dShapeDecode.h"
#include "platform/Errors.h"
#include "platform/Rounding.h"

namespace {

void PadPut(TOpenArray<TFPoint> aPolygon, int32_t startID, int32_t& aPointNum, const TFPoint& p) {
  aPolygon[CheckedAdd(startID, aPointNum)] = p;
  ++aPointNum;
}

// The points written from startID turned about (aCX, aCY); RotatePolygon leaves an angle of 0 alone.
void TurnWritten(TOpenArray<TFPoint> aPolygon, int32_t startID, int32_t aPointNum, double aCX, double aCY,
                 double aRotDeg) {
  if (aPointNum > 0)
    M2dPolygonManager->RotatePolygon(aPolygon, startID, CheckedAdd(startID, aPointNum - 1), aCX, aCY, aRotDeg);
}

// Writes the first quarter q (upper right, counter-clockwise) and its three mirror images about the
// centre, so the ring holds 4*Q points.
void PutQuarters(const TDynFPoints& q, double aCX, double aCY, TOpenArray<TFPoint> aPolygon, int32_t startID,
                 int32_t& aPointNum) {
  const size_t n = q.size();
  for (const TFPoint& p : q) PadPut(aPolygon, startID, aPointNum, p);
  for (size_t i = n; i-- > 0;) PadPut(aPolygon, startID, aPointNum, {2 * aCX - q[i].X, q[i].Y});
  for (size_t i = 0; i < n; ++i) PadPut(aPolygon, startID, aPointNum, {2 * aCX - q[i].X, 2 * aCY - q[i].Y});
  for (size_t i = n; i-- > 0;) PadPut(aPolygon, startID, aPointNum, {q[i].X, 2 * aCY - q[i].Y});
}

// Appends p unless it equals the last point of q.
void PushNew(TDynFPoints& q, const TFPoint& p) {
  if (q.empty() || !M2dQueryer->IsEqual_TFPoint(p, q.back())) q.push_back(p);
}

}  // namespace

// ---- Oval, ellipse, pie ----

void TM2dShapeDecoder::OvalToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aRotDeg,
                                     TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, int32_t startID) {
  aPointNum = 0;
  if (!(aRadX > 0) || !(aRadY > 0)) return;
  // Built lying along x and turned afterwards.
  double angle = aRotDeg;
  if (aRadY > aRadX) {
    angle += 90;
    if (angle > 360) angle -= 360 * std::ceil((angle - 360) / 360);
  }
  const double L = std::fmax(aRadX, aRadY), r = std::fmin(aRadX, aRadY);
  const double step = CircleSegmentStep(r);
  const double ccx = aCX + L - r;
  TDynFPoints q;
  for (double a = 0;; a += step) {
    const TFPoint p{ccx + r * std::cos(a), aCY + r * std::sin(a)};
    if (!(p.X >= ccx && p.Y >= aCY)) break;
    PushNew(q, p);
  }
  PutQuarters(q, aCX, aCY, aPolygon, startID, aPointNum);
  TurnWritten(aPolygon, startID, aPointNum, aCX, aCY, angle);
}

void TM2dShapeDecoder::EllipseToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aRotDeg,
                                        TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, int32_t startID) {
  aPointNum = 0;
  // A flat ellipse has no area: no outline (rather than the circle of radius aRadX).
  if (!(aRadX > 0) || !(aRadY > 0) || M2dQueryer->IsEqual_Float(aRadY, 0) || M2dQueryer->IsEqual_Float(aRadX, 0))
    return;
  if (M2dQueryer->IsEqual_Float(aRadX, aRadY)) {
    CircleToPolygon(aCX, aCY, aRadX, aPolygon, aPointNum, startID, nullptr, oCCW);
    return;
  }
  double a = aRadX, b = aRadY, offset = 0;
  if (aRadY > aRadX) {
    a = aRadY;
    b = aRadX;
    offset = -90;
  }
  const double dy = ArcChordHeightTol / (5 * a / b);
  if (!(dy > 0)) return;  // too thin to step along: the walk would not advance
  // The height above the centre is kept apart from y: added to a far-off aCY a tiny dy would be lost
  // and the walk would never reach the top.
  TDynFPoints q;
  int32_t n = 0;
  for (double up = dy; !(up > b);) {
    const TFPoint p{aCX + a * std::sqrt(1 - (up / b) * (up / b)), aCY + up};
    if (n == 0 || !M2dQueryer->IsEqual_TFPoint(p, q.back())) {
      q.push_back(p);
      ++n;
    }
    up += n * dy;  // the step grows with every point written
  }
  q.push_back({aCX, aCY + b});
  PutQuarters(q, aCX, aCY, aPolygon, startID, aPointNum);
  TurnWritten(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg + offset);
}

void TM2dShapeDecoder::PieToPolygon(double aCX, double aCY, double aRad, double startAngleDeg, double endAngleDeg,
                                    TOpenArray<TFPoint> aPolygon, int32_t startID, int32_t& aPointNum) {
  aPointNum = 0;
  if (!(aRad > 0) || !std::isfinite(startAngleDeg) || !std::isfinite(endAngleDeg)) return;
  const double step = CircleSegmentStep(aRad);
  // Counter-clockwise from the start to the end, across 0 degrees where needed: the end is taken
  // 360 degrees on while it does not lie beyond the start. The start is brought into [0, 360) so that
  // the walk advances whatever its size.
  double sweep = endAngleDeg - startAngleDeg;
  if (!(sweep > 0)) sweep += 360 * (std::floor(-sweep / 360) + 1);
  double startDeg = std::fmod(startAngleDeg, 360);
  if (startDeg < 0) startDeg += 360;
  const double a0 = M2dManager->DegreeToRadian(startDeg);
  const double a1 = M2dManager->DegreeToRadian(startDeg + sweep);
  const TFPoint centre{aCX, aCY}, zero{aCX + aRad, aCY};
  PadPut(aPolygon, startID, aPointNum, centre);
  TFPoint p;
  for (double a = a0; a < a1; a += step) {
    M2dManager->RotateXY_Radian(centre, zero, a, p);
    if (!M2dQueryer->IsEqual_TFPoint(p, aPolygon[CheckedAdd(startID, aPointNum - 1)]))
      PadPut(aPolygon, startID, aPointNum, p);
  }
  M2dManager->RotateXY_Radian(centre, zero, a1, p);
  PadPut(aPolygon, startID, aPointNum, p);
}

// ---- Straight-edged pads ----

namespace {

// One corner of a cut rectangle: the two cut points, or the square corner when it is not cut.
struct TCutCorner {
  TCorner Corner;
  TFPoint First, Second, Square;
};
using TCutCorners = TCutCorner[4];

// The rectangles with cut corners share their frame: a cut of 0 is the plain rectangle; a cut that does
// not fit within both half sides gives nothing. aLayout fills the four corners, from the upper right,
// for the sides L, T, R, B and the cut d. With aSkipRepeats a point equal to the previous written one
// is left out after the first corner.
template <class TLayout>
void CutRectToPolygon(double aCX, double aCY, double aRadX, double aRadY, double d, double aRotDeg,
                      TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, TCorners aCut, int32_t startID,
                      bool aSkipRepeats, TLayout aLayout) {
  if (M2dQueryer->IsEqual_Float(d, 0)) {
    M2dShapeDecoder->SqrRectToPolygon(aCX, aCY, aRadX, aRadY, aRotDeg, aPolygon, aPointNum, startID);
    return;
  }
  aPointNum = 0;
  if (!(aRadX > 0 && aRadY > 0 && d >= 0 && d <= aRadY && d <= aRadX)) return;
  TCutCorners corners;
  aLayout(aCX - aRadX, aCY + aRadY, aCX + aRadX, aCY - aRadY, d, corners);
  for (int k = 0; k < 4; ++k) {
    const TCutCorner& c = corners[k];
    const bool cut = aCut.Contains(c.Corner);
    for (const TFPoint* p : {cut ? &c.First : &c.Square, cut ? &c.Second : nullptr}) {
      if (p == nullptr) continue;
      if (aSkipRepeats && k > 0 && aPointNum > 0 &&
          M2dQueryer->IsEqual_TFPoint(*p, aPolygon[CheckedAdd(startID, aPointNum - 1)]))
        continue;
      PadPut(aPolygon, startID, aPointNum, *p);
    }
  }
  TurnWritten(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
}

}  // namespace

void TM2dShapeDecoder::ChamfRectToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aCornerRad,
                                          double aRotDeg, TOpenArray<TFPoint> aPolygon, int32_t& aPointNum,
                                          const double* /*pDTheta*/, TCorners aCorners, int32_t startID) {
  // The corners are straight: no arc step.
  CutRectToPolygon(aCX, aCY, aRadX, aRadY, aCornerRad, aRotDeg, aPolygon, aPointNum, aCorners, startID, false,
                   [](double L, double T, double R, double B, double d, TCutCorners& c) {
                     c[0] = {cnUpperRight, {R, T - d}, {R - d, T}, {R, T}};
                     c[1] = {cnUpperLeft, {L + d, T}, {L, T - d}, {L, T}};
                     c[2] = {cnLowerLeft, {L, B + d}, {L + d, B}, {L, B}};
                     c[3] = {cnLowerRight, {R - d, B}, {R, B + d}, {R, B}};
                   });
}

void TM2dShapeDecoder::HoriHexagonToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aCornerRadX,
                                            double aRotDeg, TOpenArray<TFPoint> aPolygon, int32_t& aPointNum,
                                            const double* /*pDTheta*/, TCorners aCorners, int32_t startID) {
  CutRectToPolygon(aCX, aCY, aRadX, aRadY, aCornerRadX, aRotDeg, aPolygon, aPointNum, aCorners, startID, true,
                   [aCY](double L, double T, double R, double B, double d, TCutCorners& c) {
                     c[0] = {cnUpperRight, {R, aCY}, {R - d, T}, {R, T}};
                     c[1] = {cnUpperLeft, {L + d, T}, {L, aCY}, {L, T}};
                     c[2] = {cnLowerLeft, {L, aCY}, {L + d, B}, {L, B}};
                     c[3] = {cnLowerRight, {R - d, B}, {R, aCY}, {R, B}};
                   });
}

void TM2dShapeDecoder::VertHexagonToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aCornerRadY,
                                            double aRotDeg, TOpenArray<TFPoint> aPolygon, int32_t& aPointNum,
                                            const double* /*pDTheta*/, TCorners aCorners, int32_t startID) {
  CutRectToPolygon(aCX, aCY, aRadX, aRadY, aCornerRadY, aRotDeg, aPolygon, aPointNum, aCorners, startID, true,
                   [aCX](double L, double T, double R, double B, double d, TCutCorners& c) {
                     c[0] = {cnUpperRight, {R, T - d}, {aCX, T}, {R, T}};
                     c[1] = {cnUpperLeft, {aCX, T}, {L, T - d}, {L, T}};
                     c[2] = {cnLowerLeft, {L, B + d}, {aCX, B}, {L, B}};
                     c[3] = {cnLowerRight, {aCX, B}, {R, B + d}, {R, B}};
                   });
}

void TM2dShapeDecoder::DiamondToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aRotDeg,
                                        TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, int32_t startID) {
  aPointNum = 0;
  if (!(aRadX > 0) || !(aRadY > 0)) return;
  for (const TFPoint& p :
       {TFPoint{aCX, aCY - aRadY}, TFPoint{aCX + aRadX, aCY}, TFPoint{aCX, aCY + aRadY}, TFPoint{aCX - aRadX, aCY}})
    PadPut(aPolygon, startID, aPointNum, p);
  TurnWritten(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
}

void TM2dShapeDecoder::TriangleToPolygon(double aCX, double aCY, double triW, double triH, TOpenArray<TFPoint> aPolygon,
                                         int32_t& aPointNum) {
  aPointNum = 0;
  if (!(triW > 0) || !(triH > 0)) return;
  for (const TFPoint& p :
       {TFPoint{aCX, aCY + triH / 2}, TFPoint{aCX - triW / 2, aCY - triH / 2}, TFPoint{aCX + triW / 2, aCY - triH / 2}})
    PadPut(aPolygon, 0, aPointNum, p);
}

void TM2dShapeDecoder::NSideShapeToPolygon(double aCX, double aCY, double aRad, int32_t aSideNum, double aRotDeg,
                                           bool aMirrorX, TOpenArray<TFPoint> aPolygon, int32_t& aPointNum,
                                           int32_t startID) {
  if (aSideNum <= 0) return;
  aPointNum = 0;
  const double step = std::fabs(2 * std::numbers::pi / aSideNum);
  const TFPoint centre{aCX, aCY}, first{aCX + aRad, aCY};
  TFPoint p;
  for (int32_t i = 0; i < aSideNum; ++i) {
    M2dManager->RotateXY_Radian(centre, first, i * step, p);
    PadPut(aPolygon, startID, aPointNum, p);
  }
  if (aMirrorX) M2dPolygonManager->MirrorXPolygon(aPolygon, startID, CheckedAdd(startID, aPointNum - 1), aCX);
  TurnWritten(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
}

void TM2dShapeDecoder::NSideStarToPolygon(double aCX, double aCY, double InnRad, double OutRad, int32_t aSideNum,
                                          double aRotDeg, bool aMirrorX, TOpenArray<TFPoint> aPolygon,
                                          int32_t& aPointNum, int32_t startID) {
  aPointNum = 0;
  if (aSideNum <= 0) return;
  int32_t count = 0;
  if (__builtin_mul_overflow(aSideNum, 2, &count)) throw EIntOverflow();
  const double step = 2 * std::numbers::pi / count;
  for (int32_t i = 0; i < count; ++i) {
    const double rho = i % 2 == 0 ? OutRad : InnRad;
    PadPut(aPolygon, startID, aPointNum, {aCX + rho * std::cos(i * step), aCY + rho * std::sin(i * step)});
  }
  if (aMirrorX) M2dPolygonManager->MirrorXPolygon(aPolygon, startID, CheckedAdd(startID, aPointNum - 1), aCX);
  TurnWritten(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
}
