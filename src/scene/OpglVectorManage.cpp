/*
 * Computes vector, angle, rotation and plane results for the scene through one stateless service
 * object, reached by a global pointer that start-up sets. The larger operations are built from the
 * small ones: reflection goes through mirroring, which uses the angle and the scaling to a length,
 * and plane distances start from the triangle normal, which is a normalised cross product. Angles
 * between vectors end in AngleBetweenVectors, the one place that guards against directions of no
 * length. The other divisions by a length are unguarded, so callers must pass non-zero vectors
 * there.
 */
#include "scene/OpglVectorManage.h"

#include <algorithm>
#include <cmath>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dQuery.h"

TOpglVectorManager* OpglVectorManager = nullptr;

namespace {

constexpr long double kPi = 3.14159265358979323846264338327950288L;

// Rounds an expression evaluated in double to the stored float.
inline float F(double aValue) { return static_cast<float>(aValue); }
// Widening one operand is enough to make a whole product double, which is why the formulas below
// wrap only the first factor. The product of two floats is exact in double.
inline double D(float aValue) { return static_cast<double>(aValue); }

T3dPoint Vec(double x, double y, double z) { return Make3dPoint(F(x), F(y), F(z)); }

bool ZeroProduct(float q) {
  // The library's shared tolerant test, through its query service once that is up.
  return M2dQueryer != nullptr ? M2dQueryer->IsEqual_Float(q, 0) : IsEqual(q, 0, M2dEpsilon);
}

}  // namespace

float AngleBetweenVectors(float ax, float ay, float az, float ox, float oy, float oz, float bx, float by, float bz) {
  // Moves O to the origin, so only the two directions from it count.
  const float a[3] = {ax - ox, ay - oy, az - oz};
  const float b[3] = {bx - ox, by - oy, bz - oz};
  // The product of both squared lengths serves the zero test and the cosine with a single square
  // root. The tolerance therefore applies to this product and not to a length: two directions of
  // length 0.01 already give 1e-8.
  const float q =
      F((D(a[0]) * a[0] + D(a[1]) * a[1] + D(a[2]) * a[2]) * (D(b[0]) * b[0] + D(b[1]) * b[1] + D(b[2]) * b[2]));
  if (ZeroProduct(q)) return 0;
  // For a = (1, 0, 0) and b = (1, 1, 0), q is 2 and the dot product 1, so the cosine is 1 /
  // sqrt(2) and the result pi / 4.
  const double dot = D(a[0]) * b[0] + D(a[1]) * b[1] + D(a[2]) * b[2];
  // Rounding can carry the cosine of (anti)parallel directions a hair past +-1, where acos has no value.
  const double cosine = std::clamp(dot / std::sqrt(D(q)), -1.0, 1.0);
  return F(std::acos(cosine));
}

// ---- arithmetic ----

T3dPoint TOpglVectorManager::VectorsAdd(const T3dPoint& v1, const T3dPoint& v2) const {
  return Make3dPoint(v1.X + v2.X, v1.Y + v2.Y, v1.Z + v2.Z);
}

T3dPoint TOpglVectorManager::VectorsSubtract(const T3dPoint& v1, const T3dPoint& v2) const {
  return Make3dPoint(v1.X - v2.X, v1.Y - v2.Y, v1.Z - v2.Z);
}

T3dPoint TOpglVectorManager::VectorsMultiply(const T3dPoint& v1, const T3dPoint& v2) const {
  return Make3dPoint(v1.X * v2.X, v1.Y * v2.Y, v1.Z * v2.Z);
}

T3dPoint TOpglVectorManager::VectorsCrossProduct(const T3dPoint& v1, const T3dPoint& v2) const {
  // Antisymmetric: swapping v1 and v2 reverses the result, and the triangle normals depend on this
  // order. Parallel vectors give a zero vector, which must not be normalised.
  return Vec(D(v1.Y) * v2.Z - D(v1.Z) * v2.Y, D(v1.Z) * v2.X - D(v1.X) * v2.Z, D(v1.X) * v2.Y - D(v1.Y) * v2.X);
}

float TOpglVectorManager::VectorsDotProduct(const T3dPoint& v1, const T3dPoint& v2) const {
  return F(D(v1.X) * v2.X + D(v1.Y) * v2.Y + D(v1.Z) * v2.Z);
}

T3dPoint TOpglVectorManager::GetReverseVector(const T3dPoint& v) const { return Make3dPoint(-v.X, -v.Y, -v.Z); }

T3dPoint TOpglVectorManager::GetScaleVector(const T3dPoint& v, float scale) const {
  return Make3dPoint(v.X * scale, v.Y * scale, v.Z * scale);
}

