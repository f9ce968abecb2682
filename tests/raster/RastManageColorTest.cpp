/*
 * Pins exact numeric results of the colour conversions reached through the global RastManager:
 * packed records, HSV, HSL, CMYK, web-safe colours and brightness steps. Most tests call one
 * conversion with literal input and read the output arguments, while the round-trip tests feed one
 * conversion into its inverse over a coarse grid. HSV is held in small integers and may drift by a
 * few levels; HSL is held in doubles and must return the same bytes. One test reads its expected
 * values from a text fixture on disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "common/FixtureRoot.h"
#include "platform/Errors.h"
#include "raster/RastManage.h"

namespace {

TEST(RastManageColor, RecordConversionsAreExact) {
  TColor c;
  RastManager->RGBToTColor(1, 2, 3, c);
  EXPECT_EQ(c, 0x030201);
  // A TColor keeps red in the low byte, so 0x030201 is red 1, green 2, blue 3. This integer form
  // puts blue there instead, which swaps the outer bytes.
  EXPECT_EQ(RastManager->TColorToIntTBGR24(0x030201), 0x010203);
  const RGBQUAD q{1, 2, 3, 4};
  // RGBQUAD stores blue, green, red, reserved. Read as a little-endian integer, the bytes 1, 2, 3,
  // 4 give 0x04030201, whereas the TColor on the next line drops the fourth byte and moves red 3
  // to the bottom.
  EXPECT_EQ(RastManager->TBGR32ToInteger(q), 0x04030201);
  EXPECT_EQ(RastManager->TBGR32ToTColor(q), 0x010203);
  const TBGR24 p = RastManager->TColorToTBGR24(0x030201);
  EXPECT_EQ(p.R, 1);
  EXPECT_EQ(p.B, 3);
  EXPECT_EQ(RastManager->TBGR24ToTColor(p), 0x030201);
  EXPECT_EQ(RastManager->IntegerToTBGR32(0x030201).rgbReserved, 255);
  RGBQUAD r;
  // System colours such as clWindow are indexes with high bits set, not RGB values, so this
  // conversion raises an error for them.
  EXPECT_THROW(RastManager->TColorToTRGBQuad(clWindow, r), ERangeError);
  RastManager->TColorToTRGBQuad(0x030201, r);
  EXPECT_EQ(r.rgbReserved, 255);
  EXPECT_EQ(r.rgbRed, 1);
  // The mean is truncated, (1 + 2) / 2 = 1, and the sum must be wider than a byte, or 255 + 255
  // would not come back as 255.
  const TBGR24 avg = RastManager->Average_TBGR24(TBGR24{1, 10, 255}, TBGR24{2, 11, 255});
  EXPECT_EQ(avg.B, 1);
  EXPECT_EQ(avg.R, 255);
}

struct THsvCase {
  const char* Name;
  uint8_t R, G, B;
  uint16_t H;
  uint8_t S, V;
};

class RastManageHsv : public testing::TestWithParam<THsvCase> {};

TEST_P(RastManageHsv, FromRgb) {
  const THsvCase& c = GetParam();
  uint16_t h;
  uint8_t s, v;
  RastManager->ColorRGB2HSV(c.R, c.G, c.B, h, s, v);
  EXPECT_EQ(h, c.H);
  EXPECT_EQ(s, c.S);
  EXPECT_EQ(v, c.V);
}

// Hue is in whole degrees, saturation and value in 0..255. In NegativeHueWraps the raw hue is 60 *
// (0 - 10) / 255, about -2.35; the expected 358 is -2 + 360, while adding 360 first and then
// truncating would give 357.
INSTANTIATE_TEST_SUITE_P(Primaries, RastManageHsv,
                         testing::Values(THsvCase{"Red", 255, 0, 0, 0, 255, 255},
                                         THsvCase{"Green", 0, 255, 0, 120, 255, 255},
                                         THsvCase{"Blue", 0, 0, 255, 240, 255, 255},
                                         THsvCase{"Magenta", 255, 0, 255, 300, 255, 255},
                                         THsvCase{"Grey", 128, 128, 128, 0, 0, 128},
                                         THsvCase{"NegativeHueWraps", 255, 0, 10, 358, 255, 255}),
                         [](const testing::TestParamInfo<THsvCase>& i) { return i.param.Name; });

TEST(RastManageColor, HsvToRgbEdges) {
  uint8_t r, g, b, r0, g0, b0;
  RastManager->ColorHSV2RGB(360, 255, 255, r, g, b);
  RastManager->ColorHSV2RGB(0, 255, 255, r0, g0, b0);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(r0, r);
  EXPECT_EQ(g0, g);
  EXPECT_EQ(b0, b);
  // Hue 360 was accepted as another name for 0, but 400 is out of range and yields black. The sum
  // is computed as int, so it is zero only if each channel is zero.
  RastManager->ColorHSV2RGB(400, 255, 255, r, g, b);
  EXPECT_EQ(r + g + b, 0);
  RastManager->ColorHSV2RGB(100, 0, 77, r, g, b);
  EXPECT_EQ(r, 77);
  EXPECT_EQ(g, 77);
  EXPECT_EQ(b, 77);
  uint16_t h = 360;
  // Regular_HSV changes its first argument in place and limits it to 359; it does not wrap 360
  // round to 0.
  RastManager->Regular_HSV(h, 0, 0);
  EXPECT_EQ(h, 359);
}

TEST(RastManageColor, HsvRoundTripStaysClose) {
  // Integer hue steps of a degree and truncating division: a few levels of error, never more.
  int worst = 0;
  // A step of 15 divides 255, so both ends of each channel are included: 18 values per channel,
  // 5832 colours.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        uint16_t h;
        uint8_t s, v, r2, g2, b2;
        RastManager->ColorRGB2HSV(r, g, b, h, s, v);
        RastManager->ColorHSV2RGB(h, s, v, r2, g2, b2);
        worst = std::max({worst, std::abs(r - r2), std::abs(g - g2), std::abs(b - b2)});
      }
  EXPECT_LE(worst, 6);
}

TEST(RastManageColor, HslRoundTripsAndRanges) {
  double h, s, l;
  RastManager->ColorRGBtoHSL(255, 0, 0, h, s, l);
  EXPECT_DOUBLE_EQ(h, 0.0);
  EXPECT_DOUBLE_EQ(s, 1.0);
  EXPECT_DOUBLE_EQ(l, 0.5);
  RastManager->ColorRGBtoHSL(0, 0, 255, h, s, l);
  // HSL hue is a fraction of the full circle: blue lies at 240 of 360 degrees, which is 4/6.
  EXPECT_DOUBLE_EQ(h, 4.0 / 6);
  for (int r = 0; r < 256; r += 17)
    for (int g = 0; g < 256; g += 51)
      for (int b = 0; b < 256; b += 85) {
        uint8_t r2, g2, b2;
        RastManager->ColorRGBtoHSL(r, g, b, h, s, l);
        RastManager->ColorHSLtoRGB(h, s, l, r2, g2, b2);
        ASSERT_EQ(r2, r);
        ASSERT_EQ(g2, g);
        ASSERT_EQ(b2, b);
      }
  int32_t H, S, L;
  // Green has hue 1/3, saturation 1 and lightness 0.5. Scaled to 241 the lightness is 120.5,
  // stored as 120.
  RastManager->ColorRGBtoHSLRange(0, 255, 0, H, S, L, 241);
  EXPECT_EQ(H, 80);
  EXPECT_EQ(S, 241);
  EXPECT_EQ(L, 120);
  uint8_t r, g, b;
  // Passing 120.5 restores a lightness of exactly 0.5. With 120 the green channel would reach only
  // about 253.9.
  RastManager->ColorHSLRangeToRGB(80, 241, 120.5, r, g, b, 241);
  EXPECT_EQ(g, 255);
  RastManager->ColorHSLRangeToRGB(80, 1, 0.5, r, g, b, 1);  // no hue steps: no division by zero
  EXPECT_EQ(r, 255);
}

// The reference made once with Python's colorsys (tests/fixtures/make-hsl-fixture.py).
TEST(RastManageColor, HslMatchesAnotherImplementation) {
  std::ifstream in(FixtureRoot() + "/colour/hsl.txt");
  ASSERT_TRUE(in);
  std::string kind;
  int lines = 0;
  while (in >> kind) {
    ++lines;
    if (kind == "rgb") {
      int r, g, b;
      double h, s, l, H, S, L;
      in >> r >> g >> b >> h >> s >> l;
      RastManager->ColorRGBtoHSL(uint8_t(r), uint8_t(g), uint8_t(b), H, S, L);
      ASSERT_NEAR(H, h, 1e-12) << r << " " << g << " " << b;
      ASSERT_NEAR(S, s, 1e-12) << r << " " << g << " " << b;
      ASSERT_NEAR(L, l, 1e-12) << r << " " << g << " " << b;
    } else {
      double h, s, l;
      int r, g, b;
      in >> h >> s >> l >> r >> g >> b;
      uint8_t R, G, B;
      RastManager->ColorHSLtoRGB(h, s, l, R, G, B);
      ASSERT_EQ(R, r) << h << " " << s << " " << l;
      ASSERT_EQ(G, g) << h << " " << s << " " << l;
      ASSERT_EQ(B, b) << h << " " << s << " " << l;
    }
  }
  // A missing tail or an unreadable number simply ends the read loop, so the count keeps a short
  // fixture from passing.
  EXPECT_EQ(lines, 155);
}

TEST(RastManageColor, CmykLumaWebSafe) {
  uint8_t c = 100, m = 150, y = 200, k = 200;
  // The grey shared by the three inks moves into black as far as black has room. The shared part
  // is 100 but k can rise only from 200 to 255, so 55 is taken from each ink: 100 becomes 45.
  RastManager->ColorCMYKCorrect(c, m, y, k);
  EXPECT_EQ(c, 45);
  EXPECT_EQ(m, 95);
  EXPECT_EQ(y, 145);
  EXPECT_EQ(k, 255);
  RastManager->ColorRGB2CMYK(255, 128, 0, c, m, y, k);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(m, 127);
  EXPECT_EQ(y, 255);
  EXPECT_EQ(k, 0);
  uint8_t r, g, b;
  RastManager->ColorCMYK2RGB(c, m, y, k, r, g, b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 128);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(RastManager->ColorDensity(255, 255, 255), 255);
  uint8_t id;
  RastManager->ColorRGBtoWebColorId(255, 255, 255, id);
  // The web palette has 6 * 6 * 6 = 216 entries, so white is id 215. Ids beyond that, such as 255
  // below, also give white.
  EXPECT_EQ(id, 215);
  RastManager->ColoreWebColorIdToRGB(255, r, g, b);
  EXPECT_EQ(r & g & b, 255);
  // Results are multiples of 51, but not the nearest ones: 239 goes to 204 and 47 to 0. Both
  // inputs lie just under a multiple of 48, which fits bands 48 wide.
  r = 100, g = 239, b = 47;
  RastManager->ColorRGb_WebSafeRGB(r, g, b);
  EXPECT_EQ(r, 102);
  EXPECT_EQ(g, 204);
  EXPECT_EQ(b, 0);
  TColor n;
  // Each channel saturates separately: 0xF0 + 20 stops at 0xFF, and in the darkening below 0x05 -
  // 10 stops at 0, with no borrow from its neighbour.
  RastManager->ColorBirghten_TColor(0x7F10F0, 20, n);
  EXPECT_EQ(n, 0x9324FF);
  RastManager->ColorDarken_TColor(0x0510F0, 10, n);
  EXPECT_EQ(n, 0x0006E6);
  RastManager->ColorInvert(0x123456, n);
  EXPECT_EQ(n, 0xEDCBA9);
}

TEST(RastManageColor, MulDivRoundsHalvesAwayFromZero) {
  EXPECT_EQ(MulDiv(1, 1, 2), 1);
  EXPECT_EQ(MulDiv(-1, 1, 2), -1);
  EXPECT_EQ(MulDiv(10, 60, 40), 15);
  // A zero divisor is reported as -1, which is also a legitimate result, as the second case shows.
  EXPECT_EQ(MulDiv(5, 1, 0), -1);
}

}  // namespace
