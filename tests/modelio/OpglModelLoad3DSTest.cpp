/*
 * Checks the 3DS reader and writer against files built byte by byte, files exported by assimp, and
 * the reader's own view of what the writer saved. Small helpers nest chunks into a byte string,
 * which goes to a temporary file and through the loader; damaged copies of one sample must fail
 * and leave the scene lists as they were. The save tests read the result back, compare raw bytes
 * or ask outside tools. The loader, the user interface services and the save and read notes are
 * shared by the whole process, so a test that changes a setting puts it back, and a test that
 * reads a note clears it before the call.
 */
#include "modelio/OpglModelLoad3DS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/AssimpInfo.h"
#include "common/FixtureRoot.h"
#include "common/GlFixture.h"
#include "common/TestEnv.h"
#include "modelio/ModelFileSupport.h"
#include "modelio/ModelTestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "scene/OpglTextureManage.h"

namespace {

// ---- a small 3DS writer for test files: chunks nest, lengths are filled in by Chunk() ----
using TBytes3 = std::string;

// Writes the low byte first, so 0x4110 goes out as 10 41. Bits above the sixteenth are dropped
// without notice, and the count fields built below rely on staying under 65536.
void PutU16(TBytes3& b, uint32_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>(v >> 8 & 0xFF));
}
void PutU32(TBytes3& b, uint32_t v) {
  PutU16(b, v & 0xFFFF);
  PutU16(b, v >> 16);
}
// The bits are copied with memcpy, as reading a float through an integer pointer is undefined.
// 1.0f is 0x3F800000 and is written as 00 00 80 3F.
void PutF32(TBytes3& b, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  PutU32(b, u);
}
// The zero byte is part of the stored name. It is added as a string of length one, because the
// literal "\0" converted to std::string would be empty.
TBytes3 Str(const std::string& s) { return s + std::string(1, '\0'); }
// The length counts the 6 header bytes as well as the data, so an empty chunk has length 6.
// Children are built before their parent, and the parent's length therefore already includes them.
TBytes3 Chunk(uint16_t id, const TBytes3& data) {
  TBytes3 b;
  PutU16(b, id);
  PutU32(b, static_cast<uint32_t>(data.size() + 6));
  return b + data;
}
// The count comes from the list, which must hold whole triples. Nine floats give a count of 3 and
// 2 + 36 data bytes, the size HostileRows builds its offsets on.
TBytes3 Vertices(std::initializer_list<float> xyz) {
  TBytes3 b;
  PutU16(b, static_cast<uint32_t>(xyz.size() / 3));
  for (float f : xyz) PutF32(b, f);
  return Chunk(0x4110, b);
}
// Sub-chunks follow the face records inside the same chunk, so a reader finds them only by
// stepping over count times 8 bytes first.
TBytes3 Faces(std::initializer_list<uint16_t> abc, const TBytes3& sub = {}) {
  TBytes3 b;
  PutU16(b, static_cast<uint32_t>(abc.size() / 3));
  int k = 0;
  for (uint16_t v : abc) {
    PutU16(b, v);
    // A fourth 16-bit word closes each face after its three indices, which makes a face record 8
    // bytes long.
    if (++k % 3 == 0) PutU16(b, 7);
  }
  return Chunk(0x4120, b + sub);
}
// The list holds face numbers within the enclosing face chunk, not vertex numbers. The material is
// referred to by name, so its position in the file does not matter here.
TBytes3 FaceMaterial(const std::string& name, std::initializer_list<uint16_t> faces) {
  TBytes3 b = Str(name);
  PutU16(b, static_cast<uint32_t>(faces.size()));
  for (uint16_t f : faces) PutU16(b, f);
  return Chunk(0x4130, b);
}
// The value sits in a chunk of its own inside the property chunk: 6 + 6 + 2 bytes, so the outer
// length is 14.
TBytes3 Percent(uint16_t id, uint16_t p) {
  TBytes3 b;
  PutU16(b, p);
  return Chunk(id, Chunk(0x0030, b));
}
// Three colour bytes in an inner chunk, one per channel, so a channel value of 51 stands for
// 51/255 = 0.2.
TBytes3 Colour(uint16_t id, uint8_t r, uint8_t g, uint8_t b) {
  return Chunk(id, Chunk(0x0011, std::string{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)}));
}
// The name stands bare at the start of the object's data. Child chunks begin only after its zero
// byte, so the name's length shifts the offsets that follow.
TBytes3 Object(const std::string& name, const TBytes3& mesh) { return Chunk(0x4000, Str(name) + Chunk(0x4100, mesh)); }
TBytes3 Version(uint32_t v) {
  TBytes3 b;
  PutU32(b, v);
  return Chunk(0x0002, b);
}
// The version chunk takes 10 bytes after the 6-byte main header, which puts the editor header at
// offset 16 whatever the editor holds.
TBytes3 File(const TBytes3& editor, uint32_t version = 3) {
  return Chunk(0x4D4D, Version(version) + Chunk(0x3D3D, editor));
}

// One object with one triangle using a material "Glass" of 25% transparency and 40% shininess,
// followed by a second object without material.
TBytes3 SampleFile(uint32_t version = 3) {
  const TBytes3 material = Chunk(
      0xAFFF, Chunk(0xA000, Str("Glass")) + Colour(0xA020, 255, 0, 51) + Percent(0xA040, 40) + Percent(0xA050, 25));
  // The face group says "glass" while the material is called "Glass", so the face finds its
  // material only if names are matched without regard to case.
  const TBytes3 tri =
      Object("Tri", Vertices({1, 2, 3, 4, 2, 3, 1, 5, 3}) + Faces({0, 1, 2}, FaceMaterial("glass", {0})));
  const TBytes3 quad = Object("Quad", Vertices({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}) + Faces({0, 1, 2, 0, 2, 3}));
  return File(material + tri + quad, version);
}

std::string WriteFile(const std::string& aName, const TBytes3& aData) { return WriteTempFile("3ds", aName, aData); }

}  // namespace

// Loading appends. The old model and material keep index 0, the file's two objects become 1 and 2,
// and the file's first material becomes 1, so the material numbers in the new faces must be
// shifted by the one already there. The old model also loses its selection.
TEST(Load3DS, ReadsObjectsMaterialsAndTurnsAxes) {
  T3dModels models(1);
  models[0].Name = "Old";
  models[0].Vertices.resize(1);
  models[0].ModelStates = TObjStates{osSelected};
  TGLMaterials materials = OneMaterial("Existing");
  ASSERT_TRUE(OpglModelLoad3DSer->LoadFromFile(WriteFile("a.3ds", SampleFile()), models, materials));
  ASSERT_EQ(models.size(), 3u);
  EXPECT_TRUE(models[0].ModelStates.Empty());
  const T3DModel& tri = models[1];
  EXPECT_EQ(tri.Name, "Tri");
  ASSERT_EQ(tri.Vertices.size(), 3u);
  // X stays, the file's Z becomes Y, and the file's Y changes sign and becomes Z, so (1, 2, 3)
  // turns into (1, 3, -2).
  EXPECT_FLOAT_EQ(tri.Vertices[0].X, 1);  // (1, 2, 3) in the file
  EXPECT_FLOAT_EQ(tri.Vertices[0].Y, 3);
  EXPECT_FLOAT_EQ(tri.Vertices[0].Z, -2);
  EXPECT_EQ(tri.Normals.size(), 3u);
  // The sample has no texture coordinates, and the texture number of a corner then equals its
  // vertex number.
  EXPECT_EQ(tri.Faces[0].T2, tri.Faces[0].V2);
  // Corners keep the file's order: the quad's second triangle is 0, 2, 3.
  const auto corners = [](const TTriangle& f) { return std::array<uint32_t, 3>{f.V1, f.V2, f.V3}; };
  EXPECT_EQ(corners(tri.Faces[0]), (std::array<uint32_t, 3>{0, 1, 2}));
  ASSERT_EQ(models[2].Faces.size(), 2u);
  EXPECT_EQ(corners(models[2].Faces[1]), (std::array<uint32_t, 3>{0, 2, 3}));
  ASSERT_EQ(materials.size(), 2u);
  const TGLMaterial& glass = materials[1];
  EXPECT_EQ(glass.mtName.str(), "Glass");
  EXPECT_EQ(tri.Faces[0].MatID, 1);
  EXPECT_EQ(models[2].Faces[1].MatID, 1);  // no face-material chunk: material 0 of the file
  // The file stores transparency and the scene stores opacity: 25% gives 1 - 0.25 = 0.75, also in
  // the diffuse alpha. The shininess is turned round in the same way, 40% giving 0.6.
  EXPECT_FLOAT_EQ(glass.mtAlpha, 0.75f);
  EXPECT_FLOAT_EQ(glass.mtDiffuse[3], 0.75f);
  EXPECT_FLOAT_EQ(glass.mtShinePercent, 0.6f);
  EXPECT_FLOAT_EQ(glass.mtDiffuse[0], 1.0f);
  EXPECT_FLOAT_EQ(glass.mtDiffuse[2], 0.2f);
}

