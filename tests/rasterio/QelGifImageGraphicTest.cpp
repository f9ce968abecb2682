// The GIF graphic class: settings, round trips of single and multi-frame pictures, the picture
// registry and the raster file front end, the clipboard, palette rules and failed loads.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/TestEnv.h"
#include "platform/AtomicFile.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "rasterio/QelGifImageTestSupport.h"
#include "rasterio/RastFileManage.h"

namespace {

using namespace giftest;

// The result is a copy of the frame's bytes, so a test can take it before a load and still compare
// it after the frame is gone.
std::vector<uint8_t> PixelsOf(TGIFFrame& F) { return std::vector<uint8_t>(F.Data(), F.Data() + F.DataSize()); }

// A smooth picture of many more than 256 colours.
std::unique_ptr<TBitmap> Photo(int32_t W, int32_t H) {
  // Red runs with x, green with y and blue along the diagonal, each from 0 to 255. Both sizes must
  // be at least 2, or a divisor is zero. At 64 x 48, x = 63 gives 63 * 255 / 63 = 255, and no two
  // pixels share both red and green, so there are 3072 colours.
  return MakeBitmap(W, H, [&](int32_t x, int32_t y) {
    return RGB(uint8_t(x * 255 / (W - 1)), uint8_t(y * 255 / (H - 1)), uint8_t((x + y) * 255 / (W + H - 2)));
  });
}

int32_t DistinctColors(TBitmap& B) {
  // One flag for each 24-bit colour value. The colour is used directly as the index, so pixels
  // must be plain RGB values from 0 to 2^24 - 1; a negative TColor would index out of range.
  std::vector<bool> seen(1 << 24);
  int32_t n = 0;
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x) {
      const TColor c = B.Canvas().Pixels(x, y);
      if (!seen[size_t(c)]) {
        seen[size_t(c)] = true;
        ++n;
      }
    }
  return n;
}

// ---- Settings ----

TEST(GifImage, NewPictureHasTheUnitDefaults) {
  TGIFImage gif;
  EXPECT_TRUE(gif.Empty());
  EXPECT_TRUE(gif.Transparent());
  EXPECT_FALSE(gif.Animate());
  EXPECT_EQ(gif.ReductionBits(), 8);
  EXPECT_EQ(gif.ColorReduction(), rmQuantize);
  EXPECT_EQ(gif.DitherMode(), dmFloydSteinberg);
  EXPECT_EQ(gif.AnimationSpeed(), 100);
  EXPECT_EQ(gif.DrawBackgroundColor(), clNone);
  EXPECT_EQ(gif.Version(), gvUnknown);
  EXPECT_EQ(gif.Bitmap(), nullptr);
}

TEST(GifImage, SettingsAreCheckedOrClamped) {
  TGIFImage gif;
  // The speed is clamped without complaint to 0..1000, while the reduction bits below are refused
  // with an exception outside 3..8.
  gif.SetAnimationSpeed(2000);
  EXPECT_EQ(gif.AnimationSpeed(), 1000);
  gif.SetAnimationSpeed(-5);
  EXPECT_EQ(gif.AnimationSpeed(), 0);
  for (int32_t bits : {2, 9}) EXPECT_THROW(gif.SetReductionBits(bits), GIFException) << bits;
  gif.SetReductionBits(3);
  EXPECT_EQ(gif.ReductionBits(), 3);
}

TEST(GifImage, WidthIsRaisedToTheFramesEdge) {
  TGIFImage gif;
  SetGlobalColors(gif, {clRed, clBlue});
  // The frame starts at column 30 and is 10 wide, so its right edge is at 40 and the screen may
  // not become narrower than that.
  AddFrame(gif, 30, 0, 10, 2, std::vector<uint8_t>(20, 1));
  gif.SetWidth(10);
  EXPECT_EQ(gif.Width(), 40);
  // 70000 does not fit the 16-bit screen width of the format. Cut to 16 bits it would be 4464,
  // which is above 40 and would show up here.
  gif.SetWidth(70000);
  EXPECT_EQ(gif.Width(), 40);
  gif.SetWidth(50);
  EXPECT_EQ(gif.Width(), 50);
}

