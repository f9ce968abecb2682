#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/GlFixture.h"
#include "common/ViewFraming.h"
#include "platform/Errors.h"
#include "scene/OpglCamera.h"

namespace {

constexpr float kEps = 1e-3f;

void ExpectPoint(const T3dPoint& p, float x, float y, float z, float eps = kEps) {
  EXPECT_NEAR(p.X, x, eps);
  EXPECT_NEAR(p.Y, y, eps);
  EXPECT_NEAR(p.Z, z, eps);
}

// Eye and target set, up (0, 1, 0) with W 1, no other field touched.
TGLView LookingView(TViewSide aSide, T3dPoint aEye, T3dPoint aAt) {
  TGLView v{};
  v.ViewSide = aSide;
  v.EyePoint = aEye;
  v.ViewPoint = aAt;
  v.UpVector = Make3dPoint(0, 1, 0);
  v.FovDegree = 52;
  return v;
}

// ---- the record alone (no context) ----

TEST(OpglCameraView, InitialViewFillsTheMainWindowsDefaultView) {
  OpglCamerer->SetScreenSize(1600, 900);
  TGLView v{};
  OpglCamerer->InitialView(v, pmPerspective, vsUser, Make3dPoint(20, 20, 20), Make3dPoint(0, 0, 0), 2000);
  EXPECT_EQ(v.ProjectionMode, pmPerspective);
  EXPECT_EQ(v.ViewSide, vsUser);
  EXPECT_EQ(v.PortLeft, 0);
  EXPECT_EQ(v.PortBottom, 0);
  EXPECT_EQ(v.PortWidth, 1600);
  EXPECT_EQ(v.PortHeight, 900);
  EXPECT_EQ(v.FovDegree, 52);
  ExpectPoint(v.EyePoint, 20, 20, 20);
  ExpectPoint(v.UpVector, -0.40825f, 0.81650f, -0.40825f);
  EXPECT_EQ(v.UpVector.W, 1);
  EXPECT_NEAR(v.volumeLeft, -1980, kEps);
  EXPECT_NEAR(v.volumeRight, 2020, kEps);
  EXPECT_NEAR(v.volumeBottom, -1980, kEps);
  EXPECT_NEAR(v.volumeTop, 2020, kEps);
  EXPECT_NEAR(v.volumeNear, 0.1f, 1e-6f);
  EXPECT_NEAR(v.volumeFar, 4000.1f, 1e-2f);
}

struct TSideCase {
  const char* Name;
  TViewSide Side;
  T3dPoint Eye;
  T3dPoint Up;
};
// Test names show the row name, not the bytes.
void PrintTo(const TSideCase& c, std::ostream* os) { *os << c.Name; }

class OpglCameraSide : public testing::TestWithParam<TSideCase> {};

// Eye (3, 4, 0) looking at the origin: distance 5 kept, direction set by the side.
TEST_P(OpglCameraSide, RefreshViewPlacesTheEyeForTheSide) {
  const TSideCase& c = GetParam();
  TGLView v = LookingView(c.Side, Make3dPoint(0, 0, 0), Make3dPoint(0, 0, 0));
  v.UpVector = Make3dPoint(0.6f, 0.8f, 0);
  OpglCamerer->RefreshView(v, Make3dPoint(3, 4, 0), Make3dPoint4(0, 0, 0, 1));
  ExpectPoint(v.EyePoint, c.Eye.X, c.Eye.Y, c.Eye.Z);
  ExpectPoint(v.ViewPoint, 0, 0, 0);
  ExpectPoint(v.UpVector, c.Up.X, c.Up.Y, c.Up.Z);
  EXPECT_EQ(v.UpVector.W, 1);
}

INSTANTIATE_TEST_SUITE_P(Sides, OpglCameraSide,
                         testing::Values(TSideCase{"User", vsUser, Make3dPoint(3, 4, 0), Make3dPoint(0.6f, 0.8f, 0)},
                                         TSideCase{"Front", vsFront, Make3dPoint(0, 0, 5), Make3dPoint(0, 1, 0)},
                                         TSideCase{"Back", vsBack, Make3dPoint(0, 0, -5), Make3dPoint(0, 1, 0)},
                                         TSideCase{"Right", vsRight, Make3dPoint(5, 0, 0), Make3dPoint(0, 1, 0)},
                                         TSideCase{"Left", vsLeft, Make3dPoint(-5, 0, 0), Make3dPoint(0, 1, 0)},
                                         TSideCase{"Top", vsTop, Make3dPoint(0, 5, 0), Make3dPoint(0, 0, -1)},
                                         TSideCase{"Bottom", vsBottom, Make3dPoint(0, -5, 0), Make3dPoint(0, 0, -1)}),
                         [](const testing::TestParamInfo<TSideCase>& i) { return std::string(i.param.Name); });

struct TVolumeCase {
  const char* Name;
  TViewSide Side;
  T3dPoint Eye;
  float W, H, D;
  float Left, Right, Bottom, Top, Far;
};
// Test names show the row name, not the bytes.
void PrintTo(const TVolumeCase& c, std::ostream* os) { *os << c.Name; }

class OpglCameraVolume : public testing::TestWithParam<TVolumeCase> {};

TEST_P(OpglCameraVolume, RefreshViewBuildsTheVolumeAroundTheEye) {
  const TVolumeCase& c = GetParam();
  TGLView v = LookingView(c.Side, c.Eye, Make3dPoint(0, 0, 0));
  OpglCamerer->RefreshView(v, c.W, c.H, c.D);
  EXPECT_NEAR(v.volumeLeft, c.Left, kEps);
  EXPECT_NEAR(v.volumeRight, c.Right, kEps);
  EXPECT_NEAR(v.volumeBottom, c.Bottom, kEps);
  EXPECT_NEAR(v.volumeTop, c.Top, kEps);
  EXPECT_NEAR(v.volumeNear, 0.1f, 1e-6f);
  EXPECT_NEAR(v.volumeFar, c.Far, kEps);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, OpglCameraVolume,
    testing::Values(
        // 3 -> 5 and 20000 -> 10000 by the clamps.
        TVolumeCase{"ClampedUser", vsUser, Make3dPoint(0, 0, 0), 3, 20000, 100, -2.5f, 2.5f, -5000, 5000, 100.1f},
        TVolumeCase{"RightUsesZAndDepthW", vsRight, Make3dPoint(1, 2, 3), 10, 20, 30, -12, 18, -8, 12, 10.1f},
        TVolumeCase{"TopUsesZAndDepthH", vsTop, Make3dPoint(1, 2, 3), 10, 20, 30, -4, 6, -12, 18, 20.1f}),
    [](const testing::TestParamInfo<TVolumeCase>& i) { return std::string(i.param.Name); });

TEST(OpglCameraView, RefreshViewportStoresItAndGivesTheVolumeItsAspect) {
  TGLView v = LookingView(vsUser, Make3dPoint(0, 0, 10), Make3dPoint(0, 0, 0));
  OpglCamerer->RefreshView(v, 100.0f, 100.0f, 100.0f);
  OpglCamerer->RefreshView(v, 7, 9, 400, 200);
  EXPECT_EQ(v.PortLeft, 7);
  EXPECT_EQ(v.PortBottom, 9);
  EXPECT_EQ(v.PortWidth, 400);
  EXPECT_EQ(v.PortHeight, 200);
  EXPECT_NEAR((v.volumeRight - v.volumeLeft) / (v.volumeTop - v.volumeBottom), 2.0f, 1e-4f);
  // Sizes of 0 or less become 1.
  OpglCamerer->RefreshView(v, 0, 0, 0, -3);
  EXPECT_EQ(v.PortWidth, 1);
  EXPECT_EQ(v.PortHeight, 1);
}

TEST(OpglCameraView, HomeLooksAtTheBoxCentreFromWhereItShowsWhole) {
  TGLView v = LookingView(vsUser, Make3dPoint(0, 0, 500), Make3dPoint(3, 3, 3));
  v.FovDegree = 58;
  OpglCamerer->Home(v, -50, -50, -50, 50, 50, 50);
  ExpectPoint(v.ViewPoint, 0, 0, 0);
  EXPECT_EQ(v.ViewPoint.W, 0);
  // A tenth more than the bounding sphere (radius 50 * sqrt 3) touches the field of 58 degrees of a
  // square viewport.
  const double expected = 1.1 * 50 * std::sqrt(3.0) / std::sin(29 * 3.14159265358979 / 180);
  EXPECT_NEAR(expected, 196.5, 0.05);
  ExpectPoint(v.EyePoint, 0, 0, static_cast<float>(expected), 1e-2f);
  EXPECT_EQ(v.FovDegree, 58);
  EXPECT_GE(v.volumeFar, expected + 50 * std::sqrt(3.0));
}

TEST(OpglCameraView, HomeWithTheEyeOnTheNewCentreKeepsTheOldLineOfSight) {
  TGLView v = LookingView(vsUser, Make3dPoint(0, 0, 0), Make3dPoint(0, 0, -10));
  v.FovDegree = 58;
  OpglCamerer->Home(v, -1, -1, -1, 1, 1, 1);
  ExpectPoint(v.ViewPoint, 0, 0, 0);
  EXPECT_GT(v.EyePoint.Z, 1.0f);
  EXPECT_NEAR(v.EyePoint.X, 0, kEps);
}

TEST(OpglCameraView, FramingDistanceTakesTheNarrowerFieldAndTheNearPlane) {
  const double r = 10, s29 = std::sin(29 * 3.14159265358979 / 180);
  EXPECT_NEAR(FramingDistance(r, 58, 1, 0.5), r / s29, 1e-6);
  EXPECT_NEAR(FramingDistance(r, 58, 2, 0.5), r / s29, 1e-6);  // wide: the vertical field is narrower
  const double horizontal = std::atan(std::tan(29 * 3.14159265358979 / 180) / 2);
  EXPECT_NEAR(FramingDistance(r, 58, 0.5, 0.5), r / std::sin(horizontal), 1e-6);  // tall
  EXPECT_NEAR(FramingDistance(0.1, 58, 1, 0.5), 0.6, 1e-6);                       // the near plane first
  EXPECT_NEAR(FramingDistance(r, 58, 0, 0.5), r / s29, 1e-6);                     // no aspect: square
}

struct THomeCase {
  const char* Name;
  float Min, Max;         // the box, the same on every axis
  int32_t Width, Height;  // the viewport
  T3dPoint Eye;           // where the eye looks from before
};

// Test names show the row name, not the bytes.
void PrintTo(const THomeCase& c, std::ostream* os) { *os << c.Name; }

class HomeFraming : public testing::TestWithParam<THomeCase> {};

// Every corner inside the viewport and between the planes fitted to the box, as the main window fits
// them after Home, and the box not lost in the middle.
TEST_P(HomeFraming, BoxShowsWholeAndFillsMuchOfTheView) {
  const THomeCase& c = GetParam();
  TGLView v = LookingView(vsUser, c.Eye, Make3dPoint(0, 0, 0));
  v.FovDegree = 58;
  v.PortWidth = c.Width;
  v.PortHeight = c.Height;
  v.volumeNear = 0.1f;
  v.volumeFar = 4000.1f;
  OpglCamerer->Home(v, c.Min, c.Min, c.Min, c.Max, c.Max, c.Max);
  OpglCamerer->FitDepthPlanes(v, c.Min, c.Min, c.Min, c.Max, c.Max, c.Max, 2000);
  const TBoxInView box = ProjectBox(v, Make3dPoint(c.Min, c.Min, c.Min), Make3dPoint(c.Max, c.Max, c.Max));
  EXPECT_TRUE(box.Inside(v, v.volumeNear)) << box.Describe() << ", planes " << v.volumeNear << ".." << v.volumeFar;
  EXPECT_GT(box.MaxNdc, 0.5) << box.Describe();
}

INSTANTIATE_TEST_SUITE_P(Boxes, HomeFraming,
                         testing::Values(THomeCase{"UnitCubeSquare", 0, 1, 800, 800, Make3dPoint(20, 20, 20)},
                                         THomeCase{"UnitCubeWide", 0, 1, 1600, 500, Make3dPoint(20, 20, 20)},
                                         THomeCase{"UnitCubeTall", 0, 1, 400, 1200, Make3dPoint(20, 20, 20)},
                                         THomeCase{"UnitCubeFaceOn", -0.5f, 0.5f, 1000, 700, Make3dPoint(0, 0, 30)},
                                         THomeCase{"TypicalWide", -50, 50, 1600, 500, Make3dPoint(300, 100, -200)},
                                         THomeCase{"TypicalTall", -50, 50, 400, 1200, Make3dPoint(0, 400, 1)},
                                         THomeCase{"LargeWide", -2500, 2500, 1600, 500, Make3dPoint(20, 20, 20)},
                                         THomeCase{"LargeTall", 0, 5000, 400, 1200, Make3dPoint(-20, 20, 20)},
                                         // Micrometres and kilometres: models of any size.
                                         THomeCase{"TinyWide", 0, 0.001f, 1600, 500, Make3dPoint(20, 20, 20)},
                                         THomeCase{"TinyTall", -0.0005f, 0.0005f, 400, 1200, Make3dPoint(0, 0, 30)},
                                         THomeCase{"HugeWide", 0, 1e6f, 1600, 500, Make3dPoint(20, 20, 20)},
                                         THomeCase{"HugeTall", -5e5f, 5e5f, 400, 1200, Make3dPoint(0, 400, 1)}),
                         [](const testing::TestParamInfo<THomeCase>& i) { return std::string(i.param.Name); });

// ---- depth planes that follow the scene ----

struct TPlanesCase {
  const char* Name;
  double Radius;
  double EyeDistance;  // below 0: where Home puts the eye (a square view of 58 degrees)
};

// Test names show the row name, not the bytes.
void PrintTo(const TPlanesCase& c, std::ostream* os) { *os << c.Name; }

class SceneDepthPlaneRows : public testing::TestWithParam<TPlanesCase> {};

// The sphere lies between the planes, the near plane short of its near side, and the far plane within
// the range over the near one that keeps the depth buffer's precision.
TEST_P(SceneDepthPlaneRows, SphereLiesBetweenPlanesOfBoundedRange) {
  const TPlanesCase& c = GetParam();
  const double distance = c.EyeDistance >= 0 ? c.EyeDistance : FramingDistance(c.Radius * 1.1, 58, 1, 0);
  const TDepthPlanes p = SceneDepthPlanes(distance, c.Radius, 4000.1);
  EXPECT_GT(p.Near, 0);
  if (distance > c.Radius) {
    EXPECT_LT(p.Near, distance - c.Radius);
  }
  EXPECT_GT(p.Far, distance + c.Radius);
  EXPECT_LE(p.Far / p.Near, DepthPlaneRange * (1 + 1e-12));
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneDepthPlaneRows,
                         testing::Values(TPlanesCase{"TinyHomed", 0.001 * 0.866, -1},
                                         TPlanesCase{"UnitHomed", 0.866, -1}, TPlanesCase{"DemoHomed", 60, -1},
                                         TPlanesCase{"HugeHomed", 1e6 * 0.866, -1},
                                         TPlanesCase{"HugeFromAfar", 1e6, 1e9}, TPlanesCase{"TinyFromAfar", 0.001, 1e4},
                                         TPlanesCase{"TinyFromNearby", 0.001, 0.0015},
                                         TPlanesCase{"EyeInsideHuge", 1e6, 10}, TPlanesCase{"EyeInsideTiny", 0.001, 0}),
                         [](const testing::TestParamInfo<TPlanesCase>& i) { return std::string(i.param.Name); });

TEST(OpglCameraView, DepthPlanesWithoutAScene) {
  const TDepthPlanes p = SceneDepthPlanes(0, 0, 4000.1);
  EXPECT_EQ(p.Near, 0.5);
  EXPECT_EQ(p.Far, 4000.1);
  const TDepthPlanes q = SceneDepthPlanes(NAN, INFINITY, NAN);
  EXPECT_EQ(q.Near, 0.5);
  EXPECT_GT(q.Far, q.Near);
}

// The main window's own scene: the demo model homed in the volume of radius 2000 sees from 0.5 to
// 4000.1, the planes it always had, so it looks as it did.
TEST(OpglCameraView, OrdinarySceneKeepsThePlanesItAlwaysHad) {
  OpglCamerer->SetScreenSize(1600, 900);
  TGLView v{};
  OpglCamerer->InitialView(v, pmPerspective, vsUser, Make3dPoint(20, 20, 20), Make3dPoint(0, 0, 0), 2000);
  v.FovDegree = 58;
  for (const float half : {250.0f, 50.0f, 1.0f}) {
    OpglCamerer->Home(v, -half, -half, -half, half, half, half);
    OpglCamerer->FitDepthPlanes(v, -half, -half, -half, half, half, half, 2000);
    EXPECT_EQ(v.volumeNear, 0.5f) << half;
    EXPECT_EQ(v.volumeFar, 4000.1f) << half;
  }
  // Moved into the box, the near plane follows the eye in.
  OpglCamerer->MoveIn(v, 3.5f);
  OpglCamerer->FitDepthPlanes(v, -1, -1, -1, 1, 1, 1, 2000);
  EXPECT_GT(v.volumeNear, 0);
  EXPECT_LT(v.volumeNear, 0.05f);
  EXPECT_LE(v.volumeFar / v.volumeNear, DepthPlaneRange * 1.0001);
}

TEST(OpglCameraView, FieldOfViewForAnObjectHeight) {
  const T3dPoint eye = Make3dPoint(0, 0, 1), at = Make3dPoint(0, 0, 0);
  EXPECT_EQ(OpglCamerer->GetFovByViewHieght(eye, at, 0), 58);
  EXPECT_EQ(OpglCamerer->GetFovByViewHieght(eye, at, -3), 58);
  EXPECT_NEAR(OpglCamerer->GetFovByViewHieght(eye, at, 2), 90, 1e-3f);
  TGLView v = LookingView(vsUser, eye, at);
  OpglCamerer->RefreshViewByModelSize_FOV(v, 1, 2, 0.5f);  // the largest of the three
  EXPECT_NEAR(v.FovDegree, 90, 1e-3f);
}

TEST(OpglCameraView, DegenerateViewsKeepTheirRecord) {
  TGLView v = LookingView(vsUser, Make3dPoint(1, 2, 3), Make3dPoint(1, 2, 3));
  const TGLView before = v;
  OpglCamerer->ReCaculateUpVector(v);
  OpglCamerer->RefreshViewByModelSize_EyePoint(v, 10);
  OpglCamerer->MoveForeward(v, 1);
  OpglCamerer->MoveIn(v, 0);
  OpglCamerer->MoveOut(v, 1);
  OpglCamerer->RotateAlongNormal(v, Make3dPoint(0, 0, 0), 30);
  EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0);
}

