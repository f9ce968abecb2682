// The translator's instance, settings, language listing, the walk over a window, switching and the
// language menus. The developer tools are in MscLanguageTranslateTools.cpp.
// Tests: tests/gui/LanguageTranslaterTest.cpp tests/gui/LanguageFoldersTest.cpp tests/app/MainFormLanguageTest.cpp
#include "gui/MscLanguageTranslate.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QListWidget>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>
#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "gui/RadioGroup.h"
#include "gui/ToolkitLanguage.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/ProcessInfo.h"
#include "platform/SysUtils.h"
#include "utility/CrsFileManage.h"
#include "utility/WinFileManage.h"

// Switches a window's visible texts to the words of a language file and builds the menus that
// choose among such files. A switch opens the file, loads the messages and the toolkit's words,
// then reads the section named after the form's class and walks the form's object tree, matching
// object names to keys. The same walk runs the other way to collect keys or write English texts,
// so one set of rules decides what is translatable. The open file pointer is shared state: it
// marks a switch or scan in progress, and the walk does nothing without it. Paths must be
// registered before settings are loaded, and settings before the first switch.
TMscLanguageTranslater* MscLanguageTranslater = nullptr;

// ============================================================================ component kinds

namespace {

// The rows of the walk, in table order; the first row that matches decides.
enum TComponentRow : uint8_t {
  // Static text, speed button and panel have no Qt class of their own here: an object reaches
  // those rows only through its "vclKind" property.
  crMenu,  // main menu, popup menu
  crMenuItem,
  crLabel,
  crStaticText,
  crButton,
  crSpeedButton,
  crRadioGroup,
  crGroupBox,
  crToolBar,  // control bar, tool bar
  crToolButton,
  crPanel,
  crCheckBox,  // check box, radio button
  crHintOnly,  // exactly "TListBox", "TCheckListBox" or "TTreeView"
  crOther
};

// The row of a Qt class. Exact-class rows never match a class derived from them, so a control that
// names an unknown kind of its own (vclKind) never lands in them.
TComponentRow RowOfQtClass(const QObject* o, bool aExactRowAllowed) {
  // qobject_cast also accepts derived classes, so the order counts: TRadioGroup is asked before
  // QGroupBox, or a radio group built on a group box would lose the translation of its items.
  if (qobject_cast<const QMenuBar*>(o) != nullptr || qobject_cast<const QMenu*>(o) != nullptr) return crMenu;
  if (qobject_cast<const QAction*>(o) != nullptr) return crMenuItem;
  if (qobject_cast<const QLabel*>(o) != nullptr) return crLabel;
  if (qobject_cast<const QPushButton*>(o) != nullptr) return crButton;
  if (qobject_cast<const TRadioGroup*>(o) != nullptr) return crRadioGroup;
  if (qobject_cast<const QGroupBox*>(o) != nullptr) return crGroupBox;
  if (qobject_cast<const QToolBar*>(o) != nullptr) return crToolBar;
  if (qobject_cast<const QToolButton*>(o) != nullptr) return crToolButton;
  if (qobject_cast<const QCheckBox*>(o) != nullptr || qobject_cast<const QRadioButton*>(o) != nullptr)
    return crCheckBox;
  // A QListWidget whose "vclKind" is not in the table arrives here with aExactRowAllowed false,
  // falls through to crOther, and its hint is neither written nor changed.
  if (aExactRowAllowed &&
      (qobject_cast<const QListWidget*>(o) != nullptr || qobject_cast<const QTreeView*>(o) != nullptr))
    return crHintOnly;
  return crOther;
}

// The "vclKind" property outranks the Qt class. A QLabel marked "TStaticText" gets crStaticText
// and is handled even with an empty caption; without the mark it is a crLabel and is skipped when
// empty.
TComponentRow RowOf(const QObject* o) {
  const QVariant kind = o->property("vclKind");
  if (!kind.isValid()) return RowOfQtClass(o, true);
  struct TKindRow {
    const char* Kind;
    TComponentRow Row;
  };
  static const TKindRow kKinds[] = {
      {"TMainMenu", crMenu},
      {"TPopupMenu", crMenu},
      {"TMenuItem", crMenuItem},
      {"TLabel", crLabel},
      {"TStaticText", crStaticText},
      {"TButton", crButton},
      {"TSpeedButton", crSpeedButton},
      {"TRadioGroup", crRadioGroup},
      {"TGroupBox", crGroupBox},
      {"TControlBar", crToolBar},
      {"TToolBar", crToolBar},
      {"TToolButton", crToolButton},
      {"TPanel", crPanel},
      {"TCheckBox", crCheckBox},
      {"TRadioButton", crCheckBox},
      {"TListBox", crHintOnly},
      {"TCheckListBox", crHintOnly},
      {"TTreeView", crHintOnly},
  };
  const std::string name = kind.toString().toStdString();
  for (const TKindRow& k : kKinds)
    if (SameText(name, k.Kind)) return k.Row;
  return RowOfQtClass(o, false);
}

// A component's name. A submenu carries its name on the menu rather than on the item that opens it.
std::string ComponentName(const QObject* o) {
  // The object's own name wins. The menu's name is borrowed only when the submenu's parent is
  // itself a menu or menu bar, and an empty result tells the walk that there is no key for this
  // component.
  std::string name = o->objectName().toStdString();
  if (!name.empty()) return name;
  if (const auto* item = qobject_cast<const QAction*>(o)) {
    const QMenu* sub = item->menu();
    if (sub != nullptr && (qobject_cast<const QMenu*>(sub->parent()) != nullptr ||
                           qobject_cast<const QMenuBar*>(sub->parent()) != nullptr))
      return sub->objectName().toStdString();
  }
  return name;
}

// Separators read "-", as menu captions do in language files.
std::string CaptionOf(const QObject* o) {
  // QAbstractButton covers push, tool, check and radio buttons alike. Whatever is none of these
  // classes, such as a panel, keeps its caption in the dynamic property "caption", which reads as
  // empty when it is absent.
  if (const auto* a = qobject_cast<const QAction*>(o)) return a->isSeparator() ? "-" : a->text().toStdString();
  if (const auto* l = qobject_cast<const QLabel*>(o)) return l->text().toStdString();
  if (const auto* b = qobject_cast<const QAbstractButton*>(o)) return b->text().toStdString();
  if (const auto* g = qobject_cast<const QGroupBox*>(o)) return g->title().toStdString();
  return o->property("caption").toString().toStdString();
}

// Tests the classes in the same order as CaptionOf, so a text goes back to the place it was read
// from. The last branch writes only a property that already exists, so no object gains a caption
// here.
void SetCaption(QObject* o, const std::string& aText) {
  const QString text = QString::fromStdString(aText);
  if (auto* a = qobject_cast<QAction*>(o))
    a->setText(text);
  else if (auto* l = qobject_cast<QLabel*>(o))
    l->setText(text);
  else if (auto* b = qobject_cast<QAbstractButton*>(o))
    b->setText(text);
  else if (auto* g = qobject_cast<QGroupBox*>(o))
    g->setTitle(text);
  else if (o->property("caption").isValid())
    o->setProperty("caption", text);
}

std::string HintOf(const QObject* o) {
  if (const auto* w = qobject_cast<const QWidget*>(o)) return w->toolTip().toStdString();
  return {};
}

// Actions are not widgets and are left alone. The status tip follows only where one was set
// before, so a widget that shows nothing in the status bar stays that way.
void SetHint(QObject* o, const std::string& aText) {
  auto* w = qobject_cast<QWidget*>(o);
  if (w == nullptr) return;
  const QString text = QString::fromStdString(aText);
  // The hint shows both as the tool tip and in the status bar.
  if (!w->statusTip().isEmpty()) w->setStatusTip(text);
  w->setToolTip(text);
}

// The window that hosts a menu item: up through the menus to the widget that owns the top menu.
QWidget* HostFormOf(QObject* aItem) {
  // Menus are passed over because a QMenu is a window of its own: window() on it would give the
  // popup instead of the form.
  for (QObject* p = aItem->parent(); p != nullptr; p = p->parent()) {
    auto* w = qobject_cast<QWidget*>(p);
    if (w != nullptr && qobject_cast<QMenu*>(w) == nullptr) return w->window();
  }
  return nullptr;
}

bool IsLanguageFileExt(const std::string& aFileName) {
  const std::string ext = ExtractFileExt(aFileName);
  return SameText(ext, ".lang") || SameText(ext, ".default");
}

// Restores a form's Enabled state when it leaves scope, also when an error passes.
class TEnabledScope {
 public:
  // Scopes may nest: a click on a language item disables the form and SwitchLanguage does so
  // again. The inner scope then restores "disabled" and the outer one the state from before the
  // click. The form must outlive the scope.
  explicit TEnabledScope(QWidget* aForm) : FForm(aForm), FWas(aForm->isEnabled()) { FForm->setEnabled(false); }
  ~TEnabledScope() { FForm->setEnabled(FWas); }
  TEnabledScope(const TEnabledScope&) = delete;
  TEnabledScope& operator=(const TEnabledScope&) = delete;

