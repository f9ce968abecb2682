/*
 * Checks what DrawWorldAxis and DrawCrossMark put on the canvas and which GL state they leave
 * behind. The fixture sets up a view of one world unit per pixel, so a scene point can be
 * projected to a window pixel and the picture searched around it for an expected colour. The state
 * tests set distinctive GL values, draw, and read the values back, so a draw that fails to restore
 * something is caught. OpglManager outlives a single test, which is why the fixture keeps its
 * plane switch in SetUp and puts it back in TearDown.
 */
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "common/GlFixture.h"
#include "scene/OpglManage.h"
#include "scene/OpglTextureManage.h"
#include "scene/OpglUniFontManage.h"
#include "scene/SceneTestSupport.h"

namespace {

constexpr float kAxis = 24;

// Fits only states with a single value: GL_POLYGON_MODE writes two integers and would overrun v,
// so the tests read it into an array. The -1 remains if GL rejects the query.
GLint GetInt(GLenum aName) {
  GLint v = -1;
  glGetIntegerv(aName, &v);
  return v;
}

bool Enabled(GLenum aCap) { return glIsEnabled(aCap) == GL_TRUE; }

// Leaves aUnit as the active texture unit, so later texture calls in the same test act on that
// unit.
bool TextureOn(uint32_t aUnit) {
  SelectTextureUnit(aUnit);
  return Enabled(GL_TEXTURE_2D);
}

class OpglManageAxisTest : public TGlFixture {
 protected:
  void SetUp() override {
    TGlFixture::SetUp();
    // The render-context service's remembered defaults on a freshly initialised context.
    ResetRenderContextDefaults();
    FShowPlane = OpglManager->ShowPlaneXZ();
    // One world unit per pixel; the view turned so that all three axes show.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-32, 32, -32, 32, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The two turns bring the end of X, at 24, to about (18, -8) from the centre, Y to (0, 21) and
    // Z to (-15, -9), so the axes point apart and stay inside the half width of 32.
    glRotatef(30, 1, 0, 0);
    glRotatef(-40, 0, 1, 0);
    // Lit with no lights: the axes show exactly their emission.
    glEnable(GL_LIGHTING);
    OpglManager->ClearAllCanvas();
  }
  void TearDown() override {
    OpglManager->SetShowPlaneXZ(FShowPlane);
    TGlFixture::TearDown();
  }

  // The window pixel of a scene point under the current matrices.
  static void Project(float x, float y, float z, int32_t& aX, int32_t& aY) {
    GLdouble model[16], proj[16], wx = 0, wy = 0, wz = 0;
    GLint view[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, view);
    // The X axis at 0.8 * 24 = 19.2 comes out at about (46.7, 25.8), which the casts cut down to
    // pixel (46, 25).
    gluProject(x, y, z, model, proj, view, &wx, &wy, &wz);
    aX = static_cast<int32_t>(wx);
    aY = static_cast<int32_t>(wy);
  }

  // Whether a pixel within aRadius of (x, y) is within 8 of the colour (stippled lines leave gaps).
  testing::AssertionResult ColourAround(int32_t x, int32_t y, int r, int g, int b, int32_t aRadius) const {
    const std::vector<uint8_t> rgba = ReadRgbaPixels(kWidth, kHeight);
    for (int32_t dy = -aRadius; dy <= aRadius; ++dy)
      for (int32_t dx = -aRadius; dx <= aRadius; ++dx) {
        const int32_t px = x + dx, py = y + dy;
        // Without this skip a search near the edge would read outside the buffer or wrap into the
        // neighbouring row.
        if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) continue;
        const uint8_t* p = &rgba[static_cast<size_t>((py * kWidth + px) * 4)];
        if (std::abs(p[0] - r) <= 8 && std::abs(p[1] - g) <= 8 && std::abs(p[2] - b) <= 8)
          return testing::AssertionSuccess();
      }
    return testing::AssertionFailure() << "no pixel near (" << r << ", " << g << ", " << b << ") around (" << x << ", "
                                       << y << "); picture: " << SavePicture(rgba, kWidth, kHeight, "axis-colour");
  }

