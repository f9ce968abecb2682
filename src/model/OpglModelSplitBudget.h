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
// What a helper costs and what is kept for the rest of the program, measured with Mesa 22.3's llvmpipe
// at the bench's 1024 x 768 on STLs of 2 million and 401,408 faces:
//   python3 bench/make-big-stl.py /tmp/b2m.stl 2000000
//   env RV_SPLIT_WORKERS=<n> RV_SPLIT_PACE=0 DISPLAY= LIBGL_ALWAYS_SOFTWARE=1 build/bench/bench_model_view_fps
//       --frames 3 --file /tmp/b2m.stl       (RV_SPLIT_DRAW=0 for none; the figures are VmHWM and VmPeak)
//   helpers                    0     1     2     3     4     8
//   2M faces:   peak MB      590   589   623   656   688   821    (0 and 1: the read's peak)
//               address MB  1076  1087  1095  1100  1110  1367
//   401k faces: peak MB      248   246   277   309   332   420
//               address MB   746   738   747   755   762   806
// From one helper on, each costs 33 MB on 2M faces (1M and 4M faces: 33 too) and 31 to 32 on 401k up to
// 3 helpers: 15 MB its targets (20 bytes a pixel), about 7 its context, and the rest the triangles it
// has in hand. Those grow with the model: its rasteriser holds up to four fenced batches of 16,384 faces
// (kSplitBatchFaces, kSplitBatchesAhead), at about 176 bytes a face (batches of 4,096 to 65,536 faces,
// one or three behind, moved a helper's cost on 2M from 22 to 54 MB), and fewer where its share of the
// pass is smaller. Past 3 helpers on 401k the shares fall below that, and each helper takes faces off
// the window's context's share as well (which holds two batches of 65,536 at most): there the process
// grew 23 to 25 MB a helper. Its address space grows by 10 to 40 MB only: glibc's arenas are capped at 4
// (ProcessHeap.cpp), all made before the first split, so the helper's memory lands in address space
// mapped already. It is counted anyway, with its thread's stack (std::thread takes the soft stack limit,
// 8 MB), since that space may be taken by then.
constexpr uint64_t kSplitHelperFixedMemory = uint64_t{7} << 20;
constexpr uint64_t kSplitHelperFixedAddress = uint64_t{8} << 20;
// The bytes of one helper's targets per pixel: pbuffer colour and depth-stencil, colour texture, depth
// texture, pixel-pack buffer.
constexpr uint64_t kSplitHelperBytesPerPixel = 20;
// The faces a helper's rasteriser holds at most (its fenced batches), and what each costs there.
constexpr int64_t kSplitHelperFacesInHand = 65536;
constexpr uint64_t kSplitHelperBytesPerFace = 176;
// The rest of the program past what it holds when the budget is first read: the first frames' own
// share on the window's context (the rasteriser's vertex memory, kept for the next frame) and the merge.
// Peak less the reading less the helpers' cost came to at most 127 MB of memory (2M, 3 helpers, each
// reckoned at 26 MB then: at the 33 they take, about 108) and 90 MB of address space (401k, none).
constexpr uint64_t kSplitMemoryReserve = uint64_t{128} << 20;
constexpr uint64_t kSplitAddressReserve = uint64_t{96} << 20;

// Reads the budget of a target of aPixels from aRoots, for a process whose affinity mask holds
// aAffinity processors; Faces, Asked, Running and Last are left for the caller.
TSplitBudget ReadSplitBudget(const TSystemRoots& aRoots, uint32_t aAffinity, int64_t aPixels);
// The helpers worth starting for a pass: by processors (unless a count is asked for), lowered to what
// memory and address space hold with room to spare for the rest of the program; 0 when none. Past the
// first reading (Last >= 0) it falls only when less than one helper's cost is left free and rises only
// with one helper's cost more than a first reading needs, so that a room that wavers does not make the
// helpers start over. aWhy, when given, is set to what held the count at 0 ("" otherwise).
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