 private:
  QWidget* FForm;
  bool FWas;
};

// Stops the recursion of WalkMenuItem should a menu contain itself through its submenus; depths 0
// to 64 are still visited.
constexpr int32_t kMaxMenuDepth = 64;

}  // namespace

// ============================================================================ instance and settings

TMscLanguageTranslater::TMscLanguageTranslater() = default;

TMscLanguageTranslater::~TMscLanguageTranslater() {
  // The stored program record is refreshed, so a new version resets the language only at its first run.
  try {
    // Needs the file manager to be alive still, so this object has to go first. The catch is
    // required because an exception leaving a destructor ends the program.
    if (WinFileManager != nullptr)
      WinFileManager->WriteRegExeInfo(FProjectName, WinFileManager->GetTRegExeInfo(FProjectName));
  } catch (const std::exception&) {
  }
}

// The order matters: the program's path gives mApplicationPath, which LanguageRoot needs to find
// the default English file. The values set here are also the fallbacks LoadIniSettings keeps when
// a stored path is missing or gone.
void TMscLanguageTranslater::RegisterUnitName() {
  FUnitFileName = UnitName;
  RegisterUnitFileName(FUnitFileName);
  FProjectName = ExecutableFileName();
  mApplicationName = ChangeFileExt(ExtractFileName(FProjectName), "");
  mApplicationPath = IncludeTrailingPathDelimiter(ExtractFilePath(FProjectName));
  FDefaultEngFile = FindDefaultEnglishFile();
  FActLangFile = FDefaultEngFile;
  FLastLangFile = FDefaultEngFile;
  FLastUnitFilePath = mApplicationPath;
}

