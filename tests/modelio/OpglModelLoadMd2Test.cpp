/*
 * Exercises the MD2 reader and writer behind OpglModelLoadMd2er, through real files on disk. For
 * reading, a TMd2File description goes through Build to become bytes, which tests write to a
 * temporary file and load, sometimes after overwriting a header field by its offset. For writing,
 * strips of triangles are saved and checked three ways: the raw bytes at known offsets, the models
 * that the reader returns, and what assimp reports. Tests with skin pictures derive from Md2Skins,
 * because textures live in a shared list that needs a GL context and must be restored after each
 * test. Failure reasons also pass through a shared note, so tests clear it before the save whose
 * reason they check.
 */
#include "modelio/OpglModelLoadMD2.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/AssimpInfo.h"
#include "common/FixtureRoot.h"
#include "common/GlFixture.h"
#include "common/TestEnv.h"
#include "modelio/ModelFileSupport.h"
#include "modelio/ModelTestSupport.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "scene/OpglTextureManage.h"

namespace {

// ---- a small MD2 writer for test files, in the public layout or the program's older one ----
using TMd2Bytes = std::string;

// Writes the low byte first, so 0x1234 becomes 34 12 whatever the host's byte order. Bits above 16
// are dropped.
void PutU16(TMd2Bytes& b, uint32_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>(v >> 8 & 0xFF));
}
void PutU32(TMd2Bytes& b, uint32_t v) {
  PutU16(b, v & 0xFFFF);
  PutU16(b, v >> 16);
}
// Copies the bits through memcpy, since reading a float through an integer pointer is undefined
// behaviour.
void PutF32(TMd2Bytes& b, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  PutU32(b, u);
}
// Starts at the highest byte and shifts it up as lower ones are added. The cast to uint8_t
// matters: where char is signed, a byte 0xFF would extend to 0xFFFFFFFF and overwrite the bytes
// already gathered. The caller must leave four bytes from the offset on, as nothing is checked
// here.
uint32_t GetU32(const TMd2Bytes& b, std::size_t at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(b[at + k]);
  return v;
}
uint16_t GetU16(const TMd2Bytes& b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
// Works on its own copy, so one valid file can serve many damaged variants and calls can be nested
// to change two fields. The length never changes.
TMd2Bytes WithU32At(TMd2Bytes b, std::size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>(v >> (8 * k) & 0xFF);
  return b;
}
TMd2Bytes WithU16At(TMd2Bytes b, std::size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
  return b;
}

// Header fields by byte offset.
enum : std::size_t {
  // The offsets run in steps of four in the same order as the header array in Build, so word k
  // lies at 4 * k. The last field starts at 64, which makes the header 68 bytes long.
  hIdent = 0,
  hVersion = 4,
  hSkinWidth = 8,
  hSkinHeight = 12,
  hFrameSize = 16,
  hNumSkins = 20,
  hNumVertices = 24,
  hNumCoords = 28,
  hNumTriangles = 32,
  hNumGlCmds = 36,
  hNumFrames = 40,
  hOfsSkins = 44,
  hOfsCoords = 48,
  hOfsTriangles = 52,
  hOfsFrames = 56,
  hOfsGlCmds = 60,
  hOfsEnd = 64
};

// Holds contents only: counts, offsets and the total size are worked out by Build, so a file built
// from this is consistent until a test patches it.
struct TMd2File {
  bool Wide = false;  // the older layout: names in UTF-16, frame size written as 60
  int32_t SkinWidth = 300, SkinHeight = 300;
  std::vector<std::string> Skins;
  // Skin pixels, not fractions: the reader divides them by the skin's size.
  std::vector<std::array<int16_t, 2>> Coords;
  std::vector<std::array<uint16_t, 6>> Triangles;  // vertex indices, then texture indices
  std::array<float, 3> Scale{1, 1, 1}, Translate{0, 0, 0};
  std::string FrameName = "Frame0";
  std::vector<std::array<uint8_t, 3>> Vertices;
  uint32_t GlCmds = 0;  // words of GL commands after the frame (zeros)
};

// Fills exactly aUnits units, padding with zeros and cutting a longer name. A name of aUnits or
// more characters therefore has no closing zero, which one of the hostile rows relies on. A wide
// unit takes two bytes, so 68 units take 136.
void PutName(TMd2Bytes& b, const std::string& s, std::size_t aUnits, bool aWide) {
  for (std::size_t i = 0; i < aUnits; ++i) {
    const char c = i < s.size() ? s[i] : '\0';
    // The cast keeps a character above 0x7F from being sign-extended, so 0x80 is written as 0x0080
    // and not 0xFF80.
    aWide ? PutU16(b, static_cast<uint8_t>(c)) : b.push_back(c);
  }
}

TMd2Bytes Build(const TMd2File& f) {
  const uint32_t n = static_cast<uint32_t>(f.Vertices.size());
  // Reserves the header's 17 words before anything else, so that b.size() is the absolute file
  // offset of each section as it begins. The words are filled in at the end, when the offsets are
  // known.
  TMd2Bytes b(68, '\0');
  const uint32_t ofsSkins = static_cast<uint32_t>(b.size());
  for (const std::string& s : f.Skins) PutName(b, s, f.Wide ? 68 : 64, f.Wide);
  const uint32_t ofsCoords = static_cast<uint32_t>(b.size());
  for (const auto& c : f.Coords) {
    PutU16(b, static_cast<uint16_t>(c[0]));
    PutU16(b, static_cast<uint16_t>(c[1]));
  }
  const uint32_t ofsTriangles = static_cast<uint32_t>(b.size());
  for (const auto& t : f.Triangles)
    for (uint16_t v : t) PutU16(b, v);
  // The frame is 24 bytes of scale and translation, a name of 16 units and 4 bytes per vertex.
  // With 3 vertices that is 52 bytes in the public layout and 24 + 32 + 12 = 68 in the older one,
  // which still states 60.
  const uint32_t ofsFrames = static_cast<uint32_t>(b.size());
  for (float v : f.Scale) PutF32(b, v);
  for (float v : f.Translate) PutF32(b, v);
  PutName(b, f.FrameName, 16, f.Wide);
  for (const auto& v : f.Vertices) {
    // A packed vertex takes four bytes. The fourth is the public format's normal index, left at
    // zero here.
    b.append(reinterpret_cast<const char*>(v.data()), 3);
    b.push_back('\0');
  }
  const uint32_t ofsGlCmds = static_cast<uint32_t>(b.size());
  b.append(4 * std::size_t{f.GlCmds}, '\0');
  // Must keep the order of the header offsets above. The first word is stored low byte first and
  // so reads as "IDP2" in the file. The frame size is 40 + 4 * n in the public layout, for example
  // 52 for 3 vertices. Without GL commands their offset is written as 0 although the position is
  // known.
  const uint32_t header[17] = {0x32504449u,
                               8,
                               static_cast<uint32_t>(f.SkinWidth),
                               static_cast<uint32_t>(f.SkinHeight),
                               f.Wide ? 60 : 40 + 4 * n,
                               static_cast<uint32_t>(f.Skins.size()),
                               n,
                               static_cast<uint32_t>(f.Coords.size()),
                               static_cast<uint32_t>(f.Triangles.size()),
                               f.GlCmds,
                               1,
                               ofsSkins,
                               ofsCoords,
                               ofsTriangles,
                               ofsFrames,
                               f.GlCmds ? ofsGlCmds : 0,
                               static_cast<uint32_t>(b.size())};
  for (std::size_t k = 0; k < 17; ++k) b = WithU32At(b, 4 * k, header[k]);
  return b;
}

// One skin; six texture coordinates, the fourth (150, 75); the triangle (0, 1, 2) with texture
// indices (3, 4, 5); scale 0.5, translate (10, 0, 0) and the first vertex packed as (2, 4, 6).
TMd2File Sample(bool aWide, std::size_t aVertices = 3) {
  TMd2File f;
  f.Wide = aWide;
  f.Skins = {"textures\\skin.pcx"};
  f.Coords = {{{0, 0}}, {{300, 0}}, {{0, 300}}, {{150, 75}}, {{300, 300}}, {{30, 60}}};
  // The second triangle has its corners in the other order and uses the first three texture
  // coordinates, so the two faces share vertices but no texture index.
  f.Triangles = {{{0, 1, 2, 3, 4, 5}}, {{0, 2, 1, 0, 1, 2}}};
  f.Scale = {0.5f, 0.5f, 0.5f};
  f.Translate = {10, 0, 0};
  f.FrameName = "Walk01";
  // Three vertices are the least a sample has. A larger aVertices adds copies of (1, 1, 1), which
  // no triangle refers to.
  f.Vertices = {{{2, 4, 6}}, {{0, 0, 0}}, {{20, 40, 60}}};
  while (f.Vertices.size() < aVertices) f.Vertices.push_back({{1, 1, 1}});
  return f;
}

// Asks the material manager for its initial material instead of spelling the name out, so the
// tests follow the program if that name changes.
std::string WhitePlasticName() {
  TGLMaterial m;
  OpglMaterialManager->InitialGLMaterial(m);
  return m.mtName.str();
}

}  // namespace

