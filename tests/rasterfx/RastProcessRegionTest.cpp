// The pixel stack and seed fill, colour segmentation and hole filling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/List.h"
#include "raster/RastManage.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessImages.h"
#include "rasterfx/RastProcessSeedFill.h"

namespace {

using namespace rastfxtest;

// A picture drawn from text, one character a pixel: '#' black, '.' white, 'r' red, 'g' green,
// 'b' blue, '5' (5, 5, 5); the fourth byte is 77 at 32 bits.
void Draw(TBitmap& b, TPixelFormat f, const std::vector<std::string>& rows) {
  // The first row sets the width, so all strings must have the same length; a shorter one would be
  // indexed past its end.
  Make(b, f, int(rows[0].size()), int(rows.size()), [&](int x, int y) -> TBgra {
    const uint8_t a = f == pf32bit ? 77 : 0;
    switch (rows[size_t(y)][size_t(x)]) {
      case '#': return {0, 0, 0, a};
      case 'r': return {0, 0, 255, a};
      case 'g': return {0, 255, 0, a};
      case 'b': return {255, 0, 0, a};
      case '5': return {5, 5, 5, a};
      default: return {255, 255, 255, a};
    }
  });
}

// The picture back as text ('?' for any other colour).
std::vector<std::string> Text(TBitmap& b) {
  // The fourth byte is not looked at, so tests that care about it read it with Px. Blue and (5, 5,
  // 5) have no letter here and come back as '?'.
  std::vector<std::string> rows;
  for (int y = 0; y < b.Height(); ++y) {
    std::string s;
    for (int x = 0; x < b.Width(); ++x) {
      const TBgra c = Px(b, x, y);
      s += c[0] == 0 && c[1] == 0 && c[2] == 0         ? '#'
           : c[0] == 255 && c[1] == 255 && c[2] == 255 ? '.'
           : c[0] == 0 && c[1] == 0 && c[2] == 255     ? 'r'
           : c[0] == 0 && c[1] == 255 && c[2] == 0     ? 'g'
                                                       : '?';
    }
    rows.push_back(s);
  }
  return rows;
}

// ---- seed fill (the kernel under the hole filler), 24-bit, red over the region of the seed ----

struct TFillCase {
  const char* Name;
  std::vector<std::string> In;
  // May lie outside the image. The cases with x = -1 and with x = 3 in a picture three pixels wide
  // expect nothing to change.
  TPoint Seed;
  bool HasRect;
  // Used only when HasRect is set; its right and bottom edges are included, so {1, 0, 3, 1} allows
  // three columns and two rows.
  TRect Rect;
  std::vector<std::string> Want;
};

// Each case is a small picture before and after the fill, so a failure prints both as text.
class RastProcessSeedFill : public testing::TestWithParam<TFillCase> {};

TEST_P(RastProcessSeedFill, FillsTheFourConnectedRegion) {
  const TFillCase& c = GetParam();
  TBitmap b;
  Draw(b, pf24bit, c.In);
  TPConstBGR24sArray rows;
  // The array gives access to the bitmap's own rows, so the fill below changes b directly and b
  // must keep its size and format meanwhile.
  ASSERT_TRUE(RastManager->CreateBGR24Scanlines_TBitmap(&b, rows));
  // The colour is given as blue, green, red, so this is red, which Text shows as 'r'.
  rastprocess::SeedFill(rows, b.Width(), b.Height(), c.HasRect ? &c.Rect : nullptr, &c.Seed, TBGR24{0, 0, 255},
                        rastprocess::SameBGR24, false);
  EXPECT_EQ(Text(b), c.Want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RastProcessSeedFill,
    testing::Values(TFillCase{"SeedLeftOfTheImage", {"...", "..."}, {-1, 0}, false, {}, {"...", "..."}},
                    TFillCase{"SeedRightOfTheImage", {"...", "..."}, {3, 0}, false, {}, {"...", "..."}},
                    TFillCase{"SeedAlreadyFillColour", {"rr.", "..."}, {0, 0}, false, {}, {"rr.", "..."}},
                    TFillCase{"LonePixel", {"###", "#.#", "###"}, {1, 1}, false, {}, {"###", "#r#", "###"}},
                    TFillCase{"CornersDoNotJoin", {"..#", "..#", "##."}, {0, 0}, false, {}, {"rr#", "rr#", "##."}},
                    TFillCase{
                        "AroundAWall", {"..#..", ".##..", "....."}, {0, 0}, false, {}, {"rr#rr", "r##rr", "rrrrr"}},
                    TFillCase{"StaysInTheRectangle",
                              {".....", ".....", "....."},
                              {2, 1},
                              true,
                              {1, 0, 3, 1},
                              {".rrr.", ".rrr.", "....."}},
                    // A seed left of the rectangle is recoloured and spreads right, up and down, never left.
                    TFillCase{"SeedLeftOfTheRectangle",
                              {".....", ".....", "....."},
                              {1, 1},
                              true,
                              {2, 0, 3, 2},
                              {".rrr.", ".rrr.", ".rrr."}},
                    TFillCase{"OneColumn", {".", ".", "#", "."}, {0, 0}, false, {}, {"r", "r", "#", "."}},
                    TFillCase{"OneRow", {"...#."}, {2, 0}, false, {}, {"rrr#."}}),
    [](const auto& i) { return std::string(i.param.Name); });

TEST(RastProcessSeedFill, ThirtyTwoBitIgnoresTheFourthByteAndWritesIt) {
  TBitmap b;
  // The fourth bytes are 0, 10 and 20. A comparison that included them would stop at the seed and
  // leave the other two pixels white.
  Make(b, pf32bit, 3, 1, [](int x, int) { return TBgra{255, 255, 255, uint8_t(x * 10)}; });
  TPConstBGR32sArray rows;
  ASSERT_TRUE(RastManager->CreateBGR32Scanlines_TBitmap(&b, rows));
  const TPoint seed{0, 0};
  // Only the fourth byte differs: no fill.
  rastprocess::SeedFill(rows, 3, 1, nullptr, &seed, RGBQUAD{255, 255, 255, 99}, rastprocess::SameBGR32, false);
  EXPECT_EQ(Px(b, 1, 0), (TBgra{255, 255, 255, 10}));
  rastprocess::SeedFill(rows, 3, 1, nullptr, &seed, RGBQUAD{1, 2, 3, 99}, rastprocess::SameBGR32, false);
  // Here the colours differ, so all three pixels are filled, and the fourth byte is overwritten
  // with 99 along with the rest.
  for (int x = 0; x < 3; ++x) EXPECT_EQ(Px(b, x, 0), (TBgra{1, 2, 3, 99}));
}

TEST(RastProcessSeedFill, LargeRegionIsFilledWhole) {
  // 4096 x 4096 of one colour: more positions wait at once than a fixed stack of 16,777,215 would take.
  std::vector<uint8_t> pixels(size_t(4096) * 4096, 7);
  TPConstRGB8sArray rows(4096);
  // The row pointers lead into one plain buffer, so the kernel is tested without a bitmap. The
  // vector must keep its storage for as long as they are used.
  for (int y = 0; y < 4096; ++y) rows[size_t(y)] = reinterpret_cast<PConstRGB8s>(&pixels[size_t(y) * 4096]);
  const TPoint seed{2048, 2048};
  rastprocess::SeedFill(rows, 4096, 4096, nullptr, &seed, uint8_t(9), rastprocess::SameIndex, true);
  // Counting the new value over the whole buffer catches a gap anywhere, for example where waiting
  // positions were dropped.
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 9), 4096 * 4096);
}

