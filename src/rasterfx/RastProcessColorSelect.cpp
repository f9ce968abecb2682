// The colour-selection families of the raster processor: RGBChannel, DeleteRGB, ExtractRGB and
// ExtractSkinColor. Black is three zero bytes at 24 bits, (0, 0, 0, 255) at 32 bits and four zero bytes
// in a colour table.
// Tests: tests/rasterfx/RastProcessChannelTest.cpp
#include <algorithm>
#include <array>
#include <cstdint>

#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessChannelMap.h"
#include "rasterfx/RastProcessLayers.h"

using namespace rastprocess;

namespace {

// Zeroes channels or blackens whole pixels in place, chosen by channel set, by a box around a
// reference colour, or by a hue and value range. Each bitmap entry point picks a path by pixel
// format: 8-bit bitmaps are handled through their colour table, 24- and 32-bit ones through row
// arrays and a scanline kernel. Outside RGBChannel, the caller's rectangle and region list go to
// FrontEnd alone. The scanline kernels read their window from FPActImageProcessMinMax, so that
// field must already hold the wanted window when one of them is called directly. The table methods
// take no window.
template <int N>
inline void Blacken(uint8_t* p) {
  p[0] = p[1] = p[2] = 0;
  // Only a four-byte pixel has p[3]; at three bytes the same write would hit the blue of the next
  // pixel or run past the row, so it must stay under the compile-time test.
  if constexpr (N == 4) p[3] = 255;
}

// Per channel, whether a value lies strictly inside (lo, hi): three table reads decide a pixel.
struct TColorBox {
  // Each table is indexed by the channel value itself, and the constructor writes all 256 entries
  // of each.
  std::array<bool, 256> R{}, G{}, B{};
  TColorBox(uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG, uint8_t tolB) {
    auto fill = [](std::array<bool, 256>& t, uint8_t ref, uint8_t tol) {
      // Computed as int, since ref - tol can fall below 0 and ref + tol can rise above 255. With
      // ref 100 and tol 20 the ends are 80 and 120.
      const int lo = TRastProcessor::ClampByte(ref - tol), hi = TRastProcessor::ClampByte(ref + tol);
      // Both ends are excluded: for 80 and 120 the values 81 to 119 pass. A tolerance of 1 around
      // 100 accepts 100 alone, and a tolerance of 0 makes lo equal hi, so nothing passes.
      for (int i = 0; i < 256; ++i) t[i] = lo < i && i < hi;
    };
    fill(R, aR, tolR), fill(G, aG, tolG), fill(B, aB, tolB);
  }
  // All three channels must pass; one channel outside its interval puts the whole colour outside
  // the box.
  bool Inside(uint8_t b, uint8_t g, uint8_t r) const { return B[b] && G[g] && R[r]; }
};

// Black over the window pixels whose Inside() equals aBlackInside.
template <int N, class A>
bool BoxRows(const A& aScanLines, int32_t ImageWidth, int32_t ImageHeight, const TRect* aRect, const TColorBox& box,
             bool aBlackInside) {
  // ForWindow hands over runs of n pixels, and the lambda walks each run N bytes at a time. Pixels
  // that are not blackened keep all their bytes, the fourth included.
  return ForWindow<N>(aScanLines, ImageWidth, ImageHeight, aRect, [&](uint8_t* p, int32_t n) {
    for (uint8_t* e = p + size_t(n) * N; p != e; p += N)
      if (box.Inside(p[0], p[1], p[2]) == aBlackInside) Blacken<N>(p);
  });
}

// The table counterpart of BoxRows: it tests every entry, whether or not a pixel uses it. Black
// has fourth byte 0 here, not the 255 that Blacken<4> writes.
void BoxTable(TColorTable& t, const TColorBox& box, bool aBlackInside) {
  for (RGBQUAD& q : t)
    if (box.Inside(q.rgbBlue, q.rgbGreen, q.rgbRed) == aBlackInside) q = RGBQUAD{0, 0, 0, 0};
}

// Decides by hue and value only; the saturation is computed because the conversion returns it,
// then ignored. Both ranges include their ends. The hue range does not wrap, so Hmin above Hmax
// accepts nothing, and as Hmax is a byte, no hue above 255 can pass.
bool IsSkin(uint8_t b, uint8_t g, uint8_t r, uint8_t Hmin, uint8_t Hmax, uint16_t Vmin, uint16_t vMax) {
  uint16_t H = 0;
  uint8_t S = 0, V = 0;
  RastManager->ColorRGB2HSV(r, g, b, H, S, V);
  return Hmin <= H && H <= Hmax && Vmin <= V && V <= vMax;
}

// Keeps the pixels IsSkin accepts and blackens the others inside the window.
template <int N, class A>
bool SkinRows(const A& aScanLines, int32_t ImageWidth, int32_t ImageHeight, const TRect* aRect, uint8_t Hmin,
              uint8_t Hmax, uint16_t Vmin, uint16_t vMax) {
  return ForWindow<N>(aScanLines, ImageWidth, ImageHeight, aRect, [&](uint8_t* p, int32_t n) {
    for (uint8_t* e = p + size_t(n) * N; p != e; p += N) {
      // The value is the largest channel: outside its range the hue need not be taken.
      const uint8_t V = std::max({p[0], p[1], p[2]});
      // The two cheap value tests come first so that || skips the HSV conversion for pixels
      // already ruled out. With Vmin 60, a pixel whose largest channel is 59 turns black without a
      // hue being computed. IsSkin repeats the value test because the colour-table path calls it
      // without this shortcut.
      if (V < Vmin || V > vMax || !IsSkin(p[0], p[1], p[2], Hmin, Hmax, Vmin, vMax)) Blacken<N>(p);
    }
  });
}

// Starts from the identity map and zeroes the map of each channel that is not in the set. Keeping
// only chRed turns blue 10, green 20, red 30 into 0, 0, 30; an empty set turns every colour black.
TChannelMap KeepMap(TRGBChannels aKeep) {
  TChannelMap m = TChannelMap::Identity();
  if (!aKeep.Contains(chRed)) m.R.fill(0);
  if (!aKeep.Contains(chGreen)) m.G.fill(0);
  if (!aKeep.Contains(chBlue)) m.B.fill(0);
  return m;
}

}  // namespace

