// libFuzzer target for the run-length readers: RV_FUZZ_EXTENSION ".rle" (text) or ".rlex" (binary).
// The input goes to a file, as the readers take file names; they must return, never raise or crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "RasterFuzzSupport.h"
#include "platform/Bitmap.h"
#include "rasterio/RastFileManage.h"

namespace {
std::string gFile;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The silent UI: a message box would otherwise make libFuzzer give up leak checking.
  StartRasterFuzzing();
  gFile = MakeFuzzFile(RV_FUZZ_EXTENSION);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  WriteFuzzInput(gFile, aData, aSize);
  TBitmap bmp;
  RastFileManager->LoadRasterFile(gFile, &bmp, true);
  TBitmap eight;
  RastFileManager->LoadRleFile(gFile, &eight, true, true);
  RastFileManager->LoadRleFile_RLEX(gFile, &eight, true, true);
  return 0;
}
