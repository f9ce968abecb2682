// The model file front door and the CSV point-list reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/FixtureRoot.h"
#include "common/TestEnv.h"
#include "modelio/OpglModelLoad.h"
#include "platform/Clock.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"

namespace {

// Fixture paths are built by plain joining, so the slash belongs here and the names used below
// start without one.
const std::string kFixtures = FixtureRoot() + "/";

// Binary mode keeps every byte as given, so line ends and damaged headers reach the reader
// unchanged. The stream is a temporary: it is flushed and closed at the end of the statement, and
// the file can be read straight after the call. A failed write isn't reported here.
void WriteFile(const std::string& fn, const std::string& aData) {
  std::ofstream(fn, std::ios::binary).write(aData.data(), static_cast<std::streamsize>(aData.size()));
}

// A scene of one triangle with one material.
void OneTriangleScene(T3dModels& aModels, TGLMaterials& aMaterials) {
  // Both lists are replaced, not extended, so whatever the caller had in them is gone.
  aModels.assign(1, T3DModel());
  T3DModel& m = aModels[0];
  m.Name = "tri";
  // InitialModel has to come first, because the lines below index Faces[0] and overwrite the
  // vertex and normal lists it prepares.
  OpglModelManager->InitialModel(m, 3, 3, 0, 1);
  m.Vertices = {Make3dPoint4(0, 0, 0, 1), Make3dPoint4(1, 0, 0, 1), Make3dPoint4(0, 1, 0, 1)};
  m.Normals.assign(3, Make3dPoint4(0, 0, 1, 1));
  // V1 and N1 are not set here; the face 0, 1, 2 relies on InitialModel leaving them at 0. The
  // corners run counter-clockwise seen from +Z, which agrees with the normals (0, 0, 1).
  m.Faces[0].V2 = m.Faces[0].N2 = 1;
  m.Faces[0].V3 = m.Faces[0].N3 = 2;
  aMaterials.assign(1, WhiteMaterial);
}

// ---- the door picks the reader by extension, in any case ----

struct TDoorCase {
  // The name given to the copy, and the only thing that tells the door which reader to use. It
  // also becomes the test's name, so two rows must not turn into the same identifier.
  const char* Name;
  const char* Source;  // fixture copied under Name
  // Expected both as the result of the load and as whether any model arrives.
  bool Loads;
};

class DoorExtension : public testing::TestWithParam<TDoorCase> {};

// The fixture's bytes are copied unchanged under the name being tried. In the refused rows the
// content is still a good 3DS file, so the refusal can come from the name alone. A refused load
// must also leave the model list empty.
TEST_P(DoorExtension, PicksReaderWithoutRegardToCase) {
  const TDoorCase& c = GetParam();
  const std::string dir = MakeTempDir();
  std::string data;
  ASSERT_TRUE(ReadWholeFile(kFixtures + c.Source, data));
  WriteFile(dir + "/" + c.Name, data);
  T3dModels models;
  TGLMaterials materials;
  EXPECT_EQ(OpglModelLoader->LoadFromFile(dir + "/" + c.Name, models, materials), c.Loads);
  EXPECT_EQ(!models.empty(), c.Loads);
}

// The refused names cover no extension, an unknown one, and a known one that isn't last:
// "model.3ds.bak" counts as .bak, not .3ds.
INSTANTIATE_TEST_SUITE_P(
    Names, DoorExtension,
    testing::Values(TDoorCase{"model.3ds", "3ds/box.3ds", true}, TDoorCase{"MODEL.3DS", "3ds/box.3ds", true},
                    TDoorCase{"Model.3Ds", "3ds/box.3ds", true}, TDoorCase{"part.Stl", "stl/cube-binary.stl", true},
                    TDoorCase{"model", "3ds/box.3ds", false}, TDoorCase{"model.txt", "3ds/box.3ds", false},
                    TDoorCase{"model.3ds.bak", "3ds/box.3ds", false}),
    [](const auto& i) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "model.3ds.bak"
      // becomes "model_3ds_bak". "model.3ds" and "MODEL.3DS" stay apart because case is kept.
      std::string s = i.param.Name;
      for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

TEST(Door, MissingFileLoadsNothing) {
  T3dModels models;
  TGLMaterials materials;
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(MakeTempDir() + "/none.3ds", models, materials));
  EXPECT_TRUE(models.empty());
  EXPECT_TRUE(materials.empty());
}

// A refused save must return false and also leave no file behind, so each name is looked up on
// disk afterwards. The scene in the second half is a valid one, which leaves the format as the
// only reason to refuse.
TEST(Door, SaveRefusesEmptyListsAndFormatsWithoutWriter) {
  const std::string dir = MakeTempDir();
  T3dModels none;
  TGLMaterials noMaterials;
  EXPECT_FALSE(OpglModelLoader->SaveToFile(dir + "/empty.stl", none, noMaterials, true));
  EXPECT_FALSE(FileExists(dir + "/empty.stl"));
  T3dModels models;
  TGLMaterials materials;
  OneTriangleScene(models, materials);
  for (const char* name : {"scene.cpp", "points.csv", "scene.txt", "scene"}) {
    EXPECT_FALSE(OpglModelLoader->SaveToFile(dir + "/" + name, models, materials, true)) << name;
    EXPECT_FALSE(FileExists(dir + "/" + name)) << name;
  }
}

// The last argument of SaveToFile is true for binary and false for text. The second name is in
// capitals, so the flag is also tried with an extension that needs case folding.
TEST(Door, StlFlagChoosesTheForm) {
  const std::string dir = MakeTempDir();
  T3dModels models;
  TGLMaterials materials;
  OneTriangleScene(models, materials);
  ASSERT_TRUE(OpglModelLoader->SaveToFile(dir + "/bin.stl", models, materials, true));
  ASSERT_TRUE(OpglModelLoader->SaveToFile(dir + "/text.STL", models, materials, false));
  EXPECT_FALSE(OpglModelLoader->IsAscii_STL(dir + "/bin.stl"));
  EXPECT_TRUE(OpglModelLoader->IsAscii_STL(dir + "/text.STL"));
}

// Every writer behind the door writes what its reader reads back.
class DoorRoundTrip : public testing::TestWithParam<const char*> {};

// Sizes are compared rather than positions, so a format may shift the model and still pass. The
// 0.01 tolerance leaves room for formats that store coarse coordinates: MD2 keeps each one in a
// byte, which over a width of 1 gives steps of about 0.004.
TEST_P(DoorRoundTrip, SavedSceneReadsBack) {
  const std::string fn = MakeTempDir() + "/scene" + GetParam();
  T3dModels models;
  TGLMaterials materials;
  OneTriangleScene(models, materials);
  ASSERT_TRUE(OpglModelLoader->SaveToFile(fn, models, materials, true));
  T3dModels back;
  TGLMaterials backMaterials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile(fn, back, backMaterials));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].Faces.size(), 1u);
  EXPECT_FALSE(backMaterials.empty());
  float minx, miny, minz, maxx, maxy, maxz;
  OpglModelManager->GetModelMinMax(back[0], minx, miny, minz, maxx, maxy, maxz);
  EXPECT_NEAR(maxx - minx, 1, 0.01);
  EXPECT_NEAR(maxy - miny, 1, 0.01);
  EXPECT_NEAR(maxz - minz, 0, 0.01);
}

