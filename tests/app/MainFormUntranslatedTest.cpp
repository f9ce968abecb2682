// No English reaches the screen under the shipped translation: the commands a person meets are run in
// Traditional Chinese, and every text they show (boxes, questions, prompts, dialog titles and type
// names, the status bar's stages and results) is searched for English words; the translation's own
// messages are searched the same way.
#include <gtest/gtest.h>

#include <QAction>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/MainFormFixture.h"
#include "app/MainFormMessages.h"
#include "app/StatusPanels.h"
#include "common/FixtureRoot.h"
#include "common/ModalDriver.h"
#include "common/ReliefImportCases.h"
#include "gui/GuiMessages.h"
#include "gui/MscLanguageTranslate.h"
#include "gui/VectImageProcess.h"
#include "platform/Bitmap.h"
#include "platform/IniFile.h"
#include "platform/Picture.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace {

const std::string kLanguagesDir = FixtureRoot() + "/../../data/Languages/";
const std::string kChinese = kLanguagesDir + "Traditional Chinese.lang";

// Latin words a translation rightly keeps: names printed on the keys, the programs a person installs
// to send mail, the graphics library's name, and the program's and its maker's names.
const char* const kKeptNames[] = {"Page Up", "Page Down", "Esc",       "Shift",        "Ctrl",          "Alt",
                                  "OpenGL",  "xdg-email", "xdg-utils", "ReliefViewer", "Skelvarin Tech"};

// The English words of aText: runs of two or more Latin letters, other than the names above, an
// extension (".obj", "*.STL", ".3ds") and a run all in capitals (a format or unit: STL, JPEG, MB).
std::vector<std::string> EnglishWords(std::string aText) {
  for (const char* kept : kKeptNames)
    for (size_t at; (at = aText.find(kept)) != std::string::npos;) aText.replace(at, std::strlen(kept), " ");
  std::vector<std::string> words;
  const auto latin = [&](size_t i) {
    return i < aText.size() && ((aText[i] >= 'a' && aText[i] <= 'z') || (aText[i] >= 'A' && aText[i] <= 'Z'));
  };
  for (size_t i = 0; i < aText.size();) {
    if (!latin(i)) {
      ++i;
      continue;
    }
    size_t end = i;
    bool capitals = true;
    for (; latin(end); ++end) capitals = capitals && aText[end] >= 'A' && aText[end] <= 'Z';
    size_t before = i;
    while (before > 0 && aText[before - 1] >= '0' && aText[before - 1] <= '9') --before;
    const bool extension = before > 0 && aText[before - 1] == '.';
    if (end - i >= 2 && !extension && !capitals) words.push_back(aText.substr(i, end - i));
    i = end;
  }
  return words;
}

std::string Joined(const std::vector<std::string>& aWords) {
  std::string out;
  for (const std::string& w : aWords) out += (out.empty() ? "" : ", ") + w;
  return out;
}

// The picture kinds registered when the binary starts, as in the program. A test may register a kind
// of its own for the rest of the process (the registry has no removal): the window shows such a kind by
// its registrant's name, and the check leaves it out.
class TPictureKindsAtStart : public testing::Environment {
 public:
  void SetUp() override {
    for (const TPicture::TFileFormatInfo& f : TPicture::FileFormats()) Kinds().insert(f.Description);
  }
  static std::set<std::string>& Kinds() {
    static std::set<std::string> kinds;
    return kinds;
  }
};
testing::Environment* const kPictureKindsAtStart = testing::AddGlobalTestEnvironment(new TPictureKindsAtStart);

bool RegisteredByATest(const std::string& aKind) {
  if (TPictureKindsAtStart::Kinds().count(aKind) != 0) return false;
  for (const TPicture::TFileFormatInfo& f : TPicture::FileFormats())
    if (f.Description == aKind) return true;
  return false;
}

std::map<std::string, std::string> Messages(const std::string& aFile) {
  TIniFile ini(aFile);
  TStringList lines;
  ini.ReadSectionValues(TMscLanguageTranslater::MessagesSection, lines);
  std::map<std::string, std::string> values;
  for (int32_t i = 0; i < lines.Count(); ++i) values[lines.Names(i)] = lines.ValueFromIndex(i);
  return values;
}

// The finder itself: it must see English and pass what a translation keeps.
TEST(EnglishWordsFinder, FindsEnglishAndKeepsNamesFormatsAndExtensions) {
  EXPECT_EQ(Joined(EnglishWords("Drawing the view  90%")), "Drawing, the, view");
  EXPECT_EQ(Joined(EnglishWords("繪製視圖  90%")), "");
  EXPECT_EQ(Joined(EnglishWords("二進位 STL (*.STL)|*.STL|SMF 檔案(*.smf)")), "");
  EXPECT_EQ(Joined(EnglishWords("無法在此顯示器上啟動 OpenGL。按 Esc 或 Page Up 鍵")), "");
  EXPECT_EQ(Joined(EnglishWords("JPEG 影像檔|Supported Model Files")), "Supported, Model, Files");
  EXPECT_EQ(Joined(EnglishWords("無法建立 p-buffer！")), "buffer");
  EXPECT_EQ(Joined(EnglishWords("繪製 %d x %d")), "");
  EXPECT_EQ(Joined(EnglishWords("請使用副檔名 .3ds 或 .obj")), "");
}

