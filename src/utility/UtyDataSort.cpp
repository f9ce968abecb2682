// Sorting by key offset: one middle-pivot Hoare quicksort behind every member, the two-key and
// arranged sorts, the row sort of XY items, the pointer search and the order tests.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Errors.h"
#include "platform/List.h"
#include "utility/UtyDataManage.h"

namespace {

// The quicksort. key(i) reads entry i, exchange(i, j) swaps two entries; before(a, b) is a < b
// ascending and a > b descending. Equal keys are exchanged like others, so the order of ties is the
// algorithm's, and callers (hulls, paths) rely on it. Recursing into the smaller part and looping on
// the larger gives the same result as two recursive calls (the parts are disjoint) with a stack depth
// of at most log2(n).
template <class TKeyFn, class TExchangeFn, class TBefore>
void QuickSort(int32_t L, int32_t R, const TKeyFn& key, const TExchangeFn& exchange, const TBefore& before) {
  while (L < R) {
    int32_t i = L;
    int32_t j = R;
    // Adding as unsigned keeps the middle index right even where L + R would pass the int32_t
    // limit. The key is held by value, since the entry it came from may be exchanged away during
    // the partition.
    const auto pivot = key(static_cast<int32_t>((static_cast<uint32_t>(L) + static_cast<uint32_t>(R)) >> 1));
    // Both scans use a strict test, so the pivot value itself stops them and no index check is
    // needed. With keys 3, 1, 2 the pivot is 1: i stops at 3, j walks down to 1, and the exchange
    // gives 1, 3, 2 with i = 1 and j = 0.
    do {
      while (before(key(i), pivot)) ++i;
      while (before(pivot, key(j))) --j;
      // Equality is included: when both scans meet on one entry, it is exchanged with itself so
      // that i and j pass each other and the loop can end.
      if (i <= j) {
        exchange(i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    // Here j < i: entries up to j do not belong after the pivot, and entries from i on do not
    // belong before it. In the example the left part is one entry, so L moves to 1 and the next
    // turn sorts 3, 2.
    if (j - L < R - i) {
      if (L < j) QuickSort(L, j, key, exchange, before);
      L = i;
    } else {
      if (i < R) QuickSort(i, R, key, exchange, before);
      R = j;
    }
  }
}

template <class TKeyFn, class TExchangeFn>
void QuickSortDir(int32_t L, int32_t R, const TKeyFn& key, const TExchangeFn& exchange, bool blIncreasing) {
  if (blIncreasing)
    QuickSort(L, R, key, exchange, [](auto a, auto b) { return a < b; });
  else
    QuickSort(L, R, key, exchange, [](auto a, auto b) { return a > b; });
}

int32_t ClampIndex(int32_t aIndex, int32_t aLast) { return std::max(std::min(aIndex, aLast), 0); }

// The range of a sort after the range rule: start always clamped, end clamped or as given. False when
// nothing is to be sorted.
bool SortRange(int32_t aCount, const int32_t* pStartID, const int32_t* pEndID, bool blClampEnd, int32_t& L,
               int32_t& R) {
  // Null ends stand for the whole list. With 5 entries, a start of -3 becomes 0; an end of 9
  // becomes 4 when clamped but stays 9 otherwise, so the caller has to test R before sorting. L
  // needs no such test after clamping.
  const int32_t last = aCount - 1;
  L = ClampIndex(pStartID ? *pStartID : 0, last);
  R = pEndID ? (blClampEnd ? ClampIndex(*pEndID, last) : *pEndID) : last;
  return L < R;
}

// The key at aOffset inside the record; bytes are copied since the offset need not be aligned.
template <class TKey>
TKey MemberKey(const void* aRecord, int32_t aOffset) {
  const auto base = reinterpret_cast<uintptr_t>(aRecord);
  uintptr_t at;
  if (aOffset >= 0 ? __builtin_add_overflow(base, static_cast<uintptr_t>(aOffset), &at)
                   : __builtin_sub_overflow(base, -static_cast<uintptr_t>(static_cast<intptr_t>(aOffset)), &at))
    throw EIntOverflow();
  TKey v;
  std::memcpy(&v, reinterpret_cast<const void*>(at), sizeof v);
  return v;
}

template <class TValue>
void SortArray(std::vector<TValue>& aArray, const int32_t* pStartID, const int32_t* pEndID, bool blIncreasing,
               bool blClampEnd) {
  if (aArray.size() < 2) return;
  int32_t L, R;
  if (!SortRange(static_cast<int32_t>(aArray.size()), pStartID, pEndID, blClampEnd, L, R)) return;
  // An end beyond the array stops the sort before anything moves (its first partition would read it
  // before the first exchange).
  if (R >= static_cast<int32_t>(aArray.size())) throw ERangeError();
  TValue* a = aArray.data();
  QuickSortDir(
      L, R, [a](int32_t i) { return a[i]; }, [a](int32_t i, int32_t j) { std::swap(a[i], a[j]); }, blIncreasing);
}

void ListExchange(TList* list, int32_t i, int32_t j) {
  // Only pointers move; the records stay where they are. With i equal to j the list is left
  // unchanged.
  void* a = list->Items(i);
  list->Put(i, list->Items(j));
  list->Put(j, a);
}

// Pointer values compared as signed integers of the pointer's width; start clamped, end as given.
void SortPointers(TList* list, const int32_t* pStartID, const int32_t* pEndID, bool blIncreasing) {
  if (!list || list->Count() < 2) return;
  int32_t L, R;
  if (!SortRange(list->Count(), pStartID, pEndID, false, L, R)) return;
  list->Items(R);  // an end beyond the list raises the list's index error before anything moves
  QuickSortDir(
      L, R, [list](int32_t i) { return reinterpret_cast<intptr_t>(list->Items(i)); },
      [list](int32_t i, int32_t j) { ListExchange(list, i, j); }, blIncreasing);
}

// Entries lo .. hi of aLst in their current order.
TList* SubList(TList* aLst, int32_t lo, int32_t hi) {
  // The caller owns the returned list but not the entries, which are the same pointers aLst holds.
  auto* sub = new TList();
  for (int32_t k = lo; k <= hi; ++k) sub->Add(aLst->Items(k));
  return sub;
}

bool IsMiddleMode(TValueSortMode aMode) { return aMode != smIncreasing && aMode != smDecreasing; }

}  // namespace

// ---- The quicksort family ----

template <class TKey>
void TUtyDataManager::SortByMember(TList* list, int32_t MemberOffset, bool blIncreasing, bool blClampEnd,
                                   const int32_t* pStartID, const int32_t* pEndID) {
  // TKey has to match the type stored at MemberOffset: int32_t reads 4 bytes and double reads 8.
  // Entries must point to real records, as each comparison reads through them.
  if (!list || list->Count() < 2) return;
  int32_t L, R;
  if (!SortRange(list->Count(), pStartID, pEndID, blClampEnd, L, R)) return;
  list->Items(R);  // an end beyond the list raises the list's index error before anything moves
  QuickSortDir(
      L, R, [&](int32_t i) { return MemberKey<TKey>(list->Items(i), MemberOffset); },
      [list](int32_t i, int32_t j) { ListExchange(list, i, j); }, blIncreasing);
}

// An end past the array is cut to the last element here: 99 in an array of 10 sorts through index
// 9. The decreasing form takes the end as given, so the same call raises ERangeError.
void TUtyDataManager::IncSortData_IntegerArray(TDynIntegers& aArray, const int32_t* pStartID, const int32_t* pEndID) {
  SortArray(aArray, pStartID, pEndID, true, true);
}

void TUtyDataManager::DecSortData_IntegerArray(TDynIntegers& aArray, const int32_t* pStartID, const int32_t* pEndID) {
  SortArray(aArray, pStartID, pEndID, false, false);
}

void TUtyDataManager::IncSortData_TFloatArray(TDynFloats& aArray, const int32_t* pStartID, const int32_t* pEndID) {
  SortArray(aArray, pStartID, pEndID, true, true);
}

void TUtyDataManager::DecSortData_TFloatArray(TDynFloats& aArray, const int32_t* pStartID, const int32_t* pEndID) {
  SortArray(aArray, pStartID, pEndID, false, false);
}

void TUtyDataManager::IncSortTListPointer(TList* list, const int32_t* pStartID, const int32_t* pEndID) {
  SortPointers(list, pStartID, pEndID, true);
}

void TUtyDataManager::DecSortTListPointer(TList* list, const int32_t* pStartID, const int32_t* pEndID) {
  SortPointers(list, pStartID, pEndID, false);
}

// The end is not clamped for int keys in either direction, so one past the list raises the index
// error.
void TUtyDataManager::IncSortDataByIntMember(TList* list, int32_t MemberOffset, const int32_t* pStartID,
                                             const int32_t* pEndID) {
  SortByMember<int32_t>(list, MemberOffset, true, false, pStartID, pEndID);
}

void TUtyDataManager::DecSortDataByIntMember(TList* list, int32_t MemberOffset, const int32_t* pStartID,
                                             const int32_t* pEndID) {
  SortByMember<int32_t>(list, MemberOffset, false, false, pStartID, pEndID);
}

// Of the four member sorts this is the one that clamps the end, so a range reaching past the list
// is shortened without any error.
void TUtyDataManager::IncSortDataByFloatMember(TList* list, int32_t MemberOffset, const int32_t* pStartID,
                                               const int32_t* pEndID) {
  SortByMember<double>(list, MemberOffset, true, true, pStartID, pEndID);
}

void TUtyDataManager::DecSortDataByFloatMember(TList* list, int32_t MemberOffset, const int32_t* pStartID,
                                               const int32_t* pEndID) {
  SortByMember<double>(list, MemberOffset, false, false, pStartID, pEndID);
}

// ---- Sort-list wrappers ----

void TUtyDataManager::IncSort_TFloatSortList(TList* aLst, const int32_t* pStartID, const int32_t* pEndID) {
  IncSortDataByFloatMember(aLst, offsetof(TFloatSortItem, FloatKey), pStartID, pEndID);
}

void TUtyDataManager::DecSort_TFloatSortList(TList* aLst, const int32_t* pStartID, const int32_t* pEndID) {
  DecSortDataByFloatMember(aLst, offsetof(TFloatSortItem, FloatKey), pStartID, pEndID);
}

void TUtyDataManager::IncSort_TIntSortList_isInt(TList* aLst, const int32_t* pStartID, const int32_t* pEndID) {
  IncSortDataByIntMember(aLst, offsetof(TIntSortItem, IntKey), pStartID, pEndID);
}

void TUtyDataManager::DecSort_TIntSortList_isInt(TList* aLst, const int32_t* pStartID, const int32_t* pEndID) {
  DecSortDataByIntMember(aLst, offsetof(TIntSortItem, IntKey), pStartID, pEndID);
}

// Sorting by IntKey beforehand does not order the ties here, because the quicksort is not stable.
// Two keys need a sort that handles both, as IncDecSortDataBy2FloatMembers does for floats.
void TUtyDataManager::IncSort_TIntSortList_isInt1(TList* aLst, const int32_t* pStartID, const int32_t* pEndID) {
  IncSortDataByIntMember(aLst, offsetof(TIntSortItem, IntKey1), pStartID, pEndID);
}

void TUtyDataManager::DecSort_TIntSortList_isInt1(TList* aLst, const int32_t* pStartID, const int32_t* pEndID) {
  DecSortDataByIntMember(aLst, offsetof(TIntSortItem, IntKey1), pStartID, pEndID);
}

void TUtyDataManager::IncSort_TIntSortList_isFloat1(TList* aLst, const int32_t* pStartID, const int32_t* pEndID) {
  IncSortDataByFloatMember(aLst, offsetof(TIntSortItem, FloatKey1), pStartID, pEndID);
}

void TUtyDataManager::DecSort_TIntSortList_isFloat1(TList* aLst, const int32_t* pStartID, const int32_t* pEndID) {
  DecSortDataByFloatMember(aLst, offsetof(TIntSortItem, FloatKey1), pStartID, pEndID);
}

// The entries themselves are the keys and nothing is read through them. They compare as signed
// values, so one with its bits all set sorts as -1, before 0.
void TUtyDataManager::IncSort_TIntList(TList* aLst, const int32_t* pStartID, const int32_t* pEndID) {
  IncSortTListPointer(aLst, pStartID, pEndID);
}

void TUtyDataManager::DecSort_TIntList(TList* aLst, const int32_t* pStartID, const int32_t* pEndID) {
  DecSortTListPointer(aLst, pStartID, pEndID);
}

// ---- Linked-list forms ----

void TUtyDataManager::SortLinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffset, TMemberSort aSort) {
  if (!head) return;
  TList records;
  GatherRecords(head, records);
  (this->*aSort)(&records, MemberOffset, nullptr, nullptr);
  Convert_TListToLinkList(&records, head, tail);
}

void TUtyDataManager::IncSortDataByIntMember_LinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffset) {
  SortLinkList(head, tail, MemberOffset, &TUtyDataManager::IncSortDataByIntMember);
}

void TUtyDataManager::DecSortDataByIntMember_LinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffset) {
  SortLinkList(head, tail, MemberOffset, &TUtyDataManager::DecSortDataByIntMember);
}