std::string TMscLanguageTranslater::SettingsFileName() { return ProgramSettingsFileName(); }

void TMscLanguageTranslater::LoadIniSettings() {
  try {
    const std::unique_ptr<TIniFile> ini = ReadProgramSettings();
    if (!ini) return;
    const std::string last = ini->ReadString(IniSection, "FLastLangFile", FLastLangFile);
    // A remembered file that has since been deleted is ignored. If the present value does not
    // exist either, the default English path is taken, whether or not that file is there;
    // SwitchLanguage checks again before opening it.
    if (FileExists(last)) FLastLangFile = last;
    if (!FileExists(FLastLangFile)) FLastLangFile = FDefaultEngFile;
    FActLangFile = FLastLangFile;
    const std::string unitPath = ini->ReadString(IniSection, "FLastUnitFilePath", FLastUnitFilePath);
    if (DirectoryExists(unitPath)) FLastUnitFilePath = IncludeTrailingPathDelimiter(unitPath);
  } catch (const std::exception&) {
    // Unreadable settings leave the defaults.
  }
}

void TMscLanguageTranslater::SaveIniSettings() {
  try {
    TIniFile ini(SettingsFileName());
    // Empty values are not written, so an earlier stored path is not overwritten with nothing.
    if (!FLastLangFile.empty()) ini.WriteString(IniSection, "FLastLangFile", FLastLangFile);
    if (!FLastUnitFilePath.empty()) ini.WriteString(IniSection, "FLastUnitFilePath", FLastUnitFilePath);
    ini.UpdateFile();
  } catch (const std::exception&) {
    // A settings folder that cannot be written must not keep the program from closing.
  }
}

// The menu items hold indexes into FLanguages. With the list empty every such index is out of
// range, so a click on a language item does nothing until the list is filled again.
void TMscLanguageTranslater::ReleaseObjects() {
  FLanguages.Clear();
  FTranslateFunctions.clear();
  FComponentNames.Clear();
}

std::string TMscLanguageTranslater::LanguageRoot() {
  // Beside the program when that folder can be written, otherwise in the user's own folder. Either
  // way the call tries to create the folder, so merely asking for the root has an effect on disk.
  if (WinFileManager == nullptr || WinFileManager->ApplicationRootWritable()) {
    const std::string root = mApplicationPath + "Languages/";
    ForceDirectories(root);  // a folder that cannot be made shows as an empty language list
    return root;
  }
  const std::string root = IncludeTrailingPathDelimiter(WinFileManager->UserAppRoot()) + "Languages/";
  WinFileManager->CreateDirEx(root);
  return root;
}

// Without a file manager the answer is false, in step with LanguageRoot, which then also takes the
// program's folder.
bool TMscLanguageTranslater::ShippedApart() const {
  return WinFileManager != nullptr && !WinFileManager->ApplicationRootWritable();
}

bool TMscLanguageTranslater::InReadOnlyShippedFolder(const std::string& aFile) const {
  // ShippedApart is asked first: where the program's folder can be written, no language file
  // counts as read-only, not even one that lies in the shipped folder.
  return ShippedApart() && IncludeTrailingPathDelimiter(ExtractFilePath(aFile)) == ShippedLanguageRoot();
}

std::string TMscLanguageTranslater::FindDefaultEnglishFile() {
  const std::string own = LanguageRoot() + DefaultEnglishName;
  // The user's copy goes before the shipped file. When neither exists the result is still the path
  // in the writable root, so a caller must not take the returned path as proof of a file.
  if (FileExists(own) || !ShippedApart()) return own;
  const std::string shipped = ShippedLanguageRoot() + DefaultEnglishName;
  return FileExists(shipped) ? shipped : own;
}

std::string TMscLanguageTranslater::WritableLanguageFile(const std::string& aFile) {
  // Copy on first write: a file in the read-only folder is copied to the language root under the
  // same name and the copy is used from then on. A copy already there is kept, as it may hold
  // changes. An empty result means the copy failed and there is nothing to write to.
  if (!InReadOnlyShippedFolder(aFile)) return aFile;
  const std::string copy = LanguageRoot() + ExtractFileName(aFile);
  if (!FileExists(copy) && !CopyLanguageFile(aFile, copy)) return {};
  return copy;
}

bool TMscLanguageTranslater::CopyLanguageFile(const std::string& aFrom, const std::string& aTo) {
  if (WinFileManager == nullptr) return false;
  try {
    return WinFileManager->CopyFile_API(aFrom, aTo);
  } catch (const ERangeError&) {
    return false;  // the source could not be opened or the copy created
  }
}

void TMscLanguageTranslater::ListLanguageFile(const std::string& aFile) {
  const std::string name = ExtractFileName(aFile);
  // Replaces the entry in its place, and appends new names, because menu items carry indexes into
  // this list. Removing and adding again would shift the entries behind it and make existing items
  // open the wrong language.
  for (int32_t i = 0; i < FLanguages.Count(); ++i)
    if (ExtractFileName(FLanguages[i]) == name) {
      FLanguages.Put(i, aFile);
      return;
    }
  FLanguages.Add(aFile);
}

