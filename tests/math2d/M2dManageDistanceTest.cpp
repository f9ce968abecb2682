/*
 * Checks the distance functions for segments, polygon outlines and arcs, together with the nearest
 * points they report, and then the bounding box of a stroked arc. Small cases with known answers
 * fix ties, open and closed polygons and degenerate input; random cases are compared with Boost.
 * Where a nearest point is returned, it is also checked to be exactly as far away as the reported
 * distance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "math2d/M2dBoostRef.h"
#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"

namespace {

// The distance expected when there is nothing to measure, such as an empty polygon or an arc
// without radius. Callers have to test for it before using the nearest point.
constexpr double kNothing = 2147483647.0;

// Builds a linestring, not a Boost polygon, because Boost gives distance 0 for a point inside a
// polygon, while the functions tested here measure to the border. Needs at least one vertex, since
// the first one is repeated to close the ring.
BLine ClosedOutline(const TDynFPoints& aPts) {
  BLine l;
  for (const TFPoint& p : aPts) bg::append(l, BPoint(p.X, p.Y));
  bg::append(l, BPoint(aPts[0].X, aPts[0].Y));
  return l;
}

// ---- Segment to segment ----

TEST(M2dDistanceL2L, CrossingGivesZeroAndTheCrossingInBothOutputs) {
  double xa, ya, xb, yb, d = -1;
  M2dManager->DistanceL2L(0, 0, 2, 2, 0, 2, 2, 0, xa, ya, xb, yb, d);
  EXPECT_EQ(d, 0);
  EXPECT_DOUBLE_EQ(xa, 1);
  EXPECT_DOUBLE_EQ(yb, 1);
}

TEST(M2dDistanceL2L, ParallelTieKeepsTheFirstCandidate) {
  double xa, ya, xb, yb, d;
  // Facing points along both segments are 5 apart, so many answers are equally good. The expected
  // pair (0, 0) and (0, 5) pins the order in which candidates are tried and that a later equal one
  // does not replace it.
  M2dManager->DistanceL2L(0, 0, 10, 0, 0, 5, 10, 5, xa, ya, xb, yb, d);
  EXPECT_EQ(d, 5);
  EXPECT_EQ(xa, 0);
  EXPECT_EQ(ya, 0);
  EXPECT_EQ(xb, 0);
  EXPECT_EQ(yb, 5);
}

TEST(M2dDistanceL2L, AgreesWithBoostOnRandomSegments) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> c(-10, 10);
  for (int n = 0; n < 2000; ++n) {
    const double x1 = c(rng), y1 = c(rng), x2 = c(rng), y2 = c(rng), x3 = c(rng), y3 = c(rng), x4 = c(rng), y4 = c(rng);
    double xa, ya, xb, yb, d;
    M2dManager->DistanceL2L(x1, y1, x2, y2, x3, y3, x4, y4, xa, ya, xb, yb, d);
    const BSegment a({x1, y1}, {x2, y2}), b({x3, y3}, {x4, y4});
    ASSERT_NEAR(d, bg::distance(a, b), 1e-9);
    // The reported points lie on their segments and are that far apart.
    EXPECT_NEAR(std::hypot(xa - xb, ya - yb), d, 1e-9);
    EXPECT_NEAR(bg::distance(BPoint(xa, ya), a), 0, 1e-9);
    EXPECT_NEAR(bg::distance(BPoint(xb, yb), b), 0, 1e-9);
  }
}

// ---- Point and segment to polygon ----

TEST(M2dDistanceP2Polygon, SquareOpenOrClosedAndTheArrayStays) {
  TDynFPoints square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const TDynFPoints before = square;
  double d = 0;
  TFPoint at{};
  // The centre of the square is 5 from each side; being inside does not make the distance 0.
  M2dManager->DistanceP2Polygon(5, 5, square, d, &at);
  EXPECT_EQ(d, 5);
  M2dManager->DistanceP2Polygon(-1, 5, square, d, &at);  // nearest on the closing edge
  EXPECT_EQ(d, 1);
  EXPECT_EQ(at.X, 0);
  EXPECT_EQ(at.Y, 5);
  // Repeating the first vertex adds an edge without length, which must not change the result.
  square.push_back(square[0]);
  M2dManager->DistanceP2Polygon(-1, 5, square, d, &at);
  EXPECT_EQ(d, 1);
  square.pop_back();
  // One vertex was added and one removed, so the sizes agree just when the calls left no extra
  // closing vertex behind.
  EXPECT_EQ(square.size(), before.size());
}

TEST(M2dDistanceP2Polygon, EmptyAndSingleVertex) {
  TFPoint at{7, 7};
  double d = 0;
  M2dManager->DistanceP2Polygon(1, 1, {}, d, &at);
  EXPECT_EQ(d, kNothing);
  M2dManager->DistanceP2Polygon(0, 0, {{3, 4}}, d, &at);
  EXPECT_EQ(d, 5);
  EXPECT_EQ(at.X, 7);  // not written for one vertex
  M2dManager->DistanceL2Polygon(0, 0, 10, 0, {}, d, &at, &at);
  EXPECT_EQ(d, kNothing);
  TFPoint onLine{};
  M2dManager->DistanceL2Polygon(0, 0, 10, 0, {{3, 4}}, d, &onLine, &at);
  // The vertex (3, 4) drops straight onto the segment at (3, 0), giving distance 4.
  EXPECT_EQ(d, 4);
  EXPECT_EQ(onLine.X, 3);
}

TEST(M2dDistancePolygon, AgreesWithBoostOnRandomRings) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> c(-10, 10);
  for (int n = 0; n < 300; ++n) {
    TDynFPoints ring;
    // Rings have 3 to 8 vertices and may cross themselves, which does no harm as just the outline
    // is measured.
    for (int k = 0; k < 3 + n % 6; ++k) ring.push_back({c(rng), c(rng)});
    const BLine outline = ClosedOutline(ring);
    const double px = c(rng), py = c(rng), qx = c(rng), qy = c(rng);
    double d;
    TFPoint at{}, onLine{};
    M2dManager->DistanceP2Polygon(px, py, ring, d, &at);
    ASSERT_NEAR(d, bg::distance(BPoint(px, py), outline), 1e-9);
    EXPECT_NEAR(std::hypot(at.X - px, at.Y - py), d, 1e-9);
    M2dManager->DistanceL2Polygon(px, py, qx, qy, ring, d, &onLine, &at);
    ASSERT_NEAR(d, bg::distance(BSegment({px, py}, {qx, qy}), outline), 1e-9);
    EXPECT_NEAR(std::hypot(at.X - onLine.X, at.Y - onLine.Y), d, 1e-9);
  }
}

// ---- Point to arc ----

TEST(M2dDistanceP2Arc, RadialDistanceInsideTheSweepEndPointOutside) {
  // Quarter circle of radius 10 from (10, 0) to (0, 10).
  double d = 0;
  TFPoint at{};
  // The arc is measured along chords, which may lie inside the circle by the chord height, so
  // radial results get this tolerance.
  const double tol = 2 * ArcChordHeightTol;
  M2dManager->DistanceP2Arc(30, 30, {10, 0}, {0, 10}, {0, 0}, oCCW, d, &at);
  EXPECT_NEAR(d, std::hypot(30, 30) - 10, tol);
  // The nearest point lies on a chord: within the chord height of the circle, d away from the point.
  EXPECT_NEAR(std::hypot(at.X, at.Y), 10, tol);
  EXPECT_NEAR(std::hypot(30 - at.X, 30 - at.Y), d, 1e-12);
  M2dManager->DistanceP2Arc(1, 1, {10, 0}, {0, 10}, {0, 0}, oCCW, d, &at);
  EXPECT_NEAR(d, 10 - std::sqrt(2.0), tol);
  // The point lies outside the sweep, so the start point (10, 0) is nearest. End points are on the
  // chords themselves, which allows the much tighter bound.
  M2dManager->DistanceP2Arc(10, -5, {10, 0}, {0, 10}, {0, 0}, oCCW, d, &at);  // beyond the start
  EXPECT_NEAR(d, 5, 1e-12);
  EXPECT_EQ(at.X, 10);
  // The long way round (clockwise) passes below: (0, -10) is on it.
  M2dManager->DistanceP2Arc(0, -12, {10, 0}, {0, 10}, {0, 0}, oCW, d, &at);
  EXPECT_NEAR(d, 2, tol);
}

TEST(M2dDistanceP2Arc, DegenerateArcMeasuresNothing) {
  double d = 0;
  TFPoint at{4, 4};
  // Start, end and centre coincide, so there is no radius; the nearest point is left unwritten.
  M2dManager->DistanceP2Arc(1, 1, {0, 0}, {0, 0}, {0, 0}, oCCW, d, &at);
  EXPECT_EQ(d, kNothing);
  EXPECT_EQ(at.X, 4);
}

// ---- Box of a stroked arc ----

TEST(M2dArcBox, QuarterFullCircleAndDegenerate) {
  double a, b, c, d;
  const double mil = MinCurveSegmentMil;
  EXPECT_TRUE(M2dQueryer->GetMinMax_Arc({10, 0}, {0, 10}, {0, 0}, oCCW, 2, a, b, c, d));
  EXPECT_EQ(MinCurveSegmentMil, mil);
  // A stroke of width 2 adds 1 on each side, turning 0..10 into -1..11.
  EXPECT_DOUBLE_EQ(a, -1);
  EXPECT_DOUBLE_EQ(b, -1);
  EXPECT_DOUBLE_EQ(c, 11);
  EXPECT_DOUBLE_EQ(d, 11);
  // Equal start and end points mean a full circle. The radius is hypot(3, 4) = 5, so X starts at
  // 10 - 5 and Y ends at 0 + 5.
  EXPECT_TRUE(M2dQueryer->GetMinMax_Arc({13, 4}, {13, 4}, {10, 0}, oCW, 0, a, b, c, d));
  EXPECT_EQ(a, 5);
  EXPECT_EQ(d, 5);
  // The start point lies on the centre, so the radius is 0 and no box is given.
  EXPECT_FALSE(M2dQueryer->GetMinMax_Arc({1, 1}, {5, 5}, {1, 1}, oCCW, 0, a, b, c, d));
}

}  // namespace
