// The painting entry points over bitmaps: the format pairs, pfDevice canvases, the image-process
// dialog's preview, alpha bitmaps and the unrotated raw copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "raster/RastManage.h"
#include "raster/RastPaint.h"
#include "raster/RastPaintReference.h"

using namespace painttest;

namespace {

// The image window and the canvas window are the same inclusive rectangle, so canvas pixel (x, y)
// shows image pixel (x, y) and the tests can probe both at one coordinate.
TRastView OneToOne(int w, int h) {
  TRastView v;
  RastViewControler->InitialView(v);
  RastViewControler->RefreshView1(v, 0, 0, w - 1, h - 1, 0, 0, w - 1, h - 1);
  return v;
}

// For whole-byte formats: the pixel size comes from an integer division by 8. In a 24-bit row, x =
// 2 gives bytes 6 to 8.
std::vector<uint8_t> PixelBytes(TBitmap& b, int x, int y) {
  const int bpp = b.BitsPerPixel() / 8;
  return std::vector<uint8_t>(b.ScanLine(y) + x * bpp, b.ScanLine(y) + (x + 1) * bpp);
}

// A 4 x 3 image whose pixel (2, 1) is known: a set bit; index 7 (blue 1, green 2, red 3); bytes 11, 22,
// 33 (and 44).
void MakeImage(TBitmap& b, TPixelFormat f) {
  SizeBitmap(b, f, 4, 3);
  // RowBytes takes in the row padding too. After this, pixel (2, 1) is the one that differs from
  // zero.
  for (int y = 0; y < 3; ++y) std::memset(b.ScanLine(y), 0, size_t(b.RowBytes()));
  switch (f) {
    // The leftmost pixel sits in the top bit, so 0x20 (0010 0000) sets column 2.
    case pf1bit: b.ScanLine(1)[0] = 0x20; break;
    case pf8bit: {
      // Entry 7 differs from its own index in each colour, so a paint through this table (1, 2, 3)
      // can be told from one through a grey table (7, 7, 7).
      TColorTable t{};
      t[7] = RGBQUAD{1, 2, 3, 0};
      RastManager->AssignPalette_TColorTable(&b, t);
      b.ScanLine(1)[2] = 7;
      break;
    }
    // Column 2 starts at byte 2 * 3 = 6, or 2 * 4 = 8 in the 32-bit case. The explicit length
    // keeps the literal's closing zero out of the row.
    case pf24bit: std::memcpy(b.ScanLine(1) + 6, "\x0B\x16\x21", 3); break;
    case pf32bit: std::memcpy(b.ScanLine(1) + 8, "\x0B\x16\x21\x2C", 4); break;
    // A pf4bit image stays all zero; its case expects no painting, so it needs no marked pixel.
    default: break;
  }
}

struct TPairCase {
  const char* Name;
  TPixelFormat Img, Cnv;
  std::vector<uint8_t> At21;  // canvas pixel (2, 1) afterwards; empty: unchanged
};

class RastPaintImagePairs : public testing::TestWithParam<TPairCase> {};

TEST_P(RastPaintImagePairs, PaintTBitmapByFormat) {
  const TPairCase& k = GetParam();
  TBitmap img, cnv;
  MakeImage(img, k.Img);
  SizeBitmap(cnv, k.Cnv, 4, 3);
  // 0x99 differs from the image's zeros and from each expected result, so a canvas that was
  // painted cannot pass for one left alone.
  for (int y = 0; y < 3; ++y) std::memset(cnv.ScanLine(y), 0x99, size_t(cnv.RowBytes()));
  const std::vector<uint8_t> before = PixelBytes(cnv, 2, 1);
  RastPainter->PaintTBitmap(nullptr, OneToOne(4, 3), &cnv, &img);
  EXPECT_EQ(PixelBytes(cnv, 2, 1), k.At21.empty() ? before : k.At21);
  // The second probe catches a paint of the image's zero background. The canvas started uniform,
  // so the bytes saved from (2, 1) also hold for (0, 0).
  if (k.At21.empty()) {
    EXPECT_EQ(PixelBytes(cnv, 0, 0), before);
  }
}

// A set bit becomes white, with 0x7F as the fourth byte on a 32-bit canvas. The bitmap entry point
// takes fewer pairs than PaintScan0: 8 to 32 and 24 to 32 bits are refused here, yet the kernel
// tests paint both through PaintScan0.
INSTANTIATE_TEST_SUITE_P(Formats, RastPaintImagePairs,
                         testing::Values(TPairCase{"Bit1To8", pf1bit, pf8bit, {255}},
                                         TPairCase{"Bit1To24", pf1bit, pf24bit, {255, 255, 255}},
                                         TPairCase{"Bit1To32", pf1bit, pf32bit, {255, 255, 255, 0x7F}},
                                         TPairCase{"Index8To8KeepsTheIndex", pf8bit, pf8bit, {7}},
                                         TPairCase{"Index8To24ThroughItsOwnTable", pf8bit, pf24bit, {1, 2, 3}},
                                         TPairCase{"Index8To32PaintsNothing", pf8bit, pf32bit, {}},
                                         TPairCase{"Rgb24To24", pf24bit, pf24bit, {11, 22, 33}},
                                         TPairCase{"Rgb24To32PaintsNothing", pf24bit, pf32bit, {}},
                                         TPairCase{"Rgb24To8PaintsNothing", pf24bit, pf8bit, {}},
                                         TPairCase{"Rgb32To24", pf32bit, pf24bit, {11, 22, 33}},
                                         TPairCase{"Rgb32To32", pf32bit, pf32bit, {11, 22, 33, 44}},
                                         TPairCase{"Rgb32To8PaintsNothing", pf32bit, pf8bit, {}},
                                         TPairCase{"Nibble4To24PaintsNothing", pf4bit, pf24bit, {}},
                                         TPairCase{"Bit1To1PaintsNothing", pf1bit, pf1bit, {}}),
                         [](const testing::TestParamInfo<TPairCase>& i) { return std::string(i.param.Name); });

TEST(RastPaintImage, DeviceCanvasTakesTheImageFormat) {
  TBitmap img, cnv;
  MakeImage(img, pf24bit);
  // Only the size is set, which leaves the format at pfDevice; the assertion below holds the test
  // to that starting point.
  cnv.SetSize(4, 3);
  ASSERT_EQ(cnv.PixelFormat(), pfDevice);
  RastPainter->PaintTBitmap(nullptr, OneToOne(4, 3), &cnv, &img);
  EXPECT_EQ(cnv.PixelFormat(), pf24bit);
  EXPECT_EQ(PixelBytes(cnv, 2, 1), (std::vector<uint8_t>{11, 22, 33}));
}

// The snapshot is taken before the four calls: no canvas, no image, a bitmap that was not given a
// size, and one with height 3 but width 0. One comparison at the end covers them all.
TEST(RastPaintImage, NilAndEmptyBitmapsChangeNothing) {
  TBitmap img, cnv, empty;
  MakeImage(img, pf24bit);
  SizeBitmap(cnv, pf24bit, 4, 3);
  const std::vector<uint8_t> before(cnv.Bits(), cnv.Bits() + cnv.RowBytes() * 3);
  RastPainter->PaintTBitmap(nullptr, OneToOne(4, 3), nullptr, &img);
  RastPainter->PaintTBitmap(nullptr, OneToOne(4, 3), &cnv, nullptr);
  RastPainter->PaintTBitmap(nullptr, OneToOne(4, 3), &cnv, &empty);
  empty.SetSize(0, 3);
  RastPainter->PaintTBitmap(nullptr, OneToOne(4, 3), &cnv, &empty);
  EXPECT_EQ(std::vector<uint8_t>(cnv.Bits(), cnv.Bits() + cnv.RowBytes() * 3), before);
}

TEST(RastPaintImage, EightBitPaintReloadsTheGreyTable) {
  TColorTable red{};
  // With 255 in each rgbRed, the 7 read at the end can only come from a reload. It cannot come
  // from the image's own table either, whose entry 7 has red 3.
  for (RGBQUAD& q : red) q = RGBQUAD{0, 0, 255, 0};
  RastPainter->Assign_ActColorTable(red);
  TBitmap img, cnv;
  MakeImage(img, pf8bit);
  SizeBitmap(cnv, pf8bit, 4, 3);
  RastPainter->PaintTBitmap(nullptr, OneToOne(4, 3), &cnv, &img);
  EXPECT_EQ(RastPainter->FActColorTable[7].rgbRed, 7);
}

// The image-process dialog's preview: a view fitted to the preview, the preview cleared, the image
// painted through the view.
TEST(RastPaintImage, DialogPreviewOfA24BitImage) {
  TBitmap img, preview;
  SizeBitmap(img, pf24bit, 50, 30);
  TTestBlock noise(50, 30, 3, true, 42);
  // 150 is 50 pixels of 3 bytes. Rows are copied one at a time because the bitmap's row order and
  // the block's need not agree.
  for (int y = 0; y < 30; ++y) std::memcpy(img.ScanLine(y), noise.Row(y), 150);
  SizeBitmap(preview, pf24bit, 20, 16);
  TRastView view;
  RastViewControler->InitialView(view);
  RastViewControler->RefreshView1(view, 0, 0, img.Width() - 1, img.Height() - 1, 0, 0, preview.Width() - 1,
                                  preview.Height() - 1);
  // The fill has to come before the paint: canvas pixels outside the fitted image keep this grey,
  // and the expected rows start from the same 128.
  RastPainter->FillTBitmap(&preview, clGray);
  RastPainter->PaintTBitmap(nullptr, view, &preview, &img);

  std::vector<std::vector<uint8_t>> expected(16, std::vector<uint8_t>(60));
  for (auto& row : expected) std::fill(row.begin(), row.end(), 128);  // the grey background
  int painted = 0;
  // The reference visits just the canvas pixels that have an image pixel under them, and copies
  // that pixel's 3 bytes over the grey.
  RefPaint(view, nullptr, 20, 16, 50, 30, [&](int x, int y, int c, int r) {
    std::memcpy(&expected[size_t(y)][size_t(x) * 3], noise.Pixel(c, r), 3);
    ++painted;
  });
  // More than 200 of the preview's 320 pixels must come from the image, so the row comparison
  // cannot pass on bare background.
  EXPECT_GT(painted, 20 * 10);
  for (int y = 0; y < 16; ++y)
    EXPECT_EQ(std::vector<uint8_t>(preview.ScanLine(y), preview.ScanLine(y) + 60), expected[size_t(y)]) << y;
}

// ---- With alpha ----

TEST(RastPaintImage, AlphaBitmapOfAnotherSizePaintsNothing) {
  TBitmap img, cnv, alpha;
  MakeImage(img, pf24bit);
  SizeBitmap(cnv, pf24bit, 4, 3);
  // The width agrees and only the height is short, so one differing dimension is enough to refuse
  // the paint.
  SizeBitmap(alpha, pf24bit, 4, 2);
  const std::vector<uint8_t> before(cnv.Bits(), cnv.Bits() + cnv.RowBytes() * 3);
  RastPainter->PaintTBitmap_AlphaBlend(nullptr, OneToOne(4, 3), &cnv, &img, &alpha, nullptr, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(cnv.Bits(), cnv.Bits() + cnv.RowBytes() * 3), before);
}

TEST(RastPaintImage, ThirtyTwoBitImageBlendsByItsOwnAlphaOnly) {
  TBitmap img, alpha, a, b;
  MakeImage(img, pf32bit);
  SizeBitmap(alpha, pf24bit, 4, 3);  // all 0: would hide the image if it counted
  for (TBitmap* c : {&a, &b}) {
    SizeBitmap(*c, pf24bit, 4, 3);
    RastPainter->FillTBitmap(c, clSilver);
  }
  // The key has the very colour of pixel (2, 1). If it counted for a 32-bit image, canvas a would
  // differ from canvas b, which is painted without key or alpha bitmap.
  const TBGR24 key{11, 22, 33};
  RastPainter->PaintTBitmap_AlphaBlend(nullptr, OneToOne(4, 3), &a, &img, &alpha, nullptr, &key);
  RastPainter->PaintTBitmap_AlphaBlend(nullptr, OneToOne(4, 3), &b, &img, nullptr, nullptr, nullptr);
  EXPECT_EQ(PixelBytes(a, 2, 1), PixelBytes(b, 2, 1));
  // Alpha 44 of 255 over silver (192).
  EXPECT_EQ(PixelBytes(a, 2, 1), (std::vector<uint8_t>{161, 163, 165}));
}

TEST(RastPaintImage, AlphaBitmapWeighsAnEightBitImage) {
  TBitmap img, cnv, alpha;
  MakeImage(img, pf8bit);
  SizeBitmap(cnv, pf24bit, 4, 3);
  RastPainter->FillTBitmap(&cnv, clBlack);
  SizeBitmap(alpha, pf32bit, 4, 3);
  // Blue is stored first, so the weight is read from the blue byte. Green and red are 0, and a
  // weight taken from them would leave the canvas black.
  RastPainter->FillTBitmap(&alpha, RGB(0, 0, 255));  // first byte 255: opaque
  RastPainter->PaintTBitmap_AlphaBlend(nullptr, OneToOne(4, 3), &cnv, &img, &alpha, nullptr, nullptr);
  EXPECT_EQ(PixelBytes(cnv, 2, 1), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(RastPaintImage, ConstantAlphaDefaultsToOneHundred) {
  TBitmap cnv;
  SizeBitmap(cnv, pf24bit, 2, 2);
  RastPainter->FillTBitmap(&cnv, RGB(100, 100, 100));
  TTestBlock img(2, 2, 3, true, 0);
  std::fill(img.Bytes.begin(), img.Bytes.end(), 200);
  // The first of the two null pointers is the constant alpha, the second the key. At 100 of 255
  // the image gives 200 * 100 / 255 = 78 and the canvas keeps 100 * 155 / 255 = 61.
  RastPainter->PaintScan0_AlphaBlend(nullptr, OneToOne(2, 2), &cnv, img.Scan0(), img.RowBytes, 2, 2, 3, true, nullptr,
                                     nullptr);
  EXPECT_EQ(PixelBytes(cnv, 1, 1), (std::vector<uint8_t>{139, 139, 139}));  // 78 + 61
}

TEST(RastPaintImage, AlphaPaintOfAnEightBitBlockIntoABitmapIsOpaque) {
  TBitmap cnv;
  cnv.SetSize(2, 1);  // pfDevice: takes pf8bit from the block
  TTestBlock img(2, 1, 1, true, 0);
  img.Row(0)[0] = 17, img.Row(0)[1] = 18;
  const uint8_t alpha = 10;
  // The active table belongs to the shared painter and can be left over from an earlier paint, so
  // the test sets a known one.
  RastPainter->Assign_ActColorTable(GrayLevelPalette);
  RastPainter->PaintScan0_AlphaBlend(nullptr, OneToOne(2, 1), &cnv, img.Scan0(), img.RowBytes, 2, 1, 1, true, &alpha,
                                     nullptr);
  EXPECT_EQ(cnv.PixelFormat(), pf8bit);
  // Index 18 arrives whole although an alpha of 10 was passed: indexes are copied, not mixed.
  EXPECT_EQ(cnv.ScanLine(0)[1], 18);
}

// ---- Raw copies through an unrotated view ----

TEST(RastPaintImage, RawCopiesIgnoreTheViewsTurn) {
  for (TPixelFormat f : {pf8bit, pf24bit}) {
    TBitmap img, cnv;
    MakeImage(img, f);
    SizeBitmap(cnv, f, 4, 3);
    TRastView v = OneToOne(4, 3);
    // Turn and mirror are written straight into the fitted view, so its windows and scale stay one
    // to one and only these two fields could move pixels.
    v.ViewDegree = 90;
    v.ViewMirrorX = -1;
    if (f == pf8bit)
      RastPainter->PaintRGB8_TBitmap(v, &cnv, &img);
    else
      RastPainter->PaintBGR24_TBitmap(v, &cnv, &img);
    EXPECT_EQ(PixelBytes(cnv, 2, 1), PixelBytes(img, 2, 1)) << int(f);
    EXPECT_EQ(PixelBytes(cnv, 3, 2), PixelBytes(img, 3, 2)) << int(f);
  }
  TBitmap img8, cnv24;
  MakeImage(img8, pf8bit);
  SizeBitmap(cnv24, pf24bit, 4, 3);
  RastPainter->FillTBitmap(&cnv24, clWhite);
  // An 8-bit image on a 24-bit canvas is refused, not converted through its table, so the white
  // fill must survive.
  RastPainter->PaintBGR24_TBitmap(OneToOne(4, 3), &cnv24, &img8);  // formats must match
  EXPECT_EQ(PixelBytes(cnv24, 2, 1), (std::vector<uint8_t>{255, 255, 255}));
}

TEST(RastPaintImage, ScanZeroRecordsPaintLikeBitmaps) {
  TBitmap img, cnv;
  MakeImage(img, pf32bit);
  SizeBitmap(cnv, pf24bit, 4, 3);
  TScan0Param ci{}, ii{};
  // The records are filled after both bitmaps have their size and pixels. A failure stops the test
  // here, before the painter is handed an empty record.
  ASSERT_TRUE(RastManager->GetTBitmapScan0Param(&cnv, ci));
  ASSERT_TRUE(RastManager->GetTBitmapScan0Param(&img, ii));
  RastPainter->PaintScan0_TScan0Param(nullptr, OneToOne(4, 3), &cnv, &img, ci, ii);
  EXPECT_EQ(PixelBytes(cnv, 2, 1), (std::vector<uint8_t>{11, 22, 33}));
}

}  // namespace
