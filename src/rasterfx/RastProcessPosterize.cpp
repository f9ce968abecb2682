// The value-bounding families of the raster processor: ColorLevelize, Posterize and GrayInterval.
// Tests: tests/rasterfx/RastProcessChannelTest.cpp
#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/Rounding.h"
#include "raster/RastGVariable.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessChannelMap.h"
#include "rasterfx/RastProcessLayers.h"

using namespace rastprocess;

namespace {

// The range starts inverted, so the first Add sets both ends. If nothing is added, Min stays above
// Max, which BuildLevelTable treats like a flat channel.
struct TChannelRange {
  uint8_t Min = 255, Max = 0;
  void Add(uint8_t v) { Min = std::min(Min, v), Max = std::max(Max, v); }
};

// The channels are measured and levelled independently, so a narrow range in one does not affect
// the steps of the others.
struct TColorLevelMinMax {
  TChannelRange R, G, B;
};

// BuildLevelTable: band k = i div s + 1 with s = max(1, (M - m) div L); band 1 gives m, bands from L on
// give M, the others (k - 0.5) * s held to 0..255. A flat channel (m = M) keeps its values.
void BuildLevelTable(std::array<uint8_t, 256>& t, const TChannelRange& r, int L) {
  // The comparison covers both a single value and a range that never received one; in either case
  // the table is the identity.
  if (r.Min >= r.Max) {
    for (int i = 0; i < 256; ++i) t[i] = uint8_t(i);
    return;
  }
  // The lower limit of 1 matters when the range is narrower than L: the integer division then
  // gives 0, and the loop below divides by s.
  const int s = std::max(1, (r.Max - r.Min) / L);
  for (int i = 0; i < 256; ++i) {
    // Bands are counted from 0, not from the channel's minimum. With a range of 40 to 200 and L =
    // 4, s is 40: inputs 0 to 39 give 40, 40 to 79 give 60, 80 to 119 give 100, and everything
    // from 120 up gives 200.
    const int k = i / s + 1;
    t[i] = k == 1 ? r.Min : k >= L ? r.Max : uint8_t(std::clamp(RoundToInt32((k - 0.5) * s), 0, 255));
  }
}

TChannelMap LevelMap(const TColorLevelMinMax& mm, uint8_t aColorLevel) {
  // Levels 0 and 1 act as 2, which also keeps the division by L defined. With 2, each channel that
  // is not flat is reduced to its minimum and maximum.
  const int L = std::max<int>(2, aColorLevel);
  TChannelMap m;
  BuildLevelTable(m.R, mm.R, L);
  BuildLevelTable(m.G, mm.G, L);
  BuildLevelTable(m.B, mm.B, L);
  return m;
}

// ColorLevelMinMax over every pixel of the image, whatever the window.
template <int N, class A>
TColorLevelMinMax ColorLevelMinMax(const A& aScanLines, int32_t ImageWidth, int32_t ImageHeight) {
  // The scan only marks which values occur; the ranges are then taken from 256 flags per channel,
  // so no comparison is needed per pixel.
  std::array<bool, 256> seenR{}, seenG{}, seenB{};
  // The null rectangle keeps the active window out of the measurement.
  ForWindow<N>(aScanLines, ImageWidth, ImageHeight, nullptr, [&](uint8_t* p, int32_t n) {
    // The end pointer is fixed before p moves. Blue is the first byte and red the third, so the
    // flags are set in reverse order of their names.
    for (uint8_t* e = p + size_t(n) * N; p != e; p += N) seenB[p[0]] = true, seenG[p[1]] = true, seenR[p[2]] = true;
  });
  TColorLevelMinMax mm;
  for (int i = 0; i < 256; ++i) {
    if (seenR[i]) mm.R.Add(uint8_t(i));
    if (seenG[i]) mm.G.Add(uint8_t(i));
    if (seenB[i]) mm.B.Add(uint8_t(i));
  }
  return mm;
}

template <int N, class A>
bool ColorLevelRows(const A& aScanLines, int32_t ImageWidth, int32_t ImageHeight, const TRect* aRect,
                    uint8_t aColorLevel) {
  // The rows are checked before the measuring scan, which would otherwise run first as part of the
  // argument below.
  if (aScanLines.empty() || ImageWidth > MaxRowPixels) return false;
  // The map is complete before the first pixel is written, as arguments are evaluated before the
  // call. It is measured again on each call, so with several regions a later one sees pixels that
  // earlier ones have already changed.
  return MapChannelRows<N>(aScanLines, ImageWidth, ImageHeight, aRect,
                           LevelMap(ColorLevelMinMax<N>(aScanLines, ImageWidth, ImageHeight), aColorLevel));
}

TChannelMap PosterizeMap(TRGBChannels colorSet, uint8_t maskLevelR, uint8_t maskLevelG, uint8_t maskLevelB,
                         bool enhance) {
  // Channels outside colorSet keep this identity table and pass through unchanged.
  TChannelMap m = TChannelMap::Identity();
  auto channel = [&](std::array<uint8_t, 256>& t, TRGBChannel c, uint8_t level) {
    if (!colorSet.Contains(c)) return;
    // The mask clears the lowest level % 8 bits: level 3 gives 256 - 8 = 248. Levels 0 and 8 both
    // give 255, which keeps every value.
    const uint8_t mask = uint8_t(256 - (1 << (level % 8)));
    // Enhance sets the cleared bits to 1 instead of 0. At level 5 the mask is 224, so 100 becomes
    // 96, or 127 with enhance; without it 255 falls to 224, and with it 0 rises to 31.
    for (int i = 0; i < 256; ++i) t[i] = uint8_t(enhance ? (i & mask) | (255 - mask) : i & mask);
  };
  channel(m.R, chRed, maskLevelR);
  channel(m.G, chGreen, maskLevelG);
  channel(m.B, chBlue, maskLevelB);
  return m;
}

// The grey of the mean rule held to [lo, hi], indexed by the channel sum.
std::array<uint8_t, 766> IntervalBySum(uint8_t aMin, uint8_t aMax) {
  // Limits given in the wrong order are exchanged, since std::clamp requires the lower one first.
  if (aMax < aMin) std::swap(aMin, aMax);
  // Three bytes add up to at most 765, so 766 entries cover every possible sum.
  std::array<uint8_t, 766> t{};
  // For a sum of 300 the mean is 100; limits of 120 and 200 raise it to 120.
  for (int s = 0; s < 766; ++s) t[s] = std::clamp(GrayMeanOfSum[s], aMin, aMax);
  return t;
}

template <int N, class A>
bool GrayIntervalRows(const A& aScanLines, int32_t ImageWidth, int32_t ImageHeight, const TRect* aRect, uint8_t aMin,
                      uint8_t aMax) {
  const std::array<uint8_t, 766> t = IntervalBySum(aMin, aMax);
  return ForWindow<N>(aScanLines, ImageWidth, ImageHeight, aRect, [&](uint8_t* p, int32_t n) {
    // The bytes are promoted to int before they are added, so the sum does not wrap at 256, and
    // the table is read before any of the three bytes is overwritten. A fourth byte stays as it
    // was.
    for (uint8_t* e = p + size_t(n) * N; p != e; p += N) p[0] = p[1] = p[2] = t[p[0] + p[1] + p[2]];
  });
}

}  // namespace

