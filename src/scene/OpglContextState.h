#pragma once
// The fixed-function state a view sets once and keeps (enables, lights, material, hints, blending, depth,
// pixel store, viewport, matrices), read from the current context and written to another one. A context
// made in place of the view's own starts from GL's defaults; what the managers set at start-up or on a
// user's command lives only in the context, so it moves with this copy. Objects (textures, lists, buffers)
// are not state: they live in the share group.
#include <memory>

class TGLContextState {
 public:
  TGLContextState();
  ~TGLContextState();
  TGLContextState(const TGLContextState&) = delete;
  TGLContextState& operator=(const TGLContextState&) = delete;

  // Reads the state of the context current on this thread.
  void Capture();
  // Writes it to the context current on this thread (not inside glBegin/glEnd).
  void Apply() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
};
