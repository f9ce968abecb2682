// Noise and exact colour replacement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "raster/RastManage.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessImages.h"
#include "utility/MscUtility.h"

namespace {

using namespace rastfxtest;

TBgra Rgb(int r, int g, int b, int fourth = 0) { return TBgra{uint8_t(b), uint8_t(g), uint8_t(r), uint8_t(fourth)}; }
std::string FormatName(TPixelFormat f) { return f == pf8bit ? "8" : f == pf24bit ? "24" : "32"; }

// The code is distinct for each pixel only while x stays below 8; in a 9-pixel row, (8, 0) and (0,
// 1) share the value 8.
const TFourthByte kXy = [](int x, int y) { return uint8_t(x + 8 * y); };

// The value moved by the draws d and m, as the noise should do it: reflected below 0, held at 255.
TBgra Noised(TBgra px, uint8_t amount) {
  // Works in HSV and changes only the value, so hue and saturation come from the original pixel.
  uint16_t h = 0;
  uint8_t s = 0, v = 0;
  RastManager->ColorRGB2HSV(px[2], px[1], px[0], h, s, v);
  // The order matters: d is drawn before m, and each call must use exactly two draws to stay in
  // step with the noise being checked.
  const float d = float(RandomValue(10)) / 10.0f, m = float(RandomValue(10)) / 10.0f;
  // Amount 255 gives a scale of 100, and amount 200 about 78.4.
  const float scale = float(amount) / 255.0f * 100.0f;
  // d picks the direction and m the distance. At amount 255 with m = 0.9, a value of 250 goes to
  // 160 or 340, and a value of 20 going down reaches -70.
  const float moved = d < 0.5f ? float(v) - m * scale : float(v) + m * scale;
  // The absolute value turns -70 into 70, and the minimum holds 340 at 255 before the cast, which
  // would otherwise wrap.
  const uint8_t nv = uint8_t(std::min(255.0, std::nearbyint(double(std::fabs(moved)))));
  RastManager->Regular_HSV(h, s, nv);
  // Starting from the whole pixel carries the fourth byte over, since the conversion back writes
  // only the three colours.
  TBgra out = px;
  RastManager->ColorHSV2RGB(h, s, nv, out[2], out[1], out[0]);
  return out;
}

class RastProcessNoise : public testing::TestWithParam<TPixelFormat> {};

// With a fixed seed the draws go to the pixels row by row from the top, two per pixel.
TEST_P(RastProcessNoise, SeededDrawsGivePixelsInScanOrder) {
  TBitmap b, original;
  RandomDots(b, GetParam(), 5, 4, 21, kXy);
  original.Assign(&b);
  SetRandomSeed(1234);
  ASSERT_TRUE(RastProcessor->Noise_TBitmap(&b, 200, nullptr, nullptr));
  // The same seed replays the draws the call used. The loops below must visit the pixels in the
  // same order, because one skipped or swapped pixel would shift every later draw.
  SetRandomSeed(1234);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(b, x, y), Noised(Px(original, x, y), 200)) << x << "," << y;
}

// The decision on values pushed past 255: held there. Wrapping would turn 250 + 90 into 84.
TEST_P(RastProcessNoise, BrightPixelsNeverWrapToDark) {
  TBitmap b;
  Make(b, GetParam(), 40, 30, [](int, int) { return Rgb(250, 250, 250, 7); });
  SetRandomSeed(99);
  ASSERT_TRUE(RastProcessor->Noise_TBitmap(&b, 255, nullptr, nullptr));
  int held = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const TBgra p = Px(b, x, y);
      EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);  // grey stays grey
      EXPECT_GE(p[0], 160);                       // at most 0.9 * 100 down
      held += p[0] == 255;
      if (GetParam() == pf32bit) {
        EXPECT_EQ(p[3], 7);
      }
    }
  // There are 1200 pixels. About half go up, and from 250 a draw of 0.1 or more is enough to reach
  // 255, so some 540 are expected and 100 leaves a wide margin.
  EXPECT_GT(held, 100);
}

