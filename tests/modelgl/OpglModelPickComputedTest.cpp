// The computed picks against the selection pass they stand for: the same hits (model and face positions)
// in the same order, with the same 32-bit depths. The computation repeats the float steps of Mesa's
// selection mode, so the order agrees exactly, ties of equal depth included (they keep model and face
// order in both); the largest depth difference seen is printed.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "common/GlFixture.h"
#include "common/PhotoLike.h"
#include "model/OpglModelManage.h"
#include "model/OpglModelPick.h"
#include "modelgl/ModelGlScene.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/Parallel.h"
#include "scene/OpglCamera.h"

namespace {

// The computation repeats the selection pass's float steps, so the depths agree to the bit; even one float
// step of slack would let through a clipper that interpolates from the wrong end (1-2 steps off).
constexpr int64_t kDepthTolerance = 0;

const T3dPoint kOrigin = Make3dPoint4(0, 0, 0, 1), kTop = Make3dPoint4(0, 0, 20, 1);
const T3dPoint kUpY = Make3dPoint4(0, 1, 0, 1), kUpZ = Make3dPoint4(0, 0, 1, 1);

TGLView MakeView(TProjectionMode aMode, const T3dPoint& aEye, const T3dPoint& aUp, const T3dPoint& aAt = kOrigin) {
  TGLView v = LookDown(aMode, aEye.Z);
  v.EyePoint = aEye;
  v.ViewPoint = aAt;
  v.UpVector = aUp;
  return v;
}

// Materials by index: opaque, transparent, alpha above 1 (drawn by neither of the painter's passes),
// alpha not a number (drawn as transparent).
TGLMaterials PickMaterials() {
  return {EmissiveMaterial(1, 0, 0, 1), EmissiveMaterial(0, 0, 1, 0.5f), EmissiveMaterial(0, 1, 0, 1.5f),
          EmissiveMaterial(1, 1, 0, std::numeric_limits<float>::quiet_NaN())};
}

// Three quads stacked under the centre, listed far to near, and one off to the side.
T3dModels Stack() {
  return {QuadModel("Far", -5, -5, 5, 5, -2, 0), QuadModel("Near", -5, -5, 5, 5, 2, 1),
          QuadModel("Middle", -5, -5, 5, 5, 0, 0), QuadModel("Aside", 7, 7, 8, 8, 0, 0)};
}

// Local models turned about every axis and moved, over a world model.
T3dModels Placed() {
  T3dModels models = {QuadModel("Ground", -6, -6, 6, 6, -1, 0)};
  const float turns[3][3] = {{30, 0, 45}, {-20, 60, 10}, {75, -35, -120}};
  for (int i = 0; i < 3; ++i) {
    T3DModel m = QuadModel("Turned" + std::to_string(i), -2, -1, 2, 1, 0, i == 1 ? 1 : 0);
    AddQuad(m, -1, -2, 1, 2, 0.5f, 0);
    m.CoordSystem = csLocal;
    m.RotX = turns[i][0];
    m.RotY = turns[i][1];
    m.RotZ = turns[i][2];
    m.Position = Make3dPoint4(-3.0f + 3 * i, 1.0f - i, 0.5f * i, 1);
    models.push_back(m);
  }
  return models;
}

// A grid of aCols x aRows quads over -5..5 with a bumpy height, two faces per quad.
T3DModel HeightField(int aCols, int aRows) {
  T3DModel m;
  m.Name = "Relief";
  m.CoordSystem = csWorld;
  for (int r = 0; r <= aRows; ++r)
    for (int c = 0; c <= aCols; ++c) {
      const float x = -5 + 10.0f * c / aCols, y = -5 + 10.0f * r / aRows;
      const float z = 0.6f * std::sin(1.7f * x) * std::cos(2.3f * y) + 0.25f * std::sin(5.1f * x + 3.7f * y);
      m.Vertices.push_back(Make3dPoint4(x, y, z, 1));
    }
  const auto at = [&](int c, int r) { return static_cast<uint32_t>(r * (aCols + 1) + c); };
  for (int r = 0; r < aRows; ++r)
    for (int c = 0; c < aCols; ++c) {
      const uint32_t corners[2][3] = {{at(c, r), at(c + 1, r), at(c + 1, r + 1)},
                                      {at(c, r), at(c + 1, r + 1), at(c, r + 1)}};
      for (const auto& k : corners) {
        TTriangle f{};
        f.V1 = k[0];
        f.V2 = k[1];
        f.V3 = k[2];
        m.Faces.push_back(f);
      }
    }
  m.VerticeNum = static_cast<uint32_t>(m.Vertices.size());
  m.FaceNum = static_cast<uint32_t>(m.Faces.size());
  return m;
}

std::string HitsText(const TPickHits& aHits) {
  std::string s;
  for (const TPickHit& h : aHits)
    s += " " + std::to_string(h.ModelID) + "/" + std::to_string(h.FaceID) + "(" + std::to_string(h.ZMin) + ".." +
         std::to_string(h.ZMax) + ")";
  return s.empty() ? " none" : s;
}

class ComputedPickGl : public TGlFixture {
 protected:
  static void TearDownTestSuite() {
    std::printf("largest depth difference from the selection pass so far: %lld of 2^32\n",
                static_cast<long long>(LargestDepthDifference));
  }