TEST(OpglCameraView, NextViewSideWrapsAfterBottom) {
  const TViewSide order[] = {vsUser, vsFront, vsBack, vsRight, vsLeft, vsTop, vsBottom, vsUser};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(NextViewSide(order[i]), order[i + 1]) << ViewSideNames[order[i]];
}

// ---- moves and turns ----

struct TMoveCase {
  const char* Name;
  std::function<void(TGLView&)> Move;
  T3dPoint Eye, Target, Up;
};
// Test names show the row name, not the bytes.
void PrintTo(const TMoveCase& c, std::ostream* os) { *os << c.Name; }

class OpglCameraMove : public testing::TestWithParam<TMoveCase> {};

// From eye (0, 0, 10) looking at the origin with up (0, 1, 0); the eye's W is kept.
TEST_P(OpglCameraMove, MovesAndTurnsTheEye) {
  const TMoveCase& c = GetParam();
  TGLView v = LookingView(vsUser, Make3dPoint4(0, 0, 10, 1), Make3dPoint(0, 0, 0));
  c.Move(v);
  ExpectPoint(v.EyePoint, c.Eye.X, c.Eye.Y, c.Eye.Z);
  ExpectPoint(v.ViewPoint, c.Target.X, c.Target.Y, c.Target.Z);
  ExpectPoint(v.UpVector, c.Up.X, c.Up.Y, c.Up.Z);
  EXPECT_EQ(v.EyePoint.W, 1);
}

