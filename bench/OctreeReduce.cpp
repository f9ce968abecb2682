// The octree reduction of a photo to 256 colours, without and with Floyd-Steinberg dithering: prints
// the time and the PSNR against the original, to be set beside ImageMagick's "-colors 256" on the same
// picture. Usage: bench_octree_reduce [picture]; without one, a 2048 x 2048 synthetic photo is used.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/Bitmap.h"
#include "platform/Modules.h"
#include "raster/RasterModules.h"
#include "rasterio/QelGifImage.h"
#include "rasterio/RastFileManage.h"
#include "utility/FoundationModules.h"

namespace {

void SyntheticPhoto(TBitmap& bmp, int32_t w, int32_t h) {
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(w, h);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = bmp.ScanLine(y);
    for (int32_t x = 0; x < w; ++x) {
      const double fx = x / double(w), fy = y / double(h);
      row[3 * x] = uint8_t(127.5 + 127.5 * std::sin(6.0 * fx + 3.0 * fy * fy));
      row[3 * x + 1] = uint8_t(127.5 + 127.5 * std::cos(9.0 * fy - 2.0 * fx));
      row[3 * x + 2] = uint8_t(127.5 + 127.5 * std::sin(4.0 * (fx + fy) + std::cos(12.0 * fx)));
    }
  }
}

double Psnr(const TBitmap& a24, const TBitmap& b8) {
  RGBQUAD table[256] = {};
  b8.GetColorTable(0, 256, table);
  double sum = 0;
  for (int32_t y = 0; y < a24.Height(); ++y) {
    const uint8_t* s = a24.ScanLine(y);
    const uint8_t* d = b8.ScanLine(y);
    for (int32_t x = 0; x < a24.Width(); ++x) {
      const RGBQUAD& q = table[d[x]];
      const double db = s[3 * x] - q.rgbBlue, dg = s[3 * x + 1] - q.rgbGreen, dr = s[3 * x + 2] - q.rgbRed;
      sum += db * db + dg * dg + dr * dr;
    }
  }
  const double mse = sum / (3.0 * a24.Width() * a24.Height());
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

void Measure(const char* aName, TBitmap& aSource, const std::function<std::unique_ptr<TBitmap>(TBitmap&)>& aReduce) {
  TBitmap work;
  work.Assign(&aSource);
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<TBitmap> out = aReduce(work);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s ms %.1f psnr %.2f\n", aName, ms, Psnr(aSource, *out));
}

}  // namespace

int main(int argc, char** argv) {
  RegisterFoundationModules();
  RegisterRasterModules();
  StartupModules();
  TBitmap src;
  if (argc > 1) {
    if (!RastFileManager->LoadRasterFile(argv[1], &src, true)) {
      std::printf("failed\n");
      ShutdownModules();
      return 1;
    }
    src.SetPixelFormat(pf24bit);
  } else {
    SyntheticPhoto(src, 2048, 2048);
  }
  std::printf("width %d height %d colours 256\n", src.Width(), src.Height());
  Measure("octree", src, [](TBitmap& b) {
    int32_t count = 256;
    return ReduceColorsToPalette(&b, count, nullptr);
  });
  Measure("octree+floyd-steinberg", src,
          [](TBitmap& b) { return ReduceBitmapColors(&b, rmQuantize, dmFloydSteinberg, 8, nullptr); });
  ShutdownModules();
  return 0;
}
