#pragma once
// The main of a Google Benchmark suite: the library modules start in the program's order around the run.
#include <benchmark/benchmark.h>

#include "platform/Modules.h"
#include "raster/RasterModules.h"
#include "utility/FoundationModules.h"
#ifdef RV_BENCH_SCENE
#include "scene/SceneModules.h"
#endif

inline int RunBenchmarksWithModules(int argc, char** argv) {
  RegisterFoundationModules();
  RegisterRasterModules();
#ifdef RV_BENCH_SCENE
  RegisterSceneModules();
#endif
  StartupModules();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ShutdownModules();
  return 0;
}
