// The split draw on its own: its helpers as the memory room it reads changes (the count's arithmetic is
// tested in tests/model/SplitBudgetTest.cpp), its checking mode, the states it refuses and the wait for
// the last merge before helpers draw again.
#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/GlFixture.h"
#include "common/SystemTree.h"
#include "model/OpglModelBuffer.h"
#include "model/OpglModelManage.h"
#include "model/OpglModelSplitBudget.h"
#include "model/OpglModelSplitDraw.h"
#include "model/OpglModelSplitHelpers.h"
#include "model/OpglModelSplitState.h"
#include "modelgl/ModelBufferFixture.h"
#include "platform/Errors.h"
#include "platform/ProcessHeap.h"
#include "platform/SystemQueries.h"
#include "platform/ThreadHeap.h"
#include "scene/OpglEntryPoints.h"
#include "scene/OpglMaterialDefine.h"

namespace {

std::string Bytes(uint64_t aBytes) { return std::to_string(aBytes); }
constexpr uint64_t kMiB = uint64_t{1} << 20;

TGLMaterial Plain(float r, float g, float b) {
  TGLMaterial m = SelfIllumMaterial;
  m.mtAlpha = 1;
  m.mtAmbient = {r * 0.2f, g * 0.2f, b * 0.2f, 1};
  m.mtDiffuse = {r, g, b, 1};
  m.mtSpecular = {0.3f, 0.3f, 0.3f, 1};
  m.mtEmission = {0, 0, 0, 1};
  m.mtTexture = m.mtTexture2 = 0;
  return m;
}

// The fixture's bumpy n x n grid in bands of two materials, four rows of faces each.
T3DModel Bands(int n) {
  T3DModel m = Grid("Bands", n);
  for (size_t f = 0; f < m.Faces.size(); ++f) m.Faces[f].MatID = static_cast<int32_t>(f / (8 * n)) % 2;
  return m;
}

class ModelSplitGl : public TGlFixture {
 protected:
  void SetUp() override {
    TGlFixture::SetUp();
    FModel = Bands(32);
    FMaterials = {Plain(0.9f, 0.3f, 0.2f), Plain(0.2f, 0.4f, 0.9f)};
    FSplit.FromFaces = 1;
    FSplit.Workers = 2;
    FSplit.Affinity = 8;
    FSplit.Checking = true;
  }
  void TearDown() override {
    TSplitHelpers::OwnerTakesFront = true;
    TGlFixture::TearDown();
  }

  // Draws the model's opaque pass through the drawer, from the current material aCurrent.
  bool Pass(const std::function<void(int32_t)>& aSelect, int32_t& aCurrent, bool aAlone = false) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const TModelBuffers& e = FStore.Get(FModel, FMaterials);
    FStore.BindBuffers(e);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, e.Stride, nullptr);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, e.Stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, e.Stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    if (FState) FState();
    bool split = false;
    if (aAlone) {
      // The one-context loop the painter runs when a pass is not split.
      for (size_t r = e.PassRuns[fpOpaque]; r < e.PassRuns[fpOpaque + 1]; ++r) {
        if (e.Runs[r].MatID != aCurrent) {
          aSelect(e.Runs[r].MatID);
          aCurrent = e.Runs[r].MatID;
        }
        DrawModelBufferRun(e.Runs[r]);
      }
    } else {
      split = FSplit.Draw(e, e.PassRuns[fpOpaque], e.PassRuns[fpOpaque + 1], aCurrent, aSelect);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    FStore.UnbindBuffers();
    return split;
  }

  static void Select(int32_t aMatID) {
    const GLfloat colour[2][4] = {{0.9f, 0.3f, 0.2f, 1}, {0.2f, 0.4f, 0.9f, 1}};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour[aMatID % 2]);
  }

  // Set after the arrays, before the pass.
  std::function<void()> FState;
  T3DModel FModel;
  TGLMaterials FMaterials;
  TModelBufferStore FStore;
  TModelSplitDrawer FSplit;
};

