#include "modelio/OpglModelLoadSMF.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "common/FixtureRoot.h"
#include "common/RowText.h"
#include "common/TestEnv.h"
#include "modelio/ModelFileSupport.h"
#include "modelio/ModelTestSupport.h"
#include "modelio/OpglModelLoad.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"

namespace {

const std::string kSmfDir = FixtureRoot() + "/smf/";

std::string WriteFile(const std::string& aName, const std::string& aData) { return WriteTempFile("smf", aName, aData); }

// ---- reading ----

TEST(LoadSmf, TetrahedronFixture) {
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadSmfer->LoadFromFile(kSmfDir + "tetra.smf", models, materials));
  ASSERT_EQ(models.size(), 1u);
  ASSERT_EQ(materials.size(), 1u);
  const T3DModel& m = models[0];
  EXPECT_EQ(m.Name, "tetra");
  EXPECT_EQ(m.VerticeNum, 4u);
  EXPECT_EQ(m.FaceNum, 4u);
  ASSERT_EQ(m.Vertices.size(), 4u);
  ASSERT_EQ(m.Faces.size(), 4u);
  // Coordinates pass unchanged: no change of axes.
  EXPECT_FLOAT_EQ(m.Vertices[3].X, 0.5f);
  EXPECT_FLOAT_EQ(m.Vertices[3].Y, 1.5f);
  EXPECT_FLOAT_EQ(m.Vertices[3].Z, -0.5f);
  EXPECT_EQ(m.Faces[1].V1, 1u);
  EXPECT_EQ(m.Faces[1].V2, 2u);
  EXPECT_EQ(m.Faces[1].V3, 3u);
  // Smooth normals, one per vertex; the apex's points up and every one points outwards.
  EXPECT_EQ(m.NormalNum, 4u);
  ASSERT_EQ(m.Normals.size(), 4u);
  EXPECT_GT(m.Normals[3].Y, 0.5f);
  const float cx = 0.625f, cy = 0.375f, cz = -0.625f;  // the centroid
  for (uint32_t v = 0; v < 4; ++v) {
    const T3dPoint &p = m.Vertices[v], &n = m.Normals[v];
    EXPECT_GT((p.X - cx) * n.X + (p.Y - cy) * n.Y + (p.Z - cz) * n.Z, 0) << v;
    EXPECT_NEAR(std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z), 1.0f, 1e-5f) << v;
  }
  EXPECT_EQ(m.TextureCoordNum, 0u);
  for (const TTriangle& f : m.Faces) {
    EXPECT_EQ(f.MatID, 0);
    EXPECT_EQ(f.N1, f.V1);
  }
  EXPECT_EQ(materials[0].mtName.str(), "WhitePlastic");
  EXPECT_EQ(materials[0].mtAlpha, 1.0f);
  EXPECT_EQ(materials[0].mtDiffuse[3], materials[0].mtAlpha);
  EXPECT_EQ(materials[0].mtEmission[3], materials[0].mtAlpha);
}

// Tabs between fields, "E" in a number, and the other line kinds of the format skipped.
TEST(LoadSmf, QuadFixtureWithTabsAndSkippedLines) {
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadSmfer->LoadFromFile(kSmfDir + "quad.smf", models, materials));
  const T3DModel& m = models[0];
  ASSERT_EQ(m.Vertices.size(), 4u);
  ASSERT_EQ(m.Faces.size(), 2u);
  EXPECT_FLOAT_EQ(m.Vertices[0].X, -1.5f);
  EXPECT_FLOAT_EQ(m.Vertices[0].Z, 0.001f);
  EXPECT_FLOAT_EQ(m.Vertices[2].Y, 2.5f);
  EXPECT_EQ(m.Faces[0].V1, 0u);
  EXPECT_EQ(m.Faces[0].V2, 1u);
  EXPECT_EQ(m.Faces[0].V3, 2u);
  EXPECT_EQ(m.Faces[1].V2, 2u);
  EXPECT_EQ(m.Faces[1].V3, 3u);
}

struct TLineCase {
  const char* Name;
  const char* Text;
  float X, Y, Z;        // vertex 0
  uint32_t F1, F2, F3;  // face 0
  uint32_t Vertices;
};

void PrintTo(const TLineCase& c, std::ostream* os) { *os << c.Name; }

class LoadSmfLines : public testing::TestWithParam<TLineCase> {};

