#pragma once
// Shared by the program's tests on a virtual X server.
#include <QApplication>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <cstdlib>

inline void RequireApplication() {
  static int argc = 1;
  static char name[] = "test_app_xvfb";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);
}

// With RV_SCREENSHOT=<prefix> set, the window is saved as <prefix>-<name>.png to be looked at.
inline void SaveScreenshot(QWidget& aWindow, const char* aName) {
  const char* prefix = std::getenv("RV_SCREENSHOT");
  if (prefix == nullptr) return;
  const QString file = QString::fromLocal8Bit(prefix) + "-" + aName + ".png";
  QGuiApplication::primaryScreen()->grabWindow(aWindow.winId()).save(file);
}