  bool FShowPlane = true;
};

struct TAxisCase {
  const char* Name;
  float X, Y, Z;
  int R, G, B;
};

void PrintTo(const TAxisCase& c, std::ostream* os) { *os << c.Name; }

class OpglAxisColourTest : public OpglManageAxisTest, public testing::WithParamInterface<TAxisCase> {};

TEST_P(OpglAxisColourTest, AxisGlowsInItsColourTowardsItsEnd) {
  const TAxisCase& c = GetParam();
  OpglManager->SetShowPlaneXZ(false);
  OpglManager->DrawWorldAxis(kAxis, "+X", "+Y", "+Z");
  ASSERT_TRUE(NoGlError());
  // Four fifths of the way out: clear of the origin, where the axes meet, and of the label.
  int32_t x = 0, y = 0;
  Project(0.8f * c.X, 0.8f * c.Y, 0.8f * c.Z, x, y);
  EXPECT_TRUE(ColourAround(x, y, c.R, c.G, c.B, 3));
  // Nothing beyond the end.
  Project(1.4f * c.X, 1.4f * c.Y, 1.4f * c.Z, x, y);
  // The point at 1.4 * 24 = 33.6 lies 7 to 8 pixels past the axis end on screen, so a radius of 2
  // cannot reach the axis itself.
  EXPECT_FALSE(ColourAround(x, y, c.R, c.G, c.B, 2));
}

INSTANTIATE_TEST_SUITE_P(Axes, OpglAxisColourTest,
                         testing::Values(TAxisCase{"XRed", kAxis, 0, 0, 255, 0, 0},
                                         TAxisCase{"YGreen", 0, kAxis, 0, 0, 255, 0},
                                         TAxisCase{"ZBlue", 0, 0, kAxis, 0, 0, 255}),
                         [](const testing::TestParamInfo<TAxisCase>& i) { return std::string(i.param.Name); });

TEST_F(OpglManageAxisTest, WithoutPlanesPolygonModeAndBlendingAreUntouched) {
  OpglManager->SetShowPlaneXZ(false);
  // Front and back get different modes, so a restore that sets one mode for both faces would fail
  // the checks below.
  glPolygonMode(GL_FRONT, GL_POINT);
  glPolygonMode(GL_BACK, GL_LINE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glLineWidth(3.5f);
  glShadeModel(GL_FLAT);
  glDisable(GL_COLOR_MATERIAL);
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, 0x0F0F);
  OpglManager->DrawWorldAxis();
  ASSERT_TRUE(NoGlError());
  GLint modes[2] = {0, 0};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_POINT);
  EXPECT_EQ(modes[1], GL_LINE);
  EXPECT_TRUE(Enabled(GL_BLEND));
  EXPECT_EQ(GetInt(GL_BLEND_SRC), GL_ONE);
  EXPECT_EQ(GetInt(GL_BLEND_DST), GL_ONE);
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 3.5f);
  EXPECT_EQ(GetInt(GL_SHADE_MODEL), GL_FLAT);
  EXPECT_FALSE(Enabled(GL_COLOR_MATERIAL));
  EXPECT_TRUE(Enabled(GL_LINE_STIPPLE));
  EXPECT_EQ(GetInt(GL_LINE_STIPPLE_PATTERN), 0x0F0F);  // the caller's stipple is its own business
  EXPECT_TRUE(TextureOn(0));
  EXPECT_FALSE(TextureOn(1));
}

