#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "common/AssimpInfo.h"
#include "common/FixtureRoot.h"
#include "common/TestEnv.h"
#include "modelio/ModelTestSupport.h"
#include "modelio/OpglModelLoad.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"

namespace {

const std::string kStlDir = FixtureRoot() + "/stl/";

void WriteFile(const std::string& fn, const std::string& aData) {
  std::ofstream(fn, std::ios::binary).write(aData.data(), static_cast<std::streamsize>(aData.size()));
}

// The model's box turned back to the file's Z-up axes: scene (x, y, z) is file (x, -z, y).
TBox FileBox(const T3DModel& m) {
  float minx, miny, minz, maxx, maxy, maxz;
  OpglModelManager->GetModelMinMax(m, minx, miny, minz, maxx, maxy, maxz);
  return {{minx, -maxz, miny}, {maxx, -minz, maxy}};
}

void ExpectBoxNear(const TBox& a, const TBox& b, float aTol) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(a.Min[i], b.Min[i], aTol) << "min " << i;
    EXPECT_NEAR(a.Max[i], b.Max[i], aTol) << "max " << i;
  }
}

// A binary STL of the given triangles (file axes): normal, three corners.
std::string BinaryStl(const std::vector<std::array<float, 12>>& aTris, uint32_t aCount, const char* aHeader = "") {
  std::string s(84, '\0');
  std::memcpy(s.data(), aHeader, std::strlen(aHeader));
  std::memcpy(s.data() + 80, &aCount, 4);
  for (const auto& t : aTris) {
    char rec[50] = {};
    std::memcpy(rec, t.data(), 48);
    s.append(rec, 50);
  }
  return s;
}

const std::array<float, 12> kTri = {0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// ---- files written by OpenSCAD, against assimp's reading of them ----

class StlFromOpenScad : public testing::TestWithParam<const char*> {};

TEST_P(StlFromOpenScad, CountsAndBoxMatchAssimp) {
  const std::string stem = kStlDir + GetParam();
  const TAssimpInfo want = ParseAssimpInfo(ReadFile(stem + ".assimp.txt"));
  ASSERT_GT(want.Faces, 0u);
  T3dModels models(1);
  TGLMaterials materials(2);
  ASSERT_TRUE(OpglModelLoader->LoadFromFile_STL(stem + ".stl", models, materials));
  ASSERT_EQ(models.size(), 2u);
  ASSERT_EQ(materials.size(), 3u);
  const T3DModel& m = models[1];
  EXPECT_EQ(m.FaceNum, want.Faces);
  EXPECT_EQ(m.Faces.size(), want.Faces);
  EXPECT_EQ(m.VerticeNum, 3 * want.Faces);
  EXPECT_EQ(m.NormalNum, 3 * want.Faces);
  EXPECT_EQ(m.TextureCoordNum, 0u);
  EXPECT_EQ(m.CoordSystem, csWorld);
  ExpectBoxNear(FileBox(m), want.Box, 1e-3f);
  // The faces use the gray material the read appended, not the scene's first one.
  for (const TTriangle& f : m.Faces) ASSERT_EQ(f.MatID, 2);
  EXPECT_EQ(materials[2].mtAlpha, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Files, StlFromOpenScad,
                         testing::Values("cube-ascii", "cube-binary", "tube-ascii", "tube-binary", "ball-ascii",
                                         "ball-binary"),
                         [](const testing::TestParamInfo<const char*>& i) {
                           std::string n = i.param;
                           n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                           return n;
                         });

// The facet normals are turned with the vertices: each still agrees with its triangle's winding.
TEST(Stl, NormalsAgreeWithTheWindingAfterTheTurn) {
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile_STL(kStlDir + "tube-binary.stl", models, materials));
  const T3DModel& m = models[0];
  for (const TTriangle& f : m.Faces) {
    const T3dPoint &a = m.Vertices[f.V1], &b = m.Vertices[f.V2], &c = m.Vertices[f.V3], &n = m.Normals[f.N1];
    const double ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z, vx = c.X - a.X, vy = c.Y - a.Y, vz = c.Z - a.Z;
    const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    ASSERT_GT(cx * n.X + cy * n.Y + cz * n.Z, 0);
  }
}

// ---- our output ----

struct TSaveCase {
  const char* Name;
  bool Binary;
};

class StlRoundTrip : public testing::TestWithParam<TSaveCase> {};

TEST_P(StlRoundTrip, SavedModelReadsBackTheSame) {
  T3dModels source;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile_STL(kStlDir + "tube-ascii.stl", source, materials));
  source.emplace_back();  // an empty model adds nothing
  const std::string fn = MakeTempDir() + "/out.stl";
  const bool saved = GetParam().Binary ? OpglModelLoader->SaveToFile_STL_Binary(fn, source, materials, nullptr)
                                       : OpglModelLoader->SaveToFile_STL_Ascii(fn, source, materials, nullptr);
  ASSERT_TRUE(saved);
  EXPECT_EQ(OpglModelLoader->IsAscii_STL(fn), !GetParam().Binary);
  T3dModels back;
  TGLMaterials backMaterials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile_STL(fn, back, backMaterials));
  const T3DModel &a = source[0], &b = back[0];
  ASSERT_EQ(b.FaceNum, a.FaceNum);
  EXPECT_EQ(b.Name, "out");
  for (size_t i = 0; i < a.Vertices.size(); ++i) {
    ASSERT_NEAR(b.Vertices[i].X, a.Vertices[i].X, 1e-5f) << i;
    ASSERT_NEAR(b.Vertices[i].Y, a.Vertices[i].Y, 1e-5f) << i;
    ASSERT_NEAR(b.Vertices[i].Z, a.Vertices[i].Z, 1e-5f) << i;
    ASSERT_NEAR(b.Normals[i].X, a.Normals[i].X, 1e-5f) << i;
    ASSERT_NEAR(b.Normals[i].Y, a.Normals[i].Y, 1e-5f) << i;
    ASSERT_NEAR(b.Normals[i].Z, a.Normals[i].Z, 1e-5f) << i;
  }
}

