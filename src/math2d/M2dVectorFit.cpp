/*
 * Thins point chains, point lists and polygon rings to fewer vertices, and fits a straight line to
 * a chain. Two tolerance walks share BeginFit and WriteKept: they collect pointers to the input
 * nodes worth keeping, then copy those coordinates into a new chain. The L2P and Simplify methods
 * turn their input into a list of TFPoint and leave the choice to FitPoints_L2P. The ring methods
 * build a temporary chain and call the fitter through the global M2dVectorFitter, so
 * M2dVectorFitStartup has to run before them. Several walks follow next to the end of the chain,
 * so pass its real last node as the tail.
 */
#include "math2d/M2dVectorFit.h"

#include <cmath>
#include <utility>
#include <vector>

#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "platform/List.h"
#include "platform/Rounding.h"

// Null until M2dVectorFitStartup runs. FitRing calls through this pointer rather than through
// this.
TM2dVectorFitter* M2dVectorFitter = nullptr;

namespace {

// The lowest value any running maximum starts from.
constexpr double kNoMaximum = -2147483648.0;

// Distances stay squared so that the walks can compare them with a squared tolerance and need no
// square root.
double SqrDistance(const TFPoint& p, const TFPoint& q) {
  const double dx = q.X - p.X, dy = q.Y - p.Y;
  return dx * dx + dy * dy;
}

// Nodes from aHead up to and including aTail (the whole chain when aTail is not on it).
int32_t CountNodes(PVecPoint aHead, PVecPoint aTail) {
  int32_t n = 0;
  for (PVecPoint p = aHead; p; p = p->next) {
    ++n;
    // The test comes after the increment, so the tail itself is counted; head equal to tail gives
    // 1, and a null head gives 0.
    if (p == aTail) break;
  }
  return n;
}

// The node strictly between a and b with the largest sum of squared distances to both; the first of
// equal maxima wins. Nil when a and b are the same node or neighbours.
PVecPoint FindFarthestBetween(PVecPoint a, PVecPoint b) {
  PVecPoint best = nullptr;
  double bestSum = kNoMaximum;
  for (PVecPoint p = a->next; p && p != b; p = p->next) {
    const double s = SqrDistance(p->XY, a->XY) + SqrDistance(p->XY, b->XY);
    // Sums are never negative, so the first node always beats the starting value. A not-a-number
    // sum fails this test and is passed over, unlike in Exceeds.
    if (s > bestSum) {
      best = p;
      bestSum = s;
    }
  }
  return best;
}

// "a > b" where a not-a-number counts as passed.
inline bool Exceeds(double a, double b) { return !(a <= b); }

void AppendNode(PVecPoint& aHead, PVecPoint& aTail, const TFPoint& aXY) {
  M2dManager->Add_VecPointList(aHead, aTail, aXY.X, aXY.Y);
}

// Appends the points of aKept to the output chain and counts them in pointNum.
void WriteKept(const std::vector<PVecPoint>& aKept, PVecPoint& aHead, PVecPoint& aTail, int32_t& pointNum) {
  pointNum = 0;
  for (PVecPoint p : aKept) {
    AppendNode(aHead, aTail, p->XY);
    ++pointNum;
  }
}

// The common start of the tolerance walks: counts, output reset, the copy for a zero tolerance.
// False when nothing more is to be done; else tolSq is the squared tolerance (0 for a negative one).
bool BeginFit(PVecPoint aHead, PVecPoint aTail, double aTol, PVecPoint& nHead, PVecPoint& nTail, int32_t& aPixelNum,
              int32_t& pointNum, double& tolSq) {
  aPixelNum = CountNodes(aHead, aTail);
  pointNum = aPixelNum;
  // Returns before the outputs are reset, so a caller that starts them at null can tell from a
  // null head that the chain was too short.
  if (aPixelNum < 2) return false;
  nHead = nullptr;
  nTail = nullptr;
  if (M2dQueryer->IsEqual_Float(aTol, 0)) {
    M2dManager->Copy_TVecPoints(aHead, aTail, nHead, nTail);
    return false;
  }
  // A negative tolerance becomes 0 and is not treated as a copy request: the walks then keep the
  // nodes that differ in position from the last kept one.
  const double tol = aTol < 0 ? 0 : aTol;
  tolSq = tol * tol;
  return true;
}

}  // namespace