// Adding 1 to the parameter skips the dot, which a test name can't hold. The index keeps names
// apart even where only case differs: ".stl" gives "stl4" and ".STL" gives "STL5".
INSTANTIATE_TEST_SUITE_P(Formats, DoorRoundTrip, testing::Values(".3ds", ".obj", ".smf", ".md2", ".stl", ".STL"),
                         [](const auto& i) { return std::string(i.param + 1) + std::to_string(i.index); });

// ---- the format table ----

// The format a writer made, told by what its files start with (binary STL by its exact size).
std::string WrittenKind(const std::string& aFile, std::size_t aFaces) {
  std::string data;
  if (!ReadWholeFile(aFile, data)) return "none";
  if (data.rfind("MM", 0) == 0) return "3DS";
  if (data.rfind("IDP2", 0) == 0) return "MD2";
  if (data.rfind("#$SMF", 0) == 0) return "SMF";
  if (data.rfind("# Wavefront OBJ", 0) == 0) return "OBJ";
  if (data.rfind("solid ", 0) == 0) return "ASCII STL";
  if (data.size() == 84 + 50 * aFaces) return "binary STL";
  return "unknown";
}

struct TSaveCase {
  const char* Name;
  bool Binary;  // the form the save asks for
  const char* Kind;
};
// GoogleTest uses this operator to print the parameter; without it the struct would be shown as
// raw bytes.
std::ostream& operator<<(std::ostream& aOut, const TSaveCase& aCase) { return aOut << aCase.Name; }

