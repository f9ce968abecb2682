#pragma once
// The helper contexts of the split draw: each a thread with a context that shares the owner's objects,
// drawing its share of a pass into a pbuffer of its own (a framebuffer object would be turned the other
// way up and rasterise a few pixels differently) and copying the touched rectangle into two textures the
// owner's merge reads: colour as it is, depth and mark as exact GL_UNSIGNED_INT_24_8 words. Every GL
// allocation is checked; a helper that fails, throws or cannot get its target reports failure and the
// pass is drawn on one context. Used by the split draw only.
#include <GL/gl.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/OpglModelBuffer.h"
#include "model/OpglModelSplitState.h"
#include "platform/EglContext.h"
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
// How many helpers to start at once towards aCount: all when the room read holds their cost twice over
// with the reserve left, else one, so that the next reading sees its memory taken before another is made.
int32_t SplitHelpersToStartAtOnce(const TSplitBudget& aBudget, int32_t aCount);
// What one helper is reckoned to take, for a target of aPixels: memory (its targets, its context and
// the triangles it has in hand) and address space (that, and its thread's stack).
uint64_t SplitHelperMemory(int64_t aPixels);
uint64_t SplitHelperAddressSpace(int64_t aPixels);

// What the helpers draw in one pass, read by them between Begin and Wait.
struct TSplitJob {
  TSplitFrameState Frame;
  std::vector<TSplitMaterialState> Materials;
  std::vector<const TModelBufferRun*> Runs;
  std::vector<uint32_t> RunMaterial;  // index into Materials per run
  // The pass in chunks, in order: chunk c is runs [Chunks[c], Chunks[c + 1]) and marks the pixels it
  // leaves with c + 1, so that the merge keeps on equal depths the chunk one context would have kept.
  std::vector<size_t> Chunks;
  size_t ChunkCount() const { return Chunks.empty() ? 0 : Chunks.size() - 1; }
};
// A mark is the stencil's 8 bits, 0 for untouched.
constexpr size_t kSplitMostChunks = 255;

// Keeps a context's rasteriser at most two batches of faces behind its draw calls: a fence every
// kSplitBatchFaces, waited on one batch later, so that its binned triangles stay few without stalling it.
class TSplitBatchFence {
 public:
  TSplitBatchFence() = default;
  TSplitBatchFence(const TSplitBatchFence&) = delete;
  TSplitBatchFence& operator=(const TSplitBatchFence&) = delete;
  ~TSplitBatchFence() { End(); }
  // Before aFaces more faces are drawn.
  void Add(uint32_t aFaces);
  // Forgets the last fence (the context must still be current).
  void End();

 private:
  void* FLast = nullptr;
  size_t FBatch = 0;
};
constexpr size_t kSplitBatchFaces = 16384;

// The steps of a helper a test can make fail, each where its own check reads what the system or the
// driver gave: no thread, no context, no pbuffer, a pbuffer without a 24-bit depth and stencil buffer, no
// texture storage, a GL error after drawing, an exception while drawing, a GL error in the read-back.
enum class TSplitFault { None, Thread, Context, Target, DepthStencil, Texture, Draw, Throw, ReadBack };

// Helpers take the chunks of a pass from one queue, in order, whichever is free: one that other work keeps
// from running holds back at most the chunk it has in hand, and one that never wakes holds back nothing.
class TSplitHelpers {
 public:
  // For tests: the step at which every helper made from then on fails.
  static std::atomic<TSplitFault> FailAt;
  // For tests: whether the owner takes chunks from the front while no helper has taken one (off, every
  // chunk past the owner's first share goes to a helper).
  static std::atomic<bool> OwnerTakesFront;
  // For tests: holds helper k (bit k) back from the passes, as other work keeping its thread from running
  // would, until the bit is cleared again.
  static void HoldBack(uint32_t aHelpers);

  TSplitHelpers();
  ~TSplitHelpers();
  TSplitHelpers(const TSplitHelpers&) = delete;
  TSplitHelpers& operator=(const TSplitHelpers&) = delete;

  // Starts one more helper sharing the current context; false, with the others left running, when it
  // cannot start (no thread, no context).
  bool Grow();
  // Ends helpers past the first aCount, the newest first, each freeing its context and targets before
  // the next ends.
  void Shrink(int32_t aCount);
  // Ends every helper.
  void Stop() { Shrink(0); }
  int32_t Count() const { return static_cast<int32_t>(FHelpers.size()); }
  // Helpers started so far (for tests: a lower count must not start any anew).
  uint64_t Started() const { return FStarted; }
  // Bytes the helpers would hold for targets of aWidth x aHeight that they do not hold yet.
  uint64_t NewTargetBytes(GLint aWidth, GLint aHeight) const;
  // Hands the chunks of aJob from aFirst on to whichever helper is free; the job must stay as it is
  // until Wait.
  void Begin(const TSplitJob& aJob, size_t aFirst);
  // The next chunk, for the owner, while no helper has taken one yet; false once one has (or none is left).
  bool TakeFront(size_t& aChunk);
  // Waits until every chunk handed out is drawn and read back; false when a helper failed (the chunks
  // left are then not drawn).
  bool Wait();
  // Why the last Grow or Wait failed ("" when it did not).
  std::string Why() const;
  // The colour and depth-and-mark textures of the helpers that drew in the last pass, valid after a
  // successful Wait.
  std::vector<std::pair<GLuint, GLuint>> Layers() const;

  // The bytes of one helper's targets per pixel: pbuffer colour and depth-stencil, colour texture,
  // depth texture, pixel-pack buffer.
  static constexpr uint64_t kBytesPerPixel = 20;

  struct THelper;

 private:
  void Loop(THelper& aHelper);
  bool Take(THelper& aHelper, const TSplitJob* aJob, size_t& aChunk);
  void Finish(THelper& aHelper, bool aOk);

  std::vector<std::unique_ptr<THelper>> FHelpers;
  mutable std::mutex FLock;
  std::condition_variable FWake, FDone;
  uint64_t FGeneration = 0;
  const TSplitJob* FJob = nullptr;
  size_t FNext = 0;          // the next chunk to hand out
  bool FHelperTook = false;  // a helper has taken a chunk this pass
  bool FFailed = false;      // a helper failed this pass
  size_t FActive = 0;        // helpers with chunks in hand or a share to read back
  uint64_t FStarted = 0;
  std::string FWhy;
};
