// The material dialog without a render context: the bar chains, reading the material back, the library
// actions, library files (a byte-exact round trip; a save the system refuses keeps the old file and says
// why; the reader's own table of damaged and hostile files is tests/modelio/MaterialLibraryFileTest.cpp),
// the settings section, and the lights bar's buttons drawn as the main window's.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "common/SaveRefusals.h"
#include "common/TestEnv.h"
#include "gui/GuiFixture.h"
#include "gui/GuiMessages.h"
#include "gui/ListBoxColor.h"
#include "gui/MaterialSetting.h"
#include "modelio/OpglModelLoad3DS.h"
#include "modelio/SceneModules.h"
#include "platform/AtomicFile.h"
#include "platform/EglContext.h"
#include "platform/Modules.h"
#include "platform/ProcessInfo.h"
#include "platform/SysUtils.h"
#include "scene/OpglLight.h"
#include "scene/OpglMaterialDefine.h"

namespace {

// Drives the material dialog through its named widgets and click handlers, and checks the material
// it reports, its library, its files and settings, and its light buttons. The fixture builds the
// dialog on first use, so a test can write the settings file beforehand, and can reset the dialog
// to have the next use build one from what was stored. Questions and file dialogs are answered
// from a scripted service, whose answers are queued before the command that asks. The light tests
// set the shared light service, from which the buttons draw.
std::string ReadFile(const std::string& aFileName) {
  std::string data;
  EXPECT_TRUE(ReadWholeFile(aFileName, data)) << aFileName;
  return data;
}

void WriteFile(const std::string& aFileName, const std::string& aText) {
  AtomicWriteFile(aFileName, aText.data(), aText.size());
}

// Compares bytes and not fields, so a NaN matches itself. The empty case is decided first because
// data() of an empty vector may be null, which memcmp must not be given.
bool SameRecords(const TGLMaterials& a, const TGLMaterials& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(TGLMaterial)) == 0);
}

// All other fields come from preset 0, so two such records differ only in name and red diffuse
// part.
TGLMaterial Named(const std::string& aName, float aDiffuseRed) {
  TGLMaterial m = DefaultGLMaterials[0];
  m.mtName = aName;
  m.dR = aDiffuseRed;
  return m;
}

class MaterialSetDlgTest : public TGuiTest {
 protected:
  void SetUp() override {
    TGuiTest::SetUp();
    // The dialog needs the material presets, the camera and the light service of the scene library.
    RegisterSceneModules();
    StartupModules();
    FPreviousExe = ExecutableFileName();
    FDir = MakeTempDir("mat");
    // The settings file lies beside the executable under the same base name, see IniName(), so
    // this must be set before a dialog is built.
    SetExecutableFileName(FDir + "/ReliefViewer");
    FMaterial = Named("Edited", 0.25f);
    // Two recognisable texture numbers: later tests expect them back from the dialog even after it
    // was given a material with others.
    FMaterial.mtTexture = 7;
    FMaterial.mtTexture2 = 9;
  }
  void TearDown() override {
    // The dialog goes first, while the executable name still points into the test's folder, so
    // that settings stored on its way out do not land beside the previous program.
    FDialog.reset();
    SetExecutableFileName(FPreviousExe);
    TGuiTest::TearDown();
  }
  // Builds the dialog on the first call and returns the same one until it is reset. FormShow is
  // called by hand because the tests never show the window. Bar and Edit go through here too, so
  // looking up a control is enough to create the dialog.
  TMaterialSetDlg& Dialog() {
    if (!FDialog) {
      FDialog = std::make_unique<TMaterialSetDlg>(nullptr, FMaterial);
      FDialog->FormShow();
    }
    return *FDialog;
  }
  QScrollBar* Bar(const char* aName) { return Child<QScrollBar>(&Dialog(), aName); }
  QLineEdit* Edit(const char* aName) { return Child<QLineEdit>(&Dialog(), aName); }
  std::string IniName() const { return FDir + "/ReliefViewer.ini"; }

  std::string FPreviousExe;
  std::string FDir;
  TGLMaterial FMaterial{};
  std::unique_ptr<TMaterialSetDlg> FDialog;
};

struct TPreviewCase {
  const char* Name;
  float Alpha;
  bool Draw, Blend;
};

class MaterialPreviewPasses : public testing::TestWithParam<TPreviewCase> {};

