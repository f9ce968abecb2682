#include "platform/ThreadHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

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

// A block's mapping: its head (kMagic, the owner) at the start, then glibc's header of a chunk mapped
// on its own (the offset back to the mapping, the size from there with the "mapped" bit), then the
// block. The header is glibc's own format, so malloc_usable_size and realloc of the C library take
// the block as one of theirs; only the head tells it is owned.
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

constexpr uint64_t kMagic = 0x6b636f6c426e774fULL;
constexpr size_t kHead = 16;  // kMagic and the owner
constexpr size_t kChunkHead = 16;
constexpr size_t kMapped = 2;  // glibc's bit for a chunk mapped on its own
constexpr size_t kMaxAlign = 64 << 10;

thread_local TOwner* tOwner = nullptr;
std::atomic<size_t> gMapped{0};
std::atomic<bool> gFailMaps{false};

size_t PageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

size_t FrontFor(size_t aAlign) { return aAlign <= kHead + kChunkHead ? kHead + kChunkHead : aAlign; }

// The mapping of an owned block, or null for any other.
char* MappingOf(const void* aBlock) {
  if (aBlock == nullptr) return nullptr;
  const auto* chunk = reinterpret_cast<const size_t*>(static_cast<const char*>(aBlock) - kChunkHead);
  if ((chunk[1] & kMapped) == 0) return nullptr;  // in an arena: its header says nothing more
  const size_t offset = chunk[0];
  if (offset < kHead || offset > kMaxAlign) return nullptr;
  char* map = const_cast<char*>(reinterpret_cast<const char*>(chunk)) - offset;
  if ((reinterpret_cast<uintptr_t>(map) & (PageSize() - 1)) != 0) return nullptr;
  uint64_t magic = 0;
  std::memcpy(&magic, map, sizeof magic);
  return magic == kMagic ? map : nullptr;
}

size_t LengthOf(const void* aBlock) {
  const auto* chunk = reinterpret_cast<const size_t*>(static_cast<const char*>(aBlock) - kChunkHead);
  return chunk[0] + (chunk[1] & ~size_t{7});
}

// Lays out an owned block in aMap of aLength bytes, aligned to aAlign.
void* Format(char* aMap, size_t aLength, size_t aAlign, TOwner* aOwner) {
  const size_t front = FrontFor(aAlign);
  std::memcpy(aMap, &kMagic, sizeof kMagic);
  std::memcpy(aMap + sizeof kMagic, &aOwner, sizeof aOwner);
  auto* chunk = reinterpret_cast<size_t*>(aMap + front - kChunkHead);
  chunk[0] = front - kChunkHead;
  chunk[1] = (aLength - chunk[0]) | kMapped;
  return aMap + front;
}

// A block of aSize bytes aligned to aAlign for this thread's owner: one it kept, or a new mapping;
// null where neither can be had (the caller takes it from the heap).
[[maybe_unused]] void* TakeOwned(TOwner* aOwner, size_t aSize, size_t aAlign, bool* aReused = nullptr) {
  const size_t page = PageSize();
  const size_t front = FrontFor(aAlign);
  if (aAlign > kMaxAlign || aSize > SIZE_MAX / 2 - front - page) {
    std::lock_guard<std::mutex> guard(aOwner->Lock);
    aOwner->FromHeap = true;
    return nullptr;
  }
  const size_t need = (front + aSize + page - 1) & ~(page - 1);
  {
    std::lock_guard<std::mutex> guard(aOwner->Lock);
    int best = -1;
    for (int k = 0; k < aOwner->KeptCount; ++k) {
      const size_t length = aOwner->Kept[k].Length;
      if (length >= need && length <= 2 * need && (best < 0 || length < aOwner->Kept[best].Length)) best = k;
    }
    if (best >= 0) {
      const TOwner::TKept kept = aOwner->Kept[best];
      aOwner->Kept[best] = aOwner->Kept[--aOwner->KeptCount];
      aOwner->KeptBytes -= kept.Length;
      ++aOwner->Live;
      if (aReused != nullptr) *aReused = true;
      return Format(kept.Map, kept.Length, aAlign, aOwner);
    }
  }
  void* map = gFailMaps.load(std::memory_order_relaxed)
                  ? MAP_FAILED
                  : mmap(nullptr, need, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) {
    std::lock_guard<std::mutex> guard(aOwner->Lock);
    aOwner->FromHeap = true;
    return nullptr;
  }
  gMapped.fetch_add(need, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> guard(aOwner->Lock);
    ++aOwner->Live;
  }
  return Format(static_cast<char*>(map), need, aAlign, aOwner);
}

void Unmap(char* aMap, size_t aLength) {
  munmap(aMap, aLength);
  gMapped.fetch_sub(aLength, std::memory_order_relaxed);
}

