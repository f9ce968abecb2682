#include "model/OpglModelSplitDraw.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include <unistd.h>

namespace {

// Entry points past GL 1.1, found once.
struct TSplitProcs {
  PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
  PFNGLCLIENTACTIVETEXTUREARBPROC ClientActiveTexture = nullptr;
  PFNGLMULTITEXCOORD4FVARBPROC MultiTexCoord4fv = nullptr;
  PFNGLBINDBUFFERPROC BindBuffer = nullptr;
  PFNGLGENBUFFERSPROC GenBuffers = nullptr;
  PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
  PFNGLBUFFERDATAPROC BufferData = nullptr;
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
  PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;
  PFNGLTEXSTORAGE2DPROC TexStorage2D = nullptr;
  PFNGLCREATESHADERPROC CreateShader = nullptr;
  PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
  PFNGLCOMPILESHADERPROC CompileShader = nullptr;
  PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
  PFNGLDELETESHADERPROC DeleteShader = nullptr;
  PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
  PFNGLATTACHSHADERPROC AttachShader = nullptr;
  PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
  PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
  PFNGLUSEPROGRAMPROC UseProgram = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
  PFNGLUNIFORM1IPROC Uniform1i = nullptr;
  PFNGLPROVOKINGVERTEXPROC ProvokingVertex = nullptr;
  PFNGLFENCESYNCPROC FenceSync = nullptr;
  PFNGLCLIENTWAITSYNCPROC ClientWaitSync = nullptr;
  PFNGLDELETESYNCPROC DeleteSync = nullptr;
  bool Complete = false;
};

const TSplitProcs& Procs() {
  static const TSplitProcs procs = [] {
    TSplitProcs p;
    bool all = true;
    auto get = [&all](auto& aFn, const char* aName) {
      aFn = reinterpret_cast<std::remove_reference_t<decltype(aFn)>>(EglGetProcAddress(aName));
      all = all && aFn != nullptr;
    };
    get(p.ActiveTexture, "glActiveTexture");
    get(p.ClientActiveTexture, "glClientActiveTexture");
    get(p.MultiTexCoord4fv, "glMultiTexCoord4fv");
    get(p.BindBuffer, "glBindBuffer");
    get(p.GenBuffers, "glGenBuffers");
    get(p.DeleteBuffers, "glDeleteBuffers");
    get(p.BufferData, "glBufferData");
    get(p.GenFramebuffers, "glGenFramebuffers");
    get(p.DeleteFramebuffers, "glDeleteFramebuffers");
    get(p.BindFramebuffer, "glBindFramebuffer");
    get(p.FramebufferTexture2D, "glFramebufferTexture2D");
    get(p.CheckFramebufferStatus, "glCheckFramebufferStatus");
    get(p.BlitFramebuffer, "glBlitFramebuffer");
    get(p.TexStorage2D, "glTexStorage2D");
    get(p.CreateShader, "glCreateShader");
    get(p.ShaderSource, "glShaderSource");
    get(p.CompileShader, "glCompileShader");
    get(p.GetShaderiv, "glGetShaderiv");
    get(p.DeleteShader, "glDeleteShader");
    get(p.CreateProgram, "glCreateProgram");
    get(p.AttachShader, "glAttachShader");
    get(p.LinkProgram, "glLinkProgram");
    get(p.GetProgramiv, "glGetProgramiv");
    get(p.DeleteProgram, "glDeleteProgram");
    get(p.UseProgram, "glUseProgram");
    get(p.GetUniformLocation, "glGetUniformLocation");
    get(p.Uniform1i, "glUniform1i");
    get(p.ProvokingVertex, "glProvokingVertex");
    get(p.FenceSync, "glFenceSync");
    get(p.ClientWaitSync, "glClientWaitSync");
    get(p.DeleteSync, "glDeleteSync");
    p.Complete = all;
    return p;
  }();
  return procs;
}

constexpr int kLights = 8, kClipPlanes = 6, kUnits = 2;

// Switches copied to the helpers as they are.
constexpr GLenum kCopiedCaps[] = {GL_LIGHTING,
                                  GL_LIGHT0,
                                  GL_LIGHT1,
                                  GL_LIGHT2,
                                  GL_LIGHT3,
                                  GL_LIGHT4,
                                  GL_LIGHT5,
                                  GL_LIGHT6,
                                  GL_LIGHT7,
                                  GL_NORMALIZE,
                                  GL_RESCALE_NORMAL,
                                  GL_CULL_FACE,
                                  GL_POLYGON_OFFSET_FILL,
                                  GL_ALPHA_TEST,
                                  GL_DEPTH_TEST,
                                  GL_SCISSOR_TEST,
                                  GL_COLOR_MATERIAL,
                                  GL_CLIP_PLANE0,
                                  GL_CLIP_PLANE1,
                                  GL_CLIP_PLANE2,
                                  GL_CLIP_PLANE3,
                                  GL_CLIP_PLANE4,
                                  GL_CLIP_PLANE5,
                                  GL_POLYGON_SMOOTH,
                                  GL_DITHER,
                                  GL_COLOR_SUM,
                                  GL_MULTISAMPLE};
constexpr size_t kCopiedCapCount = std::size(kCopiedCaps);

// Switches that must be off for the shares to merge exactly (or that the copy does not carry).
constexpr GLenum kRefusedCaps[] = {GL_BLEND,
                                   GL_STENCIL_TEST,
                                   GL_COLOR_LOGIC_OP,
                                   GL_INDEX_LOGIC_OP,
                                   GL_POLYGON_STIPPLE,
                                   GL_FOG,
                                   GL_VERTEX_PROGRAM_ARB,
                                   GL_FRAGMENT_PROGRAM_ARB,
                                   GL_DEPTH_CLAMP,
                                   GL_RASTERIZER_DISCARD,
                                   GL_SAMPLE_ALPHA_TO_COVERAGE,
                                   GL_SAMPLE_ALPHA_TO_ONE,
                                   GL_SAMPLE_COVERAGE,
                                   GL_PRIMITIVE_RESTART,
                                   GL_CLIP_PLANE0 + 6,
                                   GL_CLIP_PLANE0 + 7};
// Per texture unit (0 to 3; units 2 and 3 also GL_TEXTURE_2D).
constexpr GLenum kRefusedUnitCaps[] = {GL_TEXTURE_1D,    GL_TEXTURE_3D,    GL_TEXTURE_CUBE_MAP, GL_TEXTURE_RECTANGLE,
                                       GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,    GL_TEXTURE_GEN_Q};
constexpr GLenum kRefusedArrays[] = {GL_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY, GL_FOG_COORD_ARRAY, GL_EDGE_FLAG_ARRAY,
                                     GL_INDEX_ARRAY};

struct TArrayState {
  bool Enabled = false;
  GLint Size = 0, Type = 0, Stride = 0, Buffer = 0;
  void* Pointer = nullptr;
};

struct TLightState {
  GLfloat Ambient[4], Diffuse[4], Specular[4], Position[4], SpotDirection[3];
  GLfloat SpotExponent, SpotCutoff, Attenuation[3];
};

struct TUnitState {
  GLfloat TextureMatrix[16];
  GLint EnvMode = GL_MODULATE;
  GLfloat EnvColor[4];
  GLfloat TexCoord[4];
  TArrayState TexCoords;
};

bool IsLlvmpipe() {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return renderer != nullptr && std::strstr(renderer, "llvmpipe") != nullptr;
}

GLint Integer(GLenum aName) {
  GLint v = 0;
  glGetIntegerv(aName, &v);
  return v;
}

void SetCap(GLenum aCap, bool aOn) {
  if (aOn)
    glEnable(aCap);
  else
    glDisable(aCap);
}

// The rectangle of the target the pass can touch: the viewport within the target, within the scissor box.
struct TTouchedArea {
  GLint X = 0, Y = 0, W = 0, H = 0;
};

TTouchedArea Touched(const GLint aViewport[4], bool aScissor, const GLint aBox[4], GLint aWidth, GLint aHeight) {
  GLint x0 = std::max(aViewport[0], 0), y0 = std::max(aViewport[1], 0);
  GLint x1 = std::min(aViewport[0] + aViewport[2], aWidth), y1 = std::min(aViewport[1] + aViewport[3], aHeight);
  if (aScissor) {
    x0 = std::max(x0, aBox[0]);
    y0 = std::max(y0, aBox[1]);
    x1 = std::min(x1, aBox[0] + aBox[2]);
    y1 = std::min(y1, aBox[1] + aBox[3]);
  }
  return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

TArrayState CaptureArray(GLenum aArray, GLenum aSize, GLenum aType, GLenum aStride, GLenum aBuffer, GLenum aPointer) {
  TArrayState a;
  a.Enabled = glIsEnabled(aArray) == GL_TRUE;
  if (!a.Enabled) return a;
  a.Size = aSize == 0 ? 3 : Integer(aSize);
  a.Type = Integer(aType);
  a.Stride = Integer(aStride);
  a.Buffer = Integer(aBuffer);
  glGetPointerv(aPointer, &a.Pointer);
  return a;
}

}  // namespace

// What the current context draws with, as the helpers set it up again. Eye-space light positions, spot
// directions and clip planes are read back as GL keeps them and set again under an identity model-view,
// which stores them unchanged.
struct TModelSplitDrawer::TFrameState {
  GLint Width = 0, Height = 0;
  GLint Viewport[4], ScissorBox[4];
  GLdouble DepthRange[2];
  GLint DepthFunc = GL_LESS;
  GLboolean ColorMask[4];
  GLfloat Projection[16], ModelView[16];
  bool Caps[kCopiedCapCount];
  GLint ShadeModel = GL_SMOOTH, FrontFace = GL_CCW, CullFaceMode = GL_BACK, ProvokingVertex = 0;
  GLfloat PolygonOffset[2];
  GLint AlphaFunc = GL_ALWAYS;
  GLfloat AlphaRef = 0;
  GLfloat LightModelAmbient[4];
  GLint LocalViewer = 0, TwoSide = 0, ColorControl = GL_SINGLE_COLOR;
  TLightState Lights[kLights];
  GLdouble ClipPlanes[kClipPlanes][4];
  GLint ColorMaterialFace = GL_FRONT_AND_BACK, ColorMaterialParameter = GL_AMBIENT_AND_DIFFUSE;
  GLfloat Normal[3];
  TUnitState Units[kUnits];
  TArrayState Vertices, Normals;
  GLint ElementBuffer = 0;
  TTouchedArea Area;

