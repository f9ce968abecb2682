/*
 * Turns a camera record supplied by the caller into GL's viewport and matrices, and edits that
 * record to frame, move or turn the view. InitialView fills a record; later calls change its eye,
 * target, up vector and volume, and none of those edits reaches GL until SetupProjection and
 * SetupModelView run on it. Home and FitDepthPlanes belong before SetupProjection, which reads
 * volumeNear and volumeFar. Calls share the clip-plane table, the screen size and the auto-volume
 * flag. The point conversions read the matrices back from GL, so they answer for whatever view was
 * loaded last.
 */
#include "scene/OpglCamera.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "math2d/M2dQuery.h"
#include "platform/Errors.h"
#include "platform/Rounding.h"
#include "scene/OpglVectorManage.h"

// Starts out null; OpglCameraStartup assigns it.
TOpglCamerer* OpglCamerer = nullptr;

namespace {

constexpr float kMinVolume = 5;
constexpr float kMaxVolume = 10000;
// The near plane of a scene of ordinary size, as it has always been.
constexpr double kPlainNear = 0.5;
// What RefreshView adds to the volume's depth for its far plane.
constexpr float kVolumeNear = 0.1f;
constexpr double kMaxWindowCoord = 65535;
// Home frames a sphere this much larger than the box's own, so that the box never touches the view's edges.
constexpr double kHomeRoom = 1.1;

// Dereferences the vector service directly, so that service must exist before any camera method
// that calls this.
TOpglVectorManager& Vec() { return *OpglVectorManager; }

// Leaves W alone; a caller that needs a certain W sets it separately, as InitialView does.
void SetXYZ(T3dPoint& p, float x, float y, float z) {
  p.X = x;
  p.Y = y;
  p.Z = z;
}

// A radius of 1 makes InitialView ask for sides of 2 and get 5; a radius of 6000 asks for 12000
// and gets 10000.
float ClampVolume(float v) {
  if (v > kMaxVolume) v = kMaxVolume;
  if (v < kMinVolume) v = kMinVolume;
  return v;
}

// The comparison is exact because it guards divisions by length: a tiny vector still has a
// direction, a zero one has none.
bool IsZeroVector(const T3dPoint& v) { return v.X == 0 && v.Y == 0 && v.Z == 0; }

// Both matrices and the viewport of the current context, as GLU wants them.
struct TProjectionState {
  GLdouble ModelView[16];
  GLdouble Projection[16];
  GLint Viewport[4];
};

// The matrices are those loaded at the moment of the call, so the view in question must already
// have gone through SetupProjection and SetupModelView.
TProjectionState ReadProjectionState() {
  TProjectionState s{};
  glGetDoublev(GL_MODELVIEW_MATRIX, s.ModelView);
  glGetDoublev(GL_PROJECTION_MATRIX, s.Projection);
  glGetIntegerv(GL_VIEWPORT, s.Viewport);
  return s;
}

// Declared ahead because ProjectToWindow uses it before its definition.
int32_t ClampWindowCoord(double v);

// The window pixel of a scene point; false (outputs untouched) when GLU cannot project it.
bool ProjectToWindow(double rX, double rY, double rZ, int32_t& aX, int32_t& aY) {
  const TProjectionState s = ReadProjectionState();
  GLdouble x, y, z;
  if (gluProject(rX, rY, rZ, s.ModelView, s.Projection, s.Viewport, &x, &y, &z) != GL_TRUE) return false;
  aX = ClampWindowCoord(x);
  aY = ClampWindowCoord(y);
  return true;
}

// Clamps before rounding, so a point projected far outside the window never reaches the integer
// conversion with a value out of range.
int32_t ClampWindowCoord(double v) {
  // Written as a negated comparison because NaN fails every comparison: v > kMaxWindowCoord would
  // let it through.
  if (!(v <= kMaxWindowCoord)) v = kMaxWindowCoord;  // NaN too
  if (v < 0) v = 0;
  return RoundToInt32(v);
}

}  // namespace

// ---- view set-up ----

void TOpglCamerer::SetScreenSize(int32_t aWidth, int32_t aHeight) {
  FScreenWidth = aWidth;
  FScreenHeight = aHeight;
}

