#pragma once
// The UI services of the program in Qt widgets: message boxes, Yes/No questions, the code-built input
// and list forms laid out by the foundation, folder and file dialogs, the busy cursor and event
// processing. The program creates its QApplication first, then installs one instance with
// SetUiServices(&services); library code reaches a person only through those services.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/UiServices.h"
#include "utility/MscUtility.h"

// A standard button's caption ("OK", "Cancel") in the language of Qt's translations, which the
// translator loads with a language file (gui/MscLanguageTranslate.h); aEnglish where none are loaded.
// The program's own forms show it on the buttons Qt's boxes and dialogs label by themselves.
std::string StandardButtonText(const char* aEnglish);

class TQtUiServices : public TUiServices, public TCodeBuiltDialogs {
 public:
  TQtUiServices() = default;
  ~TQtUiServices() override;

  // TUiServices
  void ShowMessage(const std::string& aMsg) override;
  void ShowMessageCentred(const std::string& aMsg) override;
  bool AskYesNo(const std::string& aCaption, const std::string& aQuestion) override;
  bool InputQuery(const std::string& aCaption, const std::string& aPrompt, std::string& aValue) override;
  bool SelectFromList(const std::string& aCaption, const std::vector<std::string>& aItems, int32_t& aIndex) override;
  bool SelectDirectory(const std::string& aCaption, std::string& aDirectory) override;
  bool OpenFileDialog(const TFileDialogOptions& aOptions, std::string& aFileName) override;
  bool SaveFileDialog(const TFileDialogOptions& aOptions, std::string& aFileName) override;
  int32_t SetCursor(int32_t aCursor) override;
  void ProcessMessages() override;
  bool StopRequested() override { return FStopRequested; }

  // TCodeBuiltDialogs
  TInputFormMetrics MeasureInputForm(const std::string& aPrompt, int32_t aFontSize) override;
  TModalResult ShowInputForm(const TInputForm& aForm, std::string& aText) override;
  TModalResult ShowListForm(const TListForm& aForm, TDynBooleans& aSelected, int32_t& aItemIndex) override;

  // The window's stop command sets the request; the next long operation starts with it cleared.
  void RequestStop() { FStopRequested = true; }
  void ClearStopRequest() { FStopRequested = false; }

 private:
  bool FileDialog(const TFileDialogOptions& aOptions, bool aSave, std::string& aFileName);

  int32_t FCursor = crDefault;
  bool FStopRequested = false;
};

// "Text files (*.txt)|*.txt|All files (*.*)|*.*" as Qt name filters: one "description (patterns)"
// per pair, patterns separated by blanks, "*.*" read as every file ("*").
std::vector<std::string> QtNameFilters(const std::string& aFilter);
