#pragma once
// The 2D library's builder, converter and rotation service: changes between the library's double
// coordinates and the platform's integer points and rectangles, rectangle normalisers, intersection and
// union of rectangles, rotations and angle conversions; point-to-segment distances, vectors and line
// offsets (M2dManageVector.cpp); housekeeping of point lists, chains and arrays (M2dManageList.cpp).
//
// Every double -> int32 conversion rounds to nearest with ties to even; a result outside int32, a NaN or
// an infinity raises ERangeError. Rectangles are rounded field by field, so an output variable keeps the
// fields written before the error. Rotations turn counter-clockwise when y grows upward. Output
// variables may be the input variables: every operation reads its inputs before it writes.
#include <cstdint>
#include <string>

#include "math2d/M2dTypeDefine.h"
#include "platform/List.h"
#include "platform/OpenArray.h"
#include "platform/Types.h"
#include "utility/ServiceTemplate.h"

class TIniFile;
class TStringList;

class TAbstractM2dManager {
 public:
  // Declared for descendants; no class implements it, so a call raises EAbstractError.
  virtual void Test(int32_t iVal);

 protected:
  virtual ~TAbstractM2dManager() = default;
};

class TM2dManager;
extern TM2dManager* M2dManager;

class TM2dManager : public TAbstractM2dManager, public TService<TM2dManager, &M2dManager> {
  RV_SERVICE(TM2dManager, M2dManager)

 public:
  static constexpr const char* UnitName = "M2dManage";

  // ---- Builders ----
  TFPoint FPoint(double x, double y);
  TFPoint FPoint_Double(double x, double y);
  TFPoint FPoint(int32_t x, int32_t y);
  TFPoint FPoint(const TPoint& xy);
  // aDoCheck orders the values into y-up layout (Left < Right, Top > Bottom); a NaN on an axis gives
  // that axis's first value to both of its fields.
  TFRect FRect(double aLeft, double aTop, double aRight, double aBottom, bool aDoCheck);
  TFRect FRect(const TRect& aRect);
  // The y-up rectangle with aXY and bXY as opposite corners.
  TFRect FRect1(const TFPoint& aXY, const TFPoint& bXY);
  TFPoint Add_TFPoint(const TFPoint& aXY, const TFPoint& bXY);
  // toXY - frXY.
  TFPoint GetDXY(const TFPoint& frXY, const TFPoint& toXY);

  // ---- Converters (no field is reordered) ----
  TPoint ToTPoint(double x, double y);
  TPoint ToTPoint(const TFPoint& xy);
  TPoint TFPoint_To_TPoint(const TFPoint& xy);
  TFPoint TPoint_To_TFPoint(const TPoint& xy);
  TRect ToTRect(const TFRect& fRect);
  TRect ToTRect(double aleft, double atop, double aright, double abottom);
  TRect TFRect_To_TRect(const TFRect& afRect);
  TFRect TRect_To_TFRect(const TRect& iRect);
  TRectF TFRect_To_TRectF(const TFRect& afRect);
  TRectF TRect_To_TRectF(const TRect& iRect);

  // ---- Normalisers and rectangle algebra ----
  // Afterwards aMaxX >= aMinX and aMaxY >= aMinY (a NaN pair is swapped).
  void RegularMinMax(double& aMinX, double& aMinY, double& aMaxX, double& aMaxY);
  void RegularMinMax_MinTopLeft(int32_t& aLeft_Min, int32_t& aTop_Min, int32_t& aRight_Max, int32_t& aBottom_Max);
  // Screen order: Left <= Right, Top <= Bottom.
  void Regular_TRect_MinTopLeft(TRect& aRect);
  // Left <= Right; then Top the larger y with blMinLeftBottom (y-up), else Top the smaller y (image order).
  void Regular_TFRect(TFRect& aRect, bool blMinLeftBottom);
  // The overlap (y-up) of two rectangles of any orientation; disjoint inputs give Left > Right or
  // Bottom > Top, not an error.
  TFRect FRect_And(const TFRect& aRect, const TFRect& bRect);
  // The enclosing rectangle (y-up) of two rectangles of any orientation.
  TFRect FRect_Or(const TFRect& aRect, const TFRect& bRect);
  // Left and Right mirrored about x = cX, not swapped afterwards.
  void MirrorX_TFRect(double cX, const TFRect& aRect, TFRect& nRect);

