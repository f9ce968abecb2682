#pragma once
// The 2D library's builder, converter and rotation service: changes between the library's double
// coordinates and the platform's integer points and rectangles, rectangle normalisers, intersection and
// union of rectangles, rotations and angle conversions.
//
// Every double -> int32 conversion rounds to nearest with ties to even; a result outside int32, a NaN or
// an infinity raises ERangeError. Rectangles are rounded field by field, so an output variable keeps the
// fields written before the error. Rotations turn counter-clockwise when y grows upward. Output
// variables may be the input variables: every operation reads its inputs before it writes.
#include <cstdint>

#include "math2d/M2dTypeDefine.h"
#include "platform/Types.h"
#include "utility/ServiceTemplate.h"

class TList;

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

  // ---- Point containers ----
  // Empties every inner array, then the outer one.
  void Clear_TDynDynFPoints(TDynDynFPoints& toDynDynFPoints);
  // Deletes every item (each a TPoint allocated with new) and empties the list; nothing for nil.
  void Clear_TPointList(TList* aPtLst);
  // Appends a new node (aX, aY) after aTail; a nil aHead starts the chain. Nodes are allocated with new
  // and freed by Release_VecPointList.
  void Add_VecPointList(PVecPoint& aHead, PVecPoint& aTail, double aX, double aY);
  // Frees every node from aHead along next; head and tail become nil.
  void Release_VecPointList(PVecPoint& aHead, PVecPoint& aTail);
  // Releases the target chain, then appends a copy of every node from frPtHead along next (frPtTail
  // is not read).
  void Copy_TVecPoints(const PVecPoint frPtHead, const PVecPoint frPtTail, PVecPoint& toPtHead, PVecPoint& toPtTail);

 private:
  TM2dManager() = default;
  ~TM2dManager() override = default;
};

void M2dManageStartup();
void M2dManageShutdown();
