// The painter service: its start-up state, the active colour table, and the fills of blocks and bitmaps.
#include "raster/RastPaint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Errors.h"
#include "platform/Modules.h"
#include "raster/RastManage.h"
#include "raster/RastPaintReference.h"

using painttest::SizeBitmap;

namespace {

// Reads the shared painter's start-up values, so a test that changes its colour table or flags has
// to put them back. The step of 51 visits entries 0, 51 and so on up to 255, both ends of the ramp
// included.
TEST(RastPaint, StartsWithTheGreyRampAndMergesTransforms) {
  ASSERT_NE(RastPainter, nullptr);
  EXPECT_TRUE(ModuleStarted("RastPaint"));
  EXPECT_EQ(RastPainter->UnitFileName(), "RastPaint");
  EXPECT_TRUE(RastPainter->Merge_View_Transform());
  EXPECT_FALSE(RastPainter->EnableQuickPaint());
  EXPECT_FALSE(RastPainter->IgnoreRgb32AlphaChannel());
  for (int i = 0; i < 256; i += 51) {
    const RGBQUAD& e = RastPainter->FActColorTable[i];
    EXPECT_EQ(e.rgbBlue, i);
    EXPECT_EQ(e.rgbGreen, i);
    EXPECT_EQ(e.rgbRed, i);
  }
  EXPECT_THROW(RastPainter->RastPainterProc(0), EAbstractError);
}

// The painter is shared by the tests, so the table must end up as it was found. The final
// comparison is bytewise and therefore covers the reserved byte of each entry as well as its
// colours.
TEST(RastPaint, StoreAndRestoreTheActiveColourTable) {
  const TColorTable original = RastPainter->FActColorTable;
  RastPainter->Store_ActColorTable();
  TColorTable red{};
  for (RGBQUAD& q : red) q = RGBQUAD{0, 0, 255, 0};
  RastPainter->Assign_ActColorTable(red);
  EXPECT_EQ(RastPainter->FActColorTable[9].rgbRed, 255);
  RastPainter->ReStore_ActColorTable();
  EXPECT_EQ(std::memcmp(RastPainter->FActColorTable.data(), original.data(), sizeof(TColorTable)), 0);
}

TEST(RastPaint, PaletteBecomesTableWithFlagsAsReserved) {
  TMaxLogPalette pal{};
  pal.palNumEntries = 1;  // not consulted: all 256 entries are taken
  // A palette entry lists red, green, blue and flags, while a table entry starts with blue. Four
  // different values reveal any channel that lands in the wrong place.
  pal.palPalEntry[200] = PALETTEENTRY{10, 20, 30, 4};
  TColorTable t;
  RastPainter->TMaxLogPaletteToTColorTable(pal, t);
  EXPECT_EQ(t[200].rgbBlue, 30);
  EXPECT_EQ(t[200].rgbGreen, 20);
  EXPECT_EQ(t[200].rgbRed, 10);
  EXPECT_EQ(t[200].rgbReserved, 4);
}

// ---- Block fills ----

struct TFillCase {
  const char* Name;
  int Bpp;
  TColor Color;
  std::vector<uint8_t> Pixel;  // the bytes of every filled pixel
};

class RastPaintFill : public testing::TestWithParam<TFillCase> {};

// A 5 x 3 block whose rows carry padding, filled whole: every pixel the same bytes, the padding 0.
TEST_P(RastPaintFill, WholeBlockBytesAndZeroPadding) {
  const TFillCase& k = GetParam();
  // Rounds the row up to four bytes and adds four more, so each format has padding to check. At 3
  // bytes per pixel 15 bytes round to 16 and the stride is 20, leaving 5 padding bytes; at 4 bytes
  // per pixel the stride is 24, leaving 4.
  const int w = 5, h = 3, stride = ((w * k.Bpp + 3) & ~3) + 4;
  // No expected pixel or padding byte is 0xAA, so a byte the fill skips shows up as a failure.
  std::vector<uint8_t> block(size_t(stride) * h, 0xAA);
  RastPainter->FillScan0(block.data(), stride, w, h, k.Color, k.Bpp, nullptr);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = block.data() + y * stride;
    for (int x = 0; x < w; ++x) EXPECT_EQ(std::vector<uint8_t>(row + x * k.Bpp, row + (x + 1) * k.Bpp), k.Pixel);
    for (int i = w * k.Bpp; i < stride; ++i) EXPECT_EQ(row[i], 0) << "padding byte " << i;
  }
}