class DoorSave : public testing::TestWithParam<TSaveCase> {};

// The extension, in any case, picks the writer; the form flag picks between STL's two and is
// ignored by a format with one.
TEST_P(DoorSave, ExtensionAndFormPickTheWriter) {
  const std::string fn = MakeTempDir() + "/" + GetParam().Name;
  T3dModels models;
  TGLMaterials materials;
  OneTriangleScene(models, materials);
  ASSERT_TRUE(OpglModelLoader->SaveToFile(fn, models, materials, GetParam().Binary));
  EXPECT_EQ(WrittenKind(fn, 1), GetParam().Kind);
}

// The test name is just the first letter of the file name, so every row needs a different one.
INSTANTIATE_TEST_SUITE_P(Rows, DoorSave,
                         testing::Values(TSaveCase{"a.3ds", false, "3DS"}, TSaveCase{"b.3DS", true, "3DS"},
                                         TSaveCase{"c.smf", true, "SMF"}, TSaveCase{"d.Obj", true, "OBJ"},
                                         TSaveCase{"e.obj", false, "OBJ"}, TSaveCase{"f.MD2", false, "MD2"},
                                         TSaveCase{"g.stl", true, "binary STL"},
                                         TSaveCase{"h.Stl", false, "ASCII STL"}),
                         [](const auto& i) { return std::string(1, i.param.Name[0]); });

// The lookups agree with the rows: every row's extension, in any case, finds a row of its own
// extension, and a save finds the row of its own form when the format has two.
TEST(DoorTable, LookupsFindTheRowsOfTheirExtension) {
  ASSERT_FALSE(ModelFileFormats().empty());
  for (const TModelFileFormat& f : ModelFileFormats()) {
    const std::string lower = LowerCase(f.Extension);
    if (f.Load != nullptr) {
      const TModelFileFormat* read = ModelReadFormatOf(lower);
      ASSERT_NE(read, nullptr) << f.Extension;
      // Only the extension text is compared, because a format with two rows may be found through
      // either of them. The save lookup below is stricter and must return the address of this very
      // row, since BinaryForm tells the two apart.
      EXPECT_STREQ(read->Extension, f.Extension);
    }
    if (f.Save != nullptr) {
      EXPECT_EQ(ModelSaveFormatOf(lower, f.BinaryForm), &f) << f.Extension;
      // A row has a save caption exactly when it has a writer.
      EXPECT_NE(f.SaveCaption, nullptr) << f.Extension;
    } else {
      EXPECT_EQ(f.SaveCaption, nullptr) << f.Extension;
    }
  }
  // ".stlx" makes sure an extension is matched whole and not by its beginning.
  for (const char* other : {"", ".", ".txt", ".stlx", ".png"}) {
    EXPECT_EQ(ModelReadFormatOf(other), nullptr) << other;
    EXPECT_EQ(ModelSaveFormatOf(other, true), nullptr) << other;
  }
  // A CSV point list can be read but not written, so its row must not turn up for a save.
  EXPECT_EQ(ModelSaveFormatOf(".csv", false), nullptr);
  EXPECT_EQ(ModelSaveFormatOf(".cpp", true), nullptr);
}

