/*
 * Checks the in-place picture operations of the shared RastProcessor: inversion, grey conversion
 * and thresholding, with the palette and index paths for 8-bit bitmaps. The typical test builds a
 * bitmap, keeps a copy or works out the expected pixels, runs one call and compares bytes or
 * canvas colours. A call may be limited by an inclusive rectangle or by a list of regions, and the
 * list wins when both are given. The processor outlives the single test, so its active fields must
 * be null again after a call, and a test that sets a field by hand has to restore it.
 */
#include "rasterfx/RastProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "common/FixtureRoot.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "raster/RastGVariable.h"

namespace {

// A 24- or 32-bit bitmap of pseudo-random pixels.
void RandomFill(TBitmap& b, TPixelFormat f, int w, int h, unsigned seed) {
  b.SetPixelFormat(f);
  b.SetSize(w, h);
  // The seed fixes the content, so a failing picture can be made again. Whole rows are filled,
  // including the fourth byte of 32-bit pixels.
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < b.RowBytes(); ++i) b.ScanLine(y)[i] = uint8_t(rng());
}

std::vector<uint8_t> Pixel(TBitmap& b, int x, int y) {
  // Gives 3 or 4 bytes for the formats used here. Formats below 8 bits would give 0 and an empty
  // pixel, so they cannot be compared this way.
  const int n = b.BitsPerPixel() / 8;
  return std::vector<uint8_t>(b.ScanLine(y) + x * n, b.ScanLine(y) + (x + 1) * n);
}

TEST(RastProcess, ServiceAndDifferenceTable) {
  EXPECT_EQ(TRastProcessor::RefCount(), 1);
  EXPECT_EQ(DifferenceColorTable[0].rgbBlue, 255);
  EXPECT_EQ(DifferenceColorTable[0].rgbGreen, 0);
  EXPECT_EQ(DifferenceColorTable[0].rgbReserved, 255);
  EXPECT_EQ(DifferenceColorTable[255].rgbRed, 255);
  EXPECT_EQ(RastProcessor->F9Bgr24s.size(), 9u);
  // Values are held at the ends of the range, not wrapped: a plain byte cast would turn -3 into
  // 253 and 300 into 44.
  EXPECT_EQ(TRastProcessor::ClampByte(-3), 0);
  EXPECT_EQ(TRastProcessor::ClampByte(300), 255);
}

TEST(RastProcess, IntersectValidRectIsStrict) {
  TRect r;
  EXPECT_TRUE(RastProcessor->IntersectValidRect(Rect(0, 0, 10, 10), Rect(5, 5, 20, 20), r));
  EXPECT_EQ(r, Rect(5, 5, 10, 10));
  // The rectangles only share the edge at 10: the larger left is 10 and the smaller right is 10,
  // so the width is 0 and the result is false. The output rectangle is written all the same, so
  // callers must look at the return value.
  EXPECT_FALSE(RastProcessor->IntersectValidRect(Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), r));
  EXPECT_EQ(r.Left, 10);
  EXPECT_EQ(r.Right, 10);
}

class RastProcessFormats : public testing::TestWithParam<TPixelFormat> {};

// Covers inversion, grey and threshold, which must return false without touching a byte. The 8-bit
// format is not in the list because it has its own paths, tested further down.
TEST_P(RastProcessFormats, OtherFormatsAreRefusedAndUnchanged) {
  TBitmap b;
  b.SetPixelFormat(GetParam());
  b.SetSize(3, 3);
  // One pixel gets a colour of its own, so the picture is not uniform when the bytes are compared.
  b.Canvas().SetPixels(1, 1, clRed);
  const std::vector<uint8_t> before(b.Bits(), b.Bits() + b.RowBytes() * 3);
  EXPECT_FALSE(RastProcessor->Invert_TBitmap(&b, nullptr, nullptr));
  EXPECT_FALSE(RastProcessor->GrayScale_TBitmap(&b, gsRGB, nullptr, nullptr));
  EXPECT_FALSE(RastProcessor->Dichotomy_TBitmap(&b, 100, nullptr, nullptr, true));
  EXPECT_EQ(std::vector<uint8_t>(b.Bits(), b.Bits() + b.RowBytes() * 3), before);
}

INSTANTIATE_TEST_SUITE_P(Unsupported, RastProcessFormats, testing::Values(pf1bit, pf4bit, pf15bit, pf16bit));

