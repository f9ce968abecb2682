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
#include "model/OpglModelBuffer.h"
#include "model/OpglModelManage.h"
#include "model/OpglModelPaint.h"
#include "model/OpglModelSplitDraw.h"
#include "model/OpglModelTextureMap.h"
#include "modelgl/ModelGlScene.h"
#include "modelio/OpglModelLoad.h"
#include "platform/Bitmap.h"
#include "platform/EglContext.h"
#include "scene/OpglEntryPoints.h"
#include "scene/OpglTextureManage.h"

namespace {

constexpr int32_t kW = 240, kH = 180;

TGLMaterial LitMaterial(float r, float g, float b, float aAlpha) {
  TGLMaterial m = SelfIllumMaterial;
  m.mtAlpha = aAlpha;
  m.mtShinePercent = 0.3f;
  m.mtAmbient = {r * 0.2f, g * 0.2f, b * 0.2f, aAlpha};
  m.mtDiffuse = {r, g, b, aAlpha};
  m.mtSpecular = {0.5f, 0.5f, 0.5f, aAlpha};
  m.mtEmission = {0, 0, 0, aAlpha};
  m.mtTexture = m.mtTexture2 = 0;
  return m;
}

// A bumpy n x n grid over -1..1 whose faces take materials 0, 1, 2 in turn (with the default
// materials: opaque, transparent, opaque), with smooth normals and planar texture coordinates.
T3DModel Grid(const std::string& aName, int n) {
  T3DModel m;
  m.Name = aName;
  m.CoordSystem = csWorld;
  for (int r = 0; r <= n; ++r)
    for (int c = 0; c <= n; ++c) {
      const float x = -1 + 2.0f * c / n, y = -1 + 2.0f * r / n;
      m.Vertices.push_back(Make3dPoint4(x, y, 0.25f * std::sin(3 * x) * std::cos(2 * y), 1));
      TTextureST st;
      st.tS = (x + 1) / 2;
      st.tT = (y + 1) / 2;
      m.TextureCoords.push_back(st);
    }
  int k = 0;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const uint32_t a = static_cast<uint32_t>(r * (n + 1) + c), b = a + 1, d = a + static_cast<uint32_t>(n + 1);
      const uint32_t corners[2][3] = {{a, b, d + 1}, {a, d + 1, d}};
      for (const auto& cs : corners) {
        TTriangle f{};
        f.MatID = k++ % 3;
        for (int j = 0; j < 3; ++j) f.VertexIDs[j] = f.NormalIDs[j] = f.TextureIDs[j] = cs[j];
        m.Faces.push_back(f);
      }
    }
  m.VerticeNum = m.TextureCoordNum = static_cast<uint32_t>(m.Vertices.size());
  m.FaceNum = static_cast<uint32_t>(m.Faces.size());
  OpglModelManager->ComputeNormals(m);
  return m;
}

// A 4 x 4 checker picture as a GL texture.
uint32_t CheckerTexture() {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = bmp.ScanLine(y) + x * 3;
      p[0] = (x + y) % 2 ? 40 : 250;
      p[1] = (x + y) % 2 ? 200 : 250;
      p[2] = 250;
    }
  uint32_t h = 0;
  OpglTextureManager->Add(&bmp, h);
  return h;
}

constexpr TShowModes kAll{asOpaque, asTransparent, asTextured, asPerPixelShade};

TGLMaterials DefaultMaterials() {
  return {LitMaterial(0.9f, 0.2f, 0.1f, 1), LitMaterial(0.1f, 0.3f, 0.9f, 0.5f), LitMaterial(0.2f, 0.8f, 0.2f, 1)};
}

struct TScene {
  T3dModels Models;
  TGLMaterials Materials;
};

