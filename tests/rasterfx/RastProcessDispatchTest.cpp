// The image-operation dispatcher: each (mode, sub-mode) row runs the dispatcher on one picture and
// the family it should call, with the parameters it should pass, on an equal picture; results and
// pixels must match, and the picture must change where the family changes it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "raster/RastFilt.h"
#include "raster/RastGVariable.h"
#include "raster/RastManage.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessImages.h"
#include "rasterfx/RastSFX.h"
#include "rasterio/QelGifImage.h"
#include "utility/MscUtility.h"

namespace {

using namespace rastfxtest;

// A picture with areas, edges and noise-free gradients; 8-bit through a grey palette.
void Picture(TBitmap& b, TPixelFormat f, int aSeed = 0) {
  // The bright area covers x 6 to 17 and y 4 to 11. The first channel stays within a byte: inside
  // it runs from 182 down to 149 before the seed is added, outside from 30 up to 151. The seed
  // touches that channel alone, and inside the area alone, so two pictures with different seeds
  // differ nowhere else.
  Make(b, f, 24, 16, [&](int x, int y) {
    const bool inside = x >= 6 && x < 18 && y >= 4 && y < 12;
    const uint8_t v = uint8_t(inside ? 200 - 3 * x + aSeed : 30 + 5 * y + 2 * x);
    return TBgra{v, uint8_t(inside ? 90 + y : 3 * x), uint8_t(inside ? 180 : 40 + 7 * y), 255};
  });
  if (f == pf8bit) RastManager->AssignGrayLevePalette(&b);
}

using TExpect = std::function<bool(TBitmap* e, TBitmap* e2, TRect* r)>;

// One case of the table. The test copies mode, sub and vars into a TImageProcess for the
// dispatcher, while expect makes the direct call on an equal picture. The name is also the test's
// name suffix, so it has to be unique and made of letters, digits or underscores.
struct TDispatchRow {
  std::string name;
  TImageProcessMode mode;
  uint8_t sub;
  // Entry i goes to igVars[i]. Each value is written with an explicit type because the slot
  // remembers which type it holds; FilterBoxNotABox relies on that by putting a number where the
  // box belongs.
  std::vector<TImageProcessVar> vars;
  TPixelFormat format;
  // Held against the bytes before the call. Without it, a dispatcher and a family that both did
  // nothing would agree with each other and pass.
  bool changes;  // the family rewrites the picture
  // Receives the picture, the second picture and the rectangle of the reference run. Its return
  // value must equal what the dispatcher returned.
  TExpect expect;
};

// Reads the global pointer at each call. The table uses it only inside lambdas, so the processor
// has to exist when a test runs, not when the table is built.
TRastProcessor& P() { return *RastProcessor; }

// Some rows pass more than the parameter can hold, and the expected call shows what must arrive:
// 100 + 256 = 356 keeps its low byte 100, 70000 keeps its low 16 bits, 70000 - 65536 = 4464, and
// 4.5 becomes 4. Rows with fewer variables than the family has parameters pin the values the
// dispatcher supplies itself, such as 0.5 for GrayWeight.
std::vector<TDispatchRow> Rows() {
  // The weights add to 5 - 4 = 1. The lambda below captures the box by value, because this local
  // is gone by the time the tests run.
  const TRasFilterBox sharpen{{0, -1, 0}, {-1, 5, -1}, {0, -1, 0}};
  // Kept by hand: the case's settings on its first line, the expected call below.
  // clang-format off
  return {
      {"None", ipNone, 0, {}, pf24bit, false, [](auto, auto, auto) { return false; }},
      {"FilterBox", ipFilterBox, 0, {sharpen, int32_t(1)}, pf24bit, true,
       [sharpen](TBitmap* e, TBitmap*, TRect* r) {
         // The filter reads from this copy and writes into e, so neighbours already rewritten do
         // not feed into later pixels.
         TBitmap copy;
         RastManager->CopyTBitmap(e, &copy);
         return RastFilter->FilterBox_TBitmap(&copy, sharpen, 1, e, r);
       }},
      {"FilterBoxNotABox", ipFilterBox, 0, {int32_t(5), int32_t(1)}, pf24bit, false,
       [](auto, auto, auto) { return false; }},
      {"GrayDichotomy", ipGray, gmDichotomy, {int32_t(100 + 256)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().Dichotomy_TBitmap(e, 100, r, nullptr, false); }},
      {"GrayScale", ipGray, gmGrayScale, {}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().GrayScale_TBitmap(e, gsRGB, r, nullptr); }},
      {"GrayLevel", ipGray, gmGrayLevel, {double(4.5)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().GrayLevelize_TBitmap(e, 4, gsRGB, r, nullptr); }},
      {"GrayInterval", ipGray, gmGrayInterval, {int32_t(60), int32_t(150)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().GrayInterval_TBitmap(e, 60, 150, r, nullptr); }},
      {"GrayWeight", ipGray, gmGrayWeight, {}, pf32bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().GrayScaleWeight_TBitmap(e, 0.5, r, nullptr); }},
      {"GrayUnknownSubMode", ipGray, 5, {int32_t(9)}, pf24bit, false, [](auto, auto, auto) { return false; }},
      {"SetRGBAddLow16Bits", ipSetRGB, srAdd, {int32_t(70000), int16_t(-20), uint8_t(7)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().AddRGB_TBitmap(e, 4464, -20, 7, r, nullptr); }},
      {"SetRGBDelete", ipSetRGB, srDelete,
       {int32_t(180), int32_t(100), int32_t(150), int32_t(10), int32_t(20), int32_t(60)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().DeleteRGB_TBitmap(e, 180, 100, 150, 10, 20, 60, r, nullptr); }},
      {"SetRGBExtract", ipSetRGB, srExtract,
       {int32_t(180), int32_t(100), int32_t(150), int32_t(10), int32_t(20), int32_t(60)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().ExtractRGB_TBitmap(e, 180, 100, 150, 10, 20, 60, r, nullptr); }},
      {"SetRGBSmooth", ipSetRGB, srSmooth, {int32_t(30)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().RGBSmooth_TBitmap(e, 30, r, nullptr); }},
      {"SetRGBAverage", ipSetRGB, srAverage, {int32_t(10), int32_t(20), int32_t(30)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().SetAverageRGB_TBitmap(e, 10, 20, 30, r, nullptr); }},
      {"ColorLevel", ipColorLevel, 0, {int32_t(3)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().ColorLevelize_TBitmap(e, 3, r, nullptr); }},
      {"BriCtrSatOnlyBrightness", ipBriCtrSat, 2, {int32_t(40)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) {
         // All three adjustments are expected in this order even though the row gives one
         // variable; the two others then run with 0. Each result is stored first and Saturation
         // stands on the left of &&, so a false from one step cannot skip another and leave
         // different pixels.
         const bool b = P().Brightness_TBitmap(e, 40, r, nullptr);
         const bool c = P().Contrast_TBitmap(e, 0, r, nullptr);
         return P().Saturation_TBitmap(e, 0, r, nullptr) && b && c;
       }},
      {"ReducePalette", ipReduceColor, rcPalette, {int32_t(4)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect*) {
         // The reduction returns a new bitmap instead of working in place. Assign takes over its
         // content before the unique_ptr frees it, and the rectangle is ignored, so the whole
         // picture is reduced.
         int32_t n = 4;
         std::unique_ptr<TBitmap> reduced = ReduceColorsToPalette(e, n, nullptr);
         e->Assign(reduced.get());
         return true;
       }},
      {"ReducePosterize", ipReduceColor, rcPosterize, {int32_t(3 + 256), int32_t(5), int32_t(2), true}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) {
         // The channel set is the one the test stores in igRGBChannels, and this row is the one
         // whose expected call passes it on. The level 3 + 256 = 259 arrives as its low byte, 3.
         return P().Posterize_TBitmap(e, TRGBChannels{chRed, chBlue}, 3, 5, 2, true, r, nullptr);
       }},
      {"MeanMedianMax", ipMeanMedian, mmMax, {int32_t(1)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) {
         // As with the filter box, the window is read from a copy while e is written. The sub-mode
         // itself serves as the statistic to compute.
         TBitmap copy;
         RastManager->CopyTBitmap(e, &copy);
         return P().MeanMedian_TBitmap(&copy, e, mmMax, 1, r, nullptr);
       }},
      {"Pixelize", ipPixel, pmPixelize, {int32_t(200)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().Pixelize_TBitmap(e, 200, r, nullptr); }},
      {"Noise", ipPixel, pmNoise, {int32_t(90)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().Noise_TBitmap(e, 90, r, nullptr); }},
      {"Mosaic", ipPixel, pmMosaic, {int32_t(5)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().Mosaic_TBitmap(e, 5, r, nullptr); }},
      {"Erosion", ipEroDilation, edErosion, {int32_t(2)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().Erosion_TBitmap(e, 2, r, nullptr); }},
      {"Dilation", ipEroDilation, edDilation, {int32_t(1)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().Dilation_TBitmap(e, 1, r, nullptr); }},
      {"Invert", ipInvert, 0, {}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().Invert_TBitmap(e, r, nullptr); }},
      {"BlurGaussian", ipBlur, bmGaussian, {int32_t(2)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().GaussianBlur_TBitmap(e, 2, r, nullptr); }},
      {"BlurSplit", ipBlur, bmSplit, {uint32_t(3)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().SplitBlur_TBitmap(e, 3, r, nullptr); }},
      {"SfxSkeleton", ipSFX, smSkeleton, {}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) {
         // The row has no variables, so the threshold 125 and the colour are constants the
         // dispatcher must use too. The picture is made two-tone before the skeleton is taken, and
         // only the skeleton's result counts as the outcome.
         P().Dichotomy_TBitmap(e, 125, r, nullptr, false);
         TColor white = TColor(0xFFFFFFFFu);
         return RastSFXer->Skeleton_TBitmap(e, &white, r);
       }},
      {"SfxRipple", ipSFX, smRipple, {int32_t(3), int32_t(4)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return RastSFXer->Ripple_TBitmap(e, 3, 4, r); }},
      {"SfxFishEye", ipSFX, smFishEye, {int32_t(255 + 256)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return RastSFXer->FishEye_TBitmap(e, 255, r); }},
      {"SfxOutline", ipSFX, smOutline, {}, pf8bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return RastSFXer->Outline_TBitmap(e, r); }},
      {"SfxTwist", ipSFX, smTwist, {int32_t(240)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return RastSFXer->Twist_TBitmap(e, 240, r); }},
      {"SfxMelt", ipSFX, smMelt, {int32_t(2), int32_t(3)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return RastSFXer->Melt_TBitmap(e, 2, 3, mmSine, r); }},
      {"SfxShear", ipSFX, smShear, {int32_t(160), int32_t(100)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) {
         // The row supplies just the two amounts; shearing in both directions is the dispatcher's
         // own choice and is fixed here.
         return RastSFXer->Shear_TBitmap(e, 160, 100, TShearSet{stHorizontal, stVertical}, r);
       }},
      {"Difference", ipDifference, 0, {int32_t(3), int32_t(3), int32_t(3)}, pf24bit, false,
       [](TBitmap* e, TBitmap* e2, TRect* r) {
         // The two pictures are 2 apart in one channel inside the bright area, which is below the
         // 3 given for each channel. The row expects the picture itself to stay as it was.
         double n = 0;
         return P().Difference_TBitmap(e, e2, n, 3, 3, 3, nullptr, nullptr, r, nullptr, true);
       }},
      {"DetectSkin", ipDetectSkin, 0, {int32_t(0), int32_t(60), int32_t(40), int32_t(300)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().ExtractSkinColor_TBitmap(e, 0, 60, 40, 300, r, nullptr); }},
      {"FillHole", ipFillHole, 0, {}, pf24bit, false,
       [](TBitmap* e, TBitmap*, TRect* r) { return P().FillHole_TBitmap(e, 0, 0xFFFFFF, r, nullptr); }},
      {"PixelFormat24", ipPixelFormat, pf24bit, {}, pf8bit, true,
       [](TBitmap* e, TBitmap*, TRect*) {
         // For this mode the sub-mode is the target pixel format, so an 8-bit picture becomes
         // 24-bit. The rectangle plays no part, since a bitmap has one format throughout.
         e->SetPixelFormat(pf24bit);
         return true;
       }},
      {"RgbSegment", ipRgbSegment, csSqrRgbTol, {int32_t(20), int32_t(20), int32_t(20)}, pf24bit, true,
       [](TBitmap* e, TBitmap*, TRect* r) {
         int32_t n = 0;
         return P().ColorSegment_TBitmap(e, 20, 20, 20, n, csSqrRgbTol, r, nullptr);
       }},
      {"AlphaValue", ipAlphaValue, 0, {int32_t(9)}, pf32bit, false, [](auto, auto, auto) { return false; }},
  };
  // clang-format on
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TDispatchRow. Otherwise a failing row would be printed as raw bytes.
void PrintTo(const TDispatchRow& r, std::ostream* os) { *os << r.name; }

