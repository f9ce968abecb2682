#include "model/OpglModelPick.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "model/OpglModelPaint.h"
#include "platform/Errors.h"
#include "platform/Parallel.h"
#include "scene/OpglCamera.h"

TOpglModelPicker* OpglModelPicker = nullptr;
std::vector<uint32_t> PickBuffer(256);

namespace {

constexpr GLenum kSelect = GL_SELECT;

// ---- shared by both ways ----

// The view's own projection (whatever its mode) behind the pick window, loaded onto the projection
// stack; the view's viewport is set as SetupProjection sets it.
void LoadPickProjection(const TPoint& aPoint, const TGLView& aView) {
  TGLView view = aView;
  OpglCamerer->SetupProjection(view);
  GLdouble projection[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPickMatrix(aPoint.X, aPoint.Y, 0.01, 0.01, viewport);
  glMultMatrixd(projection);
}

// Nearest first by the mean depth's distance from the eye, over the 32-bit depths as a hit record
// holds them; hits at the same distance keep their record order (model, then face).
void SortHits(TPickHits& aHits, const TGLView& aView) {
  std::vector<std::pair<double, TPickHit>> keyed;
  keyed.reserve(aHits.size());
  const double eye = aView.EyePoint.Z / 10000.0;
  for (const TPickHit& h : aHits) {
    const double zmin = h.ZMin, zmax = h.ZMax;
    keyed.emplace_back(std::fabs((zmin / 10000 + zmax / 10000) / 2 - eye), h);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < keyed.size(); ++i) aHits[i] = keyed[i].second;
}

void CheckModels(const T3dModels& aModels, const TGLMaterials& aMaterials) {
  for (const T3DModel& m : aModels) OpglModelPainter->CheckModel(m, aMaterials);
}

// ---- the selection pass ----

// The pick projection and state of a selection pass; everything back as it was on leaving.
class TSelectScope {
 public:
  TSelectScope(const TPoint& aPoint, const TGLView& aView) {
    glPushAttrib(GL_POLYGON_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    LoadPickProjection(aPoint, aView);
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

// The hit records with aNames names (others skipped), in record order.
TPickHits ReadHits(GLint aHits, int aNames) {
  TPickHits hits;
  size_t k = 0;
  const size_t size = PickBuffer.size();
  for (GLint h = 0; h < aHits && k + 3 <= size; ++h) {
    const uint32_t n = PickBuffer[k];
    TPickHit hit{0, 0, PickBuffer[k + 1], PickBuffer[k + 2]};
    k += 3;
    if (n > size - k) break;
    if (static_cast<int>(n) == aNames) {
      hit.ModelID = PickBuffer[k];
      hit.FaceID = aNames > 1 ? PickBuffer[k + 1] : 0;
      hits.push_back(hit);
    }
    k += n;
  }
  return hits;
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

// ---- the computed picks ----
//
// Mesa's selection mode (22.x, through its draw module) sends each triangle's corners through the
// vertex stage, clips a triangle that is not wholly inside the six planes with its Sutherland-Hodgman
// clipper, and widens the record's depth range by the window depth of every corner of what remains
// (a polygon of no area too: culling is off, so nothing is dropped for its orientation). The steps
// below are the same float operations in the same order, so the depths come out equal to the bit and
// the records sort the same.

struct TClipCorner {
  float X, Y, Z, W;
};

// The planes in the clipper's order, bit k of an outcode for plane k: x <= w, x >= -w, y <= w,
// y >= -w, z >= -w, z <= w.
constexpr float kPlanes[6][4] = {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, -1, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, -1, 1}};
// The clipper gives up on a polygon of this many corners (6 planes plus 8 user planes, twice, plus 1).
constexpr int kMaxClipped = 29;

// What one pick needs of GL, read once: the float matrices GL itself would use.
struct TPickSpace {
  float Projection[16];  // the pick projection (column-major)
  float ModelView[16];
};

// False when the selection pass would see something the computation leaves out (user clip planes,
// polygon offset); the pick is then answered by the selection pass itself.
bool ReadPickSpace(const TPoint& aPoint, const TGLView& aView, TPickSpace& aSpace) {
  GLint planes = 0;
  glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
  for (GLint i = 0; i < planes; ++i)
    if (glIsEnabled(static_cast<GLenum>(GL_CLIP_PLANE0 + i))) return false;
  if (glIsEnabled(GL_POLYGON_OFFSET_FILL)) return false;
  glPushAttrib(GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
  glGetFloatv(GL_MODELVIEW_MATRIX, aSpace.ModelView);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  LoadPickProjection(aPoint, aView);
  glGetFloatv(GL_PROJECTION_MATRIX, aSpace.Projection);
  glPopMatrix();
  glPopAttrib();
  return true;
}

// The model-view matrix a model is drawn with: the painter's placement, read back from GL.
void ReadModelMatrix(const T3DModel& aModel, const TPickSpace& aSpace, float aMatrix[16]) {
  if (aModel.CoordSystem != csLocal) {
    std::copy(aSpace.ModelView, aSpace.ModelView + 16, aMatrix);
    return;
  }
  glPushAttrib(GL_TRANSFORM_BIT);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  OpglModelPainter->PlaceModel(aModel);
  glGetFloatv(GL_MODELVIEW_MATRIX, aMatrix);
  glPopMatrix();
  glPopAttrib();
}

// a * b as GL forms the model-view-projection matrix: float, each sum from the left.
void MultiplyMatrices(const float* a, const float* b, float* aProduct) {
  for (int i = 0; i < 4; ++i) {
    const float a0 = a[i], a1 = a[4 + i], a2 = a[8 + i], a3 = a[12 + i];
    for (int j = 0; j < 4; ++j)
      aProduct[4 * j + i] = a0 * b[4 * j] + a1 * b[4 * j + 1] + a2 * b[4 * j + 2] + a3 * b[4 * j + 3];
  }
}

inline uint8_t Outcode(const TClipCorner& c) {
  // Sign tests only: x + w keeps the sign of the exact sum.
  return static_cast<uint8_t>((c.X > c.W) | ((0 > c.X + c.W) << 1) | ((c.Y > c.W) << 2) | ((0 > c.Y + c.W) << 3) |
                              ((0 > c.Z + c.W) << 4) | ((c.Z > c.W) << 5));
}

// Corners to clip space as the fixed-function vertex stage does (a multiply, then unfused
// multiply-adds, column by column), with their outcodes.
void TransformVertices(const T3DPoints& aVertices, const float* m, TClipCorner* aOut, uint8_t* aCodes) {
  ParallelFor(aVertices.size(), 1 << 16, [&](size_t aBegin, size_t aEnd, size_t) {
    for (size_t k = aBegin; k < aEnd; ++k) {
      const T3dPoint& v = aVertices[k];
      const TClipCorner c{m[0] * v.X + m[4] * v.Y + m[8] * v.Z + m[12], m[1] * v.X + m[5] * v.Y + m[9] * v.Z + m[13],
                          m[2] * v.X + m[6] * v.Y + m[10] * v.Z + m[14], m[3] * v.X + m[7] * v.Y + m[11] * v.Z + m[15]};
      aOut[k] = c;
      aCodes[k] = Outcode(c);
    }
  });
}

inline float Dot4(const TClipCorner& c, const float* p) { return c.X * p[0] + c.Y * p[1] + c.Z * p[2] + c.W * p[3]; }

// out + t * (in - out), the clipper's interpolation.
inline TClipCorner Lerp(float t, const TClipCorner& aOut, const TClipCorner& aIn) {
  return {aOut.X + t * (aIn.X - aOut.X), aOut.Y + t * (aIn.Y - aOut.Y), aOut.Z + t * (aIn.Z - aOut.Z),
          aOut.W + t * (aIn.W - aOut.W)};
}

// The depth range one pick record gathers: the selection pass starts each record at min 1, max 0.
struct TDepthRange {
  float Min = 1, Max = 0;
  bool Hit = false;
};

// Clips the triangle to the pick window (aMask: the planes its corners lie outside) and widens aRange
// by the window depths of what remains.
void HitTriangle(const TClipCorner& c0, const TClipCorner& c1, const TClipCorner& c2, unsigned aMask,
                 TDepthRange& aRange) {
  TClipCorner bufA[kMaxClipped + 1], bufB[kMaxClipped + 1];
  TClipCorner* in = bufA;
  TClipCorner* out = bufB;
  in[0] = c0;
  in[1] = c1;
  in[2] = c2;
  int n = 3;
  while (aMask != 0 && n >= 3) {
    const float* p = kPlanes[std::countr_zero(aMask)];
    aMask &= aMask - 1;
    float dpPrev = Dot4(in[0], p);
    if (!std::isfinite(dpPrev) || n >= kMaxClipped) return;
    in[n] = in[0];
    int count = 0;
    for (int i = 1; i <= n; ++i) {
      const float dp = Dot4(in[i], p);
      if (!std::isfinite(dp)) return;
      bool crosses;
      if (dpPrev >= 0.0f) {
        if (count >= kMaxClipped) return;
        out[count++] = in[i - 1];
        crosses = dp < 0.0f;
      } else {
        crosses = !(dp < 0.0f);
      }
      if (crosses) {
        if (count >= kMaxClipped) return;
        // From the corner nearer the plane, as the clipper does: with the large coordinates of a pick
        // window's clip space the other way round lands visibly off the plane.
        const float denom = dp - dpPrev;
        const bool fromThis = dp < 0.0f ? -dp < dpPrev : !(-dpPrev < dp);
        out[count++] = fromThis ? Lerp(dp / denom, in[i], in[i - 1]) : Lerp(-dpPrev / denom, in[i - 1], in[i]);
      }
      dpPrev = dp;
    }
    std::swap(in, out);
    n = count;
  }
  if (n < 3) return;
  aRange.Hit = true;
  for (int i = 0; i < n; ++i) {
    const float oow = 1.0f / in[i].W;
    const float z = in[i].Z * oow * 0.5f + 0.5f;
    if (z < aRange.Min) aRange.Min = z;
    if (z > aRange.Max) aRange.Max = z;
  }
}

// A depth 0..1 scaled to 32 bits as Mesa writes it: (GLuint)((GLfloat)0xffffffff * z), where the float
// product is 2^32 * z and the conversion keeps the low 32 bits of a 64-bit truncation (1.0 gives 0).
uint32_t ScaleDepth(float z) {
  const float scaled = 4294967296.0f * z;
  if (!(std::fabs(scaled) < 9.2e18f)) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(scaled));
}

TPickHit MakeHit(size_t aModel, size_t aFace, const TDepthRange& aRange) {
  return {static_cast<uint32_t>(aModel), static_cast<uint32_t>(aFace), ScaleDepth(aRange.Min), ScaleDepth(aRange.Max)};
}

// The hits of the models (aFaces false: one per drawn model) or of their faces, in record order.
void ComputeHits(const T3dModels& aModels, const TGLMaterials& aMaterials, const TPickSpace& aSpace, bool aFaces,
                 TPickHits& aHits) {
  // A face pick draws every face of every model; a model pick what the painter's passes draw of shown
  // models.
  auto drawn = [&](const T3DModel& m) {
    return !m.Faces.empty() && (aFaces || !(m.ModelStates.Contains(osHide) || m.ModelStates.Contains(osDeleted)));
  };
  size_t most = 0;
  for (const T3DModel& m : aModels)
    if (drawn(m)) most = std::max(most, m.Vertices.size());
  if (most == 0) return;
  std::vector<uint8_t> faceDrawn(aMaterials.size());
  for (size_t i = 0; i < aMaterials.size(); ++i) faceDrawn[i] = aFaces || FacePassOf(aMaterials[i]) != fpNone;
  const auto corners = std::make_unique_for_overwrite<TClipCorner[]>(most);
  const auto codes = std::make_unique_for_overwrite<uint8_t[]>(most);
  constexpr size_t kGrain = 1 << 12;

  for (size_t i = 0; i < aModels.size(); ++i) {
    const T3DModel& m = aModels[i];
    if (!drawn(m)) continue;
    float modelView[16], mvp[16];
    ReadModelMatrix(m, aSpace, modelView);
    MultiplyMatrices(aSpace.Projection, modelView, mvp);
    TransformVertices(m.Vertices, mvp, corners.get(), codes.get());
    const TTriangle* faces = m.Faces.data();
    const size_t n = m.Faces.size();
    const size_t parts = ParallelParts(n, kGrain);
    std::vector<TPickHits> partHits(aFaces ? parts : 0);
    std::vector<TDepthRange> partRanges(parts);
    ParallelFor(n, kGrain, [&](size_t aBegin, size_t aEnd, size_t aPart) {
      TDepthRange modelRange;
      for (size_t k = aBegin; k < aEnd; ++k) {
        const TTriangle& f = faces[k];
        const uint8_t m0 = codes[f.V1], m1 = codes[f.V2], m2 = codes[f.V3];
        if ((m0 & m1 & m2) != 0 || !faceDrawn[static_cast<size_t>(f.MatID)]) continue;
        if (aFaces) {
          TDepthRange range;
          HitTriangle(corners[f.V1], corners[f.V2], corners[f.V3], m0 | m1 | m2, range);
          if (range.Hit) partHits[aPart].push_back(MakeHit(i, k, range));
        } else {
          HitTriangle(corners[f.V1], corners[f.V2], corners[f.V3], m0 | m1 | m2, modelRange);
        }
      }
      partRanges[aPart] = modelRange;
    });
    if (aFaces) {
      for (const TPickHits& h : partHits) aHits.insert(aHits.end(), h.begin(), h.end());
    } else {
      TDepthRange range;
      for (const TDepthRange& r : partRanges) {
        range.Hit = range.Hit || r.Hit;
        range.Min = std::min(range.Min, r.Min);
        range.Max = std::max(range.Max, r.Max);
      }
      if (range.Hit) aHits.push_back(MakeHit(i, 0, range));
    }
  }
}

// Hits computed from the arrays, nearest first; false (nothing done) where GL's state asks for what the
// computation does not follow, and the caller runs a selection pass instead.
bool ComputedHits(const T3dModels& aModels, const TGLMaterials& aMaterials, const TPoint& aPoint, const TGLView& aView,
                  bool aFaces, TPickHits& Hits) {
  Hits.clear();
  if (OpglModelManager->IsEmpty(aModels)) return true;
  CheckModels(aModels, aMaterials);
  TPickSpace space;
  if (!ReadPickSpace(aPoint, aView, space)) return false;
  ComputeHits(aModels, aMaterials, space, aFaces, Hits);
  SortHits(Hits, aView);
  return true;
}

bool ModelIDsOf(const TPickHits& aHits, TIntegers& aIDs) {
  aIDs.clear();
  for (const TPickHit& h : aHits) aIDs.push_back(static_cast<int32_t>(h.ModelID));
  return !aIDs.empty();
}

bool FaceIDsOf(const TPickHits& aHits, TModelFaceIDs& aIDs) {
  aIDs.clear();
  for (const TPickHit& h : aHits) aIDs.push_back({h.FaceID, h.ModelID});
  return !aIDs.empty();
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

// ---- selection passes ----

void TOpglModelPicker::SelectModelHits(const T3dModels& aModels, const TGLMaterials& aMaterials,
                                       const TPoint& aPickViewPortXY, const TGLView& aView, TPickHits& Hits) {
  Hits.clear();
  if (OpglModelManager->IsEmpty(aModels)) return;
  CheckModels(aModels, aMaterials);
  // One record of 4 values per model at most.
  const GLint records = SelectionPass(4 * aModels.size() + 4,
                                      [&] { RenderPickModels(aModels, aMaterials, aPickViewPortXY, aView, kSelect); });
  Hits = ReadHits(records, 1);
  SortHits(Hits, aView);
}

void TOpglModelPicker::SelectFaceHits(const T3dModels& aModels, const TGLMaterials& aMaterials,
                                      const TPoint& aPickViewPortXY, const TGLView& aView, TPickHits& Hits) {
  Hits.clear();
  if (OpglModelManager->IsEmpty(aModels)) return;
  CheckModels(aModels, aMaterials);
  size_t faces = 0;
  for (const T3DModel& m : aModels) faces += m.Faces.size();
  // One record of 5 values (two names) per face at most.
  const GLint records =
      SelectionPass(5 * faces + 5, [&] { RenderPickFaces(aModels, aMaterials, aPickViewPortXY, aView, kSelect); });
  Hits = ReadHits(records, 2);
  SortHits(Hits, aView);
}

bool TOpglModelPicker::SelectModels(const T3dModels& aModels, const TGLMaterials& aMaterials,
                                    const TPoint& aPickViewPortXY, const TGLView& aView, TIntegers& PickedModelIDs) {
  TPickHits hits;
  SelectModelHits(aModels, aMaterials, aPickViewPortXY, aView, hits);
  return ModelIDsOf(hits, PickedModelIDs);
}

bool TOpglModelPicker::SelectFaces(const T3dModels& aModels, const TGLMaterials& aMaterials,
                                   const TPoint& aPickViewPortXY, const TGLView& aView,
                                   TModelFaceIDs& PickedModelFaceIDs) {
  TPickHits hits;
  SelectFaceHits(aModels, aMaterials, aPickViewPortXY, aView, hits);
  return FaceIDsOf(hits, PickedModelFaceIDs);
}

// ---- computed picks ----

void TOpglModelPicker::PickModelHits(const T3dModels& aModels, const TGLMaterials& aMaterials,
                                     const TPoint& aPickViewPortXY, const TGLView& aView, TPickHits& Hits) {
  if (!ComputedHits(aModels, aMaterials, aPickViewPortXY, aView, false, Hits))
    SelectModelHits(aModels, aMaterials, aPickViewPortXY, aView, Hits);
}

void TOpglModelPicker::PickFaceHits(const T3dModels& aModels, const TGLMaterials& aMaterials,
                                    const TPoint& aPickViewPortXY, const TGLView& aView, TPickHits& Hits) {
  if (!ComputedHits(aModels, aMaterials, aPickViewPortXY, aView, true, Hits))
    SelectFaceHits(aModels, aMaterials, aPickViewPortXY, aView, Hits);
}

bool TOpglModelPicker::PickModels(const T3dModels& aModels, const TGLMaterials& aMaterials,
                                  const TPoint& aPickViewPortXY, const TGLView& aView, TIntegers& PickedModelIDs) {
  TPickHits hits;
  PickModelHits(aModels, aMaterials, aPickViewPortXY, aView, hits);
  return ModelIDsOf(hits, PickedModelIDs);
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
  TPickHits hits;
  PickFaceHits(aModels, aMaterials, aPickViewPortXY, aView, hits);
  return FaceIDsOf(hits, PickedModelFaceIDs);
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
