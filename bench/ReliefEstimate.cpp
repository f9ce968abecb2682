// What Import > Raster Image of a picture of W x H pixels is said to take, in MB, as the program reckons
// it here: alone ("off"), or with the split draw's helpers drawing the relief ("on": as many as the
// processors the process may use give, each with targets of VIEW_PIXELS, default the view of the
// program's window on bench/program-window.sh's 1280 x 1024 screen).
// Usage: bench_relief_estimate W H [on|off]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "math2d/FoundationModules.h"
#include "model/OpglModelReliefCost.h"
#include "model/OpglModelSplitBudget.h"
#include "platform/Modules.h"
#include "rasterfx/RasterModules.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s W H [on|off]\n", argv[0]);
    return 1;
  }
  const int32_t w = std::atoi(argv[1]), h = std::atoi(argv[2]);
  const bool helpers = argc > 3 && std::strcmp(argv[3], "on") == 0;
  const char* view = std::getenv("VIEW_PIXELS");
  const int64_t viewPixels = view != nullptr ? std::atoll(view) : int64_t{1070} * 945;
  RegisterFoundationModules();
  RegisterRasterModules();
  StartupModules();
  TSplitBudget budget;
  budget.Processors = UsableProcessorCount();
  budget.Pixels = viewPixels;
  const int32_t count = helpers ? SplitHelperCount(budget) : 0;
  const uint64_t bytes = ReliefImportBytes(w, h) + ReliefHelpersBytes(w, h, count, viewPixels);
  std::printf("%llu\n", static_cast<unsigned long long>((bytes + (1 << 19)) >> 20));
  ShutdownModules();
  return 0;
}
