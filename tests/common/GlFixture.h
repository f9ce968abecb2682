#pragma once
// The fixture of every GL test: a surfaceless EGL display (no DISPLAY needed), a small pbuffer with a
// desktop GL context current on it, pixel probes with a tolerance and a GL error check. Render tests
// draw and probe chosen pixels, never whole pictures (software renderers differ in the last bit).
// A failed probe saves the picture as a PPM file outside the test sandbox and prints its path.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/EglContext.h"

struct TRgba8 {
  uint8_t R, G, B, A;
};

// The pixels of the current read buffer, bottom row first, 4 bytes per pixel (RGBA).
std::vector<uint8_t> ReadRgbaPixels(int32_t aWidth, int32_t aHeight);
// Writes RGBA pixels (bottom row first) as a binary PPM; returns the file name, "" on failure.
std::string SavePicture(const std::vector<uint8_t>& aRgba, int32_t aWidth, int32_t aHeight, const std::string& aName);

class TGlFixture : public testing::Test {
 public:
  static constexpr int32_t kWidth = 64;
  static constexpr int32_t kHeight = 64;

 protected:
  void SetUp() override;
  void TearDown() override;

  // The fixture's display, context and pbuffer ("the main context" of a test).
  TEglDisplay Display() const { return FDisplay; }
  TEglContext Context() const { return FContext; }
  TEglSurface Surface() const { return FSurface; }
  // Makes the fixture's context current on its pbuffer again.
  void MakeCurrent();

  // The pixel at (x, y) of the current read buffer, origin bottom left.
  TRgba8 Pixel(int32_t x, int32_t y) const;
  // Whether the pixel is within aTolerance (per channel, 0..255) of (r, g, b); alpha is not compared.
  // On failure the whole aWidth x aHeight picture is saved and its path is in the message.
  testing::AssertionResult PixelNear(int32_t x, int32_t y, int r, int g, int b, int aTolerance = 2,
                                     int32_t aWidth = kWidth, int32_t aHeight = kHeight) const;
  // Success when GL has recorded no error; the errors are taken off either way.
  testing::AssertionResult NoGlError() const;
  // The number of pixels in the aWidth x aHeight picture within aTolerance of (r, g, b).
  int32_t CountPixelsNear(int r, int g, int b, int aTolerance = 2, int32_t aWidth = kWidth,
                          int32_t aHeight = kHeight) const;

 private:
  TEglDisplay FDisplay = nullptr;
  TEglContext FContext = nullptr;
  TEglSurface FSurface = nullptr;
};
