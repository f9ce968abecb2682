/*
 * Creates, renews and destroys a window's EGL contexts and drives the fixed-function GL state of
 * whichever context is current. CreateRenderContext fills a canvas record with a surface, a keeper
 * context and a drawing context, then sets the initial state and clears; RenewRenderContext swaps
 * only the drawing context, and DeleteRenderContext empties the record. Setters such as SetBlend
 * and SetLineWidth keep their value in a field as well as sending it to GL, and ReCallAll replays
 * those fields onto another context. The fields do not say which context received them, so the
 * right one must be current before a call.
 */
#include "scene/OpglManage.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

#include "platform/EglContext.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "scene/OpglContextState.h"
#include "utility/WinFileManage.h"

TOpglManager* OpglManager = nullptr;

void TOpglManager::LoadIniSettings() {
  const std::unique_ptr<TIniFile> ini = ReadProgramSettings();
  // Without settings the axis length keeps its initial 20, the same value ReadFloat falls back on
  // when the key is absent.
  if (!ini) return;
  FAxisLength = static_cast<float>(ini->ReadFloat(IniSection, "FAxisLength", 20));
}

void TOpglManager::SaveIniSettings() {
  // A program folder that cannot be written loses the setting, as the profile functions did, rather
  // than ending the shutdown with an error.
  try {
    TIniFile ini(ProgramSettingsFileName());
    // The axis length is the one setting that is stored. Only EInOutError is swallowed; another
    // exception still reaches the caller.
    ini.WriteFloat(IniSection, "FAxisLength", FAxisLength);
    ini.UpdateFile();
  } catch (const EInOutError&) {
  }
}

bool TOpglManager::CreateRenderContext(uintptr_t handle, TGLRenderCanvas& RenderCanvas) {
  // Tested before the delete below, so a zero handle cannot cost the record a working context.
  if (handle == 0) return false;
  // Early returns below do not clean up. What they leave in the record is destroyed here on the
  // next attempt, or by a direct DeleteRenderContext.
  DeleteRenderContext(RenderCanvas);
  RenderCanvas.GLHandle = handle;
  try {
    TEglDisplay display = EglOpenDisplay(TEglPlatform::epX11, EglNativeWindowDisplay());
    if (display == nullptr) return false;
    TEglConfigRequest request;
    request.DepthBits = 24;
    request.StencilBits = 0;
    request.Window = true;
    request.Pbuffer = false;
    TEglConfig config = nullptr;
    // The surface and both contexts share one config, because EGL makes a context current only on
    // a compatible surface.
    RenderCanvas.GLDC = EglCreateWindowSurface(display, handle, request, config);
    if (RenderCanvas.GLDC == nullptr) return false;
    // The keeper comes first so that the share group is its own and outlives every GLRC.
    RenderCanvas.GLKeeper = EglCreateContext(display, config);
    if (RenderCanvas.GLKeeper == nullptr) return false;
    RenderCanvas.GLRC = EglCreateContext(display, config, RenderCanvas.GLKeeper);
    if (RenderCanvas.GLRC == nullptr) return false;
    if (!EglMakeCurrent(RenderCanvas.GLDC, RenderCanvas.GLRC)) return false;
    // The program's timers must never block on the display.
    EglSwapInterval(0);
    // Needs the context made current above: these are plain GL calls and act on nothing else.
    InitialGLStates();
    ClearAllCanvas();
    return true;
  } catch (...) {
    return false;
  }
}