TEST_P(LoadSmfLines, Read) {
  const TLineCase& c = GetParam();
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadSmfer->LoadFromFile(WriteFile("cow.smf", c.Text), models, materials));
  const T3DModel& m = models[0];
  EXPECT_EQ(m.Name, "cow");
  ASSERT_EQ(m.Vertices.size(), c.Vertices);
  // Each number is the float its text names, the sign of a zero included.
  const float got[3] = {m.Vertices[0].X, m.Vertices[0].Y, m.Vertices[0].Z}, want[3] = {c.X, c.Y, c.Z};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_EQ(std::signbit(got[i]), std::signbit(want[i])) << i;
  }
  ASSERT_EQ(m.Faces.size(), 1u);
  EXPECT_EQ(m.Faces[0].V1, c.F1);
  EXPECT_EQ(m.Faces[0].V2, c.F2);
  EXPECT_EQ(m.Faces[0].V3, c.F3);
}

const char kThree[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

const TLineCase kLineCases[] = {
    {"PlainPoint", "v 1 2 3\nv 0 0 0\nv 0 1 0\nf 1 2 3\n", 1, 2, 3, 0, 1, 2, 3},
    {"CapitalKeywords", "V 1 2 3\nV 0 0 0\nV 0 1 0\nF 3 2 1\n", 1, 2, 3, 2, 1, 0, 3},
    {"VnLineIsAVertexLine", "v 1 2 3\nvn 0 0 1\nv 0 1 0\nf 1 2 3\n", 1, 2, 3, 0, 1, 2, 3},
    {"SkipsCommentsAndBlankLines", "# v 9 9 9\n\n \t\n  # f 1 1 1\nv 1 2 3\nv 0 0 0\nv 0 1 0\nf 1 2 3\n", 1, 2, 3, 0, 1,
     2, 3},
    {"IndentedLines", "  v 1 2 3\n\tv 0 0 0\n \t v 0 1 0\n\t f 1 2 3\n", 1, 2, 3, 0, 1, 2, 3},
    {"IndentedFaceAfterPlainVertices", "v 1 2 3\nv 0 0 0\nv 0 1 0\n  f 3 1 2\n", 1, 2, 3, 2, 0, 1, 3},
    {"IndentedVertexKeepsItsNumber", "v 1 2 3\n  v 0 0 0\nv 0 1 0\nf 1 2 3\n", 1, 2, 3, 0, 1, 2, 3},
    {"LoneCarriageReturns", "v 1 2 3\rv 0 0 0\rv 0 1 0\rf 1 2 3\r", 1, 2, 3, 0, 1, 2, 3},
    {"MixedLineEnds", "v 1 2 3\r\nv 0 0 0\rv 0 1 0\n\r\rf 1 2 3", 1, 2, 3, 0, 1, 2, 3},
    {"TabsAndRunsOfBlanks", "v\t1 \t 2\t\t3  \r\nv 0 0 0\r\nv 0 1 0\r\nf\t1  2\t3\r\n", 1, 2, 3, 0, 1, 2, 3},
    {"ExtraWordsPassedOver", "v 1 2 3 4 5\nv 0 0 0\nv 0 1 0\nf 1 2 3 x\n", 1, 2, 3, 0, 1, 2, 3},
    {"ExponentsAndSigns", "v -1.5e2 +0.25 2E-1\nv 0 0 0\nv 0 1 0\nf +1 2 3\n", -150, 0.25f, 0.2f, 0, 1, 2, 3},
    {"FacesBeforeVertices", "f 1 2 3\nv 1 2 3\nv 0 0 0\nv 0 1 0\n", 1, 2, 3, 0, 1, 2, 3},
    {"NoLineEndAtTheEnd", "v 1 2 3\nv 0 0 0\nv 0 1 0\nf 1 2 3", 1, 2, 3, 0, 1, 2, 3},
    {"DenormalCoordinates", "v 1e-45 0 0\nv 0 1e-45 0\nv 0 0 1e-45\nf 1 2 3\n", 1e-45f, 0, 0, 0, 1, 2, 3},
    // Rounded once from the text, not through a double.
    {"SmallNumberRoundedOnce", "v 7.038531e-26 0 0\nv 0 0 0\nv 0 1 0\nf 1 2 3\n", 7.03853069e-26f, 0, 0, 0, 1, 2, 3},
    // Below the smallest float: zero of its sign, as the nearest float, not a damaged line.
    {"TooSmallForAFloatIsZero", "v 1e-400 -1e-400 -0\nv 0 0 0\nv 0 1 0\nf 1 2 3\n", 0, -0.0f, -0.0f, 0, 1, 2, 3},
};

INSTANTIATE_TEST_SUITE_P(Table, LoadSmfLines, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<TLineCase>& i) { return std::string(i.param.Name); });

