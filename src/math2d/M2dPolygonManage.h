#pragma once
// The 2D library's polygon service. A polygon is a ring of TFPoint vertices, stored open or closed
// (last vertex equal to the first); operations change the caller's array in place.
#include <cstdint>

#include "math2d/M2dTypeDefine.h"
#include "platform/OpenArray.h"
#include "utility/ServiceTemplate.h"

enum TConcaveSortType : uint32_t {
  cstCnvPtSequence, cstCnvPtDegree, cstDistToCnvPt, cstCnvPtSideLength, cstCnvPtIncLength, cstSplitAngle,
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

class TM2dPolygonManager : public TAbstractM2dPolygonManager,
                           public TService<TM2dPolygonManager, &M2dPolygonManager> {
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
  void CopyTDynDynFPoints(const TDynDynFPoints& frPolygons, TDynDynFPoints& toPolygons,
                          bool aReversePolygonSequence);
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

 private:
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
