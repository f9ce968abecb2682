// The animation timer and the renderers: frame sequencing with loop limits (TCustomGIFRenderer) and
// composition with the GIF89a disposal methods in a buffer of the target's size (TGIFRenderer).
#include <algorithm>

#include "platform/Clock.h"
#include "raster/RastManage.h"
#include "rasterio/QelGifImageGraphic.h"

// ---- Animation timer ----

namespace {

class TDispatchedTimer;

// The registry of default timers, built on first use. It holds plain pointers: each timer enters
// itself on construction and leaves on destruction.
std::vector<TDispatchedTimer*>& LiveTimers() {
  static std::vector<TDispatchedTimer*> timers;
  return timers;
}

// The default timer: due once its interval has passed on the installed clock since it was enabled
// (or last ticked); DispatchGIFTimers delivers the tick.
class TDispatchedTimer : public TGIFTimer {
 public:
  TDispatchedTimer() { LiveTimers().push_back(this); }
  ~TDispatchedTimer() override { std::erase(LiveTimers(), this); }
  void SetInterval(uint32_t aMilliseconds) override {
    FInterval = aMilliseconds;
    // A new interval restarts the wait, even for a timer that is already running.
    FStart = GetTickCount();
  }
  uint32_t Interval() const override { return FInterval; }
  void SetEnabled(bool aValue) override {
    // Only the change from disabled to enabled starts the wait; enabling a running timer again
    // does not delay its tick.
    if (aValue && !FEnabled) FStart = GetTickCount();
    FEnabled = aValue;
  }
  bool Enabled() const override { return FEnabled; }
  // Tick counts wrap at 32 bits: the difference still measures the time passed.
  bool Due(uint32_t aNow) const { return FEnabled && aNow - FStart >= FInterval; }
  void Restart(uint32_t aNow) { FStart = aNow; }

 private:
  uint32_t FInterval = 1000;
  uint32_t FStart = 0;
  bool FEnabled = false;
};

TGIFTimerFactory& InstalledTimerFactory() {
  static TGIFTimerFactory factory;
  return factory;
}

}  // namespace

// Handing back the previous factory lets the caller restore it later. An empty factory brings back
// the default timer.
TGIFTimerFactory SetGIFTimerFactory(TGIFTimerFactory aFactory) {
  TGIFTimerFactory previous = std::move(InstalledTimerFactory());
  InstalledTimerFactory() = std::move(aFactory);
  return previous;
}

std::unique_ptr<TGIFTimer> CreateGIFTimer() {
  if (const TGIFTimerFactory& factory = InstalledTimerFactory()) return factory();
  return std::make_unique<TDispatchedTimer>();
}

void DispatchGIFTimers() {
  const uint32_t now = GetTickCount();
  // Due timers are collected first and fired afterwards, because a tick may create or destroy
  // timers and so change the registry during the walk. A timer ticks at most once per call: 350 ms
  // late on a 100 ms interval still gives one tick.
  std::vector<TDispatchedTimer*> due;
  for (TDispatchedTimer* t : LiveTimers())
    if (t->Due(now)) due.push_back(t);
  for (TDispatchedTimer* t : due) {
    // An earlier tick may have freed or disabled this timer.
    const auto& live = LiveTimers();
    if (std::find(live.begin(), live.end(), t) == live.end() || !t->Due(now)) continue;
    // The restart precedes the tick, so that an interval set by the handler wins and the timer is
    // not touched after it may be gone.
    t->Restart(now);
    // A copy: the tick may free the timer and with it its handler.
    const std::function<void()> tick = t->OnTimer;
    if (tick) tick();
  }
}

// ---- TCustomGIFRenderer ----

TCustomGIFRenderer::TCustomGIFRenderer(TGIFImage* AImage) : FImage(AImage) {
  // The speed is a percentage; 100 keeps the delays of the picture.
  FSpeed = 100;
  MarkChanged();
}

void TCustomGIFRenderer::SetAnimate(bool Value) { ChangeSetting(FAnimate, Value); }
void TCustomGIFRenderer::SetBackgroundColor(TColor Value) { ChangeSetting(FBackgroundColor, Value); }
void TCustomGIFRenderer::SetSpeed(int32_t Value) { ChangeSetting(FSpeed, Value); }
void TCustomGIFRenderer::SetTransparent(bool Value) { ChangeSetting(FTransparent, Value); }

