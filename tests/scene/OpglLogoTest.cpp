/*
 * Checks the rotating logo held in the global GLPormelLogo. The angle rules are tested as plain
 * functions, then again through the drawn frame, chip and ball, whose turn is measured from the
 * vertices GL returns in feedback mode. Further tests read pixels for the ball's size and GL's
 * material values for the colour mix. A fixture saves and restores the logo's settings around the
 * drawing tests, while the settings test replaces the global object and works with the settings
 * file.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "common/GlFixture.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/ProcessInfo.h"
#include "platform/SysUtils.h"
#include "scene/OpglMaterialDefine.h"
#include "scene/PormelLogo.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- the angle rules ----

struct TAngleCase {
  const char* Name;
  // A pointer to the rule lets one table and one test cover both the part and the ball rule.
  float (*Rule)(float);
  float Degree;
  float Expected;
};

void PrintTo(const TAngleCase& c, std::ostream* os) { *os << c.Name; }

class LogoAngleTest : public testing::TestWithParam<TAngleCase> {};

TEST_P(LogoAngleTest, AngleIsBroughtIntoRange) {
  const TAngleCase& c = GetParam();
  // Exact comparison works because the expected angles are whole numbers. NaN would not even equal
  // itself, so the rules' answer of 0 can be checked this way.
  EXPECT_EQ(c.Rule(c.Degree), c.Expected);
}

// The part rule removes whole turns and keeps the sign: 725 - 2 x 360 = 5. Angles up to 360 either
// way stay, so 720 ends at 360, not 0. The ball rule does no such reduction; beyond 360 it gives
// 0. For the huge angle, 3600001536 - 10000004 x 360 = 96, while floats of that size lie 256
// apart, so taking off 360 at a time could not reach the exact result.
INSTANTIATE_TEST_SUITE_P(Rules, LogoAngleTest,
                         testing::Values(TAngleCase{"Part725", LogoPartAngle, 725, 5},
                                         TAngleCase{"PartMinus725", LogoPartAngle, -725, -5},
                                         TAngleCase{"Part360Stays", LogoPartAngle, 360, 360},
                                         TAngleCase{"PartMinus360Stays", LogoPartAngle, -360, -360},
                                         TAngleCase{"Part720EndsAt360", LogoPartAngle, 720, 360},
                                         TAngleCase{"Part45", LogoPartAngle, 45, 45},
                                         // 10^7 turns and 96 degrees: a float this large, less 360, rounds.
                                         TAngleCase{"PartHugeExact", LogoPartAngle, 3600001536.0f, 96},
                                         TAngleCase{"PartNaNUnturned", LogoPartAngle, kNaN, 0},
                                         TAngleCase{"PartInfinityUnturned", LogoPartAngle, -kInf, 0},
                                         TAngleCase{"Ball400Unturned", LogoBallAngle, 400, 0},
                                         TAngleCase{"BallMinus300", LogoBallAngle, -300, -300},
                                         TAngleCase{"Ball360", LogoBallAngle, 360, 360},
                                         TAngleCase{"BallNaNUnturned", LogoBallAngle, kNaN, 0}),
                         [](const testing::TestParamInfo<TAngleCase>& i) { return std::string(i.param.Name); });

// ---- drawing ----

// Gives the logo's settings back after a test.
class OpglLogoTest : public TGlFixture {
 protected:
  void SetUp() override {
    TGlFixture::SetUp();
    // Fetched for each test, because the settings test frees the global object and puts a new one
    // in its place.
    L = GLPormelLogo;
    FLogoWidth = L->LogoWidth();
    FScale = L->Scale();
    FMaterialID = L->MaterialID();
    FMaterial = L->LogoMaterial();
    FColourTracking = L->EnableColorMaterial();
    FMix = L->MixLogoColor();
    FMixRate = L->MixRate();
    FFrameAxes = L->FrameRotateAxies();
    FChipAxes = L->ChipRotateAxies();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel with the logo's centre at pixel (32, 32). The depth range reaches equally
    // far to both sides, as the logo is drawn around z = 0.
    glOrtho(-32, 32, -32, 32, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  // Mirrors SetUp setting by setting. A setting that a new test changes has to be added to both,
  // or it leaks into the tests that follow.
  void TearDown() override {
    L->SetLogoWidth(FLogoWidth);
    L->SetScale(FScale);
    L->SetMaterialID(FMaterialID);
    L->SetLogoMaterial(FMaterial);
    L->SetEnableColorMaterial(FColourTracking);
    L->SetMixLogoColor(FMix);
    L->SetMixRate(FMixRate);
    L->SetFrameRotateAxies(FFrameAxes);
    L->SetChipRotateAxies(FChipAxes);
    TGlFixture::TearDown();
  }

  TGLPormelLogo* L = nullptr;
  float FLogoWidth = 0, FScale = 0, FMixRate = 0;
  TMaterialType FMaterialID = mtUserDefine;
  TGLMaterial FMaterial{};
  bool FColourTracking = false, FMix = false;
  TRotateAxisSet FFrameAxes, FChipAxes;
};

enum TLogoPart { lpFrame, lpChip, lpBall };

// The window positions of every vertex GL receives while one part is drawn (feedback mode, GL_3D).
std::vector<float> FeedbackVertices(TLogoPart aPart, float aDegree) {
  // Room for 262144 values. If that were too little, glRenderMode would return a negative count,
  // the loop would not run and the result would be empty, which the caller asserts against.
  std::vector<GLfloat> buffer(1 << 18);
  // GL wants the buffer before feedback mode is entered. In that mode vertices are transformed and
  // clipped but no pixels are drawn.
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  switch (aPart) {
    case lpFrame: GLPormelLogo->DrawFrame(aDegree); break;
    case lpChip: GLPormelLogo->DrawChip(aDegree); break;
    case lpBall: GLPormelLogo->DrawBall(aDegree); break;
  }
  // Going back to render mode returns the number of floats written, tokens included.
  const GLint n = glRenderMode(GL_RENDER);
  std::vector<float> xy;
  for (GLint i = 0; i < n;) {
    // Tokens arrive as floats among the coordinates. A polygon token is followed by its vertex
    // count, while lines and points have fixed counts of 2 and 1.
    const GLint token = static_cast<GLint>(buffer[static_cast<size_t>(i++)]);
    GLint vertices = 0;
    if (token == GL_POLYGON_TOKEN)
      vertices = static_cast<GLint>(buffer[static_cast<size_t>(i++)]);
    else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN)
      vertices = 2;
    else if (token == GL_POINT_TOKEN)
      vertices = 1;
    else
      ADD_FAILURE() << "unexpected feedback token " << token;
    // With GL_3D a vertex takes three floats. The depth is skipped, and 32 is taken off x and y so
    // that they are measured from the logo's centre.
    for (GLint v = 0; v < vertices; ++v, i += 3) {
      xy.push_back(buffer[static_cast<size_t>(i)] - 32);
      xy.push_back(buffer[static_cast<size_t>(i + 1)] - 32);
    }
  }
  return xy;
}

struct TTurnCase {
  const char* Name;
  TLogoPart Part;
  TRotateAxisSet Axes;
  float Degree;
  float Turn;  // the turn about +Z seen in the picture, in -180..180
};

void PrintTo(const TTurnCase& c, std::ostream* os) { *os << c.Name; }

class OpglLogoTurnTest : public OpglLogoTest, public testing::WithParamInterface<TTurnCase> {};

// Draws the part unturned and turned and compares one vertex. Both runs send their vertices in the
// same order, so an index names the same corner in both; the equal sizes asserted below are needed
// for that.
TEST_P(OpglLogoTurnTest, PartTurnsAboutItsAxes) {
  const TTurnCase& c = GetParam();
  L->SetFrameRotateAxies(c.Axes);
  L->SetChipRotateAxies(c.Axes);
  const std::vector<float> still = FeedbackVertices(c.Part, 0);
  const std::vector<float> turned = FeedbackVertices(c.Part, c.Degree);
  ASSERT_TRUE(NoGlError());
  ASSERT_EQ(still.size(), turned.size());
  ASSERT_FALSE(still.empty());
  // The vertex farthest from the centre tells the turn best.
  size_t far = 0;
  // The longer the arm, the less a small error in its end point changes the angle.
  for (size_t i = 0; i < still.size(); i += 2)
    if (std::hypot(still[i], still[i + 1]) > std::hypot(still[far], still[far + 1])) far = i;
  const double ax = still[far], ay = still[far + 1], bx = turned[far], by = turned[far + 1];
  // The arc tangent of cross product over dot product gives the signed angle between the two arms.
  // It lies within -180..180, so a ball turned by -300 is seen at 60.
  const double turn = std::atan2(ax * by - ay * bx, ax * bx + ay * by) * 180 / M_PI;
  EXPECT_NEAR(turn, c.Turn, 0.5);
}

// The frame shows the reduced angle, 725 as 5, and stays still without axes. The chip turns by the
// same amount the opposite way. The ball at 400 is drawn unturned, as its rule gives 0.
INSTANTIATE_TEST_SUITE_P(Parts, OpglLogoTurnTest,
                         testing::Values(TTurnCase{"Frame725", lpFrame, TRotateAxisSet{raZ}, 725, 5},
                                         TTurnCase{"FrameMinus725", lpFrame, TRotateAxisSet{raZ}, -725, -5},
                                         TTurnCase{"FrameWithoutAxes", lpFrame, TRotateAxisSet{}, 30, 0},
                                         TTurnCase{"ChipTurnsTheOtherWay", lpChip, TRotateAxisSet{raZ}, 725, -5},
                                         TTurnCase{"Ball40", lpBall, TRotateAxisSet{raZ}, 40, 40},
                                         TTurnCase{"Ball400Unturned", lpBall, TRotateAxisSet{raZ}, 400, 0},
                                         TTurnCase{"BallMinus300", lpBall, TRotateAxisSet{raZ}, -300, 60}),
                         [](const testing::TestParamInfo<TTurnCase>& i) { return std::string(i.param.Name); });

TEST_F(OpglLogoTest, BallCoversTheCentreAndLeavesTheMatrixAsItWas) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Without lighting the colour is flat across the ball, so its centre and its rim can be held to
  // the same value.
  glDisable(GL_LIGHTING);
  L->SetEnableColorMaterial(true);
  L->SetLogoWidth(30);  // radius 10
  L->SetScale(1.5f);    // 15 on the screen
  GLfloat before[16], after[16];
  // The matrices are compared exactly. Saving and restoring the matrix passes this; turning and
  // scaling back would leave rounding errors.
  glGetFloatv(GL_MODELVIEW_MATRIX, before);
  L->DrawBall(30);
  ASSERT_TRUE(NoGlError());
  glGetFloatv(GL_MODELVIEW_MATRIX, after);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]) << i;
  EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
  // Unlit, the ball shows the current colour: DiffuseColor.
  EXPECT_TRUE(PixelNear(32, 32, 179, 179, 179, 3));
  // The ball reaches 15 pixels from the centre, so 13 lies inside and 17 outside. At the default
  // scale of 1 it would end at 10, and the first of these would be black.
  EXPECT_TRUE(PixelNear(32 + 13, 32, 179, 179, 179, 3));
  EXPECT_TRUE(PixelNear(32 + 17, 32, 0, 0, 0));
}

// The mix is rate x part colour + (1 - rate) x material. With the chip's red of 0.8 and rate 0.3,
// red gets 0.24 plus 0.7 of the gold's red, while green and blue keep 0.7 of the gold's.
TEST_F(OpglLogoTest, MixedMaterialBlendsThePartColourIntoTheDiffuse) {
  const TGLMaterial& gold = DefaultGLMaterials[6];
  L->SetLogoMaterial(gold);
  L->SetMaterialID(mtOthers);
  L->SetMixLogoColor(true);
  L->SetMixRate(0.3f);
  // With colour tracking off, the material GL reports is what the logo sent and not the current
  // colour.
  L->SetEnableColorMaterial(false);
  L->DrawChip(0);
  ASSERT_TRUE(NoGlError());
  GLfloat d[4], e[4], back[4], shine = 0;
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, d);
  glGetMaterialfv(GL_FRONT, GL_EMISSION, e);
  glGetMaterialfv(GL_BACK, GL_DIFFUSE, back);
  glGetMaterialfv(GL_FRONT, GL_SHININESS, &shine);
  EXPECT_NEAR(d[0], 0.3f * 0.8f + 0.7f * gold.mtDiffuse[0], 1e-5f);
  EXPECT_NEAR(d[1], 0.7f * gold.mtDiffuse[1], 1e-5f);
  EXPECT_NEAR(d[2], 0.7f * gold.mtDiffuse[2], 1e-5f);
  EXPECT_EQ(d[3], 0.5f);
  EXPECT_NEAR(e[0], 0.1f, 1e-6f);  // EmissionColor
  // The back faces get a plain blue of their own, untouched by the mix.
  EXPECT_EQ(back[2], 1.0f);
  EXPECT_EQ(back[0] + back[1], 0.0f);
  // The shine is stored as a fraction and sent as a whole number on GL's scale of 0 to 128.
  EXPECT_EQ(shine, std::nearbyint(gold.mtShinePercent * 128));
  EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));

  // A shine fraction beyond any integer is refused before the material changes.
  TGLMaterial bad = gold;
  bad.mtShinePercent = 1e30f;
  bad.mtDiffuse = TGLColor{{0, 0, 1, 1}};
  // Without mixing, the bad material would show as pure blue with a red of 0. The last check finds
  // the earlier mixed red instead, so nothing was sent before the exception.
  L->SetMixLogoColor(false);
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  L->SetLogoMaterial(bad);
  EXPECT_THROW(L->DrawFrame(0), ERangeError);
  GLint depthAfter = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
  // A matrix pushed before the exception and not popped would show here and would shift later
  // drawing.
  EXPECT_EQ(depthAfter, depth);
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, d);
  EXPECT_NEAR(d[0], 0.3f * 0.8f + 0.7f * gold.mtDiffuse[0], 1e-5f);
}

TEST(OpglLogo, SettingsKeepTheirFourKeys) {
  const std::string ini = ChangeFileExt(ExecutableFileName(), ".ini");
  // Free writes the settings, so it has to come before the file is prepared, or it would overwrite
  // the values below.
  GLPormelLogo->Free();
  {
    // The block closes the stream, which puts the text on disk before Create reads it.
    std::ofstream out(ini);
    out << "[TGLPormelLogo]\nFLogoWidth=44.5\nFScale=2\nFMixLogoColor=1\nFMixRate=0.75\n";
  }
  GLPormelLogo = TGLPormelLogo::Create();
  EXPECT_EQ(GLPormelLogo->LogoWidth(), 44.5f);
  EXPECT_EQ(GLPormelLogo->Scale(), 2.0f);
  EXPECT_TRUE(GLPormelLogo->MixLogoColor());
  EXPECT_EQ(GLPormelLogo->MixRate(), 0.75f);
  // The material is not among the four keys and has its default after loading.
  EXPECT_EQ(GLPormelLogo->LogoMaterial().mtName.str(), "Gold");
  // Two settings change and two stay as loaded, so the file must show 12.25 and false beside the
  // untouched 2 and 0.75. These numbers have exact binary forms and can be compared without
  // tolerance.
  GLPormelLogo->SetLogoWidth(12.25f);
  GLPormelLogo->SetMixLogoColor(false);
  GLPormelLogo->Free();
  TIniFile file(ini);
  EXPECT_EQ(file.ReadFloat("TGLPormelLogo", "FLogoWidth", 0), 12.25);
  EXPECT_EQ(file.ReadFloat("TGLPormelLogo", "FScale", 0), 2.0);
  EXPECT_FALSE(file.ReadBool("TGLPormelLogo", "FMixLogoColor", true));
  EXPECT_EQ(file.ReadFloat("TGLPormelLogo", "FMixRate", 0), 0.75);
  // Without a settings file the defaults stay.
  DeleteFile(ini);
  GLPormelLogo = TGLPormelLogo::Create();
  EXPECT_EQ(GLPormelLogo->LogoWidth(), 20.0f);
  EXPECT_EQ(GLPormelLogo->Scale(), 1.0f);
  EXPECT_FALSE(GLPormelLogo->MixLogoColor());
  EXPECT_EQ(GLPormelLogo->MixRate(), 0.3f);
  // The axes are not kept in the file either; by default the frame turns about X and the chip
  // about Y.
  EXPECT_TRUE(GLPormelLogo->FrameRotateAxies() == TRotateAxisSet{raX});
  EXPECT_TRUE(GLPormelLogo->ChipRotateAxies() == TRotateAxisSet{raY});
  // Removes any file still there, so a logo created later does not load this test's values.
  DeleteFile(ini);
}

}  // namespace
