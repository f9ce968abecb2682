/*
 * Checks the shared OpglLighter in two stages. Without a GL context come the default set, colour
 * conversion, the settings file and the fallback values of the accessors. With a context, a
 * fixture loads the default set before each test, and the tests compare the lighter's record with
 * what GL reports; a further fixture lights a quad with one lamp and reads the shading from
 * pixels. The lighter is a global that outlives a test, and the settings test frees it and creates
 * it anew.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/GlFixture.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/ProcessInfo.h"
#include "platform/SysUtils.h"
#include "scene/OpglLight.h"
#include "utility/MscUtility.h"

namespace {

// A small tolerance, because components such as 128 / 255 have no exact float form. Positions
// below are whole numbers and are compared exactly.
void ExpectColor(const TGLColor& c, float r, float g, float b, float a) {
  EXPECT_NEAR(c[0], r, 1e-6f);
  EXPECT_NEAR(c[1], g, 1e-6f);
  EXPECT_NEAR(c[2], b, 1e-6f);
  EXPECT_NEAR(c[3], a, 1e-6f);
}

void ExpectPoint(const T3dPoint& p, float x, float y, float z, float w) {
  EXPECT_EQ(p.X, x);
  EXPECT_EQ(p.Y, y);
  EXPECT_EQ(p.Z, z);
  EXPECT_EQ(p.W, w);
}

// Builds the set in a local list and does not install it; SetupLights does that. Calling this also
// resets the shared random generator, as a test below shows.
TGLLights DefaultSet(float aRadius = 10) {
  TGLLights lights;
  OpglLighter->InitialLights(lights, Make3dPoint(0, 0, 0), aRadius);
  return lights;
}

// ---- the default set (no context needed) ----

TEST(OpglLight, DefaultSetStandsOnCubeCornersWithItsColours) {
  // Radius 10 puts the lights at distance 20 on each axis. Light 0 is direct, so its W is 0; light
  // 2 is the one spot, and its direction (20, 20, 20) points from its corner through the centre.
  const TGLLights lights = DefaultSet();
  ASSERT_EQ(lights.size(), 8u);
  ExpectPoint(lights[0].Position, 20, 20, 20, 0);
  EXPECT_EQ(lights[0].Tp, ltDirect);
  ExpectPoint(lights[1].Position, 20, 20, -20, 1);
  ExpectPoint(lights[2].Position, -20, -20, -20, 1);
  EXPECT_EQ(lights[2].Tp, ltSpot);
  EXPECT_EQ(lights[2].CutOff, 60);
  EXPECT_EQ(lights[2].FallOff, 7);
  EXPECT_EQ(lights[2].SpotToVector.X, 20);
  EXPECT_EQ(lights[2].SpotToVector.Y, 20);
  EXPECT_EQ(lights[2].SpotToVector.Z, 20);
  ExpectPoint(lights[7].Position, -20, -20, 20, 1);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(lights[i].LightID, GL_LIGHT0 + i);
    // Lights 0 to 3 start switched on, 4 to 7 off.
    EXPECT_EQ(lights[i].Enabled, i < 4) << i;
    if (i != 2) {
      EXPECT_EQ(lights[i].CutOff, 180) << i;
      EXPECT_EQ(lights[i].FallOff, 0) << i;
    }
    if (i != 0 && i != 2) {
      EXPECT_EQ(lights[i].Tp, ltOmit) << i;
    }
  }
  const float k = 1 / 255.0f;
  const float fixed[4][3] = {{1, 0, 0}, {0, 128 * k, 0}, {0, 0, 1}, {0, 1, 0}};
  // The components of lights 4 to 7 are multiples of 85, thirds of the full 255.
  const float generated[4][3] = {
      {170 * k, 255 * k, 170 * k}, {85 * k, 170 * k, 85 * k}, {85 * k, 85 * k, 85 * k}, {170 * k, 170 * k, 85 * k}};
  for (size_t i = 0; i < 8; ++i) {
    const float* rgb = i < 4 ? fixed[i] : generated[i - 4];
    // The three parts of a light share one colour, with alpha 0.5.
    for (const TGLColor* c : {&lights[i].AmbientColor, &lights[i].DiffuseColor, &lights[i].SpecularColor}) {
      SCOPED_TRACE(i);
      ExpectColor(*c, rgb[0], rgb[1], rgb[2], 0.5f);
    }
  }
}

// The number drawn after building the set must equal the first one drawn after seeding with 1200.
// Code that draws random numbers after InitialLights therefore continues from that seed, whatever
// was seeded earlier.
TEST(OpglLight, DefaultSetLeavesTheSharedGeneratorAt1200) {
  DefaultSet();
  const int32_t next = RandomValue(1000000);
  SetRandomSeed(1200);
  EXPECT_EQ(next, RandomValue(1000000));
}

struct TRadiusCase {
  const char* Name;
  float Radius;
  float Distance;
};
// Test names show the row name, not the bytes.
void PrintTo(const TRadiusCase& c, std::ostream* os) { *os << c.Name; }

class OpglLightRadius : public testing::TestWithParam<TRadiusCase> {};

TEST_P(OpglLightRadius, DistanceIsTwiceTheRadiusRoundedTiesToEven) {
  const TGLLights lights = DefaultSet(GetParam().Radius);
  EXPECT_EQ(lights[0].Position.X, GetParam().Distance);
  EXPECT_EQ(lights[2].Position.Z, -GetParam().Distance);
}

INSTANTIATE_TEST_SUITE_P(Radii, OpglLightRadius,
                         testing::Values(TRadiusCase{"TieDownToEven", 10.25f, 20},
                                         TRadiusCase{"TieUpToEven", 10.75f, 22}, TRadiusCase{"NoTie", 10.6f, 21}),
                         [](const testing::TestParamInfo<TRadiusCase>& i) { return std::string(i.param.Name); });

TEST(OpglLight, WithoutGlLightsAccessorsGiveDefaultsAndSettersDoNothing) {
  // The rest means nothing if a context is current, so the test stops here in that case.
  ASSERT_EQ(OpglLighter->LightNum(), 0);  // no context is current
  EXPECT_EQ(OpglLighter->GetLightCutOff(0), 10);
  EXPECT_EQ(OpglLighter->GetLightFallOff(3), 0);
  EXPECT_EQ(OpglLighter->GetLightType(1), ltOmit);
  ExpectColor(OpglLighter->GetLightColor(0), 0.2f, 0.2f, 0.2f, 1);
  ExpectPoint(OpglLighter->GetLightDirection(0), 0, 0, 0, -1);
  EXPECT_EQ(OpglLighter->GetLightGLID(3), 0u);
  // A copy, since a reference would compare the record with itself after the setter ran.
  const TGLLights before = OpglLighter->Lights();
  OpglLighter->SetLightCutOff(2, 33);
  EXPECT_EQ(OpglLighter->Lights()[2].CutOff, before[2].CutOff);
}

// TColor keeps red in the low byte, then green, then blue. 0x11FF8000 thus gives red 0, green 0x80
// and blue 0xFF; the top byte 0x11 plays no part and alpha comes out as 0.5.
TEST(OpglLight, ColourConversions) {
  float r, g, b, a;
  OpglLighter->TColorToRGBA(0x11FF8000, r, g, b, a);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g, static_cast<float>(128 / 255.0));
  EXPECT_EQ(b, 1);
  EXPECT_EQ(a, 0.5f);
  TColor c = 0;
  // Half of 255 is 127.5 and becomes 128, or 0x80. The colour is both returned and stored in the
  // last argument.
  EXPECT_EQ(OpglLighter->RGBAToTColor(1, 0.5f, 0, 1, c), static_cast<TColor>(0x0080FF));
  EXPECT_EQ(c, static_cast<TColor>(0x0080FF));
  // Alpha has no place in a TColor but is still held to 0..1.
  EXPECT_THROW(OpglLighter->RGBAToTColor(0, 0, 0, 1.01f, c), ERangeError);
  EXPECT_THROW(OpglLighter->RGBAToTColor(-0.01f, 0, 0, 1, c), ERangeError);
  // This conversion, in contrast, accepts an alpha of 7.
  EXPECT_EQ(OpglLighter->GLColorToTColor(TGLColor{{0, 0, 1, 7}}), static_cast<TColor>(0xFF0000));
}

// The settings keep the bulb width and record the last light's position as LightNum (7 for eight).
TEST(OpglLight, SettingsKeepTheBulbWidthAndTheLastLightNumber) {
  const std::string ini = ChangeFileExt(ExecutableFileName(), ".ini");
  OpglLighter->SetLightBulbWidth(12.5f);
  // Free writes the settings and sets the global to null, so the file can be read from here on and
  // the lighter must be created again before it is next used.
  OpglLighter->Free();
  ASSERT_EQ(OpglLighter, nullptr);
  {
    // The block ends the reader's life before Create runs. 12.5 has an exact binary form, so it
    // survives the trip through text unchanged.
    TIniFile file(ini);
    EXPECT_EQ(file.ReadInteger("TOpglLighter", "LightNum", -1), 7);
    EXPECT_EQ(file.ReadFloat("TOpglLighter", "FLightBulbWidth", 0), 12.5);
  }
  OpglLighter = TOpglLighter::Create();
  EXPECT_EQ(OpglLighter->LightBulbWidth(), 12.5f);
  // The lights themselves are not restored from the file; a new lighter starts with its own eight.
  EXPECT_EQ(OpglLighter->Lights().size(), 8u);  // the default set again
}

// ---- with a context ----

class OpglLightGl : public TGlFixture {
 protected:
  // SetupLights sends to GL, so the context has to exist first. Tests can then count on light 1
  // being omni, light 2 a spot, and lights 0 to 3 being on.
  void SetUp() override {
    TGlFixture::SetUp();
    OpglLighter->SetupLights(DefaultSet());
  }
  float LightFloat(GLenum aLight, GLenum aName) {
    // GL writes four values for a colour or position and one for a cut-off or exponent; the array
    // has room for either. A refused query leaves -1, which no test expects.
    GLfloat v[4] = {-1, -1, -1, -1};
    glGetLightfv(aLight, aName, v);
    return v[0];
  }
};

TEST_F(OpglLightGl, SetupSendsTheSetAndSwitchesLightingOn) {
  EXPECT_EQ(OpglLighter->LightNum(), 8);
  EXPECT_TRUE(OpglLighter->Lighting());
  for (int i = 0; i < 8; ++i) EXPECT_EQ(glIsEnabled(GL_LIGHT0 + i) == GL_TRUE, i < 4) << i;
  GLfloat c[4];
  // Light 3 is the full green of the default set.
  glGetLightfv(GL_LIGHT3, GL_DIFFUSE, c);
  EXPECT_EQ(c[1], 1);
  EXPECT_EQ(LightFloat(GL_LIGHT2, GL_SPOT_CUTOFF), 60);
  EXPECT_EQ(LightFloat(GL_LIGHT2, GL_SPOT_EXPONENT), 7);
  EXPECT_TRUE(OpglLighter->GetLightEnabled(1));
  // Switched off directly in GL, past the lighter. GetLightEnabled asks GL and copies the answer
  // into the record, so Lights() may lag behind such a change until the getter is called.
  glDisable(GL_LIGHT1);
  EXPECT_FALSE(OpglLighter->GetLightEnabled(1));
  EXPECT_FALSE(OpglLighter->Lights()[1].Enabled);  // the answer went into the record
  EXPECT_TRUE(NoGlError());
}

struct TClampCase {
  const char* Name;
  int32_t Light;  // 2 is the spot, 1 an omni light
  bool CutOff;    // else the exponent
  float Value;
  float Stored;
};
// Test names show the row name, not the bytes.
void PrintTo(const TClampCase& c, std::ostream* os) { *os << c.Name; }

class OpglLightClamp : public OpglLightGl, public testing::WithParamInterface<TClampCase> {};

// The limit must hold both in the record and in GL. GL accepts a cut-off of 0 to 90 or exactly 180
// and an exponent of 0 to 128, and answers other values with an error while keeping the old one;
// limiting before sending keeps the two in step.
TEST_P(OpglLightClamp, StoresAndSendsTheLimitedValue) {
  const TClampCase& c = GetParam();
  if (c.CutOff)
    OpglLighter->SetLightCutOff(c.Light, c.Value);
  else
    OpglLighter->SetLightFallOff(c.Light, c.Value);
  const float stored = c.CutOff ? OpglLighter->GetLightCutOff(c.Light) : OpglLighter->GetLightFallOff(c.Light);
  EXPECT_EQ(stored, c.Stored);
  EXPECT_EQ(LightFloat(GL_LIGHT0 + c.Light, c.CutOff ? GL_SPOT_CUTOFF : GL_SPOT_EXPONENT), c.Stored);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// NaN ends at the lower limit 0. A light that is not a spot stores 180 whatever it is given, so
// asking for 120 on light 1 gives 180.
INSTANTIATE_TEST_SUITE_P(
    Limits, OpglLightClamp,
    testing::Values(TClampCase{"SpotCutOffAbove90", 2, true, 120, 90}, TClampCase{"SpotCutOffNegative", 2, true, -5, 0},
                    TClampCase{"SpotCutOffNaN", 2, true, kNaN, 0}, TClampCase{"SpotCutOffInside", 2, true, 45, 45},
                    TClampCase{"OmniCutOffIsAlways180", 1, true, 120, 180},
                    TClampCase{"FallOffAbove128", 1, false, 200, 128}, TClampCase{"FallOffNegative", 2, false, -5, 0},
                    TClampCase{"FallOffNaN", 1, false, kNaN, 0}),
    [](const testing::TestParamInfo<TClampCase>& i) { return std::string(i.param.Name); });

// Becoming a spot narrows the cut-off from 180 to 30 and limits the exponent to 20, while a
// smaller one such as 7 is kept. The direction is the negated position, (20, 20, -20) to (-20,
// -20, 20), which aims at the origin. Turning light 3 into a direct light undoes the cone and sets
// W to 0.
TEST_F(OpglLightGl, TurningALightIntoASpotLimitsItsCone) {
  OpglLighter->SetLightFallOff(1, 50);
  OpglLighter->SetLightType(1, ltSpot);
  EXPECT_EQ(OpglLighter->GetLightCutOff(1), 30);  // from 180
  EXPECT_EQ(OpglLighter->GetLightFallOff(1), 20);
  ExpectPoint(OpglLighter->GetLightDirection(1), -20, -20, 20, 1);
  EXPECT_EQ(LightFloat(GL_LIGHT1, GL_SPOT_CUTOFF), 30);
  OpglLighter->SetLightFallOff(3, 7);
  OpglLighter->SetLightType(3, ltSpot);
  EXPECT_EQ(OpglLighter->GetLightFallOff(3), 7);
  OpglLighter->SetLightType(3, ltDirect);
  EXPECT_EQ(OpglLighter->GetLightPosition(3).W, 0);
  EXPECT_EQ(OpglLighter->GetLightCutOff(3), 180);
  EXPECT_EQ(OpglLighter->GetLightFallOff(3), 0);
}

// With eight GL lights, index 9 means light 1. Negative indices do not wrap: -9, whose C++
// remainder by 8 is -1, throws just as -1 does.
TEST_F(OpglLightGl, IndicesWrapAtTheGlLightCount) {
  EXPECT_EQ(OpglLighter->GetLightGLID(9), static_cast<uint32_t>(GL_LIGHT1));
  OpglLighter->SetLightPosition(9, Make3dPoint(1, 2, 3));
  EXPECT_EQ(OpglLighter->Lights()[1].Position.Y, 2);
  EXPECT_THROW(OpglLighter->GetLightCutOff(-1), ERangeError);
  EXPECT_THROW(OpglLighter->SetLightCutOff(-9, 1), ERangeError);
}

TEST_F(OpglLightGl, LightInfoListsTenParameters) {
  // Identifiers just above and just below the eight lights give an empty text.
  EXPECT_EQ(OpglLighter->GetLightInfo(GL_LIGHT0 + 8), "");
  EXPECT_EQ(OpglLighter->GetLightInfo(GL_LIGHT0 - 1), "");
  const std::string info = OpglLighter->GetLightInfo(GL_LIGHT0);
  size_t lines = 0;
  // A carriage return alone ends a line, the last one too, so counting them counts the parameters.
  for (char ch : info) lines += ch == '\r';
  EXPECT_EQ(lines, 10u);
  EXPECT_EQ(info.back(), '\r');
  EXPECT_EQ(info.substr(0, info.find('\r') + 1), "  Light Ambient :  (1.0, 0.0, 0.0, 0.5)\r");
  EXPECT_NE(info.find("  Light CutOff :  (180.0, "), std::string::npos);
  EXPECT_NE(info.find("  Light Quaratic Attenuation :  (0.0, "), std::string::npos);
}

TEST_F(OpglLightGl, EmptySetChangesNothingAndStoreGivesTheCurrentSet) {
  // The changed cut-off marks the current set. If the empty set replaced it or brought back the
  // defaults, 44 would be lost.
  OpglLighter->SetLightCutOff(2, 44);
  OpglLighter->SetupLights(TGLLights{});
  TGLLights stored;
  OpglLighter->StoreLights(stored);
  ASSERT_EQ(stored.size(), 8u);
  EXPECT_EQ(stored[2].CutOff, 44);
}

TEST_F(OpglLightGl, ReCallAllEndsWithLightingOn) {
  // Lighting goes off first, so finding it on afterwards is the work of ReCallAll. Two-sided
  // lighting is off by default in GL and must be on as well.
  OpglLighter->SetLighting(false);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  OpglLighter->ReCallAll();
  EXPECT_TRUE(OpglLighter->IsLighting());
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  GLint twoSide = 0;
  glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSide);
  EXPECT_EQ(twoSide, 1);
}

// Which lights come on is random, so GL and the record are compared light by light, and the total
// has to be at least one.
TEST_F(OpglLightGl, RandomSwitchingMarksThreeToEightLights) {
  OpglLighter->AllLightsOff();
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i));
  OpglLighter->RandomLightOn();
  int on = 0;
  for (int i = 0; i < 8; ++i) {
    const bool gl = glIsEnabled(GL_LIGHT0 + i) == GL_TRUE;
    EXPECT_EQ(gl, OpglLighter->Lights()[static_cast<size_t>(i)].Enabled) << i;
    on += gl;
  }
  EXPECT_GE(on, 1);
  // 0x0000FF is pure red in TColor order. Ambient takes 0.3 of it and diffuse the full value, with
  // alpha 0.5; light 5 is examined whether or not it is on.
  OpglLighter->ChangeLightsColor(0x0000FF);
  GLfloat c[4];
  glGetLightfv(GL_LIGHT5, GL_AMBIENT, c);
  EXPECT_NEAR(c[0], 0.3f, 1e-6f);
  glGetLightfv(GL_LIGHT5, GL_DIFFUSE, c);
  EXPECT_EQ(c[0], 1);
  EXPECT_EQ(c[3], 0.5f);
}

// A lit quad facing the viewer, one omni light in front of its centre, no ambient light anywhere.
class OpglLightRender : public OpglLightGl {
 protected:
  void SetUp() override {
    OpglLightGl::SetUp();
    TGLLights lights = DefaultSet();
    // Leaves light 1 as the single source. With its ambient and specular parts black and the
    // model's ambient light black too, a pixel's brightness comes from the diffuse term.
    for (TGLLight& light : lights) light.Enabled = false;
    lights[1].Enabled = true;
    lights[1].AmbientColor = TGLColor{{0, 0, 0, 1}};
    lights[1].DiffuseColor = TGLColor{{1, 1, 1, 1}};
    lights[1].SpecularColor = TGLColor{{0, 0, 0, 1}};
    OpglLighter->SetLightModelAmbient(TGLColor{{0, 0, 0, 1}});
    OpglLighter->SetupLights(lights);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Positions reach GL when the frame places the lights.
    const GLfloat position[4] = {0, 0, 1, 1};
    // GL transforms a light position by the modelview matrix current at the call, so this has to
    // follow glLoadIdentity to put the light one unit in front of the quad.
    glLightfv(GL_LIGHT1, GL_POSITION, position);
    // With colour material on, the current colour would replace the material values set below.
    glDisable(GL_COLOR_MATERIAL);
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1}, none[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
  }
  // Clears and draws the square from -1 to 1 at z = 0, then waits for GL to finish. The normal is
  // set once and stays current for the following vertices.
  void DrawQuad() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Lighting is computed per vertex: a fine grid lets a positional light show its falloff.
    constexpr int kCells = 16;
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    for (int j = 0; j < kCells; ++j) {
      for (int i = 0; i < kCells; ++i) {
        // An even number of cells puts a vertex exactly at the centre: i = 8 gives -1 + 16 / 16 =
        // 0. The brightest point is therefore computed and not interpolated.
        const float x0 = -1 + 2.0f * i / kCells, x1 = -1 + 2.0f * (i + 1) / kCells;
        const float y0 = -1 + 2.0f * j / kCells, y1 = -1 + 2.0f * (j + 1) / kCells;
        glVertex3f(x0, y0, 0);
        glVertex3f(x1, y0, 0);
        glVertex3f(x1, y1, 0);
        glVertex3f(x0, y1, 0);
      }
    }
    glEnd();
    glFinish();
  }
};

TEST_F(OpglLightRender, PositionalLightInFrontShadesTheCentreBrightest) {
  DrawQuad();
  // Straight below the light: 0.8 x cos 0 = 204. At a corner, (1, 1) away at height 1: cos = 1 / sqrt 3.
  EXPECT_TRUE(PixelNear(kWidth / 2, kHeight / 2, 204, 204, 204, 3));
  // 204 / 1.732 rounds to 118. The corner pixel's centre lies slightly inside the quad, hence the
  // wider tolerance.
  const int corner = static_cast<int>(std::lround(0.8 * 255 / std::sqrt(3.0)));
  EXPECT_TRUE(PixelNear(0, 0, corner, corner, corner, 6));
  EXPECT_TRUE(NoGlError());
}

TEST_F(OpglLightRender, SwitchedOffLightLeavesTheQuadBlack) {
  // The colours and position stay in GL while the light is off, so switching it on again brings
  // back the same 204 without placing it anew.
  OpglLighter->SetLightEnabled(1, false);
  DrawQuad();
  EXPECT_TRUE(PixelNear(kWidth / 2, kHeight / 2, 0, 0, 0, 1));
  OpglLighter->SetLightEnabled(9, true);  // light 1 again
  DrawQuad();
  EXPECT_TRUE(PixelNear(kWidth / 2, kHeight / 2, 204, 204, 204, 3));
}

TEST_F(OpglLightRender, ChangedColourShowsInTheShading) {
  // Sets ambient, diffuse and specular together. The quad's specular material is black, so that
  // part adds nothing to the pixel and is checked through its getter.
  OpglLighter->SetLightColor(1, TGLColor{{0, 0.5f, 0, 1}});
  DrawQuad();
  // Ambient 0.5 x 0.2 plus diffuse 0.5 x 0.8: half green.
  EXPECT_TRUE(PixelNear(kWidth / 2, kHeight / 2, 0, 128, 0, 3));
  ExpectColor(OpglLighter->GetLightAmbientColor(1), 0, 0.5f, 0, 1);
  ExpectColor(OpglLighter->GetLightSpecularColor(1), 0, 0.5f, 0, 1);
}

}  // namespace
