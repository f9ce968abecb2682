#pragma once
// The 2D library's shape decoder: pad symbols and stroked primitives as closed point outlines. This
// unit holds the frame (properties, the segment rule for arcs and circles), the arc and circle
// flatteners every rounded shape rests on, and the hand-over of Bezier and B-spline chains to the
// curve flattener.
//
// Output convention: points go into the caller's buffer from startID (0 where there is none);
// aPointNum is set to 0 on entry and counts the points written; every index is checked (ERangeError,
// the points before it stay). Outlines run counter-clockwise (y up) and do not repeat their first
// point unless an operation says so.
#include <cstdint>

#include "math2d/M2dTypeDefine.h"
#include "platform/OpenArray.h"
#include "utility/ServiceTemplate.h"

class TAbstractM2dShapeDecoder {
 protected:
  virtual ~TAbstractM2dShapeDecoder() = default;
};

class TM2dShapeDecoder;
extern TM2dShapeDecoder* M2dShapeDecoder;

class TM2dShapeDecoder : public TAbstractM2dShapeDecoder, public TService<TM2dShapeDecoder, &M2dShapeDecoder> {
  RV_SERVICE(TM2dShapeDecoder, M2dShapeDecoder)

 public:
  static constexpr const char* UnitName = "M2dShapeDecode";

  TValueUnit DataUnit() const { return FDataUnit; }
  void SetDataUnit(TValueUnit aUnit) { FDataUnit = aUnit; }
  // The value shared with TM2dEditor::MinCurveSegmentLengthMil; the setter clamps to 0.5..5.
  double MinCircleSegmentHeightMil() const;
  void SetMinCircleSegmentHeightMil(double aValue);
  // The least number of segments of a full turn (8); a value below 1 counts as 1.
  int32_t MinCircleSegmentCount() const { return FMinCircleSegmentCount; }
  void SetMinCircleSegmentCount(int32_t aValue) { FMinCircleSegmentCount = aValue; }

  // The angle step for radius r: chords whose height stays within ArcChordHeightTol, at least
  // MinCircleSegmentCount of them per turn.
  double CircleSegmentStep(double r);

  // The arc from arcStart to arcEnd about arcCenter, turning arcOrient, from startID; arcEnd comes
  // last. Start equal to end (1e-8) is the full circle; a chord under ArcChordHeightTol with a sweep
  // under 180 degrees gives just the two ends. A first point equal to the point before startID is not
  // repeated. pArcSegLength, when given, receives the half-segment length (0 for a radius within the
  // tolerance).
  void ArcToPolyLine02(const TFPoint& arcCenter, const TFPoint& arcStart, const TFPoint& arcEnd,
                       TRotateOrient arcOrient, TOpenArray<TFPoint> Lines, int32_t startID, int32_t& aPointNum,
                       double* pArcSegLength);
  void ArcToPolyLine01(const TFPoint& arcCenter, const TFPoint& arcStart, const TFPoint& arcEnd,
                       TRotateOrient arcOrient, TOpenArray<TFPoint> Lines, int32_t& aPointNum, double* pArcSegLength);
  // Into a list that owns its points; the list is emptied (points freed) first.
  void ArcToPolyLine_TFPointList(const TFPoint& arcCenter, const TFPoint& arcStart, const TFPoint& arcEnd,
                                 TRotateOrient arcOrient, TList* aPtLst, double* pArcSegLength);
  // 4*Q points from angle 0 (or the direction of *pStartXY): the 180-degree point twice in a row and
  // the first point again at the end. Nothing for a radius <= 0 or NaN.
  void CircleToPolygon(double aCX, double aCY, double aRad, TOpenArray<TFPoint> aPolygon, int32_t& aPointNum,
                       int32_t startID, const TFPoint* pStartXY, TRotateOrient aOrient);
  void CircleToPolygon_TFPointList(double aCX, double aCY, double aRad, TList* aPtLst, const TFPoint* pStartXY,
                                   TRotateOrient aOrient);

