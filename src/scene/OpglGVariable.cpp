// Tests: tests/scene/OpglTypeDefineTest.cpp tests/scene/OpglLightGizmoTest.cpp
#include "scene/OpglGVariable.h"

#include <GL/glu.h>

GLUquadric* GlobalQuadric = nullptr;

void OpglGVariableStartup() {
  // The null check makes a repeated start-up keep the existing quadric, since replacing the
  // pointer would leak the first.
  if (GlobalQuadric == nullptr) GlobalQuadric = gluNewQuadric();
}

void OpglGVariableShutdown() {
  if (GlobalQuadric != nullptr) gluDeleteQuadric(GlobalQuadric);
  GlobalQuadric = nullptr;
}
