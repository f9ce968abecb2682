// Reads a GIF animation, optimizes it with every option (crop, merge, cleanup, colour map) and writes it
// with the project's own GIF writer. Prints
//   frames N
// or "failed" with exit status 1.
// Usage: make_optimized_gif <in.gif> <out.gif>   (see tests/fixtures/gif/make-gif-animation-fixtures.sh)
#include <cstdio>
#include <exception>

#include "math2d/FoundationModules.h"
#include "platform/Modules.h"
#include "rasterfx/RasterModules.h"
#include "rasterio/QelGifImageGraphic.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <in.gif> <out.gif>\n", argv[0]);
    return 2;
  }
  RegisterFoundationModules();
  RegisterRasterModules();
  StartupModules();
  int rc = 1;
  try {
    TGIFImage gif;
    gif.LoadFromFile(argv[1]);
    gif.Optimize({ooCrop, ooMerge, ooCleanup, ooColorMap});
    gif.SaveToFile(argv[2]);
    std::printf("frames %d\n", static_cast<int>(gif.Count()));
    rc = 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  if (rc == 1) std::printf("failed\n");
  ShutdownModules();
  return rc;
}
