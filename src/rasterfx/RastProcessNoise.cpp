// Noise and exact colour replacement of the raster processor.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessLayers.h"
#include "utility/MscUtility.h"

using namespace rastprocess;

namespace {

// The HSV value of every window pixel moved down (d < 0.5) or up by m * scale, rows top to bottom and
// columns left to right, which fixes the order of the random draws. Below 0 the value is reflected;
// above 255 it is held at 255, as every computed channel is: a bright pixel must not wrap to dark.
template <int N, class Rows>
bool NoiseRows(const TRastProcessor* p, const Rows& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
               uint8_t amount) {
  // An amount of 0 is refused with false, like missing rows or too wide an image, so the caller
  // can tell "nothing done" from a run.
  if (aScanLines.empty() || ImageWidth > MaxRowPixels || amount == 0) return false;
  // The row array may be shorter than the stated height; the smaller count wins, compared in 64
  // bits so that a large size is not cut before the comparison.
  const int32_t h = int32_t(std::min<int64_t>(ImageHeight, int64_t(aScanLines.size())));
  const TWindow win = KernelWindow(p->FPActImageProcessMinMax, ImageWidth, h);
  // An empty window counts as success: the request was valid and there is simply no pixel to
  // change.
  if (win.Empty()) return true;
  // The largest step in V grows linearly with the amount: 51 gives 20, 255 gives 100.
  const float scale = float(amount) / 255.0f * 100.0f;
  for (int32_t y = win.y0; y <= win.y1; ++y) {
    uint8_t* px = reinterpret_cast<uint8_t*>(aScanLines[y]) + size_t(win.x0) * N;
    for (int32_t x = win.x0; x <= win.x1; ++x, px += N) {
      uint16_t H = 0;
      uint8_t S = 0, V = 0;
      // Pixels lie in memory as B, G, R, so the bytes are passed in reverse. The fourth byte of a
      // 32-bit pixel is neither read nor written by this loop.
      RastManager->ColorRGB2HSV(px[2], px[1], px[0], H, S, V);
      // Each pixel takes exactly two draws, direction first and size second. Adding, dropping or
      // swapping a draw changes the result of every later pixel for the same random sequence.
      const float d = float(RandomValue(10)) / 10.0f;
      const float m = float(RandomValue(10)) / 10.0f;
      // With scale 100 and m = 0.5 the step is 50: V = 10 moved down gives -40, which the next
      // line reflects to 40, and V = 240 moved up gives 290, which it holds at 255.
      const float moved = d < 0.5f ? float(V) - m * scale : float(V) + m * scale;
      // The limit is applied while the value is still a double; converting 290 to uint8_t first
      // would lose the overflow before it could be held.
      const uint8_t v = uint8_t(std::min(255.0, std::nearbyint(double(std::fabs(moved)))));
      // v is const here, so this step can adjust hue and saturation only; the value computed above
      // reaches the conversion back unchanged.
      RastManager->Regular_HSV(H, S, v);
      RastManager->ColorHSV2RGB(H, S, v, px[2], px[1], px[0]);
    }
  }
  return true;
}

// A TColor carries red in its low byte and blue in bits 16 to 23, the reverse of the pixel's byte
// order. For example 0x00FF8040 becomes B = 0xFF, G = 0x80, R = 0x40; the top byte is dropped.
inline TBGR24 ToBGR(TColor c) { return TBGR24{uint8_t((c >> 16) & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t(c & 0xFF)}; }

// System colours (negative TColor values) are refused before anything is written.
void CheckReplaceColors(TColor frClr, TColor toClr, const TColor* pNewElseClr) {
  // The third colour is optional: a null pointer means "leave other pixels alone" and is not an
  // error.
  if (frClr < 0 || toClr < 0 || (pNewElseClr && *pNewElseClr < 0)) throw ERangeError();
}

// Each pixel is compared once with the source colour, so a pixel that has just received toClr is
// not looked at again. Without an else colour, pixels that do not match keep their bytes.
template <int N, class Rows>
bool ReplaceRows(const TRastProcessor* p, const Rows& aScanLines, int32_t ImageWidth, int32_t ImageHeight, TColor frClr,
                 TColor toClr, const TColor* pNewElseClr) {
  // This test comes before the colour check, so unusable rows give false even when a colour would
  // raise ERangeError.
  if (aScanLines.empty() || ImageWidth > MaxRowPixels) return false;
  CheckReplaceColors(frClr, toClr, pNewElseClr);
  // The 0 used for a null pointer is only a filler; the loop tests the pointer again before it
  // writes this colour.
  const TBGR24 fr = ToBGR(frClr), to = ToBGR(toClr), other = ToBGR(pNewElseClr ? *pNewElseClr : 0);
  return ForWindow<N>(aScanLines, ImageWidth, ImageHeight, p->FPActImageProcessMinMax, [&](uint8_t* px, int32_t n) {
    for (int32_t i = 0; i < n; ++i, px += N) {
      // The match is exact on three bytes, with no tolerance. In 32-bit pixels the fourth byte
      // takes no part in the comparison and survives the replacement.
      if (px[0] == fr.B && px[1] == fr.G && px[2] == fr.R)
        px[0] = to.B, px[1] = to.G, px[2] = to.R;
      else if (pNewElseClr)
        px[0] = other.B, px[1] = other.G, px[2] = other.R;
    }
  });
}

}  // namespace

// ---- Noise ----

bool TRastProcessor::Noise_TBitmap(TBitmap* aBmp, uint8_t amount, TRect* pPrcMinMax, TList* aInspectRoisList) {
  // The depth forms take neither rectangle nor region list as arguments; the kernels find the
  // rectangle in FPActImageProcessMinMax.
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return Noise_TBitmap8(aBmp, amount); },
      [&] { return Noise_TBitmap24(aBmp, amount); }, [&] { return Noise_TBitmap32(aBmp, amount); });
}

