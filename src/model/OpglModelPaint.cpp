#include "model/OpglModelPaint.h"

#include <GL/gl.h>

#include <cmath>
#include <string>

#include "platform/EglContext.h"
#include "platform/Errors.h"
#include "scene/OpglPaint.h"
#include "scene/OpglTextureManage.h"

TOpglModelPainter* OpglModelPainter = nullptr;

namespace {

using TMultiTexCoord2fProc = void (*)(GLenum, GLfloat, GLfloat);

TMultiTexCoord2fProc MultiTexCoord2f() {
  static const TMultiTexCoord2fProc proc =
      reinterpret_cast<TMultiTexCoord2fProc>(EglGetProcAddress("glMultiTexCoord2fARB"));
  return proc;
}

bool IsOpaque(float aAlpha) { return aAlpha == 1.0f; }
bool IsTransparent(float aAlpha) { return aAlpha < 1.0f || std::isnan(aAlpha); }

// Culling off while a model's triangles go out (both sides drawn), back as it was afterwards.
class TCullOffScope {
 public:
  TCullOffScope() : FWasOn(glIsEnabled(GL_CULL_FACE) == GL_TRUE) { glDisable(GL_CULL_FACE); }
  ~TCullOffScope() {
    if (FWasOn) glEnable(GL_CULL_FACE);
  }
  TCullOffScope(const TCullOffScope&) = delete;
  TCullOffScope& operator=(const TCullOffScope&) = delete;

 private:
  bool FWasOn;
};

}  // namespace

void TOpglModelPainter::CheckModel(const T3DModel& aModel, const TGLMaterials& aMaterials) const {
  if (aModel.Faces.empty()) {
    if (!aModel.Vertices.empty()) throw ERangeError("model " + aModel.Name + " has vertices but no faces");
    return;
  }
  const size_t vn = aModel.Vertices.size();
  const size_t nn = aModel.NormalNum > 0 ? aModel.Normals.size() : SIZE_MAX;
  const size_t tn = aModel.TextureCoordNum > 0 ? aModel.TextureCoords.size() : SIZE_MAX;
  const size_t mn = aMaterials.size();
  for (const TTriangle& f : aModel.Faces) {
    const bool bad = f.MatID < 0 || static_cast<size_t>(f.MatID) >= mn || f.V1 >= vn || f.V2 >= vn || f.V3 >= vn ||
                     f.N1 >= nn || f.N2 >= nn || f.N3 >= nn || f.T1 >= tn || f.T2 >= tn || f.T3 >= tn;
    if (bad) throw ERangeError("model " + aModel.Name + ": a face index lies outside its array");
  }
}

void TOpglModelPainter::PlaceModel(const T3DModel& aModel) const {
  if (aModel.CoordSystem != csLocal) return;
  glTranslatef(aModel.Position.X, aModel.Position.Y, aModel.Position.Z);
  glRotatef(aModel.RotX, 1, 0, 0);
  glRotatef(aModel.RotY, 0, 1, 0);
  glRotatef(aModel.RotZ, 0, 0, 1);
}

void TOpglModelPainter::SendCorner(const T3DModel& aModel, const TTriangle& aFace, int j, bool aNormals) const {
  if (aNormals && aModel.NormalNum > 0) {
    const T3dPoint& n = aModel.Normals[aFace.NormalIDs[j]];
    glNormal3f(n.X, n.Y, n.Z);
  }
  if (aModel.TextureCoordNum > 0) {
    const TTextureST& st = aModel.TextureCoords[aFace.TextureIDs[j]];
    if (FEnableMultiTexture) {
      if (const TMultiTexCoord2fProc proc = MultiTexCoord2f()) {
        proc(GL_TEXTURE0, st.tS, st.tT);
        proc(GL_TEXTURE1, st.tS, st.tT);
      }
    } else {
      glTexCoord2f(st.tS, st.tT);
    }
  }
  const T3dPoint& v = aModel.Vertices[aFace.VertexIDs[j]];
  glVertex3f(v.X, v.Y, v.Z);
}

void TOpglModelPainter::SelectMaterial(const TGLMaterial& mat, bool ShowTexture) {
  static const GLfloat white[4] = {1, 1, 1, 0.5f};
  glColor4fv(white);
  glDisable(GL_COLOR_MATERIAL);
  if (AllTransparent)
    OpglMaterialManager->SelectMaterial(mat, AllTransparentAlpha, ShowTexture);
  else
    OpglMaterialManager->SelectMaterial(mat, ShowTexture);
}