// Frees an owned block: kept for its owner's next block while the owner lives and has room, else
// unmapped. The last block of an ended owner takes the owner with it.
[[maybe_unused]] void GiveOwned(char* aMap, void* aBlock) {
  TOwner* owner = nullptr;
  std::memcpy(&owner, aMap + sizeof kMagic, sizeof owner);
  const size_t length = LengthOf(aBlock);
  bool kept = false, last = false;
  {
    std::lock_guard<std::mutex> guard(owner->Lock);
    --owner->Live;
    if (!owner->Ended && owner->KeptCount < TOwner::kKeptMax && owner->KeptBytes + length <= kOwnBlockCache) {
      owner->Kept[owner->KeptCount++] = {aMap, length};
      owner->KeptBytes += length;
      kept = true;
    }
    last = owner->Ended && owner->Live == 0;
  }
  if (!kept) Unmap(aMap, length);
  if (last) delete owner;
}

}  // namespace

TOwnBlocks::TOwnBlocks() : F(nullptr) {
  if (!RV_OWN_BLOCKS || tOwner != nullptr) return;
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

bool OwnBlocksBuilt() { return RV_OWN_BLOCKS != 0; }
size_t OwnBlockBytesMapped() { return gMapped.load(std::memory_order_relaxed); }
bool IsOwnBlock(const void* aBlock) { return MappingOf(aBlock) != nullptr; }
void FailOwnBlockMaps(bool aFail) { gFailMaps.store(aFail, std::memory_order_relaxed); }

#if RV_OWN_BLOCKS
// The allocator's entry points: an owning thread's big blocks are mapped here, everything else is the
// C library's. glibc's internal calls come through these too, as they do for any replacement.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_memalign(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

void* malloc(size_t aSize) {
  if (tOwner != nullptr && aSize >= kOwnBlockFrom)
    if (void* block = TakeOwned(tOwner, aSize, 16)) return block;
  return __libc_malloc(aSize);
}

void* calloc(size_t aCount, size_t aSize) {
  size_t bytes = 0;
  if (tOwner != nullptr && !__builtin_mul_overflow(aCount, aSize, &bytes) && bytes >= kOwnBlockFrom) {
    bool reused = false;
    if (void* block = TakeOwned(tOwner, bytes, 16, &reused)) {
      // A kept mapping holds its last block's bytes; a new one reads zero untouched.
      if (reused) std::memset(block, 0, bytes);
      return block;
    }
  }
  return __libc_calloc(aCount, aSize);
}

void* memalign(size_t aAlign, size_t aSize) {
  if (tOwner != nullptr && aSize >= kOwnBlockFrom && aAlign != 0 && (aAlign & (aAlign - 1)) == 0)
    if (void* block = TakeOwned(tOwner, aSize, aAlign)) return block;
  return __libc_memalign(aAlign, aSize);
}

void* aligned_alloc(size_t aAlign, size_t aSize) { return memalign(aAlign, aSize); }

int posix_memalign(void** aBlock, size_t aAlign, size_t aSize) {
  if (aAlign == 0 || aAlign % sizeof(void*) != 0 || (aAlign & (aAlign - 1)) != 0) return EINVAL;
  void* block = memalign(aAlign, aSize);
  if (block == nullptr) return ENOMEM;
  *aBlock = block;
  return 0;
}

void* realloc(void* aBlock, size_t aSize) {
  if (aBlock == nullptr) return malloc(aSize);
  char* map = MappingOf(aBlock);
  if (map == nullptr) {
    // A heap block growing big on an owning thread becomes one of its own.
    if (tOwner == nullptr || aSize < kOwnBlockFrom) return __libc_realloc(aBlock, aSize);
    void* moved = TakeOwned(tOwner, aSize, 16);
    if (moved == nullptr) return __libc_realloc(aBlock, aSize);
    const size_t had = malloc_usable_size(aBlock);
    std::memcpy(moved, aBlock, had < aSize ? had : aSize);
    __libc_free(aBlock);
    return moved;
  }
  const size_t room = LengthOf(aBlock) - static_cast<size_t>(static_cast<char*>(aBlock) - map);
  if (aSize == 0) {
    GiveOwned(map, aBlock);
    return nullptr;
  }
  if (aSize <= room && aSize >= kOwnBlockFrom) return aBlock;
  void* moved = malloc(aSize);
  if (moved == nullptr) return nullptr;  // the old block stays, as realloc's contract says
  std::memcpy(moved, aBlock, aSize < room ? aSize : room);
  GiveOwned(map, aBlock);
  return moved;
}

void free(void* aBlock) {
  if (char* map = MappingOf(aBlock)) {
    GiveOwned(map, aBlock);
    return;
  }
  __libc_free(aBlock);
}
}
#endif
