/*
 * Draws boxes and line segments in immediate mode, going through the scene manager for polygon
 * mode, blending and line width so that the old values can be read and put back. The placed box
 * only sets up a matrix and hands over to the plain one. The manager, material and vector services
 * must exist before drawing.
 */
#include "scene/OpglPaint.h"

#include <GL/gl.h>

#include <algorithm>

#include "scene/OpglManage.h"
#include "scene/OpglVectorManage.h"

TOpglPainter* OpglPainter = nullptr;

namespace {

// One face: its four corners counter-clockwise seen from outside; the normal comes from the first three.
void DrawFace(const T3dPoint& a, const T3dPoint& b, const T3dPoint& c, const T3dPoint& d) {
  // Runs between glBegin and glEnd. For -X corners (0,0,0), (0,0,1), (0,1,1) the edges' cross
  // product is (-1,0,0), pointing outward.
  float len = 0;
  const T3dPoint n = OpglVectorManager->GetTriangleUnitNormal(a, b, c, len);
  // A box flat in this face's direction has no normal: give GL a zero one rather than NaN.
  if (len == 0)
    glNormal3f(0, 0, 0);
  else
    glNormal3f(n.X, n.Y, n.Z);
  for (const T3dPoint* p : {&a, &b, &c, &d}) glVertex3f(p->X, p->Y, p->Z);
}

}  // namespace

void TOpglPainter::DrawCube(const T3dPoint& Pt1, const T3dPoint& Pt2, const TGLMaterial& aMaterial, float aAlpha,
                            uint16_t aPolygonMode) {
  // Sorting the corners keeps the winding fixed; a swapped pair on one axis would turn the normals
  // inward.
  const float x0 = std::min(Pt1.X, Pt2.X), x1 = std::max(Pt1.X, Pt2.X);
  const float y0 = std::min(Pt1.Y, Pt2.Y), y1 = std::max(Pt1.Y, Pt2.Y);
  const float z0 = std::min(Pt1.Z, Pt2.Z), z1 = std::max(Pt1.Z, Pt2.Z);
  const uint16_t oldMode = OpglManager->GetPolygonMode();
  const bool oldBlend = OpglManager->Blend();
  OpglManager->SetPolygonMode(aPolygonMode);
  OpglManager->SetBlend(aAlpha < 1);
  // Restores in its destructor, so the old state also returns when an exception leaves the
  // function.
  struct TRestore {
    uint16_t Mode;
    bool Blend;
    ~TRestore() {
      OpglManager->SetPolygonMode(Mode);
      OpglManager->SetBlend(Blend);
    }
  } restore{oldMode, oldBlend};

  // Must precede glBegin, as GL refuses texture binding and enabling inside it. Texturing depends
  // on mtTexture alone, not on mtTexture2.
  OpglMaterialManager->SelectMaterial(aMaterial, aAlpha, aMaterial.mtTexture != 0);
  auto P = [](float x, float y, float z) { return Make3dPoint(x, y, z); };
  glBegin(GL_QUADS);
  DrawFace(P(x0, y0, z0), P(x0, y0, z1), P(x0, y1, z1), P(x0, y1, z0));  // -X
  DrawFace(P(x1, y0, z0), P(x1, y1, z0), P(x1, y1, z1), P(x1, y0, z1));  // +X
  DrawFace(P(x0, y1, z0), P(x0, y1, z1), P(x1, y1, z1), P(x1, y1, z0));  // +Y
  DrawFace(P(x0, y0, z0), P(x1, y0, z0), P(x1, y0, z1), P(x0, y0, z1));  // -Y
  DrawFace(P(x0, y0, z1), P(x1, y0, z1), P(x1, y1, z1), P(x0, y1, z1));  // +Z
  DrawFace(P(x0, y0, z0), P(x0, y1, z0), P(x1, y1, z0), P(x1, y0, z0));  // -Z
  glEnd();
}

void TOpglPainter::DrawCube(const T3dPoint& Pt1, const T3dPoint& Pt2, float RotX, float RotY, float RotZ,
                            const T3dPoint& aPosition, const TGLMaterial& aMaterial, float aAlpha,
                            uint16_t aPolygonMode) {
  glPushMatrix();
  struct TPop {
    ~TPop() { glPopMatrix(); }
  } pop;
  // The last matrix call acts first on a vertex: with RotX and RotZ both 90, (1,0,0) goes to
  // (0,1,0), then (0,0,1), and only then is moved.
  glTranslatef(aPosition.X, aPosition.Y, aPosition.Z);
  glRotatef(RotX, 1, 0, 0);
  glRotatef(RotY, 0, 1, 0);
  glRotatef(RotZ, 0, 0, 1);
  DrawCube(Pt1, Pt2, aMaterial, aAlpha, aPolygonMode);
}

void TOpglPainter::DrawLine(const T3dPoint& Pt1, const T3dPoint& Pt2, int32_t LineW) {
  const int32_t oldWidth = OpglManager->LineWidth();
  // Set before glBegin, because GL does not accept a width change inside the pair.
  OpglManager->SetLineWidth(LineW);
  glBegin(GL_LINES);
  glVertex3f(Pt1.X, Pt1.Y, Pt1.Z);
  glVertex3f(Pt2.X, Pt2.Y, Pt2.Z);
  glEnd();
  OpglManager->SetLineWidth(oldWidth);
}

void OpglPaintStartup() { OpglPainter = TOpglPainter::Create(); }

void OpglPaintShutdown() {
  if (OpglPainter != nullptr) OpglPainter->Free();
}
