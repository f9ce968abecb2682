// The colour-map optimizer (one global table of the colours in use) and the picture's Optimize.
#include <gtest/gtest.h>

#include "rasterio/QelGifImageTestSupport.h"

namespace {

using namespace giftest;

// Every frame's colours on the screen, in frame order (transparent pixels as -1).
std::vector<TColor> ShownColors(TGIFImage& Gif) {
  std::vector<TColor> out;
  for (int32_t i = 0; i < Gif.Count(); ++i) {
    TGIFFrame& f = *Gif.Frames(i);
    for (int32_t y = 0; y < f.Height(); ++y)
      for (int32_t x = 0; x < f.Width(); ++x)
        out.push_back(f.Transparent() && f.GetPixel(x, y) == f.GraphicControlExtension()->TransparentColorIndex()
                          ? -1
                          : FrameColor(f, x, y));
  }
  return out;
}

// ---- OptimizeColorMap ----

TEST(GifColorMapOptimizer, SharedColoursOfLocalTablesBecomeOneEntry) {
  TGIFImage gif;
  TGIFFrame* a = AddFrame(gif, 0, 0, 3, 1, {0, 1, 1});
  for (TColor c : {clRed, clLime, clYellow}) a->ColorMap().Add(c);  // yellow unused
  TGIFFrame* b = AddFrame(gif, 0, 0, 2, 1, {1, 0});
  for (TColor c : {clBlue, clLime}) b->ColorMap().Add(c);
  const std::vector<TColor> before = ShownColors(gif);
  gif.OptimizeColorMap();
  EXPECT_EQ(ShownColors(gif), before);
  EXPECT_EQ(a->ColorMap().Count(), 0);
  EXPECT_EQ(b->ColorMap().Count(), 0);
  ASSERT_EQ(gif.GlobalColorMap().Count(), 3);
  EXPECT_TRUE(gif.GlobalColorMap().Optimized());
  EXPECT_EQ(gif.GlobalColorMap().Colors(0), clLime);  // the most used first
  EXPECT_EQ(gif.GlobalColorMap().IndexOf(clYellow), -1);
  EXPECT_EQ(a->GetPixel(1, 0), b->GetPixel(0, 0));
}

// 300 colours in two frames of local tables (150 each): the most used 256 (255 and the transparent
// entry when a frame shows transparency) are kept, the others map to their nearest kept colour.
struct TOverflowCase {
  const char* Name;
  bool Transparent;
};

class GifColorMapOverflow : public testing::TestWithParam<TOverflowCase> {};

TEST_P(GifColorMapOverflow, KeepsTheMostUsedColours) {
  const bool transparent = GetParam().Transparent;
  TGIFImage gif;
  auto color = [](int32_t i) { return RGB(uint8_t(i % 20 * 12), uint8_t(i / 20 * 16), uint8_t(i % 3 * 100)); };
  for (int32_t frame = 0; frame < 2; ++frame) {
    // Colour k of the frame's 150 is used 1 + k times, so the frames' later colours are the kept ones.
    std::vector<uint8_t> pixels;
    for (int32_t k = 0; k < 150; ++k) pixels.insert(pixels.end(), size_t(1 + k % 150), uint8_t(k));
    if (transparent && frame == 1) pixels.push_back(150);
    TGIFFrame* f =
        AddFrame(gif, 0, 0, int32_t(pixels.size()), 1, pixels, 0, dmNone, transparent && frame == 1 ? 150 : -1);
    for (int32_t k = 0; k < 150; ++k) f->ColorMap().Add(color(frame * 150 + k));
    if (transparent && frame == 1) f->ColorMap().Add(clWhite);
  }
  gif.OptimizeColorMap();
  TGIFColorMap& map = gif.GlobalColorMap();
  ASSERT_EQ(map.Count(), 256);
  if (transparent) {
    TGIFFrame& f = *gif.Frames(1);
    ASSERT_TRUE(f.Transparent());
    EXPECT_EQ(f.GraphicControlExtension()->TransparentColorIndex(), 255);
    EXPECT_EQ(f.GetPixel(f.Width() - 1, 0), 255);
    EXPECT_EQ(map.Colors(255), TransparentEntryColor);
  }
  const int32_t kept = transparent ? 255 : 256;
  for (int32_t frame = 0; frame < 2; ++frame) {
    TGIFFrame& f = *gif.Frames(frame);
    int32_t x = 0;
    for (int32_t k = 0; k < 150; ++k, x += k) {
      const TColor original = color(frame * 150 + k);
      const TColor shown = FrameColor(f, x, 0);
      // Colours used 23 times or more (the 2 x 128 most used) are kept as they were.
      if (1 + k > 150 - kept / 2) {
        EXPECT_EQ(shown, original) << frame << " " << k;
      } else {
        // Any other colour shows its nearest kept one.
        int32_t best = INT32_MAX;
        for (int32_t i = 0; i < kept; ++i) {
          const TColor c = map.Colors(i);
          const int32_t dr = GetRValue(c) - GetRValue(original), dg = GetGValue(c) - GetGValue(original),
                        db = GetBValue(c) - GetBValue(original);
          best = std::min(best, dr * dr + dg * dg + db * db);
        }
        const int32_t dr = GetRValue(shown) - GetRValue(original), dg = GetGValue(shown) - GetGValue(original),
                      db = GetBValue(shown) - GetBValue(original);
        EXPECT_EQ(dr * dr + dg * dg + db * db, best) << frame << " " << k;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GifColorMapOverflow,
                         testing::Values(TOverflowCase{"Opaque", false}, TOverflowCase{"WithTransparency", true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(GifColorMapOptimizer, TransparencyNobodyShowsIsDropped) {
  TGIFImage gif;
  SetGlobalColors(gif, {clRed, clBlue, clLime});
  TGIFFrame* f = AddFrame(gif, 0, 0, 2, 1, {0, 1}, 0, dmNone, 2);
  gif.OptimizeColorMap();
  EXPECT_FALSE(f->Transparent());
  EXPECT_EQ(gif.GlobalColorMap().Count(), 2);
}

TEST(GifColorMapOptimizer, PictureWithoutColourTablesGetsAnEmptyOptimizedOne) {
  TGIFImage gif;
  AddFrame(gif, 0, 0, 2, 1, {0, 1});
  gif.OptimizeColorMap();
  EXPECT_EQ(gif.GlobalColorMap().Count(), 0);
  EXPECT_TRUE(gif.GlobalColorMap().Optimized());
  EXPECT_EQ(gif.Frames(0)->GetPixel(1, 0), 1);
}

TEST(GifColorMapOptimizer, FewColoursLookTheSameAfterwards) {
  TGIFImage gif;
  gif.LoadFromFile(kGifDir + "im-animated.gif");
  const std::vector<TColor> before = ShownColors(gif);
  gif.OptimizeColorMap();
  EXPECT_EQ(ShownColors(gif), before);
  TGIFImage back;
  const std::vector<uint8_t> bytes = gif.SaveToBuffer();
  back.LoadFromBuffer(bytes.data(), bytes.size());
  EXPECT_EQ(ShownColors(back), before);
}

// ---- Optimize ----

TEST(GifOptimize, CleanupKeepsTheLoopOnTheFirstFrameAndDropsComments) {
  TGIFImage gif;
  SetGlobalColors(gif, {clRed, clBlue});
  TGIFFrame* a = AddFrame(gif, 0, 0, 2, 1, {0, 1}, 10);
  TGIFFrame* b = AddFrame(gif, 0, 0, 2, 1, {1, 0}, 10);
  new TGIFAppExtNSLoop(a);
  new TGIFAppExtNSLoop(b);
  new TGIFCommentExtension(a);
  new TGIFCommentExtension(new TGIFFrame(&gif));  // a frame of a comment only
  gif.Optimize({ooCleanup});
  ASSERT_EQ(gif.Count(), 2);
  ASSERT_EQ(a->Extensions().Count(), 2);
  EXPECT_NE(dynamic_cast<TGIFAppExtNSLoop*>(a->Extensions().GetExtension(1)), nullptr);
  EXPECT_EQ(b->Extensions().Count(), 1);
}

TEST(GifOptimize, CleanupDropsControlBlocksThatSayNothing) {
  TGIFImage gif;
  SetGlobalColors(gif, {clRed, clBlue});
  TGIFFrame* a = AddFrame(gif, 0, 0, 2, 1, {0, 1}, 0, dmNone);
  TGIFFrame* b = AddFrame(gif, 0, 0, 2, 1, {1, 0}, 20, dmNone);
  TGIFFrame* c = AddFrame(gif, 0, 0, 2, 1, {0, 0}, 0, dmNone, 1);  // shows no transparent pixel
  gif.Optimize({ooCleanup});
  EXPECT_EQ(a->GraphicControlExtension(), nullptr);
  EXPECT_NE(b->GraphicControlExtension(), nullptr);
  EXPECT_EQ(c->GraphicControlExtension(), nullptr);
}

TEST(GifOptimize, CleanupKeepsADisposalTheNextFrameDoesNotHide) {
  TGIFImage gif;
  SetGlobalColors(gif, {clRed, clBlue});
  TGIFFrame* big = AddFrame(gif, 0, 0, 4, 4, std::vector<uint8_t>(16, 0), 10, dmBackground);
  AddFrame(gif, 1, 1, 2, 2, std::vector<uint8_t>(4, 1), 10);
  TGIFFrame* small = AddFrame(gif, 1, 1, 2, 2, std::vector<uint8_t>(4, 0), 10, dmBackground);
  AddFrame(gif, 0, 0, 4, 4, std::vector<uint8_t>(16, 1), 10);
  gif.Optimize({ooCleanup});
  // The small frame inside the big one leaves the rest of it to be cleared.
  EXPECT_EQ(big->GraphicControlExtension()->Disposal(), dmBackground);
  // The big opaque frame covers all of the small one.
  EXPECT_EQ(small->GraphicControlExtension()->Disposal(), dmNone);
}

TEST(GifOptimize, MergeAndCropShrinkARepeatedFrame) {
  TGIFImage gif;
  SetGlobalColors(gif, {clRed, clBlue, clLime});
  std::vector<uint8_t> first(20, 0), second(20, 0);
  second[7] = 2;  // one pixel differs
  AddFrame(gif, 0, 0, 5, 4, first, 10);
  AddFrame(gif, 0, 0, 5, 4, second, 10);
  gif.Optimize({ooMerge, ooCrop});
  ASSERT_EQ(gif.Count(), 2);
  TGIFFrame& f = *gif.Frames(1);
  EXPECT_TRUE(f.Transparent());
  EXPECT_EQ(f.BoundsRect(), (TRect{2, 1, 3, 2}));
  EXPECT_EQ(FrameColor(f, 0, 0), clLime);
  EXPECT_EQ(gif.Width(), 5);
}

TEST(GifOptimize, CropLeavesFramesClearedToTheBackground) {
  TGIFImage gif;
  SetGlobalColors(gif, {clRed, clBlue});
  std::vector<uint8_t> pixels(16, 0);
  pixels[5] = 1;
  TGIFFrame* f = AddFrame(gif, 0, 0, 4, 4, pixels, 10, dmBackground, 0);
  gif.Optimize({ooCrop});
  EXPECT_EQ(f->BoundsRect(), (TRect{0, 0, 4, 4}));
}

TEST(GifOptimize, ColorMapOptionSortsTablesByUse) {
  TGIFImage gif;
  SetGlobalColors(gif, {clRed, clBlue, clLime});
  AddFrame(gif, 0, 0, 4, 1, {2, 2, 2, 0});
  const std::vector<TColor> before = ShownColors(gif);
  gif.Optimize({ooColorMap});
  EXPECT_EQ(ShownColors(gif), before);
  EXPECT_EQ(gif.GlobalColorMap().Colors(0), clLime);
  EXPECT_EQ(gif.GlobalColorMap().Count(), 2);
}

// ImageMagick's animation of every disposal method, optimized with every option (as tools/make_optimized_gif
// does for the fixture script).
void OptimizeAnimation(TGIFImage& Gif) {
  Gif.LoadFromFile(kGifDir + "animation/disposal.gif");
  Gif.Optimize({ooCrop, ooMerge, ooCleanup, ooColorMap});
}

// The repeated frame shrinks to the block it changes; ImageMagick shows our file as it showed its own.
TEST(GifOptimize, OptimizedAnimationLooksTheSameToImageMagick) {
  TGIFImage gif;
  OptimizeAnimation(gif);
  ASSERT_EQ(gif.Count(), 7);
  EXPECT_EQ(gif.Frames(1)->BoundsRect(), (TRect{4, 6, 6, 8}));
  const std::vector<TPam> theirs = LoadPams(kGifDir + "animation/disposal.pam");
  const std::vector<TPam> ours = LoadPams(kGifDir + "animation/ours-optimized.pam");
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i].Data, theirs[i].Data) << "frame " << i;
}

}  // namespace
