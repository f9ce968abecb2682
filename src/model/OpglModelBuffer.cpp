// Tests: tests/modelgl/ModelBufferTest.cpp tests/modelgl/ModelEditTest.cpp
#include "model/OpglModelBuffer.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "model/OpglModelPaint.h"
#include "platform/Errors.h"
#include "platform/Parallel.h"
#include "scene/OpglEntryPoints.h"

namespace {

// The context's version is at least 1.5 (buffer objects are core there).
bool VersionHasBuffers() {
  const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (text == nullptr) return false;
  int major = 0, minor = 0;
  if (std::sscanf(text, "%d.%d", &major, &minor) != 2) return false;
  return major > 1 || (major == 1 && minor >= 5);
}

// Whether the build's last call failed. Only a build's own calls reach this: errors older than the build
// were taken off (and told) before it began.
bool TakeBuildError() {
  bool failed = false;
  while (glGetError() != GL_NO_ERROR) failed = true;
  return failed;
}

// Errors an earlier call left are not the build's: they are told, not hidden, and taken off so that the
// build's checks see only its own.
void ReportOlderErrors() {
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
    std::fprintf(stderr, "GL error 0x%04x was pending when a model's buffers were built\n", e);
}

uint64_t Mix(uint64_t h, uint32_t v) { return (h ^ v) * 0x100000001b3ull; }

template <class T>
uint64_t MixWords(uint64_t h, const T* aData, size_t aCount, size_t aWordsEach) {
  static_assert(sizeof(T) % 4 == 0);
  for (size_t i = 0; i < aCount; ++i) {
    uint32_t w[sizeof(T) / 4];
    std::memcpy(w, &aData[i], sizeof(T));
    for (size_t k = 0; k < aWordsEach; ++k) h = Mix(h, w[k]);
  }
  return h;
}

// A buffer's storage filled in place through a mapping (no staging copy), or from a staging array when
// the driver will not map. Finish hands it to GL and says whether GL took it; storage GL cannot give
// shows as GL_OUT_OF_MEMORY, a staging array the process cannot give as std::bad_alloc.
class TBufferFill {
 public:
  TBufferFill(GLenum aTarget, size_t aBytes) : FTarget(aTarget), FBytes(aBytes) {
    const TGLEntryPoints& p = GLEntryPoints();
    p.BufferData(aTarget, static_cast<GLsizeiptr>(aBytes), nullptr, GL_STATIC_DRAW);
    FRefused = TakeBuildError();
    if (FRefused || aBytes == 0) return;
    FData = p.MapBuffer(aTarget, GL_WRITE_ONLY);
    // A refused mapping records an error of its own; the staging array takes its place.
    TakeBuildError();
    if (FData == nullptr) {
      FStaging.resize(aBytes);
      FData = FStaging.data();
    } else {
      FMapped = true;
    }
  }
  ~TBufferFill() {
    if (FMapped) GLEntryPoints().UnmapBuffer(FTarget);
  }
  TBufferFill(const TBufferFill&) = delete;
  TBufferFill& operator=(const TBufferFill&) = delete;
  // No storage to fill: the build is refused.
  bool Refused() const { return FRefused; }
  template <class T>
  T* As() const {
    return static_cast<T*>(FData);
  }
  bool Finish() {
    const TGLEntryPoints& p = GLEntryPoints();
    bool kept = true;
    if (FMapped) {
      FMapped = false;
      // GL_FALSE: the storage was lost while mapped.
      kept = p.UnmapBuffer(FTarget) == GL_TRUE;
    } else if (!FStaging.empty()) {
      p.BufferData(FTarget, static_cast<GLsizeiptr>(FBytes), FStaging.data(), GL_STATIC_DRAW);
    }
    return !TakeBuildError() && kept;
  }

 private:
  GLenum FTarget;
  size_t FBytes;
  void* FData = nullptr;
  bool FMapped = false, FRefused = false;
  std::vector<uint8_t> FStaging;
};

// The places of the model's distinct (vertex, normal, texture coordinate) corners in the vertex buffer:
// by vertex, and within a vertex by (normal, texture coordinate), an unused vertex taking none. A corner
// whose normal and texture index equal its vertex index (or are unused) is plain. Where every corner is
// plain, the place is the vertex index and every vertex has one. Otherwise only the vertices that have
// other corners (a relief's walls, whose faces carry no texture) have their corners sorted: the rest take
// one place each, so that a big model pays for its few mixed vertices and not for a table of all its
// corners.
class TCornerPlaces {
 public:
  // Vertices a part of the buffer's fill takes at least.
  static constexpr size_t kFillGrain = 16384;