// Every message of the window and of the gui's boxes says its Chinese without English words: an
// untranslated entry, or one that took over an English phrase, is found here before a person meets it.
TEST(ShippedChineseMessages, HaveNoEnglishWords) {
  const auto chinese = Messages(kChinese);
  std::vector<TMessageText> messages = MainFormMessages();
  messages.insert(messages.end(), GuiMessages().begin(), GuiMessages().end());
  for (const TMessageText& m : messages) {
    ASSERT_EQ(chinese.count(m.Key), 1u) << m.Key;
    EXPECT_EQ(Joined(EnglishWords(chinese.at(m.Key))), "") << m.Key << "=" << chinese.at(m.Key);
  }
}

class UntranslatedOnScreen;

// One command a person meets, run in Chinese.
struct TScreenCase {
  const char* Name;
  std::function<void(UntranslatedOnScreen&)> Run;
  // The picture save dialog's entries are the picture writer's own names, given by the export's filter.
  bool ChecksSaveDialogTypes = true;
};
void PrintTo(const TScreenCase& aCase, std::ostream* aOs) { *aOs << aCase.Name; }

class UntranslatedOnScreen : public MainFormTest, public testing::WithParamInterface<TScreenCase> {
 public:
  TMainForm& Window() { return Form(); }
  TScriptedUiServices& Ui() { return FUi; }
  // A file of the test's own, named by the test ("cube.stl", "missing/view.png"): its name, which the
  // window shows whole or alone, is no English of the window's.
  std::string File(const std::string& aName) {
    FNames.push_back(aName);
    FNames.push_back(ExtractFileName(aName));
    return FDir + "/" + aName;
  }
  // The texts the status bar's task panel took while the command let the window handle its events,
  // and its text at the end.
  std::vector<std::string> StatusTexts;

 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    MscLanguageTranslater = TMscLanguageTranslater::Create();
    MscLanguageTranslater->SetDebuggerProbe([] { return false; });
    Form();
    MscLanguageTranslater->SwitchLanguage(&Form(), kChinese, true);
    FUi.Reset();
  }
  void TearDown() override {
    FForm.reset();
    if (MscLanguageTranslater != nullptr) MscLanguageTranslater->Free();
    MainFormTest::TearDown();
  }

  // Every text the person was shown, with where; a filter's patterns are not words.
  std::vector<std::pair<std::string, std::string>> Shown() const {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const TUiCall& call : FUi.Calls()) {
      switch (call.Kind) {
        case TUiCallKind::OpenFileDialog:
        case TUiCallKind::SaveFileDialog: {
          texts.emplace_back("dialog title", call.Texts.at(0));
          if (call.Kind == TUiCallKind::SaveFileDialog && !GetParam().ChecksSaveDialogTypes) break;
          std::stringstream filter(call.Texts.at(1));
          int i = 0;
          for (std::string part; std::getline(filter, part, '|'); ++i)
            if (i % 2 == 0 && !RegisteredByATest(part)) texts.emplace_back("dialog type", part);
          break;
        }
        case TUiCallKind::InputQuery:
          texts.emplace_back("prompt caption", call.Texts.at(0));
          texts.emplace_back("prompt", call.Texts.at(1));
          break;
        case TUiCallKind::AskYesNo:
          texts.emplace_back("question caption", call.Texts.at(0));
          texts.emplace_back("question", call.Texts.at(1));
          break;
        case TUiCallKind::SelectFromList:
        case TUiCallKind::SelectDirectory: texts.emplace_back("choice caption", call.Texts.at(0)); break;
        case TUiCallKind::ShowMessage:
        case TUiCallKind::ShowMessageCentred: texts.emplace_back("box", call.Texts.at(0)); break;
        case TUiCallKind::SetCursor: break;
      }
    }
    for (const std::string& s : StatusTexts) texts.emplace_back("status", s);
    return texts;
  }

  // aText without the test's own folder and file names, the longest first.
  std::string WithoutNames(std::string aText) const {
    std::vector<std::string> names = FNames;
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    names.insert(names.begin(), FDir);
    for (const std::string& name : names)
      for (size_t at; (at = aText.find(name)) != std::string::npos;) aText.erase(at, name.size());
    return aText;
  }

  std::vector<std::string> FNames;
};

TEST_P(UntranslatedOnScreen, NoEnglishWord) {
  // The panel is read each time the command lets the window handle its events, as when it paints.
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [this] {
    const std::string text = Form().StatusPanels()->PanelText(2);
    if (!text.empty() && (StatusTexts.empty() || StatusTexts.back() != text)) StatusTexts.push_back(text);
  });
  watch.start();
  GetParam().Run(*this);
  watch.stop();
  StatusTexts.push_back(Form().StatusPanels()->PanelText(2));

  const auto texts = Shown();
  ASSERT_FALSE(texts.empty()) << "the command showed nothing";
  for (const auto& [where, text] : texts)
    EXPECT_EQ(Joined(EnglishWords(WithoutNames(text))), "") << where << ": " << text;
}

