// The run-length formats: the text ".rle" and the binary ".rlex"/".mvi".
#include <gtest/gtest.h>

#include <random>

#include "common/TestEnv.h"
#include "platform/AtomicFile.h"
#include "platform/Bitmap.h"
#include "platform/PictureLimits.h"
#include "platform/SysUtils.h"
#include "rasterio/RastFileManage.h"

namespace {

std::string WriteFile(const std::string& aName, const std::string& aData) {
  const std::string fn = MakeTempDir() + "/" + aName;
  AtomicWriteFile(fn, aData.data(), aData.size());
  return fn;
}

// Rows as strings of '#' (white) and '.' (black), top row first.
std::vector<std::string> Rows(TBitmap& b) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < b.Height(); ++y) {
    std::string r;
    // Anything that is not exactly clWhite turns into '.', so a grey or a wrong palette colour
    // reads as black here.
    for (int32_t x = 0; x < b.Width(); ++x) r += b.Canvas().Pixels(x, y) == clWhite ? '#' : '.';
    rows.push_back(r);
  }
  return rows;
}

using TRows = std::vector<std::string>;

// Want stays empty in the rows that must fail, because the test does not look at the bitmap after
// a refused load.
struct TTextCase {
  const char* Name;
  std::string Text;
  bool Loads;
  TRows Want;
};

void PrintTo(const TTextCase& c, std::ostream* os) { *os << c.Name; }

class RleText : public testing::TestWithParam<TTextCase> {};

TEST_P(RleText, ReadsTheTextFormat) {
  const TTextCase& c = GetParam();
  const std::string fn = WriteFile("a.rle", c.Text);
  // Each file is read at both depths into a new bitmap, so the same pixels must come out of the
  // 1-bit and the 8-bit fill.
  for (bool eightBit : {false, true}) {
    TBitmap bmp;
    ASSERT_EQ(RastFileManager->LoadRleFile(fn, &bmp, eightBit, true), c.Loads) << eightBit;
    if (!c.Loads) continue;
    EXPECT_EQ(bmp.PixelFormat(), eightBit ? pf8bit : pf1bit);
    EXPECT_EQ(Rows(bmp), c.Want) << "8-bit: " << eightBit;
  }
}

std::string Lines(int aBlank) { return std::string(size_t(aBlank), '\n'); }

// A data line is a row number and then pairs of start and length, painted white: "0 1 2" whitens
// pixels 1 and 2 of row 0. Pairs are clipped to the row, so "0 -2 3" covers -2 to 0 and leaves
// only pixel 0. One bad field drops the whole line, so "1 0 1 2 1.5" does not even paint its valid
// first pair. In the 20-pixel row the run from 3 to 17 starts and ends inside a byte and, at 1
// bit, fills the byte of pixels 8 to 15 completely.
INSTANTIATE_TEST_SUITE_P(
    Files, RleText,
    testing::Values(TTextCase{"Basic", "W 4\nH 2\n0 1 2\n", true, {".##.", "...."}},
                    TTextCase{"LowerCaseSizes", "w 4\r\nh 2\r\n1 0 1\r\n", true, {"....", "#..."}},
                    TTextCase{"NoSpaceGivesNoWidth", "W4\nH 2\n0 1 2\n", false, {}},
                    TTextCase{"TwoSpacesGiveNoWidth", "W  4\nH 2\n", false, {}},
                    TTextCase{"FractionGivesNoWidth", "W 4.5\nH 2\n", false, {}},
                    TTextCase{"OverlappingPairs", "W 4\nH 2\n1 0 3 2 1\n", true, {"....", "###."}},
                    TTextCase{"RowBeyondTheHeightIgnored", "W 3\nH 2\n5 0 3\n-1 0 3\n", true, {"...", "..."}},
                    TTextCase{"RowsBeforeSizesAndSplitLines", "0 0 1\nW 3\n0 2 1\nH 1\n", true, {"#.#"}},
                    TTextCase{"RunsClippedToTheRow", "W 4\nH 2\n0 -2 3\n1 3 100\n", true, {"#...", "...#"}},
                    TTextCase{
                        "NonIntegerFieldSkipsTheLine", "W 3\nH 2\n0 0 x\n1 0 1 2 1.5\n1 2 1\n", true, {"...", "..#"}},
                    TTextCase{"LeftoverFieldIgnored", "W 3\nH 1\n0 1 1 2\n", true, {".#."}},
                    TTextCase{"LongRunsUseWholeBytes", "W 20\nH 1\n0 3 15\n", true, {"...###############.."}},
                    TTextCase{"SizesAfterLine100Fail", Lines(100) + "W 2\nH 2\n", false, {}},
                    TTextCase{"HugeSizeRefused", "W 100000\nH 100000\n", false, {}}),
    [](const testing::TestParamInfo<TTextCase>& i) { return std::string(i.param.Name); });

