/*
 * Draws shapes straight into raw pixel memory: each call wraps the caller's block in a TBlock,
 * clips in 64-bit coordinates and writes single pixels or horizontal runs. Thin lines pass through
 * ClipSegment and ThinSegment; thick ones become an integer outline in Stroke, which ScanPolygon
 * fills with the same scan that serves solid polygons and the colour sums. Rectangles and ellipses
 * work out their runs row by row without that scan. The edge, crossing and outline vectors are
 * members reused between calls, so one painter can serve only one call at a time. The startup
 * function sets the global painter and must run before that pointer is used.
 */
#include "raster/RastShapePaint.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "math2d/M2dManage.h"
#include "platform/Errors.h"
#include "platform/Rounding.h"

// Null until RastShapePaintStartup runs. The header passes its address to TService as a template
// argument, so it has to remain a variable with static storage.
TRastShapePainter* RastShapePainter = nullptr;

// Throwing bodies instead of pure virtuals let TRastShapePainter be instantiated without
// overriding either method.
void TAbstractRastShapePainter::RastShapPainterProc(int32_t) { throw EAbstractError(); }
bool TAbstractRastShapePainter::RastShapPainterFunc(int32_t) { throw EAbstractError(); }

void TRastShapePainter::RegisterUnitName() {
  TService::RegisterUnitName();
  // The member initialiser in the header is false, so gap filling is on only once this has run;
  // SetFixPolygonGap can change it later.
  FFixPolygonGap = true;
}

// The block with picture row 0 first: row0 + y * step is picture row y whatever the memory order.
struct TRastShapePainter::TBlock {
  // Null marks a block that cannot be drawn on. Valid() tests exactly this, and the drawing
  // methods check it before touching a row.
  uint8_t* row0 = nullptr;
  std::ptrdiff_t step = 0;
  int32_t w = 0, h = 0, bpp = 0;

  // Rejected arguments leave every field at its zero default. For 3 rows of 8 bytes with aUpWard
  // set, row0 is the scan start + 16 and step is -8, so Row(2) lands back on the first row in
  // memory.
  TBlock(void* aScan0, int32_t aRowBytes, int32_t aWidth, int32_t aHeight, int32_t aBpp, bool aUpWard) {
    if (!aScan0 || aWidth <= 0 || aHeight <= 0 || aBpp < 1 || aBpp > 4) return;  // draws nothing
    assert(aRowBytes >= aWidth * aBpp);
    w = aWidth, h = aHeight, bpp = aBpp;
    auto* p = static_cast<uint8_t*>(aScan0);
    step = aUpWard ? -std::ptrdiff_t(aRowBytes) : std::ptrdiff_t(aRowBytes);
    row0 = aUpWard ? p + std::ptrdiff_t(aRowBytes) * (aHeight - 1) : p;
  }
  bool Valid() const { return row0 != nullptr; }
  // No range check here: callers must have clipped y to 0..h - 1.
  uint8_t* Row(int64_t y) const { return row0 + step * std::ptrdiff_t(y); }
  // Columns x0..x1 of a row (already inside the block) in the colour's low bytes.
  void Span(uint8_t* row, int64_t x0, int64_t x1, int32_t aColor) const {
    // An empty run is legal and writes nothing. Rectangle and Ellipse rely on this when a border
    // or interior part falls outside the block or has no width.
    if (x1 < x0) return;
    uint8_t* p = row + x0 * bpp;
    const int64_t n = x1 - x0 + 1;
    // Splitting the colour by shifts fixes the byte order in memory whatever the machine's own
    // order: 0x00112233 is stored as 33 22 11 at three bytes per pixel.
    const uint8_t b[4] = {uint8_t(aColor), uint8_t(aColor >> 8), uint8_t(aColor >> 16), uint8_t(aColor >> 24)};
    switch (bpp) {
      case 1: std::memset(p, b[0], size_t(n)); break;
      case 2:
        for (int64_t i = 0; i < n; ++i, p += 2) p[0] = b[0], p[1] = b[1];
        break;
      case 3:
        for (int64_t i = 0; i < n; ++i, p += 3) p[0] = b[0], p[1] = b[1], p[2] = b[2];
        break;
      // Only 4 can arrive here, since the constructor refuses counts outside 1 to 4.
      default:
        for (int64_t i = 0; i < n; ++i, p += 4) std::memcpy(p, b, 4);
        break;
    }
  }
  void Put(int64_t x, int64_t y, int32_t aColor) const {
    if (x < 0 || x >= w || y < 0 || y >= h) return;
    Span(Row(y), x, x, aColor);
  }
};