void TCustomGIFRenderer::SetFrameIndex(int32_t Value) {
  if (Value == FFrameIndex) return;
  SetFrame(Value);
  MarkChanged();
}

// FFrame and FFrameIndex change together here. Index -1 stands for no frame, the state before the
// first one.
void TCustomGIFRenderer::SetFrame(int32_t Index) {
  if (Index == FFrameIndex) return;
  FFrame = Index == -1 ? nullptr : FImage->Frames(Index);
  FFrameIndex = Index;
}

// The rewind is put off until ApplyChanges, so several changed settings cost a single Reset.
void TCustomGIFRenderer::MarkChanged() {
  StopAnimation();
  FChanged = true;
}

void TCustomGIFRenderer::ApplyChanges() {
  if (!FChanged) return;
  FChanged = false;
  Reset();
}

void TCustomGIFRenderer::Reset() {
  StopAnimation();
  FLoopCount = 0;
  // Starting from -1 makes the following NextFrame land on frame 0, or on the first frame after it
  // that is not empty.
  SetFrame(-1);
  NextFrame();
  FChanged = false;
}

void TCustomGIFRenderer::NextFrame() {
  // DoNextFrame can count on at least one frame, because an empty picture ends here.
  if (FImage->Count() == 0)
    SetFrame(-1);
  else
    DoNextFrame();
}

void TCustomGIFRenderer::DoNextFrame() {
  const int32_t start = FFrameIndex;
  TGIFFrame* startFrame = FFrame;
  const int32_t n = FImage->Count();
  // Empty frames (extensions only) are passed over; one pass over all frames at most, so a picture
  // of nothing but empty frames cannot loop for ever.
  for (int32_t steps = 0; steps < n; ++steps) {
    if (FFrameIndex < n - 1) {
      SetFrame(FFrameIndex + 1);
    } else {
      // The step past the last frame completes a loop. With FLoopMax 1 the count reaches the limit
      // at the first end, and the last frame stays; 0 means no limit.
      ++FLoopCount;
      if (FLoopMax != 0 && FLoopCount >= FLoopMax) {
        HaltAnimation();
        // If the pass ran into empty frames at the end, the frame shown at the start comes back:
        // with frame 0 filled and frame 1 empty, it returns to 0.
        if (FFrame && FFrame->Empty() && startFrame && !startFrame->Empty()) SetFrame(start);
        return;
      }
      SetFrame(0);
      DoLoop();
    }
    if (!FFrame->Empty() || FFrameIndex == start) return;
  }
}

void TCustomGIFRenderer::Setup() {
  FBackgroundColor = FImage->EffectiveBackgroundColor();
  // One pass is the default, which TGIFRenderer::Setup replaces when it finds a looping extension.
  FLoopMax = 1;
  MarkChanged();
}

void TCustomGIFRenderer::Draw(TCanvas& ACanvas, const TRect& Rect) {
  // A new canvas or rectangle starts the picture over. Both are stored before Setup, which in
  // TGIFRenderer sizes the buffer by the rectangle and copies from the canvas.
  if (&ACanvas != FCanvas || !(Rect == FDestRect)) {
    Reset();
    FCanvas = &ACanvas;
    FDestRect = Rect;
    Setup();
  }
  if (TBitmap* bitmap = GetBitmap()) ACanvas.StretchDraw(Rect, bitmap);
}

// ---- TGIFRenderer ----

TGIFRenderer::TGIFRenderer(TGIFImage* AImage) : TCustomGIFRenderer(AImage), FBuffer(std::make_unique<TBitmap>()) {}

TGIFRenderer::~TGIFRenderer() { FreeBuffers(); }

void TGIFRenderer::FreeBuffers() {
  // The timer's handler holds a pointer to this renderer, so the timer has to go before the
  // renderer does.
  StopAnimation();
  FBackground.reset();
  FPreviousBuffer.reset();
}

