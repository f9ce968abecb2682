// The status bar's panels and the progress of long work: model loads and saves, reliefs and normals.
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <chrono>
#include <cstdlib>

#include "app/MainForm.h"
#include "app/StatusPanels.h"
#include "gui/GLPaintBoxWidget.h"
#include "model/OpglModelManage.h"
#include "modelio/OpglModelLoad.h"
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

}  // namespace

void TMainForm::SetStatusText(int aPanel, const std::string& aText) {
  if (StatusBar1 != nullptr) StatusBar1->SetPanelText(aPanel, aText);
}

void TMainForm::LoaderProgress(void* /*Sender*/, const std::string& /*TaskName*/, const std::string& /*aMainCaption*/,
                               const std::string& aSubCaption, uint8_t /*aMainPos*/, uint8_t aSubPos) {
  try {
    Fprogressbar1->show();
    SetStatusText(2, Format("%s  %d%%", {aSubCaption, static_cast<int32_t>(aSubPos)}));
    Fprogressbar1->setValue(aSubPos);
    const int64_t now = NowMs();
    if (!gPumping && (FProgressPumpValue < 0 || now - FProgressPumpMs >= kPumpIntervalMs ||
                      std::abs(aSubPos - FProgressPumpValue) >= kPumpStep)) {
      FProgressPumpMs = now;
      FProgressPumpValue = aSubPos;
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

bool TMainForm::InProgressPump() { return gPumping; }

void TMainForm::PaintBeforeLongWork() {
  const int64_t frames = FFrameCount;
  // Paints and timers only, as in the work's own pumps.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The window system may not have asked for the view yet: it draws all the same.
  if (FFrameCount == frames) Render();
}

void TMainForm::LoaderProgressEnd(void* /*Sender*/, const std::string& TaskInfo, int32_t TotalMsec) {
  uint16_t hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
  DecodeMilliSeconds(TotalMsec, hours, minutes, seconds, milliseconds);
  Fprogressbar1->setValue(0);
  SetStatusText(2, Format("%s (%d:%d\")", {TaskInfo, static_cast<int32_t>(minutes), static_cast<int32_t>(seconds)}));
  Fprogressbar1->hide();
  FProgressPumpValue = -1;
  // The frame the view skipped is drawn once, when the window handles its events again: after the
  // command, or skipped once more by the next task's reports.
  if (FFrameOwed && GLPaintBox1 != nullptr) GLPaintBox1->update();
  FFrameOwed = false;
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
}
