// The painter's buffers against its walk: the same pixels and depths for the same scene, and again after
// every kind of edit, drawn once from buffers before the edit so that a stale cache would show. Each table
// runs twice: drawn on the test's context alone, and with every opaque pass split over helper contexts.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/GlFixture.h"
#include "common/TestEnv.h"
#include "model/OpglModelBuffer.h"
#include "model/OpglModelManage.h"
#include "model/OpglModelPaint.h"
#include "model/OpglModelSplitDraw.h"
#include "model/OpglModelTextureMap.h"
#include "modelgl/ModelBufferFixture.h"
#include "modelgl/ModelGlScene.h"
#include "modelio/OpglModelLoad.h"
#include "platform/Bitmap.h"
#include "platform/EglContext.h"
#include "scene/OpglEntryPoints.h"
#include "scene/OpglTextureManage.h"

namespace {

struct TSceneCase {
  const char* Name;
  std::function<TScene()> Make;
  TShowModes Modes;
  bool AllTransparent;
  bool Split = false;
};

class ModelBufferScenes : public ModelBufferGl, public testing::WithParamInterface<TSceneCase> {};

TEST_P(ModelBufferScenes, BuffersDrawTheWalksPixels) {
  const TSceneCase& c = GetParam();
  TScene s = c.Make();
  ASSERT_FALSE(s.Models.empty());
  SetUpView(s);
  UseSplit(c.Split);
  const uint64_t split = OpglModelPainter->SplitDrawer().Passes();
  EXPECT_TRUE(SameAsWalk(s, c.Modes, c.AllTransparent, c.Name));
  // Drawn from buffers kept from the first frame, still the same.
  EXPECT_TRUE(SameAsWalk(s, c.Modes, c.AllTransparent, c.Name));
  EXPECT_GT(OpglModelPainter->BufferBytes(), 0u);
  // All-transparent frames blend everything in one pass, which stays on one context.
  if (c.Split && !c.AllTransparent) {
    EXPECT_GT(OpglModelPainter->SplitDrawer().Passes(), split);
  } else {
    EXPECT_EQ(OpglModelPainter->SplitDrawer().Passes(), split);
  }
}

TScene PlacedAndTurned() {
  TScene s = AlternatingGrid();
  T3DModel& m = s.Models[0];
  m.CoordSystem = csLocal;
  m.Position = Make3dPoint4(0.4f, -0.3f, 0.2f, 1);
  m.RotX = 25;
  m.RotY = -15;
  m.RotZ = 40;
  return s;
}

TScene HiddenAndSelected() {
  TScene s = AlternatingGrid();
  T3DModel hidden = Grid("Hidden", 6), selected = Grid("Selected", 8);
  OpglModelManager->TranslateModel(hidden, 0, 0, 0.5f);
  OpglModelManager->TranslateModel(selected, 0.8f, 0.8f, 0.3f);
  hidden.ModelStates = {osHide};
  selected.ModelStates = {osSelected};
  s.Models.push_back(hidden);
  s.Models.push_back(selected);
  return s;
}

// The grid whose first and last rows of faces carry no texture, as a relief's walls do (texture index 0):
// the vertices along them have corners of both kinds, vertex 0 only corners of its own index.
TScene WalledGrid() {
  TScene s = AlternatingGrid();
  T3DModel& m = s.Models[0];
  const size_t row = 2 * 24;
  for (size_t k = 0; k < m.Faces.size(); ++k)
    if (k < row || k >= m.Faces.size() - row) m.Faces[k].T1 = m.Faces[k].T2 = m.Faces[k].T3 = 0;
  return s;
}

std::vector<TSceneCase> SceneCases(bool aSplit) {
  std::vector<TSceneCase> cases{
      {"Demo", DemoScene, kAll, false},
      {"TexturedObj", TexturedObj, kAll, false},
      {"StlBall", StlBall, kAll, false},
      {"AlternatingOpaqueAndTransparent", AlternatingGrid, kAll, false},
      {"AllTransparent", AlternatingGrid, kAll, true},
      {"DemoAllTransparent", DemoScene, kAll, true},
      {"PerPixelShadeOff", TexturedObj, {asOpaque, asTransparent, asTextured}, false},
      {"TexturesOff", AlternatingGrid, {asOpaque, asTransparent, asPerPixelShade}, false},
      {"TexturedObjTexturesOff", TexturedObj, {asOpaque, asTransparent, asPerPixelShade}, false},
      {"PlacedAndTurned", PlacedAndTurned, kAll, false},
      {"WalledGrid", WalledGrid, kAll, false},
      {"HiddenAndSelected", HiddenAndSelected, kAll, false}};
  for (TSceneCase& c : cases) c.Split = aSplit;
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Scenes, ModelBufferScenes, testing::ValuesIn(SceneCases(false)),
                         [](const testing::TestParamInfo<TSceneCase>& i) { return std::string(i.param.Name); });
INSTANTIATE_TEST_SUITE_P(Split, ModelBufferScenes, testing::ValuesIn(SceneCases(true)),
                         [](const testing::TestParamInfo<TSceneCase>& i) { return std::string(i.param.Name); });

struct TEditCase {
  const char* Name;
  std::function<void(TScene&)> Edit;
  bool Split = false;
};

class ModelBufferEdits : public ModelBufferGl, public testing::WithParamInterface<TEditCase> {};

// Drawn from buffers, edited, drawn again: the same pixels as a walk of the edited scene.
TEST_P(ModelBufferEdits, AnEditShowsInTheNextFrame) {
  const TEditCase& c = GetParam();
  TScene s = GridAndObj();
  SetUpView(s);
  UseSplit(c.Split);
  const std::vector<uint8_t> before = Frame(s, kAll, true);
  c.Edit(s);
  EXPECT_TRUE(SameAsWalk(s, kAll, false, c.Name));
  EXPECT_NE(Frame(s, kAll, true), before) << "the edit changed nothing to see";
}

std::vector<TEditCase> EditCases(bool aSplit) {
  std::vector<TEditCase> cases{
      TEditCase{"LoadInPlace",
                [](TScene& s) {
                  TScene other = TexturedObj();
                  s.Models[0] = other.Models[0];
                  for (TTriangle& f : s.Models[0].Faces) f.MatID += 3;
                }},
      TEditCase{"LoadAppended",
                [](TScene& s) {
                  TScene other = TexturedObj();
                  for (T3DModel& m : other.Models) {
                    for (TTriangle& f : m.Faces) f.MatID += 3;
                    OpglModelManager->TranslateModel(m, 0, 0, 0.3f);
                    s.Models.push_back(m);  // moves the models before it
                  }
                }},
      TEditCase{"Relief",
                [](TScene& s) {
                  TBitmap bmp;
                  bmp.SetPixelFormat(pf24bit);
                  bmp.SetSize(24, 16);
                  for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 24 * 3; ++x) bmp.ScanLine(y)[x] = static_cast<uint8_t>(40 + 8 * (x / 3 + y));
                  ASSERT_TRUE(OpglModelManager->RasterToModel(&bmp, s.Models, s.Materials, nullptr, 0.05f, 0.3f, 0.05f,
                                                              0, false));
                }},
      TEditCase{"NormalsFlat", [](TScene& s) { OpglModelManager->ComputeNormals_NoShared(s.Models[0]); }},
      TEditCase{"NormalsOfAFaceRange",
                [](TScene& s) {
                  for (size_t v = 0; v < 40; ++v) s.Models[0].Vertices[v].Z += 0.3f;
                  OpglModelManager->ComputeNormals(s.Models[0], 0, 60);
                }},
      TEditCase{"CleaningDuplicates",
                [](TScene& s) {
                  T3DModel& m = s.Models[0];
                  m.Faces.erase(m.Faces.begin(), m.Faces.begin() + 100);
                  m.FaceNum = static_cast<uint32_t>(m.Faces.size());
                  OpglModelManager->DeleteUnUsedOnes(m);
                }},
      TEditCase{
          "TextureMapping",
          [](TScene& s) { OpglModelTextureMapper->ComputeTextureCoordinates(s.Models[0], s.Materials, tmSpherical); }},
      TEditCase{"TextureScale", [](TScene& s) { OpglModelTextureMapper->TextureCoordinatesScale(s.Models[0], 3, 2); }},
      TEditCase{"MaterialOfTheFaces", [](TScene& s) { OpglModelManager->AssignMaterialID(s.Models[0], 2); }},
      TEditCase{"MaterialTurnsOpaque", [](TScene& s) { s.Materials[1].mtAlpha = 1; }},
      TEditCase{"MaterialTurnsTransparent",
                [](TScene& s) {
                  s.Materials[0].mtAlpha = 0.4f;
                  s.Materials[0].mtDiffuse[3] = 0.4f;
                }},
      TEditCase{"MaterialColour",
                [](TScene& s) {
                  s.Materials[2].mtDiffuse = {0.9f, 0.9f, 0.1f, 1};
                }},
      TEditCase{"FacesDeleted",
                [](TScene& s) {
                  T3DModel& m = s.Models[0];
                  for (size_t f = 0; f < m.Faces.size(); f += 3) m.Faces[f].mStates.Include(osDeleted);
                  OpglModelManager->ApplyFaceDeleted(m);
                }},
      TEditCase{"ModelDeleted", [](TScene& s) { s.Models[0].ModelStates.Include(osDeleted); }},
      TEditCase{"ModelReleased", [](TScene& s) { OpglModelManager->ReleaseModel(s.Models[0]); }},
      TEditCase{"ModelErased", [](TScene& s) { s.Models.erase(s.Models.begin()); }},
      TEditCase{"Moved", [](TScene& s) { OpglModelManager->TranslateModel(s.Models[0], 0.2f, -0.1f, 0.3f); }},
      TEditCase{"Turned", [](TScene& s) { OpglModelManager->RotateModelXYZ(s.Models[0], 10, 20, 30); }},
      TEditCase{"Placed",
                [](TScene& s) {
                  s.Models[0].CoordSystem = csLocal;
                  s.Models[0].Position = Make3dPoint4(0.3f, 0.3f, 0, 1);
                  s.Models[0].RotZ = 30;
                }},
      TEditCase{"MadeWorld", [](TScene& s) {
                  s.Models[0].CoordSystem = csLocal;
                  s.Models[0].RotZ = 30;
                  OpglModelManager->LocalToWorldSystem(s.Models[0]);
                }}};
  for (TEditCase& c : cases) c.Split = aSplit;
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Edits, ModelBufferEdits, testing::ValuesIn(EditCases(false)),
                         [](const testing::TestParamInfo<TEditCase>& i) { return std::string(i.param.Name); });