TBitmap* TGIFRenderer::GetBitmap() {
  Render();
  return FBuffer.get();
}

void TGIFRenderer::Draw(TCanvas& ACanvas, const TRect& Rect) {
  const uint32_t start = GetTickCount();
  TCustomGIFRenderer::Draw(ACanvas, Rect);
  if (!FAnimate || FImage->Count() == 0) return;
  if (!FAnimating) StartAnimation();
  if (FAnimating && FNeedTimer) {
    // The time spent drawing counts towards the delay: with a delay of 100 ms and 30 ms of drawing
    // the timer waits 70 ms, and at least 1 ms in any case.
    const uint32_t elapsed = GetTickCount() - start;
    StartTimer(int32_t(std::max<int64_t>(int64_t(FFrameDelay) - elapsed, 1)));
  }
}

void TGIFRenderer::StartAnimation() {
  if (FAnimating) return;
  TCustomGIFRenderer::StartAnimation();
  FAnimationTimer = CreateGIFTimer();
  FAnimationTimer->SetEnabled(false);
  FAnimationTimer->OnTimer = [this] { AnimationTimerTick(); };
  // The timer stays disabled until Draw has shown the frame and starts it. FNeedTimer asks for
  // that once, so extra repaints do not restart a running wait.
  FNeedTimer = true;
}

void TGIFRenderer::StopAnimation() {
  if (!FAnimating) return;
  // PauseTimer acts only while FAnimating is set, so it runs before the base class ends the
  // animation.
  PauseTimer();
  FAnimationTimer.reset();
  TCustomGIFRenderer::StopAnimation();
}

void TGIFRenderer::HaltAnimation() { PauseTimer(); }

void TGIFRenderer::StartTimer(int32_t Interval) {
  if (!FAnimating || !FAnimationTimer) return;
  FAnimationTimer->SetInterval(uint32_t(std::max(Interval, 0)));
  FAnimationTimer->SetEnabled(true);
  FNeedTimer = false;
}

void TGIFRenderer::PauseTimer() {
  if (FAnimating && FAnimationTimer) FAnimationTimer->SetEnabled(false);
  FNeedTimer = false;
}

void TGIFRenderer::AnimationTimerTick() {
  PauseTimer();
  // This is set before NextFrame because HaltAnimation clears it at the last loop; set afterwards,
  // it would start the timer again.
  FNeedTimer = true;
  NextFrame();
  // The owner repaints, which draws the new frame; nothing of this renderer is touched afterwards.
  FImage->Changed(this);
}

void TGIFRenderer::Reset() {
  TCustomGIFRenderer::Reset();
  // The base Reset has already stepped to the first frame and carried over the old disposal.
  // Clearing it here keeps the new run from disposing of a frame of the old one.
  FPrevDisposal = dmNoDisposal;
}

void TGIFRenderer::DoLoop() {
  // Runs inside the base DoNextFrame, after the old disposal was saved, and so overrides it for
  // the step back to frame 0.
  if (ClearOnLoop) FPrevDisposal = dmBackground;
}

void TGIFRenderer::DoNextFrame() {
  // Disposal and frame are saved before the base class moves on, since Render needs them to remove
  // the old frame.
  FPrevDisposal = FDisposal;
  FPrevFrame = FFrame;
  TCustomGIFRenderer::DoNextFrame();
  FNeedRender = true;
  int32_t delay = DefaultFrameDelay;
  FDisposal = dmNoDisposal;
  if (TGIFGraphicControlExtension* gce = FFrame ? FFrame->GraphicControlExtension() : nullptr) {
    FDisposal = gce->Disposal();
    if (gce->Delay() != 0) delay = gce->Delay();
  }
  delay = std::min(std::max(delay, MinimumFrameDelay), MaximumFrameDelay);
  // A speed of 200 halves the delay and 50 doubles it. Zero or less gives the longest delay
  // instead of dividing by it.
  FFrameDelay = FSpeed > 0 ? MulDiv(delay * FrameDelayUnit, 100, FSpeed) : MaximumFrameDelay * FrameDelayUnit;
}