// The order matters: the points go in first, the up vector is derived from them, the eye is then
// placed for the side, and only then is the volume built, because it is centred on the eye. With a
// radius of 30 the volume is a cube of side 60 and the clip planes get size 20, which keeps -10 to
// 10 on each axis. The clip-plane table belongs to the service, so a call here also replaces
// planes set for another view.
void TOpglCamerer::InitialView(TGLView& view, TProjectionMode vPrjMode, TViewSide vSide, const T3dPoint& Eye,
                               const T3dPoint& ViewAt, float VolumeRadius) {
  view.ProjectionMode = vPrjMode;
  view.ViewSide = vSide;
  view.PortLeft = 0;
  view.PortBottom = 0;
  view.PortWidth = FScreenWidth;
  view.PortHeight = FScreenHeight;
  SetXYZ(view.EyePoint, Eye.X, Eye.Y, Eye.Z);
  SetXYZ(view.ViewPoint, ViewAt.X, ViewAt.Y, ViewAt.Z);
  SetXYZ(view.UpVector, 0, 1, 0);
  view.FovDegree = 52;
  // Matters for vsUser, whose up vector stays as computed here; the fixed sides get theirs
  // replaced by the RefreshView call below.
  ReCaculateUpVector(view);
  // ReCaculateUpVector returns early on a degenerate view without setting W, so it is set here for
  // both outcomes.
  view.UpVector.W = 1;
  const float R2 = VolumeRadius * 2;
  // Copies: the overload stores all four components of its arguments into the record.
  const T3dPoint eye = view.EyePoint, at = view.ViewPoint;
  RefreshView(view, eye, at);
  RefreshView(view, R2, R2, R2);
  InitialClipPlanes(R2 / 3);
}

// Leaves GL_PROJECTION as the current matrix mode; SetupModelView switches to GL_MODELVIEW itself.
void TOpglCamerer::SetupProjection(TGLView& view) {
  // The height is a divisor in the aspect computations below.
  if (view.PortHeight < 1) view.PortHeight = 1;
  glViewport(view.PortLeft, view.PortBottom, view.PortWidth, view.PortHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The orthographic modes size their volume at the target's distance, so an object at the target
  // appears as high as it would in perspective with the same field of view.
  const double dist = Vec().GetDistance(view.EyePoint, view.ViewPoint);
  const double half = Vec().DegreeToRadian(view.FovDegree / 2);
  // gluOrtho2D takes no depth planes, so pmOrtho2D leaves volumeNear as it is.
  const bool usesNear =
      view.ProjectionMode == pmOrtho || view.ProjectionMode == pmFrustum || view.ProjectionMode == pmPerspective;
  // GL takes no frustum whose near plane is not in front of the eye.
  if (usesNear && !(view.volumeNear > 0)) view.volumeNear = static_cast<float>(view.volumeFar / DepthPlaneRange);
  double h;
  // h is half the volume's height. With a field of 90 degrees and the target 10 away, the
  // orthographic modes get tan(45) * 10 = 10; pmFrustum measures at the near plane instead,
  // because glFrustum expects its sides there.
  switch (view.ProjectionMode) {
    case pmOrtho2D:
    case pmOrtho: h = std::tan(half) * dist; break;
    case pmFrustum: h = std::tan(half) * view.volumeNear; break;
    case pmPerspective:
      // gluPerspective works from the port's aspect whatever FAutoVolume says, and the record's
      // stored sides stay untouched.
      gluPerspective(view.FovDegree, static_cast<double>(view.PortWidth) / view.PortHeight, view.volumeNear,
                     view.volumeFar);
      return;
    default: return;
  }
  // With FAutoVolume a 200 x 100 port and h = 10 give w = 20, which keeps proportions; without it
  // the volume is as wide as it is high for any port.
  const double w = FAutoVolume ? view.PortWidth * h / view.PortHeight : h;
  view.volumeLeft = static_cast<float>(-w);
  view.volumeRight = static_cast<float>(w);
  view.volumeBottom = static_cast<float>(-h);
  view.volumeTop = static_cast<float>(h);
  if (view.ProjectionMode == pmOrtho2D)
    gluOrtho2D(-w, w, -h, h);
  else if (view.ProjectionMode == pmOrtho)
    glOrtho(-w, w, -h, h, view.volumeNear, view.volumeFar);
  else
    glFrustum(-w, w, -h, h, view.volumeNear, view.volumeFar);
}

void TOpglCamerer::SetupProjectionToFit(const TGLView& view, int32_t aWidth, int32_t aHeight) {
  // SetupProjection writes into the record it gets, so it works on a copy; the copy's PortHeight
  // is at least 1 afterwards, which the aspect below relies on.
  TGLView own = view;
  SetupProjection(own);
  aWidth = std::max(aWidth, 1);
  aHeight = std::max(aHeight, 1);
  glViewport(0, 0, aWidth, aHeight);
  // Scaling clip space keeps every mode's own volume and depth: only the picture's frame grows.
  const double portAspect = static_cast<double>(std::max(own.PortWidth, 1)) / own.PortHeight;
  // A 200 x 100 port has aspect 2. A 100 x 100 picture has aspect 1, so y is scaled by 1/2: the
  // port's content fills the width and half the height, and more scene shows above and below.
  const double aspect = static_cast<double>(aWidth) / aHeight;
  GLdouble projection[16];
  glMatrixMode(GL_PROJECTION);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glLoadIdentity();
  if (aspect < portAspect)
    glScaled(1, aspect / portAspect, 1);
  else
    glScaled(portAspect / aspect, 1, 1);
  // Multiplying after the scale is loaded gives scale * projection, so the scale acts on the
  // already projected coordinates. The other order would scale the scene in front of the eye
  // instead.
  glMultMatrixd(projection);
}

void TOpglCamerer::SetupModelView(TGLView& view) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Without a look-at, pmOrtho2D shows the scene's x and y directly around the origin, and moving
  // the eye has an effect only through its distance to the target.
  if (view.ProjectionMode == pmOrtho2D) return;
  const T3dPoint& e = view.EyePoint;
  const T3dPoint& c = view.ViewPoint;
  const T3dPoint& u = view.UpVector;
  gluLookAt(e.X, e.Y, e.Z, c.X, c.Y, c.Z, u.X, u.Y, u.Z);
}

