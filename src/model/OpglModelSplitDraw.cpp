// Tests: tests/modelgl/ModelSplit*Test.cpp tests/app/xvfb/SplitFrameTest.cpp
#include "model/OpglModelSplitDraw.h"

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "model/OpglModelSplitBudget.h"
#include "model/OpglModelSplitHelpers.h"
#include "model/OpglModelSplitMerge.h"
#include "model/OpglModelSplitState.h"
#include "platform/EglContext.h"
#include "platform/Errors.h"
#include "platform/ProcessHeap.h"
#include "platform/SystemQueries.h"
#include "scene/OpglEntryPoints.h"

namespace {

bool IsLlvmpipe() {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return renderer != nullptr && std::strstr(renderer, "llvmpipe") != nullptr;
}

// The area a model's faces can land in (all of it for a model without a box).
void NarrowToModel(TSplitFrameState& aFrame, const TModelBuffers& aEntry) {
  if (aEntry.Low[0] <= aEntry.High[0]) aFrame.Narrow(aEntry.Low, aEntry.High);
}

}  // namespace

// What the checks found of a pass that may split.
struct TSplitPass {
  size_t Faces = 0;
  TEglContext Context = nullptr;
  GLint Width = 0, Height = 0;
  int64_t Pixels() const { return static_cast<int64_t>(Width) * Height; }
};

struct TSplitPaced;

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
  // What the user was last told of the budget: why passes draw on one context ("" when they split).
  std::string Told;
  // The helper count passes use, the most to start at once, and the target size, count asked for and
  // time it was read at (a count to grow to reads again at the next pass).
  int32_t Count = -1;
  int32_t GrowBy = 0;
  bool RoomShort = false;  // the count is 0 for want of memory or address space, not of processors
  int64_t CountPixels = -1;
  int32_t CountAsked = 0;
  std::chrono::steady_clock::time_point CountRead;
  TSplitJob Job;
  size_t OwnFirst = 0;            // the chunks the owner draws before the helpers take theirs
  uint32_t Applied = UINT32_MAX;  // the kept selection the owner's state holds (UINT32_MAX: none yet)
  TModelSplitPace Pace;

  static void ContextEnding(void* aData, TEglContext aContext);
  void Paced(const TModelSplitDrawer& aDrawer, const TSplitPaced& aPaced);
  void Stop();
  void Retire();
  void TurnOff(TEglContext aContext, const std::string& aWhy);
  int32_t ReadCount(const TModelSplitDrawer& aDrawer, int64_t aPixels, size_t aFaces, std::string* aWhy,
                    int32_t* aGrowBy, bool* aRoomShort = nullptr) const;

  // The steps of a pass.
  bool Splittable(const TModelSplitDrawer& aDrawer, const TModelBuffers& aEntry, size_t aFrom, size_t aTo,
                  TSplitPass& aPass);
  int32_t FitHelpers(const TModelSplitDrawer& aDrawer, const TSplitPass& aPass);
  void Tell(int32_t aCount, const std::string& aWhy);
  bool StartHelpers(const TSplitPass& aPass, int32_t aCount);
  void SelectRuns(const TModelSplitDrawer& aDrawer, const TModelBuffers& aEntry, size_t aFrom, size_t aTo,
                  int32_t& aCurrent, const std::function<void(int32_t)>& aSelect, const TSplitPass& aPass);
  void CutChunks(const TSplitPass& aPass, int32_t aHelpers);
  void DrawOwnChunks(size_t aFrom, size_t aTo, TSplitBatchFence& aFence);
  TSplitPaced PaceNext(const TModelSplitDrawer& aDrawer, const TSplitPass& aPass, int32_t aHelpers);
  void DrawAlone(const TModelSplitDrawer& aDrawer, const TModelBuffers& aEntry, size_t aFrom, size_t aTo,
                 int32_t& aCurrent, const std::function<void(int32_t)>& aSelect, const TSplitPaced& aPaced);
  void DrawFenced(const TModelBuffers& aEntry, size_t aFrom, size_t aTo, int32_t& aCurrent,
                  const std::function<void(int32_t)>& aSelect);
  void HandOut(bool aChecking);
  size_t DrawOwnShare(const TModelSplitDrawer& aDrawer, const TSplitPass& aPass, TSplitPaced& aPaced);
  void ApplyLastSelection();
  bool MergeShares(bool aChecking);
  void FallBack(const TSplitPass& aPass, size_t aDrawnTo);
};