void TUtyDataManager::IncSortDataByFloatMember_LinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffset) {
  SortLinkList(head, tail, MemberOffset, &TUtyDataManager::IncSortDataByFloatMember);
}

void TUtyDataManager::DecSortDataByFloatMember_LinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffset) {
  SortLinkList(head, tail, MemberOffset, &TUtyDataManager::DecSortDataByFloatMember);
}

// ---- Two-key and arranged sorts ----

void TUtyDataManager::IncDecSortDataBy2FloatMembers(TList* list, int32_t MemberOffset1, int32_t MemberOffset2,
                                                    bool blIncreasing1, bool blIncreasing2, double aTol1,
                                                    const int32_t* pStartID, const int32_t* pEndID, TList* xyLstLst) {
  // xyLstLst owns the lists it holds. They are freed before the early returns, so the caller does
  // not mistake groups of an earlier call for new ones; entries put in by the caller must
  // therefore be TList objects made with new.
  if (xyLstLst) {
    for (int32_t k = 0; k < xyLstLst->Count(); ++k) delete static_cast<TList*>(xyLstLst->Items(k));
    xyLstLst->Clear();
  }
  if (!list || list->Count() < 2) return;
  // Reversed ends are accepted and swapped, unlike in the plain sorts, where they mean nothing to
  // sort.
  int32_t start = pStartID ? *pStartID : 0;
  int32_t end = pEndID ? *pEndID : list->Count() - 1;
  if (end < start) std::swap(start, end);
  // A range outside the list fails here, before the list is half sorted.
  list->Items(start);
  // The increasing float sort would cut a too large end without an error, and the group loop below
  // would then fail with the list already rearranged.
  list->Items(end);

  const auto sortRange = [&](int32_t aOffset, bool blIncreasing, int32_t lo, int32_t hi) {
    if (blIncreasing)
      IncSortDataByFloatMember(list, aOffset, &lo, &hi);
    else
      DecSortDataByFloatMember(list, aOffset, &lo, &hi);
  };
  // Orders one finished group by the second key and, if asked, keeps a copy of it. A group of one
  // entry passes through the sort unchanged but still gets its own list.
  const auto closeGroup = [&](int32_t lo, int32_t hi) {
    sortRange(MemberOffset2, blIncreasing2, lo, hi);
    if (!xyLstLst) return;
    // The unique_ptr frees the copy if Add throws; after Add the list belongs to xyLstLst, so it
    // must be released to avoid a second delete.
    std::unique_ptr<TList> group(SubList(list, lo, hi));
    xyLstLst->Add(group.get());
    group.release();
  };

  sortRange(MemberOffset1, blIncreasing1, start, end);
  int32_t groupStart = start;
  for (int32_t i = start + 1; i <= end; ++i) {
    // Neighbours are compared, not each entry with the group's first. With a tolerance of 0.5 the
    // keys 0, 0.4, 0.8 form one group although its ends are 0.8 apart. closeGroup only reorders
    // entries before i, so both reads still see the first-key order.
    const double a = MemberKey<double>(list->Items(i - 1), MemberOffset1);
    const double b = MemberKey<double>(list->Items(i), MemberOffset1);
    if (aTol1 >= std::fabs(b - a)) continue;
    closeGroup(groupStart, i - 1);
    groupStart = i;
  }
  // The last group has no gap after it and is closed here, which also covers a range of one entry.
  closeGroup(groupStart, end);
}

