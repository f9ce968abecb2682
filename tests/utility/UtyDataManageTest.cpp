/*
 * Drives the linked-list, record-list, sort-list and raw-memory calls of UtyDataManager with small
 * records whose payload shows where each one ended up. TChain and TRecList each own one list, hand
 * its payloads back as a vector, and release the records through the same manager in their
 * destructors. Linked-list tests change a chain and then compare Values(), which also cross-checks
 * the links. One long random run mirrors its operations on a std::list, while the other tests use
 * fixed inputs, including null pointers, indexes out of range and zero sizes.
 */
#include "utility/UtyDataManage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/List.h"

namespace {

// A linked-list record: the header, then the caller's payload.
struct TRec {
  pBaseObject prior;
  pBaseObject next;
  int32_t Val;
  double F;
};
constexpr int32_t kRecSize = sizeof(TRec);

// F is derived from Val, so a test can tell whether the whole payload travelled and not just its
// first field: Rec(3) carries 1.5.
TRec Rec(int32_t aVal) { return TRec{nullptr, nullptr, aVal, aVal * 0.5}; }
TRec* AsRec(pBaseObject p) { return reinterpret_cast<TRec*>(p); }

// A caller's linked list, released at the end of each test (the leak check sees every record go).
struct TChain {
  pBaseObject Head = nullptr;
  pBaseObject Tail = nullptr;
  ~TChain() { UtyDataManager->ReleaseData_LinkList(Head, Tail, kRecSize); }
  void Add(int32_t v) {
    const TRec r = Rec(v);
    UtyDataManager->AddData_LinkList(Head, Tail, &r, kRecSize);
  }
  // Walks k links from Head without a bounds check, so k may be at most the record count: At(3) on
  // three records gives null, and At(4) would read next through that null.
  pBaseObject At(int k) const {
    pBaseObject p = Head;
    while (k-- > 0) p = p->next;
    return p;
  }
  // The payloads forwards; the backward walk, the end links and the count must agree with it.
  std::vector<int32_t> Values() const {
    std::vector<int32_t> v;
    for (pBaseObject p = Head; p; p = p->next) v.push_back(AsRec(p)->Val);
    std::vector<int32_t> back;
    // Inserting at the front turns the walk from Tail into forward order, so a prior link that
    // disagrees with the next links shows up as a difference between the two vectors.
    for (pBaseObject p = Tail; p; p = p->prior) back.insert(back.begin(), AsRec(p)->Val);
    EXPECT_EQ(v, back);
    EXPECT_EQ((Head == nullptr), (Tail == nullptr));
    if (Head) {
      EXPECT_EQ(Head->prior, nullptr);
      EXPECT_EQ(Tail->next, nullptr);
    }
    EXPECT_EQ(UtyDataManager->GetDataCount_LinkList(Head), static_cast<int32_t>(v.size()));
    return v;
  }
};

// Record lists hold heap copies; released at the end of each test.
struct TRecList {
  TList List;
  ~TRecList() { UtyDataManager->ReleaseData(&List, kRecSize); }
  std::vector<int32_t> Values() const {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < List.Count(); ++i) v.push_back(static_cast<TRec*>(List.Items(i))->Val);
    return v;
  }
};

using TVals = std::vector<int32_t>;

TEST(UtyDataManage, ServiceRecordsItsModule) {
  ASSERT_NE(UtyDataManager, nullptr);
  EXPECT_EQ(UtyDataManager->UnitFileName(), "UtyDataManage");
  EXPECT_EQ(TUtyDataManager::RefCount(), 1);
}

TEST(UtyDataManage, SortItemsKeepTheirFieldsAtTheirOffsets) {
  // The sorts read the keys through these offsets; a union gives XY items a double beside RowNo.
  EXPECT_EQ(offsetof(TFloatSortItem, FloatKey), 0u);
  EXPECT_EQ(offsetof(TIntSortItem, IntKey), 0u);
  EXPECT_EQ(offsetof(TXYSortItem, XY), 0u);
  EXPECT_EQ(offsetof(TXYSortItem, RowNo) % alignof(double), 0u);
  EXPECT_GT(offsetof(TXYSortItem, RowNo), offsetof(TXYSortItem, pObj));
}

// ---- Linked lists against a model ----

