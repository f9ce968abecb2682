// The relief import's stages on indexed pictures whose colour table is short and no grey ramp (no
// black, entry 0 bright, little blue): the frame, the processing and the starting threshold each give
// what the same picture in 24 bits gives. And the 8-bit threshold's index path on a short table.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/PaintedBitmaps.h"
#include "platform/Bitmap.h"
#include "raster/RastManage.h"
#include "rasterfx/RastImportProcess.h"
#include "rasterfx/RastProcess.h"

namespace {

// An indexed picture of aFormat whose table holds aTable's entries only.
void Indexed(TBitmap& aBmp, TPixelFormat aFormat, const std::vector<RGBQUAD>& aTable, int32_t aWidth, int32_t aHeight) {
  aBmp.SetPixelFormat(aFormat);
  aBmp.SetSize(aWidth, aHeight);
  TMaxLogPalette p{};
  p.palVersion = 0x300;
  p.palNumEntries = uint16_t(aTable.size());
  for (size_t i = 0; i < aTable.size(); ++i)
    p.palPalEntry[i] = PALETTEENTRY{aTable[i].rgbRed, aTable[i].rgbGreen, aTable[i].rgbBlue, 0};
  aBmp.SetPalette(CreatePalette(p));
  ASSERT_EQ(aBmp.ColorTableCount(), int32_t(aTable.size()));
}

// 48 x 36 in a table of five entries (blue, green, red): bright yellow at entry 0, then dark brown,
// orange, a mid brown and a pale blue; no black, no grey ramp.
const std::vector<RGBQUAD> kFive = {
    {30, 230, 250, 0}, {10, 40, 90, 0}, {0, 120, 200, 0}, {5, 70, 140, 0}, {240, 200, 160, 0}};

void ShortPalette(TBitmap& aBmp) {
  Indexed(aBmp, pf8bit, kFive, 48, 36);
  for (int32_t y = 0; y < 36; ++y)
    for (int32_t x = 0; x < 48; ++x) aBmp.ScanLine(y)[x] = uint8_t((x / 5 + y / 4 + (x * y) % 3) % 5);
}

void TwinOf(const TBitmap& aBmp, TBitmap& aTwin) {
  aTwin.Assign(&aBmp);
  aTwin.SetPixelFormat(pf24bit);
}

struct TModeCase {
  const char* Name;
  TColorMode Mode;
  uint8_t Value;  // the threshold, or the number of levels or colours
  bool Invert;
  uint8_t Blur;
};

void PrintTo(const TModeCase& c, std::ostream* os) { *os << c.Name; }

class RastImportPalette : public testing::TestWithParam<TModeCase> {};

TEST_P(RastImportPalette, ProcessingGivesTheTwentyFourBitTwinsResult) {
  const TModeCase& c = GetParam();
  TImageProcessSettings s;
  s.ColorMode = c.Mode;
  s.DichotomyValue = c.Value;
  s.ColorNum = c.Value;
  s.Invert = c.Invert;
  s.BlurPixel = c.Blur;
  TBitmap bmp, twin;
  ShortPalette(bmp);
  TwinOf(bmp, twin);
  ProcessPicture(&bmp, s);
  ProcessPicture(&twin, s);
  ExpectSameBitmap(bmp, twin);
  EXPECT_GT(Colours(bmp).size(), 1u) << "the row does not tell the pixels apart";
}

INSTANTIATE_TEST_SUITE_P(Modes, RastImportPalette,
                         testing::Values(TModeCase{"MonoAt100", cmMono, 100, false, 0},
                                         TModeCase{"MonoAt128InvertedBlurred", cmMono, 128, true, 2},
                                         TModeCase{"SixteenGreyLevels", cmGray, 16, false, 0},
                                         TModeCase{"FiveGreyLevelsBlurred", cmGray, 5, false, 1},
                                         TModeCase{"SixColours", cmColor, 6, false, 0},
                                         TModeCase{"TwoColoursInverted", cmColor, 2, true, 0}),
                         [](const testing::TestParamInfo<TModeCase>& i) { return std::string(i.param.Name); });

// The pen's black is not in the table: the frame is black all the same, as in 24 bits.
TEST(RastImportPalette, FrameIsBlackWhateverTheTable) {
  TBitmap bmp, twin;
  ShortPalette(bmp);
  TwinOf(bmp, twin);
  DrawPictureFrame(&bmp, 6);
  DrawPictureFrame(&twin, 6);
  EXPECT_EQ(At(bmp, 0, 0), clBlack);
  EXPECT_EQ(At(bmp, 47, 35), clBlack);
  ExpectSameBitmap(bmp, twin);
}

// The starting threshold splits the pixels, not the table's entries, in the whole picture and in a
// rectangle, for 8-bit and 1-bit pictures alike.
TEST(RastImportPalette, StartingThresholdIsTheTwentyFourBitTwins) {
  TBitmap eight, one;
  ShortPalette(eight);
  Indexed(one, pf1bit, {kFive[4], kFive[1]}, 48, 36);
  for (int32_t y = 0; y < 36; ++y)
    for (int32_t x = 0; x < 48; ++x)
      one.Canvas().SetPixels(x, y, (x * 3 + y) % 7 < 2 ? RGB(160, 200, 240) : RGB(90, 40, 10));
  for (TBitmap* bmp : {&eight, &one}) {
    TBitmap twin;
    TwinOf(*bmp, twin);
    TRect rect{3, 2, 20, 30};
    for (TRect* r : {static_cast<TRect*>(nullptr), &rect}) {
      uint8_t got = 0, want = 1;
      ASSERT_TRUE(RastManager->Threashold_Bayes1(bmp, got, r));
      ASSERT_TRUE(RastManager->Threashold_Bayes1(&twin, want, r));
      EXPECT_EQ(got, want) << "format " << int(bmp->PixelFormat()) << (r ? " in a rectangle" : "");
    }
  }
}

// The 8-bit index path on a table of five entries: each pixel is judged by its own entry's colour
// (entry 0, bright, included) and becomes index 255 or 0, which the table, grown to 256, shows as white
// and black.
TEST(RastImportPalette, IndexPathThresholdOnAShortTable) {
  TBitmap bmp, org;
  ShortPalette(bmp);
  org.Assign(&bmp);
  ASSERT_TRUE(RastProcessor->Dichotomy_TBitmap(&bmp, 120, nullptr, nullptr, false));
  EXPECT_EQ(bmp.PixelFormat(), pf8bit);
  EXPECT_EQ(bmp.ColorTableCount(), 256);
  for (int32_t y = 0; y < 36; ++y)
    for (int32_t x = 0; x < 48; ++x) {
      const RGBQUAD& e = kFive[org.ScanLine(y)[x]];
      const bool white = (e.rgbRed + e.rgbGreen + e.rgbBlue) / 3 > 120;
      ASSERT_EQ(bmp.ScanLine(y)[x], white ? 255 : 0) << "at " << x << ", " << y;
      ASSERT_EQ(At(bmp, x, y), white ? clWhite : clBlack) << "at " << x << ", " << y;
    }
}

}  // namespace