void TUtyDataManager::IncSortDataBy2FloatMembers(TList* list, int32_t MemberOffset1, int32_t MemberOffset2,
                                                 double aTol1, const int32_t* pStartID, const int32_t* pEndID) {
  IncDecSortDataBy2FloatMembers(list, MemberOffset1, MemberOffset2, true, true, aTol1, pStartID, pEndID, nullptr);
}

void TUtyDataManager::DecSortDataBy2FloatMembers(TList* list, int32_t MemberOffset1, int32_t MemberOffset2,
                                                 double aTol1, const int32_t* pStartID, const int32_t* pEndID) {
  IncDecSortDataBy2FloatMembers(list, MemberOffset1, MemberOffset2, false, false, aTol1, pStartID, pEndID, nullptr);
}

namespace {

// A group list with the key 1 of its first entry, for arranging groups by a middle or side mode.
struct TGroupKey {
  double Key;
  TList* Group;
};

// Frees the group lists of IncDecSortDataBy2FloatMembers however the caller leaves.
struct TGroupLists {
  TList Lists;
  ~TGroupLists() {
    for (int32_t k = 0; k < Lists.Count(); ++k) delete static_cast<TList*>(Lists.Items(k));
  }
};

}  // namespace

void TUtyDataManager::ValueSortDataBy2FloatMembers(TList* list, int32_t MemberOffset1, int32_t MemberOffset2,
                                                   TValueSortMode sortMode1, TValueSortMode sortMode2, double aTol1,
                                                   const int32_t* pStartID, const int32_t* pEndID) {
  // An arranged mode counts as increasing for the first sort; the arranging is done on its groups
  // afterwards.
  const bool blIncreasing1 = sortMode1 != smDecreasing;
  const bool blIncreasing2 = sortMode2 != smDecreasing;
  if (!IsMiddleMode(sortMode1) && !IsMiddleMode(sortMode2)) {
    IncDecSortDataBy2FloatMembers(list, MemberOffset1, MemberOffset2, blIncreasing1, blIncreasing2, aTol1, pStartID,
                                  pEndID, nullptr);
    return;
  }
  TGroupLists groups;
  IncDecSortDataBy2FloatMembers(list, MemberOffset1, MemberOffset2, blIncreasing1, blIncreasing2, aTol1, pStartID,
                                pEndID, &groups.Lists);
  if (groups.Lists.Count() == 0) return;

  std::vector<TGroupKey> keys;
  keys.reserve(groups.Lists.Count());
  for (int32_t k = 0; k < groups.Lists.Count(); ++k) {
    auto* group = static_cast<TList*>(groups.Lists.Items(k));
    keys.push_back({MemberKey<double>(group->Items(0), MemberOffset1), group});
  }
  TList order;
  // order points into keys, so keys must not grow from here on.
  for (TGroupKey& k : keys) order.Add(&k);
  if (IsMiddleMode(sortMode1)) ValueSort_TFloat(&order, offsetof(TGroupKey, Key), sortMode1, nullptr, nullptr);

  // The arranged order goes back over the sorted range, group after group.
  int32_t start = pStartID ? *pStartID : 0;
  // min repeats the swap done by the two-key sort: ends of 7 and 3 start writing at 3. The groups
  // together hold exactly the entries of that range, so the writing stops at its end.
  int32_t end = pEndID ? *pEndID : list->Count() - 1;
  int32_t at = std::min(start, end);
  for (int32_t k = 0; k < order.Count(); ++k) {
    TList* group = static_cast<TGroupKey*>(order.Items(k))->Group;
    if (IsMiddleMode(sortMode2)) MiddleSortDataByFloatMember(group, MemberOffset2, sortMode2);
    for (int32_t e = 0; e < group->Count(); ++e) list->Put(at++, group->Items(e));
  }
}