// One pass does two jobs: it collects vertices by distance from the last kept node, and it tracks
// far1 and far2 as a fallback shape in case too few vertices are found.
void TM2dVectorFitter::FitPolyLines_LeastSquare(PVecPoint aPixelHead, PVecPoint aPixelTail, double aPxlTol,
                                                PVecPoint& nPolyLineHead, PVecPoint& nPolyLineTail, int32_t& aPixelNum,
                                                int32_t& pointNum) {
  double tolSq = 0;
  if (!BeginFit(aPixelHead, aPixelTail, aPxlTol, nPolyLineHead, nPolyLineTail, aPixelNum, pointNum, tolSq)) return;

  aPixelNum = 1;
  std::vector<PVecPoint> kept{aPixelHead};
  PVecPoint anchor = aPixelHead;
  PVecPoint far1 = nullptr, far2 = nullptr;
  double maxD1 = kNoMaximum, maxSum = kNoMaximum;
  for (PVecPoint n = aPixelHead->next; n; n = n->next) {
    // With a tolerance of 2 and nodes at x = 0, 1, 2, 3, the squared distances are 1, 4 and 9, and
    // only 9 exceeds 4. Nodes 1 and 2 both have the sum 5, so the first is taken as the middle
    // point and the result is 0, 1, 3.
    if (Exceeds(SqrDistance(n->XY, anchor->XY), tolSq)) {
      if (PVecPoint mid = FindFarthestBetween(anchor, n)) kept.push_back(mid);
      kept.push_back(n);
      anchor = n;
    }
    ++aPixelNum;
    const double d1 = SqrDistance(n->XY, aPixelHead->XY);
    // The first node after the head always passes this test, even with a not-a-number distance, so
    // far1 is set before the sum below reads it.
    if (Exceeds(d1, maxD1)) {
      far1 = n;
      maxD1 = d1;
    }
    const double s = maxD1 + SqrDistance(n->XY, far1->XY);
    // Nodes at the head's position are excluded because the closing point of a contour would
    // otherwise win. For (0,0), (4,0), (4,4), (0,4), (0,0) with tolerance 10, far1 is (4,4) and
    // far2 is (0,4) with the sum 48; the closing point would score 64.
    if (Exceeds(s, maxSum) && !M2dQueryer->IsEqual_TFPoint(n->XY, aPixelHead->XY)) {
      far2 = n;
      maxSum = s;
    }
  }
  // Too few vertices to show the shape of a closed contour: take its widest triangle instead.
  if (kept.size() < 4 && far1 && far2) kept = {aPixelHead, far1, far2};
  // Compares positions, not nodes, so a tail lying on the last kept vertex is not repeated. For a
  // closed contour reduced to the triangle, this step adds the closing point.
  if (aPixelTail && !M2dQueryer->IsEqual_TFPoint(kept.back()->XY, aPixelTail->XY)) kept.push_back(aPixelTail);

  WriteKept(kept, nPolyLineHead, nPolyLineTail, pointNum);
}

// Each pass reads the chain the previous one produced. The intermediate chains belong to this
// method and are released as soon as the next result exists, while the caller's input chain is
// never released.
void TM2dVectorFitter::FitPolyLines_LeastSquare_SteppingTolerance(PVecPoint aPixelHead, PVecPoint aPixelTail,
                                                                  double aPxlTol, PVecPoint& nPolyLineHead,
                                                                  PVecPoint& nPolyLineTail, int32_t& aPixelNum,
                                                                  int32_t& pointNum, int32_t nStep) {
  if (aPixelHead == nullptr) return;
  if (nStep < 1) nStep = 1;
  const double step = aPxlTol / nStep;
  PVecPoint inHead = aPixelHead, inTail = aPixelTail;
  for (int32_t i = 1; i <= nStep; ++i) {
    // Must start at null in each pass: FitPolyLines_LeastSquare leaves its outputs untouched for a
    // short chain, and the null head is how that is noticed below.
    PVecPoint outHead = nullptr, outTail = nullptr;
    int32_t pixels = 0, points = 0;
    // A tolerance of 3 with nStep 3 gives passes at 1, 2 and 3, so the last pass uses the full
    // tolerance.
    FitPolyLines_LeastSquare(inHead, inTail, i * step, outHead, outTail, pixels, points);
    if (i == 1) aPixelNum = pixels;
    pointNum = points;
    // A chain too short to reduce gives no output: the pass's input stands.
    if (outHead == nullptr && inHead != aPixelHead) {
      outHead = inHead;
      outTail = inTail;
    } else if (inHead != aPixelHead) {
      M2dManager->Release_VecPointList(inHead, inTail);
    }
    inHead = outHead;
    inTail = outTail;
  }
  // Hands over the last chain, which the caller then owns. The check keeps the input chain from
  // being returned as if it were a new one.
  if (inHead != aPixelHead) {
    nPolyLineHead = inHead;
    nPolyLineTail = inTail;
  }
}

