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
  void SqrLineToPolygon_Extend(double sX, double sY, double eX, double eY, double lineW,
                               TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, int32_t startID);
  void SqrLineToPolygon_NoExtend(double sX, double sY, double eX, double eY, double lineW,
                                 TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, int32_t startID);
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
