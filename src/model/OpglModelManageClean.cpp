// Clean-up, merging and splitting of the model service.
// Tests: tests/model/OpglModelCleanTest.cpp tests/modelgl/ModelEditTest.cpp
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "math2d/M2dGVariable.h"
#include "model/OpglModelManage.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/UiServices.h"

namespace {

// Shrinks, joins and cuts triangle meshes by renumbering: old indices go through a map, or get an
// offset, and the arrays change to match. Faces refer to vertices, normals, texture coordinates
// and materials by position, so an array and the indices into it have to change together, and the
// stored count is set again from the array's length. Face removal takes two steps: faces are
// marked osDeleted, then ApplyFaceDeleted erases the marked ones. Vertices are merged before faces
// are compared, because that comparison goes by index and not by position.
uint32_t Length32(std::size_t n) { return static_cast<uint32_t>(n); }

// Ascending distinct values of one index kind, whether or not they lie inside their array: a byte mark
// per index up to the largest one, or a sort when the indices are too sparse for marks.
template <class Pick>
TIntegers UsedIndices(const T3DModel& aModel, std::size_t aLength, Pick aPick) {
  TIntegers used;
  if (aModel.Faces.empty()) return used;
  uint32_t largest = 0;
  for (const TTriangle& f : aModel.Faces)
    for (uint32_t i : aPick(f)) largest = std::max(largest, i);
  // Widened before adding 1, so the largest 32-bit index does not wrap to 0 where size_t has 64
  // bits.
  const std::size_t marks = static_cast<std::size_t>(largest) + 1;
  // Marks are used while their number stays in proportion to the model. With 10 elements and 4
  // faces the limit is 26, so a largest index of 25 is marked and one of 26 goes to the sort. One
  // stray huge index therefore cannot demand a huge mark array.
  if (marks <= aLength + 4 * aModel.Faces.size()) {
    std::vector<uint8_t> mark(marks, 0);
    for (const TTriangle& f : aModel.Faces)
      for (uint32_t i : aPick(f)) mark[i] = 1;
    for (std::size_t i = 0; i < marks; ++i)
      if (mark[i]) used.push_back(static_cast<int32_t>(i));
    return used;
  }
  std::vector<uint32_t> all;
  all.reserve(aModel.Faces.size() * 3);
  for (const TTriangle& f : aModel.Faces)
    for (uint32_t i : aPick(f)) all.push_back(i);
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  for (uint32_t i : all) used.push_back(static_cast<int32_t>(i));
  return used;
}

// Sorted triple packed for a hash set of face keys.
struct TTripleKey {
  uint32_t a, b, c;
  bool operator==(const TTripleKey&) const = default;
};
// Each component gets its own multiplier, so equal values in different places contribute
// differently, and the final shift folds high bits into the low ones. A collision costs only time,
// since equality is decided by TTripleKey's comparison.
struct TTripleHash {
  std::size_t operator()(const TTripleKey& k) const {
    uint64_t h = k.a * 0x9E3779B97F4A7C15ull;
    h ^= (k.b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= (k.c + 0x85EBCA77C2B2AE63ull) * 0x165667B19E3779F9ull;
    return static_cast<std::size_t>(h ^ (h >> 31));
  }
};

// One pass of DeleteUnUsedOnes over one kind of index: new order is the order of first use.
template <class T, class Triple>
void PackUsed(T3DModel& m, std::vector<T>& aArray, uint32_t& aCount, Triple aTriple) {
  // With no array there is nothing to pack, and the faces keep whatever indices of this kind they
  // hold.
  if (aArray.empty()) return;
  const std::size_t n = aArray.size();
  // All indices are checked before the first one is rewritten, so a bad index raises the error
  // with this array and its indices still matching. The cast only satisfies the picker's
  // signature; this loop just reads.
  for (const TTriangle& f : m.Faces)
    for (uint32_t i : aTriple(const_cast<TTriangle&>(f)))
      if (i >= n) throw ERangeError();
  // -1 means not packed yet. Corners using 5, 2, 5 become 0, 1, 0, and the packed array holds old
  // elements 5 and 2 in that order.
  std::vector<int64_t> map(n, -1);
  std::vector<T> packed;
  for (TTriangle& f : m.Faces)
    for (uint32_t& i : aTriple(f)) {
      if (map[i] < 0) {
        map[i] = static_cast<int64_t>(packed.size());
        packed.push_back(aArray[i]);
      }
      i = static_cast<uint32_t>(map[i]);
    }
  aArray = std::move(packed);
  aCount = Length32(aArray.size());
}

}  // namespace

bool TOpglModelManager::Same(const T3dPoint& aPt, const T3dPoint& bPt) const {
  return IsEqual(aPt.X, bPt.X, 1e-8) && IsEqual(aPt.Y, bPt.Y, 1e-8) && IsEqual(aPt.Z, bPt.Z, 1e-8);
}

// Corners are compared in place, so the same triangle starting at another corner counts as
// different. The first differing corner ends the test, and indices of later corners are then not
// checked.
bool TOpglModelManager::Same(const T3DModel& aModel, const TTriangle& aFace, const TTriangle& bFace) const {
  for (int k = 0; k < 3; ++k) {
    if (aFace.VertexIDs[k] >= aModel.Vertices.size() || bFace.VertexIDs[k] >= aModel.Vertices.size())
      throw ERangeError();
    if (!Same(aModel.Vertices[aFace.VertexIDs[k]], aModel.Vertices[bFace.VertexIDs[k]])) return false;
  }
  return true;
}

// aMatID is stored without a check against any material list; DeleteUnUsedMaterial later raises
// ERangeError if it lies outside the list given there.
void TOpglModelManager::AssignMaterialID(T3DModel& aModel, int32_t aMatID) const {
  EditModel(aModel);
  for (TTriangle& f : aModel.Faces) f.MatID = aMatID;
}

void TOpglModelManager::GetUsedMaterialID(const T3DModel& aModel, const TGLMaterials& aMaterials,
                                          TIntegers& UsedMaterialIDs, bool DoInitialize) const {
  if (DoInitialize) UsedMaterialIDs.clear();
  if (IsEmpty(aModel) || aMaterials.empty()) return;
  // Seeded with the ids already listed, so calls with DoInitialize false can collect over several
  // models without repeats. Ids are not checked against the material list's length here.
  std::unordered_set<int32_t> seen(UsedMaterialIDs.begin(), UsedMaterialIDs.end());
  for (const TTriangle& f : aModel.Faces)
    if (seen.insert(f.MatID).second) UsedMaterialIDs.push_back(f.MatID);
}

void TOpglModelManager::GetUsedMaterialID(const T3dModels& aModels, const TGLMaterials& aMaterials,
                                          TIntegers& UsedMaterialIDs) const {
  // An empty model list returns before the clear, so the caller's list keeps its former content.
  if (aModels.empty()) return;
  UsedMaterialIDs.clear();
  if (aMaterials.empty()) return;
  for (const T3DModel& m : aModels) GetUsedMaterialID(m, aMaterials, UsedMaterialIDs, false);
}

void TOpglModelManager::GetUsedVertexID(const T3DModel& aModel, TIntegers& UsedVertexIDs) const {
  UsedVertexIDs =
      UsedIndices(aModel, aModel.Vertices.size(), [](const TTriangle& f) -> const T3Cardinals& { return f.VertexIDs; });
}

void TOpglModelManager::GetUsedTextureID(const T3DModel& aModel, TIntegers& UsedTextureIDs) const {
  UsedTextureIDs = UsedIndices(aModel, aModel.TextureCoords.size(),
                               [](const TTriangle& f) -> const T3Cardinals& { return f.TextureIDs; });
}

// Unused materials are dropped by renumbering. If the faces use materials 4 and then 1, the new
// list holds old 4 and old 1, and their MatIDs become 0 and 1. With no models at all, every
// material is unused and the whole list is released.
void TOpglModelManager::DeleteUnUsedMaterial(T3dModels& aModels, TGLMaterials& aMaterials) const {
  EditModels(aModels);
  if (aModels.empty()) {
    OpglMaterialManager->ReleaseMaterials(aMaterials, true);
    return;
  }
  if (aMaterials.empty()) throw ERangeError();
  // The ids index the map and the material list below, so a negative or too large one has to be
  // caught before either is touched.
  for (const T3DModel& m : aModels)
    for (const TTriangle& f : m.Faces)
      if (f.MatID < 0 || static_cast<std::size_t>(f.MatID) >= aMaterials.size()) throw ERangeError();
  TIntegers used;
  GetUsedMaterialID(aModels, aMaterials, used);
  std::vector<int32_t> map(aMaterials.size(), 0);
  TGLMaterials kept;
  kept.reserve(used.size());
  for (std::size_t i = 0; i < used.size(); ++i) {
    map[used[i]] = static_cast<int32_t>(i);
    // Copied, not moved, so aMaterials stays whole until the new list is complete. If memory runs
    // out here, faces and materials still match.
    kept.push_back(aMaterials[used[i]]);
  }
  for (T3DModel& m : aModels)
    for (TTriangle& f : m.Faces) f.MatID = map[f.MatID];
  aMaterials = std::move(kept);  // dropped materials' textures stay with the texture service
}

void TOpglModelManager::ApplyFaceDeleted(T3DModel& aModel) const {
  EditModel(aModel);
  const auto kept = std::count_if(aModel.Faces.begin(), aModel.Faces.end(),
                                  [](const TTriangle& f) { return !f.mStates.Contains(osDeleted); });
  // Leaves early only when no face is marked and FaceNum already equals the array's length; a
  // differing FaceNum is set again below even if no face goes.
  if (static_cast<uint32_t>(kept) == aModel.FaceNum && kept == static_cast<long>(aModel.Faces.size())) return;
  std::erase_if(aModel.Faces, [](const TTriangle& f) { return f.mStates.Contains(osDeleted); });
  aModel.FaceNum = Length32(aModel.Faces.size());
}

// Vertices are grouped by exact position, not by the tolerance of Same. Only vertex indices are
// renumbered; normal and texture indices still point into their own unchanged arrays. Faces whose
// corners fall together stay, as degenerate faces, until DeleteDuplicateFaces runs.
void TOpglModelManager::DeleteDuplicateVertices(T3DModel& aMOdel) const {
  EditModel(aMOdel);
  if (IsEmpty(aMOdel)) return;
  const std::size_t n = aMOdel.Vertices.size();
  for (const TTriangle& f : aMOdel.Faces)
    if (f.V1 >= n || f.V2 >= n || f.V3 >= n) throw ERangeError();
  TBusyCursor busy;
  TSortSpace space;
  InitialSortSpace(space);
  CreateSortSpace(space, aMOdel);
  // Filing goes by face corners, not through the vertex array, so a vertex no face uses enters no
  // group and disappears from the result.
  for (std::size_t f = 0; f < aMOdel.Faces.size(); ++f)
    for (uint32_t v : aMOdel.Faces[f].VertexIDs)
      AddToSortSpace(space, aMOdel, static_cast<int32_t>(v), static_cast<int32_t>(f));
  try {
    // Entry i of the new array is group i in cell order; every vertex of the group maps to i.
    std::vector<uint32_t> map(n, 0);
    T3DPoints vertices;
    vertices.reserve(space.Groups.size());
    // If vertices 0 and 3 share a position and their group comes first in cell order, map[0] and
    // map[3] both become 0. The vertex kept is the first one filed, and a negative Next ends the
    // chain.
    for (int32_t g : SortSpaceGroupOrder(space)) {
      const TSortGroup& gr = space.Groups[g];
      const uint32_t newId = Length32(vertices.size());
      vertices.push_back(aMOdel.Vertices[space.Entries[gr.First].PtId]);
      for (int32_t e = gr.First; e >= 0; e = space.Entries[e].Next) map[space.Entries[e].PtId] = newId;
    }
    // The map and the new vertices are complete by now and the steps from here allocate nothing,
    // so an error raised earlier in this block leaves faces and vertices as they were.
    for (TTriangle& f : aMOdel.Faces)
      for (uint32_t& v : f.VertexIDs) v = map[v];
    aMOdel.Vertices = std::move(vertices);
    aMOdel.VerticeNum = Length32(aMOdel.Vertices.size());
  } catch (const std::exception&) {
  }
  ReleaseSortSpace(space);
}

void TOpglModelManager::DeleteDuplicateFaces(T3DModel& aModel) const {
  EditModel(aModel);
  if (IsEmpty(aModel)) return;
  try {
    // Every earlier kept face's sorted triple is remembered, so a repeat is found whatever came between.
    std::unordered_set<TTripleKey, TTripleHash> seen;
    seen.reserve(aModel.Faces.size());
    // ApplyFaceDeleted erases every marked face, so marks left from before are cleared first;
    // otherwise those faces would go too, duplicate or not.
    for (TTriangle& f : aModel.Faces) f.mStates.Exclude(osDeleted);
    for (TTriangle& f : aModel.Faces) {
      const uint32_t a = f.V1, b = f.V2, c = f.V3;
      if (a == b || b == c || a == c) {
        f.mStates.Include(osDeleted);
        continue;
      }
      // Sorting makes the key independent of starting corner and winding: (7, 2, 5), (5, 7, 2) and
      // (2, 7, 5) all give 2, 5, 7. The first face stays, and a later one facing the opposite way
      // is removed as well.
      uint32_t s[3] = {a, b, c};
      std::sort(s, s + 3);
      if (!seen.insert(TTripleKey{s[0], s[1], s[2]}).second) f.mStates.Include(osDeleted);
    }
    ApplyFaceDeleted(aModel);
  } catch (const std::exception&) {
  }
}

// The order matters: two faces at the same place but with separate vertices share indices only
// after the vertices are merged. Merging can also turn a face into a degenerate one, which the
// second step removes.
void TOpglModelManager::DeleteDuplicateOnes(T3DModel& aModel) const {
  DeleteDuplicateVertices(aModel);
  DeleteDuplicateFaces(aModel);
}

// The three kinds of index are packed one after the other, independently. An out-of-range index
// ends the work without an error to the caller; kinds packed before it stay packed, with their
// indices matching.
void TOpglModelManager::DeleteUnUsedOnes(T3DModel& aModel) const {
  EditModel(aModel);
  if (IsEmpty(aModel)) return;
  try {
    PackUsed(aModel, aModel.Vertices, aModel.VerticeNum, [](TTriangle& f) -> T3Cardinals& { return f.VertexIDs; });
    PackUsed(aModel, aModel.Normals, aModel.NormalNum, [](TTriangle& f) -> T3Cardinals& { return f.NormalIDs; });
    PackUsed(aModel, aModel.TextureCoords, aModel.TextureCoordNum,
             [](TTriangle& f) -> T3Cardinals& { return f.TextureIDs; });
  } catch (const std::exception&) {
  }
}

// Vertices are appended as they stand, without applying either model's placement, so both should
// use the same coordinate frame. MatIDs are carried over unchanged, so both should also refer to
// the same material list.
void TOpglModelManager::MergeModels(T3DModel& toModel, T3DModel& fromModel) const {
  EditModel(toModel);
  EditModel(fromModel);
  if (IsEmpty(fromModel)) return;
  // Merging a model with itself would insert a vector's own range into it and then release the
  // result.
  if (&toModel == &fromModel) return;
  // The lengths before appending are the index offsets. If toModel has 8 vertices, corner index 2
  // of fromModel becomes 10.
  const uint32_t a = Length32(toModel.Vertices.size()), c = Length32(toModel.Normals.size()),
                 t = Length32(toModel.TextureCoords.size());
  const bool hasNormals = !fromModel.Normals.empty(), hasCoords = !fromModel.TextureCoords.empty();
  toModel.Vertices.insert(toModel.Vertices.end(), fromModel.Vertices.begin(), fromModel.Vertices.end());
  toModel.Normals.insert(toModel.Normals.end(), fromModel.Normals.begin(), fromModel.Normals.end());
  toModel.TextureCoords.insert(toModel.TextureCoords.end(), fromModel.TextureCoords.begin(),
                               fromModel.TextureCoords.end());
  for (TTriangle f : fromModel.Faces) {
    for (int k = 0; k < 3; ++k) {
      f.VertexIDs[k] += a;
      // Indices into an array the source does not have would point past the merged one: they become 0.
      f.NormalIDs[k] = hasNormals ? f.NormalIDs[k] + c : 0;
      f.TextureIDs[k] = hasCoords ? f.TextureIDs[k] + t : 0;
    }
    toModel.Faces.push_back(f);
  }
  toModel.VerticeNum = Length32(toModel.Vertices.size());
  toModel.NormalNum = Length32(toModel.Normals.size());
  toModel.TextureCoordNum = Length32(toModel.TextureCoords.size());
  toModel.FaceNum = Length32(toModel.Faces.size());
  ReleaseModel(fromModel);
}

bool TOpglModelManager::SplitModel(T3dModels& aModels, T3DModel& orgModel, int32_t SplitFaceNum,
                                   bool ReleaseOrgModel) const {
  EditModel(orgModel);
  if (IsEmpty(orgModel)) return false;
  // orgModel may live in aModels, which grows below: hold its position, not the reference.
  const bool inList = !aModels.empty() && &orgModel >= aModels.data() && &orgModel < aModels.data() + aModels.size();
  const std::size_t orgIndex = inList ? static_cast<std::size_t>(&orgModel - aModels.data()) : 0;
  // Looked up again at each use, because a push_back may move the list's elements.
  auto org = [&]() -> T3DModel& { return inList ? aModels[orgIndex] : orgModel; };
  bool result = false;
  try {
    const std::size_t faceNum = org().Faces.size();
    if (SplitFaceNum > 0 && faceNum > static_cast<std::size_t>(SplitFaceNum)) {
      TBusyCursor busy;
      const std::size_t per = static_cast<std::size_t>(SplitFaceNum);
      // Rounded up: 2500 faces at 1000 each give 3 pieces, the last with 500.
      const std::size_t pieces = faceNum / per + (faceNum % per ? 1 : 0);
      for (std::size_t p = 0; p < pieces; ++p) {
        const std::size_t first = p * per, count = std::min(per, faceNum - first);
        T3DModel piece;
        InitialModel(piece, 0, 0, 0, Length32(count));
        // Valid only until the push_back that ends this round, so it is taken anew for each piece.
        const T3DModel& o = org();
        std::copy_n(o.Faces.begin() + static_cast<std::ptrdiff_t>(first), count, piece.Faces.begin());
        // The number is the list's current length, which is also the position the piece will get:
        // in a list of 3, "box" yields "box3", then "box4".
        piece.Name = Format("%s%d", {o.Name, static_cast<int32_t>(aModels.size())});
        // The vertices are copied untransformed, so the piece needs the original's placement and
        // coordinate system to appear in the same spot.
        piece.Position = o.Position;
        piece.RotX = o.RotX;
        piece.RotY = o.RotY;
        piece.RotZ = o.RotZ;
        piece.CoordSystem = o.CoordSystem;
        // The piece's vertices (and texture coordinates) are the used ones, in ascending old order.
        auto take = [&](auto& aTo, const auto& aFrom, auto aTriple) {
          // -1 marks an unused element; used ones are set to 0 first and then numbered in
          // ascending order. Corners using 9, 4, 9 take old elements 4 and 9, and the indices
          // become 1, 0, 1.
          std::vector<int64_t> map(aFrom.size(), -1);
          for (TTriangle& f : piece.Faces)
            for (uint32_t i : aTriple(f)) {
              if (i >= aFrom.size()) throw ERangeError();
              map[i] = 0;
            }
          for (std::size_t i = 0; i < aFrom.size(); ++i)
            if (map[i] == 0) {
              map[i] = static_cast<int64_t>(aTo.size());
              aTo.push_back(aFrom[i]);
            }
          for (TTriangle& f : piece.Faces)
            for (uint32_t& i : aTriple(f)) i = static_cast<uint32_t>(map[i]);
        };
        take(piece.Vertices, o.Vertices, [](TTriangle& f) -> T3Cardinals& { return f.VertexIDs; });
        piece.VerticeNum = Length32(piece.Vertices.size());
        if (!o.TextureCoords.empty()) {
          take(piece.TextureCoords, o.TextureCoords, [](TTriangle& f) -> T3Cardinals& { return f.TextureIDs; });
          piece.TextureCoordNum = Length32(piece.TextureCoords.size());
        }
        // The copied faces still hold normal indices into the original's array, which the piece
        // does not take over. This call computes new normals and sets the normal indices to the
        // vertex indices; along a cut, only the piece's own faces count.
        ComputeNormals_ForSameVertices(piece);
        aModels.push_back(std::move(piece));
      }
      result = true;
    }
  } catch (const std::exception&) {
    result = false;
  }
  if (ReleaseOrgModel) {
    // Pieces are appended at the end, so the original's position still holds here. Packing comes
    // last because it shifts positions; it removes every empty model in the list, not just this
    // one.
    ReleaseModel(org());
    PackModels(aModels);
  }
  return result;
}

// Later models move forward, so positions and references into the list held by the caller may no
// longer fit.
void TOpglModelManager::PackModels(T3dModels& aModels) const {
  // The models that stay move with their arrays and ids: their buffers stay good.
  std::erase_if(aModels, [this](const T3DModel& m) { return IsEmpty(m); });
}
