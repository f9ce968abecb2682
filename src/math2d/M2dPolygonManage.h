#pragma once
// The 2D library's polygon service. A polygon is a ring of TFPoint vertices, stored open or closed
// (last vertex equal to the first); operations change the caller's array in place.
#include <cstdint>

#include "math2d/M2dTypeDefine.h"
#include "platform/OpenArray.h"
#include "utility/ServiceTemplate.h"

enum TConcaveSortType : uint32_t {
  cstCnvPtSequence,
  cstCnvPtDegree,
  cstDistToCnvPt,
  cstCnvPtSideLength,
  cstCnvPtIncLength,
  cstSplitAngle,
  cstVariedWeight
};
enum TPolygonMergeType : uint32_t { mgHorizon, mgNear };

class TAbstractM2dPolygonManager {
 public:
  // Declared for descendants; this library implements neither, so a call raises EAbstractError.
  virtual void M2dPolygonManagerProc();
  virtual bool M2dPolygonManagerFunc();

 protected:
  virtual ~TAbstractM2dPolygonManager() = default;
};

class TM2dPolygonManager;
extern TM2dPolygonManager* M2dPolygonManager;

class TM2dPolygonManager : public TAbstractM2dPolygonManager, public TService<TM2dPolygonManager, &M2dPolygonManager> {
  RV_SERVICE(TM2dPolygonManager, M2dPolygonManager)

 public:
  static constexpr const char* UnitName = "M2dPolygonManage";

  // Removes repeated points: with aDoSort the points are first sorted by X, then Y, so every repeat
  // is removed; without it only repeats of the previous kept point go. Points are equal within the
  // library tolerance.
  void RegularPolygon(TDynFPoints& aPolygon, bool aDoSort);
  // Replaces the points by the vertices of their convex hull: counter-clockwise (y up), open, from the
  // vertex of smallest polar angle about the lowest (then rightmost) point, which comes last; points
  // on hull edges are dropped. Exactly 3 distinct points stay as they are, sorted. False, with the
  // repeats removed, for fewer than 3 distinct points; false, with the array untouched, when a
  // coordinate is not finite.
  bool ConvexHull(TDynFPoints& aPtsToPlg);

  // ---- Settings of the split, merge and intersection operations (M2dPolygonManageBasic.cpp) ----
  TConcaveSortType ConcaveSortType = cstDistToCnvPt;
  double SplitAngleWeight = 0.3;
  double IncLWeight = 0;
  double DistWeight = 0.7;
  bool EnableSpligGap = false;
  TPolygonMergeType PolygonMergeType = mgHorizon;
  double PolygonMergeGap_Inch() const { return FPolygonMergeGap_Inch; }
  // Also keeps the value in the library's data unit.
  void SetPolygonMergeGap_Inch(double aValue);
  double IntersectedTol_Inch() const { return FIntersectedTol_Inch; }
  void SetIntersectedTol_Inch(double aValue);

  // ---- Ring housekeeping (M2dPolygonManageBasic.cpp). A one-point ring counts as closed. ----
  void AddFirstToEnd(TDynFPoints& polygon);
  void RemoveFirstFromEnd(TDynFPoints& polygon);
  // Appends a new copy of the first point (allocatePt) or the first item's own pointer.
  void AddFirstToEnd_TFPointList(TList* aPointList, bool allocatePt);
  void RemoveFirstFromEnd_TFPointList(TList* aPointList, bool disposePt);
  bool IsEmpty(const TList* aList);
  void Clear(TDynDynFPoints& aPolygons);
  void Clear(TDynFPoints& aPolygon);
  void CopyTDynFPoints(const TDynFPoints& frPolygon, TDynFPoints& toPolygon);
  void CopyTDynDynFPoints(const TDynDynFPoints& frPolygons, TDynDynFPoints& toPolygons, bool aReversePolygonSequence);
  void SwapVariable(void* u, void* v, int32_t Size);

