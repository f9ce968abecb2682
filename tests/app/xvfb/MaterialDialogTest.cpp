// "Set Material" on a virtual X server: a cube glowing green fills the view; the material dialog's
// preview shows its sphere in the same green; the emission is turned red in the dialog, the preview
// follows, and after OK the cube in the main view is red.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/MainForm.h"
#include "app/xvfb/AppXvfbSupport.h"
#include "common/TestEnv.h"
#include "gui/GLPaintBoxWidget.h"
#include "gui/MaterialSetting.h"
#include "model/OpglModelCreate.h"
#include "platform/ProcessInfo.h"
#include "platform/UiServices.h"
#include "scene/OpglMaterialDefine.h"

namespace {

QRgb CentrePixel(QWidget* aView) {
  const QImage picture =
      QGuiApplication::primaryScreen()->grabWindow(aView->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  return picture.pixel(picture.width() / 2, picture.height() / 2);
}

// Mostly one channel: that channel above 200, the others below 60.
bool IsPure(QRgb aPixel, int aChannel) {
  const int c[3] = {qRed(aPixel), qGreen(aPixel), qBlue(aPixel)};
  for (int i = 0; i < 3; ++i)
    if (i == aChannel ? c[i] < 200 : c[i] > 60) return false;
  return true;
}

std::string Describe(QRgb aPixel) {
  return "(" + std::to_string(qRed(aPixel)) + ", " + std::to_string(qGreen(aPixel)) + ", " +
         std::to_string(qBlue(aPixel)) + ")";
}

TEST(MainWindow, MaterialDialog) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  PrepareProgramFolder({});
  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);

  std::unique_ptr<TMainForm> form;
  ASSERT_NO_FATAL_FAILURE(ShowMainForm(form));

  // A cube lit by its emission alone, so that the lights do not change its colour.
  T3DModel cube;
  cube.Name = "Cube";
  OpglModelCreator->CreateCube(cube, -20, -20, -20, 20, 20, 20);
  for (TTriangle& f : cube.Faces) f.MatID = 0;
  TGLMaterial glow = DefaultGLMaterials[0];
  glow.mtName = "Glow";
  glow.mtAmbient = glow.mtDiffuse = glow.mtSpecular = MakeGLColor(0, 0, 0, 1);
  glow.mtEmission = MakeGLColor(0, 1, 0, 1);
  glow.mtAlpha = 1;
  form->Models() = {cube};
  form->Materials() = {glow};
  form->UpdateActModelsMinMax();
  form->Home1Click();
  QWidget* view = form->PaintBoxWidget();
  ASSERT_TRUE(QTest::qWaitFor([&] { return IsPure(CentrePixel(view), 1); }, 10000))
      << "the cube is not green: " << Describe(CentrePixel(view));

  form->SetActModelID(0);
  QRgb previewBefore = 0, previewAfter = 0;
  int64_t previewFrames = 0;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<TMaterialSetDlg*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    poll.stop();
    QWidget* preview = dialog->PreviewWidget();
    (void)QTest::qWaitFor([&] { return IsPure(CentrePixel(preview), 1); }, 10000);  // the colours are checked below
    previewBefore = CentrePixel(preview);
    dialog->findChild<QScrollBar*>("scbarEG")->setValue(0);
    dialog->findChild<QScrollBar*>("scbarER")->setValue(100);
    (void)QTest::qWaitFor([&] { return IsPure(CentrePixel(preview), 0); }, 10000);  // the colours are checked below
    previewAfter = CentrePixel(preview);
    previewFrames = dialog->PreviewFrameCount();
    SaveScreenshot(*dialog, "material-dialog");
    dialog->findChild<QPushButton*>("btnOK")->click();
  });
  poll.start();
  form->findChild<QPushButton*>("BitBtn2")->click();
  poll.stop();

  EXPECT_GT(previewFrames, 0);
  EXPECT_TRUE(IsPure(previewBefore, 1)) << "the preview does not show the material: " << Describe(previewBefore);
  EXPECT_TRUE(IsPure(previewAfter, 0)) << "the preview does not follow the bars: " << Describe(previewAfter);
  ASSERT_EQ(form->Materials().size(), 1u);
  EXPECT_FLOAT_EQ(form->Materials()[0].eR, 1.0f);
  EXPECT_FLOAT_EQ(form->Materials()[0].eG, 0.0f);
  // Without the selection box the face shows its material alone.
  form->SetActModelID(-1);
  form->Render();
  EXPECT_TRUE(QTest::qWaitFor([&] { return IsPure(CentrePixel(view), 0); }, 10000))
      << "the cube did not turn red: " << Describe(CentrePixel(view));
  SaveScreenshot(*form, "material-after");

  form->close();
  form.reset();
  SetUiServices(previous);
}

}  // namespace
