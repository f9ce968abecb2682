/*
 * Checks the gaps that the Space_ calls of M2dQueryer measure between discs, strokes, rectangles,
 * polygons and polylines. A table of worked cases fixes the value and the two reported points;
 * later tests cover point lists owned by the caller and compare random shapes with Boost.Geometry.
 * The calls measure from edge to edge while Boost gets the bare centre geometry, so a radius or
 * half a stroke width is taken off Boost's distance before comparing. The random tests use fixed
 * seeds, so adding or moving a draw changes the shapes that follow it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <ostream>
#include <random>
#include <string>

#include "math2d/M2dBoostRef.h"
#include "math2d/M2dChainFixture.h"
#include "math2d/M2dQuery.h"

namespace {

// The result expected when there is nothing to measure: a polygon of fewer than three points, an
// empty or null list, or a pair of shapes the library does not compute.
constexpr double kNothing = 2147483647.0;
// Differs from the points the table expects to be written, so a stray write to an output shows up
// as a mismatch.
const TFPoint kUntouched{-77, -77};

// With blClose the first point is repeated at the end, so the closing edge takes part in the
// distance; aPts must then hold at least one point. A polyline passes false and stays open.
BLine Line(const TDynFPoints& aPts, bool blClose) {
  BLine l;
  for (const TFPoint& p : aPts) bg::append(l, BPoint(p.X, p.Y));
  if (blClose) bg::append(l, BPoint(aPts[0].X, aPts[0].Y));
  return l;
}

BPoint B(const TFPoint& p) { return BPoint(p.X, p.Y); }

// ---- The worked examples: value and the two reported points ----

struct TSpaceCase {
  const char* Name;
  // Takes the output pointers as arguments so that one case can run both with real outputs and
  // with nulls.
  std::function<double(TFPoint*, TFPoint*)> Measure;
  double Expected;
  TFPoint A, B;  // kUntouched: the output must not be written
};
// GoogleTest finds this overload by argument type and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const TSpaceCase& c, std::ostream* os) { *os << c.Name; }

class M2dQueryClearanceExamples : public testing::TestWithParam<TSpaceCase> {};

TEST_P(M2dQueryClearanceExamples, ValueAndPoints) {
  const TSpaceCase& c = GetParam();
  // Starting from the sentinel lets the same four comparisons serve both kinds of case: one that
  // expects kUntouched passes only if the call left the points alone.
  TFPoint a = kUntouched, b = kUntouched;
  EXPECT_NEAR(c.Measure(&a, &b), c.Expected, 1e-12);
  EXPECT_NEAR(a.X, c.A.X, 1e-12);
  EXPECT_NEAR(a.Y, c.A.Y, 1e-12);
  EXPECT_NEAR(b.X, c.B.X, 1e-12);
  EXPECT_NEAR(b.Y, c.B.Y, 1e-12);
  // Absent outputs are simply not written.
  EXPECT_NEAR(c.Measure(nullptr, nullptr), c.Expected, 1e-12);
}

const TDynFPoints kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// Lies inside kSquare with margins of 2 on the left, 3 below and 4 on the other two sides, so the
// nearest pair of edges is unambiguous.
const TDynFPoints kInner{{2, 3}, {6, 3}, {6, 6}, {2, 6}};
const TDynFPoints kCrossing{{5, 5}, {15, 5}, {15, 15}, {5, 15}};
const TDynFPoints kElbow{{0, 0}, {10, 0}, {10, 10}};
// Half the diagonal of a square with half sizes 1 and 1: turned by 45 degrees, its right corner
// lies at (kR2, 0).
const double kR2 = std::numbers::sqrt2;

INSTANTIATE_TEST_SUITE_P(
    Table, M2dQueryClearanceExamples,
    testing::Values(
        TSpaceCase{"DiscsApart",
                   [](TFPoint* a, TFPoint* b) {
                     // The centres are 5 apart and both radii come off: 5 - 1 - 1 = 3.
                     return M2dQueryer->Space_CircleToCircle({0, 0}, 1, {5, 0}, 1, a, b);
                   },
                   3,
                   {1, 0},
                   {4, 0}},
        TSpaceCase{"DiscsOverlapping",
                   [](TFPoint* a, TFPoint* b) {
                     // An overlap gives a negative value, 3 - 2 - 2 = -1. The two points have then
                     // passed one another: the first disc's at x = 2, the second's at x = 1.
                     return M2dQueryer->Space_CircleToCircle({0, 0}, 2, {3, 0}, 2, a, b);
                   },
                   -1,
                   {2, 0},
                   {1, 0}},
        TSpaceCase{"DiscAboveStroke",
                   [](TFPoint* a, TFPoint* b) {
                     return M2dQueryer->Space_CircleToThickLine({0, 3}, 1, {-5, 0}, {5, 0}, 2, a, b);
                   },
                   1,
                   {0, 2},
                   {0, 1}},
        TSpaceCase{"ParallelStrokes",
                   [](TFPoint* a, TFPoint* b) {
                     // Half widths 1 and 2 leave 10 - 1 - 2 = 7. The gap is the same all along the
                     // strokes, and the expected points fix the report at x = 0.
                     return M2dQueryer->Space_ThickLineToThickLine({0, 0}, {10, 0}, 2, {0, 10}, {10, 10}, 4, a, b);
                   },
                   7,
                   {0, 1},
                   {0, 8}},
        // Measured to the first of the two nearer long sides, from inside.
        TSpaceCase{"DiscAtRectCentre",
                   [](TFPoint* a, TFPoint* b) {
                     // The sizes 3 and 5 are half sizes, so the sides x = 3 and x = -3 are equally
                     // near and the value is 3 - 1 = 2.
                     return M2dQueryer->Space_CircleToRect({0, 0}, 1, {0, 0}, 3, 5, a, b);
                   },
                   2,
                   {1, 0},
                   {3, 0}},
        TSpaceCase{"StrokeBesideTurnedRect",
                   [](TFPoint* a, TFPoint* b) {
                     // The stroke's near edge is at x = 5 - 1 = 4 and the turned corner at x =
                     // kR2, about 1.414, which leaves about 2.586.
                     return M2dQueryer->Space_ThickLineToRect({5, -5}, {5, 5}, 2, {0, 0}, 1, 1, 45, a, b);
                   },
                   5 - kR2 - 1,
                   {4, 0},
                   {kR2, 0}},
        TSpaceCase{"PolygonOfTwoPoints",
                   [](TFPoint* a, TFPoint* b) {
                     return M2dQueryer->Space_CircleToPolygon({0, 0}, 1, {{5, 0}, {5, 5}}, nullptr, a, b);
                   },
                   kNothing, kUntouched, kUntouched},
        TSpaceCase{"DiscInsidePolygon",
                   [](TFPoint* a, TFPoint* b) {
                     // The distance goes to the outline, not to the filled area, so a disc inside
                     // still has a positive gap: 3 to the side x = 0, less the radius 1.
                     return M2dQueryer->Space_CircleToPolygon({3, 5}, 1, kSquare, nullptr, a, b);
                   },
                   2,
                   {2, 5},
                   {0, 5}},
        // Half the width comes off once: 5 - 1 - 2/2.
        TSpaceCase{"DiscAbovePolyline",
                   [](TFPoint* a, TFPoint* b) {
                     return M2dQueryer->Space_CircleToPolyLine({0, 5}, 1, {{-5, 0}, {5, 0}}, 2, nullptr, a, b);
                   },
                   3,
                   {0, 4},
                   {0, 1}},
        // A polyline is open: the chord from (10, 10) back to (0, 0) is not there.
        TSpaceCase{"PolylineHasNoClosingSegment",
                   [](TFPoint* a, TFPoint* b) {
                     // The disc centre is 8 from both segments, and the first one is reported: 8 -
                     // 1 = 7. A closing chord would pass about 4.24 from the centre and give about
                     // 3.24.
                     return M2dQueryer->Space_CircleToPolyLine({2, 8}, 1, kElbow, 0, nullptr, a, b);
                   },
                   7,
                   {2, 7},
                   {2, 0}},
        TSpaceCase{"PolylineOfOnePointIsADot",
                   [](TFPoint* a, TFPoint* b) {
                     // The dot has half the width as its radius: 5 - 1 - 1 = 3.
                     return M2dQueryer->Space_CircleToPolyLine({5, 0}, 1, {{0, 0}}, 2, nullptr, a, b);
                   },
                   3,
                   {4, 0},
                   {1, 0}},
        TSpaceCase{"EmptyPolyline",
                   [](TFPoint* a, TFPoint* b) {
                     return M2dQueryer->Space_CircleToPolyLine({5, 0}, 1, {}, 2, nullptr, a, b);
                   },
                   kNothing, kUntouched, kUntouched},
        TSpaceCase{"PolygonInsidePolygon",
                   [](TFPoint* a, TFPoint* b) {
                     return M2dQueryer->Space_PolygonToPolygon(kSquare, kInner, nullptr, nullptr, a, b);
                   },
                   2,
                   {0, 3},
                   {2, 3}},
        TSpaceCase{"EmptyPolygon",
                   [](TFPoint* a, TFPoint* b) {
                     return M2dQueryer->Space_PolygonToPolygon(kSquare, {}, nullptr, nullptr, a, b);
                   },
                   kNothing, kUntouched, kUntouched},
        TSpaceCase{"StrokeToPolygonIsNotComputed",
                   [](TFPoint* a, TFPoint* b) {
                     // The stroke starts on a corner of the square, so a real measurement could
                     // not be a large positive number. The case fixes that this pair reports the
                     // nothing value.
                     return M2dQueryer->Space_ThickLineToPolygon({0, 0}, {1, 1}, 1, kSquare, nullptr, a, b);
                   },
                   kNothing, kUntouched, kUntouched},
        TSpaceCase{"StrokeToPolylineIsNotComputed",
                   [](TFPoint* a, TFPoint* b) {
                     return M2dQueryer->Space_ThickLineToPolyLine({0, 0}, {1, 1}, 1, kElbow, 1, nullptr, a, b);
                   },
                   kNothing, kUntouched, kUntouched}),
    [](const testing::TestParamInfo<TSpaceCase>& i) { return std::string(i.param.Name); });

// ---- Point lists: crossing rings and the caller's lists ----

TEST(M2dQueryClearancePolygons, CrossingSquaresTouchAtZeroAndListsKeepTheirItems) {
  TFPointListOf a(kSquare), b(kCrossing);
  TFPoint pa = kUntouched, pb = kUntouched;
  // The outlines cross at (10, 5) and (5, 10). Either is a valid answer, so the test asks only
  // that both outputs name the same point.
  EXPECT_EQ(M2dQueryer->Space_PolygonToPolygon_TFPointList(&a.List, &b.List, nullptr, nullptr, &pa, &pb), 0);
  EXPECT_EQ(pa.X, pb.X);
  EXPECT_EQ(pa.Y, pb.Y);
  // The counts show that the call leaves no extra closing point behind in the caller's lists.
  EXPECT_EQ(a.List.Count(), 4);
  EXPECT_EQ(b.List.Count(), 4);
}

TEST(M2dQueryClearancePolygons, StoredClosedRingMeasuresLikeAnOpenOne) {
  TDynFPoints closed = kInner;
  // Repeating the first point gives the ring a closing edge of zero length, which must not disturb
  // the result of 2.
  closed.push_back(closed[0]);
  TFPointListOf a(kSquare), b(closed);
  EXPECT_EQ(M2dQueryer->Space_PolygonToPolygon_TFPointList(&a.List, &b.List, nullptr, nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(b.List.Count(), 5);
  EXPECT_EQ(M2dQueryer->Space_PolygonToPolygon_TFPointList(&a.List, nullptr, nullptr, nullptr, nullptr, nullptr),
            kNothing);
}

// ---- Against Boost.Geometry on the centre geometries ----

// A random ring of n points about (cx, cy): star-shaped, so simple, with radii in [1, 6].
TDynFPoints RandomRing(std::mt19937& rng, int n, double cx, double cy) {
  std::uniform_real_distribution<double> rad(1, 6);
  TDynFPoints pts;
  for (int i = 0; i < n; ++i) {
    // The angles rise in equal steps and only the radius is random, so the vertices go once round
    // the centre; n = 4 puts them at 0, 90, 180 and 270 degrees.
    const double a = 2 * std::numbers::pi * i / n, r = rad(rng);
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return pts;
}

// Where the measure is a gap (not an overlap) the two points lie that gap apart.
void ExpectPointsSpanTheGap(double aGap, const TFPoint& a, const TFPoint& b) {
  // Overlaps are skipped because a distance cannot be negative: in DiscsOverlapping the points are
  // 1 apart while the value is -1.
  if (aGap > 0) {
    EXPECT_NEAR(std::hypot(a.X - b.X, a.Y - b.Y), aGap, 1e-9);
  }
}

TEST(M2dQueryClearanceBoost, DiscToPolygonAndPolylineAgreeWithDistance) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> c(-15, 15), r(0, 2), w(0, 3);
  for (int n = 0; n < 500; ++n) {
    // Rings have 3 to 11 points and centres within 5 of the origin, while disc centres range to
    // 15, so discs can fall inside as well as outside.
    const TDynFPoints ring = RandomRing(rng, 3 + n % 9, c(rng) / 3, c(rng) / 3);
    const TFPoint cxy{c(rng), c(rng)};
    const double rad = r(rng), width = w(rng);
    TFPoint a, b;
    const double gPolygon = M2dQueryer->Space_CircleToPolygon(cxy, rad, ring, nullptr, &a, &b);
    // The closed line stands for the outline alone, so Boost does not return 0 for a disc centre
    // inside the ring.
    ASSERT_NEAR(gPolygon, bg::distance(B(cxy), Line(ring, true)) - rad, 1e-9);
    ExpectPointsSpanTheGap(gPolygon, a, b);
    // The same points now form an open polyline, which is why the reference is built without its
    // closing edge and half the width comes off too.
    const double gLine = M2dQueryer->Space_CircleToPolyLine(cxy, rad, ring, width, nullptr, &a, &b);
    ASSERT_NEAR(gLine, bg::distance(B(cxy), Line(ring, false)) - rad - width / 2, 1e-9);
    ExpectPointsSpanTheGap(gLine, a, b);
  }
}

// The closed outline of the rectangle (centre, half sizes) turned by aDeg about its centre.
BLine RectOutline(const TFPoint& c, double rx, double ry, double aDeg) {
  const double t = aDeg * std::numbers::pi / 180, cs = std::cos(t), sn = std::sin(t);
  const double corner[5][2] = {{-rx, -ry}, {rx, -ry}, {rx, ry}, {-rx, ry}, {-rx, -ry}};
  BLine l;
  // The usual counter-clockwise rotation about the centre: at 90 degrees the corner offset (rx,
  // ry) becomes (-ry, rx).
  for (const auto& d : corner) bg::append(l, BPoint(c.X + d[0] * cs - d[1] * sn, c.Y + d[0] * sn + d[1] * cs));
  return l;
}

TEST(M2dQueryClearanceBoost, RectanglesAgreeWithDistanceToTheTurnedOutline) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> c(-10, 10), h(0.5, 4), deg(-180, 180), w(0, 2);
  for (int n = 0; n < 500; ++n) {
    const TFPoint rc{c(rng), c(rng)}, s{c(rng), c(rng)}, e{c(rng), c(rng)};
    // One case in five keeps the angle at exactly 0, which a random draw would hardly ever give.
    const double rx = h(rng), ry = h(rng), turn = n % 5 == 0 ? 0 : deg(rng), width = w(rng);
    TFPoint a, b;
    const double gLine = M2dQueryer->Space_ThickLineToRect(s, e, width, rc, rx, ry, turn, &a, &b);
    ASSERT_NEAR(gLine, bg::distance(BSegment(B(s), B(e)), RectOutline(rc, rx, ry, turn)) - width / 2, 1e-9);
    ExpectPointsSpanTheGap(gLine, a, b);
    // This call takes no angle, so the reference outline is unturned. The width serves as the
    // disc's radius here and comes off whole, not halved.
    const double gDisc = M2dQueryer->Space_CircleToRect(s, width, rc, rx, ry, &a, &b);
    ASSERT_NEAR(gDisc, bg::distance(B(s), RectOutline(rc, rx, ry, 0)) - width, 1e-9);
    ExpectPointsSpanTheGap(gDisc, a, b);
  }
}

TEST(M2dQueryClearanceBoost, PolygonToPolygonAgreesWithDistanceBetweenOutlines) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> c(-12, 12);
  for (int n = 0; n < 300; ++n) {
    const TDynFPoints p = RandomRing(rng, 3 + n % 7, c(rng), c(rng));
    const TDynFPoints q = RandomRing(rng, 3 + n % 5, c(rng), c(rng));
    TFPoint a, b;
    const double g = M2dQueryer->Space_PolygonToPolygon(p, q, nullptr, nullptr, &a, &b);
    ASSERT_NEAR(g, bg::distance(Line(p, true), Line(q, true)), 1e-9);
    // Outlines have no thickness, so the gap cannot be negative and the span is checked for
    // crossing rings as well, where it is 0.
    EXPECT_NEAR(std::hypot(a.X - b.X, a.Y - b.Y), g, 1e-9);
    // The right distance alone would not prove the points right, so each must also lie on its own
    // outline.
    EXPECT_NEAR(bg::distance(B(a), Line(p, true)), 0, 1e-9);
    EXPECT_NEAR(bg::distance(B(b), Line(q, true)), 0, 1e-9);
  }
}

}  // namespace
