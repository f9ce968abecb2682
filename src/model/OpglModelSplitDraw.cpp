#include "model/OpglModelSplitDraw.h"

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "model/OpglModelSplitHelpers.h"
#include "model/OpglModelSplitMerge.h"
#include "model/OpglModelSplitState.h"
#include "platform/EglContext.h"
#include "platform/Errors.h"
#include "platform/SystemQueries.h"
#include "scene/OpglEntryPoints.h"

namespace {

bool IsLlvmpipe() {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return renderer != nullptr && std::strstr(renderer, "llvmpipe") != nullptr;
}

}  // namespace

struct TModelSplitDrawer::TImpl {
  TSplitHelpers Helpers;
  TSplitMerger Merger;
  std::atomic<TEglContext> Owner{nullptr};
  // A context whose helpers failed: it draws alone until it ends.
  std::atomic<TEglContext> FailedOwner{nullptr};
  int32_t Listener = -1;
  // Forgets the failed context when it ends, so that a new one at its address may split again.
  int32_t FailedListener = -1;
  uint64_t Passes = 0;
  std::string StoppedBecause;
  // The helper count passes use, and the target size, count asked for and time it was read at.
  int32_t Count = -1;
  int64_t CountPixels = -1;
  int32_t CountAsked = 0;
  std::chrono::steady_clock::time_point CountRead;
  TSplitJob Job;
  std::vector<std::pair<size_t, size_t>> Shares;
  TModelSplitPace Pace;

  static void ContextEnding(void* aData, TEglContext aContext);
  void Paced(TSplitPassKind aKind, bool aTimed, double aStarted, double aGuessMs,
             const std::function<double()>& aClock);
  void Stop();
  void TurnOff(TEglContext aContext, const std::string& aWhy);
  int32_t ReadCount(const TModelSplitDrawer& aDrawer, int64_t aPixels, std::string* aWhy) const;
};

void TModelSplitDrawer::TImpl::ContextEnding(void* aData, TEglContext aContext) {
  auto* self = static_cast<TImpl*>(aData);
  // Helpers' own contexts end here too, from their threads: only the owner's matters.
  if (aContext == nullptr) return;
  if (aContext == self->Owner.load()) self->Stop();
  TEglContext failed = aContext;
  self->FailedOwner.compare_exchange_strong(failed, nullptr);
}

void TModelSplitDrawer::TImpl::Stop() {
  const bool ownerCurrent = Owner.load() != nullptr && EglCurrentContext() == Owner.load();
  Merger.Forget(ownerCurrent);
  Helpers.Stop();
  if (Listener >= 0) EglRemoveContextListener(Listener);
  Listener = -1;
  Owner.store(nullptr);
}

void TModelSplitDrawer::TImpl::TurnOff(TEglContext aContext, const std::string& aWhy) {
  Stop();
  FailedOwner.store(aContext);
  if (FailedListener < 0) FailedListener = EglAddContextListener(&TImpl::ContextEnding, this);
  if (StoppedBecause != aWhy)
    std::fprintf(stderr, "split draw: this view draws on one context from now on: %s\n", aWhy.c_str());
  StoppedBecause = aWhy;
}

// A timed pass is finished before the clock is read: the rasteriser draws later than it is called, and
// the split pass and the one-context pass must both be counted to their last pixel. Untimed passes leave
// it to the frame's end.
void TModelSplitDrawer::TImpl::Paced(TSplitPassKind aKind, bool aTimed, double aStarted, double aGuessMs,
                                     const std::function<double()>& aClock) {
  if (aTimed) glFinish();
  Pace.Passed(aKind, aTimed ? aClock() - aStarted : -1, aGuessMs);
  const std::string note = Pace.TakeNote();
  if (!note.empty()) std::fprintf(stderr, "split draw: %s\n", note.c_str());
}

TModelSplitDrawer::TModelSplitDrawer() : F(std::make_unique<TImpl>()) {
  Clock = [] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  if (const char* pace = std::getenv("RV_SPLIT_PACE"); pace != nullptr && std::strcmp(pace, "0") == 0)
    PaceFromFaces = SIZE_MAX;
  if (const char* use = std::getenv("RV_SPLIT_DRAW")) Enabled = std::strcmp(use, "0") != 0;
  if (const char* from = std::getenv("RV_SPLIT_FROM_FACES")) FromFaces = std::strtoull(from, nullptr, 10);
  if (const char* workers = std::getenv("RV_SPLIT_WORKERS")) Workers = std::atoi(workers);
}

TModelSplitDrawer::~TModelSplitDrawer() {
  F->Stop();
  if (F->FailedListener >= 0) EglRemoveContextListener(F->FailedListener);
}

