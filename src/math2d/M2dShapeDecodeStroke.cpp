// Outlines of stroked segments and arcs (round, square and rectangular pens) and of rectangles with
// square or rounded corners.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dQuery.h"
#include "math2d/M2dShapeDecode.h"
#include "platform/Errors.h"
#include "platform/Rounding.h"

namespace {

constexpr double kFullTurn = 2 * std::numbers::pi;

// Adds two indices and throws EIntOverflow when the sum leaves the int32_t range, so a large start
// offset cannot wrap round to a negative index.
int32_t Idx(int32_t aStart, int32_t aOffset) {
  int32_t r = 0;
  if (__builtin_add_overflow(aStart, aOffset, &r)) throw EIntOverflow();
  return r;
}

// Appends p at startID + aPointNum and counts it.
void Put(TOpenArray<TFPoint> aPolygon, int32_t startID, int32_t& aPointNum, const TFPoint& p) {
  // The count goes up only after the write, so if Idx throws, aPointNum still matches the points
  // stored so far.
  aPolygon[Idx(startID, aPointNum)] = p;
  ++aPointNum;
}

// The offset points of a stroked arc end: along aExpand when given, else along centre -> end.
void ExpandEnd(const TFPoint& aCenter, const TFPoint& aEnd, const TFPoint* aExpand, double h, TFPoint& aOuter,
               TFPoint& aInner) {
  // aOuter gets the distance +h and aInner the distance -h along one direction, so the callers
  // join them into the two long sides of the band.
  if (aExpand) {
    M2dManager->VectorMoveAlong01(aEnd.X, aEnd.Y, aExpand->X, aExpand->Y, h, aOuter.X, aOuter.Y);
    M2dManager->VectorMoveAlong01(aEnd.X, aEnd.Y, aExpand->X, aExpand->Y, -h, aInner.X, aInner.Y);
  } else {
    M2dManager->VectorMoveAlong(aCenter, aEnd, aEnd, h, aOuter);
    M2dManager->VectorMoveAlong(aCenter, aEnd, aEnd, -h, aInner);
  }
}

// The arc flattened into an array of its own (kept aside while the ring is written).
TDynFPoints FlattenArc(const TFPoint& aCenter, const TFPoint& aStart, const TFPoint& aEnd, TRotateOrient aOrient,
                       double* pArcSegLength) {
  const double r = M2dQueryer->Distance(aCenter, aStart);
  // A zero radius has no segment step of its own, so a full turn stands in for it and keeps the
  // division on the next line finite.
  const double step = r > 0 ? M2dShapeDecoder->CircleSegmentStep(r) : kFullTurn;
  // Room for a whole circle plus eight spare points, whatever part of it the arc covers: a step of
  // a sixteenth of a turn gives 16 + 8 = 24 slots. The array is cut to the n points written
  // afterwards.
  TDynFPoints pts(size_t(std::ceil(kFullTurn / step)) + 8);
  int32_t n = 0;
  M2dShapeDecoder->ArcToPolyLine02(aCenter, aStart, aEnd, aOrient, TOpenArray<TFPoint>(pts), 0, n, pArcSegLength);
  pts.resize(size_t(n));
  return pts;
}

}  // namespace

// Writes the four corners counter-clockwise from the lower left (Y upwards) and then turns them in
// place about the centre. aPointNum is the number of points written from startID on, not an end
// index.
void TM2dShapeDecoder::SqrRectToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aRotDeg,
                                        TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, int32_t startID) {
  aPointNum = 0;
  // Written as a negated comparison so that NaN is refused along with zero and negative half
  // sizes; the result is then zero points.
  if (!(aRadX > 0) || !(aRadY > 0)) return;
  Put(aPolygon, startID, aPointNum, {aCX - aRadX, aCY - aRadY});
  Put(aPolygon, startID, aPointNum, {aCX + aRadX, aCY - aRadY});
  Put(aPolygon, startID, aPointNum, {aCX + aRadX, aCY + aRadY});
  Put(aPolygon, startID, aPointNum, {aCX - aRadX, aCY + aRadY});
  if (!M2dQueryer->IsEqual_Float(aRotDeg, 0))
    M2dPolygonManager->RotatePolygon(aPolygon, startID, Idx(startID, 3), aCX, aCY, aRotDeg);
}