// Pixels are stored blue first, so red is 0, 0, 255, and a fourth byte is written as 0. With one
// byte per pixel the colour is taken as a plain number of which the low byte remains: 5 stays 5
// and 0x300 becomes 0. With two bytes only the blue and green of aqua are kept.
INSTANTIATE_TEST_SUITE_P(
    Formats, RastPaintFill,
    testing::Values(TFillCase{"Red24", 3, clRed, {0, 0, 255}}, TFillCase{"Red32", 4, clRed, {0, 0, 255, 0}},
                    TFillCase{"Index8", 1, 5, {5}}, TFillCase{"Black24", 3, clBlack, {0, 0, 0}},
                    TFillCase{"Black8", 1, 0x300, {0}}, TFillCase{"Teal32", 4, clTeal, {128, 128, 0, 0}},
                    TFillCase{"TwoBytes", 2, clAqua, {255, 255}},
                    // System colours are not resolved: their low three bytes are red, green and blue.
                    TFillCase{"SystemColour24", 3, clWindow, {0, 0, 5}}),
    [](const testing::TestParamInfo<TFillCase>& i) { return std::string(i.param.Name); });

// Right and Bottom are inclusive on both sides of the table: {1, 1, 3, 2} covers three columns and
// two rows. For the cases that change nothing, 1, 0, 0, 0 makes the test's inside condition false
// for every pixel.
struct TRectCase {
  const char* Name;
  TRect Rect;
  int Left, Top, Right, Bottom;  // the pixels that change; Left > Right for none
};

class RastPaintFillRect : public testing::TestWithParam<TRectCase> {};

TEST_P(RastPaintFillRect, OrderedAndClipped) {
  const TRectCase& k = GetParam();
  // Six pixels of three bytes take 18 bytes, so bytes 18 and 19 of each row are padding.
  const int w = 6, h = 4, stride = 20;
  std::vector<uint8_t> block(size_t(stride) * h, 0x11);
  const TRect rect = k.Rect;
  RastPainter->FillScan0(block.data(), stride, w, h, clBlue, 3, &rect);
  // In the swapped case Left is 3 and would read 1 if the fill had sorted the corners in place.
  EXPECT_EQ(rect.Left, k.Rect.Left);  // the caller's rectangle stays as it was
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool in = x >= k.Left && x <= k.Right && y >= k.Top && y <= k.Bottom;
      const uint8_t* p = block.data() + y * stride + x * 3;
      EXPECT_EQ(p[0], in ? 255 : 0x11) << x << "," << y;
      EXPECT_EQ(p[2], in ? 0 : 0x11) << x << "," << y;
    }
  // A fill with a rectangle leaves the padding alone even when the clipped rectangle covers the
  // whole block, as in BeyondTheBlock. Only a fill with a null rectangle zeroes it.
  for (int y = 0; y < h; ++y) EXPECT_EQ(block[size_t(y * stride + 18)], 0x11);  // padding untouched
}

