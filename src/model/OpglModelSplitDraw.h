#pragma once
// One big opaque pass drawn on several contexts at once. Mesa's software rasteriser shades vertices and
// sets up triangles on the drawing thread alone, so a model of a million faces keeps one core busy while
// the others wait. Here helper contexts that share the current context's objects each draw a contiguous
// share of the runs into a pbuffer of their own, under a copy of the state the current context draws
// with; the current context then keeps, pixel by pixel, the nearest of the shares against what it holds
// already (the later one on equal depths under GL_LEQUAL, the earlier under GL_LESS) and writes its colour
// and depth. That leaves the colours and depth values one context drawing the runs in order leaves.
//
// Only where that holds exactly: Mesa's software rasteriser, a window or pbuffer target (the helpers'
// pbuffers rasterise as it does; a framebuffer object is turned the other way up) with a 24-bit depth
// buffer, the depth test LESS or LEQUAL with depth writes, filled polygons, and no blending, stencil,
// logic op, fog, texture generation, polygon stipple or shader program. Any other pass draws on the
// current context alone.
#include <GL/gl.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "model/OpglModelBuffer.h"
#include "platform/EglContext.h"

class TModelSplitDrawer {
 public:
  TModelSplitDrawer();
  ~TModelSplitDrawer();
  TModelSplitDrawer(const TModelSplitDrawer&) = delete;
  TModelSplitDrawer& operator=(const TModelSplitDrawer&) = delete;

  // Passes of fewer faces draw on the current context. RV_SPLIT_DRAW=0 in the environment turns
  // splitting off; RV_SPLIT_FROM_FACES sets FromFaces and RV_SPLIT_WORKERS Workers.
  bool Enabled = true;
  size_t FromFaces = 250000;
  // Targets of more pixels draw on one context: every helper would hold a pbuffer and textures of the
  // target's size (the picture export's 4096 x 3200 among them).
  int64_t MaxPixels = 2560 * 1600;
  // Helper contexts: 0 takes half the processors, at most 4 and one per 4 GB of memory; fewer than 2
  // never split.
  int32_t Workers = 0;

  // Draws runs [aFrom, aTo) of aEntry (its vertex arrays set up on the current context) split over the
  // helpers. aSelect(MatID) runs on the current context wherever a run's material differs from the one
  // before, starting from aCurrent (updated), as the one-context loop calls it, so the context's state
  // ends the same. False, with nothing selected or drawn, when the pass is not split.
  bool Draw(const TModelBuffers& aEntry, size_t aFrom, size_t aTo, int32_t& aCurrent,
            const std::function<void(int32_t)>& aSelect);
  // Helper contexts running, and passes split so far (for tests and benches).
  int32_t Running() const { return static_cast<int32_t>(FWorkers.size()); }
  uint64_t Passes() const { return FPasses; }

  struct TFrameState;
  struct TMaterialState;
  struct TWorker;

 private:
  int32_t WantedWorkers() const;
  bool Accepts(const TModelBuffers& aEntry, size_t aFrom, size_t aTo) const;
  bool Start(int32_t aCount);
  void Stop();
  void AwaitMerge();
  void WorkerLoop(TWorker& aWorker);
  bool Composite(size_t aLayers, bool aLess);
  uint32_t Program(size_t aLayers, bool aLess);
  static void ContextEnding(void* aData, TEglContext aContext);

  std::atomic<TEglContext> FOwner{nullptr};
  // A context whose helpers failed: it draws alone until it ends.
  std::atomic<TEglContext> FFailedOwner{nullptr};
  int32_t FListener = -1;
  std::vector<std::unique_ptr<TWorker>> FWorkers;
  std::map<std::pair<size_t, bool>, uint32_t> FPrograms;
  uint64_t FPasses = 0;
  void* FMerged = nullptr;  // GL's fence after the last merge

  // The job of the frame, written before FGeneration moves and read by the helpers after.
  std::mutex FLock;
  std::condition_variable FWake, FDone;
  uint64_t FGeneration = 0;
  size_t FPending = 0;
  bool FStopping = false;
  std::unique_ptr<TFrameState> FFrame;
  std::vector<TMaterialState> FMaterials;
  std::vector<const TModelBufferRun*> FRuns;
  std::vector<uint32_t> FRunMaterial;  // index into FMaterials per run
};
