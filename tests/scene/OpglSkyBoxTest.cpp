/*
 * Draws the sky box into a GL surface and judges it by the pixels read back, along with checks on
 * the texture list. The fixture writes six small marked pictures into a temporary folder; a test
 * loads them through OpglSkyBoxer, renders from an eye point and compares colours. OpglSkyBoxer,
 * OpglTextureManager and OpglManager are shared between tests, so the fixture resets the sky and
 * the list, and loading has to come before rendering. Parameterised groups cover orientation, near
 * and far planes, and the skies under data/SkyBox, whose faces must meet without visible seams.
 */
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/FixtureRoot.h"
#include "common/GlFixture.h"
#include "common/TestEnv.h"
#include "platform/AtomicFile.h"
#include "platform/SysUtils.h"
#include "scene/OpglManage.h"
#include "scene/OpglSkyBox.h"
#include "scene/OpglTextureManage.h"

namespace {

struct TRgb {
  uint8_t R, G, B;
};

// Each face in its own colour with a white top-left quadrant, so a turned or mirrored face shows.
constexpr TRgb kFaceColours[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};
constexpr TRgb kMarker = {255, 255, 255};
constexpr int32_t kFaceSide = 8;

// An uncompressed 24-bit TGA, rows bottom first, of the face's picture.
void WriteTgaFace(const std::string& aFn, TBoxSide aSide) {
  std::vector<uint8_t> b(18, 0);
  b[2] = 2;
  b[12] = kFaceSide, b[14] = kFaceSide, b[16] = 24;
  for (int32_t row = kFaceSide - 1; row >= 0; --row)  // picture rows from the top
    for (int32_t x = 0; x < kFaceSide; ++x) {
      // The side value indexes kFaceColours, so the colours must stay in the order of TBoxSide.
      // With a side of 8 the marker covers rows and columns 0 to 3 of the picture, a quarter of
      // its area.
      const TRgb c = (x < kFaceSide / 2 && row < kFaceSide / 2) ? kMarker : kFaceColours[aSide];
      b.insert(b.end(), {c.B, c.G, c.R});
    }
  AtomicWriteFile(aFn, b.data(), b.size());
}

std::string ShippedSkyDir(const std::string& aName) { return FixtureRoot() + "/../../data/SkyBox/" + aName + "/"; }

class OpglSkyBoxGl : public TGlFixture {
 protected:
  void SetUp() override {
    TGlFixture::SetUp();
    OpglTextureManager->Clear();
    // OpglSkyBoxer keeps its width from one test to the next, and others set 100 or 2000. At 200
    // the farthest corner is about 346 away, inside the far plane of 1000 set below.
    OpglSkyBoxer->SetSkyBoxWidth(200);
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A 90 degree view with equal sides sees exactly one face of a cube from its middle, so
    // quarter points of the view are quarter points of the picture.
    gluPerspective(90, 1, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    FDir = MakeTempDir("sky");
  }
  void TearDown() override {
    // The folder must exist and be empty: that takes the faces away, while a folder that does not
    // exist would leave the old sky loaded, as MissingFolderKeepsTheSky shows.
    OpglSkyBoxer->LoadTextures(MakeTempDir("nosky"), ".tga");  // textures off while the context lives
    OpglTextureManager->Clear();
    TGlFixture::TearDown();
  }

  void WriteFaces(const std::string& aExt) {
    for (int32_t side = bsLeft; side <= bsTop; ++side)
      WriteTgaFace(FDir + "/" + BoxSideNames[side] + aExt, static_cast<TBoxSide>(side));
  }
  // The sky seen from aEye along aForward with aUp on top of the view.
  void RenderFrom(const T3dPoint& aEye, const T3dPoint& aForward, const T3dPoint& aUp) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(aEye.X, aEye.Y, aEye.Z, aEye.X + aForward.X, aEye.Y + aForward.Y, aEye.Z + aForward.Z, aUp.X, aUp.Y,
              aUp.Z);
    // Render gets the same eye as the view, which keeps the viewer in the middle of the box
    // wherever the eye stands.
    OpglSkyBoxer->Render(aEye);
    glFinish();
  }
  // A reference to the live records: a later LoadTextures changes what it shows, so a test that
  // compares before and after must take a copy.
  const TSkyTextures& Faces() const { return OpglSkyBoxer->SkyTextures(); }

