// The translator of an installed program, whose folder cannot be written: the languages shipped beside
// the program are listed and switched to where they lie, what the program writes (settings, the tools'
// files) goes to the per-user folder, and nothing in the program's folder changes. Root writes into a
// read-only folder all the same, so the program is told its folder cannot be written and the test
// checks that nothing there changed, which holds for any user.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>
#include <QMenu>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "gui/GuiForms.h"
#include "gui/GuiMessages.h"
#include "gui/LanguageFixture.h"
#include "gui/ToolkitLanguage.h"
#include "platform/IniFile.h"
#include "platform/ProcessInfo.h"
#include "platform/SysUtils.h"
#include "utility/WinFileManage.h"

namespace {

namespace fs = std::filesystem;

constexpr char kEnglish[] = "[Application]\nExeName=Installed\n[QWidget]\nlblSize=Size\n";
constexpr char kGerman[] = "[QWidget]\nlblSize=Größe\n";
constexpr char kChinese[] = "[QWidget]\nlblSize=大小\n";

// Every path under aRoot with its mode, times and bytes.
std::string TreeSnapshot(const std::string& aRoot) {
  std::string text;
  for (const auto& entry : fs::recursive_directory_iterator(aRoot)) {
    struct stat st {};
    stat(entry.path().c_str(), &st);
    text += entry.path().string() + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
            std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ctim.tv_sec) + "." +
            std::to_string(st.st_ctim.tv_nsec) + "\n";
    std::string bytes;
    if (entry.is_regular_file() && ReadWholeFile(entry.path().string(), bytes)) text += bytes + "\n";
  }
  return text;
}

std::vector<std::string> FileNames(const TStringList& aFiles) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < aFiles.Count(); ++i) names.push_back(ExtractFileName(aFiles[i]));
  return names;
}

class InstalledLanguageTest : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    StopTranslater();
    fs::create_directories(Root());
    Write("English.Default", kEnglish);
    Write("Deutsch.lang", kGerman);
    Write("Traditional Chinese.lang", kChinese);
    // As a package installs it: nothing in the program's folder can be written.
    for (const auto& entry : fs::directory_iterator(Root())) chmod(entry.path().c_str(), 0444);
    chmod(Root().c_str(), 0555);
    chmod(FDir.c_str(), 0555);
    FWasWritable = WinFileManager->ApplicationRootWritable();
    WinFileManager->SetApplicationRootWritable(false);
    SetExecutableFileName(FDir + "/" + kProgram);
    FUserRoot = WinFileManager->UserAppRoot();
    fs::remove_all(FUserRoot);
    FProgramBefore = TreeSnapshot(FDir);
    StartTranslater(kProgram);
  }
  void TearDown() override {
    StopTranslater();
    EXPECT_EQ(TreeSnapshot(FDir), FProgramBefore) << "the program's folder changed";
    WinFileManager->SetApplicationRootWritable(FWasWritable);
    chmod(FDir.c_str(), 0755);
    chmod(Root().c_str(), 0755);
    for (const auto& entry : fs::directory_iterator(Root())) chmod(entry.path().c_str(), 0644);
    fs::remove_all(FUserRoot);
    LanguageTest::TearDown();
  }
  std::string UserLanguages() const { return FUserRoot + "Languages/"; }

  static constexpr const char* kProgram = "Installed";
  std::string FProgramBefore;
  std::string FUserRoot;
  bool FWasWritable = true;
};

