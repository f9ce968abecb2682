#pragma once
// Glyphs for the two OpenGL font services, in place of the system's font mapper and glyph queries:
// a face name is resolved through fontconfig to an installed scalable font ("Arial" to Liberation Sans,
// the Big5 face "新細明體" to AR PL UMing TW, anything else as fontconfig matches it, DejaVu Sans when
// the wanted family is missing), and FreeType renders its glyphs as 1-bit or grey bitmaps or hands out
// their outlines flattened to polygons. A code that the font lacks gives the font's missing-glyph
// shape, as the system's glyph functions do.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

struct TOutlinePoint {
  double X;
  double Y;
};

// An outline in em units (y up), each contour a closed polygon without its closing point repeated.
// FillOnRight: the filled area lies right of each contour's direction (TrueType order), else left.
struct TOutlineGlyph {
  std::vector<std::vector<TOutlinePoint>> Contours;
  bool FillOnRight = true;
  float BlackBoxX = 0;
  float BlackBoxY = 0;
  float OriginX = 0;  // left edge of the black box
  float OriginY = 0;  // top edge of the black box
  float AdvanceX = 0;
  float AdvanceY = 0;
};

class TFontFace {
 public:
  // Opens the font that the face name resolves to, in the weight and slant asked for (a face without a
  // bold cut is emboldened). Never throws; Valid() tells whether a font was found.
  TFontFace(const std::string& aFaceName, bool aBold, bool aItalic);
  ~TFontFace();
  TFontFace(const TFontFace&) = delete;
  TFontFace& operator=(const TFontFace&) = delete;

  bool Valid() const;
  // The family of the font opened ("" when none).
  std::string FamilyName() const;
  // The em height in pixels of the bitmap forms (clamped to 1..512); false when the font refuses it.
  bool SetPixelSize(int32_t aPixels);
  // Baseline distance from the top of a character cell, in pixels at the current size.
  int32_t Ascender() const;
  // The glyph of the Unicode code point as a 1-bit (aMono) or grey bitmap at the current size.
  bool RenderGlyph(uint32_t aCode, bool aMono, TRasterGlyph& aGlyph);
  // The outline of the code point, flattened so that no chord strays more than aTolerance em from
  // the curve.
  bool GetOutline(uint32_t aCode, double aTolerance, TOutlineGlyph& aGlyph);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
};