// A probe that has been set replaces the real check entirely, in both directions.
bool TMscLanguageTranslater::Debugging() const { return FDebuggerProbe ? FDebuggerProbe() : DebuggerAttached(); }

// ============================================================================ listing

bool TMscLanguageTranslater::GetLanguageFiles(const std::string& langRoot, TStringList& LanguageFiles) {
  // Returns before the list is cleared, so with no such folder the caller's list keeps its
  // content.
  if (!DirectoryExists(langRoot) || CrsFileManager == nullptr) return false;
  TStringList all;
  CrsFileManager->GetFilesInDirectory(langRoot, &all, true, 0);
  LanguageFiles.Clear();
  for (int32_t i = 0; i < all.Count(); ++i) {
    const std::string& f = all[i];
    // Backups of translated files carry "Bkup@" and are never offered.
    if (IsLanguageFileExt(f) && f.find(".bak") == std::string::npos && f.find("Bkup@") == std::string::npos)
      LanguageFiles.Add(f);
  }
  return LanguageFiles.Count() > 0;
}

bool TMscLanguageTranslater::GetLanguageFiles(TStringList& LanguageFiles) {
  const std::string root = LanguageRoot();
  if (!ShippedApart()) return GetLanguageFiles(root, LanguageFiles);
  const std::string shipped = ShippedLanguageRoot();
  if (!DirectoryExists(root) && !DirectoryExists(shipped)) return false;
  TStringList own, theirs;
  // The results are ignored on purpose: one of the two folders may be missing or empty, and its
  // list then simply stays empty.
  GetLanguageFiles(root, own);
  GetLanguageFiles(shipped, theirs);
  std::vector<std::string> files;
  for (int32_t i = 0; i < own.Count(); ++i) files.push_back(own[i]);
  // The user's file hides a shipped one of the same name. With "French.lang" in the user's folder,
  // and "French.lang" and "German.lang" shipped, the result is the user's French and the shipped
  // German.
  for (int32_t i = 0; i < theirs.Count(); ++i) {
    const std::string name = ExtractFileName(theirs[i]);
    if (std::none_of(files.begin(), files.end(), [&](const std::string& f) { return ExtractFileName(f) == name; }))
      files.push_back(theirs[i]);
  }
  // Sorts by bare file name, since whole paths would group the languages by folder instead of
  // mixing both sources.
  std::stable_sort(files.begin(), files.end(),
                   [](const std::string& a, const std::string& b) { return ExtractFileName(a) < ExtractFileName(b); });
  LanguageFiles.Clear();
  for (const std::string& f : files) LanguageFiles.Add(f);
  return LanguageFiles.Count() > 0;
}

void TMscLanguageTranslater::FillLanguagesWhenEmpty() {
  // A filled list is not read from disk again, which keeps the indexes held by menu items valid.
  if (FLanguages.Count() == 0) GetLanguageFiles(FLanguages);
}

// ============================================================================ the walk

void TMscLanguageTranslater::ApplyComponentText(QObject* aComponent) { Walk(aComponent, wmApply); }

void TMscLanguageTranslater::ScanComponentText(QObject* aComponent) {
  // Collecting only gathers the keys in FComponentNames; writing puts the texts into the open file
  // under FActSectionName.
  Walk(aComponent, FAddToComponentNames ? wmCollect : wmWrite);
}

// The one place where the walk's modes part. When applying, aText is replaced by the file's text
// or stays as it is; in the other modes aText is only read.
void TMscLanguageTranslater::ExchangeText(const std::string& aKey, std::string& aText, TWalkMode aMode) {
  if (aMode == wmApply) {
    aText = ActText(aKey, aText);
    return;
  }
  // Trailing spaces go first, because menu captions are padded with them when a language is
  // applied and the padding must not end up in the file.
  const std::string text = TrimRightSpaces(aText);
  if (aKey.empty() || text.empty()) return;
  if (aMode == wmCollect)
    FComponentNames.Add(aKey);
  else
    WriteChangedValue(FActSectionName, aKey, text);
}

void TMscLanguageTranslater::WriteChangedValue(const std::string& aSection, const std::string& aKey,
                                               const std::string& aValue) {
  // Every write replaces the whole file: a regenerated file mostly holds its values already.
  const char* const kAbsent = "\x01";
  // The marker as default tells a missing key from one that holds an empty value: with "" as
  // default, an empty text for a missing key would look unchanged and never be written.
  if (FActIniFile->ReadString(aSection, aKey, kAbsent) != aValue) FActIniFile->WriteString(aSection, aKey, aValue);
}

std::string TMscLanguageTranslater::MessageText(const std::string& aKey, const std::string& aEnglish) const {
  // Keys are stored in upper case, so the lookup ignores case. A missing or empty entry gives the
  // English text.
  const auto it = FMessageTexts.find(UpperCase(aKey));
  if (it == FMessageTexts.end() || it->second.empty()) return aEnglish;
  // The translation must have the same conversions in the same order, or the arguments would be
  // formatted with the wrong types. For "File %s has %d lines", a translation with %d before %s is
  // refused and the English is shown.
  return FormatConversions(it->second) == FormatConversions(aEnglish) ? it->second : aEnglish;
}

