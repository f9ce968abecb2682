#include "modelio/OpglModelLoadCPP.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/FixtureRoot.h"
#include "common/RowText.h"
#include "common/TestEnv.h"
#include "modelio/ModelTestSupport.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"

namespace {

const std::string kCppDir = FixtureRoot() + "/cpp/";

std::string WriteFile(const std::string& aName, const std::string& aData) { return WriteTempFile("cpp", aName, aData); }

// A C-source model in the exporters' layout; each part is the body of its array, "" leaves the array out.
struct TCppParts {
  std::string Materials;
  std::string TextureMaps;
  std::string Faces = "\t{0,1,2 ,0,1,2 ,0,1,2 },\n";
  std::string Vertices = "{0.0f,0.0f,0.0f},\n{1.0f,0.0f,0.0f},\n{0.0f,1.0f,0.0f},\n";
  std::string Normals = "{0.0f,0.0f,1.0f},\n{0.0f,0.0f,1.0f},\n{0.0f,0.0f,1.0f},\n";
  std::string TextureCoords = "{0.0f,0.0f},\n{1.0f,0.0f},\n{0.0f,1.0f},\n";
  std::string MaterialRefs;
  uint32_t DeclaredMaterials = 0, DeclaredFaces = 1, DeclaredVertices = 3, DeclaredNormals = 3, DeclaredTextures = 3;

  std::string Text() const {
    std::string s = "// made for the reader's tests\n";
    auto array = [&s](const std::string& aDecl, uint32_t aLength, const std::string& aBody, const char* aDims) {
      if (aBody.empty()) return;
      s += "static " + aDecl + " [" + std::to_string(aLength) + "]" + aDims + " = {\n" + aBody + "};\n";
    };
    array("sample_MATERIAL materials", DeclaredMaterials, Materials, "");
    array("char* texture_maps", 1, TextureMaps, "");
    array("GLint face_indicies", DeclaredFaces, Faces, "[9]");
    array("GLfloat vertices", DeclaredVertices, Vertices, "[3]");
    array("GLfloat normals", DeclaredNormals, Normals, "[3]");
    array("GLfloat textures", DeclaredTextures, TextureCoords, "[2]");
    array("int material_ref", 2, MaterialRefs, "[2]");
    return s;
  }
};

const char kRedRecord[] = "{{0.1f,0.2f,0.3f},{0.4f,0.5f,0.6f},{0.7f,0.8f,0.9f},{0.0f,0.0f,0.0f},1.0f,8.0f,-1},\n";

// ---- the hand-made cube in the exporters' layout ----

TEST(LoadCpp, CubeFixture) {
  TKeepScene scene;
  TUiScope ui;
  ASSERT_TRUE(OpglModelLoadCpper->LoadFromFile(kCppDir + "cube.cpp", scene.Models, scene.Materials));
  EXPECT_TRUE(ui.Notices().empty());
  ASSERT_EQ(scene.Models.size(), 2u);
  ASSERT_EQ(scene.Materials.size(), 3u);
  EXPECT_TRUE(scene.Models[0].ModelStates.Empty());  // marks of the scene are cleared
  const T3DModel& m = scene.Models[1];
  EXPECT_EQ(m.Name, "cube");
  ASSERT_EQ(m.Faces.size(), 12u);
  EXPECT_EQ(m.FaceNum, 12u);
  // Normals and texture coordinates move to their vertices' positions: every array as long as the longest.
  ASSERT_EQ(m.Vertices.size(), 8u);
  ASSERT_EQ(m.Normals.size(), 8u);
  ASSERT_EQ(m.TextureCoords.size(), 8u);
  EXPECT_EQ(m.VerticeNum, 8u);
  EXPECT_EQ(m.NormalNum, 8u);
  EXPECT_EQ(m.TextureCoordNum, 8u);
  EXPECT_FLOAT_EQ(m.Vertices[6].X, 0.5f);
  EXPECT_FLOAT_EQ(m.Vertices[6].Y, 0.5f);
  EXPECT_FLOAT_EQ(m.Vertices[6].Z, 0.5f);
  for (const TTriangle& f : m.Faces)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(f.NormalIDs[k], f.VertexIDs[k]);
      EXPECT_EQ(f.TextureIDs[k], f.VertexIDs[k]);
    }
  // The last corner naming a vertex gives it its normal and texture coordinate: vertex 0 is last used
  // by face 11 (normal 5, texture 3), vertex 6 by face 8 (normal 4, texture 1).
  EXPECT_FLOAT_EQ(m.Normals[0].X, -1.0f);
  EXPECT_FLOAT_EQ(m.TextureCoords[0].tT, 1.0f);
  EXPECT_FLOAT_EQ(m.Normals[6].Y, 1.0f);
  EXPECT_FLOAT_EQ(m.TextureCoords[6].tS, 1.0f);
  // Faces 0-5 use the red material, 6-11 the blue one, behind the scene's material.
  for (size_t f = 0; f < 12; ++f) EXPECT_EQ(m.Faces[f].MatID, f < 6 ? 1 : 2) << f;
  const TGLMaterial &red = scene.Materials[1], &blue = scene.Materials[2];
  EXPECT_FLOAT_EQ(red.mtDiffuse[0], 0.8f);
  EXPECT_FLOAT_EQ(red.mtSpecular[1], 0.9f);
  EXPECT_FLOAT_EQ(red.mtShinePercent, 8.0f / 128);
  EXPECT_FLOAT_EQ(red.mtAlpha, 1.0f);
  EXPECT_FLOAT_EQ(blue.mtDiffuse[2], 0.8f);
  EXPECT_FLOAT_EQ(blue.mtAlpha, 0.5f);
  EXPECT_FLOAT_EQ(blue.mtShinePercent, 0.25f);
  for (float a : {blue.mtAmbient[3], blue.mtDiffuse[3], blue.mtSpecular[3], blue.mtEmission[3]})
    EXPECT_FLOAT_EQ(a, 0.5f);
  // Both records are "WhitePlastic" underneath; the second is renamed by the list's duplicate rule.
  EXPECT_EQ(red.mtName.str(), "WhitePlastic");
  EXPECT_EQ(blue.mtName.str(), "Mat2");
  // The named picture does not exist: the read goes on without a texture.
  EXPECT_EQ(red.mtTexture, 0u);
}

