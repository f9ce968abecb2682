// Tests: tests/modelgl/ModelSplitTest.cpp tests/modelgl/ModelSplitFallbackTest.cpp
#include "model/OpglModelSplitHelpers.h"

#include <GL/glext.h>

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#include "platform/ThreadHeap.h"

#include "scene/OpglEntryPoints.h"

namespace {

// A helper's pbuffer of one size and the textures its share is copied into. A helper keeps two sizes,
// so that two views of the one context drawing in turn do not make it start over every frame.
struct TSplitTarget {
  TEglSurface Surface = nullptr;
  GLint Width = 0, Height = 0;
  GLuint Color = 0, DepthStencil = 0, Pack = 0;
  uint64_t Used = 0;
};

// The GL error of the last call, with every older one cleared too.
bool NoError() {
  bool clean = true;
  while (glGetError() != GL_NO_ERROR) clean = false;
  return clean;
}

}  // namespace

struct TSplitHelpers::THelper {
  std::thread Thread;
  TEglContext Context = nullptr;
  TEglConfig Config = nullptr;
  GLuint Framebuffer = 0;
  TSplitTarget Targets[2];
  TSplitTarget* Target = nullptr;  // of the pass
  uint64_t Seen = 0;
  bool Ok = true;
  bool Ready = false;     // made its context (or failed to: then Ok is false)
  bool Faulty = false;    // takes a test's fault (TSplitHelpers::FailAt)
  bool Quit = false;      // ends at its next wait
  bool Drew = false;      // took a chunk this pass: its textures hold a layer
  bool HeapKept = false;  // some of its memory came from the heap, which keeps it when freed
  bool Gone = false;      // its thread has freed everything and is about to return
  uint32_t Index = 0;     // among the helpers
  std::string Failure;    // why it failed
};

std::atomic<TSplitFault> TSplitHelpers::FailAt{TSplitFault::None};
std::atomic<bool> TSplitHelpers::OwnerTakesFront{true};

namespace {

std::atomic<uint32_t> HeldBack{0};
std::atomic<bool> EndsHeld{false};
std::mutex HoldLock;
std::condition_variable HoldWake;

// A test's hold on helper k: it waits here before taking any chunk of the pass.
void AwaitRelease(uint32_t k) {
  const uint32_t bit = k < 32 ? 1u << k : 0;
  if ((HeldBack.load() & bit) == 0) return;
  std::unique_lock<std::mutex> lock(HoldLock);
  HoldWake.wait(lock, [bit] { return (HeldBack.load() & bit) == 0; });
}

void AwaitEndRelease() {
  if (!EndsHeld.load()) return;
  std::unique_lock<std::mutex> lock(HoldLock);
  HoldWake.wait(lock, [] { return !EndsHeld.load(); });
}

}  // namespace

void TSplitHelpers::HoldEnds(bool aHold) {
  {
    std::lock_guard<std::mutex> guard(HoldLock);
    EndsHeld.store(aHold);
  }
  HoldWake.notify_all();
}

void TSplitHelpers::HoldBack(uint32_t aHelpers) {
  {
    std::lock_guard<std::mutex> guard(HoldLock);
    HeldBack.store(aHelpers);
  }
  HoldWake.notify_all();
}

