// Clearances of the query service: the gap between discs, stroked segments, rectangles, polygons and
// stroked polylines, with the points where it is found.
#include <cmath>
#include <cstddef>

#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "platform/List.h"

namespace {

constexpr double kNoClearance = 2147483647.0;

// A searching measure takes a candidate that is strictly smaller; a NaN candidate replaces the best too,
// as in the library's other searches.
bool Better(double aCandidate, double aBest) { return !(aCandidate >= aBest); }

// o moved towards t by aLength.
TFPoint Towards(const TFPoint& o, const TFPoint& t, double aLength) {
  TFPoint n;
  M2dManager->VectorMoveAlong(o, t, o, aLength, n);
  return n;
}

// A disc against a segment: the centre's distance to it and the segment's nearest point.
struct TDiscGap {
  double Dist = kNoClearance;
  TFPoint Near{};
};

TDiscGap DiscToSegment(const TFPoint& c, const TFPoint& s, const TFPoint& e) {
  TDiscGap g;
  double px, py;
  M2dManager->DistanceL2P(s.X, s.Y, e.X, e.Y, c.X, c.Y, g.Near.X, g.Near.Y, g.Dist, px, py);
  return g;
}

// Two segments: their distance and the nearest point on each.
struct TSegGap {
  double Dist = kNoClearance;
  TFPoint A{}, B{};
};

TSegGap SegmentToSegment(const TFPoint& as, const TFPoint& ae, const TFPoint& bs, const TFPoint& be) {
  TSegGap g;
  M2dManager->DistanceL2L(as.X, as.Y, ae.X, ae.Y, bs.X, bs.Y, be.X, be.Y, g.A.X, g.A.Y, g.B.X, g.B.Y, g.Dist);
  return g;
}

void Put(TFPoint* p, const TFPoint& v) {
  if (p) *p = v;
}

// The outline of a rectangle given by centre and half sizes, counter-clockwise from the lower left.
void RectCorners(const TFPoint& c, double rx, double ry, TFPoint aCorners[4]) {
  aCorners[0] = TFPoint{c.X - rx, c.Y - ry};
  aCorners[1] = TFPoint{c.X + rx, c.Y - ry};
  aCorners[2] = TFPoint{c.X + rx, c.Y + ry};
  aCorners[3] = TFPoint{c.X - rx, c.Y + ry};
}

// An edge lying wholly more than r away from c on one axis cannot come closer than r.
bool Beyond(double c, double p, double q, double r) {
  return (c < std::fmin(p, q) || c > std::fmax(p, q)) && std::fabs(p - c) > r && std::fabs(q - c) > r;
}

bool EdgeBeyond(const TFPoint& c, const TFPoint& p, const TFPoint& q, double r) {
  return Beyond(c.X, p.X, q.X, r) || Beyond(c.Y, p.Y, q.Y, r);
}

// The disc against a chain of segments stroked with aWidth, pruned by the edges' boxes; the polygon
// form adds the closing edge. Writes the points only when an edge was measured.
double DiscToChain(const TFPoint& c, double aRad, const TDynFPoints& aPts, double aWidth, bool blClosed, TFPoint* pXYa,
                   TFPoint* pXYb) {
  const double halfW = aWidth / 2;
  double best = kNoClearance;
  TFPoint bestNear{};
  bool measured = false;
  auto edge = [&](const TFPoint& p, const TFPoint& q) {
    const double r = measured ? aRad + best + halfW : kNoClearance;
    if (EdgeBeyond(c, p, q, r)) return;
    const TDiscGap g = DiscToSegment(c, p, q);
    const double gap = g.Dist - aRad - halfW;
    if (!measured || Better(gap, best)) {
      best = gap;
      bestNear = g.Near;
      measured = true;
    }
  };
  const size_t n = aPts.size();
  if (n == 1) edge(aPts[0], aPts[0]);
  for (size_t i = 0; i + 1 < n; ++i) edge(aPts[i], aPts[i + 1]);
  if (blClosed && n > 1 && !M2dQueryer->IsEqual_TFPoint(aPts[n - 1], aPts[0])) edge(aPts[n - 1], aPts[0]);
  if (!measured) return kNoClearance;
  Put(pXYa, Towards(c, bestNear, aRad));
  Put(pXYb, Towards(bestNear, c, halfW));
  return best;
}

// The TFPoint of a list item; the list holds pointers to TFPoint.
const TFPoint& At(const TList& aLst, int32_t i) { return *static_cast<const TFPoint*>(aLst.Get(i)); }

// The edges of a stored ring: consecutive items, then back to the first unless the ring is stored closed.
// A single point has no edge.
template <class Edge>
void ForEachRingEdge(const TList& aLst, Edge aEdge) {
  const int32_t n = aLst.Count();
  for (int32_t i = 0; i + 1 < n; ++i) aEdge(At(aLst, i), At(aLst, i + 1));
  if (n > 1 && !M2dQueryer->IsEqual_TFPoint(At(aLst, n - 1), At(aLst, 0))) aEdge(At(aLst, n - 1), At(aLst, 0));
}

}  // namespace

