/*
 * Fills pixel blocks with one colour, either whole or within an inclusive rectangle, and keeps the
 * painter's active colour table and its lookup tables. FillTBitmap obtains a bitmap's memory block
 * and passes 1-bit images to FillScan0_1Bit and those of 8 bits or more through FillScan0_A to
 * FillScan0. RegisterUnitName starts the active colour table as a grey ramp, which the assign,
 * store and restore methods then replace or bring back. RastPaintStartup has to run before
 * RastPainter is used, and FillTBitmap also needs RastManager.
 */
#include "raster/RastPaint.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Errors.h"
#include "raster/RastManage.h"

TRastPainter* RastPainter = nullptr;

// The base versions only throw, so a descendant has to override whichever of the two it wants
// called.
void TAbstractRastPainter::RastPainterProc(int32_t) { throw EAbstractError(); }
bool TAbstractRastPainter::RastPainterFunc(int32_t) { throw EAbstractError(); }

// ---- Life cycle ----

void TRastPainter::CreateObjects() {
  FPImgLines8.assign(768, nullptr);
  FPImgLines24.assign(768, nullptr);
  FPAlphaLines24.assign(768, nullptr);
}

void TRastPainter::RegisterUnitName() {
  TService::RegisterUnitName();
  FEnableQuickPaint = false;
  FMerge_View_Transform = true;
  // A local copy is used because GrayLevelPalette is const and is initialised in another source
  // file, possibly after this runs.
  TMaxLogPalette grey = GrayLevelPalette;
  // A palette not built yet (its last entry black) becomes the grey ramp here.
  if (grey.palPalEntry[255].peRed == 0)
    for (int i = 0; i < 256; ++i) {
      grey.palPalEntry[i].peRed = uint8_t(i);
      grey.palPalEntry[i].peGreen = uint8_t(i);
      grey.palPalEntry[i].peBlue = uint8_t(i);
    }
  TMaxLogPaletteToTColorTable(grey, FActColorTable);
}

void TRastPainter::ReleaseObjects() {
  FPImgLines32.clear();
  FPImgLines24.clear();
  FPAlphaLines24.clear();
  FPImgLines8.clear();
  FIncRowBytesTable.clear();
  FIncXBytesTable.clear();
  // With the tables emptied, -1 records that they hold values for no step, so a later fill
  // computes them anew.
  FLastRowBytes = -1;
  FLastXBytes = -1;
}

void RastPaintStartup() { RastPainter = TRastPainter::Create(); }

void RastPaintShutdown() {
  if (RastPainter) RastPainter->Free();
}

// ---- Active colour table ----

void TRastPainter::Assign_ActColorTable(const TColorTable& aClrTbl) { FActColorTable = aClrTbl; }

void TRastPainter::Assign_ActColorTable(const TMaxLogPalette& aPalette) {
  TMaxLogPaletteToTColorTable(aPalette, FActColorTable);
}

void TRastPainter::TMaxLogPaletteToTColorTable(const TMaxLogPalette& aPalette, TColorTable& aClrTbl) {
  for (int i = 0; i < 256; ++i) {
    const PALETTEENTRY& e = aPalette.palPalEntry[i];
    // RGBQUAD stores blue first and PALETTEENTRY red first, hence the swapped order. The palette
    // flags land in the reserved byte.
    aClrTbl[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, e.peFlags};
  }
}

// There is one slot, so a second store overwrites the first and nested store and restore pairs do
// not work.
void TRastPainter::Store_ActColorTable() { FStoredActColorTable = FActColorTable; }

void TRastPainter::ReStore_ActColorTable() { FActColorTable = FStoredActColorTable; }

void TRastPainter::ReturnMemory() {
  FPImgLines8.clear();
  FPImgLines24.clear();
  FPAlphaLines24.clear();
}

// Caches the byte offset of each x: with aXBytes 3 the entries are 0, 3, 6, 9. The table never
// shrinks here and is refilled in full, so a later call with the same step and a smaller count
// returns at once.
void TRastPainter::FillIncXBytesTable(int32_t aXBytes, int32_t aCount) {
  if (int32_t(FIncXBytesTable.size()) < aCount) {
    FIncXBytesTable.resize(size_t(aCount));
    FLastXBytes = -1;  // the new entries need their values
  }
  if (aXBytes == FLastXBytes) return;
  for (size_t i = 0; i < FIncXBytesTable.size(); ++i) FIncXBytesTable[i] = uint32_t(i) * uint32_t(aXBytes);
  FLastXBytes = aXBytes;
}

