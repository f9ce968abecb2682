#include "model/OpglModelPaint.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "common/GlFixture.h"
#include "modelgl/ModelGlScene.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "scene/OpglCamera.h"
#include "scene/OpglManage.h"
#include "scene/OpglTextureManage.h"

namespace {

// An orthographic view of -1..1 (x, y), lighting on without lights: emissive materials show their
// colour. Depth test on, black background.
class ModelPaintGl : public TGlFixture {
 protected:
  void SetUp() override {
    TGlFixture::SetUp();
    SetEmissionOnlyOrthoScene();
    // The blend function a render context starts with (TOpglManager::InitialGLStates); the passes blend
    // with the render state's.
    OpglManager->SetBlendSrc(GL_SRC_ALPHA);
    OpglManager->SetBlendDst(GL_ONE_MINUS_SRC_ALPHA);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Materials = {EmissiveMaterial(1, 0, 0, 1), EmissiveMaterial(0, 0, 1, 0.5f), EmissiveMaterial(0, 1, 0, 1)};
  }

  // The views' two-pass order: opaque faces with depth writes, then transparent ones blended without
  // depth writes.
  void Render(const T3dModels& aModels, TShowModes aModes) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    OpglModelPainter->DrawModelsInPasses(aModels, Materials, aModes);
    glFinish();
  }

  TGLMaterials Materials;
};

// One model: an opaque red quad on the left and a half-transparent blue quad in front of it on the
// right, overlapping in the middle.
T3DModel RedAndBlue() {
  T3DModel m = QuadModel("Both", -0.9f, -0.5f, 0.2f, 0.5f, 0, 0);
  AddQuad(m, -0.2f, -0.5f, 0.9f, 0.5f, 0.5f, 1);
  return m;
}

struct TPassCase {
  const char* Name;
  TShowModes Modes;
  int Left[3], Middle[3], Right[3];  // probes at x = -0.6, 0, 0.6
};

class ModelPaintPasses : public ModelPaintGl, public testing::WithParamInterface<TPassCase> {};

TEST_P(ModelPaintPasses, OpaqueInFrontAndTransparentBlended) {
  const TPassCase& c = GetParam();
  Render({RedAndBlue()}, c.Modes);
  EXPECT_TRUE(PixelNear(12, 32, c.Left[0], c.Left[1], c.Left[2], 3));
  EXPECT_TRUE(PixelNear(32, 32, c.Middle[0], c.Middle[1], c.Middle[2], 3));
  EXPECT_TRUE(PixelNear(51, 32, c.Right[0], c.Right[1], c.Right[2], 3));
  EXPECT_TRUE(NoGlError());
}

INSTANTIATE_TEST_SUITE_P(
    ShowModes, ModelPaintPasses,
    testing::Values(TPassCase{"BothPasses", {asOpaque, asTransparent}, {255, 0, 0}, {128, 0, 128}, {0, 0, 128}},
                    TPassCase{"OpaqueOnly", {asOpaque}, {255, 0, 0}, {255, 0, 0}, {0, 0, 0}},
                    TPassCase{"TransparentOnly", {asTransparent}, {0, 0, 0}, {0, 0, 128}, {0, 0, 128}},
                    TPassCase{"NoModes", {}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}),
    [](const testing::TestParamInfo<TPassCase>& i) { return std::string(i.param.Name); });

TEST_F(ModelPaintGl, AlphaThatIsNotANumberGoesToTheTransparentPass) {
  Materials[1].mtAlpha = std::nanf("");
  T3DModel m = QuadModel("Nan", -0.5f, -0.5f, 0.5f, 0.5f, 0, 1);
  glDisable(GL_BLEND);
  OpglModelPainter->DrawModels({m}, Materials, {asOpaque});
  glFinish();
  EXPECT_TRUE(PixelNear(32, 32, 0, 0, 0, 0));
  OpglModelPainter->DrawModels({m}, Materials, {asTransparent});
  glFinish();
  EXPECT_GT(Pixel(32, 32).B, 0);
}

// Every face is drawn with the common alpha, while its pass still follows its material's own alpha.
TEST_F(ModelPaintGl, AllTransparentAppliesOneAlphaButKeepsThePasses) {
  struct TReset {
    ~TReset() {
      OpglModelPainter->AllTransparent = false;
      OpglModelPainter->AllTransparentAlpha = 0;
    }
  } reset;
  OpglModelPainter->AllTransparent = true;
  OpglModelPainter->AllTransparentAlpha = 0.3f;
  glEnable(GL_BLEND);
  OpglModelPainter->DrawModels({RedAndBlue()}, Materials, {asOpaque});
  glFinish();
  EXPECT_TRUE(PixelNear(12, 32, 77, 0, 0, 3));
  EXPECT_TRUE(PixelNear(51, 32, 0, 0, 0, 0));  // the blue quad belongs to the transparent pass
  EXPECT_TRUE(NoGlError());
}

