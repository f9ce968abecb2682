#pragma once
// What the raster and raster file tests share: random pictures and image-operation parameters as numbers.
#include <cstring>
#include <random>
#include <type_traits>
#include <variant>

#include "platform/Bitmap.h"
#include "raster/RastTypeDefine.h"

// aBmp becomes a w x h picture of aFormat with random pixels (palette indices too); the row padding and
// the bits beyond the last 1-bit pixel are 0, as in files.
inline void RandomPixels(TBitmap& aBmp, TPixelFormat aFormat, int w, int h, uint32_t aSeed) {
  aBmp.SetPixelFormat(aFormat);
  aBmp.SetSize(w, h);
  std::mt19937 rng(aSeed);
  const int used = (w * aBmp.BitsPerPixel() + 7) / 8;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = aBmp.ScanLine(y);
    for (int i = 0; i < used; ++i) row[i] = uint8_t(rng());
    std::memset(row + used, 0, size_t(aBmp.RowBytes() - used));
    if (aBmp.BitsPerPixel() == 1 && w % 8) row[w / 8] &= uint8_t(0xFF << (8 - w % 8));
  }
}

// A parameter as the number it holds; empty parameters and filter boxes as 0.
inline long ParamNumber(const TImageProcessVar& v) {
  return std::visit(
      [](const auto& x) -> long {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, TRasFilterBox>)
          return 0;
        else
          return long(x);
      },
      v);
}