TEST(LoadSmf, AppendsBehindTheSceneWithRenamedMaterialAndClearedMarks) {
  TKeepScene scene;
  scene.Materials = OneMaterial("WhitePlastic");
  ASSERT_TRUE(OpglModelLoadSmfer->LoadFromFile(WriteFile("keep.smf", std::string(kThree) + "f 1 2 3\n"), scene.Models,
                                               scene.Materials));
  ASSERT_EQ(scene.Models.size(), 2u);
  ASSERT_EQ(scene.Materials.size(), 2u);
  EXPECT_FALSE(scene.Selected());
  EXPECT_EQ(scene.Models[0].Name, "Keep");
  EXPECT_EQ(scene.Models[1].Name, "Mat1");  // "keep" repeats "Keep"
  EXPECT_EQ(scene.Models[1].Faces[0].MatID, 1);
  EXPECT_EQ(scene.Materials[0].mtName.str(), "WhitePlastic");
  EXPECT_EQ(scene.Materials[1].mtName.str(), "Mat1");
  EXPECT_TRUE(scene.Models[1].ModelStates.Empty());
}

struct THostileCase {
  const char* Name;
  TRowText Text;
  bool MarksCleared;  // the file was counted: vertex and face lines exist
};

void PrintTo(const THostileCase& c, std::ostream* os) { *os << c.Name; }

class LoadSmfHostile : public testing::TestWithParam<THostileCase> {};

TEST_P(LoadSmfHostile, FailsAndLeavesTheSceneAsItWas) {
  TKeepScene scene;
  EXPECT_FALSE(OpglModelLoadSmfer->LoadFromFile(WriteFile("h.smf", GetParam().Text()), scene.Models, scene.Materials));
  EXPECT_TRUE(scene.Untouched());
  EXPECT_EQ(scene.Selected(), !GetParam().MarksCleared);
}

std::vector<THostileCase> HostileCases() {
  const std::string three = kThree;
  return {
      {"EmptyFile", "", false},
      {"VerticesWithoutFaces", three, false},
      {"FacesWithoutVertices", "f 1 2 3\n", false},
      {"FaceOfTwoNumbers", three + "f 1 2\n", true},
      {"FaceNumberZero", three + "f 0 1 2\n", true},
      {"FaceNumberNegative", three + "f -1 1 2\n", true},
      {"FaceNumberBeyondTheVertices", three + "f 1 2 4\n", true},
      {"FaceNumberBeyond32Bits", three + "f 1 2 4294967297\n", true},
      {"FaceNumberNotAnInteger", three + "f 1 2 3.0\n", true},
      {"FaceNumberText", three + "f 1 2 x\n", true},
      {"FanCornerBeyondTheVertices", three + "f 1 2 3 4\n", true},
      {"VertexOfTwoNumbers", "v 1 2\nv 0 0 0\nv 0 1 0\nf 1 2 3\n", true},
      {"CoordinateNotANumber", "v 1 x 3\nv 0 0 0\nv 0 1 0\nf 1 2 3\n", true},
      {"CoordinateInfinity", "v 1 inf 3\nv 0 0 0\nv 0 1 0\nf 1 2 3\n", true},
      {"CoordinateBeyondFloat", "v 1 2 1000000000000000000000000000000000000000\nv 0 0 0\nv 0 1 0\nf 1 2 3\n", true},
      // Every face uses a damaged vertex.
      {"VtLineOfTwoNumbers", three + "vt 0.5 0.5\nf 1 2 4\n", true},
      {"MegabyteLineInAVertex", [] { return "v 1 2 " + std::string(1 << 20, '7') + "\n" + kThree + "f 1 2 3\n"; },
       true},
      // Its NUL byte refuses it as a text, before it is counted.
      {"BinaryBytes", std::string("v\0\xff\x01 f\n", 7) + "\xfe\xfd\n" + three + "f 1 2 3\n", false},
  };
}

INSTANTIATE_TEST_SUITE_P(Rows, LoadSmfHostile, testing::ValuesIn(HostileCases()),
                         [](const testing::TestParamInfo<THostileCase>& i) { return std::string(i.param.Name); });

// A face line that cannot be read refuses the file, naming the line, as does a file whose every face
// uses a vertex line that cannot be read: no point is made up in its place (a word holding an "e" once
// read as 1).
struct TDamagedLine {
  const char* Name;
  const char* Text;
  const char* Reason;
};
void PrintTo(const TDamagedLine& c, std::ostream* os) { *os << c.Name; }

class LoadSmfDamagedLine : public testing::TestWithParam<TDamagedLine> {};

TEST_P(LoadSmfDamagedLine, IsRefusedNamingTheLine) {
  TKeepScene scene;
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(WriteFile("d.smf", GetParam().Text), scene.Models, scene.Materials));
  EXPECT_EQ(OpglModelLoader->LastError(), GetParam().Reason);
  EXPECT_TRUE(scene.Untouched());
}

