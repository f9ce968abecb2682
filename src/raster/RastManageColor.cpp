// Colour records and colour models of the raster manager.
#include <algorithm>

#include "platform/Errors.h"
#include "platform/Rounding.h"
#include "raster/RastManage.h"

void TRastManager::RGBToTBGR24(uint8_t r, uint8_t g, uint8_t b, TBGR24& aBGR24) { aBGR24 = TBGR24{b, g, r}; }
void TRastManager::RGBToTBGR32(uint8_t r, uint8_t g, uint8_t b, RGBQUAD& aBGR32) { aBGR32 = RGBQUAD{b, g, r, 255}; }
// Red is the low byte: (1, 2, 3) gives 1 + 512 + 196608 = 0x030201.
void TRastManager::RGBToTColor(uint8_t r, uint8_t g, uint8_t b, TColor& aColor) { aColor = r + g * 256 + b * 65536; }

void TRastManager::TColorToRGB(TColor aColor, uint8_t& aR, uint8_t& aG, uint8_t& aB) {
  aR = GetRValue(aColor);
  aG = GetGValue(aColor);
  aB = GetBValue(aColor);
}

TBGR24 TRastManager::TColorToTBGR24(TColor aColor) {
  return TBGR24{GetBValue(aColor), GetGValue(aColor), GetRValue(aColor)};
}
RGBQUAD TRastManager::TColorToTBGR32(TColor aColor) {
  return RGBQUAD{GetBValue(aColor), GetGValue(aColor), GetRValue(aColor), 255};
}

// Unlike TColorToTBGR32, this raises for a colour with the top bit set, which is negative as a
// TColor; rgbquad is then left unchanged.
void TRastManager::TColorToTRGBQuad(TColor aColor, RGBQUAD& rgbquad) {
  if (aColor < 0) throw ERangeError();
  rgbquad = RGBQUAD{GetBValue(aColor), GetGValue(aColor), GetRValue(aColor), 255};
}

// Puts blue in the low byte, the reverse of TColor: 0x030201 becomes 0x010203.
int32_t TRastManager::TColorToIntTBGR24(TColor aColor) {
  return GetBValue(aColor) | GetGValue(aColor) << 8 | GetRValue(aColor) << 16;
}
// Red is the low byte here, the order that IntegerToTBGR24 reads back.
int32_t TRastManager::TBGR24ToInteger(const TBGR24& c) { return c.R + c.G * 256 + c.B * 65536; }
TColor TRastManager::TBGR24ToTColor(const TBGR24& c) { return c.R + c.G * 256 + c.B * 65536; }
// Blue is the low byte here, unlike in TBGR24ToInteger, so the two integers cannot be mixed. The
// shifts are unsigned because a reserved byte of 128 or more reaches the sign bit; the result is
// then negative.
int32_t TRastManager::TBGR32ToInteger(const RGBQUAD& c) {
  return static_cast<int32_t>(uint32_t(c.rgbBlue) | uint32_t(c.rgbGreen) << 8 | uint32_t(c.rgbRed) << 16 |
                              uint32_t(c.rgbReserved) << 24);
}
TColor TRastManager::TBGR32ToTColor(const RGBQUAD& c) { return c.rgbRed + c.rgbGreen * 256 + c.rgbBlue * 65536; }
void TRastManager::TRGBQuadToTBGr24(const RGBQUAD& q, TBGR24& bgr24) {
  bgr24 = TBGR24{q.rgbBlue, q.rgbGreen, q.rgbRed};
}
void TRastManager::TRGBQuadToTColor(const RGBQUAD& q, TColor& aColor) { aColor = TBGR32ToTColor(q); }
TBGR24 TRastManager::IntegerToTBGR24(int32_t aColor) {
  return TBGR24{GetBValue(aColor), GetGValue(aColor), GetRValue(aColor)};
}
RGBQUAD TRastManager::IntegerToTBGR32(int32_t aColor) {
  return RGBQUAD{GetBValue(aColor), GetGValue(aColor), GetRValue(aColor), 255};
}
// The sums are formed as int, so they do not wrap at 255; halves are dropped, and 10 with 13 gives
// 11.
TBGR24 TRastManager::Average_TBGR24(const TBGR24& a, const TBGR24& b) {
  return TBGR24{uint8_t((a.B + b.B) / 2), uint8_t((a.G + b.G) / 2), uint8_t((a.R + b.R) / 2)};
}