  void Show(const TGLView& aView) {
    View = aView;
    OpglCamerer->SetupProjection(View);
    OpglCamerer->SetupModelView(View);
  }

  // Computed and selected hits of models (aFaces false) or faces at the point: same positions in the
  // same order, depths within the tolerance. Returns the selected hits.
  TPickHits ExpectSameHits(const T3dModels& aModels, const TGLMaterials& aMaterials, const TPoint& aPoint,
                           bool aFaces) {
    TPickHits computed, selected;
    if (aFaces) {
      OpglModelPicker->PickFaceHits(aModels, aMaterials, aPoint, View, computed);
      OpglModelPicker->SelectFaceHits(aModels, aMaterials, aPoint, View, selected);
    } else {
      OpglModelPicker->PickModelHits(aModels, aMaterials, aPoint, View, computed);
      OpglModelPicker->SelectModelHits(aModels, aMaterials, aPoint, View, selected);
    }
    const std::string where = std::string(aFaces ? "faces" : "models") + " at " + std::to_string(aPoint.X) + ", " +
                              std::to_string(aPoint.Y) + "\n computed:" + HitsText(computed) +
                              "\n selected:" + HitsText(selected);
    EXPECT_EQ(computed.size(), selected.size()) << where;
    for (size_t i = 0; i < std::min(computed.size(), selected.size()); ++i) {
      EXPECT_EQ(computed[i].ModelID, selected[i].ModelID) << where;
      EXPECT_EQ(computed[i].FaceID, selected[i].FaceID) << where;
      for (const auto& [a, b] : {std::pair{computed[i].ZMin, selected[i].ZMin}, {computed[i].ZMax, selected[i].ZMax}}) {
        const int64_t d = std::llabs(static_cast<int64_t>(a) - static_cast<int64_t>(b));
        LargestDepthDifference = std::max(LargestDepthDifference, d);
        EXPECT_LE(d, kDepthTolerance) << where;
      }
    }
    return selected;
  }

