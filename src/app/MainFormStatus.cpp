// The status bar's panels and the progress of long work: the window's long tasks from click to result
// (open, save, relief import, exports), and within them or alone the services' model loads and saves,
// reliefs and normals.
// Tests: tests/app/MainFormTest.cpp tests/app/xvfb/LongWorkProgressTest.cpp tests/app/MainFormUntranslatedTest.cpp
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProgressBar>
#include <QStatusBar>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "app/MainForm.h"
#include "app/MainFormMessages.h"
#include "app/StatusPanels.h"
#include "app/WorkLog.h"
#include "gui/GLPaintBoxWidget.h"
#include "model/OpglModelManage.h"
#include "modelio/OpglModelLoad.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "utility/MscUtility.h"

namespace {

// Long work runs on this thread, so the window only paints (a closed dialog's hole, the bar itself)
// when a report lets it handle its events: at the first report of a task, then every 40 ms or each
// tenth of the way, which costs nothing measurable.
constexpr int64_t kPumpIntervalMs = 40;
constexpr int kPumpStep = 10;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Set while the events are handled: a report from inside them must not pump again, and the view and
// the animation timers wait (GLPaintBox1Render, Timer1Timer, SelfTimerTimer): one frame of a big scene
// costs more than the whole work, and the timers would ask for one at every pump.
bool gPumping = false;

class TPumpScope {
 public:
  TPumpScope() { gPumping = true; }
  ~TPumpScope() { gPumping = false; }
  TPumpScope(const TPumpScope&) = delete;
  TPumpScope& operator=(const TPumpScope&) = delete;
};

// Marks the waits for the person on the work clock: from the moment a modal window shows until no
// modal window is left. Every box, question and dialog of the program is modal.
class TPersonWaitWatch : public QObject {
 public:
  TPersonWaitWatch(QObject* aParent, std::function<void()> aOnWait) : QObject(aParent), FOnWait(std::move(aOnWait)) {}
  ~TPersonWaitWatch() override {
    for (auto& [window, destroyed] : FModals) disconnect(destroyed);
    if (!FModals.empty()) EndPersonWait();
  }
  TPersonWaitWatch(const TPersonWaitWatch&) = delete;
  TPersonWaitWatch& operator=(const TPersonWaitWatch&) = delete;

 protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override {
    if (aEvent->type() == QEvent::Show) {
      auto* widget = qobject_cast<QWidget*>(aWatched);
      if (widget != nullptr && widget->isWindow() && widget->isModal() && FModals.count(aWatched) == 0) {
        // A window deleted while shown sends no hide: its wait must end all the same.
        FModals[aWatched] = connect(aWatched, &QObject::destroyed, this, [this](QObject* aGone) { Forget(aGone); });
        if (FModals.size() == 1) {
          BeginPersonWait();
          if (FOnWait) FOnWait();
        }
      }
    } else if (aEvent->type() == QEvent::Hide) {
      Forget(aWatched);
    }
    return false;
  }

 private:
  void Forget(QObject* aWindow) {
    const auto found = FModals.find(aWindow);
    if (found == FModals.end()) return;
    disconnect(found->second);
    FModals.erase(found);
    if (FModals.empty()) EndPersonWait();
  }

  std::function<void()> FOnWait;
  std::map<const QObject*, QMetaObject::Connection> FModals;
};

int ClampPercent(int aPercent) { return std::clamp(aPercent, 0, 100); }

}  // namespace

void TMainForm::SetStatusText(int aPanel, const std::string& aText) {
  if (StatusBar1 != nullptr) StatusBar1->SetPanelText(aPanel, aText);
}

void TMainForm::SetStatusText(int aPanel, const std::string& aText, const std::string& aTail) {
  if (StatusBar1 != nullptr) StatusBar1->SetPanelText(aPanel, aText, aTail);
}

