// Tests: tests/platform/PictureHandOverTest.cpp tests/platform/BitmapOutOfMemoryTest.cpp
#include "platform/FillMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <system_error>

#include "platform/Parallel.h"
#include "platform/SystemQueries.h"

void PrepareForFill(const void* aData, std::size_t aBytes) {
  if (aData == nullptr || aBytes < (std::size_t{64} << 10)) return;
  constexpr std::uintptr_t kPage = 4096, kLarge = std::uintptr_t{1} << 21;
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(aData), end = begin + aBytes;
  const std::uintptr_t largeFirst = (begin + kLarge - 1) & ~(kLarge - 1), largeLast = end & ~(kLarge - 1);
  if (largeLast > largeFirst) madvise(reinterpret_cast<void*>(largeFirst), largeLast - largeFirst, MADV_HUGEPAGE);
  const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1), last = end & ~(kPage - 1);
  if (last <= first) return;
  // The kernel clears each page it hands out: large blocks are met by several processors at once,
  // in runs of whole 2 MB pages.
  // Run 0 reaches the first 2 MB boundary, each later run one large page on; the last ends at last.
  const std::size_t runs = 1 + (last > largeFirst ? (last - largeFirst + kLarge - 1) / kLarge : 0);
  auto bound = [&](std::size_t i) -> std::uintptr_t {
    if (i == 0) return first;
    if (i >= runs) return last;
    const std::uintptr_t b = largeFirst + (i - 1) * kLarge;
    return b < first ? first : b > last ? last : b;
  };
  ParallelFor(runs, 4, [&](std::size_t aBegin, std::size_t aEnd, std::size_t) {
    const std::uintptr_t from = bound(aBegin), to = bound(aEnd);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
  });
}

namespace {

constexpr std::size_t kLargePage = std::size_t{1} << 21;
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;

std::size_t MappedLength(std::size_t aBytes) { return (aBytes + kLargePage - 1) & ~(kLargePage - 1); }

}  // namespace

void (*ZeroedAllocationProbe)() = nullptr;

void* AllocateZeroed(std::size_t aBytes) {
  if (ZeroedAllocationProbe != nullptr) ZeroedAllocationProbe();
  if (aBytes < kMappedFrom) {
    void* p = std::calloc(aBytes ? aBytes : 1, 1);
    if (!p) throw std::bad_alloc();
    return p;
  }
  // Map one large page more than needed and cut the ends off, so that the block starts on one.
  const std::size_t length = MappedLength(aBytes);
  if (length < aBytes || length + kLargePage < length) throw std::bad_alloc();
  void* raw = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (begin + kLargePage - 1) & ~(kLargePage - 1);
  if (aligned > begin) munmap(raw, aligned - begin);
  const std::uintptr_t tail = aligned + length, end = begin + length + kLargePage;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void FreeZeroed(void* aData, std::size_t aBytes) noexcept {
  if (!aData) return;
  if (aBytes < kMappedFrom)
    std::free(aData);
  else
    munmap(aData, MappedLength(aBytes));
}

TBackgroundFault::TBackgroundFault(void* aData, std::size_t aBytes) {
  if (aData == nullptr || aBytes < (std::size_t{4} << 20) || UsableProcessorCount() < 2) return;
  constexpr std::uintptr_t kPage = 4096;
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(aData);
  const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1), last = (begin + aBytes) & ~(kPage - 1);
  try {
    FThread = std::thread([first, last] {
      // Pages the decoder has reached already are passed over; no byte is written here.
      madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
    });
  } catch (const std::system_error&) {
    // No thread: the decoder meets the pages itself.
  }
}

TBackgroundFault::~TBackgroundFault() {
  if (FThread.joinable()) FThread.join();
}