// ---- reading ----

struct Md2LayoutRow {
  const char* name;
  bool wide;
  // Must be 3 or more: Sample supplies three vertices even when asked for fewer, and the expected
  // counts would then be wrong.
  std::size_t vertices;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name on failure; without
// it the row would be shown as raw bytes.
void PrintTo(const Md2LayoutRow& r, std::ostream* os) { *os << r.name; }

class LoadMd2Layout : public ::testing::TestWithParam<Md2LayoutRow> {};

// Both layouts decode the same numbers; at 5 vertices both state a frame size of 60.
TEST_P(LoadMd2Layout, DecodesCoordinatesCornersAndVertices) {
  T3dModels models(1);
  models[0].Name = "Old";
  models[0].Vertices.resize(1);
  // The scene starts with a selected model so that the test can see the load clear the selection
  // and append after it.
  models[0].ModelStates = TObjStates{osSelected};
  TGLMaterials materials = OneMaterial("Existing");
  const TMd2Bytes file = Build(Sample(GetParam().wide, GetParam().vertices));
  // 40 + 4 * 5 = 60 is also the constant the older layout states, so here the frame size alone
  // cannot tell the layouts apart. The check confirms that the row really sets up this case.
  if (GetParam().vertices == 5) {
    ASSERT_EQ(GetU32(file, hFrameSize), 60u);
  }
  ASSERT_TRUE(OpglModelLoadMd2er->LoadFromFile(WriteTempFile("md2", "a.md2", file), models, materials));
  EXPECT_TRUE(models[0].ModelStates.Empty());
  ASSERT_EQ(models.size(), 2u);
  const T3DModel& m = models[1];
  EXPECT_EQ(m.Name, "Walk01");
  // The size is asserted, not merely expected, because the lines below index into the list.
  ASSERT_EQ(m.Vertices.size(), GetParam().vertices);
  EXPECT_EQ(m.VerticeNum, GetParam().vertices);
  EXPECT_EQ(m.Normals.size(), GetParam().vertices);
  EXPECT_FLOAT_EQ(m.Vertices[0].X, 11);  // (2, 4, 6) * 0.5 + (10, 0, 0) = (11, 2, 3) in file axes
  EXPECT_FLOAT_EQ(m.Vertices[0].Y, 3);
  // File axes (x, y, z) become (x, z, -y), so the file's (11, 2, 3) arrives as (11, 3, -2).
  EXPECT_FLOAT_EQ(m.Vertices[0].Z, -2);
  // Vertex 2 is packed as (20, 40, 60). Its file z of 60 * 0.5 + 0 = 30 becomes the scene's Y.
  EXPECT_FLOAT_EQ(m.Vertices[2].Y, 30);
  ASSERT_EQ(m.TextureCoords.size(), 6u);
  // Coordinate 3 is pixel (150, 75) on a 300 x 300 skin: s = 150 / 300 = 0.5, while t is turned
  // upside down, 1 - 75 / 300 = 0.75.
  EXPECT_FLOAT_EQ(m.TextureCoords[3].tS, 0.5f);
  EXPECT_FLOAT_EQ(m.TextureCoords[3].tT, 0.75f);
  ASSERT_EQ(m.Faces.size(), 2u);
  const TTriangle& f = m.Faces[0];
  // The reader swaps the last two corners to reverse the winding, so (0, 1, 2) arrives as (0, 2,
  // 1).
  EXPECT_EQ((std::array<uint32_t, 3>{f.V1, f.V2, f.V3}), (std::array<uint32_t, 3>{0, 2, 1}));
  // The texture indices must be swapped together with the vertices, or each corner would take
  // another corner's pixel: (3, 4, 5) becomes (3, 5, 4).
  EXPECT_EQ((std::array<uint32_t, 3>{f.T1, f.T2, f.T3}), (std::array<uint32_t, 3>{3, 5, 4}));
  // One material per skin after the scene's; every face uses the first.
  ASSERT_EQ(materials.size(), 2u);
  EXPECT_EQ(materials[0].mtName.str(), "Existing");
  // The index counts from the start of the caller's list, not from the file's first skin. One
  // material was there before, so the first skin is number 1.
  EXPECT_EQ(f.MatID, 1);
  EXPECT_EQ(m.Faces[1].MatID, 1);
}

// The generator uses each row's name as part of the test's name, so names must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Rows, LoadMd2Layout,
                         ::testing::Values(Md2LayoutRow{"Public", false, 3}, Md2LayoutRow{"Older", true, 3},
                                           Md2LayoutRow{"PublicFiveVertices", false, 5},
                                           Md2LayoutRow{"OlderFiveVertices", true, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Md2AxesRow {
  const char* name;
  std::array<float, 3> scale, translate;
  std::array<std::array<float, 3>, 2> scene;  // vertices 0 and 2 in scene axes
};
void PrintTo(const Md2AxesRow& r, std::ostream* os) { *os << r.name; }

class LoadMd2Axes : public ::testing::TestWithParam<Md2AxesRow> {};

// Each axis has its own scale and shift: packed (2, 4, 6) and (20, 40, 60) become p * scale + translate
// in file axes (x, y, z), which are (x, z, -y) in the scene.
TEST_P(LoadMd2Axes, EachAxisTakesItsOwnScaleAndTranslation) {
  TMd2File f = Sample(false);
  f.Scale = GetParam().scale;
  f.Translate = GetParam().translate;
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadMd2er->LoadFromFile(WriteTempFile("md2", "axes.md2", Build(f)), models, materials));
  ASSERT_EQ(models.size(), 1u);
  const T3DModel& m = models[0];
  ASSERT_EQ(m.Vertices.size(), 3u);
  for (std::size_t k = 0; k < 2; ++k) {
    // Takes vertices 0 and 2. Vertex 1 is packed as (0, 0, 0) and would show the translation but
    // nothing of the scale.
    const T3dPoint& p = m.Vertices[2 * k];
    const std::array<float, 3>& want = GetParam().scene[k];
    EXPECT_FLOAT_EQ(p.X, want[0]) << "vertex " << 2 * k;
    EXPECT_FLOAT_EQ(p.Y, want[1]) << "vertex " << 2 * k;
    EXPECT_FLOAT_EQ(p.Z, want[2]) << "vertex " << 2 * k;
  }
}

// The sums beside the rows are in file axes, the last array of each row in scene axes: (11, 5, 31)
// is expected as (11, 31, -5). Three different scales and shifts make a mix-up of two axes
// visible.
INSTANTIATE_TEST_SUITE_P(Rows, LoadMd2Axes,
                         ::testing::Values(
                             // (2*0.5+10, 4*2-3, 6*4+7) = (11, 5, 31); (20*0.5+10, 40*2-3, 60*4+7) = (20, 77, 247)
                             Md2AxesRow{"ThreeScales", {0.5f, 2, 4}, {10, -3, 7}, {{{11, 31, -5}, {20, 247, -77}}}},
                             // (2*3, 4*0.25, 6*-1) = (6, 1, -6); (20*3, 40*0.25, 60*-1) = (60, 10, -60)
                             Md2AxesRow{"NegativeZScale", {3, 0.25f, -1}, {0, 0, 0}, {{{6, -6, -1}, {60, -60, -10}}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoadMd2, FileWithoutSkinsGetsOneWhitePlasticAndKeepsTheFileNameWithoutFrameName) {
  TMd2File f = Sample(false);
  f.Skins.clear();
  // The name field stays in the file as 16 zero bytes, so the layout is unchanged. The model is
  // then named after the file, with its extension but without its folder.
  f.FrameName.clear();
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadMd2er->LoadFromFile(WriteTempFile("md2", "bare.md2", Build(f)), models, materials));
  ASSERT_EQ(materials.size(), 1u);
  EXPECT_EQ(materials[0].mtName.str(), WhitePlasticName());
  EXPECT_EQ(models[0].Name, "bare.md2");
}

TEST(LoadMd2, FileWithoutTextureCoordinatesIgnoresTheTextureIndices) {
  TMd2File f = Sample(false);
  // The triangles keep indices up to 5 although the file now states no coordinates. Such indices
  // are refused when coordinates exist, but with a count of zero the load succeeds and the face's
  // texture corners stay 0.
  f.Coords.clear();
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadMd2er->LoadFromFile(WriteTempFile("md2", "nocoords.md2", Build(f)), models, materials));
  EXPECT_TRUE(models[0].TextureCoords.empty());
  EXPECT_EQ(models[0].Faces[0].T2, 0u);
}

TEST(LoadMd2, SecondLoadAppendsAndRenamesTheRepeatedNames) {
  const std::string file = WriteTempFile("md2", "twice.md2", Build(Sample(false)));
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadMd2er->LoadFromFile(file, models, materials));
  // Reading the same file twice brings the same frame name and skin name again, so both must be
  // changed to stay distinct within the scene.
  ASSERT_TRUE(OpglModelLoadMd2er->LoadFromFile(file, models, materials));
  ASSERT_EQ(models.size(), 2u);
  ASSERT_EQ(materials.size(), 2u);
  EXPECT_NE(models[0].Name, models[1].Name);
  EXPECT_NE(materials[0].mtName.str(), materials[1].mtName.str());
  // The second model's faces point at the material added by its own load, not at the first file's.
  EXPECT_EQ(models[1].Faces[0].MatID, 1);
}

TEST(LoadMd2, MissingFileFails) {
  T3dModels models;
  TGLMaterials materials;
  EXPECT_FALSE(OpglModelLoadMd2er->LoadFromFile(MakeTempDir("none") + "/absent.md2", models, materials));
}

// ---- hostile input: every row must fail and leave the caller's lists as they were ----
struct Md2HostileRow {
  std::string name;
  TMd2Bytes data;
};
// Prints the size in place of the contents, which would be unreadable binary.
void PrintTo(const Md2HostileRow& r, std::ostream* os) { *os << r.name << " (" << r.data.size() << " bytes)"; }

std::vector<Md2HostileRow> Md2HostileRows() {
  // This file has 232 bytes: 68 of header, 64 for the skin, 24 for six coordinates, 24 for two
  // triangles and 52 for the frame. The offsets in the rows below are measured against that size.
  const TMd2Bytes good = Build(Sample(false));
  const TMd2Bytes wide = Build(Sample(true));
  // Read from the header so that the index rows still hit the triangles if Sample changes: each
  // triangle takes 12 bytes, three vertex indices and then three texture indices.
  const uint32_t tris = GetU32(good, hOfsTriangles);
  TMd2File endless = Sample(true);
  endless.Skins = {std::string(68, 'x')};  // no zero unit ends the name
  TMd2File glcmds = Sample(false);
  // Three words give the file a real command section, so that a stated count of four runs just one
  // word past the end.
  glcmds.GlCmds = 3;
  const TMd2Bytes withGl = Build(glcmds);
  // Most rows damage one field of a valid file, so a failure points at one check. The huge counts
  // also test the arithmetic: 0x7FFFFFFF skins of 64 bytes wrap to -64 in 32 bits.
  // AbsurdVertexCount adjusts the frame size to match, so a comparison of the two does not catch
  // it. TrianglesBeyondFile leaves 12 bytes, enough for the first triangle but not the second. The
  // index rows write the first value out of range: vertex 3 of three, texture coordinate 6 of six.
  return {
      {"EmptyFile", TMd2Bytes()},
      {"HeaderOnly", good.substr(0, 68)},
      {"OtherIdent", WithU32At(good, hIdent, 0x33504449u)},  // "IDP3"
      {"Version7", WithU32At(good, hVersion, 7)},
      {"OlderLayoutVersion7", WithU32At(wide, hVersion, 7)},
      {"SkinWidthZero", WithU32At(good, hSkinWidth, 0)},
      {"SkinHeightZero", WithU32At(good, hSkinHeight, 0)},
      {"SkinWidthNegative", WithU32At(good, hSkinWidth, 0xFFFFFFFFu)},
      {"NoFrames", WithU32At(good, hNumFrames, 0)},
      {"FrameSizeOfNeitherLayout", WithU32At(good, hFrameSize, 40 + 4 * 3 + 4)},
      {"AbsurdFrameCount", WithU32At(good, hNumFrames, 0x7FFFFFFF)},
      {"AbsurdSkinCount", WithU32At(good, hNumSkins, 0x7FFFFFFF)},
      {"NegativeSkinCount", WithU32At(good, hNumSkins, 0x80000000u)},
      {"AbsurdTriangleCount", WithU32At(good, hNumTriangles, 0x7FFFFFFF)},
      {"AbsurdCoordCount", WithU32At(good, hNumCoords, 0x10000000)},
      {"AbsurdVertexCount", WithU32At(WithU32At(good, hNumVertices, 0x0FFFFFF0), hFrameSize, 40 + 4 * 0x0FFFFFF0u)},
      {"NegativeVertexCount", WithU32At(good, hNumVertices, 0xFFFFFFFFu)},
      {"NegativeGlCmdCount", WithU32At(good, hNumGlCmds, 0xFFFFFFFFu)},
      {"SkinsBeyondFile", WithU32At(good, hOfsSkins, static_cast<uint32_t>(good.size()) - 10)},
      {"CoordsBeyondFile", WithU32At(good, hOfsCoords, static_cast<uint32_t>(good.size()) - 4)},
      {"TrianglesBeyondFile", WithU32At(good, hOfsTriangles, static_cast<uint32_t>(good.size()) - 12)},
      {"FrameBeyondFile", WithU32At(good, hOfsFrames, static_cast<uint32_t>(good.size()) - 8)},
      {"NegativeOffset", WithU32At(good, hOfsCoords, 0xFFFFFFF0u)},
      {"OffsetInsideHeader", WithU32At(good, hOfsTriangles, 8)},
      {"EndBeyondFile", WithU32At(good, hOfsEnd, static_cast<uint32_t>(good.size()) + 1)},
      {"GlCmdsBeyondFile", WithU32At(withGl, hNumGlCmds, 4)},
      {"VertexIndexBeyondCount", WithU16At(good, tris + 2, 3)},
      {"TextureIndexBeyondCount", WithU16At(good, tris + 12 + 10, 6)},
      {"OlderLayoutSkinWithoutZero", Build(endless)},
      {"OlderLayoutFrameBeyondFile", WithU32At(wide, hOfsFrames, GetU32(wide, hOfsFrames) + 4)},
  };
}

class LoadMd2Hostile : public ::testing::TestWithParam<Md2HostileRow> {};

TEST_P(LoadMd2Hostile, FailsAndLeavesTheSceneAsItWas) {
  // One named model and one named material stand for the user's scene. Their count and names
  // afterwards show whether a failed load touched the lists.
  T3dModels models(1);
  models[0].Name = "Keep";
  TGLMaterials materials = OneMaterial("Keep");
  const std::string file = WriteTempFile("md2", "h.md2", GetParam().data);
  EXPECT_FALSE(OpglModelLoadMd2er->LoadFromFile(file, models, materials));
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0].Name, "Keep");
  ASSERT_EQ(materials.size(), 1u);
  EXPECT_EQ(materials[0].mtName.str(), "Keep");
}