  bool Capture();
  void Apply() const;
};

// What a material selection sets: both sides' material, the current colour, 2D texturing per unit.
struct TModelSplitDrawer::TMaterialState {
  GLfloat Front[4][4], Back[4][4];
  GLfloat FrontShininess = 0, BackShininess = 0;
  GLfloat Color[4];
  GLboolean Texture2D[kUnits];
  GLint Texture[kUnits];

  void Capture();
  void Apply() const;
};

// A helper's pbuffer of one size and the textures its share is copied into. A helper keeps two sizes,
// so that two views of the one context drawing in turn do not make it start over every frame.
struct TSplitTarget {
  TEglSurface Surface = nullptr;
  GLint Width = 0, Height = 0;
  GLuint Color = 0, DepthStencil = 0, Pack = 0;
  uint64_t Used = 0;
};

struct TModelSplitDrawer::TWorker {
  std::thread Thread;
  TEglContext Context = nullptr;
  TEglConfig Config = nullptr;
  GLuint Framebuffer = 0;
  TSplitTarget Targets[2];
  TSplitTarget* Target = nullptr;  // of the frame
  // The share of the frame: runs [From, To).
  size_t From = 0, To = 0;
  uint64_t Seen = 0;
  bool Ok = true;
  bool Ready = false;  // made its context (or failed to: then Ok is false)
};

namespace {

constexpr GLenum kMaterialNames[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};

}  // namespace

void TModelSplitDrawer::TMaterialState::Capture() {
  const TSplitProcs& p = Procs();
  for (int i = 0; i < 4; ++i) {
    glGetMaterialfv(GL_FRONT, kMaterialNames[i], Front[i]);
    glGetMaterialfv(GL_BACK, kMaterialNames[i], Back[i]);
  }
  glGetMaterialfv(GL_FRONT, GL_SHININESS, &FrontShininess);
  glGetMaterialfv(GL_BACK, GL_SHININESS, &BackShininess);
  glGetFloatv(GL_CURRENT_COLOR, Color);
  const GLint active = Integer(GL_ACTIVE_TEXTURE);
  for (int u = 0; u < kUnits; ++u) {
    p.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    Texture2D[u] = glIsEnabled(GL_TEXTURE_2D);
    Texture[u] = Integer(GL_TEXTURE_BINDING_2D);
  }
  p.ActiveTexture(static_cast<GLenum>(active));
}

void TModelSplitDrawer::TMaterialState::Apply() const {
  const TSplitProcs& p = Procs();
  for (int i = 0; i < 4; ++i) {
    glMaterialfv(GL_FRONT, kMaterialNames[i], Front[i]);
    glMaterialfv(GL_BACK, kMaterialNames[i], Back[i]);
  }
  glMaterialf(GL_FRONT, GL_SHININESS, FrontShininess);
  glMaterialf(GL_BACK, GL_SHININESS, BackShininess);
  glColor4fv(Color);
  for (int u = 0; u < kUnits; ++u) {
    p.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    SetCap(GL_TEXTURE_2D, Texture2D[u] == GL_TRUE);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(Texture[u]));
  }
  p.ActiveTexture(GL_TEXTURE0);
}