void TM2dVectorFitter::FitPolyLines_IncreaseLength(PVecPoint aPixelHead, PVecPoint aPixelTail, double aPxlTol,
                                                   PVecPoint& nPolyLineHead, PVecPoint& nPolyLineTail,
                                                   int32_t& aPixelNum, int32_t& pointNum) {
  double tolSq = 0;
  if (!BeginFit(aPixelHead, aPixelTail, aPxlTol, nPolyLineHead, nPolyLineTail, aPixelNum, pointNum, tolSq)) return;
  std::vector<PVecPoint> kept{aPixelHead};
  PVecPoint anchor = aPixelHead;
  double acc = 0;
  for (PVecPoint n = aPixelHead->next; n; n = n->next) {
    // Adds the squared distance to the anchor, not to the preceding node. With tolerance 2 and
    // nodes at x = 0, 1, 2 the sum runs 1, then 1 + 4 = 5, which exceeds 4, so node 2 is kept;
    // FitPolyLines_LeastSquare would not keep it, as 4 does not exceed 4.
    acc += SqrDistance(n->XY, anchor->XY);
    if (Exceeds(acc, tolSq)) {
      if (PVecPoint mid = FindFarthestBetween(anchor, n)) kept.push_back(mid);
      kept.push_back(n);
      anchor = n;
      acc = 0;
    }
  }
  if (aPixelTail && !M2dQueryer->IsEqual_TFPoint(kept.back()->XY, aPixelTail->XY)) kept.push_back(aPixelTail);
  WriteKept(kept, nPolyLineHead, nPolyLineTail, pointNum);
}

// Works in two stages: the first thins the chain by plain distance so that single-pixel jitter
// does not dominate the angles, and the second drops nodes where the direction hardly changes.
void TM2dVectorFitter::FitPolyLines_Degree(PVecPoint aPixelHead, PVecPoint aPixelTail, double aPxlTol,
                                           double aDegreeTol, PVecPoint& nPolyLineHead, PVecPoint& nPolyLineTail,
                                           int32_t& aPixelNum, int32_t& pointNum) {
  pointNum = 0;
  aPixelNum = 0;
  nPolyLineHead = nullptr;
  nPolyLineTail = nullptr;
  if (aPixelHead == nullptr) return;
  const double pxl = aPxlTol < 1 ? 1 : aPxlTol;
  const double deg = aDegreeTol < 0.5 ? 0.5 : aDegreeTol;
  std::vector<PVecPoint> kept{aPixelHead};
  PVecPoint anchor = aPixelHead;
  aPixelNum = 1;
  for (PVecPoint n = aPixelHead->next; n; n = n->next) {
    if (std::hypot(n->XY.X - anchor->XY.X, n->XY.Y - anchor->XY.Y) > pxl) {
      kept.push_back(n);
      anchor = n;
    }
    ++aPixelNum;
  }
  if (aPixelTail && !M2dQueryer->IsEqual_TFPoint(kept.back()->XY, aPixelTail->XY)) kept.push_back(aPixelTail);

  AppendNode(nPolyLineHead, nPolyLineTail, kept[0]->XY);
  pointNum = 1;
  // Far outside the range of angles, so the first segment differs from it by more than the
  // tolerance and its end is written.
  double prevAngle = -2147483647.0;
  size_t prev = 0;
  for (size_t i = 1; i < kept.size(); ++i) {
    double angle = 0;
    M2dManager->VectorAngle_Degree(kept[i]->XY.X - kept[prev]->XY.X, kept[i]->XY.Y - kept[prev]->XY.Y, angle);
    // prevAngle is the direction at the last written node, not that of the preceding segment, so
    // slow turns add up. With a tolerance of 10 and angles 0, 6, 12, the second node is dropped
    // and the third is written because 12 - 0 exceeds 10.
    if (std::fabs(angle - prevAngle) > deg) {
      AppendNode(nPolyLineHead, nPolyLineTail, kept[i]->XY);
      ++pointNum;
      prevAngle = angle;
    }
    prev = i;
  }
  // The angle test may have dropped the last node, so the end of the chain is restored here. The
  // output tail is never null at this point because the head was written first.
  if (!M2dQueryer->IsEqual_TFPoint(kept.back()->XY, nPolyLineTail->XY)) {
    AppendNode(nPolyLineHead, nPolyLineTail, kept.back()->XY);
    ++pointNum;
  }
}

