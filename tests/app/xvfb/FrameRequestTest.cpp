// The animation timers' ticks ask for a frame instead of drawing one inside the tick: a frame of a big
// scene outlasts the ticks, and events that wait (a click) go before the frame the ticks asked for.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/MainForm.h"
#include "app/xvfb/AppXvfbSupport.h"
#include "common/TestEnv.h"
#include "gui/GLPaintBoxWidget.h"
#include "platform/UiServices.h"

namespace {

// Notes the window's frame count when its event arrives, as a click's handler would see it.
class TFrameProbe : public QObject {
 public:
  explicit TFrameProbe(const TMainForm& aForm) : FForm(aForm) {}
  int64_t FramesAtEvent = -1;

 protected:
  bool event(QEvent* aEvent) override {
    if (aEvent->type() != QEvent::User) return QObject::event(aEvent);
    FramesAtEvent = FForm.FrameCount();
    return true;
  }

 private:
  const TMainForm& FForm;
};

// Lets the window handle its events until no frame is asked for any more.
bool SettleFrames(TMainForm& aForm) {
  auto* request = aForm.findChild<QTimer*>("FFrameTimer");
  if (request == nullptr) return false;
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  return QTest::qWaitFor([&] { return !request->isActive(); }, 10000);
}

TEST(MainWindow, TimerTicksAskForOneFrameAfterTheWaitingEvents) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  PrepareProgramFolder();
  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  std::unique_ptr<TMainForm> form;
  ASSERT_NO_FATAL_FAILURE(ShowHeldMainForm(form));
  form->SetAutoRotateLights(true);
  form->SetSelfTimerRender(false);  // the test ticks the timers itself
  ASSERT_TRUE(SettleFrames(*form));

  TFrameProbe probe(*form);
  const int64_t frames = form->FrameCount();
  // A click came while the last frame was drawn; then the timers tick, each more than once.
  QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
  for (int i = 0; i < 3; ++i) {
    form->SelfTimerTimer();
    form->Timer1Timer();
  }
  EXPECT_EQ(form->FrameCount(), frames) << "a tick drew its frame itself";
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->FrameCount() > frames; }, 10000)) << "the ticks asked for no frame";
  EXPECT_EQ(probe.FramesAtEvent, frames) << "the waiting event came after the frame";
  ASSERT_TRUE(SettleFrames(*form));
  EXPECT_EQ(form->FrameCount(), frames + 1) << "the ticks' requests were not one frame";

  // A frame drawn before the asked-for one is due stands for it.
  form->SelfTimerTimer();
  form->Render();
  ASSERT_EQ(form->FrameCount(), frames + 2);
  ASSERT_TRUE(SettleFrames(*form));
  EXPECT_EQ(form->FrameCount(), frames + 2) << "the frame asked for was drawn again";

  form.reset();
  SetUiServices(previous);
}

}  // namespace