// A file of another extension is refused naming every extension the table reads.
TEST(DoorTable, RefusalNamesEveryReadableExtension) {
  const std::string fn = MakeTempDir() + "/scene.txt";
  WriteFile(fn, "v 0 0 0\n");
  T3dModels models;
  TGLMaterials materials;
  ASSERT_FALSE(OpglModelLoader->LoadFromFile(fn, models, materials));
  const std::string& why = OpglModelLoader->LastError();
  EXPECT_NE(why.find(".TXT"), std::string::npos) << why;
  // Searching from the end finds the last pair of brackets, so brackets earlier in the message do
  // no harm. The closing one must be the final character.
  const std::size_t open = why.rfind('('), close = why.rfind(')');
  ASSERT_TRUE(open != std::string::npos && close == why.size() - 1) << why;
  std::set<std::string> named;
  std::istringstream words(why.substr(open + 1, close - open - 1));
  for (std::string w; words >> w;) named.insert(w);
  std::set<std::string> readable;
  for (const TModelFileFormat& f : ModelFileFormats())
    if (f.Load != nullptr) readable.insert(f.Extension);
  EXPECT_EQ(named, readable) << why;
  // Rows that share an extension count once in the set. This number has to be changed when a
  // readable extension is added or dropped.
  EXPECT_EQ(readable.size(), 7u);
}

TEST(Door, SecondLoadAppendsBehindTheFirst) {
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile(kFixtures + "3ds/box.3ds", models, materials));
  const std::size_t firstModels = models.size(), firstMaterials = materials.size();
  const std::string firstName = models[0].Name;
  // The first load's models are selected on purpose: the check below that models[0] is no longer
  // selected would mean nothing otherwise.
  OpglModelManager->SetModelsStates(models, TObjStates{osSelected});
  ASSERT_TRUE(OpglModelLoader->LoadFromFile(kFixtures + "3ds/pair.3ds", models, materials));
  ASSERT_GT(models.size(), firstModels);
  EXPECT_EQ(models[0].Name, firstName);
  EXPECT_FALSE(models[0].ModelStates.Contains(osSelected));
  // The second file numbers its materials from 0, but they are stored behind those of the first.
  // Its faces must therefore be shifted by the earlier count, or they would show the first file's
  // materials.
  for (std::size_t i = firstModels; i < models.size(); ++i)
    for (const TTriangle& f : models[i].Faces) EXPECT_GE(f.MatID, static_cast<int32_t>(firstMaterials));
}

TEST(Door, ReportsStartAndEndOfEveryLoad) {
  // The loader is shared by all the tests here, and these handlers hold references to locals. They
  // are cleared before the first ASSERT, which could leave the function early and keep them alive
  // with dangling references.
  std::vector<int> positions;
  int ends = 0;
  OpglModelLoader->FOnProgress = [&](void*, const std::string&, const std::string&, const std::string&, uint8_t aMain,
                                     uint8_t) { positions.push_back(aMain); };
  std::vector<std::string> endTexts;
  OpglModelLoader->FOnProgressEnd = [&](void*, const std::string& aText, int32_t) {
    ++ends;
    endTexts.push_back(aText);
  };
  T3dModels models;
  TGLMaterials materials;
  const bool ok = OpglModelLoader->LoadFromFile(kFixtures + "3ds/box.3ds", models, materials);
  // A damaged file ends its progress too.
  const std::string broken = MakeTempDir() + "/broken.3ds";
  // Three bytes: the start of a 3DS file, cut off inside its first chunk header. The extension is
  // accepted, so the failure comes from the reading.
  WriteFile(broken, "MM\x10");
  const bool brokenOk = OpglModelLoader->LoadFromFile(broken, models, materials);
  OpglModelLoader->FOnProgress = nullptr;
  OpglModelLoader->FOnProgressEnd = nullptr;
  ASSERT_TRUE(ok);
  EXPECT_FALSE(brokenOk);
  // Each load gives 0 and then 100, the failed one included, so a progress display is not left
  // hanging.
  EXPECT_EQ(positions, (std::vector<int>{0, 100, 0, 100}));
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(endTexts, (std::vector<std::string>{"Load box.3ds", "Load broken.3ds failed"}));
}