INSTANTIATE_TEST_SUITE_P(Rows, LoadMd2Hostile, ::testing::ValuesIn(Md2HostileRows()),
                         [](const auto& info) { return info.param.name; });

TEST(LoadMd2, EveryPrefixOfAValidFileFailsCleanly) {
  // The header states the full length as the file's end, so a file cut at any point falls short of
  // it, or of the header itself.
  for (bool wide : {false, true})
    EXPECT_TRUE(EveryPrefixFailsCleanly(OpglModelLoadMd2er, Build(Sample(wide)), ".md2")) << "wide " << wide;
}

TEST(LoadMd2, TrailingBytesAreIgnored) {
  T3dModels models;
  TGLMaterials materials;
  // The stated end lies eight bytes before the real one, which is accepted; the opposite case, an
  // end beyond the file, is a hostile row.
  const std::string file = WriteTempFile("md2", "tail.md2", Build(Sample(false)) + "trailing");
  EXPECT_TRUE(OpglModelLoadMd2er->LoadFromFile(file, models, materials));
  EXPECT_EQ(models.size(), 1u);
}

// ---- files written by Maverick Model 3D (tests/fixtures/md2/make-fixtures.sh), checked by assimp ----
class LoadMd2Fixture : public ::testing::TestWithParam<TExpectedModel> {};