bool TOpglManager::RenewRenderContext(TGLRenderCanvas& RenderCanvas) {
  const TEglContext old = RenderCanvas.GLRC;
  // Capture reads the current context, so another one being current would copy the wrong state
  // into the new context.
  if (old == nullptr || RenderCanvas.GLKeeper == nullptr || EglCurrentContext() != old) return false;
  TGLContextState state;
  // Captured while the old context is still current and applied only once the new one is; both
  // steps depend on that order.
  state.Capture();
  TEglContext renewed =
      RefuseNewContexts ? nullptr : EglCreateContext(EglDisplayOf(old), EglConfigOf(old), RenderCanvas.GLKeeper);
  if (renewed == nullptr || !EglMakeCurrent(RenderCanvas.GLDC, renewed)) {
    EglDestroyContext(renewed);
    // A failed switch may have left no usable context, so the old one is made current again before
    // returning.
    EglMakeCurrent(RenderCanvas.GLDC, old);
    // Static, so the message appears once per run however often renewal fails.
    static bool said = false;
    if (!said) std::fprintf(stderr, "The view keeps its render context: a new one could not be made.\n");
    said = true;
    return false;
  }
  state.Apply();
  RenderCanvas.GLRC = renewed;
  // Destroyed last, when it is no longer current and the record already names its successor. The
  // keeper holds the share group together meanwhile.
  EglDestroyContext(old);
  return true;
}

void TOpglManager::DeleteRenderContext(TGLRenderCanvas& RenderCanvas) {
  // EGL defers destroying a context or surface that is still current, so it is released first.
  // Each field is tested separately because a failed creation can leave, for example, a surface
  // without contexts.
  if (RenderCanvas.GLDC != nullptr) EglReleaseCurrent();
  if (RenderCanvas.GLRC != nullptr) EglDestroyContext(RenderCanvas.GLRC);
  if (RenderCanvas.GLKeeper != nullptr) EglDestroyContext(RenderCanvas.GLKeeper);
  if (RenderCanvas.GLDC != nullptr) EglDestroySurface(RenderCanvas.GLDC);
  // Cleared so that a second call finds nothing to destroy.
  RenderCanvas.GLDC = nullptr;
  RenderCanvas.GLRC = nullptr;
  RenderCanvas.GLKeeper = nullptr;
  RenderCanvas.GLPalette = 0;
}

void TOpglManager::ColorToRGBA(TColor color, double& R, double& G, double& B, double& A) const {
  // The unsigned cast makes the shift by 24 bring in zeros, so a top byte of 0xFF gives 1.0 and
  // not a negative alpha. For example, 0x000080FF gives R 1.0, G 128/255 or about 0.502, B 0 and A
  // 0.
  const uint32_t v = static_cast<uint32_t>(color);
  R = (v & 0xFF) / 255.0;
  G = ((v >> 8) & 0xFF) / 255.0;
  B = ((v >> 16) & 0xFF) / 255.0;
  A = (v >> 24) / 255.0;
}

void TOpglManager::InitialGLStates() {
  double r, g, b, a;
  ColorToRGBA(FBackColor, r, g, b, a);
  glClearColor(static_cast<GLfloat>(r), static_cast<GLfloat>(g), static_cast<GLfloat>(b), 1.0f);
  glClearDepth(1.0);
  glClearIndex(1.0f);
  glClearAccum(static_cast<GLfloat>(r), static_cast<GLfloat>(g), static_cast<GLfloat>(b), 0.5f);
  glClearStencil(5);
  glShadeModel(FSmoothShade ? GL_SMOOTH : GL_FLAT);
  glEnable(GL_DEPTH_TEST);
  // Fragments at equal depth pass, so of two coplanar shapes the one drawn later shows.
  glDepthFunc(GL_LEQUAL);
  // An off-screen framebuffer object has no back buffer: its colour attachment stays the target.
  GLint framebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  if (framebuffer == 0) glDrawBuffer(GL_BACK);
  SetRenderQuality(rqQuality);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 120);
  FSrcAlpha = GL_SRC_ALPHA;
  FDstAlpha = GL_ONE_MINUS_SRC_ALPHA;
  // Sets the factors only; blending itself is switched by SetBlend or BlendAlpha.
  glBlendFunc(FSrcAlpha, FDstAlpha);
  glEnable(GL_ALPHA_TEST);
  // Every fragment passes the alpha test until other code chooses a stricter function.
  glAlphaFunc(GL_ALWAYS, 1.0f);
  FDepthWritable = true;
  glDepthMask(GL_TRUE);
}

void TOpglManager::ClearAllCanvas() {
  ClearCanvases(TGLBuffers{bColorBuffer, bDepthBuffer, bStencilBuffer, bAccumBuffer});
}