TEST(LoadCpp, GetFileInfoReadsTheDeclaredLengths) {
  uint32_t mat = 0, v = 0, n = 0, t = 0, f = 0;
  EXPECT_TRUE(OpglModelLoadCpper->GetFileInfo(kCppDir + "cube.cpp", mat, v, n, t, f));
  EXPECT_EQ(mat, 2u);
  EXPECT_EQ(v, 8u);
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(t, 4u);
  EXPECT_EQ(f, 12u);
  EXPECT_FALSE(OpglModelLoadCpper->GetFileInfo(MakeTempDir("none") + "/absent.cpp", mat, v, n, t, f));
  EXPECT_EQ(v, 0u);
}

// A tab is a blank on a declaration line too, before and inside its brackets.
TEST(LoadCpp, DeclaredLengthsAfterTabs) {
  TCppParts parts;
  parts.DeclaredVertices = 4;
  std::string text = parts.Text();
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"static ", "\tstatic\t"}, {" [", "\t[\t"}})
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  const std::string fn = WriteFile("tabs.cpp", text);
  uint32_t mat = 9, v = 0, n = 0, t = 0, f = 0;
  EXPECT_TRUE(OpglModelLoadCpper->GetFileInfo(fn, mat, v, n, t, f));
  EXPECT_EQ(mat, 0u);
  EXPECT_EQ(v, 4u);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(t, 3u);
  EXPECT_EQ(f, 1u);
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadCpper->LoadFromFile(fn, models, materials));
  EXPECT_EQ(models[0].Vertices.size(), 3u);
}

// ---- line forms, one small file each ----

struct TLineCase {
  const char* Name;
  std::function<void(TCppParts&)> Make;
  std::function<void(const T3DModel&, const TGLMaterials&)> Check;
};

void PrintTo(const TLineCase& c, std::ostream* os) { *os << c.Name; }

class LoadCppLines : public testing::TestWithParam<TLineCase> {};

TEST_P(LoadCppLines, Read) {
  TCppParts parts;
  GetParam().Make(parts);
  T3dModels models;
  TGLMaterials materials;
  TUiScope ui;
  ASSERT_TRUE(OpglModelLoadCpper->LoadFromFile(WriteFile("m.cpp", parts.Text()), models, materials));
  ASSERT_EQ(models.size(), 1u);
  ASSERT_FALSE(materials.empty());
  EXPECT_TRUE(ui.Notices().empty());
  GetParam().Check(models[0], materials);
}

