// The main window's languages on the offscreen platform: a switch renames every captioned control and
// English comes back; the start-up switch and the Languages drop-down survive errors; a chosen language
// is the next start's; the shipped files fit the window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/MainFormFixture.h"
#include "app/MainFormMessages.h"
#include "app/SaveReasons.h"
#include "app/StatusPanels.h"
#include "common/FixtureRoot.h"
#include "common/ModalDriver.h"
#include "common/SaveRefusals.h"
#include "gui/GuiMessages.h"
#include "gui/MaterialSetting.h"
#include "gui/MscLanguageTranslate.h"
#include "gui/QtUiServices.h"
#include "gui/RadioGroup.h"
#include "gui/ToolkitLanguage.h"
#include "modelio/ModelSaveFailure.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "scene/OpglMaterialDefine.h"

namespace {

const std::string kLanguagesDir = FixtureRoot() + "/../../data/Languages/";

class MainFormLanguageTest : public MainFormTranslatedTest {
 protected:
  std::string Root() const { return FDir + "/Languages/"; }
  QMenu* LanguagesMenu() { return Form().findChild<QMenu*>("pmLanguages"); }
  // Builds the window before the translator starts, as the default file's generator sees it; the
  // shipped default file is the generator's starting point, as at a regeneration.
  void FormWithoutTranslater() {
    StopTranslater();
    Form();
    std::string text;
    ReadWholeFile(kLanguagesDir + "English.Default", text);
    AtomicWriteFile(Root() + "English.Default", text.data(), text.size());
    StartTranslater();
  }
};

// Every text a language file can name on the window, by key: named menu items, labels, buttons, check
// boxes, group boxes with their titles, radio group items and the hints of named controls. Trimmed, as
// a language file keeps no blanks at the ends of a value.
std::map<std::string, std::string> CaptionedTexts(QWidget& aForm) {
  std::map<std::string, std::string> texts;
  for (QObject* o : aForm.findChildren<QObject*>()) {
    const std::string name = o->objectName().toStdString();
    if (name.empty() || name.rfind("qt_", 0) == 0) continue;
    if (auto* a = qobject_cast<QAction*>(o)) {
      if (!a->isSeparator() && !a->text().isEmpty()) texts[name] = a->text().toStdString();
      continue;
    }
    if (auto* l = qobject_cast<QLabel*>(o); l != nullptr && !l->text().isEmpty()) texts[name] = l->text().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(o);
        b != nullptr && !b->text().isEmpty() && qobject_cast<QToolButton*>(o) == nullptr)
      texts[name] = b->text().toStdString();
    if (auto* g = qobject_cast<QGroupBox*>(o); g != nullptr && !g->title().isEmpty())
      texts[name] = g->title().toStdString();
    if (auto* r = qobject_cast<TRadioGroup*>(o))
      for (int i = 0; i < r->Count(); ++i)
        texts[name + "Items" + std::to_string(i)] = r->Button(i)->text().toStdString();
    auto* w = qobject_cast<QWidget*>(o);
    if (w != nullptr && !w->toolTip().isEmpty() &&
        (qobject_cast<QAbstractButton*>(o) != nullptr || qobject_cast<QListWidget*>(o) != nullptr))
      texts[name + "Hint"] = w->toolTip().toStdString();
  }
  for (auto& [key, text] : texts) text = Trim(text);
  return texts;
}

// Every value of aFrom with aPrefix in front.
void WritePseudoLanguage(const std::string& aFrom, const std::string& aTo, const std::string& aPrefix) {
  std::ifstream from(aFrom);
  std::ofstream to(aTo);
  for (std::string line; std::getline(from, line);) {
    const std::size_t eq = line.find('=');
    to << (eq == std::string::npos ? line : line.substr(0, eq + 1) + aPrefix + Trim(line.substr(eq + 1))) << "\n";
  }
}

TEST_F(MainFormLanguageTest, SwitchRenamesEveryCaptionedControlAndEnglishComesBack) {
  FormWithoutTranslater();
  const std::map<std::string, std::string> english = CaptionedTexts(Form());
  ASSERT_GT(english.size(), 40u);
  MscLanguageTranslater->WriteDefaultEnglishLanguageFile(&Form());
  const std::string englishFile = MscLanguageTranslater->DefaultLanguageFile();
  WritePseudoLanguage(englishFile, Root() + "Pseudo.lang", "ZZ ");
  const std::string title = Form().windowTitle().toStdString();

  MscLanguageTranslater->SwitchLanguage(&Form(), Root() + "Pseudo.lang", true);
  const std::map<std::string, std::string> pseudo = CaptionedTexts(Form());
  for (const auto& [key, text] : english) {
    ASSERT_EQ(pseudo.count(key), 1u) << key;
    EXPECT_EQ(pseudo.at(key), "ZZ " + text) << key;
  }
  EXPECT_EQ(Form().windowTitle().toStdString(), title);

  MscLanguageTranslater->SwitchLanguage(&Form(), englishFile, true);
  EXPECT_EQ(CaptionedTexts(Form()), english);
}