TEST(RastProcess, EmptyAndNilBitmaps) {
  // No format or size is set, so the bitmap has no pixels. This and a null pointer both give
  // false, not an error.
  TBitmap b;
  EXPECT_FALSE(RastProcessor->Invert_TBitmap(&b, nullptr, nullptr));
  EXPECT_FALSE(RastProcessor->Invert_TBitmap(nullptr, nullptr, nullptr));
}

struct TWindowCase {
  const char* Name;
  TRect Rect;
  int X0, X1, Y0, Y1;  // the pixels changed (inclusive); X1 < X0 for none
};

class RastProcessWindow : public testing::TestWithParam<TWindowCase> {};

TEST_P(RastProcessWindow, ExactlyTheClampedWindowChanges) {
  TBitmap a, b;
  RandomFill(a, pf24bit, 8, 6, 7);
  b.Assign(&a);
  // A copy, because the call takes a pointer to a rectangle it could modify and the parameter is
  // const.
  TRect r = GetParam().Rect;
  // True is expected even for the reversed rectangle, which changes no pixel: the return value
  // does not tell whether anything was drawn.
  EXPECT_TRUE(RastProcessor->Invert_TBitmap(&b, &r, nullptr));
  const TWindowCase& c = GetParam();
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      // For the reversed case X1 is below X0, so this is false everywhere and the whole picture
      // must equal the original.
      const bool inside = x >= c.X0 && x <= c.X1 && y >= c.Y0 && y <= c.Y1;
      std::vector<uint8_t> want = Pixel(a, x, y);
      if (inside)
        for (auto& v : want) v = uint8_t(255 - v);
      ASSERT_EQ(Pixel(b, x, y), want) << x << "," << y;
    }
  // The field must not keep pointing at r, which ends with this test.
  EXPECT_EQ(RastProcessor->FPActImageProcessMinMax, nullptr);
}

// The picture is 8 by 6, so coordinates are clamped to 0 to 7 and 0 to 5. A rectangle wholly
// outside therefore still hits the nearest edge: columns 20 to 30 both become 7, and rows -9 to -5
// become 0. Reversed corners are not swapped, so they select nothing.
INSTANTIATE_TEST_SUITE_P(Rects, RastProcessWindow,
                         testing::Values(TWindowCase{"SinglePixel", {3, 5, 3, 5}, 3, 3, 5, 5},
                                         TWindowCase{"Reversed", {5, 4, 2, 1}, 1, 0, 0, 0},
                                         TWindowCase{"RightOfImage", {20, 1, 30, 2}, 7, 7, 1, 2},
                                         TWindowCase{"AboveImage", {0, -9, 1, -5}, 0, 1, 0, 0},
                                         TWindowCase{"Covering", {-5, -5, 100, 100}, 0, 7, 0, 5}),
                         [](const testing::TestParamInfo<TWindowCase>& i) { return i.param.Name; });

TEST(RastProcess, OverlappingRegionsAreProcessedTwice) {
  TBitmap a, b;
  RandomFill(a, pf32bit, 8, 6, 3);
  b.Assign(&a);
  TFRect r1{}, r2{};
  r1.Left = 0, r1.Top = 0, r1.Right = 4, r1.Bottom = 2;
  r2.Left = 3, r2.Top = 0, r2.Right = 6.4, r2.Bottom = 2;  // Right rounds to 6
  TList regions;
  regions.Add(&r1);
  regions.Add(&r2);
  // Taken alone, this rectangle would limit the change to pixel (0, 0). Changes further right show
  // that the region list replaces it.
  TRect ignored{0, 0, 0, 0};
  EXPECT_TRUE(RastProcessor->Invert_TBitmap(&b, &ignored, &regions));
  for (int x = 0; x < 8; ++x) {
    // The regions cover columns 0 to 4 and 3 to 6. Columns 3 and 4 are inverted twice and so
    // return to their old values, and column 7 is in neither.
    const bool once = x <= 2 || x == 5 || x == 6;  // columns 3 and 4 lie in both
    std::vector<uint8_t> want = Pixel(a, x, 1);
    if (once)
      for (int i = 0; i < 3; ++i) want[i] = uint8_t(255 - want[i]);
    EXPECT_EQ(Pixel(b, x, 1), want) << x;
  }
  EXPECT_EQ(Pixel(b, 0, 3), Pixel(a, 0, 3));  // outside both regions
  EXPECT_EQ(RastProcessor->FPActProcessMinMaxSortList, nullptr);
}

