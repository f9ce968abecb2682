// Memory running out while a model is opened or made ready to draw: the view goes on drawing, the scene is
// kept, and the person reads what happened, never a bare exception text.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/MainForm.h"
#include "app/xvfb/AppXvfbSupport.h"
#include "common/TestEnv.h"
#include "model/OpglModelBuffer.h"
#include "model/OpglModelPaint.h"
#include "modelio/OpglModelLoad.h"
#include "platform/UiServices.h"

namespace {

// A binary STL of a box from (-10, -10, -10) to (10, 10, 10): twelve facets.
void WriteBox(const std::string& aFileName) {
  const float c[8][3] = {{-10, -10, -10}, {10, -10, -10}, {10, 10, -10}, {-10, 10, -10},
                         {-10, -10, 10},  {10, -10, 10},  {10, 10, 10},  {-10, 10, 10}};
  const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                            {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
  std::ofstream out(aFileName, std::ios::binary);
  out << std::string(80, ' ');
  const uint32_t count = 12;
  out.write(reinterpret_cast<const char*>(&count), 4);
  for (const auto& f : faces) {
    const float normal[3] = {0, 0, 0};
    out.write(reinterpret_cast<const char*>(normal), 12);
    for (int corner : f) out.write(reinterpret_cast<const char*>(c[corner]), 12);
    out.write("\0\0", 2);
  }
}

std::string SceneText(TMainForm& aForm) {
  std::ostringstream s;
  for (const T3DModel& m : aForm.Models()) s << m.Name << '/' << m.Faces.size() << ' ';
  s << "materials " << aForm.Materials().size();
  return s.str();
}

// Frames drawn one by one: each counts.
void ExpectFramesDrawn(TMainForm& aForm, int aCount) {
  const int64_t frames = aForm.FrameCount();
  for (int i = 0; i < aCount; ++i) aForm.Render();
  EXPECT_EQ(aForm.FrameCount(), frames + aCount) << "the view stopped drawing";
}

void ExpectNoBareExceptionText(const TScriptedUiServices& aUi) {
  for (const TUiCall& call : aUi.Calls()) {
    if (call.Kind != TUiCallKind::ShowMessage && call.Kind != TUiCallKind::ShowMessageCentred) continue;
    EXPECT_EQ(call.Texts.at(0).find("std::"), std::string::npos) << call.Texts.at(0);
  }
}

// A model whose buffers cannot be built is walked: the walk's pixels frame after frame, no second try,
// no message.
TEST(MainWindow, ModelWithoutMemoryForBuffersIsWalked) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  PrepareProgramFolder();
  const std::string dir = MakeTempDir("nobuffers");
  WriteBox(dir + "/box.stl");
  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  std::unique_ptr<TMainForm> form;
  ASSERT_NO_FATAL_FAILURE(ShowMainForm(form));
  HoldFrames(*form);
  form->Render();
  TModelBufferStore& store = OpglModelPainter->BufferStore();

  ui.Reset();
  ui.PushAnswer(true);
  store.FailBuilds = 1;
  ASSERT_TRUE(form->OpenFile(dir + "/box.stl"));
  form->Home1Click();
  ExpectFramesDrawn(*form, 3);
  EXPECT_EQ(store.FailBuilds, 0) << "the box's buffers were not tried";
  store.FailBuilds = 0;
  const uint64_t builds = store.Builds();
  const QImage refused = ViewPicture(*form);
  SaveScreenshot(*form, "walked");
  ExpectFramesDrawn(*form, 3);
  EXPECT_EQ(store.Builds(), builds) << "the refused build was tried again";
  EXPECT_EQ(SceneText(*form), "box/12 materials 1");
  ExpectNoBareExceptionText(ui);
  for (const TUiCall& call : ui.Calls()) EXPECT_NE(call.Kind, TUiCallKind::ShowMessage) << call.Texts.at(0);

  OpglModelPainter->UseBuffers = false;
  form->Render();
  EXPECT_EQ(DifferingPixels(refused, ViewPicture(*form)), 0) << "not the walk's pixels";
  OpglModelPainter->UseBuffers = true;
  // The box shows: without it the view is another picture.
  ui.PushAnswer(true);
  form->CloseAll1Click();
  form->Render();
  EXPECT_GT(DifferingPixels(refused, ViewPicture(*form)), 1000) << "the box is not drawn";

  form.reset();
  SetUiServices(previous);
}

// A read the memory cannot hold says so, with about how much it needs; the scene stays and the view
// goes on drawing.
TEST(MainWindow, OpenWithoutMemorySaysSo) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  PrepareProgramFolder();
  const std::string dir = MakeTempDir("nomemory");
  WriteBox(dir + "/box.stl");
  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  std::unique_ptr<TMainForm> form;
  ASSERT_NO_FATAL_FAILURE(ShowMainForm(form));
  HoldFrames(*form);
  form->Render();
  const std::string scene = SceneText(*form);
  const QImage before = ViewPicture(*form);

  // Sparse files as long as a 2M-facet binary STL (its count in the header) and a 100 MB text: the
  // estimate takes each form's own cost.
  const uint32_t facets = 2000000;
  {
    std::ofstream big(dir + "/big.stl", std::ios::binary);
    big << std::string(80, ' ');
    big.write(reinterpret_cast<const char*>(&facets), 4);
  }
  std::filesystem::resize_file(dir + "/big.stl", 84 + 50ull * facets);
  std::ofstream(dir + "/text.stl") << "solid text\n";
  std::filesystem::resize_file(dir + "/text.stl", 100000000);
  const struct {
    const char* File;
    const char* MB;
  } rows[] = {{"box.stl", "1"}, {"big.stl", "607"}, {"text.stl", "310"}};
  for (const auto& row : rows) {
    const std::string file = dir + "/" + row.File;
    ui.Reset();
    // No to the release question: the read goes aside and the scene must come through whole.
    ui.PushAnswer(false);
    OpglModelLoader->FailReadsForMemory = 1;
    EXPECT_FALSE(form->OpenFile(file));
    EXPECT_EQ(OpglModelLoader->FailReadsForMemory, 0);
    OpglModelLoader->FailReadsForMemory = 0;
    ASSERT_FALSE(ui.Calls().empty());
    EXPECT_EQ(ui.Calls().back().Kind, TUiCallKind::ShowMessageCentred);
    EXPECT_EQ(ui.Calls().back().Texts.at(0), "File [" + file +
                                                 "] not Opened: there is not enough memory to open it: it needs "
                                                 "about " +
                                                 row.MB + " MB.");
    ExpectNoBareExceptionText(ui);
    EXPECT_EQ(SceneText(*form), scene);
    ExpectFramesDrawn(*form, 3);
    EXPECT_EQ(DifferingPixels(before, ViewPicture(*form)), 0) << "the scene changed";
  }
  SaveScreenshot(*form, "kept");

  form.reset();
  SetUiServices(previous);
}

}  // namespace
