#include "modelio/ModelExactTurn.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace {

// The exponents of the smallest and the largest corner CornerInRange takes.
constexpr int kTop = 500, kBottom = -480;

// aValue x 2^aExponent, never rounded to zero: the size of a result scaled back, its sign kept.
double ScaledBack(double aValue, int aExponent) {
  if (aValue == 0) return 0;
  const double back = std::ldexp(aValue, aExponent);
  return back != 0 ? back : std::copysign(std::numeric_limits<double>::denorm_min(), aValue);
}

// Whole numbers of up to kLimbs 64-bit limbs, sign and size: a corner's difference takes at most 2,100
// bits (53 and the 2,046 between the largest exponent and the smallest), a product twice that.
class TWhole {
 public:
  static constexpr int kLimbs = 68;
  TWhole() = default;
  // aValue / 2^aUnit, which must be whole and below 2^2100.
  TWhole(double aValue, int aUnit) {
    if (aValue == 0) return;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(aValue), &exponent);
    const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    const int shift = exponent - 53 - aUnit;
    assert(shift >= 0 && shift / 64 + 1 < kLimbs / 2);
    FLimb[shift / 64] = mantissa << (shift % 64);
    if (shift % 64 != 0) FLimb[shift / 64 + 1] = mantissa >> (64 - shift % 64);
    FNegative = aValue < 0;
  }
  friend TWhole operator-(const TWhole& a, const TWhole& b) {
    TWhole negated = b;
    negated.FNegative = !b.FNegative;
    return Sum(a, negated);
  }
  // Both below 2^(32 kLimbs).
  friend TWhole operator*(const TWhole& a, const TWhole& b) {
    TWhole out;
    for (int i = 0; i < kLimbs / 2; ++i) {
      unsigned __int128 carry = 0;
      for (int j = 0; j < kLimbs / 2; ++j) {
        const unsigned __int128 t = static_cast<unsigned __int128>(a.FLimb[i]) * b.FLimb[j] + out.FLimb[i + j] + carry;
        out.FLimb[i + j] = static_cast<uint64_t>(t);
        carry = t >> 64;
      }
      out.FLimb[i + kLimbs / 2] = static_cast<uint64_t>(carry);
    }
    out.FNegative = a.FNegative != b.FNegative;
    return out;
  }
  // The number as a double x 2^aUnit, about its size; never zero for a number that is not.
  double Scaled(int aUnit) const {
    int top = kLimbs - 1;
    while (top >= 0 && FLimb[top] == 0) --top;
    if (top < 0) return 0;
    double value = static_cast<double>(FLimb[top]);
    if (top > 0) value += std::ldexp(static_cast<double>(FLimb[top - 1]), -64);
    return ScaledBack(FNegative ? -value : value, aUnit + 64 * top);
  }

 private:
  static int CompareSizes(const TWhole& a, const TWhole& b) {
    for (int k = kLimbs; k-- > 0;)
      if (a.FLimb[k] != b.FLimb[k]) return a.FLimb[k] < b.FLimb[k] ? -1 : 1;
    return 0;
  }
  static TWhole Sum(const TWhole& a, const TWhole& b) {
    TWhole out;
    if (a.FNegative == b.FNegative) {
      unsigned carry = 0;
      for (int k = 0; k < kLimbs; ++k) {
        const uint64_t s = a.FLimb[k] + carry;
        carry = s < carry;
        out.FLimb[k] = s + b.FLimb[k];
        carry += out.FLimb[k] < s;
      }
      out.FNegative = a.FNegative;
      return out;
    }
    // Opposite signs: the smaller size from the larger, with the larger's sign.
    const bool aLarger = CompareSizes(a, b) >= 0;
    const TWhole& big = aLarger ? a : b;
    const TWhole& small = aLarger ? b : a;
    unsigned borrow = 0;
    for (int k = 0; k < kLimbs; ++k) {
      const uint64_t s = small.FLimb[k] + borrow;
      borrow = s < borrow || big.FLimb[k] < s;
      out.FLimb[k] = big.FLimb[k] - s;
    }
    out.FNegative = big.FNegative;
    return out;
  }

  uint64_t FLimb[kLimbs] = {};
  bool FNegative = false;
};

}  // namespace

double ExactTurnParts::OutOfRangeTurn(double aU, double aV, double bU, double bV, double cU, double cV) {
  int high = INT_MIN, low = INT_MAX;
  for (const double v : {aU, aV, bU, bV, cU, cV}) {
    if (!std::isfinite(v)) return std::numeric_limits<double>::quiet_NaN();
    if (v == 0) continue;
    const int exponent = std::ilogb(v);
    high = std::max(high, exponent);
    low = std::min(low, exponent);
  }
  if (high - low > kTop - kBottom) {
    // No one power of two brings every corner within range: whole numbers of the smallest last bit.
    const int unit = low - 52;
    const TWhole u[3] = {{aU, unit}, {bU, unit}, {cU, unit}}, v[3] = {{aV, unit}, {bV, unit}, {cV, unit}};
    const TWhole det = (u[1] - u[0]) * (v[2] - v[0]) - (v[1] - v[0]) * (u[2] - u[0]);
    return det.Scaled(2 * unit);
  }
  // The largest corner brought to 2^kTop, the smallest then at 2^kBottom or above; a power of two
  // scales exactly.
  const int scale = kTop - high;
  const double s[6] = {std::ldexp(aU, scale), std::ldexp(aV, scale), std::ldexp(bU, scale),
                       std::ldexp(bV, scale), std::ldexp(cU, scale), std::ldexp(cV, scale)};
  double x[2], y[2], z[2], w[2];
  TwoDiff(s[2], s[0], x[0], x[1]);
  TwoDiff(s[5], s[1], y[0], y[1]);
  TwoDiff(s[3], s[1], z[0], z[1]);
  TwoDiff(s[4], s[0], w[0], w[1]);
  return ScaledBack(ExactDeterminant(x, y, z, w), -2 * scale);
}
