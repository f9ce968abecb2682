// The translator's developer tools: the default English file written from a live window, the update of
// a translated file from it, the word-by-word translation through a database, the code page and the
// four tool menu items.
// Tests: tests/gui/LanguageToolsTest.cpp
#include <langinfo.h>
#include <unistd.h>

#include <QAction>
#include <QDateTime>
#include <QLocale>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "gui/GuiForms.h"
#include "gui/GuiMessages.h"
#include "gui/MscLanguageTranslate.h"
#include "gui/ToolkitLanguage.h"
#include "platform/AtomicFile.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "utility/CrsFileManage.h"
#include "utility/WinFileManage.h"

namespace {

// Without a WinFileManager the attributes stay as they are, and the caller gets no sign of it.
void SetReadOnly(const std::string& aFileName, bool aReadOnly) {
  if (WinFileManager != nullptr) WinFileManager->SetFileAttrs(aFileName, aReadOnly ? faReadOnly : faNotReadOnly);
}

// Compares without regard to case, so "open" in a translated file and "Open" in the default file
// are the same key.
bool ContainsText(const TStringList& aList, const std::string& aText) {
  for (int32_t i = 0; i < aList.Count(); ++i)
    if (SameText(aList[i], aText)) return true;
  return false;
}

// "key=value" lines of a section, split at the first '='; a line without a value is dropped.
std::vector<std::pair<std::string, std::string>> SectionPairs(TIniFile& aIni, const std::string& aSection) {
  TStringList lines;
  aIni.ReadSectionValues(aSection, lines);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int32_t i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    const std::size_t eq = line.find('=');
    // A key with an empty value, such as "Hint=", therefore counts as absent: UpdateLanguageFile
    // does not copy it, and removes it from a translation that still has it.
    if (eq == std::string::npos || eq + 1 == line.size()) continue;
    // Only the first '=' separates, so "Label1=a=b" gives the key "Label1" and the value "a=b".
    pairs.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return pairs;
}

// The current date and time in the user's format, made fit for a file name.
std::string BackupStamp() {
  const TDateTime now = Now();
  // A TDateTime counts days from 30 December 1899, the time of day being the fraction, and
  // 86400000 is the milliseconds of a day: 1.5 gives noon on 31 December 1899.
  const QDateTime at = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(static_cast<qint64>(now * 86400000.0));
  std::string stamp = QLocale::system().toString(at, QLocale::ShortFormat).toStdString();
  // A slash left in the stamp would be read as a folder separator in the backup's path. "1/2/25
  // 3:04" becomes "1_2_25_3_04".
  for (char& c : stamp)
    if (c == '/' || c == ' ' || c == ':') c = '_';
  return stamp;
}

// nl_langinfo answers for the locale the process has in force, so the result depends on the locale
// having been set from the environment beforehand.
int32_t LocaleCodePage() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (SameText(codeset, "UTF-8") || SameText(codeset, "utf8")) ? 65001 : 0;
}

}  // namespace

// ============================================================================ generator