  // ---- Angles ----
  double DegreeToRadian(double aDegree);
  double RadianToDegree(double aRadian);
  // Brought into [0, 360) by whole turns; NaN and infinities give NaN.
  void RegularDegree_Float(double& aDegree);
  // Brought into 0..359.
  void RegularDegree_Int(int32_t& aDegree);
  // Brought into [0, 2 pi) by whole turns; the double nearest 2 pi (just below it) stays; NaN and
  // infinities give NaN.
  void RegularRadian(double& aRadian);

  // ---- Rotations ----
  // (aX, aY) turned about (cX, cY) by the angle whose cosine and sine are given; callers turning many
  // points by one angle compute them once.
  void RotateXY(double cX, double cY, double aX, double aY, double aCos, double aSin, double& nX, double& nY);
  void RotateXY_Radian(double cX, double cY, double aX, double aY, double aRadian, double& nX, double& nY);
  void RotateXY_Radian(const TFPoint& cXY, const TFPoint& aXY, double aRadian, TFPoint& nXY);
  void RotateXY_Degree(double cX, double cY, double aX, double aY, double aDegree, double& nX, double& nY);
  // Whole degrees from the tables; the four right angles are exact.
  void RotateXY_DegreeQuick(double cX, double cY, double aX, double aY, int32_t aDegree, double& nX, double& nY);
  // The bounding rectangle of aRect turned about (cx, cy), always in y-up layout.
  void RotateRect_Radian(double cx, double cy, const TFRect& aRect, double aRadian, TFRect& nRect);
  void RotateRect_Degree(double cx, double cy, const TFRect& aRect, double aDegree, TFRect& nRect);
  // The same for an integer rectangle; the result is y-up too, so a screen-order rectangle comes back
  // with Top and Bottom exchanged even at 0 degrees.
  void RotateTRect_Degree(double cx, double cy, const TRect& aRect, double aDegree, TRect& nRect);
  // Entries of the whole-degree tables; an index above 359 raises ERangeError.
  double QuickCos(uint16_t aDegree);
  double QuickSin(uint16_t aDegree);
  double QuickTan(uint16_t aDegree);

  // ---- Point to segment: the measure the query service's line tests build on ----
  // The squared distance from ptXY to the segment by projection; a segment shorter than 1e-4 measures
  // to its start point.
  double DistanceSquare_L2P(const TFPoint& lSXY, const TFPoint& lEXY, const TFPoint& ptXY);
  // The squared distance by cases; touchXY the nearest point of the segment; pPerpendXY, when given,
  // the foot of the perpendicular (unclamped for a slanted segment whose line misses ptXY, else the
  // nearest point).
  double DistanceSquare_L2P0(const TFPoint& lSXY, const TFPoint& lEXY, const TFPoint& ptXY, TFPoint& touchXY,
                             TFPoint* pPerpendXY);
  void DistanceL2P(double sX, double sY, double eX, double eY, double aX, double aY, double& touchX, double& touchY,
                   double& dist, double& perpendX, double& perpendY);

