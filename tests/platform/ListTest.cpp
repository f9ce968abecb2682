/*
 * Tests TList, a growable array of untyped pointers, for its results, its errors and its growth.
 * The pointers stored are addresses of the static gItems, so the list owns nothing and expected
 * contents can be written as P(i). ListOf builds a list and Items copies one into a vector, which
 * lets a whole list be compared in one step. The ListError table runs one bad call per case and
 * checks both the message and that the items are unchanged.
 */
#include "platform/List.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Errors.h"

namespace {

// Each int equals its own index, so the sort test can order the pointers by what they point to.
int gItems[8] = {0, 1, 2, 3, 4, 5, 6, 7};
void* P(int i) { return &gItems[i]; }

std::vector<void*> Items(const TList& aList) {
  std::vector<void*> v;
  for (int32_t i = 0; i < aList.Count(); ++i) v.push_back(aList[i]);
  return v;
}

// A negative index adds a null pointer, which the Pack test needs.
TList ListOf(std::initializer_list<int> aIndices) {
  TList list;
  for (int i : aIndices) list.Add(i < 0 ? nullptr : P(i));
  return list;
}

struct ListErrorCase {
  const char* Name;
  std::function<void(TList&)> Call;
  std::string Message;
};
// gtest finds this function by its name and argument type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const ListErrorCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class ListError : public testing::TestWithParam<ListErrorCase> {};

TEST_P(ListError, RaisesListErrorAndKeepsItems) {
  TList list = ListOf({0, 1, 2});
  try {
    GetParam().Call(list);
    // Reached only if the call did not raise, so a silent success fails the case.
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().Message);
  }
  EXPECT_EQ(Items(list), (std::vector<void*>{P(0), P(1), P(2)}));
}

// The list holds 3 items, so 3 is the first bad index for reading, putting, deleting and moving.
// Insert accepts 3 as an append and fails only from 4. A capacity of 2 is refused because it would
// cut off an item.
INSTANTIATE_TEST_SUITE_P(
    Table, ListError,
    testing::Values(
        ListErrorCase{"GetCount", [](TList& l) { (void)l[3]; }, "List index out of bounds (3)"},
        ListErrorCase{"GetNegative", [](TList& l) { (void)l.Items(-1); }, "List index out of bounds (-1)"},
        ListErrorCase{"Put", [](TList& l) { l.Put(3, nullptr); }, "List index out of bounds (3)"},
        ListErrorCase{"Delete", [](TList& l) { l.Delete(3); }, "List index out of bounds (3)"},
        ListErrorCase{"InsertPastEnd", [](TList& l) { l.Insert(4, nullptr); }, "List index out of bounds (4)"},
        ListErrorCase{"Exchange", [](TList& l) { l.Exchange(-1, 0); }, "List index out of bounds (-1)"},
        ListErrorCase{"MoveToBadIndex", [](TList& l) { l.Move(0, 3); }, "List index out of bounds (3)"},
        ListErrorCase{"NegativeCount", [](TList& l) { l.SetCount(-1); }, "List count out of bounds (-1)"},
        ListErrorCase{"CapacityBelowCount", [](TList& l) { l.SetCapacity(2); }, "List capacity out of bounds (2)"}),
    [](const testing::TestParamInfo<ListErrorCase>& info) { return std::string(info.param.Name); });

TEST(List, FirstAndLastOfEmptyListRaise) {
  TList list;
  EXPECT_THROW(list.First(), EListError);
  EXPECT_THROW(list.Last(), EListError);
  list.Add(P(4));
  list.Add(P(5));
  EXPECT_EQ(list.First(), P(4));
  EXPECT_EQ(list.Last(), P(5));
}

TEST(List, AddInsertDeleteRemoveExtract) {
  TList list;
  EXPECT_EQ(list.Add(P(1)), 0);
  EXPECT_EQ(list.Add(P(3)), 1);
  list.Insert(0, P(0));
  list.Insert(2, P(2));
  list.Insert(4, P(1));  // at Count: appends; a pointer may occur twice
  EXPECT_EQ(Items(list), (std::vector<void*>{P(0), P(1), P(2), P(3), P(1)}));
  EXPECT_EQ(list.IndexOf(P(1)), 1);
  // Remove returns the index the item had, or -1 if it was not there. Extract returns the pointer
  // itself, or null.
  EXPECT_EQ(list.Remove(P(1)), 1);  // the first occurrence only
  EXPECT_EQ(list.Remove(P(7)), -1);
  EXPECT_EQ(list.Extract(P(3)), P(3));
  EXPECT_EQ(list.Extract(P(7)), nullptr);
  list.Delete(0);
  // Remove left 0, 2, 3, 1, Extract made it 0, 2, 1, and Delete(0) leaves 2, 1.
  EXPECT_EQ(Items(list), (std::vector<void*>{P(2), P(1)}));
  list.Put(1, P(6));
  EXPECT_EQ(list.Items(1), P(6));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  // Clear also gives up the storage, not only the items.
  EXPECT_EQ(list.Capacity(), 0);
}

TEST(List, CountCapacityAndExpand) {
  TList list = ListOf({0, 1});
  list.SetCount(4);
  // Slots gained by raising the count are filled with null.
  EXPECT_EQ(Items(list), (std::vector<void*>{P(0), P(1), nullptr, nullptr}));
  EXPECT_GE(list.Capacity(), 4);
  list.SetCount(1);
  EXPECT_EQ(Items(list), (std::vector<void*>{P(0)}));

  TList grow;
  std::vector<int32_t> capacities;
  for (int i = 0; i < 100; ++i) {
    // Expand is called only when the list is full, so Add always finds room and the capacities
    // recorded come from Expand alone.
    if (grow.Count() == grow.Capacity()) {
      EXPECT_EQ(grow.Expand(), &grow);
      capacities.push_back(grow.Capacity());
    }
    grow.Add(P(i % 8));
  }
  // Steps of 4 up to 8 items, 16 up to 64, then a quarter.
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
  TList full = ListOf({0, 1});
  full.SetCapacity(5);
  EXPECT_EQ(full.Expand()->Capacity(), 5);  // not full: unchanged
}

TEST(List, ExchangeMovePackSort) {
  TList list = ListOf({3, -1, 1, -1, 2, 0});
  list.Pack();
  EXPECT_EQ(Items(list), (std::vector<void*>{P(3), P(1), P(2), P(0)}));
  list.Exchange(0, 3);
  EXPECT_EQ(Items(list), (std::vector<void*>{P(0), P(1), P(2), P(3)}));
  // The target index counts after the item is taken out: without P(3) the list is 0, 1, 2, and
  // index 1 of that puts it behind P(0).
  list.Move(3, 1);
  EXPECT_EQ(Items(list), (std::vector<void*>{P(0), P(3), P(1), P(2)}));
  list.Move(0, 3);
  EXPECT_EQ(Items(list), (std::vector<void*>{P(3), P(1), P(2), P(0)}));
  // The comparison gets the stored pointers themselves. Subtracting a from b sorts downwards and
  // cannot overflow with values from 0 to 7.
  list.Sort([](void* a, void* b) { return *static_cast<int*>(b) - *static_cast<int*>(a); });
  EXPECT_EQ(Items(list), (std::vector<void*>{P(3), P(2), P(1), P(0)}));
}

}  // namespace