// A selection that sets only what the helpers copy passes the check; one that also moves a light or turns
// on fog is caught, whatever the pass would have shown.
TEST_F(ModelSplitGl, CheckingCatchesSelectionsBeyondTheCopy) {
  int32_t current = FModel.Faces.front().MatID;
  Select(current);
  ASSERT_TRUE(Pass(Select, current));
  EXPECT_GT(FSplit.Passes(), 0u);
  current = FModel.Faces.front().MatID;
  Select(current);
  const auto movesLight = [](int32_t aMatID) {
    Select(aMatID);
    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 40.0f + static_cast<float>(aMatID));
  };
  EXPECT_THROW(Pass(movesLight, current), EAssertionFailed);
  current = FModel.Faces.front().MatID;
  Select(current);
  const auto fogs = [](int32_t aMatID) {
    Select(aMatID);
    glEnable(GL_FOG);
  };
  EXPECT_THROW(Pass(fogs, current), EAssertionFailed);
}

// Helpers draw into the textures the last merge reads: every pass after the first waits until the merge
// has read them. Checking mode sees that by a fence of its own, apart from the wait; on the largest target
// a merge takes far longer than the next pass needs to reach its helpers, so passes back to back would
// catch a pass that did not wait.
TEST_F(ModelSplitGl, EachPassWaitsForTheLastMerge) {
  TEglConfigRequest request;
  request.DepthBits = 24;
  request.Pbuffer = true;
  // Helpers that start late leave a pass wholly to the owner, with nothing to merge: here they draw.
  TSplitHelpers::OwnerTakesFront = false;
  const int32_t w = 2560, h = 1600;
  const TEglSurface big = EglCreatePbufferSurface(Display(), EglChooseConfig(Display(), request), w, h);
  ASSERT_NE(big, nullptr);
  ASSERT_TRUE(EglMakeCurrent(big, Context()));
  glViewport(0, 0, w, h);
  for (int pass = 0; pass < 4; ++pass) {
    int32_t current = FModel.Faces.front().MatID;
    Select(current);
    EXPECT_NO_THROW(EXPECT_TRUE(Pass(Select, current))) << "pass " << pass;
  }
  glFinish();
  MakeCurrent();
  EglDestroySurface(big);
  glViewport(0, 0, kWidth, kHeight);
  EXPECT_EQ(FSplit.Passes(), 4u);
  EXPECT_EQ(FSplit.MergeWaits(), 3u);
  EXPECT_EQ(FSplit.StoppedBecause(), "");
}

struct THeldCase {
  const char* Name;
  uint32_t Held;    // helpers held back (bit k: helper k)
  bool OwnerFront;  // the owner may take chunks while no helper has
};

class ModelSplitHeld : public ModelSplitGl, public testing::WithParamInterface<THeldCase> {
 protected:
  void TearDown() override {
    TSplitHelpers::HoldBack(0);
    ModelSplitGl::TearDown();
  }
};

// A helper that other work keeps from running holds nothing back: the others (or, with none running,
// the owner) draw its chunks, and the pass shows the one-context pixels without waiting for it.
TEST_P(ModelSplitHeld, PassDoesNotWaitForAHelperHeldBack) {
  const THeldCase& c = GetParam();
  std::vector<uint8_t> pictures[2];
  for (int alone = 1; alone >= 0; --alone) {
    TSplitHelpers::OwnerTakesFront = c.OwnerFront;
    TSplitHelpers::HoldBack(alone == 1 ? 0 : c.Held);
    int32_t current = FModel.Faces.front().MatID;
    Select(current);
    EXPECT_EQ(Pass(Select, current, alone == 1), alone == 0);
    glFinish();
    pictures[alone] = ReadRgbaPixels(kWidth, kHeight);
  }
  EXPECT_EQ(FSplit.Passes(), 1u);
  EXPECT_EQ(FSplit.Running(), 2);
  EXPECT_TRUE(pictures[0] == pictures[1]) << SavePicture(pictures[0], kWidth, kHeight, c.Name);
  TSplitHelpers::HoldBack(0);
  // Released, the held helper takes its part of the next pass again.
  int32_t current = FModel.Faces.front().MatID;
  Select(current);
  EXPECT_TRUE(Pass(Select, current));
  glFinish();
  EXPECT_TRUE(ReadRgbaPixels(kWidth, kHeight) == pictures[1]);
}

INSTANTIATE_TEST_SUITE_P(Helpers, ModelSplitHeld,
                         testing::Values(THeldCase{"OneHeld", 1, false}, THeldCase{"OtherHeld", 2, false},
                                         THeldCase{"BothHeldOwnerDrawsAll", 3, true}),
                         [](const testing::TestParamInfo<THeldCase>& i) { return std::string(i.param.Name); });

// Whether aProgram names a program on the current context (a deleted one is an invalid value).
bool ProgramExists(uint32_t aProgram) {
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint status = 0;
  GLEntryPoints().GetProgramiv(aProgram, GL_LINK_STATUS, &status);
  return glGetError() == GL_NO_ERROR;
}

