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
  int32_t Asked = 0;                  // a count asked for (0: by processors)
  int32_t Running = 0;                // helpers running now, whose memory is taken already
  int32_t Last = -1;                  // the count given last (-1: none yet)
};
// What a helper costs and what is kept for the rest of the program, measured with Mesa 22.3's llvmpipe
// at the bench's 1024 x 768 on STLs of 2 million and 401,408 faces:
//   python3 bench/make-big-stl.py /tmp/b2m.stl 2000000
//   env RV_SPLIT_WORKERS=<n> DISPLAY= LIBGL_ALWAYS_SOFTWARE=1 build/bench/bench_model_view_fps
//       --frames 3 --file /tmp/b2m.stl       (RV_SPLIT_DRAW=0 for none; the figures are VmHWM and VmPeak)
//   helpers                    0     1     2     3     4     8
//   2M faces:   peak MB      590   628   656   684   713   800    (3 helpers: 714 in another run)
//               address MB  1110  1134  1142  1169  1175  1212
//   401k faces: peak MB      248   255   269   291   314   418
//               address MB   778   754   778   786   778   829
// A least-squares fit gives 26 (2M) and 22 MB (401k) of memory a helper, 15 of them its targets (20
// bytes a pixel): the rest is its context and the triangles it has in hand. Its address space grows by
// 8 to 18 MB only: glibc's arenas are capped at 4 (ProcessHeap.cpp), all made before the first split, so
// the helper's memory lands in address space mapped already. It is counted anyway, with its thread's
// stack (std::thread takes the soft stack limit, 8 MB), since that space may be taken by then.
constexpr uint64_t kSplitHelperFixedMemory = uint64_t{11} << 20;
constexpr uint64_t kSplitHelperFixedAddress = uint64_t{8} << 20;
// The bytes of one helper's targets per pixel: pbuffer colour and depth-stencil, colour texture, depth
// texture, pixel-pack buffer.
constexpr uint64_t kSplitHelperBytesPerPixel = 20;
// The rest of the program past what it holds when the budget is first read: the first frames' own
// share on the window's context (the rasteriser's vertex memory, kept for the next frame) and the merge.
// Peak less the reading less the helpers' cost came to at most 127 MB of memory (2M, 3 helpers) and
// 90 MB of address space (401k, none).
constexpr uint64_t kSplitMemoryReserve = uint64_t{128} << 20;
constexpr uint64_t kSplitAddressReserve = uint64_t{96} << 20;

// Reads the budget of a target of aPixels from aRoots, for a process whose affinity mask holds
// aAffinity processors; Asked, Running and Last are left for the caller.
TSplitBudget ReadSplitBudget(const TSystemRoots& aRoots, uint32_t aAffinity, int64_t aPixels);
// The helpers worth starting for a pass: by processors (unless a count is asked for), lowered to what
// memory and address space hold with room to spare for the rest of the program; 0 when none. Past the
// first reading (Last >= 0) it falls only when less than one helper's cost is left free and rises only
// with one helper's cost more than a first reading needs, so that a room that wavers does not make the
// helpers start over. aWhy, when given, is set to what held the count at 0 ("" otherwise).
int32_t SplitHelperCount(const TSplitBudget& aBudget, std::string* aWhy = nullptr);
// Whether one more helper for a target of aPixels fits rooms read just now: its memory with
// kSplitMemoryReserve left over and its address space with kSplitAddressReserve left over (UINT64_MAX:
// no limit).
bool SplitHelperFits(uint64_t aMemoryRoom, uint64_t aAddressRoom, int64_t aPixels);
// How many helpers to start at once towards aCount: all when the room read holds their cost twice over
// with the reserve left, else one, so that the next reading sees its memory taken before another is made.
int32_t SplitHelpersToStartAtOnce(const TSplitBudget& aBudget, int32_t aCount);
// What one helper is reckoned to take, for a target of aPixels: memory (its targets, its context and
// the triangles it has in hand) and address space (that, and its thread's stack).
uint64_t SplitHelperMemory(int64_t aPixels);
uint64_t SplitHelperAddressSpace(int64_t aPixels);
