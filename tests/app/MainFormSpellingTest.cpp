// The English the program shows is spelled right: none of the misspellings found in it before appears in
// a caption, hint or tool tip of the main window or the material dialog, in the help texts, or in the
// shipped English language file. Object names and language-file keys keep their old spelling; only the
// shown texts are checked.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/MainFormFixture.h"
#include "common/FixtureRoot.h"
#include "gui/MaterialSetting.h"
#include "platform/Launcher.h"
#include "scene/OpglMaterialDefine.h"

namespace {

// Misspellings seen in the program's English, as they were written.
constexpr const char* kMisspellings[] = {
    "Successed", "Reste",      "Positoin",   "Axies",          "Foreward",        "Infomation",
    "Vender",    "MaxNested",  "Backgroudn", "MutiTexture",    "Dont ",           "Fiels",
    "Rlease",    "Shinese",    "trnslated",  "Feautre",        "Omit Light",      "Clip Plan ",
    "ReNew",     "MoveOut",    "ShortCuts",  "tLibrary",       "CheckAndAdTo",    "EngLish",
    "Recommand", "not exists", "were Added", "view the save ", "Are you sure to",
};

// The misspellings in aText, and two blanks between words.
std::vector<std::string> Misspelled(const std::string& aText) {
  std::vector<std::string> found;
  for (const char* wrong : kMisspellings)
    if (aText.find(wrong) != std::string::npos) found.push_back(wrong);
  static const QRegularExpression doubleBlank("\\S  +\\S");
  if (doubleBlank.match(QString::fromStdString(aText)).hasMatch()) found.push_back("two blanks");
  return found;
}

// Every text a person can see on aWidget and below it, with where it comes from.
std::vector<std::pair<std::string, std::string>> ShownTexts(QWidget& aWidget) {
  std::vector<std::pair<std::string, std::string>> texts;
  auto add = [&](const QObject* aFrom, const char* aWhat, const QString& aText) {
    if (!aText.isEmpty()) texts.emplace_back(aFrom->objectName().toStdString() + " " + aWhat, aText.toStdString());
  };
  add(&aWidget, "title", aWidget.windowTitle());
  for (QObject* o : aWidget.findChildren<QObject*>()) {
    if (auto* a = qobject_cast<QAction*>(o)) {
      add(a, "text", a->text());
      add(a, "tool tip", a->toolTip());
      add(a, "status tip", a->statusTip());
    }
    if (auto* w = qobject_cast<QWidget*>(o)) {
      add(w, "tool tip", w->toolTip());
      add(w, "status tip", w->statusTip());
    }
    if (auto* m = qobject_cast<QMenu*>(o)) add(m, "title", m->title());
    if (auto* b = qobject_cast<QAbstractButton*>(o)) add(b, "text", b->text());
    if (auto* l = qobject_cast<QLabel*>(o)) add(l, "text", l->text());
    if (auto* g = qobject_cast<QGroupBox*>(o)) add(g, "title", g->title());
  }
  return texts;
}

void ExpectSpelledRight(const std::vector<std::pair<std::string, std::string>>& aTexts) {
  for (const auto& [from, text] : aTexts)
    for (const std::string& wrong : Misspelled(text)) ADD_FAILURE() << from << ": \"" << text << "\" has " << wrong;
}

TEST_F(MainFormTest, WindowTextsAreSpelledRight) {
  ExpectSpelledRight(ShownTexts(Form()));
  // Disabled items say why in their tool tips: those texts too.
  Form().UpdateActions();
  ExpectSpelledRight(ShownTexts(Form()));
}

TEST_F(MainFormTest, HelpTextsAreSpelledRight) {
  TRecordingLauncher launcher;
  TLauncher* previous = SetLauncher(&launcher);
  for (const char* item : {"About1", "Tutorials1", "ShortCutsList1"}) {
    FUi.Reset();
    QAction* a = Form().findChild<QAction*>(item);
    ASSERT_NE(a, nullptr) << item;
    a->trigger();
    EXPECT_FALSE(FUi.Calls().empty()) << item << " showed nothing";
    for (const TUiCall& call : FUi.Calls())
      for (const std::string& text : call.Texts)
        for (const std::string& wrong : Misspelled(text)) ADD_FAILURE() << item << ": \"" << text << "\" has " << wrong;
  }
  SetLauncher(previous);
}

TEST_F(MainFormTest, MaterialDialogTextsAreSpelledRight) {
  TGLMaterial material = DefaultGLMaterials[0];
  auto dialog = std::make_unique<TMaterialSetDlg>(nullptr, material);
  ExpectSpelledRight(ShownTexts(*dialog));
}

TEST(Spelling, ShippedEnglishFileIsSpelledRight) {
  std::ifstream file(FixtureRoot() + "/../../data/Languages/English.Default");
  ASSERT_TRUE(file.good());
  std::string line;
  int values = 0;
  while (std::getline(file, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    ++values;
    // The key is a control's name and keeps its spelling; the value is what is shown.
    for (const std::string& wrong : Misspelled(line.substr(eq + 1))) ADD_FAILURE() << line << " has " << wrong;
  }
  EXPECT_GT(values, 200);
}

}  // namespace