void TOpglVectorManager::ScaleVector(T3dPoint& v, float scale) const { ScaleVector(v, scale, scale, scale); }

void TOpglVectorManager::ScaleVector(T3dPoint& v, float scaleX, float scaleY, float scaleZ) const {
  v.X *= scaleX;
  v.Y *= scaleY;
  v.Z *= scaleZ;
}

T3dPoint TOpglVectorManager::GetScaleVectorByLength(const T3dPoint& v, float length) const {
  // A negative length reverses the direction, which GetSymmetricalVectorAboutNormal relies on. For
  // v = (3, 4, 0) and length 10 the factor is 2 and the result (6, 8, 0).
  return GetScaleVector(v, length / GetVectorLength(v));
}

void TOpglVectorManager::ScaleVectorByLength(T3dPoint& v, float Length) const {
  // The factor stays a double here, while GetScaleVectorByLength rounds it to float, so the two
  // can differ in the last digit.
  const double k = D(Length) / GetVectorLength(v);
  v.X = F(v.X * k);
  v.Y = F(v.Y * k);
  v.Z = F(v.Z * k);
}

float TOpglVectorManager::GetVectorLength(const T3dPoint& v) const {
  // Squaring in double keeps long vectors finite: a component of 1e20 squares to 1e40, beyond the
  // float range, yet its length fits a float again.
  return F(std::sqrt(D(v.X) * v.X + D(v.Y) * v.Y + D(v.Z) * v.Z));
}

float TOpglVectorManager::GetDistance(const T3dPoint& p1, const T3dPoint& p2) const {
  const double dx = D(p2.X) - p1.X, dy = D(p2.Y) - p1.Y, dz = D(p2.Z) - p1.Z;
  return F(std::sqrt(dx * dx + dy * dy + dz * dz));
}

void TOpglVectorManager::NormalizeVector(T3dPoint& v) const {
  // The length is taken once, before any component changes; measuring again between the divisions
  // would use a half-scaled vector.
  const float len = GetVectorLength(v);
  v.X /= len;
  v.Y /= len;
  v.Z /= len;
}

T3dPoint TOpglVectorManager::GetNormalizeVector(const T3dPoint& v) const {
  float len;
  return GetNormalizeVector(v, len);
}

T3dPoint TOpglVectorManager::GetNormalizeVector(const T3dPoint& v, float& vecL) const {
  // vecL is set before the division and handed back, so a caller can recognise a zero vector by
  // it.
  vecL = GetVectorLength(v);
  return Make3dPoint(v.X / vecL, v.Y / vecL, v.Z / vecL);
}

T3dPoint TOpglVectorManager::GetNormalizeVector(const T3dPoint& frPt, const T3dPoint& toPt) const {
  return GetNormalizeVector(GetVector3d(frPt, toPt));
}

void TOpglVectorManager::MoveAlongVector(T3dPoint& p, const T3dPoint& v, float distance) const {
  // Dividing by the length of v makes distance independent of it: with v = (0, 0, 2) and distance
  // 5, k is 2.5 and p.Z grows by 5. A negative distance moves backwards.
  const double k = D(distance) / GetVectorLength(v);
  p.X = F(p.X + v.X * k);
  p.Y = F(p.Y + v.Y * k);
  p.Z = F(p.Z + v.Z * k);
}

T3dPoint TOpglVectorManager::GetPointProjectOnVector(const T3dPoint& p, const T3dPoint& v) const {
  // With p = (3, 4, 0) and v = (0, 0, 2) the factor is 5 / 2 and the result (0, 0, 5); the angle
  // between p and v has no influence.
  return GetScaleVector(v, GetVectorLength(p) / GetVectorLength(v));
}

T3dPoint TOpglVectorManager::GetSymmetricalVectorAboutNormal(const T3dPoint& Vin, const T3dPoint& vNormal) const {
  const float theta = VectorsRadian(Vin, vNormal);
  // The signed length of Vin's part along the normal, negative when they point apart. Twice that
  // part minus Vin is the mirror image: Vin = (1, 1, 0) and normal (0, 2, 0) give len 1, q = (0,
  // 1, 0) and (-1, 1, 0).
  const float len = F(std::cos(D(theta)) * GetVectorLength(Vin));
  const T3dPoint q = GetScaleVectorByLength(vNormal, len);
  return Vec(2.0 * q.X - Vin.X, 2.0 * q.Y - Vin.Y, 2.0 * q.Z - Vin.Z);
}

