// Tests: tests/modelgl/ModelSplitPace*Test.cpp
#include "model/OpglModelSplitPace.h"

#include <algorithm>
#include <cstdio>

void TModelSplitPace::TSamples::Add(double aMs) {
  std::move(Ms.begin() + 1, Ms.end(), Ms.begin());
  Ms.back() = aMs;
  Count = std::min(Count + 1, Ms.size());
}

double TModelSplitPace::TSamples::Median(size_t n, bool aUpper) const {
  n = std::min(n, Count);
  if (n == 0) return 0;
  // At most five: sorted by insertion.
  std::array<double, 5> newest{};
  for (size_t i = 0; i < n; ++i) {
    size_t j = i;
    for (const double v = Ms[Ms.size() - n + i]; j > 0 && newest[j - 1] > v; --j) newest[j] = newest[j - 1];
    newest[j] = Ms[Ms.size() - n + i];
  }
  return newest[aUpper ? n / 2 : (n - 1) / 2];
}

// A shape starts on one context, watching whether the helpers would pay.
void TModelSplitPace::Reset() {
  FMode = pmBack;
  FBackLeft = std::max<uint32_t>(Rules.Watch, 1);
  FFresh = true;
  FLost = false;
  FWarm = Rules.WarmUp;
  FSplit.Clear();
  FOne.Clear();
  FIdle.Clear();
  FInterval = FUntilProbe = Rules.FirstProbe;
  FSinceProbe = 0;
  FEpisodeProbes = 0;
  FSplitAtProbe = FOneAtProbe = 0;
  FWindow = 0;
  FPending = false;
  FCalm = 0;
  FHeld = Rules.Held;
  FRelapses = 0;
  FBackoff = std::min(Rules.BackoffFirst, Rules.BackoffCap);
}

void TModelSplitPace::Shape(const TSplitPassShape& aShape) {
  if (FKnown && aShape == FShape) return;
  FKnown = true;
  FShape = aShape;
  Reset();
}

void TModelSplitPace::Starting() {
  if (FMode != pmBack) FWarm = std::max(FWarm, Rules.WarmUp);
}

TSplitPassKind TModelSplitPace::Next() const {
  if (FMode == pmBack) return skAlone;
  if (FMode == pmSplit && FWarm == 0 && FUntilProbe == 0) return skProbe;
  return skSplit;
}

bool TModelSplitPace::Timed() const { return FMode == pmBack ? !FFresh && FBackLeft <= Rules.TimedBack : FWarm == 0; }

bool TModelSplitPace::FinishLook(double aIdle) const { return FMode != pmBack || aIdle < 0 || aIdle >= IdleNeeded(); }

bool TModelSplitPace::KeepHelpers() const { return FMode != pmBack || FBackoff <= Rules.KeepHelpersUpTo; }

std::string TModelSplitPace::TakeNote() {
  std::string note;
  note.swap(FNote);
  return note;
}

namespace {

std::string Figures(const char* aWhat, double aSplitMs, double aOneMs) {
  char line[160];
  std::snprintf(line, sizeof line, aWhat, aSplitMs, aOneMs);
  return line;
}

}  // namespace

void TModelSplitPace::Passed(TSplitPassKind aKind, double aMs, double aGuessMs, double aRan, double aIdle) {
  if (aKind != Next()) return;
  const bool timed = Timed() && aMs >= 0;
  CountPass(aKind);
  if (FMode == pmBack) return PassedBack(timed, aMs, aIdle);
  if (aKind == skSplit && FWarm > 0) {
    --FWarm;
    return;
  }
  if (!timed) return;
  if (FMode == pmRetry) return PassedRetry(aMs);
  if (aKind == skSplit) return PassedSplit(aMs, aGuessMs, aRan);
  PassedProbe(aMs);
}

void TModelSplitPace::CountPass(TSplitPassKind aKind) {
  switch (aKind) {
    case skSplit: ++FSplitPasses; break;
    case skProbe: ++FProbes; break;
    case skAlone: ++FSteppedBack; break;
  }
}

