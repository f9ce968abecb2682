// Which way three points turn, decided exactly where the plain product's rounding would guess: on
// whole numbers, and weighed against exact rational arithmetic (GMP) on doubles of every kind, near a
// line and far from it, of one size and of sizes far apart, down to the smallest and up to the largest.
#include "modelio/ModelExactTurn.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <sstream>
#include <string>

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

// Twice the area, in exact rationals: every double is one.
mpq_class ExactArea(double aU, double aV, double bU, double bV, double cU, double cV) {
  const mpq_class au(aU), av(aV), bu(bU), bv(bV), cu(cU), cv(cV);
  return (bu - au) * (cv - av) - (bv - av) * (cu - au);
}
int ExactSign(double aU, double aV, double bU, double bV, double cU, double cV) {
  return sgn(ExactArea(aU, aV, bU, bV, cU, cV));
}

struct TCorners {
  double U[3], V[3];
};

std::string Text(const TCorners& c) {
  std::ostringstream out;
  out.precision(17);
  for (int k = 0; k < 3; ++k) out << (k ? ", " : "") << "(" << c.U[k] << ", " << c.V[k] << ")";
  return out.str();
}

// Doubles of one kind, drawn by a seeded generator.
struct TKind {
  const char* Name;
  std::function<TCorners(std::mt19937_64&)> Draw;
};

void PrintTo(const TKind& aKind, std::ostream* aOut) { *aOut << aKind.Name; }

// A double of any mantissa and sign, of an exponent drawn from [aLow, aHigh].
double AnyDouble(std::mt19937_64& aRandom, int aLow, int aHigh) {
  const double mantissa = 1 + std::ldexp(static_cast<double>(aRandom() >> 12), -52);
  const int exponent = std::uniform_int_distribution<int>(aLow, aHigh)(aRandom);
  const double value = std::ldexp(mantissa, exponent);
  return aRandom() & 1 ? -value : value;
}

// aValue moved by up to aSteps doubles either way.
double Nudged(std::mt19937_64& aRandom, double aValue, int aSteps) {
  const int steps = std::uniform_int_distribution<int>(-aSteps, aSteps)(aRandom);
  for (int k = 0; k < std::abs(steps); ++k) aValue = std::nextafter(aValue, steps > 0 ? HUGE_VAL : -HUGE_VAL);
  return aValue;
}

// Corners of a size 2^e, e from [aLow, aHigh], the third on the line through the first two but for a
// few doubles' moves: the plain products' roundings decide most signs here.
TCorners NearALine(std::mt19937_64& aRandom, int aLow, int aHigh) {
  const int e = std::uniform_int_distribution<int>(aLow, aHigh)(aRandom);
  TCorners c;
  for (int k = 0; k < 2; ++k) {
    c.U[k] = AnyDouble(aRandom, e - 3, e);
    c.V[k] = AnyDouble(aRandom, e - 3, e);
  }
  const double t = std::uniform_real_distribution<double>(-2, 3)(aRandom);
  c.U[2] = Nudged(aRandom, c.U[0] + t * (c.U[1] - c.U[0]), 3);
  c.V[2] = Nudged(aRandom, c.V[0] + t * (c.V[1] - c.V[0]), 3);
  return c;
}

// Each coordinate of an exponent of its own from [aLow, aHigh], some zero.
TCorners FarApart(std::mt19937_64& aRandom, int aLow, int aHigh) {
  TCorners c;
  for (int k = 0; k < 3; ++k) {
    c.U[k] = aRandom() % 8 == 0 ? 0 : AnyDouble(aRandom, aLow, aHigh);
    c.V[k] = aRandom() % 8 == 0 ? 0 : AnyDouble(aRandom, aLow, aHigh);
  }
  return c;
}

// A corner far out (or near the origin) and a tiny triangle beside it: sizes far apart near a line.
TCorners TinyBesideLarge(std::mt19937_64& aRandom) {
  TCorners c = NearALine(aRandom, 900, 1000);
  const int small = std::uniform_int_distribution<int>(-1074, -900)(aRandom);
  c.U[0] = aRandom() & 1 ? AnyDouble(aRandom, small - 2, small) : 0;
  c.V[0] = aRandom() & 1 ? AnyDouble(aRandom, small - 2, small) : 0;
  return c;
}