// assimp reads our output with the counts and box of the model we wrote. scripts/install-deps installs
// it, so a missing tool fails here instead of passing unchecked.
TEST_P(StlRoundTrip, AssimpReadsOurOutput) {
  ASSERT_TRUE(FileExists(kAssimpTool)) << kAssimpTool << " is missing: run scripts/install-deps";
  T3dModels source;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile_STL(kStlDir + "ball-binary.stl", source, materials));
  const std::string fn = MakeTempDir() + "/ours.stl";
  if (GetParam().Binary)
    ASSERT_TRUE(OpglModelLoader->SaveToFile_STL_Binary(fn, source, materials, nullptr));
  else
    ASSERT_TRUE(OpglModelLoader->SaveToFile_STL_Ascii(fn, source, materials, nullptr));
  const std::string report = RunAssimpInfo(fn);
  const TAssimpInfo got = ParseAssimpInfo(report);
  EXPECT_EQ(got.Faces, source[0].FaceNum) << report;
  ExpectBoxNear(got.Box, FileBox(source[0]), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Forms, StlRoundTrip, testing::Values(TSaveCase{"Ascii", false}, TSaveCase{"Binary", true}),
                         [](const testing::TestParamInfo<TSaveCase>& i) { return std::string(i.param.Name); });

TEST(Stl, AsciiWriterFormatsNumbersAndTurnsVertices) {
  T3DModel m;
  m.Name = "Cube";
  m.Vertices = {Make3dPoint4(1, 2, 3, 1), Make3dPoint4(1.5f, 0, 0, 1), Make3dPoint4(0, -0.25f, 1e-7f, 1)};
  m.Normals = {Make3dPoint4(0, 1, 0, 1)};
  m.VerticeNum = 3;
  m.NormalNum = 1;
  TTriangle f{};
  f.V1 = 0;
  f.V2 = 1;
  f.V3 = 2;
  m.Faces = {f};
  m.FaceNum = 1;
  T3dModels models = {m};
  const std::string fn = MakeTempDir() + "/cube.stl";
  const int32_t only = 0;
  ASSERT_TRUE(OpglModelLoader->SaveToFile_STL_Ascii(fn, models, {}, &only));
  EXPECT_EQ(ReadFile(fn),
            "solid Cube\r\n"
            // The facet's own normal; the model's (0, 1, 0) is no facet normal.
            "facet normal -1.35630056262016E-001 5.65125107765198E-001 8.13780128955841E-001\r\n"
            "    outer loop\r\n"
            "        vertex 1.00000000000000E+000 -3.00000000000000E+000 2.00000000000000E+000\r\n"
            "        vertex 1.50000000000000E+000 0.00000000000000E+000 0.00000000000000E+000\r\n"
            "        vertex 0.00000000000000E+000 -1.00000001168610E-007 -2.50000000000000E-001\r\n"
            "    endloop\r\n"
            "endfacet\r\n"
            "endsolid Cube\r\n");
}

TEST(Stl, WritersRefuseAnEmptyList) {
  T3dModels none;
  const std::string fn = MakeTempDir() + "/none.stl";
  EXPECT_FALSE(OpglModelLoader->SaveToFile_STL_Ascii(fn, none, {}, nullptr));
  EXPECT_FALSE(OpglModelLoader->SaveToFile_STL_Binary(fn, none, {}, nullptr));
  EXPECT_FALSE(FileExists(fn));
}

// ---- facet normals ----

using TVec = std::array<double, 3>;

// The unit normal of the facet a, b, c by the right-hand rule, in double.
TVec UnitNormal(const TVec& a, const TVec& b, const TVec& c) {
  const TVec u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const TVec n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  return {n[0] / len, n[1] / len, n[2] / len};
}

// A scene point's file axes: scene (x, y, z) is file (x, -z, y).
TVec InFileAxes(const T3dPoint& p) { return {p.X, -p.Z, p.Y}; }

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A facet whose own normal, (6, 3, 2) / 7, lies along no axis, so that a turn of the axes shows.
const std::array<float, 9> kSlanted = {1, 0, 0, 0, 2, 0, 0, 0, 3};
// A facet without area: its corners lie on one line.
const std::array<float, 9> kLine = {0, 0, 0, 1, 1, 1, 2, 2, 2};

enum class TWant { Kept, Own, Given };

struct TReadNormalCase {
  const char* Name;
  std::array<float, 3> Stored;  // file axes
  std::array<float, 9> Corners;
  TWant Want;
  TVec Given;  // file axes, for TWant::Given
};

void PrintTo(const TReadNormalCase& c, std::ostream* os) { *os << c.Name; }

// One facet of plain text; the tested facet comes second, so that its place in the arrays is not 0.
std::string AsciiOf(const std::array<float, 3>& n, const std::array<float, 9>& c) {
  auto text = [](float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));  // "nan", "inf" for those
    return std::string(buf);
  };
  std::string s =
      "solid t\nfacet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n"
      " endloop\nendfacet\n";
  s += "facet normal " + text(n[0]) + " " + text(n[1]) + " " + text(n[2]) + "\n outer loop\n";
  for (int k = 0; k < 3; ++k)
    s += "  vertex " + text(c[3 * k]) + " " + text(c[3 * k + 1]) + " " + text(c[3 * k + 2]) + "\n";
  return s + " endloop\nendfacet\nendsolid t\n";
}

std::string BinaryOf(const std::array<float, 3>& n, const std::array<float, 9>& c) {
  std::array<float, 12> t{}, first = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
  std::copy(n.begin(), n.end(), t.begin());
  std::copy(c.begin(), c.end(), t.begin() + 3);
  return BinaryStl({first, t}, 2);
}

class StlReadNormal : public testing::TestWithParam<std::tuple<TReadNormalCase, bool>> {};