// Builds one quarter arc for the upper-right corner and mirrors it into the other corners about
// the centre, which keeps the outline exactly symmetrical before the final turn.
void TM2dShapeDecoder::RndRectToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aCornerRad,
                                        double aRotDeg, TOpenArray<TFPoint> aPolygon, int32_t& aPointNum,
                                        const double* pDTheta, TCorners aCorners, int32_t startID) {
  if (M2dQueryer->IsEqual_Float(aCornerRad, 0)) {
    SqrRectToPolygon(aCX, aCY, aRadX, aRadY, aRotDeg, aPolygon, aPointNum, startID);
    return;
  }
  aPointNum = 0;
  if (!(aRadX > 0) || !(aRadY > 0) || !(aCornerRad >= 0)) return;
  // A corner radius beyond the smaller half size would push the corner centre past the middle.
  // Half sizes 6 and 1 with a radius of 3 therefore use 1, which makes the short sides full
  // semicircles.
  const double c = std::min({aCornerRad, aRadX, aRadY});
  // At least 1, because this count divides the full turn below.
  const int32_t minCount = FMinCircleSegmentCount < 1 ? 1 : FMinCircleSegmentCount;
  double step;
  if (pDTheta) {
    // The caller's step may be finer than the minimum count demands but not coarser: with a
    // minimum of 8, a step of 1.0 rad is cut to 2*pi/8, about 0.785.
    step = std::min(*pDTheta, kFullTurn / minCount);
    // A step that does not advance would never leave the corner.
    if (!(step > 0) || RoundToInt32(kFullTurn / step) < minCount) step = kFullTurn / minCount;
  } else {
    step = CircleSegmentStep(c);
  }

  // The upper-right quarter from angle 0 to exactly 90 degrees.
  const double ccx = aCX + aRadX - c, ccy = aCY + aRadY - c;
  TDynFPoints q;
  TFPoint p{aCX + aRadX, ccy};
  // Runs until the point reaches the X of the corner centre, which is 90 degrees. A 30 degree step
  // keeps 0, 30 and 60, and the exact top point then closes the quarter, so four rounded corners
  // give 16 points.
  for (double a = 0; p.X > ccx;) {
    if (q.empty()) {
      q.push_back(p);
    } else {
      // Y must not fall within the quarter. A very coarse step can jump past 270 degrees, where X
      // is right of the corner centre again, and this check ends the loop there.
      if (p.Y < q.back().Y) break;
      if (!M2dQueryer->IsEqual_TFPoint(p, q.back())) q.push_back(p);
    }
    a += step;
    p = TFPoint{ccx + c * std::cos(a), ccy + c * std::sin(a)};
  }
  const TFPoint top{ccx, aCY + aRadY};
  // Rounding can let the loop keep a point at practically 90 degrees already; the comparison stops
  // the top from being stored twice.
  if (q.empty() || !M2dQueryer->IsEqual_TFPoint(top, q.back())) q.push_back(top);

  // Writes one corner: a single square point when the corner is not in aCorners, otherwise the
  // quarter q. A single mirroring reverses the direction of travel, so the upper-left and
  // lower-right corners read q backwards to keep the ring counter-clockwise; the lower-left is
  // mirrored twice and reads it forwards.
  auto corner = [&](TCorner aCorner, bool aReverse, bool aMirrorX, bool aMirrorY, const TFPoint& aSquare) {
    if (!aCorners.Contains(aCorner)) {
      Put(aPolygon, startID, aPointNum, aSquare);
      return;
    }
    for (size_t k = 0; k < q.size(); ++k) {
      const TFPoint& s = q[aReverse ? q.size() - 1 - k : k];
      Put(aPolygon, startID, aPointNum, {aMirrorX ? 2 * aCX - s.X : s.X, aMirrorY ? 2 * aCY - s.Y : s.Y});
    }
  };
  corner(cnUpperRight, false, false, false, {aCX + aRadX, aCY + aRadY});
  corner(cnUpperLeft, true, true, false, {aCX - aRadX, aCY + aRadY});
  corner(cnLowerLeft, false, true, true, {aCX - aRadX, aCY - aRadY});
  corner(cnLowerRight, true, false, true, {aCX + aRadX, aCY - aRadY});
  if (aPointNum > 0 && !M2dQueryer->IsEqual_Float(aRotDeg, 0))
    M2dPolygonManager->RotatePolygon(aPolygon, startID, Idx(startID, aPointNum - 1), aCX, aCY, aRotDeg);
}

