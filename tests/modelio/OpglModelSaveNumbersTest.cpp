// The text writers give back every number as the float it was: fixed decimals where those read back
// the same float, the digits the float needs where they do not.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "common/AssimpInfo.h"
#include "common/TestEnv.h"
#include "modelio/ModelFileSupport.h"
#include "modelio/ModelTestSupport.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/OpglModelLoadOBJA.h"
#include "modelio/OpglModelLoadSMF.h"
#include "platform/SysUtils.h"

namespace {

struct TNumberRow {
  float Value;
  int Decimals;
  bool MinusOnZero;
  const char* Text;
};
void PrintTo(const TNumberRow& r, std::ostream* os) { *os << r.Text; }

class ModelNumber : public testing::TestWithParam<TNumberRow> {};

TEST_P(ModelNumber, KeepsTheDecimalsWhereTheyReadBack) {
  std::string s = "v ";
  AppendModelNumber(s, GetParam().Value, GetParam().Decimals, GetParam().MinusOnZero);
  EXPECT_EQ(s, std::string("v ") + GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ModelNumber,
    testing::Values(TNumberRow{0.37f, 4, false, "0.3700"}, TNumberRow{-2.5f, 4, false, "-2.5000"},
                    TNumberRow{1e6f, 4, false, "1000000.0000"}, TNumberRow{0.1f, 6, false, "0.100000"},
                    TNumberRow{0.0498759f, 4, false, "0.0498759"}, TNumberRow{4e-5f, 4, false, "4e-05"},
                    TNumberRow{-4e-5f, 4, false, "-4e-05"}, TNumberRow{-4e-5f, 6, false, "-0.000040"},
                    TNumberRow{1.5e-7f, 6, false, "1.5e-07"}, TNumberRow{1234567.9f, 4, false, "1234567.8750"},
                    TNumberRow{0.123456789f, 5, false, "0.12345679"}, TNumberRow{-0.0f, 4, false, "0.0000"},
                    TNumberRow{-0.0f, 6, true, "-0.000000"}, TNumberRow{0.0f, 6, true, "0.000000"}),
    [](const auto& i) { return "Row" + std::to_string(i.index); });

// Floats from 1e-6 to 1e6 of either sign, with all their mantissa bits in use, and a few plain ones.
std::vector<float> Values(uint32_t aSeed) {
  std::vector<float> v = {0.0f, -0.0f, 1.0f, -2.5f, 0.37f, 0.0498759f, 4e-5f, 1e-6f, 1e6f, -999999.94f};
  uint32_t x = aSeed;
  for (int e = -20; e <= 20; ++e)  // 2^-20 < 1e-6, 2^20 > 1e6
    for (int k = 0; k < 6; ++k) {
      x = x * 1664525u + 1013904223u;
      const float mantissa = 1.0f + static_cast<float>(x >> 9) / 8388608.0f;
      v.push_back((x & 1) != 0 ? -std::ldexp(mantissa, e) : std::ldexp(mantissa, e));
    }
  return v;
}

// The same float; a zero may come back with the other sign where the writer writes no minus on it.
bool Same(float a, float b, bool aZeroSignKept) {
  if (!aZeroSignKept && a == 0 && b == 0) return true;
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// One model whose faces use every vertex, normal and texture coordinate, so that a read keeps them all in
// the file's order: element i of each list holds values i, i + 1 and i + 2 of aValues.
T3DModel Spread(const std::vector<float>& aValues) {
  T3DModel m;
  m.Name = "Spread";
  const std::size_t n = aValues.size() - 2;
  for (std::size_t i = 0; i < n; ++i) {
    m.Vertices.push_back(Make3dPoint4(aValues[i], aValues[i + 1], aValues[i + 2], 1));
    // Normals and texture coordinates as far as a model carries them: any float, small ones too.
    m.Normals.push_back(Make3dPoint4(aValues[i + 2] * 1e-6f, aValues[i] / 1e6f, aValues[i + 1], 1));
    m.TextureCoords.push_back(TTextureST{{{aValues[i + 1] / 1e3f, aValues[i] * 1e-3f}}});
  }
  for (uint32_t i = 0; i + 2 < n; ++i) {
    TTriangle f{};
    for (uint32_t k = 0; k < 3; ++k) f.VertexIDs[k] = f.NormalIDs[k] = f.TextureIDs[k] = i + k;
    m.Faces.push_back(f);
  }
  m.VerticeNum = m.NormalNum = m.TextureCoordNum = static_cast<uint32_t>(n);
  m.FaceNum = static_cast<uint32_t>(m.Faces.size());
  return m;
}

testing::AssertionResult SamePoints(const std::vector<T3dPoint>& a, const std::vector<T3dPoint>& b, bool aZeroSignKept,
                                    const char* aWhat) {
  if (a.size() != b.size()) return testing::AssertionFailure() << a.size() << " " << aWhat << " became " << b.size();
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!Same(a[i].X, b[i].X, aZeroSignKept) || !Same(a[i].Y, b[i].Y, aZeroSignKept) ||
        !Same(a[i].Z, b[i].Z, aZeroSignKept))
      return testing::AssertionFailure() << aWhat << " " << i << " (" << a[i].X << ", " << a[i].Y << ", " << a[i].Z
                                         << ") came back as (" << b[i].X << ", " << b[i].Y << ", " << b[i].Z << ")";
  return testing::AssertionSuccess();
}

TEST(SavedNumbers, ObjGivesBackEveryCoordinateNormalAndTextureCoordinate) {
  T3dModels models{Spread(Values(7))};
  TGLMaterials materials = OneMaterial("Fine");
  materials[0].mtDiffuse = TGLColor{{0.123456789f, 1e-6f, 0.999999f, 1}};
  materials[0].mtAmbient = TGLColor{{0.1f, 0.05f, 3.3e-7f, 1}};
  materials[0].mtSpecular = TGLColor{{0.6f, 0.0498759f, 0.25f, 1}};
  materials[0].mtShinePercent = 0.3333333f;
  const std::string file = MakeTempDir("objnumbers") + "/n.obj";
  TParallelProcessorsScope processors(3);
  ASSERT_TRUE(OpglModelLoader->SaveToFile(file, models, materials, false)) << OpglModelLoader->LastError();
  T3dModels back;
  TGLMaterials backMaterials;
  ASSERT_TRUE(OpglModelLoadObjAer->LoadFromFile(file, back, backMaterials));
  ASSERT_EQ(back.size(), 1u);
  const T3DModel& a = models[0];
  const T3DModel& b = back[0];
  EXPECT_TRUE(SamePoints(a.Vertices, b.Vertices, false, "vertex"));
  EXPECT_TRUE(SamePoints(a.Normals, b.Normals, false, "normal"));
  ASSERT_EQ(b.TextureCoords.size(), a.TextureCoords.size());
  for (std::size_t i = 0; i < a.TextureCoords.size(); ++i)
    EXPECT_TRUE(Same(a.TextureCoords[i].tS, b.TextureCoords[i].tS, false) &&
                Same(a.TextureCoords[i].tT, b.TextureCoords[i].tT, false))
        << "texture coordinate " << i;
  ASSERT_EQ(b.Faces.size(), a.Faces.size());
  for (std::size_t i = 0; i < a.Faces.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(b.Faces[i].VertexIDs[k], a.Faces[i].VertexIDs[k]) << i;
      EXPECT_EQ(b.Faces[i].NormalIDs[k], a.Faces[i].NormalIDs[k]) << i;
    }
  }
  // The material file's colours and shine as well.
  ASSERT_EQ(backMaterials.size(), 2u);  // the reader's gray, then the file's
  const TGLMaterial& m = backMaterials[1];
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(Same(m.mtDiffuse[k], materials[0].mtDiffuse[k], false)) << "Kd " << k;
    EXPECT_TRUE(Same(m.mtAmbient[k], materials[0].mtAmbient[k], false)) << "Ka " << k;
    EXPECT_TRUE(Same(m.mtSpecular[k], materials[0].mtSpecular[k], false)) << "Ks " << k;
  }
  EXPECT_TRUE(Same(m.mtShinePercent, materials[0].mtShinePercent, false));
}

