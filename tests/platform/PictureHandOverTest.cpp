// Handing pictures over without copies: ReleaseTo gives the bitmap AssignTo gives, SaveBitmapToFile
// writes the bytes Assign and SaveToFile write, TakeFrom is Assign with the pixels moved, pixel blocks
// read as zeros, and the raw netpbm rows of every width read as their bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/BitmapCompare.h"
#include "common/TestEnv.h"
#include "platform/Bitmap.h"
#include "platform/FillMemory.h"
#include "platform/Picture.h"
#include "platform/PictureTestSupport.h"

using namespace picturetest;

namespace {

// Everything Assign copies: size, format, rows, colour table, palette and transparency.
void ExpectSameBitmap(const TBitmap& aGot, const TBitmap& aWant) {
  ExpectSamePixels(aGot, aWant);
  // The palettes hold the same entries (the copy shares the source's, the move keeps its own).
  ASSERT_EQ(aGot.Palette() == nullptr, aWant.Palette() == nullptr);
  if (aWant.Palette()) {
    ASSERT_EQ(aGot.Palette()->palNumEntries, aWant.Palette()->palNumEntries);
    EXPECT_EQ(std::memcmp(aGot.Palette()->palPalEntry, aWant.Palette()->palPalEntry,
                          aWant.Palette()->palNumEntries * sizeof(PALETTEENTRY)),
              0);
  }
}

class PictureReleaseTo : public testing::TestWithParam<const char*> {};

TEST_P(PictureReleaseTo, GivesTheBitmapAssignToGivesAndEmptiesTheGraphic) {
  TPicture copied, moved;
  ASSERT_NO_THROW(copied.LoadFromFile(FixturePath(GetParam())));
  ASSERT_NO_THROW(moved.LoadFromFile(FixturePath(GetParam())));
  TBitmap want, got;
  got.SetPixelFormat(pf8bit);
  got.SetSize(7, 3);  // a picture of its own, replaced
  int changes = 0;
  got.OnChange = [&changes](TBitmap*) { ++changes; };
  copied.AssignTo(&want);
  moved.ReleaseTo(&got);
  ExpectSameBitmap(got, want);
  EXPECT_GE(changes, 1);
  EXPECT_EQ(moved.Width(), 0);
  EXPECT_EQ(moved.Height(), 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureReleaseTo,
                         testing::Values("png-rgba.png", "png-rgb.png", "png-palette.png", "png-grey.png",
                                         "png-interlaced.png", "jpg-colour.jpg", "jpg-grey.jpg", "jpg-cmyk.jpg",
                                         "pnm-p4.pbm", "pnm-p5.pgm", "pnm-p6.ppm", "tga-mapped.tga", "tga-rgba-rle.tga",
                                         "ico-png.ico"),
                         [](const testing::TestParamInfo<const char*>& i) {
                           std::string n;
                           for (const char* p = i.param; *p; ++p) n += std::isalnum(uint8_t(*p)) ? *p : '_';
                           return n;
                         });

TEST(PictureReleaseTo, AnEmptyPictureEmptiesTheBitmap) {
  TPicture empty;
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(4, 4);
  empty.ReleaseTo(&bmp);
  EXPECT_EQ(bmp.Width(), 0);
  EXPECT_EQ(bmp.Height(), 0);
  empty.ReleaseTo(nullptr);  // nothing to give it to
}

// ---- Saving a bitmap where it lies ----

// A 13 x 5 picture in aFormat, every pixel different.
void Paint(TBitmap& b, TPixelFormat aFormat) {
  b.SetPixelFormat(pf24bit);
  b.SetSize(13, 5);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 13; ++x)
      b.Canvas().SetPixels(x, y, RGB(uint8_t(x * 19), uint8_t(y * 50), uint8_t(200 - x * 7 - y * 3)));
  b.SetPixelFormat(aFormat);
}

struct TSaveCase {
  const char* Name;
  const char* Ext;
  TPixelFormat Format;
};

class PictureSaveBitmap : public testing::TestWithParam<TSaveCase> {};

TEST_P(PictureSaveBitmap, WritesTheBytesOfAssignAndSaveToFile) {
  const TSaveCase& c = GetParam();
  TBitmap bmp;
  Paint(bmp, c.Format);
  const std::string dir = MakeTempDir("save");
  const std::string viaAssign = dir + "/assign" + c.Ext, inPlace = dir + "/inplace" + c.Ext;
  std::unique_ptr<TGraphic> a = TPicture::CreateGraphicForFile(viaAssign);
  std::unique_ptr<TGraphic> b = TPicture::CreateGraphicForFile(inPlace);
  ASSERT_TRUE(a && b);
  a->Assign(&bmp);
  a->SaveToFile(viaAssign);
  b->SaveBitmapToFile(&bmp, inPlace);
  const std::vector<uint8_t> want = ReadBytes(viaAssign), got = ReadBytes(inPlace);
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(got, want);
  // The bitmap was only read.
  EXPECT_EQ(bmp.Width(), 13);
  EXPECT_EQ(bmp.PixelFormat(), c.Format);
}

INSTANTIATE_TEST_SUITE_P(Formats, PictureSaveBitmap,
                         testing::Values(TSaveCase{"Jpeg24", ".jpg", pf24bit}, TSaveCase{"Jpeg32", ".jpg", pf32bit},
                                         TSaveCase{"Jpeg8", ".jpg", pf8bit}, TSaveCase{"Jpeg1", ".jpg", pf1bit},
                                         TSaveCase{"Png24", ".png", pf24bit}, TSaveCase{"Png32", ".png", pf32bit},
                                         TSaveCase{"Png8", ".png", pf8bit}, TSaveCase{"Png16", ".png", pf16bit},
                                         TSaveCase{"Bmp8", ".bmp", pf8bit}, TSaveCase{"Bmp24", ".bmp", pf24bit}),
                         [](const testing::TestParamInfo<TSaveCase>& i) { return std::string(i.param.Name); });

// ---- Bitmaps ----

TEST(BitmapTakeFrom, IsAssignWithThePixelsMovedAndTheSourceEmptied) {
  TBitmap source;
  source.SetPixelFormat(pf8bit);
  source.SetSize(5, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) source.ScanLine(y)[x] = uint8_t(x + 10 * y);
  const RGBQUAD entry{1, 2, 3, 0};
  source.SetColorTable(7, 1, &entry);
  source.Transparent = true;
  source.SetTransparentColor(RGB(9, 8, 7));
  TBitmap want;
  want.Assign(&source);
  const uint8_t* block = source.Bits();

  TBitmap got;
  int changes = 0;
  got.OnChange = [&changes](TBitmap*) { ++changes; };
  got.TakeFrom(source);
  ExpectSameBitmap(got, want);
  EXPECT_EQ(got.Bits(), block);  // moved, not copied
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(source.Width(), 0);
  EXPECT_EQ(source.Height(), 0);
  EXPECT_EQ(source.Bits(), nullptr);
  got.TakeFrom(got);  // itself: nothing happens
  EXPECT_EQ(got.Width(), 5);
}

TEST(PixelBlocks, ReadAsZerosSmallAndLargeAndAfterReuse) {
  for (size_t n : {size_t(1), size_t(4096), size_t(1) << 20, (size_t(3) << 20) + 5}) {
    for (int round = 0; round < 2; ++round) {
      TBitmap::TPixelBlock block(n);
      ASSERT_EQ(block.size(), n);
      for (size_t i = 0; i < n; i += 997) ASSERT_EQ(block[i], 0) << n << " at " << i;
      ASSERT_EQ(block[n - 1], 0);
      std::memset(block.data(), 0xAB, n);  // dirty memory that the next round may be given
    }
  }
  // A bitmap that grows keeps its old pixels and clears the new ones.
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(1000, 1100);
  std::memset(b.Bits(), 0xCD, size_t(b.RowBytes()) * 1100);
  b.SetSize(1200, 1100);
  EXPECT_EQ(b.ScanLine(5)[999], 0xCD);
  EXPECT_EQ(b.ScanLine(5)[1000], 0);
  EXPECT_EQ(b.ScanLine(1099)[1199], 0);
}

// ---- Raw netpbm rows ----

class PnmRawRows : public testing::TestWithParam<int> {};

TEST_P(PnmRawRows, ReadAsTheirBytesInEveryWidth) {
  const int w = GetParam(), h = 3;
  std::string file = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int i = 0; i < w * h * 3; ++i) file += char(uint8_t(i * 37 + 11));
  TPnmImage pnm;
  ASSERT_NO_THROW(pnm.LoadFromBuffer(file.data(), file.size()));
  TBitmap bmp;
  pnm.AssignTo(&bmp);
  ASSERT_EQ(bmp.PixelFormat(), pf24bit);
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(file.data()) + file.size() - size_t(w * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* s = raw + (y * w + x) * 3;
      const uint8_t* d = bmp.ScanLine(y) + x * 3;
      ASSERT_EQ(d[0], s[2]) << x << "," << y;
      ASSERT_EQ(d[1], s[1]) << x << "," << y;
      ASSERT_EQ(d[2], s[0]) << x << "," << y;
    }
  // The padding after each row stays clear.
  for (int y = 0; y < h; ++y)
    for (int i = w * 3; i < bmp.RowBytes(); ++i) ASSERT_EQ(bmp.ScanLine(y)[i], 0);
}

INSTANTIATE_TEST_SUITE_P(Widths, PnmRawRows, testing::Values(1, 2, 3, 4, 5, 6, 17));

}  // namespace