bool TModelSplitDrawer::TFrameState::Capture() {
  const TSplitProcs& p = Procs();
  glGetIntegerv(GL_VIEWPORT, Viewport);
  glGetIntegerv(GL_SCISSOR_BOX, ScissorBox);
  glGetDoublev(GL_DEPTH_RANGE, DepthRange);
  DepthFunc = Integer(GL_DEPTH_FUNC);
  glGetBooleanv(GL_COLOR_WRITEMASK, ColorMask);
  glGetFloatv(GL_PROJECTION_MATRIX, Projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, ModelView);
  for (size_t i = 0; i < kCopiedCapCount; ++i) Caps[i] = glIsEnabled(kCopiedCaps[i]) == GL_TRUE;
  ShadeModel = Integer(GL_SHADE_MODEL);
  FrontFace = Integer(GL_FRONT_FACE);
  CullFaceMode = Integer(GL_CULL_FACE_MODE);
  ProvokingVertex = Integer(GL_PROVOKING_VERTEX);
  glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &PolygonOffset[0]);
  glGetFloatv(GL_POLYGON_OFFSET_UNITS, &PolygonOffset[1]);
  AlphaFunc = Integer(GL_ALPHA_TEST_FUNC);
  glGetFloatv(GL_ALPHA_TEST_REF, &AlphaRef);
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, LightModelAmbient);
  LocalViewer = Integer(GL_LIGHT_MODEL_LOCAL_VIEWER);
  TwoSide = Integer(GL_LIGHT_MODEL_TWO_SIDE);
  ColorControl = Integer(GL_LIGHT_MODEL_COLOR_CONTROL);
  for (int i = 0; i < kLights; ++i) {
    const GLenum l = static_cast<GLenum>(GL_LIGHT0 + i);
    TLightState& s = Lights[i];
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
  for (int i = 0; i < kClipPlanes; ++i) glGetClipPlane(static_cast<GLenum>(GL_CLIP_PLANE0 + i), ClipPlanes[i]);
  ColorMaterialFace = Integer(GL_COLOR_MATERIAL_FACE);
  ColorMaterialParameter = Integer(GL_COLOR_MATERIAL_PARAMETER);
  glGetFloatv(GL_CURRENT_NORMAL, Normal);

  const GLint active = Integer(GL_ACTIVE_TEXTURE), clientActive = Integer(GL_CLIENT_ACTIVE_TEXTURE);
  bool ok = true;
  for (int u = 0; u < 4 && ok; ++u) {
    p.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    p.ClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    for (GLenum cap : kRefusedUnitCaps) ok = ok && glIsEnabled(cap) == GL_FALSE;
    if (u >= kUnits) {
      ok = ok && glIsEnabled(GL_TEXTURE_2D) == GL_FALSE && glIsEnabled(GL_TEXTURE_COORD_ARRAY) == GL_FALSE;
      continue;
    }
    TUnitState& s = Units[u];
    glGetFloatv(GL_TEXTURE_MATRIX, s.TextureMatrix);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.EnvMode);
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, s.EnvColor);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, s.TexCoord);
    s.TexCoords = CaptureArray(GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE,
                               GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING,
                               GL_TEXTURE_COORD_ARRAY_POINTER);
    // The combiner's many settings are not carried.
    ok = ok && s.EnvMode != GL_COMBINE && (!s.TexCoords.Enabled || s.TexCoords.Buffer != 0);
  }
  p.ActiveTexture(static_cast<GLenum>(active));
  p.ClientActiveTexture(static_cast<GLenum>(clientActive));
  if (!ok) return false;

  Vertices = CaptureArray(GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE,
                          GL_VERTEX_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_POINTER);
  Normals = CaptureArray(GL_NORMAL_ARRAY, 0, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE,
                         GL_NORMAL_ARRAY_BUFFER_BINDING, GL_NORMAL_ARRAY_POINTER);
  ElementBuffer = Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING);
  if (!Vertices.Enabled || Vertices.Buffer == 0 || (Normals.Enabled && Normals.Buffer == 0)) return false;
  for (GLenum array : kRefusedArrays)
    if (glIsEnabled(array) == GL_TRUE) return false;
  const bool scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  Area = Touched(Viewport, scissor, ScissorBox, Width, Height);
  return true;
}

