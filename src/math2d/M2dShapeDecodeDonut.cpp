// Composite pads: donuts (an outer outline with its hole joined in as one ring), thermal reliefs (a
// ring cut by spokes into pieces) and the moire target (concentric rings and a cross hair).
#include <cmath>
#include <numbers>

#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dQuery.h"
#include "math2d/M2dShapeDecode.h"
#include "platform/Rounding.h"

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Builds one outline with aBuild(count) into the caller's array at aStart, which serves as scratch,
// and keeps a copy of it.
template <class TBuild>
TDynFPoints BuildAside(TOpenArray<TFPoint> aPolygon, int32_t aStart, TBuild aBuild) {
  int32_t n = 0;
  aBuild(n);
  TDynFPoints pts;
  M2dManager->Convert_TConstFPoints_To_TDynFPoints01(aPolygon, aStart, n, pts);
  return pts;
}

// The hole joined into the outer outline. A hole that came out empty (a width as large as the
// smaller half side, a ring whose inner radius reached 0) leaves the solid outer outline; a failed
// join gives no ring.
TDynFPoints JoinHole(TDynFPoints& aOuter, TDynFPoints& aInner) {
  if (aOuter.empty() || aInner.empty()) return aOuter;
  TDynFPoints ring;
  M2dPolygonManager->MergeOutInnPolygon(aOuter, aInner, ring);
  return ring;
}

void TurnWritten(TOpenArray<TFPoint> aPolygon, int32_t startID, int32_t aPointNum, double aCX, double aCY,
                 double aRotDeg) {
  if (aPointNum > 0)
    M2dPolygonManager->RotatePolygon(aPolygon, startID, CheckedAdd(startID, aPointNum - 1), aCX, aCY, aRotDeg);
}

// Outer and inner outline built at startID, joined, and the ring written from startID and turned.
template <class TOuter, class TInner>
void Donut(TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, int32_t startID, double aCX, double aCY, double aRotDeg,
           TOuter aOuter, TInner aInner) {
  aPointNum = 0;
  TDynFPoints outer = BuildAside(aPolygon, startID, aOuter);
  TDynFPoints inner = BuildAside(aPolygon, startID, aInner);
  const TDynFPoints ring = JoinHole(outer, inner);
  M2dManager->Convert_TDynFPoints_To_TConstFPoints(ring, aPolygon, aPointNum, startID);
  TurnWritten(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
}

// The oval or ellipse donut: the same shape aLineW smaller inside. A width of 0 or below would put the
// "hole" outside the pad.
void RoundDonut(void (TM2dShapeDecoder::*aShape)(double, double, double, double, double, TOpenArray<TFPoint>, int32_t&,
                                                 int32_t),
                double aCX, double aCY, double aRadX, double aRadY, double aLineW, TOpenArray<TFPoint> aPolygon,
                int32_t& aPointNum) {
  aPointNum = 0;
  if (!(aRadX > 0) || !(aRadY > 0) || !(aLineW > 0) || !(aLineW <= std::fmin(aRadX, aRadY))) return;
  TM2dShapeDecoder* d = M2dShapeDecoder;
  Donut(
      aPolygon, aPointNum, 0, aCX, aCY, 0, [&](int32_t& n) { (d->*aShape)(aCX, aCY, aRadX, aRadY, 0, aPolygon, n, 0); },
      [&](int32_t& n) { (d->*aShape)(aCX, aCY, aRadX - aLineW, aRadY - aLineW, 0, aPolygon, n, 0); });
}

}  // namespace

// ---- Donuts ----

void TM2dShapeDecoder::CircleDonutToPolygon(double aCX, double aCY, double InnR, double OutR,
                                            TOpenArray<TFPoint> aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  if (!(InnR > 0) || !(OutR > InnR)) return;
  Donut(
      aPolygon, aPointNum, 0, aCX, aCY, 0,
      [&](int32_t& n) { CircleToPolygon(aCX, aCY, OutR, aPolygon, n, 0, nullptr, oCCW); },
      [&](int32_t& n) { CircleToPolygon(aCX, aCY, InnR, aPolygon, n, 0, nullptr, oCCW); });
}