// ---- colour segmentation ----

struct TSegmentCase {
  const char* Name;
  std::function<void(TBitmap&, TPixelFormat)> Picture;
  // Passed as the tolerance for all three channels.
  int16_t Tol;
  TColorSegmentMode Mode;
  // The count the call must report. It is not always the number of colours seen in the picture:
  // the red and green checkerboard expects 3.
  int32_t ColorNum;
  // Looks at the colours only; the fourth byte is checked for all cases in the test body.
  std::function<void(TBitmap&)> Check;
};

class RastProcessSegment : public testing::TestWithParam<std::tuple<TSegmentCase, TPixelFormat>> {};

TEST_P(RastProcessSegment, RegionsTakeTheirGroupColours) {
  const auto& [c, format] = GetParam();
  TBitmap b;
  c.Picture(b, format);
  // A start value that no case expects, so a call that leaves num alone fails.
  int32_t num = -1;
  ASSERT_TRUE(RastProcessor->ColorSegment_TBitmap(&b, c.Tol, c.Tol, c.Tol, num, c.Mode, nullptr, nullptr));
  EXPECT_EQ(num, c.ColorNum);
  c.Check(b);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (format == pf32bit) {
        // Segmentation sets the fourth byte to 255 on the pixels it writes, whatever the picture
        // held; the pictures here start with 77.
        ASSERT_EQ(Px(b, x, y)[3], 255);
      }
}

