// Block transfers: 1:1 copies of a rectangle between pixel blocks and bitmaps, with a transparent
// colour, a transparent palette index or a constant alpha.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "raster/RastGVariable.h"
#include "raster/RastManage.h"
#include "raster/RastPaint.h"
#include "raster/RastViewControl.h"

namespace {

// The region both blocks share, in target coordinates (inclusive), and where it starts in the source.
struct TBltRegion {
  int64_t MinX, MinY, MaxX, MaxY;
  int64_t SrcX0, SrcY0;
  int64_t Width() const { return MaxX - MinX + 1; }
  int64_t Height() const { return MaxY - MinY + 1; }
};

// Keeps the target inside the canvas and the source inside the image. 64-bit throughout, so no sum of
// 32-bit arguments can overflow. A region of a single column or row is kept.
bool ClipBlt(int32_t cnvX, int32_t cnvY, int32_t aWidth, int32_t aHeight, int32_t srcX, int32_t srcY, int32_t CnvWidth,
             int32_t CnvHeight, int32_t ImgWidth, int32_t ImgHeight, TBltRegion& r) {
  const int64_t dx = int64_t(cnvX) - srcX, dy = int64_t(cnvY) - srcY;
  r.MinX = std::max({int64_t(cnvX), int64_t(0), dx});
  r.MaxX = std::min({int64_t(CnvWidth) - 1, int64_t(cnvX) + aWidth - 1, dx + ImgWidth - 1});
  r.MinY = std::max({int64_t(cnvY), int64_t(0), dy});
  r.MaxY = std::min({int64_t(CnvHeight) - 1, int64_t(cnvY) + aHeight - 1, dy + ImgHeight - 1});
  r.SrcX0 = r.MinX - dx;
  r.SrcY0 = r.MinY - dy;
  return r.MinX <= r.MaxX && r.MinY <= r.MaxY;
}

// Picture row y (0 the top) of a block, and the memory step to the next picture row.
inline const uint8_t* RowOf(const void* aScan0, int32_t aRowBytes, int32_t aHeight, bool aUpWard, int64_t y) {
  return static_cast<const uint8_t*>(aScan0) + (aUpWard ? aHeight - 1 - y : y) * int64_t(aRowBytes);
}
inline int64_t RowStepOf(int32_t aRowBytes, bool aUpWard) { return aUpWard ? -int64_t(aRowBytes) : aRowBytes; }

// Runs aRow(target, source) over the region's rows, target and source at the region's first column.
template <class F>
void ForEachRow(const TBltRegion& r, uint8_t* cnvRow, int64_t cnvStep, const uint8_t* imgRow, int64_t imgStep,
                F&& aRow) {
  for (int64_t y = 0; y < r.Height(); ++y, cnvRow += cnvStep, imgRow += imgStep) aRow(cnvRow, imgRow);
}

// One pixel between sizes the transfer converts: equal sizes copy, 3 <-> 4 bytes keep blue, green, red
// (a fourth byte of 255 when one is added).
inline void CopyPixel(uint8_t* d, int32_t dBpp, const uint8_t* s, int32_t sBpp) {
  if (dBpp == sBpp) {
    std::memcpy(d, s, size_t(dBpp));
    return;
  }
  d[0] = s[0];
  d[1] = s[1];
  d[2] = s[2];
  if (dBpp == 4) d[3] = 255;
}

// Pairs of pixel sizes the transfer serves: equal ones, indices into 3 or 4 bytes, 3 <-> 4 bytes.
bool CanTransfer(int32_t cnvBpp, int32_t imgBpp) {
  if (cnvBpp == imgBpp) return true;
  const bool cnvColour = cnvBpp == 3 || cnvBpp == 4;
  return cnvColour && (imgBpp == 1 || imgBpp == 3 || imgBpp == 4);
}

// Bits 7 - (a mod 8) down to 7 - (b mod 8) of one byte (a <= b within the byte).
inline uint8_t BitSpanMask(int64_t a, int64_t b) { return uint8_t((0xFFu >> (a & 7)) & (0xFFu << (7 - (b & 7)))); }

}  // namespace

