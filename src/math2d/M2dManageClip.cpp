// Clipping of segments and arcs to an axis-parallel rectangle, bounds inclusive.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "math2d/M2dShapeDecode.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "platform/Rounding.h"
#include "utility/UtyDataManage.h"

namespace {

// Integer coordinates: checked differences, crossings rounded to nearest (ties to even).
struct TIntClip {
  using T = int32_t;
  static T Diff(T a, T b) {
    T r = 0;
    if (__builtin_sub_overflow(a, b, &r)) throw EIntOverflow();
    return r;
  }
  static T Make(long double v) { return RoundToInt32(v); }
  static bool IsZero(T d) { return d == 0; }
  static bool Same(T a, T b) { return a == b; }
};

struct TFloatClip {
  using T = double;
  static T Diff(T a, T b) { return a - b; }
  static T Make(long double v) { return static_cast<double>(v); }
  static bool IsZero(T d) { return M2dQueryer->IsEqual_Float(d, 0); }
  static bool Same(T a, T b) { return M2dQueryer->IsEqual_Float(a, b); }
};

// Step-wise clamping: both ends onto the y range, then onto the x range, each crossing taken from the
// current start point along the original slope.
template <class A>
bool ClampSegment(typename A::T aMinX, typename A::T aMinY, typename A::T aMaxX, typename A::T aMaxY, typename A::T& sX,
                  typename A::T& sY, typename A::T& eX, typename A::T& eY) {
  using T = typename A::T;
  auto clamp = [](T v, T lo, T hi) { return v < lo ? lo : (v > hi ? hi : v); };
  const T dx = A::Diff(eX, sX), dy = A::Diff(eY, sY);
  const bool hasDx = !A::IsZero(dx), hasDy = !A::IsZero(dy);
  const long double m = hasDx ? static_cast<long double>(dy) / dx : 0;
  const long double k = hasDy ? static_cast<long double>(dx) / dy : 0;

  // Moves one end's coordinate a onto [lo, hi]; its other coordinate b follows the slope from the
  // current start point (sa, sb), or is clamped to [blo, bhi] when the segment has no extent here.
  auto onto = [&](T& a, T& b, T lo, T hi, T blo, T bhi, bool hasSlope, long double slope, const T& sa, const T& sb) {
    if (!(a < lo || a > hi)) return;
    const T na = clamp(a, lo, hi);
    const T nb = hasSlope ? A::Make(sb + static_cast<long double>(A::Diff(na, sa)) * slope) : clamp(b, blo, bhi);
    a = na;
    b = nb;
  };
  onto(sY, sX, aMinY, aMaxY, aMinX, aMaxX, hasDy, k, sY, sX);
  onto(eY, eX, aMinY, aMaxY, aMinX, aMaxX, hasDy, k, sY, sX);
  if ((sX < aMinX && eX < aMinX) || (sX > aMaxX && eX > aMaxX)) return false;
  onto(sX, sY, aMinX, aMaxX, aMinY, aMaxY, hasDx, m, sX, sY);
  onto(eX, eY, aMinX, aMaxX, aMinY, aMaxY, hasDx, m, sX, sY);
  if ((sY < aMinY && eY < aMinY) || (sY > aMaxY && eY > aMaxY)) return false;
  return !(A::Same(sX, eX) && A::Same(sY, eY));
}

enum : unsigned { kLeft = 1, kRight = 2, kBottom = 4, kTop = 8 };

unsigned OutCode(double x, double y, double l, double b, double r, double t) {
  unsigned c = 0;
  if (x < l) c |= kLeft;
  if (x > r) c |= kRight;
  if (y < b) c |= kBottom;
  if (y > t) c |= kTop;
  return c;
}

}  // namespace

bool TM2dManager::ClipRect_Integer(int32_t aMinX, int32_t aMinY, int32_t aMaxX, int32_t aMaxY, int32_t& sX, int32_t& sY,
                                   int32_t& eX, int32_t& eY) {
  if (sX == eX && sY == eY) return aMinX <= sX && sX <= aMaxX && aMinY <= sY && sY <= aMaxY;
  return ClampSegment<TIntClip>(aMinX, aMinY, aMaxX, aMaxY, sX, sY, eX, eY);
}

bool TM2dManager::ClipRect_Float(double aMinX, double aMinY, double aMaxX, double aMaxY, double& sX, double& sY,
                                 double& eX, double& eY) {
  return ClampSegment<TFloatClip>(aMinX, aMinY, aMaxX, aMaxY, sX, sY, eX, eY);
}

