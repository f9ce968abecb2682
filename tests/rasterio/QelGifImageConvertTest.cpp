// Frames made from bitmaps, icons and other frames, and the frame-level optimizations Crop and Merge.
#include <gtest/gtest.h>

#include "common/FixtureRoot.h"
#include "rasterio/QelGifImageTestSupport.h"

namespace {

using namespace giftest;

// ---- Assign ----

TEST(GifFrameAssign, DeepBitmapWithoutReductionOverflowsPast256Colours) {
  // The steps of 15 and 16 stay below 256, so all 17 * 16 = 272 pixels differ and the table runs
  // over by 16.
  std::unique_ptr<TBitmap> many =
      MakeBitmap(17, 16, [](int32_t x, int32_t y) { return RGB(uint8_t(x * 15), uint8_t(y * 16), 7); });
  TGIFImage gif;
  gif.SetColorReduction(rmNone);
  try {
    gif.Assign(many.get());
    FAIL() << "no overflow";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color table overflow");
  }
  // The failed Assign must not leave a half-built frame in the picture.
  EXPECT_EQ(gif.Count(), 0);
  // The default reduction quantizes to 256 colours first.
  gif.SetColorReduction(rmQuantize);
  gif.Assign(many.get());
  ASSERT_EQ(gif.Count(), 1);
  EXPECT_LE(gif.Frames(0)->ColorMap().Count(), 256);
  // The reduction must not convert the caller's bitmap, which is still 24 bits deep.
  EXPECT_EQ(many->PixelFormat(), pf24bit);
}

// Without reduction each new colour is added in the order the pixels show it, whatever the ring of
// recent colours answers.
TEST(GifFrameAssign, RingOfRecentColoursGivesTheTableAddUniqueGives) {
  // Red takes at most 11 values, green 5 and blue 2, so there are no more than 110 colours and the
  // table cannot overflow. Colours recur at changing distances, which gives both hits and misses
  // among the recent ones.
  auto color = [](int32_t x, int32_t y) {
    return RGB(uint8_t((x * 7 + y * 3) % 11 * 20), uint8_t((x / 3 + y) % 5 * 50), uint8_t(x % 2 * 200));
  };
  std::unique_ptr<TBitmap> bmp = MakeBitmap(23, 9, color);
  TGIFImage gif;
  gif.SetColorReduction(rmNone);
  gif.Assign(bmp.get());
  TGIFFrame& f = *gif.Frames(0);
  TGIFImage plain;
  // This frame just lends its colour map as the reference. It is filled row by row from the top,
  // the same order in which Assign has to meet the pixels.
  TGIFFrame& expected = *new TGIFFrame(&plain);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 23; ++x) expected.ColorMap().AddUnique(color(x, y));
  // The counts must agree before the entries are compared, since the loop below reads both tables
  // up to the first one's count.
  ASSERT_EQ(f.ColorMap().Count(), expected.ColorMap().Count());
  for (int32_t i = 0; i < f.ColorMap().Count(); ++i)
    EXPECT_EQ(f.ColorMap().Colors(i), expected.ColorMap().Colors(i)) << i;
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 23; ++x) ASSERT_EQ(FrameColor(f, x, y), color(x, y)) << x << "," << y;
}

TEST(GifFrameAssign, IndexedBitmapsAreTakenAsTheyAre) {
  for (TPixelFormat format : {pf1bit, pf4bit, pf8bit}) {
    std::unique_ptr<TBitmap> bmp = MakeBitmap(
        11, 3, [](int32_t x, int32_t y) { return (x + y) % 3 ? clBlack : clWhite; }, format);
    TGIFImage gif;
    gif.Assign(bmp.get());
    TGIFFrame& f = *gif.Frames(0);
    // The table is copied whole, including entries that no pixel uses, although the picture shows
    // just black and white.
    EXPECT_EQ(f.ColorMap().Count(), bmp->ColorTableCount()) << format;
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 11; ++x) EXPECT_EQ(FrameColor(f, x, y), bmp->Canvas().Pixels(x, y)) << format;
  }
}

