// Polygon tests of the polygon service: concave vertices, segments across a ring, containment,
// intersection of polygons and self-intersection with the split into simple loops.
#include <cstddef>
#include <utility>
#include <vector>

#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dPolygonManageItems.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "platform/Rounding.h"
#include "utility/UtyDataManage.h"

namespace {

// Tolerance handed to the segment tests on a single ring; the test of one polygon against another
// uses FIntersectedTol instead.
constexpr double kLineTol = 1e-8;

using M2dOutlineItems::PtAt;

// Callers run this before PtAt, which dereferences an item without looking at it. The list itself
// must not be null, so they test that first.
bool HasNilItem(const TList* aList) {
  for (int32_t i = 0; i < aList->Count(); ++i)
    if (aList->Get(i) == nullptr) return true;
  return false;
}

// The edges (p(i), p(i+1)) of the ring p(0)..p(n-1) and, when the ring is open, the closing edge:
// true at the first that meets the segment in one of the modes.
template <class Get>
bool SegmentMeetsRing(double xs, double ys, double xe, double ye, int32_t n, Get p, TLineIntersectionModes aModes) {
  // A hit needs both a true result and a reported mode that is in aModes, so a contact of an
  // unlisted kind does not end the search.
  auto meets = [&](const TFPoint& a, const TFPoint& b) {
    double xc, yc;
    TLineIntersectionMode mode = lNoIntersection;
    return M2dQueryer->Intersected_Line(a.X, a.Y, b.X, b.Y, xs, ys, xe, ye, xc, yc, &mode, kLineTol) &&
           aModes.Contains(mode);
  };
  for (int32_t i = 0; i + 1 < n; ++i)
    if (meets(p(i), p(i + 1))) return true;
  // This reads p(n - 1) whatever n is, so n must be at least 1; the callers turn empty rings away.
  // In a ring that already repeats its first point the closing edge would have no length and is
  // left out.
  const TFPoint last = p(n - 1), first = p(0);
  return !M2dQueryer->IsEqual_TFPoint(last, first) && meets(last, first);
}

// A ring closed for the length of a test and given back in the form it came in, on every way out.
class TClosedForTest {
 public:
  // FSize takes the size before the body closes the ring, so it still tells the destructor what
  // the caller passed in.
  explicit TClosedForTest(TDynFPoints& aRing) : FRing(aRing), FSize(aRing.size()) {
    M2dPolygonManager->AddFirstToEnd(aRing);
  }
  ~TClosedForTest() {
    // A ring that was closed on arrival has not grown and keeps its own repeat; otherwise the
    // resize drops just the added tail.
    if (FRing.size() > FSize) FRing.resize(FSize);
  }
  // A copy would trim the ring at its own end of life while the first guard still needs it closed.
  TClosedForTest(const TClosedForTest&) = delete;
  TClosedForTest& operator=(const TClosedForTest&) = delete;

