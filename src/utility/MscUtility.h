#pragma once
// MscUtility: the plain routines that reach outside the program, and the small dialogs built in code.
//
// Sections:
//   1. Shell, process and mail: every start goes through the launcher hook (platform/Launcher.h) with
//      an argument list; nothing is ever handed to a shell.
//   2. Colours, memory, random values, ticks and waits (ticks and sleeps through platform/Clock.h).
//   3. Code-built input and list dialogs: the layout is computed here; a person is reached only
//      through the UI services (platform/UiServices.h). UI services that can show the laid-out forms
//      also implement TCodeBuiltDialogs; the others get the plain input and list questions.
//   4. TZqObject, the Yes/No question and the values of input dialogs.
//   5. Module variables and the module's start-up and shutdown.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "math2d/M2dTypeDefine.h"
#include "platform/Graphics.h"
#include "platform/Types.h"

class TStringList;

// ---- 1. Shell, process and mail ---------------------------------------------------------------

// The shell's result codes: above 32 is success.
constexpr int32_t SE_ERR_FNF = 2;       // nothing could be started
constexpr int32_t SE_ERR_NOASSOC = 31;  // a verb we cannot carry out
constexpr int32_t ShellExecuteSuccess = 42;

// Opens aFileName with its default program (verbs "", "open", "edit", "explore"; xdg-open), or, with
// aParameters, starts aFileName as a program with those parameters (split as a command line).
// A relative aFileName is taken in aDirectory when one is given. aHandle and aShowCmd have no
// meaning here. Returns 42 when started, SE_ERR_FNF when nothing started, SE_ERR_NOASSOC for any
// other verb.
int32_t ExecuteFile(void* aHandle, const std::string& aOperation, const std::string& aFileName,
                    const std::string& aParameters, const std::string& aDirectory, int32_t aShowCmd);
// Opens a file or web address with its default program.
void ShellOpenFile(const std::string& aFileName);
void ShellOpenUrl(const std::string& aUrl);

// Splits a command line into arguments by the Windows rules: blanks separate, "..." groups,
// 2n backslashes before a quote give n backslashes and a quote that groups, 2n+1 give n and a
// literal quote; "" inside a group is a literal quote; other backslashes are literal.
std::vector<std::string> SplitCommandLine(const std::string& aCommandLine);

// Runs aProgramFile with aCommandLine (its arguments, without the program's name) and waits for its
// end. True with the exit code (128 + signal after a signal); false with the system's error number
// (2 when none is known) when the program could not be started. A show state outside 0..65535
// raises ERangeError.
bool RunProgramAndWait(const std::string& aProgramFile, const std::string& aCommandLine, int32_t aShowState,
                       uint32_t& aExitCode);

// Runs aCommand with aParameters (split as a command line), standard input empty, and hands what it
// writes to standard output and standard error to aOnOutput as it comes, in chunks of up to 2400
// bytes, until the program has ended. Bytes are passed through unchanged. Nothing is called when the
// program could not be started.
using TConsoleOutputProc = std::function<void(const std::string& aText)>;
void CaptureConsoleOutput(const std::string& aCommand, const std::string& aParameters,
                          const TConsoleOutputProc& aOnOutput);

// Simple MAPI result codes that SendMapiMail returns.
constexpr uint32_t SUCCESS_SUCCESS = 0;
constexpr uint32_t MAPI_USER_ABORT = 1;  // also: no mail program available
constexpr uint32_t MAPI_E_FAILURE = 2;

// Hands one mail to the mail client (xdg-email): the recipient address, the subject, the body (or,
// with only an attachment, "Please see the attached file.") and the attachment. The names and the
// sender have no place on that command line, and the mail client always shows its compose window.
// 0 when handed over, 1 when no mail program is installed (no xdg-email), 2 otherwise (it could not be
// started, or found no mail client to hand the mail to).
uint32_t SendMapiMail(const std::string& aRecipientName, const std::string& aRecipientAddress,
                      const std::string& aSenderName, const std::string& aSenderAddress, const std::string& aSubject,
                      const std::string& aBody, const std::string& aAttachment, bool aShowDialog);
// Opens "mailto:<address>?subject=<subject>&body=<body><CR>" with the mail client. Subject and body are
// percent-encoded, so '&', '?', '#' and '%' stay text. True when the mail client was started.
bool ComposeMailTo(const std::string& aAddress, const std::string& aSubject, const std::string& aBody);

