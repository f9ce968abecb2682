// Coordinates that are not finite numbers: no writer writes one (no file holds it so that it reads back
// as itself), and the binary STL reader refuses a facet with such a corner. A normal the STL writers
// and reader make from the corners, or a value a writer does not write, is no reason to refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "modelio/ModelFileSupport.h"
#include "modelio/ModelTestSupport.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/OpglModelLoadOBJA.h"
#include "platform/SysUtils.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

enum class TKind { Vertex, Normal, TextureCoord };

struct TOddRow {
  const char* Name;
  const char* File;
  bool Binary;
  TKind Kind;
  float Value;
  const char* Refusal;  // nullptr: the writer does not write that value, and saves
};
void PrintTo(const TOddRow& r, std::ostream* os) { *os << r.Name; }

// Two triangles over four vertices, with a normal and a texture coordinate per vertex; element 2 of
// aKind's list holds aValue.
T3DModel Odd(TKind aKind, float aValue) {
  T3DModel m;
  m.Name = "Odd";
  m.Vertices = {Make3dPoint4(0, 0, 0, 1), Make3dPoint4(1, 0, 0, 1), Make3dPoint4(1, 1, 0, 1), Make3dPoint4(0, 1, 0, 1)};
  m.Normals.assign(4, Make3dPoint4(0, 0, 1, 1));
  m.TextureCoords = {TTextureST{{{0, 0}}}, TTextureST{{{1, 0}}}, TTextureST{{{1, 1}}}, TTextureST{{{0, 1}}}};
  for (const uint32_t c : {0u, 2u}) {
    TTriangle f{};
    const uint32_t corners[3] = {0, c == 0 ? 1u : 2u, c == 0 ? 2u : 3u};
    for (int k = 0; k < 3; ++k) f.VertexIDs[k] = f.NormalIDs[k] = f.TextureIDs[k] = corners[k];
    m.Faces.push_back(f);
  }
  if (aKind == TKind::Vertex) m.Vertices[1].Y = aValue;
  if (aKind == TKind::Normal) m.Normals[1].Z = aValue;
  if (aKind == TKind::TextureCoord) m.TextureCoords[1].tT = aValue;
  m.VerticeNum = m.NormalNum = m.TextureCoordNum = 4;
  m.FaceNum = 2;
  return m;
}

std::vector<std::string> Listing(const std::string& aDir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(aDir)) names.push_back(e.path().filename().string());
  return names;
}

bool AllFinite(const T3dModels& aModels) {
  for (const T3DModel& m : aModels) {
    for (const T3dPoint& p : m.Vertices)
      if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z)) return false;
    for (const TTextureST& t : m.TextureCoords)
      if (!std::isfinite(t.tS) || !std::isfinite(t.tT)) return false;
  }
  return true;
}

class SaveNonFinite : public testing::TestWithParam<TOddRow> {};

TEST_P(SaveNonFinite, RefusesWhatItWouldWriteAndSavesTheRest) {
  const TOddRow& row = GetParam();
  const std::string dir = MakeTempDir("nonfinite");
  const std::string file = dir + "/" + row.File;
  T3dModels models{Odd(row.Kind, row.Value)};
  TGLMaterials materials = OneMaterial("M");
  TUiScope ui;
  bool saved = false;
  EXPECT_NO_THROW(saved = OpglModelLoader->SaveToFile(file, models, materials, row.Binary));
  if (row.Refusal != nullptr) {
    EXPECT_FALSE(saved);
    EXPECT_EQ(OpglModelLoader->LastError(), row.Refusal);
    EXPECT_TRUE(Listing(dir).empty());
  } else {
    ASSERT_TRUE(saved) << OpglModelLoader->LastError();
    T3dModels back;
    TGLMaterials backMaterials;
    ASSERT_TRUE(OpglModelLoader->LoadFromFile(file, back, backMaterials)) << OpglModelLoader->LastError();
    EXPECT_TRUE(AllFinite(back));
  }
  EXPECT_TRUE(ui.Notices().empty());
}

constexpr char kVertex[] = "model \"Odd\" has a vertex that is not a finite number (vertex 2)";
constexpr char kNormal[] = "model \"Odd\" has a normal that is not a finite number (normal 2)";
constexpr char kCoord[] = "model \"Odd\" has a texture coordinate that is not a finite number (texture coordinate 2)";

INSTANTIATE_TEST_SUITE_P(
    Writers, SaveNonFinite,
    testing::Values(TOddRow{"ObjVertex", "o.obj", false, TKind::Vertex, kNaN, kVertex},
                    TOddRow{"ObjNormal", "o.obj", false, TKind::Normal, kInf, kNormal},
                    TOddRow{"ObjTextureCoord", "o.obj", false, TKind::TextureCoord, -kInf, kCoord},
                    TOddRow{"SmfVertex", "o.smf", false, TKind::Vertex, -kInf, kVertex},
                    TOddRow{"SmfNormal", "o.smf", false, TKind::Normal, kNaN, nullptr},
                    TOddRow{"AsciiStlVertex", "o.stl", false, TKind::Vertex, kNaN, kVertex},
                    TOddRow{"AsciiStlNormal", "o.stl", false, TKind::Normal, kNaN, nullptr},
                    TOddRow{"BinaryStlVertex", "o.stl", true, TKind::Vertex, kInf, kVertex},
                    TOddRow{"BinaryStlTextureCoord", "o.stl", true, TKind::TextureCoord, kNaN, nullptr},
                    TOddRow{"Md2Vertex", "o.md2", false, TKind::Vertex, kNaN, kVertex},
                    TOddRow{"Md2TextureCoord", "o.md2", false, TKind::TextureCoord, kNaN, kCoord},
                    TOddRow{"Md2Normal", "o.md2", false, TKind::Normal, kNaN, nullptr},
                    TOddRow{"ThreeDsVertex", "o.3ds", false, TKind::Vertex, -kInf, kVertex},
                    TOddRow{"ThreeDsTextureCoord", "o.3ds", false, TKind::TextureCoord, kInf, kCoord},
                    TOddRow{"ThreeDsNormal", "o.3ds", false, TKind::Normal, kInf, nullptr}),
    [](const testing::TestParamInfo<TOddRow>& i) { return std::string(i.param.Name); });