 private:
  TDynFPoints& FRing;
  size_t FSize;
};

struct TCrossing {
  int32_t I = -1, J = -1;
  TFPoint X{0, 0};
};

// The first proper crossing of two non-adjacent edges of the closed ring p(0)..p(L) in the order i
// ascending, j descending.
template <class Get>
bool FindSelfCrossing(int32_t L, Get p, TCrossing& aCrossing) {
  // L is the number of edges. With three or fewer, any two edges share a vertex, so there is no
  // pair to test.
  if (L <= 3) return false;
  for (int32_t i = 0; i <= L - 3; ++i) {
    const TFPoint a = p(i), b = p(i + 1);
    // Stopping at i + 2 leaves out the edge that starts where edge i ends. For L = 4 the pairs
    // tested are (0,2) and (1,3), since (0,3) is skipped below.
    for (int32_t j = L - 1; j >= i + 2; --j) {
      if (i == 0 && j == L - 1) continue;  // both edges meet at the closing vertex
      const TFPoint c = p(j), d = p(j + 1);
      double xc, yc;
      TLineIntersectionMode mode = lNoIntersection;
      // Only lIntersection counts; a pair reported with another mode does not split the ring. The
      // search order decides which crossing is found first, and with it the order of the split
      // loops.
      if (M2dQueryer->Intersected_Line(a.X, a.Y, b.X, b.Y, c.X, c.Y, d.X, d.Y, xc, yc, &mode, kLineTol) &&
          mode == lIntersection) {
        aCrossing = TCrossing{i, j, TFPoint{xc, yc}};
        return true;
      }
    }
  }
  return false;
}

// The two loops of the closed ring p(0)..p(L) cut at a crossing of edges i and j: A = j+1..L, 0..i, X;
// B = j down to i+1, X.
template <class Get>
std::pair<TDynFPoints, TDynFPoints> LoopsAt(int32_t L, Get p, const TCrossing& c) {
  // Take the bow tie (0,0), (2,2), (2,0), (0,2) with L = 4, crossing at (1,1) with I = 0 and J =
  // 2. A becomes (0,2), (0,0), (0,0), (1,1), the closing vertex coming twice as p(L) and p(0). B
  // becomes (2,0), (2,2), (1,1). Walking B backwards makes both loops turn the same way here.
  TDynFPoints a, b;
  a.reserve(size_t(L - c.J + c.I + 2));
  for (int32_t k = c.J + 1; k <= L; ++k) a.push_back(p(k));
  for (int32_t k = 0; k <= c.I; ++k) a.push_back(p(k));
  a.push_back(c.X);
  b.reserve(size_t(c.J - c.I + 1));
  for (int32_t k = c.J; k >= c.I + 1; --k) b.push_back(p(k));
  b.push_back(c.X);
  return {std::move(a), std::move(b)};
}

// Cuts the loops further until each is simple and appends them, loop A's pieces before loop B's.
// A work list in place of nested calls: a ring with many crossings cannot exhaust the stack.
void AppendSimpleLoops(std::pair<TDynFPoints, TDynFPoints> aFirst, TDynDynFPoints& aOut) {
  // The last entry pushed is the first one taken, so the second loop goes in before the first. The
  // same order at each further cut keeps all pieces of A ahead of those of B.
  std::vector<TDynFPoints> pending;
  pending.push_back(std::move(aFirst.second));
  pending.push_back(std::move(aFirst.first));
  while (!pending.empty()) {
    TDynFPoints loop = std::move(pending.back());
    pending.pop_back();
    // Two points or fewer enclose nothing, so such a remnant is dropped rather than reported.
    if (loop.size() <= 2) continue;
    // The loop closed by index (a closing repeat is read, not stored).
    const bool open = !M2dQueryer->IsEqual_TFPoint(loop.back(), loop.front());
    // L counts edges: a loop of 5 stored points has 5 edges when open and 4 when its last point
    // repeats the first. In the open case p(L) falls past the end and reads loop[0].
    const int32_t L = int32_t(loop.size()) - (open ? 0 : 1);
    auto p = [&](int32_t k) { return k < int32_t(loop.size()) ? loop[size_t(k)] : loop[0]; };
    TCrossing c;
    if (loop.size() >= 4 && FindSelfCrossing(L, p, c)) {
      auto loops = LoopsAt(L, p, c);
      pending.push_back(std::move(loops.second));
      pending.push_back(std::move(loops.first));
    } else {
      // The loop is stored as it was cut, with no closing repeat added.
      aOut.push_back(std::move(loop));
    }
  }
}

}  // namespace

// ---- Concave vertices ----

bool TM2dPolygonManager::IsConcavePoint0(const TFPoint& sPt, const TFPoint& cPt, const TFPoint& ePt,
                                         TRotateOrient aPolygonOrient) {
  // Both vectors start at cPt. In an oCCW ring (0,0), (1,0), (1,1) gives (-1,0) x (0,1) = -1, a
  // convex corner. A straight corner gives 0 and is not concave in either orientation; any
  // orientation other than oCCW takes the second rule.
  double c = 0;
  M2dManager->VectorCrossProduct(sPt.X - cPt.X, sPt.Y - cPt.Y, ePt.X - cPt.X, ePt.Y - cPt.Y, c);
  return aPolygonOrient == oCCW ? c > 0 : c < 0;
}

