#pragma once
// The camera service: turns a caller's TGLView into GL's viewport, projection and model-view, keeps the
// record consistent (view sides, view volume, homing on a box, field of view for an object size), moves
// and turns the eye, owns the default clip planes, sets the scissor box and converts points between
// the scene and the window.
//
// The service keeps no view of its own: every operation works on the caller's record. Operations that
// call GL need the render context current; the record-only ones (InitialView apart from its clip-plane
// query, RefreshView, ReCaculateUpVector, the size helpers, Home, the moves and turns) do not.
// Degenerate views (eye on the target, zero axis, up along the line of sight) leave the record as it
// was wherever a direction would be divided by a zero length.
#include <cstdint>

#include "platform/Types.h"
#include "scene/OpglTypeDefine.h"
#include "utility/ServiceTemplate.h"

// The distance from the centre of a sphere of aRadius at which it lies inside a perspective view of
// aFovDegree (vertical) over a viewport of aAspect (width / height): it touches the narrower of the
// vertical and horizontal fields, and the eye stays aNear outside it so that the near plane cuts
// nothing. A box is framed by its bounding sphere, so it shows whole from any side.
double FramingDistance(double aRadius, float aFovDegree, double aAspect, double aNear);

// The near and far planes of an eye aEyeDistance from the centre of the scene's bounding sphere of
// aRadius, where the view volume alone would reach aDepth. The far plane lies beyond the sphere with as
// much again to spare (models turning out of their box) and reaches aDepth as far as depth precision
// allows; the near plane stays half-way short of the sphere (a hundredth of its radius with the eye
// inside it), is 0.5 wherever that leaves room for it, and never comes nearer than a DepthPlaneRange-th
// of the far plane, so that the depth buffer keeps its precision at any scale. Sizes that are not
// finite count as 0; with no scene at all the planes are 0.5 and aDepth.
struct TDepthPlanes {
  double Near;
  double Far;
};
constexpr double DepthPlaneRange = 10000;
TDepthPlanes SceneDepthPlanes(double aEyeDistance, double aRadius, double aDepth);

class TAbstractOpglCamerer {
 protected:
  virtual ~TAbstractOpglCamerer() = default;
};

class TOpglCamerer;
extern TOpglCamerer* OpglCamerer;

class TOpglCamerer : public TAbstractOpglCamerer, public TService<TOpglCamerer, &OpglCamerer> {
  RV_SERVICE(TOpglCamerer, OpglCamerer)

 public:
  static constexpr const char* UnitName = "OpglCamera";

  // ---- view set-up ----

  // Fills a view: mode and side, the whole screen as viewport, eye and target, up (0, 1, 0) made
  // perpendicular to the line of sight, FovDegree 52, the eye placed for the side, a cube volume of
  // twice the radius, and the default clip planes at a third of that size.
  void InitialView(TGLView& view, TProjectionMode vPrjMode, TViewSide vSide, const T3dPoint& Eye,
                   const T3dPoint& ViewAt, float VolumeRadius);
  // Viewport and projection for the view's mode; raises PortHeight below 1 to 1, takes volumeNear and
  // volumeFar as they stand (a near plane not in front of the eye becomes a DepthPlaneRange-th of the
  // far plane), and writes the volume's sides in the modes other than pmPerspective.
  void SetupProjection(TGLView& view);
  // The projection of a picture of aWidth x aHeight pixels of what the view shows on its own viewport:
  // GL's viewport becomes (0, 0, aWidth, aHeight) and the view's projection is widened to the picture's
  // aspect, above and below when the picture is relatively taller than that viewport, left and right
  // when it is wider, so the picture holds all the viewport shows, in the same proportions. Every mode
  // (sizes below 1 count as 1); the view record is not changed.
  void SetupProjectionToFit(const TGLView& view, int32_t aWidth, int32_t aHeight);
  // Identity, then the look-at of the view unless the mode is pmOrtho2D.
  void SetupModelView(TGLView& view);
  // The volume around the eye for the view side from three sizes clamped to 5..10000; near 0.1, far
  // the depth + 0.1.
  void RefreshView(TGLView& View, float volumeW, float volumeH, float volumeD);
  // Stores the viewport (sizes below 1 become 1), then refits the volume to it.
  void RefreshView(TGLView& view, int32_t vpLeft, int32_t vpBottom, int32_t vpWidth, int32_t vpHeight);
  // Refits the volume to a window's aspect, keeping its width or its height.
  void RefreshView(TGLView& View, int32_t windowW, int32_t windowH);
  // Sets eye and target, then places the eye for a fixed side at the same distance.
  void RefreshView(TGLView& view, const T3dPoint& Eye, const T3dPoint& viewAt);
  // Makes UpVector a unit vector perpendicular to the line of sight, in the plane of the two.
  void ReCaculateUpVector(TGLView& View);

  // GL: the current viewport, and as a rectangle with y growing upward.
  TViewPort GetActViewPort() const;
  TRect GetViewPortRect() const;
  TRect ViewPortRect() const { return GetViewPortRect(); }