// A stored normal that is zero, not finite or tiny gives way to the facet's own; one not of unit
// length is normalised; a good one is kept to the bit, even where it disagrees with the winding.
TEST_P(StlReadNormal, BadStoredNormalsAreMendedGoodOnesKept) {
  const auto& [c, binary] = GetParam();
  const std::string fn = MakeTempDir() + "/n.stl";
  WriteFile(fn, binary ? BinaryOf(c.Stored, c.Corners) : AsciiOf(c.Stored, c.Corners));
  T3dModels models;
  TGLMaterials materials;
  {
    TUiScope ui;
    ASSERT_TRUE(OpglModelLoader->LoadFromFile_STL(fn, models, materials));
    EXPECT_TRUE(ui.Notices().empty()) << ui.Notices().front();
  }
  const T3DModel& m = models.at(0);
  ASSERT_EQ(m.FaceNum, 2u);
  const TTriangle& f = m.Faces[1];
  const T3dPoint& n = m.Normals[f.N1];
  EXPECT_EQ(std::memcmp(&m.Normals[f.N2], &n, sizeof n), 0);
  EXPECT_EQ(std::memcmp(&m.Normals[f.N3], &n, sizeof n), 0);
  const TVec got = InFileAxes(n);
  switch (c.Want) {
    case TWant::Kept:
      for (int k = 0; k < 3; ++k) EXPECT_EQ(static_cast<float>(got[k]), c.Stored[k]) << k;
      break;
    case TWant::Own: {
      const TVec own =
          UnitNormal({c.Corners[0], c.Corners[1], c.Corners[2]}, {c.Corners[3], c.Corners[4], c.Corners[5]},
                     {c.Corners[6], c.Corners[7], c.Corners[8]});
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], own[k], 1e-6) << k;
      break;
    }
    case TWant::Given:
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.Given[k], 1e-6) << k;
      break;
  }
  // The other facet's good normal (0 0 1) is kept.
  EXPECT_EQ(m.Normals[m.Faces[0].N1].Y, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StlReadNormal,
    testing::Combine(
        testing::Values(TReadNormalCase{"Good", {0.6f, 0.8f, 0}, kSlanted, TWant::Kept, {}},
                        TReadNormalCase{"GoodAgainstTheWinding", {0, 0, -1}, kSlanted, TWant::Kept, {}},
                        TReadNormalCase{"GoodInSixDigits", {0.707099f, 0.707115f, 0}, kSlanted, TWant::Kept, {}},
                        TReadNormalCase{"GoodOnAFacetWithoutArea", {0, 1, 0}, kLine, TWant::Kept, {}},
                        TReadNormalCase{"Zero", {0, 0, 0}, kSlanted, TWant::Own, {}},
                        TReadNormalCase{"NegativeZero", {-0.0f, -0.0f, -0.0f}, kSlanted, TWant::Own, {}},
                        TReadNormalCase{"NaN", {kNaN, kNaN, kNaN}, kSlanted, TWant::Own, {}},
                        TReadNormalCase{"OneNaN", {0, kNaN, 1}, kSlanted, TWant::Own, {}},
                        TReadNormalCase{"Infinite", {-kInf, 0, 0}, kSlanted, TWant::Own, {}},
                        TReadNormalCase{"Tiny", {1e-20f, 0, 0}, kSlanted, TWant::Own, {}},
                        TReadNormalCase{"BelowAThousandth", {0, 0, 9e-4f}, kSlanted, TWant::Own, {}},
                        TReadNormalCase{"ShortNormalised", {0, 0.3f, 0.4f}, kSlanted, TWant::Given, {0, 0.6, 0.8}},
                        TReadNormalCase{"LongNormalised", {6, 8, 0}, kSlanted, TWant::Given, {0.6, 0.8, 0}},
                        TReadNormalCase{"SlightlyLongNormalised", {0, 0, 1.01f}, kSlanted, TWant::Given, {0, 0, 1}},
                        TReadNormalCase{"ZeroOnAFacetWithoutArea", {0, 0, 0}, kLine, TWant::Given, {0, 0, 0}},
                        TReadNormalCase{"NaNOnAFacetWithoutArea", {kNaN, 0, 0}, kLine, TWant::Given, {0, 0, 0}},
                        TReadNormalCase{"TinyOnAFacetWithoutArea", {0, 1e-20f, 0}, kLine, TWant::Given, {0, 1, 0}}),
        testing::Values(true, false)),
    [](const testing::TestParamInfo<std::tuple<TReadNormalCase, bool>>& i) {
      return std::string(std::get<0>(i.param).Name) + (std::get<1>(i.param) ? "_Binary" : "_Ascii");
    });

// The written normal of each facet, in file order, from a binary or an ASCII STL.
std::vector<TVec> WrittenNormals(const std::string& fn, bool aBinary) {
  const std::string data = ReadFile(fn);
  std::vector<TVec> out;
  if (aBinary) {
    for (size_t at = 84; at + 50 <= data.size(); at += 50) {
      float n[3];
      std::memcpy(n, data.data() + at, sizeof n);
      out.push_back({n[0], n[1], n[2]});
    }
    return out;
  }
  for (size_t at = data.find("facet normal "); at != std::string::npos; at = data.find("facet normal ", at + 1)) {
    const char* p = data.c_str() + at + 13;
    char* end = nullptr;
    TVec n;
    for (double& v : n) {
      v = std::strtod(p, &end);
      p = end;
    }
    out.push_back(n);
  }
  return out;
}

struct TWriteNormalCase {
  const char* Name;
  std::array<float, 9> Corners;  // the scene's axes
  bool HasNormals;
  std::array<float, 3> Stored;  // the scene's axes
  bool OwnWanted;
  TVec Given;  // file axes, when the facet has no normal of its own
};

void PrintTo(const TWriteNormalCase& c, std::ostream* os) { *os << c.Name; }

class StlWriteNormal : public testing::TestWithParam<std::tuple<TWriteNormalCase, bool>> {};

// Both writers write the facet's own unit normal in file axes, whatever normal the model holds; only
// a facet without area writes the stored one (0 0 0 when there is none, or it is not finite).
TEST_P(StlWriteNormal, WritesTheFacetsOwnNormal) {
  const auto& [c, binary] = GetParam();
  T3DModel m;
  m.Name = "w";
  for (int k = 0; k < 3; ++k)
    m.Vertices.push_back(Make3dPoint4(c.Corners[3 * k], c.Corners[3 * k + 1], c.Corners[3 * k + 2], 1));
  if (c.HasNormals) m.Normals.assign(3, Make3dPoint4(c.Stored[0], c.Stored[1], c.Stored[2], 1));
  TTriangle f{};
  f.V1 = f.N1 = 0;
  f.V2 = f.N2 = 1;
  f.V3 = f.N3 = 2;
  m.Faces = {f};
  m.FaceNum = 1;
  m.VerticeNum = 3;
  m.NormalNum = static_cast<uint32_t>(m.Normals.size());
  T3dModels models = {m};
  const std::string fn = MakeTempDir() + "/w.stl";
  ASSERT_TRUE(binary ? OpglModelLoader->SaveToFile_STL_Binary(fn, models, {}, nullptr)
                     : OpglModelLoader->SaveToFile_STL_Ascii(fn, models, {}, nullptr));
  const std::vector<TVec> written = WrittenNormals(fn, binary);
  ASSERT_EQ(written.size(), 1u);
  const TVec want = c.OwnWanted
                        ? UnitNormal(InFileAxes(m.Vertices[0]), InFileAxes(m.Vertices[1]), InFileAxes(m.Vertices[2]))
                        : c.Given;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(written[0][k], want[k], 1e-5) << k;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StlWriteNormal,
    testing::Combine(
        testing::Values(
            TWriteNormalCase{"SmoothedNormalGivesWay", {1, 0, 0, 0, 0, -2, 0, 3, 0}, true, {0, 1, 0}, true, {}},
            TWriteNormalCase{"NormalAgainstTheWindingGivesWay",
                             {1, 0, 0, 0, 0, -2, 0, 3, 0},
                             true,
                             {-0.857143f, -0.285714f, 0.428571f},
                             true,
                             {}},
            TWriteNormalCase{"ZeroNormal", {1, 0, 0, 0, 0, -2, 0, 3, 0}, true, {0, 0, 0}, true, {}},
            TWriteNormalCase{"NaNNormal", {1, 0, 0, 0, 0, -2, 0, 3, 0}, true, {kNaN, kNaN, kNaN}, true, {}},
            TWriteNormalCase{"NoNormals", {1, 0, 0, 0, 0, -2, 0, 3, 0}, false, {}, true, {}},
            TWriteNormalCase{"TinyFacet", {1e-3f, 0, 0, 0, 0, -2e-3f, 0, 3e-3f, 0}, true, {0, 1, 0}, true, {}},
            TWriteNormalCase{"FarFromTheOrigin", {1e4f + 1, 0, 0, 1e4f, 0, -2, 1e4f, 3, 0}, true, {0, 1, 0}, true, {}},
            TWriteNormalCase{
                "WithoutAreaKeepsTheStoredNormal", {0, 0, 0, 1, 1, 1, 2, 2, 2}, true, {0, 1, 0}, false, {0, 0, 1}},
            TWriteNormalCase{
                "WithoutAreaAndNaNNormal", {0, 0, 0, 1, 1, 1, 2, 2, 2}, true, {kNaN, 0, 0}, false, {0, 0, 0}},
            TWriteNormalCase{"WithoutAreaOrNormals", {0, 0, 0, 1, 1, 1, 2, 2, 2}, false, {}, false, {0, 0, 0}}),
        testing::Values(true, false)),
    [](const testing::TestParamInfo<std::tuple<TWriteNormalCase, bool>>& i) {
      return std::string(std::get<0>(i.param).Name) + (std::get<1>(i.param) ? "_Binary" : "_Ascii");
    });