TEST(GifFrameAssign, TransparentEightBitBitmapUsesItsPaletteEntry) {
  std::unique_ptr<TBitmap> bmp = MakeBitmap(
      4, 4, [](int32_t x, int32_t) { return x == 0 ? clLime : clMaroon; }, pf8bit);
  bmp->Transparent = true;
  bmp->SetTransparentColor(clLime);
  TGIFImage gif;
  gif.Assign(bmp.get());
  TGIFFrame& f = *gif.Frames(0);
  ASSERT_TRUE(f.Transparent());
  // The position of lime depends on the bitmap's palette, so the index is taken from the extension
  // and then checked against the table and the pixels.
  const uint8_t t = f.GraphicControlExtension()->TransparentColorIndex();
  EXPECT_EQ(f.ColorMap().Colors(t), clLime);
  EXPECT_EQ(f.GetPixel(0, 2), t);
  EXPECT_NE(f.GetPixel(1, 2), t);
}

TEST(GifFrameAssign, TransparentTrueColourBitmapGetsAMask) {
  // The transparent colour fills the diagonal, 5 of the 30 pixels. The check below works both
  // ways: these five must carry the transparent index, and the other 25 must not, even after a
  // colour reduction.
  std::unique_ptr<TBitmap> bmp = MakeBitmap(
      6, 5, [](int32_t x, int32_t y) { return x == y ? clFuchsia : RGB(uint8_t(x * 40), 90, uint8_t(y * 50)); });
  bmp->Transparent = true;
  bmp->SetTransparentColor(clFuchsia);
  TGIFImage gif;
  gif.Assign(bmp.get());
  TGIFFrame& f = *gif.Frames(0);
  ASSERT_TRUE(f.Transparent());
  const uint8_t t = f.GraphicControlExtension()->TransparentColorIndex();
  EXPECT_EQ(f.ColorMap().Colors(t), clFuchsia);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(f.GetPixel(x, y) == t, x == y) << x << "," << y;
}

TEST(GifFrameAssign, IconIsTransparentWhereItsAlphaIs) {
  TIcon icon;
  icon.LoadFromFile(FixtureRoot() + "/pictures/ico-png.ico");
  TBitmap pixels;
  // The same icon drawn into a bitmap serves as the reference for where it is clear.
  icon.AssignTo(&pixels);
  TGIFImage gif;
  gif.Assign(static_cast<const TGraphic*>(&icon));
  ASSERT_EQ(gif.Count(), 1);
  TGIFFrame& f = *gif.Frames(0);
  ASSERT_TRUE(f.Transparent());
  const uint8_t t = f.GraphicControlExtension()->TransparentColorIndex();
  int32_t clear = 0;
  for (int32_t y = 0; y < pixels.Height(); ++y)
    for (int32_t x = 0; x < pixels.Width(); ++x) {
      // A pixel takes four bytes with alpha last, and the limit is at half: 127 counts as
      // transparent, 128 as opaque.
      const bool transparent = pixels.ScanLine(y)[4 * x + 3] < 128;
      clear += transparent;
      EXPECT_EQ(f.GetPixel(x, y) == t, transparent) << x << "," << y;
    }
  // Without a clear pixel in the icon the comparison above would prove nothing about transparency.
  EXPECT_GT(clear, 0);
}

TEST(GifFrameAssign, FrameCopiesTheActiveTableAndExtensions) {
  TGIFImage source;
  SetGlobalColors(source, {clBlack, clTeal, clOlive});
  // The frame has no table of its own and draws through the global one. Since target has no
  // colours yet, the copy must receive the three global ones as its own table to keep pixel value
  // 2 olive.
  TGIFFrame* f = AddFrame(source, 2, 1, 3, 1, {2, 1, 0}, 40, dmPrevious, 0);
  TGIFImage target;
  TGIFFrame* copy = new TGIFFrame(&target);
  copy->Assign(f);
  EXPECT_EQ(copy->BoundsRect(), f->BoundsRect());
  EXPECT_EQ(copy->ColorMap().Count(), 3);
  EXPECT_EQ(FrameColor(*copy, 0, 0), clOlive);
  ASSERT_NE(copy->GraphicControlExtension(), nullptr);
  EXPECT_EQ(copy->GraphicControlExtension()->Delay(), 40);
  EXPECT_TRUE(copy->Transparent());
  // The copy keeps its offset, so target's screen grows to 2 + 3 = 5.
  EXPECT_EQ(target.Width(), 5);
  // Assigning nullptr empties the frame but leaves it usable.
  copy->Assign(nullptr);
  EXPECT_TRUE(copy->Empty());
}

