// The split draw's pace on a real context, with a clock of the test's: the passes it draws on one
// context (probes and stepped-back passes) leave the pixels, depths, selections and current material
// of the caller's one-context loop, and a long backoff ends the helpers that a retry starts again.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "common/GlFixture.h"
#include "model/OpglModelBuffer.h"
#include "model/OpglModelSplitDraw.h"
#include "model/OpglModelSplitHelpers.h"
#include "modelgl/ModelBufferFixture.h"

namespace {

// What a pass leaves: colours, depths, the selections it made and the material current after it.
struct TPassResult {
  std::vector<uint8_t> Rgba;
  std::vector<uint32_t> Depth;
  std::vector<int32_t> Selected;
  int32_t Current = -1;
  bool Drawn = false;
};

class ModelSplitPaceGl : public TGlFixture {
 protected:
  void SetUp() override {
    TGlFixture::SetUp();
    // The fixture's grid in bands of two materials, four rows of faces each.
    FModel = Grid("Bands", 32);
    for (size_t f = 0; f < FModel.Faces.size(); ++f) FModel.Faces[f].MatID = static_cast<int32_t>(f / 256) % 2;
    FMaterials = {LitMaterial(0.9f, 0.3f, 0.2f, 1), LitMaterial(0.2f, 0.4f, 0.9f, 1)};
    FSplit.FromFaces = 1;
    FSplit.PaceFromFaces = 1;
    FSplit.Workers = 2;
    FSplit.Affinity = 8;
    FSplit.Checking = true;
    // Each reading moves the clock on by what the coming pass should take per reading: a timed pass
    // reads it three times (a split pass at its start, own share and end; one on one context at its start
    // and before and after it is finished).
    FSplit.Clock = [this] {
      FNow += (FSplit.Pace().Next() == skSplit ? FSplitMs : FOneMs) / 2;
      return FNow;
    };
    FSplit.Finish = [this] {
      ++FFinished;
      glFinish();
    };
    // The drawing thread never runs: no pass is a sure win. Every processor stands idle.
    FSplit.ThreadClock = [] { return 0.0; };
    FSplit.IdleClock = [this] { return 8 * FNow; };
  }
  void TearDown() override {
    TSplitHelpers::OwnerTakesFront = true;
    TGlFixture::TearDown();
  }

  static void Select(int32_t aMatID) {
    const GLfloat colour[2][4] = {{0.9f, 0.3f, 0.2f, 1}, {0.2f, 0.4f, 0.9f, 1}};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour[aMatID % 2]);
  }

  // The model's opaque pass through the drawer, or through the caller's one-context loop.
  TPassResult Pass(bool aAlone) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(35, 1, 0.4f, 0);
    const TModelBuffers& e = FStore.Get(FModel, FMaterials);
    FStore.BindBuffers(e);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, e.Stride, nullptr);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, e.Stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    TPassResult result;
    result.Current = FModel.Faces.front().MatID;
    Select(result.Current);
    const auto select = [&](int32_t aMatID) {
      result.Selected.push_back(aMatID);
      Select(aMatID);
    };
    const size_t from = e.PassRuns[fpOpaque], to = e.PassRuns[fpOpaque + 1];
    if (aAlone) {
      for (size_t r = from; r < to; ++r) {
        if (e.Runs[r].MatID != result.Current) {
          select(e.Runs[r].MatID);
          result.Current = e.Runs[r].MatID;
        }
        DrawModelBufferRun(e.Runs[r]);
      }
      result.Drawn = true;
    } else {
      result.Drawn = FSplit.Draw(e, from, to, result.Current, select);
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    FStore.UnbindBuffers();
    glFinish();
    result.Rgba = ReadRgbaPixels(kWidth, kHeight);
    result.Depth.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    glReadPixels(0, 0, kWidth, kHeight, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, result.Depth.data());
    return result;
  }

  // Draws passes until aUntil says stop (at most aMost), checking each against aReference; returns the
  // kinds drawn.
  std::vector<TSplitPassKind> PassesLike(const TPassResult& aReference, int aMost,
                                         const std::function<bool(TSplitPassKind)>& aUntil) {
    std::vector<TSplitPassKind> kinds;
    for (int i = 0; i < aMost; ++i) {
      const TSplitPassKind kind = FSplit.Pace().Next();
      const TPassResult pass = Pass(false);
      kinds.push_back(kind);
      EXPECT_TRUE(pass.Drawn) << "pass " << i;
      EXPECT_EQ(pass.Rgba, aReference.Rgba) << "pass " << i << " of kind " << static_cast<int>(kind);
      EXPECT_EQ(pass.Depth, aReference.Depth) << "pass " << i << " of kind " << static_cast<int>(kind);
      EXPECT_EQ(pass.Current, aReference.Current) << "pass " << i;
      // One-context passes select as the loop; a split pass selects the same, in order, too.
      EXPECT_EQ(pass.Selected, aReference.Selected) << "pass " << i;
      if (aUntil(kind)) break;
    }
    return kinds;
  }

  T3DModel FModel;
  TGLMaterials FMaterials;
  TModelBufferStore FStore;
  TModelSplitDrawer FSplit;
  double FNow = 0, FSplitMs = 120, FOneMs = 100;
  int FFinished = 0;
};

int Count(const std::vector<TSplitPassKind>& aKinds, TSplitPassKind aKind) {
  int n = 0;
  for (TSplitPassKind k : aKinds) n += k == aKind ? 1 : 0;
  return n;
}