void TUtyDataManager::ValueSort_TFloat(TList* list, int32_t MemberOffset, TValueSortMode sortMode,
                                       const int32_t* pStartID, const int32_t* pEndID) {
  // Only the two plain sorts use the range pointers; an arranged mode works on the whole list.
  if (sortMode == smIncreasing)
    IncSortDataByFloatMember(list, MemberOffset, pStartID, pEndID);
  else if (sortMode == smDecreasing)
    DecSortDataByFloatMember(list, MemberOffset, pStartID, pEndID);
  else
    MiddleSortDataByFloatMember(list, MemberOffset, sortMode);
}

void TUtyDataManager::MiddleSortDataByFloatMember(TList* list, int32_t MemberOffset, TValueSortMode midSideSortMode) {
  if (!list || list->Count() == 0) return;
  // The increasing order is the base of each arrangement: it puts the extremes at both ends for
  // mid and lets h split the list into a lower and an upper half.
  IncSortDataByFloatMember(list, MemberOffset, nullptr, nullptr);
  const int32_t n = list->Count();
  const int32_t last = n - 1;
  // The middle of the value range, not the median: keys 1, 2, 9 give 5.
  const double mid =
      (MemberKey<double>(list->Items(0), MemberOffset) + MemberKey<double>(list->Items(last), MemberOffset)) / 2;
  // The split goes by count. With 5 entries h is 2, so the lower half has 2 and the upper half 3;
  // the examples in the cases below use keys 1 to 5.
  const int32_t h = n / 2;

  std::vector<void*> arranged;
  arranged.reserve(n);
  switch (midSideSortMode) {
    case smMiddleToSide:
    case smSideToMiddle: {
      struct TDistance {
        double Dist;
        void* Entry;
      };
      // Distances 4, 3, 4 for keys 1, 2, 9 put 2 first when going from middle to side, and last
      // the other way. The order of the tied 1 and 9 is left to the quicksort.
      std::vector<TDistance> d;
      d.reserve(n);
      for (int32_t k = 0; k < n; ++k)
        d.push_back({std::fabs(MemberKey<double>(list->Items(k), MemberOffset) - mid), list->Items(k)});
      TDistance* a = d.data();
      QuickSortDir(
          0, last, [a](int32_t i) { return a[i].Dist; }, [a](int32_t i, int32_t j) { std::swap(a[i], a[j]); },
          midSideSortMode == smMiddleToSide);
      for (const TDistance& e : d) arranged.push_back(e.Entry);
      break;
    }
    case smMiddleToSide_RightFirst:
      // Gives 3, 4, 5, 2, 1.
      for (int32_t k = h; k <= last; ++k) arranged.push_back(list->Items(k));
      for (int32_t k = h - 1; k >= 0; --k) arranged.push_back(list->Items(k));
      break;
    case smMiddleToSide_LeftFirst:
      // Gives 2, 1, 3, 4, 5.
      for (int32_t k = h - 1; k >= 0; --k) arranged.push_back(list->Items(k));
      for (int32_t k = h; k <= last; ++k) arranged.push_back(list->Items(k));
      break;
    case smSideToMiddle_RightFirst:
      // Gives 5, 4, 3, 1, 2.
      for (int32_t k = last; k >= h; --k) arranged.push_back(list->Items(k));
      for (int32_t k = 0; k < h; ++k) arranged.push_back(list->Items(k));
      break;
    case smSideToMiddle_LeftFirst:
      // Gives 1, 2, 5, 4, 3.
      for (int32_t k = 0; k < h; ++k) arranged.push_back(list->Items(k));
      for (int32_t k = last; k >= h; --k) arranged.push_back(list->Items(k));
      break;
    // An unknown mode leaves the list in increasing order; arranged is empty, so the write-back
    // must not run.
    default: return;
  }
  for (int32_t k = 0; k < n; ++k) list->Put(k, arranged[k]);
}