// assimp reads the same frame in the same axes: its box is ours.
TEST_P(LoadMd2Fixture, FirstFrameAgreesWithAssimp) {
  const TExpectedModel& row = GetParam();
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadMd2er->LoadFromFile(FixtureRoot() + "/md2/" + row.File, models, materials));
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0].Name, "Frame000");
  EXPECT_EQ(models[0].Vertices.size(), row.Vertices);
  EXPECT_EQ(models[0].Faces.size(), row.Faces);
  EXPECT_EQ(materials.size(), row.Materials);  // one per skin
  // The box is compared in scene axes, so a wrong axis swap or a lost scale in the reader would
  // show here even though the counts agree.
  EXPECT_TRUE(ModelsBoxNear(models, row.Box, 1e-5));
  // Texture coordinates are skin pixels over the skin's size: every one lies on the skin.
  for (const TTextureST& t : models[0].TextureCoords) {
    EXPECT_TRUE(t.tS >= 0 && t.tS <= 1 && t.tT >= 0 && t.tT <= 1) << t.tS << ", " << t.tT;
  }
}

INSTANTIATE_TEST_SUITE_P(Mm3d, LoadMd2Fixture, ::testing::ValuesIn(ReadExpectedModels("md2")), ExpectedModelName);

// An empty list of expected models would leave the suite above without tests and nothing would
// fail, so the number of fixtures is pinned here.
TEST(LoadMd2, FixturesAreThere) { EXPECT_EQ(ReadExpectedModels("md2").size(), 2u); }

// ---- writing ----
namespace {

// A model of aCount vertices in a row along x, with faces (i, i+1, i+2).
T3DModel Strip(const std::string& aName, uint32_t aCount, float aX0, int32_t aMatID) {
  T3DModel m;
  m.Name = aName;
  for (uint32_t i = 0; i < aCount; ++i) {
    // Y cycles through 0 to 2 and Z through 0 to -4, so the strip has an extent on every axis once
    // it has two or more vertices, and a swap of axes changes the numbers.
    const float x = aX0 + static_cast<float>(i), y = static_cast<float>(i % 3), z = -static_cast<float>(i % 5);
    m.Vertices.push_back(T3dPoint{{{x, y, z, 1}}});
  }
  // The counts are stored beside the lists and nothing here keeps them in step, so they are set by
  // hand whenever a list is filled.
  m.VerticeNum = aCount;
  // Written as i + 2 < aCount because aCount - 2 would wrap round for an unsigned count below 2. A
  // strip of 100 vertices gets 98 faces.
  for (uint32_t i = 0; i + 2 < aCount; ++i) {
    // The braces set the remaining fields to zero, so the texture indices start at 0 and tests
    // change just those they need.
    TTriangle f{};
    f.MatID = aMatID;
    f.V1 = i, f.V2 = i + 1, f.V3 = i + 2;
    m.Faces.push_back(f);
  }
  m.FaceNum = static_cast<uint32_t>(m.Faces.size());
  return m;
}

// The manager fills three minima and then three maxima, so the maximum of an axis lies three
// places after its minimum.
float Extent(const T3dModels& aModels, int aAxis) {
  float b[6];
  OpglModelManager->GetModelsMinMax(aModels, b[0], b[1], b[2], b[3], b[4], b[5]);
  return b[aAxis + 3] - b[aAxis];
}

}  // namespace

