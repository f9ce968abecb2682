/*
 * Turns triangle-mesh models into GL calls, either by replaying buffers kept per model or by
 * sending each corner in immediate mode. A draw call first passes a gate that drops deleted,
 * hidden and empty models, then tries the buffered way, and falls back to the walk when that
 * declines. Both ways share the material selection, the model placement and the rule that sorts
 * faces into passes by alpha, so a change to one of these reaches both. Blending and depth writes
 * are set around the passes, not inside them, and the GL context must be current throughout.
 */
#include "model/OpglModelPaint.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "model/OpglModelBuffer.h"
#include "model/OpglModelSplitDraw.h"
#include "platform/EglContext.h"
#include "platform/Errors.h"
#include "scene/OpglEntryPoints.h"
#include "scene/OpglManage.h"
#include "scene/OpglPaint.h"
#include "scene/OpglTextureManage.h"

TOpglModelPainter* OpglModelPainter = nullptr;

namespace {

// Culling off while a model's triangles go out (both sides drawn), back as it was afterwards.
class TCullOffScope {
 public:
  // The flag is read in the initializer, before the body disables culling; the other way round it
  // would always read false.
  TCullOffScope() : FWasOn(glIsEnabled(GL_CULL_FACE) == GL_TRUE) { glDisable(GL_CULL_FACE); }
  ~TCullOffScope() {
    if (FWasOn) glEnable(GL_CULL_FACE);
  }
  TCullOffScope(const TCullOffScope&) = delete;
  TCullOffScope& operator=(const TCullOffScope&) = delete;

 private:
  bool FWasOn;
};

// Client arrays on while a model's buffers draw; all off and unbound again afterwards.
class TClientArraysScope {
 public:
  // Keeps only a reference, so the store must outlive the scope. The push saves array enables and
  // pointers, which is why the drawing code enables arrays without disabling them one by one.
  explicit TClientArraysScope(const TModelBufferStore& aStore) : FStore(aStore) {
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  }
  ~TClientArraysScope() {
    FStore.ClientActiveTexture(GL_TEXTURE0);
    FStore.UnbindBuffers();
    glPopClientAttrib();
  }
  TClientArraysScope(const TClientArraysScope&) = delete;
  TClientArraysScope& operator=(const TClientArraysScope&) = delete;

 private:
  const TModelBufferStore& FStore;
};

// Drawing for the screen: not into a selection or feedback pass, nor into a display list being compiled.
bool RenderingPlainly() {
  // GL_LIST_INDEX is 0 when no display list is being compiled.
  GLint mode = GL_RENDER, list = 0;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  glGetIntegerv(GL_LIST_INDEX, &list);
  return mode == GL_RENDER && list == 0;
}

}  // namespace

// The test for 1 is exact: 0.999 is transparent, 1.0 opaque, 1.5 belongs to no pass. NaN compares
// false with everything, so without the isnan test it would fall through to fpNone.
TFacePass FacePassOf(const TGLMaterial& aMaterial) {
  const float alpha = aMaterial.mtAlpha;
  if (alpha == 1.0f) return fpOpaque;
  return alpha < 1.0f || std::isnan(alpha) ? fpTransparent : fpNone;
}

// With RV_MODEL_BUFFERS unset the default of UseBuffers stands; only the exact text "0" turns
// buffers off, any other value turns them on.
TOpglModelPainter::TOpglModelPainter()
    : FBuffers(std::make_unique<TModelBufferStore>()), FSplit(std::make_unique<TModelSplitDrawer>()) {
  // Benches compare with the walk in the running program.
  if (const char* use = std::getenv("RV_MODEL_BUFFERS")) UseBuffers = std::strcmp(use, "0") != 0;
  // The drawer starts with the store's setting, because CheckBuffers reports the store's flag
  // alone.
  FSplit->Checking = FBuffers->Checking;
}

// Defined here because the header only forward-declares the two owned classes, and unique_ptr
// needs them complete to delete them.
TOpglModelPainter::~TOpglModelPainter() = default;

bool TOpglModelPainter::CheckBuffers() const { return FBuffers->Checking; }