  // ---- Stroked lines, arcs and rectangles (M2dShapeDecodeStroke.cpp) ----
  // Four corners counter-clockwise from the lower left, turned by aRotDeg about the centre; nothing for
  // a half side that is not > 0.
  void SqrRectToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aRotDeg,
                        TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, int32_t startID);
  // The corners named in aCorners rounded to min(aCornerRad, aRadX, aRadY), corner by corner from the
  // upper right; where the radius equals a half side neighbouring arcs meet in a repeated point.
  void RndRectToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aCornerRad, double aRotDeg,
                        TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, const double* pDTheta, TCorners aCorners,
                        int32_t startID);
  // The stadium of a round pen of diameter lineW; equal ends give the circle.
  void RndLineToPolygon(double sX, double sY, double eX, double eY, double lineW, TOpenArray<TFPoint> aPolygon,
                        int32_t& aPointNum, const double* pDTheta, int32_t startID);
  // A square pen: ends extended by lineW/2, or flat through the end points.
  void SqrLineToPolygon_Extend(double sX, double sY, double eX, double eY, double lineW, TOpenArray<TFPoint> aPolygon,
                               int32_t& aPointNum, int32_t startID);
  void SqrLineToPolygon_NoExtend(double sX, double sY, double eX, double eY, double lineW, TOpenArray<TFPoint> aPolygon,
                                 int32_t& aPointNum, int32_t startID);
  // The hexagon swept by an axis-parallel rectW x rectH pen; rectW 0 writes nothing (aPointNum kept),
  // rectH 0 is the round pen.
  void RectLineToPolygon(double sX, double sY, double eX, double eY, double rectW, double rectH,
                         TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, int32_t startID);
  // The arc stroked with a round pen: outer arc, end cap, inner arc backwards, start cap; the ring ends
  // with its first point and turns in arcOrient. A pen wider than the radius collapses the inner side.
  void RndArcToPolygon(const TFPoint& arcCenter, const TFPoint& arcStart, const TFPoint& arcEnd,
                       TRotateOrient arcOrient, double lineW, TOpenArray<TFPoint> aPolygon, int32_t StartID,
                       int32_t& aPointNum, const TFPoint* pArcStartExpandVector, const TFPoint* pArcEndExpandVector,
                       double* pArcSegLength);
  // The arc stroked with a square pen: outer arc, then inner arc backwards (flat ends).
  void SqrArcToPolygon(const TFPoint& arcCenter, const TFPoint& arcStart, const TFPoint& arcEnd,
                       TRotateOrient arcOrient, double lineW, TOpenArray<TFPoint> aPolygon, int32_t StartID,
                       int32_t& aPointNum, const TFPoint* pArcStartExpandVector, const TFPoint* pArcEndExpandVector,
                       double* pArcSegLength);
  // Not built: writes nothing and leaves aPointNum alone.
  void RndPolyLineToPolygon(const PVecPoint aPointHead, const PVecPoint aPointTail, double lineW, double aRotDeg,
                            TOpenArray<TFPoint> aPolygon, int32_t& aPointNum);

  // The chains as one open polyline from index 0 (segments at least 1 mil); aRotDeg is not applied.
  void BezierPolyLineToPolyLines(PBzPoint aBzPtHead, PBzPoint aBzPtTail, double aRotDeg, TOpenArray<TFPoint> Lines,
                                 int32_t& aPointNum);
  void BSPlineToPolyLines(PVecPoint aBsPtHead, PVecPoint aBsPtTail, double aRotDeg, TOpenArray<TFPoint> Lines,
                          int32_t& aPointNum);

  // ---- Pad shapes (M2dShapeDecodePad.cpp) and donuts, thermals, moire (M2dShapeDecodeDonut.cpp) ----
  // A rectangle of half sides aRadX, aRadY whose short ends are half circles: 4*Q points counter-clockwise
  // from the right end's middle (repeated at the end), then turned by aRotDeg.
  void OvalToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aRotDeg, TOpenArray<TFPoint> aPolygon,
                     int32_t& aPointNum, int32_t startID);
  // Equal half axes give the circle; a half axis that is 0 (within 1e-8) or negative gives nothing.
  // No point lies on the long axis itself: the steps in y grow from the axis to the top.
  void EllipseToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aRotDeg,
                        TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, int32_t startID);
  // The centre, then the arc counter-clockwise from the start angle to the end angle (degrees); an end
  // not beyond the start lies a turn further on (350 to 10 is a 20-degree slice, 30 to 30 a full disc).
  void PieToPolygon(double aCX, double aCY, double aRad, double startAngleDeg, double endAngleDeg,
                    TOpenArray<TFPoint> aPolygon, int32_t startID, int32_t& aPointNum);
  // The corners in aCorners cut by aCornerRad along both sides; 4 to 8 points from the upper right.
  // Nothing when the cut exceeds a half side; a cut of 0 is SqrRectToPolygon. pDTheta is not used.
  void ChamfRectToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aCornerRad, double aRotDeg,
                          TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, const double* pDTheta, TCorners aCorners,
                          int32_t startID);
  // Pointed left and right: a cut corner runs from aCornerRadX in along the top or bottom to the middle
  // of the side. Repeats after the first corner are left out.
  void HoriHexagonToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aCornerRadX, double aRotDeg,
                            TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, const double* pDTheta, TCorners aCorners,
                            int32_t startID);
  // Pointed up and down: a cut corner runs from aCornerRadY down the side to the middle of the top or
  // bottom.
  void VertHexagonToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aCornerRadY, double aRotDeg,
                            TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, const double* pDTheta, TCorners aCorners,
                            int32_t startID);
  // The four side midpoints from the bottom one, counter-clockwise.
  void DiamondToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aRotDeg,
                        TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, int32_t startID);
  // Apex up, from index 0, not turned.
  void TriangleToPolygon(double aCX, double aCY, double triW, double triH, TOpenArray<TFPoint> aPolygon,
                         int32_t& aPointNum);
  // aSideNum corners on the circle from the positive x axis; aMirrorX mirrors them about x = aCX (the
  // ring then runs clockwise). A count <= 0 writes nothing and leaves aPointNum alone.
  void NSideShapeToPolygon(double aCX, double aCY, double aRad, int32_t aSideNum, double aRotDeg, bool aMirrorX,
                           TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, int32_t startID);
  // 2*aSideNum points alternating tip (OutRad) and notch (InnRad) from a tip on the positive x axis; a
  // count <= 0 gives no points.
  void NSideStarToPolygon(double aCX, double aCY, double InnRad, double OutRad, int32_t aSideNum, double aRotDeg,
                          bool aMirrorX, TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, int32_t startID);
  // Donuts: the outer outline with the inner one joined in through a bridge
  // (TM2dPolygonManager::MergeOutInnPolygon) as one counter-clockwise ring, the hole clockwise. A hole
  // that comes out empty leaves the solid outer outline. Nothing unless the hole lies inside the pad
  // (widths > 0 and not beyond the smaller half side).
  void CircleDonutToPolygon(double aCX, double aCY, double InnR, double OutR, TOpenArray<TFPoint> aPolygon,
                            int32_t& aPointNum);
  void OvalDonutToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aLineW,
                          TOpenArray<TFPoint> aPolygon, int32_t& aPointNum);
  void EllipseDonutToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aLineW,
                             TOpenArray<TFPoint> aPolygon, int32_t& aPointNum);
  void RectDonutToPolygon(double aCX, double aCY, double OutHalfW, double OutHalfH, double aLineW, double aRotDeg,
                          TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, int32_t startID);
  void SqrDonutToPolygon(double aCX, double aCY, double InnR, double OutR, double aRotDeg, TOpenArray<TFPoint> aPolygon,
                         int32_t& aPointNum, int32_t startID);
  // The inner corners have radius CornerRad - aLineW, square where that is not above 0.
  void RndRectDonutToPolygon(double aCX, double aCY, double OutHalfW, double OutHalfH, double CornerRad, double aLineW,
                             double aRotDeg, TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, TCorners aCorners,
                             int32_t startID);
  void RndSqrDonutToPolygon(double aCX, double aCY, double OutHalfW, double InnHalfW, double CornerRad, double aRotDeg,
                            TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, TCorners aCorners);
  // A square pad with a round hole (InnRad below OutHalfW), turned by aRotDeg.
  void SqrRndDonutToPolygon(double aCX, double aCY, double OutHalfW, double InnRad, double aRotDeg,
                            TOpenArray<TFPoint> aPolygon, int32_t& aPointNum);
  // The ring between InnDia and OutDia cut by SpokeNum gaps as SpokeNum outlines from startID, the
  // gaps centred on aRotDeg + k*360/SpokeNum; PolygonStartIDs[k] is piece k's offset from startID.
  // Round-ended pieces leave about min(GapW, R - w) between their caps; square-ended ones leave straight
  // channels GapW wide. Nothing (no entries) for invalid sizes or gaps that leave no arc.
  void CircleThermalRndToPolygon(double aCX, double aCY, double InnDia, double OutDia, double GapW, int32_t SpokeNum,
                                 double aRotDeg, TOpenArray<TFPoint> aPolygon, int32_t& aPointNum,
                                 TDynIntegers& PolygonStartIDs, int32_t startID);
  void CircleThermalSqrToPolygon(double aCX, double aCY, double InnDia, double OutDia, double GapW, int32_t SpokeNum,
                                 double aRotDeg, TOpenArray<TFPoint> aPolygon, int32_t& aPointNum,
                                 TDynIntegers& PolygonStartIDs, int32_t startID);
  // aMorRingNum rings (not turned) then the horizontal and the vertical bar of the cross hair (turned),
  // from index 0; PolygonStartIDs holds where each of the aMorRingNum + 2 outlines begins. A ring
  // without thickness or radius is empty; one whose inner radius reaches 0 is a disc.
  void MoireToPolygon(const TFPoint& aMorCXY, double aMorOutDiaW, double aMorRingThickness, double aMorRingGap,
                      uint8_t aMorRingNum, double aMorCrossHairThickness, double aMorCrossHairLength,
                      TLineEndType aMorCrossHairEndType, double aRotDeg, TOpenArray<TFPoint> aPolygon,
                      int32_t& aPointNum, TDynIntegers& PolygonStartIDs);

 private:
  TM2dShapeDecoder() = default;
  ~TM2dShapeDecoder() override = default;
  void RegisterUnitName();

  // The shortest curve segment of the chain converters: 1 mil in DataUnit.
  double CurveMinSegment() const;
  // The circle's points, before orientation and turn are applied, follow the same rule in both forms.
  TDynFPoints CirclePoints(double aCX, double aCY, double aRad, const TFPoint* pStartXY, TRotateOrient aOrient);

  int32_t mM2dShapeDecoder = 0;
  double FArcHalfSegMinMil = 0;
  int32_t FMinCircleSegmentCount = 8;
  TValueUnit FDataUnit = uInch;
};

void M2dShapeDecodeStartup();
void M2dShapeDecodeShutdown();
