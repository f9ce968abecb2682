#pragma once
// Qt widget tests (the binary's set-up makes the application, gui/GuiApplication.cpp): the Qt UI
// services and a clock that never sleeps installed for each test, and a way to act on a modal dialog
// from inside its own event loop.
#include <gtest/gtest.h>

#include <functional>

#include <QWidget>

#include "gui/QtUiServices.h"
#include "platform/Clock.h"

class TGuiTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TQtUiServices FServices;
  TFakeClock FClock;

 private:
  TUiServices* FPreviousServices = nullptr;
  TClock* FPreviousClock = nullptr;
};

// Runs aAction on the next modal dialog as soon as it is shown (from the event loop of its exec).
void WhenModalShown(std::function<void(QWidget* aDialog)> aAction);

// The child of aParent with that object name (fails the test when there is none).
template <class T>
T* Child(QWidget* aParent, const char* aName) {
  T* child = aParent->findChild<T*>(aName);
  EXPECT_NE(child, nullptr) << "no child " << aName;
  return child;
}