void TMainForm::ShowProgress(const std::string& aText, int aPercent, bool aPaintNow) {
  try {
    // The status tip of the button just clicked, under the pointer, would hide the panels.
    statusBar()->clearMessage();
    Fprogressbar1->show();
    SetStatusText(2, aText);
    Fprogressbar1->setValue(aPercent);
    const int64_t now = NowMs();
    if (!gPumping && (aPaintNow || FProgressPumpValue < 0 || now - FProgressPumpMs >= kPumpIntervalMs ||
                      std::abs(aPercent - FProgressPumpValue) >= kPumpStep)) {
      FProgressPumpMs = now;
      FProgressPumpValue = aPercent;
      // Paints and timers only: a click now would start other work in the middle of this one.
      TPumpScope pumping;
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
  } catch (const std::exception&) {
    Fprogressbar1->setValue(0);
    SetStatusText(2, "");
    Fprogressbar1->hide();
  }
}

void TMainForm::LoaderProgress(void* /*Sender*/, const std::string& /*TaskName*/, const std::string& /*aMainCaption*/,
                               const std::string& aSubCaption, uint8_t /*aMainPos*/, uint8_t aSubPos) {
  int percent = ClampPercent(aSubPos);
  std::string caption = aSubCaption;
  if (FTask.Depth > 0) {
    // Within a task the service's work is the stage's part of the bar, told in the stage's words: the
    // services caption their work in English.
    percent = std::max(FTask.Percent, FTask.From + (FTask.To - FTask.From) * percent / 100);
    FTask.Percent = percent;
    FTask.Shown = true;
    if (!FTask.LastStage.empty()) caption = FTask.LastStage;
    TaskBusy();
  }
  ShowProgress(Format("%s  %d%%", {caption, static_cast<int32_t>(percent)}), percent, false);
}

bool TMainForm::InProgressPump() { return gPumping; }

void TMainForm::PaintBeforeLongWork() {
  LogWork("paint-before");
  const int64_t frames = FFrameCount;
  {
    // Paints and timers only, as in the work's own pumps; an exposure shows the kept picture again.
    TPumpScope pumping;
    const bool showing = FShowPictureAgain;
    FShowPictureAgain = true;
    // The exposures of the dialog just closed are fetched first (sync handles events too), so that they
    // are handled now.
    QGuiApplication::sync();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FShowPictureAgain = showing;
  }
  // Drawn only where the window does not show the scene: released models wait for a frame to leave the
  // view (their buffers go with it), or an exposure found no picture to show again.
  if (FFrameCount == frames && (FReturnFreeMemory || FFrameOwed)) Render();
  LogWork("paint-before-done", std::to_string(FFrameCount - frames));
}

void TMainForm::ShowProgressEnd(const std::string& aText, int32_t aTotalMsec) {
  LogWork("end", aText);
  uint16_t hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
  DecodeMilliSeconds(aTotalMsec, hours, minutes, seconds, milliseconds);
  Fprogressbar1->setValue(0);
  statusBar()->clearMessage();
  // The time stays whole however long the text (a file's name) is.
  if (StatusBar1 != nullptr)
    StatusBar1->SetPanelText(2, aText,
                             Format(" (%d:%d\")", {static_cast<int32_t>(minutes), static_cast<int32_t>(seconds)}));
  Fprogressbar1->hide();
  FProgressPumpValue = -1;
  // The frame the view skipped is drawn once, when the window handles its events again: after the
  // command, or skipped once more by the next task's reports.
  if (FFrameOwed && GLPaintBox1 != nullptr) {
    GLPaintBox1->ForgetPicture();
    GLPaintBox1->update();
  }
  FFrameOwed = false;
}

void TMainForm::LoaderProgressEnd(void* /*Sender*/, const std::string& TaskInfo, int32_t TotalMsec) {
  // Within a task the service's end is a stage's: the task tells its own time at its end.
  if (FTask.Depth > 0) {
    FTask.ServiceResult = TaskInfo;
    return;
  }
  ShowProgressEnd(TaskInfo, TotalMsec);
}

// ---- long tasks ----

TMainForm::TLongTask::TLongTask(TMainForm& aForm) : FForm(aForm) {
  if (FForm.FTask.Depth++ == 0) FForm.FTask.Start = WorkTickCount();
}

TMainForm::TLongTask::~TLongTask() {
  try {
    End();
  } catch (...) {
    // A frame or a paint that failed at the end leaves the status as it stands.
  }
}

void TMainForm::TLongTask::End() {
  if (FEnded) return;
  FEnded = true;
  FForm.EndTask();
}

void TMainForm::EndTask() {
  if (FTask.Depth == 0) return;
  if (FTask.Depth > 1) {
    --FTask.Depth;
    return;
  }
  const auto close = [this] {
    TTaskState task = std::move(FTask);
    FTask = TTaskState();
    if (task.Busy) UiServices().SetCursor(task.CursorBefore);
    return task;
  };
  if (FTask.Shown && FTask.DrawsAtEnd) {
    try {
      TaskStage(Msg(TMsg::StageDrawingView), std::max(FTask.Percent, FTask.To), 100);
      Render();
    } catch (...) {
      // The next task starts afresh all the same.
      close();
      throw;
    }
  }
  const uint32_t ms = WorkTickCount() - FTask.Start;  // wraps like the tick count
  const TTaskState task = close();
  if (!task.Shown) return;
  Fprogressbar1->setValue(100);
  const std::string& result = !task.Result.empty()          ? task.Result
                              : !task.ServiceResult.empty() ? task.ServiceResult
                                                            : task.LastStage;
  ShowProgressEnd(result, static_cast<int32_t>(std::min<uint32_t>(ms, INT32_MAX)));
}

void TMainForm::TaskStage(const std::string& aName, int aFromPercent, int aToPercent) {
  if (FTask.Depth == 0) return;
  FTask.From = ClampPercent(aFromPercent);
  FTask.To = std::max(FTask.From, ClampPercent(aToPercent));
  FTask.Percent = std::max(FTask.Percent, FTask.From);
  FTask.Shown = true;
  FTask.LastStage = aName;
  LogWork("stage", aName);
  TaskBusy();
  ShowProgress(Format("%s  %d%%", {aName, static_cast<int32_t>(FTask.Percent)}), FTask.Percent, true);
}

void TMainForm::TaskResult(const std::string& aText) {
  if (FTask.Depth > 0) FTask.Result = aText;
}

void TMainForm::TaskShowsInView() {
  if (FTask.Depth > 0) FTask.DrawsAtEnd = true;
}

void TMainForm::TaskBusy() {
  if (FTask.Busy) return;
  FTask.CursorBefore = UiServices().SetCursor(crHourGlass);
  FTask.Busy = true;
}

void TMainForm::TaskWaitsForThePerson() {
  // A dialog before the work (the command's file dialog) leaves the status as it was.
  if (FTask.Depth == 0 || !FTask.Shown) return;
  LogWork("wait");
  // The box is what the person looks at now: no bar running on, no wait cursor over it.
  Fprogressbar1->hide();
  SetStatusText(2, FTask.LastStage);
  if (FTask.Busy) UiServices().SetCursor(FTask.CursorBefore);
  FTask.Busy = false;
}

void TMainForm::AssignModelProgressEvents(bool aAssign) {
  auto wire = [this, aAssign](auto* aService) {
    if (aService == nullptr) return;
    aService->FOnProgress = nullptr;
    aService->FOnProgressEnd = nullptr;
    if (!aAssign) return;
    aService->FOnProgress = [this](void* Sender, const std::string& TaskName, const std::string& aMainCaption,
                                   const std::string& aSubCaption, uint8_t aMainPos, uint8_t aSubPos) {
      LoaderProgress(Sender, TaskName, aMainCaption, aSubCaption, aMainPos, aSubPos);
    };
    aService->FOnProgressEnd = [this](void* Sender, const std::string& TaskInfo, int32_t TotalMsec) {
      LoaderProgressEnd(Sender, TaskInfo, TotalMsec);
    };
  };
  wire(OpglModelLoader);
  // The loader hands its handlers on to the format readers.
  if (OpglModelLoader != nullptr) OpglModelLoader->AssignProgressEvents();
  wire(OpglModelManager);
  delete FPersonWaitWatch;
  FPersonWaitWatch = nullptr;
  if (aAssign && QCoreApplication::instance() != nullptr) {
    FPersonWaitWatch = new TPersonWaitWatch(this, [this] { TaskWaitsForThePerson(); });
    QCoreApplication::instance()->installEventFilter(FPersonWaitWatch);
  }
}
