// Tests: tests/model/SplitBudgetTest.cpp
#include "model/OpglModelSplitBudget.h"

#include <algorithm>

namespace {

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
  const auto processors = static_cast<int32_t>(std::min<uint32_t>(b.Processors, INT32_MAX));
  const int32_t byProcessors = processors < 2 ? 0 : std::min(kSplitMostByProcessors, std::max(1, processors / 2 - 1));
  const int64_t wanted = b.Asked > 0 ? std::min({b.Asked, kSplitMostAsked, std::max(processors, 1)}) : byProcessors;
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
  // one helper's cost (at the share it has now) is left free, and rises only with the reserve and one
  // helper's cost to spare (at the largest share). With less free it falls to the first reading's count
  // at once: one helper fewer a reading would leave the rest for the next, a pass or more later.
  // Helpers still to start (a count given while fewer run) start only while one helper's cost stays free.
  if (b.Last >= 0) {
    const int64_t now = std::max<int64_t>(running, 1);
    auto settled = [&b, &fit](uint64_t aRoom, uint64_t aNow, int64_t aFirst, const auto& aEach, uint64_t aKept) {
      if (aRoom != UINT64_MAX && aRoom < aNow) return std::min<int64_t>(aFirst, b.Last);
      const int64_t stands = std::min<int64_t>(fit(
                                                   aRoom, [aNow](int64_t) { return aNow; }, aNow),
                                               b.Last);
      return std::max(stands, fit(aRoom, aEach, aKept + aEach(1)));
    };
    byMemory = settled(b.MemoryRoom, eachMemory(now), byMemory, eachMemory, kSplitMemoryReserve);
    byAddress = settled(b.AddressRoom, eachAddress(now), byAddress, eachAddress, kSplitAddressReserve);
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