void TMscLanguageTranslater::WriteDefaultEnglishLanguageFile(QWidget* aForm) {
  if (aForm == nullptr) return;
  const std::string file = WritableLanguageFile(FindDefaultEnglishFile());
  if (file.empty()) return;
  // Set before closeFile exists, because its destructor takes the name of the file to lock from
  // this field.
  FDefaultEngFile = file;
  SetReadOnly(FDefaultEngFile, false);
  // The handler runs while the file is writable and before it is opened here.
  if (FOnWriteDefaultEnglishLanguageFile) FOnWriteDefaultEnglishLanguageFile(this, FDefaultEngFile);
  if (FileExists(FDefaultEngFile)) ListLanguageFile(FDefaultEngFile);
  // Runs on every way out from here, an exception included. The INI object goes first and the file
  // is made read-only after it. Clearing FActIniFile also ends the state in which TranslateForm
  // holds back.
  struct TCloseFile {
    TMscLanguageTranslater& T;
    ~TCloseFile() {
      T.FActIniFile.reset();
      SetReadOnly(T.FDefaultEngFile, true);
    }
  } closeFile{*this};
  FActIniFile = std::make_unique<TIniFile>(FDefaultEngFile);
  WriteChangedValue(ApplicationSection, "ExeName", mApplicationName);
  WriteChangedValue(ApplicationSection, LocaleKey, DefaultLocale);
  WriteFormSection(aForm);
  // The gui's dialogs as they are made, before any language reaches them (TranslateForm waits while the
  // file is open).
  for (const TFormMaker& make : GuiForms()) {
    // Each dialog lives for one turn of the loop and is destroyed before the next is made.
    const std::unique_ptr<QWidget> form = make();
    WriteFormSection(form.get());
  }

  // The program's messages and the gui's own: keys no longer among them go, each text is written.
  std::vector<TMessageText> messages = FMessages;
  // The gui's messages come last, so for a key found in both lists its text is the one written
  // later. Both iterators must belong to one lasting container, as GuiMessages() is called twice.
  messages.insert(messages.end(), GuiMessages().begin(), GuiMessages().end());
  TStringList messageKeys;
  FActIniFile->ReadSection(MessagesSection, messageKeys);
  // messageKeys is a copy taken before the loop, so deleting keys from the file does not shift the
  // index.
  for (int32_t i = 0; i < messageKeys.Count(); ++i)
    if (std::none_of(messages.begin(), messages.end(),
                     [&](const TMessageText& m) { return SameText(m.Key, messageKeys[i]); }))
      FActIniFile->DeleteKey(MessagesSection, messageKeys[i]);
  for (const TMessageText& m : messages) WriteChangedValue(MessagesSection, m.Key, m.English);
  // The toolkit's texts its translations lack, in English here, to be translated by hand.
  for (const TToolkitText& t : ToolkitTexts()) WriteChangedValue(ToolkitSection, t.Key, t.Source);

  const std::string seed = LanguageRoot() + ChineseSeedName;
  // Where the program's folder is read-only and ships a Chinese file, no seed is made: an English
  // copy in LanguageRoot would hide the shipped translation of the same name.
  const bool shippedSeed = ShippedApart() && FileExists(ShippedLanguageRoot() + ChineseSeedName);
  // A seed that cannot be made is not listed; the default file stands whole all the same.
  if (FileExists(seed) || (!shippedSeed && CopyLanguageFile(FDefaultEngFile, seed))) ListLanguageFile(seed);
}

// Walks the form twice: first only to collect the key names its components use, so that stale keys
// can be deleted, then to write the texts. FActIniFile must be open and aForm not null.
void TMscLanguageTranslater::WriteFormSection(QWidget* aForm) {
  FActFormClassName = aForm->objectName().toStdString();
  // The section goes by class, not by object name. Two forms of one class would share it, and the
  // second would delete the keys it does not have itself.
  FActSectionName = aForm->metaObject()->className();

  // Keys of components that are gone.
  FComponentNames.Clear();
  // While this is set, ScanComponentText gathers names into FComponentNames instead of writing to
  // the file.
  FAddToComponentNames = true;
  // A walk that throws must not leave the flag set, or the next scan would collect where it should
  // write.
  try {
    ScanComponentText(aForm);
  } catch (...) {
    FAddToComponentNames = false;
    throw;
  }
  FAddToComponentNames = false;
  // The title's key stays where it is rather than moving to the end at every run.
  FComponentNames.Add(FormCaptionKey);
  TStringList keys;
  FActIniFile->ReadSection(FActSectionName, keys);
  for (int32_t i = 0; i < keys.Count(); ++i)
    if (!ContainsText(FComponentNames, keys[i])) FActIniFile->DeleteKey(FActSectionName, keys[i]);
  FComponentNames.Clear();

  WriteChangedValue(FActSectionName, FormCaptionKey, TrimRightSpaces(aForm->windowTitle().toStdString()));
  // The flag is off again, so this second walk writes.
  ScanComponentText(aForm);
}

// ============================================================================ file tools

