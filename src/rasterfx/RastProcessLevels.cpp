// The tone-reduction families of the raster processor: GrayLevelize and ReduceColorNum.
#include <algorithm>
#include <array>
#include <cstdint>

#include "math2d/M2dManage.h"
#include "math2d/M2dVectorFit.h"
#include "platform/Rounding.h"
#include "raster/RastGVariable.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessLayers.h"
#include "rasterio/QelGifImage.h"

using namespace rastprocess;

namespace {

using TLevelTable = std::array<uint8_t, 256>;

// The grey-level table of the 24- and 32-bit kernels. Values from the top band's start upward keep
// the lower-bound rule, so the table is not monotonic (16 levels: 225..239 give 255, 240..254 240).
TLevelTable GreyLevelTable(uint8_t aGrayLevel) {
  // A level of 0 counts as 1, which also keeps the division for t defined.
  const int a = aGrayLevel == 0 ? 1 : aGrayLevel;
  // n is at least 2, so there is a black and a white band. s is the band width and t the step of
  // the lower-bound rule; they differ only for levels 0 and 1, where s is 127 and t is 255. A
  // uint8_t level cannot exceed 255, so neither falls below 1.
  const int n = std::max(2, a), s = 255 / n, t = 255 / a;
  TLevelTable table{};
  for (int i = 0; i < 256; ++i) {
    const int k = std::min(i / s + 1, 255);
    // Band 1 goes to black, band n to white, and the rest to the lower bound of their step. With 4
    // levels s = t = 63: 0..62 give 0, 63..125 give 63, 126..188 give 126, 189..251 give 255 and
    // 252..255 give 252.
    table[i] = k == 1 ? 0 : k == n ? 255 : uint8_t(std::min((i / t) * t, 255));
  }
  return table;
}

// Applies aTable to the grey of every window pixel (N bytes a pixel; the fourth byte stays).
template <int N, class A>
bool LevelRows(const A& aScanLines, int32_t ImageWidth, int32_t ImageHeight, const TRect* aRect,
               const TLevelTable& aTable, TGrayScaleMethod aMethod) {
  // gsRGB takes the mean of the channels as grey; any other method takes the largest channel.
  if (aMethod == gsRGB) {
    // One read per pixel: the table indexed by the channel sum.
    std::array<uint8_t, 766> bySum{};
    // Composes the sum-to-mean lookup with the level table once, so the row loop needs neither a
    // division nor a second lookup. Three channels of at most 255 sum to at most 765, hence 766
    // entries.
    for (int s = 0; s < 766; ++s) bySum[s] = aTable[GrayMeanOfSum[s]];
    return ForWindow<N>(aScanLines, ImageWidth, ImageHeight, aRect, [&](uint8_t* p, int32_t n) {
      // The sum is read before any channel is overwritten. The end pointer is a whole number of
      // N-byte steps away, so the != test always meets it.
      for (uint8_t* e = p + size_t(n) * N; p != e; p += N) p[0] = p[1] = p[2] = bySum[p[0] + p[1] + p[2]];
    });
  }
  return ForWindow<N>(aScanLines, ImageWidth, ImageHeight, aRect, [&](uint8_t* p, int32_t n) {
    for (uint8_t* e = p + size_t(n) * N; p != e; p += N) p[0] = p[1] = p[2] = aTable[std::max({p[0], p[1], p[2]})];
  });
}

// A channel's levels: the vertices of its histogram curve (x = value, y = count) simplified at
// tolerance 50; every value goes to the nearer of the two levels around it (the upper one from
// their middle on).
TLevelTable ChannelLevelTable(const THistogramTable& aHistogram) {
  // All four ends start null, so the release below has defined pointers even if building or
  // fitting stops early.
  PVecPoint head = nullptr, tail = nullptr, fitHead = nullptr, fitTail = nullptr;
  TLevelTable table{};
  // Starts as identity: a value no fitted segment reaches, such as one above the last vertex, maps
  // to itself.
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
  // Holds references, not copies, so the destructor sees the list ends as they are on leaving and
  // frees both lists on a normal return and on an exception.
  struct TRelease {
    PVecPoint &H1, &T1, &H2, &T2;
    ~TRelease() {
      M2dManager->Release_VecPointList(H1, T1);
      M2dManager->Release_VecPointList(H2, T2);
    }
  } release{head, tail, fitHead, fitTail};
  // One point per value, empty bins included, so x runs from 0 to 255 without gaps.
  for (int i = 0; i < 256; ++i) M2dManager->Add_VecPointList(head, tail, i, aHistogram[i]);
  int32_t pixelNum = 0, pointNum = 0;
  M2dVectorFitter->FitPolyLines_LeastSquare(head, tail, 50, fitHead, fitTail, pixelNum, pointNum);
  // A vertex position is a real number; rounding and clamping make it usable as a table index and
  // as a byte.
  auto levelOf = [](PVecPoint p) { return std::clamp(RoundToInt32(p->XY.X), 0, 255); };
  // The lower level of the first segment is 0, whatever x the first vertex has: the loop reads
  // only the position of vtx->next.
  int p = 0;
  for (PVecPoint vtx = fitHead; vtx && vtx->next; vtx = vtx->next) {
    // Fitted vertices need not rise: a range that runs backwards maps nothing.
    const int v = levelOf(vtx->next), m = (p + v) / 2;
    for (int i = p; i <= v; ++i) table[i] = uint8_t(i < m ? p : v);
    // Moves on even after a backwards range, so the next segment starts from the lower level and
    // may rewrite entries already set.
    p = v;
  }
  return table;
}

// Filled by position in braces, so the order R, G, B must match the order of the initialisers in
// both places that build it.
struct TChannelTables {
  TLevelTable R, G, B;
};

template <int N, class A>
bool ReduceColorRows(const A& aScanLines, int32_t ImageWidth, int32_t ImageHeight, const TRect* aRect,
                     PDynColors pNewColors) {
  // Cleared ahead of the checks, so old colours do not survive a failing call either.
  if (pNewColors) pNewColors->clear();
  // ForWindow makes the same test, but the histogram call reads the rows first and needs it here.
  if (aScanLines.empty() || ImageWidth > MaxRowPixels) return false;
  // The counting call fills four tables; the grey one plays no part in the levels.
  THistogramTable r{}, g{}, b{}, grey{};
  bool counted;
  if constexpr (N == 3)
    counted = RastManager->GetHistogramTable_Scanline24(aScanLines, ImageWidth, ImageHeight, r, g, b, grey);
  else
    counted = RastManager->GetHistogramTable_Scanline32(aScanLines, ImageWidth, ImageHeight, r, g, b, grey);
  if (!counted) return false;
  // The histograms were requested for the full width and height, without the rectangle, so the
  // levels do not depend on the window; only the rewriting below is limited to it. All tables are
  // complete before the first pixel changes.
  const TChannelTables t{ChannelLevelTable(r), ChannelLevelTable(g), ChannelLevelTable(b)};
  return ForWindow<N>(aScanLines, ImageWidth, ImageHeight, aRect, [&](uint8_t* p, int32_t n) {
    for (uint8_t* e = p + size_t(n) * N; p != e; p += N) p[0] = t.B[p[0]], p[1] = t.G[p[1]], p[2] = t.R[p[2]];
  });
}

// The colour-count per-format form: no region loop, one kernel run with the active rectangle.
template <class A, class Build, class Kernel>
bool ReduceColorsOnce(TBitmap* aBmp, TPixelFormat aFormat, Build&& aBuild, PDynColors pNewColors, Kernel&& aKernel) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != aFormat) return false;
  // Happens after the format check: a bitmap of the wrong format leaves the caller's list as it
  // was.
  if (pNewColors) pNewColors->clear();
  A rows;
  if (!aBuild(aBmp, rows)) return false;
  return aKernel(rows, aBmp->Width(), aBmp->Height());
}

}  // namespace

