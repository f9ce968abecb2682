#pragma once
// Pictures painted pixel by pixel, and their pixels read back as colours whatever the format.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "platform/Bitmap.h"

// A 24-bit picture whose pixel (x, y) is aPixel(x, y) as (r, g, b).
template <class F>
void Paint24(TBitmap& aBmp, int32_t aWidth, int32_t aHeight, F aPixel) {
  aBmp.SetPixelFormat(pf24bit);
  aBmp.SetSize(aWidth, aHeight);
  for (int32_t y = 0; y < aHeight; ++y) {
    uint8_t* row = aBmp.ScanLine(y);
    for (int32_t x = 0; x < aWidth; ++x) {
      const TColor c = aPixel(x, y);
      row[3 * x] = GetBValue(c);
      row[3 * x + 1] = GetGValue(c);
      row[3 * x + 2] = GetRValue(c);
    }
  }
}

// Colourful, with every grey level along the diagonal mix.
inline void Colourful(TBitmap& aBmp, int32_t aWidth, int32_t aHeight) {
  Paint24(aBmp, aWidth, aHeight, [&](int32_t x, int32_t y) {
    return RGB(uint8_t(x * 255 / (aWidth - 1)), uint8_t(y * 255 / (aHeight - 1)), uint8_t((x * 7 + y * 13) % 256));
  });
}

inline std::vector<RGBQUAD> Row(const TBitmap& aBmp, int32_t y) {
  std::vector<RGBQUAD> table(static_cast<size_t>(aBmp.ColorTableCount()));
  if (!table.empty()) aBmp.GetColorTable(0, static_cast<uint32_t>(table.size()), table.data());
  std::vector<RGBQUAD> out(static_cast<size_t>(aBmp.Width()));
  rvpixel::DecodeRow(aBmp.PixelFormat(), aBmp.ScanLine(y), aBmp.Width(), table.data(),
                     static_cast<int32_t>(table.size()), out.data());
  return out;
}

inline uint32_t Key(const RGBQUAD& q) { return q.rgbRed << 16 | q.rgbGreen << 8 | q.rgbBlue; }

inline std::set<uint32_t> Colours(const TBitmap& aBmp) {
  std::set<uint32_t> colours;
  for (int32_t y = 0; y < aBmp.Height(); ++y)
    for (const RGBQUAD& q : Row(aBmp, y)) colours.insert(Key(q));
  return colours;
}

inline TColor At(const TBitmap& aBmp, int32_t x, int32_t y) {
  const RGBQUAD q = Row(aBmp, y)[static_cast<size_t>(x)];
  return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Same size, format and pixels (as colours, so two tables that say the same compare equal).
inline void ExpectSameBitmap(const TBitmap& a, const TBitmap& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  EXPECT_EQ(a.PixelFormat(), b.PixelFormat());
  for (int32_t y = 0; y < a.Height(); ++y) {
    const std::vector<RGBQUAD> rowA = Row(a, y), rowB = Row(b, y);  // a row decoded once, not per pixel
    for (size_t x = 0; x < rowA.size(); ++x) ASSERT_EQ(Key(rowA[x]), Key(rowB[x])) << "at " << x << ", " << y;
  }
}
