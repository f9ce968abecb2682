#pragma once
// The layers the special effects share: the front end, the copying per-format form and the mapping
// walk with its rounding and edge rule. Internal to src/rasterfx.
#include <algorithm>
#include <cmath>
#include <cstdint>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/Bitmap.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "rasterfx/RastSFX.h"

namespace rastsfx {

template <class T>
inline T* Px(TConstRow<T>* aRow) {
  return reinterpret_cast<T*>(aRow);
}

// Rounds to nearest (ties to even) and clamps into 0..n - 1. Clamping happens on the float, so a far
// position (or an infinite one) gives the edge instead of an out-of-range conversion.
inline int32_t ToIndex(float v, int32_t n) {
  if (!(v > 0.0f)) return 0;  // NaN included
  if (v >= float(n - 1)) return n - 1;
#if defined(__x86_64__)
  return _mm_cvtss_si32(_mm_set_ss(v));  // the default rounding mode: nearest, ties to even
#else
  return int32_t(std::nearbyint(v));
#endif
}

// The inverse-mapping walk: every target pixel, rows top to bottom, from the source position aMap
// gives for it. False for nil row arrays or rows over the limit.
template <class T, class F>
bool MapRows(const std::vector<TConstRow<T>*>& o, const std::vector<TConstRow<T>*>& n, int32_t W, int32_t H, F&& aMap) {
  if (o.empty() || n.empty() || W > MaxRowPixels) return false;
  H = int32_t(std::min<int64_t>(H, int64_t(std::min(o.size(), n.size()))));
  for (int32_t y = 0; y < H; ++y) {
    T* dst = Px(n[y]);
    for (int32_t x = 0; x < W; ++x) {
      float sx, sy;
      aMap(x, y, sx, sy);
      dst[x] = Px(o[ToIndex(sy, H)])[ToIndex(sx, W)];
    }
  }
  return true;
}

inline bool BuildRows(TBitmap* b, TPConstBGR24sArray& r) { return RastManager->CreateBGR24Scanlines_TBitmap(b, r); }
inline bool BuildRows(TBitmap* b, TPConstBGR32sArray& r) { return RastManager->CreateBGR32Scanlines_TBitmap(b, r); }
inline bool BuildRows(TBitmap* b, TPConstRGB8sArray& r) { return RastManager->CreateRGB8Scanlines_TBitmap(b, r); }

// The per-format form of a mapping effect: the kernel reads an unchanged copy and writes aBmp.
template <class A, class K>
bool CopyForm(TBitmap* aBmp, TPixelFormat aFormat, K&& aKernel) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != aFormat) return false;
  TBitmap copy;
  RastManager->CopyTBitmap(aBmp, &copy);
  A o, n;
  if (!BuildRows(&copy, o) || !BuildRows(aBmp, n)) return false;
  return aKernel(o, n, aBmp->Width(), aBmp->Height());
}

// Holds pPrcMinMax in the service for one front-end call, cleared on every way out.
template <class F8, class F24, class F32>
bool FrontEnd(TRastSFXer* s, TBitmap* aBmp, TRect* pPrcMinMax, F8&& f8, F24&& f24, F32&& f32) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp)) return false;
  struct TActive {
    TRastSFXer* s;
    ~TActive() { s->FPActImageProcessMinMax = nullptr; }
  } active{s};
  s->FPActImageProcessMinMax = pPrcMinMax;
  switch (aBmp->PixelFormat()) {
    case pf8bit: return f8();
    case pf24bit: return f24();
    case pf32bit: return f32();
    default: return false;
  }
}

