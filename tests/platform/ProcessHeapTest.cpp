// The heap policy set once for the process, freed memory given back, and the small stacks of
// ParallelFor's threads: what keeps the address space from growing with the processor count.
#include <gtest/gtest.h>

#include <malloc.h>
#include <pthread.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/Sanitizer.h"
#include "platform/Parallel.h"
#include "platform/ProcessHeap.h"
#include "platform/SystemQueries.h"
#include "platform/ThreadHeap.h"

namespace {

#if defined(RV_ADDRESS_SANITIZER)
constexpr bool kGlibcHeap = false;  // the sanitizer's allocator stands in for glibc's
#else
constexpr bool kGlibcHeap = true;
#endif

// The arenas glibc has made so far, as malloc_info lists them.
int32_t ArenaCount() {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  if (out == nullptr) return -1;
  malloc_info(0, out);
  std::fclose(out);
  int32_t count = 0;
  for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at) ++count;
  std::free(text);
  return count;
}

// Whether the mapping holding aAddress is marked for 2 MB pages (VmFlags "hg" in /proc/self/smaps).
bool MarkedForLargePages(const void* aAddress) {
  const auto at = reinterpret_cast<uintptr_t>(aAddress);
  FILE* f = std::fopen("/proc/self/smaps", "r");
  if (f == nullptr) return false;
  char line[512];
  bool inside = false, marked = false;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    unsigned long from = 0, to = 0;
    if (std::sscanf(line, "%lx-%lx ", &from, &to) == 2 && std::strchr(line, '-') < std::strchr(line, ' ')) {
      inside = at >= from && at < to;
    } else if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
      marked = std::strstr(line, " hg") != nullptr;
      break;
    }
  }
  std::fclose(f);
  return marked;
}

// A block the C library maps on its own is asked to come in 2 MB pages, by every entry point that takes
// one; a smaller block, which comes from the heap, is not.
TEST(ProcessHeap, BlocksMappedOnTheirOwnComeInLargePages) {
  if (!OwnBlocksBuilt()) GTEST_SKIP() << "the sanitizer's or valgrind's allocator stands in";
  ConfigureProcessHeap();
  // Past what the heap's top may hold free after earlier tests (the trim threshold, 64 MB, and its pad):
  // a block the top can give is the heap's, not a mapping of its own.
  constexpr size_t kBig = kHeapMappedBlockBytes * 4, kMiB2 = 2 << 20;
  const auto middle = [](void* p) { return static_cast<char*>(p) + kBig / 2; };
  void* a = std::malloc(kBig);
  void* b = std::calloc(kBig / 8, 8);
  void* c = std::aligned_alloc(64, kBig);
  void* d = nullptr;
  ASSERT_EQ(posix_memalign(&d, 4096, kBig), 0);
  for (void* p : {a, b, c, d}) {
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(MarkedForLargePages(middle(p)));
  }
  void* small = std::malloc(kMiB2 * 4);
  ASSERT_NE(small, nullptr);
  EXPECT_FALSE(MarkedForLargePages(static_cast<char*>(small) + kMiB2));
  for (void* p : {a, b, c, d, small}) std::free(p);
}

TEST(ProcessHeap, ConfiguresOnce) {
  ConfigureProcessHeap();
  ConfigureProcessHeap();
  ASSERT_TRUE(ProcessHeapConfigured());
  const TProcessHeapSettings s = ProcessHeapSettings();
  EXPECT_EQ(s.ArenaMax, 4);
  EXPECT_EQ(s.MmapThreshold, 32 << 20);
  EXPECT_EQ(s.TrimThreshold, 64 << 20);
  EXPECT_EQ(s.TopPad, 16 << 20);
}

// 16 threads alive at once, each holding a block it took. glibc gives a thread's first allocation a free
// arena (one whose threads have ended), else a new one while under the limit, else a shared one: with
// none free, every thread takes a new arena up to the limit. The block is held through a volatile so
// that the compiler keeps the allocation. Returns the arenas while the blocks are held.
int32_t ArenasOfThreadsHoldingBlocks() {
  constexpr int32_t kThreads = 16;
  std::latch allocated(kThreads), done(1);
  std::vector<std::thread> threads;
  for (int32_t i = 0; i < kThreads; ++i)
    threads.emplace_back([&] {
      void* volatile block = std::malloc(4096);
      allocated.count_down();
      done.wait();
      std::free(block);
    });
  allocated.wait();
  const int32_t arenas = ArenaCount();
  done.count_down();
  for (std::thread& t : threads) t.join();
  return arenas;
}

struct TArenaCase {
  const char* Name;
  bool Configure;
  bool Capped;  // at most the cap; otherwise more than the cap, which shows the probe can see one
};

