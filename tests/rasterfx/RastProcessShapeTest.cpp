// Contours, dilation and erosion.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/List.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessImages.h"

namespace {

using namespace rastfxtest;

// The fourth byte is 0 in both, so they compare equal to what Px gives for 24-bit pictures, where
// Expected also uses 0.
const TBgra kWhite{255, 255, 255, 0}, kBlack{0, 0, 0, 0};

// ---- contours: white blobs on black ----

void Squares(TBitmap& b, TPixelFormat f, int w, int h, const std::vector<TRect>& squares) {
  // Rectangles include both ends: {3, 3, 5, 5} paints nine pixels and {3, 3, 3, 3} one. An empty
  // list leaves the picture black.
  Make(b, f, w, h, [&](int x, int y) {
    for (const TRect& r : squares)
      if (x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom) return kWhite;
    return kBlack;
  });
}

bool AllBackground(TBitmap& b) {
  // Looks at the three colour bytes alone, because the walk may leave different fourth bytes in
  // erased pixels and in background it never touched.
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (Px(b, x, y)[0] != 0 || Px(b, x, y)[1] != 0 || Px(b, x, y)[2] != 0) return false;
  return true;
}

std::set<std::pair<int, int>> Points(const TDynFPoints& c) {
  // A set drops the order, the starting point and repeated points, so a hull can be compared
  // without fixing where its walk began. Coordinates are cut to integers, so a fraction would go
  // unnoticed here.
  std::set<std::pair<int, int>> s;
  for (const TFPoint& p : c) s.insert({int(p.X), int(p.Y)});
  return s;
}

struct TContourCase {
  const char* Name;
  int W, H;
  std::vector<TRect> Squares;
  // The contours expected back, not the number of blobs: a small blob gives none and a large one
  // may give many.
  size_t Contours;
};

class RastProcessContours : public testing::TestWithParam<std::tuple<TContourCase, TPixelFormat>> {};

// Runs over the whole picture, with neither rectangle nor regions. A blob too small to give a
// contour must still be erased, so the background check applies to the cases that expect 0 as
// well.
TEST_P(RastProcessContours, WalksEraseBlobsAndBigWalksGiveHulls) {
  const auto& [c, format] = GetParam();
  TBitmap b;
  Squares(b, format, c.W, c.H, c.Squares);
  // Starts with a stale contour in the list. The cases that expect 0 pass only if the call
  // discards it.
  TDynDynFPoints contours{TDynFPoints{TFPoint{1, 1}}};
  ASSERT_TRUE(RastProcessor->GetContours_TBitmap(&b, contours, clBlack, nullptr, nullptr));
  EXPECT_EQ(contours.size(), c.Contours);
  EXPECT_TRUE(AllBackground(b));
}

// The 3 by 3 square gives no contour and the 4 by 4 square gives one, so this pair brackets the
// limit below which a walk is dropped. The 100 by 100 square is a single blob, yet it is used up
// in many walks. Six cases in two formats make twelve tests.
INSTANTIATE_TEST_SUITE_P(
    Cases, RastProcessContours,
    testing::Combine(testing::Values(TContourCase{"Nothing", 8, 8, {}, 0},
                                     TContourCase{"SinglePixel", 8, 8, {{3, 3, 3, 3}}, 0},
                                     TContourCase{"ThreeSquareHas64Steps", 9, 9, {{3, 3, 5, 5}}, 0},
                                     TContourCase{"FourSquareHas113Steps", 9, 9, {{3, 3, 6, 6}}, 1},
                                     TContourCase{"HundredSquareTakes21Walks", 120, 120, {{10, 10, 109, 109}}, 21},
                                     // East first to the run's end: 5,000 steps deep, no recursion.
                                     TContourCase{"LongRun", 5002, 3, {{1, 1, 5000, 1}}, 1}),
                     testing::Values(pf24bit, pf32bit)),
    [](const auto& i) {
      // The bit depth is added because gtest needs unique test names, and each case runs in both
      // formats.
      return std::string(std::get<0>(i.param).Name) + (std::get<1>(i.param) == pf24bit ? "24" : "32");
    });

TEST(RastProcessContourDetails, TenSquareHullIsItsBackgroundCorners) {
  TBitmap b;
  Squares(b, pf24bit, 22, 22, {{5, 5, 14, 14}});
  TDynDynFPoints contours;
  ASSERT_TRUE(RastProcessor->GetContours_TBitmap(&b, contours, clBlack, nullptr, nullptr));
  ASSERT_EQ(contours.size(), 1u);
  // The hull runs one pixel outside the blob: columns and rows 5 to 14 give 5 - 1 = 4 and 14 + 1 =
  // 15. Exactly four points are allowed, so points along the sides would fail the test.
  EXPECT_EQ(Points(contours[0]), (std::set<std::pair<int, int>>{{4, 4}, {15, 4}, {15, 15}, {4, 15}}));
}

TEST(RastProcessContourDetails, ValidRectangleLimitsTheWalk) {
  TBitmap b;
  Squares(b, pf24bit, 22, 22, {{5, 5, 14, 14}});
  // Left equals Right, which the contour search refuses, although column 10 crosses the blob.
  TRect thin{10, 0, 10, 21};
  TDynDynFPoints contours;
  EXPECT_FALSE(RastProcessor->GetContours_TBitmap(&b, contours, clBlack, &thin, nullptr));
  // This pixel lies in both the blob and the thin window. It is still white, so the refusal erased
  // nothing and the same bitmap can serve the next call.
  EXPECT_EQ(Px(b, 10, 10), kWhite);
  // Blob touching the window's edge: steps out of the window record nothing.
  TRect right{8, 0, 21, 21};
  ASSERT_TRUE(RastProcessor->GetContours_TBitmap(&b, contours, clBlack, &right, nullptr));
  ASSERT_EQ(contours.size(), 1u);
  for (const TFPoint& p : contours[0]) EXPECT_GE(p.X, 8);
  // Columns 7 and 8 both belong to the blob, on either side of the window's left edge: 7 is kept
  // and 8 is erased.
  EXPECT_EQ(Px(b, 7, 10), kWhite);
  EXPECT_EQ(Px(b, 8, 10), kBlack);
}

TEST(RastProcessContourDetails, RegionsEachWalkAndTheLastOneIsKept) {
  TBitmap b;
  Squares(b, pf24bit, 30, 12, {{2, 2, 7, 7}, {18, 2, 24, 8}});
  // The list is given the addresses of these locals, so they must outlive the call. There is one
  // blob in each region, and the gap between columns 10 and 15 tells the two results apart.
  TFRect first{0, 0, 10, 11}, second{15, 0, 29, 11};
  TList regions;
  regions.Add(&first);
  regions.Add(&second);
  TDynDynFPoints contours;
  ASSERT_TRUE(RastProcessor->GetContours_TBitmap(&b, contours, clBlack, nullptr, &regions));
  ASSERT_EQ(contours.size(), 1u);
  // The first region ends at column 10, so points from 15 on can only come from the second.
  for (const TFPoint& p : contours[0]) EXPECT_GE(p.X, 15);
  // The first blob is gone too: its region was walked even though its contour was not kept.
  EXPECT_TRUE(AllBackground(b));
}

TEST(RastProcessContourDetails, FormatsAndTheFourthByte) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(4, 4);
  // Holds one empty contour beforehand, to show that a refused format still clears the list.
  TDynDynFPoints contours{TDynFPoints{}};
  EXPECT_FALSE(RastProcessor->GetContours_TBitmap(&b, contours, clBlack, nullptr, nullptr));
  EXPECT_TRUE(contours.empty());
  // 32 bits: a pixel differing only in its fourth byte is background; erased pixels get fourth byte 0.
  Make(b, pf32bit, 5, 5, [](int x, int y) { return x == 2 && y == 2 ? TBgra{1, 1, 1, 9} : TBgra{0, 0, 0, 9}; });
  // The lone pixel differs from black by 1 in each colour byte, and that is enough to make it part
  // of a blob.
  ASSERT_TRUE(RastProcessor->GetContours_TBitmap(&b, contours, clBlack, nullptr, nullptr));
  EXPECT_EQ(Px(b, 2, 2), (TBgra{0, 0, 0, 0}));
  EXPECT_EQ(Px(b, 1, 1), (TBgra{0, 0, 0, 9}));
}

