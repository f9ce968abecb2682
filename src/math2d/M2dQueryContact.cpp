// Contact and overlap tests of the query service: stroked lines against arcs, discs, polygons,
// rectangles and other stroked lines; discs, point lists and edit shapes against rectangles; points
// inside polygons and edit shapes.
#include <cmath>
#include <utility>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dQuery.h"
#include "platform/List.h"
#include "platform/Rounding.h"

namespace {

// Edit-shape boxes come in both layouts (image order for points, circles and rectangles, y-up for
// polygons), so every box is brought to y-up before a y-up comparison.
TFRect YUp(TFRect r) {
  // Left and Right stay as they are. A box with Top 2 and Bottom 5 comes back with Top 5 and
  // Bottom 2, and one that is already y-up is unchanged.
  if (r.Top < r.Bottom) std::swap(r.Top, r.Bottom);
  return r;
}

bool BoxesMeet(const TFRect& a, const TFRect& b) {
  // Both boxes are normalised here, so a caller may pass one in image order and the other y-up.
  return M2dQueryer->IntersectedOrInSide_TFRect(YUp(a), YUp(b), nullptr, 0, false);
}

// The y-up box of a segment widened by r.
TFRect SegmentBox(const TFPoint& s, const TFPoint& e, double r) {
  // The fields run Left, Top, Right, Bottom, and taking min and max makes the direction of the
  // segment irrelevant: (0,0) to (4,2) with r = 1 gives -1, 3, 5, -1.
  return TFRect{std::fmin(s.X, e.X) - r, std::fmax(s.Y, e.Y) + r, std::fmax(s.X, e.X) + r, std::fmin(s.Y, e.Y) - r};
}

// The far-end direction f lies within the turn from u to v in the arc's sense (or on its bound).
bool WithinTurn(double ux, double uy, double vx, double vy, double fx, double fy, TRotateOrient aOrient,
                double aEpsilon) {
  // When f lies in the turn, going back from f to u and on from f to v covers exactly the turn
  // from u to v, so beta + gamma equals alpha; outside it the sum is larger. Counter-clockwise
  // with u at 0, v at 90 and f at 30 degrees, the parts are 30 and 60 and match 90; with f at 180
  // they are 180 and 270, far above 90.
  const TRotateOrient back = aOrient == oCCW ? oCW : oCCW;
  double alpha, beta, gamma;
  M2dManager->VectorsAngle_Radian_ByOrient(ux, uy, vx, vy, aOrient, alpha);
  M2dManager->VectorsAngle_Radian_ByOrient(fx, fy, ux, uy, back, beta);
  M2dManager->VectorsAngle_Radian_ByOrient(fx, fy, vx, vy, aOrient, gamma);
  // Sizes of angles are compared, so a sign that depends on the sense of rotation must not enter
  // the sum.
  alpha = std::fabs(alpha);
  const double sum = std::fabs(beta) + std::fabs(gamma);
  // An unordered comparison counts as within.
  return !(alpha <= sum) || M2dQueryer->IsEqual_Float01(alpha, sum, aEpsilon);
}

// Some point of the list, in list order, passes the test.
template <class TPt, class Test>
bool AnyVertex(const TList& aLst, Test aTest) {
  // TPt has to be the type the list really stores, as the cast from the untyped pointer is not
  // checked. An empty list gives false.
  for (int32_t i = 0; i < aLst.Count(); ++i)
    if (aTest(*static_cast<const TPt*>(aLst.Get(i)))) return true;
  return false;
}

}  // namespace

bool TM2dQueryer::Intersected_LineRect(const TFPoint& lnSXY, const TFPoint& lnEXY, const TFPoint& rectCXY,
                                       double rectRadX, double rectRadY, double aLnThickness) {
  // The rectangle is handled as a four-point polygon. No box is passed along, so
  // Connected_ThickLine2Polygon works it out from these corners.
  const TDynFPoints corners{{rectCXY.X - rectRadX, rectCXY.Y - rectRadY},
                            {rectCXY.X + rectRadX, rectCXY.Y - rectRadY},
                            {rectCXY.X + rectRadX, rectCXY.Y + rectRadY},
                            {rectCXY.X - rectRadX, rectCXY.Y + rectRadY}};
  return Connected_ThickLine2Polygon(lnSXY, lnEXY, aLnThickness, corners, nullptr, 1e-8);
}