// The view-side menu's submenus and side items are keyed by name like every other item.
TEST_F(MainFormLanguageTest, PseudoLanguageRenamesTheViewSideAndProjectionItems) {
  const char* const names[] = {"ViewSide1", "vsUser1", "vsFront1",  "vsBack1",        "vsRight1",
                               "vsLeft1",   "vsTop1",  "vsBottom1", "ProjectionMode1"};
  std::ofstream file(Root() + "Pseudo.lang");
  file << "[TMainForm]\n";
  for (const char* name : names) file << name << "=ZZ " << name << "\n";
  file.close();
  MscLanguageTranslater->SwitchLanguage(&Form(), Root() + "Pseudo.lang", true);
  for (const char* name : names) {
    auto* item = Form().findChild<QAction*>(name);
    ASSERT_NE(item, nullptr) << name;
    EXPECT_EQ(Trim(item->text().toStdString()), std::string("ZZ ") + name) << name;
  }
  // The named items are the ones the view-side menu opens, the sides in their order.
  QMenu* sides = Form().findChild<QMenu*>("ViewSide1");
  ASSERT_NE(sides, nullptr);
  EXPECT_TRUE(Form().ViewSideMenu()->actions().contains(sides->menuAction()));
  ASSERT_EQ(sides->actions().size(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(sides->actions()[i]->objectName().toStdString(), names[i + 1]);
  QMenu* projections = Form().findChild<QMenu*>("ProjectionMode1");
  ASSERT_NE(projections, nullptr);
  EXPECT_TRUE(Form().ViewSideMenu()->actions().contains(projections->menuAction()));
}

TEST_F(MainFormLanguageTest, StartUpErrorStillFillsTheLanguagesMenu) {
  std::ofstream(Root() + "English.Default") << "[TMainForm]\nLabel1=Volume\n";
  std::ofstream(Root() + "Deutsch.lang") << "[TMainForm]\nLabel1=Umfang\n";
  MscLanguageTranslater->SetOnLanguageSwitch([](void*, const std::string&) { throw std::runtime_error("broken"); });
  EXPECT_EQ(Form().findChild<QLabel*>("Label1")->text().toStdString(), "Volume");
  EXPECT_TRUE(Form().isEnabled());
  QList<QAction*> items = LanguagesMenu()->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->text().toStdString(), "Deutsch");
  EXPECT_EQ(items[1]->text().toStdString(), "English");
}

TEST_F(MainFormLanguageTest, ChosenLanguageIsTheNextStartsLanguage) {
  std::ofstream(Root() + "English.Default") << "[TMainForm]\nLabel1=VolumeR\n";
  std::ofstream(Root() + "Deutsch.lang") << "[TMainForm]\nLabel1=Umfang\nOpen1=Öffnen\n";
  LanguagesMenu()->actions().at(0)->trigger();
  EXPECT_EQ(Form().findChild<QLabel*>("Label1")->text().toStdString(), "Umfang");
  CloseForm();
  StopTranslater();
  EXPECT_EQ(TIniFile(IniName()).ReadString("TMscLanguageTranslater", "FLastLangFile", ""), Root() + "Deutsch.lang");

  StartTranslater();
  EXPECT_EQ(Form().findChild<QLabel*>("Label1")->text().toStdString(), "Umfang");
  EXPECT_EQ(Form().findChild<QAction*>("Open1")->text().toStdString(), "Öffnen" + std::string(9, ' '));
}

TEST_F(MainFormLanguageTest, WithoutTranslaterTheDropDownKeepsOneDisabledEntry) {
  StopTranslater();
  QList<QAction*> items = LanguagesMenu()->actions();
  ASSERT_EQ(items.size(), 1);
  EXPECT_FALSE(items[0]->isEnabled());
}

// The shipped files: the default file is what the generator writes from this window (after controls
// change, run data/Languages/make-english-default.sh), and the translation names the same keys.
TEST_F(MainFormLanguageTest, ShippedDefaultFileFitsTheWindow) {
  FormWithoutTranslater();
  MscLanguageTranslater->SetMessages(MainFormMessages());
  MscLanguageTranslater->WriteDefaultEnglishLanguageFile(&Form());
  for (const char* section : {"TMainForm", "Messages", "Toolkit"})
    EXPECT_EQ(LanguageFileSection(kLanguagesDir + "English.Default", section),
              LanguageFileSection(MscLanguageTranslater->DefaultLanguageFile(), section))
        << "run data/Languages/make-english-default.sh";
}

TEST_F(MainFormLanguageTest, ShippedTranslationNamesEveryKeyOfTheDefaultFile) {
  for (const char* section : {"TMainForm", "Messages", "Toolkit"}) {
    const auto english = LanguageFileSection(kLanguagesDir + "English.Default", section);
    const auto chinese = LanguageFileSection(kLanguagesDir + "Traditional Chinese.lang", section);
    ASSERT_FALSE(english.empty()) << section;
    for (const auto& [key, text] : english) EXPECT_EQ(chinese.count(key), 1u) << key;
    for (const auto& [key, text] : chinese) EXPECT_EQ(english.count(key), 1u) << key;
  }
}

// Every message of the window and of the gui's boxes is translated, each with the English text's
// conversions, so that none shows in English or falls back to it.
TEST_F(MainFormLanguageTest, ShippedTranslationSaysEveryMessage) {
  const auto chinese = LanguageFileSection(kLanguagesDir + "Traditional Chinese.lang", "Messages");
  std::vector<TMessageText> messages = MainFormMessages();
  messages.insert(messages.end(), GuiMessages().begin(), GuiMessages().end());
  for (const TMessageText& m : messages) {
    ASSERT_EQ(chinese.count(m.Key), 1u) << m.Key;
    const std::string& text = chinese.at(m.Key);
    EXPECT_NE(text, m.English) << m.Key << " is not translated";
    EXPECT_EQ(TMscLanguageTranslater::FormatConversions(text), TMscLanguageTranslater::FormatConversions(m.English))
        << m.Key;
  }
}

// The toolkit's words Qt's translations lack (the file lists' "Folder") are all said in Chinese.
TEST_F(MainFormLanguageTest, ShippedTranslationSaysEveryToolkitText) {
  const auto chinese = LanguageFileSection(kLanguagesDir + "Traditional Chinese.lang", "Toolkit");
  for (const TToolkitText& t : ToolkitTexts()) {
    ASSERT_EQ(chinese.count(t.Key), 1u) << t.Key;
    EXPECT_NE(chinese.at(t.Key), t.Source) << t.Key << " is not translated";
  }
}

// With Traditional Chinese chosen at the last start, the first status is Chinese: the demo scene's load
// is told in the window's words, after the language was taken.
TEST_F(MainFormLanguageTest, ChineseStartUpTellsTheDemosLoadInChinese) {
  std::string text;
  ASSERT_TRUE(ReadWholeFile(kLanguagesDir + "Traditional Chinese.lang", text));
  AtomicWriteFile(Root() + "Traditional Chinese.lang", text.data(), text.size());
  ASSERT_TRUE(ReadWholeFile(FixtureRoot() + "/3ds/box.3ds", text));
  ASSERT_TRUE(ForceDirectories(FDir + "/DemoFile"));
  AtomicWriteFile(FDir + "/DemoFile/FishWorld.3ds", text.data(), text.size());
  StopTranslater();
  WriteIni("[TMscLanguageTranslater]\nFLastLangFile=" + Root() + "Traditional Chinese.lang\n");
  StartTranslater();
  Form().show();
  ASSERT_FALSE(Form().Models().empty()) << "the demo scene did not load";
  auto* panels = Form().findChild<TStatusPanels*>();
  ASSERT_NE(panels, nullptr);
  EXPECT_EQ(panels->PanelText(2).rfind("載入 FishWorld.3ds", 0), 0u) << panels->PanelText(2);
}

// The window's keys and the gui's share one section of the language files: none may stand for two texts.
TEST_F(MainFormLanguageTest, GuiMessageKeysAreNotTheWindows) {
  for (const TMessageText& g : GuiMessages())
    for (const TMessageText& m : MainFormMessages()) EXPECT_FALSE(SameText(g.Key, m.Key)) << g.Key;
}

// The toolkit's own texts follow the language file's locale: the buttons Qt's message boxes label by
// themselves and those the program's own forms take from Qt.
TEST_F(MainFormLanguageTest, MessageBoxButtonsSpeakTheChosenLanguage) {
  const auto yesText = [] {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text().toStdString();
  };
  // The buttons of the program's own input and list forms, as they show.
  const auto inputButtons = [] {
    std::string texts;
    const auto read = [&](QDialog& aForm) {
      texts += (texts.empty() ? "" : " ") + aForm.findChild<QPushButton*>("OK")->text().toStdString() + "|" +
               aForm.findChild<QPushButton*>("Cancel")->text().toStdString();
      aForm.reject();
    };
    TModalDriver<QDialog> input(5, read, [](QDialog& aForm) { return aForm.objectName() == "InputForm"; });
    TModalDriver<QDialog> list(5, read, [](QDialog& aForm) { return aForm.objectName() == "ListForm"; });
    TQtUiServices services;
    std::string value = "1";
    services.InputQuery("Width", "Model Width(CM)", value);
    int32_t index = 0;
    services.SelectFromList("Side", {"Top", "Front"}, index);
    return texts;
  };
  Form();
  MscLanguageTranslater->SwitchLanguage(&Form(), kLanguagesDir + "Traditional Chinese.lang", true);
  EXPECT_EQ(MscLanguageTranslater->ToolkitLocale(), "zh_TW");
  EXPECT_EQ(QLocale().name().toStdString(), "zh_TW") << "the file dialogs' dates";
  EXPECT_EQ(yesText(), "是(&Y)");
  EXPECT_EQ(StandardButtonText("OK"), "確定");
  EXPECT_EQ(StandardButtonText("Cancel"), "取消");
  EXPECT_EQ(inputButtons(), "確定|取消 確定|取消");
  MscLanguageTranslater->SwitchLanguage(&Form(), kLanguagesDir + "English.Default", true);
  EXPECT_EQ(QLocale().language(), QLocale::English);
  EXPECT_EQ(yesText(), "&Yes");
  EXPECT_EQ(StandardButtonText("OK"), "OK");
  EXPECT_EQ(inputButtons(), "OK|Cancel OK|Cancel");
}

// The material library's boxes, in both shipped languages, the reason of a refused save worded from
// the errno.
enum class TLibraryBox { Saved, NothingToSave, FolderIsAFile, Damaged };

struct TLibraryBoxCase {
  const char* Name;
  TLibraryBox Box;
  const char* English;  // "$F" stands for the file
  const char* Chinese;
};
void PrintTo(const TLibraryBoxCase& aCase, std::ostream* aOs) { *aOs << aCase.Name; }

class MaterialLibraryBoxIsInTheChosenLanguage : public MainFormLanguageTest,
                                                public testing::WithParamInterface<TLibraryBoxCase> {
 protected:
  // The box of one save or open of aFileName.
  std::string Shown(TMaterialSetDlg& aDialog, const std::string& aFileName, TRefusedSavePlace* aPlace) {
    FUi.Reset();
    FUi.PushFile(aFileName, 1);
    if (GetParam().Box == TLibraryBox::Damaged) {
      aDialog.Open1Click();
    } else {
      if (aPlace != nullptr) aPlace->Arm();
      aDialog.Save1Click();
      if (aPlace != nullptr) aPlace->Disarm();
    }
    for (const TUiCall& call : FUi.Calls())
      if (call.Kind == TUiCallKind::ShowMessageCentred) return call.Texts.at(0);
    return std::string();
  }
};

TEST_P(MaterialLibraryBoxIsInTheChosenLanguage, WholeText) {
  std::optional<TRefusedSavePlace> place;
  std::string fileName = FDir + "/lib.MatLib";
  if (GetParam().Box == TLibraryBox::FolderIsAFile) {
    place.emplace(TSaveRefusal::FolderIsAFile, FDir, "lib.MatLib", "old");
    fileName = place->Target();
  }
  if (GetParam().Box == TLibraryBox::Damaged) std::ofstream(fileName) << "[TMaterialSetDlg]\nMaterialNum=2\nMat0=zz\n";
  Form();
  TMaterialSetDlg dialog(nullptr, DefaultGLMaterials[0]);
  if (GetParam().Box == TLibraryBox::NothingToSave) dialog.Materials().clear();
  TRefusedSavePlace* armed = place ? &*place : nullptr;
  const auto withFile = [&](std::string aText) { return aText.replace(aText.find("$F"), 2, fileName); };
  MscLanguageTranslater->SwitchLanguage(&Form(), kLanguagesDir + "Traditional Chinese.lang", true);
  EXPECT_EQ(Shown(dialog, fileName, armed), withFile(GetParam().Chinese));
  MscLanguageTranslater->SwitchLanguage(&Form(), kLanguagesDir + "English.Default", true);
  EXPECT_EQ(Shown(dialog, fileName, armed), withFile(GetParam().English));
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, MaterialLibraryBoxIsInTheChosenLanguage,
    testing::Values(TLibraryBoxCase{"Saved", TLibraryBox::Saved, "[ $F ] saved successfully.", "[ $F ] 已成功儲存。"},
                    TLibraryBoxCase{"NothingToSave", TLibraryBox::NothingToSave, "File [$F] not Saved.",
                                    "檔案 [$F] 未儲存。"},
                    TLibraryBoxCase{"FolderIsAFile", TLibraryBox::FolderIsAFile,
                                    "File [$F] not Saved: the file could not be created: a part of the path is not a "
                                    "folder.",
                                    "檔案 [$F] 未儲存：無法建立檔案：路徑中有一部分不是資料夾。"},
                    TLibraryBoxCase{"Damaged", TLibraryBox::Damaged, "[ $F ] Open Failed", "[ $F ] 開啟失敗"}),
    [](const testing::TestParamInfo<TLibraryBoxCase>& i) { return std::string(i.param.Name); });

// Why an export failed, as the person meets it: the view that cannot be drawn (the offscreen platform
// has no render context) or a grid picture the system will not write.
enum class TExportCause { ViewNotDrawn, MissingFolder, ReadOnlyFolder, NameIsAFolder, FolderIsAFile, FullDisk };

struct TFailedExportCase {
  const char* Name;
  TExportCause Cause;
  const char* Chinese;  // the box's reason in Traditional Chinese, after "檔案 [name] 未儲存："
  const char* English;  // and in English, after "File [name] not Saved: "
};
void PrintTo(const TFailedExportCase& aCase, std::ostream* aOs) { *aOs << aCase.Name; }

const TFailedExportCase kFailedExports[] = {
    {"ViewNotDrawn", TExportCause::ViewNotDrawn, "無法在螢幕外繪製視圖", "the view could not be drawn off-screen"},
    {"MissingFolder", TExportCause::MissingFolder, "無法建立檔案：沒有這個資料夾或檔案",
     "the file could not be created: there is no such folder or file"},
    {"ReadOnlyFolder", TExportCause::ReadOnlyFolder, "無法建立檔案：權限不足，存取被拒",
     "the file could not be created: permission is denied"},
    {"NameIsAFolder", TExportCause::NameIsAFolder, "無法建立檔案：這個名稱是一個資料夾",
     "the file could not be created: the name is a folder"},
    {"FolderIsAFile", TExportCause::FolderIsAFile, "無法建立檔案：路徑中有一部分不是資料夾",
     "the file could not be created: a part of the path is not a folder"},
    {"FullDisk", TExportCause::FullDisk, "無法寫入檔案：檔案會超過系統允許的大小",
     "the file could not be written: the file would be larger than the system allows"},
};

class FailedExportIsToldInTheChosenLanguage : public MainFormLanguageTest,
                                              public testing::WithParamInterface<TFailedExportCase> {
 protected:
  // The box's text of one export to aFileName.
  std::string Export(const std::string& aFileName, TRefusedSavePlace* aPlace) {
    FUi.Reset();
    if (GetParam().Cause == TExportCause::ViewNotDrawn) {
      FUi.PushFile(aFileName, 1);
      Form().RasterImage1Click();
    } else {
      FUi.PushText("10");  // cell width
      FUi.PushText("4");   // cells on each side
      FUi.PushFile(aFileName, 1);
      if (aPlace != nullptr) aPlace->Arm();
      Form().ExportGridBmp1Click();
      if (aPlace != nullptr) aPlace->Disarm();
    }
    for (const TUiCall& call : FUi.Calls())
      if (call.Kind == TUiCallKind::ShowMessageCentred) return call.Texts.at(0);
    return std::string();
  }
};

// With the window in Traditional Chinese, a failed export says so in Chinese, the system's reason too,
// in its box and on the status bar; English comes back with English.
TEST_P(FailedExportIsToldInTheChosenLanguage, WholeText) {
  std::optional<TRefusedSavePlace> place;
  std::string fileName = FDir + (GetParam().Cause == TExportCause::ViewNotDrawn ? "/view.png" : "/grid.png");
  switch (GetParam().Cause) {
    case TExportCause::ViewNotDrawn: break;
    case TExportCause::MissingFolder: fileName = "/proc/missing/grid.png"; break;  // no one makes it, root neither
    case TExportCause::NameIsAFolder: ASSERT_TRUE(ForceDirectories(fileName)); break;
    case TExportCause::ReadOnlyFolder: place.emplace(TSaveRefusal::ReadOnlyFolder, FDir, "grid.png", "old"); break;
    case TExportCause::FolderIsAFile: place.emplace(TSaveRefusal::FolderIsAFile, FDir, "grid.png", "old"); break;
    case TExportCause::FullDisk: place.emplace(TSaveRefusal::FullDisk, FDir, "grid.png", "old"); break;
  }
  if (place) {
    ASSERT_TRUE(place->Refuses()) << "root's override of file modes could not be lowered";
  }
  if (place) fileName = place->Target();
  TRefusedSavePlace* armed = place ? &*place : nullptr;
  const std::string shortName = ExtractFileName(fileName);
  Form();
  MscLanguageTranslater->SwitchLanguage(&Form(), kLanguagesDir + "Traditional Chinese.lang", true);
  const std::string chinese = Export(fileName, armed);
  EXPECT_EQ(chinese, "檔案 [" + fileName + "] 未儲存：" + GetParam().Chinese + "。");
  // Not a word of English besides the name the person typed.
  std::string rest = chinese;
  rest.erase(rest.find(fileName), fileName.size());
  EXPECT_EQ(std::count_if(rest.begin(), rest.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }),
            0)
      << chinese;
  EXPECT_EQ(Form().StatusPanels()->PanelText(2).rfind("匯出 " + shortName + " 失敗 (", 0), 0u)
      << Form().StatusPanels()->PanelText(2);
  MscLanguageTranslater->SwitchLanguage(&Form(), kLanguagesDir + "English.Default", true);
  EXPECT_EQ(Export(fileName, armed), "File [" + fileName + "] not Saved: " + GetParam().English + ".");
  EXPECT_EQ(Form().StatusPanels()->PanelText(2).rfind("Export " + shortName + " failed (", 0), 0u)
      << Form().StatusPanels()->PanelText(2);
  if (place) {
    std::ifstream in(place->Kept());
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "old");
  }
}

