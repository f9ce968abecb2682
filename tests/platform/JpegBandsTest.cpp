// Large JPEG saves are compressed in bands side by side and joined at restart markers: the joined
// file must decode to exactly the pixels of the picture compressed in one go.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/PictureSupport.h"

namespace {

// A picture with detail everywhere, so that every band has real entropy-coded data.
void Noisy(TBitmap& bmp, int32_t aWidth, int32_t aHeight) {
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(aWidth, aHeight);
  uint32_t seed = 12345;
  for (int32_t y = 0; y < aHeight; ++y) {
    uint8_t* row = bmp.ScanLine(y);
    for (int32_t x = 0; x < aWidth * 3; ++x) {
      seed = seed * 1664525u + 1013904223u;
      row[x] = uint8_t((x * 7 + y * 3) / 5 + (seed >> 28));
    }
  }
}

std::vector<uint8_t> Pixels(const std::vector<uint8_t>& aJpeg) {
  TBitmap bmp;
  rvpicture::DecodeJpeg(aJpeg.data(), aJpeg.size(), bmp);
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < bmp.Height(); ++y)
    out.insert(out.end(), bmp.ScanLine(y), bmp.ScanLine(y) + size_t(bmp.Width()) * 3);
  return out;
}

int Markers(const std::vector<uint8_t>& aJpeg, uint8_t aFrom, uint8_t aTo) {
  int n = 0;
  for (size_t i = 0; i + 1 < aJpeg.size(); ++i) n += aJpeg[i] == 0xFF && aJpeg[i + 1] >= aFrom && aJpeg[i + 1] <= aTo;
  return n;
}

struct TBandCase {
  int32_t Width, Height;
  uint32_t BandRows;
  int Restarts;  // markers between the bands
};

class JpegBands : public testing::TestWithParam<TBandCase> {};

TEST_P(JpegBands, DecodeToThePixelsOfOnePass) {
  const TBandCase& c = GetParam();
  TBitmap bmp;
  Noisy(bmp, c.Width, c.Height);
  const std::vector<uint8_t> whole = rvpicture::EncodeJpegInBands(bmp, 90, 0);
  const std::vector<uint8_t> banded = rvpicture::EncodeJpegInBands(bmp, 90, c.BandRows);
  EXPECT_EQ(Markers(whole, 0xD0, 0xD7), 0);
  EXPECT_EQ(Markers(banded, 0xD0, 0xD7), c.Restarts);
  EXPECT_EQ(Markers(banded, 0xDD, 0xDD), c.Restarts > 0 ? 1 : 0);
  EXPECT_EQ(Pixels(banded), Pixels(whole));
}

INSTANTIATE_TEST_SUITE_P(Rows, JpegBands,
                         testing::Values(TBandCase{64, 64, 16, 3},      // even blocks
                                         TBandCase{1001, 997, 16, 62},  // ragged edges, markers wrap past 7
                                         TBandCase{333, 200, 48, 4},    // a short last band
                                         TBandCase{200, 100, 40, 3},    // rounded down to 32 rows
                                         TBandCase{100, 30, 64, 0},     // one band: compressed in one go
                                         TBandCase{50, 50, 8, 0}));     // under one block row: one go

TEST(JpegBands, LargeSaveIsBandedAndDecodesAsOnePass) {
  TBitmap bmp;
  Noisy(bmp, 2048, 1100);  // over the banding threshold
  const std::vector<uint8_t> saved = rvpicture::EncodeJpeg(bmp, 85);
  EXPECT_EQ(Pixels(saved), Pixels(rvpicture::EncodeJpegInBands(bmp, 85, 0)));
}

}  // namespace
