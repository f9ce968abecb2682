#pragma once
// Which way three points turn, decided exactly for any finite doubles: the plain product where its
// rounding cannot have turned the sign (J. R. Shewchuk's bound, where no product overflowed or lost
// more to underflow than the bound's margin), else ExactTurnSlow.
#include <bit>
#include <cmath>
#include <cstdint>

namespace ExactTurnParts {

// a + b and a - b as the rounded result and its rounding: together exact.
inline void TwoSum(double a, double b, double& aSum, double& aError) {
  aSum = a + b;
  const double bPart = aSum - a, aPart = aSum - bPart;
  aError = (a - aPart) + (b - bPart);
}
inline void TwoDiff(double a, double b, double& aDiff, double& aError) {
  aDiff = a - b;
  const double bPart = a - aDiff, aPart = aDiff + bPart;
  aError = (a - aPart) + (bPart - b);
}

// X Y - Z W for X = X[0] + X[1] and so on, exactly where no product of parts overflows or loses bits
// to underflow: each product and its rounding (from fma) summed without loss (each sum's rounding kept
// as a smaller part); the largest part, which has the sign.
inline double ExactDeterminant(const double aX[2], const double aY[2], const double aZ[2], const double aW[2]) {
  double parts[16];
  int count = 0;
  auto grow = [&](double aTerm) {
    // Shewchuk's growing of a non-overlapping expansion by one term.
    double q = aTerm;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
      double sum, error;
      TwoSum(q, parts[i], sum, error);
      q = sum;
      if (error != 0) parts[kept++] = error;
    }
    parts[kept++] = q;
    count = kept;
  };
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const double p = aX[i] * aY[j], q = aZ[i] * aW[j];
      grow(p);
      grow(std::fma(aX[i], aY[j], -p));
      grow(-q);
      grow(-std::fma(aZ[i], aW[j], -q));
    }
  for (int i = count; i-- > 0;)
    if (parts[i] != 0) return parts[i];
  return 0;
}

// Whether ExactDeterminant is exact on differences of such a corner: zero, or of a size from 2^-480
// (a part's last bit is then 2^-532 or more, and the product of two last bits a double) and below
// 2^501 (every product of parts and the sum of sixteen stay below 2^1024). Read from the exponent's
// bits, which the sign's shift leaves on top: no branch a corner. 1 or 0, so that six are and-ed
// without a branch either.
inline unsigned CornerInRange(double aCorner) {
  const uint64_t bits = std::bit_cast<uint64_t>(aCorner) << 1;
  constexpr uint64_t kSmallest = uint64_t{1023 - 480} << 53, kSizes = uint64_t{480 + 501} << 53;
  return static_cast<unsigned>(bits == 0) | static_cast<unsigned>(bits - kSmallest < kSizes);
}

// ExactTurnSlow for corners of which one is out of that range or not finite: scaled by a power of two
// where one brings them all within it, else in whole numbers.
double OutOfRangeTurn(double aU, double aV, double bU, double bV, double cU, double cV);

}  // namespace ExactTurnParts

// The same as ExactTurn, always exact: the exact sum of the products' parts, on the corners scaled by
// a power of two where their sizes would overflow a product or lose a part's last bits to underflow,
// and in whole numbers where no one power of two brings them all within range. The result has the
// exact sign and about the size of twice the area (at least the smallest double, at most infinity);
// NaN where a corner is not finite.
inline double ExactTurnSlow(double aU, double aV, double bU, double bV, double cU, double cV) {
  using ExactTurnParts::CornerInRange;
  if (!(CornerInRange(aU) & CornerInRange(aV) & CornerInRange(bU) & CornerInRange(bV) & CornerInRange(cU) &
        CornerInRange(cV)))
    return ExactTurnParts::OutOfRangeTurn(aU, aV, bU, bV, cU, cV);
  double x[2], y[2], z[2], w[2];
  ExactTurnParts::TwoDiff(bU, aU, x[0], x[1]);
  ExactTurnParts::TwoDiff(cV, aV, y[0], y[1]);
  ExactTurnParts::TwoDiff(bV, aV, z[0], z[1]);
  ExactTurnParts::TwoDiff(cU, aU, w[0], w[1]);
  return ExactTurnParts::ExactDeterminant(x, y, z, w);
}

// Twice the signed area of the triangle a, b, c (positive turning counter-clockwise), its sign exact:
// where rounding could have turned it, ExactTurnSlow decides (and gives about its size).
inline double ExactTurn(double aU, double aV, double bU, double bV, double cU, double cV) {
  const double du = bU - aU, dv = cV - aV, eu = cU - aU, ev = bV - aV;
  const double left = du * dv, right = ev * eu;
  const double det = left - right, size = std::fabs(left) + std::fabs(right);
  // The bound on the rounding of the three differences, two products and one more difference.
  constexpr double kBound = (3.0 + 16.0 * 0x1p-53) * 0x1p-53;
  // Between these sizes no product overflowed, and what underflow can take from one (half the
  // smallest double) is far within the bound's margin of 13 x 2^-106 of the size.
  constexpr double kSmallest = 0x1p-960, kLargest = 0x1p+1020;
  if (size >= kSmallest && size <= kLargest) {
    if ((left > 0 && right <= 0) || (left < 0 && right >= 0) || left == 0) return det;
    if (std::fabs(det) >= kBound * size) return det;
  } else if ((du == 0 || dv == 0) && (eu == 0 || ev == 0)) {
    return 0;  // a factor of each product is zero (a difference is zero only where the two are equal)
  }
  return ExactTurnSlow(aU, aV, bU, bV, cU, cV);
}