// The OBJ writer's one-group form, past the door, refuses the same way.
TEST(SaveNonFinite, ObjPackRefusesTheSameWay) {
  const std::string dir = MakeTempDir("nonfinitepack");
  T3dModels models{Odd(TKind::Normal, kNaN)};
  ClearSaveFailureNote();
  EXPECT_FALSE(OpglModelLoadObjAer->SaveToFile_Pack(dir + "/p.obj", models, OneMaterial("M")));
  EXPECT_EQ(SaveFailureNote(), kNormal);
  EXPECT_TRUE(Listing(dir).empty());
}

// The STL writers write the corners the faces name, so a vertex no face names is left out, not refused.
TEST(SaveNonFinite, StlLeavesOutAVertexNoFaceNames) {
  T3DModel m = Odd(TKind::Vertex, 0);
  m.Vertices.push_back(Make3dPoint4(kNaN, 0, 0, 1));
  m.VerticeNum = 5;
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "ASCII");
    T3dModels models{m};
    const std::string file = MakeTempDir("nonfiniteloose") + "/l.stl";
    ASSERT_TRUE(OpglModelLoader->SaveToFile(file, models, {}, binary)) << OpglModelLoader->LastError();
    T3dModels back;
    TGLMaterials materials;
    ASSERT_TRUE(OpglModelLoader->LoadFromFile(file, back, materials)) << OpglModelLoader->LastError();
    EXPECT_EQ(back[0].Faces.size(), 2u);
    EXPECT_TRUE(AllFinite(back));
  }
}

// ---- the binary STL reader ----

// A binary STL of aCount facets, each a finite triangle with a unit normal (file axes).
std::string FacetsStl(uint32_t aCount) {
  std::string s(84, '\0');
  std::memcpy(s.data() + 80, &aCount, 4);
  s.resize(84 + std::size_t{50} * aCount, '\0');
  const float rec[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
  for (uint32_t i = 0; i < aCount; ++i) std::memcpy(s.data() + 84 + std::size_t{50} * i, rec, sizeof rec);
  return s;
}

// Float aField (0..11: normal, then the corners) of facet aFacet (from 0) set to aValue.
void SetField(std::string& aStl, std::size_t aFacet, int aField, float aValue) {
  std::memcpy(aStl.data() + 84 + 50 * aFacet + 4 * static_cast<std::size_t>(aField), &aValue, 4);
}

struct TBadCorner {
  const char* Name;
  std::vector<std::size_t> Facets;  // from 0; each gets aValue in one corner field
  int Field;
  float Value;
  const char* Reason;
};
void PrintTo(const TBadCorner& r, std::ostream* os) { *os << r.Name; }

class BinaryStlCorner : public testing::TestWithParam<TBadCorner> {};

// 140,000 facets are read by two threads at the least (runs of 65,536): the first bad facet is named
// whichever thread comes to its own first.
TEST_P(BinaryStlCorner, NotFiniteIsRefusedNamingTheFirstFacet) {
  const TBadCorner& row = GetParam();
  std::string stl = FacetsStl(140000);
  for (std::size_t f : row.Facets) SetField(stl, f, row.Field, row.Value);
  const std::string file = WriteTempFile("badcorner", "c.stl", stl);
  TParallelProcessorsScope processors(3);
  TKeepScene keep;
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(file, keep.Models, keep.Materials));
  EXPECT_EQ(OpglModelLoader->LastError(), row.Reason);
  EXPECT_TRUE(keep.Untouched());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BinaryStlCorner,
    testing::Values(
        TBadCorner{"NaN", {2}, 3, kNaN, "facet 3 has a corner that is not a finite number"},
        TBadCorner{"InfinityInTheLastCorner", {0}, 11, kInf, "facet 1 has a corner that is not a finite number"},
        TBadCorner{"MinusInfinity", {139999}, 7, -kInf, "facet 140000 has a corner that is not a finite number"},
        TBadCorner{"OneInEachRun", {139000, 9, 70000}, 4, kNaN, "facet 10 has a corner that is not a finite number"},
        TBadCorner{"LaterRunOnly", {139000, 70000}, 5, kNaN, "facet 70001 has a corner that is not a finite number"}),
    [](const testing::TestParamInfo<TBadCorner>& i) { return std::string(i.param.Name); });

// A normal that is not a number (exporters write one for a facet without area) gives way to the
// facet's own, and the file opens.
TEST(BinaryStlCorner, NormalThatIsNotANumberIsMadeFromTheCorners) {
  std::string stl = FacetsStl(3);
  for (int k = 0; k < 3; ++k) SetField(stl, 1, k, kNaN);
  SetField(stl, 2, 0, kInf);
  const std::string file = WriteTempFile("badnormal", "n.stl", stl);
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile(file, models, materials)) << OpglModelLoader->LastError();
  ASSERT_EQ(models[0].Normals.size(), 9u);
  // The corners turn counter-clockwise about the file's +Z, the scene's +Y.
  for (const T3dPoint& n : models[0].Normals) {
    EXPECT_EQ(n.X, 0);
    EXPECT_EQ(n.Y, 1);
    EXPECT_EQ(n.Z, 0);
  }
}

}  // namespace