void TMscLanguageTranslater::UpdateLanguageFile(const std::string& newFile, const std::string& oldFile,
                                                int32_t& UpdatedNum) {
  // Cleared before the early returns, so a call that does nothing reports 0.
  UpdatedNum = 0;
  if (!FileExists(newFile) || !FileExists(oldFile)) return;
  const std::string target = WritableLanguageFile(oldFile);
  if (target.empty()) return;
  // What is only read keeps its attributes where the program must not write.
  const bool newShipped = InReadOnlyShippedFolder(newFile);
  if (!newShipped) SetReadOnly(newFile, false);
  SetReadOnly(target, false);
  // Declared before the two INI objects and so destroyed after them: both are closed by the time
  // the files are made read-only. It holds references, so newFile and target must outlive it.
  struct TLeaveReadOnly {
    const std::string &A, &B;
    bool AShipped;
    ~TLeaveReadOnly() {
      if (!AShipped) SetReadOnly(A, true);
      SetReadOnly(B, true);
    }
  } leave{newFile, target, newShipped};
  TIniFile newIni(newFile);
  TIniFile oldIni(target);
  TStringList newSections, oldSections;
  newIni.ReadSections(newSections);
  oldIni.ReadSections(oldSections);
  // Both section lists are copies read before any change, so erasing a section does not disturb
  // the loop.
  for (int32_t s = 0; s < oldSections.Count(); ++s) {
    const std::string& section = oldSections[s];
    if (!ContainsText(newSections, section)) {
      oldIni.EraseSection(section);
      continue;
    }
    // Suppose the new file has Open and Save, the old one open and Print. Print is deleted, Save
    // is added with the new file's text, open keeps its translation, and UpdatedNum grows by 1.
    const auto pairs = SectionPairs(newIni, section);
    TStringList oldKeys;
    oldIni.ReadSection(section, oldKeys);
    for (int32_t k = 0; k < oldKeys.Count(); ++k) {
      bool kept = false;
      for (const auto& [key, value] : pairs) kept = kept || SameText(key, oldKeys[k]);
      if (!kept) oldIni.DeleteKey(section, oldKeys[k]);
    }
    for (const auto& [key, value] : pairs) {
      // A key already there keeps its value even when the new file's text for it has changed; only
      // missing keys are filled in.
      if (ContainsText(oldKeys, key)) continue;
      ++UpdatedNum;
      oldIni.WriteString(section, key, value);
    }
  }
  // Sections the translation lacked are copied whole, each key with a value counting as one added.
  // oldSections still holds the names read at the start.
  for (int32_t s = 0; s < newSections.Count(); ++s) {
    if (ContainsText(oldSections, newSections[s])) continue;
    for (const auto& [key, value] : SectionPairs(newIni, newSections[s])) {
      ++UpdatedNum;
      oldIni.WriteString(newSections[s], key, value);
    }
  }
}