const TLineCase kLineCases[] = {
    {"VertexSuffixesAndExponent",
     [](TCppParts& p) { p.Vertices = "{-0.5f,0.25f,1.5e-005f},\n{1.0f,0.0f,0.0f},\n{0.0f,1.0f,0.0f},\n"; },
     [](const T3DModel& m, const TGLMaterials&) {
       EXPECT_FLOAT_EQ(m.Vertices[0].X, -0.5f);
       EXPECT_FLOAT_EQ(m.Vertices[0].Y, 0.25f);
       EXPECT_FLOAT_EQ(m.Vertices[0].Z, 1.5e-5f);
     }},
    {"CapitalExponentReadsLikeSmall",
     [](TCppParts& p) { p.Vertices = "{-0.5f,0.25f,1.5E-005f},\n{1.0f,0.0f,0.0f},\n{0.0f,1.0f,0.0f},\n"; },
     [](const T3DModel& m, const TGLMaterials&) { EXPECT_FLOAT_EQ(m.Vertices[0].Z, 1.5e-5f); }},
    {"NineValueFaceCountsFromZero", [](TCppParts& p) { p.Faces = "{2,1,0 ,0,1,2 ,1,2,0 },\n"; },
     [](const T3DModel& m, const TGLMaterials&) {
       EXPECT_EQ(m.Faces[0].V1, 2u);
       EXPECT_EQ(m.Faces[0].V3, 0u);
       // The corner of vertex 2 names texture coordinate 1, that of vertex 1 names 2.
       EXPECT_FLOAT_EQ(m.TextureCoords[2].tS, 1.0f);
       EXPECT_FLOAT_EQ(m.TextureCoords[1].tT, 1.0f);
     }},
    {"SixValueFaceSetsVerticesAndNormals",
     [](TCppParts& p) {
       p.Faces = "{0,1,2 ,2,2,2 },\n";
       p.Normals = "{1.0f,0.0f,0.0f},\n{0.0f,1.0f,0.0f},\n{0.0f,0.0f,-1.0f},\n";
     },
     [](const T3DModel& m, const TGLMaterials&) {
       for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(m.Normals[k].Z, -1.0f) << k;
     }},
    {"TabsAndBlanksAnywhere",
     [](TCppParts& p) {
       p.Faces = "\t\t{ 0 ,\t1 , 2 }\t,\n";
       p.Vertices = "\t{\t0.0f ,\t2.0f,0.0f } ,\n\n\t\n// Object #-1\n{1.0f,0.0f,0.0f},\n{0.0f,1.0f,0.0f},\n";
     },
     [](const T3DModel& m, const TGLMaterials&) {
       EXPECT_FLOAT_EQ(m.Vertices[0].Y, 2.0f);
       EXPECT_EQ(m.Faces[0].V2, 1u);
     }},
    {"SeveralElementsOnALine",
     [](TCppParts& p) {
       p.DeclaredFaces = 2;
       p.Faces = "{0,1,2 ,0,1,2 ,0,1,2 }, {2,1,0 ,0,1,2 ,0,1,2 },\n";
       p.Vertices = "{0.0f,0.0f,0.0f},{1.0f,0.0f,0.0f},{0.0f,1.0f,0.0f}\n";
     },
     [](const T3DModel& m, const TGLMaterials&) {
       ASSERT_EQ(m.Faces.size(), 2u);
       EXPECT_EQ(m.Faces[1].V1, 2u);
       EXPECT_FLOAT_EQ(m.Vertices[2].Y, 1.0f);
     }},
    {"ElementLeftOpenEndsWithItsArray",
     [](TCppParts& p) {
       p.Faces = "{0,1,2 ,0,1,2 ,0,1,2\n";
       p.Vertices = ",5.0f\n" + p.Vertices;
     },
     [](const T3DModel& m, const TGLMaterials&) {
       ASSERT_EQ(m.Vertices.size(), 3u);
       EXPECT_FLOAT_EQ(m.Vertices[1].X, 1.0f);
       EXPECT_EQ(m.Faces[0].V3, 2u);
     }},
    {"MaterialRecord",
     [](TCppParts& p) {
       p.DeclaredMaterials = 1;
       p.Materials = kRedRecord;
     },
     [](const T3DModel&, const TGLMaterials& ms) {
       ASSERT_EQ(ms.size(), 1u);
       const TGLMaterial& m = ms[0];
       EXPECT_FLOAT_EQ(m.mtAmbient[0], 0.1f);
       EXPECT_FLOAT_EQ(m.mtAmbient[2], 0.3f);
       EXPECT_FLOAT_EQ(m.mtDiffuse[1], 0.5f);
       EXPECT_FLOAT_EQ(m.mtSpecular[2], 0.9f);
       EXPECT_FLOAT_EQ(m.mtEmission[0], 0.0f);
       for (float a : {m.mtAmbient[3], m.mtDiffuse[3], m.mtSpecular[3], m.mtEmission[3], m.mtAlpha})
         EXPECT_FLOAT_EQ(a, 1.0f);
       EXPECT_FLOAT_EQ(m.mtShinePercent, 0.0625f);
       EXPECT_EQ(m.mtTexture, 0u);
     }},
    {"ShininessTakenModulo128",
     [](TCppParts& p) {
       p.DeclaredMaterials = 1;
       p.Materials = "{{0.1f,0.2f,0.3f},{0.4f,0.5f,0.6f},{0.7f,0.8f,0.9f},{0.0f,0.0f,0.0f},0.25f,130.0f,-1},\n";
     },
     [](const T3DModel&, const TGLMaterials& ms) {
       EXPECT_FLOAT_EQ(ms[0].mtShinePercent, 2.0f / 128);
       EXPECT_FLOAT_EQ(ms[0].mtAlpha, 0.25f);
       EXPECT_FLOAT_EQ(ms[0].mtDiffuse[3], 0.25f);
     }},
    {"RecordOverSeveralLines",
     [](TCppParts& p) {
       p.DeclaredMaterials = 1;
       p.Materials = "{{0.1f,0.2f,0.3f},\n {0.4f,0.5f,0.6f},\n {0.7f,0.8f,0.9f},\n {0.0f,0.1f,0.0f},0.5f,16.0f,-1},\n";
     },
     [](const T3DModel&, const TGLMaterials& ms) {
       EXPECT_FLOAT_EQ(ms[0].mtSpecular[0], 0.7f);
       EXPECT_FLOAT_EQ(ms[0].mtEmission[1], 0.1f);
       EXPECT_FLOAT_EQ(ms[0].mtShinePercent, 0.125f);
     }},
    {"MaterialReferences",
     [](TCppParts& p) {
       p.DeclaredMaterials = 2;
       p.Materials = std::string(kRedRecord) + kRedRecord;
       p.DeclaredFaces = 16;
       p.Faces.clear();
       for (int i = 0; i < 16; ++i) p.Faces += "{0,1,2 ,0,1,2 ,0,1,2 },\n";
       p.MaterialRefs = "{0,12},\n{1,4},\n";
     },
     [](const T3DModel& m, const TGLMaterials& ms) {
       ASSERT_EQ(ms.size(), 2u);
       for (int f = 0; f < 16; ++f) EXPECT_EQ(m.Faces[f].MatID, f < 12 ? 0 : 1) << f;
     }},
    {"TabsInMaterialReferences",
     [](TCppParts& p) {
       p.DeclaredMaterials = 2;
       p.Materials = std::string(kRedRecord) + kRedRecord;
       p.MaterialRefs = "\t{\t1 ,\t1\t},\n";
     },
     [](const T3DModel& m, const TGLMaterials&) { EXPECT_EQ(m.Faces[0].MatID, 1); }},
    // The runs after the name: a blank before the number makes an empty first run, so the number is
    // still the second.
    {"TextureNumberAfterABlank", [](TCppParts& p) { p.TextureMaps = "{\"none.bmp\" 0},\n"; },
     [](const T3DModel& m, const TGLMaterials&) { EXPECT_EQ(m.Faces.size(), 1u); }},
    {"WithoutMaterialsAVisibleDefault", [](TCppParts&) {},
     [](const T3DModel& m, const TGLMaterials& ms) {
       ASSERT_EQ(ms.size(), 1u);
       EXPECT_EQ(ms[0].mtName.str(), "WhitePlastic");
       EXPECT_FLOAT_EQ(ms[0].mtAlpha, 1.0f);
       EXPECT_FLOAT_EQ(ms[0].mtDiffuse[3], 1.0f);
       EXPECT_EQ(m.Faces[0].MatID, 0);
     }},
    {"FewerVerticesThanDeclared", [](TCppParts& p) { p.DeclaredVertices = 8; },
     [](const T3DModel& m, const TGLMaterials&) {
       EXPECT_EQ(m.Vertices.size(), 3u);
       EXPECT_EQ(m.VerticeNum, 3u);
     }},
    {"WithoutNormalsSmoothOnes", [](TCppParts& p) { p.Normals.clear(); },
     [](const T3DModel& m, const TGLMaterials&) {
       // A flat triangle in the XY plane: every smooth normal is the plane's.
       ASSERT_EQ(m.Normals.size(), 3u);
       for (const T3dPoint& n : m.Normals) EXPECT_FLOAT_EQ(std::fabs(n.Z), 1.0f);
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, LoadCppLines, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<TLineCase>& i) { return std::string(i.param.Name); });

TEST(LoadCpp, CapitalStaticAndDeclarationsWithASemicolonOpenNoArray) {
  TCppParts parts;
  parts.Normals.clear();
  std::string text = parts.Text();
  text += "Static GLfloat normals [3][3] = {\n{9.0f,9.0f,9.0f},\n};\n";
  text += "STATIC GLfloat normals [3][3] = {\n{9.0f,9.0f,9.0f},\n};\n";
  text += "static GLfloat normals [3][3] = { {9.0f,9.0f,9.0f} };\n";
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadCpper->LoadFromFile(WriteFile("caps.cpp", text), models, materials));
  for (const T3dPoint& n : models[0].Normals) EXPECT_NE(n.X, 9.0f);
}