namespace {

bool Faulted(const TSplitHelpers::THelper& h, TSplitFault aStep) {
  return h.Faulty && TSplitHelpers::FailAt.load() == aStep;
}

// No GL error since the last check; a test's fault at aStep reads as one.
bool Clean(const TSplitHelpers::THelper& h, TSplitFault aStep) { return NoError() && !Faulted(h, aStep); }

bool Fail(TSplitHelpers::THelper& h, const char* aWhy) {
  h.Failure = aWhy;
  return false;
}

void FreeTarget(TSplitTarget& t) {
  if (t.Surface == nullptr) return;
  const GLuint textures[2] = {t.Color, t.DepthStencil};
  glDeleteTextures(2, textures);
  if (t.Pack != 0) GLEntryPoints().DeleteBuffers(1, &t.Pack);
  EglDestroySurface(t.Surface);
  t = TSplitTarget{};
}

// Frees every target of the helper and leaves it with no current context. Objects are deleted where a
// context is current: on any target of the helper.
void ReleaseTargets(TSplitHelpers::THelper& h) {
  for (TSplitTarget& t : h.Targets)
    if (t.Surface != nullptr && EglMakeCurrent(t.Surface, h.Context)) {
      if (h.Framebuffer != 0) GLEntryPoints().DeleteFramebuffers(1, &h.Framebuffer);
      h.Framebuffer = 0;
      for (TSplitTarget& u : h.Targets) FreeTarget(u);
      break;
    }
  for (TSplitTarget& t : h.Targets)
    if (t.Surface != nullptr) EglDestroySurface(t.Surface);
  EglReleaseCurrent();
  h.Target = nullptr;
}

// Makes the helper's target of the pass's size current, made or remade as needed; false when any of its
// allocations fails.
bool PrepareTarget(TSplitHelpers::THelper& h, GLint aWidth, GLint aHeight, uint64_t aPass) {
  const TGLEntryPoints& p = GLEntryPoints();
  TSplitTarget* t = nullptr;
  for (TSplitTarget& u : h.Targets)
    if (u.Surface != nullptr && u.Width == aWidth && u.Height == aHeight) t = &u;
  if (t != nullptr) {
    t->Used = aPass;
    if (t == h.Target) return true;
    h.Target = t;
    if (!EglMakeCurrent(t->Surface, h.Context)) return Fail(h, "its pbuffer cannot be made current");
    p.BindFramebuffer(GL_DRAW_FRAMEBUFFER, h.Framebuffer);
    p.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->Color, 0);
    p.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    return NoError() || Fail(h, "its colour texture cannot be drawn into");
  }
  // A new size takes the place of the one used longest ago.
  t = h.Targets[0].Used <= h.Targets[1].Used ? &h.Targets[0] : &h.Targets[1];
  if (t->Surface != nullptr && h.Target != nullptr && h.Target->Surface != nullptr)
    EglMakeCurrent(h.Target->Surface, h.Context);
  FreeTarget(*t);
  h.Target = t;
  t->Used = aPass;
  t->Surface = Faulted(h, TSplitFault::Target)
                   ? nullptr
                   : EglCreatePbufferSurface(EglDisplayOf(h.Context), h.Config, aWidth, aHeight);
  if (t->Surface == nullptr || !EglMakeCurrent(t->Surface, h.Context)) return Fail(h, "no pbuffer for its target");
  t->Width = aWidth;
  t->Height = aHeight;
  NoError();
  GLint depth = 0, stencil = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  if (Faulted(h, TSplitFault::DepthStencil)) depth = 16;
  // The merge reads exact 24-bit depths and the stencil's marks.
  if (depth != 24 || stencil < 1) return Fail(h, "its pbuffer has no 24-bit depth and stencil buffer");
  if (h.Framebuffer == 0) p.GenFramebuffers(1, &h.Framebuffer);
  p.GenBuffers(1, &t->Pack);
  glGenTextures(1, &t->Color);
  glGenTextures(1, &t->DepthStencil);
  if (!NoError() || h.Framebuffer == 0 || t->Pack == 0 || t->Color == 0 || t->DepthStencil == 0)
    return Fail(h, "no names for its textures and buffers");
  const GLuint textures[2] = {t->Color, t->DepthStencil};
  const GLenum formats[2] = {GL_RGBA8, GL_R32UI};
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_2D, textures[i]);
    p.TexStorage2D(GL_TEXTURE_2D, 1, formats[i], aWidth, aHeight);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (!Clean(h, TSplitFault::Texture)) return Fail(h, "no storage for its textures");
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  p.BindBuffer(GL_PIXEL_PACK_BUFFER, t->Pack);
  p.BufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(aWidth) * aHeight * 4, nullptr, GL_STREAM_COPY);
  p.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  if (!NoError()) return Fail(h, "no storage for its read-back buffer");
  p.BindFramebuffer(GL_DRAW_FRAMEBUFFER, h.Framebuffer);
  p.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->Color, 0);
  const bool complete = p.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  p.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  return (complete && NoError()) || Fail(h, "its colour texture cannot be drawn into");
}