class StlWriteForm : public testing::TestWithParam<TSaveCase> {};

// A model whose normals were smoothed (as a relief's are) is written with each facet's own normal.
TEST_P(StlWriteForm, SmoothedModelIsWrittenWithFacetNormals) {
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile_STL(kStlDir + "ball-binary.stl", models, materials));
  OpglModelManager->ComputeNormals(models);
  const std::string fn = MakeTempDir() + "/smooth.stl";
  ASSERT_TRUE(GetParam().Binary ? OpglModelLoader->SaveToFile_STL_Binary(fn, models, materials, nullptr)
                                : OpglModelLoader->SaveToFile_STL_Ascii(fn, models, materials, nullptr));
  const T3DModel& m = models[0];
  const std::vector<TVec> written = WrittenNormals(fn, GetParam().Binary);
  ASSERT_EQ(written.size(), m.Faces.size());
  size_t smoothedApart = 0;
  for (size_t i = 0; i < m.Faces.size(); ++i) {
    const TTriangle& f = m.Faces[i];
    const TVec own =
        UnitNormal(InFileAxes(m.Vertices[f.V1]), InFileAxes(m.Vertices[f.V2]), InFileAxes(m.Vertices[f.V3]));
    for (int k = 0; k < 3; ++k) ASSERT_NEAR(written[i][k], own[k], 1e-5) << i << " " << k;
    const TVec smoothed = InFileAxes(m.Normals[f.N1]);
    if (std::fabs(smoothed[0] - own[0]) + std::fabs(smoothed[1] - own[1]) + std::fabs(smoothed[2] - own[2]) > 1e-2)
      ++smoothedApart;
  }
  EXPECT_GT(smoothedApart, m.Faces.size() / 2);  // the model's own normals were no facet normals
}

// A file whose normals are its facets' own reads and writes back with the same normals, to float
// precision, in either form.
TEST_P(StlWriteForm, FacetNormalsSurviveAReadAndAWrite) {
  std::vector<std::array<float, 12>> tris;
  uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 20 - 10;
  };
  while (tris.size() < 500) {
    std::array<float, 12> t;
    for (int k = 3; k < 12; ++k) t[k] = next();
    const TVec n = UnitNormal({t[3], t[4], t[5]}, {t[6], t[7], t[8]}, {t[9], t[10], t[11]});
    for (int k = 0; k < 3; ++k) t[k] = static_cast<float>(n[k]);
    tris.push_back(t);
  }
  const std::string in = MakeTempDir() + "/in.stl", out = MakeTempDir() + "/out.stl";
  WriteFile(in, BinaryStl(tris, static_cast<uint32_t>(tris.size())));
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile_STL(in, models, materials));
  ASSERT_TRUE(GetParam().Binary ? OpglModelLoader->SaveToFile_STL_Binary(out, models, materials, nullptr)
                                : OpglModelLoader->SaveToFile_STL_Ascii(out, models, materials, nullptr));
  const std::vector<TVec> written = WrittenNormals(out, GetParam().Binary);
  ASSERT_EQ(written.size(), tris.size());
  for (size_t i = 0; i < tris.size(); ++i)
    for (int k = 0; k < 3; ++k) ASSERT_NEAR(written[i][k], tris[i][k], 3e-7) << i << " " << k;
}

INSTANTIATE_TEST_SUITE_P(Forms, StlWriteForm, testing::Values(TSaveCase{"Ascii", false}, TSaveCase{"Binary", true}),
                         [](const testing::TestParamInfo<TSaveCase>& i) { return std::string(i.param.Name); });

// ---- the ASCII test and reader ----

struct TDetectCase {
  const char* Name;
  std::function<std::string()> Content;
  bool Ascii;
};

std::string AsciiFacets(int aCount, int aBlankLinesFirst = 0) {
  std::string s = "solid part\n";
  s.append(static_cast<size_t>(aBlankLinesFirst), '\n');
  for (int i = 0; i < aCount; ++i)
    s += "facet normal 0 0 1\n outer loop\n  vertex 0 0 " + std::to_string(i) +
         "\n  vertex 1 0 0\n  vertex 0 1 0\n"
         " endloop\nendfacet\n";
  return s + "endsolid part\n";
}

// The same file with every blank turned into a tab, as some tools write it ("solid<TAB>part").
std::string Tabbed(std::string s) {
  std::replace(s.begin(), s.end(), ' ', '\t');
  return s;
}

class StlDetect : public testing::TestWithParam<TDetectCase> {};

