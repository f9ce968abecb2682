// Tests: tests/modelgl/ModelSplitTest.cpp
#include "model/OpglModelSplitState.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/EglContext.h"
#include "scene/OpglEntryPoints.h"

namespace {

TSplitArray CaptureArray(GLenum aArray, GLenum aSize, GLenum aType, GLenum aStride, GLenum aBuffer, GLenum aPointer) {
  TSplitArray a;
  a.Enabled = glIsEnabled(aArray) == GL_TRUE;
  if (!a.Enabled) return a;
  a.Size = aSize == 0 ? 3 : SplitInteger(aSize);
  a.Type = SplitInteger(aType);
  a.Stride = SplitInteger(aStride);
  a.Buffer = SplitInteger(aBuffer);
  glGetPointerv(aPointer, &a.Pointer);
  return a;
}

bool HasExtension(const char* aName) {
  const GLint count = SplitInteger(GL_NUM_EXTENSIONS);
  for (GLint i = 0; i < count; ++i) {
    const auto* name = reinterpret_cast<const char*>(GLEntryPoints().GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (name != nullptr && std::strcmp(name, aName) == 0) return true;
  }
  return false;
}

struct TNamed {
  GLenum Name;
  const char* Text;
};
#define RV_NAMED(x) \
  TNamed { x, #x }

// Switches that must be off: the merge cannot reproduce them (blending, logic op, stencil, sample
// coverage) or the helpers do not carry them.
constexpr TNamed kOffCaps[] = {RV_NAMED(GL_BLEND),
                               RV_NAMED(GL_STENCIL_TEST),
                               RV_NAMED(GL_COLOR_LOGIC_OP),
                               RV_NAMED(GL_INDEX_LOGIC_OP),
                               RV_NAMED(GL_POLYGON_STIPPLE),
                               RV_NAMED(GL_FOG),
                               RV_NAMED(GL_VERTEX_PROGRAM_ARB),
                               RV_NAMED(GL_FRAGMENT_PROGRAM_ARB),
                               RV_NAMED(GL_VERTEX_PROGRAM_TWO_SIDE),
                               RV_NAMED(GL_DEPTH_CLAMP),
                               RV_NAMED(GL_RASTERIZER_DISCARD),
                               RV_NAMED(GL_SAMPLE_ALPHA_TO_COVERAGE),
                               RV_NAMED(GL_SAMPLE_ALPHA_TO_ONE),
                               RV_NAMED(GL_SAMPLE_COVERAGE),
                               RV_NAMED(GL_SAMPLE_MASK),
                               RV_NAMED(GL_SAMPLE_SHADING),
                               RV_NAMED(GL_PRIMITIVE_RESTART),
                               RV_NAMED(GL_PRIMITIVE_RESTART_FIXED_INDEX),
                               RV_NAMED(GL_FRAMEBUFFER_SRGB),
                               RV_NAMED(GL_COLOR_ARRAY),
                               RV_NAMED(GL_SECONDARY_COLOR_ARRAY),
                               RV_NAMED(GL_FOG_COORD_ARRAY),
                               RV_NAMED(GL_EDGE_FLAG_ARRAY),
                               RV_NAMED(GL_INDEX_ARRAY)};

// Per texture unit: other targets and coordinate generation are not carried on any unit.
constexpr TNamed kOffUnitCaps[] = {RV_NAMED(GL_TEXTURE_1D),       RV_NAMED(GL_TEXTURE_3D),
                                   RV_NAMED(GL_TEXTURE_CUBE_MAP), RV_NAMED(GL_TEXTURE_RECTANGLE),
                                   RV_NAMED(GL_TEXTURE_GEN_S),    RV_NAMED(GL_TEXTURE_GEN_T),
                                   RV_NAMED(GL_TEXTURE_GEN_R),    RV_NAMED(GL_TEXTURE_GEN_Q)};

// Values that must be as GL starts.
struct TNamedValue {
  GLenum Name;
  GLint Value;
  const char* Text;
};
#define RV_VALUE(x, v) \
  TNamedValue { x, v, #x }
constexpr TNamedValue kDefaultValues[] = {RV_VALUE(GL_RENDER_MODE, GL_RENDER),
                                          RV_VALUE(GL_CURRENT_PROGRAM, 0),
                                          RV_VALUE(GL_PROGRAM_PIPELINE_BINDING, 0),
                                          RV_VALUE(GL_DRAW_FRAMEBUFFER_BINDING, 0),
                                          RV_VALUE(GL_SAMPLE_BUFFERS, 0),
                                          RV_VALUE(GL_CLAMP_VERTEX_COLOR, GL_TRUE),
                                          RV_VALUE(GL_CLAMP_FRAGMENT_COLOR, GL_FIXED_ONLY),
                                          RV_VALUE(GL_CLIP_ORIGIN, GL_LOWER_LEFT),
                                          RV_VALUE(GL_CLIP_DEPTH_MODE, GL_NEGATIVE_ONE_TO_ONE),
                                          RV_VALUE(GL_TRANSFORM_FEEDBACK_BUFFER_ACTIVE, GL_FALSE)};

// Queries whose counts the helpers' fragments would miss.
constexpr TNamed kIdleQueries[] = {RV_NAMED(GL_SAMPLES_PASSED), RV_NAMED(GL_ANY_SAMPLES_PASSED),
                                   RV_NAMED(GL_ANY_SAMPLES_PASSED_CONSERVATIVE), RV_NAMED(GL_PRIMITIVES_GENERATED)};

constexpr GLenum kMaterialNames[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};

// Texture environment modes the copy draws alike; the combiners' many settings are not carried.
constexpr GLint kCopiedEnvModes[] = {GL_MODULATE, GL_REPLACE, GL_DECAL, GL_BLEND, GL_ADD};

// Switches the scan over the driver's capabilities leaves alone: checked unit by unit or carried by the
// copy (texture targets, coordinate generation and arrays, the vertex and normal arrays), acting only on
// points, lines and evaluators, cube maps (refused on every unit) or debug messages.
constexpr GLenum kScanSkipped[] = {GL_TEXTURE_1D,
                                   GL_TEXTURE_2D,
                                   GL_TEXTURE_3D,
                                   GL_TEXTURE_CUBE_MAP,
                                   GL_TEXTURE_RECTANGLE,
                                   GL_TEXTURE_GEN_S,
                                   GL_TEXTURE_GEN_T,
                                   GL_TEXTURE_GEN_R,
                                   GL_TEXTURE_GEN_Q,
                                   GL_TEXTURE_COORD_ARRAY,
                                   GL_VERTEX_ARRAY,
                                   GL_NORMAL_ARRAY,
                                   GL_POINT_SMOOTH,
                                   GL_POINT_SPRITE,
                                   GL_PROGRAM_POINT_SIZE,
                                   GL_POLYGON_OFFSET_POINT,
                                   GL_LINE_SMOOTH,
                                   GL_LINE_STIPPLE,
                                   GL_POLYGON_OFFSET_LINE,
                                   GL_AUTO_NORMAL,
                                   GL_TEXTURE_CUBE_MAP_SEAMLESS,
                                   GL_DEBUG_OUTPUT,
                                   GL_DEBUG_OUTPUT_SYNCHRONOUS};

bool ScanSkips(GLenum aCap) {
  if ((aCap >= GL_MAP1_COLOR_4 && aCap <= GL_MAP1_VERTEX_4) || (aCap >= GL_MAP2_COLOR_4 && aCap <= GL_MAP2_VERTEX_4))
    return true;
  for (GLenum c : kSplitCopiedCaps)
    if (c == aCap) return true;
  for (GLenum c : kScanSkipped)
    if (c == aCap) return true;
  return false;
}

struct TCapability {
  GLenum Cap;
  GLboolean Default;
};
struct TDriverCapabilities {
  bool Found = false;
  std::vector<TCapability> Checked;  // those the scan checks
};

// Every enum glIsEnabled takes without an error, with its value in a new context: probed on a thread
// and context of their own, so that the caller's state and pending errors stay as they are.
TDriverCapabilities ProbeCapabilities(TEglDisplay aDisplay) {
  TDriverCapabilities found;
  auto probe = [&] {
    TEglConfigRequest request;
    request.Pbuffer = true;
    const TEglConfig config = EglChooseConfig(aDisplay, request);
    const TEglContext context = EglCreateContext(aDisplay, config);
    const TEglSurface surface = EglCreatePbufferSurface(aDisplay, config, 1, 1);
    if (context != nullptr && surface != nullptr && EglMakeCurrent(surface, context)) {
      while (glGetError() != GL_NO_ERROR) {
      }
      for (GLenum e = 0; e < 0x10000; ++e) {
        const GLboolean on = glIsEnabled(e);
        if (glGetError() == GL_NO_ERROR && !ScanSkips(e)) found.Checked.push_back({e, on});
      }
      found.Found = true;
      EglReleaseCurrent();
    }
    EglDestroySurface(surface);
    EglDestroyContext(context);
  };
  try {
    std::thread(probe).join();
  } catch (const std::system_error&) {
    found.Found = false;  // no thread: the passes stay on one context
  }
  return found;
}

const TDriverCapabilities& DriverCapabilities() {
  static std::mutex lock;
  static std::map<TEglDisplay, TDriverCapabilities> displays;
  const TEglDisplay display = EglDisplayOf(EglCurrentContext());
  std::lock_guard<std::mutex> guard(lock);
  auto it = displays.find(display);
  if (it == displays.end())
    it = displays.emplace(display, display != nullptr ? ProbeCapabilities(display) : TDriverCapabilities{}).first;
  return it->second;
}

}  // namespace

const char* SplitStateUncopied() {
  const TGLEntryPoints& p = GLEntryPoints();
  for (const TNamed& c : kOffCaps)
    if (glIsEnabled(c.Name) == GL_TRUE) return c.Text;
  // Every other switch the driver has, by number.
  const TDriverCapabilities& capabilities = DriverCapabilities();
  if (!capabilities.Found) return "the driver's capabilities (not found)";
  for (const TCapability& c : capabilities.Checked)
    if (glIsEnabled(c.Cap) != c.Default) {
      thread_local char name[32];
      std::snprintf(name, sizeof name, "capability 0x%04X", c.Cap);
      return name;
    }
  for (const TNamedValue& v : kDefaultValues)
    if (SplitInteger(v.Name) != v.Value) return v.Text;
  if (glIsEnabled(GL_DEPTH_TEST) != GL_TRUE) return "GL_DEPTH_TEST";
  GLboolean depthWrites = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  if (depthWrites != GL_TRUE) return "GL_DEPTH_WRITEMASK";
  const GLint func = SplitInteger(GL_DEPTH_FUNC);
  if (func != GL_LESS && func != GL_LEQUAL) return "GL_DEPTH_FUNC";
  GLint polygonMode[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  if (polygonMode[0] != GL_FILL || polygonMode[1] != GL_FILL) return "GL_POLYGON_MODE";
  if (SplitInteger(GL_MAX_CLIP_PLANES) != kSplitClipPlanes) return "GL_MAX_CLIP_PLANES";
  static const bool depthBounds = HasExtension("GL_EXT_depth_bounds_test");
  if (depthBounds && glIsEnabled(GL_DEPTH_BOUNDS_TEST_EXT) == GL_TRUE) return "GL_DEPTH_BOUNDS_TEST_EXT";
  static const bool offsetClamp =
      HasExtension("GL_ARB_polygon_offset_clamp") || HasExtension("GL_EXT_polygon_offset_clamp");
  if (offsetClamp) {
    GLfloat clamp = 0;
    glGetFloatv(GL_POLYGON_OFFSET_CLAMP, &clamp);
    if (clamp != 0) return "GL_POLYGON_OFFSET_CLAMP";
  }
  for (const TNamed& q : kIdleQueries) {
    GLint current = 0;
    p.GetQueryiv(q.Name, GL_CURRENT_QUERY, &current);
    if (current != 0) return q.Text;
  }
  const GLint attributes = SplitInteger(GL_MAX_VERTEX_ATTRIBS);
  for (GLint i = 0; i < attributes; ++i) {
    GLint on = GL_FALSE;
    p.GetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
    if (on != GL_FALSE) return "GL_VERTEX_ATTRIB_ARRAY_ENABLED";
  }

  // Texture units: units past the copied ones must not texture or take coordinate arrays; no unit may
  // use the combiner, whose many settings are not carried.
  const char* found = "";
  const GLint active = SplitInteger(GL_ACTIVE_TEXTURE), clientActive = SplitInteger(GL_CLIENT_ACTIVE_TEXTURE);
  const GLint units = SplitInteger(GL_MAX_TEXTURE_UNITS), coordinates = SplitInteger(GL_MAX_TEXTURE_COORDS);
  for (GLint u = 0; u < std::max(units, coordinates) && *found == '\0'; ++u) {
    const auto unit = static_cast<GLenum>(GL_TEXTURE0 + u);
    if (u < units) {
      p.ActiveTexture(unit);
      for (const TNamed& c : kOffUnitCaps)
        if (*found == '\0' && glIsEnabled(c.Name) == GL_TRUE) found = c.Text;
      if (u >= kSplitUnits && glIsEnabled(GL_TEXTURE_2D) == GL_TRUE) found = "GL_TEXTURE_2D";
      GLint mode = GL_MODULATE;
      glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
      if (u < kSplitUnits &&
          std::find(std::begin(kCopiedEnvModes), std::end(kCopiedEnvModes), mode) == std::end(kCopiedEnvModes))
        found = "GL_TEXTURE_ENV_MODE";
      if (*found == '\0' && SplitInteger(GL_SAMPLER_BINDING) != 0) found = "GL_SAMPLER_BINDING";
    }
    if (u < coordinates && u >= kSplitUnits) {
      p.ClientActiveTexture(unit);
      if (glIsEnabled(GL_TEXTURE_COORD_ARRAY) == GL_TRUE) found = "GL_TEXTURE_COORD_ARRAY";
    }
  }
  p.ActiveTexture(static_cast<GLenum>(active));
  p.ClientActiveTexture(static_cast<GLenum>(clientActive));
  return found;
}

void TSplitMaterialState::Capture() {
  const TGLEntryPoints& p = GLEntryPoints();
  for (int i = 0; i < 4; ++i) {
    glGetMaterialfv(GL_FRONT, kMaterialNames[i], Front[i]);
    glGetMaterialfv(GL_BACK, kMaterialNames[i], Back[i]);
  }
  glGetMaterialfv(GL_FRONT, GL_SHININESS, &FrontShininess);
  glGetMaterialfv(GL_BACK, GL_SHININESS, &BackShininess);
  glGetFloatv(GL_CURRENT_COLOR, Color);
  const GLint active = SplitInteger(GL_ACTIVE_TEXTURE);
  for (int u = 0; u < kSplitUnits; ++u) {
    p.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    Texture2D[u] = glIsEnabled(GL_TEXTURE_2D);
    Texture[u] = SplitInteger(GL_TEXTURE_BINDING_2D);
  }
  p.ActiveTexture(static_cast<GLenum>(active));
}

void TSplitMaterialState::Apply() const {
  const TGLEntryPoints& p = GLEntryPoints();
  for (int i = 0; i < 4; ++i) {
    glMaterialfv(GL_FRONT, kMaterialNames[i], Front[i]);
    glMaterialfv(GL_BACK, kMaterialNames[i], Back[i]);
  }
  glMaterialf(GL_FRONT, GL_SHININESS, FrontShininess);
  glMaterialf(GL_BACK, GL_SHININESS, BackShininess);
  glColor4fv(Color);
  const GLint active = SplitInteger(GL_ACTIVE_TEXTURE);
  for (int u = 0; u < kSplitUnits; ++u) {
    p.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    SplitSetCap(GL_TEXTURE_2D, Texture2D[u] == GL_TRUE);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(Texture[u]));
  }
  p.ActiveTexture(static_cast<GLenum>(active));
}

bool TSplitFrameState::Capture(GLint aWidth, GLint aHeight) {
  const TGLEntryPoints& p = GLEntryPoints();
  Width = aWidth;
  Height = aHeight;
  glGetIntegerv(GL_VIEWPORT, Viewport);
  glGetIntegerv(GL_SCISSOR_BOX, ScissorBox);
  glGetDoublev(GL_DEPTH_RANGE, DepthRange);
  DepthFunc = SplitInteger(GL_DEPTH_FUNC);
  glGetBooleanv(GL_COLOR_WRITEMASK, ColorMask);
  glGetFloatv(GL_PROJECTION_MATRIX, Projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, ModelView);
  for (int i = 0; i < kSplitCopiedCapCount; ++i) Caps[i] = glIsEnabled(kSplitCopiedCaps[i]) == GL_TRUE;
  for (int i = 0; i < kSplitCopiedHintCount; ++i) Hints[i] = SplitInteger(kSplitCopiedHints[i]);
  ShadeModel = SplitInteger(GL_SHADE_MODEL);
  FrontFace = SplitInteger(GL_FRONT_FACE);
  CullFaceMode = SplitInteger(GL_CULL_FACE_MODE);
  ProvokingVertex = SplitInteger(GL_PROVOKING_VERTEX);
  glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &PolygonOffset[0]);
  glGetFloatv(GL_POLYGON_OFFSET_UNITS, &PolygonOffset[1]);
  AlphaFunc = SplitInteger(GL_ALPHA_TEST_FUNC);
  glGetFloatv(GL_ALPHA_TEST_REF, &AlphaRef);
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, LightModelAmbient);
  LocalViewer = SplitInteger(GL_LIGHT_MODEL_LOCAL_VIEWER);
  TwoSide = SplitInteger(GL_LIGHT_MODEL_TWO_SIDE);
  ColorControl = SplitInteger(GL_LIGHT_MODEL_COLOR_CONTROL);
  for (int i = 0; i < kSplitLights; ++i) {
    const auto l = static_cast<GLenum>(GL_LIGHT0 + i);
    TSplitLight& s = Lights[i];
    glGetLightfv(l, GL_AMBIENT, s.Ambient);
    glGetLightfv(l, GL_DIFFUSE, s.Diffuse);
    glGetLightfv(l, GL_SPECULAR, s.Specular);
    glGetLightfv(l, GL_POSITION, s.Position);
    glGetLightfv(l, GL_SPOT_DIRECTION, s.SpotDirection);
    glGetLightfv(l, GL_SPOT_EXPONENT, &s.SpotExponent);
    glGetLightfv(l, GL_SPOT_CUTOFF, &s.SpotCutoff);
    glGetLightfv(l, GL_CONSTANT_ATTENUATION, &s.Attenuation[0]);
    glGetLightfv(l, GL_LINEAR_ATTENUATION, &s.Attenuation[1]);
    glGetLightfv(l, GL_QUADRATIC_ATTENUATION, &s.Attenuation[2]);
  }
  for (int i = 0; i < kSplitClipPlanes; ++i) glGetClipPlane(static_cast<GLenum>(GL_CLIP_PLANE0 + i), ClipPlanes[i]);
  ColorMaterialFace = SplitInteger(GL_COLOR_MATERIAL_FACE);
  ColorMaterialParameter = SplitInteger(GL_COLOR_MATERIAL_PARAMETER);
  glGetFloatv(GL_CURRENT_NORMAL, Normal);
  glGetFloatv(GL_CURRENT_SECONDARY_COLOR, SecondaryColor);

  const GLint active = SplitInteger(GL_ACTIVE_TEXTURE), clientActive = SplitInteger(GL_CLIENT_ACTIVE_TEXTURE);
  bool ok = true;
  for (int u = 0; u < kSplitUnits; ++u) {
    p.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    p.ClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    TSplitUnit& s = Units[u];
    glGetFloatv(GL_TEXTURE_MATRIX, s.TextureMatrix);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.EnvMode);
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, s.EnvColor);
    glGetTexEnvfv(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, &s.LodBias);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, s.TexCoord);
    s.TexCoords = CaptureArray(GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE,
                               GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING,
                               GL_TEXTURE_COORD_ARRAY_POINTER);
    ok = ok && (!s.TexCoords.Enabled || s.TexCoords.Buffer != 0);
  }
  p.ActiveTexture(static_cast<GLenum>(active));
  p.ClientActiveTexture(static_cast<GLenum>(clientActive));

  Vertices = CaptureArray(GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE,
                          GL_VERTEX_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_POINTER);
  Normals = CaptureArray(GL_NORMAL_ARRAY, 0, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE,
                         GL_NORMAL_ARRAY_BUFFER_BINDING, GL_NORMAL_ARRAY_POINTER);
  ElementBuffer = SplitInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING);
  if (!ok || !Vertices.Enabled || Vertices.Buffer == 0 || (Normals.Enabled && Normals.Buffer == 0)) return false;

  GLint x0 = std::max(Viewport[0], 0), y0 = std::max(Viewport[1], 0);
  GLint x1 = std::min(Viewport[0] + Viewport[2], Width), y1 = std::min(Viewport[1] + Viewport[3], Height);
  if (glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE) {
    x0 = std::max(x0, ScissorBox[0]);
    y0 = std::max(y0, ScissorBox[1]);
    x1 = std::min(x1, ScissorBox[0] + ScissorBox[2]);
    y1 = std::min(y1, ScissorBox[1] + ScissorBox[3]);
  }
  AreaX = x0;
  AreaY = y0;
  AreaW = std::max(x1 - x0, 0);
  AreaH = std::max(y1 - y0, 0);
  return true;
}

