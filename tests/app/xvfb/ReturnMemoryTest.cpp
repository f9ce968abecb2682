// Released models give their memory back: the first frame after a release (whose draws free the released
// models' buffers) returns the heap's free pages, once; an answer that releases nothing returns nothing,
// and a read that fails returns what it took.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/MainForm.h"
#include "app/xvfb/AppXvfbSupport.h"
#include "common/TestEnv.h"
#include "modelio/OpglModelLoad.h"
#include "platform/ProcessHeap.h"
#include "platform/UiServices.h"

namespace {

TEST(MainWindow, ReleasesGiveMemoryBackAfterTheNextFrame) {
  RequireApplication();
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  PrepareProgramFolder();
  const std::string dir = MakeTempDir("release");
  const std::string part = dir + "/part.stl", damaged = dir + "/damaged.stl";
  std::ofstream(damaged) << "solid cut\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n";

  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  std::unique_ptr<TMainForm> form;
  ASSERT_NO_FATAL_FAILURE(ShowMainForm(form));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->FrameCount() >= 1; }, 10000)) << "no first frame";
  HoldFrames(*form);
  ASSERT_FALSE(form->Models().empty()) << "no demo scene";
  T3dModels models = {form->Models()[0]};
  TGLMaterials materials = form->Materials();
  ASSERT_TRUE(OpglModelLoader->SaveToFile(part, models, materials, true));

  struct TStep {
    const char* Name;
    std::function<void()> Act;
    uint64_t Returns;  // how often the frames after the step give memory back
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
    const uint64_t before = ReturnFreeMemoryCount();
    step.Act();
    for (int i = 0; i < 3; ++i) {
      const int64_t frames = form->FrameCount();
      form->Render();
      ASSERT_GT(form->FrameCount(), frames) << "no frame was drawn";
    }
    EXPECT_EQ(ReturnFreeMemoryCount() - before, step.Returns);
  }
  EXPECT_TRUE(form->Models().empty());

  form.reset();
  SetUiServices(previous);
}

}  // namespace
