// Point-to-segment distances, vector maths and line offsets of the builder service.
#include <cmath>
#include <numbers>
#include <utility>

#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "platform/Rounding.h"

namespace {

// Works on segments and vectors in the plane: nearest points and their distances, signed angles,
// points moved along or beside a line, and arc centres. The scalar overloads hold the arithmetic,
// while the degree, TFPoint and TPoint overloads convert and forward to them. Products are mostly
// formed in long double and narrowed afterwards. Inputs with no length get fixed answers instead
// of a division by zero, but the answer differs between methods, so a caller must know which one
// it uses. Nearly-equal tests go through the shared M2dQueryer, and the side-point methods also
// turn points through the shared M2dManager, so both must exist before the calls that use them.
constexpr long double kTwoPi = 6.283185307179586477L;
// The diagonal a zero vector is given: the double nearest this decimal, not sqrt(0.5) itself.
constexpr double kDiagonal = 0.707106781186547;

// The larger magnitude times sqrt(1 + (smaller/larger)^2): no overflow for large components.
double ScaledHypot(double x, double y) {
  const long double ax = std::fabs(static_cast<long double>(x));
  const long double ay = std::fabs(static_cast<long double>(y));
  const long double big = ax > ay ? ax : ay;
  const long double small = ax > ay ? ay : ax;
  // Two zero components would make the ratio below 0/0. Otherwise the ratio is at most 1, so its
  // square stays small: for (3, 4) it is 0.75, and 4 * sqrt(1.5625) gives 5.
  if (big == 0) return 0;
  const long double r = small / big;
  return static_cast<double>(big * std::sqrt(1 + r * r));
}

bool IsZero(double aValue) { return M2dQueryer->IsEqual_Float(aValue, 0); }

// The signed angle from u to v; false (aRadian untouched) when u or v has no length.
bool SignedAngle(double ux, double uy, double vx, double vy, double& aRadian) {
  // Equal vectors are answered before the lengths are tested, so two zero vectors count as an
  // angle of 0 and not as a failure.
  if (M2dQueryer->IsEqual_Float(vx, ux) && M2dQueryer->IsEqual_Float(vy, uy)) {
    aRadian = 0;
    return true;
  }
  const double lenU = ScaledHypot(ux, uy);
  const double lenV = ScaledHypot(vx, vy);
  if (IsZero(lenU) || IsZero(lenV)) return false;
  double c = static_cast<double>((static_cast<long double>(ux) * vx + static_cast<long double>(uy) * vy) /
                                 (static_cast<long double>(lenU) * lenV));
  // Rounding can leave the cosine just outside [-1, 1]; clamped, the arc cosine cannot fail.
  if (!(c >= -1)) c = -1;
  // The lower bound above is tested as a negation so that a cosine that is not a number also
  // becomes -1 and ends as half a turn.
  if (c > 1) c = 1;
  const double theta = std::fabs(static_cast<double>(std::acos(static_cast<long double>(c))));
  const long double cross = static_cast<long double>(ux) * vy - static_cast<long double>(uy) * vx;
  // The arc cosine carries no sign, so the cross product supplies it: positive when v lies
  // counter-clockwise of u with Y upwards. Exactly opposite vectors have a cross product of 0 and
  // take the negative branch: (1, 0) and (-1, 0) give -pi, not pi.
  aRadian = (cross > 0 || std::isnan(cross)) ? theta : -theta;
  return true;
}

}  // namespace

// ---- Point to segment ----