// Covers two absences: a material without a transparency chunk, and a file without any material.
// In the second case the loader still appends one material, so that the faces have something to
// refer to; it carries the name of the manager's preset.
TEST(Load3DS, MaterialWithoutTransparencyIsOpaqueAndNoMaterialGivesWhitePlastic) {
  T3dModels models;
  TGLMaterials materials;
  const TBytes3 plain = Chunk(0xAFFF, Chunk(0xA000, Str("Plain")));
  ASSERT_TRUE(OpglModelLoad3DSer->LoadFromFile(
      WriteFile("p.3ds", File(plain + Object("T", Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0}) + Faces({0, 1, 2})))), models,
      materials));
  ASSERT_EQ(materials.size(), 1u);
  EXPECT_FLOAT_EQ(materials[0].mtAlpha, 1.0f);

  T3dModels bare;
  TGLMaterials none;
  ASSERT_TRUE(OpglModelLoad3DSer->LoadFromFile(
      WriteFile("b.3ds", File(Object("T", Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0}) + Faces({0, 1, 2})))), bare, none));
  ASSERT_EQ(none.size(), 1u);
  TGLMaterial preset;
  OpglMaterialManager->InitialGLMaterial(preset);
  EXPECT_EQ(none[0].mtName.str(), preset.mtName.str());
}

// The scripted services record message calls instead of showing boxes. The count runs on over both
// loads: the version 4 file brings it to 1, and the version 3 file must leave it there.
TEST(Load3DS, NewerVersionWarnsOnceAndStillLoads) {
  TScriptedUiServices ui;
  TUiServices* old = SetUiServices(&ui);
  auto count = [&ui] {
    int n = 0;
    for (const TUiCall& c : ui.Calls()) n += c.Kind == TUiCallKind::ShowMessageCentred;
    return n;
  };
  T3dModels models;
  TGLMaterials materials;
  // These are EXPECT checks because an ASSERT would return before SetUiServices(old), leaving the
  // process with services that lived on this test's stack.
  EXPECT_TRUE(OpglModelLoad3DSer->LoadFromFile(WriteFile("v.3ds", SampleFile(4)), models, materials));
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(models.size(), 2u);
  EXPECT_TRUE(OpglModelLoad3DSer->LoadFromFile(WriteFile("v3.3ds", SampleFile(3)), models, materials));
  EXPECT_EQ(count(), 1);
  SetUiServices(old);
}

// The mesh matrix places the object only when the reader is asked to take it.
TEST(Load3DS, MeshMatrixGivesThePlacementOnlyWhenEnabled) {
  // Twelve floats: three axis vectors, then the position. The first two axes hold the cosine and
  // sine of 30 degrees, a turn about the file's Z axis. That axis is Y in the scene, so the angle
  // is expected in RotY alone.
  TBytes3 matrix;
  for (float f : {0.8660254f, 0.5f, 0.0f, -0.5f, 0.8660254f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 3.0f})
    PutF32(matrix, f);
  const std::string file = WriteFile(
      "m.3ds", File(Object("T", Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0}) + Chunk(0x4160, matrix) + Faces({0, 1, 2}))));
  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    OpglModelLoad3DSer->FEnableMatrix = enabled;
    T3dModels models;
    TGLMaterials materials;
    // The result is kept and the flag switched off before anything is asserted, since the loader
    // is shared and a failing ASSERT would otherwise leave the matrix enabled for later tests.
    const bool ok = OpglModelLoad3DSer->LoadFromFile(file, models, materials);
    OpglModelLoad3DSer->FEnableMatrix = false;
    ASSERT_TRUE(ok);
    const T3DModel& m = models[0];
    EXPECT_NEAR(m.RotY, enabled ? 30.0f : 0.0f, 1e-4);
    EXPECT_NEAR(m.RotX, 0.0f, 1e-3);
    EXPECT_NEAR(m.RotZ, 0.0f, 1e-4);
    EXPECT_FLOAT_EQ(m.Position.X, enabled ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(m.Position.Y, enabled ? 3.0f : 0.0f);  // (1, 2, 3) in file axes
    EXPECT_FLOAT_EQ(m.Position.Z, enabled ? -2.0f : 0.0f);
    EXPECT_FLOAT_EQ(m.Vertices[1].X, 1.0f);  // the vertices stay as stored
  }
}

// ---- hostile input: every row must fail and leave the caller's lists as they were ----
struct HostileRow {
  // Empty for the truncated rows, which the suite names by their size instead, such as
  // TruncatedAt3.
  const char* name;
  TBytes3 data;
};

// Patches a copy, so the sample can be reused for the next row. There is no range check: all four
// bytes from the offset on must lie inside the string.
TBytes3 WithU32At(TBytes3 b, std::size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>(v >> (8 * k) & 0xFF);
  return b;
}
TBytes3 WithU16At(TBytes3 b, std::size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
  return b;
}