// The window renews its context in the same share group (TOpglManager::RenewRenderContext): the new one
// is made current, then the old one destroyed. The helpers end with the old context, with no call, and
// the merge's programs go from the share group then, deleted on the new context: nothing is left behind
// for every renewal.
TEST_F(ModelSplitGl, HelpersEndWithTheirContextLeavingNothingInTheShareGroup) {
  // Helpers that start late (a busy machine) leave the pass wholly to the owner, with nothing to merge and
  // no program made: here they draw.
  TSplitHelpers::OwnerTakesFront = false;
  const TEglConfig config = EglConfigOf(Context());
  const TEglContext old = EglCreateContext(Display(), config, Context());
  ASSERT_NE(old, nullptr);
  ASSERT_TRUE(EglMakeCurrent(Surface(), old));
  glViewport(0, 0, kWidth, kHeight);
  int32_t current = FModel.Faces.front().MatID;
  Select(current);
  ASSERT_TRUE(Pass(Select, current));
  ASSERT_EQ(FSplit.Running(), 2);
  const std::vector<uint32_t> programs = FSplit.MergePrograms();
  ASSERT_FALSE(programs.empty());
  for (const uint32_t program : programs) ASSERT_TRUE(ProgramExists(program)) << program;

  const TEglContext renewed = EglCreateContext(Display(), config, Context());
  ASSERT_NE(renewed, nullptr);
  ASSERT_TRUE(EglMakeCurrent(Surface(), renewed));
  EglDestroyContext(old);
  EXPECT_EQ(FSplit.Running(), 0);
  EXPECT_TRUE(FSplit.MergePrograms().empty());
  for (const uint32_t program : programs) EXPECT_FALSE(ProgramExists(program)) << "program " << program << " left";
  MakeCurrent();
  EglDestroyContext(renewed);
}

// A fake system whose memory group the test fills and empties between passes.
class ModelSplitRoom : public ModelSplitGl {
 protected:
  void SetUp() override {
    ModelSplitGl::SetUp();
    FRoot = MakeTree({{"proc/meminfo", "MemAvailable:   16000000 kB"},
                      {"proc/self/cgroup", "0::/app"},
                      {"cgroup/app/memory.max", Bytes(kLimit)},
                      {"cgroup/app/memory.current", "0"}});
    FSplit.Roots = RootsOf(FRoot);
    FSplit.Affinity = 8;
  }
  void Use(uint64_t aBytes) { std::ofstream(FRoot + "/cgroup/app/memory.current") << aBytes << "\n"; }
  bool Pass() {
    int32_t current = FModel.Faces.front().MatID;
    Select(current);
    return ModelSplitGl::Pass(Select, current);
  }
  // A pass the drawer draws on the current context alone, for want of helpers.
  bool PassAlone() {
    const uint64_t split = FSplit.Passes();
    return Pass() && FSplit.Passes() == split;
  }

  static constexpr uint64_t kLimit = uint64_t{64} << 30;
  std::string FRoot;
};

// A pass without helpers is fenced only where the room is short of one: it then binds no more of the
// rasteriser's memory than a share does. Without them for want of processors it is the one-context
// loop's, unfenced: under other work each fence waits for the rasteriser's threads.
TEST_F(ModelSplitRoom, OnlyARoomShortOfAHelperFencesAPassWithoutHelpers) {
  FModel = Bands(200);  // 80,000 faces: more than one of the window's fenced batches
  FSplit.BudgetSeconds = 0;
  FSplit.Workers = 0;  // as many as the processors hold: none on one
  FSplit.Affinity = 1;
  uint64_t fences = TSplitBatchFence::Made();
  ASSERT_TRUE(PassAlone());
  EXPECT_EQ(TSplitBatchFence::Made(), fences) << "one processor";
  FSplit.Affinity = 8;
  Use(kLimit);
  fences = TSplitBatchFence::Made();
  ASSERT_TRUE(PassAlone());
  EXPECT_GT(TSplitBatchFence::Made(), fences) << "no room";
}