  // The field of view in degrees under which an object of height vh at the target fills the view; 58
  // when vh <= 0.
  float GetFovByViewHieght(const T3dPoint& eye, const T3dPoint& view, float vh) const;
  void RefreshViewByModelSize_FOV(TGLView& View, float objWidth);
  void RefreshViewByModelSize_FOV(TGLView& View, float objW, float objH, float objZ);
  // Moves the eye along the line of sight so that an object of that width at the target fills the view.
  void RefreshViewByModelSize_EyePoint(TGLView& View, float objWidth);
  void RefreshViewByModelSize_EyePoint(TGLView& View, float objW, float objH, float objZ);
  // Looks at the centre of the box along the line of sight from the eye (the old one when the eye stands
  // on the centre), from FramingDistance of a tenth more than the box's bounding sphere: the whole box
  // shows from any side in the view's field and viewport aspect (a viewport without size counts as
  // square), clear of the edges, at any size. volumeFar grows to the box's far side when it lay nearer.
  void Home(TGLView& View, float ObjMinX, float objMinY, float ObjMinZ, float ObjMaxX, float ObjMaxY, float ObjMaxZ);
  // Sets volumeNear and volumeFar to SceneDepthPlanes of the box's bounding sphere seen from the eye,
  // the volume of VolumeRadius (as InitialView takes it) reaching as deep as it does on its own.
  void FitDepthPlanes(TGLView& View, float ObjMinX, float objMinY, float ObjMinZ, float ObjMaxX, float ObjMaxY,
                      float ObjMaxZ, float VolumeRadius);

  // The screen size InitialView takes as the first viewport; the shell sets it from its toolkit.
  void SetScreenSize(int32_t aWidth, int32_t aHeight);
  int32_t ScreenWidth() const { return FScreenWidth; }
  int32_t ScreenHeight() const { return FScreenHeight; }

  bool AutoVolume() const { return FAutoVolume; }
  void SetAutoVolume(bool aValue) { FAutoVolume = aValue; }

  // ---- moves and turns (degrees) ----

  void MoveAlong(TGLView& View, const T3dPoint& Direction, float MoveL);
  void MoveForeward(TGLView& View, float MoveL);
  void MoveBackward(TGLView& View, float MoveL);
  void MoveUpward(TGLView& View, float MoveL);
  void MoveDownward(TGLView& View, float MoveL);
  void MoveRightward(TGLView& View, float MoveL);
  void MoveLeftward(TGLView& View, float MoveL);
  // The eye alone towards the target; nothing when the step is longer than the distance.
  void MoveIn(TGLView& View, float MoveL);
  void MoveOut(TGLView& View, float MoveL);
  void RotateAlongX(TGLView& View, float degree);
  void RotateAlongY(TGLView& View, float degree);
  void RotateAlongZ(TGLView& View, float degree);
  void RotateAlongNormal(TGLView& View, const T3dPoint& vNormal, float degree);
  void RotateAlongSideNormal(TGLView& View, float degree);

  // ---- clip planes ----

  // Creates the default planes: as many entries as the driver has planes, the first six keeping the
  // cube of half-size size/2 (size 0 counts as 1), any further ones (0, 0, 0, 0), which clip nothing.
  void InitialClipPlanes(float size);
  // GL: the driver's number of clip planes.
  int32_t GetClipPlaneNum() const;
  int32_t ClipPlaneNum() const { return GetClipPlaneNum(); }
  // GL_CLIP_PLANE0 + Index mod ClipPlaneNum (GL_CLIP_PLANE0 when the driver has none); ERangeError for a
  // negative index.
  uint32_t GetClippingPlaneID(int32_t Index) const;
  uint32_t ClipPlaneID(int32_t Index) const { return GetClippingPlaneID(Index); }
  // Entry Index mod ClipPlaneNum, creating the planes first when there are none; ERangeError when the
  // entry does not exist; a zero plane when the driver has no planes at all.
  TClipPlane GetClippingPlane(int32_t Index);
  TClipPlane ClipPlane(int32_t Index) { return GetClippingPlane(Index); }
  bool GetClipPlaneEnabled(int32_t Index) const;
  void SetClipPlaneEnabled(int32_t Index, bool Value);
  // Hands entry planeID to GL without switching it on; ERangeError beyond the entries.
  void EnableClipPlane(uint8_t planeID);
  TClipPlane GetClipPlaneData(float nx, float ny, float nz, float nw) const;
  TClipPlane GetClipPlaneData(const TClipPlane& clipplane) const { return clipplane; }
  void SetClipPlaneData(uint8_t PlaneNo, float nx, float ny, float nz, float nw);
  const TClipPlanes& ClipPlanes() const { return FClipPlanes; }

  // ---- scissor box (rectangles with y growing upward) ----

  bool ScissorBoxEnabled() const;
  void SetScissorBoxEnabled(bool Value);
  TRect ScissorBox() const;
  void SetScissorBox(const TRect& Value);
  void RegularViewPortMinMax(TRect& aRect) const;

  // ---- points between scene and window (GL window coordinates, origin bottom left) ----

  // The scene point under a pixel at the depth stored there; the outputs stay as they were when GLU
  // cannot invert the matrices.
  void ViewPortToWorldXYZ(int32_t viewportX, int32_t viewportY, double& rX, double& rY, double& rZ) const;
  // The window pixel of a scene point, clamped to 0..65535 and rounded (ties to even); the outputs stay
  // as they were when GLU fails.
  void WorldToViewPortXY(double rX, double rY, double rZ, int32_t& absoluteViewportX, int32_t& absoluteViewportY) const;
  void WorldToRelativeViewPortXY(double rX, double rY, double rZ, int32_t& relativeViewportX,
                                 int32_t& relativeViewportY) const;

 private:
  TOpglCamerer() = default;
  ~TOpglCamerer() override = default;

  bool FAutoVolume = false;
  TClipPlanes FClipPlanes;
  int32_t FScreenWidth = 1280;
  int32_t FScreenHeight = 1024;
};

// The next side in declaration order, vsBottom wrapping to vsUser.
TViewSide NextViewSide(TViewSide aSide);

// Module start-up and shutdown (registered in SceneModules.cpp).
void OpglCameraStartup();
void OpglCameraShutdown();
