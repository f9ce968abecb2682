#pragma once
// The benches' big model: a rippled torus of 1000 x 500 quads, exactly 1,000,000 triangles over 500,000
// shared vertices, without normals.
#include <cmath>
#include <cstdint>
#include <numbers>

#include "model/OpglModelManage.h"

// Radius 40 and tube radius 15 with ripples on it, so that the lights show a relief.
inline T3DModel MakeRippledTorus() {
  constexpr uint32_t kAround = 1000, kTube = 500;
  T3DModel m;
  m.Name = "Torus";
  m.CoordSystem = csWorld;
  OpglModelManager->InitialModel(m, kAround * kTube, 0, 0, 2 * kAround * kTube);
  constexpr float kPi = std::numbers::pi_v<float>;
  for (uint32_t i = 0; i < kAround; ++i)
    for (uint32_t j = 0; j < kTube; ++j) {
      const float a = 2 * kPi * static_cast<float>(i) / kAround, b = 2 * kPi * static_cast<float>(j) / kTube;
      const float r = 15 + 0.8f * std::sin(24 * a) * std::sin(12 * b);
      const float d = 40 + r * std::cos(b);
      m.Vertices[i * kTube + j] = T3dPoint{{{d * std::cos(a), r * std::sin(b), d * std::sin(a), 1}}};
    }
  TTriangle* f = m.Faces.data();
  for (uint32_t i = 0; i < kAround; ++i)
    for (uint32_t j = 0; j < kTube; ++j) {
      const uint32_t i1 = (i + 1) % kAround, j1 = (j + 1) % kTube;
      const uint32_t v00 = i * kTube + j, v01 = i * kTube + j1, v10 = i1 * kTube + j, v11 = i1 * kTube + j1;
      const uint32_t halves[2][3] = {{v00, v01, v11}, {v00, v11, v10}};  // counter-clockwise from outside
      for (const auto& c : halves) {
        *f = TTriangle{};
        f->V1 = f->N1 = f->T1 = c[0];
        f->V2 = f->N2 = f->T2 = c[1];
        f->V3 = f->N3 = f->T3 = c[2];
        ++f;
      }
    }
  return m;
}