  // ---- Orientation and area by the shoelace sum; oCCW when the sum is >= 0 (y up). The area is
  // never negative. Degenerate input (fewer than 3 points, 2 outline items, no chain) gives oCCW; the
  // buffer and chain forms then set the area to 0, the others leave it. Open and closed rings give the
  // same answer; the caller's data comes back unchanged.
  TRotateOrient GetPolygonOrientation_TDynFPoints(const TDynFPoints& polygon, double& aArea);
  // Points startID..startID+ptNum-1 of the buffer; ERangeError for an index outside it.
  TRotateOrient GetPolygonOrientation_TConstFPoints(TOpenArray<TFPoint> polygon, int32_t startID, int32_t ptNum,
                                                    double& aArea);
  TRotateOrient GetPolygonOrientation_PFPointList(TList* aPtPtrLst, double& aArea);
  // EIntOverflow when a coordinate product leaves int32.
  TRotateOrient GetPolygonOrientation_PPointList(TList* aPtPtrLst, double& aArea);
  // The chain from the head along next (the tail is not read).
  TRotateOrient GetPolygonOrientation_TVecPoints(PVecPoint aPointHead, PVecPoint aPointTail, double& aArea);
  // Point items give their points, arc items their start points.
  TRotateOrient GetPolygonOrientation_TFLineArcList(TList* aLnArcLst, double& aArea);
  double GetPolygonArea_TDynFPoints(const TDynFPoints& polygon);
  double GetPolygonArea_TConstFPoints(TOpenArray<TFPoint> polygon, int32_t startID, int32_t ptNum);
  double GetPolygonArea_TFPointList(TList* aPtPtrLst);
  double GetPolygonArea_TPointList(TList* aPtPtrLst);
  double GetPolygonArea_TVecPoints(PVecPoint aPointHead, PVecPoint aPointTail);

  // ---- Point in polygon: even-odd, exact, half-open in y. On an axis-parallel rectangle the left and
  // bottom edges are inside, the right and top edges outside. ----
  bool IsPtInPolygon(const TFPoint& pt, const TDynFPoints& polygon);
  // Points startID..endID.
  bool IsPtInPolygon_TConstFPonts(const TFPoint& pt, TOpenArray<TFPoint> polygon, int32_t startID, int32_t endID);
  bool IsPtInPolygon_TList(const TFPoint& pt, const TList* polygon);
  // EIntOverflow when a coordinate difference leaves int32.
  bool IsPtInPolygon_TPointList(const TPoint& pt, const TList* polygon);
  bool IsPtInPolygon_PVecPoint(const TFPoint& pt, PVecPoint aPointHead, PVecPoint aPointTail);
  // Kept for callers of the tolerant form, which was never finished: always false.
  bool IsPtInPolygonA(const TFPoint& pt, const TDynFPoints& polygon, double aTol);

  // ---- Repeats, order and transforms ----
  // Removes neighbours equal to their predecessor in the input; endID becomes the last kept index.
  void RegularPolygon_TConstFPoints(TOpenArray<TFPoint> aPolygon, int32_t& stID, int32_t& endID);
  // Removes exact repeats of the predecessor (the last item excepted) and a closing point.
  void RegularPolygon_TPointList(TList* aPointList, bool blDisposeMemory);
  void ReversePolygon(TDynFPoints& polygon);
  void ReversePolygon_PFPointList0(TList* polygon);
  void OrientatePolygon(TDynFPoints& polygon, TRotateOrient orient);
  void OrientatePolygon_PFPointList0(TList* polygon, TRotateOrient orient);
  // Counter-clockwise by aRotDeg degrees about (aCX, aCY); nothing for an angle of 0 (1e-8).
  void RotatePolygon(TOpenArray<TFPoint> aPolygon, int32_t startPtID, int32_t endPtID, double aCX, double aCY,
                     double aRotDeg);
  void RotatePolygon_TDynFPoints(TDynFPoints& aPolygon, double aCX, double aCY, double aRotDeg);
  void RotatePolygon_TFPointArray(TOpenArray<TFPoint> aPolygon, double aCX, double aCY, double aRotDeg);
  // x := 2*aCX - x for points startPtID..endPtID; nothing when endPtID >= 2,000,000.
  void MirrorXPolygon(TOpenArray<TFPoint> aPolygon, int32_t startPtID, int32_t endPtID, double aCX);