namespace {

constexpr double kIntersectEps = 1e-8;

// 2.5 becomes 2 and 3.5 becomes 4. The 64-bit result leaves room for coordinates beyond int32_t
// before clipping.
int64_t Nearest(double v) { return int64_t(std::nearbyint(v)); }  // default rounding: ties to even

void CheckRange(int32_t startID, int32_t pointNum) {
  // The sum is formed in 64 bits so that a large startID plus pointNum cannot wrap round and pass.
  // A start of 1999999 with 2 points gives 2000001 and throws. The limit is the constant, not the
  // size of the list passed in.
  if (startID < 0 || pointNum < 0 || int64_t(startID) + pointNum > TRastShapePainter::MaxShapePoints)
    throw ERangeError();
}

// Clips the segment in place to 0..maxX x 0..maxY (Cohen-Sutherland, intersections rounded to nearest);
// false when nothing of it is inside.
bool ClipSegment(int64_t maxX, int64_t maxY, int64_t& sx, int64_t& sy, int64_t& ex, int64_t& ey) {
  // One bit per side: 1 left, 2 right, 4 above, 8 below. A bit shared by both ends means the whole
  // segment lies beyond that side.
  auto code = [&](int64_t x, int64_t y) {
    return (x < 0 ? 1 : 0) | (x > maxX ? 2 : 0) | (y < 0 ? 4 : 0) | (y > maxY ? 8 : 0);
  };
  int cs = code(sx, sy), ce = code(ex, ey);
  // Each pass cuts one end at one side, so a segment may need several. With maxX 100 and maxY 15,
  // (-10,0)-(10,20) first has its start moved to (0,10), then its end to (5,15).
  for (int guard = 0; guard < 8; ++guard) {
    if ((cs | ce) == 0) return true;
    if (cs & ce) return false;
    const int out = cs ? cs : ce;
    const double x0 = double(sx), y0 = double(sy), x1 = double(ex), y1 = double(ey);
    double x = 0, y = 0;
    // The divisions cannot be by zero: the other end lacks the bit being handled, or the segment
    // would have been rejected above, so the two ends differ in that coordinate.
    if (out & 8)
      y = double(maxY), x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
    else if (out & 4)
      y = 0, x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
    else if (out & 2)
      x = double(maxX), y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    else
      x = 0, y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    // out equals cs only when the start was the end chosen; when cs is 0, out holds the non-zero
    // ce.
    if (out == cs)
      sx = Nearest(x), sy = Nearest(y), cs = code(sx, sy);
    else
      ex = Nearest(x), ey = Nearest(y), ce = code(ex, ey);
  }
  return (cs | ce) == 0;
}

// Segment against segment within kIntersectEps: a crossing, a shared end or a collinear overlap (then
// the first end of one lying on the other). Zero-length segments never meet.
bool IntersectSegments(const TPoint& a1, const TPoint& a2, const TPoint& b1, const TPoint& b2, double& xc, double& yc) {
  const double dax = double(a2.X) - a1.X, day = double(a2.Y) - a1.Y;
  const double dbx = double(b2.X) - b1.X, dby = double(b2.Y) - b1.Y;
  if ((dax == 0 && day == 0) || (dbx == 0 && dby == 0)) return false;
  const double ox = double(b1.X) - a1.X, oy = double(b1.Y) - a1.Y;
  // Cross product of the two directions; zero means parallel. For (0,0)-(10,0) against
  // (4,-2)-(4,6) it is 80, giving t = 0.4 along the first and u = 0.25 along the second, so they
  // meet at (4,0).
  const double den = dax * dby - day * dbx;
  if (std::fabs(den) <= kIntersectEps) {
    if (std::fabs(ox * day - oy * dax) > kIntersectEps) return false;  // parallel, apart
    // A box test is enough here because the points are already known to be collinear.
    auto onSeg = [](const TPoint& p, const TPoint& s, const TPoint& e) {
      return p.X >= std::min(s.X, e.X) && p.X <= std::max(s.X, e.X) && p.Y >= std::min(s.Y, e.Y) &&
             p.Y <= std::max(s.Y, e.Y);
    };
    // The order decides which point is returned for an overlap. The end of a and the start of b
    // come first, as that is where consecutive polygon edges normally join.
    for (const TPoint* p : {&a2, &b1, &a1, &b2})
      if (onSeg(*p, a1, a2) && onSeg(*p, b1, b2)) return xc = p->X, yc = p->Y, true;
    return false;
  }
  const double t = (ox * dby - oy * dbx) / den, u = (ox * day - oy * dax) / den;
  if (t < -kIntersectEps || t > 1 + kIntersectEps || u < -kIntersectEps || u > 1 + kIntersectEps) return false;
  xc = a1.X + t * dax, yc = a1.Y + t * day;
  return true;
}

// The one-pixel segment from s towards e (end excluded), at least aMinSteps pixels.
template <class Block>
void ThinSegment(const Block& c, int64_t sx, int64_t sy, int64_t ex, int64_t ey, int32_t aColor, int64_t aMinSteps) {
  // Ends are moved before stepping starts, so the loop costs at most the block's size however long
  // the requested segment is.
  if (!ClipSegment(c.w - 1, c.h - 1, sx, sy, ex, ey)) return;
  const int64_t dx = std::llabs(ex - sx), dy = std::llabs(ey - sy);
  const int64_t xs = ex >= sx ? 1 : -1, ys = ey >= sy ? 1 : -1;
  const bool xMajor = dx >= dy;
  const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  // Integer error stepping, starting half way so that the minor steps are spread evenly. From
  // (0,0) to (5,2) err starts at 2 and the pixels are (0,0), (1,0), (2,1), (3,1), (4,2); the end
  // (5,2) is not written.
  int64_t err = major / 2, x = sx, y = sy;
  // A zero-length segment has major 0 and draws only if aMinSteps asks for it: 0 draws nothing, 1
  // leaves a dot.
  for (int64_t i = 0, n = std::max(major, aMinSteps); i < n; ++i) {
    c.Put(x, y, aColor);
    err += minor;
    if (err >= major) {
      err -= major;
      if (xMajor)
        y += ys;
      else
        x += xs;
    }
    if (xMajor)
      x += xs;
    else
      y += ys;
  }
}

// The polygon's box clamped to the block; false when it misses the block.
template <class Block>
bool ClampedBox(const TPoint* p, int32_t n, const Block& c, int64_t& minX, int64_t& minY, int64_t& maxX,
                int64_t& maxY) {
  // Reads p[0] unconditionally, so n must be at least 1. Block is a template parameter because
  // TBlock is a private nested type that these free functions cannot name; it is deduced from the
  // argument. The resulting box is inclusive on all four sides.
  minX = maxX = p[0].X, minY = maxY = p[0].Y;
  for (int32_t i = 1; i < n; ++i) {
    minX = std::min<int64_t>(minX, p[i].X), maxX = std::max<int64_t>(maxX, p[i].X);
    minY = std::min<int64_t>(minY, p[i].Y), maxY = std::max<int64_t>(maxY, p[i].Y);
  }
  minX = std::max<int64_t>(minX, 0), minY = std::max<int64_t>(minY, 0);
  maxX = std::min<int64_t>(maxX, c.w - 1), maxY = std::min<int64_t>(maxY, c.h - 1);
  return minX <= maxX && minY <= maxY;
}

}  // namespace

