// Outline and skeleton, drawn and checked as small pictures ('#' shape, '.' canvas).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "raster/RastManage.h"
#include "rasterfx/RastProcessImages.h"
#include "rasterfx/RastSFX.h"

namespace {

using namespace rastfxtest;

using TPicture = std::vector<std::string>;

// Shape pixels get aShape, the others aCanvas (as TBgra; 8-bit: the blue byte is the index of a grey
// palette).
void Draw(TBitmap& b, TPixelFormat f, const TPicture& p, TBgra aShape = {0, 0, 0, 255},
          TBgra aCanvas = {255, 255, 255, 255}) {
  // The width is taken from the first row, so a picture needs at least one row and all its rows
  // must have the same length.
  Make(b, f, int(p[0].size()), int(p.size()),
       [&](int x, int y) { return p[size_t(y)][size_t(x)] == '#' ? aShape : aCanvas; });
  if (f == pf8bit) RastManager->AssignGrayLevePalette(&b);
}

// Black pixels as '#', white as '.', anything else as '?'.
TPicture Read(TBitmap& b) {
  TPicture p(size_t(b.Height()), std::string(size_t(b.Width()), '?'));
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TBgra c = Px(b, x, y);
      // With one byte per pixel only the index is compared, since the grey palette makes 0 black
      // and 255 white. At 24 and 32 bits all three colour bytes must agree; the fourth byte is
      // ignored.
      const bool black = c[0] == 0 && (BytesOf(b) == 1 || (c[1] == 0 && c[2] == 0));
      const bool white = c[0] == 255 && (BytesOf(b) == 1 || (c[1] == 255 && c[2] == 255));
      p[size_t(y)][size_t(x)] = black ? '#' : white ? '.' : '?';
    }
  return p;
}

struct TSkeletonRow {
  std::string name;
  TPicture in, out;
};

// Other tests pick rows by position, 3 for Bar3x8 and 4 for Square5x5, so add new shapes at the
// end. Single pixels and line ends survive because they have fewer than two neighbours. The 3 x 8
// bar loses its outer ring and leaves a line of six. Block2x2 vanishes: each pixel has three
// neighbours in one run, so all four are removed in the same pass.
std::vector<TSkeletonRow> SkeletonRows() {
  return {
      {"SinglePixel", {".....", "..#..", "....."}, {".....", "..#..", "....."}},
      {"ThinLine", {".........", ".#######.", "........."}, {".........", ".#######.", "........."}},
      {"LShape",
       {"......", ".#....", ".#....", ".####.", "......"},
       {"......", ".#....", ".#....", ".####.", "......"}},
      {"Bar3x8",
       {"..........", ".########.", ".########.", ".########.", ".........."},
       {"..........", "..........", "..######..", "..........", ".........."}},
      {"Square5x5",
       {".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."},
       {".......", ".......", ".......", "...#...", ".......", ".......", "......."}},
      {"Block2x2", {"....", ".##.", ".##.", "...."}, {"....", "....", "....", "...."}},
      {"AllCanvas", {"...", "..."}, {"...", "..."}},
  };
}

class SfxSkeleton : public ::testing::TestWithParam<std::tuple<TSkeletonRow, TPixelFormat>> {};

TEST_P(SfxSkeleton, ThinsToExpectedPicture) {
  const auto& [row, format] = GetParam();
  TBitmap b;
  Draw(b, format, row.in);
  TColor white = 0xFFFFFF;
  ASSERT_TRUE(RastSFXer->Skeleton_TBitmap(&b, &white, nullptr));
  EXPECT_EQ(Read(b), row.out);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SfxSkeleton,
                         ::testing::Combine(::testing::ValuesIn(SkeletonRows()),
                                            ::testing::Values(pf8bit, pf24bit, pf32bit)),
                         [](const auto& i) {
                           // The depth becomes part of the test name, as in Bar3x8_24, to keep the
                           // names of the combined cases unique.
                           const TPixelFormat f = std::get<1>(i.param);
                           return std::get<0>(i.param).name + (f == pf8bit ? "_8" : f == pf24bit ? "_24" : "_32");
                         });

