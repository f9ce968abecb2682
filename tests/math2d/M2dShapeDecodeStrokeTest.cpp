/*
 * Checks the outlines that the shared M2dShapeDecoder writes for lines, rectangles and arcs
 * stroked with round, square and rectangular pens. A typical test lets the decoder fill a TOutline
 * from index 3, then reads the points back relative to that index and compares corners, extents
 * and signed area with values worked out by hand. A positive area also proves counter-clockwise
 * winding, so one comparison covers size and direction. Round-pen lines are measured against a
 * Boost.Geometry buffer as well, and degenerate input is pinned by the count it yields or leaves
 * alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <vector>

#include "math2d/M2dBoostRef.h"
#include "math2d/M2dQuery.h"
#include "math2d/M2dShapeDecode.h"

namespace {

using BRing = bg::model::polygon<BPoint, false>;  // counter-clockwise

constexpr double kPi = std::numbers::pi;

// An outline written into a buffer of its own, with a guard point before it that must stay.
struct TOutline {
  // The three slots before kStart, like the unwritten tail, hold -999, a coordinate far outside
  // the shapes drawn here, so a stray write shows.
  std::vector<TFPoint> Buffer = std::vector<TFPoint>(20000, TFPoint{-999, -999});
  int32_t Num = -1;
  static constexpr int32_t kStart = 3;
  TOpenArray<TFPoint> Out() { return TOpenArray<TFPoint>(Buffer); }
  // Needs a Num of at least 0: the initial -1 would put the end of the range before its beginning.
  std::vector<TFPoint> Points() const { return {Buffer.begin() + kStart, Buffer.begin() + kStart + Num}; }
  TFPoint operator[](int32_t i) const { return Buffer[size_t(kStart + i)]; }
  TFPoint Last() const { return (*this)[Num - 1]; }
};

// Shoelace sum, positive for counter-clockwise points with y up. The index wraps, so the ring may
// be open or closed: a repeated closing point adds a.X * b.Y - b.X * a.Y = 0. An empty list gives
// 0.
double SignedArea(const std::vector<TFPoint>& p) {
  double s = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const TFPoint& a = p[i];
    const TFPoint& b = p[(i + 1) % p.size()];
    s += a.X * b.Y - b.X * a.Y;
  }
  return s / 2;
}

BRing ToRing(const std::vector<TFPoint>& p) {
  BRing r;
  for (const TFPoint& q : p) bg::append(r.outer(), BPoint(q.X, q.Y));
  // Closes the ring and turns it to the declared winding. A wrong direction is therefore hidden
  // from whoever uses the result, and has to be caught by the sign of SignedArea.
  bg::correct(r);
  return r;
}

// Compares each coordinate on its own, not the distance. A tol of 0 demands identical values,
// which suits outlines expected to come from the same computation.
void ExpectPoint(const TFPoint& a, double x, double y, double tol = 1e-9) {
  EXPECT_NEAR(a.X, x, tol);
  EXPECT_NEAR(a.Y, y, tol);
}

// ---- Round pen ----

TEST(M2dStrokeRoundLine, StadiumAlongTheSegment) {
  TOutline o;
  // Width 2 means a radius of 1, so the stadium spans x from -1 to 11 and y from -1 to 1. The
  // outline starts and closes at the tip beyond the segment's end.
  M2dShapeDecoder->RndLineToPolygon(0, 0, 10, 0, 2, o.Out(), o.Num, nullptr, TOutline::kStart);
  ASSERT_GT(o.Num, 8);
  EXPECT_EQ(o.Buffer[TOutline::kStart - 1].X, -999);
  ExpectPoint(o[0], 11, 0);
  ExpectPoint(o.Last(), 11, 0);
  int leftTwice = 0;
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (int32_t i = 0; i < o.Num; ++i) {
    minX = std::fmin(minX, o[i].X), maxX = std::fmax(maxX, o[i].X);
    minY = std::fmin(minY, o[i].Y), maxY = std::fmax(maxY, o[i].Y);
    // Only the tip (-1, 0) has x = -1 on this outline, so a neighbouring pair there means the tip
    // is stored twice in a row. Exactly one such pair is expected.
    if (i > 0 && std::fabs(o[i].X + 1) < 1e-12 && std::fabs(o[i - 1].X + 1) < 1e-12) ++leftTwice;
  }
  EXPECT_EQ(leftTwice, 1);
  EXPECT_NEAR(minX, -1, 1e-12);
  EXPECT_NEAR(maxX, 11, 1e-12);
  EXPECT_NEAR(minY, -1, 1e-12);
  EXPECT_NEAR(maxY, 1, 1e-12);
  // 2rL + pi r^2, less what the chords cut off.
  const double area = SignedArea(o.Points());
  // The bound is strict because chords of a convex curve can only lose area: 2 * 1 * 10 + pi is
  // the limit, not a reachable value.
  EXPECT_LT(area, 20 + kPi);
  EXPECT_GT(area, 20 + kPi - 0.01);
}

TEST(M2dStrokeRoundLine, EqualEndsGiveTheCircle) {
  TOutline o, c;
  M2dShapeDecoder->RndLineToPolygon(2, 3, 2, 3, 4, o.Out(), o.Num, nullptr, TOutline::kStart);
  // Width 4 corresponds to radius 2. The start index comes before the start-direction pointer
  // here, while RndLineToPolygon takes it last.
  M2dShapeDecoder->CircleToPolygon(2, 3, 2, c.Out(), c.Num, TOutline::kStart, nullptr, oCCW);
  ASSERT_EQ(o.Num, c.Num);
  for (int32_t i = 0; i < o.Num; ++i) ExpectPoint(o[i], c[i].X, c[i].Y, 0);
}

struct TBufferCase {
  // Becomes the suffix of the generated test name, so it must be unique within the table and made
  // of letters and digits.
  const char* Name;
  TFPoint S, E;
  double W;
};
// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const TBufferCase& c, std::ostream* os) { *os << c.Name; }

class M2dStrokeRoundLineBoost : public testing::TestWithParam<TBufferCase> {};

// The stadium against Boost.Geometry: every vertex lies on the pen's rim (distance w/2 from the
// segment), and the area matches the round-ended buffer of the segment up to the chords of the ends.
TEST_P(M2dStrokeRoundLineBoost, MatchesBufferOfTheSegment) {
  const TBufferCase& c = GetParam();
  TOutline o;
  M2dShapeDecoder->RndLineToPolygon(c.S.X, c.S.Y, c.E.X, c.E.Y, c.W, o.Out(), o.Num, nullptr, TOutline::kStart);
  ASSERT_GT(o.Num, 8);
  const bg::model::segment<BPoint> seg(BPoint(c.S.X, c.S.Y), BPoint(c.E.X, c.E.Y));
  // One distance serves both parts of the outline: on the sides it is measured to the segment's
  // interior, on the caps to its nearer end.
  for (int32_t i = 0; i < o.Num; ++i) EXPECT_NEAR(bg::distance(BPoint(o[i].X, o[i].Y), seg), c.W / 2, 1e-9) << i;
  BLine line;
  bg::append(line, BPoint(c.S.X, c.S.Y));
  bg::append(line, BPoint(c.E.X, c.E.Y));
  bg::model::multi_polygon<BRing> ref;
  bg::buffer(line, ref, bg::strategy::buffer::distance_symmetric<double>(c.W / 2),
             bg::strategy::buffer::side_straight(), bg::strategy::buffer::join_round(720),
             bg::strategy::buffer::end_round(720), bg::strategy::buffer::point_circle(720));
  const double ours = SignedArea(o.Points());  // positive: counter-clockwise
  // The tolerance is relative, 0.1 %. For Oblique the length is sqrt(61) = 7.81, so the area is
  // about 7.81 * 1.5 + pi * 0.75^2 = 13.48 and may differ by about 0.013.
  EXPECT_NEAR(ours, bg::area(ref), 1e-3 * bg::area(ref));
  // ToRing has already settled winding and closure, so what remains to be tested is the shape
  // itself, such as sides that cross.
  EXPECT_TRUE(bg::is_valid(ToRing(o.Points())));
}

// Short is a segment of length 0.14 under a pen of width 2, where the two caps make up nearly the
// whole outline.
INSTANTIATE_TEST_SUITE_P(Table, M2dStrokeRoundLineBoost,
                         testing::Values(TBufferCase{"Oblique", {1, 2}, {7, -3}, 1.5},
                                         TBufferCase{"Backwards", {5, 5}, {-4, 1}, 3},
                                         TBufferCase{"Vertical", {0, 0}, {0, -8}, 0.5},
                                         TBufferCase{"Short", {0, 0}, {0.1, 0.1}, 2}),
                         [](const testing::TestParamInfo<TBufferCase>& i) { return std::string(i.param.Name); });

// ---- Square pens ----

struct TSquareCase {
  const char* Name;
  bool Extend;
  TFPoint S, E;
  double W;
  // Expected corners in output order, so the starting corner and the winding are tested along with
  // the positions.
  TFPoint P[4];
};
void PrintTo(const TSquareCase& c, std::ostream* os) { *os << c.Name; }

class M2dStrokeSquareLine : public testing::TestWithParam<TSquareCase> {};

TEST_P(M2dStrokeSquareLine, FourCorners) {
  const TSquareCase& c = GetParam();
  TOutline o;
  if (c.Extend)
    M2dShapeDecoder->SqrLineToPolygon_Extend(c.S.X, c.S.Y, c.E.X, c.E.Y, c.W, o.Out(), o.Num, TOutline::kStart);
  else
    M2dShapeDecoder->SqrLineToPolygon_NoExtend(c.S.X, c.S.Y, c.E.X, c.E.Y, c.W, o.Out(), o.Num, TOutline::kStart);
  ASSERT_EQ(o.Num, 4);
  for (int i = 0; i < 4; ++i) ExpectPoint(o[i], c.P[i].X, c.P[i].Y, 1e-12);
}

// For (0, 0) to (3, 4) the direction is (0.6, 0.8) and half the width is 1. The flat corners at
// the start are (0, 0) plus and minus (-0.8, 0.6); extending first moves the start back to (-0.6,
// -0.8), which gives (-1.4, -0.2) and (0.2, -1.4). Lines parallel to an axis begin at the
// lower-left corner and run counter-clockwise even when drawn downwards, and a single point
// becomes a square of the pen's width.
INSTANTIATE_TEST_SUITE_P(
    Table, M2dStrokeSquareLine,
    testing::Values(
        TSquareCase{"ExtendHorizontal", true, {0, 0}, {10, 0}, 2, {{-1, -1}, {11, -1}, {11, 1}, {-1, 1}}},
        TSquareCase{"FlatHorizontal", false, {0, 0}, {10, 0}, 2, {{0, -1}, {10, -1}, {10, 1}, {0, 1}}},
        TSquareCase{"ExtendOblique", true, {0, 0}, {3, 4}, 2, {{-1.4, -0.2}, {0.2, -1.4}, {4.4, 4.2}, {2.8, 5.4}}},
        TSquareCase{"FlatOblique", false, {0, 0}, {3, 4}, 2, {{-0.8, 0.6}, {0.8, -0.6}, {3.8, 3.4}, {2.2, 4.6}}},
        // Reversed: the same corners, clockwise.
        TSquareCase{
            "FlatObliqueReversed", false, {3, 4}, {0, 0}, 2, {{2.2, 4.6}, {3.8, 3.4}, {0.8, -0.6}, {-0.8, 0.6}}},
        TSquareCase{"ExtendVerticalDown", true, {2, 5}, {2, 1}, 2, {{1, 0}, {3, 0}, {3, 6}, {1, 6}}},
        TSquareCase{"FlatVertical", false, {2, 5}, {2, 1}, 2, {{1, 1}, {3, 1}, {3, 5}, {1, 5}}},
        TSquareCase{"SinglePointFlat", false, {2, 2}, {2, 2}, 2, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}}),
    [](const testing::TestParamInfo<TSquareCase>& i) { return std::string(i.param.Name); });

// ---- Rectangular pen ----

struct TRectPenCase {
  const char* Name;
  TFPoint E;  // from (0, 0), pen 2 x 4
  // Points 0 and 3 of the hexagon, which lie opposite each other.
  TFPoint First, Fourth;
};
void PrintTo(const TRectPenCase& c, std::ostream* os) { *os << c.Name; }

class M2dStrokeRectLine : public testing::TestWithParam<TRectPenCase> {};

TEST_P(M2dStrokeRectLine, SweptHexagonCounterClockwise) {
  const TRectPenCase& c = GetParam();
  TOutline o;
  M2dShapeDecoder->RectLineToPolygon(0, 0, c.E.X, c.E.Y, 2, 4, o.Out(), o.Num, TOutline::kStart);
  ASSERT_EQ(o.Num, 6);
  ExpectPoint(o[0], c.First.X, c.First.Y);
  ExpectPoint(o[3], c.Fourth.X, c.Fourth.Y);
  // The swept area: the pen rectangle plus the band it sweeps.
  const double area = SignedArea(o.Points());
  // For (6, 3) this is 8 + 2 * 3 + 4 * 6 = 38. With zero length just the pen's 8 remains, though
  // six points are still required.
  EXPECT_NEAR(area, 8 + 2 * std::fabs(c.E.Y) + 4 * std::fabs(c.E.X), 1e-9);
}

// The first point is a pen corner at the start, the fourth the opposite corner at the end. Towards
// (6, 3) these are (1, -2) and (6 - 1, 3 + 2) = (5, 5).
INSTANTIATE_TEST_SUITE_P(Table, M2dStrokeRectLine,
                         testing::Values(TRectPenCase{"FirstQuadrant", {6, 3}, {1, -2}, {5, 5}},
                                         TRectPenCase{"SecondQuadrant", {-6, 3}, {1, 2}, {-7, 1}},
                                         TRectPenCase{"ThirdQuadrant", {-6, -3}, {-1, 2}, {-5, -5}},
                                         TRectPenCase{"FourthQuadrant", {6, -3}, {-1, -2}, {7, -1}},
                                         TRectPenCase{"ZeroLength", {0, 0}, {1, -2}, {-1, 2}}),
                         [](const testing::TestParamInfo<TRectPenCase>& i) { return std::string(i.param.Name); });

TEST(M2dStrokeRectLine, DegeneratePens) {
  TOutline o, r;
  // A pen of height 0 must give exactly the round-pen outline of width 3.
  M2dShapeDecoder->RectLineToPolygon(0, 0, 5, 1, 3, 0, o.Out(), o.Num, TOutline::kStart);
  M2dShapeDecoder->RndLineToPolygon(0, 0, 5, 1, 3, r.Out(), r.Num, nullptr, TOutline::kStart);
  ASSERT_EQ(o.Num, r.Num);
  for (int32_t i = 0; i < o.Num; ++i) ExpectPoint(o[i], r[i].X, r[i].Y, 0);
  // With pen width 0 the call returns without touching the count, so a preset value has to
  // survive. Callers can't rely on receiving 0.
  int32_t kept = 42;
  M2dShapeDecoder->RectLineToPolygon(0, 0, 5, 1, 0, 3, o.Out(), kept, TOutline::kStart);
  EXPECT_EQ(kept, 42);
}

// ---- Rectangles ----

TEST(M2dStrokeRect, SquareCornersTurnedAboutTheCentre) {
  TOutline o;
  // The sizes are half sides: before turning, the lower-left corner is (1 - 2, 1 - 1) = (-1, 0).
  M2dShapeDecoder->SqrRectToPolygon(1, 1, 2, 1, 90, o.Out(), o.Num, TOutline::kStart);
  ASSERT_EQ(o.Num, 4);
  ExpectPoint(o[0], 2, -1);  // (-1, 0) turned a quarter about (1, 1)
  // A half side of 0 does write the count, replacing the 4 left by the previous call.
  M2dShapeDecoder->SqrRectToPolygon(1, 1, 0, 1, 0, o.Out(), o.Num, TOutline::kStart);
  EXPECT_EQ(o.Num, 0);
}

TEST(M2dStrokeRect, NoRoundedCornersGivesTheCornersFromUpperRight) {
  TOutline o;
  // The empty corner set makes the radius of 1 irrelevant.
  M2dShapeDecoder->RndRectToPolygon(0, 0, 3, 2, 1, 0, o.Out(), o.Num, nullptr, TCorners{}, TOutline::kStart);
  ASSERT_EQ(o.Num, 4);
  ExpectPoint(o[0], 3, 2);
  ExpectPoint(o[1], -3, 2);
  ExpectPoint(o[2], -3, -2);
  ExpectPoint(o[3], 3, -2);
}

TEST(M2dStrokeRect, CornerRadiusNeverExceedsAHalfSide) {
  TOutline o;
  const TCorners all{cnUpperRight, cnUpperLeft, cnLowerLeft, cnLowerRight};
  // The requested radius of 10 is cut to the smaller half side, 1.
  M2dShapeDecoder->RndRectToPolygon(0, 0, 5, 1, 10, 0, o.Out(), o.Num, nullptr, all, TOutline::kStart);
  ASSERT_GT(o.Num, 8);
  // Radius 1: the upper-right arc starts on the right side's middle, at (5, 0), and ends at (4, 1).
  ExpectPoint(o[0], 5, 0);
  for (int32_t i = 0; i < o.Num; ++i) {
    EXPECT_LE(std::fabs(o[i].Y), 1 + 1e-12);
    EXPECT_LE(std::fabs(o[i].X), 5 + 1e-12);
  }
  // Each rounded corner loses 1 - pi / 4 from its unit square, 4 - pi over the four.
  EXPECT_NEAR(SignedArea(o.Points()), 10 * 2 - (4 - kPi), 0.01);
}

TEST(M2dStrokeRect, ANonAdvancingStepFallsBackToTheMinimumCount) {
  TOutline o;
  // An angle advanced by 0 would never reach the end of the corner arc.
  const double zero = 0;
  M2dShapeDecoder->RndRectToPolygon(0, 0, 5, 5, 2, 0, o.Out(), o.Num, &zero, TCorners{cnUpperRight}, TOutline::kStart);
  // 8 segments per turn: the quarter has 3 points (0, 45 and 90 degrees).
  EXPECT_EQ(o.Num, 3 + 3);
}

// ---- Arcs ----

TEST(M2dStrokeArc, RoundPenQuarterCircle) {
  TOutline o;
  M2dShapeDecoder->RndArcToPolygon({0, 0}, {10, 0}, {0, 10}, oCCW, 2, o.Out(), TOutline::kStart, o.Num, nullptr,
                                   nullptr, nullptr);
  ASSERT_GT(o.Num, 10);
  ExpectPoint(o[0], 11, 0);
  ExpectPoint(o.Last(), 11, 0);
  for (int32_t i = 1; i < o.Num; ++i)
    EXPECT_FALSE(M2dQueryer->IsEqual_TFPoint(o[i], o[i - 1])) << "repeated joint at " << i;
  // Quarter annulus plus two half discs, less the chords.
  std::vector<TFPoint> ring = o.Points();
  // Drops the closing repeat of the first point. The half width of 1 gives radii 9 and 11, so the
  // quarter annulus is pi / 4 * (121 - 81) = 10 pi.
  ring.pop_back();
  EXPECT_NEAR(SignedArea(ring), 10 * kPi + kPi, 0.02);
}

TEST(M2dStrokeArc, RoundPenWiderThanTheRadiusCollapsesTheInnerSide) {
  TOutline o;
  M2dShapeDecoder->RndArcToPolygon({0, 0}, {10, 0}, {0, 10}, oCCW, 30, o.Out(), TOutline::kStart, o.Num, nullptr,
                                   nullptr, nullptr);
  // Half the width, 15, exceeds the arc radius of 10, so no inner arc exists. Circles of radius 15
  // about (10, 0) and (0, 10) meet where x = y = t and t^2 - 10t - 62.5 = 0; the root nearer the
  // centre is about -4.35.
  const double t = 5 - std::sqrt(87.5);  // the meeting point of the two radius-15 circles nearer the centre
  int hits = 0;
  for (int32_t i = 0; i < o.Num; ++i)
    if (std::fabs(o[i].X - t) < 1e-9 && std::fabs(o[i].Y - t) < 1e-9) ++hits;
  EXPECT_EQ(hits, 1);
  ExpectPoint(o[0], 25, 0);
}

TEST(M2dStrokeArc, SquarePenOuterArcThenInnerBackwards) {
  TOutline o;
  double seg = 0;
  M2dShapeDecoder->SqrArcToPolygon({0, 0}, {10, 0}, {0, 10}, oCCW, 2, o.Out(), TOutline::kStart, o.Num, nullptr,
                                   nullptr, &seg);
  ASSERT_GT(o.Num, 10);
  ExpectPoint(o[0], 11, 0);
  // The outline stays open: it ends on the inner radius, 10 - 1, without repeating the first
  // point, and has no caps to add to the area.
  ExpectPoint(o.Last(), 9, 0);
  EXPECT_GT(seg, 0);
  EXPECT_NEAR(SignedArea(o.Points()), 10 * kPi, 0.02);
}

TEST(M2dStrokeArc, ExpandVectorsReplaceTheRadialDirection) {
  TOutline o;
  // Scaled by the half width of 1, this moves the start (10, 0) to (10, 1) and (10, -1). The
  // radial direction would have given (11, 0) and (9, 0).
  const TFPoint across{0, 1};
  M2dShapeDecoder->SqrArcToPolygon({0, 0}, {10, 0}, {-10, 0}, oCCW, 2, o.Out(), TOutline::kStart, o.Num, &across,
                                   &across, nullptr);
  ExpectPoint(o[0], 10, 1);
  ExpectPoint(o.Last(), 10, -1);
}

TEST(M2dStrokeArc, PolyLineOutlineIsNotBuilt) {
  TOutline o;
  // A preset count shows that the call leaves it as it was, rather than resetting it to 0.
  o.Num = 17;
  M2dShapeDecoder->RndPolyLineToPolygon(nullptr, nullptr, 2, 0, o.Out(), o.Num);
  EXPECT_EQ(o.Num, 17);
  EXPECT_EQ(o[0].X, -999);
}

}  // namespace