  // ---- Polygon tests (M2dPolygonManageCheck.cpp) ----
  // A vertex is concave when it turns against the ring's sense: u x v > 0 in an oCCW ring, < 0 in an
  // oCW ring (u = previous - vertex, v = next - vertex); collinear neighbours are never concave.
  bool IsConcavePoint0(const TFPoint& sPt, const TFPoint& cPt, const TFPoint& ePt, TRotateOrient aPolygonOrient);
  // The neighbours wrap round the ring; a closing point is not skipped, so the first and last vertex of
  // a closed ring are never concave. False for fewer than 3 points or an index outside the ring.
  bool IsConcavePoint_TDynFPoints(const TDynFPoints& aPolygon, int32_t atID);
  // The ring startID..endID of the buffer; false for fewer than 3 points or atID outside the ring.
  bool IsConcavePoint_TConstFPoints(TOpenArray<TFPoint> aPolygon, int32_t startID, int32_t endID, int32_t atID);
  // Classifies the vertices of a ring of TFPoint pointers into TIntSortItem records (IntKey the index,
  // pObj the vertex): concave ones whose angle is below aMaxDegree and whose sides are at least
  // aMinConcavePtSideLength long (> 0 only) into aConcavePtLst (emptied first, FloatKey1 the angle,
  // ascending by index), the others appended to aConvexPtLst (IntKey1 the rounded angle). The angle is
  // the turn from u to v in [0, 360). Either list may be nil; the caller releases the records with
  // Clear_TIntSortList. Stops at the first vertex without two distinct neighbours. True when a concave
  // vertex was listed.
  bool Get_ConcaveConvexPoints0(TList* aPtPtrLst, TList* aConcavePtLst, TList* aConvexPtLst,
                                TRotateOrient& aPolygonOrient, double aMaxDegree, double aMinConcavePtSideLength);
  // The same over an array; the records point into it.
  bool Get_ConcaveConvexPoints1(TDynFPoints& aPolygon, TList* aConcavePtLst, TList* aConvexPtLst,
                                TRotateOrient& aPolygonOrient, double aMaxDegree, double aMinConcavePtSideLength);
  // The segment meets an edge of the ring (closing edge included) in one of aValidModes.
  bool IsLineCrossPolygon(double xs, double ys, double xe, double ye, const TDynFPoints& polygon,
                          TLineIntersectionModes aValidModes);
  // The ring stID..eID; false for fewer than 3 points.
  bool IsLineCrossPolygon_TConstFPoints(double xs, double ys, double xe, double ye, TOpenArray<TFPoint> polygon,
                                        int32_t stID, int32_t eID, TLineIntersectionModes aValidModes);
  // False for fewer than 2 items; a nil item ends the test with false.
  bool IsLineCrossPolygon_TList(double xs, double ys, double xe, double ye, const TList* polygon,
                                TLineIntersectionModes aValidModes);
  // Every vertex of A lies inside B (edges between vertices are not tested); an empty A is inside.
  bool IsPolygonAInSideB_TDynFPoints(const TDynFPoints& plgA, const TDynFPoints& plgB);
  // Some edge of A meets some edge of B (tolerance IntersectedTol) in a mode outside the excluded set;
  // containment alone is no intersection. Only edges reaching into the window count: pAndMinMax (y-up)
  // or the overlap of the two boxes. Both arrays come back as they were given (open or closed).
  bool IsPolygonAIntersectB(TDynFPoints& A, TDynFPoints& B, const TFRect* pAndMinMax,
                            TLineIntersectionModes excludeLineIntersectedModes);
  // Some pair of the set intersects (touching and overlapping edges count).
  bool IsPolygonsIntersected_TDynDynFPoints(TDynDynFPoints& allPolygons);
  // The first proper crossing of two non-adjacent edges (p[id1], p[id2]) and (p[id3], p[id4]) at
  // *pIntersectPt; the outputs are defined only after true. With pSplitPolygons the ring is cut at its
  // crossings into simple loops, appended in order (loops of fewer than 3 points are dropped). The
  // list comes back as it was given (open or closed). False for fewer than 4 items or a nil item.
  bool IsPolygonSelfIntersected_TFPointList(TList* polygon, int32_t* pId1, int32_t* pId2, int32_t* pId3, int32_t* pId4,
                                            TFPoint* pIntersectPt, TDynDynFPoints* pSplitPolygons);
  bool IsPolygonSelfIntersected(TDynFPoints& polygon, int32_t* pId1, int32_t* pId2, int32_t* pId3, int32_t* pId4,
                                TFPoint* pIntersectPt, TDynDynFPoints* pSplitPolygons);
  // The points startID..endID; the indices reported count from startID.
  bool IsPolygonSelfIntersected_TConstFPoints(TOpenArray<TFPoint> polygon, int32_t startID, int32_t endID,
                                              int32_t* pId1, int32_t* pId2, int32_t* pId3, int32_t* pId4,
                                              TFPoint* pIntersectPt, TDynDynFPoints* pSplitPolygons);

