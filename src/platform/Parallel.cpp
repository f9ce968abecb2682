#include "platform/Parallel.h"

#include "platform/SystemQueries.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace {
std::atomic<std::size_t> gProcessorsSet{0};  // 0: the machine's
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
  auto run = [&](std::size_t part) {
    try {
      aWork(n * part / parts, n * (part + 1) / parts, part);
    } catch (...) {
      errors[part] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(parts - 1);
  for (std::size_t part = 0; part + 1 < parts; ++part) {
    try {
      threads.emplace_back(run, part);
    } catch (const std::system_error&) {
      run(part);  // no thread to be had: this part runs here
    }
  }
  run(parts - 1);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}
