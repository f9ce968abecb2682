// The window's languages: the Languages drop-down and the start-up switch to the language chosen last.
// The translator does the work; choosing a language item switches the window at once (the translator's
// LanguageMenuItemClick) and the choice is stored by the translator, not by the window.
#include <QMenu>
#include <QPointer>
#include <cstdio>
#include <exception>

#include "app/MainForm.h"
#include "app/MainFormMessages.h"
#include "gui/MscLanguageTranslate.h"

void TMainForm::CreateLanguageMenus() {
  // The translator fills the drop-down at the end of FormCreate.
  if (MscLanguageTranslater != nullptr) return;
  QAction* english = pmLanguages->addAction("English");
  english->setEnabled(false);
  english->setToolTip("No other language is installed with this copy");
}

void TMainForm::InitialLanguage() {
  if (MscLanguageTranslater == nullptr) return;
  MscLanguageTranslater->SetMessages(MainFormMessages());
  // Each half runs whatever the other did: a window left untranslated still gets its language list.
  try {
    MscLanguageTranslater->ScanAndSaveFormComponentsText(this, true, false);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Language not switched: %s\n", e.what());
  }
  try {
    MscLanguageTranslater->AddLanguageMenuItem_TPopUpMenu(pmLanguages);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Languages menu not filled: %s\n", e.what());
  }
  // A switch sets every tool tip from the language file: the reasons of disabled items come back. The
  // translator may outlive this window.
  MscLanguageTranslater->AddTranslateFunction([form = QPointer<TMainForm>(this)](void*) {
    if (form != nullptr) form->UpdateActions();
  });
}