// Scan conversion over the clamped box; aSpan(row, x0, x1) gets every run inside the box. Edges enter an
// active list in order of their low y and leave it past their high y, so a scanline costs its own edges
// plus the sort of its crossings.
template <class Span>
void TRastShapePainter::ScanPolygon(const TPoint* p, int32_t n, const TBlock& c, Span&& aSpan) {
  int64_t minX, minY, maxX, maxY;
  if (!ClampedBox(p, n, c, minX, minY, maxX, maxY)) return;
  FEdgeSlopes.resize(size_t(n));
  FEdgeRanges.resize(size_t(n) * 2);
  // order and FCrossings are the same vector. Its storage may move at the second resize, so raw
  // pointers into it are taken only after that; the reference stays valid and the edge order is
  // preserved.
  std::vector<int32_t>& order = FCrossings;  // edge order first; crossings go behind it
  order.resize(size_t(n));
  int32_t used = 0;
  for (int32_t j = 0; j < n; ++j) {
    const TPoint& a = p[j];
    const TPoint& b = p[j == 0 ? n - 1 : j - 1];
    const int32_t lo = std::min(a.Y, b.Y), hi = std::max(a.Y, b.Y);
    // Columns per row, the same from either end of the edge. Flat edges get 0, which is never used
    // because they cannot satisfy lo < y <= hi.
    FEdgeSlopes[j] = a.Y == b.Y ? 0.0 : (double(b.X) - a.X) / (double(b.Y) - a.Y);
    FEdgeRanges[2 * j] = lo, FEdgeRanges[2 * j + 1] = hi;
    // Edges are discarded by rows only. One lying wholly left or right of the block must stay,
    // since dropping its crossing would shift the pairing of all later crossings in the row.
    if (hi >= minY && lo <= maxY) order[used++] = j;
  }
  std::sort(order.begin(), order.begin() + used,
            [&](int32_t a, int32_t b) { return FEdgeRanges[2 * a] < FEdgeRanges[2 * b]; });
  // Active edge indices live at [used, used + nActive), crossings behind them.
  const size_t activeBase = size_t(used);
  // Sized for n active edges plus two crossings per edge, the most one edge can add to a row, so
  // the writes below need no bounds checks.
  FCrossings.resize(activeBase + 3 * size_t(n) + 2);
  int32_t* active = FCrossings.data() + activeBase;
  int32_t* cross = active + n;
  int32_t nActive = 0, next = 0;
  for (int64_t y = minY; y <= maxY; ++y) {
    while (next < used && FEdgeRanges[2 * order[next]] <= y) active[nActive++] = order[next++];
    int32_t k = 0, keep = 0;
    // Compacts the list in place while collecting crossings; keep never passes i, so no unread
    // entry is overwritten.
    for (int32_t i = 0; i < nActive; ++i) {
      const int32_t j = active[i];
      const int32_t lo = FEdgeRanges[2 * j], hi = FEdgeRanges[2 * j + 1];
      if (hi < y) continue;  // finished: dropped from the list
      active[keep++] = j;
      const TPoint& a = p[j];
      // An edge owns its high row but not its low one, so a vertex where the outline carries on
      // downwards counts once and the pairing stays even. Edge (0,0)-(10,4) has slope 2.5 and
      // gives 2, 5, 8 and 10 on rows 1 to 4.
      if (lo < y && y <= hi) {
        cross[k++] = int32_t(Nearest(a.X + double(y - a.Y) * FEdgeSlopes[j]));
      } else if (FFixPolygonGap && lo == y && hi - lo <= 1) {
        // The rule above gives a flat top edge no crossing, leaving its row empty. With the flag
        // on, the top edge (0,0)-(10,0) of a square supplies 0 and 10 itself, and row 0 is filled
        // between them.
        cross[k++] = p[j == 0 ? n - 1 : j - 1].X;
        cross[k++] = a.X;
      }
    }
    nActive = keep;
    if (k < 2) continue;
    // Sorted crossings are taken in pairs, which gives the even-odd rule: areas covered twice by a
    // self-crossing outline stay unfilled.
    std::sort(cross, cross + k);
    uint8_t* row = c.Row(y);
    // Pairs wholly outside the box are skipped (a pair clamped onto the box edge would paint it).
    for (int32_t i = 0; i + 1 < k; i += 2) {
      int64_t x0 = cross[i], x1 = cross[i + 1];
      if (x1 < minX || x0 > maxX) continue;
      x0 = std::max(x0, minX), x1 = std::min(x1, maxX);
      if (x1 >= x0) aSpan(row, x0, x1);
    }
  }
}

