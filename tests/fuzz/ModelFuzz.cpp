// libFuzzer target for one model format through the model file front door (RV_FUZZ_EXTENSION names
// it). A read must return, never raise or crash; a failed read appends neither models nor materials,
// and what a read appends has every index inside its arrays.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "math2d/FoundationModules.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/SceneModules.h"
#include "platform/Modules.h"
#include "rasterfx/RasterModules.h"

namespace {
std::string gFile;
TSilentUi gUi;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterFoundationModules();
  RegisterRasterModules();
  RegisterSceneModules();
  StartupModules();
  SetUiServices(&gUi);
  gFile = MakeFuzzFile(RV_FUZZ_EXTENSION);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  WriteFuzzInput(gFile, aData, aSize);
  T3dModels models;
  TGLMaterials materials;
  const bool ok = OpglModelLoader->LoadFromFile(gFile, models, materials);
  if (!ok && (!models.empty() || !materials.empty())) std::abort();
  if (!models.empty() && materials.empty()) std::abort();
  for (const T3DModel& m : models)
    for (const TTriangle& t : m.Faces)
      for (int k = 0; k < 3; ++k)
        if (t.VertexIDs[k] >= m.Vertices.size() || t.NormalIDs[k] >= m.Normals.size() ||
            (!m.TextureCoords.empty() && t.TextureIDs[k] >= m.TextureCoords.size()) || t.MatID < 0 ||
            static_cast<size_t>(t.MatID) >= materials.size())
          std::abort();
  return 0;
}
