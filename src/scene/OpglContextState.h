#pragma once
// The fixed-function state of a context, in one table read from the current context and written to
// another: every switch (the whole context's, each light's, clip plane's and texture unit's), hint,
// pixel-store and pixel-transfer value, light, material, light model, fog, point, line and polygon
// setting, stencil, depth, blend and alpha test, masks, clear values, buffers, viewport and scissor box,
// current values, texture unit's environment, coordinate generation, binding and matrix, evaluator maps
// and grids, pixel maps, polygon stipple and the matrices. Objects (textures, lists, buffers) are not
// state: they live in the share group.
//
// The contexts that draw the window's frame take its state through this table, and each row says what it
// is to each of them (the export's off-screen context takes the settings a person made by the services'
// replay of their recorded calls instead, ReCallAll, as it sets its own viewport, projection and clear):
// - a context made in place of the view's own (TGLContextState) starts from GL's defaults and takes every
//   row: what the managers set at start-up or on a user's command lives only in the context;
// - the split draw's helpers (model/OpglModelSplitState.h), each drawing a share of one pass of filled
//   triangles from buffers, take the rows such a pass reads, once a pass (TGLPassState) or at each
//   material selection (TGLSelectionState), and the pass's vertex arrays; a pass splits only while the
//   rows it would read but the helpers do not take are as a new context holds them (TGLPassDefaults).
//
// Not carried by the renewal, being set around each draw and never left behind between frames: the
// matrix and attribute stacks' deeper entries, the raster position, the render mode and name stack,
// vertex arrays (their pointers may name memory a release has freed), buffer and program bindings.
#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// What a row of the table is to a pass split over helper contexts.
enum TGLPassUse : uint8_t {
  puPass,       // read once a pass, written on each helper before it draws
  puSelection,  // read at each material selection, written before the runs it selected
  puDefault,    // the pass splits only while it reads as on a new context
  puUnread,     // a pass of filled triangles from buffers does not read it, or only under a puDefault switch
};

// The lights, clip planes and texture units a pass carries; every switch and coordinate array of the
// units past these is puDefault.
constexpr int32_t kGLPassLights = 8, kGLPassClipPlanes = 8, kGLPassUnits = 2;
// The numbers the rows of each use take (the table's source checks them).
constexpr size_t kGLPassRoom = 406, kGLSelectionRoom = 42;

// The rows of one use, read from the current context and written to the current one, in storage of
// their own: no allocation and no error checks, for every pass. The driver must have what they call
// (GLPassRowsCallable) and GL_MAX_LIGHTS and GL_MAX_CLIP_PLANES must be the counts above.
template <TGLPassUse Use, size_t Room>
class TGLPassRows {
 public:
  void Capture();
  // Leaves the active texture units as it found them.
  void Apply() const;
  bool operator==(const TGLPassRows&) const = default;

 protected:
  std::array<GLdouble, Room> FValues{};
};

// Once a pass: transforms, viewport and scissor box, lights, clip planes, the switches, hints and values
// that shape filled triangles, units 0 and 1's environment, matrix and coordinates, and the vertex, normal
// and coordinate arrays with the element buffer.
class TGLPassState : public TGLPassRows<puPass, kGLPassRoom> {
 public:
  // Where the values read under aName (GL_VIEWPORT, GL_DEPTH_FUNC, GL_PROJECTION_MATRIX, a switch...) are
  // kept, the same for every pass; kNoPlace for a name the pass does not take.
  static constexpr size_t kNoPlace = SIZE_MAX;
  static size_t Place(GLenum aName);
  const GLdouble* At(size_t aPlace) const { return FValues.data() + aPlace; }
  // Whether every array the pass reads is in a buffer (a helper cannot reach the caller's memory).
  bool ArraysInBuffers() const;
};

// At each material selection: both sides' material, the current colour, 2D texturing of units 0 and 1.
class TGLSelectionState : public TGLPassRows<puSelection, kGLSelectionRoom> {};

// The driver has every entry point the pass rows call.
bool GLPassRowsCallable();

// The rows a pass needs as a new context holds them: puDefault rows, and every switch and coordinate
// array of the units past kGLPassUnits.
class TGLPassDefaults {
 public:
  TGLPassDefaults();
  ~TGLPassDefaults();
  TGLPassDefaults(TGLPassDefaults&&) noexcept;
  TGLPassDefaults& operator=(TGLPassDefaults&&) noexcept;

  // Reads them on the current context, which is at GL's defaults; rows the driver lacks are left out.
  void Capture();
  // What else a pass asks of each texture unit, called with the unit active: "" when it may split.
  using TUnitCheck = const char* (*)(int32_t aUnit);
  // The first of them the current context holds otherwise, by name ("unit 3 GL_TEXTURE_2D"), else what
  // aUnitCheck says of the first unit it does not pass; "" when none (or before a Capture).
  const char* Away(TUnitCheck aUnitCheck = nullptr) const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
};

// Whether the table holds the switch aCap (the whole context's, a light's, clip plane's, texture unit's
// or client array's): a switch it does not hold is carried by no context.
bool GLStateHoldsSwitch(GLenum aCap);