// ---- Crop ----

struct TCropCase {
  const char* Name;
  int32_t Frames;  // in the picture
  int32_t Delay;
  std::vector<uint8_t> Pixels;  // 4 x 3, index 0 transparent
  TRect Expected;               // empty: the frame became empty
};

class GifFrameCrop : public testing::TestWithParam<TCropCase> {};

TEST_P(GifFrameCrop, ShrinksToTheOpaquePixels) {
  const TCropCase& c = GetParam();
  TGIFImage gif;
  SetGlobalColors(gif, {clBlack, clRed, clBlue});
  // The frames before it cover the 6 x 5 screen. If the tested frame is alone, its right edge at 2
  // + 4 gives the same width of 6.
  for (int32_t i = 1; i < c.Frames; ++i) AddFrame(gif, 0, 0, 6, 5, std::vector<uint8_t>(30, 1));
  TGIFFrame* f = AddFrame(gif, 2, 1, 4, 3, c.Pixels, c.Delay, dmNone, 0);
  // In OpaqueBlock the opaque pixels span columns 1 to 2 and rows 1 to 2 of a frame at (2, 1), so
  // the bounds become left 3, top 2, right 5, bottom 4.
  f->Crop();
  if (c.Expected.Right == 0) {
    EXPECT_TRUE(f->Empty());
    return;
  }
  ASSERT_FALSE(f->Empty());
  EXPECT_EQ(f->BoundsRect(), c.Expected);
  // The single pixel left of a fully clear frame moves to the screen's origin and stays
  // transparent, so it cannot be compared with the original place.
  if (c.Expected == TRect{0, 0, 1, 1}) {
    EXPECT_EQ(f->GetPixel(0, 0), 0);
  } else {
    // What is left shows the same pixels at the same places.
    for (int32_t y = f->Top(); y < f->Top() + f->Height(); ++y)
      for (int32_t x = f->Left(); x < f->Left() + f->Width(); ++x)
        EXPECT_EQ(f->GetPixel(x - f->Left(), y - f->Top()), c.Pixels[size_t((y - 1) * 4 + x - 2)]);
  }
  // The logical screen is not touched.
  EXPECT_EQ(gif.Width(), 6);
}

const std::vector<uint8_t> kAllClear(12, 0);

