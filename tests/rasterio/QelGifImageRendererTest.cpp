// The animation renderer: frame delays and speed, loop limits, restarts, and the disposal methods of
// an animation made by ImageMagick, rendered frame by frame against its own -coalesce of it.
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "rasterio/QelGifImageTestSupport.h"

namespace {

using namespace giftest;

const TRect kScreen{0, 0, 12, 10};

TGIFRenderer* RendererOf(TGIFImage& Gif) { return dynamic_cast<TGIFRenderer*>(Gif.Renderer()); }

// A picture of Frames 2 x 2 frames with the given delays and, when Loops >= 0, a looping extension.
void MakeAnimation(TGIFImage& Gif, int32_t Frames, int32_t Delay, int32_t Loops) {
  SetGlobalColors(Gif, {clRed, clBlue});
  for (int32_t i = 0; i < Frames; ++i) AddFrame(Gif, 0, 0, 2, 2, std::vector<uint8_t>(4, uint8_t(i % 2)), Delay);
  if (Loops >= 0) (new TGIFAppExtNSLoop(Gif.Frames(0)))->SetLoops(uint16_t(Loops));
  Gif.SetAnimate(true);
}

// The clock stands still for the test: a frame's delay is the timer's whole interval.
class GifRendererTest : public testing::Test {
 protected:
  GifRendererTest() { FSavedClock = SetClock(&Clock); }
  ~GifRendererTest() override { SetClock(FSavedClock); }
  TFakeClock Clock;
  TFakeTimers Timers;
  TBitmap Target;

  void DrawOn(TGIFImage& Gif, const TRect& R = kScreen) {
    if (Target.Width() == 0) {
      Target.SetPixelFormat(pf24bit);
      Target.SetSize(12, 10);
    }
    Gif.Draw(Target.Canvas(), R);
  }