void TUtyDataManager::IncSort_TXYSortList_IncY_IncX(TList* aXYSortLst, double aTol, const int32_t*, const int32_t*) {
  if (!aXYSortLst || aXYSortLst->Count() < 2) return;
  constexpr int32_t kX = offsetof(TXYSortItem, XY) + offsetof(TFPoint, X);
  constexpr int32_t kY = offsetof(TXYSortItem, XY) + offsetof(TFPoint, Y);
  IncSortDataByFloatMember(aXYSortLst, kY, nullptr, nullptr);
  int32_t rowNo = 0;
  // Sorts a row by X and numbers its entries; rowNo is raised first, so rows count from 1. It
  // relies on the sort by Y having made the entries of a row neighbours.
  const auto closeRow = [&](int32_t lo, int32_t hi) {
    IncSortDataByFloatMember(aXYSortLst, kX, &lo, &hi);
    ++rowNo;
    for (int32_t k = lo; k <= hi; ++k) static_cast<PXYSortItem>(aXYSortLst->Items(k))->RowNo = rowNo;
  };
  int32_t rowStart = 0;
  double rowY = static_cast<PXYSortItem>(aXYSortLst->Items(0))->XY.Y;
  const int32_t last = aXYSortLst->Count() - 1;
  for (int32_t j = 1; j <= last; ++j) {
    const double y = static_cast<PXYSortItem>(aXYSortLst->Items(j))->XY.Y;
    // A row is measured from its lowest Y, unlike the neighbour test of the two-key sort. With
    // aTol 0.5 the values 0, 0.4, 0.8 give two rows, the second starting at 0.8.
    if (aTol >= std::fabs(y - rowY)) continue;
    closeRow(rowStart, j - 1);
    rowStart = j;
    rowY = y;
  }
  closeRow(rowStart, last);
}