TEST(GifImage, PackMakesTheOnlyLocalTableGlobal) {
  TGIFImage gif;
  TGIFFrame* f = AddFrame(gif, 0, 0, 2, 1, {0, 1});
  // The picture has no global table, so Pack can move this one up without renumbering: pixel 1
  // still holds index 1 and must find lime in the global table once the local one is empty.
  f->ColorMap().Add(clRed);
  f->ColorMap().Add(clLime);
  gif.Pack();
  EXPECT_EQ(gif.GlobalColorMap().Count(), 2);
  EXPECT_EQ(f->ColorMap().Count(), 0);
  EXPECT_EQ(FrameColor(*f, 1, 0), clLime);
}

TEST(GifImage, PaletteWithoutAnyColourTable) {
  TGIFImage gif;
  AddFrame(gif, 0, 0, 2, 2, std::vector<uint8_t>(4, 0));
  EXPECT_THROW(gif.GetPalette(), GIFException);
  // With dithering on, GetPalette has 216 colours to offer without asking any colour table; before
  // this call it has nothing to build from and throws.
  gif.SetDithering(gdEnabled);
  EXPECT_EQ(gif.GetPalette()->palNumEntries, 216);
}

TEST(GifImage, WarningsWithoutAHandlerOnlyRaiseErrors) {
  TGIFImage gif;
  EXPECT_NO_THROW(gif.Warning(&gif, gsWarning, "just a warning"));
  EXPECT_THROW(gif.Warning(&gif, gsError, "an error"), GIFException);
  std::vector<std::string> seen;
  // Once a handler is set it receives errors too, and the call that threw above now returns
  // normally. Whoever sets a handler therefore takes over the decision to stop.
  gif.OnWarning = [&](const void*, TGIFSeverity, const std::string& Msg) { seen.push_back(Msg); };
  EXPECT_NO_THROW(gif.Warning(&gif, gsError, "an error"));
  EXPECT_EQ(seen, std::vector<std::string>{"an error"});
}

// ---- Round trips ----

TEST(GifImage, SingleFrameRoundTrip) {
  TGIFImage gif;
  // The bitmap is a temporary that is freed at the end of this statement, so the frame read
  // further down must hold its own pixels.
  gif.Assign(MakeBitmap(7, 5, [](int32_t x, int32_t y) {
               return (x + y) % 3 == 0 ? clRed : x < 3 ? clNavy : clYellow;
             }).get());
  ASSERT_EQ(gif.Count(), 1);
  TGIFImage back;
  const std::vector<uint8_t> bytes = gif.SaveToBuffer();
  back.LoadFromBuffer(bytes.data(), bytes.size());
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.Width(), 7);
  EXPECT_EQ(back.Height(), 5);
  // Colours are compared instead of indices, so the check does not depend on the order of the
  // colour table.
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x) EXPECT_EQ(FrameColor(*back.Frames(0), x, y), FrameColor(*gif.Frames(0), x, y));
  EXPECT_FALSE(gif.Modified());
}