void TMscLanguageTranslater::TranslageLanguageFile(const std::string& DataBaseFile, const std::string& LangFile,
                                                   int32_t& TranslatedNum) {
  TranslatedNum = 0;
  // The file service is required because it makes the backup, and nothing is translated without
  // one.
  if (!FileExists(DataBaseFile) || !FileExists(LangFile) || WinFileManager == nullptr) return;
  const std::string written = WritableLanguageFile(LangFile);
  if (written.empty()) return;
  // Two runs within one stamp must not overwrite the first backup, which holds the untranslated text.
  const std::string stampName = written + "Bkup@" + BackupStamp();
  // The first try has the plain stamped name, the second ends in "_2", the third in "_3".
  const auto backupOf = [&](int n) { return n == 1 ? stampName : stampName + "_" + std::to_string(n); };
  int number = 0;
  const int fd = CreateFreeFile(backupOf, 0666, number);
  if (fd < 0) return;
  // Only the reserved name is needed; the copy below fills the file.
  close(fd);
  const std::string backup = backupOf(number);
  // A copy that throws and one that returns false are treated alike: the reserved file is deleted
  // and the language file keeps its text.
  bool copied = false;
  try {
    copied = WinFileManager->CopyFile_API(written, backup);
  } catch (const std::exception&) {
  }
  if (!copied) {
    DeleteFile(backup);
    return;
  }
  SetReadOnly(written, false);
  std::string source;
  if (!ReadWholeFile(backup, source)) return;

  // The database read once; keys compare without regard to case, the first of equal keys wins.
  std::unordered_map<std::string, std::string> words;
  {
    TIniFile db(DataBaseFile);
    TStringList lines;
    db.ReadSectionValues("Translation", lines);
    for (int32_t i = 0; i < lines.Count(); ++i) words.try_emplace(LowerCase(lines.Names(i)), lines.ValueFromIndex(i));
  }
  // One CRLF anywhere makes every line end in CRLF, so mixed endings come out uniform. The last
  // line gets a break even if it had none.
  const std::string lineBreak = source.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  std::string target;
  target.reserve(source.size() * 2);
  int32_t count = 0;
  std::size_t start = 0;
  while (start < source.size()) {
    std::size_t end = source.find('\n', start);
    // A last line without a break ends at the end of the text; start then passes the size and the
    // loop stops.
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(start, end - start);
    start = end + 1;
    // Left in place, the '\r' would stick to the last word and keep it from being found in the
    // database.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t eq = line.find('=');
    // Section headers, empty lines and lines without '=' are copied as they are.
    if (line.empty() || line[0] == '[' || eq == std::string::npos) {
      target += line + lineBreak;
      continue;
    }
    const std::string value = line.substr(eq + 1);
    std::string translated;
    bool anyWord = false;
    std::size_t from = 0;
    // Splits at single blanks and puts one after every word. With "open" listed as "Ouvrir", "Open
    // File" becomes "Ouvrir  File ": the empty word between the two blanks keeps the gap. A value
    // already ending in a blank does not gain another, since the empty rest ends the loop.
    while (true) {
      const std::size_t blank = value.find(' ', from);
      const std::string word = value.substr(from, blank == std::string::npos ? std::string::npos : blank - from);
      if (blank == std::string::npos && word.empty()) break;
      // Words are looked up with their punctuation, so "File..." does not find "file", and a
      // database key containing a blank is never matched.
      const auto hit = word.empty() ? words.end() : words.find(LowerCase(word));
      translated += (hit != words.end() ? hit->second : word) + " ";
      anyWord = true;
      if (blank == std::string::npos) break;
      from = blank + 1;
    }
    // Only an empty value gets here, as even a single blank counts as a word.
    if (!anyWord) {
      target += line + lineBreak;
      continue;
    }
    target += line.substr(0, eq) + "=" + translated + lineBreak;
    // Every line with a non-empty value counts, whether or not one of its words was found.
    ++count;
  }
  // The language file's text is first touched here, when the whole new text stands in memory.
  AtomicWriteFile(written, target.data(), target.size());
  TranslatedNum = count;
}

// ============================================================================ code page

std::string TMscLanguageTranslater::CodePageName(int32_t aCode) {
  struct TCodePage {
    int32_t Code;
    const char* Text;
  };
  static const TCodePage kPages[] = {
      {437, "MS-DOS United States"},
      {708, "Arabic (ASMO 708)"},
      {709, "Arabic (ASMO 449+, BCON V4)"},
      {710, "Arabic (Transparent Arabic)"},
      {720, "Arabic (Transparent ASMO)"},
      {737, "Greek (formerly 437G)"},
      {775, "Baltic"},
      {850, "MS-DOS Multilingual (Latin I)"},
      {852, "MS-DOS Slavic (Latin II)"},
      {855, "IBM Cyrillic (primarily Russian)"},
      {857, "IBM Turkish"},
      {860, "MS-DOS Portuguese"},
      {861, "MS-DOS Icelandic"},
      {862, "Hebrew"},
      {863, "MS-DOS Canadian-French"},
      {864, "Arabic"},
      {865, "MS-DOS Nordic"},
      {866, "MS-DOS Russian (former USSR)"},
      {869, "IBM Modern Greek"},
      {874, "Thai"},
      {932, "Japan"},
      {936, "Chinese (PRC, Singapore)"},
      {949, "Korean"},
      {950, "Chinese (Taiwan, Hong Kong)"},
      {1361, "Korean (Johab)"},
  };
  for (const TCodePage& page : kPages)
    if (page.Code == aCode) return page.Text;
  // Numbers outside the table are shown as such: 65001, which a UTF-8 locale gives, reads "Code
  // Page= 65001".
  return "Code Page= " + std::to_string(aCode);
}

std::string TMscLanguageTranslater::GetSystemCodePage(int32_t& aCode) {
  // A provider that has been set takes precedence over the locale.
  aCode = FCodePageProvider ? FCodePageProvider() : LocaleCodePage();
  return CodePageName(aCode);
}

// ============================================================================ tool menu items