// Treats the stroke as a rounded rectangle centred on the segment's midpoint and turned to its
// direction. From (0,0) to (10,0) with width 2 the half sizes are 6 and 1 and the corner radius is
// 1, so the caps reach X = -1 and X = 11.
void TM2dShapeDecoder::RndLineToPolygon(double sX, double sY, double eX, double eY, double lineW,
                                        TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, const double* pDTheta,
                                        int32_t startID) {
  aPointNum = 0;
  const double r = lineW / 2;
  // Coinciding ends have no direction to turn to, so the stroke becomes a circle of the pen's
  // radius.
  if (M2dQueryer->IsEqual_Float(sX, eX) && M2dQueryer->IsEqual_Float(sY, eY)) {
    CircleToPolygon(sX, sY, r, aPolygon, aPointNum, startID, nullptr, oCCW);
    return;
  }
  const double L = lineW + std::hypot(eX - sX, eY - sY);
  double phi = 0;
  M2dManager->VectorAngle_Degree(eX - sX, eY - sY, phi);
  const TCorners all{cnUpperRight, cnUpperLeft, cnLowerLeft, cnLowerRight};
  RndRectToPolygon((sX + eX) / 2, (sY + eY) / 2, L / 2, r, r, phi, aPolygon, aPointNum, pDTheta, all, startID);
}

namespace {

// The four corners of a square pen along an oblique segment; the ends moved out by h when aExtend.
void ObliqueSquarePen(double sX, double sY, double eX, double eY, double h, bool aExtend, TFPoint out[4]) {
  TFPoint s{sX, sY}, e{eX, eY};
  if (aExtend) {
    const double L = std::hypot(eX - sX, eY - sY);
    // m is chosen so that dividing by 1 - m moves each end outwards by exactly h. From (0,0) to
    // (3,4) with h = 5, m is 5/10, and the ends become (-3,-4) and (6,8).
    const double m = h / (h + std::fabs(L));
    s = TFPoint{(sX - m * eX) / (1 - m), (sY - m * eY) / (1 - m)};
    e = TFPoint{(eX - m * sX) / (1 - m), (eY - m * sY) / (1 - m)};
  }
  // The division needs differing X values; SquarePen sends only segments here whose X and Y both
  // differ. atan yields the slope without the sense of travel, so the ring runs counter-clockwise
  // when eX is greater than sX and clockwise when it is smaller.
  const double theta = std::atan((eY - sY) / (eX - sX));
  const double dx = h * std::sin(theta), dy = h * std::cos(theta);
  out[0] = {s.X - dx, s.Y + dy};
  out[1] = {s.X + dx, s.Y - dy};
  out[2] = {e.X + dx, e.Y - dy};
  out[3] = {e.X - dx, e.Y + dy};
}

void SquarePen(double sX, double sY, double eX, double eY, double lineW, bool aExtend, TOpenArray<TFPoint> aPolygon,
               int32_t& aPointNum, int32_t startID) {
  aPointNum = 0;
  const double h = lineW / 2;
  const bool sameX = M2dQueryer->IsEqual_Float(sX, eX), sameY = M2dQueryer->IsEqual_Float(sY, eY);
  TFPoint p[4];
  if (!sameX && !sameY) {
    ObliqueSquarePen(sX, sY, eX, eY, h, aExtend, p);
  } else {
    // Axis-parallel (or a single point): the box of the ends, widened by h across the line and,
    // with aExtend or for a single point, along it.
    const double x0 = std::fmin(sX, eX), x1 = std::fmax(sX, eX);
    const double y0 = std::fmin(sY, eY), y1 = std::fmax(sY, eY);
    // With width 2, the segment (0,0) to (10,0) gives the box 0..10 by -1..1, or -1..11 by -1..1
    // with aExtend. A single point has both flags set and gives a square of side lineW.
    const double ex = (sameX || aExtend) ? h : 0, ey = (sameY || aExtend) ? h : 0;
    const double l = (sameX ? sX : x0) - ex, r = (sameX ? sX : x1) + ex;
    const double b = (sameY ? sY : y0) - ey, t = (sameY ? eY : y1) + ey;
    p[0] = {l, b};
    p[1] = {r, b};
    p[2] = {r, t};
    p[3] = {l, t};
  }
  for (const TFPoint& q : p) Put(aPolygon, startID, aPointNum, q);
}

}  // namespace