// Lists the conversions as written, flags and widths included: "%d of %5.2f, 100%%" gives "%d" and
// "%5.2f". Two texts can take the same arguments when their lists are equal.
std::vector<std::string> TMscLanguageTranslater::FormatConversions(const std::string& aText) {
  std::vector<std::string> conversions;
  for (size_t i = 0; i < aText.size(); ++i) {
    if (aText[i] != '%') continue;
    size_t end = i + 1;
    while (end < aText.size() && std::strchr("0123456789:-.*", aText[end]) != nullptr) ++end;
    // Only two percent signs side by side are a literal; "%5%" still counts as a conversion.
    if (end < aText.size() && aText[end] == '%' && end == i + 1) {
      i = end;  // "%%"
      continue;
    }
    // The character after the flags is taken whatever it is: "50% done" yields "% ". For a lone
    // "%" at the end, substr stops at the end of the text and yields "%".
    conversions.push_back(aText.substr(i, end + 1 - i));
    i = end;
  }
  return conversions;
}

std::string TMscLanguageTranslater::ActText(const std::string& aKey, const std::string& aDefault) const {
  // An entry with an empty value counts as found and empties the text, unlike in MessageText; only
  // a missing key keeps the default.
  const auto it = FActTexts.find(UpperCase(aKey));
  return it == FActTexts.end() ? aDefault : it->second;
}

void TMscLanguageTranslater::Walk(QObject* aComponent, TWalkMode aMode) {
  // Applying takes its texts from FActTexts, yet it too needs the file to be open, since the
  // pointer shows that a switch is under way.
  if (FActIniFile == nullptr || aComponent == nullptr) return;
  const std::string name = ComponentName(aComponent);
  // Returns before the children are reached, so everything below such a part is skipped as well.
  if (name.rfind("qt_", 0) == 0) return;  // the toolkit's own parts
  const bool named = !name.empty();
  const TComponentRow row = RowOf(aComponent);
  const bool apply = aMode == wmApply;

  const auto caption = [&] {
    std::string text = CaptionOf(aComponent);
    ExchangeText(name, text, aMode);
    if (apply) SetCaption(aComponent, text);
  };
  // The hint's key is the name with "Hint" added: "btnOK" looks up its caption as "btnOK" and its
  // tool tip as "btnOKHint".
  const auto hint = [&] {
    std::string text = HintOf(aComponent);
    ExchangeText(name + "Hint", text, aMode);
    if (apply) SetHint(aComponent, text);
  };

  switch (row) {
    case crMenu:
      if (const auto* menu = qobject_cast<QWidget*>(aComponent))
        for (QAction* item : menu->actions()) WalkMenuItem(item, aMode, 0);
      break;
    case crMenuItem:
      WalkMenuItem(qobject_cast<QAction*>(aComponent), aMode, 0);
      return;  // sub-items go through their menu
    case crLabel:
    case crGroupBox:
      // A label or group box that is empty at the time of the walk stays empty, even if the file
      // has an entry for it.
      if (named && !CaptionOf(aComponent).empty()) caption();
      break;
    case crStaticText:
      if (named) caption();
      break;
    case crButton:
      if (named) {
        caption();
        hint();
      }
      break;
    case crSpeedButton:
      if (named) {
        // The generator keeps a speed button's key even while its caption is empty.
        if (aMode == wmCollect)
          FComponentNames.Add(name);
        else
          caption();
        hint();
      }
      break;
    case crRadioGroup:
      if (named) {
        caption();
        auto* group = qobject_cast<TRadioGroup*>(aComponent);
        // The keys count the buttons from 0, as in "rgModeItems0" and "rgModeItems1" for a group
        // named "rgMode". The order of the buttons is thus part of the language file: a button
        // inserted in the middle shifts the keys of those after it.
        for (int i = 0; group != nullptr && i < group->Count(); ++i) {
          std::string text = group->Button(i)->text().toStdString();
          ExchangeText(name + "Items" + std::to_string(i), text, aMode);
          if (apply) group->Button(i)->setText(QString::fromStdString(text));
        }
      }
      break;
    case crToolButton:
      if (named) {
        // A tool button's caption is neither written nor replaced. The items of its drop-down menu
        // are handled here because that menu need not be a child of the button.
        hint();
        const auto* button = qobject_cast<QToolButton*>(aComponent);
        if (const QMenu* dropDown = button != nullptr ? button->menu() : nullptr)
          for (QAction* item : dropDown->actions()) WalkMenuItem(item, aMode, 0);
      }
      break;
    case crPanel:
      // Panels that show a caption get it back at a switch, as the generator writes it.
      if (named) caption();
      break;
    case crCheckBox:
      // Without a caption the hint is passed over too, unlike for buttons.
      if (named && !CaptionOf(aComponent).empty()) {
        caption();
        hint();
      }
      break;
    case crHintOnly:
      if (named) hint();
      break;
    case crToolBar:
    case crOther: break;
  }
  // The window owns every component: whatever a row did, everything below it is reached.
  const QObjectList children = aComponent->children();
  // Dialogs owned by the form are among its children, so their components are looked up in this
  // form's section as well.
  for (QObject* child : children) Walk(child, aMode);
}