const T3dPoint kUp = Make3dPoint(0, 1, 0);
const T3dPoint kO = Make3dPoint(0, 0, 0);
TOpglCamerer& Cam() { return *OpglCamerer; }

INSTANTIATE_TEST_SUITE_P(
    Moves, OpglCameraMove,
    testing::Values(
        TMoveCase{"Rightward", [](TGLView& v) { Cam().MoveRightward(v, 2); }, Make3dPoint(2, 0, 10),
                  Make3dPoint(2, 0, 0), kUp},
        TMoveCase{"Leftward", [](TGLView& v) { Cam().MoveLeftward(v, 2); }, Make3dPoint(-2, 0, 10),
                  Make3dPoint(-2, 0, 0), kUp},
        TMoveCase{"Upward", [](TGLView& v) { Cam().MoveUpward(v, 2); }, Make3dPoint(0, 2, 10), Make3dPoint(0, 2, 0),
                  kUp},
        TMoveCase{"Downward", [](TGLView& v) { Cam().MoveDownward(v, 2); }, Make3dPoint(0, -2, 10),
                  Make3dPoint(0, -2, 0), kUp},
        TMoveCase{"Foreward", [](TGLView& v) { Cam().MoveForeward(v, 2); }, Make3dPoint(0, 0, 8), Make3dPoint(0, 0, -2),
                  kUp},
        TMoveCase{"Backward", [](TGLView& v) { Cam().MoveBackward(v, 2); }, Make3dPoint(0, 0, 12), Make3dPoint(0, 0, 2),
                  kUp},
        TMoveCase{"AlongAnyLength", [](TGLView& v) { Cam().MoveAlong(v, Make3dPoint(0, 0, -40), 3); },
                  Make3dPoint(0, 0, 7), Make3dPoint(0, 0, -3), kUp},
        TMoveCase{"In4", [](TGLView& v) { Cam().MoveIn(v, 4); }, Make3dPoint(0, 0, 6), kO, kUp},
        TMoveCase{"In10ReachesTarget", [](TGLView& v) { Cam().MoveIn(v, 10); }, kO, kO, kUp},
        TMoveCase{"In11DoesNothing", [](TGLView& v) { Cam().MoveIn(v, 11); }, Make3dPoint(0, 0, 10), kO, kUp},
        TMoveCase{"Out5", [](TGLView& v) { Cam().MoveOut(v, 5); }, Make3dPoint(0, 0, 15), kO, kUp},
        TMoveCase{"AlongY90", [](TGLView& v) { Cam().RotateAlongY(v, 90); }, Make3dPoint(10, 0, 0), kO, kUp},
        TMoveCase{"AlongX90", [](TGLView& v) { Cam().RotateAlongX(v, 90); }, Make3dPoint(0, -10, 0), kO,
                  Make3dPoint(1, 0, 0)},
        TMoveCase{"AlongZ90", [](TGLView& v) { Cam().RotateAlongZ(v, 90); }, Make3dPoint(0, 0, 10), kO,
                  Make3dPoint(0, 0, 1)},
        TMoveCase{"SideNormal45SwingsDown", [](TGLView& v) { Cam().RotateAlongSideNormal(v, 45); },
                  Make3dPoint(0, -7.0711f, 7.0711f), kO, Make3dPoint(0, 0.70711f, 0.70711f)},
        TMoveCase{"AlongNormalY", [](TGLView& v) { Cam().RotateAlongNormal(v, Make3dPoint(0, 3, 0), -90); },
                  Make3dPoint(-10, 0, 0), kO, kUp}),
    [](const testing::TestParamInfo<TMoveCase>& i) { return std::string(i.param.Name); });

