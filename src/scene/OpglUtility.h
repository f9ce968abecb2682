#pragma once
// Mouse navigation: drags and wheel turns on a view become camera moves. Every drag event moves or
// turns by one fixed step whatever its pixel length; only its dominant direction (a tie counts as
// horizontal) and its sign count. The left button orbits the eye about the target, the right button
// pans eye and target in a plane chosen by the keys, the middle button and the wheel dolly the eye.
// Positions are client pixels with y growing downward.
#include <cstdint>

#include "platform/ShiftState.h"
#include "platform/Types.h"
#include "scene/OpglTypeDefine.h"

// Distance step in scene units: pans take a fifth of it, in and out moves all of it.
extern float MouseMoveStep;
// Angle step in degrees.
extern float MouseRotateStep;
// The position the next drag event is measured from; shared by every view.
extern TPoint MouseLastXY;

void MouseDownView(int32_t X, int32_t Y);
// One drag step by the first held button (left, right, middle) and the keys; True when a button was
// held. MouseLastXY becomes (X, Y) in every case. EIntOverflow when a difference overflows.
bool MouseMoveView(TShiftState Shift, int32_t X, int32_t Y, TGLView& View);
// WheelDelta > 0 moves the eye in by MouseMoveStep, otherwise out.
void MouseWheelView(int32_t WheelDelta, TGLView& View);

void MouseRotateView(int32_t dx, int32_t dy, TGLView& View);
void MousePanXZ(int32_t dx, int32_t dy, TGLView& View);
void MousePanXY(int32_t dx, int32_t dy, TGLView& View);
void MousePanYZ(int32_t dx, int32_t dy, TGLView& View);
void MousePanY(int32_t dy, TGLView& View);
void MouseDollyView(int32_t dx, int32_t dy, TGLView& View);

// Module start-up and shutdown (registered in SceneModules.cpp): the steps and the last position get
// their start values.
void OpglUtilityStartup();
void OpglUtilityShutdown();