  static inline int64_t LargestDepthDifference = 0;
  TGLView View{};
};

struct TAgreeCase {
  const char* Name;
  TProjectionMode Mode;
  T3dPoint Eye, Up, At;
  T3dModels (*Scene)();
  bool Hits;  // false: every point lies on the background
};

class ComputedPickViews : public ComputedPickGl, public testing::WithParamInterface<TAgreeCase> {};

// A 9 x 9 grid of points over the view (its centre among them): every one picks as the selection pass
// does, for whole models and for faces.
TEST_P(ComputedPickViews, AgreeWithTheSelectionPass) {
  const TAgreeCase& c = GetParam();
  Show(MakeView(c.Mode, c.Eye, c.Up, c.At));
  const T3dModels models = c.Scene();
  const TGLMaterials materials = PickMaterials();
  size_t hits = 0;
  for (int32_t y = 0; y <= 64; y += 8)
    for (int32_t x = 0; x <= 64; x += 8)
      for (bool faces : {false, true}) hits += ExpectSameHits(models, materials, TPoint{x, y}, faces).size();
  if (c.Hits)
    EXPECT_GT(hits, 20u);
  else
    EXPECT_EQ(hits, 0u);
  EXPECT_TRUE(NoGlError());
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, ComputedPickViews,
    testing::Values(TAgreeCase{"PerspectiveStack", pmPerspective, kTop, kUpY, kOrigin, Stack, true},
                    TAgreeCase{"OrthoStack", pmOrtho, kTop, kUpY, kOrigin, Stack, true},
                    TAgreeCase{"FrustumStack", pmFrustum, kTop, kUpY, kOrigin, Stack, true},
                    TAgreeCase{"ObliqueStack", pmPerspective, Make3dPoint4(9, -7, 12, 1), kUpZ, kOrigin, Stack, true},
                    TAgreeCase{"PlacedPerspective", pmPerspective, Make3dPoint4(4, -8, 11, 1), kUpZ, kOrigin, Placed,
                               true},
                    TAgreeCase{"PlacedOrtho", pmOrtho, Make3dPoint4(-6, 5, 9, 1), kUpZ, kOrigin, Placed, true},
                    // Looking up, away from everything.
                    TAgreeCase{"Background", pmPerspective, kTop, kUpY, Make3dPoint4(0, 0, 40, 1), Stack, false}),
    [](const testing::TestParamInfo<TAgreeCase>& i) { return std::string(i.param.Name); });

TEST_F(ComputedPickGl, HiddenAndDeletedModelsCountForFacePicksOnly) {
  Show(MakeView(pmPerspective, kTop, kUpY));
  T3dModels models = Stack();
  models[1].ModelStates = TObjStates{osHide};
  models[2].ModelStates = TObjStates{osDeleted};
  const TGLMaterials materials = PickMaterials();
  const TPickHits byModel = ExpectSameHits(models, materials, TPoint{30, 40}, false);
  ASSERT_EQ(byModel.size(), 1u);
  EXPECT_EQ(byModel[0].ModelID, 0u);
  const TPickHits byFace = ExpectSameHits(models, materials, TPoint{30, 40}, true);
  ASSERT_EQ(byFace.size(), 3u);
  EXPECT_EQ(byFace[0].ModelID, 1u);
  EXPECT_EQ(byFace[1].ModelID, 2u);
  EXPECT_EQ(byFace[2].ModelID, 0u);
}

// Alpha above 1 is drawn by neither of the painter's passes, so a model pick misses those faces; NaN
// alpha is drawn as transparent. A face pick takes every face.
TEST_F(ComputedPickGl, FacesOfAlphaAboveOneCountForFacePicksOnly) {
  Show(MakeView(pmOrtho, kTop, kUpY));
  const T3dModels models = {QuadModel("Opaque", -5, -5, 5, 5, -2, 0), QuadModel("Unseen", -5, -5, 5, 5, 2, 2),
                            QuadModel("NotANumber", -5, -5, 5, 5, 1, 3), QuadModel("Transparent", -5, -5, 5, 5, 0, 1)};
  const TGLMaterials materials = PickMaterials();
  TIntegers ids;
  ASSERT_TRUE(OpglModelPicker->PickModels(models, materials, TPoint{30, 40}, View, ids));
  EXPECT_EQ(ids, (TIntegers{2, 3, 0}));
  ExpectSameHits(models, materials, TPoint{30, 40}, false);
  EXPECT_EQ(ExpectSameHits(models, materials, TPoint{30, 40}, true).size(), 4u);
}

// The quads' diagonal runs through the origin, under the window's centre: each quad's two faces are
// both hit there, at the same depth, and come in the selection pass's order.
TEST_F(ComputedPickGl, PointOnASharedEdgeHitsBothFaces) {
  const TGLMaterials materials = PickMaterials();
  for (TProjectionMode mode : {pmPerspective, pmOrtho}) {
    Show(MakeView(mode, kTop, kUpY));
    const TPickHits hits = ExpectSameHits(Stack(), materials, TPoint{32, 32}, true);
    ASSERT_EQ(hits.size(), 6u) << ProjectionModeNames[mode];
    for (size_t i = 0; i < hits.size(); i += 2) {
      EXPECT_EQ(hits[i].ModelID, hits[i + 1].ModelID);
      EXPECT_NE(hits[i].FaceID, hits[i + 1].FaceID);
    }
    ExpectSameHits(Stack(), materials, TPoint{32, 32}, false);
  }
}

// A face with a repeated corner (a line along x) and a face seen edge-on from above have no area in the
// window; the selection pass still records them, with two-sided lighting's stages on or off.
TEST_F(ComputedPickGl, FacesOfNoAreaAreHitAsSelectionHitsThem) {
  T3DModel m;
  m.Name = "Flat";
  m.CoordSystem = csWorld;
  m.Vertices = {Make3dPoint4(-3, 0, 0, 1),  Make3dPoint4(-3, 0, 0, 1), Make3dPoint4(3, 0, 0, 1),
                Make3dPoint4(-3, 0, -1, 1), Make3dPoint4(3, 0, -1, 1), Make3dPoint4(0, 0, 2, 1)};
  for (uint32_t k = 0; k < 6; k += 3) {
    TTriangle f{};
    f.V1 = k;
    f.V2 = k + 1;
    f.V3 = k + 2;
    m.Faces.push_back(f);
  }
  m.VerticeNum = 6;
  m.FaceNum = 2;
  const T3dModels models = {m, QuadModel("Under", -5, -5, 5, 5, -3, 0)};
  const TGLMaterials materials = PickMaterials();
  for (bool lit : {false, true}) {
    Show(MakeView(pmOrtho, kTop, kUpY));
    if (lit) glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, lit ? 1 : 0);
    EXPECT_EQ(ExpectSameHits(models, materials, TPoint{40, 32}, true).size(), 3u) << "lit " << lit;
    ExpectSameHits(models, materials, TPoint{40, 32}, false);
    glDisable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
  }
}

