// Fish-eye, ripple and twist.
// Tests: tests/rasterfx/RastSFXTest.cpp
#include <cmath>

#include "rasterfx/RastSFX.h"
#include "rasterfx/RastSFXLayers.h"

using namespace rastsfx;

namespace {

template <class T>
bool FishEye(const std::vector<TConstRow<T>*>& o, const std::vector<TConstRow<T>*>& n, int32_t W, int32_t H,
             uint8_t aMount) {
  if (aMount == 0) return false;
  const float k = float(aMount) / 255.0f, k1 = 1.0f - k;
  const float cx = float(W) / 2.0f;
  const double L = std::log(1.0 + double(cx));
  // Far from the centre of a tall narrow image the power overflows to infinity; the edge rule then
  // takes the border pixel.
  return MapPolar(o, n, W, H, [&](float r) {
    const float e = float(std::exp(L * double(r / cx)) - 1.0);
    return k1 * r + k * e;
  });
}

template <class T>
bool Ripple(const std::vector<TConstRow<T>*>& o, const std::vector<TConstRow<T>*>& n, int32_t W, int32_t H,
            uint8_t frequency, uint8_t amplitude) {
  const float cx = float(W) / 2.0f;
  const float w = float((M_PIl / 2.0L) / (long double)cx * frequency);
  const float a = float(amplitude);
  return MapPolar(o, n, W, H, [&](float r) { return r + a * std::sin(w * r); });
}

// (-1) maps to W - 2: the wrap counts from the last column, not past it.
inline int32_t Wrap(int32_t c, int32_t n) {
  if (c < 0) return (n - 1) - int32_t((-int64_t(c)) % n);
  if (c > n - 1) return c % n;
  return c;
}

// Truncation toward zero; values beyond +-2^30 are held there first (the wrap gives an index either
// way, where a plain conversion would be undefined).
inline int32_t Trunc(float v) {
  constexpr float Limit = 1073741824.0f;
  if (std::isnan(v)) return 0;
  return int32_t(std::max(-Limit, std::min(Limit, v)));
}

template <class T>
bool Twist(const std::vector<TConstRow<T>*>& o, const std::vector<TConstRow<T>*>& n, int32_t W, int32_t H,
           uint8_t aMount) {
  if (o.empty() || n.empty() || W > MaxRowPixels || aMount == 0) return false;
  H = int32_t(std::min<int64_t>(H, int64_t(std::min(o.size(), n.size()))));
  const float hx = float(W - 1) / 2.0f, hy = float(H - 1) / 2.0f;
  const float divisor = float(256 - aMount);
  for (int32_t y = 0; y < H; ++y) {
    T* dst = Px(n[y]);
    const float ey = float(y) - hy;
    for (int32_t x = 0; x < W; ++x) {
      const float ex = float(x) - hx;
      const float rho = std::sqrt(ex * ex + ey * ey);
      float p = 0.0f, q = 0.0f;
      if (std::fabs(double(rho)) > 1e-8) {
        const float tau = TRastSFXer::PolarAngle(ex, ey) - rho / divisor + 1.5707964f;
        p = rho * std::cos(tau);
        q = rho * std::sin(tau);
      }
      dst[x] = Px(o[Wrap(Trunc(hy + q), H)])[Wrap(Trunc(hx + p), W)];
    }
  }
  return true;
}

}  // namespace

RV_SFX_KERNELS(FishEye, FishEye, (uint8_t aMount), (aMount))
RV_SFX_FORMS(FishEye, (uint8_t aMount), (aMount))
RV_SFX_KERNELS(Ripple, Ripple, (uint8_t frequency, uint8_t amplitude), (frequency, amplitude))
RV_SFX_FORMS(Ripple, (uint8_t frequency, uint8_t amplitude), (frequency, amplitude))
RV_SFX_KERNELS(Twist, Twist, (uint8_t aMount), (aMount))
RV_SFX_FORMS(Twist, (uint8_t aMount), (aMount))
