// Text on the canvas: the font's face and metrics, text extents, and glyphs blended onto any pixel
// format, upright or turned by the font's orientation.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <type_traits>
#include <unordered_map>

#include "platform/Bitmap.h"
#include "platform/CanvasRaster.h"
#include "platform/FontFace.h"

using namespace rvcanvas;

namespace {

// a * b / c rounded to nearest, halves away from zero (c > 0), held to 32 bits.
int32_t MulDivRound(int32_t a, int32_t b, int32_t c) {
  const int64_t p = int64_t(a) * b;
  const int64_t q = (std::llabs(p) + c / 2) / c;
  return int32_t(std::clamp<int64_t>(p < 0 ? -q : q, INT32_MIN, INT32_MAX));
}

// UTF-8 to code points; a byte that starts no valid sequence stands for itself (Latin-1).
std::vector<uint32_t> CodePoints(std::string_view aText) {
  std::vector<uint32_t> out;
  out.reserve(aText.size());
  const auto* p = reinterpret_cast<const uint8_t*>(aText.data());
  const size_t n = aText.size();
  for (size_t i = 0; i < n;) {
    const uint8_t b = p[i];
    int32_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
    for (int32_t k = 1; k < len; ++k) {
      if (i + size_t(k) >= n || (p[i + size_t(k)] & 0xC0) != 0x80) {
        len = 0;
        break;
      }
      cp = (cp << 6) | (p[i + size_t(k)] & 0x3Fu);
    }
    // Overlong forms, surrogates and values beyond Unicode are not UTF-8 either.
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (len > 1 && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) len = 0;
    if (len == 0) {
      out.push_back(b);
      ++i;
    } else {
      out.push_back(cp);
      i += size_t(len);
    }
  }
  return out;
}

TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

// Blends a grey glyph in the font colour onto the surface, its bitmap's top-left pixel at (aLeft, aTop),
// inside aClip. Full coverage writes the colour itself; on 32-bit surfaces the fourth byte stays.
template <class Fmt>
void BlendGlyph(const TSurface& s, const TRasterGlyph& g, int64_t aLeft, int64_t aTop, const RGBQUAD& aColor,
                uint32_t aValue, const TRect& aClip) {
  constexpr uint32_t keep = std::is_same_v<Fmt, TFmt32> ? 0xFF000000u : 0u;
  const int64_t j0 = std::max<int64_t>(0, aClip.Top - aTop), j1 = std::min<int64_t>(g.Height, aClip.Bottom - aTop);
  const int64_t i0 = std::max<int64_t>(0, aClip.Left - aLeft), i1 = std::min<int64_t>(g.Width, aClip.Right - aLeft);
  for (int64_t j = j0; j < j1; ++j) {
    uint8_t* row = s.Row(int32_t(aTop + j));
    const uint8_t* cov = g.Rows.data() + size_t(j) * size_t(g.RowBytes);
    for (int64_t i = i0; i < i1; ++i) {
      const uint32_t c = cov[i];
      if (c == 0) continue;
      const int32_t x = int32_t(aLeft + i);
      const uint32_t old = Fmt::Get(row, x);
      uint32_t v = aValue;
      if (c < 255) {
        const RGBQUAD d = Fmt::ToQuad(s, old);
        const auto mix = [c](uint32_t f, uint32_t b) { return uint8_t((f * c + b * (255 - c) + 127) / 255); };
        const RGBQUAD q{mix(aColor.rgbBlue, d.rgbBlue), mix(aColor.rgbGreen, d.rgbGreen), mix(aColor.rgbRed, d.rgbRed),
                        0};
        v = Fmt::FromQuad(s, q);
      }
      Fmt::Put(row, x, (v & ~keep) | (old & keep));
    }
  }
}

}  // namespace

struct TCanvas::TFontCache {
  std::string Name;
  bool Bold = false;
  bool Italic = false;
  int32_t Height = 0;
  bool Sized = false;
  std::unique_ptr<TFreeTypeFace> Face;
  TFontLineMetrics Metrics;
  std::unordered_map<uint32_t, int32_t> Advances;

  int32_t Advance(uint32_t aCode) {
    const auto it = Advances.find(aCode);
    if (it != Advances.end()) return it->second;
    const int32_t a = Face->Advance(aCode);
    Advances.emplace(aCode, a);
    return a;
  }
};

TCanvas::TCanvas(TBitmap& aOwner) : FOwner(aOwner) {}

TCanvas::~TCanvas() = default;

int32_t TFont::Size() const { return -MulDivRound(FHeight, 72, PixelsPerInch); }

void TFont::SetSize(int32_t aSize) { FHeight = -MulDivRound(aSize, PixelsPerInch, 72); }

TCanvas::TFontCache& TCanvas::FontFor() {
  const bool bold = Font.Style.Contains(fsBold), italic = Font.Style.Contains(fsItalic);
  if (!FFont || FFont->Name != Font.Name || FFont->Bold != bold || FFont->Italic != italic) {
    FFont = std::make_unique<TFontCache>();
    FFont->Name = Font.Name;
    FFont->Bold = bold;
    FFont->Italic = italic;
    FFont->Face = std::make_unique<TFreeTypeFace>(Font.Name, bold, italic);
  }
  if (!FFont->Sized || FFont->Height != Font.Height()) {
    const int32_t h = Font.Height();
    // A negative height is the em; a positive one the cell; 0 the default 8 points.
    const double em = h < 0 ? -double(h) : h > 0 ? FFont->Face->EmPixelsForCellHeight(h) : 11.0;
    FFont->Face->SetEmPixels(em);
    FFont->Metrics = FFont->Face->LineMetrics();
    FFont->Advances.clear();
    FFont->Height = h;
    FFont->Sized = true;
  }
  return *FFont;
}