// ---- HSV (integer) ----

void TRastManager::ColorRGB2HSV(uint8_t R, uint8_t G, uint8_t B, uint16_t& H, uint8_t& S, uint8_t& V) {
  V = std::max({R, G, B});
  ColorRGB2HS(R, G, B, H, S, V);
}

// V must be the largest of the three channels, as ColorRGB2HSV passes it; both the spread d and
// the choice of sector rest on that.
void TRastManager::ColorRGB2HS(uint8_t R, uint8_t G, uint8_t B, uint16_t& H, uint8_t& S, uint8_t V) {
  const int32_t mn = std::min({R, G, B});
  const int32_t d = V - mn;
  S = V == 0 ? 0 : static_cast<uint8_t>(MulDiv(d, 255, V));
  // S is 0 only for greys: with d of 1 or more, d * 255 / V is at least 1. So d is not 0 in the
  // divisions below.
  if (S == 0) {
    H = 0;
    return;
  }
  int32_t h;
  if (V == R)
    h = MulDiv(G - B, 60, d);
  else if (V == G)
    h = MulDiv(B - R, 60, d) + 120;
  else
    h = MulDiv(R - G, 60, d) + 240;
  // When red is largest, hues just below red come out negative: (255, 0, 128) gives -128 * 60 /
  // 255, about -30, which becomes 330.
  if (h < 0) h += 360;
  H = static_cast<uint16_t>(h);
}

void TRastManager::ColorHSV2RGB(uint16_t H, uint8_t S, uint8_t V, uint8_t& R, uint8_t& G, uint8_t& B) {
  if (S == 0) {
    R = G = B = V;
    return;
  }
  // 360 is the same point of the wheel as 0. Larger hues land in sector 6 or above and give black.
  if (H == 360) H = 0;
  const int32_t f = H % 60, sector = H / 60, vs = V * S;
  const uint8_t p = uint8_t(V - vs / 255);
  // 15300 is 255 * 60, the full saturation times the width of a sector. For H = 30, S = 255, V =
  // 200, vs is 51000, p is 0 and t is 200 - 51000 * 30 / 15300 = 100, so the colour is (200, 100,
  // 0).
  const uint8_t q = uint8_t(V - (vs * f) / 15300);
  const uint8_t t = uint8_t(V - (vs * (60 - f)) / 15300);
  switch (sector) {
    case 0: R = V, G = t, B = p; break;
    case 1: R = q, G = V, B = p; break;
    case 2: R = p, G = V, B = t; break;
    case 3: R = p, G = q, B = V; break;
    case 4: R = t, G = p, B = V; break;
    case 5: R = V, G = p, B = q; break;
    default: R = G = B = 0;
  }
}

void TRastManager::Regular_HSV(uint16_t& h, uint8_t, uint8_t) {
  // 360 becomes 359 here, whereas ColorHSV2RGB takes it as 0.
  if (h >= 360) h = 359;
}

// ---- HSL (doubles) ----

void TRastManager::ColorRGBtoHSL(uint8_t R, uint8_t G, uint8_t B, double& H, double& S, double& L) {
  const double r = R / 255.0, g = G / 255.0, b = B / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  L = (mx + mn) / 2;
  // Greys leave here, before the divisions by the spread d. The three results lie between 0 and 1.
  if (mx == mn) {
    H = S = 0;
    return;
  }
  const double d = mx - mn;
  S = L < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
  if (mx == r)
    H = (g - b) / d;
  else if (mx == g)
    H = (b - r) / d + 2;
  else
    H = (r - g) / d + 4;
  H /= 6;
  // Hues just below red are negative and wrap: (255, 0, 255) gives -1 / 6, stored as about 0.833.
  if (H < 0) H += 1;
}

