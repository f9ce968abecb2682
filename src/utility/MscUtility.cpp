/*
 * Gives the program its routines for starting programs and mail, waiting, drawing random numbers
 * and asking short questions. Starts go through Launcher(), with command lines first split into
 * argument lists, while questions go through UiServices(). Each dialog is laid out here when the
 * UI services also implement TCodeBuiltDialogs, and otherwise falls back to a plain question. The
 * module keeps shared state in globals: the random seed, the stored button callback, the input
 * values and the two objects that MscUtilityStartup creates. Those two pointers are null before
 * start-up and again after MscUtilityShutdown.
 */
#include "utility/MscUtility.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "math2d/M2dGVariable.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FreeDesktop.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Rounding.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "utility/WinFileManage.h"

TZqObject* ZqObject = nullptr;
// Filled from entry 0 by TZqObject::Event_InputValue. A shorter set of values leaves the later
// entries as they were, so a reader must know how many were asked for.
std::array<std::string, 20> InputValues;
bool AskConfirmedResult = false;
TStringList* AdvertisePages = nullptr;
int32_t AdvertisePageIndex = 0;

// The first twenty entries form five groups of four shades, light to dark: red, yellow, cyan, blue
// and magenta. The rest follow no such pattern. Red sits in the low byte, so the second entry
// (255, 128, 128) is 255 + 128 * 256 + 128 * 65536 = 8421631.
const std::array<TColor, 32> NamedColors = {
    MakeColorRGB(255, 217, 217), MakeColorRGB(255, 128, 128), MakeColorRGB(255, 0, 0),     MakeColorRGB(200, 0, 0),
    MakeColorRGB(255, 255, 193), MakeColorRGB(255, 255, 0),   MakeColorRGB(213, 213, 0),   MakeColorRGB(132, 132, 0),
    MakeColorRGB(202, 255, 255), MakeColorRGB(0, 255, 255),   MakeColorRGB(0, 185, 185),   MakeColorRGB(0, 108, 108),
    MakeColorRGB(132, 132, 255), MakeColorRGB(0, 0, 255),     MakeColorRGB(0, 0, 193),     MakeColorRGB(0, 0, 147),
    MakeColorRGB(255, 172, 255), MakeColorRGB(255, 0, 255),   MakeColorRGB(200, 0, 200),   MakeColorRGB(152, 0, 152),
    MakeColorRGB(145, 85, 4),    MakeColorRGB(232, 206, 153), MakeColorRGB(176, 182, 208), MakeColorRGB(225, 98, 146),
    MakeColorRGB(205, 149, 118), MakeColorRGB(196, 142, 191), MakeColorRGB(91, 159, 98),   MakeColorRGB(226, 220, 237),
    MakeColorRGB(136, 136, 136), MakeColorRGB(177, 104, 5),   MakeColorRGB(128, 255, 128), MakeColorRGB(111, 111, 111)};