  // ---- Vectors (M2dManageVector.cpp). Left of s->e is +90 degrees (y up). ----
  void VectorAdd(double ux, double uy, double vx, double vy, double& nx, double& nY);
  void VectorSub(double ux, double uy, double vx, double vy, double& nx, double& nY);
  void VectorScale(double ux, double uy, double aScale, double& vX, double& vY);
  void VectorDotProduct(double ux, double uy, double vx, double vy, double& aDotProduct);
  void VectorCrossProduct(double ux, double uy, double vx, double vy, double& aCrossProduct);
  // The unit vector; a vector shorter than the library tolerance gives the 45 degree diagonal.
  void VectorNormalize(double uX, double uY, double& vX, double& vY);
  // Direction in [0, 2 pi); the zero vector gives 0.
  void VectorAngle_Radian(double vX, double vY, double& aRadian);
  void VectorAngle_Radian(const TFPoint& sXY, const TFPoint& eXY, double& aRadian);
  void VectorAngle_Degree(double vX, double vY, double& aDegree);
  void VectorAngle_Degree(const TFPoint& sXY, const TFPoint& eXY, double& aDegree);
  // The signed angle from u to v in (-pi, pi], positive counter-clockwise; equal vectors give 0, a
  // zero-length vector (u and v not equal) gives 0 too.
  void VectorsAngle_Radian(double ux, double uy, double vx, double vy, double& aRadian);
  void VectorsAngle_Radian(const TFPoint& sXY1, const TFPoint& eXY1, const TFPoint& sXY2, const TFPoint& eXY2,
                           double& aRadian);
  void VectorsAngle_Degree(double ux, double uy, double vx, double vy, double& aDegree);
  // The turn from u to v in the given sense: oCCW in [0, 2 pi), oCW in [-2 pi, 0); a zero-length
  // vector (u and v not equal) gives 0.
  void VectorsAngle_Radian_ByOrient(double ux, double uy, double vx, double vy, TRotateOrient aRotateOrient,
                                    double& aRadian);
  void VectorsAngle_Degree_ByOrient(double ux, double uy, double vx, double vy, TRotateOrient aRotateOrient,
                                    double& aDegree);
  // o moved by moveL in the direction s -> e (axis-parallel directions exactly; s = e leaves o).
  void VectorMoveAlong(double sx, double sy, double ex, double ey, double oX, double oY, double moveL, double& nX,
                       double& nY);
  void VectorMoveAlong(const TFPoint& sXY, const TFPoint& eXY, const TFPoint& oXY, double moveL, TFPoint& nXY);
  void VectorMoveAlong(const TPoint& sXY, const TPoint& eXY, const TPoint& oXY, int32_t moveL, TPoint& nXY);
  // a + moveL * unit(u).
  void VectorMoveAlong01(double aX, double aY, double uX, double uY, double moveL, double& nAX, double& nAY);
  // The segment moved by |offsetL|, to the right of s -> e for offsetL >= 0, else to the left.
  void LineShift(double sx, double sy, double ex, double ey, double offsetL, double& nsx, double& nsy, double& nex,
                 double& ney);
  void LineShift(const TFPoint& sxy, const TFPoint& exy, double offsetL, TFPoint& nSxy, TFPoint& nExy);
  // The middle of the segment and the point offsetL to its left (a negative offset: right).
  void LineSidePoint(double sx, double sy, double ex, double ey, double offsetL, double& midX, double& midY,
                     double& sideX, double& sideY);
  void LineSidePoint(const TFPoint& sXY, const TFPoint& eXY, double offsetL, TFPoint& midXY, TFPoint& sideXY);
  void LineSidePoint(const TPoint& sXY, const TPoint& eXY, int32_t offsetL, TPoint& midXY, TPoint& sideXY);
  // The point at the distance |a - s| from s along s -> e and offsetL to its right (the opposite sense
  // to LineSidePoint); a zero-length segment gives a.
  void LineSidePoint0(double sx, double sy, double ex, double ey, double offsetL, double aX, double aY, double& aSideX,
                      double& aSideY);
  void LineSidePoint0(const TFPoint& sXY, const TFPoint& eXY, double offsetL, const TFPoint& aXY, TFPoint& aSideXY);
  void LineSidePoint0(const TPoint& sXY, const TPoint& eXY, int32_t offsetL, const TPoint& aXY, TPoint& aSideXY);
  // The centre of the arc s -> e of radius |aRadius| in the sense arcOrient: the shorter arc for a
  // positive radius, the longer for a negative one; a chord longer than the diameter counts as one.
  // pErrMsg, when given, is emptied.
  void ArcCenterPoint(double arcSX, double arcSY, double arcEX, double arcEY, double aRadius, TRotateOrient arcOrient,
                      double& arcCX, double& arcCY, std::string* pErrMsg);
  // TM2dQueryer::MiddlePoint_Arc.
  void ArcMiddlePoint(double arcCX, double arcCY, double arcSX, double arcSY, double arcEX, double arcEY,
                      TRotateOrient arcOrient, double& arcMX, double& arcMY);

  // ---- Point-list and array housekeeping (M2dManageList.cpp) ----
  // Records of record lists are allocated one by one (NewRecord) and released by the releasing
  // members; a list filled with shared pointers must be emptied with a non-releasing clear. The TList
  // objects are the caller's, except the inner lists of a list of lists, which their clear frees.
  void Add_TPointList(TList* aPtLst, int32_t aX, int32_t aY);
  void Add_TRectList(TList* aLst, const TRect& aRect);
  void Add_TFPointList(TList* ptLst, double aX, double aY);
  void Add_TFPointList(TList* ptLst, const TFPoint& aXY);
  // With blExitIfSameToLastXY nothing is appended when the last item's XY equals aXY.
  void Add_TXYSortList(TList* aLst, const TFPoint& aXY, bool blExitIfSameToLastXY);
  void Add_TFLineArcList_Arc(TList* aLnArcLst, const TFPoint& arcSXY, const TFPoint& arcEXY, const TFPoint& arcCXY,
                             TRotateOrient aOrnt);
  // Packs points into point items of at most min(aMaxPtNum, 3) points, skipping a repeat of the last
  // point. ERangeError for aMaxPtNum < 1 or a point item without points.
  void Add_TFLineArcList_Point(TList* aLnArcLst, const TFPoint& aXY, int32_t aMaxPtNum);