  TCornerPlaces(const T3DModel& aModel, bool aNormals, bool aTexCoords) : FNormals(aNormals), FTexCoords(aTexCoords) {
    const size_t vn = aModel.Vertices.size();
    FKind.assign(vn, kUnused);
    bool mixed = false;
    for (const TTriangle& f : aModel.Faces)
      for (int j = 0; j < 3; ++j) {
        const uint32_t v = f.VertexIDs[j];
        const uint8_t k = Plain(v, f.NormalIDs[j], f.TextureIDs[j]) ? kPlain : kMixed;
        mixed = mixed || k == kMixed;
        FKind[v] = std::max(FKind[v], k);
      }
    if (!mixed) {
      FKind = {};
      FCount = vn;
      return;
    }
    for (const TTriangle& f : aModel.Faces)
      for (int j = 0; j < 3; ++j)
        if (const uint32_t v = f.VertexIDs[j]; FKind[v] == kMixed)
          FMixed.push_back(Key(v, f.NormalIDs[j], f.TextureIDs[j]));
    std::sort(FMixed.begin(), FMixed.end());
    FMixed.erase(std::unique(FMixed.begin(), FMixed.end()), FMixed.end());
    FFirst.resize(vn);
    uint32_t next = 0;
    size_t m = 0;
    for (size_t v = 0; v < vn; ++v) {
      FFirst[v] = next;
      if (FKind[v] == kPlain) ++next;
      for (; FKind[v] == kMixed && m < FMixed.size() && FMixed[m].V == v; ++m) ++next;
    }
    FCount = next;
  }

  size_t Count() const { return FCount; }
  // The place of a face corner.
  uint32_t Of(uint32_t aV, uint32_t aN, uint32_t aT) const {
    if (FFirst.empty()) return aV;
    if (FKind[aV] != kMixed) return FFirst[aV];
    const auto from = std::lower_bound(FMixed.begin(), FMixed.end(), TKey{aV, 0, 0});
    return FFirst[aV] + static_cast<uint32_t>(std::lower_bound(from, FMixed.end(), Key(aV, aN, aT)) - from);
  }
  // aPut(place, vertex, normal, texture coordinate) once for every place, over ranges of vertices side
  // by side; every place is put once, whatever the split.
  template <class TPut>
  void Fill(TPut&& aPut) const {
    if (FFirst.empty()) {
      ParallelFor(FCount, kFillGrain, [&](size_t aBegin, size_t aEnd, size_t) {
        for (size_t v = aBegin; v < aEnd; ++v) {
          const auto u = static_cast<uint32_t>(v);
          aPut(u, u, u, u);
        }
      });
      return;
    }
    ParallelFor(FFirst.size(), kFillGrain, [&](size_t aBegin, size_t aEnd, size_t) {
      const auto first = static_cast<uint32_t>(aBegin);
      size_t m =
          static_cast<size_t>(std::lower_bound(FMixed.begin(), FMixed.end(), TKey{first, 0, 0}) - FMixed.begin());
      for (uint32_t v = first; v < aEnd; ++v) {
        if (FKind[v] == kPlain) aPut(FFirst[v], v, v, v);
        for (uint32_t i = 0; FKind[v] == kMixed && m < FMixed.size() && FMixed[m].V == v; ++m, ++i)
          aPut(FFirst[v] + i, v, FMixed[m].N, FMixed[m].T);
      }
    });
  }

 private:
  static constexpr uint8_t kUnused = 0, kPlain = 1, kMixed = 2;
  struct TKey {
    uint32_t V, N, T;
    auto operator<=>(const TKey&) const = default;
  };
  bool Plain(uint32_t aV, uint32_t aN, uint32_t aT) const {
    return (!FNormals || aN == aV) && (!FTexCoords || aT == aV);
  }
  TKey Key(uint32_t aV, uint32_t aN, uint32_t aT) const { return {aV, FNormals ? aN : 0, FTexCoords ? aT : 0}; }

