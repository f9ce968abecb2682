#pragma once
// The 2D library's query service: questions about points, segments, rectangles and point chains that
// never change their inputs: distances, middle points, closest points, inside and overlap tests
// (M2dQueryMeasure.cpp), and the comparison family every predicate of the library is built on: two doubles are equal
// when their difference, rounded to a double, lies within
// [-M2dEpsilon, M2dEpsilon] (bounds included, read at every call); a NaN difference counts as equal.
#include <cstdint>

#include "math2d/M2dTypeDefine.h"
#include "platform/OpenArray.h"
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

  // ---- Point measures (M2dQueryMeasure.cpp) ----
  double Distance(double x1, double y1, double x2, double y2);
  double Distance(const TFPoint& xy1, const TFPoint& xy2);
  // Raises EIntOverflow when a coordinate difference leaves int32.
  double Distance_TPoint(const TPoint& xy1, const TPoint& xy2);
  double DistanceSquare0(double x1, double y1, double x2, double y2);
  double DistanceSquare(const TFPoint& xy1, const TFPoint& xy2);
  // Raises EIntOverflow when a coordinate difference leaves int32.
  double DistanceSquare(const TPoint& xy1, const TPoint& xy2);
  // toXY - frXY.
  TFPoint Get_Vector(const TFPoint& frXY, const TFPoint& toXY);
  TFPoint Center_TFRect(const TFRect& aMinMax);
  TFPoint MiddlePoint_TFPoint(const TFPoint& aXY, const TFPoint& bXY);
  void MiddlePoint(double sX, double sY, double eX, double eY, double& midX, double& midY);
  // Rounded to nearest, ties to even; ERangeError beyond int32.
  TPoint MiddlePoint(const TPoint& sXY, const TPoint& eXY);
  // The centre of the elliptical arc from sXY to eXY (radii radX, radY turned by phi radians, the
  // large-arc and sweep flags fA, fS) by the SVG endpoint conversion; radii too small for the chord
  // are scaled up. A zero radius or coincident end points leave cXY as it was.
  void OvalCenter_ByArcRad(TFPoint& cXY, const TFPoint& sXY, const TFPoint& eXY, double radX, double radY, double phi,
                           double fA, double fS);
  // The centre to the right of sXY -> eXY at radius rad (the chord's midpoint when rad is too short).
  void CircleCenter_ByArcRad(TFPoint& cXY, const TFPoint& sXY, const TFPoint& eXY, double rad);
  // The foot of the perpendicular on the infinite line (NaN for a zero-length line).
  void ClosestPointOnLineFromPoint(double x1, double y1, double x2, double y2, double Px, double Py, double& Nx,
                                   double& Ny);
  // The nearest point of the segment; end points come back exactly.
  void ClosestPointOnSegmentFromPoint(double x1, double y1, double x2, double y2, double Px, double Py, double& Nx,
                                      double& Ny);
  // The corner nearest on each axis; ties give Right and Top.
  TFPoint GetNearRectCornerXY(const TFRect& aRect, const TFPoint& aXY);
  // oCCW when u x v > 0; collinear vectors count as oCW.
  TRotateOrient Orientation1(double ux, double uy, double vx, double vy);
  TRotateOrient Orientation2(const TFPoint& CXY, const TFPoint& SXY, const TFPoint& EXY);
  TRotateOrient Orientation2(double Cx, double Cy, double sX, double sY, double eX, double eY);

  // ---- Point tests (borders included) ----
  // pDist, when given, receives the squared distance.
  bool PointInCircle(double Px, double Py, double Cx, double Cy, double Radius, double* pDist);
  // The squared distance equals Radius^2 within aEpsilon.
  bool PointOnCircle(double Px, double Py, double Cx, double Cy, double Radius, double* pDist, double aEpsilon);
  // The distance to the segment S-E is 0 within aEpsilon (not on its extension).
  bool PointOnLine(double aX, double aY, double sX, double sY, double eX, double eY, double aEpsilon);
  // |SE| = |PS| + |PE| within aEpsilon.
  bool PointOnSegment(double aX, double aY, double sX, double sY, double eX, double eY, double aEpsilon);
  // y-up.
  bool InSideTFRect(const TFPoint& aXY, const TFRect& aRect);
  bool InSideTFRect0(double aX, double aY, const TFRect& aRect, bool blTopBigThanBottom);
  // innRect within outRect; a comparison with NaN passes.
  bool InSideTFRect01(const TFRect& innRect, const TFRect& outRect, bool blTopBigThanBottom);
  // Image order.
  bool InSideTRect(const TPoint& aXY, const TRect& aRect);
  bool InSideTRect(const TFPoint& aXY, const TRect& aRect);
  bool InSideTRect01(const TRect& innRect, const TRect& outRect);
  bool InSide_Circle(const TFPoint& aXY, const TFPoint& aCXY, double aRad);
  // Within aRad of the segment aSXY-aEXY.
  bool Inside_ThickLine(const TFPoint& aXY, const TFPoint& aSXY, const TFPoint& aEXY, double aRad);

  // ---- Rectangle overlap ----
  // Both rectangles widened by aTol on every side overlap or touch (y-up, or image order with
  // bTopSmallThenBottom); pAndRect, when given, receives the overlap in the same layout.
  bool IntersectedOrInSide_TFRect(const TFRect& aRect, const TFRect& bRect, TFRect* pAndRect, double aTol,
                                  bool bTopSmallThenBottom);
  // The same, true only for the kinds asked: {itmInside} containment of the smaller in the larger,
  // {itmIntersected} overlap without containment, both any overlap; any other set false.
  bool IntersectedOrInSide_TFRectA(const TFRect& aRect, const TFRect& bRect, TFRect* pAndRect, double aTol,
                                   bool bTopSmallThenBottom, TShapeInterctModes atIntersectModes);
  // Inclusive rectangles in image order (Left <= Right, Top <= Bottom): true when they overlap or
  // touch; then pAndRect, when given, receives the common rectangle (larger Left and Top, smaller
  // Right and Bottom).
  bool IntersectedOrInSide_TRect(const TRect& aRect, const TRect& bRect, TRect* pAndRect);
  // Both widened by aTol first; EIntOverflow when that leaves int32.
  bool IntersectedOrInSide_TRectA(const TRect& aRect, const TRect& bRect, TRect* pAndRect, int32_t aTol);

  // ---- Arcs ----
  // The point halfway along the arc from S to E about C in the sense arcOrient.
  void MiddlePoint_Arc(double arcCX, double arcCY, double arcSX, double arcSY, double arcEX, double arcEY,
                       TRotateOrient arcOrient, double& arcMX, double& arcMY);
  void MiddlePoint_Arc(const TFPoint& arcCXY, const TFPoint& arcSXY, const TFPoint& arcEXY, TRotateOrient arcOrient,
                       TFPoint& arcMXY);
  // Rounded to nearest, ties to even; ERangeError beyond int32.
  void MiddlePoint_Arc(const TPoint& arcCXY, const TPoint& arcSXY, const TPoint& arcEXY, TRotateOrient arcOrient,
                       TPoint& arcMXY);

  // ---- Intersections (M2dQueryIntersect.cpp) ----
  // Segment A (x1..y2) against segment B (x3..y4): the mode through pMode (when given), the point in
  // (xc, yc), 2147483647.0 on both when there is none. Zero-length segments never meet; a shared end
  // point is lTouch at A's end; collinear segments give the first end point inside the other.
  bool Intersected_Line(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                        double& xc, double& yc, TLineIntersectionMode* pMode, double aEpsilon);
  // The crossing of the infinite lines; false (xc, yc untouched) for parallel lines or a line without
  // length. pResult is never written.
  bool Intersected_ExtendLine(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                              double& xc, double& yc, TLinesResult* pResult, double aEpsilon);
  // The circles meet or touch (also one inside the other on its rim); NaN input gives true.
  bool Intersected_Circle(double cx1, double cy1, double rad1, double cx2, double cy2, double rad2);
  // Both crossing points; false for circles that do not meet or share their centre.
  bool Intersected_Circle01(double cx1, double cy1, double rad1, double cx2, double cy2, double rad2, double& aX1,
                            double& aY1, double& aX2, double& aY2, double aEpsilon);
  // The crossings of the segment with the circle, the one nearer the start first; a tangent segment
  // counts once. True when at least one is counted.
  bool Intersected_LineCircle(double Cx, double Cy, double rad, double sX, double sY, double eX, double eY,
                              int32_t& aIntersectCount, double& aX1, double& aY1, double& aX2, double& aY2,
                              double aEpsilon);
  // True when the infinite line meets the circle; with both pointers given, the crossings that lie on
  // the segment are written (the one towards the start to pXY1).
  bool Intersected_LineCircle01(const TFPoint& cXY, double aRad, const TFPoint& sXY, const TFPoint& eXY, TFPoint* pXY1,
                                TFPoint* pXY2);
  // The segment against the arc flattened at 1 mil: hits in walking order (backwards with
  // blArcBackward); a hit at a vertex of the flattened arc is reported by both pieces. The outputs
  // start as the segment's end points.
  bool Intersected_LineArc(const TFPoint& lnSXY, const TFPoint& lnEXY, const TFPoint& arcSXY, const TFPoint& arcEXY,
                           const TFPoint& arcCXY, TRotateOrient arcOrnt, int32_t& aIntersectCount, TFPoint& aXY1,
                           TFPoint& aXY2, bool blArcBackward, bool blExitOnGetOneIntersectPoint, double aEpsilon);
  // Arc-arc crossings are not computed: always false, nothing written.
  bool Intersected_TwoArcs(const TFPoint& arcSXY1, const TFPoint& arcEXY1, const TFPoint& arcCXY1,
                           TRotateOrient arcOrnt1, const TFPoint& arcSXY2, const TFPoint& arcEXY2,
                           const TFPoint& arcCXY2, TRotateOrient arcOrnt2, int32_t& aIntersectCount, TFPoint& aXY1,
                           TFPoint& aXY2, bool blExitOnGetOneIntersectPoint, double aEpsilon);
  // The tail's end equals the head's start; false for no head or the same line. laTail must exist.
  bool IsTailHeadConnected_TFLine(const TFLine* laTail, const TFLine* laHead, TFPoint& tailPoint, TFPoint& headPoint);
  // The same for outline items (last point or arc end against first point or arc start); false for no
  // tail or the same item; ERangeError for a point item whose laPtNum is outside 1..3.
  bool IsTailHeadConnected_TFLineArc(const TFLineArc* laTail, const TFLineArc* laHead, TFPoint& tailPoint,
                                     TFPoint& headPoint);

  // ---- Bounding boxes (M2dQueryBounds.cpp). Minima start at 2147483647.0, maxima at -2147483648.0;
  // true when a point was seen. The "zeroed" forms give zeros and false for no point. ----
  bool GetMinMax_TArrayFPoints(TOpenArray<TFPoint> aPts, double& aMinX, double& aMinY, double& aMaxX, double& aMaxY);
  bool GetMinMax_TDynFPoints(const TDynFPoints& aPts, double& aMinX, double& aMinY, double& aMaxX, double& aMaxY);
  // y-up: Top the largest y.
  bool GetMinMax_TDynFPoints1(const TDynFPoints& aPts, TFRect& aMinMax);
  bool GetTDynPointsMinMax(const TDynFPoints& aPoints, double& aMinX, double& aMinY, double& aMaxX, double& aMaxY);
  // Both end points of every line; widths are ignored.
  bool GetMinMax_TDynFLines(const TDynFLines& aLines, double& aMinX, double& aMinY, double& aMaxX, double& aMaxY);
  // y-up; ZeroFRect and false for an absent or empty list.
  bool GetMinMax_TFPointList(const TList* aPtLst, TFRect& aMinMax);
  // Image order (Top the smallest y); ZeroRect and false for an absent or empty list.
  bool GetMinMax_TPointList(const TList* aPtLst, TRect& aMinMax);
  // The chain from the head along next (aPtTail is not read); no head: false with the sentinels.
  bool GetMinMax_TVecPoints(PVecPoint aPtHead, PVecPoint aPtTail, double& aMinX, double& aMinY, double& aMaxX,
                            double& aMaxY);
  bool GetTVecPointsMinMax(PVecPoint aPointHead, double& aMinX, double& aMinY, double& aMaxX, double& aMaxY);
  // The union of the shapes' esMinMax (image order); ZeroFRect and false for an absent or empty list.
  bool GetMinMax_TEditShapeList(const TList* editShpLst, TFRect& aMinMax);
  // The y-up box of the arc stroked with width lnW (flattened at 2 mil into GlobalFPoints; a start equal
  // to the end is the full circle); true when the radius is > 0 (or NaN).
  bool GetMinMax_Arc(const TFPoint& arcSXY, const TFPoint& arcEXY, const TFPoint& arcCXY, TRotateOrient arcOrnt,
                     double lnW, double& aMinX, double& aMinY, double& aMaxX, double& aMaxY);
  // Brings edShp.esMinMax up to date (Update_TEditShape_esMinMax) and copies it; true when it has width.
  bool GetMinMax_TEditShape(TEditShape& edShp, TFRect& aMinMax);
  // The end points' box widened by lnW/2 on every side; always true.
  bool GetMinMax_Line(const TFPoint& lnSXY, const TFPoint& lnEXY, double lnW, double& aMinX, double& aMinY,
                      double& aMaxX, double& aMaxY);
  // The overlap (IntersectedOrInSide_TFRect, tolerance 0); andRect is untouched when there is none.
  bool Get_AndTFRect(const TFRect& aRect, const TFRect& bRect, TFRect& andRect, bool bTopSmallThenBottom);
  // The y-up union; true when it has width and height.
  bool Get_OrTFRect(const TFRect& aRect, const TFRect& bRect, TFRect& orRect);

  // ---- Counts, lengths and centres ----
  // Nodes from the start up to and including the end node (the rest of the chain when the end is not on it).
  void GetTVecPointsNum(PVecPoint aStart, PVecPoint aEnd, int32_t& aNum);
  void GetTBzPointsNum(PBzPoint aStart, PBzPoint aEnd, int32_t& aNum);
  void GetTNurbPointsNum(PNurbControlPoint aStart, PNurbControlPoint aEnd, int32_t& aNum);
  // The objects of every TObjGroup of the list; EIntOverflow beyond int32.
  void GetTObjGroupListObjNum(const TList* aGrpsLst, int32_t& objNum);
  // From point aStID to point aEndID; ERangeError for an index outside the array.
  void GetLength_TConstFPoints(TOpenArray<TFPoint> aPolylines, int32_t aStID, int32_t aEndID, double& aLength);
  // From the start node to the end node (or the chain's end).
  void GetLength_TVectPoints(PVecPoint aPointStart, PVecPoint aPointEnd, double& aLength);
  // The vertex means; false (and 0, 0) for no point.
  bool GetTVecPointsGravityCenter(PVecPoint aPointHead, double& aCX, double& aCY);
  bool Get_GravityCenter_TDynFPoints(const TDynFPoints& aPolygon, double& aCX, double& aCY);
  // The area centroid, whatever the ring's sense; false (outputs untouched) for fewer than 2 points. A
  // ring of no area gives NaN. The list is not changed.
  bool Get_MassCenter_TFPointList(const TList* fptLst, double& aCx, double& aCY);
  bool Get_MassCenter_TVecPoints(PVecPoint aPointHead, PVecPoint aPointTail, double& aCX, double& aCY);
  // The chain point nearest to (farthest from) the segment; the first of equal ones; false and (0, 0)
  // for no chain.
  bool GetNearestPointToLine(PVecPoint aPointHead, const TFPoint& aLineSXY, const TFPoint& aLineEXY, double& aX,
                             double& aY);
  bool GetFarestPointToLine(PVecPoint aPointHead, const TFPoint& aLineSXY, const TFPoint& aLineEXY, double& aX,
                            double& aY);

  // ---- Picking ----
  // The first TRect of the list containing the point (image order); atId -1 and nil when none.
  bool Get_PRect(const TList* aRectLst, const TPoint& atImgXY, int32_t& atId, TRect*& pMinMax);
  // The first TEditShape whose esMinMax (image order), widened by expandTol, contains the point.
  bool Get_PEditShape(const TList* aEditShpLst, const TFPoint& atImgXY, int32_t& atId, TEditShape*& pEdtShp,
                      double expandTol);

  // ---- Statistics: 0 and false for no value. doSort sorts the caller's array ascending first; without
  // it the median and extremes are read from the positions as given. ----
  bool Value_Mean(TDynFloats& aFloatValues, double& aMeanVal, bool doSort);
  bool Value_Median(TDynFloats& aFloatValues, double& aMedianVal, bool doSort);
  bool Value_MinMax(TDynFloats& aFloatValues, double& aMin, double& aMax, bool doSort);

  // ---- Contact and overlap tests (M2dQueryContact.cpp). Widths are full stroke widths. Boxes of
  // either layout are accepted: Top and Bottom are read as the two y bounds, whichever is larger. ----
  // The rectangle (centre, half sizes) as a polygon against Connected_ThickLine2Polygon.
  bool Intersected_LineRect(const TFPoint& lnSXY, const TFPoint& lnEXY, const TFPoint& rectCXY, double rectRadX,
                            double rectRadY, double aLnThickness);
  // An approximation by the angles the arc's ends subtend from the line's nearer end (or from the centre
  // when both ends lie outside the widened ring).
  bool Connected_ThickLine2Arc(const TFPoint& sXY, const TFPoint& eXY, double aThickness, const TFPoint& arcSXY,
                               const TFPoint& arcEXY, const TFPoint& arcCXY, TRotateOrient arcOrient,
                               double arcThickness, double aEpsilon);
  // Distance from the centre to the segment < aThickness/2 + aRad.
  bool Connected_ThickLine2Circle(const TFPoint& sXY, const TFPoint& eXY, double aThickness, const TFPoint& cXY,
                                  double aRad);
  // An end point inside the polygon, or the centre line crossing an edge; the thickness widens only
  // the box pruning. False for fewer than 3 points. aEpsilon is not used.
  bool Connected_ThickLine2Polygon(const TFPoint& sXY, const TFPoint& eXY, double aThickness,
                                   const TDynFPoints& aPolygon, const TFRect* pPolygonMinMax, double aEpsilon);
  // Segment distance < (aThickness + bThickness)/2: strokes that only touch do not count.
  bool Connected_ThickTwoLines(const TFPoint& aSXY, const TFPoint& aEXY, double aThickness, const TFPoint& bSXY,
                               const TFPoint& bEXY, double bThickness);
  // Arc-arc contact is not computed: always false.
  bool Connected_ThickTwoArcs(const TFPoint& aArcSXY, const TFPoint& aArcEXY, const TFPoint& aArcCXY,
                              TRotateOrient aArcOrient, double aThickness, const TFPoint& bArcSXY,
                              const TFPoint& bArcEXY, const TFPoint& bArcCXY, TRotateOrient bArcOrient,
                              double bThickness);
  // A quick test: the boxes overlap and the centres lie closer than the radius plus half the
  // rectangle's diagonal (true for every real contact, and for some near misses at corners).
  bool IntersectedOrInside_TFRect_Circle(const TFRect& aRect, const TFPoint& aCirXY, double aCirRad);
  // The same in integers (image order, halves truncated); EIntOverflow when the box or centre leaves int32.
  bool IntersectedOrInside_TRect_Circle(const TRect& aRect, const TPoint& aCirXY, int32_t aCirRad);
  // A vertex of the list (3 points at least) lies in the rectangle; the box prunes first.
  bool IntersectedOrInside_TFRect_Polygon(const TFRect& aRect, const TList* polygon, const TFRect* pPolygonMinMax);
  bool IntersectedOrInside_TRect_Polygon(const TRect& aRect, const TList* polygon, const TRect* pPolygonMinMax);
  // The shape against aRect widened by expandTol: circles and polygons by the tests above, every other
  // type by its esMinMax.
  bool IntersectedOrInside_TEditShape(const TFRect& aRect, const TEditShape& bEditShp, double expandTol);
  bool InSide_Polygon(const TFPoint& aXY, const TDynFPoints& aPolygon);
  bool InSide_Polygon_PVecPoint(const TFPoint& aXY, PVecPoint ptH, PVecPoint ptT);
  // False for an absent list or fewer than 3 points.
  bool InSide_Polygon_TFPointList(const TFPoint& aXY, const TList* ptLst);
  bool InSide_Polygon_TPointList(const TPoint& aXY, const TList* ptLst);
  // Points and lines within aTol; circles, rectangles (esMinMax) and polygons by containment; arcs
  // and other types never.
  bool InSide_TEditShape(const TFPoint& aXY, const TEditShape& aEdShp, double aTol);

  // ---- Clearance measures (M2dQueryClearance.cpp): the gap between two features' outlines with
  // radii and half widths taken off, negative when they overlap; 2147483647.0 when nothing was
  // measured. pXYa and pXYb, when given, receive where the gap is found on each feature. ----
  double Space_CircleToCircle(const TFPoint& aCXY, double aRad, const TFPoint& bCXY, double bRad, TFPoint* pXYa,
                              TFPoint* pXYb);
  // pXYb is on the stroke's edge.
  double Space_CircleToThickLine(const TFPoint& aCXY, double aRad, const TFPoint& lnSXY, const TFPoint& lnEXY,
                                 double lnW, TFPoint* pXYa, TFPoint* pXYb);
  // Against the rectangle's outline (centre, half sizes), also from inside.
  double Space_CircleToRect(const TFPoint& aCXY, double aRad, const TFPoint& rectCXY, double rectRadX, double rectRadY,
                            TFPoint* pXYa, TFPoint* pXYb);
  // Against the outline of the implicitly closed polygon; fewer than 3 points measure nothing.
  // pPolygonMinMax is not used.
  double Space_CircleToPolygon(const TFPoint& aCXY, double aRad, const TDynFPoints& aPolygon,
                               const TFRect* pPolygonMinMax, TFPoint* pXYa, TFPoint* pXYb);
  // The open polyline stroked with polyLineW (a single point is a dot); pXYb is on the stroke's edge.
  // pPolygonMinMax is not used.
  double Space_CircleToPolyLine(const TFPoint& aCXY, double aRad, const TDynFPoints& aPolyLine, double polyLineW,
                                const TFRect* pPolygonMinMax, TFPoint* pXYa, TFPoint* pXYb);
  double Space_ThickLineToThickLine(const TFPoint& alnSXY, const TFPoint& alnEXY, double alnW, const TFPoint& blnSXY,
                                    const TFPoint& blnEXY, double blnW, TFPoint* pXYa, TFPoint* pXYb);
  // Against the outline of the rectangle turned by rectDeg about its centre; pXYa is on the stroke's edge.
  double Space_ThickLineToRect(const TFPoint& alnSXY, const TFPoint& alnEXY, double alnW, const TFPoint& rectCXY,
                               double rectRadX, double rectRadY, double rectDeg, TFPoint* pXYa, TFPoint* pXYb);
  // Between the two outlines (0 when they cross, no widths; a ring inside the other measures to its
  // outline). Lists of TFPoint pointers, read only; the boxes are not used.
  double Space_PolygonToPolygon_TFPointList(const TList* aPolygon, const TList* bPolygon, const TFRect* pPolygonAMinMax,
                                            const TFRect* pPolygonBMinMax, TFPoint* pXYa, TFPoint* pXYb);
  double Space_PolygonToPolygon(const TDynFPoints& aPolygon, const TDynFPoints& bPolygon, const TFRect* pPolygonAMinMax,
                                const TFRect* pPolygonBMinMax, TFPoint* pXYa, TFPoint* pXYb);
  // Not computed: always 2147483647.0, nothing written.
  double Space_ThickLineToPolygon(const TFPoint& lnSXY, const TFPoint& lnEXY, double lnW, const TDynFPoints& aPolygon,
                                  const TFRect* pPolygonMinMax, TFPoint* pXYa, TFPoint* pXYb);
  double Space_ThickLineToPolyLine(const TFPoint& lnSXY, const TFPoint& lnEXY, double lnW, const TDynFPoints& aPolyLine,
                                   double polyLineW, const TFRect* pPolygonMinMax, TFPoint* pXYa, TFPoint* pXYb);

 private:
  TM2dQueryer() = default;
  ~TM2dQueryer() override = default;

  int32_t mM2dQueryer = 0;
  double FIntersectedTol_Inch = 0;
  double FIntersectedTol = 0;
};

void M2dQueryStartup();
void M2dQueryShutdown();