const TDamagedLine kDamagedLines[] = {
    {"WordWithAnE", "v 0 0 0\nv 1e 2 3\nv 0 1 0\nf 1 2 3\n",
     "every face uses a damaged vertex: line 2 is not a vertex of three numbers"},
    {"LoneE", "v 0 0 0\nv 1 0 0\nv 0 1 E\nf 1 2 3\n",
     "every face uses a damaged vertex: line 3 is not a vertex of three numbers"},
    {"WordNotANumber", "v 0 0 0\nv 1 0 blah\nv 0 1 0\nf 1 2 3\n",
     "every face uses a damaged vertex: line 2 is not a vertex of three numbers"},
    {"StrayControlByte", "v 0 0 0\nv 1 0 0\x01\nv 0 1 0\nf 1 2 3\n",
     "every face uses a damaged vertex: line 2 is not a vertex of three numbers"},
    {"VertexOfTwoNumbers", "v 0 0 0\nv 1 0\nv 0 1 0\nf 1 2 3\n",
     "every face uses a damaged vertex: line 2 is not a vertex of three numbers"},
    // Line 4 is damaged too, but no face uses it.
    {"NamesADamagedLineAFaceUses", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv x\nv 0 0 y\nf 1 2 5\nf 5 1 2\n",
     "every face uses a damaged vertex: line 5 is not a vertex of three numbers"},
    {"FaceOfTwoNumbers", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\n", "line 4 is not a face of three or more vertex numbers"},
    {"IndentedFaceOfTwoNumbers", "v 0 0 0\nv 1 0 0\nv 0 1 0\n\t f 1 2\n",
     "line 4 is not a face of three or more vertex numbers"},
    {"WordBetweenCorners", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 x 3\n",
     "line 4 is not a face of three or more vertex numbers"},
    {"CornerNotAVertexNumberAfterThree", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3 4.5\n",
     "line 4 is not a face of three or more vertex numbers"},
    // A whole number that names no vertex is out of range, however large, in the OBJ reader's words.
    {"CornerZeroAfterThree", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3 0\n",
     "a face names vertex 0, which is out of range (the file has 3 vertices, numbered from 1) (line 4)"},
    {"CornerBeyondInt64", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9223372036854775807\n",
     "a face names vertex 9223372036854775807, which is out of range (the file has 3 vertices, numbered from 1) "
     "(line 4)"},
    {"NegativeCorner", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 2 3\n",
     "a face names vertex -1, which is out of range (the file has 3 vertices, numbered from 1) (line 4)"},
    // A control byte is part of a word, not a blank: "4\x01" is no vertex number.
    {"ControlByteInsideACorner", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3 4\x01 5 6 7 8 9\n",
     "line 5 is not a face of three or more vertex numbers"},
    // ... and "f\x01" or "v\x01" is a line of its kind that cannot be read.
    {"ControlByteGluedToAFaceKeyword", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf\x01 1 2 3\nf 1 2 3\n",
     "line 4 is not a face of three or more vertex numbers"},
    {"ControlByteBeforeAFaceKeyword",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n\x02"
     "f 1 2 3\n",
     "line 5 is not a face of three or more vertex numbers"},
    {"ControlByteGluedToAVertexKeyword", "v 0 0 0\nv\x01 1 0 0\nv 0 1 0\nf 1 2 3\n",
     "every face uses a damaged vertex: line 2 is not a vertex of three numbers"},
    // DEL counts as a control byte, as in the OBJ and MTL readers.
    {"DeleteGluedToAVertexKeyword", "v 0 0 0\nv\x7f 1 0 0\nv 0 1 0\nf 1 2 3\n",
     "every face uses a damaged vertex: line 2 is not a vertex of three numbers"},
    // Of several damaged lines the faces use, the first in the file: not the last, nor the one the first
    // face uses (line 5 here).
    {"FirstOfTwoDamagedLinesTheFacesUse", "v 0 0 0\nv x\nv 1 0 0\nv 0 1 0\nv 1 y 0\nf 1 5 3\nf 1 2 4\n",
     "every face uses a damaged vertex: line 2 is not a vertex of three numbers"},
    {"FirstUsedOfThreeDamagedLines", "v x\nv 0 0 0\nv 1 0 0\nv 0 1 y\nv 1 1\nf 2 3 5\nf 4 3 2\n",
     "every face uses a damaged vertex: line 4 is not a vertex of three numbers"},
    // A vertex number past the last vertex line, wherever the face stands.
    {"FaceBeyondTheVertices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 4\n",
     "a face names vertex 4, which is out of range (the file has 3 vertices, numbered from 1) (line 5)"},
    {"FaceBeyondTheVerticesBeforeThem", "f 1 2 3\nf 3 2 1\nf 1 4 2\nv 0 0 0\nv 1 0 0\nv 0 1 0\n",
     "a face names vertex 4, which is out of range (the file has 3 vertices, numbered from 1) (line 3)"},
    {"FanCornerBeyondTheVertices", "v 0 0 0\nv 1 0 0\nv 0 1 0\n# a fan\nf 1 2 3 1 2 3 7\n",
     "a face names vertex 7, which is out of range (the file has 3 vertices, numbered from 1) (line 5)"},
    {"FirstOfTwoFacesBeyondTheVertices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\nf 1 2 3\nf 8 2 3\n",
     "a face names vertex 9, which is out of range (the file has 3 vertices, numbered from 1) (line 4)"},
    // The first fault in the file is named: a vertex number is checked as its line is read.
    {"BeyondTheVerticesBeforeAFaceOfTwo", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\nf 1 2\n",
     "a face names vertex 9, which is out of range (the file has 3 vertices, numbered from 1) (line 4)"},
    // A damaged vertex line keeps its number: it counts among the vertices.
    {"BeyondTheVerticesWithADamagedOne", "v 0 0 0\nv x\nv 1 0 0\nv 0 1 0\nf 1 3 5\n",
     "a face names vertex 5, which is out of range (the file has 4 vertices, numbered from 1) (line 5)"},
    {"BeyondTheVerticesWithAControlByteBeforeOne", "v 0 0 0\n\x01v 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 3 5\n",
     "a face names vertex 5, which is out of range (the file has 4 vertices, numbered from 1) (line 5)"},
};

INSTANTIATE_TEST_SUITE_P(Rows, LoadSmfDamagedLine, testing::ValuesIn(kDamagedLines),
                         [](const testing::TestParamInfo<TDamagedLine>& i) { return std::string(i.param.Name); });

// A file that opens: the X of each vertex kept, its triangles, and what the front door says the read
// left out or passed over.
struct TOpenCase {
  const char* Name;
  const char* Text;
  std::vector<float> Xs;
  std::vector<std::array<uint32_t, 3>> Faces;
  const char* Warning;
};
void PrintTo(const TOpenCase& c, std::ostream* os) { *os << c.Name; }

class LoadSmfOpens : public testing::TestWithParam<TOpenCase> {};

TEST_P(LoadSmfOpens, ReadsWhatTheFileGivesAndSaysWhatItLeftOut) {
  const TOpenCase& c = GetParam();
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile(WriteFile("o.smf", c.Text), models, materials))
      << OpglModelLoader->LastError();
  EXPECT_EQ(OpglModelLoader->LastWarning(), c.Warning);
  ASSERT_EQ(models.size(), 1u);
  const T3DModel& m = models[0];
  std::vector<float> xs;
  for (const T3dPoint& v : m.Vertices) xs.push_back(v.X);
  EXPECT_EQ(xs, c.Xs);
  std::vector<std::array<uint32_t, 3>> faces;
  for (const TTriangle& f : m.Faces) faces.push_back({f.V1, f.V2, f.V3});
  EXPECT_EQ(faces, c.Faces);
  EXPECT_EQ(m.VerticeNum, m.Vertices.size());
  EXPECT_EQ(m.FaceNum, m.Faces.size());
  EXPECT_EQ(m.Normals.size(), m.Vertices.size());
}