INSTANTIATE_TEST_SUITE_P(Causes, FailedExportIsToldInTheChosenLanguage, testing::ValuesIn(kFailedExports),
                         [](const testing::TestParamInfo<TFailedExportCase>& i) { return std::string(i.param.Name); });

// A translator's reason that brings its own stop gives way to the sentence's: one stop ends the box.
TEST_F(MainFormLanguageTest, FailedExportEndsWithOneStop) {
  std::ofstream(Root() + "Stops.lang") << "[Messages]\nNotSavedWhy=ZZ [%s] ZZ: %s\u3002\nViewNotDrawn=zz\u3002\n";
  Form();
  MscLanguageTranslater->SwitchLanguage(&Form(), Root() + "Stops.lang", true);
  const std::string fileName = FDir + "/view.png";
  FUi.Reset();
  FUi.PushFile(fileName, 1);
  Form().RasterImage1Click();
  std::string box;
  for (const TUiCall& call : FUi.Calls())
    if (call.Kind == TUiCallKind::ShowMessageCentred) box = call.Texts.at(0);
  EXPECT_EQ(box, "ZZ [" + fileName + "] ZZ: zz\u3002");
}

// A save that failed for no reason told is one sentence without a colon; a reason's own stop gives way
// to the sentence's.
TEST_F(MainFormLanguageTest, NotSavedSentenceWithAndWithoutAReason) {
  Form();
  EXPECT_EQ(NotSavedSentence("view.png", ""), "File [view.png] not Saved.");
  EXPECT_EQ(NotSavedSentence("view.png", "the disk is full."), "File [view.png] not Saved: the disk is full.");
}