// ---- values changed, passed over or not read: said once, in the read's note ----

// Four vertices, v0 to v3 at lines 7 to 10, and two faces, (0, 1, 2) at line 3 and (0, 2, 3) at line 4.
TCppParts TwoFaces() {
  TCppParts p;
  p.DeclaredFaces = 2;
  p.Faces = "{0,1,2 ,0,1,2 ,0,1,2 },\n{0,2,3 ,0,2,3 ,0,2,3 },\n";
  p.DeclaredVertices = p.DeclaredNormals = p.DeclaredTextures = 4;
  p.Vertices = "{0.0f,0.0f,0.0f},\n{1.0f,0.0f,0.0f},\n{0.0f,1.0f,0.0f},\n{0.0f,0.0f,1.0f},\n";
  p.Normals += "{0.0f,0.0f,1.0f},\n";
  p.TextureCoords += "{1.0f,1.0f},\n";
  return p;
}

using TPoint3 = std::array<float, 3>;
const TPoint3 kV0{0, 0, 0}, kV1{1, 0, 0}, kV2{0, 1, 0}, kV3{0, 0, 1};

struct TValueCase {
  const char* Name;
  std::function<void(TCppParts&)> Make;
  std::vector<TPoint3> Vertices;  // the model's, in order
  std::size_t Faces;
  std::string Warning;  // all of it
};
void PrintTo(const TValueCase& c, std::ostream* os) { *os << c.Name; }

class LoadCppValues : public testing::TestWithParam<TValueCase> {};

TEST_P(LoadCppValues, AreSaidOnceInTheNote) {
  const TValueCase& c = GetParam();
  TCppParts parts = TwoFaces();
  c.Make(parts);
  TUiScope ui;
  const TLoaderRead r = ReadThroughLoader(WriteFile("v.cpp", parts.Text()));
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Models.size(), 1u);
  const T3DModel& m = r.Models[0];
  std::vector<TPoint3> got;
  for (const T3dPoint& v : m.Vertices) got.push_back({v.X, v.Y, v.Z});
  EXPECT_EQ(got, c.Vertices);
  EXPECT_EQ(m.Faces.size(), c.Faces);
  EXPECT_EQ(m.VerticeNum, m.Vertices.size());
  for (const TTriangle& f : m.Faces)
    for (uint32_t v : f.VertexIDs) EXPECT_LT(v, m.Vertices.size());
  for (const T3dPoint& n : m.Normals) EXPECT_TRUE(std::isfinite(n.X) && std::isfinite(n.Y) && std::isfinite(n.Z));
  EXPECT_EQ(r.Warning, c.Warning);
  EXPECT_TRUE(ui.Notices().empty()) << ui.Notices().front();  // no box of its own
}

const char kDamagedV1[] =
    "1 vertex holds a value that is no number, or fewer than three (at line 8); 1 face that uses such a vertex was "
    "left out (at line 3)";

const char kDamagedN1[] =
    "1 normal holds a value that is no number, or fewer than three (at line 14); 1 face that uses such a normal was "
    "left out (at line 3)";

