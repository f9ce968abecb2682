// The window mean, median, minimum and maximum of the raster processor: sliding 256-bin histograms.
// Tests: tests/rasterfx/RastProcessFilterTest.cpp
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessLayers.h"

using namespace rastprocess;

namespace {

// One channel's histogram of the current window, with the running sum and the positions of the
// minimum, maximum and median kept up to date lazily: each query moves them only as far as the last
// column changes require, so no statistic scans the 256 bins per pixel. The results equal those of
// RastManager's Mean/Median/Min/Max_THistogramTable on the same counts (the median included: the
// smallest level whose cumulative count reaches n div 2, and never below 1).
struct TChannelWindow {
  std::array<uint32_t, 256> t;
  uint64_t sum;
  int32_t lo, hi, med;
  uint64_t below;  // counts of the levels under med

  void Clear() {
    t.fill(0);
    sum = 0, lo = 255, hi = 0, med = 0, below = 0;
  }
  void Add(uint8_t v) {
    ++t[v];
    sum += v;
    if (v < med) ++below;
    lo = std::min<int32_t>(lo, v);
    hi = std::max<int32_t>(hi, v);
  }
  void Remove(uint8_t v) {
    --t[v];
    sum -= v;
    if (v < med) --below;
  }
  template <TMeanMedianMode M>
  uint8_t Stat(uint64_t n, double dn) {
    if constexpr (M == mmMean) {
      return uint8_t(std::nearbyint(double(sum) / dn));  // ties to even, as RoundToInt32
    } else if constexpr (M == mmMin) {
      while (t[lo] == 0) ++lo;
      return uint8_t(lo);
    } else if constexpr (M == mmMax) {
      while (t[hi] == 0) --hi;
      return uint8_t(hi);
    } else {
      const uint64_t half = n >> 1;
      while (below + t[med] < half) below += t[med++];
      while (med > 0 && below >= half) below -= t[--med];
      return uint8_t(std::max(med, 1));
    }
  }
};

template <int N, TMeanMedianMode M, class Rows>
void SlidingWindows(const Rows& aScanLines, const Rows& nScanLines, int32_t W, int32_t H, int32_t r) {
  std::array<TChannelWindow, 3> ch;  // blue, green, red: the byte order of the pixel
  const uint64_t n = uint64_t(2 * r + 1) * uint64_t(2 * r + 1);
  const double dn = double(n);
  auto column = [&](int32_t c, int32_t y, bool add) {
    for (int32_t yy = y - r; yy <= y + r; ++yy) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(aScanLines[yy]) + size_t(c) * N;
      if (add)
        ch[0].Add(p[0]), ch[1].Add(p[1]), ch[2].Add(p[2]);
      else
        ch[0].Remove(p[0]), ch[1].Remove(p[1]), ch[2].Remove(p[2]);
    }
  };
  const int32_t first = r + 1, last = W - 1 - r;
  bool right = true;
  for (int32_t y = r + 1; y <= H - 1 - r; ++y, right = !right) {
    for (TChannelWindow& c : ch) c.Clear();
    const int32_t start = right ? first : last;
    for (int32_t c = start - r; c <= start + r; ++c) column(c, y, true);
    uint8_t* out = reinterpret_cast<uint8_t*>(nScanLines[y]);
    const int32_t step = right ? 1 : -1;
    for (int32_t c = start; right ? c <= last : c >= first; c += step) {
      if (c != start) {
        column(right ? c - r - 1 : c + r + 1, y, false);
        column(right ? c + r : c - r, y, true);
      }
      uint8_t* px = out + size_t(c) * N;
      px[0] = ch[0].Stat<M>(n, dn), px[1] = ch[1].Stat<M>(n, dn), px[2] = ch[2].Stat<M>(n, dn);
    }
  }
}

