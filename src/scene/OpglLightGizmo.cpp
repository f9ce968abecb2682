// The light service's per-frame part: lights positioned in world space, and their bulbs, labels, direction
// lines and radiance shells.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "platform/Format.h"
#include "scene/OpglCamera.h"
#include "scene/OpglGVariable.h"
#include "scene/OpglLight.h"
#include "scene/OpglManage.h"
#include "scene/OpglPaint.h"
#include "scene/OpglTextureManage.h"
#include "scene/OpglUniFontManage.h"
#include "scene/OpglVectorManage.h"

namespace {

constexpr GLfloat kAtOrigin[4] = {0, 0, 0, 1};

bool Finite(const T3dPoint& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

bool IsZeroVector(const T3dPoint& v) { return v.X == 0 && v.Y == 0 && v.Z == 0; }

T3dPoint Negated(const T3dPoint& p) { return Make3dPoint(-p.X, -p.Y, -p.Z); }

// Every colour of the material becomes c with alpha a.
void Recolour(TGLMaterial& aMaterial, const TGLColor& c, float a) {
  const TGLColor ca{{c[0], c[1], c[2], a}};
  aMaterial.mtAlpha = a;
  aMaterial.mtAmbient = aMaterial.mtDiffuse = aMaterial.mtSpecular = aMaterial.mtEmission = ca;
}

// What the gizmos change and give back, also when a pass ends with an error.
class TGizmoState {
 public:
  TGizmoState() {
    FColorMaterial = glIsEnabled(GL_COLOR_MATERIAL) == GL_TRUE;
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    FActiveUnit = static_cast<uint32_t>(active - GL_TEXTURE0);
    FUnits = 1;
    if (SelectTextureUnit(1)) FUnits = 2;
    for (uint32_t u = 0; u < FUnits; ++u) {
      SelectTextureUnit(u);
      FTexture[u] = glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
    }
    SelectTextureUnit(FActiveUnit);
    FBlend = OpglManager->Blend();
    FBlendSrc = OpglManager->BlendSrc();
    FBlendDst = OpglManager->BlendDst();
    glGetIntegerv(GL_BLEND_SRC, &FGLBlendSrc);
    glGetIntegerv(GL_BLEND_DST, &FGLBlendDst);
  }

  ~TGizmoState() {
    OpglManager->SetBlendSrc(FBlendSrc);
    OpglManager->SetBlendDst(FBlendDst);
    OpglManager->SetBlend(FBlend);
    // The shells switched GL's factors; the service's fields need not match what GL had.
    glBlendFunc(static_cast<GLenum>(FGLBlendSrc), static_cast<GLenum>(FGLBlendDst));
    OpglManager->SetDepthWritable(true);
    if (FColorMaterial)
      glEnable(GL_COLOR_MATERIAL);
    else
      glDisable(GL_COLOR_MATERIAL);
    for (uint32_t u = 0; u < FUnits; ++u) {
      if (!SelectTextureUnit(u) && u > 0) break;
      if (FTexture[u])
        glEnable(GL_TEXTURE_2D);
      else
        glDisable(GL_TEXTURE_2D);
    }
    SelectTextureUnit(FActiveUnit);
  }

  TGizmoState(const TGizmoState&) = delete;
  TGizmoState& operator=(const TGizmoState&) = delete;

 private:
  bool FColorMaterial = false;
  uint32_t FActiveUnit = 0;
  uint32_t FUnits = 1;
  bool FTexture[2] = {false, false};
  bool FBlend = false;
  uint32_t FBlendSrc = 0;
  uint32_t FBlendDst = 0;
  GLint FGLBlendSrc = GL_ONE;
  GLint FGLBlendDst = GL_ZERO;
};

// Pushes the model-view moved to light i's place and sets the light there (GL takes the position
// through the current model-view); returns the place.
T3dPoint PushAtLight(const TOpglLighter& aLighter, int32_t i) {
  const T3dPoint p = aLighter.GetLightPosition(i);
  glPushMatrix();
  glTranslatef(p.X, p.Y, p.Z);
  glLightfv(GL_LIGHT0 + static_cast<GLenum>(i), GL_POSITION, kAtOrigin);
  return p;
}

}  // namespace

void TOpglLighter::PositionAllLights(bool aShowLight, float aLightBulbW) {
  FShowLightBulb = aShowLight;
  FLightBulbWidth = aLightBulbW;
}

void TOpglLighter::DrawLightBulbDirection(const T3dPoint& axis, const T3dPoint& dir) {
  // A light at the origin (a direct light aims at it) or a zero spot direction has no direction:
  // normalising it would fill the matrix with NaN and hide everything drawn after it.
  if (IsZeroVector(dir) || !Finite(dir)) return;
  const TOpglVectorManager& v = *OpglVectorManager;
  const T3dPoint a = v.GetNormalizeVector(axis);
  const T3dPoint d = v.GetNormalizeVector(dir);
  const float theta1 = v.VectorsDegree(Make3dPoint(a.X, 0, a.Z), Make3dPoint(d.X, 0, d.Z));
  if (!(d.X < a.X))
    glRotatef(theta1, 0, 1, 0);
  else
    glRotatef(-theta1, 0, 1, 0);
  // Straight up or down there is no horizontal direction to measure the elevation from.
  const T3dPoint flat = Make3dPoint(d.X, 0, d.Z);
  float theta2 = 90;
  float hY = 0;
  if (!IsZeroVector(flat)) {
    const T3dPoint h = v.GetNormalizeVector(flat);
    theta2 = v.VectorsDegree(h, d);
    hY = h.Y;
  }
  if (d.Y >= hY)
    glRotatef(-theta2, 1, 0, 0);
  else
    glRotatef(theta2, 1, 0, 0);
}

void TOpglLighter::DrawLightBulbShape(const TGLLight& aLight, const T3dPoint& aPosition, float aScale) {
  const double w = static_cast<double>(FLightBulbWidth) * aScale;
  switch (aLight.Tp) {
    case ltDirect:
      DrawLightBulbDirection(Make3dPoint(0, 0, 1), Negated(aPosition));
      glPushMatrix();
      gluCylinder(GlobalQuadric, w, w, 2 * w, 4, 2);  // a square prism pointing at the world origin
      glPopMatrix();
      break;
    case ltOmit: gluSphere(GlobalQuadric, w, 10, 10); break;
    case ltSpot:
      DrawLightBulbDirection(Make3dPoint(0, 0, 1), aLight.SpotToVector);
      glPushMatrix();
      gluCylinder(GlobalQuadric, w / 3, w, 2 * w, 10, 2);  // a cone widening along the spot direction
      glPopMatrix();
      break;
    default: break;
  }
}

void TOpglLighter::PlaceAllLights() {
  if (OpglManager == nullptr || !OpglManager->RenderContextActivated() || !IsLighting()) return;
  const int32_t count = std::min<int32_t>(LightNum(), static_cast<int32_t>(FLights.size()));
  for (int32_t i = 0; i < count; ++i) {
    if (!GetLightEnabled(i)) continue;
    PushAtLight(*this, i);
    glPopMatrix();
    const TGLLight& light = FLights[static_cast<size_t>(i)];
    if (light.Tp == ltSpot) glLightfv(GL_LIGHT0 + static_cast<GLenum>(i), GL_SPOT_DIRECTION, light.SpotToVector.Values);
  }
}

void TOpglLighter::PositionAllLights() {
  if (OpglManager == nullptr || !OpglManager->RenderContextActivated()) return;
  TGizmoState saved;
  glDisable(GL_COLOR_MATERIAL);
  if (OpglTextureManager != nullptr) {
    OpglTextureManager->DisableTextureUnit(0);
    OpglTextureManager->DisableTextureUnit(1);
  }
  OpglManager->SetBlend(false);
  OpglManager->SetDepthWritable(true);

  // A set smaller than GL's light count has no record for the lights beyond it.
  const int32_t count = std::min<int32_t>(LightNum(), static_cast<int32_t>(FLights.size()));
  auto lit = [&](int32_t i) { return IsLighting() && GetLightEnabled(i); };
  const float W = FLightBulbWidth;

  for (int32_t i = 0; i < count; ++i) {
    if (!lit(i)) continue;
    const TGLLight& light = FLights[static_cast<size_t>(i)];
    const T3dPoint p = PushAtLight(*this, i);
    if (FShowLightBulb) {
      Recolour(LightBulbMaterial, light.DiffuseColor, 0.5f);
      OpglMaterialManager->SelectMaterial(LightBulbMaterial, 0.5f, false);
      DrawLightBulbShape(light, p, 1);
    }
    glPopMatrix();
    if (!FShowLightBulb) continue;

    if (FShowLightNumber && OpglUniFontManager != nullptr) {
      int32_t x = 0, y = 0;
      OpglCamerer->WorldToRelativeViewPortXY(p.X, p.Y, p.Z, x, y);
      x = std::max(x + 20, 0);  // a label never starts left of or below the viewport
      y = std::max(y, 0);
      const char* type = light.Tp <= ltFinal ? LightTypeNames[light.Tp] : "";
      const std::string label = Format("Light %d [%s]", {i, type});
      OpglUniFontManager->Write2DText(static_cast<uint32_t>(x), static_cast<uint32_t>(y), Utf8ToCodePage(label));
    }
    T3dPoint toward{};
    if (light.Tp == ltSpot)
      toward = light.SpotToVector;
    else if (light.Tp == ltDirect)
      toward = Negated(p);  // toward and, for lights nearer than 20 W, past the origin
    else
      continue;
    if (IsZeroVector(toward)) continue;
    T3dPoint q = p;
    OpglVectorManager->MoveAlongVector(q, toward, 20 * W);
    OpglPainter->DrawLine(p, q, 1);
  }

  if (FShowRadiance) {
    OpglManager->SetBlendSrc(GL_SRC_ALPHA);
    OpglManager->SetBlendDst(GL_ONE_MINUS_SRC_ALPHA);
    OpglManager->SetBlend(true);
    OpglManager->SetDepthWritable(false);
    for (int32_t i = 0; i < count; ++i) {
      if (!lit(i)) continue;
      const TGLLight& light = FLights[static_cast<size_t>(i)];
      const T3dPoint p = PushAtLight(*this, i);
      if (FShowLightBulb) {
        for (int32_t k = 0; k < 10; ++k) {
          const float a = static_cast<float>(0.07 - k * static_cast<double>(0.006f));
          Recolour(RadianceMaterial, light.DiffuseColor, a);
          OpglMaterialManager->SelectMaterial(RadianceMaterial, a, false);
          glPushMatrix();
          DrawLightBulbShape(light, p, 1 + 3 * k / 10.0f);
          glPopMatrix();
        }
      }
      glPopMatrix();
    }
  }
}