std::vector<TOpenCase> OpenCases() {
  return {
      {"QuadIsTwoTriangles",
       "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 3 1 1\nf 1 2 3 4\n",
       {0, 1, 2, 3},
       {{0, 1, 2}, {0, 2, 3}},
       ""},
      {"ConvexPolygonIsAFanAroundItsFirstCorner",
       "v 0 0 0\nv 1 0 0\nv 2 3 0\nv 3 4 0\nv 4 3 0\nv 5 0 0\nf 1 2 3\nf\t6  5 4\t3 2 \n",
       {0, 1, 2, 3, 4, 5},
       {{0, 1, 2}, {5, 4, 3}, {5, 3, 2}, {5, 2, 1}},
       ""},
      // Words longer than eight bytes, ended by blanks and tabs at every offset.
      {"LongWords",
       "v 0 0 0\nv 1.0000000000 0 0\nv\t2.00000000000000000000\t1.000000000\t0\nv 3 1 1\n"
       "f 0000000001\t00000000000002   000003\t\t0000004\n",
       {0, 1, 2, 3},
       {{0, 1, 2}, {0, 2, 3}},
       ""},
      // The faces left out are said with the first damaged line they use, as the OBJ reader says them.
      {"DamagedVertexCostsOnlyItsFaces",
       "v 0 0 0\nv 1 x 0\nv 2 1 0\nv 3 1 1\nv 4 0 1\nf 1 3 4\nf 1 2 3\nf 3 4 5\n",
       {0, 2, 3, 4},
       {{0, 1, 2}, {1, 2, 3}},
       "1 face that uses a damaged vertex was left out (at line 2)"},
      {"DamagedVerticesAfterTheFaces",
       "f 1 2 3\nf 1 2 4\nf 4 5 1\nf 3 2 1\nv 0 0 0\nv 1 0 0\nv 2 1 0\nv nan 0 0\nv 1 1\n",
       {0, 1, 2},
       {{0, 1, 2}, {2, 1, 0}},
       "2 faces that use a damaged vertex were left out (the first at line 8)"},
      // A polygon that uses a damaged corner is left out whole, not only the triangles of it that touch
      // that corner, and counts as one face.
      {"DamagedCornerOfAQuad",
       "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 3 1 e\nv 0 2 0\nf 1 2 3 4\nf 1 2 5\n",
       {0, 1, 2, 0},
       {{0, 1, 3}},
       "1 face that uses a damaged vertex was left out (at line 4)"},
      {"DamagedMiddleCornerOfAPentagon",
       "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 1 2 x\nv 0 1 0\nv 5 5 5\nf 1 2 3 4 5\nf 1 2 6\n",
       {0, 1, 2, 0, 5},
       {{0, 1, 4}},
       "1 face that uses a damaged vertex was left out (at line 4)"},
      {"PolygonsNamingADamagedVertexAheadGoWhole",
       "f 1 2 3 4\nf 1 2 3 4 5\nf 5 1 2\nv 0 0 0\nv 1 0 0\nv 2 1 0\nv 3 1 1\nv 4 x\n",
       {0, 1, 2, 3},
       {{0, 1, 2}, {0, 2, 3}},
       "2 faces that use a damaged vertex were left out (the first at line 8)"},
      {"DamagedVertexNoFaceUses",
       "v 0 0 0\nv 1 0 0\nv 2 1 0\nvt 0.5 0.5\nf 1 2 3\n",
       {0, 1, 2},
       {{0, 1, 2}},
       "1 damaged vertex line that no face uses was passed over (at line 4)"},
      // Perhaps "4.125" split by a blank: the three numbers are read, and the rest is said.
      {"WordsPastAVertexsNumbers",
       "v 0 1 4 .125\nv 1 0 0\nv 2 1 0\nf 1 2 3\n",
       {0, 1, 2},
       {{0, 1, 2}},
       "1 vertex line has words beyond its numbers, which were passed over (at line 1)"},
      {"WordsPastCorners",
       "v 0 0 0\nv 1 0 0 # c\nv 2 1 0 x\nv 3 1 1\nf 1 2 3 4 x 5\nf 1 2 3 # back\n",
       {0, 1, 2, 3},
       {{0, 1, 2}, {0, 2, 3}, {0, 1, 2}},
       "2 vertex lines have words beyond their numbers, which were passed over (the first at line 2); 2 face "
       "lines have words beyond their corners, which were passed over (the first at line 5)"},
      {"ControlByteGluedToAVertexKeyword",
       "v 0 0 0\nv 1 0 0\nv 2 1 0\nv\x01 3 1 1\nf 1 2 3\nf 1 2 4\n",
       {0, 1, 2},
       {{0, 1, 2}},
       "1 face that uses a damaged vertex was left out (at line 4)"},
      // A control byte before the keyword damages the line as one after it does: the vertices after it
      // keep their numbers, so "f 1 2 5" lands on the fifth vertex line.
      {"ControlByteBeforeAVertexKeyword",
       "v 0 0 0\nv 1 0 0\nv 2 1 0\n\x01v 9 9 9\nv 3 1 1\nf 1 2 3\nf 1 2 5\nf 1 2 4\n",
       {0, 1, 2, 3},
       {{0, 1, 2}, {0, 1, 3}},
       "1 face that uses a damaged vertex was left out (at line 4)"},
      {"ControlBytesAroundAnIndentedVertexKeyword",
       "v 0 0 0\nv 1 0 0\n \x1b\x7fV\x01 9 9 9\nv 2 1 0\nf 1 2 4\n",
       {0, 1, 2},
       {{0, 1, 2}},
       "1 damaged vertex line that no face uses was passed over (at line 3)"},
      // Two lines of each kind, where the first in the file is neither the last nor the one found first
      // some other way: the first face left out (line 8) uses the second damaged vertex (line 4), and the
      // first damaged vertex (line 2) is used by a later face.
      {"EachNoteNamesTheFirstLineInTheFile",
       "v 0 0 0\nv x\nv 1 0 0\nv\x01 2 0 0\nv 0 1 0 extra\nv 1 1 0 more\nf 1 3 5\nf 1 4 5\nf 1 2 3\nf 3 5 6 w\n"
       "f 1 3 6 z\n",
       {0, 1, 0, 1},
       {{0, 1, 2}, {1, 2, 3}, {0, 1, 3}},
       "2 faces that use a damaged vertex were left out (the first at line 2); 2 vertex lines have words beyond "
       "their numbers, which were passed over (the first at line 5); 2 face lines have words beyond their "
       "corners, which were passed over (the first at line 10)"},
      // The faces use the damaged vertices out of the file's order (line 7, then 5, then 7 again by the
      // face of line 1, settled at the end), and the unused ones are two: each note names the first line
      // in the file, which is neither the first nor the last one met.
      {"FirstDamagedLinesMetOutOfOrder",
       "f 1 3 6 5\n"                                                      // 1: uses line 7, ahead
       "v 0 0 0\nv x\nv 1 0 0\nv\x01 2 0 0\nv 0 1 0\nv 1 y 0\nv 1 1 0\n"  // 2 to 8
       "\x01v 3 3 3\n"                                                    // 9
       "f 1 6 5\nf 1 3 7 5\nf 4 7 1\n",                                   // 10 to 12
       {0, 1, 0, 1},
       {{0, 1, 3}, {0, 3, 2}},
       "3 faces that use a damaged vertex were left out (the first at line 5); 2 damaged vertex lines that no "
       "face uses were passed over (the first at line 3)"},
      {"EveryKindOnce",
       "  v 0 0 0 1\n\tv 1 0 0\rv 2 y 0\r\nv 3 1 1\n v 4 0 z\nf 1 2 4 w\nf 1 3 4\n\tf 2 3 4 5\n",
       {0, 1, 3},
       {{0, 1, 2}},
       "2 faces that use a damaged vertex were left out (the first at line 3); 1 vertex line has words beyond its "
       "numbers, which were passed over (at line 1); 1 face line has words beyond its corners, which were passed "
       "over (at line 6)"},
  };
}