void TOpglManager::ClearAllCanvas(TColor aBackgroundColor) {
  SetBackColor(aBackgroundColor);
  ClearAllCanvas();
}

void TOpglManager::ClearCanvas(TGLBuffer buffer) { glClear(GLBufferBits[buffer]); }

void TOpglManager::ClearCanvas(uint32_t mask) { glClear(mask); }

void TOpglManager::ClearCanvases(TGLBuffers buffers) {
  uint32_t mask = 0;
  for (TGLBuffer b : {bColorBuffer, bDepthBuffer, bStencilBuffer, bAccumBuffer})
    if (buffers.Contains(b)) mask |= GLBufferBits[b];
  // The bits are combined so that one glClear does the work. glClear obeys the write masks: with
  // depth writing off, the depth buffer keeps its contents.
  glClear(mask);
}

// Since FBlend is not updated, a later ReCallAll returns to the blending switch last given to
// SetBlend.
void TOpglManager::BlendAlpha(uint32_t src, uint32_t dst) {
  FSrcAlpha = src;
  FDstAlpha = dst;
  glEnable(GL_BLEND);
  glBlendFunc(src, dst);
}

uint16_t TOpglManager::GetPolygonMode() const {
  // GL writes two values for this query, front then back, so the array needs both places.
  GLint modes[2] = {0, 0};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  return static_cast<uint16_t>(modes[1]);
}

void TOpglManager::SetPolygonMode(uint16_t aMode) {
  FPolygonMode = aMode;
  switch (aMode) {
    case GL_POINT:
    case GL_LINE: glPolygonMode(GL_FRONT_AND_BACK, aMode); break;
    case GL_FILL:
      glPolygonMode(GL_BACK, GL_FILL);
      glPolygonMode(GL_FRONT, GL_FILL);
      break;
    // FPolygonMode starts at 0 and lands here, so until a mode has been set ReCallAll leaves the
    // context's own mode alone.
    default: break;
  }
}

// Clears the current target as a side effect, through SetMaskColorChanels, so it belongs before
// drawing. The background colour is set earlier so that this clear uses it.
void TOpglManager::ReCallAll() {
  InitialGLStates();
  SetBackColor(FBackColor);
  SetBlend(FBlend);
  SetDepthWritable(FDepthWritable);
  SetSmoothShade(FSmoothShade);
  SetPointSize(PointSize());
  SetLineWidth(FLineWidth);
  SetSmoothPoint(FSmoothPoint);
  SetSmoothLine(FSmoothLine);
  SetSmoothPolygon(FSmoothPolygon);
  SetPolygonMode(FPolygonMode);
  SetMaskColorChanels(FMaskColorChanels);
  SetAntiAliasing(FAntiAliasing);
}

void TOpglManager::SetBackColor(TColor aValue) {
  FBackColor = aValue;
  double r, g, b, a;
  ColorToRGBA(aValue, r, g, b, a);
  // Changes only the clear colour; the picture changes at the next clear.
  glClearColor(static_cast<GLfloat>(r), static_cast<GLfloat>(g), static_cast<GLfloat>(b), 0.5f);
}

void TOpglManager::SetMaskColorChanels(TGLRGBAs aValue) {
  // Cleared with the old mask, so the new one never leaves stale channels behind.
  ClearAllCanvas();
  FMaskColorChanels = aValue;
  // A channel missing from the set is no longer written by drawing or by clears.
  glColorMask(aValue.Contains(glR), aValue.Contains(glG), aValue.Contains(glB), aValue.Contains(glA));
}

void TOpglManager::SetRenderQuality(TRenderQuality aValue) {
  FRenderQuality = aValue;
  // Quick asks for the fastest method, quality for the nicest, and any other value leaves the
  // choice to the driver.
  const GLenum hint = aValue == rqQuick ? GL_FASTEST : aValue == rqQuality ? GL_NICEST : GL_DONT_CARE;
  for (GLenum target :
       {GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT, GL_POLYGON_SMOOTH_HINT, GL_FOG_HINT})
    glHint(target, hint);
}

