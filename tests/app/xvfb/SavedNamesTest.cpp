// Saved files carry the names typed in the save dialog: the model file keeps a typed extension the
// program writes, in any case and whatever type is chosen, and is written in that format; the material
// files and pictures written beside it follow its name, and the files that name them use those names
// letter for letter, so reading the save back finds them. An exported view is the picture typed, or
// says why not.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/xvfb/AppXvfbSupport.h"
#include "common/TestEnv.h"
#include "modelio/OpglModelLoad.h"
#include "platform/Bitmap.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "rasterio/GifWriterStopped.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglPBufferManage.h"

namespace {

struct TSavedNamesRow {
  const char* Name;
  const char* Typed;              // the name typed in the save dialog
  int32_t Filter;                 // the type chosen there (1-based, the dialog's order)
  std::set<std::string> Written;  // the folder afterwards: model file, material files, pictures
};

void PrintTo(const TSavedNamesRow& r, std::ostream* os) { *os << r.Typed; }

std::set<std::string> Listing(const std::string& aDir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(aDir)) names.insert(entry.path().filename().string());
  return names;
}

std::string Slurp(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The words after aKey on the lines of aText that start with it ("mtllib a.mtl" gives "a.mtl").
std::vector<std::string> Named(const std::string& aText, const std::string& aKey) {
  std::vector<std::string> names;
  std::istringstream in(aText);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t at = line.find_first_not_of(" \t");
    if (at != std::string::npos && line.compare(at, aKey.size() + 1, aKey + " ") == 0)
      names.push_back(line.substr(at + aKey.size() + 1));
  }
  return names;
}

// One window for every row: the program's modules are per process.
class SavedNames : public testing::TestWithParam<TSavedNamesRow> {
 protected:
  static void SetUpTestSuite() {
    PrepareProgramFolder();
    FSource = MakeTempDir("source");
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(16, 16);
    bmp.Canvas().Brush.Color = clYellow;
    bmp.Canvas().FillRect(TRect{0, 0, 16, 16});
    bmp.SaveToFile(FSource + "/wood.bmp");
    std::ofstream(FSource + "/crate.mtl") << "newmtl Wood\nKd 1 1 1\nmap_Kd wood.bmp\n";
    std::ofstream(FSource + "/crate.obj") << "mtllib crate.mtl\no crate\nv 0 0 0\nv 10 0 0\nv 0 10 0\nv 10 10 0\n"
                                          << "vt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\nusemtl Wood\nf 1/1 2/2 3/3\n"
                                          << "f 2/2 4/4 3/3\n";
  }
  static void TearDownTestSuite() { FForm.reset(); }

  void SetUp() override {
    FPrevious = SetUiServices(&FUi);
    if (!FForm) {
      ASSERT_NO_FATAL_FAILURE(ShowMainForm(FForm));
    }
    FUi.Reset();
    // The textured crate in place of what was on screen.
    FUi.PushAnswer(true);
    ASSERT_TRUE(FForm->OpenFile(FSource + "/crate.obj"));
    ASSERT_TRUE(Textured()) << "the crate's picture was not loaded";
    FUi.Reset();
  }
  void TearDown() override { SetUiServices(FPrevious); }

  static bool Textured() {
    const TGLMaterials& materials = FForm->Materials();
    return std::any_of(materials.begin(), materials.end(), [](const TGLMaterial& m) { return m.mtTexture != 0; });
  }

  static inline std::unique_ptr<TMainForm> FForm;
  static inline std::string FSource;
  TScriptedUiServices FUi;
  TUiServices* FPrevious = nullptr;
};