// The polar mapping of fish-eye and ripple: aRadius(r) gives the new radius.
template <class T, class R>
bool MapPolar(const std::vector<TConstRow<T>*>& o, const std::vector<TConstRow<T>*>& n, int32_t W, int32_t H,
              R&& aRadius) {
  const float cx = float(W) / 2.0f, cy = float(H) / 2.0f;
  return MapRows(o, n, W, H, [&](int32_t x, int32_t y, float& sx, float& sy) {
    const float dx = float(x) - cx, dy = cy - float(y);
    const float r = std::sqrt(dx * dx + dy * dy);
    const float t = TRastSFXer::PolarAngle(dx, dy);
    const float rp = aRadius(r);
    sx = cx + rp * std::cos(t);
    sy = cy - rp * std::sin(t);
  });
}

}  // namespace rastsfx

// The three per-format forms and the front end of a mapping effect whose kernels are
// <Name>_Scanline8/24/32; ARGS is the parameter list with types, CALL the names alone.
#define RV_SFX_FORMS(Name, ARGS, CALL)                                                                        \
  bool TRastSFXer::Name##_TBitmap8(TBitmap* aBmp RV_SFX_UNPAREN ARGS) {                                       \
    return rastsfx::CopyForm<TPConstRGB8sArray>(aBmp, pf8bit, [&](auto& o, auto& n, int32_t w, int32_t h) {   \
      return Name##_Scanline8(o, n, w, h RV_SFX_UNPAREN CALL);                                                \
    });                                                                                                       \
  }                                                                                                           \
  bool TRastSFXer::Name##_TBitmap24(TBitmap* aBmp RV_SFX_UNPAREN ARGS) {                                      \
    return rastsfx::CopyForm<TPConstBGR24sArray>(aBmp, pf24bit, [&](auto& o, auto& n, int32_t w, int32_t h) { \
      return Name##_Scanline24(o, n, w, h RV_SFX_UNPAREN CALL);                                               \
    });                                                                                                       \
  }                                                                                                           \
  bool TRastSFXer::Name##_TBitmap32(TBitmap* aBmp RV_SFX_UNPAREN ARGS) {                                      \
    return rastsfx::CopyForm<TPConstBGR32sArray>(aBmp, pf32bit, [&](auto& o, auto& n, int32_t w, int32_t h) { \
      return Name##_Scanline32(o, n, w, h RV_SFX_UNPAREN CALL);                                               \
    });                                                                                                       \
  }                                                                                                           \
  bool TRastSFXer::Name##_TBitmap(TBitmap* aBmp RV_SFX_UNPAREN ARGS, TRect* pPrcMinMax) {                     \
    return rastsfx::FrontEnd(                                                                                 \
        this, aBmp, pPrcMinMax, [&] { return Name##_TBitmap8(aBmp RV_SFX_UNPAREN CALL); },                    \
        [&] { return Name##_TBitmap24(aBmp RV_SFX_UNPAREN CALL); },                                           \
        [&] { return Name##_TBitmap32(aBmp RV_SFX_UNPAREN CALL); });                                          \
  }
#define RV_SFX_UNPAREN(...) , __VA_ARGS__

// The three kernels <Name>_Scanline8/24/32 of an effect whose body is the template Fn over the pixel.
#define RV_SFX_KERNELS(Name, Fn, ARGS, CALL)                                                              \
  bool TRastSFXer::Name##_Scanline24(const TPConstBGR24sArray& o, const TPConstBGR24sArray& n, int32_t W, \
                                     int32_t H RV_SFX_UNPAREN ARGS) {                                     \
    return Fn(o, n, W, H RV_SFX_UNPAREN CALL);                                                            \
  }                                                                                                       \
  bool TRastSFXer::Name##_Scanline32(const TPConstBGR32sArray& o, const TPConstBGR32sArray& n, int32_t W, \
                                     int32_t H RV_SFX_UNPAREN ARGS) {                                     \
    return Fn(o, n, W, H RV_SFX_UNPAREN CALL);                                                            \
  }                                                                                                       \
  bool TRastSFXer::Name##_Scanline8(const TPConstRGB8sArray& o, const TPConstRGB8sArray& n, int32_t W,    \
                                    int32_t H RV_SFX_UNPAREN ARGS) {                                      \
    return Fn(o, n, W, H RV_SFX_UNPAREN CALL);                                                            \
  }
