#pragma once
// The 3D vector arithmetic of the scene: sums and products, lengths and normalising, angles, rotations
// about an axis through a centre, triangle normals and areas, plane equations and distances.
//
// Coordinates, lengths and angles are floats; sines and cosines stay doubles, and expressions are
// evaluated in double and rounded to float where a value is stored. Only X, Y and Z take part; in-place
// operations keep W, returned vectors carry W = 1 (RotatePointAboutLine keeps the point's W).
// Rotations take radians and turn counter-clockwise seen from the positive end of the axis.
// A zero-length vector where an operation divides by a length has no defined result; the angle
// operations give 0 for a zero-length direction.
#include "scene/OpglTypeDefine.h"
#include "utility/ServiceTemplate.h"

// The angle at O between the directions to A and to B, in radians (0..pi); 0 when either direction has
// (nearly) zero length.
float AngleBetweenVectors(float ax, float ay, float az, float ox, float oy, float oz, float bx, float by, float bz);

class TOpglVectorManager;
extern TOpglVectorManager* OpglVectorManager;

class TOpglVectorManager : public TService<TOpglVectorManager, &OpglVectorManager> {
  RV_SERVICE(TOpglVectorManager, OpglVectorManager)

 public:
  static constexpr const char* UnitName = "OpglVectorManage";

  // ---- arithmetic ----
  T3dPoint VectorsAdd(const T3dPoint& v1, const T3dPoint& v2) const;
  T3dPoint VectorsSubtract(const T3dPoint& v1, const T3dPoint& v2) const;
  T3dPoint VectorsMultiply(const T3dPoint& v1, const T3dPoint& v2) const;
  T3dPoint VectorsCrossProduct(const T3dPoint& v1, const T3dPoint& v2) const;
  float VectorsDotProduct(const T3dPoint& v1, const T3dPoint& v2) const;
  T3dPoint GetReverseVector(const T3dPoint& v) const;
  T3dPoint GetScaleVector(const T3dPoint& v, float scale) const;
  void ScaleVector(T3dPoint& v, float scale) const;
  void ScaleVector(T3dPoint& v, float scaleX, float scaleY, float scaleZ) const;
  T3dPoint GetScaleVectorByLength(const T3dPoint& v, float length) const;
  void ScaleVectorByLength(T3dPoint& v, float Length) const;
  float GetVectorLength(const T3dPoint& v) const;
  float GetDistance(const T3dPoint& p1, const T3dPoint& p2) const;
  void NormalizeVector(T3dPoint& v) const;
  T3dPoint GetNormalizeVector(const T3dPoint& v) const;
  T3dPoint GetNormalizeVector(const T3dPoint& v, float& vecL) const;
  T3dPoint GetNormalizeVector(const T3dPoint& frPt, const T3dPoint& toPt) const;
  void MoveAlongVector(T3dPoint& p, const T3dPoint& v, float distance) const;
  // The direction of v with the length of p.
  T3dPoint GetPointProjectOnVector(const T3dPoint& p, const T3dPoint& v) const;
  // The mirror image of Vin about the line of vNormal.
  T3dPoint GetSymmetricalVectorAboutNormal(const T3dPoint& Vin, const T3dPoint& vNormal) const;
  // The direction of a ray arriving along Vin after it bounces off a surface with normal vNormal.
  T3dPoint GetReflectVectorAboutNormal(const T3dPoint& Vin, const T3dPoint& vNormal) const;
  // X, Y and Z exactly equal; W is not compared.
  bool IsEqual(const T3dPoint& v1, const T3dPoint& v2) const;
  // a - b, stored as a float, within [-1e-12, 1e-12].
  bool IsEqual(float a, float b) const;

  // ---- angles ----
  float RadianToDegree(float radian) const;
  float DegreeToRadian(float degree) const;
  float VectorsRadian(const T3dPoint& v1, const T3dPoint& v2) const;
  float VectorsDegree(const T3dPoint& v1, const T3dPoint& v2) const;
  // Elevations over a coordinate plane in degrees, -90..90.
  float VectorDegreeToXYplane(const T3dPoint& v) const;
  float VectorDegreeToXZplane(const T3dPoint& v) const;
  float VectorDegreeToYZplane(const T3dPoint& v) const;
  void VectorDegreeToXYZPlane(const T3dPoint& v, float& DegToPlanXY, float& DegToPlanYZ, float& DegToPlanXZ) const;

  // ---- rotations (radians) ----
  void RotateToCenterAboutX(T3dPoint& p, const T3dPoint& CenterPt, float radian) const;
  void RotateToCenterAboutY(T3dPoint& p, const T3dPoint& CenterPt, float radian) const;
  void RotateToCenterAboutZ(T3dPoint& p, const T3dPoint& CenterPt, float radian) const;
  void RotateToCenterAboutNormal(T3dPoint& p, const T3dPoint& CenterPt, const T3dPoint& vNormal, float radian) const;
  // The same turn in closed form, for an axis of any non-zero length.
  void RotateToCenterAboutNormal_EX(T3dPoint& p, const T3dPoint& CenterPt, const T3dPoint& vNormal, float radian) const;
  // p turned about the line from p1 to p2 (counter-clockwise seen from p2 towards p1).
  T3dPoint RotatePointAboutLine(const T3dPoint& p, float radian, const T3dPoint& p1, const T3dPoint& p2) const;

  // ---- triangles and planes (a·x + b·y + c·z + d = 0) ----
  // The unit normal of the triangle; vecL receives the length of the cross product (twice the area).
  T3dPoint GetTriangleUnitNormal(const T3dPoint& pA, const T3dPoint& pB, const T3dPoint& pC, float& vecL) const;
  float AreaTriangle(const T3dPoint& p1, const T3dPoint& p2, const T3dPoint& p3) const;
  void GetPlanEquationParams(const T3dPoint& p1, const T3dPoint& p2, const T3dPoint& p3, float& a, float& b, float& c,
                             float& d, float& vecL) const;
  float DistancePointToPlan(const T3dPoint& pt, float a, float b, float c, float d) const;
  float DistancePointToPlan(const T3dPoint& pt, const T3dPoint& p1, const T3dPoint& p2, const T3dPoint& p3) const;
  // Planes within 0.01 degrees of parallel: their distance; others (also opposite normals): the
  // smallest distance between the corners, at most 2^31.
  float DistancePlanToPlan(const T3dPoint& p1, const T3dPoint& p2, const T3dPoint& p3, const T3dPoint& p4,
                           const T3dPoint& p5, const T3dPoint& p6) const;

 private:
  TOpglVectorManager() = default;
  ~TOpglVectorManager() = default;
};

void OpglVectorManageStartup();
void OpglVectorManageShutdown();
