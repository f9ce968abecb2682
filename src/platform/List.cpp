/*
 * Keeps untyped pointers in a vector, with a capacity count of its own beside it. FCapacity, not
 * the vector's real reservation, decides when Add and Insert call Expand, and Count never exceeds
 * it. Index checks throw before the list is changed.
 */
#include "platform/List.h"

#include <algorithm>
#include <string>

#include "platform/Errors.h"

namespace {

[[noreturn]] void ListError(const char* aWhat, int32_t aValue) {
  throw EListError(std::string("List ") + aWhat + " out of bounds (" + std::to_string(aValue) + ")");
}

}  // namespace

void TList::CheckIndex(int32_t Index) const {
  // Last() on an empty list arrives here as -1, which the message then shows.
  if (Index < 0 || Index >= Count()) ListError("index", Index);
}

int32_t TList::Add(void* Item) {
  const int32_t index = Count();
  if (index == FCapacity) Expand();
  FItems.push_back(Item);
  return index;
}

void TList::Insert(int32_t Index, void* Item) {
  if (Index < 0 || Index > Count()) ListError("index", Index);
  // Must come before begin() is taken, as growing can invalidate the vector's iterators.
  if (Count() == FCapacity) Expand();
  FItems.insert(FItems.begin() + Index, Item);
}

void TList::Delete(int32_t Index) {
  CheckIndex(Index);
  FItems.erase(FItems.begin() + Index);
}

int32_t TList::Remove(void* Item) {
  const int32_t index = IndexOf(Item);
  if (index >= 0) Delete(index);
  return index;
}

void* TList::Extract(void* Item) {
  const int32_t index = IndexOf(Item);
  if (index < 0) return nullptr;
  Delete(index);
  return Item;
}

int32_t TList::IndexOf(const void* Item) const {
  const auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

void TList::Clear() {
  FItems.clear();
  FItems.shrink_to_fit();
  FCapacity = 0;
}

void* TList::Get(int32_t Index) const {
  CheckIndex(Index);
  return FItems[Index];
}

void TList::Put(int32_t Index, void* Item) {
  CheckIndex(Index);
  FItems[Index] = Item;
}

void TList::SetCount(int32_t NewCount) {
  if (NewCount < 0) ListError("count", NewCount);
  // Grows to exactly NewCount, without Expand's steps; cutting the list leaves the capacity as it
  // is.
  if (NewCount > FCapacity) SetCapacity(NewCount);
  FItems.resize(NewCount, nullptr);
}

void TList::SetCapacity(int32_t NewCapacity) {
  if (NewCapacity < Count()) ListError("capacity", NewCapacity);
  // reserve never shrinks, so a lower NewCapacity changes only FCapacity.
  FItems.reserve(NewCapacity);
  FCapacity = NewCapacity;
}

void TList::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FItems[Index1], FItems[Index2]);
}

void TList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  void* item = FItems[CurIndex];
  FItems.erase(FItems.begin() + CurIndex);
  // NewIndex counts after the removal: Move(0, 2) turns A B C D into B C A D.
  FItems.insert(FItems.begin() + NewIndex, item);
}

void TList::Pack() { FItems.erase(std::remove(FItems.begin(), FItems.end(), nullptr), FItems.end()); }

void TList::Sort(const TListSortCompare& Compare) {
  // Only a negative result puts a before b, so items comparing as zero keep their order.
  std::stable_sort(FItems.begin(), FItems.end(), [&](void* a, void* b) { return Compare(a, b) < 0; });
}

TList* TList::Expand() {
  if (Count() == FCapacity) {
    // The original's growth steps: 4 up to 8 items, 16 up to 64, then a quarter.
    const int32_t delta = FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
    // From empty, the capacity runs 4, 8, 12, 28, 44, 60, 76, 95.
    SetCapacity(FCapacity + delta);
  }
  return this;
}