void Ramp(TBitmap& b, TPixelFormat f) {
  // Neighbouring columns differ by only 1 in each channel, so a region ends because of its
  // distance from the seed and not because of a visible edge.
  Make(b, f, 40, 2, [](int x, int) { return TBgra{uint8_t(100 + x), uint8_t(50 + x), uint8_t(20 + x), 77}; });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RastProcessSegment,
    testing::Combine(testing::Values(TSegmentCase{"WhiteIsOneRegion",
                                                  [](TBitmap& b, TPixelFormat f) {
                                                    Draw(b, f, {"...", "..."});
                                                  },
                                                  10, csRgbTol, 1,
                                                  [](TBitmap& b) {
                                                    EXPECT_EQ(Text(b), (std::vector<std::string>{"...", "..."}));
                                                  }},
                                     TSegmentCase{"NearBlackMergesWithBlack",
                                                  [](TBitmap& b, TPixelFormat f) {
                                                    // Tolerance 0 makes the four equal pixels one
                                                    // region. The expected 2 lies between their 5 and
                                                    // black, which shows that the region was merged with
                                                    // black.
                                                    Draw(b, f, {"55", "55"});
                                                  },
                                                  0, csRgbTol, 1, [](TBitmap& b) { EXPECT_EQ(Px(b, 1, 1)[1], 2); }},
                                     TSegmentCase{
                                         "CheckerboardGroupsByColour",
                                         [](TBitmap& b, TPixelFormat f) {
                                           // Equal colours touch only at corners, so each pixel is
                                           // a region of its own. The picture can come back
                                           // unchanged only if the twelve regions are grouped by
                                           // colour without mixing red and green.
                                           Draw(b, f, {"rgrg", "grgr", "rgrg"});
                                         },
                                         10, csSqrRgbTol, 3,
                                         [](TBitmap& b) {
                                           EXPECT_EQ(Text(b), (std::vector<std::string>{"rgrg", "grgr", "rgrg"}));
                                         }},
                                     TSegmentCase{"RampGivesBandsOfTenColumns", Ramp, 10, csRgbTol, 4,
                                                  [](TBitmap& b) {
                                                    // Regions start at columns 0, 10, 20, 30, each the mean of its ten
                                                    // columns.
                                                    for (int x = 0; x < 40; ++x) {
                                                      const int band = x / 10 * 10;
                                                      // Band 10 holds red 30..39 with mean 34.5, and 34 is
                                                      // expected. Row 1 is read to show that the bands
                                                      // reach past the first row.
                                                      ASSERT_EQ(Px(b, x, 1)[2], band == 30 ? 20 + 34 : 20 + band + 4)
                                                          << x;
                                                    }
                                                  }}),
                     testing::Values(pf24bit, pf32bit)),
    [](const auto& i) {
      return std::string(std::get<0>(i.param).Name) + (std::get<1>(i.param) == pf24bit ? "24" : "32");
    });

TEST(RastProcessSegmentWindow, OutsideTheWindowPixelsKeepTheirRegionsFirstColour) {
  // Red 10 then 12..19 in one region (seed 10, mean 15): group colour inside, seed colour outside.
  for (const TPixelFormat f : {pf24bit, pf32bit}) {
    TBitmap b;
    // The jump from 10 to 12 is still within the tolerance, so all nine pixels join the seed at
    // column 0. Their sum is 134, and 134 / 9 = 14.9 is rounded to 15.
    Make(b, f, 9, 1, [](int x, int) { return TBgra{0, 0, uint8_t(x == 0 ? 10 : 11 + x), uint8_t(x * 3)}; });
    // Columns 0..3, both ends included. The region itself is grown and averaged over all nine
    // pixels: the first four alone would give 49 / 4, about 12.
    TRect left{0, 0, 3, 0};
    int32_t num = 0;
    ASSERT_TRUE(RastProcessor->ColorSegment_TBitmap(&b, 10, 10, 10, num, csRgbTol, &left, nullptr));
    for (int x = 0; x < 9; ++x) {
      const TBgra p = Px(b, x, 0);
      // The region is entry 1 and the last entry: it is not merged and keeps its mean 15.
      EXPECT_EQ(p[2], x <= 3 ? 15 : 10) << x;
      if (f == pf32bit) {
        // Outside the window, too, the fourth byte is not the pixel's own: column 5 started with
        // 15 and reads 0.
        EXPECT_EQ(p[3], x <= 3 ? 255 : 0) << x;
      }
    }
  }
}