bool TRastProcessor::Noise_TBitmap24(TBitmap* aBmp, uint8_t amount) {
  return PerFormat<TPConstBGR24sArray>(
      this, aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) { return Noise_Scanline24(r, w, h, amount); });
}

bool TRastProcessor::Noise_TBitmap32(TBitmap* aBmp, uint8_t amount) {
  return PerFormat<TPConstBGR32sArray>(
      this, aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) { return Noise_Scanline32(r, w, h, amount); });
}

// Unlike the 24 and 32-bit forms this one does not go through PerFormat: the kernel runs once,
// with the active rectangle. It moves palette indices about and leaves the palette as it is.
bool TRastProcessor::Noise_TBitmap8(TBitmap* aBmp, uint8_t amount) {
  TPConstRGB8sArray rows;
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf8bit ||
      !RastManager->CreateRGB8Scanlines_TBitmap(aBmp, rows))
    return false;
  return Noise_Scanline8(rows, aBmp->Width(), aBmp->Height(), amount);
}

bool TRastProcessor::Noise_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                      uint8_t amount) {
  return NoiseRows<3>(this, aScanLines, ImageWidth, ImageHeight, amount);
}

bool TRastProcessor::Noise_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                      uint8_t amount) {
  return NoiseRows<4>(this, aScanLines, ImageWidth, ImageHeight, amount);
}

// A pixel takes the index of the pixel dx, dy (each below aMount) down and to the right, clamped into
// the image: one not visited yet, so it still holds its old index.
bool TRastProcessor::Noise_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                     uint8_t aMount) {
  if (aScanLines.empty() || ImageWidth > MaxRowPixels || aMount == 0) return false;
  const int32_t h = int32_t(std::min<int64_t>(ImageHeight, int64_t(aScanLines.size())));
  const TWindow win = KernelWindow(FPActImageProcessMinMax, ImageWidth, h);
  if (win.Empty()) return true;
  // A pixel moves when its draw is a multiple of this number. For 200 it is 56, so the draws 0,
  // 56, 112 and 168 pass; for 255 it is 1 and every draw passes.
  const int32_t every = 256 - aMount;
  for (int32_t y = win.y0; y <= win.y1; ++y) {
    uint8_t* row = reinterpret_cast<uint8_t*>(aScanLines[y]);
    for (int32_t x = win.x0; x <= win.x1; ++x) {
      // A skipped pixel uses one random draw and a moved one three, so the sequence depends on
      // which pixels were moved before.
      if (RandomValue(aMount) % every != 0) continue;
      const int32_t dx = RandomValue(aMount);
      const int32_t dy = RandomValue(aMount);
      // The limit is the image, not the window, so a pixel at the window's edge may fetch an index
      // from outside it. In a row of 100 pixels, x = 98 with dx = 5 reads column 99.
      const int32_t sx = std::min(x + dx, ImageWidth - 1), sy = std::min(y + dy, h - 1);
      row[x] = reinterpret_cast<const uint8_t*>(aScanLines[sy])[sx];
    }
  }
  return true;
}