TEST(UtyDataManageLinkList, RandomOperationsMatchAModelList) {
  std::mt19937 rng(1201);
  TChain c;
  std::list<int32_t> model;
  int32_t next = 0;
  for (int step = 0; step < 3000; ++step) {
    const int n = static_cast<int>(model.size());
    // Three of the seven values (0, 1 and 2) add a record and one removes it, so the list tends to
    // grow. An empty list appends whatever is drawn, which keeps k a valid index in the other
    // branches.
    const int op = static_cast<int>(rng() % 7);
    const int k = n ? static_cast<int>(rng() % n) : 0;
    if (op <= 1 || n == 0) {
      c.Add(next);
      model.push_back(next++);
    } else if (op == 2) {
      const TRec r = Rec(next);
      UtyDataManager->InsertData_LinkList(c.Head, c.Tail, &r, c.At(k), kRecSize);
      model.insert(std::next(model.begin(), k), next++);
    } else if (op == 3) {
      EXPECT_TRUE(UtyDataManager->DeleteData_LinkList(c.Head, c.Tail, c.At(k), kRecSize, rng() % 2 == 0));
      model.erase(std::next(model.begin(), k));
    } else if (op == 4) {
      UtyDataManager->ReverseData_LinkList(c.Head, c.Tail);
      model.reverse();
    } else if (op == 5) {
      const int k2 = static_cast<int>(rng() % n);
      UtyDataManager->SwapData_LinkList(c.At(k), c.At(k2), kRecSize);
      std::swap(*std::next(model.begin(), k), *std::next(model.begin(), k2));
    } else {
      // A record of another list is neither found nor removed.
      TChain other;
      other.Add(-1);
      // The check must be on here: it is what makes the call refuse a record that belongs to
      // another chain. other releases that record itself at the end of the branch.
      EXPECT_FALSE(UtyDataManager->DeleteData_LinkList(c.Head, c.Tail, other.Head, kRecSize, true));
      const TRec r = Rec(-2);
      UtyDataManager->InsertData_LinkList(c.Head, c.Tail, &r, other.Head, kRecSize);
    }
    // Comparing walks the whole list several times, so it is done on each fiftieth step and on the
    // last nine, 2991 to 2999.
    if (step % 50 == 0 || step > 2990) {
      ASSERT_EQ(c.Values(), TVals(model.begin(), model.end())) << "step " << step;
    }
  }
}

TEST(UtyDataManageLinkList, AppendMakesCopiesAndLinksAfterTail) {
  TChain c;
  TRec r = Rec(7);
  c.Add(1);
  EXPECT_EQ(c.Head, c.Tail);
  UtyDataManager->AddData_LinkList(c.Head, c.Tail, &r, kRecSize);
  r.Val = 99;  // the list holds a copy
  EXPECT_EQ(c.Values(), (TVals{1, 7}));
  UtyDataManager->AddData_LinkList(c.Head, c.Tail, nullptr, kRecSize);
  EXPECT_EQ(c.Values(), (TVals{1, 7}));
}

TEST(UtyDataManageLinkList, InsertBeforeHeadMakesNewHeadAndUnknownPointerChangesNothing) {
  TChain c;
  for (int v : {1, 2, 3}) c.Add(v);
  const TRec r = Rec(0);
  TRec stranger = Rec(5);
  UtyDataManager->InsertData_LinkList(c.Head, c.Tail, &r, reinterpret_cast<pBaseObject>(&stranger), kRecSize);
  EXPECT_EQ(c.Values(), (TVals{1, 2, 3}));
  UtyDataManager->InsertData_LinkList(c.Head, c.Tail, &r, c.Head, kRecSize);
  // Passing Tail still means before it: the chain goes from 0, 1, 2, 3 to 0, 1, 2, 0, 3, and the
  // record holding 3 stays last.
  UtyDataManager->InsertData_LinkList(c.Head, c.Tail, &r, c.Tail, kRecSize);
  EXPECT_EQ(c.Values(), (TVals{0, 1, 2, 0, 3}));
}