// ---- Binary ----

std::string Binary(int32_t w, int32_t h, const std::vector<int16_t>& runs) {
  // The header is 34 bytes, zero but for the width at offset 22 and the height at offset 26; the
  // runs follow directly at offset 34.
  std::string d(34, '\0');
  for (int i = 0; i < 4; ++i) {
    // Least significant byte first. The cast to unsigned makes the shift give the two's complement
    // bytes of a negative size, so -3 becomes FD FF FF FF.
    d[22 + i] = char(uint32_t(w) >> (8 * i));
    d[26 + i] = char(uint32_t(h) >> (8 * i));
  }
  for (int16_t v : runs) {
    d += char(uint16_t(v) & 0xFF);
    d += char(uint16_t(v) >> 8);
  }
  return d;
}

struct TBinaryCase {
  const char* Name;
  int32_t W, H;
  std::vector<int16_t> Runs;
  bool Loads;
  TRows Want;
};

void PrintTo(const TBinaryCase& c, std::ostream* os) { *os << c.Name; }

class RleBinary : public testing::TestWithParam<TBinaryCase> {};

TEST_P(RleBinary, ReadsTheBinaryFormat) {
  const TBinaryCase& c = GetParam();
  for (const char* ext : {"a.rlex", "a.mvi"}) {
    const std::string fn = WriteFile(ext, Binary(c.W, c.H, c.Runs));
    for (bool eightBit : {false, true}) {
      TBitmap bmp;
      // The bitmap starts at 5 x 5, so the zero sizes checked after a failed load prove that the
      // loader emptied it.
      bmp.SetSize(5, 5);
      ASSERT_EQ(RastFileManager->LoadRleFile_RLEX(fn, &bmp, eightBit, true), c.Loads);
      if (!c.Loads) {
        EXPECT_EQ(bmp.Width(), 0);
        EXPECT_EQ(bmp.Height(), 0);
        continue;
      }
      EXPECT_EQ(Rows(bmp), c.Want) << ext << " 8-bit: " << eightBit;
    }
  }
}