TEST(GifImage, MultiFrameRoundTripKeepsFramesAndExtensions) {
  TGIFImage gif;
  SetGlobalColors(gif, {clBlack, clWhite, clRed, clLime});
  AddFrame(gif, 0, 0, 4, 3, {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1}, 10, dmNone);
  AddFrame(gif, 1, 1, 2, 2, {2, 3, 0, 2}, 25, dmPrevious, 0);
  // This frame gets its own table. Its first pixel has index 1, which is fuchsia here but white in
  // the global table, so the colour check at the end fails if the local table is lost or ignored.
  TGIFFrame* local = AddFrame(gif, 2, 0, 2, 1, {1, 0}, 0, dmBackground);
  local->ColorMap().Add(clBlue);
  local->ColorMap().Add(clFuchsia);
  (new TGIFAppExtNSLoop(gif.Frames(0)))->SetLoops(3);
  (new TGIFCommentExtension(gif.Frames(1)))->Text().Add("second");
  TGIFImage back;
  const std::vector<uint8_t> bytes = gif.SaveToBuffer();
  back.LoadFromBuffer(bytes.data(), bytes.size());
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.Version(), gv89a);
  for (int32_t i = 0; i < 3; ++i) {
    TGIFFrame &a = *gif.Frames(i), &b = *back.Frames(i);
    EXPECT_EQ(b.BoundsRect(), a.BoundsRect()) << i;
    EXPECT_EQ(PixelsOf(b), PixelsOf(a)) << i;
    EXPECT_EQ(b.Transparent(), a.Transparent()) << i;
    EXPECT_EQ(b.GraphicControlExtension()->Delay(), a.GraphicControlExtension()->Delay()) << i;
    EXPECT_EQ(b.GraphicControlExtension()->Disposal(), a.GraphicControlExtension()->Disposal()) << i;
    EXPECT_EQ(b.Extensions().Count(), a.Extensions().Count()) << i;
  }
  EXPECT_EQ(FrameColor(*back.Frames(2), 0, 0), clFuchsia);
  // Extension 0 is the graphic control block that came with AddFrame; the loop extension was
  // attached after it and must keep that place.
  EXPECT_EQ(dynamic_cast<TGIFAppExtNSLoop*>(back.Frames(0)->Extensions().GetExtension(1))->Loops(), 3);
}

TEST(GifImage, AssignCopiesFramesAndSettings) {
  TGIFImage gif;
  SetGlobalColors(gif, {clBlack, clWhite});
  AddFrame(gif, 0, 0, 2, 2, {0, 1, 1, 0}, 10);
  // Both constructors attach the new object to the owner they are given, so nothing is deleted
  // here and the frame counts as the picture's second.
  new TGIFCommentExtension(new TGIFFrame(&gif));  // a frame of extensions only
  gif.SetAnimate(true);
  gif.SetAnimationSpeed(150);
  bool warned = false;
  TGIFWarning own = [&](const void*, TGIFSeverity, const std::string&) { warned = true; };
  TGIFImage copy;
  copy.OnWarning = own;
  copy.Assign(&gif);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(PixelsOf(*copy.Frames(0)), PixelsOf(*gif.Frames(0)));
  EXPECT_EQ(copy.Frames(1)->Extensions().Count(), 1);
  EXPECT_TRUE(copy.Animate());
  EXPECT_EQ(copy.AnimationSpeed(), 150);
  // Its own warning handler is back after the copy.
  ASSERT_TRUE(copy.OnWarning);
  // The source has no handler, so plainly copying all settings would have cleared this one. The
  // call shows that it is the same handler, not merely some handler.
  copy.Warning(&copy, gsWarning, "x");
  EXPECT_TRUE(warned);
}

// ---- Loading ----

TEST(GifImage, FailedLoadKeepsThePictureAndTheStreamPosition) {
  TGIFImage gif;
  gif.LoadFromFile(kGifDir + "im-256.gif");
  const std::vector<uint8_t> before = PixelsOf(*gif.Frames(0));
  // A whole first frame, then a second one cut short in its descriptor.
  TGIFImage other;
  other.LoadFromFile(kGifDir + "im-2colour.gif");
  std::vector<uint8_t> cut = other.SaveToBuffer();
  // The last byte is the trailer. Turned into 0x2C, the image separator, it announces another
  // frame, of whose nine descriptor bytes just one follows.
  cut.back() = 0x2C;
  cut.push_back(1);
  TMemoryStream s;
  // The prefix makes the picture start at 3, so a load that rewinds to 0 after failing would be
  // noticed.
  s.WriteBuffer("abc", 3);
  s.WriteBuffer(cut.data(), int32_t(cut.size()));
  s.SetPosition(3);
  EXPECT_THROW(gif.LoadFromStream(s), GIFException);
  EXPECT_EQ(s.Position(), 3);
  ASSERT_EQ(gif.Count(), 1);
  EXPECT_EQ(PixelsOf(*gif.Frames(0)), before);
}

