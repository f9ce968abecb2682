// No English reaches the screen under the shipped translation: the commands a person meets are run in
// Traditional Chinese, and every text they show (boxes, questions, prompts, dialog titles and type
// names, the status bar's stages and results, the captions and tool tips of the dialogs they open) is
// searched for English words; the translation's own messages and the gui dialogs' sections are searched
// the same way.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/MainFormFixture.h"
#include "app/MainFormMessages.h"
#include "app/StatusPanels.h"
#include "app/UpdateManage.h"
#include "common/FixtureRoot.h"
#include "common/LoopbackHttpServer.h"
#include "common/ModalDriver.h"
#include "common/ReliefImportCases.h"
#include "gui/GuiForms.h"
#include "gui/GuiMessages.h"
#include "gui/MaterialSetting.h"
#include "gui/MscLanguageTranslate.h"
#include "gui/VectImageProcess.h"
#include "model/OpglModelReliefImport.h"
#include "model/ReliefRefusal.h"
#include "platform/AtomicFile.h"
#include "platform/Bitmap.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Picture.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "scene/OpglMaterialDefine.h"

namespace {

const std::string kLanguagesDir = FixtureRoot() + "/../../data/Languages/";
const std::string kChinese = kLanguagesDir + "Traditional Chinese.lang";

// Latin words a translation rightly keeps: names printed on the keys (a menu item names its key in
// brackets), the programs a person installs to send mail, the graphics library's name, and the
// program's and its maker's names.
const char* const kKeptNames[] = {"Page Up", "Page Down", "(Home)",    "Esc",       "Shift",        "Ctrl",
                                  "Alt",     "OpenGL",    "xdg-email", "xdg-utils", "ReliefViewer", "Skelvarin Tech"};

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
  EXPECT_EQ(Joined(EnglishWords("歸位 (Home)")), "");
  EXPECT_EQ(Joined(EnglishWords("Home")), "Home");
  EXPECT_EQ(Joined(EnglishWords("貼圖 Tex1")), "Tex");
  // Two letters are a word already.
  EXPECT_EQ(Joined(EnglishWords("儲存 to 檔案 of 模型")), "to, of");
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

// Every text aDialog shows a person as it stands, with where: its title, the captions of its buttons,
// check boxes, radio items, labels and group boxes, its menus and their items, and the tool tips.
std::vector<std::pair<std::string, std::string>> DialogTexts(QWidget& aDialog) {
  std::vector<std::pair<std::string, std::string>> texts;
  const std::string dialog = aDialog.objectName().toStdString();
  const auto take = [&](const QObject* aFrom, const char* aWhat, const QString& aText) {
    if (!aText.trimmed().isEmpty())
      texts.emplace_back(dialog + " " + aFrom->objectName().toStdString() + " " + aWhat, aText.toStdString());
  };
  take(&aDialog, "title", aDialog.windowTitle());
  for (QObject* o : aDialog.findChildren<QObject*>()) {
    if (o->objectName().startsWith("qt_")) continue;
    if (auto* a = qobject_cast<QAction*>(o); a != nullptr && !a->isSeparator()) {
      take(a, "text", a->text());
      take(a, "tool tip", a->toolTip());
    }
    if (auto* w = qobject_cast<QWidget*>(o)) take(w, "tool tip", w->toolTip());
    if (auto* m = qobject_cast<QMenu*>(o)) take(m, "title", m->title());
    if (auto* b = qobject_cast<QAbstractButton*>(o)) take(b, "caption", b->text());
    if (auto* l = qobject_cast<QLabel*>(o)) take(l, "caption", l->text());
    if (auto* g = qobject_cast<QGroupBox*>(o)) take(g, "title", g->title());
  }
  return texts;
}

class UntranslatedOnScreen;

// One command a person meets, run in Chinese.
struct TScreenCase {
  const char* Name;
  std::function<void(UntranslatedOnScreen&)> Run;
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
  // A text the test made up that the window shows as it is (an address, a folder).
  void Name(const std::string& aName) { FNames.push_back(aName); }
  // The texts aDialog shows, as DialogTexts finds them, to be searched with the command's.
  void TakeTexts(QWidget& aDialog) {
    const auto texts = DialogTexts(aDialog);
    FDialogTexts.insert(FDialogTexts.end(), texts.begin(), texts.end());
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
    texts.insert(texts.end(), FDialogTexts.begin(), FDialogTexts.end());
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
  std::vector<std::pair<std::string, std::string>> FDialogTexts;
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

// A picture with no pixel brighter than black: it has no heights to make a relief of.
void WriteBlackPicture(const std::string& aFile, int32_t aWidth, int32_t aHeight) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(aWidth, aHeight);
  for (int32_t y = 0; y < bmp.Height(); ++y) std::memset(bmp.ScanLine(y), 0, static_cast<size_t>(bmp.Width()) * 3);
  bmp.SaveToFile(aFile);
}

// Imports aPicture, of which the library makes no relief, as a person does: the image dialog
// cancelled after a threshold that is no number, the sizes and the face question answered. The box
// names the file and aReason.
void ImportRefused(UntranslatedOnScreen& t, const std::string& aPicture, const std::string& aReason) {
  t.Ui().PushFile(aPicture, 1);
  for (const char* text : {"1", "0.1", "0.02", "0"}) t.Ui().PushText(text);
  t.Ui().PushAnswer(false);  // not a face
  TModalDriver<TVectImageProcessDlg> driver(5, [&t](TVectImageProcessDlg& aDialog) {
    t.TakeTexts(aDialog);
    // A threshold that is no number is told in the dialog's own box, with what was typed.
    t.Name("abc");
    auto* threshold = aDialog.findChild<QLineEdit*>("edDicho");
    threshold->setText("abc");
    QTest::keyClick(threshold, Qt::Key_Return);
    aDialog.reject();
  });
  t.Window().RasterImage2Click();
  driver.Stop();
  EXPECT_TRUE(driver.Seen());
  EXPECT_TRUE(t.Window().Models().empty());
  EXPECT_EQ(t.Ui().PendingAnswers(), 0u);
  ASSERT_FALSE(t.Ui().Calls().empty());
  EXPECT_EQ(t.Ui().Calls().back().Texts.at(0), "檔案 [" + aPicture + "]：未製作浮雕：" + aReason + "。");
}

// The update module for one command, asking the loopback server aRoot, with a launcher that opens
// nothing.
class TUpdateScope {
 public:
  explicit TUpdateScope(const std::string& aRoot) {
    if (UpdateManager == nullptr) UpdateManageStartup();
    UpdateManager->SetMakerBaseAddress(aRoot);
    UpdateManager->SetRunningVersion("1.0.1.1");
    FPrevious = SetLauncher(&FLauncher);
  }
  ~TUpdateScope() {
    SetLauncher(FPrevious);
    UpdateManageShutdown();
  }
  TUpdateScope(const TUpdateScope&) = delete;
  TUpdateScope& operator=(const TUpdateScope&) = delete;

