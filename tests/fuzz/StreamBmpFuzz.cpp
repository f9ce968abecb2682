// libFuzzer target for the streaming BMP reader: the input is read into a bitmap and into bytes; a file
// the byte reader takes must come into the bitmap whole. Reads are capped low to keep runs fast.
#include <cstdint>
#include <string>

#include "RasterFuzzSupport.h"
#include "platform/Bitmap.h"
#include "rasterio/RastBmpFileManage.h"

namespace {
std::string gFile;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartRasterFuzzing();
  RastBmpFileManager->FMaxReadBytes = int64_t(1) << 24;
  gFile = MakeFuzzFile(".bmp");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  WriteFuzzInput(gFile, aData, aSize);
  TBitmap bmp;
  const bool toBitmap = RastBmpFileManager->LoadFromFile(gFile, &bmp);
  TDynBytes rows;
  int32_t w = 0, h = 0, stride = 0;
  uint8_t bits = 0;
  bool up = false;
  TColorTable table;
  const bool toBytes = RastBmpFileManager->LoadFromFile(gFile, rows, w, h, stride, bits, up, &table);
  // A file the byte reader takes fits the cap whole, so the bitmap reader takes it whole too.
  if (toBytes && (!toBitmap || bmp.Width() != w || bmp.Height() != h || rows.size() != size_t(stride) * h))
    __builtin_trap();
  return 0;
}