TEST_F(InstalledLanguageTest, ShippedLanguagesAreListedAndUsedWhereTheyLie) {
  EXPECT_EQ(T->LanguageRoot(), UserLanguages());
  EXPECT_EQ(T->DefaultLanguageFile(), Root() + "English.Default");
  EXPECT_EQ(T->LanguageFile(), Root() + "English.Default");
  TStringList files;
  ASSERT_TRUE(T->GetLanguageFiles(files));
  EXPECT_EQ(FileNames(files),
            (std::vector<std::string>{"Deutsch.lang", "English.Default", "Traditional Chinese.lang"}));
  EXPECT_EQ(files[0], Root() + "Deutsch.lang");

  // As a person does: the drop-down's item.
  auto form = std::make_unique<QWidget>();
  auto* label = new QLabel("Size", form.get());
  label->setObjectName("lblSize");
  auto* languages = new QMenu(form.get());
  T->ScanAndSaveFormComponentsText(form.get(), false, false);
  T->AddLanguageMenuItem_TPopUpMenu(languages);
  std::vector<std::string> captions;
  for (QAction* a : languages->actions()) captions.push_back(a->text().toStdString());
  ASSERT_EQ(captions, (std::vector<std::string>{"Deutsch", "English", "Traditional Chinese"}));
  languages->actions()[2]->trigger();
  EXPECT_EQ(label->text().toStdString(), "大小");

  // The choice is kept in the per-user settings, and is the next start's language.
  StopTranslater();
  EXPECT_EQ(TIniFile(FUserRoot + kProgram + ".ini").ReadString("TMscLanguageTranslater", "FLastLangFile", ""),
            Root() + "Traditional Chinese.lang");
  StartTranslater(kProgram);
  EXPECT_EQ(T->LanguageFile(), Root() + "Traditional Chinese.lang");
}

TEST_F(InstalledLanguageTest, SettingsNamingAMissingFileFallBackToTheShippedEnglish) {
  StopTranslater();
  // What a per-user folder of languages that are not there used to leave behind.
  std::ofstream(FUserRoot + kProgram + ".ini")
      << "[TMscLanguageTranslater]\nFLastLangFile=" << UserLanguages() << "English.Default\n";
  StartTranslater(kProgram);
  EXPECT_EQ(T->LanguageFile(), Root() + "English.Default");
}

TEST_F(InstalledLanguageTest, UsersFileStandsForTheShippedOneOfItsName) {
  const std::string own = UserLanguages() + "Deutsch.lang";
  std::ofstream(own) << "[QWidget]\nlblSize=Maß\n";
  std::ofstream(UserLanguages() + "Polski.lang") << "[QWidget]\nlblSize=Rozmiar\n";
  TStringList files;
  ASSERT_TRUE(T->GetLanguageFiles(files));
  EXPECT_EQ(FileNames(files),
            (std::vector<std::string>{"Deutsch.lang", "English.Default", "Polski.lang", "Traditional Chinese.lang"}));
  EXPECT_EQ(files[0], own);
  EXPECT_EQ(files[1], Root() + "English.Default");
  EXPECT_EQ(files[2], UserLanguages() + "Polski.lang");
}

TEST_F(InstalledLanguageTest, ToolsWriteTheirFilesIntoTheUsersFolder) {
  FDebugger = true;
  QWidget form;
  auto* label = new QLabel("Size", &form);
  label->setObjectName("lblSize");
  auto* button = new QLabel("Open", &form);
  button->setObjectName("lblOpen");
  T->ScanAndSaveFormComponentsText(&form, false, false);
  T->WriteDefaultEnglishLanguageFile(&form);
  const std::string english = UserLanguages() + "English.Default";
  EXPECT_EQ(T->DefaultLanguageFile(), english);
  TIniFile written(english);
  EXPECT_EQ(written.ReadString("QWidget", "lblOpen", ""), "Open");
  EXPECT_EQ(written.ReadString("Application", "ExeName", ""), "Installed");  // started from the shipped file
  TStringList files;
  ASSERT_TRUE(T->GetLanguageFiles(files));
  EXPECT_EQ(files[1], english);
  // A shipped translation stands: no seed beside it.
  EXPECT_FALSE(FileExists(UserLanguages() + "Traditional Chinese.lang"));

  // A shipped translation brought in line: its copy in the user's folder.
  int32_t updated = 0;
  T->UpdateLanguageFile(T->DefaultLanguageFile(), Root() + "Deutsch.lang", updated);
  // The new key and the sections the translation lacked: the name and locale, the gui's messages, the
  // toolkit's texts and its dialogs' sections.
  int32_t dialogKeys = 0;
  for (const TFormMaker& make : GuiForms()) {
    TStringList keys;
    written.ReadSection(make()->metaObject()->className(), keys);
    EXPECT_GT(keys.Count(), 0);
    dialogKeys += keys.Count();
  }
  EXPECT_EQ(updated,
            3 + static_cast<int32_t>(GuiMessages().size()) + static_cast<int32_t>(ToolkitTexts().size()) + dialogKeys);
  TIniFile german(UserLanguages() + "Deutsch.lang");
  EXPECT_EQ(german.ReadString("QWidget", "lblSize", ""), "Größe");
  EXPECT_EQ(german.ReadString("QWidget", "lblOpen", ""), "Open");
}

