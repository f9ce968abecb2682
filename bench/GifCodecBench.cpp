// GIF decoding and encoding, ours beside giflib's (when the bench was built with it), on the same
// file held in memory. Usage: bench_gif_codec [file.gif]
// Without a file it makes a 2048 x 2048 picture of 256 colours: smooth shades under noise, which
// hardly compresses and so is the hardest case for an encoder. A dithered photo compresses better:
//   convert -seed 7 -size 2048x2048 plasma:fractal -colors 256 plasma.gif
// Prints, best of 7 runs each:
//   decode ours T ms giflib T ms
//   encode ours T ms giflib T ms
// or "failed" with exit status 1.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

#include "platform/Streams.h"
#include "rasterio/QelGifImage.h"

#ifdef RV_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace {

double BestMs(const std::function<void()>& Run) {
  double best = 1e300;
  for (int i = 0; i < 7; ++i) {
    const auto start = std::chrono::steady_clock::now();
    Run();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

std::vector<uint8_t> MakePicture() {
  TGIFStreamImage gif;
  for (int32_t i = 0; i < 256; ++i) gif.GlobalColorMap().Add(RGB(uint8_t(i), uint8_t(i * 3), uint8_t(255 - i)));
  constexpr int32_t W = 2048, H = 2048;
  auto* frame = new TGIFFrame(&gif);
  frame->SetBounds(0, 0, W, H);
  std::mt19937 random(4);
  uint8_t* p = frame->Data();
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const double shade = 128 + 70 * std::sin(x / 97.0) * std::cos(y / 61.0) + 50 * std::sin((x + y) / 233.0);
      *p++ = uint8_t(std::clamp(int(shade) + int(random() % 9) - 4, 0, 255));
    }
  TMemoryStream s;
  gif.SaveToStream(s);
  const auto* b = static_cast<const uint8_t*>(s.Memory());
  return std::vector<uint8_t>(b, b + s.Size());
}

#ifdef RV_HAVE_GIFLIB
struct TMemoryInput {
  const std::vector<uint8_t>* Bytes;
  size_t Position;
};

int ReadMemory(GifFileType* Gif, GifByteType* Buffer, int Count) {
  auto* in = static_cast<TMemoryInput*>(Gif->UserData);
  const size_t n = std::min(size_t(Count), in->Bytes->size() - in->Position);
  std::memcpy(Buffer, in->Bytes->data() + in->Position, n);
  in->Position += n;
  return int(n);
}

int WriteMemory(GifFileType* Gif, const GifByteType* Buffer, int Count) {
  auto* out = static_cast<std::vector<uint8_t>*>(Gif->UserData);
  out->insert(out->end(), Buffer, Buffer + Count);
  return Count;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint8_t> file;
  if (argc > 1) {
    std::ifstream f(argv[1], std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  } else {
    file = MakePicture();
  }

  // Ours: from a memory stream into frames, and those frames into a memory stream.
  TGIFStreamImage gif;
  TMemoryStream input;
  input.WriteBuffer(file.data(), int32_t(file.size()));
  try {
    input.SetPosition(0);
    gif.LoadFromStream(input);
  } catch (const GIFException& e) {
    std::printf("failed\n");
    return 1;
  }
  if (gif.Count() == 0 || gif.Frames(0)->Empty()) {
    std::printf("failed\n");
    return 1;
  }
  TGIFFrame& frame = *gif.Frames(0);
  std::printf("file %zu bytes, %d x %d, %d colours, %d frames\n", file.size(), frame.Width(), frame.Height(),
              frame.ActiveColorMap().Count(), gif.Count());
  const double oursDecode = BestMs([&] {
    TGIFStreamImage g;
    input.SetPosition(0);
    g.LoadFromStream(input);
  });
  // Both encoders write into memory that is already there, so that growing it is not timed.
  TMemoryStream out;
  out.SetSize(int64_t(file.size()) * 2 + 4096);
  size_t oursSize = 0;
  const double oursEncode = BestMs([&] {
    out.SetPosition(0);
    gif.SaveToStream(out);
    oursSize = size_t(out.Position());
  });

#ifdef RV_HAVE_GIFLIB
  const double giflibDecode = BestMs([&] {
    TMemoryInput in{&file, 0};
    int error = 0;
    GifFileType* g = DGifOpen(&in, ReadMemory, &error);
    if (!g || DGifSlurp(g) != GIF_OK) std::printf("giflib failed to decode\n");
    DGifCloseFile(g, &error);
  });
  // The first frame's pixels and colours, written by giflib the way our save writes them.
  const TGIFColorMap& map = frame.ActiveColorMap();
  std::vector<GifColorType> colours(size_t(1) << map.BitsPerPixel(), GifColorType{0, 0, 0});
  for (int32_t i = 0; i < map.Count(); ++i)
    colours[size_t(i)] =
        GifColorType{map.Data()[size_t(i)].Red, map.Data()[size_t(i)].Green, map.Data()[size_t(i)].Blue};
  size_t giflibSize = 0;
  std::vector<uint8_t> giflibOut;
  giflibOut.reserve(file.size() * 2 + 4096);
  const double giflibEncode = BestMs([&] {
    giflibOut.clear();
    int error = 0;
    GifFileType* g = EGifOpen(&giflibOut, WriteMemory, &error);
    ColorMapObject* cmap = GifMakeMapObject(int(colours.size()), colours.data());
    EGifPutScreenDesc(g, gif.GetWidth(), gif.GetHeight(), map.BitsPerPixel(), 0, cmap);
    EGifPutImageDesc(g, frame.Left(), frame.Top(), frame.Width(), frame.Height(), false, nullptr);
    for (int32_t y = 0; y < frame.Height(); ++y) EGifPutLine(g, frame.GetScanline(y), frame.Width());
    EGifCloseFile(g, &error);
    GifFreeMapObject(cmap);
    giflibSize = giflibOut.size();
  });
  std::printf("decode ours %.1f ms giflib %.1f ms\n", oursDecode, giflibDecode);
  std::printf("encode ours %.1f ms giflib %.1f ms (ours %zu bytes, giflib %zu bytes)\n", oursEncode, giflibEncode,
              oursSize, giflibSize);
#else
  std::printf("decode ours %.1f ms (giflib not built in)\n", oursDecode);
  std::printf("encode ours %.1f ms (%zu bytes)\n", oursEncode, oursSize);
#endif
  return 0;
}