TEST(RastProcessSegmentRefusal, TooManyRegionsOrTolerancesLeaveTheImage) {
  TBitmap big;
  // A checkerboard of single pixels: 256 * 256 = 65,536 regions, as none touches another of its
  // colour along a side.
  Make(big, pf24bit, 256, 256, [](int x, int y) -> TBgra { return (x + y) % 2 ? TBgra{255, 255, 255, 0} : TBgra{}; });
  const std::vector<uint8_t> before = Bytes(big);
  int32_t num = 5;
  EXPECT_FALSE(RastProcessor->ColorSegment_TBitmap(&big, 10, 10, 10, num, csRgbTol, nullptr, nullptr));
  // This refusal resets the count to 0, so a caller does not go on with the 5 from before.
  EXPECT_EQ(num, 0);
  EXPECT_EQ(Bytes(big), before);
  // One region fewer (a pixel joined to its neighbour) fits.
  big.ScanLine(0)[3] = big.ScanLine(0)[4] = big.ScanLine(0)[5] = 0;
  // Pixel (1, 0) is now black and joins (0, 0), (2, 0) and (1, 1), which brings the number of
  // regions below 65,536.
  EXPECT_TRUE(RastProcessor->ColorSegment_TBitmap(&big, 10, 10, 10, num, csRgbTol, nullptr, nullptr));

  TBitmap small;
  Draw(small, pf24bit, {"r.", ".g"});
  const std::vector<uint8_t> smallBefore = Bytes(small);
  // In csRgbTol mode one tolerance of 300 is enough for a refusal. In csSqrRgbTol mode the same
  // three values are accepted further down, and the refused call has all of them above 255.
  EXPECT_FALSE(RastProcessor->ColorSegment_TBitmap(&small, 10, 300, 10, num, csRgbTol, nullptr, nullptr));
  EXPECT_FALSE(RastProcessor->ColorSegment_TBitmap(&small, 256, 300, 400, num, csSqrRgbTol, nullptr, nullptr));
  EXPECT_EQ(Bytes(small), smallBefore);
  EXPECT_TRUE(RastProcessor->ColorSegment_TBitmap(&small, 10, 300, 10, num, csSqrRgbTol, nullptr, nullptr));

  TBitmap eight;
  eight.SetPixelFormat(pf8bit);
  eight.SetSize(2, 2);
  num = 7;
  EXPECT_FALSE(RastProcessor->ColorSegment_TBitmap(&eight, 10, 10, 10, num, csRgbTol, nullptr, nullptr));
  // An 8-bit bitmap is turned away before the count is touched, unlike the refusal for too many
  // regions, which sets it to 0.
  EXPECT_EQ(num, 7);
}

// ---- hole filling: white holes filled black ----

struct THoleCase {
  const char* Name;
  std::vector<std::string> In;
  bool HasRect;
  TRect Rect;
  // The expected return value. False goes with an unchanged picture in Want.
  bool Result;
  std::vector<std::string> Want;
};

// Each picture runs in three formats, with the same expected text for all of them.
class RastProcessFillHole : public testing::TestWithParam<std::tuple<THoleCase, TPixelFormat>> {};