bool TM2dPolygonManager::IsConcavePoint_TDynFPoints(const TDynFPoints& aPolygon, int32_t atID) {
  const int32_t n = int32_t(aPolygon.size());
  // The neighbours wrap round, so with 5 points vertex 0 gets 4 and 1. The ring is expected
  // without a closing repeat: otherwise vertex 0 would have its own copy as a neighbour, and the
  // zero vector gives false.
  if (n < 3 || atID < 0 || atID >= n) return false;
  double area = 0;
  // The orientation is worked out afresh on each call, which matters to a caller that asks about
  // every vertex.
  const TRotateOrient orient = GetPolygonOrientation_TDynFPoints(aPolygon, area);
  const TFPoint& prev = aPolygon[size_t(atID == 0 ? n - 1 : atID - 1)];
  const TFPoint& next = aPolygon[size_t(atID == n - 1 ? 0 : atID + 1)];
  return IsConcavePoint0(prev, aPolygon[size_t(atID)], next, orient);
}

bool TM2dPolygonManager::IsConcavePoint_TConstFPoints(TOpenArray<TFPoint> aPolygon, int32_t startID, int32_t endID,
                                                      int32_t atID) {
  // The span is widened to 64 bits because the difference of two extreme indexes may not fit in
  // 32.
  if (endID < startID || int64_t(endID) - startID < 2 || atID < startID || atID > endID) return false;
  double area = 0;
  const TRotateOrient orient = GetPolygonOrientation_TConstFPoints(aPolygon, startID, endID - startID + 1, area);
  // The wrap stays within startID..endID, not the whole array: for the range 3..7 vertex 3 has the
  // neighbours 7 and 4.
  const TFPoint& prev = aPolygon[atID == startID ? endID : atID - 1];
  const TFPoint& next = aPolygon[atID == endID ? startID : atID + 1];
  return IsConcavePoint0(prev, aPolygon[atID], next, orient);
}