// ---- dilation and erosion ----

// One pass by the rule, from the picture before it (any format, N bytes a pixel; the fourth byte of
// a combined value is that of the upper-left pixel). Window inclusive.
std::vector<TBgra> Expected(TBitmap& before, bool aOr, int L, int T, int R, int B) {
  // Models a pass that stores each neighbourhood value one pixel up and left of its centre and
  // then shifts the window back. Inner pixels end up with their own value, while the window's
  // edges keep traces of the two steps. Call it before the processor runs, since the processor
  // changes the bitmap in place.
  const int w = before.Width(), h = before.Height(), n = BytesOf(before);
  std::vector<TBgra> o(size_t(w) * h), want;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) o[size_t(y) * w + x] = Px(before, x, y);
  auto O = [&](int x, int y) { return o[size_t(y) * w + x]; };
  // Combines the 3 by 3 block around a centre. O checks no bounds, so the centre must lie at least
  // one pixel inside the window.
  auto N = [&](int cx, int cy) {
    // Starts from the value that changes nothing: all bits clear for OR, all bits set for AND.
    TBgra v = aOr ? TBgra{0, 0, 0, 0} : TBgra{255, 255, 255, 255};
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        for (int k = 0; k < 3; ++k)
          v[size_t(k)] = uint8_t(aOr ? v[size_t(k)] | O(cx + dx, cy + dy)[size_t(k)]
                                     : v[size_t(k)] & O(cx + dx, cy + dy)[size_t(k)]);
    v[3] = n == 4 ? O(cx - 1, cy - 1)[3] : 0;
    return v;
  };
  // Starting from the old picture keeps everything outside the window, and also the window corners
  // that no later step sets.
  want = o;
  auto set = [&](int x, int y, TBgra v) { want[size_t(y) * w + x] = v; };
  if (R - L >= 2 && B - T >= 2) {
    for (int y = T + 1; y <= B - 1; ++y)
      for (int x = L + 1; x <= R - 1; ++x) set(x, y, N(x, y));
    // The top row and left column hold values stored up and left that the shift back does not
    // overwrite. For example (L, T) gets the value centred on (L + 1, T + 1).
    for (int x = L; x <= R - 2; ++x) set(x, T, N(x + 1, T + 1));
    for (int y = T; y <= B - 2; ++y) set(L, y, N(L + 1, y + 1));
  }
  // The last column and row are never centres, so they receive old pixels from up and left. Both
  // loops give (R, B) the same value. With fewer than three rows or columns only the shift is
  // left: for rows 2 and 3, row 3 takes row 2 moved one to the right, and a single row stays as it
  // was.
  if (R - L >= 2 && B - T >= 2) {
    for (int y = T + 1; y <= B; ++y) set(R, y, O(R - 1, y - 1));
    for (int x = L + 1; x <= R; ++x) set(x, B, O(x - 1, B - 1));
  } else {
    // No neighbourhood value: the shift back alone.
    for (int y = T + 1; y <= B; ++y)
      for (int x = L + 1; x <= R; ++x) set(x, y, O(x - 1, y - 1));
  }
  return want;
}

