// Intersections of the query service: segments, infinite lines, circles and arcs, and the joins of
// consecutive outline items.
#include <algorithm>
#include <cmath>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "math2d/M2dShapeDecode.h"
#include "platform/Errors.h"
#include "platform/List.h"

namespace {

// Stands in both coordinates when there is no crossing, so callers should go by the returned flag
// or the mode before using the point.
constexpr double kNoPoint = 2147483647.0;

// OnEnd is meaningful only together with Ok: it tells a hit on a bound from one strictly inside,
// which later separates lTouch from lIntersection or lOverlap.
struct TBetween {
  bool Ok = false;
  bool OnEnd = false;
};

// Strictly inside the range, or on one of its bounds within aEpsilon.
TBetween Between(double v, double b1, double b2, double aEpsilon) {
  // The bounds may come in either order. The strict test goes first, so a value a hair inside a
  // bound counts as inside, and the tolerance serves values on the bound or just beyond it.
  if (std::fmin(b1, b2) < v && v < std::fmax(b1, b2)) return {true, false};
  if (M2dQueryer->IsEqual_Float01(v, b1, aEpsilon) || M2dQueryer->IsEqual_Float01(v, b2, aEpsilon)) return {true, true};
  return {};
}

// The side of (px, py) against the non-vertical line of slope k through (qx, qy), compared exactly;
// an unordered comparison counts as +1.
int SideSign(double px, double py, double k, double qx, double qy) {
  // The result is -1 above the line, 0 on it and 1 below. For k = 1 through the origin, the point
  // (0,2) has J = -2 and M = 0, hence -1. Two points lie on opposite sides when the product of
  // their results is negative.
  const double J = k * px - py, M = k * qx - qy;
  if (M > J) return -1;
  if (M == J) return 0;
  return 1;
}

// The running answer of Intersected_Line.
struct TCrossing {
  double X = kNoPoint, Y = kNoPoint;
  TLineIntersectionMode Mode = lNoIntersection;
  void Set(double x, double y, TLineIntersectionMode aMode) {
    X = x;
    Y = y;
    Mode = aMode;
  }
};

// Collinear segments: the first of a1, a2 (A's ends) within B's range, then b1, b2 within A's range.
void CollinearOverlap(TCrossing& c, const TFPoint P[4], double a1, double a2, double b1, double b2, double aEpsilon) {
  // The order of v matches P, so index i names both the coordinate and the point to report. Just
  // one coordinate is compared, so the caller must have made sure that the segments share a line
  // and that this coordinate varies along it. With A from 0 to 10 and B from 5 to 20, a1 fails and
  // a2 = 10 is reported as lOverlap.
  const double v[4] = {a1, a2, b1, b2};
  for (int i = 0; i < 4; ++i) {
    const TBetween r = i < 2 ? Between(v[i], b1, b2, aEpsilon) : Between(v[i], a1, a2, aEpsilon);
    if (r.Ok) {
      c.Set(P[i].X, P[i].Y, r.OnEnd ? lTouch : lOverlap);
      return;
    }
  }
}

}  // namespace