const TValueCase kValueCases[] = {
    {"Whole", [](TCppParts&) {}, {kV0, kV1, kV2, kV3}, 2, ""},
    // A value that is no number keeps its place: the vertex is not read, rather than read as
    // (-0.5, -0.5, 0), and its face is left out.
    {"NoNumberKeepsItsPlace",
     [](TCppParts& p) { p.Vertices.replace(18, 17, "{nanf,-0.5f,-0.5f}"); },
     {kV0, kV2, kV3},
     1,
     kDamagedV1},
    {"OldPrintfInfinity",
     [](TCppParts& p) { p.Vertices.replace(18, 17, "{1.#INF,0.0f,0.0f}"); },
     {kV0, kV2, kV3},
     1,
     kDamagedV1},
    {"EmptyValue", [](TCppParts& p) { p.Vertices.replace(18, 17, "{1.0f,,0.0f}"); }, {kV0, kV2, kV3}, 1, kDamagedV1},
    {"ValuesWithoutAComma",
     [](TCppParts& p) { p.Vertices.replace(18, 17, "{1.0f 0.0f,0.0f}"); },
     {kV0, kV2, kV3},
     1,
     kDamagedV1},
    {"TwoValues", [](TCppParts& p) { p.Vertices.replace(18, 17, "{1.0f,0.0f}"); }, {kV0, kV2, kV3}, 1, kDamagedV1},
    {"NoNumberInW",
     [](TCppParts& p) { p.Vertices.replace(18, 17, "{1.0f,0.0f,0.0f,nanf}"); },
     {kV0, kV2, kV3},
     1,
     kDamagedV1},
    {"BeyondTheDeclaredCount",
     [](TCppParts& p) { p.DeclaredVertices = 3; },
     {kV0, kV1, kV2},
     1,
     "1 vertex beyond the 3 the file declares was not read (at line 10); 1 face that uses such a vertex was left "
     "out (at line 4)"},
    // A damaged normal or texture coordinate keeps its index too: normal 1 and texture coordinate 1 are
    // used by face (0, 1, 2) only, which is left out.
    {"NormalNotANumber",
     [](TCppParts& p) { p.Normals.replace(18, 17, "{0.0f,x1,1.0f}"); },
     {kV0, kV1, kV2, kV3},
     1,
     kDamagedN1},
    {"NormalNoNumberFirst",
     [](TCppParts& p) { p.Normals.replace(18, 17, "{nanf,0.0f,1.0f}"); },
     {kV0, kV1, kV2, kV3},
     1,
     kDamagedN1},
    {"NormalOfTwoValues",
     [](TCppParts& p) { p.Normals.replace(18, 17, "{0.0f,1.0f}"); },
     {kV0, kV1, kV2, kV3},
     1,
     kDamagedN1},
    {"TextureOldPrintfInfinity",
     [](TCppParts& p) { p.TextureCoords.replace(13, 11, "{1.#INF,0.0f}"); },
     {kV0, kV1, kV2, kV3},
     1,
     "1 texture coordinate holds a value that is no number, or fewer than two (at line 20); 1 face that uses such "
     "a texture coordinate was left out (at line 3)"},
    {"TextureEmptyValue",
     [](TCppParts& p) { p.TextureCoords.replace(13, 11, "{,0.0f}"); },
     {kV0, kV1, kV2, kV3},
     1,
     "1 texture coordinate holds a value that is no number, or fewer than two (at line 20); 1 face that uses such "
     "a texture coordinate was left out (at line 3)"},
    {"TextureOfOneValue",
     [](TCppParts& p) { p.TextureCoords.replace(13, 11, "{1.0f}"); },
     {kV0, kV1, kV2, kV3},
     1,
     "1 texture coordinate holds a value that is no number, or fewer than two (at line 20); 1 face that uses such "
     "a texture coordinate was left out (at line 3)"},
    // A face is left out once, however many of its elements are damaged.
    {"DamagedVertexAndNormalOfOneFace",
     [](TCppParts& p) {
       p.Vertices.replace(18, 17, "{nanf,0.0f,0.0f}");
       p.Normals.replace(18, 17, "{nanf,0.0f,1.0f}");
     },
     {kV0, kV2, kV3},
     1,
     "1 vertex holds a value that is no number, or fewer than three (at line 8); 1 normal holds a value that is no "
     "number, or fewer than three (at line 14); 1 face that uses such a vertex or normal was left out (at line 3)"},
    {"DamagedTextureNoFaceUses",
     [](TCppParts& p) {
       p.Faces.replace(39, 5, "0,2,1");
       p.TextureCoords.replace(39, 11, "{nanf,0.0f}");
     },
     {kV0, kV1, kV2, kV3},
     2,
     "1 texture coordinate holds a value that is no number, or fewer than two (at line 22)"},
    {"DamagedVertexNoFaceUses",
     [](TCppParts& p) {
       p.DeclaredVertices = 5;
       p.Vertices += "{x,0.0f,0.0f},\n";
     },
     {kV0, kV1, kV2, kV3},
     2,
     "1 vertex holds a value that is no number, or fewer than three (at line 11)"},
    // Number characters with an "e" that are no number read as 1, the exporters' rule, and are said.
    {"ExponentBeyondAFloatAndBareExponent",
     [](TCppParts& p) { p.Vertices.replace(18, 17, "{1e39f,2e,0.0f}"); },
     {kV0, {1, 1, 0}, kV2, kV3},
     2,
     "2 values with an \"e\" that are no numbers were read as 1 (the first at line 8)"},
    {"ExponentInANormal",
     [](TCppParts& p) { p.Normals.replace(0, 17, "{0.0f,0.0f,1e99f}"); },
     {kV0, kV1, kV2, kV3},
     2,
     "1 value with an \"e\" that is no number was read as 1 (at line 13)"},
    {"FifthValue",
     [](TCppParts& p) { p.Vertices.replace(18, 17, "{1.0f,0.0f,0.0f,1.0f,7.0f}"); },
     {kV0, kV1, kV2, kV3},
     2,
     "1 value its element does not take was passed over (at line 8)"},
    {"ValueOnTheNextLineWithoutItsComma",
     [](TCppParts& p) { p.Vertices.replace(18, 17, "{1.0f,0.0f,0.0f\n5.0f}"); },
     {kV0, kV1, kV2, kV3},
     2,
     "1 value its element does not take was passed over (at line 9)"},
    // An element that is not read passes over all of it: its extra values are not said again.
    {"ExtraValuesOfADamagedVertex",
     [](TCppParts& p) { p.Vertices.replace(18, 17, "{nanf,0.0f,0.0f,1.0f,7.0f}"); },
     {kV0, kV2, kV3},
     1,
     kDamagedV1},
    {"TextWithoutACommaInADamagedVertex",
     [](TCppParts& p) { p.Vertices.replace(18, 17, "{nanf,0.0f,0.0f\n5.0f}"); },
     {kV0, kV2, kV3},
     1,
     kDamagedV1},
};

INSTANTIATE_TEST_SUITE_P(Table, LoadCppValues, testing::ValuesIn(kValueCases),
                         [](const testing::TestParamInfo<TValueCase>& i) { return std::string(i.param.Name); });

// ---- number spellings ----

// How the reader takes each spelling of a vertex value: C literal suffixes in any mix and case, blanks
// around the number and before its suffix, a sign; no hexadecimal, no names, no second number.
enum class TTaken : uint8_t { kValue, kOne, kNoNumber };
struct TValueSpelling {
  const char* Text;
  TTaken Taken;
  float Value;  // compared bit for bit, so that the sign of a zero counts
};