INSTANTIATE_TEST_SUITE_P(SplitEdits, ModelBufferEdits, testing::ValuesIn(EditCases(true)),
                         [](const testing::TestParamInfo<TEditCase>& i) { return std::string(i.param.Name); });

// An edit that does not announce itself stops the program in checking mode rather than showing old
// geometry.
TEST_F(ModelBufferGl, UnannouncedEditIsCaughtInCheckingMode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TScene s = AlternatingGrid();
  SetUpView(s);
  Frame(s, kAll, true);
  s.Models[0].Vertices[5].Z += 1;
  EXPECT_DEATH(Frame(s, kAll, true), "changed without its revision moving");
}

// A model big enough that its buffers are filled in parts (split as on a four-processor machine):
// vertices with corners of their own (the walls, untextured), runs of both passes interleaved in the
// face list, the same pixels and depths as the walk.
TEST_F(ModelBufferGl, BigModelFilledInPartsDrawsTheWalksPixels) {
  const TParallelProcessorsScope split(4);
  TScene s;
  s.Models = {Grid("Big", 300)};
  s.Materials = DefaultMaterials();
  T3DModel& m = s.Models[0];
  const size_t row = 2 * 300;
  for (size_t k = 0; k < m.Faces.size(); ++k) {
    if (k < 3 * row || k >= m.Faces.size() - 3 * row) m.Faces[k].T1 = m.Faces[k].T2 = m.Faces[k].T3 = 0;
    m.Faces[k].MatID = (k / 5000) % 2 == 0 ? static_cast<int32_t>(k % 3) : 1;
  }
  SetUpView(s);
  EXPECT_TRUE(SameAsWalk(s, kAll, false, "BigWalledGrid"));
}

