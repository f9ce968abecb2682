/*
 * Fits chains of points with cubic Bezier segments and measures the result by sampling the curves.
 * Each fit reads a point chain and returns a linked chain of segments, which TBzChain copies out
 * for checking and releases at the end. The tests then require that the segments join exactly, run
 * from the first point to the last, and pass close enough to each input point. Small cases fix the
 * control points, the closed and keep-shape modes, refused input, and runs that can only be split.
 * The last test covers the form that returns the fit as plain points.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "math2d/M2dChainFixture.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dVectorFit.h"

namespace {

// A fitted segment chain, released at the end of the test.
struct TBzChain {
  // Owns the nodes once a fit has filled both ends. Do not copy it: both copies would release the
  // same list.
  PBzPoint Head = nullptr, Tail = nullptr;
  ~TBzChain() { M2dManager->Release_TBzPointList(Head, Tail); }
  std::vector<TBzPoint> Segments() const {
    std::vector<TBzPoint> v;
    // The nodes are copied with their link pointers, which are valid only while the chain lives;
    // the checks use the coordinates alone.
    for (PBzPoint p = Head; p; p = p->next) v.push_back(*p);
    return v;
  }
};

TFPoint CubicAt(const TFPoint& p0, const TFPoint& p1, const TFPoint& p2, const TFPoint& p3, double t) {
  const double s = 1 - t;
  // The four weights add up to 1, and at t = 0 and t = 1 only one of them is non-zero, so the
  // curve meets its end points exactly.
  const double b0 = s * s * s, b1 = 3 * t * s * s, b2 = 3 * t * t * s, b3 = t * t * t;
  return {b0 * p0.X + b1 * p1.X + b2 * p2.X + b3 * p3.X, b0 * p0.Y + b1 * p1.Y + b2 * p2.Y + b3 * p3.Y};
}

// The distance from p to the nearest of 4001 samples of each segment.
double DistanceToCurves(const std::vector<TBzPoint>& aSegs, const TFPoint& p) {
  // Sampling can only overstate the true distance, so an upper limit checked with it is strict.
  // With no segments the result is infinity and such a check fails.
  double best = std::numeric_limits<double>::infinity();
  for (const TBzPoint& s : aSegs)
    for (int k = 0; k <= 4000; ++k) {
      const TFPoint q = CubicAt(s.XY1, s.CP1, s.CP2, s.XY2, k / 4000.0);
      best = std::min(best, std::hypot(q.X - p.X, q.Y - p.Y));
    }
  return best;
}

// Exact comparison is intended: neighbouring segments must share the very same point, as even a
// rounding gap would open the curve. A failed ASSERT leaves only this helper, not the calling
// test.
void ExpectJoined(const std::vector<TBzPoint>& aSegs, const TFPoint& aFirst, const TFPoint& aLast) {
  ASSERT_FALSE(aSegs.empty());
  EXPECT_EQ(aSegs.front().XY1.X, aFirst.X);
  EXPECT_EQ(aSegs.front().XY1.Y, aFirst.Y);
  EXPECT_EQ(aSegs.back().XY2.X, aLast.X);
  EXPECT_EQ(aSegs.back().XY2.Y, aLast.Y);
  for (size_t k = 1; k < aSegs.size(); ++k) {
    EXPECT_EQ(aSegs[k].XY1.X, aSegs[k - 1].XY2.X) << k;
    EXPECT_EQ(aSegs[k].XY1.Y, aSegs[k - 1].XY2.Y) << k;
  }
}

TEST(M2dVectorFitBezier, TwoPointsGiveTheThirdsOfTheChord) {
  {
    TChain chain({{0, 0}, {3, 0}});
    TBzChain bz;
    ASSERT_TRUE(M2dVectorFitter->FitBezierCurves(chain.Head, chain.Tail, 1, bz.Head, bz.Tail, false, false));
    const auto segs = bz.Segments();
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_EQ(segs[0].CP1.X, 1);
    EXPECT_EQ(segs[0].CP1.Y, 0);
    EXPECT_EQ(segs[0].CP2.X, 2);
    EXPECT_EQ(segs[0].CP2.Y, 0);
    EXPECT_EQ(bz.Head->prior, nullptr);
    EXPECT_EQ(bz.Tail->next, nullptr);
  }
  TChain chain({{1, 2}, {4, 6}});
  TBzChain bz;
  ASSERT_TRUE(M2dVectorFitter->FitBezierCurves(chain.Head, chain.Tail, 1, bz.Head, bz.Tail, false, false));
  const auto segs = bz.Segments();
  ASSERT_EQ(segs.size(), 1u);
  ExpectJoined(segs, {1, 2}, {4, 6});
  // The chord is (3, 4), a third of it is (1, 4/3), and the handles lie that far in from each end.
  EXPECT_DOUBLE_EQ(segs[0].CP1.X, 2);
  EXPECT_DOUBLE_EQ(segs[0].CP1.Y, 2 + 4.0 / 3);
  EXPECT_DOUBLE_EQ(segs[0].CP2.X, 3);
  EXPECT_DOUBLE_EQ(segs[0].CP2.Y, 6 - 4.0 / 3);
}

TEST(M2dVectorFitBezier, SamplesOfOneCubicGiveOneSegment) {
  const TFPoint p0{0, 0}, p1{10, 30}, p2{40, 30}, p3{50, 0};
  std::vector<TFPoint> pts;
  for (int k = 0; k <= 60; ++k) pts.push_back(CubicAt(p0, p1, p2, p3, k / 60.0));
  TChain chain(pts);
  TBzChain bz;
  ASSERT_TRUE(M2dVectorFitter->FitBezierCurves(chain.Head, chain.Tail, 2, bz.Head, bz.Tail, false, false));
  const auto segs = bz.Segments();
  ASSERT_EQ(segs.size(), 1u);
  ExpectJoined(segs, p0, p3);
  // The fit's tolerance is compared with a squared distance, so tolerance 2 allows a distance of
  // sqrt(2).
  for (const TFPoint& p : pts) EXPECT_LT(DistanceToCurves(segs, p), std::sqrt(2.0)) << p.X << "," << p.Y;
  // The tangents are taken from the first and last steps, so the control points are close, not equal.
  EXPECT_NEAR(segs[0].CP1.X, p1.X, 1.5);
  EXPECT_NEAR(segs[0].CP1.Y, p1.Y, 1.5);
  EXPECT_NEAR(segs[0].CP2.X, p2.X, 1.5);
  EXPECT_NEAR(segs[0].CP2.Y, p2.Y, 1.5);
}

// Tol is passed to the fit as it stands and bounds a squared distance. Closed makes the first
// point the expected end as well.
struct TShapeCase {
  const char* Name;
  std::vector<TFPoint> Points;
  double Tol;
  bool Closed;
};
void PrintTo(const TShapeCase& c, std::ostream* os) { *os << c.Name; }

std::vector<TFPoint> Sine() {
  std::vector<TFPoint> v;
  // With x = k / 2 this is y = 20 sin(x / 10), the formula the flattened test compares against.
  for (int k = 0; k <= 300; ++k) v.push_back({k * 0.5, 20 * std::sin(k * 0.05)});
  return v;
}
std::vector<TFPoint> Spiral() {
  std::vector<TFPoint> v;
  for (int k = 0; k <= 400; ++k) {
    // The angle runs to 16 radians, about two and a half turns, while the radius grows from 5 to
    // 53.
    const double a = k * 0.04, r = 5 + 3 * a;
    v.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return v;
}
// Pixel steps round an 8 x 5 rectangle, corners included, open at the start.
std::vector<TFPoint> PixelRectangle() {
  // Each side leaves out its far corner, which the next side then adds, so no point occurs twice.
  // That gives 8 + 5 + 8 + 5 = 26 points, the last being (0, 1).
  std::vector<TFPoint> v;
  for (int x = 0; x < 8; ++x) v.push_back({double(x), 0});
  for (int y = 0; y < 5; ++y) v.push_back({8, double(y)});
  for (int x = 8; x > 0; --x) v.push_back({double(x), 5});
  for (int y = 5; y > 0; --y) v.push_back({0, double(y)});
  return v;
}
std::vector<TFPoint> Circle() {
  std::vector<TFPoint> v;
  for (int k = 0; k < 90; ++k) {
    // Steps of 4 degrees. The last point is at 356 degrees, so the chain does not repeat its
    // start.
    const double a = k * std::numbers::pi / 45;
    v.push_back({30 * std::cos(a), 30 * std::sin(a)});
  }
  return v;
}

class FitShapes : public testing::TestWithParam<TShapeCase> {};

TEST_P(FitShapes, EveryPointLiesWithinTheTolerance) {
  const TShapeCase& tc = GetParam();
  TChain chain(tc.Points);
  TBzChain bz;
  ASSERT_TRUE(M2dVectorFitter->FitBezierCurves(chain.Head, chain.Tail, tc.Tol, bz.Head, bz.Tail, tc.Closed, false));
  const auto segs = bz.Segments();
  ExpectJoined(segs, tc.Points.front(), tc.Closed ? tc.Points.front() : tc.Points.back());
  // For the 26 points of the rectangle the integer division gives 8, so at most 7 segments are
  // accepted.
  EXPECT_LT(segs.size(), tc.Points.size() / 3) << "a fit, not a copy";
  // A squared error below the tolerance keeps points within its square root, which for
  // tolerances of 1 and above is within the tolerance.
  for (const TFPoint& p : tc.Points) EXPECT_LE(DistanceToCurves(segs, p), std::sqrt(tc.Tol)) << p.X << "," << p.Y;
}

INSTANTIATE_TEST_SUITE_P(M2dVectorFitBezier, FitShapes,
                         testing::Values(TShapeCase{"Sine", Sine(), 1, false},
                                         TShapeCase{"SineLoose", Sine(), 4, false},
                                         TShapeCase{"Spiral", Spiral(), 2, false},
                                         TShapeCase{"PixelRectangleClosed", PixelRectangle(), 1, true},
                                         TShapeCase{"CircleClosed", Circle(), 1, true}),
                         [](const testing::TestParamInfo<TShapeCase>& i) { return std::string(i.param.Name); });

TEST(M2dVectorFitBezier, ClosedChainStartsAndEndsAtTheFirstPointWithOneTangent) {
  // The last point differs from the first: the first point closes the chain.
  std::vector<TFPoint> pts = Circle();
  TChain chain(pts);
  TBzChain bz;
  ASSERT_TRUE(M2dVectorFitter->FitBezierCurves(chain.Head, chain.Tail, 1, bz.Head, bz.Tail, true, false));
  const auto segs = bz.Segments();
  ExpectJoined(segs, pts.front(), pts.front());
  // Smooth through the start: the two handles there point in opposite directions.
  const TFPoint out{segs.front().CP1.X - pts[0].X, segs.front().CP1.Y - pts[0].Y};
  const TFPoint in{segs.back().CP2.X - pts[0].X, segs.back().CP2.Y - pts[0].Y};
  // A cross product of 0 puts both handles on one line through the start, and the negative dot
  // product below puts them on opposite sides. Together they rule out a corner.
  EXPECT_NEAR(out.X * in.Y - out.Y * in.X, 0, 1e-9);
  EXPECT_LT(out.X * in.X + out.Y * in.Y, 0);
  EXPECT_GT(out.Y, 0) << "the circle runs counter-clockwise from (30,0)";
}

TEST(M2dVectorFitBezier, KeepShapeHoldsLongStepsOnTheOuterSide) {
  // A right-angle turn with steps of 10 and tolerance 1: a point 2 beside each step's middle, outside
  // the turn, whichever way the chain runs.
  for (bool ccw : {true, false}) {
    // The turn at (10, 0) goes left, so the outer side is below the first step and to the right of
    // the second. Reversing the chain changes the direction of travel but not which side is outer.
    std::vector<TFPoint> pts{{0, 0}, {10, 0}, {10, 10}};
    if (!ccw) std::reverse(pts.begin(), pts.end());
    TChain chain(pts);
    TBzChain bz;
    ASSERT_TRUE(M2dVectorFitter->FitBezierCurves(chain.Head, chain.Tail, 1, bz.Head, bz.Tail, false, true));
    const auto segs = bz.Segments();
    EXPECT_LT(DistanceToCurves(segs, {5, -2}), 1) << "ccw " << ccw;
    EXPECT_LT(DistanceToCurves(segs, {12, 5}), 1) << "ccw " << ccw;
    // The mirror image of the first probe, on the inner side, must stay far away. Without this
    // check a curve bulging to both sides would pass.
    EXPECT_GT(DistanceToCurves(segs, {5, 2}), 1) << "ccw " << ccw;
  }
  // Without it, two nodes give the straight segment.
  TChain chain({{0, 0}, {10, 0}});
  TBzChain bz;
  ASSERT_TRUE(M2dVectorFitter->FitBezierCurves(chain.Head, chain.Tail, 1, bz.Head, bz.Tail, false, false));
  EXPECT_EQ(bz.Head->CP1.Y, 0);
  EXPECT_EQ(bz.Head->CP2.Y, 0);
}

TEST(M2dVectorFitBezier, NothingToFit) {
  TChain none;
  TChain one({{1, 1}});
  TChain two({{0, 0}, {5, 0}});
  TBzChain bz;
  EXPECT_FALSE(M2dVectorFitter->FitBezierCurves(none.Head, none.Tail, 1, bz.Head, bz.Tail, false, false));
  // One point is too few even for a closed chain.
  EXPECT_FALSE(M2dVectorFitter->FitBezierCurves(one.Head, one.Tail, 1, bz.Head, bz.Tail, true, false));
  // A tolerance of exactly 0 is refused, while a negative one is accepted, as the next test shows.
  EXPECT_FALSE(M2dVectorFitter->FitBezierCurves(two.Head, two.Tail, 0, bz.Head, bz.Tail, false, false));
  EXPECT_EQ(bz.Head, nullptr);
  EXPECT_EQ(bz.Tail, nullptr);

  // The flattened form releases the chain it held.
  TChain out({{7, 7}, {8, 8}});
  // On failure the output chain is emptied too, so the two points it held must not be expected to
  // survive.
  EXPECT_FALSE(M2dVectorFitter->FitBezierCuvesA(two.Head, two.Tail, 0, out.Head, out.Tail, false, false));
  EXPECT_EQ(out.Head, nullptr);
  EXPECT_EQ(out.Tail, nullptr);
}

TEST(M2dVectorFitBezier, CoincidentPointsAndNegativeTolerancesEnd) {
  // All points equal: the chord parameters are NaN; every split must still shorten the run.
  for (double tol : {1.0, -1.0}) {
    // Nine equal points have a total chord length of 0, so dividing by it gives NaN, and
    // comparisons with NaN are false. The main point is that the call returns at all.
    TChain chain(std::vector<TFPoint>(9, TFPoint{3, 4}));
    TBzChain bz;
    ASSERT_TRUE(M2dVectorFitter->FitBezierCurves(chain.Head, chain.Tail, tol, bz.Head, bz.Tail, false, false));
    for (const TBzPoint& s : bz.Segments()) {
      EXPECT_EQ(s.XY1.X, 3);
      EXPECT_EQ(s.XY2.Y, 4);
    }
  }
  // A negative tolerance is never met: the run splits down to single steps.
  TChain chain({{0, 0}, {1, 0}, {2, 1}, {3, 3}, {4, 6}});
  TBzChain bz;
  ASSERT_TRUE(M2dVectorFitter->FitBezierCurves(chain.Head, chain.Tail, -1, bz.Head, bz.Tail, false, false));
  const auto segs = bz.Segments();
  // Five points have four steps, and each becomes a segment of its own, so the third one starts at
  // the third point, (2, 1).
  ASSERT_EQ(segs.size(), 4u);
  ExpectJoined(segs, {0, 0}, {4, 6});
  EXPECT_EQ(segs[2].XY1.X, 2);
}

TEST(M2dVectorFitBezier, RunsBeyondFiftyThousandPoints) {
  std::vector<TFPoint> pts;
  // The 60001 points lie on one straight line, so a single segment must be enough. More would mean
  // that the run had been cut because of its length.
  for (int k = 0; k <= 60000; ++k) pts.push_back({k * 0.01, k * 0.02});
  TChain chain(pts);
  TBzChain bz;
  ASSERT_TRUE(M2dVectorFitter->FitBezierCurves(chain.Head, chain.Tail, 1, bz.Head, bz.Tail, false, false));
  const auto segs = bz.Segments();
  ASSERT_EQ(segs.size(), 1u);
  ExpectJoined(segs, pts.front(), pts.back());
}

TEST(M2dVectorFitBezier, FlattenedFitFollowsTheCurve) {
  const std::vector<TFPoint> pts = Sine();
  TChain chain(pts);
  // The output starts with an unrelated point; the first flattened point must be the start of the
  // sine, which shows that the old chain was replaced.
  TChain out({{7, 7}});
  ASSERT_TRUE(M2dVectorFitter->FitBezierCuvesA(chain.Head, chain.Tail, 1, out.Head, out.Tail, false, false));
  const auto flat = out.Points();
  ASSERT_GE(flat.size(), 2u);
  EXPECT_DOUBLE_EQ(flat.front().first, pts.front().X);
  EXPECT_DOUBLE_EQ(flat.front().second, pts.front().Y);
  EXPECT_NEAR(flat.back().first, pts.back().X, 1e-9);
  EXPECT_NEAR(flat.back().second, pts.back().Y, 1e-9);
  // Every flattened point lies near the sine the chain was traced from.
  for (const auto& [x, y] : flat) EXPECT_NEAR(y, 20 * std::sin(x / 10), 1.05) << x;
  // Both ends must be closed with null, since walking the list in either direction stops there.
  EXPECT_EQ(out.Head->prior, nullptr);
  EXPECT_EQ(out.Tail->next, nullptr);
}

}  // namespace
