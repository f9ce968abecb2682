// A block grown from 256 kB to 8 MB a page at a time (realloc every 4 kB, its bytes touched), on a plain
// thread and on a thread that owns its big blocks (platform/ThreadHeap.h), as a helper context's
// rasteriser may grow a vertex store. Prints "plain thread ms X" and "owning thread ms Y" (the median
// of RUNS runs, default 5).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/ThreadHeap.h"

namespace {

double GrowMs() {
  const auto start = std::chrono::steady_clock::now();
  size_t size = 256 << 10;
  auto* p = static_cast<char*>(std::malloc(size));
  std::memset(p, 1, size);
  for (; size < (8 << 20); size += 4096) {
    auto* q = static_cast<char*>(std::realloc(p, size + 4096));
    if (q == nullptr) {
      std::free(p);
      return -1;
    }
    p = q;
    std::memset(p + size, 1, 4096);
  }
  std::free(p);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> aMs) {
  std::sort(aMs.begin(), aMs.end());
  return aMs[aMs.size() / 2];
}

}  // namespace

int main() {
  const char* runsText = std::getenv("RUNS");
  const int runs = std::max(1, runsText != nullptr ? std::atoi(runsText) : 5);
  std::vector<double> plain, owning;
  for (int r = 0; r < runs; ++r) {
    std::thread([&plain] { plain.push_back(GrowMs()); }).join();
    std::thread([&owning] {
      const TOwnBlocks own;
      owning.push_back(GrowMs());
    }).join();
  }
  std::printf("plain thread ms %.1f\nowning thread ms %.1f\n", Median(plain), Median(owning));
  return 0;
}