  std::string FDir;
};

// ---- orientation ----

struct TViewCase {
  const char* Name;
  TBoxSide Side;
  T3dPoint Forward, Up;
};
void PrintTo(const TViewCase& c, std::ostream* os) { *os << c.Name; }

class OpglSkyBoxView : public OpglSkyBoxGl, public testing::WithParamInterface<TViewCase> {};

TEST_P(OpglSkyBoxView, FaceShowsUprightAndUnmirroredFromInside) {
  const TViewCase& c = GetParam();
  WriteFaces(".tga");
  OpglSkyBoxer->LoadTextures(FDir, ".tga");
  // The eye stands away from the origin so that a box left at the origin would show shifted faces.
  RenderFrom(Make3dPoint(5, -3, 7), c.Forward, c.Up);
  const TRgb face = kFaceColours[c.Side];
  // GL counts pixel rows from the bottom, so y 48 is the upper half. A mirrored face would bring
  // the white quadrant to (48, 48), a flipped or half-turned one into the lower half.
  EXPECT_TRUE(PixelNear(16, 48, kMarker.R, kMarker.G, kMarker.B, 3)) << "top left";
  EXPECT_TRUE(PixelNear(48, 48, face.R, face.G, face.B, 3)) << "top right";
  EXPECT_TRUE(PixelNear(16, 16, face.R, face.G, face.B, 3)) << "bottom left";
  EXPECT_TRUE(PixelNear(40, 24, face.R, face.G, face.B, 3)) << "near the centre";
  EXPECT_TRUE(NoGlError());
}

// Top and bottom are upright with the front picture's side at the top of the view.
INSTANTIATE_TEST_SUITE_P(Sides, OpglSkyBoxView,
                         testing::Values(TViewCase{"Front", bsFront, {0, 0, -1, 1}, {0, 1, 0, 1}},
                                         TViewCase{"Back", bsBack, {0, 0, 1, 1}, {0, 1, 0, 1}},
                                         TViewCase{"Right", bsRight, {1, 0, 0, 1}, {0, 1, 0, 1}},
                                         TViewCase{"Left", bsLeft, {-1, 0, 0, 1}, {0, 1, 0, 1}},
                                         TViewCase{"Top", bsTop, {0, 1, 0, 1}, {0, 0, -1, 1}},
                                         TViewCase{"Bottom", bsBottom, {0, -1, 0, 1}, {0, 0, -1, 1}}),
                         [](const testing::TestParamInfo<TViewCase>& i) { return std::string(i.param.Name); });

// ---- the planes of a scene of any size ----

struct TPlanesCase {
  const char* Name;
  double Near, Far;
};
void PrintTo(const TPlanesCase& c, std::ostream* os) { *os << c.Name; }

class OpglSkyBoxPlanes : public OpglSkyBoxGl, public testing::WithParamInterface<TPlanesCase> {};

// Drawn between the planes of a scene of any size, the sky fills the whole view (no background shows
// where a plane would cut it) and the box keeps the width it was given.
TEST_P(OpglSkyBoxPlanes, SkyFillsTheViewBetweenThePlanes) {
  const TPlanesCase& c = GetParam();
  WriteFaces(".tga");
  OpglSkyBoxer->LoadTextures(FDir, ".tga");
  // A corner of this box is about 3464 away: inside the Ordinary far plane of 4000.1 but far
  // beyond the Thousandth one of 5.5, so there the box must be drawn smaller.
  OpglSkyBoxer->SetSkyBoxWidth(2000);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(90, 1, c.Near, c.Far);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const T3dPoint eye = Make3dPoint(5, -3, 7);
  // Looking into a corner of the box, where its faces lie farthest.
  gluLookAt(eye.X, eye.Y, eye.Z, eye.X + 1, eye.Y + 1, eye.Z - 1, 0, 1, 0);
  OpglSkyBoxer->Render(eye, c.Near, c.Far);
  glFinish();
  // Each face colour has at least one channel at 255, so a pixel near black can just be the
  // cleared background.
  EXPECT_EQ(CountPixelsNear(0, 0, 0, 8), 0) << "the planes cut the sky";
  EXPECT_EQ(OpglSkyBoxer->SkyBoxWidth(), 2000);
  EXPECT_TRUE(NoGlError());
}

INSTANTIATE_TEST_SUITE_P(Scenes, OpglSkyBoxPlanes,
                         testing::Values(TPlanesCase{"Ordinary", 0.5, 4000.1}, TPlanesCase{"Thousandth", 0.00055, 5.5},
                                         TPlanesCase{"Million", 566, 5.66e6}),
                         [](const testing::TestParamInfo<TPlanesCase>& i) { return std::string(i.param.Name); });

TEST(OpglSkyBox, WidthWithinThePlanesKeepsAWidthThatFits) {
  EXPECT_EQ(TOpglSkyBoxer::WidthWithin(2000, 0.5, 4000.1), 2000);  // the main window's own scene
  const float small = TOpglSkyBoxer::WidthWithin(2000, 0.00055, 5.5);
  // The corner, width x sqrt(3) away, must stay inside the far plane, which holds the width just
  // under 3.18 for 5.5.
  EXPECT_LT(small * std::sqrt(3.0), 5.5);
  // 0.055 is 100 times the near plane; the same ratio gives 56600 for 566 below. With 0.5 it would
  // be 50, less than the wanted 2000, so that width stays.
  EXPECT_GE(small, 0.055f);
  EXPECT_EQ(TOpglSkyBoxer::WidthWithin(2000, 566, 5.66e6), 56600);
}

// ---- loading ----

TEST_F(OpglSkyBoxGl, LoadingTwiceListsEachRecordOnce) {
  WriteFaces(".tga");
  OpglSkyBoxer->LoadTextures(FDir, ".tga");
  OpglSkyBoxer->LoadTextures(FDir + "/", ".tga");
  ASSERT_EQ(OpglTextureManager->Count(), 6);
  for (int32_t side = bsLeft; side <= bsTop; ++side) {
    EXPECT_NE(Faces()[side].hTxtObj, 0u) << BoxSideNames[side];
    // The list holds the addresses of the sky's own records, in side order, so a reload must not
    // add them again or move them.
    EXPECT_EQ(OpglTextureManager->GetTexture(side), &Faces()[side]) << BoxSideNames[side];
    EXPECT_EQ(Faces()[side].TxtName, BoxSideNames[side]);
  }
  EXPECT_TRUE(NoGlError());
}

TEST_F(OpglSkyBoxGl, MissingFolderKeepsTheSky) {
  WriteFaces(".tga");
  OpglSkyBoxer->LoadTextures(FDir, ".tga");
  const TSkyTextures before = Faces();
  OpglSkyBoxer->LoadTextures(FDir + "/none", ".tga");
  for (int32_t side = bsLeft; side <= bsTop; ++side) {
    EXPECT_EQ(Faces()[side].hTxtObj, before[side].hTxtObj);
    EXPECT_EQ(glIsTexture(Faces()[side].hTxtObj), GL_TRUE);
  }
  EXPECT_EQ(OpglTextureManager->Count(), 6);
}

TEST_F(OpglSkyBoxGl, FolderWithOnlyTheTopTakesTheOtherFacesAway) {
  WriteFaces(".tga");
  OpglSkyBoxer->LoadTextures(FDir, ".tga");
  const uint32_t oldLeft = Faces()[bsLeft].hTxtObj;
  const std::string only = MakeTempDir("top");
  WriteTgaFace(only + "/Top.tga", bsTop);
  OpglSkyBoxer->LoadTextures(only, ".tga");
  for (int32_t side = bsLeft; side < bsTop; ++side) EXPECT_EQ(Faces()[side].hTxtObj, 0u) << BoxSideNames[side];
  ASSERT_NE(Faces()[bsTop].hTxtObj, 0u);
  EXPECT_EQ(Faces()[bsTop].ImageFn, only + "/Top.tga");
  EXPECT_EQ(OpglTextureManager->Count(), 1);
  // GL may give the freed name to the new top texture, and then the name is in use again; the
  // check has a meaning just when the two differ.
  if (oldLeft != Faces()[bsTop].hTxtObj) {
    EXPECT_EQ(glIsTexture(oldLeft), GL_FALSE);
  }
  // The emptied faces draw in the white material.
  RenderFrom(Make3dPoint(0, 0, 0), Make3dPoint(0, 0, -1), Make3dPoint(0, 1, 0));
  EXPECT_TRUE(PixelNear(40, 24, 255, 255, 255, 3));
}

TEST_F(OpglSkyBoxGl, ExtensionWithoutItsDotFindsNoFile) {
  WriteFaces(".tga");
  OpglSkyBoxer->LoadTextures(FDir, "tga");
  for (int32_t side = bsLeft; side <= bsTop; ++side) EXPECT_EQ(Faces()[side].hTxtObj, 0u);
  EXPECT_EQ(OpglTextureManager->Count(), 0);
}

TEST_F(OpglSkyBoxGl, UnreadableFaceIsLeftWithoutPicture) {
  WriteFaces(".tga");
  AtomicWriteFile(FDir + "/Back.tga", "TGA?", 4);
  OpglSkyBoxer->LoadTextures(FDir, ".tga");
  EXPECT_EQ(Faces()[bsBack].hTxtObj, 0u);
  EXPECT_NE(Faces()[bsFront].hTxtObj, 0u);
  EXPECT_EQ(OpglTextureManager->Count(), 5);
}

// ---- state ----

TEST_F(OpglSkyBoxGl, RenderRestoresEnvironmentPolygonModeAndSwitches) {
  WriteFaces(".tga");
  OpglSkyBoxer->LoadTextures(FDir, ".tga");
  for (const bool depthTest : {true, false}) {
    SCOPED_TRACE(depthTest ? "depth test on" : "depth test off");
    OpglTextureManager->SetTextureEnvironmentMode(GL_MODULATE);
    OpglManager->SetPolygonMode(GL_LINE);
    if (depthTest)
      glEnable(GL_DEPTH_TEST);
    else
      glDisable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    RenderFrom(Make3dPoint(0, 0, 0), Make3dPoint(0, 0, -1), Make3dPoint(0, 1, 0));
    // Filled, unlit and showing its picture although the caller draws lines with lighting on.
    EXPECT_TRUE(PixelNear(40, 24, 0, 0, 255, 3));
    EXPECT_EQ(OpglTextureManager->TextureEnvironmentMode(), GL_MODULATE);
    EXPECT_EQ(OpglManager->GetPolygonMode(), GL_LINE);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), depthTest ? GL_TRUE : GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_TRUE);
    // Nothing reached the depth buffer.
    GLfloat depth = 0;
    // A cleared depth buffer reads 1, and a face in front of the eye would have left less, so 1 at
    // the middle of the view means the sky wrote no depth.
    glReadPixels(32, 32, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_FLOAT_EQ(depth, 1);
    EXPECT_TRUE(NoGlError());
  }
  OpglManager->SetPolygonMode(GL_FILL);
  glDisable(GL_LIGHTING);
}