TEST_F(OpglManageAxisTest, PlanesGiveEveryStateBackAndEachFaceItsOwnPolygonMode) {
  OpglManager->SetShowPlaneXZ(false);
  OpglManager->DrawWorldAxis();
  // Near-black pixels left by the axes alone; the picture with planes must have fewer.
  const int32_t dark = CountPixelsNear(0, 0, 0, 2);
  OpglManager->ClearAllCanvas();

  OpglManager->SetShowPlaneXZ(true);
  glPolygonMode(GL_FRONT, GL_FILL);
  glPolygonMode(GL_BACK, GL_POINT);
  glDisable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glLineWidth(3.5f);
  glEnable(GL_COLOR_MATERIAL);
  GLint depth = 0;
  // An unbalanced push or pop inside the drawing would show as a different depth afterwards.
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  OpglManager->DrawWorldAxis();
  ASSERT_TRUE(NoGlError());
  EXPECT_LT(CountPixelsNear(0, 0, 0, 2), dark) << "the planes cover more of the picture";
  GLint modes[2] = {0, 0};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_FILL);
  EXPECT_EQ(modes[1], GL_POINT);
  EXPECT_FALSE(Enabled(GL_BLEND));
  EXPECT_EQ(GetInt(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(GetInt(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 3.5f);
  EXPECT_FALSE(Enabled(GL_LINE_STIPPLE));
  EXPECT_TRUE(Enabled(GL_COLOR_MATERIAL));
  EXPECT_EQ(GetInt(GL_MODELVIEW_STACK_DEPTH), depth);
  // Starts at ones, so a query that writes nothing cannot pass for zero emission.
  GLfloat emission[4] = {1, 1, 1, 1};
  glGetMaterialfv(GL_FRONT, GL_EMISSION, emission);
  EXPECT_EQ(emission[0] + emission[1] + emission[2], 0.0f);
}

TEST_F(OpglManageAxisTest, LabelStandsAtTheAxisEnd) {
  OpglUniFontManager->CreateFontList(1, "All English", "");
  OpglManager->SetShowPlaneXZ(false);
  // Eight world units across the picture around the end of X: the label is 1.2 units high.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Eight units on 64 pixels make 8 pixels per unit: the axis end falls on pixel (32, 32) and the
  // label is about 10 pixels high.
  glOrtho(kAxis - 4, kAxis + 4, -4, 4, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Lit by the scene ambient only, the red label material shows 0.2 of its red.
  OpglManager->DrawWorldAxis(kAxis, "", "", "");
  EXPECT_EQ(CountPixelsNear(51, 0, 0, 6), 0);
  OpglManager->ClearAllCanvas();
  OpglManager->DrawWorldAxis(kAxis, "+X", "+Y", "+Z");
  ASSERT_TRUE(NoGlError());
  EXPECT_GT(CountPixelsNear(51, 0, 0, 6), 20);
  // Centred on the end, standing on the axis.
  EXPECT_TRUE(ColourAround(32, 36, 51, 0, 0, 6));
  // Row 16 lies two units below the axis; a radius of 8 reaches up to row 24, still one unit below
  // it.
  EXPECT_FALSE(ColourAround(32, 16, 51, 0, 0, 8));
}

TEST_F(OpglManageAxisTest, CrossMarkCrossesThePointAndRestoresTheLineWidth) {
  // SetUp leaves the modelview matrix current, so this drops the tilt and the point (5, -4) lands
  // on pixel (37, 28).
  glLoadIdentity();
  glLineWidth(2.5f);
  glShadeModel(GL_FLAT);
  OpglManager->DrawCrossMark(Make3dPoint(5, -4, 0), 10);
  ASSERT_TRUE(NoGlError());
  EXPECT_TRUE(ColourAround(32 + 5 + 8, 32 - 4, 255, 0, 0, 1));
  EXPECT_TRUE(ColourAround(32 + 5 - 8, 32 - 4, 255, 0, 0, 1));
  EXPECT_TRUE(ColourAround(32 + 5, 32 - 4 + 8, 0, 255, 0, 1));
  // Red at 8 units but none at 14 bounds the arm length from both sides.
  EXPECT_FALSE(ColourAround(32 + 5 + 14, 32 - 4, 255, 0, 0, 1));
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 2.5f);
  EXPECT_EQ(GetInt(GL_SHADE_MODEL), GL_FLAT);
  EXPECT_TRUE(TextureOn(0));
  EXPECT_TRUE(TextureOn(1));
}

}  // namespace