double TM2dManager::DistanceSquare_L2P(const TFPoint& lSXY, const TFPoint& lEXY, const TFPoint& ptXY) {
  const double dx = lEXY.X - lSXY.X;
  const double dy = lEXY.Y - lSXY.Y;
  const double L = static_cast<double>(static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy);
  // The start value of -1 stands for "before the start", so a segment without length is measured
  // from its start point and L is never a zero divisor.
  long double t = -1;
  if (!M2dQueryer->IsEqual_Float(L, 0)) {
    const double num = static_cast<double>(static_cast<long double>(dx) * (ptXY.X - static_cast<long double>(lSXY.X)) +
                                           static_cast<long double>(dy) * (ptXY.Y - static_cast<long double>(lSXY.Y)));
    // The position of the perpendicular's foot as a fraction of the segment. For (0, 0) to (4, 0)
    // and the point (1, 3), num is 4 and L is 16, so t is 0.25, the nearest point is (1, 0) and
    // the result is 9.
    t = static_cast<long double>(num) / L;
  }
  double nX, nY;
  // Written as a negation so that a t that is not a number also falls back to the start point.
  if (!(t >= 0)) {
    nX = lSXY.X;
    nY = lSXY.Y;
  } else if (t > 1) {
    nX = lEXY.X;
    nY = lEXY.Y;
  } else {
    nX = static_cast<double>(lSXY.X + t * dx);
    nY = static_cast<double>(lSXY.Y + t * dy);
  }
  const long double ex = static_cast<long double>(ptXY.X) - nX;
  const long double ey = static_cast<long double>(ptXY.Y) - nY;
  return static_cast<double>(ex * ex + ey * ey);
}

// Returns the squared distance and hands out two points: touch, the nearest point of the segment,
// and foot, the perpendicular's foot. Foot can lie beyond the ends only in the general sloped
// branch; for vertical or horizontal segments, and for a point found on the line, it equals the
// clamped touch.
double TM2dManager::DistanceSquare_L2P0(const TFPoint& lSXY, const TFPoint& lEXY, const TFPoint& ptXY, TFPoint& touchXY,
                                        TFPoint* pPerpendXY) {
  const TFPoint s = lSXY, e = lEXY, p = ptXY;
  const double minX = std::fmin(s.X, e.X), maxX = std::fmax(s.X, e.X);
  const double minY = std::fmin(s.Y, e.Y), maxY = std::fmax(s.Y, e.Y);
  TFPoint touch = p;
  TFPoint foot;
  // The exact comparison also takes in a segment of no length, where both limits coincide and
  // touch becomes that single point. It keeps B non-zero in the sloped branch, which divides by
  // it.
  if (s.X == e.X) {
    touch = TFPoint{s.X, p.Y < minY ? minY : (p.Y > maxY ? maxY : p.Y)};
    foot = touch;
  } else if (s.Y == e.Y) {
    touch = TFPoint{p.X < minX ? minX : (p.X > maxX ? maxX : p.X), s.Y};
    foot = touch;
  } else {
    // The line is written as A*x + B*y = C, with (A, B) perpendicular to the segment.
    const double A = e.Y - s.Y;
    const double B = -(e.X - s.X);
    const double C = static_cast<double>(static_cast<long double>(A) * s.X + static_cast<long double>(B) * s.Y);
    if (static_cast<long double>(A) * p.X + static_cast<long double>(B) * p.Y == C) {
      // On the line: p itself, or the end point on p's side.
      if (e.X >= s.X)
        touch = p.X < s.X ? s : (p.X > e.X ? e : p);
      else
        touch = p.X < e.X ? e : (p.X > s.X ? s : p);
      foot = touch;
    } else {
      // D fixes the perpendicular through p, and footX solves the two line equations together. For
      // (0, 0) to (4, 4) and p = (10, 2): A = 4, B = -4, C = 0, D = -48, so the foot is (6, 6).
      // That lies past the end, so touch is (4, 4) and the squared distance is 40.
      const double D = static_cast<double>(static_cast<long double>(B) * p.X - static_cast<long double>(A) * p.Y);
      const double footX = static_cast<double>((static_cast<long double>(B) * D + static_cast<long double>(A) * C) /
                                               (static_cast<long double>(A) * A + static_cast<long double>(B) * B));
      const double footY = static_cast<double>((C - static_cast<long double>(A) * footX) / B);
      foot = TFPoint{footX, footY};
      if (e.X >= s.X)
        touch = footX <= s.X ? s : (footX > e.X ? e : foot);
      else
        touch = footX < e.X ? e : (footX > s.X ? s : foot);
    }
  }
  const long double dx = static_cast<long double>(p.X) - touch.X;
  const long double dy = static_cast<long double>(p.Y) - touch.Y;
  const double d2 = static_cast<double>(dx * dx + dy * dy);
  // The outputs are written only after the last read of the inputs, so the caller may pass one of
  // its own input points to receive a result.
  touchXY = touch;
  if (pPerpendXY) *pPerpendXY = foot;
  // A distance that is not a number fails this test and is returned as 0.
  return d2 >= 0 ? d2 : 0;
}