TEST(GifImage, GreatScreenWithATinyFrameFailsAndKeepsThePicture) {
  TGIFImage gif;
  gif.LoadFromFile(kGifDir + "im-256.gif");
  const std::vector<uint8_t> before = PixelsOf(*gif.Frames(0));
  const int32_t w = gif.GetWidth(), h = gif.GetHeight();
  TGIFImage other;
  other.LoadFromFile(kGifDir + "im-2colour.gif");
  std::vector<uint8_t> bytes = other.SaveToBuffer();
  // A screen of 2^28 pixels would cost a gigabyte to draw; the frame justifies a few hundred.
  for (size_t at : {size_t(6), size_t(8)}) {
    // The screen width lies at bytes 6 and 7 and the height at 8 and 9, low byte first. 00 40
    // reads as 0x4000 = 16384 for each side.
    bytes[at] = 0x00;
    bytes[at + 1] = 0x40;
  }
  EXPECT_THROW(gif.LoadFromBuffer(bytes.data(), bytes.size()), GIFException);
  ASSERT_EQ(gif.Count(), 1);
  EXPECT_EQ(PixelsOf(*gif.Frames(0)), before);
  EXPECT_EQ(gif.GetWidth(), w);
  EXPECT_EQ(gif.GetHeight(), h);
  // A picture that was empty before must also be empty after the failure, with no width left
  // behind from the header already read.
  TGIFImage fresh;
  EXPECT_THROW(fresh.LoadFromBuffer(bytes.data(), bytes.size()), GIFException);
  EXPECT_TRUE(fresh.Empty());
  EXPECT_EQ(fresh.GetWidth(), 0);
}

TEST(GifImage, BadTrailerLoadsWithoutAHandler) {
  TGIFImage gif;
  gif.LoadFromFile(kGifDir + "im-2colour.gif");
  std::vector<uint8_t> bytes = gif.SaveToBuffer();
  // Without a handler an error would throw, so a wrong trailer may count as a warning at most, and
  // the frame read before it is kept.
  bytes.back() = 0x99;
  TGIFImage back;
  EXPECT_NO_THROW(back.LoadFromBuffer(bytes.data(), bytes.size()));
  EXPECT_EQ(back.Count(), 1);
}

// Every file of the decode corpus reads through the graphic class as through the codec.
TEST(GifImage, DecodeCorpusReadsThroughThePictureRegistry) {
  int32_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kGifDir)) {
    // The iterator does not descend into subfolders, so the files under animation are not part of
    // this run.
    if (entry.path().extension() != ".gif") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    TPicture picture;
    picture.LoadFromFile(entry.path().string());
    auto* gif = dynamic_cast<TGIFImage*>(picture.Graphic());
    ASSERT_NE(gif, nullptr);
    TGIFStreamImage codec;
    codec.OnWarning = [](const void*, TGIFSeverity, const std::string&) {};
    codec.LoadFromFile(entry.path().string());
    ASSERT_EQ(gif->Count(), codec.Count());
    EXPECT_EQ(gif->Width(), codec.GetWidth());
    for (int32_t i = 0; i < codec.Count(); ++i) EXPECT_EQ(PixelsOf(*gif->Frames(i)), PixelsOf(*codec.Frames(i))) << i;
    TBitmap first;
    picture.AssignTo(&first);
    EXPECT_EQ(first.Width(), codec.GetWidth());
    EXPECT_EQ(first.Height(), codec.GetHeight());
  }
  // Without this bound an empty folder would pass, as the loop would check nothing.
  EXPECT_GE(files, 10);
}

// ---- Registry and the raster file front end ----

TEST(GifImage, IsTheRegisteredClassForGif) {
  // The capital extension shows that the lookup ignores case.
  EXPECT_NE(dynamic_cast<TGIFImage*>(TPicture::CreateGraphicForFile("a.GIF").get()), nullptr);
  EXPECT_NE(CF_GIF, 0);
  EXPECT_EQ(GetClipboardFormatName(CF_GIF), "GIF Image");
}

