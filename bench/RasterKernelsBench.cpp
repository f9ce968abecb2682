// Row kernels of the raster library over a 4000 x 3000 24-bit photo-sized bitmap, against a memcpy of
// the same bytes in the same run. The kernels are memory-bound: they should stay within a small
// factor of the copy.
//   build-<dir>/bench/bench_raster_kernels [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "BenchMain.h"
#include "platform/Bitmap.h"
#include "raster/RastManage.h"
#include "raster/RastTransform.h"
#include "rasterfx/RastProcess.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// A smooth gradient with noise, like a photo: every byte varies, neighbouring pixels are close.
void FillPhoto(TBitmap& b) {
  b.SetPixelFormat(pf24bit);
  b.SetSize(kWidth, kHeight);
  std::mt19937 rng(1);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < kWidth; ++x) {
      const int n = int(rng() & 15);
      row[3 * x] = uint8_t((x / 16 + n) & 255);
      row[3 * x + 1] = uint8_t((y / 12 + n) & 255);
      row[3 * x + 2] = uint8_t(((x + y) / 28 + n) & 255);
    }
  }
}

TBitmap& Photo() {
  static TBitmap* b = [] {
    auto* p = new TBitmap();
    FillPhoto(*p);
    return p;
  }();
  return *b;
}

const int64_t kBytes = int64_t(kHeight) * ((kWidth * 3 + 3) & ~3);

void BM_Memcpy(benchmark::State& state) {
  const TBitmap& src = Photo();
  std::vector<uint8_t> dst(kBytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.Bits(), kBytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_GrayScale(benchmark::State& state) {
  TBitmap b;
  b.Assign(&Photo());
  for (auto _ : state) benchmark::DoNotOptimize(RastProcessor->GrayScale_TBitmap(&b, gsRGB, nullptr, nullptr));
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Threshold(benchmark::State& state) {
  TBitmap b;
  b.Assign(&Photo());
  for (auto _ : state) benchmark::DoNotOptimize(RastProcessor->Dichotomy_TBitmap(&b, 128, nullptr, nullptr, false));
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Histogram(benchmark::State& state) {
  THistogramTable r, g, b, grey;
  for (auto _ : state) benchmark::DoNotOptimize(RastManager->GetHistogramTable(&Photo(), r, g, b, grey, nullptr));
  state.SetBytesProcessed(state.iterations() * kBytes);
}

// The dialog's blur at its middle amount (25 split passes) and at amount 1 (one pass), per pass.
void BM_GaussianBlur(benchmark::State& state) {
  TBitmap b;
  b.Assign(&Photo());
  const uint32_t amount = uint32_t(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(RastProcessor->GaussianBlur_TBitmap(&b, amount, nullptr, nullptr));
  state.SetBytesProcessed(state.iterations() * kBytes * amount);
}

void BM_GrayLevelize(benchmark::State& state) {
  TBitmap b;
  b.Assign(&Photo());
  for (auto _ : state) benchmark::DoNotOptimize(RastProcessor->GrayLevelize_TBitmap(&b, 16, gsRGB, nullptr, nullptr));
  state.SetBytesProcessed(state.iterations() * kBytes);
}

// The resample kernel of the power-of-two sizing: 4000 x 3000 to 4096 x 2048.
void BM_PowerOf2ResizeKernel(benchmark::State& state) {
  TBitmap dst;
  dst.SetPixelFormat(pf24bit);
  for (auto _ : state) benchmark::DoNotOptimize(RastTransformer->BmpResize(&Photo(), &dst, 4096, 2048));
  state.SetBytesProcessed(state.iterations() * kBytes);
}

// The whole in-place operation, including its copy into the caller's bitmap.
void BM_RegularBitmapPowerOf2(benchmark::State& state) {
  TBitmap b;
  for (auto _ : state) {
    state.PauseTiming();
    b.Assign(&Photo());
    state.ResumeTiming();
    RastTransformer->RegularBitmap_PowerOf2(&b);
    benchmark::DoNotOptimize(b.Bits());
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrayScale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Threshold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Histogram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussianBlur)->Arg(1)->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrayLevelize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PowerOf2ResizeKernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegularBitmapPowerOf2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithModules(argc, argv); }
