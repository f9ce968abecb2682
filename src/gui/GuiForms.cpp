// Tests: tests/app/MainFormUntranslatedTest.cpp tests/gui/LanguageToolsTest.cpp
#include "gui/GuiForms.h"

#include "gui/MaterialSetting.h"
#include "gui/RasRealityView.h"
#include "gui/VectImageProcess.h"

// Keeps a table of three makers, built on the first call; a dialog is constructed only when its
// maker is called, and each call hands the caller a new one to own.
const std::vector<TFormMaker>& GuiForms() {
  static const std::vector<TFormMaker> forms = {
      [] { return std::unique_ptr<QWidget>(new TVectImageProcessDlg(nullptr, nullptr, 128, true)); },
      [] { return std::unique_ptr<QWidget>(new TMaterialSetDlg(nullptr, TGLMaterial{})); },
      [] { return std::unique_ptr<QWidget>(new TRasRealityViewForm(nullptr, nullptr)); },
  };
  return forms;
}
