#pragma once
// The scene's one GLU quadric, shared by the sphere and cylinder drawers, which never change its
// settings. It needs no render context, so it exists from the module's start-up to its shutdown.
class GLUquadric;

extern GLUquadric* GlobalQuadric;

// Module start-up and shutdown (registered in SceneModules.cpp).
void OpglGVariableStartup();
void OpglGVariableShutdown();