// ---- Search and order tests ----

bool TUtyDataManager::QuickFindAtIncSortedList(TList* list, const void* findPtr, int32_t& findID,
                                               bool aListAlreadySorted) {
  findID = -1;
  if (!list || list->Count() == 0) return false;
  // This reorders the caller's list, and findID refers to the new order. If the flag is set, the
  // list must already follow the signed order of IncSortTListPointer.
  if (!aListAlreadySorted) IncSortTListPointer(list, nullptr, nullptr);
  const auto value = [list](int32_t i) { return reinterpret_cast<intptr_t>(list->Items(i)); };
  const intptr_t target = reinterpret_cast<intptr_t>(findPtr);
  int32_t lo = 0;
  int32_t hi = list->Count() - 1;
  // Each round tests mid and both ends, so all three can be dropped from the range. For 40 in 10,
  // 20, 30, 40, 50 the first round rules out 30, 10 and 50, leaving lo = hi = 3, where it is
  // found. With equal entries the hit need not be the first: 5, 5, 5 gives index 1.
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (value(mid) == target) {
      findID = mid;
      break;
    }
    if (value(lo) == target) {
      findID = lo;
      break;
    }
    if (value(hi) == target) {
      findID = hi;
      break;
    }
    if (target < value(mid)) {
      ++lo;
      hi = mid - 1;
    } else {
      lo = mid + 1;
      --hi;
    }
  }
  return findID >= 0;
}

