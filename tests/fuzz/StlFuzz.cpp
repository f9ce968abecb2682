// libFuzzer target for the STL readers (ASCII and binary, and the test that picks one). The input goes
// to a file, as the readers take file names; they must return, never raise or crash, and a failed
// read must leave the lists empty.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "math2d/FoundationModules.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/SceneModules.h"
#include "platform/Modules.h"
#include "platform/UiServices.h"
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
  gFile = MakeFuzzFile(".stl");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  WriteFuzzInput(gFile, aData, aSize);
  for (int form = 0; form < 3; ++form) {
    T3dModels models;
    TGLMaterials materials;
    bool ok = false;
    if (form == 0) ok = OpglModelLoader->LoadFromFile_STL(gFile, models, materials);
    if (form == 1) ok = OpglModelLoader->LoadFromFile_STL_Ascii(gFile, models, materials);
    if (form == 2) ok = OpglModelLoader->LoadFromFile_STL_Binary(gFile, models, materials);
    if (!ok && !models.empty()) std::abort();
    for (const T3DModel& m : models)
      for (const TTriangle& t : m.Faces)
        for (uint32_t v : t.VertexIDs)
          if (v >= m.Vertices.size()) std::abort();
  }
  return 0;
}
