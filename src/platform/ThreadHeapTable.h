#pragma once
// Inside the owned blocks (ThreadHeap.cpp, and its tests): the table of the owned blocks' addresses,
// open addressing with linear probes: 0 an empty slot, 1 a freed one. A look-up of a block that is not
// there ends at an empty slot, so freed slots never make up more than half the table with the blocks
// in use: past that the table is laid out again, without them. It takes no memory of the heap's.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <mutex>

template <size_t kSlots>
class TBlockTable {
  static_assert(kSlots >= 4 && (kSlots & (kSlots - 1)) == 0, "a power of two of slots");

 public:
  // False when the table holds half its slots in blocks already.
  bool Insert(uintptr_t aBlock) {
    std::lock_guard<std::mutex> guard(FLock);
    if (FLive + FFreed + 1 > kSlots / 2) Relay();
    if (FLive + 1 > kSlots / 2) return false;
    size_t k = Slot(aBlock);
    while (FSlots[k] > kFreed) k = (k + 1) & (kSlots - 1);
    if (FSlots[k] == kFreed) --FFreed;
    FSlots[k] = aBlock;
    ++FLive;
    return true;
  }
  void Remove(uintptr_t aBlock) {
    std::lock_guard<std::mutex> guard(FLock);
    const size_t k = Find(aBlock);
    if (k == kSlots) return;
    FSlots[k] = kFreed;
    --FLive;
    ++FFreed;
  }
  bool Holds(uintptr_t aBlock) {
    std::lock_guard<std::mutex> guard(FLock);
    return Find(aBlock) != kSlots;
  }
  // For tests: the slots neither in use nor freed, where every look-up of a missing block ends; and
  // whether the blocks and freed slots counted are those in the slots.
  size_t EmptySlots() {
    std::lock_guard<std::mutex> guard(FLock);
    return static_cast<size_t>(std::count(FSlots, FSlots + kSlots, uintptr_t{0}));
  }
  bool CountsHold() {
    std::lock_guard<std::mutex> guard(FLock);
    const auto freed = static_cast<size_t>(std::count(FSlots, FSlots + kSlots, kFreed));
    const auto empty = static_cast<size_t>(std::count(FSlots, FSlots + kSlots, uintptr_t{0}));
    return freed == FFreed && kSlots - freed - empty == FLive;
  }

 private:
  static constexpr uintptr_t kFreed = 1;
  // Fibonacci hashing of the page number to the slot count's bits.
  static size_t Slot(uintptr_t aBlock) {
    return static_cast<size_t>((aBlock >> 12) * 0x9e3779b97f4a7c15ULL >> (64 - std::countr_zero(kSlots)));
  }
  size_t Find(uintptr_t aBlock) const {
    for (size_t k = Slot(aBlock);; k = (k + 1) & (kSlots - 1)) {
      if (FSlots[k] == aBlock) return k;
      if (FSlots[k] == 0) return kSlots;
    }
  }
  void Relay() {
    std::copy(FSlots, FSlots + kSlots, FSpare);
    std::fill(FSlots, FSlots + kSlots, uintptr_t{0});
    for (const uintptr_t b : FSpare) {
      if (b <= kFreed) continue;
      size_t k = Slot(b);
      while (FSlots[k] != 0) k = (k + 1) & (kSlots - 1);
      FSlots[k] = b;
    }
    FFreed = 0;
  }
  std::mutex FLock;
  uintptr_t FSlots[kSlots] = {};
  uintptr_t FSpare[kSlots] = {};
  size_t FLive = 0, FFreed = 0;
};

// 16,384 blocks of 256 kB or more: 4 GB at least.
using TOwnBlockTable = TBlockTable<size_t{1} << 14>;