// The sign of a run is its colour, negative white and positive black, and its magnitude the pixel
// count, carried over row ends: {-4, 2} on 3 x 2 fills row 0 and one pixel of row 1 white, then
// two black. With {1, -100} only five of the hundred are left to paint. The runs must cover the
// image, so {-3} alone fails with 3 of 6 pixels. -32768 is refused although it would cover them;
// its magnitude has no signed 16-bit form.
INSTANTIATE_TEST_SUITE_P(
    Files, RleBinary,
    testing::Values(TBinaryCase{"WhiteTopBlackBottom", 3, 2, {-3, 3}, true, {"###", "..."}},
                    TBinaryCase{"ZeroRunPaintsNothing", 3, 1, {0, -1, 0, 2}, true, {"#.."}},
                    TBinaryCase{"RunsFlowOntoTheNextRow", 3, 2, {-4, 2}, true, {"###", "#.."}},
                    TBinaryCase{"LastRunPaintedAndClipped", 3, 2, {1, -100}, true, {".##", "###"}},
                    TBinaryCase{"ValuesAfterTheImageIgnored", 2, 1, {-2, 5, 7}, true, {"##"}},
                    TBinaryCase{"LongRunsUseWholeBytes", 20, 1, {2, -17, 1}, true, {"..#################."}},
                    TBinaryCase{"EmptyImageLoads", 0, 4, {}, true, {"", "", "", ""}},
                    TBinaryCase{"NegativeWidthFails", -3, 2, {-6}, false, {}},
                    TBinaryCase{"HugeSizeFails", 70000, 70000, {-6}, false, {}},
                    TBinaryCase{"TruncatedRunsFail", 3, 2, {-3}, false, {}},
                    TBinaryCase{"MinimumShortFails", 3, 2, {-32768}, false, {}}),
    [](const testing::TestParamInfo<TBinaryCase>& i) { return std::string(i.param.Name); });

TEST(RleBinary, EveryTruncatedFileFailsAndRandomFilesNeverCrash) {
  // The runs add up to 5 + 3 + 2 + 4 + 7 = 21 pixels, exactly 7 x 3, so the file has no spare
  // byte: each of the 44 shorter prefixes cuts the header or leaves pixels without a run.
  const std::string whole = Binary(7, 3, {-5, 3, -2, 4, -7});
  for (size_t n = 0; n < whole.size(); ++n) {
    const std::string fn = WriteFile("t.rlex", whole.substr(0, n));
    TBitmap bmp;
    EXPECT_FALSE(RastFileManager->LoadMviFile(fn, &bmp, false, true)) << n;
    EXPECT_EQ(bmp.Width(), 0);
  }
  std::mt19937 rng(7);
  for (int i = 0; i < 200; ++i) {
    std::string data(34 + rng() % 64, '\0');
    for (char& ch : data) ch = char(rng());
    data[22] = char(rng() % 40);  // small sides so that some files decode
    data[23] = data[24] = data[25] = 0;
    data[26] = char(rng() % 40);
    data[27] = data[28] = data[29] = 0;
    TBitmap bmp;
    const bool ok = RastFileManager->LoadRleFile_RLEX(WriteFile("r.rlex", data), &bmp, i % 2 == 0, true);
    // No result is demanded for random bytes; a file that does decode must have taken its width
    // from the header.
    if (ok) {
      EXPECT_EQ(bmp.Width(), uint8_t(data[22]));
    }
  }
}

// Random run lists through a test encoder come back as the pixels they describe.
TEST(RleBinary, RoundTripsRandomRunLists) {
  std::mt19937 rng(11);
  for (int round = 0; round < 20; ++round) {
    const int32_t w = 1 + int32_t(rng() % 40), h = 1 + int32_t(rng() % 10);
    std::vector<int16_t> runs;
    std::string want;
    while (int32_t(want.size()) < w * h) {
      // Runs are 1 to 30 pixels long and neighbours may share a colour; the last may pass the end
      // of the image. It is written at full length, while the expected text is cut to w * h, so
      // the reader's clipping is tested too.
      const int n = 1 + int(rng() % 30);
      const bool white = rng() % 2;
      runs.push_back(int16_t(white ? -n : n));
      want.append(size_t(std::min(n, w * h - int32_t(want.size()))), white ? '#' : '.');
    }
    TRows wantRows;
    for (int32_t y = 0; y < h; ++y) wantRows.push_back(want.substr(size_t(y * w), size_t(w)));
    TBitmap bmp;
    ASSERT_TRUE(RastFileManager->LoadRleFile_RLEX(WriteFile("x.rlex", Binary(w, h, runs)), &bmp, false, true));
    EXPECT_EQ(Rows(bmp), wantRows) << round;
  }
}

