// libFuzzer target for the GIF codec: a whole stream is read; what was read is rendered frame by
// frame, written again and read back. Only GIFException may come out; any other exception escapes
// and counts as a crash, and so does a second reading that differs from the first.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/Streams.h"
#include "rasterio/QelGifImage.h"

namespace {

// Rendering and writing again cost time and memory per pixel: beyond this many (a few bytes can
// claim 2^28 pixels) the fuzzer only reads, and so stays fast.
constexpr int64_t kPixelLimit = int64_t(1) << 22;

// The frames that have pixels, in order (frames of extensions only may join the next frame when
// written again: the stream does not mark where they end).
std::vector<TGIFFrame*> PixelFrames(TGIFStreamImage& Gif) {
  std::vector<TGIFFrame*> frames;
  for (int32_t i = 0; i < Gif.Count(); ++i)
    if (!Gif.Frames(i)->Empty()) frames.push_back(Gif.Frames(i));
  return frames;
}

void ReadBack(TGIFStreamImage& Gif) {
  TMemoryStream saved;
  Gif.SaveToStream(saved);
  saved.SetPosition(0);
  TGIFStreamImage back;
  back.LoadFromStream(saved);
  const std::vector<TGIFFrame*> a = PixelFrames(Gif), b = PixelFrames(back);
  if (a.size() != b.size()) __builtin_trap();
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i]->BoundsRect() == b[i]->BoundsRect()) ||
        std::memcmp(a[i]->Data(), b[i]->Data(), size_t(a[i]->DataSize())) != 0)
      __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  TMemoryStream input;
  input.WriteBuffer(aData, int32_t(aSize));
  input.SetPosition(0);
  TGIFStreamImage gif;
  try {
    gif.LoadFromStream(input);
  } catch (const GIFException&) {
    return 0;
  }
  int64_t pixels = 0;
  for (int32_t i = 0; i < gif.Count(); ++i) pixels += gif.Frames(i)->DataSize();
  // Drawing allocates the whole screen: a read must not accept one its frames do not justify.
  const int64_t screen = int64_t(gif.GetWidth()) * gif.GetHeight();
  if (screen > GIFMaxBlankScreenPixels && screen > pixels) __builtin_trap();
  if (pixels > kPixelLimit) return 0;
  for (int32_t i = 0; i < gif.Count(); ++i) try {
      gif.Frames(i)->HasMask();
    } catch (const GIFException&) {
    }
  try {
    ReadBack(gif);
  } catch (const GIFException&) {
  }
  return 0;
}