class ModelBufferGl : public TGlFixture {
 protected:
  void SetUp() override {
    TGlFixture::SetUp();
    TEglConfigRequest request;
    request.DepthBits = 24;
    request.Pbuffer = true;
    TEglConfig config = EglChooseConfig(Display(), request);
    FSurface = EglCreatePbufferSurface(Display(), config, kW, kH);
    ASSERT_NE(FSurface, nullptr);
    ASSERT_TRUE(EglMakeCurrent(FSurface, Context()));
    glViewport(0, 0, kW, kH);
    ASSERT_TRUE(OpglModelPainter->UseBuffers);
    FChecking = OpglModelPainter->CheckBuffers();
    FSplitFrom = OpglModelPainter->SplitDrawer().FromFaces;
    FSplitWorkers = OpglModelPainter->SplitDrawer().Workers;
    OpglModelPainter->SetCheckBuffers(true);
  }
  void TearDown() override {
    OpglModelPainter->SplitDrawer().FromFaces = FSplitFrom;
    OpglModelPainter->SplitDrawer().Workers = FSplitWorkers;
    OpglModelPainter->UseBuffers = true;
    OpglModelPainter->AllTransparent = false;
    OpglModelPainter->SetCheckBuffers(FChecking);
    MakeCurrent();
    EglDestroySurface(FSurface);
    TGlFixture::TearDown();
  }

  // Every opaque pass split over three helpers (true), or none (false).
  static void UseSplit(bool aSplit) {
    TModelSplitDrawer& d = OpglModelPainter->SplitDrawer();
    d.FromFaces = aSplit ? 1 : SIZE_MAX;
    d.Workers = aSplit ? 3 : 0;
  }

  // Drawn after the clear, before the models.
  std::function<void()> FBeforeModels;
  // The size of the surface frames are read from.
  int32_t FWidth = kW, FHeight = kH;

  // Two lights, a perspective camera turned to look at the scene's box from the side and above.
  void SetUpView(const TScene& aScene) {
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const T3DModel& m : aScene.Models) {
      if (m.Vertices.empty()) continue;
      float b[6];
      OpglModelManager->GetModelMinMax(m, b[0], b[1], b[2], b[3], b[4], b[5]);
      for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(lo[i], b[i]);
        hi[i] = std::max(hi[i], b[i + 3]);
      }
    }
    double c[3], size = 1;
    for (int i = 0; i < 3; ++i) {
      if (lo[i] > hi[i]) lo[i] = hi[i] = 0;
      c[i] = (lo[i] + hi[i]) / 2.0;
      size = std::max(size, static_cast<double>(hi[i] - lo[i]));
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(40, static_cast<double>(kW) / kH, size * 0.1, size * 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(c[0] + size * 0.9, c[1] - size * 1.1, c[2] + size * 1.2, c[0], c[1], c[2], 0, 0, 1);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    const GLfloat white[4] = {0.9f, 0.9f, 0.9f, 1}, dim[4] = {0.3f, 0.25f, 0.2f, 1}, ambient[4] = {0.1f, 0.1f, 0.1f, 1};
    const GLfloat sun[4] = {0.3f, -0.5f, 1, 0};
    const GLfloat lamp[4] = {static_cast<GLfloat>(c[0] - size), static_cast<GLfloat>(c[1] + size),
                             static_cast<GLfloat>(c[2] + size), 1};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, dim);
    glLightfv(GL_LIGHT1, GL_POSITION, lamp);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glClearColor(0.1f, 0.1f, 0.15f, 1);
  }

  // One frame as the main window draws it; its pixels, and its depth buffer into aDepth when given.
  std::vector<uint8_t> Frame(const TScene& aScene, TShowModes aModes, bool aBuffers, bool aAllTransparent = false,
                             std::vector<uint32_t>* aDepth = nullptr) {
    OpglModelPainter->UseBuffers = aBuffers;
    OpglModelPainter->AllTransparent = aAllTransparent;
    OpglModelPainter->AllTransparentAlpha = 0.6f;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (FBeforeModels) FBeforeModels();
    // A selected model's box leaves the blend factors as the GL state service keeps them: every frame
    // starts from the same state.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPushMatrix();
    if (aAllTransparent) {
      glEnable(GL_BLEND);
      OpglModelPainter->DrawModels(aScene.Models, aScene.Materials, aModes);
    } else {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
      OpglModelPainter->DrawModels(aScene.Models, aScene.Materials, aModes - TShowModes{asTransparent});
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
      OpglModelPainter->DrawModels(aScene.Models, aScene.Materials, aModes - TShowModes{asOpaque});
      glDepthMask(GL_TRUE);
    }
    glDisable(GL_BLEND);
    glPopMatrix();
    glFinish();
    OpglModelPainter->UseBuffers = true;
    if (aDepth != nullptr) {
      aDepth->assign(static_cast<size_t>(FWidth) * FHeight, 0);
      glPixelStorei(GL_PACK_ALIGNMENT, 4);
      glReadPixels(0, 0, FWidth, FHeight, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, aDepth->data());
    }
    return ReadRgbaPixels(FWidth, FHeight);
  }

  // Buffered and walked frames differ in no pixel and no depth value; the buffered one is also not blank.
  testing::AssertionResult SameAsWalk(const TScene& aScene, TShowModes aModes, bool aAllTransparent,
                                      const std::string& aName) {
    std::vector<uint32_t> bufferedDepth, walkedDepth;
    const std::vector<uint8_t> buffered = Frame(aScene, aModes, true, aAllTransparent, &bufferedDepth);
    const std::vector<uint8_t> walked = Frame(aScene, aModes, false, aAllTransparent, &walkedDepth);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) return testing::AssertionFailure() << "GL error " << error;
    const auto depths = std::mismatch(walkedDepth.begin(), walkedDepth.end(), bufferedDepth.begin());
    if (depths.first != walkedDepth.end())
      return testing::AssertionFailure() << "depth differs at pixel " << (depths.first - walkedDepth.begin()) << ": "
                                         << *depths.second << " against " << *depths.first;
    // The bottom left corner shows the background.
    int differ = 0, drawn = 0;
    for (size_t i = 0; i < walked.size(); i += 4) {
      differ += !std::equal(&walked[i], &walked[i] + 3, &buffered[i]) ? 1 : 0;
      drawn += !std::equal(&walked[i], &walked[i] + 3, &walked[0]) ? 1 : 0;
    }
    if (differ == 0 && drawn > 0) return testing::AssertionSuccess();
    const std::string a = SavePicture(buffered, FWidth, FHeight, aName + "-buffered");
    const std::string b = SavePicture(walked, FWidth, FHeight, aName + "-walked");
    return testing::AssertionFailure() << differ << " pixels differ, " << drawn << " drawn (" << a << ", " << b << ")";
  }

 private:
  TEglSurface FSurface = nullptr;
  bool FChecking = false;
  size_t FSplitFrom = 0;
  int32_t FSplitWorkers = 0;
};