template <class TKey>
bool TUtyDataManager::IsSortedByMember(TList* list, int32_t MemberOffset, bool blIncreasing, int32_t& errId) {
  errId = -1;
  if (!list || list->Count() == 0) return true;
  for (int32_t i = 1; i < list->Count(); ++i) {
    const TKey a = MemberKey<TKey>(list->Items(i), MemberOffset);
    const TKey b = MemberKey<TKey>(list->Items(i - 1), MemberOffset);
    // The strict test lets equal neighbours pass. errId is the later entry of the first bad pair:
    // 1, 3, 2 tested as increasing gives 2.
    if (blIncreasing ? a < b : b < a) {
      errId = i;
      return false;
    }
  }
  return true;
}

bool TUtyDataManager::IsDataSortedIncByIntMember(TList* list, int32_t MemberOffset, int32_t& errId) {
  return IsSortedByMember<int32_t>(list, MemberOffset, true, errId);
}

bool TUtyDataManager::IsDataSortedDecByIntMember(TList* list, int32_t MemberOffset, int32_t& errId) {
  return IsSortedByMember<int32_t>(list, MemberOffset, false, errId);
}

bool TUtyDataManager::IsDataSortedIncByIntMember_LinkList(pBaseObject& head, int32_t MemberOffset, int32_t& errId) {
  // An empty chain counts as sorted, and errId is not written.
  if (!head) return true;
  TList records;
  GatherRecords(head, records);
  return IsDataSortedIncByIntMember(&records, MemberOffset, errId);
}

bool TUtyDataManager::IsDataSortedDecByIntMember_LinkList(pBaseObject& head, int32_t MemberOffset, int32_t& errId) {
  if (!head) return true;
  TList records;
  GatherRecords(head, records);
  // errId is a position in the temporary list, counted from 0, not a pointer into the chain.
  return IsDataSortedDecByIntMember(&records, MemberOffset, errId);
}
