#pragma once
// The fixed-function state of a context, read from the current context and written to another one: every
// switch (the whole context's, each light's, clip plane's and texture unit's), hint, pixel-store and
// pixel-transfer value, light, material, light model, fog, point, line and polygon setting, stencil, depth,
// blend and alpha test, masks, clear values, buffers, viewport and scissor box, current values, texture
// unit's environment, coordinate generation, binding and matrix, evaluator maps and grids, pixel maps,
// polygon stipple and the matrices. A context made in place of the view's own starts from GL's defaults;
// what the managers set at start-up or on a user's command lives only in the context, so it moves with this
// copy. Objects (textures, lists, buffers) are not state: they live in the share group.
//
// Not carried, being set around each draw and never left behind between frames: the matrix and attribute
// stacks' deeper entries, the raster position, the render mode and name stack, vertex arrays (their
// pointers may name memory a release has freed), buffer and program bindings.
#include <memory>

class TGLContextState {
 public:
  TGLContextState();
  ~TGLContextState();
  TGLContextState(const TGLContextState&) = delete;
  TGLContextState& operator=(const TGLContextState&) = delete;

  // Reads the state of the context current on this thread; the context's pending GL errors are taken off.
  void Capture();
  // Writes it to the context current on this thread (not inside glBegin/glEnd), a context of the same
  // driver. Does nothing before a Capture.
  void Apply() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
};
