// Shapes on the canvas: lines, polylines, polygons, rectangles, ellipses and arcs. Each shape is first
// collected as spans per row (pen, dash gaps and brush apart, each pixel in one of them only), then
// painted with the pen mode, so that an XOR shape drawn twice leaves the bitmap as it was.
//
// Geometry: pixel (x, y) is the unit square from (x, y) to (x + 1, y + 1). One-pixel lines step from
// pixel to pixel; wide pens cover the pixels whose centres lie within half the width of the path,
// which runs through the centres of the pixels a one-pixel pen would set.
// Tests: tests/platform/CanvasTest.cpp
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "platform/Bitmap.h"
#include "platform/CanvasRaster.h"

using namespace rvcanvas;

namespace {

// Wide-pen samples sit a hair right of and below the pixel centres, so that a pen of even width covers
// width/2 pixels on the left or top of its path and width/2 - 1 on the right or bottom, never one more.
constexpr double kBias = 1e-7;

// ---- polygon fill ----

int64_t CeilDiv(__int128 a, int64_t b) {  // b > 0
  __int128 q = a / b;
  if (a % b != 0 && a > 0) ++q;
  return int64_t(q);
}

template <class T>
struct TEdge {
  T X0, Y0, X1, Y1;  // Y0 < Y1
};

template <class T, class Crossing>
void ScanEdges(std::vector<TEdge<T>>& aEdges, T aMinY, T aMaxY, Crossing aCrossing, TSpanRows& aSpans) {
  if (aEdges.empty()) return;
  std::sort(aEdges.begin(), aEdges.end(), [](const TEdge<T>& a, const TEdge<T>& b) { return a.Y0 < b.Y0; });
  // Rows whose sample line y crosses the polygon: aMinY <= y < aMaxY.
  const int64_t first = std::max<int64_t>(aSpans.Clip().Top, int64_t(std::ceil(double(aMinY))));
  const int64_t last = std::min<int64_t>(aSpans.Clip().Bottom, int64_t(std::ceil(double(aMaxY))));
  std::vector<const TEdge<T>*> active;
  std::vector<int64_t> xs;
  size_t next = 0;
  for (int64_t y = first; y < last; ++y) {
    while (next < aEdges.size() && double(aEdges[next].Y0) <= double(y)) active.push_back(&aEdges[next++]);
    active.erase(
        std::remove_if(active.begin(), active.end(), [y](const TEdge<T>* e) { return double(e->Y1) <= double(y); }),
        active.end());
    xs.clear();
    for (const TEdge<T>* e : active) xs.push_back(aCrossing(*e, y));
    std::sort(xs.begin(), xs.end());
    // Alternate rule: inside between the first and second crossing, the third and fourth, ...
    for (size_t i = 0; i + 1 < xs.size(); i += 2) aSpans.Add(y, xs[i], xs[i + 1]);
  }
}

}  // namespace

