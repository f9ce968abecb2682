/*
 * Keeps a bitmap's pixels, colour table and palette in step while its size, format or contents
 * change. Format changes go row by row through BGRX quads: DecodeRow turns stored pixels into
 * quads and EncodeRow turns quads into the target format, asking a nearest-colour finder for
 * indices where the target is indexed. Resizing and converting build a complete new block first
 * and hand it to SetImage last, so an exception on the way leaves the old image standing. The
 * finder cached in FNearest belongs to the current colour table and has to be dropped whenever
 * that table changes.
 */
#include "platform/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/Errors.h"

namespace rvpixel {

// Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
// = 3 words, so 12 bytes. The 64-bit product lets AllocateBlock test a huge width before narrowing
// the result.
int64_t Stride(int64_t aWidth, int32_t aBits) { return ((aWidth * aBits + 31) / 32) * 4; }

void DecodeRow(TPixelFormat aFormat, const uint8_t* aRow, int32_t aCount, const RGBQUAD* aTable, int32_t aTableCount,
               RGBQUAD* aOut) {
  // The table's reserved byte is cleared so that it never ends up in the fourth byte of a decoded
  // pixel.
  auto fromTable = [&](uint32_t i) {
    RGBQUAD q = (int32_t(i) < aTableCount) ? aTable[i] : RGBQUAD{0, 0, 0, 0};
    q.rgbReserved = 0;
    return q;
  };
  switch (aFormat) {
    case pf1bit:
      // The leftmost pixel sits in the highest bit: pixel 10 is in byte 1, shifted right by 5.
      for (int32_t x = 0; x < aCount; ++x) aOut[x] = fromTable((aRow[x >> 3] >> (7 - (x & 7))) & 1);
      break;
    case pf4bit:
      // Even pixels are in the high half of the byte, odd ones in the low half.
      for (int32_t x = 0; x < aCount; ++x) aOut[x] = fromTable((x & 1) ? (aRow[x >> 1] & 15) : (aRow[x >> 1] >> 4));
      break;
    case pf8bit:
      for (int32_t x = 0; x < aCount; ++x) aOut[x] = fromTable(aRow[x]);
      break;
    case pf15bit:
    case pf16bit: {
      const bool is565 = aFormat == pf16bit;
      for (int32_t x = 0; x < aCount; ++x) {
        // The two bytes are joined low byte first, whatever the byte order of the machine.
        const uint16_t v = uint16_t(aRow[2 * x] | (aRow[2 * x + 1] << 8));
        uint8_t r, g, b = uint8_t(v & 31);
        if (is565) {
          r = uint8_t(v >> 11);
          g = uint8_t((v >> 5) & 63);
          aOut[x].rgbGreen = uint8_t((g << 2) | (g >> 4));
        } else {
          r = uint8_t((v >> 10) & 31);
          g = uint8_t((v >> 5) & 31);
          aOut[x].rgbGreen = uint8_t((g << 3) | (g >> 2));
        }
        // Five bits widen to eight by repeating their top bits below, so both ends of the range
        // are reached: 31 gives 248 | 7 = 255, 0 stays 0 and 16 gives 128 | 4 = 132. Six-bit green
        // does the same with shifts of 2 and 4.
        aOut[x].rgbRed = uint8_t((r << 3) | (r >> 2));
        aOut[x].rgbBlue = uint8_t((b << 3) | (b >> 2));
        aOut[x].rgbReserved = 0;
      }
      break;
    }
    case pf24bit:
      for (int32_t x = 0; x < aCount; ++x) aOut[x] = RGBQUAD{aRow[3 * x], aRow[3 * x + 1], aRow[3 * x + 2], 0};
      break;
    case pfDevice:
    case pf32bit: std::memcpy(aOut, aRow, size_t(aCount) * 4); break;
    default: std::memset(aOut, 0, size_t(aCount) * 4);
  }
}

// Writes whole bytes from the start of aRow, so for 1 and 4 bits the unused bits of the last byte
// become 0; SetPixelColor therefore handles those formats itself. The row's padding is not
// touched. aNearest is used by the indexed formats alone and may be null for the others.
void EncodeRow(TPixelFormat aFormat, const RGBQUAD* aIn, int32_t aCount, TNearestColorIndex* aNearest, uint8_t* aRow) {
  switch (aFormat) {
    case pf1bit:
      // The loop only sets bits, so the old ones must be cleared first; 10 pixels take (10 + 7) /
      // 8 = 2 bytes.
      std::memset(aRow, 0, size_t(aCount + 7) / 8);
      for (int32_t x = 0; x < aCount; ++x)
        if (aNearest->Find(aIn[x].rgbRed, aIn[x].rgbGreen, aIn[x].rgbBlue) & 1)
          aRow[x >> 3] |= uint8_t(0x80 >> (x & 7));
      break;
    case pf4bit:
      std::memset(aRow, 0, size_t(aCount + 1) / 2);
      for (int32_t x = 0; x < aCount; ++x) {
        const uint8_t i = aNearest->Find(aIn[x].rgbRed, aIn[x].rgbGreen, aIn[x].rgbBlue) & 15;
        aRow[x >> 1] |= (x & 1) ? i : uint8_t(i << 4);
      }
      break;
    case pf8bit:
      for (int32_t x = 0; x < aCount; ++x) aRow[x] = aNearest->Find(aIn[x].rgbRed, aIn[x].rgbGreen, aIn[x].rgbBlue);
      break;
    case pf15bit:
    case pf16bit:
      for (int32_t x = 0; x < aCount; ++x) {
        const RGBQUAD& q = aIn[x];
        // The low bits are cut off, not rounded. This undoes the widening in DecodeRow exactly: 16
        // was widened to 132, and 132 >> 3 is 16 again.
        const uint16_t v = aFormat == pf16bit
                               ? uint16_t(((q.rgbRed >> 3) << 11) | ((q.rgbGreen >> 2) << 5) | (q.rgbBlue >> 3))
                               : uint16_t(((q.rgbRed >> 3) << 10) | ((q.rgbGreen >> 3) << 5) | (q.rgbBlue >> 3));
        aRow[2 * x] = uint8_t(v);
        aRow[2 * x + 1] = uint8_t(v >> 8);
      }
      break;
    case pf24bit:
      for (int32_t x = 0; x < aCount; ++x) {
        aRow[3 * x] = aIn[x].rgbBlue;
        aRow[3 * x + 1] = aIn[x].rgbGreen;
        aRow[3 * x + 2] = aIn[x].rgbRed;
      }
      break;
    case pfDevice:
    case pf32bit: std::memcpy(aRow, aIn, size_t(aCount) * 4); break;
    default: break;
  }
}

}  // namespace rvpixel