// Cohen-Sutherland with inclusive bounds: an end outside is moved onto the border it lies beyond, so
// the start stays on the start's side.
bool TM2dManager::Clip_Line(double lineSX, double lineSY, double lineEX, double lineEY, double clipRectLeft,
                            double clipRectBottom, double clipRectRight, double clipRectTop, double& newLineSX,
                            double& newLineSY, double& newLineEX, double& newLineEY) {
  const double l = clipRectLeft, b = clipRectBottom, r = clipRectRight, t = clipRectTop;
  double x0 = lineSX, y0 = lineSY, x1 = lineEX, y1 = lineEY;
  unsigned c0 = OutCode(x0, y0, l, b, r, t), c1 = OutCode(x1, y1, l, b, r, t);
  bool accepted = false;
  // Each pass puts one end on a border; rounding can leave it a hair outside another, so a few more
  // passes than borders are allowed before giving up.
  for (int pass = 0; pass < 12; ++pass) {
    if ((c0 | c1) == 0) {
      accepted = true;
      break;
    }
    if (c0 & c1) break;
    const bool first = c0 != 0;
    const unsigned c = first ? c0 : c1;
    double x, y;
    if (c & kTop) {
      x = x0 + (x1 - x0) * (t - y0) / (y1 - y0);
      y = t;
    } else if (c & kBottom) {
      x = x0 + (x1 - x0) * (b - y0) / (y1 - y0);
      y = b;
    } else if (c & kRight) {
      y = y0 + (y1 - y0) * (r - x0) / (x1 - x0);
      x = r;
    } else {
      y = y0 + (y1 - y0) * (l - x0) / (x1 - x0);
      x = l;
    }
    if (first) {
      x0 = x;
      y0 = y;
      c0 = OutCode(x0, y0, l, b, r, t);
    } else {
      x1 = x;
      y1 = y;
      c1 = OutCode(x1, y1, l, b, r, t);
    }
  }
  if (!accepted) {
    x0 = lineSX;
    y0 = lineSY;
    x1 = lineEX;
    y1 = lineEY;
  }
  newLineSX = x0;
  newLineSY = y0;
  newLineEX = x1;
  newLineEY = y1;
  return accepted;
}

bool TM2dManager::Clip_Line(const TFPoint& lineSXY, const TFPoint& lineEXY, const TFRect& clipRect, TFPoint& newLineSXY,
                            TFPoint& newLineEXY) {
  return Clip_Line(lineSXY.X, lineSXY.Y, lineEXY.X, lineEXY.Y, clipRect.Left, clipRect.Bottom, clipRect.Right,
                   clipRect.Top, newLineSXY.X, newLineSXY.Y, newLineEXY.X, newLineEXY.Y);
}

bool TM2dManager::Clip_Arc(const TFPoint& arcSXY, const TFPoint& arcEXY, const TFPoint& arcCXY, TRotateOrient arcOrnt,
                           const TFRect& clipRect, TList* arcLst) {
  if (!arcLst) return false;
  Clear_TArcList(arcLst);
  TScopedFPointList pts;
  {
    TMinCurveSegmentMilScope mil(1.0);
    M2dShapeDecoder->ArcToPolyLine_TFPointList(arcCXY, arcSXY, arcEXY, arcOrnt, &pts.List, nullptr);
  }
  auto addPiece = [&](const TFPoint& s, const TFPoint& e) {
    auto* rec = static_cast<TFArc*>(NewRecord(sizeof(TFArc)));
    *rec = TFArc{arcCXY, s, e, arcOrnt};
    try {
      arcLst->Add(rec);
    } catch (...) {
      DisposeRecord(rec);
      throw;
    }
  };
  bool inRun = false, hasPrev = false;
  TFPoint runStart{}, runEnd{}, prev{};
  for (int32_t i = 0; i < pts.List.Count(); ++i) {
    const TFPoint p = *static_cast<const TFPoint*>(pts.List.Items(i));
    TFPoint cs, ce;
    if (M2dQueryer->InSideTFRect(p, clipRect)) {
      if (!inRun) {
        runStart = p;
        if (hasPrev && Clip_Line(prev, p, clipRect, cs, ce)) runStart = M2dQueryer->IsEqual_TFPoint(ce, p) ? cs : ce;
        runEnd = runStart;
        inRun = true;
      } else {
        runEnd = p;
      }
    } else if (inRun) {
      TFPoint e = runEnd;
      if (Clip_Line(runEnd, p, clipRect, cs, ce)) e = M2dQueryer->IsEqual_TFPoint(cs, runEnd) ? ce : cs;
      addPiece(runStart, e);
      inRun = false;
    }
    prev = p;
    hasPrev = true;
  }
  if (inRun && !M2dQueryer->IsEqual_TFPoint(runStart, runEnd)) addPiece(runStart, runEnd);
  return arcLst->Count() > 0;
}
