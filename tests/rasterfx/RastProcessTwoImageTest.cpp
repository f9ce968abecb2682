// Logic merge and difference of two images.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Errors.h"
#include "platform/List.h"
#include "raster/RastManage.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessImages.h"

namespace {

using namespace rastfxtest;

// Arguments come in red, green, blue order, but the blue byte is stored first, so Rgb(255, 0, 0)
// becomes {0, 0, 255, 0}. The int arguments are cut to bytes.
TBgra Rgb(int r, int g, int b, int fourth = 0) { return TBgra{uint8_t(b), uint8_t(g), uint8_t(r), uint8_t(fourth)}; }
TBgra Grey(int v) { return Rgb(v, v, v); }
std::string FormatName(TPixelFormat f) { return f == pf8bit ? "8" : f == pf24bit ? "24" : "32"; }

// Every pixel gets the same colour, so a test can read one pixel and know the whole result. For
// 8-bit images the blue byte serves as the palette index, which is why the callers pass greys for
// that format; the palette is assigned after Make has set up the bitmap.
void Fill(TBitmap& b, TPixelFormat f, int w, int h, TBgra c) {
  Make(b, f, w, h, [&](int, int) { return c; });
  if (f == pf8bit) RastManager->AssignGrayLevePalette(&b);
}

// At 24 bits there is no stored fourth byte and the tests expect Px to give 0 there, so the wanted
// colour has to be brought to the same form before comparing.
TBgra WithoutFourth(TBgra c) { return TBgra{c[0], c[1], c[2], 0}; }

// ---- logic merge of colour images ----

struct TMergeCase {
  const char* Name;
  TLogicMode Mode;
  // Empty means that a null tolerance pointer is passed, which selects plain bitwise merging. That
  // differs from a tolerance of 0.
  std::optional<int> Tolerance;
  // The fourth bytes given here are not used: the test body overwrites them in the source, the
  // destination and the wanted colour.
  TBgra Src, Dst, Want;
};

class RastProcessLogicMerge : public testing::TestWithParam<std::tuple<TMergeCase, TPixelFormat>> {};

TEST_P(RastProcessLogicMerge, CombinesEveryPixel) {
  const auto& [c, format] = GetParam();
  TBitmap src, dst;
  TBgra s = c.Src, d = c.Dst;
  // The two fourth bytes differ, and no bitwise mix of them gives 0x5A again: and gives 0x10, or
  // 0x5B, xor 0x4B, and source without destination 0x4A. A result of 0x5A therefore shows that the
  // byte was taken from the source unchanged.
  s[3] = 0x5A, d[3] = 0x11;
  Fill(src, format, 3, 2, s);
  Fill(dst, format, 3, 2, d);
  TBGR24 tol{uint8_t(c.Tolerance.value_or(0)), uint8_t(c.Tolerance.value_or(0)), uint8_t(c.Tolerance.value_or(0))};
  // The merge works in place: dst is both the second operand and the result. The two null pointers
  // stand for no valid rectangle and no region list, so the whole image is merged.
  ASSERT_TRUE(RastProcessor->LogicMerge_TBitmap(&src, &dst, c.Mode, nullptr, nullptr, c.Tolerance ? &tol : nullptr));
  TBgra want = c.Want;
  want[3] = format == pf32bit ? 0x5A : 0;  // the source's fourth byte, with or without a tolerance
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Px(dst, x, y), want);
}

