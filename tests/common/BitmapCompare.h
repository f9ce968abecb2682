#pragma once
// One bitmap against another: size, pixel format, every row's bytes, the colour table and the
// transparency settings.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Bitmap.h"

inline void ExpectSamePixels(const TBitmap& aGot, const TBitmap& aWant) {
  ASSERT_EQ(aGot.Width(), aWant.Width());
  ASSERT_EQ(aGot.Height(), aWant.Height());
  ASSERT_EQ(aGot.PixelFormat(), aWant.PixelFormat());
  ASSERT_EQ(aGot.RowBytes(), aWant.RowBytes());
  for (int32_t y = 0; y < aWant.Height(); ++y)
    ASSERT_EQ(std::memcmp(aGot.ScanLine(y), aWant.ScanLine(y), size_t(aWant.RowBytes())), 0) << "row " << y;
  ASSERT_EQ(aGot.ColorTableCount(), aWant.ColorTableCount());
  std::vector<RGBQUAD> got(size_t(aGot.ColorTableCount())), want(got.size());
  aGot.GetColorTable(0, uint32_t(got.size()), got.data());
  aWant.GetColorTable(0, uint32_t(want.size()), want.data());
  if (!want.empty()) {
    EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(RGBQUAD)), 0);
  }
  EXPECT_EQ(aGot.Transparent, aWant.Transparent);
  EXPECT_EQ(aGot.TransparentColor(), aWant.TransparentColor());
}