void TM2dVectorFitter::FitPolyLines_Opheim(PVecPoint aPixelHead, PVecPoint aPixelTail, double aPxlTolMin,
                                           double aPxlTolMax, PVecPoint& nPolyLineHead, PVecPoint& nPolyLineTail,
                                           int32_t& aPixelNum, int32_t& pointNum) {
  aPixelNum = CountNodes(aPixelHead, aPixelTail);
  pointNum = aPixelNum;
  // Squaring drops the sign, so a negative tolerance acts like its positive counterpart; only zero
  // leads to the plain copy.
  const double minSq = aPxlTolMin * aPxlTolMin, maxSq = aPxlTolMax * aPxlTolMax;
  if (aPixelNum < 3 || minSq == 0 || maxSq == 0) {
    for (PVecPoint p = aPixelHead; p; p = p->next) AppendNode(nPolyLineHead, nPolyLineTail, p->XY);
    return;
  }
  AppendNode(nPolyLineHead, nPolyLineTail, aPixelHead->XY);
  PVecPoint key = aPixelHead, ray = aPixelHead, before = aPixelHead;
  bool searching = false;
  for (PVecPoint n = aPixelHead->next; n; before = n, n = n->next) {
    // Two states alternate. Until a node leaves the minimum radius around key, nodes are skipped;
    // the first one outside fixes the ray through its predecessor and goes straight on to the
    // tests below in the same turn.
    if (!searching) {
      if (SqrDistance(key->XY, n->XY) < minSq) continue;
      ray = before;
      searching = true;
    }
    bool accept = SqrDistance(key->XY, n->XY) >= maxSq;
    if (!accept) {
      double tx, ty, d, px, py;
      M2dManager->DistanceL2P(key->XY.X, key->XY.Y, ray->XY.X, ray->XY.Y, n->XY.X, n->XY.Y, tx, ty, d, px, py);
      accept = d * d >= minSq;
    }
    if (accept) {
      AppendNode(nPolyLineHead, nPolyLineTail, n->XY);
      key = before;
      searching = false;
    }
  }
  if (aPixelTail && !M2dQueryer->IsEqual_TFPoint(aPixelTail->XY, nPolyLineTail->XY))
    AppendNode(nPolyLineHead, nPolyLineTail, aPixelTail->XY);
  M2dQueryer->GetTVecPointsNum(nPolyLineHead, nPolyLineTail, pointNum);
}

void TM2dVectorFitter::FitPolyLines_L2P(PVecPoint aPixelHead, PVecPoint aPixelTail, double aPxlTolMin,
                                        PVecPoint& nPolyLineHead, PVecPoint& nPolyLineTail, int32_t& aPixelNum,
                                        int32_t& pointNum) {
  aPixelNum = CountNodes(aPixelHead, aPixelTail);
  pointNum = aPixelNum;
  M2dManager->Release_VecPointList(nPolyLineHead, nPolyLineTail);
  if (aPixelNum <= 2) {
    for (PVecPoint p = aPixelHead; p; p = p->next) AppendNode(nPolyLineHead, nPolyLineTail, p->XY);
    return;
  }
  TList src, kept;
  // The list holds addresses inside the chain's nodes, not separate allocations. Neither src nor
  // kept may have its points freed, and the chain must outlive both.
  for (PVecPoint p = aPixelHead; p; p = p->next) src.Add(&p->XY);
  if (!FitPoints_L2P(&src, &kept, aPxlTolMin, false)) return;
  for (int32_t i = 0; i < kept.Count(); ++i)
    AppendNode(nPolyLineHead, nPolyLineTail, *static_cast<TFPoint*>(kept.Get(i)));
  pointNum = kept.Count();
}

