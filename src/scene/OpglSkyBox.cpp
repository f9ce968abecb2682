#include "scene/OpglSkyBox.h"

#include <GL/gl.h>

#include <algorithm>

#include "platform/SysUtils.h"
#include "scene/OpglManage.h"
#include "scene/OpglMaterialManage.h"

TOpglSkyBoxer* OpglSkyBoxer = nullptr;

namespace {

struct TSkyVertex {
  float S, T;     // texture coordinates; t = 0 is the picture's bottom row
  float X, Y, Z;  // in half-edges, relative to the eye
};

struct TSkyFace {
  TBoxSide Side;
  TSkyVertex V[4];
};

// Drawing order and corners of the six faces. Seen from inside, s runs to the right and t upwards on
// every side picture; top and bottom continue the front picture across their shared edges.
constexpr TSkyFace kSkyFaces[6] = {
    {bsTop, {{1, 1, -1, 1, -1}, {0, 1, 1, 1, -1}, {0, 0, 1, 1, 1}, {1, 0, -1, 1, 1}}},
    {bsBottom, {{1, 1, 1, -1, -1}, {0, 1, -1, -1, -1}, {0, 0, -1, -1, 1}, {1, 0, 1, -1, 1}}},
    {bsFront, {{0, 0, -1, -1, -1}, {1, 0, 1, -1, -1}, {1, 1, 1, 1, -1}, {0, 1, -1, 1, -1}}},
    {bsBack, {{0, 0, 1, -1, 1}, {1, 0, -1, -1, 1}, {1, 1, -1, 1, 1}, {0, 1, 1, 1, 1}}},
    {bsRight, {{1, 0, 1, -1, 1}, {1, 1, 1, 1, 1}, {0, 1, 1, 1, -1}, {0, 0, 1, -1, -1}}},
    {bsLeft, {{1, 0, -1, -1, -1}, {1, 1, -1, 1, -1}, {0, 1, -1, 1, 1}, {0, 0, -1, -1, 1}}},
};

// Faces meet edge to edge: filtering must not wrap round to a picture's opposite edge.
void ClampToEdges(GLuint aTexture) {
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, aTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

// The list position of the record itself (not of another record with the same texture name), or -1.
int32_t ListedAt(const TGLTexture& aRecord) {
  for (int32_t i = 0; i < OpglTextureManager->Count(); ++i)
    if (OpglTextureManager->GetTexture(i) == &aRecord) return i;
  return -1;
}

}  // namespace

// ---- life cycle ----

void TOpglSkyBoxer::CreateObjects() {
  FSkyBoxWidth = 200;
  FSkyTextures.fill(TGLTexture{});
}

void TOpglSkyBoxer::ReleaseObjects() {
  for (int32_t side = bsLeft; side <= bsTop; ++side) ReleaseSide(static_cast<TBoxSide>(side));
}

void TOpglSkyBoxer::ReleaseSide(TBoxSide aSide) {
  TGLTexture& rec = FSkyTextures[aSide];
  if (OpglTextureManager == nullptr) {
    rec = TGLTexture{};
    return;
  }
  const int32_t idx = ListedAt(rec);
  if (idx < 0) {
    // Not listed: no texture, or one reused from another record of the list, which still draws with it.
    rec = TGLTexture{};
    return;
  }
  OpglTextureManager->Delete(rec);  // the GL texture, and the record cleared
  OpglTextureManager->Delete(idx);  // off the list; the service never frees our record
}

// ---- loading ----

void TOpglSkyBoxer::LoadTextures(const std::string& aImageFilesDir, const std::string& aFileExt) {
  const std::string dir = IncludeTrailingPathDelimiter(aImageFilesDir);
  if (!DirectoryExists(dir)) return;
  for (int32_t side = bsLeft; side <= bsTop; ++side) ReleaseSide(static_cast<TBoxSide>(side));
  if (OpglTextureManager == nullptr) return;
  for (int32_t side = bsLeft; side <= bsTop; ++side) {
    TGLTexture& rec = FSkyTextures[side];
    const std::string fn = dir + ChangeFileExt(BoxSideNames[side], aFileExt);
    if (!FileExists(fn) || !OpglTextureManager->Add(fn, rec)) continue;
    if (ListedAt(rec) >= 0) ClampToEdges(rec.hTxtObj);
  }
}

// ---- drawing ----

void TOpglSkyBoxer::Render(const T3dPoint& aEyePoint, double aNear, double aFar) {
  const float width = FSkyBoxWidth;
  FSkyBoxWidth = WidthWithin(width, aNear, aFar);
  struct TRestoreWidth {
    float& Width;
    float Was;
    ~TRestoreWidth() { Width = Was; }
  } restoreWidth{FSkyBoxWidth, width};
  Render(aEyePoint);
}

float TOpglSkyBoxer::WidthWithin(float aWidth, double aNear, double aFar) {
  const double kSqrt3 = 1.7320508075688772;
  double w = std::max<double>(aWidth, aNear * 100);
  // A corner lies sqrt(3) half-widths from the eye; a hundredth to spare for rounding.
  w = std::min(w, aFar / (kSqrt3 * 1.01));
  return static_cast<float>(w);
}

void TOpglSkyBoxer::Render(const T3dPoint& aEyePoint) {
  if (OpglManager == nullptr || OpglMaterialManager == nullptr || OpglTextureManager == nullptr) return;
  const uint16_t oldPolygonMode = OpglManager->GetPolygonMode();
  OpglManager->SetPolygonMode(GL_FILL);
  OpglMaterialManager->SelectMaterial(WhiteMaterial, false);
  OpglTextureManager->EnableTextureUnit(0);
  struct TRestore {
    int32_t EnvMode;
    uint16_t PolygonMode;
    ~TRestore() {
      OpglTextureManager->SetTextureEnvironmentMode(EnvMode);
      OpglManager->SetPolygonMode(PolygonMode);
    }
  } restore{OpglTextureManager->TextureEnvironmentMode(), oldPolygonMode};

  const float w = FSkyBoxWidth;
  glPushMatrix();
  glTranslatef(aEyePoint.X, aEyePoint.Y, aEyePoint.Z);
  glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_FOG_BIT | GL_LIGHTING_BIT);
  glDisable(GL_DEPTH_TEST);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  for (const TSkyFace& face : kSkyFaces) {
    glBindTexture(GL_TEXTURE_2D, FSkyTextures[face.Side].hTxtObj);
    glBegin(GL_QUADS);
    for (const TSkyVertex& v : face.V) {
      glTexCoord2f(v.S, v.T);
      glVertex3f(v.X * w, v.Y * w, v.Z * w);
    }
    glEnd();
  }
  glPopAttrib();
  glPopMatrix();
}

void OpglSkyBoxStartup() { OpglSkyBoxer = TOpglSkyBoxer::Create(); }

void OpglSkyBoxShutdown() {
  if (OpglSkyBoxer != nullptr) OpglSkyBoxer->Free();
}
