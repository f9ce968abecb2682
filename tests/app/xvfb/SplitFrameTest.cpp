// The window's frame with its opaque pass split over helper contexts (which draw into pbuffers of the
// window's X display) shows the pixels of the frame the painter's walk draws on the window alone.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "app/MainForm.h"
#include "app/xvfb/AppXvfbSupport.h"
#include "common/TestEnv.h"
#include "gui/GLPaintBoxWidget.h"
#include "model/OpglModelPaint.h"
#include "model/OpglModelSplitDraw.h"
#include "platform/UiServices.h"

namespace {

// A rippled, faceted sheet (no normals in the file: the reader computes them) with a second sheet
// through it, so that the shares meet at many depths.
void WriteSheets(const std::string& aFileName) {
  std::ofstream obj(aFileName);
  constexpr int kN = 40;
  for (int sheet = 0; sheet < 2; ++sheet) {
    obj << "o sheet" << sheet << '\n';
    for (int r = 0; r <= kN; ++r)
      for (int c = 0; c <= kN; ++c) {
        const double x = -40 + 80.0 * c / kN, y = -40 + 80.0 * r / kN;
        const double z = sheet == 0 ? 6 * std::sin(x / 7) * std::cos(y / 9) : 0.15 * x - 0.1 * y;
        obj << "v " << x << ' ' << y << ' ' << z << '\n';
      }
    const int base = sheet * (kN + 1) * (kN + 1) + 1;
    for (int r = 0; r < kN; ++r)
      for (int c = 0; c < kN; ++c) {
        const int a = base + r * (kN + 1) + c, b = a + 1, d = a + kN + 1;
        obj << "f " << a << ' ' << b << ' ' << d + 1 << "\nf " << a << ' ' << d + 1 << ' ' << d << '\n';
      }
  }
}

QImage Frame(TMainForm& aForm) {
  aForm.Render();
  return ViewPicture(aForm);
}

TEST(MainWindow, SplitFrameShowsTheWalksPixels) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  PrepareProgramFolder();
  const std::string dir = MakeTempDir("split");
  WriteSheets(dir + "/sheets.obj");

  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  std::unique_ptr<TMainForm> form;
  ASSERT_NO_FATAL_FAILURE(ShowMainForm(form));
  HoldFrames(*form);
  ui.PushAnswer(true);
  ASSERT_TRUE(form->OpenFile(dir + "/sheets.obj"));
  form->Home1Click();  // framed as Open frames it

  TModelSplitDrawer& split = OpglModelPainter->SplitDrawer();
  split.FromFaces = 1;
  split.Workers = 3;
  split.Affinity = 8;
  const uint64_t passes = split.Passes();
  const QImage splitFrame = Frame(*form);
  EXPECT_GT(split.Passes(), passes) << "the frame was not split";
  EXPECT_EQ(split.Running(), 3);
  OpglModelPainter->UseBuffers = false;
  const QImage walked = Frame(*form);
  OpglModelPainter->UseBuffers = true;
  split.FromFaces = SIZE_MAX;
  const QImage alone = Frame(*form);

  EXPECT_EQ(DifferingPixels(splitFrame, walked), 0);
  QImage blank(walked.size(), walked.format());
  blank.fill(walked.pixel(0, 0));
  EXPECT_GT(DifferingPixels(walked, blank), walked.width() * walked.height() / 10) << "the sheets hardly show";
  EXPECT_EQ(alone, walked);

  form.reset();
  EXPECT_EQ(split.Running(), 0) << "the helpers outlived the window's context";
  split.Workers = 0;
  split.Affinity = 0;
  SetUiServices(previous);
}

}  // namespace
