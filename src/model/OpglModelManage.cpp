/*
 * Manages mesh records through their life: allocating, releasing, copying, joining lists, marking
 * states and measuring extents. The manager's methods work on the records passed in, and those
 * that replace or re-base mesh data call EditModel or EditModels first. Separately, TModelRevision
 * gives a record's data an identity: when a buffered identity is overwritten, its id goes into a
 * shared, locked list, which TakeRetiredModelIds empties for whoever frees the buffers.
 */
#include "model/OpglModelManage.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "platform/Errors.h"
#include "platform/FillMemory.h"
#include "platform/Format.h"
#include "platform/Rounding.h"
#include "platform/SysUtils.h"

TOpglModelManager* OpglModelManager = nullptr;

// ---- revisions ----

namespace {
// Ids start at 1 and count up, so 0 is not handed out.
std::atomic<uint64_t> gNextModelId{1};
// Guards gRetiredIds, which Retire fills and TakeRetiredModelIds empties, possibly on different
// threads.
std::mutex gRetiredMutex;
std::vector<uint64_t> gRetiredIds;
}  // namespace

// Relaxed order is enough: only the uniqueness of the number matters, and no other data is
// published through it.
uint64_t TModelRevision::NextId() { return gNextModelId.fetch_add(1, std::memory_order_relaxed); }

// The identity follows the data, so buffers made for the source stay valid for the new owner.
TModelRevision::TModelRevision(TModelRevision&& aOther) noexcept
    : FId(aOther.FId), FCount(aOther.FCount), FBuffered(aOther.FBuffered) {
  // The source needs a fresh, unbuffered identity; otherwise two records would share one id, and
  // retiring the source would give up buffers the new owner still uses.
  aOther.FId = NextId();
  aOther.FCount = 0;
  aOther.FBuffered = false;
}

TModelRevision& TModelRevision::operator=(const TModelRevision& aOther) {
  if (this != &aOther) {
    // Retire reads FId, so it must run before the new id is drawn. Nothing is taken from aOther: a
    // copy is separate data and starts unbuffered under its own id.
    Retire();
    FId = NextId();
    FCount = 0;
    FBuffered = false;
  }
  return *this;
}

TModelRevision& TModelRevision::operator=(TModelRevision&& aOther) noexcept {
  if (this != &aOther) {
    // The identity being replaced is retired before it is overwritten. If this holds buffered id 5
    // and aOther buffered id 9, then 5 is queued, this becomes 9 and stays buffered, and aOther
    // gets a new id.
    Retire();
    FId = aOther.FId;
    FCount = aOther.FCount;
    FBuffered = aOther.FBuffered;
    aOther.FId = NextId();
    aOther.FCount = 0;
    aOther.FBuffered = false;
  }
  return *this;
}

void TModelRevision::Retire() noexcept {
  if (!FBuffered) return;
  // Cleared before the push, so a second call cannot queue the same id again.
  FBuffered = false;
  try {
    const std::lock_guard<std::mutex> lock(gRetiredMutex);
    gRetiredIds.push_back(FId);
  } catch (...) {
    // Out of memory: the buffers stay until their context ends.
  }
}

std::vector<uint64_t> TakeRetiredModelIds() {
  const std::lock_guard<std::mutex> lock(gRetiredMutex);
  // Swapping under the lock hands each queued id to exactly one caller and leaves the shared list
  // empty. With nothing retired the result is an empty vector.
  std::vector<uint64_t> ids;
  ids.swap(gRetiredIds);
  return ids;
}

const char* const RasFileExts[2] = {".jpg", ".bmp"};

namespace {

// The start values of every box: any real coordinate replaces them.
constexpr float kBoxStart = 2147483648.0f;

const T3dPoint& VertexAt(const T3DModel& aModel, uint32_t aIndex) {
  // Face indices are data and may point past the vertex array; this raises instead of reading out
  // of bounds.
  if (aIndex >= aModel.Vertices.size()) throw ERangeError();
  return aModel.Vertices[aIndex];
}

// The tests for min and max are independent, not else branches, because the first point has to set
// both: X = 3 lies below the start of minx and above the start of maxx. A NaN coordinate fails
// every comparison and is passed over.
void TakeIntoBox(const T3dPoint& p, float& minx, float& miny, float& minz, float& maxx, float& maxy, float& maxz) {
  if (p.X < minx) minx = p.X;
  if (p.X > maxx) maxx = p.X;
  if (p.Y < miny) miny = p.Y;
  if (p.Y > maxy) maxy = p.Y;
  if (p.Z < minz) minz = p.Z;
  if (p.Z > maxz) maxz = p.Z;
}

// The box starts inside out, with min above max. If no point is taken in, it stays that way, which
// is how a caller can recognise an empty result.
void StartBox(float& minx, float& miny, float& minz, float& maxx, float& maxy, float& maxz) {
  minx = miny = minz = kBoxStart;
  maxx = maxy = maxz = -kBoxStart;
}

template <class T>
uint32_t Length(const std::vector<T>& a) {
  return static_cast<uint32_t>(a.size());
}

}  // namespace

