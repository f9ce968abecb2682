// The image-process stages of the relief import on bitmaps: the crop, the frame's pen and the
// processing's modes and order.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/PaintedBitmaps.h"
#include "platform/Bitmap.h"
#include "rasterfx/RastImportProcess.h"
#include "rasterfx/RastProcess.h"

namespace {

TEST(RastImportFrame, PenGrowsWithLargeImages) {
  TBitmap bmp;
  bmp.SetSize(1000, 800);
  EXPECT_EQ(FramePenWidth(&bmp), 40);
}

TEST(RastImportCrop, RectangleOfTheSourceSizeGivesAnExactCopy) {
  TBitmap src, dst;
  Colourful(src, 24, 16);
  dst.SetPixelFormat(pf8bit);
  ASSERT_TRUE(CropPicture(&dst, Rect(30, 40, 30 + 23, 40 + 15), &src));
  ExpectSameBitmap(dst, src);
}

TEST(RastImportCrop, CopiesTheRectanglesPixelsWhicheverCornerComesFirst) {
  TBitmap src, dst;
  Colourful(src, 24, 16);
  dst.SetPixelFormat(pf24bit);
  ASSERT_TRUE(CropPicture(&dst, Rect(9, 11, 3, 2), &src));
  ASSERT_EQ(dst.Width(), 7);
  ASSERT_EQ(dst.Height(), 10);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 7; ++x) ASSERT_EQ(At(dst, x, y), At(src, 3 + x, 2 + y)) << "at " << x << ", " << y;
}

TEST(RastImportCrop, An8BitTargetTakesTheSourcesColours) {
  TBitmap src, dst;
  src.SetPixelFormat(pf8bit);
  src.SetSize(8, 6);
  std::vector<RGBQUAD> table(256, RGBQUAD{0, 0, 0, 0});
  table[1] = RGBQUAD{0, 0, 255, 0};    // red
  table[2] = RGBQUAD{255, 128, 0, 0};  // a blue
  src.SetColorTable(0, 256, table.data());
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) src.ScanLine(y)[x] = uint8_t(1 + (x + y) % 2);
  dst.SetPixelFormat(pf8bit);
  ASSERT_TRUE(CropPicture(&dst, Rect(2, 1, 5, 3), &src));
  ASSERT_EQ(dst.Width(), 4);
  EXPECT_EQ(At(dst, 0, 0), RGB(0, 128, 255)) << "source (2, 1)";
  EXPECT_EQ(At(dst, 1, 0), RGB(255, 0, 0)) << "source (3, 1)";
}

TEST(RastImportCrop, MissingBitmapsAndHugeRectanglesAreRefused) {
  TBitmap src, dst;
  EXPECT_FALSE(CropPicture(&dst, Rect(0, 0, 3, 3), &src)) << "empty source";
  Colourful(src, 8, 8);
  EXPECT_FALSE(CropPicture(nullptr, Rect(0, 0, 3, 3), &src));
  EXPECT_FALSE(CropPicture(&dst, Rect(-2000000000, 0, 2000000000, 3), &src));
}

// The import crops its texture in place: the picture then holds the rectangle's pixels, and a rectangle
// of its own size leaves it as it was.
TEST(RastImportCrop, IntoItselfTakesTheRectangle) {
  TBitmap bmp, org;
  Colourful(bmp, 24, 16);
  org.Assign(&bmp);
  ASSERT_TRUE(CropPicture(&bmp, Rect(5, 3, 0, 15), &bmp));
  ASSERT_EQ(bmp.Width(), 6);
  ASSERT_EQ(bmp.Height(), 13);
  for (int32_t y = 0; y < 13; ++y)
    for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(At(bmp, x, y), At(org, x, 3 + y)) << "at " << x << ", " << y;
  Colourful(bmp, 24, 16);
  ASSERT_TRUE(CropPicture(&bmp, Rect(2, 2, 25, 17), &bmp));
  ExpectSameBitmap(bmp, org);
}

class RastImportGray : public testing::TestWithParam<uint8_t> {};

TEST_P(RastImportGray, ColourCountBelowTwoGivesTwoLevels) {
  TBitmap bmp, twoLevels;
  Paint24(bmp, 256, 2, [](int32_t x, int32_t) { return RGB(uint8_t(x), uint8_t(x), uint8_t(x)); });
  twoLevels.Assign(&bmp);
  TImageProcessSettings s;
  s.ColorMode = cmGray;
  s.ColorNum = 2;
  ProcessPicture(&twoLevels, s);
  s.ColorNum = GetParam();
  ProcessPicture(&bmp, s);
  ExpectSameBitmap(bmp, twoLevels);
  // The two-level table: black below 127, white (254 at the very top) from there.
  for (uint32_t k : Colours(bmp)) EXPECT_TRUE(k == 0 || (k & 0xFF) >= 254) << std::hex << k;
}

INSTANTIATE_TEST_SUITE_P(Counts, RastImportGray, testing::Values(0, 1),
                         [](const testing::TestParamInfo<uint8_t>& aInfo) {
                           return "ColorNum" + std::to_string(aInfo.param);
                         });

