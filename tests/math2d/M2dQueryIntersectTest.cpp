/*
 * Checks where segments, endless lines, circles and arcs cross, and whether outline items join end
 * to start. Tables fix the kind of contact and the reported points, and a random run on an integer
 * grid compares segment crossings with exact arithmetic. What a miss leaves in the outputs depends
 * on the call: a marker value, the old contents or the ends of the given segment. The tests
 * therefore preset the outputs where that matters, and callers must look at the result or the
 * count first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"

namespace {

// Written to both coordinates when two segments do not meet.
constexpr double kNone = 2147483647.0;

// ---- Segment intersection: classification table ----

struct TSegCase {
  const char* Name;
  // P1 to P2 is the first segment and P3 to P4 the second. The order matters for overlaps, where
  // the reported point is taken from the first one.
  TFPoint P1, P2, P3, P4;
  bool Result;
  TLineIntersectionMode Mode;
  TFPoint At;
};
void PrintTo(const TSegCase& c, std::ostream* os) { *os << c.Name; }

class M2dIntersectSegmentIntersection : public testing::TestWithParam<TSegCase> {};

TEST_P(M2dIntersectSegmentIntersection, ModeAndPoint) {
  const TSegCase& c = GetParam();
  double xc = 0, yc = 0;
  // Set to a value that most cases do not expect, so a call that forgot to write the mode would be
  // noticed.
  TLineIntersectionMode mode = lOverlap;
  EXPECT_EQ(
      M2dQueryer->Intersected_Line(c.P1.X, c.P1.Y, c.P2.X, c.P2.Y, c.P3.X, c.P3.Y, c.P4.X, c.P4.Y, xc, yc, &mode, 1e-8),
      c.Result);
  EXPECT_EQ(mode, c.Mode);
  EXPECT_NEAR(xc, c.At.X, 1e-9);
  EXPECT_NEAR(yc, c.At.Y, 1e-9);
}

// In the three overlap cases the reported point is the end of the first segment: (0, 0)-(4, 0)
// with (1, 0)-(6, 0) gives (4, 0). Collinear segments that share just one end count as a touch.
// The verticals 1e-9 apart are within the tolerance of 1e-8 and are treated as lying on one line.
// A segment of zero length is reported as no intersection even where its point lies on the other
// segment.
INSTANTIATE_TEST_SUITE_P(
    Table, M2dIntersectSegmentIntersection,
    testing::Values(TSegCase{"Crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, lIntersection, {1, 1}},
                    TSegCase{"SharedEndCorner", {0, 0}, {1, 0}, {1, 0}, {1, 5}, true, lTouch, {1, 0}},
                    TSegCase{"CollinearOverlap", {0, 0}, {4, 0}, {1, 0}, {6, 0}, true, lOverlap, {4, 0}},
                    TSegCase{"CollinearSharedEnd", {0, 0}, {4, 0}, {4, 0}, {6, 0}, true, lTouch, {4, 0}},
                    TSegCase{"ZeroLength", {1, 1}, {1, 1}, {0, 0}, {2, 2}, false, lNoIntersection, {kNone, kNone}},
                    TSegCase{"VerticalsWithinEpsilon", {0, 0}, {0, 4}, {1e-9, 2}, {1e-9, 6}, true, lOverlap, {0, 4}},
                    TSegCase{"ParallelOblique", {0, 0}, {2, 2}, {0, 1}, {2, 3}, false, lNoIntersection, {kNone, kNone}},
                    TSegCase{"CollinearOblique", {0, 0}, {4, 4}, {2, 2}, {6, 6}, true, lOverlap, {4, 4}},
                    TSegCase{"VerticalCrossesHorizontal", {1, -1}, {1, 1}, {0, 0}, {3, 0}, true, lIntersection, {1, 0}},
                    TSegCase{"VerticalCrossesOblique", {1, -5}, {1, 5}, {0, 0}, {4, 2}, true, lIntersection, {1, 0.5}},
                    TSegCase{"HorizontalCrossesOblique", {-5, 1}, {5, 1}, {0, 0}, {4, 2}, true, lIntersection, {2, 1}},
                    TSegCase{"ObliqueCrossesVertical", {0, 0}, {4, 2}, {1, -5}, {1, 5}, true, lIntersection, {1, 0.5}},
                    // An end point of one segment on the inside of the other is a touch, whichever way round.
                    TSegCase{"TJunctionOnVertical", {0, -5}, {0, 5}, {0, 0}, {3, 3}, true, lTouch, {0, 0}},
                    TSegCase{"TJunctionOnHorizontal", {-5, 0}, {5, 0}, {0, 0}, {3, 3}, true, lTouch, {0, 0}},
                    TSegCase{"TJunctionOblique", {0, 0}, {4, 4}, {2, 2}, {4, 0}, true, lTouch, {2, 2}},
                    TSegCase{"ObliqueEndOnOblique", {2, 2}, {4, 0}, {0, 0}, {4, 4}, true, lTouch, {2, 2}},
                    TSegCase{"Disjoint", {0, 0}, {1, 1}, {3, 0}, {4, -2}, false, lNoIntersection, {kNone, kNone}}),
    [](const testing::TestParamInfo<TSegCase>& i) { return std::string(i.param.Name); });

TEST(M2dIntersectSegmentIntersection, AbsentModePointerIsAllowed) {
  double xc, yc;
  EXPECT_TRUE(M2dQueryer->Intersected_Line(0, 0, 2, 2, 0, 2, 2, 0, xc, yc, nullptr, 1e-8));
}

// Exact orientation on small integer grids decides whether two segments in general position cross;
// the crossing point is the exact rational one.
TEST(M2dIntersectSegmentIntersection, AgreesWithExactOrientationOnIntegerGrid) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-6, 6);
  auto orient = [](int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
    // The sign of the cross product tells on which side of the line from a to b the point c lies.
    // For (0, 0), (2, 0) and (1, 1) it is 2 * 1 - 0 * 1 = 2, so the result is 1, the left side.
    // Differences on this grid are at most 12, so the integer arithmetic is exact.
    const int64_t v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    return (v > 0) - (v < 0);
  };
  int crossings = 0, checked = 0;
  for (int n = 0; n < 20000; ++n) {
    const int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
    const int x3 = coord(rng), y3 = coord(rng), x4 = coord(rng), y4 = coord(rng);
    const int o1 = orient(x1, y1, x2, y2, x3, y3), o2 = orient(x1, y1, x2, y2, x4, y4);
    const int o3 = orient(x3, y3, x4, y4, x1, y1), o4 = orient(x3, y3, x4, y4, x2, y2);
    // A segment of zero length is dropped here as well, because its orientations are 0.
    if (o1 == 0 || o2 == 0 || o3 == 0 || o4 == 0) continue;  // touches and collinear ones are in the table
    ++checked;
    // Two segments cross properly when the ends of each lie on opposite sides of the other's line.
    // One of the two conditions alone would also accept a segment that merely crosses the other's
    // extension.
    const bool cross = o1 != o2 && o3 != o4;
    double xc, yc;
    TLineIntersectionMode mode;
    ASSERT_EQ(M2dQueryer->Intersected_Line(x1, y1, x2, y2, x3, y3, x4, y4, xc, yc, &mode, 1e-8), cross)
        << x1 << "," << y1 << " " << x2 << "," << y2 << " / " << x3 << "," << y3 << " " << x4 << "," << y4;
    // For pairs that miss, only the return value is checked; the marker coordinates are covered by
    // the table.
    if (!cross) continue;
    ++crossings;
    EXPECT_EQ(mode, lIntersection);
    // The cross product of the two directions. It cannot be 0 here, since parallel segments do not
    // pass the crossing test above.
    const double d = double((x2 - x1) * (y4 - y3) - (y2 - y1) * (x4 - x3));
    // The position of the crossing along the first segment, from 0 to 1. For (0, 0)-(2, 2) and (0,
    // 2)-(2, 0), d is -8 and t is -4 / -8 = 0.5, which gives (1, 1). The numerator and d are whole
    // numbers, so rounding enters only with the division.
    const double t = double((x3 - x1) * (y4 - y3) - (y3 - y1) * (x4 - x3)) / d;
    EXPECT_NEAR(xc, x1 + t * (x2 - x1), 1e-9);
    EXPECT_NEAR(yc, y1 + t * (y2 - y1), 1e-9);
  }
  // Lower limits on both counts, so the comparison cannot pass by having skipped nearly everything
  // or by having met hardly any crossings.
  EXPECT_GT(crossings, 1000);
  EXPECT_GT(checked, 5000);
}

// ---- Infinite lines and circles ----

TEST(M2dIntersectExtendLine, CrossingOfTheLinesBeyondTheSegments) {
  double xc = 0, yc = 0;
  // The lines y = x and x + y = 5 meet at (2.5, 2.5), past the end of the first segment at (1, 1)
  // and of the second at (4, 1).
  ASSERT_TRUE(M2dQueryer->Intersected_ExtendLine(0, 0, 1, 1, 5, 0, 4, 1, xc, yc, nullptr, 1e-8));
  EXPECT_NEAR(xc, 2.5, 1e-12);
  EXPECT_NEAR(yc, 2.5, 1e-12);
}

TEST(M2dIntersectExtendLine, ParallelLinesLeaveTheOutputs) {
  // Unlike the segment query, this one writes no marker on failure, so the 9s must survive both
  // calls.
  double xc = 9, yc = 9;
  EXPECT_FALSE(M2dQueryer->Intersected_ExtendLine(0, 0, 1, 1, 0, 1, 1, 2, xc, yc, nullptr, 1e-8));
  // The first line is given by two equal points and has no direction, which is handled like the
  // parallel case.
  EXPECT_FALSE(M2dQueryer->Intersected_ExtendLine(0, 0, 0, 0, 0, 1, 1, 2, xc, yc, nullptr, 1e-8));
  EXPECT_EQ(xc, 9);
  EXPECT_EQ(yc, 9);
}

struct TCircleCase {
  const char* Name;
  double X1, Y1, R1, X2, Y2, R2;
  // Meet is the answer of the plain test, Points that of the call which computes crossings. They
  // differ for two equal circles, which meet everywhere and so have no particular crossing points.
  bool Meet, Points;
};
void PrintTo(const TCircleCase& c, std::ostream* os) { *os << c.Name; }

class M2dIntersectTwoCircles : public testing::TestWithParam<TCircleCase> {};

TEST_P(M2dIntersectTwoCircles, MeetAndCrossingPointsLieOnBoth) {
  const TCircleCase& c = GetParam();
  EXPECT_EQ(M2dQueryer->Intersected_Circle(c.X1, c.Y1, c.R1, c.X2, c.Y2, c.R2), c.Meet);
  double a = 0, b = 0, p = 0, q = 0;
  ASSERT_EQ(M2dQueryer->Intersected_Circle01(c.X1, c.Y1, c.R1, c.X2, c.Y2, c.R2, a, b, p, q, 1e-8), c.Points);
  if (!c.Points) return;
  // Checking that both points lie on both circles leaves their order open. It also suits touching
  // circles, where the two points fall together.
  for (auto [x, y] : {std::pair{a, b}, std::pair{p, q}}) {
    EXPECT_NEAR(std::hypot(x - c.X1, y - c.Y1), c.R1, 1e-9);
    EXPECT_NEAR(std::hypot(x - c.X2, y - c.Y2), c.R2, 1e-9);
  }
}

// The touching cases sit exactly on the limits: distance 5 = 2 + 3 outside and 2 = 5 - 3 inside.
// At distance 1 the small circle is wholly within the large one, and the query answers no because
// the outlines do not meet.
INSTANTIATE_TEST_SUITE_P(Table, M2dIntersectTwoCircles,
                         testing::Values(TCircleCase{"Crossing", 0, 0, 5, 8, 0, 5, true, true},
                                         TCircleCase{"TouchingOutside", 0, 0, 2, 5, 0, 3, true, true},
                                         TCircleCase{"TouchingInside", 0, 0, 5, 2, 0, 3, true, true},
                                         TCircleCase{"Apart", 0, 0, 1, 5, 0, 1, false, false},
                                         TCircleCase{"OneInsideOther", 0, 0, 5, 1, 0, 1, false, false},
                                         TCircleCase{"ConcentricEqual", 1, 1, 3, 1, 1, 3, true, false}),
                         [](const testing::TestParamInfo<TCircleCase>& i) { return std::string(i.param.Name); });

// ---- Segment and circle ----

struct TLineCircleCase {
  const char* Name;
  TFPoint S, E;
  int32_t Count;
  // Listed in the order met when going from S to E, so turning the segment round swaps them.
  TFPoint First, Second;
};
void PrintTo(const TLineCircleCase& c, std::ostream* os) { *os << c.Name; }

class M2dIntersectLineCircle : public testing::TestWithParam<TLineCircleCase> {};

// Circle of radius 5 about the origin.
TEST_P(M2dIntersectLineCircle, CrossingsWhereTheSegmentReallyMeetsTheCircle) {
  const TLineCircleCase& c = GetParam();
  // No valid count is -1, so the check below also proves that the call writes a count of 0 on a
  // miss.
  int32_t count = -1;
  double x1 = 77, y1 = 77, x2 = 77, y2 = 77;
  EXPECT_EQ(M2dQueryer->Intersected_LineCircle(0, 0, 5, c.S.X, c.S.Y, c.E.X, c.E.Y, count, x1, y1, x2, y2, 1e-8),
            c.Count > 0);
  ASSERT_EQ(count, c.Count);
  // Only as many points are compared as the count reports; the table leaves the others empty.
  if (c.Count >= 1) {
    EXPECT_NEAR(x1, c.First.X, 1e-9);
    EXPECT_NEAR(y1, c.First.Y, 1e-9);
  }
  if (c.Count == 2) {
    EXPECT_NEAR(x2, c.Second.X, 1e-9);
    EXPECT_NEAR(y2, c.Second.Y, 1e-9);
  }
}

// The count covers the segment, not its line: the tangent y = 5 touches at (0, 5), but a segment
// starting at x = 1 gives 0. An end lying exactly on the circle counts. In the row with y = 3 the
// crossings are at x = 4 and -4, since 25 - 9 = 16.
INSTANTIATE_TEST_SUITE_P(Table, M2dIntersectLineCircle,
                         testing::Values(TLineCircleCase{"Through", {-10, 0}, {10, 0}, 2, {-5, 0}, {5, 0}},
                                         TLineCircleCase{"Backwards", {10, 3}, {-10, 3}, 2, {4, 3}, {-4, 3}},
                                         // The nearest point of the segment is its start, inside the circle: the
                                         // crossing is still at (5, 0), not 4 past the start.
                                         TLineCircleCase{"StartInside", {3, 0}, {10, 0}, 1, {5, 0}, {}},
                                         TLineCircleCase{"EndInsideOblique", {-6, -8}, {0, 0}, 1, {-3, -4}, {}},
                                         TLineCircleCase{"Tangent", {-3, 5}, {3, 5}, 1, {0, 5}, {}},
                                         TLineCircleCase{"TangentPointOffSegment", {1, 5}, {3, 5}, 0, {}, {}},
                                         TLineCircleCase{"WhollyInside", {-1, 0}, {1, 0}, 0, {}, {}},
                                         TLineCircleCase{"Outside", {6, -1}, {6, 1}, 0, {}, {}},
                                         TLineCircleCase{"BeforeTheCircle", {-20, 0}, {-10, 0}, 0, {}, {}},
                                         TLineCircleCase{"EndOnCircle", {0, 0}, {5, 0}, 1, {5, 0}, {}}),
                         [](const testing::TestParamInfo<TLineCircleCase>& i) { return std::string(i.param.Name); });

TEST(M2dIntersectLineCircle01, InfiniteLineMeetsAndOnlyPointsOnTheSegmentAreWritten) {
  TFPoint a{77, 77}, b{77, 77};
  // The line meets the circle at x = -5 and 5, both beyond the segment, so the result is true
  // although nothing is written. A true result alone does not make the outputs usable.
  ASSERT_TRUE(M2dQueryer->Intersected_LineCircle01({0, 0}, 5, {-1, 0}, {1, 0}, &a, &b));
  EXPECT_EQ(a.X, 77);
  EXPECT_EQ(b.X, 77);
  ASSERT_TRUE(M2dQueryer->Intersected_LineCircle01({0, 0}, 5, {0, 0}, {10, 0}, &a, &b));
  // Each output belongs to a fixed crossing: the one at x = -5 is off the segment, so a stays as
  // it was, and the one at x = 5 goes to b instead of moving up.
  EXPECT_EQ(a.X, 77);
  EXPECT_NEAR(b.X, 5, 1e-12);
  EXPECT_FALSE(M2dQueryer->Intersected_LineCircle01({0, 0}, 5, {-10, 6}, {10, 6}, &a, &b));
}

// ---- Segment and arc ----

TEST(M2dIntersectLineArc, CrossingsOfTheFlattenedArcInWalkingOrder) {
  // The upper half circle of radius 10 from (10, 0) counter-clockwise to (-10, 0), cut by y = 5.
  int32_t count = 0;
  TFPoint a, b;
  // Kept to show that the call leaves this shared setting as it found it.
  const double mil = MinCurveSegmentMil;
  // The crossings are at x = 8.66 and -8.66, and the one nearer the arc's start comes first even
  // though the segment runs the other way. The arc is replaced by chords, hence the loose 0.05 on
  // x, while y lies on the cutting line itself.
  ASSERT_TRUE(M2dQueryer->Intersected_LineArc({-20, 5}, {20, 5}, {10, 0}, {-10, 0}, {0, 0}, oCCW, count, a, b, false,
                                              false, 1e-8));
  EXPECT_EQ(MinCurveSegmentMil, mil);
  ASSERT_EQ(count, 2);
  EXPECT_NEAR(a.X, std::sqrt(75.0), 0.05);
  EXPECT_NEAR(b.X, -std::sqrt(75.0), 0.05);
  EXPECT_NEAR(a.Y, 5, 1e-9);

  // With both flags true only one crossing remains: the one at x = -8.66, reported second before,
  // now arrives in a.
  ASSERT_TRUE(M2dQueryer->Intersected_LineArc({-20, 5}, {20, 5}, {10, 0}, {-10, 0}, {0, 0}, oCCW, count, a, b, true,
                                              true, 1e-8));
  EXPECT_EQ(count, 1);
  EXPECT_NEAR(a.X, -std::sqrt(75.0), 0.05);
  EXPECT_EQ(b.X, 20);  // untouched: still the segment's end
}

TEST(M2dIntersectLineArc, MissingSegmentKeepsItsEndsInTheOutputs) {
  int32_t count = 9;
  TFPoint a, b;
  // The segment passes below the half circle, through the part of the full circle that the arc
  // leaves out.
  EXPECT_FALSE(M2dQueryer->Intersected_LineArc({-20, -5}, {20, -5}, {10, 0}, {-10, 0}, {0, 0}, oCCW, count, a, b, false,
                                               false, 1e-8));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(a.X, -20);
  EXPECT_EQ(b.X, 20);
}

TEST(M2dIntersectTwoArcs, NeverReportsACrossing) {
  int32_t count = 5;
  TFPoint a{1, 1}, b{2, 2};
  // The arcs do meet, near (-9.68, 2.5): both have radius 10, with centres 5 apart. The query
  // still answers false and leaves the count and points alone, so false does not mean that two
  // arcs are clear of one another.
  EXPECT_FALSE(M2dQueryer->Intersected_TwoArcs({10, 0}, {-10, 0}, {0, 0}, oCCW, {0, -5}, {0, 15}, {0, 5}, oCW, count, a,
                                               b, false, 1e-8));
  EXPECT_EQ(count, 5);
  EXPECT_EQ(a.X, 1);
}

// ---- Outline continuity ----

TEST(M2dIntersectTailHead, LinesJoinEndToStart) {
  TFLine tail{}, head{};
  tail.x2 = 3;
  tail.y2 = 4;
  head.x1 = 3;
  // A gap of 1e-9 still counts as joined; the call takes no tolerance from the caller.
  head.y1 = 4 + 1e-9;
  TFPoint t, h;
  EXPECT_TRUE(M2dQueryer->IsTailHeadConnected_TFLine(&tail, &head, t, h));
  EXPECT_EQ(t.Y, 4);
  EXPECT_FALSE(M2dQueryer->IsTailHeadConnected_TFLine(&tail, nullptr, t, h));
  // The line ends at (3, 4) and starts at (0, 0), so it does not join itself.
  EXPECT_FALSE(M2dQueryer->IsTailHeadConnected_TFLine(&tail, &tail, t, h));
}

TEST(M2dIntersectTailHead, OutlineItemsUseLastPointOrArcEnd) {
  TFLineArc pts{}, arc{};
  pts.laType = laPts;
  // The count picks the end of the item: with 2 points it is laPoints[1], which is where the arc
  // starts.
  pts.laPtNum = 2;
  pts.laPoints[0] = {0, 0};
  pts.laPoints[1] = {5, 5};
  arc.laType = laArc;
  arc.laArcSXY = {5, 5};
  arc.laArcEXY = {9, 9};
  TFPoint t, h;
  EXPECT_TRUE(M2dQueryer->IsTailHeadConnected_TFLineArc(&pts, &arc, t, h));
  // Swapped round, the arc's end (9, 9) is compared with the first point (0, 0). The answer is
  // false, but both points are still handed back.
  EXPECT_FALSE(M2dQueryer->IsTailHeadConnected_TFLineArc(&arc, &pts, t, h));
  EXPECT_EQ(t.X, 9);
  EXPECT_EQ(h.X, 0);
  // A count of 4 would make laPoints[3] the last point; the call must raise ERangeError instead of
  // answering.
  pts.laPtNum = 4;
  EXPECT_THROW(M2dQueryer->IsTailHeadConnected_TFLineArc(&pts, &arc, t, h), ERangeError);
}

}  // namespace