namespace rvcanvas {

void PolygonSpans(const TPoint* aPoints, int32_t aCount, TSpanRows& aSpans) {
  if (aCount < 3) return;
  std::vector<TEdge<int64_t>> edges;
  int64_t minY = aPoints[0].Y, maxY = aPoints[0].Y;
  for (int32_t i = 0; i < aCount; ++i) {
    const TPoint& a = aPoints[i];
    const TPoint& b = aPoints[(i + 1) % aCount];
    minY = std::min<int64_t>(minY, a.Y);
    maxY = std::max<int64_t>(maxY, a.Y);
    if (a.Y == b.Y) continue;
    edges.push_back(a.Y < b.Y ? TEdge<int64_t>{a.X, a.Y, b.X, b.Y} : TEdge<int64_t>{b.X, b.Y, a.X, a.Y});
  }
  // The first pixel at or right of the exact crossing, in integers so that no rounding decides it.
  ScanEdges<int64_t>(
      edges, minY, maxY,
      [](const TEdge<int64_t>& e, int64_t y) {
        return CeilDiv(__int128(e.X0) * (e.Y1 - e.Y0) + __int128(y - e.Y0) * (e.X1 - e.X0), e.Y1 - e.Y0);
      },
      aSpans);
  aSpans.Normalize();
}

void PolygonSpansF(const double* aXY, int32_t aCount, TSpanRows& aSpans) {
  if (aCount < 3) return;
  std::vector<TEdge<double>> edges;
  double minY = aXY[1], maxY = aXY[1];
  for (int32_t i = 0; i < aCount; ++i) {
    const double ax = aXY[2 * i], ay = aXY[2 * i + 1];
    const int32_t j = (i + 1) % aCount;
    const double bx = aXY[2 * j], by = aXY[2 * j + 1];
    if (!std::isfinite(ax) || !std::isfinite(ay)) return;
    minY = std::min(minY, ay);
    maxY = std::max(maxY, ay);
    if (ay == by) continue;
    edges.push_back(ay < by ? TEdge<double>{ax, ay, bx, by} : TEdge<double>{bx, by, ax, ay});
  }
  ScanEdges<double>(
      edges, minY, maxY,
      [](const TEdge<double>& e, int64_t y) {
        const double x = e.X0 + (double(y) - e.Y0) * (e.X1 - e.X0) / (e.Y1 - e.Y0);
        return int64_t(std::ceil(std::clamp(x, -4e18, 4e18)));
      },
      aSpans);
  aSpans.Normalize();
}

}  // namespace rvcanvas

namespace {

// ---- pens ----

// The dash patterns of one-pixel pens, in pixels: on, off, on, ...
struct TDash {
  std::array<bool, 24> On{};
  int32_t Period = 1;
};

TDash DashOf(TPenStyle aStyle) {
  static const std::vector<int32_t> kDash{18, 6}, kDot{3, 3}, kDashDot{9, 6, 3, 6}, kDashDotDot{9, 3, 3, 3, 3, 3};
  const std::vector<int32_t>* runs = aStyle == psDash      ? &kDash
                                     : aStyle == psDot     ? &kDot
                                     : aStyle == psDashDot ? &kDashDot
                                                           : &kDashDotDot;
  TDash d;
  d.Period = 0;
  for (size_t i = 0; i < runs->size(); ++i)
    for (int32_t k = 0; k < (*runs)[i]; ++k) d.On[size_t(d.Period++)] = (i % 2 == 0);
  return d;
}

// What the pen draws: nothing, one-pixel steps (solid or dashed) or a wide stroke.
struct TStroke {
  TSpanRows Pen;
  TSpanRows Gap;  // the off pixels of dashed lines
  int32_t Width = 1;
  bool Clear = false;
  bool Dashed = false;
  TDash Dash;
  int64_t Phase = 0;  // dash position carried from segment to segment