bool TM2dQueryer::Connected_ThickLine2Arc(const TFPoint& sXY, const TFPoint& eXY, double aThickness,
                                          const TFPoint& arcSXY, const TFPoint& arcEXY, const TFPoint& arcCXY,
                                          TRotateOrient arcOrient, double arcThickness, double aEpsilon) {
  // The radius is taken from the arc's start point alone; the end point serves for directions.
  const double R = Distance(arcCXY, arcSXY);
  const double reach = arcThickness / 2 + aThickness / 2;
  // A ring thicker than its radius has no hole: nothing lies inside its inner circle.
  const double inner = std::fmax(R - reach, 0);
  // Squares are compared to spare the roots. With R = 10 and both thicknesses 2, reach is 2, the
  // ring runs from 8 to 12, and the limits become 64 and 144.
  const double inner2 = inner * inner, outer2 = (R + reach) * (R + reach);
  const double dS2 = DistanceSquare(sXY, arcCXY), dE2 = DistanceSquare(eXY, arcCXY);
  // A disc is convex, so a segment with both ends in the hole lies in it entirely and cannot touch
  // the ring.
  if (inner2 > dS2 && inner2 > dE2) return false;
  if (dS2 <= outer2 || dE2 <= outer2) {
    const bool startNear = dS2 <= dE2;
    const TFPoint& n = startNear ? sXY : eXY;
    const TFPoint& f = startNear ? eXY : sXY;
    return WithinTurn(arcSXY.X - n.X, arcSXY.Y - n.Y, arcEXY.X - n.X, arcEXY.Y - n.Y, f.X - n.X, f.Y - n.Y, arcOrient,
                      aEpsilon);
  }
  double tx, ty, d, px, py;
  // Neither end is within the outer circle here, so the nearest point of the segment to the centre
  // settles whether the stroke comes close enough at all.
  M2dManager->DistanceL2P(sXY.X, sXY.Y, eXY.X, eXY.Y, arcCXY.X, arcCXY.Y, tx, ty, d, px, py);
  if (d * d > outer2) return false;
  return WithinTurn(arcSXY.X - arcCXY.X, arcSXY.Y - arcCXY.Y, arcEXY.X - arcCXY.X, arcEXY.Y - arcCXY.Y, tx - arcCXY.X,
                    ty - arcCXY.Y, arcOrient, aEpsilon);
}

bool TM2dQueryer::Connected_ThickLine2Circle(const TFPoint& sXY, const TFPoint& eXY, double aThickness,
                                             const TFPoint& cXY, double aRad) {
  double tx, ty, d, px, py;
  M2dManager->DistanceL2P(sXY.X, sXY.Y, eXY.X, eXY.Y, cXY.X, cXY.Y, tx, ty, d, px, py);
  // The comparison is strict, so mere tangency is no contact: thickness 2 and radius 3 connect
  // below a distance of 4, but not at 4 itself.
  return d < aThickness / 2 + aRad;
}

bool TM2dQueryer::Connected_ThickLine2Polygon(const TFPoint& sXY, const TFPoint& eXY, double aThickness,
                                              const TDynFPoints& aPolygon, const TFRect* pPolygonMinMax,
                                              double /*aEpsilon*/) {
  const size_t n = aPolygon.size();
  if (n < 3) return false;
  TFRect box;
  // A supplied box may come in either layout, but it must enclose the polygon, because the early
  // exit below trusts it without looking at the points.
  if (pPolygonMinMax)
    box = YUp(*pPolygonMinMax);
  else if (!GetMinMax_TDynFPoints1(aPolygon, box))
    box = ZeroFRect;
  const double r = aThickness / 2;
  const TFRect lineBox = SegmentBox(sXY, eXY, r);
  // Both boxes carry the half width, so this rejection is generous; it merely saves the tests
  // below for polygons that are clearly apart.
  if (!BoxesMeet(lineBox, TFRect{box.Left - r, box.Top + r, box.Right + r, box.Bottom - r})) return false;
  // A segment wholly inside the polygon crosses no edge, so the ends have to be tested before the
  // edges. Once both ends are outside, the centre line can enter only by crossing an edge.
  if (M2dPolygonManager->IsPtInPolygon(sXY, aPolygon) || M2dPolygonManager->IsPtInPolygon(eXY, aPolygon)) return true;
  // From the closing edge on, as the ring is walked.
  for (size_t i = 0; i < n; ++i) {
    // With four points the edges come as 3-0, 0-1, 1-2, 2-3. If the ring repeats its first point
    // at the end, the first edge has no length and Intersected_Line answers false for it, which
    // does no harm.
    const TFPoint& p = aPolygon[i == 0 ? n - 1 : i - 1];
    const TFPoint& q = aPolygon[i];
    if (!BoxesMeet(SegmentBox(p, q, r), lineBox)) continue;
    double xc, yc;
    // A touch counts as much as a crossing, since Intersected_Line returns true for both; the
    // point it finds is not needed here.
    if (Intersected_Line(sXY.X, sXY.Y, eXY.X, eXY.Y, p.X, p.Y, q.X, q.Y, xc, yc, nullptr, 1e-8)) return true;
  }
  return false;
}

