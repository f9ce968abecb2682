// The octree reduction of a photo to 256 colours, without and with Floyd-Steinberg dithering: prints
// the time and the PSNR against the original, to be set beside ImageMagick's "-colors 256" on the same
// picture. Usage: bench_octree_reduce [picture]; without one, a 2048 x 2048 synthetic photo is used,
// which "bench_octree_reduce --write-synthetic out.png" writes out.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "math2d/FoundationModules.h"
#include "platform/Bitmap.h"
#include "platform/Modules.h"
#include "rasterfx/RasterModules.h"
#include "rasterio/QelGifImage.h"
#include "rasterio/RastFileManage.h"

namespace {

// Fractal value noise in -1..1: octaves from 512 pixels down to 2, each half the weight of the last.
std::vector<float> FractalNoise(int32_t w, int32_t h, uint32_t aSeed) {
  std::vector<float> out(size_t(w) * h, 0.0f);
  std::mt19937 rng(aSeed);
  std::uniform_real_distribution<float> uni(-1.0f, 1.0f);
  float weight = 0.5f;
  for (int32_t cell = 512; cell >= 2; cell /= 2, weight *= 0.55f) {
    const int32_t gw = w / cell + 2, gh = h / cell + 2;
    std::vector<float> grid(size_t(gw) * gh);
    for (float& g : grid) g = uni(rng);
    for (int32_t y = 0; y < h; ++y) {
      const float fy = float(y) / cell;
      const int32_t gy = int32_t(fy);
      const float ty = (fy - gy) * (fy - gy) * (3 - 2 * (fy - gy));
      const float* g0 = &grid[size_t(gy) * gw];
      const float* g1 = g0 + gw;
      float* row = &out[size_t(y) * w];
      for (int32_t x = 0; x < w; ++x) {
        const float fx = float(x) / cell;
        const int32_t gx = int32_t(fx);
        const float tx = (fx - gx) * (fx - gx) * (3 - 2 * (fx - gx));
        const float top = g0[gx] + (g0[gx + 1] - g0[gx]) * tx, bottom = g1[gx] + (g1[gx + 1] - g1[gx]) * tx;
        row[x] += weight * (top + (bottom - top) * ty);
      }
    }
  }
  return out;
}

// Something like a photo: brightness and colour that wander at every scale, a few hard-edged objects
// and a little grain.
void SyntheticPhoto(TBitmap& bmp, int32_t w, int32_t h) {
  const std::vector<float> light = FractalNoise(w, h, 1), warm = FractalNoise(w, h, 2), green = FractalNoise(w, h, 3);
  struct TDisc {
    float X, Y, R, Red, Green, Blue;
  };
  const TDisc discs[] = {{0.3f, 0.35f, 0.12f, 200, 60, 40},
                         {0.7f, 0.6f, 0.18f, 40, 90, 170},
                         {0.55f, 0.2f, 0.07f, 230, 210, 80},
                         {0.2f, 0.75f, 0.1f, 70, 150, 60}};
  std::mt19937 rng(4);
  std::normal_distribution<float> grain(0.0f, 2.0f);
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(w, h);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = bmp.ScanLine(y);
    for (int32_t x = 0; x < w; ++x) {
      const size_t i = size_t(y) * w + x;
      const float l = 120 + 110 * light[i], a = 70 * warm[i], b = 60 * green[i];
      float rgb[3] = {l + a, l - 0.4f * a + b, l - 0.6f * a - b};
      for (const TDisc& d : discs) {
        const float dx = float(x) / w - d.X, dy = float(y) / h - d.Y;
        if (dx * dx + dy * dy < d.R * d.R) {
          const float shade = 0.75f + 0.5f * (l / 255);
          rgb[0] = d.Red * shade;
          rgb[1] = d.Green * shade;
          rgb[2] = d.Blue * shade;
        }
      }
      for (int c = 0; c < 3; ++c) row[3 * x + 2 - c] = uint8_t(std::clamp(rgb[c] + grain(rng), 0.0f, 255.0f));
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
  if (argc == 3 && std::string(argv[1]) == "--write-synthetic") {
    // The built-in picture as a file, for other tools to reduce the same pixels.
    SyntheticPhoto(src, 2048, 2048);
    const bool ok = RastFileManager->SaveRasterFile(argv[2], &src);
    std::printf(ok ? "written %s\n" : "failed\n", argv[2]);
    ShutdownModules();
    return ok ? 0 : 1;
  }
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