// Offsets inside SampleFile: main header 0..5, version chunk 6..15, editor header 16..21.
std::vector<HostileRow> HostileRows() {
  const TBytes3 good = SampleFile();
  // The search text is given with its length of 4 so that it includes the zero byte. The name
  // starts right after the object's 6-byte header, so stepping back 6 gives the header itself.
  const std::size_t object = good.find(std::string("Tri\0", 4)) - 6;  // the 0x4000 header
  // The offsets build on each other: 6 header bytes and the 4 bytes of "Tri" with its zero lead to
  // the mesh. The vertex chunk then takes 6 + 2 + 3 * 12 bytes, and the face records end after 6 +
  // 2 + 8. A change to SampleFile has to be carried through here, or the rows patch the wrong
  // fields.
  const std::size_t mesh = object + 6 + 4;                            // the 0x4100 header
  const std::size_t verts = mesh + 6;                                 // the 0x4110 header
  const std::size_t faces = verts + 6 + 2 + 36;                       // the 0x4120 header
  const std::size_t group = faces + 6 + 2 + 8;                        // the 0x4130 header
  // 22 is the start of the material chunk, after the main header, the version chunk and the editor
  // header (6 + 10 + 6). Its own header takes 6 more.
  const std::size_t matName = 22 + 6;                                 // the 0xA000 header
  // The rows patch a length at header + 2 or a count at header + 6. Lengths of 0 and 5 are smaller
  // than a header, so a reader that stepped by them would stand still or land inside the header.
  // The limits are missed by one where possible: a vertex count of 4 with data for 3, vertex index
  // 3 where 0 to 2 exist, and face number 1 in an object whose single face is 0.
  std::vector<HostileRow> rows = {
      {"NotA3dsFile", TBytes3("PK\3\4 not a model at all")},
      {"EmptyFile", TBytes3()},
      {"MainLengthZero", WithU32At(good, 2, 0)},
      {"MainLengthFive", WithU32At(good, 2, 5)},
      {"MainLengthBeyondFile", WithU32At(good, 2, static_cast<uint32_t>(good.size() + 1))},
      {"EditorLengthBeyondMain", WithU32At(good, 18, static_cast<uint32_t>(good.size()))},
      {"ChunkLengthZero", WithU32At(good, verts + 2, 0)},
      {"ChunkLengthFive", WithU32At(good, verts + 2, 5)},
      {"ObjectBeyondEditor", WithU32At(good, object + 2, 0x7FFFFFFF)},
      {"VertexCountBeyondChunk", WithU16At(good, verts + 6, 4)},
      {"FaceCountBeyondChunk", WithU16At(good, faces + 6, 200)},
      {"FaceIndexBeyondVertices", WithU16At(good, faces + 8, 3)},
      {"FaceMaterialIndexBeyondFaces", WithU16At(good, group + 6 + 6 + 2, 1)},
      {"FaceMaterialCountBeyondChunk", WithU16At(good, group + 6 + 6, 50)},
      {"UnterminatedObjectName",
       [] {
         TBytes3 longName = Chunk(0x4000, std::string(300, 'N'));
         return File(longName);
       }()},
      {"MaterialNameWithoutZero", WithU32At(File(Chunk(0xAFFF, Chunk(0xA000, "Glass"))), 22 + 6 + 2, 6 + 5)},
      {"ColourBeforeName", File(Chunk(0xAFFF, Colour(0xA020, 1, 2, 3)))},
      {"ColourSubChunkBeyondMaterial", WithU32At(good, matName + 6 + 6 + 6 + 2, 0x1000)},
  };
  // Every truncation of the sample at a chunk boundary or inside a record.
  for (std::size_t cut :
       {std::size_t{3}, std::size_t{10}, std::size_t{30}, object + 3, verts + 20, faces + 9, good.size() - 1})
    rows.push_back({"", good.substr(0, cut)});
  return rows;
}

// Without this, googletest would print the raw bytes of the struct for a failing row.
void PrintTo(const HostileRow& r, std::ostream* os) { *os << r.name << " (" << r.data.size() << " bytes)"; }

class Load3DSHostile : public ::testing::TestWithParam<HostileRow> {};

// Both lists start with one entry, so a load that appended objects or materials before it met the
// damage would show up as a changed size.
TEST_P(Load3DSHostile, FailsAndLeavesTheSceneAsItWas) {
  T3dModels models(1);
  models[0].Name = "Keep";
  TGLMaterials materials = OneMaterial("Keep");
  EXPECT_FALSE(OpglModelLoad3DSer->LoadFromFile(WriteFile("h.3ds", GetParam().data), models, materials));
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0].Name, "Keep");
  ASSERT_EQ(materials.size(), 1u);
  EXPECT_EQ(materials[0].mtName.str(), "Keep");
}

// Googletest needs unique, non-empty test names. The cuts all have different lengths, so the size
// is enough to tell the truncated rows apart.
INSTANTIATE_TEST_SUITE_P(Rows, Load3DSHostile, ::testing::ValuesIn(HostileRows()), [](const auto& info) {
  const std::string n = info.param.name;
  return n.empty() ? "TruncatedAt" + std::to_string(info.param.data.size()) : n;
});

TEST(Load3DS, EveryPrefixOfAValidFileFailsCleanly) {
  EXPECT_TRUE(EveryPrefixFailsCleanly(OpglModelLoad3DSer, SampleFile(), ".3ds"));
}

TEST(Load3DS, MissingFileFails) {
  T3dModels models;
  TGLMaterials materials;
  EXPECT_FALSE(OpglModelLoad3DSer->LoadFromFile(MakeTempDir("none") + "/absent.3ds", models, materials));
}

// ---- files exported by assimp (tests/fixtures/3ds/make-fixtures.sh): counts and box as assimp reads them ----
class Load3DSFixture : public ::testing::TestWithParam<TExpectedModel> {};

TEST_P(Load3DSFixture, CountsAndBoxAgreeWithAssimp) {
  const TExpectedModel& row = GetParam();
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoad3DSer->LoadFromFile(FixtureRoot() + "/3ds/" + row.File, models, materials));
  // assimp splits a mesh by material: its vertex count is the number of distinct (vertex, material)
  // pairs the faces use.
  uint32_t v = 0, f = 0;
  // A vertex used by faces of two materials counts twice, and one that no face uses is not
  // counted. Two triangles that share two of four vertices but differ in material give 3 + 3 = 6,
  // not 4.
  for (const T3DModel& m : models) {
    std::set<std::pair<uint32_t, int32_t>> pairs;
    for (const TTriangle& t : m.Faces)
      for (uint32_t id : t.VertexIDs) pairs.insert({id, t.MatID});
    v += static_cast<uint32_t>(pairs.size());
    f += static_cast<uint32_t>(m.Faces.size());
  }
  EXPECT_EQ(v, row.Vertices);
  EXPECT_EQ(f, row.Faces);
  // assimp drops materials no face uses; the file may carry such (its exporter writes a default one).
  TIntegers used;
  OpglModelManager->GetUsedMaterialID(models, materials, used);
  EXPECT_EQ(used.size(), row.Materials);
  EXPECT_TRUE(ModelsBoxNear(models, row.Box, 1e-5));
}

// The expected values are read when the suite is set up, before a test runs, so the rows of that
// list decide how many tests there are.
INSTANTIATE_TEST_SUITE_P(Assimp, Load3DSFixture, ::testing::ValuesIn(ReadExpectedModels("3ds")), ExpectedModelName);

// ---- the writer ----
namespace {

// Two triangles, 0 1 2 and 0 2 3, share an edge and can carry different materials. Corner 2 lies
// at z = -3 and y = 2, so a swapped axis or a lost sign changes the shape. The count fields are
// set by hand beside the vectors, and tests that resize a vector set the matching count as well.
T3DModel Quad(const std::string& aName, int32_t aMatA, int32_t aMatB) {
  T3DModel m;
  m.Name = aName;
  m.Vertices = {T3dPoint{{{0, 0, 0, 1}}}, T3dPoint{{{1, 0, 0, 1}}}, T3dPoint{{{1, 2, -3, 1}}},
                T3dPoint{{{0, 2, 0, 1}}}};
  m.VerticeNum = 4;
  TTriangle a{}, b{};
  a.MatID = aMatA;
  a.V1 = 0, a.V2 = 1, a.V3 = 2;
  b.MatID = aMatB;
  b.V1 = 0, b.V2 = 2, b.V3 = 3;
  m.Faces = {a, b};
  m.FaceNum = 2;
  return m;
}

}  // namespace

