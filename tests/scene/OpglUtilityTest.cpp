/*
 * Checks that mouse drags and wheel turns change a view by fixed camera steps, however far the
 * mouse went. Each row of the drag table sets the start position with MouseDownView, sends one
 * MouseMoveView and compares the view with a copy on which the matching camera call was made
 * directly. The last position lives in the global MouseLastXY, so a test that drags has to press
 * first, or it would measure from wherever an earlier test stopped. The plain tests cover moves
 * without a button, the wheel and a coordinate difference that overflows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "platform/Errors.h"
#include "scene/OpglCamera.h"
#include "scene/OpglUtility.h"
#include "scene/OpglVectorManage.h"

namespace {

// An oblique view: every pan plane and turn gives a different result.
TGLView StartView() {
  TGLView v{};
  v.ProjectionMode = pmPerspective;
  v.EyePoint = Make3dPoint(4, 6, 12);
  v.ViewPoint = Make3dPoint(1, 2, 3);
  v.UpVector = Make3dPoint(0, 1, 0);
  // The (0, 1, 0) above is not perpendicular to the line between eye and target, which differ by 4
  // in Y, so the up vector is recomputed before a test uses the view.
  OpglCamerer->ReCaculateUpVector(v);
  return v;
}

T3dPoint Sight(const TGLView& v) { return GetVector3d(v.EyePoint, v.ViewPoint); }
// The operand order sets the sign: with the up vector first, the sideways pans would be expected
// in the opposite direction.
T3dPoint Side(const TGLView& v) { return OpglVectorManager->VectorsCrossProduct(Sight(v), v.UpVector); }
T3dPoint Zeroed(T3dPoint p, int axis) {
  // Dropping one component keeps a pan inside a plane: axis 1 leaves XZ, 2 leaves XY and 0 leaves
  // YZ.
  p.Values[axis] = 0;
  return p;
}

void ExpectSameView(const TGLView& a, const TGLView& b) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(a.EyePoint.Values[i], b.EyePoint.Values[i], 1e-4f) << "eye " << i;
    EXPECT_NEAR(a.ViewPoint.Values[i], b.ViewPoint.Values[i], 1e-4f) << "target " << i;
    EXPECT_NEAR(a.UpVector.Values[i], b.UpVector.Values[i], 1e-4f) << "up " << i;
  }
}

struct TDragCase {
  const char* Name;
  TShiftState Shift;
  int32_t DX, DY;
  // The camera call the drag must amount to, applied to a copy of the start view.
  std::function<void(TGLView&)> Expected;
};
// Test names show the row name, not the bytes.
void PrintTo(const TDragCase& c, std::ostream* os) { *os << c.Name; }

class OpglUtilityDrag : public testing::TestWithParam<TDragCase> {};

TEST_P(OpglUtilityDrag, OneDragEventIsOneFixedCameraStep) {
  const TDragCase& c = GetParam();
  TGLView view = StartView();
  TGLView expected = view;
  c.Expected(expected);
  MouseDownView(100, 200);
  EXPECT_TRUE(MouseMoveView(c.Shift, 100 + c.DX, 200 + c.DY, view));
  ExpectSameView(view, expected);
  EXPECT_EQ(MouseLastXY, Point(100 + c.DX, 200 + c.DY));
}

TOpglCamerer& Cam() { return *OpglCamerer; }

// The larger of |DX| and |DY| decides the direction: with the left button (3, -10) is vertical and
// (12, -10) horizontal, and for the right button the tie (4, 4) is horizontal. Shift and Ctrl
// override this for the left button, so the same two movements then give the other turn. A held
// button that has not moved still makes MouseMoveView return true, but the view stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Drags, OpglUtilityDrag,
    testing::Values(
        TDragCase{"LeftUpTurnsOverTheTarget", {ssLeft}, 3, -10, [](TGLView& v) { Cam().RotateAlongSideNormal(v, 5); }},
        TDragCase{"LeftDownTurnsTheOtherWay", {ssLeft}, 0, 6, [](TGLView& v) { Cam().RotateAlongSideNormal(v, -5); }},
        TDragCase{"LeftRightTurnsAboutY", {ssLeft}, 12, -10, [](TGLView& v) { Cam().RotateAlongY(v, -5); }},
        TDragCase{"LeftLeftTurnsAboutY", {ssLeft}, -7, 2, [](TGLView& v) { Cam().RotateAlongY(v, 5); }},
        TDragCase{
            "LeftShiftIgnoresDx", {ssLeft, ssShift}, 12, -10, [](TGLView& v) { Cam().RotateAlongSideNormal(v, 5); }},
        TDragCase{"LeftCtrlIgnoresDy", {ssLeft, ssCtrl}, 3, -10, [](TGLView& v) { Cam().RotateAlongY(v, -5); }},
        TDragCase{"LeftWinsOverRight", {ssLeft, ssRight}, 12, -10, [](TGLView& v) { Cam().RotateAlongY(v, -5); }},
        TDragCase{
            "RightTieIsHorizontal", {ssRight}, 4, 4, [](TGLView& v) { Cam().MoveAlong(v, Zeroed(Side(v), 1), 1); }},
        TDragCase{
            "RightUpPansForward", {ssRight}, 1, -3, [](TGLView& v) { Cam().MoveAlong(v, Zeroed(Sight(v), 1), 1); }},
        TDragCase{"RightShiftPansAlongY",
                  {ssRight, ssShift},
                  0,
                  6,
                  [](TGLView& v) { Cam().MoveAlong(v, Make3dPoint(0, 1, 0), -1); }},
        TDragCase{"RightAltUpPansXY",
                  {ssRight, ssAlt},
                  0,
                  -6,
                  [](TGLView& v) { Cam().MoveAlong(v, Zeroed(v.UpVector, 2), 1); }},
        TDragCase{"RightAltLeftPansXY",
                  {ssRight, ssAlt},
                  -5,
                  1,
                  [](TGLView& v) { Cam().MoveAlong(v, Zeroed(Side(v), 2), -1); }},
        TDragCase{"RightCtrlUpPansYZ",
                  {ssRight, ssCtrl},
                  0,
                  -6,
                  [](TGLView& v) { Cam().MoveAlong(v, Zeroed(v.UpVector, 0), 1); }},
        TDragCase{"RightCtrlRightPansYZ",
                  {ssRight, ssCtrl},
                  5,
                  0,
                  [](TGLView& v) { Cam().MoveAlong(v, Zeroed(Sight(v), 0), 1); }},
        TDragCase{"MiddleSidewaysMovesOut", {ssMiddle}, 7, 0, [](TGLView& v) { Cam().MoveOut(v, 5); }},
        TDragCase{"MiddleUpMovesIn", {ssMiddle}, 0, -1, [](TGLView& v) { Cam().MoveIn(v, 5); }},
        TDragCase{"HeldButtonStandingStill", {ssRight}, 0, 0, [](TGLView&) {}}),
    [](const testing::TestParamInfo<TDragCase>& i) { return std::string(i.param.Name); });

TEST(OpglUtility, MoveWithoutButtonOnlyRecordsThePosition) {
  TGLView view = StartView();
  const TGLView before = view;
  MouseDownView(0, 0);
  EXPECT_FALSE(MouseMoveView({ssShift, ssCtrl}, 30, -40, view));
  ExpectSameView(view, before);
  EXPECT_EQ(MouseLastXY, Point(30, -40));
  // The next drag is measured from there: (30, -38) is a downward step.
  TGLView expected = view;
  // From the recorded (30, -40) the step is (0, 2), a turn by -5; measured from (0, 0) the same
  // event would be an upward drag and turn by 5.
  OpglCamerer->RotateAlongSideNormal(expected, -5);
  EXPECT_TRUE(MouseMoveView({ssLeft}, 30, -38, view));
  ExpectSameView(view, expected);
}

TEST(OpglUtility, WheelMovesTheEyeByTheMoveStep) {
  TGLView view{};
  view.EyePoint = Make3dPoint(0, 0, 20);
  view.UpVector = Make3dPoint(0, 1, 0);
  // A wheel value of 0 counts as backwards: the eye goes out from 20 to 25, as it does for -120.
  MouseWheelView(0, view);
  EXPECT_FLOAT_EQ(view.EyePoint.Z, 25);
  MouseWheelView(120, view);
  EXPECT_FLOAT_EQ(view.EyePoint.Z, 20);
  MouseWheelView(-120, view);
  EXPECT_FLOAT_EQ(view.EyePoint.Z, 25);
  view.EyePoint.Z = 4;  // closer than a step: the eye stays
  MouseWheelView(120, view);
  EXPECT_FLOAT_EQ(view.EyePoint.Z, 4);
}

TEST(OpglUtility, OverflowingDifferenceRaisesAndStillRecords) {
  TGLView view = StartView();
  MouseDownView(-10, 0);
  // The difference, maximum + 10, does not fit in int32_t. The position must be stored even so, or
  // the next move would still be measured from the old point.
  EXPECT_THROW(MouseMoveView({ssLeft}, std::numeric_limits<int32_t>::max(), 0, view), EIntOverflow);
  EXPECT_EQ(MouseLastXY.X, std::numeric_limits<int32_t>::max());
}

}  // namespace