// ---- 2. Colours, memory, random values, ticks and waits ---------------------------------------

// red + green * 256 + blue * 65536.
constexpr TColor MakeColorRGB(uint8_t aRed, uint8_t aGreen, uint8_t aBlue) {
  return static_cast<TColor>(aRed | (aGreen << 8) | (aBlue << 16));
}
// Copies aCount bytes; overlapping blocks are copied correctly. A count of 0 or less copies nothing.
void CopyMemoryBlock(const void* aSource, void* aDest, int32_t aCount);
// An integer from 0 to aRange - 1 of the process-wide generator; 0 when aRange <= 0.
int32_t RandomValue(int32_t aRange);
// Seeds the process-wide generator (the module's start-up seeds it once from the clock).
void SetRandomSeed(uint32_t aSeed);
// Milliseconds of a steady clock, wrapping at 32 bits.
uint32_t GetSystemTickCount();
// Waits aMilliSeconds, letting the UI handle its events every 30 ms. Survives the tick count wrapping.
void WaitMSec(uint32_t aMilliSeconds);
// Splits a millisecond count; ERangeError for a negative count (hours cannot pass 65535 otherwise).
void DecodeMilliSeconds(int32_t aMSec, uint16_t& aHour, uint16_t& aMin, uint16_t& aSec, uint16_t& aMilli);

// ---- 3. Code-built input and list dialogs -----------------------------------------------------

using TModalResult = int32_t;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;

// A button of a code-built dialog, as a click callback sees its Sender: OK has tag 1, Cancel tag 0.
struct TDialogButton {
  std::string ClassName = "TButton";
  std::string Caption;
  int32_t Tag = 0;
};

// A control's place in its form's client area, in pixels.
struct TControlBounds {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
};

// What only the widget toolkit knows when it lays out the input form.
struct TInputFormMetrics {
  int32_t PromptWidth = 0;  // the prompt's width in the form's font
  int32_t EditHeight = 0;   // the height the edit takes in that font
  int32_t FrameWidth = 0;   // form size minus client size
  int32_t FrameHeight = 0;
  int32_t ScreenWidth = 0;
  int32_t ScreenHeight = 0;
};

// The input form, laid out. Label, edit and buttons are in client coordinates; the edit follows
// the form's right edge, the rest stays where it is.
struct TInputForm {
  std::string Caption;
  std::string Prompt;
  int32_t FontSize = 0;  // points; 0 keeps the toolkit's font
  int32_t ClientWidth = 0;
  int32_t ClientHeight = 0;
  TControlBounds Label, Edit, OkButton, CancelButton;
  TDialogButton Ok{"TButton", "OK", 1};
  TDialogButton Cancel{"TButton", "Cancel", 0};
  bool Centred = true;
  TPoint Position{0, 0};  // the form's top-left corner (frame included) when not centred
  // Called with the clicked button and the edit's text before the form closes, for OK and Cancel.
  std::function<void(TDialogButton& aButton, const std::string& aEditText)> OnButtonClick;
};

// The list form, laid out. The list follows all four edges of the form, OK its left and bottom
// edges, Cancel its right and bottom edges.
struct TListForm {
  std::string Caption;
  std::vector<std::string> Items;
  bool MultiSelect = false;
  bool Selectable = true;    // false: the list is only shown (disabled, no current item)
  int32_t ListFontSize = 0;  // points; 0 keeps the toolkit's font
  int32_t PreSelected = -1;  // the item selected when the form opens (-1: none)
  int32_t ItemIndex = 0;     // the current item when the form opens (-1: none)
  int32_t ClientWidth = 0;
  int32_t ClientHeight = 0;
  TControlBounds List, OkButton, CancelButton;
};

// The layout of ShowInputQuery: client width max(PromptWidth + 76, 200) - 6, edit under the
// 40-pixel label, buttons 10 below the edit, client height to 20 below the buttons; placed at
// *aPosition kept on the screen, or centred. Sizes overflowing 32 bits raise EIntOverflow.
TInputForm LayoutInputForm(const std::string& aCaption, const std::string& aPrompt, int32_t aFontSize,
                           const TInputFormMetrics& aMetrics, const TPoint* aPosition);
// The layout of ShowListSelectDialog for aCount items: H = aCount * 20 + 100 within 200..600, client
// 314 by H - 23, list 10 from the edges above the buttons' strip.
TListForm LayoutListForm(const std::string& aCaption, int32_t aCount);