// The one-pass draw (every face in face order, whatever its pass) of a model whose faces fall in one pass,
// opaque, transparent or none (alpha above 1), comes from its buffers; one of mixed passes (alpha 0 here:
// the default materials), whose faces the buffers hold in another order, is walked. The walk's pixels and
// depths either way.
TEST_F(ModelBufferGl, OnePassDrawShowsEveryFace) {
  const auto frame = [&](const TScene& aScene, bool aBuffers, std::vector<uint32_t>& aDepth) {
    OpglModelPainter->UseBuffers = aBuffers;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    OpglModelPainter->DrawModels(aScene.Models, aScene.Materials);
    glFinish();
    OpglModelPainter->UseBuffers = true;
    aDepth.assign(static_cast<size_t>(kW) * kH, 0);
    glReadPixels(0, 0, kW, kH, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, aDepth.data());
    return ReadRgbaPixels(kW, kH);
  };
  for (float alpha : {1.0f, 0.5f, 1.5f, 0.0f}) {
    // The grid's faces twice at the same depths, first in material 1, then in material 0: which shows
    // depends on the order they are drawn in.
    TScene s = AlternatingGrid();
    TTriangles& faces = s.Models[0].Faces;
    const size_t n = faces.size();
    for (size_t f = 0; f < n; ++f) {
      faces[f].MatID = 1;
      faces.push_back(faces[f]);
      faces.back().MatID = 0;
    }
    s.Models[0].FaceNum = static_cast<uint32_t>(faces.size());
    if (alpha != 0)
      for (TGLMaterial& m : s.Materials) m.mtAlpha = alpha;
    SetUpView(s);
    std::vector<uint32_t> bufferedDepth, walkedDepth;
    const std::vector<uint8_t> buffered = frame(s, true, bufferedDepth);
    const std::vector<uint8_t> walked = frame(s, false, walkedDepth);
    EXPECT_TRUE(walked == buffered) << "pixels differ, alpha " << alpha;
    EXPECT_TRUE(walkedDepth == bufferedDepth) << "depths differ, alpha " << alpha;
    EXPECT_NE(std::count(walkedDepth.begin(), walkedDepth.end(), walkedDepth[0]),
              static_cast<long>(walkedDepth.size()));
  }
}