namespace {

constexpr std::size_t kConsoleChunk = 2400;
constexpr uint32_t kWaitTurnMSec = 30;
constexpr int32_t kErrorFileNotFound = 2;

// The process-wide generator the whole program shares: seed := seed * 134775813 + 1 (mod 2^32), and a
// draw of n is the upper half of seed * n. Stored light colours depend on this exact sequence.
uint32_t& RandomSeed() {
  // Zero until SetRandomSeed is called, so draws made before start-up repeat the same sequence in
  // every run.
  static uint32_t seed = 0;
  return seed;
}

// One pair of enclosing double quotes, as callers wrap program names that may hold blanks.
std::string Unquoted(const std::string& s) {
  // The size test comes first because a lone quote is both front and back of its string, and
  // size() - 2 would then wrap around.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// "scheme://..." or "mailto:...": an address, not a file name.
bool IsUrl(const std::string& s) { return s.find("://") != std::string::npos || SameText(s.substr(0, 7), "mailto:"); }

// Existence alone is not enough: ExecuteFile uses this answer to choose between running a file and
// opening it as a document.
bool IsExecutableFile(const std::string& aFileName) {
  return FileExists(aFileName) && access(aFileName.c_str(), X_OK) == 0;
}

// Whether aProgram can be found the way the launcher searches it.
bool ProgramInPath(const std::string& aProgram) {
  // A name with a slash is a path already and is tested as it stands, without a search of PATH.
  if (aProgram.find('/') != std::string::npos) return IsExecutableFile(aProgram);
  const char* path = getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  std::size_t start = 0;
  // The test is <= so that an empty last entry still gets its turn. An empty entry means the
  // current directory: "/usr/bin:" has size 9, so after "/usr/bin" the loop runs once more with
  // start = 9 and looks in ".".
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    if (IsExecutableFile(dir + "/" + aProgram)) return true;
    start = end + 1;
  }
  return false;
}

// Leading and trailing characters below code 33 removed (bytes of UTF-8 sequences are kept).
std::string TrimControls(const std::string& s) {
  std::size_t first = 0;
  std::size_t last = s.size();
  while (first < last && static_cast<unsigned char>(s[first]) < 33) ++first;
  while (last > first && static_cast<unsigned char>(s[last - 1]) < 33) --last;
  return s.substr(first, last - first);
}

// The running ShowInputQuery's button callback (kept until the next call) and its edit's text.
TSetStringProc& StoredButtonClick() {
  static TSetStringProc callback;
  return callback;
}
// Points at the edit's text only while a button click is being handled and is null otherwise. It
// lets TZqObject::InputButtonClick, which receives just the button, find the text.
const std::string* gInputEditText = nullptr;

// Both routes of a click meet here: the form's own OnButtonClick and TZqObject::InputButtonClick.
// An unassigned callback, a null sender or a sender of another class is ignored without an error.
void InputButtonClicked(TDialogButton* aSender, const std::string& aEditText) {
  const TSetStringProc& callback = StoredButtonClick();
  if (callback && aSender != nullptr && SameText(aSender->ClassName, "TButton")) callback(aSender, aEditText);
}

// Null when the UI services do not implement the laid-out forms; the callers take that as the sign
// to use the plain questions.
TCodeBuiltDialogs* CodeBuiltDialogs() { return dynamic_cast<TCodeBuiltDialogs*>(&UiServices()); }

// The plain question of the UI services in place of the laid-out input form: Cancel leaves the
// default text, and the callback hears of the button afterwards.
TModalResult PlainInputQuery(const TInputForm& aForm, std::string& aText) {
  // The question works on a copy, so whatever it leaves there after Cancel does not reach aText.
  std::string value = aText;
  const bool ok = UiServices().InputQuery(aForm.Caption, aForm.Prompt, value);
  if (ok) aText = value;
  // The callback takes its button by non-const reference while the form is const, hence the copy.
  // Changes the callback makes to the button are dropped.
  TDialogButton button = ok ? aForm.Ok : aForm.Cancel;
  if (aForm.OnButtonClick) aForm.OnButtonClick(button, aText);
  return ok ? mrOk : mrCancel;
}

// Stands in for ShowListForm. The plain question yields one index, so even a multiple choice comes
// back with at most one flag set.
TModalResult PlainListSelect(const TListForm& aForm, TDynBooleans& aSelected, int32_t& aItemIndex) {
  // The form uses -1 for "no current item", but the plain question starts from a real item, so it
  // begins at the first.
  int32_t index = aForm.ItemIndex < 0 ? 0 : aForm.ItemIndex;
  if (!UiServices().SelectFromList(aForm.Caption, aForm.Items, index)) return mrCancel;
  // The index is used as a subscript below, so one outside the list is treated like Cancel.
  if (index < 0 || index >= static_cast<int32_t>(aForm.Items.size())) return mrCancel;
  aSelected.assign(aForm.Items.size(), 0);
  if (aForm.Selectable) {
    aItemIndex = index;
    aSelected[static_cast<std::size_t>(index)] = 1;
  } else {
    // The list was only shown: nothing is current, a preselected item of a multiple choice stays.
    aItemIndex = -1;
    if (aForm.PreSelected >= 0) aSelected[static_cast<std::size_t>(aForm.PreSelected)] = 1;
  }
  return mrOk;
}

std::string MakerBaseAddress() {
  const std::string iniName = ProgramSettingsFileName();
  if (ApplicationFullFileName.empty() || !FileExists(iniName)) return {};
  TIniFile ini(iniName);
  return Trim(ini.ReadString(MakerWebSection, MakerWebKey, ""));
}

}  // namespace

