#pragma once
// The view control's logic, free of any toolkit: the control a form places where a 3D scene is shown.
// It holds the form's view settings, raises OnRender at every paint, resize, wheel turn, timer tick and
// change of a view setting, and turns a short mouse click into OnPointClick and a drag into
// OnFrameDrag. It draws nothing itself: all drawing happens in the form's OnRender handler. The
// toolkit's widget forwards its paint, resize, mouse, wheel and timer events here and installs the two
// hooks (repaint request, timer switch).
//
// The same module declares the form's home box (TMinMax3D) and eye line (TViewLine).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Bitmap.h"
#include "platform/EnumSet.h"
#include "platform/Graphics.h"
#include "platform/ShiftState.h"
#include "platform/Types.h"
#include "scene/OpglTypeDefine.h"

// A box by its six extremes; a new box is -50..50 on each axis.
class TMinMax3D {
 public:
  float MinX() const { return FMinX; }
  void SetMinX(float aValue) { FMinX = aValue; }
  float MinY() const { return FMinY; }
  void SetMinY(float aValue) { FMinY = aValue; }
  float MinZ() const { return FMinZ; }
  void SetMinZ(float aValue) { FMinZ = aValue; }
  float MaxX() const { return FMaxX; }
  void SetMaxX(float aValue) { FMaxX = aValue; }
  float MaxY() const { return FMaxY; }
  void SetMaxY(float aValue) { FMaxY = aValue; }
  float MaxZ() const { return FMaxZ; }
  void SetMaxZ(float aValue) { FMaxZ = aValue; }

 private:
  float FMinZ = -50, FMaxX = 50, FMaxY = 50, FMaxZ = 50, FMinY = -50, FMinX = -50;
};

// An eye and the point it looks at; a new line looks from (40, 10, 50) at the origin.
class TViewLine {
 public:
  float EyeX() const { return FEyeX; }
  void SetEyeX(float aValue) { FEyeX = aValue; }
  float EyeY() const { return FEyeY; }
  void SetEyeY(float aValue) { FEyeY = aValue; }
  float EyeZ() const { return FEyeZ; }
  void SetEyeZ(float aValue) { FEyeZ = aValue; }
  float ViewAtX() const { return FViewAtX; }
  void SetViewAtX(float aValue) { FViewAtX = aValue; }
  float ViewAtY() const { return FViewAtY; }
  void SetViewAtY(float aValue) { FViewAtY = aValue; }
  float ViewAtZ() const { return FViewAtZ; }
  void SetViewAtZ(float aValue) { FViewAtZ = aValue; }
  // The points with W = 1; the setters copy X, Y, Z and ignore W.
  T3dPoint EyePoint() const { return Make3dPoint4(FEyeX, FEyeY, FEyeZ, 1); }
  T3dPoint ViewPoint() const { return Make3dPoint4(FViewAtX, FViewAtY, FViewAtZ, 1); }
  void SetEyePoint(const T3dPoint& aEye);
  void SetViewPoint(const T3dPoint& aView);

 private:
  float FViewAtZ = 0, FEyeY = 10, FEyeZ = 50, FViewAtX = 0, FViewAtY = 0, FEyeX = 40;
};

enum TDisplayObject : uint8_t { doInfomation, doWorldAxis, doViewPoint, doLight };
using TDisplayObjects = TEnumSet<TDisplayObject>;

class TGLPaintBox;
using TRenderEvent = std::function<void(TGLPaintBox* Sender)>;
using TNotifyEvent = std::function<void(TGLPaintBox* Sender)>;
using TMousePointClickEvent =
    std::function<void(TGLPaintBox* Sender, TMouseButton Button, TShiftState Shift, TPoint ClickXY)>;
// FrameRect: Left, Top = the press, Right, Bottom = the release; not normalised.
using TMouseFrameDragEvent =
    std::function<void(TGLPaintBox* Sender, TMouseButton Button, TShiftState Shift, TRect FrameRect)>;