// ---- ReplaceColor ----

bool TRastProcessor::ReplaceColor_TBitmap(TBitmap* aBmp, TColor frClr, TColor toClr, TColor* pNewElseClr) {
  // The emptiness test has to come first, as the format is read from the bitmap right after it.
  if (RastQueryer->IsEmpty_TBitmap(aBmp)) return false;
  switch (aBmp->PixelFormat()) {
    case pf8bit: return ReplaceColor_TBitmap8(aBmp, frClr, toClr, pNewElseClr);
    case pf24bit: return ReplaceColor_TBitmap24(aBmp, frClr, toClr, pNewElseClr);
    case pf32bit: return ReplaceColor_TBitmap32(aBmp, frClr, toClr, pNewElseClr);
    default: return false;
  }
}

bool TRastProcessor::ReplaceColor_TBitmap24(TBitmap* aBmp, TColor frClr, TColor toClr, TColor* pNewElseClr) {
  TPConstBGR24sArray rows;
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf24bit || !Build24(aBmp, rows)) return false;
  return ReplaceColor_Scanline24(rows, aBmp->Width(), aBmp->Height(), frClr, toClr, pNewElseClr);
}

bool TRastProcessor::ReplaceColor_TBitmap32(TBitmap* aBmp, TColor frClr, TColor toClr, TColor* pNewElseClr) {
  TPConstBGR32sArray rows;
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf32bit || !Build32(aBmp, rows)) return false;
  return ReplaceColor_Scanline32(rows, aBmp->Width(), aBmp->Height(), frClr, toClr, pNewElseClr);
}

// The colours are exchanged in the palette, not in the pixels, so the change shows wherever a
// matching index is used and the lambda has no rectangle to respect.
bool TRastProcessor::ReplaceColor_TBitmap8(TBitmap* aBmp, TColor frClr, TColor toClr, TColor* pNewElseClr) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf8bit) return false;
  // A refused colour throws here, before PalettePath is entered.
  CheckReplaceColors(frClr, toClr, pNewElseClr);
  const TBGR24 fr = ToBGR(frClr), to = ToBGR(toClr), other = ToBGR(pNewElseClr ? *pNewElseClr : 0);
  return PalettePath(aBmp, [&](TColorTable& t) {
    // All entries are visited, so duplicates of the source colour change together, and with an
    // else colour even entries that no pixel uses are overwritten.
    for (RGBQUAD& q : t) {
      if (q.rgbBlue == fr.B && q.rgbGreen == fr.G && q.rgbRed == fr.R)
        q.rgbBlue = to.B, q.rgbGreen = to.G, q.rgbRed = to.R;
      else if (pNewElseClr)
        q.rgbBlue = other.B, q.rgbGreen = other.G, q.rgbRed = other.R;
    }
  });
}

bool TRastProcessor::ReplaceColor_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                             int32_t ImageHeight, TColor frClr, TColor toClr, TColor* pNewElseClr) {
  return ReplaceRows<3>(this, aScanLines, ImageWidth, ImageHeight, frClr, toClr, pNewElseClr);
}

bool TRastProcessor::ReplaceColor_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth,
                                             int32_t ImageHeight, TColor frClr, TColor toClr, TColor* pNewElseClr) {
  return ReplaceRows<4>(this, aScanLines, ImageWidth, ImageHeight, frClr, toClr, pNewElseClr);
}
