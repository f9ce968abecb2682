/*
 * Swaps the test's UI services and clock in and back out, and catches modal dialogs with
 * zero-delay timers that the dialog's own event loop runs.
 */
#include "gui/GuiFixture.h"

#include <QApplication>
#include <QTimer>

namespace {

// Each miss queues another single shot; starting from 1000, the 1001st miss fails the test.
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
  FPreviousServices = SetUiServices(&FServices);
  FPreviousClock = SetClock(&FClock);
}

void TGuiTest::TearDown() {
  SetClock(FPreviousClock);
  SetUiServices(FPreviousServices);
}

void WhenModalShown(std::function<void(QWidget* aDialog)> aAction) { PollForModal(std::move(aAction), 1000); }
