// Released models give their memory back: the first frame after a release (whose draws free the released
// models' buffers) asks for the heap's free pages to go back, once, and ends the split draw's helper
// contexts, which hold the buffers they drew last; the heap is walked once for the release, off the
// drawing thread. An answer that releases nothing does neither, and a read that fails returns what it
// took.
#include <gtest/gtest.h>

#include <QTest>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/MainForm.h"
#include "app/xvfb/AppXvfbSupport.h"
#include "common/TestEnv.h"
#include "model/OpglModelPaint.h"
#include "model/OpglModelSplitDraw.h"
#include "modelio/OpglModelLoad.h"
#include "platform/ProcessHeap.h"
#include "platform/UiServices.h"

namespace {

TEST(MainWindow, ReleasesGiveMemoryBackAfterTheNextFrame) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  PrepareProgramFolder();
  const std::string dir = MakeTempDir("release");
  const std::string part = dir + "/part.stl", damaged = dir + "/damaged.stl";
  std::ofstream(damaged) << "solid cut\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n";

  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  std::unique_ptr<TMainForm> form;
  ASSERT_NO_FATAL_FAILURE(ShowHeldMainForm(form));
  ASSERT_FALSE(form->Models().empty()) << "no demo scene";
  T3dModels models = {form->Models()[0]};
  TGLMaterials materials = form->Materials();
  ASSERT_TRUE(OpglModelLoader->SaveToFile(part, models, materials, true));

  struct TStep {
    const char* Name;
    std::function<void()> Act;
    uint64_t Returns;  // how often the frames after the step ask for memory to go back
  };
  const TStep steps[] = {
      {"open, No",
       [&] {
         ui.PushAnswer(false);
         form->OpenFile(part);
       },
       0},
      {"open, Yes",
       [&] {
         ui.PushAnswer(true);
         form->OpenFile(part);
       },
       1},
      {"close all, No",
       [&] {
         ui.PushAnswer(false);
         form->CloseAll1Click();
       },
       0},
      {"close all, Yes",
       [&] {
         ui.PushAnswer(true);
         form->CloseAll1Click();
       },
       1},
      {"open into an empty scene", [&] { form->OpenFile(part); }, 0},
      // A failed read gives back what it took, after the release's own return when there was one.
      {"open a damaged file, No",
       [&] {
         ui.PushAnswer(false);
         form->OpenFile(damaged);
       },
       1},
      {"open a damaged file, Yes",
       [&] {
         ui.PushAnswer(true);
         form->OpenFile(damaged);
       },
       2},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    const uint64_t before = FreeMemoryReturnsAsked();
    step.Act();
    for (int i = 0; i < 3; ++i) {
      const int64_t frames = form->FrameCount();
      form->Render();
      ASSERT_GT(form->FrameCount(), frames) << "no frame was drawn";
    }
    EXPECT_EQ(FreeMemoryReturnsAsked() - before, step.Returns);
  }
  EXPECT_TRUE(form->Models().empty());

  form.reset();
  SetUiServices(previous);
}

// A release ends the split draw's helpers with the next frame, whose contexts would keep the released
// models' buffers alive; an answer that releases nothing keeps them. Passes after the step are not
// split, so no pass starts the helpers again.
TEST(MainWindow, ReleasesEndTheSplitHelpersWithTheNextFrame) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  PrepareProgramFolder();
  const std::string part = MakeTempDir("helpers") + "/part.stl";

  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  std::unique_ptr<TMainForm> form;
  ASSERT_NO_FATAL_FAILURE(ShowHeldMainForm(form));
  ASSERT_FALSE(form->Models().empty()) << "no demo scene";
  T3dModels models = {form->Models()[0]};
  TGLMaterials materials = form->Materials();
  ASSERT_TRUE(OpglModelLoader->SaveToFile(part, models, materials, true));
  TModelSplitDrawer& split = OpglModelPainter->SplitDrawer();
  split.Workers = 2;
  split.Affinity = 8;

  const struct {
    const char* Name;
    std::function<void()> Act;
    bool Kept;  // the helpers still run after the frames that follow
  } steps[] = {
      {"open, No",
       [&] {
         ui.PushAnswer(false);
         form->OpenFile(part);
       },
       true},
      {"open, Yes",
       [&] {
         ui.PushAnswer(true);
         form->OpenFile(part);
       },
       false},
      {"close all, No",
       [&] {
         ui.PushAnswer(false);
         form->CloseAll1Click();
       },
       true},
      {"close all, Yes",
       [&] {
         ui.PushAnswer(true);
         form->CloseAll1Click();
       },
       false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Name);
    if (form->Models().empty()) {
      ASSERT_TRUE(form->OpenFile(part));
    }
    split.FromFaces = 1;
    form->Render();
    ASSERT_EQ(split.Running(), 2) << "the frame was not split";
    split.FromFaces = SIZE_MAX;
    AwaitFreeMemoryReturns();
    const uint64_t walks = ReturnFreeMemoryCount();
    step.Act();
    for (int i = 0; i < 2; ++i) form->Render();
    EXPECT_EQ(split.Running(), step.Kept ? 2 : 0);
    // The helpers' end and the frame's release ask as one: one walk, on a thread of its own.
    AwaitFreeMemoryReturns();
    EXPECT_EQ(ReturnFreeMemoryCount() - walks, step.Kept ? 0u : 1u);
    if (!step.Kept) {
      EXPECT_NE(LastFreeMemoryReturnThread(), std::this_thread::get_id());
    }
  }

  form.reset();
  split.Workers = 0;
  split.Affinity = 0;
  split.FromFaces = TModelSplitDrawer().FromFaces;
  SetUiServices(previous);
}

}  // namespace