// ---- ColorLevelize ----

bool TRastProcessor::ColorLevelize_TBitmap(TBitmap* aBmp, uint8_t aColorLevel, TRect* pPrcMinMax,
                                           TList* aInspectRoisList) {
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return ColorLevelize_TBitmap8(aBmp, aColorLevel); },
      [&] { return ColorLevelize_TBitmap24(aBmp, aColorLevel); },
      [&] { return ColorLevelize_TBitmap32(aBmp, aColorLevel); });
}

// An 8-bit image is levelled through its palette alone; the pixel indices are not touched and the
// rectangle plays no part here.
bool TRastProcessor::ColorLevelize_TBitmap8(TBitmap* aBmp, uint8_t aColorLevel) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf8bit) return false;
  TColorTable table{};
  int32_t count = 0;
  // The count tells how many entries belong to the image; if it is 0, the fill below still starts
  // at entry 1, so entry 0 is its own source.
  RastManager->GetTColorTable(aBmp, table, count);
  // Entries past the image's own colours copy its first one, so they do not widen the ranges.
  for (int32_t i = std::max(count, 1); i < 256; ++i) table[i] = table[0];
  // The table is mapped as a whole, so the padding entries end up equal to the new first colour
  // and are written back with the rest.
  ColorLevelize_TColorTable(table, aColorLevel);
  RastManager->AssignPalette_TColorTable(aBmp, table);
  return true;
}