TEST_P(RastProcessNoise, GreyStaysGreyAndRectangleLimits) {
  TBitmap b, original;
  RandomDots(b, GetParam(), 9, 7, 4, kXy, true);
  original.Assign(&b);
  // Right and Bottom belong to the rectangle: columns 2..5 and rows 1..4 may change.
  TRect r{2, 1, 5, 4};
  ASSERT_TRUE(RastProcessor->Noise_TBitmap(&b, 128, &r, nullptr));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      const TBgra p = Px(b, x, y);
      EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
      if (x < 2 || x > 5 || y < 1 || y > 4) {
        EXPECT_EQ(p, Px(original, x, y));
      }
    }
}

TEST_P(RastProcessNoise, AmountZeroGivesFalse) {
  TBitmap b;
  RandomDots(b, GetParam(), 6, 6, 3, kXy);
  const auto before = Bytes(b);
  EXPECT_FALSE(RastProcessor->Noise_TBitmap(&b, 0, nullptr, nullptr));
  EXPECT_EQ(Bytes(b), before);
}

INSTANTIATE_TEST_SUITE_P(Formats, RastProcessNoise, testing::Values(pf24bit, pf32bit),
                         [](const auto& i) { return "Bits" + FormatName(i.param); });

// Index (x, y) = 8y + x, so each new index tells where it was copied from.
void Coded8(TBitmap& b, int w, int h) {
  // The index can be split back into v % 8 and v / 8 only while w is at most 8.
  Make(b, pf8bit, w, h, [&](int x, int y) { return TBgra{uint8_t(8 * y + x), 0, 0, 0}; });
  RastManager->AssignGrayLevePalette(&b);
}

TEST(RastProcessNoise8, AmountOneCopiesEveryPixelOntoItself) {
  TBitmap b;
  Coded8(b, 8, 8);
  const auto before = Bytes(b);
  // True although no pixel changes: the result tells that the call ran, while amount 0 below is
  // refused.
  ASSERT_TRUE(RastProcessor->Noise_TBitmap(&b, 1, nullptr, nullptr));
  EXPECT_EQ(Bytes(b), before);
  EXPECT_FALSE(RastProcessor->Noise_TBitmap(&b, 0, nullptr, nullptr));
}

// At 255 every pixel takes a pixel at or below and at or right of it, clamped into the image; with a
// fixed seed the draws are k, dx, dy per pixel in scan order.
TEST(RastProcessNoise8, FullAmountCopiesFromDownRight) {
  TBitmap b, original;
  Coded8(b, 8, 6);
  original.Assign(&b);
  SetRandomSeed(77);
  ASSERT_TRUE(RastProcessor->Noise_TBitmap(&b, 255, nullptr, nullptr));
  SetRandomSeed(77);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      // This is the draw k. Its value is not needed for the expected pixel, but it has to be used
      // up or dx and dy would be read one place too early.
      RandomValue(255);
      // At x = 6 a draw of 100 is clamped to column 7. Expected pixels are read from the untouched
      // copy; since a source never lies before its target in scan order, copying in place gives
      // the same picture.
      const int sx = std::min(x + RandomValue(255), 7), sy = std::min(y + RandomValue(255), 5);
      EXPECT_EQ(Px(b, x, y)[0], Px(original, sx, sy)[0]) << x << "," << y;
      const int v = Px(b, x, y)[0];
      EXPECT_TRUE(v % 8 >= x && v / 8 >= y);
    }
}

// ---- colour replacement ----

class RastProcessReplaceColor : public testing::TestWithParam<TPixelFormat> {};