class Dispatch : public ::testing::TestWithParam<TDispatchRow> {};

TEST_P(Dispatch, RunsFamilyWithParameters) {
  const TDispatchRow& row = GetParam();
  TImageProcess rec;
  rec.igName = row.name;
  rec.igMainMode = row.mode;
  rec.igSubMode = row.sub;
  rec.igRGBChannels = TRGBChannels{chRed, chBlue};
  // Slots past the row's own variables keep what TImageProcess starts with, which is what the rows
  // with too few variables depend on.
  for (size_t i = 0; i < row.vars.size(); ++i) rec.igVars[i] = row.vars[i];
  TBitmap a, a2, e, e2;
  Picture(a, row.format);
  Picture(e, row.format);
  // The second pair is built with seed 2, so a and a2 are not identical and a mix-up of the two
  // pictures can show in the result.
  Picture(a2, row.format, 2);
  Picture(e2, row.format, 2);
  const auto before = Bytes(a);
  // The rectangle leaves a border of one pixel or more around the 24 x 16 picture. Each run gets
  // its own copy through a non-const pointer, so a change made by the first cannot reach the
  // second.
  TRect ra{1, 1, 22, 14}, re = ra;
  // Seeded again before the second run, so that a family drawing random numbers, as noise does,
  // sees the same sequence both times. Nothing that draws numbers may come between the seeding and
  // the call.
  SetRandomSeed(31);
  const bool got = P().ImageProcess0(&a, rec, &a2, &ra);
  // Looked at before the reference run, which could use the scratch bitmap too. The copy is
  // expected even from rows that return false, such as None.
  EXPECT_EQ(Bytes(*RastScratchBmp2), before);  // the copy every accepted call makes
  SetRandomSeed(31);
  const bool expected = row.expect(&e, &e2, &re);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(a.PixelFormat(), e.PixelFormat());
  EXPECT_EQ(Bytes(a), Bytes(e));
  EXPECT_EQ(Bytes(a2), Bytes(e2));
  EXPECT_EQ(Bytes(a) != before, row.changes);
  // The settings record must come back with its name intact.
  EXPECT_EQ(rec.igName, row.name);
}