// Paced, the room is read every pass only where the count is used: while helpers run (a room that falls
// ends them at the next pass, the pace's backoff or not) and where a pass would start them. The passes that
// watch one context before a start read it only now and then.
TEST_F(ModelSplitRoom, PacedPassesReadTheRoomWhereTheCountIsUsed) {
  FSplit.PaceFromFaces = 1;
  FSplit.BudgetSeconds = 0;
  FSplit.AloneBudgetSeconds = 1e9;
  // A split pass takes 40 ms, one context 100: each of a pass's three readings of the clock moves it on by
  // a third of that. The drawing thread never runs (no sure wins); every processor stands idle.
  double now = 0, splitMs = 40;
  FSplit.Clock = [&] {
    now += (FSplit.Pace().Next() == skSplit ? splitMs : 100) / 2;
    return now;
  };
  FSplit.ThreadClock = [] { return 0.0; };
  FSplit.IdleClock = [&] { return 8 * now; };
  const TSplitPaceRules rules = FSplit.Pace().Rules;
  ASSERT_TRUE(PassAlone());  // the first reading
  Use(kLimit);
  for (uint32_t k = 1; k < rules.Watch; ++k) {
    ASSERT_EQ(FSplit.Pace().Next(), skAlone);
    ASSERT_TRUE(PassAlone());
    EXPECT_EQ(FSplit.StoppedBecause(), "") << "a watching pass read the room";
  }
  Use(0);
  // The split starts, wins, then loses to a probe: the short backoff keeps its helpers.
  int passes = 0;
  while (FSplit.Pace().SplitPasses() < rules.WarmUp + rules.Retry + 2 && passes++ < 40) ASSERT_TRUE(Pass());
  ASSERT_EQ(FSplit.Running(), 2);
  splitMs = 120;
  while (FSplit.Pace().Next() != skAlone && passes++ < 80) ASSERT_TRUE(Pass());
  ASSERT_EQ(FSplit.Pace().Next(), skAlone);
  ASSERT_EQ(FSplit.Running(), 2) << "a short backoff keeps the helpers";
  Use(kLimit);
  EXPECT_TRUE(PassAlone());
  EXPECT_EQ(FSplit.Running(), 0) << "running helpers outlived a room gone short";
  EXPECT_EQ(FSplit.StoppedBecause(), "the memory left holds no helper context");
}

// With no room left the helpers stop and free what they hold, all at the first reading that finds the
// room short, the pass drawn alone with the split's pixels, one line says why, and later passes say
// nothing more; with room again a pass splits and the reason goes.
TEST_F(ModelSplitRoom, NoRoomStopsTheHelpers) {
  FSplit.BudgetSeconds = 0;
  ASSERT_TRUE(Pass());
  EXPECT_EQ(FSplit.Running(), 2);
  glFinish();
  const std::vector<uint8_t> split = ReadRgbaPixels(kWidth, kHeight);
  Use(kLimit);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(PassAlone());
  EXPECT_EQ(FSplit.Running(), 0);
  glFinish();
  EXPECT_TRUE(ReadRgbaPixels(kWidth, kHeight) == split);
  EXPECT_TRUE(PassAlone());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "split draw: passes draw on one context for now: the memory left holds no helper context\n");
  EXPECT_EQ(FSplit.StoppedBecause(), "the memory left holds no helper context");
  Use(0);
  ASSERT_TRUE(Pass());
  EXPECT_EQ(FSplit.Running(), 2);
  EXPECT_EQ(FSplit.StoppedBecause(), "");
}

// Off from the first reading, the user is told why once; when a pass splits again, once more.
TEST_F(ModelSplitRoom, ToldOnceWhyFromTheStartAndWhenItSplitsAgain) {
  FSplit.BudgetSeconds = 0;
  Use(kLimit);
  testing::internal::CaptureStderr();
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(PassAlone());
  Use(0);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(Pass());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "split draw: passes draw on one context for now: the memory left holds no helper context\n"
            "split draw: passes split again, over 2 helper contexts\n");
  EXPECT_EQ(FSplit.Running(), 2);
}

// Where the room holds the helpers but not twice over, they start one a pass, each after a reading
// that sees the one before; a room gone short ends them together and starts none anew.
TEST_F(ModelSplitRoom, TightRoomStartsHelpersOneAtATimeAndEndsThemTogether) {
  FSplit.Workers = 3;
  FSplit.BudgetSeconds = 1e9;
  const uint64_t each = SplitHelperMemory(kWidth * kHeight);
  Use(kLimit - kSplitMemoryReserve - 3 * each - kMiB);
  for (int32_t k = 1; k <= 3; ++k) {
    ASSERT_TRUE(Pass());
    EXPECT_EQ(FSplit.Running(), k);
  }
  EXPECT_TRUE(Pass());
  EXPECT_EQ(FSplit.Running(), 3);
  EXPECT_EQ(FSplit.HelpersStarted(), 3u);
  // Less than one helper's cost free: at the next due reading the count falls to what the room holds
  // with the reserve kept, none.
  FSplit.BudgetSeconds = 0;
  Use(kLimit - each / 2);
  EXPECT_TRUE(PassAlone());
  EXPECT_EQ(FSplit.Running(), 0);
  EXPECT_EQ(FSplit.HelpersStarted(), 3u);
}