TEST(LoadCpp, ValueSpellings) {
  const TValueSpelling kRows[] = {
      {"1.0f", TTaken::kValue, 1},
      {"1.0F", TTaken::kValue, 1},
      {"-2.5", TTaken::kValue, -2.5f},
      {"+2.5f", TTaken::kValue, 2.5f},
      {".5f", TTaken::kValue, 0.5f},
      {"5.", TTaken::kValue, 5},
      {"1u", TTaken::kValue, 1},
      {"1.0lf", TTaken::kValue, 1},
      {"1.0fUL", TTaken::kValue, 1},
      {" \t1.0f\t ", TTaken::kValue, 1},
      {"1.0 f", TTaken::kValue, 1},
      {"1e2f", TTaken::kValue, 100},
      {"1E+2", TTaken::kValue, 100},
      {"-1e-50f", TTaken::kValue, -0.0f},
      {"-0.0f", TTaken::kValue, -0.0f},
      {"0.1f", TTaken::kValue, 0.1f},
      {"3.4028235e+38f", TTaken::kValue, 3.4028235e+38f},
      {"1e39f", TTaken::kOne, 1},
      {"2e", TTaken::kOne, 1},
      {"e", TTaken::kOne, 1},
      {"0x10", TTaken::kNoNumber, 0},
      {"0x1p3f", TTaken::kNoNumber, 0},
      {"1.0f 2.0f", TTaken::kNoNumber, 0},
      {"1 .0", TTaken::kNoNumber, 0},
      {"nanf", TTaken::kNoNumber, 0},
      {"inf", TTaken::kNoNumber, 0},
      {"1.#INF", TTaken::kNoNumber, 0},
      {"-", TTaken::kNoNumber, 0},
      {"+-1", TTaken::kNoNumber, 0},
      {"--1", TTaken::kNoNumber, 0},
      {"1..0", TTaken::kNoNumber, 0},
      {"f", TTaken::kNoNumber, 0},
      {"1\v", TTaken::kNoNumber, 0},
  };
  for (const TValueSpelling& row : kRows) {
    SCOPED_TRACE(row.Text);
    TCppParts parts = TwoFaces();
    parts.Vertices.replace(18, 17, std::string("{") + row.Text + ",0.0f,0.0f}");
    const TLoaderRead r = ReadThroughLoader(WriteFile("spell.cpp", parts.Text()));
    ASSERT_TRUE(r.Ok) << r.Error;
    const std::vector<T3dPoint>& v = r.Models[0].Vertices;
    if (row.Taken == TTaken::kNoNumber) {
      EXPECT_EQ(v.size(), 3u);
      EXPECT_EQ(r.Warning, kDamagedV1);
      continue;
    }
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(std::bit_cast<uint32_t>(v[1].X), std::bit_cast<uint32_t>(row.Value)) << v[1].X;
    EXPECT_EQ(r.Warning,
              row.Taken == TTaken::kOne ? "1 value with an \"e\" that is no number was read as 1 (at line 8)" : "");
  }
}

// How the reader takes each spelling of a whole number: a face's vertex, a material reference's
// material and a declared length. A sign and C suffixes are taken, "-0" too; no fraction, exponent or
// hexadecimal. -1 stands for a refused file (a face or reference) or a length not read.
struct TWholeSpelling {
  const char* Text;
  int64_t Face, Material, Length;
};

TEST(LoadCpp, WholeNumberSpellings) {
  const TWholeSpelling kRows[] = {
      {"3", 3, -1, 3},
      {"+3", 3, -1, 3},
      {"03", 3, -1, 3},
      {"0", 0, 0, 0},
      {"+0", 0, 0, 0},
      {"-0", 0, 0, 0},
      {"0000000000000000000000000", 0, 0, 0},
      {" 0\t", 0, 0, 0},
      {"0u", 0, 0, 0},
      {"0UL", 0, 0, 0},
      {"0 u", 0, 0, 0},
      {"0f", 0, 0, 0},
      {"-1", -1, -1, -1},
      {"+-0", -1, -1, -1},
      {"-+0", -1, -1, -1},
      {"0.0", -1, -1, -1},
      {"0e0", -1, 0, -1},  // a reference cuts its numbers without exponents: material 0, 0 faces
      {"0x0", -1, 0, 0},   // the numbers before the "x"
      // A length runs to the last 32-bit number.
      {"2147483648", -1, -1, 2147483648},
      {"4294967295", -1, -1, 4294967295},
      {"4294967296", -1, -1, -1},
      {"99999999999999999999", -1, -1, -1},
      {"", -1, -1, 3},  // a length is the number after the first "[": the next array's
  };
  for (const TWholeSpelling& row : kRows) {
    SCOPED_TRACE(std::string("\"") + row.Text + "\"");
    TCppParts parts = TwoFaces();
    parts.Faces.replace(1, 1, row.Text);  // face 0's first vertex
    TLoaderRead r = ReadThroughLoader(WriteFile("face.cpp", parts.Text()));
    EXPECT_EQ(r.Ok, row.Face >= 0) << r.Error;
    if (r.Ok && row.Face >= 0) {
      const T3DModel& m = r.Models[0];
      const TPoint3 kAt[] = {kV0, kV1, kV2, kV3};
      const T3dPoint& v = m.Vertices[m.Faces[0].VertexIDs[0]];
      EXPECT_EQ((TPoint3{v.X, v.Y, v.Z}), kAt[row.Face]);
    }

    parts = TwoFaces();
    parts.MaterialRefs = std::string("{") + row.Text + ",2},\n";
    r = ReadThroughLoader(WriteFile("ref.cpp", parts.Text()));
    EXPECT_EQ(r.Ok, row.Material >= 0) << r.Error;

    parts = TwoFaces();
    std::string text = parts.Text();
    const std::string decl = "vertices [4]";
    text.replace(text.find(decl), decl.size(), std::string("vertices [") + row.Text + "]");
    uint32_t mat = 0, v = 9, n = 0, t = 0, f = 0;
    OpglModelLoadCpper->GetFileInfo(WriteFile("length.cpp", text), mat, v, n, t, f);
    EXPECT_EQ(v, row.Length < 0 ? 0u : static_cast<uint32_t>(row.Length));
  }
}

// An index is read up to the last 32-bit number: one that large names a material the file does not
// hold, one past it is no whole number of the file's.
TEST(LoadCpp, IndicesRunToTheLast32BitNumber) {
  const struct {
    const char* Text;
    const char* Refusal;
  } kRows[] = {{"2147483648", "a material reference names a material the file does not hold"},
               {"4294967295", "a material reference names a material the file does not hold"},
               {"4294967296", "a count or index is not a whole number from 0 to 4294967295"}};
  for (const auto& row : kRows) {
    TCppParts parts = TwoFaces();
    parts.MaterialRefs = std::string("{") + row.Text + ",2},\n";
    const TLoaderRead r = ReadThroughLoader(WriteFile("ref.cpp", parts.Text()));
    EXPECT_FALSE(r.Ok) << row.Text;
    EXPECT_NE(r.Error.find(row.Refusal), std::string::npos) << row.Text << ": " << r.Error;
  }
}

