/*
 * Turns mouse input into camera steps. MouseDownView stores where a drag starts; MouseMoveView
 * measures from MouseLastXY, picks a rotate, pan or dolly routine from the held button and keys,
 * and leaves the new position for the next event. The plane pans derive two candidate axes from
 * the view and hand them to Pan, which picks one and a signed step. OpglCamerer and
 * OpglVectorManager must exist before a view is moved.
 */
#include "scene/OpglUtility.h"

#include <cstdlib>

#include "platform/Rounding.h"
#include "scene/OpglCamera.h"
#include "scene/OpglVectorManage.h"

float MouseMoveStep = 5;
float MouseRotateStep = 5;
TPoint MouseLastXY{0, 0};

namespace {

bool IsVertical(int32_t dx, int32_t dy) {
  // Widened to 64 bits first, because the magnitude of the lowest int32_t does not fit in 32 bits.
  return std::abs(static_cast<int64_t>(dy)) > std::abs(static_cast<int64_t>(dx));
}

T3dPoint LineOfSight(const TGLView& View) { return GetVector3d(View.EyePoint, View.ViewPoint); }

T3dPoint SideAxis(const TGLView& View) {
  // Sight cross up points to the viewer's right: looking along (0, 0, -1) with up (0, 1, 0) gives
  // (1, 0, 0). Swapping the operands would reverse horizontal pans.
  return OpglVectorManager->VectorsCrossProduct(LineOfSight(View), View.UpVector);
}

// A pan step: forward/up for an upward drag, right for a rightward one.
float PanStep(int32_t delta, bool forwardWhenNegative) {
  const float p = MouseMoveStep / 5;
  if (forwardWhenNegative) return delta < 0 ? p : -p;
  return delta > 0 ? p : -p;
}

// Pans along `vertical` for a vertical drag and along `horizontal` otherwise.
void Pan(int32_t dx, int32_t dy, const T3dPoint& vertical, const T3dPoint& horizontal, TGLView& View) {
  if (dx == 0 && dy == 0) return;
  if (IsVertical(dx, dy))
    OpglCamerer->MoveAlong(View, vertical, PanStep(dy, true));
  else
    OpglCamerer->MoveAlong(View, horizontal, PanStep(dx, false));
}

}  // namespace

void MouseDownView(int32_t X, int32_t Y) { MouseLastXY = TPoint{X, Y}; }

bool MouseMoveView(TShiftState Shift, int32_t X, int32_t Y, TGLView& View) {
  // The destructor stores the position on the way out, also when CheckedSub raises, so a failed
  // event leaves no stale start point for the next one.
  struct TRecordLast {
    int32_t X, Y;
    ~TRecordLast() { MouseLastXY = TPoint{X, Y}; }
  } recordLast{X, Y};
  int32_t dx = CheckedSub(X, MouseLastXY.X);
  int32_t dy = CheckedSub(Y, MouseLastXY.Y);
  if (Shift.Contains(ssLeft)) {
    // Zeroing one difference locks the orbit to a single axis: Shift keeps the vertical turn, Ctrl
    // the horizontal one. If nothing remains, MouseRotateView does nothing.
    if (Shift.Contains(ssShift))
      dx = 0;
    else if (Shift.Contains(ssCtrl))
      dy = 0;
    MouseRotateView(dx, dy, View);
    return true;
  }
  if (Shift.Contains(ssRight)) {
    if (Shift.Contains(ssShift))
      MousePanY(dy, View);
    else if (Shift.Contains(ssAlt))
      MousePanXY(dx, dy, View);
    else if (Shift.Contains(ssCtrl))
      MousePanYZ(dx, dy, View);
    else
      MousePanXZ(dx, dy, View);
    return true;
  }
  if (Shift.Contains(ssMiddle)) {
    MouseDollyView(dx, dy, View);
    return true;
  }
  return false;
}

void MouseWheelView(int32_t WheelDelta, TGLView& View) {
  if (WheelDelta > 0)
    OpglCamerer->MoveIn(View, MouseMoveStep);
  else
    OpglCamerer->MoveOut(View, MouseMoveStep);
}

void MouseRotateView(int32_t dx, int32_t dy, TGLView& View) {
  if (dx == 0 && dy == 0) return;
  if (IsVertical(dx, dy))
    OpglCamerer->RotateAlongSideNormal(View, dy < 0 ? MouseRotateStep : -MouseRotateStep);
  else
    OpglCamerer->RotateAlongY(View, dx > 0 ? -MouseRotateStep : MouseRotateStep);
}

void MousePanXZ(int32_t dx, int32_t dy, TGLView& View) {
  T3dPoint d = LineOfSight(View), s = SideAxis(View);
  // Without Y both axes are horizontal, so the pan keeps its height however the view is tilted.
  d.Y = 0;
  s.Y = 0;
  Pan(dx, dy, d, s, View);
}

void MousePanXY(int32_t dx, int32_t dy, TGLView& View) {
  T3dPoint up = View.UpVector, s = SideAxis(View);
  up.Z = 0;
  s.Z = 0;
  Pan(dx, dy, up, s, View);
}

void MousePanYZ(int32_t dx, int32_t dy, TGLView& View) {
  T3dPoint up = View.UpVector, d = LineOfSight(View);
  up.X = 0;
  d.X = 0;
  Pan(dx, dy, up, d, View);
}

void MousePanY(int32_t dy, TGLView& View) {
  if (dy == 0) return;
  // Uses the world's Y axis, not the view's up vector.
  OpglCamerer->MoveAlong(View, Make3dPoint(0, 1, 0), PanStep(dy, true));
}

void MouseDollyView(int32_t dx, int32_t dy, TGLView& View) {
  if (dx == 0 && dy == 0) return;
  if (dy < 0)
    OpglCamerer->MoveIn(View, MouseMoveStep);
  else
    OpglCamerer->MoveOut(View, MouseMoveStep);
}

void OpglUtilityStartup() {
  MouseMoveStep = 5;
  MouseRotateStep = 5;
  MouseLastXY = TPoint{0, 0};
}

void OpglUtilityShutdown() {}
