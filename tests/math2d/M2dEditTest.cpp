/*
 * Checks M2dEditor's curve evaluators and its conversions of curves to points against independent
 * references: repeated interpolation for Bezier forms, a Cox-de Boor evaluation for NURBS, and
 * hand-worked sample counts. The chain tests build their input through M2dManager, convert it into
 * a buffer the test owns, then look at the count n and at chosen samples before releasing the
 * chain. The sample spacing lives in the shared MinCurveSegmentMil, so tests that write it hold a
 * TSegmentLengthGuard.
 */
#include "math2d/M2dEdit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"

namespace {

// Restores the shared segment length after a test that changes it.
struct TSegmentLengthGuard {
  // Read when the guard is constructed, so the guard must be declared before the test changes the
  // length.
  double Saved = MinCurveSegmentMil;
  ~TSegmentLengthGuard() { MinCurveSegmentMil = Saved; }
};

struct TClampCase {
  const char* Name;
  double In, Stored;
};

class M2dEditSegmentLength : public testing::TestWithParam<TClampCase> {};

// The stored value is read through the getter and through the global, since both must show the
// same clamped number: 7 becomes 5, 0.2 becomes 0.5, and NaN lands on the lower bound.
TEST_P(M2dEditSegmentLength, ClampsToHalfAndFiveMil) {
  TSegmentLengthGuard guard;
  M2dEditor->SetMinCurveSegmentLengthMil(GetParam().In);
  EXPECT_EQ(M2dEditor->GetMinCurveSegmentLengthMil(), GetParam().Stored);
  EXPECT_EQ(MinCurveSegmentMil, GetParam().Stored);
}

INSTANTIATE_TEST_SUITE_P(Values, M2dEditSegmentLength,
                         testing::Values(TClampCase{"Above", 7, 5}, TClampCase{"Below", 0.2, 0.5},
                                         TClampCase{"Inside", 2, 2}, TClampCase{"NaN", std::nan(""), 0.5}),
                         [](const auto& i) { return std::string(i.param.Name); });

// Reads the shared length without setting it first, so an earlier test that left it changed would
// make this one fail.
TEST(M2dEditSegmentLength, StartsAtOneMil) {
  EXPECT_EQ(M2dEditor->GetMinCurveSegmentLengthMil(), 1.0);
  EXPECT_EQ(M2dEditor->DataUnit(), uInch);
}

// ---- Evaluators ----

TFPoint Lerp(const TFPoint& a, const TFPoint& b, double t) { return {a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)}; }

// Takes the points by value because each pass overwrites them with the interpolated points and
// drops the last slot, until p[0] is the curve point. Coordinates 0, 4, 8 at t = 0.5 become 2, 6
// and then 4. The list must hold at least one point.
TFPoint DeCasteljau(std::vector<TFPoint> p, double t) {
  for (size_t n = p.size(); n > 1; --n)
    for (size_t i = 0; i + 1 < n; ++i) p[i] = Lerp(p[i], p[i + 1], t);
  return p[0];
}

TEST(M2dEditEvaluators, BezierFormsMatchDeCasteljau) {
  // The fixed seed repeats the same 200 cases on a given standard library. The parameter stays off
  // 0 and 1, which have their own test with exact comparison.
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> d(-10, 10), t01(0.001, 0.999);
  for (int k = 0; k < 200; ++k) {
    const TFPoint a{d(rng), d(rng)}, b{d(rng), d(rng)}, c{d(rng), d(rng)}, e{d(rng), d(rng)};
    const double t = t01(rng);
    // All four points go in whatever the degree. The quadratic reference uses a, b, c and the
    // linear one a, b, so the surplus points must not affect the result.
    const TFPoint cubic = M2dEditor->GetBezierCurvePoint(a, b, c, e, t, btCubic);
    const TFPoint quad = M2dEditor->GetBezierCurvePoint(a, b, c, e, t, btQuadratic);
    const TFPoint lin = M2dEditor->GetBezierCurvePoint(a, b, c, e, t, btLinear);
    const TFPoint rc = DeCasteljau({a, b, c, e}, t), rq = DeCasteljau({a, b, c}, t), rl = DeCasteljau({a, b}, t);
    EXPECT_NEAR(cubic.X, rc.X, 1e-12);
    EXPECT_NEAR(cubic.Y, rc.Y, 1e-12);
    EXPECT_NEAR(quad.X, rq.X, 1e-12);
    EXPECT_NEAR(quad.Y, rq.Y, 1e-12);
    EXPECT_NEAR(lin.X, rl.X, 1e-12);
    EXPECT_NEAR(lin.Y, rl.Y, 1e-12);
    // The B-spline segment is the quadratic Bezier of its three points.
    const TFPoint bs = M2dEditor->GetBSplinePoint(a, b, c, t);
    EXPECT_NEAR(bs.X, rq.X, 1e-12);
    EXPECT_NEAR(bs.Y, rq.Y, 1e-12);
  }
}

