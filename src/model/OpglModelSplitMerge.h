#pragma once
// The owner's side of a split pass: one full-view program keeps, pixel by pixel, the nearest of the
// helpers' layers (on equal depths the later chunk by its mark under GL_LEQUAL, the earlier under
// GL_LESS; OpglModelSplitHelpers.h) and writes its
// colour and depth, exact to the bit, against what the target holds already. A fence after each merge
// lets the next pass wait until the owner's rasteriser has read the helpers' textures before they draw
// into them again. (Mesa 22.3's llvmpipe rasterises the scenes of all contexts in the order they are
// flushed, and a helper writes its textures only after waiting for a scene flushed after the merge's, so
// there the merge has read them first anyway; the fence keeps that so on a driver that does not.)
// Used by the split draw only.
#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class TSplitMerger {
 public:
  // Merges the layers (colour texture, depth-and-mark texture), in any order, into the current target
  // within aArea (x, y, width, height: what the helpers read back); false when the program cannot be made.
  bool Merge(const std::vector<std::pair<GLuint, GLuint>>& aLayers, bool aLess, const std::array<GLint, 4>& aArea);
  // Waits for the last merge's fence where its context is current; forgets it elsewhere (the driver then
  // keeps the textures alive while it reads them). Call before the helpers draw again.
  void AwaitLast(bool aOwnerCurrent);
  // Forgets the programs and the last fence, deleting them where a context of the owner's share group is
  // current (elsewhere they go with the share group).
  void Forget(bool aGroupCurrent);
  // The names of the programs made and not forgotten.
  std::vector<GLuint> Programs() const {
    std::vector<GLuint> names;
    for (const auto& [key, program] : FPrograms) names.push_back(program);
    return names;
  }
  // Merges that the next pass had to wait for, for tests.
  uint64_t Waits() const { return FWaits; }
  // Checking: each merge sets a second fence before its own, which only LastMergeRead looks at, so that
  // whether the last merge was read before the helpers draw again is seen apart from the wait that sees
  // to it.
  bool Witness = false;
  // Whether the last merge's witness has signalled (true with none); it is forgotten either way.
  bool LastMergeRead();

 private:
  GLuint Program(size_t aLayers, bool aLess);

  std::map<std::pair<size_t, bool>, GLuint> FPrograms;
  void* FFence = nullptr;
  void* FWitness = nullptr;
  uint64_t FWaits = 0;
};