// ---- with a context ----

class OpglCameraGl : public TGlFixture {
 protected:
  // A perspective view from (0, 0, 30) onto the origin, set up in GL, with cleared colour and depth and
  // depth testing on: ready for a drawing whose pixels are projected back.
  static TGLView PerspectiveFrom30() {
    TGLView v{};
    OpglCamerer->InitialView(v, pmPerspective, vsUser, Make3dPoint(0, 0, 30), Make3dPoint(0, 0, 0), 50);
    OpglCamerer->RefreshView(v, 0, 0, kWidth, kHeight);
    OpglCamerer->SetupProjection(v);
    OpglCamerer->SetupModelView(v);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    return v;
  }
};

struct TProjectionCase {
  const char* Name;
  TProjectionMode Mode;
  float Expected[16];  // column after column
  float VolumeHalf;    // the volume's half-size written by SetupProjection; 0: not written
};
// Test names show the row name, not the bytes.
void PrintTo(const TProjectionCase& c, std::ostream* os) { *os << c.Name; }

class OpglCameraProjection : public TGlFixture, public testing::WithParamInterface<TProjectionCase> {};

// Eye 10 from the target, field of view 90, near 0.1 (taken as it stands), far 100.1, viewport 64 x 32.
TEST_P(OpglCameraProjection, SetupProjectionLoadsTheModesMatrix) {
  const TProjectionCase& c = GetParam();
  TGLView v = LookingView(vsUser, Make3dPoint(0, 0, 10), Make3dPoint(0, 0, 0));
  v.ProjectionMode = c.Mode;
  v.FovDegree = 90;
  v.PortLeft = 0;
  v.PortBottom = 0;
  v.PortWidth = 64;
  v.PortHeight = 32;
  v.volumeLeft = v.volumeRight = v.volumeBottom = v.volumeTop = 123;
  v.volumeNear = 0.1f;
  v.volumeFar = 100.1f;
  OpglCamerer->SetupProjection(v);
  GLfloat m[16];
  glGetFloatv(GL_PROJECTION_MATRIX, m);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], c.Expected[i], 1e-4f) << "element " << i;
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(vp[2], 64);
  EXPECT_EQ(vp[3], 32);
  if (c.VolumeHalf > 0) {
    EXPECT_NEAR(v.volumeLeft, -c.VolumeHalf, 1e-4f);
    EXPECT_NEAR(v.volumeRight, c.VolumeHalf, 1e-4f);
    EXPECT_NEAR(v.volumeBottom, -c.VolumeHalf, 1e-4f);
    EXPECT_NEAR(v.volumeTop, c.VolumeHalf, 1e-4f);
  } else {
    EXPECT_EQ(v.volumeLeft, 123);
  }
  // No floor: a small model needs a near plane close to the eye.
  EXPECT_EQ(v.volumeNear, 0.1f);
  EXPECT_TRUE(NoGlError());
}