// Without a tolerance the modes are bitwise, and lmNot is source and not destination: 0xF0 & ~0x3C
// = 0xC0. With tolerance 10, lmAnd works by channel: 100 against 105 differs by 5 and keeps 105,
// while 100 against 110 differs by exactly 10 and gives 0. lmXor judges the pixel as a whole: one
// close channel, 100 against 105, blacks all three. lmNot keeps the destination 100 under a source
// of 250, but blacks 200 under a source of 100. The eleven rows run at two depths.
INSTANTIATE_TEST_SUITE_P(
    Cases, RastProcessLogicMerge,
    testing::Combine(
        testing::Values(
            TMergeCase{"And", lmAnd, {}, Rgb(255, 0, 128), Rgb(15, 255, 128), Rgb(15, 0, 128)},
            TMergeCase{"Not", lmNot, {}, Grey(0xF0), Grey(0x3C), Grey(0xC0)},
            TMergeCase{"Xor", lmXor, {}, Grey(0xF0), Grey(0x3C), Grey(0xCC)},
            TMergeCase{"Or", lmOr, {}, Rgb(1, 2, 4), Rgb(8, 16, 32), Rgb(9, 18, 36)},
            TMergeCase{"OrToleranceIsBitwise", lmOr, 10, Rgb(1, 2, 4), Rgb(8, 16, 32), Rgb(9, 18, 36)},
            TMergeCase{"AndToleranceKeepsClose", lmAnd, 10, Rgb(100, 50, 50), Rgb(105, 50, 50), Rgb(105, 50, 50)},
            TMergeCase{"AndToleranceEqualDropsChannel", lmAnd, 10, Rgb(100, 50, 50), Rgb(110, 50, 50), Rgb(0, 50, 50)},
            TMergeCase{"XorToleranceKeepsFarPixel", lmXor, 10, Grey(100), Grey(200), Grey(200)},
            TMergeCase{"XorToleranceBlacksCloseChannel", lmXor, 10, Grey(100), Rgb(105, 200, 200), Grey(0)},
            TMergeCase{"NotToleranceKeeps", lmNot, 10, Grey(250), Grey(100), Grey(100)},
            TMergeCase{"NotToleranceBlacks", lmNot, 10, Grey(100), Grey(200), Grey(0)}),
        testing::Values(pf24bit, pf32bit)),
    [](const auto& i) { return std::string(std::get<0>(i.param).Name) + FormatName(std::get<1>(i.param)); });

struct TMaskCase {
  const char* Name;
  TLogicMode Mode;
  // Palette indices, not colours. Zero counts as empty and anything else as set.
  uint8_t Src, Dst, Want;
};

class RastProcessLogicMask : public testing::TestWithParam<TMaskCase> {};

TEST_P(RastProcessLogicMask, EightBitIndicesAreMasks) {
  const TMaskCase& c = GetParam();
  TBitmap src, dst;
  Fill(src, pf8bit, 2, 2, Grey(c.Src));
  Fill(dst, pf8bit, 2, 2, Grey(c.Dst));
  TBGR24 tol{200, 200, 200};  // no effect on indices
  ASSERT_TRUE(RastProcessor->LogicMerge_TBitmap(&src, &dst, c.Mode, nullptr, nullptr, &tol));
  EXPECT_EQ(Px(dst, 1, 1)[0], c.Want);
}

// These values tell mask logic from bit logic. Xor of 7 over 5 keeps 5 where a bitwise xor would
// give 2; only equal indices cancel to 0. Or of 3 over 4 keeps the destination's 4, not 7, and And
// of 3 over 4 takes the source's 3, not 0. Not clears the destination wherever the source is set.
INSTANTIATE_TEST_SUITE_P(Cases, RastProcessLogicMask,
                         testing::Values(TMaskCase{"XorIntoEmpty", lmXor, 5, 0, 5},
                                         TMaskCase{"XorSame", lmXor, 5, 5, 0}, TMaskCase{"XorOther", lmXor, 7, 5, 5},
                                         TMaskCase{"XorEmpty", lmXor, 0, 5, 5}, TMaskCase{"OrIntoEmpty", lmOr, 3, 0, 3},
                                         TMaskCase{"OrKeeps", lmOr, 3, 4, 4}, TMaskCase{"AndTakes", lmAnd, 3, 4, 3},
                                         TMaskCase{"AndEmpty", lmAnd, 3, 0, 0}, TMaskCase{"NotClears", lmNot, 3, 4, 0},
                                         TMaskCase{"NotKeeps", lmNot, 0, 4, 4}),
                         [](const auto& i) { return std::string(i.param.Name); });

