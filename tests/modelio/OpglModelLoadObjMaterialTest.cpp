// The materials of an OBJ file: what its MTL files could not give (damaged lines, pictures not found,
// a file that cannot be read) and the names "usemtl" gives that no file defines are said once after the
// read, and never cost the model; each name finds the material of exactly that name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/RootOverride.h"
#include "common/TestEnv.h"
#include "modelio/ModelFileSupport.h"
#include "modelio/ModelTestSupport.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/OpglModelLoadOBJAText.h"

namespace {

using TObjRead = TLoaderRead;

// Writes m.obj and m.mtl into a fresh folder and reads m.obj through the model loader.
TObjRead ReadObj(const std::string& aObj, const std::string& aMtl) {
  const std::string dir = MakeTempDir("objmtl") + "/";
  std::ofstream(dir + "m.mtl", std::ios::binary) << aMtl;
  std::ofstream(dir + "m.obj", std::ios::binary) << aObj;
  return ReadThroughLoader(dir + "m.obj");
}

const std::string kTriangle = "mtllib m.mtl\ng a\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";  // lines 1 to 5

const TGLMaterial& MaterialOfFace(const TObjRead& r, std::size_t aFace) {
  return r.Materials.at(static_cast<std::size_t>(r.Models[0].Faces.at(aFace).MatID));
}

// A damaged line is skipped, not guessed at: the colour stays as it was and the user is told once how
// many lines of which file were damaged and where the first is.
TEST(ObjMaterialFile, DamagedLinesAreCountedAndSaidOnce) {
  const TObjRead r = ReadObj(kTriangle + "usemtl red\nf 1 2 3\nusemtl blue\nf 1 2 3\n",
                             "newmtl red\n"
                             "Kd 1 0 0x\n"      // 2
                             "Ks 0.5 # grey\n"  // 3: read
                             "newmtl blue\n"
                             "Kd 0 0 1\n"
                             "Ns high\n"  // 6
                             "illum\n");  // 7
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Warning, "its material file m.mtl has 3 damaged lines (the first at line 2)");
  const TGLMaterial& red = MaterialOfFace(r, 0);
  EXPECT_EQ(red.mtName.str(), "red");
  EXPECT_EQ(red.mtDiffuse[0], OpaqueGrayMaterial().mtDiffuse[0]);
  EXPECT_EQ(red.mtSpecular[2], 0.5f);
  EXPECT_EQ(MaterialOfFace(r, 1).mtDiffuse[2], 1.0f);
}