INSTANTIATE_TEST_SUITE_P(Rows, LoadSmfOpens, testing::ValuesIn(OpenCases()),
                         [](const testing::TestParamInfo<TOpenCase>& i) { return std::string(i.param.Name); });

// The triangles of faces of more corners are counted before the read, so that the face list is sized
// once, to what the file holds.
TEST(LoadSmf, FacesOfMoreCornersAreCountedBeforeTheRead) {
  const std::string path =
      WriteFile("fans.smf", "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 3 1 1\nv 4 0 1\nf 1 2 3 4\n  f 1 2 3 4 5\n");
  uint32_t v = 0, f = 0;
  EXPECT_TRUE(OpglModelLoadSmfer->GetFileInfo(path, v, f));
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(f, 5u);
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadSmfer->LoadFromFile(path, models, materials));
  EXPECT_EQ(models[0].Faces.size(), 5u);
  EXPECT_EQ(models[0].Faces.capacity(), 5u);
}

// Every cut of a valid file either reads or fails; a failure appends nothing, and whatever reads has
// every face inside its vertices.
TEST(LoadSmf, EveryPrefixOfAValidFileReadsOrFailsCleanly) {
  const std::string good = ReadFile(kSmfDir + "tetra.smf");
  ASSERT_FALSE(good.empty());
  const std::string dir = MakeTempDir("prefix");
  for (size_t n = 0; n <= good.size(); ++n) {
    const std::string path = dir + "/p.smf";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << good.substr(0, n);
    T3dModels models;
    TGLMaterials materials;
    if (!OpglModelLoadSmfer->LoadFromFile(path, models, materials)) {
      ASSERT_TRUE(models.empty() && materials.empty()) << "prefix " << n;
      continue;
    }
    ASSERT_EQ(models.size(), 1u);
    for (const TTriangle& f : models[0].Faces)
      for (uint32_t v : f.VertexIDs) ASSERT_LT(v, models[0].Vertices.size()) << "prefix " << n;
  }
}