// Sorts each vertex into one of two lists by its turn, angle and side lengths. A concave vertex
// that is too blunt or has a short side goes to the convex list, so that list means "not accepted
// as concave". Either list may be null, but not both.
bool TM2dPolygonManager::Get_ConcaveConvexPoints0(TList* aPtPtrLst, TList* aConcavePtLst, TList* aConvexPtLst,
                                                  TRotateOrient& aPolygonOrient, double aMaxDegree,
                                                  double aMinConcavePtSideLength) {
  if (aPtPtrLst == nullptr || aPtPtrLst->Count() < 3 || (aConcavePtLst == nullptr && aConvexPtLst == nullptr))
    return false;
  if (HasNilItem(aPtPtrLst)) return false;
  // Only the concave list is emptied; convex entries are added behind whatever the caller left in
  // that list.
  UtyDataManager->Clear_TIntSortList(aConcavePtLst);
  double area = 0;
  aPolygonOrient = GetPolygonOrientation_PFPointList(aPtPtrLst, area);

  const int32_t last = aPtPtrLst->Count() - 1;
  auto differs = [&](int32_t k, const TFPoint& v) { return !M2dQueryer->IsEqual_TFPoint(PtAt(aPtPtrLst, k), v); };
  // The nearest index from `from` towards `to` (step +1 or -1) whose point differs from v; `from`
  // itself when none does.
  auto nearest = [&](int32_t from, int32_t to, int32_t step, const TFPoint& v) {
    // The point at `to` is tested before the loop gives up. The step must lead from `from` to
    // `to`, or the loop would not end.
    for (int32_t k = from;; k += step) {
      if (differs(k, v)) return k;
      if (k == to) return from;
    }
  };
  // A minimum length of zero or below switches the side test off.
  const bool sideTest = !(M2dQueryer->IsEqual_Float(aMinConcavePtSideLength, 0) || aMinConcavePtSideLength < 0);

  for (int32_t i = 0; i <= last; ++i) {
    const TFPoint& cur = PtAt(aPtPtrLst, i);
    int32_t prev, next;
    if (i == 0) {
      // Starting from the far end steps over a closing repeat. In P0, P1, P2, P3, P0 vertex 0
      // skips index 4 and gets 3 and 1; vertex 4 gets the same pair, so both copies are sorted
      // alike.
      prev = nearest(last, 1, -1, cur);
      next = nearest(1, last, 1, cur);
    } else if (i == last) {
      prev = nearest(last - 1, 0, -1, cur);
      next = nearest(0, last - 1, 1, cur);
    } else {
      prev = nearest(i - 1, 0, -1, cur);
      next = nearest(i + 1, last, 1, cur);
    }
    // With a single distinct neighbour, as in A, B, A, there is no corner to measure. This ends
    // the whole loop, so later vertices reach neither list, while those already sorted stay.
    if (prev == i || next == i || prev == next) break;

    const TFPoint& pp = PtAt(aPtPtrLst, prev);
    const TFPoint& np = PtAt(aPtPtrLst, next);
    const double ux = pp.X - cur.X, uy = pp.Y - cur.Y, vx = np.X - cur.X, vy = np.Y - cur.Y;
    double c = 0;
    M2dManager->VectorCrossProduct(ux, uy, vx, vy, c);
    // An unordered cross value counts as concave in an oCCW ring.
    const bool concave = aPolygonOrient == oCCW ? !(c <= 0) : c < 0;
    double angle = 0;
    M2dManager->VectorsAngle_Degree(ux, uy, vx, vy, angle);
    M2dManager->RegularDegree_Float(angle);

    // Both sides must reach the minimum; one short side is enough to refuse the vertex.
    const bool sidesLongEnough = !sideTest || (M2dQueryer->Distance(cur, pp) >= aMinConcavePtSideLength &&
                                               M2dQueryer->Distance(cur, np) >= aMinConcavePtSideLength);
    auto* pt = static_cast<TFPoint*>(aPtPtrLst->Get(i));
    // The negated comparison lets an unordered angle pass as below the limit.
    if (concave && !(angle >= aMaxDegree) && sidesLongEnough) {
      if (aConcavePtLst) {
        UtyDataManager->Add_TIntSortList(aConcavePtLst, i, pt);
        // Last() is the record just added, so the key has to be set before anything else is
        // appended. Concave entries keep the exact angle, convex ones a rounded one.
        static_cast<PIntSortItem>(aConcavePtLst->Last())->FloatKey1 = angle;
      }
    } else if (aConvexPtLst) {
      UtyDataManager->Add_TIntSortList(aConvexPtLst, i, pt);
      static_cast<PIntSortItem>(aConvexPtLst->Last())->IntKey1 = RoundToInt32(angle);
    }
  }
  // False here only says that no concave list was asked for; the convex list and the orientation
  // have still been filled in.
  if (aConcavePtLst == nullptr) return false;
  UtyDataManager->IncSort_TIntSortList_isInt(aConcavePtLst, nullptr, nullptr);
  return aConcavePtLst->Count() > 0;
}

bool TM2dPolygonManager::Get_ConcaveConvexPoints1(TDynFPoints& aPolygon, TList* aConcavePtLst, TList* aConvexPtLst,
                                                  TRotateOrient& aPolygonOrient, double aMaxDegree,
                                                  double aMinConcavePtSideLength) {
  if (aPolygon.size() < 3 || aConcavePtLst == nullptr) return false;
  // The list holds the addresses of the ring's own points, not copies. Unlike the list form, this
  // one insists on a concave list.
  TList pts;
  for (TFPoint& p : aPolygon) pts.Add(&p);
  return Get_ConcaveConvexPoints0(&pts, aConcavePtLst, aConvexPtLst, aPolygonOrient, aMaxDegree,
                                  aMinConcavePtSideLength);
}

// ---- Segments across a ring, containment and intersection ----

bool TM2dPolygonManager::IsLineCrossPolygon(double xs, double ys, double xe, double ye, const TDynFPoints& polygon,
                                            TLineIntersectionModes aValidModes) {
  // The empty ring must stop here because SegmentMeetsRing reads the last point. Only edges are
  // tested, so a segment lying wholly inside gives false.
  if (polygon.empty()) return false;
  return SegmentMeetsRing(
      xs, ys, xe, ye, int32_t(polygon.size()), [&](int32_t i) { return polygon[size_t(i)]; }, aValidModes);
}

