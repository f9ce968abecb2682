#pragma once
// Shared by the canvas tests: the pixel formats as rows of a table, and blank bitmaps.
#include <string>

#include <gtest/gtest.h>

#include "platform/Bitmap.h"

namespace canvastest {

struct TFormatCase {
  const char* Name;
  TPixelFormat Format;
};

inline const TFormatCase kFormats[] = {{"pf1bit", pf1bit},   {"pf4bit", pf4bit},    {"pf8bit", pf8bit},
                                       {"pf15bit", pf15bit}, {"pf16bit", pf16bit},  {"pf24bit", pf24bit},
                                       {"pf32bit", pf32bit}, {"pfDevice", pfDevice}};

// A table row's name: its Name field.
template <class T>
std::string RowName(const testing::TestParamInfo<T>& aInfo) {
  return aInfo.param.Name;
}

// A bitmap of the format and size filled with one colour.
inline void Blank(TBitmap& aBmp, TPixelFormat aFormat, int32_t aWidth, int32_t aHeight, TColor aColor) {
  aBmp.SetPixelFormat(aFormat);
  aBmp.SetSize(aWidth, aHeight);
  aBmp.Canvas().Brush.Color = aColor;
  aBmp.Canvas().FillRect(Rect(0, 0, aWidth, aHeight));
}

}  // namespace canvastest
