// libFuzzer target for the run-length readers: RV_FUZZ_EXTENSION ".rle" (text) or ".rlex" (binary).
// The input goes to a file, as the readers take file names; they must return, never raise or crash.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Modules.h"
#include "raster/RasterModules.h"
#include "rasterio/RastFileManage.h"
#include "utility/FoundationModules.h"

namespace {
std::string gFile;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterFoundationModules();
  RegisterRasterModules();
  StartupModules();
  gFile = "/tmp/rv-fuzz-" + std::to_string(getpid()) + RV_FUZZ_EXTENSION;
  std::atexit([] { std::remove(gFile.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (FILE* f = std::fopen(gFile.c_str(), "wb")) {
    std::fwrite(aData, 1, aSize, f);
    std::fclose(f);
  }
  TBitmap bmp;
  RastFileManager->LoadRasterFile(gFile, &bmp, true);
  TBitmap eight;
  RastFileManager->LoadRleFile(gFile, &eight, true, true);
  RastFileManager->LoadRleFile_RLEX(gFile, &eight, true, true);
  return 0;
}
