// Loads one raster file through the file front end and prints
//   width W height H bits B ms T startup S
// (S: milliseconds the library modules took to start) or "failed" with exit status 1.
// Usage: bench_raster_file_load <file>
#include <chrono>
#include <cstdio>

#include "math2d/FoundationModules.h"
#include "platform/Bitmap.h"
#include "platform/Modules.h"
#include "rasterfx/RasterModules.h"
#include "rasterio/RastFileManage.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <raster file>\n", argv[0]);
    return 2;
  }
  const auto startupBegin = std::chrono::steady_clock::now();
  RegisterFoundationModules();
  RegisterRasterModules();
  StartupModules();
  const double startupMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startupBegin).count();
  int rc = 1;
  {
    TBitmap bmp;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = RastFileManager->LoadRasterFile(argv[1], &bmp, true);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ok) {
      std::printf("width %d height %d bits %d ms %.1f startup %.2f\n", bmp.Width(), bmp.Height(), bmp.BitsPerPixel(),
                  ms, startupMs);
      rc = 0;
    } else {
      std::printf("failed\n");
    }
  }
  ShutdownModules();
  return rc;
}
