// The painter's colour-picker pictures (HSV and RGB ramps, the hue-saturation disc, the RGB grid) and
// its canvas helpers (XOR rectangle, text, whole-bitmap draw).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Errors.h"
#include "platform/Rounding.h"
#include "raster/RastManage.h"
#include "raster/RastPaint.h"
#include "raster/RastQuery.h"

namespace {

// The common start of the pixel pictures: the background fill (low 24 bits of the colour) and the
// bitmap's rows, picture row 0 first, as byte pointers with the bytes per pixel; false, with the fill
// done, for a format other than 24 or 32 bits.
bool StartPicture(TBitmap* aBmp, TColor aBackground, std::vector<uint8_t*>& aRows, int32_t& aBpp) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp)) return false;
  RastPainter->FillTBitmap(aBmp, TColor(uint32_t(aBackground) & 0xFFFFFF));
  if (aBmp->Width() <= 0 || aBmp->Height() <= 0) return false;
  if (aBmp->PixelFormat() == pf24bit)
    aBpp = 3;
  else if (aBmp->PixelFormat() == pf32bit)
    aBpp = 4;
  else
    return false;
  // The caller may read aRows and aBpp only after true. The pointers go into the bitmap's own
  // memory, so a change of its size or format ends their use.
  aRows.resize(size_t(aBmp->Height()));
  for (int32_t y = 0; y < aBmp->Height(); ++y) aRows[y] = aBmp->ScanLine(y);
  return true;
}

// The fourth byte of a 32-bit pixel is not written and keeps what the fill left there.
void PutBGR(uint8_t* p, uint8_t r, uint8_t g, uint8_t b) { p[0] = b, p[1] = g, p[2] = r; }

}  // namespace

// aHSV picks which of hue, saturation and value follows the column; the other two stay as given.
// Columns past 255 keep the background.
bool TRastPainter::Paint_HSVGradient(TBitmap* aBmp, THSVMode aHSV, uint16_t aHue, uint8_t aSaturation, uint8_t aValue,
                                     TColor BackgroundColor) {
  std::vector<uint8_t*> rows;
  int32_t bpp = 0;
  if (!StartPicture(aBmp, BackgroundColor, rows, bpp)) return false;
  const int32_t xMax = std::min(aBmp->Width() - 1, 255);
  // One row of colours, then copied down: every row is the same.
  uint8_t* first = rows[0];
  for (int32_t x = 0; x <= xMax; ++x) {
    uint16_t h = aHue;
    uint8_t s = aSaturation, v = aValue;
    // Column 255 gives (91800 + 127) / 255 = 360, the full circle; column 128 gives 181, where
    // plain division would cut 180.7 to 180.
    if (aHSV == cHue)
      h = uint16_t((360 * x + 127) / 255);  // MulDiv: rounded to nearest
    else if (aHSV == cSaturation)
      s = uint8_t(x);
    else
      v = uint8_t(x);
    uint8_t r, g, b;
    RastManager->ColorHSV2RGB(h, s, v, r, g, b);
    PutBGR(first + x * bpp, r, g, b);
  }
  for (size_t y = 1; y < rows.size(); ++y)
    for (int32_t x = 0; x <= xMax; ++x) std::copy_n(first + x * bpp, 3, rows[y] + x * bpp);
  return true;
}

bool TRastPainter::Paint_RGBGradient(TBitmap* aBmp, double ratioR, double ratioG, double ratioB,
                                     TColor BackgroundColor) {
  std::vector<uint8_t*> rows;
  int32_t bpp = 0;
  if (!StartPicture(aBmp, BackgroundColor, rows, bpp)) return false;
  // The clamp precedes the cast because converting a double outside the range of uint8_t is
  // undefined: a ratio of 2 at column 128 yields 256 and is held at 255.
  auto channel = [](double v) { return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0)); };  // NaN -> 0
  const int32_t w = aBmp->Width();
  for (int32_t x = 0; x < w; ++x) {
    const double r = x * ratioR, g = x * ratioG, b = x * ratioB;
    // std::clamp hands NaN back unchanged, so it is caught before the cast. An infinite ratio
    // produces one at column 0, as 0 * infinity.
    const uint8_t cr = std::isnan(r) ? 0 : channel(r), cg = std::isnan(g) ? 0 : channel(g);
    const uint8_t cb = std::isnan(b) ? 0 : channel(b);
    for (uint8_t* row : rows) PutBGR(row + x * bpp, cr, cg, cb);
  }
  return true;
}