INSTANTIATE_TEST_SUITE_P(Modes, Dispatch, ::testing::ValuesIn(Rows()), [](const auto& i) { return i.param.name; });

TEST(DispatchInput, RefusesNilEmptyAndOtherFormats) {
  // Inverting needs no variables and succeeds on a 24-bit picture in the table above, so each
  // refusal here is due to the bitmap: a null pointer, then one without a size, then a 4-bit one.
  TImageProcess rec;
  rec.igMainMode = ipInvert;
  EXPECT_FALSE(P().ImageProcess0(nullptr, rec, nullptr, nullptr));
  TBitmap b;
  EXPECT_FALSE(P().ImageProcess0(&b, rec, nullptr, nullptr));
  b.SetPixelFormat(pf4bit);
  b.SetSize(4, 4);
  // A refusal must also leave the pixels alone, not merely return false.
  const auto bytes = Bytes(b);
  EXPECT_FALSE(P().ImageProcess0(&b, rec, nullptr, nullptr));
  EXPECT_EQ(Bytes(b), bytes);
}

// One case for the displayed name and the number of variables. Both are looked up from the name,
// mode and sub-mode; igVars is never filled in this test.
struct TNameRow {
  const char* name;
  TImageProcessMode mode;
  uint8_t sub;
  const char* expected;
  int32_t count;
};