// ---- GrayLevelize ----

bool TRastProcessor::GrayLevelize_TBitmap(TBitmap* aBmp, uint8_t aGrayLevel, TGrayScaleMethod aMethod,
                                          TRect* pPrcMinMax, TList* aInspectRoisList) {
  // The rectangle and the list reach the per-format methods through the active fields, which hold
  // them only for the duration of this call.
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return GrayLevelize_TBitmap8(aBmp, aGrayLevel, aMethod); },
      [&] { return GrayLevelize_TBitmap24(aBmp, aGrayLevel, aMethod); },
      [&] { return GrayLevelize_TBitmap32(aBmp, aGrayLevel, aMethod); });
}

bool TRastProcessor::GrayLevelize_TBitmap8(TBitmap* aBmp, uint8_t aGrayLevel, TGrayScaleMethod) {
  // Every pixel shares the palette, so the active rectangle and the regions have no effect on
  // 8-bit images.
  return PalettePath(aBmp, [&](TColorTable& t) { GrayLevelize_TColorTable(t, aGrayLevel); });
}

bool TRastProcessor::GrayLevelize_TBitmap24(TBitmap* aBmp, uint8_t aGrayLevel, TGrayScaleMethod aMethod) {
  // Runs once per region on the image as the last region left it, so overlaps are levelled again:
  // with 4 levels a grey of 200 becomes 255, then 252.
  return PerFormat<TPConstBGR24sArray>(this, aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) {
    return GrayLevelize_Scanline24(r, w, h, aGrayLevel, aMethod);
  });
}