// Makes the helper's target current, clean (depth 1, no marks anywhere), under the pass's state.
bool StartShare(TSplitHelpers::THelper& h, const TSplitJob& aJob) {
  const TSplitFrameState& f = aJob.Frame;
  if (!PrepareTarget(h, f.Width, f.Height, h.Seen)) return false;
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glStencilMask(0xff);
  glClearDepth(1);
  glClearStencil(0);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  f.Apply();
  return true;
}

// Draws chunk c, marking what it leaves with c + 1; aApplied is the material the target was left with.
bool DrawChunk(TSplitHelpers::THelper& h, const TSplitJob& aJob, size_t c, uint32_t& aApplied,
               TSplitBatchFence& aFence) {
  glStencilFunc(GL_ALWAYS, static_cast<GLint>(c + 1), 0xff);
  DrawRunsInOrder(
      aJob.Chunks[c], aJob.Chunks[c + 1], aApplied, [&](size_t r) -> const TModelBufferRun& { return *aJob.Runs[r]; },
      [&](size_t r) { return aJob.RunMaterial[r]; },
      [&](uint32_t k) {
        if (Faulted(h, TSplitFault::Throw)) throw std::bad_alloc();
        aJob.Materials[k].Apply();
      },
      [&](size_t r) { aFence.Add(aJob.Runs[r]->FaceCount); });
  return Clean(h, TSplitFault::Draw) || Fail(h, "drawing its share raised a GL error");
}

// Copies the touched rectangle of the helper's target into its textures.
bool ReadBack(TSplitHelpers::THelper& h, const TSplitJob& aJob) {
  const TGLEntryPoints& p = GLEntryPoints();
  const TSplitFrameState& f = aJob.Frame;
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  p.BindFramebuffer(GL_DRAW_FRAMEBUFFER, h.Framebuffer);
  p.BlitFramebuffer(f.AreaX, f.AreaY, f.AreaX + f.AreaW, f.AreaY + f.AreaH, f.AreaX, f.AreaY, f.AreaX + f.AreaW,
                    f.AreaY + f.AreaH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  p.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  p.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  p.BindBuffer(GL_PIXEL_PACK_BUFFER, h.Target->Pack);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(f.AreaX, f.AreaY, f.AreaW, f.AreaH, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
  p.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  p.BindBuffer(GL_PIXEL_UNPACK_BUFFER, h.Target->Pack);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, h.Target->DepthStencil);
  glTexSubImage2D(GL_TEXTURE_2D, 0, f.AreaX, f.AreaY, f.AreaW, f.AreaH, GL_RED_INTEGER, GL_UNSIGNED_INT, nullptr);
  p.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glFinish();
  return Clean(h, TSplitFault::ReadBack) || Fail(h, "reading its share back raised a GL error");
}

}  // namespace

namespace {
std::atomic<uint64_t> FencesMade{0};
}  // namespace

uint64_t TSplitBatchFence::Made() { return FencesMade.load(std::memory_order_relaxed); }