void TOpglCamerer::RefreshView(TGLView& View, float volumeW, float volumeH, float volumeD) {
  const float W = ClampVolume(volumeW), H = ClampVolume(volumeH), D = ClampVolume(volumeD);
  const T3dPoint& E = View.EyePoint;
  float depth;
  // The side decides which two sizes span the picture and which one becomes depth: seen from the
  // right or left, z runs across and the width W is the depth. An unknown side leaves the record
  // unchanged.
  switch (View.ViewSide) {
    case vsUser:
    case vsFront:
    case vsBack:
      View.volumeLeft = E.X - W / 2;
      View.volumeRight = E.X + W / 2;
      View.volumeBottom = E.Y - H / 2;
      View.volumeTop = E.Y + H / 2;
      depth = D;
      break;
    case vsRight:
    case vsLeft:
      View.volumeLeft = E.Z - D / 2;
      View.volumeRight = E.Z + D / 2;
      View.volumeBottom = E.Y - H / 2;
      View.volumeTop = E.Y + H / 2;
      depth = W;
      break;
    case vsTop:
    case vsBottom:
      View.volumeLeft = E.X - W / 2;
      View.volumeRight = E.X + W / 2;
      View.volumeBottom = E.Z - D / 2;
      View.volumeTop = E.Z + D / 2;
      depth = H;
      break;
    default: return;
  }
  View.volumeNear = kVolumeNear;
  View.volumeFar = (depth / 2) * 2 + View.volumeNear;
}

// Ports of zero or negative size occur with collapsed windows; raising them to 1 keeps the stored
// sizes usable as divisors.
void TOpglCamerer::RefreshView(TGLView& view, int32_t vpLeft, int32_t vpBottom, int32_t vpWidth, int32_t vpHeight) {
  if (vpWidth <= 0) vpWidth = 1;
  if (vpHeight <= 0) vpHeight = 1;
  view.PortLeft = vpLeft;
  view.PortBottom = vpBottom;
  view.PortWidth = vpWidth;
  view.PortHeight = vpHeight;
  RefreshView(view, vpWidth, vpHeight);
}

void TOpglCamerer::RefreshView(TGLView& View, int32_t windowW, int32_t windowH) {
  if (windowW <= 0) windowW = 1;
  if (windowH <= 0) windowH = 1;
  float vw = View.volumeRight - View.volumeLeft;
  float vh = View.volumeTop - View.volumeBottom;
  const float vd = View.volumeFar - View.volumeNear;
  const float ww = static_cast<float>(windowW), wh = static_cast<float>(windowH);
  if (wh / vw >= vh / ww)
    vh = vw * wh / ww;
  else
    vw = vh * ww / wh;
  // Three floats select the volume overload, so the sides are centred on the eye again, each size
  // is clamped and volumeNear returns to its fixed value.
  RefreshView(View, vw, vh, vd);
}

