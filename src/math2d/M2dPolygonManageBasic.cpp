// Polygon basics of the polygon service: ring housekeeping, orientation and area, the even-odd
// inside test, repeats, reversal, rotation and mirroring.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dQuery.h"
#include "math2d/M2dUnitSwitch.h"
#include "platform/Errors.h"
#include "platform/List.h"

namespace {

// The lists hold untyped pointers, so these two accessors trust the caller: the item must be a
// non-null record of exactly this type. A list of TPoint read through FPointAt would yield garbage
// without an error.
TFPoint& FPointAt(const TList* aList, int32_t i) { return *static_cast<TFPoint*>(aList->Get(i)); }
TPoint& PointAt(const TList* aList, int32_t i) { return *static_cast<TPoint*>(aList->Get(i)); }

// The shoelace sum of the ring p(0)..p(n-1); a closing repeat of the first point adds no pair.
template <class Get>
double ShoelaceSum(int32_t n, Get p) {
  // Needs n >= 1, because p(n - 1) is read even when the loop has no pair; callers turn empty
  // input away first. For the square (0,0), (2,0), (2,2), (0,2) the pairs add 0, 4 and 4, the
  // closing pair adds 0, and the sum is 8.
  double s = 0;
  for (int32_t i = 0; i + 1 < n; ++i) {
    const TFPoint a = p(i), b = p(i + 1);
    s += a.X * b.Y - a.Y * b.X;
  }
  const TFPoint last = p(n - 1), first = p(0);
  // An open ring still lacks the edge from its last point back to its first. In a closed ring the
  // loop has already added that edge.
  if (!M2dQueryer->IsEqual_TFPoint(last, first)) s += last.X * first.Y - last.Y * first.X;
  return s;
}

// The shoelace sum is twice the signed area, hence the halving: a sum of 8 gives area 4 and oCCW,
// the same ring reversed gives -8, area 4 and oCW. A sum of exactly 0 counts as oCCW.
TRotateOrient OrientOf(double aSum, double& aArea) {
  aArea = std::fabs(aSum) / 2;
  return aSum >= 0 ? oCCW : oCW;
}

// Even-odd crossing test over the edges (p(j), p(i)) with j one step behind i, starting at the last
// point.
template <class Get>
bool CrossingTest(double x, double y, int32_t n, Get p) {
  // Each edge that spans the height y and crosses it to the right of x flips the flag, so an odd
  // number of crossings means inside. In the square (0,0), (2,0), (2,2), (0,2) the point (1,1) has
  // only the edge at x = 2 to its right and is inside; (2,1) has none, since 2 < 2 fails, and is
  // outside. Needs n >= 1.
  bool inside = false;
  TFPoint pj = p(n - 1);
  for (int32_t i = 0; i < n; ++i) {
    const TFPoint pi = p(i);
    // Counting only the lower end of an edge as part of it makes a ray through a vertex meet the
    // two edges there consistently. The test also fails for horizontal edges and for the
    // zero-length edge of a closed ring, so the division below never has a zero divisor.
    if ((pi.Y <= y && y < pj.Y) || (pj.Y <= y && y < pi.Y))
      if (x < (pj.X - pi.X) / (pj.Y - pi.Y) * (y - pi.Y) + pi.X) inside = !inside;
    pj = pi;
  }
  return inside;
}

// The difference is formed in 64 bits, where two int32 operands cannot overflow, and is narrowed
// only after the range test.
int32_t CheckedSub(int32_t a, int32_t b) {
  const int64_t d = int64_t(a) - int64_t(b);
  if (d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max()) throw EIntOverflow();
  return int32_t(d);
}

// Same scheme as CheckedSub: 50000 * 50000 = 2,500,000,000 fits 64 bits but exceeds 2,147,483,647,
// so it raises EIntOverflow.
int32_t CheckedMul(int32_t a, int32_t b) {
  const int64_t m = int64_t(a) * int64_t(b);
  if (m < std::numeric_limits<int32_t>::min() || m > std::numeric_limits<int32_t>::max()) throw EIntOverflow();
  return int32_t(m);
}

// The chain must end in a null next; a chain linked into a circle would keep this loop running
// forever. A null head gives 0.
int32_t ChainLength(PVecPoint aHead) {
  int32_t n = 0;
  for (PVecPoint p = aHead; p; p = p->next) ++n;
  return n;
}

}  // namespace

