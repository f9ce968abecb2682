// libFuzzer target for the image-effect readers: the input is read as one effect and as an effect list;
// an effect that was read is written again with all its operations and must read back as many.
#include <cstdint>
#include <string>

#include "RasterFuzzSupport.h"
#include "rasterio/RastFileManage.h"

namespace {
std::string gFile, gAgain;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartRasterFuzzing();
  gFile = MakeFuzzFile(".txt");
  gAgain = "/tmp/rv-fuzz-again-" + std::to_string(getpid()) + ".txt";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  WriteFuzzInput(gFile, aData, aSize);
  TImageEffect e;
  RastManager->Initial_TImageEffect(e, "");
  if (RastFileManager->LoadFile_TImageEffect(gFile, e) && !e.ieImagePrcs.empty()) {
    RastManager->Clear_TBitmap(e.ieThumbBmp);  // no thumbnail file beside the copy
    RastFileManager->SaveFile_TImageEffect(gAgain, e, true);
    TImageEffect back;
    RastManager->Initial_TImageEffect(back, "");
    if (!RastFileManager->LoadFile_TImageEffect(gAgain, back) || back.ieImagePrcs.size() != e.ieImagePrcs.size())
      __builtin_trap();
    RastManager->Clear_TImageEffect(back);
    std::remove(gAgain.c_str());
  }
  RastManager->Clear_TImageEffect(e);
  TImageEffectList list;
  RastFileManager->LoadFile_TImageEffectList(gFile, &list);
  return 0;
}