template <int N, class Rows>
bool MeanMedianKernel(const Rows& aScanLines, const Rows& nScanLines, int32_t ImageWidth, int32_t ImageHeight,
                      TMeanMedianMode aMode, int32_t aRadius) {
  if (aScanLines.empty() || nScanLines.empty()) return false;
  const int32_t W = ImageWidth;
  const int32_t H =
      int32_t(std::min<int64_t>({int64_t(ImageHeight), int64_t(aScanLines.size()), int64_t(nScanLines.size())}));
  int64_t r = aRadius;
  if (2 * r >= W || 2 * r >= H) r = std::min(W, H) / 2;
  if (r < 1 || W > MaxRowPixels) return false;
  if (r + 1 > H - 1 - r || r + 1 > W - 1 - r) return aMode <= mmMax;  // nothing to filter
  switch (aMode) {
    case mmMean: SlidingWindows<N, mmMean>(aScanLines, nScanLines, W, H, int32_t(r)); return true;
    case mmMedian: SlidingWindows<N, mmMedian>(aScanLines, nScanLines, W, H, int32_t(r)); return true;
    case mmMin: SlidingWindows<N, mmMin>(aScanLines, nScanLines, W, H, int32_t(r)); return true;
    case mmMax: SlidingWindows<N, mmMax>(aScanLines, nScanLines, W, H, int32_t(r)); return true;
    default: return false;
  }
}

// The 24- and 32-bit forms. The kernel ignores the rectangle, so every region would run the same
// whole filter again from the unchanged input: one run gives the same picture and the same result.
template <int N, class Rows, class Build, class Kernel>
bool MeanMedianForm(TBitmap* aBmp, TBitmap* nBmp, Build&& aBuild, Kernel&& aKernel) {
  constexpr TPixelFormat format = N == 3 ? pf24bit : pf32bit;
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != format || RastQueryer->IsEmpty_TBitmap(nBmp))
    return false;
  if (N == 3 && nBmp->PixelFormat() != pf24bit) return false;
  if (aBmp == nBmp) {
    // The kernel reads windows the writes would already have changed: filter from a copy.
    TBitmap input;
    RastManager->CopyTBitmap(aBmp, &input);
    return MeanMedianForm<N, Rows>(&input, nBmp, aBuild, aKernel);
  }
  if (nBmp->Width() != aBmp->Width() || nBmp->Height() != aBmp->Height()) RastManager->CopyTBitmap(aBmp, nBmp);
  Rows in, out;
  aBuild(aBmp, in);
  aBuild(nBmp, out);
  return aKernel(in, out, aBmp->Width(), aBmp->Height());
}

}  // namespace

bool TRastProcessor::MeanMedian_TBitmap(TBitmap* aBmp, TBitmap* nBmp, TMeanMedianMode aMode, int32_t aRadius,
                                        TRect* pPrcMinMax, TList* aInspectRoisList) {
  if (!nBmp) return false;
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return MeanMedian_TBitmap8(aBmp, nBmp, aMode, aRadius); },
      [&] { return MeanMedian_TBitmap24(aBmp, nBmp, aMode, aRadius); },
      [&] { return MeanMedian_TBitmap32(aBmp, nBmp, aMode, aRadius); });
}

bool TRastProcessor::MeanMedian_TBitmap24(TBitmap* aBmp, TBitmap* nBmp, TMeanMedianMode aMode, int32_t aRadius) {
  return MeanMedianForm<3, TPConstBGR24sArray>(aBmp, nBmp, Build24, [&](auto& in, auto& out, int32_t w, int32_t h) {
    return MeanMedian_Scanline24(in, out, w, h, aMode, aRadius);
  });
}

bool TRastProcessor::MeanMedian_TBitmap32(TBitmap* aBmp, TBitmap* nBmp, TMeanMedianMode aMode, int32_t aRadius) {
  return MeanMedianForm<4, TPConstBGR32sArray>(aBmp, nBmp, Build32, [&](auto& in, auto& out, int32_t w, int32_t h) {
    return MeanMedian_Scanline32(in, out, w, h, aMode, aRadius);
  });
}

bool TRastProcessor::MeanMedian_TBitmap8(TBitmap*, TBitmap*, TMeanMedianMode, int32_t) { return false; }

bool TRastProcessor::MeanMedian_Scanline24(const TPConstBGR24sArray& aScanLines, const TPConstBGR24sArray& nScanLines,
                                           int32_t ImageWidth, int32_t ImageHeight, TMeanMedianMode aMode,
                                           int32_t aRadius) {
  return MeanMedianKernel<3>(aScanLines, nScanLines, ImageWidth, ImageHeight, aMode, aRadius);
}

bool TRastProcessor::MeanMedian_Scanline32(const TPConstBGR32sArray& aScanLines, const TPConstBGR32sArray& nScanLines,
                                           int32_t ImageWidth, int32_t ImageHeight, TMeanMedianMode aMode,
                                           int32_t aRadius) {
  return MeanMedianKernel<4>(aScanLines, nScanLines, ImageWidth, ImageHeight, aMode, aRadius);
}