void TMscLanguageTranslater::UpdateLanguageMenuClick(QObject* /*Sender*/) {
  TFileDialogOptions options;
  options.Title = "Open Non-Default Language File";
  options.Filter = "Non-Default Language File|*.lang";
  options.FilterIndex = 1;
  options.FileName = ".lang";
  options.InitialDir = LanguageRoot();
  std::string fileName;
  if (!UiServices().OpenFileDialog(options, fileName)) return;
  int32_t updated = 0;
  // The file changed is the one the person reads next.
  fileName = WritableLanguageFile(fileName);
  if (fileName.empty()) return;
  UpdateLanguageFile(DefaultLanguageFile(), fileName, updated);
  // The conditions are tested from left to right, so the question appears only under a debugger
  // and for a file that exists.
  if (Debugging() && FileExists(fileName) &&
      UiServices().AskYesNo("", Format("Keys added to %s: %d. View File?", {fileName, updated})) &&
      CrsFileManager != nullptr)
    CrsFileManager->CrsOpenFile(fileName, true);
}

void TMscLanguageTranslater::TranslateLanguageMenuClick(QObject* /*Sender*/) {
  TFileDialogOptions options;
  options.Title = "Open Translation DataBase File";
  options.Filter = "DataBase File|*.DTB";
  options.FilterIndex = 1;
  options.InitialDir = FLastUnitFilePath;
  std::string dataBase;
  if (!UiServices().OpenFileDialog(options, dataBase)) return;
  // Remembered as soon as a database is chosen, so the next run starts in its folder even if the
  // second dialog is cancelled.
  FLastUnitFilePath = IncludeTrailingPathDelimiter(ExtractFilePath(dataBase));
  // The same options serve the second dialog, so each field that differs must be set again;
  // FilterIndex stays 1.
  options.Title = "Open Non-Default Language File";
  options.Filter = "Non-Default Language File(*.lang)|*.lang";
  options.InitialDir = LanguageRoot();
  options.FileName = LanguageRoot() + ChineseSeedName;
  std::string langFile;
  if (!UiServices().OpenFileDialog(options, langFile)) return;
  int32_t translated = 0;
  // Resolved here as well, so that the question and the viewer below name the file that was really
  // changed, which may be the per-user copy.
  langFile = WritableLanguageFile(langFile);
  TranslageLanguageFile(dataBase, langFile, translated);
  if (Debugging() && FileExists(langFile) &&
      UiServices().AskYesNo("", Format("%s was translated, lines changed: %d. View File?", {langFile, translated})) &&
      CrsFileManager != nullptr)
    CrsFileManager->CrsOpenFile(langFile, true);
}

void TMscLanguageTranslater::GetCurrentLanguageMenuClick(QObject* Sender) {
  // A null Sender, or one that is not a QAction, shows nothing.
  if (qobject_cast<QAction*>(Sender) == nullptr) return;
  int32_t code = 0;
  UiServices().ShowMessageCentred(GetSystemCodePage(code));
}

void TMscLanguageTranslater::DeleteDefaultEnglishMenuClick(QObject* /*Sender*/) {
  // Only LanguageRoot is looked in, so a default file shipped in a read-only program folder is not
  // deleted from here.
  const std::string fileName = LanguageRoot() + DefaultEnglishName;
  if (!FileExists(fileName)) {
    UiServices().ShowMessageCentred("The file does not exist.");
    return;
  }
  if (!UiServices().AskYesNo("", Format("Are you sure you want to delete English.Default %s%s   [ %s ]?",
                                        {std::string("\n"), std::string("\n"), fileName})))
    return;
  // The generator leaves this file read-only, so the attribute is lifted for the deletion. It is
  // set again afterwards for the case where the deletion failed and the file is still there.
  SetReadOnly(fileName, false);
  if (WinFileManager != nullptr && WinFileManager->DelFile(fileName)) UiServices().ShowMessageCentred("File Deleted.");
  SetReadOnly(fileName, true);
  // A shipped file takes the deleted one's place.
  FDefaultEngFile = FindDefaultEnglishFile();
  // With no default file left in either folder, FDefaultEngFile names the place where the
  // generator would make one, and nothing is listed.
  if (FileExists(FDefaultEngFile)) ListLanguageFile(FDefaultEngFile);
}
