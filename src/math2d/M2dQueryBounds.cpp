// Bounding boxes, counts, lengths, centres, picking and statistics of the query service.
#include <cmath>
#include <cstddef>
#include <limits>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "utility/UtyDataManage.h"

namespace {

// A minimum starts at the top of the 32-bit integer range and a maximum at the bottom, so the
// first coordinate strictly inside that range replaces both.
constexpr double kMinStart = 2147483647.0;
constexpr double kMaxStart = -2147483648.0;

// A running box; minima and maxima move only on a strictly smaller or larger value.
struct TBox {
  // A fresh box is inverted, with its minimum above its maximum. That is how Empty() recognises
  // that nothing has been added.
  double MinX = kMinStart, MinY = kMinStart, MaxX = kMaxStart, MaxY = kMaxStart;
  void Add(double x, double y) {
    // The four tests are independent, with no else, because the first point has to set both the
    // minimum and the maximum. A NaN coordinate fails each comparison and leaves its bounds as
    // they were.
    if (x < MinX) MinX = x;
    if (y < MinY) MinY = y;
    if (x > MaxX) MaxX = x;
    if (y > MaxY) MaxY = y;
  }
  // Only the x bounds decide emptiness.
  bool Empty() const { return MinX > MaxX; }
  // The "zeroed" result: zeros and false for no point.
  bool Out(double& aMinX, double& aMinY, double& aMaxX, double& aMaxY) const {
    // All four outputs are written in either case, so a caller that ignores the result reads zeros
    // and not the start values.
    const bool found = !Empty();
    aMinX = found ? MinX : 0;
    aMinY = found ? MinY : 0;
    aMaxX = found ? MaxX : 0;
    aMaxY = found ? MaxY : 0;
    return found;
  }
};

// The second constructor argument is the highest index, not the count: three points give 2 and an
// empty array gives -1. The const is cast away only to build the view; the bounding-box code that
// receives it just reads the points.
TOpenArray<TFPoint> View(const TDynFPoints& aPts) {
  return TOpenArray<TFPoint>(const_cast<TFPoint*>(aPts.data()), static_cast<int32_t>(aPts.size()) - 1);
}

// Counts from aStart to aEnd with both ends included, so start and end on the same node give 1. A
// null start gives 0. If aEnd is null or is not reached, the count runs to the end of the chain.
template <class Node>
void CountNodes(Node* aStart, Node* aEnd, int32_t& aNum) {
  aNum = 0;
  for (Node* p = aStart; p; p = p->next) {
    // Tested before the increment, since overflowing a signed integer is undefined behaviour.
    if (aNum == std::numeric_limits<int32_t>::max()) throw EIntOverflow();
    ++aNum;
    if (p == aEnd) break;
  }
}

// The chain point whose segment distance wins by aTakes(best, d); the first of equal ones stays.
template <class Takes>
bool PickPointToLine(PVecPoint aHead, const TFPoint& s, const TFPoint& e, double aStart, Takes aTakes, double& aX,
                     double& aY) {
  // Zeroed before the null test, so an empty chain, or one where no point is accepted, still gives
  // defined coordinates.
  aX = 0;
  aY = 0;
  if (aHead == nullptr) return false;
  double best = aStart;
  bool found = false;
  for (PVecPoint p = aHead; p; p = p->next) {
    double tx, ty, d, px, py;
    // Only the distance d is used from this call; the other four outputs are required by its
    // signature.
    M2dManager->DistanceL2P(s.X, s.Y, e.X, e.Y, p->XY.X, p->XY.Y, tx, ty, d, px, py);
    if (aTakes(best, d)) {
      best = d;
      aX = p->XY.X;
      aY = p->XY.Y;
      found = true;
    }
  }
  // Can be false even for a chain with points, when no distance beats aStart.
  return found;
}

}  // namespace

// ---- Bounding boxes ----

bool TM2dQueryer::GetMinMax_TArrayFPoints(TOpenArray<TFPoint> aPts, double& aMinX, double& aMinY, double& aMaxX,
                                          double& aMaxY) {
  TBox box;
  for (const TFPoint& p : aPts) box.Add(p.X, p.Y);
  return box.Out(aMinX, aMinY, aMaxX, aMaxY);
}

bool TM2dQueryer::GetMinMax_TDynFPoints(const TDynFPoints& aPts, double& aMinX, double& aMinY, double& aMaxX,
                                        double& aMaxY) {
  return GetMinMax_TArrayFPoints(View(aPts), aMinX, aMinY, aMaxX, aMaxY);
}