void TRastShapePainter::SetPixel(int32_t aX, int32_t aY, int32_t aColor, void* CnvScan0, int32_t cnvRowBytes,
                                 int32_t CnvWidth, int32_t CnvHeight, int32_t cBytesPerPixel, bool cnvDIBUpWard) {
  const TBlock c(CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, cBytesPerPixel, cnvDIBUpWard);
  if (c.Valid()) c.Put(aX, aY, aColor);
}

void TRastShapePainter::Line(int32_t lineSX, int32_t lineSY, int32_t lineEX, int32_t lineEY, int32_t aPenWidth,
                             int32_t aPenColor, void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth,
                             int32_t CnvHeight, int32_t cBytesPerPixel, bool cnvDIBUpWard, TLineEndType aLineEndType) {
  const TBlock c(CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, cBytesPerPixel, cnvDIBUpWard);
  if (!c.Valid()) return;
  if (aPenWidth <= 1) {
    // A quick exit only; ClipSegment would reject the same segments.
    if ((lineSX < 0 && lineEX < 0) || (lineSX >= CnvWidth && lineEX >= CnvWidth) || (lineSY < 0 && lineEY < 0) ||
        (lineSY >= CnvHeight && lineEY >= CnvHeight))
      return;
    // The 0 means that a line whose ends coincide draws nothing, unlike in PolyLine.
    ThinSegment(c, lineSX, lineSY, lineEX, lineEY, aPenColor, 0);
    return;
  }
  Stroke(lineSX, lineSY, lineEX, lineEY, aPenWidth, aLineEndType, aPenColor, c);
}