// A "usemtl" naming a material no file defines gives the default material, and that is said once: how
// many faces, the first such name and its line. A name in another case is no such name.
TEST(ObjMaterialFile, NamesNoFileDefinesAreSaidOnce) {
  const TObjRead r = ReadObj(kTriangle +
                                 "usemtl nothing\nf 1 2 3\nf 1 3 2\n"  // 6 to 8
                                 "usemtl RED\nf 1 2 3\n"               // 9, 10
                                 "usemtl gone\nf 1 2 3\n"              // 11, 12
                                 "usemtl unused\n",
                             "newmtl red\nKd 1 0 0\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Models[0].Faces.size(), 4u);
  EXPECT_EQ(MaterialOfFace(r, 0).mtName.str(), "GrayMaterial");
  EXPECT_EQ(MaterialOfFace(r, 2).mtName.str(), "red");
  EXPECT_EQ(MaterialOfFace(r, 3).mtName.str(), "GrayMaterial");
  EXPECT_EQ(r.Warning,
            "3 faces got the default material, as no material file defines the one they name (the first \"nothing\", "
            "at line 6)");

  const TObjRead one = ReadObj(kTriangle + "f 1 2 3\nusemtl red\nf 1 2 3\nusemtl gone\nf 1 2 3\n", "newmtl red\n");
  ASSERT_TRUE(one.Ok) << one.Error;
  EXPECT_EQ(one.Warning,
            "1 face got the default material, as no material file defines the one it names (\"gone\", at line 9)");
}

// The note names the first line of the file whose name no file defines, also where a face naming a
// point after it is counted only at the end of the read, after faces of later lines.
TEST(ObjMaterialFile, NamesNoFileDefinesNoteTheFirstLineOfTheFile) {
  const TObjRead r = ReadObj(
      "mtllib m.mtl\ng a\n"
      "usemtl gone1\nf 1 2 3\n"            // 3, 4: names vertices after it
      "v 0 0 0\nv 1 0 0\nv 0 1 0\n"        // 5 to 7
      "usemtl gone2\nf 1 2 3\n"            // 8, 9
      "usemtl gone3\nf 1 2 4\nv 1 1 0\n",  // 10 to 12: names a vertex after it
      "newmtl red\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Models[0].Faces.size(), 3u);
  EXPECT_EQ(r.Warning,
            "3 faces got the default material, as no material file defines the one they name (the first \"gone1\", "
            "at line 3)");
}

// A "newmtl" line with a control byte glued to its keyword is damaged: the material it starts is left
// out, and its lines do not change the material before it.
TEST(ObjMaterialFile, DamagedNewmtlLeavesItsMaterialOut) {
  const TObjRead r = ReadObj(kTriangle + "usemtl red\nf 1 2 3\nusemtl blue\nf 1 2 3\nusemtl green\nf 1 2 3\n",
                             "newmtl red\nKd 1 0 0\n"
                             "newmtl\x01 blue\nKd 0 0 1\nmap_Kd gone.png\n"  // 3 to 5
                             "newmtl green\nKd 0 1 0\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Warning,
            "its material file m.mtl has 1 damaged line (at line 3); 1 face got the default material, as no material "
            "file defines the one it names (\"blue\", at line 8)");
  ASSERT_EQ(r.Materials.size(), 3u);
  const TGLMaterial& red = MaterialOfFace(r, 0);
  EXPECT_EQ(red.mtName.str(), "red");
  EXPECT_EQ(red.mtDiffuse[0], 1.0f);
  EXPECT_EQ(red.mtDiffuse[2], 0.0f);
  EXPECT_EQ(MaterialOfFace(r, 1).mtName.str(), "GrayMaterial");
  EXPECT_EQ(MaterialOfFace(r, 2).mtDiffuse[1], 1.0f);
}

// "g", "o", "usemtl" and "mtllib" lines with a control byte glued to their keyword are passed over and
// said once, with the first: the faces stay in their group, on their material.
TEST(ObjMaterialFile, GroupAndMaterialLinesWithAControlByteArePassedOver) {
  const TObjRead r = ReadObj(kTriangle +
                                 "usemtl red\nf 1 2 3\n"       // 6, 7
                                 "g\x01 b\nf 1 2 3\n"          // 8, 9
                                 "usemtl\x01 blue\nf 1 2 3\n"  // 10, 11
                                 "o\x0c"
                                 "c\nmtllib\x01 m.mtl\n",
                             "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Models.size(), 1u);
  EXPECT_EQ(r.Models[0].Name, "a");
  ASSERT_EQ(r.Models[0].Faces.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(MaterialOfFace(r, i).mtName.str(), "red") << "face " << i;
  EXPECT_EQ(r.Warning,
            "4 group, object or material lines with a control byte glued to their keyword were passed over (the first "
            "at line 8)");
}

// ---- material files that cannot be read ----

// A material file that cannot be read never costs the model: it opens on the materials read before the
// fault (here none), and the fault is said once, naming the file. A name the file might have defined is
// said to be one no material that could be read defines, which is true.
struct TMtlFaultRow {
  const char* Name;
  std::function<void(const std::string& aPath)> Make;  // makes m.mtl at aPath
  std::string Fault;
};
void PrintTo(const TMtlFaultRow& r, std::ostream* os) { *os << r.Name; }

class ObjMaterialFileFault : public testing::TestWithParam<TMtlFaultRow> {};

TEST_P(ObjMaterialFileFault, ModelOpensAndTheFaultIsSaidOnce) {
  const TMtlFaultRow& row = GetParam();
  // Root reads a file without permission unless its override is lowered.
  TWithoutRootOverride modesHold;
  ASSERT_TRUE(TWithoutRootOverride::ModesHold());
  const std::string dir = MakeTempDir("objmtlfault") + "/";
  row.Make(dir + "m.mtl");
  std::ofstream(dir + "m.obj", std::ios::binary) << "mtllib m.mtl\n" << kTriangle << "usemtl red\nf 1 2 3\n";
  const TObjRead r = ReadThroughLoader(dir + "m.obj");
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Models.size(), 1u);
  ASSERT_EQ(r.Models[0].Faces.size(), 1u);
  EXPECT_EQ(MaterialOfFace(r, 0).mtName.str(), "GrayMaterial");
  if (row.Fault.find("65536") == std::string::npos) {
    EXPECT_EQ(r.Materials.size(), 1u) << "no material of the file stays";
  }
  // Past 65536 the file's first materials were taken; from a file that cannot be read, none.
  const std::string head =
      row.Fault.find("65536") == std::string::npos
          ? "cannot be read: "
          : "was read only up to a fault (" + std::to_string(r.Materials.size() - 1) + " materials taken): ";
  EXPECT_EQ(r.Warning, "its material file m.mtl " + head + row.Fault +
                           "; 1 face got the default material, as no material that could be read defines the one it "
                           "names (\"red\", at line 7)");
}

void PutText(const std::string& aPath, const std::string& aText) { std::ofstream(aPath, std::ios::binary) << aText; }

// The words of a text fault at aLine, where the read stopped; aCut names the material it cut short.
std::string StoppedAt(const std::string& aFault, int aLine, const std::string& aCut = "") {
  return aFault + ": nothing was read from line " + std::to_string(aLine) + " on" +
         (aCut.empty() ? "" : ", and the material \"" + aCut + "\" it cuts short was left out");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ObjMaterialFileFault,
    testing::Values(
        // A line of the material after the fault: it was cut short.
        TMtlFaultRow{"NulInside",
                     [](const std::string& p) { PutText(p, std::string("newmtl red\nKd 1 0 0\n\0\nKs 1 1 1\n", 31)); },
                     StoppedAt("it holds a NUL character at offset 20, which no text model holds", 3, "red")},
        TMtlFaultRow{"NulInsideAfterBlankLines",
                     [](const std::string& p) { PutText(p, std::string("newmtl red\nKd 1 0 0\n\0\n \n\0Ks 1\n", 29)); },
                     StoppedAt("it holds a NUL character at offset 20, which no text model holds", 3, "red")},
        TMtlFaultRow{
            "ByteOrderMarkInside",
            [](const std::string& p) { PutText(p, "newmtl red\nKd 1 0\xEF\xBB\xBF 0\nnewmtl b\n"); },
            StoppedAt("it holds a byte-order mark inside its text, at offset 17 (two files joined?)", 2, "red")},
        // The lines before the first "newmtl" are of the material it names, which the fault cuts short.
        TMtlFaultRow{"NulBeforeTheFirstNewmtl",
                     [](const std::string& p) { PutText(p, "Kd 1 0 0\n" + std::string(1, '\0') + "newmtl red\n"); },
                     StoppedAt("it holds a NUL character at offset 9, which no text model holds", 2)},
        TMtlFaultRow{"CutUtf16",
                     [](const std::string& p) {
                       std::string t = "\xFF\xFE";
                       for (const char c : std::string("newmtl red\nKd 1 0 0\n")) t += std::string{c, '\0'};
                       PutText(p, t + "!");
                     },
                     StoppedAt("it is UTF-16LE text by its byte-order mark, but it ends inside a character", 3, "red")},
        TMtlFaultRow{"Folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "it is a folder"},
        TMtlFaultRow{"Pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
                     "it is not a regular file"},
        TMtlFaultRow{"NoPermission",
                     [](const std::string& p) {
                       PutText(p, "newmtl red\nKd 1 0 0\n");
                       std::filesystem::permissions(p, std::filesystem::perms::none);
                     },
                     "its permissions do not let it be read"},
        TMtlFaultRow{"TooManyMaterials",
                     [](const std::string& p) {
                       std::string t;
                       for (int i = 0; i < 70000; ++i) t += "newmtl m" + std::to_string(i) + "\n";
                       PutText(p, t);
                     },
                     "with it there are more than 65536 materials"}),
    [](const auto& i) { return std::string(i.param.Name); });

// A NUL or a mark anywhere keeps the materials read whole before it, in a small file (read in one block)
// as in a text of another encoding; the one it was reading, whose line it damages, is left out.
struct TWholeBeforeRow {
  const char* Name;
  std::string Mtl;  // "red" and "green" whole, then "blue" cut by the fault
  std::string Fault;
  int Line;  // where the read stopped
};
void PrintTo(const TWholeBeforeRow& r, std::ostream* os) { *os << r.Name; }

class ObjMaterialFileFaultAfterMaterials : public testing::TestWithParam<TWholeBeforeRow> {};

TEST_P(ObjMaterialFileFaultAfterMaterials, KeepsTheMaterialsReadWholeBeforeIt) {
  const std::string dir = MakeTempDir("objmtlfault") + "/";
  PutText(dir + "m.mtl", GetParam().Mtl);
  std::ofstream(dir + "m.obj", std::ios::binary)
      << kTriangle << "usemtl red\nf 1 2 3\nusemtl green\nf 1 2 3\nusemtl blue\nf 1 2 3\n";
  const TObjRead r = ReadThroughLoader(dir + "m.obj");
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Materials.size(), 3u);
  EXPECT_EQ(MaterialOfFace(r, 0).mtName.str(), "red");
  EXPECT_EQ(MaterialOfFace(r, 0).mtDiffuse[0], 1.0f);
  EXPECT_EQ(MaterialOfFace(r, 1).mtName.str(), "green");
  EXPECT_EQ(MaterialOfFace(r, 1).mtDiffuse[1], 1.0f);
  EXPECT_EQ(MaterialOfFace(r, 2).mtName.str(), "GrayMaterial");
  EXPECT_EQ(r.Warning, "its material file m.mtl was read only up to a fault (2 materials taken): " +
                           StoppedAt(GetParam().Fault, GetParam().Line, "blue") +
                           "; 1 face got the default material, as no material that could be read defines the one it "
                           "names (\"blue\", at line 10)");
}

std::string Utf16(const std::string& aText) {
  std::string t = "\xFF\xFE";
  for (const char c : aText) t += std::string{c, '\0'};
  return t;
}

const std::string kTwoWhole = "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 1 0\nnewmtl blue\n";  // 54 bytes

INSTANTIATE_TEST_SUITE_P(
    Rows, ObjMaterialFileFaultAfterMaterials,
    testing::Values(TWholeBeforeRow{"NulInALine", kTwoWhole + std::string("Kd 0 0\0 1\n", 10),
                                    "it holds a NUL character at offset 60, which no text model holds", 6},
                    TWholeBeforeRow{"NulAtTheStartOfALine", kTwoWhole + std::string("\0Kd 0 0 1\n", 10),
                                    "it holds a NUL character at offset 54, which no text model holds", 6},
                    TWholeBeforeRow{"MarkAfterALineEnd", kTwoWhole + "Kd 0 0 1\n\xEF\xBB\xBFKs 1 1 1\n",
                                    "it holds a byte-order mark inside its text, at offset 63 (two files joined?)", 7},
                    // A "newmtl" after a NUL inside a line: the line before the NUL is lost all the same.
                    TWholeBeforeRow{"NulBeforeANewmtlInALine", kTwoWhole + std::string("Kd 0 0 1\0newmtl x\n", 18),
                                    "it holds a NUL character at offset 62, which no text model holds", 6},
                    // A "newmtl" glued to a control byte after a NUL starts no material: the one read is cut.
                    TWholeBeforeRow{"NulBeforeAGluedNewmtl",
                                    kTwoWhole + "Kd 0 0 1\n" + std::string("\0\x01newmtl x\n", 11),
                                    "it holds a NUL character at offset 63, which no text model holds", 7},
                    TWholeBeforeRow{"MarkAfterACarriageReturn", kTwoWhole + "Kd 0 0 1\r\xEF\xBB\xBF\nKs 1 1 1\n",
                                    "it holds a byte-order mark inside its text, at offset 63 (two files joined?)", 7},
                    TWholeBeforeRow{"NulInUtf16", Utf16(kTwoWhole + std::string("Kd 0 0\0 1\n", 10)),
                                    "it holds a NUL character at offset 122, which no text model holds", 6},
                    TWholeBeforeRow{"CutUtf16", Utf16(kTwoWhole + "Kd 0 0 1") + "!",
                                    "it is UTF-16LE text by its byte-order mark, but it ends inside a character", 6}),
    [](const auto& i) { return std::string(i.param.Name); });

// A fault found after the first block of the file (4 MB) keeps the materials read whole before it; the
// one whose line it damages is left out.
TEST(ObjMaterialFileFaults, MaterialsReadWholeBeforeTheFaultStay) {
  const std::string dir = MakeTempDir("objmtlfault") + "/";
  const std::string head =
      "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 1 0\n#" + std::string(std::size_t{5} << 20, 'c') + "\n";
  PutText(dir + "m.mtl", head + std::string("\0Ks 1 1 1\n", 11));
  std::ofstream(dir + "m.obj", std::ios::binary)
      << kTriangle << "usemtl red\nf 1 2 3\nusemtl green\nf 1 2 3\nmtllib m.mtl\n";
  const TObjRead r = ReadThroughLoader(dir + "m.obj");
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Materials.size(), 2u);
  EXPECT_EQ(MaterialOfFace(r, 0).mtName.str(), "red");
  EXPECT_EQ(MaterialOfFace(r, 0).mtDiffuse[0], 1.0f);
  EXPECT_EQ(MaterialOfFace(r, 1).mtName.str(), "GrayMaterial");
  EXPECT_EQ(r.Warning, "its material file m.mtl was read only up to a fault (1 material taken): " +
                           StoppedAt("it holds a NUL character at offset " + std::to_string(head.size()) +
                                         ", which no text model holds",
                                     6, "green") +
                           "; 1 face got the default material, as no material that could be read defines the one it "
                           "names (\"green\", at line 8)");
}

// A NUL or a mark that starts a "newmtl" line, as where a second file was joined to the first, damages
// no line of the material before it: that material is whole and stays, with its picture. The note says
// where the read stopped, and says no material before it is undefined.
struct TJoinedRow {
  const char* Name;
  std::string Mtl;        // "red" and "green" (with its picture) whole, then the fault and "blue"
  std::string Fault;      // where the read stopped, in the note's words
  std::string Also = "";  // what else is said of the file, between its fault and the faces' note
  // A comment of this many bytes put in after "green", made when the row runs: every test process
  // registers every row, and most run another test.
  std::size_t CommentBytes = 0;
};
void PrintTo(const TJoinedRow& r, std::ostream* os) { *os << r.Name; }

class ObjMaterialFileFaultStartsAMaterial : public testing::TestWithParam<TJoinedRow> {};

TEST_P(ObjMaterialFileFaultStartsAMaterial, KeepsTheMaterialBeforeIt) {
  const TJoinedRow& row = GetParam();
  const std::string dir = MakeTempDir("objmtljoined") + "/";
  std::string mtl = row.Mtl;
  const std::string green = "map_Kd green.bmp\n";
  if (row.CommentBytes > 0)
    mtl.insert(mtl.find(green) + green.size(), "#" + std::string(row.CommentBytes - 2, 'c') + "\n");
  PutText(dir + "m.mtl", mtl);
  PutText(dir + "green.bmp", "not a picture, but there");

  TGLMaterials materials;
  std::vector<objtext::TPendingTexture> pending;
  objtext::TMtlLosses losses;
  try {
    objtext::ReadMtlFile(dir + "m.mtl", materials, &pending, &losses);
    ADD_FAILURE() << "the fault is not raised";
  } catch (const objtext::EObjCorrupt& e) {
    EXPECT_EQ(std::string(e.what()), row.Fault);
  }
  ASSERT_EQ(materials.size(), 2u);
  EXPECT_EQ(materials[0].mtName.str(), "red");
  EXPECT_EQ(materials[1].mtName.str(), "green");
  EXPECT_EQ(materials[1].mtDiffuse[1], 1.0f);
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].Material, 1u);
  EXPECT_EQ(ExtractFileName(pending[0].Path), "green.bmp");
  EXPECT_TRUE(losses.MissingPictures.empty());

  std::ofstream(dir + "m.obj", std::ios::binary)
      << kTriangle << "usemtl red\nf 1 2 3\nusemtl green\nf 1 2 3\nusemtl blue\nf 1 2 3\n";
  const TObjRead r = ReadThroughLoader(dir + "m.obj");
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Materials.size(), 3u);
  EXPECT_EQ(MaterialOfFace(r, 0).mtDiffuse[0], 1.0f);
  EXPECT_EQ(MaterialOfFace(r, 1).mtName.str(), "green");
  EXPECT_EQ(MaterialOfFace(r, 1).mtDiffuse[1], 1.0f);
  EXPECT_EQ(MaterialOfFace(r, 2).mtName.str(), "GrayMaterial");
  EXPECT_EQ(r.Warning.rfind("its material file m.mtl ", 0), 0u) << r.Warning;
  EXPECT_NE(r.Warning.find(row.Fault + row.Also +
                           "; 1 face got the default material, as no material that could be read defines the one it "
                           "names (\"blue\", at line 10)"),
            std::string::npos)
      << r.Warning;
  EXPECT_EQ(r.Warning.find("green"), std::string::npos) << r.Warning;
}

