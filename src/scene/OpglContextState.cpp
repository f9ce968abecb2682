#include "scene/OpglContextState.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <vector>

#include "scene/OpglEntryPoints.h"

namespace {

constexpr int32_t kLights = 8;
constexpr int32_t kClipPlanes = 6;
constexpr int32_t kUnits = 2;  // the texture units the program uses

// Switches on and off that do not belong to a light, a clip plane or a texture unit.
constexpr GLenum kCaps[] = {
    GL_ALPHA_TEST,
    GL_AUTO_NORMAL,
    GL_BLEND,
    GL_COLOR_LOGIC_OP,
    GL_COLOR_MATERIAL,
    GL_CULL_FACE,
    GL_DEPTH_TEST,
    GL_DITHER,
    GL_FOG,
    GL_LIGHTING,
    GL_LINE_SMOOTH,
    GL_LINE_STIPPLE,
    GL_NORMALIZE,
    GL_POINT_SMOOTH,
    GL_POLYGON_OFFSET_FILL,
    GL_POLYGON_OFFSET_LINE,
    GL_POLYGON_SMOOTH,
    GL_POLYGON_STIPPLE,
    GL_RESCALE_NORMAL,
    GL_SCISSOR_TEST,
    GL_STENCIL_TEST,
    GL_MULTISAMPLE,
};
constexpr GLenum kUnitCaps[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T};
constexpr GLenum kHints[] = {GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT,
                             GL_POLYGON_SMOOTH_HINT, GL_FOG_HINT};
constexpr GLenum kLightVectors[] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_POSITION, GL_SPOT_DIRECTION};
constexpr GLenum kLightScalars[] = {GL_SPOT_EXPONENT, GL_SPOT_CUTOFF, GL_CONSTANT_ATTENUATION, GL_LINEAR_ATTENUATION,
                                    GL_QUADRATIC_ATTENUATION};
constexpr GLenum kMaterialVectors[] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};
constexpr GLenum kPixelStore[] = {GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS,
                                  GL_PACK_ALIGNMENT,   GL_PACK_ROW_LENGTH,   GL_PACK_SKIP_ROWS,   GL_PACK_SKIP_PIXELS};

using TVec4 = std::array<GLfloat, 4>;
using TMatrix = std::array<GLfloat, 16>;

struct TLightState {
  bool Enabled = false;
  std::array<TVec4, std::size(kLightVectors)> Vectors{};
  std::array<GLfloat, std::size(kLightScalars)> Scalars{};
};

struct TUnitState {
  std::array<bool, std::size(kUnitCaps)> Enabled{};
  GLint Texture2D = 0;
  GLint EnvMode = GL_MODULATE;
  TVec4 EnvColor{};
  TMatrix Matrix{};
};

GLint Integer(GLenum aName) {
  GLint v = 0;
  glGetIntegerv(aName, &v);
  return v;
}

TVec4 Floats(GLenum aName) {
  TVec4 v{};
  glGetFloatv(aName, v.data());
  return v;
}

void SetCap(GLenum aCap, bool aOn) {
  if (aOn)
    glEnable(aCap);
  else
    glDisable(aCap);
}

}  // namespace

