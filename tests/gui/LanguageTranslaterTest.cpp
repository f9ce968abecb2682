// The interface translator: which files are languages, what a switch changes on a window (and what it
// leaves), the fall-back for a missing file, the reset to English for a new program version, and the
// language menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <memory>
#include <vector>

#include "gui/LanguageFixture.h"
#include "gui/RadioGroup.h"
#include "gui/VectImageProcess.h"
#include "platform/IniFile.h"
#include "platform/KeyStore.h"
#include "platform/SysUtils.h"

namespace {

// The blanks a switch puts after a menu caption.
const std::string kNine(9, ' ');

// Gives back what it was handed, so that a control can be made and named in one initializer. It
// works for an action as well as for a widget, since both have setObjectName.
template <class W>
W* Named(W* aWidget, const char* aName) {
  aWidget->setObjectName(aName);
  return aWidget;
}

// A window with one control of each kind the table knows; its section is "QWidget".
struct TSampleForm {
  // Must stay the first member: members are initialized in the order they are declared, and those
  // below take Form.get() as their parent. The parent also deletes them, so the raw pointers hold
  // only as long as Form does.
  std::unique_ptr<QWidget> Form = std::make_unique<QWidget>();
  QLabel* Label = Named(new QLabel("Size", Form.get()), "lblSize");
  // Has the same text as Label but no name, so a switch that went by the text instead of the name
  // would change it.
  QLabel* Unnamed = new QLabel("Size", Form.get());
  QLabel* Static = Named(new QLabel("", Form.get()), "stxtNote");
  QPushButton* Button = Named(new QPushButton("OK", Form.get()), "btnOK");
  QCheckBox* Check = Named(new QCheckBox("Grid", Form.get()), "ckbxGrid");
  TRadioGroup* Radio = Named(new TRadioGroup("Mode", {"Mono", "Grey"}, 1, Form.get()), "rdgpMode");
  QGroupBox* Group = Named(new QGroupBox("Options", Form.get()), "gbxOptions");
  QListWidget* List = Named(new QListWidget(Form.get()), "lbxModels");
  QToolButton* Tool = Named(new QToolButton(Form.get()), "tbFile");
  QMenu* Popup = Named(new QMenu(Form.get()), "pmFile");
  // The menu entries are null here and are filled by the constructor, because they come from calls
  // on Popup that have to run in the order of the menu.
  QAction* Open = nullptr;
  QAction* Separator = nullptr;
  QAction* Export = nullptr;
  QAction* Picture = nullptr;
  QMenu* ExportMenu = nullptr;