// The flag lives in two objects; set it here rather than on one of them, or CheckBuffers may no
// longer speak for both.
void TOpglModelPainter::SetCheckBuffers(bool aValue) {
  FBuffers->Checking = aValue;
  FSplit->Checking = aValue;
}

size_t TOpglModelPainter::BufferBytes() const { return FBuffers->Bytes(); }

void TOpglModelPainter::CheckModel(const T3DModel& aModel, const TGLMaterials& aMaterials) const {
  if (aModel.Faces.empty()) {
    if (!aModel.Vertices.empty()) throw ERangeError("model " + aModel.Name + " has vertices but no faces");
    return;
  }
  const size_t vn = aModel.Vertices.size();
  // A model without normals gets the limit SIZE_MAX, so its unused normal indices are not held
  // against it; SendCorner does not read them either. Texture coordinates go the same way.
  const size_t nn = aModel.NormalNum > 0 ? aModel.Normals.size() : SIZE_MAX;
  const size_t tn = aModel.TextureCoordNum > 0 ? aModel.TextureCoords.size() : SIZE_MAX;
  const size_t mn = aMaterials.size();
  for (const TTriangle& f : aModel.Faces) {
    // The sign is tested before the cast, which would turn -1 into a huge number. Indices count
    // from 0: with 8 vertices, 7 passes and 8 raises.
    const bool bad = f.MatID < 0 || static_cast<size_t>(f.MatID) >= mn || f.V1 >= vn || f.V2 >= vn || f.V3 >= vn ||
                     f.N1 >= nn || f.N2 >= nn || f.N3 >= nn || f.T1 >= tn || f.T2 >= tn || f.T3 >= tn;
    if (bad) throw ERangeError("model " + aModel.Name + ": a face index lies outside its array");
  }
}

// GL multiplies from the right, so the call issued last acts on a vertex first; reordering these
// lines moves the model. The caller pushes and pops the matrix and has the model-view stack
// selected.
void TOpglModelPainter::PlaceModel(const T3DModel& aModel) const {
  if (aModel.CoordSystem != csLocal) return;
  glTranslatef(aModel.Position.X, aModel.Position.Y, aModel.Position.Z);
  glRotatef(aModel.RotX, 1, 0, 0);
  glRotatef(aModel.RotY, 0, 1, 0);
  glRotatef(aModel.RotZ, 0, 0, 1);
}

bool TOpglModelPainter::DrawFaceHighlight(const T3DModel& aModel, int32_t aFace, const TGLColor& aColor) const {
  if (aFace < 0 || static_cast<size_t>(aFace) >= aModel.Faces.size()) return false;
  const TTriangle& f = aModel.Faces[static_cast<size_t>(aFace)];
  const size_t n = aModel.Vertices.size();
  if (f.V1 >= n || f.V2 >= n || f.V3 >= n) return false;
  // The four groups cover what is changed below: the enables, the current colour, polygon mode
  // with its offset, and the depth function. A new state change here needs its group added.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // A lift of a fixed distance is lost in depth at a grazing angle or a large scale and floats off a
  // small model; the offset follows the face's own depth slope at every pixel.
  glEnable(GL_POLYGON_OFFSET_FILL);
  // The offset is -1 times the face's depth slope minus 2 of the smallest resolvable depth steps.
  // A face seen head-on has slope 0 and is still pulled forward by those 2 steps.
  glPolygonOffset(-1, -2);
  glColor4fv(aColor.data());
  glBegin(GL_TRIANGLES);
  for (const uint32_t v : {f.V1, f.V2, f.V3})
    glVertex3f(aModel.Vertices[v].X, aModel.Vertices[v].Y, aModel.Vertices[v].Z);
  glEnd();
  glPopAttrib();
  return true;
}

// SendCorner and DrawBuffered both ask here, so the two ways feed the same texture units.
bool TOpglModelPainter::MultiTextureCoords() const { return FEnableMultiTexture && GLEntryPoints().HasMultitexture(); }