void TRastPainter::BitBltScan0(void* CnvScan0, int32_t cnvX, int32_t cnvY, int32_t aWidth, int32_t aHeight,
                               const void* ImgScan0, int32_t srcX, int32_t srcY, TRasPaintMode,
                               int32_t cnvBytesPerPixel, int32_t imgBytesPerPixel, int32_t cnvRowBytes,
                               int32_t CnvWidth, int32_t CnvHeight, int32_t ImgRowBytes, int32_t ImgWidth,
                               int32_t ImgHeight, bool cnvDIBUpWard, bool ImgDIBUpWard, const TColor* PTransparentColor,
                               const uint8_t* PTransp8BitIndex, const uint8_t*) {
  if (!CnvScan0 || !ImgScan0 || CnvWidth < 1 || CnvHeight < 1) return;
  if (cnvBytesPerPixel < 1 || cnvBytesPerPixel > 4 || imgBytesPerPixel < 1 || imgBytesPerPixel > 4) return;
  if (!CanTransfer(cnvBytesPerPixel, imgBytesPerPixel)) return;
  TBltRegion r;
  if (!ClipBlt(cnvX, cnvY, aWidth, aHeight, srcX, srcY, CnvWidth, CnvHeight, ImgWidth, ImgHeight, r)) return;

  const int32_t cb = cnvBytesPerPixel, ib = imgBytesPerPixel;
  const int64_t n = r.Width();
  auto* cnvRow = const_cast<uint8_t*>(RowOf(CnvScan0, cnvRowBytes, CnvHeight, cnvDIBUpWard, r.MinY)) + r.MinX * cb;
  const uint8_t* imgRow = RowOf(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, r.SrcY0) + r.SrcX0 * ib;
  int64_t cnvStep = RowStepOf(cnvRowBytes, cnvDIBUpWard), imgStep = RowStepOf(ImgRowBytes, ImgDIBUpWard);

  if (PTransparentColor && ib >= 3) {
    const TBGR24 key = RastManager->TColorToTBGR24(*PTransparentColor);
    ForEachRow(r, cnvRow, cnvStep, imgRow, imgStep, [&](uint8_t* d, const uint8_t* s) {
      for (int64_t x = 0; x < n; ++x, d += cb, s += ib)
        if (s[0] != key.B || s[1] != key.G || s[2] != key.R) CopyPixel(d, cb, s, ib);
    });
    return;
  }
  if (ib == 1 && (PTransp8BitIndex || cb > 1)) {
    // Indices expand through a table: the active colour table when an index is transparent, else the
    // grey ramp. The first cnvBytesPerPixel bytes of the entry land in the canvas.
    uint8_t table[256][4];
    for (int i = 0; i < 256; ++i) {
      if (PTransp8BitIndex) {
        const RGBQUAD& e = FActColorTable[i];
        table[i][0] = e.rgbBlue, table[i][1] = e.rgbGreen, table[i][2] = e.rgbRed, table[i][3] = e.rgbReserved;
      } else {
        const uint32_t g = GrayToRGBTable[i];
        for (int k = 0; k < 4; ++k) table[i][k] = uint8_t(g >> (8 * k));
      }
    }
    const int skip = PTransp8BitIndex ? *PTransp8BitIndex : -1;
    ForEachRow(r, cnvRow, cnvStep, imgRow, imgStep, [&](uint8_t* d, const uint8_t* s) {
      for (int64_t x = 0; x < n; ++x, d += cb, ++s)
        if (table[*s][0] != skip) std::memcpy(d, table[*s], size_t(cb));
    });
    return;
  }
  if (cb != ib) {
    ForEachRow(r, cnvRow, cnvStep, imgRow, imgStep, [&](uint8_t* d, const uint8_t* s) {
      for (int64_t x = 0; x < n; ++x, d += cb, s += ib) CopyPixel(d, cb, s, ib);
    });
    return;
  }
  // Raw rows. When a block copies onto itself and the target lies ahead of the source in the direction
  // the rows advance, the rows go from the last one back, so no source row is overwritten unread.
  const size_t bytes = size_t(n * cb);
  const auto cnvAt = reinterpret_cast<uintptr_t>(cnvRow), imgAt = reinterpret_cast<uintptr_t>(imgRow);
  if (cnvStep == imgStep && cnvAt != imgAt && (cnvAt > imgAt) == (cnvStep > 0)) {
    cnvRow += cnvStep * (r.Height() - 1);
    imgRow += imgStep * (r.Height() - 1);
    cnvStep = -cnvStep;
    imgStep = -imgStep;
  }
  ForEachRow(r, cnvRow, cnvStep, imgRow, imgStep, [&](uint8_t* d, const uint8_t* s) { std::memmove(d, s, bytes); });
}