void TGIFRenderer::CopyFromTarget(TBitmap& Dest) {
  Dest.SetSize(FBuffer->Width(), FBuffer->Height());
  Dest.Canvas().CopyMode = cmSrcCopy;
  Dest.Canvas().CopyRect(TRect{0, 0, Dest.Width(), Dest.Height()}, *FCanvas, FDestRect);
}

void TGIFRenderer::Setup() {
  // The base Setup comes first: it sets the background colour used below and the loop limit of 1
  // that the search may replace.
  TCustomGIFRenderer::Setup();
  FBuffer->SetSize(FDestRect.Right - FDestRect.Left, FDestRect.Bottom - FDestRect.Top);
  FBuffer->Canvas().CopyMode = cmSrcCopy;
  // The first looping extension sets the limit: without one the picture plays once.
  for (int32_t i = 0, found = 0; i < FImage->Count() && !found; ++i) {
    TGIFExtensionList& extensions = FImage->Frames(i)->Extensions();
    for (int32_t k = 0; k < extensions.Count() && !found; ++k)
      if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(extensions.GetExtension(k))) {
        SetLoopMax(loop->Loops());
        found = 1;
      }
  }
  const bool underlay = FTransparent && FImage->IsTransparent();
  auto fillWithBackground = [this](TBitmap& Bitmap) {
    Bitmap.Canvas().Brush = TBrush{FBackgroundColor, bsSolid};
    Bitmap.Canvas().FillRect(Bitmap.Canvas().ClipRect());
  };
  // The saved copies are made only if some frame's disposal, or ClearOnLoop, calls for them.
  if (FAnimate) {
    bool background = ClearOnLoop, previous = false;
    for (int32_t i = 0; i < FImage->Count(); ++i)
      if (TGIFGraphicControlExtension* gce = FImage->Frames(i)->GraphicControlExtension()) {
        background |= gce->Disposal() == dmBackground;
        previous |= gce->Disposal() == dmPrevious;
      }
    if (background && FTransparent) {
      FBackground = std::make_unique<TBitmap>();
      FBackground->SetSize(FBuffer->Width(), FBuffer->Height());
      if (underlay)
        CopyFromTarget(*FBackground);
      else
        fillWithBackground(*FBackground);
    } else {
      FBackground.reset();
    }
    if (previous) {
      FPreviousBuffer = std::make_unique<TBitmap>();
      CopyFromTarget(*FPreviousBuffer);
    } else {
      FPreviousBuffer.reset();
    }
  }
  if (underlay)
    CopyFromTarget(*FBuffer);
  else
    fillWithBackground(*FBuffer);
}

void TGIFRenderer::RestoreBackground() {
  if (!FPrevFrame) return;
  TCanvas& canvas = FBuffer->Canvas();
  // Only the area of the previous frame, scaled to the buffer, is restored; the rest of the
  // picture stays.
  const TRect r = FPrevFrame->ScaleRect(canvas.ClipRect());
  if (FTransparent && FImage->IsTransparent() && FBackground) {
    canvas.CopyRect(r, FBackground->Canvas(), r);
  } else {
    canvas.Brush = TBrush{FBackgroundColor, bsSolid};
    canvas.FillRect(r);
  }
}

void TGIFRenderer::Render() {
  ApplyChanges();
  // A repaint without a new frame reuses the buffer, so a frame is composed just once.
  if (!FNeedRender || !FFrame) return;
  TCanvas& canvas = FBuffer->Canvas();
  // The previous frame goes first; only then is the state to return to after this frame taken, so
  // that it holds what the previous frame's disposal left.
  switch (FPrevDisposal) {
    case dmBackground: RestoreBackground(); break;
    case dmPrevious:
      if (FPreviousBuffer) canvas.Draw(0, 0, FPreviousBuffer.get());
      break;
    default: break;
  }
  // In a run of dmPrevious frames the saved state is taken once, before the first, and serves them
  // all.
  if (FDisposal == dmPrevious && FPrevDisposal != dmPrevious) {
    if (!FPreviousBuffer) FPreviousBuffer = std::make_unique<TBitmap>();
    FPreviousBuffer->Assign(FBuffer.get());
  }
  FFrame->Draw(canvas, canvas.ClipRect(), true, false);
  FNeedRender = false;
}