const std::string kRedAndGreen = "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 1 0\nmap_Kd green.bmp\n";  // 59 bytes

// aText, ASCII with aMore after it, in UTF-16 or UTF-32 of either byte order, with its mark.
std::string Wide(const std::string& aText, const std::u32string& aMore, std::size_t aBytes, bool aBigEndian) {
  std::string t;
  for (const char32_t c : U"\uFEFF" + std::u32string(aText.begin(), aText.end()) + aMore)
    for (std::size_t k = 0; k < aBytes; ++k)
      t += static_cast<char>(c >> (8 * (aBigEndian ? aBytes - 1 - k : k)) & 0xFF);
  return t;
}

std::string Nul(uint64_t aOffset) {
  return "it holds a NUL character at offset " + std::to_string(aOffset) + ", which no text model holds";
}
std::string Mark(uint64_t aOffset) {
  return "it holds a byte-order mark inside its text, at offset " + std::to_string(aOffset) + " (two files joined?)";
}
// Past the reader's first block.
constexpr std::size_t kLongComment = (std::size_t{5} << 20) + 2;

INSTANTIATE_TEST_SUITE_P(
    Rows, ObjMaterialFileFaultStartsAMaterial,
    testing::Values(
        TJoinedRow{"Nul", kRedAndGreen + std::string("\0newmtl blue\nKd 0 0 1\n", 22), StoppedAt(Nul(59), 6)},
        TJoinedRow{"Mark", kRedAndGreen + "\xEF\xBB\xBFnewmtl blue\nKd 0 0 1\n", StoppedAt(Mark(59), 6)},
        // Nothing of the material after the fault: a NUL padding the file's end, or alone on its line.
        TJoinedRow{"NulAtTheEnd", kRedAndGreen + std::string("\0", 1), StoppedAt(Nul(59), 6)},
        TJoinedRow{"NulLineAtTheEnd", kRedAndGreen + std::string("\0\r\n\0\0", 5), StoppedAt(Nul(59), 6)},
        TJoinedRow{"NulAloneOnALine", kRedAndGreen + std::string("\0\n\n \t\n\0\nnewmtl blue\n", 20),
                   StoppedAt(Nul(59), 6)},
        TJoinedRow{"Utf16NulLineAtTheEnd", Utf16(kRedAndGreen + std::string("\0\n", 2)), StoppedAt(Nul(120), 6)},
        TJoinedRow{"NulsAndAMarkBeforeBlanks", kRedAndGreen + std::string("\0\0\xEF\xBB\xBF  newmtl blue\n", 19),
                   StoppedAt(Nul(59), 6)},
        TJoinedRow{"CrLfLineEnds",
                   "newmtl red\r\nKd 1 0 0\r\nnewmtl green\r\nKd 0 1 0\r\nmap_Kd green.bmp\r\n"
                   "\xEF\xBB\xBFnewmtl blue\r\n",
                   StoppedAt(Mark(64), 6)},
        TJoinedRow{"LoneCrLineEnds",
                   "newmtl red\rKd 1 0 0\rnewmtl green\rKd 0 1 0\rmap_Kd green.bmp\r\xEF\xBB\xBFnewmtl blue\r",
                   StoppedAt(Mark(59), 6)},
        TJoinedRow{"Utf16", Utf16(kRedAndGreen + std::string("\0newmtl blue\n", 13)), StoppedAt(Nul(120), 6)},
        TJoinedRow{"Utf16BigEndian", Wide(kRedAndGreen, U"\uFEFFnewmtl blue\n", 2, true), StoppedAt(Mark(120), 6)},
        TJoinedRow{"Utf32", Wide(kRedAndGreen, std::u32string(U"\0newmtl blue\n", 13), 4, false),
                   StoppedAt(Nul(240), 6)},
        TJoinedRow{"Utf32BigEndian", Wide(kRedAndGreen, std::u32string(U"\0newmtl blue\n", 13), 4, true),
                   StoppedAt(Nul(240), 6)},
        TJoinedRow{"AfterTheFirstBlock", kRedAndGreen + std::string("\0newmtl blue\n", 13),
                   StoppedAt(Nul(59 + kLongComment), 7), "", kLongComment},
        // The material a damaged "newmtl" starts is left out already: the one before it is whole.
        TJoinedRow{"InsideAMaterialLeftOut", kRedAndGreen + std::string("newmtl\x01 blue\nKd 0\0 0 1\n", 23),
                   StoppedAt(Nul(76), 7), "; its material file m.mtl has 1 damaged line (at line 6)"}),
    [](const auto& i) { return std::string(i.param.Name); });