TEST_P(SavedNames, AreTheTypedNamesAndReadBack) {
  const TSavedNamesRow& row = GetParam();
  const std::string dir = MakeTempDir("saved");
  FUi.PushFile(dir + "/" + row.Typed, row.Filter);
  FForm->Save1Click();
  EXPECT_EQ(Listing(dir), row.Written);

  // The model file is the one name of the folder the save reported.
  std::string model;
  for (const TUiCall& call : FUi.Calls())
    if (call.Kind == TUiCallKind::ShowMessageCentred) model = call.Texts.at(0);
  ASSERT_EQ(model.rfind("File [" + dir + "/", 0), 0u) << model;
  model = model.substr(6, model.size() - 6 - std::string("] saved.").size());
  ASSERT_TRUE(row.Written.count(ExtractFileName(model))) << model;

  // Every file the save names beside the model is named letter for letter as it is on disk.
  const std::string modelBytes = Slurp(model);
  std::set<std::string> named;
  for (const std::string& mtl : Named(modelBytes, "mtllib")) {
    named.insert(mtl);
    for (const std::string& picture : Named(Slurp(dir + "/" + mtl), "map_Kd")) named.insert(picture);
  }
  for (const std::string& file : row.Written) {
    if (!SameText(ExtractFileExt(file), ".bmp")) continue;
    if (named.count(file) == 0) {
      EXPECT_NE(modelBytes.find(file), std::string::npos) << file << " is not named";
    }
    named.insert(file);
  }
  for (const std::string& file : named) EXPECT_TRUE(FileExists(dir + "/" + file)) << file;

  // Read back, the model finds its pictures and material files.
  const bool pictures = named.size() > Named(modelBytes, "mtllib").size();
  FUi.PushAnswer(true);
  ASSERT_TRUE(FForm->OpenFile(model)) << (FUi.Calls().empty() ? "" : FUi.Calls().back().Texts.at(0));
  EXPECT_EQ(OpglModelLoader->LastWarning(), "");
  EXPECT_EQ(Textured(), pictures);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SavedNames,
    testing::Values(
        TSavedNamesRow{"ObjAsTyped", "relief1.obj", 3, {"relief1.obj", "relief1.mtl", "relief1_Wood.bmp"}},
        // Files beside the model take the case of its extension, so that part.obj and part.OBJ share none.
        TSavedNamesRow{
            "ObjUpperCaseAsTyped", "Relief1.OBJ", 3, {"Relief1.OBJ", "Relief1.MTL", "Relief1~07um_Wood.bmp"}},
        TSavedNamesRow{"ObjExtensionAdded", "relief1", 3, {"relief1.OBJ", "relief1.MTL", "relief1~03dr_Wood.bmp"}},
        TSavedNamesRow{"ThreeDsAsTyped", "a.3ds", 1, {"a.3ds", "a.3dsex", "a_Wood.bmp"}},
        // Cut to 8.3 with a hash of the names it was made of.
        TSavedNamesRow{"ThreeDsExtensionAdded", "a", 1, {"a.3DS", "a.3DSEX", "a~m~v8uf.bmp"}},
        // The typed name picks the format, not the type left chosen.
        TSavedNamesRow{"ObjTypedUnderThe3dsType", "a.obj", 1, {"a.obj", "a.mtl", "a_Wood.bmp"}},
        TSavedNamesRow{"StlTypedUnderThe3dsType", "x.stl", 1, {"x.stl"}},
        TSavedNamesRow{"Md2TypedUnderTheObjType", "b.md2", 3, {"b.md2", "b_Wood.bmp"}},
        TSavedNamesRow{"Md2AsTyped", "b.md2", 4, {"b.md2", "b_Wood.bmp"}},
        TSavedNamesRow{"BinaryStlAsTyped", "relief1.stl", 5, {"relief1.stl"}},
        TSavedNamesRow{"AsciiStlMixedCaseAsTyped", "relief1.Stl", 6, {"relief1.Stl"}},
        TSavedNamesRow{"SmfAsTyped", "c.smf", 2, {"c.smf"}},
        TSavedNamesRow{"UnwrittenExtensionStaysInTheName",
                       "model.v2",
                       3,
                       {"model.v2.OBJ", "model.v2.MTL", "model.v2~fb44_Wood.bmp"}}),
    [](const testing::TestParamInfo<TSavedNamesRow>& aInfo) { return std::string(aInfo.param.Name); });

// Export > Raster Image writes the picture format of the name typed, whatever type is chosen, adds the
// type's extension only to a name without one it writes, and leaves the file the type would have named;
// a picture the system refuses is told with the file and the reason.
TEST(MainWindow, ExportedViewIsThePictureTypedOrSaysWhyNot) {
  PrepareProgramFolder({"FontFile"});
  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  std::unique_ptr<TMainForm> form;
  ASSERT_NO_FATAL_FAILURE(ShowHeldMainForm(form));
  ASSERT_TRUE(form->PaintBoxWidget()->MakeCurrent());
  ASSERT_TRUE(OpglPBufferManager->CreatePBuffer(64, 48));  // small: the picture's format is what counts
  const std::string dir = MakeTempDir("export");
  std::ofstream(dir + "/view.bmp") << "older picture";
  const struct {
    const char* Typed;
    int32_t Type;  // 1 BMP, 2 JPEG, 3 GIF, 4 PNG
    const char* Written;
    std::string Start;
  } rows[] = {{"view.png", 1, "view.png", "\x89PNG"},
              {"view.jpeg", 1, "view.jpeg", "\xFF\xD8\xFF"},
              {"shot", 4, "shot.png", "\x89PNG"},
              {"view.tif", 3, "view.tif.gif", "GIF8"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Typed);
    ui.Reset();
    ui.PushFile(dir + "/" + row.Typed, row.Type);
    ui.PushAnswer(false);  // do not open it
    form->RasterImage1Click();
    ASSERT_FALSE(ui.Calls().empty());
    EXPECT_EQ(ui.Calls().back().Texts.at(1), "Do you want to view the saved file [ " + dir + "/" + row.Written + " ]?");
    EXPECT_EQ(Slurp(dir + "/" + row.Written).substr(0, row.Start.size()), row.Start);
  }
  EXPECT_EQ(Slurp(dir + "/view.bmp"), "older picture");
  EXPECT_EQ(Listing(dir), (std::set<std::string>{"shot.png", "view.bmp", "view.jpeg", "view.png", "view.tif.gif"}));

  // A folder that is a regular file.
  std::ofstream(dir + "/folder") << "a file";
  const std::string refused = dir + "/folder/view.png";
  ui.Reset();
  ui.PushFile(refused, 4);
  form->RasterImage1Click();
  ASSERT_FALSE(ui.Calls().empty());
  const std::string told = ui.Calls().back().Texts.at(0);
  EXPECT_EQ(told.rfind("File [" + refused + "] not Saved: ", 0), 0u) << told;
  EXPECT_NE(told.find("a part of the path is not a folder"), std::string::npos) << told;
  EXPECT_EQ(Slurp(dir + "/folder"), "a file");

  // A writer that cannot start is said as such, not as a format the extension lacks.
  {
    TGifWriterStopped stopped;
    ui.Reset();
    ui.PushFile(dir + "/stopped.gif", 3);
    form->RasterImage1Click();
    ASSERT_FALSE(ui.Calls().empty());
    EXPECT_EQ(ui.Calls().back().Texts.at(0),
              "File [" + dir + "/stopped.gif] not Saved: the GIF writer is not available.");
  }
  EXPECT_FALSE(FileExists(dir + "/stopped.gif"));
  form->close();
  form.reset();
  SetUiServices(previous);
}

}  // namespace
