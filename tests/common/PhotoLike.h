#pragma once
// A photo-like 24-bit picture for the import's timings and progress: a bright oval on a darker,
// shaded ground, so that the relief has both slopes and flats.
#include <algorithm>
#include <cstdint>

#include "platform/Bitmap.h"

inline void PaintPhoto(TBitmap& aBmp, int32_t aWidth, int32_t aHeight) {
  aBmp.SetPixelFormat(pf24bit);
  aBmp.SetSize(aWidth, aHeight);
  for (int32_t y = 0; y < aHeight; ++y) {
    uint8_t* p = aBmp.ScanLine(y);
    for (int32_t x = 0; x < aWidth; ++x, p += 3) {
      const double dx = (x - aWidth / 2.0) / (aWidth * 0.3), dy = (y - aHeight / 2.0) / (aHeight * 0.3);
      const int v = dx * dx + dy * dy < 1 ? 250 - x * 60 / aWidth : 40 + y * 60 / aHeight;
      p[0] = static_cast<uint8_t>(v / 2);
      p[1] = static_cast<uint8_t>(v);
      p[2] = static_cast<uint8_t>(std::min(255, v + 20));
    }
  }
}
