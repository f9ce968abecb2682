#include "model/OpglModelPick.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "common/GlFixture.h"
#include "model/OpglModelCreate.h"
#include "model/OpglModelPaint.h"
#include "modelgl/ModelGlScene.h"
#include "platform/Bitmap.h"
#include "scene/OpglCamera.h"

namespace {

class ModelPickGl : public TGlFixture {
 protected:
  void SetUp() override {
    TGlFixture::SetUp();
    Materials = {EmissiveMaterial(1, 0, 0, 1), EmissiveMaterial(0, 0, 1, 0.5f)};
  }
  // Sets the view as the last render did and gives it back.
  TGLView& Show(TProjectionMode aMode, float aEyeZ) {
    View = LookDown(aMode, aEyeZ);
    OpglCamerer->SetupProjection(View);
    OpglCamerer->SetupModelView(View);
    return View;
  }
  // Half the visible side at the origin's depth in the orthographic views.
  float OrthoHalfSide() const { return static_cast<float>(std::tan(26.0 * M_PI / 180) * std::fabs(View.EyePoint.Z)); }

  TGLMaterials Materials;
  TGLView View{};
};

// Three quads stacked under the centre, listed far to near, and one off to the side.
T3dModels Stack() {
  return {QuadModel("Far", -5, -5, 5, 5, -2, 0), QuadModel("Near", -5, -5, 5, 5, 2, 1),
          QuadModel("Middle", -5, -5, 5, 5, 0, 0), QuadModel("Aside", 7, 7, 8, 8, 0, 0)};
}

class ModelPickViews : public ModelPickGl, public testing::WithParamInterface<TProjectionMode> {};

TEST_P(ModelPickViews, ModelsAndFacesUnderThePointComeNearestFirst) {
  Show(GetParam(), 20);
  const T3dModels models = Stack();
  TIntegers ids;
  ASSERT_TRUE(OpglModelPicker->PickModels(models, Materials, TPoint{32, 32}, View, ids));
  EXPECT_EQ(ids, (TIntegers{1, 2, 0}));
  TModelFaceIDs faces;
  ASSERT_TRUE(OpglModelPicker->PickFaces(models, Materials, TPoint{30, 40}, View, faces));
  ASSERT_EQ(faces.size(), 3u);
  EXPECT_EQ(faces[0].ModelID, 1u);
  EXPECT_EQ(faces[1].ModelID, 2u);
  EXPECT_EQ(faces[2].ModelID, 0u);
  // (30, 40) lies above the quads' diagonal: the second face of each.
  for (const TModelFaceID& f : faces) EXPECT_EQ(f.FaceID, 1u);
  int32_t model = -5, face = -5;
  EXPECT_TRUE(OpglModelPicker->PickFace(models, Materials, TPoint{30, 40}, View, model, face));
  EXPECT_EQ(model, 1);
  EXPECT_EQ(face, 1);
}

TEST_P(ModelPickViews, BackgroundFindsNothing) {
  Show(GetParam(), 20);
  const T3dModels models = Stack();
  TIntegers ids{7};
  EXPECT_FALSE(OpglModelPicker->PickModels(models, Materials, TPoint{2, 60}, View, ids));
  EXPECT_TRUE(ids.empty());
  int32_t one = 7;
  EXPECT_FALSE(OpglModelPicker->PickOneModel(models, Materials, TPoint{2, 60}, View, one));
  EXPECT_EQ(one, -1);
  int32_t model = 7, face = 7;
  EXPECT_FALSE(OpglModelPicker->PickFace(models, Materials, TPoint{2, 60}, View, model, face));
  EXPECT_EQ(model, -1);
  EXPECT_EQ(face, -1);
  EXPECT_FALSE(OpglModelPicker->PickOneModel({}, Materials, TPoint{32, 32}, View, one));
}

INSTANTIATE_TEST_SUITE_P(Projections, ModelPickViews, testing::Values(pmPerspective, pmOrtho, pmFrustum),
                         [](const testing::TestParamInfo<TProjectionMode>& i) {
                           return std::string(ProjectionModeNames[i.param]);
                         });

// Far behind the origin an orthographic view sees what a perspective one would not: the pick must use
// the view's own projection.
TEST_F(ModelPickGl, OrthographicPickUsesTheViewsProjection) {
  Show(pmOrtho, 10);
  const float h = OrthoHalfSide();
  // Window x 48 is world x h / 2 in this view at any depth.
  const T3dModels models = {QuadModel("Deep", h / 2 - 0.2f, -0.2f, h / 2 + 0.2f, 0.2f, -40, 0)};
  int32_t id = -1;
  EXPECT_TRUE(OpglModelPicker->PickOneModel(models, Materials, TPoint{48, 32}, View, id));
  EXPECT_EQ(id, 0);
}

TEST_F(ModelPickGl, HiddenModelIsNotPickedButItsFacesAre) {
  Show(pmPerspective, 20);
  T3dModels models = Stack();
  models[1].ModelStates = TObjStates{osHide};
  TIntegers ids;
  ASSERT_TRUE(OpglModelPicker->PickModels(models, Materials, TPoint{32, 32}, View, ids));
  EXPECT_EQ(ids, (TIntegers{2, 0}));
  int32_t model = -1, face = -1;
  ASSERT_TRUE(OpglModelPicker->PickFace(models, Materials, TPoint{32, 32}, View, model, face));
  EXPECT_EQ(model, 1);
}

TEST_F(ModelPickGl, PickLeavesProjectionViewportAndModesAsTheyWere) {
  Show(pmFrustum, 20);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glEnable(GL_CULL_FACE);
  std::array<GLdouble, 16> before{}, after{};
  glGetDoublev(GL_PROJECTION_MATRIX, before.data());
  std::array<GLint, 4> portBefore{}, portAfter{};
  glGetIntegerv(GL_VIEWPORT, portBefore.data());
  const T3dModels models = Stack();
  TIntegers ids;
  TModelFaceIDs faces;
  EXPECT_TRUE(OpglModelPicker->PickModels(models, Materials, TPoint{32, 32}, View, ids));
  EXPECT_TRUE(OpglModelPicker->PickFaces(models, Materials, TPoint{32, 32}, View, faces));
  glGetDoublev(GL_PROJECTION_MATRIX, after.data());
  glGetIntegerv(GL_VIEWPORT, portAfter.data());
  EXPECT_EQ(after, before);
  EXPECT_EQ(portAfter, portBefore);
  GLint mode[2] = {0, 0}, matrixMode = 0, renderMode = 0;
  glGetIntegerv(GL_POLYGON_MODE, mode);
  glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  glGetIntegerv(GL_RENDER_MODE, &renderMode);
  EXPECT_EQ(mode[0], GL_LINE);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(matrixMode, GL_MODELVIEW);
  EXPECT_EQ(renderMode, GL_RENDER);
  EXPECT_TRUE(NoGlError());
}

struct TPickPlaceCase {
  const char* Name;
  TCoordSystem System;
  float HitX, HitY;  // the world point over the quad's middle; the other three probes must miss
};

class ModelPickPlacement : public ModelPickGl, public testing::WithParamInterface<TPickPlaceCase> {};

// The quad x 1..3, y -0.5..0.5 with RotZ 90 and Position (-4, 0, 0): a local model is turned to
// x -0.5..0.5, y 1..3, then moved to x -4.5..-3.5. Both pick paths (whole models, single faces) must
// place it as the painter draws it; a world model stays where its vertices are.
TEST_P(ModelPickPlacement, LocalModelsArePickedWhereTheyAreDrawn) {
  const TPickPlaceCase& c = GetParam();
  Show(pmOrtho, 20);
  const float h = OrthoHalfSide();
  auto pixel = [&](float x, float y) {
    return TPoint{static_cast<int32_t>(std::lround(32 + 32 * x / h)),
                  static_cast<int32_t>(std::lround(32 + 32 * y / h))};
  };
  T3DModel m = QuadModel("Placed", 1, -0.5f, 3, 0.5f, 0, 0);
  m.CoordSystem = c.System;
  m.Position = Make3dPoint4(-4, 0, 0, 1);
  m.RotZ = 90;
  const T3dModels models = {m};
  const float probes[4][2] = {{-4, 2}, {2, 0}, {0, 2}, {-2, 0}};  // placed, as stored, turned only, moved only
  for (const auto& p : probes) {
    const bool hit = p[0] == c.HitX && p[1] == c.HitY;
    const TPoint at = pixel(p[0], p[1]);
    int32_t id = -5, model = -5, face = -5;
    EXPECT_EQ(OpglModelPicker->PickOneModel(models, Materials, at, View, id), hit) << p[0] << ", " << p[1];
    EXPECT_EQ(id, hit ? 0 : -1);
    EXPECT_EQ(OpglModelPicker->PickFace(models, Materials, at, View, model, face), hit) << p[0] << ", " << p[1];
    EXPECT_EQ(model, hit ? 0 : -1);
  }
  EXPECT_TRUE(NoGlError());
}

INSTANTIATE_TEST_SUITE_P(Systems, ModelPickPlacement,
                         testing::Values(TPickPlaceCase{"Local", csLocal, -4, 2},
                                         TPickPlaceCase{"World", csWorld, 2, 0}),
                         [](const testing::TestParamInfo<TPickPlaceCase>& i) { return std::string(i.param.Name); });

struct TPickScaleCase {
  const char* Name;
  float Side;
};

// Test names show the row name, not the bytes.
void PrintTo(const TPickScaleCase& c, std::ostream* os) { *os << c.Name; }

class ModelPickScale : public ModelPickGl, public testing::WithParamInterface<TPickScaleCase> {};

// A cube of any size, homed, its planes fitted as the window fits them: the face under the middle of
// the view is one of the side the eye looks at (+X), in the computed pick and the selection pass alike.
TEST_P(ModelPickScale, CubeOfAnySizeGivesTheFaceUnderThePoint) {
  const float side = GetParam().Side;
  T3DModel cube;
  OpglModelCreator->CreateCube(cube, 0, 0, 0, side, side, side);
  for (TTriangle& f : cube.Faces) f.MatID = 0;
  const T3dModels models = {cube};
  View = LookDown(pmPerspective, 20);
  View.EyePoint = Make3dPoint(3.5f * side, 2.5f * side, 1.5f * side);
  View.FovDegree = 58;
  OpglCamerer->Home(View, 0, 0, 0, side, side, side);
  OpglCamerer->FitDepthPlanes(View, 0, 0, 0, side, side, side, 2000);
  OpglCamerer->SetupProjection(View);
  OpglCamerer->SetupModelView(View);
  int32_t model = -1, face = -1;
  ASSERT_TRUE(OpglModelPicker->PickFace(models, Materials, TPoint{32, 32}, View, model, face))
      << "planes " << View.volumeNear << ".." << View.volumeFar;
  const TTriangle& hit = cube.Faces[static_cast<size_t>(face)];
  for (const uint32_t v : {hit.V1, hit.V2, hit.V3}) EXPECT_EQ(cube.Vertices[v].X, side) << "face " << face;
  TModelFaceIDs selected;
  ASSERT_TRUE(OpglModelPicker->SelectFaces(models, Materials, TPoint{32, 32}, View, selected));
  EXPECT_EQ(selected.front().FaceID, static_cast<uint32_t>(face));
  EXPECT_TRUE(NoGlError());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ModelPickScale,
                         testing::Values(TPickScaleCase{"Thousandth", 0.001f}, TPickScaleCase{"Unit", 1},
                                         TPickScaleCase{"Million", 1e6f}),
                         [](const testing::TestParamInfo<TPickScaleCase>& i) { return std::string(i.param.Name); });

// More coincident faces under the point than 256 values hold: the selection pass grows its buffer and
// finds all, as the computed pick does.
TEST_F(ModelPickGl, ManyHitsGrowTheBufferInsteadOfFindingNothing) {
  Show(pmPerspective, 20);
  T3DModel m = QuadModel("Many", -5, -5, 5, 5, 0, 0);
  for (int i = 1; i < 100; ++i) AddQuad(m, -5, -5, 5, 5, -0.01f * i, 0);
  for (bool selected : {false, true}) {
    TModelFaceIDs faces;
    if (selected)
      ASSERT_TRUE(OpglModelPicker->SelectFaces({m}, Materials, TPoint{30, 40}, View, faces));
    else
      ASSERT_TRUE(OpglModelPicker->PickFaces({m}, Materials, TPoint{30, 40}, View, faces));
    EXPECT_EQ(faces.size(), 100u);
    EXPECT_EQ(faces[0].FaceID, 1u);
  }
  EXPECT_GT(PickBuffer.size(), 256u);
}

// Face 70000 of the model at position 2: names must not wrap at 16 bits.
TEST_F(ModelPickGl, FacePositionsBeyondSixteenBitsDecode) {
  Show(pmPerspective, 20);
  T3DModel filler = QuadModel("Filler", 50, 50, 51, 51, 0, 0);
  T3DModel big;
  big.Name = "Big";
  big.CoordSystem = csWorld;
  while (big.Faces.size() < 70000) AddQuad(big, 50, 50, 51, 51, 0, 0);  // out of sight
  AddQuad(big, -1, -1, 1, 1, 0, 0);                                     // faces 70000 and 70001
  const T3dModels models = {filler, filler, big};
  int32_t model = -1, face = -1;
  ASSERT_TRUE(OpglModelPicker->PickFace(models, Materials, TPoint{30, 30}, View, model, face));
  EXPECT_EQ(model, 2);
  EXPECT_EQ(face, 70000);
}

// A relief of about a million faces seen from above: the face under the pixel is a surface face whose
// triangle covers the point.
TEST_F(ModelPickGl, ReliefOfAMillionFacesPicksTheFaceUnderThePoint) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(2000, 1000);
  for (int32_t y = 0; y < 1000; ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int32_t i = 0; i < 6000; ++i) p[i] = static_cast<uint8_t>((i / 3 + y) & 0xFF);
  }
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelManager->RasterToModel(&bmp, models, materials, nullptr, 0.01f, 1, 0.5f, 0, false));
  const T3DModel& relief = models[0];
  ASSERT_GT(relief.FaceNum, 1000000u);
  Show(pmOrtho, 50);
  const float h = OrthoHalfSide();
  const float wx = (44.0f / 32 - 1) * h, wy = (36.0f / 32 - 1) * h;  // the world point under (44, 36)
  int32_t model = -1, face = -1;
  ASSERT_TRUE(OpglModelPicker->PickFace(models, materials, TPoint{44, 36}, View, model, face));
  EXPECT_EQ(model, 0);
  ASSERT_LT(static_cast<uint32_t>(face), 2u * 1023 * 511) << "not a surface face";
  EXPECT_GT(face, 65535);
  const TTriangle& f = relief.Faces[face];
  float minx = 1e9f, maxx = -1e9f, miny = 1e9f, maxy = -1e9f;
  for (uint32_t v : f.VertexIDs) {
    minx = std::min(minx, relief.Vertices[v].X);
    maxx = std::max(maxx, relief.Vertices[v].X);
    miny = std::min(miny, relief.Vertices[v].Y);
    maxy = std::max(maxy, relief.Vertices[v].Y);
  }
  const float slack = 1e-3f;
  EXPECT_LE(minx - slack, wx);
  EXPECT_GE(maxx + slack, wx);
  EXPECT_LE(miny - slack, wy);
  EXPECT_GE(maxy + slack, wy);
}

}  // namespace