// The preview shows a material as the scene's passes draw it.
TEST_P(MaterialPreviewPasses, FollowTheScenesPassRule) {
  const TPreviewCase& c = GetParam();
  TGLMaterial m = DefaultGLMaterials[0];
  m.mtAlpha = c.Alpha;
  // Asks only for the decision which pass applies, so neither a dialog nor a GL context is needed.
  const TMaterialPreviewPass pass = MaterialPreviewPass(m);
  EXPECT_EQ(pass.Draw, c.Draw);
  EXPECT_EQ(pass.Blend, c.Blend);
}

INSTANTIATE_TEST_SUITE_P(Alphas, MaterialPreviewPasses,
                         testing::Values(TPreviewCase{"NotANumberIsBlended", std::nanf(""), true, true},
                                         TPreviewCase{"AboveOneIsNotDrawn", 1.5f, false, false},
                                         TPreviewCase{"HalfIsBlended", 0.5f, true, true},
                                         TPreviewCase{"OneIsOpaque", 1.0f, true, false}),
                         [](const testing::TestParamInfo<TPreviewCase>& i) { return std::string(i.param.Name); });

TEST_F(MaterialSetDlgTest, NewDialogShowsTheMaterialAndThePresetLibrary) {
  EXPECT_EQ(Dialog().Materials().size(), static_cast<size_t>(DefaultGLMaterialCount));
  EXPECT_EQ(Dialog().MaterialLib()->Items()->count(), DefaultGLMaterialCount);
  // One entry from inside the list is compared by name, so a list with the right count but another
  // order is noticed.
  EXPECT_EQ(Dialog().MaterialLib()->Items()->item(6)->text().toStdString(), DefaultGLMaterials[6].mtName.str());
  EXPECT_EQ(Edit("edMatName")->text(), "Edited");
  // The bars count in hundredths while the edits show the number itself: 0.25 is position 25 and
  // the text 0.25.
  EXPECT_EQ(Bar("scbarDR")->value(), 25);
  EXPECT_EQ(Edit("edDR")->text(), "0.25");
}

TEST_F(MaterialSetDlgTest, AmbientLockMovesRedGreenAndBlueTogether) {
  Child<QCheckBox>(&Dialog(), "ckbxAmbLock")->setChecked(true);
  Bar("scbarAR")->setValue(80);
  EXPECT_EQ(Bar("scbarAG")->value(), 80);
  EXPECT_EQ(Bar("scbarAB")->value(), 80);
  EXPECT_EQ(Edit("edAG")->text(), "0.80");
  EXPECT_EQ(Edit("edAB")->text(), "0.80");
  QWidget* group = Child<QWidget>(&Dialog(), "gbAmbient");
  // The group's background shows the mixed ambient colour: 0.8 of 255 is 204 in each channel.
  EXPECT_EQ(group->palette().color(QPalette::Window), QColor(204, 204, 204));
  const TGLMaterial m = Dialog().ActMaterial();
  EXPECT_FLOAT_EQ(m.aR, 0.8f);
  EXPECT_FLOAT_EQ(m.aG, 0.8f);
  EXPECT_FLOAT_EQ(m.aB, 0.8f);
  // Without the lock a bar moves alone.
  Bar("scbarDR")->setValue(10);
  // The expected position is worked out from the starting material's green part, rounded to
  // hundredths as the bar holds it.
  EXPECT_EQ(Bar("scbarDG")->value(), static_cast<int>(std::lround(FMaterial.dG * 100)));
}

TEST_F(MaterialSetDlgTest, AlphaBarAndDiffuseAlphaMoveTogether) {
  // The two bars show one shared value and are moved once in each direction. Each change handler
  // sets the other bar, and both must settle on the value just entered.
  Bar("scbarAlpha")->setValue(30);
  EXPECT_EQ(Bar("scbarDA")->value(), 30);
  EXPECT_EQ(Edit("edAlpha")->text(), "0.30");
  Bar("scbarDA")->setValue(70);
  EXPECT_EQ(Bar("scbarAlpha")->value(), 70);
  const TGLMaterial m = Dialog().ActMaterial();
  EXPECT_FLOAT_EQ(m.mtAlpha, 0.7f);
  EXPECT_FLOAT_EQ(m.dA, 0.7f);
}