void TRastPainter::BitBltScan0_1Bit(void* CnvScan0, int32_t cnvX, int32_t cnvY, int32_t aWidth, int32_t aHeight,
                                    const void* ImgScan0, int32_t srcX, int32_t srcY, int32_t cnvRowBytes,
                                    int32_t CnvWidth, int32_t CnvHeight, int32_t ImgRowBytes, int32_t ImgWidth,
                                    int32_t ImgHeight, bool cnvDIBUpWard, bool ImgDIBUpWard) {
  if (!CnvScan0 || !ImgScan0 || CnvWidth < 1 || CnvHeight < 1) return;
  TBltRegion r;
  if (!ClipBlt(cnvX, cnvY, aWidth, aHeight, srcX, srcY, CnvWidth, CnvHeight, ImgWidth, ImgHeight, r)) return;

  // Target pixel x takes source pixel x + shift. Each target byte gathers its 8 source bits from the two
  // source bytes they straddle; source bytes outside the copied span are never read.
  const int64_t shift = r.SrcX0 - r.MinX;
  const int64_t tb0 = r.MinX >> 3, tb1 = r.MaxX >> 3;
  const int64_t sb0 = r.SrcX0 >> 3, sb1 = (r.SrcX0 + r.Width() - 1) >> 3;
  auto* cnvRow = const_cast<uint8_t*>(RowOf(CnvScan0, cnvRowBytes, CnvHeight, cnvDIBUpWard, r.MinY));
  const uint8_t* imgRow = RowOf(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, r.SrcY0);
  ForEachRow(r, cnvRow, RowStepOf(cnvRowBytes, cnvDIBUpWard), imgRow, RowStepOf(ImgRowBytes, ImgDIBUpWard),
             [&](uint8_t* d, const uint8_t* s) {
               const auto src = [&](int64_t k) -> unsigned { return k >= sb0 && k <= sb1 ? s[k] : 0u; };
               for (int64_t k = tb0; k <= tb1; ++k) {
                 const int64_t first = std::max(k * 8, r.MinX), last = std::min(k * 8 + 7, r.MaxX);
                 const uint8_t mask = BitSpanMask(first, last);
                 if (mask == 0xFF && (shift & 7) == 0) {
                   // Aligned whole bytes in one go.
                   int64_t kEnd = k;
                   while (kEnd < tb1 && (kEnd + 1) * 8 + 7 <= r.MaxX) ++kEnd;
                   std::memmove(d + k, s + k + (shift >> 3), size_t(kEnd - k + 1));
                   k = kEnd;
                   continue;
                 }
                 const int64_t s0 = k * 8 + shift;  // source column under bit 7 of target byte k
                 const int64_t q = s0 >> 3;         // arithmetic shift: floor also for negative columns
                 const int bit = int(s0 & 7);
                 const uint8_t v = uint8_t(((src(q) << 8 | src(q + 1)) << bit) >> 8);
                 d[k] = uint8_t((d[k] & ~mask) | (v & mask));
               }
             });
}