TEST(RastProcess, ActiveFieldsAreClearedWhenAnErrorEscapes) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(4, 4);
  TFRect huge{};
  // 1e12 does not fit in a 32-bit integer, so rounding this edge must raise the error.
  huge.Left = 0, huge.Top = 0, huge.Right = 1e12, huge.Bottom = 2;
  TList regions;
  regions.Add(&huge);
  EXPECT_THROW(RastProcessor->Invert_TBitmap(&b, nullptr, &regions), ERangeError);
  // The exception skips the normal end of the call, yet both fields must be null: the next call on
  // the shared processor would otherwise find state left from this one.
  EXPECT_EQ(RastProcessor->FPActImageProcessMinMax, nullptr);
  EXPECT_EQ(RastProcessor->FPActProcessMinMaxSortList, nullptr);
}

TEST(RastProcess, ThirtyTwoBitPixelExample) {
  // The bytes are blue 10, green 20, red 30 and a fourth of 77. Inverting gives 255 minus each
  // colour, the mean is 60 / 3 = 20 and the maximum is 30; 77 survives all three.
  struct TCase {
    int Op;
    RGBQUAD Want;
  } cases[] = {{0, {245, 235, 225, 77}}, {1, {20, 20, 20, 77}}, {2, {30, 30, 30, 77}}};
  for (const TCase& c : cases) {
    // A new bitmap for each case, since the operations work in place and would otherwise build on
    // the previous result.
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    b.SetSize(1, 1);
    const uint8_t px[4] = {10, 20, 30, 77};
    std::memcpy(b.ScanLine(0), px, 4);
    if (c.Op == 0) RastProcessor->Invert_TBitmap(&b, nullptr, nullptr);
    if (c.Op == 1) RastProcessor->GrayScale_TBitmap(&b, gsRGB, nullptr, nullptr);
    if (c.Op == 2) RastProcessor->GrayScale_TBitmap(&b, gsHSV, nullptr, nullptr);
    EXPECT_EQ(std::memcmp(b.ScanLine(0), &c.Want, 4), 0) << c.Op;
  }
}

// A reference computed per pixel by the formulas themselves, over random images of both formats.
class RastProcessKernels : public testing::TestWithParam<TPixelFormat> {};

