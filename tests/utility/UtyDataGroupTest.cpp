/*
 * Exercises two services that reorder lists of records: grouping points that lie near one another,
 * and chaining line segments whose ends meet. The services reach coordinates and result fields
 * through byte offsets, so the fixtures pass offsetof values along with a list of record pointers.
 * Each fixture owns its records in a vector, and its Fill must set up both vector and list before
 * a call. Results are read from the new list order and the numbers written into the records, while
 * an Id tells where each record began. Expected values are worked by hand, found by brute force or
 * taken from known polylines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <numeric>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "math2d/M2dManage.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "utility/UtyDataManage.h"

namespace {

// ---- Proximity grouping ----

struct TGp {
  // The linked-list test reads records through pBaseObject, so these links must stay at the front
  // of the struct.
  pBaseObject prior;
  pBaseObject next;
  double X;
  double Y;
  int32_t Group;
  int32_t Id;
};
// The service finds a field by this distance in bytes from the record's start, so the record type
// must keep a plain layout.
constexpr int32_t kX = offsetof(TGp, X);
constexpr int32_t kY = offsetof(TGp, Y);
constexpr int32_t kGroup = offsetof(TGp, Group);

using TPartition = std::set<std::set<int32_t>>;

class UtyDataGroup : public testing::Test {
 protected:
  std::vector<TGp> Store;
  TList List;
  TList Boxes;
  // A start value no successful grouping can produce, so tests can tell that a refused call left
  // the count alone.
  int32_t GroupNum = -5;

  // Boxes holds bare pointers to rectangles, so they are handed back here rather than left to the
  // list's own destructor.
  ~UtyDataGroup() override { M2dManager->Clear_PFRectList(&Boxes); }

  void Fill(const std::vector<TFPoint>& aPoints) {
    Store.clear();
    Store.reserve(aPoints.size());
    for (size_t i = 0; i < aPoints.size(); ++i)
      Store.push_back(TGp{nullptr, nullptr, aPoints[i].X, aPoints[i].Y, 77, static_cast<int32_t>(i)});
    // The list is filled only when the vector is complete, because growth could move the records
    // and leave the pointers dangling.
    List.Clear();
    for (TGp& p : Store) List.Add(&p);
  }
  void Group(double aDist, int32_t aMinCount, int32_t startID, int32_t endID) {
    UtyDataManager->GroupingAndPathOptimize_TList(&List, kX, kY, kGroup, GroupNum, aDist, aMinCount, &Boxes, startID,
                                                  endID);
  }
  const TGp& At(int32_t i) const { return *static_cast<const TGp*>(List.Items(i)); }
  std::vector<int32_t> Ids() const {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < List.Count(); ++i) v.push_back(At(i).Id);
    return v;
  }
  // The ids of each group number, checking on the way that the list holds every record once and
  // that the numbers run 1 .. GroupNum along the list, each group in one stretch.
  TPartition Groups(int32_t aFirst, int32_t aLast) const {
    std::vector<int32_t> ids = Ids();
    std::sort(ids.begin(), ids.end());
    std::vector<int32_t> all(Store.size());
    std::iota(all.begin(), all.end(), 0);
    // Comparing the sorted ids with 0, 1, 2 and so on catches lost and doubled records at once,
    // over the whole list even when a smaller range is examined.
    EXPECT_EQ(ids, all) << "a permutation of the records";
    std::map<int32_t, std::set<int32_t>> byNumber;
    int32_t prev = 1;
    for (int32_t i = aFirst; i <= aLast; ++i) {
      EXPECT_TRUE(At(i).Group == prev || At(i).Group == prev + 1) << "at " << i << ": " << At(i).Group;
      prev = At(i).Group;
      byNumber[At(i).Group].insert(At(i).Id);
    }
    EXPECT_EQ(prev, GroupNum);
    // Dropping the numbers makes the comparison independent of which group was numbered first.
    TPartition p;
    for (const auto& [n, ids] : byNumber) p.insert(ids);
    return p;
  }
};

// Components of the near graph by brute force; those of at least max(2, aMinCount) points are groups,
// the rest one group.
TPartition ExpectedGroups(const std::vector<TFPoint>& pts, double aDist, int32_t aMinCount) {
  const int n = static_cast<int>(pts.size());
  std::vector<int> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  // Follows parents to the root and shortens the path on the way, so two points are in one
  // component exactly when their roots are equal.
  const auto find = [&](int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  // Near means that both coordinate differences are below the distance, a square and not a circle.
  // Nearness passes along: at distance 1, points at 0, 0.6 and 1.2 form one component although its
  // ends are 1.2 apart.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (std::fabs(pts[i].X - pts[j].X) < aDist && std::fabs(pts[i].Y - pts[j].Y) < aDist) parent[find(i)] = find(j);
  std::map<int, std::set<int32_t>> comps;
  for (int i = 0; i < n; ++i) comps[find(i)].insert(i);
  TPartition p;
  std::set<int32_t> rest;
  for (const auto& [root, members] : comps) {
    // The minimum of 2 keeps a lone point from being a group of its own; such points share the
    // rest group.
    if (static_cast<int32_t>(members.size()) >= std::max(2, aMinCount))
      p.insert(members);
    else
      rest.insert(members.begin(), members.end());
  }
  if (!rest.empty()) p.insert(rest);
  return p;
}

TEST_F(UtyDataGroup, TwoPairsGiveTwoGroups) {
  Fill({{0, 0}, {10, 0}, {0.5, 0}, {10.4, 0}});
  // Put in beforehand to show that old rectangles do not remain among the results.
  Boxes.Add(new TFRect{1, 2, 3, 4});
  Group(1, 1, 0, 3);
  EXPECT_EQ(GroupNum, 2);
  EXPECT_EQ(Groups(0, 3), (TPartition{{0, 2}, {1, 3}}));
  // The boxes replace what the list held: the members' box grown by half the distance.
  ASSERT_EQ(Boxes.Count(), 2);
  // A set, since the order of the groups is not fixed by the test.
  std::set<std::vector<double>> boxes;
  for (int32_t i = 0; i < 2; ++i) {
    const auto* r = static_cast<const TFRect*>(Boxes.Items(i));
    boxes.insert({r->Left, r->Top, r->Right, r->Bottom});
  }
  // The first pair spans x from 0 to 0.5 at y = 0; grown by 0.5 it runs from -0.5 to 1. Top is the
  // larger y, so it is 0.5 and Bottom is -0.5.
  EXPECT_EQ(boxes, (std::set<std::vector<double>>{{-0.5, 0.5, 1, -0.5}, {9.5, 0.5, 10.9, -0.5}}));
}

TEST_F(UtyDataGroup, SmallGroupsJoinTheRest) {
  Fill({{0, 0}, {0.5, 0}, {10, 0}, {10.4, 0}});
  // Both pairs fall short of three members, so all four points land in the one rest group, which
  // still counts.
  Group(1, 3, 0, 3);
  EXPECT_EQ(GroupNum, 1);
  EXPECT_EQ(Groups(0, 3), (TPartition{{0, 1, 2, 3}}));
}

TEST_F(UtyDataGroup, NearIsStrict) {
  // Exactly the distance apart: not near, so both join the lone point's rest group.
  Fill({{0, 0}, {1, 0}, {0.2, 5}});
  Group(1, 1, 0, 2);
  EXPECT_EQ(GroupNum, 1);
  Fill({{0, 0}, {1, 0}, {0.2, 5}});
  Group(1.01, 1, 0, 2);
  EXPECT_EQ(GroupNum, 2);
  EXPECT_EQ(Groups(0, 2), (TPartition{{0, 1}, {2}}));
}

TEST_F(UtyDataGroup, EqualStartAndEndGroupTheWholeList) {
  Fill({{0, 0}, {10, 0}, {0.5, 0}, {10.4, 0}});
  // Range 2 to 2 does not mean a single entry: equal limits select the whole list.
  Group(1, 1, 2, 2);
  EXPECT_EQ(GroupNum, 2);
  EXPECT_EQ(Groups(0, 3), (TPartition{{0, 2}, {1, 3}}));
}

TEST_F(UtyDataGroup, OnlyTheRangeMoves) {
  Fill({{50, 50}, {0, 0}, {10, 0}, {0.5, 0}, {10.4, 0}, {-50, 3}});
  Group(1, 1, 1, 4);
  EXPECT_EQ(At(0).Id, 0);
  EXPECT_EQ(At(5).Id, 5);
  // Records outside the range keep their place but lose their old number: 77 becomes -1.
  EXPECT_EQ(At(0).Group, -1);
  EXPECT_EQ(At(5).Group, -1);
  EXPECT_EQ(Groups(1, 4), (TPartition{{1, 3}, {2, 4}}));
}

struct TRandomCase {
  const char* Name;
  uint32_t Seed;
  int N;
  double Dist;
  int32_t MinCount;
};
void PrintTo(const TRandomCase& c, std::ostream* os) { *os << c.Name; }

class GroupingVsComponents : public UtyDataGroup, public testing::WithParamInterface<TRandomCase> {};

TEST_P(GroupingVsComponents, MatchesBruteForce) {
  const TRandomCase& tc = GetParam();
  std::mt19937 rng(tc.Seed);
  std::vector<TFPoint> pts;
  // Coordinates are multiples of 0.25 from 0 to 10, which doubles hold exactly, so rounding cannot
  // make the service and the brute force disagree about a border case. Repeated points are
  // possible too.
  for (int i = 0; i < tc.N; ++i) pts.push_back({(rng() % 41) * 0.25, (rng() % 41) * 0.25});
  Fill(pts);
  Group(tc.Dist, tc.MinCount, 0, tc.N - 1);
  const TPartition want = ExpectedGroups(pts, tc.Dist, tc.MinCount);
  EXPECT_EQ(GroupNum, static_cast<int32_t>(want.size()));
  EXPECT_EQ(Groups(0, tc.N - 1), want);
  // The rest group gets a box like the others.
  EXPECT_EQ(Boxes.Count(), GroupNum);
}

INSTANTIATE_TEST_SUITE_P(UtyDataGroup, GroupingVsComponents,
                         testing::Values(TRandomCase{"Sparse", 1, 40, 0.8, 1}, TRandomCase{"Dense", 2, 120, 0.6, 1},
                                         TRandomCase{"MinCountThree", 3, 80, 0.8, 3},
                                         TRandomCase{"MinCountTen", 4, 150, 0.7, 10},
                                         TRandomCase{"OneBigGroup", 5, 60, 5, 1}),
                         [](const testing::TestParamInfo<TRandomCase>& i) { return std::string(i.param.Name); });

TEST_F(UtyDataGroup, ManyLeavesKeepEveryRecordOnce) {
  // 6400 points on a unit grid: the tree splits, and points on the leaves' borders are filed twice.
  std::vector<TFPoint> pts;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) pts.push_back({double(x), double(y)});
  std::shuffle(pts.begin(), pts.end(), std::mt19937(9));
  Fill(pts);
  Group(1.5, 1, 0, static_cast<int32_t>(pts.size()) - 1);
  EXPECT_GE(GroupNum, 1);
  // The returned partition is not needed; the checks inside Groups confirm that no record was lost
  // or doubled and that the numbers run in order.
  Groups(0, static_cast<int32_t>(pts.size()) - 1);
}

TEST_F(UtyDataGroup, RangesThatCannotBeGroupedChangeNothing) {
  Fill({{0, 0}, {10, 0}, {0.5, 0}, {10.4, 0}});
  // A start above the end is refused silently, and neither the count nor the records change.
  Group(1, 1, 3, 1);
  EXPECT_EQ(GroupNum, -5);
  EXPECT_EQ(At(0).Group, 77);

  List.Put(2, &Store[0]);  // the same record twice
  Group(1, 1, 0, 3);
  EXPECT_EQ(GroupNum, -5);
  EXPECT_EQ(At(0).Group, 77);
  EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 1, 0, 3}));

  Fill({{0, 0}, {10, 0}, {0.5, 0}, {10.4, 0}});
  // Indexes outside the list raise, and the checks below show that this happens before anything is
  // written.
  EXPECT_THROW(Group(1, 1, 0, 4), EListError);
  EXPECT_THROW(Group(1, 1, -1, 2), EListError);
  EXPECT_EQ(GroupNum, -5);
  EXPECT_EQ(At(0).Group, 77);

  TList empty;
  UtyDataManager->GroupingAndPathOptimize_TList(&empty, kX, kY, kGroup, GroupNum, 1, 1, nullptr, 0, 0);
  UtyDataManager->GroupingAndPathOptimize_TList(nullptr, kX, kY, kGroup, GroupNum, 1, 1, nullptr, 0, 0);
  EXPECT_EQ(GroupNum, -5);
}

// Every comparison with NaN is false, so the second point is near nothing. It moves behind the
// grouped ones with number -1 and is not counted, while the lone point at (3, 3) forms the rest
// group.
TEST_F(UtyDataGroup, UnfiledPointStaysInTheList) {
  Fill({{0, 0}, {std::numeric_limits<double>::quiet_NaN(), 1}, {0.5, 0}, {3, 3}});
  Group(1, 1, 0, 3);
  EXPECT_EQ(GroupNum, 2);
  EXPECT_EQ(At(3).Id, 1);
  EXPECT_EQ(At(3).Group, -1);
  EXPECT_EQ(Groups(0, 2), (TPartition{{0, 2}, {3}}));
}

TEST_F(UtyDataGroup, LinkListFormRelinks) {
  Fill({{0, 0}, {10, 0}, {0.5, 0}, {10.4, 0}, {0.2, 0.3}});
  pBaseObject head = nullptr;
  pBaseObject tail = nullptr;
  UtyDataManager->Convert_TListToLinkList(&List, head, tail);
  // Head and tail are passed by reference because regrouping may put other records at the ends.
  UtyDataManager->GroupingAndPathOptimize_LinkList(head, tail, kX, kY, kGroup, GroupNum, 1, 1, nullptr, 0, 4);
  EXPECT_EQ(GroupNum, 2);
  List.Clear();
  pBaseObject prev = nullptr;
  for (pBaseObject p = head; p; p = p->next) {
    // Each backward link must match the forward walk; the list is rebuilt on the way so that
    // Groups can examine the new order.
    EXPECT_EQ(p->prior, prev);
    List.Add(p);
    prev = p;
  }
  EXPECT_EQ(tail, prev);
  EXPECT_EQ(Groups(0, 4), (TPartition{{0, 2, 4}, {1, 3}}));
}

// ---- Line chaining ----

struct TSeg {
  double SX, SY, EX, EY;
  int32_t Chain;
  // Set to 1 by the service when it has exchanged the segment's start and end, else 0.
  int32_t Swap;
  int32_t Id;
};
constexpr int32_t kSX = offsetof(TSeg, SX);
constexpr int32_t kSY = offsetof(TSeg, SY);
constexpr int32_t kEX = offsetof(TSeg, EX);
constexpr int32_t kEY = offsetof(TSeg, EY);
constexpr int32_t kChain = offsetof(TSeg, Chain);
constexpr int32_t kSwap = offsetof(TSeg, Swap);

class UtyDataChain : public testing::Test {
 protected:
  std::vector<TSeg> Store;
  TList List;
  int32_t ChainNum = -5;

  void Fill(const std::vector<std::vector<double>>& aSegs) {
    Store.clear();
    // The Id is the vector's size before the push, so it equals the segment's index in the input.
    for (const auto& s : aSegs) Store.push_back(TSeg{s[0], s[1], s[2], s[3], 9, 9, static_cast<int32_t>(Store.size())});
    List.Clear();
    for (TSeg& s : Store) List.Add(&s);
  }
  void Chain(double aEps, int32_t startID, int32_t endID) {
    UtyDataManager->LinkAndGroupContinueLines_ByDoubleSEXYs(&List, kSX, kSY, kEX, kEY, kChain, kSwap, ChainNum, aEps,
                                                            startID, endID);
  }
  const TSeg& At(int32_t i) const { return *static_cast<const TSeg*>(List.Items(i)); }
  // "id:sx,sy>ex,ey cChain tTurned" per entry, in list order.
  std::string Describe() const {
    std::string out;
    for (int32_t i = 0; i < List.Count(); ++i) {
      const TSeg& s = At(i);
      char buf[160];
      // %g keeps six significant digits, so this text suits round coordinates; small shifts are
      // compared as doubles instead.
      std::snprintf(buf, sizeof buf, "%s%d:%g,%g>%g,%g c%d t%d", i ? " | " : "", s.Id, s.SX, s.SY, s.EX, s.EY, s.Chain,
                    s.Swap);
      out += buf;
    }
    return out;
  }
};

TEST_F(UtyDataChain, EndMeetingEndTurnsTheSegment) {
  Fill({{0, 0, 1, 0}, {2, 0, 1, 0}, {50, 50, 60, 50}});
  // Segment 1 finishes at (1,0), where segment 0 also finishes. It is turned to run from (1,0) to
  // (2,0), which lets the chain continue.
  Chain(0.001, 0, 2);
  EXPECT_EQ(ChainNum, 2);
  EXPECT_EQ(Describe(), "0:0,0>1,0 c1 t0 | 1:1,0>2,0 c1 t1 | 2:50,50>60,50 c2 t0");
}

TEST_F(UtyDataChain, StartMeetingEndReversesTheChain) {
  // The chain (1,0)-(2,0) is turned to (2,0)-(1,0); the new segment, turned, continues it to (0,0).
  Fill({{1, 0, 2, 0}, {0, 0, 1, 0}});
  Chain(0.001, 0, 1);
  EXPECT_EQ(ChainNum, 1);
  EXPECT_EQ(Describe(), "0:2,0>1,0 c1 t1 | 1:1,0>0,0 c1 t1");
}

TEST_F(UtyDataChain, NearEndsMeetAtTheirMidpoint) {
  Fill({{0, 0, 1, 0}, {1.0004, 0.0002, 2, 0}});
  Chain(0.001, 0, 1);
  EXPECT_EQ(ChainNum, 1);
  // Both ends move halfway: x from 1 and 1.0004 to 1.0002, y from 0 and 0.0002 to 0.0001.
  EXPECT_DOUBLE_EQ(At(0).EX, 1.0002);
  EXPECT_DOUBLE_EQ(At(0).EY, 0.0001);
  // The joined ends must be equal bit for bit, not just within the tolerance.
  EXPECT_EQ(At(1).SX, At(0).EX);
  EXPECT_EQ(At(1).SY, At(0).EY);
  // Farther apart than the tolerance in y: two chains, nothing moves.
  Fill({{0, 0, 1, 0}, {1, 0.002, 2, 0}});
  Chain(0.001, 0, 1);
  EXPECT_EQ(ChainNum, 2);
  EXPECT_EQ(At(1).SY, 0.002);
}

TEST_F(UtyDataChain, ShuffledPolylinesComeBackAsJoinedChains) {
  // Three polylines far apart: an open zigzag, a closed square and an open hook. Each segment is
  // turned at random and its ends moved by up to a quarter of the tolerance.
  const double eps = 0.01;
  std::vector<std::vector<TFPoint>> lines{{},
                                          {{100, 0}, {110, 0}, {110, 10}, {100, 10}, {100, 0}},
                                          {{0, 100}, {5, 100}, {5, 104}, {2, 104}, {2, 102}, {3, 102}}};
  // Eleven points with y switching between 0 and 1 give ten segments that meet at corners.
  for (int k = 0; k <= 10; ++k) lines[0].push_back({double(k), double(k % 2)});
  std::mt19937 rng(21);
  // Each end moves by at most 0.0025 per axis, so two ends of one joint differ by at most 0.005,
  // inside the tolerance of 0.01.
  std::uniform_real_distribution<double> jitter(-eps / 4, eps / 4);
  std::vector<std::vector<double>> segs;
  std::vector<int> lineOf;
  for (size_t l = 0; l < lines.size(); ++l)
    for (size_t k = 1; k < lines[l].size(); ++k) {
      TFPoint a = lines[l][k - 1], b = lines[l][k];
      if (rng() % 2) std::swap(a, b);
      segs.push_back({a.X + jitter(rng), a.Y + jitter(rng), b.X + jitter(rng), b.Y + jitter(rng)});
      lineOf.push_back(static_cast<int>(l));
    }
  std::vector<size_t> perm(segs.size());
  std::iota(perm.begin(), perm.end(), 0);
  std::shuffle(perm.begin(), perm.end(), rng);
  std::vector<std::vector<double>> shuffled;
  std::vector<int> shuffledLine;
  // Segments and their line numbers are shuffled with the same permutation, so a segment's Id also
  // indexes shuffledLine.
  for (size_t i : perm) {
    shuffled.push_back(segs[i]);
    shuffledLine.push_back(lineOf[i]);
  }
  Fill(shuffled);
  Chain(eps, 0, 0);

  EXPECT_EQ(ChainNum, 3);
  std::map<int32_t, std::vector<const TSeg*>> chains;
  int32_t prev = 1;
  for (int32_t i = 0; i < List.Count(); ++i) {
    EXPECT_TRUE(At(i).Chain == prev || At(i).Chain == prev + 1) << i;
    prev = At(i).Chain;
    chains[At(i).Chain].push_back(&At(i));
  }
  for (const auto& [n, chain] : chains) {
    std::set<int> from;
    for (const TSeg* s : chain) from.insert(shuffledLine[s->Id]);
    EXPECT_EQ(from.size(), 1u) << "chain " << n << " mixes polylines";
    // A polyline with p points has p - 1 segments: 10, 4 and 5 here. Together with the single
    // source line this shows that each polyline came back whole.
    EXPECT_EQ(chain.size(), lines[*from.begin()].size() - 1) << "chain " << n;
    for (size_t k = 1; k < chain.size(); ++k) {
      EXPECT_EQ(chain[k - 1]->EX, chain[k]->SX) << "chain " << n << " joint " << k;
      EXPECT_EQ(chain[k - 1]->EY, chain[k]->SY) << "chain " << n << " joint " << k;
    }
    if (*from.begin() == 1) {
      EXPECT_EQ(chain.back()->EX, chain.front()->SX) << "the square closes";
      EXPECT_EQ(chain.back()->EY, chain.front()->SY) << "the square closes";
    }
    // The flag says whether the segment now runs against its input direction.
    for (const TSeg* s : chain) {
      const std::vector<double>& in = shuffled[s->Id];
      // The segment was turned if its start now lies at its input end, given by in[2] and in[3].
      // Segments are at least about 1 long, so the tolerance cannot confuse the two ends.
      const bool turned = std::fabs(s->SX - in[2]) <= eps && std::fabs(s->SY - in[3]) <= eps;
      EXPECT_EQ(s->Swap, turned ? 1 : 0) << "segment " << s->Id;
    }
  }
}

TEST_F(UtyDataChain, InvalidRangesChangeNothing) {
  for (auto [s, e] : {std::pair{-1, 1}, std::pair{0, 2}, std::pair{2, 0}}) {
    Fill({{0, 0, 1, 0}, {1, 0, 2, 0}});
    Chain(0.001, s, e);
    // A refused range sets the count to 0 here, unlike grouping, which keeps the old count; the
    // records stay untouched in both.
    EXPECT_EQ(ChainNum, 0) << s << "," << e;
    EXPECT_EQ(At(0).Chain, 9) << s << "," << e;
  }
  Fill({{0, 0, 1, 0}, {1, 0, 2, 0}});
  // The list now holds one record twice, and the call is refused even though the range itself is
  // valid.
  List.Add(&Store[0]);
  Chain(0.001, 0, 2);
  EXPECT_EQ(ChainNum, 0);
  EXPECT_EQ(At(0).Chain, 9);
  // A reversed range inside the list still chains the whole list.
  Fill({{0, 0, 1, 0}, {5, 0, 6, 0}, {1, 0, 2, 0}});
  Chain(0.001, 2, 1);
  EXPECT_EQ(ChainNum, 2);
  // Segment 2 starts where segment 0 ends, so it moves up beside it and the separate segment 1
  // goes behind.
  EXPECT_EQ(At(1).Id, 2);
}

}  // namespace