  void Clear_TFPointList(TList* aPtLst, bool aDisposePt);
  void Clear_TFLinesList(TList* aLinesLst, bool aDisposeLine);
  void Clear_PFPointList(TList* aLst);
  void Clear_PFRectList(TList* aLst);
  void Clear_TFLineArcList(TList* aLst);
  // Deletes every item (a TPoint record) and empties the list; nothing for nil.
  void Clear_TPointList(TList* aPtLst);
  void Clear_TRectList(TList* aLst);
  void Clear_TArcList(TList* aLst);
  void Clear_TMinMaxSortList(TList* aLst);
  void Clear_TXYSortList(TList* aLst);
  void Clear_TXyTrekList(TList* aLst);
  // Each polygon's chain, then the polygon record.
  void Clear_TVecPolygonsList(TList* polygonsLst);
  // Each group's object list (emptied and freed), then the group record.
  void Clear_TObjGroupList(TList* aGrpLst);
  void Clear_TIntList(TList* aIntLst);
  void Clear_TIntIntList(TList* aIntIntLst);
  void Clear_TFPointListList(TList* aPtLstLst, bool aDisposePt);
  void Clear_TFLineArcListList(TList* aLnarcLsts);
  void Clear_TDynPoints(TDynPoints& aPoints);
  void Clear_TDynFPoints(TDynFPoints& aPoints);
  void Clear_TDynFLines(TDynFLines& aLines);
  void Clear_TDynDynPoints(TDynDynPoints& aPoints);
  // Empties every inner array, then the outer one.
  void Clear_TDynDynFPoints(TDynDynFPoints& toDynDynFPoints);

  // Appends every source entry (not emptying the target): new copies with allocateMemory, else the
  // same pointers.
  void Copy_TFPointList(TList* frPtLst, TList* toPtLst, bool allocateMemory);
  void Copy_TPointList(TList* frPtLst, TList* toPtLst, bool allocateMemory);
  void Copy_TFLineArcList(TList* frLst, TList* toLst, bool allocateMemory);
  void Copy_TXyTrekList(TList* frXyLst, TList* toXYLst);
  // A copy onto itself leaves the array as it is.
  void Copy_TDynFPoints(const TDynFPoints& frPoints, TDynFPoints& toPoints);
  void Copy_TDynFLines(const TDynFLines& frLns, TDynFLines& toLns);
  // Inner arrays in the same or (aReversePolygonSequence) reversed order, each keeping its points' order.
  void Copy_TDynDynFPoints(const TDynDynFPoints& frDynDynFPoints, TDynDynFPoints& toDynDynFPoints,
                           bool aReversePolygonSequence);

  // Points inside delMinMax (y-up, borders included) are removed, and released with aDoDispose.
  void Delete_TFPointList(TList* aPointLst, const TFRect& delMinMax, bool aDoDispose);
  // The record pDelRect, when the list holds it.
  void Delete_TRectList(TList* aRectLst, TRect* pDelRect);
  void Delete_TRectList(TList* aRectLst, int32_t delId);
  // Every rectangle that overlaps or touches insideMinMax (image order).
  void Delete_TRectList(TList* aRectLst, const TRect& insideMinMax);
  // The first rectangle containing atXY, searched from the first or from the last entry.
  void Delete_TRectList(TList* aRectLst, const TPoint& atXY, bool deleteFromBegin);

