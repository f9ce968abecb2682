#pragma once
// For the scene library's own sources: a flat projection pushed over the scene's matrices for 2D
// drawing, and popped again.
#include <GL/gl.h>

// Pushes both matrices: the projection becomes the orthographic box given, the model-view the
// identity. The matrix mode is the model-view afterwards.
inline void PushOrthoMatrices(double aLeft, double aRight, double aBottom, double aTop, double aNear, double aFar) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(aLeft, aRight, aBottom, aTop, aNear, aFar);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

// PushOrthoMatrices with one unit per window pixel of the viewport (x, y, width, height).
inline void PushWindowPixelMatrices(const GLint aViewport[4]) {
  PushOrthoMatrices(aViewport[0], aViewport[0] + aViewport[2], aViewport[1], aViewport[1] + aViewport[3], -1, 1);
}

// Pops what PushOrthoMatrices pushed; the matrix mode is the model-view afterwards.
inline void PopOrthoMatrices() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}