// A model that ends gives its buffers back at the next frame.
TEST_F(ModelBufferGl, BuffersOfEndedModelsAreFreed) {
  TScene s = AlternatingGrid();
  SetUpView(s);
  const size_t before = OpglModelPainter->BufferBytes();
  Frame(s, kAll, true);
  EXPECT_GT(OpglModelPainter->BufferBytes(), before);
  s.Models.clear();
  Frame(s, kAll, true);
  EXPECT_EQ(OpglModelPainter->BufferBytes(), before);
}

// Faces that meet others at equal depths, in separate chunks of the split and between models. One model
// holds three copies of the grid out of view (the owner's first share), then six copies in place: the
// first in material 2, the last in material 1 made opaque, those between in materials 0 and 3 by turns,
// so that a frame shows the first's material where GL_LESS keeps it and the last's where GL_LEQUAL does,
// whichever helpers drew them. Half the same grid again follows as a model of its own, in material 1.
TScene Ties() {
  TScene s;
  s.Materials = DefaultMaterials();
  s.Materials[2].mtTexture = CheckerTexture();
  s.Materials.push_back(LitMaterial(0.9f, 0.8f, 0.1f, 1));
  T3DModel twice = Grid("Twice", 16);
  const std::vector<TTriangle> grid = twice.Faces;
  const uint32_t corners = static_cast<uint32_t>(twice.Vertices.size());
  for (uint32_t v = 0; v < corners; ++v) {
    T3dPoint p = twice.Vertices[v];
    p.X += 10;
    twice.Vertices.push_back(p);
    twice.TextureCoords.push_back(twice.TextureCoords[v]);
  }
  twice.VerticeNum = twice.TextureCoordNum = static_cast<uint32_t>(twice.Vertices.size());
  twice.Faces.clear();
  for (int copy = 0; copy < 9; ++copy)
    for (TTriangle f : grid) {
      if (copy < 3)
        for (uint32_t& v : f.VertexIDs) v += corners;
      f.MatID = copy == 3 ? 2 : copy == 8 ? 1 : copy % 2 == 0 ? 0 : 3;
      for (int j = 0; j < 3; ++j) f.TextureIDs[j] = f.VertexIDs[j];
      twice.Faces.push_back(f);
    }
  twice.FaceNum = static_cast<uint32_t>(twice.Faces.size());
  OpglModelManager->ComputeNormals(twice);
  s.Materials[1].mtAlpha = 1;
  s.Materials[1].mtDiffuse[3] = 1;
  T3DModel again = Grid("Again", 16);
  again.Faces.resize(again.Faces.size() / 2);
  again.FaceNum = static_cast<uint32_t>(again.Faces.size());
  for (TTriangle& f : again.Faces) f.MatID = 1;
  s.Models = {twice, again};
  return s;
}

