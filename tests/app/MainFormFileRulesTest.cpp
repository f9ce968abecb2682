// The file commands' rules without a render context: the names the save dialogs' filters give, the
// question before a changed name overwrites another file, the developer grid, and the raster import's
// early exits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/MainForm.h"
#include "app/MainFormFixture.h"
#include "app/SaveReasons.h"
#include "app/StatusPanels.h"
#include "common/FixtureRoot.h"
#include "common/SaveRefusals.h"
#include "common/TestEnv.h"
#include "gui/MscLanguageTranslate.h"
#include "platform/Bitmap.h"
#include "platform/ProcessInfo.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "scene/OpglMaterialManage.h"

namespace {

struct TNameCase {
  const char* Name;
  const char* Typed;
  int32_t Filter;
  const char* Written;
};
void PrintTo(const TNameCase& r, std::ostream* os) { *os << r.Name; }

class PictureSaveName : public testing::TestWithParam<TNameCase> {};

TEST_P(PictureSaveName, FollowsTheExtensionRule) {
  EXPECT_EQ(TMainForm::PictureSaveFileName(GetParam().Typed, GetParam().Filter), GetParam().Written);
}

// Filters: 1 BMP, 2 JPEG, 3 GIF, 4 PNG.
INSTANTIATE_TEST_SUITE_P(
    Names, PictureSaveName,
    testing::Values(TNameCase{"PngTypedUnderTheBmpFilterStays", "/t/view.png", 1, "/t/view.png"},
                    TNameCase{"KnownExtensionStaysWhateverTheFilter", "/t/shot.JPG", 1, "/t/shot.JPG"},
                    TNameCase{"JpegStays", "/t/a.jpeg", 2, "/t/a.jpeg"},
                    TNameCase{"MixedCaseGifStays", "/t/a.Gif", 2, "/t/a.Gif"},
                    TNameCase{"NoExtensionGetsGif", "/t/shot", 3, "/t/shot.gif"},
                    TNameCase{"NoExtensionGetsPng", "/t/shot", 4, "/t/shot.png"},
                    // Read, not written: the name keeps it and the filter's is added.
                    TNameCase{"UnwrittenExtensionStaysInTheName", "/t/view.tif", 1, "/t/view.tif.bmp"},
                    TNameCase{"ReadOnlyRunLengthStaysInTheName", "/t/a.mvi", 4, "/t/a.mvi.png"}),
    [](const testing::TestParamInfo<TNameCase>& aInfo) { return std::string(aInfo.param.Name); });

struct TModelNameCase {
  const char* Name;
  const char* Typed;
  int32_t Filter;
  const char* Written;
  bool Binary;
};
void PrintTo(const TModelNameCase& r, std::ostream* os) { *os << r.Name; }

class ModelSaveName : public testing::TestWithParam<TModelNameCase> {};

// The typed name stands when the program writes its extension, in any case (names are case-sensitive
// here), and that extension picks the format; otherwise the filter's extension is added.
TEST_P(ModelSaveName, KeepsTheTypedNameOrGivesTheFiltersExtension) {
  bool binary = !GetParam().Binary;
  EXPECT_EQ(TMainForm::ModelSaveFileName(GetParam().Typed, GetParam().Filter, binary), GetParam().Written);
  EXPECT_EQ(binary, GetParam().Binary);
}

// Filters: 1 3DS, 2 SMF, 3 OBJ, 4 MD2, 5 binary STL, 6 ASCII STL.
INSTANTIATE_TEST_SUITE_P(
    Filters, ModelSaveName,
    testing::Values(TModelNameCase{"StlTypedUnderThe3dsFilterIsBinaryStl", "/t/big-saved.stl", 1, "/t/big-saved.stl",
                                   true},
                    TModelNameCase{"StlTypedUnderTheBinaryStlFilter", "/t/relief1.stl", 5, "/t/relief1.stl", true},
                    TModelNameCase{"StlTypedUnderTheAsciiStlFilter", "/t/relief1.stl", 6, "/t/relief1.stl", false},
                    TModelNameCase{"MixedCaseStlStays", "/t/relief1.Stl", 6, "/t/relief1.Stl", false},
                    TModelNameCase{"ObjTypedUnderThe3dsFilter", "/t/scene.obj", 1, "/t/scene.obj", false},
                    TModelNameCase{"ObjTypedUnderTheBinaryStlFilter", "/t/relief1.OBJ", 5, "/t/relief1.OBJ", false},
                    TModelNameCase{"ThreeDsTypedUnderTheObjFilter", "/t/relief1.3ds", 3, "/t/relief1.3ds", false},
                    TModelNameCase{"Md2TypedUnderTheSmfFilter", "/t/a.md2", 2, "/t/a.md2", false},
                    TModelNameCase{"SmfTypedUnderTheAsciiStlFilter", "/t/a.SMF", 6, "/t/a.SMF", false},
                    TModelNameCase{"NoExtensionGets3ds", "/t/relief1", 1, "/t/relief1.3DS", false},
                    TModelNameCase{"NoExtensionGetsSmf", "/t/relief1", 2, "/t/relief1.SMF", false},
                    TModelNameCase{"NoExtensionGetsObj", "/t/relief1", 3, "/t/relief1.OBJ", false},
                    TModelNameCase{"NoExtensionGetsMd2", "/t/relief1", 4, "/t/relief1.MD2", false},
                    TModelNameCase{"NoExtensionGetsBinaryStl", "/t/relief1", 5, "/t/relief1.STL", true},
                    TModelNameCase{"NoExtensionGetsAsciiStl", "/t/relief1", 6, "/t/relief1.STL", false},
                    TModelNameCase{"BareDotGetsTheFilters", "/t/relief1.", 4, "/t/relief1.MD2", false},
                    TModelNameCase{"DotInFolderOnly", "/t/v1.2/relief", 3, "/t/v1.2/relief.OBJ", false},
                    // An extension no writer takes stays part of the name.
                    TModelNameCase{"UnwrittenExtensionStaysInTheName", "/t/model.v2", 1, "/t/model.v2.3DS", false},
                    TModelNameCase{"LongerExtensionStaysInTheName", "/t/relief1.stlx", 5, "/t/relief1.stlx.STL", true},
                    TModelNameCase{"ReadOnlyFormatStaysInTheName", "/t/points.csv", 3, "/t/points.csv.OBJ", false}),
    [](const testing::TestParamInfo<TModelNameCase>& aInfo) { return std::string(aInfo.param.Name); });

// A closed 10 x 10 x 10 cube, twelve triangles.
T3DModel Cube() {
  T3DModel m;
  m.Name = "cube";
  for (int i = 0; i < 8; ++i) m.Vertices.push_back(Make3dPoint(i & 1 ? 10 : 0, i & 2 ? 10 : 0, i & 4 ? 10 : 0));
  m.VerticeNum = 8;
  const uint32_t faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                 {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (const auto& f : faces) {
    TTriangle t{};
    t.V1 = f[0];
    t.V2 = f[1];
    t.V3 = f[2];
    m.Faces.push_back(t);
  }
  m.FaceNum = 12;
  return m;
}

using FileRules = MainFormTest;

struct TWrittenRow {
  const char* Name;
  const char* Typed;
  int32_t Filter;
  const char* Bystander;          // a file already there, which the save was not asked to write
  const char* Written;            // the model file the save writes
  const char* Start;              // its first bytes
  std::uintmax_t Bytes;           // its size, when the start does not tell the format
  std::set<std::string> Listing;  // the folder afterwards
};
void PrintTo(const TWrittenRow& r, std::ostream* os) { *os << r.Name; }

class SavedFile : public MainFormTest, public testing::WithParamInterface<TWrittenRow> {};

// Save writes the format of the typed name whatever the filter, under that name, and leaves every file it
// was not asked to write as it was, asking nothing.
TEST_P(SavedFile, IsTheTypedOneAndNoOther) {
  const TWrittenRow& row = GetParam();
  const std::string dir = MakeTempDir("saved");
  const std::string bystander = dir + "/" + row.Bystander, written = dir + "/" + row.Written;
  std::ofstream(bystander) << "older file";
  Form().Models() = {Cube()};
  Form().Materials().resize(1);
  OpglMaterialManager->InitialGLMaterial(Form().Materials()[0]);
  FUi.PushFile(dir + "/" + row.Typed, row.Filter);
  Form().Save1Click();
  ASSERT_FALSE(FUi.Calls().empty());
  EXPECT_EQ(FUi.Calls().back().Texts.at(0), "File [" + written + "] saved.");
  for (const TUiCall& call : FUi.Calls()) EXPECT_NE(call.Kind, TUiCallKind::AskYesNo) << call.Texts.at(1);
  std::set<std::string> listing;
  for (const auto& e : std::filesystem::directory_iterator(dir)) listing.insert(e.path().filename().string());
  EXPECT_EQ(listing, row.Listing);
  std::ifstream in(written, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, std::string(row.Start).size()), row.Start);
  if (row.Bytes != 0) {
    EXPECT_EQ(bytes.size(), row.Bytes);
  }
  std::ifstream old(bystander);
  std::string content;
  std::getline(old, content);
  EXPECT_EQ(content, "older file");
}

// Filters: 1 3DS, 2 SMF, 3 OBJ, 4 MD2, 5 binary STL, 6 ASCII STL. A binary STL of the cube: a header of
// 80 bytes, a count and 50 bytes a triangle.
INSTANTIATE_TEST_SUITE_P(
    Rows, SavedFile,
    testing::Values(
        TWrittenRow{"StlUnderThe3dsFilter", "x.stl", 1, "x.3DS", "x.stl", "", 84 + 50 * 12, {"x.3DS", "x.stl"}},
        TWrittenRow{"StlUnderTheAsciiStlFilter", "x.stl", 6, "x.STL", "x.stl", "solid ", 0, {"x.STL", "x.stl"}},
        TWrittenRow{
            "ObjUnderTheStlFilter", "x.obj", 5, "x.STL", "x.obj", "# Wavefront OBJ", 0, {"x.STL", "x.mtl", "x.obj"}},
        TWrittenRow{"ThreeDsUnderTheObjFilter", "x.3ds", 3, "x.OBJ", "x.3ds", "MM", 0, {"x.OBJ", "x.3ds", "x.3dsex"}},
        TWrittenRow{"NoExtensionTakesTheFilters", "x", 2, "x.smf", "x.SMF", "#$SMF", 0, {"x.SMF", "x.smf"}},
        TWrittenRow{"UnwrittenExtensionStaysInTheName",
                    "model.v2",
                    1,
                    "model.3DS",
                    "model.v2.3DS",
                    "MM",
                    0,
                    {"model.3DS", "model.v2.3DS", "model.v2.3DSEX"}},
        TWrittenRow{"ReadOnlyFormatIsNotWrittenOver",
                    "points.csv",
                    5,
                    "points.csv",
                    "points.csv.STL",
                    "",
                    84 + 50 * 12,
                    {"points.csv", "points.csv.STL"}}),
    [](const testing::TestParamInfo<TWrittenRow>& aInfo) { return std::string(aInfo.param.Name); });

// A model save the system refuses is told in the window's language, the system's reason too.
TEST_F(FileRules, RefusedModelSaveIsToldInTheChosenLanguage) {
  std::ofstream(FDir + "/folder") << "a file";
  const std::string target = FDir + "/folder/model.stl";
  Form().Models() = {Cube()};
  Form().Materials().resize(1);
  OpglMaterialManager->InitialGLMaterial(Form().Materials()[0]);
  MscLanguageTranslater = TMscLanguageTranslater::Create();
  MscLanguageTranslater->SetDebuggerProbe([] { return false; });
  MscLanguageTranslater->SwitchLanguage(&Form(), FixtureRoot() + "/../../data/Languages/Traditional Chinese.lang",
                                        true);
  FUi.PushFile(target, 1);
  Form().Save1Click();
  const std::string told = FUi.Calls().empty() ? std::string() : FUi.Calls().back().Texts.at(0);
  FForm.reset();
  MscLanguageTranslater->Free();
  EXPECT_EQ(told, "檔案 [" + target + "] 未儲存：無法建立檔案：路徑中有一部分不是資料夾。");
}

TEST_F(FileRules, ChangedNameAsksBeforeReplacingAnotherFile) {
  const std::string typed = FDir + "/scene";
  const std::string changed = FDir + "/scene.3DS";
  EXPECT_TRUE(TMainForm::MayWriteChangedName(typed, changed));  // nothing there yet: no question
  EXPECT_TRUE(FUi.Calls().empty());
  std::ofstream(changed) << "older scene";
  FUi.PushAnswer(false);
  EXPECT_FALSE(TMainForm::MayWriteChangedName(typed, changed));
  ASSERT_EQ(FUi.Calls().size(), 1u);
  EXPECT_EQ(FUi.Calls()[0].Kind, TUiCallKind::AskYesNo);
  FUi.PushAnswer(true);
  EXPECT_TRUE(TMainForm::MayWriteChangedName(typed, changed));
  // The dialog itself asked about the name it returned.
  EXPECT_TRUE(TMainForm::MayWriteChangedName(changed, changed));
  EXPECT_EQ(FUi.Calls().size(), 2u);
}

TEST_F(FileRules, SaveDeclinedForAChangedNameWritesNothing) {
  const std::string changed = FDir + "/scene.3DS";
  std::ofstream(changed) << "older scene";
  FUi.PushText(FDir + "/scene");  // the dialog's name, filter 1 still chosen
  FUi.PushAnswer(false);          // do not replace scene.3DS
  Form().Save1Click();
  std::ifstream in(changed);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "older scene");
  EXPECT_EQ(FUi.Calls().back().Kind, TUiCallKind::AskYesNo);
}