void TMscLanguageTranslater::WalkMenuItem(QAction* aItem, TWalkMode aMode, int32_t aDepth) {
  if (aItem == nullptr || aDepth > kMaxMenuDepth) return;
  const std::string name = ComponentName(aItem);
  const std::string caption = CaptionOf(aItem);
  if (aMode == wmApply) {
    // An item without a name, and a separator, stay as they are together with their sub-items.
    if (name.empty() || caption == "-") return;
    // An item can be visited more than once in a walk, through its menu's list and again as a
    // child object, and once more at each later switch. Trimming before padding keeps the caption
    // from growing each time.
    const std::string value = TrimRightSpaces(ActText(name, caption));
    aItem->setText(QString::fromStdString(value == "-" ? value : value + std::string(MenuCaptionPadding, ' ')));
  } else if (!name.empty() && !caption.empty() && caption != "-") {
    // Here an unnamed item is only left out itself; its sub-items are still scanned, while
    // applying stops at it.
    std::string text = caption;
    ExchangeText(name, text, aMode);
  }
  if (const QMenu* sub = aItem->menu())
    for (QAction* item : sub->actions()) WalkMenuItem(item, aMode, aDepth + 1);
}

std::string TMscLanguageTranslater::TrimRightSpaces(const std::string& aText) {
  // Only spaces are cut, not tabs. "Open  " has its last other character at index 3 and becomes
  // "Open"; a text of nothing but spaces comes back unchanged.
  const std::size_t last = aText.find_last_not_of(' ');
  if (last == std::string::npos) return aText;
  return aText.substr(0, last + 1);
}

// ============================================================================ switching

namespace {

// Closes the language file a switch reads and forgets its texts, however the switch ends.
struct TCloseLanguageFile {
  // The texts must be emptied along with the file: ApplySection adds with emplace, which keeps an
  // existing key, so leftovers of one form would win over the next form's own words.
  std::unique_ptr<TIniFile>& File;
  std::unordered_map<std::string, std::string>& Texts;
  ~TCloseLanguageFile() {
    File.reset();
    Texts.clear();
  }
};

}  // namespace

void TMscLanguageTranslater::SwitchLanguage(QWidget* aForm, const std::string& langFile,
                                            bool aExecuteOutLanguageSwitchFunc) {
  if (aForm == nullptr) return;
  std::string file = langFile;
  if (!FileExists(file)) {
    // Once: the last language instead; nothing when that is gone too.
    if (!FileExists(FLastLangFile)) return;
    file = FLastLangFile;
    aExecuteOutLanguageSwitchFunc = true;
  }
  FActLangFile = file;
  FLastLangFile = file;
  FActIniFile = std::make_unique<TIniFile>(file);
  const TCloseLanguageFile closeFile{FActIniFile, FActTexts};
  // Declared after closeFile and therefore destroyed before it: the form is enabled again first,
  // then the file is closed.
  TEnabledScope disabled(aForm);
  FActFormClassName = aForm->objectName().toStdString();
  // The section is the class name from Qt's meta object. A form class without Q_OBJECT would
  // report its base class and share that section.
  FActSectionName = aForm->metaObject()->className();
  // Remembered so that TranslateForm can give forms made later the same language.
  FSwitchedLangFile = file;
  // The messages stay for the boxes shown until the next switch.
  FMessageTexts.clear();
  TStringList values;
  FActIniFile->ReadSectionValues(MessagesSection, values);
  for (int32_t i = 0; i < values.Count(); ++i)
    FMessageTexts.emplace(UpperCase(values.Names(i)), values.ValueFromIndex(i));
  std::unordered_map<std::string, std::string> toolkitWords;
  FActIniFile->ReadSectionValues(ToolkitSection, values);
  for (int32_t i = 0; i < values.Count(); ++i)
    toolkitWords.emplace(UpperCase(values.Names(i)), values.ValueFromIndex(i));
  SwitchToolkitLanguage(FActIniFile->ReadString(ApplicationSection, LocaleKey, ""), toolkitWords);
  ApplySection(aForm);
  // These run while the file is open and the form disabled, so a TranslateForm called from one of
  // them returns at once. The switch event below is sent regardless of the flag.
  if (aExecuteOutLanguageSwitchFunc)
    for (const TTranslateNotifyEvent& f : FTranslateFunctions)
      if (f) f(this);
  if (FOnLanguageSwitch) FOnLanguageSwitch(this, file);
}

// Expects an open file, FActSectionName set and FActTexts empty. If a key occurs twice in the
// section, the first one counts.
void TMscLanguageTranslater::ApplySection(QWidget* aForm) {
  TStringList values;
  FActIniFile->ReadSectionValues(FActSectionName, values);
  for (int32_t i = 0; i < values.Count(); ++i) FActTexts.emplace(UpperCase(values.Names(i)), values.ValueFromIndex(i));
  // The main window's title carries the program's name and version.
  if (qobject_cast<QMainWindow*>(aForm) == nullptr) {
    const std::string title = aForm->windowTitle().toStdString();
    aForm->setWindowTitle(QString::fromStdString(ActText(FormCaptionKey, title)));
  }
  ApplyComponentText(aForm);
}

void TMscLanguageTranslater::TranslateForm(QWidget* aForm) {
  // While a switch or the generator holds a file, a form made meanwhile keeps its own texts: the
  // generator writes them as the English.
  if (aForm == nullptr || FActIniFile != nullptr || FSwitchedLangFile.empty()) return;
  try {
    // Only the form's own section is applied here; messages, toolkit words and notifications stay
    // as the last switch left them. Before the first switch the form keeps the texts it was made
    // with.
    if (!FileExists(FSwitchedLangFile)) return;
    FActIniFile = std::make_unique<TIniFile>(FSwitchedLangFile);
    const TCloseLanguageFile closeFile{FActIniFile, FActTexts};
    FActSectionName = aForm->metaObject()->className();
    // A language without the form's section leaves it as made: a switch would pad its menu items.
    if (!FActIniFile->SectionExists(FActSectionName)) return;
    ApplySection(aForm);
  } catch (const std::exception&) {
    // A language file that cannot be read leaves the form in its own words.
  }
}

