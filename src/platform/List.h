#pragma once
// TList: the VCL list of untyped pointers. It never owns what its items point to. Indices are
// 0-based; a bad index raises EListError "List index out of bounds (%d)".
#include <cstdint>
#include <functional>
#include <vector>

// Negative, zero or positive as Item1 sorts before, with or after Item2.
using TListSortCompare = std::function<int32_t(void* Item1, void* Item2)>;

class TList {
 public:
  TList() = default;
  virtual ~TList() = default;
  TList(const TList&) = default;
  TList& operator=(const TList&) = default;

  // Appends Item and returns its index.
  int32_t Add(void* Item);
  // Inserts Item before Index (0..Count).
  void Insert(int32_t Index, void* Item);
  void Delete(int32_t Index);
  // Deletes the first occurrence of Item; returns its former index, or -1.
  int32_t Remove(void* Item);
  // Deletes the first occurrence of Item and returns it, or nullptr when absent.
  void* Extract(void* Item);
  int32_t IndexOf(const void* Item) const;
  void Clear();

  // Items[Index].
  void* operator[](int32_t Index) const { return Get(Index); }
  void* Items(int32_t Index) const { return Get(Index); }
  void* Get(int32_t Index) const;
  void Put(int32_t Index, void* Item);

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // Grows with nullptr items or cuts the list. Raises EListError "List count out of bounds (%d)"
  // for a negative count.
  void SetCount(int32_t NewCount);
  int32_t Capacity() const { return FCapacity; }
  // Raises EListError "List capacity out of bounds (%d)" below Count.
  void SetCapacity(int32_t NewCapacity);

  void Exchange(int32_t Index1, int32_t Index2);
  // Moves the item at CurIndex to NewIndex (both checked before anything moves).
  void Move(int32_t CurIndex, int32_t NewIndex);
  // Deletes every nullptr item.
  void Pack();
  // Sorts with Compare (stable).
  void Sort(const TListSortCompare& Compare);
  // Items[0] and Items[Count-1]; an empty list raises the index error.
  void* First() const { return Get(0); }
  void* Last() const { return Get(Count() - 1); }
  // Grows the capacity when the list is full; returns this list.
  TList* Expand();

 private:
  void CheckIndex(int32_t Index) const;

  std::vector<void*> FItems;
  int32_t FCapacity = 0;
};