  // Chains (the caller's head and tail; nodes allocated and released through UtyDataManager).
  void Add_VecPointList(PVecPoint& aHead, PVecPoint& aTail, double aX, double aY);
  void Append_VecPointList(PVecPoint& toHead, PVecPoint& toTail, const PVecPoint frHead);
  void Insert_VecPointList(PVecPoint& aHead, PVecPoint& aTail, const PVecPoint pInsert, double aX, double aY);
  // Only a node of this chain is removed.
  void Delete_VecPointList(PVecPoint& aHead, PVecPoint& aTail, const PVecPoint pDelete);
  // Frees every node from aHead along next; head and tail become nil.
  void Release_VecPointList(PVecPoint& aHead, PVecPoint& aTail);
  void Release_TBzPointList(PBzPoint& aHead, PBzPoint& aTail);
  void Release_TNurbControlPointList(PNurbControlPoint& aHead, PNurbControlPoint& aTail);
  void Add_TBzPointList(PBzPoint& aHead, PBzPoint& aTail, const TFPoint& aXy1, const TFPoint& aCp1, const TFPoint& aCp2,
                        const TFPoint& aXY2);
  void Add_TNurbControlPointList(PNurbControlPoint& aHead, PNurbControlPoint& aTail, double aX, double aY,
                                 double aWeight);
  // Releases the target chain, then appends a copy of every node from frPtHead along next (frPtTail
  // is not read).
  void Copy_TVecPoints(const PVecPoint frPtHead, const PVecPoint frPtTail, PVecPoint& toPtHead, PVecPoint& toPtTail);
  // Appends each node from aHead (a copy whose links still name the chain's nodes, or the node itself).
  void Get_VecPointList(const PVecPoint aHead, const PVecPoint aTail, TList* vecPtLst, bool blAllocateMemory);
  // The chain in reverse order, relinked in place.
  void Reverse_PVecPointList(PVecPoint& aVptHead, PVecPoint& aVptTail);
  // The segments in reverse order, each turned round, so that the chain traces the same curve backwards.
  void Reverse_PBzPointList(PBzPoint& aBzHead, PBzPoint& aBzTail);
  // Exchanges the two nodes' XY; their links stay.
  void SwapTVecPoint(TVecPoint& vPt1, TVecPoint& vPt2);

  // ---- Distances (M2dManageDistance.cpp). Closed segments; searching measures start from, and report
  // when nothing was measured, 2147483647.0; a tie keeps the earlier candidate. ----
  // 0 and the crossing in both outputs when the segments meet; otherwise the best of the four
  // end-point-to-segment measures (A's start, A's end, B's start, B's end).
  void DistanceL2L(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4, double& xa,
                   double& ya, double& xb, double& yb, double& dist);
  // Against the arc flattened into GlobalFPoints (overwritten from index 0); pAtXY, when given, the
  // nearest point; left unwritten when the arc gives fewer than two points.
  void DistanceP2Arc(double ax, double aY, const TFPoint& arcSXY, const TFPoint& arcEXY, const TFPoint& arcCXY,
                     TRotateOrient arcOrient, double& aDist, TFPoint* pAtXY);
  // To the outline of the implicitly closed polygon (a closing point equal to the first is not measured
  // twice); one vertex measures to it without writing pPlgAtXY.
  void DistanceP2Polygon(double ax, double ay, const TDynFPoints& aDynPts, double& aDist, TFPoint* pPlgAtXY);
  void DistanceL2Polygon(double xs, double ys, double xe, double ye, const TDynFPoints& aDynPts, double& aDist,
                         TFPoint* plnAtXY, TFPoint* pPlgAtXY);

  // ---- Clipping to an axis-parallel rectangle, bounds inclusive (M2dManageClip.cpp). The start stays
  // the start. ----
  // Step-wise clamping with crossings rounded to nearest (ties to even); a single point is kept when it
  // lies inside. EIntOverflow for a difference beyond int32, ERangeError for a rounded value beyond it.
  bool ClipRect_Integer(int32_t aMinX, int32_t aMinY, int32_t aMaxX, int32_t aMaxY, int32_t& sX, int32_t& sY,
                        int32_t& eX, int32_t& eY);
  // The same in doubles; a piece that shrank to a point (1e-8) counts as none.
  bool ClipRect_Float(double aMinX, double aMinY, double aMaxX, double aMaxY, double& sX, double& sY, double& eX,
                      double& eY);
  // Cohen-Sutherland: true when part of the segment lies in the rectangle (a segment along a border
  // counts); the clipped segment, or the input end points when none.
  bool Clip_Line(double lineSX, double lineSY, double lineEX, double lineEY, double clipRectLeft, double clipRectBottom,
                 double clipRectRight, double clipRectTop, double& newLineSX, double& newLineSY, double& newLineEX,
                 double& newLineEY);
  // clipRect y-up (Top the larger y).
  bool Clip_Line(const TFPoint& lineSXY, const TFPoint& lineEXY, const TFRect& clipRect, TFPoint& newLineSXY,
                 TFPoint& newLineEXY);
  // The pieces of the arc (flattened at 1 mil) inside clipRect (y-up) as TFArc records in arcLst, which
  // is cleared with its records first; false when there is none or no list.
  bool Clip_Arc(const TFPoint& arcSXY, const TFPoint& arcEXY, const TFPoint& arcCXY, TRotateOrient arcOrnt,
                const TFRect& clipRect, TList* arcLst);