// ---- building and releasing ----

void TOpglModelManager::InitialModel(T3DModel& aModel, uint32_t NumVertice, uint32_t NumNormal,
                                     uint32_t NumTextureCoord, uint32_t NumFace) const {
  EditModel(aModel);
  // The new arrays are built in a local record and moved in at the end, so an allocation that
  // fails leaves the old arrays in place.
  T3DModel m;
  // Only the name is carried over; position, rotation and states go back to the defaults of a new
  // record.
  m.Name = std::move(aModel.Name);
  m.VerticeNum = NumVertice;
  m.NormalNum = NumNormal;
  m.TextureCoordNum = NumTextureCoord;
  m.FaceNum = NumFace;
  // A big model's pages come in whole, several processors clearing them, before they are zeroed: one
  // fault at a time, a relief's two million faces spent more on faults than on the rest of its build.
  ReserveForFill(m.Vertices, NumVertice);
  ReserveForFill(m.Normals, NumNormal);
  ReserveForFill(m.TextureCoords, NumTextureCoord);
  ReserveForFill(m.Faces, NumFace);
  // W starts at 0 here, so whoever fills the vertices must set W as well as X, Y and Z.
  m.Vertices.assign(NumVertice, T3dPoint{{{0, 0, 0, 0}}});
  m.Normals.assign(NumNormal, T3dPoint{{{0, 0, 0, 0}}});
  m.TextureCoords.assign(NumTextureCoord, TTextureST{{{0, 0}}});
  m.Faces.assign(NumFace, TTriangle{});
  aModel = std::move(m);
}

void TOpglModelManager::ReleaseModel(T3DModel& aModel) const {
  EditModel(aModel);
  // Assigning empty containers gives the memory back, which clear() would not do. Name, Position,
  // rotation and states are kept, and IsEmpty holds afterwards.
  aModel.Faces = TTriangles();
  aModel.Vertices = T3DPoints();
  aModel.Normals = T3DVectors();
  aModel.TextureCoords = TTextureSTs();
  aModel.FaceNum = aModel.VerticeNum = aModel.NormalNum = aModel.TextureCoordNum = 0;
}

void TOpglModelManager::ReleaseModels(T3dModels& aModels) const {
  if (aModels.empty()) return;
  // Each model is released on its own first, so that its EditModel step runs before the record is
  // destroyed by clear().
  for (T3DModel& m : aModels) ReleaseModel(m);
  aModels.clear();
}

void TOpglModelManager::NewOneModel(T3dModels& aModels, const std::string& newModelName) const {
  // Growing the list can move its records, so references to earlier models must not be kept across
  // this call.
  aModels.emplace_back();
  aModels.back().Name = newModelName;
}

void TOpglModelManager::Copy(const T3DModel& oModel, T3DModel& nModel) const {
  EditModel(nModel);
  // An empty source changes neither the name nor the arrays of nModel.
  if (IsEmpty(oModel)) return;
  nModel.Name = Format("%s_copy", {oModel.Name});
  nModel.Position = oModel.Position;
  nModel.RotX = oModel.RotX;
  nModel.RotY = oModel.RotY;
  nModel.RotZ = oModel.RotZ;
  nModel.CoordSystem = oModel.CoordSystem;
  // State marks are not carried over; the copy starts unmarked.
  nModel.ModelStates = TObjStates();
  // Arrays that are empty in the source are skipped here and below, so nModel keeps what it had
  // there. Pass an empty nModel to get the source's arrays alone.
  if (!oModel.Faces.empty()) {
    nModel.Faces = oModel.Faces;
    // Counts are taken from the copied array, not from the source's count field, so they match the
    // data even if that field was off.
    nModel.FaceNum = Length(nModel.Faces);
  }
  if (!oModel.Vertices.empty()) {
    nModel.Vertices = oModel.Vertices;
    nModel.VerticeNum = Length(nModel.Vertices);
  }
  if (!oModel.Normals.empty()) {
    nModel.Normals = oModel.Normals;
    nModel.NormalNum = Length(nModel.Normals);
  }
  if (!oModel.TextureCoords.empty()) {
    nModel.TextureCoords = oModel.TextureCoords;
    nModel.TextureCoordNum = Length(nModel.TextureCoords);
  }
}

// ---- tests ----

bool TOpglModelManager::IsEmpty(const T3DModel& aModel) const {
  // Judged by the arrays, not the count fields. One filled array is enough, so a model with
  // vertices and no faces is not empty.
  return aModel.Faces.empty() && aModel.Vertices.empty() && aModel.Normals.empty() && aModel.TextureCoords.empty();
}