constexpr float kN = 0.1f, kF = 100.1f;
INSTANTIATE_TEST_SUITE_P(
    Modes, OpglCameraProjection,
    testing::Values(
        // A square volume of half-size tan(45) * 10 = 10, stretched by the viewport.
        TProjectionCase{"Ortho2D", pmOrtho2D, {0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, 10},
        TProjectionCase{"Ortho",
                        pmOrtho,
                        {0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, -2 / (kF - kN), 0, 0, 0, -(kF + kN) / (kF - kN), 1},
                        10},
        // Half-size tan(45) * near = 0.1.
        TProjectionCase{"Frustum",
                        pmFrustum,
                        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -(kF + kN) / (kF - kN), -1, 0, 0, -2 * kF* kN / (kF - kN), 0},
                        0.1f},
        // Aspect 64 / 32 = 2, f = 1 / tan(45) = 1.
        TProjectionCase{"Perspective",
                        pmPerspective,
                        {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, (kF + kN) / (kN - kF), -1, 0, 0, 2 * kF* kN / (kN - kF), 0},
                        0},
        // A mode value beyond the four leaves the identity and the record as it was.
        TProjectionCase{
            "UnknownMode", static_cast<TProjectionMode>(7), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0}),
    [](const testing::TestParamInfo<TProjectionCase>& i) { return std::string(i.param.Name); });

TEST_F(OpglCameraGl, SetupModelViewLooksFromTheEyeExceptInOrtho2D) {
  TGLView v = LookingView(vsUser, Make3dPoint(0, 0, 10), Make3dPoint(0, 0, 0));
  v.ProjectionMode = pmPerspective;
  OpglCamerer->SetupModelView(v);
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_NEAR(m[14], -10, 1e-5f);
  EXPECT_NEAR(m[0], 1, 1e-5f);
  // With +X up, world X becomes the view's Y and world Y its -X.
  v.UpVector = Make3dPoint(1, 0, 0);
  OpglCamerer->SetupModelView(v);
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_NEAR(m[0], 0, 1e-5f);
  EXPECT_NEAR(m[1], 1, 1e-5f);
  EXPECT_NEAR(m[4], -1, 1e-5f);
  v.ProjectionMode = pmOrtho2D;
  OpglCamerer->SetupModelView(v);
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_EQ(m[14], 0);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

// The driver has eight planes: all get entries, the first six the default cube, the rest clip nothing.
TEST_F(OpglCameraGl, InitialViewCreatesAnEntryForEveryDriverPlane) {
  ASSERT_EQ(OpglCamerer->ClipPlaneNum(), 8);
  TGLView v{};
  OpglCamerer->InitialView(v, pmPerspective, vsUser, Make3dPoint(20, 20, 20), Make3dPoint(0, 0, 0), 2000);
  ASSERT_EQ(OpglCamerer->ClipPlanes().size(), 8u);
  const double h = 4000.0 / 3 / 2;
  const double normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int i = 0; i < 6; ++i) {
    const TClipPlane p = OpglCamerer->ClipPlane(i);
    EXPECT_EQ(p.NX, normals[i][0]);
    EXPECT_EQ(p.NY, normals[i][1]);
    EXPECT_EQ(p.NZ, normals[i][2]);
    EXPECT_NEAR(p.ClipThick, h, 1e-3) << i;
  }
  for (int i : {6, 7}) {
    const TClipPlane p = OpglCamerer->ClipPlane(i);
    EXPECT_EQ(p.NX, 0);
    EXPECT_EQ(p.NY, 0);
    EXPECT_EQ(p.NZ, 0);
    EXPECT_EQ(p.ClipThick, 0);
  }
  // Indices wrap at the driver's count.
  EXPECT_EQ(OpglCamerer->ClipPlaneID(10), static_cast<uint32_t>(GL_CLIP_PLANE0 + 2));
  EXPECT_EQ(OpglCamerer->ClipPlane(9).NX, -1);
  EXPECT_THROW(OpglCamerer->ClipPlaneID(-1), ERangeError);
  EXPECT_THROW(OpglCamerer->ClipPlane(-1), ERangeError);
}

