#include "raster/RastGVariable.h"

#include <cstdint>

#include "platform/FillMemory.h"
#include "platform/Rounding.h"

std::array<std::array<uint8_t, 256>, 256> AlphaProductTable;
std::vector<uint8_t> GrayMeanTable;
std::array<uint32_t, 256> GrayToRGBTable;
TColorTable GrayColorTable;
TBitmap* RastScratchBmp1 = nullptr;
TBitmap* RastScratchBmp2 = nullptr;

const std::array<std::string, 12> RasterFileExts = {".bmp", ".jpg", ".gif", ".png", ".tif",  ".pcx",
                                                    ".tiff", ".wmf", ".mvi", ".rle", ".rleb", ".rlex"};

void InitialLookupTables() {
  // Round(a * b / 255) in integers: a * b / 255 is never halfway between two integers (2ab is even,
  // 255 odd), so ties never arise and rounding to nearest is (2ab + 255) div 510.
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) AlphaProductTable[a][b] = static_cast<uint8_t>((2 * a * b + 255) / 510);
  GrayMeanTable.reserve(size_t(1) << 24);
  PrepareForFill(GrayMeanTable.data(), size_t(1) << 24);
  GrayMeanTable.resize(size_t(1) << 24);
  uint8_t* p = GrayMeanTable.data();
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      const int ab = a + b;
      for (int c = 0; c < 256; ++c) *p++ = static_cast<uint8_t>((ab + c) / 3);
    }
  for (uint32_t i = 0; i < 256; ++i) {
    GrayToRGBTable[i] = i | (i << 8) | (i << 16);
    GrayColorTable[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  }
}

void RastGVariableStartup() {
  RastScratchBmp1 = new TBitmap();
  RastScratchBmp2 = new TBitmap();
  InitialLookupTables();
}

void RastGVariableShutdown() {
  delete RastScratchBmp1;
  delete RastScratchBmp2;
  RastScratchBmp1 = nullptr;
  RastScratchBmp2 = nullptr;
}
