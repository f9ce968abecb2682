// The channel-arithmetic families of the raster processor: AddRGB, Brightness, Contrast, Saturation
// and SetAverageRGB.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/Rounding.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessChannelMap.h"
#include "rasterfx/RastProcessLayers.h"

using namespace rastprocess;

namespace {

// Changes colours channel by channel through lookup tables built once per call. Adding, brightness
// and contrast need three 256-entry maps, one per channel; saturation also depends on the pixel's
// lightness and uses a two-dimensional table. The bitmap entry points give FrontEnd one callable
// per pixel format: 8-bit images have their palette changed, the others go by rows to the scanline
// forms. Those read their window from FPActImageProcessMinMax, so it must be set before they run.
// Brightness is an equal addition to all channels, and setting the average is a measurement
// followed by an addition.
int16_t HoldTo255(int16_t v) { return int16_t(std::clamp<int>(v, -255, 255)); }

// The index is the old channel value and the entry the new one. The sum is made in 32 bits, so the
// full int16_t range of the callers cannot overflow before it is clamped: with dR = 20, 100
// becomes 120 and 250 becomes 255.
TChannelMap AddMap(int32_t dR, int32_t dG, int32_t dB) {
  TChannelMap m;
  for (int i = 0; i < 256; ++i) {
    m.R[i] = TRastProcessor::ClampByte(i + dR);
    m.G[i] = TRastProcessor::ClampByte(i + dG);
    m.B[i] = TRastProcessor::ClampByte(i + dB);
  }
  return m;
}

// One channel of the contrast map around the channel's mean T: away from it for v > 0 (a value equal to
// the mean goes down), towards it for v <= 0, stopping there.
void ContrastChannel(std::array<uint8_t, 256>& t, uint8_t T, int16_t v) {
  // Only the size is kept here, 0 to 255; the sign of v picks the branch below.
  const int A = std::abs(int(HoldTo255(v)));
  for (int c = 0; c < 256; ++c) {
    // With T = 100 and v = 10, 101 becomes 111 and 100 becomes 90. With v = -10, 115 becomes 105,
    // while 105 and 95 both stop at 100. For v = 0 the second branch returns each value unchanged.
    // That branch needs no clamp, since its result lies between c and T.
    if (v > 0)
      t[c] = TRastProcessor::ClampByte(c > T ? c + A : c - A);
    else
      t[c] = uint8_t(c > T ? std::max(c - A, int(T)) : std::min(c + A, int(T)));
  }
}

TChannelMap ContrastMap(const THistogramTable& r, const THistogramTable& g, const THistogramTable& b, int16_t v) {
  // The results of the three calls are not tested, so a mean that is not written counts as 0.
  uint8_t tR = 0, tG = 0, tB = 0;
  RastManager->Threashold_Average(r, tR);
  RastManager->Threashold_Average(g, tG);
  RastManager->Threashold_Average(b, tB);
  TChannelMap m;
  ContrastChannel(m.R, tR, v);
  ContrastChannel(m.G, tG, v);
  ContrastChannel(m.B, tB, v);
  return m;
}

template <int N, class A>
bool ContrastRows(TRastProcessor* p, const A& aScanLines, int32_t ImageWidth, int32_t ImageHeight, int16_t v) {
  // These cases are refused before the histogram is taken, so no time is spent measuring rows that
  // will not be changed.
  if (aScanLines.empty() || ImageWidth > MaxRowPixels) return false;
  // The means come from the whole image as it stands at this call, whatever the window.
  THistogramTable r{}, g{}, b{}, grey{};
  if constexpr (N == 3)
    RastManager->GetHistogramTable_Scanline24(aScanLines, ImageWidth, ImageHeight, r, g, b, grey);
  else
    RastManager->GetHistogramTable_Scanline32(aScanLines, ImageWidth, ImageHeight, r, g, b, grey);
  // The map is complete before the first pixel is written, so the means never include values this
  // call has changed. Only pixels in the window are mapped, though the whole image was measured.
  return MapChannelRows<N>(aScanLines, ImageWidth, ImageHeight, p->FPActImageProcessMinMax, ContrastMap(r, g, b, v));
}

// The saturated value of channel c in a pixel of lightness L, for every c and L: one table per call
// instead of a multiplication and a rounding per channel.
using TSaturationTable = std::array<std::array<uint8_t, 256>, 256>;  // [L][c]

// Each entry moves c away from L or towards it by a share of their distance. With v = 51 the share
// is 0.2, so for L = 100 a channel of 150 becomes 160 and one of 50 becomes 40.
void BuildSaturationTable(TSaturationTable& t, int16_t v) {
  // k runs from -1 to 1. At -1 every channel lands on L and the pixel turns grey, at 0 nothing
  // changes, and at 1 the distance from L doubles before clamping.
  const double k = HoldTo255(v) / 255.0;
  for (int L = 0; L < 256; ++L)
    for (int c = 0; c < 256; ++c) t[L][c] = TRastProcessor::ClampByte(RoundToInt32(c + (c - L) * k));
}

inline void Saturate(const TSaturationTable& t, uint8_t& b, uint8_t& g, uint8_t& r) {
  // Lightness is the mean of the largest and smallest channel, rounded down: 50, 100 and 150 give
  // 100. The sum is an int, so 255 + 255 does not wrap. The row is chosen before any channel is
  // written, so all three use the lightness of the old pixel.
  const std::array<uint8_t, 256>& row = t[(std::max({b, g, r}) + std::min({b, g, r})) >> 1];
  b = row[b], g = row[g], r = row[r];
}

template <int N, class A>
bool SaturationRows(const A& aScanLines, int32_t ImageWidth, int32_t ImageHeight, const TRect* aRect, int16_t v) {
  if (aScanLines.empty() || ImageWidth > MaxRowPixels) return false;
  // The table takes 65536 bytes, so it lives on the heap, not the stack. Filling it costs the same
  // for a tiny window as for a whole image.
  auto t = std::make_unique<TSaturationTable>();
  BuildSaturationTable(*t, v);
  return ForWindow<N>(aScanLines, ImageWidth, ImageHeight, aRect, [&](uint8_t* p, int32_t n) {
    // n counts pixels, not bytes. For N = 4 the fourth byte is stepped over and keeps its value.
    for (uint8_t* e = p + size_t(n) * N; p != e; p += N) Saturate(*t, p[0], p[1], p[2]);
  });
}

}  // namespace