// Cases go from special to general: segments without length, shared ends, A vertical, A
// horizontal, A oblique. The order matters, as slopes are divided out only after the vertical
// cases have left. Each path ends in finish, which copies the running answer to the outputs.
bool TM2dQueryer::Intersected_Line(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                   double y4, double& xc, double& yc, TLineIntersectionMode* pMode, double aEpsilon) {
  xc = kNoPoint;
  yc = kNoPoint;
  if (pMode) *pMode = lNoIntersection;
  TCrossing c;
  const TFPoint P[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
  auto eq = [&](double a, double b) { return IsEqual_Float01(a, b, aEpsilon); };
  auto finish = [&]() {
    xc = c.X;
    yc = c.Y;
    if (pMode) *pMode = c.Mode;
    return c.Mode != lNoIntersection;
  };

  // A segment without length meets nothing here, even if its point lies on the other segment. This
  // also keeps a segment from being both vertical and horizontal below.
  if ((eq(x1, x2) && eq(y1, y2)) || (eq(x3, x4) && eq(y3, y4))) return finish();
  // Shared end points, A's point reported.
  const int pairs[4][2] = {{0, 2}, {0, 3}, {1, 2}, {1, 3}};
  // Shared ends win over what follows, so (0,0)-(10,0) and (0,0)-(5,0) give lTouch at (0,0),
  // although they overlap.
  for (const auto& pr : pairs)
    if (IsEqual_TFPoint0(P[pr[0]], P[pr[1]], aEpsilon)) {
      c.Set(P[pr[0]].X, P[pr[0]].Y, lTouch);
      return finish();
    }

  const bool aVert = eq(x1, x2), bVert = eq(x3, x4);
  const bool aHorz = eq(y1, y2), bHorz = eq(y3, y4);
  // A crossing found through a range test that hit a bound lies at an end point of one segment.
  auto cross = [&](double x, double y, bool onEnd) { c.Set(x, y, onEnd ? lTouch : lIntersection); };

  // A axis-parallel, B oblique: B must span A's fixed coordinate (aSpan); then A's ends against B's line.
  auto axisAgainstOblique = [&](const TBetween& aSpan, bool aVertical) {
    // Take A from (2,0) to (2,10) and B from (0,0) to (4,4): 2 lies within 0 to 4, kB is 1, A's
    // ends get the signs 1 and -1, and the crossing is (2,2). B is neither vertical nor horizontal
    // here, so both kB and the division by it are defined.
    if (!aSpan.Ok) return;
    const double kB = (y4 - y3) / (x4 - x3);
    const int s1 = SideSign(x1, y1, kB, x3, y3), s2 = SideSign(x2, y2, kB, x3, y3);
    if (s1 == 0)
      c.Set(x1, y1, lTouch);
    else if (s2 == 0)
      c.Set(x2, y2, lTouch);
    else if (s1 * s2 < 0 && aVertical)
      cross(x1, kB * x1 + (y3 - kB * x3), aSpan.OnEnd);
    else if (s1 * s2 < 0)
      cross((y1 - (y3 - kB * x3)) / kB, y1, aSpan.OnEnd);
  };

  if (aVert) {
    if (bVert) {
      // Parallel verticals can meet only on the same X; their Y ranges then decide.
      if (eq(x1, x3)) CollinearOverlap(c, P, y1, y2, y3, y4, aEpsilon);
    } else if (bHorz) {
      // The crossing can only be (x1, y3), and it must lie within both segments. A from (0,0) to
      // (0,10) and B from (0,5) to (8,5) meet at B's end, so bx.OnEnd turns the result into
      // lTouch.
      const TBetween bx = Between(x1, x3, x4, aEpsilon), by = Between(y3, y1, y2, aEpsilon);
      if (bx.Ok && by.Ok) cross(x1, y3, bx.OnEnd || by.OnEnd);
    } else {
      axisAgainstOblique(Between(x1, x3, x4, aEpsilon), true);
    }
    return finish();
  }

  if (aHorz) {
    if (bVert) {
      const TBetween bx = Between(x3, x1, x2, aEpsilon), by = Between(y1, y3, y4, aEpsilon);
      if (bx.Ok && by.Ok) cross(x3, y1, bx.OnEnd || by.OnEnd);
    } else if (bHorz) {
      // Here X is the coordinate that varies, so the X ranges are compared.
      if (eq(y1, y3)) CollinearOverlap(c, P, x1, x2, x3, x4, aEpsilon);
    } else {
      axisAgainstOblique(Between(y1, y3, y4, aEpsilon), false);
    }
    return finish();
  }

  // A oblique.
  const double kA = (y2 - y1) / (x2 - x1);
  // The signs of B's ends against A's line serve both the axis-parallel and the oblique case of B.
  const int s3 = SideSign(x3, y3, kA, x1, y1), s4 = SideSign(x4, y4, kA, x1, y1);
  if (bVert || bHorz) {
    // The mirror of axisAgainstOblique: A must span B's fixed coordinate, and then B's ends are
    // judged against A's line.
    const TBetween b = bVert ? Between(x3, x1, x2, aEpsilon) : Between(y3, y1, y2, aEpsilon);
    if (b.Ok) {
      if (s3 == 0)
        c.Set(x3, y3, lTouch);
      else if (s4 == 0)
        c.Set(x4, y4, lTouch);
      else if (s3 * s4 < 0) {
        if (bVert)
          cross(x3, kA * x3 + (y1 - kA * x1), b.OnEnd);
        else
          cross((y3 - (y1 - kA * x1)) / kA, y3, b.OnEnd);
      }
    }
    return finish();
  }

  const double kB = (y4 - y3) / (x4 - x3);
  const int s1 = SideSign(x1, y1, kB, x3, y3), s2 = SideSign(x2, y2, kB, x3, y3);
  // Each segment has to straddle the other's line for a true crossing. Once B's ends are on
  // opposite sides of A's line, an end of A on B's line is a touch.
  if (s3 * s4 < 0) {
    if (s1 == 0)
      c.Set(x1, y1, lTouch);
    else if (s2 == 0)
      c.Set(x2, y2, lTouch);
    else if (s1 * s2 < 0) {
      // Both lines are put as y = k * x + b and set equal. For (0,0)-(4,4) and (0,4)-(4,0) the
      // slopes are 1 and -1 and the intercepts 0 and 4, so x = -4 / -2 = 2 and y = 0 + -4 * 1 / -2
      // = 2.
      const double bA = y1 - kA * x1, bB = y3 - kB * x3;
      c.Set((bA - bB) / (kB - kA), bA + (bA - bB) * kA / (kB - kA), lIntersection);
    }
  } else if (s1 * s2 < 0) {
    // A straddles B's line but B does not straddle A's, so the segments can meet only where an end
    // of B lies on A's line.
    if (s3 == 0)
      c.Set(x3, y3, lTouch);
    else if (s4 == 0)
      c.Set(x4, y4, lTouch);
  } else if (eq(kA, kB)) {
    // Equal slopes with an end of A on B's line mean one common line. On an oblique line Y differs
    // from point to point, so comparing Y ranges is enough.
    if (s1 == 0) CollinearOverlap(c, P, y1, y2, y3, y4, aEpsilon);
  } else if (s1 == 0 && (s3 == 0 || s4 == 0)) {
    // With different slopes the two lines share a single point, so an end of A on B's line and an
    // end of B on A's line are the same place.
    c.Set(x1, y1, lTouch);
  } else if (s2 == 0 && (s3 == 0 || s4 == 0)) {
    c.Set(x2, y2, lTouch);
  }
  return finish();
}

bool TM2dQueryer::Intersected_ExtendLine(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                         double y4, double& xc, double& yc, TLinesResult* /*pResult*/,
                                         double aEpsilon) {
  // A segment without length gives no direction to extend. On this exit and on the parallel one,
  // xc and yc keep the caller's values.
  if (IsEqual_TFPoint0(TFPoint{x1, y1}, TFPoint{x2, y2}, aEpsilon) ||
      IsEqual_TFPoint0(TFPoint{x3, y3}, TFPoint{x4, y4}, aEpsilon))
    return false;
  const double L = std::hypot(x2 - x1, y2 - y1);
  const double c = (x2 - x1) / L, s = (y2 - y1) / L;
  // B's ends are expressed in a frame that starts at A's first point and runs along A: t is the
  // distance along the line, m the signed offset from it.
  const double t3 = c * (x3 - x1) + s * (y3 - y1), m3 = c * (y3 - y1) - s * (x3 - x1);
  const double t4 = c * (x4 - x1) + s * (y4 - y1), m4 = c * (y4 - y1) - s * (x4 - x1);
  // Equal offsets mean B runs parallel to A; the exit also keeps the next division from having a
  // zero divisor.
  if (m3 == m4) return false;
  // Finds where B's offset falls to zero. For A from (0,0) to (2,0) and B from (5,1) to (7,3), t =
  // 7 + 3 * -2 / 2 = 4, giving (4,0), which is beyond A's end and still accepted.
  const double t = t4 + m4 * (t3 - t4) / (m4 - m3);
  xc = x1 + c * t;
  yc = y1 + s * t;
  return true;
}

bool TM2dQueryer::Intersected_Circle(double cx1, double cy1, double rad1, double cx2, double cy2, double rad2) {
  const double d2 = DistanceSquare0(cx1, cy1, cx2, cy2);
  const double lo = (rad1 - rad2) * (rad1 - rad2), hi = (rad1 + rad2) * (rad1 + rad2);
  // The outlines meet when the centre distance lies between the difference and the sum of the
  // radii: for 5 and 2, from 3 to 7, or 9 to 49 squared. Touching counts, while a circle wholly
  // inside the other does not.
  return !(d2 < lo) && !(d2 > hi);
}

bool TM2dQueryer::Intersected_Circle01(double cx1, double cy1, double rad1, double cx2, double cy2, double rad2,
                                       double& aX1, double& aY1, double& aX2, double& aY2, double aEpsilon) {
  if (!Intersected_Circle(cx1, cy1, rad1, cx2, cy2, rad2)) return false;
  const double d = Distance(cx1, cy1, cx2, cy2);
  // Concentric circles of equal radius pass the test above, so they must leave here, before the
  // divisions by d.
  if (IsEqual_Float01(d, 0, aEpsilon)) return false;
  // This is the distance from the first centre, along the line of centres, to the common chord; h
  // is half that chord. Radii 5 and 5 around (0,0) and (6,0) give a = 3 and h = 4, so the points
  // are (3,-4) and (3,4).
  const double a = (rad1 * rad1 - rad2 * rad2 + d * d) / (2 * d);
  // Touching circles can leave a tiny negative square through rounding; they meet in one point.
  const double h2 = rad1 * rad1 - a * a;
  const double h = h2 > 0 ? std::sqrt(h2) : 0;
  const double fx = cx1 + a / d * (cx2 - cx1), fy = cy1 + a / d * (cy2 - cy1);
  aX1 = fx + h * (cy2 - cy1) / d;
  aY1 = fy - h * (cx2 - cx1) / d;
  aX2 = fx - h * (cy2 - cy1) / d;
  aY2 = fy + h * (cx2 - cx1) / d;
  return true;
}

// The crossings are measured from the foot of the perpendicular on the infinite line, not from the
// nearest point of the segment: with one end inside the circle the nearest point is that end, and
// measuring from it would put the crossing in the wrong place.
bool TM2dQueryer::Intersected_LineCircle(double Cx, double Cy, double rad, double sX, double sY, double eX, double eY,
                                         int32_t& aIntersectCount, double& aX1, double& aY1, double& aX2, double& aY2,
                                         double aEpsilon) {
  aIntersectCount = 0;
  const double L = Distance(sX, sY, eX, eY);
  const double tol = std::fmax(1e-8, std::fabs(aEpsilon));
  double ux = 0, uy = 0, tFoot = 0;
  double fx = sX, fy = sY;
  // Without length the foot stays at the start point and the direction at zero, so such a segment
  // can be hit only by the tangent case below.
  if (L > 0) {
    ux = (eX - sX) / L;
    uy = (eY - sY) / L;
    tFoot = (Cx - sX) * ux + (Cy - sY) * uy;
    fx = sX + tFoot * ux;
    fy = sY + tFoot * uy;
  }
  const double d = Distance(Cx, Cy, fx, fy);
  // The parameter t is a length from the start point, so tol widens the segment by the same
  // distance at both ends.
  auto onSegment = [&](double t) { return t > -tol && t - L < tol; };
  auto put = [&](double t) {
    const double x = sX + t * ux, y = sY + t * uy;
    if (aIntersectCount == 0) {
      aX1 = x;
      aY1 = y;
    } else {
      aX2 = x;
      aY2 = y;
    }
    ++aIntersectCount;
  };
  // Tangency within aEpsilon is settled first and yields one point, the foot itself, instead of
  // two nearly equal ones.
  if (IsEqual_Float01(d, rad, aEpsilon)) {
    if (onSegment(tFoot)) put(tFoot);
  } else if (!(rad <= d) && L > 0) {
    // Half the chord cut from the infinite line. For centre (0,3), radius 5 and the segment
    // (0,0)-(10,0), the foot is at 0, d = 3 and m = 4; -4 is off the segment and 4 is on it, so
    // the count is 1 and the point (4,0) goes to the first pair while the second stays unwritten.
    const double m = std::sqrt(rad * rad - d * d);
    if (onSegment(tFoot - m)) put(tFoot - m);
    if (onSegment(tFoot + m)) put(tFoot + m);
  }
  return aIntersectCount > 0;
}

bool TM2dQueryer::Intersected_LineCircle01(const TFPoint& cXY, double aRad, const TFPoint& sXY, const TFPoint& eXY,
                                           TFPoint* pXY1, TFPoint* pXY2) {
  const double L = Distance(sXY, eXY);
  const double ux = (eXY.X - sXY.X) / L, uy = (eXY.Y - sXY.Y) / L;
  const double p = (cXY.X - sXY.X) * ux + (cXY.Y - sXY.Y) * uy;
  // The square of half the chord, by Pythagoras from the distance between centre and start point
  // and its part p along the line.
  const double q = aRad * aRad - DistanceSquare(sXY, cXY) + p * p;
  // The negated test also stops a segment without length, whose direction is 0/0 and makes q NaN.
  if (!(q >= 0)) return false;
  if (pXY1 && pXY2) {
    const double t1 = p - std::sqrt(q), t2 = p + std::sqrt(q);
    // True is returned once the infinite line meets the circle, whereas a point is written only if
    // it falls on the segment. A caller that must tell them apart has to preset both points.
    if (-1e-8 < t1 && t1 - L < 1e-8) *pXY1 = TFPoint{sXY.X + t1 * ux, sXY.Y + t1 * uy};
    if (-1e-8 < t2 && t2 - L < 1e-8) *pXY2 = TFPoint{sXY.X + t2 * ux, sXY.Y + t2 * uy};
  }
  return true;
}

bool TM2dQueryer::Intersected_LineArc(const TFPoint& lnSXY, const TFPoint& lnEXY, const TFPoint& arcSXY,
                                      const TFPoint& arcEXY, const TFPoint& arcCXY, TRotateOrient arcOrnt,
                                      int32_t& aIntersectCount, TFPoint& aXY1, TFPoint& aXY2, bool blArcBackward,
                                      bool blExitOnGetOneIntersectPoint, double aEpsilon) {
  aIntersectCount = 0;
  // Until a crossing is found the results hold the line's own ends, so aIntersectCount says how
  // many of them are real.
  aXY1 = lnSXY;
  aXY2 = lnEXY;
  TScopedFPointList arc;
  {
    // The inner block destroys mil right after the arc has been turned into points, before the
    // chords are tested.
    TMinCurveSegmentMilScope mil(1.0);
    M2dShapeDecoder->ArcToPolyLine_TFPointList(arcCXY, arcSXY, arcEXY, arcOrnt, &arc.List, nullptr);
  }
  const int32_t n = arc.List.Count();
  auto pt = [&](int32_t i) { return *static_cast<const TFPoint*>(arc.List.Items(i)); };
  for (int32_t k = 0; k + 1 < n; ++k) {
    // Walking backward reverses both the order of the chords and their direction: four points give
    // 3-2, 2-1, 1-0. Results therefore follow the chosen direction along the arc, not the line.
    const TFPoint a = blArcBackward ? pt(n - 1 - k) : pt(k);
    const TFPoint b = blArcBackward ? pt(n - 2 - k) : pt(k + 1);
    double x = 0, y = 0;
    if (!Intersected_Line(lnSXY.X, lnSXY.Y, lnEXY.X, lnEXY.Y, a.X, a.Y, b.X, b.Y, x, y, nullptr, aEpsilon)) continue;
    (aIntersectCount == 0 ? aXY1 : aXY2) = TFPoint{x, y};
    ++aIntersectCount;
    // There are two result slots, so the walk ends at the second crossing at the latest.
    if (blExitOnGetOneIntersectPoint || aIntersectCount > 1) break;
  }
  return aIntersectCount > 0;
}

bool TM2dQueryer::Intersected_TwoArcs(const TFPoint&, const TFPoint&, const TFPoint&, TRotateOrient, const TFPoint&,
                                      const TFPoint&, const TFPoint&, TRotateOrient, int32_t&, TFPoint&, TFPoint&, bool,
                                      double) {
  return false;
}

bool TM2dQueryer::IsTailHeadConnected_TFLine(const TFLine* laTail, const TFLine* laHead, TFPoint& tailPoint,
                                             TFPoint& headPoint) {
  // An item is not joined to itself; on this exit both points are left unwritten.
  if (!laHead || laHead == laTail) return false;
  tailPoint = TFPoint{laTail->x2, laTail->y2};
  headPoint = TFPoint{laHead->x1, laHead->y1};
  // The end of one line is matched with the start of the other, so two lines that meet start to
  // start are not joined. The points are handed out even when the answer is false.
  return IsEqual_TFPoint(tailPoint, headPoint);
}

bool TM2dQueryer::IsTailHeadConnected_TFLineArc(const TFLineArc* laTail, const TFLineArc* laHead, TFPoint& tailPoint,
                                                TFPoint& headPoint) {
  if (!laTail || laHead == laTail) return false;
  auto ends = [](const TFLineArc& item, bool aLast) {
    if (item.laType == laArc) return aLast ? item.laArcEXY : item.laArcSXY;
    if (item.laType != laPts) return TFPoint{0, 0};
    // The count is used as an index into laPoints, so it is checked before use. With one point the
    // start and the end are the same.
    if (item.laPtNum < 1 || item.laPtNum > 3) throw ERangeError();
    return aLast ? item.laPoints[item.laPtNum - 1] : item.laPoints[0];
  };
  tailPoint = ends(*laTail, true);
  headPoint = ends(*laHead, false);
  return IsEqual_TFPoint(tailPoint, headPoint);
}
