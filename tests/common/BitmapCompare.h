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

// The same image: size, pixel format, every row's bytes and the colour table.
inline bool SameImage(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat() ||
      a.RowBytes() != b.RowBytes() || a.ColorTableCount() != b.ColorTableCount())
    return false;
  for (int32_t y = 0; y < a.Height() && a.Width() > 0; ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(a.RowBytes())) != 0) return false;
  std::vector<RGBQUAD> ta(size_t(a.ColorTableCount())), tb(ta.size());
  a.GetColorTable(0, uint32_t(ta.size()), ta.data());
  b.GetColorTable(0, uint32_t(tb.size()), tb.data());
  return ta.empty() || std::memcmp(ta.data(), tb.data(), ta.size() * sizeof(RGBQUAD)) == 0;
}

// A bitmap holds the pixels its size promises: one with both sides above 0 has its block, one
// without has none.
inline bool HoldsItsPixels(const TBitmap& aBmp) {
  return (aBmp.Width() > 0 && aBmp.Height() > 0) == (aBmp.Bits() != nullptr);
}