// The picture of a material a fault cuts short goes with it: it is not kept for the material that next
// takes its place in the list, such as the first of the next file.
TEST(ObjMaterialFileFaults, PictureOfAMaterialCutShortIsDropped) {
  const std::string dir = MakeTempDir("objmtlcut") + "/";
  for (const char* picture : {"red.bmp", "cut.bmp", "next.bmp"}) PutText(dir + picture, "not a picture, but there");
  PutText(dir + "a.mtl",
          "newmtl red\nmap_Kd red.bmp\nnewmtl cut\nmap_Kd cut.bmp\nKd 0" + std::string(1, '\0') + " 0 1\n");
  PutText(dir + "b.mtl", "newmtl next\nKd 0 0 1\nnewmtl last\nmap_Kd next.bmp\n");
  TGLMaterials materials;
  std::vector<objtext::TPendingTexture> pending;
  try {
    objtext::ReadMtlFile(dir + "a.mtl", materials, &pending);
    ADD_FAILURE() << "the fault is not raised";
  } catch (const objtext::EObjCorrupt& e) {
    EXPECT_EQ(std::string(e.what()), StoppedAt(Nul(56), 5, "cut"));
  }
  ASSERT_EQ(materials.size(), 1u);
  EXPECT_TRUE(objtext::ReadMtlFile(dir + "b.mtl", materials, &pending));
  ASSERT_EQ(materials.size(), 3u);
  EXPECT_EQ(materials[1].mtName.str(), "next");
  std::vector<std::pair<std::size_t, std::string>> pictures;
  for (const objtext::TPendingTexture& t : pending) pictures.emplace_back(t.Material, ExtractFileName(t.Path));
  EXPECT_EQ(pictures, (std::vector<std::pair<std::size_t, std::string>>{{0, "red.bmp"}, {2, "next.bmp"}}));
}