// ---- RGBChannel ----

bool TRastProcessor::RGBChannel_TBitmap(TBitmap* aBmp, TRGBChannels aRGBChannels) {
  // No rectangle and no regions: the active fields are left as they are.
  if (RastQueryer->IsEmpty_TBitmap(aBmp)) return false;
  // Formats other than these three return false with the bitmap untouched.
  switch (aBmp->PixelFormat()) {
    case pf8bit: return RGBChannel_TBitmap8(aBmp, aRGBChannels);
    case pf24bit: return RGBChannel_TBitmap24(aBmp, aRGBChannels);
    case pf32bit: return RGBChannel_TBitmap32(aBmp, aRGBChannels);
    default: return false;
  }
}

bool TRastProcessor::RGBChannel_TBitmap8(TBitmap* aBmp, TRGBChannels aRGBChannels) {
  // The lambda edits colours in the table and no pixel index, so a changed entry affects each
  // pixel that refers to it.
  return PalettePath(aBmp, [&](TColorTable& t) { RGBChannel_TColorTable(t, aRGBChannels); });
}

bool TRastProcessor::RGBChannel_TBitmap24(TBitmap* aBmp, TRGBChannels aRGBChannels) {
  // RunKernelOnce checks for an empty bitmap and for the format again, so this form can also be
  // called without the dispatcher above.
  return RunKernelOnce<TPConstBGR24sArray>(aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) {
    return RGBChannel_Scanline24(r, w, h, aRGBChannels);
  });
}

bool TRastProcessor::RGBChannel_TBitmap32(TBitmap* aBmp, TRGBChannels aRGBChannels) {
  return RunKernelOnce<TPConstBGR32sArray>(aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return RGBChannel_Scanline32(r, w, h, aRGBChannels);
  });
}

bool TRastProcessor::RGBChannel_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                           int32_t ImageHeight, TRGBChannels aRGBChannels) {
  // The map is built once per call and then only read, so the cost per pixel is three lookups.
  return MapChannelRows<3>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, KeepMap(aRGBChannels));
}

bool TRastProcessor::RGBChannel_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth,
                                           int32_t ImageHeight, TRGBChannels aRGBChannels) {
  // MapChannelRows leaves the fourth byte alone, so dropping all channels gives 0, 0, 0 with the
  // old fourth byte, unlike Blacken<4>, which forces 255.
  return MapChannelRows<4>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, KeepMap(aRGBChannels));
}