// A room gone short ends the helpers without the pass waiting for them: they free what they hold on
// their own threads while passes go on, the first pass after they are gone joins them, and what they
// left in the heap is given back once for them all.
TEST_F(ModelSplitRoom, EndingHelpersDoNotHoldUpThePasses) {
  FSplit.Workers = 3;
  FSplit.BudgetSeconds = 0;
  int gives = 0;
  FSplit.GiveBack = [&gives] { ++gives; };
  FailOwnBlockMaps(true);  // their blocks come from the heap, which keeps them till it is walked
  for (int pass = 0; pass < 3; ++pass) ASSERT_TRUE(Pass());
  FailOwnBlockMaps(false);
  ASSERT_EQ(FSplit.Running(), 3);
  // Were a pass to wait for a held helper, the watchdog lets it go after a while and the counts fail.
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> hold(lock);
    if (!finished.wait_for(hold, std::chrono::seconds(20), [&] { return done; })) TSplitHelpers::HoldEnds(false);
  });
  TSplitHelpers::HoldEnds(true);
  Use(kLimit);
  EXPECT_TRUE(PassAlone());
  EXPECT_EQ(FSplit.Running(), 0);
  EXPECT_EQ(FSplit.Ending(), 3) << "the pass waited for the helpers it ended";
  EXPECT_TRUE(PassAlone());
  EXPECT_EQ(FSplit.Ending(), 3);
  EXPECT_EQ(gives, 0);
  TSplitHelpers::HoldEnds(false);
  for (int pass = 0; FSplit.Ending() > 0 && pass < 100000; ++pass) ASSERT_TRUE(PassAlone());
  EXPECT_EQ(FSplit.Ending(), 0);
  EXPECT_EQ(gives, 1);
  {
    std::lock_guard<std::mutex> guard(lock);
    done = true;
  }
  finished.notify_all();
  watchdog.join();
}

// Between readings of the budget the count holds: a room gone short is seen at the next reading only.
TEST_F(ModelSplitRoom, CountHoldsBetweenReadings) {
  FSplit.BudgetSeconds = 1e9;
  ASSERT_TRUE(Pass());
  Use(kLimit);
  EXPECT_TRUE(Pass());
  EXPECT_EQ(FSplit.Running(), 2);
  EXPECT_EQ(FSplit.HelpersFor(kWidth * kHeight, FModel.Faces.size()), 0);
  // A count asked for anew is read at once.
  Use(0);
  FSplit.Workers = 1;
  EXPECT_TRUE(Pass());
  EXPECT_EQ(FSplit.Running(), 1);
}

// How helpers end: all at once, or some at the next pass, as the room read falls or fewer are asked for.
enum class TEnding { All, RoomFalls, FewerAsked };

struct TEndCase {
  const char* Name;
  TEnding How;
  int32_t Left;         // helpers running after it
  bool NoMaps = false;  // the helpers' blocks cannot be mapped: they come from the heap
};