// A red canvas given as a TColor (red in the low byte) is honoured for 24- and 32-bit images; with
// no colour the top-left pixel is the canvas.
TEST(RastSFXSkeleton, CanvasColourInCallersChannelOrder) {
  const TPicture bar = {"..........", ".########.", ".########.", ".########.", ".........."};
  const TPicture thin = SkeletonRows()[3].out;
  for (TPixelFormat f : {pf24bit, pf32bit}) {
    TBitmap b;
    Draw(b, f, bar, {0, 0, 0, 255}, {0, 0, 255, 255});  // red canvas (blue first)
    TColor red = 0x0000FF;
    ASSERT_TRUE(RastSFXer->Skeleton_TBitmap(&b, &red, nullptr));
    // Read gives '?' for red, so this match also demands that the canvas comes out white and the
    // skeleton black, whatever the canvas colour was.
    EXPECT_EQ(Read(b), thin);
    // Skeleton_TBitmap works in place, so the bar has to be drawn again before the second call.
    Draw(b, f, bar, {0, 0, 0, 255}, {0, 0, 255, 255});
    ASSERT_TRUE(RastSFXer->Skeleton_TBitmap(&b, nullptr, nullptr));
    EXPECT_EQ(Read(b), thin);
  }
}

TEST(RastSFXSkeleton, ReportsProgressAndRefusesTinyImages) {
  std::vector<std::string> captions;
  // The callback writes into a local vector by reference, and RastSFXer outlives this test, so it
  // must be taken off again before the vector is gone.
  RastSFXer->SetOnRunningProgress([&](const std::string& c, uint8_t, uint32_t*, uint32_t*) { captions.push_back(c); });
  TBitmap b;
  Draw(b, pf24bit, SkeletonRows()[4].in);
  // The result is stored and asserted only after the callback has been removed. A failing ASSERT
  // returns at once and would otherwise leave the callback pointing at a dead vector.
  const bool ok = RastSFXer->Skeleton_TBitmap(&b, nullptr, nullptr);
  RastSFXer->SetOnRunningProgress(nullptr);
  ASSERT_TRUE(ok);
  // The 5 x 5 square shrinks to 3 x 3 in pass 1 and to one pixel in pass 2; pass 3 finds nothing
  // to remove and ends the work. An empty caption closes the report.
  EXPECT_EQ(captions,
            (std::vector<std::string>{"Bmp8 Thining (1)...", "Bmp8 Thining (2)...", "Bmp8 Thining (3)...", ""}));
  // A width or height of 1 is refused by both operations, and the pixels must stay as they were.
  for (auto [w, h] : {std::pair{1, 5}, std::pair{5, 1}}) {
    Make(b, pf8bit, w, h, [](int x, int) { return TBgra{uint8_t(x), 0, 0, 0}; });
    const auto bytes = Bytes(b);
    EXPECT_FALSE(RastSFXer->Skeleton_TBitmap(&b, nullptr, nullptr));
    EXPECT_FALSE(RastSFXer->Outline_TBitmap(&b, nullptr));
    EXPECT_EQ(Bytes(b), bytes);
  }
}