TScene DemoScene() {
  TScene s;
  EXPECT_TRUE(OpglModelLoader->LoadFromFile(std::string(RV_FIXTURE_DIR) + "/../../data/DemoFile/FishWorld.3ds",
                                            s.Models, s.Materials))
      << OpglModelLoader->LastError();
  return s;
}

TScene TexturedObj() {
  TScene s;
  EXPECT_TRUE(OpglModelLoader->LoadFromFile(std::string(RV_FIXTURE_DIR) + "/obj/blender.obj", s.Models, s.Materials))
      << OpglModelLoader->LastError();
  return s;
}

// Faces of three own corners each, as STL files bring them: drawn from the buffers without an index.
TScene StlBall() {
  TScene s;
  EXPECT_TRUE(
      OpglModelLoader->LoadFromFile(std::string(RV_FIXTURE_DIR) + "/stl/ball-binary.stl", s.Models, s.Materials))
      << OpglModelLoader->LastError();
  return s;
}

TScene AlternatingGrid() {
  TScene s;
  s.Models = {Grid("Grid", 24)};
  s.Materials = DefaultMaterials();
  s.Materials[2].mtTexture = CheckerTexture();
  return s;
}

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
  TScene s = AlternatingGrid();
  TScene obj = TexturedObj();
  for (TGLMaterial& m : obj.Materials) s.Materials.push_back(m);
  for (T3DModel& m : obj.Models) {
    for (TTriangle& f : m.Faces) f.MatID += 3;
    OpglModelManager->ScaleModel(m, 0.2f, 0.2f, 0.2f);
    s.Models.push_back(m);
  }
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

// Faces that meet others at equal depths, in separate shares and between models: the grid's faces twice
// in one model (first in material 0, then in material 2), then half the same grid again as a model of its
// own in material 1 made opaque.
TScene Ties() {
  TScene s;
  s.Materials = DefaultMaterials();
  s.Materials[2].mtTexture = CheckerTexture();
  T3DModel twice = Grid("Twice", 16);
  const size_t n = twice.Faces.size();
  for (size_t f = 0; f < n; ++f) {
    twice.Faces[f].MatID = 0;
    TTriangle again = twice.Faces[f];
    again.MatID = 2;
    twice.Faces.push_back(again);
  }
  twice.FaceNum = static_cast<uint32_t>(twice.Faces.size());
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
