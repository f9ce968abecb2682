#pragma once
// Module MscLanguageTranslate: the interface translator TMscLanguageTranslater, reached through the one
// shared instance MscLanguageTranslater. It switches the visible texts of a window (captions, hints,
// item texts) between language files, fills language menus, and, for the developer, writes the default
// English file from a live window and keeps translated files in step with it.
//
// Language files are INI files: those shipped beside the program in its "Languages" folder, read where
// they lie, and those the program writes (the developer tools) in LanguageRoot, which is that same folder
// when the program's folder can be written and the per-user one otherwise, as in an installed program.
// A file of the per-user folder stands for a shipped one of its name. One section per form class (the window's
// Qt class name, e.g. "TMainForm") keyed by component name (objectName): "<name>" for a caption,
// "<name>Hint" for a hint (the tool tip), "<name>Items<i>" for a radio group's items, "Form.Caption"
// for the window's own title. Menu captions are shown with nine trailing blanks. The "Application"
// section's "Locale" (en, zh_TW) names the language of the toolkit's own texts, the standard buttons of
// message boxes and the file dialogs: Qt's translations of that locale are loaded with the file.
//
// The walk over a window visits every QObject below it, as the window owns every component. Each one
// is sorted into one row of a fixed table by its kind: the dynamic property "vclKind" (a class name
// such as "TSpeedButton", "TPanel", "TStaticText", "TListBox") when set, else its Qt class (QMenuBar,
// QMenu, QAction, QLabel, QPushButton, TRadioGroup, QGroupBox, QToolBar, QToolButton, QCheckBox,
// QRadioButton, QListWidget, QTreeView). Objects named "qt_..." are the toolkit's own and are skipped.
//
// Sources: MscLanguageTranslate.cpp (instance, settings, listing, the walk, switching, menus) and
// MscLanguageTranslateTools.cpp (the generator, the file tools, the code page and the tool menus).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/StringList.h"
#include "utility/ServiceTemplate.h"

class QAction;
class QMenu;
class QObject;
class QTranslator;
class QWidget;
class TIniFile;

// A text the program shows in a box, a question, a prompt or a dialog caption: its key in the language
// files' "Messages" section and its English text, which may hold Format conversions (%s, %d, ...).
struct TMessageText {
  const char* Key;
  const char* English;
};

// (Sender, full path of the language file).
using TLanguageSwitchEvent = std::function<void(void* Sender, const std::string& LanguageFn)>;
using TTranslateNotifyEvent = std::function<void(void* Sender)>;

class TMscLanguageTranslater;
extern TMscLanguageTranslater* MscLanguageTranslater;

class TMscLanguageTranslater : public TService<TMscLanguageTranslater, &MscLanguageTranslater> {
  RV_SERVICE(TMscLanguageTranslater, MscLanguageTranslater)

 public:
  static constexpr const char* UnitName = "MscLanguageTranslate";
  static constexpr const char* IniSection = "TMscLanguageTranslater";
  static constexpr const char* DefaultEnglishName = "English.Default";
  static constexpr const char* ChineseSeedName = "Traditional Chinese.lang";
  static constexpr const char* FormCaptionKey = "Form.Caption";
  static constexpr int32_t MenuCaptionPadding = 9;
  static constexpr const char* MessagesSection = "Messages";
  // The toolkit's texts its own translations lack (gui/ToolkitLanguage.h).
  static constexpr const char* ToolkitSection = "Toolkit";
  static constexpr const char* ApplicationSection = "Application";
  static constexpr const char* LocaleKey = "Locale";
  // The default English file's locale.
  static constexpr const char* DefaultLocale = "en";