void TOpglCamerer::RefreshView(TGLView& view, const T3dPoint& Eye, const T3dPoint& viewAt) {
  view.EyePoint = Eye;
  view.ViewPoint = viewAt;
  // Must be measured before the eye is overwritten below, since Eye may refer to view.EyePoint
  // itself.
  const float dist = Vec().GetDistance(Eye, viewAt);
  // A user view keeps the eye exactly as given; a value past the last side is treated the same
  // way.
  if (view.ViewSide == vsUser || view.ViewSide > vsBottom) return;
  // Starting from the target leaves the eye offset along one axis only. An eye at (3, 4, 0)
  // looking at the origin is 5 away, so vsFront puts it at (0, 0, 5).
  view.EyePoint = view.ViewPoint;
  T3dPoint& e = view.EyePoint;
  const T3dPoint& v = view.ViewPoint;
  switch (view.ViewSide) {
    case vsFront: e.Z = v.Z + dist; break;
    case vsBack: e.Z = v.Z - dist; break;
    case vsRight: e.X = v.X + dist; break;
    case vsLeft: e.X = v.X - dist; break;
    case vsTop: e.Y = v.Y + dist; break;
    default:  // vsBottom
      e.Y = v.Y - dist;
      break;
  }
  // From above or below the line of sight runs along y, so y cannot serve as the up direction.
  if (view.ViewSide == vsTop || view.ViewSide == vsBottom)
    SetXYZ(view.UpVector, 0, 0, -1);
  else
    SetXYZ(view.UpVector, 0, 1, 0);
}

// The first product is perpendicular to both sight and up; crossing it with the sight again gives
// the part of up that is perpendicular to the sight. Sight (0, -1, -1) with up (0, 1, 0) gives (0,
// 1, -1) before normalizing. Call it after any change of eye or target that must keep up
// perpendicular.
void TOpglCamerer::ReCaculateUpVector(TGLView& View) {
  const T3dPoint d = GetVector3d(View.EyePoint, View.ViewPoint);
  const T3dPoint s = Vec().VectorsCrossProduct(d, View.UpVector);
  T3dPoint up = Vec().VectorsCrossProduct(s, d);
  // An eye on the target or an up vector along the line of sight leaves no up direction: keep the old.
  if (IsZeroVector(up)) return;
  up.W = 1;
  Vec().NormalizeVector(up);
  View.UpVector = up;
}

TViewPort TOpglCamerer::GetActViewPort() const {
  GLint vp[4] = {};
  glGetIntegerv(GL_VIEWPORT, vp);
  return TViewPort{vp[0], vp[1], vp[2], vp[3]};
}

TRect TOpglCamerer::GetViewPortRect() const {
  const TViewPort vp = GetActViewPort();
  // GL reports an origin and a size while TRect holds edges: left 10 and width 200 become right
  // 210.
  TRect r{};
  r.Left = vp.Left;
  r.Bottom = vp.Bottom;
  r.Right = CheckedAdd(vp.Left, vp.Width);
  r.Top = CheckedAdd(vp.Bottom, vp.Height);
  return r;
}

// Half the height over the distance is the tangent of half the angle: height 2 at distance 1 gives
// 2 * atan(1) = 90 degrees.
float TOpglCamerer::GetFovByViewHieght(const T3dPoint& eye, const T3dPoint& view, float vh) const {
  if (!(vh > 0)) return 58;
  const double dist = Vec().GetDistance(eye, view);
  return Vec().RadianToDegree(static_cast<float>(2 * std::atan((vh / 2.0) / dist)));
}

void TOpglCamerer::RefreshViewByModelSize_FOV(TGLView& View, float objWidth) {
  View.FovDegree = GetFovByViewHieght(View.EyePoint, View.ViewPoint, objWidth);
}

void TOpglCamerer::RefreshViewByModelSize_FOV(TGLView& View, float objW, float objH, float objZ) {
  // The largest size is used so that the other two fit as well.
  RefreshViewByModelSize_FOV(View, std::max({objW, objH, objZ}));
}

// The eye ends half / t + half from the target, so the field is filled at the object's near face,
// taking it to be as deep as it is wide. With width 2, a field of 90 degrees and the eye 10 away,
// half and t are 1 and the step is 10 - 1 - 1 = 8, leaving 2. A negative step backs the eye away.
void TOpglCamerer::RefreshViewByModelSize_EyePoint(TGLView& View, float objWidth) {
  const double half = std::fabs(objWidth / 2.0);
  const double t = std::tan(Vec().DegreeToRadian(View.FovDegree / 2));
  const T3dPoint v = GetVector3d(View.EyePoint, View.ViewPoint);
  if (IsZeroVector(v)) return;  // no line of sight to move along
  const double len = Vec().GetVectorLength(v);
  Vec().MoveAlongVector(View.EyePoint, v, static_cast<float>((len - half) - half / t));
}

void TOpglCamerer::RefreshViewByModelSize_EyePoint(TGLView& View, float objW, float objH, float objZ) {
  RefreshViewByModelSize_EyePoint(View, std::max({objW, objH, objZ}));
}

