/*
 * Checks the painter's block transfers by running them beside a plain per-pixel model or against
 * bytes worked out by hand. The raw calls get a TTestBlock for canvas and image; the random tests
 * copy the canvas first, let the model change the copy and the painter the canvas, then compare
 * the whole buffers. The bitmap calls are checked through ScanLine and SaveToBuffer instead. The
 * calls go through the shared RastPainter, whose active colour table one test replaces and a guard
 * puts back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "raster/RastGVariable.h"
#include "raster/RastManage.h"
#include "raster/RastPaint.h"

namespace {

// A pixel block in a buffer of exactly its size, so a read past the last row shows under the sanitizer.
struct TTestBlock {
  // Stride is the byte distance between stored rows, padding included. Bpp counts bytes, so a
  // 24-bit pixel has Bpp 3.
  int32_t W = 0, H = 0, Bpp = 0, Stride = 0;  // Bpp 0 means 1 bit per pixel
  // When set, row 0 is the last one in memory, as in a bottom-up bitmap.
  bool Up = false;
  std::vector<uint8_t> Mem;

  // Rows are not rounded up to four bytes: ten 24-bit pixels with a pad of 2 give a stride of 32,
  // and twelve 1-bit pixels need 2 bytes. The resize zero-fills the buffer, and several tests rely
  // on a new canvas being all zeros.
  TTestBlock(int32_t aW, int32_t aH, int32_t aBpp, int32_t aPad, bool aUp) : W(aW), H(aH), Bpp(aBpp), Up(aUp) {
    Stride = (aBpp == 0 ? (aW + 7) / 8 : aW * aBpp) + aPad;
    Mem.resize(size_t(Stride) * aH);
  }
  // Hides the row order from the callers: with H 3 and Up set, row 0 starts at 2 * Stride. There
  // is no range check, so y must lie in 0..H-1.
  uint8_t* Row(int32_t y) { return Mem.data() + size_t(Up ? H - 1 - y : y) * Stride; }
  // Only for whole-byte pixels. With Bpp 0 it would give the row start whatever x is, which is why
  // 1-bit blocks go through Bit and SetBit.
  uint8_t* Px(int32_t x, int32_t y) { return Row(y) + x * Bpp; }
  // The leftmost pixel is the highest bit: pixel 9 is bit 0x40 of byte 1.
  bool Bit(int32_t x, int32_t y) { return Row(y)[x / 8] & (0x80 >> (x % 8)); }
  void SetBit(int32_t x, int32_t y, bool v) {
    uint8_t& b = Row(y)[x / 8];
    b = uint8_t(v ? b | (0x80 >> (x % 8)) : b & ~(0x80 >> (x % 8)));
  }
};

// Few distinct values, so transparent colours and indices match often.
void FillRandom(TTestBlock& b, std::mt19937& rng) {
  static const uint8_t kValues[] = {0, 7, 200, 255};
  // Row padding is filled too, so the bytes there have a known value that a transfer must
  // preserve.
  for (auto& v : b.Mem) v = kValues[rng() % 4];
}

enum TBltMode { bmPlain, bmTransparentColor, bmTransparentIndex };

// The transfer pixel by pixel: where canvas pixel (x, y) lies in the rectangle and its source pixel in the
// image, the source pixel converted; elsewhere the canvas as it was.
void ReferenceBlt(TTestBlock& cnv, TTestBlock& img, int32_t cnvX, int32_t cnvY, int32_t w, int32_t h, int32_t srcX,
                  int32_t srcY, TBltMode aMode, const TBGR24& aKey, uint8_t aIndex, const TColorTable& aTable) {
  // Walking the canvas rather than the rectangle means nothing outside the canvas can be touched,
  // so clipping comes down to the two tests below.
  for (int32_t y = 0; y < cnv.H; ++y)
    for (int32_t x = 0; x < cnv.W; ++x) {
      // With cnvX = -3 and srcX = 2, canvas column 0 takes source column 5: the part of the
      // rectangle cut off on the left is skipped in the source as well.
      const int32_t sx = x - cnvX + srcX, sy = y - cnvY + srcY;
      // With a width or height of -1 no pixel passes this test, so such a rectangle leaves the
      // canvas as it was.
      if (x < cnvX || x >= cnvX + w || y < cnvY || y >= cnvY + h) continue;
      if (sx < 0 || sx >= img.W || sy < 0 || sy >= img.H) continue;
      const uint8_t* s = img.Px(sx, sy);
      uint8_t* d = cnv.Px(x, y);
      uint8_t px[4];
      if (img.Bpp == 1) {
        // Without an index key the 8-bit value becomes a grey with a fourth byte of 0; with one,
        // it is looked up in the colour table.
        const RGBQUAD e = aMode == bmTransparentIndex ? aTable[*s] : RGBQUAD{*s, *s, *s, 0};
        // The key is compared with the blue of the looked-up entry, not with the stored byte. The
        // table used below has blue 255 - i, so key 0 skips the pixels that store 255.
        if (aMode == bmTransparentIndex && e.rgbBlue == aIndex) continue;
        px[0] = e.rgbBlue, px[1] = e.rgbGreen, px[2] = e.rgbRed, px[3] = e.rgbReserved;
        if (cnv.Bpp == 1 && aMode != bmTransparentIndex) px[0] = *s;
      } else {
        // The three colour bytes decide the match; the fourth byte of a 32-bit pixel plays no
        // part.
        if (aMode == bmTransparentColor && s[0] == aKey.B && s[1] == aKey.G && s[2] == aKey.R) continue;
        std::memcpy(px, s, img.Bpp);
        // A 24-bit source has no fourth byte, so a 32-bit canvas gets 255 there.
        if (img.Bpp == 3) px[3] = 255;
      }
      // The canvas format sets the length: going from 32 to 24 bits drops the fourth byte, and an
      // 8-bit canvas gets px[0] alone.
      std::memcpy(d, px, cnv.Bpp);
    }
}

struct TBltCase {
  const char* Name;
  TBltMode Mode;
  // Bytes per pixel, as TTestBlock counts them.
  int32_t CnvBpp, ImgBpp;
};

// Keeps the painter's active colour table as it was, however the test ends.
class TActTableGuard {
 public:
  // Must be built before the test assigns its own table, since the copy is taken here. A failed
  // ASSERT leaves the test body by a return, so the destructor still runs then.
  TActTableGuard() : FSaved(RastPainter->FActColorTable) {}
  ~TActTableGuard() { RastPainter->FActColorTable = FSaved; }

 private:
  TColorTable FSaved;
};

class RastPaintBltRandom : public testing::TestWithParam<TBltCase> {};

TEST_P(RastPaintBltRandom, MatchesThePerPixelReference) {
  const TBltCase& c = GetParam();
  // The fixed seed lets the same build replay the same trials, so the trial number in a failure
  // message is enough to find the case again.
  std::mt19937 rng(1234);
  // Both ends are included: pick(-8, 18) adds a remainder of 0..26 to -8.
  const auto pick = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
  TColorTable table;
  // Blue falls while green rises, so an index passed on without a lookup gives a wrong blue, and
  // the 77 shows whether the reserved byte reaches a 32-bit canvas.
  for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{uint8_t(255 - i), uint8_t(i), uint8_t(i / 2), 77};
  TActTableGuard guard;
  RastPainter->Assign_ActColorTable(table);
  for (int trial = 0; trial < 400; ++trial) {
    TTestBlock cnv(pick(1, 17), pick(1, 13), c.CnvBpp, pick(0, 5), rng() % 2);
    // Every fourth trial gives both blocks the same stride, which once meant a raw byte copy.
    TTestBlock img(pick(1, 17), pick(1, 13), c.ImgBpp, pick(0, 5), rng() % 2);
    // A canvas stride of 17 with a 24-bit image becomes a width of 5 and a pad of 2, again 17
    // bytes. The stride test keeps the new width at 1 or more.
    if (trial % 4 == 0 && c.CnvBpp != c.ImgBpp && cnv.Stride >= c.ImgBpp)
      img = TTestBlock(cnv.Stride / c.ImgBpp, img.H, c.ImgBpp, cnv.Stride % c.ImgBpp, img.Up);
    FillRandom(cnv, rng);
    FillRandom(img, rng);
    // These ranges overshoot the blocks, which are at most 17 by 13, and include empty rectangles,
    // so clipping is exercised together with conversion.
    const int32_t cnvX = pick(-8, 18), cnvY = pick(-8, 14), w = pick(-1, 20), h = pick(-1, 16);
    const int32_t srcX = pick(-6, 18), srcY = pick(-6, 14);
    // The first stored pixel's colour, so that some pixels match it.
    const TColor keyColor = RGB(img.Mem[2 % img.Mem.size()], img.Mem[1 % img.Mem.size()], img.Mem[0]);
    // The painter is given the TColor and the model its three-byte form, so both look for the same
    // key.
    const TBGR24 key = RastManager->TColorToTBGR24(keyColor);
    const uint8_t index = img.Mem[0];
    // Copied after the fill and before the paint, so both results start from the same bytes.
    TTestBlock expected = cnv;
    ReferenceBlt(expected, img, cnvX, cnvY, w, h, srcX, srcY, c.Mode, key, index, table);
    // At most one of the two key pointers is set; with both null the transfer is plain.
    RastPainter->BitBltScan0(cnv.Mem.data(), cnvX, cnvY, w, h, img.Mem.data(), srcX, srcY, rmSrc, c.CnvBpp, c.ImgBpp,
                             cnv.Stride, cnv.W, cnv.H, img.Stride, img.W, img.H, cnv.Up, img.Up,
                             c.Mode == bmTransparentColor ? &keyColor : nullptr,
                             c.Mode == bmTransparentIndex ? &index : nullptr, nullptr);
    // Whole buffers are compared, so a write into row padding or outside the rectangle fails too.
    ASSERT_EQ(cnv.Mem, expected.Mem) << "trial " << trial << ": canvas " << cnv.W << "x" << cnv.H << " image " << img.W
                                     << "x" << img.H << " rect (" << cnvX << "," << cnvY << ") " << w << "x" << h
                                     << " from (" << srcX << "," << srcY << ")";
  }
}

// The lambda makes Name part of the test's name, so names must be unique and hold only letters,
// digits or underscores. The canvas bytes come before the image bytes: GreyOf8Into24 is 3, 1.
INSTANTIATE_TEST_SUITE_P(Cases, RastPaintBltRandom,
                         testing::Values(TBltCase{"Raw8", bmPlain, 1, 1}, TBltCase{"Raw24", bmPlain, 3, 3},
                                         TBltCase{"Raw32", bmPlain, 4, 4}, TBltCase{"GreyOf8Into24", bmPlain, 3, 1},
                                         TBltCase{"GreyOf8Into32", bmPlain, 4, 1},
                                         TBltCase{"Convert24Into32", bmPlain, 4, 3},
                                         TBltCase{"Convert32Into24", bmPlain, 3, 4},
                                         TBltCase{"TransparentColor24", bmTransparentColor, 3, 3},
                                         TBltCase{"TransparentColor32Into24", bmTransparentColor, 3, 4},
                                         TBltCase{"TransparentColor24Into32", bmTransparentColor, 4, 3},
                                         TBltCase{"TransparentIndexInto8", bmTransparentIndex, 1, 1},
                                         TBltCase{"TransparentIndexInto24", bmTransparentIndex, 3, 1},
                                         TBltCase{"TransparentIndexInto32", bmTransparentIndex, 4, 1}),
                         [](const auto& i) { return std::string(i.param.Name); });

// The image bytes run from 1 to 96, all different and none zero, so a zero on the canvas means
// untouched.
TEST(RastPaintBlt, OneRowAndOneColumnAreCopied) {
  TTestBlock cnv(10, 3, 3, 2, true), img(10, 3, 3, 2, true);
  for (size_t i = 0; i < img.Mem.size(); ++i) img.Mem[i] = uint8_t(i + 1);
  RastPainter->BitBltScan0(cnv.Mem.data(), 0, 1, 10, 1, img.Mem.data(), 0, 2, rmSrc, 3, 3, cnv.Stride, cnv.W, cnv.H,
                           img.Stride, img.W, img.H, true, true, nullptr, nullptr, nullptr);
  // Ten pixels of 3 bytes make 30; the 2 padding bytes are left out.
  EXPECT_EQ(std::memcmp(cnv.Px(0, 1), img.Px(0, 2), 30), 0);
  // Row 0 lies above the one-row rectangle and must still hold its initial zero.
  EXPECT_EQ(cnv.Px(0, 0)[0], 0);
  RastPainter->BitBltScan0(cnv.Mem.data(), 4, 0, 1, 3, img.Mem.data(), 7, 0, rmSrc, 3, 3, cnv.Stride, cnv.W, cnv.H,
                           img.Stride, img.W, img.H, true, true, nullptr, nullptr, nullptr);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(cnv.Px(4, y), img.Px(7, y), 3), 0) << y;
}

// Pins that these modes make no difference to the result, which is the image itself. The 0x55
// canvas would reveal a real combination: or-ing 9 into 0x55 leaves 0x5D.
TEST(RastPaintBlt, EveryPaintModeCopies) {
  TTestBlock img(4, 4, 1, 0, false);
  for (size_t i = 0; i < img.Mem.size(); ++i) img.Mem[i] = uint8_t(i * 9);
  for (TRasPaintMode mode : {rmOr, rmXor, rmAnd, rmNotSrc, rmAddition, rmSubtraction}) {
    TTestBlock cnv(4, 4, 1, 0, false);
    std::fill(cnv.Mem.begin(), cnv.Mem.end(), uint8_t(0x55));
    RastPainter->BitBltScan0(cnv.Mem.data(), 0, 0, 4, 4, img.Mem.data(), 0, 0, mode, 1, 1, 4, 4, 4, 4, 4, 4, false,
                             false, nullptr, nullptr, nullptr);
    EXPECT_EQ(cnv.Mem, img.Mem) << int(mode);
  }
}

// For a 32-bit image and a canvas of 1 or 2 bytes per pixel the call must leave the canvas at
// zero. The image holds only 9s, so even one copied byte would show.
TEST(RastPaintBlt, PairsThatCannotBeConvertedCopyNothing) {
  TTestBlock img(3, 2, 4, 0, true);
  std::fill(img.Mem.begin(), img.Mem.end(), uint8_t(9));
  for (int32_t cnvBpp : {1, 2}) {
    TTestBlock cnv(3, 2, cnvBpp, 0, true);
    RastPainter->BitBltScan0(cnv.Mem.data(), 0, 0, 3, 2, img.Mem.data(), 0, 0, rmSrc, cnvBpp, 4, cnv.Stride, 3, 2,
                             img.Stride, 3, 2, true, true, nullptr, nullptr, nullptr);
    EXPECT_EQ(cnv.Mem, std::vector<uint8_t>(cnv.Mem.size(), 0)) << cnvBpp;
  }
}

// Three ways to have nothing to do: no canvas, a canvas width of 0 over a real buffer, and no
// image for the 1-bit call. The first passes just by returning; the other two must leave the zeros
// in place.
TEST(RastPaintBlt, NilBlocksAndEmptyCanvasesAreLeftAlone) {
  TTestBlock cnv(3, 3, 1, 1, false), img(3, 3, 1, 1, false);
  std::fill(img.Mem.begin(), img.Mem.end(), uint8_t(4));
  RastPainter->BitBltScan0(nullptr, 0, 0, 3, 3, img.Mem.data(), 0, 0, rmSrc, 1, 1, 4, 3, 3, 4, 3, 3, false, false,
                           nullptr, nullptr, nullptr);
  RastPainter->BitBltScan0(cnv.Mem.data(), 0, 0, 3, 3, img.Mem.data(), 0, 0, rmSrc, 1, 1, 4, 0, 3, 4, 3, 3, false,
                           false, nullptr, nullptr, nullptr);
  RastPainter->BitBltScan0_1Bit(cnv.Mem.data(), 0, 0, 3, 3, nullptr, 0, 0, 4, 3, 3, 4, 3, 3, false, false);
  EXPECT_EQ(cnv.Mem, std::vector<uint8_t>(cnv.Mem.size(), 0));
}

// ---- 1-bit blocks ----

TEST(RastPaintBlt, OneBitCopiesAreBitExactAtAnyOffset) {
  std::mt19937 rng(99);
  const auto pick = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
  for (int trial = 0; trial < 2000; ++trial) {
    // Widths up to 40 span five bytes and both x offsets vary, so source and target bits meet at
    // many different shifts within a byte.
    TTestBlock cnv(pick(1, 40), pick(1, 6), 0, pick(0, 3), rng() % 2);
    TTestBlock img(pick(1, 40), pick(1, 6), 0, pick(0, 3), rng() % 2);
    // Bits past the last pixel of a row are random as well and must survive the copy.
    for (auto& v : cnv.Mem) v = uint8_t(rng());
    for (auto& v : img.Mem) v = uint8_t(rng());
    const int32_t cnvX = pick(-12, 42), cnvY = pick(-3, 6), w = pick(0, 45), h = pick(0, 7);
    const int32_t srcX = pick(-12, 42), srcY = pick(-3, 6);
    TTestBlock expected = cnv;
    for (int32_t y = 0; y < cnv.H; ++y)
      for (int32_t x = 0; x < cnv.W; ++x) {
        const int32_t sx = x - cnvX + srcX, sy = y - cnvY + srcY;
        // The same clipping as in ReferenceBlt, which addresses whole bytes and so cannot serve
        // 1-bit blocks.
        if (x < cnvX || x >= cnvX + w || y < cnvY || y >= cnvY + h || sx < 0 || sx >= img.W || sy < 0 || sy >= img.H)
          continue;
        expected.SetBit(x, y, img.Bit(sx, sy));
      }
    RastPainter->BitBltScan0_1Bit(cnv.Mem.data(), cnvX, cnvY, w, h, img.Mem.data(), srcX, srcY, cnv.Stride, cnv.W,
                                  cnv.H, img.Stride, img.W, img.H, cnv.Up, img.Up);
    ASSERT_EQ(cnv.Mem, expected.Mem) << "trial " << trial << ": canvas " << cnv.W << "x" << cnv.H << " image " << img.W
                                     << "x" << img.H << " rect (" << cnvX << "," << cnvY << ") " << w << "x" << h
                                     << " from (" << srcX << "," << srcY << ")";
  }
}

TEST(RastPaintBlt, OneBitNegativeOffsetStartsAtTheSourceColumnItSkips) {
  // cnvX = -3 with srcX = 0: source columns 3.. land on target columns 0..; padding bits stay.
  TTestBlock cnv(16, 1, 0, 0, false), img(16, 1, 0, 0, false);
  img.Mem = {0x1F, 0x80};  // pixels 3..8 set
  RastPainter->BitBltScan0_1Bit(cnv.Mem.data(), -3, 0, 16, 1, img.Mem.data(), 0, 0, 2, 16, 1, 2, 16, 1, false, false);
  // Pixels 3..8 arrive at columns 0..5, the top six bits, hence 0xFC. The rectangle ends at column
  // 12, so columns 13..15 keep their zeros.
  EXPECT_EQ(cnv.Mem, (std::vector<uint8_t>{0xFC, 0x00}));
}

// ---- Bitmaps ----

TBitmap* NewBitmap(TBitmap& b, TPixelFormat aFormat, int32_t w, int32_t h, uint8_t aSeed) {
  b.SetPixelFormat(aFormat);
  b.SetSize(w, h);
  // Byte i of row y is the seed + 31 * y + 7 * i, modulo 256: with seed 3, byte 2 of row 1 is 48.
  // The same arguments give the same pattern, which lets tests rebuild a picture.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t i = 0; i < b.RowBytes(); ++i) b.ScanLine(y)[i] = uint8_t(aSeed + y * 31 + i * 7);
  return &b;
}

TEST(RastPaintBlt, BitmapCopiedOntoItselfOverlapping) {
  // Rows 0..3 onto rows 1..4 of the same bitmap: each row must arrive as it was before the copy.
  TBitmap b;
  NewBitmap(b, pf24bit, 5, 6, 3);
  std::vector<std::vector<uint8_t>> before;
  // Fifteen bytes are the five 24-bit pixels of a row. The vectors own copies, so the paint cannot
  // change them.
  for (int y = 0; y < 6; ++y) before.emplace_back(b.ScanLine(y), b.ScanLine(y) + 15);
  RastPainter->BitBltTBitmap(&b, 0, 1, 5, 4, &b, 0, 0, rmSrc, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(b.ScanLine(0), b.ScanLine(0) + 15), before[0]);
  for (int y = 1; y <= 4; ++y) EXPECT_EQ(std::vector<uint8_t>(b.ScanLine(y), b.ScanLine(y) + 15), before[y - 1]) << y;
  // And upwards.
  NewBitmap(b, pf24bit, 5, 6, 3);
  // The refill with seed 3 brings back the pixels held in `before`. Moving rows 2..5 up to 0..3
  // needs the opposite row order from the first copy: starting at the bottom would overwrite row 3
  // before it is read.
  RastPainter->BitBltTBitmap(&b, 0, 0, 5, 4, &b, 0, 2, rmSrc, nullptr);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(std::vector<uint8_t>(b.ScanLine(y), b.ScanLine(y) + 15), before[y + 2]) << y;
}

TEST(RastPaintBlt, BitmapTransparentColourOfAnIndexedImage) {
  TBitmap img, cnv;
  NewBitmap(img, pf8bit, 4, 2, 0);
  // The bytes are palette indices, so the grey palette is what lets the colour RGB(10, 10, 10)
  // match the pixels that store 10.
  RastManager->AssignGrayLevePalette(&img);
  const uint8_t pattern[2][4] = {{10, 20, 10, 30}, {20, 10, 40, 10}};
  for (int y = 0; y < 2; ++y) std::memcpy(img.ScanLine(y), pattern[y], 4);
  NewBitmap(cnv, pf8bit, 4, 2, 0);
  for (int y = 0; y < 2; ++y) std::memset(cnv.ScanLine(y), 99, 4);
  const TColor grey10 = RGB(10, 10, 10);
  RastPainter->BitBltTBitmap(&cnv, 0, 0, 4, 2, &img, 0, 0, rmSrc, &grey10);
  const uint8_t expected[2][4] = {{99, 20, 99, 30}, {20, 99, 40, 99}};
  for (int y = 0; y < 2; ++y) EXPECT_EQ(std::memcmp(cnv.ScanLine(y), expected[y], 4), 0) << y;
  // The source keeps every pixel.
  for (int y = 0; y < 2; ++y) EXPECT_EQ(std::memcmp(img.ScanLine(y), pattern[y], 4), 0) << y;
}

TEST(RastPaintBlt, BitmapOneBitPairsCopyBitsAndMixedDepthsNothing) {
  TBitmap img, cnv, cnv8;
  NewBitmap(img, pf1bit, 12, 2, 0x5A);
  NewBitmap(cnv, pf1bit, 12, 2, 0);
  // Clears the pattern NewBitmap wrote, so that set bits found later can only come from the copy.
  for (int y = 0; y < 2; ++y) std::memset(cnv.ScanLine(y), 0, 4);
  RastPainter->BitBltTBitmap(&cnv, 0, 0, 12, 2, &img, 0, 0, rmSrc, nullptr);
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(cnv.ScanLine(y)[0], img.ScanLine(y)[0]) << y;
    // Twelve pixels fill one byte and the upper half of the next; the lower half lies past the
    // width and must stay clear.
    EXPECT_EQ(cnv.ScanLine(y)[1] & 0xF0, img.ScanLine(y)[1] & 0xF0) << y;
    EXPECT_EQ(cnv.ScanLine(y)[1] & 0x0F, 0) << y;
  }
  NewBitmap(cnv8, pf8bit, 12, 2, 0);
  // Taken before a 1-bit image is painted onto an 8-bit canvas, a pair that must change nothing.
  const std::vector<uint8_t> before = cnv8.SaveToBuffer();
  RastPainter->BitBltTBitmap(&cnv8, 0, 0, 12, 2, &img, 0, 0, rmSrc, nullptr);
  EXPECT_EQ(cnv8.SaveToBuffer(), before);
}

// ---- Constant alpha ----

TEST(RastPaintBlt, AlphaBlendOf24BitBitmapsFollowsTheBlendFormula) {
  std::mt19937 rng(7);
  const auto pick = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
  const uint8_t alphas[] = {0, 1, 128, 200, 255};
  for (int trial = 0; trial < 300; ++trial) {
    TBitmap cnv, img;
    NewBitmap(cnv, pf24bit, pick(1, 12), pick(1, 9), uint8_t(rng()));
    NewBitmap(img, pf24bit, pick(1, 12), pick(1, 9), uint8_t(rng()));
    // A few repeated pixels in the image, so the transparent colour matches somewhere.
    for (int y = 0; y < img.Height(); ++y)
      for (int x = 0; x < img.Width(); x += 2) std::memset(img.ScanLine(y) + 3 * x, 0x40, 3);
    // Steps of 5 and 3 have no common factor, so 15 trials in a row pair each alpha with and
    // without the key.
    const uint8_t a = alphas[trial % 5];
    const bool withKey = trial % 3 == 0;
    const TColor key = RGB(0x40, 0x40, 0x40);
    const int32_t cnvX = pick(-6, 12), cnvY = pick(-6, 9), w = pick(0, 14), h = pick(0, 11);
    const int32_t srcX = pick(-6, 12), srcY = pick(-6, 9);
    // Holds pixel bytes only, 3 * width per row, so row padding is not compared.
    std::vector<std::vector<uint8_t>> expected;
    for (int32_t y = 0; y < cnv.Height(); ++y) {
      expected.emplace_back(cnv.ScanLine(y), cnv.ScanLine(y) + 3 * cnv.Width());
      for (int32_t x = 0; x < cnv.Width(); ++x) {
        const int32_t sx = x - cnvX + srcX, sy = y - cnvY + srcY;
        if (x < cnvX || x >= cnvX + w || y < cnvY || y >= cnvY + h || sx < 0 || sx >= img.Width() || sy < 0 ||
            sy >= img.Height())
          continue;
        const uint8_t* sp = img.ScanLine(sy) + 3 * sx;
        // The key is tested on the unblended source pixel. Its three channels are equal, so byte
        // order does not matter.
        if (withKey && sp[0] == 0x40 && sp[1] == 0x40 && sp[2] == 0x40) continue;
        for (int k = 0; k < 3; ++k) {
          uint8_t& d = expected[y][3 * x + k];
          // The source is weighted by a and the canvas by 255 - a. Both products come from the
          // shared table, so rounding follows its entries rather than a second formula.
          d = uint8_t(AlphaProductTable[sp[k]][a] + AlphaProductTable[d][255 - a]);
        }
      }
    }
    RastPainter->BitBltTBitmap_AlphaBlend(&cnv, cnvX, cnvY, w, h, &img, srcX, srcY, a, withKey ? &key : nullptr);
    for (int32_t y = 0; y < cnv.Height(); ++y)
      ASSERT_EQ(std::vector<uint8_t>(cnv.ScanLine(y), cnv.ScanLine(y) + 3 * cnv.Width()), expected[y])
          << "trial " << trial << " row " << y << ": canvas " << cnv.Width() << "x" << cnv.Height() << " image "
          << img.Width() << "x" << img.Height() << " rect (" << cnvX << "," << cnvY << ") " << w << "x" << h
          << " from (" << srcX << "," << srcY << ") alpha " << int(a);
  }
}

// With a 32-bit canvas the alpha of 100 must have no effect. Both canvases start from seed 1, so
// the blend call and the plain call have to end with equal buffers.
TEST(RastPaintBlt, AlphaBlendWithA32BitBitmapCopies) {
  TBitmap cnv, img, plain;
  NewBitmap(cnv, pf32bit, 6, 4, 1);
  NewBitmap(plain, pf32bit, 6, 4, 1);
  NewBitmap(img, pf24bit, 5, 5, 90);
  RastPainter->BitBltTBitmap_AlphaBlend(&cnv, 1, -1, 4, 4, &img, 0, 1, 100, nullptr);
  RastPainter->BitBltTBitmap(&plain, 1, -1, 4, 4, &img, 0, 1, rmSrc, nullptr);
  EXPECT_EQ(cnv.SaveToBuffer(), plain.SaveToBuffer());
  // The rectangle starts at row -1 and source row 1, so canvas row 0 shows source row 2. Byte 4 is
  // canvas column 1, where source column 0 lands.
  EXPECT_EQ(std::memcmp(cnv.ScanLine(0) + 4, img.ScanLine(2), 3), 0);
  // Byte 7 is the fourth byte of that pixel, set to 255 because the 24-bit source has none.
  EXPECT_EQ(cnv.ScanLine(0)[7], 255);
}

}  // namespace