struct TGLContextState::TImpl {
  std::vector<bool> Caps;
  std::array<TLightState, kLights> Lights{};
  std::array<bool, kClipPlanes> ClipEnabled{};
  std::array<std::array<GLdouble, 4>, kClipPlanes> ClipPlanes{};
  std::vector<TUnitState> Units;
  GLint ActiveUnit = GL_TEXTURE0;
  std::vector<GLint> Hints, PixelStore;
  GLint ShadeModel = GL_SMOOTH, DepthFunc = GL_LESS, FrontFace = GL_CCW, CullFace = GL_BACK;
  GLint BlendSrcRgb = GL_ONE, BlendDstRgb = GL_ZERO;
  GLint AlphaFunc = GL_ALWAYS, ColorMaterialFace = GL_FRONT_AND_BACK, ColorMaterialMode = GL_AMBIENT_AND_DIFFUSE;
  GLint DrawBuffer = GL_BACK, ReadBuffer = GL_BACK, MatrixMode = GL_MODELVIEW, StencilClear = 0;
  GLint PolygonMode[2] = {GL_FILL, GL_FILL};
  GLint Viewport[4] = {}, Scissor[4] = {};
  GLboolean DepthMask = GL_TRUE, ColorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  GLfloat AlphaRef = 0, LineWidth = 1, PointSize = 1, DepthClear = 1, IndexClear = 0;
  GLfloat OffsetFactor = 0, OffsetUnits = 0;
  TVec4 ClearColor{}, AccumClear{}, ModelAmbient{}, Color{}, Normal{};
  GLint ModelLocal = 0, ModelTwoSide = 0, ModelColorControl = GL_SINGLE_COLOR;
  std::array<std::array<TVec4, std::size(kMaterialVectors)>, 2> Material{};
  std::array<GLfloat, 2> Shininess{};
  TMatrix Projection{}, ModelView{};
};

TGLContextState::TGLContextState() : F(std::make_unique<TImpl>()) {}
TGLContextState::~TGLContextState() = default;

void TGLContextState::Capture() {
  TImpl& s = *F;
  s.Caps.clear();
  for (GLenum cap : kCaps) s.Caps.push_back(glIsEnabled(cap) == GL_TRUE);
  for (int32_t i = 0; i < kLights; ++i) {
    TLightState& l = s.Lights[static_cast<size_t>(i)];
    const GLenum light = static_cast<GLenum>(GL_LIGHT0 + i);
    l.Enabled = glIsEnabled(light) == GL_TRUE;
    // Positions and directions come back in eye coordinates: Apply writes them under an identity
    // model-view, which gives them back unchanged.
    for (size_t k = 0; k < std::size(kLightVectors); ++k) glGetLightfv(light, kLightVectors[k], l.Vectors[k].data());
    for (size_t k = 0; k < std::size(kLightScalars); ++k) glGetLightfv(light, kLightScalars[k], &l.Scalars[k]);
  }
  for (int32_t i = 0; i < kClipPlanes; ++i) {
    const GLenum plane = static_cast<GLenum>(GL_CLIP_PLANE0 + i);
    s.ClipEnabled[static_cast<size_t>(i)] = glIsEnabled(plane) == GL_TRUE;
    glGetClipPlane(plane, s.ClipPlanes[static_cast<size_t>(i)].data());
  }
  const TGLEntryPoints& gl = GLEntryPoints();
  const int32_t units = gl.HasMultitexture() ? kUnits : 1;
  s.ActiveUnit = gl.HasMultitexture() ? Integer(GL_ACTIVE_TEXTURE) : GL_TEXTURE0;
  s.Units.assign(static_cast<size_t>(units), TUnitState{});
  for (int32_t u = 0; u < units; ++u) {
    if (gl.HasMultitexture()) gl.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    TUnitState& t = s.Units[static_cast<size_t>(u)];
    for (size_t k = 0; k < std::size(kUnitCaps); ++k) t.Enabled[k] = glIsEnabled(kUnitCaps[k]) == GL_TRUE;
    t.Texture2D = Integer(GL_TEXTURE_BINDING_2D);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &t.EnvMode);
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, t.EnvColor.data());
    glGetFloatv(GL_TEXTURE_MATRIX, t.Matrix.data());
  }
  if (gl.HasMultitexture()) gl.ActiveTexture(static_cast<GLenum>(s.ActiveUnit));
  s.Hints.clear();
  for (GLenum hint : kHints) s.Hints.push_back(Integer(hint));
  s.PixelStore.clear();
  for (GLenum name : kPixelStore) s.PixelStore.push_back(Integer(name));
  s.ShadeModel = Integer(GL_SHADE_MODEL);
  s.DepthFunc = Integer(GL_DEPTH_FUNC);
  s.FrontFace = Integer(GL_FRONT_FACE);
  s.CullFace = Integer(GL_CULL_FACE_MODE);
  s.BlendSrcRgb = Integer(GL_BLEND_SRC_RGB);
  s.BlendDstRgb = Integer(GL_BLEND_DST_RGB);
  s.AlphaFunc = Integer(GL_ALPHA_TEST_FUNC);
  glGetFloatv(GL_ALPHA_TEST_REF, &s.AlphaRef);
  s.ColorMaterialFace = Integer(GL_COLOR_MATERIAL_FACE);
  s.ColorMaterialMode = Integer(GL_COLOR_MATERIAL_PARAMETER);
  s.DrawBuffer = Integer(GL_DRAW_BUFFER);
  s.ReadBuffer = Integer(GL_READ_BUFFER);
  s.MatrixMode = Integer(GL_MATRIX_MODE);
  glGetIntegerv(GL_POLYGON_MODE, s.PolygonMode);
  glGetIntegerv(GL_VIEWPORT, s.Viewport);
  glGetIntegerv(GL_SCISSOR_BOX, s.Scissor);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &s.DepthMask);
  glGetBooleanv(GL_COLOR_WRITEMASK, s.ColorMask);
  glGetFloatv(GL_LINE_WIDTH, &s.LineWidth);
  glGetFloatv(GL_POINT_SIZE, &s.PointSize);
  glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &s.OffsetFactor);
  glGetFloatv(GL_POLYGON_OFFSET_UNITS, &s.OffsetUnits);
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &s.DepthClear);
  glGetFloatv(GL_INDEX_CLEAR_VALUE, &s.IndexClear);
  s.StencilClear = Integer(GL_STENCIL_CLEAR_VALUE);
  s.ClearColor = Floats(GL_COLOR_CLEAR_VALUE);
  s.AccumClear = Floats(GL_ACCUM_CLEAR_VALUE);
  s.ModelAmbient = Floats(GL_LIGHT_MODEL_AMBIENT);
  s.ModelLocal = Integer(GL_LIGHT_MODEL_LOCAL_VIEWER);
  s.ModelTwoSide = Integer(GL_LIGHT_MODEL_TWO_SIDE);
  s.ModelColorControl = Integer(GL_LIGHT_MODEL_COLOR_CONTROL);
  s.Color = Floats(GL_CURRENT_COLOR);
  s.Normal = Floats(GL_CURRENT_NORMAL);
  const GLenum faces[2] = {GL_FRONT, GL_BACK};
  for (size_t f = 0; f < 2; ++f) {
    for (size_t k = 0; k < std::size(kMaterialVectors); ++k)
      glGetMaterialfv(faces[f], kMaterialVectors[k], s.Material[f][k].data());
    glGetMaterialfv(faces[f], GL_SHININESS, &s.Shininess[f]);
  }
  glGetFloatv(GL_PROJECTION_MATRIX, s.Projection.data());
  glGetFloatv(GL_MODELVIEW_MATRIX, s.ModelView.data());
}

