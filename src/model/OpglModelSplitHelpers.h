#pragma once
// The helper contexts of the split draw: each a thread with a context that shares the owner's objects,
// drawing its share of a pass into a pbuffer of its own (a framebuffer object would be turned the other
// way up and rasterise a few pixels differently) and copying the touched rectangle into two textures the
// owner's merge reads: colour as it is, depth and mark as exact GL_UNSIGNED_INT_24_8 words. Every GL
// allocation is checked; a helper that fails, throws or cannot get its target reports failure and the
// pass is drawn on one context. Used by the split draw only.
#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/OpglModelBuffer.h"
#include "model/OpglModelSplitBudget.h"
#include "model/OpglModelSplitState.h"
#include "platform/EglContext.h"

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

// A helper's fenced batches: small, so that its rasteriser holds few faces (the budget's figure per face
// follows them), with a few ahead so that its thread rarely waits.
constexpr size_t kSplitBatchFaces = 16384;
constexpr size_t kSplitBatchesAhead = 3;
// The budget counts the faces a helper's rasteriser holds: the batch drawn and those ahead of it.
static_assert(static_cast<int64_t>(kSplitBatchFaces * (kSplitBatchesAhead + 1)) == kSplitHelperFacesInHand);
// The window's context fences its draws in bigger batches, one behind: every flush makes the rasteriser
// load and store each tile of the window once more, which at the helpers' size slows a whole pass and at
// this one does not (`CASES="taskset cgroup" bench/split-fit.sh` measures both the time and the peak).
constexpr size_t kSplitOwnerBatchFaces = 65536;

// Keeps a context's rasteriser at most kSplitBatchesAhead batches of faces behind its draw calls: a fence
// every kSplitBatchFaces, waited on that many batches later, so that its binned triangles stay few. The
// slack keeps the wait from sleeping while the rasteriser keeps up: on a busy machine every sleep costs a
// wait for the scheduler.
class TSplitBatchFence {
 public:
  explicit TSplitBatchFence(size_t aBatchFaces = kSplitBatchFaces, size_t aAhead = kSplitBatchesAhead)
      : FBatchFaces(aBatchFaces), FAhead(std::clamp<size_t>(aAhead, 1, kSplitBatchesAhead)) {}
  TSplitBatchFence(const TSplitBatchFence&) = delete;
  TSplitBatchFence& operator=(const TSplitBatchFence&) = delete;
  ~TSplitBatchFence() { End(); }
  // Before aFaces more faces are drawn.
  void Add(uint32_t aFaces);
  // Forgets the fences (the context must still be current).
  void End();
  // Fences made in this process so far (for tests).
  static uint64_t Made();

 private:
  void* FFences[kSplitBatchesAhead] = {};
  size_t FNext = 0;
  size_t FBatch = 0;
  size_t FBatchFaces;
  size_t FAhead;
};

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
  // For tests: while set, helpers told to end hold on to everything they have, as a slow exit would.
  static void HoldEnds(bool aHold);

  TSplitHelpers();
  ~TSplitHelpers();
  TSplitHelpers(const TSplitHelpers&) = delete;
  TSplitHelpers& operator=(const TSplitHelpers&) = delete;

  // Starts one more helper sharing the current context; false, with the others left running, when it
  // cannot start (no thread, no context).
  bool Grow();
  // Ends helpers past the first aCount together without waiting for them: each frees its context and
  // targets on its own thread, and the passes go on without it at once. Once all of those have ended,
  // the next Shrink, Grow, Reap or Stop joins them and runs Ended, once for them all.
  void Shrink(int32_t aCount);
  // Joins ending helpers if all have ended (then runs Ended); never waits.
  void Reap();
  // Waits for the ending helpers and joins them (for tests and benches).
  void AwaitEnding() { Join(true); }
  // Ends every helper and waits for them all, the ending ones too (before the shared context goes).
  void Stop();
  int32_t Count() const { return static_cast<int32_t>(FHelpers.size()); }
  // Helpers told to end that have not been joined yet.
  int32_t Ending() const { return static_cast<int32_t>(FEnding.size()); }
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

  // The bytes of one helper's targets per pixel (the budget's reckoning).
  static constexpr uint64_t kBytesPerPixel = kSplitHelperBytesPerPixel;

  // Runs after helpers have ended, their memory freed (none: nothing runs); aHeapKept: some of that
  // memory came from the heap (TOwnBlocks::TookFromHeap), which keeps it till it is walked.
  std::function<void(bool aHeapKept)> Ended;

  struct THelper;

 private:
  void Loop(THelper& aHelper);
  bool Take(THelper& aHelper, const TSplitJob* aJob, size_t& aChunk);
  void Finish(THelper& aHelper, bool aOk);
  void Join(bool aWait);

  std::vector<std::unique_ptr<THelper>> FHelpers;
  std::vector<std::unique_ptr<THelper>> FEnding;  // told to end, not joined yet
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