TEST(Door, FormatServicesReportThroughTheShellsHandlers) {
  std::vector<int> positions;
  OpglModelLoader->FOnProgress = [&](void*, const std::string&, const std::string&, const std::string&, uint8_t aMain,
                                     uint8_t) { positions.push_back(aMain); };
  // AssignProgressEvents hands the loader's current handler on to the format services, so it
  // follows the assignment. It is called again after the handler is cleared, so that no service
  // keeps a lambda that refers to this test's locals.
  OpglModelLoader->AssignProgressEvents();
  T3dModels models;
  TGLMaterials materials;
  const bool ok = OpglModelLoader->LoadFromFile(kFixtures + "obj/blender.obj", models, materials);
  OpglModelLoader->FOnProgress = nullptr;
  OpglModelLoader->AssignProgressEvents();
  ASSERT_TRUE(ok);
  // The door's start, the reader's two passes, the door's end.
  EXPECT_EQ(positions, (std::vector<int>{0, 50, 100, 100}));
}

// ---- CSV point lists ----

class CsvFile : public testing::Test {
 protected:
  void SetUp() override { FPrevious = SetUiServices(&FUi); }
  void TearDown() override { SetUiServices(FPrevious); }
  // The file is always called points.csv, and the model takes its name from that. FModels and
  // FMaterials are kept between calls, so a second Load in one test adds to the first.
  bool Load(const std::string& aText) {
    const std::string fn = MakeTempDir() + "/points.csv";
    WriteFile(fn, aText);
    return OpglModelLoader->LoadFromFile(fn, FModels, FMaterials);
  }
  // The centre of cube k of the last model.
  T3dPoint Centre(std::size_t k) const {
    const T3DModel& m = FModels.back();
    const T3dPoint& a = m.Vertices[8 * k + 0];  // (-r, -r, +r)
    const T3dPoint& b = m.Vertices[8 * k + 6];  // (+r, +r, -r)
    return Make3dPoint4((a.X + b.X) / 2, (a.Y + b.Y) / 2, (a.Z + b.Z) / 2, 1);
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const TUiCall& c : FUi.Calls())
      if (c.Kind == TUiCallKind::ShowMessageCentred) texts.push_back(c.Texts.at(0));
    return texts;
  }
  TScriptedUiServices FUi;
  TUiServices* FPrevious = nullptr;
  T3dModels FModels;
  TGLMaterials FMaterials;
};

TEST_F(CsvFile, OnePointIsOneCubeInGold) {
  ASSERT_TRUE(Load("v,10,20,30\r\n"));
  ASSERT_EQ(FModels.size(), 1u);
  ASSERT_EQ(FMaterials.size(), 2u);
  EXPECT_EQ(FMaterials[0].mtName.str(), "Polished_Gold");
  EXPECT_EQ(FMaterials[1].mtAlpha, 1.0f);
  const T3DModel& m = FModels[0];
  EXPECT_EQ(m.Name, "points");
  EXPECT_EQ(m.CoordSystem, csWorld);
  ASSERT_EQ(m.Faces.size(), 12u);
  ASSERT_EQ(m.Vertices.size(), 8u);
  EXPECT_EQ(m.FaceNum, 12u);
  EXPECT_EQ(m.VerticeNum, 8u);
  EXPECT_EQ(m.NormalNum, 8u);
  // The file's second and third numbers change places, and each axis has its own default scale: X
  // = 10 * 0.5 = 5, Y = 30 * 0.02 = 0.6, Z = 20 * 0.5 = 10.
  const T3dPoint c = Centre(0);
  EXPECT_NEAR(c.X, 5, 1e-5);
  EXPECT_NEAR(c.Y, 0.6, 1e-5);
  EXPECT_NEAR(c.Z, 10, 1e-5);
  float minx, miny, minz, maxx, maxy, maxz;
  OpglModelManager->GetModelMinMax(m, minx, miny, minz, maxx, maxy, maxz);
  // The default radius is 0.01, so a cube is 0.02 wide.
  EXPECT_NEAR(maxx - minx, 0.02, 1e-5);
  EXPECT_NEAR(maxz - minz, 0.02, 1e-5);
  // The material list was empty before the load, so the first material the reader adds has index
  // 0.
  for (const TTriangle& f : m.Faces) EXPECT_EQ(f.MatID, 0);
  // Every corner normal points away from the centre, at unit length.
  for (std::size_t k = 0; k < 8; ++k) {
    const T3dPoint& v = m.Vertices[k];
    const T3dPoint& n = m.Normals[k];
    EXPECT_NEAR(std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z), 1, 1e-5);
    EXPECT_GT((v.X - c.X) * n.X + (v.Y - c.Y) * n.Y + (v.Z - c.Z) * n.Z, 0);
  }
  // Every face winds counter-clockwise seen from outside.
  for (const TTriangle& f : m.Faces) {
    const T3dPoint &a = m.Vertices[f.V1], &b = m.Vertices[f.V2], &d = m.Vertices[f.V3];
    const float ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z, wx = d.X - a.X, wy = d.Y - a.Y, wz = d.Z - a.Z;
    const float nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
    // The cross product of two edges is the face normal by winding. Its dot product with the line
    // from the centre to a corner is positive only if that normal points outward.
    EXPECT_GT((a.X - c.X) * nx + (a.Y - c.Y) * ny + (a.Z - c.Z) * nz, 0) << f.V1 << f.V2 << f.V3;
  }
}