// Bottom receives the smallest Y and Top the largest. Points (1,2) and (5,9) give Left 1, Bottom
// 2, Right 5, Top 9. The TRect and edit shape variants below work the other way round, with the
// smaller Y in Top.
bool TM2dQueryer::GetMinMax_TDynFPoints1(const TDynFPoints& aPts, TFRect& aMinMax) {
  return GetMinMax_TDynFPoints(aPts, aMinMax.Left, aMinMax.Bottom, aMinMax.Right, aMinMax.Top);
}

bool TM2dQueryer::GetTDynPointsMinMax(const TDynFPoints& aPoints, double& aMinX, double& aMinY, double& aMaxX,
                                      double& aMaxY) {
  return GetMinMax_TDynFPoints(aPoints, aMinX, aMinY, aMaxX, aMaxY);
}

// Both end points of each line go into the box, so the direction in which a line was drawn does
// not matter.
bool TM2dQueryer::GetMinMax_TDynFLines(const TDynFLines& aLines, double& aMinX, double& aMinY, double& aMaxX,
                                       double& aMaxY) {
  TBox box;
  for (const TFLine& l : aLines) {
    box.Add(l.x1, l.y1);
    box.Add(l.x2, l.y2);
  }
  return box.Out(aMinX, aMinY, aMaxX, aMaxY);
}

// The entries must be non-null pointers to TFPoint, as they are cast and dereferenced without a
// test.
bool TM2dQueryer::GetMinMax_TFPointList(const TList* aPtLst, TFRect& aMinMax) {
  if (aPtLst == nullptr || aPtLst->Count() == 0) {
    aMinMax = ZeroFRect;
    return false;
  }
  TBox box;
  for (int32_t i = 0; i < aPtLst->Count(); ++i) {
    const auto* p = static_cast<const TFPoint*>(aPtLst->Get(i));
    box.Add(p->X, p->Y);
  }
  return box.Out(aMinMax.Left, aMinMax.Bottom, aMinMax.Right, aMinMax.Top);
}

bool TM2dQueryer::GetMinMax_TPointList(const TList* aPtLst, TRect& aMinMax) {
  // Cleared up front so that the early return leaves a zero rectangle.
  aMinMax = ZeroRect;
  if (aPtLst == nullptr || aPtLst->Count() == 0) return false;
  TRect r{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
          std::numeric_limits<int32_t>::min()};
  for (int32_t i = 0; i < aPtLst->Count(); ++i) {
    const auto* p = static_cast<const TPoint*>(aPtLst->Get(i));
    if (p->X < r.Left) r.Left = p->X;
    if (p->Y < r.Top) r.Top = p->Y;
    if (p->X > r.Right) r.Right = p->X;
    if (p->Y > r.Bottom) r.Bottom = p->Y;
  }
  if (r.Right < r.Left) return false;
  aMinMax = r;
  return true;
}

// The tail is ignored; the walk follows next until it is null, so points after the tail count as
// well.
bool TM2dQueryer::GetMinMax_TVecPoints(PVecPoint aPtHead, PVecPoint /*aPtTail*/, double& aMinX, double& aMinY,
                                       double& aMaxX, double& aMaxY) {
  return GetTVecPointsMinMax(aPtHead, aMinX, aMinY, aMaxX, aMaxY);
}

// Unlike the array variants, a null head does not give zeros: the minima come back as 2147483647
// and the maxima as -2147483648. Callers must test the result before using the box.
bool TM2dQueryer::GetTVecPointsMinMax(PVecPoint aPointHead, double& aMinX, double& aMinY, double& aMaxX,
                                      double& aMaxY) {
  TBox box;
  for (PVecPoint p = aPointHead; p; p = p->next) box.Add(p->XY.X, p->XY.Y);
  aMinX = box.MinX;
  aMinY = box.MinY;
  aMaxX = box.MaxX;
  aMaxY = box.MaxY;
  return aPointHead != nullptr;
}