struct TStateCase {
  const char* Name;
  std::function<void()> Set;  // GL state for both frames, after the view
  bool Splits;                // false: the pass must stay on the test's context
};

class ModelBufferSplitStates : public ModelBufferGl, public testing::WithParamInterface<TStateCase> {};

// Under each state a split pass leaves the colours and depths of the walk; states it cannot carry
// exactly keep the pass on one context.
TEST_P(ModelBufferSplitStates, SplitPassKeepsTheWalksPixels) {
  const TStateCase& c = GetParam();
  TScene s = Ties();
  SetUpView(s);
  c.Set();
  UseSplit(true);
  const uint64_t split = OpglModelPainter->SplitDrawer().Passes();
  EXPECT_TRUE(SameAsWalk(s, kAll, false, c.Name));
  if (c.Splits) {
    EXPECT_GT(OpglModelPainter->SplitDrawer().Passes(), split);
  } else {
    EXPECT_EQ(OpglModelPainter->SplitDrawer().Passes(), split);
  }
}

// In a material of its own: the state a frame starts from is the one the frame before left.
void DrawCrossingQuad() {
  OpglModelPainter->SelectMaterial(LitMaterial(0.8f, 0.8f, 0.3f, 1), false);
  glBegin(GL_QUADS);
  glNormal3f(0, -0.6f, 0.8f);
  glVertex3f(-1.2f, -0.3f, -0.1f);
  glVertex3f(1.2f, -0.3f, -0.1f);
  glVertex3f(1.2f, 0.4f, 0.2f);
  glVertex3f(-1.2f, 0.4f, 0.2f);
  glEnd();
}