  // ---- Converters between point containers (M2dManageConvert.cpp). A list filled with shared
  // pointers (allocateMemory false) is emptied by its user without release before it is handed to an
  // operation that clears with release. Buffer indexes are checked (ERangeError). ----
  void Convert_TDynFPoints_To_TFPointList(const TDynFPoints& aPts, TList* aPtLst, bool allocateMemory);
  void Convert_TFPointList_To_TDynFPoints(const TList* aPtlst, TDynFPoints& aPts);
  // Rounded to nearest, ties to even; ERangeError beyond int32.
  void Convert_TFPointList_To_TPointList(const TList* aPtlst, TList* nPtLst);
  // Appends to the chain; the list must exist.
  void Convert_TFPointList_To_TVecPoints(const TList* aPtLst, PVecPoint& ptH, PVecPoint& ptT);
  void Convert_TPointList_To_TVecPoints(const TList* aPtLst, PVecPoint& ptH, PVecPoint& ptT);
  // Point items give their points (ERangeError for more than 3), arc items their flattened points;
  // joints are not merged.
  void Convert_TFLineArcList_To_TFPointList(const TList* aLnArcLst, TList* aPtLst, double* pArcSegLength);
  void Convert_TFLineArcListList_To_TFPointListList(const TList* aLnArcLsts, TList* aPtLsts);
  void Convert_TConstFPoints_To_TDynFPoints(TOpenArray<TFPoint> aCnstPts, int32_t aPointNum, TDynFPoints& toPoints);
  void Convert_TConstFPoints_To_TDynFPoints01(TOpenArray<TFPoint> cnstPolygon, int32_t startID, int32_t aPointNum,
                                              TDynFPoints& dynPolygon);
  void Convert_TConstFPoints_To_TFPoints(TOpenArray<TFPoint> cnstPolygon, int32_t startID, int32_t aPointNum,
                                         TList* aPtLst, bool allocateMemory);
  void Convert_TConstFPoints_To_TVecPoints(TOpenArray<TFPoint> aCnstPts, int32_t aPointNum, PVecPoint& toPtHead,
                                           PVecPoint& toPtTail);
  // aPointNum is the array's length (not the last index written).
  void Convert_TDynFPoints_To_TConstFPoints(const TDynFPoints& dynPolygon, TOpenArray<TFPoint> cnstPolygon,
                                            int32_t& aPointNum, int32_t cnstStartID);
  void TDynFPointsToTVecPointList(const TDynFPoints& dynPolygon, PVecPoint& aHead, PVecPoint& aTail,
                                  int32_t& aPointNum);
  void Convert_TVecPoints_To_TConstFPoints(const PVecPoint aHead, const PVecPoint aTail, TOpenArray<TFPoint> aPolygon,
                                           int32_t& aPtNum);
  void Convert_TVecPoints_To_TDynFPoints(const PVecPoint aHead, TDynFPoints& dynPolygon);
  void Convert_TVecPoints_To_TDynFPoints(const PVecPoint aHead, const PVecPoint aTail, TDynFPoints& dynPolygon);
  void Convert_TVecPoints_To_TFPointList(const PVecPoint aHead, TList* aPtLst);
  // vpMinMax (image order) and vpCXY from the chain; unchanged without a chain.
  void Complete_TVecPolygon(TVecPolygon& vecPlg);

