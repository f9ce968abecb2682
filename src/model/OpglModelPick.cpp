#include "model/OpglModelPick.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/OpglModelPaint.h"
#include "platform/Errors.h"
#include "scene/OpglCamera.h"

TOpglModelPicker* OpglModelPicker = nullptr;
std::vector<uint32_t> PickBuffer(256);

namespace {

constexpr GLenum kSelect = GL_SELECT;

struct THitObj {
  double Z2Eye;
  uint32_t ModelID;
  uint32_t FaceID;  // faces only
};
using THitObjs = std::vector<THitObj>;

// Nearest first; hits at the same depth keep the order of the buffer.
void SortHitObjs(THitObjs& aHits) {
  std::stable_sort(aHits.begin(), aHits.end(), [](const THitObj& a, const THitObj& b) { return a.Z2Eye < b.Z2Eye; });
}

// The pick projection and state of a selection pass; everything back as it was on leaving.
class TSelectScope {
 public:
  TSelectScope(const TPoint& aPoint, const TGLView& aView) {
    glPushAttrib(GL_POLYGON_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    // The view's own projection (whatever its mode) behind the pick window.
    TGLView view = aView;
    OpglCamerer->SetupProjection(view);
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glLoadIdentity();
    gluPickMatrix(aPoint.X, aPoint.Y, 0.01, 0.01, viewport);
    glMultMatrixd(projection);
    glMatrixMode(GL_MODELVIEW);
    glInitNames();
  }
  ~TSelectScope() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
  }
  TSelectScope(const TSelectScope&) = delete;
  TSelectScope& operator=(const TSelectScope&) = delete;
};

// One selection pass through aDraw, repeated with a larger buffer until every hit record fits (at most
// aMaxValues values can be written). Returns the number of hit records.
template <class TDraw>
GLint SelectionPass(size_t aMaxValues, TDraw&& aDraw) {
  for (;;) {
    std::fill(PickBuffer.begin(), PickBuffer.end(), 0u);
    glSelectBuffer(static_cast<GLsizei>(PickBuffer.size()), PickBuffer.data());
    glRenderMode(GL_SELECT);
    try {
      aDraw();
    } catch (...) {
      glRenderMode(GL_RENDER);
      throw;
    }
    const GLint hits = glRenderMode(GL_RENDER);
    if (hits >= 0) return hits;
    if (PickBuffer.size() >= aMaxValues) return 0;
    PickBuffer.resize(std::min(aMaxValues, PickBuffer.size() * 4));
  }
}

// Reads the hit records: aNames names per record (others skipped), Z2Eye from the mean depth.
THitObjs ReadHits(GLint aHits, int aNames, const TGLView& aView) {
  THitObjs hits;
  size_t k = 0;
  const size_t size = PickBuffer.size();
  for (GLint h = 0; h < aHits && k + 3 <= size; ++h) {
    const uint32_t n = PickBuffer[k];
    const double zmin = PickBuffer[k + 1], zmax = PickBuffer[k + 2];
    k += 3;
    if (n > size - k) break;
    if (static_cast<int>(n) == aNames) {
      THitObj hit;
      hit.Z2Eye = std::fabs((zmin / 10000 + zmax / 10000) / 2 - aView.EyePoint.Z / 10000.0);
      hit.ModelID = PickBuffer[k];
      hit.FaceID = aNames > 1 ? PickBuffer[k + 1] : 0;
      hits.push_back(hit);
    }
    k += n;
  }
  SortHitObjs(hits);
  return hits;
}

void CheckModels(const T3dModels& aModels, const TGLMaterials& aMaterials) {
  for (const T3DModel& m : aModels) OpglModelPainter->CheckModel(m, aMaterials);
}

// Every face of one model, each in its own begin-end pair so that names and materials change outside.
void RenderModelFaces(const T3DModel& aModel, const TGLMaterials& aMaterials, bool aNames) {
  if (aModel.Faces.empty()) return;
  int32_t current = aModel.Faces.front().MatID;
  OpglModelPainter->SelectMaterial(aMaterials[current]);
  glPushMatrix();
  OpglModelPainter->PlaceModel(aModel);
  const bool cullWasOn = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
  glDisable(GL_CULL_FACE);
  for (size_t k = 0; k < aModel.Faces.size(); ++k) {
    const TTriangle& f = aModel.Faces[k];
    if (aNames) glLoadName(static_cast<GLuint>(k));
    if (f.MatID != current) {
      OpglModelPainter->SelectMaterial(aMaterials[f.MatID]);
      current = f.MatID;
    }
    glBegin(GL_TRIANGLES);
    for (int j = 0; j < 3; ++j) OpglModelPainter->SendCorner(aModel, f, j, true);
    glEnd();
  }
  if (cullWasOn) glEnable(GL_CULL_FACE);
  glPopMatrix();
}

}  // namespace