TEST(LoadSmf, MissingFileFails) {
  T3dModels models;
  TGLMaterials materials;
  EXPECT_FALSE(OpglModelLoadSmfer->LoadFromFile(MakeTempDir("none") + "/absent.smf", models, materials));
  uint32_t v = 7, f = 7;
  EXPECT_FALSE(OpglModelLoadSmfer->GetFileInfo(MakeTempDir("none") + "/absent.smf", v, f));
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(f, 0u);
}

TEST(LoadSmf, GetFileInfoCountsVerticesAndTriangles) {
  uint32_t v = 0, f = 0;
  EXPECT_TRUE(OpglModelLoadSmfer->GetFileInfo(kSmfDir + "quad.smf", v, f));
  EXPECT_EQ(v, 4u);
  EXPECT_EQ(f, 2u);
  EXPECT_FALSE(OpglModelLoadSmfer->GetFileInfo(WriteFile("v.smf", kThree), v, f));
  EXPECT_EQ(v, 3u);
  EXPECT_EQ(f, 0u);
}

TEST(LoadSmf, DoDivideStringTakesTabsForBlanks) {
  TStringArray t;
  OpglModelLoadSmfer->DoDivideString(" ", "f\t1  2\t 3 ", t);
  EXPECT_EQ(t, (TStringArray{"f", "1", "2", "3", ""}));
  OpglModelLoadSmfer->DoDivideString("/", "1//3", t);
  EXPECT_EQ(t, (TStringArray{"1", "3"}));
}

