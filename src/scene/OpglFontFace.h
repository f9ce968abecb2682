#pragma once
// Glyphs for the two OpenGL font services: the platform's font faces (platform/FontFace.h: faces found
// through fontconfig, 1-bit and grey glyph bitmaps from FreeType) and, for the 3D text, glyph outlines
// flattened to polygons in place of the system's outline glyph query.
#include <cstdint>
#include <vector>

#include "platform/FontFace.h"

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

// The font faces of the OpenGL fonts: the platform's faces with their outlines for the 3D text.
class TFontFace : public TFreeTypeFace {
 public:
  using TFreeTypeFace::TFreeTypeFace;

  // The outline of the code point, flattened so that no chord strays more than aTolerance em from
  // the curve.
  bool GetOutline(uint32_t aCode, double aTolerance, TOutlineGlyph& aGlyph);
};