bool TRastProcessor::ColorLevelize_TBitmap24(TBitmap* aBmp, uint8_t aColorLevel) {
  return PerFormat<TPConstBGR24sArray>(this, aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) {
    return ColorLevelize_Scanline24(r, w, h, aColorLevel);
  });
}

bool TRastProcessor::ColorLevelize_TBitmap32(TBitmap* aBmp, uint8_t aColorLevel) {
  return PerFormat<TPConstBGR32sArray>(this, aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return ColorLevelize_Scanline32(r, w, h, aColorLevel);
  });
}

// The active rectangle limits which pixels are rewritten, not which ones are measured.
bool TRastProcessor::ColorLevelize_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                              int32_t ImageHeight, uint8_t aColorLevel) {
  return ColorLevelRows<3>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, aColorLevel);
}

bool TRastProcessor::ColorLevelize_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth,
                                              int32_t ImageHeight, uint8_t aColorLevel) {
  return ColorLevelRows<4>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, aColorLevel);
}

bool TRastProcessor::ColorLevelize_TColorTable(TColorTable& aColorTable, uint8_t aColorLevel) {
  TColorLevelMinMax mm;
  // Ranges come from the palette entries, whether or not a pixel uses them, so one unused extreme
  // colour widens the range. The 24 and 32-bit forms measure the pixels themselves.
  for (const RGBQUAD& q : aColorTable) mm.R.Add(q.rgbRed), mm.G.Add(q.rgbGreen), mm.B.Add(q.rgbBlue);
  MapChannelTable(aColorTable, LevelMap(mm, aColorLevel));
  return true;
}

// ---- Posterize ----

bool TRastProcessor::Posterize_TBitmap(TBitmap* aBmp, TRGBChannels colorSet, uint8_t maskLevelR, uint8_t maskLevelG,
                                       uint8_t maskLevelB, bool enhance, TRect* pPrcMinMax, TList* aInspectRoisList) {
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList,
      [&] { return Posterize_TBitmap8(aBmp, colorSet, maskLevelR, maskLevelG, maskLevelB, enhance); },
      [&] { return Posterize_TBitmap24(aBmp, colorSet, maskLevelR, maskLevelG, maskLevelB, enhance); },
      [&] { return Posterize_TBitmap32(aBmp, colorSet, maskLevelR, maskLevelG, maskLevelB, enhance); });
}

// The work is done on the palette entries, so the result follows the indices and no rectangle
// reaches the lambda.
bool TRastProcessor::Posterize_TBitmap8(TBitmap* aBmp, TRGBChannels colorSet, uint8_t maskLevelR, uint8_t maskLevelG,
                                        uint8_t maskLevelB, bool enhance) {
  return PalettePath(
      aBmp, [&](TColorTable& t) { Posterize_TColorTable(t, colorSet, maskLevelR, maskLevelG, maskLevelB, enhance); });
}

bool TRastProcessor::Posterize_TBitmap24(TBitmap* aBmp, TRGBChannels colorSet, uint8_t maskLevelR, uint8_t maskLevelG,
                                         uint8_t maskLevelB, bool enhance) {
  return PerFormat<TPConstBGR24sArray>(this, aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) {
    return Posterize_Scanline24(r, w, h, colorSet, maskLevelR, maskLevelG, maskLevelB, enhance);
  });
}

bool TRastProcessor::Posterize_TBitmap32(TBitmap* aBmp, TRGBChannels colorSet, uint8_t maskLevelR, uint8_t maskLevelG,
                                         uint8_t maskLevelB, bool enhance) {
  // This form has no region loop: one run with the active rectangle.
  return RunKernelOnce<TPConstBGR32sArray>(aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return Posterize_Scanline32(r, w, h, colorSet, maskLevelR, maskLevelG, maskLevelB, enhance);
  });
}