// Exactly in line: whole numbers of one unit on a line through the first corner, which every sum
// keeps exact.
TCorners InLine(std::mt19937_64& aRandom, int aLow, int aHigh) {
  const int unit = std::uniform_int_distribution<int>(aLow, aHigh)(aRandom);
  auto whole = [&](int aBits) {
    return std::ldexp(
        static_cast<double>(static_cast<int64_t>(aRandom() >> (64 - aBits)) - (int64_t{1} << (aBits - 1))), unit);
  };
  TCorners c;
  c.U[0] = whole(40);
  c.V[0] = whole(40);
  const double du = whole(10), dv = whole(10);
  const double t = static_cast<double>(static_cast<int>(aRandom() % 9) - 4);
  c.U[1] = c.U[0] + du;
  c.V[1] = c.V[0] + dv;
  c.U[2] = c.U[0] + t * du;
  c.V[2] = c.V[0] + t * dv;
  return c;
}

const TKind kKinds[] = {
    {"NearALineOfOneUnit", [](std::mt19937_64& r) { return NearALine(r, 0, 0); }},
    {"NearALineOfAnySize", [](std::mt19937_64& r) { return NearALine(r, -1000, 1000); }},
    {"NearALineOfTinySize", [](std::mt19937_64& r) { return NearALine(r, -1074, -960); }},
    {"NearALineOfHugeSize", [](std::mt19937_64& r) { return NearALine(r, 960, 1019); }},
    {"NearALineTinyBesideLarge", TinyBesideLarge},
    {"FarApartInMagnitude", [](std::mt19937_64& r) { return FarApart(r, -1074, 1023); }},
    {"FarApartOfUnitSize", [](std::mt19937_64& r) { return FarApart(r, -60, 0); }},
    {"AllSubnormal", [](std::mt19937_64& r) { return FarApart(r, -1074, -1023); }},
    {"AllHuge", [](std::mt19937_64& r) { return FarApart(r, 1018, 1023); }},
    {"InLineOfAnySize", [](std::mt19937_64& r) { return InLine(r, -1074, 973); }},
};

class ExactTurnKinds : public testing::TestWithParam<TKind> {};

// Whether aValue is twice the area within 2^-40 of it, where a double holds that: about its size.
bool AboutItsSize(double aValue, const mpq_class& aExact) {
  const mpq_class size = abs(aExact);
  if (size > mpq_class(DBL_MAX)) return std::isinf(aValue) && (aValue > 0) == (sgn(aExact) > 0);
  if (!std::isfinite(aValue)) return false;
  if (size < mpq_class(DBL_MIN)) return true;  // the sign alone: the smallest doubles hold few bits
  return abs(mpq_class(aValue) - aExact) <= size * mpq_class(1, uint64_t{1} << 40);
}

// Both the turn and its exact part give the exact sign, zero only where the corners are in line; the
// exact part gives about the size too.
TEST_P(ExactTurnKinds, SignIsTheExactRationalOnes) {
  std::mt19937_64 random(20261217);
  int wrong = 0, slowWrong = 0, slowSize = 0, zero = 0;
  std::string first;
  for (int i = 0; i < 20000; ++i) {
    const TCorners c = GetParam().Draw(random);
    const mpq_class exact = ExactArea(c.U[0], c.V[0], c.U[1], c.V[1], c.U[2], c.V[2]);
    zero += sgn(exact) == 0;
    const double slowTurn = ExactTurnSlow(c.U[0], c.V[0], c.U[1], c.V[1], c.U[2], c.V[2]);
    const bool fast = Sign(ExactTurn(c.U[0], c.V[0], c.U[1], c.V[1], c.U[2], c.V[2])) == sgn(exact);
    const bool slow = Sign(slowTurn) == sgn(exact), size = AboutItsSize(slowTurn, exact);
    wrong += !fast;
    slowWrong += !slow;
    slowSize += !size;
    if ((!fast || !slow || !size) && first.empty()) first = Text(c) + ": " + exact.get_str(16).substr(0, 40);
  }
  EXPECT_EQ(wrong, 0) << "first: " << first;
  EXPECT_EQ(slowWrong, 0) << "first: " << first;
  EXPECT_EQ(slowSize, 0) << "first: " << first;
  if (std::string(GetParam().Name).starts_with("InLine")) {
    EXPECT_EQ(zero, 20000);
  }
}

