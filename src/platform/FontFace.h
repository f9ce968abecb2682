#pragma once
// Fonts in place of the system's font mapper and glyph queries. A face name resolves through fontconfig
// to an installed scalable font ("Arial" to Liberation Sans, "MS Sans Serif" and "Tahoma" to DejaVu
// Sans, the Big5 face "新細明體" to AR PL UMing TW, anything else as fontconfig matches it, DejaVu Sans
// when the wanted family is missing), and FreeType renders its glyphs. A face without a bold cut is
// emboldened and one without an italic cut sheared, as the system does. A code that the font lacks gives
// the font's missing-glyph shape. FreeType's own types stay in FontFace.cpp.
//
// A face is not thread-safe: each thread draws with faces of its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/EnumSet.h"

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TEnumSet<TFontStyle>;

// A rendered glyph: rows top row first. Mono rows hold one bit per pixel, most significant bit first,
// (Width + 7) / 8 bytes per row; grey rows one coverage byte (0..255) per pixel, Width bytes per row.
// Left and Top place the bitmap's top-left corner relative to the pen on the baseline (Top upward);
// Advance is the pen's move in whole pixels.
struct TRasterGlyph {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Advance = 0;
  int32_t RowBytes = 0;
  std::vector<uint8_t> Rows;
};

// Vertical metrics in whole pixels at the current size. The cell reaches Ascent above and Descent below
// the baseline; the underline's top lies UnderlinePosition below the baseline, the strike-out's top
// StrikeOutPosition above it.
struct TFontLineMetrics {
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t UnderlinePosition = 0;
  int32_t UnderlineThickness = 1;
  int32_t StrikeOutPosition = 0;
  int32_t StrikeOutThickness = 1;
};

struct FT_FaceRec_;

class TFreeTypeFace {
 public:
  // Opens the font that the face name resolves to, in the weight and slant asked for. Never throws;
  // Valid() tells whether a font was found.
  TFreeTypeFace(const std::string& aFaceName, bool aBold, bool aItalic);
  ~TFreeTypeFace();
  TFreeTypeFace(const TFreeTypeFace&) = delete;
  TFreeTypeFace& operator=(const TFreeTypeFace&) = delete;

  bool Valid() const;
  // The family of the font opened ("" when none).
  std::string FamilyName() const;
  // The em height in whole pixels (clamped to 1..512); false when the font refuses it.
  bool SetPixelSize(int32_t aPixels);
  // The em height in pixels, fractions allowed (clamped to 1..2048).
  bool SetEmPixels(double aPixels);
  // The em height whose cell (ascent plus descent) is aCellPixels high; aCellPixels for no font.
  double EmPixelsForCellHeight(int32_t aCellPixels) const;
  // Baseline distance from the top of a character cell, in pixels at the current size.
  int32_t Ascender() const;
  TFontLineMetrics LineMetrics() const;
  // The pen's move after the code point, in whole pixels at the current size (hinted, as drawn).
  int32_t Advance(uint32_t aCode);
  // The glyph of the Unicode code point as a 1-bit (aMono) or grey bitmap at the current size.
  bool RenderGlyph(uint32_t aCode, bool aMono, TRasterGlyph& aGlyph);
  // The grey glyph turned aDegrees counter-clockwise about its pen, the pen at (aPenX, aPenY) in pixels
  // with y downward. Left and Top place the bitmap relative to (floor(aPenX), floor(aPenY)), Top upward.
  // Advance is left 0: turned text steps its pen with Advance().
  bool RenderGlyphTurned(uint32_t aCode, double aDegrees, double aPenX, double aPenY, TRasterGlyph& aGlyph);

 protected:
  // FreeType-level access for font services that link FreeType themselves (nullptr without a font).
  FT_FaceRec_* NativeFace() const;
  // Loads the glyph with FreeType's load flags and shears it when the italic is synthesised.
  bool LoadGlyph(uint32_t aCode, int32_t aLoadFlags);
  // Bold was asked for but the font has no bold cut.
  bool SynthesisedBold() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
};
