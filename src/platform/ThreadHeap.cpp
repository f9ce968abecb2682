#include "platform/ThreadHeap.h"

#include <dlfcn.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/ProcessHeap.h"
#include "platform/ThreadHeapTable.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RV_OWN_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define RV_OWN_BLOCKS 0
#endif
#endif
#ifndef RV_OWN_BLOCKS
#define RV_OWN_BLOCKS 1
#endif
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

// A block's mapping: a page holding its head (the owner, the mapping's length), then the block.
struct TOwner {
  std::mutex Lock;
  struct TKept {
    char* Map;
    size_t Length;
  };
  static constexpr int kKeptMax = 64;
  TKept Kept[kKeptMax];
  int KeptCount = 0;
  size_t KeptBytes = 0;
  size_t Live = 0;  // blocks in use
  bool Ended = false;
  bool FromHeap = false;  // a big block of its thread's came from the heap
};

namespace {

struct THead {
  TOwner* Owner;
  size_t Length;
};

thread_local TOwner* tOwner = nullptr;
std::atomic<size_t> gMapped{0};
std::atomic<uint64_t> gMapsMade{0};
std::atomic<bool> gFailMaps{false};

size_t PageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

// Set up before any code runs and never torn down (blocks are freed until the process's last moment),
// and not from the heap, whose big blocks it would own.
constinit TOwnBlockTable gTable;
TOwnBlockTable& Table() { return gTable; }

// The mapping of an owned block, or null for any other (nothing at the pointer or before it is read).
char* MappingOf(const void* aBlock) {
  const auto at = reinterpret_cast<uintptr_t>(aBlock);
  if (at == 0 || (at & (PageSize() - 1)) != 0 || !Table().Holds(at)) return nullptr;
  return static_cast<char*>(const_cast<void*>(aBlock)) - PageSize();
}

THead& HeadOf(char* aMap) { return *reinterpret_cast<THead*>(aMap); }

void* BlockIn(char* aMap, size_t aLength, TOwner* aOwner) {
  HeadOf(aMap) = {aOwner, aLength};
  return aMap + PageSize();
}

size_t LengthFor(size_t aSize) {
  const size_t page = PageSize();
  return page + ((aSize + page - 1) & ~(page - 1));
}

void Unmap(char* aMap, size_t aLength) {
  Table().Remove(reinterpret_cast<uintptr_t>(aMap + PageSize()));
  munmap(aMap, aLength);
  gMapped.fetch_sub(aLength, std::memory_order_relaxed);
}

// Gives back the tail of a mapping past aLength (a shrink in place never moves).
void CutTo(char* aMap, size_t aHad, size_t aLength) {
  if (aLength >= aHad) return;
  if (mremap(aMap, aHad, aLength, 0) == MAP_FAILED) return;
  gMapped.fetch_sub(aHad - aLength, std::memory_order_relaxed);
  HeadOf(aMap).Length = aLength;
}

// A block of aSize bytes aligned to aAlign for this thread's owner: one it kept, or a new mapping;
// null where neither can be had (the caller takes it from the heap).
[[maybe_unused]] void* TakeOwned(TOwner* aOwner, size_t aSize, size_t aAlign, bool* aReused = nullptr) {
  if (aAlign > PageSize() || aSize > SIZE_MAX / 2) {
    std::lock_guard<std::mutex> guard(aOwner->Lock);
    aOwner->FromHeap = true;
    return nullptr;
  }
  const size_t need = LengthFor(aSize);
  {
    TOwner::TKept kept{nullptr, 0};
    {
      std::lock_guard<std::mutex> guard(aOwner->Lock);
      int best = -1;
      for (int k = 0; k < aOwner->KeptCount; ++k) {
        const size_t length = aOwner->Kept[k].Length;
        if (length >= need && (best < 0 || length < aOwner->Kept[best].Length)) best = k;
      }
      if (best >= 0) {
        kept = aOwner->Kept[best];
        aOwner->Kept[best] = aOwner->Kept[--aOwner->KeptCount];
        aOwner->KeptBytes -= kept.Length;
        ++aOwner->Live;
      }
    }
    if (kept.Map != nullptr) {
      if (aReused != nullptr) *aReused = true;
      CutTo(kept.Map, kept.Length, need);
      return kept.Map + PageSize();
    }
  }
  void* map = gFailMaps.load(std::memory_order_relaxed)
                  ? MAP_FAILED
                  : mmap(nullptr, need, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map != MAP_FAILED && !Table().Insert(reinterpret_cast<uintptr_t>(map) + PageSize())) {
    munmap(map, need);
    map = MAP_FAILED;
  }
  if (map == MAP_FAILED) {
    std::lock_guard<std::mutex> guard(aOwner->Lock);
    aOwner->FromHeap = true;
    return nullptr;
  }
  gMapped.fetch_add(need, std::memory_order_relaxed);
  gMapsMade.fetch_add(1, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> guard(aOwner->Lock);
    ++aOwner->Live;
  }
  return BlockIn(static_cast<char*>(map), need, aOwner);
}

// Frees an owned block: kept for its owner's next block while the owner lives and has room, else
// unmapped. The last block of an ended owner takes the owner with it.
[[maybe_unused]] void GiveOwned(char* aMap) {
  const THead head = HeadOf(aMap);
  TOwner* owner = head.Owner;
  bool kept = false, last = false;
  {
    std::lock_guard<std::mutex> guard(owner->Lock);
    --owner->Live;
    if (!owner->Ended && owner->KeptCount < TOwner::kKeptMax && owner->KeptBytes + head.Length <= kOwnBlockCache) {
      owner->Kept[owner->KeptCount++] = {aMap, head.Length};
      owner->KeptBytes += head.Length;
      kept = true;
    }
    last = owner->Ended && owner->Live == 0;
  }
  if (!kept) Unmap(aMap, head.Length);
  if (last) delete owner;
}

// An owned block resized to aSize (kOwnBlockFrom or more) by mremap, moved where it cannot grow in place;
// null where no mapping can be had (the block stays as it was).
[[maybe_unused]] void* Resize(char* aMap, size_t aSize) {
  const size_t had = HeadOf(aMap).Length, need = LengthFor(aSize);
  if (need == had) return aMap + PageSize();
  if (need < had) {
    CutTo(aMap, had, need);
    return aMap + PageSize();
  }
  void* moved = gFailMaps.load(std::memory_order_relaxed) ? MAP_FAILED : mremap(aMap, had, need, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) return nullptr;
  auto* map = static_cast<char*>(moved);
  gMapped.fetch_add(need - had, std::memory_order_relaxed);
  HeadOf(map).Length = need;
  if (map != aMap) {
    // The new address takes the old one's place in the table, which therefore has room.
    Table().Remove(reinterpret_cast<uintptr_t>(aMap + PageSize()));
    Table().Insert(reinterpret_cast<uintptr_t>(map + PageSize()));
  }
  return map + PageSize();
}

}  // namespace