T3dPoint TOpglVectorManager::GetReflectVectorAboutNormal(const T3dPoint& Vin, const T3dPoint& vNormal) const {
  // The arriving ray points at the surface, so it is reversed before mirroring: (1, -1, 0) on
  // normal (0, 1, 0) becomes (-1, 1, 0) and leaves as (1, 1, 0).
  return GetSymmetricalVectorAboutNormal(GetReverseVector(Vin), vNormal);
}

bool TOpglVectorManager::IsEqual(const T3dPoint& v1, const T3dPoint& v2) const {
  return v1.X == v2.X && v1.Y == v2.Y && v1.Z == v2.Z;
}

bool TOpglVectorManager::IsEqual(float a, float b) const {
  const float d = a - b;
  // Neighbouring floats above about 2e-5 are already further apart than this, so for larger values
  // only exact equality passes. NaN compares unequal.
  return d >= -1e-12 && d <= 1e-12;
}

// ---- angles ----

float TOpglVectorManager::RadianToDegree(float radian) const { return static_cast<float>(radian * (180.0L / kPi)); }

float TOpglVectorManager::DegreeToRadian(float degree) const { return static_cast<float>(degree * (kPi / 180.0L)); }

float TOpglVectorManager::VectorsRadian(const T3dPoint& v1, const T3dPoint& v2) const {
  // Unsigned and independent of the argument order; it does not tell which way v1 turns towards
  // v2.
  return AngleBetweenVectors(v1.X, v1.Y, v1.Z, 0, 0, 0, v2.X, v2.Y, v2.Z);
}

float TOpglVectorManager::VectorsDegree(const T3dPoint& v1, const T3dPoint& v2) const {
  return RadianToDegree(VectorsRadian(v1, v2));
}

namespace {

// The elevation of (s out of the plane, t in it): the degrees of atan2(s, |t|), through the
// quadrant case rule so that the results round the same way.
float Elevation(const TOpglVectorManager& m, float s, float t) {
  // r covers the full circle, and the cases fold the half with t < 0 back onto -90..90: s = 1, t =
  // -1 gives 135 and returns 45; s = -1, t = -1 gives -135 and returns -45. The min calls keep
  // rounding from passing the end of the range.
  const float r = m.RadianToDegree(F(std::atan2(D(s), D(t))));
  if (t >= 0) return r;
  if (s > 0) return std::min(180.0f - r, 90.0f);
  if (s == 0) return 0;
  return std::min(-r - 180.0f, 0.0f);
}

}  // namespace

// These three pass the component normal to the plane and one component inside it; the remaining
// one has no influence, so (5, 1, 1) has the same 45 degrees over XY as (0, 1, 1).
float TOpglVectorManager::VectorDegreeToXYplane(const T3dPoint& v) const { return Elevation(*this, v.Z, v.Y); }
float TOpglVectorManager::VectorDegreeToXZplane(const T3dPoint& v) const { return Elevation(*this, v.Y, v.X); }
float TOpglVectorManager::VectorDegreeToYZplane(const T3dPoint& v) const { return Elevation(*this, v.X, v.Z); }

void TOpglVectorManager::VectorDegreeToXYZPlane(const T3dPoint& v, float& DegToPlanXY, float& DegToPlanYZ,
                                                float& DegToPlanXZ) const {
  DegToPlanXY = VectorDegreeToXYplane(v);
  DegToPlanYZ = VectorDegreeToYZplane(v);
  DegToPlanXZ = VectorDegreeToXZplane(v);
}

// ---- rotations ----

void TOpglVectorManager::RotateToCenterAboutX(T3dPoint& p, const T3dPoint& CenterPt, float radian) const {
  const double co = std::cos(D(radian)), si = std::sin(D(radian));
  // Both offsets are saved before p changes, because the new Z still needs the old Y. A quarter
  // turn takes +Y to +Z.
  const float dy = p.Y - CenterPt.Y, dz = p.Z - CenterPt.Z;
  p.Y = F(dy * co - dz * si + CenterPt.Y);
  p.Z = F(dy * si + dz * co + CenterPt.Z);
}

void TOpglVectorManager::RotateToCenterAboutY(T3dPoint& p, const T3dPoint& CenterPt, float radian) const {
  const double co = std::cos(D(radian)), si = std::sin(D(radian));
  const float dx = p.X - CenterPt.X, dz = p.Z - CenterPt.Z;
  // The sine signs are swapped compared with the X and Z turns, since a positive turn about Y
  // takes +Z to +X.
  p.X = F(dx * co + dz * si + CenterPt.X);
  p.Z = F(dz * co - dx * si + CenterPt.Z);
}