// Each error code a person meets saving has words of its own in both shipped languages; any other says
// the general sentence with its number, never the system's English.
struct TCodeCase {
  const char* Name;
  int Code;
  const char* English;
  const char* Chinese;
};
void PrintTo(const TCodeCase& aCase, std::ostream* aOs) { *aOs << aCase.Name; }

class ErrorCodeIsWorded : public MainFormLanguageTest, public testing::WithParamInterface<TCodeCase> {};

TEST_P(ErrorCodeIsWorded, InBothLanguages) {
  Form();
  MscLanguageTranslater->SwitchLanguage(&Form(), kLanguagesDir + "English.Default", true);
  EXPECT_EQ(ErrorCodeReason(GetParam().Code), GetParam().English);
  MscLanguageTranslater->SwitchLanguage(&Form(), kLanguagesDir + "Traditional Chinese.lang", true);
  EXPECT_EQ(ErrorCodeReason(GetParam().Code), GetParam().Chinese);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorCodeIsWorded,
    testing::Values(
        TCodeCase{"ENOENT", ENOENT, "there is no such folder or file", "沒有這個資料夾或檔案"},
        TCodeCase{"EACCES", EACCES, "permission is denied", "權限不足，存取被拒"},
        TCodeCase{"EPERM", EPERM, "the operation is not permitted", "不允許這項操作"},
        TCodeCase{"EROFS", EROFS, "the disk is read-only", "磁碟是唯讀的"},
        TCodeCase{"ENOSPC", ENOSPC, "there is no space left on the disk", "磁碟已沒有剩餘空間"},
        TCodeCase{"EDQUOT", EDQUOT, "the disk quota is used up", "磁碟配額已用完"},
        TCodeCase{"EISDIR", EISDIR, "the name is a folder", "這個名稱是一個資料夾"},
        TCodeCase{"ENOTDIR", ENOTDIR, "a part of the path is not a folder", "路徑中有一部分不是資料夾"},
        TCodeCase{"ENAMETOOLONG", ENAMETOOLONG, "the name is too long", "名稱太長"},
        TCodeCase{"EEXIST", EEXIST, "a file of that name already exists", "已經有同名的檔案"},
        TCodeCase{"EIO", EIO, "the disk reported an input/output error", "磁碟回報輸入/輸出錯誤"},
        TCodeCase{"EFBIG", EFBIG, "the file would be larger than the system allows", "檔案會超過系統允許的大小"},
        TCodeCase{"OtherCode", EXDEV, "the system refused it (error 18)", "系統拒絕了這項操作（錯誤碼 18）"}),
    [](const testing::TestParamInfo<TCodeCase>& i) { return std::string(i.param.Name); });