// A picture export the system refuses says so with the file and the system's reason in the window's
// words, never the system's own English, as a refused model save does, and the old file stays.
class PictureExportRefused : public MainFormTest, public testing::WithParamInterface<TSaveRefusalCase> {};

TEST_P(PictureExportRefused, SaysWhy) {
  TRefusedSavePlace place(GetParam().Kind, FDir, "grid.png", "the old grid");
  ASSERT_TRUE(place.Refuses()) << "root's override of file modes could not be lowered";
  FUi.PushText("10");  // cell width
  FUi.PushText("4");   // cells on each side
  FUi.PushFile(place.Target(), 1);
  place.Arm();
  Form().ExportGridBmp1Click();
  place.Disarm();
  ASSERT_FALSE(FUi.Calls().empty());
  const TUiCall& told = FUi.Calls().back();
  EXPECT_EQ(told.Kind, TUiCallKind::ShowMessageCentred);
  const std::string text = told.Texts.at(0);
  EXPECT_EQ(text.rfind("File [" + place.Target() + "] not Saved: ", 0), 0u) << text;
  EXPECT_NE(text.find(ErrorCodeReason(GetParam().Code)), std::string::npos) << text;
  EXPECT_EQ(text.find(GetParam().SystemReason), std::string::npos) << text;
  EXPECT_EQ(text.back(), '.');
  std::ifstream in(place.Kept());
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "the old grid");
}