// Every face left out: there is no model, and the refusal names the first vertex that was not read.
TEST(LoadCpp, EveryFaceLeftOutIsRefused) {
  TCppParts parts = TwoFaces();
  parts.Vertices.replace(0, 17, "{0.0f,nanf,0.0f}");
  TKeepScene scene;
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(WriteFile("all.cpp", parts.Text()), scene.Models, scene.Materials));
  EXPECT_EQ(OpglModelLoader->LastError(), "every face uses a vertex that could not be read (the first at line 7)");
  EXPECT_TRUE(scene.Untouched());

  parts = TwoFaces();
  parts.Normals.replace(0, 17, "{nanf,0.0f,1.0f}");
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(WriteFile("all.cpp", parts.Text()), scene.Models, scene.Materials));
  EXPECT_EQ(OpglModelLoader->LastError(), "every face uses a normal that could not be read (the first at line 13)");
  EXPECT_TRUE(scene.Untouched());
}

// A colour value that is no number is passed over: the material keeps its own, and the note says so.
TEST(LoadCpp, ColourNoNumberKeepsTheMaterialsOwn) {
  TCppParts parts;
  parts.DeclaredMaterials = 1;
  parts.Materials = "{{nanf,0.2f,0.3f},{0.4f},{,0.5f},{0.0f},1.0f,8.0f,-1},\n";
  TGLMaterial initial;
  OpglMaterialManager->InitialGLMaterial(initial);
  TUiScope ui;
  const TLoaderRead r = ReadThroughLoader(WriteFile("c.cpp", parts.Text()));
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Materials.size(), 1u);
  const TGLMaterial& m = r.Materials[0];
  EXPECT_FLOAT_EQ(m.mtAmbient[0], initial.mtAmbient[0]);
  EXPECT_FLOAT_EQ(m.mtAmbient[1], 0.2f);  // the values after it keep their places
  EXPECT_FLOAT_EQ(m.mtSpecular[0], initial.mtSpecular[0]);
  EXPECT_FLOAT_EQ(m.mtSpecular[1], 0.5f);
  EXPECT_EQ(r.Warning,
            "2 colour values that are no numbers were passed over, their materials' own kept (the first at line 3)");
  EXPECT_EQ(r.Models[0].Faces.size(), 1u);
}

// ---- hostile files ----

struct THostileCase {
  const char* Name;
  TRowText Text;
};

void PrintTo(const THostileCase& c, std::ostream* os) { *os << c.Name; }

class LoadCppHostile : public testing::TestWithParam<THostileCase> {};

TEST_P(LoadCppHostile, FailsAndLeavesTheSceneAsItWas) {
  TKeepScene scene;
  TUiScope ui;
  EXPECT_FALSE(OpglModelLoadCpper->LoadFromFile(WriteFile("h.cpp", GetParam().Text()), scene.Models, scene.Materials));
  EXPECT_TRUE(scene.Untouched());
}

std::string With(const std::function<void(TCppParts&)>& aChange) {
  TCppParts p;
  aChange(p);
  return p.Text();
}

std::vector<THostileCase> HostileCases() {
  return {
      {"EmptyFile", ""},
      {"NoDeclarations", "{0,1,2},\n{0.0f,0.0f,0.0f},\n"},
      {"NoFacesDeclared", With([](TCppParts& p) { p.Faces.clear(); })},
      {"NoVerticesDeclared", With([](TCppParts& p) { p.Vertices.clear(); })},
      {"FacesDeclaredButNoneHeld", With([](TCppParts& p) { p.Faces = "// none\n"; })},
      {"FaceVertexBeyondTheVertices", With([](TCppParts& p) { p.Faces = "{0,1,3 ,0,1,2 ,0,1,2 },\n"; })},
      {"FaceNormalBeyondTheNormals", With([](TCppParts& p) { p.Faces = "{0,1,2 ,0,1,3 ,0,1,2 },\n"; })},
      {"FaceTextureBeyondTheCoordinates", With([](TCppParts& p) { p.Faces = "{0,1,2 ,0,1,2 ,0,1,9 },\n"; })},
      {"FaceValueNegative", With([](TCppParts& p) { p.Faces = "{0,-1,2 ,0,1,2 ,0,1,2 },\n"; })},
      {"FaceValueNotAnInteger", With([](TCppParts& p) { p.Faces = "{0,1.5,2 ,0,1,2 ,0,1,2 },\n"; })},
      {"FaceValueBeyond32Bits", With([](TCppParts& p) { p.Faces = "{0,4294967296,2 },\n"; })},
      {"MoreFacesThanDeclared", With([](TCppParts& p) { p.Faces += p.Faces; })},
      {"MoreNormalsThanDeclared", With([](TCppParts& p) { p.DeclaredNormals = 2; })},
      {"MoreTextureCoordsThanDeclared", With([](TCppParts& p) { p.DeclaredTextures = 1; })},
      {"FaceOfTwoVertices", With([](TCppParts& p) { p.Faces = "{0,1},\n"; })},
      {"OpacityOldPrintfInfinity", With([](TCppParts& p) {
         p.DeclaredMaterials = 1;
         p.Materials = "{{0.1f},{0.4f},{0.7f},{0.0f},1.#INF,8.0f,-1},\n";
       })},
      {"ShineMissing", With([](TCppParts& p) {
         p.DeclaredMaterials = 1;
         p.Materials = "{{0.1f},{0.4f},{0.7f},{0.0f},1.0f},\n";
       })},
      {"ValueMissingAfterBrace", With([](TCppParts& p) { p.Faces = "{\n"; })},
      {"ValueMissingAfterComma", With([](TCppParts& p) { p.Faces = "{0,1,\n2},\n"; })},
      {"UnbalancedOpeningBraces", With([](TCppParts& p) { p.Faces = "{{{{{{{{{{{{\n"; })},
      {"MaterialReferenceBeyondTheMaterials", With([](TCppParts& p) { p.MaterialRefs = "{1,1},\n"; })},
      {"MaterialReferenceBeyondTheFaces", With([](TCppParts& p) { p.MaterialRefs = "{0,2},\n"; })},
      {"MaterialReferenceWithoutItsCount", With([](TCppParts& p) { p.MaterialRefs = "{0},\n"; })},
      {"MoreMaterialsThanDeclared", With([](TCppParts& p) {
         p.DeclaredMaterials = 1;
         p.Materials = std::string(kRedRecord) + kRedRecord;
       })},
      {"ColourArrayOutsideARecord", With([](TCppParts& p) {
         p.DeclaredMaterials = 1;
         p.Materials = "{0.1f,0.2f,0.3f},\n";
       })},
      {"OpacityMissingAfterEmission", With([](TCppParts& p) {
         p.DeclaredMaterials = 1;
         p.Materials = "{{0.1f},{0.4f},{0.7f},{0.0f}},\n";
       })},
      {"ShininessBeyondIntegers", With([](TCppParts& p) {
         p.DeclaredMaterials = 1;
         p.Materials = "{{0.1f},{0.4f},{0.7f},{0.0f},1.0f,1e30f,-1},\n";
       })},
      {"OverMaxMaterialRecords",
       [] {
         return With([](TCppParts& p) {
           p.DeclaredMaterials = 100000;
           for (int i = 0; i <= 65536; ++i) p.Materials += "{{1\n";
         });
       }},
      {"TextureNameWithoutQuotes", With([](TCppParts& p) { p.TextureMaps = "{checker.bmp,0},\n"; })},
      {"TextureNameWithoutNumber", With([](TCppParts& p) { p.TextureMaps = "{\"checker.bmp\"},\n"; })},
      // The number right after the quote is the first run: the second is no number.
      {"TextureNumberRightAfterTheQuote", With([](TCppParts& p) { p.TextureMaps = "{\"checker.bmp\"0},\n"; })},
      {"MegabyteLineOfValues",
       [] {
         return With([](TCppParts& p) {
           p.Normals = "{";
           while (p.Normals.size() < (1u << 20)) p.Normals += "1.0f,";
           p.Normals += "\n";
         });
       }},
      {"AbsurdDeclaredLengths", With([](TCppParts& p) {
         p.DeclaredFaces = 4000000000u;
         p.Faces = "{0,1,2 ,0,1,2 ,0,1,9 },\n";
       })},
  };
}