bool TM2dQueryer::Connected_ThickTwoLines(const TFPoint& aSXY, const TFPoint& aEXY, double aThickness,
                                          const TFPoint& bSXY, const TFPoint& bEXY, double bThickness) {
  double xa, ya, xb, yb, d;
  M2dManager->DistanceL2L(aSXY.X, aSXY.Y, aEXY.X, aEXY.Y, bSXY.X, bSXY.Y, bEXY.X, bEXY.Y, xa, ya, xb, yb, d);
  // Each stroke adds half its width: widths 2 and 4 connect below a centre-line distance of 3, and
  // not at exactly 3.
  return d < (aThickness + bThickness) / 2;
}

bool TM2dQueryer::Connected_ThickTwoArcs(const TFPoint& /*aArcSXY*/, const TFPoint& /*aArcEXY*/,
                                         const TFPoint& /*aArcCXY*/, TRotateOrient /*aArcOrient*/,
                                         double /*aThickness*/, const TFPoint& /*bArcSXY*/, const TFPoint& /*bArcEXY*/,
                                         const TFPoint& /*bArcCXY*/, TRotateOrient /*bArcOrient*/,
                                         double /*bThickness*/) {
  return false;
}

bool TM2dQueryer::IntersectedOrInside_TFRect_Circle(const TFRect& aRect, const TFPoint& aCirXY, double aCirRad) {
  const double r = aCirRad;
  // The circle's box is built in image order, with Top as the smaller Y; BoxesMeet turns it over.
  if (!BoxesMeet(aRect, TFRect{aCirXY.X - r, aCirXY.Y - r, aCirXY.X + r, aCirXY.Y + r})) return false;
  const double halfW = (aRect.Right - aRect.Left) / 2, halfH = (aRect.Top - aRect.Bottom) / 2;
  // The circle about the rectangle's centre through its corners holds the whole rectangle, so a
  // disc farther away than r + h cannot reach it. Half sides 3 and 4 give h = 5. In image order
  // halfH is negative, but squaring removes the sign.
  const double h = std::sqrt(halfW * halfW + halfH * halfH);
  return Distance(aCirXY, Center_TFRect(aRect)) < r + h;
}

bool TM2dQueryer::IntersectedOrInside_TRect_Circle(const TRect& aRect, const TPoint& aCirXY, int32_t aCirRad) {
  const TRect circleBox{CheckedSub(aCirXY.X, aCirRad), CheckedSub(aCirXY.Y, aCirRad), CheckedAdd(aCirXY.X, aCirRad),
                        CheckedAdd(aCirXY.Y, aCirRad)};
  if (!IntersectedOrInSide_TRect(aRect, circleBox, nullptr)) return false;
  // The halving is done in integers before the value becomes a double, so a width of 5 gives 2.
  const double halfW = CheckedSub(aRect.Right, aRect.Left) / 2;
  const double halfH = CheckedSub(aRect.Bottom, aRect.Top) / 2;
  const double h = std::sqrt(halfW * halfW + halfH * halfH);
  const TPoint centre{CheckedAdd(aRect.Left, aRect.Right) / 2, CheckedAdd(aRect.Top, aRect.Bottom) / 2};
  return Distance_TPoint(aCirXY, centre) < static_cast<double>(aCirRad) + h;
}

bool TM2dQueryer::IntersectedOrInside_TFRect_Polygon(const TFRect& aRect, const TList* polygon,
                                                     const TFRect* pPolygonMinMax) {
  if (!polygon || polygon->Count() < 3) return false;
  TFRect box;
  // The box is computed just when the caller brings none; otherwise the local one stays unread.
  if (!pPolygonMinMax) GetMinMax_TFPointList(polygon, box);
  if (!BoxesMeet(aRect, pPolygonMinMax ? *pPolygonMinMax : box)) return false;
  // BoxesMeet normalises its own copies, so the vertex test needs a y-up rectangle of its own.
  const TFRect rect = YUp(aRect);
  return AnyVertex<TFPoint>(*polygon, [&](const TFPoint& p) { return InSideTFRect(p, rect); });
}

