// A thread's own big blocks: taken through every allocation call, whole and aligned, freed on any
// thread, kept for the thread's next block within the cache and cut to it, grown by mremap, and all
// unmapped once the thread is done with them; where no mapping or no room in the table can be had they
// come from the heap, and the thread knows it.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ThreadHeap.h"
#include "platform/ThreadHeapTable.h"

namespace {

constexpr size_t kBig = kOwnBlockFrom + 12345;

// Runs aWork on a thread of its own that owns its blocks while aWork runs.
void OnOwningThread(const std::function<void(TOwnBlocks&)>& aWork) {
  std::thread([&aWork] {
    TOwnBlocks own;
    aWork(own);
  }).join();
}

struct TAllocCase {
  const char* Name;
  size_t Align;  // what the call promises (16: malloc's)
  std::function<void*(size_t)> Take;
  bool Zeroed = false;  // the call promises zero bytes
};

void PrintTo(const TAllocCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class ThreadHeapAlloc : public testing::TestWithParam<TAllocCase> {};

// Each call gives an owning thread's big block its own mapping, aligned as the call promises and as
// big as asked (glibc's malloc_usable_size reads it, as its realloc would); small blocks, and big
// blocks of other threads, stay the heap's. Every mapping is gone once the thread has freed them.
TEST_P(ThreadHeapAlloc, BigBlocksOfAnOwningThreadAreItsOwn) {
  if (!OwnBlocksBuilt()) GTEST_SKIP() << "the sanitizer's or valgrind's allocator stands in";
  const TAllocCase& c = GetParam();
  const size_t before = OwnBlockBytesMapped();
  OnOwningThread([&](TOwnBlocks& own) {
    void* big = c.Take(kBig);
    void* small = c.Take(kOwnBlockFrom - 8192);  // below the owned size after pvalloc's page rounding
    ASSERT_NE(big, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_TRUE(IsOwnBlock(big));
    EXPECT_FALSE(IsOwnBlock(small));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % c.Align, 0u);
    EXPECT_GE(malloc_usable_size(big), kBig);
    if (c.Zeroed) {
      const auto* bytes = static_cast<const unsigned char*>(big);
      EXPECT_EQ(std::count(bytes, bytes + kBig, 0), static_cast<std::ptrdiff_t>(kBig));
    }
    std::memset(big, 0x5a, kBig);
    EXPECT_GE(OwnBlockBytesMapped(), before + kBig);
    std::free(small);
    std::free(big);
    EXPECT_FALSE(own.TookFromHeap());
  });
  EXPECT_EQ(OwnBlockBytesMapped(), before);
  void* other = c.Take(kBig);
  EXPECT_FALSE(IsOwnBlock(other));
  std::free(other);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ThreadHeapAlloc,
    testing::Values(TAllocCase{"Malloc", 16, [](size_t n) { return std::malloc(n); }},
                    TAllocCase{"Calloc", 16, [](size_t n) { return std::calloc(n / 8, 8); }, true},
                    TAllocCase{"AlignedAlloc", 64, [](size_t n) { return std::aligned_alloc(64, n); }},
                    TAllocCase{"Memalign4096", 4096, [](size_t n) { return memalign(4096, n); }},
                    TAllocCase{"PosixMemalign32", 32,
                               [](size_t n) {
                                 void* p = nullptr;
                                 return posix_memalign(&p, 32, n) == 0 ? p : nullptr;
                               }},
                    TAllocCase{"Realloc", 16, [](size_t n) { return std::realloc(nullptr, n); }},
                    TAllocCase{"ReallocArray", 16, [](size_t n) { return reallocarray(nullptr, n / 8, 8); }},
                    TAllocCase{"Valloc", 4096, [](size_t n) { return valloc(n); }},
                    TAllocCase{"Pvalloc", 4096, [](size_t n) { return pvalloc(n); }},
                    TAllocCase{"OperatorNew", 16, [](size_t n) { return ::operator new(n); }}),
    [](const testing::TestParamInfo<TAllocCase>& i) { return std::string(i.param.Name); });

// A freed block is kept for the thread's next one (a rasteriser takes and frees the same sizes every
// draw), calloc's block reads zero though the kept mapping held other bytes, and what a thread keeps
// stays within the cache: the rest is unmapped when freed.
TEST(ThreadHeap, FreedBlocksAreKeptForTheNextWithinTheCache) {
  if (!OwnBlocksBuilt()) GTEST_SKIP() << "the sanitizer's or valgrind's allocator stands in";
  const size_t before = OwnBlockBytesMapped();
  OnOwningThread([&](TOwnBlocks&) {
    void* first = std::malloc(kBig);
    std::memset(first, 0xff, kBig);
    const size_t mapped = OwnBlockBytesMapped();
    std::free(first);
    EXPECT_EQ(OwnBlockBytesMapped(), mapped) << "a freed block is kept";
    auto* again = static_cast<unsigned char*>(std::calloc(1, kBig));
    EXPECT_EQ(static_cast<void*>(again), first) << "the kept mapping is taken again";
    EXPECT_EQ(OwnBlockBytesMapped(), mapped);
    size_t nonzero = 0;
    for (size_t k = 0; k < kBig; ++k) nonzero += again[k] != 0;
    EXPECT_EQ(nonzero, 0u);
    std::free(again);

    // Three times the cache in blocks, all freed: no more than the cache stays mapped.
    const size_t block = 4 << 20;
    std::vector<void*> blocks;
    for (size_t held = 0; held < 3 * kOwnBlockCache; held += block) blocks.push_back(std::malloc(block));
    for (void* b : blocks) std::free(b);
    EXPECT_LE(OwnBlockBytesMapped(), before + kOwnBlockCache);
    EXPECT_GE(OwnBlockBytesMapped(), before + kOwnBlockCache - block - 4096);
  });
  EXPECT_EQ(OwnBlockBytesMapped(), before);
}

// A block the thread still holds when it is done is unmapped when freed, on whichever thread frees it;
// one freed on another thread while the owner goes on is kept for the owner.
TEST(ThreadHeap, BlocksOutlivingTheirThreadGoWhenFreed) {
  if (!OwnBlocksBuilt()) GTEST_SKIP() << "the sanitizer's or valgrind's allocator stands in";
  const size_t before = OwnBlockBytesMapped();
  void* outlives = nullptr;
  OnOwningThread([&](TOwnBlocks&) {
    void* elsewhere = std::malloc(kBig);
    outlives = std::malloc(2 * kBig);
    std::memset(outlives, 7, 2 * kBig);
    const size_t mapped = OwnBlockBytesMapped();
    std::thread([elsewhere] { std::free(elsewhere); }).join();
    EXPECT_EQ(OwnBlockBytesMapped(), mapped) << "kept for its owner";
    EXPECT_EQ(std::malloc(kBig), elsewhere);
    std::free(elsewhere);
  });
  ASSERT_TRUE(IsOwnBlock(outlives));
  EXPECT_GT(OwnBlockBytesMapped(), before);
  EXPECT_EQ(static_cast<unsigned char*>(outlives)[2 * kBig - 1], 7);
  std::free(outlives);
  EXPECT_EQ(OwnBlockBytesMapped(), before);
}

// realloc keeps the bytes whichever way a block moves: within its mapping, to a bigger one, back to
// the heap when it shrinks below the owned size, and to an owned block from the heap.
TEST(ThreadHeap, ReallocKeepsTheBytes) {
  if (!OwnBlocksBuilt()) GTEST_SKIP() << "the sanitizer's or valgrind's allocator stands in";
  const size_t before = OwnBlockBytesMapped();
  OnOwningThread([&](TOwnBlocks&) {
    auto* p = static_cast<unsigned char*>(std::malloc(kBig));
    for (size_t k = 0; k < kBig; ++k) p[k] = static_cast<unsigned char>(k * 7);
    auto check = [](const unsigned char* q, size_t n) {
      for (size_t k = 0; k < n; ++k)
        if (q[k] != static_cast<unsigned char>(k * 7)) return false;
      return true;
    };
    p = static_cast<unsigned char*>(std::realloc(p, kBig + 100));  // within the mapping's last page
    ASSERT_TRUE(IsOwnBlock(p));
    p = static_cast<unsigned char*>(std::realloc(p, 3 * kBig));
    ASSERT_TRUE(IsOwnBlock(p));
    EXPECT_TRUE(check(p, kBig));
    p = static_cast<unsigned char*>(std::realloc(p, 1000));
    EXPECT_FALSE(IsOwnBlock(p));
    EXPECT_TRUE(check(p, 1000));
    p = static_cast<unsigned char*>(std::realloc(p, kBig));
    EXPECT_TRUE(IsOwnBlock(p));
    EXPECT_TRUE(check(p, 1000));
    EXPECT_EQ(std::realloc(p, 0), nullptr);
  });
  EXPECT_EQ(OwnBlockBytesMapped(), before);
}

// A block grown from 256 kB to 8 MB a page at a time keeps its bytes in one mapping, moved by mremap,
// never mapped anew and copied; malloc_usable_size follows it.
TEST(ThreadHeap, GrowingABlockKeepsItsMapping) {
  if (!OwnBlocksBuilt()) GTEST_SKIP() << "the sanitizer's or valgrind's allocator stands in";
  const size_t before = OwnBlockBytesMapped();
  OnOwningThread([&](TOwnBlocks& own) {
    size_t size = kOwnBlockFrom;
    auto* p = static_cast<unsigned char*>(std::malloc(size));
    const uint64_t made = OwnBlockMapsMade();
    for (size_t k = 0; k < size; ++k) p[k] = static_cast<unsigned char>(k * 7);
    for (; size < (8 << 20); size += 4096) {
      p = static_cast<unsigned char*>(std::realloc(p, size + 4096));
      ASSERT_TRUE(IsOwnBlock(p));
      p[size] = static_cast<unsigned char>(size * 7);
    }
    EXPECT_EQ(OwnBlockMapsMade(), made);
    EXPECT_EQ(malloc_usable_size(p), size);
    EXPECT_EQ(OwnBlockBytesMapped(), before + size + 4096);
    size_t wrong = 0;
    for (size_t k = 0; k < kOwnBlockFrom; ++k) wrong += p[k] != static_cast<unsigned char>(k * 7);
    for (size_t k = kOwnBlockFrom; k < size; k += 4096) wrong += p[k] != static_cast<unsigned char>(k * 7);
    EXPECT_EQ(wrong, 0u);
    std::free(p);
    EXPECT_FALSE(own.TookFromHeap());
  });
  EXPECT_EQ(OwnBlockBytesMapped(), before);
}

// A kept mapping taken for a smaller block is cut to it: what the thread keeps mapped is what it asked
// for, not the largest block it ever freed; one smaller than a block is never taken for it.
TEST(ThreadHeap, AKeptMappingIsCutToTheBlockTakingIt) {
  if (!OwnBlocksBuilt()) GTEST_SKIP() << "the sanitizer's or valgrind's allocator stands in";
  const size_t before = OwnBlockBytesMapped();
  OnOwningThread([&](TOwnBlocks&) {
    void* large = std::malloc(16 << 20);
    std::free(large);
    void* small = std::malloc(kBig);
    EXPECT_EQ(small, large) << "the kept mapping is taken again";
    EXPECT_EQ(malloc_usable_size(small), kBig + 4096 - kBig % 4096);
    EXPECT_EQ(OwnBlockBytesMapped(), before + 4096 + malloc_usable_size(small));
    std::free(small);
    // Kept now is the small one, too small for this.
    auto* bigger = static_cast<unsigned char*>(std::malloc(4 * kBig));
    EXPECT_GE(malloc_usable_size(bigger), 4 * kBig);
    std::memset(bigger, 3, 4 * kBig);
    EXPECT_EQ(bigger[4 * kBig - 1], 3);
    std::free(bigger);
  });
  EXPECT_EQ(OwnBlockBytesMapped(), before);
}

// Past the blocks the table holds, and for an alignment above a page, blocks come from the heap, and
// the thread knows it; every one is freed the right way.
TEST(ThreadHeap, BlocksTheTableCannotHoldComeFromTheHeap) {
  if (!OwnBlocksBuilt()) GTEST_SKIP() << "the sanitizer's or valgrind's allocator stands in";
  const size_t before = OwnBlockBytesMapped();
  OnOwningThread([&](TOwnBlocks& own) {
    void* wide = std::aligned_alloc(8192, kBig);
    EXPECT_FALSE(IsOwnBlock(wide));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 8192, 0u);
    EXPECT_TRUE(own.TookFromHeap());
    std::free(wide);
  });
  OnOwningThread([&](TOwnBlocks& own) {
    std::vector<void*> blocks;
    while (blocks.size() < 20000 && (blocks.empty() || IsOwnBlock(blocks.back())))
      blocks.push_back(std::malloc(kOwnBlockFrom));
    EXPECT_FALSE(IsOwnBlock(blocks.back())) << "the table never filled";
    EXPECT_TRUE(own.TookFromHeap());
    for (void* b : blocks) std::free(b);
    // Freed slots are taken again.
    void* again = std::malloc(kBig);
    EXPECT_TRUE(IsOwnBlock(again));
    std::free(again);
  });
  EXPECT_EQ(OwnBlockBytesMapped(), before);
}

// Where no mapping can be had the block comes from the heap, whole, and the thread knows its memory
// stays there when freed.
TEST(ThreadHeap, WithoutMappingsBlocksComeFromTheHeap) {
  if (!OwnBlocksBuilt()) GTEST_SKIP() << "the sanitizer's or valgrind's allocator stands in";
  const size_t before = OwnBlockBytesMapped();
  FailOwnBlockMaps(true);
  OnOwningThread([&](TOwnBlocks& own) {
    EXPECT_FALSE(own.TookFromHeap());
    void* p = std::malloc(kBig);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(IsOwnBlock(p));
    std::memset(p, 1, kBig);
    std::free(p);
    EXPECT_TRUE(own.TookFromHeap());
  });
  FailOwnBlockMaps(false);
  EXPECT_EQ(OwnBlockBytesMapped(), before);
}

// While it lasts no owned block can be mapped or grown.
class TNoMappings {
 public:
  TNoMappings() { FailOwnBlockMaps(true); }
  ~TNoMappings() { FailOwnBlockMaps(false); }
  TNoMappings(const TNoMappings&) = delete;
  TNoMappings& operator=(const TNoMappings&) = delete;
};

unsigned char PatternAt(size_t aAt) { return static_cast<unsigned char>(aAt * 7 + (aAt >> 12)); }

// The first of aCount bytes that is not the pattern's, or aCount.
size_t FirstWrongByte(const unsigned char* aBytes, size_t aCount) {
  for (size_t k = 0; k < aCount; ++k)
    if (aBytes[k] != PatternAt(k)) return k;
  return aCount;
}

// The table on addresses of its own: a page apart, none of them mapped.
constexpr size_t kTableSlots = size_t{1} << 14;
uintptr_t TableAddress(size_t aIndex) { return (uintptr_t{1} << 40) + (aIndex + 1) * 4096 * 3; }

// A table holds half its slots in blocks and refuses the next; a block removed makes room again, and
// every block in it is found.
TEST(ThreadHeapTable, HoldsHalfItsSlotsAndRefusesTheNext) {
  auto table = std::make_unique<TOwnBlockTable>();
  for (size_t k = 0; k < kTableSlots / 2; ++k) ASSERT_TRUE(table->Insert(TableAddress(k))) << k;
  EXPECT_FALSE(table->Insert(TableAddress(kTableSlots)));
  EXPECT_FALSE(table->Holds(TableAddress(kTableSlots)));
  table->Remove(TableAddress(7));
  EXPECT_FALSE(table->Holds(TableAddress(7)));
  EXPECT_TRUE(table->Insert(TableAddress(kTableSlots)));
  EXPECT_FALSE(table->Insert(TableAddress(kTableSlots + 1)));
  size_t missing = 0;
  for (size_t k = 0; k < kTableSlots / 2; ++k) missing += k != 7 && !table->Holds(TableAddress(k));
  EXPECT_EQ(missing, 0u);
  EXPECT_TRUE(table->Holds(TableAddress(kTableSlots)));
  EXPECT_TRUE(table->CountsHold());
}

// Blocks taken and freed a few thousand at a time, three times the table's slots in all at addresses
// never seen again (as a long-lived helper's blocks are), leave half the table empty: a look-up of a
// block that is not there ends. A table whose freed slots were never laid out again would fill with
// them and such a look-up would never end.
TEST(ThreadHeapTable, FreedSlotsAreLaidOutAgain) {
  auto table = std::make_unique<TOwnBlockTable>();
  const size_t round = 6000;
  size_t next = 0;
  for (int r = 0; r < 8; ++r) {
    const size_t first = next;
    for (size_t k = 0; k < round; ++k) ASSERT_TRUE(table->Insert(TableAddress(next++)));
    ASSERT_GE(table->EmptySlots(), kTableSlots / 2) << "round " << r;
    for (size_t k = first; k < next; ++k) ASSERT_TRUE(table->Holds(TableAddress(k)));
    for (size_t k = first; k < next; ++k) table->Remove(TableAddress(k));
    ASSERT_GE(table->EmptySlots(), kTableSlots / 2) << "round " << r;
    ASSERT_TRUE(table->CountsHold()) << "round " << r;
  }
  size_t found = 0;
  for (size_t k = 0; k < next + 100; ++k) found += table->Holds(TableAddress(k));
  EXPECT_EQ(found, 0u);
}

// realloc moves every byte of the block, and no byte past it, whichever way the block goes: within
// its mapping, to the heap when no mapping can be had for its growth (the thread then knows it took
// from the heap), to the heap when it shrinks below the owned size, and from the heap to a mapping or,
// where none can be had, to a bigger heap block. An owned block lies at the head of a free stretch of
// address space closed by a guard, so that a read past its mapping faults.
struct TReallocCase {
  const char* Name;
  size_t From;
  size_t To;
  bool FromOwned;
  bool NoMappings;
  bool ToOwned;
  bool TookFromHeap;
};

void PrintTo(const TReallocCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class ThreadHeapRealloc : public testing::TestWithParam<TReallocCase> {};

TEST_P(ThreadHeapRealloc, MovesEveryByteAndNoMore) {
  if (!OwnBlocksBuilt()) GTEST_SKIP() << "the sanitizer's or valgrind's allocator stands in";
  const TReallocCase& c = GetParam();
  const size_t before = OwnBlockBytesMapped();
  OnOwningThread([&](TOwnBlocks& own) {
    unsigned char* p = nullptr;
    void* guard = MAP_FAILED;
    const size_t guardBytes = c.To + (1 << 20);
    if (c.FromOwned) {
      // A kept mapping, wide enough for the guard too, cut to the block that takes it: its tail is
      // free address space.
      void* wide = std::malloc(c.From + guardBytes);
      std::free(wide);
      p = static_cast<unsigned char*>(std::malloc(c.From));
      ASSERT_EQ(static_cast<void*>(p), wide);
      ASSERT_TRUE(IsOwnBlock(p));
      unsigned char* end = p + malloc_usable_size(p);
      guard = mmap(end, guardBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
      ASSERT_EQ(guard, static_cast<void*>(end)) << "no guard after the block's mapping";
    } else {
      p = static_cast<unsigned char*>(std::malloc(c.From));
      ASSERT_FALSE(IsOwnBlock(p));
    }
    for (size_t k = 0; k < c.From; ++k) p[k] = PatternAt(k);
    EXPECT_FALSE(own.TookFromHeap());
    unsigned char* q = nullptr;
    {
      std::unique_ptr<TNoMappings> none;
      if (c.NoMappings) none = std::make_unique<TNoMappings>();
      q = static_cast<unsigned char*>(std::realloc(p, c.To));
    }
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(IsOwnBlock(q), c.ToOwned);
    EXPECT_GE(malloc_usable_size(q), c.To);
    const size_t kept = std::min(c.From, c.To);
    EXPECT_EQ(FirstWrongByte(q, kept), kept);
    EXPECT_EQ(own.TookFromHeap(), c.TookFromHeap);
    std::memset(q, 1, c.To);
    std::free(q);
    if (guard != MAP_FAILED) munmap(guard, guardBytes);
  });
  EXPECT_EQ(OwnBlockBytesMapped(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, ThreadHeapRealloc,
    testing::Values(TReallocCase{"GrowsInAMapping", 1 << 20, 4 << 20, true, false, true, false},
                    TReallocCase{"GrowsToTheHeapWithoutAMapping", 1 << 20, 4 << 20, true, true, false, true},
                    TReallocCase{"ShrinksInItsMapping", 4 << 20, 1 << 20, true, true, true, false},
                    TReallocCase{"ShrinksToTheHeap", 1 << 20, 1000, true, false, false, false},
                    TReallocCase{"FromTheHeapToAMapping", 100 << 10, 4 << 20, false, false, true, false},
                    TReallocCase{"FromTheHeapWithoutAMapping", 100 << 10, 4 << 20, false, true, false, true}),
    [](const testing::TestParamInfo<TReallocCase>& i) { return std::string(i.param.Name); });

}  // namespace
