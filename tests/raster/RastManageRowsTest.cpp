/*
 * Checks how RastManager turns a pixel block or a bitmap into row pointers and how single pixels
 * are read through them. In an upward block the last image row comes first in memory, so row y
 * starts at (height - 1 - y) * row bytes; in a downward block it starts at y * row bytes. The
 * pointers refer to the caller's memory, and the samplers at the end depend on arrays that were
 * built after the bitmaps got their final format and size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/Errors.h"
#include "raster/RastManage.h"

namespace {

// With 8-byte rows, row 0 of the upward block is at (3 - 1) * 8 = 16. The odd height leaves the
// middle row at 8 in both directions.
TEST(RastManageRows, UpwardAndDownwardBlocksOfHeightThree) {
  alignas(4) uint8_t block[3 * 8] = {};
  TPConstBGR24sArray up;
  RastManager->CreateBGR24Scanlines(block, 8, 3, true, up);
  ASSERT_EQ(up.size(), 3u);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(up[0]), block + 16);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(up[1]), block + 8);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(up[2]), block);
  TPConstRGB8sArray down;
  RastManager->CreateRGB8Scanlines(block, 8, 3, false, down);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(down[0]), block);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(down[2]), block + 16);
}

// Only the first 4 entries are written, so the array's length must not be taken for the image
// height.
TEST(RastManageRows, ALongerArrayKeepsItsLength) {
  alignas(4) uint8_t block[4 * 4] = {};
  TPConstBGR32sArray rows(10, nullptr);
  EXPECT_TRUE(RastManager->CreateBGR32Scanlines(block, 4, 4, true, rows));
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(rows[3]), block);
  EXPECT_EQ(rows[4], nullptr);
}

TEST(RastManageRows, BitmapArraysNeedTheirFormat) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(5, 4);
  // The array starts with entries to show that a refused call empties it, leaving no pointers from
  // an earlier image.
  TPConstRGB8sArray rows8(3, nullptr);
  EXPECT_FALSE(RastManager->CreateRGB8Scanlines_TBitmap(&b, rows8));
  EXPECT_TRUE(rows8.empty());
  TPConstBGR24sArray rows24;
  ASSERT_TRUE(RastManager->CreateBGR24Scanlines_TBitmap(&b, rows24));
  for (int y = 0; y < 4; ++y) EXPECT_EQ(reinterpret_cast<uint8_t*>(rows24[y]), b.ScanLine(y));
  EXPECT_FALSE(RastManager->CreateBGR24Scanlines_TBitmap(nullptr, rows24));
  EXPECT_TRUE(rows24.empty());
}

TEST(RastManageRows, ScanZeroOfABitmap) {
  TBitmap b;
  b.SetPixelFormat(pf1bit);
  // 33 one-bit pixels need 5 bytes, padded to 8 by the 4-byte row alignment. Bytes per pixel is 1
  // / 8, rounded down to 0.
  b.SetSize(33, 2);
  TScan0Param p{};
  ASSERT_TRUE(RastManager->GetTBitmapScan0Param(&b, p));
  EXPECT_EQ(p.spScan0, b.ScanLine(1));
  EXPECT_EQ(p.spRowBytes, 8);
  EXPECT_EQ(p.spBitsPerPixel, 1);
  EXPECT_EQ(p.spBytesPerPixel, 0);
  EXPECT_TRUE(p.spDIBUpWard);
  b.SetPixelFormat(pf16bit);
  void* scan0;
  int32_t rowBytes, bits;
  // Starts as false so that the expected true proves the flag is set even when the 16-bit format
  // is refused.
  bool up = false;
  EXPECT_FALSE(RastManager->GetTBitmapScan0Data(&b, scan0, rowBytes, bits, up));
  EXPECT_EQ(bits, 0);
  EXPECT_TRUE(up);
}

TEST(RastManageRows, SingleRows) {
  alignas(4) uint8_t block[3 * 12] = {};
  PConstBGR24s row = reinterpret_cast<PConstBGR24s>(block);
  // Row 3 is one past the end of a block of height 3. The pointer held a valid address and must be
  // cleared.
  EXPECT_FALSE(RastManager->GetOneScanLine_TBGR24(block, 12, 3, true, 3, row));
  EXPECT_EQ(row, nullptr);
  ASSERT_TRUE(RastManager->GetOneScanLine_TBGR24(block, 12, 3, true, 0, row));
  EXPECT_EQ(reinterpret_cast<uint8_t*>(row), block + 24);
  PConstRGB8s row8;
  // Row 2 of a downward block lies at 2 * 12 = 24, the same address as row 0 of the upward one.
  ASSERT_TRUE(RastManager->GetOneScanLine_RGB8(block, 12, 3, false, 2, row8));
  EXPECT_EQ(reinterpret_cast<uint8_t*>(row8), block + 24);
  TBitmap b;
  b.SetPixelFormat(pf16bit);
  b.SetSize(2, 2);
  void* p;
  EXPECT_FALSE(RastManager->GetOneScanLine_TBitmap(&b, 0, p));
  b.SetPixelFormat(pf32bit);
  ASSERT_TRUE(RastManager->GetOneScanLine_TBitmap(&b, 1, p));
  EXPECT_EQ(p, b.ScanLine(1));
}

class RastManageSamplers : public testing::TestWithParam<int> {};

// A coordinate outside the image reads the nearest edge pixel. The expected bytes come straight
// from ScanLine at the clamped position, so the samplers are checked without their own clamping.
TEST_P(RastManageSamplers, ClampedSamplesEqualDirectReads) {
  std::mt19937 rng(GetParam());
  const int w = 10, h = 20;
  TBitmap b24, b32, b8;
  for (TBitmap* b : {&b24, &b32, &b8}) b->SetSize(w, h);
  b24.SetPixelFormat(pf24bit);
  b32.SetPixelFormat(pf32bit);
  b8.SetPixelFormat(pf8bit);
  // Filled only after the format is set, because the row length depends on it: 32, 40 and 12 bytes
  // for ten pixels.
  for (TBitmap* b : {&b24, &b32, &b8})
    for (int y = 0; y < h; ++y)
      for (int i = 0; i < b->RowBytes(); ++i) b->ScanLine(y)[i] = uint8_t(rng());
  TPConstBGR24sArray r24;
  TPConstBGR32sArray r32;
  TPConstRGB8sArray r8;
  ASSERT_TRUE(RastManager->CreateBGR24Scanlines_TBitmap(&b24, r24));
  ASSERT_TRUE(RastManager->CreateBGR32Scanlines_TBitmap(&b32, r32));
  ASSERT_TRUE(RastManager->CreateRGB8Scanlines_TBitmap(&b8, r8));
  for (int k = 0; k < 200; ++k) {
    // Gives x from -15 to 24 and y from -20 to 39, beyond the image on all sides. The remainder is
    // cast to int before the subtraction, which would wrap in unsigned arithmetic.
    const int x = int(rng() % 40) - 15, y = int(rng() % 60) - 20;
    const int cx = std::clamp(x, 0, w - 1), cy = std::clamp(y, 0, h - 1);
    const uint8_t* p24 = b24.ScanLine(cy) + 3 * cx;
    const TBGR24 n = RastManager->GetRGB_Normal(r24, w, h, x, y);
    const TBGR24 i = RastManager->GetRGB_Interpolation(r24, w, h, x, y);
    EXPECT_EQ(std::memcmp(&n, p24, 3), 0);
    // At whole coordinates interpolation has to return the pixel itself.
    EXPECT_EQ(std::memcmp(&i, p24, 3), 0);
    const uint8_t* p32 = b32.ScanLine(cy) + 4 * cx;
    const RGBQUAD n32 = RastManager->GetRGB_Normal32(r32, w, h, x, y);
    const RGBQUAD i32 = RastManager->GetRGB_Interpolation32(r32, w, h, x, y);
    EXPECT_EQ(std::memcmp(&n32, p32, 4), 0);
    // Only the colour bytes are compared; the fourth byte of the interpolated result is left open.
    EXPECT_EQ(std::memcmp(&i32, p32, 3), 0);
    EXPECT_EQ(RastManager->GetColorIndex(r8, w, h, x, y), b8.ScanLine(cy)[cx]);
  }
  // (-5, 1000) on a 10 x 20 image is column 0 of row 19.
  const TBGR24 corner = RastManager->GetRGB_Normal(r24, w, h, -5, 1000);
  EXPECT_EQ(std::memcmp(&corner, b24.ScanLine(19), 3), 0);
  // An array shorter than the image height is a range error, not a stray read.
  r24.resize(5);
  // Row 10 is inside the image of height 20, so clamping leaves it alone and the length of the
  // array has to be checked separately.
  EXPECT_THROW(RastManager->GetRGB_Normal(r24, w, h, 0, 10), ERangeError);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RastManageSamplers, testing::Values(1, 2, 3));

}  // namespace