// Going through the setter fills both the inch value and its data-unit copy. The setter calls
// M2dUnitSwitcher, which must therefore exist before this runs.
void TM2dPolygonManager::RegisterUnitName() {
  TService::RegisterUnitName();
  SetPolygonMergeGap_Inch(0);
}

// The conversion uses M2dDataUnit as it stands at the call. The converted copy does not follow a
// later change of that unit by itself; the setter has to be called again. SetIntersectedTol_Inch
// works the same way.
void TM2dPolygonManager::SetPolygonMergeGap_Inch(double aValue) {
  FPolygonMergeGap_Inch = aValue;
  FPolygonMergeGap = M2dUnitSwitcher->UnitSwitchFromA2B(aValue, uInch, M2dDataUnit);
}

void TM2dPolygonManager::SetIntersectedTol_Inch(double aValue) {
  FIntersectedTol_Inch = aValue;
  FIntersectedTol = M2dUnitSwitcher->UnitSwitchFromA2B(aValue, uInch, M2dDataUnit);
}

// ---- Ring housekeeping ----

void TM2dPolygonManager::AddFirstToEnd(TDynFPoints& polygon) {
  // With one point, back and front are the same element, so nothing is appended.
  if (!polygon.empty() && !M2dQueryer->IsEqual_TFPoint(polygon.back(), polygon.front()))
    polygon.push_back(polygon.front());
}

void TM2dPolygonManager::RemoveFirstFromEnd(TDynFPoints& polygon) {
  // Takes off at most one point. A one-point ring equals its own first point and so becomes empty.
  if (!polygon.empty() && M2dQueryer->IsEqual_TFPoint(polygon.back(), polygon.front())) polygon.pop_back();
}

void TM2dPolygonManager::AddFirstToEnd_TFPointList(TList* aPointList, bool allocatePt) {
  if (IsEmpty(aPointList)) return;
  const int32_t last = aPointList->Count() - 1;
  if (M2dQueryer->IsEqual_TFPoint(FPointAt(aPointList, last), FPointAt(aPointList, 0))) return;
  // Without allocatePt the same pointer now sits in the first and last slot, so code that releases
  // the records must not free both slots. With allocatePt the new record belongs to whoever owns
  // the list's records.
  aPointList->Add(allocatePt ? new TFPoint(FPointAt(aPointList, 0)) : aPointList->Get(0));
}

void TM2dPolygonManager::RemoveFirstFromEnd_TFPointList(TList* aPointList, bool disposePt) {
  if (IsEmpty(aPointList)) return;
  const int32_t last = aPointList->Count() - 1;
  if (!M2dQueryer->IsEqual_TFPoint(FPointAt(aPointList, last), FPointAt(aPointList, 0))) return;
  // The pointer is fetched before its slot goes. After the removal, IndexOf still finds a record
  // that is also listed elsewhere, such as a closing item that shares the first item's pointer,
  // and such a record is kept.
  auto* item = static_cast<TFPoint*>(aPointList->Get(last));
  aPointList->Delete(last);
  // A one-item list holds only its own first point: never free it twice.
  if (disposePt && aPointList->IndexOf(item) < 0) delete item;
}

bool TM2dPolygonManager::IsEmpty(const TList* aList) { return aList == nullptr || aList->Count() == 0; }

void TM2dPolygonManager::Clear(TDynDynFPoints& aPolygons) { M2dManager->Clear_TDynDynFPoints(aPolygons); }

void TM2dPolygonManager::Clear(TDynFPoints& aPolygon) { M2dManager->Clear_TDynFPoints(aPolygon); }

void TM2dPolygonManager::CopyTDynFPoints(const TDynFPoints& frPolygon, TDynFPoints& toPolygon) {
  M2dManager->Copy_TDynFPoints(frPolygon, toPolygon);
}

void TM2dPolygonManager::CopyTDynDynFPoints(const TDynDynFPoints& frPolygons, TDynDynFPoints& toPolygons,
                                            bool aReversePolygonSequence) {
  M2dManager->Copy_TDynDynFPoints(frPolygons, toPolygons, aReversePolygonSequence);
}