struct TMorphCase {
  const char* Name;
  int W, H;
  // When false, Rect is ignored: the call gets null and the expectation covers the whole picture.
  bool HasRect;
  TRect Rect;
};

class RastProcessMorphology : public testing::TestWithParam<std::tuple<TMorphCase, TPixelFormat, bool>> {};

TEST_P(RastProcessMorphology, OnePassFollowsTheDelayedWriteRule) {
  const auto& [c, format, dilate] = GetParam();
  // A fixed seed gives the same picture in every run, so a failure can be repeated.
  std::mt19937 rng(7);
  TBitmap b;
  if (format == pf8bit) {
    b.SetPixelFormat(pf8bit);
    b.SetSize(c.W, c.H);
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x) b.ScanLine(y)[x] = uint8_t(rng());
  } else {
    // Coordinate-coded (red = x, green = y): a pixel moved by the shift back tells where it came from.
    Make(b, format, c.W, c.H, [&](int x, int y) {
      return TBgra{uint8_t(rng()), uint8_t(y), uint8_t(x), uint8_t(rng())};
    });
  }
  // Bounds are inclusive, hence W - 1 and H - 1: the 37 by 11 picture uses 0 to 36 and 0 to 10.
  const int L = c.HasRect ? c.Rect.Left : 0, T = c.HasRect ? c.Rect.Top : 0;
  const int R = c.HasRect ? c.Rect.Right : c.W - 1, B = c.HasRect ? c.Rect.Bottom : c.H - 1;
  std::vector<TBgra> want = Expected(b, dilate, L, T, R, B);
  // An 8-bit pixel is a single index, held in byte 0; the other expected bytes are set to 0 to
  // compare with Px.
  if (format == pf8bit)
    for (TBgra& v : want) v[1] = v[2] = v[3] = 0;
  TRect rect = c.Rect;
  TRect* pr = c.HasRect ? &rect : nullptr;
  ASSERT_TRUE(dilate ? RastProcessor->Dilation_TBitmap(&b, 1, pr, nullptr)
                     : RastProcessor->Erosion_TBitmap(&b, 1, pr, nullptr));
  // Compares the whole picture, so a write outside the window fails as well.
  for (int y = 0; y < c.H; ++y)
    for (int x = 0; x < c.W; ++x) ASSERT_EQ(Px(b, x, y), want[size_t(y) * c.W + x]) << x << "," << y;
}