bool TRastProcessor::RGBChannel_TColorTable(TColorTable& aColorTable, TRGBChannels aRGBChannels) {
  // Applies to the whole table, fourth bytes excepted; there is no failing case, hence the
  // constant true.
  MapChannelTable(aColorTable, KeepMap(aRGBChannels));
  return true;
}

// ---- DeleteRGB ----

bool TRastProcessor::DeleteRGB_TBitmap(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                                       uint8_t tolB, TRect* pPrcMinMax, TList* aInspectRoisList) {
  // FrontEnd gets one callable per pixel format. The callables do not pass the rectangle or the
  // region list on; the scanline kernels take their window from the processor's active field
  // instead.
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return DeleteRGB_TBitmap8(aBmp, aR, aG, aB, tolR, tolG, tolB); },
      [&] { return DeleteRGB_TBitmap24(aBmp, aR, aG, aB, tolR, tolG, tolB); },
      [&] { return DeleteRGB_TBitmap32(aBmp, aR, aG, aB, tolR, tolG, tolB); });
}

bool TRastProcessor::DeleteRGB_TBitmap8(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                                        uint8_t tolB) {
  // The colour box is applied to table entries, so the choice depends on colour alone and not on a
  // pixel's position.
  return PalettePath(aBmp, [&](TColorTable& t) { DeleteRGB_TColorTable(t, aR, aG, aB, tolR, tolG, tolB); });
}

bool TRastProcessor::DeleteRGB_TBitmap24(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                                         uint8_t tolB) {
  // PerFormat receives the processor as well, unlike RunKernelOnce. The kernel lambda gets no
  // rectangle, so a run is limited only by the active field that the scanline method reads.
  return PerFormat<TPConstBGR24sArray>(this, aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) {
    return DeleteRGB_Scanline24(r, w, h, aR, aG, aB, tolR, tolG, tolB);
  });
}

bool TRastProcessor::DeleteRGB_TBitmap32(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                                         uint8_t tolB) {
  return PerFormat<TPConstBGR32sArray>(this, aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return DeleteRGB_Scanline32(r, w, h, aR, aG, aB, tolR, tolG, tolB);
  });
}

bool TRastProcessor::DeleteRGB_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                          uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                                          uint8_t tolB) {
  // The final true blackens what lies inside the box: with aR 200 and tolR 30, red values 171 to
  // 229 qualify, provided green and blue lie in their intervals too.
  return BoxRows<3>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax,
                    TColorBox(aR, aG, aB, tolR, tolG, tolB), true);
}

bool TRastProcessor::DeleteRGB_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                          uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                                          uint8_t tolB) {
  return BoxRows<4>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax,
                    TColorBox(aR, aG, aB, tolR, tolG, tolB), true);
}

bool TRastProcessor::DeleteRGB_TColorTable(TColorTable& aColorTable, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR,
                                           uint8_t tolG, uint8_t tolB) {
  // Same box and same flag as the scanline forms, so a table colour is judged just as a direct
  // pixel of that colour would be.
  BoxTable(aColorTable, TColorBox(aR, aG, aB, tolR, tolG, tolB), true);
  return true;
}

// ---- ExtractRGB ----

bool TRastProcessor::ExtractRGB_TBitmap(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                                        uint8_t tolB, TRect* pPrcMinMax, TList* aInspectRoisList) {
  // Same route as DeleteRGB; the two families differ only in the flag that their kernels pass on.
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return ExtractRGB_TBitmap8(aBmp, aR, aG, aB, tolR, tolG, tolB); },
      [&] { return ExtractRGB_TBitmap24(aBmp, aR, aG, aB, tolR, tolG, tolB); },
      [&] { return ExtractRGB_TBitmap32(aBmp, aR, aG, aB, tolR, tolG, tolB); });
}

bool TRastProcessor::ExtractRGB_TBitmap8(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                                         uint8_t tolB) {
  return PalettePath(aBmp, [&](TColorTable& t) { ExtractRGB_TColorTable(t, aR, aG, aB, tolR, tolG, tolB); });
}

bool TRastProcessor::ExtractRGB_TBitmap24(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                                          uint8_t tolB) {
  return PerFormat<TPConstBGR24sArray>(this, aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) {
    return ExtractRGB_Scanline24(r, w, h, aR, aG, aB, tolR, tolG, tolB);
  });
}

bool TRastProcessor::ExtractRGB_TBitmap32(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                                          uint8_t tolB) {
  return PerFormat<TPConstBGR32sArray>(this, aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return ExtractRGB_Scanline32(r, w, h, aR, aG, aB, tolR, tolG, tolB);
  });
}