// The outline of the segment stroked with width w, rounded to integers (repeats dropped), filled solid.
void TRastShapePainter::Stroke(double sx, double sy, double ex, double ey, double w, TLineEndType aEnd, int32_t aColor,
                               const TBlock& c) {
  if (aEnd != leRound && aEnd != leSqrExtend && aEnd != leSqrFlat) return;
  const double r = w / 2, len = std::hypot(ex - sx, ey - sy);
  // A point has no direction, so it is treated as pointing right. That gives square ends a square
  // and avoids dividing by zero.
  const double dx = len > 0 ? (ex - sx) / len : 1.0, dy = len > 0 ? (ey - sy) / len : 0.0;
  const double nx = -dy, ny = dx;
  FShapeIntPoints.clear();
  auto add = [&](double x, double y) {
    const TPoint q{RoundToInt32(x), RoundToInt32(y)};
    if (FShapeIntPoints.empty() || !(FShapeIntPoints.back() == q)) FShapeIntPoints.push_back(q);
  };
  if (aEnd == leRound) {
    // Half turns about both ends (a whole turn for a point), about one pixel per segment.
    const int32_t steps = std::clamp(int32_t(std::ceil(std::numbers::pi * r / 2)), 4, 256);
    const double a0 = std::atan2(ny, nx);
    auto cap = [&](double cx, double cy, double from) {
      for (int32_t i = 0; i <= steps; ++i) {
        const double a = from + std::numbers::pi * i / steps;
        add(cx + r * std::cos(a), cy + r * std::sin(a));
      }
    };
    // a0 points along the normal, so this half turn sweeps behind the start and the next one
    // sweeps ahead of the end. The straight sides come from joining the two caps.
    cap(sx, sy, a0);
    if (len > 0)
      cap(ex, ey, a0 + std::numbers::pi);
    else
      cap(sx, sy, a0 + std::numbers::pi);
  } else {
    const double ext = aEnd == leSqrExtend ? r : 0.0;
    const double ax = sx - dx * ext, ay = sy - dy * ext, bx = ex + dx * ext, by = ey + dy * ext;
    add(ax + nx * r, ay + ny * r);
    add(ax - nx * r, ay - ny * r);
    add(bx - nx * r, by - ny * r);
    add(bx + nx * r, by + ny * r);
  }
  // add only compares neighbours in the list, so a repeat between last and first is removed here.
  if (FShapeIntPoints.size() > 1 && FShapeIntPoints.back() == FShapeIntPoints.front()) FShapeIntPoints.pop_back();
  const int32_t n = int32_t(FShapeIntPoints.size());
  // Flat ends on a zero-length line leave just two distinct points, so nothing is drawn.
  if (n < 3) return;
  int64_t minX, minY, maxX, maxY;
  if (!ClampedBox(FShapeIntPoints.data(), n, c, minX, minY, maxX, maxY)) return;
  if (minX == maxX || minY == maxY) {
    ThinSegment(c, minX, minY, maxX, maxY, aColor, 0);
    return;
  }
  // The outline lives in FShapeIntPoints; the scan's own scratch is separate.
  ScanPolygon(FShapeIntPoints.data(), n, c, [&](uint8_t* row, int64_t x0, int64_t x1) { c.Span(row, x0, x1, aColor); });
}

void TRastShapePainter::Polygon(const TConstPoints& aPolygon, int32_t startID, int32_t pointNum, int32_t,
                                int32_t aPenColor, int32_t aBrushColor, bool isSolid, void* CnvScan0,
                                int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, int32_t cBytesPerPixel,
                                bool cnvDIBUpWard) {
  // Runs before any other test, so a bad range raises even when the block is unusable or the list
  // is too short to draw.
  CheckRange(startID, pointNum);
  if (pointNum < 3) return;
  if (!isSolid) {
    Polygon_Outline(aPolygon, startID, pointNum, aPenColor, CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, cBytesPerPixel,
                    cnvDIBUpWard);
    return;
  }
  const TBlock c(CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, cBytesPerPixel, cnvDIBUpWard);
  if (!c.Valid()) return;
  const TPoint* p = aPolygon.data() + startID;
  int64_t minX, minY, maxX, maxY;
  if (!ClampedBox(p, pointNum, c, minX, minY, maxX, maxY)) return;
  if (minX == maxX || minY == maxY) {
    ThinSegment(c, minX, minY, maxX, maxY, aPenColor, 0);
    return;
  }
  ScanPolygon(p, pointNum, c, [&](uint8_t* row, int64_t x0, int64_t x1) { c.Span(row, x0, x1, aBrushColor); });
}