  TSampleForm() {
    // A QLabel like the others; this property is what marks it as a static text, which takes a
    // translation even when its own text is empty.
    Static->setProperty("vclKind", "TStaticText");
    Button->setToolTip("Accept");
    Check->setToolTip("Show the grid");
    List->setToolTip("Models");
    Tool->setToolTip("Open file");
    Tool->setMenu(Popup);
    Open = Named(Popup->addAction("Open"), "Open1");
    Separator = Popup->addSeparator();
    // The name is set on the submenu, not on the action that shows it in the parent menu. The
    // switch has to find "Export1" there and still change that action's text.
    ExportMenu = Named(Popup->addMenu("Export"), "Export1");
    Export = ExportMenu->menuAction();
    Picture = Named(ExportMenu->addAction("Picture"), "Picture1");
  }
};

// A control's name alone is the key of its caption. "Hint" added to it gives the tool tip, and
// "Items" with an index from 0 gives a radio button. The blanks after Öffnen and the lone dash of
// Picture1 are cases the switch treats specially.
constexpr char kGerman[] =
    "[QWidget]\n"
    "Form.Caption=Fenster\n"
    "lblSize=Größe\n"
    "stxtNote=Hinweis\n"
    "btnOK=Gut\nbtnOKHint=Annehmen\n"
    "ckbxGrid=Gitter\nckbxGridHint=Gitter zeigen\n"
    "rdgpMode=Modus\nrdgpModeItems0=Schwarzweiß\nrdgpModeItems1=Grau\n"
    "gbxOptions=Optionen\n"
    "lbxModelsHint=Modelle\n"
    "tbFileHint=Datei öffnen\n"
    "Open1=Öffnen  \n"
    "Export1=Exportieren\n"
    "Picture1=-\n";

TEST_F(LanguageTest, ListsLangAndDefaultFilesButNoBackups) {
  // Each name tries one rule. The ending .lang counts in any case, but ".bak" bars a file only in
  // small letters, so Deutsch.BAK.lang is a language and Deutsch.bak.lang is not. "Bkup@" bars a
  // file at the start of its name, and .lang in the middle is not enough.
  for (const char* name : {"English.Default", "Deutsch.LANG", "Deutsch.BAK.lang", "Deutsch.bak.lang",
                           "Bkup@Deutsch.lang", "Deutsch.langBkup@12_01_2026", "notes.txt", "Polski.lang.txt"})
    Write(name, "");
  TStringList files;
  ASSERT_TRUE(T->GetLanguageFiles(files));
  std::vector<std::string> names;
  for (int32_t i = 0; i < files.Count(); ++i) names.push_back(ExtractFileName(files[i]));
  EXPECT_EQ(names, (std::vector<std::string>{"Deutsch.BAK.lang", "Deutsch.LANG", "English.Default"}));
  EXPECT_EQ(files[0], Root() + "Deutsch.BAK.lang");

  files.Add("kept");
  EXPECT_FALSE(T->GetLanguageFiles(FDir + "/missing/", files));
  // The three languages and "kept" are still there: a folder that does not exist gives false and
  // leaves the list as it was.
  EXPECT_EQ(files.Count(), 4);
}

TEST_F(LanguageTest, SwitchSetsEveryTextItsTableRowNames) {
  TSampleForm s;
  s.Form->setWindowTitle("Window");
  T->SwitchLanguage(s.Form.get(), Write("Deutsch.lang", kGerman), false);

  EXPECT_EQ(s.Form->windowTitle().toStdString(), "Fenster");
  EXPECT_EQ(s.Label->text().toStdString(), "Größe");
  EXPECT_EQ(s.Unnamed->text().toStdString(), "Size");
  EXPECT_EQ(s.Static->text().toStdString(), "Hinweis");  // a static text takes its text even when empty
  EXPECT_EQ(s.Button->text().toStdString(), "Gut");
  EXPECT_EQ(s.Button->toolTip().toStdString(), "Annehmen");
  EXPECT_EQ(s.Check->text().toStdString(), "Gitter");
  EXPECT_EQ(s.Check->toolTip().toStdString(), "Gitter zeigen");
  EXPECT_EQ(s.Radio->title().toStdString(), "Modus");
  EXPECT_EQ(s.Radio->Button(0)->text().toStdString(), "Schwarzweiß");
  EXPECT_EQ(s.Radio->Button(1)->text().toStdString(), "Grau");
  EXPECT_EQ(s.Group->title().toStdString(), "Optionen");
  EXPECT_EQ(s.List->toolTip().toStdString(), "Modelle");
  EXPECT_EQ(s.Tool->toolTip().toStdString(), "Datei öffnen");
  // The two blanks the file has after the word are not counted in: the caption ends in nine, not
  // eleven.
  EXPECT_EQ(s.Open->text().toStdString(), "Öffnen" + kNine);
  EXPECT_EQ(s.Export->text().toStdString(), "Exportieren" + kNine);
  // A dash from the file is set as it stands, without the nine blanks.
  EXPECT_EQ(s.Picture->text().toStdString(), "-");
  EXPECT_TRUE(s.Separator->text().isEmpty());
  EXPECT_TRUE(s.Form->isEnabled());
  EXPECT_EQ(T->LanguageFile(), Root() + "Deutsch.lang");
}

TEST_F(LanguageTest, FileWithoutTheSectionOnlyPadsMenuCaptions) {
  TSampleForm s;
  // The same switch three times over: if the blanks were added to the caption as it is shown, it
  // would end in 27 of them.
  for (int i = 0; i < 3; ++i) T->SwitchLanguage(s.Form.get(), Write("Empty.lang", "[Other]\nlblSize=x\n"), false);
  EXPECT_EQ(s.Label->text().toStdString(), "Size");
  EXPECT_EQ(s.Button->toolTip().toStdString(), "Accept");
  // The blanks are put back at each switch, never added to.
  EXPECT_EQ(s.Open->text().toStdString(), "Open" + kNine);
  EXPECT_EQ(s.Picture->text().toStdString(), "Picture" + kNine);
}

TEST_F(LanguageTest, MenuItemWithoutNameKeepsItsTextAndItsSubItems) {
  TSampleForm s;
  // Made without a parent and without a name. The popup it is added to does not own it, which is
  // why it is deleted at the end.
  auto* loose = new QMenu(nullptr);
  QAction* parent = s.Popup->addMenu(loose);
  parent->setText("Loose");
  QAction* child = Named(loose->addAction("Child"), "Child1");
  T->SwitchLanguage(s.Form.get(), Write("L.lang", "[QWidget]\nChild1=Kind\n"), false);
  EXPECT_EQ(parent->text().toStdString(), "Loose");
  // The file has a text for Child1, and the item has that name, but an item without a name is
  // passed over together with all below it. So the child gets neither "Kind" nor the blanks.
  EXPECT_EQ(child->text().toStdString(), "Child");
  delete loose;
}

// The program's messages: the generator writes them into the default English file's "Messages" section
// (keys no longer among them go); a switch takes the chosen file's texts, but never one whose Format
// conversions differ from the English text's, which would break the message it goes into.
TEST_F(LanguageTest, MessagesComeFromTheChosenFileWithTheirConversions) {
  FDebugger = true;
  // Pairs of a key and its English text; the second part is what the generator writes and what a
  // translation's conversions are compared with.
  T->SetMessages({{"Saved", "File [%s] saved."}, {"Count", "%d files, %s"}, {"Plain", "Confirm"}});
  Write("English.Default", "[Messages]\nGone=old\nSaved=File saved.\n");
  QWidget form;
  T->WriteDefaultEnglishLanguageFile(&form);
  TIniFile english(T->DefaultLanguageFile());
  EXPECT_EQ(english.ReadString("Messages", "Saved", ""), "File [%s] saved.");
  EXPECT_EQ(english.ReadString("Messages", "Count", ""), "%d files, %s");
  // The dash is the default passed in, so getting it back means that the key is no longer in the
  // file.
  EXPECT_EQ(english.ReadString("Messages", "Gone", "-"), "-");
  const std::string chinese =
      Write("Chinese.lang", "[Messages]\nSaved=檔案 [%s] 已儲存。\nCount=%s 個檔案 %d\nPlain=確認\n");
  T->SwitchLanguage(&form, chinese, false);
  EXPECT_EQ(T->MessageText("Saved", "File [%s] saved."), "檔案 [%s] 已儲存。");
  // The translation has both conversions but in the other order: %s, %d against %d, %s. The
  // arguments are passed in the English order, so the text is refused and the English one is used.
  EXPECT_EQ(T->MessageText("Count", "%d files, %s"), "%d files, %s");
  EXPECT_EQ(T->MessageText("Plain", "Confirm"), "確認");
  // A key the chosen file does not have gives the English text the caller passed.
  EXPECT_EQ(T->MessageText("Missing", "Missing"), "Missing");
  T->SwitchLanguage(&form, T->DefaultLanguageFile(), false);
  // The switch back must drop the Chinese texts, not only load others over them.
  EXPECT_EQ(T->MessageText("Plain", "Confirm"), "Confirm");
}

TEST(LanguageMessages, ConversionsAreTheFormatsOwn) {
  // "%%" is a plain percent sign and is left out. The others are kept whole, with flag, width,
  // precision and argument number, and in the order they stand, as the comparison of two texts
  // depends on all of these.
  EXPECT_EQ(TMscLanguageTranslater::FormatConversions("100%% of [%s] in %.1f s, %d of %-5s %0:s"),
            (std::vector<std::string>{"%s", "%.1f", "%d", "%-5s", "%0:s"}));
  EXPECT_TRUE(TMscLanguageTranslater::FormatConversions("no conversion, 100%%").empty());
}

TEST_F(LanguageTest, MissingFileFallsBackOnceToTheLastLanguage) {
  TSampleForm s;
  std::vector<std::string> switched;
  int notified = 0;
  T->SetOnLanguageSwitch([&](void*, const std::string& aFile) { switched.push_back(aFile); });
  T->AddTranslateFunction([&](void*) { ++notified; });
  const std::string german = Write("Deutsch.lang", kGerman);
  T->SwitchLanguage(s.Form.get(), german, false);
  // Marks the label, so that it shows whether the fall-back really sets the texts again.
  s.Label->setText("changed");
  T->SwitchLanguage(s.Form.get(), Root() + "Gone.lang", false);
  EXPECT_EQ(s.Label->text().toStdString(), "Größe");
  // The handler is told the file that was used, so the second entry is the German one and not the
  // missing one asked for.
  EXPECT_EQ(switched, (std::vector<std::string>{german, german}));
  EXPECT_EQ(notified, 1);  // the fall-back runs the notifications

  // Now the last language is gone as well, so there is nothing to fall back to: the label keeps
  // its mark and the handler is not called a third time.
  DeleteFile(german);
  s.Label->setText("changed");
  T->SwitchLanguage(s.Form.get(), Root() + "Gone.lang", true);
  EXPECT_EQ(s.Label->text().toStdString(), "changed");
  EXPECT_EQ(switched.size(), 2u);
}

TEST_F(LanguageTest, MainWindowKeepsItsTitle) {
  QMainWindow window;
  window.setWindowTitle("ReliefViewer (Linux) v1.0.1.1");
  // The section is named after the window's class, so it does apply to this window, and both
  // spellings of the caption key are tried.
  T->SwitchLanguage(&window, Write("M.lang", "[QMainWindow]\nForm.Caption=Other\nFormCaption=Other\n"), false);
  EXPECT_EQ(window.windowTitle().toStdString(), "ReliefViewer (Linux) v1.0.1.1");
}

// A dialog made after a switch takes its section of the chosen file, as the window took its own; before
// any switch, and in a language without its section, it keeps the texts it was made with (no padded
// menu items); the generator writes its English whatever language was chosen.
TEST_F(LanguageTest, DialogMadeAfterASwitchTakesItsSection) {
  // Makes a new dialog at each call, so its texts show the language in force at that moment.
  // SwitchLanguage is never called with the dialog itself.
  const auto made = [] { return std::make_unique<TVectImageProcessDlg>(nullptr, nullptr, 128, true); };
  // Joins one text of each kind (title, menu item, radio button, tool tip, group title) so that a
  // single comparison covers them. findChild gives null for a name it does not find, so these
  // names have to match the dialog's.
  const auto texts = [](TVectImageProcessDlg& aDialog) {
    return aDialog.windowTitle().toStdString() + "|" + aDialog.findChild<QAction*>("FreeMode1")->text().toStdString() +
           "|" + aDialog.findChild<TRadioGroup*>("rdgpColorMode")->Button(1)->text().toStdString() + "|" +
           aDialog.findChild<QToolButton*>("sbHome")->toolTip().toStdString() + "|" +
           aDialog.findChild<QGroupBox*>("gbxBlur")->title().toStdString();
  };
  const std::string english = "Image Process|Free Mode|Gray|Home|Blur";
  EXPECT_EQ(texts(*made()), english) << "before any switch";

  QWidget window;
  T->SwitchLanguage(&window,
                    Write("Deutsch.lang",
                          "[TVectImageProcessDlg]\nForm.Caption=Bildbearbeitung\nFreeMode1=Freier Modus\n"
                          "rdgpColorModeItems1=Grau\nsbHomeHint=Anfang\n"),
                    false);
  // There is no key for gbxBlur in the file, so "Blur" stays English among the German texts. The
  // menu item gets its nine blanks, as in a window.
  EXPECT_EQ(texts(*made()), "Bildbearbeitung|Freier Modus" + kNine + "|Grau|Anfang|Blur");

  T->WriteDefaultEnglishLanguageFile(&window);
  EXPECT_EQ(TIniFile(T->DefaultLanguageFile()).ReadString("TVectImageProcessDlg", "Form.Caption", ""), "Image Process");
  EXPECT_EQ(TIniFile(T->DefaultLanguageFile()).ReadString("TVectImageProcessDlg", "FreeMode1", ""), "Free Mode");

  T->SwitchLanguage(&window, Write("Leer.lang", "[QWidget]\nlblSize=Leer\n"), false);
  // The menu item has no blanks here. This differs from a window, whose menu captions are padded
  // even when the file lacks its section.
  EXPECT_EQ(texts(*made()), english) << "a language without the dialog's section";
}

TEST_F(LanguageTest, NewProgramVersionStartsInEnglishOnce) {
  // The translater of the fixture is stopped first, because this test needs one that runs under
  // another program name.
  StopTranslater();
  const std::string program = FDir + "/Versioned";
  // The program's version is taken from the text after the FILEVERSION mark in its file, here
  // 1.0.1.1.
  std::ofstream(program) << "binary @(#)FILEVERSION 1.0.1.1 rest";
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Skelvarin_Tech\\Versioned\\", true));
    reg.WriteString("rFullFileName", program);
    // An older version than the one in the program's file; this difference is what makes the start
    // count as a new version.
    reg.WriteString("rVersion", "1.0.0.9");
  }
  StartTranslater("Versioned");
  const std::string english = Write("English.Default", "[QWidget]\nlblSize=Size\n");
  const std::string german = Write("Deutsch.lang", kGerman);
  TSampleForm s;
  T->SwitchLanguage(s.Form.get(), german, false);
  StopTranslater();  // stores German, but no newer record: the record is only refreshed below

  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Skelvarin_Tech\\Versioned\\", true));
    reg.WriteString("rVersion", "1.0.0.9");
  }
  StartTranslater("Versioned");
  // Starting alone brings back the stored language. The reset to English comes only with the scan
  // of the form below, which needs the English file to be there.
  EXPECT_EQ(T->LanguageFile(), german);
  T->ScanAndSaveFormComponentsText(s.Form.get(), true, false);
  EXPECT_EQ(T->LanguageFile(), english);
  EXPECT_EQ(s.Label->text().toStdString(), "Size");
  T->SwitchLanguage(s.Form.get(), german, false);  // chosen again in the new version
  StopTranslater();                                // the record now holds 1.0.1.1

  StartTranslater("Versioned");
  T->ScanAndSaveFormComponentsText(s.Form.get(), true, false);
  // The recorded version and the program's are now the same, so the scan leaves the language
  // chosen.
  EXPECT_EQ(T->LanguageFile(), german);
  EXPECT_EQ(s.Label->text().toStdString(), "Größe");
}