namespace {
uint8_t HslChannel(double p, double q, double t) {
  // One wrap is enough for a hue between 0 and 1, as the callers shift it by a third at most. The
  // channel then rises from p to q, holds q up to a half, falls until two thirds and stays at p.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  double v;
  if (6 * t < 1)
    v = p + (q - p) * 6 * t;
  else if (2 * t < 1)
    v = q;
  else if (3 * t < 2)
    v = p + (q - p) * (2.0 / 3 - t) * 6;
  else
    v = p;
  return static_cast<uint8_t>(std::clamp(RoundToInt32(v * 255), 0, 255));
}
}  // namespace

void TRastManager::ColorHSLtoRGB(double H, double S, double L, uint8_t& R, uint8_t& G, uint8_t& B) {
  if (S == 0) {
    R = G = B = static_cast<uint8_t>(std::clamp(RoundToInt32(L * 255), 0, 255));
    return;
  }
  // Both forms agree at L = 0.5, and p lies as far below L as q lies above it. Pure red, with H =
  // 0, S = 1, L = 0.5, has q = 1 and p = 0.
  const double q = L <= 0.5 ? L * (1 + S) : L + S - L * S;
  const double p = 2 * L - q;
  R = HslChannel(p, q, H + 1.0 / 3);
  G = HslChannel(p, q, H);
  B = HslChannel(p, q, H - 1.0 / 3);
}

void TRastManager::ColorRGBtoHSLRange(uint8_t R, uint8_t G, uint8_t B, int32_t& H, int32_t& S, int32_t& L,
                                      int32_t HSLRange) {
  double h, s, l;
  ColorRGBtoHSL(R, G, B, h, s, l);
  // Hue ends at HSLRange - 1, the other two at HSLRange. With a range of 240, pure green gives 80,
  // 240 and 120. Rounding loses a little: ColorHSLRangeToRGB turns these back into (0, 255, 2).
  H = RoundToInt32((HSLRange - 1) * h);
  S = RoundToInt32(HSLRange * s);
  L = RoundToInt32(HSLRange * l);
}

void TRastManager::ColorHSLRangeToRGB(double H, double S, double L, uint8_t& R, uint8_t& G, uint8_t& B,
                                      int32_t HSLRange) {
  // A range of 1 or less has no hue steps (and no saturation or lightness for 0): take them as 0.
  const double h = HSLRange > 1 ? H / (HSLRange - 1) : 0.0;
  const double s = HSLRange > 0 ? S / HSLRange : 0.0;
  const double l = HSLRange > 0 ? L / HSLRange : 0.0;
  ColorHSLtoRGB(h, s, l, R, G, B);
}

// ---- CMYK, luma, web-safe ----

void TRastManager::ColorRGB2CMYK(uint8_t r, uint8_t g, uint8_t b, uint8_t& c, uint8_t& m, uint8_t& y, uint8_t& k) {
  c = 255 - r, m = 255 - g, y = 255 - b;
  // The part common to the three inks moves into k: (200, 100, 50) gives 55, 155, 205, then 0,
  // 100, 150 with k = 55.
  k = std::min({c, m, y});
  if (k > 0) c -= k, m -= k, y -= k;
}

void TRastManager::ColorCMYK2RGB(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b) {
  // The sum is an int, so inks adding up to more than 255 give 0 instead of wrapping.
  auto ch = [&](int v) { return static_cast<uint8_t>(v + k > 254 ? 0 : 255 - (v + k)); };
  r = ch(c), g = ch(m), b = ch(y);
}