TOwnBlocks::TOwnBlocks() : F(nullptr) {
  if (!OwnBlocksBuilt() || tOwner != nullptr) return;
  F = new TOwner;
  tOwner = F;
}

TOwnBlocks::~TOwnBlocks() {
  if (F == nullptr) return;
  tOwner = nullptr;
  TOwner::TKept kept[TOwner::kKeptMax];
  int count = 0;
  bool last = false;
  {
    std::lock_guard<std::mutex> guard(F->Lock);
    F->Ended = true;
    count = F->KeptCount;
    std::copy(F->Kept, F->Kept + count, kept);
    F->KeptCount = 0;
    F->KeptBytes = 0;
    last = F->Live == 0;
  }
  for (int k = 0; k < count; ++k) Unmap(kept[k].Map, kept[k].Length);
  if (last) delete F;
}

bool TOwnBlocks::TookFromHeap() const {
  if (F == nullptr) return true;
  std::lock_guard<std::mutex> guard(F->Lock);
  return F->FromHeap;
}

// valgrind, as the sanitizers, puts its own allocator in place of every one of these entry points.
bool OwnBlocksBuilt() {
  static const bool built = RV_OWN_BLOCKS != 0 && RUNNING_ON_VALGRIND == 0;
  return built;
}
size_t OwnBlockBytesMapped() { return gMapped.load(std::memory_order_relaxed); }
bool IsOwnBlock(const void* aBlock) { return MappingOf(aBlock) != nullptr; }
uint64_t OwnBlockMapsMade() { return gMapsMade.load(std::memory_order_relaxed); }
void FailOwnBlockMaps(bool aFail) { gFailMaps.store(aFail, std::memory_order_relaxed); }

#if RV_OWN_BLOCKS
// The allocator's entry points: an owning thread's big blocks are mapped here, everything else is the
// C library's. glibc's internal calls come through these too, as they do for any replacement, and
// every call that takes a block is here, so the C library never sees an owned one.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_memalign(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