  // ---- Edit shapes (M2dManageEditShape.cpp). Lists of edit shapes own TEditShape records made with
  // new; a polygon shape owns its point list. Text and settings files always use '.' in numbers. ----
  void Initial_TEditShape(TEditShape& editShp, TEditShapeType shpTp);
  // Releases the name and a polygon's points and list, then zero-fills the record.
  void Clear_TEditShape(TEditShape& editShp);
  void Assign_TEditShape(TEditShape& editShp, const TFRect& aMinMax, TEditShapeType shpTp, const std::string& sName,
                         TFRect* pGetShapeMinMax);
  void Assign_TEditShape(TEditShape& editShp, const TFPoint& aCirCXY, double aCirRad, const std::string& sName,
                         TFRect* pGetShapeMinMax);
  void Assign_TEditShape(TEditShape& editShp, const TList* ptLst, const std::string& sName, TFRect* pGetShapeMinMax);
  void Assign_TEditShape(TEditShape& editShp, const TFPoint& sXY, const TFPoint& eXY, double aLineRad,
                         const std::string& sName, TFRect* pGetShapeMinMax);
  void Assign_TEditShape_Arc(TEditShape& editShp, const TFPoint& arcStart, const TFPoint& arcEnd,
                             const TFPoint& arcCenter, TRotateOrient arcOrient, double arcLnRad,
                             const std::string& sName, TFRect* pGetShapeMinMax);
  void Assign_TEditShape_esPoint(TEditShape& editShp, const TFPoint& aPtXY, double aPtRad, const std::string& sName,
                                 TFRect* pGetShapeMinMax);
  // A deep copy: a polygon gets its own point list.
  void Assign_TEditShape(const TEditShape& frEditShp, TEditShape& toEditShp);
  void Add_esPolygon_Point(TEditShape& editShp, double aPtX, double aPtY);
  void Add_TEditShapeList(TList* editShpLst, const TFRect& aMinMax, TEditShapeType shpTp, const std::string& sName,
                          TFRect* pGetShapeMinMax);
  void Add_TEditShapeList(TList* editShpLst, const TFPoint& aCirCXY, double aCirRad, const std::string& sName,
                          TFRect* pGetShapeMinMax);
  void Add_TEditShapeList(TList* editShpLst, const TList* ptLst, const std::string& sName, TFRect* pGetShapeMinMax);
  void Add_TEditShapeList(TList* editShpLst, const TEditShape& editShp);
  void Shift_TEditShape(TEditShape& editShp, double shiftX, double shiftY);
  void Update_TEditShape_esMinMax(TEditShape& editShp);
  // By box area, written into every shape's esDummyFloat.
  void Sort_TEditShapeList_esMinMax(TList* edShpLst, bool blIncSort);
  // Every shape whose box overlaps or touches insideImgMinMax.
  void Delete_TEditShapeList(TList* editShpLst, const TFRect& insideImgMinMax);
  // The first shape (from the first or the last entry) whose box contains the point.
  void Delete_TEditShapeList(TList* editShpLst, const TFPoint& atImgXY, bool deleteFromBegin);
  void Delete_TEditShapeList(TList* edShpLst, int32_t delId);
  void Delete_TEditShapeList(TList* edShpLst, TEditShape* pDelEdtShp);
  void Clear_TEditShapeList(TList* editShpLst);
  void Clear_TDynEditShapes(TDynEditShapes& editShps);
  // One line "name:type:(box):extraID:dummyInt:dummyFloat:(geometry):"; a polygon with
  // blGetPolyPoints gives its count and, in extraStrs, one "x,y" line per point.
  bool Convert_TEditShapeToString(const TEditShape& editShp, std::string& sShp, TStringList* extraStrs,
                                  bool blGetPolyPoints);
  // False for fewer than seven fields, type 0 or a box of fewer than four numbers. EConvertError for a
  // malformed number, ERangeError for an extra ID outside 0..255.
  bool Convert_StringToTEditShape(const std::string& sShp, TEditShape& editShp);
  // True when the list was written; an empty section name means "TEditShapeList".
  bool Save_TEditShapeList(TIniFile* inif, const TList* edShpLst, const std::string& sSection, bool blSavePolyPoints);
  // The file's folder is created when missing.
  bool Save_TEditShapeList(const std::string& fn, const TList* edShpLst, const std::string& sSection,
                           bool blSavePolyPoints);
  // Appends the section's shapes; true when the section was read.
  bool Load_TEditShapeList(TIniFile* inif, TList* edShpLst, const std::string& sSection);
  // Clears the list first.
  bool Load_TEditShapeList(const std::string& fn, TList* edShpLst, const std::string& sSection);

