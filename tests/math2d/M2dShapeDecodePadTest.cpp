/*
 * Checks the solid pad outlines the global decoder writes: cut and hexagonal rectangles, diamonds,
 * triangles, regular polygons, stars, ovals, ellipses and pies. Straight-edged shapes are compared
 * point by point with a listed ring, so the starting point and direction count as part of the
 * result. Curved shapes are held to their exact area less what chords may lose, together with the
 * symmetry, repeated points and end points of the ring. Further tests cover degenerate sizes, an
 * array that is too short and coordinates far from the origin.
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
#include "platform/Errors.h"

namespace {

constexpr double kPi = std::numbers::pi;
const TCorners kAllCorners{cnUpperRight, cnUpperLeft, cnLowerLeft, cnLowerRight};

// Compares in order, so the same ring begun at another corner fails. An empty list stands for a
// call that has to give no points.
void ExpectPoints(const TOutlineBuffer& o, const std::vector<TFPoint>& expected, double tol = 1e-12) {
  // Ends the helper on a differing count, as the loop would otherwise index past the expected
  // list.
  ASSERT_EQ(o.Num, int32_t(expected.size()));
  for (int32_t i = 0; i < o.Num; ++i) {
    EXPECT_NEAR(o[i].X, expected[size_t(i)].X, tol) << "point " << i << ' ' << o[i];
    EXPECT_NEAR(o[i].Y, expected[size_t(i)].Y, tol) << "point " << i << ' ' << o[i];
  }
  EXPECT_TRUE(o.GuardsKept());
}

// Counts the places where a point repeats its predecessor exactly (up to rounding).
int32_t RepeatsInARow(const std::vector<TFPoint>& p) {
  int32_t n = 0;
  // Starts at the second point and does not compare the last with the first, so a ring closed by
  // repeating its first point gains nothing from that.
  for (size_t i = 1; i < p.size(); ++i)
    if (std::fabs(p[i].X - p[i - 1].X) < 1e-12 && std::fabs(p[i].Y - p[i - 1].Y) < 1e-12) ++n;
  return n;
}

// ---- The straight-edged pads: exact point lists ----

struct TPadCase {
  const char* Name;
  std::function<void(TOutlineBuffer&)> Draw;
  std::vector<TFPoint> Expected;
};

// Found by GoogleTest through argument-dependent lookup; without it a failing case would be
// printed as bytes.
void PrintTo(const TPadCase& c, std::ostream* os) { *os << c.Name; }

class M2dPadPoints : public ::testing::TestWithParam<TPadCase> {};

TEST_P(M2dPadPoints, WritesTheListedRing) {
  TOutlineBuffer o;
  GetParam().Draw(o);
  ExpectPoints(o, GetParam().Expected);
}

TM2dShapeDecoder& D() { return *M2dShapeDecoder; }

INSTANTIATE_TEST_SUITE_P(
    Shapes, M2dPadPoints,
    ::testing::Values(
        TPadCase{"ChamfAllCorners",
                 [](TOutlineBuffer& o) {
                   // Half sides 2 and 1 with a cut of 0.5. The ring starts on the right side below
                   // the upper right corner and runs counter-clockwise, two points per cut corner.
                   D().ChamfRectToPolygon(0, 0, 2, 1, 0.5, 0, o.Out(), o.Num, nullptr, kAllCorners, o.Start);
                 },
                 {{2, 0.5}, {1.5, 1}, {-1.5, 1}, {-2, 0.5}, {-2, -0.5}, {-1.5, -1}, {1.5, -1}, {2, -0.5}}},
        // One cut corner: its two points and the three square corners.
        TPadCase{"ChamfUpperRightOnly",
                 [](TOutlineBuffer& o) {
                   D().ChamfRectToPolygon(0, 0, 2, 1, 0.5, 0, o.Out(), o.Num, nullptr, TCorners{cnUpperRight},
                                          o.Start);
                 },
                 {{2, 0.5}, {1.5, 1}, {-2, 1}, {-2, -1}, {2, -1}}},
        TPadCase{"ChamfCutBeyondHalfSide",
                 [](TOutlineBuffer& o) {
                   // The cut may not exceed the shorter half side: 1.5 against 1 gives nothing,
                   // whereas ChamfTurned90 uses a cut of exactly 1.
                   D().ChamfRectToPolygon(0, 0, 2, 1, 1.5, 0, o.Out(), o.Num, nullptr, kAllCorners, o.Start);
                 },
                 {}},
        TPadCase{"ChamfZeroCutIsSquareRect",
                 [](TOutlineBuffer& o) {
                   // Without a cut the ring starts at the lower left corner and not at the upper
                   // right, so the first point depends on whether there is a cut.
                   D().ChamfRectToPolygon(0, 0, 2, 1, 0, 0, o.Out(), o.Num, nullptr, kAllCorners, o.Start);
                 },
                 {{-2, -1}, {2, -1}, {2, 1}, {-2, 1}}},
        TPadCase{"ChamfTurned90",
                 [](TOutlineBuffer& o) {
                   // For example (3, 2) is (2, 1) from the centre, becomes (-1, 2) by the quarter
                   // turn and ends at (0, 3).
                   D().ChamfRectToPolygon(1, 1, 2, 1, 1, 90, o.Out(), o.Num, nullptr, TCorners{cnLowerLeft},
                                          o.Start);
                 },
                 // Before the turn: (3,2), (-1,2), (-1,1), (0,0), (3,0); turned about (1,1).
                 {{0, 3}, {0, -1}, {1, -1}, {2, 0}, {2, 3}}},
        TPadCase{"HoriHexagonAllCorners",
                 [](TOutlineBuffer& o) {
                   // The cut runs along x and meets the middle of the side. The point (2, 0) opens
                   // and closes the ring, so six corners take seven points.
                   D().HoriHexagonToPolygon(0, 0, 2, 1, 0.5, 0, o.Out(), o.Num, nullptr, kAllCorners, o.Start);
                 },
                 {{2, 0}, {1.5, 1}, {-1.5, 1}, {-2, 0}, {-1.5, -1}, {1.5, -1}, {2, 0}}},
        // A cut as deep as the half side: the top and bottom points meet and the ring is a diamond.
        TPadCase{"HoriHexagonFullCutIsDiamond",
                 [](TOutlineBuffer& o) {
                   D().HoriHexagonToPolygon(0, 0, 1, 2, 1, 0, o.Out(), o.Num, nullptr, kAllCorners, o.Start);
                 },
                 {{1, 0}, {0, 2}, {-1, 0}, {0, -2}, {1, 0}}},
        TPadCase{"HoriHexagonLowerLeftOnly",
                 [](TOutlineBuffer& o) {
                   // With the upper right corner left square the ring starts at that corner, and
                   // no point is repeated at the end.
                   D().HoriHexagonToPolygon(0, 0, 2, 1, 0.5, 0, o.Out(), o.Num, nullptr, TCorners{cnLowerLeft},
                                            o.Start);
                 },
                 {{2, 1}, {-2, 1}, {-2, 0}, {-1.5, -1}, {2, -1}}},
        TPadCase{"HoriHexagonZeroCutIsSquareRect",
                 [](TOutlineBuffer& o) {
                   D().HoriHexagonToPolygon(0, 0, 2, 1, 0, 0, o.Out(), o.Num, nullptr, kAllCorners, o.Start);
                 },
                 {{-2, -1}, {2, -1}, {2, 1}, {-2, 1}}},
        TPadCase{"VertHexagonAllCorners",
                 [](TOutlineBuffer& o) {
                   // Here the cut runs along y and reaches the middle of the top and bottom,
                   // giving (0, 1) and (0, -1) once each. Unlike the horizontal hexagon, this ring
                   // does not repeat its first point.
                   D().VertHexagonToPolygon(0, 0, 2, 1, 0.5, 0, o.Out(), o.Num, nullptr, kAllCorners, o.Start);
                 },
                 {{2, 0.5}, {0, 1}, {-2, 0.5}, {-2, -0.5}, {0, -1}, {2, -0.5}}},
        TPadCase{"VertHexagonZeroCutIsSquareRect",
                 [](TOutlineBuffer& o) {
                   D().VertHexagonToPolygon(0, 0, 2, 1, 0, 0, o.Out(), o.Num, nullptr, kAllCorners, o.Start);
                 },
                 {{-2, -1}, {2, -1}, {2, 1}, {-2, 1}}},
        TPadCase{"VertHexagonCutBeyondHalfSide",
                 [](TOutlineBuffer& o) {
                   D().VertHexagonToPolygon(0, 0, 2, 1, 1.5, 0, o.Out(), o.Num, nullptr, kAllCorners, o.Start);
                 },
                 {}},
        TPadCase{"Diamond",
                 [](TOutlineBuffer& o) { D().DiamondToPolygon(0, 0, 2, 1, 0, o.Out(), o.Num, o.Start); },
                 {{0, -1}, {2, 0}, {0, 1}, {-2, 0}}},
        TPadCase{"DiamondTurned90",
                 [](TOutlineBuffer& o) { D().DiamondToPolygon(0, 0, 2, 1, 90, o.Out(), o.Num, o.Start); },
                 {{1, 0}, {0, 2}, {-1, 0}, {0, -2}}},
        TPadCase{"DiamondFlat", [](TOutlineBuffer& o) { D().DiamondToPolygon(0, 0, 2, 0, 0, o.Out(), o.Num, o.Start); },
                 {}},
        // Written from index 0 whatever the buffer's start: the fixture's start is 0 here.
        TPadCase{"TriangleApexUp",
                 [](TOutlineBuffer& o) {
                   o.Start = 0;
                   // The 2 and 4 are the full width and height, not half sides: the apex is 2
                   // above the centre and the base 2 below it, from x = 0 to x = 2.
                   D().TriangleToPolygon(1, 1, 2, 4, o.Out(), o.Num);
                 },
                 {{1, 3}, {0, -1}, {2, -1}}},
        TPadCase{"TriangleNoHeight",
                 [](TOutlineBuffer& o) {
                   o.Start = 0;
                   D().TriangleToPolygon(1, 1, 2, 0, o.Out(), o.Num);
                 },
                 {}},
        TPadCase{"Square4Sides",
                 [](TOutlineBuffer& o) { D().NSideShapeToPolygon(0, 0, 1, 4, 0, false, o.Out(), o.Num, o.Start); },
                 {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}},
        TPadCase{"Square4SidesMirrored",
                 [](TOutlineBuffer& o) { D().NSideShapeToPolygon(0, 0, 1, 4, 0, true, o.Out(), o.Num, o.Start); },
                 {{-1, 0}, {0, 1}, {1, 0}, {0, -1}}},
        TPadCase{"Square4SidesTurned45",
                 [](TOutlineBuffer& o) { D().NSideShapeToPolygon(5, 5, 2, 4, 45, false, o.Out(), o.Num, o.Start); },
                 {{5 + std::sqrt(2.0), 5 + std::sqrt(2.0)},
                  {5 - std::sqrt(2.0), 5 + std::sqrt(2.0)},
                  {5 - std::sqrt(2.0), 5 - std::sqrt(2.0)},
                  {5 + std::sqrt(2.0), 5 - std::sqrt(2.0)}}},
        TPadCase{"Star2Points",
                 [](TOutlineBuffer& o) { D().NSideStarToPolygon(0, 0, 1, 2, 2, 0, false, o.Out(), o.Num, o.Start); },
                 {{2, 0}, {0, 1}, {-2, 0}, {0, -1}}},
        TPadCase{"Star3PointsMirroredTurned90",
                 [](TOutlineBuffer& o) {
                   // The order of mirror and turn shows in the first tip: (2, 0) is mirrored to
                   // (-2, 0) and then turned to (0, -2). Turning first would put it at (0, 2).
                   D().NSideStarToPolygon(0, 0, 1, 2, 3, 90, true, o.Out(), o.Num, o.Start);
                 },
                 // Tips at 0, 120, 240 and notches at 60, 180, 300 degrees; mirrored, then turned.
                 {{0, -2},
                  {-std::sqrt(3.0) / 2, -0.5},
                  {-std::sqrt(3.0), 1},
                  {0, 1},
                  {std::sqrt(3.0), 1},
                  {std::sqrt(3.0) / 2, -0.5}}},
        TPadCase{"StarNoPoints",
                 [](TOutlineBuffer& o) { D().NSideStarToPolygon(0, 0, 1, 2, -3, 0, false, o.Out(), o.Num, o.Start); },
                 {}}),
    [](const ::testing::TestParamInfo<TPadCase>& info) { return std::string(info.param.Name); });

TEST(M2dPadShapes, RegularPolygonWithoutSidesLeavesTheCount) {
  TOutlineBuffer o;
  // A call with no sides returns without touching the count or the buffer, so the caller's old
  // value of 17 must survive.
  o.Num = 17;
  M2dShapeDecoder->NSideShapeToPolygon(0, 0, 1, 0, 0, false, o.Out(), o.Num, o.Start);
  EXPECT_EQ(o.Num, 17);
  EXPECT_EQ(o[0].X, TOutlineBuffer::kGuard.X);
}

TEST(M2dPadShapes, FivePointStarAlternatesTipsAndNotches) {
  TOutlineBuffer o;
  M2dShapeDecoder->NSideStarToPolygon(1, 2, 0.5, 3, 5, 0, false, o.Out(), o.Num, o.Start);
  ASSERT_EQ(o.Num, 10);
  EXPECT_NEAR(o[0].X, 4, 1e-12);
  EXPECT_NEAR(o[0].Y, 2, 1e-12);
  // Tips are 72 degrees apart and a notch lies halfway, so the first one is at 36 degrees, pi / 5.
  EXPECT_NEAR(o[1].X, 1 + 0.5 * std::cos(kPi / 5), 1e-12);
  EXPECT_NEAR(o[1].Y, 2 + 0.5 * std::sin(kPi / 5), 1e-12);
  for (int32_t i = 0; i < 10; ++i) EXPECT_NEAR(std::hypot(o[i].X - 1, o[i].Y - 2), i % 2 ? 0.5 : 3, 1e-12) << i;
  EXPECT_GT(ShoelaceArea(o.Points()), 0);
}

TEST(M2dPadShapes, ShortArrayRaisesRangeErrorAfterTheFittingPoints) {
  // Five slots with a start index of 1 leave room for four of the eight points of the ring.
  std::vector<TFPoint> buf(5, TOutlineBuffer::kGuard);
  int32_t n = -1;
  EXPECT_THROW(
      M2dShapeDecoder->ChamfRectToPolygon(0, 0, 2, 1, 0.5, 0, TOpenArray<TFPoint>(buf), n, nullptr, kAllCorners, 1),
      ERangeError);
  // The count is stored even though the call throws, and it covers the points that fitted. The
  // last slot then holds the fourth point of the ring, (-2, 0.5).
  EXPECT_EQ(n, 4);
  EXPECT_EQ(buf[0].X, TOutlineBuffer::kGuard.X);
  EXPECT_DOUBLE_EQ(buf[4].X, -2);
  EXPECT_DOUBLE_EQ(buf[4].Y, 0.5);
}

// ---- Oval ----

// The area lost to chords of a curve of length aArcLength flattened within the chord-height tolerance.
double ChordLoss(double aArcLength) { return aArcLength * ArcChordHeightTol; }

TEST(M2dOval, LyingOvalSpansItsBoxAndHasTheStadiumArea) {
  TOutlineBuffer o;
  // Half sides 3 and 1 about (10, 20): the end caps have radius 1 and their centres are at x = 8
  // and x = 12.
  M2dShapeDecoder->OvalToPolygon(10, 20, 3, 1, 0, o.Out(), o.Num, o.Start);
  ASSERT_GT(o.Num, 8);
  ASSERT_EQ(o.Num % 4, 0);
  // The ring consists of four quarters of equal length, which lets the checks below find the
  // middles of both ends by index.
  const int32_t q = o.Num / 4;
  for (int32_t i = 0; i < q; ++i) EXPECT_GE(o[i].X, 12) << i;
  EXPECT_DOUBLE_EQ(o[0].X, 13);
  EXPECT_DOUBLE_EQ(o[0].Y, 20);
  EXPECT_DOUBLE_EQ(o.Last().X, 13);
  EXPECT_DOUBLE_EQ(o.Last().Y, 20);
  // The left end's middle point twice in a row, the first point again at the end.
  EXPECT_DOUBLE_EQ(o[2 * q - 1].X, 7);
  EXPECT_DOUBLE_EQ(o[2 * q].X, 7);
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (const TFPoint& p : o.Points()) {
    minX = std::fmin(minX, p.X), maxX = std::fmax(maxX, p.X);
    minY = std::fmin(minY, p.Y), maxY = std::fmax(maxY, p.Y);
  }
  EXPECT_NEAR(minX, 7, 1e-12);
  EXPECT_NEAR(maxX, 13, 1e-12);
  // The quarter ends at the last step below 90 degrees: the top and bottom within the chord height.
  EXPECT_NEAR(minY, 19, ArcChordHeightTol);
  EXPECT_NEAR(maxY, 21, ArcChordHeightTol);
  // The 4 by 2 middle part gives 8 and the two half discs give pi. Chords stay inside the caps, so
  // the area may fall short but not exceed this.
  const double exact = 4 * 1 * (3 - 1) + kPi;
  const double area = ShoelaceArea(o.Points());
  EXPECT_LE(area, exact);
  EXPECT_GE(area, exact - ChordLoss(2 * kPi));
}

TEST(M2dOval, StandingOvalIsTheLyingOneTurnedAQuarter) {
  TOutlineBuffer standing, lying;
  // An oval taller than it is wide is drawn as the lying one with its half sides swapped and 90
  // degrees added.
  M2dShapeDecoder->OvalToPolygon(1, 2, 1, 3, 0, standing.Out(), standing.Num, standing.Start);
  M2dShapeDecoder->OvalToPolygon(1, 2, 3, 1, 90, lying.Out(), lying.Num, lying.Start);
  EXPECT_TRUE(SamePoints(standing.Points(), lying.Points()));
  // 300 + 90 is taken as 30 degrees.
  M2dShapeDecoder->OvalToPolygon(1, 2, 1, 3, 300, standing.Out(), standing.Num, standing.Start);
  M2dShapeDecoder->OvalToPolygon(1, 2, 3, 1, 30, lying.Out(), lying.Num, lying.Start);
  ASSERT_EQ(standing.Num, lying.Num);
  for (int32_t i = 0; i < standing.Num; ++i) {
    EXPECT_NEAR(standing[i].X, lying[i].X, 1e-12) << i;
    EXPECT_NEAR(standing[i].Y, lying[i].Y, 1e-12) << i;
  }
}

TEST(M2dOval, EqualHalfSidesGiveTheCircle) {
  TOutlineBuffer oval, circle;
  M2dShapeDecoder->OvalToPolygon(1, 2, 1.5, 1.5, 0, oval.Out(), oval.Num, oval.Start);
  M2dShapeDecoder->CircleToPolygon(1, 2, 1.5, circle.Out(), circle.Num, circle.Start, nullptr, oCCW);
  EXPECT_TRUE(SamePoints(oval.Points(), circle.Points()));
  // The one repeat counted lies inside the ring. The first point coming again at the end has a
  // different neighbour and is not counted.
  EXPECT_EQ(RepeatsInARow(oval.Points()), 1);
}

TEST(M2dOval, NoHalfSideNoOutline) {
  TOutlineBuffer o;
  M2dShapeDecoder->OvalToPolygon(0, 0, 3, 0, 0, o.Out(), o.Num, o.Start);
  EXPECT_EQ(o.Num, 0);
  M2dShapeDecoder->OvalToPolygon(0, 0, -1, 2, 0, o.Out(), o.Num, o.Start);
  EXPECT_EQ(o.Num, 0);
  // NaN compares false with any number, so a test for a half side at or below 0 would let it
  // through; it needs a case of its own.
  M2dShapeDecoder->OvalToPolygon(0, 0, std::nan(""), 2, 0, o.Out(), o.Num, o.Start);
  EXPECT_EQ(o.Num, 0);
}

// ---- Ellipse ----

struct TEllipseCase {
  const char* Name;
  double A, B;  // half axes along x and y
};

void PrintTo(const TEllipseCase& c, std::ostream* os) { *os << c.Name; }

class M2dEllipseArea : public ::testing::TestWithParam<TEllipseCase> {};

TEST_P(M2dEllipseArea, IsPiABWithinTheFlattening) {
  const TEllipseCase& c = GetParam();
  TOutlineBuffer o;
  M2dShapeDecoder->EllipseToPolygon(5, -3, c.A, c.B, 0, o.Out(), o.Num, o.Start);
  ASSERT_GT(o.Num, 8);
  ASSERT_EQ(o.Num % 4, 0);
  const std::vector<TFPoint> p = o.Points();
  double maxErr = 0;
  for (const TFPoint& q : p) {
    // Scales the offset from the centre (5, -3) by the half axes, so that u * u + v * v is 1 for a
    // point on the ellipse, however thin it is.
    const double u = (q.X - 5) / c.A, v = (q.Y + 3) / c.B;
    maxErr = std::fmax(maxErr, std::fabs(u * u + v * v - 1));
  }
  EXPECT_LT(maxErr, 1e-9);
  const double exact = kPi * c.A * c.B;
  // Ramanujan's approximation of the perimeter; with equal axes h is 0 and it becomes 2 pi A. The
  // axes 2 and 1 give h = 1 / 9 and a perimeter of about 9.69.
  const double h = (c.A - c.B) * (c.A - c.B) / ((c.A + c.B) * (c.A + c.B));
  const double perimeter = kPi * (c.A + c.B) * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h)));
  const double area = ShoelaceArea(p);
  EXPECT_LE(area, exact);
  EXPECT_GE(area, exact - ChordLoss(perimeter));
}

// Covers both orders of the axes, a ratio of 100 to 1 and a size where the tolerance is small
// against the curve.
INSTANTIATE_TEST_SUITE_P(Axes, M2dEllipseArea,
                         ::testing::Values(TEllipseCase{"Wide", 2, 1}, TEllipseCase{"Tall", 1, 2},
                                           TEllipseCase{"Thin", 10, 0.1}, TEllipseCase{"Large", 50, 30}),
                         [](const ::testing::TestParamInfo<TEllipseCase>& info) { return info.param.Name; });

TEST(M2dEllipse, QuartersMirrorWithTopAndBottomTwiceAndNothingOnTheAxis) {
  TOutlineBuffer o;
  M2dShapeDecoder->EllipseToPolygon(0, 0, 2, 1, 0, o.Out(), o.Num, o.Start);
  const int32_t q = o.Num / 4;
  // The first step in y shrinks with the ratio of the axes. For 2 to 1 it is a tenth of the
  // chord-height tolerance, and the walk starts this far above the axis.
  const double dy = ArcChordHeightTol / (5 * 2.0 / 1.0);
  EXPECT_NEAR(o[0].Y, dy, 1e-15);
  EXPECT_NEAR(o.Last().Y, -dy, 1e-15);
  EXPECT_DOUBLE_EQ(o[q - 1].Y, 1);
  EXPECT_DOUBLE_EQ(o[q].Y, 1);
  EXPECT_DOUBLE_EQ(o[3 * q - 1].Y, -1);
  EXPECT_DOUBLE_EQ(o[3 * q].Y, -1);
  // The factor leaves room for rounding in the points nearest the axis, which lie exactly one step
  // from it.
  for (const TFPoint& p : o.Points()) EXPECT_GE(std::fabs(p.Y), dy * (1 - 1e-9));
  for (int32_t i = 0; i < q; ++i) {
    // The second quarter is the first in reverse order with x negated, and the last is the first
    // reversed with y negated. That is why the top point stands at both q - 1 and q.
    EXPECT_DOUBLE_EQ(o[2 * q - 1 - i].X, -o[i].X);
    EXPECT_DOUBLE_EQ(o[4 * q - 1 - i].Y, -o[i].Y);
  }
}

TEST(M2dEllipse, TallEllipseIsTheWideOneTurnedBack) {
  TOutlineBuffer tall, wide;
  // Swapping the axes takes a quarter off the angle: 30 - 90 = -60. The oval adds a quarter
  // instead, which gives the same shape but a different first point.
  M2dShapeDecoder->EllipseToPolygon(1, 1, 1, 2, 30, tall.Out(), tall.Num, tall.Start);
  M2dShapeDecoder->EllipseToPolygon(1, 1, 2, 1, -60, wide.Out(), wide.Num, wide.Start);
  EXPECT_TRUE(SamePoints(tall.Points(), wide.Points()));
}

TEST(M2dEllipse, EqualAxesGiveTheCircle) {
  TOutlineBuffer e, c;
  // The 45 degrees must have no effect: the points have to match those of a circle call that is
  // given no angle.
  M2dShapeDecoder->EllipseToPolygon(1, 2, 0.7, 0.7, 45, e.Out(), e.Num, e.Start);
  M2dShapeDecoder->CircleToPolygon(1, 2, 0.7, c.Out(), c.Num, c.Start, nullptr, oCCW);
  EXPECT_TRUE(SamePoints(e.Points(), c.Points()));
}

TEST(M2dEllipse, FlatOrNarrowEllipseGivesNothing) {
  TOutlineBuffer o;
  for (const auto& [a, b] : std::vector<std::pair<double, double>>{{2, 0}, {2, 1e-9}, {0, 1}, {-1, 2}, {2, -1}}) {
    // Filled anew for each pair, so a call that leaves the count alone cannot pass. The pair 2 and
    // 1e-9 is positive, yet still too narrow for an outline.
    o.Num = 5;
    M2dShapeDecoder->EllipseToPolygon(0, 0, a, b, 0, o.Out(), o.Num, o.Start);
    EXPECT_EQ(o.Num, 0) << a << ' ' << b;
  }
  EXPECT_EQ(o[0].X, TOutlineBuffer::kGuard.X);
}

// Far from the origin the first step in y is below the spacing of doubles there; the walk still ends.
TEST(M2dEllipse, ThinEllipseFarFromTheOriginEnds) {
  TOutlineBuffer o(3, 400000);
  M2dShapeDecoder->EllipseToPolygon(0, 1e6, 1000, 0.0005, 0, o.Out(), o.Num, o.Start);
  ASSERT_GT(o.Num, 8);
  // Near 1e6 neighbouring doubles are about 1.2e-10 apart, so the points are coarsely rounded
  // against a half height of 0.0005. The bound is therefore a thousandth of the area, which is
  // about 1.57.
  EXPECT_NEAR(ShoelaceArea(o.Points()), kPi * 1000 * 0.0005, 1e-3 * kPi * 1000 * 0.0005);
}

// ---- Pie ----

struct TPieCase {
  const char* Name;
  double Start, End;  // degrees
  // Written out because it is not simply End minus Start: 350 to 10 covers 20 degrees, 400 to 50
  // covers 10, and equal angles mean the full turn of 360.
  double Sweep;       // degrees the slice covers
};

void PrintTo(const TPieCase& c, std::ostream* os) { *os << c.Name; }

class M2dPieSlice : public ::testing::TestWithParam<TPieCase> {};

TEST_P(M2dPieSlice, RunsCounterClockwiseFromStartToEnd) {
  const TPieCase& c = GetParam();
  const double r = 2;
  TOutlineBuffer o;
  // This method takes the start index before the count, the other way round from the other calls
  // in these tests.
  M2dShapeDecoder->PieToPolygon(1, 1, r, c.Start, c.End, o.Out(), o.Start, o.Num);
  ASSERT_GT(o.Num, 2);
  EXPECT_TRUE(o.GuardsKept());
  // The slice begins with its centre. The arc follows from index 1, which is why the radius check
  // below leaves out index 0.
  EXPECT_DOUBLE_EQ(o[0].X, 1);
  EXPECT_DOUBLE_EQ(o[0].Y, 1);
  const double s = c.Start * kPi / 180, e = c.End * kPi / 180;
  EXPECT_NEAR(o[1].X, 1 + r * std::cos(s), 1e-12);
  EXPECT_NEAR(o[1].Y, 1 + r * std::sin(s), 1e-12);
  EXPECT_NEAR(o.Last().X, 1 + r * std::cos(e), 1e-12);
  EXPECT_NEAR(o.Last().Y, 1 + r * std::sin(e), 1e-12);
  for (int32_t i = 1; i < o.Num; ++i) EXPECT_NEAR(std::hypot(o[i].X - 1, o[i].Y - 1), r, 1e-12) << i;
  const double sweep = c.Sweep * kPi / 180;
  // The sector area is half the squared radius times the sweep: a quarter of the disc of radius 2
  // gives pi. The arc that can lose area is r * sweep long.
  const double exact = r * r * sweep / 2;
  const double area = ShoelaceArea(o.Points());
  EXPECT_LE(area, exact + 1e-12);
  EXPECT_GE(area, exact - ChordLoss(r * sweep));
}

INSTANTIATE_TEST_SUITE_P(Angles, M2dPieSlice,
                         ::testing::Values(TPieCase{"FirstQuadrant", 0, 90, 90}, TPieCase{"AcrossZero", 350, 10, 20},
                                           TPieCase{"NegativeStart", -90, 90, 180},
                                           TPieCase{"StartBeyondATurn", 400, 50, 10},
                                           TPieCase{"EqualAnglesFullDisc", 30, 30, 360},
                                           TPieCase{"ThreeQuarters", 45, 315, 270}),
                         [](const ::testing::TestParamInfo<TPieCase>& info) { return info.param.Name; });

TEST(M2dPie, QuarterEndsAtTheTop) {
  TOutlineBuffer o;
  M2dShapeDecoder->PieToPolygon(0, 0, 1, 0, 90, o.Out(), o.Start, o.Num);
  // The cosine of 90 degrees comes out near 6e-17 in doubles and not as 0, hence the small
  // tolerance on x.
  EXPECT_NEAR(o.Last().X, 0, 1e-15);
  EXPECT_DOUBLE_EQ(o.Last().Y, 1);
}

TEST(M2dPie, NoRadiusOrNoAngleGivesNothing) {
  TOutlineBuffer o;
  M2dShapeDecoder->PieToPolygon(0, 0, 0, 0, 90, o.Out(), o.Start, o.Num);
  EXPECT_EQ(o.Num, 0);
  M2dShapeDecoder->PieToPolygon(0, 0, 1, std::nan(""), 90, o.Out(), o.Start, o.Num);
  EXPECT_EQ(o.Num, 0);
  // An infinite angle has no position on the circle and is treated like NaN: the count becomes 0.
  M2dShapeDecoder->PieToPolygon(0, 0, 1, 0, INFINITY, o.Out(), o.Start, o.Num);
  EXPECT_EQ(o.Num, 0);
  EXPECT_TRUE(o.GuardsKept());
  // The first slot still holds the guard value, so none of the three refused calls wrote a centre
  // point before giving up.
  EXPECT_EQ(o[0].X, TOutlineBuffer::kGuard.X);
}

}  // namespace
