// The program's application object: an exception that leaves an event handler reaches the person as a
// message box's sentence, never as the bare exception text, and the event counts as not handled.
#include "app/MainApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "app/MainFormFixture.h"
#include "platform/Errors.h"
#include "platform/UiServices.h"

namespace {

// Receiver whose event handler runs the given callable, so each case decides what is thrown out of
// it.
class TThrowingObject : public QObject {
 public:
  explicit TThrowingObject(std::function<void()> aThrow) : FThrow(std::move(aThrow)) {}
  bool event(QEvent*) override {
    // A throw leaves event() before it can return true, so the sender's result comes from whoever
    // catches the exception.
    FThrow();
    return true;
  }

 private:
  std::function<void()> FThrow;
};

struct THandlerErrorCase {
  const char* Name;
  std::function<void()> Throw;
  const char* Message;
  // GoogleTest finds this by argument lookup and prints the case's name instead of the object's
  // raw bytes.
  friend void PrintTo(const THandlerErrorCase& c, std::ostream* os) { *os << c.Name; }
};

class HandlerError : public testing::TestWithParam<THandlerErrorCase> {};

TEST_P(HandlerError, IsToldAsAMessage) {
  // The catching is done by the application's own class, so a binary that made another application
  // object stops here.
  ASSERT_NE(dynamic_cast<TMainApplication*>(QCoreApplication::instance()), nullptr);
  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  TThrowingObject object(GetParam().Throw);
  QEvent event(QEvent::User);
  // sendEvent delivers within the call, so the message is already recorded when it returns.
  const bool handled = QCoreApplication::sendEvent(&object, &event);
  // Put back before the assertions: a failing ASSERT returns at once and would leave the services
  // pointing to a local that is gone.
  SetUiServices(previous);
  EXPECT_FALSE(handled);
  ASSERT_EQ(ui.Calls().size(), 1u);
  EXPECT_EQ(ui.Calls()[0].Kind, TUiCallKind::ShowMessage);
  EXPECT_EQ(ui.Calls()[0].Texts.at(0), GetParam().Message);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HandlerError,
    testing::Values(THandlerErrorCase{"OurOwnKeepsItsText", [] { throw EInOutError("The file is read-only."); },
                                      "The file is read-only."},
                    THandlerErrorCase{"OutOfMemory", [] { throw std::bad_alloc(); },
                                      "The command was not carried out: there is not enough memory for it."},
                    THandlerErrorCase{"AnyOther", [] { throw std::invalid_argument("stoi"); },
                                      "The command was not carried out: it stopped on an unexpected error (stoi)."}),
    [](const testing::TestParamInfo<THandlerErrorCase>& i) { return std::string(i.param.Name); });

}  // namespace