TEST(SaveMd2, TwoModelsBecomeOneMeshInThePublicLayout) {
  // The strips have 98 and 48 faces and lie apart on x, from 0 to 99 and from 200 to 249, so a
  // vertex taken from the wrong model lands far from its place.
  T3dModels models{Strip("A", 100, 0, 0), Strip("B", 50, 200, 0)};
  TGLMaterials materials = OneMaterial("M");
  const std::string file = MakeTempDir("save") + "/scene.md2";
  ASSERT_TRUE(OpglModelLoadMd2er->SaveToFile(file, models, materials));
  TMd2Bytes b;
  ASSERT_TRUE(ReadWholeFile(file, b));
  EXPECT_EQ(b.substr(0, 4), "IDP2");
  EXPECT_EQ(GetU32(b, hVersion), 8u);
  EXPECT_EQ(GetU32(b, hSkinWidth), 300u);
  EXPECT_EQ(GetU32(b, hNumVertices), 150u);
  EXPECT_EQ(GetU32(b, hNumTriangles), 98u + 48u);
  EXPECT_EQ(GetU32(b, hNumFrames), 1u);
  EXPECT_EQ(GetU32(b, hFrameSize), 40u + 4u * 150u);  // the true size, which other tools step by
  // The material has no texture, so no skin is written, although the skin's size still is.
  EXPECT_EQ(GetU32(b, hNumSkins), 0u);
  EXPECT_EQ(GetU32(b, hOfsEnd), b.size());
  // The frame begins with 40 bytes of scale, translation and name, then 4 bytes for each of 150
  // vertices, and the commands follow without a gap.
  EXPECT_EQ(GetU32(b, hOfsFrames) + 40 + 4 * 150, GetU32(b, hOfsGlCmds));
  // GL commands: one strip of three corners per triangle, then the closing zero.
  EXPECT_EQ(GetU32(b, hNumGlCmds), 146u * 10 + 1);
  // A triangle takes ten words: the corner count, then s, t and vertex index for each of three
  // corners. With 146 triangles and the closing zero that makes 1461 words up to the end of the
  // file.
  EXPECT_EQ(GetU32(b, hOfsGlCmds) + 4 * (146 * 10 + 1), b.size());
  // Steps over the first model's 98 triangles of 40 bytes. At 12 bytes further on is the first
  // corner's vertex index and at 24 the second's, which is 102 and not 101 because the corners are
  // reversed here too.
  EXPECT_EQ(GetU32(b, GetU32(b, hOfsGlCmds) + 98 * 40), 3u);
  EXPECT_EQ(GetU32(b, GetU32(b, hOfsGlCmds) + 98 * 40 + 12), 100u);
  EXPECT_EQ(GetU32(b, GetU32(b, hOfsGlCmds) + 98 * 40 + 24), 102u);
  EXPECT_EQ(GetU32(b, b.size() - 4), 0u);
  // The name follows the 24 bytes of scale and translation and is padded with zeros to 16 bytes.
  EXPECT_EQ(b.substr(GetU32(b, hOfsFrames) + 24, 16), std::string("Frame0") + std::string(10, '\0'));
  // The second model's first triangle (0, 1, 2) refers to vertices from 100 on, corners reversed.
  const uint32_t second = GetU32(b, hOfsTriangles) + 98 * 12;
  EXPECT_EQ(GetU16(b, second), 100u);
  EXPECT_EQ(GetU16(b, second + 2), 102u);
  EXPECT_EQ(GetU16(b, second + 4), 101u);

  // The receiving scene already holds the name that the writer gives its frame, which forces the
  // reader to rename.
  T3dModels back(1);
  back[0].Name = "Frame0";
  TGLMaterials backMaterials;
  ASSERT_TRUE(OpglModelLoadMd2er->LoadFromFile(file, back, backMaterials));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_NE(back[1].Name, "Frame0");  // the scene already holds a model of that name
  const T3DModel& m = back[1];
  ASSERT_EQ(m.Vertices.size(), 150u);
  ASSERT_EQ(m.Faces.size(), 146u);
  // Reading reverses the corners again, so the file's (100, 102, 101) returns in the order the
  // model had.
  EXPECT_EQ(m.Faces[98].V1, 100u);
  EXPECT_EQ(m.Faces[98].V2, 101u);
  EXPECT_EQ(m.Faces[98].V3, 102u);
  // Every vertex comes back in its place, within half a step of 256 over the box.
  for (int axis = 0; axis < 3; ++axis) {
    // A coordinate is stored as one of 256 values, which are 255 steps apart from end to end. On x
    // the box is 249 wide, so half a step is 249 / 255 / 2, about 0.49. The small constant allows
    // for float rounding.
    const float tolerance = Extent(models, axis) / 255 / 2 + 1e-4f;
    for (std::size_t v = 0; v < 150; ++v) {
      // The writer joins the models in list order, so vertex 100 of the file is vertex 0 of the
      // second model.
      const T3dPoint& want = v < 100 ? models[0].Vertices[v] : models[1].Vertices[v - 100];
      ASSERT_NEAR(m.Vertices[v].Values[axis], want.Values[axis], tolerance) << "vertex " << v << " axis " << axis;
    }
  }
  ASSERT_EQ(backMaterials.size(), 1u);
  EXPECT_EQ(backMaterials[0].mtName.str(), WhitePlasticName());
}

// A model a hundredth of a unit wide, far from the origin, keeps its place and its shape.
TEST(SaveMd2, SmallModelFarAwayKeepsItsPlaceAndShape) {
  T3DModel m = Strip("Tiny", 4, 0, 0);
  // Shrinks the strip to 0.009 by 0.008 by 0.006 around (100, 50, -20). If the box were taken to
  // include the origin, a step would be about 0.4 on x and the shape would collapse.
  for (T3dPoint& p : m.Vertices) {
    p.X = 100 + p.X * 0.003f;
    p.Y = 50 + p.Y * 0.004f;
    p.Z = -20 + p.Z * 0.002f;
  }
  T3dModels models{m};
  TGLMaterials materials = OneMaterial("M");
  const std::string file = MakeTempDir("tiny") + "/tiny.md2";
  ASSERT_TRUE(OpglModelLoadMd2er->SaveToFile(file, models, materials));
  T3dModels back;
  TGLMaterials backMaterials;
  ASSERT_TRUE(OpglModelLoadMd2er->LoadFromFile(file, back, backMaterials));
  // Allows a whole step here: 0.009 / 255 is about 0.000035, while floats near 100 are already
  // about 0.0000076 apart, so rounding takes a visible share of a step.
  for (std::size_t v = 0; v < 4; ++v)
    for (int axis = 0; axis < 3; ++axis)
      EXPECT_NEAR(back[0].Vertices[v].Values[axis], m.Vertices[v].Values[axis], Extent(models, axis) / 255 + 1e-5f)
          << "vertex " << v << " axis " << axis;
}