// Where the user's folder cannot take a copy of a shipped file (its Languages folder is a file), the
// tools change nothing and raise nothing.
TEST_F(InstalledLanguageTest, ToolsThatCannotCopyAShippedFileChangeNothing) {
  FDebugger = true;
  fs::remove_all(UserLanguages());
  const std::string blocker = FUserRoot + "Languages";
  std::ofstream(blocker) << "a file where the folder belongs\n";
  QWidget form;
  (new QLabel("Open", &form))->setObjectName("lblOpen");
  EXPECT_NO_THROW(T->WriteDefaultEnglishLanguageFile(&form));
  EXPECT_EQ(T->DefaultLanguageFile(), Root() + "English.Default");
  int32_t updated = -1;
  EXPECT_NO_THROW(T->UpdateLanguageFile(Root() + "English.Default", Root() + "Deutsch.lang", updated));
  EXPECT_EQ(updated, 0);
  const std::string words = MakeTempDir("words") + "/Words.db";
  std::ofstream(words) << "[Translation]\nSize=Nothing\n";
  int32_t translated = -1;
  EXPECT_NO_THROW(T->TranslageLanguageFile(words, Root() + "Deutsch.lang", translated));
  EXPECT_EQ(translated, 0);
  std::string kept;
  ASSERT_TRUE(ReadWholeFile(blocker, kept));
  EXPECT_EQ(kept, "a file where the folder belongs\n");
}

// The person's own copies stand over the shipped files of their names: a tool run again works on the
// copy that holds the person's edits, never on a fresh copy of the shipped file, and after a restart the
// English.Default the generator wrote in the person's folder is the default, not the shipped one.
TEST_F(InstalledLanguageTest, UsersCopiesStandOverTheShippedOnesAcrossRuns) {
  FDebugger = true;
  QWidget form;
  auto* label = new QLabel("Size", &form);
  label->setObjectName("lblSize");
  auto* button = new QLabel("Open", &form);
  button->setObjectName("lblOpen");
  T->ScanAndSaveFormComponentsText(&form, false, false);
  T->WriteDefaultEnglishLanguageFile(&form);
  const std::string english = UserLanguages() + "English.Default";
  int32_t updated = 0;
  T->UpdateLanguageFile(english, Root() + "Deutsch.lang", updated);
  const std::string german = UserLanguages() + "Deutsch.lang";
  chmod(german.c_str(), 0644);
  {
    TIniFile edited(german);
    edited.WriteString("QWidget", "lblSize", "Maß");
    edited.WriteString("QWidget", "lblOpen", "Öffnen");
  }
  T->UpdateLanguageFile(english, Root() + "Deutsch.lang", updated);
  EXPECT_EQ(updated, 0);
  int32_t translated = 0;
  const std::string words = MakeTempDir("words") + "/Words.db";
  std::ofstream(words) << "[Translation]\nSize=Nothing\n";
  T->TranslageLanguageFile(words, Root() + "Deutsch.lang", translated);
  TIniFile kept(german);
  EXPECT_EQ(kept.ReadString("QWidget", "lblSize", ""), "Maß");
  EXPECT_EQ(kept.ReadString("QWidget", "lblOpen", ""), "Öffnen");

  StopTranslater();
  StartTranslater(kProgram);
  EXPECT_EQ(T->DefaultLanguageFile(), english);
  TStringList files;
  ASSERT_TRUE(T->GetLanguageFiles(files));
  EXPECT_EQ(files[0], german);
  EXPECT_EQ(files[1], english);
}

}  // namespace