TEST_P(RastProcessKernels, MatchThePerPixelFormulas) {
  const int n = GetParam() == pf32bit ? 4 : 3;
  for (int run = 0; run < 8; ++run) {
    // Runs 0 to 3 take the four operations at the first width and runs 4 to 7 repeat them at the
    // second, so each operation meets both layouts.
    const int op = run % 4;
    TBitmap a, b;
    // 37: two blocks of sixteen and a tail; 53: a block of thirty-two, one of sixteen and a tail.
    const int w = run < 4 ? 37 : 53;
    RandomFill(a, GetParam(), w, 7, 11 + run);
    b.Assign(&a);
    const uint8_t T = 120;
    // The && stops before the call unless op matches, so exactly one operation changes b although
    // four entries are filled in.
    const bool ok[4] = {op == 0 && RastProcessor->Invert_TBitmap(&b, nullptr, nullptr),
                        op == 1 && RastProcessor->GrayScale_TBitmap(&b, gsRGB, nullptr, nullptr),
                        op == 2 && RastProcessor->GrayScale_TBitmap(&b, gsHSV, nullptr, nullptr),
                        op == 3 && RastProcessor->Dichotomy_TBitmap(&b, T, nullptr, nullptr, false)};
    ASSERT_TRUE(ok[op]);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < w; ++x) {
        std::vector<uint8_t> p = Pixel(a, x, y);
        const int B = p[0], G = p[1], R = p[2];
        const int mean = (R + G + B) / 3, mx = std::max({R, G, B});
        // Starting from the source pixel carries the fourth byte over unchanged; only the
        // threshold overrides it below.
        std::vector<uint8_t> want = p;
        for (int i = 0; i < 3; ++i) {
          // The mean is an integer division, so it rounds down. A mean equal to the threshold
          // counts as white: 120 gives 255 and 119 gives 0.
          const uint8_t v[4] = {uint8_t(255 - p[i]), uint8_t(mean), uint8_t(mx), uint8_t(mean >= T ? 255 : 0)};
          want[i] = v[op];
        }
        if (op == 3 && n == 4) want[3] = mean >= T ? 255 : 0;  // the fourth byte too
        ASSERT_EQ(Pixel(b, x, y), want) << op << " " << x << "," << y;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RastProcessKernels, testing::Values(pf24bit, pf32bit));

// The pictures ImageMagick made from one source (tests/fixtures/make-bmp-fixtures.sh): -negate, the
// mean and the maximum of the channels, and the mean at or above 128.
struct TReferenceCase {
  const char* Name;
  const char* File;
  int Op;  // 0 invert, 1 grey by the mean, 2 grey by the maximum, 3 threshold 128
};

class RastProcessImageMagick : public testing::TestWithParam<std::tuple<TReferenceCase, TPixelFormat>> {};

TEST_P(RastProcessImageMagick, MatchesTheOtherToolExactly) {
  const auto& [c, format] = GetParam();
  TBitmap b, want;
  b.LoadFromFile(FixtureRoot() + "/bmp/fx-source.bmp");
  want.LoadFromFile(FixtureRoot() + "/bmp/" + c.File);
  // Stops early if the source picture is not the expected one, before any pixels are compared.
  ASSERT_EQ(b.Width(), 16);
  // Converted before the operation, so that one source file exercises both the 24-bit and the
  // 32-bit code.
  b.SetPixelFormat(format);
  bool ok = false;
  switch (c.Op) {
    case 0: ok = RastProcessor->Invert_TBitmap(&b, nullptr, nullptr); break;
    case 1: ok = RastProcessor->GrayScale_TBitmap(&b, gsRGB, nullptr, nullptr); break;
    case 2: ok = RastProcessor->GrayScale_TBitmap(&b, gsHSV, nullptr, nullptr); break;
    default: ok = RastProcessor->Dichotomy_TBitmap(&b, 128, nullptr, nullptr, false);
  }
  ASSERT_TRUE(ok);
  // Compared as canvas colours, so the format of the reference file does not matter; the fourth
  // byte is not checked.
  for (int y = 0; y < want.Height(); ++y)
    for (int x = 0; x < want.Width(); ++x)
      ASSERT_EQ(b.Canvas().Pixels(x, y), want.Canvas().Pixels(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(References, RastProcessImageMagick,
                         testing::Combine(testing::Values(TReferenceCase{"Negate", "fx-negate.bmp", 0},
                                                          TReferenceCase{"GreyMean", "fx-grey-mean.bmp", 1},
                                                          TReferenceCase{"GreyMax", "fx-grey-max.bmp", 2},
                                                          TReferenceCase{"Threshold128", "fx-threshold128.bmp", 3}),
                                          testing::Values(pf24bit, pf32bit)),
                         [](const testing::TestParamInfo<std::tuple<TReferenceCase, TPixelFormat>>& i) {
                           return std::string(std::get<0>(i.param).Name) +
                                  (std::get<1>(i.param) == pf24bit ? "24" : "32");
                         });

TEST(RastProcess, GreyTruncatesAndInvertTwiceRestores) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(1, 1);
  // The channels add up to 2, and 2 / 3 cut to an integer is 0, hence black.
  b.Canvas().SetPixels(0, 0, RGB(1, 1, 0));
  RastProcessor->GrayScale_TBitmap(&b, gsRGB, nullptr, nullptr);
  EXPECT_EQ(b.Canvas().Pixels(0, 0), clBlack);
  TBitmap p8, orig;
  p8.SetPixelFormat(pf8bit);
  p8.SetSize(4, 2);
  p8.Canvas().SetPixels(1, 1, clRed);
  // Copied before the first inversion, to serve as the original for both the indices and the
  // palette.
  orig.Assign(&p8);
  RastProcessor->Invert_TBitmap(&p8, nullptr, nullptr);
  // Red (255, 0, 0) inverts to (0, 255, 255), which is aqua.
  EXPECT_EQ(p8.Canvas().Pixels(1, 1), clAqua);
  RastProcessor->Invert_TBitmap(&p8, nullptr, nullptr);
  EXPECT_EQ(p8.Canvas().Pixels(1, 1), clRed);
  // Eight bytes are the 4 by 2 indices. Together with the table comparison below, this shows that
  // two inversions restore the stored data, not just the visible colours.
  EXPECT_EQ(std::memcmp(p8.Bits(), orig.Bits(), 8), 0);
  RGBQUAD t1[256], t2[256];
  ASSERT_EQ(p8.GetColorTable(0, 256, t1), orig.GetColorTable(0, 256, t2));
  EXPECT_EQ(std::memcmp(t1, t2, sizeof(t1)), 0);
}

// An 8-bit image with a grey table: entry i is grey i; pixels hold indices 10, 100, 200, 255.
void GreyIndexed(TBitmap& b) {
  b.SetPixelFormat(pf8bit);
  b.SetSize(4, 1);
  RGBQUAD t[256];
  for (int i = 0; i < 256; ++i) t[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  b.SetColorTable(0, 256, t);
  // On this table an index is also its grey value, so results can be read as numbers. The last
  // pixel has index 0 and shows black.
  const uint8_t px[4] = {10, 100, 200, 0};
  std::memcpy(b.ScanLine(0), px, 4);
}

TEST(RastProcess, EightBitThresholdPaths) {
  TBitmap pal;
  GreyIndexed(pal);
  // Covers the first pixel only, yet the checks below look beyond it: the palette path cannot
  // respect a rectangle, because an entry is shared by all pixels that use it.
  TRect one{0, 0, 0, 0};
  ASSERT_TRUE(RastProcessor->Dichotomy_TBitmap(&pal, 100, &one, nullptr, true));
  // Palette path: every pixel changes with its entry, whatever the rectangle; grey 100 >= 100 is white.
  EXPECT_EQ(pal.Canvas().Pixels(1, 0), clWhite);
  EXPECT_EQ(pal.Canvas().Pixels(2, 0), clWhite);
  EXPECT_EQ(pal.Canvas().Pixels(0, 0), clBlack);
  // The pixel shows white while its index is still 100, so the entry changed and not the pixel.
  EXPECT_EQ(pal.ScanLine(0)[1], 100);  // indices untouched

  TBitmap idx;
  GreyIndexed(idx);
  // Columns 0 and 1 only. On the index path the rectangle counts, because the pixels themselves
  // are rewritten.
  TRect firstTwo{0, 0, 1, 0};
  ASSERT_TRUE(RastProcessor->Dichotomy_TBitmap(&idx, 100, &firstTwo, nullptr, false));
  // Index path: strictly greater gives 255; grey 100 is not above 100.
  EXPECT_EQ(idx.ScanLine(0)[0], 0);
  EXPECT_EQ(idx.ScanLine(0)[1], 0);
  EXPECT_EQ(idx.ScanLine(0)[2], 200);  // outside the rectangle: kept
  EXPECT_EQ(idx.Canvas().Pixels(3, 0), clBlack);
  RGBQUAD e;
  idx.GetColorTable(255, 1, &e);
  EXPECT_EQ(e.rgbRed, 255);  // entry 255 revised to white
}

TEST(RastProcess, EightBitGreyChangesOnlyThePalette) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(2, 1);
  b.Canvas().SetPixels(0, 0, RGB(255, 0, 0));
  // Read back after drawing, since the canvas chooses the palette index for red.
  const uint8_t index = b.ScanLine(0)[0];
  ASSERT_TRUE(RastProcessor->GrayScale_TBitmap(&b, gsRGB, nullptr, nullptr));
  EXPECT_EQ(b.ScanLine(0)[0], index);
  // (255 + 0 + 0) / 3 = 85, reached through the changed palette entry while the index stays the
  // same.
  EXPECT_EQ(b.Canvas().Pixels(0, 0), RGB(85, 85, 85));
  EXPECT_EQ(b.PixelFormat(), pf8bit);
}

TEST(RastProcess, EightToTwentyFourBitPathKeepsThePalette) {
  TBitmap c;
  GreyIndexed(c);  // indices 10, 100, 200, 0 on a grey table
  bool ok = false;
  {
    TRect r{0, 0, 1, 0};
    // Run8To24BitPath takes no rectangle argument and finds it in this field. It points at a
    // local, so it has to be cleared before the block ends.
    RastProcessor->FPActImageProcessMinMax = &r;  // as a front end sets it
    // The callback receives a 24-bit bitmap made from c; afterwards the result is brought back to
    // palette indices in c.
    ok = RastProcessor->Run8To24BitPath(&c, [](TBitmap* b24) { return RastProcessor->Invert_TBitmap24(b24); });
    RastProcessor->FPActImageProcessMinMax = nullptr;
  }
  ASSERT_TRUE(ok);
  EXPECT_EQ(c.PixelFormat(), pf8bit);
  // Inside the rectangle grey 10 became 245 and 100 became 155: exact entries of the grey table.
  EXPECT_EQ(c.ScanLine(0)[0], 245);
  EXPECT_EQ(c.ScanLine(0)[1], 155);
  EXPECT_EQ(c.ScanLine(0)[2], 200);  // outside: kept
  // The shared scratch bitmap must be empty again once the path is done.
  EXPECT_TRUE(RastScratchBmp1->Empty());
  // With the switch off the path returns false and leaves c alone, even though the callback would
  // report success. The switch belongs to the shared processor, so it is turned on again for later
  // tests.
  RastProcessor->FEnable8To24BitProcess = false;
  EXPECT_FALSE(RastProcessor->Run8To24BitPath(&c, [](TBitmap*) { return true; }));
  RastProcessor->FEnable8To24BitProcess = true;
  EXPECT_EQ(c.ScanLine(0)[0], 245);
}

TEST(RastProcess, CopyingGreyForm) {
  TBitmap src;
  src.SetPixelFormat(pf8bit);
  src.SetSize(3, 2);
  src.Canvas().SetPixels(2, 1, RGB(0, 0, 255));
  TBitmap out;
  TBitmap* pOut = &out;
  ASSERT_TRUE(RastProcessor->GrayScale(&src, pOut, gsHSV));
  EXPECT_EQ(out.PixelFormat(), pf24bit);
  // The maximum of (0, 0, 255) is 255, so blue turns white; the mean would give 85. The output
  // becomes 24-bit, while the 8-bit source keeps its format and colour.
  EXPECT_EQ(out.Canvas().Pixels(2, 1), RGB(255, 255, 255));
  EXPECT_EQ(src.PixelFormat(), pf8bit);
  EXPECT_EQ(src.Canvas().Pixels(2, 1), RGB(0, 0, 255));
  // A null destination makes the copying form return false.
  TBitmap* none = nullptr;
  EXPECT_FALSE(RastProcessor->GrayScale_TBitmap(&src, none, gsRGB));
}

TEST(RastProcess, WeightedGreyOnlyForThirtyTwoBits) {
  TBitmap b24;
  RandomFill(b24, pf24bit, 4, 4, 5);
  TBitmap copy;
  copy.Assign(&b24);
  // The 24-bit format is refused, and the comparison with the copy shows that no byte changed.
  EXPECT_FALSE(RastProcessor->GrayScaleWeight_TBitmap(&b24, 1.0, nullptr, nullptr));
  EXPECT_EQ(std::memcmp(b24.Bits(), copy.Bits(), b24.RowBytes() * 4), 0);
  TBitmap b32;
  RandomFill(b32, pf32bit, 9, 9, 6);
  ASSERT_TRUE(RastProcessor->GrayScaleWeight_TBitmap(&b32, 1.0, nullptr, nullptr));
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      const uint8_t* p = b32.ScanLine(y) + 4 * x;
      // Random input has no simple expected grey, so this only checks that the three colour bytes
      // agree. Exact values follow for plain colours.
      ASSERT_EQ(p[0], p[1]);
      ASSERT_EQ(p[1], p[2]);
    }
  // One colour (red 200, green 100, blue 0, fourth byte 9): weights 171, 85 and 0, grey
  // (200 * 171 + 100 * 85) div 256 = 166. A black image weighs equally and stays black; white weighs
  // 85 each and stays white.
  struct TCase {
    TColor Colour;
    int Grey;
  } cases[] = {{RGB(200, 100, 0), 166}, {clBlack, 0}, {clWhite, 255}};
  for (const TCase& c : cases) {
    TBitmap one;
    one.SetPixelFormat(pf32bit);
    one.SetSize(4, 4);
    one.Canvas().Brush.Color = c.Colour;
    one.Canvas().FillRect(Rect(0, 0, 4, 4));
    // Set after the fill so that the fill cannot overwrite it. It is the fourth byte of pixel (0,
    // 2), the same pixel whose colour is checked below.
    one.ScanLine(2)[3] = 9;
    ASSERT_TRUE(RastProcessor->GrayScaleWeight_TBitmap(&one, 1.0, nullptr, nullptr));
    EXPECT_EQ(one.Canvas().Pixels(0, 2), RGB(c.Grey, c.Grey, c.Grey)) << c.Colour;
    EXPECT_EQ(one.ScanLine(2)[3], 9);
  }
}

}  // namespace