TEST(UtyDataManageLinkList, DeleteOnlyRecordEmptiesAndUncheckedDeleteTrustsCaller) {
  TChain c;
  c.Add(1);
  EXPECT_FALSE(UtyDataManager->DeleteData_LinkList(c.Head, c.Tail, nullptr, kRecSize, true));
  EXPECT_TRUE(UtyDataManager->DeleteData_LinkList(c.Head, c.Tail, c.Head, kRecSize, true));
  EXPECT_EQ(c.Head, nullptr);
  EXPECT_EQ(c.Tail, nullptr);
  EXPECT_FALSE(UtyDataManager->DeleteData_LinkList(c.Head, c.Tail, c.Head, kRecSize, true));
  for (int v : {1, 2, 3}) c.Add(v);
  // With the check off, the caller guarantees that the record is in this list. At(1) is the one
  // holding 2, so 1 and 3 must end up linked to each other.
  EXPECT_TRUE(UtyDataManager->DeleteData_LinkList(c.Head, c.Tail, c.At(1), kRecSize, false));
  EXPECT_EQ(c.Values(), (TVals{1, 3}));
}

struct TSizeCase {
  const char* Name;
  bool Empty;
  int Op;  // 0 delete, 1 release, 2 insert, 3 add
  bool Raises;
};
class LinkListDataSize : public testing::TestWithParam<TSizeCase> {};

// Delete and release on an empty list have no record to free and return quietly, whereas insert
// and add would have to create one and so assert even there. An assertion must come before any
// change to the chain, which the last comparison confirms.
TEST_P(LinkListDataSize, ZeroSizeAssertsOnlyWhereTheListIsTouched) {
  const TSizeCase& tc = GetParam();
  TChain c;
  if (!tc.Empty) c.Add(1);
  const TRec r = Rec(2);
  const auto call = [&] {
    switch (tc.Op) {
      case 0: UtyDataManager->DeleteData_LinkList(c.Head, c.Tail, c.Head ? c.Head : c.Tail, 0, true); break;
      case 1: UtyDataManager->ReleaseData_LinkList(c.Head, c.Tail, 0); break;
      case 2: UtyDataManager->InsertData_LinkList(c.Head, c.Tail, &r, c.Head, 0); break;
      default: UtyDataManager->AddData_LinkList(c.Head, c.Tail, &r, 0);
    }
  };
  if (!tc.Raises) {
    EXPECT_NO_THROW(call());
    return;
  }
  try {
    call();
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message, "UtyDataManage dataSize must > 0");
    EXPECT_EQ(e.Module, "UtyDataManage");
  }
  EXPECT_EQ(c.Values(), tc.Empty ? TVals{} : TVals{1});
}

INSTANTIATE_TEST_SUITE_P(
    UtyDataManage, LinkListDataSize,
    testing::Values(TSizeCase{"DeleteFromEmpty", true, 0, false}, TSizeCase{"DeleteFromOne", false, 0, true},
                    TSizeCase{"ReleaseEmpty", true, 1, false}, TSizeCase{"ReleaseOne", false, 1, true},
                    TSizeCase{"InsertIntoEmpty", true, 2, true}, TSizeCase{"InsertBeforeOne", false, 2, true},
                    TSizeCase{"AddToEmpty", true, 3, true}),
    [](const testing::TestParamInfo<TSizeCase>& info) { return std::string(info.param.Name); });

TEST(UtyDataManageLinkList, SwapExchangesPayloadsAndKeepsLinks) {
  TChain c;
  for (int v : {1, 2, 3}) c.Add(v);
  const pBaseObject a = c.At(0), b = c.At(2);
  UtyDataManager->SwapData_LinkList(a, a, kRecSize);
  UtyDataManager->SwapData_LinkList(a, b, kRecSize);
  // Only payloads move: the pointers taken before the swap still name the first and last record,
  // and a now carries F = 3 * 0.5 = 1.5.
  EXPECT_EQ(c.Head, a);
  EXPECT_EQ(c.Tail, b);
  EXPECT_EQ(c.Values(), (TVals{3, 2, 1}));
  EXPECT_EQ(AsRec(a)->F, 1.5);
}

TEST(UtyDataManageLinkList, ReverseRelinksWithoutMovingRecords) {
  TChain c;
  c.Add(1);
  const pBaseObject only = c.Head;
  UtyDataManager->ReverseData_LinkList(c.Head, c.Tail);
  EXPECT_EQ(c.Head, only);
  for (int v : {2, 3}) c.Add(v);
  const pBaseObject last = c.Tail;
  // The order here is 1, 2, 3. The old tail must become the head and the first record the tail, at
  // the same addresses, so pointers held to records stay valid.
  UtyDataManager->ReverseData_LinkList(c.Head, c.Tail);
  EXPECT_EQ(c.Values(), (TVals{3, 2, 1}));
  EXPECT_EQ(c.Head, last);
  EXPECT_EQ(c.Tail, only);
}

