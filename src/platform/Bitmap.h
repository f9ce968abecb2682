#pragma once
// TBitmap: a device-independent bitmap with the memory layout the raster code computes addresses from.
// The rows lie bottom-up in one block, each padded to 4 bytes (stride ((w*bpp+31)/32)*4), so
// ScanLine(0), the top row, has the highest address and ScanLine(Height-1) is the start of the block.
// Formats of 8 bits or fewer carry a colour table of up to 2^bpp entries. A new bitmap is pfDevice,
// stored as 32-bit BGRX.
//
// Every bitmap has its TCanvas (platform/Canvas.h): pens, brushes, fonts, shapes, text and block
// transfers on every pixel format.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/FillMemory.h"
#include "platform/Graphics.h"
#include "platform/Types.h"

class TStream;

class TBitmap {
 public:
  // Pixel blocks read as zeros when made without being filled: a decoder then writes each byte once.
  using TPixelBlock = std::vector<uint8_t, TZeroedAllocator<uint8_t>>;

  TBitmap();
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // Negative sides count as 0. The top-left overlap of the old image is kept; new pixels are 0.
  // Every change of size or format makes its new pixels before it lets the old ones go: one the memory
  // cannot hold raises std::bad_alloc and leaves the bitmap as it was, never sized without pixels.
  void SetWidth(int32_t aWidth) { SetSize(aWidth, FHeight); }
  void SetHeight(int32_t aHeight) { SetSize(FWidth, aHeight); }
  void SetSize(int32_t aWidth, int32_t aHeight);
  // True only when both sides are 0 (a 0 x 10 bitmap is not empty, though it has no pixels).
  bool Empty() const { return FWidth <= 0 && FHeight <= 0; }

  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // Converts the pixels. Targets of 8 bits or fewer map colours onto the bitmap's palette (the colour
  // table it had, or the palette it kept from an earlier indexed format), else onto black and white,
  // the 16 VGA colours or the halftone table; each colour takes the nearest entry.
  void SetPixelFormat(TPixelFormat aFormat);
  int32_t BitsPerPixel() const { return PixelFormatBits(FPixelFormat); }
  // Bytes from one row to the next.
  int32_t RowBytes() const { return FRowBytes; }

  // Row aRow counted from the top; raises EInvalidGraphicOperation "Scan line index out of range"
  // outside 0..Height-1; nullptr for a bitmap of width 0.
  uint8_t* ScanLine(int32_t aRow);
  const uint8_t* ScanLine(int32_t aRow) const;
  // The start of the pixel block (the bottom row); nullptr when there are no pixels.
  uint8_t* Bits() { return FBits.empty() ? nullptr : FBits.data(); }
  const uint8_t* Bits() const { return FBits.empty() ? nullptr : FBits.data(); }

  // The colour table of an indexed image (0 entries for other formats). Get/Set copy entries from
  // aStart and return the number copied; Set never changes the table's size (SetPalette does).
  int32_t ColorTableCount() const { return static_cast<int32_t>(FColorTable.size()); }
  uint32_t GetColorTable(uint32_t aStart, uint32_t aCount, RGBQUAD* aEntries) const;
  uint32_t SetColorTable(uint32_t aStart, uint32_t aCount, const RGBQUAD* aEntries);

  // The logical palette. Indexed images report their colour table; setting a palette on them replaces
  // the table (indices stay). The palette survives changes of format.
  HPALETTE Palette() const { return FPalette; }
  void SetPalette(const HPALETTE& aPalette);
  // Hands the palette over and forgets it (an indexed image keeps its colour table).
  HPALETTE ReleasePalette();
  bool PaletteModified = false;

  bool Transparent = false;
  // The colour taken as transparent: by default the bottom-left pixel's colour.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor aColor) { FTransparentColor = aColor; }