// Saves and loads again. Coordinates must survive both axis turns unchanged, while names are
// limited to 8 bytes, so "Teapot001" comes back as "Teapot00". The side file is read by the same
// LoadFromFile call, without being named.
TEST(Save3DS, RoundTripKeepsCountsNamesAndEveryFaceOnItsMaterial) {
  T3dModels models{Quad("Teapot001", 0, 1), Quad("Box", 1, 1)};
  TGLMaterials materials = NamedMaterials({"Polished_Gold", "Polished_Silver"});
  materials[0].mtDiffuse[0] = 1.7f;  // out of range: clamped, not a failed save
  materials[1].mtAlpha = 0.75f;
  materials[1].mtShinePercent = 0.6f;
  materials[1].mtEmission[1] = 0.5f;
  const std::string file = MakeTempDir("save") + "/scene.3ds";
  ASSERT_TRUE(OpglModelLoad3DSer->SaveToFile(file, models, materials));

  T3dModels back;
  TGLMaterials backMaterials;
  ASSERT_TRUE(OpglModelLoad3DSer->LoadFromFile(file, back, backMaterials));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].Name, "Teapot00");
  EXPECT_EQ(back[1].Name, "Box");
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(back[i].Vertices.size(), 4u);
    for (std::size_t v = 0; v < 4; ++v) {
      EXPECT_FLOAT_EQ(back[i].Vertices[v].X, models[i].Vertices[v].X);
      EXPECT_FLOAT_EQ(back[i].Vertices[v].Y, models[i].Vertices[v].Y);
      EXPECT_FLOAT_EQ(back[i].Vertices[v].Z, models[i].Vertices[v].Z);
    }
    for (std::size_t f = 0; f < 2; ++f) {
      const std::string want = materials[models[i].Faces[f].MatID].mtName.str().substr(0, 6);
      EXPECT_EQ(backMaterials[back[i].Faces[f].MatID].mtName.str().substr(0, 6), want);
    }
  }
  // Two names that share their first 8 characters stay apart, and the side file follows them.
  const std::string gold = backMaterials[back[0].Faces[0].MatID].mtName.str();
  const TGLMaterial& silver = backMaterials[back[0].Faces[1].MatID];
  EXPECT_NE(gold, silver.mtName.str());
  EXPECT_LE(gold.size(), 8u);
  EXPECT_FLOAT_EQ(silver.mtAlpha, 0.75f);
  EXPECT_FLOAT_EQ(silver.mtShinePercent, 0.6f);
  EXPECT_FLOAT_EQ(silver.mtEmission[1], 0.5f);  // from the side file
  // The diffuse red was 1.7 in the scene. A colour byte cannot hold more than 255/255, so 1.0
  // comes back.
  EXPECT_FLOAT_EQ(backMaterials[back[0].Faces[0].MatID].mtDiffuse[0], 1.0f);
}

TEST(Save3DS, SideFileTouchesOnlyTheAppendedMaterials) {
  T3dModels models{Quad("A", 0, 0)};
  TGLMaterials materials = NamedMaterials({"Shared"});
  // The emission tells the two materials called "Shared" apart after loading: 0 belongs to the
  // scene's own and 0.25 to the one from the file.
  materials[0].mtEmission[0] = 0.25f;
  const std::string file = MakeTempDir("side") + "/s.3ds";
  ASSERT_TRUE(OpglModelLoad3DSer->SaveToFile(file, models, materials));
  // The scene already holds a material of the same name: it keeps its own emission.
  T3dModels scene{Quad("Old", 0, 0)};
  TGLMaterials sceneMaterials = NamedMaterials({"Shared"});
  ASSERT_TRUE(OpglModelLoad3DSer->LoadFromFile(file, scene, sceneMaterials));
  ASSERT_EQ(sceneMaterials.size(), 2u);
  EXPECT_FLOAT_EQ(sceneMaterials[0].mtEmission[0], 0.0f);
  EXPECT_FLOAT_EQ(sceneMaterials[1].mtEmission[0], 0.25f);
  // The appended material is renamed apart from the scene's, and its faces still use it.
  EXPECT_NE(sceneMaterials[1].mtName.str(), "Shared");
  ASSERT_EQ(scene.size(), 2u);
  EXPECT_EQ(scene[1].Faces[0].MatID, 1);
}

TEST(Save3DS, SideFileReachesEveryMaterialOfTheFile) {
  // A material used by both objects: every material of the file, the last one too, must still get its
  // emission back.
  T3dModels models{Quad("A", 0, 1), Quad("B", 1, 2)};
  TGLMaterials materials = NamedMaterials({"M0", "M1", "M2"});
  // The emissions 0.25, 0.5 and 0.75 all differ, so a value that reached the wrong material shows
  // as well as one that was lost.
  for (int i = 0; i < 3; ++i) materials[i].mtEmission[2] = 0.25f * static_cast<float>(i + 1);
  const std::string file = MakeTempDir("side4") + "/s.3ds";
  ASSERT_TRUE(OpglModelLoad3DSer->SaveToFile(file, models, materials));
  T3dModels back;
  TGLMaterials backMaterials;
  ASSERT_TRUE(OpglModelLoad3DSer->LoadFromFile(file, back, backMaterials));
  ASSERT_EQ(back.size(), 2u);
  for (std::size_t m = 0; m < 2; ++m)
    for (std::size_t f = 0; f < 2; ++f)
      EXPECT_FLOAT_EQ(backMaterials[back[m].Faces[f].MatID].mtEmission[2],
                      materials[models[m].Faces[f].MatID].mtEmission[2])
          << "model " << m << " face " << f;
}