TEST_P(StlDetect, TellsAsciiFromBinary) {
  const std::string fn = MakeTempDir() + "/d.stl";
  WriteFile(fn, GetParam().Content());
  EXPECT_EQ(OpglModelLoader->IsAscii_STL(fn), GetParam().Ascii);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StlDetect,
    testing::Values(TDetectCase{"Ascii", [] { return AsciiFacets(1); }, true},
                    TDetectCase{"AsciiWithBlankLines", [] { return AsciiFacets(1, 40); }, true},
                    TDetectCase{"AsciiWithTabs", [] { return Tabbed(AsciiFacets(1)); }, true},
                    TDetectCase{"FacetAfterSixtyBlankLines", [] { return AsciiFacets(1, 60); }, true},
                    TDetectCase{"NoSolidLine", [] { return AsciiFacets(1).substr(11); }, true},
                    TDetectCase{"BinaryHeaderStartingWithSolid",
                                [] {
                                  return BinaryStl({kTri, kTri}, 2, "solid made by a tool");
                                },
                                false},
                    TDetectCase{"BinaryHeaderStartingWithSolidAndTrailingBytes",
                                [] {
                                  return BinaryStl({kTri, kTri}, 2, "solid made by a tool") + "\nendsolid\n";
                                },
                                false},
                    TDetectCase{"EmptyIsAnEmptyText", [] { return std::string(); }, true}),
    [](const testing::TestParamInfo<TDetectCase>& i) { return std::string(i.param.Name); });

TEST(Stl, AsciiReaderGrowsInStepsAndEndsWithExactSizes) {
  const std::string fn = MakeTempDir() + "/many.stl";
  WriteFile(fn, AsciiFacets(4500));
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile_STL_Ascii(fn, models, materials));
  const T3DModel& m = models[0];
  EXPECT_EQ(m.Name, "part");
  EXPECT_EQ(m.FaceNum, 4500u);
  EXPECT_EQ(m.Faces.size(), 4500u);
  EXPECT_EQ(m.Vertices.size(), 13500u);
  EXPECT_EQ(m.Normals.size(), 13500u);
  // Facet 4499's first corner (0, 0, 4499) in file axes is (0, 4499, 0) in the scene's.
  EXPECT_EQ(m.Vertices[3 * 4499].Y, 4499.0f);
  EXPECT_EQ(m.Normals[3 * 4499].Y, 1.0f);
}

// A file that ends inside a facet was cut short: the whole facets before the cut open, and the note
// names the last line it holds; the facet it cuts is not made up of what is left of it. Cut inside its
// first facet, a file holds nothing whole and is refused.
TEST(Stl, AsciiFileCutMidFacetKeepsTheWholeFacetsBefore) {
  const std::string whole = AsciiFacets(3);
  const std::string fn = MakeTempDir() + "/cut.stl";
  // Every cut inside the third facet, after its first word.
  const size_t third = whole.find("facet normal", whole.find("facet normal", whole.find("facet normal") + 1) + 1);
  const std::string thirdLine = std::to_string(std::count(whole.begin(), whole.begin() + third, '\n') + 1);
  for (size_t cut = third + 5; cut < whole.rfind("endfacet") + 7; cut += 3) {
    const std::string text = whole.substr(0, cut);
    WriteFile(fn, text);
    T3dModels models;
    TGLMaterials materials;
    ASSERT_TRUE(OpglModelLoader->LoadFromFile(fn, models, materials)) << cut << ": " << OpglModelLoader->LastError();
    ASSERT_EQ(models.size(), 1u) << cut;
    ASSERT_EQ(models[0].FaceNum, 2u) << cut;
    ASSERT_EQ(models[0].Vertices.size(), 6u) << cut;
    // The second facet's first corner is (0, 0, 1) in file axes.
    EXPECT_EQ(models[0].Vertices[3].Y, 1.0f) << cut;
    // The last line with a word on it: a cut in the blanks before a word ends on the line before.
    const std::string worded = text.substr(0, text.find_last_not_of(' ') + 1);
    const std::string last = std::to_string(std::count(worded.begin(), worded.end(), '\n') + (worded.back() != '\n'));
    const std::string warning = OpglModelLoader->LastWarning();
    EXPECT_NE(warning.find("it is cut short: it ends inside a facet, at line " + last), std::string::npos)
        << cut << ": " << warning;
    // Wherever the cut falls, inside a word too, it cost the third facet, and says so once.
    EXPECT_NE(warning.find(", and the facet begun at line " + thirdLine + " was left out"), std::string::npos)
        << cut << ": " << warning;
    EXPECT_EQ(warning.find("skipped"), std::string::npos) << cut << ": " << warning;
    EXPECT_EQ(warning.find("passed over"), std::string::npos) << cut << ": " << warning;
  }
  const std::string first = whole.substr(0, whole.find("endloop"));
  WriteFile(fn, first);
  T3dModels models;
  TGLMaterials materials;
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(fn, models, materials));
  EXPECT_EQ(OpglModelLoader->LastError(), "it is cut short: it ends inside a facet");
  EXPECT_TRUE(models.empty());
  // Without its "endsolid" line only, the file ends after a whole facet: it opens, as in assimp, and
  // says that it may be cut short.
  WriteFile(fn, whole.substr(0, whole.rfind("endsolid")));
  ASSERT_TRUE(OpglModelLoader->LoadFromFile(fn, models, materials)) << OpglModelLoader->LastError();
  EXPECT_EQ(models[0].FaceNum, 3u);
  EXPECT_EQ(OpglModelLoader->LastWarning(), "it ends without \"endsolid\": it may be cut short");
}

// A real file cut inside a later facet opens with the facets before the cut.
TEST(Stl, RealAsciiFileCutInsideALaterFacet) {
  const std::string whole = ReadFile(kStlDir + "tube-ascii.stl");
  ASSERT_FALSE(whole.empty());
  const size_t cut = whole.find("endloop", 900) + 3;
  const std::string text = whole.substr(0, cut);
  size_t facets = 0;
  for (size_t at = text.find("endfacet"); at != std::string::npos; at = text.find("endfacet", at + 1)) ++facets;
  ASSERT_GT(facets, 0u);
  const std::string fn = MakeTempDir() + "/tube.stl";
  WriteFile(fn, text);
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile(fn, models, materials)) << OpglModelLoader->LastError();
  EXPECT_EQ(models[0].FaceNum, facets);
  const std::string lines = std::to_string(std::count(text.begin(), text.end(), '\n') + 1);
  // Its last line, cut in its word, is a damaged one of the facet it ends in: the facet the cut cost.
  const std::size_t begun = text.rfind("facet normal");
  const std::string facetLine = std::to_string(std::count(text.begin(), text.begin() + begun, '\n') + 1);
  EXPECT_EQ(OpglModelLoader->LastWarning(), "it is cut short: it ends inside a facet, at line " + lines +
                                                ", and the facet begun at line " + facetLine + " was left out");
}