// ---- joining lists ----

void TOpglModelManager::AppendModels(T3dModels& toModels, TGLMaterials& toMaterials, T3dModels& fromModels,
                                     TGLMaterials& fromMaterials) const {
  // With no models on either side the materials are not joined either; fromMaterials stays as it
  // is.
  if (toModels.empty() && fromModels.empty()) return;
  // Their faces' materials are re-based below.
  EditModels(fromModels);
  // Read before the insert below, since it is the offset for the incoming materials. With 3
  // materials present, a face with MatID 1 must end up at 4.
  const size_t a = toMaterials.size();
  if (a > static_cast<size_t>(INT32_MAX)) throw EIntOverflow();
  const int32_t base = static_cast<int32_t>(a);
  // A re-based index that overflows raises before either scene is touched. Into an empty material
  // list nothing moves.
  if (base != 0)
    for (const T3DModel& m : fromModels)
      for (const TTriangle& f : m.Faces) CheckedAdd(f.MatID, base);
  // The room for the models comes first: once the materials are in, nothing is left to fail.
  toModels.reserve(toModels.size() + fromModels.size());
  // Appending leaves existing indices valid and puts incoming material k at base + k, which the
  // re-basing below relies on.
  toMaterials.insert(toMaterials.end(), fromMaterials.begin(), fromMaterials.end());
  fromMaterials.clear();
  // The plain addition cannot overflow, because the checked pass above has already tried every one
  // of these sums.
  if (base != 0)
    for (T3DModel& m : fromModels)
      for (TTriangle& f : m.Faces) f.MatID += base;
  // The room was reserved above, so no push reallocates. Moving also carries each model's arrays
  // across without copying them.
  for (T3DModel& m : fromModels) toModels.push_back(std::move(m));
  fromModels.clear();
}

// The second callback both stores and returns the replacement, built from the position in the
// list: the model at index 7 becomes Mat7.
void TOpglModelManager::RenameDuplicateName(T3dModels& aModels) const {
  // The same result as comparing every pair in order, in linear time: files with thousands of groups
  // are common.
  RenameRepeatedNames(
      aModels.size(), [&](std::size_t j) { return aModels[j].Name; },
      [&](std::size_t j) { return aModels[j].Name = Format("Mat%d", {static_cast<int>(j)}); });
}

// ---- state marks ----

void TOpglModelManager::SetModelStates(T3DModel& aModel, TObjStates aStates) const {
  // The three single-model calls ignore an empty model, so its marks stay as they were. Set
  // replaces the marks, Add joins and Del removes the given ones.
  if (!IsEmpty(aModel)) aModel.ModelStates = aStates;
}

void TOpglModelManager::AddModelStates(T3DModel& aModel, TObjStates aStates) const {
  if (!IsEmpty(aModel)) aModel.ModelStates = aModel.ModelStates + aStates;
}

void TOpglModelManager::DelModelStates(T3DModel& aModel, TObjStates aStates) const {
  if (!IsEmpty(aModel)) aModel.ModelStates = aModel.ModelStates - aStates;
}

void TOpglModelManager::SetModelsStates(T3dModels& aModels, TObjStates aStates) const {
  // The list forms mark every record, including empty ones, unlike the single-model calls.
  for (T3DModel& m : aModels) m.ModelStates = aStates;
}

void TOpglModelManager::AddModelsStates(T3dModels& aModels, TObjStates aStates) const {
  for (T3DModel& m : aModels) m.ModelStates = m.ModelStates + aStates;
}

void TOpglModelManager::DelModelsStates(T3dModels& aModels, TObjStates aStates) const {
  for (T3DModel& m : aModels) m.ModelStates = m.ModelStates - aStates;
}

// ---- extents ----

void TOpglModelManager::GetModelMinMax(const T3DModel& aModel, float& minx, float& miny, float& minz, float& maxx,
                                       float& maxy, float& maxz) const {
  // The outputs are left untouched for an empty model, so callers must test IsEmpty first or set
  // them beforehand.
  if (IsEmpty(aModel)) return;
  // Coordinates are taken as stored, without Position or rotation. A model that has other arrays
  // but no vertices yields the inside-out start box.
  StartBox(minx, miny, minz, maxx, maxy, maxz);
  for (const T3dPoint& p : aModel.Vertices) TakeIntoBox(p, minx, miny, minz, maxx, maxy, maxz);
}

