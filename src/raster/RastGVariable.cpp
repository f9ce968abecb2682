// Tests: tests/raster/RastTypesTest.cpp
#include "raster/RastGVariable.h"

#include <cstdint>

#include "platform/FillMemory.h"
#include "platform/Rounding.h"

namespace {

constexpr std::array<std::array<uint8_t, 256>, 256> MakeAlphaProductTable() {
  // Round(a * b / 255) in integers: a * b / 255 is never halfway between two integers (2ab is even,
  // 255 odd), so ties never arise and rounding to nearest is (2ab + 255) div 510.
  std::array<std::array<uint8_t, 256>, 256> t{};
  // For 10 and 20 the product over 255 is about 0.78, and (400 + 255) / 510 gives 1. The largest
  // case, 255 and 255, gives 255, so the cast loses nothing.
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) t[a][b] = static_cast<uint8_t>((2 * a * b + 255) / 510);
  return t;
}

constexpr std::array<uint32_t, 256> MakeGrayToRGBTable() {
  std::array<uint32_t, 256> t{};
  // Repeats the grey level in the three low bytes and leaves the top byte 0: 0x12 becomes
  // 0x121212.
  for (uint32_t i = 0; i < 256; ++i) t[i] = i | (i << 8) | (i << 16);
  return t;
}

constexpr TColorTable MakeGrayColorTable() {
  TColorTable t{};
  for (uint32_t i = 0; i < 256; ++i) t[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  return t;
}

std::vector<uint8_t> MakeGrayMeanTable() {
  std::vector<uint8_t> t;
  // Reserving first gives PrepareForFill the final buffer before resize writes to it; resize to
  // the same size does not reallocate.
  t.reserve(TGrayMeanTable::size());
  PrepareForFill(t.data(), TGrayMeanTable::size());
  t.resize(TGrayMeanTable::size());
  // The running pointer places (a, b, c) at a * 65536 + b * 256 + c. The loops write 256 * 256 *
  // 256 bytes, so size() must not be less.
  uint8_t* p = t.data();
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      const int ab = a + b;
      // Integer division drops the fraction: 1, 1 and 0 give 0.
      for (int c = 0; c < 256; ++c) *p++ = static_cast<uint8_t>((ab + c) / 3);
    }
  return t;
}

}  // namespace

constinit const std::array<std::array<uint8_t, 256>, 256> AlphaProductTable = MakeAlphaProductTable();
const TGrayMeanTable GrayMeanTable;
constinit const std::array<uint32_t, 256> GrayToRGBTable = MakeGrayToRGBTable();
constinit const TColorTable GrayColorTable = MakeGrayColorTable();
// Valid only between RastGVariableStartup and RastGVariableShutdown.
TBitmap* RastScratchBmp1 = nullptr;
TBitmap* RastScratchBmp2 = nullptr;

const std::array<std::string, 12> RasterFileExts = {".bmp",  ".jpg", ".gif", ".png", ".tif",  ".pcx",
                                                    ".tiff", ".wmf", ".mvi", ".rle", ".rleb", ".rlex"};

// The table is built on the first call and kept until the program ends, so the pointer may be
// held.
const uint8_t* TGrayMeanTable::Data() {
  static const std::vector<uint8_t> table = MakeGrayMeanTable();
  return table.data();
}

// Builds the mean table now rather than at its first use.
void InitialLookupTables() { TGrayMeanTable::Data(); }

void RastGVariableStartup() {
  RastScratchBmp1 = new TBitmap();
  RastScratchBmp2 = new TBitmap();
}

void RastGVariableShutdown() {
  delete RastScratchBmp1;
  delete RastScratchBmp2;
  RastScratchBmp1 = nullptr;
  RastScratchBmp2 = nullptr;
}