// A face index outside its array is reported before anything is computed or drawn.
TEST_F(ComputedPickGl, BadFaceIndexRaisesRangeError) {
  Show(MakeView(pmPerspective, kTop, kUpY));
  T3dModels models = Stack();
  models[3].Faces[1].V3 = 99;
  const TGLMaterials materials = PickMaterials();
  TPickHits hits{{1, 2, 3, 4}};
  EXPECT_THROW(OpglModelPicker->PickFaceHits(models, materials, TPoint{32, 32}, View, hits), ERangeError);
  EXPECT_TRUE(hits.empty());
  TIntegers ids;
  EXPECT_THROW(OpglModelPicker->PickModels(models, materials, TPoint{32, 32}, View, ids), ERangeError);
  GLint renderMode = 0;
  glGetIntegerv(GL_RENDER_MODE, &renderMode);
  EXPECT_EQ(renderMode, GL_RENDER);
  EXPECT_TRUE(NoGlError());
}

// A user clip plane cuts what selection sees; the computed pick hands such a pick to the selection pass.
TEST_F(ComputedPickGl, UserClipPlaneIsHonoured) {
  Show(MakeView(pmPerspective, kTop, kUpY));
  const GLdouble belowOne[4] = {0, 0, -1, 1};  // keeps z <= 1: the near quad goes
  glClipPlane(GL_CLIP_PLANE0, belowOne);
  glEnable(GL_CLIP_PLANE0);
  TIntegers ids;
  EXPECT_TRUE(OpglModelPicker->PickModels(Stack(), PickMaterials(), TPoint{32, 32}, View, ids));
  glDisable(GL_CLIP_PLANE0);
  EXPECT_EQ(ids, (TIntegers{2, 0}));
}

