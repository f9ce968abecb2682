#include "platform/FillMemory.h"

#include <sys/mman.h>

#include <cstdint>

void PrepareForFill(const void* aData, std::size_t aBytes) {
  if (aData == nullptr || aBytes < (std::size_t{64} << 10)) return;
  constexpr std::uintptr_t kPage = 4096, kLarge = std::uintptr_t{1} << 21;
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(aData), end = begin + aBytes;
  const std::uintptr_t largeFirst = (begin + kLarge - 1) & ~(kLarge - 1), largeLast = end & ~(kLarge - 1);
  if (largeLast > largeFirst) madvise(reinterpret_cast<void*>(largeFirst), largeLast - largeFirst, MADV_HUGEPAGE);
  const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1), last = end & ~(kPage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}