// Settings act from their own line onward, and keywords count in any case. The second point has
// the datum taken off and is then scaled: (102 - 100) * 0.5 = 1 for X, 50 * 0.02 = 1 for Y, (204 -
// 200) * 0.5 = 2 for Z. After SCL sets every scale to 1, the third gives 1, 1, 1 with the datum
// still in force.
TEST_F(CsvFile, DatumScaleAndRadiusApplyToLaterPoints) {
  ASSERT_TRUE(Load("V,1,1,1\nptRad,0.5\ndtm,100,200,0\nv,102,204,50\nSCL,1,1,1\nv,101,201,1\n"));
  const T3DModel& m = FModels.back();
  ASSERT_EQ(m.Vertices.size(), 24u);
  const T3dPoint c1 = Centre(1), c2 = Centre(2);
  EXPECT_NEAR(c1.X, 1, 1e-5);
  EXPECT_NEAR(c1.Y, 1, 1e-5);
  EXPECT_NEAR(c1.Z, 2, 1e-5);
  EXPECT_NEAR(c2.X, 1, 1e-5);
  EXPECT_NEAR(c2.Y, 1, 1e-5);
  EXPECT_NEAR(c2.Z, 1, 1e-5);
  EXPECT_NEAR(m.Vertices[8].X - m.Vertices[9].X, -1, 1e-5);     // radius 0.5: one unit wide
  EXPECT_NEAR(m.Vertices[0].X - m.Vertices[1].X, -0.02, 1e-5);  // made before: keeps its size
}

TEST_F(CsvFile, MtlCyclesThroughTheWholeList) {
  FMaterials.assign(3, WhiteMaterial);  // the scene's own materials
  ASSERT_TRUE(Load("v,1,2,3\nmtl\nv,1,2,3\nmtl\nv,1,2,3\nMTL\nv,1,2,3\n"));
  ASSERT_EQ(FMaterials.size(), 5u);
  const T3DModel& m = FModels.back();
  // The reader adds its two materials at 3 and 4 and starts with 3. Each mtl line moves one on
  // through the whole list, so after 4 it wraps to 0, the scene's own first material.
  const int want[4] = {3, 4, 0, 1};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(m.Faces[12 * k].MatID, want[k]) << k;
}

TEST_F(CsvFile, BadLinesCostOnlyThemselves) {
  // Five lines give two cubes. A field that is no number brings a message, while a line with too
  // few fields or an unknown keyword is dropped silently. Blanks and tabs around fields are
  // ignored, so the last line counts as v,4,5,6 and its X is 4 * 0.5 = 2.
  ASSERT_TRUE(Load("v,1,x,3\nv,1,2\nv,1,2e,3\nnothing,1,2,3\nv ,\t4 , 5,6\n"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"v,1,x,3"});
  const T3DModel& m = FModels.back();
  ASSERT_EQ(m.Vertices.size(), 16u);
  EXPECT_NEAR(Centre(0).Z, 0.5, 1e-5);  // "2e" counts as 1.0
  EXPECT_NEAR(Centre(1).X, 2, 1e-5);
}