// ---- material files that are not there ----

// A material file an "mtllib" line names that is not there is said once after the read: how many names
// found no file, each name once, and the first with its line. A line whose words find no file is one name
// with blanks in it unless every word has an extension of its own.
struct TMissingMtlRow {
  const char* Name;
  std::vector<std::string> There;  // material files made beside m.obj, each with "newmtl red"
  std::string Libraries;           // the "mtllib" lines, lines 1 on
  std::string Warning;
};
void PrintTo(const TMissingMtlRow& r, std::ostream* os) { *os << r.Name; }

class ObjMaterialFileMissing : public testing::TestWithParam<TMissingMtlRow> {};

TEST_P(ObjMaterialFileMissing, IsNamedOnce) {
  const std::string dir = MakeTempDir("objmtlmissing") + "/";
  for (const std::string& f : GetParam().There) PutText(dir + f, "newmtl red\nKd 1 0 0\n");
  std::ofstream(dir + "m.obj", std::ios::binary) << GetParam().Libraries << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  const TObjRead r = ReadThroughLoader(dir + "m.obj");
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Models.size(), 1u);
  EXPECT_EQ(r.Materials.size(), 1 + GetParam().There.size());
  EXPECT_EQ(r.Warning, GetParam().Warning);
}

const char kOneMissing[] = "1 material file its \"mtllib\" lines name was not found (";
const char kMissing[] = " material files its \"mtllib\" lines name were not found (the first ";