// The valid rectangle counts both ends; it must be strictly wider and higher than one pixel.
TEST(RastProcessLogicMergeWindow, ValidRectangleLimitsAndMustNotBeThin) {
  TBitmap src, dst;
  Fill(src, pf24bit, 5, 4, Grey(0xFF));
  Fill(dst, pf24bit, 5, 4, Grey(0));
  // Left and right are both 2, so the rectangle covers a single column although it is four rows
  // high. The call must refuse it and leave the destination untouched.
  TRect thin{2, 0, 2, 3};
  EXPECT_FALSE(RastProcessor->LogicMerge_TBitmap(&src, &dst, lmOr, &thin, nullptr, nullptr));
  EXPECT_EQ(Px(dst, 2, 1), Grey(0));
  // With both ends counted this is columns 1 to 3 and rows 1 to 2, six pixels in all. The loops
  // below also check that the pixels around it stay 0.
  TRect r{1, 1, 3, 2};
  ASSERT_TRUE(RastProcessor->LogicMerge_TBitmap(&src, &dst, lmOr, &r, nullptr, nullptr));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(Px(dst, x, y)[0], x >= 1 && x <= 3 && y >= 1 && y <= 2 ? 0xFF : 0) << x << "," << y;

  TBitmap column, column2;
  Fill(column, pf24bit, 1, 100, Grey(9));
  Fill(column2, pf24bit, 1, 100, Grey(6));
  // The rectangle is wide in itself, but only one column of the image lies inside it, so it is
  // expected to fail like the thin one. Passing no rectangle for the same one-pixel-wide pair
  // succeeds, so the limit concerns the rectangle and not the image size.
  TRect all{-10, -10, 10, 200};
  EXPECT_FALSE(RastProcessor->LogicMerge_TBitmap(&column, &column2, lmOr, &all, nullptr, nullptr));
  EXPECT_TRUE(RastProcessor->LogicMerge_TBitmap(&column, &column2, lmOr, nullptr, nullptr, nullptr));
  // 9 | 6 = 15, which shows that the second call did merge and that the refused one before it had
  // not spoiled the input.
  EXPECT_EQ(Px(column2, 0, 50), Grey(15));
}

TEST(RastProcessLogicMergeWindow, RegionsReplaceTheValidRectangle) {
  TBitmap src, dst;
  Fill(src, pf8bit, 6, 6, Grey(9));
  Fill(dst, pf8bit, 6, 6, Grey(0));
  TFRect region{3.6, 3.4, 5.0, 5.0};  // rounds to 4, 3 .. 5, 5
  // The list holds pointers, so region has to stay alive until the merge has returned.
  TList list;
  list.Add(&region);
  // This rectangle shares no pixel with the region. If it were still applied, either its own
  // corner would turn 9 or the region would stay 0, and the loop below would notice both.
  TRect elsewhere{0, 0, 2, 2};
  ASSERT_TRUE(RastProcessor->LogicMerge_TBitmap(&src, &dst, lmOr, &elsewhere, &list, nullptr));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Px(dst, x, y)[0], x >= 4 && y >= 3 ? 9 : 0) << x << "," << y;
  // RastProcessor is shared by the tests, so the working list must be null again after the call
  // and not linger into the next one.
  EXPECT_EQ(RastProcessor->FPActProcessMinMaxSortList, nullptr);
}

