#pragma once
// Measures of triangle meshes that tests compare with closed forms.
#include <cmath>
#include <cstdint>

#include "model/OpglModelManage.h"

// Sum over the faces of the signed tetrahedra from the origin: the enclosed volume, positive when the
// faces turn outward.
inline double SignedVolume(const T3DModel& m) {
  double v = 0;
  for (const TTriangle& f : m.Faces) {
    const T3dPoint &a = m.Vertices[f.V1], &b = m.Vertices[f.V2], &c = m.Vertices[f.V3];
    v += a.X * (double(b.Y) * c.Z - double(b.Z) * c.Y) - a.Y * (double(b.X) * c.Z - double(b.Z) * c.X) +
         a.Z * (double(b.X) * c.Y - double(b.Y) * c.X);
  }
  return v / 6;
}

// A relief's vertex count for a W x H grid: the surface and one ring of lower vertices under its edge.
inline uint32_t ReliefVertexCount(uint32_t W, uint32_t H) { return W * H + 2 * W + 2 * H - 4; }

// A relief's triangle count for a W x H grid: the surface, the walls and the base strip; a closed
// triangulated sphere, so 2 (V - 2).
inline uint32_t ReliefFaceCount(uint32_t W, uint32_t H) {
  return 2 * (W - 1) * (H - 1) + 4 * (W - 1) + 4 * (H - 1) + 2 * (W + H - 3);
}

// The volume between a relief's height field (its first W x H vertices) and the base level, cell by cell.
inline double VolumeUnderSurface(const T3DModel& m, uint32_t W, uint32_t H, double baseZ) {
  double v = 0;
  auto tri = [&](uint32_t i, uint32_t j, uint32_t k) {
    const T3dPoint &a = m.Vertices[i], &b = m.Vertices[j], &c = m.Vertices[k];
    const double area =
        std::fabs((double(b.X) - a.X) * (double(c.Y) - a.Y) - (double(c.X) - a.X) * (double(b.Y) - a.Y)) / 2;
    v += area * ((double(a.Z) + b.Z + c.Z) / 3 - baseZ);
  };
  for (uint32_t y = 0; y + 1 < H; ++y)
    for (uint32_t x = 0; x + 1 < W; ++x) {
      const uint32_t a = y * W + x, b = a + 1, c = a + W, d = c + 1;
      tri(a, c, b);
      tri(b, c, d);
    }
  return v;
}
