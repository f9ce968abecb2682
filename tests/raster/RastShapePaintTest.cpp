// The shape rasteriser on raw blocks: the documented pixel sets, filled areas against exact polygon
// areas, top-down against bottom-up blocks, colour sums against direct sums, and the outline buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "raster/RastShapePaint.h"

namespace {

// A one-byte block with picture row 0 first; Up() hands the same picture as a bottom-up block.
struct TShapeGrid {
  int w, h;
  std::vector<uint8_t> px;
  TShapeGrid(int aW, int aH) : w(aW), h(aH), px(size_t(aW) * aH, 0) {}
  uint8_t& At(int x, int y) { return px[size_t(y) * w + x]; }
  int Count(uint8_t v) const { return int(std::count(px.begin(), px.end(), v)); }
  std::string RowString(int y) {
    std::string s;
    for (int x = 0; x < w; ++x) s += char('0' + At(x, y));
    return s;
  }
};

TConstPoints& Pts() {
  static auto* buf = new TConstPoints();
  return *buf;
}

int Load(std::initializer_list<TPoint> aPts, int aStart = 0) {
  int i = aStart;
  for (const TPoint& p : aPts) Pts()[i++] = p;
  return int(aPts.size());
}

// Shoelace area of the points loaded at 0.
double ExactArea(int n) {
  double a = 0;
  for (int i = 0; i < n; ++i) {
    const TPoint& p = Pts()[i];
    const TPoint& q = Pts()[(i + 1) % n];
    a += double(p.X) * q.Y - double(q.X) * p.Y;
  }
  return std::fabs(a) / 2;
}

#define BLOCK(g) (g).px.data(), (g).w, (g).w, (g).h, 1, false

}  // namespace

TEST(RastShapePaint, SetPixelClipsAndBottomUpLandsInLastMemoryRow) {
  TShapeGrid g(4, 3);
  RastShapePainter->SetPixel(4, 0, 9, BLOCK(g));
  RastShapePainter->SetPixel(-1, 1, 9, BLOCK(g));
  EXPECT_EQ(g.Count(9), 0);
  RastShapePainter->SetPixel(1, 0, 9, g.px.data(), 4, 4, 3, 1, true);
  EXPECT_EQ(g.At(1, 2), 9);  // memory row 2
}

TEST(RastShapePaint, ThinLineExcludesEndPointAndPolyLineWritesZeroLengthSegment) {
  TShapeGrid g(10, 10);
  RastShapePainter->Line(0, 0, 3, 0, 1, 1, BLOCK(g), leRound);
  EXPECT_EQ(g.RowString(0), "1110000000");
  RastShapePainter->Line(5, 5, 5, 5, 1, 1, BLOCK(g), leRound);
  EXPECT_EQ(g.At(5, 5), 0);
  const int n = Load({{5, 5}, {5, 5}});
  RastShapePainter->PolyLine(Pts(), 0, n, 1, 2, BLOCK(g), 0);
  EXPECT_EQ(g.At(5, 5), 2);
}

struct TRectCase {
  const char* name;
  int pen;
  std::vector<std::string> rows;  // rows 0..8 of a 9 x 9 grid: 1 pen, 2 brush
};

class RastShapeRect : public ::testing::TestWithParam<TRectCase> {};