// No index is checked: j must be 0 to 2 and the model must have passed CheckModel. The vertex goes
// last because glVertex emits the corner with the normal and texture coordinates current at that
// moment.
void TOpglModelPainter::SendCorner(const T3DModel& aModel, const TTriangle& aFace, int j, bool aNormals) const {
  if (aNormals && aModel.NormalNum > 0) {
    const T3dPoint& n = aModel.Normals[aFace.NormalIDs[j]];
    glNormal3f(n.X, n.Y, n.Z);
  }
  if (aModel.TextureCoordNum > 0) {
    const TTextureST& st = aModel.TextureCoords[aFace.TextureIDs[j]];
    if (MultiTextureCoords()) {
      GLEntryPoints().MultiTexCoord2f(GL_TEXTURE0, st.tS, st.tT);
      GLEntryPoints().MultiTexCoord2f(GL_TEXTURE1, st.tS, st.tT);
    } else {
      glTexCoord2f(st.tS, st.tT);
    }
  }
  const T3dPoint& v = aModel.Vertices[aFace.VertexIDs[j]];
  glVertex3f(v.X, v.Y, v.Z);
}

// Must be called outside glBegin and glEnd, since it changes enables.
void TOpglModelPainter::SelectMaterial(const TGLMaterial& mat, bool ShowTexture) {
  static const GLfloat white[4] = {1, 1, 1, 0.5f};
  glColor4fv(white);
  // While colour material is on, the tracked material parameters follow the current colour instead
  // of what the material manager sets next.
  glDisable(GL_COLOR_MATERIAL);
  if (AllTransparent)
    OpglMaterialManager->SelectMaterial(mat, AllTransparentAlpha, ShowTexture);
  else
    OpglMaterialManager->SelectMaterial(mat, ShowTexture);
}