 private:
  TRecordingLauncher FLauncher;
  TLauncher* FPrevious = nullptr;
};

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
     }},
    {"UnwrapPlanar",
     [](UntranslatedOnScreen& t) {
       // The layouts are named by their sides; the names are files, the words the window says are not.
       for (const char* side : {"Left", "Right", "Front", "Back", "Bottom", "Top"})
         t.File(std::string("layouts/") + side + ".bmp");
       t.Window().Models() = {Triangle("tri", 0)};
       t.Window().SetActModelID(0);
       t.Ui().PushText(t.File("layouts"));
       t.Ui().PushAnswer(false);  // do not open the front layout
       t.Window().Planar1Click();
     }},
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
       TModalDriver<TVectImageProcessDlg> driver(5, [&t](TVectImageProcessDlg& aDialog) {
         t.TakeTexts(aDialog);
         aDialog.reject();
       });
       t.Window().RasterImage2Click();
       driver.Stop();
       EXPECT_TRUE(driver.Seen());
       EXPECT_EQ(t.Window().Models().size(), 2u);
       EXPECT_EQ(t.Ui().PendingAnswers(), 0u);
     }},
    {"ImportBlackPicture",
     [](UntranslatedOnScreen& t) {
       const std::string black = t.File("black.bmp");
       WriteBlackPicture(black, 64, 48);
       ImportRefused(t, black, "圖片中沒有任何比黑色亮的像素，因此沒有高度");
     }},
    {"ImportThinPicture",
     [](UntranslatedOnScreen& t) {
       const std::string thin = t.File("thin.bmp");
       WriteBlackPicture(thin, 1, 40);
       ImportRefused(t, thin, "圖片只有 1 x 40 像素，太窄了，無法製作浮雕");
     }},
    {"MaterialDialog",
     [](UntranslatedOnScreen& t) {
       t.Window().Models() = {Triangle("tri", 0)};
       t.Window().Materials() = {DefaultGLMaterials[0]};
       t.Window().SetActModelID(0);
       const std::string library = t.File("mine.MatLib");
       ASSERT_TRUE(TMaterialSetDlg::WriteMaterials(library, {DefaultGLMaterials[1]}));
       t.Ui().PushAnswer(false);  // load the default library
       t.Ui().PushAnswer(false);  // release every material
       t.Ui().PushFile(library, 1);
       t.Ui().PushAnswer(false);  // append to the library
       t.Ui().PushFile(t.File("saved.MatLib"), 1);
       TModalDriver<TMaterialSetDlg> driver(5, [&t](TMaterialSetDlg& aDialog) {
         t.TakeTexts(aDialog);
         aDialog.sbLoadDefaultClick();
         aDialog.sbReleaseAllClick();
         aDialog.Open1Click();
         aDialog.Save1Click();
         aDialog.reject();
       });
       t.Window().findChild<QPushButton*>("BitBtn2")->click();
       driver.Stop();
       EXPECT_TRUE(driver.Seen());
       EXPECT_EQ(t.Ui().PendingAnswers(), 0u);
     }},
    {"UpdateCheck",
     [](UntranslatedOnScreen& t) {
       TLoopbackHttpServer server;
       const std::string release = server.Url("/Release/ReliefViewer.tar.gz");
       server.Route("/Tools/ReliefViewer_WebUpdateInfo.ini",
                    TLoopbackReply::Text(200,
                                         "[Win32 Update Info]\nVersion=1.0.2.0\nDateTime=2026/12/01 - 10:00\n"
                                         "DownloadUrl=" +
                                             release + "\n[New Features]\nFeature0=載入更快\n"));
       server.Route("/Release/ReliefViewer.tar.gz", TLoopbackReply::Text(200, "release bytes"));
       TUpdateScope update(server.Root());
       t.Name(release);
       t.Name(UpdateManager->LocalAppDataFolder() + "ReliefViewer.tar.gz");
       t.Ui().PushAnswer(false);  // no download
       t.Window().UpdateActions();
       Trigger(t.Window(), "CheckUpdate1");
       EXPECT_TRUE(t.Window().WaitForUpdateCheck());
       EXPECT_EQ(t.Ui().PendingAnswers(), 0u);
     }},
    // Check Update that gets no answer says why, in the chosen language: a file not there, no server.
    {"UpdateCheckNotFound",
     [](UntranslatedOnScreen& t) {
       TLoopbackHttpServer server;
       TUpdateScope update(server.Root());
       t.Name(server.Url("/Tools/ReliefViewer_WebUpdateInfo.ini"));
       t.Window().UpdateActions();
       Trigger(t.Window(), "CheckUpdate1");
       EXPECT_TRUE(t.Window().WaitForUpdateCheck());
       ASSERT_FALSE(t.Ui().Calls().empty());
       EXPECT_NE(t.Ui().Calls().back().Texts.at(0).find("404"), std::string::npos);
     }},
    {"UpdateCheckNoServer",
     [](UntranslatedOnScreen& t) {
       const std::string root = "http://127.0.0.1:" + std::to_string(TLoopbackHttpServer::ClosedPort());
       TUpdateScope update(root);
       t.Name(root + "/Tools/ReliefViewer_WebUpdateInfo.ini");
       t.Window().UpdateActions();
       Trigger(t.Window(), "CheckUpdate1");
       EXPECT_TRUE(t.Window().WaitForUpdateCheck());
     }},
    // A folder that takes no file is told before the pictures' type is asked.
    {"TexturesToProc",
     [](UntranslatedOnScreen& t) {
       t.Window().Materials() = {DefaultGLMaterials[0]};
       t.Name("/proc/");
       t.Ui().PushText("/proc");
       t.Window().AllTextures1Click();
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

// The library's refusals carry the code the window words them from, and their English stays the
// library's: each case starts after a stale refusal, which a relief made clears.
struct TReliefRefusalCase {
  const char* Name;
  std::function<bool(std::string&)> Make;  // false when no relief was made, with the reason
  TReliefFault Fault;
  const char* English;
};
void PrintTo(const TReliefRefusalCase& aCase, std::ostream* aOs) { *aOs << aCase.Name; }

class ReliefRefusalCode : public testing::TestWithParam<TReliefRefusalCase> {};

TEST_P(ReliefRefusalCode, IsKeptWithTheLibrarysEnglish) {
  LastReliefRefusal() = {TReliefFault::Failed, 0, 0, "stale"};
  std::string reason;
  const bool made = GetParam().Make(reason);
  EXPECT_EQ(made, GetParam().Fault == TReliefFault::None);
  EXPECT_EQ(LastReliefRefusal().Fault, GetParam().Fault);
  EXPECT_EQ(reason, GetParam().English);
  EXPECT_EQ(ReliefRefusalText(LastReliefRefusal()), GetParam().English);
}

// Builds the relief of aPicture as the import does, with the import's first choices.
bool ImportRelief(TBitmap& aPicture, std::string& aReason) {
  T3dModels models;
  TGLMaterials materials;
  const bool made = PictureToRelief(aPicture, ReliefImportDefaults(&aPicture), models, materials, {}, &aReason);
  OpglModelManager->ReleaseModels(models);
  OpglMaterialManager->ReleaseMaterials(materials, true);
  return made;
}

bool ReliefOfBlack(int32_t aWidth, int32_t aHeight, std::string& aReason) {
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(aWidth, aHeight);
  for (int32_t y = 0; y < aHeight; ++y) std::memset(picture.ScanLine(y), 0, static_cast<size_t>(aWidth) * 3);
  T3dModels models;
  TGLMaterials materials;
  return OpglModelManager->RasterToModel(&picture, models, materials, nullptr, 1, 2, 1, 0, false, &aReason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReliefRefusalCode,
    testing::Values(TReliefRefusalCase{"EmptyPicture",
                                       [](std::string& aReason) {
                                         TBitmap empty;
                                         return ImportRelief(empty, aReason);
                                       },
                                       TReliefFault::Empty, "the picture is empty"},
                    TReliefRefusalCase{"ThinPicture",
                                       [](std::string& aReason) { return ReliefOfBlack(1, 40, aReason); },
                                       TReliefFault::TooThin, "the picture is 1 x 40 pixels, too thin for a relief"},
                    TReliefRefusalCase{"BlackPicture",
                                       [](std::string& aReason) { return ReliefOfBlack(16, 12, aReason); },
                                       TReliefFault::NoHeights,
                                       "no pixel of the picture is brighter than black, so it has no heights"},
                    TReliefRefusalCase{"MemoryRanOut",
                                       [](std::string& aReason) {
                                         TBitmap picture;
                                         MakeReliefImportPicture(picture, false);
                                         OpglModelManager->FailReliefsForMemory = 1;
                                         return ImportRelief(picture, aReason);
                                       },
                                       TReliefFault::NoMemory, "there is not enough memory for it"},
                    // A crop of more pixels than a bitmap holds: the last fault of the list.
                    TReliefRefusalCase{"CropNotCut",
                                       [](std::string& aReason) {
                                         TBitmap picture;
                                         MakeReliefImportPicture(picture, false);
                                         TReliefImportSettings s = ReliefImportDefaults(&picture);
                                         s.Crop = TRect{0, 0, 1 << 20, 1 << 20};
                                         T3dModels models;
                                         TGLMaterials materials;
                                         return PictureToRelief(picture, s, models, materials, {}, &aReason);
                                       },
                                       TReliefFault::CropNotCut, "the chosen crop could not be cut from the picture"},
                    TReliefRefusalCase{"LibraryFault",
                                       [](std::string& aReason) {
                                         TBitmap picture;
                                         MakeReliefImportPicture(picture, false);
                                         OpglModelManager->FailReliefsWithAFault = 1;
                                         return ImportRelief(picture, aReason);
                                       },
                                       TReliefFault::Failed, "Integer overflow"},
                    TReliefRefusalCase{"MadeOfThePictureAlone",
                                       [](std::string& aReason) {
                                         TBitmap picture;
                                         MakeReliefImportPicture(picture, false);
                                         T3dModels models;
                                         TGLMaterials materials;
                                         const bool made = OpglModelManager->RasterToModel(
                                             &picture, models, materials, nullptr, 1, 2, 1, 0, false, &aReason);
                                         OpglModelManager->ReleaseModels(models);
                                         OpglMaterialManager->ReleaseMaterials(materials, true);
                                         return made;
                                       },
                                       TReliefFault::None, ""},
                    TReliefRefusalCase{"Made",
                                       [](std::string& aReason) {
                                         TBitmap picture;
                                         MakeReliefImportPicture(picture, false);
                                         return ImportRelief(picture, aReason);
                                       },
                                       TReliefFault::None, ""}),
    [](const testing::TestParamInfo<TReliefRefusalCase>& i) { return std::string(i.param.Name); });

// The gui's own dialogs (gui/GuiForms.h) in the shipped languages.
class ShippedDialogs : public MainFormTranslatedTest {};

// Made after the switch, each dialog says its title, captions and hints in Chinese, the parts not on
// screen yet (menus, the library list's buttons) too.
TEST_F(ShippedDialogs, SayEveryTextInTheChosenLanguage) {
  MscLanguageTranslater->SwitchLanguage(&Form(), kChinese, true);
  ASSERT_EQ(GuiForms().size(), 3u);
  for (const TFormMaker& make : GuiForms()) {
    const std::unique_ptr<QWidget> form = make();
    const auto texts = DialogTexts(*form);
    EXPECT_GT(texts.size(), 0u) << form->metaObject()->className();
    for (const auto& [where, text] : texts) EXPECT_EQ(Joined(EnglishWords(text)), "") << where << ": " << text;
  }
}

// Each dialog's section of the shipped default file is what the generator writes from the dialog (after
// controls change, run data/Languages/make-english-default.sh), and the translation names its keys,
// each in Chinese.
TEST_F(ShippedDialogs, SectionsFitTheDialogsAndAreTranslated) {
  // The generator starts from the shipped file, as at a regeneration, less the dialogs: their sections
  // are the generator's to write.
  StopTranslater();
  std::string text;
  ASSERT_TRUE(ReadWholeFile(kLanguagesDir + "English.Default", text));
  ForceDirectories(FDir + "/Languages");
  const std::string start = FDir + "/Languages/English.Default";
  AtomicWriteFile(start, text.data(), text.size());
  {
    TIniFile ini(start);
    for (const TFormMaker& make : GuiForms()) ini.EraseSection(make()->metaObject()->className());
  }
  StartTranslater();
  MscLanguageTranslater->WriteDefaultEnglishLanguageFile(&Form());
  for (const TFormMaker& make : GuiForms()) {
    const std::string section = make()->metaObject()->className();
    const auto english = LanguageFileSection(kLanguagesDir + "English.Default", section);
    ASSERT_FALSE(english.empty()) << section;
    EXPECT_EQ(english, LanguageFileSection(MscLanguageTranslater->DefaultLanguageFile(), section))
        << "run data/Languages/make-english-default.sh";
    const auto chinese = LanguageFileSection(kChinese, section);
    for (const auto& [key, value] : english) {
      ASSERT_EQ(chinese.count(key), 1u) << section << " " << key;
      EXPECT_EQ(Joined(EnglishWords(chinese.at(key))), "") << section << " " << key << "=" << chinese.at(key);
    }
    EXPECT_EQ(chinese.size(), english.size()) << section;
  }
}

}  // namespace
