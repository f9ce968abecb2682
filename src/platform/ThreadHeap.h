#pragma once
// Big blocks of a short-lived thread kept apart from the heap's arenas, so that its memory goes back to
// the system whole when it ends. An arena keeps what a thread freed, and only a trim of every arena
// gives it back; that trim holds each arena's lock while it walks it, the drawing thread's included,
// and hands back pages the drawing thread then faults in again.
//
// A thread that owns its blocks (TOwnBlocks) gets every block of kOwnBlockFrom bytes or more mapped on
// its own. A freed block is kept for the thread's next block, up to kOwnBlockCache bytes (a software
// rasteriser takes and frees its vertex memory with every draw); the rest is unmapped at once. When the
// owner ends, what it keeps is unmapped, and its blocks still in use are unmapped when freed, on
// whatever thread frees them. Where a block cannot be mapped it comes from the heap as any other.
// Under the sanitizers, which replace the allocator, blocks always come from the heap.
#include <cstddef>
#include <cstdint>

inline constexpr size_t kOwnBlockFrom = 256 << 10;
inline constexpr size_t kOwnBlockCache = 48 << 20;

// While one lives on a thread, that thread's big blocks are its own (nesting is not supported).
class TOwnBlocks {
 public:
  TOwnBlocks();
  ~TOwnBlocks();
  TOwnBlocks(const TOwnBlocks&) = delete;
  TOwnBlocks& operator=(const TOwnBlocks&) = delete;
  // Whether a big block of this thread came from the heap (not built, or no mapping to be had): what
  // it freed there stays in an arena until the heap is walked.
  bool TookFromHeap() const;

 private:
  struct TOwner* F;
};

// Whether blocks can be owned in this build (not under the sanitizers).
bool OwnBlocksBuilt();
// For tests: bytes mapped for owned blocks now (in use and kept), and whether a block is an owned one.
size_t OwnBlockBytesMapped();
bool IsOwnBlock(const void* aBlock);
// For tests: while set, no block can be mapped, and owned blocks come from the heap.
void FailOwnBlockMaps(bool aFail);