TEST(SaveMd2, TextureCoordinatesAndCornersRoundTrip) {
  // The file's triangle (0, 1, 2) / (3, 4, 5) reads as (0, 2, 1) / (3, 5, 4) and writes back as it was.
  const std::string in = WriteTempFile("md2", "tri.md2", Build(Sample(false)));
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadMd2er->LoadFromFile(in, models, materials));
  const std::string out = MakeTempDir("tri") + "/out.md2";
  ASSERT_TRUE(OpglModelLoadMd2er->SaveToFile(out, models, materials));
  TMd2Bytes b;
  ASSERT_TRUE(ReadWholeFile(out, b));
  const uint32_t tri = GetU32(b, hOfsTriangles);
  // Vertex indices 0, 1, 2 and texture indices 3, 4, 5 lie in a row, so the value expected at each
  // place is the place's own number.
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(GetU16(b, tri + 2 * k), k) << "index " << k;
  // (0.5, 0.75) writes as (150, 75); the sample's skin is 300 x 300 too, so all six come back as they were.
  const uint32_t st = GetU32(b, hOfsCoords);
  const TMd2File sample = Sample(false);
  for (std::size_t k = 0; k < sample.Coords.size(); ++k) {
    // The field is signed in the file, so the unsigned value is converted before it is compared
    // with the sample.
    EXPECT_EQ(static_cast<int16_t>(GetU16(b, st + 4 * k)), sample.Coords[k][0]) << "s " << k;
    EXPECT_EQ(static_cast<int16_t>(GetU16(b, st + 4 * k + 2)), sample.Coords[k][1]) << "t " << k;
  }
}

// A model with texture coordinates beside one without: the second one's faces name a coordinate that
// exists, so other tools and we read the file.
TEST(SaveMd2, ModelWithoutTextureCoordinatesBesideOneWith) {
  T3dModels models{Strip("A", 3, 0, 0), Strip("B", 3, 5, 0)};
  models[0].TextureCoords = {TTextureST{{{0, 0}}}, TTextureST{{{1, 0}}}, TTextureST{{{0, 1}}}};
  models[0].TextureCoordNum = 3;
  models[0].Faces[0].T1 = 0, models[0].Faces[0].T2 = 1, models[0].Faces[0].T3 = 2;
  models[1].Faces[0].T1 = 7;  // no coordinates to refer to: not looked at
  TGLMaterials materials = OneMaterial("M");
  const std::string file = MakeTempDir("mixed") + "/mixed.md2";
  ASSERT_TRUE(OpglModelLoadMd2er->SaveToFile(file, models, materials));
  T3dModels back;
  TGLMaterials backMaterials;
  ASSERT_TRUE(OpglModelLoadMd2er->LoadFromFile(file, back, backMaterials));
  // The count stays at three: the model without coordinates gets faces that use one of the
  // existing entries. An index such as its 7 would make the reader refuse the file.
  EXPECT_EQ(back[0].TextureCoords.size(), 3u);
  EXPECT_EQ(back[0].Faces.size(), 2u);
}

// The models are made in the test body: the 65,537-vertex one would cost every process of this binary
// its making at registration.
struct Md2RefusedRow {
  const char* name;
  // Lambdas without captures convert to this plain function pointer, so the table stores how to
  // make the models and not the models themselves.
  T3dModels (*models)();
  const char* reason;  // a part of the noted reason
};
void PrintTo(const Md2RefusedRow& r, std::ostream* os) { *os << r.name; }

// The limit of 65536 comes from the file's 16-bit vertex indices, which reach 65535, so the row
// has just one vertex more.
const Md2RefusedRow kMd2RefusedRows[] = {
    {"EmptyList", [] { return T3dModels{}; }, ""},
    {"Vertices65537", [] { return T3dModels{Strip("Big", 65537, 0, 0)}; }, "at most 65536 vertices"},
    {"TextureCoordinateOutside16Bits",
     [] {
       T3DModel m = Strip("C", 3, 0, 0);
       // 200 skin widths of 300 pixels are 60000, beyond the 32767 that a signed 16-bit pixel can
       // hold.
       m.TextureCoords = {TTextureST{{{0, 0}}}, TTextureST{{{200, 0}}}, TTextureST{{{0, 1}}}};
       return T3dModels{m};
     },
     "16-bit skin pixels"},
    {"FaceIndexBeyondVertices",
     [] {
       T3DModel m = Strip("F", 3, 0, 0);
       // Three vertices are numbered 0 to 2, so 3 is the first index that does not exist.
       m.Faces[0].V3 = 3;
       return T3dModels{m};
     },
     "a face whose vertex it does not have"},
    {"TextureIndexBeyondCoordinates",
     [] {
       T3DModel m = Strip("T", 3, 0, 0);
       // With a single coordinate, index 0 is valid and the 1 set below is not. The face's other
       // two corners keep their 0.
       m.TextureCoords = {TTextureST{{{0, 0}}}};
       m.Faces[0].T2 = 1;
       return T3dModels{m};
     },
     "a face whose texture coordinate it does not have"},
};

class SaveMd2Refused : public ::testing::TestWithParam<Md2RefusedRow> {};

TEST_P(SaveMd2Refused, ReturnsFalseAndKeepsTheOldFile) {
  const std::string file = MakeTempDir("refused") + "/old.md2";
  // The stream is a temporary that closes at the end of this statement, so the old content is on
  // disk before the save starts.
  std::ofstream(file, std::ios::binary) << "old content";
  T3dModels models = GetParam().models();
  TGLMaterials materials = OneMaterial("M");
  // The note outlives a single save, so a reason left by an earlier one could otherwise satisfy
  // the check below.
  ClearSaveFailureNote();
  EXPECT_FALSE(OpglModelLoadMd2er->SaveToFile(file, models, materials));
  EXPECT_NE(SaveFailureNote().find(GetParam().reason), std::string::npos) << SaveFailureNote();
  TMd2Bytes b;
  ASSERT_TRUE(ReadWholeFile(file, b));
  // A refused save must leave the existing file byte for byte, so opening it for writing before
  // the models are checked would fail here.
  EXPECT_EQ(b, "old content");
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveMd2Refused, ::testing::ValuesIn(kMd2RefusedRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SaveMd2, EmptyListCreatesNoFile) {
  T3dModels none;
  const std::string file = MakeTempDir("empty") + "/e.md2";
  EXPECT_FALSE(OpglModelLoadMd2er->SaveToFile(file, none, OneMaterial("M")));
  EXPECT_FALSE(FileExists(file));
}

// The largest mesh the format can index: the last face refers to vertex 65535, the highest value
// of 16 bits.
TEST(SaveMd2, Vertices65536AreWritten) {
  T3dModels models{Strip("Big", 65536, 0, 0)};
  const std::string file = MakeTempDir("limit") + "/big.md2";
  ASSERT_TRUE(OpglModelLoadMd2er->SaveToFile(file, models, OneMaterial("M")));
  T3dModels back;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadMd2er->LoadFromFile(file, back, materials));
  EXPECT_EQ(back[0].Faces.back().V3, 65535u);
}

