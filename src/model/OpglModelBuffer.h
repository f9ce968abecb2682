#pragma once
// What the painter keeps of a model to draw it again without sending every corner: per model and GL
// share group, one vertex buffer of the distinct (vertex, normal, texture coordinate) corners and one
// index buffer of the faces in pass order (by FacePassOf: the faces of opaque materials, then those of
// transparent ones, then those no pass draws, each in face order), cut into runs of one material.
//
// The model's arrays stay the truth. An entry is used only while its model's revision count, array
// sizes and data, and the pass of each material its faces use are as when it was built; anything else
// builds it again (a material's alpha crossing 1 moves faces between the passes). The rest of a
// material is read every frame. In checking mode every use also compares a digest of the arrays and
// stops the program when they changed without the revision moving: an edit that missed EditModel.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/OpglModelManage.h"
#include "model/OpglModelPaint.h"
#include "platform/EglContext.h"
#include "scene/OpglMaterialManage.h"

// Faces of one material drawn by one call. Long runs are cut into pieces: a software rasteriser
// shades the whole index range of a draw at once, and a range of a million vertices would take fresh
// memory (and its page faults) every frame.
struct TModelBufferRun {
  uint32_t FirstFace;  // in pass order
  uint32_t FaceCount;
  int32_t MatID;
  uint32_t MinIndex, MaxIndex;  // of the corners it draws
  bool Sequential;              // its corners are MinIndex, MinIndex + 1, ... in order
};
constexpr uint32_t kModelBufferRunFaces = 8192;
// Draws a run from the entry's buffers, bound with their arrays set up on the current context.
void DrawModelBufferRun(const TModelBufferRun& aRun);

struct TModelBuffers {
  uint64_t Id = 0, Count = 0;
  TEglShareGroup Group = nullptr;
  // The arrays as they were built from.
  const void* FacesData = nullptr;
  const void* VerticesData = nullptr;
  size_t FaceCount = 0, VertexCount = 0, NormalCount = 0, TexCoordCount = 0;
  uint32_t NormalNum = 0, TextureCoordNum = 0;
  uint64_t Digest = 0;  // checking mode only
  int32_t MaxMatID = -1;
  std::vector<int32_t> UsedMatIDs;    // ascending
  std::vector<TFacePass> UsedPasses;  // the pass of each when the index buffer was built

  // The box of the model's vertices (Low above High: none), which bounds what any run draws.
  float Low[3] = {1, 1, 1}, High[3] = {0, 0, 0};
  GLuint VertexBuffer = 0, IndexBuffer = 0;
  bool Normals = false, TexCoords = false;
  GLsizei Stride = 0;  // bytes: position, then normal and texture coordinate when present
  std::vector<TModelBufferRun> Runs;
  // The runs of pass p (a TFacePass) are Runs[PassRuns[p], PassRuns[p + 1]).
  size_t PassRuns[4] = {0, 0, 0, 0};
  // The model face last in each pass (none: UINT32_MAX), whose last corner leaves GL's current normal
  // and texture coordinate as a walk would.
  uint32_t LastFace[3] = {UINT32_MAX, UINT32_MAX, UINT32_MAX};
  size_t Bytes = 0;
  // No buffers: GL or the process had no memory for them when this revision was built, and the model
  // is walked. FreedAt is the store's count of frees by ended models then.
  bool Refused = false;
  uint64_t FreedAt = 0;
};
// The one "change material, draw run" loop: runs [aFrom, aTo) in order, each fetched by aRunAt(r), with
// aBefore(r) before each (fences, marks) and aSelect(key) wherever aKeyOf(r) differs from aCurrent
// (updated). The one-context loop, the split's own share and its helpers all draw through it.
template <class TKey, class TRunAt, class TKeyOf, class TSelect, class TBefore>
void DrawRunsInOrder(size_t aFrom, size_t aTo, TKey& aCurrent, TRunAt&& aRunAt, TKeyOf&& aKeyOf, TSelect&& aSelect,
                     TBefore&& aBefore) {
  for (size_t r = aFrom; r < aTo; ++r) {
    aBefore(r);
    if (const TKey key = aKeyOf(r); key != aCurrent) {
      aSelect(key);
      aCurrent = key;
    }
    DrawModelBufferRun(aRunAt(r));
  }
}
// The one-context loop: runs [aFrom, aTo) of aEntry in order, calling aSelect(MatID) wherever a run's
// material differs from aCurrent (updated). The reference the split draw's pictures are held to.
void DrawModelBufferRuns(const TModelBuffers& aEntry, size_t aFrom, size_t aTo, int32_t& aCurrent,
                         const std::function<void(int32_t)>& aSelect);

class TModelBufferStore {
 public:
  TModelBufferStore();
  ~TModelBufferStore();
  TModelBufferStore(const TModelBufferStore&) = delete;
  TModelBufferStore& operator=(const TModelBufferStore&) = delete;

  // Whether the current context can draw from buffers (GL 1.5 entry points found, a share group known).
  bool Usable() const;
  // The entry of aModel in the current share group, built or rebuilt as needed; raises ERangeError for a
  // face index outside its array (nothing built then). aModel must have faces. An entry whose build ran
  // out of memory is Refused: it holds no buffers and is not built again until the model changes or the
  // buffers of an ended model are freed, so a model too big for the memory left is not retried every
  // frame.
  const TModelBuffers& Get(const T3DModel& aModel, const TGLMaterials& aMaterials);
  // Frees aModel's buffers in the current share group.
  void Forget(const T3DModel& aModel);
  // Frees the buffers of models that ended, where their share group is current.
  void FreeRetired();
  // Bytes held in buffers over all share groups.
  size_t Bytes() const { return FBytes; }
  // Buffer names held over all share groups, and builds begun.
  size_t Names() const { return FNames; }
  uint64_t Builds() const { return FBuilds; }
  bool Checking = false;
  // Tests: this many next builds fail as if memory ran out after their buffer names are made: the
  // process's (std::bad_alloc), or with FailBuildsInGl, GL's (GL_OUT_OF_MEMORY for the vertex storage).
  int32_t FailBuilds = 0;
  bool FailBuildsInGl = false;

  // The entry points, for the painter's draws.
  void BindBuffers(const TModelBuffers& aEntry) const;
  void UnbindBuffers() const;
  void ClientActiveTexture(GLenum aUnit) const;

 private:
  struct TKey {
    TEglShareGroup Group;
    uint64_t Id;
    bool operator==(const TKey&) const = default;
  };
  struct TKeyHash {
    size_t operator()(const TKey& k) const;
  };

  bool Valid(const TModelBuffers& aEntry, const T3DModel& aModel) const;
  // False when refused for want of memory (the entry Refused, its names freed).
  bool Build(TModelBuffers& aEntry, const T3DModel& aModel, const TGLMaterials& aMaterials);
  bool PassesMoved(const TModelBuffers& aEntry, const TGLMaterials& aMaterials) const;
  void Free(TModelBuffers& aEntry);
  void ForgetGroup(TEglShareGroup aGroup);

  std::unordered_map<TKey, TModelBuffers, TKeyHash> FEntries;
  std::unordered_set<uint64_t> FRetired;
  size_t FBytes = 0;
  size_t FNames = 0;
  uint64_t FBuilds = 0;
  uint64_t FFreed = 0;  // frees of ended models' buffers
  int32_t FGroupListener = -1;
};

// A digest of what the painter draws from: the faces' materials and indices, positions, normals and
// texture coordinates, and the two counts that switch normals and texture coordinates on.
uint64_t ModelDrawDigest(const T3DModel& aModel);