void TRastManager::ColorCMYKCorrect(uint8_t& c, uint8_t& m, uint8_t& y, uint8_t& k) {
  int a = std::min({c, m, y});
  // Limits the moved part so that k ends at 255 at most: 100, 80, 60 with k = 220 moves 35, not
  // 60, and gives 65, 45, 25, 255.
  if (a + k > 255) a = 255 - k;
  c = uint8_t(c - a), m = uint8_t(m - a), y = uint8_t(y - a), k = uint8_t(k + a);
}

uint8_t TRastManager::ColorDensity(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint8_t>(std::min(RoundToInt32(0.299 * r + 0.587 * g + 0.114 * b), 255));
}

void TRastManager::ColorRGBtoWebColorId(uint8_t R, uint8_t G, uint8_t B, uint8_t& aId) {
  // Six levels per channel give ids 0 to 215: (255, 102, 51) is 36 + 12 + 5 = 53. Values between
  // levels round down.
  aId = uint8_t((B / 51) * 36 + (G / 51) * 6 + R / 51);
}

void TRastManager::ColoreWebColorIdToRGB(uint8_t aID, uint8_t& r, uint8_t& g, uint8_t& b) {
  // Ids above 215 are read as 215, which is white.
  const int id = std::min<int>(aID, 215);
  b = uint8_t((id / 36) * 51), g = uint8_t(((id % 36) / 6) * 51), r = uint8_t((id % 6) * 51);
}

void TRastManager::ColorRGb_WebSafeRGB(uint8_t& r, uint8_t& g, uint8_t& b) {
  // Steps are 48 wide here but 51 wide in ColorRGBtoWebColorId, so a channel of 50 becomes 51 here
  // and level 0 there.
  auto safe = [](uint8_t v) { return uint8_t(std::min(v / 48, 5) * 51); };
  r = safe(r), g = safe(g), b = safe(b);
}

// ---- Brighten, darken, invert ----

void TRastManager::ColorBrighten(uint8_t aR, uint8_t aG, uint8_t aB, uint8_t incValue, uint8_t& nR, uint8_t& nG,
                                 uint8_t& nB) {
  // Channels are capped one by one, so the hue can shift: (250, 100, 0) plus 20 gives (255, 120,
  // 20).
  nR = uint8_t(std::min(aR + incValue, 255)), nG = uint8_t(std::min(aG + incValue, 255)),
  nB = uint8_t(std::min(aB + incValue, 255));
}

void TRastManager::ColorDarken(uint8_t aR, uint8_t aG, uint8_t aB, uint8_t decValue, uint8_t& nR, uint8_t& nG,
                               uint8_t& nB) {
  nR = uint8_t(std::max(aR - decValue, 0)), nG = uint8_t(std::max(aG - decValue, 0)),
  nB = uint8_t(std::max(aB - decValue, 0));
}

void TRastManager::ColorBirghten_TColor(TColor aColor, uint8_t incValue, TColor& nColor) {
  uint8_t r, g, b;
  // The colour is split first, because adding to the packed number would carry from one channel
  // into the next.
  ColorBrighten(GetRValue(aColor), GetGValue(aColor), GetBValue(aColor), incValue, r, g, b);
  nColor = r + g * 256 + b * 65536;
}

void TRastManager::ColorDarken_TColor(TColor aColor, uint8_t decValue, TColor& nColor) {
  uint8_t r, g, b;
  ColorDarken(GetRValue(aColor), GetGValue(aColor), GetBValue(aColor), decValue, r, g, b);
  nColor = r + g * 256 + b * 65536;
}

void TRastManager::ColorInvert(TColor aColor, TColor& nColor) {
  // The top byte is dropped, so inverting twice gives back the low 24 bits.
  nColor = (255 - GetRValue(aColor)) + (255 - GetGValue(aColor)) * 256 + (255 - GetBValue(aColor)) * 65536;
}
