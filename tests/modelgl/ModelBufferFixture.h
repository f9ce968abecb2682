#pragma once
// The painter's buffers against its walk: a fixture drawing frames as the main window does, from buffers
// or walked, on a pbuffer of its own with checking mode on, and the scenes the buffer tests share.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/FixtureRoot.h"
#include "common/GlFixture.h"
#include "model/OpglModelManage.h"
#include "model/OpglModelPaint.h"
#include "model/OpglModelSplitDraw.h"
#include "modelio/OpglModelLoad.h"
#include "platform/Bitmap.h"
#include "platform/EglContext.h"
#include "scene/OpglManage.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglTextureManage.h"

inline constexpr int32_t kW = 240, kH = 180;

inline TGLMaterial LitMaterial(float r, float g, float b, float aAlpha) {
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
inline T3DModel Grid(const std::string& aName, int n) {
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
inline uint32_t CheckerTexture() {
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

inline constexpr TShowModes kAll{asOpaque, asTransparent, asTextured, asPerPixelShade};

inline TGLMaterials DefaultMaterials() {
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
    FSplitAffinity = OpglModelPainter->SplitDrawer().Affinity;
    OpglModelPainter->SetCheckBuffers(true);
  }
  void TearDown() override {
    OpglModelPainter->SplitDrawer().FromFaces = FSplitFrom;
    OpglModelPainter->SplitDrawer().Workers = FSplitWorkers;
    OpglModelPainter->SplitDrawer().Affinity = FSplitAffinity;
    OpglModelPainter->UseBuffers = true;
    OpglModelPainter->AllTransparent = false;
    OpglModelPainter->SetCheckBuffers(FChecking);
    MakeCurrent();
    EglDestroySurface(FSurface);
    TGlFixture::TearDown();
  }

  // Every opaque pass split over three helpers (true), or none (false), on any machine.
  static void UseSplit(bool aSplit) {
    TModelSplitDrawer& d = OpglModelPainter->SplitDrawer();
    d.FromFaces = aSplit ? 1 : SIZE_MAX;
    d.Workers = aSplit ? 3 : 0;
    d.Affinity = aSplit ? 8 : 0;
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

  // One frame as the main window draws it, through the painter's own two passes; its pixels, and its
  // depth buffer into aDepth when given.
  std::vector<uint8_t> Frame(const TScene& aScene, TShowModes aModes, bool aBuffers, bool aAllTransparent = false,
                             std::vector<uint32_t>* aDepth = nullptr) {
    OpglModelPainter->UseBuffers = aBuffers;
    OpglModelPainter->AllTransparent = aAllTransparent;
    OpglModelPainter->AllTransparentAlpha = 0.6f;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (FBeforeModels) FBeforeModels();
    // A selected model's box leaves the blend factors as the GL state service keeps them, and the
    // transparent pass blends with the service's: every frame starts from the same state.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    OpglManager->SetBlendSrc(GL_SRC_ALPHA);
    OpglManager->SetBlendDst(GL_ONE_MINUS_SRC_ALPHA);
    glPushMatrix();
    if (aAllTransparent) {
      glEnable(GL_BLEND);
      OpglModelPainter->DrawModels(aScene.Models, aScene.Materials, aModes);
    } else {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
      OpglModelPainter->DrawModelsInPasses(aScene.Models, aScene.Materials, aModes);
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

  // Buffered and walked frames differ in no pixel and no depth value; the buffered one is also not blank
  // unless aMayBeBlank.
  testing::AssertionResult SameAsWalk(const TScene& aScene, TShowModes aModes, bool aAllTransparent,
                                      const std::string& aName, bool aMayBeBlank = false) {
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
    if (differ == 0 && (drawn > 0 || aMayBeBlank)) return testing::AssertionSuccess();
    const std::string a = SavePicture(buffered, FWidth, FHeight, aName + "-buffered");
    const std::string b = SavePicture(walked, FWidth, FHeight, aName + "-walked");
    return testing::AssertionFailure() << differ << " pixels differ, " << drawn << " drawn (" << a << ", " << b << ")";
  }

 private:
  TEglSurface FSurface = nullptr;
  bool FChecking = false;
  size_t FSplitFrom = 0;
  int32_t FSplitWorkers = 0;
  uint32_t FSplitAffinity = 0;
};

inline TScene DemoScene() {
  TScene s;
  EXPECT_TRUE(
      OpglModelLoader->LoadFromFile(FixtureRoot() + "/../../data/DemoFile/FishWorld.3ds", s.Models, s.Materials))
      << OpglModelLoader->LastError();
  return s;
}

inline TScene TexturedObj() {
  TScene s;
  EXPECT_TRUE(OpglModelLoader->LoadFromFile(FixtureRoot() + "/obj/blender.obj", s.Models, s.Materials))
      << OpglModelLoader->LastError();
  return s;
}

// Faces of three own corners each, as STL files bring them: drawn from the buffers without an index.
inline TScene StlBall() {
  TScene s;
  EXPECT_TRUE(OpglModelLoader->LoadFromFile(FixtureRoot() + "/stl/ball-binary.stl", s.Models, s.Materials))
      << OpglModelLoader->LastError();
  return s;
}

inline TScene AlternatingGrid() {
  TScene s;
  s.Models = {Grid("Grid", 24)};
  s.Materials = DefaultMaterials();
  s.Materials[2].mtTexture = CheckerTexture();
  return s;
}

// The grid with the textured OBJ's models, shrunk, beside it (their materials after the grid's).
inline TScene GridAndObj() {
  TScene s = AlternatingGrid();
  TScene obj = TexturedObj();
  for (TGLMaterial& m : obj.Materials) s.Materials.push_back(m);
  for (T3DModel& m : obj.Models) {
    for (TTriangle& f : m.Faces) f.MatID += 3;
    OpglModelManager->ScaleModel(m, 0.2f, 0.2f, 0.2f);
    s.Models.push_back(m);
  }
  return s;
}