using TMouseEvent =
    std::function<void(TGLPaintBox* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseMoveEvent = std::function<void(TGLPaintBox* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseWheelEvent =
    std::function<void(TGLPaintBox* Sender, TShiftState Shift, int32_t WheelDelta, TPoint MousePos)>;
using TGLLightEvent = std::function<void(TGLPaintBox* Sender, TGLLights& aLights)>;

// The next Tag handed to a control when it is loaded.
extern int32_t LoadedViewCount;

class TGLPaintBox {
 public:
  static constexpr const char* ModuleName = "GLPaintBox";
  static constexpr int32_t SelfTimerInterval = 33;  // ms
  static constexpr int32_t MaxPBufferSize = 4096;

  TGLPaintBox();
  ~TGLPaintBox();
  TGLPaintBox(const TGLPaintBox&) = delete;
  TGLPaintBox& operator=(const TGLPaintBox&) = delete;

  // After the form has set the control up: takes the next Tag from LoadedViewCount, then resizes.
  void Loaded();

  // Raises OnRender when assigned.
  void Render();
  // The toolkit's paint: nothing while StopPaint, else Render and OnPaint.
  void Paint();
  void Resize() { Render(); }
  void DoResize() { Resize(); }
  void MouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos);
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  // A release fewer than 5 pixels from the press on both axes is a click, anything else a drag.
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  // Esc (27) sets the default cursor; other keys are ignored and Key is never changed.
  void KeyDown(void* Sender, uint16_t& Key, TShiftState Shift);
  void KeyUp(void* /*Sender*/, uint16_t& /*Key*/, TShiftState /*Shift*/) {}
  // One tick of the self timer: turns the light angle by 2 degrees when AutoRotateLights, then renders.
  void SelfTimerTick();

  // View commands: copy the view's eye and target into EyeView, then render. The form's camera moves
  // the view; the zoom commands change the field of view within 1..120 themselves.
  void DoLeft() { SyncEyeViewAndRender(); }
  void DoRight() { SyncEyeViewAndRender(); }
  void DoUp() { SyncEyeViewAndRender(); }
  void DoDown() { SyncEyeViewAndRender(); }
  void DoForeward() { SyncEyeViewAndRender(); }
  void DoBackward() { SyncEyeViewAndRender(); }
  void DoMoveIn() { SyncEyeViewAndRender(); }
  void DoMoveOut() { SyncEyeViewAndRender(); }
  void DoRotateLeft() { SyncEyeViewAndRender(); }
  void DoRotateRight() { SyncEyeViewAndRender(); }
  void DoRotateUp() { SyncEyeViewAndRender(); }
  void DoRotateDown() { SyncEyeViewAndRender(); }
  void DoHome() { SyncEyeViewAndRender(); }
  void DoZoomIn();
  void DoZoomOut();

  // Where the control sits on the surface the form's context draws to (client pixels, y downward), and
  // that surface's height. The toolkit's widget sets them; its own native window is the surface.
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  int32_t FormClientHeight() const { return FFormClientHeight; }
  void SetFormClientHeight(int32_t aValue) { FFormClientHeight = aValue; }
  // A client point of the control in GL's window coordinates: (X + Left, FormClientHeight - Top - Y).
  // EIntOverflow when a sum overflows.
  TPoint ClientToAbsoluteViewPort(const TPoint& aPoint) const;
  // GL: the window pixel of a scene point under the current matrices, counted from the window's lower
  // left corner, or from the viewport's for the relative form; (0, 0) when GLU cannot project it.
  TPoint World3DToAbsoluteViewPort(const T3dPoint& aPoint) const;
  TPoint World3DToRelativeViewPort(const T3dPoint& aPoint) const;

  // The control's own light list is never given a length, so these copy nothing.
  void UpdateSelfLights() {}
  void UpdateSelfLights(const TGLLights& RefLights);

  // ---- properties ----
  const std::string& Author() const { return FAuthor; }
  void SetAuthor(const std::string& /*aValue*/) {}  // the author text is fixed
  const std::string& UnitFileName() const { return FUnitFileName; }
  TColor ForegroundColor() const { return FForegroundColor; }
  void SetForegroundColor(TColor aValue);
  TColor BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(TColor aValue);
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor aValue);
  // The designer's background picture: a copy is kept; an empty picture is reported in a message box.
  const TBitmap& BackgroundPicture() const { return *FBackgroundPicture; }
  void SetBackgroundPicture(const TBitmap* aValue);
  bool BackgroundPictureVisible() const { return FBackgroundPictureVisible; }
  void SetBackgroundPictureVisible(bool aValue);
  bool BackgroundPictureStretch() const { return FBackgroundPictureStretch; }
  void SetBackgroundPictureStretch(bool aValue);
  TViewLine& EyeView() { return *FEyeView; }
  // The control takes the line over; the view's eye and target follow it, then the control renders.
  void SetEyeView(std::unique_ptr<TViewLine> aValue);
  TMinMax3D& HomeMinMax() { return *FHomeMinMax; }
  void SetHomeMinMax(std::unique_ptr<TMinMax3D> aValue);
  float VolumeR() const { return FVolumeR; }
  void SetVolumeR(float aValue);
  bool AutoRotateLights() const { return FAutoRotateLights; }
  void SetAutoRotateLights(bool aValue);
  bool UseTxtFont() const { return FUseTxtFont; }
  void SetUseTxtFont(bool aValue);
  TDisplayObjects ObjectsVisible() const { return FObjectsVisible; }
  void SetObjectsVisible(TDisplayObjects aValue);
  TViewSide ViewSide() const { return FGLView.ViewSide; }
  void SetViewSide(TViewSide aValue);
  TProjectionMode ProjectionMode() const { return FGLView.ProjectionMode; }
  void SetProjectionMode(TProjectionMode aValue);
  int32_t PBufferWidth() const { return FPBufferWidth; }
  void SetPBufferWidth(int32_t aValue);
  int32_t PBufferHeight() const { return FPBufferHeight; }
  void SetPBufferHeight(int32_t aValue);
  bool IsMultipleViewPort() const { return FIsMultipleViewPort; }
  void SetIsMultipleViewPort(bool aValue) { FIsMultipleViewPort = aValue; }
  bool EnableMouseOperation() const { return FEnableMouseOperation; }
  void SetEnableMouseOperation(bool aValue) { FEnableMouseOperation = aValue; }
  // Switches the 33 ms timer, then lets the UI run for 50 ms.
  bool SelfTimerRender() const { return FSelfTimerEnabled; }
  void SetSelfTimerRender(bool aValue);
  bool StopPaint() const { return FStopPaint; }
  void SetStopPaint(bool aValue) { FStopPaint = aValue; }
  int32_t Tag() const { return FTag; }
  void SetTag(int32_t aValue) { FTag = aValue; }
  float LightAngle() const { return FLightAngle; }
  TGLView& GLView() { return FGLView; }
  TPoint DownXY() const { return FDownXY; }
  TPoint UpXY() const { return FUpXY; }

  // ---- events ----
  TRenderEvent OnRender;
  TMousePointClickEvent OnPointClick;
  TMouseFrameDragEvent OnFrameDrag;
  TNotifyEvent OnPaint;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TMouseWheelEvent OnMouseWheel;
  TGLLightEvent OnChangeLightsBeforeRender;  // stored; the control never raises it

  // ---- toolkit hooks ----
  std::function<void()> OnInvalidate;               // repaint soon
  std::function<void(bool Enabled)> OnTimerSwitch;  // start or stop the 33 ms timer

 private:
  void Invalidate();
  void SyncEyeView();
  void SyncEyeViewAndRender();

  TGLView FGLView{};
  std::unique_ptr<TMinMax3D> FHomeMinMax;
  std::unique_ptr<TViewLine> FEyeView;
  std::unique_ptr<TBitmap> FBackgroundPicture;
  TPoint FDownXY{0, 0};
  TPoint FUpXY{0, 0};
  float FLightAngle = 0;
  TGLLights FLights;
  std::string FAuthor;
  std::string FUnitFileName;
  TColor FForegroundColor = 0;
  TColor FBackgroundColor = 0;
  TColor FFontColor = 0;
  bool FBackgroundPictureVisible = true;
  bool FBackgroundPictureStretch = true;
  float FVolumeR = 0;
  bool FAutoRotateLights = false;
  bool FUseTxtFont = false;
  TDisplayObjects FObjectsVisible;
  int32_t FPBufferWidth = 0;
  int32_t FPBufferHeight = 0;
  bool FIsMultipleViewPort = false;
  bool FEnableMouseOperation = false;
  bool FSelfTimerEnabled = false;
  bool FStopPaint = false;
  bool FLoading = true;
  int32_t FTag = 0;
  int32_t FLeft = 0;
  int32_t FTop = 0;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FFormClientHeight = 0;
};

// Module start-up and shutdown (registered in SceneModules.cpp): the load counter starts at 0.
void GLPaintBoxStartup();
void GLPaintBoxShutdown();