  bool FNormals, FTexCoords;
  size_t FCount = 0;
  std::vector<uint8_t> FKind;    // per vertex: unused, plain corners only, or mixed
  std::vector<uint32_t> FFirst;  // per vertex: its first place (empty: every place is the vertex index)
  std::vector<TKey> FMixed;      // the distinct corners of the mixed vertices, in place order
};

}  // namespace

uint64_t ModelDrawDigest(const T3DModel& aModel) {
  uint64_t h = 0xcbf29ce484222325ull;
  h = Mix(h, aModel.NormalNum);
  h = Mix(h, aModel.TextureCoordNum);
  for (const TTriangle& f : aModel.Faces) {
    h = Mix(h, static_cast<uint32_t>(f.MatID));
    for (int j = 0; j < 3; ++j) h = Mix(Mix(Mix(h, f.VertexIDs[j]), f.NormalIDs[j]), f.TextureIDs[j]);
  }
  h = MixWords(h, aModel.Vertices.data(), aModel.Vertices.size(), 3);
  h = MixWords(h, aModel.Normals.data(), aModel.Normals.size(), 3);
  return MixWords(h, aModel.TextureCoords.data(), aModel.TextureCoords.size(), 2);
}

size_t TModelBufferStore::TKeyHash::operator()(const TKey& k) const {
  return std::hash<uint64_t>()(k.Id) ^ (std::hash<const void*>()(k.Group) * 31);
}

TModelBufferStore::TModelBufferStore() {
  FGroupListener = EglAddShareGroupListener(
      [](void* aData, TEglShareGroup aGroup) { static_cast<TModelBufferStore*>(aData)->ForgetGroup(aGroup); }, this);
  if (const char* check = std::getenv("RV_CHECK_MODEL_BUFFERS")) Checking = std::strcmp(check, "1") == 0;
}

TModelBufferStore::~TModelBufferStore() {
  EglRemoveShareGroupListener(FGroupListener);
  // Buffers of a current group go now; the others go with their contexts.
  const TEglShareGroup current = EglShareGroupOf(EglCurrentContext());
  for (auto& [key, entry] : FEntries)
    if (key.Group == current && current != nullptr) Free(entry);
}

bool TModelBufferStore::Usable() const {
  static const bool complete = GLEntryPoints().HasBuffers();
  if (!complete || EglShareGroupOf(EglCurrentContext()) == nullptr) return false;
  static const bool version = VersionHasBuffers();
  return version;
}

void TModelBufferStore::Free(TModelBuffers& aEntry) {
  const TGLEntryPoints& p = GLEntryPoints();
  const GLuint names[2] = {aEntry.VertexBuffer, aEntry.IndexBuffer};
  if (names[0] != 0 || names[1] != 0) {
    p.DeleteBuffers(2, names);
    FNames -= 2;
  }
  aEntry.VertexBuffer = aEntry.IndexBuffer = 0;
  FBytes -= aEntry.Bytes;
  aEntry.Bytes = 0;
}

void TModelBufferStore::ForgetGroup(TEglShareGroup aGroup) {
  // The group's buffers went with its last context: the entries go without a GL call.
  for (auto it = FEntries.begin(); it != FEntries.end();) {
    if (it->first.Group == aGroup) {
      FBytes -= it->second.Bytes;
      if (it->second.VertexBuffer != 0) FNames -= 2;
      it = FEntries.erase(it);
    } else {
      ++it;
    }
  }
}

void TModelBufferStore::Forget(const T3DModel& aModel) {
  const auto it = FEntries.find({EglShareGroupOf(EglCurrentContext()), aModel.Revision.Id()});
  if (it == FEntries.end()) return;
  if (it->second.Bytes > 0) ++FFreed;
  Free(it->second);
  FEntries.erase(it);
}

void TModelBufferStore::FreeRetired() {
  for (uint64_t id : TakeRetiredModelIds()) FRetired.insert(id);
  if (FRetired.empty()) return;
  const TEglShareGroup current = EglShareGroupOf(EglCurrentContext());
  std::unordered_set<uint64_t> waiting;
  for (auto it = FEntries.begin(); it != FEntries.end();) {
    if (FRetired.count(it->first.Id) == 0) {
      ++it;
    } else if (it->first.Group == current) {
      if (it->second.Bytes > 0) ++FFreed;
      Free(it->second);
      it = FEntries.erase(it);
    } else {
      waiting.insert(it->first.Id);
      ++it;
    }
  }
  FRetired.swap(waiting);
}

