// Text model files in UTF-16 or UTF-32 with their byte-order mark, or in UTF-8 with one, read as the
// same files in plain UTF-8 do, and UTF-16 without a mark is told by its first bytes; a text that is
// not what its mark says, or holds a NUL or a mark inside it, is refused with a reason and an offset. A
// text STL is never read as binary, and a binary STL whose header happens to start with a mark stays
// binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/FixtureRoot.h"
#include "common/TestEnv.h"
#include "modelio/ModelFileSupport.h"
#include "modelio/ModelTestSupport.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/OpglModelLoadOBJA.h"
#include "platform/SysUtils.h"

namespace {

const std::string kFixtures = FixtureRoot() + "/";

struct TScene {
  bool Ok = false;
  std::string Reason;
  T3dModels Models;
  TGLMaterials Materials;
};

TScene LoadScene(const std::string& aPath) {
  TScene s;
  TUiScope ui;  // a reader's notices must not block
  s.Ok = OpglModelLoader->LoadFromFile(aPath, s.Models, s.Materials);
  s.Reason = OpglModelLoader->LastError();
  return s;
}

bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

bool SamePoint(const T3dPoint& a, const T3dPoint& b) {
  return SameBits(a.X, b.X) && SameBits(a.Y, b.Y) && SameBits(a.Z, b.Z);
}

// Whether two reads brought the same geometry and materials (model names come from the file's name
// for some formats, so they are left out).
testing::AssertionResult SameScene(const TScene& a, const TScene& b) {
  if (a.Models.size() != b.Models.size())
    return testing::AssertionFailure() << a.Models.size() << " models against " << b.Models.size();
  for (std::size_t i = 0; i < a.Models.size(); ++i) {
    const T3DModel& x = a.Models[i];
    const T3DModel& y = b.Models[i];
    if (x.Vertices.size() != y.Vertices.size() || x.Faces.size() != y.Faces.size() ||
        x.Normals.size() != y.Normals.size() || x.TextureCoords.size() != y.TextureCoords.size())
      return testing::AssertionFailure() << "model " << i << " has other counts: " << y.Vertices.size()
                                         << " vertices and " << y.Faces.size() << " faces against " << x.Vertices.size()
                                         << " and " << x.Faces.size();
    for (std::size_t k = 0; k < x.Vertices.size(); ++k)
      if (!SamePoint(x.Vertices[k], y.Vertices[k])) return testing::AssertionFailure() << "vertex " << k << " differs";
    for (std::size_t k = 0; k < x.Normals.size(); ++k)
      if (!SamePoint(x.Normals[k], y.Normals[k])) return testing::AssertionFailure() << "normal " << k << " differs";
    for (std::size_t k = 0; k < x.Faces.size(); ++k)
      if (!std::equal(x.Faces[k].VertexIDs, x.Faces[k].VertexIDs + 3, y.Faces[k].VertexIDs) ||
          x.Faces[k].MatID != y.Faces[k].MatID)
        return testing::AssertionFailure() << "face " << k << " differs";
  }
  if (a.Materials.size() != b.Materials.size())
    return testing::AssertionFailure() << a.Materials.size() << " materials against " << b.Materials.size();
  for (std::size_t i = 0; i < a.Materials.size(); ++i)
    if (a.Materials[i].mtName.str() != b.Materials[i].mtName.str() ||
        !SameBits(a.Materials[i].mtDiffuse[0], b.Materials[i].mtDiffuse[0]) ||
        !SameBits(a.Materials[i].mtAmbient[2], b.Materials[i].mtAmbient[2]))
      return testing::AssertionFailure() << "material " << i << " (" << a.Materials[i].mtName.str() << ") differs";
  return testing::AssertionSuccess();
}

// ---- the same models in every encoding ----

struct TTextModel {
  const char* Name;
  const char* Plain;    // under tests/fixtures
  const char* Encoded;  // under tests/fixtures/encodings, "%s" standing for the encoding
};
void PrintTo(const TTextModel& r, std::ostream* os) { *os << r.Name; }

constexpr TTextModel kTextModels[] = {
    {"Obj", "obj/box-assimp.obj", "box-%s.obj"},       {"Smf", "smf/tetra.smf", "tetra-%s.smf"},
    {"AsciiStl", "stl/cube-ascii.stl", "cube-%s.stl"}, {"Cpp", "cpp/cube.cpp", "cube-%s.cpp"},
    {"Csv", "encodings/points.csv", "points-%s.csv"},
};
constexpr const char* kEncodings[] = {"utf8bom", "utf16le", "utf16be", "utf32le", "utf32be"};

class EncodedTextModel : public testing::TestWithParam<std::tuple<TTextModel, const char*>> {};

TEST_P(EncodedTextModel, ReadsAsItsPlainText) {
  const auto& [model, encoding] = GetParam();
  std::string encoded = model.Encoded;
  encoded.replace(encoded.find("%s"), 2, encoding);
  const TScene plain = LoadScene(kFixtures + model.Plain);
  ASSERT_TRUE(plain.Ok) << plain.Reason;
  const TScene got = LoadScene(kFixtures + "encodings/" + encoded);
  ASSERT_TRUE(got.Ok) << encoded << ": " << got.Reason;
  EXPECT_TRUE(SameScene(plain, got)) << encoded;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EncodedTextModel,
                         testing::Combine(testing::ValuesIn(kTextModels), testing::ValuesIn(kEncodings)),
                         [](const auto& i) {
                           return std::string(std::get<0>(i.param).Name) + "_" + std::get<1>(i.param);
                         });

// The box in UTF-16 names its material file, in UTF-16 as well: the OBJ's materials come from it.
TEST(EncodedTextModel, ObjTakesTheColoursOfItsEncodedMaterialFile) {
  const TScene got = LoadScene(kFixtures + "encodings/box-utf16be.obj");
  ASSERT_TRUE(got.Ok) << got.Reason;
  ASSERT_EQ(got.Materials.size(), 3u);
  EXPECT_EQ(got.Materials[2].mtName.str(), "Clay_1");
  EXPECT_FLOAT_EQ(got.Materials[2].mtDiffuse[1], 0.400000006f);
  for (const T3DModel& m : got.Models) EXPECT_GT(m.Faces.size(), 0u);
}

// A UTF-8 mark right before the first keyword: the keyword is still read.
struct TMarkedText {
  const char* Name;
  const char* Ext;
  const char* Text;
};
void PrintTo(const TMarkedText& r, std::ostream* os) { *os << r.Name; }

class Utf8MarkBeforeTheFirstKeyword : public testing::TestWithParam<TMarkedText> {};

TEST_P(Utf8MarkBeforeTheFirstKeyword, ReadsAsWithoutIt) {
  const TMarkedText& row = GetParam();
  const std::string dir = MakeTempDir("utf8mark") + "/";
  std::ofstream(dir + "plain" + row.Ext, std::ios::binary) << row.Text;
  std::ofstream(dir + "marked" + row.Ext, std::ios::binary) << "\xEF\xBB\xBF" << row.Text;
  const TScene plain = LoadScene(dir + "plain" + row.Ext);
  ASSERT_TRUE(plain.Ok) << plain.Reason;
  const TScene marked = LoadScene(dir + "marked" + row.Ext);
  ASSERT_TRUE(marked.Ok) << marked.Reason;
  EXPECT_TRUE(SameScene(plain, marked));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Utf8MarkBeforeTheFirstKeyword,
    testing::Values(TMarkedText{"Obj", ".obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\n"},
                    TMarkedText{"Smf", ".smf", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
                    TMarkedText{"Csv", ".csv", "v,1,2,3\nv,4,5,6\n"},
                    TMarkedText{"AsciiStl", ".stl",
                                "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                                "endloop\nendfacet\nendsolid s\n"}),
    [](const auto& i) { return std::string(i.param.Name); });

// ---- binary STL whose header starts with a byte-order mark ----

class MarkedBinaryStl : public testing::TestWithParam<const char*> {};

TEST_P(MarkedBinaryStl, StaysBinary) {
  const std::string file = kFixtures + "encodings/binary-" + GetParam() + ".stl";
  EXPECT_FALSE(OpglModelLoader->IsAscii_STL(file));
  const TScene plain = LoadScene(kFixtures + "stl/cube-binary.stl");
  ASSERT_TRUE(plain.Ok) << plain.Reason;
  const TScene got = LoadScene(file);
  ASSERT_TRUE(got.Ok) << got.Reason;
  EXPECT_TRUE(SameScene(plain, got));
}

INSTANTIATE_TEST_SUITE_P(Marks, MarkedBinaryStl, testing::Values("ff-fe", "fe-ff", "ff-fe-00-00", "ef-bb-bf"),
                         [](const auto& i) {
                           std::string s = i.param;
                           std::replace(s.begin(), s.end(), '-', '_');
                           return s;
                         });

// An ASCII STL in UTF-16 whose first 64 KB, which tell ASCII from binary, end inside a character of four
// bytes: that start is looked at as text all the same.
TEST(EncodedTextModel, AsciiStlWhoseStartEndsInsideACharacter) {
  const std::string facet =
      "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n";
  std::string text = facet + "color " + std::string(32766 - facet.size() - 6, 'x');
  std::string utf16 = "\xFF\xFE";
  for (char c : text) utf16 += std::string(1, c) + '\0';
  ASSERT_EQ(utf16.size(), 65534u);
  utf16 += std::string("\x3D\xD8\x00\xDE", 4);
  for (char c : std::string("\nendsolid s\n")) utf16 += std::string(1, c) + '\0';
  const std::string file = WriteTempFile("stlhead", "cut.stl", utf16);
  EXPECT_TRUE(OpglModelLoader->IsAscii_STL(file));
  const TScene got = LoadScene(file);
  ASSERT_TRUE(got.Ok) << got.Reason;
  ASSERT_EQ(got.Models.size(), 1u);
  EXPECT_EQ(got.Models[0].Faces.size(), 1u);
}

// ---- texts that are not what their mark says ----

// aText (ASCII) as UTF-16 of the given byte order, with its mark.
std::string Utf16(const std::string& aText, bool aBigEndian) {
  std::string out = aBigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : aText) {
    out += aBigEndian ? '\0' : c;
    out += aBigEndian ? c : '\0';
  }
  return out;
}

std::string Utf32LE(const std::string& aText) {
  std::string out("\xFF\xFE\0\0", 4);
  for (char c : aText) out += std::string(1, c) + std::string(3, '\0');
  return out;
}

struct TBadText {
  const char* Name;
  const char* Ext;
  std::string Bytes;
  const char* Reason;  // a part of the reason
};
void PrintTo(const TBadText& r, std::ostream* os) { *os << r.Name; }

std::vector<TBadText> BadTexts() {
  const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  const std::string smf = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  const std::string stl =
      "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
      "endsolid s\n";
  const std::string csv = "v,1,2,3\n";
  const std::string cpp =
      "static GLint face_indicies[1][9] = {\n{0,1,2 ,0,0,0 ,0,0,0 }\n};\nstatic GLfloat vertices [3][3] = {\n"
      "{0.f,0.f,0.f},{1.f,0.f,0.f},{0.f,1.f,0.f}\n};\n";
  // A low surrogate with no high one before it, in the middle of the second line.
  const auto loneSurrogate = [](std::string s) { return s.insert(20, "\xDC\x01"); };
  // A UTF-32 value beyond the last character, U+10FFFF.
  const auto beyond = [](std::string s) { return s.insert(40, std::string("\x00\x00\x11\x00", 4)); };
  const char* cut = "it ends inside a character";
  const char* notChar = "are no UTF-16BE character";
  return {
      {"ObjUtf16LECut", ".obj", Utf16(obj, false) + "\n", cut},
      {"ObjUtf16BELoneSurrogate", ".obj", loneSurrogate(Utf16(obj, true)), notChar},
      {"ObjUtf32LEBeyondUnicode", ".obj", beyond(Utf32LE(obj)), "are no UTF-32LE character"},
      {"SmfUtf16LECut", ".smf", Utf16(smf, false) + "\n", cut},
      {"SmfUtf16BELoneSurrogate", ".smf", loneSurrogate(Utf16(smf, true)), notChar},
      {"CsvUtf16LECut", ".csv", Utf16(csv, false) + "\n", cut},
      {"CppUtf16BELoneSurrogate", ".cpp", loneSurrogate(Utf16(cpp, true)), notChar},
      // Its mark says text: it is refused as a text, not read as a binary STL.
      {"StlUtf16BELoneSurrogate", ".stl", loneSurrogate(Utf16(stl, true)), "at offset 20 are no UTF-16BE character"},
      // Its start is ASCII STL, its end is cut.
      {"StlUtf16LECut", ".stl", Utf16(stl, false) + "\n", cut},
  };
}

class BadlyEncodedText : public testing::TestWithParam<TBadText> {};

TEST_P(BadlyEncodedText, IsRefusedWithAReasonAndTheSceneStaysAsItWas) {
  const TBadText& row = GetParam();
  const std::string file = WriteTempFile("badtext", std::string("bad") + row.Ext, row.Bytes);
  TKeepScene scene;
  TUiScope ui;
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(file, scene.Models, scene.Materials));
  EXPECT_NE(OpglModelLoader->LastError().find(row.Reason), std::string::npos) << OpglModelLoader->LastError();
  EXPECT_FALSE(OpglModelLoader->LastError().empty());
  EXPECT_TRUE(scene.Untouched());
  EXPECT_TRUE(scene.Selected()) << "a failed load keeps the marks";
  // A text is refused as the text it claims to be, never read as a binary STL.
  EXPECT_EQ(OpglModelLoader->LastError().find("binary"), std::string::npos) << OpglModelLoader->LastError();
}

INSTANTIATE_TEST_SUITE_P(Rows, BadlyEncodedText, testing::ValuesIn(BadTexts()),
                         [](const auto& i) { return std::string(i.param.Name); });

// An MTL file that is not what its mark says never costs the model: it opens, and the reason is said.
TEST(BadlyEncodedText, MaterialFileIsLeftOutAndSaid) {
  const std::string dir = MakeTempDir("badmtl") + "/";
  std::ofstream(dir + "m.mtl", std::ios::binary) << Utf16("newmtl Red\nKd 1 0 0\n", true) + "!";
  std::ofstream(dir + "m.obj", std::ios::binary) << "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Red\nf 1 2 3\n";
  TKeepScene scene;
  EXPECT_TRUE(OpglModelLoader->LoadFromFile(dir + "m.obj", scene.Models, scene.Materials))
      << OpglModelLoader->LastError();
  EXPECT_NE(OpglModelLoader->LastWarning().find("its material file m.mtl cannot be read: "), std::string::npos)
      << OpglModelLoader->LastWarning();
  EXPECT_NE(OpglModelLoader->LastWarning().find(" ends inside a character"), std::string::npos)
      << OpglModelLoader->LastWarning();
  EXPECT_EQ(scene.Models.size(), 2u);
}

// ---- the decoder ----

TEST(TextDecoder, EveryMarkIsToldAndPlainTextHasNone) {
  struct {
    std::string Head;
    TTextEncoding Encoding;
    std::size_t Mark;
  } const rows[] = {{"v 1", TTextEncoding::kPlain, 0},
                    {"\xEF\xBB\xBFv", TTextEncoding::kUtf8, 3},
                    {"\xFF\xFEv", TTextEncoding::kUtf16LE, 2},
                    {"\xFE\xFF", TTextEncoding::kUtf16BE, 2},
                    {std::string("\xFF\xFE\0\0", 4), TTextEncoding::kUtf32LE, 4},
                    {std::string("\0\0\xFE\xFF", 4), TTextEncoding::kUtf32BE, 4},
                    {std::string("\xFF\xFE\0", 3), TTextEncoding::kUtf16LE, 2},
                    {"\xFF", TTextEncoding::kPlain, 0},
                    {"", TTextEncoding::kPlain, 0}};
  for (const auto& r : rows) {
    std::size_t mark = 99;
    EXPECT_EQ(TextEncodingOf(r.Head, mark), r.Encoding) << r.Head;
    EXPECT_EQ(mark, r.Mark) << r.Head;
  }
}

// Given a byte at a time, every character is finished by the pieces after it.
TEST(TextDecoder, PiecesCutAnywhereGiveTheWholeText) {
  // "g Gr" U+00FC "n " U+1F600 (a surrogate pair in UTF-16) "\n"
  const std::string utf8 = "g Gr\xC3\xBCn \xF0\x9F\x98\x80\n";
  const std::string le = std::string("g\0 \0G\0r\0\xFC\0n\0 \0\x3D\xD8\x00\xDE\n\0", 20);
  const std::string be = std::string("\0g\0 \0G\0r\0\xFC\0n\0 \xD8\x3D\xDE\x00\0\n", 20);
  const std::string le32 =
      std::string("g\0\0\0 \0\0\0G\0\0\0r\0\0\0\xFC\0\0\0n\0\0\0 \0\0\0\x00\xF6\x01\0\n\0\0\0", 36);
  for (const auto& [encoding, bytes] : {std::pair{TTextEncoding::kUtf16LE, le}, std::pair{TTextEncoding::kUtf16BE, be},
                                        std::pair{TTextEncoding::kUtf32LE, le32}}) {
    TTextDecoder whole(encoding);
    std::string all;
    ASSERT_TRUE(whole.Decode(bytes, all, true)) << whole.Fault();
    EXPECT_EQ(all, utf8);
    TTextDecoder pieces(encoding);
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      ASSERT_TRUE(pieces.Decode(bytes.substr(i, 1), out, i + 1 == bytes.size())) << pieces.Fault();
    EXPECT_EQ(out, utf8);
  }
}

// The offset a fault names counts the file's bytes, the mark and the earlier pieces included.
TEST(TextDecoder, FaultNamesTheOffsetInTheFile) {
  std::string text = Utf16("v 1 2 3\n", true) + std::string("\xDC\x00", 2);
  std::string fault;
  EXPECT_FALSE(TryDecodeModelText(text, false, fault));
  EXPECT_NE(fault.find("at offset 18 "), std::string::npos) << fault;
  // The start of a file may end inside a character, when asked.
  std::string head = Utf16("v 1", false) + "v";
  EXPECT_TRUE(TryDecodeModelText(head, true, fault));
  EXPECT_EQ(head, "v 1");
}

// A UTF-16 OBJ larger than the reader's blocks of 4 MB, with a character of four bytes in every group
// name, reads as its UTF-8 text does; one of them straddles the end of the first block.
TEST(EncodedTextModel, ObjLargerThanOneBlock) {
  std::string utf8, utf16 = "\xFF\xFE";
  const auto add = [&](const std::string& aAscii) {
    utf8 += aAscii;
    for (char c : aAscii) utf16 += std::string(1, c) + '\0';
  };
  const auto group = [&](int g) {
    add("g part");
    utf8 += "\xF0\x9F\x98\x80";
    utf16 += std::string("\x3D\xD8\x00\xDE", 4);
    add(std::to_string(g) + "\n");
    for (int i = 0; i < 5000; ++i)
      add("v " + std::to_string(static_cast<float>(g * 5000 + i) * 0.001f) + " " + std::to_string(i % 17) + " -0.25\n");
    for (int i = 1; i + 2 <= 5000; i += 3)
      add("f -" + std::to_string(i) + " -" + std::to_string(i + 1) + " -" + std::to_string(i + 2) + "\n");
  };
  constexpr std::size_t kBlock = std::size_t{4} << 20;
  int groups = 0;
  while (utf16.size() < kBlock - 300000) group(groups++);
  // A comment that puts the next group's four-byte character at the last two bytes of the first block.
  add("#" + std::string((kBlock - utf16.size() - 12) / 2 - 2, ' ') + "\n");
  ASSERT_EQ(utf16.size() + 12, kBlock);
  for (int g = 0; g < 8; ++g) group(groups++);
  const std::string dir = MakeTempDir("bigobj") + "/";
  std::ofstream(dir + "plain.obj", std::ios::binary) << utf8;
  std::ofstream(dir + "wide.obj", std::ios::binary) << utf16;
  const TScene plain = LoadScene(dir + "plain.obj");
  ASSERT_TRUE(plain.Ok) << plain.Reason;
  const TScene wide = LoadScene(dir + "wide.obj");
  ASSERT_TRUE(wide.Ok) << wide.Reason;
  EXPECT_TRUE(SameScene(plain, wide));
  ASSERT_EQ(wide.Models.size(), static_cast<std::size_t>(groups));
  for (int g = 0; g < groups; ++g) EXPECT_EQ(wide.Models[g].Name, "part\xF0\x9F\x98\x80" + std::to_string(g));
}

// ---- a mark says text: never read as a binary STL ----

// aCount facets of an ASCII STL.
std::string Facets(int aCount) {
  std::string s = "solid twelve\n";
  for (int i = 1; i <= aCount; ++i) {
    const std::string x = std::to_string(i);
    s += "facet normal 1 0 0\n outer loop\n  vertex " + x + " 0 0\n  vertex " + x + " 1 0\n  vertex " + x +
         " 0 1\n endloop\nendfacet\n";
  }
  return s + "endsolid twelve\n";
}

std::string TwelveFacets() { return Facets(12); }

struct TMarkedStl {
  const char* Name;
  std::string Bytes;
  const char* Reason;  // all of it
};
void PrintTo(const TMarkedStl& r, std::ostream* os) { *os << r.Name; }

std::vector<TMarkedStl> MarkedStls() {
  const std::string le32 = Utf32LE(TwelveFacets());
  const auto at = [](std::string s, std::size_t aOffset, const std::string& aBytes) {
    return s.replace(aOffset, aBytes.size(), aBytes);
  };
  // Characters of 4 bytes: the 100th is at offset 4 + 400.
  return {
      {"Utf32LEBeyondUnicode", at(le32, 404, std::string("\x00\x00\x11\x00", 4)),
       "it is UTF-32LE text by its byte-order mark, but the bytes at offset 404 are no UTF-32LE character"},
      {"Utf32LESurrogate", at(le32, 404, std::string("\x00\xD8\x00\x00", 4)),
       "it is UTF-32LE text by its byte-order mark, but the bytes at offset 404 are no UTF-32LE character"},
      {"Utf16LELoneSurrogate", at(Utf16(TwelveFacets(), false), 202, std::string("\x00\xDC", 2)),
       "it is UTF-16LE text by its byte-order mark, but the bytes at offset 202 are no UTF-16LE character"},
      // A mark and nothing else: an empty text, whatever its 4 bytes would count as a binary header.
      {"Utf16LEMarkAlone", "\xFF\xFE", "no faces were found in it: it is an empty text"},
      {"Utf16BEMarkAlone", "\xFE\xFF", "no faces were found in it: it is an empty text"},
      {"Utf32LEMarkAlone", std::string("\xFF\xFE\0\0", 4), "no faces were found in it: it is an empty text"},
      {"Utf8MarkAlone", "\xEF\xBB\xBF", "no faces were found in it: it is an empty text"},
      {"Utf16LEMarkAndLineEnds", Utf16("\r\n\r\n", false), "no faces were found in it: it is an empty text"},
  };
}

class MarkedStlText : public testing::TestWithParam<TMarkedStl> {};

// A marked STL is told as a text and refused with the reason a text's fault gives, the scene untouched.
void ExpectRefusedAsAText(const TMarkedStl& row, const char* aFolder) {
  const std::string file = WriteTempFile(aFolder, "m.stl", row.Bytes);
  EXPECT_TRUE(OpglModelLoader->IsAscii_STL(file));
  TKeepScene scene;
  TUiScope ui;
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(file, scene.Models, scene.Materials));
  EXPECT_EQ(OpglModelLoader->LastError(), row.Reason);
  EXPECT_TRUE(scene.Untouched());
}

TEST_P(MarkedStlText, IsRefusedAsAText) { ExpectRefusedAsAText(GetParam(), "markedstl"); }

INSTANTIATE_TEST_SUITE_P(Rows, MarkedStlText, testing::ValuesIn(MarkedStls()),
                         [](const auto& i) { return std::string(i.param.Name); });

// A binary STL whose header starts with a mark and whose size holds the records of its count stays
// binary even when the header after the mark is text of that encoding, bytes after the last record too.
TEST(MarkedBinaryStl, TextHeaderOfTheExactSizeStaysBinary) {
  std::string bytes = ReadFile(kFixtures + "stl/cube-binary.stl");
  const std::string header = Utf16("made by a tool", false);
  bytes.replace(0, header.size(), header);
  const std::string binary = WriteTempFile("markedbin", "b.stl", bytes);
  EXPECT_FALSE(OpglModelLoader->IsAscii_STL(binary));
  const TScene got = LoadScene(binary);
  ASSERT_TRUE(got.Ok) << got.Reason;
  EXPECT_TRUE(SameScene(LoadScene(kFixtures + "stl/cube-binary.stl"), got));
  EXPECT_FALSE(OpglModelLoader->IsAscii_STL(WriteTempFile("markedbin", "t.stl", bytes + '\0')));
}

// ---- a mark says text, however its size fits a binary count ----

// Whether a file of aBytes holds the records of the count its bytes 80 to 83 give, as a binary STL does.
bool FitsABinaryCount(const std::string& aBytes) {
  uint32_t count = 0;
  std::memcpy(&count, aBytes.data() + 80, 4);
  return count > 0 && count <= (aBytes.size() - 84) / 50;
}

std::vector<TMarkedStl> MarkedStlsFittingACount() {
  // Bytes 80 to 83 are the 20th character, "n", in UTF-32; in UTF-16 the 40th and 41st, "lo", and a
  // NUL in place of the "o" makes the count 108.
  const std::string le32 = Utf32LE(Facets(40)), le16 = Utf16(Facets(40), false);
  const auto at = [](std::string s, std::size_t aOffset, const std::string& aBytes) {
    return s.replace(aOffset, aBytes.size(), aBytes);
  };
  return {
      {"Utf32LEBadCharacterPastTheFirstRecord", at(le32, 404, std::string("\x00\x00\x11\x00", 4)),
       "it is UTF-32LE text by its byte-order mark, but the bytes at offset 404 are no UTF-32LE character"},
      // The text stops in the header, but no binary header is UTF-32 characters.
      {"Utf32LEBadCharacterInTheSolidLine", at(le32, 36, std::string("\x00\x00\x11\x00", 4)),
       "it is UTF-32LE text by its byte-order mark, but the bytes at offset 36 are no UTF-32LE character"},
      // The text stops where a binary's count would, after a facet line.
      {"Utf16LENulWhereACountEnds", at(le16, 82, std::string("\0\0", 2)),
       "it holds a NUL character at offset 82, which no text model holds"},
  };
}

class MarkedStlFittingACount : public testing::TestWithParam<TMarkedStl> {};

TEST_P(MarkedStlFittingACount, IsRefusedAsAText) {
  ASSERT_TRUE(FitsABinaryCount(GetParam().Bytes));
  ExpectRefusedAsAText(GetParam(), "markedfit");
}

INSTANTIATE_TEST_SUITE_P(Rows, MarkedStlFittingACount, testing::ValuesIn(MarkedStlsFittingACount()),
                         [](const auto& i) { return std::string(i.param.Name); });

// A binary header that says "solid" after a mark, in that mark's encoding, stays binary: its text
// stops at the header's padding.
struct TMarkedHeader {
  const char* Name;
  std::string Header;
};
void PrintTo(const TMarkedHeader& r, std::ostream* os) { *os << r.Name; }

class MarkedSolidHeader : public testing::TestWithParam<TMarkedHeader> {};

TEST_P(MarkedSolidHeader, StaysBinary) {
  std::string bytes = ReadFile(kFixtures + "stl/cube-binary.stl");
  bytes.replace(0, GetParam().Header.size(), GetParam().Header);
  ASSERT_TRUE(FitsABinaryCount(bytes));
  const std::string binary = WriteTempFile("markedsolid", "b.stl", bytes);
  EXPECT_FALSE(OpglModelLoader->IsAscii_STL(binary));
  const TScene got = LoadScene(binary);
  ASSERT_TRUE(got.Ok) << got.Reason;
  EXPECT_TRUE(SameScene(LoadScene(kFixtures + "stl/cube-binary.stl"), got));
}

INSTANTIATE_TEST_SUITE_P(Rows, MarkedSolidHeader,
                         testing::Values(TMarkedHeader{"Utf16LE", Utf16("solid part", false)},
                                         TMarkedHeader{"Utf16BE", Utf16("solid part", true)},
                                         TMarkedHeader{"Utf8Line", "\xEF\xBB\xBFsolid part\n"}),
                         [](const auto& i) { return std::string(i.param.Name); });

// A binary's header, count and first record end a mark's text: UTF-16 whose count is above 65535 (no
// NUL in it) and whose first record is characters up to a NUL (the attribute word, 0 as writers leave
// it, at 132) is binary; its text running on to byte 134 is a text's.
TEST(MarkedBinaryStl, TextPastTheFirstRecordIsAText) {
  const auto file = [](std::size_t aNulAt) {
    std::string bytes = "\xFF\xFE";
    while (bytes.size() < 80) bytes += std::string("A\0", 2);
    const uint32_t count = 0x00010041;  // "A" and U+0001 as UTF-16LE
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    while (bytes.size() < aNulAt) bytes += std::string("A\0", 2);
    bytes += std::string("\0\0", 2);
    const std::string path = WriteTempFile("markwindow", "w.stl", bytes);
    std::filesystem::resize_file(path, 84 + 50 * uint64_t{count});  // the other records: zeros, sparse
    return path;
  };
  EXPECT_FALSE(OpglModelLoader->IsAscii_STL(file(132)));
  EXPECT_TRUE(OpglModelLoader->IsAscii_STL(file(134)));
}

// ---- UTF-16 without a mark ----

// The fixtures in UTF-16 with their mark taken off (and so the OBJ's material file's): they read as
// their plain text does, materials included.
class UnmarkedUtf16 : public testing::TestWithParam<std::tuple<TTextModel, const char*>> {};

TEST_P(UnmarkedUtf16, ReadsAsItsPlainText) {
  const auto& [model, encoding] = GetParam();
  std::string name = model.Encoded;
  name.replace(name.find("%s"), 2, encoding);
  const std::string dir = MakeTempDir("unmarked") + "/";
  const auto unmarked = [&](const std::string& aName) {
    const std::string bytes = ReadFile(kFixtures + "encodings/" + aName);
    ASSERT_TRUE(bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) << aName;
    std::ofstream(dir + aName, std::ios::binary) << bytes.substr(2);
  };
  unmarked(name);
  if (name.ends_with(".obj")) unmarked(ChangeFileExt(name, ".mtl"));
  const TScene plain = LoadScene(kFixtures + model.Plain);
  ASSERT_TRUE(plain.Ok) << plain.Reason;
  const TScene got = LoadScene(dir + name);
  ASSERT_TRUE(got.Ok) << name << ": " << got.Reason;
  EXPECT_TRUE(SameScene(plain, got)) << name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, UnmarkedUtf16,
                         testing::Combine(testing::ValuesIn(kTextModels), testing::Values("utf16le", "utf16be")),
                         [](const auto& i) {
                           return std::string(std::get<0>(i.param).Name) + "_" + std::get<1>(i.param);
                         });

// ---- NUL bytes and marks inside a text ----

struct TInnerFault {
  const char* Name;
  const char* File;    // the file read
  const char* Text;    // the file's text, or the material file's when File names the OBJ beside it
  std::size_t At;      // where aBytes go into it
  std::string Bytes;   // put in at At
  const char* Fault;   // what the reason says, up to the offset
  std::size_t Offset;  // the offset the reason names
};
void PrintTo(const TInnerFault& r, std::ostream* os) { *os << r.Name; }

const char kObj[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
const char kStl[] =
    "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
    "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid s\n";
const char kCsv[] = "v,1,2,3\nv,4,5,6\n";
const char kCpp[] =
    "static GLint face_indicies[1][9] = {\n{0,1,2 ,0,0,0 ,0,0,0 }\n};\nstatic GLfloat vertices [3][3] = {\n"
    "{0.f,0.f,0.f},{1.f,0.f,0.f},{0.f,1.f,0.f}\n};\n";
const char kMtl[] = "newmtl Red\nKd 1 0 0\n";
const std::string kNul(1, '\0');
const std::string kMark = "\xEF\xBB\xBF";
const char* const kNulFault = "it holds a NUL character at offset ";
const char* const kMarkFault = "it holds a byte-order mark inside its text, at offset ";

const TInnerFault kInnerFaults[] = {
    {"ObjNul", "m.obj", kObj, 10, kNul, kNulFault, 10},
    {"ObjMark", "m.obj", kObj, 8, kMark, kMarkFault, 8},
    {"ObjMarkAfterItsOwnMark", "m.obj", kObj, 0, kMark + "v 5 5 5\n" + kMark, kMarkFault, 11},
    {"ObjNulAtTheEnd", "m.obj", kObj, sizeof kObj - 1, kNul, kNulFault, sizeof kObj - 1},
    {"MtlNul", "m.mtl", kMtl, 12, kNul, kNulFault, 12},
    {"MtlMark", "m.mtl", kMtl, 11, kMark, kMarkFault, 11},
    {"SmfNul", "m.smf", kObj, 8, kNul, kNulFault, 8},
    {"SmfMark", "m.smf", kObj, 16, kMark, kMarkFault, 16},
    {"StlNulInEndfacet", "m.stl", kStl, 88, kNul, kNulFault, 88},
    {"StlMarkBeforeEndfacet", "m.stl", kStl, 85, kMark, kMarkFault, 85},
    {"StlSecondFileJoined", "m.stl", kStl, sizeof kStl - 1, kMark + "solid t\n", kMarkFault, sizeof kStl - 1},
    {"CsvNul", "m.csv", kCsv, 9, kNul, kNulFault, 9},
    {"CsvMark", "m.csv", kCsv, 8, kMark, kMarkFault, 8},
    {"CppNul", "m.cpp", kCpp, 40, kNul, kNulFault, 40},
    {"CppMark", "m.cpp", kCpp, 36, kMark, kMarkFault, 36},
};

class InnerFault : public testing::TestWithParam<TInnerFault> {};

// A model file holding one is refused; an MTL file holding one is left out, and the model opens with
// the same reason as a warning.
TEST_P(InnerFault, IsRefusedNamingItsOffset) {
  const TInnerFault& row = GetParam();
  const std::string dir = MakeTempDir("inner") + "/";
  std::string text = row.Text;
  text.insert(row.At, row.Bytes);
  std::string file = dir + row.File;
  std::ofstream(file, std::ios::binary) << text;
  const bool sideFile = std::string(row.File).ends_with(".mtl");
  if (sideFile) {
    file = dir + "m.obj";
    std::ofstream(file, std::ios::binary) << "mtllib m.mtl\n" << kObj;
  }
  TKeepScene scene;
  TUiScope ui;
  const std::string reason = row.Fault + std::to_string(row.Offset);
  if (sideFile) {
    EXPECT_TRUE(OpglModelLoader->LoadFromFile(file, scene.Models, scene.Materials)) << OpglModelLoader->LastError();
    EXPECT_NE(OpglModelLoader->LastWarning().find("its material file m.mtl cannot be read: " + reason),
              std::string::npos)
        << OpglModelLoader->LastWarning();
    return;
  }
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(file, scene.Models, scene.Materials));
  EXPECT_NE(OpglModelLoader->LastError().find(reason), std::string::npos) << OpglModelLoader->LastError();
  EXPECT_TRUE(scene.Untouched());
}

INSTANTIATE_TEST_SUITE_P(Rows, InnerFault, testing::ValuesIn(kInnerFaults),
                         [](const auto& i) { return std::string(i.param.Name); });

// ---- the decoder's new rules ----

TEST(TextDecoder, Utf16WithoutAMarkIsToldByItsFirstBytes) {
  struct {
    const char* Name;
    std::string Head;
    TTextEncoding Encoding;
  } const rows[] = {{"LittleEndian", std::string("v\0 \0", 4), TTextEncoding::kUtf16LE},
                    {"BigEndian", std::string("\0v\0 ", 4), TTextEncoding::kUtf16BE},
                    {"LineEndsAndTabs", std::string("\r\0\n\0\t\0#\0", 8), TTextEncoding::kUtf16LE},
                    {"SixteenBytesLooked",
                     std::string("v\0 \0"
                                 "1\0 \0"
                                 "2\0 \0"
                                 "3\0\n\0\xFF\xFF",
                                 18),
                     TTextEncoding::kUtf16LE},
                    {"TooShort", std::string("v\0", 2), TTextEncoding::kPlain},
                    {"OddLengthLooksAtWholeUnits", std::string("v\0 \0x", 5), TTextEncoding::kUtf16LE},
                    {"ANulPair", std::string("v\0\0\0", 4), TTextEncoding::kPlain},
                    {"Utf32WithoutMark", std::string("v\0\0\0 \0\0\0", 8), TTextEncoding::kPlain},
                    {"ControlBytes", std::string("\x01\0\x02\0", 4), TTextEncoding::kPlain},
                    {"NotPrintable", std::string("v\0\xE9\0", 4), TTextEncoding::kPlain},
                    {"BinaryHeader", std::string("solid\0\0\0", 8), TTextEncoding::kPlain}};
  for (const auto& r : rows) {
    std::size_t mark = 99;
    EXPECT_EQ(TextEncodingOf(r.Head, mark), r.Encoding) << r.Name;
    EXPECT_EQ(mark, 0u) << r.Name;
  }
}

// A mark or a NUL is found wherever the pieces cut the text, and named by its offset in the file.
TEST(TextDecoder, InnerMarkOrNulCutAcrossPiecesIsFound) {
  struct {
    const char* Name;
    TTextEncoding Encoding;
    std::size_t Mark;
    std::string Bytes;
    std::size_t Offset;  // in Bytes
  } const rows[] = {
      {"PlainMark", TTextEncoding::kPlain, 0, "v 1\n\xEF\xBB\xBFv 2\n", 4},
      {"PlainNul", TTextEncoding::kPlain, 0, std::string("v 1\nv\0 2\n", 9), 5},
      {"Utf8MarkAfterItsOwn", TTextEncoding::kUtf8, 3, "v 1\n\xEF\xBB\xBF", 4},
      {"Utf16LENul", TTextEncoding::kUtf16LE, 2, std::string("v\0 \0\0\0", 6), 4},
      {"Utf16BEMark", TTextEncoding::kUtf16BE, 2, std::string("\0v\xFE\xFF", 4), 2},
      {"Utf32LENul", TTextEncoding::kUtf32LE, 4, std::string("v\0\0\0\0\0\0\0", 8), 4},
  };
  for (const auto& r : rows)
    for (std::size_t cut = 0; cut <= r.Bytes.size(); ++cut) {
      TTextDecoder d(r.Encoding, r.Mark);
      std::string out;
      const bool first = d.Decode(std::string_view(r.Bytes).substr(0, cut), out, false);
      EXPECT_FALSE(first && d.Decode(std::string_view(r.Bytes).substr(cut), out, true)) << r.Name << " cut " << cut;
      EXPECT_NE(d.Fault().find("at offset " + std::to_string(r.Offset + r.Mark)), std::string::npos)
          << r.Name << " cut " << cut << ": " << d.Fault();
    }
}

// Bytes that only start like a mark are text: a piece that ends in them waits for the next.
TEST(TextDecoder, StartOfAMarkAtAPiecesEndIsText) {
  const std::string text =
      "a \xEF\xBB"
      "b \xEF";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    TTextDecoder d(TTextEncoding::kPlain);
    std::string out;
    ASSERT_TRUE(d.Decode(std::string_view(text).substr(0, cut), out, false)) << cut << d.Fault();
    ASSERT_TRUE(d.Decode(std::string_view(text).substr(cut), out, true)) << cut << d.Fault();
    EXPECT_EQ(out, text);
  }
}

// A high surrogate right before a NUL is cut there: its own bytes are the first fault.
TEST(TextDecoder, SurrogateBeforeANulIsTheFault) {
  std::string text = std::string("v\0\x3D\xD8\0\0", 6);
  std::string fault;
  EXPECT_FALSE(TryDecodeModelText(text.insert(0, "\xFF\xFE"), false, fault));
  EXPECT_NE(fault.find("the bytes at offset 4 are no UTF-16LE character"), std::string::npos) << fault;
}

}  // namespace