// ---- 1. Shell, process and mail ---------------------------------------------------------------

int32_t ExecuteFile(void* /*aHandle*/, const std::string& aOperation, const std::string& aFileName,
                    const std::string& aParameters, const std::string& aDirectory, int32_t /*aShowCmd*/) {
  // The verb is compared in lower case, so "OPEN" from ShellOpenUrl passes, while a verb such as
  // "print" gives SE_ERR_NOASSOC before anything is started.
  const std::string verb = LowerCase(aOperation);
  if (!verb.empty() && verb != "open" && verb != "edit" && verb != "explore") return SE_ERR_NOASSOC;
  std::string target = Unquoted(aFileName);
  if (target.empty()) return SE_ERR_FNF;
  // An address has no leading slash and would look like a relative file name, so it is excluded
  // before the directory is put in front.
  if (!aDirectory.empty() && target[0] != '/' && !IsUrl(target))
    target = IncludeTrailingPathDelimiter(aDirectory) + target;

  bool started;
  // Parameters alone are enough to treat the target as a program, whatever the verb. Without them,
  // an executable file is started and anything else is opened as a document; "explore" opens even
  // an executable as a document.
  if (!aParameters.empty() || (verb != "explore" && IsExecutableFile(target))) {
    // A program: started directly with its parameters, as the shell runs a program it is asked to open.
    started = Launcher().Spawn(target, SplitCommandLine(aParameters), false, nullptr, nullptr);
  } else {
    started = Launcher().OpenDocument(target);
  }
  return started ? ShellExecuteSuccess : SE_ERR_FNF;
}

void ShellOpenFile(const std::string& aFileName) { ExecuteFile(nullptr, "", aFileName, "", "", 1); }

void ShellOpenUrl(const std::string& aUrl) { ExecuteFile(nullptr, "OPEN", aUrl, "", "", 1); }

// One pass with two flags: quoted tells whether blanks are text, and inArg tells whether an
// argument has begun, even if it is still empty. That is how a bare "" yields an empty argument
// while a run of blanks yields none. For example, "a""b" c gives the two arguments a"b and c. A
// group left open runs to the end of the line.
std::vector<std::string> SplitCommandLine(const std::string& aCommandLine) {
  std::vector<std::string> args;
  std::string current;
  bool inArg = false;
  bool quoted = false;
  const std::size_t n = aCommandLine.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = aCommandLine[i];
    if (c == '\\') {
      // Backslashes are counted as a run because their meaning depends on what follows. Before a
      // quote, three of them give one backslash and a literal quote; in C:\dir no quote follows,
      // so the backslash is kept as it is.
      std::size_t slashes = 0;
      while (i < n && aCommandLine[i] == '\\') {
        ++slashes;
        ++i;
      }
      inArg = true;
      if (i < n && aCommandLine[i] == '"') {
        current.append(slashes / 2, '\\');
        if (slashes % 2 == 1) {
          current += '"';
          ++i;
        }
        // An even count leaves the quote for the next turn, where it groups.
      } else {
        current.append(slashes, '\\');
      }
    } else if (c == '"') {
      inArg = true;
      if (quoted && i + 1 < n && aCommandLine[i + 1] == '"') {
        current += '"';
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArg) args.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is emptied before the next argument is
      // built.
      current.clear();
      inArg = false;
      ++i;
    } else {
      current += c;
      inArg = true;
      ++i;
    }
  }
  if (inArg) args.push_back(std::move(current));
  return args;
}