  TStroke(const TPen& aPen, const TRect& aClip) : Pen(aClip), Gap(aClip) {
    Width = std::max(aPen.Width, 1);
    Clear = aPen.Style == psClear;
    Dashed = Width == 1 &&
             (aPen.Style == psDash || aPen.Style == psDot || aPen.Style == psDashDot || aPen.Style == psDashDotDot);
    if (Dashed) Dash = DashOf(aPen.Style);
  }
};

// The one-pixel line from (x1, y1) to (x2, y2) without its end point: n = max(|dx|, |dy|) steps along
// the major axis, the minor coordinate rounded to nearest (halves away from the start). Only the steps
// inside the clip's major range are walked.
void ThinSegment(TStroke& st, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  const int64_t dx = x2 - x1, dy = y2 - y1;
  const int64_t n = std::max(std::llabs(dx), std::llabs(dy));
  if (n == 0) return;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const int64_t m1 = xMajor ? x1 : y1, n1 = xMajor ? y1 : x1;
  const int64_t sm = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int64_t dn = xMajor ? dy : dx;
  const int64_t sn = dn < 0 ? -1 : 1, an = std::llabs(dn);
  const TRect& c = st.Pen.Clip();
  const int64_t lo = xMajor ? c.Left : c.Top, hi = xMajor ? c.Right : c.Bottom;
  // Steps t with lo <= m1 + sm t < hi.
  int64_t t0 = sm > 0 ? lo - m1 : m1 - hi + 1;
  int64_t t1 = sm > 0 ? hi - m1 : m1 - lo + 1;
  t0 = std::max<int64_t>(t0, 0);
  t1 = std::min<int64_t>(t1, n);
  for (int64_t t = t0; t < t1; ++t) {
    const int64_t minor = n1 + sn * int64_t((__int128(2) * t * an + n) / (__int128(2) * n));
    const int64_t major = m1 + sm * t;
    const int64_t x = xMajor ? major : minor, y = xMajor ? minor : major;
    if (!st.Dashed || st.Dash.On[size_t((st.Phase + t) % st.Dash.Period)])
      st.Pen.Add(y, x, x + 1);
    else
      st.Gap.Add(y, x, x + 1);
  }
  st.Phase += n;
}

// The x range on row sample line aY of the points within aR of the segment a-b (a capsule): false when
// the line misses it.
bool CapsuleRow(double ax, double ay, double bx, double by, double aR, double aY, double& aLo, double& aHi) {
  bool any = false;
  const auto unite = [&](double lo, double hi) {
    if (!(lo <= hi)) return;
    aLo = any ? std::min(aLo, lo) : lo;
    aHi = any ? std::max(aHi, hi) : hi;
    any = true;
  };
  const auto disc = [&](double cx, double cy) {
    const double d = aY - cy, q = aR * aR - d * d;
    if (q >= 0) unite(cx - std::sqrt(q), cx + std::sqrt(q));
  };
  disc(ax, ay);
  disc(bx, by);
  const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
  if (l2 > 0) {
    // The band within aR of the segment's line, and the slab between its ends, both as x - ax.
    const double l = std::sqrt(l2), e = dx * (aY - ay), f = dy * (aY - ay);
    double lo1 = -HUGE_VAL, hi1 = HUGE_VAL, lo2 = -HUGE_VAL, hi2 = HUGE_VAL;
    if (dy != 0) {
      lo1 = std::min((e - aR * l) / dy, (e + aR * l) / dy);
      hi1 = std::max((e - aR * l) / dy, (e + aR * l) / dy);
    } else if (std::fabs(e) > aR * l) {
      return any;
    }
    if (dx != 0) {
      lo2 = std::min(-f / dx, (l2 - f) / dx);
      hi2 = std::max(-f / dx, (l2 - f) / dx);
    } else if (f < 0 || f > l2) {
      return any;
    }
    unite(ax + std::max(lo1, lo2), ax + std::min(hi1, hi2));
  }
  return any;
}

int64_t ToPixel(double v) { return int64_t(std::clamp(v, -4e18, 4e18)); }

// A wide segment between the centres of pixels a and b, round ends.
void WideSegment(TStroke& st, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  const double r = st.Width / 2.0;
  const double ax = x1 + 0.5, ay = y1 + 0.5, bx = x2 + 0.5, by = y2 + 0.5;
  const TRect& c = st.Pen.Clip();
  const int64_t top = std::max<int64_t>(c.Top, ToPixel(std::floor(std::min(ay, by) - r - 1)));
  const int64_t bottom = std::min<int64_t>(c.Bottom, ToPixel(std::ceil(std::max(ay, by) + r + 1)));
  for (int64_t y = top; y < bottom; ++y) {
    double lo = 0, hi = 0;
    if (!CapsuleRow(ax, ay, bx, by, r, double(y) + 0.5 + kBias, lo, hi)) continue;
    // Pixels whose (biased) centre lies in [lo, hi].
    const int64_t first = ToPixel(std::ceil(lo - 0.5 - kBias)), last = ToPixel(std::floor(hi - 0.5 - kBias));
    if (first <= last) st.Pen.Add(y, first, last + 1);
  }
}

void StrokePath(TStroke& st, const TPoint* p, int32_t n, bool aClosed) {
  if (st.Clear || n < 2) return;
  const int32_t segments = aClosed ? n : n - 1;
  for (int32_t i = 0; i < segments; ++i) {
    const TPoint& a = p[i];
    const TPoint& b = p[(i + 1) % n];
    if (st.Width == 1)
      ThinSegment(st, a.X, a.Y, b.X, b.Y);
    else
      WideSegment(st, a.X, a.Y, b.X, b.Y);
  }
}

// The bitmap's rectangle cut to a box (right and bottom excluded) widened by aMargin.
TRect ShapeClip(const TSurface& s, int64_t l, int64_t t, int64_t r, int64_t b, int64_t aMargin) {
  TRect c;
  c.Left = int32_t(std::clamp<int64_t>(l - aMargin, 0, s.Width));
  c.Top = int32_t(std::clamp<int64_t>(t - aMargin, 0, s.Height));
  c.Right = int32_t(std::clamp<int64_t>(r + aMargin, c.Left, s.Width));
  c.Bottom = int32_t(std::clamp<int64_t>(b + aMargin, c.Top, s.Height));
  return c;
}

TRect PointsClip(const TSurface& s, const TPoint* p, int32_t n, int64_t aMargin) {
  int64_t l = p[0].X, t = p[0].Y, r = p[0].X, b = p[0].Y;
  for (int32_t i = 1; i < n; ++i) {
    l = std::min<int64_t>(l, p[i].X);
    r = std::max<int64_t>(r, p[i].X);
    t = std::min<int64_t>(t, p[i].Y);
    b = std::max<int64_t>(b, p[i].Y);
  }
  return ShapeClip(s, l, t, r + 1, b + 1, aMargin);
}

// Paints a collected shape: the brush (fill and dash gaps, bsSolid only) and the pen, all through the
// pen mode; no pixel is painted twice.
void PaintShape(const TSurface& s, const TPen& aPen, const TBrush& aBrush, TStroke& st, TSpanRows* aFill) {
  st.Pen.Normalize();
  st.Gap.Normalize();
  st.Gap.Subtract(st.Pen);
  const bool brush = aBrush.Style == bsSolid;
  if (aFill && brush) {
    aFill->Normalize();
    aFill->Subtract(st.Pen);
    aFill->Subtract(st.Gap);
  }
  const TPixelOp brushOp = MakePixelOp(s, aPen.Mode, ColorValue(s, aBrush.Color));
  if (aFill && brush) PaintSpans(s, *aFill, brushOp);
  if (brush) PaintSpans(s, st.Gap, brushOp);
  PaintSpans(s, st.Pen, MakePixelOp(s, aPen.Mode, ColorValue(s, aPen.Color)));
}

// ---- ellipses ----

// The pixels of row y whose centres lie inside the ellipse: [aL, aR], false when none.
bool EllipseRow(double cx, double cy, double a, double b, int64_t y, int64_t& aL, int64_t& aR) {
  if (!(a > 0) || !(b > 0)) return false;
  const double dy = (double(y) + 0.5 - cy) / b, q = 1 - dy * dy;
  if (q < 0) return false;
  const double h = a * std::sqrt(q);
  aL = ToPixel(std::ceil(cx - h - 0.5));
  aR = ToPixel(std::floor(cx + h - 0.5));
  return aL <= aR;
}

// The ring between the outer ellipse and the inside of the inner one (pixels of the inner ellipse whose
// four neighbours are in it too) into aPen, that inside into aFill. Radii (aO, bO) and (aI, bI).
void EllipseRing(double cx, double cy, double aO, double bO, double aI, double bI, TSpanRows* aPen, TSpanRows* aFill) {
  const TSpanRows& any = aPen ? *aPen : *aFill;
  const int64_t top = std::max<int64_t>(any.Clip().Top, ToPixel(std::floor(cy - bO - 1)));
  const int64_t bottom = std::min<int64_t>(any.Clip().Bottom, ToPixel(std::ceil(cy + bO + 1)));
  for (int64_t y = top; y < bottom; ++y) {
    int64_t oL = 0, oR = -1, l = 0, r = -1;
    const bool outer = EllipseRow(cx, cy, aO, bO, y, oL, oR);
    int64_t l0, r0, l1, r1, l2, r2;
    const bool inner = EllipseRow(cx, cy, aI, bI, y - 1, l0, r0) && EllipseRow(cx, cy, aI, bI, y, l1, r1) &&
                       EllipseRow(cx, cy, aI, bI, y + 1, l2, r2);
    if (inner) {
      l = std::max({l0, l1 + 1, l2});
      r = std::min({r0, r1 - 1, r2});
    }
    if (aFill && l <= r) aFill->Add(y, l, r + 1);
    if (!aPen || !outer) continue;
    if (l <= r) {
      aPen->Add(y, oL, std::min(l, oR + 1));
      aPen->Add(y, std::max(r + 1, oL), oR + 1);
    } else {
      aPen->Add(y, oL, oR + 1);
    }
  }
}

// The radii of the pen's outer and inner edges for the ellipse (a, b).
void PenRadii(const TPen& aPen, int32_t aWidth, double a, double b, double& aO, double& bO, double& aI, double& bI) {
  const double w = aWidth - 1;
  if (aPen.Style == psInsideFrame) {
    aO = a, bO = b, aI = a - w, bI = b - w;
  } else {
    aO = a + w / 2, bO = b + w / 2, aI = a - w / 2, bI = b - w / 2;
  }
}

// The bounding box of a rectangle, ellipse or arc, ordered, with the clip around it widened by the pen
// and the inscribed ellipse (centre and radii).
struct TShapeBox {
  int32_t X1, Y1, X2, Y2;
  int32_t PenWidth;
  TRect Clip;
  double CX, CY, A, B;
};

// False when the box has no area or the bitmap no pixels.
bool MakeShapeBox(const TSurface& s, const TPen& aPen, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  TShapeBox& aBox) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (int64_t(x2) - x1 < 1 || int64_t(y2) - y1 < 1 || s.Empty()) return false;
  const int32_t w = std::max(aPen.Width, 1);
  aBox = TShapeBox{x1,
                   y1,
                   x2,
                   y2,
                   w,
                   ShapeClip(s, x1, y1, x2, y2, w / 2 + 2),
                   (double(x1) + x2) / 2,
                   (double(y1) + y2) / 2,
                   (double(x2) - x1) / 2,
                   (double(y2) - y1) / 2};
  return true;
}

}  // namespace