// A box a reader shows waits for the person; the time the load reports is the reading alone.
TEST_F(CsvFile, LoadTimeLeavesOutTheWaitOfAReadersBox) {
  class TWaitingUi : public TScriptedUiServices {
   public:
    explicit TWaitingUi(TFakeClock& aClock) : FClock(aClock) {}
    void ShowMessageCentred(const std::string& aMsg) override {
      // The wait lasts until this function returns, so the 30000 ms that pass on the next line
      // fall inside it and must be left out of the reported time.
      TPersonWait wait;
      FClock.Advance(30000);
      TScriptedUiServices::ShowMessageCentred(aMsg);
    }

   private:
    TFakeClock& FClock;
  };
  TFakeClock clock;
  TClock* previousClock = SetClock(&clock);
  TWaitingUi ui(clock);
  SetUiServices(&ui);
  bool started = false;
  OpglModelLoader->FOnProgress = [&](void*, const std::string&, const std::string&, const std::string&, uint8_t,
                                     uint8_t) {
    // Only the first progress report moves the clock, so the reading costs exactly 2000 ms however
    // many reports follow.
    if (!started) clock.Advance(2000);  // the reading
    started = true;
  };
  std::vector<int32_t> times;
  OpglModelLoader->FOnProgressEnd = [&](void*, const std::string&, int32_t aMs) { times.push_back(aMs); };
  const bool ok = Load("v,1,2,3\nv,1,x,3\n");
  OpglModelLoader->FOnProgress = nullptr;
  OpglModelLoader->FOnProgressEnd = nullptr;
  // The local UI and clock are taken out of use before they go out of scope. The recorded calls
  // are still read from ui afterwards, which needs only the object itself.
  SetUiServices(&FUi);
  SetClock(previousClock);
  EXPECT_TRUE(ok);
  // Without a box there would be no wait to leave out, and the time check below would pass for
  // nothing.
  EXPECT_EQ(std::count_if(ui.Calls().begin(), ui.Calls().end(),
                          [](const TUiCall& c) { return c.Kind == TUiCallKind::ShowMessageCentred; }),
            1)
      << "the reader showed no box";
  EXPECT_EQ(times, std::vector<int32_t>{2000});
}

// The smallest X is 1000 * 0.5 less the radius, about 500, and Z lies near 2000 * 0.5 = 1000. A
// single stray vertex left at the origin would pull both minima down to 0. The counts follow from
// 200 points at 12 faces and 8 vertices each.
TEST_F(CsvFile, FarPointsKeepTheOriginOutOfTheBox) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "v," + std::to_string(1000 + i) + ",2000,10\n";
  ASSERT_TRUE(Load(text));
  const T3DModel& m = FModels.back();
  EXPECT_EQ(m.FaceNum, 2400u);
  EXPECT_EQ(m.VerticeNum, 1600u);
  float minx, miny, minz, maxx, maxy, maxz;
  OpglModelManager->GetModelMinMax(m, minx, miny, minz, maxx, maxy, maxz);
  EXPECT_GT(minx, 400);
  EXPECT_GT(minz, 900);
}

// A file without points brings no faces: nothing is appended.
TEST_F(CsvFile, EmptyFileIsRefused) {
  EXPECT_FALSE(Load(""));
  // Settings alone make no point, so this file is refused like the empty one, and the reader's own
  // two materials must not stay behind in the list.
  EXPECT_FALSE(Load("mtl\nscl,1,1,1\n"));
  EXPECT_TRUE(FModels.empty());
  EXPECT_TRUE(FMaterials.empty());
}

}  // namespace

// A reader that runs out of memory is told in the one wording every message uses, not in the
// exception's own text.
TEST(Door, AReadOutOfMemorySaysSoInTheCommonWords) {
  T3dModels models;
  TGLMaterials materials;
  // This makes the read fail as if memory had run out. The exception still reaches the caller, but
  // LastError must already hold the common wording by then. The loader is shared, so the field
  // goes back to 0 at once, or later loads would be affected too.
  OpglModelLoader->FailReadsForMemory = 1;
  EXPECT_THROW(OpglModelLoader->LoadFromFile(FixtureRoot() + "/stl/cube-binary.stl", models, materials),
               std::bad_alloc);
  OpglModelLoader->FailReadsForMemory = 0;
  EXPECT_EQ(OpglModelLoader->LastError(), "there is not enough memory for it");
  EXPECT_TRUE(models.empty());
}