// The channel tables are built anew on each call. They depend only on the arguments, not on the
// image, so every region gets the same mapping.
bool TRastProcessor::Posterize_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                          TRGBChannels colorSet, uint8_t maskLevelR, uint8_t maskLevelG,
                                          uint8_t maskLevelB, bool enhance) {
  return MapChannelRows<3>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax,
                           PosterizeMap(colorSet, maskLevelR, maskLevelG, maskLevelB, enhance));
}

bool TRastProcessor::Posterize_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                          TRGBChannels colorSet, uint8_t maskLevelR, uint8_t maskLevelG,
                                          uint8_t maskLevelB, bool enhance) {
  return MapChannelRows<4>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax,
                           PosterizeMap(colorSet, maskLevelR, maskLevelG, maskLevelB, enhance));
}

// Works on a bare colour table without a bitmap; it has no failure case and returns true.
bool TRastProcessor::Posterize_TColorTable(TColorTable& aColorTable, TRGBChannels colorSet, uint8_t maskLevelR,
                                           uint8_t maskLevelG, uint8_t maskLevelB, bool enhance) {
  MapChannelTable(aColorTable, PosterizeMap(colorSet, maskLevelR, maskLevelG, maskLevelB, enhance));
  return true;
}

// ---- GrayInterval ----

bool TRastProcessor::GrayInterval_TBitmap(TBitmap* aBmp, uint8_t aMinGrayValue, uint8_t aMaxGrayValue,
                                          TRect* pPrcMinMax, TList* aInspectRoisList) {
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList,
      [&] { return GrayInterval_TBitmap8(aBmp, aMinGrayValue, aMaxGrayValue); },
      [&] { return GrayInterval_TBitmap24(aBmp, aMinGrayValue, aMaxGrayValue); },
      [&] { return GrayInterval_TBitmap32(aBmp, aMinGrayValue, aMaxGrayValue); });
}

// Replaces the palette colours by greys; the indices stay, so the image remains in its 8-bit
// format.
bool TRastProcessor::GrayInterval_TBitmap8(TBitmap* aBmp, uint8_t aMinGrayValue, uint8_t aMaxGrayValue) {
  return PalettePath(aBmp, [&](TColorTable& t) { GrayInterval_TColorTable(t, aMinGrayValue, aMaxGrayValue); });
}

bool TRastProcessor::GrayInterval_TBitmap24(TBitmap* aBmp, uint8_t aMinGrayValue, uint8_t aMaxGrayValue) {
  return PerFormat<TPConstBGR24sArray>(this, aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) {
    return GrayInterval_Scanline24(r, w, h, aMinGrayValue, aMaxGrayValue);
  });
}

bool TRastProcessor::GrayInterval_TBitmap32(TBitmap* aBmp, uint8_t aMinGrayValue, uint8_t aMaxGrayValue) {
  return PerFormat<TPConstBGR32sArray>(this, aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return GrayInterval_Scanline32(r, w, h, aMinGrayValue, aMaxGrayValue);
  });
}

// The limits may come in either order, because the table builder sorts them.
bool TRastProcessor::GrayInterval_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                             int32_t ImageHeight, uint8_t aMinGrayValue, uint8_t aMaxGrayValue) {
  return GrayIntervalRows<3>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, aMinGrayValue,
                             aMaxGrayValue);
}

bool TRastProcessor::GrayInterval_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth,
                                             int32_t ImageHeight, uint8_t aMinGrayValue, uint8_t aMaxGrayValue) {
  return GrayIntervalRows<4>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, aMinGrayValue,
                             aMaxGrayValue);
}

bool TRastProcessor::GrayInterval_TColorTable(TColorTable& aColorTable, uint8_t aMinGrayValue, uint8_t aMaxGrayValue) {
  // The table is the one the pixel forms use, so a palette colour and an equal 24-bit pixel get
  // the same grey.
  const std::array<uint8_t, 766> t = IntervalBySum(aMinGrayValue, aMaxGrayValue);
  for (RGBQUAD& q : aColorTable) {
    const uint8_t g = t[q.rgbBlue + q.rgbGreen + q.rgbRed];
    // The whole entry is replaced and its reserved byte becomes 0, whereas the 32-bit pixel form
    // leaves the fourth byte alone.
    q = RGBQUAD{g, g, g, 0};
  }
  return true;
}