void TCanvas::LineTo(int32_t x, int32_t y) {
  const TPoint points[2] = {PenPos, TPoint{x, y}};
  PenPos = points[1];
  Polyline(points, 2);
}

void TCanvas::Polyline(const TPoint* aPoints, int32_t aCount) {
  if (!aPoints || aCount < 2) return;
  const TSurface s = SurfaceOf(FOwner);
  if (s.Empty()) return;
  TStroke st(Pen, PointsClip(s, aPoints, aCount, Pen.Width / 2 + 2));
  StrokePath(st, aPoints, aCount, false);
  PaintShape(s, Pen, Brush, st, nullptr);
}

void TCanvas::Polygon(const TPoint* aPoints, int32_t aCount) {
  if (!aPoints || aCount < 2) return;
  const TSurface s = SurfaceOf(FOwner);
  if (s.Empty()) return;
  const TRect clip = PointsClip(s, aPoints, aCount, Pen.Width / 2 + 2);
  TStroke st(Pen, clip);
  StrokePath(st, aPoints, aCount, true);
  TSpanRows fill(clip);
  if (Brush.Style == bsSolid) PolygonSpans(aPoints, aCount, fill);
  PaintShape(s, Pen, Brush, st, &fill);
}

void TCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const TSurface s = SurfaceOf(FOwner);
  TShapeBox sb;
  if (!MakeShapeBox(s, Pen, x1, y1, x2, y2, sb)) return;
  x1 = sb.X1, y1 = sb.Y1, x2 = sb.X2, y2 = sb.Y2;
  const int32_t w = sb.PenWidth;
  TStroke st(Pen, sb.Clip);
  TSpanRows fill(sb.Clip);
  const auto box = [](TSpanRows& aSpans, int64_t l, int64_t t, int64_t r, int64_t b) {
    for (int64_t y = std::max<int64_t>(t, aSpans.Clip().Top); y < b && y < aSpans.Clip().Bottom; ++y)
      aSpans.Add(y, l, r);
  };
  if (st.Clear) {
    // Without a pen the fill reaches one pixel further, to where the pen's pixels would have begun.
    box(fill, x1, y1, int64_t(x2) - 1, int64_t(y2) - 1);
  } else if (w == 1) {
    const TPoint corners[4] = {{x1, y1}, {x2 - 1, y1}, {x2 - 1, y2 - 1}, {x1, y2 - 1}};
    StrokePath(st, corners, 4, true);
    box(fill, int64_t(x1) + 1, int64_t(y1) + 1, int64_t(x2) - 1, int64_t(y2) - 1);
  } else {
    // The pen's outer box and the hole it leaves, square corners.
    int64_t ol, ot, orr, ob, hl, ht, hr, hb;
    if (Pen.Style == psInsideFrame) {
      ol = x1, ot = y1, orr = x2, ob = y2;
      hl = int64_t(x1) + w, ht = int64_t(y1) + w, hr = int64_t(x2) - w, hb = int64_t(y2) - w;
    } else {
      ol = int64_t(x1) - w / 2, ot = int64_t(y1) - w / 2;
      orr = int64_t(x2) - 1 + (w - w / 2), ob = int64_t(y2) - 1 + (w - w / 2);
      hl = int64_t(x1) + (w - w / 2), ht = int64_t(y1) + (w - w / 2);
      hr = int64_t(x2) - 1 - w / 2, hb = int64_t(y2) - 1 - w / 2;
    }
    box(st.Pen, ol, ot, orr, ob);
    if (hl < hr && ht < hb) {
      box(fill, hl, ht, hr, hb);
      fill.Normalize();
      st.Pen.Normalize();
      st.Pen.Subtract(fill);
    }
  }
  PaintShape(s, Pen, Brush, st, &fill);
}

void TCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const TSurface s = SurfaceOf(FOwner);
  TShapeBox sb;
  if (!MakeShapeBox(s, Pen, x1, y1, x2, y2, sb)) return;
  TStroke st(Pen, sb.Clip);
  TSpanRows fill(sb.Clip);
  const double cx = sb.CX, cy = sb.CY, a = sb.A, b = sb.B;
  if (st.Clear) {
    // Without a pen the ring's pixels belong to the fill as well.
    EllipseRing(cx, cy, a, b, a, b, &fill, &fill);
  } else {
    double aO, bO, aI, bI;
    PenRadii(Pen, sb.PenWidth, a, b, aO, bO, aI, bI);
    EllipseRing(cx, cy, aO, bO, aI, bI, &st.Pen, &fill);
  }
  PaintShape(s, Pen, Brush, st, &fill);
}

void TCanvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4) {
  if (Pen.Style == psClear) return;
  const TSurface s = SurfaceOf(FOwner);
  TShapeBox sb;
  if (!MakeShapeBox(s, Pen, x1, y1, x2, y2, sb)) return;
  TSpanRows ring(sb.Clip);
  const double cx = sb.CX, cy = sb.CY;
  double aO, bO, aI, bI;
  PenRadii(Pen, sb.PenWidth, sb.A, sb.B, aO, bO, aI, bI);
  EllipseRing(cx, cy, aO, bO, aI, bI, &ring, nullptr);
  ring.Normalize();
  // Angles counter-clockwise on the screen (y grows downward), from the start ray.
  constexpr double kTurn = 2 * std::numbers::pi;
  const auto angle = [&](double x, double y) { return std::atan2(-(y - cy), x - cx); };
  const double start = angle(x3, y3);
  double sweep = std::fmod(angle(x4, y4) - start + 2 * kTurn, kTurn);
  if (sweep == 0) sweep = kTurn;
  TStroke st(Pen, sb.Clip);
  for (const TSpan& sp : ring.Spans())
    for (int32_t x = sp.X0; x < sp.X1; ++x)
      if (std::fmod(angle(x + 0.5, sp.Y + 0.5) - start + 2 * kTurn, kTurn) <= sweep) st.Pen.Add(sp.Y, x, x + 1);
  PaintShape(s, Pen, Brush, st, nullptr);
}
