#include "model/OpglModelSplitHelpers.h"

#include <GL/glext.h>

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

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

constexpr size_t kBatchFaces = 16384;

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
  size_t From = 0, To = 0;         // its share: runs [From, To)
  uint64_t Seen = 0;
  bool Ok = true;
  bool Ready = false;   // made its context (or failed to: then Ok is false)
  bool Faulty = false;  // takes a test's fault (TSplitHelpers::FailAt)
  std::string Failure;  // why it failed
};

std::atomic<TSplitFault> TSplitHelpers::FailAt{TSplitFault::None};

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

// Draws the helper's share into its target and copies the touched rectangle into its textures.
bool DrawShare(TSplitHelpers::THelper& h, const TSplitJob& aJob) {
  const TGLEntryPoints& p = GLEntryPoints();
  const TSplitFrameState& f = aJob.Frame;
  if (!PrepareTarget(h, f.Width, f.Height, h.Seen)) return false;
  // A clean target: depth 1 and no marks anywhere.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glStencilMask(0xff);
  glClearDepth(1);
  glClearStencil(0);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  f.Apply();
  uint32_t applied = UINT32_MAX;
  // The rasteriser keeps every triangle of a batch until it has drawn it: a fence every kBatchFaces,
  // waited on one batch later, keeps at most two batches in hand without stalling the rasteriser.
  GLsync last = nullptr;
  size_t batch = 0;
  for (size_t r = h.From; r < h.To; ++r) {
    if (batch >= kBatchFaces) {
      batch = 0;
      const GLsync fence = p.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
      glFlush();
      if (last != nullptr) {
        p.ClientWaitSync(last, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
        p.DeleteSync(last);
      }
      last = fence;
    }
    batch += aJob.Runs[r]->FaceCount;
    if (aJob.RunMaterial[r] != applied) {
      if (Faulted(h, TSplitFault::Throw)) throw std::bad_alloc();
      applied = aJob.RunMaterial[r];
      aJob.Materials[applied].Apply();
    }
    DrawModelBufferRun(*aJob.Runs[r]);
  }
  if (last != nullptr) p.DeleteSync(last);
  if (!Clean(h, TSplitFault::Draw)) return Fail(h, "drawing its share raised a GL error");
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

bool TSplitHelpers::Start(int32_t aCount) {
  Stop();
  FWhy.clear();
  const TEglContext owner = EglCurrentContext();
  const TEglDisplay display = EglDisplayOf(owner);
  if (owner == nullptr || display == nullptr || aCount <= 0) {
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
  bool started = true;
  for (int32_t i = 0; i < aCount && started; ++i) {
    auto h = std::make_unique<THelper>();
    h->Config = config;
    h->Seen = FGeneration;
    h->Faulty = i + 1 == aCount;
    THelper* raw = h.get();
    try {
      if (Faulted(*raw, TSplitFault::Thread))
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      raw->Thread = std::thread([this, raw, display, owner] {
        raw->Context = Faulted(*raw, TSplitFault::Context) ? nullptr : EglCreateContext(display, raw->Config, owner);
        {
          std::lock_guard<std::mutex> guard(FLock);
          raw->Ok = raw->Context != nullptr;
          raw->Ready = true;
        }
        FDone.notify_all();
        if (raw->Context == nullptr) return;
        Loop(*raw);
        ReleaseTargets(*raw);
        EglDestroyContext(raw->Context);
      });
      FHelpers.push_back(std::move(h));
    } catch (const std::system_error&) {
      // No thread for it (address space, thread limits): the pass draws on one context.
      started = false;
      FWhy = "no thread for a helper";
    }
  }
  {
    std::unique_lock<std::mutex> lock(FLock);
    FDone.wait(
        lock, [this] { return std::all_of(FHelpers.begin(), FHelpers.end(), [](const auto& h) { return h->Ready; }); });
    if (!std::all_of(FHelpers.begin(), FHelpers.end(), [](const auto& h) { return h->Ok; })) {
      started = false;
      FWhy = "no context for a helper";
    }
  }
  if (!started) Stop();
  return started;
}

void TSplitHelpers::Stop() {
  if (FHelpers.empty()) return;
  {
    std::lock_guard<std::mutex> guard(FLock);
    FStopping = true;
  }
  FWake.notify_all();
  for (auto& h : FHelpers)
    if (h->Thread.joinable()) h->Thread.join();
  FHelpers.clear();
  std::lock_guard<std::mutex> guard(FLock);
  FStopping = false;
  FJob = nullptr;
}

void TSplitHelpers::Begin(const TSplitJob& aJob, const std::vector<std::pair<size_t, size_t>>& aShares) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    for (size_t k = 0; k < FHelpers.size(); ++k) {
      FHelpers[k]->From = k < aShares.size() ? aShares[k].first : 0;
      FHelpers[k]->To = k < aShares.size() ? aShares[k].second : 0;
    }
    FJob = &aJob;
    ++FGeneration;
    FPending = FHelpers.size();
  }
  FWake.notify_all();
}

bool TSplitHelpers::Wait() {
  std::unique_lock<std::mutex> lock(FLock);
  FDone.wait(lock, [this] { return FPending == 0; });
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

GLuint TSplitHelpers::ColorTexture(size_t k) const { return FHelpers[k]->Target->Color; }

GLuint TSplitHelpers::DepthTexture(size_t k) const { return FHelpers[k]->Target->DepthStencil; }

void TSplitHelpers::Loop(THelper& h) {
  for (;;) {
    const TSplitJob* job = nullptr;
    {
      std::unique_lock<std::mutex> lock(FLock);
      FWake.wait(lock, [&] { return FStopping || FGeneration != h.Seen; });
      if (FStopping) break;
      h.Seen = FGeneration;
      job = FJob;
    }
    bool ok = h.Ok;
    if (ok && h.From < h.To) {
      // Nothing a helper meets may end the program: a failure here draws the pass on one context.
      try {
        ok = DrawShare(h, *job);
      } catch (const std::exception& e) {
        ok = Fail(h, "drawing its share threw");
        h.Failure += std::string(": ") + e.what();
      } catch (...) {
        ok = Fail(h, "drawing its share threw");
      }
    }
    {
      std::lock_guard<std::mutex> guard(FLock);
      h.Ok = ok;
      --FPending;
    }
    FDone.notify_all();
  }
}
