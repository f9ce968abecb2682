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
#include "model/OpglModelSplitBudget.h"
#include "model/OpglModelSplitState.h"
#include "platform/EglContext.h"

// What the helpers draw in one pass, read by them between Begin and Wait.
struct TSplitJob {
  TSplitFrameState Frame;
  std::vector<TSplitMaterialState> Materials;
  std::vector<const TModelBufferRun*> Runs;
  std::vector<uint32_t> RunMaterial;  // index into Materials per run
};

// The steps of a helper a test can make fail, each where its own check reads what the system or the
// driver gave: no thread, no context, no pbuffer, a pbuffer without a 24-bit depth and stencil buffer, no
// texture storage, a GL error after drawing, an exception while drawing, a GL error in the read-back.
enum class TSplitFault { None, Thread, Context, Target, DepthStencil, Texture, Draw, Throw, ReadBack };

class TSplitHelpers {
 public:
  // For tests: the step at which the last helper Start makes fails from then on.
  static std::atomic<TSplitFault> FailAt;

  TSplitHelpers();
  ~TSplitHelpers();
  TSplitHelpers(const TSplitHelpers&) = delete;
  TSplitHelpers& operator=(const TSplitHelpers&) = delete;

  // Starts aCount helpers sharing the current context; false, with none left running, when one cannot
  // start (no thread, no context).
  bool Start(int32_t aCount);
  // Ends the helpers and frees their contexts and targets.
  void Stop();
  int32_t Count() const { return static_cast<int32_t>(FHelpers.size()); }
  // Bytes the helpers would hold for targets of aWidth x aHeight that they do not hold yet.
  uint64_t NewTargetBytes(GLint aWidth, GLint aHeight) const;
  // Hands helper k the runs aShares[k] = [from, to) of aJob; the job must stay as it is until Wait.
  void Begin(const TSplitJob& aJob, const std::vector<std::pair<size_t, size_t>>& aShares);
  // Waits for every helper's share; false when one failed.
  bool Wait();
  // Why the last Start or Wait failed ("" when it did not).
  std::string Why() const;
  // The textures of helper k's share, valid after a successful Wait.
  GLuint ColorTexture(size_t k) const;
  GLuint DepthTexture(size_t k) const;

  // The bytes of one helper's targets per pixel (the budget's reckoning).
  static constexpr uint64_t kBytesPerPixel = kSplitHelperBytesPerPixel;

  struct THelper;

 private:
  void Loop(THelper& aHelper);

  std::vector<std::unique_ptr<THelper>> FHelpers;
  std::mutex FLock;
  std::condition_variable FWake, FDone;
  uint64_t FGeneration = 0;
  size_t FPending = 0;
  bool FStopping = false;
  const TSplitJob* FJob = nullptr;
  std::string FWhy;
};
