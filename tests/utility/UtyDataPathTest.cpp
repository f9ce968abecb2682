/*
 * Runs the path ordering of UtyDataManager on small hand-worked point sets and on seeded random
 * ones, and compares order, length and busy-cursor use with expected values. Fill puts records
 * into Store and pointers to them into List; the manager reorders the pointers, reading
 * coordinates at byte offsets, and the tests read the new order back as tags. For the linked-list
 * forms, Chain joins the same records and ChainTags walks the links. The fixture installs
 * recording UI services before a test and puts the old ones back after it. GreedyReference and
 * ProperlyCross judge random results without the manager.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "math2d/M2dQuadTreeManage.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "platform/UiServices.h"
#include "utility/UtyDataManage.h"

namespace {

// A caller's record: a linked-list header, the point, a mark for the quad-tree form and a tag.
struct TPathRec {
  // The two links must stay at the start of the record: ChainTags casts a pBaseObject straight to
  // a TPathRec, which needs both to share one address.
  pBaseObject prior;
  pBaseObject next;
  double X;
  double Y;
  int32_t Mark;
  int32_t Tag;
};
// The manager knows nothing of TPathRec. It is given these byte offsets and finds a coordinate at
// the record's address plus the offset.
constexpr int32_t kX = offsetof(TPathRec, X);
constexpr int32_t kY = offsetof(TPathRec, Y);
constexpr int32_t kMark = offsetof(TPathRec, Mark);

TPathRec* At(const TList& aList, int32_t i) { return static_cast<TPathRec*>(aList.Items(i)); }

std::vector<int> TagsOf(const TList& aList) {
  std::vector<int> v;
  for (int32_t i = 0; i < aList.Count(); ++i) v.push_back(At(aList, i)->Tag);
  return v;
}

// Records owned by the fixture (a deque keeps their addresses); List points to them in tag order.
// The headless UI services record the busy cursor.
class UtyDataPath : public testing::Test {
 protected:
  std::deque<TPathRec> Store;
  TList List;
  TScriptedUiServices Ui;
  // The services that were active before the test. Ui dies with the fixture, so TearDown must put
  // these back or the global setting would point to a destroyed object.
  TUiServices* FOldUi = nullptr;

  void SetUp() override { FOldUi = SetUiServices(&Ui); }
  void TearDown() override { SetUiServices(FOldUi); }

  void Fill(const std::vector<TFPoint>& aPoints) {
    Store.clear();
    List.Clear();
    for (const TFPoint& p : aPoints) {
      // Store.size() is read before the new record goes in, so tags run 0, 1, 2 and equal the
      // point's index in aPoints. Mark starts at -7, a value the quad-tree tests can tell from the
      // 1 they expect afterwards.
      Store.push_back(TPathRec{nullptr, nullptr, p.X, p.Y, -7, static_cast<int32_t>(Store.size())});
      List.Add(&Store.back());
    }
  }
  std::vector<int> Tags() const { return TagsOf(List); }
  // Counts how often the hourglass was switched on, not how long it stayed. The kind is tested
  // first, so Texts[0] is read only for cursor calls.
  int BusyScopes() const {
    return static_cast<int>(std::count_if(Ui.Calls().begin(), Ui.Calls().end(), [](const TUiCall& c) {
      return c.Kind == TUiCallKind::SetCursor && c.Texts[0] == std::to_string(crHourGlass);
    }));
  }
  // Links the records into a chain in list order.
  void Chain(pBaseObject& head, pBaseObject& tail) { UtyDataManager->Convert_TListToLinkList(&List, head, tail); }
  // Walks the chain by next and returns the tags, checking the back links on the way. A chain that
  // reads well forwards but has a stale prior or a wrong tail still fails. For an empty chain the
  // tail must be null too.
  static std::vector<int> ChainTags(pBaseObject head, pBaseObject tail) {
    std::vector<int> v;
    pBaseObject last = nullptr;
    for (pBaseObject p = head; p; p = p->next) {
      // The head must have a null prior, since last is still null on the first step.
      EXPECT_EQ(p->prior, last);
      v.push_back(reinterpret_cast<TPathRec*>(p)->Tag);
      last = p;
    }
    EXPECT_EQ(last, tail);
    return v;
  }
};

std::vector<TFPoint> RandomPoints(std::mt19937& rng, int n, double aSpan) {
  std::uniform_real_distribution<double> u(0, aSpan);
  std::vector<TFPoint> v;
  // Braces fix the order of evaluation, so X is drawn before Y and a given seed yields the same
  // points with any compiler using the same library.
  for (int k = 0; k < n; ++k) v.push_back({u(rng), u(rng)});
  return v;
}

// ---- Linking ----

struct TLinkCase {
  std::string Name;
  std::vector<TFPoint> Points;
  // When false, Start is ignored and the manager gets a null start pointer, so the path begins at
  // the first entry of the range.
  bool HasStart;
  TFPoint Start;
  std::vector<int> Order;
  // Sum of the links between records. The way from Start to the first record is not part of it: in
  // NearStartPointFirst the 1 from (12,0) to (11,0) is left out, and 1 + 9 + 1 gives 11.
  double Length;
};

class UtyDataPathLink : public UtyDataPath, public testing::WithParamInterface<TLinkCase> {};

TEST_P(UtyDataPathLink, GivesTheGreedyOrder) {
  const TLinkCase& c = GetParam();
  Fill(c.Points);
  // A length can't be negative, so a call that fails to write the result shows up.
  double length = -1;
  UtyDataManager->LinkPathByDoubleXY(&List, 0, List.Count() - 1, kX, kY, &length, nullptr,
                                     c.HasStart ? &c.Start : nullptr);
  EXPECT_EQ(Tags(), c.Order);
  EXPECT_DOUBLE_EQ(length, c.Length);
  // One ordering switches the hourglass on once and must leave the default cursor behind.
  EXPECT_EQ(BusyScopes(), 1);
  EXPECT_EQ(Ui.Cursor(), crDefault);
}

// In FromFirstEntry the path goes from (0,0) to (1,0), then 9 on to (10,0) and 1 to (11,0), which
// gives tags 0 2 1 3. In CoincidentPoints the twin of the current point is at distance 0 and comes
// next, so only the one link of length sqrt(8) between the two places counts.
INSTANTIATE_TEST_SUITE_P(
    Rows, UtyDataPathLink,
    testing::Values(
        TLinkCase{"FromFirstEntry", {{0, 0}, {10, 0}, {1, 0}, {11, 0}}, false, {}, {0, 2, 1, 3}, 11},
        TLinkCase{"NearStartPointFirst", {{0, 0}, {10, 0}, {1, 0}, {11, 0}}, true, {12, 0}, {3, 1, 2, 0}, 11},
        // (0,1) and (1,0) are equally near (0,0): the one met first in the scan comes next.
        TLinkCase{"TieTakesFirstInScan", {{0, 0}, {0, 1}, {1, 0}}, false, {}, {0, 1, 2}, 1 + std::sqrt(2.0)},
        TLinkCase{"TieOtherWayRound", {{0, 0}, {1, 0}, {0, 1}}, false, {}, {0, 1, 2}, 1 + std::sqrt(2.0)},
        // (10,0) and (0,0) are equally near the start point: the first of them moves to the front.
        TLinkCase{"EqualStartDistancesTakeTheFirst",
                  {{5, 9}, {10, 0}, {0, 0}},
                  true,
                  {5, 0},
                  {1, 2, 0},
                  10 + std::hypot(5.0, 9.0)},
        TLinkCase{"CoincidentPoints", {{2, 2}, {0, 0}, {2, 2}, {0, 0}}, false, {}, {0, 2, 1, 3}, std::sqrt(8.0)}),
    [](const testing::TestParamInfo<TLinkCase>& i) { return i.param.Name; });

// The greedy chain by exhaustive search: always the strictly nearest remaining point.
std::vector<int> GreedyReference(const std::vector<TFPoint>& p, const TFPoint* pStart, double& aLength) {
  std::vector<int> rest(p.size());
  std::iota(rest.begin(), rest.end(), 0);
  // Takes the nearest remaining index out of rest and returns it. min_element keeps the first of
  // equal minima and erase keeps rest ascending, so a tie goes to the lower index. rest must not
  // be empty, because the result is dereferenced.
  auto nearestTo = [&](const TFPoint& q) {
    auto best = std::min_element(rest.begin(), rest.end(), [&](int a, int b) {
      return std::hypot(p[a].X - q.X, p[a].Y - q.Y) < std::hypot(p[b].X - q.X, p[b].Y - q.Y);
    });
    const int k = *best;
    rest.erase(best);
    return k;
  };
  std::vector<int> order;
  // Without a start point the search is made from p[0] itself. Its distance is 0 and it stands
  // first in rest, so index 0 is chosen even if another point coincides with it. p needs at least
  // one point.
  order.push_back(pStart ? nearestTo(*pStart) : nearestTo(p[0]));
  aLength = 0;
  while (!rest.empty()) {
    // The reference is into p, not into order, so it stays valid when the push_back below makes
    // order grow.
    const TFPoint& cur = p[order.back()];
    order.push_back(nearestTo(cur));
    aLength += std::hypot(p[order.back()].X - cur.X, p[order.back()].Y - cur.Y);
  }
  return order;
}

TEST_F(UtyDataPath, LinkMatchesExhaustiveGreedyOnRandomPoints) {
  std::mt19937 rng(11);
  for (int round = 0; round < 20; ++round) {
    // Sizes run from 3 to 41 points, and odd rounds use the start point, which lies below the
    // square the points are drawn from.
    const std::vector<TFPoint> pts = RandomPoints(rng, 3 + round * 2, 100);
    const TFPoint start{50, -10};
    const bool withStart = round % 2 == 1;
    double refLength = 0;
    const std::vector<int> ref = GreedyReference(pts, withStart ? &start : nullptr, refLength);
    Fill(pts);
    double length = 0;
    UtyDataManager->LinkPathByDoubleXY(&List, 0, List.Count() - 1, kX, kY, &length, nullptr,
                                       withStart ? &start : nullptr);
    EXPECT_EQ(Tags(), ref) << "round " << round;
    EXPECT_DOUBLE_EQ(length, refLength) << "round " << round;
  }
}

// Both range ends are inclusive. Entries 1 to 4 are reordered among themselves, while entries 0
// and 5 keep their places and add nothing to the length.
TEST_F(UtyDataPath, LinkWorksInsideTheRangeOnly) {
  Fill({{9, 9}, {0, 0}, {10, 0}, {1, 0}, {11, 0}, {-5, -5}});
  double length = 0;
  UtyDataManager->LinkPathByDoubleXY(&List, 1, 4, kX, kY, &length, nullptr, nullptr);
  EXPECT_EQ(Tags(), (std::vector<int>{0, 1, 3, 2, 4, 5}));
  EXPECT_DOUBLE_EQ(length, 11);
}

TEST_F(UtyDataPath, LinkWithinTheLimitIsTakenAtOnce) {
  const std::vector<TFPoint> pts{{0, 0}, {5, 0}, {1, 0}, {6, 0}};
  Fill(pts);
  const double zero = 0;
  UtyDataManager->LinkPathByDoubleXY(&List, 0, 3, kX, kY, nullptr, &zero, nullptr);
  EXPECT_EQ(Tags(), (std::vector<int>{0, 2, 1, 3})) << "a limit of 0 changes nothing";
  Fill(pts);
  // From (0,0) the next entry, (5,0), is within 10 and is taken without looking further, though
  // (1,0) is nearer. The later steps of 4 and 5 are also within 10, so the list keeps its order.
  const double ten = 10;
  UtyDataManager->LinkPathByDoubleXY(&List, 0, 3, kX, kY, nullptr, &ten, nullptr);
  EXPECT_EQ(Tags(), (std::vector<int>{0, 1, 2, 3}));
}

struct TRangeCase {
  std::string Name;
  // Number of records to build; -1 stands for passing a null list instead.
  int Count;
  int32_t Start, End;
};

class UtyDataPathBadRange : public UtyDataPath, public testing::WithParamInterface<TRangeCase> {};

TEST_P(UtyDataPathBadRange, OrdersNothing) {
  const TRangeCase& c = GetParam();
  std::vector<TFPoint> pts;
  // For six records the points are (0,0), (2,1), (4,0), (1,1), (3,0), (0,1). They are far from a
  // greedy order, so a call that wrongly did some work would change the tags. With a count of -1
  // the loop does not run.
  for (int k = 0; k < c.Count; ++k) pts.push_back({double((k * 7) % 5), double(k % 2)});
  Fill(pts);
  const std::vector<int> before = Tags();
  double length = -1;
  // Starts as true because the refused call must write false itself, not just leave the flag
  // alone.
  bool crossed = true;
  TList* list = c.Count < 0 ? nullptr : &List;
  UtyDataManager->LinkPathByDoubleXY(list, c.Start, c.End, kX, kY, &length, nullptr, nullptr);
  EXPECT_EQ(length, 0);
  UtyDataManager->UncrossPathByDoubleXY(list, c.Start, c.End, kX, kY, crossed, &length);
  EXPECT_FALSE(crossed);
  length = -1;
  // The range is refused even though five uncrossing passes are allowed, and the length is again
  // set to 0.
  UtyDataManager->SortPathByDoubleXY(list, c.Start, c.End, kX, kY, &length, nullptr, nullptr, 5);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(Tags(), before);
  // A refused range returns without ever showing the hourglass.
  EXPECT_EQ(BusyScopes(), 0);
}

// Six records have indices 0 to 5, so an end of 6 is just one too far. OneEntry and
// SingleEntryRange are valid indices, but a single record has nothing to be ordered against.
INSTANTIATE_TEST_SUITE_P(Rows, UtyDataPathBadRange,
                         testing::Values(TRangeCase{"NilList", -1, 0, 3}, TRangeCase{"OneEntry", 1, 0, 0},
                                         TRangeCase{"StartNegative", 6, -1, 4}, TRangeCase{"EndPastList", 6, 0, 6},
                                         TRangeCase{"EndBeforeStart", 6, 4, 2},
                                         TRangeCase{"SingleEntryRange", 6, 3, 3}),
                         [](const testing::TestParamInfo<TRangeCase>& i) { return i.param.Name; });

TEST_F(UtyDataPath, ErrorInsideAnOrderingRestoresTheCursor) {
  // A record address plus a negative offset that wraps is the integer-overflow error.
  List.Add(nullptr);
  // Two entries are needed, since a one-entry range is turned down before the cursor changes and
  // the failing address would not be reached.
  List.Add(nullptr);
  EXPECT_THROW(UtyDataManager->LinkPathByDoubleXY(&List, 0, 1, -8, -16, nullptr, nullptr, nullptr), EIntOverflow);
  // The hourglass was already on when the exception was raised, so the cursor has to be restored
  // while the call is left by the exception, not only on a normal return.
  EXPECT_EQ(BusyScopes(), 1);
  EXPECT_EQ(Ui.Cursor(), crDefault);
}

// ---- Uncrossing ----

TEST_F(UtyDataPath, UncrossReversesTheCrossedStretch) {
  // The first link, (0,0) to (1,1), crosses the third, (1,0) to (0,1). Turning round the stretch
  // between them, entries 1 and 2, gives 0 2 1 3: three sides of the unit square, length 3.
  Fill({{0, 0}, {1, 1}, {1, 0}, {0, 1}});
  bool crossed = false;
  double length = 0;
  UtyDataManager->UncrossPathByDoubleXY(&List, 0, 3, kX, kY, crossed, &length);
  EXPECT_TRUE(crossed);
  EXPECT_EQ(Tags(), (std::vector<int>{0, 2, 1, 3}));
  EXPECT_DOUBLE_EQ(length, 3);

  // Three points make two links that share an end, which is not a crossing. The flag is still true
  // from the call above, so this also shows that it is reset.
  Fill({{0, 0}, {1, 1}, {1, 0}});
  UtyDataManager->UncrossPathByDoubleXY(&List, 0, 2, kX, kY, crossed, &length);
  EXPECT_FALSE(crossed);
  EXPECT_EQ(Tags(), (std::vector<int>{0, 1, 2}));
}

TEST_F(UtyDataPath, UncrossCountsTouchingLinks) {
  // The third link ends on the first one. After that reversal the scan goes on with the first link
  // as it was read, which the fourth link touches too: a second reversal.
  Fill({{0, 0}, {4, 0}, {2, 3}, {2, 0}, {9, 9}});
  bool crossed = false;
  UtyDataManager->UncrossPathByDoubleXY(&List, 0, 4, kX, kY, crossed, nullptr);
  EXPECT_TRUE(crossed);
  // The first reversal turns entries 1 and 2 round and gives 0 2 1 3 4. The second turns entries 1
  // to 3 round and gives 0 3 1 2 4.
  EXPECT_EQ(Tags(), (std::vector<int>{0, 3, 1, 2, 4}));
}

// Exact orientation of integer points.
int64_t Orient(const TFPoint& a, const TFPoint& b, const TFPoint& c) {
  // Coordinates from GeneralPositionPoints are whole numbers from 0 to 999, so the casts lose
  // nothing and the products stay far below overflow. The result is positive for a left turn:
  // (0,0), (1,0), (0,1) gives 1.
  const auto ax = static_cast<int64_t>(a.X), ay = static_cast<int64_t>(a.Y);
  return (static_cast<int64_t>(b.X) - ax) * (static_cast<int64_t>(c.Y) - ay) -
         (static_cast<int64_t>(b.Y) - ay) * (static_cast<int64_t>(c.X) - ax);
}

int Sign(int64_t v) { return (v > 0) - (v < 0); }

// True when each segment has the other's ends strictly on opposite sides. An end lying on the
// other segment gives an orientation of 0 and does not count. For (0,0)-(2,2) and (0,2)-(2,0) the
// first pair of orientations is 4 and -4, the second -4 and 4, so they cross.
bool ProperlyCross(const TFPoint& a, const TFPoint& b, const TFPoint& c, const TFPoint& d) {
  return Sign(Orient(a, b, c)) * Sign(Orient(a, b, d)) < 0 && Sign(Orient(c, d, a)) * Sign(Orient(c, d, b)) < 0;
}

// Integer points with no three on one line, so links can only meet by crossing.
std::vector<TFPoint> GeneralPositionPoints(std::mt19937& rng, int n) {
  std::uniform_int_distribution<int> u(0, 999);
  std::vector<TFPoint> v;
  // Draws again whenever a candidate is refused, so the loop ends only once n points fit. That is
  // quick for the at most 25 points used here.
  while (static_cast<int>(v.size()) < n) {
    const TFPoint p{double(u(rng)), double(u(rng))};
    bool ok = true;
    for (size_t i = 0; i < v.size() && ok; ++i) {
      // While v holds a single point there is no pair for the line test, so only this comparison
      // catches a repeat.
      if (v[i].X == p.X && v[i].Y == p.Y) ok = false;
      for (size_t j = i + 1; j < v.size() && ok; ++j)
        if (Orient(v[i], v[j], p) == 0) ok = false;
    }
    if (ok) v.push_back(p);
  }
  return v;
}

TEST_F(UtyDataPath, RepeatedUncrossingReachesAPathWithoutCrossings) {
  std::mt19937 rng(5);
  for (int round = 0; round < 20; ++round) {
    const int n = 6 + round;
    Fill(GeneralPositionPoints(rng, n));
    int passes = 0;
    // Starts as true so that at least one pass runs. The limit on passes turns an ordering that
    // never settles into a failed assertion instead of a hang.
    bool crossed = true;
    while (crossed && passes < 10000) {
      UtyDataManager->UncrossPathByDoubleXY(&List, 0, n - 1, kX, kY, crossed, nullptr);
      ++passes;
    }
    ASSERT_FALSE(crossed) << "round " << round << " did not settle";
    // Sorted tags must be exactly 0 to n-1: reversals may move records but not lose or repeat one.
    std::vector<int> tags = Tags();
    std::sort(tags.begin(), tags.end());
    std::vector<int> all(n);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(tags, all);
    // Link i joins entries i and i+1. The second link starts at i+2 because neighbouring links
    // share a record and can't properly cross.
    for (int i = 0; i + 1 < n; ++i)
      for (int j = i + 2; j + 1 < n; ++j) {
        const TPathRec *a = At(List, i), *b = At(List, i + 1), *c = At(List, j), *d = At(List, j + 1);
        EXPECT_FALSE(ProperlyCross({a->X, a->Y}, {b->X, b->Y}, {c->X, c->Y}, {d->X, d->Y}))
            << "round " << round << " links " << i << " and " << j;
      }
  }
}

TEST_F(UtyDataPath, SortStopsAfterThePassThatFindsNoCrossing) {
  // These points already form a bend without crossings, so the linking keeps their order. Of the
  // three passes allowed only one runs. The links are 1, sqrt(2), 1 and sqrt(2) long.
  Fill({{0, 0}, {1, 0}, {2, 1}, {2, 2}, {1, 3}});
  double length = 0;
  UtyDataManager->SortPathByDoubleXY(&List, 0, 4, kX, kY, &length, nullptr, nullptr, 3);
  EXPECT_EQ(BusyScopes(), 2) << "the linking and one uncrossing pass";
  EXPECT_EQ(Tags(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_DOUBLE_EQ(length, 2 + 2 * std::sqrt(2.0));

  // Drops the recorded cursor calls so that the next count covers only the second sort. With 0
  // passes allowed, the linking alone is left.
  Ui.Reset();
  UtyDataManager->SortPathByDoubleXY(&List, 0, 4, kX, kY, &length, nullptr, nullptr, 0);
  EXPECT_EQ(BusyScopes(), 1);
}

// Three records have no two links apart from each other, so uncrossing has nothing to do. The
// length found by the linking, 1 + hypot(3,3), must survive and not be overwritten with 0.
TEST_F(UtyDataPath, SortOfARangeTooShortToCrossKeepsTheLinkedLength) {
  Fill({{0, 0}, {3, 4}, {0, 1}});
  double length = 0;
  UtyDataManager->SortPathByDoubleXY(&List, 0, 2, kX, kY, &length, nullptr, nullptr, 2);
  EXPECT_EQ(Tags(), (std::vector<int>{0, 2, 1}));
  EXPECT_DOUBLE_EQ(length, 1 + std::hypot(3.0, 3.0));
}

// ---- Linked-list forms ----

TEST_F(UtyDataPath, LinkListFormRelinksAndCanKeepTheTail) {
  Fill({{0, 0}, {10, 0}, {1, 0}, {11, 0}, {2, 0}});
  pBaseObject head, tail;
  Chain(head, tail);
  double length = 0;
  // With true, the tail record stays last and is left out of both the search and the length: (2,0)
  // is not drawn forward, and the 9 from (11,0) to it is not added to 11.
  UtyDataManager->LinkPathByDoubleXY_LinkList(head, tail, kX, kY, true, &length, nullptr);
  EXPECT_EQ(ChainTags(head, tail), (std::vector<int>{0, 2, 1, 3, 4}));
  EXPECT_DOUBLE_EQ(length, 11);

  // The chain form changes only the links, so List still has tag order and can rebuild the
  // starting chain. Now the tail takes part and (2,0) comes right after (1,0).
  Chain(head, tail);
  UtyDataManager->LinkPathByDoubleXY_LinkList(head, tail, kX, kY, false, &length, nullptr);
  EXPECT_EQ(ChainTags(head, tail), (std::vector<int>{0, 2, 4, 1, 3}));

  // An empty chain is accepted and stays empty, also with no length wanted.
  pBaseObject none = nullptr, noneTail = nullptr;
  UtyDataManager->LinkPathByDoubleXY_LinkList(none, noneTail, kX, kY, false, nullptr, nullptr);
  EXPECT_EQ(none, nullptr);
}

TEST_F(UtyDataPath, UncrossAndSortLinkListForms) {
  Fill({{0, 0}, {1, 1}, {1, 0}, {0, 1}});
  pBaseObject head, tail;
  Chain(head, tail);
  bool crossed = false;
  UtyDataManager->UncrossPathByDoubleXY_LinkList(head, tail, kX, kY, crossed, nullptr);
  EXPECT_TRUE(crossed);
  EXPECT_EQ(ChainTags(head, tail), (std::vector<int>{0, 2, 1, 3}));

  Fill({{0, 0}, {3, 0}, {1, 0}, {2, 0}});
  // Fill has destroyed the records that head and tail pointed to, so the chain must be built again
  // before the next call.
  Chain(head, tail);
  double length = 0;
  UtyDataManager->SortPathByDoubleXY_LinkList(head, tail, kX, kY, &length, nullptr);
  EXPECT_EQ(ChainTags(head, tail), (std::vector<int>{0, 2, 3, 1}));
  EXPECT_DOUBLE_EQ(length, 3);
}

// ---- Extent ----

TEST_F(UtyDataPath, ExtentOfARange) {
  Fill({{5, 5}, {-1, 2}, {3, -4}, {7, 1}});
  double minX, minY, maxX, maxY;
  // Entry 0, (5,5), is outside the range 1 to 3. Including it would raise the greatest Y from 2 to
  // 5.
  EXPECT_TRUE(UtyDataManager->GetMinMax_XYList(&List, 1, 3, kX, kY, minX, minY, maxX, maxY));
  EXPECT_EQ(std::vector<double>({minX, minY, maxX, maxY}), std::vector<double>({-1, -4, 7, 2}));
  // A range of one entry counts as no extent: the result is false and the four bounds are set to
  // 0, not left with the earlier values.
  EXPECT_FALSE(UtyDataManager->GetMinMax_XYList(&List, 2, 2, kX, kY, minX, minY, maxX, maxY));
  EXPECT_EQ(std::vector<double>({minX, minY, maxX, maxY}), std::vector<double>({0, 0, 0, 0}));
  EXPECT_FALSE(UtyDataManager->GetMinMax_XYList(&List, 0, 9, kX, kY, minX, minY, maxX, maxY));

  const double nan = std::numeric_limits<double>::quiet_NaN();
  Fill({{nan, 1}, {nan, 2}});
  EXPECT_TRUE(UtyDataManager->GetMinMax_XYList(&List, 0, 1, kX, kY, minX, minY, maxX, maxY));
  // With no usable X the whole extent becomes 0, including the Y bounds, though 1 and 2 are
  // ordinary numbers. The call still returns true, so the result alone doesn't tell a caller that
  // the bounds mean anything.
  EXPECT_EQ(std::vector<double>({minX, minY, maxX, maxY}), std::vector<double>({0, 0, 0, 0}));

  TList split;
  UtyDataManager->Split_ByDistance(&List, kX, kY, &split, nullptr);
  EXPECT_EQ(split.Count(), 0);
  EXPECT_EQ(List.Count(), 2);
}

// ---- Quad-tree form ----

TEST_F(UtyDataPath, QuadTreeFormOfOneLeafIsThePlainLinking) {
  std::mt19937 rng(3);
  const std::vector<TFPoint> pts = RandomPoints(rng, 60, 50);
  Fill(pts);
  UtyDataManager->LinkPathByDoubleXY(&List, 0, List.Count() - 1, kX, kY, nullptr, nullptr, nullptr);
  const std::vector<int> plain = Tags();
  // The plain linking has reordered List, so it is filled afresh to give the quad-tree form the
  // same starting order.
  Fill(pts);
  double length = -1;
  UtyDataManager->LinkPathByDoubleXY_QuadTree(&List, kX, kY, kMark, &length, nullptr);
  EXPECT_EQ(Tags(), plain);
  // The quad-tree form writes 0 here and not the length of the path, so callers can't use it to
  // measure.
  EXPECT_EQ(length, 0);
  for (const TPathRec& r : Store) EXPECT_EQ(r.Mark, 1);
}

// Enough points to split the tree several times, many of them on the split lines and many sharing
// one point: every record comes back exactly once.
TEST_F(UtyDataPath, QuadTreeFormKeepsEveryRecordOnce) {
  std::vector<TFPoint> pts;
  // The grid has 129 by 65 points, 8385 in all; with the 3000 copies below, 11385 records go into
  // the tree.
  for (int y = 0; y <= 64; ++y)
    for (int x = 0; x <= 128; ++x) pts.push_back({double(x), double(y)});
  for (int k = 0; k < 3000; ++k) pts.push_back({64, 32});  // the root's centre: in four leaves
  std::mt19937 rng(9);
  std::shuffle(pts.begin(), pts.end(), rng);
  Fill(pts);
  std::vector<std::string> log;
  M2dQuadTreeManager->SetOnOutputLogInfo([&](const std::string& aLine) { log.push_back(aLine); });
  UtyDataManager->LinkPathByDoubleXY_QuadTree(&List, kX, kY, kMark, nullptr, nullptr);
  // The callback refers to the local log, so it must be removed before the test ends. This stands
  // ahead of the assertions because a failing ASSERT leaves the function at once.
  M2dQuadTreeManager->SetOnOutputLogInfo(nullptr);
  ASSERT_EQ(log.size(), 3u);
  // The number behind the equals sign in the second log line is the evidence that the tree was
  // split.
  EXPECT_GT(std::stoi(log[1].substr(log[1].find('=') + 1)), 4) << "the tree was split into several leaves";
  ASSERT_EQ(List.Count(), static_cast<int32_t>(pts.size()));
  // The right count together with no repeated tag means that no record was dropped or delivered
  // twice.
  std::vector<int> tags = Tags();
  std::sort(tags.begin(), tags.end());
  EXPECT_TRUE(std::adjacent_find(tags.begin(), tags.end()) == tags.end()) << "a record came twice";
  for (const TPathRec& r : Store) ASSERT_EQ(r.Mark, 1);
}

TEST_F(UtyDataPath, QuadTreeFormKeepsPointsOutsideEveryLeaf) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Fill({{3, 3}, {nan, 0}, {0, 0}, {1, 1}, {0, nan}});
  UtyDataManager->LinkPathByDoubleXY_QuadTree(&List, kX, kY, kMark, nullptr, nullptr);
  // NaN fails every comparison, so entries 1 and 4 belong to no leaf. The others are linked from
  // (3,3) through (1,1) to (0,0), and the two left over follow in list order.
  EXPECT_EQ(Tags(), (std::vector<int>{0, 3, 2, 1, 4}));
}

TEST_F(UtyDataPath, QuadTreeLinkListForm) {
  Fill({{0, 0}, {10, 0}, {1, 0}, {11, 0}});
  pBaseObject head, tail;
  Chain(head, tail);
  UtyDataManager->LinkPathByDoubleXY_LinkList_QuadTree0(head, tail, kX, kY, kMark, nullptr, nullptr);
  // The same order as the FromFirstEntry row gives for these points, now read from the rebuilt
  // links.
  EXPECT_EQ(ChainTags(head, tail), (std::vector<int>{0, 2, 1, 3}));
}

}  // namespace