TEST_P(RastProcessReplaceColor, ExactMatchAndElseColour) {
  // Two exact reds, one red that is off by a single step and one unrelated colour. The differing
  // fourth bytes show that matching ignores them and that they are kept.
  const std::vector<TBgra> px = {Rgb(255, 0, 0, 1), Rgb(254, 0, 0, 2), Rgb(10, 20, 30, 3), Rgb(255, 0, 0, 4)};
  for (bool withElse : {false, true}) {
    TBitmap b;
    Make(b, GetParam(), 4, 1, [&](int x, int) { return px[size_t(x)]; });
    TColor white = 0xFFFFFF;
    // TColor holds red in its lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
    ASSERT_TRUE(RastProcessor->ReplaceColor_TBitmap(&b, 0x0000FF, 0xFF0000, withElse ? &white : nullptr));
    for (int x = 0; x < 4; ++x) {
      TBgra want = px[size_t(x)];
      if (x == 0 || x == 3)
        want = Rgb(0, 0, 255, want[3]);
      else if (withElse)
        want = Rgb(255, 255, 255, want[3]);
      // A 24-bit pixel stores no fourth byte, and Px reports it as 0.
      if (GetParam() == pf24bit) want[3] = 0;
      EXPECT_EQ(Px(b, x, 0), want) << x << (withElse ? " with else" : "");
    }
  }
}

TEST_P(RastProcessReplaceColor, SystemColourThrowsBeforeWriting) {
  TBitmap b;
  Make(b, GetParam(), 3, 3, [](int, int) { return Rgb(255, 0, 0); });
  const auto before = Bytes(b);
  TColor system = TColor(0x80000008);
  EXPECT_THROW(RastProcessor->ReplaceColor_TBitmap(&b, system, 0, nullptr), ERangeError);
  // Every pixel matches the red searched for, so a check of the else colour made during the loop
  // would leave changed pixels behind.
  EXPECT_THROW(RastProcessor->ReplaceColor_TBitmap(&b, 0x0000FF, 0, &system), ERangeError);
  EXPECT_EQ(Bytes(b), before);
}

INSTANTIATE_TEST_SUITE_P(Formats, RastProcessReplaceColor, testing::Values(pf24bit, pf32bit),
                         [](const auto& i) { return "Bits" + FormatName(i.param); });

TEST(RastProcessReplaceColor8, ChangesPaletteEntriesOnly) {
  TBitmap b;
  // The indices run from 0 to 6, so entry 3, which is the one replaced, is in use along a
  // diagonal.
  Make(b, pf8bit, 4, 4, [](int x, int y) { return TBgra{uint8_t(x + y), 0, 0, 0}; });
  TColorTable table{};
  for (int i = 0; i < 256; ++i) table[size_t(i)] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  table[3] = RGBQUAD{30, 20, 10, 0};  // red 10, green 20, blue 30
  RastManager->AssignPalette_TColorTable(&b, table);
  const auto indices = Bytes(b);
  TRect r{0, 0, 0, 0};  // the palette path ignores the rectangle
  // The processor now points at a local variable. The pointer is cleared again before the
  // assertion, which could leave the function early, and that is why the two results are first
  // kept in variables.
  RastProcessor->FPActImageProcessMinMax = &r;
  // Differs from entry 3 only in blue, 10 against 30. Finding no match still counts as success.
  const bool notMatched = RastProcessor->ReplaceColor_TBitmap(&b, 0x0A140A, 0x0000FF, nullptr);
  const bool matched = RastProcessor->ReplaceColor_TBitmap(&b, 0x1E140A, 0x0000FF, nullptr);
  RastProcessor->FPActImageProcessMinMax = nullptr;
  ASSERT_TRUE(notMatched && matched);
  TColorTable now{};
  int32_t count = 0;
  RastManager->GetTColorTable(&b, now, count);
  EXPECT_EQ(now[3].rgbRed, 255);
  EXPECT_EQ(now[3].rgbGreen, 0);
  EXPECT_EQ(now[3].rgbBlue, 0);
  EXPECT_EQ(now[4].rgbRed, 4);
  EXPECT_EQ(Bytes(b), indices);
}

}  // namespace