// The block's last pixel is (5, 3). SinglePixel hits exactly that corner, while WhollyRight and
// WhollyBelow start one step past it, so an off-by-one in the clipping fails on one side or the
// other.
INSTANTIATE_TEST_SUITE_P(Rects, RastPaintFillRect,
                         testing::Values(TRectCase{"Inside", {1, 1, 3, 2}, 1, 1, 3, 2},
                                         TRectCase{"CornersSwapped", {3, 2, 1, 1}, 1, 1, 3, 2},
                                         TRectCase{"BeyondTheBlock", {-5, -2, 40, 30}, 0, 0, 5, 3},
                                         TRectCase{"SinglePixel", {5, 3, 5, 3}, 5, 3, 5, 3},
                                         TRectCase{"WhollyLeft", {-9, 0, -1, 3}, 1, 0, 0, 0},
                                         TRectCase{"WhollyRight", {6, 0, 9, 3}, 1, 0, 0, 0},
                                         TRectCase{"WhollyBelow", {0, 4, 5, 8}, 1, 0, 0, 0}),
                         [](const testing::TestParamInfo<TRectCase>& i) { return std::string(i.param.Name); });

// The leftmost pixel is the highest bit of a byte. With a stride of 4, row 1 starts at byte 4,
// where pixels 3 to 7 are the low five bits; pixels 8 to 12 are the high five bits of byte 5.
TEST(RastPaintFill1Bit, SpanThreeToTwelveChangesOnlyItsBits) {
  std::vector<uint8_t> block(4 * 3, 0);
  const TRect rect{3, 1, 12, 1};
  RastPainter->FillScan0_1Bit(block.data(), 4, 20, 3, clMaroon, &rect);  // a dark colour still sets bits
  EXPECT_EQ(block[4], 0x1F);                                             // bits 4..0 of byte 0
  EXPECT_EQ(block[5], 0xF8);                                             // bits 7..3 of byte 1
  for (int i : {0, 1, 2, 3, 6, 7, 8, 9, 10, 11}) EXPECT_EQ(block[size_t(i)], 0) << i;
  // Starting from all ones makes the cleared bits visible. The results 0xE0 and 0x07 are the
  // complements of the two masks above, so the neighbouring pixels in the shared bytes survive.
  std::fill(block.begin(), block.end(), 0xFF);
  RastPainter->FillScan0_1Bit(block.data(), 4, 20, 3, clBlack, &rect);
  EXPECT_EQ(block[4], 0xE0);
  EXPECT_EQ(block[5], 0x07);
  EXPECT_EQ(block[0], 0xFF);
}

// Eleven pixels fill byte 0 and the top three bits of byte 1, hence 0xFF and 0xE0. The five unused
// bits of byte 1 count as padding and are zeroed together with bytes 2 and 3.
TEST(RastPaintFill1Bit, WholeBlockSetsThePixelsAndZeroesThePadding) {
  std::vector<uint8_t> block(4 * 2, 0x5A);
  RastPainter->FillScan0_1Bit(block.data(), 4, 11, 2, clWhite, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 4), (std::vector<uint8_t>{0xFF, 0xE0, 0, 0}));
  RastPainter->FillScan0_1Bit(block.data(), 4, 11, 2, clBlack, nullptr);
  EXPECT_EQ(block, std::vector<uint8_t>(8, 0));
}

// Each call breaks one condition: a null block, no width, a negative height, a pixel size outside
// 1 to 4, or a stride too short for the row. The block must come through with all its bytes
// unchanged.
TEST(RastPaintFill, NothingForBadBlocks) {
  std::vector<uint8_t> block(16, 0x33);
  RastPainter->FillScan0(nullptr, 8, 2, 2, clRed, 3, nullptr);
  RastPainter->FillScan0(block.data(), 8, 0, 2, clRed, 3, nullptr);
  RastPainter->FillScan0(block.data(), 8, 2, -1, clRed, 3, nullptr);
  RastPainter->FillScan0(block.data(), 8, 2, 2, clRed, 0, nullptr);
  RastPainter->FillScan0(block.data(), 8, 2, 2, clRed, 5, nullptr);
  RastPainter->FillScan0(block.data(), 4, 2, 2, clRed, 3, nullptr);  // stride shorter than a row
  RastPainter->FillScan0_1Bit(block.data(), 0, 9, 2, clRed, nullptr);
  EXPECT_EQ(block, std::vector<uint8_t>(16, 0x33));
}