TEST(GifImage, FrontEndSavesA24BitPictureQuantizedAndReadsItBack) {
  const int32_t W = 64, H = 48;
  std::unique_ptr<TBitmap> photo = Photo(W, H);
  // The picture must have more colours than a GIF table can hold, or saving would not need to
  // reduce them and the test would prove nothing.
  ASSERT_GT(DistinctColors(*photo), 256);
  const std::string fn = MakeTempDir() + "/view.gif";
  ASSERT_TRUE(RastFileManager->SaveRasterFile(fn, photo.get()));
  EXPECT_EQ(photo->PixelFormat(), pf24bit);  // the caller's bitmap is left as it was
  TBitmap back;
  ASSERT_TRUE(RastFileManager->LoadRasterFile(fn, &back, true));
  ASSERT_EQ(back.Width(), W);
  ASSERT_EQ(back.Height(), H);
  EXPECT_EQ(back.PixelFormat(), pf8bit);
  EXPECT_LE(DistinctColors(back), 256);
  // Octree colours with Floyd-Steinberg: single pixels stray, the mean and every 4 x 4 block stay close
  // (measured: 4.9 on average, 8 in the worst block).
  double total = 0;
  int32_t worstBlock = 0;
  // The blocks tile the picture exactly because 64 and 48 are multiples of 4; other sizes would
  // read past the edge.
  for (int32_t by = 0; by < H; by += 4)
    for (int32_t bx = 0; bx < W; bx += 4) {
      int32_t sum[2][3] = {};
      for (int32_t y = by; y < by + 4; ++y)
        for (int32_t x = bx; x < bx + 4; ++x) {
          const TColor a = photo->Canvas().Pixels(x, y), b = back.Canvas().Pixels(x, y);
          const int32_t ca[3] = {GetRValue(a), GetGValue(a), GetBValue(a)},
                        cb[3] = {GetRValue(b), GetGValue(b), GetBValue(b)};
          for (int k = 0; k < 3; ++k) {
            sum[0][k] += ca[k];
            sum[1][k] += cb[k];
            // Absolute differences add up here, while the block sums keep their sign. Two pixels
            // off by +16 and -16 add 32 to the total but nothing to their block, which is how
            // dithering is meant to even out.
            total += std::abs(ca[k] - cb[k]);
          }
        }
      for (int k = 0; k < 3; ++k) worstBlock = std::max(worstBlock, std::abs(sum[0][k] - sum[1][k]) / 16);
    }
  EXPECT_LE(total / (W * H * 3), 6.0);
  EXPECT_LE(worstBlock, 10);
}

TEST(GifImage, FrontEndLoadsAnAnimationAsItsFirstFrame) {
  TBitmap bmp;
  ASSERT_TRUE(RastFileManager->LoadRasterFile(kGifDir + "animation/disposal.gif", &bmp, true));
  EXPECT_EQ(bmp.Width(), 12);
  EXPECT_EQ(bmp.Height(), 10);
  EXPECT_EQ(bmp.Canvas().Pixels(11, 9), RGB(220, 225, 100));
  TBitmap kept;
  kept.SetSize(3, 3);
  const std::string bad = MakeTempDir() + "/bad.gif";
  // The length is passed because the data ends in a zero byte. The file stops after the signature
  // and the width, in the middle of the screen header.
  AtomicWriteFile(bad, "GIF89a\x05\x00", 8);
  EXPECT_FALSE(RastFileManager->LoadRasterFile(bad, &kept, false));
  EXPECT_EQ(kept.Width(), 3);
}

// ---- Clipboard ----

TEST(GifImage, ClipboardRoundTripThroughTheMemoryClipboard) {
  TMemoryClipboard clipboard;
  TGIFImage gif;
  gif.LoadFromFile(kGifDir + "im-transparent.gif");
  uint16_t format = 0;
  std::vector<uint8_t> data;
  HPALETTE palette;
  gif.SaveToClipboardFormat(format, data, palette);
  EXPECT_EQ(format, CF_GIF);
  EXPECT_EQ(palette, nullptr);
  clipboard.Open();
  clipboard.Clear();
  clipboard.SetAsHandle(format, data);
  clipboard.Close();
  TGIFImage pasted;
  pasted.AssignFromClipboard(clipboard);
  // AssignFromClipboard must close the clipboard as often as it opens it.
  EXPECT_EQ(clipboard.OpenCount(), 0);
  ASSERT_EQ(pasted.Count(), 1);
  EXPECT_EQ(PixelsOf(*pasted.Frames(0)), PixelsOf(*gif.Frames(0)));
  EXPECT_TRUE(pasted.Frames(0)->Transparent());
}