// A vertex that is not a finite number has no place among the frame's bytes: the save is refused with
// the model and the vertex named, rather than written at the box's corner.
TEST(SaveMd2, VertexThatIsNotAFiniteNumberIsRefused) {
  T3dModels models{Strip("NaN", 5, 0, 0)};
  models[0].Vertices[1].Y = std::nanf("");
  // A second bad vertex, of another kind, further on. The note must name the first one found, and
  // it counts from one, so index 1 is reported as vertex 2.
  models[0].Vertices[3].X = std::numeric_limits<float>::infinity();
  TUiScope ui;
  const std::string file = MakeTempDir("nan") + "/nan.md2";
  ClearSaveFailureNote();
  EXPECT_FALSE(OpglModelLoadMd2er->SaveToFile(file, models, OneMaterial("M")));
  EXPECT_EQ(SaveFailureNote(), "model \"NaN\" has a vertex that is not a finite number (vertex 2)");
  // The reason goes into the note alone; the save itself shows no message to the user.
  EXPECT_TRUE(ui.Notices().empty());
  EXPECT_FALSE(FileExists(file));
}

// assimp reads what we write: one mesh with our faces, in our box.
TEST(SaveMd2, AssimpReadsTheWrittenFile) {
  ASSERT_TRUE(FileExists(kAssimpTool)) << kAssimpTool << " is missing: run scripts/install-deps";
  T3dModels models{Strip("A", 10, -3, 0), Strip("B", 6, 20, 0)};
  for (T3DModel& m : models) {
    for (std::size_t v = 0; v < m.Vertices.size(); ++v)
      m.TextureCoords.push_back(TTextureST{{{static_cast<float>(v) / 10, 0.5f}}});
    m.TextureCoordNum = static_cast<uint32_t>(m.TextureCoords.size());
    for (TTriangle& f : m.Faces) f.T1 = f.V1, f.T2 = f.V2, f.T3 = f.V3;
  }
  const std::string file = MakeTempDir("assimp") + "/scene.md2";
  ASSERT_TRUE(OpglModelLoadMd2er->SaveToFile(file, models, OneMaterial("M")));
  const std::string report = RunAssimpInfo(file);
  const TAssimpInfo got = ParseAssimpInfo(report);
  EXPECT_EQ(got.Meshes, 1u) << report;
  EXPECT_EQ(got.Faces, 8u + 4u) << report;
  float b[6];
  OpglModelManager->GetModelsMinMax(models, b[0], b[1], b[2], b[3], b[4], b[5]);
  for (int k = 0; k < 3; ++k) {
    // assimp sees the packed vertices, so the box may be off by half a step. On x it runs from -3
    // to 25, which allows 28 / 255 / 2, about 0.055.
    const float tolerance = (b[k + 3] - b[k]) / 255 / 2 + 1e-4f;
    EXPECT_NEAR(got.Box.Min[k], b[k], tolerance) << "min " << k << "\n" << report;
    EXPECT_NEAR(got.Box.Max[k], b[k + 3], tolerance) << "max " << k << "\n" << report;
  }
}

// ---- skins: pictures go through the texture service, which needs a GL context ----
namespace {

class Md2Skins : public TGlFixture {
 protected:
  // The base class must set up first, since the textures need its context. The count taken
  // afterwards marks which list entries belong to the test.
  void SetUp() override {
    TGlFixture::SetUp();
    FTextures = OpglTextureManager->Count();
  }
  // Deletes from the end of the list down to the count noted in SetUp, so entries that were there
  // before keep their positions. This has to come before the base class's TearDown, while the
  // context still exists, and is skipped when none was created.
  void TearDown() override {
    // The textures a test made go with its context.
    if (Context() != nullptr)
      while (OpglTextureManager->Count() > FTextures) OpglTextureManager->Delete(OpglTextureManager->Count() - 1);
    TGlFixture::TearDown();
  }

  // The texture list entry of a material's texture; nullptr when it has none.
  static pGLTexture TextureOf(const TGLMaterial& aMaterial) {
    // Zero means the material has no texture and is not looked up. The list position can differ
    // from the texture's number, hence the search.
    const int32_t k = aMaterial.mtTexture == 0 ? -1 : OpglTextureManager->IndexOf(aMaterial.mtTexture);
    return k < 0 ? nullptr : OpglTextureManager->GetTexture(k);
  }

  int32_t FTextures = 0;
};

// As the reader names files: absolute and normalised, links not resolved.
std::string FixtureDir() { return std::filesystem::absolute(FixtureRoot() + "/md2/").lexically_normal().string(); }

}  // namespace

// The skins name "players/crate/wood.pcx" and "players/crate/metal.pcx": the pictures are taken from the
// model's folder, not from the current folder, each for its own material.
TEST_F(Md2Skins, FixtureSkinsLoadFromTheModelsFolder) {
  // Run from the fixture folder, the test would pass even for a reader that looks in the current
  // folder, so that case is ruled out first.
  ASSERT_NE(std::filesystem::current_path().string() + "/", FixtureDir());
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadMd2er->LoadFromFile(FixtureDir() + "crate.md2", models, materials));
  ASSERT_EQ(materials.size(), 2u);
  const pGLTexture wood = TextureOf(materials[0]);
  const pGLTexture metal = TextureOf(materials[1]);
  ASSERT_NE(wood, nullptr);
  ASSERT_NE(metal, nullptr);
  // The folders in the skin's name are dropped and its last part is looked for beside the model.
  EXPECT_EQ(wood->ImageFn, FixtureDir() + "wood.pcx");
  // The two pictures are 16 x 8 and 8 x 16, so swapped materials or swapped width and height would
  // show.
  EXPECT_EQ(wood->TxtWidth, 16);
  EXPECT_EQ(wood->TxtHeight, 8);
  EXPECT_EQ(metal->ImageFn, FixtureDir() + "metal.pcx");
  EXPECT_EQ(metal->TxtWidth, 8);
  EXPECT_EQ(metal->TxtHeight, 16);
  T3dModels pyramid;
  TGLMaterials pyramidMaterials;
  ASSERT_TRUE(OpglModelLoadMd2er->LoadFromFile(FixtureDir() + "pyr.md2", pyramid, pyramidMaterials));
  const pGLTexture skin = TextureOf(pyramidMaterials[0]);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->ImageFn, FixtureDir() + "skin.pcx");
}