  // ---- Polygon merge, ordering and grid grouping (M2dPolygonManageMerge.cpp) ----
  // One entry of a cell list of GroupPolygons_Grid: the polygon's box (y-up) and its element in the
  // caller's array.
  struct TGridPolygonItem {
    TFRect gpMinMax;
    const TDynFPoints* gpPolygon;
  };
  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(const TRunningProgressProc& aProc) { FOnRunningProgress = aProc; }
  // Joins a hole into its outer ring through a bridge (PolygonMergeType, PolygonMergeGap_Inch wide)
  // into tarPolygon, the hole running clockwise inside the counter-clockwise outer ring. Either
  // argument may be the hole. Both inputs come back counter-clockwise, closed and starting at their
  // top-left point once both are non-empty, also when the answer is false (no containment, no bridge).
  bool MergeOutInnPolygon(TDynFPoints& OutPolygon, TDynFPoints& InnPolygon, TDynFPoints& tarPolygon);
  // Orders aPolygons top-down and joins every later polygon that is a hole of the growing ring; one
  // ring per outer polygon in newPolygons. aHostID has no effect.
  void MergePolygons(TDynDynFPoints& aPolygons, TDynDynFPoints& newPolygons, int32_t aHostID);
  // Descending top (largest y), equal tops ascending left; *PIsHoles, when given, permuted alike
  // (ERangeError, nothing changed, when it is shorter than aPolygons).
  void ReOrderPolygons_DecTopY(TDynDynFPoints& aPolygons, const PDynBooleans PIsHoles);
  // Closes the ring and rotates it to start at its top-left point; minMax the y-up box. An empty
  // polygon leaves both alone.
  void ReSequencePolygonFromTopLeft(TDynFPoints& polygon, TFRect& minMax);
  // Lays square cells of width grdW over the box of the polygons, from (aMinX, aMinY), and lists in
  // each cell the polygons whose boxes meet it (TGridPolygonItem records owned by the cell). Polygons
  // without width or height join no cell. False (grid released, box zeros) for no polygons, grdW not
  // above 0 or no polygon with an area box; ERangeError or EIntOverflow for a grid beyond int32 cells.
  bool GroupPolygons_Grid(const TDynDynFPoints& allPolygons, double grdW, double& aMinX, double& aMinY, double& aMaxX,
                          double& aMaxY, TDynDynGrids& aGridGroup);

