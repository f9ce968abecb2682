/*
 * Checks the histogram, statistics and threshold functions of RastManager against results worked
 * out beforehand. Small bitmaps are drawn or filled byte by byte, passed in whole or as arrays of
 * row pointers, and the resulting bins are read back; other tests fill a table by hand and go
 * straight to the statistics. Rectangles include their right and bottom edges. An 8-bit image
 * contributes its colour table to GetHistogramTable but its pixels to Threashold_Bayes1, so the
 * two cannot be compared for that format. The random test ties the counting paths together by
 * holding them to a naive loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>

#include "platform/Errors.h"
#include "raster/RastManage.h"

namespace {

// Zeroed tables for one counting run. The sliding-window calls change the counts a table already
// holds, so an independent comparison needs a fresh instance.
struct THistograms {
  THistogramTable R{}, G{}, B{}, Grey{};
};

// Seven 24-bit pixels take 21 bytes of a 24-byte row. Reading straight on through the 3 padding
// bytes would shift the channels of the next row and break the count of 7 * 5 = 35.
TEST(RastManageHistogram, SingleColourImage) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(7, 5);
  b.Canvas().Brush.Color = RGB(30, 60, 90);
  b.Canvas().FillRect(Rect(0, 0, 7, 5));
  THistograms h;
  ASSERT_TRUE(RastManager->GetHistogramTable(&b, h.R, h.G, h.B, h.Grey, nullptr));
  EXPECT_EQ(h.R[30], 35u);
  EXPECT_EQ(h.G[60], 35u);
  EXPECT_EQ(h.B[90], 35u);
  // Grey is the plain mean, (30 + 60 + 90) / 3 = 60; a luminance-weighted grey would land in a
  // lower bin.
  EXPECT_EQ(h.Grey[60], 35u);
  EXPECT_EQ(RastManager->FPActImageProcessMinMax, nullptr);
}

// Counted is the number of pixels the rectangle selects. Both corners belong to it: {1, 2, 3, 4}
// spans columns 1 to 3 and rows 2 to 4, which is 3 * 3 = 9 pixels.
struct TRectCase {
  const char* Name;
  TRect Rect;
  uint32_t Counted;
};

class RastManageHistogramRect : public testing::TestWithParam<TRectCase> {};

// The bitmap is never drawn on and stays black, so bin 0 of a channel equals the number of pixels
// visited.
TEST_P(RastManageHistogramRect, RectangleIsInclusiveAndClipped) {
  for (TPixelFormat f : {pf24bit, pf32bit}) {
    TBitmap b;
    b.SetPixelFormat(f);
    b.SetSize(10, 8);
    TRect r = GetParam().Rect;
    THistograms h;
    ASSERT_TRUE(RastManager->GetHistogramTable(&b, h.R, h.G, h.B, h.Grey, &r));
    EXPECT_EQ(h.R[0], GetParam().Counted);
    EXPECT_EQ(h.Grey[0], GetParam().Counted);
  }
}

// A reversed rectangle is no error here: the call succeeds and counts nothing. The oversized one
// is cut to the image, 10 * 8 = 80, and the single pixel is the last column of the last row, where
// an exclusive bound would give 0.
INSTANTIATE_TEST_SUITE_P(Rects, RastManageHistogramRect,
                         testing::Values(TRectCase{"Inner", {1, 2, 3, 4}, 9}, TRectCase{"Reversed", {5, 5, 2, 2}, 0},
                                         TRectCase{"TooLarge", {-10, -10, 10000, 10000}, 80},
                                         TRectCase{"SinglePixel", {9, 7, 9, 7}, 1}),
                         [](const testing::TestParamInfo<TRectCase>& i) { return i.param.Name; });

TEST(RastManageHistogram, EightBitImagesCountTheirColourTable) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(100, 100);
  THistograms h;
  // The rectangle selects one pixel of 10000, yet the total must be 256, one count for each colour
  // table entry. Neither the rectangle nor the image size has any influence for this format.
  TRect r{0, 0, 0, 0};
  ASSERT_TRUE(RastManager->GetHistogramTable(&b, h.R, h.G, h.B, h.Grey, &r));
  uint32_t total = 0;
  for (uint32_t c : h.Grey) total += c;
  EXPECT_EQ(total, 256u);
}

// A window moves by adding the columns that enter it and subtracting those that leave, without a
// recount. The bounds are passed as left, right, top, bottom, which is not the member order of
// TRect.
TEST(RastManageHistogram, SlidingWindowAddsAndSubtracts) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(4, 4);
  b.Canvas().SetPixels(3, 3, RGB(9, 9, 9));
  TPConstBGR24sArray rows;
  ASSERT_TRUE(RastManager->CreateBGR24Scanlines_TBitmap(&b, rows));
  THistograms h;
  // Both pairs of bounds are reversed and one lies outside. They are put in order and clipped,
  // 3..0 to columns 0..3 and 100..2 to rows 2..3, whereas GetHistogramTable counts nothing for a
  // reversed rectangle.
  ASSERT_TRUE(RastManager->GetHistogramTable_Scanline24_Partial(rows, 4, 4, h.R, h.G, h.B, 3, 0, 100, 2));
  EXPECT_EQ(h.R[0], 7u);  // columns 0..3 of rows 2..3, one of them red 9
  EXPECT_EQ(h.R[9], 1u);
  // Takes column 3 of rows 2 and 3 back out: one black pixel, so bin 0 drops from 7 to 6, and the
  // pixel of red 9, so bin 9 drops from 1 to 0.
  ASSERT_TRUE(RastManager->UpdateHistogramTable_Scanline24(rows, 4, 4, h.R, h.G, h.B, 3, 3, 2, 3, false));
  EXPECT_EQ(h.R[9], 0u);
  EXPECT_EQ(h.R[0], 6u);
  // Subtracting pixel (3, 3) a second time would take bin 9 below zero. That has to raise an
  // error, since an unsigned count would otherwise wrap to a huge value.
  EXPECT_THROW(RastManager->UpdateHistogramTable_Scanline24(rows, 4, 4, h.R, h.G, h.B, 3, 3, 3, 3, false),
               EIntOverflow);
  // An empty row array is refused by the return value, not by an exception.
  EXPECT_FALSE(RastManager->UpdateHistogramTable_Scanline24({}, 4, 4, h.R, h.G, h.B, 0, 0, 0, 0, true));
}

TEST(RastManageHistogram, TwentyMegapixelsOfAliasedRowsCountIn64Bits) {
  // 5000 x 4000 bright pixels without allocating them: every entry points at one white row.
  std::vector<uint8_t> row(5000 * 3, 255);
  // The entries are raw pointers into row, which must outlive them. One row of 15000 bytes stands
  // for an image of 60 million bytes.
  TPConstBGR24sArray rows(4000, reinterpret_cast<PConstBGR24s>(row.data()));
  THistograms h;
  ASSERT_TRUE(RastManager->GetHistogramTable_Scanline24(rows, 5000, 4000, h.R, h.G, h.B, h.Grey));
  EXPECT_EQ(h.Grey[255], 20000000u);
  uint8_t mean, t;
  ASSERT_TRUE(RastManager->Mean_THistogramTable(h.Grey, mean));  // 255 * 2e7 passes 2^32
  EXPECT_EQ(mean, 255);
  EXPECT_TRUE(RastManager->Threashold_Average(h.Grey, t));
  EXPECT_EQ(t, 255);
}

// An empty table is valid input: maximum, minimum and mean succeed with 0, so the mean must not
// divide by a zero total.
TEST(RastManageHistogram, StatisticsOfHandBuiltTables) {
  THistogramTable t{};
  uint8_t v;
  EXPECT_TRUE(RastManager->Max_THistogramTable(t, v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(RastManager->Min_THistogramTable(t, v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(RastManager->Mean_THistogramTable(t, v));
  EXPECT_EQ(v, 0);
  // Four counts with the sum 10 + 2 * 20 + 200 = 250. Maximum and minimum are the outermost bins
  // in use, not the largest and smallest counts; the median is 20 because the running count goes
  // 1, 3, 4 and reaches half of 4 there.
  t[10] = 1, t[20] = 2, t[200] = 1;
  RastManager->Max_THistogramTable(t, v);
  EXPECT_EQ(v, 200);
  RastManager->Min_THistogramTable(t, v);
  EXPECT_EQ(v, 10);
  RastManager->Mean_THistogramTable(t, v);
  EXPECT_EQ(v, 62);  // 250 / 4 = 62.5, to the even neighbour
  RastManager->Median_THistogramTable(t, v);
  EXPECT_EQ(v, 20);
}

// Bins lists pairs of grey level and count. Threshold is also checked when Ok is false.
struct TBayesCase {
  const char* Name;
  std::vector<std::pair<int, uint32_t>> Bins;
  bool Ok;
  uint8_t Threshold;
};

class RastManageBayes : public testing::TestWithParam<TBayesCase> {};

TEST_P(RastManageBayes, IterativeMeans) {
  THistogramTable t{};
  for (auto [bin, count] : GetParam().Bins) t[bin] = count;
  // Starts at 0 so that the 255 expected from a failed search shows that the output is written on
  // failure too.
  uint8_t th = 0;
  EXPECT_EQ(RastManager->Threashold_Bayes(t, th), GetParam().Ok);
  EXPECT_EQ(th, GetParam().Threshold);
}

// The result is the midpoint of the means of the two classes it separates. For UnevenPeaks the
// lower class is 10 and 50 with mean (3000 + 5000) / 400 = 20, the upper is 200, and (20 + 200) /
// 2 = 110 splits the bins the same way again. With fewer than two used bins there is nothing to
// separate.
INSTANTIATE_TEST_SUITE_P(
    Tables, RastManageBayes,
    testing::Values(TBayesCase{"TwoPeaks", {{20, 100}, {220, 100}}, true, 120},
                    TBayesCase{"UnevenPeaks", {{10, 300}, {50, 100}, {200, 100}}, true, 110},
                    TBayesCase{"OneBin", {{77, 5}}, false, 255}, TBayesCase{"Empty", {}, false, 255},
                    // 10M counts at 200 and 10M at 255: the class sums pass 2^32; 227.5 rounds to 228.
                    TBayesCase{"LargeCounts", {{200, 10000000}, {255, 10000000}}, true, 228}),
    [](const testing::TestParamInfo<TBayesCase>& i) { return i.param.Name; });

TEST(RastManageHistogram, StartingThresholdOfAnImport) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(10, 10);
  b.Canvas().Brush.Color = RGB(200, 200, 200);
  // The left half becomes 200 and the rest stays black, so the class means are 0 and 200 and the
  // threshold is 100.
  b.Canvas().FillRect(Rect(0, 0, 5, 10));
  uint8_t t = 0;
  ASSERT_TRUE(RastManager->Threashold_Bayes1(&b, t, nullptr));
  EXPECT_EQ(t, 100);
  EXPECT_FALSE(RastManager->Threashold_Bayes1(nullptr, t, nullptr));
}

// The threshold in a rectangle counts each of its four edges and nothing outside: the rectangle is grey
// 40 but for one edge of grey 200, and the pixels around it are grey 120. The two greys inside give 120;
// a lost edge leaves one grey (no threshold), a line from outside moves it.
struct TEdgeCase {
  const char* Name;
  TPixelFormat Format;
  bool (*OnEdge)(int32_t aX, int32_t aY, const TRect& aRect);
};

// GoogleTest finds this overload by its name and prints the case name in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const TEdgeCase& c, std::ostream* os) { *os << c.Name; }

bool LeftEdge(int32_t aX, int32_t, const TRect& aRect) { return aX == aRect.Left; }
bool RightEdge(int32_t aX, int32_t, const TRect& aRect) { return aX == aRect.Right; }
bool TopEdge(int32_t, int32_t aY, const TRect& aRect) { return aY == aRect.Top; }
bool BottomEdge(int32_t, int32_t aY, const TRect& aRect) { return aY == aRect.Bottom; }

class RastManageThresholdEdges : public testing::TestWithParam<TEdgeCase> {};

TEST_P(RastManageThresholdEdges, RectangleCountsEveryEdgeAndNothingOutside) {
  const TEdgeCase& c = GetParam();
  TRect rect{2, 3, 8, 7};
  TBitmap b;
  b.SetPixelFormat(c.Format);
  b.SetSize(12, 10);
  // The identity table makes a pixel's index equal to its grey level, so the same byte pattern
  // serves 8, 24 and 32 bits.
  if (c.Format == pf8bit) {
    RGBQUAD greys[256];
    for (int i = 0; i < 256; ++i) greys[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    b.SetColorTable(0, 256, greys);
  }
  const int32_t n = b.BitsPerPixel() / 8;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const bool inside = x >= rect.Left && x <= rect.Right && y >= rect.Top && y <= rect.Bottom;
      const uint8_t grey = !inside ? 120 : c.OnEdge(x, y, rect) ? 200 : 40;
      // Writing one value to all n bytes of the pixel keeps the channels equal, so their mean is
      // exactly that grey.
      std::fill_n(b.ScanLine(y) + x * n, n, grey);
    }
  uint8_t t = 0;
  // The right edge, for example, holds 5 of the 35 pixels inside. If it were dropped, grey 40
  // alone would remain and the search would report failure.
  ASSERT_TRUE(RastManager->Threashold_Bayes1(&b, t, &rect)) << "an edge was not counted";
  EXPECT_EQ(t, 120);
}

INSTANTIATE_TEST_SUITE_P(Edges, RastManageThresholdEdges,
                         testing::Values(TEdgeCase{"EightBitLeft", pf8bit, LeftEdge},
                                         TEdgeCase{"EightBitRight", pf8bit, RightEdge},
                                         TEdgeCase{"EightBitTop", pf8bit, TopEdge},
                                         TEdgeCase{"EightBitBottom", pf8bit, BottomEdge},
                                         TEdgeCase{"TwentyFourBitRight", pf24bit, RightEdge},
                                         TEdgeCase{"TwentyFourBitBottom", pf24bit, BottomEdge},
                                         TEdgeCase{"ThirtyTwoBitRight", pf32bit, RightEdge}),
                         [](const testing::TestParamInfo<TEdgeCase>& i) { return i.param.Name; });

// Counts equal a plain per-pixel count on random images of every format, on both sides of the size at
// which the counting kernel changes, for the whole image, a rectangle and the sliding-window form.
struct TRandomCase {
  const char* Name;
  TPixelFormat Format;
  int32_t W, H;
};

void PrintTo(const TRandomCase& c, std::ostream* os) { *os << c.Name; }

class RastManageHistogramRandom : public testing::TestWithParam<TRandomCase> {};

TEST_P(RastManageHistogramRandom, CountsEqualAPlainCount) {
  const TRandomCase& c = GetParam();
  TBitmap b;
  b.SetPixelFormat(c.Format);
  b.SetSize(c.W, c.H);
  // The seed depends only on the size, so a failing case repeats with the same pixels.
  std::mt19937 rng(uint32_t(c.W * 7 + c.H));
  for (int y = 0; y < c.H; ++y)
    for (int i = 0; i < b.RowBytes(); ++i) b.ScanLine(y)[i] = uint8_t(rng() >> (rng() & 7));  // uneven bins
  RGBQUAD palette[256];
  for (RGBQUAD& q : palette) q = RGBQUAD{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0};
  if (c.Format == pf8bit) b.SetColorTable(0, 256, palette);
  const int n = b.BitsPerPixel() / 8;
  // The second rectangle leaves a margin on every side: for Small24 it is columns 3 to 32 and rows
  // 2 to 5. For Palette8 it comes out reversed, rows 2 to 1, which must not matter because the
  // colour table is counted.
  for (TRect r : {TRect{0, 0, c.W - 1, c.H - 1}, TRect{3, 2, c.W - 5, c.H - 4}}) {
    THistograms want;
    auto count = [&](uint8_t B, uint8_t G, uint8_t R) {
      // The bytes are promoted to int before they are added, so the sum can reach 765 without
      // wrapping, and the division rounds down.
      ++want.B[B], ++want.G[G], ++want.R[R], ++want.Grey[(B + G + R) / 3];
    };
    if (c.Format == pf8bit) {
      for (const RGBQUAD& q : palette) count(q.rgbBlue, q.rgbGreen, q.rgbRed);  // the colour table is counted
    } else {
      for (int y = r.Top; y <= r.Bottom; ++y)
        for (int x = r.Left; x <= r.Right; ++x)
          count(b.ScanLine(y)[n * x], b.ScanLine(y)[n * x + 1], b.ScanLine(y)[n * x + 2]);
    }
    THistograms h;
    ASSERT_TRUE(RastManager->GetHistogramTable(&b, h.R, h.G, h.B, h.Grey, &r));
    EXPECT_EQ(h.R, want.R);
    EXPECT_EQ(h.G, want.G);
    EXPECT_EQ(h.B, want.B);
    EXPECT_EQ(h.Grey, want.Grey);
    if (c.Format == pf8bit) continue;
    // Adding a whole rectangle to zeroed tables must give the same counts as the direct call. This
    // form has no grey table, so three channels are compared.
    THistograms s;
    bool ok;
    if (c.Format == pf24bit) {
      TPConstBGR24sArray rows;
      ASSERT_TRUE(RastManager->CreateBGR24Scanlines_TBitmap(&b, rows));
      ok = RastManager->UpdateHistogramTable_Scanline24(rows, c.W, c.H, s.R, s.G, s.B, r.Left, r.Right, r.Top, r.Bottom,
                                                        true);
    } else {
      TPConstBGR32sArray rows;
      ASSERT_TRUE(RastManager->CreateBGR32Scanlines_TBitmap(&b, rows));
      ok = RastManager->UpdateHistogramTable_Scanline32(rows, c.W, c.H, s.R, s.G, s.B, r.Left, r.Right, r.Top, r.Bottom,
                                                        true);
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(s.R, want.R);
    EXPECT_EQ(s.G, want.G);
    EXPECT_EQ(s.B, want.B);
  }
}

// The small images have 333 and 396 pixels, the large ones 299899 and 300600. The odd 24-bit
// widths leave padding at the end of each row.
INSTANTIATE_TEST_SUITE_P(Formats, RastManageHistogramRandom,
                         testing::Values(TRandomCase{"Small24", pf24bit, 37, 9},
                                         TRandomCase{"Large24", pf24bit, 601, 499},
                                         TRandomCase{"Small32", pf32bit, 36, 11},
                                         TRandomCase{"Large32", pf32bit, 600, 501},
                                         TRandomCase{"Palette8", pf8bit, 33, 5}),
                         [](const testing::TestParamInfo<TRandomCase>& i) { return i.param.Name; });

}  // namespace
