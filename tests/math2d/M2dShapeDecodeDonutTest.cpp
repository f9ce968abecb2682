/*
 * Checks the ring-shaped outlines that the global decoder writes into a point buffer: pads with
 * holes, thermal reliefs and moire targets. A flattened curve has no exact point list worth
 * spelling out, so most checks compare a shoelace area or a distance with its closed form, inside
 * a band set by the chord-height tolerance. Thermals and moires put several outlines into one run
 * of points and report where each begins; TPieces and TMoire cut that run up again for the tests.
 * Counts and start lists are often filled with stale values first, so that a call has to overwrite
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dShapeDecode.h"
#include "math2d/M2dShapeOutlineFixture.h"

namespace {

constexpr double kPi = std::numbers::pi;
const TCorners kAllCorners{cnUpperRight, cnUpperLeft, cnLowerLeft, cnLowerRight};

// The global is read at each call, so the lambdas kept in the case table reach the decoder only
// when a test runs them.
TM2dShapeDecoder& D() { return *M2dShapeDecoder; }

// The area an inscribed flattening of a curve of this length may lose.
double ChordLoss(double aArcLength) { return aArcLength * ArcChordHeightTol; }

// ---- Donut areas: outer minus hole, the hole's flattening shrinking it and the outer's shrinking
// the pad ----

struct TDonutCase {
  const char* Name;
  // Draws the case into the buffer. Where the decoder method takes no start index, the lambda
  // first sets Start to 0, so that the buffer is read from where the ring is written.
  std::function<void(TOutlineBuffer&)> Draw;
  double Area;                // exact outer area minus exact hole area
  // OuterArc widens the band downwards and InnerArc upwards. The circle case has 4 pi and 2 pi; an
  // outline with straight sides alone has 0.
  double OuterArc, InnerArc;  // lengths of the curved parts of the outlines
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const TDonutCase& c, std::ostream* os) { *os << c.Name; }

class M2dDonutArea : public ::testing::TestWithParam<TDonutCase> {};

TEST_P(M2dDonutArea, IsOuterMinusHole) {
  const TDonutCase& c = GetParam();
  TOutlineBuffer o;
  c.Draw(o);
  // An assertion, so that an empty outline ends the test before its area is taken. Even a
  // rectangle within a rectangle has eight corners, and joining them into one ring must add points
  // to those.
  ASSERT_GT(o.Num, 8);
  EXPECT_TRUE(o.GuardsKept());
  const double area = ShoelaceArea(o.Points());
  // With both arc lengths 0 the band shrinks to the 1e-12 kept for rounding: RectTurned has to
  // give 8 - 3 = 5 almost exactly, while the circle may differ from 3 pi by the chord losses.
  EXPECT_GE(area, c.Area - ChordLoss(c.OuterArc) - 1e-12);
  EXPECT_LE(area, c.Area + ChordLoss(c.InnerArc) + 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, M2dDonutArea,
    ::testing::Values(
        TDonutCase{"Circle",
                   [](TOutlineBuffer& o) {
                     o.Start = 0;
                     // After the centre come the hole radius 1 and the pad radius 2, which gives
                     // pi * (4 - 1).
                     D().CircleDonutToPolygon(1, 2, 1, 2, o.Out(), o.Num);
                   },
                   kPi*(4 - 1), 4 * kPi, 2 * kPi},
        TDonutCase{"Oval",
                   [](TOutlineBuffer& o) {
                     o.Start = 0;
                     // Half sides 3 and 1.5 make a 3 by 3 middle part and two half discs of radius
                     // 1.5, so 9 + 2.25 pi. The band of 0.5 leaves a hole with half sides 2.5 and
                     // 1, so 6 + pi.
                     D().OvalDonutToPolygon(0, 0, 3, 1.5, 0.5, o.Out(), o.Num);
                   },
                   (9 + 2.25 * kPi) - (6 + kPi), 3 * kPi, 2 * kPi},
        TDonutCase{"Ellipse",
                   [](TOutlineBuffer& o) {
                     o.Start = 0;
                     // The hole has half axes 2.5 and 1.5. An ellipse has no closed formula for
                     // its perimeter, so the arc lengths 16 and 13 are the values 15.87 and 12.76
                     // rounded up, which keeps the band valid.
                     D().EllipseDonutToPolygon(0, 0, 3, 2, 0.5, o.Out(), o.Num);
                   },
                   kPi*(6 - 2.5 * 1.5), 16, 13},
        TDonutCase{"RectTurned",
                   [](TOutlineBuffer& o) { D().RectDonutToPolygon(1, 1, 2, 1, 0.5, 30, o.Out(), o.Num, o.Start); },
                   8 - 3, 0, 0},
        TDonutCase{"Square", [](TOutlineBuffer& o) { D().SqrDonutToPolygon(0, 0, 1, 2, 0, o.Out(), o.Num, o.Start); },
                   16 - 4, 0, 0},
        TDonutCase{"RoundedRectRoundHole",
                   [](TOutlineBuffer& o) {
                     // The 4 by 3 pad loses 4 - pi at its corners of radius 1, leaving 8 + pi. The
                     // 3 by 2 hole has corners of radius 1 - 0.5 = 0.5 and loses a quarter of
                     // that, leaving 5 + pi / 4.
                     D().RndRectDonutToPolygon(0, 0, 2, 1.5, 1, 0.5, 0, o.Out(), o.Num, kAllCorners, o.Start);
                   },
                   (8 + kPi) - (5 + kPi / 4), 2 * kPi, kPi},
        // A corner radius no larger than the width leaves square inner corners.
        TDonutCase{"RoundedRectSquareHole",
                   [](TOutlineBuffer& o) {
                     D().RndRectDonutToPolygon(0, 0, 2, 1.5, 0.5, 0.5, 0, o.Out(), o.Num, kAllCorners, o.Start);
                   },
                   (11 + kPi / 4) - 6, kPi, 0},
        TDonutCase{"RoundedSquareOneCorner",
                   [](TOutlineBuffer& o) {
                     o.Start = 0;
                     // Here the hole is given by its half side 1.5 and not by a band width, so its
                     // area is 9. The single rounded corner takes (1 - pi / 4) * 0.25 off the 16
                     // and adds a quarter arc of length pi / 4.
                     D().RndSqrDonutToPolygon(0, 0, 2, 1.5, 0.5, 0, o.Out(), o.Num, TCorners{cnUpperLeft});
                   },
                   (16 - (1 - kPi / 4) * 0.25) - 9, kPi / 4, 0},
        TDonutCase{"SquareRoundHole",
                   [](TOutlineBuffer& o) {
                     o.Start = 0;
                     D().SqrRndDonutToPolygon(0, 0, 2, 1, 0, o.Out(), o.Num);
                   },
                   16 - kPi, 0, 2 * kPi}),
    [](const ::testing::TestParamInfo<TDonutCase>& info) { return std::string(info.param.Name); });

TEST(M2dDonut, ScratchOutlinesAreReplacedByTheJoinedRing) {
  // The circle donut: outer ring, the hole's ring and the two bridge points, nothing more.
  TOutlineBuffer outer, hole, donut;
  // The donut call writes from index 0, and the two circles are given start 0 as well, so each
  // buffer has to be read from there.
  outer.Start = hole.Start = donut.Start = 0;
  D().CircleToPolygon(0, 0, 2, outer.Out(), outer.Num, 0, nullptr, oCCW);
  D().CircleToPolygon(0, 0, 1, hole.Out(), hole.Num, 0, nullptr, oCCW);
  D().CircleDonutToPolygon(0, 0, 1, 2, donut.Out(), donut.Num);
  // Both circles repeat their first point already; the bridge adds its two ends.
  EXPECT_EQ(donut.Num, outer.Num + hole.Num + 2);
  // A point outside the band between the radii 1 and 2, such as the centre or an untouched slot,
  // would show that something other than the two circles got into the ring.
  for (const TFPoint& p : donut.Points()) {
    const double r = std::hypot(p.X, p.Y);
    EXPECT_GE(r, 1 - 1e-9) << p;
    EXPECT_LE(r, 2 + 1e-9) << p;
  }
}

TEST(M2dDonut, SizesThatLeaveNoBandGiveNothing) {
  TOutlineBuffer o;
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"circle equal radii", [&] { D().CircleDonutToPolygon(0, 0, 2, 2, o.Out(), o.Num); }},
      {"circle no hole", [&] { D().CircleDonutToPolygon(0, 0, 0, 2, o.Out(), o.Num); }},
      {"rect width beyond half side", [&] { D().RectDonutToPolygon(0, 0, 2, 1, 1.5, 0, o.Out(), o.Num, 3); }},
      {"rect no width", [&] { D().RectDonutToPolygon(0, 0, 2, 1, 0, 0, o.Out(), o.Num, 3); }},
      {"oval no width", [&] { D().OvalDonutToPolygon(0, 0, 2, 1, 0, o.Out(), o.Num); }},
      {"oval negative width", [&] { D().OvalDonutToPolygon(0, 0, 2, 1, -0.5, o.Out(), o.Num); }},
      {"ellipse width beyond", [&] { D().EllipseDonutToPolygon(0, 0, 2, 1, 1.5, o.Out(), o.Num); }},
      {"square hole bigger", [&] { D().SqrDonutToPolygon(0, 0, 3, 2, 0, o.Out(), o.Num, 3); }},
      {"round hole reaches the sides", [&] { D().SqrRndDonutToPolygon(0, 0, 2, 2, 0, o.Out(), o.Num); }},
  };
  for (const auto& [name, call] : calls) {
    // The seed makes each call set the count itself. Without it, a call that returned early and
    // left the count alone would pass on the 0 of the call before.
    o.Num = 7;
    call();
    EXPECT_EQ(o.Num, 0) << name;
  }
}

TEST(M2dDonut, SquareDonutIsTheRectDonutOfEqualSides) {
  TOutlineBuffer sqr, rect;
  // The square takes the half sides of hole and pad, 1 and 2; the rectangle below takes its two
  // half sides and the band width, which is 2 - 1 = 1.
  D().SqrDonutToPolygon(1, 2, 1, 2, 15, sqr.Out(), sqr.Num, sqr.Start);
  D().RectDonutToPolygon(1, 2, 2, 2, 1, 15, rect.Out(), rect.Num, rect.Start);
  // Keeps the comparison from being met by two empty outlines.
  ASSERT_GT(sqr.Num, 0);
  EXPECT_TRUE(SamePoints(sqr.Points(), rect.Points()));
}

TEST(M2dDonut, ZeroCornerRoundedRectIsTheRectDonut) {
  TOutlineBuffer rnd, rect;
  // The zero is the corner radius and 0.5 the band width. The two methods must agree on the order
  // of the points and on the turn by 20 degrees, not just on the shape.
  D().RndRectDonutToPolygon(1, 2, 2, 1, 0, 0.5, 20, rnd.Out(), rnd.Num, kAllCorners, rnd.Start);
  D().RectDonutToPolygon(1, 2, 2, 1, 0.5, 20, rect.Out(), rect.Num, rect.Start);
  ASSERT_GT(rnd.Num, 0);
  EXPECT_TRUE(SamePoints(rnd.Points(), rect.Points()));
}

TEST(M2dDonut, RoundedRectHoleCornersHaveTheReducedRadius) {
  TOutlineBuffer o;
  D().RndRectDonutToPolygon(0, 0, 2, 1.5, 1, 0.5, 0, o.Out(), o.Num, kAllCorners, o.Start);
  // Inner corner centres at (+-1, +-0.5) with radius 0.5: some ring points lie on those arcs.
  int32_t onInnerArc = 0;
  // Taking absolute values folds the four corners into one: (-1.3, -0.9) is 0.3 and 0.4 away from
  // (1, 0.5), so at distance 0.5, and counts. The pad's own corners share these centres but have
  // radius 1, so their points do not count.
  for (const TFPoint& p : o.Points())
    if (std::fabs(std::fabs(p.X) - 1) > 1e-9 && std::fabs(p.X) > 1 && std::fabs(p.Y) > 0.5 &&
        std::fabs(std::hypot(std::fabs(p.X) - 1, std::fabs(p.Y) - 0.5) - 0.5) < 1e-9)
      ++onInnerArc;
  // More than eight means over two points per corner on average. A square hole corner at (1.5, 1)
  // lies 0.71 from the centre and would add nothing.
  EXPECT_GT(onInnerArc, 8);
}

// The ring is written and turned from startID: the same points as from 0, shifted by startID.
TEST(M2dDonut, RoundedRectFromStartIndexIsWrittenAndTurnedThere) {
  // The buffers are set to the same start indices that the calls below receive. A turn applied to
  // points from index 0 instead of 100 would leave the first ring unturned and fail the
  // comparison.
  TOutlineBuffer at100(100), at0(0);
  D().RndRectDonutToPolygon(5, 5, 2, 1, 0.8, 0.3, 35, at100.Out(), at100.Num, kAllCorners, 100);
  D().RndRectDonutToPolygon(5, 5, 2, 1, 0.8, 0.3, 35, at0.Out(), at0.Num, kAllCorners, 0);
  ASSERT_GT(at100.Num, 0);
  EXPECT_TRUE(at100.GuardsKept());
  EXPECT_TRUE(SamePoints(at100.Points(), at0.Points()));
}

TEST(M2dDonut, WidthOfTheWholeHalfSideLeavesTheSolidPad) {
  TOutlineBuffer o;
  D().RectDonutToPolygon(0, 0, 2, 1, 1, 0, o.Out(), o.Num, o.Start);
  // A band of 1 on a half side of 1 closes the hole completely, so the four corners remain with no
  // bridge points. This is the limit of the range: the width 1.5 tested above gives nothing at
  // all.
  ASSERT_EQ(o.Num, 4);
  EXPECT_DOUBLE_EQ(ShoelaceArea(o.Points()), 8);
}

TEST(M2dDonut, SquareWithRoundHoleTurnsTheSquare) {
  TOutlineBuffer o;
  o.Start = 0;
  D().SqrRndDonutToPolygon(0, 0, 2, 1, 45, o.Out(), o.Num);
  double maxX = 0;
  for (const TFPoint& p : o.Points()) maxX = std::fmax(maxX, p.X);
  // The turn by 45 degrees brings the corner (2, 2) onto the x axis at 2 * sqrt(2), about 2.83.
  // The hole has radius 1 and cannot produce that maximum.
  EXPECT_NEAR(maxX, 2 * std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(ShoelaceArea(o.Points()), 16 - kPi, ChordLoss(2 * kPi));
}

// ---- Thermals ----

struct TPieces {
  // The points are written from index 5, yet the first start is expected to be 0: starts count
  // from the first written point and not from the beginning of the array.
  TOutlineBuffer Out{5};
  // Begins with a stale entry that the decoder has to drop; were it kept, four pieces would come
  // with five starts.
  TDynIntegers Starts{99};
  // A piece ends where the next one starts, and the last ends at the point count, as no closing
  // entry follows the starts. k must be below Starts.size().
  std::vector<TFPoint> Piece(size_t k) const {
    const int32_t from = Starts[k];
    const int32_t to = k + 1 < Starts.size() ? Starts[k + 1] : Out.Num;
    return Out.Points(from, to - from);
  }
};

// ASSERT_EQ needs a function returning void, and a failure leaves this helper alone, not the test
// that called it.
void ExpectPiecesFollowOneAnother(const TPieces& t, size_t aCount) {
  ASSERT_EQ(t.Starts.size(), aCount);
  EXPECT_EQ(t.Starts[0], 0);
  for (size_t k = 0; k < aCount; ++k) {
    const std::vector<TFPoint> p = t.Piece(k);
    EXPECT_GT(p.size(), 4u) << k;
    EXPECT_GT(ShoelaceArea(p), 0) << k;
  }
  EXPECT_TRUE(t.Out.GuardsKept());
}

TEST(M2dThermal, RoundPiecesAreArcsWithHalfDiscEndsAndGapsOfAboutGapW) {
  TPieces t;
  // Middle radius 5, ring width 2, gap 1.
  D().CircleThermalRndToPolygon(1, 1, 8, 12, 1, 4, 0, t.Out.Out(), t.Out.Num, t.Starts, t.Out.Start);
  ExpectPiecesFollowOneAnother(t, 4);
  const double R = 5, w = 2;
  // G is the angle from the end of one piece's arc to the start of the next: asin(2 / 5) for the
  // two caps and 1 / 5 for the gap, 0.61 together. A, the sweep left to each piece, is then about
  // 0.96.
  const double G = std::asin(w / R) + 1 / R, A = (2 * kPi - 4 * G) / 4;
  for (size_t k = 0; k < 4; ++k) {
    const std::vector<TFPoint> p = t.Piece(k);
    // Annular sector plus two half discs of radius w/2.
    const double exact = A * R * w + kPi * w * w / 4;
    const double area = ShoelaceArea(p);
    // Chords along the inner arc cut into the empty middle and add area, so that arc alone sets
    // the upper bound. The outer arc and the two caps, together pi * w long, lose area and set the
    // lower one.
    EXPECT_LE(area, exact + ChordLoss(A * (R - w / 2))) << k;
    EXPECT_GE(area, exact - ChordLoss(A * (R + w / 2) + kPi * w)) << k;
    // Piece k's caps face piece k+1's across a gap of about GapW.
    const std::vector<TFPoint> next = t.Piece((k + 1) % 4);
    double nearest = 1e9;
    // Compares corner points and not edges, which is one reason for the wide tolerance. The other
    // is that the gap is only nearly 1: cap centres at radius 5 and 0.61 apart in angle are 3.01
    // apart, less two cap radii of 1.
    for (const TFPoint& a : p)
      for (const TFPoint& b : next) nearest = std::fmin(nearest, std::hypot(a.X - b.X, a.Y - b.Y));
    EXPECT_NEAR(nearest, 1, 0.05) << k;
  }
}

TEST(M2dThermal, TurnMovesEveryPieceAboutTheCentre) {
  TPieces plain, turned;
  D().CircleThermalRndToPolygon(1, 1, 8, 12, 1, 3, 0, plain.Out.Out(), plain.Out.Num, plain.Starts, 5);
  D().CircleThermalRndToPolygon(1, 1, 8, 12, 1, 3, 40, turned.Out.Out(), turned.Out.Num, turned.Starts, 5);
  // The loop below reads both buffers with one index, so differing counts must end the test here.
  ASSERT_EQ(plain.Out.Num, turned.Out.Num);
  EXPECT_EQ(plain.Starts, turned.Starts);
  const double c = std::cos(40 * kPi / 180), s = std::sin(40 * kPi / 180);
  for (int32_t i = 0; i < plain.Out.Num; ++i) {
    // Turns the plain point by hand about the centre (1, 1) and expects it at the same index, so
    // the turn may not change the flattening or the order of points.
    const double dx = plain.Out[i].X - 1, dy = plain.Out[i].Y - 1;
    EXPECT_NEAR(turned.Out[i].X, 1 + c * dx - s * dy, 1e-12) << i;
    EXPECT_NEAR(turned.Out[i].Y, 1 + s * dx + c * dy, 1e-12) << i;
  }
}

// Square gaps are straight channels: no point comes closer than GapW/2 to a gap's middle line, and
// the piece ends lie on the channel's sides.
struct TSqrThermalCase {
  const char* Name;
  int32_t Spokes;
  double RotDeg, InnDia, OutDia, GapW;
};

void PrintTo(const TSqrThermalCase& c, std::ostream* os) { *os << c.Name; }

class M2dSquareThermal : public ::testing::TestWithParam<TSqrThermalCase> {};

TEST_P(M2dSquareThermal, GapsAreChannelsGapWWide) {
  const TSqrThermalCase& c = GetParam();
  TPieces t;
  D().CircleThermalSqrToPolygon(2, -1, c.InnDia, c.OutDia, c.GapW, c.Spokes, c.RotDeg, t.Out.Out(), t.Out.Num, t.Starts,
                                t.Out.Start);
  ExpectPiecesFollowOneAnother(t, size_t(c.Spokes));
  for (size_t k = 0; k < size_t(c.Spokes); ++k) {
    // The gaps before and after piece k.
    for (int side = 0; side < 2; ++side) {
      // Piece k lies between gap k and gap k + 1. With three spokes turned by 20 degrees, piece 0
      // has its gaps at 20 and 140 degrees.
      const double gapDeg = c.RotDeg + 360.0 * double(k + size_t(side)) / c.Spokes;
      const double ux = std::cos(gapDeg * kPi / 180), uy = std::sin(gapDeg * kPi / 180);
      double nearest = 1e9;
      for (const TFPoint& p : t.Piece(k)) {
        const double x = p.X - 2, y = p.Y + 1;
        if (x * ux + y * uy <= 0) continue;  // behind the centre: not beside this gap
        // The distance of the point from the line through the centre along (ux, uy). For a gap
        // along the x axis this is simply |y|, and the nearest point of a piece must be at GapW /
        // 2.
        nearest = std::fmin(nearest, std::fabs(-uy * x + ux * y));
      }
      EXPECT_NEAR(nearest, c.GapW / 2, 1e-9) << "piece " << k << " side " << side;
    }
    for (const TFPoint& p : t.Piece(k)) {
      const double r = std::hypot(p.X - 2, p.Y + 1);
      EXPECT_GE(r, c.InnDia / 2 - 1e-9);
      EXPECT_LE(r, c.OutDia / 2 + 1e-9);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Spokes, M2dSquareThermal,
                         ::testing::Values(TSqrThermalCase{"FourOnTheAxes", 4, 0, 8, 12, 1},
                                           TSqrThermalCase{"ThreeTurned", 3, 20, 6, 10, 0.8},
                                           TSqrThermalCase{"SixNarrow", 6, -15, 18, 20, 0.5}),
                         [](const ::testing::TestParamInfo<TSqrThermalCase>& info) { return info.param.Name; });

TEST(M2dThermal, InvalidSizesGiveNoPieces) {
  TPieces t;
  struct TArgs {
    double Inn, Out, Gap;
    int32_t Spokes;
  };
  // In turn: no gap, no spokes, inner diameter above the outer, both equal, and a negative inner
  // diameter.
  for (const TArgs& a : std::vector<TArgs>{{8, 12, 0, 4}, {8, 12, 1, 0}, {12, 8, 1, 4}, {8, 8, 1, 4}, {-1, 8, 1, 4}}) {
    t.Out.Num = 3;
    t.Starts = {1, 2};
    D().CircleThermalRndToPolygon(0, 0, a.Inn, a.Out, a.Gap, a.Spokes, 0, t.Out.Out(), t.Out.Num, t.Starts, 0);
    EXPECT_EQ(t.Out.Num, 0);
    EXPECT_TRUE(t.Starts.empty());
    // Filled again because the round version has just cleared both; otherwise the square version
    // would be checked against values that are already empty.
    t.Out.Num = 3;
    t.Starts = {1, 2};
    D().CircleThermalSqrToPolygon(0, 0, a.Inn, a.Out, a.Gap, a.Spokes, 0, t.Out.Out(), t.Out.Num, t.Starts, 0);
    EXPECT_EQ(t.Out.Num, 0);
    EXPECT_TRUE(t.Starts.empty());
  }
}

TEST(M2dThermal, SquareGapWiderThanTheMiddleCircleGivesNoPieces) {
  TPieces t;
  // Middle radius 2.5: a gap of 6 cannot be laid across it; 4 gaps of 4 use up more than the turn.
  D().CircleThermalSqrToPolygon(0, 0, 4, 6, 6, 2, 0, t.Out.Out(), t.Out.Num, t.Starts, 0);
  EXPECT_EQ(t.Out.Num, 0);
  EXPECT_TRUE(t.Starts.empty());
  // On the middle circle a channel 4 wide spans 2 * asin(2 / 2.5), about 106 degrees, so four of
  // them would need 425.
  D().CircleThermalSqrToPolygon(0, 0, 4, 6, 4, 4, 0, t.Out.Out(), t.Out.Num, t.Starts, 0);
  EXPECT_EQ(t.Out.Num, 0);
  EXPECT_TRUE(t.Starts.empty());
}

// ---- Moire ----

struct TMoire {
  // MoireToPolygon takes no start index, so the buffer starts at 0 and the entries in Starts are
  // also its indices.
  TOutlineBuffer Out{0};
  TDynIntegers Starts;
  // The parts are the rings from outside to inside, then the horizontal and the vertical bar. Two
  // equal starts in a row give an empty part.
  std::vector<TFPoint> Part(size_t k) const {
    const int32_t to = k + 1 < Starts.size() ? Starts[k + 1] : Out.Num;
    return Out.Points(Starts[k], to - Starts[k]);
  }
  // Fixes the centre (3, 4), outer diameter 10, hair width 0.2 and hair length 12. With the
  // default thickness and gap each ring's outer radius is 1.5 below the one before.
  void Draw(uint8_t aRings, TLineEndType aEnds, double aRotDeg, double aThickness = 1, double aGap = 0.5) {
    D().MoireToPolygon({3, 4}, 10, aThickness, aGap, aRings, 0.2, 12, aEnds, aRotDeg, Out.Out(), Out.Num, Starts);
  }
};

TEST(M2dMoire, RingsThenTheTwoBars) {
  TMoire m;
  m.Draw(2, leSqrFlat, 0);
  ASSERT_EQ(m.Starts.size(), 4u);
  EXPECT_EQ(m.Starts[0], 0);
  // Radii 5 to 4, then 3.5 to 2.5.
  const double rings[2][2] = {{5, 4}, {3.5, 2.5}};
  for (size_t k = 0; k < 2; ++k) {
    const double ro = rings[k][0], ri = rings[k][1];
    const double area = ShoelaceArea(m.Part(k));
    EXPECT_GE(area, kPi * (ro * ro - ri * ri) - ChordLoss(2 * kPi * ro)) << k;
    EXPECT_LE(area, kPi * (ro * ro - ri * ri) + ChordLoss(2 * kPi * ri)) << k;
  }
  // Flat ends: the bars end exactly at the hair's half length.
  const std::vector<TFPoint> hori = m.Part(2), vert = m.Part(3);
  ASSERT_EQ(hori.size(), 4u);
  ASSERT_EQ(vert.size(), 4u);
  EXPECT_EQ(m.Starts[3] + 4, m.Out.Num);
  for (const TFPoint& p : hori) {
    EXPECT_NEAR(std::fabs(p.X - 3), 6, 1e-12);
    EXPECT_NEAR(std::fabs(p.Y - 4), 0.1, 1e-12);
  }
  for (const TFPoint& p : vert) {
    EXPECT_NEAR(std::fabs(p.X - 3), 0.1, 1e-12);
    EXPECT_NEAR(std::fabs(p.Y - 4), 6, 1e-12);
  }
}

TEST(M2dMoire, EndTypesStrokeTheBars) {
  struct TEnds {
    TLineEndType Type;
    double HalfLength;  // how far the horizontal bar reaches from the centre
    bool Round;
  };
  // Except for flat ends, a bar is stroked past its end by half the hair width: 6 + 0.1 = 6.1. A
  // rounded end also shows in the number of points, as a square bar has just four.
  for (const TEnds& e : {TEnds{leSqrExtend, 6.1, false}, TEnds{leRound, 6.1, true}, TEnds{leShape, 6.1, true}}) {
    TMoire m;
    m.Draw(1, e.Type, 0);
    ASSERT_EQ(m.Starts.size(), 3u);
    const std::vector<TFPoint> hori = m.Part(1);
    double maxX = -1e9;
    for (const TFPoint& p : hori) maxX = std::fmax(maxX, p.X - 3);
    EXPECT_NEAR(maxX, e.HalfLength, 1e-12) << e.Type;
    EXPECT_EQ(hori.size() > 4, e.Round) << e.Type;
  }
}

TEST(M2dMoire, TurnMovesTheBarsAndNotTheRings) {
  TMoire plain, turned;
  plain.Draw(2, leSqrFlat, 0);
  turned.Draw(2, leSqrFlat, 90);
  ASSERT_EQ(plain.Starts, turned.Starts);
  // Starts[2] is where the bars begin, so it is also the number of ring points. The rings must be
  // identical, not merely turned copies that cover the same area.
  EXPECT_TRUE(SamePoints(plain.Out.Points(0, plain.Starts[2]), turned.Out.Points(0, turned.Starts[2])));
  // Turned a quarter, the horizontal bar stands upright.
  for (const TFPoint& p : turned.Part(2)) {
    EXPECT_NEAR(std::fabs(p.X - 3), 0.1, 1e-12);
    EXPECT_NEAR(std::fabs(p.Y - 4), 6, 1e-12);
  }
}

TEST(M2dMoire, RingsBeyondTheCentreAreDiscsOrEmpty) {
  TMoire m;
  // Radii 5 to 3, 2 to 0 (a disc of radius 2), then -1: nothing left.
  m.Draw(3, leSqrFlat, 0, 2, 1);
  ASSERT_EQ(m.Starts.size(), 5u);
  EXPECT_NEAR(ShoelaceArea(m.Part(1)), kPi * 4, ChordLoss(4 * kPi));
  // The ring that has vanished keeps its entry with no points. The bars therefore stay at the
  // indices aRings and aRings + 1, whatever the radii.
  EXPECT_EQ(m.Starts[2], m.Starts[3]);
  EXPECT_EQ(m.Part(3).size(), 4u);
}

TEST(M2dMoire, NoRingsOnlyTheCrossHair) {
  TMoire m;
  m.Draw(0, leSqrFlat, 0);
  // With no rings the bars move up to indices 0 and 1, four points each.
  ASSERT_EQ(m.Starts.size(), 2u);
  EXPECT_EQ(m.Starts[0], 0);
  EXPECT_EQ(m.Starts[1], 4);
  EXPECT_EQ(m.Out.Num, 8);
}

}  // namespace
