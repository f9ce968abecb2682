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
  EXPECT_EQ(r.Warning, "its material file m.mtl cannot be read: " + row.Fault +
                           "; 1 face got the default material, as no material that could be read defines the one it "
                           "names (\"red\", at line 7)");
}

void PutText(const std::string& aPath, const std::string& aText) { std::ofstream(aPath, std::ios::binary) << aText; }

INSTANTIATE_TEST_SUITE_P(
    Rows, ObjMaterialFileFault,
    testing::Values(
        TMtlFaultRow{"NulInside",
                     [](const std::string& p) { PutText(p, std::string("newmtl red\nKd 1 0 0\n\0\n", 22)); },
                     "it holds a NUL character at offset 20, which no text model holds"},
        TMtlFaultRow{"ByteOrderMarkInside",
                     [](const std::string& p) { PutText(p, "newmtl red\nKd 1 0 0\n\xEF\xBB\xBFnewmtl b\n"); },
                     "it holds a byte-order mark inside its text, at offset 20 (two files joined?)"},
        TMtlFaultRow{"CutUtf16",
                     [](const std::string& p) {
                       std::string t = "\xFF\xFE";
                       for (const char c : std::string("newmtl red\nKd 1 0 0\n")) t += std::string{c, '\0'};
                       PutText(p, t + "!");
                     },
                     "it is UTF-16LE text by its byte-order mark, but it ends inside a character"},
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
// as in a text of another encoding; the one it was reading may have lines after the fault, and is left
// out.
struct TWholeBeforeRow {
  const char* Name;
  std::string Mtl;  // "red" and "green" whole, then "blue" cut by the fault
  std::string Fault;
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
  EXPECT_EQ(r.Warning, "its material file m.mtl cannot be read: " + GetParam().Fault +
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
                                    "it holds a NUL character at offset 60, which no text model holds"},
                    TWholeBeforeRow{"NulAtTheStartOfALine", kTwoWhole + std::string("\0Kd 0 0 1\n", 10),
                                    "it holds a NUL character at offset 54, which no text model holds"},
                    TWholeBeforeRow{"MarkAfterALineEnd", kTwoWhole + "Kd 0 0 1\n\xEF\xBB\xBFnewmtl x\n",
                                    "it holds a byte-order mark inside its text, at offset 63 (two files joined?)"},
                    TWholeBeforeRow{"MarkAfterACarriageReturn", kTwoWhole + "Kd 0 0 1\r\xEF\xBB\xBF\n",
                                    "it holds a byte-order mark inside its text, at offset 63 (two files joined?)"},
                    TWholeBeforeRow{"NulInUtf16", Utf16(kTwoWhole + std::string("Kd 0 0\0 1\n", 10)),
                                    "it holds a NUL character at offset 122, which no text model holds"},
                    TWholeBeforeRow{"CutUtf16", Utf16(kTwoWhole + "Kd 0 0 1") + "!",
                                    "it is UTF-16LE text by its byte-order mark, but it ends inside a character"}),
    [](const auto& i) { return std::string(i.param.Name); });

// A fault found after the first block of the file (4 MB) keeps the materials read whole before it; the
// one it was reading may have lines after the fault, and is left out.
TEST(ObjMaterialFileFaults, MaterialsReadWholeBeforeTheFaultStay) {
  const std::string dir = MakeTempDir("objmtlfault") + "/";
  const std::string head =
      "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 1 0\n#" + std::string(std::size_t{5} << 20, 'c') + "\n";
  PutText(dir + "m.mtl", head + std::string("\0newmtl blue\n", 13));
  std::ofstream(dir + "m.obj", std::ios::binary)
      << kTriangle << "usemtl red\nf 1 2 3\nusemtl green\nf 1 2 3\nmtllib m.mtl\n";
  const TObjRead r = ReadThroughLoader(dir + "m.obj");
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Materials.size(), 2u);
  EXPECT_EQ(MaterialOfFace(r, 0).mtName.str(), "red");
  EXPECT_EQ(MaterialOfFace(r, 0).mtDiffuse[0], 1.0f);
  EXPECT_EQ(MaterialOfFace(r, 1).mtName.str(), "GrayMaterial");
  EXPECT_EQ(r.Warning, "its material file m.mtl cannot be read: it holds a NUL character at offset " +
                           std::to_string(head.size()) +
                           ", which no text model holds; 1 face got the default material, as no material that could "
                           "be read defines the one it names (\"green\", at line 8)");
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
        TMissingMtlRow{"NameWithBlanksThere", {"My Model.mtl"}, "mtllib My Model.mtl\n", ""}),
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

}  // namespace