void TM2dShapeDecoder::OvalDonutToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aLineW,
                                          TOpenArray<TFPoint> aPolygon, int32_t& aPointNum) {
  RoundDonut(&TM2dShapeDecoder::OvalToPolygon, aCX, aCY, aRadX, aRadY, aLineW, aPolygon, aPointNum);
}

void TM2dShapeDecoder::EllipseDonutToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aLineW,
                                             TOpenArray<TFPoint> aPolygon, int32_t& aPointNum) {
  RoundDonut(&TM2dShapeDecoder::EllipseToPolygon, aCX, aCY, aRadX, aRadY, aLineW, aPolygon, aPointNum);
}

void TM2dShapeDecoder::RectDonutToPolygon(double aCX, double aCY, double OutHalfW, double OutHalfH, double aLineW,
                                          double aRotDeg, TOpenArray<TFPoint> aPolygon, int32_t& aPointNum,
                                          int32_t startID) {
  aPointNum = 0;
  if (!(OutHalfW > 0) || !(OutHalfH > 0) || !(aLineW > 0) || !(aLineW <= std::fmin(OutHalfW, OutHalfH))) return;
  Donut(
      aPolygon, aPointNum, startID, aCX, aCY, aRotDeg,
      [&](int32_t& n) { SqrRectToPolygon(aCX, aCY, OutHalfW, OutHalfH, 0, aPolygon, n, startID); },
      [&](int32_t& n) { SqrRectToPolygon(aCX, aCY, OutHalfW - aLineW, OutHalfH - aLineW, 0, aPolygon, n, startID); });
}

void TM2dShapeDecoder::SqrDonutToPolygon(double aCX, double aCY, double InnR, double OutR, double aRotDeg,
                                         TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, int32_t startID) {
  RectDonutToPolygon(aCX, aCY, OutR, OutR, OutR - InnR, aRotDeg, aPolygon, aPointNum, startID);
}

void TM2dShapeDecoder::RndRectDonutToPolygon(double aCX, double aCY, double OutHalfW, double OutHalfH, double CornerRad,
                                             double aLineW, double aRotDeg, TOpenArray<TFPoint> aPolygon,
                                             int32_t& aPointNum, TCorners aCorners, int32_t startID) {
  if (M2dQueryer->IsEqual_Float(CornerRad, 0)) {
    RectDonutToPolygon(aCX, aCY, OutHalfW, OutHalfH, aLineW, aRotDeg, aPolygon, aPointNum, startID);
    return;
  }
  aPointNum = 0;
  if (!(OutHalfW > 0) || !(OutHalfH > 0) || !(aLineW > 0) || !(aLineW <= std::fmin(OutHalfW, OutHalfH))) return;
  const double innW = OutHalfW - aLineW, innH = OutHalfH - aLineW, innCorner = CornerRad - aLineW;
  Donut(
      aPolygon, aPointNum, startID, aCX, aCY, aRotDeg,
      [&](int32_t& n) {
        RndRectToPolygon(aCX, aCY, OutHalfW, OutHalfH, CornerRad, 0, aPolygon, n, nullptr, aCorners, startID);
      },
      [&](int32_t& n) {
        if (innCorner > 0)
          RndRectToPolygon(aCX, aCY, innW, innH, innCorner, 0, aPolygon, n, nullptr, aCorners, startID);
        else
          SqrRectToPolygon(aCX, aCY, innW, innH, 0, aPolygon, n, startID);
      });
}

void TM2dShapeDecoder::RndSqrDonutToPolygon(double aCX, double aCY, double OutHalfW, double InnHalfW, double CornerRad,
                                            double aRotDeg, TOpenArray<TFPoint> aPolygon, int32_t& aPointNum,
                                            TCorners aCorners) {
  RndRectDonutToPolygon(aCX, aCY, OutHalfW, OutHalfW, CornerRad, OutHalfW - InnHalfW, aRotDeg, aPolygon, aPointNum,
                        aCorners, 0);
}

void TM2dShapeDecoder::SqrRndDonutToPolygon(double aCX, double aCY, double OutHalfW, double InnRad, double aRotDeg,
                                            TOpenArray<TFPoint> aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  // The round hole must lie inside the square, or the join would cross its sides.
  if (!(OutHalfW > 0) || !(InnRad > 0) || !(InnRad < OutHalfW)) return;
  Donut(
      aPolygon, aPointNum, 0, aCX, aCY, aRotDeg,
      [&](int32_t& n) { SqrRectToPolygon(aCX, aCY, OutHalfW, OutHalfW, 0, aPolygon, n, 0); },
      [&](int32_t& n) { CircleToPolygon(aCX, aCY, InnRad, aPolygon, n, 0, nullptr, oCCW); });
}