// ---- Bitmap fills ----

// The rectangle is in the buffer's row order: row 0 is the first row in memory, the picture's bottom row.
class RastPaintFillTBitmapRect : public testing::TestWithParam<TPixelFormat> {};

TEST_P(RastPaintFillTBitmapRect, RowsCountFromTheBottomRow) {
  TBitmap b;
  SizeBitmap(b, GetParam(), 4, 5);
  // An 8-bit bitmap stores palette indices, so it needs a palette holding black and white before
  // those colours can be filled and read back exactly.
  if (GetParam() == pf8bit) RastManager->AssignGrayLevePalette(&b);
  RastPainter->FillTBitmap(&b, clWhite);
  // In a picture five rows high, memory row m is picture row 4 - m. Rows 0 and 1 are therefore
  // picture rows 4 and 3, which is the y >= 3 in the check below.
  const TRect rect{1, 0, 2, 1};  // memory rows 0 and 1: the picture's two bottom rows
  RastPainter->FillTBitmap(&b, clBlack, &rect);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(b.Canvas().Pixels(x, y), x >= 1 && x <= 2 && y >= 3 ? clBlack : clWhite) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Formats, RastPaintFillTBitmapRect, testing::Values(pf8bit, pf24bit, pf32bit),
                         [](const testing::TestParamInfo<TPixelFormat>& i) {
                           return std::string(i.param == pf8bit ? "Bits8" : i.param == pf24bit ? "Bits24" : "Bits32");
                         });

TEST(RastPaintFillTBitmap, RectangleRowsAreTheFillScan0Rows) {
  // The same rectangle through FillTBitmap and through FillScan0 on the bitmap's memory gives the same bytes.
  TBitmap a, b;
  SizeBitmap(a, pf24bit, 6, 4);
  SizeBitmap(b, pf24bit, 6, 4);
  // Sorted, the rectangle covers columns 1 to 4 and memory rows 2 and 3. In a picture four rows
  // high those are picture rows 1 and 0, so picture row 2 must stay black.
  const TRect rect{4, 3, 1, 2};  // corners in any order
  RastPainter->FillTBitmap(&a, clRed, &rect);
  RastPainter->FillScan0(b.Bits(), b.RowBytes(), 6, 4, clRed, 3, &rect);
  // Whole rows are compared, padding included, so both ways have to agree on the bytes after the
  // last pixel too.
  EXPECT_EQ(std::vector<uint8_t>(a.Bits(), a.Bits() + a.RowBytes() * 4),
            std::vector<uint8_t>(b.Bits(), b.Bits() + b.RowBytes() * 4));
  EXPECT_EQ(a.Canvas().Pixels(1, 0), clRed);  // memory row 3 is the top row
  EXPECT_EQ(a.Canvas().Pixels(1, 2), clBlack);
}

TEST(RastPaintFillTBitmap, EveryFormatAndTheFrameColourIsIgnored) {
  for (TPixelFormat f : {pf8bit, pf24bit, pf32bit}) {
    TBitmap b;
    SizeBitmap(b, f, 3, 3);
    const TColor frame = clBlue;
    RastPainter->FillTBitmap(&b, clLime, nullptr, &frame);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(b.Canvas().Pixels(x, y), clLime) << int(f);
  }
  TBitmap mono;
  SizeBitmap(mono, pf1bit, 10, 3);
  const TRect rect{8, 2, 9, 2};
  // Pixels 8 and 9 are the top two bits of the second byte, which gives 0xC0. Grey sets the bits
  // because any colour but black does, as the maroon fill above also shows.
  RastPainter->FillTBitmap(&mono, clGray, &rect);  // memory row 2 (the top row), two right pixels
  EXPECT_EQ(mono.ScanLine(0)[1], 0xC0);
  EXPECT_EQ(mono.ScanLine(2)[1], 0x00);
}