void TM2dManager::DistanceL2P(double sX, double sY, double eX, double eY, double aX, double aY, double& touchX,
                              double& touchY, double& dist, double& perpendX, double& perpendY) {
  TFPoint touch, foot;
  const double d2 = DistanceSquare_L2P0(TFPoint{sX, sY}, TFPoint{eX, eY}, TFPoint{aX, aY}, touch, &foot);
  dist = d2 > 0 ? std::sqrt(d2) : 0;
  touchX = touch.X;
  touchY = touch.Y;
  perpendX = foot.X;
  perpendY = foot.Y;
}

// ---- Vectors ----

void TM2dManager::VectorAdd(double ux, double uy, double vx, double vy, double& nx, double& nY) {
  // The components arrive by value, so here and in the next two methods the caller may name its
  // own input variables as the result.
  const double x = ux + vx, y = uy + vy;
  nx = x;
  nY = y;
}

void TM2dManager::VectorSub(double ux, double uy, double vx, double vy, double& nx, double& nY) {
  const double x = ux - vx, y = uy - vy;
  nx = x;
  nY = y;
}

void TM2dManager::VectorScale(double ux, double uy, double aScale, double& vX, double& vY) {
  const double x = ux * aScale, y = uy * aScale;
  vX = x;
  vY = y;
}

void TM2dManager::VectorDotProduct(double ux, double uy, double vx, double vy, double& aDotProduct) {
  aDotProduct = static_cast<double>(static_cast<long double>(ux) * vx + static_cast<long double>(uy) * vy);
}

void TM2dManager::VectorCrossProduct(double ux, double uy, double vx, double vy, double& aCrossProduct) {
  // Positive when v lies counter-clockwise of u with Y upwards: (1, 0) and (0, 1) give 1.
  aCrossProduct = static_cast<double>(static_cast<long double>(ux) * vy - static_cast<long double>(uy) * vx);
}

void TM2dManager::VectorNormalize(double uX, double uY, double& vX, double& vY) {
  const double len = ScaledHypot(uX, uY);
  // A zero vector has no direction, so it gets the diagonal one. The result thus has unit length
  // here too, and a caller that must tell the case apart has to test the input itself.
  if (IsZero(len)) {
    vX = kDiagonal;
    vY = kDiagonal;
    return;
  }
  vX = uX / len;
  vY = uY / len;
}

void TM2dManager::VectorAngle_Radian(double vX, double vY, double& aRadian) {
  double a;
  // Vectors on an axis get their angle without atan2, and the zero vector gets 0. RegularRadian
  // then adjusts the value in place, so it decides the final range.
  if (vY == 0)
    a = (vX == 0 || vX > 0) ? 0 : std::numbers::pi;
  else if (vX == 0)
    a = vY > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
  else
    a = static_cast<double>(std::atan2(static_cast<long double>(vY), static_cast<long double>(vX)));
  RegularRadian(a);
  aRadian = a;
}

void TM2dManager::VectorAngle_Radian(const TFPoint& sXY, const TFPoint& eXY, double& aRadian) {
  VectorAngle_Radian(eXY.X - sXY.X, eXY.Y - sXY.Y, aRadian);
}

void TM2dManager::VectorAngle_Degree(double vX, double vY, double& aDegree) {
  double r;
  VectorAngle_Radian(vX, vY, r);
  aDegree = RadianToDegree(r);
}

void TM2dManager::VectorAngle_Degree(const TFPoint& sXY, const TFPoint& eXY, double& aDegree) {
  VectorAngle_Degree(eXY.X - sXY.X, eXY.Y - sXY.Y, aDegree);
}

