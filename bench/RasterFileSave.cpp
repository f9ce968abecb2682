// Saves one picture through the file front end's save path, for comparison with the netpbm and
// libjpeg writers. The input (a PPM, BMP or any picture the front end reads) is decoded once before the
// clock starts; the output's extension picks the saver. Prints
//   width W height H bits B bytes N ms T
// or "failed" with exit status 1. Usage: bench_raster_file_save <input> <output.{bmp,jpg,png,gif}>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "math2d/FoundationModules.h"
#include "platform/Bitmap.h"
#include "platform/Modules.h"
#include "rasterfx/RasterModules.h"
#include "rasterio/RastFileManage.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <input picture> <output picture>\n", argv[0]);
    return 2;
  }
  RegisterFoundationModules();
  RegisterRasterModules();
  StartupModules();
  int rc = 1;
  {
    TBitmap bmp;
    if (RastFileManager->LoadRasterFile(argv[1], &bmp, true)) {
      const auto start = std::chrono::steady_clock::now();
      const bool ok = RastFileManager->SaveRasterFile(argv[2], &bmp);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      struct stat st;
      if (ok && stat(argv[2], &st) == 0) {
        std::printf("width %d height %d bits %d bytes %lld ms %.1f\n", bmp.Width(), bmp.Height(), bmp.BitsPerPixel(),
                    static_cast<long long>(st.st_size), ms);
        rc = 0;
      }
    }
    if (rc != 0) std::printf("failed\n");
  }
  ShutdownModules();
  return rc;
}