void TM2dPolygonManager::SwapVariable(void* u, void* v, int32_t Size) {
  // The swap is bytewise through a temporary copy, so it suits only plain data such as TFPoint,
  // and the two blocks must not partly overlap.
  if (Size <= 0 || u == v) return;
  std::vector<unsigned char> tmp(static_cast<size_t>(Size));
  std::memcpy(tmp.data(), u, tmp.size());
  std::memcpy(u, v, tmp.size());
  std::memcpy(v, tmp.data(), tmp.size());
}

// ---- Orientation and area ----

TRotateOrient TM2dPolygonManager::GetPolygonOrientation_TDynFPoints(const TDynFPoints& polygon, double& aArea) {
  // Only an empty ring returns with aArea unwritten. One or two points still go through the sum,
  // where the edge there and the edge back cancel.
  if (polygon.empty()) return oCCW;
  return OrientOf(ShoelaceSum(int32_t(polygon.size()), [&](int32_t i) { return polygon[size_t(i)]; }), aArea);
}

TRotateOrient TM2dPolygonManager::GetPolygonOrientation_TConstFPoints(TOpenArray<TFPoint> polygon, int32_t startID,
                                                                      int32_t ptNum, double& aArea) {
  aArea = 0;
  if (ptNum < 3) return oCCW;
  // The last index is computed in 64 bits, so a large startID cannot wrap round and pass the test.
  // Fewer than 3 points return earlier, without any index check.
  if (startID < 0 || int64_t(startID) + ptNum - 1 > polygon.high) throw ERangeError();
  return OrientOf(ShoelaceSum(ptNum, [&](int32_t i) { return polygon[startID + i]; }), aArea);
}

TRotateOrient TM2dPolygonManager::GetPolygonOrientation_PFPointList(TList* aPtPtrLst, double& aArea) {
  if (aPtPtrLst == nullptr || aPtPtrLst->Count() < 3) return oCCW;
  return OrientOf(ShoelaceSum(aPtPtrLst->Count(), [&](int32_t i) { return FPointAt(aPtPtrLst, i); }), aArea);
}

TRotateOrient TM2dPolygonManager::GetPolygonOrientation_PPointList(TList* aPtPtrLst, double& aArea) {
  if (aPtPtrLst == nullptr || aPtPtrLst->Count() < 3) return oCCW;
  const int32_t n = aPtPtrLst->Count();
  double s = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TPoint& a = PointAt(aPtPtrLst, i);
    // The last item pairs with item 0 unconditionally. In a closed ring that pair is two equal
    // points, whose products cancel, so no equality test is needed as in ShoelaceSum.
    const TPoint& b = PointAt(aPtPtrLst, i + 1 < n ? i + 1 : 0);
    // Each product must fit int32 on its own; their difference is taken in double and may go
    // beyond that range.
    s += double(CheckedMul(a.X, b.Y)) - double(CheckedMul(a.Y, b.X));
  }
  return OrientOf(s, aArea);
}

TRotateOrient TM2dPolygonManager::GetPolygonOrientation_TVecPoints(PVecPoint aPointHead, PVecPoint /*aPointTail*/,
                                                                   double& aArea) {
  aArea = 0;
  const int32_t n = ChainLength(aPointHead);
  if (n < 3) return oCCW;
  // One walk over the chain, no copy: the pairs are taken as the nodes pass.
  double s = 0;
  // Follows the walk so that the real end of the chain is known for the closing pair; the tail
  // argument is ignored.
  PVecPoint last = aPointHead;
  for (PVecPoint p = aPointHead; p->next; p = p->next) {
    s += p->XY.X * p->next->XY.Y - p->XY.Y * p->next->XY.X;
    last = p->next;
  }
  if (!M2dQueryer->IsEqual_TFPoint(last->XY, aPointHead->XY))
    s += last->XY.X * aPointHead->XY.Y - last->XY.Y * aPointHead->XY.X;
  return OrientOf(s, aArea);
}