INSTANTIATE_TEST_SUITE_P(
    States, ModelBufferSplitStates,
    testing::Values(TStateCase{"LessTies", [] {}, true}, TStateCase{"LequalTies", [] { glDepthFunc(GL_LEQUAL); }, true},
                    TStateCase{"ClipPlane",
                               [] {
                                 const GLdouble plane[4] = {1, 0.3, 0, 0.2};
                                 glClipPlane(GL_CLIP_PLANE0, plane);
                                 glEnable(GL_CLIP_PLANE0);
                               },
                               true},
                    TStateCase{"PolygonOffset",
                               [] {
                                 glEnable(GL_POLYGON_OFFSET_FILL);
                                 glPolygonOffset(1.5f, 4);
                               },
                               true},
                    TStateCase{"ScissoredViewport",
                               [] {
                                 glViewport(30, 20, 150, 120);
                                 glScissor(40, 30, 100, 90);
                                 glEnable(GL_SCISSOR_TEST);
                               },
                               true},
                    // The helpers read back only where the models' boxes land: in a viewport off the corner,
                    // and from an eye inside a box (the whole view then).
                    TStateCase{"OffsetViewport", [] { glViewport(110, 80, 120, 90); }, true},
                    TStateCase{"EyeInsideTheBox",
                               [] {
                                 glLoadIdentity();
                                 gluLookAt(5, 0, 0.2, 0, 0.3, 0, 0, 0, 1);
                               },
                               true},
                    TStateCase{"LightingOff", [] { glDisable(GL_LIGHTING); }, true},
                    TStateCase{"FlatLocalViewerSpot",
                               [] {
                                 glShadeModel(GL_FLAT);
                                 glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
                                 const GLfloat down[3] = {1, -1, -1};
                                 glLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, down);
                                 glLightf(GL_LIGHT1, GL_SPOT_CUTOFF, 40);
                                 glLightf(GL_LIGHT1, GL_SPOT_EXPONENT, 5);
                                 glLightf(GL_LIGHT1, GL_LINEAR_ATTENUATION, 0.3f);
                               },
                               true},
                    TStateCase{"TextureDecal", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL); }, true},
                    TStateCase{"AlphaTest",
                               [] {
                                 glEnable(GL_ALPHA_TEST);
                                 glAlphaFunc(GL_GREATER, 0.5f);
                               },
                               true},
                    TStateCase{"ScaledAndNormalized",
                               [] {
                                 glScalef(1.2f, 1.1f, 0.7f);
                                 glEnable(GL_NORMALIZE);
                               },
                               true},
                    // Copied: the secondary colour summed in with lighting off, the level-of-detail bias.
                    TStateCase{"SecondaryColourSum",
                               [] {
                                 glDisable(GL_LIGHTING);
                                 glEnable(GL_COLOR_SUM);
                                 GLEntryPoints().SecondaryColor3fv(std::array<GLfloat, 3>{0.5f, 0.1f, 0.3f}.data());
                               },
                               true},
                    TStateCase{"LodBias", [] { glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 2.5f); },
                               true},
                    // Not copied, so refused: units past the copied two, sRGB writes, a sample mask.
                    TStateCase{"TextureUnit5Refused",
                               [] {
                                 GLEntryPoints().ActiveTexture(GL_TEXTURE5);
                                 glEnable(GL_TEXTURE_2D);
                                 GLEntryPoints().ActiveTexture(GL_TEXTURE0);
                               },
                               false},
                    TStateCase{"SrgbRefused", [] { glEnable(GL_FRAMEBUFFER_SRGB); }, false},
                    TStateCase{"SampleMaskRefused", [] { glEnable(GL_SAMPLE_MASK); }, false},
                    TStateCase{"StencilTestRefused", [] { glEnable(GL_STENCIL_TEST); }, false},
                    TStateCase{"LinesRefused", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }, false},
                    TStateCase{"FogRefused", [] { glEnable(GL_FOG); }, false},
                    TStateCase{"TextureGenerationRefused", [] { glEnable(GL_TEXTURE_GEN_S); }, false}),
    [](const testing::TestParamInfo<TStateCase>& i) { return std::string(i.param.Name); });

// What the window drew before the models stays where it is nearer, at every share's merge.
TEST_F(ModelBufferGl, SplitPassMergesWithWhatIsDrawnBefore) {
  TScene s = Ties();
  SetUpView(s);
  UseSplit(true);
  FBeforeModels = DrawCrossingQuad;
  EXPECT_TRUE(SameAsWalk(s, kAll, false, "DrawnBefore"));
  EXPECT_GT(OpglModelPainter->SplitDrawer().Passes(), 0u);
}

// A target bigger than the helpers are kept for (the picture export's) draws on one context.
TEST_F(ModelBufferGl, BigTargetsAreNotSplit) {
  TScene s = Ties();
  SetUpView(s);
  UseSplit(true);
  TModelSplitDrawer& split = OpglModelPainter->SplitDrawer();
  const int64_t most = split.MaxPixels;
  split.MaxPixels = int64_t{kW} * kH - 1;
  const uint64_t passes = split.Passes();
  EXPECT_TRUE(SameAsWalk(s, kAll, false, "BigTarget"));
  EXPECT_EQ(split.Passes(), passes);
  split.MaxPixels = most;
}

