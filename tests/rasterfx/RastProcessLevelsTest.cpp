/*
 * Checks RastProcessor's grey-level and colour-count reductions. The grey tests run a ramp holding
 * each input value once, a single pixel, a small palette or a bare row of indices through a call
 * and compare the result with expected values written into the test. The colour tests start from a
 * noisy picture with a fixed seed and bound the number of distinct colours left, because the exact
 * colours chosen are not part of what they require.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "rasterfx/RastProcess.h"

namespace {

// A one-row grey ramp: pixel i has blue = green = red = i (fourth byte 77 in 32 bits).
void Ramp(TBitmap& b, TPixelFormat f) {
  // Any format other than pf32bit is taken as three bytes a pixel, so the ramp cannot be used for
  // 8-bit bitmaps.
  const int n = f == pf32bit ? 4 : 3;
  b.SetPixelFormat(f);
  b.SetSize(256, 1);
  for (int i = 0; i < 256; ++i) {
    std::memset(b.ScanLine(0) + n * i, i, 3);
    // The marker must come back as 77; a reduction that writes whole four-byte pixels would show
    // here.
    if (n == 4) b.ScanLine(0)[n * i + 3] = 77;
  }
}

// A photo-like picture: smooth gradients with noise, every channel varying.
void Photo(TBitmap& b, TPixelFormat f) {
  // The pixels are written at three bytes each, so the bitmap has to be 24-bit until the loop
  // ends; the requested format comes from the conversion afterwards.
  b.SetPixelFormat(pf24bit);
  b.SetSize(64, 48);
  std::mt19937 rng(4);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = b.ScanLine(y) + 3 * x;
      const int noise = int(rng() % 24);
      // Blue and green can wrap in the byte: at x = 63 with noise 23, blue is 252 + 23 = 275 and
      // is stored as 19. This only adds a few hard edges and the picture stays the same on each
      // run.
      p[0] = uint8_t(4 * x + noise), p[1] = uint8_t(5 * y + noise), p[2] = uint8_t(2 * (x + y) + noise);
    }
  b.SetPixelFormat(f);
}

struct TLevelCase {
  const char* Name;
  uint8_t Levels;
  TPixelFormat Format;
  // The output for each input value, as ranges [From, To] -> Value, or Value -1 for "lower bound of
  // the band of width Step".
  struct TRange {
    int From, To, Value;
  };
  // Both ends of a range are included, and together the ranges must cover 0..255 once.
  std::vector<TRange> Ranges;
  // The band width is 255 / Levels in whole numbers: 15 for 16 levels, 85 for 3 and 127 for 2.
  int Step;
};

class RastProcessGreyLevels : public testing::TestWithParam<TLevelCase> {};

TEST_P(RastProcessGreyLevels, RampGivesTheLevelTable) {
  const TLevelCase& c = GetParam();
  TBitmap b;
  Ramp(b, c.Format);
  ASSERT_TRUE(RastProcessor->GrayLevelize_TBitmap(&b, c.Levels, gsRGB, nullptr, nullptr));
  const int n = c.Format == pf32bit ? 4 : 3;
  int covered = 0;
  for (const TLevelCase::TRange& r : c.Ranges)
    for (int i = r.From; i <= r.To; ++i, ++covered) {
      const uint8_t* p = b.ScanLine(0) + n * i;
      // For a Value of -1 the integer division drops the remainder: with Step 15, input 37 gives
      // 37 / 15 * 15 = 30.
      const int want = r.Value >= 0 ? r.Value : i / c.Step * c.Step;
      ASSERT_EQ(p[0], want) << i;
      ASSERT_EQ(p[1], want) << i;
      ASSERT_EQ(p[2], want) << i;
      if (n == 4) {
        ASSERT_EQ(p[3], 77) << i;
      }
    }
  // Guards the table itself: a case that leaves out input values would otherwise pass without
  // testing them. For kSixteen the ranges add up to 15 + 210 + 15 + 15 + 1.
  EXPECT_EQ(covered, 256);
}

// The table restarts above the top band: for 16 levels 239 becomes 255 but 240 becomes 240.
const std::vector<TLevelCase::TRange> kSixteen{
    {0, 14, 0}, {15, 224, -1}, {225, 239, 255}, {240, 254, 240}, {255, 255, 255}};

INSTANTIATE_TEST_SUITE_P(
    Levels, RastProcessGreyLevels,
    testing::Values(TLevelCase{"Sixteen", 16, pf24bit, kSixteen, 15},
                    TLevelCase{"SixteenIn32Bits", 16, pf32bit, kSixteen, 15},
                    TLevelCase{"Three", 3, pf24bit, {{0, 84, 0}, {85, 169, 85}, {170, 255, 255}}, 85},
                    TLevelCase{"Two", 2, pf24bit, {{0, 126, 0}, {127, 253, 255}, {254, 255, 254}}, 127}),
    [](const testing::TestParamInfo<TLevelCase>& i) { return i.param.Name; });

TEST(RastProcessGreyLevels, MethodPicksTheGrey) {
  // Mean 70 is in the lowest of three bands, maximum 200 in the top one.
  for (const auto& [method, want] : {std::pair{gsRGB, 0}, std::pair{gsHSV, 255}}) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(1, 1);
    // In blue, green, red order, so the mean is (10 + 0 + 200) / 3 = 70 and the maximum is the red
    // 200.
    const uint8_t px[3] = {10, 0, 200};
    std::memcpy(b.ScanLine(0), px, 3);
    ASSERT_TRUE(RastProcessor->GrayLevelize_TBitmap(&b, 3, method, nullptr, nullptr));
    EXPECT_EQ(b.ScanLine(0)[0], want);
    EXPECT_EQ(b.ScanLine(0)[2], want);
  }
}

TEST(RastProcessGreyLevels, EightBitChangesThePaletteToBandMiddles) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(3, 1);
  RGBQUAD t[256] = {};
  t[1] = RGBQUAD{200, 0, 10, 0};  // blue stands for the grey: band 195..209, middle 202
  t[2] = RGBQUAD{255, 255, 255, 0};
  t[3] = RGBQUAD{247, 0, 0, 0};  // band 240..254 past the top band: middle 248
  b.SetColorTable(0, 256, t);
  const uint8_t px[3] = {1, 2, 3};
  std::memcpy(b.ScanLine(0), px, 3);
  TRect onePixel{0, 0, 0, 0};  // no effect on the palette path
  ASSERT_TRUE(RastProcessor->GrayLevelize_TBitmap(&b, 16, gsRGB, &onePixel, nullptr));
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  EXPECT_EQ(std::memcmp(b.ScanLine(0), px, 3), 0);
  // Read through the canvas, which gives the palette colour and not the index. The exact middles
  // are 195 + 7.5 and 240 + 7.5; the expected 202 and 248 are the even neighbours.
  EXPECT_EQ(b.Canvas().Pixels(0, 0), RGB(202, 202, 202));
  EXPECT_EQ(b.Canvas().Pixels(1, 0), RGB(255, 255, 255));
  EXPECT_EQ(b.Canvas().Pixels(2, 0), RGB(248, 248, 248));
}

TEST(RastProcessGreyLevels, IndexStepKernel) {
  std::vector<uint8_t> row = {0, 15, 16, 33, 255};
  // The array holds a pointer into row's buffer, so the kernel changes row in place and row must
  // not be resized while rows is in use.
  TPConstRGB8sArray rows{reinterpret_cast<PConstRGB8s>(row.data())};
  TColorTable unused{};
  // A step of 0 is refused before anything is written, as the unchanged row shows.
  EXPECT_FALSE(RastProcessor->GrayLevelize_Scanline8(rows, 5, 1, unused, 0));
  EXPECT_EQ(row, (std::vector<uint8_t>{0, 15, 16, 33, 255}));
  ASSERT_TRUE(RastProcessor->GrayLevelize_Scanline8(rows, 5, 1, unused, 16));
  EXPECT_EQ(row, (std::vector<uint8_t>{0, 0, 16, 32, 240}));
}

std::set<TColor> Colours(TBitmap& b) {
  std::set<TColor> s;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) s.insert(b.Canvas().Pixels(x, y));
  return s;
}

class RastProcessColourCount : public testing::TestWithParam<TPixelFormat> {};

TEST_P(RastProcessColourCount, FrontEndLeavesAnEightBitImageOfAtMostThatManyColours) {
  TBitmap b;
  Photo(b, GetParam());
  // Without more than 16 colours to begin with, the limit checked below would hold even if nothing
  // were reduced.
  ASSERT_GT(Colours(b).size(), 16u);
  TDynColors kept{clRed, clBlue};
  ASSERT_TRUE(RastProcessor->ReduceColorNum_TBitmap(&b, 16, &kept));
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  EXPECT_EQ(b.Width(), 64);
  EXPECT_EQ(b.Height(), 48);
  EXPECT_LE(Colours(b).size(), 16u);
  EXPECT_GE(Colours(b).size(), 8u);  // a reduction, not a collapse
  EXPECT_EQ(kept, (TDynColors{clRed, clBlue}));
}

INSTANTIATE_TEST_SUITE_P(Formats, RastProcessColourCount, testing::Values(pf24bit, pf8bit));

TEST(RastProcessColourCount, NilAndEmptyBitmapsAreRefused) {
  TBitmap empty;
  EXPECT_FALSE(RastProcessor->ReduceColorNum_TBitmap(nullptr, 16, nullptr));
  EXPECT_FALSE(RastProcessor->ReduceColorNum_TBitmap(&empty, 16, nullptr));
}

TEST(RastProcessColourCount, HistogramLevelsIgnoreTheCount) {
  TBitmap a, b;
  Photo(a, pf24bit);
  b.Assign(&a);
  // Starts with an entry so that the empty list expected below proves the call cleared it.
  TDynColors colours{clRed};
  ASSERT_TRUE(RastProcessor->ReduceColorNum_TBitmap24(&a, 2, &colours));
  ASSERT_TRUE(RastProcessor->ReduceColorNum_TBitmap24(&b, 200, nullptr));
  EXPECT_TRUE(colours.empty());
  for (int y = 0; y < 48; ++y) ASSERT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), 64 * 3), 0) << y;
  // Each channel keeps only its levels.
  std::set<int> blues;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) blues.insert(a.ScanLine(y)[3 * x]);
  EXPECT_LT(blues.size(), 40u);
  EXPECT_GE(blues.size(), 2u);
}

}  // namespace
