#pragma once
// Whether splitting a big pass pays now. On a quiet machine the split draws a frame in about half the
// time of one context, but when other work keeps the helpers' threads from running the current context
// waits on them and the split frame takes longer than one context alone. So a pass starts on one context,
// timed, and the helpers start only when that is slow and the processors they would use stood idle
// meanwhile; the split then times its passes against that figure and steps back at its first pass that
// loses. Once it won, it times its passes and, now and then, a probe pass drawn on one context; when the
// split loses it draws on one context for a while (a backoff that grows while it keeps losing), and
// starts again as it first did.
//
// Probes cost the split's gain, so they get rarer while the split keeps winning. A single split pass slow
// against its best since the last probe (and not far below one context then), or as slow as one context
// was then, brings a probe at once, and the next split pass confirms it; passes that then win were a
// hiccup, and until the split runs a while without one, two slow passes of three are needed. Splitting
// again must win clearly, every pass of it, and a quick relapse doubles the backoff, so that a fading load
// does not flip the draw back and forth. A split pass whose drawing thread ran through nearly all of its
// own share, so that the share went at one context's pace, and that took well under what the share says
// one context takes (and under the last probe's figure) is a sure win: it brings the next probe no closer.
// Figures are medians of a few samples. No clock here: the caller feeds the timings, so that tests can
// drive it. Every figure of the pace is a rule below; docs/ARCHITECTURE.md points here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

enum TSplitPassKind : uint8_t {
  skSplit,  // over the helpers
  skProbe,  // on one context, timed against the split passes
  skAlone   // on one context, stepped back
};

// What a pass is drawn for: another one starts the figures again.
struct TSplitPassShape {
  uint64_t Faces = 0;
  int32_t Width = 0, Height = 0;
  int32_t Helpers = 0;
  const void* Context = nullptr;
  bool operator==(const TSplitPassShape&) const = default;
};

struct TSplitPaceRules {
  // Starting (and starting again after a backoff).
  uint32_t Watch = 2;       // passes on one context before the helpers first start: the first builds
                            // the context's shaders and is not timed
  double SlowMs = 50;       // one context's pass at least this long for the helpers to start: a
                            // faster view gains too little for their memory
  double IdleEach = 0.75;   // processors that stood idle while one context drew, per helper, for them
                            // to start: the helpers' threads and the rasteriser's extra work need them
  uint32_t WarmUp = 2;      // split passes after the helpers start, not timed (they compile their shaders
                            // and make their targets, a helper late to its first chunk in the second)
  uint32_t Retry = 3;       // timed split passes that decide whether a start pays (one more for each
                            // relapse, up to five): a fading load often slows one pass in three
  double RetryWins = 0.85;  // ... each of whose passes must be at most this of one context; one at
                            // Loses or more steps back at once
  // Split.
  uint32_t FirstProbe = 16;  // timed split passes before the first probe after a start
  uint32_t ProbeCap = 256;   // the most split passes between probes (a quiet machine's probe rate)
  double Ran = 0.9;          // the part of its own share's wall time the drawing thread ran for a sure win:
                             // less, and other work held it (or its own helpers did), so that the share's
                             // pace is not one context's
  double SureWin = 0.6;      // split / the one-context time its share suggests (and the last probe's) at
                             // most this for a sure win
  double Loses = 0.95;       // split / one context from which the split steps back
  double ClearLoss = 1.15;   // ... from which one probe on time is enough to step back; below, a second
                             // confirms (one brought early by slow passes is enough)
  double ClearWin = 0.7;     // ... below which the probe interval grows fourfold, not twofold
  double Slower = 1.3;       // split passes this much slower than their best since the last probe bring one,
  double Weather = 0.7;      // ... unless still below this of one context then: such a pass loses only if
                             // one context got that much faster since, which the probes on time find
  uint32_t Calm = 64;        // split passes without a slow one, after a hiccup, before one is enough
  uint32_t Held = 2;         // probes on time that find the split winning after it started again before
                             // the backoff starts short again; a loss before them is a relapse
  // Stepped back.
  uint32_t BackoffFirst = 16;     // passes on one context after the first loss (and between looks while the
                                  // pass is fast or the processors busy); doubles with each loss after
  uint32_t BackoffCap = 128;      // a retry's cost is then about 2 % of the passes
  uint32_t KeepHelpersUpTo = 32;  // backoffs up to this long keep the helpers running
  uint32_t TimedBack = 3;         // the last passes of a backoff are timed: the one-context figure a start meets
};