void TOpglVectorManager::RotateToCenterAboutZ(T3dPoint& p, const T3dPoint& CenterPt, float radian) const {
  const double co = std::cos(D(radian)), si = std::sin(D(radian));
  const float dx = p.X - CenterPt.X, dy = p.Y - CenterPt.Y;
  p.X = F(dx * co - dy * si + CenterPt.X);
  p.Y = F(dx * si + dy * co + CenterPt.Y);
}

void TOpglVectorManager::RotateToCenterAboutNormal(T3dPoint& p, const T3dPoint& CenterPt, const T3dPoint& vNormal,
                                                   float radian) const {
  T3dPoint n = vNormal;
  // The matrix below is a rotation only for a unit axis; another length would also stretch the
  // point. With n = (0, 0, 1) it reduces to the turn about Z.
  NormalizeVector(n);
  const double co = std::cos(D(radian)), si = std::sin(D(radian)), t = 1 - co;
  const float xx = n.X * n.X, yy = n.Y * n.Y, zz = n.Z * n.Z;
  const float xy = n.X * n.Y, yz = n.Y * n.Z, xz = n.X * n.Z;
  const float dx = p.X - CenterPt.X, dy = p.Y - CenterPt.Y, dz = p.Z - CenterPt.Z;
  const double rx = (t * xx + co) * dx + (t * xy - si * n.Z) * dy + (t * xz + si * n.Y) * dz;
  const double ry = (t * xy + si * n.Z) * dx + (t * yy + co) * dy + (t * yz - si * n.X) * dz;
  const double rz = (t * xz - si * n.Y) * dx + (t * yz + si * n.X) * dy + (t * zz + co) * dz;
  p.X = F(CenterPt.X + rx);
  p.Y = F(CenterPt.Y + ry);
  p.Z = F(CenterPt.Z + rz);
}

void TOpglVectorManager::RotateToCenterAboutNormal_EX(T3dPoint& p, const T3dPoint& CenterPt, const T3dPoint& vNormal,
                                                      float radian) const {
  // Copies first, since p is overwritten one coordinate at a time and the later ones need the old
  // values.
  const double x = p.X, y = p.Y, z = p.Z;
  const double a = CenterPt.X, b = CenterPt.Y, c = CenterPt.Z;
  const double u = vNormal.X, v = vNormal.Y, w = vNormal.Z;
  // The axis is not normalised; the factors L and L2 in the numerators and the division by L2
  // cancel its length.
  const double L2 = u * u + v * v + w * w, L = std::sqrt(L2);
  const double co = std::cos(D(radian)), si = std::sin(D(radian));
  const double k = u * x + v * y + w * z;
  p.X = F(((a * (v * v + w * w) - u * (b * v + c * w - k)) * (1 - co) + L2 * x * co +
           L * (-c * v + b * w - w * y + v * z) * si) /
          L2);
  p.Y = F(((b * (u * u + w * w) - v * (a * u + c * w - k)) * (1 - co) + L2 * y * co +
           L * (c * u - a * w + w * x - u * z) * si) /
          L2);
  p.Z = F(((c * (u * u + v * v) - w * (a * u + b * v - k)) * (1 - co) + L2 * z * co +
           L * (-b * u + a * v - v * x + u * y) * si) /
          L2);
}

T3dPoint TOpglVectorManager::RotatePointAboutLine(const T3dPoint& p, float radian, const T3dPoint& p1,
                                                  const T3dPoint& p2) const {
  const double co = std::cos(D(radian)), si = std::sin(D(radian));
  float qx = p.X - p1.X, qy = p.Y - p1.Y, qz = p.Z - p1.Z;
  T3dPoint v = GetVector3d(p1, p2);
  NormalizeVector(v);
  // The length of the unit axis in the YZ plane. As v.X squared plus d squared is 1, d and v.X
  // serve as cosine and sine of the second alignment without any angle being computed.
  const double d = std::sqrt(D(v.Y) * v.Y + D(v.Z) * v.Z);
  float nx, ny, nz;
  // Turn about X so that the axis lies in the XZ plane, then about Y onto the Z axis.
  if (d != 0) {
    // Skipped when the axis already runs along X, where d is 0 and would be divided by. New values
    // go to ny and nz first because both need the old pair.
    ny = F((D(qy) * v.Z - D(qz) * v.Y) / d);
    nz = F((D(qy) * v.Y + D(qz) * v.Z) / d);
    qy = ny;
    qz = nz;
  }
  nx = F(qx * d - D(qz) * v.X);
  nz = F(D(qx) * v.X + qz * d);
  qx = nx;
  qz = nz;
  // The turn itself, about Z.
  nx = F(qx * co - qy * si);
  ny = F(qx * si + qy * co);
  qx = nx;
  qy = ny;
  // Undo the two alignments.
  nx = F(qx * d + D(qz) * v.X);
  // The inverse of the second alignment comes before that of the first; the other order would not
  // lead back to the original frame.
  nz = F(-D(qx) * v.X + qz * d);
  qx = nx;
  qz = nz;
  if (d != 0) {
    ny = F((D(qy) * v.Z + D(qz) * v.Y) / d);
    nz = F((-D(qy) * v.Y + D(qz) * v.Z) / d);
    qy = ny;
    qz = nz;
  }
  return Make3dPoint4(qx + p1.X, qy + p1.Y, qz + p1.Z, p.W);
}

