/*
 * Draws the markers of the scene's lights into a 64 by 64 window and checks pixels, GL light
 * positions and the GL state left behind. The tests load a set of lights into the shared
 * OpglLighter and call PositionAllLights twice: with arguments it stores the bulb switch and
 * width, and without them it places the lights and draws. The base fixture saves the lighter's
 * settings, sets a fixed view and gives the settings back afterwards. Two parameterised fixtures
 * build on it, one for the direction of a spot's cone and one for the state that must survive
 * drawing.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <ostream>
#include <string>
#include <vector>

#include "common/GlFixture.h"
#include "scene/OpglLight.h"
#include "scene/OpglManage.h"
#include "scene/OpglTextureManage.h"
#include "scene/OpglUniFontManage.h"
#include "scene/SceneTestSupport.h"

namespace {

// The -1 stays in place if GL refuses the name, so a failed query does not pass for a GL value of
// 0.
GLint GetInt(GLenum aName) {
  GLint v = -1;
  glGetIntegerv(aName, &v);
  return v;
}

bool Enabled(GLenum aCap) { return glIsEnabled(aCap) == GL_TRUE; }

// One colour goes into the ambient, diffuse and specular parts, so a marker's pixel colour tells
// which light it belongs to. The cut-off follows GL's rule: a spot gets a real cone angle, here
// 30, and other lights get 180, which means no cone. The spot direction is not set here; a test
// that needs one fills it in.
TGLLight MakeLight(TLightType aType, const T3dPoint& aPosition, const TGLColor& aColour, bool aEnabled) {
  TGLLight l{};
  l.Enabled = aEnabled;
  l.Tp = aType;
  l.AmbientColor = l.DiffuseColor = l.SpecularColor = aColour;
  l.CutOff = aType == ltSpot ? 30 : 180;
  l.Position = aPosition;
  // W = 0 is GL's mark for a direction instead of a place.
  if (aType == ltDirect) l.Position.W = 0;
  return l;
}

constexpr TGLColor kRed{{1, 0, 0, 1}};
constexpr TGLColor kGreen{{0, 1, 0, 1}};

// The scene seen through one pixel per world unit, moved by (3, -2, -50) into the eye's space.
class OpglLightGizmoTest : public TGlFixture {
 protected:
  // The base comes first because the GL calls below need its context. The lighter's settings are
  // read before anything is changed, or TearDown would restore the test's own values.
  void SetUp() override {
    TGlFixture::SetUp();
    // The render-context service's remembered defaults on a freshly initialised context.
    ResetRenderContextDefaults();
    FShowBulb = OpglLighter->ShowLightBulb();
    FShowRadiance = OpglLighter->ShowRadiance();
    FShowNumber = OpglLighter->ShowLightNumber();
    FWidth = OpglLighter->LightBulbWidth();
    OpglLighter->StoreLights(FLights);
    OpglLighter->SetShowLightNumber(false);  // labels need a built font
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // 64 units on 64 pixels: eye-space (0, 0) falls on pixel (32, 32). The depth range 1 to 200
    // holds the scene, which lies around z = -50.
    glOrtho(-32, 32, -32, 32, 1, 200);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A light at (10, 5, 0) gets eye position (13, 3, -50) and shows at pixel (45, 35).
    glTranslatef(3, -2, -50);
    OpglManager->ClearAllCanvas();
  }
  // The lighter is restored before the base fixture ends. The form of PositionAllLights with
  // arguments serves as the setter for bulb switch and width.
  void TearDown() override {
    OpglLighter->PositionAllLights(FShowBulb, FWidth);
    OpglLighter->SetShowRadiance(FShowRadiance);
    OpglLighter->SetShowLightNumber(FShowNumber);
    OpglLighter->SetupLights(FLights);
    TGlFixture::TearDown();
  }

  // GL's position of a light, in eye space.
  static void ExpectLightAt(GLenum aLight, float x, float y, float z, float w) {
    // Starting from -1 makes a query that fails show up in the comparison, since no test expects a
    // w of -1.
    GLfloat p[4] = {-1, -1, -1, -1};
    glGetLightfv(aLight, GL_POSITION, p);
    EXPECT_FLOAT_EQ(p[0], x);
    EXPECT_FLOAT_EQ(p[1], y);
    EXPECT_FLOAT_EQ(p[2], z);
    EXPECT_FLOAT_EQ(p[3], w);
  }

  bool FShowBulb = false, FShowRadiance = true, FShowNumber = false;
  float FWidth = 10;
  TGLLights FLights;
};

// Positions are compared in eye space: (10, 5, 0) plus the view's (3, -2, -50) gives (13, 3, -50),
// and the third light's (0, -10, 4) gives (3, -12, -46).
TEST_F(OpglLightGizmoTest, WithoutBulbsNothingIsDrawnButTheLightsArePositioned) {
  OpglLighter->SetupLights({MakeLight(ltOmit, Make3dPoint(10, 5, 0), kRed, true),
                            MakeLight(ltOmit, Make3dPoint(-10, 5, 0), kGreen, false),
                            MakeLight(ltDirect, Make3dPoint(0, -10, 4), kGreen, true)});
  OpglLighter->PositionAllLights(false, 5);
  // Radiance and numbers are on while the bulbs are off, which shows that the bulb switch alone
  // suppresses the whole marker.
  OpglLighter->SetShowRadiance(true);
  OpglLighter->SetShowLightNumber(true);
  OpglLighter->PositionAllLights();
  ASSERT_TRUE(NoGlError());
  EXPECT_EQ(CountPixelsNear(0, 0, 0, 0), kWidth * kHeight);
  ExpectLightAt(GL_LIGHT0, 13, 3, -50, 1);
  ExpectLightAt(GL_LIGHT1, 0, 0, 1, 0);      // switched off: GL's default stays
  ExpectLightAt(GL_LIGHT2, 3, -12, -46, 1);  // a direct light, too, is positional at its place
}

TEST_F(OpglLightGizmoTest, WithLightingOffNoLightIsPositioned) {
  OpglLighter->SetupLights({MakeLight(ltOmit, Make3dPoint(10, 5, 0), kRed, true)});
  OpglLighter->PositionAllLights(true, 5);
  // Switched off after the settings call. Light 0 must still hold GL's default position, so
  // neither call may have sent one.
  glDisable(GL_LIGHTING);
  OpglLighter->PositionAllLights();
  ASSERT_TRUE(NoGlError());
  EXPECT_EQ(CountPixelsNear(0, 0, 0, 0), kWidth * kHeight);
  ExpectLightAt(GL_LIGHT0, 0, 0, 1, 0);
}

TEST_F(OpglLightGizmoTest, BulbShowsWhereItsLightIs) {
  OpglLighter->SetupLights({MakeLight(ltOmit, Make3dPoint(10, 5, 0), kRed, true),
                            MakeLight(ltOmit, Make3dPoint(-15, -10, 0), kGreen, true)});
  OpglLighter->PositionAllLights(true, 3);
  OpglLighter->SetShowRadiance(true);
  OpglLighter->PositionAllLights();
  ASSERT_TRUE(NoGlError());
  // The view's shift is added by hand: 10 + 3 and 5 - 2 for the red light, -15 + 3 and -10 - 2 for
  // the green one. The last pixel, far from both, guards against a picture that is simply filled.
  EXPECT_TRUE(PixelNear(32 + 13, 32 + 3, 255, 0, 0));
  EXPECT_TRUE(PixelNear(32 - 12, 32 - 12, 0, 255, 0));
  EXPECT_TRUE(PixelNear(2, 60, 0, 0, 0));
}

// The narrow viewport squeezes 64 units into 34 pixels across but keeps 64 down. Light 1 has eye x
// -28 + 3 = -25, so it lies (32 - 25) x 34 / 64 = 3.7 pixels from the left edge. Light 0, at eye x
// -117, comes out at window x of about -15 before clamping.
TEST_F(OpglLightGizmoTest, LabelStandsBesideItsLightAndNeverLeftOfTheViewport) {
  OpglUniFontManager->CreateFontList(1, "All English", "");
  // A viewport on the right part of the window, as when the window shows several.
  glViewport(30, 0, 34, 64);
  // Light 0 projects far left of the window (clamped to window x 0, 30 left of the viewport); light 1
  // 4 pixels right of the viewport's edge, 2 above its bottom.
  OpglLighter->SetupLights({MakeLight(ltOmit, Make3dPoint(-120, 0, 0), kRed, true),
                            MakeLight(ltOmit, Make3dPoint(-28, -28, 0), kRed, true)});
  OpglLighter->PositionAllLights(true, 1);
  OpglLighter->SetShowRadiance(false);
  OpglLighter->SetShowLightNumber(true);
  OpglLighter->PositionAllLights();
  ASSERT_TRUE(NoGlError());
  // The labels come in the font colour (cyan by default); the bulbs are red.
  const std::vector<uint8_t> rgba = ReadRgbaPixels(kWidth, kHeight);
  // kWidth means that no label pixel was found and makes the upper bounds below fail.
  int32_t leftUpper = kWidth, leftLower = kWidth;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint8_t* p = &rgba[static_cast<size_t>((y * kWidth + x) * 4)];
      // Keeps pixels with strong green and little red, which drops both the black background and
      // the red bulbs.
      if (p[1] < 100 || p[0] > 60) continue;
      // Light 0 lies at row 30 and light 1 at row 2, so row 20 parts their labels.
      int32_t& left = y >= 20 ? leftUpper : leftLower;
      left = std::min(left, x);
    }
  // Saved only when an expectation fails.
  auto picture = [&] { return SavePicture(rgba, kWidth, kHeight, "gizmo-labels"); };
  EXPECT_GE(leftUpper, 30) << picture();
  EXPECT_LE(leftUpper, 30 + 2) << picture();
  // The label begins 20 pixels to the right of its light, 30 + 4 + 20 = 54, with 2 pixels of slack
  // for the glyph's own margin.
  EXPECT_GE(leftLower, 30 + 4 + 20) << picture();
  EXPECT_LE(leftLower, 30 + 4 + 20 + 2) << picture();
}

struct TSpotCase {
  const char* Name;
  T3dPoint Position, Direction;
  int32_t InsideX, InsideY;  // a world point inside the cone, off its axis
  int32_t BehindX, BehindY;  // the same point mirrored behind the light
};

// GoogleTest finds this by argument lookup and prints the name instead of the struct's bytes.
void PrintTo(const TSpotCase& c, std::ostream* os) { *os << c.Name; }

class OpglSpotConeTest : public OpglLightGizmoTest, public testing::WithParamInterface<TSpotCase> {};

// In the first row the light is at x = -20 and shines along +x. The inside point (-12, 2) is 8
// units along the 10-unit cone and 2 off its axis, so the direction line cannot be what colours
// it. Its mirror (-28, 2) must stay black, which a cone drawn backwards would fail.
TEST_P(OpglSpotConeTest, ConeWidensAlongTheSpotDirection) {
  const TSpotCase& c = GetParam();
  TGLLight spot = MakeLight(ltSpot, c.Position, kGreen, true);
  spot.SpotToVector = c.Direction;
  OpglLighter->SetupLights({spot});
  OpglLighter->PositionAllLights(true, 5);
  // With radiance off, the green at the inside pixel has to come from the cone.
  OpglLighter->SetShowRadiance(false);
  OpglLighter->PositionAllLights();
  ASSERT_TRUE(NoGlError());
  EXPECT_TRUE(PixelNear(32 + 3 + c.InsideX, 32 - 2 + c.InsideY, 0, 255, 0));
  EXPECT_TRUE(PixelNear(32 + 3 + c.BehindX, 32 - 2 + c.BehindY, 0, 0, 0));
}

// The cone runs 2 W (10) from the light, widening from W / 3 to W; its direction line runs along the axis.
INSTANTIATE_TEST_SUITE_P(
    Spots, OpglSpotConeTest,
    testing::Values(TSpotCase{"Sideways", Make3dPoint(-20, 0, 0), Make3dPoint(1, 0, 0), -12, 2, -28, 2},
                    TSpotCase{"StraightDown", Make3dPoint(0, 20, 0), Make3dPoint(0, -1, 0), 2, 12, 2, 28},
                    TSpotCase{"DownAndAside", Make3dPoint(-10, 10, 0), Make3dPoint(1, -1, 0), -4, 6, -16, 14}),
    [](const testing::TestParamInfo<TSpotCase>& i) { return std::string(i.param.Name); });

struct TStateCase {
  const char* Name;
  bool Blend;
  GLenum Src, Dst;              // GL's factors
  uint32_t FieldSrc, FieldDst;  // the render-context service's factors
  bool ColorMaterial;
  bool Texture0, Texture1;
};

void PrintTo(const TStateCase& c, std::ostream* os) { *os << c.Name; }

class OpglGizmoStateTest : public OpglLightGizmoTest, public testing::WithParamInterface<TStateCase> {};

// Sets a known state, draws an omni light and a spot, then reads the state back. Blending, colour
// material, texture switches, active unit and matrix depth must be as before; depth writing is the
// exception.
TEST_P(OpglGizmoStateTest, BlendingColourMaterialAndTexturesComeBack) {
  const TStateCase& c = GetParam();
  OpglLighter->SetupLights({MakeLight(ltOmit, Make3dPoint(10, 5, 0), kRed, true),
                            MakeLight(ltSpot, Make3dPoint(-10, -10, 0), kGreen, true)});
  OpglLighter->PositionAllLights(true, 3);
  OpglLighter->SetShowRadiance(true);
  // The service's setters run before glBlendFunc, which then changes GL behind the service's back.
  // In the first row GL holds GL_DST_COLOR and GL_ZERO while the service remembers GL_ONE twice,
  // so the test can tell whether both are kept apart.
  OpglManager->SetBlendSrc(c.FieldSrc);
  OpglManager->SetBlendDst(c.FieldDst);
  OpglManager->SetBlend(c.Blend);
  glBlendFunc(c.Src, c.Dst);
  if (c.ColorMaterial)
    glEnable(GL_COLOR_MATERIAL);
  else
    glDisable(GL_COLOR_MATERIAL);
  // GL_TEXTURE_2D is a switch per texture unit, so the unit has to be selected before its switch
  // is set.
  for (uint32_t u : {0u, 1u}) {
    SelectTextureUnit(u);
    if (u == 0 ? c.Texture0 : c.Texture1)
      glEnable(GL_TEXTURE_2D);
    else
      glDisable(GL_TEXTURE_2D);
  }
  SelectTextureUnit(0);
  // Turned off so that the check after drawing proves depth writes are switched on, not merely
  // left alone.
  glDepthMask(GL_FALSE);
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);

  OpglLighter->PositionAllLights();
  ASSERT_TRUE(NoGlError());
  EXPECT_EQ(Enabled(GL_BLEND), c.Blend);
  EXPECT_EQ(GetInt(GL_BLEND_SRC), static_cast<GLint>(c.Src));
  EXPECT_EQ(GetInt(GL_BLEND_DST), static_cast<GLint>(c.Dst));
  EXPECT_EQ(OpglManager->BlendSrc(), c.FieldSrc);
  EXPECT_EQ(OpglManager->BlendDst(), c.FieldDst);
  EXPECT_EQ(Enabled(GL_COLOR_MATERIAL), c.ColorMaterial);
  EXPECT_EQ(GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
  EXPECT_EQ(GetInt(GL_MODELVIEW_STACK_DEPTH), depth);
  EXPECT_TRUE(OpglManager->DepthWritable());  // the frame's next clear needs depth writes
  // The active unit was checked above, so it may change now to reach the other unit's switch.
  SelectTextureUnit(1);
  EXPECT_EQ(Enabled(GL_TEXTURE_2D), c.Texture1);
  SelectTextureUnit(0);
  EXPECT_EQ(Enabled(GL_TEXTURE_2D), c.Texture0);
}

INSTANTIATE_TEST_SUITE_P(States, OpglGizmoStateTest,
                         testing::Values(TStateCase{"BlendOffTexturesOff", false, GL_DST_COLOR, GL_ZERO, GL_ONE, GL_ONE,
                                                    false, false, false},
                                         TStateCase{"BlendOnColourMaterialOn", true, GL_ONE, GL_ONE, GL_ONE, GL_ONE,
                                                    true, true, false},
                                         TStateCase{"BothTexturesOn", false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                                    GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true, true, true}),
                         [](const testing::TestParamInfo<TStateCase>& i) { return std::string(i.param.Name); });

}  // namespace