namespace {

// The material blocks (0xAFFF) of a written file, by the name in their name chunk (0xA000).
std::vector<std::string> WrittenMaterialBlocks(const std::string& aFile) {
  std::ifstream in(aFile, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The bytes pass through uint8_t first. Where char is signed, a byte of 0x80 or more would turn
  // negative and set the upper bits of the result. Neither this nor u32 checks the range, so the
  // caller must know that the bytes exist.
  auto u16 = [&b](std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
  };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  // Calls aVisit(begin, end) with the data of each child aId of the chunk data aBegin..aEnd.
  auto children = [&](std::size_t aBegin, std::size_t aEnd, uint32_t aId, const auto& aVisit) {
    // The walk ends when no full header fits or a length is below 6, because a length of 0 would
    // repeat the same position for ever. A child that claims more than its parent holds is clipped
    // to the parent's end.
    for (std::size_t at = aBegin; at + 6 <= aEnd && u32(at + 2) >= 6; at += u32(at + 2))
      if (u16(at) == aId) aVisit(at + 6, std::min<std::size_t>(aEnd, at + u32(at + 2)));
  };
  std::vector<std::string> names;
  if (b.size() < 6) return names;
  // The main chunk's data starts at 6 and its length is at offset 2, hence the check for at least
  // 6 bytes above.
  children(6, std::min<std::size_t>(b.size(), u32(2)), 0x3D3D, [&](std::size_t eb, std::size_t ee) {
    children(eb, ee, 0xAFFF, [&](std::size_t mb, std::size_t me) {
      // The name is copied up to its zero byte. Since c_str() closes the buffer with a zero, a
      // name that lacks its own still ends at the end of the file data.
      children(mb, me, 0xA000, [&](std::size_t nb, std::size_t) { names.push_back(b.c_str() + nb); });
    });
  });
  return names;
}

}  // namespace

TEST(Save3DS, MaterialSharedByObjectsIsWrittenOnce) {
  // Green is used by all three objects and by both faces of C, so a writer that put out materials
  // per object would list it more than once.
  T3dModels models{Quad("A", 0, 1), Quad("B", 1, 2), Quad("C", 1, 1)};
  TGLMaterials materials = NamedMaterials({"Red", "Green", "Blue"});
  for (int i = 0; i < 3; ++i) materials[i].mtDiffuse[i] = 0.9f;  // assimp merges materials alike but for the name
  const std::string file = MakeTempDir("shared") + "/s.3ds";
  ASSERT_TRUE(OpglModelLoad3DSer->SaveToFile(file, models, materials));
  EXPECT_EQ(WrittenMaterialBlocks(file), (std::vector<std::string>{"Red", "Green", "Blue"}));

  T3dModels back;
  TGLMaterials backMaterials;
  ASSERT_TRUE(OpglModelLoad3DSer->LoadFromFile(file, back, backMaterials));
  ASSERT_EQ(backMaterials.size(), 3u);
  ASSERT_EQ(back.size(), 3u);
  for (std::size_t m = 0; m < 3; ++m)
    for (std::size_t f = 0; f < 2; ++f) {
      const TGLMaterial& got = backMaterials[back[m].Faces[f].MatID];
      const TGLMaterial& want = materials[models[m].Faces[f].MatID];
      EXPECT_EQ(got.mtName.str(), want.mtName.str()) << "model " << m << " face " << f;
      // A channel is stored in one byte, and 0.9 * 255 = 229.5 has no exact byte, so the value may
      // come back up to one step of 1/255 away.
      EXPECT_NEAR(got.mtDiffuse[0], want.mtDiffuse[0], 1.0 / 255) << "model " << m << " face " << f;
      EXPECT_NEAR(got.mtDiffuse[2], want.mtDiffuse[2], 1.0 / 255) << "model " << m << " face " << f;
    }

  ASSERT_TRUE(FileExists(kAssimpTool)) << kAssimpTool << " is missing: run scripts/install-deps";
  const std::string report = RunAssimpInfo(file);
  const TAssimpInfo got = ParseAssimpInfo(report);
  EXPECT_EQ(got.Materials, 3u) << report;
  // Compared as sets, because the order in which assimp lists the names is of no interest. The
  // count above catches duplicates.
  EXPECT_EQ(std::set<std::string>(got.MaterialNames.begin(), got.MaterialNames.end()),
            (std::set<std::string>{"Red", "Green", "Blue"}))
      << report;
}

// A 3DS vertex has one texture coordinate, so the writer must put a vertex out once for each
// coordinate its corners take. The six corners here have six coordinates, and the four vertices
// become six.
TEST(Save3DS, SeparateTextureNumberingIsSplitPerPair) {
  // Four vertices but each face corner has its own texture coordinate (as OBJ models give them).
  T3dModels models{Quad("Tex", 0, 0)};
  T3DModel& m = models[0];
  for (int k = 0; k < 6; ++k) m.TextureCoords.push_back(TTextureST{{{k * 0.1f, 1 - k * 0.1f}}});
  m.TextureCoordNum = 6;
  // Face 0 takes coordinates 0 to 2 and face 1 takes 3 to 5. Vertex 0 is therefore paired with
  // both 0 and 3, and vertex 2 with both 2 and 4.
  for (int f = 0; f < 2; ++f)
    for (int k = 0; k < 3; ++k) m.Faces[f].TextureIDs[k] = static_cast<uint32_t>(f * 3 + k);
  TGLMaterials materials = NamedMaterials({"M"});
  const std::string file = MakeTempDir("tex") + "/t.3ds";
  ASSERT_TRUE(OpglModelLoad3DSer->SaveToFile(file, models, materials));
  T3dModels back;
  TGLMaterials backMaterials;
  ASSERT_TRUE(OpglModelLoad3DSer->LoadFromFile(file, back, backMaterials));
  // Vertex numbers may change through the split, so the loop compares what each corner points to,
  // not the numbers themselves.
  ASSERT_EQ(back[0].Vertices.size(), 6u);
  for (int f = 0; f < 2; ++f)
    for (int k = 0; k < 3; ++k) {
      const TTriangle& bf = back[0].Faces[f];
      const T3dPoint& p = back[0].Vertices[bf.VertexIDs[k]];
      const T3dPoint& q = m.Vertices[m.Faces[f].VertexIDs[k]];
      EXPECT_FLOAT_EQ(p.X, q.X);
      EXPECT_FLOAT_EQ(p.Z, q.Z);
      EXPECT_FLOAT_EQ(back[0].TextureCoords[bf.TextureIDs[k]].tS, m.TextureCoords[m.Faces[f].TextureIDs[k]].tS);
    }
}

// Counts are 16-bit in the file, so 65535 is the largest that fits. In the split rows it is the
// vertices that reach the limit: 21845 * 3 = 65535 still fits and 21846 * 3 = 65538 does not.
struct LimitRow {
  const char* name;
  uint32_t faces;
  bool saved;
  bool ownTextureNumbers = false;  // every corner its own texture coordinate: 3 written vertices per face
};

void PrintTo(const LimitRow& r, std::ostream* os) { *os << r.name; }

class Save3DSLimit : public ::testing::TestWithParam<LimitRow> {};

TEST_P(Save3DSLimit, FaceCountAtTheFormatLimit) {
  T3dModels models{Quad("Big", 0, 0)};
  T3DModel& m = models[0];
  // Repeats of one face are enough, since only the number matters. The four vertices stay far
  // below the limit, so in the first two rows nothing but the face count can cause a refusal.
  m.Faces.resize(GetParam().faces, m.Faces[0]);
  m.FaceNum = GetParam().faces;
  if (GetParam().ownTextureNumbers) {
    m.TextureCoords.resize(std::size_t{3} * m.Faces.size(), TTextureST{{{0, 0}}});
    m.TextureCoordNum = static_cast<uint32_t>(m.TextureCoords.size());
    for (std::size_t f = 0; f < m.Faces.size(); ++f)
      for (uint32_t k = 0; k < 3; ++k) m.Faces[f].TextureIDs[k] = static_cast<uint32_t>(3 * f + k);
  }
  TGLMaterials materials = NamedMaterials({"M"});
  TScriptedUiServices ui;
  TUiServices* old = SetUiServices(&ui);
  const std::string file = MakeTempDir("limit") + "/big.3ds";
  // The note outlives a save, so the text of an earlier refusal could otherwise be taken for this
  // one.
  ClearSaveFailureNote();
  EXPECT_EQ(OpglModelLoad3DSer->SaveToFile(file, models, materials), GetParam().saved);
  SetUiServices(old);
  EXPECT_EQ(FileExists(file), GetParam().saved);
  // A refusal says why in the save's own message, not in a box of its own.
  std::size_t messages = 0;
  for (const TUiCall& c : ui.Calls()) messages += c.Kind == TUiCallKind::ShowMessageCentred;
  EXPECT_EQ(messages, 0u);
  // Both sides are truth values: the reason must be in the note when the save was refused and must
  // be missing when it succeeded.
  EXPECT_EQ(SaveFailureNote().find("a 3DS object holds at most 65535") != std::string::npos, !GetParam().saved)
      << SaveFailureNote();
}

INSTANTIATE_TEST_SUITE_P(Rows, Save3DSLimit,
                         ::testing::Values(LimitRow{"Faces65535", 65535, true}, LimitRow{"Faces65536", 65536, false},
                                           LimitRow{"SplitVertices65535", 21845, true, true},
                                           LimitRow{"SplitVertices65538", 21846, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a 3DS object holds is counted as written: normals are not stored, a vertex goes out once for
// each texture coordinate its corners take, and a refusal names the counts over the limit alone.
struct CountRow {
  // An empty list of named texts doubles as the expectation that the save succeeds, which the test
  // reads with row.named.empty().
  const char* name;
  uint32_t faces, vertices, normals, coords;
  bool ownTextureNumbers;           // every corner its own texture coordinate: 3 written vertices per face
  std::vector<std::string> named;   // in the refusal; none: saved
  std::vector<std::string> absent;  // not in it
};
void PrintTo(const CountRow& r, std::ostream* os) { *os << r.name; }

class Save3DSCounts : public ::testing::TestWithParam<CountRow> {};

TEST_P(Save3DSCounts, RefusesOnlyWhatTheObjectCannotHoldNamingIt) {
  const CountRow& row = GetParam();
  T3dModels models{Quad("Big", 0, 0)};
  T3DModel& m = models[0];
  // The added vertices are copies of the last one and no face uses them. They still count as
  // written, so 65536 vertices are refused with only two faces.
  m.Vertices.resize(row.vertices, m.Vertices[3]);
  m.Faces.resize(row.faces, m.Faces[1]);
  m.Normals.assign(row.normals, T3dPoint{{{0, 1, 0, 1}}});
  // The normal numbers are taken from the end of the list. With 89400 normals they start at 89399,
  // which a 16-bit field could not hold, yet the save must succeed because normals are not
  // written. With fewer than three normals the subtraction would wrap below zero.
  if (row.normals >= 3)
    for (TTriangle& f : m.Faces)
      for (uint32_t k = 0; k < 3; ++k) f.NormalIDs[k] = row.normals - 1 - k;
  m.TextureCoords.assign(row.coords, TTextureST{{{0.5f, 0.5f}}});
  // Without numbers of their own, corners use the vertex number for the texture too, so no vertex
  // is split. The row with 70000 coordinates then has faces that take just the first four, and it
  // is saved.
  for (std::size_t f = 0; f < m.Faces.size(); ++f)
    for (uint32_t k = 0; k < 3; ++k)
      m.Faces[f].TextureIDs[k] = row.ownTextureNumbers ? static_cast<uint32_t>(3 * f + k) : m.Faces[f].VertexIDs[k];
  m.VerticeNum = row.vertices;
  m.FaceNum = row.faces;
  m.NormalNum = row.normals;
  m.TextureCoordNum = row.coords;
  TGLMaterials materials = NamedMaterials({"M"});
  const std::string file = MakeTempDir("counts") + "/big.3ds";
  ClearSaveFailureNote();
  const bool saved = OpglModelLoad3DSer->SaveToFile(file, models, materials);
  EXPECT_EQ(saved, row.named.empty()) << SaveFailureNote();
  EXPECT_EQ(FileExists(file), row.named.empty());
  // The texts include the punctuation around the counts, so a further count slipped in between
  // would break the match. The absent words check that quantities within the limit are not blamed.
  for (const std::string& n : row.named) EXPECT_NE(SaveFailureNote().find(n), std::string::npos) << SaveFailureNote();
  for (const std::string& n : row.absent) EXPECT_EQ(SaveFailureNote().find(n), std::string::npos) << SaveFailureNote();
  if (!saved) return;
  T3dModels back;
  TGLMaterials backMaterials;
  ASSERT_TRUE(OpglModelLoad3DSer->LoadFromFile(file, back, backMaterials));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].Faces.size(), row.faces);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Save3DSCounts,
    ::testing::Values(
        // A smooth-shaded model with its corners' own normals: three normals a face.
        CountRow{"NormalsBeyondTheLimit", 29800, 15150, 89400, 0, false, {}, {}},
        CountRow{"TextureCoordinatesTheFacesDoNotTake", 2, 4, 0, 70000, false, {}, {}},
        CountRow{"Faces", 65536, 4, 0, 0, false, {"has 65536 faces, ", "at most 65535 faces:"}, {"vert", "normal"}},
        CountRow{"Vertices",
                 2,
                 65536,
                 0,
                 0,
                 false,
                 {"has 65536 vertices, ", "at most 65535 vertices:"},
                 {"faces", "texture", "normal"}},
        CountRow{"VerticesWithTheirTextureCoordinates",
                 2,
                 65536,
                 0,
                 65536,
                 false,
                 {"has 65536 vertices and 65536 texture coordinates, ", "65535 of each"},
                 {"faces", "normal"}},
        CountRow{"VerticesSplitByTextureCoordinates",
                 21846,
                 4,
                 0,
                 65538,
                 true,
                 {"has 65538 vertices and 65538 texture coordinates (its 4 vertices are written once for each "
                  "texture coordinate their corners take), "},
                 {"faces", "normal"}},
        CountRow{"FacesAndVertices",
                 65536,
                 65536,
                 70000,
                 0,
                 false,
                 {"has 65536 faces and 65536 vertices, "},
                 {"normal", "texture"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Saving a scene without models reports failure and must not leave a file behind, even when there
// are materials.
TEST(Save3DS, EmptyListWritesNothing) {
  T3dModels none;
  TGLMaterials materials = NamedMaterials({"M"});
  const std::string file = MakeTempDir("empty") + "/e.3ds";
  EXPECT_FALSE(OpglModelLoad3DSer->SaveToFile(file, none, materials));
  EXPECT_FALSE(FileExists(file));
}

// The whole file of a one-triangle scene, byte for byte: chunk order, lengths and values.
TEST(Save3DS, OneTriangleSceneBytes) {
  T3dModels models(1);
  models[0].Name = "Triangle1";
  // Scene coordinates that are (1, 2, 3), (4, 2, 3) and (1, 2, 5) in the file: the writer undoes
  // the reader's turn, giving X, minus Z, then Y.
  models[0].Vertices = {T3dPoint{{{1, 3, -2, 1}}}, T3dPoint{{{4, 3, -2, 1}}}, T3dPoint{{{1, 5, -2, 1}}}};
  models[0].Faces.resize(1);
  models[0].Faces[0].V1 = 0, models[0].Faces[0].V2 = 1, models[0].Faces[0].V3 = 2;
  TGLMaterials materials = NamedMaterials({"Red"});
  TGLMaterial& red = materials[0];
  red.mtAmbient = TGLColor{{0.2f, 0.2f, 0.2f, 1}};
  red.mtDiffuse = TGLColor{{1, 0, 0, 1}};
  red.mtSpecular = TGLColor{{0.4f, 0.4f, 0.4f, 1}};
  red.mtShinePercent = 0.6f;
  red.mtAlpha = 0.75f;
  const std::string file = MakeTempDir("golden") + "/one.3ds";
  ASSERT_TRUE(OpglModelLoad3DSer->SaveToFile(file, models, materials));

  auto u16 = [](uint32_t v) {
    TBytes3 b;
    PutU16(b, v);
    return b;
  };
  auto u32 = [](uint32_t v) {
    TBytes3 b;
    PutU32(b, v);
    return b;
  };
  auto f32s = [](std::initializer_list<float> fs) {
    TBytes3 b;
    for (float f : fs) PutF32(b, f);
    return b;
  };
  // The expected values follow from the scene: 0.2 * 255 = 51 and 0.4 * 255 = 102 for the colours,
  // 100 - 60 = 40 for the shininess and 100 - 75 = 25 for the transparency. The properties the
  // scene leaves unset are still written, mostly as zeros, and their order is part of the check.
  const TBytes3 material =
      Chunk(0xAFFF, Chunk(0xA000, Str("Red")) + Colour(0xA010, 51, 51, 51) + Colour(0xA020, 255, 0, 0) +
                        Colour(0xA030, 102, 102, 102) + Percent(0xA040, 40) + Percent(0xA041, 0) + Percent(0xA050, 25) +
                        Percent(0xA052, 0) + Percent(0xA053, 0) + Chunk(0xA100, u16(3)) + Percent(0xA084, 0) +
                        Chunk(0xA087, f32s({0})) + Chunk(0xA08A, ""));
  // The matrix chunk holds the identity and a zero position, since the vertices already carry
  // their final place. It stands between the vertices and the faces.
  const TBytes3 mesh = Vertices({1, 2, 3, 4, 2, 3, 1, 2, 5}) +
                       Chunk(0x4160, f32s({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0})) +
                       Faces({0, 1, 2}, FaceMaterial("Red", {0}) + Chunk(0x4150, u32(1)));
  // The object name "Triangle1" has nine bytes and is written as "Triangle".
  const TBytes3 want =
      Chunk(0x4D4D, Version(3) + Chunk(0x3D3D, Chunk(0x3D3E, u32(3)) + material + Chunk(0x0100, f32s({1})) +
                                                   Object("Triangle", mesh)));
  std::string got;
  ASSERT_TRUE(ReadWholeFile(file, got));
  // The sizes are compared first so that the loop cannot index past the shorter string. The loop
  // then stops at the first differing byte, which names the offset to look at.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "first difference at byte " << i;
}

// ---- the material side file ----

namespace {

// A scene whose side file keeps what its 3DS file cannot: colour alphas apart from the transparency,
// and emission. "Red" is used by A, "Glass" by B.
void SaveSideFileScene(const std::string& aFile) {
  T3dModels models{Quad("A", 0, 0), Quad("B", 1, 1)};
  TGLMaterials materials = NamedMaterials({"Red", "Glass"});
  // The 3DS file carries just the transparency, from which a load sets the diffuse alpha to 0.75.
  // A diffuse alpha of 0.5 or an emission of 0.25 after loading can therefore come only from the
  // side file.
  for (TGLMaterial& m : materials) {
    m.mtAlpha = 0.75f;
    m.mtDiffuse[3] = 0.5f;
    m.mtEmission[0] = 0.25f;
  }
  // An ASSERT leaves only this helper, not the test that called it. A failed save is still
  // reported, but the caller carries on.
  ASSERT_TRUE(OpglModelLoad3DSer->SaveToFile(aFile, models, materials));
}

// The side file as the save wrote it, cut in the middle of the last record.
std::string CutShort(const std::string& aWhole) { return aWhole.substr(0, aWhole.size() - 200); }
// Keeps the text up to the Glass record, so Red's record stays whole, and puts a record of two
// bytes in Glass's place.
std::string ShortRecord(const std::string& aWhole) {
  const std::size_t glass = aWhole.find("Glass=");
  return aWhole.substr(0, glass) + "Glass=00FF\r\n";
}
std::string NotHex(const std::string& aWhole) {
  std::string s = aWhole;
  // "Glass=" is 6 characters long, so offset 10 is the fifth digit of the record. The length stays
  // the same, which leaves the digit check as the one that must object.
  s[s.find("Glass=") + 10] = 'x';
  return s;
}
// A well-formed file whose section has another name. It holds nothing for the materials and does
// not count as damaged, so the values stay unapplied and no warning is expected.
std::string NoSection(const std::string&) { return "[Other]\r\nMaterialNum=2\r\nRed=00\r\n"; }
std::string Whole(const std::string& aWhole) { return aWhole; }

struct TSideFileCase {
  const char* Name;
  // Takes the side file's text as the save wrote it and returns what the test puts in its place.
  std::string (*Make)(const std::string& aWhole);
  bool Applied;        // the side file's values reach the materials
  const char* Damage;  // in the warning; "" for no warning
};

void PrintTo(const TSideFileCase& c, std::ostream* os) { *os << c.Name; }

class Load3DSSideFile : public testing::TestWithParam<TSideFileCase> {};

}  // namespace

// A side file that cannot be trusted whole is left out whole: the models and the 3DS file's own material
// values open, and the read notes the file, the damage and the materials whose values were not applied.
TEST_P(Load3DSSideFile, NeverCostsTheModel) {
  const std::string file = MakeTempDir("sidefile") + "/scene.3ds";
  SaveSideFileScene(file);
  const std::string side = TOpglModelLoad3DSer::SideFileOf(file);
  const std::string whole = ReadFile(side);
  // The functions that make the damage search for "Glass=". Without it the search gives npos, and
  // the edits would fall outside the record or the string.
  ASSERT_NE(whole.find("Glass="), std::string::npos) << whole;
  const std::string damaged = GetParam().Make(whole);
  AtomicWriteFile(side, damaged.data(), damaged.size());

  T3dModels models;
  TGLMaterials materials;
  // The warning note is shared by the process. It is cleared before the load, so that what is read
  // afterwards belongs to this load, and again at the end for the next test.
  ClearReadWarningNote();
  ASSERT_TRUE(OpglModelLoad3DSer->LoadFromFile(file, models, materials));
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0].Faces.size(), 2u);
  EXPECT_EQ(models[1].Faces.size(), 2u);
  ASSERT_EQ(materials.size(), 2u);
  for (const TGLMaterial& m : materials) {
    EXPECT_FLOAT_EQ(m.mtAlpha, 0.75f) << m.mtName.str();  // the 3DS file's own
    // If the side file is left out, the diffuse alpha follows the 3DS transparency, 0.75, and the
    // emission stays at 0. Both materials are checked, although the damage lies in Glass's record
    // at most.
    EXPECT_FLOAT_EQ(m.mtDiffuse[3], GetParam().Applied ? 0.5f : 0.75f) << m.mtName.str();
    EXPECT_FLOAT_EQ(m.mtEmission[0], GetParam().Applied ? 0.25f : 0.0f) << m.mtName.str();
  }
  const std::string warning = ReadWarningNote();
  if (std::string(GetParam().Damage).empty()) {
    EXPECT_EQ(warning, "");
  } else {
    // Red is named as well as Glass although its record is whole, because one bad record drops the
    // complete side file.
    EXPECT_EQ(warning, std::string("its material side file scene.3dsex is damaged (") + GetParam().Damage +
                           "): the colour alphas and emission it keeps for Red and Glass were not applied, so "
                           "they have the 3DS file's own values");
  }
  ClearReadWarningNote();
}

INSTANTIATE_TEST_SUITE_P(
    Files, Load3DSSideFile,
    testing::Values(TSideFileCase{"CutShort", CutShort, false, "Material record too short: Glass"},
                    TSideFileCase{"ShortRecord", ShortRecord, false, "Material record too short: Glass"},
                    TSideFileCase{"NotHexadecimal", NotHex, false, "Not a hexadecimal material record: Glass"},
                    TSideFileCase{"NoMaterialsSection", NoSection, false, ""}, TSideFileCase{"Whole", Whole, true, ""}),
    [](const testing::TestParamInfo<TSideFileCase>& aInfo) { return std::string(aInfo.param.Name); });

// The warning names at most ten materials, and how many more there are.
TEST(Load3DS, DamagedSideFileOfManyMaterialsNamesTenAndCountsTheRest) {
  T3dModels models;
  TGLMaterials materials;
  std::string text = "[Materials]\nMaterialNum=12\n";
  // Each of the twelve materials is used by a model of its own and gets a record that is too
  // short. Ten names are listed, which leaves 12 - 10 = 2 for the count at the end.
  for (int i = 0; i < 12; ++i) {
    models.push_back(Quad("Q" + std::to_string(i), i, i));
    materials.push_back(NamedMaterials({"M"})[0]);
    materials.back().mtName = "M" + std::to_string(i);
    text += "M" + std::to_string(i) + "=00FF\n";
  }
  const std::string file = MakeTempDir("sidemany") + "/many.3ds";
  ASSERT_TRUE(OpglModelLoad3DSer->SaveToFile(file, models, materials));
  // This has to follow the save, which writes a side file of its own that would otherwise replace
  // the damaged text.
  AtomicWriteFile(TOpglModelLoad3DSer::SideFileOf(file), text.data(), text.size());
  T3dModels back;
  TGLMaterials backMaterials;
  ClearReadWarningNote();
  ASSERT_TRUE(OpglModelLoad3DSer->LoadFromFile(file, back, backMaterials));
  EXPECT_EQ(back.size(), 12u);
  EXPECT_NE(ReadWarningNote().find("it keeps for M0, M1, M2, M3, M4, M5, M6, M7, M8, M9 and 2 more were not applied"),
            std::string::npos)
      << ReadWarningNote();
  ClearReadWarningNote();
}

// The side file's own reader, for callers that apply it to materials they hold: all or nothing.
TEST(Load3DS, DamagedSideFileRaisesWithNothingApplied) {
  const std::string dir = MakeTempDir("sideread");
  const std::string side = dir + "/x.3DSEX";
  TGLMaterials materials = NamedMaterials({"Red", "Glass"});
  // Red's record is taken before its emission is changed to 0.5. Applying the record would bring
  // the earlier emission back, so finding 0.5 after the exception proves that Red was left alone
  // too.
  const std::string good = MaterialToHexRecord(materials[0]);
  materials[0].mtEmission[0] = 0.5f;
  const std::string text = "[Materials]\nMaterialNum=2\nRed=" + good + "\nGlass=00FF\n";
  AtomicWriteFile(side, text.data(), text.size());
  T3dModels models;
  EXPECT_THROW(OpglModelLoad3DSer->ReadMaterialSideFile(side, models, materials, 0), EConvertError);
  EXPECT_FLOAT_EQ(materials[0].mtEmission[0], 0.5f) << "Red's whole record was applied before Glass's was read";
}

// lib3ds's dump tool (package lib3ds-dev, installed by scripts/install-deps, so a missing tool fails
// here instead of passing unchecked) reads our file with the same objects, counts and face materials.
TEST(Save3DS, Lib3dsReadsTheWrittenFile) {
  ASSERT_TRUE(FileExists("/usr/bin/3dsdump")) << "3dsdump is missing: run scripts/install-deps";
  T3dModels models{Quad("Teapot001", 0, 1), Quad("Box", 1, 1)};
  TGLMaterials materials = NamedMaterials({"Polished_Gold", "Polished_Silver"});
  const std::string file = MakeTempDir("lib3ds") + "/scene.3ds";
  ASSERT_TRUE(OpglModelLoad3DSer->SaveToFile(file, models, materials));
  // Gives the names as they go into the file, indexed like the materials. The expected text is
  // taken from here since the long names do not fit into 8 bytes and must be altered.
  const std::vector<std::string> names = TOpglModelLoad3DSer::WrittenMaterialNames(materials);
  std::string dump;
  // Error output is joined to the dump so that a failure message shows it. If the tool cannot be
  // started the dump stays empty and the searches below fail, so the exit status needs no check of
  // its own.
  if (FILE* p = popen(("/usr/bin/3dsdump -t -m '" + file + "' 2>&1").c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) dump.append(buf, n);
    pclose(p);
  }
  EXPECT_NE(dump.find("Teapot00 vertices=4 faces=2"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Box vertices=4 faces=2"), std::string::npos) << dump;
  EXPECT_NE(dump.find("material:\"" + names[0] + "\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("material:\"" + names[1] + "\""), std::string::npos) << dump;
  EXPECT_NE(names[0], names[1]);
}

// assimp (installed in CI) reads our file with the counts, box and material names we wrote. It splits
// each object by material, so the pair below becomes three meshes. (It names objects only from a
// keyframer section, which we do not write, so object names are checked by the lib3ds test.)
TEST(Save3DS, AssimpReadsTheWrittenFile) {
  ASSERT_TRUE(FileExists(kAssimpTool)) << kAssimpTool << " is missing: run scripts/install-deps";
  T3dModels models{Quad("Teapot001", 0, 1), Quad("Box", 1, 1)};
  TGLMaterials materials = NamedMaterials({"Polished_Gold", "Polished_Silver"});
  materials[1].mtDiffuse[0] = 0.1f;  // assimp merges materials that differ only in name
  materials[1].mtAlpha = 0.5f;
  const std::string file = MakeTempDir("assimp") + "/scene.3ds";
  ASSERT_TRUE(OpglModelLoad3DSer->SaveToFile(file, models, materials));
  const std::string report = RunAssimpInfo(file);
  // Teapot's two faces have different materials and become two meshes of 3 vertices; Box has one
  // material and stays one mesh of 4. That makes 3 meshes, 4 faces and 10 vertices.
  const TAssimpInfo got = ParseAssimpInfo(report);
  EXPECT_EQ(got.Meshes, 3u) << report;
  EXPECT_EQ(got.Faces, 4u) << report;
  EXPECT_EQ(got.Vertices, 3u + 3u + 4u) << report;  // Teapot's two faces share two corners across materials
  EXPECT_EQ(got.Materials, 2u) << report;
  const std::vector<std::string> names = TOpglModelLoad3DSer::WrittenMaterialNames(materials);
  EXPECT_EQ(std::set<std::string>(got.MaterialNames.begin(), got.MaterialNames.end()),
            std::set<std::string>(names.begin(), names.end()))
      << report;
  float b[6];
  // The first three values are the lower corner and the last three the upper one. Quad reaches
  // from (0, 0, -3) to (1, 2, 0), so a swapped or mirrored axis in the written file would give a
  // different box.
  OpglModelManager->GetModelsMinMax(models, b[0], b[1], b[2], b[3], b[4], b[5]);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(got.Box.Min[k], b[k], 1e-5) << "min " << k;
    EXPECT_NEAR(got.Box.Max[k], b[k + 3], 1e-5) << "max " << k;
  }
}

// ---- texture picture names within 8.3 ----

namespace {

struct TPictureNameRow {
  const char* Name;
  const char* Material;
  const char* Kept;  // the picture's name when it stands as it is; nullptr when it is cut
};
void PrintTo(const TPictureNameRow& r, std::ostream* os) { *os << r.Name; }

// Builds on the GL fixture because the test adds a picture to the texture manager. The picture
// format is a setting of the shared model manager, so it is fixed to BMP for the test and put back
// afterwards.
class Save3DSPictureName : public TGlFixture, public testing::WithParamInterface<TPictureNameRow> {
 protected:
  void SetUp() override {
    TGlFixture::SetUp();
    FOldExt = OpglModelManager->RasFileExt();
    OpglModelManager->SetRasFileExt(rfBmp);
  }
  // Undoes SetUp in reverse: the textures are cleared while the base fixture still stands, and the
  // base is taken down last.
  void TearDown() override {
    OpglModelManager->SetRasFileExt(FOldExt);
    OpglTextureManager->Clear();
    TGlFixture::TearDown();
  }
  TRasFileExt FOldExt = rfBmp;
};

}  // namespace

// The picture of "ab.3ds" and its material is "ab_<material>": a base of 8 bytes fits 8.3 and is written
// as it stands, one of 9 is cut to 3 bytes, '~' and a hash of four. The map in the file names the
// picture on the disk.
TEST_P(Save3DSPictureName, KeepsToEightBytes) {
  const TPictureNameRow& row = GetParam();
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(4, 4);
  T3dModels models{Quad("Tile", 0, 0)};
  models[0].TextureCoords = {TTextureST{{{0, 0}}}, TTextureST{{{1, 0}}}, TTextureST{{{1, 1}}}, TTextureST{{{0, 1}}}};
  // Texture numbers equal vertex numbers, so each vertex has a single coordinate and the quad is
  // written without splitting.
  for (TTriangle& f : models[0].Faces) std::copy(f.VertexIDs, f.VertexIDs + 3, f.TextureIDs);
  TGLMaterials materials = NamedMaterials({row.Material});
  ASSERT_TRUE(OpglTextureManager->Add(&picture, materials[0].mtTexture));
  const std::string dir = MakeTempDir("pic83");
  ASSERT_TRUE(OpglModelLoad3DSer->SaveToFile(dir + "/ab.3ds", models, materials)) << SaveFailureNote();
  std::vector<std::string> pictures;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".bmp") pictures.push_back(e.path().filename().string());
  // Just one picture may be in the folder, so a cut name must not leave a copy under the long name
  // beside it.
  ASSERT_EQ(pictures.size(), 1u);
  const std::string& name = pictures[0];
  if (row.Kept != nullptr) {
    EXPECT_EQ(name, row.Kept);
  } else {
    // The 8 bytes are "ab_", '~' and four of hash, and the other 4 are ".bmp". "ab_Wood1" has 3 +
    // 5 = 8 bytes and stands, while "ab_Wood12" has 9 and is cut.
    EXPECT_EQ(name.size(), 8u + 4u) << name;
    EXPECT_EQ(name.substr(0, 4), "ab_~") << name;
  }
  const std::string data = ReadFile(dir + "/ab.3ds");
  // The closing zero is part of the search, so the name stored in the file must end exactly where
  // the name on the disk does.
  EXPECT_NE(data.find(name + std::string(1, '\0')), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Rows, Save3DSPictureName,
                         testing::Values(TPictureNameRow{"EightBytesStand", "Wood1", "ab_Wood1.bmp"},
                                         TPictureNameRow{"NineBytesAreCut", "Wood12", nullptr}),
                         [](const testing::TestParamInfo<TPictureNameRow>& i) { return std::string(i.param.Name); });
