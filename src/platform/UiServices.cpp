/*
 * Routes each request for a person's attention to one current services object and supplies the
 * headless object that answers while none is installed. UiServices chooses between the two on
 * every call, so an installed object must stay alive until another pointer replaces it. The
 * headless object handles a question in two steps: it appends the call and its texts to FCalls,
 * then takes one answer from the front of FAnswers. The queue does not look at the kind of
 * question, so a script must push its answers in the order the questions will come.
 */
#include "platform/UiServices.h"

#include <string>

namespace {

// Returned by reference so that SetUiServices assigns the same pointer that UiServices reads.
TUiServices*& InstalledServices() {
  static TUiServices* installed = nullptr;
  return installed;
}

TScriptedUiServices& DefaultServices() {
  static TScriptedUiServices services;
  return services;
}

}  // namespace

TUiServices& UiServices() {
  TUiServices* installed = InstalledServices();
  return installed ? *installed : DefaultServices();
}

TUiServices* SetUiServices(TUiServices* aServices) {
  TUiServices* previous = InstalledServices();
  InstalledServices() = aServices;
  return previous;
}

TUiAnswer TScriptedUiServices::NextAnswer() {
  if (FAnswers.empty()) return TUiAnswer{};
  TUiAnswer answer = FAnswers.front();
  FAnswers.pop_front();
  return answer;
}

void TScriptedUiServices::ShowMessage(const std::string& aMsg) { FCalls.push_back({TUiCallKind::ShowMessage, {aMsg}}); }

void TScriptedUiServices::ShowMessageCentred(const std::string& aMsg) {
  FCalls.push_back({TUiCallKind::ShowMessageCentred, {aMsg}});
}

bool TScriptedUiServices::AskYesNo(const std::string& aCaption, const std::string& aQuestion) {
  FCalls.push_back({TUiCallKind::AskYesNo, {aCaption, aQuestion}});
  return NextAnswer().Accept;
}

bool TScriptedUiServices::InputQuery(const std::string& aCaption, const std::string& aPrompt, std::string& aValue) {
  // The call is recorded before aValue can be overwritten, so it keeps the text the entry started
  // with.
  FCalls.push_back({TUiCallKind::InputQuery, {aCaption, aPrompt, aValue}});
  const TUiAnswer answer = NextAnswer();
  if (answer.Accept) aValue = answer.Text;
  return answer.Accept;
}

bool TScriptedUiServices::SelectFromList(const std::string& aCaption, const std::vector<std::string>& aItems,
                                         int32_t& aIndex) {
  TUiCall call{TUiCallKind::SelectFromList, {aCaption}};
  // The items follow the caption, so item i is found at Texts[i + 1].
  call.Texts.insert(call.Texts.end(), aItems.begin(), aItems.end());
  FCalls.push_back(std::move(call));
  const TUiAnswer answer = NextAnswer();
  // A person can only pick an item that is there.
  if (!answer.Accept || answer.Index < 0 || answer.Index >= static_cast<int32_t>(aItems.size())) return false;
  // With three items, a scripted Index of 3, or the -1 left by PushText, has already returned
  // false; the answer is used up but aIndex is unchanged.
  aIndex = answer.Index;
  return true;
}

bool TScriptedUiServices::SelectDirectory(const std::string& aCaption, std::string& aDirectory) {
  FCalls.push_back({TUiCallKind::SelectDirectory, {aCaption, aDirectory}});
  const TUiAnswer answer = NextAnswer();
  if (answer.Accept) aDirectory = answer.Text;
  return answer.Accept;
}

bool TScriptedUiServices::OpenFileDialog(const TFileDialogOptions& aOptions, std::string& aFileName) {
  FCalls.push_back({TUiCallKind::OpenFileDialog,
                    {aOptions.Title, aOptions.Filter, aOptions.InitialDir, aOptions.DefaultExt, aOptions.FileName}});
  const TUiAnswer answer = NextAnswer();
  if (answer.Accept) aFileName = answer.Text;
  return answer.Accept;
}

bool TScriptedUiServices::SaveFileDialog(const TFileDialogOptions& aOptions, std::string& aFileName) {
  FCalls.push_back({TUiCallKind::SaveFileDialog,
                    {aOptions.Title, aOptions.Filter, aOptions.InitialDir, aOptions.DefaultExt, aOptions.FileName}});
  const TUiAnswer answer = NextAnswer();
  if (!answer.Accept) return false;
  aFileName = answer.Text;
  // Answers from PushAnswer and PushText carry Index -1, which means no filter was chosen and
  // leaves the caller's filter number alone.
  if (answer.Index > 0 && aOptions.ChosenFilterIndex != nullptr) *aOptions.ChosenFilterIndex = answer.Index;
  // As the dialog does: a typed name without extension gets the default one.
  const std::size_t slash = aFileName.rfind('/');
  const std::size_t dot = aFileName.rfind('.');
  // A dot counts only after the last slash: with "obj", "/a.b/part" becomes "/a.b/part.obj", while
  // "/a/part.txt" stays as it is.
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (!hasExt && !aOptions.DefaultExt.empty()) aFileName += "." + aOptions.DefaultExt;
  return true;
}

int32_t TScriptedUiServices::SetCursor(int32_t aCursor) {
  FCalls.push_back({TUiCallKind::SetCursor, {std::to_string(aCursor)}});
  const int32_t previous = FCursor;
  FCursor = aCursor;
  return previous;
}

bool TScriptedUiServices::StopRequested() {
  ++FStopPolls;
  // Polls are counted from the last Reset, not from RequestStopAtPoll: after five polls, a request
  // for poll 3 stops the very next one.
  return FStopAtPoll > 0 && FStopPolls >= FStopAtPoll;
}

void TScriptedUiServices::Reset() {
  FCalls.clear();
  FAnswers.clear();
  FCursor = crDefault;
  FProcessMessagesCount = 0;
  FStopPolls = 0;
  FStopAtPoll = 0;
}
