// Tests: tests/model/SplitBudgetTest.cpp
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

int64_t SplitHelperFacesInHand(int64_t aFaces, int32_t aHelpers) {
  return std::min(std::max<int64_t>(aFaces, 0) / (std::max(aHelpers, 1) + 1), kSplitHelperFacesInHand);
}

uint64_t SplitHelperMemory(int64_t aPixels, int64_t aFacesInHand) {
  return kSplitHelperFixedMemory + kSplitHelperBytesPerPixel * static_cast<uint64_t>(std::max<int64_t>(aPixels, 0)) +
         kSplitHelperBytesPerFace * static_cast<uint64_t>(std::max<int64_t>(aFacesInHand, 0));
}

uint64_t SplitHelperAddressSpace(int64_t aPixels, int64_t aFacesInHand) {
  return SplitHelperMemory(aPixels, aFacesInHand) + kSplitHelperFixedAddress;
}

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
  // What each of n helpers takes: the more share the pass, the fewer faces each has in hand.
  auto eachMemory = [&b](int64_t n) {
    return SplitHelperMemory(b.Pixels, SplitHelperFacesInHand(b.Faces, static_cast<int32_t>(n)));
  };
  auto eachAddress = [&b](int64_t n) {
    return SplitHelperAddressSpace(b.Pixels, SplitHelperFacesInHand(b.Faces, static_cast<int32_t>(n)));
  };
  // The most of the wanted helpers that aRoom holds with aKept left over. What running helpers hold is in
  // use already: it counts as room for them.
  const int64_t running = std::max(b.Running, 0);
  auto fit = [wanted, running](uint64_t aRoom, const auto& aEach, uint64_t aKept) -> int64_t {
    if (aRoom == UINT64_MAX) return wanted;
    const uint64_t room = aRoom + static_cast<uint64_t>(running) * aEach(running);
    int64_t n = wanted;
    while (n > 0 && !Holds(room, static_cast<uint64_t>(n) * aEach(n), aKept)) --n;
    return n;
  };
  int64_t byMemory = fit(b.MemoryRoom, eachMemory, kSplitMemoryReserve);
  int64_t byAddress = fit(b.AddressRoom, eachAddress, kSplitAddressReserve);
  // Once counted, the rest of the program takes its reserve with its first frames: the count stands while
  // one helper's cost is left free, and rises only with the reserve and one helper's cost to spare. Where
  // it falls, each helper is reckoned at what it takes now, so that it falls by one a reading where the
  // room is gone; to rise, at the most one can take (the largest share).
  if (b.Last >= 0) {
    const int64_t now = std::max<int64_t>(running, 1);
    const uint64_t memoryNow = eachMemory(now), addressNow = eachAddress(now);
    auto asNow = [](uint64_t aEach) { return [aEach](int64_t) { return aEach; }; };
    byMemory = std::max(std::min<int64_t>(fit(b.MemoryRoom, asNow(memoryNow), memoryNow), b.Last),
                        fit(b.MemoryRoom, eachMemory, kSplitMemoryReserve + eachMemory(1)));
    byAddress = std::max(std::min<int64_t>(fit(b.AddressRoom, asNow(addressNow), addressNow), b.Last),
                         fit(b.AddressRoom, eachAddress, kSplitAddressReserve + eachAddress(1)));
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

bool SplitHelperFits(uint64_t aMemoryRoom, uint64_t aAddressRoom, int64_t aPixels, int64_t aFaces) {
  const int64_t inHand = SplitHelperFacesInHand(aFaces, 1);
  return Holds(aMemoryRoom, SplitHelperMemory(aPixels, inHand), kSplitMemoryReserve) &&
         Holds(aAddressRoom, SplitHelperAddressSpace(aPixels, inHand), kSplitAddressReserve);
}

int32_t SplitHelpersToStartAtOnce(const TSplitBudget& b, int32_t aCount) {
  const int64_t more = static_cast<int64_t>(aCount) - std::max(b.Running, 0);
  if (more <= 1) return static_cast<int32_t>(std::max<int64_t>(more, 0));
  auto ample = [more](uint64_t aRoom, uint64_t aEach, uint64_t aKept) {
    return aRoom == UINT64_MAX || aRoom / 2 >= aKept / 2 + static_cast<uint64_t>(more) * aEach;
  };
  const int64_t inHand = SplitHelperFacesInHand(b.Faces, aCount);
  return ample(b.MemoryRoom, SplitHelperMemory(b.Pixels, inHand), kSplitMemoryReserve) &&
                 ample(b.AddressRoom, SplitHelperAddressSpace(b.Pixels, inHand), kSplitAddressReserve)
             ? static_cast<int32_t>(more)
             : 1;
}
