#include "platform/ProcessHeap.h"

#include <malloc.h>

#include <atomic>
#include <mutex>

namespace {

std::once_flag gOnce;
std::atomic<bool> gConfigured{false};
TProcessHeapSettings gSettings;
std::atomic<uint64_t> gReturns{0};

// glibc gives each thread that meets a busy arena one of its own, up to 8 per processor, and every arena
// reserves 64 MB of address space: 24 threads at start-up (ours, Qt's, 8 of Mesa's rasteriser) reserved
// 2.19 GB for 155 MB resident; with 1/2/4/8 arenas the start took 603/669/791/1078 MB. Arenas only spare
// threads that allocate at the same time from waiting on one lock. The threads that do: the window's
// drawing thread and the split draw's helper contexts (at most 3), whose software rasteriser takes and
// frees vertex memory with every batch. ParallelFor's parts (relief build, normals, readers) take their
// buffers before or once per part, never in their loops. So one arena per drawing thread.
constexpr int32_t kArenaMax = 4;

// A software rasteriser takes and frees the memory of the vertices it shades with every draw. Given
// back to the kernel each time (glibc trims the heap's top and maps bigger blocks on their own), it
// is faulted in again with every draw, which on a big model costs more than the drawing: freed memory
// stays in the heap for the next draw.
constexpr int32_t kMmapThreshold = 32 << 20;
constexpr int32_t kTrimThreshold = 64 << 20;
constexpr int32_t kTopPad = 16 << 20;

}  // namespace

void ConfigureProcessHeap() {
  std::call_once(gOnce, [] {
    mallopt(M_ARENA_MAX, kArenaMax);
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_TOP_PAD, kTopPad);
    gSettings = {kArenaMax, kMmapThreshold, kTrimThreshold, kTopPad};
    gConfigured.store(true, std::memory_order_release);
  });
}

bool ProcessHeapConfigured() { return gConfigured.load(std::memory_order_acquire); }

TProcessHeapSettings ProcessHeapSettings() { return ProcessHeapConfigured() ? gSettings : TProcessHeapSettings(); }

bool ReturnFreeMemory() {
  gReturns.fetch_add(1, std::memory_order_relaxed);
  // Every arena's free pages, not only the top of the main heap's (a trim threshold does only that).
  return malloc_trim(0) != 0;
}

uint64_t ReturnFreeMemoryCount() { return gReturns.load(std::memory_order_relaxed); }
