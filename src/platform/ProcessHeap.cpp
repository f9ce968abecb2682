#include "platform/ProcessHeap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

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
constexpr int32_t kMmapThreshold = static_cast<int32_t>(kHeapMappedBlockBytes);
constexpr int32_t kTrimThreshold = 64 << 20;
constexpr int32_t kTopPad = 16 << 20;

}  // namespace

void AdviseLargePages(void* aBlock, std::size_t aBytes) noexcept {
  if (aBlock == nullptr || aBytes < kHeapMappedBlockBytes) return;
  // glibc marks a chunk it mapped on its own in the size word before the block (IS_MMAPPED); a big
  // block the heap had free already is not the system's fresh memory.
  std::size_t sizeWord = 0;
  std::memcpy(&sizeWord, static_cast<const char*>(aBlock) - sizeof sizeWord, sizeof sizeWord);
  if ((sizeWord & 2) == 0) return;
  constexpr std::uintptr_t kLarge = std::uintptr_t{1} << 21;
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(aBlock);
  const std::uintptr_t first = (begin + kLarge - 1) & ~(kLarge - 1), last = (begin + aBytes) & ~(kLarge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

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

namespace {

// The requests of ReturnFreeMemoryLater. A thread is started for them when none runs and no hold
// keeps them; it ends once none is left, so that no thread and its stack stay for a rare release.
struct TLaterReturns {
  std::mutex Lock;
  std::condition_variable Done;
  uint64_t Asked = 0;     // requests so far
  uint64_t Answered = 0;  // requests a finished walk covered
  bool Running = false;
  int32_t Holds = 0;
  bool Fail = false;
  bool SaidFailure = false;
  std::thread::id Last;
};

// Never destroyed: a detached walker may still run while the process ends.
TLaterReturns& Later() {
  static TLaterReturns* later = new TLaterReturns;
  return *later;
}

void Walk(TLaterReturns& r) {
  std::unique_lock<std::mutex> lock(r.Lock);
  while (r.Answered < r.Asked) {
    const uint64_t covered = r.Asked;
    lock.unlock();
    ReturnFreeMemory();
    lock.lock();
    r.Answered = covered;
  }
  r.Running = false;
  r.Done.notify_all();
}

// Starts the walker for the waiting requests, with the lock held; the caller walks where it cannot.
void StartWalker(TLaterReturns& r, std::unique_lock<std::mutex>& aLock) {
  if (r.Running || r.Holds > 0 || r.Answered == r.Asked) return;
  r.Running = true;
  try {
    if (r.Fail) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    std::thread([&r] { Walk(r); }).detach();
  } catch (const std::system_error&) {
    if (!r.SaidFailure)
      std::fprintf(stderr,
                   "The heap's free pages go back on the thread that frees them: no thread could be "
                   "started for it.\n");
    r.SaidFailure = true;
    aLock.unlock();
    Walk(r);
    aLock.lock();
  }
}

}  // namespace

bool ReturnFreeMemory() {
  gReturns.fetch_add(1, std::memory_order_relaxed);
  {
    TLaterReturns& r = Later();
    std::lock_guard<std::mutex> guard(r.Lock);
    r.Last = std::this_thread::get_id();
  }
  // Every arena's free pages, not only the top of the main heap's (a trim threshold does only that).
  return malloc_trim(0) != 0;
}

uint64_t ReturnFreeMemoryCount() { return gReturns.load(std::memory_order_relaxed); }

void ReturnFreeMemoryLater() {
  TLaterReturns& r = Later();
  std::unique_lock<std::mutex> lock(r.Lock);
  ++r.Asked;
  StartWalker(r, lock);
}

TFreeMemoryHold::TFreeMemoryHold() {
  TLaterReturns& r = Later();
  std::lock_guard<std::mutex> guard(r.Lock);
  ++r.Holds;
}

TFreeMemoryHold::~TFreeMemoryHold() {
  TLaterReturns& r = Later();
  std::unique_lock<std::mutex> lock(r.Lock);
  --r.Holds;
  StartWalker(r, lock);
}

void AwaitFreeMemoryReturns() {
  TLaterReturns& r = Later();
  std::unique_lock<std::mutex> lock(r.Lock);
  const uint64_t asked = r.Asked;
  r.Done.wait(lock, [&r, asked] { return r.Answered >= asked || (!r.Running && r.Holds > 0); });
}

uint64_t FreeMemoryReturnsAsked() {
  TLaterReturns& r = Later();
  std::lock_guard<std::mutex> guard(r.Lock);
  return r.Asked;
}

std::thread::id LastFreeMemoryReturnThread() {
  TLaterReturns& r = Later();
  std::lock_guard<std::mutex> guard(r.Lock);
  return r.Last;
}

void FailFreeMemoryThread(bool aFail) {
  TLaterReturns& r = Later();
  std::lock_guard<std::mutex> guard(r.Lock);
  r.Fail = aFail;
}