// The operation that failed leads the reason, and a failure that carries none gives no words of its own.
TEST_F(MainFormLanguageTest, FileFailureSaysTheOperation) {
  Form();
  MscLanguageTranslater->SwitchLanguage(&Form(), kLanguagesDir + "Traditional Chinese.lang", true);
  EXPECT_EQ(FileFailureReason({TFileOp::Create, ENOENT}), "無法建立檔案：沒有這個資料夾或檔案");
  EXPECT_EQ(FileFailureReason({TFileOp::Open, EACCES}), "無法開啟檔案：權限不足，存取被拒");
  EXPECT_EQ(FileFailureReason({TFileOp::Read, EIO}), "無法讀取檔案：磁碟回報輸入/輸出錯誤");
  EXPECT_EQ(FileFailureReason({TFileOp::Write, ENOSPC}), "無法寫入檔案：磁碟已沒有剩餘空間");
  EXPECT_EQ(FileFailureReason({TFileOp::Rename, EPERM}), "寫好的檔案無法改成它的名稱：不允許這項操作");
  EXPECT_EQ(FileFailureReason({TFileOp::None, EDQUOT}), "無法儲存檔案：磁碟配額已用完");
  EXPECT_EQ(FileFailureReason({}), "");
}

// A model writer's refusal is worded from its code and values in the window's language, English in
// the writers' own words; a file the system refused from the operation and the errno.
struct TModelSaveCase {
  const char* Name;
  TModelSaveFailure Failure;
  const char* English;
  const char* Chinese;
};
void PrintTo(const TModelSaveCase& aCase, std::ostream* aOs) { *aOs << aCase.Name; }