struct TFarCase {
  const char* Name;
  float Width;
  double Far;
  bool CornerShows;
};
void PrintTo(const TFarCase& c, std::ostream* os) { *os << c.Name; }

class OpglSkyBoxFar : public OpglSkyBoxGl, public testing::WithParamInterface<TFarCase> {};

// A corner of the cube lies Width x sqrt(3) from the eye: a nearer far plane cuts it off.
TEST_P(OpglSkyBoxFar, CornerShowsOnlyWithinTheFarPlane) {
  const TFarCase& c = GetParam();
  WriteFaces(".tga");
  OpglSkyBoxer->LoadTextures(FDir, ".tga");
  OpglSkyBoxer->SetSkyBoxWidth(c.Width);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(90, 1, 1, c.Far);
  RenderFrom(Make3dPoint(20, 30, 40), Make3dPoint(1, 1, -1), Make3dPoint(0, 1, 0));
  const TRgba8 p = Pixel(32, 32);
  EXPECT_EQ(p.R + p.G + p.B > 0, c.CornerShows) << int(p.R) << "," << int(p.G) << "," << int(p.B);
  EXPECT_TRUE(NoGlError());
}

// Corner distances are 200 x 1.732 = 346, between the far planes 330 and 360, and 100 x 1.732 =
// 173, just inside 180.
INSTANTIATE_TEST_SUITE_P(Cases, OpglSkyBoxFar,
                         testing::Values(TFarCase{"Width200Far330", 200, 330, false},
                                         TFarCase{"Width200Far360", 200, 360, true},
                                         TFarCase{"Width100Far180", 100, 180, true}),
                         [](const testing::TestParamInfo<TFarCase>& i) { return std::string(i.param.Name); });

