#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/FixtureRoot.h"
#include "common/TestEnv.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace {

std::string FixtureDir() { return FixtureRoot() + "/bmp/"; }

std::vector<uint8_t> ReadFixture(const std::string& aName) {
  std::ifstream in(FixtureDir() + aName, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The 5 x 3 picture of tests/fixtures/make-bmp-fixtures.sh, row 0 the top row.
const TColor kSix[3][5] = {
    {clRed, clLime, clBlue, clWhite, clBlack},
    {RGB(10, 20, 30), clRed, clLime, clBlue, clWhite},
    {clBlack, RGB(10, 20, 30), clRed, clLime, clBlue},
};

struct TFixtureCase {
  const char* Name;
  const char* File;
  TPixelFormat Format;
  int32_t Tolerance;  // 16-bit files hold 5 or 6 bits a channel: one 5-bit step
};

class BitmapBmpFixture : public testing::TestWithParam<TFixtureCase> {};

TEST_P(BitmapBmpFixture, ReadsFilesWrittenByAnotherTool) {
  const TFixtureCase& c = GetParam();
  const std::vector<uint8_t> data = ReadFixture(c.File);
  ASSERT_FALSE(data.empty()) << c.File;
  TBitmap bmp;
  bmp.LoadFromBuffer(data.data(), data.size());
  ASSERT_EQ(bmp.Width(), 5);
  ASSERT_EQ(bmp.Height(), 3);
  EXPECT_EQ(bmp.PixelFormat(), c.Format);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const TColor got = bmp.Canvas().Pixels(x, y), want = kSix[y][x];
      EXPECT_NEAR(GetRValue(got), GetRValue(want), c.Tolerance) << x << "," << y;
      EXPECT_NEAR(GetGValue(got), GetGValue(want), c.Tolerance) << x << "," << y;
      EXPECT_NEAR(GetBValue(got), GetBValue(want), c.Tolerance) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ImageMagick, BitmapBmpFixture,
    testing::Values(TFixtureCase{"Rgb24", "rgb24.bmp", pf24bit, 0}, TFixtureCase{"Core24", "core24.bmp", pf24bit, 0},
                    TFixtureCase{"Palette4", "pal4.bmp", pf8bit, 0}, TFixtureCase{"Rgb565", "rgb565.bmp", pf24bit, 8},
                    TFixtureCase{"Rgb555", "rgb555.bmp", pf24bit, 8}, TFixtureCase{"Argb32", "argb32.bmp", pf32bit, 0}),
    [](const testing::TestParamInfo<TFixtureCase>& i) { return i.param.Name; });

TEST(BitmapBmp, ReadsAlphaFromTheMaskOfAVersionFiveHeader) {
  const std::vector<uint8_t> data = ReadFixture("argb32.bmp");
  TBitmap bmp;
  bmp.LoadFromBuffer(data.data(), data.size());
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(bmp.ScanLine(y)[3], 128) << y;
    EXPECT_EQ(bmp.ScanLine(y)[4 * 4 + 3], 255) << y;
  }
}

TEST(BitmapBmp, ReadsEightBitPlainAndRunLengthAlike) {
  for (const char* name : {"pal8.bmp", "rle8.bmp"}) {
    const std::vector<uint8_t> data = ReadFixture(name);
    TBitmap bmp;
    bmp.LoadFromBuffer(data.data(), data.size());
    ASSERT_EQ(bmp.PixelFormat(), pf8bit) << name;
    ASSERT_EQ(bmp.Width(), 6);
    for (int i = 0; i < 18; ++i) {
      const int v = i * 15;
      EXPECT_EQ(bmp.Canvas().Pixels(i % 6, i / 6), RGB(v, v, v)) << name << " " << i;
    }
  }
}

TEST(BitmapBmp, ReadsMonochromeAsOneBit) {
  const std::vector<uint8_t> data = ReadFixture("mono1.bmp");
  TBitmap bmp;
  bmp.LoadFromBuffer(data.data(), data.size());
  ASSERT_EQ(bmp.PixelFormat(), pf1bit);
  const int ink[2][7] = {{1, 0, 1, 0, 1, 0, 1}, {0, 0, 1, 1, 0, 0, 1}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(bmp.Canvas().Pixels(x, y), ink[y][x] ? clBlack : clWhite) << x << "," << y;
}

class BitmapBmpRoundTrip : public testing::TestWithParam<TPixelFormat> {};

TEST_P(BitmapBmpRoundTrip, SavesInTheOwnFormatAndReadsTheSamePixels) {
  TBitmap bmp;
  bmp.SetPixelFormat(GetParam());
  bmp.SetSize(7, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x)
      bmp.Canvas().SetPixels(x, y, (x + y) % 3 == 0 ? clWhite : ((x * y) % 2 ? clRed : clBlack));
  const std::vector<uint8_t> file = bmp.SaveToBuffer();
  TBitmap back;
  back.LoadFromBuffer(file.data(), file.size());
  ASSERT_EQ(back.Width(), 7);
  ASSERT_EQ(back.Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(back.Canvas().Pixels(x, y), bmp.Canvas().Pixels(x, y)) << x << "," << y;
  // Formats a BMP holds directly come back as they were, byte for byte.
  if (GetParam() == pf1bit || GetParam() == pf8bit || GetParam() == pf24bit || GetParam() == pf32bit) {
    EXPECT_EQ(back.PixelFormat(), GetParam());
    for (int y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(back.ScanLine(y), bmp.ScanLine(y), bmp.RowBytes()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, BitmapBmpRoundTrip,
                         testing::Values(pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfDevice));

TEST(BitmapBmp, FileRoundTripAndMissingFile) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(3, 2);
  bmp.Canvas().SetPixels(2, 1, RGB(1, 2, 3));
  const std::string fn = MakeTempDir() + "/a.bmp";
  bmp.SaveToFile(fn);
  TBitmap back;
  back.LoadFromFile(fn);
  EXPECT_EQ(back.Canvas().Pixels(2, 1), RGB(1, 2, 3));
  EXPECT_THROW(back.LoadFromFile(fn + ".none"), EStreamError);
  EXPECT_EQ(back.Width(), 3);
}

TEST(BitmapBmp, StreamsHoldPicturesOneAfterAnother) {
  TBitmap a, b;
  a.SetPixelFormat(pf8bit);
  a.SetSize(3, 2);
  a.Canvas().SetPixels(1, 1, clRed);
  b.SetPixelFormat(pf24bit);
  b.SetSize(5, 1);
  b.Canvas().SetPixels(4, 0, clBlue);
  TMemoryStream s;
  a.SaveToStream(s);
  b.SaveToStream(s);
  const uint8_t tail = 42;
  s.WriteBuffer(&tail, 1);
  s.SetPosition(0);
  TBitmap a2, b2;
  a2.LoadFromStream(s);
  b2.LoadFromStream(s);
  EXPECT_EQ(a2.Canvas().Pixels(1, 1), clRed);
  EXPECT_EQ(b2.Canvas().Pixels(4, 0), clBlue);
  uint8_t after = 0;
  EXPECT_EQ(s.Read(&after, 1), 1);
  EXPECT_EQ(after, 42);
}

TEST(BitmapBmp, ReadsTopDownRows) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(2, 3);
  bmp.Canvas().SetPixels(0, 0, clRed);
  bmp.Canvas().SetPixels(1, 2, clBlue);
  std::vector<uint8_t> file = bmp.SaveToBuffer();
  // Negate the height and put the rows in top-down order.
  const int32_t h = -3;
  std::memcpy(&file[22], &h, 4);
  const size_t off = 54, stride = 8;
  for (int r = 0; r < 1; ++r)
    std::swap_ranges(file.begin() + off + r * stride, file.begin() + off + (r + 1) * stride,
                     file.begin() + off + (2 - r) * stride);
  TBitmap back;
  back.LoadFromBuffer(file.data(), file.size());
  EXPECT_EQ(back.Canvas().Pixels(0, 0), clRed);
  EXPECT_EQ(back.Canvas().Pixels(1, 2), clBlue);
}

// Every prefix of a valid file is refused cleanly, and the bitmap keeps what it held.
class BitmapBmpTruncated : public testing::TestWithParam<const char*> {};

TEST_P(BitmapBmpTruncated, EveryPrefixIsRefusedAndTheBitmapKept) {
  const std::vector<uint8_t> data = ReadFixture(GetParam());
  ASSERT_FALSE(data.empty());
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(2, 2);
  bmp.Canvas().SetPixels(1, 1, clRed);
  for (size_t n = 0; n < data.size(); ++n) {
    EXPECT_THROW(bmp.LoadFromBuffer(data.data(), n), EInvalidGraphic) << n;
    ASSERT_EQ(bmp.Width(), 2);
    ASSERT_EQ(bmp.Canvas().Pixels(1, 1), clRed);
  }
  // Trailing bytes after a valid file do no harm.
  std::vector<uint8_t> longer = data;
  longer.resize(data.size() + 17, 0xAB);
  bmp.LoadFromBuffer(longer.data(), longer.size());
  EXPECT_GT(bmp.Width(), 2);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BitmapBmpTruncated,
                         testing::Values("rgb24.bmp", "core24.bmp", "pal4.bmp", "rle8.bmp", "mono1.bmp", "argb32.bmp"),
                         [](const testing::TestParamInfo<const char*>& i) {
                           std::string s = i.param;
                           return s.substr(0, s.find('.'));
                         });

struct TLieCase {
  const char* Name;
  size_t Offset;
  uint32_t Value;
  int Bytes;
};

class BitmapBmpLyingHeader : public testing::TestWithParam<TLieCase> {};

TEST_P(BitmapBmpLyingHeader, IsRefusedWithoutACrash) {
  std::vector<uint8_t> data = ReadFixture("rgb24.bmp");
  ASSERT_EQ(data.size(), 102u);
  const TLieCase& c = GetParam();
  for (int i = 0; i < c.Bytes; ++i) data[c.Offset + i] = uint8_t(c.Value >> (8 * i));
  TBitmap bmp;
  EXPECT_THROW(bmp.LoadFromBuffer(data.data(), data.size()), EInvalidGraphic);
  EXPECT_TRUE(bmp.Empty());
}

INSTANTIATE_TEST_SUITE_P(Fields, BitmapBmpLyingHeader,
                         testing::Values(TLieCase{"Magic", 0, 'X', 1}, TLieCase{"OffsetPastEnd", 10, 5000, 4},
                                         TLieCase{"OffsetInsideHeader", 10, 20, 4}, TLieCase{"HeaderSize", 14, 41, 4},
                                         TLieCase{"HugeWidth", 18, 0x7FFFFFFF, 4}, TLieCase{"WidthZero", 18, 0, 4},
                                         TLieCase{"NegativeWidth", 18, 0xFFFFFFFB, 4},
                                         TLieCase{"TallerThanData", 22, 4, 4}, TLieCase{"HeightZero", 22, 0, 4},
                                         TLieCase{"MinimumHeight", 22, 0x80000000u, 4}, TLieCase{"Planes", 26, 2, 2},
                                         TLieCase{"BitCount", 28, 7, 2}, TLieCase{"RleWith24Bits", 30, 1, 4},
                                         TLieCase{"UnknownCompression", 30, 9, 4}),
                         [](const testing::TestParamInfo<TLieCase>& i) { return i.param.Name; });

// A 2 x 2 RLE8 file, entry 0 black and entry 1 white, whose pixel data is aRle.
std::vector<uint8_t> TwoByTwoRle8(std::initializer_list<uint8_t> aRle) {
  std::vector<uint8_t> f(14 + 40 + 8, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
  f[0] = 'B', f[1] = 'M';
  put32(10, 14 + 40 + 8);
  put32(14, 40), put32(18, 2), put32(22, 2);
  f[26] = 1, f[28] = 8;
  put32(30, 1), put32(46, 2);
  f[54 + 4] = 255, f[54 + 5] = 255, f[54 + 6] = 255;
  f.insert(f.end(), aRle);
  return f;
}

TEST(BitmapBmp, RunLengthRunsPastTheImageAreClippedNotWritten) {
  // Runs that claim 200 pixels, a delta far out and no end marker until the end.
  const std::vector<uint8_t> f = TwoByTwoRle8({200, 1, 0, 2, 250, 250, 3, 1, 0, 1});
  TBitmap bmp;
  bmp.LoadFromBuffer(f.data(), f.size());
  EXPECT_EQ(bmp.Canvas().Pixels(0, 1), clWhite);  // the bottom row came first
  EXPECT_EQ(bmp.Canvas().Pixels(1, 1), clWhite);
  EXPECT_EQ(bmp.Canvas().Pixels(0, 0), clBlack);
}

TEST(BitmapBmp, RunLengthRowsAboveTheTopAreDropped) {
  // Both rows white, then an end of line onto the row above the top and a run there, which must go
  // nowhere (the sanitizer build sees a write past the picture).
  const std::vector<uint8_t> f = TwoByTwoRle8({2, 1, 0, 0, 2, 1, 0, 0, 2, 1, 0, 1});
  TBitmap bmp;
  bmp.LoadFromBuffer(f.data(), f.size());
  for (int32_t y : {0, 1})
    for (int32_t x : {0, 1}) EXPECT_EQ(bmp.Canvas().Pixels(x, y), clWhite) << x << "," << y;
}

// A w x 2 run-length file (aBits 8 or 4) of sixteen grey entries, index k grey 16k, whose pixel
// data is aRle.
std::vector<uint8_t> TwoRowRle(int32_t aWidth, int aBits, const std::vector<uint8_t>& aRle) {
  std::vector<uint8_t> f(14 + 40 + 16 * 4, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
  f[0] = 'B', f[1] = 'M';
  put32(10, uint32_t(f.size()));
  put32(14, 40), put32(18, uint32_t(aWidth)), put32(22, 2);
  f[26] = 1, f[28] = uint8_t(aBits);
  put32(30, aBits == 8 ? 1 : 2), put32(46, 16);
  for (int k = 0; k < 16; ++k) f[54 + 4 * k] = f[55 + 4 * k] = f[56 + 4 * k] = uint8_t(16 * k);
  f.insert(f.end(), aRle.begin(), aRle.end());
  return f;
}

struct TAboveTopCase {
  const char* Name;
  int Bits;
  std::vector<uint8_t> Rle;
  int Top[3], Bottom[3];  // the indices expected, left to right
};

void PrintTo(const TAboveTopCase& c, std::ostream* os) { *os << c.Name; }

class BitmapBmpAboveTop : public testing::TestWithParam<TAboveTopCase> {};

// Pixels that a stream puts above the top row are dropped: the whole picture, the top row included,
// is what the rows inside it received (never-written pixels are index 0).
TEST_P(BitmapBmpAboveTop, PictureKeepsOnlyTheRowsInside) {
  const TAboveTopCase& c = GetParam();
  const std::vector<uint8_t> f = TwoRowRle(3, c.Bits, c.Rle);
  TBitmap bmp;
  bmp.LoadFromBuffer(f.data(), f.size());
  ASSERT_EQ(bmp.Width(), 3);
  ASSERT_EQ(bmp.Height(), 2);
  for (int x = 0; x < 3; ++x) {
    const int top = 16 * c.Top[x], bottom = 16 * c.Bottom[x];
    EXPECT_EQ(bmp.Canvas().Pixels(x, 0), RGB(top, top, top)) << "top row, " << x;
    EXPECT_EQ(bmp.Canvas().Pixels(x, 1), RGB(bottom, bottom, bottom)) << "bottom row, " << x;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, BitmapBmpAboveTop,
    testing::Values(
        // Bottom row 1 1 1, top row 2 2 2, then an end of line and a run of 3s above the top.
        TAboveTopCase{"Rle8RunAfterEndOfLine", 8, {3, 1, 0, 0, 3, 2, 0, 0, 3, 3, 0, 1}, {2, 2, 2}, {1, 1, 1}},
        // Bottom row 1 1 1, an end of line, a delta five rows up and a literal 4 5 6 there: the top row
        // stays 0.
        TAboveTopCase{
            "Rle8LiteralAfterDelta", 8, {3, 1, 0, 0, 0, 2, 0, 5, 0, 3, 4, 5, 6, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}},
        // Runs of alternating nibbles: bottom 1 2 1, top 3 4 3, then 5 6 5 above the top.
        TAboveTopCase{"Rle4RunAfterEndOfLine", 4, {3, 0x12, 0, 0, 3, 0x34, 0, 0, 3, 0x56, 0, 1}, {3, 4, 3}, {1, 2, 1}},
        // Bottom 1 2 1, an end of line, a delta up past the top and a literal 7 8 9 there.
        TAboveTopCase{
            "Rle4LiteralAfterDelta", 4, {3, 0x12, 0, 0, 0, 2, 0, 5, 0, 3, 0x78, 0x90, 0, 1}, {0, 0, 0}, {1, 2, 1}}),
    [](const testing::TestParamInfo<TAboveTopCase>& i) { return std::string(i.param.Name); });

TEST(BitmapBmp, ReadsFourBitRunLengthAsEightBitIndices) {
  // 5 x 2, sixteen grey entries (index k is grey 16k): a run, an end of line, a literal of three
  // and a run of two, then the end of the bitmap.
  std::vector<uint8_t> f(14 + 40 + 16 * 4, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
  f[0] = 'B', f[1] = 'M';
  put32(10, uint32_t(f.size()));
  put32(14, 40), put32(18, 5), put32(22, 2);
  f[26] = 1, f[28] = 4;
  put32(30, 2), put32(46, 16);
  for (int k = 0; k < 16; ++k) f[54 + 4 * k] = f[55 + 4 * k] = f[56 + 4 * k] = uint8_t(16 * k);
  const uint8_t rle[] = {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0x66, 0, 1};
  f.insert(f.end(), std::begin(rle), std::end(rle));
  TBitmap bmp;
  bmp.LoadFromBuffer(f.data(), f.size());
  ASSERT_EQ(bmp.PixelFormat(), pf8bit);
  const int bottom[5] = {1, 2, 1, 2, 1}, top[5] = {3, 4, 5, 6, 6};
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(bmp.Canvas().Pixels(x, 1), RGB(16 * bottom[x], 16 * bottom[x], 16 * bottom[x])) << x;
    EXPECT_EQ(bmp.Canvas().Pixels(x, 0), RGB(16 * top[x], 16 * top[x], 16 * top[x])) << x;
  }
  // Without its end-of-bitmap code the same stream is refused.
  const std::vector<uint8_t> shorter(f.begin(), f.end() - 2);
  TBitmap cut;
  EXPECT_THROW(cut.LoadFromBuffer(shorter.data(), shorter.size()), EInvalidGraphic);
}

}  // namespace