void TRastShapePainter::Polygon_Outline(const TConstPoints& aPolygon, int32_t startID, int32_t pointNum,
                                        int32_t aPenColor, void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth,
                                        int32_t CnvHeight, int32_t cBytesPerPixel, bool cnvDIBUpWard) {
  CheckRange(startID, pointNum);
  const TBlock c(CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, cBytesPerPixel, cnvDIBUpWard);
  if (!c.Valid() || pointNum < 1) return;
  // The closing segment is drawn from the last point to the first directly: no slot after the list
  // is borrowed, so a list ending at the buffer's end is drawn too.
  const TPoint* p = aPolygon.data() + startID;
  for (int32_t k = 0; k < pointNum; ++k) {
    const TPoint& a = p[k];
    // Each segment omits its end, which the next one writes as its start, so the ring needs no
    // minimum step.
    const TPoint& b = p[k + 1 < pointNum ? k + 1 : 0];
    ThinSegment(c, a.X, a.Y, b.X, b.Y, aPenColor, 0);
  }
}

void TRastShapePainter::PolyLine(const TConstPoints& aPolyLine, int32_t startID, int32_t pointNum, int32_t aPenWidth,
                                 int32_t aPenColor, void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth,
                                 int32_t CnvHeight, int32_t cBytesPerPixel, bool cnvDIBUpWard, int32_t aLineHeight) {
  CheckRange(startID, pointNum);
  if (pointNum < 2) return;
  const TBlock c(CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, cBytesPerPixel, cnvDIBUpWard);
  if (!c.Valid()) return;
  const TPoint* p = aPolyLine.data() + startID;
  const TLineEndType endType = aLineHeight != 0 ? leSqrExtend : leRound;
  for (int32_t k = 0; k + 1 < pointNum; ++k) {
    // The minimum of 1 makes a repeated point still leave a pixel. The last point of the list is
    // not written by thin segments unless it coincides with the one before.
    if (aPenWidth < 2)
      ThinSegment(c, p[k].X, p[k].Y, p[k + 1].X, p[k + 1].Y, aPenColor, 1);
    else
      Stroke(p[k].X, p[k].Y, p[k + 1].X, p[k + 1].Y, aPenWidth, endType, aPenColor, c);
  }
}

void TRastShapePainter::Rectangle(int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom, int32_t aPenWidth,
                                  int32_t aPenColor, int32_t aBrushColor, void* CnvScan0, int32_t cnvRowBytes,
                                  int32_t CnvWidth, int32_t CnvHeight, int32_t cBytesPerPixel, bool cnvDIBUpWard) {
  const TBlock c(CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, cBytesPerPixel, cnvDIBUpWard);
  if (!c.Valid()) return;
  const int64_t pen = std::max(aPenWidth, 1), half = pen / 2;
  const int64_t l = std::min(aLeft, aRight), r = std::max(aLeft, aRight);
  const int64_t t = std::min(aTop, aBottom), b = std::max(aTop, aBottom);
  // Inner edges are derived before the outer ones are clamped. Edges 10 and 20 with pen 3 give
  // borders 9..11 and 19..21 around 12..18. With the left edge at -5, iL is -3 and then 0, so no
  // border shows; deriving it from a clamped oL would paint a false one at 0..2.
  int64_t oL = l - half, oR = r + half, oT = t - half, oB = b + half;
  int64_t iL = oL + pen, iR = oR - pen, iT = oT + pen, iB = oB - pen;
  oL = std::max<int64_t>(oL, 0), oT = std::max<int64_t>(oT, 0);
  oR = std::min<int64_t>(oR, c.w - 1), oB = std::min<int64_t>(oB, c.h - 1);
  if (oL > oR || oT > oB) return;
  iL = std::max<int64_t>(iL, 0), iT = std::max<int64_t>(iT, 0);
  iR = std::min<int64_t>(iR, c.w - 1), iB = std::min<int64_t>(iB, c.h - 1);
  for (int64_t y = oT; y <= oB; ++y) {
    uint8_t* row = c.Row(y);
    // When the pen swallows the interior, or the interior lies outside the block, iL exceeds iR
    // and the whole row is pen.
    if (y >= iT && y <= iB && iL <= iR) {
      c.Span(row, oL, iL - 1, aPenColor);
      c.Span(row, iL, iR, aBrushColor);
      c.Span(row, iR + 1, oR, aPenColor);
    } else {
      c.Span(row, oL, oR, aPenColor);
    }
  }
}