TEST(SavedNumbers, SmfGivesBackEveryCoordinateAndTheSignOfAZero) {
  T3dModels models{Spread(Values(11))};
  const std::string file = MakeTempDir("smfnumbers") + "/n.smf";
  TParallelProcessorsScope processors(3);
  ASSERT_TRUE(OpglModelLoader->SaveToFile(file, models, {}, false)) << OpglModelLoader->LastError();
  T3dModels back;
  TGLMaterials backMaterials;
  ASSERT_TRUE(OpglModelLoadSmfer->LoadFromFile(file, back, backMaterials));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(SamePoints(models[0].Vertices, back[0].Vertices, true, "vertex"));
}

// ---- the floats at the ends of the range, through every text writer and its reader ----

struct TEdgeFloat {
  const char* Name;
  float Value;
};
void PrintTo(const TEdgeFloat& r, std::ostream* os) { *os << r.Name; }

struct TTextForm {
  const char* Name;
  const char* File;
};
void PrintTo(const TTextForm& r, std::ostream* os) { *os << r.Name; }

using TEdgeRow = std::tuple<TTextForm, TEdgeFloat>;
class EdgeFloats : public testing::TestWithParam<TEdgeRow> {};

// The value on every axis of a triangle saved through the door (ASCII STL's form for .stl) and read
// back: each comes back bit for bit.
TEST_P(EdgeFloats, ComeBackAsThemselves) {
  const auto& [form, row] = GetParam();
  const float v = row.Value;
  T3DModel m;
  m.Name = "Edge";
  m.Vertices = {Make3dPoint4(v, 1, -2, 1), Make3dPoint4(3, v, 0.5f, 1), Make3dPoint4(-1, 4, v, 1)};
  TTriangle f{};
  f.V1 = 0, f.V2 = 1, f.V3 = 2;
  m.Faces.push_back(f);
  m.VerticeNum = 3;
  m.FaceNum = 1;
  T3dModels models{m};
  const std::string file = MakeTempDir("edge") + "/e" + form.File;
  ASSERT_TRUE(OpglModelLoader->SaveToFile(file, models, OneMaterial("M"), false)) << OpglModelLoader->LastError();
  T3dModels back;
  TGLMaterials backMaterials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile(file, back, backMaterials)) << OpglModelLoader->LastError();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(SamePoints(m.Vertices, back[0].Vertices, true, "vertex")) << ReadFile(file);
}

constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kLeast = std::numeric_limits<float>::denorm_min();
constexpr float kMin = std::numeric_limits<float>::min();

INSTANTIATE_TEST_SUITE_P(
    Rows, EdgeFloats,
    testing::Combine(testing::Values(TTextForm{"Obj", ".obj"}, TTextForm{"Smf", ".smf"}, TTextForm{"AsciiStl", ".stl"}),
                     testing::Values(TEdgeFloat{"Largest", kMax}, TEdgeFloat{"LargestNegative", -kMax},
                                     TEdgeFloat{"NextBelowLargest", std::nextafter(kMax, 0.0f)},
                                     TEdgeFloat{"SmallestDenormal", kLeast},
                                     TEdgeFloat{"SmallestNegativeDenormal", -kLeast},
                                     TEdgeFloat{"ThreeSmallestDenormals", 3 * kLeast},
                                     TEdgeFloat{"LargestDenormal", kMin - kLeast}, TEdgeFloat{"Denormal", 1e-40f},
                                     TEdgeFloat{"SmallestNormal", kMin}, TEdgeFloat{"SmallestNormalNegative", -kMin},
                                     // Its shortest text, read through a double, rounds to the float beside it.
                                     TEdgeFloat{"ShortestTextRoundsAway", 7.03853069e-26f}, TEdgeFloat{"Tenth", 0.1f},
                                     TEdgeFloat{"Fraction", -2.71828175f}, TEdgeFloat{"Large", 123456792.0f},
                                     TEdgeFloat{"Small", 3.3e-7f})),
    [](const testing::TestParamInfo<TEdgeRow>& i) {
      return std::string(std::get<0>(i.param).Name) + "_" + std::get<1>(i.param).Name;
    });

// A text beyond the float's range stays no number, even where its double is finite; the largest
// float's own texts are numbers.
TEST(ModelNumberText, RangeIsTheFloats) {
  struct TRow {
    const char* Text;
    bool Number;
  };
  const TRow rows[] = {{"3.4028235e+38", true},
                       {"-3.4028235e+38", true},
                       {"340282346638528859811704183484516925440", true},
                       {"3.40282346638529E+038", true},
                       {"3.4028236e+38", false},
                       {"-3.5e38", false},
                       {"1e39", false},
                       {"1e-46", true},
                       {"1.4e-45", true}};
  for (const TRow& r : rows) {
    double v = 0;
    EXPECT_EQ(TryModelNumber(r.Text, v), r.Number) << r.Text;
  }
  float f = 0;
  ASSERT_EQ(TryModelValue("3.4028235e+38", f), TModelValue::kNumber);
  EXPECT_EQ(f, kMax);
  // Not a number, and holding an "e": the readers' 1.0, told apart so that the reader can say so.
  ASSERT_EQ(TryModelValue("3.4028236e+38", f), TModelValue::kOneForE);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(TryModelValue("nan", f), TModelValue::kNoNumber);
}