// Sine, not tangent, because the edge of the view touches the sphere at a tangent point nearer
// than its centre. Radius 1 in a 60 degree field gives 1 / sin(30) = 2 on a square port; at aspect
// 0.5 the horizontal half-angle drops to about 16.1 degrees and the distance grows to about 3.6.
double FramingDistance(double aRadius, float aFovDegree, double aAspect, double aNear) {
  const double kPi = 3.14159265358979323846;
  // Dividing by 360 converts to radians and halves the angle in one step. The clamp keeps the
  // half-angle away from 0, where the sine would vanish, and from 90 degrees, where the tangent
  // blows up.
  const double vertical = std::clamp(static_cast<double>(aFovDegree), 1.0, 179.0) * kPi / 360;
  const double aspect = aAspect > 0 ? aAspect : 1;
  const double horizontal = std::atan(std::tan(vertical) * aspect);
  const double radius = std::fabs(aRadius);
  return std::max(radius / std::sin(std::min(vertical, horizontal)), radius + aNear);
}

void TOpglCamerer::Home(TGLView& View, float ObjMinX, float objMinY, float ObjMinZ, float ObjMaxX, float ObjMaxY,
                        float ObjMaxZ) {
  const T3dPoint centre = Make3dPoint4((ObjMinX + ObjMaxX) / 2, (objMinY + ObjMaxY) / 2, (ObjMinZ + ObjMaxZ) / 2, 0);
  // Taken before ViewPoint is overwritten, because the fallback needs the old target.
  T3dPoint sight = GetVector3d(View.EyePoint, centre);
  if (IsZeroVector(sight)) sight = GetVector3d(View.EyePoint, View.ViewPoint);
  View.ViewPoint = centre;
  if (IsZeroVector(sight)) return;  // no line of sight to place the eye on
  const double dx = ObjMaxX - ObjMinX, dy = ObjMaxY - objMinY, dz = ObjMaxZ - ObjMinZ;
  // Half the box's diagonal reaches its corners from the centre: a cube of side 2 has about 1.73,
  // enlarged here to about 1.91.
  const double radius = std::sqrt(dx * dx + dy * dy + dz * dz) / 2 * kHomeRoom;
  const double aspect =
      View.PortWidth > 0 && View.PortHeight > 0 ? static_cast<double>(View.PortWidth) / View.PortHeight : 1.0;
  // Nothing is kept for the near plane: the planes follow the eye (FitDepthPlanes), and a tenth of room
  // leaves them a gap in front of the sphere at any size.
  const double distance = FramingDistance(radius, View.FovDegree, aspect, 0);
  // Scales the sight vector to the framing distance; subtracting it from the centre puts the eye
  // on the side it already looked from. UpVector is not touched.
  const double scale = distance / Vec().GetVectorLength(sight);
  View.EyePoint.X = static_cast<float>(centre.X - sight.X * scale);
  View.EyePoint.Y = static_cast<float>(centre.Y - sight.Y * scale);
  View.EyePoint.Z = static_cast<float>(centre.Z - sight.Z * scale);
  View.volumeFar = std::max(View.volumeFar, static_cast<float>((distance + radius) * 1.01));
}

TDepthPlanes SceneDepthPlanes(double aEyeDistance, double aRadius, double aDepth) {
  const double r = std::isfinite(aRadius) ? std::fabs(aRadius) : 0;
  const double d = std::isfinite(aEyeDistance) ? std::fabs(aEyeDistance) : 0;
  // An eye 10 from a sphere of radius 2 gets (10 - 2) / 2 = 4. With the eye inside the sphere the
  // first term is negative or small, and a hundredth of the radius takes over.
  double nearest = std::max((d - r) / 2, r / 100);
  // No scene to see: the volume's own planes.
  if (!(nearest > 0)) nearest = kPlainNear;
  const double sceneFar = 2 * (d + r);
  const double depth = std::isfinite(aDepth) && aDepth > 0 ? aDepth : sceneFar;
  // The wanted depth is cut when it would cost too much precision, but never below the scene's own
  // need. For distance 0.01 and radius 0.002, nearest is 0.004, so a wanted 100.1 is cut to 40,
  // while sceneFar is only 0.024.
  double farPlane = std::max(sceneFar, std::min(depth, nearest * DepthPlaneRange));
  // Reached with neither scene nor depth: nearest is 0.5 then, and the far plane becomes 5000.
  if (!(farPlane > 0)) farPlane = nearest * DepthPlaneRange;
  // In the small scene above this yields 40 / 10000 = 0.004; at distance 10 and radius 2 with
  // depth 100.1 it yields the plain 0.5.
  return TDepthPlanes{std::max(farPlane / DepthPlaneRange, std::min(kPlainNear, nearest)), farPlane};
}

