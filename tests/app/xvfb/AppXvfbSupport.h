#pragma once
// Shared by the program's tests on a virtual X server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "app/MainForm.h"
#include "common/TestEnv.h"
#include "gui/GLPaintBoxWidget.h"
#include "platform/Bitmap.h"
#include "platform/ProcessInfo.h"
#include "platform/UiServices.h"
#include "rasterio/RastFileManage.h"

// With RV_SCREENSHOT=<prefix> set, the window is saved as <prefix>-<name>.png to be looked at.
inline void SaveScreenshot(QWidget& aWindow, const char* aName) {
  const char* prefix = std::getenv("RV_SCREENSHOT");
  if (prefix == nullptr) return;
  const QString file = QString::fromLocal8Bit(prefix) + "-" + aName + ".png";
  QGuiApplication::primaryScreen()->grabWindow(aWindow.winId()).save(file);
}

// A fresh program folder in the test sandbox, one per test so that no test meets another's links or
// settings file: the shipped data (aItems, beside the built program) linked next to a program file name
// the process takes as its own. Returns the folder.
inline std::filesystem::path PrepareProgramFolder(std::initializer_list<const char*> aItems = {"DemoFile", "SkyBox",
                                                                                               "FontFile"}) {
  const std::filesystem::path bin = MakeTempDir("bin");
  for (const char* item : aItems) std::filesystem::create_symlink(std::filesystem::path(RV_APP_DIR) / item, bin / item);
  SetExecutableFileName((bin / "ReliefViewer").string());
  return bin;
}

// Makes the main window and shows it maximised; a fatal failure when it is not exposed or has no GL
// render context. Call it inside ASSERT_NO_FATAL_FAILURE.
inline void ShowMainForm(std::unique_ptr<TMainForm>& aForm) {
  aForm = std::make_unique<TMainForm>();
  aForm->ShowMaximizedOnScreen();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(aForm.get()));
  ASSERT_TRUE(aForm->PaintBoxWidget()->HasRenderContext());
}

// Frames only where the test draws them: no rotation timer, self-timed render or turning lights.
inline void HoldFrames(TMainForm& aForm) {
  aForm.RotationTimer()->stop();
  aForm.SetSelfTimerRender(false);
  aForm.SetAutoRotateLights(false);
}

// ShowMainForm, its first frame, then HoldFrames. Call it inside ASSERT_NO_FATAL_FAILURE.
inline void ShowHeldMainForm(std::unique_ptr<TMainForm>& aForm) {
  ASSERT_NO_FATAL_FAILURE(ShowMainForm(aForm));
  ASSERT_TRUE(QTest::qWaitFor([&] { return aForm->FrameCount() >= 1; }, 10000)) << "no first frame";
  HoldFrames(*aForm);
}

// Lets posted layout requests and paints run, without waiting for a time.
inline void HandlePendingEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

// What the X server shows of the view.
inline QImage ViewPicture(TMainForm& aForm) {
  QWidget* view = aForm.PaintBoxWidget();
  return QGuiApplication::primaryScreen()->grabWindow(view->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels that differ between two pictures of one size; -1 when the sizes differ.
inline int DifferingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return n;
}

// Export > Raster Image as a person saves it to aFile (aUi answers the dialog, the picture is not opened
// after), read back into aPicture. A failure says the window's last box, which tells why.
inline testing::AssertionResult ExportRasterImage(TMainForm& aForm, TScriptedUiServices& aUi, const std::string& aFile,
                                                  TBitmap& aPicture) {
  aUi.PushFile(aFile, 1);
  aUi.PushAnswer(false);  // do not open it
  aForm.RasterImage1Click();
  if (!std::filesystem::exists(aFile))
    return testing::AssertionFailure() << (aUi.Calls().empty() ? "no file, no box" : aUi.Calls().back().Texts.at(0));
  if (!RastFileManager->LoadRasterFile(aFile, &aPicture, true))
    return testing::AssertionFailure() << aFile << " does not read back";
  return testing::AssertionSuccess();
}
