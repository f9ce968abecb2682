// Smoothing normals over coincident vertices: a height-field grid with separate vertices per face and
// one normal slot per vertex (as STL files give them), so every inner position is shared by six face
// corners and the smoothing writes into the model's own normal array.
#include <benchmark/benchmark.h>

#include <cmath>

#include "math2d/FoundationModules.h"
#include "model/OpglModelManage.h"
#include "modelio/SceneModules.h"
#include "platform/Modules.h"
#include "rasterfx/RasterModules.h"

namespace {

T3DModel Grid(int64_t aTriangles) {
  const int side = static_cast<int>(std::sqrt(static_cast<double>(aTriangles) / 2));
  T3DModel m;
  m.Name = "Grid";
  m.Vertices.reserve(static_cast<std::size_t>(side) * side * 6);
  m.Faces.reserve(static_cast<std::size_t>(side) * side * 2);
  auto at = [](int x, int y) {
    T3dPoint p;
    p.X = static_cast<float>(x);
    p.Y = std::sin(x * 0.1f) * std::cos(y * 0.1f);
    p.Z = static_cast<float>(-y);
    p.W = 1;
    return p;
  };
  auto add = [&m](const T3dPoint& a, const T3dPoint& b, const T3dPoint& c) {
    const uint32_t base = static_cast<uint32_t>(m.Vertices.size());
    m.Vertices.insert(m.Vertices.end(), {a, b, c});
    TTriangle f{};
    f.V1 = base;
    f.V2 = base + 1;
    f.V3 = base + 2;
    m.Faces.push_back(f);
  };
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      add(at(x, y), at(x + 1, y), at(x + 1, y + 1));
      add(at(x, y), at(x + 1, y + 1), at(x, y + 1));
    }
  m.Normals.assign(m.Vertices.size(), T3dPoint{{{0, 1, 0, 1}}});
  m.VerticeNum = m.NormalNum = static_cast<uint32_t>(m.Vertices.size());
  m.FaceNum = static_cast<uint32_t>(m.Faces.size());
  return m;
}

void BM_ComputeNormals_ForSameVertices(benchmark::State& state) {
  const T3DModel source = Grid(state.range(0));
  T3DModel m;  // assigned afresh each round into the same buffers: the model's memory is not timed
  for (auto _ : state) {
    state.PauseTiming();
    m = source;
    state.ResumeTiming();
    OpglModelManager->ComputeNormals_ForSameVertices(m);
    benchmark::DoNotOptimize(m.Normals.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.Faces.size()));
}
// 300k and 3M around the two sizes asked for show where the working set leaves the caches and that
// the rate stays flat beyond.
BENCHMARK(BM_ComputeNormals_ForSameVertices)
    ->Arg(100000)
    ->Arg(300000)
    ->Arg(1000000)
    ->Arg(3000000)
    ->Unit(benchmark::kMillisecond);

void BM_DeleteDuplicateVertices(benchmark::State& state) {
  const T3DModel source = Grid(state.range(0));
  T3DModel m;  // assigned afresh each round into the same buffers: the model's memory is not timed
  for (auto _ : state) {
    state.PauseTiming();
    m = source;
    state.ResumeTiming();
    OpglModelManager->DeleteDuplicateVertices(m);
    benchmark::DoNotOptimize(m.Vertices.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.Faces.size()));
}
BENCHMARK(BM_DeleteDuplicateVertices)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RegisterFoundationModules();
  RegisterRasterModules();
  RegisterSceneModules();
  StartupModules();
  benchmark::RunSpecifiedBenchmarks();
  ShutdownModules();
  return 0;
}