void TGLContextState::Apply() const {
  const TImpl& s = *F;
  if (s.Caps.size() != std::size(kCaps)) return;  // nothing captured
  for (size_t i = 0; i < std::size(kCaps); ++i) SetCap(kCaps[i], s.Caps[i]);
  // Lights and clip planes are written under an identity model-view (see Capture); materials are
  // written while colour material is off, as it would overwrite them from the current colour.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  for (int32_t i = 0; i < kLights; ++i) {
    const TLightState& l = s.Lights[static_cast<size_t>(i)];
    const GLenum light = static_cast<GLenum>(GL_LIGHT0 + i);
    SetCap(light, l.Enabled);
    for (size_t k = 0; k < std::size(kLightVectors); ++k) glLightfv(light, kLightVectors[k], l.Vectors[k].data());
    for (size_t k = 0; k < std::size(kLightScalars); ++k) glLightf(light, kLightScalars[k], l.Scalars[k]);
  }
  for (int32_t i = 0; i < kClipPlanes; ++i) {
    const GLenum plane = static_cast<GLenum>(GL_CLIP_PLANE0 + i);
    glClipPlane(plane, s.ClipPlanes[static_cast<size_t>(i)].data());
    SetCap(plane, s.ClipEnabled[static_cast<size_t>(i)]);
  }
  glDisable(GL_COLOR_MATERIAL);
  const GLenum faces[2] = {GL_FRONT, GL_BACK};
  for (size_t f = 0; f < 2; ++f) {
    for (size_t k = 0; k < std::size(kMaterialVectors); ++k)
      glMaterialfv(faces[f], kMaterialVectors[k], s.Material[f][k].data());
    glMaterialf(faces[f], GL_SHININESS, s.Shininess[f]);
  }
  glColorMaterial(static_cast<GLenum>(s.ColorMaterialFace), static_cast<GLenum>(s.ColorMaterialMode));
  for (size_t i = 0; i < std::size(kCaps); ++i)
    if (kCaps[i] == GL_COLOR_MATERIAL) SetCap(GL_COLOR_MATERIAL, s.Caps[i]);
  glColor4fv(s.Color.data());
  glNormal3fv(s.Normal.data());

  const TGLEntryPoints& gl = GLEntryPoints();
  for (size_t u = 0; u < s.Units.size(); ++u) {
    if (gl.HasMultitexture()) gl.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    const TUnitState& t = s.Units[u];
    for (size_t k = 0; k < std::size(kUnitCaps); ++k) SetCap(kUnitCaps[k], t.Enabled[k]);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(t.Texture2D));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, t.EnvMode);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, t.EnvColor.data());
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(t.Matrix.data());
  }
  if (gl.HasMultitexture()) gl.ActiveTexture(static_cast<GLenum>(s.ActiveUnit));
  for (size_t i = 0; i < std::size(kHints); ++i) glHint(kHints[i], static_cast<GLenum>(s.Hints[i]));
  for (size_t i = 0; i < std::size(kPixelStore); ++i) glPixelStorei(kPixelStore[i], s.PixelStore[i]);
  glShadeModel(static_cast<GLenum>(s.ShadeModel));
  glDepthFunc(static_cast<GLenum>(s.DepthFunc));
  glFrontFace(static_cast<GLenum>(s.FrontFace));
  glCullFace(static_cast<GLenum>(s.CullFace));
  // The program sets one function for colour and alpha (glBlendFunc).
  glBlendFunc(static_cast<GLenum>(s.BlendSrcRgb), static_cast<GLenum>(s.BlendDstRgb));
  glAlphaFunc(static_cast<GLenum>(s.AlphaFunc), s.AlphaRef);
  glDrawBuffer(static_cast<GLenum>(s.DrawBuffer));
  glReadBuffer(static_cast<GLenum>(s.ReadBuffer));
  glPolygonMode(GL_FRONT, static_cast<GLenum>(s.PolygonMode[0]));
  glPolygonMode(GL_BACK, static_cast<GLenum>(s.PolygonMode[1]));
  glViewport(s.Viewport[0], s.Viewport[1], s.Viewport[2], s.Viewport[3]);
  glScissor(s.Scissor[0], s.Scissor[1], s.Scissor[2], s.Scissor[3]);
  glDepthMask(s.DepthMask);
  glColorMask(s.ColorMask[0], s.ColorMask[1], s.ColorMask[2], s.ColorMask[3]);
  glLineWidth(s.LineWidth);
  glPointSize(s.PointSize);
  glPolygonOffset(s.OffsetFactor, s.OffsetUnits);
  glClearDepth(s.DepthClear);
  glClearIndex(s.IndexClear);
  glClearStencil(s.StencilClear);
  glClearColor(s.ClearColor[0], s.ClearColor[1], s.ClearColor[2], s.ClearColor[3]);
  glClearAccum(s.AccumClear[0], s.AccumClear[1], s.AccumClear[2], s.AccumClear[3]);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, s.ModelAmbient.data());
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, s.ModelLocal);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, s.ModelTwoSide);
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, s.ModelColorControl);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(s.Projection.data());
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(s.ModelView.data());
  glMatrixMode(static_cast<GLenum>(s.MatrixMode));
}