void TModelSplitDrawer::TFrameState::Apply() const {
  const TSplitProcs& p = Procs();
  glViewport(Viewport[0], Viewport[1], Viewport[2], Viewport[3]);
  glScissor(ScissorBox[0], ScissorBox[1], ScissorBox[2], ScissorBox[3]);
  glDepthRange(DepthRange[0], DepthRange[1]);
  glDepthFunc(static_cast<GLenum>(DepthFunc));
  glDepthMask(GL_TRUE);
  glColorMask(ColorMask[0], ColorMask[1], ColorMask[2], ColorMask[3]);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  for (int i = 0; i < kLights; ++i) {
    const GLenum l = static_cast<GLenum>(GL_LIGHT0 + i);
    const TLightState& s = Lights[i];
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
  for (int i = 0; i < kClipPlanes; ++i) glClipPlane(static_cast<GLenum>(GL_CLIP_PLANE0 + i), ClipPlanes[i]);
  glLoadMatrixf(ModelView);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(Projection);
  for (size_t i = 0; i < kCopiedCapCount; ++i) SetCap(kCopiedCaps[i], Caps[i]);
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

  auto pointTo = [&p](const TArrayState& a) {
    p.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(a.Buffer));
    return a.Pointer;
  };
  for (int u = 0; u < kUnits; ++u) {
    const TUnitState& s = Units[u];
    const GLenum unit = static_cast<GLenum>(GL_TEXTURE0 + u);
    p.ActiveTexture(unit);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(s.TextureMatrix);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, s.EnvMode);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, s.EnvColor);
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

TModelSplitDrawer::TModelSplitDrawer() {
  if (const char* use = std::getenv("RV_SPLIT_DRAW")) Enabled = std::strcmp(use, "0") != 0;
  if (const char* from = std::getenv("RV_SPLIT_FROM_FACES")) FromFaces = std::strtoull(from, nullptr, 10);
  if (const char* workers = std::getenv("RV_SPLIT_WORKERS")) Workers = std::atoi(workers);
}

TModelSplitDrawer::~TModelSplitDrawer() { Stop(); }