TEST_F(LanguageTest, SettingsKeepOnlyFilesAndFoldersThatExist) {
  // The settings are read at the start and written at the stop, so the file is replaced only while
  // no translater runs; a later stop would write over it.
  StopTranslater();
  std::ofstream(FDir + "/LangProgram.ini") << "[TMscLanguageTranslater]\nFLastLangFile=" << Root()
                                           << "Gone.lang\nFLastUnitFilePath=" << FDir << "/nowhere\n";
  StartTranslater();
  // The stored file does not exist, so the name of the default file takes its place. The stored
  // folder is missing too and becomes the program's own.
  EXPECT_EQ(T->LanguageFile(), Root() + "English.Default");
  EXPECT_EQ(T->LastUnitFilePath(), FDir + "/");
  const std::string german = Write("Deutsch.lang", kGerman);
  StopTranslater();
  std::ofstream(FDir + "/LangProgram.ini")
      << "[TMscLanguageTranslater]\nFLastLangFile=" << german << "\nFLastUnitFilePath=" << Root() << "\n";
  StartTranslater();
  EXPECT_EQ(T->LanguageFile(), german);
  EXPECT_EQ(T->LastUnitFilePath(), Root());
}

TEST_F(LanguageTest, PopupMenuTwiceGetsEveryLanguageTwiceWithDistinctNames) {
  Write("English.Default", "[QWidget]\nlblSize=Size\n");
  Write("Deutsch.lang", kGerman);
  TSampleForm s;
  QMenu* languages = Named(new QMenu(s.Form.get()), "pmLanguages");
  // Called twice on purpose: the second call adds to the menu and does not clear it first.
  T->AddLanguageMenuItem_TPopUpMenu(languages);
  T->AddLanguageMenuItem_TPopUpMenu(languages);
  std::vector<std::string> names, captions;
  for (QAction* a : languages->actions()) {
    names.push_back(a->objectName().toStdString());
    captions.push_back(a->text().toStdString());
  }
  // A name is the file name without its dot, an underscore and the item's place in the menu. The
  // count goes on from 0 to 3 over both calls, which keeps the names apart although the captions
  // repeat.
  EXPECT_EQ(names,
            (std::vector<std::string>{"Deutschlang_0", "EnglishDefault_1", "Deutschlang_2", "EnglishDefault_3"}));
  EXPECT_EQ(captions, (std::vector<std::string>{"Deutsch", "English", "Deutsch", "English"}));

  // A click switches the window that hosts the menu.
  languages->actions()[2]->trigger();
  EXPECT_EQ(s.Label->text().toStdString(), "Größe");
  languages->actions()[1]->trigger();
  EXPECT_EQ(s.Label->text().toStdString(), "Size");
  EXPECT_TRUE(s.Form->isEnabled());
}

