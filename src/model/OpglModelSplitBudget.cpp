#include "model/OpglModelSplitBudget.h"

#include <algorithm>

namespace {

// Most helpers by processors: the rasteriser's threads, shared by every context, want processors too.
constexpr int32_t kMostByProcessors = 3;
constexpr int32_t kMostAsked = 16;

// Whether aRoom holds aCost with aKept left over; written without a sum that could wrap.
bool Holds(uint64_t aRoom, uint64_t aCost, uint64_t aKept) {
  return aRoom == UINT64_MAX || (aRoom >= aKept && aRoom - aKept >= aCost);
}

}  // namespace

uint64_t SplitHelperMemory(int64_t aPixels) {
  return kSplitHelperFixedMemory + kSplitHelperBytesPerPixel * static_cast<uint64_t>(std::max<int64_t>(aPixels, 0));
}

uint64_t SplitHelperAddressSpace(int64_t aPixels) { return SplitHelperMemory(aPixels) + kSplitHelperFixedAddress; }

TSplitBudget ReadSplitBudget(const TSystemRoots& aRoots, uint32_t aAffinity, int64_t aPixels) {
  TSplitBudget b;
  b.Processors = UsableProcessorCount(aRoots, aAffinity);
  b.MemoryRoom = UsableMemoryBytes(aRoots);
  b.AddressRoom = AddressSpaceLeftBytes();
  b.Pixels = std::max<int64_t>(aPixels, 0);
  return b;
}

int32_t SplitHelperCount(const TSplitBudget& b, std::string* aWhy) {
  // By processors: each drawing context (the owner and every helper) wants two, one for its own thread's
  // vertex work and one for the rasteriser's threads it feeds: P / 2 - 1 helpers, an odd one left over.
  // Measured under taskset -c 0-1, one helper on two processors still helps (238 against 324 ms a frame).
  const int32_t byProcessors =
      b.Processors < 2 ? 0 : std::min(kMostByProcessors, std::max(1, static_cast<int32_t>(b.Processors / 2) - 1));
  const int64_t wanted = b.Asked > 0 ? std::min(b.Asked, kMostAsked) : byProcessors;
  // What running helpers hold is in use already: it counts as room for them.
  const uint64_t memory = SplitHelperMemory(b.Pixels), address = SplitHelperAddressSpace(b.Pixels);
  const uint64_t running = static_cast<uint64_t>(std::max(b.Running, 0));
  auto fit = [running](uint64_t aRoom, uint64_t aEach, uint64_t aKept) -> int64_t {
    if (aRoom == UINT64_MAX) return INT32_MAX;
    const uint64_t room = aRoom + running * aEach;
    return room <= aKept ? 0 : static_cast<int64_t>((room - aKept) / aEach);
  };
  int64_t byMemory = fit(b.MemoryRoom, memory, kSplitMemoryReserve);
  int64_t byAddress = fit(b.AddressRoom, address, kSplitAddressReserve);
  // Once counted, the rest of the program takes its reserve with its first frames: the count stands while
  // one helper's cost is left free, and rises only with the reserve and one helper's cost to spare.
  if (b.Last >= 0) {
    byMemory = std::max(std::min<int64_t>(fit(b.MemoryRoom, memory, memory), b.Last),
                        fit(b.MemoryRoom, memory, kSplitMemoryReserve + memory));
    byAddress = std::max(std::min<int64_t>(fit(b.AddressRoom, address, address), b.Last),
                         fit(b.AddressRoom, address, kSplitAddressReserve + address));
  }
  const int64_t count = std::min({wanted, byMemory, byAddress});
  if (aWhy != nullptr) {
    aWhy->clear();
    if (count == 0)
      *aWhy = wanted == 0     ? "the process may run on one processor"
              : byMemory == 0 ? "the memory left holds no helper context"
                              : "the address space left holds no helper context";
  }
  return static_cast<int32_t>(std::max<int64_t>(count, 0));
}

bool SplitHelperFits(uint64_t aMemoryRoom, uint64_t aAddressRoom, int64_t aPixels) {
  return Holds(aMemoryRoom, SplitHelperMemory(aPixels), kSplitMemoryReserve) &&
         Holds(aAddressRoom, SplitHelperAddressSpace(aPixels), kSplitAddressReserve);
}

int32_t SplitHelpersToStartAtOnce(const TSplitBudget& b, int32_t aCount) {
  const int64_t more = static_cast<int64_t>(aCount) - std::max(b.Running, 0);
  if (more <= 1) return static_cast<int32_t>(std::max<int64_t>(more, 0));
  auto ample = [more](uint64_t aRoom, uint64_t aEach, uint64_t aKept) {
    return aRoom == UINT64_MAX || aRoom / 2 >= aKept / 2 + static_cast<uint64_t>(more) * aEach;
  };
  return ample(b.MemoryRoom, SplitHelperMemory(b.Pixels), kSplitMemoryReserve) &&
                 ample(b.AddressRoom, SplitHelperAddressSpace(b.Pixels), kSplitAddressReserve)
             ? static_cast<int32_t>(more)
             : 1;
}