// ---- AddRGB ----

bool TRastProcessor::AddRGB_TBitmap(TBitmap* aBmp, int16_t dR, int16_t dG, int16_t dB, TRect* pPrcMinMax,
                                    TList* aInspectRoisList) {
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return AddRGB_TBitmap8(aBmp, dR, dG, dB); },
      [&] { return AddRGB_TBitmap24(aBmp, dR, dG, dB); }, [&] { return AddRGB_TBitmap32(aBmp, dR, dG, dB); });
}

bool TRastProcessor::AddRGB_TBitmap8(TBitmap* aBmp, int16_t dR, int16_t dG, int16_t dB) {
  // The palette is changed, not the indices, so a new entry shows at every pixel that uses it. The
  // result of the table form can be dropped because it is always true.
  return PalettePath(aBmp, [&](TColorTable& t) { AddRGB_TColorTable(t, dR, dG, dB); });
}

bool TRastProcessor::AddRGB_TBitmap24(TBitmap* aBmp, int16_t dR, int16_t dG, int16_t dB) {
  return PerFormat<TPConstBGR24sArray>(this, aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) {
    return AddRGB_Scanline24(r, w, h, dR, dG, dB);
  });
}

bool TRastProcessor::AddRGB_TBitmap32(TBitmap* aBmp, int16_t dR, int16_t dG, int16_t dB) {
  return PerFormat<TPConstBGR32sArray>(this, aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return AddRGB_Scanline32(r, w, h, dR, dG, dB);
  });
}

bool TRastProcessor::AddRGB_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                       int16_t dR, int16_t dG, int16_t dB) {
  // Amounts are not held to 255 here. A larger one gives the same map as 255, since every entry is
  // already at its limit.
  return MapChannelRows<3>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, AddMap(dR, dG, dB));
}