double TM2dQueryer::Space_CircleToCircle(const TFPoint& aCXY, double aRad, const TFPoint& bCXY, double bRad,
                                         TFPoint* pXYa, TFPoint* pXYb) {
  const double d = Distance(aCXY, bCXY);
  Put(pXYa, Towards(aCXY, bCXY, aRad));
  Put(pXYb, Towards(bCXY, aCXY, bRad));
  return d - aRad - bRad;
}

double TM2dQueryer::Space_CircleToThickLine(const TFPoint& aCXY, double aRad, const TFPoint& lnSXY,
                                            const TFPoint& lnEXY, double lnW, TFPoint* pXYa, TFPoint* pXYb) {
  const TDiscGap g = DiscToSegment(aCXY, lnSXY, lnEXY);
  Put(pXYa, Towards(aCXY, g.Near, aRad));
  Put(pXYb, Towards(g.Near, aCXY, lnW / 2));
  return g.Dist - aRad - lnW / 2;
}

double TM2dQueryer::Space_CircleToRect(const TFPoint& aCXY, double aRad, const TFPoint& rectCXY, double rectRadX,
                                       double rectRadY, TFPoint* pXYa, TFPoint* pXYb) {
  TFPoint corner[4];
  RectCorners(rectCXY, rectRadX, rectRadY, corner);
  double best = kNoClearance;
  TFPoint bestNear = corner[0];
  for (int i = 0; i < 4; ++i) {
    const TDiscGap g = DiscToSegment(aCXY, corner[i], corner[(i + 1) % 4]);
    if (Better(g.Dist - aRad, best)) {
      best = g.Dist - aRad;
      bestNear = g.Near;
    }
  }
  Put(pXYa, Towards(aCXY, bestNear, aRad));
  Put(pXYb, bestNear);
  return best;
}

double TM2dQueryer::Space_CircleToPolygon(const TFPoint& aCXY, double aRad, const TDynFPoints& aPolygon,
                                          const TFRect* /*pPolygonMinMax*/, TFPoint* pXYa, TFPoint* pXYb) {
  if (aPolygon.size() < 3) return kNoClearance;
  return DiscToChain(aCXY, aRad, aPolygon, 0, true, pXYa, pXYb);
}

double TM2dQueryer::Space_CircleToPolyLine(const TFPoint& aCXY, double aRad, const TDynFPoints& aPolyLine,
                                           double polyLineW, const TFRect* /*pPolygonMinMax*/, TFPoint* pXYa,
                                           TFPoint* pXYb) {
  if (aPolyLine.empty()) return kNoClearance;
  return DiscToChain(aCXY, aRad, aPolyLine, polyLineW, false, pXYa, pXYb);
}

double TM2dQueryer::Space_ThickLineToThickLine(const TFPoint& alnSXY, const TFPoint& alnEXY, double alnW,
                                               const TFPoint& blnSXY, const TFPoint& blnEXY, double blnW, TFPoint* pXYa,
                                               TFPoint* pXYb) {
  const TSegGap g = SegmentToSegment(alnSXY, alnEXY, blnSXY, blnEXY);
  Put(pXYa, Towards(g.A, g.B, alnW / 2));
  Put(pXYb, Towards(g.B, g.A, blnW / 2));
  return g.Dist - (alnW + blnW) / 2;
}