// The thinning rule written out plainly (every shape pixel tested in every pass), against the
// service on a picture of random blobs.
TPicture ThinModel(TPicture g) {
  const int h = int(g.size()), w = int(g[0].size());
  // Positions outside the picture count as canvas, so shapes touching the border need no special
  // case.
  auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && g[size_t(y)][size_t(x)] == '#' ? 1 : 0; };
  // The eight neighbours clockwise from the one above; the ninth entry repeats the first, so that
  // the pairs k and k + 1 close the ring.
  const int dx[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0}, dy[9] = {-1, -1, 0, 1, 1, 1, 0, -1, -1};
  // Counts the steps from canvas to shape around the ring. Exactly 1 means that the neighbours
  // form a single run, so taking the pixel away does not split them.
  auto A = [&](int x, int y) {
    int a = 0;
    for (int k = 0; k < 8; ++k) a += !at(x + dx[k], y + dy[k]) && at(x + dx[k + 1], y + dy[k + 1]);
    return a;
  };
  for (bool changed = true; changed;) {
    changed = false;
    // Pixels are only marked during the scan and cleared after it, so that each decision in a pass
    // sees the same picture. Clearing at once would make the result depend on the scan order.
    std::vector<std::pair<int, int>> marked;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (!at(x, y)) continue;
        int b = 0;
        for (int k = 0; k < 8; ++k) b += at(x + dx[k], y + dy[k]);
        // Fewer than two neighbours means a line end or a lone pixel, more than six means the
        // inside of the shape; both stay.
        if (b < 2 || b > 6 || A(x, y) != 1) continue;
        // Keeps strips two pixels thick from vanishing in one pass. In a horizontal one the upper
        // pixel has shape below and on both sides, and the pixel below has a single run, so the
        // upper row stays while the lower row goes. The next line does the same for vertical
        // strips and keeps the left column.
        if (at(x, y + 1) * at(x + 1, y) * at(x - 1, y) != 0 && A(x, y + 1) == 1) continue;
        if (at(x, y - 1) * at(x + 1, y) * at(x, y + 1) != 0 && A(x + 1, y) == 1) continue;
        marked.push_back({x, y});
      }
    for (auto [x, y] : marked) g[size_t(y)][size_t(x)] = '.';
    changed = !marked.empty();
  }
  return g;
}

TEST(RastSFXSkeleton, MatchesPlainRuleOnRandomBlobs) {
  // The fixed seed gives the same blobs in every run, so a mismatch can be repeated.
  std::mt19937 rng(5);
  TPicture pic(40, std::string(60, '.'));
  for (int i = 0; i < 12; ++i) {
    // Centres may lie on the border and radii run from 2 to 8, so blobs overlap and are cut off by
    // the picture's edge.
    const int cx = int(rng() % 60), cy = int(rng() % 40), r = 2 + int(rng() % 7);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) pic[size_t(y)][size_t(x)] = '#';
  }
  TBitmap b;
  Draw(b, pf24bit, pic);
  // The canvas is given explicitly because a blob may cover the top-left pixel, which would
  // otherwise be taken as the canvas colour.
  TColor white = 0xFFFFFF;
  ASSERT_TRUE(RastSFXer->Skeleton_TBitmap(&b, &white, nullptr));
  EXPECT_EQ(Read(b), ThinModel(pic));
}

// 8 x 8 of index 0 with a 4 x 4 square of index 5 at 2..5: the square keeps its left, right and
// bottom edges; its top edge lies on the background index and is cleared but for its ends.
TEST(RastSFXOutline, EightBitSquare) {
  TBitmap b;
  Make(b, pf8bit, 8, 8, [](int x, int y) {
    return TBgra{uint8_t(x >= 2 && x <= 5 && y >= 2 && y <= 5 ? 5 : 0), 0, 0, 0};
  });
  RastManager->AssignGrayLevePalette(&b);
  ASSERT_TRUE(RastSFXer->Outline_TBitmap(&b, nullptr));
  const TPicture expected = {"........", "........", "..#..#..", "..#..#..",
                             "..#..#..", "..####..", "........", "........"};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(Px(b, x, y)[0], expected[size_t(y)][size_t(x)] == '#' ? 5 : 0) << x << "," << y;
  TColorTable table{};
  int32_t n = 0;
  RastManager->GetTColorTable(&b, table, n);
  // Palette entry 0 must read 1, 1, 1 after the call, not pure black, while entry 5 still has its
  // own grey level.
  EXPECT_EQ(table[0].rgbRed, 1);
  EXPECT_EQ(table[0].rgbGreen, 1);
  EXPECT_EQ(table[0].rgbBlue, 1);
  EXPECT_EQ(table[5].rgbRed, 5);
}

// Outline is for 8-bit images: at 24 and 32 bits it returns false and must not touch a single
// byte.
TEST(RastSFXOutline, TrueColourImagesUnchanged) {
  for (TPixelFormat f : {pf24bit, pf32bit}) {
    TBitmap b;
    Draw(b, f, SkeletonRows()[3].in);
    const auto bytes = Bytes(b);
    EXPECT_FALSE(RastSFXer->Outline_TBitmap(&b, nullptr));
    EXPECT_EQ(Bytes(b), bytes);
  }
}

}  // namespace
