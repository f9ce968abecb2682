// The shape rasteriser filling polygons and summing colours inside them on a 2000 x 2000 24-bit block,
// against a memset of the same block in the same run. A fill touches each covered byte once, so a
// polygon should stay within a small factor of the memset however many vertices it has; bytes
// processed are the block's bytes.
//   build-<dir>/bench/bench_raster_shape [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "BenchMain.h"
#include "raster/RastShapePaint.h"

namespace {

constexpr int kW = 2000, kH = 2000, kRowBytes = kW * 3;

std::vector<uint8_t>& Block() {
  static std::vector<uint8_t> b(size_t(kRowBytes) * kH, 0);
  return b;
}

// n points about the block's centre into the shared buffer: a star (radii alternating 950 and 600, so a
// scanline crosses about n / 6 edges) or a circle (two crossings per scanline).
int32_t Star(int32_t n, bool aSpiky) {
  TConstPoints& p = RastShapePointBuffer();
  for (int32_t i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n, r = (aSpiky && i % 2) ? 600 : 950;
    p[i] = TPoint{int32_t(std::lround(1000 + r * std::cos(a))), int32_t(std::lround(1000 + r * std::sin(a)))};
  }
  return n;
}

void BM_MemsetBlock(benchmark::State& state) {
  for (auto _ : state) {
    std::memset(Block().data(), 7, Block().size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(Block().size()));
}

// range(0): vertices, range(1): star (1) or circle (0).
void BM_PolygonFill(benchmark::State& state) {
  const int32_t n = Star(int32_t(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    RastShapePainter->Polygon(RastShapePointBuffer(), 0, n, 0, 0, 0x123456, true, Block().data(), kRowBytes, kW, kH, 3,
                              true);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(Block().size()));
}

void BM_PolygonAverageColor(benchmark::State& state) {
  const int32_t n = Star(int32_t(state.range(0)), state.range(1) != 0);
  uint64_t r, g, b, cnt;
  for (auto _ : state) {
    RastShapePainter->Get_PolygonAverageColor(r, g, b, cnt, RastShapePointBuffer(), 0, n, Block().data(), kRowBytes, kW,
                                              kH, 3, true);
    benchmark::DoNotOptimize(r + g + b + cnt);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(Block().size()));
}

void BM_ThickLines(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i)
      RastShapePainter->Line(10, 10 + 19 * i, 1990, 1990 - 19 * i, 9, 0x00FF00, Block().data(), kRowBytes, kW, kH, 3,
                             true, leRound);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_MemsetBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolygonFill)
    ->ArgNames({"vertices", "star"})
    ->Args({8, 1})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolygonAverageColor)
    ->ArgNames({"vertices", "star"})
    ->Args({8, 1})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThickLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithModules(argc, argv); }
