/*
 * Checks how TBitmap lays out, resizes, converts and copies pixels, and how a palette lookup picks
 * the nearest colour. A typical test sets a bitmap's format, then its size, writes pixels through
 * the canvas or straight into a scan line, makes one change and reads the result back. Two case
 * tables repeat a test over formats and over pairs of formats. The last two tests hold
 * TNearestColorIndex against a plain scan of the colour table, where the lower index wins between
 * equal distances. Their random values come from fixed seeds, so a failure comes back on the next
 * run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Errors.h"

namespace {

struct TLayoutCase {
  const char* Name;
  TPixelFormat Format;
  int32_t Width;
  // Bytes per row, rounded up to a multiple of four: 33 pixels of 1 bit need 5 bytes and take 8,
  // and 5 pixels of 24 bits need 15 and take 16.
  int32_t Stride;
};

class BitmapLayout : public testing::TestWithParam<TLayoutCase> {};

TEST_P(BitmapLayout, RowsAreBottomUpInOneBlockPaddedToFourBytes) {
  const TLayoutCase& c = GetParam();
  TBitmap bmp;
  bmp.SetPixelFormat(c.Format);
  // Three rows, so that the stride has to show twice in the row addresses and not only between the
  // last row and the start of the block.
  bmp.SetSize(c.Width, 3);
  EXPECT_EQ(bmp.RowBytes(), c.Stride);
  // ScanLine(0) is the top row at the highest address; the block starts with the bottom row.
  EXPECT_EQ(bmp.ScanLine(2), bmp.Bits());
  EXPECT_EQ(bmp.ScanLine(1), bmp.Bits() + c.Stride);
  EXPECT_EQ(bmp.ScanLine(0), bmp.Bits() + 2 * c.Stride);
  EXPECT_EQ(bmp.PixelFormat(), c.Format);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, BitmapLayout,
                         testing::Values(TLayoutCase{"Device", pfDevice, 3, 12}, TLayoutCase{"Mono", pf1bit, 33, 8},
                                         TLayoutCase{"Bits4", pf4bit, 9, 8}, TLayoutCase{"Bits8", pf8bit, 5, 8},
                                         TLayoutCase{"Bits15", pf15bit, 3, 8}, TLayoutCase{"Bits16", pf16bit, 2, 4},
                                         TLayoutCase{"Bits24", pf24bit, 3, 12},
                                         TLayoutCase{"Bits24Odd", pf24bit, 5, 16},
                                         TLayoutCase{"Bits32", pf32bit, 3, 12}),
                         [](const testing::TestParamInfo<TLayoutCase>& i) { return i.param.Name; });

TEST(Bitmap, NewBitmapIsDeviceFormatAndEmpty) {
  TBitmap bmp;
  EXPECT_EQ(bmp.PixelFormat(), pfDevice);
  EXPECT_TRUE(bmp.Empty());
  // One side is 0, so the bitmap has rows but no bytes in them. Row 5 is still within the height
  // of 10, which is why ScanLine below returns null and does not raise.
  bmp.SetSize(0, 10);
  EXPECT_FALSE(bmp.Empty());  // only both sides 0 is empty
  EXPECT_EQ(bmp.ScanLine(5), nullptr);
}

TEST(Bitmap, ScanLineOutsideTheImageRaises) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(4, 3);
  EXPECT_THROW(bmp.ScanLine(-1), EInvalidGraphicOperation);
  EXPECT_THROW(bmp.ScanLine(3), EInvalidGraphicOperation);
  TBitmap none;
  EXPECT_THROW(none.ScanLine(0), EInvalidGraphicOperation);
}

TEST(Bitmap, RefusesFormatsAndSizesItCannotStore) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(2, 2);
  EXPECT_THROW(bmp.SetPixelFormat(pfCustom), EInvalidGraphicOperation);
  EXPECT_THROW(bmp.SetPixelFormat(static_cast<TPixelFormat>(12)), EInvalidGraphicOperation);  // an ordinal from a file
  // At 24 bits a row takes 60,000 bytes and the image 1.2 billion. That still fits a signed 32-bit
  // count, so a check for overflow of the byte size alone would let it through.
  EXPECT_THROW(bmp.SetSize(20000, 20000), EInvalidGraphicOperation);
  EXPECT_THROW(bmp.SetSize(INT32_MAX, 0), EInvalidGraphicOperation);  // no rows, but a row too long to address
  // Each refusal must come before anything is changed: after four of them the format, the width
  // and the row size (2 pixels, 6 bytes padded to 8) are those set at the start.
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  EXPECT_EQ(bmp.Width(), 2);
  EXPECT_EQ(bmp.RowBytes(), 8);
}

TEST(Bitmap, SetSizeKeepsTopLeftOverlapAndZeroesNewPixels) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf1bit);
  bmp.SetSize(10, 2);
  bmp.Canvas().SetPixels(0, 0, clWhite);
  bmp.Canvas().SetPixels(9, 0, clWhite);  // cut off by the shrink below
  bmp.Canvas().SetPixels(2, 1, clWhite);
  // Widths 10, 5 and 12 all take a 4-byte row at 1 bit, so a resize that copied whole rows would
  // carry pixel 9 through the shrink and show it again after the growth. The bits past the new
  // width have to be cleared, also inside a byte that is partly kept.
  bmp.SetSize(5, 4);
  bmp.SetSize(12, 4);
  EXPECT_EQ(bmp.Canvas().Pixels(0, 0), clWhite);
  EXPECT_EQ(bmp.Canvas().Pixels(2, 1), clWhite);
  for (int x = 5; x < 12; ++x) EXPECT_EQ(bmp.Canvas().Pixels(x, 0), clBlack) << x;
  for (int x = 0; x < 12; ++x) EXPECT_EQ(bmp.Canvas().Pixels(x, 3), clBlack) << x;
}

struct TConvertCase {
  const char* Name;
  TPixelFormat From;
  TPixelFormat To;
  // When false, the test checks just the black and white pixels, since the primaries have no exact
  // match in a format of two colours.
  bool Exact;  // formats of fewer colours change the colours
};

class BitmapConversion : public testing::TestWithParam<TConvertCase> {};

// Colours every format holds exactly: black, white and the pure primaries.
const TColor kPure[6] = {clBlack, clWhite, clRed, clLime, clBlue, clYellow};

TEST_P(BitmapConversion, KeepsColoursTheTargetCanHold) {
  const TConvertCase& c = GetParam();
  TBitmap bmp;
  bmp.SetPixelFormat(c.From);
  bmp.SetSize(6, 2);
  for (int x = 0; x < 6; ++x) {
    bmp.Canvas().SetPixels(x, 0, kPure[x]);
    // The second row is mirrored, which puts each colour once at an even and once at an odd x (red
    // at 2 and at 3). With two pixels to a byte, both halves of the byte are then tested with each
    // colour.
    bmp.Canvas().SetPixels(x, 1, kPure[5 - x]);
  }
  bmp.SetPixelFormat(c.To);
  ASSERT_EQ(bmp.PixelFormat(), c.To);
  ASSERT_EQ(bmp.Width(), 6);
  for (int x = 0; x < 6; ++x) {
    if (c.Exact || kPure[x] == clBlack || kPure[x] == clWhite) {
      EXPECT_EQ(bmp.Canvas().Pixels(x, 0), kPure[x]) << x;
    }
    if (c.Exact || kPure[5 - x] == clBlack || kPure[5 - x] == clWhite) {
      EXPECT_EQ(bmp.Canvas().Pixels(x, 1), kPure[5 - x]) << x;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, BitmapConversion,
    testing::Values(TConvertCase{"B24to8", pf24bit, pf8bit, true}, TConvertCase{"B8to24", pf8bit, pf24bit, true},
                    TConvertCase{"B24to32", pf24bit, pf32bit, true}, TConvertCase{"B32to24", pf32bit, pf24bit, true},
                    TConvertCase{"B24to16", pf24bit, pf16bit, true}, TConvertCase{"B15to24", pf15bit, pf24bit, true},
                    TConvertCase{"B24to4", pf24bit, pf4bit, true}, TConvertCase{"B4to8", pf4bit, pf8bit, true},
                    TConvertCase{"B24to1", pf24bit, pf1bit, false}, TConvertCase{"B1to24", pf1bit, pf24bit, false},
                    TConvertCase{"DeviceTo8", pfDevice, pf8bit, true}, TConvertCase{"B8to1", pf8bit, pf1bit, false}),
    [](const testing::TestParamInfo<TConvertCase>& i) { return i.param.Name; });

TEST(Bitmap, IndexedTargetsTakeTheNearestEntryOfTheOwnColourTable) {
  // A palette of four entries: black, grey 100, grey 200, white.
  const RGBQUAD table[4] = {{0, 0, 0, 0}, {100, 100, 100, 0}, {200, 200, 200, 0}, {255, 255, 255, 0}};
  // Build the bitmap through 24 bits so the 8-bit conversion must choose indices.
  TBitmap src;
  src.SetPixelFormat(pf24bit);
  src.SetSize(3, 1);
  src.Canvas().SetPixels(0, 0, RGB(120, 120, 120));  // nearer 100
  src.Canvas().SetPixels(1, 0, RGB(150, 150, 150));  // exactly between 100 and 200: lower index wins
  // Squared distance to white is 15² + 5² + 0² = 250, and to grey 200 it is 40² + 50² + 55² =
  // 7125, so index 3 is expected.
  src.Canvas().SetPixels(2, 0, RGB(240, 250, 255));
  TMaxLogPalette pal{};
  pal.palVersion = 0x300;
  pal.palNumEntries = 4;
  for (int i = 0; i < 4; ++i) pal.palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  // The palette is set while the bitmap still has 24 bits, where pixels do not use it. The
  // conversion that follows must take these four entries as its colour table and not a default
  // one, which the count of 4 confirms.
  src.SetPalette(CreatePalette(pal));
  src.SetPixelFormat(pf8bit);
  ASSERT_EQ(src.ColorTableCount(), 4);
  EXPECT_EQ(src.ScanLine(0)[0], 1);
  EXPECT_EQ(src.ScanLine(0)[1], 1);
  EXPECT_EQ(src.ScanLine(0)[2], 3);
}

TEST(Bitmap, PaletteSurvivesARoundTripThroughTwentyFourBits) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf8bit);
  bmp.SetSize(4, 1);
  RGBQUAD grey[256];
  // The 256 greys all differ, so a colour taken from this table has one entry at distance 0, and
  // the way back can only give the index it came from.
  for (int i = 0; i < 256; ++i) grey[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  bmp.SetColorTable(0, 256, grey);
  const uint8_t indices[4] = {7, 77, 177, 250};
  std::memcpy(bmp.ScanLine(0), indices, 4);
  // The 24-bit bitmap must hold on to the colour table although its pixels no longer need it.
  // Converting back with another table would give other indices than 7, 77, 177 and 250.
  bmp.SetPixelFormat(pf24bit);
  EXPECT_EQ(bmp.Canvas().Pixels(1, 0), RGB(77, 77, 77));
  bmp.SetPixelFormat(pf8bit);
  EXPECT_EQ(std::memcmp(bmp.ScanLine(0), indices, 4), 0);
}

TEST(Bitmap, AssignCopiesPixelsFormatAndTable) {
  TBitmap a;
  a.SetPixelFormat(pf4bit);
  a.SetSize(3, 2);
  a.Canvas().SetPixels(1, 1, clRed);
  TBitmap b;
  b.Assign(&a);
  EXPECT_EQ(b.PixelFormat(), pf4bit);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.ColorTableCount(), 16);
  EXPECT_EQ(b.Canvas().Pixels(1, 1), clRed);
  a.Canvas().SetPixels(1, 1, clBlue);
  EXPECT_EQ(b.Canvas().Pixels(1, 1), clRed);  // a deep copy
  // Freeing the image drops the size but not the format, so a later SetSize would again make a
  // 4-bit bitmap.
  b.FreeImage();
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.PixelFormat(), pf4bit);
}

TEST(BitmapCanvas, FillRectExcludesRightAndBottomAndClips) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(5, 5);
  bmp.Canvas().Brush.Color = clRed;
  bmp.Canvas().FillRect(Rect(1, 1, 3, 3));
  // Only pixel (4, 4) lies inside the 5 x 5 bitmap; the rest of the rectangle is cut off.
  bmp.Canvas().FillRect(Rect(4, 4, 100, 100));
  EXPECT_EQ(bmp.Canvas().Pixels(1, 1), clRed);
  EXPECT_EQ(bmp.Canvas().Pixels(2, 2), clRed);
  EXPECT_EQ(bmp.Canvas().Pixels(3, 2), clBlack);
  EXPECT_EQ(bmp.Canvas().Pixels(2, 3), clBlack);
  EXPECT_EQ(bmp.Canvas().Pixels(4, 4), clRed);
  // Reading a pixel outside the bitmap gives CLR_INVALID, unlike ScanLine, which raises for a row
  // outside it.
  EXPECT_EQ(bmp.Canvas().Pixels(5, 0), static_cast<TColor>(CLR_INVALID));
  bmp.Canvas().Brush.Color = clWindow;  // system colours resolve on the canvas
  bmp.Canvas().FillRect(Rect(0, 0, 1, 1));
  EXPECT_EQ(bmp.Canvas().Pixels(0, 0), clWhite);
}

TEST(BitmapCanvas, StretchDrawIsNearestNeighbourAndDrawConverts) {
  TBitmap src;
  src.SetPixelFormat(pf24bit);
  src.SetSize(2, 1);
  src.Canvas().SetPixels(0, 0, clRed);
  src.Canvas().SetPixels(1, 0, clBlue);
  TBitmap dst;
  dst.SetPixelFormat(pf8bit);
  dst.SetSize(4, 2);
  // Two columns spread over four, so destination columns 0 and 1 take source column 0, and columns
  // 2 and 3 take column 1. The single source row fills both destination rows.
  dst.Canvas().StretchDraw(Rect(0, 0, 4, 2), &src);
  EXPECT_EQ(dst.Canvas().Pixels(0, 1), clRed);
  EXPECT_EQ(dst.Canvas().Pixels(1, 0), clRed);
  EXPECT_EQ(dst.Canvas().Pixels(2, 0), clBlue);
  EXPECT_EQ(dst.Canvas().Pixels(3, 1), clBlue);
  TBitmap dst32;
  dst32.SetPixelFormat(pf32bit);
  dst32.SetSize(3, 1);
  dst32.Canvas().Draw(1, 0, &src);
  EXPECT_EQ(dst32.Canvas().Pixels(0, 0), clBlack);
  EXPECT_EQ(dst32.Canvas().Pixels(1, 0), clRed);
  EXPECT_EQ(dst32.Canvas().Pixels(2, 0), clBlue);
}

TEST(BitmapPalette, HalftoneHoldsStaticColoursCubeAndGreys) {
  const auto& t = HalftonePaletteEntries();
  EXPECT_EQ(t[0].peRed + t[0].peGreen + t[0].peBlue, 0);
  // The bitwise AND is 255 only when all three channels are 255, so this one check requires white.
  EXPECT_EQ(t[255].peRed & t[255].peGreen & t[255].peBlue, 255);
  // Lowest index wins ties: black is both entry 0 and the first cube entry.
  EXPECT_EQ(GetNearestPaletteIndex(CreateHalftonePalette(), clBlack), 0u);
  // Six levels per channel, 51 apart, follow the first ten entries, with red running fastest:
  // levels 1, 2 and 3 give 10 + 1 + 12 + 108 = 131.
  EXPECT_EQ(GetNearestPaletteIndex(CreateHalftonePalette(), RGB(51, 102, 153)), 10u + 1 + 2 * 6 + 3 * 36);
  PALETTEENTRY sys[256];
  EXPECT_EQ(GetSystemPaletteEntries(0, 256, sys), 256u);
  EXPECT_EQ(GetNearestPaletteIndex(nullptr, clRed), CLR_INVALID);
}

TEST(BitmapPalette, NearestSearchEqualsTheFullScanTiesIncluded) {
  std::mt19937 rng(5);
  for (int round = 0; round < 20; ++round) {
    // Coarse levels make equal distances common, so the lowest-index rule is exercised.
    RGBQUAD table[256];
    const int n = 1 + int(rng() % 256);
    for (int i = 0; i < n; ++i)
      table[i] = RGBQUAD{uint8_t(rng() % 5 * 60), uint8_t(rng() % 5 * 60), uint8_t(rng() % 5 * 60), 0};
    TNearestColorIndex nearest(table, n);
    for (int k = 0; k < 300; ++k) {
      // Half of the blue values fall on a level of the table, the other half anywhere, so exact
      // hits and values between levels both occur.
      const uint8_t r = uint8_t(rng()), g = uint8_t(rng()), b = uint8_t(rng() % 2 ? rng() : rng() % 5 * 60);
      // Above the largest possible distance, 3 x 255² = 195,075, so entry 0 is always accepted
      // first. The strict comparison in the loop then keeps the lowest index among equals.
      int best = 1 << 30, bestIndex = 0;
      for (int i = 0; i < n; ++i) {
        const int dr = table[i].rgbRed - r, dg = table[i].rgbGreen - g, db = table[i].rgbBlue - b;
        if (dr * dr + dg * dg + db * db < best) best = dr * dr + dg * dg + db * db, bestIndex = i;
      }
      ASSERT_EQ(nearest.Find(r, g, b), bestIndex) << round << " " << k;
    }
  }
}

TEST(BitmapPalette, BulkSearchEqualsTheFullScanOverTheWholeCube) {
  // Bulk lookups go through per-cell candidate lists; steps below the cell width visit every cell.
  std::mt19937 rng(9);
  RGBQUAD table[256];
  for (RGBQUAD& q : table) q = RGBQUAD{uint8_t(rng()), uint8_t(rng()), uint8_t(rng() % 4 * 85), 0};
  table[200] = table[3];  // a twin: the lower index must win
  TNearestColorIndex nearest(table, 256);
  // The steps give 37 x 52 x 86 = 165,464 lookups in one index, against 300 for each table in the
  // test before.
  for (int r = 0; r < 256; r += 7)
    for (int g = 0; g < 256; g += 5)
      for (int b = 0; b < 256; b += 3) {
        int best = 1 << 30, bestIndex = 0;
        for (int i = 0; i < 256; ++i) {
          const int dr = table[i].rgbRed - r, dg = table[i].rgbGreen - g, db = table[i].rgbBlue - b;
          if (dr * dr + dg * dg + db * db < best) best = dr * dr + dg * dg + db * db, bestIndex = i;
        }
        ASSERT_EQ(nearest.Find(uint8_t(r), uint8_t(g), uint8_t(b)), bestIndex) << r << " " << g << " " << b;
      }
}

}  // namespace
