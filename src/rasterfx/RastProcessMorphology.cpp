// Dilation and erosion of the raster processor: bitwise OR and AND over 3 x 3, in place.
// Tests: tests/rasterfx/RastProcessShapeTest.cpp
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessLayers.h"

using namespace rastprocess;

namespace {

// One pass over the window of N-byte pixels. The value of the neighbourhood centred at (x + 1, y) goes
// into (x, y - 1), a pixel no later read of the sweep needs, and the second sweep moves the block back
// by one column and one row. Byte by byte the value is the OR (AND) of the same byte in the 3 x 3
// pixels; the fourth byte of a 32-bit pixel is that of the upper-left pixel, which is the byte the
// delayed write lands on, so it stays.
template <int N, bool Or, class A>
bool MorphologyPass(const A& aScanLines, int32_t ImageWidth, int32_t ImageHeight, const TRect* aRect) {
  if (aScanLines.empty() || ImageWidth > MaxRowPixels) return false;
  const int32_t H = int32_t(std::min<int64_t>(ImageHeight, int64_t(aScanLines.size())));
  const TWindow win = KernelWindow(aRect, ImageWidth, H);
  if (win.Empty()) return true;
  auto row = [&](int32_t y) { return reinterpret_cast<uint8_t*>(aScanLines[y]); };
  const int32_t bytes = (win.x1 - win.x0 - 1) * N;  // centres L + 1 .. R - 1
  constexpr int32_t kChunk = 64;
  uint8_t out[kChunk];
  for (int32_t y = win.y0 + 1; y <= win.y1 - 1 && bytes > 0; ++y) {
    uint8_t* up = row(y - 1) + size_t(win.x0) * N;
    const uint8_t* mid = row(y) + size_t(win.x0) * N;
    const uint8_t* down = row(y + 1) + size_t(win.x0) * N;
    // Each chunk reads its bytes of the row above before it writes them; later chunks read only
    // bytes further right.
    for (int32_t i = 0; i < bytes; i += kChunk) {
      const int32_t n = std::min(kChunk, bytes - i);
      for (int32_t k = 0; k < n; ++k) {
        const int32_t j = i + k;
        if constexpr (Or)
          out[k] = uint8_t(up[j] | up[j + N] | up[j + 2 * N] | mid[j] | mid[j + N] | mid[j + 2 * N] | down[j] |
                           down[j + N] | down[j + 2 * N]);
        else
          out[k] = uint8_t(up[j] & up[j + N] & up[j + 2 * N] & mid[j] & mid[j + N] & mid[j + 2 * N] & down[j] &
                           down[j + N] & down[j + 2 * N]);
        if constexpr (N == 4)
          if ((j & 3) == 3) out[k] = up[j];
      }
      std::memcpy(up + i, out, size_t(n));
    }
  }
  // Shift back, bottom row first: (x, y) takes (x - 1, y - 1).
  const size_t shifted = size_t(win.x1 - win.x0) * N;
  for (int32_t y = win.y1; y >= win.y0 + 1 && shifted > 0; --y)
    std::memcpy(row(y) + size_t(win.x0 + 1) * N, row(y - 1) + size_t(win.x0) * N, shifted);
  return true;
}

// The per-format form of N-byte pixels: aCount passes (at least one) per region, or with the active
// rectangle; true once a pass ran.
template <int N, bool Or>
bool MorphologyForm(TRastProcessor* p, TBitmap* aBmp, int32_t aCount) {
  using A = TRowsOf<N>;
  const int32_t count = std::max(aCount, 1);
  return PerFormat<A>(p, aBmp, FormatOf(N), BuildRows<N>, [&](const A& rows, int32_t w, int32_t h) {
    bool result = false;
    for (int32_t i = 0; i < count; ++i)
      if (MorphologyPass<N, Or>(rows, w, h, p->FPActImageProcessMinMax)) result = true;
    return result;
  });
}

}  // namespace

// ---- Dilation ----

bool TRastProcessor::Dilation_TBitmap(TBitmap* aBmp, int32_t aCount, TRect* pPrcMinMax, TList* aInspectRoisList) {
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return Dilation_TBitmap8(aBmp, aCount); },
      [&] { return Dilation_TBitmap24(aBmp, aCount); }, [&] { return Dilation_TBitmap32(aBmp, aCount); });
}

bool TRastProcessor::Dilation_TBitmap8(TBitmap* aBmp, int32_t aCount) {
  return MorphologyForm<1, true>(this, aBmp, aCount);
}
bool TRastProcessor::Dilation_TBitmap24(TBitmap* aBmp, int32_t aCount) {
  return MorphologyForm<3, true>(this, aBmp, aCount);
}
bool TRastProcessor::Dilation_TBitmap32(TBitmap* aBmp, int32_t aCount) {
  return MorphologyForm<4, true>(this, aBmp, aCount);
}

bool TRastProcessor::Dilation_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                         int32_t ImageHeight) {
  return MorphologyPass<3, true>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax);
}

bool TRastProcessor::Dilation_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth,
                                         int32_t ImageHeight) {
  return MorphologyPass<4, true>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax);
}

bool TRastProcessor::Dilation_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight) {
  return MorphologyPass<1, true>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax);
}

// ---- Erosion ----

bool TRastProcessor::Erosion_TBitmap(TBitmap* aBmp, int32_t aCount, TRect* pPrcMinMax, TList* aInspectRoisList) {
  if (aCount <= 0) return false;
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return Erosion_TBitmap8(aBmp, aCount); },
      [&] { return Erosion_TBitmap24(aBmp, aCount); }, [&] { return Erosion_TBitmap32(aBmp, aCount); });
}

bool TRastProcessor::Erosion_TBitmap8(TBitmap* aBmp, int32_t aCount) {
  return MorphologyForm<1, false>(this, aBmp, aCount);
}
bool TRastProcessor::Erosion_TBitmap24(TBitmap* aBmp, int32_t aCount) {
  return MorphologyForm<3, false>(this, aBmp, aCount);
}
bool TRastProcessor::Erosion_TBitmap32(TBitmap* aBmp, int32_t aCount) {
  return MorphologyForm<4, false>(this, aBmp, aCount);
}

bool TRastProcessor::Erosion_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight) {
  return MorphologyPass<3, false>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax);
}

bool TRastProcessor::Erosion_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight) {
  return MorphologyPass<4, false>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax);
}

bool TRastProcessor::Erosion_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight) {
  return MorphologyPass<1, false>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax);
}