// Two surfaces of the one context drawn in turn, as the window and a dialog's view are: every frame
// still shows the walk's pixels.
TEST_F(ModelBufferGl, SplitPassesOnTwoSurfacesInTurn) {
  TScene s = Ties();
  TEglConfigRequest request;
  request.DepthBits = 24;
  request.Pbuffer = true;
  const TEglSurface small = EglCreatePbufferSurface(Display(), EglChooseConfig(Display(), request), 200, 150);
  ASSERT_NE(small, nullptr);
  const TEglSurface big = EglCurrentSurface();
  UseSplit(true);
  const uint64_t split = OpglModelPainter->SplitDrawer().Passes();
  for (int turn = 0; turn < 4; ++turn) {
    const bool onSmall = turn % 2 == 1;
    ASSERT_TRUE(EglMakeCurrent(onSmall ? small : big, Context()));
    FWidth = onSmall ? 200 : kW;
    FHeight = onSmall ? 150 : kH;
    glViewport(0, 0, FWidth, FHeight);
    SetUpView(s);
    EXPECT_TRUE(SameAsWalk(s, kAll, false, onSmall ? "Small" : "Big")) << "turn " << turn;
  }
  EXPECT_GE(OpglModelPainter->SplitDrawer().Passes(), split + 8);
  ASSERT_TRUE(EglMakeCurrent(big, Context()));
  EglDestroySurface(small);
}

// The helpers share the context that split a pass; when it ends they end first, and the next context
// splits with helpers of its own.
TEST_F(ModelBufferGl, HelpersEndWithTheirContext) {
  TScene s = Ties();
  SetUpView(s);
  UseSplit(true);
  Frame(s, kAll, true);
  EXPECT_EQ(OpglModelPainter->SplitDrawer().Running(), 3);
  TEglConfigRequest request;
  request.DepthBits = 24;
  request.Pbuffer = true;
  const TEglConfig config = EglChooseConfig(Display(), request);
  const TEglContext other = EglCreateContext(Display(), config);
  const TEglSurface surface = EglCreatePbufferSurface(Display(), config, kW, kH);
  ASSERT_TRUE(EglMakeCurrent(surface, other));
  glViewport(0, 0, kW, kH);
  SetUpView(s);
  EXPECT_TRUE(SameAsWalk(s, kAll, false, "OtherContext"));
  EglReleaseCurrent();
  EglDestroyContext(other);
  EglDestroySurface(surface);
  EXPECT_EQ(OpglModelPainter->SplitDrawer().Running(), 0);
  MakeCurrent();
}

}  // namespace