TEST_F(OpglCameraGl, ReadingAPlaneBeforeAnyViewCreatesTheDefaultsOfSize5) {
  // A fresh service: earlier tests of this process may have made planes.
  OpglCamerer->Free();
  OpglCamerer = TOpglCamerer::Create();
  ASSERT_TRUE(OpglCamerer->ClipPlanes().empty());
  const TClipPlane p = OpglCamerer->ClipPlane(1);
  EXPECT_EQ(p.NX, -1);
  EXPECT_EQ(p.ClipThick, 2.5);
  EXPECT_EQ(OpglCamerer->ClipPlanes().size(), 8u);
}

TEST_F(OpglCameraGl, ClipPlaneDataReachesGlAndSwitches) {
  OpglCamerer->InitialClipPlanes(0);  // size 0 counts as 1: h = 0.5
  EXPECT_EQ(OpglCamerer->ClipPlane(0).ClipThick, 0.5);
  OpglCamerer->SetClipPlaneData(3, 0.5f, 0.25f, 2, 7);
  const TClipPlane p = OpglCamerer->ClipPlane(3);
  EXPECT_EQ(p.NX, 0.5);
  EXPECT_EQ(p.NY, 0.25);
  EXPECT_EQ(p.NZ, 2);
  EXPECT_EQ(p.ClipThick, 7);
  OpglCamerer->SetClipPlaneData(8, 9, 9, 9, 9);  // beyond the driver's planes: nothing
  EXPECT_EQ(OpglCamerer->ClipPlane(0).NX, 1);

  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  OpglCamerer->EnableClipPlane(3);
  GLdouble eq[4] = {};
  glGetClipPlane(GL_CLIP_PLANE3, eq);
  EXPECT_DOUBLE_EQ(eq[0], 0.5);
  EXPECT_DOUBLE_EQ(eq[2], 2);
  EXPECT_DOUBLE_EQ(eq[3], 7);
  EXPECT_FALSE(OpglCamerer->GetClipPlaneEnabled(3));
  OpglCamerer->SetClipPlaneEnabled(11, true);
  EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE3));
  OpglCamerer->SetClipPlaneEnabled(3, false);
  EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE3));
  EXPECT_THROW(OpglCamerer->EnableClipPlane(8), ERangeError);
  EXPECT_TRUE(NoGlError());
}