TEST(RleFormats, RlebAndTheSaversDoNothing) {
  const std::string dir = MakeTempDir();
  const std::string fn = WriteFile("a.rleb", "W 2\nH 2\n");
  TBitmap bmp;
  EXPECT_FALSE(RastFileManager->LoadRleFile_RLEB(fn, &bmp, false, true));
  EXPECT_FALSE(RastFileManager->LoadRasterFile(fn, &bmp, true));
  bmp.SetSize(2, 2);
  // This saver still creates the missing parent folder, then returns false without writing the
  // picture.
  EXPECT_FALSE(RastFileManager->SaveMviFile(dir + "/sub/a.mvi", &bmp));
  EXPECT_TRUE(DirectoryExists(dir + "/sub"));
  EXPECT_FALSE(FileExists(dir + "/sub/a.mvi"));
  EXPECT_FALSE(RastFileManager->SaveRleFile_RLEX(dir + "/a.rlex", &bmp));
  EXPECT_FALSE(RastFileManager->SaveRleFile_RLEB(dir + "/a.rleb", &bmp));
  EXPECT_FALSE(FileExists(dir + "/a.rlex"));
}

TEST(RleFormats, FrontEndReadsThemAsOneBit) {
  TBitmap bmp;
  ASSERT_TRUE(RastFileManager->LoadRasterFile(WriteFile("a.RLE", "W 4\nH 2\n0 1 2\n"), &bmp, true));
  EXPECT_EQ(bmp.PixelFormat(), pf1bit);
  ASSERT_TRUE(RastFileManager->LoadRasterFile(WriteFile("a.Mvi", Binary(3, 2, {-3, 3})), &bmp, true));
  EXPECT_EQ(Rows(bmp), (TRows{"###", "..."}));
}

}  // namespace

namespace {

// Both run-length formats refuse a picture over the readers' memory cap before allocating it, say why
// in LastError, and leave the bitmap empty; under the cap the same files load.
TEST(RleFormats, PicturesOverTheMemoryCapAreRefusedWithAMessage) {
  const std::string text = WriteFile("big.rle", "W 4000\nH 3000\n0 1 2\n");
  // 4000 x 3000 pixels: 12 MB at 8 bits, 1.5 MB at 1 bit; 367 white runs of 32767 cover them.
  const std::string binary = WriteFile("big.rlex", Binary(4000, 3000, std::vector<int16_t>(367, -32767)));
  // The cap is global and stays in force until it is set back further down. The checks in between
  // are EXPECT, not ASSERT, since an early return would leave 4 MB as the limit for later tests.
  rvpicture::SetMaxImageBytes(4 << 20);
  TBitmap bmp;
  EXPECT_FALSE(RastFileManager->LoadRleFile(text, &bmp, true, true));
  EXPECT_EQ(RastFileManager->LastError(),
            "Unsupported RLE file: image too large for memory (4000 x 3000 pixels need 12 MB, the limit is 4 MB)");
  EXPECT_EQ(bmp.Width(), 0);
  EXPECT_FALSE(RastFileManager->LoadRleFile_RLEX(binary, &bmp, true, true));
  EXPECT_EQ(RastFileManager->LastError(),
            "Unsupported RLEX file: image too large for memory (4000 x 3000 pixels need 12 MB, the limit is 4 MB)");
  EXPECT_EQ(bmp.Width(), 0);
  // The same file needs 4000 / 8 = 500 bytes a row at 1 bit, so the memory needed and not the
  // pixel count decides.
  EXPECT_TRUE(RastFileManager->LoadRleFile(text, &bmp, false, true));  // 1.5 MB at 1 bit
  rvpicture::SetMaxImageBytes(0);
  EXPECT_TRUE(RastFileManager->LoadRleFile(text, &bmp, true, true));
  EXPECT_EQ(bmp.Width(), 4000);
  EXPECT_TRUE(RastFileManager->LoadRleFile_RLEX(binary, &bmp, true, true));
  EXPECT_EQ(bmp.Height(), 3000);
}

}  // namespace