TModelSaveFailure SaveFailureOf(TModelSaveFault aFault, const std::string& aModel, std::vector<int64_t> aValues,
                                const std::string& aText = {}, TFileFailure aFile = {}) {
  TModelSaveFailure f;
  f.Fault = aFault;
  f.Model = aModel;
  for (size_t i = 0; i < aValues.size(); ++i) f.N[i] = aValues[i];
  f.Text = aText;
  f.File = aFile;
  return f;
}

class ModelSaveReasonIsWorded : public MainFormLanguageTest, public testing::WithParamInterface<TModelSaveCase> {};

TEST_P(ModelSaveReasonIsWorded, InBothLanguages) {
  Form();
  MscLanguageTranslater->SwitchLanguage(&Form(), kLanguagesDir + "Traditional Chinese.lang", true);
  EXPECT_EQ(ModelSaveReason(GetParam().Failure), GetParam().Chinese);
  MscLanguageTranslater->SwitchLanguage(&Form(), kLanguagesDir + "English.Default", true);
  EXPECT_EQ(ModelSaveReason(GetParam().Failure), GetParam().English);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ModelSaveReasonIsWorded,
    testing::Values(
        TModelSaveCase{"NoModel", SaveFailureOf(TModelSaveFault::NoModel, "", {}), "there is no model to save",
                       "沒有可儲存的模型"},
        TModelSaveCase{"NoSuchModel", SaveFailureOf(TModelSaveFault::NoSuchModel, "", {3, 2}),
                       "there is no model 3 among the 2 models", "沒有模型 3（共有 2 個模型）"},
        TModelSaveCase{"FaceVertexMissing", SaveFailureOf(TModelSaveFault::FaceVertexMissing, "Box", {4, 9, 8}),
                       "model \"Box\" has a face whose vertex it does not have (face 4 names vertex 9, and the model "
                       "has 8)",
                       "模型 \"Box\" 有一個面用到它沒有的頂點（第 4 個面用到頂點 9，而模型有 8 個頂點）"},
        TModelSaveCase{
            "ObjectTooLargeOneCount", SaveFailureOf(TModelSaveFault::ObjectTooLarge3ds, "Strip", {70000, 100, 0, 100}),
            "model \"Strip\" has 70000 faces, and a 3DS object holds at most 65535 faces: split the model "
            "first, or save it as STL, OBJ or SMF",
            "模型 \"Strip\" 有 70000 個面，而 3DS 物件最多只能有 65535 個面：請先分割模型，或儲存為 STL、OBJ 或 "
            "SMF"},
        TModelSaveCase{"ObjectTooLargeThreeCountsSplit",
                       SaveFailureOf(TModelSaveFault::ObjectTooLarge3ds, "Grid", {70000, 70001, 70001, 60000}),
                       "model \"Grid\" has 70000 faces, 70001 vertices and 70001 texture coordinates (its 60000 "
                       "vertices are written once for each texture coordinate their corners take), and a 3DS object "
                       "holds at most 65535 of each: split the model first, or save it as STL, OBJ or SMF",
                       "模型 \"Grid\" 有 70000 個面、70001 個頂點和 70001 個材質座標（它的 60000 "
                       "個頂點會依其角所用的每個材質座標各寫入一次），而 3DS 物件最多只能有 各 65535 "
                       "個：請先分割模型，或儲存為 STL、OBJ 或 SMF"},
        TModelSaveCase{"Md2TooMany", SaveFailureOf(TModelSaveFault::Md2TooMany, "", {72900, 72900}),
                       "an MD2 file holds at most 65536 vertices and 65536 texture coordinates, and the models have "
                       "72900 vertices and 72900 texture coordinates; save a model this big as STL, OBJ or SMF",
                       "MD2 檔案最多只能有 65536 個頂點和 65536 個材質座標，而這些模型有 72900 個頂點和 72900 "
                       "個材質座標；這麼大的模型請儲存為 STL、OBJ 或 SMF"},
        TModelSaveCase{"NotWritten", SaveFailureOf(TModelSaveFault::NotWritten, "", {}, "CSV"),
                       "this program writes no CSV files", "本程式不寫入 CSV 檔案"},
        TModelSaveCase{"SystemRefused",
                       SaveFailureOf(TModelSaveFault::Failed, "", {}, "Cannot create x.stl: No space left on device",
                                     {TFileOp::Write, ENOSPC}),
                       "the file could not be written: there is no space left on the disk",
                       "無法寫入檔案：磁碟已沒有剩餘空間"},
        TModelSaveCase{"NoMemory", SaveFailureOf(TModelSaveFault::NoMemory, "", {}),
                       "there is not enough memory for it", "記憶體不足"}),
    [](const testing::TestParamInfo<TModelSaveCase>& i) { return std::string(i.param.Name); });