TEST(GifImage, ClipboardBitmapBecomesAFrame) {
  TMemoryClipboard clipboard;
  std::unique_ptr<TBitmap> bmp = MakeBitmap(
      5, 4, [](int32_t x, int32_t) { return x < 2 ? clRed : clBlue; }, pf8bit);
  // The clipboard holds no GIF data, so the picture has to build its frame from the bitmap.
  clipboard.SetAsHandle(CF_BITMAP, bmp->SaveToBuffer());
  TGIFImage gif;
  gif.AssignFromClipboard(clipboard);
  ASSERT_EQ(gif.Count(), 1);
  EXPECT_EQ(FrameColor(*gif.Frames(0), 4, 3), clBlue);
  clipboard.Clear();
  // With nothing usable on the clipboard the call throws before touching the picture, and the
  // frame from the first paste stays.
  EXPECT_THROW(gif.AssignFromClipboard(clipboard), EConvertError);
  EXPECT_EQ(gif.Count(), 1);
}

TEST(GifImage, ClipboardFormatsAndEmptyPictures) {
  TGIFImage empty;
  // The outputs start with values that are not empty, so the checks show that saving an empty
  // picture resets them.
  uint16_t format = 1;
  std::vector<uint8_t> data{1, 2};
  HPALETTE palette;
  empty.SaveToClipboardFormat(format, data, palette);
  EXPECT_EQ(format, 0);
  EXPECT_TRUE(data.empty());
  EXPECT_THROW(empty.LoadFromClipboardFormat(7, &data, nullptr), GIFException);
  // Names are matched without regard to case, and registering a known one returns the existing
  // number.
  EXPECT_EQ(RegisterClipboardFormat("gif image"), CF_GIF);
  // The default clipboard serves when no data is passed.
  TClipboard& shared = Clipboard();
  TGIFImage gif;
  gif.LoadFromFile(kGifDir + "im-2colour.gif");
  gif.SaveToClipboardFormat(format, data, palette);
  shared.SetAsHandle(format, data);
  TGIFImage pasted;
  pasted.LoadFromClipboardFormat(CF_GIF, nullptr, nullptr);
  EXPECT_EQ(pasted.Count(), 1);
  // The shared clipboard outlives this test, so its contents are removed for the tests that
  // follow.
  shared.Clear();
}

// ---- Drawing ----

TEST(GifImage, OpaqueDrawingFillsUnderATransparentFirstFrame) {
  TGIFImage gif;
  SetGlobalColors(gif, {clRed, clBlue});
  AddFrame(gif, 0, 0, 2, 1, {0, 1}, 0, dmNone, 1);
  gif.SetDrawBackgroundColor(clLime);
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(2, 1);
  // White under the picture tells an untouched pixel from a painted one: the transparent pixel
  // shows white at first, and lime, the draw background, once the picture is drawn opaque. Blue,
  // its table colour, must not appear.
  target.Canvas().Brush = TBrush{clWhite, bsSolid};
  target.Canvas().FillRect(TRect{0, 0, 2, 1});
  gif.Draw(target.Canvas(), TRect{0, 0, 2, 1});
  EXPECT_EQ(target.Canvas().Pixels(0, 0), clRed);
  EXPECT_EQ(target.Canvas().Pixels(1, 0), clWhite);
  gif.SetTransparent(false);
  gif.Draw(target.Canvas(), TRect{0, 0, 2, 1});
  EXPECT_EQ(target.Canvas().Pixels(1, 0), clLime);
  EXPECT_EQ(gif.Bitmap()->Canvas().Pixels(1, 0), clLime);
}

}  // namespace