// Distance from the centre sets the saturation and the angle sets the hue, inside the top left
// square of side min(width, height). A ValueLevel out of range throws before the bitmap is
// touched.
bool TRastPainter::Paint_HueSaturationCircle(TBitmap* aBmp, int32_t ValueLevel, TColor BackgroundColor,
                                             int32_t borderSize) {
  if (ValueLevel < 0 || ValueLevel > 255) throw ERangeError();
  std::vector<uint8_t*> rows;
  int32_t bpp = 0;
  if (!StartPicture(aBmp, BackgroundColor, rows, bpp)) return false;
  const int32_t w = aBmp->Width(), h = aBmp->Height(), size = std::min(w, h);
  const int64_t R = int64_t(size / 2) - borderSize, c = size / 2;
  // R is a divisor below, so a border that uses up the radius, such as 10 in a square of 20, stops
  // here with the background already filled.
  if (R <= 0) return false;
  const int64_t R2 = R * R;
  for (int64_t k = borderSize; k <= int64_t(h) - 1 - borderSize; ++k) {
    const int64_t y = size - 1 - k;
    if (y < 0 || y >= h) continue;
    const int64_t dy = y - c;
    for (int64_t x = std::max<int64_t>(borderSize, 0); x <= int64_t(w) - 1 - borderSize; ++x) {
      const int64_t dx = x - c;
      if (dx * dx + dy * dy > R2) continue;
      const double d = std::sqrt(double(dx * dx + dy * dy));
      const int32_t s = RoundToInt32(d * 255 / double(R));
      // With dx first the angle counts from straight down, so the hue is 270 below the centre, 360
      // to the right, 450 - 360 = 90 above and 180 to the left. The sum never exceeds 450, so one
      // subtraction is enough.
      int32_t hue = RoundToInt32((std::atan2(double(dx), double(dy)) / std::numbers::pi + 1) * 180) + 90;
      if (hue > 360) hue -= 360;
      uint8_t r, g, b;
      RastManager->ColorHSV2RGB(uint16_t(hue), uint8_t(s), uint8_t(ValueLevel), r, g, b);
      PutBGR(rows[y] + x * bpp, r, g, b);
    }
  }
  return true;
}

void TRastPainter::Paint_RGBGrid(TBitmap* aBmp, int32_t aGridPxlW, bool) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aGridPxlW < 1) return;
  // 0x3D in one byte of each colour; by row the byte is (2, 0, 1), (0, 1, 2), (1, 2, 0).
  static constexpr int kByte[3][3] = {{2, 0, 1}, {0, 1, 2}, {1, 2, 0}};
  TCanvas& c = aBmp->Canvas();
  c.Pen.Width = 1, c.Pen.Style = psSolid, c.Pen.Color = clBlack;
  c.Brush.Style = bsSolid;
  const int64_t w = aBmp->Width(), h = aBmp->Height(), g = aGridPxlW;
  // No cell starts on the last row or column: with a width of 9 and cells of 4 they start at 0 and
  // 4, not at 8.
  for (int64_t y = 0, r = 0; y < h - 1; y += g, ++r)
    for (int64_t x = 0, k = 0; x < w - 1; x += g, ++k) {
      c.Brush.Color = TColor(0x3D << (8 * kByte[r % 3][k % 3]));
      c.Rectangle(int32_t(x), int32_t(y), int32_t(std::min<int64_t>(x + g, INT32_MAX)),
                  int32_t(std::min<int64_t>(y + g, INT32_MAX)));
    }
}

void TRastPainter::Paint_CanvasRect(TCanvas* aCanvas, const TRect& cnvMinMax, TColor aClr, const std::string& sText,
                                    float aThickness, uint8_t, bool blBeginEndScene) {
  if (!aCanvas) return;
  aCanvas->Pen.Width = RoundToInt32(double(aThickness));
  aCanvas->Pen.Mode = pmXor;
  aCanvas->Brush.Style = bsSolid;
  // XOR with the complement shows aClr on white: 0x0000FF gives a pen of 0xFFFF00, and 0xFFFFFF ^
  // 0xFFFF00 is 0x0000FF again. Drawing the same rectangle a second time restores its pixels.
  aCanvas->Pen.Color = aCanvas->Brush.Color = TColor(uint32_t(aClr) ^ 0xFFFFFF);
  aCanvas->Rectangle(cnvMinMax);
  if (sText.empty()) return;
  // Below the rectangle's lower left corner, outside the XOR area.
  const TPointF at{float(std::min(cnvMinMax.Left, cnvMinMax.Right)),
                   float(std::max(cnvMinMax.Top, cnvMinMax.Bottom)) + float(aCanvas->Pen.Width)};
  Paint_Text(aCanvas, at, sText, &aClr, blBeginEndScene);
}

void TRastPainter::Paint_Text(TCanvas* aCanvas, TPointF atXY, const std::string& sText, const TColor* pAtClr, bool) {
  if (!aCanvas) return;
  const TColor saved = aCanvas->Brush.Color;
  // The colour goes to the brush, so it lies behind the letters; the font stays as the caller set
  // it.
  if (pAtClr) aCanvas->Brush.Color = *pAtClr;
  try {
    aCanvas->TextOut(RoundToInt32(double(atXY.X)), RoundToInt32(double(atXY.Y)), sText);
  } catch (...) {
    if (pAtClr) aCanvas->Brush.Color = saved;
    throw;
  }
  if (pAtClr) aCanvas->Brush.Color = saved;
}

void TRastPainter::CanvasDraw(TCanvas* toCanvas, TBitmap* frBmp) {
  if (toCanvas && frBmp) toCanvas->Draw(0, 0, frBmp);
}
