// Files that are not models, or not whole ones, are refused by the front door with a reason, and the
// scene stays as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/AssimpInfo.h"
#include "common/FixtureRoot.h"
#include "common/TestEnv.h"
#include "modelio/ModelTestSupport.h"
#include "modelio/OpglModelLoad.h"
#include "platform/Bitmap.h"
#include "platform/SysUtils.h"
#include "rasterio/RastFileManage.h"
#include "scene/OpglTextureManage.h"

namespace {

const std::string kFixtures = FixtureRoot() + "/";

std::string Put(const std::string& aPath, const std::string& aData) {
  std::ofstream(aPath, std::ios::binary | std::ios::trunc)
      .write(aData.data(), static_cast<std::streamsize>(aData.size()));
  return aPath;
}

// A photo-like JPEG made by our own writer: a colour ramp.
std::string Jpeg() {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(40, 30);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      uint8_t* p = bmp.ScanLine(y) + 3 * x;
      p[0] = static_cast<uint8_t>(6 * x), p[1] = static_cast<uint8_t>(8 * y), p[2] = static_cast<uint8_t>(3 * (x + y));
    }
  const std::string fn = MakeTempDir("jpeg") + "/photo.jpg";
  EXPECT_TRUE(RastFileManager->SaveRasterFile(fn, &bmp));
  return ReadFile(fn);
}

// The JPEG with an Exif segment after its start, as cameras write it. Bytes 80 to 83, a binary STL's
// triangle count, read 1 here: the file's size easily holds one record, so only its first bytes tell
// it from an STL.
std::string ExifJpeg() {
  const std::string jpeg = Jpeg();
  std::string payload = std::string("Exif\0\0II*\0\x08\0\0\0", 14) + std::string(100, '\0');
  payload[80 - 6] = 1;  // the segment's data starts at byte 6 of the file
  std::string app1 = "\xFF\xE1";
  app1 += static_cast<char>((payload.size() + 2) >> 8);
  app1 += static_cast<char>((payload.size() + 2) & 0xFF);
  return jpeg.substr(0, 2) + app1 + payload + jpeg.substr(2);
}

std::string Prose() { return "Notes for the workshop.\nThe relief goes on the left wall.\nCall before ten.\n"; }

struct TNotAModelRow {
  const char* Name;
  const char* Ext;
  std::string (*Content)();
};
void PrintTo(const TNotAModelRow& r, std::ostream* os) { *os << r.Name; }

class NotAModel : public testing::TestWithParam<TNotAModelRow> {};

TEST_P(NotAModel, IsRefusedWithAReasonAndTheSceneStaysAsItWas) {
  const TNotAModelRow& row = GetParam();
  const std::string fn = Put(MakeTempDir("notamodel") + "/file" + row.Ext, row.Content());
  TKeepScene scene;
  const int32_t textures = OpglTextureManager->Count();
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(fn, scene.Models, scene.Materials));
  EXPECT_FALSE(OpglModelLoader->LastError().empty());
  EXPECT_TRUE(scene.Untouched());
  EXPECT_TRUE(scene.Selected()) << "a failed load keeps the marks";
  EXPECT_EQ(OpglTextureManager->Count(), textures);
}

std::string Nothing() { return {}; }

INSTANTIATE_TEST_SUITE_P(
    Rows, NotAModel,
    testing::Values(TNotAModelRow{"JpegAsStl", ".stl", Jpeg}, TNotAModelRow{"JpegAsObj", ".obj", Jpeg},
                    TNotAModelRow{"JpegAs3ds", ".3ds", Jpeg}, TNotAModelRow{"JpegAsMd2", ".md2", Jpeg},
                    TNotAModelRow{"JpegAsSmf", ".smf", Jpeg}, TNotAModelRow{"JpegAsCsv", ".csv", Jpeg},
                    TNotAModelRow{"JpegAsCpp", ".cpp", Jpeg}, TNotAModelRow{"ExifJpegAsStl", ".stl", ExifJpeg},
                    TNotAModelRow{"ExifJpegAsObj", ".obj", ExifJpeg}, TNotAModelRow{"ProseAsStl", ".stl", Prose},
                    TNotAModelRow{"ProseAsObj", ".obj", Prose}, TNotAModelRow{"ProseAsSmf", ".smf", Prose},
                    TNotAModelRow{"ProseAsCsv", ".csv", Prose}, TNotAModelRow{"ProseAsCpp", ".cpp", Prose},
                    TNotAModelRow{"EmptyStl", ".stl", Nothing}, TNotAModelRow{"EmptyObj", ".obj", Nothing},
                    TNotAModelRow{"Empty3ds", ".3ds", Nothing}, TNotAModelRow{"EmptyMd2", ".md2", Nothing},
                    TNotAModelRow{"EmptySmf", ".smf", Nothing}, TNotAModelRow{"EmptyCsv", ".csv", Nothing},
                    TNotAModelRow{"EmptyCpp", ".cpp", Nothing},
                    TNotAModelRow{"AsciiStlWithoutFacets", ".stl",
                                  [] { return std::string("solid part\nendsolid part\n"); }},
                    TNotAModelRow{"BinaryStlOfNoTriangles", ".stl", [] { return std::string(84, '\0'); }},
                    TNotAModelRow{"ObjOfPointsAndLines", ".obj",
                                  [] { return std::string("o wire\nv 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2 3\np 1\n"); }},
                    TNotAModelRow{"CsvWithoutPoints", ".csv", [] { return std::string("scl,1,1,1\nmtl\n"); }}),
    [](const testing::TestParamInfo<TNotAModelRow>& i) { return std::string(i.param.Name); });