INSTANTIATE_TEST_SUITE_P(Places, PictureExportRefused, testing::ValuesIn(kSaveRefusals),
                         [](const testing::TestParamInfo<TSaveRefusalCase>& i) { return std::string(i.param.Name); });

TEST_F(FileRules, DefaultGridIs400SquareWithRedTopLeft) {
  TBitmap bmp;
  ASSERT_TRUE(TMainForm::MakeGridBitmap(20, 20, &bmp));
  EXPECT_EQ(bmp.Width(), 400);
  EXPECT_EQ(bmp.Height(), 400);
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  EXPECT_EQ(bmp.Canvas().Pixels(0, 0), clRed);
  EXPECT_EQ(bmp.Canvas().Pixels(19, 19), clRed);
  EXPECT_EQ(bmp.Canvas().Pixels(20, 0), clBlue);
  EXPECT_EQ(bmp.Canvas().Pixels(0, 20), clBlue);
  EXPECT_EQ(bmp.Canvas().Pixels(399, 399), clRed);
}

TEST_F(FileRules, GridBeyondTheBitmapLimitIsRefused) {
  TBitmap bmp;
  EXPECT_FALSE(TMainForm::MakeGridBitmap(2000, 2000, &bmp));
  EXPECT_FALSE(TMainForm::MakeGridBitmap(0, 20, &bmp));
  EXPECT_FALSE(TMainForm::MakeGridBitmap(20, -1, &bmp));
  EXPECT_TRUE(bmp.Empty());
}