// ---- Fills ----

namespace {

// The inclusive rectangle ordered and clipped to the block; false when nothing of it is inside.
bool ClipFillRect(const TRect& aRect, int32_t aWidth, int32_t aHeight, int32_t& aLeft, int32_t& aTop, int32_t& aRight,
                  int32_t& aBottom) {
  // The sides are ordered before clipping, so a rectangle may be given from any corner. One wholly
  // outside turns inverted instead of sticking to the edge: Left 120 and Right 150 in a width of
  // 100 give 120 and 99, hence false.
  aLeft = std::max(std::min(aRect.Left, aRect.Right), 0);
  aRight = std::min(std::max(aRect.Left, aRect.Right), aWidth - 1);
  aTop = std::max(std::min(aRect.Top, aRect.Bottom), 0);
  aBottom = std::min(std::max(aRect.Top, aRect.Bottom), aHeight - 1);
  return aLeft <= aRight && aTop <= aBottom;
}

// aCount pixels of aBytesPerPixel bytes each, the first bytes of aValue in memory order.
void BuildPattern(uint8_t* aOut, int32_t aCount, uint32_t aValue, int32_t aBytesPerPixel) {
  uint8_t px[4];
  std::memcpy(px, &aValue, 4);  // little-endian: blue, green, red, 0
  if (aBytesPerPixel == 1) {
    std::memset(aOut, px[0], size_t(aCount));
    return;
  }
  for (int32_t i = 0; i < aCount; ++i, aOut += aBytesPerPixel) std::memcpy(aOut, px, size_t(aBytesPerPixel));
}

// The row is widened to 64 bits before multiplying, since 30000 rows of 100000 bytes already
// exceed a 32-bit offset.
uint8_t* RowAddress(void* aScan0, int32_t aRowBytes, int32_t aRow) {
  return static_cast<uint8_t*>(aScan0) + int64_t(aRow) * aRowBytes;
}

}  // namespace

void TRastPainter::FillScan0(void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, TColor aColor,
                             int32_t cnvBytesPerPixel, const TRect* pFillRect) {
  if (!CnvScan0 || cnvBytesPerPixel < 1 || cnvBytesPerPixel > 4 || CnvWidth < 1 || CnvHeight < 1) return;
  // Rows shorter than their pixels are refused, and so is a negative row size. Without this the
  // padding length below would be negative and turn into a huge size_t.
  if (int64_t(cnvRowBytes) < int64_t(CnvWidth) * cnvBytesPerPixel) return;
  // Blue in the low byte, then green, red and 0; an 8-bit block takes the colour's low byte as its index.
  const uint32_t value = cnvBytesPerPixel == 1 ? uint32_t(aColor) & 0xFFu
                                               : uint32_t(GetBValue(aColor)) | uint32_t(GetGValue(aColor)) << 8 |
                                                     uint32_t(GetRValue(aColor)) << 16;
  if (!pFillRect) {
    // Zero needs no pattern, so pixels and padding are cleared in a single pass.
    if (value == 0) {
      const int64_t total = int64_t(cnvRowBytes) * CnvHeight;
      if (total > INT32_MAX) throw EIntOverflow();
      std::memset(CnvScan0, 0, size_t(total));
      return;
    }
    // One pattern row with zero padding, copied over every row.
    uint8_t* first = static_cast<uint8_t*>(CnvScan0);
    BuildPattern(first, CnvWidth, value, cnvBytesPerPixel);
    // Cannot overflow, as the check above showed that the product is at most cnvRowBytes. Five
    // pixels of 3 bytes in a 16-byte row use 15 and leave 1 byte of padding.
    const int32_t used = CnvWidth * cnvBytesPerPixel;
    std::memset(first + used, 0, size_t(cnvRowBytes - used));
    for (int32_t y = 1; y < CnvHeight; ++y)
      std::memcpy(RowAddress(CnvScan0, cnvRowBytes, y), first, size_t(cnvRowBytes));
    return;
  }
  int32_t left, top, right, bottom;
  if (!ClipFillRect(*pFillRect, CnvWidth, CnvHeight, left, top, right, bottom)) return;
  const int32_t count = right - left + 1;
  // A separate buffer holds just the rectangle's pixels, so the pixels beside it and the row
  // padding stay untouched.
  std::vector<uint8_t> pattern(size_t(count) * size_t(cnvBytesPerPixel));
  BuildPattern(pattern.data(), count, value, cnvBytesPerPixel);
  for (int32_t y = top; y <= bottom; ++y)
    std::memcpy(RowAddress(CnvScan0, cnvRowBytes, y) + int64_t(left) * cnvBytesPerPixel, pattern.data(),
                pattern.size());
}