TEST_F(MaterialSetDlgTest, ShownMaterialReadsBackWithTheDiffuseAlphaAndTheFirstTextures) {
  TGLMaterial other = Named("Other", 0.5f);
  // The two alphas differ on purpose. The dialog holds a single value for both, and the diffuse
  // one wins: 0.9 is read back, not 0.4.
  other.mtAlpha = 0.4f;
  other.dA = 0.9f;
  other.mtShinePercent = 0.5f;
  other.mtTexture = 1;
  Dialog().SetActMaterial(other);
  const TGLMaterial m = Dialog().ActMaterial();
  EXPECT_EQ(m.mtName.str(), "Other");
  EXPECT_FLOAT_EQ(m.mtAlpha, 0.9f);
  EXPECT_FLOAT_EQ(m.mtShinePercent, 0.5f);
  // The edit shows the shininess on GL's scale up to 128, so half of it reads 64.
  EXPECT_EQ(Edit("edShinese")->text(), "64");
  // Textures are not taken over from a shown material: the 1 set above is ignored, and the numbers
  // of the material the dialog was made with stay.
  EXPECT_EQ(m.mtTexture, 7u);
  EXPECT_EQ(m.mtTexture2, 9u);
  // Restore goes back to the material the dialog was made with.
  Dialog().btnRestoreClick();
  EXPECT_EQ(Dialog().ActMaterial().mtName.str(), "Edited");
}

TEST_F(MaterialSetDlgTest, LibraryAddReviseAndDelete) {
  TMaterialSetDlg& d = Dialog();
  Edit("edMatName")->setText("Mine");
  d.sbAddClick();
  ASSERT_EQ(d.Materials().size(), static_cast<size_t>(DefaultGLMaterialCount + 1));
  EXPECT_EQ(d.Materials().back().mtName.str(), "Mine");
  EXPECT_EQ(d.Materials().back().mtTexture, 7u);
  EXPECT_EQ(d.MaterialLib()->Items()->count(), DefaultGLMaterialCount + 1);

  // Nothing selected: delete and revise change nothing.
  const TGLMaterials before = d.Materials();
  d.sbDelClick();
  d.sbReviseClick();
  EXPECT_TRUE(SameRecords(d.Materials(), before));

  d.MaterialLib()->SetItemIndex(2);
  // The click handler is called by hand after the selection is set, and loads the selected entry
  // into the controls.
  d.lbxMaterialLibClick();
  EXPECT_EQ(Edit("edMatName")->text().toStdString(), before[2].mtName.str());
  Edit("edMatName")->setText("Revised");
  d.sbReviseClick();
  EXPECT_EQ(d.Materials()[2].mtName.str(), "Revised");
  // Revising replaces the entry in place and keeps it selected, which the delete that follows
  // relies on to remove the same one.
  EXPECT_EQ(d.MaterialLib()->ItemIndex(), 2);
  d.sbDelClick();
  EXPECT_EQ(d.Materials().size(), before.size() - 1);
  // Deleting closes the gap, so the entry that was at 3 is now at 2.
  EXPECT_EQ(d.Materials()[2].mtName.str(), before[3].mtName.str());
}

TEST_F(MaterialSetDlgTest, ReleaseAndDefaultsAskFirst) {
  TMaterialSetDlg& d = Dialog();
  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  // Each answer is queued before the click whose question takes it. The first is a No, which must
  // leave the library whole.
  ui.PushAnswer(false);
  d.sbReleaseAllClick();
  EXPECT_EQ(d.Materials().size(), static_cast<size_t>(DefaultGLMaterialCount));
  ui.PushAnswer(true);
  d.sbReleaseAllClick();
  EXPECT_TRUE(d.Materials().empty());
  EXPECT_EQ(d.MaterialLib()->Items()->count(), 0);
  // The number of recorded calls is the proof that nothing was asked: it must not grow when an
  // empty library is released again.
  const size_t asked = ui.Calls().size();
  d.sbReleaseAllClick();  // an empty library asks nothing
  EXPECT_EQ(ui.Calls().size(), asked);
  // Loading the presets asks even though the library is empty at this point, and No leaves it
  // empty.
  ui.PushAnswer(false);
  d.sbLoadDefaultClick();
  EXPECT_TRUE(d.Materials().empty());
  ui.PushAnswer(true);
  d.sbLoadDefaultClick();
  EXPECT_EQ(d.Materials().size(), static_cast<size_t>(DefaultGLMaterialCount));
  // The scripted service is a local, so the previous one has to be put back before it goes out of
  // scope.
  SetUiServices(previous);
}

