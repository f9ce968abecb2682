// The raster reality view on a virtual X server: a picture becomes a relief in the view's own square
// window, which is cleared and presented; while it is open the lights are white, and when it closes the
// window's light colours and switches, its viewport and its frames come back.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "app/MainForm.h"
#include "app/xvfb/AppXvfbSupport.h"
#include "common/ModalDriver.h"
#include "common/TestEnv.h"
#include "gui/GLPaintBoxWidget.h"
#include "gui/RasRealityView.h"
#include "platform/Bitmap.h"
#include "platform/ProcessInfo.h"
#include "platform/UiServices.h"
#include "rasterio/RastFileManage.h"
#include "scene/OpglLight.h"

namespace {

namespace fs = std::filesystem;

// A dark disc on a bright ground: the disc is raised.
void WriteDisc(const std::string& aFileName) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(160, 120);
  for (int32_t y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int32_t x = 0; x < bmp.Width(); ++x, p += 3) {
      const int dx = x - 80, dy = y - 60;
      p[0] = p[1] = p[2] = static_cast<uint8_t>(dx * dx + dy * dy < 40 * 40 ? 30 : 220);
    }
  }
  ASSERT_TRUE(RastFileManager->SaveRasterFile(aFileName, &bmp));
}

bool IsBlack(QRgb aPixel) { return qRed(aPixel) < 8 && qGreen(aPixel) < 8 && qBlue(aPixel) < 8; }

TEST(MainWindow, RealityView) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  const fs::path bin = PrepareProgramFolder();
  const std::string picture = MakeTempDir("reality") + "/disc.bmp";
  WriteDisc(picture);

  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  auto form = std::make_unique<TMainForm>();
  form->ShowMaximizedOnScreen();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  const TGLLights before = OpglLighter->Lights();
  ASSERT_FALSE(before.empty());

  ui.PushFile(picture, 1);
  bool white = true;
  int64_t viewFrames = 0;
  QImage shot;
  TModalDriver<TRasRealityViewForm> driver(
      20,
      [&](TRasRealityViewForm& aView) {
        viewFrames = aView.FrameCount();
        for (const TGLLight& light : OpglLighter->Lights())
          white = white && light.DiffuseColor[0] == 1 && light.DiffuseColor[1] == 1 && light.DiffuseColor[2] == 1;
        shot = QGuiApplication::primaryScreen()->grabWindow(aView.PaintBoxWidget()->winId()).toImage();
        SaveScreenshot(aView, "reality-view");
        aView.reject();
      },
      [](TRasRealityViewForm& aView) { return aView.FrameCount() >= 3; });
  form->RasRealityView1Click();
  driver.Stop();
  ASSERT_TRUE(driver.Seen()) << "the reality view did not draw";
  EXPECT_GE(viewFrames, 3);
  EXPECT_TRUE(white) << "the view's lights were not white";
  for (const TUiCall& call : ui.Calls())
    EXPECT_TRUE(call.Kind == TUiCallKind::OpenFileDialog || call.Kind == TUiCallKind::SetCursor)
        << "asked or told: " << (call.Texts.empty() ? "" : call.Texts[0]);

  // Its own surface, cleared to black around a relief that fills its middle.
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(IsBlack(shot.pixel(1, 1))) << std::hex << shot.pixel(1, 1);
  int lit = 0, samples = 0;
  for (int x = shot.width() / 4; x < 3 * shot.width() / 4; x += 4, ++samples)
    if (!IsBlack(shot.pixel(x, shot.height() / 2))) ++lit;
  EXPECT_GT(lit, samples / 4) << "no relief in the middle of the view";

  // The window's light colours and switches are back, and its frames go on at its own viewport.
  const TGLLights& after = OpglLighter->Lights();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i].Enabled, before[i].Enabled);
    EXPECT_FLOAT_EQ(after[i].DiffuseColor[0], before[i].DiffuseColor[0]);
    EXPECT_FLOAT_EQ(after[i].DiffuseColor[3], before[i].DiffuseColor[3]);
  }
  const int64_t frames = form->FrameCount() + 2;
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->FrameCount() >= frames; }, 10000)) << "the frames stopped";
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], form->GLView().PortWidth);
  EXPECT_EQ(viewport[3], form->GLView().PortHeight);

  form->close();
  form.reset();
  SetUiServices(previous);
}

}  // namespace
