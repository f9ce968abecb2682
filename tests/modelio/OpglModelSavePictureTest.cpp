// The texture pictures and material files a save writes beside its model file belong to that save: two
// models saved into one folder reopen with their own, whatever the case of their names, and a model
// saved again over its own file replaces them. A save puts every file in place, or none: a full disk or
// a read-only file in any of them keeps every old file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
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
#include "modelio/OpglModelLoad3DS.h"
#include "modelio/OpglModelLoadOBJA.h"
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

INSTANTIATE_TEST_SUITE_P(
    Rows, PictureName,
    testing::Values(
        TNameRow{"Relief", "/d/relief.obj", "Bitmap1", 0, "relief_Bitmap1.bmp"},
        // A model name made safe gets a hash of the whole file name.
        TNameRow{"BlanksAndUnderscores", "/d/my relief.obj", "Polished_Gold", 0, "my_relief~3y3z_Polished-Gold.bmp"},
        TNameRow{"ReservedCharacters", "/d/a:b#.obj", "x/y*z~", 0, "a_b_~6lbx_x-y-z-.bmp"},
        TNameRow{"LeadingDashOrDot", "/d/-x.obj", "M", 0, "_x~brs3_M.bmp"},
        TNameRow{"HiddenName", "/d/.x.md2", "M", 0, "_x~co0r_M.bmp"},
        TNameRow{"UpperCaseExtension", "/d/part.OBJ", "M", 0, "part~ff4m_M.bmp"},
        TNameRow{"MixedCaseExtension", "/d/part.oBj", "M", 0, "part~je2d_M.bmp"},
        TNameRow{"NoMaterialName", "/d/a.obj", "", 0, "a_Texture.bmp"},
        TNameRow{"Utf8Stays", "/d/\xE6\xB5\xAE\xE9\x9B\x95.obj", "Bitmap1", 0, "\xE6\xB5\xAE\xE9\x9B\x95_Bitmap1.bmp"},
        TNameRow{"FitsIn83", "/d/a.3ds", "Mat", 8, "a_Mat.bmp"},
        // A material named after its texture's picture file.
        TNameRow{"PictureExtensionDropped", "/d/kit.obj", "cordo-kitcar.png", 0, "kit_cordo-kitcar.bmp"},
        TNameRow{"UpperCasePictureExtensionDropped", "/d/kit.obj", "Skin.JPG", 0, "kit_Skin.bmp"},
        TNameRow{"PictureFileNameMadeSafe", "/d/kit.obj", "kit_car 2.tga", 0, "kit_kit-car-2.bmp"},
        TNameRow{"PictureExtensionAlone", "/d/a.obj", ".png", 0, "a_Texture.bmp"},
        TNameRow{"OtherDotStays", "/d/a.obj", "Material.001", 0, "a_Material.001.bmp"}),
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
               {"/d/a.md2", longName.c_str(), "/d/b.md2", longName.c_str(), 59},
               // Names that the safe form or the letter case alone would make one.
               {"/d/a b.obj", "M", "/d/a_b.obj", "M", 0},
               {"/d/-x.obj", "M", "/d/_x.obj", "M", 0},
               {"/d/part.obj", "M", "/d/part.OBJ", "M", 0},
               {"/d/part.OBJ", "M", "/d/part.Obj", "M", 0},
               {"/d/relief.3ds", "Bitmap1", "/d/relief.3DS", "Bitmap1", 8},
               {"/d/a b.3ds", "M", "/d/a_b.3ds", "M", 8}};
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

// A material named after the picture its texture came from: the picture beside the model file, or the
// skin an MD2 file names, is named without the first picture's extension, and the model reopens with it.
TEST_P(SavedPictures, MaterialNamedAfterItsPictureGivesThePictureThatName) {
  const std::string dir = MakeTempDir("texname"), file = dir + "/kit" + GetParam();
  TScene red = Relief(kRed);
  ASSERT_EQ(red.Materials.size(), 1u);
  red.Materials[0].mtName = "cordo-kitcar.png";
  ASSERT_TRUE(OpglModelLoader->SaveToFile(file, red.Models, red.Materials, true)) << OpglModelLoader->LastError();
  for (const std::string& name : Listing(dir)) EXPECT_EQ(name.find(".png"), std::string::npos) << name;
  // 3DS names are cut to 8.3: only the other two keep the material's part whole.
  if (std::string(GetParam()) != ".3ds") {
    const std::vector<std::string> names = Listing(dir);
    EXPECT_NE(std::find(names.begin(), names.end(), "kit_cordo-kitcar.bmp"), names.end())
        << testing::PrintToString(names);
  }
  OpglTextureManager->Clear();
  EXPECT_TRUE(ShowsPicture(Reopen(file), kRed));
}