void TRastPainter::BitBltTBitmap(TBitmap* CnvBmp, int32_t cnvX, int32_t cnvY, int32_t aWidth, int32_t aHeight,
                                 TBitmap* ImgBmp, int32_t srcX, int32_t srcY, TRasPaintMode,
                                 const TColor* PTransparentColor) {
  if (!CnvBmp || !ImgBmp || CnvBmp->Width() < 1 || CnvBmp->Height() < 1 || ImgBmp->Width() < 1 || ImgBmp->Height() < 1)
    return;
  void *cnvScan0, *imgScan0;
  int32_t cnvRowBytes, imgRowBytes, cnvBits, imgBits;
  bool cnvUp, imgUp;
  if (!RastManager->GetTBitmapScan0Data(CnvBmp, cnvScan0, cnvRowBytes, cnvBits, cnvUp) ||
      !RastManager->GetTBitmapScan0Data(ImgBmp, imgScan0, imgRowBytes, imgBits, imgUp))
    return;
  if (cnvBits == 1 && imgBits == 1) {
    BitBltScan0_1Bit(cnvScan0, cnvX, cnvY, aWidth, aHeight, imgScan0, srcX, srcY, cnvRowBytes, CnvBmp->Width(),
                     CnvBmp->Height(), imgRowBytes, ImgBmp->Width(), ImgBmp->Height(), cnvUp, imgUp);
    return;
  }
  if (cnvBits < 8 || imgBits < 8) return;
  uint8_t index = 0;
  const uint8_t* pIndex = nullptr;
  if (imgBits == 8 && PTransparentColor) {
    index = RastManager->Get8bitColorIndex(ImgBmp, *PTransparentColor);
    pIndex = &index;
  }
  BitBltScan0(cnvScan0, cnvX, cnvY, aWidth, aHeight, imgScan0, srcX, srcY, rmSrc, cnvBits / 8, imgBits / 8, cnvRowBytes,
              CnvBmp->Width(), CnvBmp->Height(), imgRowBytes, ImgBmp->Width(), ImgBmp->Height(), cnvUp, imgUp,
              PTransparentColor, pIndex, nullptr);
}

void TRastPainter::BitBltTBitmap_AlphaBlend(TBitmap* CnvBmp, int32_t cnvX, int32_t cnvY, int32_t aWidth,
                                            int32_t aHeight, TBitmap* ImgBmp, int32_t srcX, int32_t srcY,
                                            uint8_t aAlphaValue, const TColor* PTransparentColor) {
  if (!CnvBmp || !ImgBmp || CnvBmp->Width() < 1 || CnvBmp->Height() < 1 || ImgBmp->Width() < 1 || ImgBmp->Height() < 1)
    return;
  if (CnvBmp->PixelFormat() != pf24bit || ImgBmp->PixelFormat() != pf24bit) {
    BitBltTBitmap(CnvBmp, cnvX, cnvY, aWidth, aHeight, ImgBmp, srcX, srcY, rmOr, PTransparentColor);
    return;
  }
  // The view is fitted to the clipped region rather than the caller's rectangle: both windows then start
  // at or above 0, where the fit's centres (halved sums) map the region exactly 1:1.
  TBltRegion r;
  if (!ClipBlt(cnvX, cnvY, aWidth, aHeight, srcX, srcY, CnvBmp->Width(), CnvBmp->Height(), ImgBmp->Width(),
               ImgBmp->Height(), r))
    return;
  TRastView view;
  RastViewControler->InitialView(view);
  RastViewControler->RefreshView1(view, int32_t(r.SrcX0), int32_t(r.SrcY0), int32_t(r.SrcX0 + r.Width() - 1),
                                  int32_t(r.SrcY0 + r.Height() - 1), int32_t(r.MinX), int32_t(r.MinY), int32_t(r.MaxX),
                                  int32_t(r.MaxY));
  TBGR24 key{};
  if (PTransparentColor) key = RastManager->TColorToTBGR24(*PTransparentColor);
  PaintTBitmap_AlphaBlend(nullptr, view, CnvBmp, ImgBmp, nullptr, &aAlphaValue, PTransparentColor ? &key : nullptr);
}
