#include "platform/FillMemory.h"

#include <sys/mman.h>

#include <cstdint>

#include "platform/Parallel.h"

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