TSize TCanvas::TextExtent(std::string_view aText) {
  TFontCache& font = FontFor();
  int64_t width = 0;
  if (font.Face->Valid())
    for (uint32_t code : CodePoints(aText)) width += font.Advance(code);
  return TSize{int32_t(std::min<int64_t>(width, INT32_MAX)), font.Metrics.Ascent + font.Metrics.Descent};
}

void TCanvas::TextOut(int32_t x, int32_t y, std::string_view aText) {
  DrawText(x, y, aText, ClipRect(), Brush.Style == bsSolid);
  PenPos = TPoint{int32_t(std::clamp<int64_t>(int64_t(x) + TextWidth(aText), INT32_MIN, INT32_MAX)), y};
}

void TCanvas::TextRect(const TRect& aRect, int32_t x, int32_t y, std::string_view aText) {
  const TRect clip = Intersect(aRect, ClipRect());
  if (Brush.Style == bsSolid) FillRect(clip);
  DrawText(x, y, aText, clip, false);
}

void TCanvas::DrawText(int32_t x, int32_t y, std::string_view aText, const TRect& aClip, bool aOpaque) {
  const TSurface s = SurfaceOf(FOwner);
  const TRect clip = Intersect(aClip, ClipRect());
  if (s.Empty() || aText.empty() || clip.Left >= clip.Right || clip.Top >= clip.Bottom) return;
  TFontCache& font = FontFor();
  if (!font.Face->Valid()) return;
  const std::vector<uint32_t> codes = CodePoints(aText);
  std::vector<int64_t> pens(codes.size() + 1, 0);
  for (size_t i = 0; i < codes.size(); ++i) pens[i + 1] = pens[i] + font.Advance(codes[i]);
  const double width = double(pens.back());
  const TFontLineMetrics& m = font.Metrics;
  const double height = double(m.Ascent) + m.Descent;

  // Text space: u along the baseline, v down the cell, (0, 0) at (x, y); turned counter-clockwise.
  const bool upright = Font.Orientation % 3600 == 0;
  const double degrees = upright ? 0.0 : Font.Orientation / 10.0;
  double cs = std::cos(degrees * std::numbers::pi / 180), sn = std::sin(degrees * std::numbers::pi / 180);
  if (Font.Orientation % 900 == 0) {
    // Quarter turns exactly: a cell edge a hair off a pixel boundary would shift it by a pixel.
    static constexpr double kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
    const int32_t quarter = ((Font.Orientation / 900) % 4 + 4) % 4;
    cs = kCos[quarter];
    sn = kSin[quarter];
  }
  const auto toX = [&](double u, double v) { return x + u * cs + v * sn; };
  const auto toY = [&](double u, double v) { return y - u * sn + v * cs; };
  // A band of the cell (the background, an underline) in a colour.
  const auto band = [&](double v0, double v1, uint32_t aValue) {
    TSpanRows spans(clip);
    if (upright) {
      for (int64_t row = int64_t(y) + int64_t(v0); row < int64_t(y) + int64_t(v1); ++row)
        spans.Add(row, x, int64_t(x) + int64_t(width));
    } else {
      const double corners[8] = {toX(0, v0),     toY(0, v0),     toX(width, v0), toY(width, v0),
                                 toX(width, v1), toY(width, v1), toX(0, v1),     toY(0, v1)};
      PolygonSpansF(corners, 4, spans);
    }
    PaintSpans(s, spans, MakePixelOp(s, pmCopy, aValue));
  };

  if (aOpaque) band(0, height, ColorValue(s, Brush.Color));
  const TColor rgb = ColorToRGB(Font.Color);
  const RGBQUAD colour{GetBValue(rgb), GetGValue(rgb), GetRValue(rgb), 0};
  const uint32_t value = ColorValue(s, Font.Color);
  WithFormat(s.Format, [&](auto f) {
    using Fmt = decltype(f);
    TRasterGlyph g;
    for (size_t i = 0; i < codes.size(); ++i) {
      // The glyph's pen: on the baseline, Ascent below the top of the cell.
      const double penX = toX(double(pens[i]), m.Ascent), penY = toY(double(pens[i]), m.Ascent);
      if (upright) {
        if (!font.Face->RenderGlyph(codes[i], false, g)) continue;
      } else if (!font.Face->RenderGlyphTurned(codes[i], degrees, penX, penY, g)) {
        continue;
      }
      const int64_t left = int64_t(std::floor(penX)) + g.Left, top = int64_t(std::floor(penY)) - g.Top;
      BlendGlyph<Fmt>(s, g, left, top, colour, value, clip);
    }
  });
  if (Font.Style.Contains(fsUnderline)) {
    const double v = double(m.Ascent) + m.UnderlinePosition;
    band(v, v + m.UnderlineThickness, value);
  }
  if (Font.Style.Contains(fsStrikeOut)) {
    const double v = double(m.Ascent) - m.StrikeOutPosition;
    band(v, v + m.StrikeOutThickness, value);
  }
}