// TwoRows, TwoColumns and OneRow have no room for a 3 by 3 block and reach the branch of Expected
// that only shifts. The other two cases reach the full rule.
INSTANTIATE_TEST_SUITE_P(Cases, RastProcessMorphology,
                         testing::Combine(testing::Values(TMorphCase{"Whole", 37, 11, false, {}},
                                                          TMorphCase{"Window", 30, 12, true, {3, 2, 25, 9}},
                                                          TMorphCase{"TwoRows", 9, 6, true, {1, 2, 7, 3}},
                                                          TMorphCase{"TwoColumns", 9, 6, true, {4, 0, 5, 5}},
                                                          TMorphCase{"OneRow", 9, 6, true, {0, 3, 8, 3}}),
                                          testing::Values(pf24bit, pf32bit, pf8bit), testing::Bool()),
                         [](const auto& i) {
                           const TPixelFormat f = std::get<1>(i.param);
                           return std::string(std::get<0>(i.param).Name) +
                                  (f == pf8bit    ? "8"
                                   : f == pf24bit ? "24"
                                                  : "32") +
                                  (std::get<2>(i.param) ? "Dilation" : "Erosion");
                         });

TEST(RastProcessMorphologyExamples, SinglePixels) {
  TBitmap b;
  Make(b, pf24bit, 7, 7, [](int x, int y) { return x == 3 && y == 3 ? kWhite : kBlack; });
  ASSERT_TRUE(RastProcessor->Dilation_TBitmap(&b, 1, nullptr, nullptr));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(Px(b, x, y), (x >= 2 && x <= 4 && y >= 2 && y <= 4 ? kWhite : kBlack)) << x << y;

  // Next to the corner the stored values show: (0, 0), (1, 0) and (0, 1) take the blocks centred
  // on (1, 1), (2, 1) and (1, 2), which all contain the white pixel. (2, 0) takes the block
  // centred on (3, 1), which does not.
  Make(b, pf24bit, 7, 7, [](int x, int y) { return x == 1 && y == 1 ? kWhite : kBlack; });
  ASSERT_TRUE(RastProcessor->Dilation_TBitmap(&b, 1, nullptr, nullptr));
  const std::set<std::pair<int, int>> white{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {2, 2}};
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(Px(b, x, y), white.count({x, y}) ? kWhite : kBlack) << x << y;

  Make(b, pf24bit, 7, 7, [](int x, int y) { return x == 3 && y == 3 ? kBlack : kWhite; });
  ASSERT_TRUE(RastProcessor->Erosion_TBitmap(&b, 1, nullptr, nullptr));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(Px(b, x, y), (x >= 2 && x <= 4 && y >= 2 && y <= 4 ? kBlack : kWhite)) << x << y;
}

TEST(RastProcessMorphologyExamples, RampEdgesAndBitwiseValues) {
  TBitmap b;
  Make(b, pf24bit, 5, 5, [](int x, int y) {
    const uint8_t v = uint8_t(10 * (x + 1) + y);
    return TBgra{v, v, v, 0};
  });
  ASSERT_TRUE(RastProcessor->Dilation_TBitmap(&b, 1, nullptr, nullptr));
  // The ramp runs from 10 at (0, 0) to 54 at (4, 4). Bottom left keeps its 14 and top right its
  // 50; the rest come from up and left, so (1, 4) takes 13 from (0, 3) and (4, 1) takes 40 from
  // (3, 0).
  const int bottom[5] = {14, 13, 23, 33, 43}, right[5] = {50, 40, 41, 42, 43};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Px(b, i, 4)[0], bottom[i]) << i;
    EXPECT_EQ(Px(b, 4, i)[0], right[i]) << i;
  }
  Make(b, pf24bit, 3, 3, [](int x, int) { return x == 0 ? TBgra{1, 1, 1, 0} : TBgra{2, 2, 2, 0}; });
  ASSERT_TRUE(RastProcessor->Dilation_TBitmap(&b, 1, nullptr, nullptr));
  // 1 | 2 = 3, where a maximum would give 2: the values are combined bit by bit.
  EXPECT_EQ(Px(b, 1, 1)[0], 3);
}