INSTANTIATE_TEST_SUITE_P(Writers, SavedPictures, testing::Values(".obj", ".3ds", ".md2"),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param + 1); });

// ---- files of one save ----

// A relief of aColour whose textured material has that diffuse colour and an emission of aEmission,
// with aExtra untextured materials beside it on every other face (the first face keeps the textured
// one), so that the material file outweighs a picture.
TScene Dressed(const TMean& aColour, float aEmission, int aExtra) {
  TScene s;
  TBitmap picture;
  FillPicture(picture, aColour);
  EXPECT_TRUE(OpglModelManager->RasterToModel(&picture, s.Models, s.Materials, nullptr, 1, 2, 1, 0, false));
  if (s.Materials.empty() || s.Models.empty()) return s;
  // The model file differs too, not only what lies beside it: by its name and, for MD2, which keeps
  // no name, by its place.
  s.Models[0].Name = "Relief" + std::to_string(static_cast<int>(aEmission * 100));
  for (T3dPoint& v : s.Models[0].Vertices) v.X += aEmission;
  TGLMaterial& m = s.Materials[0];
  m.mtDiffuse = TGLColor{{static_cast<float>(aColour[0] / 255), static_cast<float>(aColour[1] / 255),
                          static_cast<float>(aColour[2] / 255), 1}};
  m.mtEmission = TGLColor{{aEmission, aEmission, aEmission, 1}};
  // A copy: pushing onto the list moves its materials.
  const TGLMaterial first = m;
  for (int k = 1; k <= aExtra; ++k) {
    TGLMaterial extra = first;
    extra.mtName = "Extra" + std::to_string(k);
    extra.mtTexture = extra.mtTexture2 = 0;
    s.Materials.push_back(extra);
  }
  for (std::size_t f = 1; f < s.Models[0].Faces.size(); f += 2)
    s.Models[0].Faces[f].MatID = static_cast<int32_t>(f / 2 % (aExtra + 1));
  return s;
}

// The material of the first face, as read back: its diffuse colour and emission are the scene's.
testing::AssertionResult HasMaterialOf(const TScene& aScene, const TMean& aColour, float aEmission) {
  if (aScene.Models.empty() || aScene.Models[0].Faces.empty()) return testing::AssertionFailure() << "no faces";
  const TGLMaterial& m = aScene.Materials.at(static_cast<std::size_t>(aScene.Models[0].Faces[0].MatID));
  for (int c = 0; c < 3; ++c)
    if (std::fabs(m.mtDiffuse[c] * 255 - aColour[c]) > 1.5)
      return testing::AssertionFailure() << m.mtName.str() << ": diffuse (" << m.mtDiffuse[0] * 255 << ", "
                                         << m.mtDiffuse[1] * 255 << ", " << m.mtDiffuse[2] * 255 << ")";
  if (std::fabs(m.mtEmission[0] - aEmission) > 0.005f)
    return testing::AssertionFailure() << m.mtName.str() << ": emission " << m.mtEmission[0];
  return testing::AssertionSuccess();
}

// Every file of a folder by name: its bytes.
std::map<std::string, std::string> Files(const std::string& aDir) {
  std::map<std::string, std::string> files;
  for (const std::string& n : Listing(aDir)) files[n] = ReadFile(aDir + "/" + n);
  return files;
}

// The names of the files of aDir that are not as aOld has them: changed, new or gone.
std::vector<std::string> Changed(const std::string& aDir, const std::map<std::string, std::string>& aOld) {
  std::map<std::string, std::string> now = Files(aDir);
  std::vector<std::string> changed;
  for (const auto& [name, bytes] : now)
    if (const auto it = aOld.find(name); it == aOld.end() || it->second != bytes) changed.push_back(name);
  for (const auto& [name, bytes] : aOld)
    if (now.count(name) == 0) changed.push_back(name + " (gone)");
  return changed;
}

bool SaveScene(const std::string& aFile, TScene& aScene) {
  return OpglModelLoader->SaveToFile(aFile, aScene.Models, aScene.Materials, true);
}

struct TTwinRow {
  const char* Name;
  const char* FileA;
  const char* FileB;
};
void PrintTo(const TTwinRow& r, std::ostream* os) { *os << r.Name; }

class SavedTwins : public TPictureSaveTest, public testing::WithParamInterface<TTwinRow> {};

