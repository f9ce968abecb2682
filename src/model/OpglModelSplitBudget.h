#pragma once
// How many helper contexts the split draw may start, from what the process may use (processors, memory,
// address space; read through SystemQueries.h). Arithmetic only, no GL: its tests need no context.
#include <cstdint>
#include <string>

#include "platform/SystemQueries.h"

// What the process may give helpers, read when a pass is about to be split.
struct TSplitBudget {
  uint32_t Processors = 1;            // it may run on (affinity, CPU quota)
  uint64_t MemoryRoom = UINT64_MAX;   // memory it may still take
  uint64_t AddressRoom = UINT64_MAX;  // address space left under its limit
  int64_t Pixels = 0;                 // of the target
  int64_t Faces = 0;                  // of the pass (0: no triangles in hand counted)
  int32_t Asked = 0;                  // a count asked for (0: by processors)
  int32_t Running = 0;                // helpers running now, whose memory is taken already
  int32_t Last = -1;                  // the count given last (-1: none yet)
};
// Every figure of the budget lives here; docs/ARCHITECTURE.md points here. What a helper costs is
// measured with Mesa's llvmpipe at the bench's 1024 x 768: `CASES=cost bench/split-fit.sh` prints what
// each helper adds to the process's peak beside the figure below (tests/model/SplitBudgetTest.cpp keeps
// the two within 1.5 MB).
//
// Helpers by processors: each drawing context (the window's and every helper) wants two, one for its
// own thread's vertex work and one for the rasteriser's threads it feeds, and those threads are shared
// by every context: P / 2 - 1 helpers from two processors on (one on two still helps), at most this.
constexpr int32_t kSplitMostByProcessors = 3;
// The most helpers a count asked for gets; never more than the processors the process may use either.
constexpr int32_t kSplitMostAsked = 16;
// A helper's memory past its targets and faces in hand: its context.
constexpr uint64_t kSplitHelperFixedMemory = uint64_t{7} << 20;
// A helper's address space past its memory: its thread's stack (std::thread takes the soft stack limit).
// Its heap lands in arenas mapped already (ProcessHeap.cpp caps them), but that space may be taken.
constexpr uint64_t kSplitHelperFixedAddress = uint64_t{8} << 20;
// The bytes of one helper's targets per pixel: pbuffer colour and depth-stencil, colour texture, depth
// texture, pixel-pack buffer.
constexpr uint64_t kSplitHelperBytesPerPixel = 20;
// The faces a helper's rasteriser holds at most (its fenced batches, kSplitBatchFaces and
// kSplitBatchesAhead in OpglModelSplitHelpers.h), and what each costs there; a smaller share of the pass
// holds fewer.
constexpr int64_t kSplitHelperFacesInHand = 65536;
constexpr uint64_t kSplitHelperBytesPerFace = 176;
// What the rest of the program takes past the first reading: the first frames' own share on the window's
// context (the rasteriser's vertex memory, kept for the next frame) and the merge. Kept free of helpers
// when they start, and again when the room falls short of one helper and the count falls.
constexpr uint64_t kSplitMemoryReserve = uint64_t{128} << 20;
constexpr uint64_t kSplitAddressReserve = uint64_t{96} << 20;
// Seconds a helper count holds before passes read the budget again (TModelSplitDrawer::BudgetSeconds):
// none, every pass reads it. A reading takes well under a millisecond against the tens of milliseconds
// or more of a pass this big, and a room that fell must be seen before the next pass takes more of it.
constexpr double kSplitBudgetSeconds = 0;
// ... and while no helper runs and the coming pass is drawn on one context for the pace (or for want of
// processors), when only a start would use the count: a reading costs such a pass about half a per cent.
constexpr double kSplitAloneBudgetSeconds = 0.5;

// Reads the budget of a target of aPixels from aRoots, for a process whose affinity mask holds
// aAffinity processors; Faces, Asked, Running and Last are left for the caller.
TSplitBudget ReadSplitBudget(const TSystemRoots& aRoots, uint32_t aAffinity, int64_t aPixels);
// The helpers worth starting for a pass: by processors (unless a count is asked for), never more than
// the processors, lowered to what memory and address space hold with the reserve left for the rest of the
// program; 0 when none. Past the first reading (Last >= 0) the count stands while one helper's cost is
// left free and rises only with one helper's cost more than a first reading needs, so that a room that
// wavers does not make the helpers start over; once less is free it falls at once to what a first reading
// gives, the running helpers' memory counted as room: every helper the room cannot hold ends together.
// aWhy, when given, is set to what held the count at 0 ("" otherwise).
int32_t SplitHelperCount(const TSplitBudget& aBudget, std::string* aWhy = nullptr);
// Whether one helper for a pass of aFaces faces to a target of aPixels fits rooms read just now: its
// memory with kSplitMemoryReserve left over and its address space with kSplitAddressReserve left over
// (UINT64_MAX: no limit).
bool SplitHelperFits(uint64_t aMemoryRoom, uint64_t aAddressRoom, int64_t aPixels, int64_t aFaces = 0);
// How many helpers to start at once towards aCount: all when the room read holds their cost twice over
// with the reserve left, else one, so that the next reading sees its memory taken before another is made.
int32_t SplitHelpersToStartAtOnce(const TSplitBudget& aBudget, int32_t aCount);
// The faces each of aHelpers helpers has in hand in a pass of aFaces faces: its share (the window's
// context draws one too), up to what its fenced batches hold.
int64_t SplitHelperFacesInHand(int64_t aFaces, int32_t aHelpers);
// What one helper is reckoned to take, for a target of aPixels with aFacesInHand faces in hand (as
// SplitHelperFacesInHand gives): memory (its targets, its context and those faces) and address space
// (that, and its thread's stack).
uint64_t SplitHelperMemory(int64_t aPixels, int64_t aFacesInHand = 0);
uint64_t SplitHelperAddressSpace(int64_t aPixels, int64_t aFacesInHand = 0);