void TM2dManager::VectorsAngle_Radian(double ux, double uy, double vx, double vy, double& aRadian) {
  // A vector without length yields 0, which the caller cannot tell from two vectors of the same
  // direction.
  if (!SignedAngle(ux, uy, vx, vy, aRadian)) aRadian = 0;
}

void TM2dManager::VectorsAngle_Radian(const TFPoint& sXY1, const TFPoint& eXY1, const TFPoint& sXY2,
                                      const TFPoint& eXY2, double& aRadian) {
  VectorsAngle_Radian(eXY1.X - sXY1.X, eXY1.Y - sXY1.Y, eXY2.X - sXY2.X, eXY2.Y - sXY2.Y, aRadian);
}

void TM2dManager::VectorsAngle_Degree(double ux, double uy, double vx, double vy, double& aDegree) {
  double r;
  VectorsAngle_Radian(ux, uy, vx, vy, r);
  aDegree = RadianToDegree(r);
}

void TM2dManager::VectorsAngle_Radian_ByOrient(double ux, double uy, double vx, double vy, TRotateOrient aRotateOrient,
                                               double& aRadian) {
  double a;
  // Without a length there is no turn to complete, so the result is 0 for either orientation.
  if (!SignedAngle(ux, uy, vx, vy, a)) {
    aRadian = 0;
    return;
  }
  // Adds or removes a full turn so that the sign matches the orientation: from (1, 0) to (0, 1)
  // the angle is pi/2 for oCCW and -3*pi/2 for oCW. Equal directions give 0 for oCCW but a full
  // turn of -2*pi for oCW.
  if (a >= 0) {
    if (aRotateOrient == oCW) a = static_cast<double>(a - kTwoPi);
  } else if (aRotateOrient == oCCW) {
    a = static_cast<double>(a + kTwoPi);
  }
  aRadian = a;
}

void TM2dManager::VectorsAngle_Degree_ByOrient(double ux, double uy, double vx, double vy, TRotateOrient aRotateOrient,
                                               double& aDegree) {
  double r;
  VectorsAngle_Radian_ByOrient(ux, uy, vx, vy, aRotateOrient, r);
  aDegree = RadianToDegree(r);
}

// ---- Moves and offsets ----

void TM2dManager::VectorMoveAlong(double sx, double sy, double ex, double ey, double oX, double oY, double moveL,
                                  double& nX, double& nY) {
  // The start values are the answer when there is nothing to do: a zero move, or s and e being the
  // same point. VectorMoveAlong01 differs there, as it moves along the diagonal when its direction
  // is zero.
  double x = oX, y = oY;
  if (IsZero(moveL)) {
  } else if (sx == ex) {
    // On an axis only one coordinate changes, and the other is passed on without rounding. A
    // negative moveL goes from e towards s.
    if (sy != ey) y = sy >= ey ? oY - moveL : oY + moveL;
  } else if (sy == ey) {
    x = sx >= ex ? oX - moveL : oX + moveL;
  } else {
    // Both differences are non-zero here, so the length is too. For (0, 0) to (3, 4) and a move of
    // 10, k is 2 and o shifts by (6, 8).
    const long double k = static_cast<long double>(moveL) / ScaledHypot(sx - ex, sy - ey);
    x = static_cast<double>(oX + (static_cast<long double>(ex) - sx) * k);
    y = static_cast<double>(oY + (static_cast<long double>(ey) - sy) * k);
  }
  nX = x;
  nY = y;
}

void TM2dManager::VectorMoveAlong(const TFPoint& sXY, const TFPoint& eXY, const TFPoint& oXY, double moveL,
                                  TFPoint& nXY) {
  double x, y;
  VectorMoveAlong(sXY.X, sXY.Y, eXY.X, eXY.Y, oXY.X, oXY.Y, moveL, x, y);
  nXY = TFPoint{x, y};
}

void TM2dManager::VectorMoveAlong(const TPoint& sXY, const TPoint& eXY, const TPoint& oXY, int32_t moveL, TPoint& nXY) {
  double x, y;
  // The whole move is computed in double and turned into integers once, at the end.
  VectorMoveAlong(sXY.X, sXY.Y, eXY.X, eXY.Y, oXY.X, oXY.Y, moveL, x, y);
  nXY.X = RoundToInt32(x);
  nXY.Y = RoundToInt32(y);
}