bool TModelBufferStore::Valid(const TModelBuffers& aEntry, const T3DModel& aModel) const {
  return aEntry.Count == aModel.Revision.Count() && aEntry.FacesData == aModel.Faces.data() &&
         aEntry.VerticesData == aModel.Vertices.data() && aEntry.FaceCount == aModel.Faces.size() &&
         aEntry.VertexCount == aModel.Vertices.size() && aEntry.NormalCount == aModel.Normals.size() &&
         aEntry.TexCoordCount == aModel.TextureCoords.size() && aEntry.NormalNum == aModel.NormalNum &&
         aEntry.TextureCoordNum == aModel.TextureCoordNum;
}

bool TModelBufferStore::PassesMoved(const TModelBuffers& aEntry, const TGLMaterials& aMaterials) const {
  for (size_t i = 0; i < aEntry.UsedMatIDs.size(); ++i)
    if (FacePassOf(aMaterials[static_cast<size_t>(aEntry.UsedMatIDs[i])]) != aEntry.UsedPasses[i]) return true;
  return false;
}

const TModelBuffers& TModelBufferStore::Get(const T3DModel& aModel, const TGLMaterials& aMaterials) {
  const TKey key{EglShareGroupOf(EglCurrentContext()), aModel.Revision.Id()};
  auto it = FEntries.find(key);
  if (it != FEntries.end()) {
    TModelBuffers& e = it->second;
    if (Valid(e, aModel)) {
      // A refusal holds for this revision of the model until buffers of ended models gave memory back.
      if (e.Refused && e.FreedAt == FFreed) return e;
      if (!e.Refused) {
        if (Checking && ModelDrawDigest(aModel) != e.Digest) {
          std::fprintf(stderr, "model \"%s\" changed without its revision moving: its buffers are stale\n",
                       aModel.Name.c_str());
          std::abort();
        }
        if (static_cast<size_t>(e.MaxMatID) >= aMaterials.size())
          throw ERangeError("model " + aModel.Name + ": a face index lies outside its array");
        if (!PassesMoved(e, aMaterials)) return e;
      }
    }
    Free(e);
    FEntries.erase(it);
  }
  OpglModelPainter->CheckModel(aModel, aMaterials);
  TModelBuffers entry;
  entry.Id = key.Id;
  entry.Group = key.Group;
  entry.FreedAt = FFreed;
  ++FBuilds;
  Build(entry, aModel, aMaterials);
  aModel.Revision.MarkBuffered();
  return FEntries.emplace(key, std::move(entry)).first->second;
}