bool TM2dPolygonManager::IsLineCrossPolygon_TConstFPoints(double xs, double ys, double xe, double ye,
                                                          TOpenArray<TFPoint> polygon, int32_t stID, int32_t eID,
                                                          TLineIntersectionModes aValidModes) {
  // Ranges of fewer than three points give false before the bounds are looked at, so a short range
  // outside the array does not throw.
  if (eID < stID || int64_t(eID) - stID < 2) return false;
  if (stID < 0 || eID > polygon.high) throw ERangeError();
  return SegmentMeetsRing(
      xs, ys, xe, ye, eID - stID + 1, [&](int32_t i) { return polygon[stID + i]; }, aValidModes);
}

bool TM2dPolygonManager::IsLineCrossPolygon_TList(double xs, double ys, double xe, double ye, const TList* polygon,
                                                  TLineIntersectionModes aValidModes) {
  // Two points are enough here, where the indexed form asks for three.
  if (polygon == nullptr || polygon->Count() < 2 || HasNilItem(polygon)) return false;
  return SegmentMeetsRing(
      xs, ys, xe, ye, polygon->Count(), [&](int32_t i) { return PtAt(polygon, i); }, aValidModes);
}

// Only the vertices of A are tested, not its edges. An empty A gives true, as no vertex fails.
bool TM2dPolygonManager::IsPolygonAInSideB_TDynFPoints(const TDynFPoints& plgA, const TDynFPoints& plgB) {
  for (const TFPoint& p : plgA)
    if (!IsPtInPolygon(p, plgB)) return false;
  return true;
}

bool TM2dPolygonManager::IsPolygonAIntersectB(TDynFPoints& A, TDynFPoints& B, const TFRect* pAndMinMax,
                                              TLineIntersectionModes excludeLineIntersectedModes) {
  if (A.empty() || B.empty()) return false;
  // Closing both rings lets the plain loops over i and i + 1 cover the closing edges too. This is
  // why A and B are not const.
  TClosedForTest closeA(A);
  TClosedForTest closeB(B);

  TFRect win{};
  // A caller's window replaces the box computation. Otherwise only the overlap of the two boxes
  // can hold a crossing, and boxes without one settle the answer.
  if (pAndMinMax) {
    win = *pAndMinMax;
  } else {
    TFRect boxA{}, boxB{};
    M2dQueryer->GetMinMax_TDynFPoints1(A, boxA);
    M2dQueryer->GetMinMax_TDynFPoints1(B, boxB);
    if (!M2dQueryer->Get_AndTFRect(boxA, boxB, win, false)) return false;
  }
  // An edge is dropped only when both ends lie beyond the same side. In a window 0..10 by 0..10
  // the edge (-5,8) to (3,16) misses the window but is kept, and the exact test decides. Ends on
  // the border are not outside.
  auto outside = [&](const TFPoint& a, const TFPoint& b) {
    return (a.X < win.Left && b.X < win.Left) || (a.X > win.Right && b.X > win.Right) ||
           (a.Y < win.Bottom && b.Y < win.Bottom) || (a.Y > win.Top && b.Y > win.Top);
  };
  // The edges of B that reach into the window, found once rather than once per edge of A.
  std::vector<size_t> edgesB;
  for (size_t k = 0; k + 1 < B.size(); ++k)
    if (!outside(B[k], B[k + 1])) edgesB.push_back(k);

  for (size_t i = 0; i + 1 < A.size(); ++i) {
    const TFPoint &a1 = A[i], &a2 = A[i + 1];
    if (outside(a1, a2)) continue;
    for (size_t k : edgesB) {
      const TFPoint &b1 = B[k], &b2 = B[k + 1];
      double xc, yc;
      TLineIntersectionMode mode = lNoIntersection;
      // Any reported contact counts unless its mode is excluded. One polygon lying inside the
      // other without touching it gives false.
      if (M2dQueryer->Intersected_Line(a1.X, a1.Y, a2.X, a2.Y, b1.X, b1.Y, b2.X, b2.Y, xc, yc, &mode,
                                       FIntersectedTol) &&
          !excludeLineIntersectedModes.Contains(mode))
        return true;
    }
  }
  return false;
}