// Depends on the eye's position, so it has to run again after the eye moves and before
// SetupProjection. Sums and differences are taken in double, so large float bounds do not
// overflow.
void TOpglCamerer::FitDepthPlanes(TGLView& View, float ObjMinX, float objMinY, float ObjMinZ, float ObjMaxX,
                                  float ObjMaxY, float ObjMaxZ, float VolumeRadius) {
  const double cx = (static_cast<double>(ObjMinX) + ObjMaxX) / 2, cy = (static_cast<double>(objMinY) + ObjMaxY) / 2,
               cz = (static_cast<double>(ObjMinZ) + ObjMaxZ) / 2;
  const double dx = static_cast<double>(ObjMaxX) - ObjMinX, dy = static_cast<double>(ObjMaxY) - objMinY,
               dz = static_cast<double>(ObjMaxZ) - ObjMinZ;
  const double ex = View.EyePoint.X - cx, ey = View.EyePoint.Y - cy, ez = View.EyePoint.Z - cz;
  // Repeats what RefreshView computes as volumeFar for a cube volume; the two must change
  // together.
  const double depth = ClampVolume(2 * VolumeRadius) + kVolumeNear;
  const TDepthPlanes planes =
      SceneDepthPlanes(std::sqrt(ex * ex + ey * ey + ez * ez), std::sqrt(dx * dx + dy * dy + dz * dz) / 2, depth);
  View.volumeNear = static_cast<float>(planes.Near);
  View.volumeFar = static_cast<float>(planes.Far);
}

// ---- moves and turns ----

void TOpglCamerer::MoveAlong(TGLView& View, const T3dPoint& Direction, float MoveL) {
  // Eye and target take the same step, so the direction and length of the line of sight stay the
  // same.
  if (IsZeroVector(Direction)) return;
  const T3dPoint dir = Direction;  // the caller may pass a field of the view itself
  Vec().MoveAlongVector(View.EyePoint, dir, MoveL);
  Vec().MoveAlongVector(View.ViewPoint, dir, MoveL);
}

void TOpglCamerer::MoveForeward(TGLView& View, float MoveL) {
  MoveAlong(View, GetVector3d(View.EyePoint, View.ViewPoint), MoveL);
}

void TOpglCamerer::MoveBackward(TGLView& View, float MoveL) {
  MoveAlong(View, GetVector3d(View.EyePoint, View.ViewPoint), -MoveL);
}

void TOpglCamerer::MoveUpward(TGLView& View, float MoveL) { MoveAlong(View, View.UpVector, MoveL); }

void TOpglCamerer::MoveDownward(TGLView& View, float MoveL) { MoveAlong(View, View.UpVector, -MoveL); }

void TOpglCamerer::MoveRightward(TGLView& View, float MoveL) {
  // Sight crossed with up points to the viewer's right: looking along -z with y up gives +x. When
  // the two are parallel the product is zero and MoveAlong does nothing.
  MoveAlong(View, Vec().VectorsCrossProduct(GetVector3d(View.EyePoint, View.ViewPoint), View.UpVector), MoveL);
}

void TOpglCamerer::MoveLeftward(TGLView& View, float MoveL) {
  MoveAlong(View, Vec().VectorsCrossProduct(GetVector3d(View.EyePoint, View.ViewPoint), View.UpVector), -MoveL);
}

// Shortening the distance also zooms the orthographic modes, because SetupProjection derives their
// height from it.
void TOpglCamerer::MoveIn(TGLView& View, float MoveL) {
  const T3dPoint d = GetVector3d(View.EyePoint, View.ViewPoint);
  if (IsZeroVector(d) || MoveL > Vec().GetVectorLength(d)) return;
  Vec().MoveAlongVector(View.EyePoint, d, MoveL);
}

void TOpglCamerer::MoveOut(TGLView& View, float MoveL) {
  const T3dPoint d = GetVector3d(View.EyePoint, View.ViewPoint);
  if (IsZeroVector(d)) return;
  Vec().MoveAlongVector(View.EyePoint, d, -MoveL);
}

void TOpglCamerer::RotateAlongX(TGLView& View, float degree) {
  Vec().RotateToCenterAboutX(View.EyePoint, View.ViewPoint, Vec().DegreeToRadian(degree));
  // The turning axis becomes the up vector, replacing whatever up was set before.
  SetXYZ(View.UpVector, 1, 0, 0);
}

void TOpglCamerer::RotateAlongY(TGLView& View, float degree) {
  Vec().RotateToCenterAboutY(View.EyePoint, View.ViewPoint, Vec().DegreeToRadian(degree));
  SetXYZ(View.UpVector, 0, 1, 0);
}