TEST_F(FileRules, MissingPictureEndsTheImportSayingSo) {
  EXPECT_FALSE(Form().Load_RasterFile(FDir + "/nothing.jpg", Form().Models(), Form().Materials()));
  ASSERT_EQ(FUi.Calls().size(), 1u);
  EXPECT_EQ(FUi.Calls()[0].Kind, TUiCallKind::ShowMessageCentred);
  EXPECT_EQ(FUi.Calls()[0].Texts.at(0), "File [" + FDir + "/nothing.jpg] not Opened: it does not exist.");
}

TEST_F(FileRules, PlanarUnwrapWritesSixPicturesIntoTheChosenFolderAndAsksAboutTheFront) {
  Form().Models().push_back(Cube());
  Form().SetActModelID(0);
  FUi.PushText(FDir);     // the folder
  FUi.PushAnswer(false);  // do not open
  Form().Planar1Click();
  for (const char* side : {"Left", "Right", "Front", "Back", "Bottom", "Top"})
    EXPECT_TRUE(FileExists(FDir + "/" + side + ".bmp")) << side;
  const TUiCall& last = FUi.Calls().back();
  EXPECT_EQ(last.Kind, TUiCallKind::AskYesNo);
  EXPECT_EQ(last.Texts.at(1), "Open " + FDir + "/Front.bmp?");
}

