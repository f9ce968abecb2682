// The translator's developer tools: the default English file written from a window, the update of a
// translation from it, the word-by-word translation with its backup, the code page names and the
// delete item.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <filesystem>

#include "gui/LanguageFixture.h"
#include "platform/IniFile.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "utility/CrsFileManage.h"

namespace {

// The result of ReadWholeFile is dropped, so a read that fails shows only in the comparison the
// caller makes with the text.
std::string Read(const std::string& aFile) {
  std::string text;
  ReadWholeFile(aFile, text);
  return text;
}

// Looks at the owner's write bit in the mode and does not try to open the file, since root could
// write to a read-only one. A file that is not there counts as not writable too.
bool Writable(const std::string& aFile) {
  struct stat st {};
  return stat(aFile.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

// Gives the section as "key=value" strings in the order ReadSection lists them, so one comparison
// checks the keys, their values and their order. A section that is not in the file gives an empty
// vector.
std::vector<std::string> Keys(const std::string& aFile, const std::string& aSection) {
  TIniFile ini(aFile);
  TStringList keys;
  ini.ReadSection(aSection, keys);
  std::vector<std::string> out;
  for (int32_t i = 0; i < keys.Count(); ++i) out.push_back(keys[i] + "=" + ini.ReadString(aSection, keys[i], ""));
  return out;
}

TEST_F(LanguageTest, DefaultFileComesFromTheWindowWithoutStaleKeys) {
  QWidget form;
  // The blanks at the end of this title and of "Copy" below must not reach the file: the keys
  // expected are Form.Caption=Material and Copy1=Copy.
  form.setWindowTitle("Material   ");
  (new QGroupBox("Options", &form))->setObjectName("gbxOptions");
  auto* button = new QPushButton("Apply", &form);
  button->setObjectName("btnApply");
  button->setToolTip("Apply the material");
  auto* menu = new QMenu(&form);
  menu->setObjectName("pmEdit");
  menu->addAction("Copy   ")->setObjectName("Copy1");
  // Has a name but no text, so it gets no key. The label after it has a text but no name to make a
  // key from, and is left out as well.
  menu->addAction("")->setObjectName("Empty1");
  new QLabel("Unnamed", &form);
  // The old file gives the generator one value to replace (btnApply) and one key whose control is
  // gone (lblGone), which must disappear.
  Write("English.Default", "[Application]\nExeName=old\n[QWidget]\nbtnApply=Old\nlblGone=Gone\n");

  std::string announced;
  T->SetOnWriteDefaultEnglishLanguageFile([&](void*, const std::string& aFile) { announced = aFile; });
  T->WriteDefaultEnglishLanguageFile(&form);
  const std::string file = Root() + "English.Default";
  EXPECT_EQ(announced, file);
  // ExeName is replaced by the running program's name, and Locale is added though the old file had
  // none.
  EXPECT_EQ(Keys(file, "Application"), (std::vector<std::string>{"ExeName=LangProgram", "Locale=en"}));
  // btnApply comes first because it keeps the place it had in the old file. The new keys follow
  // it: the captions, the tool tip under the control's name with "Hint" added, and last the menu
  // item.
  EXPECT_EQ(Keys(file, "QWidget"),
            (std::vector<std::string>{"btnApply=Apply", "Form.Caption=Material", "gbxOptions=Options",
                                      "btnApplyHint=Apply the material", "Copy1=Copy"}));
  EXPECT_FALSE(Writable(file));
  // The Chinese file is seeded from it once, and both are offered.
  EXPECT_EQ(Read(Root() + "Traditional Chinese.lang"), Read(file));
  EXPECT_EQ(T->Languages().Count(), 2);

  // The bytes are the UTF-8 of the two characters expected below. The seed now differs from the
  // English file, so a second run that seeded it again would be seen.
  Write("Traditional Chinese.lang", "[QWidget]\nbtnApply=\xE5\xA5\x97\xE7\x94\xA8\n");
  T->WriteDefaultEnglishLanguageFile(&form);
  EXPECT_EQ(Keys(Root() + "Traditional Chinese.lang", "QWidget"), (std::vector<std::string>{"btnApply=套用"}));
  EXPECT_EQ(T->Languages().Count(), 2);
}

// A Chinese seed that cannot be made (a folder has its name) is not offered; the default file is
// written whole all the same, and nothing is raised.
TEST_F(LanguageTest, SeedThatCannotBeMadeIsNotOffered) {
  QWidget form;
  (new QPushButton("Apply", &form))->setObjectName("btnApply");
  const std::string seed = Root() + "Traditional Chinese.lang";
  // A folder of that name blocks the file for root as well, which permission bits would not do.
  std::filesystem::create_directory(seed);
  Write("English.Default", "[Application]\nExeName=old\n");
  EXPECT_NO_THROW(T->WriteDefaultEnglishLanguageFile(&form));
  EXPECT_EQ(TIniFile(Root() + "English.Default").ReadString("QWidget", "btnApply", ""), "Apply");
  EXPECT_FALSE(FileExists(seed));
  // Must stop the test when it fails, because the next line takes the first entry of the list.
  ASSERT_EQ(T->Languages().Count(), 1);
  EXPECT_EQ(T->Languages()[0], Root() + "English.Default");
}

TEST_F(LanguageTest, UpdateRemovesVanishedAndAddsNewKeysKeepingTranslations) {
  const std::string english = Write("English.Default",
                                    "[Application]\nExeName=P\n[TMainForm]\nOpen1=Open\nSave1=Save\nNew1=New\n"
                                    "Blank1=\n[TNewDlg]\nOK=OK\n");
  const std::string german = Write("Deutsch.lang",
                                   "[Application]\nExeName=P\n[TMainForm]\nOpen1=Öffnen\nGone1=Weg\n"
                                   "[TOldDlg]\nOK=Gut\n");
  // Starts at -1, so that the call has to set the count itself.
  int32_t added = -1;
  T->UpdateLanguageFile(english, german, added);
  EXPECT_EQ(added, 3);  // Save1, New1 and the new section's key
  // Blank1 has no text in the English file, so it is neither added nor counted. Gone1 is no longer
  // in the English file and goes, while Open1 keeps its translation.
  EXPECT_EQ(Keys(german, "TMainForm"), (std::vector<std::string>{"Open1=Öffnen", "Save1=Save", "New1=New"}));
  EXPECT_EQ(Keys(german, "TOldDlg"), std::vector<std::string>{});
  EXPECT_EQ(Keys(german, "TNewDlg"), (std::vector<std::string>{"OK=OK"}));
  // The update leaves both files read-only, the English one it only takes keys from included.
  EXPECT_FALSE(Writable(english));
  EXPECT_FALSE(Writable(german));

  // The count still holds 3 from the run before; a translation that does not exist must set it
  // back to 0.
  T->UpdateLanguageFile(english, Root() + "Missing.lang", added);
  EXPECT_EQ(added, 0);
}

TEST_F(LanguageTest, TranslationGoesWordByWordAndKeepsABackup) {
  // "open" is in small letters here and "Open" in the text, so the words are matched without
  // regard to case.
  const std::string db = Write("Words.DTB", "[Translation]\nopen=開啟\nFile=檔案\n");
  const std::string original =
      "[TMainForm]\n"
      "\n"
      "Caption=Open File\n"
      "Other=Open  Door\n"
      "key=\n"
      "no equals here\n";
  const std::string lang = Write("Chinese.lang", original);
  int32_t translated = -1;
  T->TranslageLanguageFile(db, lang, translated);
  // Lines are counted, not words: three words are replaced, in two lines.
  EXPECT_EQ(translated, 2);
  // A blank follows each word written back, hence the one at the line ends, and the double blank
  // before "Door" stays double. "Door" is not in the word list and is kept. The header, the empty
  // line, the key without a value and the line without "=" are left as they were.
  EXPECT_EQ(Read(lang),
            "[TMainForm]\n"
            "\n"
            "Caption=開啟 檔案 \n"
            "Other=開啟  Door \n"
            "key=\n"
            "no equals here\n");
  // The backup holds the text as it was and is never offered as a language.
  TStringList all;
  ASSERT_TRUE(CrsFileManager->GetFilesInDirectory(Root(), &all, true, 0));
  std::string backup;
  for (int32_t i = 0; i < all.Count(); ++i)
    if (all[i].find("Chinese.langBkup@") != std::string::npos) backup = all[i];
  ASSERT_FALSE(backup.empty());
  EXPECT_EQ(Read(backup), original);
  TStringList languages;
  T->GetLanguageFiles(languages);
  EXPECT_EQ(languages.Count(), 1);

  // A second run the same second keeps the first backup.
  T->TranslageLanguageFile(db, lang, translated);
  // By now the language file holds the Chinese words, so a backup written over the first one would
  // lose the original text.
  EXPECT_EQ(Read(backup), original);
  T->TranslageLanguageFile(Root() + "Missing.DTB", lang, translated);
  EXPECT_EQ(translated, 0);
}

// Name becomes the end of the test's name, for which gtest takes only letters, digits and
// underscores, and each row needs its own.
struct TCodePageRow {
  const char* Name;
  int32_t Code;
  const char* Text;
};

class CodePageTest : public LanguageTest, public testing::WithParamInterface<TCodePageRow> {};

TEST_P(CodePageTest, NamesTheSystemCodePage) {
  // GetParam is static, so the provider needs no capture.
  T->SetCodePageProvider([] { return GetParam().Code; });
  int32_t code = 0;
  EXPECT_EQ(T->GetSystemCodePage(code), GetParam().Text);
  EXPECT_EQ(code, GetParam().Code);
}

// The last two rows are code pages without a name of their own: they give "Code Page= " and the
// number.
INSTANTIATE_TEST_SUITE_P(Table, CodePageTest,
                         testing::Values(TCodePageRow{"TaiwanBig5", 950, "Chinese (Taiwan, Hong Kong)"},
                                         TCodePageRow{"Dos", 437, "MS-DOS United States"},
                                         TCodePageRow{"Johab", 1361, "Korean (Johab)"},
                                         TCodePageRow{"WesternWindows", 1252, "Code Page= 1252"},
                                         TCodePageRow{"Utf8", 65001, "Code Page= 65001"}),
                         [](const testing::TestParamInfo<TCodePageRow>& aInfo) { return aInfo.param.Name; });

TEST_F(LanguageTest, DeleteDefaultFileAsksAndReports) {
  // Without a default file there is one message and no question, so no answer is queued.
  T->DeleteDefaultEnglishMenuClick(nullptr);
  ASSERT_EQ(FUi.Calls().size(), 1u);
  EXPECT_EQ(FUi.Calls()[0].Texts.at(0), "The file does not exist.");

  const std::string file = Write("English.Default", "[Application]\n");
  FUi.Reset();
  FUi.PushAnswer(false);
  T->DeleteDefaultEnglishMenuClick(nullptr);
  EXPECT_TRUE(FileExists(file));
  // The refusal queued before was used up by the first click, so this answer goes to the second
  // one.
  FUi.PushAnswer(true);
  T->DeleteDefaultEnglishMenuClick(nullptr);
  EXPECT_FALSE(FileExists(file));
  EXPECT_EQ(FUi.Calls().back().Texts.at(0), "File Deleted.");
}

TEST_F(LanguageTest, ToolItemsUpdateAndTranslateThroughTheirDialogs) {
  FDebugger = true;
  Write("English.Default", "[QWidget]\nOpen1=Open File\n");
  const std::string lang = Write("Traditional Chinese.lang", "[QWidget]\n");
  const std::string db = Write("Words.DTB", "[Translation]\nOpen=開啟\n");

  // The answers are queued before the click, in the order the dialogs will ask: first the file,
  // then "View File?", which is declined.
  FUi.PushFile(lang, 1);
  FUi.PushAnswer(false);
  T->UpdateLanguageMenuClick(nullptr);
  EXPECT_EQ(Keys(lang, "QWidget"), (std::vector<std::string>{"Open1=Open File"}));
  EXPECT_EQ(FUi.Calls().back().Texts.back(), "Keys added to " + lang + ": 1. View File?");

  FUi.Reset();
  // The word list is asked for first and the language file second; swapped, each would be taken
  // for the other.
  FUi.PushFile(db, 1);
  FUi.PushFile(lang, 1);
  FUi.PushAnswer(false);
  T->TranslateLanguageMenuClick(nullptr);
  EXPECT_EQ(Keys(lang, "QWidget"), (std::vector<std::string>{"Open1=開啟 File"}));
  EXPECT_EQ(T->LastUnitFilePath(), Root());
  EXPECT_EQ(FUi.Calls().back().Texts.back(), lang + " was translated, lines changed: 1. View File?");

  // Cancelling the first dialog changes nothing.
  FUi.Reset();
  T->TranslateLanguageMenuClick(nullptr);
  // With no file queued the first dialog returns nothing, and the second must not open.
  EXPECT_EQ(FUi.Calls().size(), 1u);
}

}  // namespace
