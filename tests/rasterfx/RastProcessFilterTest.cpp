// 3 x 3 neighbourhood filters, the window mean/median/minimum/maximum and row-profile smoothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "raster/RastManage.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessImages.h"

namespace {

using namespace rastfxtest;

// The fourth byte is 0, which is also what Px reports for a 24-bit pixel, so a Grey value can be
// compared with a whole pixel there.
TBgra Grey(int v) { return TBgra{uint8_t(v), uint8_t(v), uint8_t(v), 0}; }

// Gives the fourth byte a value that depends on position, so a moved or overwritten byte shows up.
// Within 16 x 16 pixels the values are all different; beyond that they repeat, for example x = 16
// gives 256, which wraps to the 0 of x = 0.
const TFourthByte kXy = [](int x, int y) { return uint8_t(x * 16 + y); };

// Anything other than 8 or 24 bits is named "32", so use it with these three formats only.
std::string FormatName(TPixelFormat f) { return f == pf8bit ? "8" : f == pf24bit ? "24" : "32"; }

// ---- 3 x 3 median in place ----

class RastProcessMedian3x3 : public testing::TestWithParam<TPixelFormat> {};

// Filtering from a copy would leave the second pixel of the middle row black: it must see the already
// filtered first one.
TEST_P(RastProcessMedian3x3, WorksInPlaceRowsDownColumnsRight) {
  // At (1, 1) the window holds 255 five times and 0 four times, so the median is 255. At (2, 1)
  // the original pixels hold only four 255s, which would give 0; the 255 just written at (1, 1) is
  // the fifth and turns the result to 255.
  const int rows[3][4] = {{255, 255, 255, 255}, {255, 0, 255, 0}, {0, 0, 0, 0}};
  const int want[3][4] = {{255, 255, 255, 255}, {255, 255, 255, 0}, {0, 0, 0, 0}};
  TBitmap b;
  Make(b, GetParam(), 4, 3, [&](int x, int y) { return Grey(rows[y][x]); });
  if (GetParam() == pf8bit) RastManager->AssignGrayLevePalette(&b);
  ASSERT_TRUE(RastProcessor->MeanMedian_FilterBox_TBitmap(&b, 7));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(b, x, y)[0], want[y][x]) << x << "," << y;
}

TEST_P(RastProcessMedian3x3, SmallerThanThreeIsUnchanged) {
  // One side too short, the other too short, then both: none of these has a pixel with a full ring
  // of neighbours. That counts as success with nothing to do, unlike the refusals further down,
  // which return false.
  for (auto [w, h] : {std::pair{2, 5}, std::pair{5, 2}, std::pair{1, 1}}) {
    TBitmap b;
    RandomDots(b, GetParam(), w, h, 3, kXy);
    const auto before = Bytes(b);
    EXPECT_TRUE(RastProcessor->MeanMedian_FilterBox_TBitmap(&b, 1));
    EXPECT_EQ(Bytes(b), before) << w << "x" << h;
  }
}

// With the active rectangle 1..3 x 1..3 only its interior pixel (2, 2) may change.
TEST_P(RastProcessMedian3x3, ActiveRectangleBordersAreOnlyRead) {
  TBitmap b, original;
  RandomDots(b, GetParam(), 6, 5, 11, kXy);
  // Done before original is taken, so the comparison below sees only the filter's changes. In the
  // 24 and 32-bit formats the three bytes are the colours of pixel (2, 2); in 8-bit they are the
  // pixels x = 2 to 4 of that row, two of which lie in the window of (2, 2).
  std::memset(b.ScanLine(2) + 2 * BytesOf(b), 255, 3);  // a centre above its neighbours' median
  original.Assign(&b);
  TRect r{1, 1, 3, 3};
  // The rectangle reaches the filter through a member of the shared processor rather than as an
  // argument, and it points at a local variable.
  RastProcessor->FPActImageProcessMinMax = &r;
  const bool ok = RastProcessor->MeanMedian_FilterBox_TBitmap(&b, 1);
  // Reset before the assertion, because a failing ASSERT_TRUE returns from the test at once. The
  // pointer would then outlive r, and later tests would filter within a rectangle that no longer
  // exists.
  RastProcessor->FPActImageProcessMinMax = nullptr;
  ASSERT_TRUE(ok);
  int changed = 0;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x)
      if (Px(b, x, y) != Px(original, x, y)) {
        EXPECT_TRUE(x == 2 && y == 2) << x << "," << y;
        ++changed;
      }
  // Exactly one change is required, so a filter that skipped the rectangle altogether would fail
  // too. The bright centre set above is there to make that change happen.
  EXPECT_EQ(changed, 1);
}