TEST_F(MaterialSetDlgTest, LibraryFileRoundTripIsByteExact) {
  TGLMaterials library(DefaultGLMaterials, DefaultGLMaterials + DefaultGLMaterialCount);
  // A record with every byte value, NaNs included: the file keeps bytes, not numbers.
  TGLMaterial raw;
  uint8_t bytes[sizeof(TGLMaterial)];
  // As 37 is odd, the pattern repeats only after 256 bytes: it starts 11, 48, 85, and at i = 7 the
  // sum 270 wraps to 14.
  for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  BytesToMaterial(bytes, raw);
  library.push_back(raw);
  const std::string first = FDir + "/one.MatLib";
  const std::string second = FDir + "/two.MatLib";
  ASSERT_TRUE(TMaterialSetDlg::WriteMaterials(first, library));
  // Starts with a record that is not in the file. The false passed as last argument means replace,
  // so it must be gone after reading.
  TGLMaterials read = {Named("Old", 1)};
  ASSERT_TRUE(TMaterialSetDlg::ReadMaterials(first, read, false));
  EXPECT_TRUE(SameRecords(read, library));
  ASSERT_TRUE(TMaterialSetDlg::WriteMaterials(second, read));
  // Writing what was read must give the same file again, which covers the layout of the text as
  // well as the records.
  EXPECT_EQ(ReadFile(first), ReadFile(second));
  // Records are numbered from Mat0, so the 22 presets take Mat0 to Mat21 and the raw record added
  // after them is Mat22.
  EXPECT_NE(ReadFile(first).find("Mat22=" + MaterialToHexRecord(raw) + "\n"), std::string::npos);
  // Appending keeps what was there.
  TGLMaterials appended = {Named("Old", 1)};
  ASSERT_TRUE(TMaterialSetDlg::ReadMaterials(first, appended, true));
  // The old record stays in front and the file's records follow it, so everything read moves up by
  // one index.
  ASSERT_EQ(appended.size(), library.size() + 1);
  EXPECT_EQ(appended[0].mtName.str(), "Old");
  EXPECT_EQ(std::memcmp(&appended[1], &library[0], sizeof(TGLMaterial)), 0);
  // An empty library is no file.
  EXPECT_FALSE(TMaterialSetDlg::WriteMaterials(FDir + "/empty.MatLib", {}));
  EXPECT_FALSE(FileExists(FDir + "/empty.MatLib"));
}

// A library saved as "gold.matlib" is found under that name: the typed name stands.
TEST_F(MaterialSetDlgTest, SaveKeepsATypedNameEndingInMatLibInAnyCase) {
  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  ui.PushFile(FDir + "/gold.matlib", 1);
  Dialog().Save1Click();
  SetUiServices(previous);
  EXPECT_TRUE(FileExists(FDir + "/gold.matlib"));
  // This check holds only on a file system that tells upper and lower case apart; elsewhere both
  // names would find the same file.
  EXPECT_FALSE(FileExists(FDir + "/gold.MatLib"));
}

TEST_F(MaterialSetDlgTest, SaveAndOpenThroughTheFileCommands) {
  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  TMaterialSetDlg& d = Dialog();
  ui.PushFile(FDir + "/lib.txt", 1);
  d.Save1Click();
  // The typed ending .txt is replaced and not kept in front of the new one, so lib.txt becomes
  // lib.MatLib.
  const std::string saved = FDir + "/lib.MatLib";
  ASSERT_TRUE(FileExists(saved));
  ASSERT_FALSE(ui.Calls().empty());
  EXPECT_EQ(ui.Calls().back().Texts.at(0), "[ " + saved + " ] saved successfully.");
  // The folder of a successful save is remembered with its trailing slash, and the open command
  // does the same for its own folder below.
  EXPECT_EQ(d.LastSaveRoot(), FDir + "/");

  // Opening onto a library asks whether to append: No replaces.
  d.Materials().resize(1);
  // With a single entry left, replacing gives exactly the preset count, while appending would give
  // one more.
  ui.PushFile(saved, 1);
  ui.PushAnswer(false);
  d.Open1Click();
  EXPECT_EQ(d.Materials().size(), static_cast<size_t>(DefaultGLMaterialCount));
  EXPECT_EQ(d.MaterialLib()->Items()->count(), DefaultGLMaterialCount);
  EXPECT_EQ(d.LastOpenRoot(), FDir + "/");

  // An empty library cannot be saved. The message still names the file with the ending added to
  // the typed name.
  d.Materials().clear();
  ui.PushFile(FDir + "/empty", 1);
  d.Save1Click();
  EXPECT_EQ(ui.Calls().back().Texts.at(0), "File [" + FDir + "/empty.MatLib] not Saved.");
  SetUiServices(previous);
}

