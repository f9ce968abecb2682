// Which way three points turn, decided exactly where the plain product's rounding would guess.
#include "modelio/ModelExactTurn.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The exact sign for corners that are floats: their differences are exact in double and their
// products in long double, whose last difference keeps the sign.
int FloatTurn(float aU, float aV, float bU, float bV, float cU, float cV) {
  const long double x = static_cast<double>(bU) - aU, y = static_cast<double>(cV) - aV;
  const long double z = static_cast<double>(bV) - aV, w = static_cast<double>(cU) - aU;
  const long double d = x * y - z * w;
  return d > 0 ? 1 : d < 0 ? -1 : 0;
}

int Sign(double d) { return d > 0 ? 1 : d < 0 ? -1 : 0; }

// The exact sign for corners that are whole multiples of 2^-53 below 64: as integers of that unit
// their products fit 128 bits.
int UnitTurn(double aU, double aV, double bU, double bV, double cU, double cV) {
  auto whole = [](double d) { return static_cast<__int128>(std::ldexp(d, 53)); };
  const __int128 d =
      (whole(bU) - whole(aU)) * (whole(cV) - whole(aV)) - (whole(bV) - whole(aV)) * (whole(cU) - whole(aU));
  return d > 0 ? 1 : d < 0 ? -1 : 0;
}

// Points a few double steps either side of the line through (12, 12) and (24, 24), seen from near
// (0.5, 0.5): the plain product gets many of these signs wrong, and some that are zero not zero.
TEST(ExactTurn, NearlyInLineAsExactArithmetic) {
  int plainWrong = 0, cases = 0;
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 64; ++j) {
      const double u = 0.5 + i * 0x1p-53, v = 0.5 + j * 0x1p-53;
      const int exact = UnitTurn(u, v, 12, 12, 24, 24);
      ++cases;
      ASSERT_EQ(Sign(ExactTurn(u, v, 12, 12, 24, 24)), exact) << i << ", " << j;
      const double plain = (12.0 - u) * (24.0 - v) - (12.0 - v) * (24.0 - u);
      plainWrong += Sign(plain) != exact;
    }
  EXPECT_GT(plainWrong, cases / 10) << "the cases should be hard ones";
}

// Far from the origin, triangles a float step or two across.
TEST(ExactTurn, TinyTrianglesFarOut) {
  for (int k = -20; k <= 20; ++k) {
    const float base = 5000000.0f, step = 0.5f;  // a float step at five million
    const float cV = base + static_cast<float>(k) * step;
    EXPECT_EQ(Sign(ExactTurn(base, base, base + 2 * step, base + 2 * step, base + step, cV)),
              FloatTurn(base, base, base + 2 * step, base + 2 * step, base + step, cV))
        << k;
  }
  // Corners in line whose products underflow: in line still.
  EXPECT_EQ(ExactTurn(0, 0, 1e-300, 1e-300, 2e-300, 2e-300), 0);
}

}  // namespace