class TModelSplitPace {
 public:
  TModelSplitPace() { Reset(); }

  // Read when a pass of a new shape starts.
  TSplitPaceRules Rules;

  // The pass about to be drawn; one of another shape starts again: splitting, every figure cleared.
  void Shape(const TSplitPassShape& aShape);
  // The helpers (re)start for the coming split pass: it is not timed.
  void Starting();
  // What the coming pass is drawn as, and whether it is timed (the caller then finishes it before
  // reading the clock, so that the software rasteriser's deferred work is counted).
  TSplitPassKind Next() const;
  bool Timed() const;
  // Whether a timed pass on one context, whose processors stood aIdle idle per ms so far (below 0:
  // unknown), must be finished before its clock is read. A look that found them busy cannot start the
  // helpers, and its figure taken unfinished (short of the rasteriser's last work) holds a start back no
  // less: it costs the frame no stall. Probes are always finished.
  bool FinishLook(double aIdle) const;
  // False during a long backoff: the helpers may end and give their memory back.
  bool KeepHelpers() const;
  // The pass Next() said was drawn: its wall-clock ms when timed (ignored otherwise); for a split pass,
  // the ms one context would take as its own share suggests (0: unknown) and the part of the share's wall
  // time the drawing thread ran (0: unknown); for a pass on one context, the processors the process may
  // use that stood idle meanwhile (below 0: unknown, which does not hold a start back). A pass of another
  // kind than Next() said is not counted.
  void Passed(TSplitPassKind aKind, double aMs, double aGuessMs = 0, double aRan = 0, double aIdle = -1);
  // What changed with the last pass, once ("" when the decision stayed).
  std::string TakeNote();

  uint64_t SplitPasses() const { return FSplitPasses; }
  uint64_t Probes() const { return FProbes; }
  uint64_t SteppedBack() const { return FSteppedBack; }
  // For tests: the split passes until the next probe, the backoff a loss would start now.
  uint32_t UntilProbe() const { return FUntilProbe; }
  uint32_t Backoff() const { return FBackoff; }

 private:
  // The last few samples, the median of the newest n: of an even count the lower middle one, as a pass
  // is far more often slowed by other work than sped up.
  struct TSamples {
    std::array<double, 5> Ms{};
    size_t Count = 0;
    void Add(double aMs);
    // Of an even count the higher middle one when aUpper: a win must be clear.
    double Median(size_t n = 3, bool aUpper = false) const;
    double Newest() const { return Ms.back(); }
    void Clear() { Count = 0; }
  };
  enum TMode : uint8_t { pmSplit, pmBack, pmRetry };

  void Reset();
  void CountPass(TSplitPassKind aKind);
  void PassedBack(bool aTimed, double aMs, double aIdle);
  bool Begins() const;
  double IdleNeeded() const;
  void PassedRetry(double aMs);
  void PassedSplit(double aMs, double aGuessMs, double aRan);
  bool SureWin(double aMs, double aGuessMs, double aRan) const;
  void PassedProbe(double aMs);
  bool LooksSlow(double aMs) const;
  void Judge();
  void Won(double aSplitMs, double aOneMs);
  void Hiccup();
  void StepBack(double aSplitMs, double aOneMs);
  void Retried(double aSplitMs, double aOneMs, bool aWon, bool aLost);

  TMode FMode = pmSplit;
  bool FKnown = false;
  TSplitPassShape FShape;
  uint32_t FWarm = 0;
  TSamples FSplit, FOne, FIdle;
  bool FFresh = true;  // no pass of this shape drawn yet
  bool FLost = false;  // the split stepped back since this shape's start
  uint32_t FInterval = 0, FUntilProbe = 0;
  uint32_t FSinceProbe = 0;     // split passes since the last probe (or the split's start)
  uint32_t FEpisodeProbes = 0;  // probes since the split last won
  double FSplitAtProbe = 0;     // the split's best figure since a probe last found it winning
  double FOneAtProbe = 0;       // the one-context figure it won against
  size_t FWindow = 0;           // split samples a probe judges: since the first slow one (0: the newest three)
  bool FPending = false;        // a probe found a loss the next split pass must confirm
  uint32_t FCalm = 0;           // split passes left in which one slow pass is not enough
  uint32_t FHeld = 0;           // probes on time won since splitting again
  uint32_t FRelapses = 0;       // losses since the split last held
  uint32_t FBackoff = 0, FBackLeft = 0;
  uint64_t FSplitPasses = 0, FProbes = 0, FSteppedBack = 0;
  std::string FNote;
};