void TM2dVectorFitter::FitPolyLines_L2P(PVecPoint& aPixelHead, PVecPoint& aPixelTail, double aPxlTol) {
  if (aPixelHead == nullptr) return;
  // Detaches the old chain first, because the overload called below releases whatever its output
  // arguments hold and would otherwise free its own input before reading it.
  PVecPoint oldHead = std::exchange(aPixelHead, nullptr), oldTail = std::exchange(aPixelTail, nullptr);
  int32_t pixels = 0, points = 0;
  try {
    FitPolyLines_L2P(oldHead, oldTail, aPxlTol, aPixelHead, aPixelTail, pixels, points);
  } catch (...) {
    M2dManager->Release_VecPointList(oldHead, oldTail);
    throw;
  }
  M2dManager->Release_VecPointList(oldHead, oldTail);
}

// Marks the points to keep in a flag array and copies them out in index order at the end, so the
// order in which the ranges are split has no effect on the result. An empty input empties nPtLst
// and returns false.
bool TM2dVectorFitter::FitPoints_L2P(TList* oPtLst, TList* nPtLst, double aDistL2pTol, bool blAllocateNewPoint) {
  // The same list on both sides would lose its points to the emptying below.
  if (nPtLst == nullptr || oPtLst == nullptr || oPtLst == nPtLst) return false;
  M2dManager->Clear_TFPointList(nPtLst, true);
  const int32_t n = oPtLst->Count();
  auto at = [&](int32_t i) -> const TFPoint& { return *static_cast<const TFPoint*>(oPtLst->Get(i)); };
  std::vector<uint8_t> keep(size_t(n), 0);
  if (n > 0) keep[0] = keep[size_t(n - 1)] = 1;
  if (n > 2) {
    const double tolSq = aDistL2pTol * aDistL2pTol;
    // An explicit stack: a long chain split one point at a time would otherwise recurse n deep.
    std::vector<std::pair<int32_t, int32_t>> todo{{0, n - 1}};
    while (!todo.empty()) {
      const auto [i, j] = todo.back();
      todo.pop_back();
      if (j <= i + 1) continue;
      int32_t k = -1;
      double best = 0;
      for (int32_t m = i + 1; m < j; ++m) {
        const double d = M2dManager->DistanceSquare_L2P(at(i), at(j), at(m));
        if (d > best) {
          best = d;
          k = m;
        }
      }
      // k stays -1 when no inner point lies off the line. A point exactly at the tolerance is
      // dropped: for (0,0), (5,3), (10,0) the best squared distance is 9, so tolerance 3 removes
      // the middle point and tolerance 2 keeps it.
      if (k < 0 || tolSq >= best) continue;
      keep[size_t(k)] = 1;
      // Both halves include the split point k, which becomes a fixed end of each. Ranges with no
      // inner point are discarded when popped, so the loop ends.
      todo.push_back({k, j});
      todo.push_back({i, k});
    }
  }
  // Without new allocation both lists point at the same records, so only one of them may free its
  // points.
  for (int32_t i = 0; i < n; ++i)
    if (keep[size_t(i)]) nPtLst->Add(blAllocateNewPoint ? new TFPoint(at(i)) : oPtLst->Get(i));
  return nPtLst->Count() > 0;
}

bool TM2dVectorFitter::Simplify_TFPointList(TList* oFPtLst, TList* nFPtLst, double aDistL2pTol) {
  return FitPoints_L2P(oFPtLst, nFPtLst, aDistL2pTol, true);
}

bool TM2dVectorFitter::Simplify_TFPointList1(TList* ptLst, double aDistL2pTol) {
  if (ptLst == nullptr || ptLst->Count() == 0) return false;
  TList tmp;
  for (int32_t i = 0; i < ptLst->Count(); ++i) tmp.Add(new TFPoint(*static_cast<TFPoint*>(ptLst->Get(i))));
  // The originals are freed before the refill, which is why the fit reads from the copies in tmp.
  // The fit then allocates its own points, so tmp can be freed afterwards without touching ptLst.
  M2dManager->Clear_TFPointList(ptLst, true);
  bool ok = false;
  try {
    ok = Simplify_TFPointList(&tmp, ptLst, aDistL2pTol);
  } catch (...) {
    M2dManager->Clear_TFPointList(&tmp, true);
    throw;
  }
  M2dManager->Clear_TFPointList(&tmp, true);
  return ok;
}

