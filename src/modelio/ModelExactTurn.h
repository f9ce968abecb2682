#pragma once
// Which way three points turn, decided exactly for any doubles: the plain product where its rounding
// cannot have turned the sign (J. R. Shewchuk's bound), else the exact sum of the products' parts.
#include <cmath>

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

// X Y - Z W for X = X[0] + X[1] and so on, exactly: each product and its rounding (from fma) summed
// without loss (each sum's rounding kept as a smaller part); the largest part, which has the sign.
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

}  // namespace ExactTurnParts

// Twice the signed area of the triangle a, b, c (positive turning counter-clockwise), its sign exact:
// where rounding could have turned it, the exact sum decides (and gives about its size).
inline double ExactTurn(double aU, double aV, double bU, double bV, double cU, double cV) {
  const double left = (bU - aU) * (cV - aV), right = (bV - aV) * (cU - aU);
  const double det = left - right;
  // The bound on the rounding of the three differences, two products and one more difference.
  constexpr double kBound = (3.0 + 16.0 * 0x1p-53) * 0x1p-53;
  if ((left > 0 && right <= 0) || (left < 0 && right >= 0) || left == 0) return det;
  if (std::fabs(det) >= kBound * (std::fabs(left) + std::fabs(right))) return det;
  double x[2], y[2], z[2], w[2];
  ExactTurnParts::TwoDiff(bU, aU, x[0], x[1]);
  ExactTurnParts::TwoDiff(cV, aV, y[0], y[1]);
  ExactTurnParts::TwoDiff(bV, aV, z[0], z[1]);
  ExactTurnParts::TwoDiff(cU, aU, w[0], w[1]);
  return ExactTurnParts::ExactDeterminant(x, y, z, w);
}