bool TM2dQueryer::IntersectedOrInside_TRect_Polygon(const TRect& aRect, const TList* polygon,
                                                    const TRect* pPolygonMinMax) {
  if (!polygon || polygon->Count() < 3) return false;
  TRect box;
  if (!pPolygonMinMax) GetMinMax_TPointList(polygon, box);
  // Integer rectangles are compared in the layout they arrive in, without the swap used for the
  // floating-point ones, and the list must hold TPoint items.
  if (!IntersectedOrInSide_TRect(aRect, pPolygonMinMax ? *pPolygonMinMax : box, nullptr)) return false;
  return AnyVertex<TPoint>(*polygon, [&](const TPoint& p) { return InSideTRect(p, aRect); });
}

bool TM2dQueryer::IntersectedOrInside_TEditShape(const TFRect& aRect, const TEditShape& bEditShp, double expandTol) {
  const TFRect r = YUp(aRect);
  // The widening has to follow the swap. An image-order box with Top 0 and Bottom 10 and a
  // tolerance of 2 becomes 12 and -2 this way; widened unswapped it would shrink to 2 and 8.
  const TFRect wide{r.Left - expandTol, r.Top + expandTol, r.Right + expandTol, r.Bottom - expandTol};
  switch (bEditShp.esShapeTp) {
    case esCircle: return IntersectedOrInside_TFRect_Circle(wide, bEditShp.cirCXY, bEditShp.cirRad);
    // The stored box is used for the early rejection, so esMinMax must be kept in step with
    // fPointLst.
    case esPolygon: return IntersectedOrInside_TFRect_Polygon(wide, bEditShp.fPointLst, &bEditShp.esMinMax);
    default: return BoxesMeet(wide, bEditShp.esMinMax);
  }
}

bool TM2dQueryer::InSide_Polygon(const TFPoint& aXY, const TDynFPoints& aPolygon) {
  return M2dPolygonManager->IsPtInPolygon(aXY, aPolygon);
}

bool TM2dQueryer::InSide_Polygon_PVecPoint(const TFPoint& aXY, PVecPoint ptH, PVecPoint ptT) {
  return M2dPolygonManager->IsPtInPolygon_PVecPoint(aXY, ptH, ptT);
}

bool TM2dQueryer::InSide_Polygon_TFPointList(const TFPoint& aXY, const TList* ptLst) {
  // A missing list or one with fewer than three points encloses nothing and is answered before the
  // polygon service is called.
  if (!ptLst || ptLst->Count() < 3) return false;
  return M2dPolygonManager->IsPtInPolygon_TList(aXY, ptLst);
}

bool TM2dQueryer::InSide_Polygon_TPointList(const TPoint& aXY, const TList* ptLst) {
  if (!ptLst || ptLst->Count() < 3) return false;
  return M2dPolygonManager->IsPtInPolygon_TPointList(aXY, ptLst);
}

bool TM2dQueryer::InSide_TEditShape(const TFPoint& aXY, const TEditShape& aEdShp, double aTol) {
  switch (aEdShp.esShapeTp) {
    // Written as a negation, so a distance equal to aTol is a hit and so is an unordered one; the
    // line case follows the same rule.
    case esPoint: return !(Distance(aXY, aEdShp.ptXY) > aTol);
    case esLine: {
      double tx, ty, d, px, py;
      M2dManager->DistanceL2P(aEdShp.lineSXY.X, aEdShp.lineSXY.Y, aEdShp.lineEXY.X, aEdShp.lineEXY.Y, aXY.X, aXY.Y, tx,
                              ty, d, px, py);
      return !(d > aTol);
    }
    case esCircle: return PointInCircle(aXY.X, aXY.Y, aEdShp.cirCXY.X, aEdShp.cirCXY.Y, aEdShp.cirRad, nullptr);
    // The stored box of a rectangle is in image order, so it is swapped before the y-up
    // containment test.
    case esRectangle: return InSideTFRect(aXY, YUp(aEdShp.esMinMax));
    case esPolygon: return InSide_Polygon_TFPointList(aXY, aEdShp.fPointLst);
    default: return false;
  }
}
