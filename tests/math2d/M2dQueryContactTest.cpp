/*
 * Checks the yes-or-no queries of M2dQueryer: whether strokes, arcs, discs, rectangles, polygons
 * and edit shapes meet, and whether a point lies inside one. A table of small cases fixes the
 * behaviour at the limits, such as bare touching, too few points and pairs that are not computed.
 * Point lists and edit shapes are then tried against one rectangle stored in two layouts, with
 * M2dManager filling and clearing the shapes. The last tests compare random or gridded input with
 * Boost.Geometry, leaving out or tolerating cases that rounding could decide.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "math2d/M2dBoostRef.h"
#include "math2d/M2dChainFixture.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"

namespace {

using BPolygon = bg::model::polygon<BPoint>;

BPoint B(const TFPoint& p) { return BPoint(p.X, p.Y); }

const TDynFPoints kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// Concave: the notch lies above y = 4 and right of x = 4.
const TDynFPoints kEll{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
// The same square from (0, 0) to (10, 10) as kBoxImage. The two differ only in whether the second
// value holds the larger or the smaller y, and queries must answer alike for both.
const TFRect kBoxYUp{0, 10, 10, 0};
const TFRect kBoxImage{0, 0, 10, 10};

// A list owning new TPoint records.
struct TPointListOf {
  TList List;
  explicit TPointListOf(const std::vector<TPoint>& aPoints) {
    // The list holds bare pointers, so the records made here belong to this struct and are freed
    // by its destructor.
    for (const TPoint& p : aPoints) List.Add(new TPoint(p));
  }
  ~TPointListOf() {
    // Get returns an untyped pointer; the cast back to TPoint gives delete the type the record was
    // created with.
    for (int32_t i = 0; i < List.Count(); ++i) delete static_cast<TPoint*>(List.Get(i));
  }
  // A copy would hold the same pointers, and both destructors would delete them.
  TPointListOf(const TPointListOf&) = delete;
  TPointListOf& operator=(const TPointListOf&) = delete;
};

// A shape record cleared at the end of the test.
struct TShape {
  // Value-initialised because the constructor passes the record to Clear_TEditShape, which should
  // not meet indeterminate fields.
  TEditShape S{};
  TShape() { M2dManager->Clear_TEditShape(S); }
  ~TShape() { M2dManager->Clear_TEditShape(S); }
};

// ---- The worked examples and the cases each rule turns on ----

struct TContactCase {
  const char* Name;
  // Wraps the whole call, so queries with different argument lists fit one table and run only when
  // the test body asks for the answer.
  std::function<bool()> Test;
  bool Expected;
};
void PrintTo(const TContactCase& c, std::ostream* os) { *os << c.Name; }

class M2dQueryContactExamples : public testing::TestWithParam<TContactCase> {};

TEST_P(M2dQueryContactExamples, Answer) { EXPECT_EQ(GetParam().Test(), GetParam().Expected); }

// A quarter arc of radius 10 about the origin from (10, 0) counter-clockwise to (0, 10), stroked 2 wide.
bool QuarterArc(TFPoint s, TFPoint e) {
  // The stroke covers the ring from radius 9 to 11 within the first quadrant. The tested line has
  // width 0, so the arc's width alone decides how near it must come.
  return M2dQueryer->Connected_ThickLine2Arc(s, e, 0, {10, 0}, {0, 10}, {0, 0}, oCCW, 2, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Table, M2dQueryContactExamples,
    testing::Values(
        // Two parallel strokes 3 apart: half widths 1 + 2 only touch, 1 + 2.1 overlap.
        TContactCase{"StrokesThatOnlyTouch",
                     [] {
                       // Contact is strict: the half widths add up to 3, which equals the
                       // distance, and the answer is still false.
                       return M2dQueryer->Connected_ThickTwoLines({0, 0}, {10, 0}, 2, {0, 3}, {10, 3}, 4);
                     },
                     false},
        TContactCase{"StrokesThatOverlap",
                     [] {
                       return M2dQueryer->Connected_ThickTwoLines({0, 0}, {10, 0}, 2, {0, 3}, {10, 3}, 4.2);
                     },
                     true},
        // The stroke's edge reaches into the rectangle, but the width widens only the box tests.
        TContactCase{"StrokeAlongRectSideOutside",
                     [] {
                       // The rectangle reaches up to y = 1 and the stroke covers y from 0.5 to
                       // 2.5, yet the answer follows the centre line at y = 1.5, which stays
                       // outside.
                       return M2dQueryer->Intersected_LineRect({-5, 1.5}, {5, 1.5}, {0, 0}, 3, 1, 2);
                     },
                     false},
        TContactCase{"LineThroughRect",
                     [] {
                       return M2dQueryer->Intersected_LineRect({-5, 0}, {5, 0}, {0, 0}, 3, 1, 0);
                     },
                     true},
        TContactCase{"SegmentWhollyInsidePolygon",
                     [] {
                       // The segment meets no edge, so the answer has to come from an end point
                       // lying inside the polygon.
                       return M2dQueryer->Connected_ThickLine2Polygon({1, 1}, {2, 2}, 0, kSquare, nullptr, 0);
                     },
                     true},
        TContactCase{"SegmentCrossingPolygon",
                     [] {
                       // The opposite situation: neither end is inside, so only the edge crossings
                       // at x = 0 and x = 10 can give true.
                       return M2dQueryer->Connected_ThickLine2Polygon({-5, 5}, {15, 5}, 0, kSquare, nullptr, 0);
                     },
                     true},
        // Across the notch of the L: both ends outside, the line meets no edge.
        TContactCase{"SegmentAcrossTheNotch",
                     [] {
                       // The segment runs along x + y = 16, while the corners (10, 4) and (4, 10)
                       // only reach 14. The bounding boxes do overlap, so a box test alone would
                       // answer wrongly.
                       return M2dQueryer->Connected_ThickLine2Polygon({5, 11}, {11, 5}, 0, kEll, nullptr, 0);
                     },
                     false},
        // Both ends outside; the line crosses the closing edge and the inner side of the upright arm.
        TContactCase{"CrossingTheUprightArm",
                     [] {
                       // At y = 5 the arm spans x from 0 to 4. The edge at x = 0 runs from the
                       // last point back to the first, so a loop that forgot the closing edge
                       // would lose one of the crossings.
                       return M2dQueryer->Connected_ThickLine2Polygon({-1, 5}, {5, 5}, 0, kEll, nullptr, 0);
                     },
                     true},
        TContactCase{"PolygonOfTwoPoints",
                     [] {
                       // The segment would cross the line between the two points at (2.5, 2.5),
                       // but fewer than three points do not form a polygon.
                       return M2dQueryer->Connected_ThickLine2Polygon({0, 0}, {5, 5}, 1, {{0, 5}, {5, 0}}, nullptr, 0);
                     },
                     false},
        TContactCase{"StrokeReachesDisc",
                     [] {
                       // Half the width plus the radius is 1 + 2.5 = 3.5, more than the distance
                       // of 3.
                       return M2dQueryer->Connected_ThickLine2Circle({-5, 0}, {5, 0}, 2, {0, 3}, 2.5);
                     },
                     true},
        TContactCase{"StrokeTouchesDisc",
                     [] {
                       // Here the sum is 1 + 2 = 3, exactly the distance, and as with two strokes
                       // a bare touch does not count.
                       return M2dQueryer->Connected_ThickLine2Circle({-5, 0}, {5, 0}, 2, {0, 3}, 2);
                     },
                     false},
        TContactCase{"TwoArcsAreNotComputed",
                     [] {
                       // The two arcs are identical, so a computed answer would be true; the case
                       // fixes that this query reports false regardless.
                       return M2dQueryer->Connected_ThickTwoArcs({10, 0}, {0, 10}, {0, 0}, oCCW, 2, {10, 0}, {0, 10},
                                                                 {0, 0}, oCCW, 2);
                     },
                     false},
        TContactCase{"LineCrossingTheArc",
                     [] {
                       // The ends are about 8.49 and 12.73 from the centre, so the line passes
                       // right through the ring at 45 degrees, within the quarter.
                       return QuarterArc({6, 6}, {9, 9});
                     },
                     true},
        TContactCase{"LineCrossingTheCircleOffTheArc",
                     [] {
                       // The same distances from the centre but at 225 degrees, where the circle
                       // continues and the arc does not.
                       return QuarterArc({-6, -6}, {-9, -9});
                     },
                     false},
        TContactCase{"LineInsideTheRing",
                     [] {
                       // The far end is about 2.83 from the centre, well short of the ring's inner
                       // edge at 9.
                       return QuarterArc({1, 1}, {2, 2});
                     },
                     false},
        TContactCase{"LineFarOutside",
                     [] {
                       return QuarterArc({20, 0}, {20, 10});
                     },
                     false},
        TContactCase{"LineSpanningTheArc",
                     [] {
                       // Both ends are 14 from the centre, beyond the outer edge at 11, but the
                       // midpoint (7, 7) is only about 9.9 away. Testing the end points alone
                       // would miss this contact.
                       return QuarterArc({0, 14}, {14, 0});
                     },
                     true},
        TContactCase{"ChordOffTheArc",
                     [] {
                       // The mirror image of the case before: the midpoint (-7, -7) is just as
                       // near to the centre but lies outside the arc's angles.
                       return QuarterArc({0, -14}, {-14, 0});
                     },
                     false},
        // Radius 1 stroked 6 wide: the ring has no hole, so a line near the centre reaches it.
        TContactCase{"RingThickerThanItsRadius",
                     [] {
                       // Half the stroke is 3, so the inner radius would be 1 - 3 = -2. The line
                       // lies about 0.28 to 0.42 from the centre and must not be taken for one
                       // inside a hole.
                       return M2dQueryer->Connected_ThickLine2Arc({0.2, 0.2}, {0.3, 0.3}, 0, {1, 0}, {0, 1}, {0, 0},
                                                                  oCCW, 6, 1e-9);
                     },
                     true},
        TContactCase{"DiscFarFromRect",
                     [] {
                       return M2dQueryer->IntersectedOrInside_TFRect_Circle(kBoxYUp, {20, 20}, 2);
                     },
                     false},
        TContactCase{"DiscOverRectSide",
                     [] {
                       return M2dQueryer->IntersectedOrInside_TFRect_Circle(kBoxYUp, {11, 5}, 2);
                     },
                     true},
        TContactCase{"DiscInsideRect",
                     [] {
                       // The disc spans 4 to 6 both ways and touches no side, so containment has
                       // to count as well as crossing.
                       return M2dQueryer->IntersectedOrInside_TFRect_Circle(kBoxYUp, {5, 5}, 1);
                     },
                     true},
        TContactCase{"DiscOverRectSideImageOrder",
                     [] {
                       return M2dQueryer->IntersectedOrInside_TFRect_Circle(kBoxImage, {11, 5}, 2);
                     },
                     true},
        // A quick test: near a corner it may answer true for a disc that misses (gap 0.034).
        TContactCase{"DiscNearCornerPasses",
                     [] {
                       // The disc's left edge is at 11 - 1.01 = 9.99 and its lower edge at 9.29,
                       // so its bounding square overlaps the rectangle although the corner (10,
                       // 10) is about 1.044 from the centre.
                       return M2dQueryer->IntersectedOrInside_TFRect_Circle(kBoxYUp, {11, 10.3}, 1.01);
                     },
                     true},
        TContactCase{"IntegerDiscInside",
                     [] {
                       return M2dQueryer->IntersectedOrInside_TRect_Circle({0, 0, 10, 10}, {5, 5}, 1);
                     },
                     true},
        TContactCase{"IntegerDiscOverSide",
                     [] {
                       // The disc's centre is outside, but its left edge at 12 - 3 = 9 is within
                       // the side at x = 10.
                       return M2dQueryer->IntersectedOrInside_TRect_Circle({0, 0, 10, 10}, {12, 5}, 3);
                     },
                     true},
        TContactCase{"IntegerDiscFar",
                     [] {
                       return M2dQueryer->IntersectedOrInside_TRect_Circle({0, 0, 10, 10}, {20, 20}, 3);
                     },
                     false}),
    [](const testing::TestParamInfo<TContactCase>& i) { return std::string(i.param.Name); });

TEST(M2dQueryContactCircle, IntegerBoxBeyondInt32RaisesOverflow) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // The right edge of the disc's box would be the largest int32 plus 1. The query must raise the
  // error, since a wrapped negative edge could give a false answer.
  EXPECT_THROW(M2dQueryer->IntersectedOrInside_TRect_Circle({0, 0, 10, 10}, {kMax, 0}, 1), EIntOverflow);
}

// ---- Point lists against a rectangle: a vertex must lie inside ----

TEST(M2dQueryContactPointList, VertexInsideCountsAndEnclosingRingDoesNot) {
  // Only (5, 5) lies in the box, which shows that a single vertex is enough.
  TFPointListOf corner({{5, 5}, {20, 5}, {20, 20}});
  // This ring covers the whole box, yet none of its vertices is inside, so the query answers
  // false. Callers cannot use it as a full overlap test.
  TFPointListOf around({{-5, -5}, {20, -5}, {20, 20}, {-5, 20}});
  // Both points are inside the box, but two points are no polygon.
  TFPointListOf two({{5, 5}, {6, 6}});
  for (const TFRect& box : {kBoxYUp, kBoxImage}) {
    EXPECT_TRUE(M2dQueryer->IntersectedOrInside_TFRect_Polygon(box, &corner.List, nullptr));
    EXPECT_FALSE(M2dQueryer->IntersectedOrInside_TFRect_Polygon(box, &around.List, nullptr));
    EXPECT_FALSE(M2dQueryer->IntersectedOrInside_TFRect_Polygon(box, &two.List, nullptr));
  }
  EXPECT_FALSE(M2dQueryer->IntersectedOrInside_TFRect_Polygon(kBoxYUp, nullptr, nullptr));
  // A given box that misses the rectangle answers before the points are read.
  const TFRect away{50, 60, 60, 50};
  // The corner list has a vertex inside the rectangle, so false here can only come from the box. A
  // caller who passes a box must therefore keep it in step with the points.
  EXPECT_FALSE(M2dQueryer->IntersectedOrInside_TFRect_Polygon(kBoxYUp, &corner.List, &away));

  // The integer forms repeat the same rules with the same coordinates.
  TPointListOf iCorner({{5, 5}, {20, 5}, {20, 20}}), iAround({{-5, -5}, {20, -5}, {20, 20}, {-5, 20}});
  const TRect rect{0, 0, 10, 10}, iAway{50, 50, 60, 60};
  EXPECT_TRUE(M2dQueryer->IntersectedOrInside_TRect_Polygon(rect, &iCorner.List, nullptr));
  EXPECT_FALSE(M2dQueryer->IntersectedOrInside_TRect_Polygon(rect, &iAround.List, nullptr));
  EXPECT_FALSE(M2dQueryer->IntersectedOrInside_TRect_Polygon(rect, &iCorner.List, &iAway));
  EXPECT_FALSE(M2dQueryer->IntersectedOrInside_TRect_Polygon(rect, nullptr, nullptr));
}

// ---- Edit shapes: their boxes come in both layouts ----

TEST(M2dQueryContactEditShape, ShapesReachTheWidenedRectangleInEitherLayout) {
  TShape circle, rect, polygon, line;
  // The circle's left edge is at 13 - 2 = 11, which is 1 beyond the rectangle.
  M2dManager->Assign_TEditShape(circle.S, TFPoint{13, 5}, 2, "c", nullptr);
  // Starts at x = 12, exactly on the edge of the rectangle once widened by 2, so here touching
  // counts as contact.
  M2dManager->Assign_TEditShape(rect.S, TFRect{12, 2, 14, 8}, esRectangle, "r", nullptr);
  TFPointListOf pts({{11.5, 2}, {16, 2}, {16, 8}});
  M2dManager->Assign_TEditShape(polygon.S, &pts.List, "p", nullptr);
  M2dManager->Assign_TEditShape(line.S, TFPoint{12, 5}, TFPoint{16, 5}, 0.5, "l", nullptr);
  for (const TFRect& box : {kBoxYUp, kBoxImage}) {
    for (TShape* s : {&circle, &rect, &polygon, &line}) {
      // Names the shape in a failure message, which would otherwise not tell which turn of the
      // loop failed.
      SCOPED_TRACE(s->S.esName);
      // Unwidened, the rectangle ends at x = 10 and the nearest shape starts at 11; widened by 2
      // it ends at 12 and reaches all four.
      EXPECT_FALSE(M2dQueryer->IntersectedOrInside_TEditShape(box, s->S, 0));
      EXPECT_TRUE(M2dQueryer->IntersectedOrInside_TEditShape(box, s->S, 2));
    }
  }
}

TEST(M2dQueryContactEditShape, PointInsideOrNearEachKind) {
  TShape point, line, circle, rect, polygon, arc, none;
  M2dManager->Assign_TEditShape_esPoint(point.S, TFPoint{0, 0}, 0.1, "pt", nullptr);
  M2dManager->Assign_TEditShape(line.S, TFPoint{0, 0}, TFPoint{10, 0}, 0.1, "ln", nullptr);
  M2dManager->Assign_TEditShape(circle.S, TFPoint{0, 0}, 2, "ci", nullptr);
  M2dManager->Assign_TEditShape(rect.S, TFRect{0, 0, 10, 4}, esRectangle, "re", nullptr);
  TFPointListOf pts(kEll);
  M2dManager->Assign_TEditShape(polygon.S, &pts.List, "pg", nullptr);
  M2dManager->Assign_TEditShape_Arc(arc.S, TFPoint{10, 0}, TFPoint{0, 10}, TFPoint{0, 0}, oCCW, 1, "ar", nullptr);
  M2dManager->Initial_TEditShape(none.S, esNone);
  // For a point or a line the last argument is a reach, limit included: a distance of 1 passes and
  // 1.1 does not.
  EXPECT_TRUE(M2dQueryer->InSide_TEditShape({0, 1}, point.S, 1));
  EXPECT_FALSE(M2dQueryer->InSide_TEditShape({0, 1.1}, point.S, 1));
  EXPECT_TRUE(M2dQueryer->InSide_TEditShape({5, 1}, line.S, 1));
  EXPECT_FALSE(M2dQueryer->InSide_TEditShape({5, 1.1}, line.S, 1));
  EXPECT_TRUE(M2dQueryer->InSide_TEditShape({0, 2}, circle.S, 0));
  // For a circle the last argument does not help: the point is only 0.1 outside, and a value of 5
  // still gives false. A point on the circle itself counts as inside.
  EXPECT_FALSE(M2dQueryer->InSide_TEditShape({0, 2.1}, circle.S, 5));
  EXPECT_TRUE(M2dQueryer->InSide_TEditShape({5, 3}, rect.S, 0));
  // The rectangle ignores it likewise: the point is 1 beyond the side y = 4.
  EXPECT_FALSE(M2dQueryer->InSide_TEditShape({5, 5}, rect.S, 5));
  EXPECT_TRUE(M2dQueryer->InSide_TEditShape({2, 8}, polygon.S, 0));
  // The point lies in the notch, inside the bounding box but outside the outline.
  EXPECT_FALSE(M2dQueryer->InSide_TEditShape({8, 8}, polygon.S, 0));
  // The point is the arc's own start, yet the answer is false even with 100: arcs do not take part
  // in this query.
  EXPECT_FALSE(M2dQueryer->InSide_TEditShape({10, 0}, arc.S, 100));
  EXPECT_FALSE(M2dQueryer->InSide_TEditShape({0, 0}, none.S, 100));
}

// ---- Against Boost.Geometry on the centre geometries ----

TEST(M2dQueryContactBoost, InsideFormsAgreeWithWithinOnTheEll) {
  BPolygon ell;
  for (const TFPoint& p : kEll) bg::append(ell.outer(), B(p));
  // Boost expects a closed ring in clockwise order by default, while kEll is open and
  // counter-clockwise. Without this step the reference answers could not be relied on.
  bg::correct(ell);
  TChain chain(kEll);
  TFPointListOf list(kEll);
  std::vector<TPoint> ints;
  // The coordinates of kEll are whole numbers, so the casts lose nothing.
  for (const TFPoint& p : kEll) ints.push_back(TPoint{static_cast<int32_t>(p.X), static_cast<int32_t>(p.Y)});
  TPointListOf iList(ints);
  // Half-integer points never lie on the outline.
  for (double x = -1.5; x < 12; x += 1) {
    for (double y = -1.5; y < 12; y += 1) {
      const TFPoint p{x, y};
      // Boost's within leaves out the boundary. The grid avoids the outline, so no rule for points
      // on an edge is tested here.
      const bool within = bg::within(B(p), ell);
      ASSERT_EQ(M2dQueryer->InSide_Polygon(p, kEll), within) << x << "," << y;
      ASSERT_EQ(M2dQueryer->InSide_Polygon_PVecPoint(p, chain.Head, chain.Tail), within);
      ASSERT_EQ(M2dQueryer->InSide_Polygon_TFPointList(p, &list.List), within);
    }
  }
  // The integer form cannot take the half-integer grid, so it gets one point in the upright arm
  // and one in the notch.
  EXPECT_TRUE(M2dQueryer->InSide_Polygon_TPointList({2, 8}, &iList.List));
  EXPECT_FALSE(M2dQueryer->InSide_Polygon_TPointList({8, 8}, &iList.List));
  TFPointListOf two({{0, 0}, {10, 10}});
  EXPECT_FALSE(M2dQueryer->InSide_Polygon_TFPointList({5, 5}, &two.List));
  EXPECT_FALSE(M2dQueryer->InSide_Polygon_TFPointList({5, 5}, nullptr));
  EXPECT_FALSE(M2dQueryer->InSide_Polygon_TPointList({5, 5}, nullptr));
}

TEST(M2dQueryContactBoost, StrokesAgreeWithDistance) {
  std::mt19937 rng(13);
  std::uniform_real_distribution<double> c(-10, 10), w(0, 4);
  // Counts the comparisons really made, at most two a round, so that the skips below cannot
  // quietly empty the test.
  int checked = 0;
  for (int n = 0; n < 2000; ++n) {
    const TFPoint s{c(rng), c(rng)}, e{c(rng), c(rng)}, p{c(rng), c(rng)}, q{c(rng), c(rng)};
    const double wa = w(rng), wb = w(rng);
    const double dDisc = bg::distance(B(p), BSegment(B(s), B(e)));
    const double dLines = bg::distance(BSegment(B(s), B(e)), BSegment(B(p), B(q)));
    // Cases within rounding of the bound are left out.
    if (std::fabs(dDisc - (wa / 2 + wb)) > 1e-9) {
      // wb is the disc's radius here and goes in whole, while in the stroke test below it is a
      // width and is halved.
      ASSERT_EQ(M2dQueryer->Connected_ThickLine2Circle(s, e, wa, p, wb), dDisc < wa / 2 + wb);
      ++checked;
    }
    if (std::fabs(dLines - (wa + wb) / 2) > 1e-9) {
      ASSERT_EQ(M2dQueryer->Connected_ThickTwoLines(s, e, wa, p, q, wb), dLines < (wa + wb) / 2);
      ++checked;
    }
  }
  // Of 4000 possible comparisons, more than 3900 must have run.
  EXPECT_GT(checked, 3900);
}

TEST(M2dQueryContactBoost, LineToPolygonIsTheCentreLineMeetingThePolygonWhateverTheWidth) {
  BPolygon ell;
  for (const TFPoint& p : kEll) bg::append(ell.outer(), B(p));
  bg::correct(ell);
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> c(-4, 14), w(0, 6);
  int hits = 0;
  for (int n = 0; n < 2000; ++n) {
    const TFPoint s{c(rng), c(rng)}, e{c(rng), c(rng)};
    // The polygon is a filled area for Boost, so a segment wholly inside meets it too.
    const bool meets = bg::intersects(BSegment(B(s), B(e)), ell);
    // The width is drawn up to 6 but plays no part in the expected answer, so a query that widened
    // the line would fail here.
    ASSERT_EQ(M2dQueryer->Connected_ThickLine2Polygon(s, e, w(rng), kEll, nullptr, 0), meets);
    hits += meets;
  }
  // The two bounds make sure that both answers occur often; a query returning a constant would
  // have little to fail on otherwise.
  EXPECT_GT(hits, 200);
  EXPECT_LT(hits, 1800);
}

TEST(M2dQueryContactBoost, DiscAgainstRectNeverMissesARealContact) {
  std::mt19937 rng(19);
  std::uniform_real_distribution<double> c(-8, 18), r(0, 5);
  const BBox box(BPoint(0, 0), BPoint(10, 10));
  for (int n = 0; n < 2000; ++n) {
    const TFPoint cxy{c(rng), c(rng)};
    const double rad = r(rng);
    const bool quick = M2dQueryer->IntersectedOrInside_TFRect_Circle(kBoxYUp, cxy, rad);
    // The box is filled, so a centre inside has distance 0. The small margin keeps discs that only
    // graze the box from counting as real contacts.
    const bool touches = bg::distance(B(cxy), box) < rad - 1e-9;
    const bool boxesMeet = cxy.X + rad >= 0 && cxy.X - rad <= 10 && cxy.Y + rad >= 0 && cxy.Y - rad <= 10;
    // The check goes one way for each bound: a real contact must give true, and true requires that
    // the bounding boxes meet. In between, near a corner, both answers are accepted.
    ASSERT_TRUE(quick || !touches);
    ASSERT_TRUE(!quick || boxesMeet);
    EXPECT_EQ(M2dQueryer->IntersectedOrInside_TFRect_Circle(kBoxImage, cxy, rad), quick);
  }
}

}  // namespace