// At another divider the text is not trimmed first: only the last piece loses its blanks and tabs, and
// a text without the divider is one piece as it is.
TEST(LoadSmf, DoDivideStringAtAnotherDividerTrimsOnlyTheLastPiece) {
  TStringArray t;
  OpglModelLoadSmfer->DoDivideString("/", " \t1/2 \t", t);
  EXPECT_EQ(t, (TStringArray{" \t1", "2"}));
  OpglModelLoadSmfer->DoDivideString("/", " 1 ", t);
  EXPECT_EQ(t, (TStringArray{" 1 "}));
}

// ---- writing ----

// A model of three vertices (offset by aShift in X) and one face 0, 1, 2.
T3DModel Triangle(float aShift) {
  T3DModel m;
  OpglModelManager->InitialModel(m, 3, 0, 0, 1);
  m.Vertices[0] = Make3dPoint4(aShift, 0, 0, 1);
  m.Vertices[1] = Make3dPoint4(aShift + 1, 0, 0, 1);
  m.Vertices[2] = Make3dPoint4(aShift, 1, -0.5f, 1);
  m.Faces[0].V2 = 1;
  m.Faces[0].V3 = 2;
  return m;
}

TEST(SaveSmf, TwoModelsShareOneVertexListAndReadBackAsOne) {
  T3dModels models;
  models.push_back(Triangle(0));
  models.emplace_back();  // an empty model writes nothing and counts 0
  models.push_back(Triangle(10));
  const std::string path = MakeTempDir("save") + "/two.smf";
  ASSERT_TRUE(OpglModelLoadSmfer->SaveToFile(path, models));
  const std::string text = ReadFile(path);
  const std::string head = "#$SMF 1.0\r\n#$vertices 6\r\n#$faces 2\r\n#\r\n";
  ASSERT_EQ(text.substr(0, head.size()), head);
  const std::string body =
      "#\r\n"
      "v 0.000000 0.000000 0.000000\r\nv 1.000000 0.000000 0.000000\r\nv 0.000000 1.000000 -0.500000\r\n"
      "v 10.000000 0.000000 0.000000\r\nv 11.000000 0.000000 0.000000\r\nv 10.000000 1.000000 -0.500000\r\n"
      "f 1 2 3\r\nf 4 5 6\r\n";
  ASSERT_GE(text.size(), body.size());
  EXPECT_EQ(text.substr(text.size() - body.size()), body);

  T3dModels back;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadSmfer->LoadFromFile(path, back, materials));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].Vertices.size(), 6u);
  ASSERT_EQ(back[0].Faces.size(), 2u);
  EXPECT_EQ(back[0].Faces[1].V1, 3u);
  EXPECT_FLOAT_EQ(back[0].Vertices[5].Z, -0.5f);
}

TEST(SaveSmf, ModelWithVerticesOnlyIsWrittenAndCounted) {
  T3dModels models;
  models.push_back(Triangle(0));
  models.emplace_back();
  OpglModelManager->InitialModel(models.back(), 2, 0, 0, 0);
  const std::string path = MakeTempDir("save") + "/loose.smf";
  ASSERT_TRUE(OpglModelLoadSmfer->SaveToFile(path, models));
  const std::string text = ReadFile(path);
  EXPECT_NE(text.find("#$vertices 5\r\n#$faces 1\r\n"), std::string::npos);
  uint32_t v = 0, f = 0;
  EXPECT_TRUE(OpglModelLoadSmfer->GetFileInfo(path, v, f));
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(f, 1u);
}

TEST(SaveSmf, EmptyListOrBrokenFaceWritesNothing) {
  const std::string dir = MakeTempDir("save");
  T3dModels models;
  EXPECT_FALSE(OpglModelLoadSmfer->SaveToFile(dir + "/empty.smf", models));
  EXPECT_FALSE(FileExists(dir + "/empty.smf"));
  models.push_back(Triangle(0));
  models[0].Faces[0].V3 = 3;
  EXPECT_FALSE(OpglModelLoadSmfer->SaveToFile(dir + "/broken.smf", models));
  EXPECT_FALSE(FileExists(dir + "/broken.smf"));
}

TEST(SaveSmf, MissingFolderIsRefusedWithTheSystemsReason) {
  T3dModels models;
  models.push_back(Triangle(0));
  const std::string dir = MakeTempDir("save");
  ClearSaveFailureNote();
  bool saved = true;
  EXPECT_NO_THROW(saved = OpglModelLoadSmfer->SaveToFile(dir + "/no/such/folder/x.smf", models));
  EXPECT_FALSE(saved);
  EXPECT_NE(SaveFailureNote().find("No such file or directory"), std::string::npos) << SaveFailureNote();
  EXPECT_FALSE(DirectoryExists(dir + "/no"));
}

}  // namespace