class LibrarySaveRefused : public MaterialSetDlgTest, public testing::WithParamInterface<TSaveRefusalCase> {};

// The system refuses the library file: the old file keeps its bytes, no temporary file stays, and the
// message carries the system's reason.
TEST_P(LibrarySaveRefused, KeepsTheOldFileAndSaysWhy) {
  // A valid library written out by hand with one record, so that the file to be protected has
  // known bytes.
  const std::string old = "[TMaterialSetDlg]\nMaterialNum=1\nMat0=" + MaterialToHexRecord(Named("Old", 1)) + "\n";
  TRefusedSavePlace place(GetParam().Kind, FDir, "lib.MatLib", old);
  // The place must really refuse writes before anything is concluded from it; otherwise the save
  // would succeed and the checks below would blame the dialog.
  ASSERT_TRUE(place.Refuses()) << "root's override of file modes could not be lowered";
  TMaterialSetDlg& d = Dialog();
  // Taken before the attempt, since a failed save must leave the remembered folder as it was.
  const std::string lastSaveRoot = d.LastSaveRoot();
  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  ui.PushFile(place.Target(), 1);
  // The refusal is in force only around the save itself, so building the dialog before it and
  // reading the folder after it are not disturbed.
  place.Arm();
  d.Save1Click();
  place.Disarm();
  SetUiServices(previous);
  // Only a folder a save wrote into is where the next save dialog starts.
  EXPECT_EQ(d.LastSaveRoot(), lastSaveRoot);
  // Kept() names the file whose bytes must stand, while the message is checked against Target(),
  // the name the user picked.
  EXPECT_EQ(ReadFile(place.Kept()), old);
  const std::string folder = ExtractFileDir(place.Kept());
  // The folder is searched for leftovers because a write that goes through a temporary file must
  // remove it when it fails.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
  ASSERT_FALSE(ui.Calls().empty());
  const TUiCall& shown = ui.Calls().back();
  EXPECT_EQ(shown.Kind, TUiCallKind::ShowMessageCentred);
  const std::string message = shown.Texts.at(0);
  EXPECT_TRUE(message.starts_with("File [" + place.Target() + "] not Saved: ")) << message;
  // Worded from the errno, not in the system's English.
  EXPECT_NE(message.find(ErrorCodeReason(GetParam().Code)), std::string::npos) << message;
  EXPECT_EQ(message.find(GetParam().SystemReason), std::string::npos) << message;
  EXPECT_TRUE(message.ends_with(".")) << message;
}

INSTANTIATE_TEST_SUITE_P(Places, LibrarySaveRefused, testing::ValuesIn(kSaveRefusals),
                         [](const testing::TestParamInfo<TSaveRefusalCase>& aInfo) {
                           return std::string(aInfo.param.Name);
                         });

TEST_F(MaterialSetDlgTest, LibraryAndFoldersLastInTheSettings) {
  // Written before the first use of the dialog, which is the Edit call on the next line; a dialog
  // already built would not see it.
  WriteFile(IniName(), "[TMaterialSetDlg]\nFLastOpenRoot=/no/such/folder/\nFLastSaveRoot=" + FDir + "/\n");
  Edit("edMatName")->setText("Kept");
  Dialog().sbAddClick();
  EXPECT_EQ(Dialog().LastOpenRoot(), FDir + "/") << "a folder that is gone falls back to the program's";
  // Destroying the dialog ends its use of the settings, so the checks below see only what was
  // stored.
  FDialog.reset();
  TGLMaterials stored;
  // The settings keep the library in the same section and form as a library file, so the file
  // reader can be used on the settings file directly.
  ASSERT_TRUE(TMaterialSetDlg::ReadMaterials(IniName(), stored, false));
  ASSERT_EQ(stored.size(), static_cast<size_t>(DefaultGLMaterialCount + 1));
  EXPECT_EQ(stored.back().mtName.str(), "Kept");
  // Dialog() builds a new dialog here. It must take the stored library, added entry included, and
  // not start from the presets again.
  EXPECT_EQ(Dialog().Materials().size(), stored.size());
  EXPECT_EQ(Dialog().Materials().back().mtName.str(), "Kept");
}

