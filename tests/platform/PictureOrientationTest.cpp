// Pictures stored mirrored or on their side come out upright: every pixel of every pixel format lands
// where the orientation's definition puts it, whether the rows come one by one or the bitmap is
// turned whole.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Bitmap.h"
#include "platform/PictureSupport.h"

namespace {

// Stored pixel (sx, sy) of a W x H picture as seen upright: EXIF and TIFF define 5 to 8 by where the
// stored row 0 and column 0 end up (5: left and top, 6: right and top, 7: right and bottom, 8: left
// and bottom).
void StoredOf(int32_t o, int32_t W, int32_t H, int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
  switch (o) {
    case 2: sx = W - 1 - x, sy = y; break;
    case 3: sx = W - 1 - x, sy = H - 1 - y; break;
    case 4: sx = x, sy = H - 1 - y; break;
    case 5: sx = y, sy = x; break;
    case 6: sx = y, sy = H - 1 - x; break;
    case 7: sx = W - 1 - y, sy = H - 1 - x; break;
    case 8: sx = W - 1 - y, sy = x; break;
    default: sx = x, sy = y; break;
  }
}

// A value per pixel that fits the format: distinct enough that a misplaced pixel shows.
uint32_t ValueAt(int32_t x, int32_t y, int32_t bits) {
  const uint32_t v = uint32_t(x * 7 + y * 13 + (x * y) % 5);
  return bits >= 32 ? v * 2654435761u : bits >= 8 ? v & ((1u << std::min(bits, 24)) - 1) : v & ((1u << bits) - 1);
}

uint32_t Get(const TBitmap& b, int32_t x, int32_t y) {
  const uint8_t* row = b.ScanLine(y);
  const int32_t bits = b.BitsPerPixel();
  if (bits == 1) return row[x >> 3] >> (7 - (x & 7)) & 1u;
  if (bits == 4) return (x & 1) ? row[x >> 1] & 15u : row[x >> 1] >> 4;
  uint32_t v = 0;
  for (int32_t k = 0; k < bits / 8; ++k) v |= uint32_t(row[x * (bits / 8) + k]) << (8 * k);
  return v;
}

void Set(TBitmap& b, int32_t x, int32_t y, uint32_t v) {
  uint8_t* row = b.ScanLine(y);
  const int32_t bits = b.BitsPerPixel();
  if (bits == 1) {
    row[x >> 3] = uint8_t((row[x >> 3] & ~(0x80 >> (x & 7))) | (v ? 0x80 >> (x & 7) : 0));
  } else if (bits == 4) {
    row[x >> 1] = (x & 1) ? uint8_t((row[x >> 1] & 0xF0) | v) : uint8_t((row[x >> 1] & 0x0F) | v << 4);
  } else {
    for (int32_t k = 0; k < bits / 8; ++k) row[x * (bits / 8) + k] = uint8_t(v >> (8 * k));
  }
}

class Orientation : public ::testing::TestWithParam<std::tuple<int32_t, TPixelFormat>> {};

TEST_P(Orientation, EveryPixelLandsUpright) {
  const auto [o, format] = GetParam();
  // Odd sides, more than the rows gathered at once, and a width that is no whole number of bytes.
  const int32_t W = 37, H = 21;
  TBitmap stored;
  rvpicture::PrepareBitmap(stored, format, W, H);
  const int32_t bits = stored.BitsPerPixel();
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) Set(stored, x, y, ValueAt(x, y, bits));

  const bool swaps = rvpicture::OrientationSwapsSides(o);
  const int32_t UW = swaps ? H : W, UH = swaps ? W : H;
  TBitmap byRows;
  rvpicture::PrepareBitmap(byRows, format, UW, UH);
  {
    rvpicture::TOrientedRows rows(byRows, o, W, H);
    // Bottom-up, as some readers deliver them.
    for (int32_t y = H - 1; y >= 0; --y) rows.Put(y, stored.ScanLine(y));
  }
  TBitmap whole;
  whole.Assign(&stored);
  rvpicture::OrientBitmap(whole, o);

  ASSERT_EQ(whole.Width(), UW);
  ASSERT_EQ(whole.Height(), UH);
  EXPECT_EQ(whole.PixelFormat(), format);
  int32_t wrongRows = 0, wrongWhole = 0;
  for (int32_t y = 0; y < UH; ++y)
    for (int32_t x = 0; x < UW; ++x) {
      int32_t sx, sy;
      StoredOf(o, W, H, x, y, sx, sy);
      const uint32_t want = ValueAt(sx, sy, bits);
      wrongRows += Get(byRows, x, y) != want;
      wrongWhole += Get(whole, x, y) != want;
    }
  EXPECT_EQ(wrongRows, 0);
  EXPECT_EQ(wrongWhole, 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, Orientation,
                         ::testing::Combine(::testing::Range(1, 9),
                                            ::testing::Values(pf1bit, pf4bit, pf8bit, pf16bit, pf24bit, pf32bit)));

TEST(OrientationValue, OutsideTheEightCountsAsUpright) {
  for (int64_t v : {int64_t(0), int64_t(9), int64_t(-1), int64_t(65535), int64_t(1) << 40})
    EXPECT_EQ(rvpicture::ValidOrientation(v), 1);
  EXPECT_EQ(rvpicture::ValidOrientation(6), 6);
}

}  // namespace