// Each pair is tried once, so four polygons need up to 6 tests, and the first hit ends the search.
// The empty set excludes no mode.
bool TM2dPolygonManager::IsPolygonsIntersected_TDynDynFPoints(TDynDynFPoints& allPolygons) {
  for (size_t i = 0; i < allPolygons.size(); ++i)
    for (size_t j = i + 1; j < allPolygons.size(); ++j)
      if (IsPolygonAIntersectB(allPolygons[i], allPolygons[j], nullptr, {})) return true;
  return false;
}

// ---- Self-intersection ----

bool TM2dPolygonManager::IsPolygonSelfIntersected_TFPointList(TList* polygon, int32_t* pId1, int32_t* pId2,
                                                              int32_t* pId3, int32_t* pId4, TFPoint* pIntersectPt,
                                                              TDynDynFPoints* pSplitPolygons) {
  if (polygon == nullptr || polygon->Count() < 4 || HasNilItem(polygon)) return false;
  const int32_t n = polygon->Count();
  // Closed by index: a missing closing point is read as the first item, nothing is appended.
  const bool open = !M2dQueryer->IsEqual_TFPoint(PtAt(polygon, n - 1), PtAt(polygon, 0));
  // Both forms give the same edges: four points without a repeat have n = 4 and L = 4, and with
  // the repeat n = 5 and L = 4.
  const int32_t L = open ? n : n - 1;
  auto p = [&](int32_t k) { return k < n ? PtAt(polygon, k) : PtAt(polygon, 0); };

  TCrossing c;
  // On this way out none of the caller's outputs has been touched.
  if (!FindSelfCrossing(L, p, c)) return false;
  if (pId1) *pId1 = c.I;
  if (pId2) *pId2 = c.I + 1;
  if (pId3) *pId3 = c.J;
  // In an open ring this can equal Count(), which stands for the first item as the end of the
  // closing edge.
  if (pId4) *pId4 = c.J + 1;
  if (pIntersectPt) *pIntersectPt = c.X;
  // The loops are added behind what the caller already has in the array; it is not cleared.
  if (pSplitPolygons) AppendSimpleLoops(LoopsAt(L, p, c), *pSplitPolygons);
  return true;
}

bool TM2dPolygonManager::IsPolygonSelfIntersected(TDynFPoints& polygon, int32_t* pId1, int32_t* pId2, int32_t* pId3,
                                                  int32_t* pId4, TFPoint* pIntersectPt,
                                                  TDynDynFPoints* pSplitPolygons) {
  if (polygon.size() < 4) return false;
  TList pts;
  // The test only reads through these pointers, so the ring keeps its points and size.
  for (TFPoint& pt : polygon) pts.Add(&pt);
  return IsPolygonSelfIntersected_TFPointList(&pts, pId1, pId2, pId3, pId4, pIntersectPt, pSplitPolygons);
}

bool TM2dPolygonManager::IsPolygonSelfIntersected_TConstFPoints(TOpenArray<TFPoint> polygon, int32_t startID,
                                                                int32_t endID, int32_t* pId1, int32_t* pId2,
                                                                int32_t* pId3, int32_t* pId4, TFPoint* pIntersectPt,
                                                                TDynDynFPoints* pSplitPolygons) {
  if (endID < startID || int64_t(endID) - startID <= 1) return false;
  if (startID < 0 || endID > polygon.high) throw ERangeError();
  // The ids come back as positions in this list, not in the array: with startID = 10 the edge
  // starting at array index 12 is reported as 2.
  TList pts;
  for (int32_t i = startID; i <= endID; ++i) pts.Add(&polygon[i]);
  return IsPolygonSelfIntersected_TFPointList(&pts, pId1, pId2, pId3, pId4, pIntersectPt, pSplitPolygons);
}
