#pragma once
// One big opaque pass drawn on several contexts at once. Mesa's software rasteriser shades vertices and
// sets up triangles on the drawing thread alone, so a model of a million faces keeps one core busy while
// the others wait. Here the pass is cut into chunks of runs: the current context draws the first share
// of them itself while helper contexts that share its objects take the others from one queue, in order,
// each into a pbuffer of its own under a copy of the state the current context draws with, marking every
// pixel with the chunk that left it; the current context then keeps, pixel by pixel, the nearest of the
// helpers' layers against what it holds (on equal depths the chunk one context would have kept: the later
// under GL_LEQUAL, the earlier under GL_LESS) and writes its colour and depth. That leaves the colours and
// depth values one context drawing the runs in order leaves.
//
// Only where that holds exactly: Mesa's software rasteriser, a window or pbuffer target with a 24-bit
// depth buffer, the depth test LESS or LEQUAL with depth writes, filled polygons, and every GL state the
// helpers do not copy at its default (OpglModelSplitState.h). Any other pass draws on the current context
// alone, as does a pass whose helpers would not fit in the processors or memory the process may use.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/OpglModelBuffer.h"
#include "model/OpglModelSplitBudget.h"
#include "model/OpglModelSplitPace.h"
#include "platform/SystemQueries.h"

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
  // Helper contexts: 0 counts them from the processors and memory the process may use; a count given
  // here is still lowered to what memory allows.
  int32_t Workers = 0;
  // Where the processors and memory the process may use are read (tests give trees of their own), and
  // the processors of its affinity mask (0: read it).
  TSystemRoots Roots;
  uint32_t Affinity = 0;
  // Seconds a helper count holds before passes read the budget again (a new target size reads it at once).
  double BudgetSeconds = kSplitBudgetSeconds;
  // ... while no helper runs and the pace draws the coming pass on one context (or no processors are left
  // for helpers): only a start would use the count then.
  double AloneBudgetSeconds = kSplitAloneBudgetSeconds;
  // Checks after each material selection that it changed nothing the helpers do not copy; a selection
  // that did raises EAssertionFailed (a test or checking run, like the buffers' checking mode).
  bool Checking = false;
  // Passes of this many faces or more are timed now and then against one context and drawn on one
  // context while that is faster (OpglModelSplitPace.h); smaller ones, split only because FromFaces was
  // lowered, split whenever they may. RV_SPLIT_PACE=0 in the environment splits every pass it may.
  size_t PaceFromFaces = 250000;
  // Wall-clock ms the pace is timed with, the ms of processor time the drawing thread has had, which
  // tells the pace whether other work held it back, and the idle processor-ms so far of the processors
  // the process may use, which tell it whether helpers would find processors (tests set their own).
  std::function<double()> Clock;
  std::function<double()> ThreadClock;
  std::function<double()> IdleClock;
  // Waits for the rasteriser's deferred work before a timed pass's clock is read (tests count the calls).
  std::function<void()> Finish;
  // A helper's big blocks are its thread's own (TOwnBlocks) and go back to the system when it ends.
  // Where some came from the heap instead (no mapping to be had, or a sanitizer build), this runs once
  // those helpers have ended and been joined (at a pass after they are gone, or when all are stopped),
  // whatever ended them (a lower count, EndHelpers, a failure, the context's end): it asks for the heap's free pages to
  // go back (ReturnFreeMemoryLater) on a thread of its own. What a helper freed would stay in its arena otherwise, so
  // that a count lowered for want of memory would leave the process as big as before. The walk holds each arena's lock
  // in turn, the drawing thread's too, and hands back pages the next frames fault in again: the frame that ended
  // helpers takes several times its neighbours, so it is the fallback only. Once for helpers ended together. Tests
  // count the calls through their own.
  std::function<void()> GiveBack;

  // Draws runs [aFrom, aTo) of aEntry (its vertex arrays set up on the current context) split over the
  // helpers. aSelect(MatID) runs on the current context wherever a run's material differs from the one
  // before, starting from aCurrent (updated), as the one-context loop calls it, so the context's state
  // ends the same. False, with nothing selected or drawn, when the pass is not one the split draws (too
  // few faces, another rasteriser or target, state the helpers do not copy, a context whose helpers
  // failed); true when drawn, split or on the current context alone (for the pace, or for want of
  // helpers: fenced as a helper's share, so that it binds no more of the rasteriser's memory), as the
  // one-context loop would.
  bool Draw(const TModelBuffers& aEntry, size_t aFrom, size_t aTo, int32_t& aCurrent,
            const std::function<void(int32_t)>& aSelect);

  // Ends the helper contexts, their memory going back with them (or through GiveBack); the next split
  // pass starts them again. A context keeps the buffers its last draw read alive, deleted or not: after models are
  // released their memory goes only with them. The helpers also end with the context they share with,
  // before it is destroyed, whichever context is current then (a context renewed in the same share group
  // needs no call).
  void EndHelpers();

  // The helpers a pass of aFaces faces to a target of aPixels would get if it read the budget now (0:
  // none, the pass draws on one context).
  int32_t HelpersFor(int64_t aPixels, size_t aFaces) const;
  // Helper contexts running, passes split so far, and merges the next pass waited for (for tests and
  // benches); the names of the merge's programs (for tests: none once the helpers end).
  int32_t Running() const;
  // Helpers told to end (a lower count, a long backoff) that have not been joined yet: they end on their
  // own threads while passes go on; and, for tests and benches, a wait for them.
  int32_t Ending() const;
  void AwaitEndingHelpers();
  std::vector<uint32_t> MergePrograms() const;
  uint64_t HelpersStarted() const;
  uint64_t Passes() const;
  uint64_t MergeWaits() const;
  // The pace of big passes: its counters (passes split, probes, passes stepped back) and rules.
  TModelSplitPace& Pace();
  // Why passes draw on one context: splitting stopped for good on the last context that tried, or for
  // now for want of room ("" once a pass splits again).
  const std::string& StoppedBecause() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
};
