// Distances between segments, from a point to an arc, from a point or a segment to a polygon's
// outline, and the box of a stroked arc.
#include <cmath>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "math2d/M2dShapeDecode.h"

namespace {

// Distances are found by reducing each figure to straight segments and keeping the smallest
// point-to-segment result, together with the points where it occurs. Searches start from this
// large value, which is also what the caller receives when there was nothing to measure. Arcs are
// first stroked into the shared buffer GlobalFPoints, so a call that strokes an arc overwrites
// what an earlier one left there.
constexpr double kNothingMeasured = 2147483647.0;

// A searching measure takes a candidate that is strictly smaller; a NaN candidate replaces the best too.
bool Better(double aCandidate, double aBest) { return !(aCandidate >= aBest); }

double PointToSegment(double sX, double sY, double eX, double eY, double aX, double aY, TFPoint& aNear) {
  double d = 0, px = 0, py = 0;
  M2dManager->DistanceL2P(sX, sY, eX, eY, aX, aY, aNear.X, aNear.Y, d, px, py);
  return d;
}

// Visits the polygon's edges (i, i + 1) and the closing edge unless the ring is stored closed.
template <class Edge>
void ForEachEdge(const TDynFPoints& aPts, Edge aEdge) {
  // The list must not be empty, because front and back are read below. A square of four distinct
  // points gives four edges, and so does the same square stored with its first point repeated.
  const size_t n = aPts.size();
  for (size_t i = 0; i + 1 < n; ++i) aEdge(aPts[i], aPts[i + 1]);
  if (!M2dQueryer->IsEqual_TFPoint(aPts.front(), aPts.back())) aEdge(aPts[n - 1], aPts[0]);
}

}  // namespace

// Segments that do not cross are closest at an end of one of them, so four end-to-segment measures
// suffice. For (0,0)-(10,0) and (3,4)-(3,9) the third measure wins with distance 4 between (3,0)
// and (3,4). Point a lies on the first segment and b on the second.
void TM2dManager::DistanceL2L(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                              double& xa, double& ya, double& xb, double& yb, double& dist) {
  dist = 0;
  double xc = 0, yc = 0;
  if (M2dQueryer->Intersected_Line(x1, y1, x2, y2, x3, y3, x4, y4, xc, yc, nullptr, 1e-8)) {
    xa = xb = xc;
    ya = yb = yc;
    return;
  }
  double best = kNothingMeasured;
  TFPoint near;
  auto take = [&](double d, const TFPoint& a, const TFPoint& b) {
    if (!Better(d, best)) return;
    best = d;
    xa = a.X;
    ya = a.Y;
    xb = b.X;
    yb = b.Y;
  };
  // near is passed to take by reference, so take sees the value written by PointToSegment whatever
  // the order in which the arguments are evaluated.
  take(PointToSegment(x3, y3, x4, y4, x1, y1, near), {x1, y1}, near);
  take(PointToSegment(x3, y3, x4, y4, x2, y2, near), {x2, y2}, near);
  take(PointToSegment(x1, y1, x2, y2, x3, y3, near), near, {x3, y3});
  take(PointToSegment(x1, y1, x2, y2, x4, y4, near), near, {x4, y4});
  dist = best;
}

void TM2dManager::DistanceP2Arc(double ax, double aY, const TFPoint& arcSXY, const TFPoint& arcEXY,
                                const TFPoint& arcCXY, TRotateOrient arcOrient, double& aDist, TFPoint* pAtXY) {
  int32_t n = 0;
  M2dShapeDecoder->ArcToPolyLine01(arcCXY, arcSXY, arcEXY, arcOrient, GlobalFPoints, n, nullptr);
  aDist = kNothingMeasured;
  TFPoint best{}, near;
  for (int32_t i = 1; i < n; ++i) {
    const TFPoint& a = GlobalFPoints[i - 1];
    const TFPoint& b = GlobalFPoints[i];
    const double d = PointToSegment(a.X, a.Y, b.X, b.Y, ax, aY, near);
    if (Better(d, aDist)) {
      aDist = d;
      best = near;
    }
  }
  // With fewer than two stroked points no segment was measured, so the caller's point is left
  // untouched.
  if (pAtXY && n >= 2) *pAtXY = best;
}