INSTANTIATE_TEST_SUITE_P(
    Rows, ObjMaterialFileMissing,
    testing::Values(
        TMissingMtlRow{"One", {}, "mtllib m.mtl\n", kOneMissing + std::string("\"m.mtl\", at line 1)")},
        TMissingMtlRow{"OneOfTwoOnALine",
                       {"a.mtl"},
                       "# made by hand\nmtllib a.mtl b.mtl\n",
                       kOneMissing + std::string("\"b.mtl\", at line 2)")},
        TMissingMtlRow{"NamedAgainOnALaterLine",
                       {"a.mtl"},
                       "mtllib a.mtl\nmtllib x.mtl\nmtllib y.mtl\nmtllib x.mtl a.mtl\n",
                       "2" + std::string(kMissing) + "\"x.mtl\", at line 2)"},
        TMissingMtlRow{
            "TwoNamesOnALine", {}, "mtllib a.mtl b.mtl\n", "2" + std::string(kMissing) + "\"a.mtl\", at line 1)"},
        TMissingMtlRow{
            "NameWithBlanks", {}, "mtllib My Model.mtl\n", kOneMissing + std::string("\"My Model.mtl\", at line 1)")},
        TMissingMtlRow{"NameWithBlanksThere", {"My Model.mtl"}, "mtllib My Model.mtl\n", ""},
        // "\ " is a blank inside a name: the line names three files.
        TMissingMtlRow{"EscapedBlanks",
                       {"a.mtl", "b c.mtl", "mtl filename with whitespace.mtl"},
                       "mtllib a.mtl b\\ c.mtl mtl\\ filename\\ with\\ whitespace.mtl\n",
                       ""},
        TMissingMtlRow{"EscapedBlanksOneMissing",
                       {"a.mtl"},
                       "mtllib a.mtl b\\ c.mtl\n",
                       kOneMissing + std::string("\"b c.mtl\", at line 1)")}),
    [](const auto& i) { return std::string(i.param.Name); });