// Polygon offset moves the depths a selection pass records (of faces seen at a slant: Mesa's selection
// takes the slope factor), which the computation does not follow: such a pick is handed to the selection
// pass, and its depths are the offset ones.
TEST_F(ComputedPickGl, PolygonOffsetIsHonoured) {
  Show(MakeView(pmPerspective, Make3dPoint4(9, -7, 12, 1), kUpZ));
  const T3dModels models = Stack();
  const TGLMaterials materials = PickMaterials();
  for (bool faces : {false, true}) {
    TPickHits plain;
    if (faces)
      OpglModelPicker->PickFaceHits(models, materials, TPoint{32, 32}, View, plain);
    else
      OpglModelPicker->PickModelHits(models, materials, TPoint{32, 32}, View, plain);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(50, 40000);
    const TPickHits offset = ExpectSameHits(models, materials, TPoint{32, 32}, faces);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0, 0);
    ASSERT_EQ(offset.size(), plain.size());
    ASSERT_FALSE(plain.empty());
    EXPECT_NE(offset[0].ZMin, plain[0].ZMin) << "the offset should move the selection pass's depths";
  }
  EXPECT_TRUE(NoGlError());
}

// A whole-model pick of a model split over several parts: the model is hit where only earlier parts meet
// the window (the last part lies aside), and its depth range spans the hits of every part.
TEST_F(ComputedPickGl, ModelHitInEarlyPartsOnly) {
  struct TProcessors {
    size_t Before = SetParallelProcessors(4);
    ~TProcessors() { SetParallelProcessors(Before); }
  } four;
  Show(MakeView(pmPerspective, kTop, kUpY));
  constexpr size_t kFaces = 1 << 16;
  T3DModel m = QuadModel("Parts", -5, -5, 5, 5, -1, 0);  // the first part's hit, far
  while (m.Faces.size() < kFaces / 3) AddQuad(m, 7, 7, 8, 8, 0, 0);
  AddQuad(m, -4, -4, 4, 4, 1, 0);  // a hit of a middle part, near
  while (m.Faces.size() < kFaces) AddQuad(m, 7, 7, 8, 8, 0, 0);
  ASSERT_GE(ParallelParts(m.Faces.size(), 1 << 14), 4u);
  const T3dModels models = {m};
  const TGLMaterials materials = PickMaterials();
  const TPickHits hits = ExpectSameHits(models, materials, TPoint{32, 32}, false);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_LT(hits[0].ZMin, hits[0].ZMax) << "both quads' depths";
  EXPECT_EQ(ExpectSameHits(models, materials, TPoint{32, 32}, true).size(), 4u);
}

// A bumpy height field in a turned perspective view, split over several parts: at 200 points spread over
// it the whole face lists agree, and so the nearest face.
TEST_F(ComputedPickGl, HeightFieldAgreesAtTwoHundredPoints) {
  const size_t processors = SetParallelProcessors(4);
  Show(MakeView(pmPerspective, Make3dPoint4(3, -5, 4, 1), kUpZ));
  const T3dModels models = {HeightField(64, 64)};
  const TGLMaterials materials = PickMaterials();
  size_t hit = 0, several = 0;
  for (int32_t i = 0; i < 200; ++i) {
    const TPoint p{4 + (i % 20) * 3, 4 + (i / 20) * 6 + (i % 3)};
    const TPickHits hits = ExpectSameHits(models, materials, p, true);
    hit += hits.empty() ? 0 : 1;
    several += hits.size() > 1 ? 1 : 0;
  }
  SetParallelProcessors(processors);
  EXPECT_GT(hit, 150u);
  EXPECT_GT(several, 5u) << "the view should look across some bumps";
}

// The relief builder's own closed mesh (top, walls and base), picked through its top and its sides.
TEST_F(ComputedPickGl, ReliefAgreesAtTwoHundredPoints) {
  TBitmap photo;
  PaintPhoto(photo, 60, 44);
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelManager->RasterToModel(&photo, models, materials, nullptr, 0.15f, 1.5f, 0.3f, 0, false));
  Show(MakeView(pmPerspective, Make3dPoint4(4, -6, 5, 1), kUpZ));
  size_t hit = 0, several = 0;
  for (int32_t i = 0; i < 200; ++i) {
    const TPoint p{4 + (i % 20) * 3, 4 + (i / 20) * 6 + (i % 3)};
    const TPickHits faces = ExpectSameHits(models, materials, p, true);
    ExpectSameHits(models, materials, p, false);
    hit += faces.empty() ? 0 : 1;
    several += faces.size() > 1 ? 1 : 0;
  }
  EXPECT_GT(hit, 100u);
  EXPECT_GT(several, 50u) << "a pick through the top meets the base too";
}

}  // namespace
