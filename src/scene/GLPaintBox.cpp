/*
 * Turns the events a toolkit widget forwards into render, click, drag and repaint callbacks, and
 * keeps the settings a render handler can read back. View changes call Render at once, while
 * colour and background changes only ask for a later repaint through Invalidate. FGLView holds the
 * working view; FEyeView is a copy of its eye and target, and the copy runs the other way only
 * when SetEyeView hands in a new line. Paint stays silent until Loaded has run, but a direct
 * Render does not wait for it.
 */
#include "scene/GLPaintBox.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Rounding.h"
#include "platform/UiServices.h"
#include "scene/OpglCamera.h"
#include "utility/MscUtility.h"

int32_t LoadedViewCount = 0;

namespace {

constexpr int32_t kClickTolerance = 5;  // pixels on each axis
constexpr uint16_t kKeyEscape = 27;
constexpr uint32_t kTimerSwitchWaitMSec = 50;
constexpr char kAuthorText[] = "ReliefViewer scene view";
constexpr char kEmptyPictureMessage[] = "Image not Assigned. This may not be a valid Image File.";

}  // namespace

void TViewLine::SetEyePoint(const T3dPoint& aEye) {
  FEyeX = aEye.X;
  FEyeY = aEye.Y;
  FEyeZ = aEye.Z;
}

void TViewLine::SetViewPoint(const T3dPoint& aView) {
  FViewAtX = aView.X;
  FViewAtY = aView.Y;
  FViewAtZ = aView.Z;
}

TGLPaintBox::TGLPaintBox()
    : FHomeMinMax(std::make_unique<TMinMax3D>()),
      FEyeView(std::make_unique<TViewLine>()),
      FBackgroundPicture(std::make_unique<TBitmap>()),
      FAuthor(kAuthorText),
      FUnitFileName(ModuleName),
      FForegroundColor(clGray),
      FBackgroundColor(clBlack),
      FFontColor(clLime) {}

TGLPaintBox::~TGLPaintBox() {
  // Only a loaded control took a number; one that never was must not push the counter below zero.
  if (!FLoading) --LoadedViewCount;
}

// Call this once per control: each call takes a number from the counter, while the destructor
// gives back only one.
void TGLPaintBox::Loaded() {
  // The view points of earlier sessions are not stored anywhere, so there is nothing to read back.
  FLoading = false;
  FTag = LoadedViewCount++;
  DoResize();
}

void TGLPaintBox::Render() {
  if (OnRender) OnRender(this);
}

void TGLPaintBox::Paint() {
  // These flags hold back only this path; setters, timer ticks and wheel turns still reach
  // OnRender through Render.
  if (FStopPaint || FLoading) return;
  Render();
  if (OnPaint) OnPaint(this);
}

void TGLPaintBox::MouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos);
  Render();
}

void TGLPaintBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
  // Stored after the handler has run, so inside OnMouseDown DownXY() still returns the previous
  // press.
  FDownXY = TPoint{X, Y};
}

void TGLPaintBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TGLPaintBox::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
  FUpXY = TPoint{X, Y};
  // 64-bit differences: client coordinates far apart must not overflow.
  const int64_t dx = std::llabs(static_cast<int64_t>(FUpXY.X) - FDownXY.X);
  const int64_t dy = std::llabs(static_cast<int64_t>(FUpXY.Y) - FDownXY.Y);
  // After a press at (10, 10), a release at (14, 6) differs by 4 on both axes and is a click; a
  // release at (15, 10) differs by 5 on X and is a drag.
  if (dx < kClickTolerance && dy < kClickTolerance) {
    if (OnPointClick) OnPointClick(this, Button, Shift, FUpXY);
  } else if (OnFrameDrag) {
    TRect frame{};
    frame.Left = FDownXY.X;
    frame.Top = FDownXY.Y;
    frame.Right = FUpXY.X;
    frame.Bottom = FUpXY.Y;
    OnFrameDrag(this, Button, Shift, frame);
  }
}

void TGLPaintBox::KeyDown(void* /*Sender*/, uint16_t& Key, TShiftState /*Shift*/) {
  if (Key == kKeyEscape) UiServices().SetCursor(crDefault);
}

void TGLPaintBox::SelfTimerTick() {
  if (FAutoRotateLights) {
    FLightAngle += 2;
    // From 358 the next step gives 360, which wraps to 0, so the angle stays within 0..358.
    if (!(FLightAngle < 360)) FLightAngle = 0;
  }
  Render();
}

void TGLPaintBox::DoZoomIn() {
  // The limit can cut a step short: 4 degrees becomes 1, not -1, and zooming out again then gives
  // 6.
  FGLView.FovDegree = std::max(FGLView.FovDegree - 5, 1.0f);
  Render();
}

void TGLPaintBox::DoZoomOut() {
  FGLView.FovDegree = std::min(FGLView.FovDegree + 5, 120.0f);
  Render();
}

void TGLPaintBox::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
}

TPoint TGLPaintBox::ClientToAbsoluteViewPort(const TPoint& aPoint) const {
  // With Left 20, Top 30 and a form height of 600, the point (5, 10) becomes (25, 560).
  return TPoint{CheckedAdd(aPoint.X, FLeft), CheckedSub(CheckedSub(FFormClientHeight, FTop), aPoint.Y)};
}