// Against a plain in-place reference: each channel's nine values sorted, the fifth taken.
TEST_P(RastProcessMedian3x3, EqualsSortedFifthOfEachChannelInPlace) {
  // The reference reads and writes the same bitmap, row by row from the top and left to right, so
  // each window contains pixels already filtered. Another loop order would give other values.
  TBitmap b, want;
  RandomDots(b, GetParam(), 13, 9, 17, kXy);
  want.Assign(&b);
  const int channels = GetParam() == pf8bit ? 1 : 3;
  for (int y = 1; y < 8; ++y)
    for (int x = 1; x < 12; ++x) {
      // Starts from the current pixel, so the fourth byte of a 32-bit pixel is written back as it
      // was.
      TBgra p = Px(want, x, y);
      for (int c = 0; c < channels; ++c) {
        std::vector<uint8_t> nine;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) nine.push_back(Px(want, x + dx, y + dy)[size_t(c)]);
        std::sort(nine.begin(), nine.end());
        p[size_t(c)] = nine[4];
      }
      std::memcpy(want.ScanLine(y) + x * BytesOf(want), p.data(), size_t(BytesOf(want)));
    }
  ASSERT_TRUE(RastProcessor->MeanMedian_FilterBox_TBitmap(&b, 3));
  EXPECT_EQ(Bytes(b), Bytes(want));
}

INSTANTIATE_TEST_SUITE_P(Formats, RastProcessMedian3x3, testing::Values(pf8bit, pf24bit, pf32bit),
                         [](const auto& i) { return "Bits" + FormatName(i.param); });

// Nine pixels of a 3 x 3 picture and the colour expected at its centre. The fourth byte of Want is
// not used; the test sets it according to the format.
struct TMedianColourCase {
  const char* Name;
  std::vector<TBgra> Nine;  // row by row
  TBgra Want;
};

class RastProcessMedianColour : public testing::TestWithParam<std::tuple<TMedianColourCase, TPixelFormat>> {};

// Each channel takes its own median, which can make a colour none of the nine has; the centre keeps its
// fourth byte.
TEST_P(RastProcessMedianColour, PerChannel) {
  const auto& [c, format] = GetParam();
  TBitmap b;
  Make(b, format, 3, 3, [&](int x, int y) {
    TBgra p = c.Nine[size_t(y * 3 + x)];
    // The centre has index 1 * 3 + 1 = 4 and so gets the fourth byte 40, the value expected below
    // for 32-bit. A 24-bit picture has no such byte and reads back as 0.
    p[3] = uint8_t(10 * (y * 3 + x));
    return p;
  });
  // The second argument is 0 here and 7, 1 or 3 in the tests above, and a plain median is expected
  // each time.
  ASSERT_TRUE(RastProcessor->MeanMedian_FilterBox_TBitmap(&b, 0));
  TBgra want = c.Want;
  want[3] = format == pf32bit ? 40 : 0;
  EXPECT_EQ(Px(b, 1, 1), want);
}

// The bytes are in the order blue, green, red, then the fourth byte.
const TBgra kRed{0, 0, 255, 0}, kGreen{0, 255, 0, 0}, kBlue{255, 0, 0, 0};

// With three of each colour, every channel holds 255 three times and 0 six times, so the fifth
// value is 0 and the centre turns black, though no black pixel was there. With five red and four
// blue, the red channel reaches 255 at the fifth place while blue stays 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RastProcessMedianColour,
    testing::Combine(testing::Values(TMedianColourCase{"ThreeEachGiveBlack",
                                                       {kRed, kGreen, kBlue, kBlue, kRed, kGreen, kGreen, kBlue, kRed},
                                                       TBgra{0, 0, 0, 0}},
                                     TMedianColourCase{"FiveRedFourBlueGiveRed",
                                                       {kRed, kBlue, kRed, kBlue, kRed, kBlue, kRed, kBlue, kRed},
                                                       kRed},
                                     TMedianColourCase{"LoneWhiteVanishes",
                                                       {Grey(0), Grey(0), Grey(0), Grey(0), Grey(255), Grey(0), Grey(0),
                                                        Grey(0), Grey(0)},
                                                       Grey(0)}),
                     testing::Values(pf24bit, pf32bit)),
    [](const auto& i) { return std::string(std::get<0>(i.param).Name) + FormatName(std::get<1>(i.param)); });