int32_t TModelSplitDrawer::WantedWorkers() const {
  // A count from the environment is not trusted beyond what a machine could use.
  if (Workers > 0) return std::min(Workers, 16);
  // Each helper's rasteriser keeps scenes of its own (some 100 MB at a 2-million-face relief): one helper
  // per 4 GB of memory, and half the processors, which the rasterisers' threads also need.
  const int32_t cores = static_cast<int32_t>(std::thread::hardware_concurrency());
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  const double gigabytes = pages > 0 && pageSize > 0 ? static_cast<double>(pages) * pageSize / (1 << 30) : 0;
  return std::min({cores / 2, 4, static_cast<int32_t>(gigabytes / 4)});
}

namespace {

// Makes the helper's target of the frame's size current, made or remade as needed.
bool PrepareTarget(TModelSplitDrawer::TWorker& w, GLint aWidth, GLint aHeight, uint64_t aFrame);
// Frees every target of the helper and leaves it with no current context.
void ReleaseTargets(TModelSplitDrawer::TWorker& w);

}  // namespace

void TModelSplitDrawer::ContextEnding(void* aData, TEglContext aContext) {
  auto* self = static_cast<TModelSplitDrawer*>(aData);
  // Helpers' own contexts end here too, from their threads: only the owner's matters.
  if (aContext == nullptr) return;
  if (aContext == self->FOwner.load()) self->Stop();
  TEglContext failed = aContext;
  self->FFailedOwner.compare_exchange_strong(failed, nullptr);
}

void TModelSplitDrawer::AwaitMerge() {
  if (FMerged == nullptr) return;
  // Only the owner can wait on its fence; elsewhere the driver keeps the textures alive while it reads them.
  if (EglCurrentContext() == FOwner.load()) {
    auto fence = static_cast<GLsync>(FMerged);
    Procs().ClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
    Procs().DeleteSync(fence);
  }
  FMerged = nullptr;
}

void TModelSplitDrawer::Stop() {
  AwaitMerge();
  if (FWorkers.empty() && FListener < 0) return;
  {
    std::lock_guard<std::mutex> guard(FLock);
    FStopping = true;
  }
  FWake.notify_all();
  for (auto& w : FWorkers)
    if (w->Thread.joinable()) w->Thread.join();
  FWorkers.clear();
  // Where the owner is not current they go with its share group.
  if (EglCurrentContext() == FOwner.load())
    for (const auto& [key, program] : FPrograms)
      if (program != 0) Procs().DeleteProgram(program);
  FPrograms.clear();
  if (FListener >= 0) EglRemoveContextListener(FListener);
  FListener = -1;
  FOwner.store(nullptr);
  std::lock_guard<std::mutex> guard(FLock);
  FStopping = false;
}

bool TModelSplitDrawer::Start(int32_t aCount) {
  const TEglContext owner = EglCurrentContext();
  const TEglDisplay display = EglDisplayOf(owner);
  if (owner == nullptr || display == nullptr) return false;
  TEglConfigRequest request;
  request.AlphaBits = 8;
  request.DepthBits = 24;
  request.StencilBits = 8;
  request.Pbuffer = true;
  const TEglConfig config = EglChooseConfig(display, request);
  if (config == nullptr) return false;
  FOwner.store(owner);
  FListener = EglAddContextListener(&ContextEnding, this);
  for (int32_t i = 0; i < aCount; ++i) {
    auto w = std::make_unique<TWorker>();
    w->Config = config;
    w->Seen = FGeneration;
    TWorker* raw = w.get();
    FWorkers.push_back(std::move(w));
    raw->Thread = std::thread([this, raw, display, owner] {
      raw->Context = EglCreateContext(display, raw->Config, owner);
      {
        std::lock_guard<std::mutex> guard(FLock);
        raw->Ok = raw->Context != nullptr;
        raw->Ready = true;
      }
      FDone.notify_all();
      WorkerLoop(*raw);
      ReleaseTargets(*raw);
      EglDestroyContext(raw->Context);
    });
  }
  std::unique_lock<std::mutex> lock(FLock);
  FDone.wait(lock,
             [this] { return std::all_of(FWorkers.begin(), FWorkers.end(), [](const auto& w) { return w->Ready; }); });
  return std::all_of(FWorkers.begin(), FWorkers.end(), [](const auto& w) { return w->Ok; });
}