void TM2dShapeDecoder::SqrLineToPolygon_Extend(double sX, double sY, double eX, double eY, double lineW,
                                               TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, int32_t startID) {
  SquarePen(sX, sY, eX, eY, lineW, true, aPolygon, aPointNum, startID);
}

void TM2dShapeDecoder::SqrLineToPolygon_NoExtend(double sX, double sY, double eX, double eY, double lineW,
                                                 TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, int32_t startID) {
  SquarePen(sX, sY, eX, eY, lineW, false, aPolygon, aPointNum, startID);
}

// Sweeps an axis-parallel pen of rectW by rectH along the segment. The outline is the hull of the
// pen's box at both ends, which takes six of the eight corners; the pen itself does not turn with
// the line.
void TM2dShapeDecoder::RectLineToPolygon(double sX, double sY, double eX, double eY, double rectW, double rectH,
                                         TOpenArray<TFPoint> aPolygon, int32_t& aPointNum, int32_t startID) {
  if (M2dQueryer->IsEqual_Float(rectW, 0)) return;
  // A pen without a height is taken as a round one of diameter rectW.
  if (M2dQueryer->IsEqual_Float(rectH, 0)) {
    RndLineToPolygon(sX, sY, eX, eY, rectW, aPolygon, aPointNum, nullptr, startID);
    return;
  }
  const double w = rectW / 2, t = rectH / 2;
  // Lower left, lower right, upper right, upper left of the pen at the start (0..3) and the end (4..7).
  const TFPoint c[8] = {{sX - w, sY - t}, {sX + w, sY - t}, {sX + w, sY + t}, {sX - w, sY + t},
                        {eX - w, eY - t}, {eX + w, eY - t}, {eX + w, eY + t}, {eX - w, eY + t}};
  enum { SLL, SLR, SUR, SUL, ELL, ELR, EUR, EUL };
  // One row per quadrant of travel, each listing the hull counter-clockwise and leaving out the
  // two corners that the sweep covers. A 2 by 2 pen going from (0,0) to (10,5) uses row 0: (1,-1),
  // (11,4), (11,6), (9,6), (-1,1), (-1,-1). The order of the enum and of c must stay in step with
  // it.
  static constexpr int kRows[4][6] = {{SLR, ELR, EUR, EUL, SUL, SLL},
                                      {SUR, EUR, EUL, ELL, SLL, SLR},
                                      {SUL, EUL, ELL, ELR, SLR, SUR},
                                      {SLL, ELL, ELR, EUR, SUR, SUL}};
  double phi = 0;
  M2dManager->VectorAngle_Degree(eX - sX, eY - sY, phi);
  const int row = phi < 90 ? 0 : phi < 180 ? 1 : phi < 270 ? 2 : 3;
  aPointNum = 0;
  for (int k : kRows[row]) Put(aPolygon, startID, aPointNum, c[k]);
}