TEST_F(OpglCameraGl, ScissorBoxIsNormalisedAndReadAsRectangle) {
  TRect r{};
  r.Left = 300;
  r.Bottom = 200;
  r.Right = 100;
  r.Top = 50;
  OpglCamerer->SetScissorBox(r);
  GLint box[4] = {};
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(box[0], 100);
  EXPECT_EQ(box[1], 50);
  EXPECT_EQ(box[2], 200);
  EXPECT_EQ(box[3], 150);
  glScissor(10, 20, 300, 400);
  const TRect read = OpglCamerer->ScissorBox();
  EXPECT_EQ(read.Left, 10);
  EXPECT_EQ(read.Bottom, 20);
  EXPECT_EQ(read.Right, 310);
  EXPECT_EQ(read.Top, 420);
  OpglCamerer->SetScissorBoxEnabled(true);
  EXPECT_TRUE(OpglCamerer->ScissorBoxEnabled());
  OpglCamerer->SetScissorBoxEnabled(false);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

struct TWindowCase {
  const char* Name;
  double X;
  int32_t Expected;
};
// Test names show the row name, not the bytes.
void PrintTo(const TWindowCase& c, std::ostream* os) { *os << c.Name; }

class OpglCameraWindow : public TGlFixture, public testing::WithParamInterface<TWindowCase> {};

// An orthographic projection that maps scene x to window x one to one.
TEST_P(OpglCameraWindow, WorldToViewPortClampsAndRoundsTiesToEven) {
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kWidth, 0, kHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  int32_t x = -7, y = -7;
  OpglCamerer->WorldToViewPortXY(GetParam().X, 10.5, 0, x, y);
  EXPECT_EQ(x, GetParam().Expected);
  EXPECT_EQ(y, 10);
}

INSTANTIATE_TEST_SUITE_P(Points, OpglCameraWindow,
                         testing::Values(TWindowCase{"Below0", -12.5, 0}, TWindowCase{"Above65535", 70000, 65535},
                                         TWindowCase{"TieDown", 100.5, 100}, TWindowCase{"TieUp", 101.5, 102},
                                         TWindowCase{"Inside", 33.2, 33}),
                         [](const testing::TestParamInfo<TWindowCase>& i) { return std::string(i.param.Name); });

// A quad drawn in a perspective view: a point on it goes to its pixel and back through the depth buffer.
TEST_F(OpglCameraGl, ProjectAndUnprojectRoundTripOnADrawnQuad) {
  const TGLView v = PerspectiveFrom30();
  glBegin(GL_QUADS);
  glVertex3f(-10, -10, -2);
  glVertex3f(10, -10, 2);
  glVertex3f(10, 10, 2);
  glVertex3f(-10, 10, -2);
  glEnd();
  glFinish();
  // A point on the slanted quad (z = x / 5).
  const double px = 3, py = -2, pz = 0.6;
  int32_t wx = 0, wy = 0;
  OpglCamerer->WorldToViewPortXY(px, py, pz, wx, wy);
  double rx = 0, ry = 0, rz = 0;
  OpglCamerer->ViewPortToWorldXYZ(wx, wy, rx, ry, rz);
  // The pixel centre differs from the point by under a pixel, about 0.5 scene units here.
  EXPECT_NEAR(rx, px, 0.6);
  EXPECT_NEAR(ry, py, 0.6);
  // The depth comes from the pixel centre, the unprojected ray from its corner: half a pixel apart.
  EXPECT_NEAR(rz, rx / 5, 0.1);
  // The unprojected point lies on the ray through the pixel's corner: it projects back onto that pixel.
  int32_t bx = -1, by = -1;
  OpglCamerer->WorldToViewPortXY(rx, ry, rz, bx, by);
  EXPECT_EQ(bx, wx);
  EXPECT_EQ(by, wy);
  // The background holds the cleared depth: the point lies on the far plane.
  OpglCamerer->ViewPortToWorldXYZ(0, 0, rx, ry, rz);
  const double dist = std::sqrt(rx * rx + ry * ry + (rz - 30) * (rz - 30));
  EXPECT_GT(dist, v.volumeFar * 0.99);
  EXPECT_TRUE(NoGlError());
}

// Scene points that fall on whole window coordinates of a quad facing the eye come back through the
// depth buffer within float precision.
TEST_F(OpglCameraGl, PointsOnAFacingQuadRoundTripWithinFloatPrecision) {
  PerspectiveFrom30();
  glRectf(-40, -40, 40, 40);
  glFinish();
  // Half the view's height at the target: 30 tan 26 degrees, spread over 32 pixels each way.
  const double half = 30 * std::tan(26 * 3.14159265358979323846 / 180);
  const int32_t pixels[][2] = {{32, 32}, {40, 20}, {10, 50}, {63, 1}};
  for (const auto& px : pixels) {
    const double x = (px[0] - 32) / 32.0 * half, y = (px[1] - 32) / 32.0 * half;
    int32_t wx = -1, wy = -1;
    OpglCamerer->WorldToViewPortXY(x, y, 0, wx, wy);
    EXPECT_EQ(wx, px[0]);
    EXPECT_EQ(wy, px[1]);
    double rx = 99, ry = 99, rz = 99;
    OpglCamerer->ViewPortToWorldXYZ(wx, wy, rx, ry, rz);
    EXPECT_NEAR(rx, x, 1e-3) << px[0] << ", " << px[1];
    EXPECT_NEAR(ry, y, 1e-3) << px[0] << ", " << px[1];
    EXPECT_NEAR(rz, 0, 1e-3) << px[0] << ", " << px[1];
  }
  EXPECT_TRUE(NoGlError());
}

// The main window's start-up view, its planes fitted to the default home box: gluPerspective(52,
// width / height, 0.5, 4000.1).
TEST_F(OpglCameraGl, MainWindowsPerspectiveSeesFromHalfTo4000) {
  OpglCamerer->SetScreenSize(1600, 900);
  TGLView v{};
  OpglCamerer->InitialView(v, pmPerspective, vsUser, Make3dPoint(20, 20, 20), Make3dPoint(0, 0, 0), 2000);
  OpglCamerer->FitDepthPlanes(v, -50, -50, -50, 50, 50, 50, 2000);
  OpglCamerer->SetupProjection(v);
  EXPECT_EQ(v.volumeNear, 0.5f);
  EXPECT_NEAR(v.volumeFar, 4000.1f, 1e-3f);
  GLint vp[4] = {};
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(vp[2], 1600);
  EXPECT_EQ(vp[3], 900);
  const double f = 1 / std::tan(26 * 3.14159265358979323846 / 180), n = 0.5, far = 4000.1;
  GLfloat m[16];
  glGetFloatv(GL_PROJECTION_MATRIX, m);
  EXPECT_NEAR(m[0], f * 900 / 1600, 1e-5);
  EXPECT_NEAR(m[5], f, 1e-5);
  EXPECT_NEAR(m[10], (far + n) / (n - far), 1e-5);
  EXPECT_EQ(m[11], -1);
  EXPECT_NEAR(m[14], 2 * far * n / (n - far), 1e-5);
  EXPECT_EQ(m[15], 0);
  EXPECT_TRUE(NoGlError());
}

// ---- a cube of any size, homed and drawn through the planes fitted to it

struct TCubeCase {
  const char* Name;
  float Side;
};

void PrintTo(const TCubeCase& c, std::ostream* os) { *os << c.Name; }

class ScaledCube : public OpglCameraGl, public testing::WithParamInterface<TCubeCase> {};

// The back faces, drawn first in red, never come through the green front faces (the depth buffer keeps
// its precision), and the near plane cuts nothing: the cube shows green, much of the view.
TEST_P(ScaledCube, ShowsItsFrontFacesOnly) {
  const float side = GetParam().Side;
  // Seen from the +X side, a little from above and in front.
  TGLView v = LookingView(vsUser, Make3dPoint(3.5f * side, 2.5f * side, 1.5f * side), Make3dPoint(0, 0, 0));
  v.ProjectionMode = pmPerspective;
  v.FovDegree = 58;
  v.PortWidth = kWidth;
  v.PortHeight = kHeight;
  OpglCamerer->Home(v, 0, 0, 0, side, side, side);
  OpglCamerer->FitDepthPlanes(v, 0, 0, 0, side, side, side, 2000);
  OpglCamerer->SetupProjection(v);
  OpglCamerer->SetupModelView(v);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // Where a back face meets a front one at the outline their depths tie: the tie goes to the front face
  // drawn last, and only a back face that is nearer shows red.
  glDepthFunc(GL_LEQUAL);
  const double eye[3] = {v.EyePoint.X, v.EyePoint.Y, v.EyePoint.Z};
  for (const bool front : {false, true}) {
    glColor3f(front ? 0 : 1, front ? 1 : 0, 0);
    glBegin(GL_QUADS);
    for (int axis = 0; axis < 3; ++axis)
      for (const int high : {0, 1}) {
        // A face looks at the eye when the eye lies beyond its plane on its outer side.
        const bool facing = high ? eye[axis] > side : eye[axis] < 0;
        if (facing != front) continue;
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        for (const auto& corner : {std::array<int, 2>{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
          float p[3];
          p[axis] = high * side;
          p[u] = corner[0] * side;
          p[w] = corner[1] * side;
          glVertex3fv(p);
        }
      }
    glEnd();
  }
  glFinish();
  EXPECT_EQ(CountPixelsNear(255, 0, 0, 40), 0) << "back faces show through";
  EXPECT_GT(CountPixelsNear(0, 255, 0, 40), kWidth * kHeight / 8) << "planes " << v.volumeNear << ".." << v.volumeFar;
  EXPECT_TRUE(NoGlError());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScaledCube,
                         testing::Values(TCubeCase{"Thousandth", 0.001f}, TCubeCase{"Unit", 1},
                                         TCubeCase{"Million", 1e6f}),
                         [](const testing::TestParamInfo<TCubeCase>& i) { return std::string(i.param.Name); });

TEST_F(OpglCameraGl, RelativeViewportPointsCountFromTheViewportCorner) {
  glViewport(16, 8, 32, 32);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 32, 0, 32, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const TRect port = OpglCamerer->ViewPortRect();
  EXPECT_EQ(port.Left, 16);
  EXPECT_EQ(port.Bottom, 8);
  EXPECT_EQ(port.Right, 48);
  EXPECT_EQ(port.Top, 40);
  int32_t ax = 0, ay = 0, rx = 0, ry = 0;
  OpglCamerer->WorldToViewPortXY(5, 7, 0, ax, ay);
  OpglCamerer->WorldToRelativeViewPortXY(5, 7, 0, rx, ry);
  EXPECT_EQ(ax, 21);
  EXPECT_EQ(ay, 15);
  EXPECT_EQ(rx, 5);
  EXPECT_EQ(ry, 7);
}

// ---- a picture of the view at another size

struct TFitCase {
  const char* Name;
  TProjectionMode Mode;
  int32_t PortWidth, PortHeight;  // the view's own viewport
  int32_t Width, Height;          // the picture
};
void PrintTo(const TFitCase& c, std::ostream* os) { *os << c.Name; }

class OpglCameraFit : public TGlFixture, public testing::WithParamInterface<TFitCase> {};

// The corners of the view's viewport, taken into the scene and projected into the picture, frame a
// centred rectangle of the viewport's proportions that spans the picture's width or its height: nothing
// the viewport shows is cut off, nothing is stretched, and depth stays as it was.
TEST_P(OpglCameraFit, PictureHoldsAllTheViewportShowsInItsProportions) {
  const TFitCase& c = GetParam();
  TGLView v = LookingView(vsUser, Make3dPoint(3, 4, 30), Make3dPoint(0, 1, 0));
  v.ProjectionMode = c.Mode;
  v.FovDegree = 40;
  v.PortLeft = 0;
  v.PortBottom = 0;
  v.PortWidth = c.PortWidth;
  v.PortHeight = c.PortHeight;
  v.volumeNear = 0.5f;
  v.volumeFar = 100;
  OpglCamerer->SetupProjection(v);
  OpglCamerer->SetupModelView(v);
  GLdouble modelView[16], projection[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  struct TCorner {
    double WinX, WinY, X, Y, Z;
  };
  std::vector<TCorner> corners;
  for (double x : {0.0, static_cast<double>(c.PortWidth)})
    for (double y : {0.0, static_cast<double>(c.PortHeight)}) {
      TCorner k{x, y, 0, 0, 0};
      ASSERT_EQ(gluUnProject(x, y, 0.5, modelView, projection, viewport, &k.X, &k.Y, &k.Z), GL_TRUE);
      corners.push_back(k);
    }

  OpglCamerer->SetupProjectionToFit(v, c.Width, c.Height);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 0);
  EXPECT_EQ(viewport[1], 0);
  EXPECT_EQ(viewport[2], c.Width);
  EXPECT_EQ(viewport[3], c.Height);
  const double scale =
      std::min(static_cast<double>(c.Width) / c.PortWidth, static_cast<double>(c.Height) / c.PortHeight);
  for (const TCorner& k : corners) {
    SCOPED_TRACE(testing::Message() << "corner " << k.WinX << ", " << k.WinY);
    GLdouble x, y, z;
    ASSERT_EQ(gluProject(k.X, k.Y, k.Z, modelView, projection, viewport, &x, &y, &z), GL_TRUE);
    EXPECT_NEAR(x, c.Width / 2.0 + (k.WinX - c.PortWidth / 2.0) * scale, 1e-2);
    EXPECT_NEAR(y, c.Height / 2.0 + (k.WinY - c.PortHeight / 2.0) * scale, 1e-2);
    EXPECT_NEAR(z, 0.5, 1e-4);
  }
  EXPECT_TRUE(NoGlError());
}

INSTANTIATE_TEST_SUITE_P(Pictures, OpglCameraFit,
                         testing::Values(TFitCase{"PerspectiveWideViewIntoSquare", pmPerspective, 300, 100, 64, 64},
                                         TFitCase{"PerspectiveTallViewIntoSquare", pmPerspective, 100, 300, 64, 64},
                                         TFitCase{"PerspectiveSameAspect", pmPerspective, 128, 64, 64, 32},
                                         TFitCase{"PerspectiveWideWindowIntoExportSize", pmPerspective, 1200, 400, 4096,
                                                  3200},
                                         TFitCase{"OrthoWideViewIntoSquare", pmOrtho, 300, 100, 64, 64},
                                         TFitCase{"OrthoTallViewIntoWide", pmOrtho, 100, 300, 64, 32},
                                         TFitCase{"FrustumWideViewIntoTall", pmFrustum, 300, 100, 32, 64},
                                         TFitCase{"Ortho2DTallViewIntoSquare", pmOrtho2D, 90, 300, 64, 64}),
                         [](const testing::TestParamInfo<TFitCase>& i) { return std::string(i.param.Name); });

}  // namespace