namespace {

// The buffer objects GL holds: the names glIsBuffer knows, up to well past the name GL gives out next
// (a driver gives out the lowest free name or one past the highest). A name made and never bound (a
// build refused by the process before it bound one) is no object, and GL shows no trace of it.
std::vector<GLuint> BufferObjectsInGl() {
  using TIsBuffer = GLboolean (*)(GLuint);
  const auto isBuffer = reinterpret_cast<TIsBuffer>(EglGetProcAddress("glIsBuffer"));
  std::vector<GLuint> names;
  if (isBuffer == nullptr) return names;
  GLuint next = 0;
  GLEntryPoints().GenBuffers(1, &next);
  GLEntryPoints().DeleteBuffers(1, &next);
  for (GLuint name = 1; name <= next + 4096; ++name)
    if (isBuffer(name) == GL_TRUE) names.push_back(name);
  return names;
}

class ModelBufferRefusals : public ModelBufferGl, public testing::WithParamInterface<bool> {
 protected:
  void TearDown() override {
    OpglModelPainter->BufferStore().FailBuilds = 0;
    OpglModelPainter->BufferStore().FailBuildsInGl = false;
    ModelBufferGl::TearDown();
  }
};

// A build that cannot get its memory, the process's or GL's, leaves the model to the walk: the walk's
// pixels, its buffer names given back, no second try on later frames, and a try again once the model
// changes.
TEST_P(ModelBufferRefusals, RefusedBuildIsWalkedUntilTheModelChanges) {
  TModelBufferStore& store = OpglModelPainter->BufferStore();
  TScene s = AlternatingGrid();
  SetUpView(s);
  Frame(TScene{}, kAll, true);  // earlier tests' ended models go first
  const size_t bytes = store.Bytes(), names = store.Names();
  const uint64_t builds = store.Builds();
  const std::vector<GLuint> objects = BufferObjectsInGl();
  store.FailBuilds = 1;
  store.FailBuildsInGl = GetParam();
  EXPECT_TRUE(SameAsWalk(s, kAll, false, "Refused"));
  EXPECT_EQ(store.FailBuilds, 0);
  EXPECT_EQ(store.Builds(), builds + 1);
  EXPECT_EQ(store.Bytes(), bytes);
  EXPECT_EQ(store.Names(), names);
  EXPECT_EQ(BufferObjectsInGl(), objects) << "GL kept the refused build's buffers";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  for (int frame = 0; frame < 3; ++frame) Frame(s, kAll, true);
  EXPECT_EQ(store.Builds(), builds + 1) << "built again without a change";
  EXPECT_EQ(store.Bytes(), bytes);

  OpglModelManager->TranslateModel(s.Models[0], 0.1f, 0, 0);
  EXPECT_TRUE(SameAsWalk(s, kAll, false, "TriedAgain"));
  EXPECT_EQ(store.Builds(), builds + 2);
  EXPECT_GT(store.Bytes(), bytes);
  EXPECT_EQ(store.Names(), names + 2);
  EXPECT_EQ(BufferObjectsInGl().size(), objects.size() + 2) << "GL's buffers are not where they are looked for";
}

// Memory given back by a model that ended lets a refused model try once more.
TEST_P(ModelBufferRefusals, FreedBuffersLetARefusedModelTryAgain) {
  TModelBufferStore& store = OpglModelPainter->BufferStore();
  TScene s = AlternatingGrid();
  T3DModel other = Grid("Other", 6);
  OpglModelManager->TranslateModel(other, 0, 0, 0.5f);
  s.Models.insert(s.Models.begin(), other);
  SetUpView(s);
  Frame(s, kAll, true);
  const uint64_t builds = store.Builds();
  const size_t names = store.Names();
  OpglModelManager->TranslateModel(s.Models[1], 0.1f, 0, 0);
  store.FailBuilds = 1;
  store.FailBuildsInGl = GetParam();
  Frame(s, kAll, true);
  Frame(s, kAll, true);
  EXPECT_EQ(store.Builds(), builds + 1);
  s.Models.erase(s.Models.begin());
  EXPECT_TRUE(SameAsWalk(s, kAll, false, "AfterFree"));
  EXPECT_EQ(store.Builds(), builds + 2);
  EXPECT_EQ(store.Names(), names - 2);
}

INSTANTIATE_TEST_SUITE_P(Memory, ModelBufferRefusals, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "OfGl" : "OfTheProcess"; });

// An error an earlier call left is not the build's: the model is still built, and the error is told.
TEST_F(ModelBufferGl, OlderGlErrorNeitherRefusesNorHides) {
  TScene s = AlternatingGrid();
  SetUpView(s);
  const size_t bytes = OpglModelPainter->BufferBytes();
  glEnable(GL_TEXTURE_BINDING_2D);  // not a capability: GL_INVALID_ENUM
  testing::internal::CaptureStderr();
  Frame(s, kAll, true);
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_GT(OpglModelPainter->BufferBytes(), bytes);
  EXPECT_NE(told.find("GL error 0x0500 was pending"), std::string::npos) << told;
}

// Ended helpers (after models are released, so that their contexts let go of the buffers they drew
// last) start again with the next split pass, which still shows the walk's pixels.
TEST_F(ModelBufferGl, EndedHelpersStartAgainWithTheNextSplitPass) {
  TScene s = Ties();
  SetUpView(s);
  UseSplit(true);
  Frame(s, kAll, true);
  ASSERT_EQ(OpglModelPainter->SplitDrawer().Running(), 3);
  OpglModelPainter->SplitDrawer().EndHelpers();
  EXPECT_EQ(OpglModelPainter->SplitDrawer().Running(), 0);
  const uint64_t passes = OpglModelPainter->SplitDrawer().Passes();
  EXPECT_TRUE(SameAsWalk(s, kAll, false, "AfterEnd"));
  EXPECT_GT(OpglModelPainter->SplitDrawer().Passes(), passes);
  EXPECT_EQ(OpglModelPainter->SplitDrawer().Running(), 3);
}

}  // namespace