// A face naming a material of a file that is not there gets the default material; the note on it does
// not read as if a material file had been read.
TEST(ObjMaterialFileMissing, NamesOfAMissingFileAreNoneThatCouldBeRead) {
  const std::string dir = MakeTempDir("objmtlmissing") + "/";
  std::ofstream(dir + "m.obj", std::ios::binary) << kTriangle << "usemtl red\nf 1 2 3\n";
  const TObjRead r = ReadThroughLoader(dir + "m.obj");
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Warning, kOneMissing + std::string("\"m.mtl\", at line 1); 1 face got the default material, as no "
                                                 "material that could be read defines the one it names (\"red\", at "
                                                 "line 6)"));
}

// ---- pictures ----

// A picture a material names that is not there (a path of the author's machine, a file not shipped)
// leaves the material's plain colour; how many pictures were not found is said once, with the first. A
// picture is counted once by its name, however many materials of however many files name it.
TEST(ObjMaterialFile, PicturesNotFoundAreSaidOnce) {
  const std::string dir = MakeTempDir("objmtlmap") + "/";
  PutText(dir + "here.png", "not a picture, but there");
  PutText(dir + "a.mtl",
          "newmtl A\nmap_Kd here.png\n"
          "newmtl A2\nKd 0 0 1\nmap_Kd C:\\tex\\wood.jpg\n"  // 5
          "newmtl A3\nmap_Kd textures/stone.png\n"
          "newmtl A4\nmap_Kd C:\\tex\\wood.jpg\nmap_Kd textures/stone.png\n");
  PutText(dir + "b.mtl", "newmtl B\nmap_Kd -s 2 2 1 gone.png\nnewmtl B2\nmap_Kd C:\\tex\\wood.jpg\n");
  std::ofstream(dir + "m.obj", std::ios::binary)
      << "mtllib a.mtl b.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl A2\nf 1 2 3\nusemtl B\nf 1 2 3\n";
  const TObjRead r = ReadThroughLoader(dir + "m.obj");
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Warning,
            "3 pictures its materials name were not found (the first \"C:\\tex\\wood.jpg\", in a.mtl at line 5)");
  EXPECT_EQ(MaterialOfFace(r, 0).mtTexture, 0u);
  EXPECT_EQ(MaterialOfFace(r, 0).mtDiffuse[2], 1.0f);

  PutText(dir + "b.mtl", "newmtl B\nmap_Kd here.png\n");
  PutText(dir + "a.mtl", "newmtl A2\nmap_Kd /nowhere/wood.jpg\n");
  EXPECT_EQ(ReadThroughLoader(dir + "m.obj").Warning,
            "1 picture its materials name was not found (\"/nowhere/wood.jpg\", in a.mtl at line 2)");
}