namespace {
using TUsableSize = size_t (*)(void*);
size_t LibcUsableSize(void* aBlock) {
  static std::atomic<TUsableSize> usable{nullptr};
  TUsableSize f = usable.load(std::memory_order_acquire);
  if (f == nullptr) {
    f = reinterpret_cast<TUsableSize>(dlsym(RTLD_NEXT, "malloc_usable_size"));
    usable.store(f, std::memory_order_release);
  }
  return f != nullptr ? f(aBlock) : 0;
}
}  // namespace

void* malloc(size_t aSize) {
  if (tOwner != nullptr && aSize >= kOwnBlockFrom)
    if (void* block = TakeOwned(tOwner, aSize, 16)) return block;
  void* block = __libc_malloc(aSize);
  AdviseLargePages(block, aSize);
  return block;
}

void* calloc(size_t aCount, size_t aSize) {
  size_t bytes = 0;
  const bool overflows = __builtin_mul_overflow(aCount, aSize, &bytes);
  if (tOwner != nullptr && !overflows && bytes >= kOwnBlockFrom) {
    bool reused = false;
    if (void* block = TakeOwned(tOwner, bytes, 16, &reused)) {
      // A kept mapping holds its last block's bytes; a new one reads zero untouched.
      if (reused) std::memset(block, 0, bytes);
      return block;
    }
  }
  void* block = __libc_calloc(aCount, aSize);
  if (!overflows) AdviseLargePages(block, bytes);
  return block;
}

void* memalign(size_t aAlign, size_t aSize) {
  if (tOwner != nullptr && aSize >= kOwnBlockFrom && aAlign != 0 && (aAlign & (aAlign - 1)) == 0)
    if (void* block = TakeOwned(tOwner, aSize, aAlign)) return block;
  void* block = __libc_memalign(aAlign, aSize);
  AdviseLargePages(block, aSize);
  return block;
}

void* aligned_alloc(size_t aAlign, size_t aSize) { return memalign(aAlign, aSize); }

void* valloc(size_t aSize) { return memalign(PageSize(), aSize); }

void* pvalloc(size_t aSize) {
  const size_t page = PageSize();
  if (aSize > SIZE_MAX - page) {
    errno = ENOMEM;
    return nullptr;
  }
  return memalign(page, (aSize + page - 1) & ~(page - 1));
}

int posix_memalign(void** aBlock, size_t aAlign, size_t aSize) {
  if (aAlign == 0 || aAlign % sizeof(void*) != 0 || (aAlign & (aAlign - 1)) != 0) return EINVAL;
  void* block = memalign(aAlign, aSize);
  if (block == nullptr) return ENOMEM;
  *aBlock = block;
  return 0;
}

void free(void* aBlock) {
  if (char* map = MappingOf(aBlock)) {
    GiveOwned(map);
    return;
  }
  __libc_free(aBlock);
}

void* realloc(void* aBlock, size_t aSize) {
  if (aBlock == nullptr) return malloc(aSize);
  char* map = MappingOf(aBlock);
  if (map == nullptr) {
    // A heap block growing big on an owning thread becomes one of its own.
    if (tOwner == nullptr || aSize < kOwnBlockFrom) return __libc_realloc(aBlock, aSize);
    void* moved = TakeOwned(tOwner, aSize, 16);
    if (moved == nullptr) return __libc_realloc(aBlock, aSize);
    const size_t had = LibcUsableSize(aBlock);
    std::memcpy(moved, aBlock, had < aSize ? had : aSize);
    __libc_free(aBlock);
    return moved;
  }
  if (aSize == 0) {
    GiveOwned(map);
    return nullptr;
  }
  const size_t room = HeadOf(map).Length - PageSize();
  if (aSize >= kOwnBlockFrom) {
    if (void* resized = Resize(map, aSize)) return resized;
  }
  // Shrunk below the owned size, or no mapping for the growth: a block of the heap's.
  if (aSize >= kOwnBlockFrom && tOwner != nullptr) {
    std::lock_guard<std::mutex> guard(tOwner->Lock);
    tOwner->FromHeap = true;
  }
  void* moved = __libc_malloc(aSize);
  if (moved == nullptr) return nullptr;  // the old block stays, as realloc's contract says
  std::memcpy(moved, aBlock, aSize < room ? aSize : room);
  GiveOwned(map);
  return moved;
}

void* reallocarray(void* aBlock, size_t aCount, size_t aSize) {
  size_t bytes = 0;
  if (__builtin_mul_overflow(aCount, aSize, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(aBlock, bytes);
}

size_t malloc_usable_size(void* aBlock) {
  if (char* map = MappingOf(aBlock)) return HeadOf(map).Length - PageSize();
  return LibcUsableSize(aBlock);
}
}
#endif
