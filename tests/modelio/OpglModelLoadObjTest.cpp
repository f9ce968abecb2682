/*
 * Checks the OBJ and MTL reader and writer end to end. Reading tests write small texts into fresh
 * temporary folders, load them through OpglModelLoadObjAer and compare models, materials and
 * warning notes, which TLoaded carries for the simple cases. Saving tests build models in memory
 * with Tri or MaterialPerFace, save them, look at the written lines and read the file back, and
 * some also ask assimp. File axes (x, y, z) become scene axes (x, z, -y) on reading and turn back
 * on writing. The loader, texture manager and notes are shared objects, so tests clear or restore
 * what they change.
 */
#include "modelio/OpglModelLoadOBJA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/AssimpInfo.h"
#include "common/FixtureRoot.h"
#include "common/GlFixture.h"
#include "common/RowText.h"
#include "common/TestEnv.h"
#include "modelio/ModelFileSupport.h"
#include "modelio/ModelTestSupport.h"
#include "modelio/OpglModelLoad.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"
#include "scene/OpglMaterialDefine.h"
#include "scene/OpglTextureManage.h"

// Everything here is local to this file: other test files use the same row names.
namespace {

// The stream is a temporary that closes at the end of its statement, so the file is complete
// before the path is returned and calls can be nested as Load(Put(...)). Binary mode keeps "\r\n",
// zero bytes and control bytes exactly as the row gives them. A failed write is not reported here;
// it shows up as a failed load.
std::string Put(const std::string& aPath, const std::string& aText) {
  std::ofstream(aPath, std::ios::binary | std::ios::trunc) << aText;
  return aPath;
}

// The result of one read into empty lists. A face's MatID is an index into Materials of the same
// object, so the two lists must be kept and looked at together. Ok must be checked first, because
// a failed read leaves nothing to index.
struct TLoaded {
  bool Ok = false;
  T3dModels Models;
  TGLMaterials Materials;
};

// Reads a file into empty lists.
TLoaded Load(const std::string& aPath) {
  TLoaded r;
  // Both lists start empty, so entry 0 of Materials is the reader's built-in grey and the first
  // material of a file is entry 1. Tests that need a scene with contents already in it call
  // LoadFromFile themselves.
  r.Ok = OpglModelLoadObjAer->LoadFromFile(aPath, r.Models, r.Materials);
  return r;
}

// Writes the OBJ text (and an MTL text under aMtlName) into a fresh folder and reads it.
TLoaded LoadText(const std::string& aObj, const std::string& aMtl = {}, const std::string& aMtlName = "m.mtl") {
  const std::string dir = MakeTempDir("obj") + "/";
  // Without an MTL text no material file is created. The OBJ itself is named "model.obj" in every
  // case, and the group rows below depend on that, since faces outside any group or object go to a
  // model named "model".
  if (!aMtl.empty()) Put(dir + aMtlName, aMtl);
  return Load(Put(dir + "model.obj", aObj));
}

::testing::AssertionResult PointIs(const T3dPoint& p, float x, float y, float z, float aTolerance = 1e-6f) {
  // The tolerance is absolute and applies to each component by itself. A component that is not a
  // number fails the test, because every comparison with it is false and the assertion is then
  // reported as a failure with both points.
  if (std::fabs(p.X - x) <= aTolerance && std::fabs(p.Y - y) <= aTolerance && std::fabs(p.Z - z) <= aTolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << p.X << ", " << p.Y << ", " << p.Z << ") is not (" << x << ", " << y
                                       << ", " << z << ")";
}

// Six different points of the plane z = 0, numbered 1 to 6 in the file. As no two are alike, the
// position of a model vertex tells which file number was picked. They stand in ring order, so the
// first three to six of them can serve as one polygon.
std::string SixVertices() { return "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv -1 1 0\nv -1 0 0\n"; }

// Collects the vertex indices only, one triple per triangle in the order of the model's faces.
// Normal and texture indices are left out, so tests about those look at the face itself.
std::vector<std::vector<uint32_t>> Corners(const T3DModel& m) {
  std::vector<std::vector<uint32_t>> out;
  for (const TTriangle& f : m.Faces) out.push_back({f.V1, f.V2, f.V3});
  return out;
}

// ---- reading ----

TEST(LoadObj, PointsTurnIntoSceneAxesAndKeepTheFilesNumbering) {
  const TLoaded r = LoadText("g a\nv 1 2 3\nv 0 0 0\nv 4 5 6\nv 1 0 0\nf 1 2 3\nf 3 4 1\n");
  ASSERT_TRUE(r.Ok);
  ASSERT_EQ(r.Models.size(), 1u);
  const T3DModel& m = r.Models[0];
  ASSERT_EQ(m.Vertices.size(), 4u);
  // The second file coordinate ends up negated in third place: "v 4 5 6" becomes (4, 6, -5). The
  // origin and a point on the X axis are included because the turn leaves them where they are.
  EXPECT_TRUE(PointIs(m.Vertices[0], 1, 3, -2));
  EXPECT_TRUE(PointIs(m.Vertices[1], 0, 0, 0));
  EXPECT_TRUE(PointIs(m.Vertices[2], 4, 6, -5));
  EXPECT_TRUE(PointIs(m.Vertices[3], 1, 0, 0));
  EXPECT_EQ(Corners(m), (std::vector<std::vector<uint32_t>>{{0, 1, 2}, {2, 3, 0}}));
  // The counts are stored beside the lists and must agree with their sizes, so they are checked
  // separately from the vectors.
  EXPECT_EQ(m.VerticeNum, 4u);
  EXPECT_EQ(m.FaceNum, 2u);
}

// Decimal numbers in their forms, each the float its text names, rounded once; one too small for a
// float is zero of its sign. (A word that is no number damages its line: OpglModelLoadObjLineTest.)
TEST(LoadObj, CoordinateWords) {
  const std::vector<std::pair<const char*, float>> words = {
      {"+2.5", 2.5f},
      {"-.5", -0.5f},
      {"7.", 7},
      {"1E2", 100},
      {"3.4028235e+38", std::numeric_limits<float>::max()},
      // Through a double this would round twice and miss by one step.
      {"7.038531e-26", 7.03853069e-26f},
      {"1e-400", 0},
      {"-1e-400", -0.0f}};
  std::string text = "g a\n";
  // The word under test is the file's third coordinate, which becomes the scene's Y without a
  // change of sign. In second place it would be negated on reading, and the check of the sign of
  // zero below would see the opposite sign.
  for (const auto& w : words) text += std::string("v 0 0 ") + w.first + "\n";
  text += "f 1 2 3";
  // A model keeps only the vertices its faces use, so the face has to name all eight points.
  // Naming them in rising order also keeps model vertex i equal to word i, which the comparison
  // loop relies on.
  for (std::size_t i = 4; i <= words.size(); ++i) text += " " + std::to_string(i);
  const TLoaded r = LoadText(text + "\n");
  ASSERT_TRUE(r.Ok);
  ASSERT_EQ(r.Models[0].Vertices.size(), words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(r.Models[0].Vertices[i].Y, words[i].second) << words[i].first;
    // Zero and minus zero compare equal, so the value check alone would let "-1e-400" come back as
    // plain zero. The sign bit tells them apart.
    EXPECT_EQ(std::signbit(r.Models[0].Vertices[i].Y), std::signbit(words[i].second)) << words[i].first;
  }
}

// One face line and what must come of it. The corners text is put behind "f " as it stands,
// triangles holds indices into the model's own vertex list, and picks holds file numbers, so the
// two count from different starts.
struct FanRow {
  const char* name;
  const char* corners;
  std::vector<std::vector<uint32_t>> triangles;
  std::vector<int> picks;  // the file vertex (from 1) behind each model vertex, in the model's order
};
// Googletest finds this function by the argument's type and uses it to describe the row, so a
// failing test shows the row's name and not a dump of its fields. The other row types have one for
// the same reason.
void PrintTo(const FanRow& r, std::ostream* os) { *os << r.name; }
class LoadObjFan : public ::testing::TestWithParam<FanRow> {};

// The model keeps only the vertices it uses, renumbered from 0, so the corners alone do not show which
// file vertex a number picked: the positions do.
TEST_P(LoadObjFan, FaceGivesItsTriangles) {
  const TLoaded r = LoadText("g a\n" + SixVertices() + "f " + GetParam().corners + "\n");
  ASSERT_TRUE(r.Ok);
  ASSERT_EQ(r.Models.size(), 1u);
  const T3DModel& m = r.Models[0];
  EXPECT_EQ(Corners(m), GetParam().triangles);
  EXPECT_EQ(m.FaceNum, GetParam().triangles.size());
  // SixVertices() in file axes (x, y); the scene's are (x, z, -y).
  const float file[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  ASSERT_EQ(m.Vertices.size(), GetParam().picks.size());
  for (std::size_t i = 0; i < m.Vertices.size(); ++i) {
    // Picks count from 1 as OBJ numbers do, while the table counts from 0. The table is in file
    // axes, hence the expected point (x, 0, -y): file vertex 3 at (1, 1) must be found at (1, 0,
    // -1).
    const float* v = file[GetParam().picks[i] - 1];
    EXPECT_TRUE(PointIs(m.Vertices[i], v[0], 0, -v[1])) << "model vertex " << i;
  }
}

// Used vertices are renumbered in rising file order, not in order of use. With six points "-1 -4
// -6" means 6, 3 and 1; the model holds 1, 3, 6, so the corners are 2, 1, 0. A quad is cut as (0,
// 1, 2) and (2, 3, 0), while longer polygons fan out from the first corner as (0, i, i + 1). The
// last argument makes each row's name part of the test name, so names may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, LoadObjFan,
    ::testing::Values(FanRow{"Triangle", "1 2 3", {{0, 1, 2}}, {1, 2, 3}},
                      FanRow{"Quad", "1 2 3 4", {{0, 1, 2}, {2, 3, 0}}, {1, 2, 3, 4}},
                      FanRow{"Pentagon", "1 2 3 4 5", {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}, {1, 2, 3, 4, 5}},
                      FanRow{
                          "Hexagon", "1 2 3 4 5 6", {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}, {1, 2, 3, 4, 5, 6}},
                      // Negative numbers count back from the last vertex read: -1 is the sixth.
                      FanRow{"RelativeNumbers", "-6 -5 -4 -3", {{0, 1, 2}, {2, 3, 0}}, {1, 2, 3, 4}},
                      FanRow{"RelativeNumbersOutOfOrder", "-1 -4 -6", {{2, 1, 0}}, {1, 3, 6}},
                      FanRow{"AbsoluteAndRelativeMixed", "2 -1 -3", {{0, 2, 1}}, {2, 4, 6}},
                      // A '+' before a number, as some writers put one, is taken.
                      FanRow{"PlusSigns", "+1 +2/ +3//", {{0, 1, 2}}, {1, 2, 3}},
                      FanRow{"PlusSignsOutOfOrder", "+6 +4 +5", {{2, 0, 1}}, {4, 5, 6}},
                      FanRow{"TrailingComment", "1 2 3 # a comment", {{0, 1, 2}}, {1, 2, 3}},
                      FanRow{"TabsAndBlankRuns", "1\t 2 \t\t3  ", {{0, 1, 2}}, {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// A corner is vertex/texture/normal, and an empty middle field must not let the normal number
// slide into the texture's place. Three unused normals stand before the used ones, so a mistaken
// number would pick a visibly different direction. In the second text the texture numbers run 2,
// 1, 2, out of step with the vertices, so a mix-up of the two fields shows as well.
TEST(LoadObj, CornerFieldsKeepTheirPlaces) {
  const TLoaded r = LoadText(
      "g a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvn 1 0 0\nvn 0 1 0\nvn 0 0 1\nvn 1 2 3\nvn 4 5 6\n"
      "vn 7 8 9\nf 1//4 2//5 3//6\n");
  ASSERT_TRUE(r.Ok);
  const T3DModel& m = r.Models[0];
  const TTriangle& f = m.Faces[0];
  EXPECT_EQ(Corners(m)[0], (std::vector<uint32_t>{0, 1, 2}));
  // The face has no texture numbers, so its three texture indices stay zero. They are unsigned, so
  // their sum can be zero only when each of them is, short of a wrap-around.
  EXPECT_EQ(f.T1 + f.T2 + f.T3, 0u);
  EXPECT_TRUE(m.TextureCoords.empty());
  // Only the normals the face uses stay, in the order of their first use.
  ASSERT_EQ(m.Normals.size(), 3u);
  EXPECT_EQ(f.N1, 0u);
  EXPECT_EQ(f.N3, 2u);
  EXPECT_TRUE(PointIs(m.Normals[f.N1], 1, 3, -2));
  EXPECT_TRUE(PointIs(m.Normals[f.N3], 7, 9, -8));

  const TLoaded t = LoadText("g a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.25\nvt 1 1\nf 1/2 2/1 3/2\n");
  ASSERT_TRUE(t.Ok);
  const T3DModel& tm = t.Models[0];
  ASSERT_EQ(tm.TextureCoords.size(), 2u);
  // The coordinate is looked up through the face's index, so the test does not fix the order in
  // which the model stores its texture coordinates.
  EXPECT_FLOAT_EQ(tm.TextureCoords[tm.Faces[0].T2].tS, 0.5f);
  EXPECT_FLOAT_EQ(tm.TextureCoords[tm.Faces[0].T2].tT, 0.25f);
  EXPECT_FLOAT_EQ(tm.TextureCoords[tm.Faces[0].T1].tS, 1.0f);
}

TEST(LoadObj, KeywordsInAnyCaseTabsLeadingBlanksAndCarriageReturns) {
  const TLoaded r = LoadText("G\tpart\r\nV\t1\t2\t3\r\n  v 4 5 6\r\n\tv 7 8 9 1.0\r\nvT 0 1\r\nF 1/1 2/1 3/1\r\n");
  ASSERT_TRUE(r.Ok);
  ASSERT_EQ(r.Models.size(), 1u);
  EXPECT_EQ(r.Models[0].Name, "part");
  ASSERT_EQ(r.Models[0].Vertices.size(), 3u);
  // The line "v 7 8 9 1.0" has a fourth number. It is accepted and leaves the point unchanged: (7,
  // 8, 9) turns to (7, 9, -8) as without it.
  EXPECT_TRUE(PointIs(r.Models[0].Vertices[2], 7, 9, -8));
  EXPECT_EQ(r.Models[0].TextureCoords.size(), 1u);
}

TEST(LoadObj, GroupsBecomeModelsHoldingOnlyTheirOwnElements) {
  // The vertices stand before the first group line and belong to the whole file; what a model gets
  // is decided by its faces. Group b uses file vertices 3, 4 and 5, which become its own 0, 1 and
  // 2. Its last one, (6, 5, 5) in the file, must therefore be at (6, 5, -5).
  const TLoaded r = LoadText(
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 5 5\nv 6 5 5\n"
      "g a\nf 1 2 3\ng b\nf 3 4 5\n");
  ASSERT_TRUE(r.Ok);
  ASSERT_EQ(r.Models.size(), 2u);
  EXPECT_EQ(r.Models[0].Name, "a");
  EXPECT_EQ(r.Models[1].Name, "b");
  ASSERT_EQ(r.Models[0].Vertices.size(), 3u);
  ASSERT_EQ(r.Models[1].Vertices.size(), 3u);
  // File vertex 3 is used by both groups: each model has its own copy.
  EXPECT_TRUE(PointIs(r.Models[0].Vertices[2], 0, 0, -1));
  EXPECT_TRUE(PointIs(r.Models[1].Vertices[0], 0, 0, -1));
  EXPECT_TRUE(PointIs(r.Models[1].Vertices[2], 6, 5, -5));
  EXPECT_EQ(Corners(r.Models[1])[0], (std::vector<uint32_t>{0, 1, 2}));
}

// The lists models and faces run in parallel: entry i of faces is the number of triangles in the
// model named by entry i of models. A quad counts as two triangles.
struct GroupRow {
  const char* name;
  std::string text;
  std::vector<std::string> models;
  std::vector<std::size_t> faces;
};
void PrintTo(const GroupRow& r, std::ostream* os) { *os << r.name; }
class LoadObjGroups : public ::testing::TestWithParam<GroupRow> {};

// The file is "model.obj", so a group named after the file is "model".
TEST_P(LoadObjGroups, FacesGoToTheseModels) {
  const TLoaded r = LoadText(SixVertices() + GetParam().text);
  ASSERT_TRUE(r.Ok);
  std::vector<std::string> names;
  std::vector<std::size_t> faces;
  for (const T3DModel& m : r.Models) {
    names.push_back(m.Name);
    faces.push_back(m.Faces.size());
  }
  EXPECT_EQ(names, GetParam().models);
  EXPECT_EQ(faces, GetParam().faces);
}

// The rows fix when a line starts a new model. An "o" line does so only while no "g" line has
// come; inside a group it changes nothing. A group that gets no faces gives its model to the next
// group, so "g x", "g y" leaves only y, yet a group behind the last face remains as an empty
// model. A "g" line without a name gives "default", and blanks around a name are dropped while
// those inside it stay.
INSTANTIATE_TEST_SUITE_P(
    Rows, LoadObjGroups,
    ::testing::Values(
        GroupRow{"NoGroupLines", "f 1 2 3\nf 1 3 4\n", {"model"}, {2}},
        GroupRow{"OneObjectLine", "o Cube\ns off\nf 1 2 3 4\n", {"Cube"}, {2}},
        GroupRow{"ObjectLinesWithoutGroups", "o A\nf 1 2 3\no B B\nf 4 5 6\nf 4 5 6\n", {"A", "B B"}, {1, 2}},
        GroupRow{"FacesBeforeTheFirstGroup", "f 1 2 3\ng a\nf 4 5 6\n", {"model", "a"}, {1, 1}},
        GroupRow{"ObjectNamesFacesBeforeTheFirstGroup", "o Thing\nf 1 2 3\ng a\nf 4 5 6\n", {"Thing", "a"}, {1, 1}},
        GroupRow{"ObjectInsideAGroupIsNoBoundary", "g a\nf 1 2 3\no Other\nf 4 5 6\n", {"a"}, {2}},
        GroupRow{"GroupWithoutFacesHandsOnItsModel", "g x\ng y\nf 1 2 3\n", {"y"}, {1}},
        GroupRow{"GroupAfterTheLastFaceGivesAnEmptyModel", "g a\nf 1 2 3\ng z\n", {"a", "z"}, {1, 0}},
        GroupRow{"GroupWithoutName", "g\nf 1 2 3\n", {"default"}, {1}},
        GroupRow{"GroupNameIsTheRestOfTheLine", "g  left wing \nf 1 2 3\n", {"left wing"}, {1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadObj, MaterialsOfEveryNewmtlWithGrayFirst) {
  const std::string mtl =
      "# comment\nKa 0.3\nnewmtl A\nKd 1 0 0\nnewmtl B\n\tKd\t0 1 0\n  Ks 0.1 0.2 0.3\nillum 2\nNs 64\nd 0.5\n"
      "newmtl Red Plastic\nKd 0.9 0.1 0.1\n";
  // Five faces cover the ways to choose a material: none chosen yet, B by its exact name, an
  // unknown name, "RED PLASTIC" in another case, and A chosen just before a group line. With grey
  // at 0 and A, B and Red Plastic at 1, 2 and 3, the faces must get 0, 2, 0 and 3 in group a and 1
  // in group b.
  const TLoaded r = LoadText(
      "mtllib m.mtl\ng a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nusemtl B\nf 1 2 3\n"
      "usemtl nothing\nf 1 2 3\nusemtl RED PLASTIC\nf 1 2 3\nusemtl A\ng b\nf 1 2 3\n",
      mtl);
  ASSERT_TRUE(r.Ok);
  ASSERT_EQ(r.Materials.size(), 4u);
  EXPECT_EQ(r.Materials[0].mtName.str(), "GrayMaterial");
  EXPECT_EQ(r.Materials[1].mtName.str(), "A");
  EXPECT_EQ(r.Materials[2].mtName.str(), "B");
  EXPECT_EQ(r.Materials[3].mtName.str(), "Red Plastic");
  // Lines before the first "newmtl" write into the first material; one number is a grey.
  EXPECT_FLOAT_EQ(r.Materials[1].mtAmbient[1], 0.3f);
  const TGLMaterial& b = r.Materials[2];
  EXPECT_FLOAT_EQ(b.mtDiffuse[0], 0);
  EXPECT_FLOAT_EQ(b.mtDiffuse[1], 1);
  EXPECT_FLOAT_EQ(b.mtDiffuse[3], 1);
  EXPECT_FLOAT_EQ(b.mtSpecular[2], 0.3f);
  // The reader keeps emission in "illum" as hundredths: "illum 2" gives 0.02, the reverse of the
  // writer, which turns 0.5 into "illum 50". The fourth component stays 1.
  EXPECT_FLOAT_EQ(b.mtEmission[0], 0.02f);
  EXPECT_FLOAT_EQ(b.mtEmission[3], 1);
  // "Ns" is read as a share of 128, so 64 gives 0.5. The "d 0.5" line of the same material has no
  // effect on mtAlpha, which stays 1.
  EXPECT_FLOAT_EQ(b.mtShinePercent, 0.5f);
  EXPECT_FLOAT_EQ(b.mtAlpha, 1);
  const std::vector<int32_t> want = {0, 2, 0, 3};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(r.Models[0].Faces[i].MatID, want[i]) << "face " << i;
  // The current material carries over a group line.
  EXPECT_EQ(r.Models[1].Faces[0].MatID, 1);
}

TEST(LoadObj, MaterialFilesMissingSeveralOrNamedWithBlanks) {
  const std::string dir = MakeTempDir("mtllib") + "/";
  Put(dir + "a.mtl", "newmtl A\nKd 1 0 0\n");
  Put(dir + "B.MTL", "newmtl B\nKd 0 1 0\n");
  Put(dir + "my materials.mtl", "newmtl C\nKd 0 0 1\n");
  const std::string obj = Put(dir + "x.obj",
                              "mtllib a.mtl b.mtl missing.mtl\nmtllib my materials.mtl\nmtllib a.mtl\n"
                              "g a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl C\nf 1 2 3\nusemtl gone\nf 1 2 3\n");
  T3dModels models;
  TGLMaterials materials;
  // One "mtllib" line may hold several names, yet "my materials.mtl" must be found as one name
  // with a blank. "b.mtl" has to find the file B.MTL, the missing file is passed over, and a.mtl
  // named a second time must not add its material again. The list therefore has exactly four
  // entries.
  ASSERT_TRUE(OpglModelLoadObjAer->LoadFromFile(obj, models, materials));
  std::vector<std::string> names;
  for (const TGLMaterial& m : materials) names.push_back(m.mtName.str());
  EXPECT_EQ(names, (std::vector<std::string>{"GrayMaterial", "A", "B", "C"}));
  EXPECT_EQ(models[0].Faces[0].MatID, 3);
  EXPECT_EQ(models[0].Faces[1].MatID, 0);
}

// "usemtl" takes the material of exactly its name, the first where several have it; a name in another
// case only where none has it exactly.
TEST(LoadObj, UseMtlTakesTheMaterialOfItsExactName) {
  const TLoaded r = LoadText(
      "mtllib m.mtl\ng a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl twice\nf 1 2 3\nusemtl same\nf 1 2 3\n"
      "usemtl TWICE\nf 1 2 3\n",
      "newmtl Twice\nKd 1 0 0\nnewmtl twice\nKd 0 1 0\nnewmtl same\nnewmtl same\n");
  ASSERT_TRUE(r.Ok);
  ASSERT_EQ(r.Materials.size(), 5u);
  // The list is grey, Twice, twice, same, same, at 0 to 4. "twice" must pass over entry 1, which
  // differs in case, and take 2; "same" takes 3, the first of the two equal names; "TWICE" matches
  // none exactly and falls back to 1, the first that matches when case is ignored.
  EXPECT_EQ(r.Models[0].Faces[0].MatID, 2);
  EXPECT_EQ(r.Models[0].Faces[1].MatID, 3);
  EXPECT_EQ(r.Models[0].Faces[2].MatID, 1);
}

// Files saved before all materials went into one MTL file name one file per material: they still open.
TEST(LoadObj, OlderSavesWithAMaterialFileEachOpen) {
  const std::string dir = MakeTempDir("older") + "/";
  const std::string head = "# Wavefront Material MTL file\r\n#\r\n# Writer: TOpglModelLoadObjAer\r\n#\r\n";
  Put(dir + "a0.mtl", head + "newmtl Wood\r\n\tKd 0.60000 0.40000 0.20000\r\n\tillum 0\r\n\tNs 12.8000\r\n");
  Put(dir + "a1.mtl", head + "newmtl Stone\r\n\tKd 0.50000 0.50000 0.55000\r\n\tillum 0\r\n\tNs 12.8000\r\n");
  const TLoaded r = Load(Put(dir + "a.obj",
                             "# Wavefront OBJ file\r\nmtllib a0.mtl\r\nmtllib a1.mtl\r\n# Object Part\r\ng Part\r\n"
                             "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nusemtl Stone\r\nf 1 2 3\r\nusemtl Wood\r\nf 1 3 2\r\n"));
  ASSERT_TRUE(r.Ok);
  ASSERT_EQ(r.Models.size(), 1u);
  // The materials are found through the faces' MatID, so the test does not depend on the order in
  // which the two files fill the list. The first face uses the material of the second file and the
  // other way round, so a reader that kept only one file, or matched by order, would be noticed.
  const TGLMaterial& stone = r.Materials[r.Models[0].Faces[0].MatID];
  const TGLMaterial& wood = r.Materials[r.Models[0].Faces[1].MatID];
  EXPECT_EQ(stone.mtName.str(), "Stone");
  EXPECT_FLOAT_EQ(stone.mtDiffuse[2], 0.55f);
  EXPECT_EQ(wood.mtName.str(), "Wood");
  EXPECT_FLOAT_EQ(wood.mtDiffuse[0], 0.6f);
}

// The reader's built-in "GrayMaterial" serves faces that name no material of the files; a file's
// material of that name (in any case) stays the file's, with its values and name, and the built-in
// one gives way to the first free "GrayMaterial-<k>".
struct DefaultNameRow {
  const char* name;
  std::string mtl;
  const char* used;                 // the name "usemtl" gives
  std::vector<std::string> listed;  // every material read, the built-in one first
};
void PrintTo(const DefaultNameRow& r, std::ostream* os) { *os << r.name; }
class LoadObjDefaultName : public ::testing::TestWithParam<DefaultNameRow> {};

TEST_P(LoadObjDefaultName, FileMaterialKeepsItsValuesAndName) {
  const DefaultNameRow& row = GetParam();
  // The three faces stand for three states: before any "usemtl", on the file's own material, and
  // after a name that no material has. The first and third must land on entry 0 with the built-in
  // grey's colour, whatever entry 0 had to be called.
  const TLoaded r = LoadText(std::string("mtllib m.mtl\ng a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nusemtl ") + row.used +
                                 "\nf 1 2 3\nusemtl nothing\nf 1 2 3\n",
                             row.mtl);
  ASSERT_TRUE(r.Ok);
  std::vector<std::string> names;
  for (const TGLMaterial& m : r.Materials) names.push_back(m.mtName.str());
  EXPECT_EQ(names, row.listed);
  const TTriangles& f = r.Models[0].Faces;
  ASSERT_EQ(f.size(), 3u);
  const TGLMaterial& red = r.Materials[f[1].MatID];
  // Entry 1 is the first material of the file in each row. Comparing with the listed name, not
  // with the used one, shows that the file's spelling is kept even where "usemtl" wrote it in
  // another case.
  EXPECT_EQ(red.mtName.str(), row.listed[1]);
  EXPECT_FLOAT_EQ(red.mtDiffuse[0], 1);
  EXPECT_FLOAT_EQ(red.mtDiffuse[1], 0);
  // Before any "usemtl" and after one naming no material: the built-in grey.
  for (const std::size_t i : {0, 2}) {
    EXPECT_EQ(f[i].MatID, 0) << "face " << i;
    EXPECT_FLOAT_EQ(r.Materials[f[i].MatID].mtDiffuse[0], GrayMaterial.mtDiffuse[0]) << "face " << i;
  }
}

// The search for a free name ignores case. In the last row "GrayMaterial" is taken by the file and
// "GRAYMATERIAL-2" blocks the number 2, so the built-in material becomes "GrayMaterial-3" while
// both file materials keep their names.
INSTANTIATE_TEST_SUITE_P(
    Rows, LoadObjDefaultName,
    ::testing::Values(
        DefaultNameRow{"OtherName", "newmtl Red\nKd 1 0 0\n", "red", {"GrayMaterial", "Red"}},
        DefaultNameRow{
            "SameName", "newmtl GrayMaterial\nKd 1 0 0\n", "GrayMaterial", {"GrayMaterial-2", "GrayMaterial"}},
        DefaultNameRow{
            "OtherCase", "newmtl graymaterial\nKd 1 0 0\n", "GRAYMATERIAL", {"GrayMaterial-2", "graymaterial"}},
        DefaultNameRow{"NextNameTakenToo",
                       "newmtl GrayMaterial\nKd 1 0 0\nnewmtl GRAYMATERIAL-2\nKd 0 0 1\n",
                       "GrayMaterial",
                       {"GrayMaterial-3", "GrayMaterial", "GRAYMATERIAL-2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A fault of a material file never costs the model: it opens with the materials of the other files, and
// the warning names the file and the reason.
struct MtlFaultRow {
  // A damaged material file, its contents, and words that the warning must contain. The file's
  // name is part of the row because the warning has to repeat it, blanks included, as in "Wood
  // Grain.mtl".
  const char* name;
  const char* file;
  TRowText text;
  const char* reason;
};
void PrintTo(const MtlFaultRow& r, std::ostream* os) { *os << r.name; }
class LoadObjMtlFault : public ::testing::TestWithParam<MtlFaultRow> {};

TEST_P(LoadObjMtlFault, ModelOpensAndTheWarningNamesTheMaterialFile) {
  const MtlFaultRow& row = GetParam();
  const std::string dir = MakeTempDir("mtlfault") + "/";
  // A good material file is named before the damaged one and once more after the face. That shows
  // the fault neither discards materials already read nor keeps the model from using them.
  Put(dir + "fine.mtl", "newmtl Fine\nKd 0 1 0\n");
  Put(dir + row.file, row.text());
  const std::string obj =
      Put(dir + "model.obj", std::string("mtllib fine.mtl\nmtllib ") + row.file +
                                 "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Fine\nf 1 2 3\nmtllib fine.mtl\n");
  // This scene already holds one model, so after a successful load there are two and the one read
  // is at index 1.
  TKeepScene scene;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile(obj, scene.Models, scene.Materials)) << OpglModelLoader->LastError();
  const std::string& warning = OpglModelLoader->LastWarning();
  // A file cut inside its only material gave none; one of too many materials gave its first.
  EXPECT_TRUE(warning.starts_with(std::string("its material file ") + row.file +
                                  (std::string(row.name) == "TooManyMaterials"
                                       ? " was read only up to a fault (65534 materials taken): "
                                       : " cannot be read: ")))
      << warning;
  EXPECT_NE(warning.find(row.reason), std::string::npos) << warning;
  EXPECT_EQ(warning.find(';'), std::string::npos) << "said once: " << warning;
  ASSERT_EQ(scene.Models.size(), 2u);
  // MatID counts in the joined list of the scene, old materials included, so it is used on
  // scene.Materials directly. The checked access turns a wrong number into an exception instead of
  // a read outside the list.
  const TGLMaterial& fine = scene.Materials.at(static_cast<std::size_t>(scene.Models[1].Faces.at(0).MatID));
  EXPECT_EQ(fine.mtName.str(), "Fine");
  EXPECT_FLOAT_EQ(fine.mtDiffuse[1], 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, LoadObjMtlFault,
                         ::testing::Values(MtlFaultRow{"CutUtf16", "Wood Grain.mtl",
                                                       [] {
                                                         // The two bytes mark the text as UTF-16 with the low
                                                         // byte first, and each character after them gets a
                                                         // zero high byte. The single "!" added at the end is
                                                         // only half a character, which is the fault this row
                                                         // needs.
                                                         std::string t = "\xFF\xFE";
                                                         for (const char c : std::string("newmtl Red\nKd 1 0 0\n"))
                                                           t += std::string{c, '\0'};
                                                         return t + "!";
                                                       }(),
                                                       "ends inside a character"},
                                           MtlFaultRow{"TooManyMaterials", "many.mtl",
                                                       [] {
                                                         std::string t;
                                                         // More materials than the limit named in the reason,
                                                         // all with the same name. The count has to stop the
                                                         // reading, whether or not names repeat.
                                                         for (int i = 0; i < 70000; ++i) t += "newmtl m\n";
                                                         return t;
                                                       },
                                                       "more than 65536 materials"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A material line that cannot be read is skipped: the rest of the file is read and the model opens.
struct MtlLineRow {
  // One line put into an otherwise good material file. The field read is the answer of
  // LoadMaterialFile, which is false for a damaged line although the other lines still take
  // effect. A null warning means the usual text follows from read; a row sets its own where the
  // line is readable but something else is reported.
  const char* name;
  const char* line;
  bool read;                      // what LoadMaterialFile answers
  const char* warning = nullptr;  // when not the damaged line's
};
void PrintTo(const MtlLineRow& r, std::ostream* os) { *os << r.name; }
class LoadObjMtlLine : public ::testing::TestWithParam<MtlLineRow> {};

TEST_P(LoadObjMtlLine, IsSkippedAndTheRestRead) {
  const std::string mtl = std::string("newmtl A\n") + GetParam().line + "\nKd 0 0.5 0\nnewmtl B\nKd 0 1 0\n";
  // The note is kept outside the loader's result, so it is emptied before the read to drop what an
  // earlier test left, and again after the check so that nothing passes on to the next.
  ClearReadWarningNote();
  const TLoaded r = LoadText("mtllib m.mtl\ng a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl B\nf 1 2 3\n", mtl);
  ASSERT_TRUE(r.Ok);
  // The row's own warning comes first, then no warning for a readable line, then the text for one
  // damaged line. The empty string matters: a line the reader may ignore must not be reported at
  // all.
  EXPECT_EQ(ReadWarningNote(), GetParam().warning != nullptr ? GetParam().warning
                               : GetParam().read             ? ""
                                                 : "its material file m.mtl has 1 damaged line (at line 2)");
  ClearReadWarningNote();
  ASSERT_EQ(r.Materials.size(), 3u);
  EXPECT_FLOAT_EQ(r.Materials[1].mtDiffuse[1], 0.5f);
  EXPECT_EQ(r.Models[0].Faces[0].MatID, 2);

  TGLMaterials materials;
  // Read by itself, a material file brings no built-in grey, so the list has two entries and B is
  // at index 1. In the model read above, the same B is at index 2 behind the grey.
  EXPECT_EQ(OpglModelLoadObjAer->LoadMaterialFile(Put(MakeTempDir("mtlline") + "/l.mtl", mtl), materials),
            GetParam().read);
  ASSERT_EQ(materials.size(), 2u);
  EXPECT_EQ(materials[1].mtName.str(), "B");
  EXPECT_FLOAT_EQ(materials[1].mtDiffuse[1], 1);
}

// Only lines the reader uses can be damaged: "d" is not read, so a control byte behind it does no
// harm, while the same byte behind "Kd" or "map_Kd" does. A number too large for a float damages
// its line, but not as an option of a map, where the picture's name is still found. The literal
// "Ns\x0c" is split from "12" because a hex escape takes every hex digit that follows and would
// swallow them.
INSTANTIATE_TEST_SUITE_P(Rows, LoadObjMtlLine,
                         ::testing::Values(MtlLineRow{"ColourWord", "Ka red", false},
                                           MtlLineRow{"ColourWordGluedToANumber", "Kd 1 0 0x", false},
                                           MtlLineRow{"ColourWithoutNumber", "Ks", false},
                                           MtlLineRow{"IllumWithoutNumber", "illum # none", false},
                                           MtlLineRow{"ColourAndAComment", "Ka 0.5 # grey", true},
                                           MtlLineRow{"IllumBeyondFloat",
                                                      "illum 1"
                                                      "000000000000000000000000000000000000000000000",
                                                      false},
                                           MtlLineRow{"ColourBeyondFloat",
                                                      "Ks 0 1"
                                                      "000000000000000000000000000000000000000000000 0",
                                                      false},
                                           MtlLineRow{"ShineBeyondFloat",
                                                      "Ns 9"
                                                      "000000000000000000000000000000000000000000000.5",
                                                      false},
                                           MtlLineRow{"MapOptionBeyondFloat",
                                                      "map_Kd -o 1"
                                                      "000000000000000000000000000000000000000000 x.png",
                                                      true,
                                                      "1 picture its materials name was not found (\"x.png\", in "
                                                      "m.mtl at line 2)"},
                                           MtlLineRow{"MapWithoutName", "map_Kd -clamp on", false},
                                           // A control byte glued to a keyword damages its line.
                                           MtlLineRow{"DiffuseKeywordWithAControlByte", "Kd\x01 1 0 0", false},
                                           MtlLineRow{"ShineKeywordWithAFormFeed",
                                                      "Ns\x0c"
                                                      "12",
                                                      false},
                                           MtlLineRow{"MapKeywordWithAControlByte", "map_Kd\x01 x.png", false},
                                           MtlLineRow{"ControlByteBeforeAKeyword", "\x01Ka 1 0 0", false},
                                           MtlLineRow{"UnreadKeywordWithAControlByte", "d\x01 0.5", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoadObj, NormalsFromTheFileOrSmooth) {
  // All four points lie in the plane z = 0 and the faces run the same way round, so each smooth
  // normal is +Z in the file and +Y in the scene. If one triangle ran the other way, the normals
  // at shared vertices would cancel out.
  const std::string points = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvn 0 0 1\n";
  const TLoaded r = LoadText(points +
                             "g file\nf 1//1 2//1 3//1\ng none\nf 1 2 3\nf 2 4 3\ng refless\nf 1/ 2 3\n"
                             "g mixed\nf 1//1 2//1 3//1\nf 2 4 3\n");
  ASSERT_TRUE(r.Ok);
  ASSERT_EQ(r.Models.size(), 4u);
  const T3DModel& file = r.Models[0];
  ASSERT_EQ(file.Normals.size(), 1u);
  EXPECT_TRUE(PointIs(file.Normals[0], 0, 1, 0));
  // No normal numbers: one smooth normal per vertex (N = V); the plane z = 0 of the file faces +Y here.
  for (const T3DModel* m : {&r.Models[1], &r.Models[2]}) {
    SCOPED_TRACE(m->Name);
    ASSERT_EQ(m->Normals.size(), m->Vertices.size());
    // Smooth normals are stored one per vertex in the same order, so the normal index equals the
    // vertex index. The group refless shows that a corner written "1/", with an empty field,
    // counts as one without a normal.
    for (const TTriangle& f : m->Faces) EXPECT_EQ(f.N2, f.V2);
    EXPECT_TRUE(PointIs(m->Normals[0], 0, 1, 0, 1e-5f));
  }
  // Mixed: the file's normal first, then the smooth ones behind it for the faces without numbers.
  const T3DModel& mixed = r.Models[3];
  ASSERT_EQ(mixed.Normals.size(), 1u + mixed.Vertices.size());
  EXPECT_EQ(mixed.Faces[0].N3, 0u);
  // The smooth normals follow the file's normals, so their indices are shifted by the number of
  // those. With one file normal, vertex V has its smooth normal at 1 + V, and four vertices make
  // five normals in all.
  EXPECT_EQ(mixed.Faces[1].N1, 1u + mixed.Faces[1].V1);
  EXPECT_TRUE(PointIs(mixed.Normals[mixed.Faces[1].N2], 0, 1, 0, 1e-5f));
  EXPECT_EQ(mixed.NormalNum, mixed.Normals.size());
}

TEST(LoadObj, AppendsBehindTheSceneClearingItsMarks) {
  // The scene starts with one selected model and two materials, and the file repeats a name of
  // each kind. This way one read shows the clearing of the selection, the renaming of both and the
  // shift of the material numbers.
  T3dModels models(1);
  models[0].Name = "a";
  models[0].Vertices.resize(1);
  models[0].ModelStates = TObjStates{osSelected};
  TGLMaterials materials(2);
  OpglMaterialManager->InitialGLMaterial(materials[0]);
  OpglMaterialManager->InitialGLMaterial(materials[1]);
  materials[1].mtName = "Other";
  const std::string dir = MakeTempDir("append") + "/";
  Put(dir + "m.mtl", "newmtl Other\nKd 1 1 0\n");
  const std::string obj = Put(dir + "x.obj", "mtllib m.mtl\ng a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Other\nf 1 2 3\n");
  ASSERT_TRUE(OpglModelLoadObjAer->LoadFromFile(obj, models, materials));
  EXPECT_TRUE(models[0].ModelStates.Empty());
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0].Name, "a");
  EXPECT_NE(models[1].Name, "a");  // a repeated name is renamed
  // Two old materials are followed by the built-in grey at 2 and the file's "Other" at 3. The
  // file's material number 1 is thus shifted by the two that were there, which is why the face
  // must have MatID 3.
  ASSERT_EQ(materials.size(), 4u);
  EXPECT_EQ(models[1].Faces[0].MatID, 3);
  EXPECT_FLOAT_EQ(materials[3].mtDiffuse[2], 0);
  EXPECT_NE(materials[3].mtName.str(), "Other");
}

TEST(LoadObj, MissingFileChangesNothing) {
  T3dModels models(1);
  models[0].Vertices.resize(1);
  models[0].ModelStates = TObjStates{osSelected};
  TGLMaterials materials;
  EXPECT_FALSE(OpglModelLoadObjAer->LoadFromFile(MakeTempDir("none") + "/absent.obj", models, materials));
  // A file that cannot be opened fails before the selection is touched. This differs from a file
  // that opens and proves faulty: there the lists stay but the marks are cleared, as the
  // LoadObjHostile rows expect.
  EXPECT_FALSE(models[0].ModelStates.Empty());
}

// A failure on the way (here raised by the progress report) is worded for the user: our own errors
// keep their words, running out of memory and anything else are worded as everywhere else.
TEST(LoadObj, AFailureOnTheWayIsWordedForTheUser) {
  const struct {
    const char* Name;
    void (*Raise)();
    const char* Reason;
  } rows[] = {
      {"Memory", [] { throw std::bad_alloc(); }, "there is not enough memory for it"},
      {"OwnError", [] { throw EStreamError("it could not be read to its end"); }, "it could not be read to its end"},
      {"OtherError", [] { throw std::runtime_error("vector::_M_range_check"); },
       "it stopped on an unexpected error (vector::_M_range_check)"},
      {"NotAnException", [] { throw 7; }, "it stopped on an unexpected error"},
  };
  const std::string file = Put(MakeTempDir("raise") + "/r.obj", "g a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  // The loader object is shared by all tests, so its progress handler is saved here and put back
  // after the loop. Only EXPECT checks are used in the loop, because an ASSERT would leave the
  // function early and keep a handler that refers to a row no longer there.
  const TProgressEvent kept = OpglModelLoadObjAer->FOnProgress;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    OpglModelLoadObjAer->FOnProgress = [&row](void*, const std::string&, const std::string&, const std::string&,
                                              uint8_t, uint8_t) { row.Raise(); };
    TKeepScene scene;
    ClearReadFailureNote();
    // Starts as true so that the check for a failed read cannot pass by accident: if the call
    // threw, nothing would be assigned and the check would report it.
    bool read = true;
    EXPECT_NO_THROW(read = OpglModelLoadObjAer->LoadFromFile(file, scene.Models, scene.Materials));
    EXPECT_FALSE(read);
    EXPECT_EQ(ReadFailureNote(), row.Reason);
    EXPECT_TRUE(scene.Untouched());
  }
  OpglModelLoadObjAer->FOnProgress = kept;
}

// ---- hostile input: every row fails and leaves the caller's lists as they were, marks cleared ----
struct HostileRow {
  // A text that must not be read as a model. Each row keeps its fault as the only one, so a
  // failure points at one rule of the reader.
  const char* name;
  TRowText text;
};
void PrintTo(const HostileRow& r, std::ostream* os) { *os << r.name; }
class LoadObjHostile : public ::testing::TestWithParam<HostileRow> {};

// Three vertices, one texture coordinate and one normal, without any face. A row adds its own face
// line, and the counts make the limits easy to see: vertex 4 or -4 is the first number outside.
std::string Triangle() { return "g a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n"; }

TEST_P(LoadObjHostile, FailsAndLeavesTheSceneAsItWas) {
  T3dModels models(1);
  models[0].Name = "Keep";
  models[0].Vertices.resize(1);
  models[0].ModelStates = TObjStates{osSelected};
  TGLMaterials materials(1);
  OpglMaterialManager->InitialGLMaterial(materials[0]);
  materials[0].mtName = "Keep";
  const std::string dir = MakeTempDir("hostile") + "/";
  Put(dir + "m.mtl", "newmtl Fine\nmap_Kd absent.png\n");
  EXPECT_FALSE(OpglModelLoadObjAer->LoadFromFile(Put(dir + "h.obj", GetParam().text()), models, materials));
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0].Name, "Keep");
  // The selection is cleared once the file has been opened, even though the read then fails; names
  // and counts of the caller's lists stay. Material "Keep" stays the only one, so nothing read
  // before the fault is left behind.
  EXPECT_TRUE(models[0].ModelStates.Empty());
  ASSERT_EQ(materials.size(), 1u);
  EXPECT_EQ(materials[0].mtName.str(), "Keep");
}

// Some rows fail only if the reader is exact. 4294967297 is 2^32 + 1, so a number cut to 32 bits
// would become the valid vertex 1. "f 1 2" lines give no triangle, and a file without any triangle
// or group is refused. A bad face in the third group costs the two good groups before it, and an
// unreadable face keyword fails the whole file, unlike a damaged material line.
std::vector<HostileRow> HostileRows() {
  return {
      {"EmptyFile", ""},
      {"NoFacesNoGroups", "v 1 2 3\nv 4 5 6\n# nothing else\n"},
      {"BinaryBytes",
       [] {
         // The bytes contain zeros, so the length must come from the array; a string made from the
         // pointer alone would end at the first byte and be empty. One is taken off for the
         // terminating zero of the literal.
         const char bytes[] = "\x00\x01\xff\xfe PK\x03\x04 \x7f\n\x80\x90";
         return std::string(bytes, sizeof bytes - 1);
       }()},
      {"IndexZero", Triangle() + "f 0 1 2\n"},
      {"TextureIndexZero", Triangle() + "f 1/0 2/1 3/1\n"},
      {"NormalIndexZero", Triangle() + "f 1//0 2//1 3//1\n"},
      {"VertexBeyondTheCount", Triangle() + "f 1 2 4\n"},
      {"RelativeBeforeTheFirst", Triangle() + "f -4 -1 -2\n"},
      {"NotAnInteger", Triangle() + "f 1.5 2 3\n"},
      {"Letters", Triangle() + "f a b c\n"},
      {"SignOnly", Triangle() + "f - 2 3\n"},
      {"HugeNumber", Triangle() + "f 1 2 99999999999999999999999999999999\n"},
      {"Beyond32Bits", Triangle() + "f 1 2 4294967297\n"},
      {"FourFields", Triangle() + "f 1/1/1/1 2 3\n"},
      {"NoVertexField", Triangle() + "f /1 2 3\n"},
      {"CoordinateBeyondFloatUsed", Triangle() + "v 1" + std::string(60, '0') + " 0 0\nf 1 2 4\n"},
      {"MegabyteFaceLineBeyondTheCount",
       [] {
         // The only wrong corner comes last, behind 300000 good ones, so the reader has worked
         // through the whole line before it finds the fault and must still undo everything.
         std::string s = Triangle() + "f 1 2";
         for (int i = 0; i < 300000; ++i) s += " 3";
         return s + " 4\n";
       }},
      {"BadFaceAfterGoodGroups", Triangle() + "f 1 2 3\ng b\nf 1 2 3\ng c\nf 3 2 7\n"},
      {"EdgesAlone", Triangle() + "f 1 2\nf 2 3\n"},
      {"FaceKeywordWithAControlByte", Triangle() + "f 1 2 3\nf\x01 1 2 3\n"},
  };
}

INSTANTIATE_TEST_SUITE_P(Rows, LoadObjHostile, ::testing::ValuesIn(HostileRows()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoadObj, LongLinesRead) {
  std::string degenerate = "f";
  // A single face line of 750000 corners that keep naming the same three vertices. A polygon of n
  // corners gives n - 2 triangles, here 749998, and many of them have no area; they are counted
  // all the same, so the reader does not drop them.
  for (int i = 0; i < 250000; ++i) degenerate += " 1 2 3";
  // The long run of sevens is the fourth number of the vertex, not its third coordinate. It is far
  // beyond a float's range, yet the point must still be read as (0, 1, 0) of the file, which is
  // (0, 0, -1) in the scene.
  const TLoaded r = LoadText("#" + std::string(1 << 20, 'c') + "\ng " + std::string(1 << 20, 'n') + "\n" +
                             "v 0 0 0\nv 1 0 0\nv 0 1 0 " + std::string(1 << 20, '7') + "\n" + degenerate + "\n");
  ASSERT_TRUE(r.Ok);
  ASSERT_EQ(r.Models.size(), 1u);
  EXPECT_EQ(r.Models[0].Name.size(), std::size_t{1} << 20);
  EXPECT_EQ(r.Models[0].Faces.size(), 750000u - 2);
  EXPECT_TRUE(PointIs(r.Models[0].Vertices[2], 0, 0, -1));
}

// Every prefix of a file either reads or fails cleanly; a failure leaves the lists empty.
TEST(LoadObj, EveryPrefixReadsOrFailsCleanly) {
  const std::string good =
      "mtllib m.mtl\no Thing\nv 1 2 3\nv 4 5 6\nv 7 8 10\nvt 0.5 0.5\nvn 0 0 1\nusemtl A\n"
      "f -3/1/1 -2/1/1 -1/1/1\ng second part\nv 1e2 -2.5E-1 3\nf 1 2 4 3\n";
  const std::string dir = MakeTempDir("prefix") + "/";
  Put(dir + "m.mtl", "newmtl A\nKd 1 0 0\nNs 12\n");
  int read = 0;
  // The loop includes n = 0, the empty file, and n = size, the whole one. Cuts fall inside
  // keywords, numbers and corner fields, so each token is also met in an unfinished form.
  for (std::size_t n = 0; n <= good.size(); ++n) {
    T3dModels models;
    TGLMaterials materials;
    const bool ok = OpglModelLoadObjAer->LoadFromFile(Put(dir + "p.obj", good.substr(0, n)), models, materials);
    if (ok) {
      ++read;
      ASSERT_FALSE(models.empty()) << "prefix " << n;
      ASSERT_EQ(materials[0].mtName.str(), "GrayMaterial") << "prefix " << n;
    } else {
      // The lists were empty at the start, so any entry in them after a failure must have been
      // left over from the part already read.
      ASSERT_TRUE(models.empty() && materials.empty()) << "prefix " << n;
    }
  }
  // Guards the loop itself: were every prefix refused, the checks inside it would pass on failures
  // alone and say nothing about successful reads.
  EXPECT_GT(read, 0);
}

TEST(LoadObj, CountingPassAlone) {
  const std::string dir = MakeTempDir("count") + "/";
  const std::string obj = Put(dir + "c.obj",
                              "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvt 0 0\nvt 1 1\n"
                              "g a\nf 1 2 3\ng b\nf 1 2 3 1 2\n");
  // The lists and counters start with contents the file does not have, so a value left unchanged
  // is noticed. InitialModels replaces the lists and does not append: three models become two, and
  // two materials become the one built-in grey.
  T3dModels models(3);
  TGLMaterials materials(2);
  uint32_t v = 9, n = 9, t = 9, f = 9;
  ASSERT_TRUE(OpglModelLoadObjAer->InitialModels(obj, models, materials, v, n, t, f));
  EXPECT_EQ(v, 3u);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(t, 2u);
  // InitialModels counts triangles: one for group a and three for the five corners of group b, so
  // four. GetFileInfo below counts the "f" lines of the same file and gets two; the two numbers
  // cannot stand in for each other.
  EXPECT_EQ(f, 4u);
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[1].Name, "b");
  EXPECT_EQ(models[1].Faces.size(), 3u);
  ASSERT_EQ(materials.size(), 1u);
  EXPECT_EQ(materials[0].mtName.str(), "GrayMaterial");
  EXPECT_FALSE(OpglModelLoadObjAer->InitialModels(dir + "absent.obj", models, materials, v, n, t, f));
  // After a failed counting pass the model list is empty, not as it was. LoadFromFile behaves
  // differently and keeps the caller's list on failure, so a caller of this pass must not hand in
  // lists it still needs.
  EXPECT_TRUE(models.empty());

  uint32_t fv, fn, ft, ff;
  ASSERT_TRUE(OpglModelLoadObjAer->GetFileInfo(obj, fv, fn, ft, ff));
  EXPECT_EQ(fv, 3u);
  EXPECT_EQ(fn, 1u);
  EXPECT_EQ(ft, 2u);
  EXPECT_EQ(ff, 2u);  // one per "f" line
  EXPECT_FALSE(OpglModelLoadObjAer->GetFileInfo(Put(dir + "nf.obj", "v 0 0 0\n"), fv, fn, ft, ff));

  TStringArray words;
  // The separator given is a blank, but tabs split words as well, and runs of them or blanks at
  // either end yield no empty words. The second call shows that the result list is emptied first
  // and does not keep the words of the call before.
  OpglModelLoadObjAer->DoDivideString(" ", " \tf  1 2\t ", words);
  EXPECT_EQ(words, (TStringArray{"f", "1", "2"}));
  OpglModelLoadObjAer->DoDivideString(" ", " \t ", words);
  EXPECT_TRUE(words.empty());
}

// ---- files written by other tools (tests/fixtures/obj/make-fixtures.sh) against what assimp reads ----
struct FixtureRow {
  std::string obj;
  TAssimpInfo info;
};
void PrintTo(const FixtureRow& r, std::ostream* os) { *os << r.obj; }

// Looks for the assimp reports, not the OBJ files, so a model without a report gets no row. The
// set removes the directory's arbitrary order and keeps the tests in the same order on each run.
// It is called while the tests are being set up, so a missing folder raises an error before any
// test has started.
std::vector<FixtureRow> FixtureRows() {
  std::vector<FixtureRow> rows;
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(FixtureRoot() + "/obj")) {
    const std::string file = e.path().filename().string();
    const std::string suffix = ".assimp.txt";
    if (file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
      names.insert(file.substr(0, file.size() - suffix.size()));
  }
  for (const std::string& n : names)
    rows.push_back({n + ".obj", ParseAssimpInfo(ReadFile(FixtureRoot() + "/obj/" + n + ".assimp.txt"))});
  return rows;
}

class LoadObjFixture : public ::testing::TestWithParam<FixtureRow> {};

TEST_P(LoadObjFixture, FacesMaterialsAndBoxAgreeWithAssimp) {
  const FixtureRow& row = GetParam();
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadObjAer->LoadFromFile(FixtureRoot() + "/obj/" + row.obj, models, materials));
  uint32_t faces = 0;
  for (const T3DModel& m : models) faces += static_cast<uint32_t>(m.Faces.size());
  EXPECT_EQ(faces, row.info.Faces);
  // assimp keeps only the materials faces use; its default material stands where we use GrayMaterial.
  TIntegers used;
  OpglModelManager->GetUsedMaterialID(models, materials, used);
  // Only materials that faces use are counted, because the scene also lists unused ones and the
  // built-in grey, which assimp's report does not have.
  EXPECT_EQ(used.size(), row.info.Materials);
  std::set<std::string> ours, theirs(row.info.MaterialNames.begin(), row.info.MaterialNames.end());
  for (int32_t id : used) {
    const std::string name = materials[id].mtName.str();
    ours.insert(name == "GrayMaterial" ? "DefaultMaterial" : name);
  }
  EXPECT_EQ(ours, theirs);
  // assimp keeps the file's axes; we turn them: (x, y, z) -> (x, z, -y).
  float b[6];
  OpglModelManager->GetModelsMinMax(models, b[0], b[1], b[2], b[3], b[4], b[5]);
  const TBox& a = row.info.Box;
  // The turn negates the file's Y, so its largest value becomes the smallest Z of the scene and
  // the other way round. A file box from Y = 1 to Y = 3 spans Z = -3 to Z = -1, hence -Max[1]
  // among the lower bounds and -Min[1] among the upper ones.
  const float want[6] = {a.Min[0], a.Min[2], -a.Max[1], a.Max[0], a.Max[2], -a.Min[1]};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(b[k], want[k], 1e-5) << "box value " << k;
}

INSTANTIATE_TEST_SUITE_P(Assimp, LoadObjFixture, ::testing::ValuesIn(FixtureRows()), [](const auto& info) {
  // Test names may hold only letters, digits and underscores, so the name is cut at its first dot
  // and dashes are replaced.
  std::string n = info.param.obj.substr(0, info.param.obj.find('.'));
  for (char& c : n)
    if (c == '-') c = '_';
  return n;
});

TEST(LoadObjFixtures, AllFixturesAreListed) {
  // The rows come from whatever is in the folder, so lost reports would just mean fewer tests. The
  // fixed number makes that a failure; it has to be changed when a fixture is added or removed.
  EXPECT_EQ(FixtureRows().size(), 5u) << "run tests/fixtures/obj/make-fixtures.sh";
}

TEST(LoadObjBlender, ObjectsRelativeNumbersAndMaterialValues) {
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadObjAer->LoadFromFile(FixtureRoot() + "/obj/blender.obj", models, materials));
  ASSERT_EQ(models.size(), 3u);
  EXPECT_EQ(models[0].Name, "Cube");
  EXPECT_EQ(models[1].Name, "Hexagon");
  EXPECT_EQ(models[2].Name, "Triangle.001");
  const T3DModel& cube = models[0];
  EXPECT_EQ(cube.Faces.size(), 12u);
  EXPECT_EQ(cube.Vertices.size(), 8u);
  EXPECT_EQ(cube.TextureCoords.size(), 14u);
  EXPECT_EQ(cube.Normals.size(), 6u);
  // File vertex 1 (1.5, 1, -1) and its texture coordinate (0.625, 0.5).
  EXPECT_TRUE(PointIs(cube.Vertices[cube.Faces[0].V1], 1.5f, -1, -1));
  EXPECT_FLOAT_EQ(cube.TextureCoords[cube.Faces[0].T1].tS, 0.625f);
  const T3DModel& hexagon = models[1];
  EXPECT_EQ(hexagon.Faces.size(), 4u);
  EXPECT_EQ(hexagon.Vertices.size(), 6u);
  EXPECT_TRUE(PointIs(hexagon.Vertices[hexagon.Faces[0].V1], 2, 6, 0));  // -6 was file vertex 9
  EXPECT_FLOAT_EQ(hexagon.TextureCoords[hexagon.Faces[0].T3].tS, 1);     // -4 was file coordinate 17
  ASSERT_EQ(hexagon.Normals.size(), 1u);
  const T3DModel& triangle = models[2];
  // This model mixes corners with and without normals: one normal comes from the file and one
  // smooth normal for each vertex follows it.
  EXPECT_EQ(triangle.Normals.size(), 1u + triangle.Vertices.size());
  ASSERT_EQ(materials.size(), 4u);
  const TGLMaterial& glass = materials[1];
  EXPECT_EQ(glass.mtName.str(), "Glass");
  // 250 divided by 128 is about 1.95, so the share is kept as it is and not limited to 1.
  EXPECT_FLOAT_EQ(glass.mtShinePercent, 250.0f / 128);
  EXPECT_FLOAT_EQ(glass.mtEmission[1], 0.02f);
  EXPECT_FLOAT_EQ(glass.mtDiffuse[2], 0.8f);
  EXPECT_FLOAT_EQ(materials[3].mtDiffuse[0], 0.9f);  // "Red Plastic", tab-separated
  EXPECT_EQ(cube.Faces[0].MatID, 2);
  EXPECT_EQ(hexagon.Faces[0].MatID, 3);
  EXPECT_EQ(triangle.Faces[0].MatID, 1);
}

// ---- writing ----
namespace {

T3dPoint P(float x, float y, float z) { return Make3dPoint4(x, y, z, 1); }

// One triangle with three of each element and the indices 0, 1, 2 at its corners.
T3DModel Tri(const std::string& aName, float aShift, int32_t aMatID = 0, bool aNormals = true, bool aCoords = true) {
  T3DModel m;
  m.Name = aName;
  // The points are chosen for easy reading in the written file: the scene's (1, 3, -2) is (1, 2,
  // 3) there. The shift moves a model along X only, which looks the same in both axis systems, so
  // the models of a test can be told apart by their first coordinate.
  m.Vertices = {P(1 + aShift, 3, -2), P(4 + aShift, 3, -2), P(1 + aShift, 5, -2.5f)};
  if (aNormals) m.Normals = {P(0, 1, 0), P(0, 0.6f, 0.8f), P(1, 0, 0)};
  if (aCoords) m.TextureCoords = {TTextureST{{{0, 0}}}, TTextureST{{{1, 0.25f}}}, TTextureST{{{0.5f, 1}}}};
  TTriangle f{};
  f.MatID = aMatID;
  // The indices 0, 1, 2 are set for normals and texture coordinates even when those lists are left
  // empty. The face then names elements that do not exist, and the writer has to notice this from
  // the lists, which the SaveObjCornerForm rows test.
  for (uint32_t k = 0; k < 3; ++k) f.VertexIDs[k] = f.NormalIDs[k] = f.TextureIDs[k] = k;
  m.Faces = {f};
  m.VerticeNum = 3;
  m.NormalNum = static_cast<uint32_t>(m.Normals.size());
  m.TextureCoordNum = static_cast<uint32_t>(m.TextureCoords.size());
  m.FaceNum = 1;
  return m;
}

std::vector<std::string> Lines(const std::string& aText) {
  std::vector<std::string> out;
  std::istringstream in(aText);
  for (std::string l; std::getline(in, l);) {
    // The writer ends lines with "\r\n" and getline removes only the "\n". Dropping the rest here
    // lets the tests compare plain lines; whether the file has "\r\n" is checked on the raw text.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

// Compares whole lines, leading tab included, so "f 1 2 3" is not found inside "f 1 2 3 4" and
// material lines have to be given with their "\t".
bool Has(const std::vector<std::string>& aLines, const std::string& aLine) {
  return std::find(aLines.begin(), aLines.end(), aLine) != aLines.end();
}

std::size_t CountStarting(const std::vector<std::string>& aLines, const std::string& aStart) {
  std::size_t n = 0;
  // Searching backwards from position 0 can match only at the start of the line, so this asks
  // whether the line begins with aStart. The result, true or false, is added as 1 or 0.
  for (const std::string& l : aLines) n += l.rfind(aStart, 0) == 0;
  return n;
}

}  // namespace

TEST(SaveObj, TwoModelsNumberTheirCornersAcrossTheFile) {
  T3dModels models{Tri("First", 0, 1), Tri("Second", 10, 1)};
  TGLMaterials materials = NamedMaterials({"Unused", "Used"});
  const std::string dir = MakeTempDir("save") + "/";
  ASSERT_TRUE(OpglModelLoadObjAer->SaveToFile(dir + "boat.obj", models, materials));
  const std::string text = ReadFile(dir + "boat.obj");
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  const std::vector<std::string> l = Lines(text);
  ASSERT_GE(l.size(), 8u);
  EXPECT_EQ(l[0], "# Wavefront OBJ file");
  EXPECT_EQ(l[1], "# Total Models 2");
  EXPECT_EQ(l[2], "# Total Vertices 6");
  EXPECT_EQ(l[3], "# Total Normals 6");
  EXPECT_EQ(l[4], "# Total Texturecoords 6");
  EXPECT_EQ(l[5], "# Total Faces 2");
  EXPECT_TRUE(Has(l, "mtllib boat.mtl"));
  EXPECT_EQ(CountStarting(l, "mtllib "), 1u);
  EXPECT_TRUE(Has(l, "g First"));
  EXPECT_TRUE(Has(l, "# Object Second"));
  EXPECT_TRUE(Has(l, "v 1.0000 2.0000 3.0000"));  // the scene point (1, 3, -2) in file axes
  // Normals take the same turn as points, (x, y, z) to (x, -z, y): the scene's (0, 0.6, 0.8) is
  // written as (0, -0.8, 0.6).
  EXPECT_TRUE(Has(l, "vn 0.0000 -0.8000 0.6000"));
  EXPECT_TRUE(Has(l, "vt 1.0000 0.2500"));
  EXPECT_TRUE(Has(l, "f 1/1/1 2/2/2 3/3/3"));
  // OBJ numbers count through the whole file, from 1. The first model wrote three of each element,
  // so corner 0 of the second is number 4 in all three fields.
  EXPECT_TRUE(Has(l, "f 4/4/4 5/5/5 6/6/6"));
  // Both models use the same material. The current material holds across group lines, so it is
  // named once and not again for the second model.
  EXPECT_EQ(CountStarting(l, "usemtl "), 1u);
  EXPECT_TRUE(Has(l, "usemtl Used"));
  EXPECT_TRUE(FileExists(dir + "boat.mtl"));
  EXPECT_FALSE(FileExists(dir + "boat0.mtl"));
}

TEST(SaveObj, NamesStayOnTheirOwnLine) {
  T3dModels models{Tri("a\nf 1 2 99", 0, 0)};
  TGLMaterials materials = NamedMaterials({"m\r\nnewmtl x"});
  const std::string dir = MakeTempDir("names") + "/";
  ASSERT_TRUE(OpglModelLoadObjAer->SaveToFile(dir + "n.obj", models, materials));
  const TLoaded back = Load(dir + "n.obj");
  ASSERT_TRUE(back.Ok);
  ASSERT_EQ(back.Models.size(), 1u);
  // Each line break in a name is written as one underscore, so "\r\n" in the material name gives
  // two. Written as it is, the model's name would put "f 1 2 99" on a line of its own, a face
  // naming a vertex the file does not have.
  EXPECT_EQ(back.Models[0].Name, "a_f 1 2 99");
  EXPECT_EQ(back.Models[0].Faces.size(), 1u);
  EXPECT_EQ(back.Materials[back.Models[0].Faces[0].MatID].mtName.str(), "m__newmtl x");
}

// Which lists the model has, whether one texture index points outside its list, and the one face
// line expected from that.
struct FormRow {
  const char* name;
  bool normals, coords, coordOutside;
  const char* face;
};
void PrintTo(const FormRow& r, std::ostream* os) { *os << r.name; }
class SaveObjCornerForm : public ::testing::TestWithParam<FormRow> {};

// Corners never refer to elements the file does not have.
TEST_P(SaveObjCornerForm, CornersNameOnlyWrittenElements) {
  T3dModels models{Tri("T", 0, 0, GetParam().normals, GetParam().coords)};
  // The model has three texture coordinates, so 7 lies outside. The whole face is then written
  // without texture numbers, not just the one corner, which keeps all its corners in the same
  // form.
  if (GetParam().coordOutside) models[0].Faces[0].T3 = 7;
  TGLMaterials materials = NamedMaterials({"M"});
  const std::string file = MakeTempDir("form") + "/f.obj";
  ASSERT_TRUE(OpglModelLoadObjAer->SaveToFile(file, models, materials));
  const std::vector<std::string> l = Lines(ReadFile(file));
  EXPECT_TRUE(Has(l, GetParam().face)) << ReadFile(file);
  // And every tool reads it: assimp and we agree on the face.
  const TAssimpInfo info = ParseAssimpInfo(RunAssimpInfo(file));
  EXPECT_EQ(info.Faces, 1u);
  const TLoaded back = Load(file);
  ASSERT_TRUE(back.Ok);
  EXPECT_EQ(back.Models[0].Faces.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveObjCornerForm,
                         ::testing::Values(FormRow{"All", true, true, false, "f 1/1/1 2/2/2 3/3/3"},
                                           FormRow{"NormalsOnly", true, false, false, "f 1//1 2//2 3//3"},
                                           FormRow{"CoordinatesOnly", false, true, false, "f 1/1 2/2 3/3"},
                                           FormRow{"Neither", false, false, false, "f 1 2 3"},
                                           FormRow{"CoordinateOutside", true, true, true, "f 1//1 2//2 3//3"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SaveObj, OnlyTheChosenModelButEveryMaterialFile) {
  T3dModels models{Tri("A", 0, 0), Tri("B", 10, 1), Tri("C", 20, 2)};
  TGLMaterials materials = NamedMaterials({"M0", "M1", "M2"});
  const std::string dir = MakeTempDir("one") + "/";
  const int32_t which = 1;
  ASSERT_TRUE(OpglModelLoadObjAer->SaveToFile(dir + "s.obj", models, materials, &which));
  const std::vector<std::string> l = Lines(ReadFile(dir + "s.obj"));
  // The header counts all models of the scene even when only one is written, while the vertex
  // count covers the written one alone. The corner numbers start at 1 for it, as if the models
  // before it did not exist.
  EXPECT_TRUE(Has(l, "# Total Models 3"));
  EXPECT_TRUE(Has(l, "# Total Vertices 3"));
  EXPECT_TRUE(Has(l, "g B"));
  EXPECT_FALSE(Has(l, "g A"));
  EXPECT_TRUE(Has(l, "v 11.0000 2.0000 3.0000"));
  EXPECT_TRUE(Has(l, "f 1/1/1 2/2/2 3/3/3"));
  EXPECT_EQ(CountStarting(l, "mtllib "), 1u);
  EXPECT_TRUE(Has(l, "mtllib s.mtl"));
  const std::vector<std::string> mtl = Lines(ReadFile(dir + "s.mtl"));
  // All three materials are written although model B uses only M1, so the material file does not
  // depend on which model was chosen.
  EXPECT_EQ(CountStarting(mtl, "newmtl "), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(Has(mtl, "newmtl M" + std::to_string(k))) << k;
}

TEST(SaveObj, MaterialFileAndShineAndEmissionRoundTrip) {
  T3dModels models{Tri("A", 0, 0, false, false)};
  TGLMaterials materials = NamedMaterials({"Red Plastic"});
  materials[0].mtEmission = TGLColor{{0.5f, 0.5f, 0.5f, 1}};
  materials[0].mtShinePercent = 0.8f;
  materials[0].mtDiffuse = TGLColor{{0.25f, 0.5f, 0.75f, 1}};
  const std::string dir = MakeTempDir("mtl") + "/";
  ASSERT_TRUE(OpglModelLoadObjAer->SaveToFile(dir + "s.obj", models, materials));
  const std::vector<std::string> l = Lines(ReadFile(dir + "s.mtl"));
  EXPECT_TRUE(Has(l, "newmtl Red Plastic"));
  EXPECT_TRUE(Has(l, "\tKd 0.25000 0.50000 0.75000"));
  // Emission is written in hundredths, 0.5 as 50, and shine as a part of 128, 0.8 as 102.4. The
  // reader divides by the same numbers, which the checks on the reopened file confirm.
  EXPECT_TRUE(Has(l, "\tillum 50"));
  EXPECT_TRUE(Has(l, "\tNs 102.4000"));
  EXPECT_EQ(CountStarting(l, "\tmap_Kd"), 0u);
  const TLoaded back = Load(dir + "s.obj");
  ASSERT_TRUE(back.Ok);
  ASSERT_EQ(back.Materials.size(), 2u);  // the reader's GrayMaterial, then ours
  const TGLMaterial& m = back.Materials[back.Models[0].Faces[0].MatID];
  EXPECT_EQ(m.mtName.str(), "Red Plastic");
  EXPECT_FLOAT_EQ(m.mtShinePercent, 0.8f);
  EXPECT_FLOAT_EQ(m.mtEmission[0], 0.5f);
  EXPECT_FLOAT_EQ(m.mtDiffuse[2], 0.75f);
}

TEST(SaveObj, EveryPresetNameRoundTrips) {
  T3dModels models(1);
  T3DModel& m = models[0];
  m.Name = "Presets";
  m.Vertices = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)};
  TGLMaterials materials;
  for (int32_t i = 0; i < DefaultGLMaterialCount; ++i) {
    materials.push_back(DefaultGLMaterials[i]);
    TTriangle f{};
    // Face i lies on preset i, so comparing materials through the faces covers each preset,
    // whatever order or position the reader gives them.
    f.MatID = i;
    f.V1 = 0, f.V2 = 1, f.V3 = 2;
    m.Faces.push_back(f);
  }
  const std::string dir = MakeTempDir("presets") + "/";
  ASSERT_TRUE(OpglModelLoadObjAer->SaveToFile(dir + "p.obj", models, materials));
  const TLoaded back = Load(dir + "p.obj");
  ASSERT_TRUE(back.Ok);
  ASSERT_EQ(back.Models.size(), 1u);
  ASSERT_EQ(back.Models[0].Faces.size(), m.Faces.size());
  for (std::size_t i = 0; i < m.Faces.size(); ++i) {
    const TGLMaterial& want = materials[i];
    const TGLMaterial& got = back.Materials[back.Models[0].Faces[i].MatID];
    EXPECT_EQ(got.mtName.str(), want.mtName.str());
    // The tolerances follow from the decimals written. Ns has four, divided by 128 on reading, and
    // colours have five, so rounding changes a colour by at most 0.000005.
    EXPECT_NEAR(got.mtShinePercent, want.mtShinePercent, 1e-4);
    EXPECT_NEAR(got.mtDiffuse[1], want.mtDiffuse[1], 1e-5);
  }
}

TEST(SaveObj, GeometryRoundTrips) {
  // The three models have both extra lists, only normals, and only texture coordinates. As their
  // counts differ, the writer must number vertices, normals and coordinates separately, or the
  // corners of the later models would name wrong elements.
  T3dModels models{Tri("A", 0, 0), Tri("B", 10, 0, true, false), Tri("C", -3, 0, false, true)};
  TGLMaterials materials = NamedMaterials({"M"});
  const std::string dir = MakeTempDir("geom") + "/";
  ASSERT_TRUE(OpglModelLoadObjAer->SaveToFile(dir + "g.obj", models, materials));
  const TLoaded back = Load(dir + "g.obj");
  ASSERT_TRUE(back.Ok);
  ASSERT_EQ(back.Models.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(models[i].Name);
    const T3DModel& a = models[i];
    const T3DModel& b = back.Models[i];
    EXPECT_EQ(b.Name, a.Name);
    ASSERT_EQ(b.Vertices.size(), 3u);
    EXPECT_EQ(b.TextureCoords.size(), a.TextureCoords.size());
    for (int k = 0; k < 3; ++k) {
      const T3dPoint& p = a.Vertices[a.Faces[0].VertexIDs[k]];
      // Points are compared through the face indices because the reader may store elements in an
      // order of its own. Coordinates are written with four decimals, so they come back within
      // 0.00005 and the tolerance leaves room for that.
      EXPECT_TRUE(PointIs(b.Vertices[b.Faces[0].VertexIDs[k]], p.X, p.Y, p.Z, 1e-4f));
      // A model saved without normals gets smooth ones when read back, so there is nothing in the
      // original to compare them with.
      if (!a.Normals.empty()) {
        const T3dPoint& n = a.Normals[a.Faces[0].NormalIDs[k]];
        EXPECT_TRUE(PointIs(b.Normals[b.Faces[0].NormalIDs[k]], n.X, n.Y, n.Z, 1e-4f));
      }
      if (!a.TextureCoords.empty()) {
        EXPECT_NEAR(b.TextureCoords[b.Faces[0].TextureIDs[k]].tT, a.TextureCoords[a.Faces[0].TextureIDs[k]].tT, 1e-4);
      }
    }
  }
}

// assimp (installed in CI) reads what we write with our counts, material names and box.
TEST(SaveObj, AssimpReadsTheWrittenFile) {
  ASSERT_TRUE(FileExists(kAssimpTool)) << kAssimpTool << " is missing: run scripts/install-deps";
  T3dModels models{Tri("A", 0, 0), Tri("B", 10, 1, true, false), Tri("C", -3, 1, false, false)};
  models[0].Faces.push_back(models[0].Faces[0]);
  // The material named "Unused" is in use from here on, by the added second face of model A. All
  // three materials therefore have faces, which is why assimp is expected to report three; the
  // four faces are two of A and one each of B and C.
  models[0].Faces[1].MatID = 2;
  std::swap(models[0].Faces[1].V1, models[0].Faces[1].V2);
  TGLMaterials materials = NamedMaterials({"Polished Gold", "Steel", "Unused"});
  materials[1].mtDiffuse[0] = 0.1f;  // assimp merges materials that differ only in name
  materials[2].mtDiffuse[1] = 0.3f;
  const std::string file = MakeTempDir("assimp") + "/scene.obj";
  ASSERT_TRUE(OpglModelLoadObjAer->SaveToFile(file, models, materials));
  const std::string report = RunAssimpInfo(file);
  const TAssimpInfo got = ParseAssimpInfo(report);
  EXPECT_EQ(got.Faces, 4u) << report;
  EXPECT_EQ(got.Materials, 3u) << report;
  EXPECT_EQ(std::set<std::string>(got.MaterialNames.begin(), got.MaterialNames.end()),
            (std::set<std::string>{"Polished Gold", "Steel", "Unused"}))
      << report;
  float b[6];
  OpglModelManager->GetModelsMinMax(models, b[0], b[1], b[2], b[3], b[4], b[5]);
  // Our (x, y, z) is the file's (x, -z, y).
  const float want[6] = {b[0], -b[5], b[1], b[3], -b[2], b[4]};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(got.Box.Min[k], want[k], 1e-4) << "min " << k;
    EXPECT_NEAR(got.Box.Max[k], want[k + 3], 1e-4) << "max " << k;
  }
}

// The number in kind selects which single fault the test puts into an otherwise good scene.
struct RefuseRow {
  const char* name;
  int kind;
};
void PrintTo(const RefuseRow& r, std::ostream* os) { *os << r.name; }
class SaveObjRefuses : public ::testing::TestWithParam<RefuseRow> {};

TEST_P(SaveObjRefuses, NothingIsWritten) {
  T3dModels models{Tri("A", 0, 0), Tri("B", 1, 0)};
  TGLMaterials materials = NamedMaterials({"M"});
  int32_t id = 5;
  const int32_t* which = nullptr;
  switch (GetParam().kind) {
    case 0: models.clear(); break;
    // There is one material, so 1 is the first number outside. Here and in the vertex case the
    // second model has the fault: everything has to be checked before the first line is written,
    // or a partial file would remain.
    case 1: models[1].Faces[0].MatID = 1; break;
    case 2: models[0].Faces[0].MatID = -1; break;
    case 3: models[1].Faces[0].V3 = 3; break;
    case 4: which = &id; break;
  }
  const std::string dir = MakeTempDir("refuse") + "/";
  EXPECT_FALSE(OpglModelLoadObjAer->SaveToFile(dir + "r.obj", models, materials, which));
  // The folder was made for this test, so it must be quite empty: neither the OBJ file nor its
  // material file may exist after a refusal.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveObjRefuses,
                         ::testing::Values(RefuseRow{"EmptyList", 0}, RefuseRow{"MaterialBeyondTheList", 1},
                                           RefuseRow{"NegativeMaterial", 2}, RefuseRow{"VertexBeyondTheModel", 3},
                                           RefuseRow{"ModelNumberBeyondTheList", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SaveObj, MissingFolderFails) {
  T3dModels models{Tri("A", 0, 0)};
  TGLMaterials materials = NamedMaterials({"M"});
  EXPECT_FALSE(OpglModelLoadObjAer->SaveToFile(MakeTempDir("gone") + "/no/such/x.obj", models, materials));
}

TEST(SaveObj, PackWritesOneGroupWithTheFirstMaterial) {
  // Model A is on the second material, B on the first, and the third model is empty. After packing
  // there is one group with A's name, and all faces are on "First" whatever they had before.
  T3dModels models{Tri("A", 0, 1), Tri("B", 10, 0, false, false), T3DModel{}};
  TGLMaterials materials = NamedMaterials({"First", "Second"});
  const std::string dir = MakeTempDir("pack") + "/";
  ASSERT_TRUE(OpglModelLoadObjAer->SaveToFile_Pack(dir + "p.obj", models, materials));
  const std::vector<std::string> l = Lines(ReadFile(dir + "p.obj"));
  EXPECT_TRUE(Has(l, "# Total Models 1"));
  EXPECT_TRUE(Has(l, "mtllib p.mtl"));
  // The corners of B continue A's numbering. B has no normals or texture coordinates, so its face
  // has bare vertex numbers although A's face in the same group has all three.
  EXPECT_TRUE(Has(l, "f 4 5 6"));
  EXPECT_EQ(CountStarting(l, "g "), 1u);
  const TLoaded back = Load(dir + "p.obj");
  ASSERT_TRUE(back.Ok);
  ASSERT_EQ(back.Models.size(), 1u);
  EXPECT_EQ(back.Models[0].Name, "A");
  EXPECT_EQ(back.Models[0].Faces.size(), 2u);
  EXPECT_EQ(back.Materials[back.Models[0].Faces[1].MatID].mtName.str(), "First");
  // The packed group takes the first material, so an empty list leaves nothing to name: the save
  // is refused and no file appears.
  EXPECT_FALSE(OpglModelLoadObjAer->SaveToFile_Pack(dir + "e.obj", models, TGLMaterials{}));
  EXPECT_FALSE(FileExists(dir + "e.obj"));
}

// The faces are written in runs of 8192, formatted side by side. Here the material changes exactly where
// runs start: inside a model (faces 8192 and 16384, with two processors the second run of the first
// round and the first of the second) and at the next model, whose first material is the first model's
// first but not its last. Each face must come back on its own material.
TEST(SaveObj, MaterialChangesWhereRunsStartKeepTheirUsemtl) {
  // Must match the number of faces the writer puts in one run. With another value the changes of
  // material would fall inside runs and the test would no longer look at the joins.
  constexpr uint32_t kRun = 8192;
  T3DModel a = Tri("A", 0, 0, false, false);
  a.Faces.assign(3 * kRun, a.Faces[0]);
  // Faces 0 to 8191 get material 0, the next 8192 material 1 and the rest material 2. Each run has
  // one material, and each start of a run needs its own "usemtl" line.
  for (uint32_t i = 0; i < a.Faces.size(); ++i) a.Faces[i].MatID = static_cast<int32_t>(i / kRun);
  a.FaceNum = static_cast<uint32_t>(a.Faces.size());
  T3DModel b = Tri("B", 10, 0, false, false);
  b.Faces.push_back(b.Faces[0]);
  // Model A ends on material 2 and B begins on 0. A writer that compared B's first face with A's
  // first face, and not with its last, would leave out the line and put that face on the wrong
  // material.
  b.Faces[1].MatID = 2;
  b.FaceNum = 2;
  T3dModels models{a, b};
  TGLMaterials materials = NamedMaterials({"M0", "M1", "M2"});
  for (const std::size_t processors : {2, 3}) {
    SCOPED_TRACE(processors);
    TParallelProcessorsScope scope(processors);
    const std::string file = MakeTempDir("runs") + "/r.obj";
    ASSERT_TRUE(OpglModelLoadObjAer->SaveToFile(file, models, materials));
    const TLoaded back = Load(file);
    ASSERT_TRUE(back.Ok);
    ASSERT_EQ(back.Models.size(), 2u);
    for (std::size_t m = 0; m < 2; ++m) {
      ASSERT_EQ(back.Models[m].Faces.size(), models[m].Faces.size());
      std::size_t wrong = 0, first = 0;
      // With tens of thousands of faces, a check for each could flood the output. The loop counts
      // the mismatches instead; "wrong++ == 0" holds just for the first one, whose number is kept
      // for the message.
      for (std::size_t f = 0; f < models[m].Faces.size(); ++f)
        if (back.Materials[back.Models[m].Faces[f].MatID].mtName.str() !=
                materials[models[m].Faces[f].MatID].mtName.str() &&
            wrong++ == 0)
          first = f;
      EXPECT_EQ(wrong, 0u) << "model " << m << ", first at face " << first;
    }
  }
}

namespace {

// One model of n triangles, face i on material i of n, each material named aPrefix<i> with a colour of
// its own.
void MaterialPerFace(const std::string& aPrefix, int32_t n, float aBlue, T3dModels& aModels, TGLMaterials& aMaterials) {
  T3DModel m = Tri(aPrefix, 0, 0, false, false);
  aMaterials.clear();
  for (int32_t i = 0; i < n; ++i) {
    TTriangle f = m.Faces[0];
    f.MatID = i;
    // Tri already supplied one triangle, which serves as face 0, so only the faces from 1 on are
    // added. Face and material counts are then both n.
    if (i > 0) m.Faces.push_back(f);
    aMaterials.emplace_back();
    OpglMaterialManager->InitialGLMaterial(aMaterials.back());
    aMaterials.back().mtName = aPrefix + std::to_string(i);
    // Sixteenths have at most four decimals, so the five decimals of the material file hold them
    // exactly: 3/16 is 0.18750. That is what allows the exact comparison in
    // FacesKeepTheirMaterials. With n up to 16 both components also stay within 0 and 1.
    aMaterials.back().mtDiffuse = TGLColor{{static_cast<float>(i) / 16, 1 - static_cast<float>(i) / 16, aBlue, 1}};
  }
  m.FaceNum = static_cast<uint32_t>(m.Faces.size());
  aModels = {m};
}

// Every face of aFile read back is on a material of the name and colour its face had.
::testing::AssertionResult FacesKeepTheirMaterials(const std::string& aFile, const T3DModel& aModel,
                                                   const TGLMaterials& aMaterials,
                                                   const std::vector<std::string>& aNames = {}) {
  const TLoaded back = Load(aFile);
  if (!back.Ok || back.Models.size() != 1 || back.Models[0].Faces.size() != aModel.Faces.size())
    return ::testing::AssertionFailure() << aFile << " does not read back as one model of its faces";
  for (std::size_t i = 0; i < aModel.Faces.size(); ++i) {
    const TGLMaterial& want = aMaterials[aModel.Faces[i].MatID];
    const TGLMaterial& got = back.Materials[back.Models[0].Faces[i].MatID];
    // aNames is for saves that have to change names. It is indexed by face, not by material, which
    // is the same here only because face i lies on material i; without it the names must come back
    // unchanged.
    const std::string name = aNames.empty() ? want.mtName.str() : aNames[i];
    if (got.mtName.str() != name || got.mtDiffuse[0] != want.mtDiffuse[0] || got.mtDiffuse[1] != want.mtDiffuse[1] ||
        got.mtDiffuse[2] != want.mtDiffuse[2])
      return ::testing::AssertionFailure()
             << aFile << ": face " << i << " is on \"" << got.mtName.str() << "\" (" << got.mtDiffuse[0] << ", "
             << got.mtDiffuse[1] << ", " << got.mtDiffuse[2] << "), not \"" << name << "\"";
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> Listing(const std::string& aDir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(aDir)) names.push_back(e.path().filename().string());
  // A directory gives its entries in no fixed order, so they are sorted before tests compare them
  // with a literal list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Each save writes one MTL file of its own name: two saves in one folder, whatever their names, never
// write the same file, and each model reopens with every one of its materials.
TEST(SaveObj, TwoSavesInOneFolderKeepTheirOwnMaterials) {
  T3dModels eleven, three;
  TGLMaterials woods, stones;
  MaterialPerFace("Wood", 11, 0.25f, eleven, woods);
  MaterialPerFace("Stone", 3, 0.75f, three, stones);
  const std::string dir = MakeTempDir("two") + "/";
  ASSERT_TRUE(OpglModelLoadObjAer->SaveToFile(dir + "a.obj", eleven, woods));
  ASSERT_TRUE(OpglModelLoadObjAer->SaveToFile(dir + "a1.obj", three, stones));
  // The two names are chosen to collide if materials were numbered behind the file's name, as in
  // the older saves with a0.mtl and a1.mtl: the second of eleven materials of a.obj would be
  // a1.mtl, which is also the material file of a1.obj.
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"a.mtl", "a.obj", "a1.mtl", "a1.obj"}));
  const std::vector<std::string> l = Lines(ReadFile(dir + "a.obj"));
  EXPECT_EQ(CountStarting(l, "mtllib "), 1u);
  EXPECT_TRUE(Has(l, "mtllib a.mtl"));
  EXPECT_EQ(CountStarting(Lines(ReadFile(dir + "a.mtl")), "newmtl "), 11u);
  EXPECT_TRUE(FacesKeepTheirMaterials(dir + "a.obj", eleven[0], woods));
  EXPECT_TRUE(FacesKeepTheirMaterials(dir + "a1.obj", three[0], stones));
}

// "usemtl" finds a material without regard to case and readers trim names: the names written are
// unique that way and never empty, so each face reads back on its own material. Blanks inside a name
// stay.
TEST(SaveObj, MaterialNamesStayApartWithoutRegardToCase) {
  T3dModels models;
  TGLMaterials materials;
  MaterialPerFace("M", 8, 0.5f, models, materials);
  // A name that is already free keeps its spelling, even if it comes later in the list. "steel-2"
  // and "Material" are therefore taken from the start: "steel" has to go on to "steel-3" and
  // "STEEL" to "STEEL-4", while the empty and the blank name, both called "Material", become
  // "Material-2" and "Material-3". The outer blanks of " Red  Plastic\t" are dropped and the two
  // inside remain.
  const std::vector<std::string> given = {"Steel", "steel", "STEEL",           "steel-2",
                                          "",      "  ",    " Red  Plastic\t", "Material"};
  for (std::size_t i = 0; i < given.size(); ++i) materials[i].mtName = given[i];
  const std::string dir = MakeTempDir("cases") + "/";
  ASSERT_TRUE(OpglModelLoadObjAer->SaveToFile(dir + "c.obj", models, materials));
  EXPECT_EQ(CountStarting(Lines(ReadFile(dir + "c.mtl")), "newmtl "), given.size());
  EXPECT_TRUE(FacesKeepTheirMaterials(
      dir + "c.obj", models[0], materials,
      {"Steel", "steel-3", "STEEL-4", "steel-2", "Material-2", "Material-3", "Red  Plastic", "Material"}));
}

// Every STL model's material is "GrayMaterial": recoloured and saved as OBJ through the door, it opens
// in its own colour under its own name.
TEST(SaveObj, RecolouredGrayMaterialReopensInItsColour) {
  T3dModels models{Tri("Part", 0, 0, false, false)};
  TGLMaterials materials{GrayMaterial};
  materials[0].mtAmbient = materials[0].mtDiffuse = TGLColor{{1, 0, 0, 1}};
  const std::string file = MakeTempDir("gray") + "/part.obj";
  ASSERT_TRUE(OpglModelLoader->SaveToFile(file, models, materials, true)) << OpglModelLoader->LastError();
  T3dModels back;
  TGLMaterials backMaterials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile(file, back, backMaterials)) << OpglModelLoader->LastError();
  ASSERT_EQ(back.size(), 1u);
  // The material is found through the face, since the built-in grey of the reader is in the list
  // too. It has to give up the name here, so that the red one from the file can keep it.
  const TGLMaterial& m = backMaterials[back[0].Faces[0].MatID];
  EXPECT_EQ(m.mtName.str(), "GrayMaterial");
  EXPECT_FLOAT_EQ(m.mtDiffuse[0], 1);
  EXPECT_FLOAT_EQ(m.mtDiffuse[1], 0);
  EXPECT_FLOAT_EQ(m.mtAmbient[0], 1);
  EXPECT_TRUE(FacesKeepTheirMaterials(file, models[0], materials));
}

// A file named ".mtl" would be its own material file: refused, and the file there stays.
TEST(SaveObj, FileNamedLikeItsMaterialFileIsRefused) {
  T3dModels models{Tri("A", 0, 0)};
  TGLMaterials materials = NamedMaterials({"M"});
  const std::string dir = MakeTempDir("selfmtl") + "/";
  Put(dir + "x.MTL", "newmtl Kept\n");
  ClearSaveFailureNote();
  // The material file would be "x.mtl", which differs from "x.MTL" only in case. That already
  // counts as the same file, and the packed save further down refuses it as well.
  EXPECT_FALSE(OpglModelLoadObjAer->SaveToFile(dir + "x.MTL", models, materials));
  EXPECT_NE(SaveFailureNote().find("material file"), std::string::npos) << SaveFailureNote();
  EXPECT_FALSE(OpglModelLoadObjAer->SaveToFile_Pack(dir + "x.MTL", models, materials));
  EXPECT_EQ(ReadFile(dir + "x.MTL"), "newmtl Kept\n");
  // Also shows that no second file, such as "x.mtl" or a temporary one, was left in the folder.
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"x.MTL"});
}

// ---- texture pictures: need a GL context (surfaceless EGL, no display) ----
namespace {

class ObjTextureGl : public TGlFixture {
 protected:
  void TearDown() override {
    // The texture manager is shared by all tests, so its textures must not pass to the next one.
    // They are cleared before the base class tears down, because deleting GL textures needs a
    // context that is still current.
    OpglTextureManager->Clear();
    TGlFixture::TearDown();
  }
};

void FillBlock(TBitmap& aBmp, uint8_t r, uint8_t g, uint8_t b) {
  aBmp.SetPixelFormat(pf24bit);
  aBmp.SetSize(4, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      uint8_t* p = aBmp.ScanLine(y) + 3 * x;
      // A 24-bit bitmap stores blue first, then green and red, which is the reverse of the
      // parameters. Each pixel takes three bytes, hence the step of 3 * x in the row.
      p[0] = b, p[1] = g, p[2] = r;
    }
}

}  // namespace

// The map's options come before its name, and the name differs in case from the file on disk.
TEST_F(ObjTextureGl, BlenderMapFoundBesideTheMaterialFile) {
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadObjAer->LoadFromFile(FixtureRoot() + "/obj/blender.obj", models, materials));
  ASSERT_EQ(materials[1].mtName.str(), "Glass");
  // Texture number 0 means no texture, so this shows that the picture was found and loaded. The
  // material without a map must still have 0 at the end of the test.
  ASSERT_NE(materials[1].mtTexture, 0u);
  const pGLTexture t = OpglTextureManager->GetTexture(OpglTextureManager->IndexOf(materials[1].mtTexture));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(ExtractFileName(t->ImageFn), "checker.ppm");
  EXPECT_EQ(materials[2].mtTexture, 0u);
}

// Two textures made from bitmaps share the source name "TBitmap": each gets a picture of its own, named
// after the file and its material.
TEST_F(ObjTextureGl, TexturePicturesGetNamesOfTheirOwn) {
  OpglModelManager->SetRasFileExt(rfBmp);
  TBitmap red, blue;
  FillBlock(red, 250, 0, 0);
  FillBlock(blue, 0, 0, 250);
  T3dModels models{Tri("A", 0, 0), Tri("B", 10, 1)};
  TGLMaterials materials = NamedMaterials({"Red", "Blue"});
  ASSERT_TRUE(OpglTextureManager->Add(&red, materials[0].mtTexture));
  ASSERT_TRUE(OpglTextureManager->Add(&blue, materials[1].mtTexture));
  const std::string dir = MakeTempDir("pictures") + "/";
  ASSERT_TRUE(OpglModelLoadObjAer->SaveToFile(dir + "t.obj", models, materials));
  // The picture's name is made of the OBJ file's name and the material's name, "t" and "Red". A
  // name taken from the shared source name would give both materials the same file, and the second
  // picture would replace the first.
  EXPECT_TRUE(Has(Lines(ReadFile(dir + "t.mtl")), "\tmap_Kd t_Red.bmp"));
  EXPECT_TRUE(Has(Lines(ReadFile(dir + "t.mtl")), "\tmap_Kd t_Blue.bmp"));
  ASSERT_TRUE(FileExists(dir + "t_Red.bmp"));
  ASSERT_TRUE(FileExists(dir + "t_Blue.bmp"));

  const TLoaded back = Load(dir + "t.obj");
  ASSERT_TRUE(back.Ok);
  for (std::size_t i = 0; i < 2; ++i) {
    const TGLMaterial& m = back.Materials[back.Models[i].Faces[0].MatID];
    const pGLTexture t = OpglTextureManager->GetTexture(OpglTextureManager->IndexOf(m.mtTexture));
    ASSERT_NE(t, nullptr) << i;
    TBitmap texels;
    ASSERT_TRUE(OpglTextureManager->TGLTextureToTBitmap(*t, &texels));
    // Takes the second pixel of the second row, so the offset is one pixel: four bytes if the
    // bitmap came back with 32 bits, otherwise three. In both cases p[0] is blue and p[2] is red;
    // the tolerance of 2 allows for small changes on the way through the texture.
    const uint8_t* p = texels.ScanLine(1) + (texels.PixelFormat() == pf32bit ? 4 : 3);
    EXPECT_NEAR(p[2], i == 0 ? 250 : 0, 2) << "red of picture " << i;
    EXPECT_NEAR(p[0], i == 0 ? 0 : 250, 2) << "blue of picture " << i;
  }

  // A stale file of a picture's name is written over: the file names this save's picture.
  Put(dir + "t_Red.bmp", "stale");
  ASSERT_TRUE(OpglModelLoadObjAer->SaveToFile(dir + "t.obj", models, materials));
  EXPECT_NE(ReadFile(dir + "t_Red.bmp"), "stale");
}

}  // namespace
