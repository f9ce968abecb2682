/*
 * Checks the polygon operations of M2dPolygonManager on plain point data: orientation and area,
 * point in polygon, convex hull, closing and opening of rings, repeats, reversal, rotation,
 * mirroring and two inch settings. The area and point-in-polygon tests feed one ring through the
 * array, buffer, pointer list and chain forms and expect one answer, so that the forms can't drift
 * apart. Reference values come from Boost.Geometry for random input drawn from fixed seeds, and
 * from hand-worked coordinates elsewhere. The manager is one object shared by the tests, so the
 * test that changes its settings zeroes them before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "math2d/M2dBoostRef.h"
#include "math2d/M2dChainFixture.h"
#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dPolygonRingFixture.h"
#include "math2d/M2dUnitSwitch.h"
#include "platform/Errors.h"
#include "platform/List.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BRing = bg::model::ring<BPoint, false, false>;  // counter-clockwise, open
using BMultiPoint = bg::model::multi_point<BPoint>;

// The points keep their given order and bg::correct is not called, so a clockwise ring has a
// negative Boost area. The area test reads the sense from that sign; a caller that needs a valid
// Boost ring must pass counter-clockwise points itself.
BRing ToRing(const TDynFPoints& aPts) {
  BRing r;
  for (const TFPoint& p : aPts) r.push_back(BPoint(p.X, p.Y));
  return r;
}

// A simple (star-shaped) polygon of n <= 24 integer-coordinate vertices, in either sense: the angles
// lie on a 15-degree grid, far enough apart that rounding keeps the ring simple.
TDynFPoints RandomPolygon(std::mt19937& aRng, int n, bool aClockwise) {
  return M2dPolygonRingFixture::RandomStar(aRng, n, aClockwise, 20);
}

// ---- Orientation and area: every form against Boost.Geometry's signed area ----

TEST(M2dPolygonArea, EveryFormMatchesBoostOpenAndClosed) {
  std::mt19937 rng(7);
  for (int k = 0; k < 60; ++k) {
    // The vertex count runs from 3 to 14, within the limit of 24, and odd k gives a clockwise
    // ring.
    const TDynFPoints open = RandomPolygon(rng, 3 + k % 12, k % 2 == 1);
    const double signedArea = bg::area(ToRing(open));
    const double area = std::fabs(signedArea);
    // An area of zero would count as counter-clockwise, the same convention that the degenerate
    // rings below expect.
    const TRotateOrient orient = signedArea >= 0 ? oCCW : oCW;
    for (bool closed : {false, true}) {
      TDynFPoints ring = open;
      // The repeated first point adds an edge of no length, so orientation and area must be the
      // same for the open and the closed ring.
      if (closed) ring.push_back(ring.front());
      const TDynFPoints before = ring;
      const int32_t n = int32_t(ring.size());
      // No absolute area is negative, so the first check also proves that the method wrote its
      // result.
      double a = -1;

      EXPECT_EQ(M2dPolygonManager->GetPolygonOrientation_TDynFPoints(ring, a), orient) << k;
      EXPECT_NEAR(a, area, 1e-9) << k;
      EXPECT_EQ(ring.size(), before.size());

      // In a buffer, ending in its last slot (the open ring needs no borrowed slot).
      TDynFPoints buf(3, TFPoint{99, 99});
      // The ring starts at index 3, behind three filler points that would change the area if they
      // were read. The call takes the start index and the number of points, not an end index.
      buf.insert(buf.end(), ring.begin(), ring.end());
      EXPECT_EQ(M2dPolygonManager->GetPolygonOrientation_TConstFPoints(TOpenArray<TFPoint>(buf), 3, n, a), orient);
      EXPECT_NEAR(a, area, 1e-9);

      TFPointListOf lst(ring);
      EXPECT_EQ(M2dPolygonManager->GetPolygonOrientation_PFPointList(&lst.List, a), orient);
      EXPECT_NEAR(a, area, 1e-9);
      // The list form must leave the list at its length, just as the array form must not close or
      // open the ring it is given.
      EXPECT_EQ(lst.List.Count(), n);

      std::vector<TPoint> ipts;
      // The vertices have whole coordinates, so the cast to int32_t loses nothing and the same
      // area can be expected.
      for (const TFPoint& p : ring) ipts.push_back({int32_t(p.X), int32_t(p.Y)});
      TList ilst;
      // Addresses are taken only after ipts is complete, since a later push_back could move its
      // elements and leave the list with dangling pointers.
      for (TPoint& p : ipts) ilst.Add(&p);
      EXPECT_EQ(M2dPolygonManager->GetPolygonOrientation_PPointList(&ilst, a), orient);
      EXPECT_NEAR(a, area, 1e-9);
      EXPECT_NEAR(M2dPolygonManager->GetPolygonArea_TPointList(&ilst), area, 1e-9);

      TChain chain(ring);
      EXPECT_EQ(M2dPolygonManager->GetPolygonOrientation_TVecPoints(chain.Head, chain.Tail, a), orient);
      EXPECT_NEAR(a, area, 1e-9);

      // Outline items: points in threes, the last one as an arc start.
      TList lnArc;
      std::vector<TFLineArc> items;
      items.reserve(ring.size());
      // Each pass builds one item. A ring of 5 points gives an item with points 0 to 2, an item
      // with point 3 alone, and an arc that starts at point 4. The inner loop stops one short of
      // the end so that the last point is left for the arc.
      for (size_t i = 0; i < ring.size();) {
        TFLineArc it{};
        if (i + 1 == ring.size()) {
          it.laType = laArc;
          it.laArcSXY = ring[i++];
        } else {
          it.laType = laPts;
          while (it.laPtNum < 3 && i + 1 < ring.size()) it.laPoints[it.laPtNum++] = ring[i++];
        }
        items.push_back(it);
      }
      for (TFLineArc& it : items) lnArc.Add(&it);
      // Even a ring of three points gives two items, one with two points and the arc, so the check
      // runs for each ring drawn here.
      if (lnArc.Count() >= 2) {
        EXPECT_EQ(M2dPolygonManager->GetPolygonOrientation_TFLineArcList(&lnArc, a), orient);
        EXPECT_NEAR(a, area, 1e-9);
      }

      EXPECT_NEAR(M2dPolygonManager->GetPolygonArea_TDynFPoints(ring), area, 1e-9);
      EXPECT_NEAR(M2dPolygonManager->GetPolygonArea_TFPointList(&lst.List), area, 1e-9);
      EXPECT_NEAR(M2dPolygonManager->GetPolygonArea_TVecPoints(chain.Head, chain.Tail), area, 1e-9);
      EXPECT_NEAR(M2dPolygonManager->GetPolygonArea_TConstFPoints(TOpenArray<TFPoint>(buf), 3, n), area, 1e-9);
    }
  }
}

TEST(M2dPolygonArea, DegenerateRingsAreCounterClockwise) {
  double a = -1;
  // Three points on one line have no area, and the result is written as 0 with the default sense.
  EXPECT_EQ(M2dPolygonManager->GetPolygonOrientation_TDynFPoints({{0, 0}, {1, 1}, {2, 2}}, a), oCCW);
  EXPECT_EQ(a, 0);
  a = -1;
  // An empty array returns the default sense without touching the area argument, so a caller must
  // not read the area after it.
  EXPECT_EQ(M2dPolygonManager->GetPolygonOrientation_TDynFPoints({}, a), oCCW);
  EXPECT_EQ(a, -1);  // left as it was
  // The chain form differs from the array form here: for a null chain it sets the area to 0,
  // replacing the -1 left by the call before.
  EXPECT_EQ(M2dPolygonManager->GetPolygonOrientation_TVecPoints(nullptr, nullptr, a), oCCW);
  EXPECT_EQ(a, 0);
}

TEST(M2dPolygonArea, BufferIndicesAreChecked) {
  TDynFPoints buf{{0, 0}, {1, 0}, {1, 1}};
  double a = 0;
  // Three points from index 1 would need slots 1 to 3, but the last slot is 2.
  EXPECT_THROW(M2dPolygonManager->GetPolygonOrientation_TConstFPoints(TOpenArray<TFPoint>(buf), 1, 3, a), ERangeError);
}

TEST(M2dPolygonArea, IntegerProductOverflowRaises) {
  // The product 100000 * 100000 is 10000000000, beyond the int32_t limit of 2147483647. The
  // integer form raises instead of returning a wrapped area.
  TPoint p[3] = {{0, 0}, {100000, 0}, {100000, 100000}};
  TList lst;
  for (TPoint& q : p) lst.Add(&q);
  double a = 0;
  EXPECT_THROW(M2dPolygonManager->GetPolygonOrientation_PPointList(&lst, a), EIntOverflow);
}

// ---- Point in polygon ----

struct TInsideCase {
  const char* Name;
  // Given open; the test adds the closing point itself for its second round.
  TDynFPoints Polygon;
  TFPoint Pt;
  bool Inside;
};

class M2dPointInPolygon : public testing::TestWithParam<TInsideCase> {};

// Every form gives the same answer, open or closed.
TEST_P(M2dPointInPolygon, EveryFormAgrees) {
  const TInsideCase& c = GetParam();
  for (bool closed : {false, true}) {
    TDynFPoints ring = c.Polygon;
    if (closed) ring.push_back(ring.front());
    EXPECT_EQ(M2dPolygonManager->IsPtInPolygon(c.Pt, ring), c.Inside) << closed;
    TDynFPoints buf{{7, 7}};
    buf.insert(buf.end(), ring.begin(), ring.end());
    EXPECT_EQ(M2dPolygonManager->IsPtInPolygon_TConstFPonts(c.Pt, TOpenArray<TFPoint>(buf), 1, int32_t(buf.size()) - 1),
              c.Inside);
    TFPointListOf lst(ring);
    EXPECT_EQ(M2dPolygonManager->IsPtInPolygon_TList(c.Pt, &lst.List), c.Inside);
    TChain chain(ring);
    EXPECT_EQ(M2dPolygonManager->IsPtInPolygon_PVecPoint(c.Pt, chain.Head, chain.Tail), c.Inside);
    // The integer form can only take a point with whole coordinates, so the case at (0.5, 1)
    // leaves it out.
    if (c.Pt.X == std::round(c.Pt.X) && c.Pt.Y == std::round(c.Pt.Y)) {
      std::vector<TPoint> ipts;
      for (const TFPoint& p : ring) ipts.push_back({int32_t(p.X), int32_t(p.Y)});
      TList ilst;
      for (TPoint& p : ipts) ilst.Add(&p);
      EXPECT_EQ(M2dPolygonManager->IsPtInPolygon_TPointList({int32_t(c.Pt.X), int32_t(c.Pt.Y)}, &ilst), c.Inside);
    }
  }
  // The expected answer here is false for each case of the table, also where Inside is true.
  EXPECT_FALSE(M2dPolygonManager->IsPtInPolygonA(c.Pt, c.Polygon, 0.1));
}

const TDynFPoints kSquare{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
const TDynFPoints kDiamond{{1, 0}, {2, 1}, {1, 2}, {0, 1}};

// The boundary is half open: the left and bottom edges of the square belong to it, the right and
// top edges don't, so a point on the common edge of two adjoining squares is inside just one of
// them. In the diamond the level Y = 1 runs through the vertices (0, 1) and (2, 1), where two
// edges meet; counting both edges of such a vertex would flip the answer.
INSTANTIATE_TEST_SUITE_P(
    Boundary, M2dPointInPolygon,
    testing::Values(TInsideCase{"Centre", kSquare, {1, 1}, true}, TInsideCase{"LeftEdge", kSquare, {0, 1}, true},
                    TInsideCase{"BottomEdge", kSquare, {1, 0}, true}, TInsideCase{"RightEdge", kSquare, {2, 1}, false},
                    TInsideCase{"TopEdge", kSquare, {1, 2}, false}, TInsideCase{"Outside", kSquare, {3, 1}, false},
                    TInsideCase{"RayThroughVertexCountsOnce", kDiamond, {0.5, 1}, true},
                    TInsideCase{"LeftOfVertexLevel", kDiamond, {-1, 1}, false}),
    [](const auto& i) { return std::string(i.param.Name); });

TEST(M2dPointInPolygon, MatchesBoostOffTheBoundary) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> coord(-60.5, 60.5);
  for (int k = 0; k < 40; ++k) {
    const TDynFPoints poly = RandomPolygon(rng, 4 + k % 10, k % 2 == 0);
    // Even k draws a clockwise polygon, which is reversed for Boost because BRing is declared
    // counter-clockwise. The manager still gets the polygon in its drawn sense.
    const BRing ring = ToRing(k % 2 == 0 ? TDynFPoints(poly.rbegin(), poly.rend()) : poly);
    for (int j = 0; j < 50; ++j) {
      // Off-grid points keep clear of the integer vertices and edges' exact hits.
      const TFPoint p{coord(rng) + 1e-7, coord(rng) + 1e-7};
      if (bg::distance(BPoint(p.X, p.Y), ring) < 1e-6) continue;
      EXPECT_EQ(M2dPolygonManager->IsPtInPolygon(p, poly), bg::covered_by(BPoint(p.X, p.Y), ring)) << k << "," << j;
    }
  }
}

TEST(M2dPointInPolygon, EmptyAndShortContainersAreOutside) {
  EXPECT_FALSE(M2dPolygonManager->IsPtInPolygon({0, 0}, {}));
  TDynFPoints buf{{0, 0}};
  // An empty range gives false even though its start index lies one past the only slot; no range
  // error is raised.
  EXPECT_FALSE(M2dPolygonManager->IsPtInPolygon_TConstFPonts({0, 0}, TOpenArray<TFPoint>(buf), 1, 0));
  EXPECT_FALSE(M2dPolygonManager->IsPtInPolygon_TList({0, 0}, nullptr));
  EXPECT_FALSE(M2dPolygonManager->IsPtInPolygon_PVecPoint({0, 0}, nullptr, nullptr));
}

// ---- Convex hull against Boost.Geometry ----

std::set<std::pair<double, double>> HullSet(const TDynFPoints& aPts) {
  // A set drops order and repeats, so two hulls can be compared whatever vertex they start from.
  std::set<std::pair<double, double>> s;
  for (const TFPoint& p : aPts) s.insert({p.X, p.Y});
  return s;
}

// The points are taken by value because ConvexHull replaces the array it is given with the hull.
void ExpectHullMatchesBoost(TDynFPoints pts, const char* aWhat) {
  BMultiPoint mp;
  for (const TFPoint& p : pts) mp.push_back(BPoint(p.X, p.Y));
  BRing hull;
  bg::convex_hull(mp, hull);
  std::set<std::pair<double, double>> expected;
  for (const BPoint& p : hull) expected.insert({p.x(), p.y()});
  ASSERT_TRUE(M2dPolygonManager->ConvexHull(pts)) << aWhat;
  EXPECT_EQ(HullSet(pts), expected) << aWhat;
  // The set comparison can't see a vertex that is listed twice, so the count is compared as well.
  EXPECT_EQ(pts.size(), expected.size()) << aWhat;
  double a = 0;
  EXPECT_EQ(M2dPolygonManager->GetPolygonOrientation_TDynFPoints(pts, a), oCCW) << aWhat;
  // The lowest (then rightmost) point comes last.
  for (const TFPoint& p : pts) EXPECT_TRUE(p.Y > pts.back().Y || (p.Y == pts.back().Y && p.X <= pts.back().X));
}

TEST(M2dConvexHullBoost, RandomAndDuplicateHeavySets) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> wide(-1000, 1000);
  // The grid has 7 * 7 = 49 places, so sixty draws must repeat a place at least eleven times.
  std::uniform_int_distribution<int> grid(0, 6);
  for (int k = 0; k < 40; ++k) {
    TDynFPoints a, b;
    for (int i = 0; i < 20 + k * 5; ++i) a.push_back({wide(rng), wide(rng)});
    // A small grid: many repeats and many points on one line through the lowest corner.
    for (int i = 0; i < 60; ++i) b.push_back({double(grid(rng)), double(grid(rng))});
    ExpectHullMatchesBoost(a, "random");
    // HullSet serves here to count the distinct points, and a draw with three or fewer is passed
    // over.
    if (HullSet(b).size() > 3) ExpectHullMatchesBoost(b, "grid");
  }
}

struct TCollinearCase {
  const char* Name;
  TDynFPoints Points;
  // Expected order: the lowest point comes last, and the rightmost of equally low ones, so the
  // horizontal case ends in (3, 0) and the vertical one in (5, 1).
  TDynFPoints Hull;
};

class M2dConvexHullCollinear : public testing::TestWithParam<TCollinearCase> {};

// Both far ends stay, whatever the input order.
TEST_P(M2dConvexHullCollinear, KeepsBothEnds) {
  TDynFPoints pts = GetParam().Points;
  // Each input point takes a turn at the front, so the result can't depend on which one the hull
  // scan meets first.
  for (int turn = 0; turn < int(pts.size()); ++turn) {
    TDynFPoints p = pts;
    std::rotate(p.begin(), p.begin() + turn, p.end());
    ASSERT_TRUE(M2dPolygonManager->ConvexHull(p));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].X, GetParam().Hull[0].X);
    EXPECT_EQ(p[0].Y, GetParam().Hull[0].Y);
    EXPECT_EQ(p[1].X, GetParam().Hull[1].X);
    EXPECT_EQ(p[1].Y, GetParam().Hull[1].Y);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, M2dConvexHullCollinear,
    testing::Values(TCollinearCase{"Horizontal", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{0, 0}, {3, 0}}},
                    TCollinearCase{"Vertical", {{5, 4}, {5, 1}, {5, 3}, {5, 2}}, {{5, 4}, {5, 1}}},
                    TCollinearCase{"Diagonal", {{2, 2}, {0, 0}, {3, 3}, {1, 1}, {1, 1}}, {{3, 3}, {0, 0}}}),
    [](const auto& i) { return std::string(i.param.Name); });

// ---- Housekeeping, repeats, order and transforms ----

TEST(M2dPolygonRing, CloseAndOpen) {
  TDynFPoints p{{0, 0}, {1, 0}, {1, 1}};
  M2dPolygonManager->AddFirstToEnd(p);
  ASSERT_EQ(p.size(), 4u);
  // Closing is idempotent: the last point already equals the first, so nothing is added.
  M2dPolygonManager->AddFirstToEnd(p);
  EXPECT_EQ(p.size(), 4u);
  M2dPolygonManager->RemoveFirstFromEnd(p);
  EXPECT_EQ(p.size(), 3u);
  TDynFPoints one{{5, 5}};
  // In a ring of one point the first and the last are the same element, so opening it leaves the
  // array empty.
  M2dPolygonManager->RemoveFirstFromEnd(one);
  EXPECT_TRUE(one.empty());

  TFPointListOf lst({{0, 0}, {1, 0}, {1, 1}});
  // With true the closing entry is a point of its own, as the differing pointers show; with false,
  // further down, the first pointer is entered twice.
  M2dPolygonManager->AddFirstToEnd_TFPointList(&lst.List, true);
  ASSERT_EQ(lst.List.Count(), 4);
  EXPECT_NE(lst.List.Get(3), lst.List.Get(0));
  M2dPolygonManager->RemoveFirstFromEnd_TFPointList(&lst.List, true);
  EXPECT_EQ(lst.List.Count(), 3);
  // The shared pointer form: removed without freeing the first point.
  M2dPolygonManager->AddFirstToEnd_TFPointList(&lst.List, false);
  EXPECT_EQ(lst.List.Get(3), lst.List.Get(0));
  M2dPolygonManager->RemoveFirstFromEnd_TFPointList(&lst.List, true);
  EXPECT_EQ(lst.Points(), (std::vector<std::pair<double, double>>{{0, 0}, {1, 0}, {1, 1}}));
  EXPECT_TRUE(M2dPolygonManager->IsEmpty(nullptr));
}

// Both ends of the range are inclusive indices and the end is updated in place. From slots 1 to 3
// the second (1, 1) goes, (2, 2) moves down to slot 2 and the end becomes 2.
TEST(M2dPolygonRepeats, BufferFormComparesInputNeighbours) {
  TDynFPoints buf{{9, 9}, {1, 1}, {1, 1}, {2, 2}, {9, 9}};
  int32_t st = 1, end = 3;
  M2dPolygonManager->RegularPolygon_TConstFPoints(TOpenArray<TFPoint>(buf), st, end);
  EXPECT_EQ(end, 2);
  EXPECT_EQ(buf[2].X, 2);
  end = 2;
  st = 0;
  TDynFPoints three{{1, 1}, {1, 1}, {3, 3}};
  M2dPolygonManager->RegularPolygon_TConstFPoints(TOpenArray<TFPoint>(three), st, end);
  EXPECT_EQ(end, 1);
}

TEST(M2dPolygonRepeats, PointListDropsRepeatsAndTheClosingPoint) {
  TList lst;
  for (TPoint p : std::vector<TPoint>{{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 0}}) lst.Add(new TPoint(p));
  M2dPolygonManager->RegularPolygon_TPointList(&lst, true);
  // Of five points the second (1, 0) and the closing (0, 0) go, which brings (1, 1) to index 2.
  ASSERT_EQ(lst.Count(), 3);
  EXPECT_EQ(static_cast<TPoint*>(lst.Get(2))->Y, 1);
  M2dManager->Clear_TPointList(&lst);
}

TEST(M2dPolygonOrder, OrientateReversesOnlyTheOtherSense) {
  TDynFPoints cw{{0, 0}, {0, 2}, {2, 2}, {2, 0}};
  // Reversal puts the last point (2, 0) first and (0, 0) last. The second call finds the wanted
  // sense and must change nothing, or the first X would be 0 again.
  M2dPolygonManager->OrientatePolygon(cw, oCCW);
  EXPECT_EQ(cw[0].X, 2);
  EXPECT_EQ(cw[3].X, 0);
  M2dPolygonManager->OrientatePolygon(cw, oCCW);
  EXPECT_EQ(cw[0].X, 2);
  TFPointListOf lst({{0, 0}, {0, 2}, {2, 2}, {2, 0}});
  M2dPolygonManager->OrientatePolygon_PFPointList0(&lst.List, oCCW);
  EXPECT_EQ(lst.Points().front(), std::make_pair(2.0, 0.0));
}

TEST(M2dPolygonTransform, RotateAndMirror) {
  TDynFPoints p{{1, 0}};
  M2dPolygonManager->RotatePolygon_TDynFPoints(p, 0, 0, 1e-9);
  EXPECT_EQ(p[0].X, 1);
  M2dPolygonManager->RotatePolygon_TDynFPoints(p, 0, 0, 90);
  EXPECT_NEAR(p[0].X, 0, 1e-15);
  EXPECT_NEAR(p[0].Y, 1, 1e-15);
  // A half turn about (0, 1), where the point already lies, keeps Y at 1; about the origin it
  // would give -1.
  M2dPolygonManager->RotatePolygon(TOpenArray<TFPoint>(p), 0, 0, 0, 1, 180);
  EXPECT_NEAR(p[0].Y, 1, 1e-15);

  TDynFPoints m{{1, 5}, {3, 6}};
  // An end index this large makes the call return with the points unchanged, whereas the end index
  // 2 at the end of this test, just past the last slot, raises.
  M2dPolygonManager->MirrorXPolygon(TOpenArray<TFPoint>(m), 0, 2000000, 10);
  EXPECT_EQ(m[0].X, 1);
  // The range 1 to 1 is inclusive and covers the second point alone. Mirrored about X = 10 its X
  // becomes 2 * 10 - 3 = 17, and Y stays.
  M2dPolygonManager->MirrorXPolygon(TOpenArray<TFPoint>(m), 1, 1, 10);
  EXPECT_EQ(m[0].X, 1);
  EXPECT_EQ(m[1].X, 17);
  EXPECT_EQ(m[1].Y, 6);
  EXPECT_THROW(M2dPolygonManager->MirrorXPolygon(TOpenArray<TFPoint>(m), 0, 2, 10), ERangeError);
}

TEST(M2dPolygonSettings, InchSettersKeepTheDataUnitValue) {
  EXPECT_EQ(M2dPolygonManager->ConcaveSortType, cstDistToCnvPt);
  EXPECT_EQ(M2dPolygonManager->PolygonMergeType, mgHorizon);
  M2dPolygonManager->SetPolygonMergeGap_Inch(2);
  M2dPolygonManager->SetIntersectedTol_Inch(0.5);
  EXPECT_EQ(M2dPolygonManager->PolygonMergeGap_Inch(), 2);
  EXPECT_EQ(M2dPolygonManager->IntersectedTol_Inch(), 0.5);
  // The values live in the shared manager, so they are zeroed for the tests that run afterwards.
  M2dPolygonManager->SetPolygonMergeGap_Inch(0);
  M2dPolygonManager->SetIntersectedTol_Inch(0);
}

}  // namespace
