// libFuzzer target for the BMP reader: any input either decodes or raises EInvalidGraphic; a decoded
// picture saves and reads back to the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/PictureLimits.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The save and the read back each take the picture's size again and touch every page of it, where
  // a run-length file of a few KB can declare 512 MB that the reader never touches: a low cap keeps
  // this target's own work well inside the fuzzer's memory limit, and its runs fast. Only the cap is
  // lowered; the reader's own checks are as they are.
  rvpicture::SetMaxImageBytes(int64_t(16) << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  TBitmap bmp;
  try {
    bmp.LoadFromBuffer(aData, aSize);
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  const std::vector<uint8_t> saved = bmp.SaveToBuffer();
  TBitmap back;
  back.LoadFromBuffer(saved.data(), saved.size());
  if (back.Width() != bmp.Width() || back.Height() != bmp.Height() || back.PixelFormat() != bmp.PixelFormat())
    __builtin_trap();
  for (int32_t y = 0; y < bmp.Height(); ++y)
    if (std::memcmp(back.ScanLine(y), bmp.ScanLine(y), size_t(bmp.Width()) * bmp.BitsPerPixel() / 8) != 0)
      __builtin_trap();
  return 0;
}
