#pragma once
// Colours, colour-table entries, logical palettes and pixel formats: the GDI vocabulary the raster code
// is written in, without GDI. A palette is an immutable table held by a shared reference; a null
// reference stands for "no palette" (handle 0).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// A colour with red in the low byte, then green, then blue. Negative values are system colours
// (clWindow and friends), resolved by ColorToRGB through a fixed table.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
// System colours: the high bit set, the low byte the system colour index.
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;

// The RGB value of a colour: system colours come from a fixed light theme (clWindow is white);
// clNone and clDefault give black. The top byte of the result is 0.
TColor ColorToRGB(TColor aColor);
inline constexpr uint8_t GetRValue(TColor c) { return static_cast<uint8_t>(c); }
inline constexpr uint8_t GetGValue(TColor c) { return static_cast<uint8_t>(c >> 8); }
inline constexpr uint8_t GetBValue(TColor c) { return static_cast<uint8_t>(c >> 16); }
inline constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (b << 16); }

// A 32-bit pixel and a colour-table entry: blue, green, red, reserved (alpha where a caller says so).
struct RGBQUAD {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
};
using tagRGBQUAD = RGBQUAD;

// A logical-palette entry: red, green, blue, flags.
struct PALETTEENTRY {
  uint8_t peRed;
  uint8_t peGreen;
  uint8_t peBlue;
  uint8_t peFlags;
};

// A logical palette of at most 256 entries (palVersion $300 for every palette made here).
struct TMaxLogPalette {
  uint16_t palVersion;
  uint16_t palNumEntries;
  PALETTEENTRY palPalEntry[256];
};
using TLogPalette = TMaxLogPalette;

static_assert(sizeof(RGBQUAD) == 4 && sizeof(PALETTEENTRY) == 4);

// The palette "handle": a shared, immutable logical palette; null is no palette.
using HPALETTE = std::shared_ptr<const TMaxLogPalette>;

// A new palette with the first min(palNumEntries, 256) entries of aPal; null for 0 entries.
HPALETTE CreatePalette(const TMaxLogPalette& aPal);
// Copies up to aCount entries from aStart; returns the number copied (0 for a null palette).
uint32_t GetPaletteEntries(const HPALETTE& aPal, uint32_t aStart, uint32_t aCount, PALETTEENTRY* aEntries);
// Releases the reference (the palette lives on while a bitmap still holds it).
void DeleteObject(HPALETTE& aPal);
// Index of the entry nearest to aColor by squared RGB distance; the lowest index wins ties.
// CLR_INVALID (0xFFFFFFFF) for a null or empty palette.
uint32_t GetNearestPaletteIndex(const HPALETTE& aPal, TColor aColor);
constexpr uint32_t CLR_INVALID = 0xFFFFFFFFu;

// Nearest entry of a colour table (same rule as GetNearestPaletteIndex). Bulk use gets a memo (images
// with few distinct colours are found there) and, per 8 x 8 x 8 cell of the colour cube, the short
// list of entries that can be nearest to some colour of the cell (photos hold too many colours for the
// memo alone).
class TNearestColorIndex {
 public:
  TNearestColorIndex(const RGBQUAD* aTable, int32_t aCount);
  // 0 for an empty table.
  uint8_t Find(uint8_t r, uint8_t g, uint8_t b);

 private:
  struct TEntry {
    uint8_t R, G, B, Index;
  };
  uint8_t Search(uint8_t r, uint8_t g, uint8_t b) const;
  // The candidates of the colour's cell, built on first use.
  uint8_t CellSearch(uint8_t r, uint8_t g, uint8_t b);
  std::vector<TEntry> FEntries;     // sorted by red
  std::vector<uint32_t> FMemoKeys;  // colour + 1 (0 = empty slot); made on the 16th lookup
  std::vector<uint8_t> FMemoValues;
  int32_t FLookups = 0;
  std::vector<int32_t> FCellFirst;  // per cell: first candidate in FCandidates, -1 until built
  std::vector<uint16_t> FCellCount;
  std::vector<TEntry> FCandidates;  // each cell's list in index order
};

// The fixed tables that stand in for the system's stock palettes.
// 20 static colours (the first and last ten of the system palette).
const std::array<PALETTEENTRY, 20>& DefaultPaletteEntries();
// The 16 VGA colours, in the classic order black, maroon, green, olive, navy, purple, teal, silver,
// gray, red, lime, yellow, blue, fuchsia, aqua, white.
const std::array<PALETTEENTRY, 16>& SystemPalette16Entries();
// One fixed 256-entry table: the first ten static colours, a 6x6x6 cube (levels 0, 51, ..., 255),
// twenty greys, the last ten static colours. Black is entry 0 and white entry 255.
const std::array<PALETTEENTRY, 256>& HalftonePaletteEntries();
HPALETTE CreateHalftonePalette();
HPALETTE DEFAULT_PALETTE();
HPALETTE SystemPalette16();
// The screen has no system palette: the halftone table answers. Returns the number of entries copied.
uint32_t GetSystemPaletteEntries(uint32_t aStart, uint32_t aCount, PALETTEENTRY* aEntries);
// The 216 web-safe colours (levels 0, 51, ..., 255), red varying fastest.
const std::array<PALETTEENTRY, 216>& WebSafePaletteEntries();

// Pixel formats in their historical order (ordinals are stored in effect files).
enum TPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// Bits a pixel takes in memory: pfDevice is stored as 32-bit BGRX, pf15bit and pf16bit as 16 bits;
// 0 for pfCustom.
int32_t PixelFormatBits(TPixelFormat aFormat);