// Measures to the outline, so a point inside the polygon does not get zero unless it lies on an
// edge.
void TM2dManager::DistanceP2Polygon(double ax, double ay, const TDynFPoints& aDynPts, double& aDist,
                                    TFPoint* pPlgAtXY) {
  aDist = kNothingMeasured;
  if (aDynPts.empty()) return;
  if (aDynPts.size() == 1) {
    aDist = M2dQueryer->Distance(ax, ay, aDynPts[0].X, aDynPts[0].Y);
    return;
  }
  ForEachEdge(aDynPts, [&](const TFPoint& a, const TFPoint& b) {
    TFPoint near;
    const double d = PointToSegment(a.X, a.Y, b.X, b.Y, ax, ay, near);
    if (!Better(d, aDist)) return;
    aDist = d;
    if (pPlgAtXY) *pPlgAtXY = near;
  });
}

void TM2dManager::DistanceL2Polygon(double xs, double ys, double xe, double ye, const TDynFPoints& aDynPts,
                                    double& aDist, TFPoint* plnAtXY, TFPoint* pPlgAtXY) {
  aDist = kNothingMeasured;
  if (aDynPts.empty()) return;
  if (aDynPts.size() == 1) {
    TFPoint near;
    aDist = PointToSegment(xs, ys, xe, ye, aDynPts[0].X, aDynPts[0].Y, near);
    if (plnAtXY) *plnAtXY = near;
    return;
  }
  ForEachEdge(aDynPts, [&](const TFPoint& a, const TFPoint& b) {
    double xa = 0, ya = 0, xb = 0, yb = 0, d = 0;
    // The polygon edge is passed as the first segment, so (xa, ya) lies on the polygon and (xb,
    // yb) on the line.
    DistanceL2L(a.X, a.Y, b.X, b.Y, xs, ys, xe, ye, xa, ya, xb, yb, d);
    if (!Better(d, aDist)) return;
    aDist = d;
    if (plnAtXY) *plnAtXY = TFPoint{xb, yb};
    if (pPlgAtXY) *pPlgAtXY = TFPoint{xa, ya};
  });
}

bool TM2dQueryer::GetMinMax_Arc(const TFPoint& arcSXY, const TFPoint& arcEXY, const TFPoint& arcCXY,
                                TRotateOrient arcOrnt, double lnW, double& aMinX, double& aMinY, double& aMaxX,
                                double& aMaxY) {
  aMinX = aMinY = 2147483647.0;
  aMaxX = aMaxY = -2147483648.0;
  const double R = Distance(arcCXY, arcSXY);
  const bool result = !(R <= 0);
  // Coinciding ends mean a full circle, whose box follows exactly from centre and radius. Other
  // arcs get the box of their stroked points.
  if (IsEqual_TFPoint(arcSXY, arcEXY)) {
    aMinX = arcCXY.X - R;
    aMinY = arcCXY.Y - R;
    aMaxX = arcCXY.X + R;
    aMaxY = arcCXY.Y + R;
  } else {
    int32_t n = 0;
    {
      TMinCurveSegmentMilScope mil(2.0);
      M2dShapeDecoder->ArcToPolyLine02(arcCXY, arcSXY, arcEXY, arcOrnt, GlobalFPoints, 0, n, nullptr);
    }
    for (int32_t i = 0; i < n; ++i) {
      const TFPoint& p = GlobalFPoints[i];
      aMinX = std::fmin(aMinX, p.X);
      aMinY = std::fmin(aMinY, p.Y);
      aMaxX = std::fmax(aMaxX, p.X);
      aMaxY = std::fmax(aMaxY, p.Y);
    }
  }
  if (!IsEqual_Float(lnW, 0)) {
    // lnW is the full line width: radius 5 around the origin with lnW 2 gives a box from -6 to 6.
    aMinX -= lnW / 2;
    aMinY -= lnW / 2;
    aMaxX += lnW / 2;
    aMaxY += lnW / 2;
  }
  return result;
}
