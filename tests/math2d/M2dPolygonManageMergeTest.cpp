/*
 * Checks how M2dPolygonManager joins holes to their outer rings, and the steps around that:
 * starting a ring at its top-left point, sorting polygons from the top down, and grouping them
 * into grid cells. A merge cuts a bridge from the outer ring to the hole and back, giving one ring
 * whose area is that of the outer ring less the hole. Small squares pin the exact point order, and
 * Boost areas check random shapes. Merge type, gap and data unit are shared state, set before a
 * merge and reset after each test of the common fixture. Merging also rewrites the caller's
 * arrays, which several tests rely on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "math2d/M2dBoostRef.h"
#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "platform/Errors.h"
#include "platform/List.h"

namespace {

using BRing = bg::model::ring<BPoint, false, true>;  // counter-clockwise, closed

// The Boost type is declared closed, so it expects the first point again at the end, and none is
// added here. Pass rings that already end where they start.
BRing ToRing(const TDynFPoints& aPts) {
  BRing r;
  for (const TFPoint& p : aPts) r.push_back(BPoint(p.X, p.Y));
  return r;
}

// Signed: positive for counter-clockwise rings, so comparing it with a positive number also checks
// the direction of a merged ring.
double BoostArea(const TDynFPoints& aPts) { return bg::area(ToRing(aPts)); }

// std::to_string prints six decimals, so two points that differ by 1e-9 look the same in the
// message.
std::string Show(const TDynFPoints& v) {
  std::string s;
  for (const TFPoint& p : v) s += "(" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")";
  return s;
}

// The size check comes first because the loop indexes both arrays. A failed ASSERT returns from
// this helper only, and the calling test carries on. With the default tolerance of 0 the
// coordinates must match exactly.
void ExpectPoints(const TDynFPoints& got, const TDynFPoints& want, double tol = 0) {
  ASSERT_EQ(got.size(), want.size()) << Show(got);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].X, want[i].X, tol) << "point " << i << " of " << Show(got);
    EXPECT_NEAR(got[i].Y, want[i].Y, tol) << "point " << i << " of " << Show(got);
  }
}

// An open, counter-clockwise ring that starts at the lower left, provided x0 < x1 and y0 < y1.
TDynFPoints Square(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// The merge settings are shared service state: each test starts from the defaults with the data unit
// set to inches (so the gap is given in data units) and leaves them as it found them.
class M2dPolygonMerge : public testing::Test {
 protected:
  // Only the data unit is remembered. Merge type and gap are put to mgHorizon and 0 both here and
  // in TearDown, so a test may change them freely.
  void SetUp() override {
    FUnit = M2dDataUnit;
    M2dDataUnit = uInch;
    M2dPolygonManager->PolygonMergeType = mgHorizon;
    M2dPolygonManager->SetPolygonMergeGap_Inch(0);
  }
  void TearDown() override {
    M2dPolygonManager->PolygonMergeType = mgHorizon;
    M2dPolygonManager->SetPolygonMergeGap_Inch(0);
    // A test's progress handler refers to that test's local variables, so it must be gone before a
    // later test merges anything.
    M2dPolygonManager->SetOnRunningProgress(nullptr);
    M2dDataUnit = FUnit;
  }
  static void Use(TPolygonMergeType aType, double aGap) {
    M2dPolygonManager->PolygonMergeType = aType;
    M2dPolygonManager->SetPolygonMergeGap_Inch(aGap);
  }

 private:
  TValueUnit FUnit = uInch;
};

// ---- Top-left start point ----

struct TReSeqCase {
  const char* Name;
  TDynFPoints Input;
  TDynFPoints Expected;
  TFRect Box;
};
// GoogleTest finds this overload through the namespace of the type and prints the case's name
// instead of its bytes.
void PrintTo(const TReSeqCase& c, std::ostream* os) { *os << c.Name; }

class ReSequence : public testing::TestWithParam<TReSeqCase> {};

// The result is closed and keeps its direction, and the box is filled along the way. In the tie,
// (8, 5) and (2, 5) share the top, and the smaller x wins. With tops 10 and 10 + 1e-9 the two
// count as equal, so (0, 10) starts the ring, yet the box keeps the larger value.
TEST_P(ReSequence, ClosesAndStartsAtTopLeft) {
  const TReSeqCase& c = GetParam();
  TDynFPoints plg = c.Input;
  TFRect box{};
  M2dPolygonManager->ReSequencePolygonFromTopLeft(plg, box);
  ExpectPoints(plg, c.Expected);
  EXPECT_EQ(box.Left, c.Box.Left);
  EXPECT_EQ(box.Top, c.Box.Top);
  EXPECT_EQ(box.Right, c.Box.Right);
  EXPECT_EQ(box.Bottom, c.Box.Bottom);
}

INSTANTIATE_TEST_SUITE_P(M2dPolygonMerge, ReSequence,
                         testing::Values(TReSeqCase{"OpenSquare",
                                                    Square(0, 0, 10, 10),
                                                    {{0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}},
                                                    {{0, 10, 10, 0}}},
                                         TReSeqCase{"AlreadyAtTopLeft",
                                                    {{0, 10}, {0, 0}, {10, 0}, {10, 10}},
                                                    {{0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}},
                                                    {{0, 10, 10, 0}}},
                                         TReSeqCase{"TopTieTakesSmallestX",
                                                    {{5, 0}, {8, 5}, {2, 5}, {0, 2}},
                                                    {{2, 5}, {0, 2}, {5, 0}, {8, 5}, {2, 5}},
                                                    {{0, 5, 8, 0}}},
                                         TReSeqCase{"TopEqualWithinTolerance",
                                                    {{0, 0}, {10, 0}, {10, 10 + 1e-9}, {0, 10}},
                                                    {{0, 10}, {0, 0}, {10, 0}, {10, 10 + 1e-9}, {0, 10}},
                                                    {{0, 10 + 1e-9, 10, 0}}}),
                         [](const testing::TestParamInfo<TReSeqCase>& info) { return std::string(info.param.Name); });

// The box is not reset for an empty polygon, so a caller would go on with whatever it held before.
TEST_F(M2dPolygonMerge, ReSequenceLeavesEmptyPolygonAndBoxAlone) {
  TDynFPoints plg;
  TFRect box{{1, 2, 3, 4}};
  M2dPolygonManager->ReSequencePolygonFromTopLeft(plg, box);
  EXPECT_TRUE(plg.empty());
  EXPECT_EQ(box.Left, 1);
  EXPECT_EQ(box.Bottom, 4);
}

// ---- One hole into its outer ring ----

const TDynFPoints kSquareWithHoleRing{{0, 10}, {0, 6}, {4, 6}, {6, 6},  {6, 4},   {4, 4},
                                      {4, 6},  {0, 6}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};

// The ring runs down from (0, 10) to (0, 6), over the bridge to the hole's corner (4, 6),
// clockwise round the hole, back over the same bridge and on round the outer square. That is 5
// points of the closed square, 5 of the closed hole and 2 bridge ends on the left side. The two
// bridge legs cancel in the area, leaving 96.
TEST_F(M2dPolygonMerge, HorizontalBridgeGivesTheTwelvePointRing) {
  TDynFPoints outer = Square(0, 0, 10, 10), hole = Square(4, 4, 6, 6), ring;
  ASSERT_TRUE(M2dPolygonManager->MergeOutInnPolygon(outer, hole, ring));
  ExpectPoints(ring, kSquareWithHoleRing);
  EXPECT_DOUBLE_EQ(BoostArea(ring), 100 - 4);
}

// The method finds out for itself which polygon contains the other.
TEST_F(M2dPolygonMerge, ArgumentsMayComeHoleFirst) {
  TDynFPoints outer = Square(0, 0, 10, 10), hole = Square(4, 4, 6, 6), ring;
  ASSERT_TRUE(M2dPolygonManager->MergeOutInnPolygon(hole, outer, ring));
  ExpectPoints(ring, kSquareWithHoleRing);
}

// Both arrays come back counter-clockwise, closed and starting at the top left. Callers that still
// need their original point order have to pass copies.
TEST_F(M2dPolygonMerge, ClockwiseInputsAreTurnedInTheCallersArrays) {
  TDynFPoints outer = Square(0, 0, 10, 10), hole = Square(4, 4, 6, 6), ring;
  std::reverse(outer.begin(), outer.end());
  std::reverse(hole.begin(), hole.end());
  ASSERT_TRUE(M2dPolygonManager->MergeOutInnPolygon(outer, hole, ring));
  ExpectPoints(ring, kSquareWithHoleRing);
  ExpectPoints(outer, {{0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}});
  ExpectPoints(hole, {{4, 6}, {4, 4}, {6, 4}, {6, 6}, {4, 6}});
}

// The shortest way from the hole's corner (4, 6) to the left side is itself horizontal, with
// length 4, so both merge types must build the same ring.
TEST_F(M2dPolygonMerge, NearestBridgeWithoutGapMatchesHorizontalOnSquares) {
  Use(mgNear, 0);
  TDynFPoints outer = Square(0, 0, 10, 10), hole = Square(4, 4, 6, 6), ring;
  ASSERT_TRUE(M2dPolygonManager->MergeOutInnPolygon(outer, hole, ring));
  ExpectPoints(ring, kSquareWithHoleRing);
}

// With a gap the ring is a simple polygon whose bridge removes gap times its length from the area.
struct TGapCase {
  const char* Name;
  TPolygonMergeType Type;
  double Gap;
  // The outward leg stays at height 6. The horizontal type lowers the return leg by the full gap,
  // so 1 gives 5, while the nearest type lowers it by half, so 1 gives 5.5.
  double ReturnY;  // the return leg's height
};
void PrintTo(const TGapCase& c, std::ostream* os) { *os << c.Name; }

// The common fixture is already a testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class MergeGap : public M2dPolygonMerge, public testing::WithParamInterface<TGapCase> {};

TEST_P(MergeGap, BridgeLanesLieApartAndTheRingIsSimple) {
  const TGapCase& c = GetParam();
  Use(c.Type, c.Gap);
  TDynFPoints outer = Square(0, 0, 10, 10), hole = Square(4, 4, 6, 6), ring;
  ASSERT_TRUE(M2dPolygonManager->MergeOutInnPolygon(outer, hole, ring));
  ExpectPoints(ring,
               {{0, 10},
                {0, 6},
                {4, 6},
                {6, 6},
                {6, 4},
                {4, 4},
                {4, c.ReturnY},
                {0, c.ReturnY},
                {0, 0},
                {10, 0},
                {10, 10},
                {0, 10}},
               1e-12);
  // The bridge is 4 long, so a gap of 0.1 costs 0.4 and leaves 95.6.
  EXPECT_NEAR(BoostArea(ring), 100 - 4 - 4 * (6 - c.ReturnY), 1e-9);
  // Validity is asked for only with a gap: without one the two bridge legs lie on top of each
  // other, and Boost does not accept such a ring as valid.
  EXPECT_TRUE(bg::is_valid(ToRing(ring))) << Show(ring);
}

INSTANTIATE_TEST_SUITE_P(M2dPolygonMerge, MergeGap,
                         testing::Values(TGapCase{"HorizontalTenth", mgHorizon, 0.1, 5.9},
                                         TGapCase{"HorizontalOne", mgHorizon, 1, 5},
                                         TGapCase{"NearestHalvesTheGap", mgNear, 0.2, 5.9},
                                         TGapCase{"NearestOne", mgNear, 1, 5.5}),
                         [](const testing::TestParamInfo<TGapCase>& info) { return std::string(info.param.Name); });

// A star-shaped outer ring of integer vertices around the origin and a small turned polygon hole.
TDynFPoints StarRing(std::mt19937& aRng, int n, double rMin, double rMax, double aTurn) {
  // The angle grows by 2 * pi / n per vertex, so the points come out counter-clockwise, as an open
  // ring. Rounding moves a point by at most about 0.7.
  std::uniform_real_distribution<double> rad(rMin, rMax);
  TDynFPoints pts;
  for (int i = 0; i < n; ++i) {
    const double r = rad(aRng), v = aTurn + 2 * M_PI * i / n;
    pts.push_back({std::round(r * std::cos(v)), std::round(r * std::sin(v))});
  }
  return pts;
}

TEST_F(M2dPolygonMerge, MergedAreaIsOuterMinusHole) {
  // The numbers keep the hole inside. It reaches at most 8 plus a shift of 4 * sqrt(2), about 13.7
  // from the origin, while the edges of an outer ring with five or more vertices at radius 20 or
  // more stay about 20 * cos(36 degrees) = 16.2 away. Rounding does not close that distance. The
  // generator runs on from one merge type to the next, so the second type gets other shapes.
  std::mt19937 rng(5025);
  std::uniform_int_distribution<int> count(5, 16), holeCount(3, 9);
  std::uniform_real_distribution<double> turn(0, 1), shift(-4, 4);
  for (TPolygonMergeType type : {mgHorizon, mgNear}) {
    Use(type, 0);
    for (int trial = 0; trial < 60; ++trial) {
      const TDynFPoints outer0 = StarRing(rng, count(rng), 20, 50, turn(rng));
      TDynFPoints hole0 = StarRing(rng, holeCount(rng), 3, 8, turn(rng));
      const double dx = shift(rng), dy = shift(rng);
      for (TFPoint& p : hole0) p = TFPoint{p.X + dx, p.Y + dy};
      TDynFPoints outer = outer0, hole = hole0, ring;
      ASSERT_TRUE(M2dPolygonManager->MergeOutInnPolygon(outer, hole, ring)) << "trial " << trial;
      // Takes the arrays after the merge, not outer0 and hole0: the merge has closed them, as
      // ToRing needs.
      const double want = std::fabs(bg::area(ToRing(outer))) - std::fabs(bg::area(ToRing(hole)));
      EXPECT_NEAR(BoostArea(ring), want, 1e-9 * want) << "trial " << trial << " type " << type;
      // The size follows the rule of the squares, 5 + 5 + 2 = 12 there, with both arrays counted
      // in their closed form. For the nearest type no point count is required.
      if (type == mgHorizon) {
        EXPECT_EQ(ring.size(), outer.size() + hole.size() + 2);
      }
    }
  }
}

// Normalising comes before the answer is known, so both arrays are changed even though nothing is
// merged. The old content of the ring is cleared.
TEST_F(M2dPolygonMerge, DisjointPolygonsGiveNoRingButComeBackNormalised) {
  TDynFPoints a = Square(0, 0, 10, 10), b = Square(20, 0, 30, 10), ring{{1, 1}};
  std::reverse(b.begin(), b.end());
  EXPECT_FALSE(M2dPolygonManager->MergeOutInnPolygon(a, b, ring));
  EXPECT_TRUE(ring.empty());
  ExpectPoints(a, {{0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}});
  ExpectPoints(b, {{20, 10}, {20, 0}, {30, 0}, {30, 10}, {20, 10}});
}

// With an empty partner the other polygon is not normalised: it stays open and keeps its starting
// point, unlike in the disjoint case.
TEST_F(M2dPolygonMerge, EmptyPolygonGivesNoRingAndLeavesTheOther) {
  TDynFPoints a = Square(0, 0, 10, 10), empty, ring{{1, 1}};
  EXPECT_FALSE(M2dPolygonManager->MergeOutInnPolygon(a, empty, ring));
  EXPECT_FALSE(M2dPolygonManager->MergeOutInnPolygon(empty, a, ring));
  EXPECT_TRUE(ring.empty());
  ExpectPoints(a, Square(0, 0, 10, 10));
}

// ---- Sets of polygons ----

TEST_F(M2dPolygonMerge, MergePolygonsJoinsHolesAndKeepsSeparateRings) {
  // The tops are 6, 5 and 10, so the big square comes first, then the hole, then the separate
  // square. Sorting from the top puts the outer ring ahead of its hole.
  TDynDynFPoints polygons{Square(4, 4, 6, 6), Square(20, 0, 25, 5), Square(0, 0, 10, 10)}, rings;
  M2dPolygonManager->MergePolygons(polygons, rings, 7);
  ASSERT_EQ(rings.size(), 2u);
  ExpectPoints(rings[0], kSquareWithHoleRing);
  EXPECT_DOUBLE_EQ(BoostArea(rings[1]), 25);
  // The caller's set comes back in top-down order, normalised by the merge attempts.
  ASSERT_EQ(polygons.size(), 3u);
  // The outer square is still open in the caller's set, while the hole comes back closed and
  // starting at its top left, so a caller cannot rely on one form for the whole set.
  ExpectPoints(polygons[0], Square(0, 0, 10, 10));
  ExpectPoints(polygons[1], {{4, 6}, {4, 4}, {6, 4}, {6, 6}, {4, 6}});
}

// The output set is emptied even when there is nothing to merge. A single polygon is passed
// through as it is, without being closed or given another start.
TEST_F(M2dPolygonMerge, MergePolygonsOfOneOrNone) {
  TDynDynFPoints one{Square(0, 0, 1, 1)}, none, rings{{{5, 5}}};
  M2dPolygonManager->MergePolygons(none, rings, 0);
  EXPECT_TRUE(rings.empty());
  M2dPolygonManager->MergePolygons(one, rings, 0);
  ASSERT_EQ(rings.size(), 1u);
  ExpectPoints(rings[0], Square(0, 0, 1, 1));
}

TEST_F(M2dPolygonMerge, MergePolygonsReportsEveryFiftiethAndEnds) {
  std::vector<std::pair<std::string, int>> calls;
  M2dPolygonManager->SetOnRunningProgress([&](const std::string& aCaption, uint8_t aPercent, uint32_t*, uint32_t*) {
    calls.emplace_back(aCaption, aPercent);
  });
  TDynDynFPoints polygons, rings;
  // The squares step 3 to the right and 1 down, so none meets another and they are already in
  // order from the top. All 52 must survive as separate rings.
  for (int i = 0; i < 52; ++i) polygons.push_back(Square(3 * i, -i, 3 * i + 1, -i + 1));
  M2dPolygonManager->MergePolygons(polygons, rings, 0);
  EXPECT_EQ(rings.size(), 52u);
  // Two progress reports are expected for 52 polygons, then a last call with 0 percent. That last
  // call also comes when the set is empty, so a listener can count on it as the end.
  const std::vector<std::pair<std::string, int>> want{{"Polygon Merge", 2}, {"Polygon Merge", 100}, {"", 0}};
  EXPECT_EQ(calls, want);
  calls.clear();
  TDynDynFPoints none;
  M2dPolygonManager->MergePolygons(none, rings, 0);
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{"", 0}}));
}

// ---- Top-down order ----

TEST_F(M2dPolygonMerge, ReOrderSortsByTopThenLeftAndPermutesFlags) {
  // The tops are 5, 10, none, 10 and 12. The two with top 10 are ordered by their left sides, -1
  // before 3, and the empty polygon goes last. The flags must travel with their polygons: the new
  // order takes them from positions 4, 3, 1, 0 and 2.
  TDynDynFPoints polygons{Square(0, 0, 1, 5), Square(3, 0, 4, 10), {}, Square(-1, 2, 0, 10), Square(7, 9, 8, 12)};
  TDynBooleans holes{0, 1, 0, 1, 0};
  M2dPolygonManager->ReOrderPolygons_DecTopY(polygons, &holes);
  ASSERT_EQ(polygons.size(), 5u);
  ExpectPoints(polygons[0], Square(7, 9, 8, 12));
  ExpectPoints(polygons[1], Square(-1, 2, 0, 10));
  ExpectPoints(polygons[2], Square(3, 0, 4, 10));
  ExpectPoints(polygons[3], Square(0, 0, 1, 5));
  EXPECT_TRUE(polygons[4].empty());
  EXPECT_EQ(holes, (TDynBooleans{0, 1, 1, 0, 0}));
}

// Sorting would swap these two, as their tops are 1 and 2. Finding the first one still in place
// shows that the length of the flags is checked before anything moves.
TEST_F(M2dPolygonMerge, ReOrderWithTooFewFlagsChangesNothing) {
  TDynDynFPoints polygons{Square(0, 0, 1, 1), Square(0, 0, 2, 2)};
  TDynBooleans holes{1};
  EXPECT_THROW(M2dPolygonManager->ReOrderPolygons_DecTopY(polygons, &holes), ERangeError);
  ExpectPoints(polygons[0], Square(0, 0, 1, 1));
  EXPECT_EQ(holes, TDynBooleans{1});
}

// ---- Grid grouping ----

struct M2dPolygonGridGroup : M2dPolygonMerge {
  TDynDynGrids Grid;
  // Start at 9 so that a 0 found later was written by the call.
  double MinX = 9, MinY = 9, MaxX = 9, MaxY = 9;
  // The cells own lists that the grid's own destructor is not relied on to free, so they go back
  // through the manager here, also after a failed ASSERT.
  void TearDown() override {
    M2dManager->Release_TDynDynGrids(Grid);
    M2dPolygonMerge::TearDown();
  }
  // Row j comes first, then column k. The items point at polygons in the caller's array, so that
  // array has to outlive the grid.
  std::vector<const TDynFPoints*> Cell(size_t j, size_t k) const {
    std::vector<const TDynFPoints*> v;
    const TList* lst = Grid[j][k].grdObjList;
    for (int32_t i = 0; i < lst->Count(); ++i)
      v.push_back(static_cast<const TM2dPolygonManager::TGridPolygonItem*>(lst->Get(i))->gpPolygon);
    return v;
  }
};

TEST_F(M2dPolygonGridGroup, ZeroOrNegativeWidthReleasesTheGrid) {
  const TDynDynFPoints polygons{Square(0, 0, 1, 1)};
  for (double w : {0.0, -5.0}) {
    // The grid starts out filled, with an object in one cell, so the call has something to release
    // before it gives up.
    M2dManager->Create_TDynDynGrids(Grid, 1, 2, 2);
    M2dManager->Add_TRectList(Grid[0][0].grdObjList, TRect{});
    EXPECT_FALSE(M2dPolygonManager->GroupPolygons_Grid(polygons, w, MinX, MinY, MaxX, MaxY, Grid));
    EXPECT_TRUE(Grid.empty());
    EXPECT_EQ(MinX, 0);
    EXPECT_EQ(MaxY, 0);
  }
  EXPECT_FALSE(M2dPolygonManager->GroupPolygons_Grid({}, 1, MinX, MinY, MaxX, MaxY, Grid));
}

// Polygons far from the origin: every cell lists exactly the polygons whose box meets it, counted
// from the low corner of the overall box, so each polygon lands somewhere.
TEST_F(M2dPolygonGridGroup, CellsStartAtTheBoxCornerAndListTheBoxesTheyMeet) {
  // The boxes together span 100 to 135 and 200 to 215. With a width of 10 that is round(3.5) + 1 =
  // 5 columns and round(1.5) + 1 = 3 rows.
  const TDynDynFPoints polygons{Square(100, 200, 104, 203),
                                Square(110, 205, 125, 208),
                                Square(128, 210, 135, 215),
                                {{115, 201}, {120, 201}},
                                Square(119, 200, 121, 201)};
  ASSERT_TRUE(M2dPolygonManager->GroupPolygons_Grid(polygons, 10, MinX, MinY, MaxX, MaxY, Grid));
  EXPECT_EQ(MinX, 100);
  EXPECT_EQ(MinY, 200);
  EXPECT_EQ(MaxX, 135);
  EXPECT_EQ(MaxY, 215);
  ASSERT_EQ(Grid.size(), 3u);     // round(15 / 10) + 1 rows
  ASSERT_EQ(Grid[0].size(), 5u);  // round(35 / 10) + 1 columns
  std::vector<int> found(polygons.size(), 0);
  for (size_t j = 0; j < Grid.size(); ++j) {
    for (size_t k = 0; k < Grid[j].size(); ++k) {
      EXPECT_EQ(Grid[j][k].grdWidth, 10);
      std::vector<const TDynFPoints*> want;
      const double x0 = 100 + 10.0 * k, y0 = 200 + 10.0 * j;
      for (size_t i = 0; i < polygons.size(); ++i) {
        if (i == 3) continue;  // a line has no area and joins no cell
        // Starts inside out, so the first point sets all four sides.
        double bx0 = 1e9, by0 = 1e9, bx1 = -1e9, by1 = -1e9;
        for (const TFPoint& p : polygons[i]) {
          bx0 = std::min(bx0, p.X), by0 = std::min(by0, p.Y), bx1 = std::max(bx1, p.X), by1 = std::max(by1, p.Y);
        }
        // Borders count as meeting. The second polygon starts at x = 110, the right border of
        // column 0, so it is listed there as well as in columns 1 and 2. One polygon may thus turn
        // up in several cells.
        if (bx0 <= x0 + 10 && bx1 >= x0 && by0 <= y0 + 10 && by1 >= y0) want.push_back(&polygons[i]);
      }
      const std::vector<const TDynFPoints*> got = Cell(j, k);
      // Compares the order too: within a cell the polygons follow the order of the input.
      EXPECT_EQ(got, want) << "cell " << j << "," << k;
      // The cells hold addresses inside the polygon array, so the difference of pointers is the
      // polygon's index.
      for (const TDynFPoints* p : got) ++found[p - polygons.data()];
    }
  }
  for (size_t i = 0; i < polygons.size(); ++i) EXPECT_EQ(found[i] > 0, i != 3) << "polygon " << i;
}

// A single polygon gets one cell whatever the width. By the rule for several polygons, a box of
// 100 and a width of 10 would give 11 rows and columns.
TEST_F(M2dPolygonGridGroup, OnePolygonGivesOneCell) {
  const TDynDynFPoints polygons{Square(-50, -50, 50, 50)};
  ASSERT_TRUE(M2dPolygonManager->GroupPolygons_Grid(polygons, 10, MinX, MinY, MaxX, MaxY, Grid));
  ASSERT_EQ(Grid.size(), 1u);
  ASSERT_EQ(Grid[0].size(), 1u);
  EXPECT_EQ(Cell(0, 0), std::vector<const TDynFPoints*>{&polygons[0]});
}

// The extent of the two-point line is not reported either: the limits are 0, not 1 and 5.
TEST_F(M2dPolygonGridGroup, NoPolygonWithAreaGivesFalseAndZeros) {
  const TDynDynFPoints polygons{{{1, 1}, {5, 1}}, {}};
  EXPECT_FALSE(M2dPolygonManager->GroupPolygons_Grid(polygons, 10, MinX, MinY, MaxX, MaxY, Grid));
  EXPECT_TRUE(Grid.empty());
  EXPECT_EQ(MinX, 0);
  EXPECT_EQ(MaxX, 0);
}

}  // namespace