bool TRastProcessor::AddRGB_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                       int16_t dR, int16_t dG, int16_t dB) {
  return MapChannelRows<4>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, AddMap(dR, dG, dB));
}

bool TRastProcessor::AddRGB_TColorTable(TColorTable& aColorTable, int16_t dR, int16_t dG, int16_t dB) {
  MapChannelTable(aColorTable, AddMap(dR, dG, dB));
  return true;
}

// ---- Brightness ----

bool TRastProcessor::Brightness_TBitmap(TBitmap* aBmp, int16_t incDecValue, TRect* pPrcMinMax,
                                        TList* aInspectRoisList) {
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return Brightness_TBitmap8(aBmp, incDecValue); },
      [&] { return Brightness_TBitmap24(aBmp, incDecValue); }, [&] { return Brightness_TBitmap32(aBmp, incDecValue); });
}

bool TRastProcessor::Brightness_TBitmap8(TBitmap* aBmp, int16_t incDecValue) {
  return PalettePath(aBmp, [&](TColorTable& t) { Brightness_TColorTable(t, incDecValue); });
}

bool TRastProcessor::Brightness_TBitmap24(TBitmap* aBmp, int16_t incDecValue) {
  // The value is held before it is passed on as three equal amounts. This form goes to the AddRGB
  // bitmap form and not through Brightness_Scanline24, so a change to the latter does not reach
  // bitmaps.
  const int16_t v = HoldTo255(incDecValue);
  return AddRGB_TBitmap24(aBmp, v, v, v);
}

bool TRastProcessor::Brightness_TBitmap32(TBitmap* aBmp, int16_t incDecValue) {
  const int16_t v = HoldTo255(incDecValue);
  return AddRGB_TBitmap32(aBmp, v, v, v);
}

bool TRastProcessor::Brightness_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                           int32_t ImageHeight, int16_t incDecValue) {
  const int16_t v = HoldTo255(incDecValue);
  return AddRGB_Scanline24(aScanLines, ImageWidth, ImageHeight, v, v, v);
}

bool TRastProcessor::Brightness_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth,
                                           int32_t ImageHeight, int16_t incDecValue) {
  const int16_t v = HoldTo255(incDecValue);
  return AddRGB_Scanline32(aScanLines, ImageWidth, ImageHeight, v, v, v);
}

bool TRastProcessor::Brightness_TColorTable(TColorTable& aColorTable, int16_t incDecValue) {
  // Palette entries get the same hold as pixels, so one amount has the same effect on a colour in
  // either place.
  const int16_t v = HoldTo255(incDecValue);
  return AddRGB_TColorTable(aColorTable, v, v, v);
}

// ---- Contrast ----

bool TRastProcessor::Contrast_TBitmap(TBitmap* aBmp, int16_t incDecValue, TRect* pPrcMinMax, TList* aInspectRoisList) {
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return Contrast_TBitmap8(aBmp, incDecValue); },
      [&] { return Contrast_TBitmap24(aBmp, incDecValue); }, [&] { return Contrast_TBitmap32(aBmp, incDecValue); });
}

bool TRastProcessor::Contrast_TBitmap8(TBitmap* aBmp, int16_t incDecValue) {
  // Entries past the image's own colours are zero and count in the means, as the table form measures
  // whatever table it is given.
  return PalettePath(aBmp, [&](TColorTable& t) { Contrast_TColorTable(t, incDecValue); });
}

bool TRastProcessor::Contrast_TBitmap24(TBitmap* aBmp, int16_t incDecValue) {
  // The means are measured inside the scanline form, so each run of it measures afresh, including
  // whatever an earlier run has changed.
  return PerFormat<TPConstBGR24sArray>(this, aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) {
    return Contrast_Scanline24(r, w, h, incDecValue);
  });
}

bool TRastProcessor::Contrast_TBitmap32(TBitmap* aBmp, int16_t incDecValue) {
  return PerFormat<TPConstBGR32sArray>(this, aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return Contrast_Scanline32(r, w, h, incDecValue);
  });
}