// A stored save folder that takes no file (/proc, which root's access(W_OK) passes) is passed over.
TEST_F(MaterialSetDlgTest, StoredSaveFolderThatTakesNoFileIsPassedOver) {
  WriteFile(IniName(), "[TMaterialSetDlg]\nFLastOpenRoot=" + FDir + "/\nFLastSaveRoot=/proc/\n");
  // The fallback is the program's own folder, which the fixture has set to FDir.
  EXPECT_EQ(Dialog().LastSaveRoot(), FDir + "/");
}

// ---- lights bar: buttons drawn as the main window's, acting on the scene's light service

// The service's eight default lights, light aLight of type aType in aDiffuse.
void SetUpLights(int aLight, TLightType aType, const TGLColor& aDiffuse) {
  TGLLights lights;
  // All the lights are put back to their defaults before one is changed. The service outlives a
  // single test, so a light altered earlier would otherwise keep its colour.
  OpglLighter->InitialLights(lights, Make3dPoint(0, 0, 0), 10);
  lights[static_cast<size_t>(aLight)].Tp = aType;
  lights[static_cast<size_t>(aLight)].DiffuseColor = aDiffuse;
  OpglLighter->SetupLights(lights);
}

// Renders at a fixed size of 28 by 24, because the pixel positions used by the tests hold only for
// that size. The white ground makes untouched pixels differ from the glyph colours and from the
// dark number.
QImage Picture(QToolButton* aButton) {
  aButton->resize(28, 24);
  QImage image(aButton->size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  aButton->render(&image);
  return image;
}

bool Shows(const QImage& aImage, int x, int y, QRgb aColor) {
  // The top byte is masked off because Format_RGB32 gives it no meaning, so only red, green and
  // blue are compared.
  return (aImage.pixel(x, y) & 0xFFFFFF) == (aColor & 0xFFFFFF);
}

// Counts the pixels with a grey value below 100; each comparison adds 0 or 1. It tells whether
// something dark was drawn in the area without depending on the font.
int DarkPixels(const QImage& aImage, const QRect& aArea) {
  int n = 0;
  for (int y = aArea.top(); y <= aArea.bottom(); ++y)
    for (int x = aArea.left(); x <= aArea.right(); ++x) n += qGray(aImage.pixel(x, y)) < 100;
  return n;
}

struct LightGlyphRow {
  const char* Name;
  int Light;
  TLightType Tp;
  QRgb Color;
  bool Corner;  // (3, 3), inside the rectangle and the triangle only
  bool Far;     // (6, 6), inside the rectangle and the ellipse only
};

class LightButtonGlyphs : public MaterialSetDlgTest, public testing::WithParamInterface<LightGlyphRow> {};

TEST_P(LightButtonGlyphs, ButtonShowsItsLightsTypeInItsDiffuseColourAndItsNumber) {
  const LightGlyphRow& row = GetParam();
  SetUpLights(row.Light, row.Tp,
              TGLColor{{qRed(row.Color) / 255.f, qGreen(row.Color) / 255.f, qBlue(row.Color) / 255.f, 1}});
  const std::string name = "tbLit" + std::to_string(row.Light);
  const QImage image = Picture(Child<QToolButton>(&Dialog(), name.c_str()));
  // The point (4, 4) lies inside all three glyph shapes, so it shows the light's colour whatever
  // its type.
  EXPECT_TRUE(Shows(image, 4, 4, row.Color));
  // The two points together tell the types apart: the rectangle covers both, the ellipse only (6,
  // 6) and the triangle only (3, 3).
  EXPECT_EQ(Shows(image, 3, 3, row.Color), row.Corner);
  EXPECT_EQ(Shows(image, 6, 6, row.Color), row.Far);
  EXPECT_FALSE(Shows(image, 12, 12, row.Color));
  // The glyph ends before column 15, so dark pixels from there to the right edge belong to the
  // number.
  EXPECT_GT(DarkPixels(image, QRect(15, 0, image.width() - 15, image.height())), 0) << "no number beside the glyph";
  // Each button draws its own light.
  const std::string next = "tbLit" + std::to_string((row.Light + 1) % 8);
  EXPECT_FALSE(Shows(Picture(Child<QToolButton>(&Dialog(), next.c_str())), 4, 4, row.Color));
}

INSTANTIATE_TEST_SUITE_P(Types, LightButtonGlyphs,
                         testing::Values(LightGlyphRow{"RedDirectOnButton0", 0, ltDirect, qRgb(255, 0, 0), true, true},
                                         LightGlyphRow{"GreenOmniOnButton5", 5, ltOmit, qRgb(0, 255, 0), false, true},
                                         LightGlyphRow{"BlueSpotOnButton7", 7, ltSpot, qRgb(0, 0, 255), true, false}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// A small surfaceless context for the light service's per-light operations, which need GL's light count.
class TLightContext {
 public:
  // Each step runs only if the one before gave a handle, so a failure anywhere leaves the later
  // handles null and Current() false. The test then stops with the EGL error text.
  TLightContext() {
    TEglDisplay display = EglOpenDisplay(TEglPlatform::epSurfaceless);
    TEglConfig config = display != nullptr ? EglChooseConfig(display, TEglConfigRequest{}) : nullptr;
    FContext = config != nullptr ? EglCreateContext(display, config) : nullptr;
    FSurface = config != nullptr ? EglCreatePbufferSurface(display, config, 8, 8) : nullptr;
    FCurrent = FContext != nullptr && FSurface != nullptr && EglMakeCurrent(FSurface, FContext);
  }
  ~TLightContext() {
    // The context is released from the thread first, so that neither the surface nor the context
    // is current when it is destroyed. Handles that were never made are skipped.
    EglReleaseCurrent();
    if (FSurface != nullptr) EglDestroySurface(FSurface);
    if (FContext != nullptr) EglDestroyContext(FContext);
  }
  bool Current() const { return FCurrent; }

 private:
  TEglContext FContext = nullptr;
  TEglSurface FSurface = nullptr;
  bool FCurrent = false;
};

TEST_F(MaterialSetDlgTest, RightPressedLightButtonsLightTakesTheMenusColour) {
  TLightContext context;
  ASSERT_TRUE(context.Current()) << EglErrorText();
  // Light 3 starts white, so choosing blue has to take its red part from 1 down to 0 as well as
  // keep the blue.
  SetUpLights(3, ltDirect, TGLColor{{1, 1, 1, 1}});
  QToolButton* button = Child<QToolButton>(&Dialog(), "tbLit3");
  button->resize(28, 24);
  // A copy of all the lights, against which the untouched ones are compared at the end.
  const TGLLights before = OpglLighter->Lights();
  // The press comes before the menu action because the menu is shared by the eight buttons: the
  // button pressed last decides which light the action changes.
  QTest::mousePress(button, Qt::RightButton, Qt::NoModifier, QPoint(14, 12));
  SetColorChooser([](TColor& c) {
    // In a TColor the highest of the three bytes is blue, so this must arrive in the light as red
    // 0 and blue 1.
    c = 0xFF0000;  // blue
    return true;
  });
  QMenu* menu = Child<QMenu>(&Dialog(), "pmLight");
  ASSERT_EQ(menu->actions().size(), 4);
  menu->actions()[2]->trigger();  // "Diffuse Color"
  SetColorChooser({});
  const TGLColor diffuse = OpglLighter->GetLightDiffuseColor(3);
  EXPECT_EQ(diffuse[0], 0.0f);
  EXPECT_EQ(diffuse[2], 1.0f);
  for (int i : {0, 2, 7})
    EXPECT_EQ(OpglLighter->GetLightDiffuseColor(i)[2], before[static_cast<size_t>(i)].DiffuseColor[2]) << i;
  // The button is drawn again after the change, so its glyph must follow the service's new colour
  // and not one remembered from before.
  EXPECT_TRUE(Shows(Picture(button), 4, 4, qRgb(0, 0, 255)));
}

}  // namespace
