/*
 * Replaces the program's plain operator new and delete with malloc and free, so that a chosen
 * allocation can be made to throw. A guard object sets a per-thread countdown and installs a probe
 * for pixel blocks; operator new and the probe both feed that countdown. A driver loop repeats an
 * operation with the failure one allocation later each time. The state is one set per thread, so
 * guards must not be nested.
 */
#include "common/AllocationFailure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "platform/FillMemory.h"

namespace {

// Allocations of this thread left before the failing one (0: none armed).
thread_local int64_t tCountdown = 0;
thread_local TAllocations tKind = TAllocations::All;
thread_local bool tHappened = false;

void Count() {
  // With a countdown of 3, two calls pass and the third reaches 0 and throws; at 0 the first test
  // stops further counting.
  if (tCountdown > 0 && --tCountdown == 0) {
    tHappened = true;
    throw std::bad_alloc();
  }
}

void CountPixelBlock() { Count(); }

void* Allocate(std::size_t aBytes) {
  if (tKind == TAllocations::All) Count();
  // malloc(0) may return null, which would pass for exhausted memory, so one byte is asked for.
  if (void* p = std::malloc(aBytes != 0 ? aBytes : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

// The global allocation functions of the binary. The aligned forms keep the library's own.
void* operator new(std::size_t aBytes) { return Allocate(aBytes); }
void* operator new[](std::size_t aBytes) { return Allocate(aBytes); }
// An armed failure ends here as nullptr, so a run can have Happened set without Raised.
void* operator new(std::size_t aBytes, const std::nothrow_t&) noexcept {
  try {
    return Allocate(aBytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t aBytes, const std::nothrow_t& aTag) noexcept { return operator new(aBytes, aTag); }
void operator delete(void* aData) noexcept { std::free(aData); }
void operator delete[](void* aData) noexcept { std::free(aData); }
void operator delete(void* aData, std::size_t) noexcept { std::free(aData); }
void operator delete[](void* aData, std::size_t) noexcept { std::free(aData); }
void operator delete(void* aData, const std::nothrow_t&) noexcept { std::free(aData); }
void operator delete[](void* aData, const std::nothrow_t&) noexcept { std::free(aData); }

TAllocationFailure::TAllocationFailure(int64_t aNth, TAllocations aKind) {
  tKind = aKind;
  tHappened = false;
  tCountdown = aNth;
  ZeroedAllocationProbe = CountPixelBlock;
}

TAllocationFailure::~TAllocationFailure() {
  tCountdown = 0;
  ZeroedAllocationProbe = nullptr;
}

bool TAllocationFailure::Happened() const { return tHappened; }

int64_t FailEachAllocation(const std::function<void()>& aSetup, const std::function<void()>& aOperation,
                           const std::function<void(const TFailedRun&)>& aCheck, TAllocations aKind, int64_t aMaxRuns) {
  for (int64_t nth = 1; nth <= aMaxRuns; ++nth) {
    aSetup();
    TFailedRun run{nth, false, false};
    {
      TAllocationFailure failure(nth, aKind);
      try {
        aOperation();
      } catch (const std::bad_alloc&) {
        run.Raised = true;
      }
      run.Happened = failure.Happened();
    }
    // Called after the guard's scope, so the check's own allocations cannot fail.
    aCheck(run);
    // An operation with two allocations fails in runs 1 and 2, completes in run 3, and gives 2.
    if (!run.Happened) return nth - 1;
    if (testing::Test::HasFatalFailure()) return nth;
  }
  ADD_FAILURE() << "the operation still allocates after " << aMaxRuns << " failed allocations";
  return aMaxRuns;
}
