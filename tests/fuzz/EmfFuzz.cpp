// libFuzzer target for the EMF player alone: the metafile class hands any other bytes to libwmf,
// which is not ours to fuzz. The player may only fail with EInvalidGraphic.
#include <cstddef>
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/PictureSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  try {
    TBitmap bmp;
    rvpicture::DecodeEmf(aData, aSize, bmp);
  } catch (const EInvalidGraphic&) {
  }
  return 0;
}