void TRastPainter::FillScan0_A(void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, TColor aColor,
                               int32_t cnvBytesPerPixel, const TRect* pFillRect) {
  FillScan0(CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, aColor, cnvBytesPerPixel, pFillRect);
}

void TRastPainter::FillScan0_TScan0Param(TBitmap* cnvBmp, const TScan0Param& cnvScan0Param, TColor aColor,
                                         const TRect* pFillRect) {
  if (!cnvBmp) return;
  // Size comes from the bitmap, but address, row bytes and pixel size come from the parameter, so
  // both must describe the same image.
  FillScan0_A(cnvScan0Param.spScan0, cnvScan0Param.spRowBytes, cnvBmp->Width(), cnvBmp->Height(), aColor,
              cnvScan0Param.spBytesPerPixel, pFillRect);
}

void TRastPainter::FillScan0_1Bit(void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight,
                                  TColor aColor, const TRect* pFillRect) {
  if (!CnvScan0 || CnvWidth < 1 || CnvHeight < 1) return;
  if (int64_t(cnvRowBytes) < (int64_t(CnvWidth) + 7) / 8) return;
  // Any colour other than 0 sets the bits; 0 clears them.
  const bool bit = aColor != 0;
  int32_t left = 0, top = 0, right = CnvWidth - 1, bottom = CnvHeight - 1;
  if (pFillRect && !ClipFillRect(*pFillRect, CnvWidth, CnvHeight, left, top, right, bottom)) return;
  // Pixel x is bit 7 - x mod 8 of byte x div 8: the leftmost pixel is the most significant bit.
  const int32_t firstByte = left / 8, lastByte = right / 8;
  // The masks keep the pixels outside the rectangle. For left 3 and right 12, byte 0 gets 0x1F
  // (pixels 3 to 7) and byte 1 gets 0xF8 (pixels 8 to 12).
  const uint8_t firstMask = uint8_t(0xFFu >> (left % 8));
  const uint8_t lastMask = uint8_t(0xFFu << (7 - right % 8));
  for (int32_t y = top; y <= bottom; ++y) {
    uint8_t* row = RowAddress(CnvScan0, cnvRowBytes, y);
    if (!pFillRect) std::memset(row, 0, size_t(cnvRowBytes));  // padding and the unused bits stay 0
    auto put = [&](int32_t i, uint8_t mask) { row[i] = bit ? uint8_t(row[i] | mask) : uint8_t(row[i] & ~mask); };
    // Both ends share a byte, so only bits in both masks may change: left 2 and right 5 give 0x3F
    // & 0xFC = 0x3C. Two separate writes would spill over the whole byte.
    if (firstByte == lastByte) {
      put(firstByte, uint8_t(firstMask & lastMask));
      continue;
    }
    put(firstByte, firstMask);
    if (lastByte - firstByte > 1) std::memset(row + firstByte + 1, bit ? 0xFF : 0x00, size_t(lastByte - firstByte - 1));
    put(lastByte, lastMask);
  }
}

void TRastPainter::FillTBitmap(TBitmap* aBmp, TColor aColor, const TRect* pFillRect, const TColor* /*pframeClr*/) {
  if (!aBmp || aBmp->Width() < 1 || aBmp->Height() < 1) return;
  void* scan0;
  int32_t rowBytes, bits;
  bool upWard;
  if (!RastManager->GetTBitmapScan0Data(aBmp, scan0, rowBytes, bits, upWard)) return;
  // The rectangle goes to the block fills as it is: rows count from the first row in memory, which is
  // the bitmap's bottom row.
  if (bits == 1) {
    FillScan0_1Bit(scan0, rowBytes, aBmp->Width(), aBmp->Height(), aColor, pFillRect);
    return;
  }
  // Depths between 1 and 8 bits, such as 4, are left unfilled, because the block fills work on
  // single bits or whole bytes.
  if (bits < 8) return;
  // An 8-bit block stores indices, so the colour is first turned into its index, which FillScan0
  // takes from the low byte.
  const TColor value = bits == 8 ? TColor(RastManager->Get8bitColorIndex(aBmp, aColor)) : aColor;
  FillScan0_A(scan0, rowBytes, aBmp->Width(), aBmp->Height(), value, bits / 8, pFillRect);
}
