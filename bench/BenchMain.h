#pragma once
// The main of a Google Benchmark suite: the library modules start in the program's order around the run.
#include <benchmark/benchmark.h>

#include "math2d/FoundationModules.h"
#include "platform/Modules.h"
#include "rasterfx/RasterModules.h"
#ifdef RV_BENCH_SCENE
#include "modelio/SceneModules.h"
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
