#pragma once
// The render-context service: makes a window's GL context (an EGL window surface with a context on it),
// gives every new context the same initial state, and keeps the global GL switches (clearing,
// blending, depth, shading, point and line size, smoothing, polygon mode, colour mask, hints) so that
// ReCallAll can give another context (the off-screen buffer's) the same state.
//
// Property writes act on whichever context is current. Properties are methods: the getter carries the
// property's name, the setter Set<Name>. Getters marked "GL" ask the current context.
#include <cstdint>
#include <string>

#include "platform/Graphics.h"
#include "scene/OpglTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TOpglManager;
extern TOpglManager* OpglManager;

class TOpglManager : public TService<TOpglManager, &OpglManager> {
  RV_SERVICE(TOpglManager, OpglManager)

 public:
  static constexpr const char* UnitName = "OpglManage";
  static constexpr const char* IniSection = "TOpglManager";

  // A double-buffered RGBA context with 24 depth bits on the native window (an X11 window id on the
  // display set with EglSetNativeWindowDisplay), made current with swap interval 0, given the initial
  // state and cleared. False for handle 0 (the record untouched) and for any failure (the record then
  // holds the handle and whatever was made before the failure).
  bool CreateRenderContext(uintptr_t handle, TGLRenderCanvas& RenderCanvas);
  // Makes a new context in place of the record's one, in the same share group (GLKeeper's), current on
  // the same surface, with the old one's state, and destroys the old one: the rasteriser keeps work it
  // binned (and the textures and buffers that work refers to, deleted or not) per context until the
  // context ends. The old context must be current. False, with the old context current and the
  // record untouched, when the new one cannot be made.
  bool RenewRenderContext(TGLRenderCanvas& RenderCanvas);
  // Tests: while set, RenewRenderContext fails as if the driver refused the new context.
  bool RefuseNewContexts = false;
  // Releases the current context and destroys what the record holds; keeps GLHandle.
  void DeleteRenderContext(TGLRenderCanvas& RenderCanvas);
  void StoreCanvase(TGLRenderCanvas& RenderCanvas) { DeleteRenderContext(RenderCanvas); }
  bool RestoreCanvas(TGLRenderCanvas& RenderCanvas) { return CreateRenderContext(RenderCanvas.GLHandle, RenderCanvas); }
  // No logical palettes exist on this platform: nothing is realised and 0 entries are mapped.
  uint32_t MappingPalleteToSystem(uintptr_t /*hDc*/, uintptr_t /*hPalette*/) { return 0; }
  void UpdatePallete(uintptr_t /*hDc*/, uintptr_t /*hPalette*/) {}

  // Bytes 0..3 of the colour / 255 (the top byte read as unsigned).
  void ColorToRGBA(TColor color, double& R, double& G, double& B, double& A) const;

  // One clear of colour, depth, stencil and accumulation buffers.
  void ClearAllCanvas();
  void ClearAllCanvas(TColor aBackgroundColor);
  void ClearCanvas(TGLBuffer buffer);
  void ClearCanvas(uint32_t mask);
  void ClearCanvases(TGLBuffers buffers);
  // Stores the factors, enables blending and sets them; the Blend field stays as it was.
  void BlendAlpha(uint32_t src, uint32_t dst);
  // GL: the back-face polygon mode.
  uint16_t GetPolygonMode() const;
  // Stores the mode; GL_POINT and GL_LINE go to both faces, GL_FILL to the back then the front face;
  // any other value is only stored.
  void SetPolygonMode(uint16_t aMode);
  // Gives the current context the initial state and then every remembered setting.
  void ReCallAll();

  // ---- overlays (OpglManageAxis.cpp) ----
  // DrawWorldAxis(AxisLength, "+X", "+Y", "+Z").
  void DrawWorldAxis();
  // Stippled width-2 axes from the origin to AxL in red, green and blue emission, the three translucent
  // corner planes of side AxL / 5 when ShowPlaneXZ is on, and the labels (UTF-8) in 3D at the axes'
  // ends, scaled AxL / 20. Restores the GL state it changes, except: texture unit 0 ends on and active,
  // unit 1 off, and the material is the self-lit one with a black front emission.
  void DrawWorldAxis(float AxL, const std::string& sAxisX, const std::string& sAxisY, const std::string& sAxisZ);
  // Three width-1 lines through point, 2 x AxL long, parallel to X (red), Y (green) and Z (blue).
  // Restores what it changes, except: both texture units end on, and the front material ends black in
  // every colour with shininess 120.
  void DrawCrossMark(const T3dPoint& point, float AxL);

  bool RenderContextActivated() const { return true; }
  TColor BackColor() const { return FBackColor; }
  void SetBackColor(TColor aValue);
  TGLRGBAs MaskColorChanels() const { return FMaskColorChanels; }
  void SetMaskColorChanels(TGLRGBAs aValue);
  TRenderQuality RenderQuality() const { return FRenderQuality; }
  void SetRenderQuality(TRenderQuality aValue);
  bool Blend() const;  // GL
  void SetBlend(bool aValue);
  uint32_t BlendSrc() const { return FSrcAlpha; }
  void SetBlendSrc(uint32_t aValue) { FSrcAlpha = aValue; }
  uint32_t BlendDst() const { return FDstAlpha; }
  void SetBlendDst(uint32_t aValue) { FDstAlpha = aValue; }
  bool DepthEnabled() const;  // GL
  void SetDepthEnabled(bool aValue);
  bool DepthWritable() const;  // GL
  void SetDepthWritable(bool aValue);
  bool AntiAliasing() const { return FAntiAliasing; }
  void SetAntiAliasing(bool aValue);
  bool SmoothShade() const { return FSmoothShade; }
  void SetSmoothShade(bool aValue);
  int32_t PointSize() const;  // GL
  void SetPointSize(int32_t aValue);
  int32_t LineWidth() const;  // GL
  void SetLineWidth(int32_t aValue);
  bool SmoothPoint() const;  // GL
  void SetSmoothPoint(bool aValue);
  bool SmoothLine() const;  // GL
  void SetSmoothLine(bool aValue);
  bool SmoothPolygon() const;  // GL
  void SetSmoothPolygon(bool aValue);
  float AxisLength() const { return FAxisLength; }
  void SetAxisLength(float aValue) { FAxisLength = aValue; }
  bool ShowPlaneXZ() const { return FShowPlaneXZ; }
  void SetShowPlaneXZ(bool aValue) { FShowPlaneXZ = aValue; }

 private:
  TOpglManager() = default;
  ~TOpglManager() = default;

  void LoadIniSettings();
  void SaveIniSettings();
  void InitialGLStates();

  TGLRGBAs FMaskColorChanels{glR, glG, glB, glA};
  TColor FBackColor = 0;
  uint32_t FSrcAlpha = 0;
  uint32_t FDstAlpha = 0;
  float FAxisLength = 20;
  bool FShowPlaneXZ = true;
  bool FDepthWritable = false;
  bool FSmoothShade = true;
  bool FBlend = false;
  uint16_t FPolygonMode = 0;
  int32_t FLineWidth = 0;
  bool FSmoothPoint = false;
  bool FSmoothLine = false;
  bool FSmoothPolygon = false;
  bool FAntiAliasing = false;
  TRenderQuality FRenderQuality = rqQuick;
};

// Module start-up and shutdown (registered in SceneModules.cpp).
void OpglManageStartup();
void OpglManageShutdown();