// Each return of false comes before the first material selection or matrix change here, so
// DrawFaces can start the walk from the beginning.
bool TOpglModelPainter::DrawBuffered(const T3DModel& aModel, const TGLMaterials& aMaterials, TFacePasses aPasses,
                                     bool aShowTexture, bool aNormals) {
  if (!UseBuffers || !FBuffers->Usable() || !RenderingPlainly()) return false;
  // Texture coordinates go where the walk sends them: both units, or unit 0 only.
  const bool multi = MultiTextureCoords();
  const TModelBuffers& e = FBuffers->Get(aModel, aMaterials);
  if (e.Refused) return false;
  // One walk in face order over faces of several passes cannot come from the pass-ordered index.
  int held = 0;
  // Runs of pass p span PassRuns[p] up to, not including, PassRuns[p + 1]. With 0, 2, 2, 3 the
  // opaque pass has runs 0 and 1, the transparent pass none and fpNone run 2; held is 2, so a
  // one-pass draw is walked.
  for (int p = fpOpaque; p <= fpNone; ++p) held += e.PassRuns[p] < e.PassRuns[p + 1] ? 1 : 0;
  if (aPasses.All && held > 1) return false;
  const bool opaque = aPasses.Opaque, transparent = aPasses.Transparent;
  const auto from = [&](TFacePass aPass) { return e.PassRuns[aPass]; };
  const auto to = [&](TFacePass aPass) { return e.PassRuns[aPass + 1]; };

  // front() needs at least one face; Drawable lets no model without faces get this far.
  int32_t current = aModel.Faces.front().MatID;
  SelectMaterial(aMaterials[current], aShowTexture);
  glPushMatrix();
  PlaceModel(aModel);
  {
    // The scopes end in reverse order: arrays are restored first, then culling, both before the
    // matrix is popped.
    TCullOffScope cull;
    TClientArraysScope arrays(*FBuffers);
    FBuffers->BindBuffers(e);
    glEnableClientState(GL_VERTEX_ARRAY);
    // With a buffer bound the pointer is a byte offset, so nullptr means the buffer's start.
    glVertexPointer(3, GL_FLOAT, e.Stride, nullptr);
    const auto offset = [](size_t aFloats) { return reinterpret_cast<const void*>(aFloats * sizeof(float)); };
    if (aNormals && e.Normals) {
      glEnableClientState(GL_NORMAL_ARRAY);
      glNormalPointer(GL_FLOAT, e.Stride, offset(3));
    }
    if (e.TexCoords) {
      // Offsets count floats: position takes 0 to 2, a normal 3 to 5. Texture coordinates thus
      // start at 6 (byte 24), or at 3 (byte 12) without normals. This depends on e.Normals, not
      // aNormals: normals left unsent still occupy their place.
      const size_t at = e.Normals ? 6 : 3;
      for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
        if (unit == GL_TEXTURE1 && !multi) break;
        // Chosen first, because the enable and the pointer below apply to the active client unit.
        FBuffers->ClientActiveTexture(unit);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, e.Stride, offset(at));
      }
    }
    const std::function<void(int32_t)> select = [&](int32_t aMatID) {
      SelectMaterial(aMaterials[aMatID], aShowTexture);
    };
    auto draw = [&](size_t aFrom, size_t aTo) { DrawModelBufferRuns(e, aFrom, aTo, current, select); };
    // Covers fpNone runs too. At most one pass has runs here, so buffer order is face order.
    if (aPasses.All) draw(0, e.Runs.size());
    // An opaque pass alone may be split over helper contexts.
    if (opaque && (transparent || !FSplit->Draw(e, from(fpOpaque), to(fpOpaque), current, select)))
      draw(from(fpOpaque), to(fpOpaque));
    if (transparent) draw(from(fpTransparent), to(fpTransparent));
  }
  glPopMatrix();
  // GL's current normal and texture coordinate as the walk leaves them: from the last corner sent.
  uint32_t last = UINT32_MAX;
  if (aPasses.All)
    for (uint32_t face : e.LastFace) last = face != UINT32_MAX ? face : last;  // the one pass held
  // The transparent pass is drawn second, so its last face wins; the opaque one counts only if
  // there is none. With last faces 9 (opaque) and 4 (transparent) and both passes asked for, face
  // 4 is used.
  if (transparent) last = e.LastFace[fpTransparent];
  if (last == UINT32_MAX && opaque) last = e.LastFace[fpOpaque];
  // UINT32_MAX means no face was drawn, and GL's current values then stay untouched.
  if (last != UINT32_MAX) {
    const TTriangle& f = aModel.Faces[last];
    if (aNormals && aModel.NormalNum > 0) {
      const T3dPoint& n = aModel.Normals[f.N3];
      glNormal3f(n.X, n.Y, n.Z);
    }
    if (aModel.TextureCoordNum > 0) {
      const TTextureST& st = aModel.TextureCoords[f.T3];
      if (multi) {
        GLEntryPoints().MultiTexCoord2f(GL_TEXTURE0, st.tS, st.tT);
        GLEntryPoints().MultiTexCoord2f(GL_TEXTURE1, st.tS, st.tT);
      } else {
        glTexCoord2f(st.tS, st.tT);
      }
    }
  }
  return true;
}