void TOpglCamerer::RotateAlongZ(TGLView& View, float degree) {
  Vec().RotateToCenterAboutZ(View.EyePoint, View.ViewPoint, Vec().DegreeToRadian(degree));
  SetXYZ(View.UpVector, 0, 0, 1);
}

void TOpglCamerer::RotateAlongNormal(TGLView& View, const T3dPoint& vNormal, float degree) {
  if (IsZeroVector(vNormal)) return;
  // A copy, because vNormal may refer to a field of the view that the rotation changes.
  const T3dPoint axis = vNormal;
  Vec().RotateToCenterAboutNormal_EX(View.EyePoint, View.ViewPoint, axis, Vec().DegreeToRadian(degree));
  // The eye has moved but up has not, so up is made perpendicular to the new line of sight.
  ReCaculateUpVector(View);
}

// The axis points to the viewer's side, so the eye pitches over or under the target. Without a
// side direction the axis is zero and RotateAlongNormal returns at once.
void TOpglCamerer::RotateAlongSideNormal(TGLView& View, float degree) {
  const T3dPoint s = Vec().VectorsCrossProduct(GetVector3d(View.EyePoint, View.ViewPoint), View.UpVector);
  RotateAlongNormal(View, s, degree);
}

// ---- clip planes ----

void TOpglCamerer::InitialClipPlanes(float size) {
  const int32_t n = GetClipPlaneNum();
  // Returns before the assignment, so an existing table survives when the driver reports no
  // planes.
  if (n < 1) return;
  // Drivers with more than six planes (Mesa has eight) get entries for all of them, so that every
  // index that ClipPlaneID maps to has its entry.
  FClipPlanes.assign(static_cast<size_t>(n), TClipPlane{});
  if (M2dQueryer->IsEqual_Float(size, 0)) size = 1;
  const double h = size / 2.0;
  const double defaults[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // GL keeps points where NX*x + NY*y + NZ*z + ClipThick >= 0. With h = 10 the first plane keeps x
  // >= -10 and the second x <= 10.
  for (size_t i = 0; i < 6 && i < FClipPlanes.size(); ++i) {
    TClipPlane& p = FClipPlanes[i];
    p.NX = defaults[i][0];
    p.NY = defaults[i][1];
    p.NZ = defaults[i][2];
    p.ClipThick = h;
  }
}

int32_t TOpglCamerer::GetClipPlaneNum() const {
  GLint n = 0;
  glGetIntegerv(GL_MAX_CLIP_PLANES, &n);
  return n;
}

uint32_t TOpglCamerer::GetClippingPlaneID(int32_t Index) const {
  // Checked first because % keeps the sign of a negative index, which would yield an identifier
  // below GL_CLIP_PLANE0.
  if (Index < 0) throw ERangeError();
  const int32_t n = GetClipPlaneNum();
  if (n < 1) return GL_CLIP_PLANE0;
  return GL_CLIP_PLANE0 + static_cast<uint32_t>(Index % n);
}

// Not const because it may fill the table, with size 5 and so planes at 2.5 from the origin. A
// negative index stays negative after the modulo and ends in ERangeError.
TClipPlane TOpglCamerer::GetClippingPlane(int32_t Index) {
  const int32_t n = GetClipPlaneNum();
  if (n < 1 && FClipPlanes.empty()) return TClipPlane{};
  if (n > 0) Index %= n;
  if (FClipPlanes.empty()) InitialClipPlanes(5);
  if (Index < 0 || static_cast<size_t>(Index) >= FClipPlanes.size()) throw ERangeError();
  return FClipPlanes[static_cast<size_t>(Index)];
}

bool TOpglCamerer::GetClipPlaneEnabled(int32_t Index) const { return glIsEnabled(GetClippingPlaneID(Index)) != 0; }

void TOpglCamerer::SetClipPlaneEnabled(int32_t Index, bool Value) {
  if (Value)
    glEnable(GetClippingPlaneID(Index));
  else
    glDisable(GetClippingPlaneID(Index));
}

// GL transforms the equation by the model-view matrix current at this call, so load the view the
// plane belongs to first. Clipping begins only after SetClipPlaneEnabled. The index is not wrapped
// here, and an empty table throws.
void TOpglCamerer::EnableClipPlane(uint8_t planeID) {
  if (planeID >= FClipPlanes.size()) throw ERangeError();
  const TClipPlane& p = FClipPlanes[planeID];
  const GLdouble equation[4] = {p.NX, p.NY, p.NZ, p.ClipThick};
  glClipPlane(GetClippingPlaneID(planeID), equation);
}

TClipPlane TOpglCamerer::GetClipPlaneData(float nx, float ny, float nz, float nw) const {
  TClipPlane p{};
  p.NX = nx;
  p.NY = ny;
  p.NZ = nz;
  p.ClipThick = nw;
  return p;
}

// Changes the table only; GL sees the new values at the next EnableClipPlane. A number beyond the
// driver's planes is ignored, while the exception covers a table shorter than the driver's count.
void TOpglCamerer::SetClipPlaneData(uint8_t PlaneNo, float nx, float ny, float nz, float nw) {
  if (GetClipPlaneNum() < 1 || FClipPlanes.empty() || PlaneNo >= GetClipPlaneNum()) return;
  if (PlaneNo >= FClipPlanes.size()) throw ERangeError();
  FClipPlanes[PlaneNo] = GetClipPlaneData(nx, ny, nz, nw);
}

// ---- scissor box ----

bool TOpglCamerer::ScissorBoxEnabled() const { return glIsEnabled(GL_SCISSOR_TEST) != 0; }

void TOpglCamerer::SetScissorBoxEnabled(bool Value) {
  if (Value)
    glEnable(GL_SCISSOR_TEST);
  else
    glDisable(GL_SCISSOR_TEST);
}

TRect TOpglCamerer::ScissorBox() const {
  GLint box[4] = {};
  glGetIntegerv(GL_SCISSOR_BOX, box);
  TRect r{};
  r.Left = box[0];
  r.Bottom = box[1];
  r.Right = CheckedAdd(box[0], box[2]);
  r.Top = CheckedAdd(box[1], box[3]);
  return r;
}

void TOpglCamerer::SetScissorBox(const TRect& Value) {
  TRect r = Value;
  // glScissor rejects negative sizes, so the edges are put in order first: left 50 and right 10
  // become x 10 with width 40.
  RegularViewPortMinMax(r);
  glScissor(r.Left, r.Bottom, CheckedSub(r.Right, r.Left), CheckedSub(r.Top, r.Bottom));
}

void TOpglCamerer::RegularViewPortMinMax(TRect& aRect) const {
  // Works from a copy, since writing Left first would lose the value that Right still needs.
  const TRect r = aRect;
  aRect.Left = std::min(r.Left, r.Right);
  aRect.Right = std::max(r.Left, r.Right);
  aRect.Bottom = std::min(r.Bottom, r.Top);
  aRect.Top = std::max(r.Bottom, r.Top);
}

// ---- points ----

void TOpglCamerer::ViewPortToWorldXYZ(int32_t viewportX, int32_t viewportY, double& rX, double& rY, double& rZ) const {
  const TProjectionState s = ReadProjectionState();
  // Depth 1 is the far plane, so if the read delivers nothing the result lies there, just as it
  // does for a pixel still holding a depth cleared to 1.
  GLfloat depth = 1;
  glReadPixels(viewportX, viewportY, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  GLdouble x, y, z;
  if (gluUnProject(viewportX, viewportY, depth, s.ModelView, s.Projection, s.Viewport, &x, &y, &z) != GL_TRUE) return;
  rX = x;
  rY = y;
  rZ = z;
}

void TOpglCamerer::WorldToViewPortXY(double rX, double rY, double rZ, int32_t& absoluteViewportX,
                                     int32_t& absoluteViewportY) const {
  ProjectToWindow(rX, rY, rZ, absoluteViewportX, absoluteViewportY);
}

void TOpglCamerer::WorldToRelativeViewPortXY(double rX, double rY, double rZ, int32_t& relativeViewportX,
                                             int32_t& relativeViewportY) const {
  // Local variables keep the caller's outputs untouched when the projection fails.
  int32_t x = 0, y = 0;
  if (!ProjectToWindow(rX, rY, rZ, x, y)) return;
  const TRect port = GetViewPortRect();
  // The clamp applies to window coordinates, before this subtraction, so a point left of the port
  // comes out negative: window x 40 with the port at 100 gives -60.
  relativeViewportX = CheckedSub(x, port.Left);
  relativeViewportY = CheckedSub(y, port.Bottom);
}

// The 7 is the number of sides and must follow any change to TViewSide.
TViewSide NextViewSide(TViewSide aSide) { return static_cast<TViewSide>((static_cast<int>(aSide) + 1) % 7); }

void OpglCameraStartup() { OpglCamerer = TOpglCamerer::Create(); }

void OpglCameraShutdown() {
  // The check lets shutdown run even if start-up never did.
  if (OpglCamerer != nullptr) OpglCamerer->Free();
}