void TSplitBatchFence::Add(uint32_t aFaces) {
  if (FBatch >= FBatchFaces) {
    FBatch = 0;
    const TGLEntryPoints& p = GLEntryPoints();
    // The oldest fence's slot takes the new one, once the rasteriser has passed it.
    if (void*& oldest = FFences[FNext]; oldest != nullptr) {
      p.ClientWaitSync(static_cast<GLsync>(oldest), GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
      p.DeleteSync(static_cast<GLsync>(oldest));
    }
    FFences[FNext] = p.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    FencesMade.fetch_add(1, std::memory_order_relaxed);
    FNext = (FNext + 1) % FAhead;
    glFlush();
  }
  FBatch += aFaces;
}

void TSplitBatchFence::End() {
  for (void*& fence : FFences)
    if (fence != nullptr) {
      GLEntryPoints().DeleteSync(static_cast<GLsync>(fence));
      fence = nullptr;
    }
  FNext = 0;
  FBatch = 0;
}

TSplitHelpers::TSplitHelpers() = default;

TSplitHelpers::~TSplitHelpers() { Stop(); }

uint64_t TSplitHelpers::NewTargetBytes(GLint aWidth, GLint aHeight) const {
  uint64_t bytes = 0;
  for (const auto& h : FHelpers) {
    bool held = false;
    for (const TSplitTarget& t : h->Targets)
      held = held || (t.Surface != nullptr && t.Width == aWidth && t.Height == aHeight);
    if (!held) bytes += kBytesPerPixel * static_cast<uint64_t>(aWidth) * static_cast<uint64_t>(aHeight);
  }
  return bytes;
}

bool TSplitHelpers::Grow() {
  Reap();
  FWhy.clear();
  const TEglContext owner = EglCurrentContext();
  const TEglDisplay display = EglDisplayOf(owner);
  if (owner == nullptr || display == nullptr) {
    FWhy = "no current context";
    return false;
  }
  TEglConfigRequest request;
  request.AlphaBits = 8;
  request.DepthBits = 24;
  request.StencilBits = 8;
  request.Pbuffer = true;
  const TEglConfig config = EglChooseConfig(display, request);
  if (config == nullptr) {
    FWhy = "no pbuffer configuration with depth and stencil";
    return false;
  }
  auto h = std::make_unique<THelper>();
  h->Config = config;
  h->Faulty = FailAt.load() != TSplitFault::None;
  h->Index = static_cast<uint32_t>(FHelpers.size());
  {
    std::lock_guard<std::mutex> guard(FLock);
    h->Seen = FGeneration;
  }
  THelper* raw = h.get();
  try {
    if (Faulted(*raw, TSplitFault::Thread))
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    raw->Thread = std::thread([this, raw, display, owner] {
      bool heapKept = false;
      {
        // The rasteriser's memory for this context is the thread's own, so that it goes when the helper does.
        const TOwnBlocks own;
        raw->Context = Faulted(*raw, TSplitFault::Context) ? nullptr : EglCreateContext(display, raw->Config, owner);
        {
          std::lock_guard<std::mutex> guard(FLock);
          raw->Ok = raw->Context != nullptr;
          raw->Ready = true;
        }
        FDone.notify_all();
        if (raw->Context == nullptr) return;
        Loop(*raw);
        AwaitEndRelease();
        ReleaseTargets(*raw);
        EglDestroyContext(raw->Context);
        heapKept = own.TookFromHeap();
      }
      std::lock_guard<std::mutex> guard(FLock);
      raw->HeapKept = heapKept;
      raw->Gone = true;
    });
  } catch (const std::system_error&) {
    // No thread for it (address space, thread limits): the pass draws on one context.
    FWhy = "no thread for a helper";
    return false;
  }
  bool ok = false;
  {
    std::unique_lock<std::mutex> lock(FLock);
    FDone.wait(lock, [raw] { return raw->Ready; });
    ok = raw->Ok;
  }
  if (!ok) {
    raw->Thread.join();
    FWhy = "no context for a helper";
    return false;
  }
  FHelpers.push_back(std::move(h));
  ++FStarted;
  return true;
}

void TSplitHelpers::Shrink(int32_t aCount) {
  const auto keep = static_cast<size_t>(std::max(aCount, 0));
  if (FHelpers.size() > keep) {
    {
      std::lock_guard<std::mutex> guard(FLock);
      for (size_t k = keep; k < FHelpers.size(); ++k) FHelpers[k]->Quit = true;
      if (keep == 0) FJob = nullptr;
    }
    FWake.notify_all();
    for (size_t k = keep; k < FHelpers.size(); ++k) FEnding.push_back(std::move(FHelpers[k]));
    FHelpers.resize(keep);
  }
  Reap();
}

void TSplitHelpers::Stop() {
  Shrink(0);
  Join(true);
}

void TSplitHelpers::Reap() { Join(false); }

// Joins the ending helpers, all together or none (so that Ended runs once for helpers ended together):
// without aWait only once every one has freed what it held.
void TSplitHelpers::Join(bool aWait) {
  if (FEnding.empty()) return;
  if (!aWait) {
    std::lock_guard<std::mutex> guard(FLock);
    for (const auto& h : FEnding)
      if (!h->Gone) return;
  }
  bool heapKept = false;
  for (const auto& h : FEnding) {
    if (h->Thread.joinable()) h->Thread.join();
    heapKept = heapKept || h->HeapKept;
  }
  FEnding.clear();
  if (Ended) Ended(heapKept);
}

void TSplitHelpers::Begin(const TSplitJob& aJob, size_t aFirst) {
  Reap();
  {
    std::lock_guard<std::mutex> guard(FLock);
    FJob = &aJob;
    ++FGeneration;
    FNext = std::min(aFirst, aJob.ChunkCount());
    FHelperTook = false;
    FFailed = false;
    FActive = 0;
    for (const auto& h : FHelpers) h->Drew = false;
  }
  FWake.notify_all();
}

bool TSplitHelpers::TakeFront(size_t& aChunk) {
  if (!OwnerTakesFront.load()) return false;
  std::lock_guard<std::mutex> guard(FLock);
  if (FJob == nullptr || FHelperTook || FNext >= FJob->ChunkCount()) return false;
  aChunk = FNext++;
  return true;
}

bool TSplitHelpers::Take(THelper& h, const TSplitJob* aJob, size_t& aChunk) {
  std::lock_guard<std::mutex> guard(FLock);
  if (FJob != aJob || FGeneration != h.Seen || FFailed || h.Quit || FNext >= aJob->ChunkCount()) return false;
  aChunk = FNext++;
  FHelperTook = true;
  if (!h.Drew) {
    h.Drew = true;
    ++FActive;
  }
  return true;
}

void TSplitHelpers::Finish(THelper& h, bool aOk) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    h.Ok = aOk;
    if (!aOk) FFailed = true;
    if (h.Drew) --FActive;
  }
  FDone.notify_all();
}