void TOpglModelPainter::DrawFaces(const T3DModel& aModel, const TGLMaterials& aMaterials, TFacePasses aPasses,
                                  bool aShowTexture, bool aNormals) {
  if (DrawBuffered(aModel, aMaterials, aPasses, aShowTexture, aNormals)) return;
  // Has to come before the material lookup below as well as glBegin, since neither the walk nor
  // SendCorner checks an index.
  CheckModel(aModel, aMaterials);
  // The first face's material is made current even when its pass is not drawn.
  int32_t current = aModel.Faces.front().MatID;
  SelectMaterial(aMaterials[current], aShowTexture);
  glPushMatrix();
  PlaceModel(aModel);
  {
    // Opened before glBegin and closed after glEnd, because GL allows no enable changes or queries
    // between them.
    TCullOffScope cull;
    // One begin-end pair for all walks, broken only where the material changes.
    glBegin(GL_TRIANGLES);
    // Every face (aAll), or the faces of aPass.
    auto walk = [&](bool aAll, TFacePass aPass) {
      // For faces with materials opaque, glass, opaque, asking for both passes sends faces 0 and
      // 2, then 1. The current material carries over from one walk to the next, so a switch
      // happens only on a real change.
      for (const TTriangle& f : aModel.Faces) {
        if (!aAll && FacePassOf(aMaterials[f.MatID]) != aPass) continue;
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
      walk(true, fpNone);
    } else {
      if (aPasses.Opaque) walk(false, fpOpaque);
      if (aPasses.Transparent) walk(false, fpTransparent);
    }
    glEnd();
  }
  glPopMatrix();
}

// Deletion is tested before hiding, so a model that is both loses its buffers.
bool TOpglModelPainter::Drawable(const T3DModel& aModel, const TGLMaterials& aMaterials) {
  FBuffers->FreeRetired();
  if (OpglModelManager->IsEmpty(aModel) || aModel.ModelStates.Contains(osDeleted)) {
    // Released or deleted: its buffers go (a hidden model keeps them for when it shows again).
    FBuffers->Forget(aModel);
    return false;
  }
  if (aModel.ModelStates.Contains(osHide)) return false;
  if (!aModel.Faces.empty()) return true;  // checked as it is drawn
  // Reached only without faces, where the check raises if the model still has vertices.
  CheckModel(aModel, aMaterials);
  return false;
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
  // Done before the early return, so retired buffers are freed even when there is nothing to draw.
  FBuffers->FreeRetired();
  if (aModels.empty() || aShowModes.Empty()) return;
  for (const T3DModel& m : aModels) {
    DrawModel(m, aMaterials, aShowModes);
    if (!m.ModelStates.Contains(osSelected) || m.Vertices.empty()) continue;
    float minx, miny, minz, maxx, maxy, maxz;
    // The extents serve as corners in the model's own coordinates, which is why a csLocal model's
    // box needs its rotations and position as well.
    OpglModelManager->GetModelMinMax(m, minx, miny, minz, maxx, maxy, maxz);
    const T3dPoint lo = Make3dPoint4(minx, miny, minz, 1);
    const T3dPoint hi = Make3dPoint4(maxx, maxy, maxz, 1);
    if (m.CoordSystem == csLocal)
      DrawCube(lo, hi, m.RotX, m.RotY, m.RotZ, m.Position, SelfIllumMaterial, 1, GL_LINE);
    else
      DrawCube(lo, hi, SelfIllumMaterial, 1, GL_LINE);
  }
}

TFacePassState::TFacePassState() : FBlend(OpglManager->Blend()), FDepthWritable(OpglManager->DepthWritable()) {}

TFacePassState::~TFacePassState() {
  OpglManager->SetDepthWritable(FDepthWritable);
  OpglManager->SetBlend(FBlend);
}

void TFacePassState::Select(TFacePass aPass) {
  if (aPass == fpNone) return;
  const bool transparent = aPass == fpTransparent;
  OpglManager->SetBlend(transparent);
  OpglManager->SetDepthWritable(!transparent);
}

// Opaque faces go first so that their depths hide transparent faces behind them and their colours
// are there to blend over. Each pass drops only the other's mode: modes 7 (transparent 1, opaque
// 2, textured 4) become 6, then 5. A selected model's box is drawn in each pass whose modes are
// not empty.
void TOpglModelPainter::DrawModelsInPasses(const T3dModels& aModels, const TGLMaterials& aMaterials,
                                           TShowModes aShowModes) {
  TFacePassState state;
  TShowModes opaque = aShowModes;
  opaque.Exclude(asTransparent);
  state.Select(fpOpaque);
  DrawModels(aModels, aMaterials, opaque);
  TShowModes transparent = aShowModes;
  transparent.Exclude(asOpaque);
  state.Select(fpTransparent);
  DrawModels(aModels, aMaterials, transparent);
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

// Without a texture manager the request ends as false and is not remembered; call again once the
// manager exists.
void TOpglModelPainter::SetEnableMultiTexture(bool aValue) {
  FEnableMultiTexture = aValue && OpglTextureManager != nullptr && OpglTextureManager->SupportMultiTexture();
}

void OpglModelPaintStartup() { OpglModelPainter = TOpglModelPainter::Create(); }

// The null test lets shutdown run when startup never did.
void OpglModelPaintShutdown() {
  if (OpglModelPainter != nullptr) OpglModelPainter->Free();
}
