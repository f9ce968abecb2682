#pragma once
// Checking a canvas painter by replay: the painter draws on one bitmap, the primitives it should call
// are drawn on a twin bitmap with the same starting canvas settings, and the two must agree byte for
// byte; the canvas settings afterwards are compared too.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/Bitmap.h"

// A white 24-bit picture whose canvas starts from settings no painter uses, so a forgotten restore shows.
inline void ReplayBlank(TBitmap& b, int w, int h) {
  b.SetPixelFormat(pf24bit);
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y) std::memset(b.ScanLine(y), 0xFF, size_t(w) * 3);
  TCanvas& c = b.Canvas();
  c.Pen.Color = RGB(1, 2, 3);
  c.Pen.Width = 1;
  c.Pen.Mode = pmCopy;
  c.Brush.Color = RGB(4, 5, 6);
  c.Brush.Style = bsSolid;
  c.Font.Color = RGB(7, 8, 9);
}

inline bool SamePixels(TBitmap& a, TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(a.Width()) * 3) != 0) return false;
  return true;
}

inline bool SameSettings(const TCanvas& a, const TCanvas& b) {
  return a.Pen.Color == b.Pen.Color && a.Pen.Width == b.Pen.Width && a.Pen.Mode == b.Pen.Mode &&
         a.Pen.Style == b.Pen.Style && a.Brush.Color == b.Brush.Color && a.Brush.Style == b.Brush.Style &&
         a.Font == b.Font;
}

// aPaint on one blank picture, aExpected on another; aExpected leaves the settings the painter should
// leave. Returns whether anything was drawn at all.
inline bool ExpectReplay(const std::function<void(TCanvas&)>& aPaint, const std::function<void(TCanvas&)>& aExpected,
                         int w = 80, int h = 60) {
  TBitmap got, want, blank;
  ReplayBlank(got, w, h);
  ReplayBlank(want, w, h);
  ReplayBlank(blank, w, h);
  aPaint(got.Canvas());
  aExpected(want.Canvas());
  EXPECT_TRUE(SamePixels(got, want)) << "pixels differ from the expected primitives";
  EXPECT_TRUE(SameSettings(got.Canvas(), want.Canvas())) << "canvas settings differ afterwards";
  return !SamePixels(got, blank);
}
