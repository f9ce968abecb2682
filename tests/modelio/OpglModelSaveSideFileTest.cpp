// The files a save writes beside its model file: the 3DS reader still finds the side file older saves
// wrote, but not one that now belongs to another model, and the OBJ writer's MTL file alone is written
// through the same code as a whole save's, refusing with a reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/TestEnv.h"
#include "modelio/ModelFileSupport.h"
#include "modelio/ModelTestSupport.h"
#include "modelio/OpglModelLoad3DS.h"
#include "modelio/OpglModelLoadOBJA.h"
#include "platform/SysUtils.h"

namespace {

// One quad of one material whose emission only the side file keeps.
void SaveQuad(const std::string& aFile, float aEmission) {
  T3DModel m;
  m.Name = "Q";
  for (const auto& [x, y] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}})
    m.Vertices.push_back(T3dPoint{{{x, y, 0, 1}}});
  for (const uint32_t c : {1u, 2u}) {
    TTriangle f{};
    f.V1 = 0, f.V2 = c, f.V3 = c + 1;
    m.Faces.push_back(f);
  }
  T3dModels models{m};
  TGLMaterials materials = OneMaterial("Glow");
  materials[0].mtEmission = TGLColor{{aEmission, aEmission, aEmission, 1}};
  ASSERT_TRUE(OpglModelLoad3DSer->SaveToFile(aFile, models, materials)) << SaveFailureNote();
}

float EmissionOf(const std::string& aFile) {
  T3dModels models;
  TGLMaterials materials;
  EXPECT_TRUE(OpglModelLoad3DSer->LoadFromFile(aFile, models, materials)) << ReadFailureNote();
  return materials.empty() ? -1 : materials[0].mtEmission[0];
}

struct TOlderRow {
  const char* Name;
  bool OlderName;   // the side file is moved to the name older saves gave it (x.3DSEX)
  bool OwnerSaved;  // then x.3DS, another model, is saved beside it and owns that name
  float Emission;   // what x.3ds reopens with
};
void PrintTo(const TOlderRow& r, std::ostream* os) { *os << r.Name; }

class SideFileLookup : public testing::TestWithParam<TOlderRow> {};

TEST_P(SideFileLookup, FindsTheOlderNameOnlyWhileNoOtherModelOwnsIt) {
  const TOlderRow& row = GetParam();
  const std::string dir = MakeTempDir("sidelookup") + "/";
  SaveQuad(dir + "x.3ds", 0.25f);
  std::error_code ec;
  if (row.OlderName) std::filesystem::rename(dir + "x.3dsex", dir + "x.3DSEX", ec);
  if (row.OwnerSaved) SaveQuad(dir + "x.3DS", 0.5f);
  EXPECT_FLOAT_EQ(EmissionOf(dir + "x.3ds"), row.Emission);
  if (row.OwnerSaved) {
    EXPECT_FLOAT_EQ(EmissionOf(dir + "x.3DS"), 0.5f);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SideFileLookup,
                         testing::Values(TOlderRow{"ItsOwnName", false, false, 0.25f},
                                         TOlderRow{"OlderName", true, false, 0.25f},
                                         // The 3DS file's own values: none of another model's.
                                         TOlderRow{"OlderNameNowAnothers", true, true, 0.0f},
                                         TOlderRow{"ItsOwnNameBesideAnother", false, true, 0.25f}),
                         [](const testing::TestParamInfo<TOlderRow>& i) { return std::string(i.param.Name); });

// ---- the MTL file alone ----

TEST(SaveMaterialFile, WritesWhatTheModelsSaveWritesForTheMaterial) {
  const std::string dir = MakeTempDir("mtlalone") + "/";
  TGLMaterials materials = OneMaterial("Steel");
  materials[0].mtEmission = TGLColor{{0.25f, 0.25f, 0.25f, 1}};
  T3DModel m;
  m.Name = "T";
  for (float x : {0.f, 1.f, 2.f}) m.Vertices.push_back(T3dPoint{{{x, x * x, 0, 1}}});
  m.Faces.push_back(TTriangle{});
  m.Faces[0].V2 = 1, m.Faces[0].V3 = 2;
  T3dModels models{m};
  ClearSaveFailureNote();
  ASSERT_TRUE(OpglModelLoadObjAer->SaveToFile(dir + "t.obj", models, materials)) << SaveFailureNote();
  ASSERT_TRUE(OpglModelLoadObjAer->SaveMaterialFile(dir + "alone.mtl", materials, 0)) << SaveFailureNote();
  EXPECT_EQ(ReadFile(dir + "alone.mtl"), ReadFile(dir + "t.mtl"));
}

struct TRefusedMaterialRow {
  const char* Name;
  const char* File;  // under a fresh folder
  int32_t Material;
  const char* Reason;  // a part of the note
};
void PrintTo(const TRefusedMaterialRow& r, std::ostream* os) { *os << r.Name; }

class SaveMaterialFileRefused : public testing::TestWithParam<TRefusedMaterialRow> {};

TEST_P(SaveMaterialFileRefused, SaysWhyAndWritesNothing) {
  const std::string dir = MakeTempDir("mtlrefused");
  ClearSaveFailureNote();
  EXPECT_FALSE(
      OpglModelLoadObjAer->SaveMaterialFile(dir + "/" + GetParam().File, OneMaterial("M"), GetParam().Material));
  EXPECT_NE(SaveFailureNote().find(GetParam().Reason), std::string::npos) << SaveFailureNote();
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  ClearSaveFailureNote();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SaveMaterialFileRefused,
    testing::Values(TRefusedMaterialRow{"NoSuchMaterial", "m.mtl", 1, "there is no material 1 among the 1 materials"},
                    TRefusedMaterialRow{"MissingFolder", "no/such/m.mtl", 0, "/no/such/m.mtl\". No such file"}),
    [](const testing::TestParamInfo<TRefusedMaterialRow>& i) { return std::string(i.param.Name); });

}  // namespace