bool RunProgramAndWait(const std::string& aProgramFile, const std::string& aCommandLine, int32_t aShowState,
                       uint32_t& aExitCode) {
  // The show state is only checked for its range and has no other effect on the start.
  if (aShowState < 0 || aShowState > 65535) throw ERangeError();
  int32_t exitCode = 0;
  // Cleared first, so that an error number left by an earlier, unrelated call is not reported as
  // the reason for this failure.
  errno = 0;
  if (!Launcher().Spawn(Unquoted(aProgramFile), SplitCommandLine(aCommandLine), true, nullptr, &exitCode)) {
    // The system's error number when the launcher left one (ENOENT is 2, as the file-not-found code).
    aExitCode = errno > 0 ? static_cast<uint32_t>(errno) : kErrorFileNotFound;
    return false;
  }
  aExitCode = static_cast<uint32_t>(exitCode);
  return true;
}

void CaptureConsoleOutput(const std::string& aCommand, const std::string& aParameters,
                          const TConsoleOutputProc& aOnOutput) {
  Launcher().SpawnCapture(Unquoted(aCommand), SplitCommandLine(aParameters), kConsoleChunk, aOnOutput, nullptr);
}

uint32_t SendMapiMail(const std::string& /*aRecipientName*/, const std::string& aRecipientAddress,
                      const std::string& /*aSenderName*/, const std::string& /*aSenderAddress*/,
                      const std::string& aSubject, const std::string& aBody, const std::string& aAttachment,
                      bool /*aShowDialog*/) {
  std::string note = aBody;
  if (note.empty() && !aAttachment.empty()) note = "Please see the attached file.";
  if (Launcher().ComposeMail(aRecipientAddress, aSubject, note, aAttachment)) return SUCCESS_SUCCESS;
  // Tells the two failures apart after the event: if xdg-email can be found, handing over the mail
  // failed; if not, there was no mail program to use.
  return ProgramInPath("xdg-email") ? MAPI_E_FAILURE : MAPI_USER_ABORT;
}

bool ComposeMailTo(const std::string& aAddress, const std::string& aSubject, const std::string& aBody) {
  // The carriage return is added before encoding, so it travels as part of the body. The whole
  // address is then passed as one argument, without going through SplitCommandLine.
  const std::string url = "mailto:" + PercentEncode(aAddress, "@+,!$'*") + "?subject=" + PercentEncode(aSubject, "") +
                          "&body=" + PercentEncode(aBody + '\r', "");
  return Launcher().Spawn("xdg-email", {url}, false, nullptr, nullptr);
}

// ---- 2. Colours, memory, random values, ticks and waits ---------------------------------------

void CopyMemoryBlock(const void* aSource, void* aDest, int32_t aCount) {
  // A negative count must be stopped here, since the cast to size_t would turn it into a huge
  // length.
  if (aCount <= 0 || aSource == aDest) return;
  std::memmove(aDest, aSource, static_cast<std::size_t>(aCount));
}

// Scales the 32-bit seed down to the range by taking the upper half of a 64-bit product. From seed
// 0 with range 32, the first seed is 1 and gives 0; the next is 134775814, and 134775814 * 32 /
// 2^32 gives 1. A range of 0 or less returns before the seed moves, so it does not shift the
// sequence.
int32_t RandomValue(int32_t aRange) {
  if (aRange <= 0) return 0;
  uint32_t& seed = RandomSeed();
  seed = seed * 134775813u + 1u;
  return static_cast<int32_t>((static_cast<uint64_t>(seed) * static_cast<uint64_t>(aRange)) >> 32);
}

void SetRandomSeed(uint32_t aSeed) { RandomSeed() = aSeed; }

uint32_t GetSystemTickCount() { return GetTickCount(); }

// The time is checked only between turns, so a wait can run past its end by a turn or more: 100 ms
// takes at least four sleeps of 30. A wait of 0 returns without handling events. Across the wrap,
// a start of 4294967290 and a present count of 20 still give 26 ms elapsed.
void WaitMSec(uint32_t aMilliSeconds) {
  const uint32_t start = GetTickCount();
  // Unsigned difference: correct across the wrap of the 32-bit tick count.
  while (static_cast<uint32_t>(GetTickCount() - start) < aMilliSeconds) {
    UiServices().ProcessMessages();
    Sleep(kWaitTurnMSec);
  }
}