bool TModelBufferStore::Build(TModelBuffers& aEntry, const T3DModel& aModel, const TGLMaterials& aMaterials) {
  const TTriangles& faces = aModel.Faces;
  aEntry.Count = aModel.Revision.Count();
  aEntry.FacesData = faces.data();
  aEntry.VerticesData = aModel.Vertices.data();
  aEntry.FaceCount = faces.size();
  aEntry.VertexCount = aModel.Vertices.size();
  aEntry.NormalCount = aModel.Normals.size();
  aEntry.TexCoordCount = aModel.TextureCoords.size();
  // A vertex that is not finite projects anywhere: such a model gets no box.
  if (!aModel.Vertices.empty()) {
    const T3dPoint& first = aModel.Vertices.front();
    float low[3] = {first.X, first.Y, first.Z}, high[3] = {first.X, first.Y, first.Z};
    bool finite = true;
    for (const T3dPoint& v : aModel.Vertices) {
      finite = finite && std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
      low[0] = std::min(low[0], v.X);
      low[1] = std::min(low[1], v.Y);
      low[2] = std::min(low[2], v.Z);
      high[0] = std::max(high[0], v.X);
      high[1] = std::max(high[1], v.Y);
      high[2] = std::max(high[2], v.Z);
    }
    if (finite) {
      std::copy(low, low + 3, aEntry.Low);
      std::copy(high, high + 3, aEntry.High);
    }
  }
  aEntry.NormalNum = aModel.NormalNum;
  aEntry.TextureCoordNum = aModel.TextureCoordNum;
  if (Checking) aEntry.Digest = ModelDrawDigest(aModel);
  aEntry.Normals = aModel.NormalNum > 0;
  aEntry.TexCoords = aModel.TextureCoordNum > 0;
  const size_t floats = 3 + (aEntry.Normals ? 3 : 0) + (aEntry.TexCoords ? 2 : 0);
  aEntry.Stride = static_cast<GLsizei>(floats * sizeof(float));

  const TGLEntryPoints& p = GLEntryPoints();
  ReportOlderErrors();
  GLuint names[2] = {0, 0};
  size_t vertexBytes = 0, indexBytes = 0;
  // False when GL has no storage for a buffer; std::bad_alloc or std::length_error when the process has
  // no memory for the lists the build makes.
  const auto make = [&]() -> bool {
    // Which materials the faces use and the pass of each now.
    std::vector<uint8_t> used(aMaterials.size(), 0);
    for (const TTriangle& f : faces) used[static_cast<size_t>(f.MatID)] = 1;
    std::vector<TFacePass> pass(aMaterials.size(), fpNone);
    for (size_t m = 0; m < used.size(); ++m) {
      if (used[m] == 0) continue;
      aEntry.UsedMatIDs.push_back(static_cast<int32_t>(m));
      pass[m] = FacePassOf(aMaterials[m]);
      aEntry.UsedPasses.push_back(pass[m]);
      aEntry.MaxMatID = static_cast<int32_t>(m);
    }

    const TCornerPlaces place(aModel, aEntry.Normals, aEntry.TexCoords);
    const size_t distinct = place.Count();
    p.GenBuffers(2, names);
    FNames += 2;
    aEntry.VertexBuffer = names[0];
    aEntry.IndexBuffer = names[1];
    const bool fail = FailBuilds > 0;
    if (fail) --FailBuilds;
    if (fail && !FailBuildsInGl) throw std::bad_alloc();

    p.BindBuffer(GL_ARRAY_BUFFER, aEntry.VertexBuffer);
    vertexBytes = distinct * floats * sizeof(float);
    {
      // Storage no driver gives (2^62 bytes) makes GL itself refuse.
      TBufferFill fill(GL_ARRAY_BUFFER, fail ? size_t{1} << 62 : vertexBytes);
      if (fill.Refused()) return false;
      float* out = fill.As<float>();
      auto put = [&](size_t aSlot, uint32_t v, uint32_t n, uint32_t t) {
        float* o = out + aSlot * floats;
        const T3dPoint& pv = aModel.Vertices[v];
        *o++ = pv.X;
        *o++ = pv.Y;
        *o++ = pv.Z;
        if (aEntry.Normals) {
          const bool has = n < aModel.Normals.size();
          *o++ = has ? aModel.Normals[n].X : 0;
          *o++ = has ? aModel.Normals[n].Y : 0;
          *o++ = has ? aModel.Normals[n].Z : 0;
        }
        if (aEntry.TexCoords) {
          const bool has = t < aModel.TextureCoords.size();
          *o++ = has ? aModel.TextureCoords[t].tS : 0;
          *o = has ? aModel.TextureCoords[t].tT : 0;
        }
      };
      place.Fill(put);
      if (!fill.Finish()) return false;
    }

    // The index buffer in pass order, cut into runs where the material changes.
    p.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, aEntry.IndexBuffer);
    indexBytes = faces.size() * 3 * sizeof(uint32_t);
    {
      TBufferFill fill(GL_ELEMENT_ARRAY_BUFFER, indexBytes);
      if (fill.Refused()) return false;
      uint32_t* out = fill.As<uint32_t>();
      // The runs, pass by pass in face order, and the face each one starts at.
      std::vector<size_t> runStart;
      uint32_t written = 0;
      for (TFacePass each : {fpOpaque, fpTransparent, fpNone}) {
        aEntry.PassRuns[each] = aEntry.Runs.size();
        for (size_t k = 0; k < faces.size(); ++k) {
          const TTriangle& f = faces[k];
          if (pass[static_cast<size_t>(f.MatID)] != each) continue;
          if (aEntry.Runs.size() > aEntry.PassRuns[each] && aEntry.Runs.back().MatID == f.MatID &&
              aEntry.Runs.back().FaceCount < kModelBufferRunFaces) {
            ++aEntry.Runs.back().FaceCount;
          } else {
            aEntry.Runs.push_back({written, 1, f.MatID, UINT32_MAX, 0, true});
            runStart.push_back(k);
          }
          ++written;
          aEntry.LastFace[each] = static_cast<uint32_t>(k);
        }
      }
      // Each run's indices, runs side by side: a run's faces are those of its pass from its first face on.
      ParallelFor(aEntry.Runs.size(), 8, [&](size_t aBegin, size_t aEnd, size_t) {
        for (size_t r = aBegin; r < aEnd; ++r) {
          TModelBufferRun& run = aEntry.Runs[r];
          const TFacePass runPass = pass[static_cast<size_t>(run.MatID)];
          uint32_t* o = out + static_cast<size_t>(run.FirstFace) * 3;
          size_t k = runStart[r];
          for (uint32_t taken = 0; taken < run.FaceCount; ++k) {
            const TTriangle& f = faces[k];
            if (pass[static_cast<size_t>(f.MatID)] != runPass) continue;
            for (int j = 0; j < 3; ++j) {
              const uint32_t index = place.Of(f.VertexIDs[j], f.NormalIDs[j], f.TextureIDs[j]);
              const uint64_t at = taken * 3ull + static_cast<uint64_t>(j);
              run.Sequential = run.Sequential && (at == 0 ? true : index == run.MinIndex + at);
              run.MinIndex = std::min(run.MinIndex, index);
              run.MaxIndex = std::max(run.MaxIndex, index);
              *o++ = index;
            }
            ++taken;
          }
        }
      });
      aEntry.PassRuns[3] = aEntry.Runs.size();
      if (!fill.Finish()) return false;
    }
    return true;
  };
  bool built = false;
  try {
    built = make();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  p.BindBuffer(GL_ARRAY_BUFFER, 0);
  p.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  if (!built) {
    // The model is walked instead; the names made so far go back.
    if (names[0] != 0 || names[1] != 0) {
      p.DeleteBuffers(2, names);
      FNames -= 2;
    }
    TakeBuildError();
    aEntry.VertexBuffer = aEntry.IndexBuffer = 0;
    aEntry.Runs = {};
    aEntry.UsedMatIDs = {};
    aEntry.UsedPasses = {};
    aEntry.Refused = true;
    return false;
  }
  aEntry.Bytes = vertexBytes + indexBytes;
  FBytes += aEntry.Bytes;
  return true;
}