// Every refusal a writer makes reads without a word of English in Chinese, besides names and formats.
TEST_F(MainFormLanguageTest, EveryModelSaveFaultIsWordedInChinese) {
  Form();
  MscLanguageTranslater->SwitchLanguage(&Form(), kLanguagesDir + "Traditional Chinese.lang", true);
  for (int fault = static_cast<int>(TModelSaveFault::NoModel); fault < static_cast<int>(TModelSaveFault::Failed);
       ++fault) {
    std::string text =
        ModelSaveReason(SaveFailureOf(static_cast<TModelSaveFault>(fault), "Mdl", {70000, 70001, 70002, 60000}, "OBJ"));
    ASSERT_FALSE(text.empty()) << fault;
    for (const char* kept : {"Mdl", "OBJ", "STL", "SMF", "MD2", "3DS", "ASCII", "GB", ".obj", ".3ds"})
      for (size_t at; (at = text.find(kept)) != std::string::npos;) text.erase(at, std::strlen(kept));
    EXPECT_EQ(
        std::count_if(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }), 0)
        << fault << ": " << text;
  }
}

// A save that fails tells its reason in the window's language, in its box.
TEST_F(MainFormLanguageTest, FailedModelSaveIsToldInTheChosenLanguage) {
  T3DModel broken;
  broken.Name = "Broken";
  broken.Vertices = {Make3dPoint(0, 0, 0), Make3dPoint(1, 0, 0), Make3dPoint(0, 1, 0)};
  TTriangle t{};
  t.V1 = 0, t.V2 = 1, t.V3 = 7;
  broken.Faces = {t};
  broken.VerticeNum = 3;
  broken.FaceNum = 1;
  Form().Models() = {broken};
  const auto saved = [&](const std::string& aFile) {
    FUi.Reset();
    FUi.PushFile(aFile, 1);
    Form().Save1Click();
    for (const TUiCall& call : FUi.Calls())
      if (call.Kind == TUiCallKind::ShowMessageCentred) return call.Texts.at(0);
    return std::string();
  };
  const std::string file = FDir + "/broken.stl";
  const std::string missing = "/proc/missing/broken.stl";
  MscLanguageTranslater->SwitchLanguage(&Form(), kLanguagesDir + "Traditional Chinese.lang", true);
  EXPECT_EQ(saved(file),
            "檔案 [" + file +
                "] 未儲存：模型 \"Broken\" 有一個面用到它沒有的頂點（第 1 個面用到頂點 8，而模型有 3 個頂點）。");
  Form().Models()[0].Faces[0].V3 = 2;
  EXPECT_EQ(saved(missing), "檔案 [" + missing + "] 未儲存：無法建立檔案：沒有這個資料夾或檔案。");
  MscLanguageTranslater->SwitchLanguage(&Form(), kLanguagesDir + "English.Default", true);
  EXPECT_EQ(saved(missing),
            "File [" + missing + "] not Saved: the file could not be created: there is no such folder or file.");
}

