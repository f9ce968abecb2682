// The display menus seen in the program's frames on a virtual X server: the polygon mode thins the
// demo scene to lines and points and the button brings the fill back; a colour mask without blue turns
// a white background yellow, and the mask button gives white back.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "app/MainForm.h"
#include "app/xvfb/AppXvfbSupport.h"
#include "common/TestEnv.h"
#include "gui/GLPaintBoxWidget.h"
#include "platform/ProcessInfo.h"
#include "platform/UiServices.h"

namespace {

namespace fs = std::filesystem;

bool NewFrames(TMainForm& aForm, int64_t aCount = 3) {
  const int64_t target = aForm.FrameCount() + aCount;
  return QTest::qWaitFor([&] { return aForm.FrameCount() >= target; }, 10000);
}

// The share of pixels in the centre half of the view that differ from the corner's colour.
double CoveredShare(const QImage& aPicture) {
  const QRgb background = aPicture.pixel(2, 2);
  int covered = 0, total = 0;
  for (int y = aPicture.height() / 4; y < aPicture.height() * 3 / 4; y += 2)
    for (int x = aPicture.width() / 4; x < aPicture.width() * 3 / 4; x += 2, ++total)
      if (aPicture.pixel(x, y) != background) ++covered;
  return total == 0 ? 0 : static_cast<double>(covered) / total;
}

TEST(MainWindow, DisplayMenus) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  const fs::path bin = PrepareProgramFolder();
  std::ofstream(bin / "ReliefViewer.ini") << "[TMainForm]\nFExecutionCount=3\n";
  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);

  std::unique_ptr<TMainForm> form;
  ASSERT_NO_FATAL_FAILURE(ShowMainForm(form));
  ASSERT_TRUE(NewFrames(*form)) << "no frame arrived";
  // Still frames from here on, each drawn by a render request: no rotation, the overlays off.
  HoldFrames(*form);
  auto action = [&](const char* aName) { form->findChild<QAction*>(aName)->trigger(); };
  action("HideAll1");
  // The view as the next frame draws it.
  auto frame = [&] {
    const int64_t before = form->FrameCount();
    form->Render();
    EXPECT_GT(form->FrameCount(), before) << "no frame was drawn";
    QApplication::processEvents();
    return ViewPicture(*form);
  };
  auto share = [&] { return CoveredShare(frame()); };

  action("Fill1");
  const double fill = share();
  EXPECT_GT(fill, 0.15) << "the demo scene is not in view";
  action("Line1");
  const double lines = share();
  action("Point1");
  const double points = share();
  EXPECT_LT(lines, fill * 0.9);
  EXPECT_LT(points, lines);
  form->findChild<QToolButton*>("tbWidth")->click();  // point -> line
  form->findChild<QToolButton*>("tbWidth")->click();  // line -> fill
  EXPECT_NEAR(share(), fill, 0.02);
  SaveScreenshot(*form, "fill-again");

  // With blue masked off, a white background clears to yellow over the black of the frames before.
  ASSERT_EQ(frame().pixel(2, 2) & 0xFFFFFF, 0u);
  emit form->findChild<QMenu*>("pmRGBAMask")->aboutToShow();
  action("Blue1");
  form->SetColorChooser([](TColor& aColor) {
    aColor = 0xFFFFFF;
    return true;
  });
  action("BackgroundColor1");
  EXPECT_EQ(frame().pixel(2, 2) & 0xFFFFFF, 0xFFFF00u);
  SaveScreenshot(*form, "no-blue");
  form->findChild<QToolButton*>("tbMaskRGBA")->click();
  EXPECT_EQ(frame().pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);

  form->close();
  form.reset();
  SetUiServices(previous);
}

}  // namespace