// The largest float's shortest text, as other programs write it, reads as that float in every text
// reader, although its double lies above it.
TEST(ModelNumberText, LargestFloatsShortestTextReadsAsIt) {
  const struct {
    const char* File;
    std::string Text;
  } rows[] = {{"m.obj", "g a\nv 3.4028235e+38 0 0\nv 0 -3.4028235e+38 0\nv 0 0 1\nf 1 2 3\n"},
              {"m.smf", "v 3.4028235e+38 0 0\nv 0 -3.4028235e+38 0\nv 0 0 1\nf 1 2 3\n"},
              {"m.stl",
               "solid m\nfacet normal 0 0 1\nouter loop\nvertex 3.4028235e+38 0 0\n"
               "vertex 0 -3.4028235e+38 0\nvertex 0 0 1\nendloop\nendfacet\nendsolid m\n"}};
  for (const auto& r : rows) {
    T3dModels models;
    TGLMaterials materials;
    ASSERT_TRUE(OpglModelLoader->LoadFromFile(WriteTempFile("largest", r.File, r.Text), models, materials))
        << r.File << ": " << OpglModelLoader->LastError();
    ASSERT_EQ(models.size(), 1u) << r.File;
    int largest = 0;
    for (const T3dPoint& p : models[0].Vertices)
      for (const float c : {p.X, p.Y, p.Z}) largest += std::fabs(c) == kMax;
    EXPECT_EQ(largest, 2) << r.File;
  }
}

// The tetrahedron 4e-5 across: its vertices keep their places instead of meeting at the origin.
T3DModel TinyTetrahedron() {
  T3DModel m;
  m.Name = "Tiny";
  m.Vertices = {Make3dPoint4(0, 0, 0, 1), Make3dPoint4(4e-5f, 0, 0, 1), Make3dPoint4(0, 4e-5f, 0, 1),
                Make3dPoint4(0, 0, -4e-5f, 1)};
  constexpr std::array<std::array<uint32_t, 3>, 4> kCorners = {{{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}}};
  for (const auto& c : kCorners) {
    TTriangle f{};
    for (int k = 0; k < 3; ++k) f.VertexIDs[k] = c[k];
    m.Faces.push_back(f);
  }
  m.VerticeNum = 4;
  m.FaceNum = 4;
  return m;
}

TEST(SavedNumbers, TinyTetrahedronStaysATetrahedron) {
  const T3DModel m = TinyTetrahedron();
  for (const char* ext : {".obj", ".smf"}) {
    SCOPED_TRACE(ext);
    T3dModels models{m};
    TGLMaterials materials = OneMaterial("M");
    const std::string file = MakeTempDir("tiny") + "/t" + ext;
    ASSERT_TRUE(OpglModelLoader->SaveToFile(file, models, materials, false)) << OpglModelLoader->LastError();
    T3dModels back;
    TGLMaterials backMaterials;
    ASSERT_TRUE(OpglModelLoader->LoadFromFile(file, back, backMaterials)) << OpglModelLoader->LastError();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(SamePoints(m.Vertices, back[0].Vertices, false, "vertex"));
  }
}

// Another tool reads the digits the writer adds: assimp (installed in CI) finds the tetrahedron's box.
TEST(SavedNumbers, AssimpReadsTheTinyTetrahedron) {
  ASSERT_TRUE(FileExists(kAssimpTool)) << kAssimpTool << " is missing: run scripts/install-deps";
  T3dModels models{TinyTetrahedron()};
  TGLMaterials materials = OneMaterial("M");
  const std::string file = MakeTempDir("tinyassimp") + "/t.obj";
  ASSERT_TRUE(OpglModelLoader->SaveToFile(file, models, materials, false)) << OpglModelLoader->LastError();
  const std::string report = RunAssimpInfo(file);
  const TAssimpInfo got = ParseAssimpInfo(report);
  EXPECT_EQ(got.Faces, 4u) << report;
  // The file's axes: (x, -z, y) of the scene's, so the box is 0..4e-5 on every axis.
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(got.Box.Min[k], 0, 1e-7) << report;
    EXPECT_NEAR(got.Box.Max[k], 4e-5, 1e-7) << report;
  }
}

}  // namespace