TEST(RastProcessMedian3x3Refusals, OtherFormatsAndEmptyGiveFalse) {
  TBitmap mono, empty;
  mono.SetPixelFormat(pf1bit);
  mono.SetSize(4, 4);
  EXPECT_FALSE(RastProcessor->MeanMedian_FilterBox_TBitmap(&mono, 1));
  EXPECT_FALSE(RastProcessor->MeanMedian_FilterBox_TBitmap(&empty, 1));
  EXPECT_FALSE(RastProcessor->MeanMedian_FilterBox_TBitmap(nullptr, 1));
  TBitmap b;
  // A valid bitmap, so the refusal that follows can only be due to the null box.
  RandomDots(b, pf24bit, 4, 4, 1, kXy);
  EXPECT_FALSE(RastProcessor->Box3x3_TBitmap24(&b, nullptr));
}

// ---- window mean, median, minimum and maximum ----

// The statistic of the (2r + 1)^2 window by RastManager's own histogram functions.
uint8_t WindowStat(TBitmap& b, int cx, int cy, int r, int channel, TMeanMedianMode m) {
  // Must start at zero, since the loops only add to it. They count (2r + 1) x (2r + 1) pixels, 9
  // for r = 1, and the caller has to keep that window inside the picture.
  THistogramTable t{};
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x) ++t[Px(b, x, y)[size_t(channel)]];
  uint8_t v = 0;
  switch (m) {
    case mmMean: RastManager->Mean_THistogramTable(t, v); break;
    case mmMedian: RastManager->Median_THistogramTable(t, v); break;
    case mmMin: RastManager->Min_THistogramTable(t, v); break;
    default: RastManager->Max_THistogramTable(t, v); break;
  }
  return v;
}

const char* ModeName(TMeanMedianMode m) {
  switch (m) {
    case mmMean: return "Mean";
    case mmMedian: return "Median";
    case mmMin: return "Min";
    default: return "Max";
  }
}

class RastProcessWindowFilter : public testing::TestWithParam<std::tuple<TMeanMedianMode, int, TPixelFormat>> {};

// Every filtered pixel equals the statistic of its window, on rows scanned both ways; the margin
// (r + 1 on the top and left, r on the bottom and right) keeps nBmp's own pixels, fourth bytes included.
TEST_P(RastProcessWindowFilter, EqualsHistogramStatisticOfEachWindow) {
  const auto& [mode, r, format] = GetParam();
  TBitmap a, n, before;
  // The two bitmaps get different seeds. If they were equal, a margin copied from the input could
  // not be told from one left untouched.
  RandomDots(a, format, 23, 17, 5, kXy);
  RandomDots(n, format, 23, 17, 6, kXy);
  before.Assign(&n);
  ASSERT_TRUE(RastProcessor->MeanMedian_TBitmap(&a, &n, mode, r, nullptr, nullptr));
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 23; ++x) {
      // For r = 2 in this 23 x 17 picture the filtered pixels are x 3 to 20 and y 3 to 14.
      const bool filtered = y >= r + 1 && y <= 16 - r && x >= r + 1 && x <= 22 - r;
      // The expected pixel starts as the output's old one and only its three colours are replaced,
      // so the margin and the fourth bytes are checked against n, not a.
      TBgra want = Px(before, x, y);
      if (filtered)
        for (int c = 0; c < 3; ++c) want[size_t(c)] = WindowStat(a, x, y, r, c, mode);
      ASSERT_EQ(Px(n, x, y), want) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, RastProcessWindowFilter,
                         testing::Combine(testing::Values(mmMean, mmMedian, mmMin, mmMax), testing::Values(1, 2, 4),
                                          testing::Values(pf24bit, pf32bit)),
                         [](const auto& i) {
                           return std::string(ModeName(std::get<0>(i.param))) + "R" +
                                  std::to_string(std::get<1>(i.param)) + "_" + FormatName(std::get<2>(i.param));
                         });

// Radius r stands for a window of 2r + 1 pixels a side, so 1 goes with the 3 x 3 reference and 2
// with the 5 x 5 one.
struct TReferenceCase {
  const char* Name;
  const char* File;
  TMeanMedianMode Mode;
  int Radius;
};

class RastProcessWindowReference : public testing::TestWithParam<std::tuple<TReferenceCase, TPixelFormat>> {};

