// The 3 x 3 neighbourhood engine of the raster processor and its medians.
// Tests: tests/rasterfx/RastProcessFilterTest.cpp
#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessLayers.h"

using namespace rastprocess;

namespace {

// A std::function without a target is refused; plain callables always have one.
template <class Func>
bool HasTarget(const Func& f) {
  if constexpr (std::is_constructible_v<bool, const Func&>)
    return bool(f);
  else
    return true;
}

// The engine: aWork (nine entries) is filled row by row around each interior pixel of the window and
// aFunc's value written back in place, rows top to bottom and columns left to right, so each pixel
// sees the new row above and the new left neighbour.
template <class T, class Rows, class Work, class Func>
bool Box3x3(TRastProcessor* p, const Rows& aScanLines, int32_t ImageWidth, int32_t ImageHeight, Work& aWork,
            const Func& aFunc) {
  if (aScanLines.empty() || ImageWidth > MaxRowPixels || !HasTarget(aFunc)) return false;
  const int32_t h = int32_t(std::min<int64_t>(ImageHeight, int64_t(aScanLines.size())));
  const TWindow win = KernelWindow(p->FPActImageProcessMinMax, ImageWidth, h);
  if (win.Empty()) return true;
  aWork.resize(9);
  for (int32_t y = win.y0 + 1; y <= win.y1 - 1; ++y) {
    T* rows[3] = {reinterpret_cast<T*>(aScanLines[y - 1]), reinterpret_cast<T*>(aScanLines[y]),
                  reinterpret_cast<T*>(aScanLines[y + 1])};
    for (int32_t x = win.x0 + 1; x <= win.x1 - 1; ++x) {
      for (int k = 0; k < 3; ++k) {
        const T* r = rows[k] + (x - 1);
        aWork[3 * k] = typename Work::value_type(r[0]);
        aWork[3 * k + 1] = typename Work::value_type(r[1]);
        aWork[3 * k + 2] = typename Work::value_type(r[2]);
      }
      rows[1][x] = T(aFunc(aWork));
    }
  }
  return true;
}

// The fifth smallest of nine values by a fixed exchange network (19 compare-exchanges, no branches).
inline uint8_t MedianOf9(std::array<uint8_t, 9> v) {
  auto sort2 = [&v](int a, int b) {
    const uint8_t lo = std::min(v[size_t(a)], v[size_t(b)]), hi = std::max(v[size_t(a)], v[size_t(b)]);
    v[size_t(a)] = lo, v[size_t(b)] = hi;
  };
  sort2(1, 2), sort2(4, 5), sort2(7, 8), sort2(0, 1), sort2(3, 4), sort2(6, 7), sort2(1, 2), sort2(4, 5);
  sort2(7, 8), sort2(0, 3), sort2(5, 8), sort2(4, 7), sort2(3, 6), sort2(1, 4), sort2(2, 5), sort2(4, 7);
  sort2(4, 2), sort2(6, 4), sort2(4, 2);
  return v[4];
}

template <class Pixel>
void ChannelMedians(const std::vector<Pixel>& a, uint8_t& b, uint8_t& g, uint8_t& r) {
  std::array<uint8_t, 9> cb{}, cg{}, cr{};
  for (size_t i = 0; i < 9; ++i) {
    if constexpr (sizeof(Pixel) == 3)
      cb[i] = a[i].B, cg[i] = a[i].G, cr[i] = a[i].R;
    else
      cb[i] = a[i].rgbBlue, cg[i] = a[i].rgbGreen, cr[i] = a[i].rgbRed;
  }
  b = MedianOf9(cb), g = MedianOf9(cg), r = MedianOf9(cr);
}

// The per-format form: format and emptiness checks, the rows, one engine run with aFunc (any callable:
// the public forms pass the caller's std::function, the median passes its own callback directly).
template <int N, class Func>
bool Box3x3Form(TRastProcessor* p, TBitmap* aBmp, const Func& aFunc) {
  constexpr TPixelFormat format = N == 1 ? pf8bit : N == 3 ? pf24bit : pf32bit;
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != format) return false;
  if constexpr (N == 1) {
    TPConstRGB8sArray rows;
    if (!RastManager->CreateRGB8Scanlines_TBitmap(aBmp, rows)) return false;
    return Box3x3<uint8_t>(p, rows, aBmp->Width(), aBmp->Height(), p->F9Ints, aFunc);
  } else if constexpr (N == 3) {
    TPConstBGR24sArray rows;
    if (!Build24(aBmp, rows)) return false;
    return Box3x3<TBGR24>(p, rows, aBmp->Width(), aBmp->Height(), p->F9Bgr24s, aFunc);
  } else {
    TPConstBGR32sArray rows;
    if (!Build32(aBmp, rows)) return false;
    return Box3x3<RGBQUAD>(p, rows, aBmp->Width(), aBmp->Height(), p->F9Bgr32s, aFunc);
  }
}

}  // namespace