TRotateOrient TM2dPolygonManager::GetPolygonOrientation_TFLineArcList(TList* aLnArcLst, double& aArea) {
  if (aLnArcLst == nullptr || aLnArcLst->Count() < 2) return oCCW;
  // Collects pointers into the caller's items rather than copies, so the items must stay in place
  // during the call. Neighbouring segments list their shared vertex twice, which is harmless
  // because a pair of equal points adds 0 to the sum.
  TList pts;
  for (int32_t i = 0; i < aLnArcLst->Count(); ++i) {
    auto* item = static_cast<TFLineArc*>(aLnArcLst->Get(i));
    if (item->laType == laPts) {
      // Checked before laPoints is indexed, so no index above 2 is read.
      if (item->laPtNum > 3) throw ERangeError();
      for (int32_t k = 0; k < item->laPtNum; ++k) pts.Add(&item->laPoints[k]);
    } else {
      // An arc contributes just its start point and thus counts as its chord; the area between
      // chord and arc is not included.
      pts.Add(&item->laArcSXY);
    }
  }
  return GetPolygonOrientation_PFPointList(&pts, aArea);
}

double TM2dPolygonManager::GetPolygonArea_TDynFPoints(const TDynFPoints& polygon) {
  // The start value matters: the orientation method leaves the area alone for an empty ring, and
  // this makes the result 0. The list forms below rely on it for lists that are too short.
  double a = 0;
  GetPolygonOrientation_TDynFPoints(polygon, a);
  return a;
}

double TM2dPolygonManager::GetPolygonArea_TConstFPoints(TOpenArray<TFPoint> polygon, int32_t startID, int32_t ptNum) {
  double a = 0;
  GetPolygonOrientation_TConstFPoints(polygon, startID, ptNum, a);
  return a;
}

double TM2dPolygonManager::GetPolygonArea_TFPointList(TList* aPtPtrLst) {
  double a = 0;
  GetPolygonOrientation_PFPointList(aPtPtrLst, a);
  return a;
}

double TM2dPolygonManager::GetPolygonArea_TPointList(TList* aPtPtrLst) {
  double a = 0;
  GetPolygonOrientation_PPointList(aPtPtrLst, a);
  return a;
}

double TM2dPolygonManager::GetPolygonArea_TVecPoints(PVecPoint aPointHead, PVecPoint aPointTail) {
  double a = 0;
  GetPolygonOrientation_TVecPoints(aPointHead, aPointTail, a);
  return a;
}

// ---- Point in polygon ----

bool TM2dPolygonManager::IsPtInPolygon(const TFPoint& pt, const TDynFPoints& polygon) {
  // CrossingTest reads the last point at once, so an empty ring must be answered here.
  if (polygon.empty()) return false;
  return CrossingTest(pt.X, pt.Y, int32_t(polygon.size()), [&](int32_t i) { return polygon[size_t(i)]; });
}

bool TM2dPolygonManager::IsPtInPolygon_TConstFPonts(const TFPoint& pt, TOpenArray<TFPoint> polygon, int32_t startID,
                                                    int32_t endID) {
  if (endID < startID) return false;
  // An empty range has already returned false, so only a range with points can raise the error.
  if (startID < 0 || endID > polygon.high) throw ERangeError();
  return CrossingTest(pt.X, pt.Y, endID - startID + 1, [&](int32_t i) { return polygon[startID + i]; });
}

bool TM2dPolygonManager::IsPtInPolygon_TList(const TFPoint& pt, const TList* polygon) {
  if (polygon == nullptr || polygon->Count() < 2) return false;
  // A missing record ends the test with the flag as far as it got.
  const int32_t n = polygon->Count();
  bool inside = false;
  // Starts with the closing edge, from the last item to the first. If the last record is nil, the
  // loop does not run and the answer is false.
  const auto* pj = static_cast<const TFPoint*>(polygon->Get(n - 1));
  for (int32_t i = 0; i < n && pj; ++i) {
    const auto* pi = static_cast<const TFPoint*>(polygon->Get(i));
    if (pi == nullptr) break;
    if ((pi->Y <= pt.Y && pt.Y < pj->Y) || (pj->Y <= pt.Y && pt.Y < pi->Y))
      if (pt.X < (pj->X - pi->X) / (pj->Y - pi->Y) * (pt.Y - pi->Y) + pi->X) inside = !inside;
    pj = pi;
  }
  return inside;
}