void TOpglModelPicker::RenderPickModels(const T3dModels& aModels, const TGLMaterials& aMaterials,
                                        const TPoint& aPickViewPortXY, const TGLView& aView, uint16_t aRenderMode) {
  const TShowModes all{asTransparent, asOpaque, asTextured, asPerPixelShade};
  if (aRenderMode != kSelect) {
    for (const T3DModel& m : aModels) OpglModelPainter->DrawModel(m, aMaterials, all);
    return;
  }
  TSelectScope scope(aPickViewPortXY, aView);
  glPushName(0xFFFFFFFFu);
  for (size_t i = 0; i < aModels.size(); ++i) {
    glLoadName(static_cast<GLuint>(i));
    OpglModelPainter->DrawModel(aModels[i], aMaterials, all);
  }
}

void TOpglModelPicker::RenderPickFaces(const T3dModels& aModels, const TGLMaterials& aMaterials,
                                       const TPoint& aPickViewPortXY, const TGLView& aView, uint16_t aRenderMode) {
  if (aRenderMode != kSelect) {
    for (const T3DModel& m : aModels) RenderModelFaces(m, aMaterials, false);
    return;
  }
  TSelectScope scope(aPickViewPortXY, aView);
  for (size_t i = 0; i < aModels.size(); ++i) {
    glPushName(static_cast<GLuint>(i));
    glPushName(0);
    RenderModelFaces(aModels[i], aMaterials, true);
    glPopName();
    glPopName();
  }
}

bool TOpglModelPicker::PickModels(const T3dModels& aModels, const TGLMaterials& aMaterials,
                                  const TPoint& aPickViewPortXY, const TGLView& aView, TIntegers& PickedModelIDs) {
  PickedModelIDs.clear();
  if (OpglModelManager->IsEmpty(aModels)) return false;
  CheckModels(aModels, aMaterials);
  // One record of 4 values per model at most.
  const GLint hits = SelectionPass(4 * aModels.size() + 4,
                                   [&] { RenderPickModels(aModels, aMaterials, aPickViewPortXY, aView, kSelect); });
  for (const THitObj& h : ReadHits(hits, 1, aView)) PickedModelIDs.push_back(static_cast<int32_t>(h.ModelID));
  return !PickedModelIDs.empty();
}

bool TOpglModelPicker::PickOneModel(const T3dModels& aModels, const TGLMaterials& aMaterials,
                                    const TPoint& aPickViewPortXY, const TGLView& aView, int32_t& PickModelId) {
  PickModelId = -1;
  TIntegers ids;
  if (!PickModels(aModels, aMaterials, aPickViewPortXY, aView, ids)) return false;
  PickModelId = ids.front();
  return true;
}

bool TOpglModelPicker::PickFaces(const T3dModels& aModels, const TGLMaterials& aMaterials,
                                 const TPoint& aPickViewPortXY, const TGLView& aView,
                                 TModelFaceIDs& PickedModelFaceIDs) {
  PickedModelFaceIDs.clear();
  if (OpglModelManager->IsEmpty(aModels)) return false;
  CheckModels(aModels, aMaterials);
  size_t faces = 0;
  for (const T3DModel& m : aModels) faces += m.Faces.size();
  // One record of 5 values (two names) per face at most.
  const GLint hits =
      SelectionPass(5 * faces + 5, [&] { RenderPickFaces(aModels, aMaterials, aPickViewPortXY, aView, kSelect); });
  for (const THitObj& h : ReadHits(hits, 2, aView)) PickedModelFaceIDs.push_back({h.FaceID, h.ModelID});
  return !PickedModelFaceIDs.empty();
}

bool TOpglModelPicker::PickFace(const T3dModels& aModels, const TGLMaterials& aMaterials, const TPoint& aPickViewPortXY,
                                const TGLView& aView, int32_t& vModelID, int32_t& vFaceID) {
  vModelID = -1;
  vFaceID = -1;
  TModelFaceIDs ids;
  if (!PickFaces(aModels, aMaterials, aPickViewPortXY, aView, ids)) return false;
  vModelID = static_cast<int32_t>(ids.front().ModelID);
  vFaceID = static_cast<int32_t>(ids.front().FaceID);
  return true;
}

void OpglModelPickStartup() { OpglModelPicker = TOpglModelPicker::Create(); }

void OpglModelPickShutdown() {
  if (OpglModelPicker != nullptr) OpglModelPicker->Free();
}
