/*
 * Checks the split blur, and the Gaussian blur made of such passes, byte for byte. A pass at
 * offset o replaces each colour byte by a quarter of the sum of four diagonal samples. It works in
 * place, so later pixels read values already rewritten, and a Gaussian blur of amount n runs the
 * offsets 1 to n in turn. The expected bytes come from a slow reference pass, from tables worked
 * by hand, or from a second route through the processor. The tests share one global processor, so
 * a flag changed on it has to be put back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/List.h"
#include "rasterfx/RastProcess.h"

namespace {

// Gives 1, 3 or 4 for 8, 24 or 32 bits. A 1-bit picture would give 0, so the helpers here need
// whole-byte pixels.
int BytesPerPixel(const TBitmap& b) { return b.BitsPerPixel() / 8; }

// Takes only Width() pixels from each row, top to bottom, so any padding at the row's end stays
// out of the comparison. At 32 bits the fourth bytes are included.
std::vector<uint8_t> AllBytes(const TBitmap& b) {
  std::vector<uint8_t> v;
  for (int y = 0; y < b.Height(); ++y) v.insert(v.end(), b.ScanLine(y), b.ScanLine(y) + b.Width() * BytesPerPixel(b));
  return v;
}

// The fixed seed gives the same picture on each run. Whole rows are filled, so at 32 bits the
// fourth bytes are random too, and a blur that writes them is noticed.
void RandomFill(TBitmap& b, TPixelFormat f, int w, int h, unsigned seed) {
  b.SetPixelFormat(f);
  b.SetSize(w, h);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < b.RowBytes(); ++i) b.ScanLine(y)[i] = uint8_t(rng());
}

// Grey pixels from a table of rows (blue = green = red = the value).
void GreyFill(TBitmap& b, const std::vector<std::vector<int>>& rows) {
  b.SetPixelFormat(pf24bit);
  // The first row sets the width: the table must not be empty, and no row may be shorter than the
  // first.
  b.SetSize(int(rows[0].size()), int(rows.size()));
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) std::memset(b.ScanLine(y) + 3 * x, rows[y][x], 3);
}

// One split-blur pass as written out pixel by pixel: four diagonal samples read as they stand,
// mirrored past the right and bottom edges.
void ReferenceSplitBlur(TBitmap& b, int o, TRect win) {
  const int W = b.Width(), H = b.Height(), n = BytesPerPixel(b);
  for (int y = win.Top; y <= win.Bottom; ++y) {
    // The two edges differ: above the top the sample stays in its own row, while below the bottom
    // it is mirrored. With H = 4 and o = 1, row 0 reads rows 0 and 1, and row 3 reads rows 2 and
    // 0.
    const int up = y >= o ? y - o : y, down = y + o < H ? y + o : H - 1 - y;
    for (int x = win.Left; x <= win.Right; ++x) {
      // The limits are the picture's, not the window's, so pixels at the window's rim read samples
      // outside it.
      const int left = x >= o ? x - o : x, right = x + o < W ? x + o : W - 1 - x;
      for (int c = 0; c < 3; ++c) {
        // Reads the bitmap that is being written, so the scan order is part of the result;
        // sampling from an untouched copy would give other values.
        const int s = b.ScanLine(up)[left * n + c] + b.ScanLine(down)[left * n + c] + b.ScanLine(up)[right * n + c] +
                      b.ScanLine(down)[right * n + c];
        b.ScanLine(y)[x * n + c] = uint8_t(s / 4);
      }
    }
  }
}

TEST(RastProcessBlur, ThreePixelRowExample) {
  // Blues 0, 0, 255: the last pixel reads its left sample already rewritten (127) and mirrors its
  // right sample to column 0.
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(3, 1);
  std::memset(b.ScanLine(0), 0, 9);
  b.ScanLine(0)[6] = 255;
  ASSERT_TRUE(RastProcessor->SplitBlur_TBitmap(&b, 1, nullptr, nullptr));
  EXPECT_EQ(b.ScanLine(0)[0], 0);
  // With one row the upper and lower samples coincide: (0 + 0 + 255 + 255) / 4 = 127. The last
  // pixel then gets (127 + 127 + 0 + 0) / 4 = 63, rounded down.
  EXPECT_EQ(b.ScanLine(0)[3], 127);
  EXPECT_EQ(b.ScanLine(0)[6], 63);
}

TEST(RastProcessBlur, HandComputedFourByFour) {
  TBitmap b;
  GreyFill(b, {{0, 40, 80, 120}, {160, 200, 240, 20}, {60, 100, 140, 180}, {220, 4, 8, 12}});
  ASSERT_TRUE(RastProcessor->SplitBlur_TBitmap(&b, 1, nullptr, nullptr));
  // Row 0 samples itself (in place) and row 1; row 3 samples row 2 and, mirrored, row 0, both rewritten.
  TBitmap want;
  // The first pixel is (0 + 160 + 40 + 200) / 4 = 100, and the next already reads it: (100 + 160 +
  // 80 + 240) / 4 = 145. The last corner mirrors both ways: (56 + 107 + 121 + 100) / 4 = 96.
  GreyFill(want, {{100, 145, 121, 155}, {101, 105, 145, 105}, {107, 118, 56, 118}, {117, 96, 134, 96}});
  EXPECT_EQ(AllBytes(b), AllBytes(want));
}

struct TUniformCase {
  const char* Name;
  TPixelFormat Format;
  uint32_t Amount;
};

class RastProcessBlurUniform : public testing::TestWithParam<TUniformCase> {};

// Four equal samples v add up to 4v and divide back to exactly v, so no number of passes may
// change a byte. At 8 bits the bytes compared are indices.
TEST_P(RastProcessBlurUniform, ImageStaysUnchanged) {
  TBitmap b;
  b.SetPixelFormat(GetParam().Format);
  b.SetSize(41, 9);
  b.Canvas().Brush.Color = RGB(30, 140, 250);
  b.Canvas().FillRect(Rect(0, 0, 41, 9));
  const std::vector<uint8_t> before = AllBytes(b);
  ASSERT_TRUE(RastProcessor->GaussianBlur_TBitmap(&b, GetParam().Amount, nullptr, nullptr));
  EXPECT_EQ(b.PixelFormat(), GetParam().Format);
  EXPECT_EQ(AllBytes(b), before);
}

INSTANTIATE_TEST_SUITE_P(Amounts, RastProcessBlurUniform,
                         testing::Values(TUniformCase{"TwentyFourBitAmount7", pf24bit, 7},
                                         TUniformCase{"ThirtyTwoBitAmount3", pf32bit, 3},
                                         TUniformCase{"EightBitAmount2", pf8bit, 2},
                                         TUniformCase{"OffsetsBeyondTheImage", pf24bit, 50}),
                         [](const testing::TestParamInfo<TUniformCase>& i) { return i.param.Name; });

TEST(RastProcessBlur, AmountOneIsOneSplitPass) {
  TBitmap a, b;
  RandomFill(a, pf24bit, 37, 23, 5);
  b.Assign(&a);
  ASSERT_TRUE(RastProcessor->GaussianBlur_TBitmap(&a, 1, nullptr, nullptr));
  ASSERT_TRUE(RastProcessor->SplitBlur_TBitmap(&b, 1, nullptr, nullptr));
  EXPECT_EQ(AllBytes(a), AllBytes(b));
}

class RastProcessBlurZero : public testing::TestWithParam<TPixelFormat> {};

TEST_P(RastProcessBlurZero, AmountAndOffsetZeroAreRefused) {
  TBitmap b;
  RandomFill(b, GetParam(), 9, 5, 8);
  const std::vector<uint8_t> before = AllBytes(b);
  // The format is checked as well as the bytes: 8-bit pictures are blurred by way of 24 bits, and
  // a refusal must not leave one converted.
  EXPECT_FALSE(RastProcessor->GaussianBlur_TBitmap(&b, 0, nullptr, nullptr));
  EXPECT_FALSE(RastProcessor->SplitBlur_TBitmap(&b, 0, nullptr, nullptr));
  EXPECT_EQ(AllBytes(b), before);
  EXPECT_EQ(b.PixelFormat(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Formats, RastProcessBlurZero, testing::Values(pf8bit, pf24bit, pf32bit));

// The row kernels against the pixel-by-pixel reference: widths that take the wide paths and their
// tails, offsets that make the top rows sample themselves, a processing rectangle.
struct TReferenceCase {
  const char* Name;
  TPixelFormat Format;
  int W, H;
  uint32_t Amount;
  bool WithRect;
};

class RastProcessBlurReference : public testing::TestWithParam<TReferenceCase> {};

TEST_P(RastProcessBlurReference, GaussianMatchesPassByPass) {
  const TReferenceCase& c = GetParam();
  TBitmap a, b;
  RandomFill(a, c.Format, c.W, c.H, 21);
  b.Assign(&a);
  // Corners are inclusive: at 90 x 20 this covers columns 5..81 and rows 2..16. At 11 x 7 it would
  // come out reversed, but that row has WithRect false.
  TRect rect{5, 2, c.W - 9, c.H - 4};
  const TRect win = c.WithRect ? rect : TRect{0, 0, c.W - 1, c.H - 1};
  // Each pass works on the output of the one before, so the offsets must rise from 1 as they do in
  // the blur.
  for (uint32_t o = 1; o <= c.Amount; ++o) ReferenceSplitBlur(a, int(o), win);
  ASSERT_TRUE(RastProcessor->GaussianBlur_TBitmap(&b, c.Amount, c.WithRect ? &rect : nullptr, nullptr));
  EXPECT_EQ(AllBytes(b), AllBytes(a));  // the fourth bytes of 32-bit pixels included
}

// In OddMiddleRow the height is 9, so from offset 5 on row 4 finds no row above or below and
// mirrors to 9 - 1 - 4 = 4, itself. In OffsetsPastHalf offsets 7 to 9 reach past all 7 rows.
INSTANTIATE_TEST_SUITE_P(Images, RastProcessBlurReference,
                         testing::Values(TReferenceCase{"Wide24", pf24bit, 131, 17, 4, false},
                                         TReferenceCase{"Wide32", pf32bit, 77, 13, 3, false},
                                         TReferenceCase{"Rect24", pf24bit, 90, 20, 5, true},
                                         TReferenceCase{"Rect32", pf32bit, 60, 15, 2, true},
                                         TReferenceCase{"OffsetsPastHalf", pf24bit, 11, 7, 9, false},
                                         TReferenceCase{"OddMiddleRow", pf24bit, 64, 9, 6, false}),
                         [](const testing::TestParamInfo<TReferenceCase>& i) { return i.param.Name; });

TEST(RastProcessBlur, RegionsEachGetAllPasses) {
  // Two overlapping regions: the second blurs what the first left.
  const std::vector<TRect> windows{{2, 1, 20, 6}, {15, 4, 35, 10}};
  // Sized before the loop because the list is given the elements' addresses, which a growing
  // vector would invalidate.
  std::vector<TFRect> rois(windows.size());
  TList regions;
  for (size_t i = 0; i < windows.size(); ++i) {
    rois[i].Left = windows[i].Left, rois[i].Top = windows[i].Top;
    rois[i].Right = windows[i].Right, rois[i].Bottom = windows[i].Bottom;
    regions.Add(&rois[i]);
  }
  TBitmap want, got;
  RandomFill(want, pf24bit, 40, 12, 13);
  got.Assign(&want);
  ASSERT_TRUE(RastProcessor->GaussianBlur_TBitmap(&got, 3, nullptr, &regions));
  // The window is the outer loop: one region gets all its passes before the next starts. Swapping
  // the loops would change the overlap, columns 15..20 and rows 4..6.
  for (const TRect& w : windows)
    for (int o = 1; o <= 3; ++o) ReferenceSplitBlur(want, o, w);
  EXPECT_EQ(AllBytes(got), AllBytes(want));
}

TEST(RastProcessBlur, EightBitGoesThroughTwentyFourBits) {
  // A grey image on the grey table: every blurred grey is an entry, so the 8-bit result is exact.
  TBitmap grey8, grey24;
  grey8.SetPixelFormat(pf8bit);
  grey8.SetSize(33, 10);
  RGBQUAD t[256];
  for (int i = 0; i < 256; ++i) t[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  grey8.SetColorTable(0, 256, t);
  std::mt19937 rng(2);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 33; ++x) grey8.ScanLine(y)[x] = uint8_t(rng());
  grey24.Assign(&grey8);
  grey24.SetPixelFormat(pf24bit);
  ASSERT_TRUE(RastProcessor->GaussianBlur_TBitmap(&grey8, 4, nullptr, nullptr));
  ASSERT_TRUE(RastProcessor->GaussianBlur_TBitmap(&grey24, 4, nullptr, nullptr));
  EXPECT_EQ(grey8.PixelFormat(), pf8bit);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 33; ++x) ASSERT_EQ(grey8.ScanLine(y)[x], grey24.ScanLine(y)[3 * x]) << x << "," << y;

  RastProcessor->FEnable8To24BitProcess = false;
  const std::vector<uint8_t> before = AllBytes(grey8);
  EXPECT_FALSE(RastProcessor->GaussianBlur_TBitmap(&grey8, 4, nullptr, nullptr));
  // Put back at once, since later tests use the same processor. The call above is checked with
  // EXPECT because a failing ASSERT would return with the flag still off.
  RastProcessor->FEnable8To24BitProcess = true;
  EXPECT_EQ(AllBytes(grey8), before);
}

}  // namespace
