// Channel arithmetic, levels and posterize, grey interval and colour selection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "platform/List.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessImages.h"

namespace {

using namespace rastfxtest;

// One row of pixels (blue, green, red); the fourth byte is 77 at 32 bits.
void Row(TBitmap& b, TPixelFormat f, const std::vector<TBgra>& px) {
  // The marker 77 shows whether an operation leaves the fourth byte alone at 32 bits. Whatever
  // fourth value px holds is overwritten here.
  Make(b, f, int(px.size()), 1, [&](int x, int) {
    TBgra c = px[size_t(x)];
    c[3] = f == pf32bit ? 77 : 0;
    return c;
  });
}

// Arguments come as red, green, blue but are stored blue first, so index 2 of a pixel is its red.
TBgra Bgr(int r, int g, int b) { return TBgra{uint8_t(b), uint8_t(g), uint8_t(r), 0}; }

// ---- against ImageMagick's -evaluate add/subtract on the same picture ----

struct TEvaluateCase {
  const char* Name;
  const char* File;
  int Op;  // 0 AddRGB(40, -70, 300), 1 Brightness(90), 2 Brightness(-120)
};

class RastProcessEvaluate : public testing::TestWithParam<std::tuple<TEvaluateCase, TPixelFormat>> {};

// The reference stays in the format it was loaded in while b is converted, so the two are compared
// as colours through the canvas and not as bytes.
TEST_P(RastProcessEvaluate, MatchesImageMagick) {
  const auto& [c, format] = GetParam();
  TBitmap b, want;
  ASSERT_TRUE(LoadPpm(Fixture("ramp.ppm"), b));
  ASSERT_TRUE(LoadPpm(Fixture(c.File), want));
  b.SetPixelFormat(format);
  // Adding 300 takes blue to 255 whatever it was, and a green of 70 or less ends at 0, so the
  // references check the clamping as well as the sums.
  const bool ok = c.Op == 0   ? RastProcessor->AddRGB_TBitmap(&b, 40, -70, 300, nullptr, nullptr)
                  : c.Op == 1 ? RastProcessor->Brightness_TBitmap(&b, 90, nullptr, nullptr)
                              : RastProcessor->Brightness_TBitmap(&b, -120, nullptr, nullptr);
  ASSERT_TRUE(ok);
  for (int y = 0; y < want.Height(); ++y)
    for (int x = 0; x < want.Width(); ++x)
      ASSERT_EQ(b.Canvas().Pixels(x, y), want.Canvas().Pixels(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(References, RastProcessEvaluate,
                         testing::Combine(testing::Values(TEvaluateCase{"AddRGB", "ramp-add.ppm", 0},
                                                          TEvaluateCase{"Brighter", "ramp-bright.ppm", 1},
                                                          TEvaluateCase{"Darker", "ramp-dark.ppm", 2}),
                                          testing::Values(pf24bit, pf32bit)),
                         [](const auto& i) {
                           // The depth is added because each case runs in both formats and test
                           // names must differ; two equal names would be rejected.
                           return std::string(std::get<0>(i.param).Name) +
                                  (std::get<1>(i.param) == pf24bit ? "24" : "32");
                         });

// ---- per-pixel cases from one row: the operation, the input row and the expected row ----

struct TPixelCase {
  // Op carries its own arguments and passes no rectangle or regions, so it works on the whole row.
  // Want needs one entry for each pixel to be checked, since the test loops over Want and not over
  // In.
  const char* Name;
  std::function<bool(TBitmap*)> Op;
  std::vector<TBgra> In, Want;
};

class RastProcessPixels : public testing::TestWithParam<std::tuple<TPixelCase, TPixelFormat>> {};

TEST_P(RastProcessPixels, GivesTheExpectedRow) {
  const auto& [c, format] = GetParam();
  TBitmap b;
  Row(b, format, c.In);
  ASSERT_TRUE(c.Op(&b));
  for (size_t x = 0; x < c.Want.size(); ++x) {
    TBgra want = c.Want[x];
    // A zero fourth byte in the table stands for "unchanged", which is 77 at 32 bits; another
    // value is expected as written. At 24 bits there is no fourth byte and 0 is expected, so one
    // table serves both depths.
    want[3] = format == pf32bit ? (want[3] ? want[3] : 77) : 0;
    EXPECT_EQ(Px(b, int(x), 0), want) << x;
  }
}

// A value of 255 in the expected fourth byte marks black written whole at 32 bits.
const TBgra kBlack32 = TBgra{0, 0, 0, 255};

// Contrast works on each channel around its own mean. With 30, values above the mean rise by 30
// and the rest, the mean included, fall by 30, so 100 gives 70. With -30 values move toward the
// mean and stop there, so 110 gives 100. Saturation scales the distance from the midpoint of the
// largest and smallest channel: for (200, 100, 50) that is 125, and with 51, a fifth of 255, red
// becomes 125 + 75 * 1.2 = 215. GrayInterval averages, rounding down, then clamps: (255, 255, 240)
// gives 250, cut to 200.
std::vector<TPixelCase> PixelCases() {
  const std::vector<TBgra> mean100{Bgr(150, 0, 0), Bgr(100, 0, 0), Bgr(20, 0, 0), Bgr(130, 0, 0)};  // red mean 100
  // Levelize with four bands over 0..255 has steps of 63: 62 lies in the first band and gives 0,
  // 63 and 130 take the middle of theirs, 94 and 158, and 189 starts the last and gives 255.
  // Delete and extract need a distance strictly below the tolerance, so 0 matches nothing, and 5
  // around 100 takes 104 but not 105. For skin, (200, 140, 80) has hue 60 * (140 - 80) / (200 -
  // 80) = 30, inside 3..33; a grey has hue 0 and passes only when the lower bound is 0.
  return {
      {"AddClampsEachChannel",
       [](TBitmap* b) { return RastProcessor->AddRGB_TBitmap(b, 300, 0, -300, nullptr, nullptr); },
       {Bgr(10, 20, 30)},
       {Bgr(255, 20, 0)}},
      {"BrightnessPast255IsWhite",
       [](TBitmap* b) { return RastProcessor->Brightness_TBitmap(b, 1000, nullptr, nullptr); },
       {Bgr(1, 2, 3)},
       {Bgr(255, 255, 255)}},
      {"BrightnessPastMinus255IsBlack",
       [](TBitmap* b) { return RastProcessor->Brightness_TBitmap(b, -1000, nullptr, nullptr); },
       {Bgr(254, 253, 252)},
       {Bgr(0, 0, 0)}},
      {"ContrastZeroChangesNothing", [](TBitmap* b) { return RastProcessor->Contrast_TBitmap(b, 0, nullptr, nullptr); },
       mean100, mean100},
      {"ContrastUpPushesFromTheMean",
       [](TBitmap* b) { return RastProcessor->Contrast_TBitmap(b, 30, nullptr, nullptr); },
       mean100,
       {Bgr(180, 0, 0), Bgr(70, 0, 0), Bgr(0, 0, 0), Bgr(160, 0, 0)}},
      {"ContrastDownStopsAtTheMean",
       [](TBitmap* b) { return RastProcessor->Contrast_TBitmap(b, -30, nullptr, nullptr); },
       {Bgr(150, 0, 0), Bgr(110, 0, 0), Bgr(100, 0, 0), Bgr(90, 0, 0), Bgr(20, 0, 0), Bgr(130, 0, 0)},
       {Bgr(120, 0, 0), Bgr(100, 0, 0), Bgr(100, 0, 0), Bgr(100, 0, 0), Bgr(50, 0, 0), Bgr(100, 0, 0)}},
      {"ContrastMinus255GivesTheMeans",
       [](TBitmap* b) { return RastProcessor->Contrast_TBitmap(b, -255, nullptr, nullptr); },
       {Bgr(0, 10, 200), Bgr(100, 30, 0)},
       {Bgr(50, 20, 100), Bgr(50, 20, 100)}},
      {"Contrast255GivesExtremes",
       [](TBitmap* b) { return RastProcessor->Contrast_TBitmap(b, 255, nullptr, nullptr); },
       {Bgr(0, 10, 200), Bgr(100, 30, 0)},
       {Bgr(0, 0, 255), Bgr(255, 255, 0)}},
      {"SaturationFull",
       [](TBitmap* b) { return RastProcessor->Saturation_TBitmap(b, 255, nullptr, nullptr); },
       {Bgr(200, 100, 50), Bgr(90, 90, 90)},
       {Bgr(255, 75, 0), Bgr(90, 90, 90)}},
      {"SaturationFifth",
       [](TBitmap* b) { return RastProcessor->Saturation_TBitmap(b, 51, nullptr, nullptr); },
       {Bgr(200, 100, 50)},
       {Bgr(215, 95, 35)}},
      {"SaturationNoneIsGrey",
       [](TBitmap* b) { return RastProcessor->Saturation_TBitmap(b, -255, nullptr, nullptr); },
       {Bgr(200, 100, 50), Bgr(7, 7, 7)},
       {Bgr(125, 125, 125), Bgr(7, 7, 7)}},
      {"PosterizeClearsLowBits",
       [](TBitmap* b) { return RastProcessor->Posterize_TBitmap(b, {chRed}, 4, 4, 4, false, nullptr, nullptr); },
       {Bgr(200, 200, 200)},
       {Bgr(192, 200, 200)}},
      {"PosterizeEnhanceSetsThem",
       [](TBitmap* b) {
         // Setting the low four bits of 200 gives 207, and setting the low seven of 100 gives 127.
         // Blue is not among the channels and keeps its 200.
         return RastProcessor->Posterize_TBitmap(b, {chRed, chGreen}, 4, 7, 0, true, nullptr, nullptr);
       },
       {Bgr(200, 100, 200)},
       {Bgr(207, 127, 200)}},
      {"PosterizeMaskEightIsZero",
       [](TBitmap* b) {
         // A count of 8 acts like 0, so red keeps 200. Clearing seven bits takes green to 128.
         // Blue loses three bits, but 200 is a multiple of 8 and does not change.
         return RastProcessor->Posterize_TBitmap(b, {chRed, chGreen, chBlue}, 8, 7, 3, false, nullptr, nullptr);
       },
       {Bgr(200, 200, 200)},
       {Bgr(200, 128, 200)}},
      {"GrayIntervalSwapsItsBounds",
       [](TBitmap* b) { return RastProcessor->GrayInterval_TBitmap(b, 200, 50, nullptr, nullptr); },
       {Bgr(30, 30, 30), Bgr(255, 255, 240), Bgr(10, 100, 220)},
       {Bgr(50, 50, 50), Bgr(200, 200, 200), Bgr(110, 110, 110)}},
      {"GrayIntervalFullIsGrey",
       [](TBitmap* b) { return RastProcessor->GrayInterval_TBitmap(b, 0, 255, nullptr, nullptr); },
       {Bgr(1, 1, 0), Bgr(10, 100, 221)},
       {Bgr(0, 0, 0), Bgr(110, 110, 110)}},
      {"LevelizeLeavesAFlatChannel",
       [](TBitmap* b) { return RastProcessor->ColorLevelize_TBitmap(b, 2, nullptr, nullptr); },
       {Bgr(77, 0, 0), Bgr(77, 255, 40), Bgr(77, 100, 200)},
       {Bgr(77, 0, 0), Bgr(77, 255, 0), Bgr(77, 0, 200)}},
      {"LevelizeFourBands",
       [](TBitmap* b) { return RastProcessor->ColorLevelize_TBitmap(b, 4, nullptr, nullptr); },
       {Bgr(0, 0, 0), Bgr(62, 0, 0), Bgr(63, 0, 0), Bgr(130, 0, 0), Bgr(189, 0, 0), Bgr(251, 0, 0), Bgr(255, 0, 0)},
       {Bgr(0, 0, 0), Bgr(0, 0, 0), Bgr(94, 0, 0), Bgr(158, 0, 0), Bgr(255, 0, 0), Bgr(255, 0, 0), Bgr(255, 0, 0)}},
      {"ChannelKeepsRed",
       [](TBitmap* b) { return RastProcessor->RGBChannel_TBitmap(b, {chRed}); },
       {Bgr(10, 20, 30)},
       {Bgr(10, 0, 0)}},
      {"ChannelNoneKeepsTheFourthByte",
       [](TBitmap* b) { return RastProcessor->RGBChannel_TBitmap(b, {}); },
       {Bgr(10, 20, 30)},
       {Bgr(0, 0, 0)}},
      {"DeleteToleranceZeroDeletesNothing",
       [](TBitmap* b) { return RastProcessor->DeleteRGB_TBitmap(b, 10, 20, 30, 0, 0, 0, nullptr, nullptr); },
       {Bgr(10, 20, 30)},
       {Bgr(10, 20, 30)}},
      {"DeleteToleranceOneDeletesTheReference",
       [](TBitmap* b) { return RastProcessor->DeleteRGB_TBitmap(b, 10, 20, 30, 1, 1, 1, nullptr, nullptr); },
       {Bgr(10, 20, 30), Bgr(11, 20, 30)},
       {kBlack32, Bgr(11, 20, 30)}},
      {"DeleteNeverTakesPureRed",
       [](TBitmap* b) { return RastProcessor->DeleteRGB_TBitmap(b, 255, 0, 0, 10, 10, 10, nullptr, nullptr); },
       {Bgr(255, 0, 0), Bgr(250, 5, 5)},
       {Bgr(255, 0, 0), kBlack32}},
      {"ExtractToleranceZeroBlackensAll",
       [](TBitmap* b) { return RastProcessor->ExtractRGB_TBitmap(b, 10, 20, 30, 0, 0, 0, nullptr, nullptr); },
       {Bgr(10, 20, 30)},
       {kBlack32}},
      {"ExtractKeepsTheBox",
       [](TBitmap* b) { return RastProcessor->ExtractRGB_TBitmap(b, 100, 100, 100, 5, 5, 5, nullptr, nullptr); },
       {Bgr(104, 96, 100), Bgr(105, 100, 100)},
       {Bgr(104, 96, 100), kBlack32}},
      {"SkinKeepsSkin",
       [](TBitmap* b) { return RastProcessor->ExtractSkinColor_TBitmap(b, 3, 33, 15, 250, nullptr, nullptr); },
       {Bgr(200, 140, 80), Bgr(0, 0, 255), Bgr(255, 255, 255), Bgr(10, 7, 4)},
       {Bgr(200, 140, 80), kBlack32, kBlack32, kBlack32}},
      {"SkinKeepsGreyFromHueZero",
       [](TBitmap* b) { return RastProcessor->ExtractSkinColor_TBitmap(b, 0, 33, 15, 250, nullptr, nullptr); },
       {Bgr(100, 100, 100), Bgr(251, 251, 251)},
       {Bgr(100, 100, 100), kBlack32}},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, RastProcessPixels,
                         testing::Combine(testing::ValuesIn(PixelCases()), testing::Values(pf24bit, pf32bit)),
                         [](const auto& i) {
                           return std::string(std::get<0>(i.param).Name) +
                                  (std::get<1>(i.param) == pf24bit ? "24" : "32");
                         });

// ---- the palette path: every pixel changes with its entry, whatever the rectangle ----

TEST(RastProcessPalette, EveryFamilyChangesTheTableNotTheIndices) {
  auto P = RastProcessor;
  // The arguments must be ones that alter entry 1, red 200, green 100, blue 50, or the last check
  // fails. DeleteRGB names that very colour, Posterize takes red from 200 to 192, and the skin
  // range 100..200 shuts out its hue of 20. An operation added here needs the same care.
  const std::vector<std::pair<const char*, std::function<bool(TBitmap*, TRect*)>>> ops = {
      {"AddRGB", [P](TBitmap* b, TRect* r) { return P->AddRGB_TBitmap(b, 10, 0, 0, r, nullptr); }},
      {"Brightness", [P](TBitmap* b, TRect* r) { return P->Brightness_TBitmap(b, 10, r, nullptr); }},
      {"Contrast", [P](TBitmap* b, TRect* r) { return P->Contrast_TBitmap(b, 40, r, nullptr); }},
      {"Saturation", [P](TBitmap* b, TRect* r) { return P->Saturation_TBitmap(b, 200, r, nullptr); }},
      {"ColorLevelize", [P](TBitmap* b, TRect* r) { return P->ColorLevelize_TBitmap(b, 2, r, nullptr); }},
      {"Posterize", [P](TBitmap* b, TRect* r) { return P->Posterize_TBitmap(b, {chRed}, 6, 0, 0, false, r, nullptr); }},
      {"GrayInterval", [P](TBitmap* b, TRect* r) { return P->GrayInterval_TBitmap(b, 0, 255, r, nullptr); }},
      {"RGBChannel", [P](TBitmap* b, TRect*) { return P->RGBChannel_TBitmap(b, {chGreen}); }},
      {"DeleteRGB", [P](TBitmap* b, TRect* r) { return P->DeleteRGB_TBitmap(b, 200, 100, 50, 5, 5, 5, r, nullptr); }},
      {"ExtractSkin",
       [P](TBitmap* b, TRect* r) { return P->ExtractSkinColor_TBitmap(b, 100, 200, 15, 250, r, nullptr); }},
  };
  for (const auto& [name, op] : ops) {
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(2, 1);
    // RGBQUAD lists blue first, so these entries are (90, 60, 30) and (200, 100, 50) as red, green
    // and blue.
    RGBQUAD t[2] = {RGBQUAD{30, 60, 90, 0}, RGBQUAD{50, 100, 200, 0}};
    b.SetColorTable(0, 2, t);
    b.ScanLine(0)[0] = 0, b.ScanLine(0)[1] = 1;
    const TColor before1 = b.Canvas().Pixels(1, 0);
    TRect onlyFirst{0, 0, 0, 0};
    ASSERT_TRUE(op(&b, &onlyFirst)) << name;
    // With the index still 1, the new colour found below can only come from a changed table entry.
    EXPECT_EQ(b.ScanLine(0)[1], 1) << name;
    EXPECT_NE(b.Canvas().Pixels(1, 0), before1) << name << ": the pixel outside the rectangle changes too";
  }
}

// ---- whole-image statistics, region loops and the average shift ----

TEST(RastProcessChannel, LevelizeTakesItsRangeFromTheWholeImage) {
  // Inside the rectangle red runs 0..100; the bright pixel outside makes the range 0..255.
  TBitmap a, b;
  Row(a, pf24bit, {Bgr(0, 0, 0), Bgr(100, 0, 0), Bgr(255, 0, 0)});
  Row(b, pf24bit, {Bgr(0, 0, 0), Bgr(100, 0, 0), Bgr(255, 0, 0)});
  TRect firstTwo{0, 0, 1, 0};
  ASSERT_TRUE(RastProcessor->ColorLevelize_TBitmap(&a, 4, &firstTwo, nullptr));
  // Had the range come from the rectangle, 0..100, this value would be its maximum and would stay
  // 100.
  EXPECT_EQ(Px(a, 1, 0)[2], 94);   // band 2 of step 63
  EXPECT_EQ(Px(a, 2, 0)[2], 255);  // outside: untouched
  // Levels 0 and 1 are accepted and must act as 2.
  for (uint8_t level : {0, 1}) {
    TBitmap c;
    Row(c, pf24bit, {Bgr(0, 0, 0), Bgr(100, 0, 0), Bgr(255, 0, 0)});
    ASSERT_TRUE(RastProcessor->ColorLevelize_TBitmap(&c, level, nullptr, nullptr));
    // The second round levelizes b again, which changes nothing: the first round left 0, 0 and 255
    // in red, and two bands over 0..255 map these to themselves.
    ASSERT_TRUE(RastProcessor->ColorLevelize_TBitmap(&b, 2, nullptr, nullptr));
    EXPECT_EQ(Bytes(c), Bytes(b)) << int(level);
  }
}

TEST(RastProcessChannel, PosterizeRegionsApplyAt24BitsOnly) {
  TFRect region{0, 0, 0, 0};  // pixel (0, 0)
  TList regions;
  regions.Add(&region);
  for (const TPixelFormat f : {pf24bit, pf32bit}) {
    TBitmap b;
    Row(b, f, {Bgr(255, 255, 255), Bgr(255, 255, 255)});
    ASSERT_TRUE(RastProcessor->Posterize_TBitmap(&b, {chBlue}, 7, 7, 7, false, nullptr, &regions));
    // Clearing the low seven bits of 255 leaves 128.
    EXPECT_EQ(Px(b, 0, 0)[0], 128);
    // At 32 bits the region does not limit the work, so the second pixel drops to 128 as well; at
    // 24 bits it lies outside the region and keeps 255.
    EXPECT_EQ(Px(b, 1, 0)[0], f == pf32bit ? 128 : 255) << (f == pf32bit ? "32" : "24");
  }
}

TEST(RastProcessChannel, SetAverageShiftsTheWholeImageAndReportsIt) {
  // A 4 x 3 image of (100, 100, 100): the sampled rows and columns average to it.
  for (const TPixelFormat f : {pf24bit, pf32bit}) {
    TBitmap b;
    Make(b, f, 4, 3, [](int, int) { return TBgra{100, 100, 100, 9}; });
    // Corners are inclusive, so this holds one pixel. The loop below still expects all twelve to
    // shift: the rectangle does not bound this operation.
    TRect onePixel{0, 0, 0, 0};
    // The shift is the wanted average less the measured one: red 120 - 100 = 20, green 90 - 100 =
    // -10, blue 0. The fourth byte keeps its 9 at 32 bits.
    EXPECT_TRUE(RastProcessor->SetAverageRGB_TBitmap(&b, 120, 90, 100, &onePixel, nullptr));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) ASSERT_EQ(Px(b, x, y), (TBgra{100, 90, 120, uint8_t(f == pf32bit ? 9 : 0)}));
    // The processor is shared, so a pointer still set here would be carried into later calls.
    EXPECT_EQ(RastProcessor->FPActImageProcessMinMax, nullptr);
  }
  // 8 bits: the average comes through the colour table and the table shifts.
  TBitmap e;
  e.SetPixelFormat(pf8bit);
  e.SetSize(4, 3);
  const RGBQUAD grey{100, 100, 100, 0};
  e.SetColorTable(0, 1, &grey);
  // Points all the pixels at entry 0, the one grey set above, so the measured average is exactly
  // 100 in each channel. The block is cleared as three whole rows, padding included.
  std::memset(e.Bits(), 0, size_t(e.RowBytes()) * 3);
  EXPECT_TRUE(RastProcessor->SetAverageRGB_TBitmap(&e, 120, 90, 100, nullptr, nullptr));
  EXPECT_EQ(e.Canvas().Pixels(3, 2), RGB(120, 90, 100));
  TBitmap one;
  one.SetPixelFormat(pf1bit);
  one.SetSize(4, 4);
  // A 1-bit picture and a null bitmap are both refused with false.
  EXPECT_FALSE(RastProcessor->SetAverageRGB_TBitmap(&one, 1, 2, 3, nullptr, nullptr));
  EXPECT_FALSE(RastProcessor->SetAverageRGB_TBitmap(nullptr, 1, 2, 3, nullptr, nullptr));
}

TEST(RastProcessChannel, ContrastMeasuresTheWholeImageFromAWindow) {
  // Red mean 100 over the whole image; only pixel 0 is in the window.
  TBitmap b;
  Row(b, pf24bit, {Bgr(150, 0, 0), Bgr(100, 0, 0), Bgr(20, 0, 0), Bgr(130, 0, 0)});
  TRect first{0, 0, 0, 0};
  ASSERT_TRUE(RastProcessor->Contrast_TBitmap(&b, 30, &first, nullptr));
  // 150 lies above the whole picture's mean of 100 and rises by 30. A mean taken from the window
  // alone would be 150 itself, and a value equal to the mean falls, which would give 120.
  EXPECT_EQ(Px(b, 0, 0)[2], 180);
  // Outside the window the pixel keeps its 20; inside it would fall to 0, as in the contrast row
  // of the table above.
  EXPECT_EQ(Px(b, 2, 0)[2], 20);
}

}  // namespace