// A line that cannot be read costs its facet: the rest of the file loads, no facet is made up of
// corners the file does not hold, and the loss is told once, after the read, with no box while it reads.
TEST(Stl, AsciiLinesThatCannotBeReadAreSkipped) {
  const std::string fn = MakeTempDir() + "/bad.stl";
  WriteFile(fn,
            "SOLID Part_A\nvertex 9 9 9\nfacet\nfacet normal 0 0 1\nouter\nvertex abc 0 0\nvertex 1e2x 0 0\n"
            "vertex 1 0 0\nvertex 0 1 0\nendfacet\nendfacet\n"
            "facet normal 0 0 1\nouter loop\nvertex 2 0 0\nvertex 3 0 0\nvertex 2 1 0\nendloop\nendfacet\n");
  T3dModels models;
  TGLMaterials materials;
  TUiScope ui;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile(fn, models, materials)) << OpglModelLoader->LastError();
  const T3DModel& m = models[0];
  EXPECT_EQ(m.Name, "part_a");
  ASSERT_EQ(m.FaceNum, 1u);
  EXPECT_EQ(m.Vertices[0].X, 2.0f);
  EXPECT_EQ(m.Vertices[1].X, 3.0f);
  EXPECT_TRUE(ui.Notices().empty()) << ui.Notices().front();
  // The facet with the bare "outer" is lost; the stray corner before any facet, the bare "facet" that
  // opens nothing and the second "endfacet" that closes nothing cost none and are passed over. The file
  // has no "endsolid".
  EXPECT_EQ(OpglModelLoader->LastWarning(),
            "1 damaged facet was skipped (at line 5); 3 stray lines were passed over (the first at line 2); it ends "
            "without \"endsolid\": it may be cut short");
}

// ---- damaged lines of a text STL ----

std::vector<std::string> TwelveFacetLines() { return StlFacetLines(12, "twelve"); }
size_t At(int i, int k) { return StlLineAt(i, k); }
std::string Joined(const std::vector<std::string>& aLines) { return JoinedLines(aLines); }

struct TDamageCase {
  const char* Name;
  std::function<void(std::vector<std::string>&)> Damage;
  std::vector<int> Lost;  // the facets skipped
  uint64_t FirstLine;     // the line the warning names
};
void PrintTo(const TDamageCase& c, std::ostream* os) { *os << c.Name; }

class StlDamagedLine : public testing::TestWithParam<TDamageCase> {};

TEST_P(StlDamagedLine, SkipsItsFacetAndSaysSo) {
  const TDamageCase& c = GetParam();
  std::vector<std::string> lines = TwelveFacetLines();
  c.Damage(lines);
  const std::string fn = MakeTempDir() + "/damaged.stl";
  WriteFile(fn, Joined(lines));
  T3dModels models;
  TGLMaterials materials;
  TUiScope ui;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile(fn, models, materials)) << OpglModelLoader->LastError();
  ASSERT_EQ(models.size(), 1u);
  const T3DModel& m = models[0];
  // Every facet left is whole and the file's own: its corners are those of one facet, in order.
  std::vector<int> facets;
  for (const TTriangle& f : m.Faces) {
    const T3dPoint& a = m.Vertices[f.V1];
    const T3dPoint& b = m.Vertices[f.V2];
    const T3dPoint& d = m.Vertices[f.V3];
    // File (x, y, z) is scene (x, z, -y).
    EXPECT_TRUE(a.X >= 1 && a.Y == 0 && a.Z == 0) << a.X << " " << a.Y << " " << a.Z;
    EXPECT_TRUE(b.X == a.X && b.Y == 0 && b.Z == -1);
    EXPECT_TRUE(d.X == a.X && d.Y == 1 && d.Z == 0);
    facets.push_back(static_cast<int>(a.X) - 1);
  }
  std::vector<int> want;
  for (int i = 0; i < 12; ++i)
    if (std::find(c.Lost.begin(), c.Lost.end(), i) == c.Lost.end()) want.push_back(i);
  EXPECT_EQ(facets, want);
  const std::string warning = c.Lost.size() == 1
                                  ? "1 damaged facet was skipped (at line " + std::to_string(c.FirstLine) + ")"
                                  : std::to_string(c.Lost.size()) + " damaged facets were skipped (the first at line " +
                                        std::to_string(c.FirstLine) + ")";
  EXPECT_EQ(OpglModelLoader->LastWarning(), warning);
  // The warning is all the user is told: no box shows a line while the file is read.
  EXPECT_TRUE(ui.Notices().empty()) << ui.Notices().front();
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StlDamagedLine,
    testing::Values(
        TDamageCase{"VertexWordNotANumber", [](auto& l) { l[At(2, 3)] = "      vertex 3 1 blah"; }, {2}, 19},
        TDamageCase{"VertexWithAStrayControlByte", [](auto& l) { l[At(2, 3)] = "      vertex 3 1 0\x01"; }, {2}, 19},
        TDamageCase{"VertexWordWithAnE", [](auto& l) { l[At(2, 3)] = "      vertex 3 1e2x 0"; }, {2}, 19},
        TDamageCase{"VertexOfTwoNumbers", [](auto& l) { l[At(2, 2)] = "      vertex 3 0"; }, {2}, 18},
        TDamageCase{"FourVertices", [](auto& l) { l.insert(l.begin() + At(2, 5), "      vertex 3 5 5"); }, {2}, 21},
        TDamageCase{"TwoVertices", [](auto& l) { l.erase(l.begin() + At(2, 4)); }, {2}, 21},
        // Words past the three numbers: a number split by a blank, or two lines run together.
        TDamageCase{"VertexWithAFourthWord", [](auto& l) { l[At(2, 3)] = "      vertex 3 1 0 .125"; }, {2}, 19},
        TDamageCase{
            "VertexRunIntoTheNext", [](auto& l) { l[At(2, 3)] = "      vertex 3 1 0      vertex 3 0 1"; }, {2}, 19},
        TDamageCase{"FacetNormalWithAFourthNumber", [](auto& l) { l[At(2, 0)] = "  facet normal 1 0 0 0"; }, {2}, 16},
        // Only blanks and tabs part words: a control byte inside a number makes it none.
        TDamageCase{"VertexWithAFormFeedInANumber", [](auto& l) { l[At(2, 3)] = "      vertex 3 1\f5 0"; }, {2}, 19},
        TDamageCase{"FacetNormalOfTwoNumbers", [](auto& l) { l[At(2, 0)] = "  facet normal 1 0"; }, {2}, 16},
        TDamageCase{"FacetNormalWordNotANumber", [](auto& l) { l[At(2, 0)] = "  facet normal 1 0 x"; }, {2}, 16},
        TDamageCase{"FacetLineMisspelt", [](auto& l) { l[At(2, 0)] = "  facte normal 1 0 0"; }, {2}, 16},
        TDamageCase{"OuterLoopMisspelt", [](auto& l) { l[At(2, 1)] = "    outer lop"; }, {2}, 17},
        TDamageCase{"EndfacetMisspelt", [](auto& l) { l[At(2, 6)] = "  endfacte"; }, {2}, 22},
        TDamageCase{"EndfacetMissing", [](auto& l) { l.erase(l.begin() + At(2, 6)); }, {2}, 22},
        TDamageCase{"LastEndfacetMisspelt", [](auto& l) { l[At(11, 6)] = "  endfacte"; }, {11}, 85},
        TDamageCase{"ThreeFacets",
                    [](auto& l) {
                      l[At(9, 2)] = "      vertex 10 0";
                      l[At(5, 6)] = "  endfacte";
                      l[At(2, 0)] = "  facet normal 1 0";
                    },
                    {2, 5, 9},
                    16}),
    [](const testing::TestParamInfo<TDamageCase>& i) { return std::string(i.param.Name); });

