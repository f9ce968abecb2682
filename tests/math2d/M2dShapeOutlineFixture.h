#pragma once
// An outline written by the shape decoder into a buffer of its own from a start index, with guard
// points before it that must stay, and the measures the outline tests compare.
#include <cstdint>
#include <ostream>
#include <vector>

#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dTypeDefine.h"
#include "platform/OpenArray.h"

inline std::ostream& operator<<(std::ostream& os, const TFPoint& p) { return os << '(' << p.X << ", " << p.Y << ')'; }

struct TOutlineBuffer {
  static constexpr TFPoint kGuard{-999, -999};
  std::vector<TFPoint> Buffer;
  int32_t Start;
  int32_t Num = -1;

  explicit TOutlineBuffer(int32_t aStart = 3, size_t aSize = 50000) : Buffer(aSize, kGuard), Start(aStart) {}
  TOpenArray<TFPoint> Out() { return TOpenArray<TFPoint>(Buffer); }
  TFPoint operator[](int32_t i) const { return Buffer[size_t(Start + i)]; }
  TFPoint Last() const { return (*this)[Num - 1]; }
  // Points Start + aFrom .. Start + aFrom + aCount - 1 (all written points by default).
  std::vector<TFPoint> Points(int32_t aFrom = 0, int32_t aCount = -1) const {
    const int32_t n = aCount < 0 ? Num - aFrom : aCount;
    return {Buffer.begin() + Start + aFrom, Buffer.begin() + Start + aFrom + n};
  }
  bool GuardsKept() const {
    for (int32_t i = 0; i < Start; ++i)
      if (Buffer[size_t(i)].X != kGuard.X || Buffer[size_t(i)].Y != kGuard.Y) return false;
    return true;
  }
};

// Both outlines hold the same points, exactly.
inline bool SamePoints(const std::vector<TFPoint>& a, const std::vector<TFPoint>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].X != b[i].X || a[i].Y != b[i].Y) return false;
  return true;
}

// Positive for a counter-clockwise ring (y up), from the polygon service's shoelace sum.
inline double ShoelaceArea(const std::vector<TFPoint>& p) {
  double area = 0;
  const TRotateOrient orient = M2dPolygonManager->GetPolygonOrientation_TDynFPoints(p, area);
  return orient == oCCW ? area : -area;
}
