/*
 * Checks how the spiral and zig-zag sorts of UtyDataManager order points, and what path length
 * they report. The fixture keeps the records in Store and lists pointers to them, so a sort
 * rearranges List while the records stay put, and Order() turns the result into a string of
 * coordinate names. A typical test fills the list, sorts an inclusive index range through byte
 * offsets to the coordinates, and compares that string. Parameterised suites cover the eight
 * zig-zag modes and the ranges that must leave the list untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/List.h"
#include "utility/UtyDataManage.h"

namespace {

// A point record with the two scratch doubles of the spiral; Name tells the points apart.
struct TPt {
  pBaseObject prior;
  pBaseObject next;
  double X;
  double Y;
  double Dummy1;
  double Dummy2;
  std::string Name;
};
constexpr int32_t kX = offsetof(TPt, X);
constexpr int32_t kY = offsetof(TPt, Y);
constexpr int32_t kD1 = offsetof(TPt, Dummy1);
constexpr int32_t kD2 = offsetof(TPt, Dummy2);

class UtyDataOrder : public testing::Test {
 protected:
  std::vector<TPt> Store;
  TList List;

  // Points named by their coordinates ("x,y"), listed in the given order.
  void Fill(const std::vector<TFPoint>& aPoints) {
    Store.clear();
    Store.reserve(aPoints.size());
    for (const TFPoint& p : aPoints) {
      char name[48];
      std::snprintf(name, sizeof name, "%g,%g", p.X, p.Y);
      // A squared distance cannot be negative, so -7 left in Dummy1 proves that no spiral wrote to
      // it.
      Store.push_back(TPt{nullptr, nullptr, p.X, p.Y, -7, -7, name});
    }
    List.Clear();
    // Pointers are taken only once Store is complete, since growth could move the records. Another
    // Fill invalidates the pointers gathered before it.
    for (TPt& p : Store) List.Add(&p);
  }
  std::string Order(const TList& aList) const {
    std::string s;
    for (int32_t i = 0; i < aList.Count(); ++i) s += (i ? " " : "") + static_cast<const TPt*>(aList.Items(i))->Name;
    return s;
  }
  std::string Order() const { return Order(List); }
};

std::vector<TFPoint> Grid(int aSide) {
  std::vector<TFPoint> pts;
  for (int y = 0; y < aSide; ++y)
    for (int x = 0; x < aSide; ++x) pts.push_back({static_cast<double>(x), static_cast<double>(y)});
  return pts;
}

// ---- Spiral ----

TEST_F(UtyDataOrder, SpiralInwardRingsThenCounterClockwise) {
  Fill({{2, 0}, {0, -1}, {1, 0}, {-1, 0}, {0, 1}});
  const TFPoint centre{0, 0};
  double len = -1;
  // The four points at squared distance 1 form the first ring and run through 0, 90, 180 and 270
  // degrees; (2,0) follows at 4. The path has three chords of sqrt(2) and a last step from (0,-1)
  // to (2,0) of hypot(2,1).
  UtyDataManager->InOutSpiralByDoubleXY(&List, 0, 4, kX, kY, kD1, kD2, true, true, &centre, 0.5, &len);
  EXPECT_EQ(Order(), "1,0 0,1 -1,0 0,-1 2,0");
  EXPECT_DOUBLE_EQ(len, 3 * std::sqrt(2.0) + std::hypot(2.0, 1.0));
  // The scratch fields hold the squared distance and the direction.
  EXPECT_DOUBLE_EQ(Store[1].Dummy1, 1);
  EXPECT_NEAR(Store[1].Dummy2, 270, 1e-9);
  EXPECT_DOUBLE_EQ(Store[0].Dummy1, 4);
  EXPECT_DOUBLE_EQ(Store[0].Dummy2, 0);
}

TEST_F(UtyDataOrder, SpiralOutwardPutsTheOuterRingFirst) {
  Fill({{2, 0}, {0, -1}, {1, 0}, {-1, 0}, {0, 1}});
  const TFPoint centre{0, 0};
  UtyDataManager->InOutSpiralByDoubleXY(&List, 0, 4, kX, kY, kD1, kD2, false, true, &centre, 0.5, nullptr);
  EXPECT_EQ(Order(), "2,0 1,0 0,1 -1,0 0,-1");
  UtyDataManager->InOutSpiralByDoubleXY(&List, 0, 4, kX, kY, kD1, kD2, true, false, &centre, 0.5, nullptr);
  EXPECT_EQ(Order(), "0,-1 -1,0 0,1 1,0 2,0") << "clockwise: directions descending";
}

TEST_F(UtyDataOrder, SpiralWithoutCentreUsesTheMeanOfTheRange) {
  // Mean (5,5): the middle point is the innermost ring.
  Fill({{5, 4}, {4, 5}, {5, 5}, {6, 5}, {5, 6}});
  UtyDataManager->InOutSpiralByDoubleXY(&List, 0, 4, kX, kY, kD1, kD2, true, true, nullptr, 0.5, nullptr);
  EXPECT_EQ(Order(), "5,5 6,5 5,6 4,5 5,4");
}

TEST_F(UtyDataOrder, SpiralTolerancePartsRingsBySquaredDistance) {
  // Squared distances 1, 1.44, 4: a tolerance of 0.5 joins the first two, 0.4 does not.
  Fill({{0, 1.2}, {2, 0}, {1, 0}});
  const TFPoint centre{0, 0};
  // The squared distances differ by 1.44 - 1 = 0.44. Joined, the two points run clockwise, so
  // (0,1.2) at 90 degrees precedes (1,0) at 0. Plain distances would differ by just 0.2 and would
  // not part at 0.4 either.
  UtyDataManager->InOutSpiralByDoubleXY(&List, 0, 2, kX, kY, kD1, kD2, true, false, &centre, 0.5, nullptr);
  EXPECT_EQ(Order(), "0,1.2 1,0 2,0");
  UtyDataManager->InOutSpiralByDoubleXY(&List, 0, 2, kX, kY, kD1, kD2, true, false, &centre, 0.4, nullptr);
  EXPECT_EQ(Order(), "1,0 0,1.2 2,0");
}

TEST_F(UtyDataOrder, SpiralLengthSpansTheWholeListZigZagOnlyTheRange) {
  Fill({{100, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}, {-100, 0}});
  const TFPoint centre{0, 0};
  double len = -1;
  // The length includes the steps from and to the entries outside the range: 99 from (100,0) to
  // (1,0), and hypot(100,1) from (0,-1) to (-100,0). The zig-zag below reports 3, the three unit
  // steps within its range.
  UtyDataManager->InOutSpiralByDoubleXY(&List, 1, 4, kX, kY, kD1, kD2, true, true, &centre, 0.5, &len);
  EXPECT_EQ(Order(), "100,0 1,0 0,1 -1,0 0,-1 -100,0") << "the entries outside the range stay";
  EXPECT_DOUBLE_EQ(len, 99 + 3 * std::sqrt(2.0) + std::hypot(100.0, 1.0));

  Fill({{100, 0}, {1, 1}, {0, 0}, {0, 1}, {1, 0}, {-100, 0}});
  UtyDataManager->ZigZagByDoubleXY(&List, 1, 4, kX, kY, cnUpperLeft, true, 0.5, &len);
  EXPECT_EQ(Order(), "100,0 0,1 1,1 1,0 0,0 -100,0");
  EXPECT_DOUBLE_EQ(len, 3);
}

TEST_F(UtyDataOrder, OutInwardReversesTheRingsOfInOutward) {
  std::vector<TFPoint> pts;
  for (int r = 1; r <= 3; ++r)
    for (int k = 0; k < 6; ++k) {
      // Adding r radians turns each ring differently and keeps the points more than two degrees
      // away from direction 0, so rounding cannot move one across the start of a ring. The squared
      // radii 1, 4 and 9 differ by far more than the 0.5 tolerance.
      const double a = k * std::numbers::pi / 3 + r;
      pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
  std::shuffle(pts.begin(), pts.end(), std::mt19937(5));
  Fill(pts);
  const TFPoint centre{0, 0};
  UtyDataManager->XYSort_TXYSortMode(&List, 0, 17, kX, kY, kD1, kD2, xysmInOutward, &centre, 0.5, nullptr);
  std::vector<const void*> in;
  for (int32_t i = 0; i < 18; ++i) in.push_back(List.Items(i));
  UtyDataManager->XYSort_TXYSortMode(&List, 0, 17, kX, kY, kD1, kD2, xysmOutInward, &centre, 0.5, nullptr);
  // Ring r of the outward order is ring 2 - r of the inward order, in the same counter-clockwise order.
  for (int ring = 0; ring < 3; ++ring)
    for (int k = 0; k < 6; ++k) EXPECT_EQ(List.Items(ring * 6 + k), in[(2 - ring) * 6 + k]) << ring << " " << k;
}

// ---- Zig-zag ----

TEST_F(UtyDataOrder, ZigZagTwoByTwoGrid) {
  Fill({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  // true runs along rows and false along columns. From the upper left the top row goes right and
  // the next comes back; from the lower left the first column goes up and the next comes down.
  UtyDataManager->ZigZagByDoubleXY(&List, 0, 3, kX, kY, cnUpperLeft, true, 0.5, nullptr);
  EXPECT_EQ(Order(), "0,1 1,1 1,0 0,0");
  Fill({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  UtyDataManager->ZigZagByDoubleXY(&List, 0, 3, kX, kY, cnLowerLeft, false, 0.5, nullptr);
  EXPECT_EQ(Order(), "0,0 0,1 1,1 1,0");
}

TEST_F(UtyDataOrder, ZigZagLinesMeasureFromTheirFirstEntry) {
  // 0.3 stays with 0; 0.6 is 0.5 or more from 0 and opens the second row (run right to left).
  Fill({{0, 0.6}, {1, 0}, {2, 0.3}, {3, 0.6}});
  // Measured from the previous entry instead, 0.6 - 0.3 = 0.3 would join the rows, and 0,0.6 would
  // come first.
  UtyDataManager->ZigZagByDoubleXY(&List, 0, 3, kX, kY, cnLowerLeft, true, 0.5, nullptr);
  EXPECT_EQ(Order(), "1,0 2,0.3 3,0.6 0,0.6");
}

TEST_F(UtyDataOrder, ZigZagZeroToleranceSplitsOnlyDistinctCoordinates) {
  // Coordinates within 1e-8 share a line even when the tolerance is 0.
  Fill({{1, 1e-9}, {0, 0}, {0, 1}, {1, 1}});
  // The direction of the last row shows the grouping: had 1e-9 opened a row of its own, y = 1
  // would be the third row and run left to right, giving 0,1 before 1,1.
  UtyDataManager->ZigZagByDoubleXY(&List, 0, 3, kX, kY, cnLowerLeft, true, 0, nullptr);
  EXPECT_EQ(Order(), "0,0 1,1e-09 1,1 0,1");
}

struct TModeCase {
  const char* Name;
  TXYSortMode Mode;
  const char* Order;
};
void PrintTo(const TModeCase& c, std::ostream* os) { *os << c.Name; }

class ZigZagModes : public UtyDataOrder, public testing::WithParamInterface<TModeCase> {};

TEST_P(ZigZagModes, VisitsTheThreeByThreeGrid) {
  const TModeCase& tc = GetParam();
  std::vector<TFPoint> pts = Grid(3);
  std::mt19937 rng(11);
  for (int round = 0; round < 4; ++round) {
    Fill(pts);
    double len = -1;
    // Round 0 uses the grid's own order and the later rounds shuffled ones, so the result must not
    // depend on the input order. Nine points joined by unit steps give a length of 8.
    UtyDataManager->XYSort_TXYSortMode(&List, 0, 8, kX, kY, kD1, kD2, tc.Mode, nullptr, 0.5, &len);
    EXPECT_EQ(Order(), tc.Order) << "input order " << round;
    EXPECT_DOUBLE_EQ(len, 8);
    std::shuffle(pts.begin(), pts.end(), rng);
  }
}

// The first part of a mode name is the order of the lines and the second the direction of the
// first line: UpDn_LeftRight takes rows from the top and starts to the right, LeftRight_UpDn takes
// columns from the left and starts downwards.
INSTANTIATE_TEST_SUITE_P(
    UtyDataOrder, ZigZagModes,
    testing::Values(TModeCase{"UpDn_LeftRight", xysmZigZag_UpDn_LeftRight, "0,2 1,2 2,2 2,1 1,1 0,1 0,0 1,0 2,0"},
                    TModeCase{"UpDn_RightLeft", xysmZigZag_UpDn_RightLeft, "2,2 1,2 0,2 0,1 1,1 2,1 2,0 1,0 0,0"},
                    TModeCase{"DnUp_LeftRight", xysmZigZag_DnUp_LeftRight, "0,0 1,0 2,0 2,1 1,1 0,1 0,2 1,2 2,2"},
                    TModeCase{"DnUp_RightLeft", xysmZigZag_DnUp_RightLeft, "2,0 1,0 0,0 0,1 1,1 2,1 2,2 1,2 0,2"},
                    TModeCase{"LeftRight_UpDn", xysmZigZag_LeftRight_UpDn, "0,2 0,1 0,0 1,0 1,1 1,2 2,2 2,1 2,0"},
                    TModeCase{"LeftRight_DnUp", xysmZigZag_LeftRight_DnUp, "0,0 0,1 0,2 1,2 1,1 1,0 2,0 2,1 2,2"},
                    TModeCase{"RightLeft_UpDn", xysmZigZag_RightLeft_UpDn, "2,2 2,1 2,0 1,0 1,1 1,2 0,2 0,1 0,0"},
                    TModeCase{"RightLeft_DnUp", xysmZigZag_RightLeft_DnUp, "2,0 2,1 2,2 1,2 1,1 1,0 0,0 0,1 0,2"}),
    [](const testing::TestParamInfo<TModeCase>& i) { return std::string(i.param.Name); });

TEST_F(UtyDataOrder, ZigZagLinkListRelinksEveryRecord) {
  Fill(Grid(3));
  pBaseObject head = nullptr;
  pBaseObject tail = nullptr;
  // This writes the links into the records of Store, so the chain must not be released through the
  // manager; Store owns the memory.
  UtyDataManager->Convert_TListToLinkList(&List, head, tail);
  double len = -1;
  UtyDataManager->ZigZagByDoubleXY_LinkList(head, tail, kX, kY, cnLowerRight, false, 0.5, &len);
  TList walked;
  pBaseObject prev = nullptr;
  for (pBaseObject p = head; p; p = p->next) {
    EXPECT_EQ(p->prior, prev);
    walked.Add(p);
    prev = p;
  }
  EXPECT_EQ(tail, prev);
  EXPECT_EQ(Order(walked), "2,0 2,1 2,2 1,2 1,1 1,0 0,0 0,1 0,2");
  EXPECT_DOUBLE_EQ(len, 8);

  pBaseObject none = nullptr;
  pBaseObject noneTail = nullptr;
  UtyDataManager->ZigZagByDoubleXY_LinkList(none, noneTail, kX, kY, cnLowerRight, false, 0.5, &len);
  EXPECT_EQ(none, nullptr);
}

TEST_F(UtyDataOrder, UnknownModeDoesNothing) {
  Fill(Grid(3));
  double len = -1;
  // The length is set to 0 even when no sort runs, so the caller's -1 does not survive.
  UtyDataManager->XYSort_TXYSortMode(&List, 0, 8, kX, kY, kD1, kD2, static_cast<TXYSortMode>(10), nullptr, 0.5, &len);
  EXPECT_EQ(Order(), "0,0 1,0 2,0 0,1 1,1 2,1 0,2 1,2 2,2");
  EXPECT_EQ(len, 0);
}

// ---- Range rules ----

struct TRangeCase {
  const char* Name;
  int32_t Count;
  int32_t StartID;
  int32_t EndID;
};
void PrintTo(const TRangeCase& c, std::ostream* os) { *os << c.Name; }

class OrderRanges : public UtyDataOrder, public testing::WithParamInterface<TRangeCase> {};

TEST_P(OrderRanges, LeaveTheListAsItWas) {
  const TRangeCase& tc = GetParam();
  std::vector<TFPoint> pts = Grid(3);
  pts.resize(tc.Count);
  std::reverse(pts.begin(), pts.end());
  // Goes one past the last mode, so an unknown mode is held to the same rules.
  for (uint32_t mode = xysmInOutward; mode <= xysmZigZag_RightLeft_DnUp + 1; ++mode) {
    Fill(pts);
    const std::string before = Order();
    double len = -1;
    UtyDataManager->XYSort_TXYSortMode(&List, tc.StartID, tc.EndID, kX, kY, kD1, kD2, static_cast<TXYSortMode>(mode),
                                       nullptr, 0.5, &len);
    EXPECT_EQ(Order(), before) << "mode " << mode;
    EXPECT_EQ(len, 0);
    // The untouched -7 shows that the range is refused before the scratch fields are computed, not
    // merely that the order came out the same.
    for (const TPt& p : Store) EXPECT_EQ(p.Dummy1, -7) << "mode " << mode;
  }
  double len = -1;
  UtyDataManager->XYSort_TXYSortMode(nullptr, tc.StartID, tc.EndID, kX, kY, kD1, kD2, xysmInOutward, nullptr, 0.5,
                                     &len);
  EXPECT_EQ(len, 0);
}

// Both bounds are inclusive, so with five entries 4 is the last valid index and 5 is refused.
// SingleIndex lies within the list, but one entry leaves nothing to order.
INSTANTIATE_TEST_SUITE_P(UtyDataOrder, OrderRanges,
                         testing::Values(TRangeCase{"Empty", 0, 0, 0}, TRangeCase{"OneEntry", 1, 0, 0},
                                         TRangeCase{"SingleIndex", 5, 2, 2}, TRangeCase{"Reversed", 5, 3, 1},
                                         TRangeCase{"StartNegative", 5, -1, 3}, TRangeCase{"EndPastList", 5, 0, 5}),
                         [](const testing::TestParamInfo<TRangeCase>& i) { return std::string(i.param.Name); });

}  // namespace
