/*
 * Checks polyline reductions and a line fit, either on small inputs with answers that can be
 * worked out by hand or on seeded random ones compared with an independent result. Points go in as
 * pointer lists, arrays or linked chains, the fitter writes a reduced copy or reduces in place,
 * and the survivors are read back as coordinate pairs. Chain reductions also report two counts,
 * nodes read and nodes kept. When changing a test, keep track of which container owns the point
 * records after the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "math2d/M2dBoostRef.h"
#include "math2d/M2dChainFixture.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "math2d/M2dVectorFit.h"
#include "platform/Errors.h"
#include "platform/List.h"

namespace {

using TXY = std::vector<std::pair<double, double>>;

// A chain the fitter writes into the output variables, released at the end of the test.
using TOut = TChain;

// ---- Farthest-point split against Boost.Geometry's Douglas-Peucker ----

TEST(M2dFitPointsL2P, KeepsTheSamePointsAsBoostSimplify) {
  // The fixed seed repeats the same polylines on each run, so the k printed by a failure
  // identifies the input.
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> step(-3, 3);
  for (int k = 0; k < 40; ++k) {
    std::vector<TFPoint> pts{{0, 0}};
    // The x step is 1 plus a value in -3..3, so the line drifts right but can double back. Sizes
    // grow from 21 points at k = 0 to 216 at k = 39.
    for (int i = 0; i < 20 + 5 * k; ++i) pts.push_back({pts.back().X + 1 + step(rng), pts.back().Y + step(rng)});
    // The tolerance runs from 0.5 to 4.4, so both light and heavy reductions are compared.
    const double tol = 0.5 + 0.1 * k;
    BLine line, simple;
    for (const TFPoint& p : pts) line.push_back(BPoint(p.X, p.Y));
    bg::simplify(line, simple, tol);
    TFPointListOf src(pts);
    TFPointListOf out;
    ASSERT_TRUE(M2dVectorFitter->FitPoints_L2P(&src.List, &out.List, tol, true));
    TXY expected;
    for (const BPoint& p : simple) expected.emplace_back(p.x(), p.y());
    // Exact equality of doubles is meant here: simplification picks input points and computes no
    // new coordinates, so rounding cannot excuse a difference.
    EXPECT_EQ(out.Points(), expected) << k;
    EXPECT_EQ(src.List.Count(), int32_t(pts.size()));
  }
}

// An empty Kept has a second meaning: the call itself is expected to return false.
struct TL2PCase {
  const char* Name;
  std::vector<TFPoint> Points;
  double Tol;
  TXY Kept;
};

class M2dFitPointsL2PCases : public testing::TestWithParam<TL2PCase> {};

TEST_P(M2dFitPointsL2PCases, KeepsFirstLastAndFarPoints) {
  TFPointListOf src(GetParam().Points);
  // A plain list is used because the last argument, false, makes it hold pointers to the records
  // of src. So src has to outlive the reads below.
  TList out;
  ASSERT_EQ(M2dVectorFitter->FitPoints_L2P(&src.List, &out, GetParam().Tol, false), !GetParam().Kept.empty());
  TXY got;
  for (int32_t i = 0; i < out.Count(); ++i) {
    const auto* p = static_cast<TFPoint*>(out.Get(i));
    got.emplace_back(p->X, p->Y);
  }
  EXPECT_EQ(got, GetParam().Kept);  // shared records: out is not freed
}

// In Zigzag the middle point lies 2 from the chord, above the tolerance of 1, so it stays. In
// Collinear it lies on the chord and goes. TwoPoints has nothing between its ends to drop.
INSTANTIATE_TEST_SUITE_P(Cases, M2dFitPointsL2PCases,
                         testing::Values(TL2PCase{"Collinear", {{0, 0}, {1, 1}, {2, 2}}, 0.1, {{0, 0}, {2, 2}}},
                                         TL2PCase{"Zigzag", {{0, 0}, {1, 2}, {2, 0}}, 1, {{0, 0}, {1, 2}, {2, 0}}},
                                         TL2PCase{"TwoPoints", {{0, 0}, {5, 5}}, 1, {{0, 0}, {5, 5}}},
                                         TL2PCase{"Empty", {}, 1, {}}),
                         [](const auto& i) { return std::string(i.param.Name); });

// Source and destination must be different lists, and a destination is required. The count of 3
// shows that a refused call leaves the source as long as it was.
TEST(M2dFitPointsL2P, SameListOnBothSidesIsRefused) {
  TFPointListOf src({{0, 0}, {1, 2}, {2, 0}});
  EXPECT_FALSE(M2dVectorFitter->FitPoints_L2P(&src.List, &src.List, 1, true));
  EXPECT_EQ(src.List.Count(), 3);
  EXPECT_FALSE(M2dVectorFitter->FitPoints_L2P(&src.List, nullptr, 1, true));
}

TEST(M2dSimplify, ListFormsInPlace) {
  // The farthest point from the chord (0,0)-(4,0) is (3,5), which splits the line. Against
  // (0,0)-(3,5), the point (2,0) lies about 1.71 away and (1,0.01) about 0.85, so (2,0) is kept
  // next. Against (0,0)-(2,0), the point (1,0.01) is just 0.01 away and is dropped.
  TFPointListOf lst({{0, 0}, {1, 0.01}, {2, 0}, {3, 5}, {4, 0}});
  ASSERT_TRUE(M2dVectorFitter->Simplify_TFPointList1(&lst.List, 0.5));
  EXPECT_EQ(lst.Points(), (TXY{{0, 0}, {2, 0}, {3, 5}, {4, 0}}));
  EXPECT_FALSE(M2dVectorFitter->Simplify_TFPointList1(nullptr, 1));

  // The same split on integer points: from the chord (0,0)-(3,7), the point (2,0) is about 1.84
  // away and is kept, after which (1,0) lies exactly on (0,0)-(2,0) and goes.
  TList ipts;
  for (TPoint p : std::vector<TPoint>{{0, 0}, {1, 0}, {2, 0}, {3, 7}}) M2dManager->Add_TPointList(&ipts, p.X, p.Y);
  ASSERT_TRUE(M2dVectorFitter->Simplify_TPointList(&ipts, 1));
  ASSERT_EQ(ipts.Count(), 3);
  EXPECT_EQ(static_cast<TPoint*>(ipts.Get(1))->X, 2);
  // The list holds bare pointers, so the records that survived the reduction must be released
  // through the manager before the local list ends.
  M2dManager->Clear_TPointList(&ipts);
}

// ---- Chain reductions ----

TEST(M2dFitChains, L2PChainAndInPlace) {
  // (3,3) splits first, then (2,0), about 1.41 from the chord (0,0)-(3,3). That leaves (1,0) on a
  // straight piece, so four of the five nodes remain.
  TChain chain({{0, 0}, {1, 0}, {2, 0}, {3, 3}, {4, 0}});
  TOut out;
  int32_t pixels = 0, points = 0;
  M2dVectorFitter->FitPolyLines_L2P(chain.Head, chain.Tail, 0.5, out.Head, out.Tail, pixels, points);
  EXPECT_EQ(pixels, 5);
  EXPECT_EQ(points, 4);
  EXPECT_EQ(out.Points(), (TXY{{0, 0}, {2, 0}, {3, 3}, {4, 0}}));
  // The short form puts its result back into the input chain. It has to come after the other call,
  // which needs the unreduced nodes.
  M2dVectorFitter->FitPolyLines_L2P(chain.Head, chain.Tail, 0.5);
  EXPECT_EQ(chain.Points(), out.Points());
}

// The settings 0.3 and 0.1 both lie below the point spacing of 0.5. Without a floor of one pixel,
// neighbouring points would already be far enough apart to count as a step.
TEST(M2dFitChains, DegreeUsesAtLeastOnePixel) {
  std::vector<TFPoint> pts;
  for (int i = 0; i <= 10; ++i) pts.push_back({i * 0.5, 0});
  // Starting at 1 avoids a second copy of the corner (5,0): 11 points along x and 10 upwards make
  // 21.
  for (int i = 1; i <= 10; ++i) pts.push_back({5, i * 0.5});
  TChain chain(pts);
  TOut out;
  int32_t pixels = 0, points = 0;
  M2dVectorFitter->FitPolyLines_Degree(chain.Head, chain.Tail, 0.3, 0.1, out.Head, out.Tail, pixels, points);
  EXPECT_EQ(pixels, 21);
  // Steps of more than 1 pixel: x = 0, 1.5, 3, 4.5, then the turn; only the direction changes stay.
  EXPECT_EQ(out.Points().front(), std::make_pair(0.0, 0.0));
  EXPECT_EQ(out.Points().back(), std::make_pair(5.0, 5.0));
  EXPECT_EQ(points, int32_t(out.Points().size()));
  // The bound leaves open which nodes near the turn survive. The ends are pinned exactly above.
  EXPECT_LE(points, 5);
}

// Two cases in which no reduction takes place: a chain with no inner node, and a tolerance of 0.
// The second chain is collinear, the shape that would lose nodes most readily, so its unchanged
// points show a plain copy.
TEST(M2dFitChains, OpheimCopiesShortOrUntolerantChains) {
  TChain two({{0, 0}, {3, 0}});
  TChain line({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  int32_t pixels = 0, points = 0;
  TOut a, b;
  M2dVectorFitter->FitPolyLines_Opheim(two.Head, two.Tail, 1, 5, a.Head, a.Tail, pixels, points);
  EXPECT_EQ(a.Points(), two.Points());
  M2dVectorFitter->FitPolyLines_Opheim(line.Head, line.Tail, 0, 5, b.Head, b.Tail, pixels, points);
  EXPECT_EQ(b.Points(), line.Points());
}

TEST(M2dFitChains, OpheimKeepsCornersOfAnL) {
  std::vector<TFPoint> pts;
  for (int i = 0; i <= 20; ++i) pts.push_back({double(i), 0});
  // The corner (20,0) already came from the first loop, so the total is 21 + 20 = 41.
  for (int i = 1; i <= 20; ++i) pts.push_back({20, double(i)});
  TChain chain(pts);
  TOut out;
  int32_t pixels = 0, points = 0;
  M2dVectorFitter->FitPolyLines_Opheim(chain.Head, chain.Tail, 1.5, 100, out.Head, out.Tail, pixels, points);
  EXPECT_EQ(pixels, 41);
  EXPECT_EQ(points, int32_t(out.Points().size()));
  // The corridor runs along the segment from the key to the ray node, so a straight leg keeps a node
  // every few pixels; the corner itself is never lost by more than the corridor's width.
  EXPECT_EQ(out.Points().front(), std::make_pair(0.0, 0.0));
  EXPECT_EQ(out.Points().back(), std::make_pair(20.0, 20.0));
  EXPECT_LT(points, 41);
  // A neighbour of the corner is accepted in its place: (19,0) and (20,1) are 1 away and pass,
  // while (18,0) at 2 does not.
  bool nearCorner = false;
  for (auto [x, y] : out.Points()) nearCorner |= std::hypot(x - 20, y) <= 1.5;
  EXPECT_TRUE(nearCorner);
}

// A tolerance of 6 in 3 steps must equal passes at 2, 4 and 6, with each pass reading the previous
// pass's output rather than the original chain.
TEST(M2dFitChains, SteppingToleranceEqualsRepeatedPasses) {
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> d(-1, 1);
  std::vector<TFPoint> pts;
  // Noise of up to 1 on a wave of height 10 gives the passes detail to remove while the overall
  // shape remains.
  for (int i = 0; i < 200; ++i) pts.push_back({i + d(rng), 10 * std::sin(i / 10.0) + d(rng)});
  TChain chain(pts);
  TOut stepped;
  int32_t pixels = 0, points = 0;
  M2dVectorFitter->FitPolyLines_LeastSquare_SteppingTolerance(chain.Head, chain.Tail, 6, stepped.Head, stepped.Tail,
                                                              pixels, points, 3);
  EXPECT_EQ(pixels, 200);
  TOut p1, p2, p3;
  // These counts are overwritten by each pass, so the final pt belongs to the third pass and is
  // the one comparable with points.
  int32_t px = 0, pt = 0;
  M2dVectorFitter->FitPolyLines_LeastSquare(chain.Head, chain.Tail, 2, p1.Head, p1.Tail, px, pt);
  M2dVectorFitter->FitPolyLines_LeastSquare(p1.Head, p1.Tail, 4, p2.Head, p2.Tail, px, pt);
  M2dVectorFitter->FitPolyLines_LeastSquare(p2.Head, p2.Tail, 6, p3.Head, p3.Tail, px, pt);
  EXPECT_EQ(stepped.Points(), p3.Points());
  EXPECT_EQ(points, pt);
}

TEST(M2dFitChains, IncreaseLengthKeepsEndsOfALine) {
  std::vector<TFPoint> pts;
  for (int i = 0; i < 50; ++i) pts.push_back({double(i), 0});
  TChain chain(pts);
  TOut out;
  int32_t pixels = 0, points = 0;
  // On a straight line inner nodes carry no shape, so some must go, but the ends at x = 0 and x =
  // 49 have to survive.
  M2dVectorFitter->FitPolyLines_IncreaseLength(chain.Head, chain.Tail, 5, out.Head, out.Tail, pixels, points);
  EXPECT_EQ(pixels, 50);
  EXPECT_EQ(out.Points().front().first, 0);
  EXPECT_EQ(out.Points().back().first, 49);
  EXPECT_LT(points, 50);
}

TEST(M2dFitPolygon, ArrayForms) {
  TDynFPoints poly;
  for (int i = 0; i < 40; ++i) poly.push_back({double(i), 0});
  int32_t o = 0, n = 0;
  TDynFPoints out;
  // This form writes to a separate array and must run first, since the call below shrinks poly
  // itself. Both have to arrive at the same size.
  EXPECT_TRUE(M2dVectorFitter->FitPolygon_LeastSquareA(poly, out, 10, o, n));
  EXPECT_EQ(o, 40);
  EXPECT_EQ(int32_t(out.size()), n);
  M2dVectorFitter->FitPolygon_LeastSquare(poly, 10, o, n);
  EXPECT_EQ(poly.size(), out.size());
  // A single point is no chain to fit: it stays as it was.
  EXPECT_FALSE(M2dVectorFitter->FitPolygon_LeastSquareA({{3, 4}}, out, 10, o, n));
  // A false result still replaces the output: the earlier fit in out is gone and the single input
  // point stands in its place.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].X, 3);
}

// ---- Line fit ----

struct TLineCase {
  const char* Name;
  std::vector<TFPoint> Points;
  // Coefficients of A*x + B*y + C = 0. The rows scale them so that B is 1, or A is 1 and B is 0
  // for a vertical line. S and E are the ends of the fitted span.
  double A, B, C;
  TFPoint S, E;
};

class M2dFitLine : public testing::TestWithParam<TLineCase> {};

TEST_P(M2dFitLine, GivesTheLineAndItsSpan) {
  const TLineCase& c = GetParam();
  TChain chain(c.Points);
  // The starting values match no row's expected line, and a negative err cannot pass the check
  // below, so a result left unwritten shows up.
  double A = 9, B = 9, C = 9, err = -1;
  TFPoint s{}, e{};
  int32_t n = 0;
  M2dVectorFitter->FitLine(chain.Head, chain.Tail, A, B, C, s, e, n, &err);
  EXPECT_EQ(n, int32_t(c.Points.size()));
  EXPECT_NEAR(A, c.A, 1e-3);
  // B is exactly 0 or 1 in these rows, which allows a far tighter tolerance than for A and C.
  EXPECT_NEAR(B, c.B, 1e-12);
  EXPECT_NEAR(C, c.C, 1e-3);
  EXPECT_NEAR(s.X, c.S.X, 1e-3);
  EXPECT_NEAR(s.Y, c.S.Y, 1e-3);
  EXPECT_NEAR(e.X, c.E.X, 1e-3);
  EXPECT_NEAR(e.Y, c.E.Y, 1e-3);
  EXPECT_GE(err, 0);
}

// With x constant at 5 the slope is infinite, so this input needs the vertical form x - 5 = 0.
std::vector<TFPoint> Column() {
  std::vector<TFPoint> v;
  for (int y = 0; y < 10; ++y) v.push_back({5, double(y)});
  return v;
}

// slope m = sqrt(157.25) - 12.5 for the cross: every point counts, also those with dx*dy = 0.
const double kCrossSlope = std::sqrt(157.25) - 12.5;
// The span's ends are the projections of (-5, 0) and (5, 0): +-5 cos^2 along x.
const double kCrossU = 5 / (1 + kCrossSlope * kCrossSlope);

// For FlatCross the sums of squares are sxx = 52, syy = 2 and sxy = 2, so the slope is (-50 +
// sqrt(2516)) / 4, about 0.04, and the span ends near x = -4.99 and 4.99. Horizontal reads 0*x +
// 1*y - 3 = 0.
INSTANTIATE_TEST_SUITE_P(Cases, M2dFitLine,
                         testing::Values(TLineCase{"Vertical", Column(), 1, 0, -5, {5, 0}, {5, 9}},
                                         TLineCase{"Diagonal", {{0, 0}, {1, 1}, {2, 2}}, -1, 1, 0, {0, 0}, {2, 2}},
                                         TLineCase{"Horizontal", {{0, 3}, {4, 3}, {9, 3}}, 0, 1, -3, {0, 3}, {9, 3}},
                                         TLineCase{"FlatCross",
                                                   {{-5, 0}, {5, 0}, {1, 1}, {-1, -1}},
                                                   -kCrossSlope,
                                                   1,
                                                   0,
                                                   {-kCrossU, -kCrossU* kCrossSlope},
                                                   {kCrossU, kCrossU* kCrossSlope}}),
                         [](const auto& i) { return std::string(i.param.Name); });

TEST(M2dFitLine, DirectionIsThePrincipalAxisOfTheCovariance) {
  std::mt19937 rng(29);
  // Angles stay within 1.5 radians, just short of the vertical at about 1.571.
  std::uniform_real_distribution<double> d(-1, 1), ang(-1.5, 1.5);
  for (int k = 0; k < 30; ++k) {
    const double a = ang(rng);
    std::vector<TFPoint> pts;
    for (int i = 0; i < 50; ++i) {
      // The spread is 10 along the axis and 2 across it, so the long direction is distinct and the
      // principal axis is well defined.
      const double t = 10 * d(rng), w = 2 * d(rng);
      pts.push_back({3 + t * std::cos(a) - w * std::sin(a), -2 + t * std::sin(a) + w * std::cos(a)});
    }
    double mx = 0, my = 0;
    // The divisor 50 must match the number of points generated above.
    for (const TFPoint& p : pts) mx += p.X / 50, my += p.Y / 50;
    double sxx = 0, syy = 0, sxy = 0;
    for (const TFPoint& p : pts) {
      sxx += (p.X - mx) * (p.X - mx);
      syy += (p.Y - my) * (p.Y - my);
      sxy += (p.X - mx) * (p.Y - my);
    }
    const double theta = 0.5 * std::atan2(2 * sxy, sxx - syy);  // principal eigenvector's angle
    TChain chain(pts);
    double A, B, C;
    TFPoint s, e;
    int32_t n;
    // The error output is optional: null is passed here, unlike in the other line tests.
    M2dVectorFitter->FitLine(chain.Head, chain.Tail, A, B, C, s, e, n, nullptr);
    // (B, -A) is the line's direction; parallel to (cos theta, sin theta).
    EXPECT_NEAR(B * std::sin(theta) + A * std::cos(theta), 0, 1e-9) << k;
    // The fitted line must also pass through the centroid; a correct direction alone would allow a
    // shifted line.
    EXPECT_NEAR(A * mx + B * my + C, 0, 1e-9);
  }
}

// Without a chain, C, n and err become 0 while A keeps its old 7. A caller has to look at n before
// using the line.
TEST(M2dFitLine, NoChainSetsOnlyTheCounts) {
  double A = 7, B = 7, C = 7, err = 3;
  TFPoint s{1, 1}, e{1, 1};
  int32_t n = 4;
  M2dVectorFitter->FitLine(nullptr, nullptr, A, B, C, s, e, n, &err);
  EXPECT_EQ(C, 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(A, 7);
  EXPECT_EQ(err, 0);
}

}  // namespace
