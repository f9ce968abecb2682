/*
 * Checks how bitmaps are turned into raw pixel buffers and back, and what that does to the bitmaps
 * passed in. The tests draw known colours, convert through RastManager and then index the buffer
 * by hand, so row order, padding and byte order are spelled out in the offsets. Two forms are
 * covered: a TImageRaw record that carries its size and type, and a bare pointer whose size the
 * caller must remember. Several conversions modify the caller's bitmap, changing its format or
 * size, and the tests treat that as part of the contract.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/UiServices.h"
#include "raster/RastGVariable.h"
#include "raster/RastManage.h"

namespace {

// Every pixel a distinct colour: blue x*40+1, green y*50+2, red x+y*10+3.
void Fill(TBitmap& b) {
  // Call this after SetSize, since it loops over the current size. The colours fit in a byte up to
  // seven columns and six rows; beyond that RGB would cut them off and the expected sums in the
  // tests would no longer match.
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.Canvas().SetPixels(x, y, RGB(x + y * 10 + 3, y * 50 + 2, x * 40 + 1));
}

// Frees the buffer when the test leaves its scope, including the early return of a failed ASSERT.
// The record starts with a null pData, and one test also ends with it null, so FreeDIB has to
// accept an empty record.
class TDIBGuard {
 public:
  ~TDIBGuard() { RastManager->FreeDIB(Dib); }
  TImageRaw Dib{itRGB24, 0, 0, nullptr, 0};
};

TEST(RastManageDIB, TwentyFourBitLayoutIsRGBBottomRowFirstPaddedToFour) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(3, 2);
  Fill(b);
  TDIBGuard g;
  ASSERT_TRUE(RastManager->TBitmapToDIB(&b, g.Dib, false));
  EXPECT_EQ(g.Dib.ImgTp, itRGB24);
  // Three pixels take 9 bytes, padded to 12, and two rows make 24.
  EXPECT_EQ(g.Dib.DataByte, 24u);
  for (int row = 0; row < 2; ++row)
    for (int x = 0; x < 3; ++x) {
      const int y = 1 - row;  // buffer row 0 is the bottom row
      const uint8_t* p = g.Dib.pData + row * 12 + 3 * x;
      // Red comes first here, the reverse of the blue-first order the 32-bit form keeps.
      EXPECT_EQ(p[0], x + y * 10 + 3);
      EXPECT_EQ(p[1], y * 50 + 2);
      EXPECT_EQ(p[2], x * 40 + 1);
    }
}

TEST(RastManageDIB, ThirtyTwoBitKeepsTheBitmapByteOrderAndRoundTrips) {
  TBitmap b;
  b.SetPixelFormat(pf32bit);
  b.SetSize(3, 2);
  Fill(b);
  // Set after Fill so that drawing cannot overwrite it; the value must then reach the buffer
  // unchanged.
  b.ScanLine(0)[3] = 99;
  TDIBGuard g;
  ASSERT_TRUE(RastManager->TBitmapToDIB(&b, g.Dib, false));
  EXPECT_EQ(g.Dib.ImgTp, itRGBA32);
  EXPECT_EQ(g.Dib.DataByte, 24u);
  // The bitmap's top row is the second row of the buffer, at offset 3 * 4 = 12. Four-byte pixels
  // need no padding.
  EXPECT_EQ(std::memcmp(g.Dib.pData + 12, b.ScanLine(0), 12), 0);  // blue, green, red, fourth byte
  EXPECT_EQ(g.Dib.pData[12 + 3], 99);
}

TEST(RastManageDIB, TwentyFourBitRoundTripIntoBothTargetFormats) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(5, 3);
  Fill(b);
  TDIBGuard g;
  ASSERT_TRUE(RastManager->TBitmapToDIB(&b, g.Dib, false));
  for (TPixelFormat f : {pf24bit, pf32bit, pf8bit}) {
    TBitmap back;
    back.SetPixelFormat(f);
    ASSERT_TRUE(RastManager->DIBToTBitmap(g.Dib, &back));
    // A 24-bit or 32-bit target keeps its format; an 8-bit one is switched to 24 bits, because the
    // buffer's colours must come back exactly.
    EXPECT_EQ(back.PixelFormat(), f == pf8bit ? pf24bit : f);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(back.Canvas().Pixels(x, y), b.Canvas().Pixels(x, y));
  }
}

TEST(RastManageDIB, OtherFormatsBecomeTwentyFourBitsInTheCallersBitmap) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(4, 4);
  TDIBGuard g;
  ASSERT_TRUE(RastManager->TBitmapToDIB(&b, g.Dib, false));
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  TBitmap empty;
  // The same record is reused on purpose: a failing call must still release the earlier buffer and
  // leave pData null.
  EXPECT_FALSE(RastManager->TBitmapToDIB(&empty, g.Dib, false));
  EXPECT_EQ(g.Dib.pData, nullptr);  // the old buffer was released
}

TEST(RastManageDIB, PowerOfTwoSizingResizesTheCallersBitmapAndKeepsAlpha) {
  TBitmap b;
  b.SetPixelFormat(pf32bit);
  b.SetSize(100, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 100; ++x) b.ScanLine(y)[4 * x + 3] = uint8_t(x);
  TDIBGuard g;
  ASSERT_TRUE(RastManager->TBitmapToDIB(&b, g.Dib, true));
  EXPECT_EQ(b.Width(), 128);
  EXPECT_EQ(b.Height(), 64);
  EXPECT_EQ(b.PixelFormat(), pf32bit);
  EXPECT_EQ(g.Dib.ImgW, 128);
  // Width 100 grows to 128 while 64 is already a power of two. Alpha equals the source column in
  // each row, so the row order does not matter, and column 127 maps to 127 * 100 / 128, about 99.
  EXPECT_EQ(g.Dib.pData[4 * 127 + 3], 99);  // the last column's alpha survived
}

class RastManageAlphaDIB : public testing::TestWithParam<TPixelFormat> {};

TEST_P(RastManageAlphaDIB, AlphaImageOfAnotherSizeGivesRGBA) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(4, 2);
  Fill(b);
  TBitmap a;
  a.SetPixelFormat(GetParam());
  a.SetSize(2, 1);
  // The grey is the plain mean, (30 + 60 + 90) / 3 = 60; the usual luminance weights would give
  // about 54.
  a.Canvas().SetPixels(0, 0, RGB(30, 60, 90));  // grey 60, whatever the format
  a.Canvas().SetPixels(1, 0, clWhite);
  TDIBGuard g;
  ASSERT_TRUE(RastManager->TBitmapToDIB(&b, &a, g.Dib, false));
  EXPECT_EQ(g.Dib.ImgTp, itRGBA32);
  EXPECT_EQ(g.Dib.DataByte, 32u);
  EXPECT_EQ(a.Width(), 4);  // the alpha image was resized and greyed in place
  for (int row = 0; row < 2; ++row)
    for (int x = 0; x < 4; ++x) {
      const uint8_t* p = g.Dib.pData + row * 16 + 4 * x;
      const int y = 1 - row;
      // Blue, green, red, alpha: the byte order of the 32-bit form.
      EXPECT_EQ(p[2], x + y * 10 + 3);
      EXPECT_EQ(p[0], x * 40 + 1);
      // Two alpha columns stretched to four must be repeated without blending: columns 0 and 1
      // take 60, columns 2 and 3 take 255.
      EXPECT_EQ(p[3], x < 2 ? 60 : 255) << x;
    }
}

// pfDevice is what a new bitmap is: the grey scale does not take it, yet its alpha is its grey.
INSTANTIATE_TEST_SUITE_P(AlphaFormats, RastManageAlphaDIB, testing::Values(pf32bit, pf24bit, pfDevice));

TEST(RastManageDIB, RGBABufferIsRefusedWithTheMessage) {
  TScriptedUiServices spy;
  // Routes the message to the spy instead of the screen. The earlier service is put back below,
  // before the spy goes out of scope.
  TUiServices* old = SetUiServices(&spy);
  TDIBGuard g;
  RastManager->CreateDIB(g.Dib, 2, 2, itRGBA32);
  ASSERT_NE(g.Dib.pData, nullptr);  // the record holds the pixels it claims
  EXPECT_EQ(g.Dib.DataByte, 16u);
  TBitmap b;
  EXPECT_FALSE(RastManager->DIBToTBitmap(g.Dib, &b));
  SetUiServices(old);
  ASSERT_EQ(spy.Calls().size(), 1u);
  EXPECT_EQ(spy.Calls()[0].Kind, TUiCallKind::ShowMessageCentred);
  EXPECT_EQ(spy.Calls()[0].Texts.at(0), "Image Fomate must be RGB24");
  // The refusal comes before the target is touched, so the bitmap keeps no size or pixels.
  EXPECT_TRUE(b.Empty());
}

TEST(RastManageDIB, PointerForms) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(3, 2);
  b.Canvas().SetPixels(0, 0, clRed);
  void* block = nullptr;
  RastManager->TBitmapToDIB(&b, block);
  ASSERT_NE(block, nullptr);
  // Offset 3 is the first pixel of the top row if rows hold one byte per pixel without padding;
  // rows padded to four bytes would put it at offset 4.
  EXPECT_EQ(static_cast<uint8_t*>(block)[3], 255);  // row 0 of the block is the bottom row
  EXPECT_EQ(static_cast<uint8_t*>(block)[0], 0);
  // A bare pointer carries no size, so the width and height used for the block are passed again.
  RastManager->FreeDIB(block, 3, 2);
  EXPECT_EQ(block, nullptr);

  const uint8_t rows[2][6] = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
  TBitmap t;
  RastManager->DIBToTBitmap(rows, 2, 2, 24, &t);
  EXPECT_EQ(t.PixelFormat(), pf24bit);
  // Unlike the record form, these rows are given top row first, tightly packed at 6 bytes, and
  // their bytes are copied without swapping.
  EXPECT_EQ(std::memcmp(t.ScanLine(0), rows[0], 6), 0);
  EXPECT_EQ(std::memcmp(t.ScanLine(1), rows[1], 6), 0);
  RastManager->DIBToTBitmap(rows, 2, 2, 12, &t);  // not a pixel size: nothing happens
  EXPECT_EQ(t.Width(), 2);
}

struct TPo2Case {
  const char* Name;
  int32_t W, H;
  bool Po2;
};

class RastManagePo2 : public testing::TestWithParam<TPo2Case> {};

TEST_P(RastManagePo2, BothSidesPowersOfTwoOfAtLeastTwo) {
  TBitmap b;
  b.SetSize(GetParam().W, GetParam().H);
  EXPECT_EQ(RastManager->IsPo2Bmp(&b), GetParam().Po2);
}

// A side of 1 is refused although it is 2 to the power 0, and a single unsuitable side, as in 64
// by 48, is enough to fail.
INSTANTIATE_TEST_SUITE_P(Sizes, RastManagePo2,
                         testing::Values(TPo2Case{"TwoBy256", 2, 256, true}, TPo2Case{"OneByOne", 1, 1, false},
                                         TPo2Case{"SixtyFourBy48", 64, 48, false}, TPo2Case{"Empty", 0, 0, false},
                                         TPo2Case{"Square", 512, 512, true}),
                         [](const testing::TestParamInfo<TPo2Case>& i) { return i.param.Name; });

TEST(RastManageDIB, CopiesAndConversions) {
  TBitmap a;
  a.SetPixelFormat(pf8bit);
  a.SetSize(3, 3);
  a.Canvas().SetPixels(1, 1, clBlue);
  TBitmap c;
  RastManager->CopyTBitmap(nullptr, &c);
  EXPECT_TRUE(c.Empty());
  RastManager->CopyTBitmap(&a, &c);
  EXPECT_EQ(c.PixelFormat(), pf8bit);
  EXPECT_EQ(c.Canvas().Pixels(1, 1), clBlue);
  RastManager->ConvertTBitmap_To24bit01(&c);
  EXPECT_EQ(c.PixelFormat(), pf24bit);
  EXPECT_EQ(c.Canvas().Pixels(1, 1), clBlue);
  // The conversion works through a shared global bitmap, which must be left empty so that it
  // neither holds memory nor leaks pixels into the next user.
  EXPECT_TRUE(RastScratchBmp1->Empty());  // the scratch image was released
  RastManager->ConvertTBitmap_To32bit01(&c);
  EXPECT_EQ(c.PixelFormat(), pf32bit);
  EXPECT_EQ(c.Canvas().Pixels(1, 1), clBlue);
  TBitmap* p = &c;
  RastManager->Clear_TBitmap(p);
  // The bitmap is a local object that is still queried here, so clearing empties it without
  // deleting it.
  EXPECT_TRUE(c.Empty());
}

}  // namespace