TEST(RastImportProcess, MonoThresholdSplitsByMeanGrey) {
  TBitmap bmp, org;
  Colourful(bmp, 48, 40);
  org.Assign(&bmp);
  TImageProcessSettings s;
  s.DichotomyValue = 100;
  ProcessPicture(&bmp, s);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 48; ++x) {
      const TColor o = At(org, x, y);
      const int grey = (GetRValue(o) + GetGValue(o) + GetBValue(o)) / 3;
      ASSERT_EQ(At(bmp, x, y), grey >= 100 ? clWhite : clBlack) << "at " << x << ", " << y;
    }
}

// A grey ramp inverted and cut at 100: grey g becomes 255 - g, white from 100, so white up to g = 155
// (cut first and then inverted, the split would fall at 100 instead).
TEST(RastImportProcess, InvertedMonoOfAGreyRampSplitsAt155) {
  TBitmap bmp;
  Paint24(bmp, 256, 2, [](int32_t x, int32_t) { return RGB(uint8_t(x), uint8_t(x), uint8_t(x)); });
  TImageProcessSettings s;
  s.Invert = true;
  s.ColorMode = cmMono;
  s.DichotomyValue = 100;
  ProcessPicture(&bmp, s);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 256; ++x) ASSERT_EQ(At(bmp, x, y), x <= 155 ? clWhite : clBlack) << "at " << x;
}

// A blur above the cap blurs as the cap: a step wide enough that every pass still moves it tells 49,
// 50 and 60 pixels apart.
TEST(RastImportProcess, BlurAboveTheCapBlursAsTheCap) {
  auto blurred = [](uint8_t aBlur) {
    auto bmp = std::make_unique<TBitmap>();
    Paint24(*bmp, 1200, 3, [](int32_t x, int32_t) { return x < 500 ? RGB(0, 0, 0) : RGB(255, 255, 255); });
    TImageProcessSettings s;
    s.ColorMode = cmGray;
    s.ColorNum = 255;
    s.BlurPixel = aBlur;
    ProcessPicture(bmp.get(), s);
    return bmp;
  };
  const auto capped = blurred(MaxBlurPixel);
  ExpectSameBitmap(*blurred(60), *capped);
  ExpectSameBitmap(*blurred(255), *capped);
  bool differ = false;
  const auto below = blurred(MaxBlurPixel - 1);
  for (int32_t x = 0; x < 1200 && !differ; ++x) differ = At(*below, x, 1) != At(*capped, x, 1);
  EXPECT_TRUE(differ) << "the picture does not tell the blurs apart";
}

// The order is invert, blur, then the reduction: each row's result equals the reduction of the inverted
// picture, and differs from the reduced picture inverted (which a wrong order would give).
struct TOrderCase {
  const char* Name;
  TColorMode Mode;
  uint8_t Value;  // the threshold, or the number of levels or colours
  uint8_t Blur;
};

void PrintTo(const TOrderCase& c, std::ostream* os) { *os << c.Name; }

class RastImportOrder : public testing::TestWithParam<TOrderCase> {};

TEST_P(RastImportOrder, InvertComesBeforeTheReduction) {
  const TOrderCase& c = GetParam();
  TImageProcessSettings s;
  s.ColorMode = c.Mode;
  s.DichotomyValue = c.Value;
  s.ColorNum = c.Value;
  s.BlurPixel = c.Blur;
  TBitmap bmp, invertedFirst, reducedFirst;
  Colourful(bmp, 48, 40);
  invertedFirst.Assign(&bmp);
  reducedFirst.Assign(&bmp);
  ASSERT_TRUE(RastProcessor->Invert_TBitmap(&invertedFirst, nullptr, nullptr));
  ProcessPicture(&invertedFirst, s);
  ProcessPicture(&reducedFirst, s);
  ASSERT_TRUE(RastProcessor->Invert_TBitmap(&reducedFirst, nullptr, nullptr));
  bool differ = false;
  for (int32_t y = 0; y < 40 && !differ; ++y)
    for (int32_t x = 0; x < 48 && !differ; ++x) differ = At(invertedFirst, x, y) != At(reducedFirst, x, y);
  ASSERT_TRUE(differ) << "the row does not tell the two orders apart";

  s.Invert = true;
  ProcessPicture(&bmp, s);
  ExpectSameBitmap(bmp, invertedFirst);
}

INSTANTIATE_TEST_SUITE_P(Rows, RastImportOrder,
                         testing::Values(TOrderCase{"MonoAt100", cmMono, 100, 0},
                                         TOrderCase{"MonoAt200Blurred", cmMono, 200, 2},
                                         TOrderCase{"ThreeGreyLevels", cmGray, 3, 0},
                                         TOrderCase{"FiveGreyLevelsBlurred", cmGray, 5, 1},
                                         TOrderCase{"SixColours", cmColor, 6, 0}),
                         [](const testing::TestParamInfo<TOrderCase>& i) { return std::string(i.param.Name); });

}  // namespace