bool TRastProcessor::GrayLevelize_TBitmap32(TBitmap* aBmp, uint8_t aGrayLevel, TGrayScaleMethod aMethod) {
  return PerFormat<TPConstBGR32sArray>(this, aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return GrayLevelize_Scanline32(r, w, h, aGrayLevel, aMethod);
  });
}

bool TRastProcessor::GrayLevelize_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                             int32_t ImageHeight, uint8_t aGrayLevel, TGrayScaleMethod aMethod) {
  // A null active rectangle means the whole image. The table is rebuilt for each call, hence for
  // each region.
  return LevelRows<3>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, GreyLevelTable(aGrayLevel),
                      aMethod);
}

bool TRastProcessor::GrayLevelize_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth,
                                             int32_t ImageHeight, uint8_t aGrayLevel, TGrayScaleMethod aMethod) {
  return LevelRows<4>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, GreyLevelTable(aGrayLevel),
                      aMethod);
}

bool TRastProcessor::GrayLevelize_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth,
                                            int32_t ImageHeight, const TColorTable&, uint8_t aLevel) {
  // aLevel is a divisor below, so 0 has to be refused.
  if (aLevel == 0) return false;
  return ForWindow<1>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, [&](uint8_t* p, int32_t n) {
    // Here the level is the width of a step, not the number of levels, and it works on the stored
    // byte without looking at the palette: with 16, a value of 37 becomes 32.
    for (uint8_t* e = p + n; p != e; ++p) *p = uint8_t(*p / aLevel * aLevel);
  });
}

bool TRastProcessor::GrayLevelize_TColorTable(TColorTable& aColorTable, uint8_t aGrayLevel) {
  // The middle bands give their middles here, (k - 0.5) * s with ties to even.
  const int n = std::max<int>(2, aGrayLevel), s = 255 / n;
  TLevelTable table{};
  for (int i = 0; i < 256; ++i) {
    const int k = i / s + 1;
    // With 4 levels s is 63: band 2 gives 94.5, rounded to 94, and band 3 gives 157.5, rounded to
    // 158. The values 252..255 fall in a fifth band whose 283.5 is capped to 255.
    table[i] = k == 1 ? 0 : k == n ? 255 : uint8_t(std::min(RoundToInt32((k - 0.5) * s), 255));
  }
  // The blue value alone picks the grey; green and red of a coloured entry do not count. It is
  // read before the three channels are overwritten.
  for (RGBQUAD& q : aColorTable) q.rgbBlue = q.rgbGreen = q.rgbRed = table[q.rgbBlue];
  return true;
}