void TModelSplitDrawer::WorkerLoop(TWorker& w) {
  const TSplitProcs& p = Procs();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(FLock);
      FWake.wait(lock, [&] { return FStopping || FGeneration != w.Seen; });
      if (FStopping) break;
      w.Seen = FGeneration;
    }
    bool ok = w.Ok && PrepareTarget(w, FFrame->Width, FFrame->Height, w.Seen);
    if (ok && w.From < w.To) {
      // A clean target: depth 1 and no marks anywhere.
      glDisable(GL_SCISSOR_TEST);
      glDepthMask(GL_TRUE);
      glStencilMask(0xff);
      glClearDepth(1);
      glClearStencil(0);
      glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      FFrame->Apply();
      uint32_t applied = UINT32_MAX;
      for (size_t r = w.From; r < w.To; ++r) {
        const TModelBufferRun& run = *FRuns[r];
        if (FRunMaterial[r] != applied) {
          applied = FRunMaterial[r];
          FMaterials[applied].Apply();
        }
        DrawModelBufferRun(run);
      }
      // The touched rectangle into the textures: colour as it is, depth and mark as GL_UNSIGNED_INT_24_8
      // words, which the merge reads exactly (sampling the depth texture itself loses low bits).
      const TTouchedArea& r = FFrame->Area;
      glDisable(GL_SCISSOR_TEST);
      glDisable(GL_STENCIL_TEST);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      p.BindFramebuffer(GL_DRAW_FRAMEBUFFER, w.Framebuffer);
      p.BlitFramebuffer(r.X, r.Y, r.X + r.W, r.Y + r.H, r.X, r.Y, r.X + r.W, r.Y + r.H, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
      p.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      p.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
      p.BindBuffer(GL_PIXEL_PACK_BUFFER, w.Target->Pack);
      glPixelStorei(GL_PACK_ALIGNMENT, 4);
      glReadPixels(r.X, r.Y, r.W, r.H, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
      p.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
      p.BindBuffer(GL_PIXEL_UNPACK_BUFFER, w.Target->Pack);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glBindTexture(GL_TEXTURE_2D, w.Target->DepthStencil);
      glTexSubImage2D(GL_TEXTURE_2D, 0, r.X, r.Y, r.W, r.H, GL_RED_INTEGER, GL_UNSIGNED_INT, nullptr);
      p.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
      glFinish();
      ok = glGetError() == GL_NO_ERROR;
    }
    {
      std::lock_guard<std::mutex> guard(FLock);
      w.Ok = ok;
      --FPending;
    }
    FDone.notify_all();
  }
}

namespace {

void FreeTarget(TSplitTarget& t) {
  if (t.Surface == nullptr) return;
  const GLuint textures[2] = {t.Color, t.DepthStencil};
  glDeleteTextures(2, textures);
  Procs().DeleteBuffers(1, &t.Pack);
  EglDestroySurface(t.Surface);
  t = TSplitTarget{};
}

void ReleaseTargets(TModelSplitDrawer::TWorker& w) {
  // Objects are deleted where a context is current: on any target of the helper.
  for (TSplitTarget& t : w.Targets)
    if (t.Surface != nullptr && EglMakeCurrent(t.Surface, w.Context)) {
      if (w.Framebuffer != 0) Procs().DeleteFramebuffers(1, &w.Framebuffer);
      w.Framebuffer = 0;
      for (TSplitTarget& u : w.Targets) FreeTarget(u);
      break;
    }
  EglReleaseCurrent();
  w.Target = nullptr;
}

bool PrepareTarget(TModelSplitDrawer::TWorker& w, GLint aWidth, GLint aHeight, uint64_t aFrame) {
  const TSplitProcs& p = Procs();
  TSplitTarget* t = nullptr;
  for (TSplitTarget& u : w.Targets)
    if (u.Surface != nullptr && u.Width == aWidth && u.Height == aHeight) t = &u;
  if (t != nullptr) {
    t->Used = aFrame;
    if (t == w.Target) return true;
    w.Target = t;
    if (!EglMakeCurrent(t->Surface, w.Context)) return false;
    p.BindFramebuffer(GL_DRAW_FRAMEBUFFER, w.Framebuffer);
    p.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->Color, 0);
    p.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
  }
  // A new size takes the place of the one used longest ago.
  t = w.Targets[0].Used <= w.Targets[1].Used ? &w.Targets[0] : &w.Targets[1];
  if (t->Surface != nullptr && w.Target != nullptr) EglMakeCurrent(w.Target->Surface, w.Context);
  FreeTarget(*t);
  w.Target = t;
  t->Used = aFrame;
  t->Surface = EglCreatePbufferSurface(EglDisplayOf(w.Context), w.Config, aWidth, aHeight);
  if (t->Surface == nullptr || !EglMakeCurrent(t->Surface, w.Context)) return false;
  t->Width = aWidth;
  t->Height = aHeight;
  if (w.Framebuffer == 0) p.GenFramebuffers(1, &w.Framebuffer);
  p.GenBuffers(1, &t->Pack);
  glGenTextures(1, &t->Color);
  glGenTextures(1, &t->DepthStencil);
  const GLuint textures[2] = {t->Color, t->DepthStencil};
  const GLenum formats[2] = {GL_RGBA8, GL_R32UI};
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_2D, textures[i]);
    p.TexStorage2D(GL_TEXTURE_2D, 1, formats[i], aWidth, aHeight);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  p.BindFramebuffer(GL_DRAW_FRAMEBUFFER, w.Framebuffer);
  p.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->Color, 0);
  const bool complete = p.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  p.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  p.BindBuffer(GL_PIXEL_PACK_BUFFER, t->Pack);
  p.BufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(aWidth) * aHeight * 4, nullptr, GL_STREAM_COPY);
  p.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  GLint depth = 0, stencil = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  return complete && depth == 24 && stencil >= 1 && glGetError() == GL_NO_ERROR;
}

}  // namespace