// Two model files whose names differ in case only (three files on Linux), or whose names become one
// when made safe for a picture's name, share no material file, side file or picture: each reopens,
// through the readers, with its own material and picture.
TEST_P(SavedTwins, EachReopensWithItsOwnMaterialAndPicture) {
  const std::string dir = MakeTempDir("twins") + "/";
  const std::string a = dir + GetParam().FileA, b = dir + GetParam().FileB;
  TScene red = Dressed(kRed, 0.25f, 2), blue = Dressed(kBlue, 0.5f, 2);
  ASSERT_TRUE(SaveScene(a, red)) << OpglModelLoader->LastError();
  ASSERT_TRUE(SaveScene(b, blue)) << OpglModelLoader->LastError();
  OpglTextureManager->Clear();
  const TScene backA = Reopen(a), backB = Reopen(b);
  EXPECT_TRUE(HasMaterialOf(backA, kRed, 0.25f));
  EXPECT_TRUE(HasMaterialOf(backB, kBlue, 0.5f));
  EXPECT_TRUE(ShowsPicture(backA, kRed));
  EXPECT_TRUE(ShowsPicture(backB, kBlue));
}

INSTANTIATE_TEST_SUITE_P(Names, SavedTwins,
                         testing::Values(TTwinRow{"ObjCase", "part.obj", "part.OBJ"},
                                         TTwinRow{"ObjMixedCase", "part.Obj", "part.oBJ"},
                                         TTwinRow{"ObjBlankAndUnderscore", "a b.obj", "a_b.obj"},
                                         TTwinRow{"ThreeDsCase", "x.3ds", "x.3DS"},
                                         TTwinRow{"ThreeDsBlankAndUnderscore", "a b.3ds", "a_b.3ds"}),
                         [](const testing::TestParamInfo<TTwinRow>& i) { return std::string(i.param.Name); });

// The names a save keeps today: the side file of a lower-case model name in lower case, of the
// 3DS files the program names (".3DS") ".3DSEX", the pictures after the model's name.
TEST_F(TPictureSaveTest, UsualNamesStay) {
  const std::string dir = MakeTempDir("usual") + "/";
  TScene red = Dressed(kRed, 0.25f, 0);
  ASSERT_TRUE(SaveScene(dir + "part.obj", red));
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"part.mtl", "part.obj", "part_Bitmap1.bmp"}));
  const std::string other = MakeTempDir("usual3ds") + "/";
  ASSERT_TRUE(SaveScene(other + "x.3DS", red));
  EXPECT_TRUE(FileExists(other + "x.3DSEX"));
}

struct TWholeRow {
  const char* Name;
  const char* File;
  bool Materials;  // the save keeps the material's colours (in a material or side file); MD2 keeps only skins
};
void PrintTo(const TWholeRow& r, std::ostream* os) { *os << r.Name; }

class SavedWhole : public TPictureSaveTest, public testing::WithParamInterface<TWholeRow> {
 protected:
  // The files a save of aScene as aFile writes, by name, sorted by the order the save writes them:
  // pictures, then the material or side file if there is one, then the model file; each must be larger
  // than the ones before, so that a file-size limit just below one file's size stops the save in that file.
  static std::vector<std::pair<std::string, std::size_t>> WrittenFiles(const std::string& aFile, TScene& aScene) {
    const std::string dir = MakeTempDir("probe"), file = dir + "/" + ExtractFileName(aFile);
    EXPECT_TRUE(SaveScene(file, aScene)) << OpglModelLoader->LastError();
    std::vector<std::pair<std::string, std::size_t>> pictures, others;
    for (const auto& [name, bytes] : Files(dir))
      (name.ends_with(".bmp") ? pictures : others).emplace_back(name, bytes.size());
    std::sort(pictures.begin(), pictures.end(), [](const auto& x, const auto& y) { return x.second < y.second; });
    std::sort(others.begin(), others.end(), [&](const auto& x, const auto& y) {
      return (x.first == ExtractFileName(aFile)) < (y.first == ExtractFileName(aFile));
    });
    pictures.insert(pictures.end(), others.begin(), others.end());
    return pictures;
  }
};