void TM2dManager::VectorMoveAlong01(double aX, double aY, double uX, double uY, double moveL, double& nAX,
                                    double& nAY) {
  double vX, vY;
  VectorNormalize(uX, uY, vX, vY);
  const double x = static_cast<double>(aX + static_cast<long double>(vX) * moveL);
  const double y = static_cast<double>(aY + static_cast<long double>(vY) * moveL);
  nAX = x;
  nAY = y;
}

void TM2dManager::LineShift(double sx, double sy, double ex, double ey, double offsetL, double& nsx, double& nsy,
                            double& nex, double& ney) {
  const double dx = ex - sx, dy = ey - sy;
  // A quarter turn of the direction: a positive offset goes to the right of s -> e with Y upwards,
  // a negative one to the left. For (0, 0) to (10, 0) and an offset of 2, both ends move to y =
  // -2. A segment without length is shifted along the diagonal, because VectorNormalize supplies
  // that direction.
  const double ux = offsetL >= 0 ? dy : -dy;
  const double uy = offsetL >= 0 ? -dx : dx;
  const double move = std::fabs(offsetL);
  double x1, y1, x2, y2;
  VectorMoveAlong01(sx, sy, ux, uy, move, x1, y1);
  VectorMoveAlong01(ex, ey, ux, uy, move, x2, y2);
  nsx = x1;
  nsy = y1;
  nex = x2;
  ney = y2;
}

void TM2dManager::LineShift(const TFPoint& sxy, const TFPoint& exy, double offsetL, TFPoint& nSxy, TFPoint& nExy) {
  double x1, y1, x2, y2;
  LineShift(sxy.X, sxy.Y, exy.X, exy.Y, offsetL, x1, y1, x2, y2);
  nSxy = TFPoint{x1, y1};
  nExy = TFPoint{x2, y2};
}

namespace {

// The point at the distance sqrt(t^2 + o^2) from s along s -> e, turned about s by atan2(o, t): o to
// the left of the point at t along the line. False for a zero-length segment.
bool BesideLine(double sx, double sy, double ex, double ey, double t, double o, double& x, double& y) {
  const double dx = ex - sx, dy = ey - sy;
  const double len =
      static_cast<double>(std::sqrt(static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy));
  // With t = 3 and o = 4 on (0, 0) to (10, 0), c is 5 and the point (5, 0) turned about s by
  // atan2(4, 3) lands on (3, 4).
  const double c = static_cast<double>(std::sqrt(static_cast<long double>(t) * t + static_cast<long double>(o) * o));
  const double theta = static_cast<double>(std::atan2(static_cast<long double>(o), static_cast<long double>(t)));
  // Leaves before the division and without touching x and y; the callers rely on this and preset
  // both.
  if (M2dQueryer->IsEqual_Float(len, 0)) return false;
  const double k = c / len;
  const double px = static_cast<double>(sx + static_cast<long double>(dx) * k);
  const double py = static_cast<double>(sy + static_cast<long double>(dy) * k);
  M2dManager->RotateXY_Radian(sx, sy, px, py, theta, x, y);
  return true;
}

}  // namespace

void TM2dManager::LineSidePoint(double sx, double sy, double ex, double ey, double offsetL, double& midX, double& midY,
                                double& sideX, double& sideY) {
  const double mx = (sx + ex) / 2, my = (sy + ey) / 2;
  // The side point starts as the midpoint and stays there, whatever the offset, if the segment has
  // no length.
  double x = mx, y = my;
  BesideLine(sx, sy, ex, ey, ScaledHypot(mx - sx, my - sy), offsetL, x, y);
  midX = mx;
  midY = my;
  sideX = x;
  sideY = y;
}

