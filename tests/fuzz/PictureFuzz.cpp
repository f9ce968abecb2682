// libFuzzer target for one picture reader, chosen by RV_FUZZ_EXTENSION at build time. A reader may
// only fail with EInvalidGraphic; any other exception escapes and counts as a crash.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/Picture.h"
#include "platform/PictureLimits.h"

#ifdef RV_FUZZ_MEND_PNG_CHUNKS
#include "PngFuzzMutator.h"
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The copy AssignTo makes doubles the picture, and a few KB of fax data fill a 16384 x 16384 one:
  // under the default cap the two would pass the fuzzer's 1 GB limit. Only the cap is lowered; the
  // readers' own checks are as they are.
  rvpicture::SetMaxImageBytes(int64_t(128) << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  std::unique_ptr<TGraphic> g = TPicture::CreateGraphicForFile("input" RV_FUZZ_EXTENSION);
  if (!g) __builtin_trap();
  try {
    g->LoadFromBuffer(aData, aSize);
    TBitmap bmp;
    g->AssignTo(&bmp);
  } catch (const EInvalidGraphic&) {
  }
  return 0;
}