// A full disk (a file-size limit) met in a picture, in the material or side file or in the model file:
// the save is refused with the system's reason naming that file, and every old file of the folder
// stays byte for byte, with no temporary file left. The old model reopens as it was; the same save
// without the limit goes through and replaces every file.
TEST_P(SavedWhole, FullDiskInAnyFileKeepsEveryOldFile) {
  const TWholeRow& row = GetParam();
  const std::string dir = MakeTempDir("whole"), file = dir + "/" + row.File;
  TScene blue = Dressed(kBlue, 0.5f, 8), red = Dressed(kRed, 0.25f, 8);
  ASSERT_TRUE(SaveScene(file, blue)) << OpglModelLoader->LastError();
  const std::map<std::string, std::string> old = Files(dir);
  const auto written = WrittenFiles(file, red);
  ASSERT_EQ(written.size(), old.size());
  ASSERT_GE(written.size(), row.Materials ? 3u : 2u);
  for (std::size_t k = written.size() - (row.Materials ? 2 : 1); k < written.size(); ++k)
    ASSERT_LT(written[k - 1].second, written[k].second) << written[k - 1].first << " and " << written[k].first;
  for (const auto& [name, size] : written) {
    if (name.ends_with(".bmp") && name != written[0].first) continue;  // one picture stands for all
    SCOPED_TRACE(name);
    bool saved = true;
    {
      TFileSizeLimit full(size - 1);
      saved = SaveScene(file, red);
    }
    EXPECT_FALSE(saved);
    const std::string& reason = OpglModelLoader->LastError();
    EXPECT_NE(reason.find("File too large"), std::string::npos) << reason;
    EXPECT_NE(reason.find("/" + name), std::string::npos) << reason;
    EXPECT_EQ(Changed(dir, old), std::vector<std::string>{});
  }
  OpglTextureManager->Clear();
  const TScene back = Reopen(file);
  if (row.Materials) {
    EXPECT_TRUE(HasMaterialOf(back, kBlue, 0.5f));
  }
  EXPECT_TRUE(ShowsPicture(back, kBlue));
  red = Dressed(kRed, 0.25f, 8);  // its texture went with the others
  ASSERT_TRUE(SaveScene(file, red)) << OpglModelLoader->LastError();
  std::vector<std::string> names;
  for (const auto& [name, size] : written) names.push_back(name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(Changed(dir, old), names);
  OpglTextureManager->Clear();
  const TScene now = Reopen(file);
  if (row.Materials) {
    EXPECT_TRUE(HasMaterialOf(now, kRed, 0.25f));
  }
  EXPECT_TRUE(ShowsPicture(now, kRed));
}

struct TReadOnlyRow {
  const char* Name;
  const char* File;
  enum TWhich { kModel, kSide, kPicture } Which;
};
void PrintTo(const TReadOnlyRow& r, std::ostream* os) { *os << r.Name; }

class SavedReadOnly : public TPictureSaveTest, public testing::WithParamInterface<TReadOnlyRow> {};

// A file of the save made read-only (0444) in a folder open to writing is not written over, also by
// root: the save is refused with the system's reason naming it, and every old file stays.
TEST_P(SavedReadOnly, KeepsEveryOldFile) {
  const TReadOnlyRow& row = GetParam();
  const std::string dir = MakeTempDir("readonly"), file = dir + "/" + row.File;
  TScene blue = Dressed(kBlue, 0.5f, 1), red = Dressed(kRed, 0.25f, 1);
  ASSERT_TRUE(SaveScene(file, blue)) << OpglModelLoader->LastError();
  const std::map<std::string, std::string> old = Files(dir);
  std::string locked;
  for (const auto& [name, bytes] : old) {
    const bool model = name == row.File, picture = name.ends_with(".bmp");
    if ((row.Which == TReadOnlyRow::kModel && model) || (row.Which == TReadOnlyRow::kPicture && picture) ||
        (row.Which == TReadOnlyRow::kSide && !model && !picture))
      locked = name;
  }
  ASSERT_FALSE(locked.empty());
  const std::string path = dir + "/" + locked;
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(SaveScene(file, red));
  const std::string& reason = OpglModelLoader->LastError();
  EXPECT_NE(reason.find("Permission denied"), std::string::npos) << reason;
  EXPECT_NE(reason.find("/" + locked), std::string::npos) << reason;
  EXPECT_EQ(Changed(dir, old), std::vector<std::string>{});
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  chmod(path.c_str(), 0644);
}

INSTANTIATE_TEST_SUITE_P(Writers, SavedWhole,
                         testing::Values(TWholeRow{"Obj", "scene.obj", true}, TWholeRow{"ThreeDs", "scene.3ds", true},
                                         TWholeRow{"Md2", "scene.md2", false}),
                         [](const testing::TestParamInfo<TWholeRow>& i) { return std::string(i.param.Name); });

INSTANTIATE_TEST_SUITE_P(Files, SavedReadOnly,
                         testing::Values(TReadOnlyRow{"ObjModel", "scene.obj", TReadOnlyRow::kModel},
                                         TReadOnlyRow{"ObjMaterialFile", "scene.obj", TReadOnlyRow::kSide},
                                         TReadOnlyRow{"ObjPicture", "scene.obj", TReadOnlyRow::kPicture},
                                         TReadOnlyRow{"ThreeDsModel", "scene.3ds", TReadOnlyRow::kModel},
                                         TReadOnlyRow{"ThreeDsSideFile", "scene.3ds", TReadOnlyRow::kSide},
                                         TReadOnlyRow{"ThreeDsPicture", "scene.3ds", TReadOnlyRow::kPicture},
                                         TReadOnlyRow{"Md2Model", "scene.md2", TReadOnlyRow::kModel},
                                         TReadOnlyRow{"Md2Picture", "scene.md2", TReadOnlyRow::kPicture}),
                         [](const testing::TestParamInfo<TReadOnlyRow>& i) { return std::string(i.param.Name); });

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