bool TM2dVectorFitter::Simplify_TPointList(TList* ptLst, int32_t aDistL2pTol) {
  if (ptLst == nullptr) return false;
  TList tmp, kept;
  for (int32_t i = 0; i < ptLst->Count(); ++i) {
    const auto* p = static_cast<const TPoint*>(ptLst->Get(i));
    tmp.Add(new TFPoint{double(p->X), double(p->Y)});
  }
  M2dManager->Clear_TPointList(ptLst);
  bool ok = false;
  try {
    // kept borrows the records of tmp, so tmp is freed only after the loop below has read them.
    // The fit selects points without moving them, so rounding gives back the integers put in.
    ok = FitPoints_L2P(&tmp, &kept, double(aDistL2pTol), false);
    for (int32_t i = 0; i < kept.Count(); ++i) {
      const auto* p = static_cast<const TFPoint*>(kept.Get(i));
      const int32_t x = RoundToInt32(p->X), y = RoundToInt32(p->Y);
      M2dManager->Add_TPointList(ptLst, x, y);
    }
  } catch (...) {
    M2dManager->Clear_TFPointList(&tmp, true);
    throw;
  }
  M2dManager->Clear_TFPointList(&tmp, true);
  return ok;
}

namespace {

// The ring's points as a fitted chain of its own; oPtNum and nPtNum as FitPolyLines_LeastSquare counts.
TDynFPoints FitRing(const TDynFPoints& aRing, double aTol, int32_t& oPtNum, int32_t& nPtNum) {
  oPtNum = nPtNum = static_cast<int32_t>(aRing.size());
  PVecPoint head = nullptr, tail = nullptr, nHead = nullptr, nTail = nullptr;
  TDynFPoints out;
  try {
    for (const TFPoint& p : aRing) AppendNode(head, tail, p);
    M2dVectorFitter->FitPolyLines_LeastSquare(head, tail, aTol, nHead, nTail, oPtNum, nPtNum);
    // Copies the coordinates out while the fitted chain still exists; both temporary chains are
    // released afterwards, and also when an exception passes through.
    for (PVecPoint p = nHead; p; p = p->next) out.push_back(p->XY);
  } catch (...) {
    M2dManager->Release_VecPointList(head, tail);
    M2dManager->Release_VecPointList(nHead, nTail);
    throw;
  }
  M2dManager->Release_VecPointList(head, tail);
  M2dManager->Release_VecPointList(nHead, nTail);
  // A ring too short to fit keeps its points.
  if (out.empty()) out = aRing;
  return out;
}

}  // namespace

void TM2dVectorFitter::FitPolygon_LeastSquare(TDynFPoints& aPolygon, double aPointTol, int32_t& oPtNum,
                                              int32_t& nPtNum) {
  TDynFPoints out = FitRing(aPolygon, aPointTol, oPtNum, nPtNum);
  if (nPtNum < oPtNum) aPolygon = std::move(out);
}

bool TM2dVectorFitter::FitPolygon_LeastSquareA(const TDynFPoints& oPolygon, TDynFPoints& nPolygon, double aPointTol,
                                               int32_t& oPtNum, int32_t& nPtNum) {
  // FitRing returns a finished array before the assignment, so nPolygon may be the same object as
  // oPolygon. Unlike FitPolygon_LeastSquare, the result is stored even when no point was removed.
  nPolygon = FitRing(oPolygon, aPointTol, oPtNum, nPtNum);
  return nPtNum < oPtNum;
}