void TModelBufferStore::BindBuffers(const TModelBuffers& aEntry) const {
  GLEntryPoints().BindBuffer(GL_ARRAY_BUFFER, aEntry.VertexBuffer);
  GLEntryPoints().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, aEntry.IndexBuffer);
}

void TModelBufferStore::UnbindBuffers() const {
  GLEntryPoints().BindBuffer(GL_ARRAY_BUFFER, 0);
  GLEntryPoints().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TModelBufferStore::ClientActiveTexture(GLenum aUnit) const {
  if (GLEntryPoints().HasMultitexture()) GLEntryPoints().ClientActiveTexture(aUnit);
}

void DrawModelBufferRun(const TModelBufferRun& aRun) {
  const auto corners = static_cast<GLsizei>(aRun.FaceCount * 3);
  if (aRun.Sequential) {
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(aRun.MinIndex), corners);
    return;
  }
  glDrawRangeElements(GL_TRIANGLES, aRun.MinIndex, aRun.MaxIndex, corners, GL_UNSIGNED_INT,
                      reinterpret_cast<const void*>(static_cast<uintptr_t>(aRun.FirstFace) * 3 * sizeof(uint32_t)));
}

void DrawModelBufferRuns(const TModelBuffers& aEntry, size_t aFrom, size_t aTo, int32_t& aCurrent,
                         const std::function<void(int32_t)>& aSelect) {
  DrawRunsInOrder(
      aFrom, aTo, aCurrent, [&](size_t r) -> const TModelBufferRun& { return aEntry.Runs[r]; },
      [&](size_t r) { return aEntry.Runs[r].MatID; }, aSelect, [](size_t) {});
}