// ImageMagick's -statistic Maximum / Minimum over the same window, on the pixels this filter writes.
TEST_P(RastProcessWindowReference, MatchesImageMagickOnFilteredPixels) {
  const auto& [c, format] = GetParam();
  TBitmap a, want;
  ASSERT_TRUE(LoadPpm(Fixture("dots.ppm"), a));
  ASSERT_TRUE(LoadPpm(Fixture(c.File), want));
  // Only the input is converted. The reference can keep its own format because the comparison
  // stops at the three colour channels.
  if (format == pf32bit) a.SetPixelFormat(pf32bit);
  TBitmap n;
  n.Assign(&a);
  ASSERT_TRUE(RastProcessor->MeanMedian_TBitmap(&a, &n, c.Mode, c.Radius, nullptr, nullptr));
  const int r = c.Radius;
  for (int y = r + 1; y < a.Height() - r; ++y)
    for (int x = r + 1; x < a.Width() - r; ++x)
      for (int k = 0; k < 3; ++k) ASSERT_EQ(Px(n, x, y)[size_t(k)], Px(want, x, y)[size_t(k)]) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(References, RastProcessWindowReference,
                         testing::Combine(testing::Values(TReferenceCase{"Max3x3", "dots-max3.ppm", mmMax, 1},
                                                          TReferenceCase{"Min5x5", "dots-min5.ppm", mmMin, 2}),
                                          testing::Values(pf24bit, pf32bit)),
                         [](const auto& i) {
                           return std::string(std::get<0>(i.param).Name) + FormatName(std::get<1>(i.param));
                         });

TEST(RastProcessWindowFilterCases, MeanOfFiveBlackFourWhiteIs113) {
  TBitmap a, n;
  Make(a, pf24bit, 5, 5, [](int x, int y) { return Grey((x + y) % 2 ? 255 : 0); });
  n.Assign(&a);
  ASSERT_TRUE(RastProcessor->MeanMedian_TBitmap(&a, &n, mmMean, 1, nullptr, nullptr));
  // Five of the nine pixels are 0 and four are 255: 1020 / 9 = 113.3, cut to 113. Pixel (1, 1) has
  // the same mixture around it and would also become 113 if it were filtered, so its 0 proves the
  // margin.
  EXPECT_EQ(Px(n, 2, 2), Grey(113));
  EXPECT_EQ(Px(n, 1, 1), Grey(0));  // the margin of r + 1 on the top and left
}

struct TRadiusCase {
  const char* Name;
  int Radius;
  bool Result;
  int Written;  // pixels of a 10 x 10 image written
};

class RastProcessWindowRadius : public testing::TestWithParam<TRadiusCase> {};

// In a 10 x 10 picture the filter writes positions r + 1 to 9 - r each way: 2 to 8 for radius 1,
// which makes 49 pixels, and just 5 for radius 4. From radius 5 on the range is empty, yet the
// call still succeeds; zero and negative radii return false.
TEST_P(RastProcessWindowRadius, HeldBelowHalfTheImage) {
  const TRadiusCase& c = GetParam();
  TBitmap a, n;
  // The mean of an even 200 is 200 again, and the output starts at 7, so counting the 200s counts
  // the pixels written.
  Make(a, pf24bit, 10, 10, [](int, int) { return Grey(200); });
  Make(n, pf24bit, 10, 10, [](int, int) { return Grey(7); });
  EXPECT_EQ(RastProcessor->MeanMedian_TBitmap(&a, &n, mmMean, c.Radius, nullptr, nullptr), c.Result);
  int written = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) written += Px(n, x, y)[0] == 200;
  EXPECT_EQ(written, c.Written);
  if (c.Written == 1) {
    EXPECT_EQ(Px(n, 5, 5), Grey(200));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RastProcessWindowRadius,
                         testing::Values(TRadiusCase{"Zero", 0, false, 0}, TRadiusCase{"Negative", -3, false, 0},
                                         TRadiusCase{"OneFiltersSevenBySeven", 1, true, 49},
                                         TRadiusCase{"FourFiltersCentre", 4, true, 1},
                                         TRadiusCase{"FiveFiltersNothing", 5, true, 0},
                                         TRadiusCase{"HugeHeldToFive", 1 << 30, true, 0}),
                         [](const auto& i) { return std::string(i.param.Name); });

// The window filter refuses 8-bit pictures, while the 3 x 3 median above accepts them.
TEST(RastProcessWindowFilterCases, EightBitGivesFalseAndLeavesOutput) {
  TBitmap a, n;
  RandomDots(a, pf8bit, 8, 8, 1, kXy);
  RandomDots(n, pf8bit, 8, 8, 2, kXy);
  const auto before = Bytes(n);
  EXPECT_FALSE(RastProcessor->MeanMedian_TBitmap(&a, &n, mmMax, 1, nullptr, nullptr));
  EXPECT_EQ(Bytes(n), before);
}

TEST(RastProcessWindowFilterCases, OutputOfAnotherSizeBecomesACopyFirst) {
  TBitmap a, n;
  RandomDots(a, pf24bit, 9, 7, 1, kXy);
  RandomDots(n, pf24bit, 4, 4, 2, kXy);
  ASSERT_TRUE(RastProcessor->MeanMedian_TBitmap(&a, &n, mmMedian, 1, nullptr, nullptr));
  ASSERT_EQ(n.Width(), 9);
  // Both corners lie in the margin for radius 1, so they can match a only if the output was
  // replaced by a copy of the input before filtering.
  EXPECT_EQ(Px(n, 0, 0), Px(a, 0, 0));
  EXPECT_EQ(Px(n, 8, 6), Px(a, 8, 6));
}

// Filtering an image into itself reads the unchanged input, like filtering into a separate bitmap.
TEST(RastProcessWindowFilterCases, SameBitmapInAndOutReadsTheInput) {
  TBitmap a, n;
  RandomDots(a, pf32bit, 12, 9, 4, kXy);
  // The separate output starts as a copy, so its margin equals that of a. It also has to be
  // filtered first, because the second call overwrites a.
  n.Assign(&a);
  ASSERT_TRUE(RastProcessor->MeanMedian_TBitmap(&a, &n, mmMax, 2, nullptr, nullptr));
  ASSERT_TRUE(RastProcessor->MeanMedian_TBitmap(&a, &a, mmMax, 2, nullptr, nullptr));
  EXPECT_EQ(Bytes(a), Bytes(n));
}

// ---- row-profile smoothing ----

class RastProcessSmooth : public testing::TestWithParam<TPixelFormat> {};

// The 3 x 3 mean of a constant-step gradient gives each value back and every ramp between two
// vertices reproduces the progression.
TEST_P(RastProcessSmooth, ConstantStepGradientIsUnchanged) {
  for (int tol : {1, 30, 255}) {
    TBitmap b;
    // The channels rise by 3, 2 and 1 per column, and the largest value is 3 * 39 = 117, so no
    // step is broken by a byte wrapping round.
    Make(b, GetParam(), 40, 6, [](int x, int) { return TBgra{uint8_t(3 * x), uint8_t(2 * x), uint8_t(x), 9}; });
    const auto before = Bytes(b);
    ASSERT_TRUE(RastProcessor->RGBSmooth_TBitmap(&b, uint8_t(tol), nullptr, nullptr));
    EXPECT_EQ(Bytes(b), before) << "tolerance " << tol;
  }
}

TEST_P(RastProcessSmooth, FirstAndLastRowsAndFirstColumnStay) {
  TBitmap b, original;
  RandomDots(b, GetParam(), 17, 9, 8, kXy);
  original.Assign(&b);
  ASSERT_TRUE(RastProcessor->RGBSmooth_TBitmap(&b, 20, nullptr, nullptr));
  // Guards the checks below: a call that smoothed nothing would satisfy them all.
  EXPECT_NE(Bytes(b), Bytes(original));
  for (int x = 0; x < 17; ++x) {
    EXPECT_EQ(Px(b, x, 0), Px(original, x, 0));
    EXPECT_EQ(Px(b, x, 8), Px(original, x, 8));
  }
  for (int y = 0; y < 9; ++y) {
    EXPECT_EQ(Px(b, 0, y), Px(original, 0, y));
    for (int x = 0; x < 17; ++x) EXPECT_EQ(Px(b, x, y)[3], Px(original, x, y)[3]);  // fourth bytes stay
  }
}

TEST_P(RastProcessSmooth, ToleranceZeroAndSmallImagesChangeNothing) {
  TBitmap b;
  RandomDots(b, GetParam(), 7, 7, 2, kXy);
  auto before = Bytes(b);
  // Tolerance 0 is refused with false, whereas a picture with a side of 2 succeeds without any
  // change. Both leave the bytes alone, so only the result tells them apart.
  EXPECT_FALSE(RastProcessor->RGBSmooth_TBitmap(&b, 0, nullptr, nullptr));
  EXPECT_EQ(Bytes(b), before);
  for (auto [w, h] : {std::pair{2, 6}, std::pair{6, 2}}) {
    RandomDots(b, GetParam(), w, h, 3, kXy);
    before = Bytes(b);
    EXPECT_TRUE(RastProcessor->RGBSmooth_TBitmap(&b, 10, nullptr, nullptr));
    EXPECT_EQ(Bytes(b), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RastProcessSmooth, testing::Values(pf24bit, pf32bit),
                         [](const auto& i) { return "Bits" + FormatName(i.param); });

}  // namespace