bool TModelSplitDrawer::Accepts(const TModelBuffers& aEntry, size_t aFrom, size_t aTo) const {
  if (!Enabled || aFrom >= aTo) return false;
  size_t faces = 0;
  for (size_t r = aFrom; r < aTo; ++r) faces += aEntry.Runs[r].FaceCount;
  if (faces < FromFaces || WantedWorkers() < 2) return false;
  if (!Procs().Complete || !IsLlvmpipe()) return false;
  if (EglCurrentSurface() == nullptr || Integer(GL_DRAW_FRAMEBUFFER_BINDING) != 0) return false;
  if (Integer(GL_DEPTH_BITS) != 24 || Integer(GL_CURRENT_PROGRAM) != 0) return false;
  if (glIsEnabled(GL_DEPTH_TEST) != GL_TRUE) return false;
  GLboolean depthWrites = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  const GLint func = Integer(GL_DEPTH_FUNC);
  if (depthWrites != GL_TRUE || (func != GL_LESS && func != GL_LEQUAL)) return false;
  GLint polygonMode[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  if (polygonMode[0] != GL_FILL || polygonMode[1] != GL_FILL) return false;
  for (GLenum cap : kRefusedCaps)
    if (glIsEnabled(cap) == GL_TRUE) return false;
  return true;
}

bool TModelSplitDrawer::Draw(const TModelBuffers& aEntry, size_t aFrom, size_t aTo, int32_t& aCurrent,
                             const std::function<void(int32_t)>& aSelect) {
  if (!Accepts(aEntry, aFrom, aTo)) return false;
  const TEglContext current = EglCurrentContext();
  if (current == FFailedOwner.load()) return false;
  if (FOwner.load() != current || static_cast<int32_t>(FWorkers.size()) != WantedWorkers()) {
    Stop();
    if (!Start(WantedWorkers())) {
      Stop();
      FFailedOwner.store(current);
      return false;
    }
  }
  auto frame = std::make_unique<TFrameState>();
  if (!EglQuerySurfaceSize(EglCurrentSurface(), frame->Width, frame->Height) ||
      static_cast<int64_t>(frame->Width) * frame->Height > MaxPixels || !frame->Capture())
    return false;
  // A viewport past the surface's size as EGL gives it means a resize EGL has not caught up with.
  const GLint* v = frame->Viewport;
  if (frame->Area.W == 0 || frame->Area.H == 0 || v[0] + v[2] > frame->Width || v[1] + v[3] > frame->Height)
    return false;

  const int32_t before = aCurrent;
  // The current context selects as the one-context loop would; each selection's result is kept for the
  // helpers.
  FMaterials.clear();
  FRuns.clear();
  FRunMaterial.clear();
  FMaterials.emplace_back().Capture();
  for (size_t r = aFrom; r < aTo; ++r) {
    const TModelBufferRun& run = aEntry.Runs[r];
    if (run.MatID != aCurrent) {
      aSelect(run.MatID);
      aCurrent = run.MatID;
      FMaterials.emplace_back().Capture();
    }
    FRuns.push_back(&run);
    FRunMaterial.push_back(static_cast<uint32_t>(FMaterials.size() - 1));
  }

  // Contiguous shares of about equal faces, in order.
  size_t total = 0;
  for (const TModelBufferRun* run : FRuns) total += run->FaceCount;
  const size_t n = FWorkers.size();
  size_t layers = 0;
  {
    size_t r = 0, done = 0;
    for (size_t k = 0; k < n; ++k) {
      const size_t goal = total * (k + 1) / n;
      const size_t from = r;
      while (r < FRuns.size() && (done < goal || k + 1 == n)) done += FRuns[r++]->FaceCount;
      FWorkers[k]->From = from;
      FWorkers[k]->To = r;
      if (from < r) ++layers;
    }
  }
  const bool less = frame->DepthFunc == GL_LESS;
  // The current context draws its merges later, on its rasteriser's threads: the last one must have read
  // the helpers' textures before they draw into them again.
  AwaitMerge();
  FFrame = std::move(frame);
  {
    std::lock_guard<std::mutex> guard(FLock);
    ++FGeneration;
    FPending = n;
  }
  FWake.notify_all();
  bool ok = false;
  {
    std::unique_lock<std::mutex> lock(FLock);
    FDone.wait(lock, [this] { return FPending == 0; });
    ok = std::all_of(FWorkers.begin(), FWorkers.end(), [](const auto& w) { return w->Ok; });
  }
  if (ok) ok = Composite(layers, less);
  if (ok) {
    ++FPasses;
    return true;
  }

  // A helper failed: this owner draws alone from now on, starting with this pass, from the material it
  // had before.
  Stop();
  FFailedOwner.store(current);
  if (aCurrent != before) {
    aSelect(before);
    aCurrent = before;
  }
  return false;
}

uint32_t TModelSplitDrawer::Program(size_t aLayers, bool aLess) {
  const auto key = std::make_pair(aLayers, aLess);
  if (auto it = FPrograms.find(key); it != FPrograms.end()) return it->second;
  const TSplitProcs& p = Procs();
  const std::string vertex = "#version 130\nvoid main() { gl_Position = gl_Vertex; }\n";
  // The nearest mark wins; on equal depths the later share (GL_LEQUAL) or the earlier (GL_LESS).
  std::string fragment = "#version 130\nuniform sampler2D colour[" + std::to_string(aLayers) +
                         "];\nuniform usampler2D depth[" + std::to_string(aLayers) +
                         "];\nvoid main() {\n  ivec2 at = ivec2(gl_FragCoord.xy);\n  uint best = 0x1000000u;\n"
                         "  vec4 c = vec4(0.0);\n";
  for (size_t k = 0; k < aLayers; ++k) {
    const std::string i = std::to_string(k);
    fragment += "  { uint v = texelFetch(depth[" + i + "], at, 0).r;\n    if ((v & 0xffu) != 0u && (v >> 8) " +
                (aLess ? "<" : "<=") + " best) { best = v >> 8; c = texelFetch(colour[" + i + "], at, 0); } }\n";
  }
  fragment += "  if (best > 0xffffffu) discard;\n  gl_FragColor = c;\n  gl_FragDepth = float(best) / 16777215.0;\n}\n";
  auto compile = [&p](GLenum aType, const std::string& aText) {
    const GLuint s = p.CreateShader(aType);
    const char* text = aText.c_str();
    p.ShaderSource(s, 1, &text, nullptr);
    p.CompileShader(s);
    GLint ok = 0;
    p.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return s;
    p.DeleteShader(s);
    return 0u;
  };
  const GLuint vs = compile(GL_VERTEX_SHADER, vertex), fs = compile(GL_FRAGMENT_SHADER, fragment);
  GLuint program = 0;
  if (vs != 0 && fs != 0) {
    program = p.CreateProgram();
    p.AttachShader(program, vs);
    p.AttachShader(program, fs);
    p.LinkProgram(program);
    GLint ok = 0;
    p.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
      p.DeleteProgram(program);
      program = 0;
    } else {
      p.UseProgram(program);
      for (size_t k = 0; k < aLayers; ++k) {
        const std::string i = std::to_string(k);
        p.Uniform1i(p.GetUniformLocation(program, ("colour[" + i + "]").c_str()), static_cast<GLint>(2 * k));
        p.Uniform1i(p.GetUniformLocation(program, ("depth[" + i + "]").c_str()), static_cast<GLint>(2 * k + 1));
      }
      p.UseProgram(0);
    }
  }
  if (vs != 0) p.DeleteShader(vs);
  if (fs != 0) p.DeleteShader(fs);
  FPrograms[key] = program;
  return program;
}

