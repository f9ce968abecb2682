#pragma once
// The raster library's process-wide lookup tables, scratch bitmaps and constants. The small tables are
// made by the compiler; the 16 MiB grey table on first use, so that starting the module costs nothing.
// All are read-only (the scratch bitmaps excepted).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/RastTypeDefine.h"

// [a][b] = Round(a * b / 255), ties to even: alpha blending without a division.
extern const std::array<std::array<uint8_t, 256>, 256> AlphaProductTable;
// [a][b][c] = (a + b + c) div 3, 16 MiB: the grey level of a pixel in one read. Index it with
// GrayMeanIndex (a * 65536 + b * 256 + c). Built by the first read (from any thread).
class TGrayMeanTable {
 public:
  uint8_t operator[](size_t aIndex) const { return Data()[aIndex]; }
  static constexpr size_t size() { return size_t(1) << 24; }
  // The whole table, built when needed.
  static const uint8_t* Data();
};
extern const TGrayMeanTable GrayMeanTable;
inline uint32_t GrayMeanIndex(uint8_t a, uint8_t b, uint8_t c) { return uint32_t(a) << 16 | uint32_t(b) << 8 | c; }
// The same grey levels indexed by the sum a + b + c (0..765): 766 bytes that stay in the first-level
// cache, for row kernels that sum the three bytes anyway.
inline constexpr std::array<uint8_t, 766> GrayMeanOfSum = [] {
  std::array<uint8_t, 766> t{};
  for (int s = 0; s < 766; ++s) t[s] = uint8_t(s / 3);
  return t;
}();
// i or i shl 8 or i shl 16.
extern const std::array<uint32_t, 256> GrayToRGBTable;
// Entry i is blue, green and red i, reserved 0.
extern const TColorTable GrayColorTable;

// Borrowed to run 8-bit images through 24-bit code; a borrower leaves them with their image released.
extern TBitmap* RastScratchBmp1;
extern TBitmap* RastScratchBmp2;

constexpr TBGR24 WhiteBGR24{255, 255, 255};
constexpr TBGR24 BlackBGR24{0, 0, 0};
constexpr RGBQUAD WhiteBGR32{255, 255, 255, 255};
constexpr RGBQUAD BlackBGR32{0, 0, 0, 255};

extern const std::array<std::string, 12> RasterFileExts;

// Builds the tables that are not made at compile time (the grey table; it is otherwise built on first
// use). The module start-up leaves it to first use.
void InitialLookupTables();

void RastGVariableStartup();
void RastGVariableShutdown();