TEST_P(RastProcessFillHole, FillsEnclosedHolesAndKeepsTheBorder) {
  const auto& [c, format] = GetParam();
  TBitmap b;
  Draw(b, format, c.In);
  if (format == pf8bit) {
    b.SetPixelFormat(pf8bit);
    // The order black, white, red, green matches the letters "#.rg" used to read the result back,
    // and the indices written below must agree with both.
    RGBQUAD t[4] = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 255, 0}, RGBQUAD{0, 255, 0, 0}};
    b.SetColorTable(0, 4, t);
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const char ch = c.In[size_t(y)][size_t(x)];
        // Replaces the index bytes left by Draw and the format change, so the picture depends only
        // on this palette.
        b.ScanLine(y)[x] = ch == '#' ? 0 : ch == '.' ? 1 : ch == 'r' ? 2 : 3;
      }
  }
  // The case is const, and the call takes a pointer to a rectangle it could change.
  TRect rect = c.Rect;
  // White is the hole colour and black the fill colour, so in the expected text a filled hole
  // turns from '.' to '#'.
  EXPECT_EQ(RastProcessor->FillHole_TBitmap(&b, clWhite, clBlack, c.HasRect ? &rect : nullptr, nullptr), c.Result);
  if (format == pf8bit) {
    std::vector<std::string> got;
    for (int y = 0; y < b.Height(); ++y) {
      std::string s;
      // The mask keeps the lookup inside the four letters. An index of 4 or more would be read as
      // one of them, so this text shows only the low two bits.
      for (int x = 0; x < b.Width(); ++x) s += "#.rg"[b.ScanLine(y)[x] & 3];
      got.push_back(s);
    }
    EXPECT_EQ(got, c.Want);
  } else {
    EXPECT_EQ(Text(b), c.Want);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RastProcessFillHole,
    testing::Combine(
        testing::Values(THoleCase{"RingIsFilled",
                                  {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."},
                                  false,
                                  {},
                                  true,
                                  {".......", ".#####.", ".#####.", ".#####.", ".#####.", "......."}},
                        // The outermost rows and columns come back as they were: the ring touching them stays.
                        THoleCase{"BorderIsKept",
                                  {"rrrrr", "r###r", "r#.#r", "r###g", "rrrrr"},
                                  false,
                                  {},
                                  true,
                                  {"rrrrr", "r###r", "r###r", "r###g", "rrrrr"}},
                        // (2, 2) meets the outside white (3, 3) only at a corner.
                        THoleCase{"DiagonalOnlyIsAHole",
                                  {"......", ".###..", ".#.#..", ".##.#.", "..#...", "......"},
                                  false,
                                  {},
                                  true,
                                  {"......", ".###..", ".###..", ".##.#.", "..#...", "......"}},
                        // A window away from the edges: only the white joined to its left-column seed is outside.
                        // (3, 3) touches the window's bottom edge: it is still a hole.
                        THoleCase{"WindowInside",
                                  {"#######", "#.....#", "#.###.#", "#.#.#.#", "#######"},
                                  true,
                                  {1, 1, 5, 3},
                                  true,
                                  {"#######", "#.....#", "#.###.#", "#.###.#", "#######"}},
                        // No hole colour on the window's left or right column: false, and the frame is undone.
                        THoleCase{"NoSeedLeavesTheImage",
                                  {"#####", "##.##", "#####"},
                                  true,
                                  {1, 1, 3, 1},
                                  false,
                                  {"#####", "##.##", "#####"}}),
        testing::Values(pf24bit, pf32bit, pf8bit)),
    [](const auto& i) {
      const TPixelFormat f = std::get<1>(i.param);
      // Names the picture and the pixel depth, as in RingIsFilled24, so the names stay unique
      // across the combinations.
      return std::string(std::get<0>(i.param).Name) + (f == pf8bit ? "8" : f == pf24bit ? "24" : "32");
    });

TEST(RastProcessFillHoleDetails, ThirtyTwoBitFillHasFourthByteZero) {
  TBitmap b;
  Draw(b, pf32bit, {".....", ".###.", ".#.#.", ".###.", "....."});
  ASSERT_TRUE(RastProcessor->FillHole_TBitmap(&b, clWhite, clBlack, nullptr, nullptr));
  // The filled pixel had 77 before. The fill colour is written as a whole pixel with fourth byte
  // 0, while the ring next to it is not written and keeps its 77.
  EXPECT_EQ(Px(b, 2, 2), (TBgra{0, 0, 0, 0}));
  EXPECT_EQ(Px(b, 1, 1), (TBgra{0, 0, 0, 77}));
  EXPECT_EQ(Px(b, 0, 0), (TBgra{255, 255, 255, 77}));  // border: put back
}

TEST(RastProcessFillHoleDetails, EightBitWithHoleIndexTwo) {
  // Index 2 is both the hole and the marker: the marker fill finds nothing to do, every hole pixel
  // becomes the fill index, and the area of the fill index joined to the seed goes back to 2.
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(5, 5);
  // Entry 2 is red in blue, green, red order, which is why clRed below selects index 2 as the
  // hole.
  RGBQUAD t[3] = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 255, 0}};
  b.SetColorTable(0, 3, t);
  const char* in[5] = {"22222", "21112", "21212", "21112", "22222"};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) b.ScanLine(y)[x] = uint8_t(in[y][x] - '0');
  ASSERT_TRUE(RastProcessor->FillHole_TBitmap(&b, clRed, clBlack, nullptr, nullptr));
  // Only the centre differs from the input. All 17 pixels of index 2 become 0, the 16 on the
  // outside are joined to the seed and go back to 2, and the ring of 1 keeps that last step away
  // from the centre.
  const char* want[5] = {"22222", "21112", "21012", "21112", "22222"};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(b.ScanLine(y)[x], want[y][x] - '0') << x << "," << y;
}

}  // namespace