// Merges the esMinMax stored in each shape without recomputing it, so the result is only as
// current as those boxes.
bool TM2dQueryer::GetMinMax_TEditShapeList(const TList* editShpLst, TFRect& aMinMax) {
  if (editShpLst == nullptr || editShpLst->Count() == 0) {
    aMinMax = ZeroFRect;
    return false;
  }
  TFRect r;
  // Top is paired with Left as a minimum and Bottom with Right as a maximum, matching the
  // comparisons in the loop.
  r.Left = r.Top = kMinStart;
  r.Right = r.Bottom = kMaxStart;
  for (int32_t i = 0; i < editShpLst->Count(); ++i) {
    const TFRect& m = static_cast<const TEditShape*>(editShpLst->Get(i))->esMinMax;
    if (m.Left < r.Left) r.Left = m.Left;
    if (m.Top < r.Top) r.Top = m.Top;
    if (m.Right > r.Right) r.Right = m.Right;
    if (m.Bottom > r.Bottom) r.Bottom = m.Bottom;
  }
  if (r.Left > r.Right) {
    aMinMax = ZeroFRect;
    return false;
  }
  aMinMax = r;
  return true;
}

// Half the width is added on all four sides, so the box also reaches past the line's ends. A line
// from (0,0) to (10,0) with width 4 gives -2, -2, 12, 2.
bool TM2dQueryer::GetMinMax_Line(const TFPoint& lnSXY, const TFPoint& lnEXY, double lnW, double& aMinX, double& aMinY,
                                 double& aMaxX, double& aMaxY) {
  const double h = lnW / 2;
  aMinX = std::fmin(lnSXY.X, lnEXY.X) - h;
  aMinY = std::fmin(lnSXY.Y, lnEXY.Y) - h;
  aMaxX = std::fmax(lnSXY.X, lnEXY.X) + h;
  aMaxY = std::fmax(lnSXY.Y, lnEXY.Y) + h;
  return true;
}

bool TM2dQueryer::Get_AndTFRect(const TFRect& aRect, const TFRect& bRect, TFRect& andRect, bool bTopSmallThenBottom) {
  return IntersectedOrInSide_TFRect(aRect, bRect, &andRect, 0, bTopSmallThenBottom);
}

// Bottom is taken as the smaller Y here. Each output field depends only on the same field of the
// inputs, so orRect may be the same object as aRect or bRect. The union is written even when the
// result is false, which happens when it has no width or no height.
bool TM2dQueryer::Get_OrTFRect(const TFRect& aRect, const TFRect& bRect, TFRect& orRect) {
  orRect.Left = aRect.Left < bRect.Left ? aRect.Left : bRect.Left;
  orRect.Right = aRect.Right > bRect.Right ? aRect.Right : bRect.Right;
  orRect.Bottom = aRect.Bottom < bRect.Bottom ? aRect.Bottom : bRect.Bottom;
  orRect.Top = aRect.Top > bRect.Top ? aRect.Top : bRect.Top;
  return !(orRect.Left >= orRect.Right) && !(orRect.Bottom >= orRect.Top);
}

// ---- Counts, lengths and centres ----

void TM2dQueryer::GetTVecPointsNum(PVecPoint aStart, PVecPoint aEnd, int32_t& aNum) { CountNodes(aStart, aEnd, aNum); }

void TM2dQueryer::GetTBzPointsNum(PBzPoint aStart, PBzPoint aEnd, int32_t& aNum) { CountNodes(aStart, aEnd, aNum); }

void TM2dQueryer::GetTNurbPointsNum(PNurbControlPoint aStart, PNurbControlPoint aEnd, int32_t& aNum) {
  CountNodes(aStart, aEnd, aNum);
}

// A group without an object list counts as zero, but the group pointers themselves must not be
// null.
void TM2dQueryer::GetTObjGroupListObjNum(const TList* aGrpsLst, int32_t& objNum) {
  objNum = 0;
  if (aGrpsLst == nullptr) return;
  // Summed in 64 bits so that the total can be compared with the 32-bit limit before it is
  // narrowed. When the limit is passed, objNum is still 0 at the throw.
  int64_t sum = 0;
  for (int32_t i = 0; i < aGrpsLst->Count(); ++i) {
    const auto* g = static_cast<const TObjGroup*>(aGrpsLst->Get(i));
    if (g->grpObjList) sum += g->grpObjList->Count();
    if (sum > std::numeric_limits<int32_t>::max()) throw EIntOverflow();
  }
  objNum = int32_t(sum);
}

// The indices are inclusive and must lie inside the array: 2 to 4 adds the segments 2-3 and 3-4. A
// start at or after the end gives 0.
void TM2dQueryer::GetLength_TConstFPoints(TOpenArray<TFPoint> aPolylines, int32_t aStID, int32_t aEndID,
                                          double& aLength) {
  aLength = 0;
  for (int32_t i = aStID + 1; aStID < aEndID && i <= aEndID; ++i) aLength += Distance(aPolylines[i - 1], aPolylines[i]);
}