bool TSplitHelpers::Wait() {
  std::unique_lock<std::mutex> lock(FLock);
  FDone.wait(lock, [this] { return FActive == 0 && (FFailed || FJob == nullptr || FNext >= FJob->ChunkCount()); });
  // No helper takes a chunk of this job from here on.
  FJob = nullptr;
  FWhy.clear();
  for (const auto& h : FHelpers)
    if (!h->Ok) {
      FWhy = h->Failure;
      return false;
    }
  return true;
}

std::string TSplitHelpers::Why() const { return FWhy; }

std::vector<std::pair<GLuint, GLuint>> TSplitHelpers::Layers() const {
  std::vector<std::pair<GLuint, GLuint>> layers;
  std::lock_guard<std::mutex> guard(FLock);
  for (const auto& h : FHelpers)
    if (h->Drew && h->Target != nullptr) layers.emplace_back(h->Target->Color, h->Target->DepthStencil);
  return layers;
}

void TSplitHelpers::Loop(THelper& h) {
  for (;;) {
    const TSplitJob* job = nullptr;
    {
      std::unique_lock<std::mutex> lock(FLock);
      FWake.wait(lock, [&] { return h.Quit || (FJob != nullptr && FGeneration != h.Seen); });
      if (h.Quit) break;
      h.Seen = FGeneration;
      job = FJob;
    }
    if (!h.Ok) continue;
    AwaitRelease(h.Index);
    // Nothing a helper meets may end the program: a failure here draws the pass on one context.
    bool ok = true;
    bool started = false;
    try {
      TSplitBatchFence fence;
      uint32_t applied = UINT32_MAX;
      size_t chunk = 0;
      while (ok && Take(h, job, chunk)) {
        if (!started) ok = started = StartShare(h, *job);
        if (ok) ok = DrawChunk(h, *job, chunk, applied, fence);
      }
      if (started) fence.End();
      if (ok && started) ok = ReadBack(h, *job);
    } catch (const std::exception& e) {
      ok = Fail(h, "drawing its share threw");
      h.Failure += std::string(": ") + e.what();
    } catch (...) {
      ok = Fail(h, "drawing its share threw");
    }
    Finish(h, ok);
  }
}