// The passes that watch one context before the start, the split's start that wins, then a load under
// which the split takes 1.2 of one context: a probe finds it and the draw steps back. Every pass shows
// what the loop shows, and the helpers wait through the short backoff.
TEST_F(ModelSplitPaceGl, ProbesAndSteppedBackPassesShowTheLoopsPixels) {
  const TPassResult reference = Pass(true);
  ASSERT_FALSE(reference.Selected.empty()) << "the bands select materials";
  const TSplitPaceRules rules = FSplit.Pace().Rules;
  FSplitMs = 50;
  std::vector<TSplitPassKind> kinds =
      PassesLike(reference, 20, [&](TSplitPassKind) { return FSplit.Passes() >= rules.WarmUp + rules.Retry + 1; });
  EXPECT_EQ(Count(kinds, skAlone), static_cast<int>(rules.Watch));
  EXPECT_EQ(Count(kinds, skProbe), 0);
  FSplitMs = 120;
  const uint64_t watched = FSplit.Pace().SteppedBack();
  kinds = PassesLike(reference, 12, [&](TSplitPassKind aKind) {
    return aKind == skAlone && FSplit.Pace().SteppedBack() >= watched + 3;
  });
  EXPECT_EQ(Count(kinds, skProbe), 1);
  EXPECT_EQ(Count(kinds, skAlone), 3);
  EXPECT_EQ(FSplit.Pace().Probes(), 1u);
  EXPECT_EQ(FSplit.Passes(), FSplit.Pace().SplitPasses());
  EXPECT_EQ(FSplit.Running(), 2) << "a short backoff keeps the helpers";
}

// A start that loses steps back after its first timed pass, into a backoff long enough to end the
// helpers; the start after it, with the load gone, starts them again and splits, with the same pixels
// throughout.
TEST_F(ModelSplitPaceGl, LongBackoffEndsTheHelpersAndARetryStartsThem) {
  FSplit.Pace().Rules.BackoffFirst = FSplit.Pace().Rules.KeepHelpersUpTo / 2 + 1;
  const TPassResult reference = Pass(true);
  std::vector<TSplitPassKind> kinds =
      PassesLike(reference, 12, [&](TSplitPassKind aKind) { return aKind == skAlone && FSplit.Passes() > 0; });
  ASSERT_EQ(kinds.back(), skAlone);
  EXPECT_EQ(Count(kinds, skSplit), static_cast<int>(FSplit.Pace().Rules.WarmUp + 1)) << "a losing start's passes";
  EXPECT_EQ(FSplit.Running(), 0) << "the helpers outlived a long backoff's start";
  // The load goes: the retry's passes win.
  FSplitMs = 50;
  kinds = PassesLike(reference, 80, [](TSplitPassKind aKind) { return aKind == skSplit; });
  ASSERT_EQ(kinds.back(), skSplit);
  EXPECT_EQ(FSplit.Running(), 2);
  const uint64_t split = FSplit.Passes();
  kinds = PassesLike(reference, 4, [](TSplitPassKind) { return false; });
  EXPECT_EQ(Count(kinds, skSplit), 4) << "splitting again after the retry";
  EXPECT_EQ(FSplit.Passes(), split + 4);
}

// The split takes half what its own share suggests. While the drawing thread's clock keeps pace with the
// wall clock through the share, no probe comes; held back (its clock still), the first comes on time.
TEST_F(ModelSplitPaceGl, ADrawingThreadThatRanItsShareBringsNoProbe) {
  // The owner's share stays a quarter of the faces, however soon the helpers take theirs.
  TSplitHelpers::OwnerTakesFront = false;
  FSplit.Workers = 3;
  FSplitMs = 40;
  const TPassResult reference = Pass(true);
  for (const bool ran : {true, false}) {
    SCOPED_TRACE(ran);
    FSplit.Pace() = TModelSplitPace();
    FSplit.Pace().Rules.FirstProbe = 2;
    FSplit.ThreadClock = [this, ran] { return ran ? FNow : 1e6; };
    const std::vector<TSplitPassKind> kinds = PassesLike(reference, 14, [](TSplitPassKind) { return false; });
    EXPECT_EQ(Count(kinds, skProbe), ran ? 0 : 1);
    EXPECT_EQ(Count(kinds, skAlone), static_cast<int>(FSplit.Pace().Rules.Watch));
  }
}

// The looks at one context before a start are finished only while the processors stand idle: with them
// busy no start can come of a look, and it costs the frame no wait for the rasteriser.
TEST_F(ModelSplitPaceGl, LooksAtBusyProcessorsAreNotFinished) {
  const TPassResult reference = Pass(true);
  const TSplitPaceRules rules = FSplit.Pace().Rules;
  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy);
    FSplit.Pace() = TModelSplitPace();
    FFinished = 0;
    if (busy) FSplit.IdleClock = [] { return 0.0; };
    // The watch passes; busy, a backoff whose last passes look again.
    int looks = 0;
    for (uint32_t i = 0; i < rules.Watch + (busy ? rules.BackoffFirst : 0); ++i) {
      ASSERT_EQ(FSplit.Pace().Next(), skAlone) << "pass " << i;
      looks += FSplit.Pace().Timed() ? 1 : 0;
      const TPassResult pass = Pass(false);
      EXPECT_EQ(pass.Rgba, reference.Rgba) << "pass " << i;
      EXPECT_EQ(pass.Depth, reference.Depth) << "pass " << i;
    }
    EXPECT_EQ(looks, busy ? 1 + static_cast<int>(rules.TimedBack) : 1);
    EXPECT_EQ(FFinished, busy ? 0 : looks) << "looks finished";
  }
}

}  // namespace
