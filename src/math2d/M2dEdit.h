#pragma once
// The 2D library's curve flattener: Bezier segments and chains, quadratic B-spline segments and
// control chains, and NURBS control chains sampled into a caller's point buffer at a spacing drawn from
// the library-wide shortest curve segment, each chain's run then thinned by a least-squares fit.
//
// Output convention: points go into the caller's buffer from startID; aPointNum counts them; a write
// past the buffer's last index raises ERangeError (the points before it stay).
#include <cstdint>

#include "math2d/M2dTypeDefine.h"
#include "platform/OpenArray.h"
#include "utility/ServiceTemplate.h"

class TAbstractM2dEditor {
 protected:
  virtual ~TAbstractM2dEditor() = default;
};

class TM2dEditor;
extern TM2dEditor* M2dEditor;

class TM2dEditor : public TAbstractM2dEditor, public TService<TM2dEditor, &M2dEditor> {
  RV_SERVICE(TM2dEditor, M2dEditor)

 public:
  static constexpr const char* UnitName = "M2dEdit";

  TValueUnit DataUnit() const { return FDataUnit; }
  void SetDataUnit(TValueUnit aUnit) { FDataUnit = aUnit; }
  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(const TRunningProgressProc& aProc) { FOnRunningProgress = aProc; }
  // The library-wide MinCurveSegmentMil; the setter clamps to 0.5..5 (NaN gives 0.5).
  double GetMinCurveSegmentLengthMil() const;
  void SetMinCurveSegmentLengthMil(double aValue);

  // ---- Point evaluators. Bezier forms: the start point when start equals end, for t outside [0, 1]
  // or NaN, and for t = 0; the end point exactly for t = 1. ----
  TFPoint GetBezierCurvePoint_Cubic(const TFPoint& XY1, const TFPoint& CP1, const TFPoint& CP2, const TFPoint& XY2,
                                    double t);
  TFPoint GetBezierCurvePoint_Quadratic(const TFPoint& XY1, const TFPoint& CP, const TFPoint& XY2,
                                        const TFPoint& xyDummy1, double t);
  TFPoint GetBezierCurvePoint_Linear(const TFPoint& XY1, const TFPoint& XY2, const TFPoint& xyDummy1,
                                     const TFPoint& xyDummy2, double t);
  TFPoint GetBezierCurvePoint(const TFPoint& Pt1, const TFPoint& Pt2, const TFPoint& Pt3, const TFPoint& Pt4, double t,
                              TBezierCurveType aBezierCurveType);
  // The quadratic from BXY1 to BXY3 with control BXY2; t is not clamped.
  TFPoint GetBSplinePoint(const TFPoint& BXY1, const TFPoint& BXY2, const TFPoint& BXY3, double t);

  // ---- Conversions. The spacing is MinCurveSegmentMil in aDataUnit, or *pMinSegLength when larger;
  // a segment of chord L gets round(L / spacing) steps, at least 2. ----
  // A start equal to the end writes that one point and gives false. quadratic and linear types read
  // XY1, CP1, CP2 and XY1, CP1 as their points.
  bool Convert_BzCurveToTConstFPoints(const TFPoint& XY1, const TFPoint& CP1, const TFPoint& CP2, const TFPoint& XY2,
                                      TValueUnit aDataUnit, TOpenArray<TFPoint> aPoints, int32_t startID,
                                      int32_t& aPointNum, const double* pMinSegLength,
                                      TBezierCurveType aBezierCurveType, bool blSimplifyPoints);
  // Each node from XY1 to the next node's XY1 (the tail to its own XY2); closed adds the head's XY1.
  bool Convert_BzCurvesToTConstFPoints(PBzPoint aBzCurvesHead, PBzPoint aBzCurvesTail, TValueUnit aDataUnit,
                                       TOpenArray<TFPoint> aPoints, int32_t startID, int32_t& aPointNum,
                                       bool aClosedPolygon, const double* pMinSegLength,
                                       TBezierCurveType aBezierCurveType);
  bool Convert_BSplineToTConstFPoints(const TFPoint& BXY1, const TFPoint& BXY2, const TFPoint& BXY3,
                                      TValueUnit aDataUnit, TOpenArray<TFPoint> aPoints, int32_t startID,
                                      int32_t& aPointNum, const double* pMinSegLength, bool blSimplifyPoints);
  // At least 3 control points; true when more than 2 points remain.
  bool Convert_BSplinesToTConstFPoints(PVecPoint aBSPlinesHead, PVecPoint aBSplinesTail, TValueUnit aDataUnit,
                                       TOpenArray<TFPoint> aPoints, int32_t startID, int32_t& aPointNum,
                                       bool aClosedPolygon, const double* pMinSegLength);
  // Open uniform knots of order aDegreeK (1 to the number of control points, else false); true when
  // more than 1 point remains.
  bool Convert_NurbCurvesToTConstFPoints(PNurbControlPoint aNurbCtrlPtsHead, PNurbControlPoint aNurbCtrlPtsTail,
                                         TValueUnit aDataUnit, TOpenArray<TFPoint> aPoints, int32_t startID,
                                         int32_t& aPointNum, bool aClosedPolygon, bool aSmoothNurbPolygon,
                                         const double* pMinSegLength, int32_t aDegreeK);

 private:
  TM2dEditor() = default;
  ~TM2dEditor() override = default;
  void RegisterUnitName();

  // Steps for a reference length: round(aLength / spacing), at least 2.
  int32_t SegmentSteps(double aLength, TValueUnit aDataUnit, const double* pMinSegLength);
  // One segment from aStart to aEnd: the degenerate case, the steps, the samples, the thinning.
  template <class Curve>
  bool ConvertSegment(Curve aCurve, const TFPoint& aStart, const TFPoint& aEnd, TValueUnit aDataUnit,
                      TOpenArray<TFPoint> aPoints, int32_t startID, int32_t& aPointNum, const double* pMinSegLength,
                      bool blSimplifyPoints);
  // Thins the run of aPointNum points from startID in place.
  void SimplifyRun(TOpenArray<TFPoint> aPoints, int32_t startID, int32_t& aPointNum);

  TRunningProgressProc FOnRunningProgress;
  TValueUnit FDataUnit = uInch;
};

void M2dEditStartup();
void M2dEditShutdown();