TEST_F(Md2Skins, SkinNameFoundWithoutRegardToCaseAndMissingPictureLeavesNoTexture) {
  const std::string dir = MakeTempDir("case") + "/";
  // The picture exists under its upper-case name alone, so on a file system that tells case apart
  // an exact lookup would miss it.
  std::filesystem::copy_file(FixtureDir() + "skin.pcx", dir + "SKIN.PCX");
  std::filesystem::copy_file(FixtureDir() + "pyr.md2", dir + "pyr.md2");
  // The crate is copied without its pictures. Its load must still succeed and give both materials,
  // just without a texture.
  std::filesystem::copy_file(FixtureDir() + "crate.md2", dir + "crate.md2");
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoadMd2er->LoadFromFile(dir + "pyr.md2", models, materials));
  const pGLTexture skin = TextureOf(materials[0]);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->ImageFn, dir + "SKIN.PCX");
  ASSERT_TRUE(OpglModelLoadMd2er->LoadFromFile(dir + "crate.md2", models, materials));
  // One material from the first file and two from the second, as both loads go into the same
  // lists.
  ASSERT_EQ(materials.size(), 3u);
  EXPECT_EQ(materials[1].mtTexture, 0u);
  EXPECT_EQ(materials[2].mtTexture, 0u);
}

TEST_F(Md2Skins, FailedReadLoadsNoPicture) {
  const std::string dir = MakeTempDir("failed") + "/";
  // The picture lies where the reader would find it, so a reader that loaded skins before it had
  // checked the triangles would add a texture here.
  std::filesystem::copy_file(FixtureDir() + "skin.pcx", dir + "skin.pcx");
  TMd2File f = Sample(false);
  // The bad index is in the second triangle, so the header, the skin name and the first triangle
  // are all valid before the error is met.
  f.Triangles[1][0] = 9;  // beyond the vertices
  std::ofstream(dir + "bad.md2", std::ios::binary) << Build(f);
  T3dModels models;
  TGLMaterials materials;
  EXPECT_FALSE(OpglModelLoadMd2er->LoadFromFile(dir + "bad.md2", models, materials));
  EXPECT_EQ(OpglTextureManager->Count(), FTextures);
}

// The writer names each used texture's picture as a skin and saves the picture beside the file; the file
// then reads back with that skin, and assimp finds the same skin name.
TEST_F(Md2Skins, WrittenSkinIsSavedBesideTheFileAndReadBack) {
  uint32_t texture = 0;
  ASSERT_TRUE(OpglTextureManager->Add(FixtureDir() + "wood.pcx", texture));
  // The first strip uses the textured material, number 1, and the second the plain one, so the
  // writer meets both kinds in one file.
  T3dModels models{Strip("A", 4, 0, 1), Strip("B", 3, 10, 0)};
  for (T3DModel& m : models) {
    m.TextureCoords.assign(m.Vertices.size(), TTextureST{{{0.25f, 0.5f}}});
    m.TextureCoordNum = static_cast<uint32_t>(m.TextureCoords.size());
  }
  TGLMaterials materials = OneMaterial("Plain");
  materials.push_back(materials[0]);
  materials[1].mtName = "Wood";
  materials[1].mtTexture = texture;
  const std::string dir = MakeTempDir("skinout") + "/";
  ASSERT_TRUE(OpglModelLoadMd2er->SaveToFile(dir + "boat.md2", models, materials));
  TMd2Bytes b;
  ASSERT_TRUE(ReadWholeFile(dir + "boat.md2", b));
  ASSERT_EQ(GetU32(b, hNumSkins), 1u);  // the plain material has no picture
  // Named after the file and the material, not the picture's own name: no other save writes it.
  EXPECT_EQ(b.substr(GetU32(b, hOfsSkins), 14), std::string("boat_Wood.bmp") + '\0');
  ASSERT_TRUE(FileExists(dir + "boat_Wood.bmp"));

  T3dModels back;
  TGLMaterials backMaterials;
  ASSERT_TRUE(OpglModelLoadMd2er->LoadFromFile(dir + "boat.md2", back, backMaterials));
  // Materials come back from skins, so the plain one is lost in the file and a single material
  // remains.
  ASSERT_EQ(backMaterials.size(), 1u);
  const pGLTexture skin = TextureOf(backMaterials[0]);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->ImageFn, dir + "boat_Wood.bmp");
  EXPECT_EQ(skin->TxtWidth, 16);
  EXPECT_EQ(skin->TxtHeight, 8);
  // 0.25 * 300 is exactly 75 pixels and 0.5 is 150, so these values lose nothing on their way
  // through the file.
  EXPECT_FLOAT_EQ(back[0].TextureCoords[0].tS, 75.0f / 300);
  EXPECT_FLOAT_EQ(back[0].TextureCoords[0].tT, 0.5f);

  ASSERT_TRUE(FileExists(kAssimpTool)) << kAssimpTool << " is missing: run scripts/install-deps";
  const std::string report = RunAssimpInfo(dir + "boat.md2");
  EXPECT_NE(report.find("'boat_Wood.bmp'"), std::string::npos) << report;
  EXPECT_EQ(ParseAssimpInfo(report).Faces, 3u) << report;
}

namespace {

// Two strips with texture coordinates on a material whose picture is wood.pcx: a save writes one skin.
struct TSkinnedModels {
  T3dModels Models{Strip("A", 4, 0, 0), Strip("B", 3, 10, 0)};
  TGLMaterials Materials = OneMaterial("Wood");
  // The models and materials are already filled by their initialisers when this body runs.
  // aTexture must come from the texture manager, which goes on holding the picture.
  explicit TSkinnedModels(uint32_t aTexture) {
    for (T3DModel& m : Models) {
      m.TextureCoords.assign(m.Vertices.size(), TTextureST{{{0.25f, 0.5f}}});
      m.TextureCoordNum = static_cast<uint32_t>(m.TextureCoords.size());
    }
    Materials[0].mtTexture = aTexture;
  }
};

}  // namespace

// The model file is the save's own: a folder the save cannot write is told by its name, not by a skin's
// written beside it, and nothing is left there.
TEST_F(Md2Skins, FolderThatCannotBeWrittenIsNamedByTheModel) {
  uint32_t texture = 0;
  ASSERT_TRUE(OpglTextureManager->Add(FixtureDir() + "wood.pcx", texture));
  TSkinnedModels s(texture);
  const std::string dir = MakeTempDir("skinfolder");
  // The first save, into a folder that exists, shows that these models and their skin can be
  // written, so the refusal below is due to the folder alone.
  ASSERT_TRUE(OpglModelLoadMd2er->SaveToFile(dir + "/boat.md2", s.Models, s.Materials));
  ASSERT_TRUE(FileExists(dir + "/boat_Wood.bmp"));
  ClearSaveFailureNote();
  EXPECT_FALSE(OpglModelLoadMd2er->SaveToFile(dir + "/no/such/boat.md2", s.Models, s.Materials));
  // The closing quote is part of the search, so the note must quote a path that ends in the
  // model's file name.
  EXPECT_NE(SaveFailureNote().find("/no/such/boat.md2\""), std::string::npos) << SaveFailureNote();
  EXPECT_EQ(SaveFailureNote().find("boat_Wood"), std::string::npos) << SaveFailureNote();
  // Not even the missing folders may be created by the failed save.
  EXPECT_FALSE(std::filesystem::exists(dir + "/no"));
}