INSTANTIATE_TEST_SUITE_P(Rows, LoadCppHostile, testing::ValuesIn(HostileCases()),
                         [](const testing::TestParamInfo<THostileCase>& i) { return std::string(i.param.Name); });

TEST(LoadCpp, AbsurdDeclaredLengthsAllocateOnlyWhatIsHeld) {
  TCppParts parts;
  parts.DeclaredFaces = parts.DeclaredVertices = parts.DeclaredNormals = parts.DeclaredTextures = 4000000000u;
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadCpper->LoadFromFile(WriteFile("absurd.cpp", parts.Text()), models, materials));
  EXPECT_EQ(models[0].Vertices.size(), 3u);
  EXPECT_LT(models[0].Vertices.capacity(), 1000u);
}

TEST(LoadCpp, MissingFileFails) {
  T3dModels models;
  TGLMaterials materials;
  EXPECT_FALSE(OpglModelLoadCpper->LoadFromFile(MakeTempDir("none") + "/absent.cpp", models, materials));
  EXPECT_TRUE(models.empty() && materials.empty());
}

// Every cut of the cube either reads or fails; a failure appends nothing, and a model that reads has
// every index inside its lists and every face on one of its materials.
void ExpectReadsOrFailsCleanly(const std::string& aText, const std::string& aPath, const std::string& aWhat) {
  std::ofstream(aPath, std::ios::binary | std::ios::trunc) << aText;
  T3dModels models;
  TGLMaterials materials;
  if (!OpglModelLoadCpper->LoadFromFile(aPath, models, materials)) {
    ASSERT_TRUE(models.empty() && materials.empty()) << aWhat;
    return;
  }
  ASSERT_EQ(models.size(), 1u) << aWhat;
  const T3DModel& m = models[0];
  ASSERT_FALSE(materials.empty()) << aWhat;
  for (const TTriangle& f : m.Faces) {
    ASSERT_GE(f.MatID, 0) << aWhat;
    ASSERT_LT(static_cast<size_t>(f.MatID), materials.size()) << aWhat;
    for (int k = 0; k < 3; ++k) {
      ASSERT_LT(f.VertexIDs[k], m.Vertices.size()) << aWhat;
      ASSERT_LT(f.NormalIDs[k], m.Normals.size()) << aWhat;
      ASSERT_LT(f.TextureIDs[k], m.TextureCoords.size()) << aWhat;
    }
  }
}

TEST(LoadCpp, EveryPrefixOfTheCubeReadsOrFailsCleanly) {
  const std::string good = ReadFile(kCppDir + "cube.cpp");
  ASSERT_FALSE(good.empty());
  const std::string path = MakeTempDir("prefix") + "/p.cpp";
  TUiScope ui;
  for (size_t n = 0; n <= good.size(); ++n)
    ASSERT_NO_FATAL_FAILURE(ExpectReadsOrFailsCleanly(good.substr(0, n), path, "prefix " + std::to_string(n)));
}

// Braces, commas and quotes moved, doubled or dropped at random places of the cube.
TEST(LoadCpp, ShuffledBracesAndCommasReadOrFailCleanly) {
  const std::string good = ReadFile(kCppDir + "cube.cpp");
  const std::string path = MakeTempDir("shuffle") + "/s.cpp";
  const char marks[] = "{},\";[]";
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<size_t>((static_cast<uint64_t>(seed) * n) >> 32);
  };
  TUiScope ui;
  for (int round = 0; round < 400; ++round) {
    std::string text = good;
    for (int edit = 0, edits = 1 + static_cast<int>(next(4)); edit < edits; ++edit) {
      const size_t at = next(static_cast<uint32_t>(text.size()));
      switch (next(3)) {
        case 0: text.insert(at, 1, marks[next(sizeof marks - 1)]); break;
        case 1: text.erase(at, 1); break;
        default: text[at] = marks[next(sizeof marks - 1)]; break;
      }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectReadsOrFailsCleanly(text, path, "round " + std::to_string(round)));
  }
}

}  // namespace