struct TStateCase {
  const char* Name;
  TObjStates States;
  bool Faces;  // the green quad shows
  bool Box;    // its white wire box shows
};

class ModelPaintStates : public ModelPaintGl, public testing::WithParamInterface<TStateCase> {};

TEST_P(ModelPaintStates, HiddenAndDeletedModelsAreAbsentAndSelectedOnesBoxed) {
  const TStateCase& c = GetParam();
  T3DModel m = QuadModel("Green", -0.5f, -0.5f, 0.5f, 0.5f, 0, 2);
  m.ModelStates = c.States;
  Render({m}, {asOpaque, asTransparent, asTextured, asPerPixelShade});
  if (c.Faces)
    EXPECT_TRUE(PixelNear(32, 32, 0, 255, 0, 3));
  else
    EXPECT_TRUE(PixelNear(32, 32, 0, 0, 0, 0));
  // The box's left edge runs along x = -0.5: window column 16.
  const int whiteOnEdge = Pixel(16, 32).R + Pixel(15, 32).R;
  if (c.Box)
    EXPECT_GT(whiteOnEdge, 200);
  else
    EXPECT_EQ(whiteOnEdge, 0);
}

INSTANTIATE_TEST_SUITE_P(States, ModelPaintStates,
                         testing::Values(TStateCase{"Plain", {}, true, false},
                                         TStateCase{"Hidden", {osHide}, false, false},
                                         TStateCase{"Deleted", {osDeleted}, false, false},
                                         TStateCase{"Selected", {osSelected}, true, true},
                                         TStateCase{"SelectedAndHidden", {osSelected, osHide}, false, true}),
                         [](const testing::TestParamInfo<TStateCase>& i) { return std::string(i.param.Name); });

struct TPlaceCase {
  const char* Name;
  TCoordSystem System;
  bool Shows;
};

class ModelPaintPlacement : public ModelPaintGl, public testing::WithParamInterface<TPlaceCase> {};

