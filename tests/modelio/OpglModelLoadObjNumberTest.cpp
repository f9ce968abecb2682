// The OBJ and MTL readers read plain decimals ("-12.345678") on a path of their own: it must give the
// very float the number rule (TryModelFloat) gives, bit for bit, and take the same texts.
#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "modelio/ModelFileSupport.h"
#include "modelio/OpglModelLoadOBJAText.h"

namespace {

uint32_t Bits(float f) {
  uint32_t b = 0;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// The exact decimal of a double of no finer a step than 2^-40, without trailing zeros.
std::string ExactDecimal(double d) {
  char text[80];
  std::snprintf(text, sizeof text, "%.40f", d);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::vector<std::string> Texts() {
  std::vector<std::string> t = {"0",
                                "-0",
                                "+0.5",
                                "7.",
                                ".5",
                                "-.5",
                                "0.1",
                                "3.4028235",
                                "16777217",
                                "16777219",
                                "16777217.00000001",
                                "8388608.5",
                                "8388609.5",
                                "9007199254740991",
                                "9007199254740993",
                                "1234567890123456789",
                                "12345678901234567890",
                                "99999999999999999999",
                                "0.0000000000000000000001",
                                "0.00000000000000000000001",
                                "00000000000000000001.5",
                                "+-1",
                                "-+1",
                                "--1",
                                "1.2.3",
                                ".",
                                "-.",
                                "+",
                                "-",
                                "1e5",
                                "1.5e-3",
                                "0x10",
                                "1,5",
                                "nan",
                                "inf",
                                "1 2",
                                "1\v5"};
  std::mt19937_64 random(20261215);
  for (int i = 0; i < 100000; ++i) {
    // Digits in any number and place, as writers with fixed decimals and long ones write them.
    const int digits = 1 + static_cast<int>(random() % 21);
    std::string s = random() % 2 != 0 ? "-" : "";
    const int point = static_cast<int>(random() % static_cast<uint64_t>(digits + 2)) - 1;  // -1: none
    for (int k = 0; k < digits; ++k) {
      if (k == point) s += '.';
      s += static_cast<char>('0' + random() % 10);
    }
    t.push_back(s);
    // The shortest text of a float, and the exact midpoint between it and the next float, where a
    // double between would round twice.
    const float f =
        std::ldexp(static_cast<float>(random() % (uint64_t{1} << 24)), static_cast<int>(random() % 40) - 30);
    char shortest[64];
    const auto end = std::to_chars(shortest, shortest + sizeof shortest, f, std::chars_format::fixed).ptr;
    t.emplace_back(shortest, end);
    const double mid = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, FLT_MAX))) / 2;
    t.push_back(ExactDecimal(mid));
    // Between 8 and 9 the midpoint cut to 15 decimals (16 digits, below 2^53) lies nearer to the
    // midpoint than to any other double, yet is not the midpoint: the double alone cannot tell which
    // way the float goes.
    const float eight = 8 + std::ldexp(static_cast<float>(random() % (uint64_t{1} << 20)), -20);
    char cut[64];
    std::snprintf(cut, sizeof cut, "%.15f",
                  (static_cast<double>(eight) + static_cast<double>(std::nextafter(eight, FLT_MAX))) / 2);
    t.emplace_back(cut);
  }
  return t;
}

TEST(ObjNumbers, PlainDecimalsReadAsTheNumberRuleReadsThem) {
  int differ = 0;
  for (const std::string& text : Texts()) {
    float ours = 0, rule = 0;
    const bool read = objtext::ReadNumber(text, ours) == objtext::TNumber::kRead;
    const bool ruled = TryModelFloat(text, rule);
    if (read != ruled || (read && Bits(ours) != Bits(rule))) {
      if (++differ <= 10)
        ADD_FAILURE() << "\"" << text << "\": " << (read ? std::to_string(ours) : "no number") << ", the rule "
                      << (ruled ? std::to_string(rule) : "no number");
    }
  }
  EXPECT_EQ(differ, 0);
}

// The quotient of 8000003337860107 and 10^15 is a double exactly halfway between two floats, while the
// decimal lies above the midpoint: rounding that double to a float would go down, one unit off the
// float nearest to the text. The quick path must leave such a double to the general reader.
TEST(ObjNumbers, DoubleHalfwayBetweenTwoFloatsIsRoundedOnceFromTheText) {
  for (const char* text : {"8.000003337860107", "-8.000003337860107"}) {
    const float nearest = std::strtof(text, nullptr);
    float v = 0;
    if (ReadPlainDecimal(text, text + std::strlen(text), v)) {
      EXPECT_EQ(Bits(v), Bits(nearest)) << text;
    }
    ASSERT_EQ(objtext::ReadNumber(text, v), objtext::TNumber::kRead) << text;
    EXPECT_EQ(Bits(v), Bits(nearest)) << text;
    ASSERT_TRUE(TryModelFloat(text, v)) << text;
    EXPECT_EQ(Bits(v), Bits(nearest)) << text;
  }
}

}  // namespace