void PrintTo(const TEndCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class ModelSplitGivesBack : public ModelSplitRoom, public testing::WithParamInterface<TEndCase> {
 protected:
  // The helpers running at each give-back (those left end with the fixture's context).
  std::vector<int32_t> FRunningAtGiveBack;
};

// However helpers end, what they held goes back to the system once they have: the process's resident
// size falls by at least half their targets' bytes. Their big blocks are their own and go with them, so
// the heap is not walked; where those blocks came from the heap (no mapping to be had), there is one
// give-back after the last of them ended and none while helpers start or run on, and the heap is walked
// once, on a thread of its own: the drawing thread does not wait for it.
TEST_P(ModelSplitGivesBack, EndedHelpersLeaveTheProcess) {
  const TEndCase& c = GetParam();
  TEglConfigRequest request;
  request.DepthBits = 24;
  request.Pbuffer = true;
  // Targets of the bench's size, so that the helpers' memory stands out from the rest of the process.
  const int32_t w = 1024, h = 768;
  const TEglSurface big = EglCreatePbufferSurface(Display(), EglChooseConfig(Display(), request), w, h);
  ASSERT_NE(big, nullptr);
  ASSERT_TRUE(EglMakeCurrent(big, Context()));
  glViewport(0, 0, w, h);
  TSplitHelpers::OwnerTakesFront = false;
  FSplit.Workers = 3;
  FSplit.BudgetSeconds = 0;
  FSplit.GiveBack = [this, giveBack = FSplit.GiveBack] {
    FRunningAtGiveBack.push_back(FSplit.Running());
    giveBack();
  };
  // The heap is trimmed before the helpers start: free pages that earlier tests left in it (a shuffled
  // run's order) blurred what the helpers gave back.
  ReturnFreeMemory();
  FailOwnBlockMaps(c.NoMaps);
  for (int pass = 0; pass < 3; ++pass) ASSERT_TRUE(Pass());
  FailOwnBlockMaps(false);
  glFinish();
  ASSERT_EQ(FSplit.Running(), 3);
  EXPECT_TRUE(FRunningAtGiveBack.empty());

  AwaitFreeMemoryReturns();
  const uint64_t before = ResidentSetBytes(), walks = ReturnFreeMemoryCount();
  switch (c.How) {
    case TEnding::All: FSplit.EndHelpers(); break;
    case TEnding::RoomFalls:
      // Less than one helper's cost free: the reading ends all three (the reserve is kept).
      Use(kLimit - SplitHelperMemory(int64_t{w} * h) / 2);
      EXPECT_TRUE(PassAlone());
      break;
    case TEnding::FewerAsked:
      FSplit.Workers = 1;
      EXPECT_TRUE(Pass());
      break;
  }
  FSplit.AwaitEndingHelpers();
  glFinish();
  AwaitFreeMemoryReturns();
  const uint64_t after = ResidentSetBytes();
  EXPECT_EQ(FSplit.Running(), c.Left);
  const bool walk = c.NoMaps || !OwnBlocksBuilt();
  EXPECT_EQ(FRunningAtGiveBack, walk ? std::vector<int32_t>{c.Left} : std::vector<int32_t>{});
  EXPECT_EQ(ReturnFreeMemoryCount(), walks + (walk ? 1 : 0));
  if (walk) {
    EXPECT_NE(LastFreeMemoryReturnThread(), std::this_thread::get_id()) << "the drawing thread walked the heap";
  }
  // Blocks of their own go whole. A walk gives back what the heap holds free, which the arenas the helpers'
  // threads shared with threads before them cut into: a quarter of their targets at least (without the
  // walk nothing).
  const uint64_t targets = static_cast<uint64_t>(3 - c.Left) * kSplitHelperBytesPerPixel * w * h;
  EXPECT_GE(before, after + targets / (walk ? 4 : 2))
      << "resident " << before / kMiB << " MB, then " << after / kMiB << " MB";

  MakeCurrent();
  EglDestroySurface(big);
  glViewport(0, 0, kWidth, kHeight);
}

INSTANTIATE_TEST_SUITE_P(Endings, ModelSplitGivesBack,
                         testing::Values(TEndCase{"EndHelpers", TEnding::All, 0},
                                         TEndCase{"RoomFalls", TEnding::RoomFalls, 0},
                                         TEndCase{"FewerAsked", TEnding::FewerAsked, 1},
                                         TEndCase{"EndHelpersNoMaps", TEnding::All, 0, true},
                                         TEndCase{"RoomFallsNoMaps", TEnding::RoomFalls, 0, true},
                                         TEndCase{"FewerAskedNoMaps", TEnding::FewerAsked, 1, true}),
                         [](const testing::TestParamInfo<TEndCase>& i) { return std::string(i.param.Name); });

// A texture whose mipmap levels are plain colours of their own: a level-of-detail bias shows.
GLuint LevelsTexture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  for (int level = 0, size = 16; size >= 1; ++level, size /= 2) {
    const uint8_t c[3] = {static_cast<uint8_t>(40 + 40 * level), static_cast<uint8_t>(200 - 30 * level), 120};
    std::vector<uint8_t> texels;
    for (int i = 0; i < size * size; ++i) texels.insert(texels.end(), c, c + 3);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGB8, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}

struct TCopiedCase {
  const char* Name;
  std::function<void()> Set;
};

class ModelSplitCopies : public ModelSplitGl, public testing::WithParamInterface<TCopiedCase> {};

// States the helpers copy: a split pass shows the pixels of the one-context loop under each.
TEST_P(ModelSplitCopies, SplitPassShowsTheOneContextPixels) {
  const GLuint texture = LevelsTexture();
  FState = [&] {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    GetParam().Set();
  };
  std::vector<uint8_t> pictures[2];
  for (int alone = 0; alone < 2; ++alone) {
    int32_t current = FModel.Faces.front().MatID;
    Select(current);
    EXPECT_EQ(Pass(Select, current, alone == 1), alone == 0);
    glFinish();
    pictures[alone] = ReadRgbaPixels(kWidth, kHeight);
  }
  int differ = 0;
  for (size_t i = 0; i < pictures[0].size(); ++i) differ += pictures[0][i] != pictures[1][i] ? 1 : 0;
  EXPECT_EQ(differ, 0);
  glDeleteTextures(1, &texture);
}

INSTANTIATE_TEST_SUITE_P(
    States, ModelSplitCopies,
    testing::Values(TCopiedCase{"Plain", [] {}},
                    TCopiedCase{"SecondaryColourSum",
                                [] {
                                  glDisable(GL_LIGHTING);
                                  glEnable(GL_COLOR_SUM);
                                  const GLfloat secondary[3] = {0.3f, 0.1f, 0.2f};
                                  GLEntryPoints().SecondaryColor3fv(secondary);
                                }},
                    TCopiedCase{"LodBias", [] { glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 2.5f); }},
                    TCopiedCase{"TextureMatrix",
                                [] {
                                  glMatrixMode(GL_TEXTURE);
                                  glLoadIdentity();
                                  glScalef(8, 6, 1);
                                  glMatrixMode(GL_MODELVIEW);
                                }}),
    [](const testing::TestParamInfo<TCopiedCase>& i) { return std::string(i.param.Name); });