// ---- triangles and planes ----

T3dPoint TOpglVectorManager::GetTriangleUnitNormal(const T3dPoint& pA, const T3dPoint& pB, const T3dPoint& pC,
                                                   float& vecL) const {
  // The normal points to the side from which A, B, C run counter-clockwise: (0, 0, 0), (2, 0, 0),
  // (0, 3, 0) give a cross product (0, 0, 6), vecL 6 and normal (0, 0, 1). Coinciding corners give
  // vecL 0 and no usable normal.
  return GetNormalizeVector(VectorsCrossProduct(GetVector3d(pA, pB), GetVector3d(pA, pC)), vecL);
}

float TOpglVectorManager::AreaTriangle(const T3dPoint& p1, const T3dPoint& p2, const T3dPoint& p3) const {
  return F(D(GetVectorLength(VectorsCrossProduct(GetVector3d(p1, p2), GetVector3d(p1, p3)))) * 0.5);
}

void TOpglVectorManager::GetPlanEquationParams(const T3dPoint& p1, const T3dPoint& p2, const T3dPoint& p3, float& a,
                                               float& b, float& c, float& d, float& vecL) const {
  const T3dPoint n = GetTriangleUnitNormal(p1, p2, p3, vecL);
  a = n.X;
  b = n.Y;
  c = n.Z;
  // Chosen so that p1 satisfies the equation; a plane at z = 4 with normal (0, 0, 1) gets d = -4.
  d = F(-(D(a) * p1.X + D(b) * p1.Y + D(c) * p1.Z));
}

float TOpglVectorManager::DistancePointToPlan(const T3dPoint& pt, float a, float b, float c, float d) const {
  // The division allows parameters whose normal is not a unit vector: (0, 0, 2, -8) and a point at
  // z = 1 give 6 / 2 = 3. The absolute value drops the side.
  return F(std::fabs(D(a) * pt.X + D(b) * pt.Y + D(c) * pt.Z + d) / std::sqrt(D(a) * a + D(b) * b + D(c) * c));
}

float TOpglVectorManager::DistancePointToPlan(const T3dPoint& pt, const T3dPoint& p1, const T3dPoint& p2,
                                              const T3dPoint& p3) const {
  float a, b, c, d, vecL;
  GetPlanEquationParams(p1, p2, p3, a, b, c, d, vecL);
  return DistancePointToPlan(pt, a, b, c, d);
}

float TOpglVectorManager::DistancePlanToPlan(const T3dPoint& p1, const T3dPoint& p2, const T3dPoint& p3,
                                             const T3dPoint& p4, const T3dPoint& p5, const T3dPoint& p6) const {
  float a1, b1, c1, d1, a2, b2, c2, d2, vecL;
  GetPlanEquationParams(p1, p2, p3, a1, b1, c1, d1, vecL);
  GetPlanEquationParams(p4, p5, p6, a2, b2, c2, d2, vecL);
  const float theta = VectorsDegree(Make3dPoint(a1, b1, c1), Make3dPoint(a2, b2, c2));
  // The d values are comparable only because both normals have unit length and the same direction:
  // planes at z = 1 and z = 4 have d = -1 and -4, hence distance 3.
  if (theta < 0.01f) return F(std::fabs(D(d2) - d1) / std::sqrt(D(a1) * a1 + D(b1) * b1 + D(c1) * c1));
  float best = 2147483648.0f;
  for (const T3dPoint* pi : {&p1, &p2, &p3})
    for (const T3dPoint* pj : {&p4, &p5, &p6}) best = std::min(best, GetDistance(*pi, *pj));
  return best;
}

void OpglVectorManageStartup() { OpglVectorManager = TOpglVectorManager::Create(); }

void OpglVectorManageShutdown() {
  // The null test lets shutdown run even when start-up did not create the service.
  if (OpglVectorManager != nullptr) OpglVectorManager->Free();
}