// Writes a closed ring in four runs: the outer arc from start to end, the cap round arcEnd, the
// inner arc backwards, and the cap round arcStart. Each run begins where the previous one stopped,
// so their order cannot change.
void TM2dShapeDecoder::RndArcToPolygon(const TFPoint& arcCenter, const TFPoint& arcStart, const TFPoint& arcEnd,
                                       TRotateOrient arcOrient, double lineW, TOpenArray<TFPoint> aPolygon,
                                       int32_t StartID, int32_t& aPointNum, const TFPoint* pArcStartExpandVector,
                                       const TFPoint* pArcEndExpandVector, double* pArcSegLength) {
  if (M2dQueryer->IsEqual_TFPoint(arcStart, arcEnd)) {
    SqrArcToPolygon(arcCenter, arcStart, arcEnd, arcOrient, lineW, aPolygon, StartID, aPointNum, pArcStartExpandVector,
                    nullptr, nullptr);
    return;
  }
  // A chord below the tolerance is too short to be worth curving, so it is drawn as a straight
  // round-ended stroke.
  if (!(ArcChordHeightTol <= M2dQueryer->Distance(arcStart, arcEnd))) {
    RndLineToPolygon(arcStart.X, arcStart.Y, arcEnd.X, arcEnd.Y, lineW, aPolygon, aPointNum, nullptr, StartID);
    return;
  }
  const double h = lineW / 2;
  TFPoint So, Si, Eo, Ei;
  ExpandEnd(arcCenter, arcStart, pArcStartExpandVector, h, So, Si);
  ExpandEnd(arcCenter, arcEnd, pArcEndExpandVector, h, Eo, Ei);

  TDynFPoints inner;
  bool collapsed = false;
  // When half the width exceeds the arc's radius, the inner edge would pass beyond the centre. The
  // inner side then shrinks to one point, the crossing of the two end circles that lies nearer the
  // centre, and both caps run to that point.
  if (h > M2dQueryer->Distance(arcCenter, arcStart)) {
    TFPoint a, b;
    if (M2dQueryer->Intersected_Circle01(arcStart.X, arcStart.Y, h, arcEnd.X, arcEnd.Y, h, a.X, a.Y, b.X, b.Y, 1e-8)) {
      const TFPoint m = M2dQueryer->Distance(a, arcCenter) < M2dQueryer->Distance(b, arcCenter) ? a : b;
      Si = Ei = m;
      inner.push_back(m);
      collapsed = true;
    }
  }
  if (!collapsed) inner = FlattenArc(arcCenter, Si, Ei, arcOrient, pArcSegLength);

  int32_t n = 0;
  ArcToPolyLine02(arcCenter, So, Eo, arcOrient, aPolygon, StartID, n, pArcSegLength);
  // n holds the count of the latest call only, so it has to be added to aPointNum before the next
  // run's start index is worked out.
  aPointNum = n;
  ArcToPolyLine02(arcEnd, Eo, Ei, arcOrient, aPolygon, Idx(StartID, aPointNum), n, pArcSegLength);
  aPointNum = Idx(aPointNum, n);
  for (size_t k = inner.size(); k-- > 0;) {
    // The end cap already ends at the inner arc's last point.
    if (aPointNum > 0 && M2dQueryer->IsEqual_TFPoint(inner[k], aPolygon[Idx(StartID, aPointNum - 1)])) continue;
    Put(aPolygon, StartID, aPointNum, inner[k]);
  }
  ArcToPolyLine02(arcStart, Si, So, arcOrient, aPolygon, Idx(StartID, aPointNum), n, pArcSegLength);
  aPointNum = Idx(aPointNum, n);
}

// Joins the outer arc with the inner arc read backwards, so the flat ends appear as the straight
// edges between the two runs.
void TM2dShapeDecoder::SqrArcToPolygon(const TFPoint& arcCenter, const TFPoint& arcStart, const TFPoint& arcEnd,
                                       TRotateOrient arcOrient, double lineW, TOpenArray<TFPoint> aPolygon,
                                       int32_t StartID, int32_t& aPointNum, const TFPoint* pArcStartExpandVector,
                                       const TFPoint* pArcEndExpandVector, double* pArcSegLength) {
  const double chord = M2dQueryer->Distance(arcStart, arcEnd);
  // A zero chord is let through because equal start and end points go on to the arc code; only a
  // short but non-zero chord becomes a straight stroke.
  if (!M2dQueryer->IsEqual_Float(chord, 0) && !(ArcChordHeightTol <= chord)) {
    SqrLineToPolygon_NoExtend(arcStart.X, arcStart.Y, arcEnd.X, arcEnd.Y, lineW, aPolygon, aPointNum, StartID);
    return;
  }
  const double h = lineW / 2;
  TFPoint So, Si, Eo, Ei;
  ExpandEnd(arcCenter, arcStart, pArcStartExpandVector, h, So, Si);
  ExpandEnd(arcCenter, arcEnd, pArcEndExpandVector, h, Eo, Ei);
  const TDynFPoints inner = FlattenArc(arcCenter, Si, Ei, arcOrient, pArcSegLength);
  ArcToPolyLine02(arcCenter, So, Eo, arcOrient, aPolygon, StartID, aPointNum, pArcSegLength);
  for (size_t k = inner.size(); k-- > 0;) Put(aPolygon, StartID, aPointNum, inner[k]);
}

void TM2dShapeDecoder::RndPolyLineToPolygon(const PVecPoint, const PVecPoint, double, double, TOpenArray<TFPoint>,
                                            int32_t&) {}
