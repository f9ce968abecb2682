#pragma once
// The few vector sums the polygon cutter's steps take in space, in double whatever float the corners
// are in.
#include "scene/OpglTypeDefine.h"

namespace spacevec {

struct TVec {
  double X, Y, Z;
};

inline TVec Sub(const T3dPoint& a, const T3dPoint& b) {
  return {static_cast<double>(a.X) - b.X, static_cast<double>(a.Y) - b.Y, static_cast<double>(a.Z) - b.Z};
}
inline TVec Cross(const TVec& a, const TVec& b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
inline double Dot(const TVec& a, const TVec& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }

}  // namespace spacevec