void TRastShapePainter::Ellipse(int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom, int32_t aPenWidth,
                                int32_t aPenColor, int32_t aBrushColor, bool isSolid, void* CnvScan0,
                                int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, int32_t cBytesPerPixel,
                                bool cnvDIBUpWard) {
  const TBlock c(CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, cBytesPerPixel, cnvDIBUpWard);
  if (!c.Valid()) return;
  if (aLeft == aRight || aTop == aBottom) {
    c.Put(aLeft, aTop, aPenColor);
    return;
  }
  const int64_t l = std::min(aLeft, aRight), r = std::max(aLeft, aRight);
  const int64_t t = std::min(aTop, aBottom), b = std::max(aTop, aBottom);
  const int64_t pen = std::max(aPenWidth, 1), half = pen / 2;
  const int64_t y0 = std::max<int64_t>(t - half, 0), y1 = std::min<int64_t>(b + half, c.h - 1);
  if (y0 > y1) return;
  const int64_t iy0 = std::max<int64_t>(t - half + pen, 0), iy1 = std::min<int64_t>(b + half - pen, c.h - 1);
  const int64_t cx = (l + r) / 2, cy = (t + b) / 2;
  const int64_t rx = (r - l + 1) / 2 + half, ry = (b - t + 1) / 2 + half;
  // The floor of 1 keeps halfWidth from dividing by zero when a radius is 0.
  const double a2 = std::max(double(rx * rx), 1.0), b2 = std::max(double(ry * ry), 1.0);
  const double ia2 = std::max(double((rx - pen) * (rx - pen)), 1.0),
               ib2 = std::max(double((ry - pen) * (ry - pen)), 1.0);
  auto halfWidth = [cy](int64_t y, double sa, double sb) {
    // Capped at 1 so that a row beyond the ellipse gives half width 0 and not the root of a
    // negative number.
    const double d = double(y - cy), tt = std::min(d * d / sb, 1.0);
    return Nearest(std::sqrt((1 - tt) * sa));
  };
  const int64_t wMax = c.w - 1;
  for (int64_t y = y0; y <= y1; ++y) {
    // hwp belongs to the row above, except on the first row, which looks at the one below.
    const int64_t hw = halfWidth(y, a2, b2), hwp = halfWidth(y == y0 ? y + 1 : y - 1, a2, b2);
    const int64_t L = cx - hw, R = cx + hw, Lp = cx - hwp, Rp = cx + hwp;
    // In the box 0..10 by 0..10 with pen 1, row 0 alone covers column 5; the half width 3 of row 1
    // widens it to 3..6.
    int64_t left = std::max<int64_t>(L, 0), right = std::min(R, wMax);
    // Widened towards the neighbouring row so that steep parts of the outline stay closed.
    left = std::min(left, std::max<int64_t>((L + Lp) / 2, 0));
    right = std::max(right, std::min((R + Rp) / 2, wMax));
    if (left > right || right < 0 || left > wMax) continue;
    uint8_t* row = c.Row(y);
    if (y == y0 || y < iy0 || y > iy1) {
      c.Span(row, left, right, aPenColor);
      continue;
    }
    const int64_t ihw = halfWidth(y, ia2, ib2);
    int64_t il = cx - ihw, ir = cx + ihw;
    if (il >= ir) {
      c.Span(row, left, right, aPenColor);
      continue;
    }
    // Each pen run reaches the outer edges of both neighbouring rows: where the inner ellipse comes as
    // close as the outer one, runs ending at il - 1 and starting at ir + 1 would leave holes.
    const int64_t hwn = halfWidth(y + 1, a2, b2);
    // In that same circle, row 2 has outer half width 4 and inner 3, but the row above has only 3.
    // The pen therefore covers 1..2 and 8..9 and the brush 3..7.
    const int64_t penL = std::max(il - 1, cx - std::min({hw, hwp, hwn})),
                  penR = std::min(ir + 1, cx + std::min({hw, hwp, hwn}));
    // The limits reach one past each border on purpose: an interior wholly off the block becomes
    // an empty run and not a stray pixel on the edge column.
    il = std::clamp<int64_t>(penL + 1, 0, wMax + 1), ir = std::clamp<int64_t>(penR - 1, -1, wMax);
    c.Span(row, left, std::min(il - 1, right), aPenColor);
    if (isSolid) c.Span(row, std::max(il, left), std::min(ir, right), aBrushColor);
    c.Span(row, std::max(ir + 1, left), right, aPenColor);
  }
}

