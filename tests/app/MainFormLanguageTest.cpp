// The main window's languages on the offscreen platform: a switch renames every captioned control and
// English comes back; the start-up switch and the Languages drop-down survive errors; a chosen language
// is the next start's; the shipped files fit the window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <fstream>
#include <map>
#include <stdexcept>

#include "app/MainFormFixture.h"
#include "app/MainFormMessages.h"
#include "app/StatusPanels.h"
#include "common/FixtureRoot.h"
#include "gui/MscLanguageTranslate.h"
#include "gui/RadioGroup.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace {

const std::string kLanguagesDir = FixtureRoot() + "/../../data/Languages/";

class MainFormLanguageTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    StartTranslater();
  }
  void TearDown() override {
    FForm.reset();
    StopTranslater();
    MainFormTest::TearDown();
  }
  void StartTranslater() {
    MscLanguageTranslater = TMscLanguageTranslater::Create();
    MscLanguageTranslater->SetDebuggerProbe([] { return false; });
  }
  void StopTranslater() {
    if (MscLanguageTranslater != nullptr) MscLanguageTranslater->Free();
  }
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

std::map<std::string, std::string> SectionOf(const std::string& aFile, const std::string& aSection) {
  TIniFile ini(aFile);
  TStringList lines;
  ini.ReadSectionValues(aSection, lines);
  std::map<std::string, std::string> values;
  for (int32_t i = 0; i < lines.Count(); ++i) values[lines.Names(i)] = lines.ValueFromIndex(i);
  return values;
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
  for (const char* section : {"TMainForm", "Messages"})
    EXPECT_EQ(SectionOf(kLanguagesDir + "English.Default", section),
              SectionOf(MscLanguageTranslater->DefaultLanguageFile(), section))
        << "run data/Languages/make-english-default.sh";
}

TEST_F(MainFormLanguageTest, ShippedTranslationNamesEveryKeyOfTheDefaultFile) {
  for (const char* section : {"TMainForm", "Messages"}) {
    const auto english = SectionOf(kLanguagesDir + "English.Default", section);
    const auto chinese = SectionOf(kLanguagesDir + "Traditional Chinese.lang", section);
    ASSERT_FALSE(english.empty()) << section;
    for (const auto& [key, text] : english) EXPECT_EQ(chinese.count(key), 1u) << key;
    for (const auto& [key, text] : chinese) EXPECT_EQ(english.count(key), 1u) << key;
  }
}

// Every message of the window is translated, each with the English text's conversions, so that none
// shows in English or falls back to it.
TEST_F(MainFormLanguageTest, ShippedTranslationSaysEveryMessage) {
  const auto chinese = SectionOf(kLanguagesDir + "Traditional Chinese.lang", "Messages");
  for (const TMessageText& m : MainFormMessages()) {
    ASSERT_EQ(chinese.count(m.Key), 1u) << m.Key;
    const std::string& text = chinese.at(m.Key);
    EXPECT_NE(text, m.English) << m.Key << " is not translated";
    EXPECT_EQ(TMscLanguageTranslater::FormatConversions(text), TMscLanguageTranslater::FormatConversions(m.English))
        << m.Key;
  }
}

// With the window in Traditional Chinese, a failed export says so in Chinese (here the view cannot be
// drawn: the offscreen platform has no render context), in its box and on the status bar, and English
// comes back with English.
TEST_F(MainFormLanguageTest, FailedExportIsToldInTheChosenLanguage) {
  const std::string fileName = FDir + "/view.png";
  const auto exportView = [&] {
    FUi.Reset();
    FUi.PushFile(fileName, 1);
    Form().RasterImage1Click();
    for (const TUiCall& call : FUi.Calls())
      if (call.Kind == TUiCallKind::ShowMessageCentred) return call.Texts.at(0);
    return std::string();
  };
  Form();
  MscLanguageTranslater->SwitchLanguage(&Form(), kLanguagesDir + "Traditional Chinese.lang", true);
  EXPECT_EQ(exportView(), "檔案 [" + fileName + "] 未儲存：無法在螢幕外繪製視圖.");
  EXPECT_EQ(Form().StatusPanels()->PanelText(2).rfind("匯出 view.png 失敗 (", 0), 0u)
      << Form().StatusPanels()->PanelText(2);
  MscLanguageTranslater->SwitchLanguage(&Form(), kLanguagesDir + "English.Default", true);
  EXPECT_EQ(exportView(), "File [" + fileName + "] was not saved: the view could not be drawn off-screen.");
  EXPECT_EQ(Form().StatusPanels()->PanelText(2).rfind("Export view.png failed (", 0), 0u)
      << Form().StatusPanels()->PanelText(2);
}

}  // namespace