// When every facet is damaged there is no model: the read fails, naming the first damaged line.
TEST(Stl, AsciiFileOfDamagedFacetsOnlyIsRefused) {
  std::vector<std::string> lines = TwelveFacetLines();
  for (int i = 0; i < 12; ++i) lines[At(i, 4)] = "      vertex 1 0";
  const std::string fn = MakeTempDir() + "/alldamaged.stl";
  WriteFile(fn, Joined(lines));
  TKeepScene scene;
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(fn, scene.Models, scene.Materials));
  EXPECT_EQ(OpglModelLoader->LastError(),
            "no faces were found in it: it holds no whole facet (12 damaged facets, the first at line 6)");
  EXPECT_TRUE(scene.Untouched());
}

// A tab parts words like a blank: the file reads as other STL readers read it.
TEST(Stl, AsciiWithTabsReadsAsAssimpReadsIt) {
  ASSERT_TRUE(FileExists(kAssimpTool)) << kAssimpTool << " is missing: run scripts/install-deps";
  const std::string fn = MakeTempDir() + "/tabs.stl";
  WriteFile(fn, Tabbed(AsciiFacets(3)));
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile_STL(fn, models, materials));
  ASSERT_EQ(models.size(), 1u);
  const T3DModel& m = models[0];
  EXPECT_EQ(m.Name, "part");
  const std::string report = RunAssimpInfo(fn);
  const TAssimpInfo want = ParseAssimpInfo(report);
  ASSERT_EQ(want.Faces, 3u) << report;
  EXPECT_EQ(m.FaceNum, want.Faces);
  ExpectBoxNear(FileBox(m), want.Box, 1e-6f);
  // Facet 2's first corner (0, 0, 2) in file axes is (0, 2, 0) in the scene's; its normal (0, 0, 1)
  // is (0, 1, 0).
  EXPECT_EQ(m.Vertices[6].Y, 2.0f);
  EXPECT_EQ(m.Normals[6].Y, 1.0f);
}

// ---- hostile binary files ----

struct THostileCase {
  const char* Name;
  std::function<std::string()> Content;
};

class StlHostile : public testing::TestWithParam<THostileCase> {};

TEST_P(StlHostile, FailsAndLeavesTheSceneAlone) {
  const std::string fn = MakeTempDir() + "/h.stl";
  WriteFile(fn, GetParam().Content());
  T3dModels models(1);
  models[0].Name = "Kept";
  models[0].Vertices.resize(1);
  models[0].ModelStates = TObjStates{osSelected};
  TGLMaterials materials(1);
  EXPECT_FALSE(OpglModelLoader->LoadFromFile_STL_Binary(fn, models, materials));
  EXPECT_FALSE(OpglModelLoader->LoadFromFile_STL(fn, models, materials));
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0].Name, "Kept");
  EXPECT_EQ(models[0].Vertices.size(), 1u);
  EXPECT_TRUE(models[0].ModelStates.Empty());  // the read of an existing file clears the marks first
  EXPECT_EQ(materials.size(), 1u);
}

TEST(Stl, MissingFileLeavesTheMarks) {
  T3dModels models(1);
  models[0].Vertices.resize(1);
  models[0].ModelStates = TObjStates{osSelected};
  TGLMaterials materials;
  EXPECT_FALSE(OpglModelLoader->LoadFromFile_STL(MakeTempDir() + "/absent.stl", models, materials));
  EXPECT_TRUE(models[0].ModelStates.Contains(osSelected));
  EXPECT_TRUE(materials.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, StlHostile,
                         testing::Values(THostileCase{"Empty", [] { return std::string(); }},
                                         THostileCase{"Only83Bytes", [] { return std::string(83, 'x'); }},
                                         THostileCase{"CountLargerThanTheFile",
                                                      [] {
                                                        return BinaryStl({kTri, kTri}, 3);
                                                      }},
                                         THostileCase{"CountAllOnes", [] { return BinaryStl({kTri}, 0xFFFFFFFFu); }},
                                         THostileCase{"CountTimesThreeWrapsIn32Bits",
                                                      [] { return BinaryStl({kTri}, 0x55555556u); }},
                                         THostileCase{"OneByte", [] { return std::string("\x01"); }}),
                         [](const testing::TestParamInfo<THostileCase>& i) { return std::string(i.param.Name); });

TEST(Stl, EveryTruncationOfABinaryFileFailsCleanly) {
  const std::string whole = ReadFile(kStlDir + "cube-binary.stl");
  const std::string fn = MakeTempDir() + "/t.stl";
  for (size_t n = 0; n < whole.size(); ++n) {
    WriteFile(fn, whole.substr(0, n));
    T3dModels models;
    TGLMaterials materials;
    ASSERT_FALSE(OpglModelLoader->LoadFromFile_STL_Binary(fn, models, materials)) << n;
    ASSERT_TRUE(models.empty());
  }
  // Trailing bytes are ignored.
  WriteFile(fn, whole + "trailing");
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile_STL_Binary(fn, models, materials));
  EXPECT_EQ(models[0].FaceNum, 12u);
}

TEST(Stl, BinaryCountOfThreeThousandReadsEveryRecord) {
  std::vector<std::array<float, 12>> tris(3000, kTri);
  tris[2999][3] = 77;
  const std::string fn = MakeTempDir() + "/big.stl";
  WriteFile(fn, BinaryStl(tris, 3000));
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile_STL_Binary(fn, models, materials));
  ASSERT_EQ(models[0].FaceNum, 3000u);
  EXPECT_EQ(models[0].Vertices[3 * 2999].X, 77.0f);
  EXPECT_EQ(models[0].Faces[2999].V3, 3u * 2999 + 2);
}

