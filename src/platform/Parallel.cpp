// Tests: tests/platform/ProcessHeapTest.cpp tests/modelgl/OpglModelPickComputedTest.cpp
#include "platform/Parallel.h"

#include "platform/SystemQueries.h"

#include <pthread.h>
#include <algorithm>
#include <atomic>
#include <exception>
#include <vector>

namespace {
std::atomic<std::size_t> gProcessorsSet{0};  // 0: the machine's

// A part keeps its data on the heap and calls nothing deep: a small stack, so that the address space the
// parts take does not grow by glibc's default 8 MB (the soft stack limit) for every processor. (glibc
// hands a cached stack of up to four times the size asked for to a new thread; 1 MB keeps 8 MB ones out.)
constexpr std::size_t kPartStackBytes = std::size_t{1} << 20;

struct TPart {
  const std::function<void(std::size_t)>* Run;
  std::size_t Index;
  pthread_t Thread;
};

void* RunPart(void* aPart) {
  const TPart& part = *static_cast<TPart*>(aPart);
  (*part.Run)(part.Index);
  return nullptr;
}

// Starts aPart on a thread of its own; false when no thread is to be had.
bool StartPart(TPart& aPart) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  const bool started = pthread_attr_setstacksize(&attr, kPartStackBytes) == 0 &&
                       pthread_create(&aPart.Thread, &attr, RunPart, &aPart) == 0;
  pthread_attr_destroy(&attr);
  return started;
}
}  // namespace

std::size_t ParallelParts(std::size_t n, std::size_t aGrain) {
  // What this process may run on: its affinity mask and CPU quota, not the whole machine.
  static const std::size_t machine = UsableProcessorCount();
  const std::size_t set = gProcessorsSet.load(std::memory_order_relaxed);
  const std::size_t byGrain = n / std::max<std::size_t>(aGrain, 1);
  return std::clamp<std::size_t>(byGrain, 1, set != 0 ? set : machine);
}

std::size_t SetParallelProcessors(std::size_t aCount) { return gProcessorsSet.exchange(aCount); }

void ParallelFor(std::size_t n, std::size_t aGrain,
                 const std::function<void(std::size_t, std::size_t, std::size_t)>& aWork) {
  if (n == 0) return;
  const std::size_t parts = ParallelParts(n, aGrain);
  if (parts == 1) {
    aWork(0, n, 0);
    return;
  }
  std::vector<std::exception_ptr> errors(parts);
  const std::function<void(std::size_t)> run = [&](std::size_t part) {
    try {
      aWork(n * part / parts, n * (part + 1) / parts, part);
    } catch (...) {
      errors[part] = std::current_exception();
    }
  };
  std::vector<TPart> started(parts - 1);
  std::size_t count = 0;
  for (std::size_t part = 0; part + 1 < parts; ++part) {
    TPart& p = started[count];
    p.Run = &run;
    p.Index = part;
    if (StartPart(p))
      ++count;
    else
      run(part);  // no thread to be had: this part runs here
  }
  run(parts - 1);
  for (std::size_t i = 0; i < count; ++i) pthread_join(started[i].Thread, nullptr);
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}