// A binary STL of aFacets flat facets, big enough for the read to report its way.
void WriteBinaryStl(const std::string& aFile, uint32_t aFacets) {
  std::ofstream out(aFile, std::ios::binary);
  out << std::string(80, ' ');
  out.write(reinterpret_cast<const char*>(&aFacets), 4);
  for (uint32_t i = 0; i < aFacets; ++i) {
    const float x = static_cast<float>(i % 200), y = static_cast<float>(i / 200);
    const float facet[12] = {0, 0, 1, x, y, 0, x + 1, y, 0, x, y + 1, 0};
    out.write(reinterpret_cast<const char*>(facet), sizeof facet);
    out.write("\0\0", 2);
  }
}

void WritePicture(const std::string& aFile) {
  TBitmap bmp;
  MakeReliefImportPicture(bmp, false);
  bmp.SaveToFile(aFile);
}

void Trigger(TMainForm& aForm, const char* aItem) {
  auto* item = aForm.findChild<QAction*>(aItem);
  ASSERT_NE(item, nullptr) << aItem;
  item->trigger();
}

const TScreenCase kScreenCases[] = {
    {"OpenModelOverTheScene",
     [](UntranslatedOnScreen& t) {
       const std::string file = t.File("cube.stl");
       WriteBinaryStl(file, 20000);
       t.Window().Models() = {Triangle("tri", 0)};
       t.Ui().PushFile(file, 1);
       t.Ui().PushAnswer(true);  // release the scene
       t.Window().Open1Click();
       ASSERT_EQ(t.Window().Models().size(), 1u);
       EXPECT_EQ(t.Window().Models()[0].Faces.size(), 20000u);
     }},
    {"OpenDamagedModel",
     [](UntranslatedOnScreen& t) {
       const std::string file = t.File("d.3ds");
       std::ofstream(file) << "this is not a 3DS file, only some text in its place";
       EXPECT_FALSE(t.Window().OpenFile(file));
     }},
    {"OpenEmptyModel",
     [](UntranslatedOnScreen& t) {
       const std::string file = t.File("e.obj");
       std::ofstream{file};
       EXPECT_FALSE(t.Window().OpenFile(file));
     }},
    {"OpenNeitherModelNorPicture",
     [](UntranslatedOnScreen& t) {
       const std::string file = t.File("notes.xyz");
       std::ofstream(file) << "notes";
       EXPECT_FALSE(t.Window().OpenFile(file));
     }},
    {"SaveRefused",
     [](UntranslatedOnScreen& t) {
       t.Window().Models() = {Triangle("tri", 0)};
       t.Ui().PushFile(t.File("missing/tri.stl"), 1);
       t.Window().Save1Click();
     }},
    {"ExportRefused",
     [](UntranslatedOnScreen& t) {
       t.Ui().PushFile(t.File("missing/view.png"), 4);
       t.Window().RasterImage1Click();
     },
     false},
    {"ImportPicture",
     [](UntranslatedOnScreen& t) {
       const std::string photo = t.File("photo.bmp");
       WritePicture(photo);
       t.Window().Models() = {Triangle("tri", 0)};
       t.Ui().PushFile(photo, 1);
       t.Ui().PushAnswer(false);  // keep the scene
       t.Ui().PushText("0");      // not a size: told, and asked again
       for (const char* text : {"1", "0.1", "0.02", "0"}) t.Ui().PushText(text);
       t.Ui().PushAnswer(false);
       TModalDriver<TVectImageProcessDlg> driver(5, [](TVectImageProcessDlg& aDialog) { aDialog.reject(); });
       t.Window().RasterImage2Click();
       driver.Stop();
       EXPECT_TRUE(driver.Seen());
       EXPECT_EQ(t.Window().Models().size(), 2u);
       EXPECT_EQ(t.Ui().PendingAnswers(), 0u);
     }},
    {"BackgroundPicture", [](UntranslatedOnScreen& t) { t.Window().BackgroudnImage1Click(); }},
    {"RenameAxes", [](UntranslatedOnScreen& t) { t.Window().RenameAxies1Click(); }},
    {"About", [](UntranslatedOnScreen& t) { Trigger(t.Window(), "About1"); }},
    {"Tutorials", [](UntranslatedOnScreen& t) { Trigger(t.Window(), "Tutorials1"); }},
    {"ShortcutList", [](UntranslatedOnScreen& t) { Trigger(t.Window(), "ShortCutsList1"); }},
};

INSTANTIATE_TEST_SUITE_P(Commands, UntranslatedOnScreen, testing::ValuesIn(kScreenCases),
                         [](const testing::TestParamInfo<TScreenCase>& i) { return std::string(i.param.Name); });

}  // namespace