  // ---- properties
  const std::string& ApplicationName() const { return mApplicationName; }
  const std::string& ApplicationPath() const { return mApplicationPath; }
  const std::string& LanguageFile() const { return FLastLangFile; }
  const std::string& ActLanguageFile() const { return FActLangFile; }
  const std::string& LastUnitFilePath() const { return FLastUnitFilePath; }
  const std::string& DefaultLanguageFile() const { return FDefaultEngFile; }
  bool AddLanguageToMainMenu() const { return FAddLanguageToMainMenu; }
  void SetAddLanguageToMainMenu(bool aValue) { FAddLanguageToMainMenu = aValue; }
  TStringList& Languages() { return FLanguages; }
  const TLanguageSwitchEvent& OnLanguageSwitch() const { return FOnLanguageSwitch; }
  void SetOnLanguageSwitch(TLanguageSwitchEvent aEvent) { FOnLanguageSwitch = std::move(aEvent); }
  const TLanguageSwitchEvent& OnWriteDefaultEnglishLanguageFile() const { return FOnWriteDefaultEnglishLanguageFile; }
  void SetOnWriteDefaultEnglishLanguageFile(TLanguageSwitchEvent aEvent) {
    FOnWriteDefaultEnglishLanguageFile = std::move(aEvent);
  }
  // The language folder the program writes to ("Languages/" beside the program, or in the per-user
  // folder when the program's folder cannot be written); created when missing.
  std::string LanguageRoot();
  // The languages shipped beside the program: "Languages/" in the program's folder, never created nor
  // written when that folder cannot be written.
  std::string ShippedLanguageRoot() const { return mApplicationPath + "Languages/"; }

  // Whether a debugger is attached; the developer items and the generator depend on it. Tests set it.
  void SetDebuggerProbe(std::function<bool()> aProbe) { FDebuggerProbe = std::move(aProbe); }
  bool Debugging() const;

  // ---- switching
  // Applies langFile to aForm. A missing file falls back once to LanguageFile(); nothing happens when
  // that is missing too. The application's main window (a QMainWindow) keeps its title.
  void SwitchLanguage(QWidget* aForm, const std::string& langFile, bool aExecuteOutLanguageSwitchFunc);
  // Gives aForm, a form made after the switch (a dialog), the texts of its section (its class's name) in
  // the language switched to last, as a switch gives the window its own. Nothing before any switch, for
  // a language whose file has no such section, or while the generator writes a form's English.
  void TranslateForm(QWidget* aForm);
  // Start-up entry of a window: the main-menu item (when asked or under a debugger), then the common part.
  void ScanAndSaveFormComponentsText(QWidget* aForm, bool aAddToMainMenu, bool scanAndSaveAll);
  // Fills the language list, regenerates the default file (scanAndSaveAll under a debugger), resets to
  // English for a newer program version, then switches the window to LanguageFile().
  void ScanAndSaveFormComponentsText_Common(QWidget* aForm, bool scanAndSaveAll);
  void ScanAndSaveFormComponentsText00(QWidget* aForm, QMenu* aHostMenu);
  void ScanAndSaveFormComponentsText01(QWidget* aForm, QAction* aHostMenuItem);
  void ScanAndSaveFormComponentsText02(QWidget* aForm, const TLanguageSwitchEvent& pOnWriteDefaultEngLangFile,
                                       const TLanguageSwitchEvent& pOnLanguageSwitch, bool scanAndSaveAll);
  // Called in registration order after each switch made with aExecuteOutLanguageSwitchFunc.
  void AddTranslateFunction(const TTranslateNotifyEvent& pFunction);

  // ---- messages
  // The program's messages, which the generator writes into the default English file's "Messages"
  // section after them the gui's own (GuiMessages, gui/GuiMessages.h; keys no longer among either go),
  // and the translations take from it.
  void SetMessages(std::vector<TMessageText> aMessages) { FMessages = std::move(aMessages); }
  const std::vector<TMessageText>& Messages() const { return FMessages; }
  // aKey's text in the language switched to last; aEnglish where its file has none, or has one whose
  // conversions differ from aEnglish's (a translation never breaks the Format it goes through).
  std::string MessageText(const std::string& aKey, const std::string& aEnglish) const;
  // The locale of the toolkit's texts since the last switch ("" before any, or for a file naming none).
  const std::string& ToolkitLocale() const { return FToolkitLocale; }
  // The Format conversions of a text in order, as written ("%s", "%d", "%.1f"); "%%" is none.
  static std::vector<std::string> FormatConversions(const std::string& aText);