void TModelSplitPace::PassedBack(bool aTimed, double aMs, double aIdle) {
  FFresh = false;
  if (aTimed) {
    FOne.Add(aMs);
    FIdle.Add(aIdle < 0 ? 1e9 : aIdle);
  }
  if (--FBackLeft > 0) return;
  if (!Begins()) {
    // Fast passes or busy processors: another look after a backoff's length.
    FBackLeft = std::max<uint32_t>(FBackoff, 1);
    return;
  }
  FMode = pmRetry;
  FSplit.Clear();
}

// The helpers start where one context is slow and the processors they would use stood idle while it drew;
// on a busy machine they would only wait for processors, and the window's context for them.
bool TModelSplitPace::Begins() const {
  if (FOne.Count == 0) return false;
  const size_t n = std::min<size_t>(std::max<uint32_t>(Rules.TimedBack, 1), FOne.Count);
  return FOne.Median(n) >= Rules.SlowMs && FIdle.Median(n) >= IdleNeeded();
}

double TModelSplitPace::IdleNeeded() const { return Rules.IdleEach * static_cast<double>(std::max(FShape.Helpers, 1)); }

// Splitting again must win clearly, every pass of it: a load that fades comes and goes for a while, and
// a retry that wins by chance in it would lose again at the next probe. A pass that loses outright ends
// the start at once.
void TModelSplitPace::PassedRetry(double aMs) {
  FSplit.Add(aMs);
  const double one = FOne.Median();
  if (aMs >= Rules.Loses * one) {
    FBackoff = std::min(FBackoff * 2, Rules.BackoffCap);
    FMode = pmBack;
    FBackLeft = std::max<uint32_t>(FBackoff, 1);
    return;
  }
  const size_t taken = std::clamp<size_t>(size_t{Rules.Retry} + FRelapses, 1, FSplit.Ms.size());
  if (FSplit.Count < taken) return;
  const double split = FSplit.Median(taken, true);
  double worst = 0;
  for (size_t i = FSplit.Ms.size() - taken; i < FSplit.Ms.size(); ++i) worst = std::max(worst, FSplit.Ms[i]);
  if (split > Rules.RetryWins * one || worst > Rules.RetryWins * one) {
    // Only a retry that loses doubles the backoff; an unclear one waits as long again.
    if (FSplit.Median(taken) >= Rules.Loses * one) FBackoff = std::min(FBackoff * 2, Rules.BackoffCap);
    FMode = pmBack;
    FBackLeft = std::max<uint32_t>(FBackoff, 1);
    return;
  }
  FMode = pmSplit;
  FInterval = FUntilProbe = Rules.FirstProbe;
  FSinceProbe = 0;
  FSplitAtProbe = split;
  FOneAtProbe = one;
  // A first start is news to nobody, and starts that lost on the way (to load, to a hiccup) leave no
  // backoff behind: the split has not yet lost once it ran.
  if (!FLost) {
    FBackoff = std::min(Rules.BackoffFirst, Rules.BackoffCap);
    FRelapses = 0;
    FHeld = Rules.Held;
    return;
  }
  FHeld = 0;
  FNote = Figures("splitting pays again (split %.0f ms, one context %.0f ms)", split, one);
}

// Against the split's best since the last probe that found it winning (a start sets both figures).
bool TModelSplitPace::LooksSlow(double aMs) const {
  return FSplitAtProbe > 0 && ((aMs >= Rules.Slower * FSplitAtProbe && aMs >= Rules.Weather * FOneAtProbe) ||
                               aMs >= Rules.Loses * FOneAtProbe);
}

// A drawing thread that ran through its share drew it at one context's pace, so the share's guess holds
// as a probe's figure would.
bool TModelSplitPace::SureWin(double aMs, double aGuessMs, double aRan) const {
  return aRan >= Rules.Ran && aMs <= Rules.SureWin * aGuessMs &&
         (FOneAtProbe <= 0 || aMs <= Rules.SureWin * FOneAtProbe);
}