void TMscLanguageTranslater::SwitchToolkitLanguage(const std::string& aLocale,
                                                   const std::unordered_map<std::string, std::string>& aWords) {
  // Our own words for what Qt's translations lack come anew with every switch (the file may have
  // changed); Qt's translations do not hold them, so the order of the two does not matter.
  FToolkitWords.reset();  // a translator leaves the application as it ends
  if (!aLocale.empty() && QCoreApplication::instance() != nullptr) {
    FToolkitWords = MakeToolkitTextTranslator(aWords);
    if (FToolkitWords != nullptr) QCoreApplication::installTranslator(FToolkitWords.get());
  }
  // Going from "de" to "de" keeps the loaded translation. If loading failed the last time there is
  // no translator, so the same locale is tried again.
  if (aLocale == FToolkitLocale && (FToolkitTranslator != nullptr || aLocale.empty())) return;
  FToolkitLocale = aLocale;
  FToolkitTranslator.reset();
  // Dates, numbers and sizes the toolkit writes (the file dialogs' lists) follow the language too.
  QLocale::setDefault(aLocale.empty() ? QLocale::system() : QLocale(QString::fromStdString(aLocale)));
  // An empty locale ends here with the system's formats and no Qt translation installed.
  if (aLocale.empty() || QCoreApplication::instance() == nullptr) return;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QLocale(QString::fromStdString(aLocale)), "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return;
  QCoreApplication::installTranslator(translator.get());
  // installTranslator does not take ownership. The pointer stays the same through the move, and
  // the member keeps the translator alive for as long as the application uses it.
  FToolkitTranslator = std::move(translator);
}

void TMscLanguageTranslater::ScanAndSaveFormComponentsText(QWidget* aForm, bool aAddToMainMenu, bool scanAndSaveAll) {
  if (aForm == nullptr) return;
  // The menu is added before the switch that follows, so its "Languages" item is part of the walk
  // and can be translated too.
  if (aAddToMainMenu || Debugging()) AddLanguageMenuItem(aForm);
  ScanAndSaveFormComponentsText_Common(aForm, scanAndSaveAll);
}

void TMscLanguageTranslater::ScanAndSaveFormComponentsText_Common(QWidget* aForm, bool scanAndSaveAll) {
  if (aForm == nullptr) return;
  FillLanguagesWhenEmpty();
  // English has to be written before the switch below: afterwards the form would show the chosen
  // language, and those words would be saved as the English ones.
  if (scanAndSaveAll && Debugging()) WriteDefaultEnglishLanguageFile(aForm);
  // The first run of a newer version starts in English.
  if (WinFileManager != nullptr && WinFileManager->NewerThanRegisteredVersion(FProjectName))
    FLastLangFile = FDefaultEngFile;
  SwitchLanguage(aForm, FLastLangFile, true);
}

void TMscLanguageTranslater::ScanAndSaveFormComponentsText00(QWidget* aForm, QMenu* aHostMenu) {
  AddLanguageMenuItem_TPopUpMenu(aHostMenu);
  ScanAndSaveFormComponentsText_Common(aForm, true);
}

void TMscLanguageTranslater::ScanAndSaveFormComponentsText01(QWidget* aForm, QAction* aHostMenuItem) {
  // The host item gets its language items first, so the switch at the end of the common part
  // already covers them.
  AddLanguageMenuItem_TMenuItem(aHostMenuItem);
  ScanAndSaveFormComponentsText_Common(aForm, true);
}

void TMscLanguageTranslater::ScanAndSaveFormComponentsText02(QWidget* aForm,
                                                             const TLanguageSwitchEvent& pOnWriteDefaultEngLangFile,
                                                             const TLanguageSwitchEvent& pOnLanguageSwitch,
                                                             bool scanAndSaveAll) {
  // Both handlers must be in place before the common part, which may write the English file and
  // switches the language at once. They replace earlier ones, and no language menu is added here.
  FOnWriteDefaultEnglishLanguageFile = pOnWriteDefaultEngLangFile;
  FOnLanguageSwitch = pOnLanguageSwitch;
  ScanAndSaveFormComponentsText_Common(aForm, scanAndSaveAll);
}

void TMscLanguageTranslater::AddTranslateFunction(const TTranslateNotifyEvent& pFunction) {
  // Functions run in the order they were added, from the next switch on; adding one does not call
  // it.
  FTranslateFunctions.push_back(pFunction);
}

// ============================================================================ menus

QAction* TMscLanguageTranslater::NewMenuItem(QMenu* aMenu, const std::string& aName, const std::string& aCaption,
                                             int32_t aTag) {
  auto* item = new QAction(QString::fromStdString(aCaption), aMenu);
  item->setObjectName(QString::fromStdString(aName));
  // For language items the data is the index that LanguageMenuItemClick reads back. The counter
  // below never goes back, which keeps generated names apart across several menus.
  item->setData(aTag);
  if (aCaption == "-") item->setSeparator(true);
  aMenu->addAction(item);
  ++FIncItemNum;
  return item;
}