struct TRefusedCase {
  const char* Name;
  std::function<void()> Set;
};

class ModelSplitRefuses : public ModelSplitGl, public testing::WithParamInterface<TRefusedCase> {};

// A pass under a state the helpers neither copy nor find at its default stays on the caller's context,
// with nothing selected or drawn.
TEST_P(ModelSplitRefuses, PassStaysOnOneContext) {
  int32_t current = FModel.Faces.front().MatID;
  Select(current);
  GetParam().Set();
  const int32_t before = current;
  EXPECT_FALSE(Pass(Select, current));
  EXPECT_EQ(current, before);
  EXPECT_EQ(FSplit.Passes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    States, ModelSplitRefuses,
    testing::Values(TRefusedCase{"Blend",
                                 [] {
                                   glEnable(GL_BLEND);
                                   glBlendFunc(GL_ONE, GL_ONE);
                                 }},
                    TRefusedCase{"DepthWritesOff", [] { glDepthMask(GL_FALSE); }},
                    TRefusedCase{"DepthAlways", [] { glDepthFunc(GL_ALWAYS); }},
                    TRefusedCase{"LogicOp", [] { glEnable(GL_COLOR_LOGIC_OP); }},
                    TRefusedCase{"ColourArray", [] { glEnableClientState(GL_COLOR_ARRAY); }},
                    TRefusedCase{"SelectionMode",
                                 [] {
                                   static GLuint names[64];
                                   glSelectBuffer(64, names);
                                   glRenderMode(GL_SELECT);
                                 }},
                    // On no list: found among the driver's switches, or by the values the copy knows.
                    TRefusedCase{"FragmentShaderAti", [] { glEnable(GL_FRAGMENT_SHADER_ATI); }},
                    TRefusedCase{"Combine4Nv", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE4_NV); }},
                    // The helpers carry no combiner settings: they would draw with the default combiner.
                    TRefusedCase{"CombineUnit0", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE); }},
                    TRefusedCase{"CombineUnit1",
                                 [] {
                                   GLEntryPoints().ActiveTexture(GL_TEXTURE1);
                                   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
                                   GLEntryPoints().ActiveTexture(GL_TEXTURE0);
                                 }},
                    TRefusedCase{"SamplerObject",
                                 [] {
                                   const auto gen =
                                       reinterpret_cast<PFNGLGENSAMPLERSPROC>(eglGetProcAddress("glGenSamplers"));
                                   const auto bind =
                                       reinterpret_cast<PFNGLBINDSAMPLERPROC>(eglGetProcAddress("glBindSampler"));
                                   static GLuint sampler = 0;
                                   gen(1, &sampler);
                                   bind(0, sampler);
                                 }}),
    [](const testing::TestParamInfo<TRefusedCase>& i) { return std::string(i.param.Name); });