TEST_F(FileRules, UnwrapWithoutAPickOrAFolderWritesNothing) {
  Form().Models().push_back(Cube());
  Form().Spherical1Click();  // nothing picked
  EXPECT_TRUE(FUi.Calls().empty());
  Form().SetActModelID(0);
  Form().Cylinder1Click();  // the folder dialog is cancelled
  ASSERT_EQ(FUi.Calls().size(), 1u);
  EXPECT_EQ(FUi.Calls()[0].Kind, TUiCallKind::SelectDirectory);
  EXPECT_FALSE(FileExists(FDir + "/SymCylinder.bmp"));
}

// A white 120 x 90 picture at aFileName, for imports whose sizes are asked.
std::string WhitePhoto(const std::string& aFileName) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(120, 90);
  bmp.Canvas().Brush.Color = clWhite;
  bmp.Canvas().FillRect(TRect{0, 0, 120, 90});
  bmp.SaveToFile(aFileName);
  return aFileName;
}

TEST_F(FileRules, SizeThatIsNoNumberOrNotAboveZeroIsAskedAgain) {
  const std::string photo = WhitePhoto(FDir + "/photo.bmp");
  Form().Models().push_back(Cube());
  FUi.PushAnswer(false);  // keep the cube
  for (const char* width : {"ten", "0", "-3", "10"}) FUi.PushText(width);
  for (const char* answer : {"1.35", "0.2", "5"}) FUi.PushText(answer);
  FUi.PushAnswer(false);  // not a face
  QTimer cancel;          // Cancel in the image-process dialog: the import goes on with the whole picture
  QObject::connect(&cancel, &QTimer::timeout, [] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
  });
  cancel.start(10);
  Form().Load_RasterFile(photo, Form().Models(), Form().Materials());
  cancel.stop();
  EXPECT_EQ(FUi.PendingAnswers(), 0u);
  int widthPrompts = 0, refusals = 0;
  for (const TUiCall& call : FUi.Calls()) {
    if (call.Kind == TUiCallKind::InputQuery && call.Texts.at(1) == "Model Width(CM)") ++widthPrompts;
    if (call.Kind == TUiCallKind::ShowMessageCentred && call.Texts.at(0).find("is not a size") != std::string::npos)
      ++refusals;
  }
  EXPECT_EQ(widthPrompts, 4);
  EXPECT_EQ(refusals, 3);
  ASSERT_FALSE(Form().Models().empty());
  EXPECT_EQ(Form().Models()[0].Name, "cube");  // kept whatever the relief builder made of the picture
}