// Position (10, 0, 0) and RotY 90: local (1, 0, 0) lands on (10, 0, -1). The view is moved to x 8..12.
TEST_P(ModelPaintPlacement, LocalModelsAreTurnedThenMoved) {
  const TPlaceCase& c = GetParam();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(8, 12, -2, 2, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  T3DModel m;
  m.Name = "Placed";
  m.CoordSystem = c.System;
  m.Position = Make3dPoint4(10, 0, 0, 1);
  m.RotY = 90;
  // A triangle in the local plane x = 1 around (1, 0, 0); turned about Y it faces the viewer.
  m.Vertices = {Make3dPoint4(1, -0.5f, 0.5f, 1), Make3dPoint4(1, -0.5f, -0.5f, 1), Make3dPoint4(1, 0.5f, 0, 1)};
  m.VerticeNum = 3;
  TTriangle f{};
  f.V1 = 0;
  f.V2 = 1;
  f.V3 = 2;
  m.Faces = {f};
  m.FaceNum = 1;
  glEnable(GL_CULL_FACE);
  OpglModelPainter->DrawModel(m, Materials, {asOpaque});
  glFinish();
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  if (c.Shows)
    EXPECT_TRUE(PixelNear(32, 28, 255, 0, 0, 3));
  else
    EXPECT_TRUE(PixelNear(32, 28, 0, 0, 0, 0));
  EXPECT_TRUE(NoGlError());
}

INSTANTIATE_TEST_SUITE_P(Systems, ModelPaintPlacement,
                         testing::Values(TPlaceCase{"Local", csLocal, true}, TPlaceCase{"World", csWorld, false}),
                         [](const testing::TestParamInfo<TPlaceCase>& i) { return std::string(i.param.Name); });

TEST_F(ModelPaintGl, TexturedQuadShowsItsTexels) {
  // 2 x 2 picture: the top row red, green; the bottom row blue, white (texture row 0 is the bottom).
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(2, 2);
  const uint8_t top[6] = {0, 0, 255, 0, 255, 0}, bottom[6] = {255, 0, 0, 255, 255, 255};
  std::copy(top, top + 6, bmp.ScanLine(0));
  std::copy(bottom, bottom + 6, bmp.ScanLine(1));
  uint32_t hTexture = 0;
  ASSERT_TRUE(OpglTextureManager->Add(&bmp, hTexture));
  glBindTexture(GL_TEXTURE_2D, hTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  Materials[2] = EmissiveMaterial(1, 1, 1, 1);
  Materials[2].mtTexture = hTexture;
  T3DModel m = QuadModel("Textured", -1, -1, 1, 1, 0, 2);
  Render({m}, {asOpaque, asTextured});
  EXPECT_TRUE(PixelNear(16, 48, 255, 0, 0, 3));
  EXPECT_TRUE(PixelNear(48, 48, 0, 255, 0, 3));
  EXPECT_TRUE(PixelNear(16, 16, 0, 0, 255, 3));
  EXPECT_TRUE(PixelNear(48, 16, 255, 255, 255, 3));
  // Without asTextured the material shows plain white.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Render({m}, {asOpaque});
  EXPECT_TRUE(PixelNear(16, 48, 255, 255, 255, 3));
  EXPECT_TRUE(NoGlError());
}

struct TPassStateCase {
  const char* Name;
  TShowModes Modes;
  bool Bad;  // a face names a material past the list: the first pass that draws it throws
  bool BlendBefore, DepthWritesBefore;
};

class ModelPaintPassState : public ModelPaintGl, public testing::WithParamInterface<TPassStateCase> {};

TEST_P(ModelPaintPassState, BlendingAndDepthWritesComeBackAsTheyWere) {
  const TPassStateCase& c = GetParam();
  T3DModel m = RedAndBlue();
  if (c.Bad) m.Faces.back().MatID = 3;
  if (c.BlendBefore) glEnable(GL_BLEND);
  glDepthMask(c.DepthWritesBefore ? GL_TRUE : GL_FALSE);
  if (c.Bad)
    EXPECT_THROW(OpglModelPainter->DrawModelsInPasses({m}, Materials, c.Modes), ERangeError);
  else
    OpglModelPainter->DrawModelsInPasses({m}, Materials, c.Modes);
  EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.BlendBefore);
  GLboolean depthWrites = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  EXPECT_EQ(depthWrites == GL_TRUE, c.DepthWritesBefore);
  EXPECT_TRUE(NoGlError());
}

INSTANTIATE_TEST_SUITE_P(Passes, ModelPaintPassState,
                         testing::Values(
                             // Thrown while depth writes are off for the transparent pass.
                             TPassStateCase{"TransparentPassThrows", {asTransparent}, true, false, true},
                             TPassStateCase{"OpaquePassThrows", {asOpaque, asTransparent}, true, true, true},
                             TPassStateCase{"BothPassesDrawn", {asOpaque, asTransparent}, false, true, true},
                             TPassStateCase{"DepthWritesOffBefore", {asOpaque, asTransparent}, false, false, false}),
                         [](const testing::TestParamInfo<TPassStateCase>& i) { return std::string(i.param.Name); });

struct TBadCase {
  const char* Name;
  std::function<void(T3DModel&)> Spoil;
};

class ModelPaintBadIndex : public ModelPaintGl, public testing::WithParamInterface<TBadCase> {};

TEST_P(ModelPaintBadIndex, RaisesBeforeAnythingIsSent) {
  T3DModel m = QuadModel("Bad", -0.5f, -0.5f, 0.5f, 0.5f, 0, 0);
  GetParam().Spoil(m);
  EXPECT_THROW(OpglModelPainter->DrawModel(m, Materials, {asOpaque}), ERangeError);
  EXPECT_THROW(OpglModelPainter->DrawModel(m, Materials), ERangeError);
  glFinish();
  EXPECT_TRUE(PixelNear(32, 32, 0, 0, 0, 0));
  EXPECT_TRUE(NoGlError());  // no glBegin left open
}

INSTANTIATE_TEST_SUITE_P(Indices, ModelPaintBadIndex,
                         testing::Values(TBadCase{"MaterialPastTheList", [](T3DModel& m) { m.Faces[1].MatID = 3; }},
                                         TBadCase{"NegativeMaterial", [](T3DModel& m) { m.Faces[0].MatID = -1; }},
                                         TBadCase{"VertexPastTheArray", [](T3DModel& m) { m.Faces[1].V3 = 4; }},
                                         TBadCase{"NormalPastTheArray", [](T3DModel& m) { m.Faces[0].N2 = 99; }},
                                         TBadCase{"TexturePastTheArray",
                                                  [](T3DModel& m) { m.Faces[1].T1 = 0xFFFFFFFFu; }},
                                         TBadCase{"VerticesButNoFaces",
                                                  [](T3DModel& m) {
                                                    m.Faces.clear();
                                                    m.FaceNum = 0;
                                                  }}),
                         [](const testing::TestParamInfo<TBadCase>& i) { return std::string(i.param.Name); });

// A picked face's highlight over the face as the painter drew it, seen at a grazing angle through a
// perspective view whose planes follow the scene (SceneDepthPlanes), at every scale: both faces of a red
// quad highlighted in white leave no red pixel (no stripes of the face through the highlight), and a
// green quad in front of part of it stays green.
struct THighlightCase {
  const char* Name;
  float Side;
  float ElevationDegrees;  // of the eye above the quad's plane
};

void PrintTo(const THighlightCase& c, std::ostream* os) { *os << c.Name; }

class FaceHighlight : public ModelPaintGl, public testing::WithParamInterface<THighlightCase> {
 protected:
  // The case's eye over the near edge of a quad of its side centred on the origin in z = 0.
  static void LookAtTheQuad() {
    const THighlightCase& c = GetParam();
    const double e = c.ElevationDegrees * 3.14159265358979 / 180;
    const double d = 0.8 * c.Side;
    TGLView view = LookDown(pmPerspective, 1);
    view.EyePoint = Make3dPoint4(0, static_cast<float>(-d * std::cos(e)), static_cast<float>(d * std::sin(e)), 1);
    view.UpVector = Make3dPoint4(0, 0, 1, 1);
    const TDepthPlanes planes = SceneDepthPlanes(d, c.Side / 2 * std::sqrt(2.0), 0);
    view.volumeNear = static_cast<float>(planes.Near);
    view.volumeFar = static_cast<float>(planes.Far);
    OpglCamerer->SetupProjection(view);
    OpglCamerer->SetupModelView(view);
  }
};

TEST_P(FaceHighlight, IsSolidOverTheFaceAtAGrazingAngle) {
  const THighlightCase& c = GetParam();
  const float h = c.Side / 2;
  const T3DModel quad = QuadModel("Picked", -h, -h, h, h, 0, 0);
  // A wall standing up over the quad's near edge, between it and the eye.
  T3DModel front = QuadModel("Front", -h / 4, -h, h / 4, -h / 2, 0, 2);
  for (T3dPoint& p : front.Vertices) {
    p.Z = p.Y + h;
    p.Y = -0.5f * h;
  }
  LookAtTheQuad();
  Render({quad, front}, TShowModes{asOpaque});
  OpglModelPainter->PlaceModel(quad);
  for (int32_t face : {0, 1}) EXPECT_TRUE(OpglModelPainter->DrawFaceHighlight(quad, face, TGLColor{{1, 1, 1, 1}}));
  glFinish();
  ASSERT_TRUE(NoGlError());
  const int32_t white = CountPixelsNear(255, 255, 255, 8);
  EXPECT_GT(white, kWidth * kHeight / 20) << "the quad is out of sight";
  EXPECT_EQ(CountPixelsNear(255, 0, 0, 100), 0) << "the face shows through its highlight";
  EXPECT_GT(CountPixelsNear(0, 255, 0, 8), 0) << "the highlight covers what stands in front";
  EXPECT_FALSE(OpglModelPainter->DrawFaceHighlight(quad, 2, TGLColor{{1, 1, 1, 1}}));
}

// The depths the painter left need not be the highlight's to the last bit: another path (buffers, the
// split's helper contexts, another driver) may place the face's corners otherwise by a fraction of a
// pixel, and at a grazing angle a pixel's depth step is many times the smallest one. The face painted
// half a pixel up the screen, towards its far edge, stands in for that: each pixel keeps the depth of a
// point half a pixel nearer. The highlight must still show on every pixel it covers on its own.
TEST_P(FaceHighlight, CoversTheFaceWhereItsPaintedDepthsLieAFractionOfAPixelNearer) {
  const THighlightCase& c = GetParam();
  const float h = c.Side / 2;
  const T3DModel quad = QuadModel("Picked", -h, -h, h, h, 0, 0);
  LookAtTheQuad();
  const auto highlight = [&quad] {
    glPushMatrix();
    OpglModelPainter->PlaceModel(quad);
    for (int32_t face : {0, 1}) EXPECT_TRUE(OpglModelPainter->DrawFaceHighlight(quad, face, TGLColor{{1, 1, 1, 1}}));
    glPopMatrix();
    glFinish();
  };
  highlight();
  const int32_t covered = CountPixelsNear(255, 255, 255, 8);
  ASSERT_GT(covered, kWidth * kHeight / 20) << "the quad is out of sight";

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glTranslatef(0, 2 * 0.5f / kHeight, 0);
  glMultMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  Render({quad}, TShowModes{asOpaque});
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  ASSERT_GT(CountPixelsNear(255, 0, 0, 8), covered / 2) << "the face was not painted";
  highlight();
  ASSERT_TRUE(NoGlError());
  EXPECT_EQ(CountPixelsNear(255, 255, 255, 8), covered) << "the face shows through its highlight";
}

INSTANTIATE_TEST_SUITE_P(Scales, FaceHighlight,
                         testing::Values(THighlightCase{"AThousandthOfAUnitAtFourDegrees", 0.001f, 4},
                                         THighlightCase{"AUnitAtThreeDegrees", 1, 3},
                                         THighlightCase{"AMillionUnitsAtThreeDegrees", 1e6f, 3},
                                         THighlightCase{"AMillionUnitsFromAbove", 1e6f, 60}),
                         [](const testing::TestParamInfo<THighlightCase>& i) { return std::string(i.param.Name); });

}  // namespace
