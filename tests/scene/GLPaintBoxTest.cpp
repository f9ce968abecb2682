/*
 * Drives the paint box through its public setters and event methods and checks what its handlers
 * recorded: renders, clicks, drag frames and timer switches. The first fixture needs no GL
 * context, because its render handler merely counts; it swaps the process-wide clock and UI
 * services for fakes and puts the old ones back afterwards. The tests that turn scene points into
 * window points use a separate fixture with a live context. Changes made through GLView() reach
 * the eye line only when a call such as DoHome copies them.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/GlFixture.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/UiServices.h"
#include "scene/GLPaintBox.h"
#include "scene/OpglCamera.h"
#include "scene/OpglUtility.h"
#include "scene/OpglVectorManage.h"

namespace {

// A control with counting handlers, scripted UI services and a clock that never sleeps.
class GLPaintBoxTest : public testing::Test {
 protected:
  // Both setters return the object they replace, which is kept for TearDown. The fakes go in
  // before the handlers are set and before a test body touches the control.
  void SetUp() override {
    FPreviousClock = SetClock(&FClock);
    FPreviousServices = SetUiServices(&FServices);
    Box.OnRender = [this](TGLPaintBox*) { ++Renders; };
    Box.OnPointClick = [this](TGLPaintBox*, TMouseButton b, TShiftState, TPoint p) {
      Clicks.push_back(p);
      // Clicks and drags both add to Buttons, so a size of 1 after a release proves that just one
      // of the two handlers ran, and ran once.
      Buttons.push_back(b);
    };
    Box.OnFrameDrag = [this](TGLPaintBox*, TMouseButton b, TShiftState, TRect r) {
      Frames.push_back(r);
      Buttons.push_back(b);
    };
    Box.OnTimerSwitch = [this](bool on) { TimerSwitches.push_back(on); };
  }
  // The fakes are members and die with the fixture, so the globals must stop pointing at them
  // here. Box is destroyed later still and then sees the previous clock and services.
  void TearDown() override {
    SetUiServices(FPreviousServices);
    SetClock(FPreviousClock);
  }

  TFakeClock FClock;
  TScriptedUiServices FServices;
  TGLPaintBox Box;
  int Renders = 0;
  std::vector<TPoint> Clicks;
  std::vector<TRect> Frames;
  std::vector<TMouseButton> Buttons;
  std::vector<bool> TimerSwitches;

 private:
  TClock* FPreviousClock = nullptr;
  TUiServices* FPreviousServices = nullptr;
};

TEST_F(GLPaintBoxTest, NewControlHasTheConstructorValues) {
  EXPECT_EQ(Box.ProjectionMode(), pmOrtho2D);
  EXPECT_EQ(Box.ViewSide(), vsUser);
  EXPECT_EQ(Box.ForegroundColor(), static_cast<TColor>(0x808080));
  EXPECT_EQ(Box.BackgroundColor(), static_cast<TColor>(0));
  EXPECT_EQ(Box.FontColor(), static_cast<TColor>(0x00FF00));
  EXPECT_EQ(Box.UnitFileName(), "GLPaintBox");
  EXPECT_TRUE(Box.BackgroundPictureVisible());
  EXPECT_TRUE(Box.BackgroundPictureStretch());
  EXPECT_FALSE(Box.SelfTimerRender());
  EXPECT_EQ(Box.HomeMinMax().MinX(), -50);
  EXPECT_EQ(Box.HomeMinMax().MaxZ(), 50);
  EXPECT_EQ(Box.EyeView().EyePoint().X, 40);
  EXPECT_EQ(Box.EyeView().EyePoint().Z, 50);
  EXPECT_EQ(Box.EyeView().ViewPoint().W, 1);
  // Read first because the setter is expected to change nothing: the same text must come back
  // after it.
  const std::string author = Box.Author();
  Box.SetAuthor("someone else");
  EXPECT_EQ(Box.Author(), author);
}

struct TReleaseCase {
  const char* Name;
  TPoint Up;
  bool Click;
};
// Test names show the row name, not the bytes.
void PrintTo(const TReleaseCase& c, std::ostream* os) { *os << c.Name; }

class GLPaintBoxRelease : public GLPaintBoxTest, public testing::WithParamInterface<TReleaseCase> {};

// Pressed at (100, 100): fewer than 5 pixels on both axes is a click at the release point, anything
// else a drag whose rectangle runs from the press to the release as they are.
TEST_P(GLPaintBoxRelease, ShortMoveClicksLongerMoveDrags) {
  const TReleaseCase& c = GetParam();
  Box.MouseDown(mbRight, {ssRight}, 100, 100);
  Box.MouseUp(mbRight, {}, c.Up.X, c.Up.Y);
  ASSERT_EQ(Buttons.size(), 1u);
  EXPECT_EQ(Buttons[0], mbRight);
  if (c.Click) {
    ASSERT_EQ(Clicks.size(), 1u);
    EXPECT_EQ(Clicks[0], c.Up);
    EXPECT_TRUE(Frames.empty());
  } else {
    ASSERT_EQ(Frames.size(), 1u);
    // For the release at (60, 70) the rectangle runs from 100 back to 60 across and from 100 back
    // to 70 down, so a handler must accept a right edge left of the left one.
    EXPECT_EQ(Frames[0], Rect(100, 100, c.Up.X, c.Up.Y));
    EXPECT_TRUE(Clicks.empty());
  }
}

// (104, 96) is off by 4 and -4, so the size of the move counts and not its sign; (105, 100) shows
// that one axis reaching 5 is enough for a drag. In the last row -2147483647 - 100 lies below the
// int32_t range, so the distance has to be computed in a wider type.
INSTANTIATE_TEST_SUITE_P(Releases, GLPaintBoxRelease,
                         testing::Values(TReleaseCase{"FourOffIsAClick", Point(104, 96), true},
                                         TReleaseCase{"FiveOffIsADrag", Point(105, 100), false},
                                         TReleaseCase{"UpLeftDragIsNotNormalised", Point(60, 70), false},
                                         TReleaseCase{"SameSpotIsAClick", Point(100, 100), true},
                                         TReleaseCase{"FarAcrossDoesNotOverflow", Point(-2147483647, 100), false}),
                         [](const testing::TestParamInfo<TReleaseCase>& i) { return std::string(i.param.Name); });

struct TZoomCase {
  const char* Name;
  bool In;
  float From, To;
};
// Test names show the row name, not the bytes.
void PrintTo(const TZoomCase& c, std::ostream* os) { *os << c.Name; }

class GLPaintBoxZoom : public GLPaintBoxTest, public testing::WithParamInterface<TZoomCase> {};

TEST_P(GLPaintBoxZoom, ZoomStepsFiveDegreesWithin1To120) {
  Box.GLView().FovDegree = GetParam().From;
  if (GetParam().In)
    Box.DoZoomIn();
  else
    Box.DoZoomOut();
  // 4 - 5 gives -1 and is raised to 1; 118 + 5 gives 123 and is cut to 120. Whole degrees are
  // exact in a float, so plain equality works, and a step cut short by a limit still renders once.
  EXPECT_EQ(Box.GLView().FovDegree, GetParam().To);
  EXPECT_EQ(Renders, 1);
}

INSTANTIATE_TEST_SUITE_P(Zooms, GLPaintBoxZoom,
                         testing::Values(TZoomCase{"InStopsAt1", true, 4, 1}, TZoomCase{"In", true, 52, 47},
                                         TZoomCase{"OutStopsAt120", false, 118, 120}, TZoomCase{"Out", false, 52, 57}),
                         [](const testing::TestParamInfo<TZoomCase>& i) { return std::string(i.param.Name); });

TEST_F(GLPaintBoxTest, PBufferSizesAreClampedTo0To4096) {
  // Each row holds the size that is set and the size that must be read back.
  const int32_t rows[][2] = {{5000, 4096}, {-1, 0}, {4096, 4096}, {640, 640}};
  for (const auto& r : rows) {
    Box.SetPBufferWidth(r[0]);
    Box.SetPBufferHeight(r[0]);
    EXPECT_EQ(Box.PBufferWidth(), r[1]) << r[0];
    EXPECT_EQ(Box.PBufferHeight(), r[1]) << r[0];
  }
}

TEST_F(GLPaintBoxTest, AutoRotateLightsRunsTheTimerAndTurnsTheAngle) {
  Box.SetAutoRotateLights(true);
  EXPECT_TRUE(Box.SelfTimerRender());
  EXPECT_EQ(TimerSwitches, std::vector<bool>{true});
  EXPECT_GE(FClock.GetTickCount(), 50u);  // the UI ran for 50 ms
  // A tick turns the lights by 2 degrees: 179 ticks reach 358, and the next one makes 360, which
  // wraps to 0. The 180 renders counted below all come from ticks, so switching the rotation on
  // renders nothing itself.
  for (int i = 0; i < 179; ++i) Box.SelfTimerTick();
  EXPECT_EQ(Box.LightAngle(), 358);
  Box.SelfTimerTick();
  EXPECT_EQ(Box.LightAngle(), 0);
  EXPECT_EQ(Renders, 180);
  Box.SetAutoRotateLights(false);
  Box.SelfTimerTick();  // still renders, the angle stays
  EXPECT_EQ(Box.LightAngle(), 0);
  EXPECT_EQ(Renders, 181);
  EXPECT_EQ(TimerSwitches, (std::vector<bool>{true, false}));
}

TEST_F(GLPaintBoxTest, LoadedControlsAreNumberedInOrder) {
  // Number 0 is free here only if controls loaded by earlier tests have given their numbers back
  // on destruction.
  Box.Loaded();
  EXPECT_EQ(Box.Tag(), 0);
  EXPECT_EQ(Renders, 1);  // the resize renders
  {
    TGLPaintBox second;
    second.Loaded();
    EXPECT_EQ(second.Tag(), 1);
  }
  { TGLPaintBox neverLoaded; }
  // The loaded count went from 1 to 2 and back to 1 with the second control. The one that was
  // never loaded took no number and must return none; otherwise this control would get 0, the same
  // as Box.
  TGLPaintBox third;
  third.Loaded();
  EXPECT_EQ(third.Tag(), 1);  // the second one's destruction gave its number back
}

TEST_F(GLPaintBoxTest, PaintRendersOnlyWhenLoadedAndNotStopped) {
  int paints = 0;
  Box.OnPaint = [&](TGLPaintBox*) { ++paints; };
  Box.Paint();  // still loading
  EXPECT_EQ(Renders, 0);
  Box.Loaded();
  Box.Paint();
  // One render comes from the resize in Loaded and one from Paint, while OnPaint ran for Paint
  // alone.
  EXPECT_EQ(Renders, 2);
  EXPECT_EQ(paints, 1);
  Box.SetStopPaint(true);
  Box.Paint();
  EXPECT_EQ(Renders, 2);
  EXPECT_EQ(paints, 1);
}

TEST_F(GLPaintBoxTest, ViewSettingsRenderAndCopyTheEyeLine) {
  // GLView() hands out the record itself, so these writes go unnoticed by the control until
  // SetViewSide copies both points into the eye line.
  Box.GLView().EyePoint = Make3dPoint(1, 2, 3);
  Box.GLView().ViewPoint = Make3dPoint(4, 5, 6);
  Box.SetViewSide(vsTop);
  EXPECT_EQ(Box.ViewSide(), vsTop);
  EXPECT_EQ(Box.EyeView().EyeY(), 2);
  EXPECT_EQ(Box.EyeView().ViewAtZ(), 6);
  Box.SetProjectionMode(pmPerspective);
  EXPECT_EQ(Box.ProjectionMode(), pmPerspective);
  Box.GLView().EyePoint.X = 9;
  Box.DoHome();
  EXPECT_EQ(Box.EyeView().EyeX(), 9);
  // One render each for the view side, the projection mode and DoHome; the direct write to
  // EyePoint.X caused none.
  EXPECT_EQ(Renders, 3);

  auto line = std::make_unique<TViewLine>();
  // W is 0 here on purpose: the copy into the GL view must set it to 1. The view point is left
  // unset, so the old X of 4 has to become 0.
  line->SetEyePoint(Make3dPoint4(7, 8, 9, 0));
  // Here the copy runs the other way, from the line into the GL view. The control takes ownership,
  // so line is empty after this call.
  Box.SetEyeView(std::move(line));
  EXPECT_EQ(Box.GLView().EyePoint.Z, 9);
  EXPECT_EQ(Box.GLView().EyePoint.W, 1);
  EXPECT_EQ(Box.GLView().ViewPoint.X, 0);
  EXPECT_EQ(Renders, 4);
}

TEST_F(GLPaintBoxTest, WheelRendersAndEscapeRestoresTheCursor) {
  Box.MouseWheel({}, 120, Point(3, 4));
  EXPECT_EQ(Renders, 1);
  FServices.SetCursor(crHourGlass);
  uint16_t key = 65;
  Box.KeyDown(nullptr, key, {});
  EXPECT_EQ(FServices.Cursor(), crHourGlass);
  key = 27;
  Box.KeyDown(nullptr, key, {});
  EXPECT_EQ(FServices.Cursor(), crDefault);
  // The key value is left as it was, so Escape is not swallowed by being set to 0.
  EXPECT_EQ(key, 27);
}

TEST_F(GLPaintBoxTest, EmptyBackgroundPictureIsReported) {
  TBitmap empty;
  // Hidden first, so that the check below shows the picture setter turning visibility on, even for
  // an empty bitmap.
  Box.SetBackgroundPictureVisible(false);
  Box.SetBackgroundPicture(&empty);
  EXPECT_TRUE(Box.BackgroundPictureVisible());
  ASSERT_EQ(FServices.Calls().size(), 1u);
  EXPECT_NE(FServices.Calls()[0].Texts.at(0).find("Image not Assigned."), std::string::npos);
}

// The form's wiring of mouse navigation: presses, moves and wheel turns on the control move its view.
TEST_F(GLPaintBoxTest, MouseEventsOnTheControlNavigateItsView) {
  TGLView& view = Box.GLView();
  view.ProjectionMode = pmPerspective;
  view.EyePoint = Make3dPoint(0, 0, 10);
  view.ViewPoint = Make3dPoint(0, 0, 0);
  view.UpVector = Make3dPoint(0, 1, 0);
  Box.OnMouseDown = [](TGLPaintBox*, TMouseButton, TShiftState, int32_t X, int32_t Y) { MouseDownView(X, Y); };
  Box.OnMouseMove = [](TGLPaintBox* aBox, TShiftState aShift, int32_t X, int32_t Y) {
    // DoHome runs only after a move that changed the view; it copies the new eye into the eye line
    // and renders.
    if (aBox->EnableMouseOperation() && MouseMoveView(aShift, X, Y, aBox->GLView())) aBox->DoHome();
  };
  // No DoHome is needed here, since MouseWheel renders by itself; calling it as well would break
  // the count of one render at the end.
  Box.OnMouseWheel = [](TGLPaintBox* aBox, TShiftState, int32_t aDelta, TPoint) {
    MouseWheelView(aDelta, aBox->GLView());
  };
  Box.SetEnableMouseOperation(true);

  // A left drag upward swings the eye down over the target by one step, whatever the drag's length.
  TGLView expected = view;
  // The expected eye comes from the same camera service, so this checks which turn and step the
  // drag selects, not the trigonometry. The drag goes 1 pixel across and 30 up, so the vertical
  // part decides.
  OpglCamerer->RotateAlongSideNormal(expected, 5);
  Box.MouseDown(mbLeft, {ssLeft}, 50, 50);
  Box.MouseMove({ssLeft}, 51, 20);
  EXPECT_NEAR(view.EyePoint.Y, expected.EyePoint.Y, 1e-4f);
  EXPECT_NEAR(view.EyePoint.Z, expected.EyePoint.Z, 1e-4f);
  EXPECT_EQ(Box.EyeView().EyeY(), view.EyePoint.Y);  // the eye line follows
  Box.MouseUp(mbLeft, {ssLeft}, 51, 20);
  ASSERT_EQ(Frames.size(), 1u);  // the drag is also a frame

  // A right drag to the right pans eye and target by a fifth of the move step.
  const T3dPoint target = view.ViewPoint;
  Box.MouseDown(mbRight, {ssRight}, 10, 10);
  Box.MouseMove({ssRight}, 30, 12);
  // The move step is 5, as the wheel check below shows, and a fifth of it is 1, although the drag
  // covered 20 pixels.
  EXPECT_NEAR(view.ViewPoint.X - target.X, 1, 1e-4f);

  // No button held: nothing moves; with mouse operation off the form does not navigate.
  const TGLView before = view;
  // The right button was never released, so it is the empty shift state that must stop the move,
  // not a missing press.
  Box.MouseMove({}, 90, 90);
  Box.SetEnableMouseOperation(false);
  Box.MouseDown(mbLeft, {ssLeft}, 0, 0);
  Box.MouseMove({ssLeft}, 0, 40);
  EXPECT_EQ(view.EyePoint.Y, before.EyePoint.Y);
  EXPECT_EQ(view.ViewPoint.X, before.ViewPoint.X);

  // The wheel moves the eye in by the move step and renders.
  const float distance = OpglVectorManager->GetDistance(view.EyePoint, view.ViewPoint);
  const int rendersBefore = Renders;
  Box.MouseWheel({}, 120, Point(5, 5));
  EXPECT_NEAR(OpglVectorManager->GetDistance(view.EyePoint, view.ViewPoint), distance - 5, 1e-4f);
  EXPECT_EQ(Renders, rendersBefore + 1);
}

TEST_F(GLPaintBoxTest, ClientPointsBecomeWindowPointsOfTheSurface) {
  Box.SetBounds(10, 20, 200, 100);
  Box.SetFormClientHeight(300);
  // X is 10 + 5 = 15. Window Y counts up from the bottom of the form, so it is 300 - (20 + 7) =
  // 273.
  EXPECT_EQ(Box.ClientToAbsoluteViewPort(Point(5, 7)), Point(15, 273));
  EXPECT_EQ(Box.ClientToAbsoluteViewPort(Point(0, 0)), Point(10, 280));
  // Adding the left edge of 10 to the largest int32_t must throw instead of wrapping to a negative
  // position.
  EXPECT_THROW(Box.ClientToAbsoluteViewPort(Point(std::numeric_limits<int32_t>::max(), 0)), EIntOverflow);
}

class GLPaintBoxGl : public TGlFixture {};

TEST_F(GLPaintBoxGl, ScenePointsProjectToTheWindowAndTheViewport) {
  glViewport(16, 8, 32, 32);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // 32 units over 32 pixels make one scene unit one pixel, so the results can be worked out by
  // hand.
  glOrtho(0, 32, 0, 32, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  TGLPaintBox box;
  // The viewport corner is added, 16 + 5 = 21 and 8 + 7 = 15, while the relative call counts from
  // that corner. The new control's own view was never loaded into GL, so the matrices and viewport
  // set above decide the result.
  EXPECT_EQ(box.World3DToAbsoluteViewPort(Make3dPoint(5, 7, 0)), Point(21, 15));
  EXPECT_EQ(box.World3DToRelativeViewPort(Make3dPoint(5, 7, 0)), Point(5, 7));
}

}  // namespace