// One MTL file's list of missing pictures holds each name once, however many lines name it, so that a
// file naming one missing picture in every material keeps a list of one.
TEST(ObjMaterialFile, OneFileListsEachMissingPictureOnce) {
  const std::string dir = MakeTempDir("objmtlonce") + "/";
  std::string text;
  for (int i = 0; i < 50; ++i) text += "newmtl M" + std::to_string(i) + "\nmap_Kd gone.png\nmap_Kd lost.png\n";
  PutText(dir + "a.mtl", text);
  TGLMaterials materials;
  std::vector<objtext::TPendingTexture> pending;
  objtext::TMtlLosses losses;
  ASSERT_TRUE(objtext::ReadMtlFile(dir + "a.mtl", materials, &pending, &losses));
  EXPECT_EQ(losses.MissingPictures, (std::vector<std::string>{"gone.png", "lost.png"}));
  EXPECT_EQ(losses.FirstMissingLine, 2u);
}

// Two materials whose names differ only in case are two materials: each face stays on the one it
// names, and both stay in the list (the model loader gives the second a name of its own).
TEST(ObjMaterialFile, NamesDifferingInCaseKeepTheirOwnMaterials) {
  const TObjRead r = ReadObj(kTriangle + "usemtl Steel\nf 1 2 3\nusemtl steel\nf 1 2 3\nusemtl STEEL\nf 1 2 3\n",
                             "newmtl steel\nKd 0.4 0.45 0.6\nnewmtl Steel\nKd 1 0.5 0\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Warning, "");
  ASSERT_EQ(r.Materials.size(), 3u);
  const TGLMaterial& orange = MaterialOfFace(r, 0);
  const TGLMaterial& grey = MaterialOfFace(r, 1);
  EXPECT_EQ(orange.mtDiffuse[0], 1.0f);
  EXPECT_EQ(orange.mtDiffuse[1], 0.5f);
  EXPECT_EQ(grey.mtDiffuse[2], 0.6f);
  EXPECT_EQ(grey.mtName.str(), "steel");
  EXPECT_NE(LowerCase(orange.mtName.str()), "steel");
  // No exact name: the first of that name in another case, as older files rely on.
  EXPECT_EQ(r.Models[0].Faces[2].MatID, r.Models[0].Faces[1].MatID);
}

// A line ending in a backslash goes on with the next, in a material file as in the model's.
TEST(ObjMaterialFileLines, ContinuedLineIsJoined) {
  const std::string dir = MakeTempDir("objmtlcontinued") + "/";
  PutText(dir + "m.mtl", "newmtl red\r\nKd 1 \\\r\n 0.5 \\\n0.25\nKs x\n");
  TGLMaterials materials;
  objtext::TMtlLosses losses;
  EXPECT_FALSE(objtext::ReadMtlFile(dir + "m.mtl", materials, nullptr, &losses));
  ASSERT_EQ(materials.size(), 1u);
  EXPECT_EQ(materials[0].mtDiffuse[0], 1.0f);
  EXPECT_EQ(materials[0].mtDiffuse[1], 0.5f);
  EXPECT_EQ(materials[0].mtDiffuse[2], 0.25f);
  EXPECT_EQ(losses.Lines, 1u);
  EXPECT_EQ(losses.FirstLine, 5u);
}

}  // namespace