bool TRastProcessor::ExtractRGB_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                           int32_t ImageHeight, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR,
                                           uint8_t tolG, uint8_t tolB) {
  // The final false blackens what lies outside the box. With equal arguments this is the exact
  // complement of DeleteRGB: any given pixel of the window is blackened by one of the two and kept
  // by the other.
  return BoxRows<3>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax,
                    TColorBox(aR, aG, aB, tolR, tolG, tolB), false);
}

bool TRastProcessor::ExtractRGB_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth,
                                           int32_t ImageHeight, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR,
                                           uint8_t tolG, uint8_t tolB) {
  return BoxRows<4>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax,
                    TColorBox(aR, aG, aB, tolR, tolG, tolB), false);
}

bool TRastProcessor::ExtractRGB_TColorTable(TColorTable& aColorTable, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR,
                                            uint8_t tolG, uint8_t tolB) {
  // An entry is cleared unless all three of its channels lie inside the box; with a zero tolerance
  // in any channel the whole table turns black.
  BoxTable(aColorTable, TColorBox(aR, aG, aB, tolR, tolG, tolB), false);
  return true;
}

// ---- ExtractSkinColor ----

bool TRastProcessor::ExtractSkinColor_TBitmap(TBitmap* aBmp, uint8_t Hmin, uint8_t Hmax, uint16_t Vmin, uint16_t vMax,
                                              TRect* pPrcMinMax, TList* aInspectRoisList) {
  // The limits travel unchanged through every layer: hue as bytes, value as 16-bit numbers
  // compared with a byte, so a Vmin above 255 rejects every pixel.
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return ExtractSkinColor_TBitmap8(aBmp, Hmin, Hmax, Vmin, vMax); },
      [&] { return ExtractSkinColor_TBitmap24(aBmp, Hmin, Hmax, Vmin, vMax); },
      [&] { return ExtractSkinColor_TBitmap32(aBmp, Hmin, Hmax, Vmin, vMax); });
}

bool TRastProcessor::ExtractSkinColor_TBitmap8(TBitmap* aBmp, uint8_t Hmin, uint8_t Hmax, uint16_t Vmin,
                                               uint16_t vMax) {
  return PalettePath(aBmp, [&](TColorTable& t) { ExtractSkinColor_TColorTable(t, Hmin, Hmax, Vmin, vMax); });
}

bool TRastProcessor::ExtractSkinColor_TBitmap24(TBitmap* aBmp, uint8_t Hmin, uint8_t Hmax, uint16_t Vmin,
                                                uint16_t vMax) {
  return PerFormat<TPConstBGR24sArray>(this, aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) {
    return ExtractSkinColor_Scanline24(r, w, h, Hmin, Hmax, Vmin, vMax);
  });
}

bool TRastProcessor::ExtractSkinColor_TBitmap32(TBitmap* aBmp, uint8_t Hmin, uint8_t Hmax, uint16_t Vmin,
                                                uint16_t vMax) {
  return PerFormat<TPConstBGR32sArray>(this, aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return ExtractSkinColor_Scanline32(r, w, h, Hmin, Hmax, Vmin, vMax);
  });
}

bool TRastProcessor::ExtractSkinColor_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                                 int32_t ImageHeight, uint8_t Hmin, uint8_t Hmax, uint16_t Vmin,
                                                 uint16_t vMax) {
  // Hue and value limits are inclusive here, in contrast to the open intervals of the RGB box.
  return SkinRows<3>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, Hmin, Hmax, Vmin, vMax);
}

bool TRastProcessor::ExtractSkinColor_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth,
                                                 int32_t ImageHeight, uint8_t Hmin, uint8_t Hmax, uint16_t Vmin,
                                                 uint16_t vMax) {
  return SkinRows<4>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, Hmin, Hmax, Vmin, vMax);
}

bool TRastProcessor::ExtractSkinColor_TColorTable(TColorTable& aColorTable, uint8_t Hmin, uint8_t Hmax, uint16_t Vmin,
                                                  uint16_t vMax) {
  // Calls IsSkin without the early value test of SkinRows; with at most a table of entries to
  // convert, the result is the same and only the shortcut is missing.
  for (RGBQUAD& q : aColorTable)
    if (!IsSkin(q.rgbBlue, q.rgbGreen, q.rgbRed, Hmin, Hmax, Vmin, vMax)) q = RGBQUAD{0, 0, 0, 0};
  return true;
}