bool TM2dPolygonManager::IsPtInPolygon_TPointList(const TPoint& pt, const TList* polygon) {
  if (polygon == nullptr || polygon->Count() < 2) return false;
  bool inside = false;
  const int32_t n = polygon->Count();
  const TPoint* pj = &PointAt(polygon, n - 1);
  for (int32_t i = 0; i < n; ++i) {
    const TPoint* pi = &PointAt(polygon, i);
    if ((pi->Y <= pt.Y && pt.Y < pj->Y) || (pj->Y <= pt.Y && pt.Y < pi->Y)) {
      // Differences are checked only for edges that span pt.Y, so far-apart coordinates on other
      // edges raise nothing. The quotient is taken in double: for pi = (3,2), pj = (0,0) and y = 1
      // it gives 1.5 * -1 + 3 = 1.5, where integer division would give 2.
      const double cross =
          double(CheckedSub(pj->X, pi->X)) / double(CheckedSub(pj->Y, pi->Y)) * double(CheckedSub(pt.Y, pi->Y)) + pi->X;
      if (pt.X < cross) inside = !inside;
    }
    pj = pi;
  }
  return inside;
}

bool TM2dPolygonManager::IsPtInPolygon_PVecPoint(const TFPoint& pt, PVecPoint aPointHead, PVecPoint aPointTail) {
  if (aPointHead == nullptr) return false;
  // A given tail is taken at its word as the start of the closing edge, so it must be the chain's
  // last node. The loop below runs to the null next whatever the tail is.
  PVecPoint last = aPointTail;
  if (last == nullptr)
    for (last = aPointHead; last->next; last = last->next) {
    }
  bool inside = false;
  TFPoint pj = last->XY;
  for (PVecPoint p = aPointHead; p; p = p->next) {
    const TFPoint pi = p->XY;
    if ((pi.Y <= pt.Y && pt.Y < pj.Y) || (pj.Y <= pt.Y && pt.Y < pi.Y))
      if (pt.X < (pj.X - pi.X) / (pj.Y - pi.Y) * (pt.Y - pi.Y) + pi.X) inside = !inside;
    pj = pi;
  }
  return inside;
}

bool TM2dPolygonManager::IsPtInPolygonA(const TFPoint&, const TDynFPoints&, double) { return false; }

// ---- Repeats, order and transforms ----

void TM2dPolygonManager::RegularPolygon_TConstFPoints(TOpenArray<TFPoint> aPolygon, int32_t& stID, int32_t& endID) {
  // Ranges of fewer than 3 points are left alone, even two equal ones. The subtraction is done in
  // 64 bits so that extreme indices cannot overflow.
  if (int64_t(endID) - stID < 2) return;
  if (stID < 0 || endID > aPolygon.high) throw ERangeError();
  TFPoint prev = aPolygon[stID];
  // Compacts in place: the write position never passes the read position i, so no unread point is
  // overwritten. For A, A, B, C in slots 0..3, A, B, C are kept and endID becomes 2; slot 3 still
  // holds its old C.
  int32_t kept = 1;
  for (int32_t i = stID + 1; i <= endID; ++i) {
    const TFPoint cur = aPolygon[i];
    if (!M2dQueryer->IsEqual_TFPoint(cur, prev)) aPolygon[stID + kept++] = cur;
    // Moves on even when cur was dropped, so a run of points each within tolerance of the one
    // before collapses to its first point, however far the run drifts in total.
    prev = cur;
  }
  endID = stID + kept - 1;
}

