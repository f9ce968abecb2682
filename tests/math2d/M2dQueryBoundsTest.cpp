/*
 * Checks the measuring calls of M2dQueryer: bounding boxes, overlap and union, counts, lengths,
 * centres, picking and simple statistics. Random input from fixed seeds is compared with an
 * independent result from Boost.Geometry or the standard library. Small hand-made cases pin the
 * layout of the rectangles, the choice between ties and what the outputs hold after a failed call.
 * Where a measure accepts several containers, the same points are passed as a vector, a linked
 * chain or a pointer list and must give the same answer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "math2d/M2dBoostRef.h"
#include "math2d/M2dChainFixture.h"
#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"
#include "platform/List.h"

namespace {

using BRing = bg::model::ring<BPoint, false, false>;

TDynFPoints RandomPoints(std::mt19937& aRng, size_t n) {
  std::uniform_real_distribution<double> d(-500, 500);
  TDynFPoints pts(n);
  for (TFPoint& p : pts) p = {d(aRng), d(aRng)};
  return pts;
}

// ---- Boxes ----

TEST(M2dBounds, EveryPointFormMatchesBoostEnvelope) {
  std::mt19937 rng(5);
  for (size_t n : {1, 2, 7, 100}) {
    const TDynFPoints pts = RandomPoints(rng, n);
    BMultiPoint mp;
    for (const TFPoint& p : pts) mp.push_back(BPoint(p.X, p.Y));
    const BBox env = bg::return_envelope<BBox>(mp);
    // The order is min x, min y, max x, max y, as in the four outputs in v. A box only picks
    // coordinates and does no arithmetic, so exact equality is right.
    const double ex[4] = {env.min_corner().x(), env.min_corner().y(), env.max_corner().x(), env.max_corner().y()};
    double v[4];
    // Reads v by reference: in each call below the argument runs first and fills v, then the body
    // compares it.
    auto expectBox = [&](bool ok, const char* form) {
      EXPECT_TRUE(ok) << form;
      for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], ex[i]) << form << " " << i;
    };
    expectBox(M2dQueryer->GetMinMax_TDynFPoints(pts, v[0], v[1], v[2], v[3]), "dyn");
    expectBox(M2dQueryer->GetTDynPointsMinMax(pts, v[0], v[1], v[2], v[3]), "dyn2");
    TChain chain(pts);
    expectBox(M2dQueryer->GetMinMax_TVecPoints(chain.Head, nullptr, v[0], v[1], v[2], v[3]), "chain");
    expectBox(M2dQueryer->GetTVecPointsMinMax(chain.Head, v[0], v[1], v[2], v[3]), "chain2");
    TFRect r;
    ASSERT_TRUE(M2dQueryer->GetMinMax_TDynFPoints1(pts, r));
    EXPECT_EQ(r.Left, ex[0]);
    EXPECT_EQ(r.Bottom, ex[1]);
    EXPECT_EQ(r.Right, ex[2]);
    EXPECT_EQ(r.Top, ex[3]);
    TFPointListOf lst(pts);
    TFRect r2;
    ASSERT_TRUE(M2dQueryer->GetMinMax_TFPointList(&lst.List, r2));
    EXPECT_TRUE(M2dQueryer->IsEqual_TFRect(r, r2));
    // Lines: both ends of every line.
    TDynFLines lines(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
      lines[i].sXY = pts[i];
      lines[i].eXY = pts[(i + 1) % pts.size()];
      // The coordinates stay within -500..500, so a width of 1000 would show at once if it entered
      // the box.
      lines[i].lnW = 1000;
    }
    expectBox(M2dQueryer->GetMinMax_TDynFLines(lines, v[0], v[1], v[2], v[3]), "lines");
  }
}

TEST(M2dBounds, SpecLayoutsAndEmptyResults) {
  TFRect r;
  ASSERT_TRUE(M2dQueryer->GetMinMax_TDynFPoints1({{1, 5}, {3, 2}}, r));
  EXPECT_EQ(r.Left, 1);
  EXPECT_EQ(r.Top, 5);
  EXPECT_EQ(r.Right, 3);
  EXPECT_EQ(r.Bottom, 2);
  r = {{{9, 9, 9, 9}}};
  EXPECT_FALSE(M2dQueryer->GetMinMax_TDynFPoints1({}, r));
  EXPECT_TRUE(M2dQueryer->IsEqual_TFRect(r, ZeroFRect));
  double a, b, c, d;
  EXPECT_FALSE(M2dQueryer->GetTVecPointsMinMax(nullptr, a, b, c, d));
  // An empty chain gives an inverted box made of the 32-bit integer limits, minimum above maximum,
  // unlike the zero rectangle above, so the result must be checked before the box is used.
  EXPECT_EQ(a, 2147483647.0);
  EXPECT_EQ(b, 2147483647.0);
  EXPECT_EQ(c, -2147483648.0);
  EXPECT_EQ(d, -2147483648.0);
  EXPECT_FALSE(M2dQueryer->GetMinMax_TFPointList(nullptr, r));

  TPoint p[2] = {{4, 9}, {1, 2}};
  TList ilst;
  for (TPoint& q : p) ilst.Add(&q);
  TRect ir;
  ASSERT_TRUE(M2dQueryer->GetMinMax_TPointList(&ilst, ir));
  EXPECT_EQ(ir.Left, 1);
  EXPECT_EQ(ir.Top, 2);  // image order
  EXPECT_EQ(ir.Right, 4);
  EXPECT_EQ(ir.Bottom, 9);

  ASSERT_TRUE(M2dQueryer->GetMinMax_Line({0, 0}, {4, 2}, 0, a, b, c, d));
  EXPECT_EQ(a + b + c + d, 6);
  // The ends come in falling order and the width is 2: half of it, 1, is added on every side of
  // the box from (0, 0) to (4, 2).
  M2dQueryer->GetMinMax_Line({4, 2}, {0, 0}, 2, a, b, c, d);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(c, 5);
  EXPECT_EQ(d, 3);

  TEditShape s1{}, s2{};
  // Image order, with the smaller y second: the union takes the minimum of the first two values
  // and the maximum of the last two, which gives -2, 1, 5, 9.
  s1.esMinMax = {{{0, 1, 5, 6}}};
  s2.esMinMax = {{{-2, 3, 4, 9}}};
  TList shp;
  shp.Add(&s1);
  shp.Add(&s2);
  ASSERT_TRUE(M2dQueryer->GetMinMax_TEditShapeList(&shp, r));
  EXPECT_TRUE(M2dQueryer->IsEqual_TFRect(r, TFRect{{{-2, 1, 5, 9}}}));
}

// And is compared only where AndOk holds, as a failed overlap leaves its output alone. Or is
// compared in every case, since the union is written even when the call returns false, as for two
// equal points.
struct TRectCase {
  const char* Name;
  TFRect A, B;
  bool AndOk;
  TFRect And;
  bool OrOk;
  TFRect Or;
};

class M2dRectUnionOverlap : public testing::TestWithParam<TRectCase> {};

TEST_P(M2dRectUnionOverlap, GivesOverlapAndUnion) {
  const TRectCase& c = GetParam();
  const TFRect untouched{{{-7, -7, -7, -7}}};
  TFRect andR = untouched, orR;
  EXPECT_EQ(M2dQueryer->Get_AndTFRect(c.A, c.B, andR, false), c.AndOk);
  EXPECT_TRUE(M2dQueryer->IsEqual_TFRect(andR, c.AndOk ? c.And : untouched));
  EXPECT_EQ(M2dQueryer->Get_OrTFRect(c.A, c.B, orR), c.OrOk);
  EXPECT_TRUE(M2dQueryer->IsEqual_TFRect(orR, c.Or));
}

INSTANTIATE_TEST_SUITE_P(
    YUp, M2dRectUnionOverlap,
    testing::Values(
        TRectCase{
            "Overlapping", {{{0, 10, 10, 0}}}, {{{5, 20, 20, 5}}}, true, {{{5, 10, 10, 5}}}, true, {{{0, 20, 20, 0}}}},
        TRectCase{"Disjoint", {{{0, 1, 1, 0}}}, {{{5, 6, 6, 5}}}, false, {}, true, {{{0, 6, 6, 0}}}},
        TRectCase{"SamePoint", {{{2, 3, 2, 3}}}, {{{2, 3, 2, 3}}}, true, {{{2, 3, 2, 3}}}, false, {{{2, 3, 2, 3}}}}),
    [](const auto& i) { return std::string(i.param.Name); });

// ---- Counts and lengths ----

TEST(M2dChainMeasures, CountsAndLengthsMatchBoost) {
  std::mt19937 rng(9);
  const TDynFPoints pts = RandomPoints(rng, 30);
  TChain chain(pts);
  PVecPoint mid = chain.Head;
  for (int i = 0; i < 10; ++i) mid = mid->next;
  int32_t n = 0;
  // Both ends count: ten steps from the head make mid the 11th of the 30 points.
  M2dQueryer->GetTVecPointsNum(chain.Head, mid, n);
  EXPECT_EQ(n, 11);
  M2dQueryer->GetTVecPointsNum(mid, mid, n);
  EXPECT_EQ(n, 1);
  M2dQueryer->GetTVecPointsNum(mid, chain.Head, n);  // the end is not ahead: the rest of the chain
  EXPECT_EQ(n, 20);
  M2dQueryer->GetTVecPointsNum(nullptr, nullptr, n);
  EXPECT_EQ(n, 0);

  BLine line;
  for (size_t i = 0; i <= 10; ++i) line.push_back(BPoint(pts[i].X, pts[i].Y));
  double len = -1;
  M2dQueryer->GetLength_TVectPoints(chain.Head, mid, len);
  EXPECT_NEAR(len, bg::length(line), 1e-9);
  TDynFPoints copy = pts;
  M2dQueryer->GetLength_TConstFPoints(TOpenArray<TFPoint>(copy), 0, 10, len);
  EXPECT_NEAR(len, bg::length(line), 1e-9);
  M2dQueryer->GetLength_TVectPoints(mid, mid, len);
  EXPECT_EQ(len, 0);
  // The indices are inclusive and 30 points end at index 29, so 30 is out of range and raises an
  // error instead of being cut back.
  EXPECT_THROW(M2dQueryer->GetLength_TConstFPoints(TOpenArray<TFPoint>(copy), 25, 30, len), ERangeError);

  TList groups, objs1, objs2;
  int dummy[3];
  objs1.Add(&dummy[0]);
  objs2.Add(&dummy[1]);
  objs2.Add(&dummy[2]);
  TObjGroup g1{}, g2{};
  g1.grpObjList = &objs1;
  g2.grpObjList = &objs2;
  groups.Add(&g1);
  groups.Add(&g2);
  M2dQueryer->GetTObjGroupListObjNum(&groups, n);
  EXPECT_EQ(n, 3);
}

// ---- Centres ----

TEST(M2dCentres, MassCentreMatchesBoostCentroidEitherSense) {
  std::mt19937 rng(13);
  std::uniform_real_distribution<double> rad(10, 40);
  for (int k = 0; k < 30; ++k) {
    TDynFPoints poly;
    for (int i = 0; i < 5 + k % 9; ++i) {
      // Equal angle steps with varying radii give a simple polygon of 5 to 13 corners around (100,
      // -50), away from the origin.
      const double a = i * 2 * M_PI / (5 + k % 9), r = rad(rng);
      poly.push_back({100 + r * std::cos(a), -50 + r * std::sin(a)});
    }
    // The ring type is counter-clockwise and open, so the points go in as they are, without
    // repeating the first at the end.
    BRing ring;
    for (const TFPoint& p : poly) ring.push_back(BPoint(p.X, p.Y));
    BPoint c;
    bg::centroid(ring, c);
    // Reversing the corners flips the sign of both the area and the moments, so their quotient,
    // the centre, must not change.
    for (bool clockwise : {false, true}) {
      TDynFPoints p = poly;
      if (clockwise) std::reverse(p.begin(), p.end());
      TFPointListOf lst(p);
      double cx = 0, cy = 0;
      ASSERT_TRUE(M2dQueryer->Get_MassCenter_TFPointList(&lst.List, cx, cy));
      EXPECT_NEAR(cx, c.x(), 1e-9);
      EXPECT_NEAR(cy, c.y(), 1e-9);
      EXPECT_EQ(lst.List.Count(), int32_t(p.size()));
      TChain chain(p);
      ASSERT_TRUE(M2dQueryer->Get_MassCenter_TVecPoints(chain.Head, chain.Tail, cx, cy));
      EXPECT_NEAR(cx, c.x(), 1e-9);
    }
  }
}

TEST(M2dCentres, SquareAndVertexMeans) {
  TFPointListOf sq({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  double cx = 0, cy = 0;
  ASSERT_TRUE(M2dQueryer->Get_MassCenter_TFPointList(&sq.List, cx, cy));
  EXPECT_EQ(cx, 1);
  EXPECT_EQ(cy, 1);
  EXPECT_EQ(sq.List.Count(), 4);
  TFPointListOf one({{1, 1}});
  cx = 7;
  // With too few points the call fails and leaves cx at 7, whereas the vertex mean of a null chain
  // below sets it to 0.
  EXPECT_FALSE(M2dQueryer->Get_MassCenter_TFPointList(&one.List, cx, cy));
  EXPECT_EQ(cx, 7);

  const TDynFPoints pts{{0, 0}, {4, 0}, {4, 1}};
  ASSERT_TRUE(M2dQueryer->Get_GravityCenter_TDynFPoints(pts, cx, cy));
  EXPECT_NEAR(cx, 8.0 / 3, 1e-15);
  TChain chain(pts);
  ASSERT_TRUE(M2dQueryer->GetTVecPointsGravityCenter(chain.Head, cx, cy));
  EXPECT_NEAR(cy, 1.0 / 3, 1e-15);
  EXPECT_FALSE(M2dQueryer->GetTVecPointsGravityCenter(nullptr, cx, cy));
  EXPECT_EQ(cx, 0);
}

TEST(M2dCentres, NearestAndFarthestToALineKeepTheFirstTie) {
  TChain chain({{0, 3}, {5, -3}, {2, 1}, {9, 7}, {1, -1}});
  double x, y;
  // The distances to the x axis are 3, 3, 1, 7 and 1, so two points tie for the nearest and the
  // earlier one wins.
  ASSERT_TRUE(M2dQueryer->GetNearestPointToLine(chain.Head, {0, 0}, {10, 0}, x, y));
  EXPECT_EQ(x, 2);  // (2, 1) before (1, -1)
  EXPECT_EQ(y, 1);
  ASSERT_TRUE(M2dQueryer->GetFarestPointToLine(chain.Head, {0, 0}, {10, 0}, x, y));
  EXPECT_EQ(x, 9);
  ASSERT_TRUE(M2dQueryer->GetFarestPointToLine(chain.Head, {0, 0}, {1, 0}, x, y));
  EXPECT_EQ(x, 9);
  EXPECT_FALSE(M2dQueryer->GetNearestPointToLine(nullptr, {0, 0}, {1, 0}, x, y));
  EXPECT_EQ(x, 0);
}

// ---- Picking ----

TEST(M2dPicking, FirstContainingRectangleOrShape) {
  TRect r[2] = {{0, 0, 10, 10}, {5, 5, 20, 20}};
  TList lst;
  for (TRect& q : r) lst.Add(&q);
  int32_t id = 9;
  TRect* pr = nullptr;
  // (7, 7) lies in both rectangles and the first in the list wins; (15, 15) lies only in the
  // second. A miss resets both outputs, to -1 and null.
  ASSERT_TRUE(M2dQueryer->Get_PRect(&lst, {7, 7}, id, pr));
  EXPECT_EQ(id, 0);
  EXPECT_EQ(pr, &r[0]);
  ASSERT_TRUE(M2dQueryer->Get_PRect(&lst, {15, 15}, id, pr));
  EXPECT_EQ(id, 1);
  EXPECT_FALSE(M2dQueryer->Get_PRect(&lst, {30, 30}, id, pr));
  EXPECT_EQ(id, -1);
  EXPECT_EQ(pr, nullptr);

  TEditShape s{};
  s.esMinMax = {{{0, 0, 10, 10}}};  // image order
  TList shp;
  shp.Add(&s);
  TEditShape* ps = nullptr;
  EXPECT_TRUE(M2dQueryer->Get_PEditShape(&shp, {5, 5}, id, ps, 0));
  EXPECT_EQ(ps, &s);
  EXPECT_FALSE(M2dQueryer->Get_PEditShape(&shp, {11, 5}, id, ps, 0));
  // The margin of 1.5 widens the box to -1.5..11.5 each way, which takes in (11, -1).
  EXPECT_TRUE(M2dQueryer->Get_PEditShape(&shp, {11, -1}, id, ps, 1.5));
}

// ---- Statistics ----

TEST(M2dStatistics, SpecExamples) {
  TDynFloats v{3, 1, 2};
  double m = 0, lo = 0, hi = 0;
  // With true the vector itself ends up sorted, so a caller that needs the old order must pass a
  // copy. An even count, as in w, gives the mean of the middle two, (1 + 3) / 2 = 2.
  ASSERT_TRUE(M2dQueryer->Value_Median(v, m, true));
  EXPECT_EQ(m, 2);
  EXPECT_EQ(v, (TDynFloats{1, 2, 3}));
  TDynFloats w{1, 3};
  M2dQueryer->Value_Median(w, m, false);
  EXPECT_EQ(m, 2);
  M2dQueryer->Value_Mean(w, m, false);
  EXPECT_EQ(m, 2);
  M2dQueryer->Value_MinMax(w, lo, hi, false);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 3);
  TDynFloats none;
  m = 5;
  EXPECT_FALSE(M2dQueryer->Value_Mean(none, m, true));
  EXPECT_EQ(m, 0);
  EXPECT_FALSE(M2dQueryer->Value_MinMax(none, lo, hi, true));
}

TEST(M2dStatistics, MatchesTheStandardLibrary) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> d(-1e3, 1e3);
  for (size_t n : {1, 2, 5, 64, 101}) {
    TDynFloats v(n);
    for (double& x : v) x = d(rng);
    TDynFloats ref = v;
    const double mean = std::accumulate(ref.begin(), ref.end(), 0.0) / double(n);
    // (n - 1) / 2 is the lower middle, index 31 for 64 values. nth_element leaves no smaller value
    // behind it, so the least of those is the upper middle, and an even count averages the two.
    std::nth_element(ref.begin(), ref.begin() + long((n - 1) / 2), ref.end());
    double median = ref[(n - 1) / 2];
    if (n % 2 == 0) median = (median + *std::min_element(ref.begin() + long((n - 1) / 2) + 1, ref.end())) / 2;
    double m = 0, lo = 0, hi = 0;
    // Value_Median sorts its argument, so each call gets its own copy and v stays unchanged for
    // the comparison of the extremes.
    TDynFloats a = v, b = v, c = v;
    M2dQueryer->Value_Mean(a, m, true);
    EXPECT_NEAR(m, mean, 1e-9);
    M2dQueryer->Value_Median(b, m, true);
    EXPECT_EQ(m, median);
    M2dQueryer->Value_MinMax(c, lo, hi, true);
    EXPECT_EQ(lo, *std::min_element(v.begin(), v.end()));
    EXPECT_EQ(hi, *std::max_element(v.begin(), v.end()));
  }
}

}  // namespace