TEST(RastProcessMorphologyExamples, CountsAndTheEightBitPalette) {
  std::mt19937 rng(3);
  TBitmap a, b;
  Make(a, pf24bit, 12, 9, [&](int, int) { return rng() % 5 ? kBlack : kWhite; });
  b.Assign(&a);
  ASSERT_TRUE(RastProcessor->Dilation_TBitmap(&a, 3, nullptr, nullptr));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(RastProcessor->Dilation_TBitmap(&b, 1, nullptr, nullptr));
  EXPECT_EQ(Bytes(a), Bytes(b));
  // A dilation count of 0 still makes one pass, so a keeps step with b, which is asked for one.
  // Erosion differs: counts of 0 and below return false and change nothing.
  ASSERT_TRUE(RastProcessor->Dilation_TBitmap(&a, 0, nullptr, nullptr));
  ASSERT_TRUE(RastProcessor->Dilation_TBitmap(&b, 1, nullptr, nullptr));
  EXPECT_EQ(Bytes(a), Bytes(b));
  EXPECT_FALSE(RastProcessor->Erosion_TBitmap(&a, 0, nullptr, nullptr));
  EXPECT_FALSE(RastProcessor->Erosion_TBitmap(&a, -2, nullptr, nullptr));
  EXPECT_EQ(Bytes(a), Bytes(b));

  TBitmap e;
  e.SetPixelFormat(pf8bit);
  e.SetSize(4, 4);
  RGBQUAD t[3] = {RGBQUAD{1, 2, 3, 0}, RGBQUAD{4, 5, 6, 0}, RGBQUAD{7, 8, 9, 0}};
  e.SetColorTable(0, 3, t);
  // Both pixels lie in the block around (1, 1). The combined index 3 is past the three entries set
  // above, and those entries must stay as they are.
  e.ScanLine(1)[1] = 1, e.ScanLine(2)[2] = 2;
  ASSERT_TRUE(RastProcessor->Dilation_TBitmap(&e, 1, nullptr, nullptr));
  EXPECT_EQ(e.ScanLine(1)[1], 3);  // the indices 1 and 2 combined
  RGBQUAD after[3];
  e.GetColorTable(0, 3, after);
  EXPECT_EQ(std::memcmp(after, t, sizeof t), 0);
}

// Against ImageMagick's -morphology Dilate / Erode Square:1 (tests/fixtures/rasterfx/make-fixtures.sh),
// on the inner pixels, where the delayed write and the other tool's edge rule do not meet.
class RastProcessMorphologyReference : public testing::TestWithParam<std::tuple<bool, TPixelFormat>> {};

TEST_P(RastProcessMorphologyReference, InnerPixelsMatchImageMagick) {
  const auto& [dilate, format] = GetParam();
  TBitmap b, want;
  ASSERT_TRUE(LoadPpm(Fixture("blobs.ppm"), b));
  ASSERT_TRUE(LoadPpm(Fixture(dilate ? "blobs-dilate.ppm" : "blobs-erode.ppm"), want));
  b.SetPixelFormat(format);
  ASSERT_TRUE(dilate ? RastProcessor->Dilation_TBitmap(&b, 1, nullptr, nullptr)
                     : RastProcessor->Erosion_TBitmap(&b, 1, nullptr, nullptr));
  // Leaves out the outermost pixels on all four sides. Colours are read through the canvas, so the
  // two bitmaps may differ in format and the fourth byte is not compared.
  for (int y = 1; y < want.Height() - 1; ++y)
    for (int x = 1; x < want.Width() - 1; ++x)
      ASSERT_EQ(b.Canvas().Pixels(x, y), want.Canvas().Pixels(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(References, RastProcessMorphologyReference,
                         testing::Combine(testing::Bool(), testing::Values(pf24bit, pf32bit)), [](const auto& i) {
                           return std::string(std::get<0>(i.param) ? "Dilate" : "Erode") +
                                  (std::get<1>(i.param) == pf24bit ? "24" : "32");
                         });

}  // namespace