void TM2dPolygonManager::RegularPolygon_TPointList(TList* aPointList, bool blDisposeMemory) {
  if (aPointList == nullptr || aPointList->Count() < 4) return;
  // The pointer is read before Delete, since afterwards the slot holds another item. With
  // blDisposeMemory the records must come from new and be listed once each.
  auto drop = [&](int32_t i) {
    auto* p = static_cast<TPoint*>(aPointList->Get(i));
    aPointList->Delete(i);
    if (blDisposeMemory) delete p;
  };
  int32_t i = 1;
  // After a drop the next item slides into slot i, so i advances only when nothing was removed,
  // and Count is read afresh each time. The first and last items are never dropped here, so at
  // least two remain for the closing test.
  while (i < aPointList->Count() - 1) {
    const TPoint& a = PointAt(aPointList, i);
    const TPoint& b = PointAt(aPointList, i - 1);
    if (a.X == b.X && a.Y == b.Y)
      drop(i);
    else
      ++i;
  }
  const int32_t last = aPointList->Count() - 1;
  const TPoint& a = PointAt(aPointList, last);
  const TPoint& b = PointAt(aPointList, 0);
  if (last > 0 && a.X == b.X && a.Y == b.Y) drop(last);
}

void TM2dPolygonManager::ReversePolygon(TDynFPoints& polygon) {
  const size_t n = polygon.size();
  // Swaps pairs from both ends inward; with an odd count the middle point stays. A closed ring
  // remains closed, as its equal end points change places.
  for (size_t i = 0; i < n / 2; ++i) SwapVariable(&polygon[i], &polygon[n - 1 - i], sizeof(TFPoint));
}

void TM2dPolygonManager::ReversePolygon_PFPointList0(TList* polygon) {
  if (polygon == nullptr || polygon->Count() <= 1) return;
  const int32_t n = polygon->Count();
  // Only the pointers change slots. The records stay where they are, so pointers held elsewhere
  // remain valid.
  for (int32_t i = 0; i < n / 2; ++i) polygon->Exchange(i, n - 1 - i);
}

void TM2dPolygonManager::OrientatePolygon(TDynFPoints& polygon, TRotateOrient orient) {
  if (polygon.empty()) return;
  double area = 0;
  // A ring with zero sum always reports oCCW, so asking for oCW reverses it on every call.
  if (GetPolygonOrientation_TDynFPoints(polygon, area) != orient) ReversePolygon(polygon);
}

void TM2dPolygonManager::OrientatePolygon_PFPointList0(TList* polygon, TRotateOrient orient) {
  if (polygon == nullptr || polygon->Count() <= 2) return;
  double area = 0;
  if (GetPolygonOrientation_PFPointList(polygon, area) != orient) ReversePolygon_PFPointList0(polygon);
}

void TM2dPolygonManager::RotatePolygon(TOpenArray<TFPoint> aPolygon, int32_t startPtID, int32_t endPtID, double aCX,
                                       double aCY, double aRotDeg) {
  // The indices are not checked here; the caller must keep startPtID..endPtID within the buffer.
  if (M2dQueryer->IsEqual_Float(aRotDeg, 0) || endPtID < startPtID) return;
  const double rad = M2dManager->DegreeToRadian(aRotDeg);
  // Computed once, as the same angle applies to every point.
  const double c = std::cos(rad), s = std::sin(rad);
  for (int32_t i = startPtID; i <= endPtID; ++i) {
    TFPoint& p = aPolygon[i];
    M2dManager->RotateXY(aCX, aCY, p.X, p.Y, c, s, p.X, p.Y);
  }
}

void TM2dPolygonManager::RotatePolygon_TDynFPoints(TDynFPoints& aPolygon, double aCX, double aCY, double aRotDeg) {
  RotatePolygon_TFPointArray(TOpenArray<TFPoint>(aPolygon), aCX, aCY, aRotDeg);
}

void TM2dPolygonManager::RotatePolygon_TFPointArray(TOpenArray<TFPoint> aPolygon, double aCX, double aCY,
                                                    double aRotDeg) {
  RotatePolygon(aPolygon, 0, aPolygon.high, aCX, aCY, aRotDeg);
}

void TM2dPolygonManager::MirrorXPolygon(TOpenArray<TFPoint> aPolygon, int32_t startPtID, int32_t endPtID, double aCX) {
  if (startPtID > endPtID || endPtID >= 2000000) return;
  // With aCX = 5, x = 2 becomes 8. Mirroring the whole ring while keeping the point order turns
  // its sense round, so an oCCW ring becomes oCW; a caller that relies on the sense must orientate
  // it again.
  for (int32_t i = startPtID; i <= endPtID; ++i) aPolygon[i].X = 2 * aCX - aPolygon[i].X;
}