class DispatchName : public ::testing::TestWithParam<TNameRow> {};

TEST_P(DispatchName, NameAndVariableCount) {
  const TNameRow& row = GetParam();
  TImageProcess rec;
  rec.igName = row.name;
  rec.igMainMode = row.mode;
  rec.igSubMode = row.sub;
  std::string name;
  P().GetImageEffectName(rec, name);
  EXPECT_EQ(name, row.expected);
  EXPECT_EQ(P().VariableCount_TIImageProcess(rec), row.count);
}

// A mode with sub-modes appends a dash and the sub-mode's identifier, even to an empty name,
// giving "-gmDichotomy". Modes without them return the name alone, as RgbSegment does despite its
// sub-mode 1. An unknown sub-mode appears as its number, "U-9". The test names start with the
// index, because modes repeat and would not be unique by themselves.
INSTANTIATE_TEST_SUITE_P(
    Table, DispatchName,
    ::testing::Values(
        TNameRow{"Blur", ipBlur, bmSplit, "Blur-bmSplit", 1}, TNameRow{"Noise", ipPixel, pmNoise, "Noise-pmNoise", 1},
        TNameRow{"Noise", ipRgbSegment, 1, "Noise", 2}, TNameRow{"", ipGray, gmDichotomy, "-gmDichotomy", 1},
        TNameRow{"G", ipGray, gmGrayInterval, "G-gmGrayInterval", 2},
        TNameRow{"S", ipSetRGB, srDelete, "S-srDelete", 6}, TNameRow{"S", ipSetRGB, srAverage, "S-srAverage", 3},
        TNameRow{"B", ipBriCtrSat, bcsSaturation, "B-bcsSaturation", 1},
        TNameRow{"R", ipReduceColor, rcPosterize, "R-rcPosterize", 4},
        TNameRow{"M", ipPixel, pmMosaic, "M-pmMosaic", 0}, TNameRow{"X", ipSFX, smOutline, "X-smOutline", 0},
        TNameRow{"X", ipSFX, smShear, "X-smShear", 2}, TNameRow{"F", ipPixelFormat, pf24bit, "F-pf24bit", 1},
        TNameRow{"I", ipInvert, 0, "I", 0}, TNameRow{"D", ipDifference, 0, "D", 3},
        TNameRow{"K", ipDetectSkin, 0, "K", 4}, TNameRow{"H", ipFillHole, 0, "H", 0},
        TNameRow{"Box", ipFilterBox, 0, "Box", 2}, TNameRow{"A", ipAlphaValue, 0, "A", 1},
        TNameRow{"U", ipGray, 9, "U-9", 1}),
    [](const auto& i) { return std::to_string(i.index) + "_" + std::to_string(int(i.param.mode)); });

}  // namespace