bool TRastProcessor::Contrast_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                         int16_t incDecValue) {
  return ContrastRows<3>(this, aScanLines, ImageWidth, ImageHeight, incDecValue);
}

bool TRastProcessor::Contrast_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                         int16_t incDecValue) {
  return ContrastRows<4>(this, aScanLines, ImageWidth, ImageHeight, incDecValue);
}

bool TRastProcessor::Contrast_TColorTable(TColorTable& aColorTable, int16_t incDecValue) {
  THistogramTable r{}, g{}, b{}, grey{};
  // Each table entry counts once, however many pixels use it. The means can therefore differ from
  // those of the same picture held in 24 bits, and so can the contrast result.
  RastManager->GetHistogramTable_TColorTable(aColorTable, r, g, b, grey);
  // The histograms must be filled before this line, because the table is overwritten in place.
  MapChannelTable(aColorTable, ContrastMap(r, g, b, incDecValue));
  return true;
}

// ---- Saturation ----

bool TRastProcessor::Saturation_TBitmap(TBitmap* aBmp, int16_t incDecValue, TRect* pPrcMinMax,
                                        TList* aInspectRoisList) {
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return Saturation_TBitmap8(aBmp, incDecValue); },
      [&] { return Saturation_TBitmap24(aBmp, incDecValue); }, [&] { return Saturation_TBitmap32(aBmp, incDecValue); });
}

bool TRastProcessor::Saturation_TBitmap8(TBitmap* aBmp, int16_t incDecValue) {
  // Lightness depends on the colour alone, not on its neighbours or position, so treating each
  // palette entry once is enough.
  return PalettePath(aBmp, [&](TColorTable& t) { Saturation_TColorTable(t, incDecValue); });
}

bool TRastProcessor::Saturation_TBitmap24(TBitmap* aBmp, int16_t incDecValue) {
  return PerFormat<TPConstBGR24sArray>(this, aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) {
    return Saturation_Scanline24(r, w, h, incDecValue);
  });
}

bool TRastProcessor::Saturation_TBitmap32(TBitmap* aBmp, int16_t incDecValue) {
  return PerFormat<TPConstBGR32sArray>(this, aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return Saturation_Scanline32(r, w, h, incDecValue);
  });
}

bool TRastProcessor::Saturation_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                           int32_t ImageHeight, int16_t incDecValue) {
  // Unlike contrast, nothing is measured from the image, so the result for a pixel depends only on
  // its own channels and incDecValue.
  return SaturationRows<3>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, incDecValue);
}

bool TRastProcessor::Saturation_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth,
                                           int32_t ImageHeight, int16_t incDecValue) {
  return SaturationRows<4>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, incDecValue);
}

bool TRastProcessor::Saturation_TColorTable(TColorTable& aColorTable, int16_t incDecValue) {
  auto t = std::make_unique<TSaturationTable>();
  BuildSaturationTable(*t, incDecValue);
  // Every entry of the table is treated, used by the image or not. The fourth member of each
  // RGBQUAD is not touched.
  for (RGBQUAD& q : aColorTable) Saturate(*t, q.rgbBlue, q.rgbGreen, q.rgbRed);
  return true;
}

// ---- SetAverageRGB ----

bool TRastProcessor::SetAverageRGB_TBitmap(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, TRect* /*pPrcMinMax*/,
                                           TList* /*aInspectRoisList*/) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp)) return false;
  // The rectangle and the regions play no part: the whole image shifts.
  uint8_t avgR = 0, avgG = 0, avgB = 0;
  // The averages must be taken before the shift, as they set its size. If they cannot be had, the
  // image is left as it was.
  if (!RastQueryer->GetAverageRGB_TBitmap(aBmp, avgR, avgG, avgB, nullptr)) return false;
  // Each difference lies between -255 and 255 and fits int16_t: a target of 128 with a mean of 100
  // adds 28. Values that reach 0 or 255 are clamped, so the new mean can miss the target: 240 + 28
  // stops at 255 and gains only 15.
  return AddRGB_TBitmap(aBmp, int16_t(aR - avgR), int16_t(aG - avgG), int16_t(aB - avgB), nullptr, nullptr);
}
