/*
 * Projects the eight corners of an axis-aligned box and folds them into one worst case. ProjectBox
 * gathers the extremes; Inside then holds them against the caller's near distance and the view's
 * own far one.
 */
#pragma once
// Where the corners of a box fall in a perspective view record, as gluLookAt and gluPerspective place
// them: normalised device coordinates, -1..1 across the viewport, and the depth along the line of sight.
#include <algorithm>
#include <cmath>
#include <string>

#include "scene/OpglTypeDefine.h"

struct TBoxInView {
  double MaxNdc = 0;  // the largest |x| or |y| of a corner
  // Reversed extremes, so the first corner replaces both.
  double NearestDepth = 1e300, FarthestDepth = -1e300;
  bool Inside(const TGLView& aView, double aNear) const {
    return MaxNdc <= 1 && NearestDepth >= aNear && FarthestDepth <= aView.volumeFar;
  }
  std::string Describe() const {
    return "ndc " + std::to_string(MaxNdc) + ", depths " + std::to_string(NearestDepth) + ".." +
           std::to_string(FarthestDepth);
  }
};

inline TBoxInView ProjectBox(const TGLView& aView, const T3dPoint& aMin, const T3dPoint& aMax) {
  const double ex = aView.EyePoint.X, ey = aView.EyePoint.Y, ez = aView.EyePoint.Z;
  double f[3] = {aView.ViewPoint.X - ex, aView.ViewPoint.Y - ey, aView.ViewPoint.Z - ez};
  auto normalise = [](double* v) {
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) v[i] /= l;
  };
  auto cross = [](const double* a, const double* b, double* c) {
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
  };
  // With f of unit length the dot product below is a distance; eye and view point must differ, or
  // this divides by zero.
  normalise(f);
  const double up[3] = {aView.UpVector.X, aView.UpVector.Y, aView.UpVector.Z};
  double s[3], u[3];
  cross(f, up, s);
  normalise(s);
  // Unit length already, as s and f are perpendicular units.
  cross(s, f, u);
  // Tangent of half the field of view: 90 degrees gives 1, so at depth 10 the view reaches 10 up
  // and down.
  const double t = std::tan(aView.FovDegree * 3.14159265358979323846 / 360);
  const double aspect =
      aView.PortWidth > 0 && aView.PortHeight > 0 ? static_cast<double>(aView.PortWidth) / aView.PortHeight : 1.0;
  TBoxInView r;
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick the corner: 5 takes maximum X, minimum Y, maximum Z.
    const double p[3] = {(i & 1 ? aMax.X : aMin.X) - ex, (i & 2 ? aMax.Y : aMin.Y) - ey,
                         (i & 4 ? aMax.Z : aMin.Z) - ez};
    const double depth = p[0] * f[0] + p[1] * f[1] + p[2] * f[2];
    const double x = p[0] * s[0] + p[1] * s[1] + p[2] * s[2];
    const double y = p[0] * u[0] + p[1] * u[1] + p[2] * u[2];
    r.NearestDepth = std::min(r.NearestDepth, depth);
    r.FarthestDepth = std::max(r.FarthestDepth, depth);
    // At or behind the eye the division means nothing; 1e300 survives the later max, so Inside
    // fails.
    if (depth <= 0) {
      r.MaxNdc = 1e300;
      continue;
    }
    r.MaxNdc = std::max({r.MaxNdc, std::fabs(x / (depth * t * aspect)), std::fabs(y / (depth * t))});
  }
  return r;
}