// One slow pass brings a probe at once, once the split has a figure of three passes (the first after the
// helpers start are often slower) and no hiccup came lately; otherwise two slow passes of three do.
void TModelSplitPace::PassedSplit(double aMs, double aGuessMs, double aRan) {
  FSplit.Add(aMs);
  if (FUntilProbe > 0 && !SureWin(aMs, aGuessMs, aRan)) --FUntilProbe;
  if (++FSinceProbe >= Rules.ProbeCap) FUntilProbe = 0;
  if (FPending) {
    FWindow = std::min(FWindow + 1, FSplit.Count);
    return Judge();
  }
  if (FSplit.Count >= 2 && FSplitAtProbe > 0) FSplitAtProbe = std::min(FSplitAtProbe, FSplit.Median());
  const bool slow = LooksSlow(aMs);
  const bool calm = FCalm == 0;
  if (FCalm > 0) FCalm = slow ? Rules.Calm : FCalm - 1;
  if (FSplit.Count >= 3 && calm && slow) {
    FUntilProbe = 0;
    FWindow = 1;
  } else if (FSplit.Count >= 2 && LooksSlow(FSplit.Median())) {
    FUntilProbe = 0;
    FWindow = std::min<size_t>(FSplit.Count, 3);
  }
}

void TModelSplitPace::PassedProbe(double aMs) {
  FOne.Add(aMs);
  FSinceProbe = 0;
  ++FEpisodeProbes;
  if (FSplit.Count == 0) {
    FUntilProbe = std::max<uint32_t>(FInterval, 1);
    return;
  }
  Judge();
}

// The split's figure is the median of the passes since the first slow one when the probe came early, of
// the newest three otherwise. An early probe steps back at once when the newest pass loses too, or after
// one more split pass that confirms a single slow one (two more when it does not); a loss they do not
// confirm was a hiccup. A probe on time steps back at once on a clear loss; a narrow one, or one the
// newest pass does not show, waits for a second probe.
void TModelSplitPace::Judge() {
  const size_t n = std::min<size_t>(FWindow > 0 ? FWindow : 3, FSplit.Count);
  const double split = FSplit.Median(n), one = FOne.Median(FEpisodeProbes), loses = Rules.Loses * one;
  const bool newestLoses = FSplit.Newest() >= loses;
  if (FPending) {
    if (split >= loses && newestLoses)
      StepBack(split, one);
    else if (n < 3)
      FUntilProbe = 1;  // a slow pass and a fast one: a third decides
    else
      Hiccup();
  } else if (split < loses) {
    Won(split, one);
  } else if (FWindow > 0) {
    if (n >= 2 && newestLoses)
      StepBack(split, one);
    else {
      FPending = true;
      FUntilProbe = 1;  // the next pass splits and judges
    }
  } else if (FEpisodeProbes >= 2 || (newestLoses && split >= Rules.ClearLoss * one)) {
    StepBack(split, one);
  } else {
    FUntilProbe = 0;
  }
}

// Only probes on time show the split holding: one brought early by a slow pass is no such sign.
void TModelSplitPace::Won(double aSplitMs, double aOneMs) {
  const bool onTime = FWindow == 0;
  FEpisodeProbes = 0;
  FWindow = 0;
  FSplitAtProbe = aSplitMs;
  FOneAtProbe = aOneMs;
  // A clear win is not lost to a small change of load: the probes' cost is cut the sooner.
  const uint64_t grow = aSplitMs < Rules.ClearWin * aOneMs ? 4 : 2;
  FInterval = static_cast<uint32_t>(
      std::min<uint64_t>(std::max<uint32_t>(FInterval, 1) * grow, std::max<uint32_t>(Rules.ProbeCap, 1)));
  FUntilProbe = FInterval;
  if (onTime && FHeld < Rules.Held && ++FHeld == Rules.Held) {
    FBackoff = std::min(Rules.BackoffFirst, Rules.BackoffCap);
    FRelapses = 0;
  }
}

void TModelSplitPace::Hiccup() {
  FEpisodeProbes = 0;
  FWindow = 0;
  FPending = false;
  FCalm = Rules.Calm;
  FUntilProbe = std::max<uint32_t>(FInterval, 1);
}

// A loss before the split held since it started again is a relapse: the backoff it kept doubles, and the
// next retry takes one more pass.
void TModelSplitPace::StepBack(double aSplitMs, double aOneMs) {
  if (FHeld < Rules.Held) {
    FBackoff = std::min(FBackoff * 2, Rules.BackoffCap);
    ++FRelapses;
  }
  FMode = pmBack;
  FBackLeft = std::max<uint32_t>(FBackoff, 1);
  FEpisodeProbes = 0;
  FWindow = 0;
  FPending = false;
  FLost = true;
  FNote = Figures("one context is faster now (split %.0f ms, one context %.0f ms): it draws alone", aSplitMs, aOneMs);
}
