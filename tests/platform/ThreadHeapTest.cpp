// A thread's own big blocks: taken through every allocation call, whole and aligned, freed on any
// thread, kept for the thread's next block within the cache and cut to it, grown by mremap, and all
// unmapped once the thread is done with them; where no mapping or no room in the table can be had they
// come from the heap, and the thread knows it.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ThreadHeap.h"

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

}  // namespace