// A clear frame shows nothing, yet it keeps one pixel when it is the sole frame or when its delay
// counts in the animation. With other frames around and no delay it can become empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, GifFrameCrop,
    testing::Values(TCropCase{"OpaqueBlock", 1, 0, {0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 1, 0}, TRect{3, 2, 5, 4}},
                    TCropCase{"OpaqueCorner", 2, 0, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, TRect{2, 1, 3, 2}},
                    TCropCase{"NothingToCrop", 2, 0, {1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2}, TRect{2, 1, 6, 4}},
                    TCropCase{"ClearOnlyFrameKeepsOnePixel", 1, 0, kAllClear, TRect{0, 0, 1, 1}},
                    TCropCase{"ClearDelayedFrameKeepsOnePixel", 2, 30, kAllClear, TRect{0, 0, 1, 1}},
                    TCropCase{"ClearUndelayedFrameBecomesEmpty", 2, 0, kAllClear, TRect{0, 0, 0, 0}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// ---- Merge ----

TEST(GifFrameMerge, IdenticalFrameBecomesTransparent) {
  TGIFImage gif;
  SetGlobalColors(gif, {clBlack, clRed, clBlue});
  const std::vector<uint8_t> pixels{1, 2, 0, 2, 1, 1};
  TGIFFrame* a = AddFrame(gif, 0, 0, 3, 2, pixels);
  TGIFFrame* b = AddFrame(gif, 0, 0, 3, 2, pixels);
  b->Merge(a);
  ASSERT_TRUE(b->Transparent());
  const uint8_t t = b->GraphicControlExtension()->TransparentColorIndex();
  // Its pixels use the three existing colours, so none of their indices is free to mean
  // transparent.
  EXPECT_EQ(t, 3);  // a new entry of the global table
  EXPECT_EQ(gif.GlobalColorMap().Colors(t), TransparentEntryColor);
  EXPECT_EQ(std::vector<uint8_t>(b->Data(), b->Data() + 6), std::vector<uint8_t>(6, t));
}

TEST(GifFrameMerge, OnlyTheOverlapThatRepeatsTheScreenIsMerged) {
  TGIFImage gif;
  SetGlobalColors(gif, {clBlack, clRed, clBlue});
  TGIFFrame* a = AddFrame(gif, 0, 0, 3, 1, {1, 1, 1});
  TGIFFrame* b = AddFrame(gif, 1, 0, 3, 1, {1, 2, 1});
  // b's own colour table holds a red too: the colours are compared, not the indices.
  b->ColorMap().Add(clBlue);
  b->ColorMap().Add(clRed);
  b->ColorMap().Add(clRed);
  // Through the table blue, red, red the pixels now read red, blue, red. b starts at column 1, so
  // its first two pixels lie over a's red ones: the first repeats the screen, though its index is
  // 2 and a's is 1.
  b->GetScanline(0)[0] = 2;
  b->GetScanline(0)[1] = 0;
  b->Merge(a);
  ASSERT_TRUE(b->Transparent());
  const uint8_t t = b->GraphicControlExtension()->TransparentColorIndex();
  EXPECT_EQ(t, 3);
  EXPECT_EQ(b->GetPixel(0, 0), t);
  EXPECT_EQ(b->GetPixel(1, 0), 0);  // blue over red stays
  EXPECT_EQ(b->GetPixel(2, 0), 1);  // beyond the previous frame
}

TEST(GifFrameMerge, NothingMergesAfterADisposedFrame) {
  for (TDisposalMethod d : {dmBackground, dmPrevious}) {
    TGIFImage gif;
    SetGlobalColors(gif, {clBlack, clRed});
    TGIFFrame* a = AddFrame(gif, 0, 0, 2, 1, {1, 1}, 0, d);
    TGIFFrame* b = AddFrame(gif, 0, 0, 2, 1, {1, 1});
    // Once a is disposed of, its pixels are no longer on the screen when b is drawn. Equal pixels
    // must therefore stay, or they would leave holes.
    b->Merge(a);
    EXPECT_FALSE(b->Transparent()) << d;
    EXPECT_EQ(b->GetPixel(0, 0), 1) << d;
  }
}

// A transparent index another frame uses is lent only when this frame shows no pixel of it.
TEST(GifFrameMerge, BorrowedTransparentIndexNeverHidesOwnPixels) {
  TGIFImage gif;
  SetGlobalColors(gif, {clBlack, clRed, clBlue});
  AddFrame(gif, 5, 5, 1, 1, {0}, 0, dmNone, 0);  // transparent index 0 (black)
  TGIFFrame* a = AddFrame(gif, 0, 0, 3, 1, {1, 1, 2});
  // The middle pixel is a visible black with index 0, the index the first frame uses as
  // transparent. Sharing that index would make the black pixel vanish, so another one is needed
  // for pixel 0, the one place where b repeats a.
  TGIFFrame* b = AddFrame(gif, 0, 0, 3, 1, {1, 0, 1});
  b->Merge(a);
  ASSERT_TRUE(b->Transparent());
  const uint8_t t = b->GraphicControlExtension()->TransparentColorIndex();
  EXPECT_NE(t, 0);
  EXPECT_EQ(b->GetPixel(1, 0), 0);
  EXPECT_EQ(b->GetPixel(0, 0), t);
}

}  // namespace