void TModelSplitDrawer::TImpl::ContextEnding(void* aData, TEglContext aContext) {
  auto* self = static_cast<TImpl*>(aData);
  // Helpers' own contexts end here too, from their threads: only the owner's matters.
  if (aContext == nullptr) return;
  if (aContext == self->Owner.load()) self->Stop();
  TEglContext failed = aContext;
  self->FailedOwner.compare_exchange_strong(failed, nullptr);
}

// The merge's programs and fences belong to the share group: any of its contexts deletes them, the one
// made to follow a context that ends among them. The helpers end on their own threads; the passes go on
// without waiting for them (the room read already counts what they still hold).
void TModelSplitDrawer::TImpl::Retire() {
  const TEglContext owner = Owner.load(), current = EglCurrentContext();
  const TEglShareGroup group = owner == nullptr ? nullptr : EglShareGroupOf(owner);
  Merger.Forget(owner != nullptr && current != nullptr &&
                (current == owner || (group != nullptr && EglShareGroupOf(current) == group)));
  Helpers.Shrink(0);
}

// Retires the helpers and waits for them all: the context they share with is about to go, or another
// takes its place.
void TModelSplitDrawer::TImpl::Stop() {
  Retire();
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

// What the pace made of the coming pass.
struct TSplitPaced {
  TModelSplitPace* Pace = nullptr;  // none: a pass below PaceFromFaces splits whenever it may
  TSplitPassKind Kind = skSplit;
  bool Timed = false;
  double Started = 0, StartedRunning = 0, StartedIdle = -1, GuessMs = 0, Ran = 0;
};

// A timed pass is finished before the clock is read: the rasteriser draws later than it is called, and
// the split pass and the one-context pass must both be counted to their last pixel. Untimed passes leave
// it to the frame's end, as does a look on one context that found the processors busy so far (the pace
// needs no exact figure of it). A pass on one context tells how many processors stood idle while it drew.
void TModelSplitDrawer::TImpl::Paced(const TModelSplitDrawer& aDrawer, const TSplitPaced& aPaced) {
  double ms = -1, idle = -1;
  if (aPaced.Timed) {
    const auto read = [&] {
      ms = aDrawer.Clock() - aPaced.Started;
      const double idleNow = aPaced.StartedIdle >= 0 ? aDrawer.IdleClock() : -1;
      idle = idleNow >= 0 && ms > 0 ? std::max(0.0, idleNow - aPaced.StartedIdle) / ms : -1;
    };
    if (aPaced.Kind != skSplit) read();
    if (aPaced.Pace->FinishLook(idle)) {
      aDrawer.Finish();
      read();
    }
  }
  Pace.Passed(aPaced.Kind, ms, aPaced.GuessMs, aPaced.Ran, idle);
  const std::string note = Pace.TakeNote();
  if (!note.empty()) std::fprintf(stderr, "split draw: %s\n", note.c_str());
}

TModelSplitDrawer::TModelSplitDrawer() : F(std::make_unique<TImpl>()) {
  Clock = [] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  ThreadClock = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
  };
  IdleClock = [this] { return IdleProcessorMs(Roots); };
  Finish = [] { glFinish(); };
  GiveBack = [] { ReturnFreeMemoryLater(); };
  F->Helpers.Ended = [this](bool aHeapKept) {
    if (aHeapKept && GiveBack) GiveBack();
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
int32_t TModelSplitDrawer::Ending() const { return F->Helpers.Ending(); }
void TModelSplitDrawer::AwaitEndingHelpers() { F->Helpers.AwaitEnding(); }
uint64_t TModelSplitDrawer::HelpersStarted() const { return F->Helpers.Started(); }
uint64_t TModelSplitDrawer::Passes() const { return F->Passes; }
uint64_t TModelSplitDrawer::MergeWaits() const { return F->Merger.Waits(); }
std::vector<uint32_t> TModelSplitDrawer::MergePrograms() const {
  const std::vector<GLuint> names = F->Merger.Programs();
  return {names.begin(), names.end()};
}
TModelSplitPace& TModelSplitDrawer::Pace() { return F->Pace; }
const std::string& TModelSplitDrawer::StoppedBecause() const { return F->StoppedBecause; }

int32_t TModelSplitDrawer::TImpl::ReadCount(const TModelSplitDrawer& aDrawer, int64_t aPixels, size_t aFaces,
                                            std::string* aWhy, int32_t* aGrowBy, bool* aRoomShort) const {
  TSplitBudget b =
      ReadSplitBudget(aDrawer.Roots, aDrawer.Affinity > 0 ? aDrawer.Affinity : AffinityProcessorCount(), aPixels);
  b.Faces = static_cast<int64_t>(std::min<size_t>(aFaces, INT64_MAX));
  b.Asked = aDrawer.Workers;
  b.Running = Helpers.Count();
  b.Last = Count;
  const int32_t count = SplitHelperCount(b, aWhy);
  if (aGrowBy != nullptr) *aGrowBy = SplitHelpersToStartAtOnce(b, count);
  if (aRoomShort != nullptr) {
    TSplitBudget roomy = b;
    roomy.MemoryRoom = roomy.AddressRoom = UINT64_MAX;
    *aRoomShort = count == 0 && SplitHelperCount(roomy) > 0;
  }
  return count;
}

int32_t TModelSplitDrawer::HelpersFor(int64_t aPixels, size_t aFaces) const {
  return F->ReadCount(*this, aPixels, aFaces, nullptr, nullptr);
}

// Whether the pass may split at all: big enough, on the software rasteriser, to a target the merge can
// write exactly, under state the helpers copy. Captures the frame's state for them.
bool TModelSplitDrawer::TImpl::Splittable(const TModelSplitDrawer& aDrawer, const TModelBuffers& aEntry, size_t aFrom,
                                          size_t aTo, TSplitPass& aPass) {
  if (!aDrawer.Enabled || aFrom >= aTo) return false;
  for (size_t r = aFrom; r < aTo; ++r) aPass.Faces += aEntry.Runs[r].FaceCount;
  if (aPass.Faces < aDrawer.FromFaces) return false;
  aPass.Context = EglCurrentContext();
  const TEglSurface surface = EglCurrentSurface();
  if (aPass.Context == nullptr || surface == nullptr || aPass.Context == FailedOwner.load()) return false;
  if (!GLEntryPoints().HasSplitDraw() || !IsLlvmpipe()) return false;
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  if (depthBits != 24 || *SplitStateUncopied() != '\0') return false;
  if (!EglQuerySurfaceSize(surface, aPass.Width, aPass.Height) || aPass.Pixels() > aDrawer.MaxPixels) return false;
  if (!Job.Frame.Capture(aPass.Width, aPass.Height)) return false;
  NarrowToModel(Job.Frame, aEntry);
  // A viewport past the surface's size as EGL gives it means a resize EGL has not caught up with.
  const TSplitFrameState& frame = Job.Frame;
  const GLint* v = frame.Viewport;
  return frame.AreaW != 0 && frame.AreaH != 0 && v[0] + v[2] <= aPass.Width && v[1] + v[3] <= aPass.Height;
}

// The helpers the pass gets. The count is read anew when the target's size or the count asked for
// changes, and otherwise at most every BudgetSeconds while helpers run (a room that falls must be seen
// before the next pass takes more of it) or may start, at once while fewer run than it gave; passes the
// pace draws alone with none running read it only every AloneBudgetSeconds. A lower count ends the helpers
// past it at once, together, before anything else is made.
int32_t TModelSplitDrawer::TImpl::FitHelpers(const TModelSplitDrawer& aDrawer, const TSplitPass& aPass) {
  const auto now = std::chrono::steady_clock::now();
  const bool used = Helpers.Count() > 0 || aPass.Faces < aDrawer.PaceFromFaces || Pace.Next() == skSplit;
  const double every = used ? aDrawer.BudgetSeconds : std::max(aDrawer.BudgetSeconds, aDrawer.AloneBudgetSeconds);
  if (Count < 0 || (used && Helpers.Count() < Count) || aPass.Pixels() != CountPixels ||
      aDrawer.Workers != CountAsked || now - CountRead >= std::chrono::duration<double>(every)) {
    std::string why;
    Count = ReadCount(aDrawer, aPass.Pixels(), aPass.Faces, &why, &GrowBy, &RoomShort);
    CountPixels = aPass.Pixels();
    CountAsked = aDrawer.Workers;
    CountRead = now;
    Tell(Count, why);
  }
  if (Owner.load() != nullptr && Owner.load() != aPass.Context) Stop();
  if (Count == 0 && Helpers.Count() > 0) Retire();
  Helpers.Shrink(Count);
  return Count;
}

// Says once why passes draw on one context, from the first reading on, and once when they split again.
void TModelSplitDrawer::TImpl::Tell(int32_t aCount, const std::string& aWhy) {
  if (aCount == 0) {
    if (Told != aWhy) std::fprintf(stderr, "split draw: passes draw on one context for now: %s\n", aWhy.c_str());
    Told = StoppedBecause = aWhy;
    return;
  }
  if (!Told.empty())
    std::fprintf(stderr, "split draw: passes split again, over %d helper context%s\n", aCount, aCount == 1 ? "" : "s");
  Told.clear();
}

// Makes the helpers the pass is to have, as many at once as the room read holds with the same to spare
// again, else one: the next pass reads the room with its memory taken before another is made.
bool TModelSplitDrawer::TImpl::StartHelpers(const TSplitPass& aPass, int32_t aCount) {
  if (Owner.load() != aPass.Context) {
    Stop();
    Owner.store(aPass.Context);
    Listener = EglAddContextListener(&TImpl::ContextEnding, this);
  }
  const int32_t goal = std::min(aCount, Helpers.Count() + std::max(GrowBy, 1));
  while (Helpers.Count() < goal)
    if (!Helpers.Grow()) {
      TurnOff(aPass.Context, "the helper contexts could not start: " + Helpers.Why());
      return false;
    }
  GrowBy = 0;
  StoppedBecause.clear();
  return true;
}

// The current context selects as the one-context loop would; each selection's result is kept for the
// helpers, and for the current context's own chunks.
void TModelSplitDrawer::TImpl::SelectRuns(const TModelSplitDrawer& aDrawer, const TModelBuffers& aEntry, size_t aFrom,
                                          size_t aTo, int32_t& aCurrent, const std::function<void(int32_t)>& aSelect,
                                          const TSplitPass& aPass) {
  Job.Materials.clear();
  Job.Runs.clear();
  Job.RunMaterial.clear();
  Job.Materials.emplace_back().Capture();
  for (size_t r = aFrom; r < aTo; ++r) {
    const TModelBufferRun& run = aEntry.Runs[r];
    if (run.MatID != aCurrent) {
      aSelect(run.MatID);
      aCurrent = run.MatID;
      Job.Materials.emplace_back().Capture();
      if (aDrawer.Checking) {
        TSplitFrameState again;
        const char* uncopied = SplitStateUncopied();
        const bool captured = *uncopied == '\0' && again.Capture(aPass.Width, aPass.Height);
        if (captured) NarrowToModel(again, aEntry);
        if (!captured || !(again == Job.Frame))
          throw EAssertionFailed(std::string("selecting material ") + std::to_string(run.MatID) +
                                     " changed GL state a split pass does not copy" +
                                     (*uncopied != '\0' ? std::string(": ") + uncopied : std::string()),
                                 "OpglModelSplitDraw", __LINE__);
      }
    }
    Job.Runs.push_back(&run);
    Job.RunMaterial.push_back(static_cast<uint32_t>(Job.Materials.size() - 1));
  }
}

// Chunks of about equal faces, small enough that a helper other work holds back keeps little of the pass
// in hand, few enough for the marks; the owner's first share is what one drawer of the pass would draw.
void TModelSplitDrawer::TImpl::CutChunks(const TSplitPass& aPass, int32_t aHelpers) {
  const size_t drawers = static_cast<size_t>(aHelpers) + 1;
  const size_t most = kSplitMostChunks - 1;
  const size_t each = std::max((aPass.Faces + most - 1) / most,
                               std::min(kSplitBatchFaces, (aPass.Faces + 8 * drawers - 1) / (8 * drawers)));
  std::vector<size_t>& chunks = Job.Chunks;
  chunks.assign(1, 0);
  size_t faces = 0;
  for (size_t r = 0; r < Job.Runs.size(); ++r) {
    faces += Job.Runs[r]->FaceCount;
    if (faces >= each || r + 1 == Job.Runs.size()) {
      chunks.push_back(r + 1);
      faces = 0;
    }
  }
  OwnFirst = 0;
  for (size_t own = 0; OwnFirst < Job.ChunkCount() && own < aPass.Faces / drawers; ++OwnFirst)
    for (size_t r = chunks[OwnFirst]; r < chunks[OwnFirst + 1]; ++r) own += Job.Runs[r]->FaceCount;
}

// Chunks [aFrom, aTo) drawn here, from the kept selections.
void TModelSplitDrawer::TImpl::DrawOwnChunks(size_t aFrom, size_t aTo, TSplitBatchFence& aFence) {
  if (aFrom >= aTo) return;
  DrawRunsInOrder(
      Job.Chunks[aFrom], Job.Chunks[aTo], Applied, [&](size_t r) -> const TModelBufferRun& { return *Job.Runs[r]; },
      [&](size_t r) { return Job.RunMaterial[r]; }, [&](uint32_t k) { Job.Materials[k].Apply(); },
      [&](size_t r) { aFence.Add(Job.Runs[r]->FaceCount); });
}

TSplitPaced TModelSplitDrawer::TImpl::PaceNext(const TModelSplitDrawer& aDrawer, const TSplitPass& aPass,
                                               int32_t aHelpers) {
  TSplitPaced paced;
  if (aPass.Faces < aDrawer.PaceFromFaces) return paced;
  paced.Pace = &Pace;
  Pace.Shape({aPass.Faces, aPass.Width, aPass.Height, aHelpers, aPass.Context});
  paced.Kind = Pace.Next();
  if (paced.Kind == skSplit && (Owner.load() != aPass.Context || Helpers.Count() != aHelpers)) Pace.Starting();
  paced.Timed = Pace.Timed();
  if (paced.Timed && paced.Kind != skSplit && aDrawer.IdleClock) paced.StartedIdle = aDrawer.IdleClock();
  paced.Started = aDrawer.Clock();
  paced.StartedRunning = aDrawer.ThreadClock();
  return paced;
}

// A probe or stepped-back pass: here alone, through the one-context loop itself. The room holds a helper
// here, so the pass needs no fences to bind less memory; under other work each fence waits for the
// rasteriser's threads to be scheduled, which made these passes a tenth slower than one context's and
// the probes a slow yardstick for the split. Through a short backoff the helpers wait, so that splitting
// again costs no start; a long one ends them and gives their memory back, as other work holds the
// machine then and a start is small against that many passes.
void TModelSplitDrawer::TImpl::DrawAlone(const TModelSplitDrawer& aDrawer, const TModelBuffers& aEntry, size_t aFrom,
                                         size_t aTo, int32_t& aCurrent, const std::function<void(int32_t)>& aSelect,
                                         const TSplitPaced& aPaced) {
  if (!aPaced.Pace->KeepHelpers() && Helpers.Count() > 0) Retire();
  DrawModelBufferRuns(aEntry, aFrom, aTo, aCurrent, aSelect);
  Paced(aDrawer, aPaced);
}

// The one-context loop, fenced as a helper's share is.
void TModelSplitDrawer::TImpl::DrawFenced(const TModelBuffers& aEntry, size_t aFrom, size_t aTo, int32_t& aCurrent,
                                          const std::function<void(int32_t)>& aSelect) {
  TSplitBatchFence fence(kSplitOwnerBatchFaces, 1);
  DrawRunsInOrder(
      aFrom, aTo, aCurrent, [&](size_t r) -> const TModelBufferRun& { return aEntry.Runs[r]; },
      [&](size_t r) { return aEntry.Runs[r].MatID; }, aSelect, [&](size_t r) { fence.Add(aEntry.Runs[r].FaceCount); });
  fence.End();
}

// Hands the chunks past the owner's first share to the helpers, once the last merge has read the
// textures they draw into.
void TModelSplitDrawer::TImpl::HandOut(bool aChecking) {
  Merger.AwaitLast(true);
  if (aChecking && !Merger.LastMergeRead())
    throw EAssertionFailed("the helpers would draw into textures the last merge has not read yet", "OpglModelSplitDraw",
                           __LINE__);
  Helpers.Begin(Job, OwnFirst);
}

// This context's first share, then chunks from the front while no helper has taken one (helpers that
// other work keeps from starting leave them here); then the state the last selection left. Returns the
// chunks drawn here; a paced pass gets what one context would take by this context's own share, and the
// part of the share's wall time this thread ran.
size_t TModelSplitDrawer::TImpl::DrawOwnShare(const TModelSplitDrawer& aDrawer, const TSplitPass& aPass,
                                              TSplitPaced& aPaced) {
  Applied = UINT32_MAX;
  TSplitBatchFence fence(kSplitOwnerBatchFaces, 1);
  DrawOwnChunks(0, OwnFirst, fence);
  size_t drawnTo = OwnFirst;
  for (size_t chunk = 0; Helpers.TakeFront(chunk); drawnTo = chunk + 1) DrawOwnChunks(chunk, chunk + 1, fence);
  if (aPaced.Pace != nullptr && drawnTo > 0) {
    size_t own = 0;
    for (size_t r = 0; r < Job.Chunks[drawnTo]; ++r) own += Job.Runs[r]->FaceCount;
    if (const double wall = own > 0 ? aDrawer.Clock() - aPaced.Started : 0; wall > 0) {
      aPaced.GuessMs = wall * static_cast<double>(aPass.Faces) / static_cast<double>(own);
      aPaced.Ran = (aDrawer.ThreadClock() - aPaced.StartedRunning) / wall;
    }
  }
  ApplyLastSelection();
  fence.End();
  return drawnTo;
}

void TModelSplitDrawer::TImpl::ApplyLastSelection() {
  const auto last = static_cast<uint32_t>(Job.Materials.size() - 1);
  if (Applied != UINT32_MAX && Applied != last) Job.Materials.back().Apply();
  Applied = last;
}

// Waits for the helpers' chunks and merges their layers here; false when a helper or the merge failed.
bool TModelSplitDrawer::TImpl::MergeShares(bool aChecking) {
  if (!Helpers.Wait()) return false;
  Merger.Witness = aChecking;
  const TSplitFrameState& f = Job.Frame;
  return Merger.Merge(Helpers.Layers(), f.DepthFunc == GL_LESS, {f.AreaX, f.AreaY, f.AreaW, f.AreaH});
}

// A helper or the merge failed after this context drew its chunks: it draws the rest itself, in order,
// and alone from now on.
void TModelSplitDrawer::TImpl::FallBack(const TSplitPass& aPass, size_t aDrawnTo) {
  const std::string why = Helpers.Why();
  TurnOff(aPass.Context, why.empty() ? std::string("the merge could not be drawn")
                                     : "a helper context failed to draw its share: " + why);
  TSplitBatchFence fence(kSplitOwnerBatchFaces, 1);
  DrawOwnChunks(aDrawnTo, Job.ChunkCount(), fence);
  fence.End();
  ApplyLastSelection();
}

bool TModelSplitDrawer::Draw(const TModelBuffers& aEntry, size_t aFrom, size_t aTo, int32_t& aCurrent,
                             const std::function<void(int32_t)>& aSelect) {
  TSplitPass pass;
  if (!F->Splittable(*this, aEntry, aFrom, aTo, pass)) return false;
  const int32_t helpers = F->FitHelpers(*this, pass);
  // Without helpers for want of room the pass still draws fenced, as the window's share of a split pass
  // does: unfenced, a whole pass binds the rasteriser's memory for all its faces, in a room that has just
  // fallen short of one helper. Without them for want of processors it is the one-context loop's.
  if (helpers < 1) {
    if (F->RoomShort)
      F->DrawFenced(aEntry, aFrom, aTo, aCurrent, aSelect);
    else
      DrawModelBufferRuns(aEntry, aFrom, aTo, aCurrent, aSelect);
    return true;
  }
  // A big pass splits only while that is faster than one context.
  TSplitPaced paced = F->PaceNext(*this, pass, helpers);
  if (paced.Kind != skSplit) {
    F->DrawAlone(*this, aEntry, aFrom, aTo, aCurrent, aSelect, paced);
    return true;
  }
  if (!F->StartHelpers(pass, helpers)) return false;
  F->SelectRuns(*this, aEntry, aFrom, aTo, aCurrent, aSelect, pass);
  F->CutChunks(pass, F->Helpers.Count());
  F->HandOut(Checking);
  const size_t drawnTo = F->DrawOwnShare(*this, pass, paced);
  if (!F->MergeShares(Checking)) {
    F->FallBack(pass, drawnTo);
    return true;
  }
  ++F->Passes;
  if (paced.Pace != nullptr) F->Paced(*this, paced);
  return true;
}
