// The texture pictures a save writes beside its model file belong to that save: two models saved into
// one folder reopen with their own pictures, and a model saved again over its own file replaces them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/AssimpInfo.h"
#include "common/GlFixture.h"
#include "common/SaveRefusals.h"
#include "common/TestEnv.h"
#include "modelio/ModelFileSupport.h"
#include "modelio/ModelTestSupport.h"
#include "modelio/OpglModelLoad.h"
#include "platform/Bitmap.h"
#include "platform/SysUtils.h"
#include "scene/OpglTextureManage.h"

namespace {

// ---- picture names ----

struct TNameRow {
  const char* Name;
  const char* ModelFile;
  const char* Material;
  std::size_t MaxBase;
  const char* Want;
};
void PrintTo(const TNameRow& r, std::ostream* os) { *os << r.Name; }

class PictureName : public testing::TestWithParam<TNameRow> {};

TEST_P(PictureName, FollowsTheModelFileAndTheMaterial) {
  const TNameRow& r = GetParam();
  TPictureNamer names(r.ModelFile, ".bmp", r.MaxBase);
  bool isNew = false;
  EXPECT_EQ(names.NameOf(3, r.Material, isNew), r.Want);
  EXPECT_TRUE(isNew);
}

INSTANTIATE_TEST_SUITE_P(Rows, PictureName,
                         testing::Values(TNameRow{"Relief", "/d/relief.obj", "Bitmap1", 0, "relief_Bitmap1.bmp"},
                                         TNameRow{"BlanksAndUnderscores", "/d/my relief.obj", "Polished_Gold", 0,
                                                  "my_relief_Polished-Gold.bmp"},
                                         TNameRow{"ReservedCharacters", "/d/a:b#.obj", "x/y*z~", 0, "a_b__x-y-z-.bmp"},
                                         TNameRow{"LeadingDashOrDot", "/d/-x.obj", "M", 0, "_x_M.bmp"},
                                         TNameRow{"HiddenName", "/d/.x.md2", "M", 0, "_x_M.bmp"},
                                         TNameRow{"NoMaterialName", "/d/a.obj", "", 0, "a_Texture.bmp"},
                                         TNameRow{"Utf8Stays", "/d/\xE6\xB5\xAE\xE9\x9B\x95.obj", "Bitmap1", 0,
                                                  "\xE6\xB5\xAE\xE9\x9B\x95_Bitmap1.bmp"},
                                         TNameRow{"FitsIn83", "/d/a.3ds", "Mat", 8, "a_Mat.bmp"}),
                         [](const testing::TestParamInfo<TNameRow>& i) { return std::string(i.param.Name); });

TEST(PictureNames, OnePicturePerTextureAndNoNameTwiceInOneSave) {
  TPictureNamer names("/d/m.obj", ".jpg", 0);
  bool isNew = false;
  EXPECT_EQ(names.NameOf(0, "A", isNew), "m_A.jpg");
  EXPECT_EQ(names.NameOf(0, "Other", isNew), "m_A.jpg");  // the same texture: its one picture
  EXPECT_FALSE(isNew);
  EXPECT_EQ(names.NameOf(1, "A", isNew), "m_A-2.jpg");
  EXPECT_TRUE(isNew);
  EXPECT_EQ(names.NameOf(2, "a", isNew), "m_a-3.jpg");  // names differing in case only meet on other systems
}

// Two model files never share a picture name, also where names are cut to 8.3.
TEST(PictureNames, TwoModelFilesNeverShareOne) {
  const std::string longName(80, 'm');  // beyond an MD2 skin name
  const struct {
    const char *FileA, *MaterialA, *FileB, *MaterialB;
    std::size_t MaxBase;
  } pairs[] = {{"/d/a.obj", "b_c", "/d/a_b.obj", "c", 0},
               {"/d/relief_one.3ds", "Bitmap1", "/d/relief_two.3ds", "Bitmap1", 8},
               {"/d/relief.3ds", "Bitmap1", "/d/relief2.3ds", "Bitmap1", 8},
               {"/d/a.md2", longName.c_str(), "/d/b.md2", longName.c_str(), 59}};
  for (const auto& p : pairs) {
    TPictureNamer a(p.FileA, ".bmp", p.MaxBase), b(p.FileB, ".bmp", p.MaxBase);
    bool isNew = false;
    const std::string nameA = a.NameOf(0, p.MaterialA, isNew), nameB = b.NameOf(0, p.MaterialB, isNew);
    EXPECT_NE(nameA, nameB) << p.FileA << " " << p.FileB;
    if (p.MaxBase > 0) {
      EXPECT_LE(nameA.size(), p.MaxBase + 4) << nameA;
      EXPECT_LE(nameB.size(), p.MaxBase + 4) << nameB;
    }
  }
}

// ---- saves of textured reliefs ----

std::vector<std::string> Listing(const std::string& aDir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(aDir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct TScene {
  T3dModels Models;
  TGLMaterials Materials;
};

using TMean = std::array<double, 3>;  // red, green, blue

// A 16 x 16 picture of one colour with a little grain (a relief needs brightness).
void FillPicture(TBitmap& aBmp, const TMean& aColour) {
  aBmp.SetPixelFormat(pf24bit);
  aBmp.SetSize(16, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      uint8_t* p = aBmp.ScanLine(y) + 3 * x;
      const int grain = (x + 2 * y) % 5;
      p[0] = static_cast<uint8_t>(aColour[2] + grain), p[1] = static_cast<uint8_t>(aColour[1] + grain),
      p[2] = static_cast<uint8_t>(aColour[0] + grain);
    }
}

const TMean kRed = {200, 40, 40}, kBlue = {40, 40, 200};
constexpr double kGrainMean = 2;  // the grain's mean over the picture

// The mean colour of the texture of the first face's material.
testing::AssertionResult TextureMean(const TScene& aScene, TMean& aMean) {
  if (aScene.Models.empty() || aScene.Models[0].Faces.empty()) return testing::AssertionFailure() << "no faces";
  const int32_t id = aScene.Models[0].Faces[0].MatID;
  const uint32_t texture = aScene.Materials.at(static_cast<std::size_t>(id)).mtTexture;
  const int32_t k = OpglTextureManager->IndexOf(texture);
  const pGLTexture t = texture == 0 || k < 0 ? nullptr : OpglTextureManager->GetTexture(k);
  if (t == nullptr) return testing::AssertionFailure() << "the material has no texture";
  TBitmap texels;
  if (!OpglTextureManager->TGLTextureToTBitmap(*t, &texels)) return testing::AssertionFailure() << "no texels";
  const int32_t step = texels.PixelFormat() == pf32bit ? 4 : 3;
  double sum[3] = {0, 0, 0};
  for (int32_t y = 0; y < texels.Height(); ++y)
    for (int32_t x = 0; x < texels.Width(); ++x) {
      const uint8_t* p = texels.ScanLine(y) + step * x;
      sum[0] += p[2], sum[1] += p[1], sum[2] += p[0];
    }
  const double n = static_cast<double>(texels.Width()) * texels.Height();
  aMean = {sum[0] / n, sum[1] / n, sum[2] / n};
  return testing::AssertionSuccess();
}

testing::AssertionResult ShowsPicture(const TScene& aScene, const TMean& aColour) {
  TMean got{};
  if (testing::AssertionResult r = TextureMean(aScene, got); !r) return r;
  for (int c = 0; c < 3; ++c)
    if (std::fabs(got[c] - (aColour[c] + kGrainMean)) > 6)
      return testing::AssertionFailure() << "texture mean (" << got[0] << ", " << got[1] << ", " << got[2]
                                         << "), the picture's (" << aColour[0] << ", " << aColour[1] << ", "
                                         << aColour[2] << ")";
  return testing::AssertionSuccess();
}

class TPictureSaveTest : public TGlFixture {
 protected:
  void SetUp() override {
    TGlFixture::SetUp();
    FOldExt = OpglModelManager->RasFileExt();
    OpglModelManager->SetRasFileExt(rfBmp);  // lossless, so texels compare closely
  }
  void TearDown() override {
    OpglModelManager->SetRasFileExt(FOldExt);
    OpglTextureManager->Clear();
    TGlFixture::TearDown();
  }
  // A relief of a picture of aColour, textured with that picture.
  static TScene Relief(const TMean& aColour) {
    TBitmap picture;
    FillPicture(picture, aColour);
    TScene s;
    EXPECT_TRUE(OpglModelManager->RasterToModel(&picture, s.Models, s.Materials, nullptr, 1, 2, 1, 0, false));
    return s;
  }
  static TScene Reopen(const std::string& aFile) {
    TScene s;
    EXPECT_TRUE(OpglModelLoader->LoadFromFile(aFile, s.Models, s.Materials)) << OpglModelLoader->LastError();
    return s;
  }
  TRasFileExt FOldExt = rfBmp;
};

class SavedPictures : public TPictureSaveTest, public testing::WithParamInterface<const char*> {};

TEST_P(SavedPictures, TwoReliefsInOneFolderReopenWithTheirOwnPictures) {
  const std::string dir = MakeTempDir("pictures");
  TScene red = Relief(kRed), blue = Relief(kBlue);
  ASSERT_TRUE(ShowsPicture(red, kRed));
  ASSERT_TRUE(ShowsPicture(blue, kBlue));
  const std::string a = dir + "/reliefA" + GetParam(), b = dir + "/reliefB" + GetParam();
  ASSERT_TRUE(OpglModelLoader->SaveToFile(a, red.Models, red.Materials, true));
  ASSERT_TRUE(OpglModelLoader->SaveToFile(b, blue.Models, blue.Materials, true));
  OpglTextureManager->Clear();
  EXPECT_TRUE(ShowsPicture(Reopen(a), kRed));
  EXPECT_TRUE(ShowsPicture(Reopen(b), kBlue));
}

// A picture left by an earlier save of the same name is written over.
TEST_P(SavedPictures, SavingAgainReplacesThePicture) {
  const std::string file = MakeTempDir("again") + "/relief" + GetParam();
  TScene red = Relief(kRed), blue = Relief(kBlue);
  ASSERT_TRUE(OpglModelLoader->SaveToFile(file, red.Models, red.Materials, true));
  ASSERT_TRUE(OpglModelLoader->SaveToFile(file, blue.Models, blue.Materials, true));
  OpglTextureManager->Clear();
  EXPECT_TRUE(ShowsPicture(Reopen(file), kBlue));
}

// The pictures are written before the model file: on a full disk (a file-size limit) the refused
// picture's message carries the system's reason, as a refused model file's does, and nothing is left.
TEST_P(SavedPictures, FullDiskGivesTheSystemsReasonForThePicture) {
  const std::string dir = MakeTempDir("fullpicture"), file = dir + "/relief" + GetParam();
  TScene red = Relief(kRed);
  bool saved = true;
  {
    TFileSizeLimit full(8);
    saved = OpglModelLoader->SaveToFile(file, red.Models, red.Materials, true);
  }
  EXPECT_FALSE(saved);
  const std::string& reason = OpglModelLoader->LastError();
  EXPECT_NE(reason.find("Cannot write the texture picture " + dir + "/"), std::string::npos) << reason;
  EXPECT_NE(reason.find("File too large"), std::string::npos) << reason;
  EXPECT_TRUE(Listing(dir).empty()) << testing::PrintToString(Listing(dir));
}

INSTANTIATE_TEST_SUITE_P(Writers, SavedPictures, testing::Values(".obj", ".3ds", ".md2"),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param + 1); });

// ---- saving a model read back from its own file ----

struct TResaveRow {
  const char* Name;
  const char* Ext;
  const char* Material;  // the relief's material is renamed to this
  std::size_t Files;     // one relief's files: the model file, its side or material file, the pictures
};
void PrintTo(const TResaveRow& r, std::ostream* os) { *os << r.Name; }

class ResavedPictures : public TPictureSaveTest, public testing::WithParamInterface<TResaveRow> {};

// A model opened from its file and saved over it, three times, leaves one set of pictures: the same
// folder after each save, every picture named by the saved files. Another model's file and pictures
// in that folder stay its own.
TEST_P(ResavedPictures, SavingOverItselfLeavesOneSetOfPictures) {
  const TResaveRow& r = GetParam();
  const std::string dir = MakeTempDir("resave"), file = dir + "/relief" + r.Ext, other = dir + "/other" + r.Ext;
  TScene blue = Relief(kBlue);
  ASSERT_TRUE(OpglModelLoader->SaveToFile(other, blue.Models, blue.Materials, true));
  TScene scene = Relief(kRed);
  ASSERT_EQ(scene.Materials.size(), 1u);
  scene.Materials[0].mtName = r.Material;
  ASSERT_TRUE(OpglModelLoader->SaveToFile(file, scene.Models, scene.Materials, true));
  const std::vector<std::string> first = Listing(dir);
  ASSERT_EQ(first.size(), 2 * r.Files) << testing::PrintToString(first);
  for (int save = 2; save <= 3; ++save) {
    OpglTextureManager->Clear();
    scene = Reopen(file);
    ASSERT_TRUE(OpglModelLoader->SaveToFile(file, scene.Models, scene.Materials, true)) << OpglModelLoader->LastError();
    EXPECT_EQ(Listing(dir), first) << "after save " << save;
  }
  // Every picture in the folder is one a saved file names.
  std::string named;
  for (const std::string& n : first)
    if (!n.ends_with(".bmp")) named += ReadFile(dir + "/" + n);
  for (const std::string& n : first) {
    if (n.ends_with(".bmp")) {
      EXPECT_NE(named.find(n), std::string::npos) << n << " is named by no file";
    }
  }
  OpglTextureManager->Clear();
  EXPECT_TRUE(ShowsPicture(Reopen(file), kRed));
  EXPECT_TRUE(ShowsPicture(Reopen(other), kBlue));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ResavedPictures,
    // A 3DS relief has a picture for each of its two textures; OBJ writes the first only.
    testing::Values(TResaveRow{"ThreeDs", ".3ds", "Bitmap1", 4},
                    // Longer than the 8 characters a 3DS file keeps: the model read back has the cut name.
                    TResaveRow{"ThreeDsLongMaterialName", ".3ds", "Polished Gold Leaf", 4},
                    TResaveRow{"ThreeDsNoMaterialName", ".3ds", "", 4}, TResaveRow{"Obj", ".obj", "Bitmap1", 3},
                    TResaveRow{"ObjLongMaterialName", ".obj", "Polished Gold Leaf", 3}),
    [](const testing::TestParamInfo<TResaveRow>& i) { return std::string(i.param.Name); });

// The pictures of "Texture Refs:" in an `assimp info` report.
std::vector<std::string> AssimpTextureRefs(const std::string& aReport) {
  std::vector<std::string> refs;
  std::istringstream in(aReport);
  std::string line;
  bool inRefs = false;
  while (std::getline(in, line)) {
    if (line.rfind("Texture Refs:", 0) == 0) {
      inRefs = true;
    } else if (inRefs && line.rfind("    '", 0) == 0) {
      refs.push_back(line.substr(5, line.rfind('\'') - 5));
    } else if (inRefs) {
      inRefs = false;
    }
  }
  return refs;
}

// The "map_Kd" names of the material files an OBJ file names.
std::vector<std::string> MapNames(const std::string& aObj) {
  std::vector<std::string> maps;
  std::istringstream obj(ReadFile(aObj));
  for (std::string line; std::getline(obj, line);) {
    if (line.rfind("mtllib ", 0) != 0) continue;
    std::istringstream mtl(ReadFile(ExtractFilePath(aObj) + Trim(line.substr(7))));
    for (std::string m; std::getline(mtl, m);)
      if (const std::size_t at = m.find("map_Kd "); at != std::string::npos) maps.push_back(Trim(m.substr(at + 7)));
  }
  return maps;
}

using ObjPicturesGl = SavedPictures;

// assimp reads both files of one folder, and every picture either file names is there, its own.
TEST_F(ObjPicturesGl, AssimpReadsBothFilesAndEveryMapIsBesideThem) {
  ASSERT_TRUE(FileExists(kAssimpTool)) << kAssimpTool << " is missing: run scripts/install-deps";
  const std::string dir = MakeTempDir("assimp") + "/";
  TScene red = Relief(kRed), blue = Relief(kBlue);
  ASSERT_TRUE(OpglModelLoader->SaveToFile(dir + "red relief.obj", red.Models, red.Materials, true));
  ASSERT_TRUE(OpglModelLoader->SaveToFile(dir + "blue.obj", blue.Models, blue.Materials, true));
  std::set<std::string> seen;
  for (const char* name : {"red relief.obj", "blue.obj"}) {
    const std::string report = RunAssimpInfo(dir + name);
    const TAssimpInfo info = ParseAssimpInfo(report);
    EXPECT_GT(info.Faces, 0u) << report;
    const std::vector<std::string> refs = AssimpTextureRefs(report);
    const std::vector<std::string> maps = MapNames(dir + name);
    ASSERT_FALSE(maps.empty()) << name;
    EXPECT_EQ(std::set<std::string>(refs.begin(), refs.end()), std::set<std::string>(maps.begin(), maps.end()))
        << report;
    for (const std::string& m : maps) {
      EXPECT_TRUE(FileExists(dir + m)) << m;
      EXPECT_TRUE(seen.insert(m).second) << m << " is named by both files";
    }
  }
}

}  // namespace
