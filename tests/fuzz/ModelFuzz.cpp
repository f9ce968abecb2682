// libFuzzer target for one model format through the model file front door (RV_FUZZ_EXTENSION names
// it). A read must return, never raise or crash, and pass the checks of CheckModelRead.
#include <cstdint>
#include <string>

#include "ModelFuzzSupport.h"

namespace {
std::string gFile;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartModelFuzzing();
  gFile = MakeFuzzFile(RV_FUZZ_EXTENSION);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  WriteFuzzInput(gFile, aData, aSize);
  T3dModels models;
  TGLMaterials materials;
  const bool ok = OpglModelLoader->LoadFromFile(gFile, models, materials);
  CheckModelRead(ok, models, materials);
  return 0;
}