  // ---- Edge offsets and corner joins (M2dPolygonManageOffset.cpp). A positive shift moves the
  // edges outward, a negative one inward, whatever the ring's sense; aOrient receives that sense.
  // Line lists hold TFLine records, outline lists TFLineArc records (segments are two-point items);
  // outputs are emptied (records released) first. ----
  // One line per edge of the closed ring, the last a copy of the first; the array comes back as it
  // was given. False for fewer than 3 points.
  bool GetPolygonShiftOutlines_TDynFPoints(TDynFPoints& polygon, double aShiftSpace, TDynFLines& aOutlines,
                                           TRotateOrient& aOrient);
  // One line per edge, the closing edge included (every input counts as a ring).
  bool GetPolygonShiftOutlines_TFPointList(TList* ptLst, bool aIsClosedPolygon, double aShiftSpace, TList* aOutLines,
                                           TRotateOrient& aOrient);
  // Normalises oArcLnLst into segments and arcs (repeats within 0.00001 skipped, full circles and arcs
  // the shift would swallow dropped, with aIsClosedPolygon a closing segment) and replaces it by
  // them; segments move sideways, arcs radially about their centres. False for a shift of 0.
  bool GetPolygonShiftOutlines_TFLinearcList(TList* oArcLnLst, bool aIsClosedPolygon, double aShiftSpace,
                                             TList* aOutLines, TRotateOrient& aOrient);
  // Joins the lines of the closed ring oPolygon: crossing neighbours at their crossing, others by an
  // arc about the vertex (flattened through GlobalFPoints). False unless both have the same length >= 3.
  bool OutlinesToPolyXXX(const TDynFPoints& oPolygon, bool aBufferOut, const TDynFLines& aOutlines,
                         TDynFPoints& nPolygon, bool aIsClosedPolygon);
  // Joins shifted lines into outline items: rounded corners (blBufferExtendInArc) or mitred ones.
  bool OutlinesToArcLines_TFPointList(TList* oPtLst, bool aBufferOut, TList* aOutLines, TList* aLnArcLst,
                                      bool aIsClosedPolygon, bool blBufferExtendInArc);
  // Joins shifted items (aOutLines) of the normalised outline oLnArcLst; both of the same count >= 2.
  bool OutlinesToArcLines_TFLineArcList(TList* oLnArcLst, bool aBufferOut, TList* aOutLines, TList* aLnArcLst,
                                        bool aIsClosedPolygon, bool blBufferExtendInArc);

