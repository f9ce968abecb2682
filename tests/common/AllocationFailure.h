#pragma once
// Allocations that fail on request, for tests of what an operation leaves when memory runs out. A test
// binary that links rv_failalloc gets a global operator new that counts the calling thread's allocations
// while a failure is armed; the platform's pixel blocks (AllocateZeroed) count too. The allocation the
// failure names raises std::bad_alloc; the ones before and after it succeed. Other threads are left
// alone, so a split job's helpers never fail.
#include <cstdint>
#include <functional>

// What the allocations counted are.
enum class TAllocations {
  All,         // operator new and the pixel blocks
  PixelBlocks  // the pixel blocks only (for code that runs the toolkit's own loops meanwhile)
};

// Arms the failure of the aNth allocation of this thread from now on (1: the next); the destructor
// disarms it.
class TAllocationFailure {
 public:
  explicit TAllocationFailure(int64_t aNth, TAllocations aKind = TAllocations::All);
  ~TAllocationFailure();
  TAllocationFailure(const TAllocationFailure&) = delete;
  TAllocationFailure& operator=(const TAllocationFailure&) = delete;
  // Whether the failing allocation was reached.
  bool Happened() const;
};

// One run of FailEachAllocation: which allocation failed, whether the run reached it, and whether
// std::bad_alloc came out of the operation.
struct TFailedRun {
  int64_t Nth;
  bool Happened;
  bool Raised;
};

// Runs aOperation again and again with its 1st, 2nd, ... allocation failing, each time after aSetup
// (which allocates freely) and followed by aCheck, until a run no longer reaches its failure (the
// operation allocates no more than that). Returns the number of runs that met a failure; a run that
// raises anything but std::bad_alloc, or more than aMaxRuns runs, fail the test.
int64_t FailEachAllocation(const std::function<void()>& aSetup, const std::function<void()>& aOperation,
                           const std::function<void(const TFailedRun&)>& aCheck, TAllocations aKind = TAllocations::All,
                           int64_t aMaxRuns = 100000);