void TM2dManager::LineSidePoint(const TFPoint& sXY, const TFPoint& eXY, double offsetL, TFPoint& midXY,
                                TFPoint& sideXY) {
  double mx, my, x, y;
  LineSidePoint(sXY.X, sXY.Y, eXY.X, eXY.Y, offsetL, mx, my, x, y);
  midXY = TFPoint{mx, my};
  sideXY = TFPoint{x, y};
}

void TM2dManager::LineSidePoint(const TPoint& sXY, const TPoint& eXY, int32_t offsetL, TPoint& midXY, TPoint& sideXY) {
  double mx, my, x, y;
  LineSidePoint(sXY.X, sXY.Y, eXY.X, eXY.Y, offsetL, mx, my, x, y);
  midXY.X = RoundToInt32(mx);
  midXY.Y = RoundToInt32(my);
  sideXY.X = RoundToInt32(x);
  sideXY.Y = RoundToInt32(y);
}

void TM2dManager::LineSidePoint0(double sx, double sy, double ex, double ey, double offsetL, double aX, double aY,
                                 double& aSideX, double& aSideY) {
  double x = aX, y = aY;
  // Only the distance of a from s is used, not its direction, so the result lies beside a only if
  // a is on the ray from s through e. The offset is negated, so a positive one falls on the
  // opposite side from LineSidePoint's. For a segment without length the result is a itself.
  BesideLine(sx, sy, ex, ey, ScaledHypot(aX - sx, aY - sy), -offsetL, x, y);
  aSideX = x;
  aSideY = y;
}

void TM2dManager::LineSidePoint0(const TFPoint& sXY, const TFPoint& eXY, double offsetL, const TFPoint& aXY,
                                 TFPoint& aSideXY) {
  double x, y;
  LineSidePoint0(sXY.X, sXY.Y, eXY.X, eXY.Y, offsetL, aXY.X, aXY.Y, x, y);
  aSideXY = TFPoint{x, y};
}

void TM2dManager::LineSidePoint0(const TPoint& sXY, const TPoint& eXY, int32_t offsetL, const TPoint& aXY,
                                 TPoint& aSideXY) {
  double x, y;
  LineSidePoint0(sXY.X, sXY.Y, eXY.X, eXY.Y, offsetL, aXY.X, aXY.Y, x, y);
  aSideXY.X = RoundToInt32(x);
  aSideXY.Y = RoundToInt32(y);
}

// Finds the centre by going from the middle of the chord at right angles to it. If start and end
// coincide the chord has no direction, and LineSidePoint returns that point as the centre.
void TM2dManager::ArcCenterPoint(double arcSX, double arcSY, double arcEX, double arcEY, double aRadius,
                                 TRotateOrient arcOrient, double& arcCX, double& arcCY, std::string* pErrMsg) {
  if (pErrMsg) pErrMsg->clear();
  const double h = ScaledHypot(arcEX - arcSX, arcEY - arcSY) / 2;
  double r = std::fabs(aRadius);
  // No circle with a radius below half the chord passes through both ends. Raising it to h puts
  // the centre on the chord's midpoint and keeps the root's argument from going negative.
  if (r < h) r = h;
  double d = static_cast<double>(std::sqrt(static_cast<long double>(r) * r - static_cast<long double>(h) * h));
  // A positive d puts the centre on the left of the chord, which suits a counter-clockwise arc of
  // up to half a turn; clockwise mirrors it. A negative radius flips the side again and so selects
  // the longer arc. From (0, 0) to (6, 0) with radius 5, h is 3 and d is 4: the centre is (3, 4)
  // for oCCW and (3, -4) for oCW, and radius -5 swaps the two.
  if (arcOrient == oCW) d = -d;
  if (aRadius < 0) d = -d;
  double mx, my;
  LineSidePoint(arcSX, arcSY, arcEX, arcEY, d, mx, my, arcCX, arcCY);
}

void TM2dManager::ArcMiddlePoint(double arcCX, double arcCY, double arcSX, double arcSY, double arcEX, double arcEY,
                                 TRotateOrient arcOrient, double& arcMX, double& arcMY) {
  M2dQueryer->MiddlePoint_Arc(arcCX, arcCY, arcSX, arcSY, arcEX, arcEY, arcOrient, arcMX, arcMY);
}