  // ---- listing: full paths of the ".lang" and ".default" files of langRoot (extension case ignored)
  // whose path holds neither ".bak" nor "Bkup@" (case regarded). False, list untouched, when the folder
  // is missing; otherwise whether one was found.
  bool GetLanguageFiles(const std::string& langRoot, TStringList& LanguageFiles);
  // The same over LanguageRoot and the shipped folder together, in order of file name: a file of
  // LanguageRoot hides a shipped one of its name. False, list untouched, when neither folder exists.
  bool GetLanguageFiles(TStringList& LanguageFiles);

  // ---- menus: one item per language file (named "<file name without '.' and blanks>_<n>"), and under a
  // debugger the developer tools. Calling a builder twice appends a second set.
  void AddLanguageMenuItem(QWidget* aForm);
  void AddLanguageMenuItem_TMenuItem(QAction* aHostMenuItem);
  void AddLanguageMenuItem_TPopUpMenu(QMenu* aHostMenu);
  // Switches the window that hosts the clicked language item.
  void LanguageMenuItemClick(QObject* Sender);

  // ---- the walks (each does nothing unless a language file is open)
  void ApplyComponentText(QObject* aComponent);
  // Writes (or, in collect mode, collects) the keys of aComponent and everything below it.
  void ScanComponentText(QObject* aComponent);

  // ---- developer tools
  // Writes the default English file from aForm into LanguageRoot (starting from the shipped one there is
  // none there yet): stale keys of its section go, every text is written, then the same for each of the
  // gui's own dialogs (GuiForms, gui/GuiForms.h), "Traditional Chinese.lang" is seeded from it when no
  // folder has one. The file is left read-only.
  void WriteDefaultEnglishLanguageFile(QWidget* aForm);
  // Brings oldFile (a translation) in line with newFile: vanished sections and keys go, new keys come
  // with newFile's text; UpdatedNum counts the keys added. Both files are left read-only. A shipped
  // oldFile of a read-only program folder is brought in line in its per-user copy; a shipped newFile
  // there is only read.
  void UpdateLanguageFile(const std::string& newFile, const std::string& oldFile, int32_t& UpdatedNum);
  // Translates every value of LangFile word by word through the "Translation" section of DataBaseFile,
  // after copying LangFile to a "Bkup@<time>" backup; TranslatedNum counts the lines changed. A shipped
  // LangFile of a read-only program folder is translated in its per-user copy.
  // The name keeps its long-standing spelling.
  void TranslageLanguageFile(const std::string& DataBaseFile, const std::string& LangFile, int32_t& TranslatedNum);
  // The name of the system's OEM code page (aCode receives the number).
  std::string GetSystemCodePage(int32_t& aCode);
  // Where the code page comes from; the default reads the locale's character set: UTF-8 gives 65001,
  // anything else 0.
  void SetCodePageProvider(std::function<int32_t()> aProvider) { FCodePageProvider = std::move(aProvider); }
  static std::string CodePageName(int32_t aCode);
  void UpdateLanguageMenuClick(QObject* Sender);
  void TranslateLanguageMenuClick(QObject* Sender);
  void GetCurrentLanguageMenuClick(QObject* Sender);
  void DeleteDefaultEnglishMenuClick(QObject* Sender);

  // Trailing blanks (character 32) removed; a text of blanks only, and "", come back unchanged.
  static std::string TrimRightSpaces(const std::string& aText);

 private:
  enum TWalkMode : uint8_t { wmApply, wmWrite, wmCollect };

  TMscLanguageTranslater();
  ~TMscLanguageTranslater();
  void CreateObjects() {}
  // Registers the module name and sets the initial values.
  void RegisterUnitName();
  void LoadIniSettings();
  void SaveIniSettings();
  void ReleaseObjects();
  std::string SettingsFileName();