namespace {

// Converts at most aMax entries, swapping red and blue because a palette entry starts with red and
// a quad with blue. A null palette gives an empty table.
std::vector<RGBQUAD> QuadsFromPalette(const HPALETTE& aPal, int32_t aMax) {
  std::vector<RGBQUAD> t;
  if (!aPal) return t;
  const int32_t n = std::min<int32_t>(aPal->palNumEntries, aMax);
  t.resize(n);
  for (int32_t i = 0; i < n; ++i) {
    const PALETTEENTRY& e = aPal->palPalEntry[i];
    t[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
  }
  return t;
}

template <size_t N>
std::vector<RGBQUAD> QuadsFromEntries(const std::array<PALETTEENTRY, N>& aEntries) {
  std::vector<RGBQUAD> t(N);
  for (size_t i = 0; i < N; ++i) t[i] = RGBQUAD{aEntries[i].peBlue, aEntries[i].peGreen, aEntries[i].peRed, 0};
  return t;
}

bool IsIndexed(TPixelFormat f) { return f == pf1bit || f == pf4bit || f == pf8bit; }

// The quads' reserved bytes have no place in the palette and are lost here, which is why
// SetPalette carries them over from the old table.
HPALETTE PaletteOfTable(const std::vector<RGBQUAD>& aTable) {
  TMaxLogPalette p{};
  p.palVersion = 0x300;
  p.palNumEntries = static_cast<uint16_t>(aTable.size());
  for (size_t i = 0; i < aTable.size(); ++i)
    p.palPalEntry[i] = PALETTEENTRY{aTable[i].rgbRed, aTable[i].rgbGreen, aTable[i].rgbBlue, 0};
  return CreatePalette(p);
}

// Returns a zeroed block without touching the bitmap; aRowBytes is set only once the size has
// passed. A side of 0 makes the pixel count 0, so only the stride test stops a bitmap 2^29 wide
// and 0 high at 32 bits, whose rows would be 2^31 bytes apart.
TBitmap::TPixelBlock AllocateBlock(int32_t aWidth, int32_t aHeight, int32_t aBits, int32_t& aRowBytes) {
  const int64_t stride = rvpixel::Stride(aWidth, aBits);
  // A row must be addressable by a 32-bit stride even when the image has no rows.
  if (int64_t(aWidth) * aHeight > TBitmap::MaxPixels || stride > INT32_MAX)
    throw EInvalidGraphicOperation("Bitmap too large: " + std::to_string(aWidth) + " x " + std::to_string(aHeight) +
                                   " pixels");
  aRowBytes = static_cast<int32_t>(stride);
  // Zeros without a fill (see TPixelBlock).
  return TBitmap::TPixelBlock(static_cast<size_t>(stride) * size_t(aHeight));
}

}  // namespace

TBitmap::TBitmap() : FCanvas(*this) {}
TBitmap::~TBitmap() = default;

// aBits must already be laid out for this size and format, with the stride AllocateBlock used,
// since FRowBytes is worked out again by the same formula. For a true-colour format the table is
// emptied and FPalette is left alone. Callers announce the change themselves through Changed.
void TBitmap::SetImage(int32_t aWidth, int32_t aHeight, TPixelFormat aFormat, TPixelBlock&& aBits,
                       std::vector<RGBQUAD>&& aTable) {
  // The palette is made first: nothing after it allocates, so a failure leaves the image as it was.
  HPALETTE palette = IsIndexed(aFormat) ? PaletteOfTable(aTable) : nullptr;
  FWidth = aWidth;
  FHeight = aHeight;
  FPixelFormat = aFormat;
  FRowBytes = static_cast<int32_t>(rvpixel::Stride(aWidth, PixelFormatBits(aFormat)));
  FBits = std::move(aBits);
  FNearest.reset();
  if (IsIndexed(aFormat)) {
    FColorTable = std::move(aTable);
    FPalette = std::move(palette);
  } else {
    FColorTable.clear();
  }
}

void TBitmap::SyncPaletteFromTable() {
  FNearest.reset();
  FPalette = PaletteOfTable(FColorTable);
}

void TBitmap::SetSize(int32_t aWidth, int32_t aHeight) {
  aWidth = std::max(aWidth, 0);
  aHeight = std::max(aHeight, 0);
  if (aWidth == FWidth && aHeight == FHeight) return;
  const int32_t bits = PixelFormatBits(FPixelFormat);
  int32_t rowBytes = 0;
  TPixelBlock block = AllocateBlock(aWidth, aHeight, bits, rowBytes);
  // Keep the top-left overlap: copy whole bytes of each kept row, then clear the bits beyond the
  // kept width in the last partial byte of packed formats.
  const int32_t keepRows = std::min(aHeight, FHeight);
  // Ten kept pixels at 1 bit are 10 bits: fullBytes is 1 and tailBits is 2, so the second byte is
  // masked with 0xC0 and the six pixels after the kept ones read as 0.
  const int64_t keepBits = int64_t(std::min(aWidth, FWidth)) * bits;
  const size_t fullBytes = size_t(keepBits / 8);
  const int32_t tailBits = int32_t(keepBits % 8);
  for (int32_t y = 0; y < keepRows && keepBits > 0; ++y) {
    // Rows are stored bottom-up, so a row's offset depends on the height: growing from 2 rows to 5
    // moves the top row from stored row 1 to stored row 4.
    const uint8_t* src = FBits.data() + size_t(FHeight - 1 - y) * FRowBytes;
    uint8_t* dst = block.data() + size_t(aHeight - 1 - y) * rowBytes;
    std::memcpy(dst, src, fullBytes);
    if (tailBits) dst[fullBytes] = uint8_t(src[fullBytes] & (0xFF << (8 - tailBits)));
  }
  // Copied while the bitmap is still unchanged, as this copy may also run out of memory.
  std::vector<RGBQUAD> table = FColorTable;
  SetImage(aWidth, aHeight, FPixelFormat, std::move(block), std::move(table));
  Changed();
}

uint8_t* TBitmap::ScanLine(int32_t aRow) { return const_cast<uint8_t*>(std::as_const(*this).ScanLine(aRow)); }

const uint8_t* TBitmap::ScanLine(int32_t aRow) const {
  if (aRow < 0 || aRow >= FHeight) throw EInvalidGraphicOperation("Scan line index out of range");
  // A bitmap of width 0 can have rows but no bytes; the range check above still applies to it.
  if (FBits.empty()) return nullptr;
  return FBits.data() + size_t(FHeight - 1 - aRow) * size_t(FRowBytes);
}

uint32_t TBitmap::GetColorTable(uint32_t aStart, uint32_t aCount, RGBQUAD* aEntries) const {
  if (aStart >= FColorTable.size()) return 0;
  // The test above keeps this subtraction from wrapping below 0. With 16 entries, a start of 10
  // and a count of 20 give 6.
  const uint32_t n = std::min<uint32_t>(aCount, uint32_t(FColorTable.size()) - aStart);
  std::memcpy(aEntries, FColorTable.data() + aStart, n * sizeof(RGBQUAD));
  return n;
}

uint32_t TBitmap::SetColorTable(uint32_t aStart, uint32_t aCount, const RGBQUAD* aEntries) {
  // The table keeps its size, as a DIB's colour table does: entries beyond it are not the image's.
  if (aStart >= FColorTable.size()) return 0;
  const uint32_t n = std::min<uint32_t>(aCount, uint32_t(FColorTable.size()) - aStart);
  std::memcpy(FColorTable.data() + aStart, aEntries, n * sizeof(RGBQUAD));
  SyncPaletteFromTable();
  return n;
}

// On an indexed image the table takes the palette's length, up to 2^bits entries, and pixels whose
// index lies beyond a shorter table then decode as black. On other formats the palette is only
// stored, for TableForIndexedFormat to use later.
void TBitmap::SetPalette(const HPALETTE& aPalette) {
  if (IsIndexed(FPixelFormat) && aPalette) {
    std::vector<RGBQUAD> t = QuadsFromPalette(aPalette, 1 << PixelFormatBits(FPixelFormat));
    for (size_t i = 0; i < t.size() && i < FColorTable.size(); ++i) t[i].rgbReserved = FColorTable[i].rgbReserved;
    FColorTable = std::move(t);
    FNearest.reset();
  }
  FPalette = aPalette;
  Changed();
}

HPALETTE TBitmap::ReleasePalette() {
  HPALETTE p = std::move(FPalette);
  FPalette = nullptr;
  return p;
}

TColor TBitmap::TransparentColor() const {
  // clDefault means that no colour was chosen; the corner pixel is then read on each call, so the
  // answer follows the pixels.
  if (FTransparentColor != clDefault) return FTransparentColor;
  if (FWidth <= 0 || FHeight <= 0) return clDefault;
  return GetPixelColor(0, FHeight - 1);
}

std::vector<RGBQUAD> TBitmap::TableForIndexedFormat(int32_t aBits) const {
  const int32_t capacity = 1 << aBits;
  // A palette is used only if it fits whole: going to 4 bits, one of 16 entries is taken, while
  // one of 256 gives way to the 16 system colours.
  if (FPalette && FPalette->palNumEntries <= capacity) return QuadsFromPalette(FPalette, capacity);
  if (aBits == 1) return {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  if (aBits == 4) return QuadsFromEntries(SystemPalette16Entries());
  return QuadsFromEntries(HalftonePaletteEntries());
}

void TBitmap::SetPixelFormat(TPixelFormat aFormat) {
  // pfCustom, and any ordinal beyond it that a file may hold, names no storage.
  if (aFormat >= pfCustom) throw EInvalidGraphicOperation("Unsupported pixel format");
  if (aFormat == FPixelFormat) return;
  const int32_t newBits = PixelFormatBits(aFormat);
  std::vector<RGBQUAD> table;
  if (IsIndexed(aFormat)) table = TableForIndexedFormat(newBits);
  // pfDevice and pf32bit share their storage: only the label changes.
  if (PixelFormatBits(FPixelFormat) == 32 && newBits == 32) {
    FPixelFormat = aFormat;
    Changed();
    return;
  }
  int32_t rowBytes = 0;
  TPixelBlock block = AllocateBlock(FWidth, FHeight, newBits, rowBytes);
  if (FWidth > 0 && FHeight > 0) {
    std::vector<RGBQUAD> row(FWidth);
    std::unique_ptr<TNearestColorIndex> nearest;
    // This finder works on the new table; the cached one from NearestIndex would answer for the
    // old.
    if (IsIndexed(aFormat)) nearest = std::make_unique<TNearestColorIndex>(table.data(), int32_t(table.size()));
    for (int32_t y = 0; y < FHeight; ++y) {
      // Both blocks are bottom-up, so rows convert in stored order without flipping.
      rvpixel::DecodeRow(FPixelFormat, FBits.data() + size_t(y) * FRowBytes, FWidth, FColorTable.data(),
                         int32_t(FColorTable.size()), row.data());
      rvpixel::EncodeRow(aFormat, row.data(), FWidth, nearest.get(), block.data() + size_t(y) * rowBytes);
    }
  }
  // The palette of an indexed image survives a change to a true-colour format.
  HPALETTE keep = FPalette;
  SetImage(FWidth, FHeight, aFormat, std::move(block), std::move(table));
  if (!IsIndexed(aFormat)) FPalette = keep;
  Changed();
}

void TBitmap::Assign(const TBitmap* aSource) {
  if (aSource == this) return;
  if (!aSource) {
    FreeImage();
    return;
  }
  // Both copies are made before anything else changes, so that one the memory cannot hold leaves this
  // bitmap as it was. Copy-assignment reuses this bitmap's block when it is large enough (scratch
  // bitmaps, repeated copies of one size): no fresh pages to fault in.
  std::vector<RGBQUAD> table = aSource->FColorTable;
  FBits = aSource->FBits;
  TakeImageOf(*aSource, std::move(table));
  Changed();
}

void TBitmap::TakeFrom(TBitmap& aSource) {
  if (&aSource == this) return;
  // Nothing is copied, so nothing can fail: a hand-over that must not (a restore) can rely on it.
  std::vector<RGBQUAD> table = std::move(aSource.FColorTable);
  FBits = std::move(aSource.FBits);
  TakeImageOf(aSource, std::move(table));
  // Must come after TakeImageOf, which still reads the source's size and stride.
  aSource.FreeImage();
  Changed();
}

// The caller must have put the matching pixels in FBits already, since the size and stride set
// here describe that block. The palette is taken over, not rebuilt from the table, because the two
// can differ: ReleasePalette leaves a table without a palette. OnChange stays this bitmap's own.
void TBitmap::TakeImageOf(const TBitmap& aSource, std::vector<RGBQUAD>&& aTable) noexcept {
  FWidth = aSource.FWidth;
  FHeight = aSource.FHeight;
  FPixelFormat = aSource.FPixelFormat;
  FRowBytes = aSource.FRowBytes;
  FColorTable = std::move(aTable);
  FNearest.reset();
  FPalette = aSource.FPalette;
  PaletteModified = aSource.PaletteModified;
  Transparent = aSource.Transparent;
  FTransparentColor = aSource.FTransparentColor;
}

void TBitmap::FreeImage() noexcept {
  // The table and the palette stay as they are: nothing to allocate.
  FWidth = 0;
  FHeight = 0;
  FRowBytes = 0;
  // Swapping with an empty block gives the memory back; clear() would keep it reserved.
  TPixelBlock().swap(FBits);
  FNearest.reset();
}

// ScanLine checks y, but x must already lie within the width.
TColor TBitmap::GetPixelColor(int32_t x, int32_t y) const {
  const uint8_t* row = ScanLine(y);
  const int32_t bits = PixelFormatBits(FPixelFormat);
  // Decode one pixel through the row decoder, starting at the byte that holds it.
  RGBQUAD q;
  if (bits >= 8) {
    rvpixel::DecodeRow(FPixelFormat, row + size_t(x) * (bits / 8), 1, FColorTable.data(), int32_t(FColorTable.size()),
                       &q);
  } else {
    RGBQUAD quads[8];
    const int32_t perByte = 8 / bits;
    // Below 8 bits the whole byte is decoded and the pixel picked from it: x = 13 at 1 bit gives
    // first = 8, byte 1 and quads[5].
    const int32_t first = x - x % perByte;
    rvpixel::DecodeRow(FPixelFormat, row + first * bits / 8, perByte, FColorTable.data(), int32_t(FColorTable.size()),
                       quads);
    q = quads[x - first];
  }
  return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Changes one pixel and leaves its neighbours in a shared byte alone. Indexed formats need
// aNearest built from this bitmap's table; the others do not use it.
void TBitmap::SetPixelColor(int32_t x, int32_t y, TColor aRgb, TNearestColorIndex* aNearest) {
  uint8_t* row = ScanLine(y);
  const RGBQUAD q{GetBValue(aRgb), GetGValue(aRgb), GetRValue(aRgb), 0};
  switch (FPixelFormat) {
    case pf1bit: {
      const uint8_t mask = uint8_t(0x80 >> (x & 7));
      if (aNearest->Find(q.rgbRed, q.rgbGreen, q.rgbBlue) & 1)
        row[x >> 3] |= mask;
      else
        row[x >> 3] &= uint8_t(~mask);
      break;
    }
    case pf4bit: {
      const uint8_t i = aNearest->Find(q.rgbRed, q.rgbGreen, q.rgbBlue) & 15;
      uint8_t& b = row[x >> 1];
      // Only one half of the byte is replaced: with 0x3A stored and index 5, an odd x gives 0x35
      // and an even x gives 0x5A.
      b = (x & 1) ? uint8_t((b & 0xF0) | i) : uint8_t((b & 0x0F) | (i << 4));
      break;
    }
    case pfDevice:
    case pf32bit:
      // The fourth byte is not the canvas's: it stays.
      row[4 * x] = q.rgbBlue;
      row[4 * x + 1] = q.rgbGreen;
      row[4 * x + 2] = q.rgbRed;
      break;
    default: rvpixel::EncodeRow(FPixelFormat, &q, 1, aNearest, row + size_t(x) * (PixelFormatBits(FPixelFormat) / 8));
  }
}

// Built on first use. The reference lasts only until the table or image is next replaced, as those
// paths reset FNearest; new code that alters FColorTable must do so too.
TNearestColorIndex& TBitmap::NearestIndex() {
  if (!FNearest) FNearest = std::make_unique<TNearestColorIndex>(FColorTable.data(), int32_t(FColorTable.size()));
  return *FNearest;
}