struct TAreaCase {
  const char* Name;
  float Low[3], High[3];
  double W;                   // the projection's w row: x, y, z, constant (0, 0, 0, 1: orthographic)
  std::array<GLint, 4> Want;  // x, y, width, height
};

// The buffers keep the box of the model's vertices, unused ones too; one vertex that is not finite
// leaves the model without a box, so that its passes read back the whole area.
TEST_F(ModelSplitGl, BuffersKeepTheVerticesBoxWhileEveryOneIsFinite) {
  struct TBoxCase {
    const char* Name;
    float Odd;
    bool Boxed;
  };
  for (const TBoxCase c : {TBoxCase{"Finite", -7.5f, true}, TBoxCase{"NaN", std::nanf(""), false},
                           TBoxCase{"Infinite", HUGE_VALF, false}}) {
    SCOPED_TRACE(c.Name);
    T3DModel model = Bands(8);
    // Last, where no face uses it.
    model.Vertices.push_back(model.Vertices.front());
    model.Vertices.back().Y = c.Odd;
    float low[3] = {HUGE_VALF, HUGE_VALF, HUGE_VALF}, high[3] = {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
    for (const T3dPoint& v : model.Vertices)
      for (int k = 0; k < 3; ++k) {
        low[k] = std::min(low[k], v.Values[k]);
        high[k] = std::max(high[k], v.Values[k]);
      }
    TModelBufferStore store;
    const TModelBuffers& e = store.Get(model, FMaterials);
    if (!c.Boxed) {
      EXPECT_GT(e.Low[0], e.High[0]);
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(e.Low[k], low[k]) << k;
      EXPECT_EQ(e.High[k], high[k]) << k;
    }
    EXPECT_EQ(e.Low[1], -7.5f);
  }
}

class SplitArea : public testing::TestWithParam<TAreaCase> {};

// The helpers read back, and the merge reads, only where the model's box lands, a pixel to spare each side;
// the whole area where a corner is at or behind the eye, none where the box is off the view.
TEST_P(SplitArea, NarrowsToTheProjectedBox) {
  const TAreaCase& c = GetParam();
  TSplitFrameState f;
  for (int i = 0; i < 4; ++i) f.Projection[i * 5] = f.ModelView[i * 5] = 1;
  f.Projection[11] = static_cast<GLfloat>(c.W);  // w = c.W * z + 1
  const GLint viewport[4] = {10, 20, 100, 50};
  std::copy(viewport, viewport + 4, f.Viewport);
  f.AreaX = 12;
  f.AreaY = 20;
  f.AreaW = 96;
  f.AreaH = 50;
  f.Narrow(c.Low, c.High);
  EXPECT_EQ((std::array<GLint, 4>{f.AreaX, f.AreaY, f.AreaW, f.AreaH}), c.Want);
}

// Window x = 10 + (x / w + 1) * 50, y = 20 + (y / w + 1) * 25.
INSTANTIATE_TEST_SUITE_P(Table, SplitArea,
                         testing::Values(
                             // x 35..85, y 32.5..57.5.
                             TAreaCase{"Inside", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, 0, {34, 31, 52, 28}},
                             // Past the area's left and top: cut to it.
                             TAreaCase{"CutToTheArea", {-2, 0, -1}, {0, 3, 1}, 0, {12, 44, 49, 26}},
                             TAreaCase{"OffTheView", {2, -0.5f, 0}, {3, 0.5f, 0}, 0, {12, 20, 0, 0}},
                             // w = z + 1 from 1 to 3: the far corners come nearer the middle, x 35..85 at w 1.
                             TAreaCase{"Perspective", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 2}, 1, {34, 31, 52, 28}},
                             // w = z + 1 reaches 0 at z = -1: the whole area stays.
                             TAreaCase{"CornerAtTheEye", {-0.5f, -0.5f, -1}, {0.5f, 0.5f, 0}, 1, {12, 20, 96, 50}},
                             TAreaCase{"CornerBehindTheEye", {-0.5f, -0.5f, -3}, {0.5f, 0.5f, 0}, 1, {12, 20, 96, 50}}),
                         [](const testing::TestParamInfo<TAreaCase>& i) { return std::string(i.param.Name); });

}  // namespace