bool TModelSplitDrawer::Composite(size_t aLayers, bool aLess) {
  if (aLayers == 0) return true;
  const TSplitProcs& p = Procs();
  const GLuint program = Program(aLayers, aLess);
  if (program == 0) return false;
  const GLint active = Integer(GL_ACTIVE_TEXTURE);
  std::vector<GLint> bound(2 * aLayers);
  for (size_t u = 0; u < bound.size(); ++u) {
    p.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    bound[u] = Integer(GL_TEXTURE_BINDING_2D);
  }
  size_t layer = 0;
  for (const auto& w : FWorkers) {
    if (w->From >= w->To) continue;
    p.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + 2 * layer));
    glBindTexture(GL_TEXTURE_2D, w->Target->Color);
    p.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + 2 * layer + 1));
    glBindTexture(GL_TEXTURE_2D, w->Target->DepthStencil);
    ++layer;
  }
  // The rectangle covers the viewport; the program sets colour and depth, so only what acts after it
  // (alpha test, clip planes, culling) is turned off meanwhile.
  const bool alphaTest = glIsEnabled(GL_ALPHA_TEST) == GL_TRUE, cull = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
  const bool smooth = glIsEnabled(GL_POLYGON_SMOOTH) == GL_TRUE;
  bool clip[kClipPlanes];
  for (int i = 0; i < kClipPlanes; ++i) {
    clip[i] = glIsEnabled(static_cast<GLenum>(GL_CLIP_PLANE0 + i)) == GL_TRUE;
    glDisable(static_cast<GLenum>(GL_CLIP_PLANE0 + i));
  }
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_POLYGON_SMOOTH);
  p.UseProgram(program);
  glRectf(-1, -1, 1, 1);
  p.UseProgram(0);
  SetCap(GL_ALPHA_TEST, alphaTest);
  SetCap(GL_CULL_FACE, cull);
  SetCap(GL_POLYGON_SMOOTH, smooth);
  for (int i = 0; i < kClipPlanes; ++i) SetCap(static_cast<GLenum>(GL_CLIP_PLANE0 + i), clip[i]);
  for (size_t u = 0; u < bound.size(); ++u) {
    p.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound[u]));
  }
  p.ActiveTexture(static_cast<GLenum>(active));
  FMerged = p.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();
  return FMerged != nullptr;
}