TEST(M2dEditEvaluators, EndsAndOutOfRangeParameters) {
  const TFPoint a{1, 2}, b{5, 9}, c{-3, 4}, e{7, 1};
  // Compares exactly: at the ends the evaluator must return the given point itself, not one within
  // rounding of it.
  auto eq = [](const TFPoint& p, const TFPoint& q) { return p.X == q.X && p.Y == q.Y; };
  // A parameter past 1 gives the first point, not the nearer end e, and NaN does the same.
  EXPECT_TRUE(eq(M2dEditor->GetBezierCurvePoint_Cubic(a, b, c, e, 1.5), a));
  EXPECT_TRUE(eq(M2dEditor->GetBezierCurvePoint_Cubic(a, b, c, e, std::nan("")), a));
  EXPECT_TRUE(eq(M2dEditor->GetBezierCurvePoint_Cubic(a, b, c, e, 1), e));
  EXPECT_TRUE(eq(M2dEditor->GetBezierCurvePoint_Cubic(a, b, c, e, 0), a));
  // With equal end points the evaluator returns that point for an inner parameter too; the plain
  // cubic formula would give (1, 5.375) here.
  EXPECT_TRUE(eq(M2dEditor->GetBezierCurvePoint_Cubic(a, b, c, a, 0.5), a));
  // No clamping for the B-spline: t = 2 runs on past the end point.
  const TFPoint far = M2dEditor->GetBSplinePoint({0, 0}, {1, 0}, {2, 0}, 2);
  // As a quadratic Bezier with x values 0, 1, 2 the segment has x = 2t, hence 4 at t = 2.
  EXPECT_EQ(far.X, 4);
}

// ---- Conversions ----

TEST(M2dEditConvert, SegmentStepsFollowTheSpacing) {
  TSegmentLengthGuard guard;
  // Has to hold the largest run below, 2501 samples, because a full buffer raises.
  std::vector<TFPoint> buf(4000);
  int32_t n = 0;
  // 1 inch at 1 mil: 1000 steps, 1001 samples before thinning.
  ASSERT_TRUE(M2dEditor->Convert_BzCurveToTConstFPoints({0, 0}, {1.0 / 3, 0}, {2.0 / 3, 0}, {1, 0}, uInch,
                                                        TOpenArray<TFPoint>(buf), 0, n, nullptr, btCubic, false));
  // n counts samples, one more than the steps. Control points at thirds make x equal to t, so the
  // last index, 1000, holds x = 1.
  EXPECT_EQ(n, 1001);
  EXPECT_EQ(buf[1000].X, 1);
  // Shorter than two spacings: still 2 steps.
  M2dEditor->Convert_BzCurveToTConstFPoints({0, 0}, {0, 0.001}, {0.001, 0.001}, {0.0015, 0}, uInch,
                                            TOpenArray<TFPoint>(buf), 0, n, nullptr, btCubic, false);
  EXPECT_EQ(n, 3);
  // A larger given minimum wins.
  const double minLen = 0.25;
  M2dEditor->Convert_BzCurveToTConstFPoints({0, 0}, {0, 1}, {1, 1}, {1, 0}, uInch, TOpenArray<TFPoint>(buf), 5, n,
                                            &minLen, btCubic, false);
  // The ends are 1 apart and the spacing is 0.25: 4 steps, 5 samples. They start at index 5, yet n
  // stays a count and not an end index.
  EXPECT_EQ(n, 5);
  // 2501 samples at 0.4 mil; thinning keeps a sample past 0.001 from the last kept one and the one
  // between them farthest from both: two of every three.
  const double fine = 0.0004;
  // The larger minimum wins, so passing 0.0004 alone would leave the shared 1 mil in force.
  // Lowering the global to 0.4 mil, also 0.0004 inch, gives 1 / 0.0004 = 2500 steps.
  MinCurveSegmentMil = 0.4;
  M2dEditor->Convert_BzCurveToTConstFPoints({0, 0}, {1.0 / 3, 0}, {2.0 / 3, 0}, {1, 0}, uInch, TOpenArray<TFPoint>(buf),
                                            0, n, &fine, btCubic, true);
  // Two thirds of 2501 is about 1667; the bounds leave room for rounding in the distance test.
  EXPECT_LT(n, 1700);
  EXPECT_GT(n, 1600);
  EXPECT_EQ(buf[0].X, 0);
  EXPECT_EQ(buf[size_t(n - 1)].X, 1);
}