TEST_P(RastShapeRect, DrawsBorderCentredOnTheEdges) {
  TShapeGrid g(9, 9);
  RastShapePainter->Rectangle(6, 6, 2, 2, GetParam().pen, 1, 2, BLOCK(g));  // corners in either order
  for (int y = 0; y < 9; ++y) EXPECT_EQ(g.RowString(y), GetParam().rows[y]) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(Pens, RastShapeRect,
                         ::testing::Values(TRectCase{"Pen1",
                                                     1,
                                                     {"000000000", "000000000", "001111100", "001222100", "001222100",
                                                      "001222100", "001111100", "000000000", "000000000"}},
                                           TRectCase{"Pen3",
                                                     3,
                                                     {"000000000", "011111110", "011111110", "011111110", "011121110",
                                                      "011111110", "011111110", "011111110", "000000000"}}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(RastShapePaint, SquareWithAndWithoutGapFix) {
  const int n = Load({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const std::string full = "11111111111000000000", ends = "10000000001000000000", none(20, '0');
  for (bool fix : {true, false}) {
    SCOPED_TRACE(fix ? "fix" : "no fix");
    TShapeGrid g(20, 20);
    RastShapePainter->SetFixPolygonGap(fix);
    RastShapePainter->Polygon(Pts(), 0, n, 0, 7, 1, true, BLOCK(g));
    EXPECT_EQ(g.RowString(0), fix ? full : none);
    for (int y = 1; y <= 9; ++y) EXPECT_EQ(g.RowString(y), full) << y;
    EXPECT_EQ(g.RowString(10), fix ? ends : full);
    EXPECT_EQ(g.RowString(11), none);
  }
  RastShapePainter->SetFixPolygonGap(true);
}

TEST(RastShapePaint, CollinearPolygonDrawsThinLineAndOutlineClosesRing) {
  TShapeGrid g(12, 3);
  int n = Load({{1, 1}, {4, 1}, {8, 1}});
  RastShapePainter->Polygon(Pts(), 0, n, 0, 3, 1, true, BLOCK(g));
  EXPECT_EQ(g.RowString(1), "033333330000");
  TShapeGrid o(6, 6);
  // A list that ends at the last slot of the buffer draws, and its closing edge too.
  n = Load({{1, 1}, {4, 1}, {4, 4}, {1, 4}}, TRastShapePainter::MaxShapePoints - 4);
  RastShapePainter->Polygon_Outline(Pts(), TRastShapePainter::MaxShapePoints - 4, n, 1, BLOCK(o));
  EXPECT_EQ(o.Count(1), 12);
  EXPECT_THROW(RastShapePainter->Polygon(Pts(), TRastShapePainter::MaxShapePoints - 2, 3, 0, 1, 1, true, BLOCK(o)),
               ERangeError);
}

struct TAreaCase {
  const char* name;
  std::vector<TPoint> pts;
};

class RastShapeArea : public ::testing::TestWithParam<TAreaCase> {};

// Scanline fill without the gap fix covers (y_lo, y_hi] of every edge: the pixel count comes within one
// pixel per scanline of the exact area plus the spans' inclusive right ends.
TEST_P(RastShapeArea, FilledAreaMatchesExactArea) {
  const auto& pts = GetParam().pts;
  for (size_t i = 0; i < pts.size(); ++i) Pts()[i] = pts[i];
  const int n = int(pts.size());
  int minY = pts[0].Y, maxY = pts[0].Y;
  for (const TPoint& p : pts) minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
  TShapeGrid g(400, 400), up(400, 400);
  RastShapePainter->SetFixPolygonGap(false);
  RastShapePainter->Polygon(Pts(), 0, n, 0, 1, 1, true, BLOCK(g));
  RastShapePainter->Polygon(Pts(), 0, n, 0, 1, 1, true, up.px.data(), 400, 400, 400, 1, true);
  RastShapePainter->SetFixPolygonGap(true);
  const double area = ExactArea(n), rows = maxY - minY;
  EXPECT_NEAR(g.Count(1), area, 2 * rows + 2) << "exact " << area;
  for (int y = 0; y < 400; ++y) ASSERT_EQ(g.RowString(y), up.RowString(399 - y)) << "row " << y;
}

std::vector<TPoint> Circle(int cx, int cy, double r, int n) {
  std::vector<TPoint> v;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    v.push_back({int(std::lround(cx + r * std::cos(a))), int(std::lround(cy + r * std::sin(a)))});
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Shapes, RastShapeArea,
                         ::testing::Values(TAreaCase{"Triangle", {{10, 10}, {300, 40}, {120, 350}}},
                                           TAreaCase{"Concave",
                                                     {{10, 10}, {390, 10}, {200, 200}, {390, 390}, {10, 390}}},
                                           TAreaCase{"Circle", Circle(200, 200, 150, 720)}),
                         [](const auto& i) { return std::string(i.param.name); });

// Clipping changes nothing inside the block: a polygon reaching past every side (with a second part
// wholly right of the block) against the same polygon on a block large enough to hold it.
TEST(RastShapePaint, ClippedPolygonMatchesUnclippedWindow) {
  const std::vector<TPoint> shape = {{-80, 20},  {150, -60}, {260, 90},  {300, 90},
                                     {300, 100}, {260, 100}, {140, 260}, {20, 120}};
  TShapeGrid small(200, 200), big(600, 600);
  for (size_t i = 0; i < shape.size(); ++i) Pts()[i] = shape[i];
  RastShapePainter->Polygon(Pts(), 0, int(shape.size()), 0, 1, 1, true, BLOCK(small));
  for (size_t i = 0; i < shape.size(); ++i) Pts()[i] = {shape[i].X + 200, shape[i].Y + 200};
  RastShapePainter->Polygon(Pts(), 0, int(shape.size()), 0, 1, 1, true, BLOCK(big));
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(small.At(x, y), big.At(x + 200, y + 200)) << x << "," << y;
}

// A hollow ellipse's outline is closed: the outside, flooded through unset pixels from a corner, never
// reaches the centre. The solid one fills its centre with the brush.
TEST(RastShapePaint, EllipseOutlineHasNoGaps) {
  for (int pen : {1, 2, 4}) {
    for (auto box : {TRect{5, 3, 54, 56}, TRect{2, 20, 57, 38}, TRect{28, 2, 33, 57}}) {
      TShapeGrid g(60, 60);
      RastShapePainter->Ellipse(box.Left, box.Top, box.Right, box.Bottom, pen, 1, 2, false, BLOCK(g));
      std::vector<TPoint> stack{{0, 0}};
      g.At(0, 0) = 5;
      while (!stack.empty()) {
        const TPoint p = stack.back();
        stack.pop_back();
        for (TPoint d : {TPoint{1, 0}, TPoint{-1, 0}, TPoint{0, 1}, TPoint{0, -1}}) {
          const int x = p.X + d.X, y = p.Y + d.Y;
          if (x < 0 || y < 0 || x >= 60 || y >= 60 || g.At(x, y) != 0) continue;
          g.At(x, y) = 5;
          stack.push_back({x, y});
        }
      }
      const int cx = (box.Left + box.Right) / 2, cy = (box.Top + box.Bottom) / 2;
      EXPECT_NE(g.At(cx, cy), 5) << "pen " << pen << " box " << box.Left << "," << box.Top;
    }
    TShapeGrid s(60, 60);
    RastShapePainter->Ellipse(5, 3, 54, 56, pen, 1, 2, true, BLOCK(s));
    EXPECT_EQ(s.At(30, 30), 2) << pen;
  }
  TShapeGrid d(5, 5);
  RastShapePainter->Ellipse(2, 1, 2, 4, 1, 3, 2, true, BLOCK(d));
  EXPECT_EQ(d.Count(3), 1);
  EXPECT_EQ(d.At(2, 1), 3);
}

TEST(RastShapePaint, ThickLinesFillTheirOutlineAndShapeEndDrawsNothing) {
  auto count = [](TLineEndType e) {
    TShapeGrid g(40, 20);
    RastShapePainter->Line(10, 10, 30, 10, 5, 1, BLOCK(g), e);
    return g.Count(1);
  };
  // Flat ends: the box 10..30 x 7.5..12.5 rounds to rows 8..12; the bottom row keeps only its ends.
  EXPECT_EQ(count(leSqrFlat), 4 * 21 + 2);
  EXPECT_GT(count(leRound), count(leSqrFlat));
  EXPECT_GT(count(leSqrExtend), count(leSqrFlat));
  EXPECT_EQ(count(leShape), 0);
}

// The sums against a direct loop over the pixels the solid polygon paints (a mask drawn by Polygon).
TEST(RastShapePaint, PolygonAverageSumsMatchDirectSums) {
  const int w = 50, h = 40, rb = (w * 3 + 3) & ~3;
  std::vector<uint8_t> px(size_t(rb) * h);
  for (int i = 0; i < int(px.size()); ++i) px[i] = uint8_t(i * 7 + 3);
  for (auto shape :
       {std::vector<TPoint>{{5, 6}, {30, 6}, {30, 20}, {5, 20}}, std::vector<TPoint>{{2, 2}, {47, 10}, {20, 37}}}) {
    for (size_t i = 0; i < shape.size(); ++i) Pts()[i] = shape[i];
    const int n = int(shape.size());
    TShapeGrid mask(w, h);
    RastShapePainter->Polygon(Pts(), 0, n, 0, 1, 1, true, BLOCK(mask));
    uint64_t r, g, b, cnt;
    ASSERT_TRUE(RastShapePainter->Get_PolygonAverageColor(r, g, b, cnt, Pts(), 0, n, px.data(), rb, w, h, 3, true));
    uint64_t er = 0, eg = 0, eb = 0, ec = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (!mask.At(x, y)) continue;
        const uint8_t* q = px.data() + size_t(h - 1 - y) * rb + x * 3;
        er += q[0], eg += q[1], eb += q[2], ++ec;
      }
    EXPECT_EQ(cnt, ec);
    EXPECT_EQ(r, er);
    EXPECT_EQ(g, eg);
    EXPECT_EQ(b, eb);
    EXPECT_FALSE(RastShapePainter->Get_PolygonAverageColor(r, g, b, cnt, Pts(), 0, n, px.data(), w, w, h, 1, true));
    EXPECT_EQ(cnt + r + g + b, 0u);
  }
}

TEST(RastShapePaint, PolygonBufferJoinsMovedEdges) {
  // A triangle moved inwards: every pair of moved edges crosses, three points.
  int n = Load({{0, 0}, {100, 0}, {50, 80}});
  int m = -1;
  RastShapePainter->PolygonBuffer(Pts(), n, -5, Pts(), m);  // output may overwrite the input
  EXPECT_EQ(m, 3);
  // A square moved outwards: neighbouring moved edges do not meet, two points per corner.
  n = Load({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  static auto* out = new TConstPoints();
  RastShapePainter->PolygonBuffer(Pts(), n, 2, *out, m);
  EXPECT_EQ(m, 8);
  int keep = 77;
  RastShapePainter->PolygonBuffer(Pts(), 2, 2, *out, keep);
  EXPECT_EQ(keep, 77);
}
