/*
 * Checks the sorting, grouping and searching of UtyDataManager on lists of records, arrays and
 * linked lists. Fill turns a row of keys into records in Store and points List at them; a sort
 * moves the pointers, and Tags or Keys then read the result back. Random data is compared with
 * std::sort, while fixed cases pin the order of equal keys, the handling of ranges, tolerance
 * groups and middle-outward arrangements. ChainForm lets linked-list sorts run through the same
 * parameterised test as list sorts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/List.h"
#include "utility/UtyDataManage.h"

namespace {

// A sorted record: an integer and a double key, and a tag that tells equal keys apart.
struct TItem {
  // The links come first so that a chain element and its record have the same address. ChainForm
  // puts pBaseObject pointers into the list, and Keys and Tags read them back as TItem.
  pBaseObject prior;
  pBaseObject next;
  int32_t IntKey;
  double FloatKey;
  // Second key for the two-key sorts. Fill sets it to 0, and the tests that need it write it
  // afterwards.
  double FloatKey2;
  int32_t Tag;
};
// Byte offsets that tell the manager which member to sort by; it has no knowledge of TItem itself.
constexpr int32_t kInt = offsetof(TItem, IntKey);
constexpr int32_t kFloat = offsetof(TItem, FloatKey);
constexpr int32_t kFloat2 = offsetof(TItem, FloatKey2);

// Records owned by the fixture; the list under test points to them.
class UtyDataSort : public testing::Test {
 protected:
  TList List;
  std::vector<TItem> Store;

  // Makes one record per key, with the key's index as its tag. IntKey is the key cut to a whole
  // number, so tests that sort by integer use whole keys and can still be judged by FloatKey.
  void Fill(const std::vector<double>& aKeys) {
    Store.clear();
    Store.reserve(aKeys.size());
    for (size_t k = 0; k < aKeys.size(); ++k)
      Store.push_back(TItem{nullptr, nullptr, static_cast<int32_t>(aKeys[k]), aKeys[k], 0, static_cast<int32_t>(k)});
    List.Clear();
    // Pointers are taken only after the last record is in, because a growing vector would move its
    // records. Refilling Store makes the old pointers useless, hence the Clear before this.
    for (TItem& it : Store) List.Add(&it);
  }
  // Writes the order as letters, tag 0 as 'a', tag 1 as 'b'. It is readable up to 26 records, so
  // the larger random tests compare tag numbers instead.
  std::string Tags() const {
    std::string s;
    for (int32_t i = 0; i < List.Count(); ++i)
      s += static_cast<char>('a' + static_cast<const TItem*>(List.Items(i))->Tag);
    return s;
  }
  std::vector<double> Keys() const {
    std::vector<double> v;
    for (int32_t i = 0; i < List.Count(); ++i) v.push_back(static_cast<const TItem*>(List.Items(i))->FloatKey);
    return v;
  }
};

// ---- Every member of the quicksort family on random data against std::sort ----

struct TMemberCase {
  const char* Name;
  std::function<void(TList*)> Sort;
  // Tells the test whether to expect std::sort's order or its reverse.
  bool Increasing;
};
// Lets GoogleTest show the case by name in its messages rather than as raw bytes.
void PrintTo(const TMemberCase& c, std::ostream* os) { *os << c.Name; }

class SortMembers : public UtyDataSort, public testing::WithParamInterface<TMemberCase> {};

TEST_P(SortMembers, SortsAPermutationOfTheKeys) {
  const TMemberCase& tc = GetParam();
  std::mt19937 rng(77);
  // Sizes 0 and 1 check that nothing to sort is accepted; 300 makes the partition recurse and,
  // with only 40 possible keys, is certain to hold ties.
  for (int n : {0, 1, 2, 3, 17, 300}) {
    std::vector<double> keys;
    // The conversion to double comes before the subtraction. Taking 20 from the unsigned remainder
    // would wrap for values below 20; this way keys run from -20 to 19.
    for (int k = 0; k < n; ++k) keys.push_back(static_cast<double>(rng() % 40) - 20);  // many ties
    Fill(keys);
    tc.Sort(&List);
    std::vector<double> want = keys;
    std::sort(want.begin(), want.end());
    if (!tc.Increasing) std::reverse(want.begin(), want.end());
    EXPECT_EQ(Keys(), want) << "n=" << n;
    // Matching keys alone don't prove a permutation: one record could appear twice in place of
    // another with the same key. The sorted tags must therefore be 0 to n-1.
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < List.Count(); ++i) ids.push_back(static_cast<const TItem*>(List.Items(i))->Tag);
    std::sort(ids.begin(), ids.end());
    for (int k = 0; k < n; ++k) ASSERT_EQ(ids[k], k) << "n=" << n;
  }
}

// A linked-list form, run on a chain built over the list's records; the list then follows the chain.
using TChainSort = void (TUtyDataManager::*)(pBaseObject&, pBaseObject&, int32_t);
// Wraps a chain sort so that it looks like a list sort: link the records in list order, sort the
// chain, then rebuild the list from it. The method pointer and offset are captured by value,
// because the returned function outlives this call.
std::function<void(TList*)> ChainForm(TChainSort aSort, int32_t aOffset) {
  return [aSort, aOffset](TList* aList) {
    pBaseObject head = nullptr, tail = nullptr;
    UtyDataManager->Convert_TListToLinkList(aList, head, tail);
    (UtyDataManager->*aSort)(head, tail, aOffset);
    aList->Clear();
    for (pBaseObject p = head; p; p = p->next) aList->Add(p);
    // With no records there is no tail to look at. Otherwise both outer links must be null and the
    // last record reached by next must be the reported tail, or the chain is broken even if its
    // keys are in order.
    if (head) {
      EXPECT_EQ(head->prior, nullptr);
      EXPECT_EQ(tail->next, nullptr);
      EXPECT_EQ(aList->Last(), tail);
    }
  };
}

// The integer and floating-point rows share one check because Fill gives both members the same
// whole value. The last field is false for the descending sorts.
INSTANTIATE_TEST_SUITE_P(
    UtyDataSort, SortMembers,
    testing::Values(
        TMemberCase{"IncByIntMember",
                    [](TList* l) { UtyDataManager->IncSortDataByIntMember(l, kInt, nullptr, nullptr); }, true},
        TMemberCase{"DecByIntMember",
                    [](TList* l) { UtyDataManager->DecSortDataByIntMember(l, kInt, nullptr, nullptr); }, false},
        TMemberCase{"IncByFloatMember",
                    [](TList* l) { UtyDataManager->IncSortDataByFloatMember(l, kFloat, nullptr, nullptr); }, true},
        TMemberCase{"DecByFloatMember",
                    [](TList* l) { UtyDataManager->DecSortDataByFloatMember(l, kFloat, nullptr, nullptr); }, false},
        TMemberCase{"IncByIntMemberLinkList", ChainForm(&TUtyDataManager::IncSortDataByIntMember_LinkList, kInt), true},
        TMemberCase{"DecByIntMemberLinkList", ChainForm(&TUtyDataManager::DecSortDataByIntMember_LinkList, kInt),
                    false},
        TMemberCase{"IncByFloatMemberLinkList", ChainForm(&TUtyDataManager::IncSortDataByFloatMember_LinkList, kFloat),
                    true},
        TMemberCase{"DecByFloatMemberLinkList", ChainForm(&TUtyDataManager::DecSortDataByFloatMember_LinkList, kFloat),
                    false}),
    [](const testing::TestParamInfo<TMemberCase>& info) { return std::string(info.param.Name); });

TEST(UtyDataSortArrays, ArraysAndPointerListsAgreeWithStdSort) {
  std::mt19937 rng(5);
  TDynIntegers ints;
  TDynFloats floats;
  TList ptrs;
  for (int k = 0; k < 500; ++k) {
    // The cast spreads the values over the whole 32-bit range, negative ones included, so a
    // comparison by subtraction that overflows would be noticed.
    ints.push_back(static_cast<int32_t>(rng()));
    floats.push_back(static_cast<double>(rng() % 1000) / 7);
    // Pointer values on both sides of zero: they compare as signed integers.
    ptrs.Add(reinterpret_cast<void*>(static_cast<intptr_t>(static_cast<int32_t>(rng() % 2001) - 1000)));
  }
  // The expected order is made from a copy before the manager touches the original. The descending
  // sorts then start from ascending data, and the reversed copy is what they must give.
  TDynIntegers wantInts = ints;
  std::sort(wantInts.begin(), wantInts.end());
  UtyDataManager->IncSortData_IntegerArray(ints, nullptr, nullptr);
  EXPECT_EQ(ints, wantInts);
  UtyDataManager->DecSortData_IntegerArray(ints, nullptr, nullptr);
  EXPECT_EQ(ints, TDynIntegers(wantInts.rbegin(), wantInts.rend()));
  TDynFloats wantFloats = floats;
  std::sort(wantFloats.begin(), wantFloats.end());
  UtyDataManager->IncSortData_TFloatArray(floats, nullptr, nullptr);
  EXPECT_EQ(floats, wantFloats);
  UtyDataManager->DecSortData_TFloatArray(floats, nullptr, nullptr);
  EXPECT_EQ(floats, TDynFloats(wantFloats.rbegin(), wantFloats.rend()));
  // The entries are numbers kept in pointer form and must never be dereferenced. Only neighbouring
  // values are compared here, first for rising and then for falling order.
  UtyDataManager->IncSort_TIntList(&ptrs, nullptr, nullptr);
  for (int32_t i = 1; i < ptrs.Count(); ++i)
    ASSERT_LE(reinterpret_cast<intptr_t>(ptrs.Items(i - 1)), reinterpret_cast<intptr_t>(ptrs.Items(i)));
  UtyDataManager->DecSort_TIntList(&ptrs, nullptr, nullptr);
  for (int32_t i = 1; i < ptrs.Count(); ++i)
    ASSERT_GE(reinterpret_cast<intptr_t>(ptrs.Items(i - 1)), reinterpret_cast<intptr_t>(ptrs.Items(i)));
}

// ---- Tie orders worked through the middle-pivot partition by hand ----

TEST_F(UtyDataSort, EqualKeysLandWhereThePartitionPutsThem) {
  Fill({5, 5, 3});
  UtyDataManager->IncSortDataByFloatMember(&List, kFloat, nullptr, nullptr);
  // The pivot is the middle 5. The first swap exchanges a with c, giving c b a, and both parts
  // then have a single entry. Records a and b have equal keys but end up in reverse, so callers
  // can't rely on a stable order.
  EXPECT_EQ(Tags(), "cba");
  Fill({2, 1, 2, 1});
  UtyDataManager->IncSortDataByIntMember(&List, kInt, nullptr, nullptr);
  // With pivot 1 (b), the first exchange gives d b c a. The right part, c and a, has two equal
  // keys, and the partition swaps them too, which leaves d b a c.
  EXPECT_EQ(Tags(), "dbac");
}

// ---- Range rules ----

TEST_F(UtyDataSort, EndBeyondTheListIsClampedAscendingAndAnErrorDescending) {
  Fill({9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
  const int32_t end = 100;
  // The error comes before anything moves.
  EXPECT_THROW(UtyDataManager->DecSortDataByFloatMember(&List, kFloat, nullptr, &end), EListError);
  EXPECT_EQ(Tags(), "abcdefghij");
  // The ascending floating-point sort reads an end of 100 as the last index, 9, and sorts all ten.
  UtyDataManager->IncSortDataByFloatMember(&List, kFloat, nullptr, &end);
  EXPECT_EQ(Tags(), "jihgfedcba");
  // The clamping does not extend to the ascending integer sort, which raises on the same end.
  EXPECT_THROW(UtyDataManager->IncSortDataByIntMember(&List, kInt, nullptr, &end), EListError);
}

TEST(UtyDataSortArrays, StartIsClampedAndAnUnclampedEndRaisesBeforeAnythingMoves) {
  TDynIntegers a{5, 4, 3, 2, 1};
  const int32_t start = -5, two = 2, far = 9;
  // The start of -5 becomes 0, so entries 0 to 2 are sorted: 5 4 3 turns into 3 4 5, and 2 1 stays
  // behind it.
  UtyDataManager->IncSortData_IntegerArray(a, &start, &two);
  EXPECT_EQ(a, (TDynIntegers{3, 4, 5, 2, 1}));
  UtyDataManager->IncSortData_IntegerArray(a, nullptr, &far);
  EXPECT_EQ(a, (TDynIntegers{1, 2, 3, 4, 5}));
  // The ascending sort took the end of 9 as the last index, but the descending one raises. The
  // array must still hold the order from before.
  EXPECT_THROW(UtyDataManager->DecSortData_IntegerArray(a, nullptr, &far), ERangeError);
  EXPECT_EQ(a, (TDynIntegers{1, 2, 3, 4, 5}));
  // An array of one element has nothing to sort and returns before the end is checked, so the same
  // far end raises no error.
  TDynIntegers one{7};
  UtyDataManager->DecSortData_IntegerArray(one, nullptr, &far);
  EXPECT_EQ(one, TDynIntegers{7});
}

TEST(UtyDataSortWrappers, EachSortListWrapperRanksByItsOwnField) {
  TList ints;
  for (int k = 0; k < 6; ++k) UtyDataManager->Add_TIntSortList(&ints, 5 - k, nullptr);
  for (int32_t i = 0; i < ints.Count(); ++i) {
    auto* it = static_cast<PIntSortItem>(ints.Items(i));
    // IntKey falls from 5 to 0, IntKey1 equals i, and FloatKey1 is 0, -5, -4, -3, -2, -1. The
    // three fields rank the items differently, so a wrapper that sorted by a wrong one would fail
    // its check.
    it->IntKey1 = (i * 7) % 6;
    it->FloatKey1 = -(i * 5 % 6);
  }
  // Reads one field of the items in list order. The member pointer is a parameter, so one helper
  // serves integer and floating-point fields, both returned as double.
  const auto field = [&](auto member) {
    std::vector<double> v;
    for (int32_t i = 0; i < ints.Count(); ++i) v.push_back(static_cast<PIntSortItem>(ints.Items(i))->*member);
    return v;
  };
  const auto ascending = [](std::vector<double> v) { return std::is_sorted(v.begin(), v.end()); };
  // Running over the reversed range for a rising order means that the values never rise from front
  // to back; equal neighbours are allowed.
  const auto descending = [](std::vector<double> v) { return std::is_sorted(v.rbegin(), v.rend()); };
  UtyDataManager->IncSort_TIntSortList_isInt(&ints, nullptr, nullptr);
  EXPECT_TRUE(ascending(field(&TIntSortItem::IntKey)));
  UtyDataManager->DecSort_TIntSortList_isInt(&ints, nullptr, nullptr);
  EXPECT_TRUE(descending(field(&TIntSortItem::IntKey)));
  UtyDataManager->IncSort_TIntSortList_isInt1(&ints, nullptr, nullptr);
  EXPECT_TRUE(ascending(field(&TIntSortItem::IntKey1)));
  UtyDataManager->DecSort_TIntSortList_isInt1(&ints, nullptr, nullptr);
  EXPECT_TRUE(descending(field(&TIntSortItem::IntKey1)));
  UtyDataManager->IncSort_TIntSortList_isFloat1(&ints, nullptr, nullptr);
  EXPECT_TRUE(ascending(field(&TIntSortItem::FloatKey1)));
  UtyDataManager->DecSort_TIntSortList_isFloat1(&ints, nullptr, nullptr);
  EXPECT_TRUE(descending(field(&TIntSortItem::FloatKey1)));
  UtyDataManager->Clear_TIntSortList(&ints);

  TList floats;
  for (double k : {0.5, -2.0, 7.0, 1.0}) UtyDataManager->Add_TFloatSortList(&floats, k, nullptr);
  UtyDataManager->IncSort_TFloatSortList(&floats, nullptr, nullptr);
  EXPECT_EQ(static_cast<PFloatSortItem>(floats.First())->FloatKey, -2.0);
  UtyDataManager->DecSort_TFloatSortList(&floats, nullptr, nullptr);
  EXPECT_EQ(static_cast<PFloatSortItem>(floats.First())->FloatKey, 7.0);
  UtyDataManager->Clear_TFloatSortList(&floats);
}

// ---- Two keys with tolerance groups ----

struct TGroupCase {
  const char* Name;
  // First keys in rising order. The test reverses them before filling, so that the sort has to
  // move something.
  std::vector<double> Key1;
  size_t Groups;
};
void PrintTo(const TGroupCase& c, std::ostream* os) { *os << c.Name; }

class TwoKeyGroups : public UtyDataSort, public testing::WithParamInterface<TGroupCase> {};

TEST_P(TwoKeyGroups, NeighboursWithinToleranceShareAGroupSortedByKeyTwo) {
  const TGroupCase& tc = GetParam();
  std::vector<double> keys = tc.Key1;
  std::reverse(keys.begin(), keys.end());
  Fill(keys);
  // The second keys for successive records are 0, 3, 1, 4, which is neither rising nor falling.
  for (size_t k = 0; k < Store.size(); ++k) Store[k].FloatKey2 = static_cast<double>((k * 3) % 5);
  TList groups;
  for (int pass = 0; pass < 2; ++pass)  // the second call frees the first call's group lists
    UtyDataManager->IncDecSortDataBy2FloatMembers(&List, kFloat, kFloat2, true, false, 0.5, nullptr, nullptr, &groups);
  ASSERT_EQ(static_cast<size_t>(groups.Count()), tc.Groups);
  // Runs on through the groups, so each group's entries must be the next stretch of the sorted
  // list. Ending at List.Count() shows that the groups cover it without gaps or repeats.
  int32_t at = 0;
  for (int32_t g = 0; g < groups.Count(); ++g) {
    auto* group = static_cast<TList*>(groups.Items(g));
    for (int32_t e = 0; e < group->Count(); ++e, ++at) {
      EXPECT_EQ(group->Items(e), List.Items(at));
      if (e > 0) {
        // The call above asked for key 1 rising and key 2 falling, so within a group the second
        // key may not grow.
        EXPECT_GE(static_cast<TItem*>(group->Items(e - 1))->FloatKey2, static_cast<TItem*>(group->Items(e))->FloatKey2);
      }
    }
  }
  EXPECT_EQ(at, List.Count());
  UtyDataManager->IncDecSortDataBy2FloatMembers(&List, kFloat, kFloat2, true, true, 0.5, nullptr, nullptr, &groups);
  // The lists from the last call stay allocated until someone releases them, since only a further
  // call with the same groups object would do it. The caller frees them here.
  for (int32_t g = 0; g < groups.Count(); ++g) delete static_cast<TList*>(groups.Items(g));
}

// The tolerance of 0.5 is measured between neighbours. Steps of 0.4 therefore join 0 to 1.2 in one
// group, although its ends are more than 0.5 apart. In the last row the steps are 0.5, 1.0 and
// 0.5: exactly 0.5 still joins, 1.0 splits, which leaves two groups.
INSTANTIATE_TEST_SUITE_P(UtyDataSort, TwoKeyGroups,
                         testing::Values(TGroupCase{"RisingInSmallStepsIsOneGroup", {0, 0.4, 0.8, 1.2}, 1},
                                         TGroupCase{"WideStepsAreThreeGroups", {0, 0.6, 1.2}, 3},
                                         TGroupCase{"ToleranceIsInclusive", {0, 0.5, 1.5, 2.0}, 2}),
                         [](const testing::TestParamInfo<TGroupCase>& info) { return std::string(info.param.Name); });

TEST_F(UtyDataSort, TwoKeyRangeOutsideTheListFailsBeforeSorting) {
  Fill({3, 2, 1});
  const int32_t end = 5;
  EXPECT_THROW(UtyDataManager->IncSortDataBy2FloatMembers(&List, kFloat, kFloat2, 0.1, nullptr, &end), EListError);
  EXPECT_EQ(Tags(), "abc");
  const int32_t lo = 2, hi = 0;  // exchanged into 0 .. 2
  // Keys 3 2 1 are already in falling order, so this call changes nothing. The final order, c b a,
  // comes from the ascending call after it.
  UtyDataManager->DecSortDataBy2FloatMembers(&List, kFloat, kFloat2, 0.1, &lo, &hi);
  UtyDataManager->IncSortDataBy2FloatMembers(&List, kFloat, kFloat2, 0.1, &lo, &hi);
  EXPECT_EQ(Tags(), "cba");
}

TEST_F(UtyDataSort, ValueSortWithMiddleModesArrangesGroupsAndWritesThemBack) {
  // Key 1 in three groups (0, 5, 10), key 2 inside each.
  Fill({10, 0, 5, 0, 5, 10, 0});
  // The second key equals the tag, so falling order inside a group puts the later letter first: e
  // c for key 5, f a for 10, and g d b for 0.
  for (size_t k = 0; k < Store.size(); ++k) Store[k].FloatKey2 = static_cast<double>(k);
  UtyDataManager->ValueSortDataBy2FloatMembers(&List, kFloat, kFloat2, smMiddleToSide_RightFirst, smDecreasing, 0.1,
                                               nullptr, nullptr);
  // Groups by first key 1 from the middle to the right, then to the left: 5, 10, 0.
  EXPECT_EQ(Keys(), (std::vector<double>{5, 5, 10, 10, 0, 0, 0}));
  EXPECT_EQ(Tags(), "ecfagdb");
}

// ---- Middle and side arrangements ----

struct TMiddleCase {
  const char* Name;
  TValueSortMode Mode;
  const char* Tags;
};
void PrintTo(const TMiddleCase& c, std::ostream* os) { *os << c.Name; }

class MiddleSort : public UtyDataSort, public testing::WithParamInterface<TMiddleCase> {};

// The middle key is 3. Right first from the middle gives 3 4 5 and then 2 1; left first gives 2 1
// and then 3 4 5, so the middle key goes with the right part. From the sides inward, right first
// gives 5 4 3 and then 1 2. The plain modes alternate by distance from 3 instead.
TEST_P(MiddleSort, ArrangesKeysOneToFive) {
  Fill({5, 3, 1, 4, 2});  // tags: a=5, b=3, c=1, d=4, e=2
  UtyDataManager->ValueSort_TFloat(&List, kFloat, GetParam().Mode, nullptr, nullptr);
  EXPECT_EQ(Tags(), GetParam().Tags);
}

// The first two rows follow the quicksort's tie order on the distances (worked by hand).
INSTANTIATE_TEST_SUITE_P(UtyDataSort, MiddleSort,
                         testing::Values(TMiddleCase{"MiddleToSide", smMiddleToSide, "bdeac"},
                                         TMiddleCase{"SideToMiddle", smSideToMiddle, "acdeb"},
                                         TMiddleCase{"MiddleToSideRightFirst", smMiddleToSide_RightFirst, "bdaec"},
                                         TMiddleCase{"MiddleToSideLeftFirst", smMiddleToSide_LeftFirst, "ecbda"},
                                         TMiddleCase{"SideToMiddleRightFirst", smSideToMiddle_RightFirst, "adbce"},
                                         TMiddleCase{"SideToMiddleLeftFirst", smSideToMiddle_LeftFirst, "ceadb"},
                                         TMiddleCase{"Increasing", smIncreasing, "cebda"},
                                         TMiddleCase{"Decreasing", smDecreasing, "adbec"}),
                         [](const testing::TestParamInfo<TMiddleCase>& info) { return std::string(info.param.Name); });

// ---- Rows of XY items ----

TEST(UtyDataSortRows, RowsStartAtTheirFirstYAndSortByX) {
  TList xy;
  // Given out of order in both X and Y, so neither the rows nor the order within them come about
  // by chance.
  for (const TFPoint& p : {TFPoint{3, 0.8}, TFPoint{2, 0.4}, TFPoint{1, 0}, TFPoint{0, 0.4}, TFPoint{-1, 0.9}})
    UtyDataManager->Add_TXYSortList(&xy, p, nullptr);
  UtyDataManager->IncSort_TXYSortList_IncY_IncX(&xy, 0.5, nullptr, nullptr);
  std::vector<double> xs;
  std::vector<int32_t> rows;
  for (int32_t i = 0; i < xy.Count(); ++i) {
    xs.push_back(static_cast<PXYSortItem>(xy.Items(i))->XY.X);
    rows.push_back(static_cast<PXYSortItem>(xy.Items(i))->RowNo);
  }
  // 0.8 is more than 0.5 from the row's first Y (0), though only 0.4 from its neighbour.
  EXPECT_EQ(xs, (std::vector<double>{0, 1, 2, -1, 3}));
  // Row numbers start at 1. The first row opens at Y 0 and takes both 0.4 values; 0.8 opens the
  // second, where 0.9 is only 0.1 away. Each row is then sorted by X, giving 0 1 2 and -1 3.
  EXPECT_EQ(rows, (std::vector<int32_t>{1, 1, 1, 2, 2}));
  UtyDataManager->Clear_TXYSortList(&xy);
}

// ---- Search and order tests ----

TEST(UtyDataSortSearch, FindsEveryMemberAndNoStranger) {
  TList list;
  EXPECT_FALSE([&] {
    // A value that is neither an index here nor the -1 for not found, so the search must have
    // written the result itself.
    int32_t id = 7;
    const bool found = UtyDataManager->QuickFindAtIncSortedList(&list, nullptr, id, true);
    EXPECT_EQ(id, -1);
    return found;
  }());
  std::mt19937 rng(9);
  std::vector<intptr_t> values;
  for (int k = 0; k < 200; ++k) {
    // The values are even numbers from -100000 to 99998, so v + 1 is odd and can't be in the list.
    // Negative ones are included because entries compare as signed integers.
    values.push_back(static_cast<intptr_t>(rng() % 100000) * 2 - 100000);
    list.Add(reinterpret_cast<void*>(values.back()));
  }
  int32_t id = 0;
  // With false the list is sorted before the search. The later calls pass true, which holds only
  // as long as nobody changes the list in between.
  UtyDataManager->QuickFindAtIncSortedList(&list, nullptr, id, false);  // sorts first
  for (intptr_t v : values) {
    ASSERT_TRUE(UtyDataManager->QuickFindAtIncSortedList(&list, reinterpret_cast<void*>(v), id, true)) << v;
    // The same value may have been drawn twice, so the test compares the entry found and not a
    // particular index.
    EXPECT_EQ(reinterpret_cast<intptr_t>(list.Items(id)), v);
    EXPECT_FALSE(UtyDataManager->QuickFindAtIncSortedList(&list, reinterpret_cast<void*>(v + 1), id, true));
    EXPECT_EQ(id, -1);
  }
}

TEST_F(UtyDataSort, OrderTestsReportTheFirstIndexOutOfOrder) {
  int32_t err = 0;
  Fill({1, 3, 2});
  EXPECT_FALSE(UtyDataManager->IsDataSortedIncByIntMember(&List, kInt, err));
  // The index reported is that of the later entry of the offending pair. In 1 3 2 the fall from 3
  // to 2 is seen at index 2, and for the descending test the rise from 1 to 3 at index 1.
  EXPECT_EQ(err, 2);
  EXPECT_FALSE(UtyDataManager->IsDataSortedDecByIntMember(&List, kInt, err));
  EXPECT_EQ(err, 1);
  Fill({3, 3, 1});
  // Equal neighbours count as ordered, and a list that passes sets the index to -1.
  EXPECT_TRUE(UtyDataManager->IsDataSortedDecByIntMember(&List, kInt, err));
  EXPECT_EQ(err, -1);
  pBaseObject head = nullptr, tail = nullptr;
  err = 5;
  EXPECT_TRUE(UtyDataManager->IsDataSortedIncByIntMember_LinkList(head, kInt, err));
  EXPECT_EQ(err, 5);  // a nil head leaves errId alone
  UtyDataManager->Convert_TListToLinkList(&List, head, tail);
  EXPECT_FALSE(UtyDataManager->IsDataSortedIncByIntMember_LinkList(head, kInt, err));
  // The chain has no indices of its own, so the position is counted from the head, beginning at 0:
  // in 3 3 1 the 1 is number 2.
  EXPECT_EQ(err, 2);
  EXPECT_TRUE(UtyDataManager->IsDataSortedDecByIntMember_LinkList(head, kInt, err));
}

}  // namespace