// The binary reader splits its records into runs of at least 65536, one per thread. A file of five
// such runs and a little more, read as on an eight-processor machine whatever this one has, comes in
// five slices; every record is distinct and must land in its own place, the records on both sides of
// each slice boundary included.
TEST(Stl, BinaryReadInSlicesPlacesEveryRecord) {
  const TParallelProcessorsScope split(8);
  constexpr uint32_t kCount = 5 * 65536 + 1234;
  // Record i: corners (i, 1, 2), (3, i, 4), (5, 6, i) and a unit normal turning with i, all exact in
  // floats, so each record is told apart from its neighbours.
  auto record = [](uint32_t i) {
    const float f = static_cast<float>(i);
    const float a = static_cast<float>(i % 360) * 0.0174532925f;
    return std::array<float, 12>{std::cos(a), std::sin(a), 0, f, 1, 2, 3, f, 4, 5, 6, f};
  };
  std::string data(84, '\0');
  std::memcpy(data.data() + 80, &kCount, 4);
  data.reserve(84 + size_t{50} * kCount);
  for (uint32_t i = 0; i < kCount; ++i) {
    char rec[50];
    const std::array<float, 12> r = record(i);
    std::memcpy(rec, r.data(), 48);
    rec[48] = static_cast<char>(i);  // the attribute word is not read
    rec[49] = 1;
    data.append(rec, 50);
  }
  const std::string fn = MakeTempDir("slices") + "/slices.stl";
  WriteFile(fn, data);
  data.clear();
  data.shrink_to_fit();
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile_STL_Binary(fn, models, materials));
  const T3DModel& m = models.at(0);
  ASSERT_EQ(m.FaceNum, kCount);
  ASSERT_EQ(m.Faces.size(), kCount);
  ASSERT_EQ(m.Vertices.size(), 3u * kCount);
  ASSERT_EQ(m.Normals.size(), 3u * kCount);
  for (uint32_t i = 0; i < kCount; ++i) {
    const std::array<float, 12> r = record(i);
    const TTriangle& f = m.Faces[i];
    ASSERT_EQ(f.V1, 3 * i) << "record " << i;
    ASSERT_EQ(f.V2, 3 * i + 1) << "record " << i;
    ASSERT_EQ(f.V3, 3 * i + 2) << "record " << i;
    ASSERT_EQ(f.N1, 3 * i) << "record " << i;
    for (int c = 0; c < 3; ++c) {
      // In the scene's axes: file (x, y, z) is (x, z, -y).
      const T3dPoint& v = m.Vertices[3 * i + c];
      ASSERT_TRUE(v.X == r[3 + 3 * c] && v.Y == r[5 + 3 * c] && v.Z == -r[4 + 3 * c]) << "record " << i;
      const T3dPoint& n = m.Normals[3 * i + c];
      ASSERT_TRUE(n.X == r[0] && n.Y == r[2] && n.Z == -r[1]) << "record " << i;
    }
  }
}

// ---- line splitting ----

struct TLineCase {
  const char* Name;
  const char* Line;
  TStringArray Tokens;
};

class DivideLineTable : public testing::TestWithParam<TLineCase> {};

TEST_P(DivideLineTable, TrimsAndSplitsAtRunsOfBlanks) {
  TStringArray tokens{"stale"};
  OpglModelLoader->DivideLine(" ", GetParam().Line, tokens);
  EXPECT_EQ(tokens, GetParam().Tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DivideLineTable,
    testing::Values(TLineCase{"Facet", "\tfacet   normal 0 0 1 \t", {"facet", "normal", "0", "0", "1"}},
                    TLineCase{"OneWord", "  endloop", {"endloop"}},
                    TLineCase{"TabsBetweenWords", "solid\tpart", {"solid", "part"}},
                    TLineCase{"TabsAndBlanksMixed", "vertex\t1 \t 2\t\t3", {"vertex", "1", "2", "3"}},
                    TLineCase{"Empty", "", {}}, TLineCase{"BlanksOnly", " \t  ", {}}),
    [](const testing::TestParamInfo<TLineCase>& i) { return std::string(i.param.Name); });

// ---- the number parser ----

struct TNumberCase {
  const char* Name;
  const char* Text;
  float Value;
  bool Raises;
};

class TextToSingleTable : public testing::TestWithParam<TNumberCase> {};

TEST_P(TextToSingleTable, ConvertsOrRaises) {
  const TNumberCase& c = GetParam();
  if (c.Raises)
    EXPECT_THROW(OpglModelLoader->TextToSingle(c.Text), EConvertError);
  else
    EXPECT_EQ(OpglModelLoader->TextToSingle(c.Text), c.Value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextToSingleTable,
    testing::Values(TNumberCase{"Exponent", "1.5e2", 150, false},
                    TNumberCase{"UpperExponent", "-2.5E-1", -0.25f, false}, TNumberCase{"Integer", "2", 2, false},
                    TNumberCase{"Negative", "-0.25", -0.25f, false}, TNumberCase{"PlusSign", "+3", 3, false},
                    TNumberCase{"BadWithE", "1e2x", 1, false}, TNumberCase{"BadWithUpperE", "E", 1, false},
                    TNumberCase{"NotANumber", "abc", 0, true}, TNumberCase{"Empty", "", 0, true},
                    TNumberCase{"Infinity", "inf", 0, true}, TNumberCase{"Comma", "1,5", 0, true}),
    [](const testing::TestParamInfo<TNumberCase>& i) { return std::string(i.param.Name); });

// Whole records after those a binary STL's header counts are passed over, and said; zeros that pad the
// file, or fewer bytes than a record, are not.
TEST(Stl, BinaryFacetsPastTheCountAreSaid) {
  const std::string fn = MakeTempDir() + "/past.stl";
  struct {
    std::string Tail;
    uint32_t Count;
    std::string Warning;
  } rows[] = {
      {BinaryStl(std::vector<std::array<float, 12>>(999, kTri), 0).substr(84), 1,
       "its header counts 1 triangle, and 999 whole facets after it were passed over"},
      {BinaryStl({kTri}, 0).substr(84), 2,
       "its header counts 2 triangles, and 1 whole facet after them was passed over"},
      {std::string(100, '\0'), 2, ""},
      {std::string(49, 'x'), 2, ""},
  };
  for (const auto& row : rows) {
    WriteFile(fn, BinaryStl(std::vector<std::array<float, 12>>(row.Count, kTri), row.Count) + row.Tail);
    T3dModels models;
    TGLMaterials materials;
    ASSERT_TRUE(OpglModelLoader->LoadFromFile(fn, models, materials)) << OpglModelLoader->LastError();
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].FaceNum, row.Count);
    EXPECT_EQ(OpglModelLoader->LastWarning(), row.Warning);
  }
}

}  // namespace