bool TRastProcessor::Box3x3_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                       const T3x3BGR24Func& aFunc) {
  return Box3x3<TBGR24>(this, aScanLines, ImageWidth, ImageHeight, F9Bgr24s, aFunc);
}

bool TRastProcessor::Box3x3_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                       const T3x3BGR32Func& aFunc) {
  return Box3x3<RGBQUAD>(this, aScanLines, ImageWidth, ImageHeight, F9Bgr32s, aFunc);
}

bool TRastProcessor::Box3x3_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                      const T3x3IntFunc& aFunc) {
  return Box3x3<uint8_t>(this, aScanLines, ImageWidth, ImageHeight, F9Ints, aFunc);
}

bool TRastProcessor::Box3x3_TBitmap24(TBitmap* aBmp, const T3x3BGR24Func& aFunc) {
  return Box3x3Form<3>(this, aBmp, aFunc);
}

bool TRastProcessor::Box3x3_TBitmap32(TBitmap* aBmp, const T3x3BGR32Func& aFunc) {
  return Box3x3Form<4>(this, aBmp, aFunc);
}

bool TRastProcessor::Box3x3_TBitmap8(TBitmap* aBmp, const T3x3IntFunc& aFunc) {
  return Box3x3Form<1>(this, aBmp, aFunc);
}

bool TRastProcessor::MeanMedian_FilterBox_TBitmap(TBitmap* aBmp, int32_t) {
  if (!aBmp) return false;
  switch (aBmp->PixelFormat()) {
    // The medians go to the engine directly, not through a std::function: one call less per pixel.
    case pf8bit: return Box3x3Form<1>(this, aBmp, [this](const TDynIntegers& a) { return Median3x3_Index(a); });
    case pf24bit: return Box3x3Form<3>(this, aBmp, [this](const TDynBGR24s& a) { return Median3x3_BGR24(a); });
    case pf32bit: return Box3x3Form<4>(this, aBmp, [this](const TDynBGR32s& a) { return Median3x3_BGR32(a); });
    default: return false;
  }
}

TBGR24 TRastProcessor::Median3x3_BGR24(const TDynBGR24s& aBgr24s) {
  TBGR24 m{};
  ChannelMedians(aBgr24s, m.B, m.G, m.R);
  return m;
}

RGBQUAD TRastProcessor::Median3x3_BGR32(const TDynBGR32s& aBgr32s) {
  RGBQUAD m = aBgr32s[4];
  ChannelMedians(aBgr32s, m.rgbBlue, m.rgbGreen, m.rgbRed);
  return m;
}

uint8_t TRastProcessor::Median3x3_Index(const TDynIntegers& aColorIds) {
  std::array<uint8_t, 9> v{};
  for (size_t i = 0; i < 9; ++i) {
    if (aColorIds[i] < 0 || aColorIds[i] > 255) throw ERangeError();  // not a palette index
    v[i] = uint8_t(aColorIds[i]);
  }
  return MedianOf9(v);
}
