#pragma once
// Big blocks of a short-lived thread kept apart from the heap's arenas, so that its memory goes back to
// the system whole when it ends. An arena keeps what a thread freed, and only a trim of every arena
// gives it back; that trim holds each arena's lock while it walks it, the drawing thread's included,
// and hands back pages the drawing thread then faults in again.
//
// Neither glibc's mmap threshold nor its trim can do this for one thread: an arena serves a block of
// any size from its free top before it maps one, and the threshold and the trim are the whole process's.
//
// A thread that owns its blocks (TOwnBlocks) gets every block of kOwnBlockFrom bytes or more mapped on
// its own: a page of our own head, then the block, so blocks are page-aligned, and a table of the
// blocks (not a look before the pointer, which may not be ours to read) tells an owned block from the
// C library's. A freed block is kept for the thread's next block, up to kOwnBlockCache bytes (a
// software rasteriser takes and frees its vertex memory with every draw), cut to the size asked when
// taken again; the rest is unmapped at once. A block grows and shrinks by mremap, in place where the
// address space allows. When the owner ends, what it keeps is unmapped, and its blocks still in use
// are unmapped when freed, on whatever thread frees them. Where a block cannot be mapped (no mapping,
// a full table, an alignment above a page) it comes from the heap as any other.
// Under the sanitizers or valgrind, which replace the allocator, blocks always come from the heap.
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

// Whether blocks can be owned in this process (not under the sanitizers or valgrind).
bool OwnBlocksBuilt();
// For tests: bytes mapped for owned blocks now (in use and kept), new mappings made so far, and whether
// a block is an owned one.
size_t OwnBlockBytesMapped();
uint64_t OwnBlockMapsMade();
bool IsOwnBlock(const void* aBlock);
// For tests: while set, no block can be mapped, and owned blocks come from the heap.
void FailOwnBlockMaps(bool aFail);