// On the grey ramp 101 is nearest by squared distance: 1 + 1 + 1 = 3, against 4 for entry 100 and
// 8 for entry 102. A sum of absolute differences would choose 100 instead, with 2 against 3, so
// the colour was picked to tell the two measures apart.
TEST(RastPaintFillTBitmap, EightBitTakesTheNearestIndex) {
  TBitmap b;
  SizeBitmap(b, pf8bit, 2, 2);
  RastManager->AssignGrayLevePalette(&b);
  RastPainter->FillTBitmap(&b, RGB(100, 100, 102));
  EXPECT_EQ(b.ScanLine(0)[0], 101);
  EXPECT_EQ(b.ScanLine(1)[1], 101);
}

TEST(RastPaintFillTBitmap, OtherFormatsAndEmptyBitmapsStayUnchanged) {
  for (TPixelFormat f : {pf4bit, pf15bit, pf16bit}) {
    TBitmap b;
    SizeBitmap(b, f, 4, 2);
    // Taken after sizing and before the fill, so the comparison shows whether any byte changed,
    // whatever the bitmap started with.
    const std::vector<uint8_t> before(b.Bits(), b.Bits() + b.RowBytes() * 2);
    RastPainter->FillTBitmap(&b, clWhite);
    EXPECT_EQ(std::vector<uint8_t>(b.Bits(), b.Bits() + b.RowBytes() * 2), before) << int(f);
  }
  TBitmap empty;
  RastPainter->FillTBitmap(&empty, clWhite);
  RastPainter->FillTBitmap(nullptr, clWhite);
  EXPECT_TRUE(empty.Empty());
}

// ---- Scratch memory ----

TEST(RastPaint, PaintingAfterReturnMemoryRegrowsTheArrays) {
  // Empties the painter's row arrays, so the painting below cannot lean on what an earlier test
  // left there.
  RastPainter->ReturnMemory();
  EXPECT_TRUE(RastPainter->FPImgLines8.empty());
  EXPECT_TRUE(RastPainter->FPImgLines24.empty());
  TRastView v;
  RastViewControler->InitialView(v);
  // A canvas and an image of 4 x 3 pixels with equal corners give a one to one view, so the last
  // image pixel lands on the last canvas pixel, the one probed below.
  RastViewControler->RefreshView1(v, 0, 0, 3, 2, 0, 0, 3, 2);
  for (TPixelFormat f : {pf8bit, pf24bit}) {
    TBitmap img, cnv;
    SizeBitmap(img, f, 4, 3);
    SizeBitmap(cnv, f, 4, 3);
    if (f == pf8bit) {
      RastManager->AssignGrayLevePalette(&img);
      RastManager->AssignGrayLevePalette(&cnv);
    }
    RastPainter->FillTBitmap(&img, RGB(200, 200, 200));
    RastPainter->PaintTBitmap(nullptr, v, &cnv, &img);
    EXPECT_EQ(cnv.Canvas().Pixels(3, 2), RGB(200, 200, 200)) << int(f);
    // Blending rebuilds the row array of the image's format.
    if (f == pf24bit) {
      const uint8_t alpha = 255;
      // The image is handed over from ScanLine(2), its bottom row, because that row comes first in
      // memory and the following ones are reached with a positive stride.
      RastPainter->PaintScan0_AlphaBlend(nullptr, v, &cnv, img.ScanLine(2), img.RowBytes(), 4, 3, 3, true, &alpha,
                                         nullptr);
      // The array must hold at least one entry for each of the three image rows. It may be larger,
      // so the test asks for no exact size.
      EXPECT_GE(RastPainter->FPImgLines24.size(), 3u);
    }
  }
}

}  // namespace
