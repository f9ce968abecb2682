#include "model/OpglModelSplitPace.h"

#include <algorithm>
#include <cstdio>

void TModelSplitPace::TSamples::Add(double aMs) {
  std::move(Ms.begin() + 1, Ms.end(), Ms.begin());
  Ms.back() = aMs;
  Count = std::min(Count + 1, Ms.size());
}

double TModelSplitPace::TSamples::Median(size_t n) const {
  n = std::min(n, Count);
  if (n == 0) return 0;
  // At most five: sorted by insertion.
  std::array<double, 5> newest{};
  for (size_t i = 0; i < n; ++i) {
    size_t j = i;
    for (const double v = Ms[Ms.size() - n + i]; j > 0 && newest[j - 1] > v; --j) newest[j] = newest[j - 1];
    newest[j] = Ms[Ms.size() - n + i];
  }
  return newest[(n - 1) / 2];
}

void TModelSplitPace::Reset() {
  FMode = pmSplit;
  FWarm = Rules.WarmUp;
  FSplit.Clear();
  FGuess.Clear();
  FOne.Clear();
  FInterval = FUntilProbe = Rules.FirstProbe;
  FEpisodeProbes = 0;
  FSplitAtProbe = 0;
  FBackoff = Rules.BackoffFirst;
  FBackLeft = 0;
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

bool TModelSplitPace::Timed() const { return FMode == pmBack ? FBackLeft <= Rules.TimedBack : FWarm == 0; }

bool TModelSplitPace::KeepHelpers() const { return FMode != pmBack || FBackoff <= Rules.KeepHelpersUpTo; }

std::string TModelSplitPace::TakeNote() {
  std::string note;
  note.swap(FNote);
  return note;
}

void TModelSplitPace::StepBack(double aSplitMs, double aOneMs, bool aFirst) {
  FMode = pmBack;
  FBackLeft = std::max<uint32_t>(FBackoff, 1);
  FEpisodeProbes = 0;
  if (!aFirst) return;
  char line[160];
  std::snprintf(line, sizeof line, "one context is faster now (split %.0f ms, one context %.0f ms): it draws alone",
                aSplitMs, aOneMs);
  FNote = line;
}

void TModelSplitPace::Passed(TSplitPassKind aKind, double aMs, double aGuessMs) {
  if (aKind != Next()) return;
  const bool timed = Timed() && aMs >= 0;
  switch (aKind) {
    case skSplit: ++FSplitPasses; break;
    case skProbe: ++FProbes; break;
    case skAlone: ++FSteppedBack; break;
  }
  if (FMode == pmBack) {
    if (timed) FOne.Add(aMs);
    if (--FBackLeft == 0) {
      FMode = pmRetry;
      FSplit.Clear();
    }
    return;
  }
  if (aKind == skSplit && FWarm > 0) {
    --FWarm;
    return;
  }
  if (!timed) return;

  if (FMode == pmRetry) {
    FSplit.Add(aMs);
    const size_t taken = FSplit.Count, retry = std::max<uint32_t>(Rules.Retry, 1);
    if (taken < retry) return;
    const double one = FOne.Median();
    // Samples that disagree take one more, so that a single odd pass does not decide.
    size_t wins = 0;
    for (size_t i = FSplit.Ms.size() - taken; i < FSplit.Ms.size(); ++i)
      wins += FSplit.Ms[i] < Rules.Loses * one ? 1 : 0;
    if (wins != 0 && wins != taken && taken <= retry) return;
    const double split = FSplit.Median(taken);
    if (split >= Rules.Loses * one) {
      FBackoff = std::min(FBackoff * 2, Rules.BackoffCap);
      StepBack(split, one, false);
      return;
    }
    FMode = pmSplit;
    FBackoff = Rules.BackoffFirst;
    FInterval = FUntilProbe = Rules.FirstProbe;
    FSplitAtProbe = split;
    FGuess.Clear();
    char line[160];
    std::snprintf(line, sizeof line, "splitting pays again (split %.0f ms, one context %.0f ms)", split, one);
    FNote = line;
    return;
  }

  if (aKind == skSplit) {
    FSplit.Add(aMs);
    if (aGuessMs > 0) FGuess.Add(aGuessMs);
    if (FUntilProbe > 0) --FUntilProbe;
    // Two of the last three passes must say so before a probe comes early. The split's figure to keep
    // to is its best since the last probe, so that load coming after a faster spell shows too.
    if (FSplit.Count >= 2) {
      const double split = FSplit.Median();
      if (FSplitAtProbe > 0) FSplitAtProbe = std::min(FSplitAtProbe, split);
      const bool slow = FSplitAtProbe > 0 ? split >= Rules.Slower * FSplitAtProbe
                                          : FGuess.Count >= 2 && split >= Rules.LooksSlow * FGuess.Median();
      if (slow) FUntilProbe = 0;
    }
    return;
  }

  // A probe: the split's recent figure against this round's probes.
  FOne.Add(aMs);
  ++FEpisodeProbes;
  if (FSplit.Count == 0) {
    FUntilProbe = std::max<uint32_t>(FInterval, 1);
    return;
  }
  const double split = FSplit.Median(), one = FOne.Median(FEpisodeProbes);
  if (split >= Rules.Loses * one) {
    if (FEpisodeProbes >= 2 || split >= Rules.ClearLoss * one)
      StepBack(split, one, true);
    else
      FUntilProbe = 0;  // a second probe confirms a narrow loss
    return;
  }
  FEpisodeProbes = 0;
  FSplitAtProbe = split;
  // A clear win is not lost to a small change of load: the probes' cost is cut the sooner.
  const uint32_t grow = split < Rules.ClearWin * one ? 4 : 2;
  FInterval = std::min(std::max<uint32_t>(FInterval, 1) * grow, std::max<uint32_t>(Rules.ProbeCap, 1));
  FUntilProbe = FInterval;
}
