// The pace of the split draw, fed timing sequences: on a quiet machine the split stays and probes get
// rarer; under load it steps back within a few passes; when the load goes it splits again; single odd
// samples flip nothing; a pass of another shape starts over.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "model/OpglModelSplitPace.h"

namespace {

// What a pass takes at pass number aPass: split, on one context, and the one-context time the split's
// own share suggests (0: none).
struct TTiming {
  double Split, One, Guess;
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
    aPace.Passed(kind, aPace.Timed() ? ms : -1, kind == skSplit ? t.Guess : 0);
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
                    EXPECT_EQ(r.Count(skAlone), 0);
                    EXPECT_GE(r.First(skProbe), 12) << "no probe in the first frames";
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
                    EXPECT_GE(probes[1] - probes[0], 4 * 16) << "a clear win makes the next gap four times as long";
                    EXPECT_LE(r.Ms, 0.5 * r.OneMs);
                  }},
        // The split takes 1.42 of one context and its own share says so: one context within a few passes,
        // at most 1.05 of the one-context time over the run, the helpers ended only in long backoffs.
        TPaceCase{"LoadedStepsBackWithinAFewPasses", Loaded, 400,
                  [](const TRun& r, const TModelSplitPace&) {
                    const int back = r.First(skAlone);
                    ASSERT_GE(back, 0);
                    EXPECT_LE(back, 5);
                    EXPECT_LE(r.Ms, 1.05 * r.OneMs);
                    EXPECT_TRUE(r.KeepHelpers[back]) << "a short backoff keeps the helpers";
                    const int second = r.First(skAlone, back + r.RunLength(back));
                    ASSERT_GE(second, 0);
                    EXPECT_EQ(r.RunLength(second), 32) << "the backoff doubles";
                    EXPECT_TRUE(r.KeepHelpers[second]) << "32 passes still keep them";
                    EXPECT_FALSE(r.KeepHelpers[r.Kinds.size() - 40]) << "a long one ends them";
                    // Said once: the retries that lose change nothing.
                    ASSERT_EQ(r.Notes.size(), 1u);
                    EXPECT_NE(r.Notes[0].find("one context is faster now (split 142 ms, one context 100 ms)"),
                              std::string::npos)
                        << r.Notes[0];
                  }},
        // Without the own share's guess the first probe finds the loss.
        TPaceCase{"LoadedWithoutGuessStepsBackAtTheFirstProbe",
                  [](int, int) {
                    return TTiming{142, 100, 0};
                  },
                  100,
                  [](const TRun& r, const TModelSplitPace& p) {
                    EXPECT_EQ(r.First(skAlone), r.First(skProbe) + 1);
                    EXPECT_LE(r.First(skAlone), static_cast<int>(p.Rules.FirstProbe) + 3);
                  }},
        // A narrow loss steps back only after a second probe agrees.
        TPaceCase{"NarrowLossIsConfirmed",
                  [](int, int) {
                    return TTiming{100, 100, 0};
                  },
                  60,
                  [](const TRun& r, const TModelSplitPace&) {
                    const int probe = r.First(skProbe);
                    ASSERT_GE(probe, 0);
                    EXPECT_EQ(r.Kinds[probe + 1], skProbe);
                    EXPECT_EQ(r.First(skAlone), probe + 2);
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
                    ASSERT_EQ(r.Notes.size(), 2u);
                    EXPECT_NE(r.Notes[1].find("splitting pays again"), std::string::npos) << r.Notes[1];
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
                    EXPECT_EQ(r.Count(skAlone, 0, 320), 0);
                    EXPECT_EQ(r.Count(skProbe, 250, 320), 0) << "the interval had grown long";
                    const int back = r.First(skAlone, 320);
                    ASSERT_GE(back, 0);
                    EXPECT_LE(back, 325);
                  }},
        // One split pass in five is a hiccup of 400 ms: the split stays, probes stay rare.
        TPaceCase{"QuietWithHiccupsStays",
                  [](int, int aSplit) {
                    return TTiming{aSplit % 5 == 4 ? 400.0 : 49.0, 100, 100};
                  },
                  600,
                  [](const TRun& r, const TModelSplitPace&) {
                    EXPECT_EQ(r.Count(skAlone), 0);
                    EXPECT_LE(r.Count(skProbe), 6);
                  }},
        // The second timed split pass is a hiccup: no probe comes early for it.
        TPaceCase{"QuietWithAnEarlyHiccupProbesLate",
                  [](int, int aSplit) {
                    return TTiming{aSplit == 2 ? 400.0 : 49.0, 100, 100};
                  },
                  100,
                  [](const TRun& r, const TModelSplitPace& p) {
                    EXPECT_GT(r.First(skProbe), static_cast<int>(p.Rules.FirstProbe));
                    EXPECT_EQ(r.Count(skAlone), 0);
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

// A pass of another shape (faces, target, helpers, context) starts over: its first pass warms up, and a
// split that loses on it is found at the first probe, not after the long interval the old pass had reached.
TEST(SplitPaceShape, AnotherPassStartsOver) {
  TModelSplitPace pace;
  TRun run;
  Drive(pace, run, 200, Quiet);
  ASSERT_GT(pace.UntilProbe(), 60u);
  TSplitPassShape smaller = kShape;
  smaller.Faces = 300000;
  pace.Shape(smaller);
  EXPECT_FALSE(pace.Timed());
  TRun after;
  Drive(
      pace, after, 60,
      [](int, int) {
        return TTiming{30, 20, 0};
      },
      smaller);
  const int back = after.First(skAlone);
  ASSERT_GE(back, 0);
  EXPECT_LE(back, static_cast<int>(pace.Rules.FirstProbe) + 3);
}

// The helpers' start and the first pass of a shape are not timed; a pass not of the kind asked for is
// not counted.
TEST(SplitPaceShape, StartsAreNotTimed) {
  TModelSplitPace pace;
  pace.Shape(kShape);
  EXPECT_EQ(pace.Next(), skSplit);
  EXPECT_FALSE(pace.Timed());
  pace.Passed(skSplit, 500);
  EXPECT_TRUE(pace.Timed());
  pace.Starting();
  EXPECT_FALSE(pace.Timed());
  pace.Passed(skProbe, 10);
  EXPECT_EQ(pace.Probes(), 0u);
  EXPECT_EQ(pace.SplitPasses(), 1u);
}

}  // namespace