// A relief in place of the scene takes the released models' point under the pointer with them.
TEST_F(FileRules, AReliefInPlaceOfTheSceneClearsThePointersCoordinates) {
  const std::string photo = WhitePhoto(FDir + "/photo.bmp");
  Form().Models().push_back(Cube());
  Form().GLPaintBox1MouseMove(TShiftState{}, 10, 20);
  MainFormState().CursorWorldX = 3;
  MainFormState().CursorWorldY = 4;
  MainFormState().CursorWorldZ = 5;
  FUi.PushAnswer(true);  // release the cube
  for (const char* size : {"10", "1.35", "0.2", "5"}) FUi.PushText(size);
  FUi.PushAnswer(false);  // not a face
  QTimer cancel;
  QObject::connect(&cancel, &QTimer::timeout, [] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
  });
  cancel.start(10);
  const bool built = Form().Load_RasterFile(photo, Form().Models(), Form().Materials());
  cancel.stop();
  ASSERT_TRUE(built);
  ASSERT_EQ(Form().Models().size(), 1u);
  EXPECT_NE(Form().Models()[0].Name, "cube");
  EXPECT_EQ(Form().StatusPanels()->PanelText(0), "");
  EXPECT_EQ(MainFormState().CursorWorldX, 0);
  EXPECT_EQ(MainFormState().CursorWorldY, 0);
  EXPECT_EQ(MainFormState().CursorWorldZ, 0);
}

}  // namespace

// A model the chosen format cannot hold is refused with the reason in the save's message, and the
// file of that name stays as it was.
TEST_F(FileRules, SaveTheFormatCannotHoldSaysWhy) {
  T3DModel strip;
  strip.Name = "Strip";
  for (uint32_t i = 0; i < 70000; ++i) strip.Vertices.push_back(Make3dPoint(static_cast<float>(i), i % 3, 0));
  for (uint32_t i = 0; i + 2 < 70000; ++i) {
    TTriangle t{};
    t.V1 = i, t.V2 = i + 1, t.V3 = i + 2;
    strip.Faces.push_back(t);
  }
  strip.VerticeNum = static_cast<uint32_t>(strip.Vertices.size());
  strip.FaceNum = static_cast<uint32_t>(strip.Faces.size());
  Form().Models() = {strip};
  const std::string file = FDir + "/strip.3ds";
  std::ofstream(file) << "older scene";
  FUi.PushText(file);  // filter 1: 3DS
  Form().Save1Click();
  ASSERT_FALSE(FUi.Calls().empty());
  const TUiCall& told = FUi.Calls().back();
  EXPECT_EQ(told.Kind, TUiCallKind::ShowMessageCentred);
  EXPECT_EQ(told.Texts.at(0), "File [" + file +
                                  "] not Saved: model \"Strip\" has 69998 faces and 70000 vertices, and a 3DS object "
                                  "holds at most 65535 of each: split the model first, or save it as STL, OBJ or "
                                  "SMF.");
  std::ifstream in(file);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "older scene");
}