  // With the file open: aForm's section (FActSectionName) read and applied to it, its title included
  // unless it is a main window.
  void ApplySection(QWidget* aForm);
  // With the default file open: aForm's section written from it, its stale keys removed.
  void WriteFormSection(QWidget* aForm);
  void Walk(QObject* aComponent, TWalkMode aMode);
  void WalkMenuItem(QAction* aItem, TWalkMode aMode, int32_t aDepth);
  // One text of a component: read into aText (apply), or written or collected (scan).
  void ExchangeText(const std::string& aKey, std::string& aText, TWalkMode aMode);
  void WriteChangedValue(const std::string& aSection, const std::string& aKey, const std::string& aValue);
  // The text of aKey in the switched-to section, from the snapshot taken at the switch; aDefault when
  // the section lacks it.
  std::string ActText(const std::string& aKey, const std::string& aDefault) const;
  // Appends the language items (and the tools under a debugger) to aMenu; k counts the items created.
  void AddLanguageItems(QMenu* aMenu, int32_t k, const std::string& aSeparatorPrefix);
  QAction* NewMenuItem(QMenu* aMenu, const std::string& aName, const std::string& aCaption, int32_t aTag);
  void FillLanguagesWhenEmpty();
  // Loads Qt's own translations for aLocale in place of those loaded before; none for "" or a locale
  // whose translations are not installed, so that Qt's texts stay English. aWords, the language file's
  // "Toolkit" section, answer before them the texts Qt's translations lack.
  void SwitchToolkitLanguage(const std::string& aLocale, const std::unordered_map<std::string, std::string>& aWords);
  // Whether the shipped folder is one the program must not write (the program's folder is read-only),
  // and whether aFile lies in it.
  bool ShippedApart() const;
  bool InReadOnlyShippedFolder(const std::string& aFile) const;
  // The default English file: LanguageRoot's, else the shipped one, else where the generator makes it.
  std::string FindDefaultEnglishFile();
  // A file the tools are about to change: a shipped file of a read-only folder is copied into
  // LanguageRoot first (unless a file of its name is there already), and that copy is changed instead.
  // "" where that copy cannot be made: the tools then change nothing.
  std::string WritableLanguageFile(const std::string& aFile);
  // The file service's copy, true when it is whole; false, never a raise, where it cannot be made.
  static bool CopyLanguageFile(const std::string& aFrom, const std::string& aTo);
  // Puts aFile in the language list in place of an entry of the same file name, or at the end.
  void ListLanguageFile(const std::string& aFile);

  std::string FProjectName;
  std::string mApplicationName;
  std::string mApplicationPath;
  std::string FActFormClassName;
  std::string FActSectionName;
  std::unique_ptr<TIniFile> FActIniFile;
  // The section's texts read once per switch (upper-cased key -> value): the file is not parsed again
  // for each of the window's components.
  std::unordered_map<std::string, std::string> FActTexts;
  bool FAddLanguageToMainMenu = true;
  TStringList FLanguages;
  std::string FDefaultEngFile;
  std::string FActLangFile;
  std::string FLastLangFile;
  std::string FLastUnitFilePath;
  // The file of the last switch, whose sections the forms made after it take ("" before any).
  std::string FSwitchedLangFile;
  std::vector<TTranslateNotifyEvent> FTranslateFunctions;
  std::vector<TMessageText> FMessages;
  // The "Messages" section of the language switched to last (upper-cased key -> text).
  std::unordered_map<std::string, std::string> FMessageTexts;
  std::string FToolkitLocale;
  std::unique_ptr<QTranslator> FToolkitTranslator;
  std::unique_ptr<QTranslator> FToolkitWords;
  bool FAddToComponentNames = false;
  TStringList FComponentNames;
  TLanguageSwitchEvent FOnLanguageSwitch;
  TLanguageSwitchEvent FOnWriteDefaultEnglishLanguageFile;
  int32_t FIncItemNum = 0;
  std::function<bool()> FDebuggerProbe;
  std::function<int32_t()> FCodePageProvider;
};

void MscLanguageTranslateStartup();
void MscLanguageTranslateShutdown();
