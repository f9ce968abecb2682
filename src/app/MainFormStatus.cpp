// The status bar's panels and the model loaders' progress.
#include <QProgressBar>

#include "app/MainForm.h"
#include "app/StatusPanels.h"
#include "platform/Format.h"
#include "utility/MscUtility.h"

void TMainForm::SetStatusText(int aPanel, const std::string& aText) {
  if (StatusBar1 != nullptr) StatusBar1->SetPanelText(aPanel, aText);
}

void TMainForm::LoaderProgress(void* Sender, const std::string& TaskName, const std::string& aMainCaption,
                               const std::string& aSubCaption, uint8_t aMainPos, uint8_t aSubPos) {
  try {
    Fprogressbar1->show();
    SetStatusText(2, Format("%s  %d%%", {aSubCaption, static_cast<int32_t>(aSubPos)}));
    Fprogressbar1->setValue(aSubPos);
    // A load runs on this thread: paint now, or nothing shows until it ends.
    Fprogressbar1->repaint();
    StatusBar1->repaint();
  } catch (const std::exception&) {
    Fprogressbar1->setValue(0);
    SetStatusText(2, "");
    Fprogressbar1->hide();
  }
}

void TMainForm::LoaderProgressEnd(void* Sender, const std::string& TaskInfo, int32_t TotalMsec) {
  uint16_t hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
  DecodeMilliSeconds(TotalMsec, hours, minutes, seconds, milliseconds);
  Fprogressbar1->setValue(0);
  SetStatusText(2, Format("%s (%d:%d\")", {TaskInfo, static_cast<int32_t>(minutes), static_cast<int32_t>(seconds)}));
  Fprogressbar1->hide();
}