void TRastShapePainter::PolygonBuffer(const TConstPoints& aPolygon, int32_t pointNum, int32_t aOffset,
                                      TConstPoints& nPolygon, int32_t& npointNum) {
  CheckRange(0, pointNum);
  if (pointNum < 3) return;
  struct TEdge {
    TPoint s, e;
  };
  std::vector<TEdge> edges;
  edges.reserve(size_t(pointNum));
  for (int32_t i = 0; i < pointNum; ++i) {
    const TPoint& a = aPolygon[i];
    const TPoint& b = aPolygon[i + 1 < pointNum ? i + 1 : 0];
    // A repeated point gives an edge with no direction to shift along, so it is skipped and its
    // neighbours become adjacent.
    if (a == b) continue;
    double nsx, nsy, nex, ney;
    // Needs M2dManager to be set up. The moved ends are rounded at once, so the crossings below
    // are those of the integer edges.
    M2dManager->LineShift(a.X, a.Y, b.X, b.Y, aOffset, nsx, nsy, nex, ney);
    edges.push_back({{RoundToInt32(nsx), RoundToInt32(nsy)}, {RoundToInt32(nex), RoundToInt32(ney)}});
  }
  std::vector<TPoint> out;
  out.reserve(edges.size() * 2);
  for (size_t k = 0; k < edges.size(); ++k) {
    const TEdge& a = edges[k];
    const TEdge& b = edges[(k + 1) % edges.size()];
    double xc, yc;
    // The join of edges k and k + 1 is the moved end of edge k, so with no skipped points the
    // result starts at the counterpart of input point 1, not 0.
    if (IntersectSegments(a.s, a.e, b.s, b.e, xc, yc)) {
      out.push_back({RoundToInt32(xc), RoundToInt32(yc)});
    } else {
      // Edges pulled apart have no crossing, so both loose ends stay and the corner is bevelled: a
      // square moved outwards gives 8 points, moved slightly inwards 4.
      out.push_back(a.e);
      out.push_back(b.s);
    }
  }
  if (out.size() > size_t(MaxShapePoints)) throw ERangeError();
  // Input is no longer read at this stage, so nPolygon may be the same buffer as aPolygon. If
  // every point coincided, nothing is copied and npointNum becomes 0.
  std::copy(out.begin(), out.end(), nPolygon.begin());
  npointNum = int32_t(out.size());
}

bool TRastShapePainter::Get_PolygonAverageColor(uint64_t& totalR, uint64_t& totalG, uint64_t& totalB,
                                                uint64_t& totalPixelNum, const TConstPoints& aPolygon, int32_t startID,
                                                int32_t pointNum, void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth,
                                                int32_t CnvHeight, int32_t cBytesPerPixel, bool cnvDIBUpWard) {
  // Cleared before the range check, so the totals are 0 on every failure, ERangeError included.
  totalR = totalG = totalB = totalPixelNum = 0;
  CheckRange(startID, pointNum);
  if (pointNum < 3 || cBytesPerPixel < 3) return false;
  const TBlock c(CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, cBytesPerPixel, cnvDIBUpWard);
  if (!c.Valid()) return false;
  const TPoint* p = aPolygon.data() + startID;
  int64_t minX, minY, maxX, maxY;
  if (!ClampedBox(p, pointNum, c, minX, minY, maxX, maxY) || minX == maxX || minY == maxY) return false;
  uint64_t sR = 0, sG = 0, sB = 0, n = 0;
  const int32_t bpp = c.bpp;
  // Sharing ScanPolygon with the solid fill keeps the sampled area identical to the painted one,
  // FFixPolygonGap included.
  ScanPolygon(p, pointNum, c, [&](uint8_t* row, int64_t x0, int64_t x1) {
    n += uint64_t(x1 - x0 + 1);
    for (const uint8_t* q = row + x0 * bpp; x0 <= x1; ++x0, q += bpp) sR += q[0], sG += q[1], sB += q[2];
  });
  totalR = sR, totalG = sG, totalB = sB, totalPixelNum = n;
  // True guarantees a non-zero count, so the caller can divide the sums by totalPixelNum to get
  // the averages.
  return n > 0;
}

TConstPoints& RastShapePointBuffer() {
  // Built on the first call and kept until the program exits. Every caller gets the same buffer,
  // so filling it overwrites the previous caller's points.
  static const std::unique_ptr<TConstPoints> buffer = std::make_unique<TConstPoints>();
  return *buffer;
}

void RastShapePaintStartup() { RastShapePainter = TRastShapePainter::Create(); }
// Dereferences the pointer, so it must follow RastShapePaintStartup.
void RastShapePaintShutdown() { RastShapePainter->Free(); }