void TM2dVectorFitter::FitLine(PVecPoint aPixelHead, PVecPoint /*aPixelTail*/, double& A, double& B, double& C,
                               TFPoint& lineSXY, TFPoint& lineEXY, int32_t& aPixelNum, double* PAverageError) {
  C = 0;
  aPixelNum = 0;
  if (PAverageError) *PAverageError = 0;
  // For an empty chain only C, the count and the error are set to 0; A, B and the segment ends
  // keep their old values, so check aPixelNum before using the line.
  if (aPixelHead == nullptr) return;
  double sumX = 0, sumY = 0;
  double minX = 2147483647.0, minY = 2147483647.0, maxX = -2147483648.0, maxY = -2147483648.0;
  for (PVecPoint p = aPixelHead; p; p = p->next) {
    sumX += p->XY.X;
    sumY += p->XY.Y;
    minX = std::fmin(minX, p->XY.X);
    minY = std::fmin(minY, p->XY.Y);
    maxX = std::fmax(maxX, p->XY.X);
    maxY = std::fmax(maxY, p->XY.Y);
    ++aPixelNum;
  }
  const double meanX = sumX / aPixelNum, meanY = sumY / aPixelNum;
  const double width = maxX - minX + 1, height = maxY - minY + 1;
  // Every point counts in both sums: leaving out those with dx*dy = 0 tilts the line towards the rest.
  double s1 = 0, s2 = 0;
  for (PVecPoint p = aPixelHead; p; p = p->next) {
    const double dx = p->XY.X - meanX, dy = p->XY.Y - meanY;
    // s1 is the spread in x minus the spread in y, and s2 is the mixed sum; their ratio alone
    // fixes the direction of the principal axis.
    s1 += dx * dx - dy * dy;
    s2 += dx * dy;
  }
  // A zero mixed sum means the axis is parallel to x or y, and dividing by s2 is impossible. The
  // longer side of the bounding box decides, and a tie gives the horizontal line.
  if (M2dQueryer->IsEqual_Float(s2, 0)) {
    if (height > width) {
      A = 1, B = 0, C = -meanX;
      lineSXY = {meanX, minY};
      lineEXY = {meanX, maxY};
    } else {
      A = 0, B = 1, C = -meanY;
      lineSXY = {minX, meanY};
      lineEXY = {maxX, meanY};
    }
  } else {
    const double r = s1 / s2;
    // m is the positive root of m*m + r*m - 1 = 0, and the other root is -1/m, the perpendicular;
    // the sign of s2 picks between them. For (0,0), (2,1), (4,2), s1 = 6 and s2 = 4, so r = 1.5
    // and m = 1.25 - 0.75 = 0.5.
    const double m = std::sqrt(r * r / 4 + 1) - r / 2;
    const double slope = s2 >= 0 ? m : -1 / m;
    B = 1;
    A = -slope;
    C = -A * meanX - B * meanY;
    double ux = 0, uy = 0;
    M2dManager->VectorNormalize(1, slope, ux, uy);
    double lo = 2147483647.0, hi = -2147483648.0;
    for (PVecPoint p = aPixelHead; p; p = p->next) {
      // Signed position of the point along the line, measured from the mean. The smallest and
      // largest values give the segment ends, which lie on the line and need not be input points.
      const double t = ux * (p->XY.X - meanX) + uy * (p->XY.Y - meanY);
      lo = std::fmin(lo, t);
      hi = std::fmax(hi, t);
    }
    lineSXY = {meanX + lo * ux, meanY + lo * uy};
    lineEXY = {meanX + hi * ux, meanY + hi * uy};
  }
  // Residuals are measured parallel to an axis, not at right angles to the line: along y for flat
  // lines and along x for steep ones, since a vertical line has no finite slope in y over x.
  if (PAverageError) {
    double a = 0;
    M2dManager->VectorAngle_Degree(lineSXY, lineEXY, a);
    const bool byX = std::isnan(a) || a < 45 || a > 335 || (a > 135 && a < 215);
    double sum = 0;
    for (PVecPoint p = aPixelHead; p; p = p->next) {
      if (byX) {
        const double k = (lineEXY.Y - lineSXY.Y) / (lineEXY.X - lineSXY.X);
        sum += std::fabs(p->XY.Y - (lineSXY.Y + (p->XY.X - lineSXY.X) * k));
      } else {
        const double k = (lineEXY.X - lineSXY.X) / (lineEXY.Y - lineSXY.Y);
        sum += std::fabs(p->XY.X - (lineSXY.X + (p->XY.Y - lineSXY.Y) * k));
      }
    }
    *PAverageError = sum / aPixelNum;
  }
}

void TM2dVectorFitter::FitArc(PVecPoint, PVecPoint, double, TFPoint&, TFPoint&, TFPoint&, TRotateOrient&, double*) {}

// Creates the object behind the global pointer; M2dManager and M2dQueryer must also be ready
// before its methods are called.
void M2dVectorFitStartup() { M2dVectorFitter = TM2dVectorFitter::Create(); }

void M2dVectorFitShutdown() { M2dVectorFitter->Free(); }