// ---- the shipped skies ----

struct TShippedSky {
  const char* Name;
  const char* Ext;
};
void PrintTo(const TShippedSky& c, std::ostream* os) { *os << c.Name; }

class OpglSkyBoxShipped : public OpglSkyBoxGl, public testing::WithParamInterface<TShippedSky> {};

// Average absolute colour difference between a column and the one to its right, over rows aFromRow
// up to but without aToRow and over red, green and blue; alpha is left out. Rows 16 to 48 give 96
// differences. aToRow must be greater than aFromRow, or the division is by zero.
double MeanColumnStep(const std::vector<uint8_t>& aRgba, int32_t aLeftColumn, int32_t aFromRow, int32_t aToRow) {
  double sum = 0;
  for (int32_t y = aFromRow; y < aToRow; ++y)
    for (int32_t ch = 0; ch < 3; ++ch) {
      const uint8_t* row = aRgba.data() + size_t(y) * TGlFixture::kWidth * 4;
      sum += std::abs(int(row[aLeftColumn * 4 + ch]) - int(row[(aLeftColumn + 1) * 4 + ch]));
    }
  return sum / (3.0 * (aToRow - aFromRow));
}

TEST_P(OpglSkyBoxShipped, AllFacesLoadAndMeetWithoutSeams) {
  const TShippedSky& c = GetParam();
  OpglSkyBoxer->LoadTextures(ShippedSkyDir(c.Name), c.Ext);
  for (int32_t side = bsLeft; side <= bsTop; ++side) {
    ASSERT_NE(Faces()[side].hTxtObj, 0u) << BoxSideNames[side];
    EXPECT_TRUE(Faces()[side].TxtWidth == 256 || Faces()[side].TxtWidth == 512);
    EXPECT_EQ(Faces()[side].TxtHeight, Faces()[side].TxtWidth);
  }
  const T3dPoint normals[6] = {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, -1, 1}, {0, 0, 1, 1}, {0, -1, 0, 1}, {0, 1, 0, 1}};
  int32_t edges = 0;
  for (int32_t a = 0; a < 6; ++a)
    for (int32_t b = a + 1; b < 6; ++b) {
      const T3dPoint& n1 = normals[a];
      const T3dPoint& n2 = normals[b];
      // Opposite normals add up to zero and their faces share no edge. Of the 15 pairs this drops
      // 3 and leaves the 12 edges of a cube, counted below.
      if (n1.X + n2.X == 0 && n1.Y + n2.Y == 0 && n1.Z + n2.Z == 0) continue;  // opposite faces
      ++edges;
      SCOPED_TRACE(std::string(BoxSideNames[a]) + "/" + BoxSideNames[b]);
      // Looking at the middle of the shared edge with the edge upright: it runs down the middle column.
      const T3dPoint forward = Make3dPoint(n1.X + n2.X, n1.Y + n2.Y, n1.Z + n2.Z);
      // The cross product of two normals runs along their shared edge. For Left and Front it is
      // (0, -1, 0), which turns the view upside down, yet the edge still stands upright on the
      // screen.
      const T3dPoint up = Make3dPoint(n1.Y * n2.Z - n1.Z * n2.Y, n1.Z * n2.X - n1.X * n2.Z, n1.X * n2.Y - n1.Y * n2.X);
      glClear(GL_COLOR_BUFFER_BIT);
      RenderFrom(Make3dPoint(0, 0, 0), forward, up);
      const std::vector<uint8_t> px = ReadRgbaPixels(kWidth, kHeight);
      // Rows whose middle column stays on the edge (its ends show the third faces).
      const double seam = MeanColumnStep(px, kWidth / 2 - 1, 16, 48);
      const double beside =
          std::max(MeanColumnStep(px, kWidth / 2 - 3, 16, 48), MeanColumnStep(px, kWidth / 2 + 1, 16, 48));
      // The limit follows the picture's own roughness: a step of 3 beside the edge allows 10
      // across it, and a flat sky still allows 4. SavePicture runs just when the check fails,
      // because googletest evaluates the streamed text only then.
      EXPECT_LE(seam, 2 * beside + 4) << "step across the edge " << seam << ", beside it " << beside << "; picture "
                                      << SavePicture(px, kWidth, kHeight, std::string("sky-") + c.Name);
    }
  EXPECT_EQ(edges, 12);
  EXPECT_TRUE(NoGlError());
}

INSTANTIATE_TEST_SUITE_P(Skies, OpglSkyBoxShipped,
                         testing::Values(TShippedSky{"Sky1", ".tga"}, TShippedSky{"Sky2", ".bmp"},
                                         TShippedSky{"Sky3", ".tga"}),
                         [](const testing::TestParamInfo<TShippedSky>& i) { return std::string(i.param.Name); });

}  // namespace