  // ---- Step-and-repeat arrays (M2dManageStepRepeat.cpp). A set mirror flag is stored as -1. ----
  // The placement with these four fields; the array fields as in DefaultStepRepeat.
  TStepRepeat StepRepeat(const TFPoint& datumnXY, double ccwDeg, bool mirrorX, const TFPoint& shiftXY);
  // Every field 0, the counts included (not the identity DefaultStepRepeat).
  void Release_TStepRepeat(TStepRepeat& aStpRpt);
  void Release_TDynStepRepeats(TDynStepRepeats& aStpRpts);
  void Clear_TDynStepRepeats(TDynStepRepeats& aStpRpts);
  void Copy_TDynStepRepeats(const TDynStepRepeats& frStpRpts, TDynStepRepeats& toStpRpts);
  // Empties the piece's points and placements; the other fields stay.
  void Clear_TEditStepRepeat(TEditStepRepeat& aEdStpRpt);
  void Clear_TDynEditStepRepeats(TDynEditStepRepeats& aEdStpRpts);
  // The target becomes a copy with its own points and placements.
  void Copy_TEditStepRepeat(const TEditStepRepeat& frEdStpRpt, TEditStepRepeat& toEdStpRpt);
  void Copy_TDynEditStepRepeats(const TDynEditStepRepeats& frEdStpRpts, TDynEditStepRepeats& toEdStpRpts);
  // Appends a zero-filled piece; newId its index.
  void AddPiece_TDynEditStepRepeats(TDynEditStepRepeats& aEdStpRpts, int32_t& newId);
  // Every piece's placements, in piece order. EIntOverflow beyond int32 placements.
  void Convert_TDynEditStepRepeat_To_TDynStepRepeat(const TDynEditStepRepeats& aEdStpRpts, TDynStepRepeats& aStpRpts);
  void Convert_TEditStepRepeat_To_TDynStepRepeats(const TEditStepRepeat& aEditStpRpt, TDynStepRepeats& aStpRpts);
  // The piece cleared; a non-empty source becomes its placements with aPceMinMax and datum (0, 0).
  void Convert_TDynStepRepeats_To_TEditStepRepeat(const TDynStepRepeats& aStpRpts, const TFRect& aPceMinMax,
                                                  TEditStepRepeat& aEditStpRpt);
  // One piece per run of equal (rotation, mirror) after sorting by rotation, mirror (set first), shift
  // Y and shift X, each key within the runs of the keys before it (rotations and Ys by IsEqual_Float).
  // Each piece has aPceMinMax and its first placement's datum.
  void Convert_TDynStepRepeats_To_TDynEditStepRepeats(const TDynStepRepeats& aStpRpts, const TFRect& aPceMinMax,
                                                      TDynEditStepRepeats& aEdStpRpts);

  // ---- Grids, rectangle merging and step moves (M2dManageGrid.cpp) ----
  // grdYnum rows of grdXnum cells of width grdW, each with its own empty object list; a filled array is
  // released first. Nothing more when either count is <= 0.
  void Create_TDynDynGrids(TDynDynGrids& aGrdGrds, double grdW, int32_t grdXnum, int32_t grdYnum);
  // Releases the cell's records (DisposeRecord) and frees its list; nothing without a list.
  void Release_TGrid(TGrid& aGrid);
  void Release_TDynGrids(TDynGrids& aGrids);
  void Release_TDynDynGrids(TDynDynGrids& aGrdGrds);
  // A new chain (aHead, aTail; a chain they held is not released) from the first polyline point to the
  // last, one point every aStepDist along the polyline; a step that passes a vertex ends on the next
  // one when that segment from the current point is no longer than aStepDist. A step that is not above
  // 0 (or NaN) gives the first and last points only. Nothing for fewer than two points.
  void GetStepMovePointList(const TDynFPoints& aPolyLines, double aStepDist, PVecPoint& aHead, PVecPoint& aTail);
  // Replaces the TRect records of rectLst (image order) by the boxes of related groups (by group number)
  // followed by the rectangles related to none. One pass: a rectangle j related to an earlier i takes
  // i's group, leaving any group it had, so a group is not closed under the relation. Nothing for an
  // absent list or fewer than two rectangles; the list is rebuilt only once the result stands.
  void Merge_TRectList(TList* rectLst, int32_t mergeTol, TShapeInterctModes mergeModes);

 private:
  TM2dManager() = default;
  ~TM2dManager() override = default;
};

// A point list that owns its records for the length of a scope.
struct TScopedFPointList {
  TList List;
  TScopedFPointList() = default;
  ~TScopedFPointList();
  TScopedFPointList(const TScopedFPointList&) = delete;
  TScopedFPointList& operator=(const TScopedFPointList&) = delete;
};

void M2dManageStartup();
void M2dManageShutdown();