// ---- real files cut short ----

struct TCutRow {
  const char* Name;
  const char* Fixture;
  // Where the cut falls: at the first Before from byte From on, plus Skip bytes; at half when Before is "".
  const char* Before;
  std::size_t From, Skip;
};
void PrintTo(const TCutRow& r, std::ostream* os) { *os << r.Name; }

class CutShort : public testing::TestWithParam<TCutRow> {};

TEST_P(CutShort, IsRefusedWithAReason) {
  const TCutRow& row = GetParam();
  const std::string whole = ReadFile(kFixtures + row.Fixture);
  ASSERT_FALSE(whole.empty()) << row.Fixture;
  std::size_t cut = whole.size() / 2;
  if (*row.Before != '\0') {
    cut = whole.find(row.Before, row.From);
    ASSERT_NE(cut, std::string::npos) << row.Before;
    cut += row.Skip;
  }
  const std::string fn = Put(MakeTempDir("cut") + "/" + ExtractFileName(row.Fixture), whole.substr(0, cut));
  TKeepScene scene;
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(fn, scene.Models, scene.Materials));
  EXPECT_FALSE(OpglModelLoader->LastError().empty());
  EXPECT_TRUE(scene.Untouched());
  EXPECT_TRUE(scene.Selected());
  // The whole file opens.
  T3dModels models;
  TGLMaterials materials;
  EXPECT_TRUE(OpglModelLoader->LoadFromFile(kFixtures + row.Fixture, models, materials))
      << OpglModelLoader->LastError();
}

INSTANTIATE_TEST_SUITE_P(Rows, CutShort,
                         testing::Values(TCutRow{"BinaryStl", "stl/cube-binary.stl", "", 0, 0},
                                         // Cut inside a later facet, it opens with the facets before the cut.
                                         TCutRow{"AsciiStlInsideItsFirstFacet", "stl/cube-ascii.stl", "endloop", 0, 0},
                                         TCutRow{"ThreeDs", "3ds/box.3ds", "", 0, 0},
                                         TCutRow{"Md2", "md2/crate.md2", "", 0, 0},
                                         TCutRow{"ObjBeforeItsFaces", "obj/blender.obj", "\nf ", 0, 1},
                                         TCutRow{"SmfInsideAFace", "smf/quad.smf", "f 1 3", 0, 3},
                                         TCutRow{"CppInsideTheVertices", "cpp/cube.cpp", "{0.5f,0.5f,-0.5f}", 0, 0}),
                         [](const testing::TestParamInfo<TCutRow>& i) { return std::string(i.param.Name); });

// ---- the binary STL size rule ----

std::string BinaryStl(uint32_t aRecords, uint32_t aCount, const std::string& aTrailing) {
  std::string s(80, ' ');
  s.append(reinterpret_cast<const char*>(&aCount), 4);
  for (uint32_t i = 0; i < aRecords; ++i) {
    const float v[12] = {0, 0, 1, 0, 0, static_cast<float>(i), 1, 0, 0, 0, 1, 0};
    char rec[50] = {};
    std::memcpy(rec, v, sizeof v);
    s.append(rec, 50);
  }
  return s + aTrailing;
}

TEST(DoorStl, CountBeyondTheFileNamesBothSizes) {
  const std::string fn = Put(MakeTempDir("stl") + "/short.stl", BinaryStl(2, 3, ""));
  T3dModels models;
  TGLMaterials materials;
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(fn, models, materials));
  EXPECT_EQ(OpglModelLoader->LastError(),
            "its header counts 3 triangles, 234 bytes with the header, but the file has 184 bytes (the file is cut "
            "short or damaged)");
}

// Bytes after the last record are padding: the file opens with the faces its count gives. (Debian's
// assimp 5.2 refuses such a file outright, so it is the reference for the file without them.)
TEST(DoorStl, TrailingBytesAfterTheLastRecordStillOpen) {
  ASSERT_TRUE(FileExists(kAssimpTool)) << kAssimpTool << " is missing: run scripts/install-deps";
  const std::string dir = MakeTempDir("padded");
  const std::string exact = Put(dir + "/exact.stl", BinaryStl(3, 3, ""));
  const std::string report = RunAssimpInfo(exact);
  const TAssimpInfo want = ParseAssimpInfo(report);
  ASSERT_EQ(want.Faces, 3u) << report;
  const std::string fixture = ReadFile(kFixtures + "stl/cube-binary.stl");
  for (const std::string& trailing :
       {std::string(1, '\0'), std::string(49, 'x'), std::string(50, '\0'), std::string(1000, '\x55')}) {
    const std::string padded = Put(dir + "/padded.stl", BinaryStl(3, 3, trailing));
    T3dModels models;
    TGLMaterials materials;
    ASSERT_TRUE(OpglModelLoader->LoadFromFile(padded, models, materials)) << OpglModelLoader->LastError();
    EXPECT_TRUE(OpglModelLoader->LastError().empty());
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].FaceNum, want.Faces) << trailing.size() << " trailing bytes";
    // A real file, OpenSCAD's, padded the same way.
    const std::string real = Put(dir + "/real.stl", fixture + trailing);
    T3dModels realModels;
    TGLMaterials realMaterials;
    ASSERT_TRUE(OpglModelLoader->LoadFromFile(real, realModels, realMaterials)) << OpglModelLoader->LastError();
    EXPECT_EQ(realModels[0].FaceNum, 12u);
  }
}

