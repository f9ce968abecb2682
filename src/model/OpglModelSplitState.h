#pragma once
// The GL state a split pass is drawn under, as the helper contexts set it up again: the rows of the one
// table of GL state (scene/OpglContextState.h) that a pass of filled triangles from buffers reads, taken
// once a pass (TSplitFrameState) and at each material selection (TSplitMaterialState). What the helpers
// do not take must be as a new context holds it: SplitStateUncopied names the first state that is not,
// so that a setting nobody thought of keeps the pass on one context rather than being dropped.
// Used by the split draw only. Tests: the copy against the window's state in
// tests/scene/OpglContextStateTest.cpp, the pictures and refusals in tests/modelgl/ModelSplitTest.cpp and
// ModelBufferTest.cpp.
#include <GL/gl.h>

#include "scene/OpglContextState.h"

// One integer of GL state; a switch set on or off.
inline GLint SplitInteger(GLenum aName) {
  GLint v = 0;
  glGetIntegerv(aName, &v);
  return v;
}
inline void SplitSetCap(GLenum aCap, bool aOn) {
  if (aOn)
    glEnable(aCap);
  else
    glDisable(aCap);
}

constexpr int kSplitClipPlanes = kGLPassClipPlanes;

// The pass's rows of the table, the target's size and what the pass can touch of it.
struct TSplitFrameState {
  TGLPassState State;
  GLint Width = 0, Height = 0;
  // Read from State for the split's own arithmetic.
  GLint Viewport[4] = {};
  GLint DepthFunc = GL_LESS;
  GLfloat Projection[16] = {}, ModelView[16] = {};
  GLint AreaX = 0, AreaY = 0, AreaW = 0, AreaH = 0;  // viewport within target and scissor box

  // Reads the current context's state; false when the pass draws from arrays outside buffers, which the
  // helpers cannot reach.
  bool Capture(GLint aWidth, GLint aHeight);
  // Narrows the area to the window rectangle a box of object-space points [aLow, aHigh] projects into
  // under the captured matrices and viewport, with a pixel to spare: no fragment of a face inside the box
  // lands outside, so the helpers read back, and the merge reads, only that. The area stays whole when a
  // corner is at or behind the eye (or the box is not finite), and becomes empty for a box off the view.
  void Narrow(const float aLow[3], const float aHigh[3]);
  // Sets it up on the current (helper) context, with the stencil marking every pixel a fragment reaches.
  void Apply() const;
  bool operator==(const TSplitFrameState&) const = default;
};

// What a material selection sets: both sides' material, the current colour, 2D texturing of units 0 and 1.
using TSplitMaterialState = TGLSelectionState;

// The first state, by name, that a split pass would neither copy nor find at its default ("" when all
// are). The depth test must be on with LESS or LEQUAL, and the pass drawn in GL_RENDER mode into the
// window or pbuffer with no program, query or generic attribute array.
//
// The table's puDefault rows must be as on a new context of the driver (read once per display on a
// context of its own), and so must every switch the table does not hold (found there by asking GL about
// every enum). The texture environment mode of units 0 and 1 must be one the copy draws alike (MODULATE,
// REPLACE, DECAL, BLEND, ADD), and no unit may have a sampler object bound. Conditional rendering, which
// GL cannot be asked about, is not checked: nothing here uses it.
const char* SplitStateUncopied();