double TM2dQueryer::Space_ThickLineToRect(const TFPoint& alnSXY, const TFPoint& alnEXY, double alnW,
                                          const TFPoint& rectCXY, double rectRadX, double rectRadY, double rectDeg,
                                          TFPoint* pXYa, TFPoint* pXYb) {
  TFPoint corner[4];
  RectCorners(rectCXY, rectRadX, rectRadY, corner);
  if (!IsEqual_Float(rectDeg, 0)) {
    const double rad = M2dManager->DegreeToRadian(rectDeg);
    const double cs = std::cos(rad), sn = std::sin(rad);
    for (TFPoint& p : corner) M2dManager->RotateXY(rectCXY.X, rectCXY.Y, p.X, p.Y, cs, sn, p.X, p.Y);
  }
  double best = kNoClearance;
  TSegGap bestGap;
  bestGap.A = alnSXY;
  bestGap.B = corner[0];
  for (int i = 0; i < 4; ++i) {
    const TSegGap g = SegmentToSegment(alnSXY, alnEXY, corner[i], corner[(i + 1) % 4]);
    if (Better(g.Dist - alnW / 2, best)) {
      best = g.Dist - alnW / 2;
      bestGap = g;
    }
  }
  // The stroke's edge point, as the two-stroke measure reports it.
  Put(pXYa, Towards(bestGap.A, bestGap.B, alnW / 2));
  Put(pXYb, bestGap.B);
  return best;
}

double TM2dQueryer::Space_PolygonToPolygon_TFPointList(const TList* aPolygon, const TList* bPolygon,
                                                       const TFRect* /*pPolygonAMinMax*/,
                                                       const TFRect* /*pPolygonBMinMax*/, TFPoint* pXYa,
                                                       TFPoint* pXYb) {
  if (!aPolygon || !bPolygon || aPolygon->Count() == 0 || bPolygon->Count() == 0) return kNoClearance;
  double best = kNoClearance;
  TSegGap bestGap;
  bool measured = false;
  ForEachRingEdge(*aPolygon, [&](const TFPoint& as, const TFPoint& ae) {
    ForEachRingEdge(*bPolygon, [&](const TFPoint& bs, const TFPoint& be) {
      const TSegGap g = SegmentToSegment(as, ae, bs, be);
      measured = true;
      if (Better(g.Dist, best)) {
        best = g.Dist;
        bestGap = g;
      }
    });
  });
  if (measured) {
    Put(pXYa, bestGap.A);
    Put(pXYb, bestGap.B);
  }
  return best;
}

double TM2dQueryer::Space_PolygonToPolygon(const TDynFPoints& aPolygon, const TDynFPoints& bPolygon,
                                           const TFRect* pPolygonAMinMax, const TFRect* pPolygonBMinMax, TFPoint* pXYa,
                                           TFPoint* pXYb) {
  if (aPolygon.empty() || bPolygon.empty()) return kNoClearance;
  TList a, b;
  a.SetCapacity(static_cast<int32_t>(aPolygon.size()));
  b.SetCapacity(static_cast<int32_t>(bPolygon.size()));
  for (const TFPoint& p : aPolygon) a.Add(const_cast<TFPoint*>(&p));
  for (const TFPoint& p : bPolygon) b.Add(const_cast<TFPoint*>(&p));
  return Space_PolygonToPolygon_TFPointList(&a, &b, pPolygonAMinMax, pPolygonBMinMax, pXYa, pXYb);
}

double TM2dQueryer::Space_ThickLineToPolygon(const TFPoint& /*lnSXY*/, const TFPoint& /*lnEXY*/, double /*lnW*/,
                                             const TDynFPoints& /*aPolygon*/, const TFRect* /*pPolygonMinMax*/,
                                             TFPoint* /*pXYa*/, TFPoint* /*pXYb*/) {
  return kNoClearance;
}

double TM2dQueryer::Space_ThickLineToPolyLine(const TFPoint& /*lnSXY*/, const TFPoint& /*lnEXY*/, double /*lnW*/,
                                              const TDynFPoints& /*aPolyLine*/, double /*polyLineW*/,
                                              const TFRect* /*pPolygonMinMax*/, TFPoint* /*pXYa*/, TFPoint* /*pXYb*/) {
  return kNoClearance;
}