void TM2dQueryer::GetLength_TVectPoints(PVecPoint aPointStart, PVecPoint aPointEnd, double& aLength) {
  aLength = 0;
  // Equal ends need this exit: the loop begins one node past the start, so it would miss aPointEnd
  // and measure the rest of the chain.
  if (aPointStart == nullptr || aPointStart == aPointEnd) return;
  for (PVecPoint p = aPointStart->next; p; p = p->next) {
    // Relies on the prior links, so they must agree with next along the measured stretch.
    aLength += Distance(p->prior->XY, p->XY);
    if (p == aPointEnd) break;
  }
}

// This is the plain average of the points, not the centre of the enclosed area; a closing point
// that repeats the first is counted twice. Points (0,0), (4,0), (4,2) give 8/3 and 2/3.
bool TM2dQueryer::GetTVecPointsGravityCenter(PVecPoint aPointHead, double& aCX, double& aCY) {
  aCX = 0;
  aCY = 0;
  double sx = 0, sy = 0, n = 0;
  for (PVecPoint p = aPointHead; p; p = p->next) {
    sx += p->XY.X;
    sy += p->XY.Y;
    ++n;
  }
  if (n == 0) return false;
  aCX = sx / n;
  aCY = sy / n;
  return true;
}

bool TM2dQueryer::Get_GravityCenter_TDynFPoints(const TDynFPoints& aPolygon, double& aCX, double& aCY) {
  aCX = 0;
  aCY = 0;
  if (aPolygon.empty()) return false;
  double sx = 0, sy = 0;
  for (const TFPoint& p : aPolygon) {
    sx += p.X;
    sy += p.Y;
  }
  aCX = sx / double(aPolygon.size());
  aCY = sy / double(aPolygon.size());
  return true;
}

// Computes the centre of the enclosed area from the cross products of neighbouring points. For the
// square (0,0), (2,0), (2,2), (0,2) the products are 0, 4, 4, 0, so sx is 24, and 24 / 6 / 4 gives
// 1. With fewer than two points the outputs are left untouched.
bool TM2dQueryer::Get_MassCenter_TFPointList(const TList* fptLst, double& aCx, double& aCY) {
  if (fptLst == nullptr || fptLst->Count() < 2) return false;
  const int32_t n = fptLst->Count();
  auto at = [&](int32_t i) -> const TFPoint& { return *static_cast<const TFPoint*>(fptLst->Get(i)); };
  // An open ring is closed by pairing the last point with the first; the caller's list stays as it is.
  const bool open = !IsEqual_TFPoint(at(n - 1), at(0));
  // A closed ring of n points already holds its closing edge, so it has n - 1 pairs; an open one
  // needs the extra pair from last to first.
  const int32_t pairs = open ? n : n - 1;
  double sx = 0, sy = 0, sc = 0;
  for (int32_t i = 0; i < pairs; ++i) {
    const TFPoint& a = at(i);
    const TFPoint& b = at(i + 1 < n ? i + 1 : 0);
    const double c = a.X * b.Y - b.X * a.Y;
    sx += (a.X + b.X) * c;
    sy += (a.Y + b.Y) * c;
    sc += c;
  }
  double area = M2dPolygonManager->GetPolygonArea_TFPointList(const_cast<TList*>(fptLst));
  // Walking the ring the other way makes sx, sy and sc all change sign. The area takes the sign of
  // sc so that the signs cancel: the square above reversed gives -24 / 6 / -4, again 1.
  if (sc < 0) area = -area;
  aCx = sx / 6 / area;
  aCY = sy / 6 / area;
  return true;
}

bool TM2dQueryer::Get_MassCenter_TVecPoints(PVecPoint aPointHead, PVecPoint /*aPointTail*/, double& aCX, double& aCY) {
  if (aPointHead == nullptr) return false;
  TList pts;
  // The list holds pointers into the chain's nodes, not copies. A single node is too few for the
  // list variant, which then returns false.
  for (PVecPoint p = aPointHead; p; p = p->next) pts.Add(&p->XY);
  return Get_MassCenter_TFPointList(&pts, aCX, aCY);
}