TEST(UtyDataManageLinkList, ConvertHandsRecordsOverAndAppendCopies) {
  TRecList src;
  for (int v : {4, 5, 6}) {
    const TRec r = Rec(v);
    UtyDataManager->AddData(&src.List, &r, kRecSize);
  }
  TChain copies;
  copies.Add(9);
  UtyDataManager->AppendData(&src.List, copies.Head, copies.Tail, kRecSize);
  EXPECT_EQ(copies.Values(), (TVals{9, 4, 5, 6}));
  UtyDataManager->CopyData(&src.List, copies.Head, copies.Tail, kRecSize);
  EXPECT_EQ(copies.Values(), (TVals{4, 5, 6}));
  TChain again;
  UtyDataManager->AppendData_LinkList00(copies.Head, copies.Tail, again.Head, again.Tail, kRecSize);
  EXPECT_EQ(again.Values(), (TVals{4, 5, 6}));

  TChain owned;
  // Links the very records the list points to instead of copying them. Until ClearData below runs,
  // both src and owned refer to them, and without that call both destructors would release the
  // same memory.
  UtyDataManager->Convert_TListToLinkList(&src.List, owned.Head, owned.Tail);
  EXPECT_EQ(owned.Head, src.List.Items(0));
  EXPECT_EQ(owned.Values(), (TVals{4, 5, 6}));
  UtyDataManager->ClearData(&src.List);  // the records now belong to the chain
  EXPECT_TRUE(UtyDataManager->IsEmpty(&src.List));
}

// ---- Record lists ----

TEST(UtyDataManageRecordList, InsertRangeAndDeleteRelease) {
  TRecList l;
  const TRec r0 = Rec(0), r1 = Rec(1), r2 = Rec(2);
  UtyDataManager->InsertData(&l.List, &r1, 0, kRecSize);  // an empty list takes index 0
  UtyDataManager->InsertData(&l.List, &r0, 1, kRecSize);  // above the last index: nothing
  UtyDataManager->InsertData(&l.List, &r0, -1, kRecSize);
  UtyDataManager->InsertData(&l.List, &r0, 0, kRecSize);
  UtyDataManager->AddData(&l.List, &r2, kRecSize);
  EXPECT_EQ(l.Values(), (TVals{0, 1, 2}));
  // Index 3 equals the count and is refused, so appending has to go through AddData; only an empty
  // list accepts its own count as an index.
  UtyDataManager->InsertData(&l.List, &r0, 3, kRecSize);
  EXPECT_EQ(l.Values(), (TVals{0, 1, 2}));
  EXPECT_THROW(UtyDataManager->AddData(&l.List, &r0, 0), EAssertionFailed);
  UtyDataManager->DeleteData(&l.List, 3, kRecSize);
  UtyDataManager->DeleteData(&l.List, 1, kRecSize);
  EXPECT_EQ(l.Values(), (TVals{0, 2}));
  EXPECT_EQ(UtyDataManager->GetDataCount(&l.List), 2);
  EXPECT_EQ(UtyDataManager->GetDataCount(nullptr), 0);
  EXPECT_TRUE(UtyDataManager->IsEmpty(nullptr));
}

TEST(UtyDataManageRecordList, ReverseSwapAndCopyFromLinkList) {
  TChain c;
  for (int v : {1, 2, 3, 4, 5}) c.Add(v);
  TRecList l;
  const TRec r = Rec(9);
  UtyDataManager->AddData(&l.List, &r, kRecSize);
  UtyDataManager->AppendData_LinkList(c.Head, c.Tail, &l.List, kRecSize);
  EXPECT_EQ(l.Values(), (TVals{9, 1, 2, 3, 4, 5}));
  UtyDataManager->CopyData_LinkList(c.Head, c.Tail, &l.List, kRecSize);
  EXPECT_EQ(l.Values(), (TVals{1, 2, 3, 4, 5}));
  // Both bounds are inclusive: positions 1 to 3 hold 2, 3, 4 and become 4, 3, 2, while the ends
  // stay.
  UtyDataManager->ReverseData01(&l.List, 1, 3);
  EXPECT_EQ(l.Values(), (TVals{1, 4, 3, 2, 5}));
  UtyDataManager->ReverseData(&l.List);
  EXPECT_EQ(l.Values(), (TVals{5, 2, 3, 4, 1}));
  UtyDataManager->SwapData(&l.List, 0, 4);
  EXPECT_EQ(l.Values(), (TVals{1, 2, 3, 4, 5}));
  // Swap and range reverse raise on an index outside the list, unlike InsertData and DeleteData,
  // which ignore one.
  EXPECT_THROW(UtyDataManager->SwapData(&l.List, 0, 5), EListError);
  EXPECT_THROW(UtyDataManager->ReverseData01(&l.List, 3, 7), EListError);
}

