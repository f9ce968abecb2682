/*
 * Tests three services reached through M2dManager: building and releasing grids of cells that own
 * lists, placing points at equal steps along a polyline, and merging rectangles that touch,
 * overlap or contain one another. Step and merge cases sit in tables, each driving one
 * parameterized test. Merge() takes rectangles through a list and back into plain values, so the
 * tables and the random trials can compare vectors. The random trials use ReferenceMerge, which
 * works out the same grouping rule with Boost.Geometry, as their yardstick.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "math2d/M2dBoostRef.h"
#include "math2d/M2dChainFixture.h"
#include "math2d/M2dManage.h"
#include "platform/List.h"
#include "utility/UtyDataManage.h"

namespace {

using TXYs = std::vector<std::pair<double, double>>;

// ---- Grids ----

TEST(M2dGrid, CreateGivesRowsOfCellsWithOwnEmptyLists) {
  TDynDynGrids grids;
  // The arguments after the grid are cell width, column count and row count; the outer array holds
  // rows, so 5, 3, 2 gives two rows of three cells, each 5 wide.
  M2dManager->Create_TDynDynGrids(grids, 5, 3, 2);
  ASSERT_EQ(grids.size(), 2u);
  std::vector<const TList*> lists;
  for (const TDynGrids& row : grids) {
    ASSERT_EQ(row.size(), 3u);
    for (const TGrid& g : row) {
      EXPECT_EQ(g.grdWidth, 5);
      ASSERT_NE(g.grdObjList, nullptr);
      EXPECT_EQ(g.grdObjList->Count(), 0);
      // Compares this cell's list with those of all earlier cells. Two cells sharing one list
      // would show each other's records and release it twice.
      for (const TList* l : lists) EXPECT_NE(l, g.grdObjList);
      lists.push_back(g.grdObjList);
    }
  }
  M2dManager->Release_TDynDynGrids(grids);
  EXPECT_TRUE(grids.empty());
}

TEST(M2dGrid, NoColumnsOrNoRowsCreateNothing) {
  TDynDynGrids grids;
  M2dManager->Create_TDynDynGrids(grids, 5, 0, 2);
  EXPECT_TRUE(grids.empty());
  M2dManager->Create_TDynDynGrids(grids, 5, 3, -1);
  EXPECT_TRUE(grids.empty());
}

// The leak checker of the sanitizer build sees a record or list that is orphaned here.
TEST(M2dGrid, RecreatingAFilledGridReleasesItsRecords) {
  TDynDynGrids grids;
  M2dManager->Create_TDynDynGrids(grids, 1, 2, 2);
  // The record goes into the last cell of the 2 by 2 grid, which has no counterpart in the 1 by 1
  // grid created next, so the old cells must be released before the arrays shrink.
  M2dManager->Add_TRectList(grids[1][1].grdObjList, TRect{1, 2, 3, 4});
  M2dManager->Create_TDynDynGrids(grids, 2, 1, 1);
  ASSERT_EQ(grids.size(), 1u);
  ASSERT_EQ(grids[0].size(), 1u);
  EXPECT_EQ(grids[0][0].grdWidth, 2);
  EXPECT_EQ(grids[0][0].grdObjList->Count(), 0);
  M2dManager->Release_TDynDynGrids(grids);
}

TEST(M2dGrid, ReleaseCellWithoutListDoesNothing) {
  TGrid g{3, nullptr};
  M2dManager->Release_TGrid(g);
  EXPECT_EQ(g.grdObjList, nullptr);
  EXPECT_EQ(g.grdWidth, 3);
  // The second half gives the same cell a list with a record. Release must free both and set the
  // pointer back to null, so that a repeated release finds nothing to do.
  g.grdObjList = new TList();
  M2dManager->Add_TRectList(g.grdObjList, TRect{0, 0, 1, 1});
  M2dManager->Release_TGrid(g);
  EXPECT_EQ(g.grdObjList, nullptr);
}

// ---- Step moves ----

struct TStepCase {
  const char* Name;
  TDynFPoints Polyline;
  double Step;
  TXYs Expected;
};
void PrintTo(const TStepCase& c, std::ostream* os) { *os << c.Name; }

class StepMove : public testing::TestWithParam<TStepCase> {};

TEST_P(StepMove, PlacesPointsAlongThePolyline) {
  const TStepCase& c = GetParam();
  TChain chain;
  chain.Head = reinterpret_cast<PVecPoint>(1);  // not released by the call: only overwritten
  chain.Tail = reinterpret_cast<PVecPoint>(1);
  // Both pointers start with a bogus address, so the call has to write them even when it yields no
  // point, as in OnePointGivesNothing; otherwise the chain would still hold address 1.
  M2dManager->GetStepMovePointList(c.Polyline, c.Step, chain.Head, chain.Tail);
  const TXYs got = chain.Points();
  ASSERT_EQ(got.size(), c.Expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    // The tolerance absorbs rounding in the interpolated points. Near 1e17 neighbouring doubles
    // are 16 apart, so there it amounts to exact equality.
    EXPECT_NEAR(got[i].first, c.Expected[i].first, 1e-9) << "point " << i;
    EXPECT_NEAR(got[i].second, c.Expected[i].second, 1e-9) << "point " << i;
  }
  if (!got.empty()) {
    EXPECT_EQ(chain.Tail->next, nullptr);
  }
}

// NaN fails every ordered comparison, so a check such as step <= 0 would not catch it; its case
// makes sure that it still gives just the two end points.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Distance is measured along the path: in AroundACorner a step of 3 uses 2 units up to the corner
// and 1 beyond it, giving (2, 1). A shorter remainder is closed with the last vertex, as from (9,
// 0) to (10, 0); when the length is a multiple of the step, that vertex appears once.
INSTANTIATE_TEST_SUITE_P(
    M2dGrid, StepMove,
    testing::Values(
        TStepCase{"StraightLine", {{0, 0}, {10, 0}}, 3, {{0, 0}, {3, 0}, {6, 0}, {9, 0}, {10, 0}}},
        TStepCase{"AroundACorner", {{0, 0}, {2, 0}, {2, 10}}, 3, {{0, 0}, {2, 1}, {2, 4}, {2, 7}, {2, 10}}},
        // The first step passes (2, 0) and lands on (4, 0): the next segment is no longer than the step.
        TStepCase{"ShortSegmentLandsOnVertex", {{0, 0}, {2, 0}, {4, 0}, {4, 5}}, 3, {{0, 0}, {4, 0}, {4, 3}, {4, 5}}},
        TStepCase{"ExactMultipleEndsOnce", {{0, 0}, {0, 6}}, 3, {{0, 0}, {0, 3}, {0, 6}}},
        TStepCase{"StepLongerThanPolyline", {{0, 0}, {3, 4}, {6, 0}}, 100, {{0, 0}, {6, 0}}},
        TStepCase{"ZeroStepGivesEnds", {{0, 0}, {5, 0}, {5, 5}}, 0, {{0, 0}, {5, 5}}},
        TStepCase{"NegativeStepGivesEnds", {{0, 0}, {5, 0}}, -2, {{0, 0}, {5, 0}}},
        TStepCase{"NaNStepGivesEnds", {{1, 1}, {5, 1}}, kNaN, {{1, 1}, {5, 1}}},
        // 1 is below the spacing of doubles near 1e17: the move is lost, so the point lands on the vertex.
        TStepCase{"StepBelowPrecisionEnds", {{1e17, 0}, {2e17, 0}}, 1, {{1e17, 0}, {2e17, 0}}},
        TStepCase{"OnePointGivesNothing", {{1, 1}}, 1, {}}),
    [](const testing::TestParamInfo<TStepCase>& info) { return std::string(info.param.Name); });

// ---- Rectangle merging ----

std::vector<TRect> Rects(const TList& aLst) {
  std::vector<TRect> v;
  // Copies the records by value, so the result stays valid after Merge() releases the list's
  // records.
  for (int32_t i = 0; i < aLst.Count(); ++i) v.push_back(*static_cast<const TRect*>(aLst.Get(i)));
  return v;
}

// Compares the corners as stored, without ordering them, so (40,40,30,30) and (30,30,40,40) count
// as different. LooseRectangleKeepsItsCorners depends on that.
bool SameRect(const TRect& a, const TRect& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

std::string Show(const std::vector<TRect>& v) {
  std::string s;
  for (const TRect& r : v)
    s += "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom) + ")";
  return s;
}

std::vector<TRect> Merge(const std::vector<TRect>& aRects, int32_t aTol, TShapeInterctModes aModes) {
  TList lst;
  for (const TRect& r : aRects) M2dManager->Add_TRectList(&lst, r);
  M2dManager->Merge_TRectList(&lst, aTol, aModes);
  std::vector<TRect> out = Rects(lst);
  M2dManager->Clear_TRectList(&lst);
  return out;
}

const TShapeInterctModes kBoth{itmIntersected, itmInside};
const TShapeInterctModes kInside{itmInside};
const TShapeInterctModes kCrossing{itmIntersected};

struct TMergeCase {
  const char* Name;
  std::vector<TRect> Input;
  int32_t Tol;
  TShapeInterctModes Modes;
  std::vector<TRect> Expected;
};
void PrintTo(const TMergeCase& c, std::ostream* os) { *os << c.Name; }

class MergeRects : public testing::TestWithParam<TMergeCase> {};

TEST_P(MergeRects, GivesGroupBoxesThenLooseRectangles) {
  const TMergeCase& c = GetParam();
  const std::vector<TRect> got = Merge(c.Input, c.Tol, c.Modes);
  ASSERT_EQ(got.size(), c.Expected.size()) << Show(got);
  for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(SameRect(got[i], c.Expected[i])) << Show(got);
}

// The tolerance widens both rectangles: with 1, right edge 10 becomes 11 and left edge 12 becomes
// 11, so they meet, while left edge 13 becomes 12 and stays apart. The merged box is still built
// from the original corners, 0 to 20. In CrossingOnlyIgnoresContainment the rectangle inside the
// first stays loose and moves behind the group box.
INSTANTIATE_TEST_SUITE_P(
    M2dGrid, MergeRects,
    testing::Values(
        TMergeCase{"OverlapPairAndLoose",
                   {{0, 0, 10, 10}, {5, 5, 15, 15}, {100, 100, 110, 110}},
                   0,
                   kBoth,
                   {{0, 0, 15, 15}, {100, 100, 110, 110}}},
        TMergeCase{"TouchingCounts", {{0, 0, 10, 10}, {10, 0, 20, 10}}, 0, kBoth, {{0, 0, 20, 10}}},
        TMergeCase{"ToleranceBridgesGap", {{0, 0, 10, 10}, {12, 0, 20, 10}}, 1, kBoth, {{0, 0, 20, 10}}},
        TMergeCase{
            "GapBeyondTolerance", {{0, 0, 10, 10}, {13, 0, 20, 10}}, 1, kBoth, {{0, 0, 10, 10}, {13, 0, 20, 10}}},
        TMergeCase{"InsideOnlyIgnoresOverlap",
                   {{0, 0, 10, 10}, {5, 5, 15, 15}, {2, 2, 4, 4}},
                   0,
                   kInside,
                   {{0, 0, 10, 10}, {5, 5, 15, 15}}},
        TMergeCase{"CrossingOnlyIgnoresContainment",
                   {{0, 0, 10, 10}, {2, 2, 4, 4}, {8, 8, 12, 12}},
                   0,
                   kCrossing,
                   {{0, 0, 12, 12}, {2, 2, 4, 4}}},
        // 0 and 1 both meet 2 but not each other; 2 leaves 0's group for 1's.
        TMergeCase{"LaterPartnerTakesTheRectangle",
                   {{0, 0, 10, 10}, {20, 0, 30, 10}, {8, 0, 22, 10}},
                   0,
                   kBoth,
                   {{0, 0, 10, 10}, {8, 0, 30, 10}}},
        TMergeCase{"LooseRectangleKeepsItsCorners",
                   {{0, 0, 10, 10}, {5, 5, 15, 15}, {40, 40, 30, 30}},
                   0,
                   kBoth,
                   {{0, 0, 15, 15}, {40, 40, 30, 30}}},
        TMergeCase{"NoModesMergeNothing",
                   {{0, 0, 10, 10}, {5, 5, 15, 15}},
                   0,
                   TShapeInterctModes{},
                   {{0, 0, 10, 10}, {5, 5, 15, 15}}},
        // Areas beyond int32 must not cost the caller the list.
        TMergeCase{"HugeRectanglesKept",
                   {{-2000000000, -2000000000, 2000000000, 2000000000},
                    {0, 0, 50000, 50000},
                    {100000, 100000, 150000, 150000}},
                   0,
                   kBoth,
                   {{-2000000000, -2000000000, 2000000000, 2000000000}}},
        TMergeCase{"HugeDisjointKept",
                   {{0, 0, 50000, 50000}, {100000, 100000, 150000, 150000}},
                   0,
                   kBoth,
                   {{0, 0, 50000, 50000}, {100000, 100000, 150000, 150000}}}),
    [](const testing::TestParamInfo<TMergeCase>& info) { return std::string(info.param.Name); });

TEST(M2dGrid, MergeOfOneRectangleLeavesTheListAlone) {
  TList lst;
  M2dManager->Add_TRectList(&lst, TRect{3, 2, 1, 0});
  void* const record = lst.Get(0);
  M2dManager->Merge_TRectList(&lst, 0, kBoth);
  ASSERT_EQ(lst.Count(), 1);
  EXPECT_EQ(lst.Get(0), record);
  EXPECT_TRUE(SameRect(*static_cast<TRect*>(record), TRect{3, 2, 1, 0}));
  M2dManager->Clear_TRectList(&lst);
  M2dManager->Merge_TRectList(nullptr, 0, kBoth);
}

// The merge's rule computed independently: relation by Boost.Geometry boxes, one pass of group
// assignment, boxes by group number, then the rectangles in no group.
std::vector<TRect> ReferenceMerge(const std::vector<TRect>& aRects, int32_t aTol, TShapeInterctModes aModes) {
  const size_t n = aRects.size();
  std::vector<BBox> boxes;
  // Corners are ordered first, as an input may have them swapped, then each side moves out by the
  // tolerance; two rectangles can thus relate across a gap of up to twice aTol.
  for (const TRect& r : aRects)
    boxes.emplace_back(BPoint(std::min(r.Left, r.Right) - aTol, std::min(r.Top, r.Bottom) - aTol),
                       BPoint(std::max(r.Left, r.Right) + aTol, std::max(r.Top, r.Bottom) + aTol));
  const auto related = [&](size_t i, size_t j) {
    if (!bg::intersects(boxes[i], boxes[j])) return false;
    const bool inside = bg::covered_by(boxes[i], boxes[j]) || bg::covered_by(boxes[j], boxes[i]);
    const bool crossing = aModes.Contains(itmIntersected), within = aModes.Contains(itmInside);
    if (crossing && within) return true;
    if (within) return inside;
    if (crossing && !aModes.Contains(itmNone)) return !inside;
    return false;
  };
  std::vector<int> group(n, -1);
  int groups = 0;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (related(i, j)) {
        // Rectangle i opens a group only if it has none, but j is moved into i's group in any
        // case. In LaterPartnerTakesTheRectangle, 0 puts 2 into group 1, then 1 opens group 2 and
        // takes 2 over. As j is greater than i, a rectangle's number is final after its own turn
        // as i, so a group keeps at least its opener.
        if (group[i] <= 0) group[i] = ++groups;
        group[j] = group[i];
      }
  std::vector<TRect> out;
  for (int g = 1; g <= groups; ++g) {
    bool any = false;
    TRect box{};
    for (size_t i = 0; i < n; ++i) {
      if (group[i] != g) continue;
      const TRect& r = aRects[i];
      const TRect o{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                    std::max(r.Top, r.Bottom)};
      // The first member seeds the box; starting from the zeroed TRect could stretch a group to
      // the origin.
      if (!any) box = o;
      box = TRect{std::min(box.Left, o.Left), std::min(box.Top, o.Top), std::max(box.Right, o.Right),
                  std::max(box.Bottom, o.Bottom)};
      any = true;
    }
    // A group whose box has no width is not output, and its members do not count as loose either,
    // since their group number is above 0.
    if (any && box.Left < box.Right) out.push_back(box);
  }
  for (size_t i = 0; i < n; ++i)
    if (group[i] <= 0) out.push_back(aRects[i]);
  return out;
}

TEST(M2dGrid, MergeMatchesReferenceOnRandomRectangles) {
  std::mt19937 rng(2110);
  // Small coordinates and sides up to 12 make contacts frequent, and a side of 0 gives degenerate
  // rectangles. Corners come out ordered here, so swapped ones are left to the other merge tests.
  std::uniform_int_distribution<int> coord(0, 40), side(0, 12), count(2, 12), tolPick(0, 2), modePick(0, 2);
  const TShapeInterctModes modes[] = {kBoth, kInside, kCrossing};
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<TRect> rects;
    const int n = count(rng);
    for (int i = 0; i < n; ++i) {
      const int x = coord(rng), y = coord(rng);
      rects.push_back(TRect{x, y, x + side(rng), y + side(rng)});
    }
    const int32_t tol = tolPick(rng);
    const TShapeInterctModes m = modes[modePick(rng)];
    const std::vector<TRect> got = Merge(rects, tol, m);
    const std::vector<TRect> want = ReferenceMerge(rects, tol, m);
    ASSERT_EQ(got.size(), want.size()) << "trial " << trial << " got " << Show(got) << " want " << Show(want);
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_TRUE(SameRect(got[i], want[i])) << "trial " << trial << " got " << Show(got) << " want " << Show(want);
  }
}

}  // namespace