  // Copies pixels, format, colour table, palette and transparency; a null source empties the bitmap.
  // Raises std::bad_alloc when the copy does not fit in memory, leaving the bitmap as it was.
  void Assign(const TBitmap* aSource);
  void AssignTo(TBitmap* aDest) const {
    if (aDest) aDest->Assign(this);
  }
  // As Assign, but the pixels move instead of being copied: the source is left empty (0 x 0). It
  // allocates nothing.
  void TakeFrom(TBitmap& aSource);
  // Releases the pixel memory: the bitmap becomes 0 x 0 and keeps its format and palette.
  void FreeImage() noexcept;
  void Dormant() {}

  TCanvas& Canvas() { return FCanvas; }

  // BMP input and output. Reading takes core, info, v4 and v5 headers, BI_RGB, RLE4, RLE8 and
  // BITFIELDS at 1 to 32 bits, bottom-up and top-down; 4-bit images become pf8bit and 16-bit images
  // pf24bit. A corrupt, truncated or unsupported file raises EInvalidGraphic and leaves the bitmap as
  // it was. Writing uses BI_RGB in the bitmap's own format (BITFIELDS for pf16bit).
  void LoadFromBuffer(const void* aData, std::size_t aSize);
  std::vector<uint8_t> SaveToBuffer() const;
  // Stream forms: reading starts at the stream's position and leaves it just behind the picture.
  void LoadFromStream(TStream& aStream);
  void SaveToStream(TStream& aStream) const;
  // File forms: a file that cannot be opened raises EStreamError; a save goes through a temporary file.
  void LoadFromFile(const std::string& aFileName);
  void SaveToFile(const std::string& aFileName) const;

  std::function<void(TBitmap*)> OnChange;
  void Changed() {
    if (OnChange) OnChange(this);
  }

  // Largest pixel count a bitmap or a decoder accepts.
  static constexpr int64_t MaxPixels = int64_t(1) << 28;

 private:
  friend class TCanvas;
  // Replaces the image; the table is used for indexed formats only.
  void SetImage(int32_t aWidth, int32_t aHeight, TPixelFormat aFormat, TPixelBlock&& aBits,
                std::vector<RGBQUAD>&& aTable);
  void SyncPaletteFromTable();
  // Everything of aSource but its pixels, which the caller has put in place; aTable is its colour table.
  void TakeImageOf(const TBitmap& aSource, std::vector<RGBQUAD>&& aTable) noexcept;
  // Reads a BMP image from memory; returns the bytes the picture took.
  std::size_t LoadBmp(const void* aData, std::size_t aSize);
  // The colour table an indexed target format of aBits bits gets.
  std::vector<RGBQUAD> TableForIndexedFormat(int32_t aBits) const;
  TColor GetPixelColor(int32_t x, int32_t y) const;
  // The nearest-entry finder of the colour table, kept until the table changes.
  TNearestColorIndex& NearestIndex();
  void SetPixelColor(int32_t x, int32_t y, TColor aRgb, TNearestColorIndex* aNearest);

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FRowBytes = 0;
  TPixelFormat FPixelFormat = pfDevice;
  TPixelBlock FBits;
  std::vector<RGBQUAD> FColorTable;
  HPALETTE FPalette;
  TColor FTransparentColor = clDefault;
  std::unique_ptr<TNearestColorIndex> FNearest;
  TCanvas FCanvas;
};

// Row-level pixel conversions shared by the bitmap, its canvas and the BMP codec.
namespace rvpixel {
// Decodes aCount pixels of a row in aFormat into BGRA quads (the fourth byte: the stored byte for
// 32-bit formats, 0 otherwise). Indices beyond aTableCount decode as black.
void DecodeRow(TPixelFormat aFormat, const uint8_t* aRow, int32_t aCount, const RGBQUAD* aTable, int32_t aTableCount,
               RGBQUAD* aOut);
// Encodes aCount quads into a row of aFormat; indexed formats need aNearest (the target's table).
void EncodeRow(TPixelFormat aFormat, const RGBQUAD* aIn, int32_t aCount, TNearestColorIndex* aNearest, uint8_t* aRow);
// ((aWidth * aBits + 31) / 32) * 4, in 64 bits.
int64_t Stride(int64_t aWidth, int32_t aBits);
}  // namespace rvpixel
