/*
 * Tests that what is written to OpglManager reaches the GL context, and that the state it
 * remembers can be given to another context. The fixture tests start from a fresh context with the
 * remembered defaults, call a setter and read the result back through GL queries or pixels. The
 * switch table holds such pairs of write and read-back as functions, run by one parameterised
 * body. The last tests work without the fixture and cover the splitting of colours, refused window
 * handles and the settings file; the settings test releases and recreates the global OpglManager
 * itself.
 */
#include "scene/OpglManage.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "common/GlFixture.h"
#include "common/TestEnv.h"
#include "platform/IniFile.h"
#include "platform/ProcessInfo.h"
#include "platform/SysUtils.h"
#include "scene/SceneTestSupport.h"

namespace {

// Only for states with one value. The polygon mode and the colour mask return several and would
// write past v, so they are read into arrays.
GLint GetInt(GLenum aName) {
  GLint v = -1;
  glGetIntegerv(aName, &v);
  return v;
}

// Needed beside GetInt because GL scales some values when asked for integers: a depth clear value
// of 1.0 would come back as the largest integer, not as 1.
float GetFloat(GLenum aName) {
  GLfloat v = -1;
  glGetFloatv(aName, &v);
  return v;
}

bool Enabled(GLenum aCap) { return glIsEnabled(aCap) == GL_TRUE; }

// OpglManager outlives a single test, so its remembered settings are reset along with the context;
// otherwise one test's line width or blending would leak into the next.
class OpglManageTest : public TGlFixture {
 protected:
  void SetUp() override {
    TGlFixture::SetUp();
    // Every test starts from the remembered defaults on a freshly initialised context.
    ResetRenderContextDefaults();
  }
};

TEST_F(OpglManageTest, InitialStatesAreGivenToTheContext) {
  EXPECT_TRUE(Enabled(GL_DEPTH_TEST));
  EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_LEQUAL);
  EXPECT_EQ(GetInt(GL_SHADE_MODEL), GL_SMOOTH);
  EXPECT_EQ(GetInt(GL_DRAW_BUFFER), GL_BACK);
  EXPECT_EQ(GetFloat(GL_DEPTH_CLEAR_VALUE), 1.0f);
  EXPECT_EQ(GetInt(GL_STENCIL_CLEAR_VALUE), 5);
  for (GLenum hint :
       {GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT, GL_POLYGON_SMOOTH_HINT, GL_FOG_HINT})
    EXPECT_EQ(GetInt(hint), GL_NICEST) << hint;
  // The nicest hints belong to rqQuality; the table below shows rqQuick giving GL_FASTEST and
  // rqDontCare giving GL_DONT_CARE.
  EXPECT_EQ(OpglManager->RenderQuality(), rqQuality);
  EXPECT_TRUE(Enabled(GL_COLOR_MATERIAL));
  EXPECT_EQ(GetInt(GL_COLOR_MATERIAL_FACE), GL_FRONT_AND_BACK);
  EXPECT_EQ(GetInt(GL_COLOR_MATERIAL_PARAMETER), GL_AMBIENT_AND_DIFFUSE);
  GLfloat shininess = 0;
  // GL's own default is 0, so reading the back face shows that the shininess was set there too.
  glGetMaterialfv(GL_BACK, GL_SHININESS, &shininess);
  EXPECT_EQ(shininess, 120.0f);
  EXPECT_EQ(GetInt(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(GetInt(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_FALSE(Enabled(GL_BLEND));
  EXPECT_TRUE(Enabled(GL_ALPHA_TEST));
  // GL_ALWAYS lets every fragment pass, so the reference of 1.0 has no effect until another
  // function is chosen.
  EXPECT_EQ(GetInt(GL_ALPHA_TEST_FUNC), GL_ALWAYS);
  EXPECT_EQ(GetFloat(GL_ALPHA_TEST_REF), 1.0f);
  EXPECT_TRUE(OpglManager->DepthWritable());
  GLfloat accum[4] = {};
  glGetFloatv(GL_ACCUM_CLEAR_VALUE, accum);
  EXPECT_EQ(accum[3], 0.5f);
  EXPECT_TRUE(NoGlError());
}

TEST_F(OpglManageTest, RendersALitPrimitiveWithTheColourMaterial) {
  // Identity matrices stretch the corners from -1 to 1 over the whole window. They also keep the
  // light direction as written, since GL transforms a light position by the modelview matrix
  // current at the time it is set.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  OpglManager->ClearAllCanvas(0x000000);
  // A w of 0 makes fromViewer a direction rather than a point, so N.L is constant across each
  // quad.
  const GLfloat black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1}, fromViewer[4] = {0, 0, 1, 0};
  // With both ambient terms and the light's specular colour black, only the diffuse term is left
  // and a pixel is simply the colour times N.L.
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  glLightfv(GL_LIGHT0, GL_AMBIENT, black);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, black);
  glLightfv(GL_LIGHT0, GL_POSITION, fromViewer);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glColor3f(0.8f, 0.4f, 0.2f);
  glBegin(GL_QUADS);
  // Left half faces the light; the right half is tilted so that N.L = 0.6.
  glNormal3f(0, 0, 1);
  glVertex3f(-1, -1, 0), glVertex3f(0, -1, 0), glVertex3f(0, 1, 0), glVertex3f(-1, 1, 0);
  // The normal has unit length, 0.64 + 0.36 = 1, so its z part is the cosine without any
  // normalising.
  glNormal3f(0, 0.8f, 0.6f);
  glVertex3f(0, -1, 0), glVertex3f(1, -1, 0), glVertex3f(1, 1, 0), glVertex3f(0, 1, 0);
  glEnd();
  glDisable(GL_LIGHTING);
  EXPECT_TRUE(NoGlError());
  // 0.8, 0.4 and 0.2 of 255 are 204, 102 and 51. On the right 0.6 of these gives 122.4, 61.2 and
  // 30.6, hence 122, 61 and 31.
  EXPECT_TRUE(PixelNear(16, 32, 204, 102, 51));
  EXPECT_TRUE(PixelNear(48, 32, 122, 61, 31));
}

TEST_F(OpglManageTest, ClearAllCanvasUsesTheBackColourWithHalfAlpha) {
  // Red is the lowest byte of the colour value, so 0x336699 means red 0x99, green 0x66 and blue
  // 0x33.
  OpglManager->ClearAllCanvas(0x336699);
  EXPECT_EQ(OpglManager->BackColor(), 0x336699);
  GLfloat clear[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[3], 0.5f);
  EXPECT_TRUE(PixelNear(5, 5, 0x99, 0x66, 0x33));
  // Half of 255 is 127.5, so the stored alpha depends on rounding and gets a tolerance of 1.
  EXPECT_NEAR(Pixel(5, 5).A, 128, 1);
  // A depth-only clear leaves the colour.
  OpglManager->SetBackColor(0xFFFFFF);
  OpglManager->ClearCanvas(bDepthBuffer);
  EXPECT_TRUE(PixelNear(5, 5, 0x99, 0x66, 0x33));
  OpglManager->ClearCanvas(static_cast<uint32_t>(GL_COLOR_BUFFER_BIT));
  EXPECT_TRUE(PixelNear(5, 5, 255, 255, 255));
  EXPECT_TRUE(NoGlError());
}

// One property write and what GL shows for it.
struct SwitchCase {
  const char* Name;
  // Both functions look up OpglManager and the GL state when they run, not when the table is
  // built, so registering the rows needs no context.
  std::function<void()> Write;
  std::function<bool()> Shows;
};
// Test names show the row name, not the bytes.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.Name; }

class OpglManageSwitchTest : public OpglManageTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(OpglManageSwitchTest, WriteIsVisibleInGlGet) {
  GetParam().Write();
  EXPECT_TRUE(GetParam().Shows());
  // Catches a setter that hands GL an invalid value even though the state read back looks right.
  EXPECT_TRUE(NoGlError());
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpglManageSwitchTest,
    testing::Values(
        SwitchCase{"BlendOn", [] { OpglManager->SetBlend(true); },
                   [] { return OpglManager->Blend() && Enabled(GL_BLEND) && GetInt(GL_BLEND_SRC) == GL_SRC_ALPHA; }},
        SwitchCase{"BlendAlphaEnablesWithNewFactors", [] { OpglManager->BlendAlpha(GL_ONE, GL_ZERO); },
                   [] {
                     // GL_ONE and GL_ZERO differ from the initial factors, so the row fails if
                     // BlendAlpha merely enables blending.
                     return Enabled(GL_BLEND) && GetInt(GL_BLEND_SRC) == GL_ONE && GetInt(GL_BLEND_DST) == GL_ZERO &&
                            OpglManager->BlendSrc() == GL_ONE;
                   }},
        SwitchCase{"DepthTestOff", [] { OpglManager->SetDepthEnabled(false); },
                   [] { return !OpglManager->DepthEnabled() && !Enabled(GL_DEPTH_TEST); }},
        SwitchCase{"DepthWritesOff", [] { OpglManager->SetDepthWritable(false); },
                   [] { return !OpglManager->DepthWritable() && GetInt(GL_DEPTH_WRITEMASK) == GL_FALSE; }},
        SwitchCase{"FlatShading", [] { OpglManager->SetSmoothShade(false); },
                   [] { return GetInt(GL_SHADE_MODEL) == GL_FLAT; }},
        SwitchCase{"SmoothPoints", [] { OpglManager->SetSmoothPoint(true); },
                   [] { return OpglManager->SmoothPoint() && Enabled(GL_POINT_SMOOTH); }},
        SwitchCase{"SmoothLines", [] { OpglManager->SetSmoothLine(true); },
                   [] { return OpglManager->SmoothLine() && Enabled(GL_LINE_SMOOTH); }},
        SwitchCase{"SmoothPolygons", [] { OpglManager->SetSmoothPolygon(true); },
                   [] { return OpglManager->SmoothPolygon() && Enabled(GL_POLYGON_SMOOTH); }},
        SwitchCase{"AntiAliasingOn", [] { OpglManager->SetAntiAliasing(true); },
                   [] {
                     // These hints start as GL_NICEST, so GL_DONT_CARE shows that switching
                     // anti-aliasing on changes them as well.
                     return Enabled(GL_POLYGON_SMOOTH) && Enabled(GL_LINE_SMOOTH) &&
                            GetInt(GL_POLYGON_SMOOTH_HINT) == GL_DONT_CARE &&
                            GetInt(GL_LINE_SMOOTH_HINT) == GL_DONT_CARE;
                   }},
        SwitchCase{
            "AntiAliasingOff",
            [] {
              // Switched on first, since smoothing that was never enabled would pass the check
              // without the second call doing anything.
              OpglManager->SetAntiAliasing(true);
              OpglManager->SetAntiAliasing(false);
            },
            [] { return !Enabled(GL_POLYGON_SMOOTH) && !Enabled(GL_LINE_SMOOTH) && !OpglManager->AntiAliasing(); }},
        SwitchCase{"QuickHints", [] { OpglManager->SetRenderQuality(rqQuick); },
                   [] {
                     return GetInt(GL_PERSPECTIVE_CORRECTION_HINT) == GL_FASTEST && GetInt(GL_FOG_HINT) == GL_FASTEST &&
                            GetInt(GL_POINT_SMOOTH_HINT) == GL_FASTEST;
                   }},
        SwitchCase{"DontCareHints", [] { OpglManager->SetRenderQuality(rqDontCare); },
                   [] {
                     return GetInt(GL_LINE_SMOOTH_HINT) == GL_DONT_CARE &&
                            GetInt(GL_POLYGON_SMOOTH_HINT) == GL_DONT_CARE;
                   }},
        SwitchCase{"PolygonModeLineOnBothFaces", [] { OpglManager->SetPolygonMode(GL_LINE); },
                   [] {
                     // GL_POLYGON_MODE yields two values, the front face first and then the back.
                     GLint modes[2] = {};
                     glGetIntegerv(GL_POLYGON_MODE, modes);
                     return modes[0] == GL_LINE && modes[1] == GL_LINE;
                   }},
        SwitchCase{"PolygonModeFillOnBothFaces",
                   [] {
                     // Fill is GL's own default, so another mode is set first to make the write
                     // observable.
                     glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
                     OpglManager->SetPolygonMode(GL_FILL);
                   },
                   [] {
                     GLint modes[2] = {};
                     glGetIntegerv(GL_POLYGON_MODE, modes);
                     return modes[0] == GL_FILL && modes[1] == GL_FILL;
                   }},
        SwitchCase{"UnknownPolygonModeOnlyStored",
                   [] {
                     // GL would reject 0x1234 with an error. The line mode set here has to remain,
                     // and the test body's error check has to stay quiet.
                     glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
                     OpglManager->SetPolygonMode(0x1234);
                   },
                   [] { return OpglManager->GetPolygonMode() == GL_LINE; }},
        SwitchCase{"PolygonModeReadsTheBackFace",
                   [] {
                     // The faces get different modes to show which of them GetPolygonMode reports.
                     glPolygonMode(GL_FRONT, GL_LINE);
                     glPolygonMode(GL_BACK, GL_POINT);
                   },
                   [] { return OpglManager->GetPolygonMode() == GL_POINT; }},
        SwitchCase{"ColourMaskRedOnly", [] { OpglManager->SetMaskColorChanels(TGLRGBAs{glR}); },
                   [] {
                     // GL returns the mask in the order red, green, blue, alpha.
                     GLboolean mask[4] = {};
                     glGetBooleanv(GL_COLOR_WRITEMASK, mask);
                     return mask[0] && !mask[1] && !mask[2] && !mask[3];
                   }},
        SwitchCase{"LineWidthZeroBecomesOne", [] { OpglManager->SetLineWidth(0); },
                   [] { return OpglManager->LineWidth() == 1 && GetFloat(GL_LINE_WIDTH) == 1.0f; }},
        SwitchCase{"NegativeLineWidthBecomesOne", [] { OpglManager->SetLineWidth(-3); },
                   [] { return OpglManager->LineWidth() == 1; }},
        SwitchCase{"LineWidthThree", [] { OpglManager->SetLineWidth(3); },
                   [] { return OpglManager->LineWidth() == 3 && GetFloat(GL_LINE_WIDTH) == 3.0f; }},
        SwitchCase{"PointSizeZeroBecomesOne",
                   [] {
                     // The size of 5 makes the fall to 1 visible, because a fresh context already
                     // has size 1.
                     OpglManager->SetPointSize(5);
                     OpglManager->SetPointSize(0);
                   },
                   [] { return OpglManager->PointSize() == 1; }},
        SwitchCase{"PointSizeFour", [] { OpglManager->SetPointSize(4); },
                   [] { return OpglManager->PointSize() == 4 && GetFloat(GL_POINT_SIZE) == 4.0f; }}),
    [](const testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.Name); });

// Setting a mask has a side effect: the canvas is cleared, so anything drawn before it is lost.
TEST_F(OpglManageTest, ColourMaskClearsAllChannelsBeforeMasking) {
  OpglManager->SetBackColor(0xFFFFFF);
  OpglManager->SetMaskColorChanels(TGLRGBAs{glR});  // clears white with the full mask first
  EXPECT_TRUE(PixelNear(3, 3, 255, 255, 255));
  OpglManager->ClearAllCanvas(0x000000);  // only red is written now
  EXPECT_TRUE(PixelNear(3, 3, 0, 255, 255));
  EXPECT_EQ(OpglManager->MaskColorChanels(), TGLRGBAs{glR});
}

TEST_F(OpglManageTest, ReCallAllGivesAnotherContextTheRememberedState) {
  // These values lie away from GL's defaults, so a setting that ReCallAll passes on can be told
  // from one the new context had already.
  OpglManager->SetSmoothShade(false);
  OpglManager->SetLineWidth(4);
  OpglManager->SetPointSize(3);
  OpglManager->SetBlend(true);
  OpglManager->SetSmoothPoint(true);
  OpglManager->SetPolygonMode(GL_LINE);
  OpglManager->SetMaskColorChanels(TGLRGBAs{glR, glG});
  OpglManager->SetDepthWritable(false);
  OpglManager->BlendAlpha(GL_ONE, GL_ONE);

  // A second context (as the off-screen buffer's) starts from GL's defaults.
  TEglConfigRequest request;
  TEglConfig config = EglChooseConfig(Display(), request);
  TEglContext other = EglCreateContext(Display(), config);
  TEglSurface surface = EglCreatePbufferSurface(Display(), config, 8, 8);
  // GL calls go to the context that is current, so the new one has to be current before ReCallAll.
  ASSERT_TRUE(EglMakeCurrent(surface, other));
  OpglManager->ReCallAll();

  EXPECT_EQ(GetInt(GL_SHADE_MODEL), GL_FLAT);
  EXPECT_EQ(GetFloat(GL_LINE_WIDTH), 4.0f);
  EXPECT_EQ(GetFloat(GL_POINT_SIZE), 1.0f);  // the point size is taken from the new context
  EXPECT_TRUE(Enabled(GL_BLEND));
  EXPECT_TRUE(Enabled(GL_POINT_SMOOTH));
  GLint modes[2] = {};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  // Index 1 is the back face, the one GetPolygonMode reports.
  EXPECT_EQ(modes[1], GL_LINE);
  GLboolean mask[4] = {};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_TRUE(mask[0] && mask[1] && !mask[2] && !mask[3]);
  // The initial state wins over the last depth-write and blend-factor settings.
  EXPECT_EQ(GetInt(GL_DEPTH_WRITEMASK), GL_TRUE);
  EXPECT_EQ(GetInt(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(GetInt(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_TRUE(NoGlError());

  // GL errors are kept per context, so the check above has to come before this release. The
  // release in turn precedes the destroy calls, because EGL puts off destroying a context or
  // surface that is still current.
  EglReleaseCurrent();
  EglDestroySurface(surface);
  EglDestroyContext(other);
  // The fixture's context has to be current again before the setters below, which write to GL as
  // well as to the shared OpglManager.
  MakeCurrent();
  OpglManager->SetPolygonMode(GL_FILL);
  OpglManager->SetLineWidth(1);
  OpglManager->SetSmoothPoint(false);
}

// The value is read from its low byte upwards: 0x20 is red, 0x40 green, 0x80 blue and 0xFF alpha.
// Each is divided by 255, so the alpha becomes exactly 1.0.
TEST(OpglManage, ColorToRGBAReadsAllFourBytes) {
  double r, g, b, a;
  OpglManager->ColorToRGBA(static_cast<TColor>(0xFF804020u), r, g, b, a);
  EXPECT_EQ(r, 0x20 / 255.0);
  EXPECT_EQ(g, 0x40 / 255.0);
  EXPECT_EQ(b, 0x80 / 255.0);
  EXPECT_EQ(a, 1.0);
  EXPECT_TRUE(OpglManager->RenderContextActivated());
}

TEST(OpglManage, CreateRenderContextRefusesMissingWindows) {
  // The 77 is a marker: it survives the refused handle 0 but turns to 0 once a nonzero handle is
  // tried, which shows when the record is rewritten.
  TGLRenderCanvas canvas{0, nullptr, nullptr, 77, nullptr};
  EXPECT_FALSE(OpglManager->CreateRenderContext(0, canvas));
  EXPECT_EQ(canvas.GLHandle, 0u);
  EXPECT_EQ(canvas.GLPalette, 77u);  // handle 0: the record is untouched
  // Without an X display no window can get a context; the handle is kept for a later RestoreCanvas.
  EglSetNativeWindowDisplay(nullptr);
  EXPECT_FALSE(OpglManager->CreateRenderContext(0x1234, canvas));
  EXPECT_EQ(canvas.GLHandle, 0x1234u);
  EXPECT_EQ(canvas.GLDC, nullptr);
  EXPECT_EQ(canvas.GLRC, nullptr);
  EXPECT_EQ(canvas.GLPalette, 0u);
  EXPECT_FALSE(OpglManager->RestoreCanvas(canvas));
}

TEST(OpglManage, AxisLengthIsKeptInTheSettingsFile) {
  const std::string ini = ChangeFileExt(ExecutableFileName(), ".ini");
  // Releasing the object writes the settings file, so this has to happen before the file is
  // prepared; otherwise the release would overwrite the 35.5.
  OpglManager->Free();
  {
    // The inner scope closes the stream, so the text is in the file before Create reads it.
    std::ofstream out(ini);
    out << "[TOpglManager]\nFAxisLength=35.5\n";
  }
  OpglManager = TOpglManager::Create();
  EXPECT_EQ(OpglManager->AxisLength(), 35.5f);
  OpglManager->SetAxisLength(12.25f);
  OpglManager->Free();
  // 12.25 has an exact binary form, as has 35.5, so the comparison needs no tolerance after the
  // trip through text.
  EXPECT_EQ(TIniFile(ini).ReadFloat("TOpglManager", "FAxisLength", 0), 12.25);
  // Without a settings file the default stays.
  DeleteFile(ini);
  OpglManager = TOpglManager::Create();
  EXPECT_EQ(OpglManager->AxisLength(), 20.0f);
  // A program folder that cannot be written does not break the release.
  const std::string program = ExecutableFileName();
  // Set before the release, so the save is aimed at a folder that does not exist instead of the
  // real program folder.
  SetExecutableFileName(MakeTempDir("gone") + "/missing/ReliefViewer");
  EXPECT_NO_THROW(OpglManager->Free());
  // Other tests use the global OpglManager, so a live object has to be left behind after the
  // release.
  OpglManager = TOpglManager::Create();
  SetExecutableFileName(program);
}

}  // namespace
