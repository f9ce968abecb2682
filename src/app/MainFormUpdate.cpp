// The web update check at start-up, Help > Check Update, and the developer command.
//
// The check runs on the first start and then on every 30th (the count read from the settings), once
// the window is shown, and whenever the person asks for it: its requests go to a worker thread, so a
// slow or silent server never holds the window, and its answer (the question, the release page) comes
// back to the window's thread. Closing the window cancels the requests and waits for the worker.
// Tests: tests/app/UpdateManagerTest.cpp
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <exception>
#include <thread>

#include "app/MainForm.h"
#include "app/MainFormMessages.h"
#include "app/UpdateManage.h"
#include "gui/GuiMessages.h"
#include "platform/Format.h"
#include "platform/UiServices.h"

namespace {

constexpr const char* kRunnerName = "UpdateCheckRunner";
constexpr int32_t kCheckEveryStarts = 30;

// Starts the check when the window is first shown and owns the worker for the window's life.
class TUpdateCheckRunner : public QObject {
 public:
  explicit TUpdateCheckRunner(QWidget* aWindow) : QObject(aWindow), FWindow(aWindow) {
    setObjectName(kRunnerName);
    if (aWindow->isVisible())
      Queue();
    else
      aWindow->installEventFilter(this);
  }
  ~TUpdateCheckRunner() override {
    if (UpdateManager != nullptr) UpdateManager->SetRequestsCancelled(true);
    if (FWorker.joinable()) FWorker.join();
  }

  bool eventFilter(QObject* aWatched, QEvent* aEvent) override {
    if (aWatched == FWindow && aEvent->type() == QEvent::Show && !FQueued) {
      FWindow->removeEventFilter(this);
      Queue();
    }
    return false;
  }

  // A check the person asked for: it runs now (or the running one answers) and also says when there is
  // no newer release, or that the check could not be made and why.
  void CheckNow() {
    FTellNoRelease = true;
    if (!FPending && !FRunning) Queue();
  }

  // Runs what is queued, waits for the worker and shows its answer. False when nothing was queued.
  bool Wait() {
    if (!FQueued) return false;
    QCoreApplication::sendPostedEvents(this);
    if (FWorker.joinable()) FWorker.join();
    QCoreApplication::sendPostedEvents(this);
    return true;
  }

 private:
  // After the show: the window paints before anything of the check happens.
  void Queue() {
    FQueued = true;
    FPending = true;
    QMetaObject::invokeMethod(
        this, [this] { Start(); }, Qt::QueuedConnection);
  }

  void Start() {
    FPending = false;
    if (UpdateManager == nullptr || FRunning) return;
    if (FWorker.joinable()) FWorker.join();  // a finished earlier check
    FRunning = true;
    UpdateManager->SetRequestsCancelled(false);
    FWorker = std::thread([this] {
      TUpdateCheckResult result = UpdateManager->FetchUpdateCheck();
      // Dropped unchanged when the runner goes first: the window is closing.
      QMetaObject::invokeMethod(
          this, [this, result] { Answer(result); }, Qt::QueuedConnection);
    });
  }

  void Answer(const TUpdateCheckResult& aResult) {
    FRunning = false;
    const bool tell = FTellNoRelease;
    FTellNoRelease = false;
    if (UpdateManager == nullptr) return;
    try {
      // Only a check that read the information file knows that nothing newer is out; one that got no
      // answer says so and why. The start-up check stays quiet either way.
      if (tell && !aResult.HasNewRelease)
        UiServices().ShowMessage(aResult.Checked()
                                     ? Format(Msg(TMsg::NoNewerRelease), {UpdateManager->RunningVersion()})
                                     : TUpdateManager::CheckFailedSentence(aResult.Failure));
      UpdateManager->AnswerUpdateCheck(aResult);
    } catch (const std::exception&) {
      // The start-up goes on whatever the check meets.
    }
  }

  QWidget* FWindow;
  bool FQueued = false;
  bool FPending = false;
  bool FTellNoRelease = false;
  // Set and cleared on the window's thread only.
  bool FRunning = false;
  std::thread FWorker;
};

}  // namespace

void TMainForm::StartupUpdateCheck() {
  if (FExecutionCount % kCheckEveryStarts != 0) return;
  // Without the maker's address there is nothing to ask and no thread to start.
  if (UpdateManager == nullptr || UpdateManager->UpdateInfoRootUrl().empty()) return;
  if (findChild<QObject*>(kRunnerName, Qt::FindDirectChildrenOnly) != nullptr) return;
  new TUpdateCheckRunner(this);
}

bool TMainForm::WaitForUpdateCheck() {
  auto* runner = dynamic_cast<TUpdateCheckRunner*>(findChild<QObject*>(kRunnerName, Qt::FindDirectChildrenOnly));
  return runner != nullptr && runner->Wait();
}

void TMainForm::CreateUpdateMenus() {
  if (QAction* check = MenuItem("CheckUpdate1"))
    connect(check, &QAction::triggered, this, [this] {
      Guarded([this] {
        // Help > Check Update is disabled without the maker's address (UpdateActions).
        if (UpdateManager == nullptr || UpdateManager->UpdateInfoRootUrl().empty()) return;
        auto* runner = dynamic_cast<TUpdateCheckRunner*>(findChild<QObject*>(kRunnerName, Qt::FindDirectChildrenOnly));
        if (runner == nullptr) runner = new TUpdateCheckRunner(this);
        runner->CheckNow();
      });
    });
  if (pmDebug == nullptr) return;
  pmDebug
      ->addAction("Write Web Update Info File", this, [this] { Guarded([this] { WriteWebUpdateInfoFile1Click(); }); })
      ->setObjectName("WriteWebUpdateInfoFile1");
}

void TMainForm::WriteWebUpdateInfoFile1Click() {
  const std::string fileName = UpdateManager != nullptr ? UpdateManager->Update_NewVersionInfoFile() : std::string();
  if (fileName.empty())
    UiServices().ShowMessage(NotSavedSentence(TUpdateManager::NewVersionInfoFileName(), ""));
  else
    UiServices().ShowMessage(Format(Msg(TMsg::UpdateInfoSaved), {fileName}));
}