  // ---- Buffers and loop decomposition (M2dPolygonManageBuffer.cpp). shiftL > 0 buffers outward;
  // PolyXXXinLineArcs / blBufferExtendInArc choose rounded corners. With aSplitCrossedPolygons a
  // crossing outline is cut into loops: loops of even depth go to APolyXXXs, odd ones to BPolyXXXs
  // (either may be nil), and the output becomes the first A loop. Loop sets are TLists of TLists the
  // set owns (Clear_TFLineArcListList / Clear_TFPointListList). A straight outline gives nothing. ----
  void PolyXXXBuffer_TFPointList_TFLineArcList(TList* oPtLst, bool aIsClosedPolygon, double shiftL, TList* ALineArcLst,
                                               bool aSplitCrossedPolygons, bool PolyXXXinLineArcs, TList* APolyXXXs,
                                               TList* BPolyXXXs);
  // oLnArcLst is normalised in place (see GetPolygonShiftOutlines_TFLinearcList).
  void PolyXXXBuffer_TFLineArcList_TFLineArcList(TList* oLnArcLst, bool aIsClosedPolygon, double shiftL,
                                                 TList* ALineArcLst, bool aSplitCrossedPolygons,
                                                 bool blBufferExtendInArc, TList* APolyXXXs, TList* BPolyXXXs);
  // nPtLst receives TFPoint records, arcs flattened.
  void PolyXXXBuffer_TFPointList_TFPointList(TList* oPtLst, bool aIsClosedPolygon, double shiftL, TList* nPtLst,
                                             bool aSplitCrossedPolygons, bool PolyXXXinLineArcs, TList* APolyXXXs,
                                             TList* BPolyXXXs);
  // Fewer than 2 points leave newPolygon as it was.
  void PolyXXXBuffer_TDynFPoints_TDynFPoints(TDynFPoints& oPts, bool aIsClosedPolygon, double shiftL,
                                             TDynFPoints& newPolygon, bool aSplitCrossedPolygons,
                                             bool PolyXXXinLineArcs, TList* APolyXXXs, TList* BPolyXXXs);
  // The buffer's points 0..aPointNum-1.
  void PolyXXXBuffer_TConstFPoints_TFLineArcList(TOpenArray<TFPoint> oCnstFPts, int32_t aPointNum,
                                                 bool aIsClosedPolygon, double shiftL, TList* ALineArcLst,
                                                 bool aSplitCrossedPolygons, bool PolyXXXinLineArcs, TList* APolyXXXs,
                                                 TList* BPolyXXXs);
  // Fewer than 2 points leave aPtLst as it was.
  void PolyXXXBuffer_TConstFPoints_TFPointList(TOpenArray<TFPoint> oCnstFPts, int32_t aPointNum, bool aIsClosedPolygon,
                                               double shiftL, TList* aPtLst, bool aSplitCrossedPolygons,
                                               bool PolyXXXinLineArcs, TList* APolyXXXs, TList* BPolyXXXs);
  // The output chain is replaced; a shift of 0 copies the points.
  void PolyXXXBuffer_TConstFPoints_TVecPoints(TOpenArray<TFPoint> oCnstFPts, int32_t aPointNum, bool aIsClosedPolygon,
                                              double shiftL, PVecPoint& nPointHead, PVecPoint& nPointTail,
                                              bool aSplitCrossedPolygons, bool PolyXXXinLineArcs, TList* APolyXXXs,
                                              TList* BPolyXXXs);
  void PolyXXXBuffer_TVecPoints_TVecPoints(PVecPoint oPtHead, PVecPoint oPtTail, bool aIsClosedPolygon, double shiftL,
                                           PVecPoint& nPtHead, PVecPoint& nPtTail, bool aSplitCrossedPolygons,
                                           bool PolyXXXinLineArcs, TList* APolyXXXs, TList* BPolyXXXs);
  // The mitred closed buffer, one polygon per A loop; nPts stays as it was when there is none.
  // aValidPolygonOrientates filters nothing.
  void PolygonBuffer01(TDynFPoints& oPts, double shiftL, TDynDynFPoints& nPts, bool aSplitCrossedPolygons,
                       TRotateOrients aValidPolygonOrientates);
  // Prepares the inward buffer for a line fill but adds no line: true when aLinesLst already holds one.
  bool PolygonFill_Lines(TDynFPoints& aPolygon, TList* aLinesLst, double minLnW, double maxLnW,
                         const double* pLineSpace, double aLineDeg);
  // Cuts an outline at its crossings into loops (TFLineArc lists). IntersectPoints stays 0. True when a
  // loop was produced; an outline without crossings comes back as the only A loop.
  bool DeComposePolyXXX_TFLineArcList(TList* oLnArcLst, TList* APolyXXXs, TList* BPolyXXXs, int32_t& IntersectPoints);
  // Cuts a self-crossing ring at its crossings into closed loops of TFPoint records; IntersectPoints
  // counts the cuts. False, sets untouched, when the ring does not cross itself.
  bool DeCompose_Self_Intersected_Polygon_TFPointList(TList* oPtLst, TList* APolyXXXs, TList* BPolyXXXs,
                                                      int32_t& IntersectPoints);
  bool DeCompose_Self_Intersected_Polygon_TDynFPoints(TDynFPoints& aPolygon, TList* APolyXXXs, TList* BPolyXXXs,
                                                      int32_t& IntersectPoints);

