// Placement and transforms of TOpglModelManager: move, turn, scale, mirror, and the conversion between
// a model's own frame (csLocal) and scene coordinates (csWorld).
#include "math2d/M2dGVariable.h"
#include "model/OpglModelManage.h"
#include "scene/OpglVectorManage.h"

namespace {

bool IsZero(float aValue) { return IsEqual(static_cast<double>(aValue), 0.0); }

float Radian(float aDegree) { return static_cast<float>(DegreeToRadian(static_cast<double>(aDegree))); }

// Single turns about an axis through the origin; an angle that counts as 0 turns nothing.
void TurnX(T3dPoint& p, float aDegree) {
  if (!IsZero(aDegree)) OpglVectorManager->RotateToCenterAboutX(p, Origin3dPoint, Radian(aDegree));
}
void TurnY(T3dPoint& p, float aDegree) {
  if (!IsZero(aDegree)) OpglVectorManager->RotateToCenterAboutY(p, Origin3dPoint, Radian(aDegree));
}
void TurnZ(T3dPoint& p, float aDegree) {
  if (!IsZero(aDegree)) OpglVectorManager->RotateToCenterAboutZ(p, Origin3dPoint, Radian(aDegree));
}

// The order matters, because turns about different axes do not commute: X first, then Y, then Z.
// TurnZYX with the negated angles takes the turns back last to first and so undoes this.
void TurnXYZ(T3dPoint& p, float aRotX, float aRotY, float aRotZ) {
  TurnX(p, aRotX);
  TurnY(p, aRotY);
  TurnZ(p, aRotZ);
}

void TurnZYX(T3dPoint& p, float aRotX, float aRotY, float aRotZ) {
  TurnZ(p, aRotZ);
  TurnY(p, aRotY);
  TurnX(p, aRotX);
}

}  // namespace

// Moves the vertices only. Normals are directions, which a shift leaves alone, and Position is not
// updated to match.
void TOpglModelManager::TranslateModel(T3DModel& aModel, float aDX, float aDY, float aDZ) const {
  EditModel(aModel);
  if (IsEmpty(aModel) || (IsZero(aDX) && IsZero(aDY) && IsZero(aDZ))) return;
  for (T3dPoint& v : aModel.Vertices) {
    v.X += aDX;
    v.Y += aDY;
    v.Z += aDZ;
  }
}

// Turns about the origin of the vertices' current frame, not about Position or the model's middle.
// RotX, RotY and RotZ of the model stay as they were.
void TOpglModelManager::RotateModelXYZ(T3DModel& aModel, float aRotX, float aRotY, float aRotZ) const {
  EditModel(aModel);
  if (IsEmpty(aModel) || (IsZero(aRotX) && IsZero(aRotY) && IsZero(aRotZ))) return;
  for (T3dPoint& v : aModel.Vertices) TurnXYZ(v, aRotX, aRotY, aRotZ);
  // Normals take the same turns as the vertices, so they keep their angle to the faces.
  for (T3dPoint& n : aModel.Normals) TurnXYZ(n, aRotX, aRotY, aRotZ);
}

void TOpglModelManager::RotateModelZYX(T3DModel& aModel, float aRotX, float aRotY, float aRotZ) const {
  EditModel(aModel);
  if (IsEmpty(aModel) || (IsZero(aRotX) && IsZero(aRotY) && IsZero(aRotZ))) return;
  for (T3dPoint& v : aModel.Vertices) TurnZYX(v, aRotX, aRotY, aRotZ);
  for (T3dPoint& n : aModel.Normals) TurnZYX(n, aRotX, aRotY, aRotZ);
}

void TOpglModelManager::ScaleModel(T3DModel& aModel, float aScaleX, float aScaleY, float aScaleZ) const {
  EditModel(aModel);
  auto scale = [&](T3dPoint& p) {
    p.X *= aScaleX;
    p.Y *= aScaleY;
    p.Z *= aScaleZ;
  };
  // Position scales along with the vertices, so the model's offset from the origin grows or
  // shrinks too.
  scale(aModel.Position);
  for (T3dPoint& v : aModel.Vertices) scale(v);
  for (T3dPoint& n : aModel.Normals) scale(n);
}

void TOpglModelManager::MirrorModel(T3DModel& aModel, TMirrors Mirrors) const {
  EditModel(aModel);
  if (Mirrors.Empty()) return;
  // A factor of -1 flips an axis and 1 keeps it: with mmMirrorX alone, vertex (2, 3, 4) becomes
  // (-2, 3, 4), and Position.X changes sign as well.
  const float sx = Mirrors.Contains(mmMirrorX) ? -1.0f : 1.0f;
  const float sy = Mirrors.Contains(mmMirrorY) ? -1.0f : 1.0f;
  const float sz = Mirrors.Contains(mmMirrorZ) ? -1.0f : 1.0f;
  ScaleModel(aModel, sx, sy, sz);
}

// Turns before it shifts, since the turn is about the origin and would otherwise swing Position
// round too. Position and the angles are kept for the way back, and the CoordSystem test stops a
// second call from applying them twice.
void TOpglModelManager::LocalToWorldSystem(T3DModel& aModel) const {
  EditModel(aModel);
  if (IsEmpty(aModel) || aModel.CoordSystem != csLocal) return;
  RotateModelXYZ(aModel, aModel.RotX, aModel.RotY, aModel.RotZ);
  TranslateModel(aModel, aModel.Position.X, aModel.Position.Y, aModel.Position.Z);
  aModel.CoordSystem = csWorld;
}

void TOpglModelManager::WorldToLocalSystem(T3DModel& aModel) const {
  EditModel(aModel);
  if (IsEmpty(aModel) || aModel.CoordSystem != csWorld) return;
  // Undoes the shift first: with Position (10, 0, 0) and no turn, world vertex (12, 0, 0) returns
  // to (2, 0, 0).
  TranslateModel(aModel, -aModel.Position.X, -aModel.Position.Y, -aModel.Position.Z);
  RotateModelZYX(aModel, -aModel.RotX, -aModel.RotY, -aModel.RotZ);
  aModel.CoordSystem = csLocal;
}

// Converts one point by the model's placement without testing CoordSystem; the caller must know
// that aPt is local.
T3dPoint TOpglModelManager::LocalToWorldSystem(const T3DModel& aModel, const T3dPoint& aPt) const {
  T3dPoint p = aPt;
  TurnXYZ(p, aModel.RotX, aModel.RotY, aModel.RotZ);
  return Make3dPoint4(p.X + aModel.Position.X, p.Y + aModel.Position.Y, p.Z + aModel.Position.Z, 1);
}

T3dPoint TOpglModelManager::WorldToLocalSystem(const T3DModel& aModel, const T3dPoint& aPt) const {
  T3dPoint p = Make3dPoint4(aPt.X - aModel.Position.X, aPt.Y - aModel.Position.Y, aPt.Z - aModel.Position.Z, 1);
  TurnZYX(p, -aModel.RotX, -aModel.RotY, -aModel.RotZ);
  return p;
}

// Turns in place about the origin in Z, Y, X order, so the same angles generally give another
// result than RotateModelXYZ.
void TOpglModelManager::GLRotateT3dPoint(T3dPoint& aPt, float aRotX, float aRotY, float aRotZ) const {
  TurnZYX(aPt, aRotX, aRotY, aRotZ);
}
