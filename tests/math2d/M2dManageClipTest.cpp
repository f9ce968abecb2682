/*
 * Checks the rectangle clipping of segments and arcs done by M2dManager. The in-place clamps are
 * compared with a fixed table, while Clip_Line is run on random integer segments against a
 * Liang-Barsky reference written here and against Boost. Arc clipping is checked by the number of
 * pieces it puts in a caller's list and by where they start and end. Those pieces stay with the
 * list until Clear_TArcList releases them, which TArcList does on leaving a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>

#include "math2d/M2dBoostRef.h"
#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "platform/Errors.h"
#include "platform/List.h"

namespace {

// ---- Step-wise clamping ----

struct TIntClipCase {
  const char* Name;
  int32_t S[2], E[2];
  bool Result;
  int32_t NS[2], NE[2];
};
void PrintTo(const TIntClipCase& c, std::ostream* os) { *os << c.Name; }

class M2dClipRectInteger : public testing::TestWithParam<TIntClipCase> {};

// Against (0, 0, 10, 10).
TEST_P(M2dClipRectInteger, ClampsInPlace) {
  const TIntClipCase& c = GetParam();
  int32_t sx = c.S[0], sy = c.S[1], ex = c.E[0], ey = c.E[1];
  EXPECT_EQ(M2dManager->ClipRect_Integer(0, 0, 10, 10, sx, sy, ex, ey), c.Result);
  // After a false result the end points are not compared, which is why those rows leave NS and NE
  // empty.
  if (!c.Result) return;
  EXPECT_EQ(sx, c.NS[0]);
  EXPECT_EQ(sy, c.NS[1]);
  EXPECT_EQ(ex, c.NE[0]);
  EXPECT_EQ(ey, c.NE[1]);
}

// The two half cases cross x = 0 midway between integers. (-1, 0) to (3, 2) gives y = 1 * 2 / 4 =
// 0.5, which becomes 0, and (-3, 0) to (1, 2) gives 3 * 2 / 4 = 1.5, which becomes 2. CornerOnly
// meets the square just at (0, 10) and counts as a miss, although a single point given inside the
// square is kept.
INSTANTIATE_TEST_SUITE_P(Table, M2dClipRectInteger,
                         testing::Values(TIntClipCase{"Horizontal", {-10, 5}, {20, 5}, true, {0, 5}, {10, 5}},
                                         TIntClipCase{"Diagonal", {-10, -10}, {20, 20}, true, {0, 0}, {10, 10}},
                                         TIntClipCase{"DiagonalReversed", {20, 20}, {-10, -10}, true, {10, 10}, {0, 0}},
                                         TIntClipCase{"BothLeft", {-5, 3}, {-1, 8}, false, {}, {}},
                                         TIntClipCase{"PointInside", {5, 5}, {5, 5}, true, {5, 5}, {5, 5}},
                                         TIntClipCase{"PointOutside", {15, 5}, {15, 5}, false, {}, {}},
                                         TIntClipCase{"HalfRoundsToEvenDown", {-1, 0}, {3, 2}, true, {0, 0}, {3, 2}},
                                         TIntClipCase{"HalfRoundsToEvenUp", {-3, 0}, {1, 2}, true, {0, 2}, {1, 2}},
                                         TIntClipCase{"Vertical", {4, -5}, {4, 50}, true, {4, 0}, {4, 10}},
                                         TIntClipCase{"CornerOnly", {-5, 5}, {5, 15}, false, {}, {}},
                                         TIntClipCase{"Inside", {1, 2}, {3, 4}, true, {1, 2}, {3, 4}}),
                         [](const testing::TestParamInfo<TIntClipCase>& i) { return std::string(i.param.Name); });

// From the smallest to the largest int32_t the X difference is 4294967295, which does not fit 32
// bits. The call has to raise instead of clamping with a wrapped slope.
TEST(M2dClipRectInteger, DifferenceBeyondInt32Overflows) {
  int32_t sx = std::numeric_limits<int32_t>::min(), sy = 0, ex = std::numeric_limits<int32_t>::max(), ey = 5;
  EXPECT_THROW(M2dManager->ClipRect_Integer(0, 0, 10, 10, sx, sy, ex, ey), EIntOverflow);
}

TEST(M2dClipRectFloat, SameStepsWithoutRounding) {
  // The same segment as HalfRoundsToEvenDown, so the 0.5 that was rounded away there must survive
  // here.
  double sx = -1, sy = 0, ex = 3, ey = 2;
  ASSERT_TRUE(M2dManager->ClipRect_Float(0, 0, 10, 10, sx, sy, ex, ey));
  EXPECT_DOUBLE_EQ(sy, 0.5);
  EXPECT_DOUBLE_EQ(sx, 0);
  double px = 5, py = 5, qx = 5, qy = 5;
  EXPECT_FALSE(M2dManager->ClipRect_Float(0, 0, 10, 10, px, py, qx, qy));  // a single point is no piece
}

// ---- Cohen-Sutherland against an exact Liang-Barsky reference ----

// Inclusive bounds; integer input keeps every ratio exact enough that equal ratios compare equal.
bool LiangBarsky(double x0, double y0, double x1, double y1, double l, double b, double r, double t, double& t0,
                 double& t1) {
  // The segment is P0 + u * (dx, dy) with u from 0 to 1, and each border gives one condition u * p
  // <= q. For (-8, 0) to (8, 0) with l = -3 and r = 4 the left border gives 5 / 16 and the right
  // one 12 / 16, so t0 = 0.3125 and t1 = 0.75.
  const long double dx = x1 - x0, dy = y1 - y0;
  const long double p[4] = {-dx, dx, -dy, dy};
  const long double q[4] = {x0 - l, r - x0, y0 - b, t - y0};
  long double lo = 0, hi = 1;
  for (int i = 0; i < 4; ++i) {
    // Parallel to this border: there is no ratio to take, and the segment is either wholly on the
    // outer side or not limited by it. q = 0 means lying on the border, which counts as inside.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const long double u = q[i] / p[i];
    // A negative p means the segment enters across this border, so u can only raise lo; a positive
    // p means it leaves, so u can only lower hi. The rejecting comparisons are strict, so a touch
    // with lo == hi is still a hit.
    if (p[i] < 0) {
      if (u > hi) return false;
      if (u > lo) lo = u;
    } else {
      if (u < lo) return false;
      if (u < hi) hi = u;
    }
  }
  t0 = double(lo);
  t1 = double(hi);
  return true;
}

TEST(M2dClipLine, AgreesWithLiangBarskyAndBoostOnIntegerGrid) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coord(-8, 8);
  int kept = 0;
  for (int n = 0; n < 5000; ++n) {
    const double x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
    const double l = -3, b = -2, r = 4, t = 5;
    double sx, sy, ex, ey, t0 = 0, t1 = 0;
    const bool ours = M2dManager->Clip_Line(x0, y0, x1, y1, l, b, r, t, sx, sy, ex, ey);
    const bool ref = LiangBarsky(x0, y0, x1, y1, l, b, r, t, t0, t1);
    ASSERT_EQ(ours, ref) << x0 << "," << y0 << " -> " << x1 << "," << y1;
    // A miss must hand the input end points back in the outputs.
    if (!ours) {
      EXPECT_EQ(sx, x0);
      EXPECT_EQ(ey, y1);
      continue;
    }
    ++kept;
    EXPECT_NEAR(sx, x0 + t0 * (x1 - x0), 1e-9);
    EXPECT_NEAR(sy, y0 + t0 * (y1 - y0), 1e-9);
    EXPECT_NEAR(ex, x0 + t1 * (x1 - x0), 1e-9);
    EXPECT_NEAR(ey, y0 + t1 * (y1 - y0), 1e-9);
    // Pieces without length and segments running along a border are left out of the Boost
    // comparison, for example x0 == x1 == -3. They have already passed the reference checks above.
    if (t1 - t0 < 1e-6 || (x0 == x1 && (x0 == l || x0 == r)) || (y0 == y1 && (y0 == b || y0 == t))) continue;
    // Boost clips a linestring by a box; the piece has the same length.
    bg::model::linestring<BPoint> line{{x0, y0}, {x1, y1}};
    bg::model::multi_linestring<bg::model::linestring<BPoint>> pieces;
    bg::intersection(bg::model::box<BPoint>({l, b}, {r, t}), line, pieces);
    EXPECT_NEAR(bg::length(pieces), std::hypot(ex - sx, ey - sy), 1e-9);
  }
  // Guards against a run in which nearly all segments miss and the comparisons above are hardly
  // reached.
  EXPECT_GT(kept, 1000);
}

TEST(M2dClipLine, BorderSegmentsAreInsideAndMissesKeepTheInput) {
  TFPoint s, e;
  TFRect box{};
  // This box is y-up, with Top greater than Bottom. The first segment runs along its left border x
  // = 0 and is cut to y = 0..10.
  box.Left = 0, box.Top = 10, box.Right = 10, box.Bottom = 0;
  EXPECT_TRUE(M2dManager->Clip_Line({0, -5}, {0, 20}, box, s, e));
  EXPECT_EQ(s.Y, 0);
  EXPECT_EQ(e.Y, 10);
  EXPECT_FALSE(M2dManager->Clip_Line({20, 0}, {30, 40}, box, s, e));
  EXPECT_EQ(s.X, 20);
  EXPECT_EQ(e.Y, 40);
}

// ---- Arcs ----

TFRect YUp(double l, double b, double r, double t) {
  TFRect x{};
  x.Left = l, x.Bottom = b, x.Right = r, x.Top = t;
  return x;
}

struct TArcList {
  TList List;
  // Runs when an ASSERT leaves the test early as well, so the arc records are released on each
  // path.
  ~TArcList() { M2dManager->Clear_TArcList(&List); }
  const TFArc& operator[](int32_t i) const { return *static_cast<const TFArc*>(List.Items(i)); }
};

TEST(M2dClipArc, HalfCircleThroughATallNarrowBox) {
  TArcList pieces;
  // Clipping must leave the global MinCurveSegmentMil as it found it, since other curve code reads
  // the same value.
  const double mil = MinCurveSegmentMil;
  ASSERT_TRUE(M2dManager->Clip_Arc({10, 0}, {-10, 0}, {0, 0}, oCCW, YUp(-5, -20, 5, 20), &pieces.List));
  EXPECT_EQ(MinCurveSegmentMil, mil);
  ASSERT_EQ(pieces.List.Count(), 1);
  const TFArc& a = pieces[0];
  EXPECT_NEAR(a.arcSXY.X, 5, 1e-9);
  // On the radius 10 circle x = 5 gives y = sqrt(100 - 25), about 8.66. X is held tightly to the
  // box side, while Y gets the looser tolerance.
  EXPECT_NEAR(a.arcSXY.Y, std::sqrt(75.0), 1e-3);
  EXPECT_NEAR(a.arcEXY.X, -5, 1e-9);
  EXPECT_NEAR(a.arcEXY.Y, std::sqrt(75.0), 1e-3);
  EXPECT_EQ(a.arcCXY.X, 0);
  EXPECT_EQ(a.arcOrient, oCCW);
}

TEST(M2dClipArc, LeavingAndComingBackGivesTwoPieces) {
  TArcList pieces;
  // The half circle rises above y = 5 at x = 8.66 and drops below it again at x = -8.66. The
  // pieces come in the order of travel, and the outer ends keep the exact input coordinates.
  ASSERT_TRUE(M2dManager->Clip_Arc({10, 0}, {-10, 0}, {0, 0}, oCCW, YUp(-20, -20, 20, 5), &pieces.List));
  ASSERT_EQ(pieces.List.Count(), 2);
  EXPECT_EQ(pieces[0].arcSXY.X, 10);
  EXPECT_NEAR(pieces[0].arcEXY.X, std::sqrt(75.0), 1e-3);
  EXPECT_NEAR(pieces[0].arcEXY.Y, 5, 1e-9);
  EXPECT_NEAR(pieces[1].arcSXY.X, -std::sqrt(75.0), 1e-3);
  EXPECT_EQ(pieces[1].arcEXY.X, -10);
}

TEST(M2dClipArc, EdgeCases) {
  TArcList pieces;
  EXPECT_FALSE(M2dManager->Clip_Arc({10, 0}, {0, 10}, {0, 0}, oCCW, YUp(-1, 0, 1, 1), nullptr));
  // Only the last point is inside, reached from outside: no piece, and the old records are gone.
  M2dManager->Clip_Arc({10, 0}, {0, 10}, {0, 0}, oCCW, YUp(-20, -20, 20, 20), &pieces.List);
  // The whole quarter circle fits in the box, so there is one record for the next call to remove.
  ASSERT_EQ(pieces.List.Count(), 1);
  EXPECT_FALSE(M2dManager->Clip_Arc({10, 0}, {0, 10}, {0, 0}, oCCW, YUp(-1, 9.5, 0, 11), &pieces.List));
  EXPECT_EQ(pieces.List.Count(), 0);
}

}  // namespace