// A model or picture that does not open is told in the window's language: the kind of fault in a
// translation, the readers' English with its detail in English.
struct TOpenCase {
  const char* Name;
  const char* File;
  const char* Bytes;    // the file's content
  const char* Chinese;  // the reason after "檔案 [name] 未開啟："
  const char* English;  // what the English reason starts with, after "File [name] not Opened: "
};
void PrintTo(const TOpenCase& aCase, std::ostream* aOs) { *aOs << aCase.Name; }

class FailedOpenIsToldInTheChosenLanguage : public MainFormLanguageTest, public testing::WithParamInterface<TOpenCase> {
 protected:
  std::string Opened(const std::string& aFile) {
    FUi.Reset();
    EXPECT_FALSE(Form().OpenFile(aFile));
    for (const TUiCall& call : FUi.Calls())
      if (call.Kind == TUiCallKind::ShowMessageCentred) return call.Texts.at(0);
    return std::string();
  }
};

TEST_P(FailedOpenIsToldInTheChosenLanguage, WholeText) {
  const std::string file = FDir + "/" + GetParam().File;
  {
    std::ofstream out(file, std::ios::binary);
    out << GetParam().Bytes;
  }
  Form();
  MscLanguageTranslater->SwitchLanguage(&Form(), kLanguagesDir + "Traditional Chinese.lang", true);
  EXPECT_EQ(Opened(file), "檔案 [" + file + "] 未開啟：" + GetParam().Chinese + "。");
  MscLanguageTranslater->SwitchLanguage(&Form(), kLanguagesDir + "English.Default", true);
  const std::string english = Opened(file);
  EXPECT_EQ(english.rfind("File [" + file + "] not Opened: " + GetParam().English, 0), 0u) << english;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedOpenIsToldInTheChosenLanguage,
    testing::Values(TOpenCase{"EmptyModel", "e.obj", "", "檔案是空的", "it is empty."},
                    TOpenCase{"PictureAsModel", "p.stl", "\x89PNG\r\n\x1A\nrest", "這是 PNG 圖片，不是模型檔案",
                              "it is a PNG picture, not a model file."},
                    TOpenCase{"NoFaces", "v.obj", "v 0 0 0\nv 1 0 0\n", "檔案中找不到任何面",
                              "no faces were found in it"},
                    TOpenCase{"DamagedModel", "d.3ds", "this is not a 3DS file, only some text in its place",
                              "檔案不完整、已損壞或不是 3DS 格式", "it is not a 3DS file"},
                    TOpenCase{"DamagedPicture", "d.png", "\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDRbroken",
                              "檔案不完整或已損壞", "it is cut short or damaged (Corrupt PNG file"}),
    [](const testing::TestParamInfo<TOpenCase>& i) { return std::string(i.param.Name); });

// A picture writer's own reasons are worded in the window's language too.
TEST_F(MainFormLanguageTest, PictureWritersOwnReasonsAreTranslated) {
  Form();
  MscLanguageTranslater->SwitchLanguage(&Form(), kLanguagesDir + "Traditional Chinese.lang", true);
  TPictureSaveFailure f;
  f.Fault = TPictureSaveFault::TooLarge;
  f.Extension = "JPG";
  f.MaxSide = 65500;
  EXPECT_EQ(PictureSaveReason(f), "JPG 圖片每邊最多只能有 65500 像素");
  f.Fault = TPictureSaveFault::NoWriter;
  EXPECT_EQ(PictureSaveReason(f), "JPG 寫入器無法使用");
  f.Fault = TPictureSaveFault::Other;
  f.Text = "Cannot write JPEG: broken";
  EXPECT_EQ(PictureSaveReason(f), "JPG 寫入器發生錯誤而停止");
  f.Fault = TPictureSaveFault::NoExtension;
  EXPECT_EQ(PictureSaveReason(f), "檔名沒有副檔名，無法得知圖片格式");
}

}  // namespace