bool TOpglManager::Blend() const { return glIsEnabled(GL_BLEND) == GL_TRUE; }

void TOpglManager::SetBlend(bool aValue) {
  FBlend = aValue;
  if (aValue) {
    // SetBlendSrc and SetBlendDst only store their factors; this is where they reach GL.
    glBlendFunc(FSrcAlpha, FDstAlpha);
    glEnable(GL_BLEND);
  } else {
    glDisable(GL_BLEND);
  }
}

bool TOpglManager::DepthEnabled() const {
  GLboolean v = GL_FALSE;
  glGetBooleanv(GL_DEPTH_TEST, &v);
  return v == GL_TRUE;
}

// Not remembered in a field: ReCallAll turns the depth test on through InitialGLStates.
void TOpglManager::SetDepthEnabled(bool aValue) {
  if (aValue)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
}

bool TOpglManager::DepthWritable() const {
  GLboolean v = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &v);
  return v == GL_TRUE;
}

void TOpglManager::SetDepthWritable(bool aValue) {
  FDepthWritable = aValue;
  glDepthMask(aValue ? GL_TRUE : GL_FALSE);
}

// Works on the same line and polygon switches as SetSmoothLine and SetSmoothPolygon without
// touching their fields, so the latest call decides.
void TOpglManager::SetAntiAliasing(bool aValue) {
  FAntiAliasing = aValue;
  if (aValue) {
    glEnable(GL_POLYGON_SMOOTH);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_DONT_CARE);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
  } else {
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_LINE_SMOOTH);
  }
}

void TOpglManager::SetSmoothShade(bool aValue) {
  FSmoothShade = aValue;
  glShadeModel(aValue ? GL_SMOOTH : GL_FLAT);
}

int32_t TOpglManager::PointSize() const {
  GLint v = 0;
  // An integer query rounds the stored float, so a size of 2.6 reads as 3.
  glGetIntegerv(GL_POINT_SIZE, &v);
  return v;
}

// GL rejects a size of zero or less and would keep the old one, so such values become 1.
void TOpglManager::SetPointSize(int32_t aValue) { glPointSize(aValue > 0 ? static_cast<GLfloat>(aValue) : 1.0f); }

int32_t TOpglManager::LineWidth() const {
  GLint v = 0;
  glGetIntegerv(GL_LINE_WIDTH, &v);
  return v;
}

void TOpglManager::SetLineWidth(int32_t aValue) {
  // The field starts at 0, so a ReCallAll before any width was set yields width 1.
  FLineWidth = aValue > 0 ? aValue : 1;
  glLineWidth(static_cast<GLfloat>(FLineWidth));
}

namespace {

bool CapabilityEnabled(GLenum aCap) { return glIsEnabled(aCap) == GL_TRUE; }

void SwitchCapability(GLenum aCap, bool aOn) {
  if (aOn)
    glEnable(aCap);
  else
    glDisable(aCap);
}

}  // namespace

bool TOpglManager::SmoothPoint() const { return CapabilityEnabled(GL_POINT_SMOOTH); }
void TOpglManager::SetSmoothPoint(bool aValue) {
  FSmoothPoint = aValue;
  SwitchCapability(GL_POINT_SMOOTH, aValue);
}

bool TOpglManager::SmoothLine() const { return CapabilityEnabled(GL_LINE_SMOOTH); }
void TOpglManager::SetSmoothLine(bool aValue) {
  FSmoothLine = aValue;
  SwitchCapability(GL_LINE_SMOOTH, aValue);
}

bool TOpglManager::SmoothPolygon() const { return CapabilityEnabled(GL_POLYGON_SMOOTH); }
void TOpglManager::SetSmoothPolygon(bool aValue) {
  FSmoothPolygon = aValue;
  SwitchCapability(GL_POLYGON_SMOOTH, aValue);
}

void OpglManageStartup() { OpglManager = TOpglManager::Create(); }

void OpglManageShutdown() {
  // The pointer is null if start-up never ran, and then there is nothing to free.
  if (OpglManager != nullptr) OpglManager->Free();
}