// ---- Sort lists ----

TEST(UtyDataManageSortList, AddZeroFillsAndSetsKeyAndObject) {
  TList f, i, xy;
  int obj = 0;
  // obj is a stack variable, so the lists may only point to it; clearing them further down must
  // leave it alone.
  UtyDataManager->Add_TFloatSortList(&f, 2.5, &obj);
  UtyDataManager->Add_TIntSortList(&i, -3, &obj);
  UtyDataManager->Add_TXYSortList(&xy, TFPoint{1, 2}, &obj);
  UtyDataManager->Add_TFloatSortList(nullptr, 1, nullptr);
  const auto* fi = static_cast<const TFloatSortItem*>(f.Items(0));
  const auto* ii = static_cast<const TIntSortItem*>(i.Items(0));
  const auto* xi = static_cast<const TXYSortItem*>(xy.Items(0));
  EXPECT_EQ(fi->FloatKey, 2.5);
  EXPECT_EQ(fi->pObj, &obj);
  EXPECT_EQ(ii->IntKey, -3);
  EXPECT_EQ(ii->IntKey1, 0);
  EXPECT_EQ(ii->FloatKey1, 0.0);
  EXPECT_EQ(xi->XY.Y, 2.0);
  EXPECT_EQ(xi->RowNo, 0);
  EXPECT_EQ(xi->pObj, &obj);
  UtyDataManager->Clear_TFloatSortList(&f);
  UtyDataManager->Clear_TIntSortList(&i);
  UtyDataManager->Clear_TXYSortList(&xy);
  EXPECT_EQ(f.Count() + i.Count() + xy.Count(), 0);
}

TEST(UtyDataManageSortList, DeleteByRectangleRereadsTheSameIndexAndDeleteByRow) {
  TList xy;
  for (const TFPoint& p : {TFPoint{0, 0}, TFPoint{5, 5}, TFPoint{6, 6}, TFPoint{20, 0}, TFPoint{7, 7}})
    UtyDataManager->Add_TXYSortList(&xy, p, nullptr);
  // The row number marks (0,0) and (20,0), the two points outside the rectangle, so the later
  // delete by row has to empty the list.
  static_cast<PXYSortItem>(xy.Items(0))->RowNo = 3;
  static_cast<PXYSortItem>(xy.Items(3))->RowNo = 3;
  // (5,5) and (6,6) are neighbours: once index 1 is deleted, (6,6) moves into it, and a loop that
  // stepped on would miss it. (7,7) lies on the top border and goes as well.
  UtyDataManager->Delete_TXYSortList(&xy, TFRect{4, 7, 10, 4});  // y-up: Top 7, Bottom 4, borders in
  ASSERT_EQ(xy.Count(), 2);
  UtyDataManager->Delete_TXYSortList1(&xy, 3);
  EXPECT_EQ(xy.Count(), 0);
}

// ---- Raw memory ----

TEST(UtyDataManage, SwapVariableBothForms) {
  char a[] = "abcdef", b[] = "uvwxyz";
  UtyDataManager->SwapVariable(a, b, 3);
  EXPECT_STREQ(a, "uvwdef");
  EXPECT_STREQ(b, "abcxyz");
  UtyDataManager->SwapVariable_ASM(a, b, 6);
  EXPECT_STREQ(a, "abcxyz");
  // A size of zero or below changes nothing, so b still reads as the six-byte swap left it.
  UtyDataManager->SwapVariable(a, b, 0);
  UtyDataManager->SwapVariable_ASM(a, b, -1);
  EXPECT_STREQ(b, "uvwdef");
}

}  // namespace