TPoint TGLPaintBox::World3DToAbsoluteViewPort(const T3dPoint& aPoint) const {
  TPoint p{0, 0};
  if (OpglCamerer != nullptr) OpglCamerer->WorldToViewPortXY(aPoint.X, aPoint.Y, aPoint.Z, p.X, p.Y);
  return p;
}

TPoint TGLPaintBox::World3DToRelativeViewPort(const T3dPoint& aPoint) const {
  TPoint p{0, 0};
  if (OpglCamerer != nullptr) OpglCamerer->WorldToRelativeViewPortXY(aPoint.X, aPoint.Y, aPoint.Z, p.X, p.Y);
  return p;
}

void TGLPaintBox::UpdateSelfLights(const TGLLights& RefLights) {
  // The shorter length bounds the copy, so a longer reference list cannot write past FLights,
  // whose own length stays unchanged.
  const size_t n = std::min(FLights.size(), RefLights.size());
  std::copy_n(RefLights.begin(), n, FLights.begin());
}

void TGLPaintBox::Invalidate() {
  if (OnInvalidate) OnInvalidate();
}

void TGLPaintBox::SyncEyeView() {
  FEyeView->SetEyePoint(FGLView.EyePoint);
  FEyeView->SetViewPoint(FGLView.ViewPoint);
}

void TGLPaintBox::SyncEyeViewAndRender() {
  SyncEyeView();
  Render();
}

void TGLPaintBox::SetForegroundColor(TColor aValue) {
  FForegroundColor = aValue;
  Invalidate();
}

void TGLPaintBox::SetBackgroundColor(TColor aValue) {
  FBackgroundColor = aValue;
  Invalidate();
}

void TGLPaintBox::SetFontColor(TColor aValue) {
  FFontColor = aValue;
  Invalidate();
}

void TGLPaintBox::SetBackgroundPicture(const TBitmap* aValue) {
  FBackgroundPicture->Assign(aValue);
  // A new picture turns visibility back on even if it had been switched off before.
  FBackgroundPictureVisible = true;
  if (FBackgroundPicture->Empty()) UiServices().ShowMessageCentred(kEmptyPictureMessage);
  Invalidate();
}

void TGLPaintBox::SetBackgroundPictureVisible(bool aValue) {
  FBackgroundPictureVisible = aValue;
  Invalidate();
}

void TGLPaintBox::SetBackgroundPictureStretch(bool aValue) {
  FBackgroundPictureStretch = aValue;
  Invalidate();
}

void TGLPaintBox::SetEyeView(std::unique_ptr<TViewLine> aValue) {
  // Null is ignored because SyncEyeView and EyeView() dereference the pointer without a check.
  if (aValue == nullptr) return;
  FEyeView = std::move(aValue);
  FGLView.EyePoint = FEyeView->EyePoint();
  FGLView.ViewPoint = FEyeView->ViewPoint();
  Render();
}

void TGLPaintBox::SetHomeMinMax(std::unique_ptr<TMinMax3D> aValue) {
  if (aValue != nullptr) FHomeMinMax = std::move(aValue);
}

void TGLPaintBox::SetVolumeR(float aValue) {
  FVolumeR = aValue;
  Render();
}

void TGLPaintBox::SetAutoRotateLights(bool aValue) {
  FAutoRotateLights = aValue;
  // The angle advances only in SelfTimerTick, so rotation needs the timer. Switching rotation off
  // also stops a timer that SetSelfTimerRender had started.
  SetSelfTimerRender(aValue);
}

void TGLPaintBox::SetUseTxtFont(bool aValue) {
  FUseTxtFont = aValue;
  Render();
}

void TGLPaintBox::SetObjectsVisible(TDisplayObjects aValue) {
  FObjectsVisible = aValue;
  Render();
}

void TGLPaintBox::SetViewSide(TViewSide aValue) {
  FGLView.ViewSide = aValue;
  SyncEyeViewAndRender();
}

void TGLPaintBox::SetProjectionMode(TProjectionMode aValue) {
  FGLView.ProjectionMode = aValue;
  SyncEyeViewAndRender();
}

// Out-of-range sizes are clamped, not refused: 5000 is stored as 4096 and -1 as 0.
void TGLPaintBox::SetPBufferWidth(int32_t aValue) { FPBufferWidth = std::clamp(aValue, 0, MaxPBufferSize); }

void TGLPaintBox::SetPBufferHeight(int32_t aValue) { FPBufferHeight = std::clamp(aValue, 0, MaxPBufferSize); }

void TGLPaintBox::SetSelfTimerRender(bool aValue) {
  // Stored before the hook and the wait, so code that runs during either already reads the new
  // state.
  FSelfTimerEnabled = aValue;
  if (OnTimerSwitch) OnTimerSwitch(aValue);
  WaitMSec(kTimerSwitchWaitMSec);
}

void GLPaintBoxStartup() { LoadedViewCount = 0; }

void GLPaintBoxShutdown() {}
