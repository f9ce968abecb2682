#pragma once
// Small scenes for the painter and picker tests: flat quads of one material each, emissive materials
// (so colours show without lights) and a plain view looking down -Z.
#include <cstdint>
#include <string>

#include <GL/gl.h>

#include "model/OpglModelManage.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglTypeDefine.h"

// A material that shows (r, g, b) with lighting on and no lights; alpha in diffuse and mtAlpha.
inline TGLMaterial EmissiveMaterial(float r, float g, float b, float aAlpha) {
  TGLMaterial m = SelfIllumMaterial;
  m.mtAlpha = aAlpha;
  m.mtEmission = {r, g, b, aAlpha};
  m.mtDiffuse = {0, 0, 0, aAlpha};
  m.mtTexture = m.mtTexture2 = 0;
  return m;
}

// Appends the quad x0..x1 by y0..y1 at height z (two faces, material aMatID) to the model, with
// texture coordinates 0..1 over it and normals +Z.
inline void AddQuad(T3DModel& m, float x0, float y0, float x1, float y1, float z, int32_t aMatID) {
  const uint32_t base = static_cast<uint32_t>(m.Vertices.size());
  const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1}, ss[4] = {0, 1, 1, 0}, ts[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    m.Vertices.push_back(Make3dPoint4(xs[i], ys[i], z, 1));
    m.Normals.push_back(Make3dPoint4(0, 0, 1, 1));
    TTextureST st;
    st.tS = ss[i];
    st.tT = ts[i];
    m.TextureCoords.push_back(st);
  }
  const uint32_t corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (const auto& c : corners) {
    TTriangle f{};
    f.MatID = aMatID;
    for (int j = 0; j < 3; ++j) f.VertexIDs[j] = f.NormalIDs[j] = f.TextureIDs[j] = base + c[j];
    m.Faces.push_back(f);
  }
  m.VerticeNum = m.NormalNum = m.TextureCoordNum = static_cast<uint32_t>(m.Vertices.size());
  m.FaceNum = static_cast<uint32_t>(m.Faces.size());
}

inline T3DModel QuadModel(const std::string& aName, float x0, float y0, float x1, float y1, float z, int32_t aMatID) {
  T3DModel m;
  m.Name = aName;
  m.CoordSystem = csWorld;
  AddQuad(m, x0, y0, x1, y1, z, aMatID);
  return m;
}

// A view of the 64 x 64 fixture looking from (0, 0, aEyeZ) at the origin.
inline TGLView LookDown(TProjectionMode aMode, float aEyeZ) {
  TGLView v{};
  v.ProjectionMode = aMode;
  v.ViewSide = vsUser;
  v.PortLeft = v.PortBottom = 0;
  v.PortWidth = v.PortHeight = 64;
  v.EyePoint = Make3dPoint4(0, 0, aEyeZ, 1);
  v.ViewPoint = Make3dPoint4(0, 0, 0, 1);
  v.UpVector = Make3dPoint4(0, 1, 0, 1);
  v.FovDegree = 52;
  v.volumeNear = 1;
  v.volumeFar = 1000;
  return v;
}

// An orthographic view of -1..1 looking down -Z with lighting on and no light or ambient, so only
// emission (and the textures it is modulated by) shows; depth test on, cleared to black.
inline void SetEmissionOnlyOrthoScene() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_LIGHTING);
  for (int i = 0; i < 8; ++i) glDisable(GL_LIGHT0 + i);
  const GLfloat none[4] = {0, 0, 0, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