  // ---- Concave split and convex decomposition (M2dPolygonManageSplit.cpp) ----
  // Cuts the ring of TFPoint pointers oPolygon along chords from concave vertices (those whose angle
  // is below aMaxConcaveDegree, ranked by ConcaveSortType) until no such vertex is left, or, with
  // blCheckSelfIntersect, at its crossings into simple loops. Each piece is appended to nPolygons as a
  // new TList of new TFPoint records (release with Clear_TFPointListList and disposal), oCCW and open.
  // A piece of a cut must hold more than aMinPolygonAreaRatio of the area cut (0: no test); a ring
  // failing that, or one that admits no chord, is kept whole. With EnableSpligGap the pieces of a cut
  // are parted by *pSplitGap (nil: 0.0001); the records get their coordinates back afterwards.
  // oPolygon is made oCCW and loses a closing item (not released). True when pieces were added after
  // the ring passed its own area test; false for fewer than 3 items or no nPolygons.
  bool Split_PFPointList0(TList* oPolygon, TList* nPolygons, int32_t aDepth, bool blCheckSelfIntersect,
                          double aMaxConcaveDegree, double aMinPolygonAreaRatio, bool aClear_nPolygons,
                          const double* pSplitGap);
  // The array form; repeated neighbours are skipped and the array is not changed. The pieces replace
  // nPolygons' entries (which stay as they were when there is none). True when nPolygons is not empty.
  bool Split_TDynFPoints1(TDynFPoints& oPolygon, TDynDynFPoints& nPolygons, bool blCheckSelfIntersect,
                          double aMaxConcaveDegree, double aMinPolygonAreaRatio, bool aClear_nPolygons,
                          const double* pSplitGap);
  // The chain form (area ratio 0.05, no gap); polygonsLst is emptied first. False, polygonsLst
  // untouched, for no head or head = tail.
  bool Split_Polygons_TVectPoint(PVecPoint oPtHead, PVecPoint oPtTail, TList* polygonsLst, double maxSplitDegree);
  // Convex pieces of the buffer's ring startPtID..endPtID (repeated neighbours are first removed from
  // the buffer itself); nPolygons is emptied first. True when there is a piece.
  bool PolygonToConvexPolygons(TOpenArray<TFPoint> aPolygon, int32_t startPtID, int32_t endPtID,
                               TDynDynFPoints& nPolygons);
  // Triangles (counter-clockwise) of the buffer's simple ring startPtID..endPtID of at least 4 points,
  // by ear clipping; the buffer is not changed. nTriangles is emptied first and stays empty for a ring
  // that crosses itself or has no area.
  bool PolygonToTriangles(TOpenArray<TFPoint> aPolygon, int32_t startPtID, int32_t endPtID, TDynDynFPoints& nTriangles);
  // Replaces the output chain by the most compact piece of the input chain's split (the tails cut
  // off); empty, and false, when the chain gives fewer than two pieces.
  bool Delete_PolygonTail(PVecPoint oPtHead, PVecPoint oPtTail, PVecPoint& nPtHead, PVecPoint& nPtTail);

 private:
  TRunningProgressProc FOnRunningProgress;  // M2dPolygonManageMerge.cpp
  TM2dPolygonManager() = default;
  ~TM2dPolygonManager() override = default;
  void RegisterUnitName();

  double FPolygonMergeGap_Inch = 0;
  double FPolygonMergeGap = 0;
  double FIntersectedTol_Inch = 0;
  double FIntersectedTol = 0;
};

void M2dPolygonManageStartup();
void M2dPolygonManageShutdown();