 private:
  TClock* FSavedClock;
};

// ---- Delays ----

struct TDelayCase {
  const char* Name;
  int32_t DelayUnits, Speed, Milliseconds;
};

class GifFrameDelay : public GifRendererTest, public testing::WithParamInterface<TDelayCase> {};

TEST_P(GifFrameDelay, TimerWaitsTheFramesDelay) {
  const TDelayCase& c = GetParam();
  TGIFImage gif;
  MakeAnimation(gif, 2, c.DelayUnits, 0);
  gif.SetAnimationSpeed(c.Speed);
  DrawOn(gif);
  ASSERT_TRUE(Timers.Armed());
  EXPECT_EQ(RendererOf(gif)->FrameDelay(), c.Milliseconds);
  EXPECT_EQ(Timers.Current()->Interval(), uint32_t(c.Milliseconds));
}

INSTANTIATE_TEST_SUITE_P(Delays, GifFrameDelay,
                         testing::Values(TDelayCase{"ZeroPlaysAsTenUnits", 0, 100, 120},
                                         TDelayCase{"OneIsRaisedToThreeUnits", 1, 100, 36},
                                         TDelayCase{"TwelveMillisecondsAUnit", 25, 100, 300},
                                         TDelayCase{"Speed200Halves", 0, 200, 60},
                                         TDelayCase{"Speed50Doubles", 25, 50, 600},
                                         TDelayCase{"LongDelayLoweredTo1000Units", 5000, 100, 12000},
                                         TDelayCase{"SpeedZeroHoldsTwelveSeconds", 10, 0, 12000}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(GifRendererTest, DrawingTimeIsTakenFromTheDelay) {
  TGIFImage gif;
  MakeAnimation(gif, 2, 10, 0);
  // The clock moves while the frame is composed: the timer waits only for the rest.
  gif.OnProgress = [this](TGraphic*, TProgressStage Stage, uint8_t, bool, const TRect&, const std::string& Msg) {
    if (Msg == "Rendering" && Stage == psEnding) Clock.Advance(50);
  };
  DrawOn(gif);
  ASSERT_TRUE(Timers.Armed());
  EXPECT_EQ(Timers.Current()->Interval(), 70u);
}

// ---- Loops ----

struct TLoopCase {
  const char* Name;
  int32_t Loops;           // -1: no looping extension
  int32_t TicksUntilHalt;  // -1: never halts
};

class GifLoops : public GifRendererTest, public testing::WithParamInterface<TLoopCase> {};

TEST_P(GifLoops, HaltsAfterTheLoopCount) {
  const TLoopCase& c = GetParam();
  TGIFImage gif;
  MakeAnimation(gif, 2, 10, c.Loops);
  DrawOn(gif);
  int32_t ticks = 0;
  while (ticks < 50 && Timers.Tick()) {
    ++ticks;
    DrawOn(gif);
  }
  if (c.TicksUntilHalt < 0) {
    EXPECT_EQ(ticks, 50);
    EXPECT_TRUE(Timers.Armed());
  } else {
    EXPECT_EQ(ticks, c.TicksUntilHalt);
    // Halted: the animation stands on its last frame, the timer kept but disarmed.
    EXPECT_TRUE(RendererOf(gif)->Animating());
    EXPECT_EQ(RendererOf(gif)->FrameIndex(), 1);
    ASSERT_NE(Timers.Current(), nullptr);
    EXPECT_FALSE(Timers.Current()->Enabled());
  }
}

INSTANTIATE_TEST_SUITE_P(Loops, GifLoops,
                         testing::Values(TLoopCase{"NoLoopExtensionPlaysOnce", -1, 2},
                                         TLoopCase{"ThreeLoopsPlayThreePasses", 3, 6},
                                         TLoopCase{"ZeroLoopsPlaysForEver", 0, -1}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(GifRendererTest, AnotherRectangleStartsOverAtTheFirstFrame) {
  TGIFImage gif;
  MakeAnimation(gif, 3, 10, 0);
  DrawOn(gif);
  ASSERT_TRUE(Timers.Tick());
  DrawOn(gif);
  ASSERT_EQ(RendererOf(gif)->FrameIndex(), 1);
  DrawOn(gif, TRect{0, 0, 6, 5});
  EXPECT_EQ(RendererOf(gif)->FrameIndex(), 0);
}

TEST_F(GifRendererTest, FramesOfExtensionsOnlyEndTheSequenceAfterOnePass) {
  TGIFImage gif;
  SetGlobalColors(gif, {clRed, clBlue});
  for (int i = 0; i < 3; ++i) new TGIFCommentExtension(new TGIFFrame(&gif));
  (new TGIFAppExtNSLoop(gif.Frames(0)))->SetLoops(0);
  gif.SetAnimate(true);
  DrawOn(gif);
  EXPECT_TRUE(RendererOf(gif)->Frame()->Empty());
  EXPECT_TRUE(Timers.Tick());
  DrawOn(gif);
}

TEST_F(GifRendererTest, DefaultTimerTicksFromTheInstalledClock) {
  const TGIFTimerFactory fakes = SetGIFTimerFactory(nullptr);
  TGIFImage gif;
  MakeAnimation(gif, 2, 10, 0);
  gif.OnChange = [&](const void*) { DrawOn(gif); };
  DrawOn(gif);
  Clock.Advance(119);
  DispatchGIFTimers();
  EXPECT_EQ(RendererOf(gif)->FrameIndex(), 0);
  Clock.Advance(1);
  DispatchGIFTimers();
  EXPECT_EQ(RendererOf(gif)->FrameIndex(), 1);
  // The tick's repaint armed the timer for the next 120 ms.
  Clock.Advance(120);
  DispatchGIFTimers();
  EXPECT_EQ(RendererOf(gif)->FrameIndex(), 0);
  gif.OnChange = nullptr;
  SetGIFTimerFactory(fakes);
}

TEST_F(GifRendererTest, ChangingThePictureStopsTheAnimation) {
  TGIFImage gif;
  MakeAnimation(gif, 2, 10, 0);
  DrawOn(gif);
  ASSERT_NE(gif.Renderer(), nullptr);
  gif.SetTransparent(false);
  EXPECT_EQ(gif.Renderer(), nullptr);
  EXPECT_TRUE(Timers.Live.empty());
}

// ---- Disposal ----

// ImageMagick's animation/disposal.gif: none, none (a copy but for a block), background, previous,
// none (transparent corner), previous (transparent centre), background; delays 10, 15, 20, 0, 1, 5,
// 7. Rendered as it came, and as our Optimize writes it, every frame is the screen ImageMagick's
// -coalesce shows.
class GifDisposal : public GifRendererTest, public testing::WithParamInterface<bool> {};

TEST_P(GifDisposal, FramesMatchImageMagicksCoalescedScreens) {
  const std::vector<TPam> expected = LoadPams(kGifDir + "animation/disposal.pam");
  ASSERT_EQ(expected.size(), 7u);
  TGIFImage gif;
  gif.LoadFromFile(kGifDir + "animation/disposal.gif");
  if (GetParam()) {
    gif.Optimize({ooCrop, ooMerge, ooCleanup, ooColorMap});
    const std::vector<uint8_t> bytes = gif.SaveToBuffer();
    gif.LoadFromBuffer(bytes.data(), bytes.size());
  }
  ASSERT_EQ(gif.Count(), 7);
  gif.SetAnimate(true);
  // Where ImageMagick shows nothing (alpha 0), the picture shows what lay under it.
  const TColor under = RGB(1, 2, 3);
  Target.SetPixelFormat(pf24bit);
  Target.SetSize(12, 10);
  Target.Canvas().Brush = TBrush{under, bsSolid};
  Target.Canvas().FillRect(kScreen);
  const int32_t delays[7] = {120, 180, 240, 120, 36, 60, 84};
  DrawOn(gif);
  for (int32_t i = 0; i < 7; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(RendererOf(gif)->FrameIndex(), i);
    EXPECT_EQ(RendererOf(gif)->FrameDelay(), delays[i]);
    int32_t wrong = 0;
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 12; ++x) {
        const uint8_t* p = expected[size_t(i)].Pixel(x, y);
        const TColor want = p[3] == 0 ? under : RGB(p[0], p[1], p[2]);
        const TColor got = Target.Canvas().Pixels(x, y);
        if (got != want && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " is " << got << " not " << want;
      }
    EXPECT_EQ(wrong, 0);
    ASSERT_TRUE(Timers.Tick());
    DrawOn(gif);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, GifDisposal, testing::Values(false, true),
                         [](const auto& Info) { return std::string(Info.param ? "Optimized" : "AsMade"); });

}  // namespace