// Each part is divided out of the full count and reduced by its own modulus: 3723004 gives 1 hour,
// 2 minutes, 3 seconds and 4 milliseconds. The largest int32_t value comes to 596 hours, well
// inside uint16_t.
void DecodeMilliSeconds(int32_t aMSec, uint16_t& aHour, uint16_t& aMin, uint16_t& aSec, uint16_t& aMilli) {
  if (aMSec < 0) throw ERangeError();
  const int32_t hours = aMSec / 3600000;
  if (hours > 65535) throw ERangeError();
  aHour = static_cast<uint16_t>(hours);
  aMin = static_cast<uint16_t>((aMSec / 60000) % 60);
  aSec = static_cast<uint16_t>((aMSec / 1000) % 60);
  aMilli = static_cast<uint16_t>(aMSec % 1000);
}

// ---- 3. Code-built input and list dialogs -----------------------------------------------------

TInputForm LayoutInputForm(const std::string& aCaption, const std::string& aPrompt, int32_t aFontSize,
                           const TInputFormMetrics& aMetrics, const TPoint* aPosition) {
  TInputForm form;
  form.Caption = aCaption;
  form.Prompt = aPrompt;
  form.FontSize = aFontSize;
  // A prompt 100 wide with an edit 21 high gives w = 120, client width max(176, 200) - 6 = 194,
  // buttons at 60 + 31 = 91 and client height 91 + 45 = 136. The minimum of 200 leaves room for
  // both buttons, as Cancel ends at 115 + 75 = 190.
  const int32_t w = CheckedAdd(aMetrics.PromptWidth, 20);
  form.ClientWidth = CheckedSub(std::max(CheckedAdd(w, 56), 200), 6);
  form.Label = {10, 10, w, 40};
  form.Edit = {10, 60, CheckedSub(form.ClientWidth, 20), aMetrics.EditHeight};
  const int32_t buttonTop = CheckedAdd(60, CheckedAdd(aMetrics.EditHeight, 10));
  form.OkButton = {20, buttonTop, 75, 25};
  form.CancelButton = {form.OkButton.Left + form.OkButton.Width + 20, buttonTop, 75, 25};
  form.ClientHeight = CheckedAdd(buttonTop, form.CancelButton.Height + 10 + 10);
  if (aPosition != nullptr) {
    // The position is that of the whole window, so the frame is added before comparing with the
    // screen. With a screen 1920 wide and a form 200 wide, an X of 1800 is pulled back to 1720.
    const int32_t formWidth = CheckedAdd(form.ClientWidth, aMetrics.FrameWidth);
    const int32_t formHeight = CheckedAdd(form.ClientHeight, aMetrics.FrameHeight);
    form.Centred = false;
    form.Position.X = std::min(aPosition->X, CheckedSub(aMetrics.ScreenWidth, formWidth));
    form.Position.Y = std::min(aPosition->Y, CheckedSub(aMetrics.ScreenHeight, formHeight));
  }
  return form;
}

TListForm LayoutListForm(const std::string& aCaption, int32_t aCount) {
  TListForm form;
  form.Caption = aCaption;
  // Up to 5 items give the minimum of 200 and 25 or more the maximum of 600. Ten items give 300,
  // hence a client height of 277, a list 207 high and buttons at 237.
  const int32_t h = std::clamp(CheckedAdd(CheckedMul(aCount, 20), 100), 200, 600);
  form.ClientWidth = 314;
  form.ClientHeight = h - 23;
  form.List = {10, 10, form.ClientWidth - 20, form.ClientHeight - 70};
  form.OkButton = {50, form.ClientHeight - 40, 75, 25};
  form.CancelButton = {form.ClientWidth - 125, form.ClientHeight - 40, 75, 25};
  return form;
}

