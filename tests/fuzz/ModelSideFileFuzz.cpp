// libFuzzer target for a file a model reader finds beside the model: a fixed, valid model (the fixture
// RV_FUZZ_MODEL, copied once into the process's own folder) with the input as the file of its name and
// the extension RV_FUZZ_SIDE_EXTENSION, read through the model file front door. A fuzzed model would
// leave its side file unread in nearly every run. With RV_FUZZ_SIDE_FILE_KEEPS_MODEL the side file can
// change nothing but what it keeps (alphas and emission): the read succeeds and brings the models and
// materials of the model alone.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ModelFuzzSupport.h"
#include "platform/SysUtils.h"

namespace {

std::string gModel, gSideFile;

#ifdef RV_FUZZ_SIDE_FILE_KEEPS_MODEL
// What the model reads as without its side file.
struct TBaseline {
  std::size_t Models = 0;
  std::vector<std::size_t> Faces;
  TGLMaterials Materials;
} gBaseline;

bool SameColour(const TGLColor& a, const TGLColor& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

void CheckKeepsModel(bool aOk, const T3dModels& aModels, const TGLMaterials& aMaterials) {
  if (!aOk || aModels.size() != gBaseline.Models || aMaterials.size() != gBaseline.Materials.size()) std::abort();
  for (std::size_t i = 0; i < aModels.size(); ++i)
    if (aModels[i].Faces.size() != gBaseline.Faces[i]) std::abort();
  for (std::size_t i = 0; i < aMaterials.size(); ++i) {
    const TGLMaterial &m = aMaterials[i], &b = gBaseline.Materials[i];
    if (m.mtName.str() != b.mtName.str() || !SameColour(m.mtAmbient, b.mtAmbient) ||
        !SameColour(m.mtDiffuse, b.mtDiffuse) || !SameColour(m.mtSpecular, b.mtSpecular))
      std::abort();
  }
}
#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartModelFuzzing();
  const std::string folder = MakeFuzzFolder();
  gModel = folder + ExtractFileName(RV_FUZZ_MODEL);
  gSideFile = ChangeFileExt(gModel, RV_FUZZ_SIDE_EXTENSION);
  std::error_code ec;
  if (!std::filesystem::copy_file(RV_FUZZ_MODEL, gModel, ec)) {
    std::fprintf(stderr, "cannot copy the model %s: %s\n", RV_FUZZ_MODEL, ec.message().c_str());
    std::abort();
  }
#ifdef RV_FUZZ_SIDE_FILE_KEEPS_MODEL
  T3dModels models;
  if (!OpglModelLoader->LoadFromFile(gModel, models, gBaseline.Materials)) std::abort();
  gBaseline.Models = models.size();
  for (const T3DModel& m : models) gBaseline.Faces.push_back(m.Faces.size());
#endif
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  WriteFuzzInput(gSideFile, aData, aSize);
  T3dModels models;
  TGLMaterials materials;
  const bool ok = OpglModelLoader->LoadFromFile(gModel, models, materials);
  CheckModelRead(ok, models, materials);
#ifdef RV_FUZZ_SIDE_FILE_KEEPS_MODEL
  CheckKeepsModel(ok, models, materials);
#endif
  return 0;
}
