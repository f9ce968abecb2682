// Writes a W x H 8-bit grey BMP band by band through the streaming BMP writer, from one band bitmap
// reused for every band, and prints
//   width W height H bands N file_bytes B bfSize S ms T peak_rss_mb M
// or "failed" with exit status 1. The file is removed afterwards unless --keep is given.
// Usage: bench_stream_bmp_write <out.bmp> [width [height [band rows]]] [--keep]
// Defaults: 65536 x 65536 (4 gigapixels, a 4 GiB file) in bands of 256 rows.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "math2d/FoundationModules.h"
#include "platform/Bitmap.h"
#include "platform/Modules.h"
#include "platform/SysUtils.h"
#include "raster/RastManage.h"
#include "rasterfx/RasterModules.h"
#include "rasterio/RastBmpFileManage.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keep") == 0)
      keep = true;
    else
      args.push_back(argv[i]);
  }
  if (args.empty()) {
    std::fprintf(stderr, "usage: %s <out.bmp> [width [height [band rows]]] [--keep]\n", argv[0]);
    return 2;
  }
  const int32_t w = args.size() > 1 ? std::atoi(args[1].c_str()) : 65536;
  const int32_t h = args.size() > 2 ? std::atoi(args[2].c_str()) : 65536;
  const int32_t band = args.size() > 3 ? std::atoi(args[3].c_str()) : 256;
  RegisterFoundationModules();
  RegisterRasterModules();
  StartupModules();
  int rc = 1;
  {
    TBitmap bmp;
    bmp.SetPixelFormat(pf8bit);
    bmp.SetSize(w, band);
    RastManager->AssignGrayLevePalette(&bmp);
    const auto start = std::chrono::steady_clock::now();
    int32_t bands = 0;
    bool ok = RastBmpFileManager->CreateFile(args[0], &bmp, &w, &h, nullptr, false);
    for (int32_t top = 0; ok && top < h; top += band, ++bands) {
      // A gradient that moves from band to band, so no two bands are alike.
      for (int32_t y = 0; y < band; ++y) std::memset(bmp.ScanLine(y), (top + y) & 0xFF, size_t(w));
      RastBmpFileManager->WriteImageData_DownWard02(&bmp, std::min(band, h - top) - 1, 0);
    }
    if (ok) RastBmpFileManager->CloseFile();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    FILE* f = ok ? std::fopen(args[0].c_str(), "rb") : nullptr;
    long long size = 0;
    uint32_t bfSize = 0;
    int32_t biHeight = 0;
    if (f) {
      unsigned char hdr[26];
      ok = std::fread(hdr, 1, 26, f) == 26;
      std::memcpy(&bfSize, hdr + 2, 4);
      std::memcpy(&biHeight, hdr + 22, 4);
      std::fseek(f, 0, SEEK_END);
      size = std::ftell(f);
      std::fclose(f);
    }
    const long long want = 54 + 1024 + (long long)((w + 3) / 4 * 4) * h;
    if (ok && f && size == want && biHeight == -h) {
      std::printf("width %d height %d bands %d file_bytes %lld bfSize %u ms %.1f peak_rss_mb %.1f\n", w, h, bands, size,
                  bfSize, ms, ru.ru_maxrss / 1024.0);
      rc = 0;
    } else {
      std::printf("failed\n");
    }
    if (!keep) DeleteFile(args[0]);
  }
  ShutdownModules();
  return rc;
}
