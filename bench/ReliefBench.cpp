// Raster-to-relief conversion of a one-megapixel picture at smoothness 0, 5 and 20. The smoothing
// window is a summed-area lookup, so the three times should stay close together.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>

#define RV_BENCH_SCENE
#include "BenchMain.h"
#include "model/OpglModelManage.h"
#include "platform/Bitmap.h"

namespace {

// Returns a 24-bit bitmap of pure noise that the caller owns. The fixed seed makes each call with
// the same size give the same pixels, so the smoothness settings are compared on equal input.
std::unique_ptr<TBitmap> Picture(int32_t aWidth, int32_t aHeight) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(aWidth, aHeight);
  std::mt19937 rng(7);
  for (int32_t y = 0; y < aHeight; ++y) {
    uint8_t* p = bmp->ScanLine(y);
    // The shift keeps the top 8 of the generator's 32 bits, a value from 0 to 255.
    for (int32_t i = 0; i < 3 * aWidth; ++i) p[i] = static_cast<uint8_t>(rng() >> 24);
  }
  return bmp;
}

void BM_RasterToModel(benchmark::State& state) {
  auto bmp = Picture(1000, 1000);
  const int32_t smoothness = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    // Fresh containers each pass keep results from piling up; their construction and destruction
    // count in the measured time.
    T3dModels models;
    TGLMaterials materials;
    const bool ok =
        OpglModelManager->RasterToModel(bmp.get(), models, materials, nullptr, 0.1f, 13.5f, 2.0f, smoothness, true);
    // SkipWithError does not leave the function: the rest of this pass still runs, then the loop
    // ends.
    if (!ok) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(models.data());
  }
}
BENCHMARK(BM_RasterToModel)->Arg(0)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

// Times the point grid alone, on 1024 x 1024 = 1,048,576 pixels against 1,000,000 above.
void BM_RasterToPointArray(benchmark::State& state) {
  auto bmp = Picture(1024, 1024);
  const int32_t smoothness = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    TPointArray2 grid;
    OpglModelManager->RasterToPointArray(bmp.get(), grid, smoothness, false);
    benchmark::DoNotOptimize(grid.data());
  }
}
BENCHMARK(BM_RasterToPointArray)->Arg(0)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithModules(argc, argv); }