// ---- Thermals ----

namespace {

// Empties the outputs and checks the thermal's ring and spokes as both forms check them; R receives
// the radius of the ring's middle line and w the ring's width.
bool ThermalRing(double InnDia, double OutDia, double GapW, int32_t SpokeNum, int32_t& aPointNum,
                 TDynIntegers& PolygonStartIDs, double& R, double& w) {
  aPointNum = 0;
  PolygonStartIDs.clear();
  TM2dQueryer* q = M2dQueryer;
  if (!(InnDia >= 0 && OutDia >= 0 && GapW >= 0 && !q->IsEqual_Float(OutDia, InnDia) && InnDia <= OutDia &&
        !q->IsEqual_Float(GapW, 0) && SpokeNum > 0))
    return false;
  R = (InnDia + OutDia) / 4;
  w = std::fabs(OutDia - InnDia) / 2;
  return true;
}

// SpokeNum pieces of angle A on the circle of radius R, separated by gaps of angle G, the first piece
// starting at G/2. aPiece draws the piece from s (angle a0) to e (angle a1) at the given index and
// reports its count.
template <class TPiece>
void LayPieces(int32_t SpokeNum, double G, double A, double aCX, double aCY, double R, double aRotDeg,
               TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, TDynIntegers& PolygonStartIDs, int32_t startID,
               TPiece aPiece) {
  PolygonStartIDs.assign(size_t(SpokeNum), 0);
  const TFPoint centre{aCX, aCY}, zero{aCX + R, aCY};
  double a = G / 2;
  int32_t pos = 0;
  for (int32_t k = 0; k < SpokeNum; ++k) {
    PolygonStartIDs[size_t(k)] = pos;
    const double a0 = a;
    a += A;
    TFPoint s, e;
    M2dManager->RotateXY_Radian(centre, zero, a0, s);
    M2dManager->RotateXY_Radian(centre, zero, a, e);
    int32_t n = 0;
    aPiece(centre, s, e, a0, a, CheckedAdd(startID, pos), n);
    pos = CheckedAdd(pos, n);
    aPointNum = pos;
    a += G;
  }
  TurnWritten(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
}

}  // namespace

void TM2dShapeDecoder::CircleThermalRndToPolygon(double aCX, double aCY, double InnDia, double OutDia, double GapW,
                                                 int32_t SpokeNum, double aRotDeg, TOpenArray<TFPoint> aPolygon,
                                                 int32_t& aPointNum, TDynIntegers& PolygonStartIDs, int32_t startID) {
  double R = 0, w = 0;
  if (!ThermalRing(InnDia, OutDia, GapW, SpokeNum, aPointNum, PolygonStartIDs, R, w)) return;
  const double g = std::fmax(0.0, std::fmin(GapW, R - w));
  // The caps take about asin(w/R) of every gap; g/R is left between them.
  double G = std::asin(std::fmin(w / R, 1.0)) + g / R;
  double A = (kTwoPi - SpokeNum * G) / SpokeNum;
  if (A < 0) {
    A = std::fabs(A);
    G = (kTwoPi - SpokeNum * A) / SpokeNum;
  }
  if (!(A > 0)) return;  // no arc left to draw between the gaps
  LayPieces(SpokeNum, G, A, aCX, aCY, R, aRotDeg, aPolygon, aPointNum, PolygonStartIDs, startID,
            [&](const TFPoint& centre, const TFPoint& s, const TFPoint& e, double, double, int32_t at, int32_t& n) {
              RndArcToPolygon(centre, s, e, oCCW, w, aPolygon, at, n, nullptr, nullptr, nullptr);
            });
}

void TM2dShapeDecoder::CircleThermalSqrToPolygon(double aCX, double aCY, double InnDia, double OutDia, double GapW,
                                                 int32_t SpokeNum, double aRotDeg, TOpenArray<TFPoint> aPolygon,
                                                 int32_t& aPointNum, TDynIntegers& PolygonStartIDs, int32_t startID) {
  double R = 0, w = 0;
  if (!ThermalRing(InnDia, OutDia, GapW, SpokeNum, aPointNum, PolygonStartIDs, R, w)) return;
  // A gap as wide as the middle circle, or gaps that use up the whole turn, leave no piece.
  if (!(GapW / 2 < R)) return;
  const double G = 2 * std::asin(GapW / 2 / R);
  const double A = (kTwoPi - SpokeNum * G) / SpokeNum;
  if (!(A > 0)) return;
  LayPieces(
      SpokeNum, G, A, aCX, aCY, R, aRotDeg, aPolygon, aPointNum, PolygonStartIDs, startID,
      [&](const TFPoint& centre, const TFPoint& s, const TFPoint& e, double a0, double a1, int32_t at, int32_t& n) {
        // The flat ends run parallel to the middle lines of the neighbouring gaps, so each gap is a
        // straight channel GapW wide.
        const TFPoint sDir{std::cos(a0 - G / 2), std::sin(a0 - G / 2)};
        const TFPoint eDir{std::cos(a1 + G / 2), std::sin(a1 + G / 2)};
        SqrArcToPolygon(centre, s, e, oCCW, w, aPolygon, at, n, &sDir, &eDir, nullptr);
      });
}

// ---- Moire ----

void TM2dShapeDecoder::MoireToPolygon(const TFPoint& aMorCXY, double aMorOutDiaW, double aMorRingThickness,
                                      double aMorRingGap, uint8_t aMorRingNum, double aMorCrossHairThickness,
                                      double aMorCrossHairLength, TLineEndType aMorCrossHairEndType, double aRotDeg,
                                      TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, TDynIntegers& PolygonStartIDs) {
  PolygonStartIDs.clear();
  aPointNum = 0;
  const double cx = aMorCXY.X, cy = aMorCXY.Y;
  TDynDynFPoints rings(aMorRingNum);
  double r = aMorOutDiaW / 2;
  for (TDynFPoints& ring : rings) {
    const double rOut = r, rInn = r - aMorRingThickness;
    r = rInn - aMorRingGap;
    // A ring without thickness is left empty; one whose inner radius reached 0 is a disc.
    if (!(aMorRingThickness > 0)) continue;
    TDynFPoints outer =
        BuildAside(aPolygon, 0, [&](int32_t& n) { CircleToPolygon(cx, cy, rOut, aPolygon, n, 0, nullptr, oCCW); });
    TDynFPoints inner =
        BuildAside(aPolygon, 0, [&](int32_t& n) { CircleToPolygon(cx, cy, rInn, aPolygon, n, 0, nullptr, oCCW); });
    ring = JoinHole(outer, inner);
  }
  PolygonStartIDs.reserve(size_t(aMorRingNum) + 2);
  for (const TDynFPoints& ring : rings) {
    PolygonStartIDs.push_back(aPointNum);
    int32_t n = 0;
    M2dManager->Convert_TDynFPoints_To_TConstFPoints(ring, aPolygon, n, aPointNum);
    aPointNum = CheckedAdd(aPointNum, n);
  }

  const double h = aMorCrossHairLength / 2;
  const TFPoint bars[2][2] = {{{cx - h, cy}, {cx + h, cy}}, {{cx, cy - h}, {cx, cy + h}}};
  for (const auto& bar : bars) {
    TFPoint s, e;
    M2dManager->RotateXY_Degree(cx, cy, bar[0].X, bar[0].Y, aRotDeg, s.X, s.Y);
    M2dManager->RotateXY_Degree(cx, cy, bar[1].X, bar[1].Y, aRotDeg, e.X, e.Y);
    PolygonStartIDs.push_back(aPointNum);
    const double lw = aMorCrossHairThickness;
    int32_t n = 0;
    switch (aMorCrossHairEndType) {
      case leSqrExtend: SqrLineToPolygon_Extend(s.X, s.Y, e.X, e.Y, lw, aPolygon, n, aPointNum); break;
      case leSqrFlat: SqrLineToPolygon_NoExtend(s.X, s.Y, e.X, e.Y, lw, aPolygon, n, aPointNum); break;
      case leRound:
      case leShape: RndLineToPolygon(s.X, s.Y, e.X, e.Y, lw, aPolygon, n, nullptr, aPointNum); break;
    }
    aPointNum = CheckedAdd(aPointNum, n);
  }
}