void ShowInputQuery(const std::string& ACaption, const std::string& APrompt, const std::string& ADefault, bool* pOK,
                    const int32_t* aFontSize, const TPoint* aPosition, const TSetStringProc& aButtonClick,
                    std::string& aText) {
  if (pOK != nullptr) *pOK = true;
  // Stored before the form is shown, since a click reads it from there. An unassigned callback
  // replaces the previous one too, so a query without a callback does not call that of an earlier
  // query.
  StoredButtonClick() = aButtonClick;
  const int32_t fontSize = aFontSize != nullptr ? *aFontSize : 0;

  TCodeBuiltDialogs* dialogs = CodeBuiltDialogs();
  TInputForm form;
  if (dialogs != nullptr) {
    form = LayoutInputForm(ACaption, APrompt, fontSize, dialogs->MeasureInputForm(APrompt, fontSize), aPosition);
  } else {
    form.Caption = ACaption;
    form.Prompt = APrompt;
    form.FontSize = fontSize;
  }
  form.OnButtonClick = [](TDialogButton& aButton, const std::string& aEditText) {
    // Clears the pointer when the handler is left, also by an exception from the callback;
    // otherwise it would keep pointing at a text that may be gone.
    struct TForget {
      ~TForget() { gInputEditText = nullptr; }
    } forget;
    gInputEditText = &aEditText;
    InputButtonClicked(&aButton, aEditText);
  };

  // The dialog edits a local copy, so aText keeps its old value if showing the form throws.
  std::string text = ADefault;
  const TModalResult result = dialogs != nullptr ? dialogs->ShowInputForm(form, text) : PlainInputQuery(form, text);
  aText = text;
  Sleep(50);
  if (pOK != nullptr) *pOK = result == mrOk;
}

bool ShowListSelectDialog(const std::string& ACaption, const TStringList* AList, int32_t& AIndex,
                          TDynBooleans& aSelected, bool bMultiSelect, bool bSelectable) {
  // Returns before the outputs are touched, so aSelected and AIndex keep what the caller put in
  // them.
  if (AList == nullptr || AList->Count() == 0) return false;
  const int32_t count = AList->Count();
  TListForm form = LayoutListForm(ACaption, count);
  for (int32_t i = 0; i < count; ++i) form.Items.push_back((*AList)[i]);
  aSelected.assign(static_cast<std::size_t>(count), 0);
  form.MultiSelect = bMultiSelect;
  // An index outside the list makes the first item current but selects nothing, as PreSelected
  // stays at -1. A valid index sets both.
  if (AIndex < 0 || AIndex >= count) {
    form.ItemIndex = 0;
  } else {
    form.PreSelected = AIndex;
    form.ItemIndex = AIndex;
  }
  if (!bSelectable) {
    form.Selectable = false;
    form.ListFontSize = 12;
    form.ItemIndex = -1;
    if (!bMultiSelect) form.PreSelected = -1;  // a single choice has no selection without a current item
  }

  // The dialog writes to locals, so that Cancel leaves AIndex unchanged and aSelected all false,
  // whatever was written before the form closed.
  TDynBooleans selected(static_cast<std::size_t>(count), 0);
  int32_t itemIndex = form.ItemIndex;
  TCodeBuiltDialogs* dialogs = CodeBuiltDialogs();
  const TModalResult result = dialogs != nullptr ? dialogs->ShowListForm(form, selected, itemIndex)
                                                 : PlainListSelect(form, selected, itemIndex);
  if (result != mrOk) return false;
  // Guarantees one flag per item, even if the UI services returned a vector of another length.
  selected.resize(static_cast<std::size_t>(count), 0);
  aSelected = selected;
  AIndex = itemIndex;
  return true;
}

int32_t SelectItemIndexFromList(const std::string& ACaption, const TStringList* AList, int32_t AIndex,
                                TDynBooleans& aSelected, bool bMultiSelect, bool bSelectable) {
  int32_t index = AIndex;
  // A result of -1 does not always mean Cancel: for a list that is only shown, the plain question
  // reports -1 after OK as well. ShowListSelectDialog tells the two apart.
  return ShowListSelectDialog(ACaption, AList, index, aSelected, bMultiSelect, bSelectable) ? index : -1;
}

bool SelectStringFromList(const std::string& ACaption, const TStringList* AList, std::string& aString,
                          int32_t& AIndex) {
  aString.clear();
  if (AList == nullptr || AList->Count() == 0) return false;
  TDynBooleans selected;
  // AIndex is both the item to start from and the result, so Cancel overwrites the caller's index
  // with -1. The range check after it catches that before the list is read.
  AIndex = SelectItemIndexFromList(ACaption, AList, AIndex, selected, false, true);
  if (AIndex < 0 || AIndex >= AList->Count()) return false;
  aString = (*AList)[AIndex];
  return true;
}