TEST(RastProcessLogicMergeWindow, RefusesMismatchedPairs) {
  TBitmap a, b, c, empty;
  Fill(a, pf24bit, 4, 4, Grey(1));
  Fill(b, pf24bit, 4, 5, Grey(2));
  Fill(c, pf32bit, 4, 4, Grey(3));
  // The refused pairs are, in order: heights 4 and 5, 24 against 32 bits, a destination without
  // any size, and a null source. Bitmap a is the source in the first three and the destination in
  // the last, so its pixel is checked at the end.
  EXPECT_FALSE(RastProcessor->LogicMerge_TBitmap(&a, &b, lmOr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(RastProcessor->LogicMerge_TBitmap(&a, &c, lmOr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(RastProcessor->LogicMerge_TBitmap(&a, &empty, lmOr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(RastProcessor->LogicMerge_TBitmap(nullptr, &a, lmOr, nullptr, nullptr, nullptr));
  EXPECT_EQ(Px(a, 0, 0), Grey(1));
}

class RastProcessLogicMerge01 : public testing::TestWithParam<TPixelFormat> {};

TEST_P(RastProcessLogicMerge01, LeavesDestinationAndWritesResult) {
  TBitmap src, dst, n, plain;
  RandomDots(src, GetParam(), 7, 5, 1);
  RandomDots(dst, GetParam(), 7, 5, 2);
  // The copy has to be taken before any merge, because it serves as the destination of the
  // in-place form, whose result is the reference for n.
  plain.Assign(&dst);
  const auto before = Bytes(dst);
  TBGR24 tol{40, 40, 40};
  ASSERT_TRUE(RastProcessor->LogicMerge_TBitmap01(&src, &dst, &n, lmXor, nullptr, &tol));
  ASSERT_TRUE(RastProcessor->LogicMerge_TBitmap(&src, &plain, lmXor, nullptr, nullptr, &tol));
  EXPECT_EQ(Bytes(dst), before);
  // Both forms must agree byte for byte, so a change to one of them has to be carried over to the
  // other. The bytes of dst are compared with the earlier snapshot to show that this form writes
  // to n alone.
  EXPECT_EQ(Bytes(n), Bytes(plain));
  // The result bitmap is required; a null pointer makes the call return false.
  EXPECT_FALSE(RastProcessor->LogicMerge_TBitmap01(&src, &dst, nullptr, lmXor, nullptr, &tol));
}

INSTANTIATE_TEST_SUITE_P(Formats, RastProcessLogicMerge01, testing::Values(pf8bit, pf24bit, pf32bit),
                         [](const auto& i) { return "Bits" + FormatName(i.param); });

// ---- difference ----

struct TDiffCase {
  const char* Name;
  TBgra Src, Dst;
  int Tol;                     // every channel
  // Empty passes a null pointer, and differing pixels then keep the destination's own colour.
  std::optional<TColor> Diff;  // difference colour
  // Passed as the last argument of the call. False asks for grading by the size of the difference,
  // which shows in the 32-bit results only.
  bool Single;                 // FAssignDifferPixelsInSingleColor
  // Differing pixels per pixel of the image, 0 or 1. The test multiplies it by 6 for its 3 x 2
  // bitmaps.
  double Count;
  TBgra Want24, Want32;  // the destination pixel afterwards
};

class RastProcessDifference : public testing::TestWithParam<TDiffCase> {};

TEST_P(RastProcessDifference, CountsAndPaints) {
  const TDiffCase& c = GetParam();
  for (TPixelFormat f : {pf24bit, pf32bit}) {
    TBitmap src, dst;
    Fill(src, f, 3, 2, c.Src);
    Fill(dst, f, 3, 2, c.Dst);
    TColor diff = c.Diff.value_or(0);
    // Starting from -1 makes sure that a count of 0 was really written by the call.
    double count = -1;
    const bool saved = RastProcessor->FAssignDifferPixelsInSingleColor;
    ASSERT_TRUE(RastProcessor->Difference_TBitmap(&src, &dst, count, uint8_t(c.Tol), uint8_t(c.Tol), uint8_t(c.Tol),
                                                  c.Diff ? &diff : nullptr, nullptr, nullptr, nullptr, c.Single));
    // The mode given as an argument applies to this one call; the member of the shared processor
    // must hold its earlier value afterwards.
    EXPECT_EQ(RastProcessor->FAssignDifferPixelsInSingleColor, saved);
    EXPECT_EQ(count, c.Count * 6) << FormatName(f);
    EXPECT_EQ(Px(dst, 2, 1), f == pf24bit ? WithoutFourth(c.Want24) : c.Want32) << FormatName(f);
  }
}

// A channel differs only when it is more than the tolerance away: 10 against 20 matches at
// tolerance 10 and counts at 9. Matching pixels turn into the back colour, here black.
// TColor(0x0000FF) is red because TColor keeps red in the low byte. In the graded case the sum is
// 10 + 20 + 30 = 60, which gives red and green 60 with blue 255 at 32 bits; a sum of 200 + 100 =
// 300 passes 255 and gives white. The 24-bit form paints plain red in both.
INSTANTIATE_TEST_SUITE_P(
    Cases, RastProcessDifference,
    testing::Values(
        // The front end's default back colour is TColor black: fourth byte 0 at 32 bits.
        TDiffCase{"IdenticalGiveBack", Rgb(9, 8, 7, 3), Rgb(9, 8, 7, 3), 0, {}, true, 0, Grey(0), Rgb(0, 0, 0, 0)},
        TDiffCase{"DifferenceEqualToToleranceMatches",
                  Rgb(10, 10, 10),
                  Rgb(20, 10, 10),
                  10,
                  {},
                  true,
                  0,
                  Grey(0),
                  Rgb(0, 0, 0, 0)},
        TDiffCase{"DifferenceAboveToleranceKeepsOwnColour",
                  Rgb(10, 10, 10),
                  Rgb(20, 10, 10, 4),
                  9,
                  {},
                  true,
                  1,
                  Rgb(20, 10, 10),
                  Rgb(20, 10, 10, 4)},
        TDiffCase{"SingleDifferenceColour", Rgb(10, 10, 10), Rgb(20, 10, 10, 4), 0, TColor(0x0000FF), true, 1,
                  Rgb(255, 0, 0), Rgb(255, 0, 0, 0)},
        TDiffCase{"GradedBySum60", Rgb(10, 20, 30), Rgb(20, 40, 60), 0, TColor(0x0000FF), false, 1, Rgb(255, 0, 0),
                  Rgb(60, 60, 255, 255)},
        TDiffCase{"GradedSumAbove255IsWhite", Rgb(0, 0, 0), Rgb(200, 100, 0), 0, TColor(0x0000FF), false, 1,
                  Rgb(255, 0, 0), Rgb(255, 255, 255, 255)}),
    [](const auto& i) { return std::string(i.param.Name); });

TEST(RastProcessDifferenceCases, EightBitNearestGreyIndices) {
  TBitmap src, dst;
  // Columns 0 and 1 hold index 10 like the destination and columns 2 and 3 hold 100, so two of the
  // four pixels differ.
  Make(src, pf8bit, 4, 1, [](int x, int) { return Grey(x < 2 ? 10 : 100); });
  Make(dst, pf8bit, 4, 1, [](int, int) { return Grey(10); });
  RastManager->AssignGrayLevePalette(&src);
  RastManager->AssignGrayLevePalette(&dst);
  TBitmap dst2;
  // Copied now because the first comparison overwrites dst with its map, and the second one needs
  // the original indices.
  dst2.Assign(&dst);
  // At 8 bits a colour is turned into the nearest palette index: black gives 0 and white 255. Grey
  // is passed below for both roles, which would make matching and differing pixels look alike.
  TColor back = 0, white = 0xFFFFFF, grey = 0x808080;
  double count = 0;
  ASSERT_TRUE(RastProcessor->Difference_TBitmap(&src, &dst, count, 0, 0, 0, &white, &back, nullptr, nullptr, true));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Px(dst, 0, 0)[0], 0);
  EXPECT_EQ(Px(dst, 3, 0)[0], 255);
  // Back and difference colours on one index: 0 and 250.
  ASSERT_TRUE(RastProcessor->Difference_TBitmap(&src, &dst2, count, 0, 0, 0, &grey, &grey, nullptr, nullptr, true));
  EXPECT_EQ(Px(dst2, 0, 0)[0], 0);
  EXPECT_EQ(Px(dst2, 3, 0)[0], 250);
  // The high bit marks a system colour instead of an RGB value. Such a colour has to raise
  // ERangeError here and is not matched to the palette.
  TColor system = TColor(0x80000005);
  EXPECT_THROW(RastProcessor->Difference_TBitmap(&src, &dst2, count, 0, 0, 0, &system, nullptr, nullptr, nullptr, true),
               ERangeError);
}

TEST(RastProcessDifferenceCases, UnsupportedOrMismatchedFormatsGiveFalse) {
  TBitmap a, b, c;
  for (TBitmap* m : {&a, &b}) {
    m->SetPixelFormat(pf1bit);
    m->SetSize(8, 8);
  }
  Fill(c, pf24bit, 8, 8, Grey(1));
  // A value other than 0, so that the check below proves the count is reset even when the call
  // returns false.
  double count = 5;
  EXPECT_FALSE(RastProcessor->Difference_TBitmap(&a, &b, count, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, true));
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(RastProcessor->Difference_TBitmap(&c, &b, count, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, true));
  EXPECT_FALSE(RastProcessor->Difference_TBitmap01(&a, &b, &c, count, 0, 0, 0, nullptr, nullptr, nullptr));
}

TEST(RastProcessDifferenceCases, SmallerDestinationComparesCommonArea) {
  TBitmap src, dst;
  // The common area is 4 x 3 = 12 pixels, and all of them differ. No difference colour is given,
  // so they keep grey 10 and still differ in the second call, where the rectangle from 1 to 2 both
  // ways leaves 2 x 2 = 4.
  Fill(src, pf24bit, 6, 5, Grey(200));
  Fill(dst, pf24bit, 4, 3, Grey(10));
  double count = 0;
  ASSERT_TRUE(RastProcessor->Difference_TBitmap(&src, &dst, count, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, true));
  EXPECT_EQ(count, 12);
  TRect r{1, 1, 2, 2};
  ASSERT_TRUE(RastProcessor->Difference_TBitmap(&src, &dst, count, 0, 0, 0, nullptr, nullptr, &r, nullptr, true));
  EXPECT_EQ(count, 4);
}

// Two identical regions: the 32-bit form protects the second from the first (twice the count, the map
// of one region); the 24-bit form lets the second see the first one's map.
TEST(RastProcessDifferenceCases, RegionsCountEachAndThirtyTwoBitsProtectTheNext) {
  for (TPixelFormat f : {pf24bit, pf32bit}) {
    TBitmap src, dst, once;
    // Three of the five columns differ over four rows, which gives 12 differing and 8 matching
    // pixels.
    Make(src, f, 5, 4, [](int x, int) { return Grey(x < 2 ? 50 : 90); });
    Make(dst, f, 5, 4, [](int, int) { return Grey(50); });
    once.Assign(&dst);
    double single = 0;
    ASSERT_TRUE(
        RastProcessor->Difference_TBitmap(&src, &once, single, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, true));
    ASSERT_EQ(single, 12);
    // Both regions cover the whole 5 x 4 image, since their ends are counted. The count starts at
    // -1 so that an unwritten one would show.
    TDifferRegion r1{TFRect{0, 0, 4, 3}, -1}, r2{TFRect{0, 0, 4, 3}, -1};
    TList list;
    list.Add(&r1);
    list.Add(&r2);
    double total = 0;
    ASSERT_TRUE(RastProcessor->Difference_TBitmap(&src, &dst, total, 0, 0, 0, nullptr, nullptr, nullptr, &list, true));
    EXPECT_EQ(r1.drDifferPxls, 12);
    if (f == pf32bit) {
      EXPECT_EQ(r2.drDifferPxls, 12);
      EXPECT_EQ(Bytes(dst), Bytes(once));
    } else {
      // The first pass painted the 8 matching pixels black, and these now differ from the source's
      // 50. The other 12 kept their 50 against 90, so the second region counts 8 + 12 = 20 and the
      // total becomes 32.
      EXPECT_EQ(r2.drDifferPxls, 20);  // the black back pixels now differ from the source too
    }
    EXPECT_EQ(total, r1.drDifferPxls + r2.drDifferPxls);
  }
}

TEST(RastProcessDifferenceCases, VariantZeroOneLeavesDestination) {
  TBitmap src, dst, n;
  RandomDots(src, pf32bit, 6, 4, 1);
  RandomDots(dst, pf32bit, 6, 4, 2);
  const auto before = Bytes(dst);
  double count = 0;
  ASSERT_TRUE(RastProcessor->Difference_TBitmap01(&src, &dst, &n, count, 20, 20, 20, nullptr, nullptr, nullptr));
  EXPECT_EQ(Bytes(dst), before);
  // The dots are random, so the test asks only for some difference and not for an exact number.
  EXPECT_GT(count, 0);
  EXPECT_EQ(n.Width(), 6);
}

TEST(RastProcessDifferenceCases, RawBufferMustMatchTheBitmap) {
  TBitmap src, dst, viaBitmap;
  RandomDots(src, pf24bit, 7, 5, 3);
  RandomDots(dst, pf24bit, 7, 5, 4);
  // The copy must be made before the raw call: scan0 points into dst itself, so that call changes
  // dst.
  viaBitmap.Assign(&dst);
  void* scan0 = nullptr;
  int32_t rowBytes = 0, bits = 0;
  bool upward = true;
  ASSERT_TRUE(RastManager->GetTBitmapScan0Data(&dst, scan0, rowBytes, bits, upward));
  double count = 9;
  // Width 6 against the bitmap's 7 is refused, and the count goes from 9 to 0. The next call has
  // the right size but claims 4 bytes per pixel for a 24-bit source and is refused too.
  EXPECT_FALSE(RastProcessor->Difference_TBitmap_Scan0(&src, scan0, 6, 5, rowBytes, 3, count, 0, 0, 0, nullptr, nullptr,
                                                       nullptr));
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(RastProcessor->Difference_TBitmap_Scan0(&src, scan0, 7, 5, rowBytes, 4, count, 0, 0, 0, nullptr, nullptr,
                                                       nullptr));
  TColor red = 0xFF;
  ASSERT_TRUE(RastProcessor->Difference_TBitmap_Scan0(&src, scan0, 7, 5, rowBytes, 3, count, 30, 30, 30, &red, nullptr,
                                                      nullptr));
  double expected = 0;
  // Same source, tolerances and colour on the untouched copy, so the count and the painted bytes
  // must both be equal to those of the raw form.
  ASSERT_TRUE(
      RastProcessor->Difference_TBitmap24(&src, &viaBitmap, expected, 30, 30, 30, &red, nullptr, nullptr, nullptr));
  EXPECT_EQ(count, expected);
  EXPECT_EQ(Bytes(dst), Bytes(viaBitmap));  // same rows: the buffer is read bottom-up
}

TEST(RastProcessDifferenceCases, DifferRgbSum) {
  uint32_t sum = 1;
  EXPECT_FALSE(RastProcessor->DifferRgbSum(5, 5, 6, 6, 7, 7, sum));
  EXPECT_EQ(sum, 0u);
  // The arguments are three pairs of channel values, and the sum adds their absolute differences:
  // 255 + 255 + 10 = 520. It can exceed a byte, hence the 32-bit result. With three equal pairs
  // the function returns false and sets the sum to 0.
  EXPECT_TRUE(RastProcessor->DifferRgbSum(0, 255, 255, 0, 10, 20, sum));
  EXPECT_EQ(sum, 520u);
}

}  // namespace
