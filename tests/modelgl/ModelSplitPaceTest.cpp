// The pace of the split draw, fed timing sequences: the helpers start only where one context is slow and
// processors stand idle, and a start that loses ends at its first timed pass; on a quiet machine the split
// stays and probes get rarer; under load it steps back within a few passes; when the load goes it splits
// again; single odd samples flip nothing; a pass of another shape starts over.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "model/OpglModelSplitPace.h"

namespace {

// What a pass takes at pass number aPass: split, on one context, the one-context time the split's own
// share suggests (0: none), the part of the share's time the drawing thread ran (0: unknown) and the
// processors that stand idle while one context draws (below 0: unknown).
struct TTiming {
  double Split, One, Guess, Ran = 0, Idle = -1;
};
using TLoad = std::function<TTiming(int aPass, int aSplitPass)>;

struct TRun {
  std::vector<TSplitPassKind> Kinds;
  std::vector<bool> KeepHelpers;
  std::vector<std::string> Notes;  // the pass, then what changed
  double Ms = 0, OneMs = 0;        // from pass 1 on: as drawn, and had every pass been on one context

  int First(TSplitPassKind aKind, int aFrom = 0) const {
    for (int i = aFrom; i < static_cast<int>(Kinds.size()); ++i)
      if (Kinds[i] == aKind) return i;
    return -1;
  }
  int Count(TSplitPassKind aKind, int aFrom = 0, int aTo = -1) const {
    int n = 0;
    for (int i = aFrom; i < (aTo < 0 ? static_cast<int>(Kinds.size()) : aTo); ++i) n += Kinds[i] == aKind ? 1 : 0;
    return n;
  }
  // The length of the run of aKind starting at aAt.
  int RunLength(int aAt) const {
    int n = 0;
    while (aAt + n < static_cast<int>(Kinds.size()) && Kinds[aAt + n] == Kinds[aAt]) ++n;
    return n;
  }
};

const TSplitPassShape kShape{2000000, 1024, 768, 3, nullptr};

// Drives aPasses passes of aShape as the split draw does: an untimed pass reports no time.
void Drive(TModelSplitPace& aPace, TRun& aRun, int aPasses, const TLoad& aLoad,
           const TSplitPassShape& aShape = kShape) {
  int splits = 0;
  for (int i = 0; i < aPasses; ++i) {
    aPace.Shape(aShape);
    const TSplitPassKind kind = aPace.Next();
    const int pass = static_cast<int>(aRun.Kinds.size());
    const TTiming t = aLoad(pass, splits);
    const double ms = kind == skSplit ? t.Split : t.One;
    if (kind == skSplit) ++splits;
    aRun.KeepHelpers.push_back(aPace.KeepHelpers());
    aPace.Passed(kind, aPace.Timed() ? ms : -1, kind == skSplit ? t.Guess : 0, kind == skSplit ? t.Ran : 0,
                 kind == skSplit ? -1 : t.Idle);
    aRun.Kinds.push_back(kind);
    if (std::string note = aPace.TakeNote(); !note.empty()) aRun.Notes.push_back(std::to_string(pass) + " " + note);
    if (pass > 0) {
      aRun.Ms += ms;
      aRun.OneMs += t.One;
    }
  }
}

TTiming Quiet(int, int) { return {49, 100, 100}; }
TTiming Loaded(int, int) { return {142, 100, 60}; }

const TSplitPaceRules kRules;
// The passes before the split runs on its own after a first start that wins: watching one context, the
// helpers' warm-up and the start's timed passes.
const int kStarted = static_cast<int>(kRules.Watch + kRules.WarmUp + kRules.Retry);
// The pass at which a start that loses steps back.
const int kLostStart = static_cast<int>(kRules.Watch + kRules.WarmUp + 1);

// A fixed noise in [-1, 1] for pass aPass, one stream per aSalt.
double Noise(int aPass, uint32_t aSalt) {
  uint32_t x = static_cast<uint32_t>(aPass) * 2654435761u ^ aSalt * 40503u;
  x ^= x >> 15;
  x *= 2246822519u;
  x ^= x >> 13;
  return (x % 20001) / 10000.0 - 1;
}

int NotesWith(const TRun& aRun, const std::string& aText) {
  int n = 0;
  for (const std::string& note : aRun.Notes) n += note.find(aText) != std::string::npos ? 1 : 0;
  return n;
}

struct TPaceCase {
  const char* Name;
  TLoad Load;
  int Passes;
  std::function<void(const TRun&, const TModelSplitPace&)> Check;
};

void PrintTo(const TPaceCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class SplitPace : public testing::TestWithParam<TPaceCase> {};

TEST_P(SplitPace, FollowsTheLoad) {
  TModelSplitPace pace;
  TRun run;
  Drive(pace, run, GetParam().Passes, GetParam().Load);
  GetParam().Check(run, pace);
  EXPECT_EQ(pace.SplitPasses() + pace.Probes() + pace.SteppedBack(), static_cast<uint64_t>(GetParam().Passes));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitPace,
    testing::Values(
        // The split keeps about half the one-context time: probes come, ever rarer, and cost little.
        TPaceCase{"QuietSplitStaysAndProbesGetRarer", Quiet, 600,
                  [](const TRun& r, const TModelSplitPace&) {
                    EXPECT_EQ(r.Count(skAlone), static_cast<int>(kRules.Watch));
                    EXPECT_EQ(r.First(skSplit), static_cast<int>(kRules.Watch));
                    EXPECT_EQ(r.First(skProbe), kStarted + static_cast<int>(kRules.FirstProbe));
                    std::vector<int> probes;
                    for (int i = r.First(skProbe); i >= 0; i = r.First(skProbe, i + 1)) probes.push_back(i);
                    ASSERT_GE(probes.size(), 3u);
                    EXPECT_LE(probes.size(), 6u);
                    // The gaps grow until they reach the cap.
                    const int cap = static_cast<int>(TSplitPaceRules{}.ProbeCap) + 1;
                    for (size_t k = 2; k < probes.size(); ++k)
                      EXPECT_TRUE(probes[k] - probes[k - 1] > probes[k - 1] - probes[k - 2] ||
                                  probes[k] - probes[k - 1] == cap)
                          << "probe " << k;
                    EXPECT_GE(probes[1] - probes[0], 4 * static_cast<int>(kRules.FirstProbe))
                        << "a clear win makes the next gap four times as long";
                    EXPECT_LE(r.Ms, 0.5 * r.OneMs);
                  }},
        // The split takes 1.42 of one context: the start ends at its first timed pass, each retry at its
        // first pass, at most 1.05 of the one-context time over the run, the helpers ended only in long
        // backoffs. Nothing is said: the draw never left one context for good.
        TPaceCase{"LoadedStartEndsAfterOnePass", Loaded, 400,
                  [](const TRun& r, const TModelSplitPace&) {
                    const int back = r.First(skAlone, kRules.Watch);
                    EXPECT_EQ(back, kLostStart);
                    EXPECT_EQ(r.Count(skProbe), 0);
                    EXPECT_LE(r.Ms, 1.05 * r.OneMs);
                    EXPECT_EQ(r.RunLength(back), 2 * static_cast<int>(kRules.BackoffFirst))
                        << "a lost start doubles it";
                    EXPECT_TRUE(r.KeepHelpers[back]) << "32 passes still keep the helpers";
                    const int retry = back + r.RunLength(back);
                    EXPECT_EQ(r.RunLength(retry), 1) << "a retry that loses ends at its first pass";
                    EXPECT_EQ(r.RunLength(retry + 1), 4 * static_cast<int>(kRules.BackoffFirst));
                    EXPECT_FALSE(r.KeepHelpers[retry + 1]) << "a long one ends them";
                    EXPECT_TRUE(r.Notes.empty()) << r.Notes.front();
                  }},
        // One context's passes take 30 ms: the helpers never start, and the looks that find it so
        // double nothing.
        TPaceCase{"FastPassesNeverStart",
                  [](int, int) {
                    return TTiming{15, 30, 0};
                  },
                  200,
                  [](const TRun& r, const TModelSplitPace& p) {
                    EXPECT_EQ(r.Count(skSplit), 0);
                    EXPECT_EQ(p.Backoff(), kRules.BackoffFirst) << "a look that does not start doubles nothing";
                  }},
        // After a start that won, a narrow loss steps back only after a second probe agrees: one context
        // got faster, the split did not slow.
        TPaceCase{"NarrowLossIsConfirmed",
                  [](int aPass, int) {
                    return TTiming{80, aPass < 100 ? 100.0 : 82.0, 0};
                  },
                  400,
                  [](const TRun& r, const TModelSplitPace&) {
                    const int probe = r.First(skProbe, 100);
                    ASSERT_GE(probe, 0);
                    EXPECT_EQ(r.Kinds[probe + 1], skProbe);
                    EXPECT_EQ(r.First(skAlone, 100), probe + 2);
                  }},
        // The load goes after 150 passes: the split resumes at the next retry and stays.
        TPaceCase{"LoadGoesSplitResumes",
                  [](int aPass, int aSplit) { return aPass < 150 ? Loaded(aPass, aSplit) : Quiet(aPass, aSplit); }, 450,
                  [](const TRun& r, const TModelSplitPace& p) {
                    EXPECT_GT(r.Count(skAlone, 0, 150), 100);
                    const int resumed = r.First(skSplit, 150);
                    ASSERT_GE(resumed, 0);
                    EXPECT_LE(resumed, 150 + static_cast<int>(p.Rules.BackoffCap) + 1);
                    EXPECT_EQ(r.Count(skAlone, resumed), 0);
                    EXPECT_TRUE(r.Notes.empty()) << "a first start that wins is no news";
                  }},
        // Load, quiet, load again: having won again, the split steps back for the first backoff only.
        TPaceCase{"LoadReturnsBackoffStartsShort",
                  [](int aPass, int aSplit) {
                    return aPass < 150 || aPass >= 400 ? Loaded(aPass, aSplit) : Quiet(aPass, aSplit);
                  },
                  520,
                  [](const TRun& r, const TModelSplitPace& p) {
                    EXPECT_EQ(r.Count(skAlone, 300, 400), 0);
                    const int back = r.First(skAlone, 400);
                    ASSERT_GE(back, 0);
                    EXPECT_LE(back, 406);
                    EXPECT_EQ(r.RunLength(back), static_cast<int>(p.Rules.BackoffFirst));
                  }},
        // A moderate load lets the split win with long probe intervals; a quiet spell, then a load where
        // it loses: the split's slowing against its quiet figure brings the probe at once.
        TPaceCase{"LoadAfterAQuietSpellIsFoundAtOnce",
                  [](int aPass, int aSplit) {
                    if (aPass < 300) return TTiming{100, 130, 130};
                    return aPass < 320 ? Quiet(aPass, aSplit) : TTiming{127, 100, 100};
                  },
                  340,
                  [](const TRun& r, const TModelSplitPace&) {
                    EXPECT_EQ(r.Count(skAlone, kRules.Watch, 320), 0);
                    EXPECT_EQ(r.Count(skProbe, 260, 320), 0) << "the interval had grown long";
                    const int back = r.First(skAlone, 320);
                    ASSERT_GE(back, 0);
                    EXPECT_LE(back, 325);
                  }},
        // Split 45, one context 100, each within 10 %: over 2000 passes the split stays, probes below 3 %.
        TPaceCase{"NoisyQuietRunStays",
                  [](int aPass, int) {
                    return TTiming{45 * (1 + 0.1 * Noise(aPass, 1)), 100 * (1 + 0.1 * Noise(aPass, 2)),
                                   100 * (1 + 0.1 * Noise(aPass, 3))};
                  },
                  2000,
                  [](const TRun& r, const TModelSplitPace&) {
                    EXPECT_EQ(r.Count(skAlone), static_cast<int>(kRules.Watch));
                    EXPECT_LT(r.Count(skProbe, 1), 0.03 * 1999);
                    EXPECT_TRUE(r.Notes.empty()) << r.Notes.front();
                  }},
        // Every third split pass is 1.6 times the others yet far below one context, as a quiet machine's
        // passes vary: it brings no probe of its own.
        TPaceCase{"SlowPassesFarBelowOneContextBringNoProbe",
                  [](int, int aSplit) {
                    return TTiming{aSplit % 3 == 2 ? 64.0 : 40.0, 100, 100};
                  },
                  600,
                  [](const TRun& r, const TModelSplitPace&) {
                    TModelSplitPace flat;
                    TRun even;
                    Drive(flat, even, 600, [](int, int) { return TTiming{40, 100, 100}; });
                    EXPECT_EQ(r.Kinds, even.Kinds);
                  }},
        // One split pass in five is a hiccup of 400 ms: once started the split stays, probes stay rare.
        TPaceCase{"QuietWithHiccupsStays",
                  [](int, int aSplit) {
                    return TTiming{aSplit % 5 == 4 ? 400.0 : 49.0, 100, 100};
                  },
                  600,
                  [](const TRun& r, const TModelSplitPace&) {
                    EXPECT_EQ(r.Count(skAlone, 100), 0);
                    EXPECT_LE(r.Count(skProbe), 6);
                  }},
        // A hiccup in the start's first timed pass costs a backoff, then the split starts for good.
        TPaceCase{"AHiccupInTheStartCostsOneBackoff",
                  [](int, int aSplit) {
                    return TTiming{aSplit == static_cast<int>(kRules.WarmUp) ? 400.0 : 49.0, 100, 100};
                  },
                  200,
                  [](const TRun& r, const TModelSplitPace&) {
                    const int back = r.First(skAlone, kRules.Watch);
                    EXPECT_EQ(back, kLostStart);
                    EXPECT_EQ(r.Count(skAlone, back + r.RunLength(back)), 0);
                  }},
        // Under load one split pass in four is fast: the draw stays stepped back.
        TPaceCase{"LoadedWithFastOddSamplesStaysBack",
                  [](int, int aSplit) {
                    return TTiming{aSplit % 4 == 1 ? 20.0 : 142.0, 100, 60};
                  },
                  500,
                  [](const TRun& r, const TModelSplitPace&) {
                    EXPECT_GE(r.Count(skAlone, 200), 290);
                    EXPECT_LE(r.Ms, 1.05 * r.OneMs);
                  }}),
    [](const testing::TestParamInfo<TPaceCase>& i) { return std::string(i.param.Name); });

// The drawing thread ran through its share and the split took 0.4 of what the share says one context
// takes: no probe until the cap, and one every cap passes after it.
TEST(SplitPaceSure, SureWinsBringProbesOnlyAtTheCap) {
  TModelSplitPace pace;
  TRun run;
  Drive(pace, run, 800, [](int, int) { return TTiming{40, 100, 100, 1}; });
  const int cap = static_cast<int>(pace.Rules.ProbeCap);
  EXPECT_EQ(run.First(skProbe), kStarted + cap);
  EXPECT_EQ(run.First(skProbe, run.First(skProbe) + 1), run.First(skProbe) + cap + 1);
  EXPECT_EQ(run.Count(skAlone), static_cast<int>(kRules.Watch));
  EXPECT_LE(run.Ms, 0.41 * run.OneMs);
}

// The share says one context takes 100 ms, but one context took 60 before the start: the guess is wrong,
// the split's 40 is no sure win against 60, and the probes come on time.
TEST(SplitPaceSure, OneContextBelowTheGuessGivesNoSureWins) {
  TModelSplitPace pace;
  TRun run;
  Drive(pace, run, 400, [](int, int) { return TTiming{40, 60, 100, 1}; });
  const int first = run.First(skProbe);
  EXPECT_EQ(first, kStarted + static_cast<int>(pace.Rules.FirstProbe));
  EXPECT_EQ(run.First(skProbe, first + 1), first + 4 * static_cast<int>(pace.Rules.FirstProbe) + 1);
}

// A pass that misses any condition of a sure win counts toward the next probe as any other does: the
// pace draws the same kinds as when the drawing thread's running is not known.
struct TUnsureCase {
  const char* Name;
  TTiming Timing;
};

void PrintTo(const TUnsureCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class SplitPaceUnsure : public testing::TestWithParam<TUnsureCase> {};

TEST_P(SplitPaceUnsure, CountsTowardTheProbe) {
  const TTiming t = GetParam().Timing;
  TModelSplitPace pace, unknown;
  TRun run, plain;
  Drive(pace, run, 400, [&](int, int) { return t; });
  Drive(unknown, plain, 400, [&](int, int) { return TTiming{t.Split, t.One, t.Guess, 0}; });
  EXPECT_EQ(run.Kinds, plain.Kinds);
  EXPECT_EQ(run.First(skProbe), kStarted + static_cast<int>(pace.Rules.FirstProbe));
}

INSTANTIATE_TEST_SUITE_P(Table, SplitPaceUnsure,
                         testing::Values(
                             // Other work held the drawing thread: its share's pace is not one context's.
                             TUnsureCase{"HeldBack", {40, 100, 100, 0.85}},
                             // Not clearly below what the share suggests.
                             TUnsureCase{"NotClear", {61, 100, 100, 1}}, TUnsureCase{"NoGuess", {40, 100, 0, 1}}),
                         [](const testing::TestParamInfo<TUnsureCase>& i) { return std::string(i.param.Name); });

// After a long run of sure wins a load comes that holds the drawing thread: the first slow pass brings a
// probe, and one context draws within two passes of it.
TEST(SplitPaceSure, LoadAfterSureWinsIsFoundAtOnce) {
  TModelSplitPace pace;
  TRun run;
  Drive(pace, run, 300, [](int aPass, int) {
    return aPass < 200 ? TTiming{40, 100, 100, 1} : TTiming{142, 100, 60, 0.4};
  });
  EXPECT_EQ(run.Count(skProbe, 0, 200), 0);
  const int back = run.First(skAlone);
  ASSERT_GE(back, 0);
  EXPECT_EQ(run.Kinds[201], skProbe);
  EXPECT_LE(back, 203);
}

// A pass of another shape (faces, target, helpers, context) starts over: it watches one context again,
// and a split that loses on it is found at its start, not after the long interval the old pass had reached.
TEST(SplitPaceShape, AnotherPassStartsOver) {
  TModelSplitPace pace;
  TRun run;
  Drive(pace, run, 200, Quiet);
  ASSERT_GT(pace.UntilProbe(), 40u);
  TSplitPassShape smaller = kShape;
  smaller.Faces = 300000;
  pace.Shape(smaller);
  EXPECT_FALSE(pace.Timed());
  TRun after;
  Drive(
      pace, after, 60,
      [](int, int) {
        return TTiming{70, 60, 0};
      },
      smaller);
  EXPECT_EQ(after.First(skSplit), static_cast<int>(kRules.Watch));
  EXPECT_EQ(after.First(skAlone, kRules.Watch), kLostStart);
}

// The first pass of a shape and the helpers' start are not timed; the pass on one context before the
// start is; a pass not of the kind asked for is not counted.
TEST(SplitPaceShape, StartsAreNotTimed) {
  TModelSplitPace pace;
  pace.Shape(kShape);
  EXPECT_EQ(pace.Next(), skAlone);
  EXPECT_FALSE(pace.Timed());
  pace.Passed(skAlone, 500);
  for (uint32_t k = 1; k < pace.Rules.Watch; ++k) {
    EXPECT_EQ(pace.Next(), skAlone);
    EXPECT_TRUE(pace.Timed());
    pace.Passed(skAlone, 100);
  }
  EXPECT_EQ(pace.Next(), skSplit);
  for (uint32_t k = 0; k < pace.Rules.WarmUp; ++k) {
    EXPECT_FALSE(pace.Timed());
    pace.Passed(skSplit, 500);
  }
  EXPECT_TRUE(pace.Timed());
  pace.Starting();
  EXPECT_FALSE(pace.Timed());
  pace.Passed(skProbe, 10);
  EXPECT_EQ(pace.Probes(), 0u);
  EXPECT_EQ(pace.SplitPasses(), pace.Rules.WarmUp);
  EXPECT_EQ(pace.SteppedBack(), pace.Rules.Watch);
}

// Whether the helpers start: one context's pass at least SlowMs and, per helper, IdleEach processors idle
// while it drew (unknown idle holds nothing back).
struct TStartCase {
  const char* Name;
  double OneMs;
  double Idle;
  int32_t Helpers;
  bool Starts;
};

void PrintTo(const TStartCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class SplitPaceStart : public testing::TestWithParam<TStartCase> {};

TEST_P(SplitPaceStart, StartsWhereOneContextIsSlowAndProcessorsIdle) {
  const TStartCase& c = GetParam();
  TModelSplitPace pace;
  TRun run;
  TSplitPassShape shape = kShape;
  shape.Helpers = c.Helpers;
  Drive(
      pace, run, 100,
      [&](int, int) {
        return TTiming{c.OneMs / 3, c.OneMs, 0, 0, c.Idle};
      },
      shape);
  // A look that cannot start the helpers for busy processors is not finished; a probe always is.
  TModelSplitPace look;
  look.Shape(shape);
  EXPECT_EQ(look.FinishLook(c.Idle), c.Idle < 0 || c.Idle >= c.Helpers * kRules.IdleEach);
  if (c.Starts) {
    EXPECT_TRUE(pace.FinishLook(0)) << "a probe";
    EXPECT_EQ(run.First(skSplit), static_cast<int>(kRules.Watch));
    EXPECT_EQ(run.Count(skAlone), static_cast<int>(kRules.Watch));
  } else {
    EXPECT_EQ(run.Count(skSplit), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SplitPaceStart,
                         testing::Values(TStartCase{"SlowAndIdle", 100, 6, 3, true},
                                         TStartCase{"IdleUnknown", 100, -1, 3, true},
                                         TStartCase{"JustSlowEnough", kRules.SlowMs, 6, 3, true},
                                         TStartCase{"Fast", kRules.SlowMs - 1, 6, 3, false},
                                         TStartCase{"JustIdleEnough", 100, 3 * kRules.IdleEach, 3, true},
                                         TStartCase{"BusyProcessors", 100, 3 * kRules.IdleEach - 0.1, 3, false},
                                         TStartCase{"OneHelperOnTwoProcessors", 100, kRules.IdleEach, 1, true},
                                         TStartCase{"Busy", 100, 0, 1, false}),
                         [](const testing::TestParamInfo<TStartCase>& i) { return std::string(i.param.Name); });

// Processors busy at first, idle from pass 100 on: the helpers start at the first look after it, within
// a backoff's length.
TEST(SplitPaceStartLater, StartsOnceProcessorsGoIdle) {
  TModelSplitPace pace;
  TRun run;
  Drive(pace, run, 300, [](int aPass, int) { return TTiming{40, 100, 0, 0, aPass < 100 ? 0.5 : 6}; });
  const int started = run.First(skSplit);
  ASSERT_GE(started, 100);
  EXPECT_LE(started, 100 + static_cast<int>(kRules.BackoffFirst));
  EXPECT_EQ(run.Count(skAlone, started), 0);
}

// The split takes aRatio of one context: 0.95 of it or more loses.
struct TLossCase {
  const char* Name;
  double Ratio;
  bool Loses;
};

void PrintTo(const TLossCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class SplitPaceLoss : public testing::TestWithParam<TLossCase> {};

// After a quiet spell long enough for the probes to be far apart, the first split pass slow against its
// quiet figure, or as slow as one context, brings a probe, and one context draws within two passes of it:
// from a split of half one context's time and from one of 0.8 (where 0.96 is only 1.2 times the quiet figure).
TEST_P(SplitPaceLoss, AfterAQuietSpellStepsBackWithinTwoPasses) {
  const double ratio = GetParam().Ratio;
  for (const double quiet : {50.0, 80.0}) {
    SCOPED_TRACE(quiet);
    TModelSplitPace pace;
    TRun run;
    bool loaded = false;
    const auto drive = [&](int aPasses) {
      Drive(pace, run, aPasses, [&](int, int) { return TTiming{loaded ? 100 * ratio : quiet, 100, 0}; });
    };
    drive(400);
    while (pace.UntilProbe() != pace.Rules.ProbeCap / 2) drive(1);
    ASSERT_EQ(run.Count(skAlone), static_cast<int>(kRules.Watch));
    const int from = static_cast<int>(run.Kinds.size());
    loaded = true;
    drive(300);
    const int slow = run.First(skSplit, from), back = run.First(skAlone, from);
    if (!GetParam().Loses) {
      EXPECT_EQ(back, -1);
      continue;
    }
    ASSERT_GE(back, 0);
    EXPECT_EQ(run.Kinds[slow + 1], skProbe) << "the probe comes at once";
    EXPECT_LE(back - slow - 1, 2) << "passes after the first slow one, the probe counted";
  }
}

// Under a load the second split pass is fast: a third one decides, and the load is still found within
// three passes of the first slow one; a single slow pass among fast ones brings one probe and no more.
TEST(SplitPaceLoss, OneFastPassInTheLoad) {
  for (const double third : {130.0, 50.0}) {
    SCOPED_TRACE(third);
    TModelSplitPace pace;
    TRun run;
    Drive(pace, run, 400, [](int, int) { return TTiming{50, 100, 0}; });
    const int from = static_cast<int>(run.Kinds.size());
    Drive(pace, run, 200, [&](int, int aSplit) {
      const double loaded[] = {130, 60, third};
      return TTiming{aSplit < 3 ? loaded[aSplit] : third, 100, 0};
    });
    if (third > 100) {
      EXPECT_EQ(run.First(skAlone, from), run.First(skSplit, from) + 4);
    } else {
      EXPECT_EQ(run.Count(skAlone, from), 0);
      EXPECT_EQ(run.Count(skProbe, from, from + 100), 1);
    }
  }
}

// From the start: a loss, narrow or clear, ends the start at its first timed pass; a narrow win goes
// through the start's passes and then waits, as it is no clear win.
TEST_P(SplitPaceLoss, FromTheStartStepsBackAtTheFirstTimedPass) {
  const double ratio = GetParam().Ratio;
  TModelSplitPace pace;
  TRun run;
  Drive(pace, run, 300, [&](int, int) { return TTiming{100 * ratio, 100, 0}; });
  const int back = run.First(skAlone, kRules.Watch);
  EXPECT_EQ(back, GetParam().Loses ? kLostStart : kStarted);
  EXPECT_EQ(run.Count(skProbe), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitPaceLoss,
                         testing::Values(TLossCase{"Wins94", 0.94, false}, TLossCase{"Loses96", 0.96, true},
                                         TLossCase{"Even", 1.0, true}, TLossCase{"Loses120", 1.2, true},
                                         TLossCase{"ThreeTimes", 3.0, true}),
                         [](const testing::TestParamInfo<TLossCase>& i) { return std::string(i.param.Name); });

// Loads that keep the split losing, or that come back right after each retry won.
struct TCapCase {
  const char* Name;
  std::function<TTiming(const TModelSplitPace&)> Load;
};

void PrintTo(const TCapCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class SplitPaceCap : public testing::TestWithParam<TCapCase> {};

// The backoff doubles up to its cap and no further: a run on one context is never longer.
TEST_P(SplitPaceCap, BackoffStopsAtItsCap) {
  TModelSplitPace pace;
  TRun run;
  const uint32_t cap = pace.Rules.BackoffCap;
  uint32_t longest = 0;
  for (int i = 0; i < 3000; ++i) {
    const TTiming t = GetParam().Load(pace);
    Drive(pace, run, 1, [&](int, int) { return t; });
    longest = std::max(longest, pace.Backoff());
  }
  EXPECT_EQ(longest, cap);
  int run1 = 0;
  for (int i = 0; i < static_cast<int>(run.Kinds.size()); i += run.RunLength(i))
    if (run.Kinds[i] == skAlone) run1 = std::max(run1, run.RunLength(i));
  EXPECT_EQ(run1, static_cast<int>(cap));
}

INSTANTIATE_TEST_SUITE_P(Table, SplitPaceCap,
                         testing::Values(TCapCase{"KeepsLosing", [](const TModelSplitPace&) { return Loaded(0, 0); }},
                                         // Quiet while on one context and for 20 passes after, then loaded.
                                         TCapCase{"RelapsesRightAfterEachRetry",
                                                  [streak = 0](const TModelSplitPace& aPace) mutable {
                                                    streak = aPace.Next() == skAlone ? 0 : streak + 1;
                                                    return streak <= 20 ? Quiet(0, 0) : Loaded(0, 0);
                                                  }}),
                         [](const testing::TestParamInfo<TCapCase>& i) { return std::string(i.param.Name); });

// After a load the split's passes go on near one context's time for a while, noisily: the draw stays on
// one context until the split wins again, and then splits once, for good.
struct TTailCase {
  const char* Name;
  std::function<double(int aPass)> Split;  // the split pass's ms while the load fades; one context 100
  bool Wins;                               // ... and the split wins then
};

void PrintTo(const TTailCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class SplitPaceTail : public testing::TestWithParam<TTailCase> {};

// The split ran before the load came, so that a loss and a start again are said: each once.
TEST_P(SplitPaceTail, FadingLoadDoesNotFlipFlop) {
  constexpr int kLoad = 100, kTail = 600, kQuiet = 2100, kEnd = 3000;
  TModelSplitPace pace;
  TRun run;
  Drive(pace, run, kEnd, [](int aPass, int) {
    if (aPass < kLoad) return Quiet(aPass, 0);
    if (aPass < kTail) return TTiming{140, 100, 0};
    const double one = 100 * (1 + 0.05 * Noise(aPass, 7));
    if (aPass < kQuiet) return TTiming{GetParam().Split(aPass), one, 0};
    return TTiming{45 * (1 + 0.1 * Noise(aPass, 8)), one, 0};
  });
  EXPECT_EQ(NotesWith(run, "one context is faster now"), 1) << testing::PrintToString(run.Notes);
  ASSERT_EQ(NotesWith(run, "splitting pays again"), 1) << testing::PrintToString(run.Notes);
  const int resumed = run.First(skSplit, GetParam().Wins ? kTail : kQuiet);
  EXPECT_LE(resumed, (GetParam().Wins ? kTail : kQuiet) + 128 + 8);
  EXPECT_EQ(run.Count(skAlone, resumed), 0);
  if (!GetParam().Wins) {
    EXPECT_EQ(run.Count(skProbe, kTail, kQuiet), 0) << "only retries split while it loses";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitPaceTail,
    testing::Values(TTailCase{"AlternatesAboutEven", [](int aPass) { return aPass % 2 ? 60.0 : 130.0; }, false},
                    TTailCase{"NoisyAboutEven", [](int aPass) { return 100 * (1 + 0.25 * Noise(aPass, 9)); }, false},
                    TTailCase{"SpikesEveryThirdPass", [](int aPass) { return aPass % 3 ? 75.0 : 150.0; }, false},
                    TTailCase{"Fading",
                              [](int aPass) {
                                return 100 * (1.4 - 0.5 * (aPass - 600) / 1500.0) * (1 + 0.2 * Noise(aPass, 11));
                              },
                              false},
                    TTailCase{"NoisyWin", [](int aPass) { return 100 * (0.6 + 0.2 * Noise(aPass, 10)); }, true}),
    [](const testing::TestParamInfo<TTailCase>& i) { return std::string(i.param.Name); });

// A retry splits again only on a clear win: its median below 0.85 of one context (of an even count the
// higher middle) and every pass of it at most 0.85.
struct TRetryCase {
  const char* Name;
  double Split[2];  // alternate split passes
  bool Splits;
  uint32_t Retry = TSplitPaceRules{}.Retry;
};

void PrintTo(const TRetryCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class SplitPaceRetry : public testing::TestWithParam<TRetryCase> {};

TEST_P(SplitPaceRetry, SplitsAgainOnAClearWinOnly) {
  TModelSplitPace pace;
  pace.Rules.Retry = GetParam().Retry;
  TRun run;
  Drive(pace, run, 800, [](int aPass, int aSplit) {
    if (aPass < 100) return Quiet(aPass, aSplit);
    return aPass < 200 ? Loaded(aPass, aSplit) : TTiming{GetParam().Split[aSplit % 2], 100, 0};
  });
  ASSERT_EQ(NotesWith(run, "one context is faster now"), 1) << testing::PrintToString(run.Notes);
  EXPECT_EQ(NotesWith(run, "splitting pays again"), GetParam().Splits ? 1 : 0) << testing::PrintToString(run.Notes);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitPaceRetry,
                         testing::Values(TRetryCase{"ClearWin", {80, 80}, true},
                                         TRetryCase{"NarrowWin", {90, 90}, false},
                                         TRetryCase{"OnePassLoses", {50, 96}, false},
                                         TRetryCase{"ClearEveryPass", {50, 84}, true},
                                         TRetryCase{"OfTwoTheHigherMiddle", {50, 88}, false, 2},
                                         TRetryCase{"OfTwoBothClear", {50, 84}, true, 2}),
                         [](const testing::TestParamInfo<TRetryCase>& i) { return std::string(i.param.Name); });

// A load that returns soon after the split won again doubles the backoff it kept, and the retry after it
// takes one more pass; once the split has held for two probes on time, a loss starts the backoff short
// again.
TEST(SplitPaceRelapse, QuickRelapseDoublesTheKeptBackoff) {
  TModelSplitPace pace;
  TRun run;
  bool loaded = false;
  const auto drive = [&](int aPasses) {
    Drive(pace, run, aPasses, [&](int, int) { return loaded ? Loaded(0, 0) : Quiet(0, 0); });
  };
  drive(2 * kStarted);
  loaded = true;
  while (pace.Backoff() < 32) drive(1);
  loaded = false;
  while (run.Notes.size() < 2) drive(1);
  ASSERT_NE(run.Notes.back().find("splitting pays again"), std::string::npos);
  const int from0 = static_cast<int>(run.Kinds.size());
  EXPECT_EQ(pace.Backoff(), 32u) << "kept after the win";
  // Two slower passes that still win bring probes early: no sign that the split holds.
  const uint64_t early = pace.Probes();
  Drive(pace, run, 10, [](int, int aSplit) {
    const double ms[] = {49, 70, 49, 49, 92, 49, 49, 49, 49, 49};
    return TTiming{ms[aSplit], 100, 0};
  });
  ASSERT_EQ(pace.Probes(), early + 2);
  ASSERT_EQ(run.Count(skAlone), run.Count(skAlone, 0, from0));
  loaded = true;
  const int from = static_cast<int>(run.Kinds.size());
  drive(120);
  const int back = run.First(skAlone, from);
  ASSERT_GE(back, 0);
  EXPECT_LE(back - run.First(skSplit, from) - 1, 2);
  EXPECT_EQ(run.RunLength(back), 64);
  const int retry = back + 64;
  EXPECT_EQ(run.RunLength(retry), 1) << "a retry that loses ends at its first pass";
  // The load goes at the next retry: after a relapse it takes one more pass to split again.
  while (pace.Next() != skSplit) drive(1);
  loaded = false;
  const size_t notes = run.Notes.size();
  const int retried = static_cast<int>(run.Kinds.size());
  while (run.Notes.size() == notes) drive(1);
  EXPECT_EQ(static_cast<int>(run.Kinds.size()) - retried, static_cast<int>(pace.Rules.Retry) + 1);
  // The load goes; after two probe wins a new loss backs off for the first backoff only.
  loaded = false;
  const uint64_t probes = pace.Probes();
  while (pace.Probes() < probes + 2 || pace.Next() != skSplit) drive(1);
  EXPECT_EQ(pace.Backoff(), pace.Rules.BackoffFirst);
}

}  // namespace