TEST(M2dEditConvert, DegenerateSegmentWritesOnePoint) {
  // The nines mark untouched slots: writing starts at index 2, so slot 3 must keep its 9. n starts
  // at 7 to show that the call sets the count even when it returns false.
  std::vector<TFPoint> buf(4, TFPoint{9, 9});
  int32_t n = 7;
  EXPECT_FALSE(M2dEditor->Convert_BzCurveToTConstFPoints({1, 1}, {5, 5}, {6, 6}, {1, 1}, uInch,
                                                         TOpenArray<TFPoint>(buf), 2, n, nullptr, btCubic, true));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(buf[2].X, 1);
  EXPECT_EQ(buf[3].X, 9);
}

TEST(M2dEditConvert, FullBufferRaisesInsteadOfWritingPast) {
  std::vector<TFPoint> buf(11, TFPoint{9, 9});
  int32_t n = 0;
  // The second argument is the highest index, so the view accepts ten points, in slots 0 to 9, and
  // slot 10 keeps the marker value.
  TOpenArray<TFPoint> view(buf.data(), 9);  // the last two slots lie outside the view
  EXPECT_THROW(M2dEditor->Convert_BzCurveToTConstFPoints({0, 0}, {0, 1}, {1, 1}, {1, 0}, uInch, view, 0, n, nullptr,
                                                         btCubic, false),
               ERangeError);
  EXPECT_EQ(buf[10].X, 9);
  // The curve needs far more than ten samples. The ten that fit are already counted when the next
  // write raises, so n is usable after the exception.
  EXPECT_EQ(n, 10);
}

TEST(M2dEditConvert, BezierChainJoinsAndCloses) {
  PBzPoint head = nullptr, tail = nullptr;
  M2dManager->Add_TBzPointList(head, tail, {0, 0}, {0, 5}, {5, 5}, {9, 9});
  M2dManager->Add_TBzPointList(head, tail, {5, 0}, {5, -5}, {10, -5}, {10, 0});
  std::vector<TFPoint> buf(5000);
  int32_t n = 0;
  const double minLen = 0.05;
  ASSERT_TRUE(M2dEditor->Convert_BzCurvesToTConstFPoints(head, tail, uInch, TOpenArray<TFPoint>(buf), 0, n, false,
                                                         &minLen, btCubic));
  EXPECT_EQ(buf[0].X, 0);
  EXPECT_EQ(buf[size_t(n - 1)].X, 10);  // the first segment ends at the second's XY1, not its own XY2
  // With closing on, the run must return to the head's (0, 0) instead of stopping at (10, 0).
  int32_t closedN = 0;
  M2dEditor->Convert_BzCurvesToTConstFPoints(head, tail, uInch, TOpenArray<TFPoint>(buf), 0, closedN, true, &minLen,
                                             btCubic);
  EXPECT_EQ(buf[size_t(closedN - 1)].X, 0);
  EXPECT_EQ(buf[size_t(closedN - 1)].Y, 0);
  M2dManager->Release_TBzPointList(head, tail);
  EXPECT_FALSE(M2dEditor->Convert_BzCurvesToTConstFPoints(nullptr, nullptr, uInch, TOpenArray<TFPoint>(buf), 0, n,
                                                          false, nullptr, btCubic));
}

TEST(M2dEditConvert, BSplineChains) {
  PVecPoint head = nullptr, tail = nullptr;
  M2dManager->Add_VecPointList(head, tail, 0, 0);
  M2dManager->Add_VecPointList(head, tail, 4, 0);
  std::vector<TFPoint> buf(5000);
  // Starts non-zero so that the check for 0 proves the refused call resets it. Two points are too
  // few, as a segment takes three.
  int32_t n = 5;
  EXPECT_FALSE(
      M2dEditor->Convert_BSplinesToTConstFPoints(head, tail, uInch, TOpenArray<TFPoint>(buf), 0, n, false, nullptr));
  EXPECT_EQ(n, 0);
  M2dManager->Add_VecPointList(head, tail, 4, 4);
  M2dManager->Add_VecPointList(head, tail, 0, 4);
  const double minLen = 0.05;
  ASSERT_TRUE(
      M2dEditor->Convert_BSplinesToTConstFPoints(head, tail, uInch, TOpenArray<TFPoint>(buf), 0, n, false, &minLen));
  EXPECT_EQ(buf[0].X, 0);
  EXPECT_EQ(buf[size_t(n - 1)].X, 0);
  EXPECT_EQ(buf[size_t(n - 1)].Y, 4);
  // Closed: starts and ends at the middle of the first leg, and passes every leg's middle.
  ASSERT_TRUE(
      M2dEditor->Convert_BSplinesToTConstFPoints(head, tail, uInch, TOpenArray<TFPoint>(buf), 0, n, true, &minLen));
  // The first leg runs from (0, 0) to (4, 0), so its middle is (2, 0).
  EXPECT_EQ(buf[0].X, 2);
  EXPECT_EQ(buf[0].Y, 0);
  EXPECT_EQ(buf[size_t(n - 1)].X, 2);
  EXPECT_EQ(buf[size_t(n - 1)].Y, 0);
  M2dManager->Release_VecPointList(head, tail);
}

