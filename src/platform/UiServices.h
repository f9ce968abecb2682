#pragma once
// The one way library code reaches a person: messages, questions, input, choices, file and folder
// dialogs, the busy cursor, pending events and the stop request. The program installs the Qt
// implementation; until then (and in every test) a headless one records each call and answers from
// a queue of scripted answers, so no library code ever blocks on a window.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Cursor ids as the original numbers them.
constexpr int32_t crDefault = 0;
constexpr int32_t crHourGlass = -11;

struct TFileDialogOptions {
  std::string Title;
  // "Text files (*.txt)|*.txt|All files (*.*)|*.*": description and pattern pairs.
  std::string Filter;
  int32_t FilterIndex = 1;  // 1-based
  std::string InitialDir;
  // Added to a typed name that has no extension (without the dot, e.g. "obj").
  std::string DefaultExt;
  std::string FileName;  // proposed name
  // Where the services store the filter the person chose (1-based) on OK; may be null.
  int32_t* ChosenFilterIndex = nullptr;
};

class TUiServices {
 public:
  virtual ~TUiServices() = default;

  // A plain notice with an OK button.
  virtual void ShowMessage(const std::string& aMsg) = 0;
  // The same notice, at the centre of the screen.
  virtual void ShowMessageCentred(const std::string& aMsg) = 0;
  // A confirmation with Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& aCaption, const std::string& aQuestion) = 0;
  // A one-line text entry starting with aValue; true for OK (aValue holds the text), false for
  // Cancel (aValue unchanged).
  virtual bool InputQuery(const std::string& aCaption, const std::string& aPrompt, std::string& aValue) = 0;
  // A choice among aItems starting at aIndex; true for OK with aIndex the 0-based choice.
  virtual bool SelectFromList(const std::string& aCaption, const std::vector<std::string>& aItems, int32_t& aIndex) = 0;
  // A folder choice starting at aDirectory; true for OK with aDirectory the folder.
  virtual bool SelectDirectory(const std::string& aCaption, std::string& aDirectory) = 0;
  // File dialogs; true for OK with aFileName the chosen file.
  virtual bool OpenFileDialog(const TFileDialogOptions& aOptions, std::string& aFileName) = 0;
  virtual bool SaveFileDialog(const TFileDialogOptions& aOptions, std::string& aFileName) = 0;
  // Sets the screen cursor and returns the previous one (see TBusyCursor).
  virtual int32_t SetCursor(int32_t aCursor) = 0;
  // Lets the window system handle pending events during a long operation.
  virtual void ProcessMessages() = 0;
  // True once the person asked a long operation to stop.
  virtual bool StopRequested() = 0;
};

// The installed services; the headless default when none is installed.
TUiServices& UiServices();
// Installs aServices (not owned; nullptr restores the default) and returns the one installed before.
TUiServices* SetUiServices(TUiServices* aServices);

// Shows the hourglass for its lifetime and restores the previous cursor, also when an exception
// leaves the scope.
class TBusyCursor {
 public:
  TBusyCursor() : FPrevious(UiServices().SetCursor(crHourGlass)) {}
  // A destructor must not raise: a cursor that cannot be set back (no memory) stays as it is.
  ~TBusyCursor() {
    try {
      UiServices().SetCursor(FPrevious);
    } catch (...) {
    }
  }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

 private:
  int32_t FPrevious;
};

enum class TUiCallKind : uint8_t {
  ShowMessage,
  ShowMessageCentred,
  AskYesNo,
  InputQuery,
  SelectFromList,
  SelectDirectory,
  OpenFileDialog,
  SaveFileDialog,
  SetCursor
};

// One recorded call: its kind and the texts a person would have seen (caption, prompt, items, ...).
struct TUiCall {
  TUiCallKind Kind;
  std::vector<std::string> Texts;
};

// A scripted answer: Accept is Yes/OK; Text or Index is the value entered or chosen.
struct TUiAnswer {
  bool Accept = false;
  std::string Text;
  int32_t Index = -1;
};

// Headless services: record every call, answer from the queue. With an empty queue the answer is
// No / Cancel and the caller's values stay as they were. Pending events and stop polls are counted.
class TScriptedUiServices : public TUiServices {
 public:
  void ShowMessage(const std::string& aMsg) override;
  void ShowMessageCentred(const std::string& aMsg) override;
  bool AskYesNo(const std::string& aCaption, const std::string& aQuestion) override;
  bool InputQuery(const std::string& aCaption, const std::string& aPrompt, std::string& aValue) override;
  bool SelectFromList(const std::string& aCaption, const std::vector<std::string>& aItems, int32_t& aIndex) override;
  bool SelectDirectory(const std::string& aCaption, std::string& aDirectory) override;
  bool OpenFileDialog(const TFileDialogOptions& aOptions, std::string& aFileName) override;
  bool SaveFileDialog(const TFileDialogOptions& aOptions, std::string& aFileName) override;
  int32_t SetCursor(int32_t aCursor) override;
  void ProcessMessages() override { ++FProcessMessagesCount; }
  bool StopRequested() override;

  // Script: Yes/No answers, OK with a text (input, folder, file), OK with a list index.
  void PushAnswer(bool aAccept) { FAnswers.push_back(TUiAnswer{aAccept, {}, -1}); }
  void PushText(const std::string& aText) { FAnswers.push_back(TUiAnswer{true, aText, -1}); }
  void PushIndex(int32_t aIndex) { FAnswers.push_back(TUiAnswer{true, {}, aIndex}); }
  // A file dialog's OK with the file and the filter (1-based) left chosen.
  void PushFile(const std::string& aFileName, int32_t aFilterIndex) {
    FAnswers.push_back(TUiAnswer{true, aFileName, aFilterIndex});
  }
  // StopRequested answers true from the aPoll-th poll on (1 = at once; 0 = never).
  void RequestStopAtPoll(int32_t aPoll) { FStopAtPoll = aPoll; }

  const std::vector<TUiCall>& Calls() const { return FCalls; }
  std::size_t PendingAnswers() const { return FAnswers.size(); }
  int32_t Cursor() const { return FCursor; }
  int32_t ProcessMessagesCount() const { return FProcessMessagesCount; }
  int32_t StopPollCount() const { return FStopPolls; }
  void Reset();

 private:
  TUiAnswer NextAnswer();
  std::vector<TUiCall> FCalls;
  std::deque<TUiAnswer> FAnswers;
  int32_t FCursor = crDefault;
  int32_t FProcessMessagesCount = 0;
  int32_t FStopPolls = 0;
  int32_t FStopAtPoll = 0;
};