void TOpglModelPainter::DrawFaces(const T3DModel& aModel, const TGLMaterials& aMaterials, TFacePasses aPasses,
                                  bool aShowTexture, bool aNormals) {
  // The first face's material is made current even when its pass is not drawn.
  int32_t current = aModel.Faces.front().MatID;
  SelectMaterial(aMaterials[current], aShowTexture);
  glPushMatrix();
  PlaceModel(aModel);
  {
    TCullOffScope cull;
    // One begin-end pair for all walks, broken only where the material changes.
    glBegin(GL_TRIANGLES);
    auto walk = [&](bool (*aTakes)(float)) {
      for (const TTriangle& f : aModel.Faces) {
        if (aTakes != nullptr && !aTakes(aMaterials[f.MatID].mtAlpha)) continue;
        if (f.MatID != current) {
          glEnd();
          SelectMaterial(aMaterials[f.MatID], aShowTexture);
          glBegin(GL_TRIANGLES);
          current = f.MatID;
        }
        for (int j = 0; j < 3; ++j) SendCorner(aModel, f, j, aNormals);
      }
    };
    if (aPasses.All) {
      walk(nullptr);
    } else {
      if (aPasses.Opaque) walk(IsOpaque);
      if (aPasses.Transparent) walk(IsTransparent);
    }
    glEnd();
  }
  glPopMatrix();
}

bool TOpglModelPainter::Drawable(const T3DModel& aModel, const TGLMaterials& aMaterials) const {
  if (OpglModelManager->IsEmpty(aModel) || aModel.ModelStates.Contains(osHide) ||
      aModel.ModelStates.Contains(osDeleted))
    return false;
  CheckModel(aModel, aMaterials);
  return !aModel.Faces.empty();
}

void TOpglModelPainter::DrawModel(const T3DModel& aModel, const TGLMaterials& aMaterials, TShowModes aShowModes) {
  if (aShowModes.Empty() || !Drawable(aModel, aMaterials)) return;
  DrawFaces(aModel, aMaterials, {false, aShowModes.Contains(asOpaque), aShowModes.Contains(asTransparent)},
            aShowModes.Contains(asTextured), aShowModes.Contains(asPerPixelShade));
}

void TOpglModelPainter::DrawModel(const T3DModel& aModel, const TGLMaterials& aMaterials) {
  if (!Drawable(aModel, aMaterials)) return;
  DrawFaces(aModel, aMaterials, {true, false, false}, true, true);
}

void TOpglModelPainter::DrawModels(const T3dModels& aModels, const TGLMaterials& aMaterials, TShowModes aShowModes) {
  if (aModels.empty() || aShowModes.Empty()) return;
  for (const T3DModel& m : aModels) {
    DrawModel(m, aMaterials, aShowModes);
    if (!m.ModelStates.Contains(osSelected) || m.Vertices.empty()) continue;
    float minx, miny, minz, maxx, maxy, maxz;
    OpglModelManager->GetModelMinMax(m, minx, miny, minz, maxx, maxy, maxz);
    const T3dPoint lo = Make3dPoint4(minx, miny, minz, 1);
    const T3dPoint hi = Make3dPoint4(maxx, maxy, maxz, 1);
    if (m.CoordSystem == csLocal)
      DrawCube(lo, hi, m.RotX, m.RotY, m.RotZ, m.Position, SelfIllumMaterial, 1, GL_LINE);
    else
      DrawCube(lo, hi, SelfIllumMaterial, 1, GL_LINE);
  }
}

void TOpglModelPainter::DrawModels(const T3dModels& aModels, const TGLMaterials& aMaterials) {
  for (const T3DModel& m : aModels) DrawModel(m, aMaterials);
}

void TOpglModelPainter::DrawCube(const T3dPoint& minPt, const T3dPoint& maxPt, const TGLMaterial& aMaterial,
                                 float aAlpha, uint16_t aPolygonMode) {
  OpglPainter->DrawCube(minPt, maxPt, aMaterial, aAlpha, aPolygonMode);
}

void TOpglModelPainter::DrawCube(const T3dPoint& minPt, const T3dPoint& maxPt, float RotX, float RotY, float RotZ,
                                 const T3dPoint& Position, const TGLMaterial& aMaterial, float aAlpha,
                                 uint16_t aPolygonMode) {
  OpglPainter->DrawCube(minPt, maxPt, RotX, RotY, RotZ, Position, aMaterial, aAlpha, aPolygonMode);
}

void TOpglModelPainter::SetEnableMultiTexture(bool aValue) {
  FEnableMultiTexture = aValue && OpglTextureManager != nullptr && OpglTextureManager->SupportMultiTexture();
}

void OpglModelPaintStartup() { OpglModelPainter = TOpglModelPainter::Create(); }

void OpglModelPaintShutdown() {
  if (OpglModelPainter != nullptr) OpglModelPainter->Free();
}
