#include "math2d/M2dVectorFit.h"

#include <vector>

#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"

TM2dVectorFitter* M2dVectorFitter = nullptr;

namespace {

// The lowest value any running maximum starts from.
constexpr double kNoMaximum = -2147483648.0;

double SqrDistance(const TFPoint& p, const TFPoint& q) {
  const double dx = q.X - p.X, dy = q.Y - p.Y;
  return dx * dx + dy * dy;
}

// Nodes from aHead up to and including aTail (the whole chain when aTail is not on it).
int32_t CountNodes(PVecPoint aHead, PVecPoint aTail) {
  int32_t n = 0;
  for (PVecPoint p = aHead; p; p = p->next) {
    ++n;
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
    if (s > bestSum) {
      best = p;
      bestSum = s;
    }
  }
  return best;
}

// "a > b" where a not-a-number counts as passed.
inline bool Exceeds(double a, double b) { return !(a <= b); }

}  // namespace

void TM2dVectorFitter::FitPolyLines_LeastSquare(PVecPoint aPixelHead, PVecPoint aPixelTail, double aPxlTol,
                                                PVecPoint& nPolyLineHead, PVecPoint& nPolyLineTail,
                                                int32_t& aPixelNum, int32_t& pointNum) {
  aPixelNum = CountNodes(aPixelHead, aPixelTail);
  pointNum = aPixelNum;
  if (aPixelNum < 2) return;
  nPolyLineHead = nullptr;
  nPolyLineTail = nullptr;
  if (M2dQueryer->IsEqual_Float(aPxlTol, 0)) {
    M2dManager->Copy_TVecPoints(aPixelHead, aPixelTail, nPolyLineHead, nPolyLineTail);
    return;
  }
  const double tol = aPxlTol < 0 ? 0 : aPxlTol;
  const double tolSq = tol * tol;

  aPixelNum = 1;
  std::vector<PVecPoint> kept{aPixelHead};
  PVecPoint anchor = aPixelHead;
  PVecPoint far1 = nullptr, far2 = nullptr;
  double maxD1 = kNoMaximum, maxSum = kNoMaximum;
  for (PVecPoint n = aPixelHead->next; n; n = n->next) {
    if (Exceeds(SqrDistance(n->XY, anchor->XY), tolSq)) {
      if (PVecPoint mid = FindFarthestBetween(anchor, n)) kept.push_back(mid);
      kept.push_back(n);
      anchor = n;
    }
    ++aPixelNum;
    const double d1 = SqrDistance(n->XY, aPixelHead->XY);
    if (Exceeds(d1, maxD1)) {
      far1 = n;
      maxD1 = d1;
    }
    const double s = maxD1 + SqrDistance(n->XY, far1->XY);
    if (Exceeds(s, maxSum) && !M2dQueryer->IsEqual_TFPoint(n->XY, aPixelHead->XY)) {
      far2 = n;
      maxSum = s;
    }
  }
  // Too few vertices to show the shape of a closed contour: take its widest triangle instead.
  if (kept.size() < 4 && far1 && far2) kept = {aPixelHead, far1, far2};
  if (aPixelTail && !M2dQueryer->IsEqual_TFPoint(kept.back()->XY, aPixelTail->XY)) kept.push_back(aPixelTail);

  pointNum = 0;
  for (PVecPoint p : kept) {
    M2dManager->Add_VecPointList(nPolyLineHead, nPolyLineTail, p->XY.X, p->XY.Y);
    ++pointNum;
  }
}

void M2dVectorFitStartup() { M2dVectorFitter = TM2dVectorFitter::Create(); }

void M2dVectorFitShutdown() { M2dVectorFitter->Free(); }