INSTANTIATE_TEST_SUITE_P(Doubles, ExactTurnKinds, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<TKind>& i) { return std::string(i.param.Name); });

// Corners whose plain products underflow, overflow, or lose a part's last bits, each with its exact
// sign: the turn's sign is it, and the value is a double of that sign (never zero, never NaN).
struct TEdgeCase {
  const char* Name;
  TCorners Corners;
  int Sign;
};

void PrintTo(const TEdgeCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class ExactTurnEdges : public testing::TestWithParam<TEdgeCase> {};

TEST_P(ExactTurnEdges, HaveTheExactSign) {
  const TCorners& c = GetParam().Corners;
  ASSERT_EQ(ExactSign(c.U[0], c.V[0], c.U[1], c.V[1], c.U[2], c.V[2]), GetParam().Sign) << "the row's own sign";
  const double turn = ExactTurn(c.U[0], c.V[0], c.U[1], c.V[1], c.U[2], c.V[2]);
  EXPECT_EQ(Sign(turn), GetParam().Sign) << turn;
  EXPECT_FALSE(std::isnan(turn));
  EXPECT_EQ(Sign(ExactTurnSlow(c.U[0], c.V[0], c.U[1], c.V[1], c.U[2], c.V[2])), GetParam().Sign);
}

constexpr double kTiny = std::numeric_limits<double>::denorm_min();

INSTANTIATE_TEST_SUITE_P(
    Rows, ExactTurnEdges,
    testing::Values(
        // Every product below the smallest double.
        TEdgeCase{"ProductsUnderflow", {{0, 1e-200, 1e-200}, {0, 1e-200, 2e-200}}, 1},
        // Every product above the largest.
        TEdgeCase{"ProductsOverflow", {{0, 1e160, 1e160}, {0, 1e160, 2e160}}, 1},
        // Differences above the largest double.
        TEdgeCase{"DifferencesOverflow", {{-DBL_MAX, DBL_MAX, DBL_MAX}, {-DBL_MAX, -DBL_MAX, DBL_MAX}}, 1},
        // The smallest double beside a line far out: only its own last bit turns it, 2^-1074 x 2^948.
        TEdgeCase{"SmallestBesideALineFarOut",
                  {{kTiny, 0x1p1000, 0x1p1000 + 0x1p948}, {0, 0x1p1000, 0x1p1000 + 0x1p948}},
                  -1},
        // The same beside a line of unit size: a part's product below the smallest double decides.
        TEdgeCase{"SmallestBesideALineOfUnitSize", {{kTiny, 1, 1 + 0x1p-52}, {0, 1, 1 + 0x1p-52}}, -1},
        // Parts of differing signs: the largest has the sign, the smallest the other.
        TEdgeCase{"PartsOfDifferingSigns",
                  {{0.33708929912036656, 0.008561907394052604, 0.01781091032438775},
                   {0.4859743721996205, 0.9889670441246217, 0.974806335417425}},
                  -1},
        TEdgeCase{"InLineUnderflowing", {{0, 1e-300, 2e-300}, {0, 1e-300, 2e-300}}, 0},
        TEdgeCase{"InLineOverflowing", {{0, 1e300, 2e300}, {0, 1e300, 2e300}}, 0},
        TEdgeCase{"OneCornerThrice", {{1e-310, 1e-310, 1e-310}, {-5e307, -5e307, -5e307}}, 0}),
    [](const testing::TestParamInfo<TEdgeCase>& i) { return std::string(i.param.Name); });

}  // namespace