TEST_F(LanguageTest, UnderADebuggerTheMenusOfferTheTools) {
  FDebugger = true;
  // The only language file, so the menu has one language and the tools stand at fixed places after
  // it.
  Write("English.Default", "");
  QMainWindow window;
  window.setObjectName("MainForm");
  window.setMenuBar(new QMenuBar());
  T->AddLanguageMenuItem(&window);
  QMenu* host = window.menuBar()->actions().at(0)->menu();
  EXPECT_EQ(window.menuBar()->actions().at(0)->objectName().toStdString(), "QelLanguage_0");
  std::vector<std::string> names;
  for (QAction* a : host->actions()) names.push_back(a->objectName().toStdString() + " " + a->text().toStdString());
  // The number after the last underscore is the item's place in the menu, separators included.
  // These carry the form's name in theirs and a dash as text.
  EXPECT_EQ(names, (std::vector<std::string>{"EnglishDefault_0 English", "MainFormQelLanguage2_1 -",
                                             "UpdateLang_2 Update Language", "TranslateLang_3 Translate Language",
                                             "MainFormQelLanguage5_4 -", "GetSystemPageCode_5 Get Current Language",
                                             "DeleteEnglishDefault_6 Delete Default English Language File"}));
  T->SetCodePageProvider([] { return 950; });
  // Place 5 in the list above is "Get Current Language"; another language file would move it.
  host->actions()[5]->trigger();
  ASSERT_EQ(FUi.Calls().size(), 1u);
  EXPECT_EQ(FUi.Calls()[0].Texts.at(0), "Chinese (Taiwan, Hong Kong)");

  // A form without a main menu gets no item; a host item gets a submenu.
  QWidget plain;
  T->AddLanguageMenuItem(&plain);
  EXPECT_EQ(plain.findChildren<QAction*>().size(), 0);
  QAction item("Languages");
  T->AddLanguageMenuItem_TMenuItem(&item);
  // Must stop the test when it fails, since the lines after it use the menu.
  ASSERT_NE(item.menu(), nullptr);
  EXPECT_EQ(item.menu()->actions().size(), 7);
  // An action does not own the menu set on it, so the submenu is deleted by hand.
  delete item.menu();
}

}  // namespace