void TSplitFrameState::Narrow(const float aLow[3], const float aHigh[3]) {
  // Projection times model-view, column-major as GL keeps them.
  double m[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += static_cast<double>(Projection[k * 4 + r]) * ModelView[c * 4 + k];
      m[c * 4 + r] = sum;
    }
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  for (int corner = 0; corner < 8; ++corner) {
    const double p[3] = {(corner & 1) != 0 ? aHigh[0] : aLow[0], (corner & 2) != 0 ? aHigh[1] : aLow[1],
                         (corner & 4) != 0 ? aHigh[2] : aLow[2]};
    double clip[4];
    for (int r = 0; r < 4; ++r) clip[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    // Near the eye's plane a corner projects anywhere: the whole area stays.
    if (!(clip[3] > 1e-6 * (std::abs(clip[0]) + std::abs(clip[1]) + std::abs(clip[2]))) || !std::isfinite(clip[0]) ||
        !std::isfinite(clip[1]))
      return;
    const double x = Viewport[0] + (clip[0] / clip[3] + 1) * 0.5 * Viewport[2];
    const double y = Viewport[1] + (clip[1] / clip[3] + 1) * 0.5 * Viewport[3];
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  // A pixel is drawn when its centre is inside a face; one more on each side covers rounding.
  const double left = std::max<double>(AreaX, std::floor(x0) - 1), bottom = std::max<double>(AreaY, std::floor(y0) - 1);
  const double right = std::min<double>(AreaX + AreaW, std::ceil(x1) + 1);
  const double top = std::min<double>(AreaY + AreaH, std::ceil(y1) + 1);
  if (!(left < right && bottom < top)) {
    AreaW = AreaH = 0;
    return;
  }
  AreaX = static_cast<GLint>(left);
  AreaY = static_cast<GLint>(bottom);
  AreaW = static_cast<GLint>(right - left);
  AreaH = static_cast<GLint>(top - bottom);
}

void TSplitFrameState::Apply() const {
  const TGLEntryPoints& p = GLEntryPoints();
  glViewport(Viewport[0], Viewport[1], Viewport[2], Viewport[3]);
  glScissor(ScissorBox[0], ScissorBox[1], ScissorBox[2], ScissorBox[3]);
  glDepthRange(DepthRange[0], DepthRange[1]);
  glDepthFunc(static_cast<GLenum>(DepthFunc));
  glDepthMask(GL_TRUE);
  glColorMask(ColorMask[0], ColorMask[1], ColorMask[2], ColorMask[3]);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  for (int i = 0; i < kSplitLights; ++i) {
    const auto l = static_cast<GLenum>(GL_LIGHT0 + i);
    const TSplitLight& s = Lights[i];
    glLightfv(l, GL_AMBIENT, s.Ambient);
    glLightfv(l, GL_DIFFUSE, s.Diffuse);
    glLightfv(l, GL_SPECULAR, s.Specular);
    glLightfv(l, GL_POSITION, s.Position);
    glLightfv(l, GL_SPOT_DIRECTION, s.SpotDirection);
    glLightf(l, GL_SPOT_EXPONENT, s.SpotExponent);
    glLightf(l, GL_SPOT_CUTOFF, s.SpotCutoff);
    glLightf(l, GL_CONSTANT_ATTENUATION, s.Attenuation[0]);
    glLightf(l, GL_LINEAR_ATTENUATION, s.Attenuation[1]);
    glLightf(l, GL_QUADRATIC_ATTENUATION, s.Attenuation[2]);
  }
  for (int i = 0; i < kSplitClipPlanes; ++i) glClipPlane(static_cast<GLenum>(GL_CLIP_PLANE0 + i), ClipPlanes[i]);
  glLoadMatrixf(ModelView);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(Projection);
  for (int i = 0; i < kSplitCopiedCapCount; ++i) SplitSetCap(kSplitCopiedCaps[i], Caps[i]);
  for (int i = 0; i < kSplitCopiedHintCount; ++i) glHint(kSplitCopiedHints[i], static_cast<GLenum>(Hints[i]));
  glShadeModel(static_cast<GLenum>(ShadeModel));
  glFrontFace(static_cast<GLenum>(FrontFace));
  glCullFace(static_cast<GLenum>(CullFaceMode));
  p.ProvokingVertex(static_cast<GLenum>(ProvokingVertex));
  glPolygonOffset(PolygonOffset[0], PolygonOffset[1]);
  glAlphaFunc(static_cast<GLenum>(AlphaFunc), AlphaRef);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, LightModelAmbient);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, LocalViewer);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, TwoSide);
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, ColorControl);
  glColorMaterial(static_cast<GLenum>(ColorMaterialFace), static_cast<GLenum>(ColorMaterialParameter));
  glNormal3fv(Normal);
  p.SecondaryColor3fv(SecondaryColor);

  auto pointTo = [&p](const TSplitArray& a) {
    p.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(a.Buffer));
    return a.Pointer;
  };
  for (int u = 0; u < kSplitUnits; ++u) {
    const TSplitUnit& s = Units[u];
    const auto unit = static_cast<GLenum>(GL_TEXTURE0 + u);
    p.ActiveTexture(unit);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(s.TextureMatrix);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, s.EnvMode);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, s.EnvColor);
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, s.LodBias);
    p.MultiTexCoord4fv(unit, s.TexCoord);
    p.ClientActiveTexture(unit);
    if (s.TexCoords.Enabled) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(s.TexCoords.Size, static_cast<GLenum>(s.TexCoords.Type), s.TexCoords.Stride,
                        pointTo(s.TexCoords));
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
  p.ActiveTexture(GL_TEXTURE0);
  p.ClientActiveTexture(GL_TEXTURE0);
  glMatrixMode(GL_MODELVIEW);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(Vertices.Size, static_cast<GLenum>(Vertices.Type), Vertices.Stride, pointTo(Vertices));
  if (Normals.Enabled) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(static_cast<GLenum>(Normals.Type), Normals.Stride, pointTo(Normals));
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
  }
  p.BindBuffer(GL_ARRAY_BUFFER, 0);
  p.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(ElementBuffer));
  // Marks every pixel a fragment of the share was written to.
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 1, 0xff);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glStencilMask(0xff);
}