void TOpglModelManager::GetModelMinMax(const T3DModel& aModel, TObjState InState, float& minx, float& miny, float& minz,
                                       float& maxx, float& maxy, float& maxz) const {
  if (IsEmpty(aModel)) return;
  // osNone means no filter: all vertices count, including those no face uses.
  if (InState == osNone) {
    GetModelMinMax(aModel, minx, miny, minz, maxx, maxy, maxz);
    return;
  }
  // If no face carries the mark, the inside-out box is what the caller gets.
  StartBox(minx, miny, minz, maxx, maxy, maxz);
  for (const TTriangle& f : aModel.Faces) {
    if (!f.mStates.Contains(InState)) continue;
    // A vertex shared by several marked faces is taken in more than once, which does not change
    // the box.
    for (uint32_t v : f.VertexIDs) TakeIntoBox(VertexAt(aModel, v), minx, miny, minz, maxx, maxy, maxz);
  }
}

void TOpglModelManager::GetModelSize(const T3DModel& aModel, float& Wx, float& Hy, float& Dz) const {
  if (IsEmpty(aModel)) {
    Wx = Hy = Dz = 1;
    return;
  }
  // Left unset on purpose: the test above rules out the one case in which GetModelMinMax would not
  // write them.
  float minx, miny, minz, maxx, maxy, maxz;
  GetModelMinMax(aModel, minx, miny, minz, maxx, maxy, maxz);
  Wx = maxx - minx;
  Hy = maxy - miny;
  Dz = maxz - minz;
}

void TOpglModelManager::GetModelsMinMax(const T3dModels& aModels, float& minx, float& miny, float& minz, float& maxx,
                                        float& maxy, float& maxz) const {
  // Besides giving a zero box, this keeps size() - 1 from wrapping around on an empty list.
  if (aModels.empty()) {
    minx = miny = minz = maxx = maxy = maxz = 0;
    return;
  }
  GetModelsMinMax(aModels, 0, static_cast<int32_t>(aModels.size() - 1), minx, miny, minz, maxx, maxy, maxz);
}

void TOpglModelManager::GetModelsMinMax(const T3dModels& aModels, int32_t startID, int32_t endID, float& minx,
                                        float& miny, float& minz, float& maxx, float& maxy, float& maxz) const {
  // Zeros are the answer for an empty list or an index out of range; both ends are inclusive and
  // must lie within the list.
  minx = miny = minz = maxx = maxy = maxz = 0;
  const int64_t count = static_cast<int64_t>(aModels.size());
  if (count == 0 || startID < 0 || startID >= count || endID < 0 || endID >= count) return;
  // The ends may come in either order: 4 and 2 cover models 2 to 4.
  if (startID > endID) std::swap(startID, endID);
  StartBox(minx, miny, minz, maxx, maxy, maxz);
  for (int32_t i = startID; i <= endID; ++i) {
    const T3DModel& m = aModels[static_cast<size_t>(i)];
    // Skipping is required, not just quicker: GetModelMinMax would leave x0 to z1 unset for an
    // empty model. If every model in the range is empty, the box stays inside out rather than
    // zero.
    if (IsEmpty(m)) continue;
    float x0, y0, z0, x1, y1, z1;
    GetModelMinMax(m, x0, y0, z0, x1, y1, z1);
    minx = std::min(minx, x0);
    miny = std::min(miny, y0);
    minz = std::min(minz, z0);
    maxx = std::max(maxx, x1);
    maxy = std::max(maxy, y1);
    maxz = std::max(maxz, z1);
  }
}

void TOpglModelManager::GetModelMinMaxCenter(const T3DModel& aModel, T3dPoint& Center) const {
  if (IsEmpty(aModel)) {
    Center = Make3dPoint4(0, 0, 0, 1);
    return;
  }
  float minx, miny, minz, maxx, maxy, maxz;
  GetModelMinMax(aModel, minx, miny, minz, maxx, maxy, maxz);
  // The middle of the box, not the average of the vertices: limits -1 and 3 give 1 however the
  // points are spread.
  Center = Make3dPoint4((minx + maxx) / 2, (miny + maxy) / 2, (minz + maxz) / 2, 1);
}

// ---- points ----

T3dPoint TOpglModelManager::LeftToRightHandCoord(const T3dPoint& pt) const {
  // A quarter turn about the X axis: (1, 2, 3) becomes (1, 3, -2). W passes through unchanged.
  return Make3dPoint4(pt.X, pt.Z, -pt.Y, pt.W);
}

T3dPoint TOpglModelManager::RightToLeftHandCoord(const T3dPoint& pt) const {
  // The exact inverse of LeftToRightHandCoord: (1, 3, -2) goes back to (1, 2, 3).
  return Make3dPoint4(pt.X, -pt.Z, pt.Y, pt.W);
}

void OpglModelManageStartup() { OpglModelManager = TOpglModelManager::Create(); }

void OpglModelManageShutdown() {
  // Does nothing if startup never ran. The mesh builders call this service, so it has to outlive
  // their last use.
  if (OpglModelManager != nullptr) OpglModelManager->Free();
}
