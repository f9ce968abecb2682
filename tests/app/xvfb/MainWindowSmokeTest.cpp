// The program on a virtual X server, as a person meets it: the window shows maximised with the demo
// scene, the first frame arrives, the sky box can be seen, a wheel turn and a drag move the camera, a
// click picks a face, and closing writes the settings with the start count increased.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/MainForm.h"
#include "app/StatusPanels.h"
#include "app/xvfb/AppXvfbSupport.h"
#include "common/TestEnv.h"
#include "gui/GLPaintBoxWidget.h"
#include "platform/IniFile.h"
#include "platform/ProcessInfo.h"
#include "platform/UiServices.h"

namespace {

namespace fs = std::filesystem;

bool IsBackground(QRgb aPixel) { return qRed(aPixel) + qGreen(aPixel) + qBlue(aPixel) < 24; }

// The share of pixels that are not the black background in the centre half of the picture.
double CoveredShare(const QImage& aPicture) {
  int covered = 0, total = 0;
  for (int y = aPicture.height() / 4; y < aPicture.height() * 3 / 4; y += 2)
    for (int x = aPicture.width() / 4; x < aPicture.width() * 3 / 4; x += 2, ++total)
      if (!IsBackground(aPicture.pixel(x, y))) ++covered;
  return total == 0 ? 0 : static_cast<double>(covered) / total;
}

float EyeDistance(const TGLView& v) {
  return std::hypot(v.EyePoint.X - v.ViewPoint.X, v.EyePoint.Y - v.ViewPoint.Y, v.EyePoint.Z - v.ViewPoint.Z);
}

bool WaitForFrames(TMainForm& aForm, int64_t aCount) {
  const int64_t target = aForm.FrameCount() + aCount;
  return QTest::qWaitFor([&] { return aForm.FrameCount() >= target; }, 10000);
}

void SendMouse(QWidget* aWidget, QEvent::Type aType, QPoint aAt, Qt::MouseButton aButton, Qt::MouseButtons aButtons) {
  QMouseEvent event(aType, QPointF(aAt), aWidget->mapToGlobal(QPointF(aAt)), aButton, aButtons, Qt::NoModifier);
  QApplication::sendEvent(aWidget, &event);
}

TEST(MainWindow, Smoke) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  const fs::path bin =
      PrepareProgramFolder({"DemoFile", "SkyBox", "FontFile", "GLRasPainterTest.jpg", "GLRasPainterTest_Alpha.jpg"});
  for (const char* item : {"DemoFile", "SkyBox", "FontFile"}) ASSERT_TRUE(fs::exists(bin / item)) << item;
  std::ofstream(bin / "ReliefViewer.ini") << "[TMainForm]\nFExecutionCount=3\n";
  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);

  std::unique_ptr<TMainForm> form;
  ASSERT_NO_FATAL_FAILURE(ShowMainForm(form));
  ASSERT_TRUE(WaitForFrames(*form, 3)) << "no frame arrived";
  SaveScreenshot(*form, "start");
  for (const TUiCall& call : ui.Calls())
    EXPECT_NE(call.Kind, TUiCallKind::ShowMessageCentred) << "a message was shown: " << call.Texts.at(0);
  ASSERT_FALSE(form->Models().empty()) << "the demo scene did not load";

  // The demo scene fills the middle of the view after Home All.
  QImage picture = ViewPicture(*form);
  ASSERT_FALSE(picture.isNull());
  EXPECT_GT(CoveredShare(picture), 0.15) << "the demo scene is not in view";

  // A wheel turn moves the eye in by one step.
  QWidget* view = form->PaintBoxWidget();
  const QPoint centre = view->rect().center();
  const float before = EyeDistance(form->GLView());
  QWheelEvent wheel(QPointF(centre), view->mapToGlobal(QPointF(centre)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &wheel);
  EXPECT_LT(EyeDistance(form->GLView()), before);

  // A drag with the left button turns the eye about the target.
  const T3dPoint eye = form->GLView().EyePoint;
  SendMouse(view, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
  for (int i = 1; i <= 5; ++i)
    SendMouse(view, QEvent::MouseMove, centre + QPoint(12 * i, 0), Qt::NoButton, Qt::LeftButton);
  SendMouse(view, QEvent::MouseButtonRelease, centre + QPoint(60, 0), Qt::LeftButton, Qt::NoButton);
  const T3dPoint moved = form->GLView().EyePoint;
  EXPECT_GT(std::fabs(moved.X - eye.X) + std::fabs(moved.Z - eye.Z), 0.01f);
  ASSERT_TRUE(WaitForFrames(*form, 2));

  // A click on the scene picks a face: try pixels of the scene near the middle until one hits.
  form->SetWorkFlag(gwPickFace);
  picture = ViewPicture(*form);
  bool picked = false;
  for (int r = 0; r < picture.height() / 3 && !picked; r += 7) {
    for (const QPoint& offset : {QPoint(r, 0), QPoint(-r, 0), QPoint(0, r), QPoint(0, -r)}) {
      const QPoint at = centre + offset;
      if (!picture.rect().contains(at) || IsBackground(picture.pixel(at))) continue;
      SendMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
      SendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
      if (form->ActFaceID() >= 0) {
        picked = true;
        break;
      }
    }
  }
  ASSERT_TRUE(picked) << "no click hit a face";
  EXPECT_GE(form->ActModelID(), 0);
  EXPECT_EQ(form->ModelFaceList()->count(), 1);
  EXPECT_EQ(form->StatusPanels()->PanelText(3).rfind("FaceCxy(", 0), 0u);
  EXPECT_NE(form->StatusPanels()->PanelText(4), "");

  // With the sky box on, the corners show sky instead of the black background.
  form->SkyBoxCheckBox()->setChecked(true);
  ASSERT_TRUE(WaitForFrames(*form, 3));
  picture = ViewPicture(*form);
  int sky = 0;
  for (const QPoint& p : {QPoint(3, 3), QPoint(picture.width() - 4, 3), QPoint(3, picture.height() - 4),
                          QPoint(picture.width() - 4, picture.height() - 4)})
    if (!IsBackground(picture.pixel(p))) ++sky;
  EXPECT_GE(sky, 3) << "the sky box does not show";
  SaveScreenshot(*form, "sky");

  // The developer key code typed with Ctrl held reaches the window through its key preview and shows
  // the information overlay; the frames go on.
  for (Qt::Key key : {Qt::Key_Z, Qt::Key_A, Qt::Key_R}) QTest::keyClick(view, key, Qt::ControlModifier);
  EXPECT_TRUE(form->ObjectsVisible().Contains(doInfomation));
  ASSERT_TRUE(WaitForFrames(*form, 3));
  SaveScreenshot(*form, "developer");

  form->close();
  form.reset();
  SetUiServices(previous);
  EXPECT_EQ(TIniFile((bin / "ReliefViewer.ini").string()).ReadInteger("TMainForm", "FExecutionCount", -1), 4);
}

}  // namespace