// The search starts from a very large distance and accepts only smaller ones. The test is negated,
// which differs from d < best only for NaN, where it accepts the point.
bool TM2dQueryer::GetNearestPointToLine(PVecPoint aPointHead, const TFPoint& aLineSXY, const TFPoint& aLineEXY,
                                        double& aX, double& aY) {
  return PickPointToLine(
      aPointHead, aLineSXY, aLineEXY, kMinStart, [](double best, double d) { return !(best <= d); }, aX, aY);
}

// Starts below zero, so even a chain whose points all lie on the line, at distance 0, yields its
// first point.
bool TM2dQueryer::GetFarestPointToLine(PVecPoint aPointHead, const TFPoint& aLineSXY, const TFPoint& aLineEXY,
                                       double& aX, double& aY) {
  return PickPointToLine(
      aPointHead, aLineSXY, aLineEXY, kMaxStart, [](double best, double d) { return !(best >= d); }, aX, aY);
}

// ---- Picking ----

bool TM2dQueryer::Get_PRect(const TList* aRectLst, const TPoint& atImgXY, int32_t& atId, TRect*& pMinMax) {
  atId = -1;
  pMinMax = nullptr;
  if (aRectLst == nullptr) return false;
  for (int32_t i = 0; i < aRectLst->Count(); ++i) {
    auto* r = static_cast<TRect*>(aRectLst->Get(i));
    if (InSideTRect(atImgXY, *r)) {
      atId = i;
      // Points at the list's own rectangle, so changes made through it are seen by the list. Where
      // rectangles overlap, the first in list order wins.
      pMinMax = r;
      return true;
    }
  }
  return false;
}

bool TM2dQueryer::Get_PEditShape(const TList* aEditShpLst, const TFPoint& atImgXY, int32_t& atId, TEditShape*& pEdtShp,
                                 double expandTol) {
  atId = -1;
  pEdtShp = nullptr;
  if (aEditShpLst == nullptr) return false;
  for (int32_t i = 0; i < aEditShpLst->Count(); ++i) {
    auto* shp = static_cast<TEditShape*>(aEditShpLst->Get(i));
    // A copy is widened, so the shape keeps its stored box. With a tolerance of 3, a side running
    // from 10 to 20 accepts 7 to 23.
    TFRect box = shp->esMinMax;
    box.Left -= expandTol;
    box.Top -= expandTol;
    box.Right += expandTol;
    box.Bottom += expandTol;
    // The boxes of edit shapes are in image order, so the test is too.
    if (InSideTFRect0(atImgXY.X, atImgXY.Y, box, false)) {
      atId = i;
      pEdtShp = shp;
      return true;
    }
  }
  return false;
}

// ---- Statistics ----

bool TM2dQueryer::Value_Mean(TDynFloats& aFloatValues, double& aMeanVal, bool doSort) {
  aMeanVal = 0;
  if (aFloatValues.empty()) return false;
  // The mean does not need sorted values; the lasting effect of doSort is that the caller's own
  // array is reordered.
  if (doSort) UtyDataManager->IncSortData_TFloatArray(aFloatValues, nullptr, nullptr);
  double s = 0;
  for (double v : aFloatValues) s += v;
  aMeanVal = s / double(aFloatValues.size());
  return true;
}

// With doSort false the values must already be in order, because the middle is found by position
// alone.
bool TM2dQueryer::Value_Median(TDynFloats& aFloatValues, double& aMedianVal, bool doSort) {
  aMedianVal = 0;
  if (aFloatValues.empty()) return false;
  if (doSort) UtyDataManager->IncSortData_TFloatArray(aFloatValues, nullptr, nullptr);
  // The empty test above must come first, since n - 1 is unsigned and would wrap. Five values give
  // c = 2, the middle one; four give c = 1, and elements 1 and 2 are averaged.
  const size_t n = aFloatValues.size(), c = (n - 1) / 2;
  aMedianVal = n % 2 ? aFloatValues[c] : (aFloatValues[c] + aFloatValues[c + 1]) / 2;
  return true;
}

bool TM2dQueryer::Value_MinMax(TDynFloats& aFloatValues, double& aMin, double& aMax, bool doSort) {
  aMin = 0;
  aMax = 0;
  if (aFloatValues.empty()) return false;
  if (doSort) UtyDataManager->IncSortData_TFloatArray(aFloatValues, nullptr, nullptr);
  // Only the two ends are read, so without doSort the array must already be ascending.
  aMin = aFloatValues.front();
  aMax = aFloatValues.back();
  return true;
}
