// The file commands' rules without a render context: the names the save dialogs' filters give, the
// question before a changed name overwrites another file, the developer grid, and the raster import's
// early exits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <fstream>

#include "app/MainForm.h"
#include "app/MainFormFixture.h"
#include "common/TestEnv.h"
#include "platform/Bitmap.h"
#include "platform/ProcessInfo.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"

namespace {

struct TNameCase {
  const char* Name;
  const char* Typed;
  int32_t Filter;
  const char* Written;
};

class PictureSaveName : public testing::TestWithParam<TNameCase> {};

TEST_P(PictureSaveName, FollowsTheExtensionRule) {
  EXPECT_EQ(TMainForm::PictureSaveFileName(GetParam().Typed, GetParam().Filter), GetParam().Written);
}

INSTANTIATE_TEST_SUITE_P(Names, PictureSaveName,
                         testing::Values(TNameCase{"OtherExtensionTakesTheFilters", "/t/shot.png", 1, "/t/shot.bmp"},
                                         TNameCase{"KnownExtensionStaysWhateverTheFilter", "/t/shot.JPG", 1,
                                                   "/t/shot.JPG"},
                                         TNameCase{"NoExtensionGetsGif", "/t/shot", 3, "/t/shot.gif"},
                                         TNameCase{"MixedCaseGifStays", "/t/a.Gif", 2, "/t/a.Gif"},
                                         TNameCase{"JpegFilter", "/t/a.jpeg", 2, "/t/a.jpg"}),
                         [](const testing::TestParamInfo<TNameCase>& aInfo) { return std::string(aInfo.param.Name); });

struct TModelNameCase {
  const char* Name;
  const char* Typed;
  int32_t Filter;
  const char* Written;
  bool Binary;
};

class ModelSaveName : public testing::TestWithParam<TModelNameCase> {};

// The typed name stands when its extension is the filter's in any case (names are case-sensitive here);
// otherwise the filter's extension is added or put in place.
TEST_P(ModelSaveName, KeepsTheTypedNameOrGivesTheFiltersExtension) {
  bool binary = !GetParam().Binary;
  EXPECT_EQ(TMainForm::ModelSaveFileName(GetParam().Typed, GetParam().Filter, binary), GetParam().Written);
  EXPECT_EQ(binary, GetParam().Binary);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, ModelSaveName,
    testing::Values(TModelNameCase{"ThreeDS", "/t/scene.obj", 1, "/t/scene.3DS", false},
                    TModelNameCase{"Smf", "/t/scene.obj", 2, "/t/scene.SMF", false},
                    TModelNameCase{"Obj", "/t/scene.obj", 3, "/t/scene.obj", false},
                    TModelNameCase{"Md2", "/t/scene.obj", 4, "/t/scene.MD2", false},
                    TModelNameCase{"BinaryStl", "/t/scene.obj", 5, "/t/scene.STL", true},
                    TModelNameCase{"AsciiStl", "/t/scene.obj", 6, "/t/scene.STL", false},
                    TModelNameCase{"LowerCaseStlStays", "/t/relief1.stl", 5, "/t/relief1.stl", true},
                    TModelNameCase{"MixedCaseStlStays", "/t/relief1.Stl", 6, "/t/relief1.Stl", false},
                    TModelNameCase{"LowerCase3dsStays", "/t/relief1.3ds", 1, "/t/relief1.3ds", false},
                    TModelNameCase{"UpperCaseObjStays", "/t/relief1.OBJ", 3, "/t/relief1.OBJ", false},
                    TModelNameCase{"NoExtensionGetsTheFilters", "/t/relief1", 5, "/t/relief1.STL", true},
                    TModelNameCase{"DotInFolderOnly", "/t/v1.2/relief", 3, "/t/v1.2/relief.OBJ", false},
                    TModelNameCase{"LongerExtensionIsReplaced", "/t/relief1.stlx", 5, "/t/relief1.STL", true},
                    TModelNameCase{"AnotherTypesExtensionIsReplaced", "/t/relief1.obj", 5, "/t/relief1.STL", true}),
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

TEST_F(FileRules, ChangedNameAsksBeforeReplacingAnotherFile) {
  const std::string typed = FDir + "/scene.obj";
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
  FUi.PushText(FDir + "/scene.obj");  // the dialog's name, filter 1 still chosen
  FUi.PushAnswer(false);              // do not replace scene.3DS
  Form().Save1Click();
  std::ifstream in(changed);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "older scene");
  EXPECT_EQ(FUi.Calls().back().Kind, TUiCallKind::AskYesNo);
}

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

TEST_F(FileRules, SizeThatIsNoNumberOrNotAboveZeroIsAskedAgain) {
  const std::string photo = FDir + "/photo.bmp";
  {
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(120, 90);
    bmp.Canvas().Brush.Color = clWhite;
    bmp.Canvas().FillRect(TRect{0, 0, 120, 90});
    bmp.SaveToFile(photo);
  }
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