void PrintTo(const TArenaCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class ProcessHeapArenas : public testing::TestWithParam<TArenaCase> {};

// In a fresh process (arenas an earlier test made would be taken again, and a cap set after glibc has
// fixed its own limit does nothing), where only the main arena exists before the threads start.
TEST_P(ProcessHeapArenas, ThreadsHoldingBlocksAtOnce) {
  if (!kGlibcHeap) GTEST_SKIP() << "not glibc's heap";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int arenas = -1;
  EXPECT_EXIT(
      {
        const int32_t before = ArenaCount();
        if (GetParam().Configure) ConfigureProcessHeap();
        const int32_t held = ArenasOfThreadsHoldingBlocks();
        std::fprintf(stderr, "arenas before: %d, while held: %d\n", before, held);
        std::_Exit(held);
      },
      [&](int aStatus) {
        arenas = WIFEXITED(aStatus) ? WEXITSTATUS(aStatus) : -1;
        return arenas > 0;
      },
      "arenas before: 1,");
  if (GetParam().Capped)
    EXPECT_LE(arenas, 4) << "the cap was not applied";
  else
    EXPECT_GT(arenas, 4) << "the threads did not take arenas of their own";
}

INSTANTIATE_TEST_SUITE_P(Cap, ProcessHeapArenas,
                         testing::Values(TArenaCase{"Configured", true, true},
                                         TArenaCase{"GlibcsOwnLimit", false, false}),
                         [](const testing::TestParamInfo<TArenaCase>& i) { return i.param.Name; });

TEST(ProcessHeap, ReturnFreeMemoryGivesFreedPagesInsideTheHeapBack) {
  if (!kGlibcHeap) GTEST_SKIP() << "not glibc's heap";
  ConfigureProcessHeap();
  malloc_trim(0);  // what earlier tests freed is not resident: the blocks below take fresh pages
  // Blocks of 512 KiB come from the heap (below the mmap threshold); every other one is freed, so that
  // what is freed lies in holes between blocks that stay, which free() does not give back.
  constexpr size_t kPairs = 128, kBlock = size_t{512} << 10;
  std::vector<char*> freed, kept;
  freed.reserve(kPairs);
  kept.reserve(kPairs);
  for (size_t i = 0; i < kPairs; ++i) {
    for (std::vector<char*>* list : {&freed, &kept}) {
      list->push_back(static_cast<char*>(std::malloc(kBlock)));
      ASSERT_NE(list->back(), nullptr);
      std::memset(list->back(), 1, kBlock);
    }
  }
  for (char* b : freed) std::free(b);
  const uint64_t held = ResidentSetBytes();
  const uint64_t calls = ReturnFreeMemoryCount();
  EXPECT_TRUE(ReturnFreeMemory());
  EXPECT_EQ(ReturnFreeMemoryCount(), calls + 1);
  const uint64_t after = ResidentSetBytes();
  for (char* k : kept) std::free(k);
  ASSERT_GT(held, 0u);
  EXPECT_LT(after + (48u << 20), held) << "resident " << (held >> 20) << " MB, then " << (after >> 20) << " MB";
}

// A request walks the heap on a thread of its own, once; requests made under a hold go as one walk when
// the last hold ends, and none walks before.
TEST(ProcessHeap, ReturnFreeMemoryLaterWalksOnceOffTheCallersThread) {
  AwaitFreeMemoryReturns();
  uint64_t walks = ReturnFreeMemoryCount();
  ReturnFreeMemoryLater();
  AwaitFreeMemoryReturns();
  EXPECT_EQ(ReturnFreeMemoryCount(), walks + 1);
  EXPECT_NE(LastFreeMemoryReturnThread(), std::this_thread::get_id());
  walks = ReturnFreeMemoryCount();
  {
    const TFreeMemoryHold outer;
    {
      const TFreeMemoryHold inner;
      ReturnFreeMemoryLater();
      ReturnFreeMemoryLater();
    }
    ReturnFreeMemoryLater();
    AwaitFreeMemoryReturns();  // returns at once: the requests wait for the hold
    EXPECT_EQ(ReturnFreeMemoryCount(), walks);
  }
  AwaitFreeMemoryReturns();
  EXPECT_EQ(ReturnFreeMemoryCount(), walks + 1);
  EXPECT_NE(LastFreeMemoryReturnThread(), std::this_thread::get_id());
}

// Where no thread can be started the caller walks the heap itself, and says so once.
TEST(ProcessHeap, ReturnFreeMemoryLaterWithoutAThreadWalksOnTheCaller) {
  AwaitFreeMemoryReturns();
  FailFreeMemoryThread(true);
  testing::internal::CaptureStderr();
  const uint64_t walks = ReturnFreeMemoryCount();
  ReturnFreeMemoryLater();
  EXPECT_EQ(ReturnFreeMemoryCount(), walks + 1);
  EXPECT_EQ(LastFreeMemoryReturnThread(), std::this_thread::get_id());
  ReturnFreeMemoryLater();
  EXPECT_EQ(ReturnFreeMemoryCount(), walks + 2);
  const std::string said = testing::internal::GetCapturedStderr();
  FailFreeMemoryThread(false);
  EXPECT_EQ(said, "The heap's free pages go back on the thread that frees them: no thread could be started for it.\n");
  ReturnFreeMemoryLater();
  AwaitFreeMemoryReturns();
  EXPECT_EQ(ReturnFreeMemoryCount(), walks + 3);
  EXPECT_NE(LastFreeMemoryReturnThread(), std::this_thread::get_id());
}

// The parts that run on threads of their own have small stacks; every part runs once.
TEST(ParallelFor, PartThreadsHaveSmallStacks) {
  const size_t previous = SetParallelProcessors(6);
  std::mutex lock;
  std::vector<size_t> stacks;
  std::vector<int32_t> ran(6, 0);
  const pthread_t caller = pthread_self();
  ParallelFor(6, 1, [&](size_t aBegin, size_t aEnd, size_t aPart) {
    size_t stack = 0;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstacksize(&attr, &stack);
      pthread_attr_destroy(&attr);
    }
    std::lock_guard<std::mutex> guard(lock);
    for (size_t i = aBegin; i < aEnd; ++i) ++ran[i];
    if (!pthread_equal(pthread_self(), caller)) stacks.push_back(stack);
    EXPECT_EQ(aEnd - aBegin, 1u) << aPart;
  });
  SetParallelProcessors(previous);
  EXPECT_EQ(ran, std::vector<int32_t>(6, 1));
  ASSERT_EQ(stacks.size(), 5u);
  for (size_t stack : stacks) {
    EXPECT_GT(stack, 0u);
    EXPECT_LE(stack, size_t{1} << 20);
  }
}

}  // namespace
