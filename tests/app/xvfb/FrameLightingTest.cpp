// Every frame is lit from its own camera: the first frame after a camera jump (an open, Home, a view
// side) shows the same pixels as the next, unchanged frame.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/MainForm.h"
#include "app/xvfb/AppXvfbSupport.h"
#include "common/TestEnv.h"
#include "gui/GLPaintBoxWidget.h"
#include "platform/UiServices.h"

namespace {

// A lit, faceted dome (per-face normals) off the world's centre, so that where the lights stand
// relative to the camera shows in every facet.
void WriteDome(const std::string& aFileName) {
  std::ofstream obj(aFileName);
  obj << "o dome\n";
  constexpr int kRings = 6, kSegments = 12;
  constexpr double kPi = 3.14159265358979323846;
  for (int r = 0; r <= kRings; ++r) {
    const double a = kPi / 2 * r / kRings;
    for (int s = 0; s < kSegments; ++s) {
      const double b = 2 * kPi * s / kSegments;
      obj << "v " << 30 + 20 * std::cos(a) * std::cos(b) << ' ' << 10 + 20 * std::sin(a) << ' '
          << 20 * std::cos(a) * std::sin(b) << '\n';
    }
  }
  for (int r = 0; r < kRings; ++r)
    for (int s = 0; s < kSegments; ++s) {
      const int a = r * kSegments + s + 1, b = r * kSegments + (s + 1) % kSegments + 1;
      obj << "f " << a << ' ' << b << ' ' << b + kSegments << '\n'
          << "f " << a << ' ' << b + kSegments << ' ' << a + kSegments << '\n';
    }
}

// The step's first frame (the rotation timer's next tick asks for it where the step drew none)
// equals a frame drawn again right after it. aFramesBefore: the frames the step draws of the scene as it was,
// before its work (Open draws one after its question, so the closed box does not stay on the view).
void ExpectFirstFrameSettled(TMainForm& aForm, const std::function<void()>& aStep, const char* aName,
                             int64_t aFramesBefore = 0) {
  const int64_t frames = aForm.FrameCount() + aFramesBefore;
  aStep();
  if (aForm.FrameCount() == frames) {
    aForm.Timer1Timer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return aForm.FrameCount() > frames; }, 10000)) << aName;
  }
  ASSERT_EQ(aForm.FrameCount(), frames + 1) << aName;
  const QImage first = ViewPicture(aForm);
  aForm.Render();
  ASSERT_EQ(aForm.FrameCount(), frames + 2) << aName;
  EXPECT_EQ(DifferingPixels(first, ViewPicture(aForm)), 0)
      << aName << ": its first frame was lit from the camera before";
}

TEST(MainWindow, FirstFrameAfterACameraJumpIsLitFromItsOwnCamera) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  PrepareProgramFolder();
  const std::string dir = MakeTempDir("lighting");
  WriteDome(dir + "/dome.obj");

  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  std::unique_ptr<TMainForm> form;
  ASSERT_NO_FATAL_FAILURE(ShowMainForm(form));
  HoldFrames(*form);

  for (const char* step : {"first open", "second open"}) {
    ExpectFirstFrameSettled(
        *form,
        [&] {
          ui.Reset();
          ui.PushAnswer(true);
          ASSERT_TRUE(form->OpenFile(dir + "/dome.obj"));
        },
        step, 1);
  }
  ExpectFirstFrameSettled(
      *form, [&] { form->SetViewSide(vsLeft); }, "view side");
  ExpectFirstFrameSettled(
      *form, [&] { form->Home1Click(); }, "Home");

  form.reset();
  SetUiServices(previous);
}

}  // namespace
