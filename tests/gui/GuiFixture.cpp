#include "gui/GuiFixture.h"

#include <QApplication>
#include <QTimer>

namespace {

QApplication& GuiApplication() {
  // Lives to the end of the process: widgets of a failed test may still refer to it.
  static int argc = 1;
  static char name[] = "test_gui";
  static char* argv[] = {name, nullptr};
  // The test's environment names the platform; a bare run of the binary must not need a display either.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

void PollForModal(std::function<void(QWidget*)> aAction, int aTurnsLeft) {
  QTimer::singleShot(0, [action = std::move(aAction), aTurnsLeft]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->isVisible()) {
      action(modal);
    } else if (aTurnsLeft > 0) {
      PollForModal(std::move(action), aTurnsLeft - 1);
    } else {
      ADD_FAILURE() << "no modal dialog was shown";
    }
  });
}

}  // namespace

void TGuiTest::SetUp() {
  GuiApplication();
  FPreviousServices = SetUiServices(&FServices);
  FPreviousClock = SetClock(&FClock);
}

void TGuiTest::TearDown() {
  SetClock(FPreviousClock);
  SetUiServices(FPreviousServices);
}

void WhenModalShown(std::function<void(QWidget* aDialog)> aAction) { PollForModal(std::move(aAction), 1000); }