// ---- ReduceColorNum ----

bool TRastProcessor::ReduceColorNum_TBitmap(TBitmap* aBmp, int32_t toColorNum, PDynColors) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp)) return false;
  int32_t count = toColorNum;
  // Room for the full 256 entries an 8-bit image can index.
  PALETTEENTRY palette[256];
  const std::unique_ptr<TBitmap> reduced = ReduceColorsToPalette(aBmp, count, palette, nullptr, nullptr);
  // A quantiser that found no colour hands back an empty bitmap: the caller's image stays.
  if (!reduced || reduced->PixelFormat() != pf8bit || reduced->Width() != aBmp->Width() ||
      reduced->Height() != aBmp->Height())
    return false;
  // Copied only once the result is known to be 8-bit and of equal size. The whole image is
  // replaced, and neither the active rectangle nor the regions are consulted.
  RastManager->CopyTBitmap(reduced.get(), aBmp);
  return true;
}

bool TRastProcessor::ReduceColorNum_TBitmap8(TBitmap* aBmp, int32_t toColorNum, PDynColors pNewColors) {
  return PalettePath(aBmp, [&](TColorTable& t) { ReduceColorNum_TColorTable(t, toColorNum, pNewColors); });
}

bool TRastProcessor::ReduceColorNum_TBitmap24(TBitmap* aBmp, int32_t toColorNum, PDynColors pNewColors) {
  // The histogram belongs to the image as a whole, so the form runs once instead of once per
  // region.
  return ReduceColorsOnce<TPConstBGR24sArray>(aBmp, pf24bit, Build24, pNewColors, [&](auto& r, int32_t w, int32_t h) {
    return ReduceColorNum_Scanline24(r, w, h, toColorNum, pNewColors);
  });
}

bool TRastProcessor::ReduceColorNum_TBitmap32(TBitmap* aBmp, int32_t toColorNum, PDynColors pNewColors) {
  return ReduceColorsOnce<TPConstBGR32sArray>(aBmp, pf32bit, Build32, pNewColors, [&](auto& r, int32_t w, int32_t h) {
    return ReduceColorNum_Scanline32(r, w, h, toColorNum, pNewColors);
  });
}

bool TRastProcessor::ReduceColorNum_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                               int32_t ImageHeight, int32_t, PDynColors pNewColors) {
  // The levels follow from the histogram curves, so the requested colour count does not enter
  // here.
  return ReduceColorRows<3>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, pNewColors);
}

bool TRastProcessor::ReduceColorNum_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth,
                                               int32_t ImageHeight, int32_t, PDynColors pNewColors) {
  return ReduceColorRows<4>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, pNewColors);
}

bool TRastProcessor::ReduceColorNum_TColorTable(TColorTable& aColorTable, int32_t, PDynColors pNewColors) {
  if (pNewColors) pNewColors->clear();
  THistogramTable r{}, g{}, b{}, grey{};
  // Counts palette entries, not pixels: an entry weighs the same however many pixels use it.
  RastManager->GetHistogramTable_TColorTable(aColorTable, r, g, b, grey);
  const TChannelTables t{ChannelLevelTable(r), ChannelLevelTable(g), ChannelLevelTable(b)};
  // Each channel goes through its own table, so entries that differed before may end up equal; the
  // indices in the image still hold.
  for (RGBQUAD& q : aColorTable) q.rgbBlue = t.B[q.rgbBlue], q.rgbGreen = t.G[q.rgbGreen], q.rgbRed = t.R[q.rgbRed];
  return true;
}