// ---- NURBS against a textbook Cox-de Boor evaluation ----

TFPoint TextbookNurbs(const std::vector<TFPoint>& P, const std::vector<double>& W, const std::vector<double>& U, int k,
                      double u) {
  // k is the order, degree plus one, and U must hold P.size() + k knots: 5 points of order 3 need
  // 8.
  const size_t m = U.size();
  std::vector<double> N(m - 1);
  // Spans are half open, so u must stay below the last knot; at the last knot no span matches and
  // the weight sum would be 0. For the knots used below, u = 1.5 sets only N[3].
  for (size_t i = 0; i + 1 < m; ++i) N[i] = (U[i] <= u && u < U[i + 1]) ? 1 : 0;
  for (int o = 2; o <= k; ++o)
    for (size_t i = 0; i + size_t(o) < m; ++i) {
      // Repeated knots give spans of zero width, whose terms count as 0 instead of dividing by
      // zero. Going upwards in i lets N be updated in place, since N[i + 1] still holds the
      // previous order.
      const double l = U[i + size_t(o) - 1] - U[i], r = U[i + size_t(o)] - U[i + 1];
      N[i] = (l > 0 ? (u - U[i]) / l * N[i] : 0) + (r > 0 ? (U[i + size_t(o)] - u) / r * N[i + 1] : 0);
    }
  double sw = 0, x = 0, y = 0;
  for (size_t i = 0; i < P.size(); ++i) sw += N[i] * W[i];
  for (size_t i = 0; i < P.size(); ++i) {
    x += N[i] * W[i] * P[i].X / sw;
    y += N[i] * W[i] * P[i].Y / sw;
  }
  return {x, y};
}

TEST(M2dEditNurbs, SamplesMatchTextbookAwayFromKnots) {
  const std::vector<TFPoint> P{{10, 10}, {20, 40}, {40, 45}, {60, 10}, {80, 30}};
  const std::vector<double> W{1, 2, 0.5, 1, 1.5};
  const int k = 3;
  PNurbControlPoint head = nullptr, tail = nullptr;
  for (size_t i = 0; i < P.size(); ++i) M2dManager->Add_TNurbControlPointList(head, tail, P[i].X, P[i].Y, W[i]);
  // The end knots are repeated three times, the order, so the curve starts and ends on the outer
  // control points.
  const std::vector<double> U{0, 0, 0, 1, 2, 3, 3, 3};
  // Spacing 7 over the longest leg (about 40.3): n = 6 steps of 0.5, half of them on inner knots.
  const double minLen = 7;
  std::vector<TFPoint> buf(100);
  int32_t n = 0;
  ASSERT_TRUE(M2dEditor->Convert_NurbCurvesToTConstFPoints(head, tail, uInch, TOpenArray<TFPoint>(buf), 0, n, false,
                                                           false, &minLen, k));
  std::vector<TFPoint> expected{P.front()};  // the head replaces the sample at u = 0
  // The steps at u = 1 and u = 2 fall on inner knots and give no output point, so five points are
  // expected, not seven.
  for (double u : {0.5, 1.5, 2.5}) expected.push_back(TextbookNurbs(P, W, U, k, u));
  expected.push_back(P.back());
  ASSERT_EQ(n, int32_t(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(buf[i].X, expected[i].X, 1e-9) << i;
    EXPECT_NEAR(buf[i].Y, expected[i].Y, 1e-9) << i;
  }
  // An order of 9 is refused for a chain of five control points.
  EXPECT_FALSE(M2dEditor->Convert_NurbCurvesToTConstFPoints(head, tail, uInch, TOpenArray<TFPoint>(buf), 0, n, false,
                                                            false, &minLen, 9));
  M2dManager->Release_TNurbControlPointList(head, tail);
}

}  // namespace