// The toolkit side of the code-built dialogs; UI services that can show them implement it as well.
class TCodeBuiltDialogs {
 public:
  virtual ~TCodeBuiltDialogs() = default;
  virtual TInputFormMetrics MeasureInputForm(const std::string& aPrompt, int32_t aFontSize) = 0;
  // Shows aForm modally. aText comes in as the edit's first text (caret after its end, nothing
  // selected) and goes out as the edit's last text, however the form was closed. Returns mrOk when
  // OK closed it, mrCancel otherwise.
  virtual TModalResult ShowInputForm(const TInputForm& aForm, std::string& aText) = 0;
  // Shows aForm modally. On mrOk, aSelected gets one flag per item and aItemIndex the current item.
  virtual TModalResult ShowListForm(const TListForm& aForm, TDynBooleans& aSelected, int32_t& aItemIndex) = 0;
};

// Asks for one line of text. aText receives the edit's text however the form closed (also after
// Cancel); *pOK (when given) tells whether OK closed it. aFontSize (points) and aPosition are
// optional; aButtonClick, when assigned, is called with the clicked TDialogButton as Sender.
void ShowInputQuery(const std::string& ACaption, const std::string& APrompt, const std::string& ADefault, bool* pOK,
                    const int32_t* aFontSize, const TPoint* aPosition, const TSetStringProc& aButtonClick,
                    std::string& aText);
// Lets a person choose from AList. True when OK closed the dialog: aSelected has one flag per item
// and AIndex the current item. Otherwise aSelected is all false and AIndex unchanged. False at once
// for a missing or empty list.
bool ShowListSelectDialog(const std::string& ACaption, const TStringList* AList, int32_t& AIndex,
                          TDynBooleans& aSelected, bool bMultiSelect, bool bSelectable);
// The chosen index, or -1 when the dialog was not closed with OK.
int32_t SelectItemIndexFromList(const std::string& ACaption, const TStringList* AList, int32_t AIndex,
                                TDynBooleans& aSelected, bool bMultiSelect, bool bSelectable);
// One item of AList: true with aString and AIndex set when an item was chosen; AIndex -1 after
// Cancel. aString is empty unless an item was chosen.
bool SelectStringFromList(const std::string& ACaption, const TStringList* AList, std::string& aString, int32_t& AIndex);

// ---- 4. TZqObject -----------------------------------------------------------------------------

class TZqObject {
 public:
  // A Yes/No confirmation; true for Yes (also kept in FBooleanResult).
  bool Ask_Confirmed(const std::string& sMessage);
  // Keeps whether a dialog closed with mrOk (in FBooleanResult and AskConfirmedResult).
  void Ask_ModalResult_FAskConfirmed(void* Sender, TModalResult AResult);
  // On mrOk stores the values, trimmed of characters below 33, into InputValues from entry 0. More
  // than 20 values: the range error is shown as a message and storing stops with the result false.
  void Event_InputValue(TModalResult AResult, const TDynStrings& AValues);
  // Neither is offered: no dialog is shown, nothing is changed, the result is false.
  bool Input_Password(const std::string& ACaption, const std::string& aPrompt, std::string& sPassword);
  bool Input_Values(const std::string& ACaption, const TDynStrings& aPrompts, TDynStrings& aValues);
  // The click of an input dialog button: calls the stored callback of ShowInputQuery with the button
  // and the edit's text (only for buttons, class name "TButton" in any case).
  void InputButtonClick(TDialogButton* Sender);

  bool FBooleanResult = false;
  void* FTargetControl = nullptr;  // kept for callers; nothing here uses it
  TDynColors FControlItemColors;   // kept for callers; nothing here uses it
};

// ---- 5. Module variables, start-up and shutdown -----------------------------------------------

extern TZqObject* ZqObject;
extern std::array<std::string, 20> InputValues;
extern bool AskConfirmedResult;

// 32 colour constants (red in the low byte).
extern const std::array<TColor, 32> NamedColors;
// The maker's web pages: the base address, then the base address followed by each page name. Empty
// when the program's settings name no base address (the shipped default), so nothing is opened.
extern TStringList* AdvertisePages;
extern int32_t AdvertisePageIndex;
// Where the base address is read: section and key of the program's INI file (beside the program).
constexpr const char* MakerWebSection = "MscUtility";
constexpr const char* MakerWebKey = "MakerBaseAddress";

void MscUtilityStartup();
void MscUtilityShutdown();