void TModelSplitDrawer::EndHelpers() { F->Stop(); }

int32_t TModelSplitDrawer::Running() const { return F->Helpers.Count(); }
uint64_t TModelSplitDrawer::Passes() const { return F->Passes; }
uint64_t TModelSplitDrawer::MergeWaits() const { return F->Merger.Waits(); }
TModelSplitPace& TModelSplitDrawer::Pace() { return F->Pace; }
const std::string& TModelSplitDrawer::StoppedBecause() const { return F->StoppedBecause; }

int32_t TModelSplitDrawer::TImpl::ReadCount(const TModelSplitDrawer& aDrawer, int64_t aPixels,
                                            std::string* aWhy) const {
  TSplitBudget b =
      ReadSplitBudget(aDrawer.Roots, aDrawer.Affinity > 0 ? aDrawer.Affinity : AffinityProcessorCount(), aPixels);
  b.Asked = aDrawer.Workers;
  b.Running = Helpers.Count();
  b.Last = Count;
  return SplitHelperCount(b, aWhy);
}

int32_t TModelSplitDrawer::HelpersFor(int64_t aPixels) const { return F->ReadCount(*this, aPixels, nullptr); }

bool TModelSplitDrawer::Draw(const TModelBuffers& aEntry, size_t aFrom, size_t aTo, int32_t& aCurrent,
                             const std::function<void(int32_t)>& aSelect) {
  if (!Enabled || aFrom >= aTo) return false;
  size_t faces = 0;
  for (size_t r = aFrom; r < aTo; ++r) faces += aEntry.Runs[r].FaceCount;
  if (faces < FromFaces) return false;
  const TEglContext current = EglCurrentContext();
  const TEglSurface surface = EglCurrentSurface();
  if (current == nullptr || surface == nullptr || current == F->FailedOwner.load()) return false;
  if (!GLEntryPoints().HasSplitDraw() || !IsLlvmpipe()) return false;
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  if (depthBits != 24 || *SplitStateUncopied() != '\0') return false;
  GLint width = 0, height = 0;
  if (!EglQuerySurfaceSize(surface, width, height) || static_cast<int64_t>(width) * height > MaxPixels) return false;
  TSplitJob& job = F->Job;
  if (!job.Frame.Capture(width, height)) return false;
  // A viewport past the surface's size as EGL gives it means a resize EGL has not caught up with.
  const TSplitFrameState& frame = job.Frame;
  const GLint* v = frame.Viewport;
  if (frame.AreaW == 0 || frame.AreaH == 0 || v[0] + v[2] > width || v[1] + v[3] > height) return false;

  // The count holds between readings of the budget; at 0 the helpers go, with their memory.
  const int64_t pixels = static_cast<int64_t>(width) * height;
  const auto now = std::chrono::steady_clock::now();
  if (F->Count < 0 || pixels != F->CountPixels || Workers != F->CountAsked ||
      now - F->CountRead >= std::chrono::duration<double>(BudgetSeconds)) {
    std::string why;
    const int32_t was = F->Count;
    F->Count = F->ReadCount(*this, pixels, &why);
    F->CountPixels = pixels;
    F->CountAsked = Workers;
    F->CountRead = now;
    if (F->Count == 0) {
      if (F->Owner.load() != nullptr) F->Stop();
      // Said once as the count drops; a machine of one processor never had helpers to speak of.
      if (was > 0) std::fprintf(stderr, "split draw: passes draw on one context for now: %s\n", why.c_str());
      F->StoppedBecause = why;
    }
  }
  const int32_t helpers = F->Count;
  if (helpers < 1) return false;

  // A big pass splits only while that is faster than one context; probes and stepped-back passes draw
  // here alone, as the one-context loop would.
  TModelSplitPace* const pace = faces >= PaceFromFaces ? &F->Pace : nullptr;
  TSplitPassKind kind = skSplit;
  bool timed = false;
  if (pace != nullptr) {
    pace->Shape({faces, width, height, helpers, current});
    kind = pace->Next();
    if (kind == skSplit && (F->Owner.load() != current || F->Helpers.Count() != helpers)) pace->Starting();
    timed = pace->Timed();
  }
  const double started = pace != nullptr ? Clock() : 0;
  if (kind != skSplit) {
    // Through a short backoff the helpers wait, so that splitting again costs no start; a long one ends
    // them and gives their memory back, as other work holds the machine then and a start is small
    // against that many passes.
    if (!pace->KeepHelpers() && F->Helpers.Count() > 0) F->Stop();
    DrawModelBufferRuns(aEntry, aFrom, aTo, aCurrent, aSelect);
    F->Paced(kind, timed, started, 0, Clock);
    return true;
  }

  if (F->Owner.load() != current || F->Helpers.Count() != helpers) {
    F->Stop();
    F->Owner.store(current);
    F->Listener = EglAddContextListener(&TImpl::ContextEnding, F.get());
    if (!F->Helpers.Start(helpers)) {
      F->TurnOff(current, "the helper contexts could not start: " + F->Helpers.Why());
      return false;
    }
    F->StoppedBecause.clear();
  }
  F->StoppedBecause.clear();

  // The current context selects as the one-context loop would; each selection's result is kept for the
  // helpers, and for the current context's own share.
  job.Materials.clear();
  job.Runs.clear();
  job.RunMaterial.clear();
  job.Materials.emplace_back().Capture();
  for (size_t r = aFrom; r < aTo; ++r) {
    const TModelBufferRun& run = aEntry.Runs[r];
    if (run.MatID != aCurrent) {
      aSelect(run.MatID);
      aCurrent = run.MatID;
      job.Materials.emplace_back().Capture();
      if (Checking) {
        TSplitFrameState again;
        const char* uncopied = SplitStateUncopied();
        if (*uncopied != '\0' || !again.Capture(width, height) || !(again == frame))
          throw EAssertionFailed(std::string("selecting material ") + std::to_string(run.MatID) +
                                     " changed GL state a split pass does not copy" +
                                     (*uncopied != '\0' ? std::string(": ") + uncopied : std::string()),
                                 "OpglModelSplitDraw", __LINE__);
      }
    }
    job.Runs.push_back(&run);
    job.RunMaterial.push_back(static_cast<uint32_t>(job.Materials.size() - 1));
  }

  // Contiguous shares of about equal faces, in order: the first for this context, one per helper after.
  const size_t drawers = static_cast<size_t>(helpers) + 1;
  std::vector<std::pair<size_t, size_t>>& shares = F->Shares;
  shares.assign(drawers, {0, 0});
  {
    size_t r = 0, done = 0;
    for (size_t k = 0; k < drawers; ++k) {
      const size_t goal = faces * (k + 1) / drawers;
      const size_t from = r;
      while (r < job.Runs.size() && (done < goal || k + 1 == drawers)) done += job.Runs[r++]->FaceCount;
      shares[k] = {from, r};
    }
  }
  // The last merge must have read the helpers' textures before they draw into them again.
  F->Merger.AwaitLast(true);
  if (Checking && !F->Merger.LastMergeRead())
    throw EAssertionFailed("the helpers would draw into textures the last merge has not read yet", "OpglModelSplitDraw",
                           __LINE__);
  const std::vector<std::pair<size_t, size_t>> helperShares(shares.begin() + 1, shares.end());
  F->Helpers.Begin(job, helperShares);

  // This context's share, from the kept selections; then the state the last selection left.
  auto drawHere = [&](size_t aFirst, size_t aLast) {
    uint32_t applied = UINT32_MAX;
    for (size_t r = aFirst; r < aLast; ++r) {
      if (job.RunMaterial[r] != applied) {
        applied = job.RunMaterial[r];
        job.Materials[applied].Apply();
      }
      DrawModelBufferRun(*job.Runs[r]);
    }
    if (applied != UINT32_MAX && applied != job.Materials.size() - 1) job.Materials.back().Apply();
  };
  drawHere(shares[0].first, shares[0].second);
  // What one context would take, by this context's own share: slow helpers show against it.
  double guessMs = 0;
  if (pace != nullptr) {
    size_t own = 0;
    for (size_t r = shares[0].first; r < shares[0].second; ++r) own += job.Runs[r]->FaceCount;
    if (own > 0) guessMs = (Clock() - started) * static_cast<double>(faces) / static_cast<double>(own);
  }

  const bool drawn = F->Helpers.Wait();
  std::vector<std::pair<GLuint, GLuint>> layers;
  if (drawn)
    for (size_t k = 0; k < helperShares.size(); ++k)
      if (helperShares[k].first < helperShares[k].second)
        layers.emplace_back(F->Helpers.ColorTexture(k), F->Helpers.DepthTexture(k));
  F->Merger.Witness = Checking;
  if (drawn && F->Merger.Merge(layers, frame.DepthFunc == GL_LESS)) {
    ++F->Passes;
    if (pace != nullptr) F->Paced(skSplit, timed, started, guessMs, Clock);
    return true;
  }
  // A helper or the merge failed after this context drew its share: it draws the rest itself, in order,
  // and alone from now on.
  F->TurnOff(current, drawn ? std::string("the merge could not be drawn")
                            : "a helper context failed to draw its share: " + F->Helpers.Why());
  drawHere(shares[0].second, job.Runs.size());
  return true;
}