// Some exporters write "solid" into a binary file's header: it still opens as binary.
TEST(DoorStl, BinaryHeaderStartingWithSolidOpensAsBinary) {
  std::string data = BinaryStl(2, 2, "");
  std::memcpy(data.data(), "solid made by a tool", 20);
  const std::string fn = Put(MakeTempDir("solid") + "/solid.stl", data);
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile(fn, models, materials)) << OpglModelLoader->LastError();
  EXPECT_EQ(models[0].FaceNum, 2u);
  const TAssimpInfo info = ParseAssimpInfo(RunAssimpInfo(fn));
  EXPECT_EQ(info.Faces, 2u);
}

// ---- the reason ----

TEST(DoorReason, NamesTheCauseAndIsClearedByTheNextLoad) {
  const std::string dir = MakeTempDir("reason");
  T3dModels models;
  TGLMaterials materials;
  struct {
    std::string File, Reason;
  } rows[] = {{Put(dir + "/empty.obj", ""), "it is empty"},
              {Put(dir + "/photo.stl", Jpeg()), "it is a JPEG picture, not a model file"},
              {Put(dir + "/none.obj", "v 1 2 3\n"), "no faces were found in it"},
              {dir + "/absent.3ds", "it does not exist"},
              {Put(dir + "/bad.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 7\n"),
               "a face names vertex 7, which is out of range (the file has 3 vertices, numbered from 1) (line 4)"}};
  for (const auto& r : rows) {
    EXPECT_FALSE(OpglModelLoader->LoadFromFile(r.File, models, materials)) << r.File;
    EXPECT_EQ(OpglModelLoader->LastError(), r.Reason);
  }
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(Put(dir + "/notes.txt", "text"), models, materials));
  EXPECT_NE(OpglModelLoader->LastError().find(".TXT"), std::string::npos) << OpglModelLoader->LastError();
  ASSERT_TRUE(OpglModelLoader->LoadFromFile(kFixtures + "3ds/box.3ds", models, materials));
  EXPECT_EQ(OpglModelLoader->LastError(), "");
}

// A damaged 3DS side file never hides the model: the door opens it, joined to the scene, and hands on
// what was left out; the next load clears it.
TEST(DoorReason, DamagedSideFileOpensTheModelAndSaysWhatWasLeftOut) {
  const std::string dir = MakeTempDir("side");
  Put(dir + "/box.3ds", ReadFile(kFixtures + "3ds/box.3ds"));
  // The side file is keyed by the material names the file gives.
  T3dModels probe;
  TGLMaterials probeMaterials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile(kFixtures + "3ds/box.3ds", probe, probeMaterials));
  EXPECT_EQ(OpglModelLoader->LastWarning(), "");
  std::string side = "[Materials]\nMaterialNum=1\n";
  for (const TGLMaterial& m : probeMaterials) side += m.mtName.str() + "=00FF\n";
  Put(dir + "/box.3DSEX", side);
  TKeepScene scene;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile(dir + "/box.3ds", scene.Models, scene.Materials))
      << OpglModelLoader->LastError();
  EXPECT_EQ(OpglModelLoader->LastError(), "");
  const std::string& warning = OpglModelLoader->LastWarning();
  EXPECT_EQ(warning.rfind("its material side file box.3DSEX is damaged (Material record too short: ", 0), 0u)
      << warning;
  const std::size_t values = warning.find("): the colour alphas and emission it keeps for ");
  ASSERT_NE(values, std::string::npos) << warning;
  for (const TGLMaterial& m : probeMaterials)
    EXPECT_NE(warning.find(m.mtName.str(), values), std::string::npos) << warning;
  EXPECT_NE(warning.find(" were not applied, so they have the 3DS file's own values", values), std::string::npos)
      << warning;
  EXPECT_EQ(scene.Models.size(), 1 + probe.size());
  EXPECT_EQ(scene.Materials.size(), 1 + probeMaterials.size());
  EXPECT_EQ(scene.Models[0].Name, "Keep");
  // Told once: the next load starts without it.
  ASSERT_TRUE(OpglModelLoader->LoadFromFile(kFixtures + "3ds/box.3ds", probe, probeMaterials));
  EXPECT_EQ(OpglModelLoader->LastWarning(), "");
}

}  // namespace