void TMscLanguageTranslater::AddLanguageItems(QMenu* aMenu, int32_t k, const std::string& aSeparatorPrefix) {
  FillLanguagesWhenEmpty();
  for (int32_t i = 0; i < FLanguages.Count(); ++i) {
    if (!IsLanguageFileExt(FLanguages[i])) continue;
    const std::string fileName = ExtractFileName(FLanguages[i]);
    // Dots and spaces are dropped because the name serves as a key in language files: "Old
    // English.lang" with the counter at 7 becomes "OldEnglishlang_7".
    std::string bare;
    for (char c : fileName)
      if (c != '.' && c != ' ') bare += c;
    // The tag is the position in FLanguages, not the number of items made, so a skipped entry does
    // not shift the ones after it.
    QAction* item = NewMenuItem(aMenu, Format("%s_%d", {bare, FIncItemNum}), ChangeFileExt(fileName, ""), i);
    QObject::connect(item, &QAction::triggered, item, [item] {
      if (MscLanguageTranslater != nullptr) MscLanguageTranslater->LanguageMenuItemClick(item);
    });
    ++k;
  }
  // Decided once, as the menu is built: a debugger attached later does not bring the tools into an
  // existing menu.
  if (!Debugging()) return;
  using THandler = void (TMscLanguageTranslater::*)(QObject*);
  struct TTool {
    const char* Name;  // "" for a separator
    const char* Caption;
    THandler Handler;
  };
  static const TTool kTools[] = {
      {"", "-", nullptr},
      {"UpdateLang_%d", "Update Language", &TMscLanguageTranslater::UpdateLanguageMenuClick},
      {"TranslateLang_%d", "Translate Language", &TMscLanguageTranslater::TranslateLanguageMenuClick},
      {"", "-", nullptr},
      {"GetSystemPageCode_%d", "Get Current Language", &TMscLanguageTranslater::GetCurrentLanguageMenuClick},
      {"DeleteEnglishDefault_%d", "Delete Default English Language File",
       &TMscLanguageTranslater::DeleteDefaultEnglishMenuClick},
  };
  for (const TTool& tool : kTools) {
    // Separators get a unique name too: prefix "MainForm", k 4 and counter 9 give
    // "MainFormQelLanguage4_9".
    const std::string name = tool.Handler == nullptr ? aSeparatorPrefix + Format("QelLanguage%d_%d", {k, FIncItemNum})
                                                     : Format(tool.Name, {FIncItemNum});
    QAction* item = NewMenuItem(aMenu, name, tool.Caption, k);
    if (tool.Handler != nullptr)
      QObject::connect(item, &QAction::triggered, item, [item, handler = tool.Handler] {
        if (MscLanguageTranslater != nullptr) (MscLanguageTranslater->*handler)(item);
      });
    ++k;
  }
}

void TMscLanguageTranslater::AddLanguageMenuItem(QWidget* aForm) {
  auto* window = qobject_cast<QMainWindow*>(aForm);
  // menuWidget() is asked because QMainWindow's menuBar() would create an empty bar for a window
  // that has none.
  auto* bar = window != nullptr ? qobject_cast<QMenuBar*>(window->menuWidget()) : nullptr;
  if (bar == nullptr) return;  // no main menu, no "Languages" item
  auto* languages = new QMenu("Languages", bar);
  languages->menuAction()->setObjectName("QelLanguage_0");
  languages->menuAction()->setData(0);
  bar->addMenu(languages);
  AddLanguageItems(languages, 1, aForm->objectName().toStdString());
}

void TMscLanguageTranslater::AddLanguageMenuItem_TMenuItem(QAction* aHostMenuItem) {
  if (aHostMenuItem == nullptr) return;
  QMenu* host = aHostMenuItem->menu();
  if (host == nullptr) {
    // The new menu hangs under the widget that owns the item, which is how HostFormOf later finds
    // the form from a clicked language.
    host = new QMenu(qobject_cast<QWidget*>(aHostMenuItem->parent()));
    aHostMenuItem->setMenu(host);
  }
  AddLanguageItems(host, 0, "");
}

void TMscLanguageTranslater::AddLanguageMenuItem_TPopUpMenu(QMenu* aHostMenu) {
  if (aHostMenu == nullptr) return;
  // The menu needs a form among its parents; otherwise a click on a language finds no window to
  // switch and does nothing.
  AddLanguageItems(aHostMenu, 0, "");
}

void TMscLanguageTranslater::LanguageMenuItemClick(QObject* Sender) {
  auto* item = qobject_cast<QAction*>(Sender);
  if (item == nullptr) return;
  QWidget* form = HostFormOf(item);
  bool ok = false;
  const int32_t tag = item->data().toInt(&ok);
  // Ends quietly when the item has no form, its data is no number, or the index no longer fits the
  // list.
  if (form == nullptr || !ok || tag < 0 || tag >= FLanguages.Count()) return;
  TEnabledScope disabled(form);
  SwitchLanguage(form, FLanguages[tag], true);
}

// ============================================================================ module

void MscLanguageTranslateStartup() { MscLanguageTranslater = TMscLanguageTranslater::Create(); }

void MscLanguageTranslateShutdown() {
  if (MscLanguageTranslater != nullptr) MscLanguageTranslater->Free();
}