// ---- 4. TZqObject -----------------------------------------------------------------------------

bool TZqObject::Ask_Confirmed(const std::string& sMessage) {
  FBooleanResult = UiServices().AskYesNo("Confirm", sMessage);
  return FBooleanResult;
}

// Unlike Ask_Confirmed, which sets only FBooleanResult, this also sets the global
// AskConfirmedResult.
void TZqObject::Ask_ModalResult_FAskConfirmed(void* /*Sender*/, TModalResult AResult) {
  FBooleanResult = AResult == mrOk;
  AskConfirmedResult = FBooleanResult;
}

// The result starts as false and turns true only once all values are stored; after Cancel the
// stored values stay untouched. With 21 values, entries 0 to 19 are already overwritten when index
// 20 raises the error, and they are not put back. The error is handled here and does not reach the
// caller.
void TZqObject::Event_InputValue(TModalResult AResult, const TDynStrings& AValues) {
  FBooleanResult = false;
  if (AResult != mrOk) return;
  try {
    for (std::size_t i = 0; i < AValues.size(); ++i) {
      if (i >= InputValues.size()) throw ERangeError();
      InputValues[i] = TrimControls(AValues[i]);
    }
    FBooleanResult = true;
  } catch (const ERangeError& e) {
    UiServices().ShowMessage(ErrorMessage(e));
    FBooleanResult = false;
  }
}

bool TZqObject::Input_Password(const std::string& /*ACaption*/, const std::string& /*aPrompt*/,
                               std::string& /*sPassword*/) {
  FBooleanResult = false;
  // Entry 0 is emptied although no question is asked, so a value stored there by an earlier dialog
  // is lost.
  InputValues[0].clear();
  return false;
}

bool TZqObject::Input_Values(const std::string& /*ACaption*/, const TDynStrings& /*aPrompts*/,
                             TDynStrings& /*aValues*/) {
  FBooleanResult = false;
  return false;
}

void TZqObject::InputButtonClick(TDialogButton* Sender) {
  // Outside a running click there is no edit to read, and the callback gets an empty text.
  InputButtonClicked(Sender, gInputEditText != nullptr ? *gInputEditText : std::string());
}

// ---- 5. Start-up and shutdown -----------------------------------------------------------------

void MscUtilityStartup() {
  // Creates the objects that MscUtilityShutdown deletes, so the two calls belong in pairs.
  ZqObject = new TZqObject();
  AdvertisePages = new TStringList();
  AdvertisePages->Clear();
  // The shipped settings name no address: then there is no page, and nothing is ever opened.
  const std::string base = MakerBaseAddress();
  if (!base.empty()) {
    AdvertisePages->Add(base);
    for (const char* page : {"hot_news.html", "Razadav.html", "index_VostridWeb.htm", "index_Tools.htm"})
      AdvertisePages->Add(base + page);
  }
  // Now() counts in days, and 86400000 is the number of milliseconds in one: half a day gives
  // 43200000. The lower limit of 0 is needed because converting a negative double to an unsigned
  // type is undefined.
  const uint64_t nowMSec = static_cast<uint64_t>(std::max(0.0, Now()) * 86400000.0);
  SetRandomSeed(GetTickCount() ^ static_cast<uint32_t>(nowMSec));
  // Has to come after both the seeding and the filling of the list. With a base address there are
  // five entries and the draw gives 0 to 4; with an empty list it gives 0, which is then not a
  // valid index.
  AdvertisePageIndex = RandomValue(AdvertisePages->Count());
}

// Setting the pointers to null makes a second call harmless, as deleting a null pointer does
// nothing. The input texts are emptied as well, since the array itself lives until the program
// ends.
void MscUtilityShutdown() {
  delete ZqObject;
  ZqObject = nullptr;
  delete AdvertisePages;
  AdvertisePages = nullptr;
  for (std::string& value : InputValues) value.clear();
}
