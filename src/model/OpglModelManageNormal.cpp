// Normals and the sort space of the model service.
// Tests: tests/model/OpglModelNormalTest.cpp tests/model/OpglModelManageProgressTest.cpp
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#include "model/OpglModelManage.h"
#include "model/OpglModelManageProgress.h"
#include "platform/Errors.h"
#include "platform/FillMemory.h"
#include "platform/Parallel.h"
#include "platform/Rounding.h"
#include "platform/UiServices.h"

namespace {

T3dPoint Point(float x, float y, float z, float w) {
  T3dPoint p;
  p.X = x;
  p.Y = y;
  p.Z = z;
  p.W = w;
  return p;
}

// n = (a - c) x (c - b), the face normal before normalising.
T3dPoint FaceNormal(const T3dPoint& a, const T3dPoint& b, const T3dPoint& c) {
  const float ux = a.X - c.X, uy = a.Y - c.Y, uz = a.Z - c.Z;
  const float vx = c.X - b.X, vy = c.Y - b.Y, vz = c.Z - b.Z;
  return Point(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx, 1);
}

// -s / count, normalised; a zero sum stays (0, 0, 0) rather than NaN.
T3dPoint AveragedNormal(float sx, float sy, float sz, int32_t count) {
  const float c = static_cast<float>(count < 1 ? 1 : count);
  float x = -sx / c, y = -sy / c, z = -sz / c;
  const float len = std::sqrt(x * x + y * y + z * z);
  if (len > 0 && std::isfinite(len)) {
    x /= len;
    y /= len;
    z /= len;
  } else {
    x = y = z = 0;
  }
  return Point(x, y, z, 1);
}

uint32_t Length32(std::size_t n) { return static_cast<uint32_t>(n); }

// Makes Normals as long as Vertices (NormalNum too), keeping existing entries.
void FitNormals(T3DModel& m) {
  if (m.Normals.capacity() < m.Vertices.size()) {
    m.Normals.reserve(m.Vertices.size());
    PrepareForFill(m.Normals.data(), m.Vertices.size() * sizeof(T3dPoint));
  }
  if (m.Normals.size() != m.Vertices.size()) m.Normals.resize(m.Vertices.size(), Point(0, 0, 0, 0));
  m.NormalNum = Length32(m.Normals.size());
}

// Normals of fewer faces take a few milliseconds: not worth a report.
constexpr std::size_t kReportedFaces = 100000;
// Faces (or vertices) between two reports.
constexpr std::size_t kReportChunk = std::size_t{1} << 14;

bool WorthReporting(std::size_t aFaces) { return aFaces >= kReportedFaces; }

// From this many faces the smoothing of every face (not FirstOnly) runs over several processors.
constexpr std::size_t kSideBySideFaces = 65536;

// PerIndexNormals over several processors, with the same sums: each part owns a range of vertices and
// walks all the faces in order, adding the normals of those that touch its vertices, so every vertex
// sums its faces in face order as one walk does. Only the calling thread reports, as it walks.
void PerIndexNormalsSideBySide(T3DModel& m, std::size_t from, std::size_t to, TModelProgress* aProgress) {
  const std::size_t n = m.Vertices.size();
  const std::size_t faces = to - from + 1, units = faces + n;
  TTriangle* faceArray = m.Faces.data();
  std::atomic<bool> bad{false};
  ParallelFor(faces, kSideBySideFaces / 4, [&](std::size_t aBegin, std::size_t aEnd, std::size_t) {
    for (std::size_t f = from + aBegin; f < from + aEnd; ++f) {
      const TTriangle& t = faceArray[f];
      if (t.V1 >= n || t.V2 >= n || t.V3 >= n) bad.store(true, std::memory_order_relaxed);
    }
  });
  if (bad.load()) throw ERangeError();
  const std::unique_ptr<float[]> sumArray(new float[n * 3]);
  const std::unique_ptr<int32_t[]> countArray(new int32_t[n]);
  float* const sum = sumArray.get();
  int32_t* const count = countArray.get();
  const T3dPoint* const vertices = m.Vertices.data();
  T3dPoint* const normals = m.Normals.data();
  const std::thread::id caller = std::this_thread::get_id();
  ParallelFor(n, kReportChunk, [&](std::size_t v0, std::size_t v1, std::size_t) {
    std::fill(sum + v0 * 3, sum + v1 * 3, 0.0f);
    std::fill(count + v0, count + v1, 0);
    const bool reports = aProgress != nullptr && std::this_thread::get_id() == caller;
    const auto own = [v0, v1](uint32_t v) { return v >= v0 && v < v1; };
    for (std::size_t chunk = from; chunk <= to; chunk += kReportChunk) {
      const std::size_t end = std::min(to + 1, chunk + kReportChunk);
      for (std::size_t f = chunk; f < end; ++f) {
        const TTriangle& t = faceArray[f];
        if (!own(t.V1) && !own(t.V2) && !own(t.V3)) continue;
        const T3dPoint fn = FaceNormal(vertices[t.V1], vertices[t.V2], vertices[t.V3]);
        for (uint32_t v : t.VertexIDs) {
          if (!own(v)) continue;
          sum[v * 3] += fn.X;
          sum[v * 3 + 1] += fn.Y;
          sum[v * 3 + 2] += fn.Z;
          ++count[v];
        }
      }
      if (reports) aProgress->Report(end - from, units);
    }
    for (std::size_t v = v0; v < v1; ++v)
      if (count[v] > 0) normals[v] = AveragedNormal(sum[v * 3], sum[v * 3 + 1], sum[v * 3 + 2], count[v]);
  });
  ParallelFor(faces, kSideBySideFaces / 4, [&](std::size_t aBegin, std::size_t aEnd, std::size_t) {
    for (std::size_t f = from + aBegin; f < from + aEnd; ++f) {
      TTriangle& t = faceArray[f];
      t.N1 = t.V1;
      t.N2 = t.V2;
      t.N3 = t.V3;
    }
  });
  if (aProgress != nullptr) aProgress->Report(units, units);
}

// Per-index smoothing over faces [from, to]; FirstOnly keeps only the first face of each vertex.
// Reports into aProgress's current stage (when given) chunk by chunk, over the faces and then the
// vertices.
void PerIndexNormals(T3DModel& m, std::size_t from, std::size_t to, bool FirstOnly, TModelProgress* aProgress) {
  if (!FirstOnly && to - from + 1 >= kSideBySideFaces && ParallelParts(m.Vertices.size(), kReportChunk) > 1) {
    PerIndexNormalsSideBySide(m, from, to, aProgress);
    return;
  }
  const std::size_t n = m.Vertices.size();
  for (std::size_t f = from; f <= to; ++f) {
    const TTriangle& t = m.Faces[f];
    if (t.V1 >= n || t.V2 >= n || t.V3 >= n) throw ERangeError();
  }
  const std::size_t faces = to - from + 1, units = faces + n;
  std::vector<float> sumArray(n * 3, 0.0f);
  std::vector<int32_t> countArray(n, 0);
  // Plain pointers: through the vectors, every store into a sum would make the compiler load their
  // data pointers again.
  float* sum = sumArray.data();
  int32_t* count = countArray.data();
  const T3dPoint* vertices = m.Vertices.data();
  TTriangle* faceArray = m.Faces.data();
  for (std::size_t chunk = from; chunk <= to; chunk += kReportChunk) {
    const std::size_t end = std::min(to + 1, chunk + kReportChunk);
    for (std::size_t f = chunk; f < end; ++f) {
      TTriangle& t = faceArray[f];
      const T3dPoint fn = FaceNormal(vertices[t.V1], vertices[t.V2], vertices[t.V3]);
      for (uint32_t v : t.VertexIDs) {
        if (FirstOnly && count[v] > 0) continue;
        sum[v * 3] += fn.X;
        sum[v * 3 + 1] += fn.Y;
        sum[v * 3 + 2] += fn.Z;
        ++count[v];
      }
      t.N1 = t.V1;
      t.N2 = t.V2;
      t.N3 = t.V3;
    }
    if (aProgress != nullptr) aProgress->Report(end - from, units);
  }
  T3dPoint* normals = m.Normals.data();
  for (std::size_t chunk = 0; chunk < n; chunk += kReportChunk) {
    const std::size_t end = std::min(n, chunk + kReportChunk);
    for (std::size_t v = chunk; v < end; ++v)
      if (count[v] > 0) normals[v] = AveragedNormal(sum[v * 3], sum[v * 3 + 1], sum[v * 3 + 2], count[v]);
    if (aProgress != nullptr) aProgress->Report(faces + end, units);
  }
}

// Grid index of one coordinate; a finite coordinate outside the box is a range error.
int32_t CellOf(float p, float lo, float hi, float extent, int32_t divs) {
  const double r = (static_cast<double>(p) - lo) / extent * divs;
  if (!std::isfinite(r)) return 0;  // NaN or infinite coordinates: one corner cell
  // nearbyint rounds ties to even in the default rounding mode, as RoundToInt32 does, without its
  // long double detour on this per-vertex path.
  const int32_t k = (r > -1 && r < divs + 1.0) ? static_cast<int32_t>(std::nearbyint(r)) : -1;
  if (k >= 0 && k <= divs) return k;
  // A box wider than a float can hold has its extent cut to FLT_MAX: its own points stay in the grid.
  if (p >= lo && p <= hi) return r < 0 ? 0 : divs;
  throw ERangeError();
}

uint32_t Bits(float f) {
  f += 0.0f;  // -0 and +0 are one position: -0 + 0 is +0
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

std::size_t PositionHash(float x, float y, float z) {
  uint64_t h = Bits(x) * 0x9E3779B97F4A7C15ull;
  h ^= (Bits(y) + 0x7F4A7C15ull) * 0xC2B2AE3D27D4EB4Full;
  h ^= (Bits(z) + 0x165667B1ull) * 0x165667B19E3779F9ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

// A slot holds the upper half of its group's position hash, so a probe passes other positions
// without reading their groups.
uint64_t SlotOf(std::size_t aHash, std::size_t aGroup) {
  return (static_cast<uint64_t>(aHash) & 0xFFFFFFFF00000000ull) | (static_cast<uint64_t>(aGroup) + 1);
}
int32_t GroupInSlot(uint64_t aSlot) { return static_cast<int32_t>((aSlot & 0xFFFFFFFFu) - 1); }

void GrowSlots(TSortSpace& s) {
  std::size_t size = s.Slots.empty() ? 1024 : s.Slots.size() * 2;
  s.Slots.assign(size, 0);
  const std::size_t mask = size - 1;
  for (std::size_t g = 0; g < s.Groups.size(); ++g) {
    const TSortGroup& gr = s.Groups[g];
    if (std::isnan(gr.X) || std::isnan(gr.Y) || std::isnan(gr.Z)) continue;
    const std::size_t hash = PositionHash(gr.X, gr.Y, gr.Z);
    std::size_t i = hash & mask;
    while (s.Slots[i] != 0) i = (i + 1) & mask;
    s.Slots[i] = SlotOf(hash, g);
  }
}

constexpr std::size_t kRecentSize = 4096;  // a power of two; 64 KB

bool IsNaNPoint(const T3dPoint& p) { return std::isnan(p.X) || std::isnan(p.Y) || std::isnan(p.Z); }

// The group of position p, made (with no entries) when p is new; a NaN position always gets a new
// group of its own. A new position outside the box raises ERangeError before anything changes.
int32_t FindOrAddGroup(TSortSpace& s, const T3dPoint& p) {
  const bool hasNaN = IsNaNPoint(p);
  std::size_t hash = 0, slot = 0;
  if (!hasNaN) {
    hash = PositionHash(p.X, p.Y, p.Z);
    if (s.Recent.empty()) s.Recent.assign(kRecentSize, TSortSpace::TRecentGroup{0, 0, 0, -1});
    TSortSpace::TRecentGroup& recent = s.Recent[hash & (kRecentSize - 1)];
    if (recent.Group >= 0 && recent.X == p.X && recent.Y == p.Y && recent.Z == p.Z) return recent.Group;
    if (s.Slots.empty() || s.Groups.size() * 2 >= s.Slots.size()) GrowSlots(s);
    const std::size_t mask = s.Slots.size() - 1;
    const uint64_t upper = SlotOf(hash, 0) & 0xFFFFFFFF00000000ull;
    for (slot = hash & mask; s.Slots[slot] != 0; slot = (slot + 1) & mask) {
      if ((s.Slots[slot] & 0xFFFFFFFF00000000ull) != upper) continue;
      const int32_t found = GroupInSlot(s.Slots[slot]);
      const TSortGroup& g = s.Groups[found];
      if (g.X == p.X && g.Y == p.Y && g.Z == p.Z) {
        recent = TSortSpace::TRecentGroup{g.X, g.Y, g.Z, found};
        return found;
      }
    }
  }
  // A new position: its cell (equal positions share one, so only new groups need it).
  const int32_t cx = CellOf(p.X, s.minx, s.maxx, s.DW, s.XDivNum);
  const int32_t cy = CellOf(p.Y, s.miny, s.maxy, s.DH, s.YDivNum);
  const int32_t cz = CellOf(p.Z, s.minz, s.maxz, s.DZ, s.ZDivNum);
  const int32_t cell = (cx * (s.YDivNum + 1) + cy) * (s.ZDivNum + 1) + cz;
  const int32_t g = static_cast<int32_t>(s.Groups.size());
  s.Groups.push_back(TSortGroup{p.X, p.Y, p.Z, cell, -1, -1, 0});
  if (!hasNaN) {
    s.Slots[slot] = SlotOf(hash, static_cast<std::size_t>(g));
    s.Recent[hash & (kRecentSize - 1)] = TSortSpace::TRecentGroup{p.X, p.Y, p.Z, g};
  }
  return g;
}

// One group's sum of face normals and the number of corners that added to it, then its normal.
struct TGroupSum {
  float X, Y, Z;
  int32_t Count;
};

// A vertex filed in its slab of the sort space, with its position beside it so that a slab is
// matched from one run of memory rather than from reads all over the vertex array.
struct TFiled {
  float X, Y, Z;
  uint32_t Vertex;
};

// Room for n elements that are all written before they are read: unlike a vector's, its elements
// are not zeroed first. Kept from model to model; grows only.
template <class T>
class TScratchArray {
 public:
  T* Room(std::size_t n) {
    if (n > FSize) {
      FData.reset();  // the old block goes before the new one is made
      FData = std::make_unique_for_overwrite<T[]>(n);
      FSize = n;
      PrepareForFill(FData.get(), n * sizeof(T));
    }
    return FData.get();
  }

 private:
  std::unique_ptr<T[]> FData;
  std::size_t FSize = 0;
};

// The arrays of one smoothing, kept from model to model while a list is smoothed.
struct TSmoothScratch {
  // Per vertex: its cell of the sort space while the groups are found.
  static constexpr uint32_t kNaN = 0x7FFFFFFF;
  static constexpr uint32_t kUsed = 0x80000000;
  TScratchArray<uint32_t> Cells;
  // Per vertex: its group, kNaN for a NaN position (such vertices sum alone), with the kUsed bit
  // set once a face uses the vertex.
  TScratchArray<uint32_t> Entries;
  TScratchArray<uint32_t> BySlab;       // the vertices, slab after slab
  TScratchArray<TFiled> ByCell;         // the same, cell after cell within each slab
  TScratchArray<T3dPoint> FaceNormals;  // per face, before normalising
  TScratchArray<TGroupSum> Sums;        // per group
};

// Items per part of a parallel pass: below this a thread costs more than it saves.
constexpr std::size_t kGrain = std::size_t{1} << 15;

// Groups of equal positions for the smoothing, found cell by cell: each slab of the sort space (a
// run of its x columns, as many vertices in each) sorts its vertices into its cells (a counting
// sort), and each cell's vertices are matched through one small table that is reused from cell to
// cell and stays in cache. The slabs run in parallel. Groups are numbered cell after cell, so a
// mesh's neighbouring corners also sum into neighbouring groups; the numbering does not change a
// group's sum, which follows the faces' order. Fills w.Entries and returns the number of groups.
// Needs fewer than 2^31 vertices.
std::size_t GroupEqualPositions(const TSortSpace& s, const T3DPoints& aVertices, TSmoothScratch& w) {
  constexpr uint32_t kNaN = TSmoothScratch::kNaN;
  const float scale[3] = {static_cast<float>(s.XDivNum) / s.DW, static_cast<float>(s.YDivNum) / s.DH,
                          static_cast<float>(s.ZDivNum) / s.DZ};
  const float lo[3] = {s.minx, s.miny, s.minz};
  const uint32_t divs[3] = {static_cast<uint32_t>(s.XDivNum), static_cast<uint32_t>(s.YDivNum),
                            static_cast<uint32_t>(s.ZDivNum)};
  const float tops[3] = {static_cast<float>(divs[0]), static_cast<float>(divs[1]), static_cast<float>(divs[2])};
  // Any cell will do as long as equal positions share it: the floor of the scaled offset, clamped
  // (a NaN offset, from an infinite scale, counts as 0).
  auto axis = [&](float aValue, int k) -> uint32_t {
    float t = (aValue - lo[k]) * scale[k];
    t = t > 0 ? t : 0;
    return static_cast<uint32_t>(tops[k] < t ? tops[k] : t);
  };
  const uint32_t nx = divs[0] + 1, ny = divs[1] + 1, nz = divs[2] + 1;
  const std::size_t columnCells = static_cast<std::size_t>(ny) * nz;  // CellNum is below 2^31
  const std::size_t n = aVertices.size();
  const T3dPoint* points = aVertices.data();
  uint32_t* cellOf = w.Cells.Room(n);
  uint32_t* entry = w.Entries.Room(n);
  // Each vertex's cell, and per part the vertices of each x column.
  const std::size_t parts = ParallelParts(n, kGrain);
  std::vector<std::size_t> columns(parts * nx, 0);
  ParallelFor(n, kGrain, [&](std::size_t aBegin, std::size_t aEnd, std::size_t aPart) {
    std::size_t* column = columns.data() + aPart * nx;
    for (std::size_t v = aBegin; v < aEnd; ++v) {
      const T3dPoint& p = points[v];
      if (IsNaNPoint(p)) {
        cellOf[v] = entry[v] = kNaN;
        continue;
      }
      const uint32_t cx = axis(p.X, 0);
      cellOf[v] = (cx * ny + axis(p.Y, 1)) * nz + axis(p.Z, 2);
      ++column[cx];
    }
  });
  // Slabs of about equal vertex counts, as runs of whole columns.
  std::vector<std::size_t> columnTotal(nx, 0);
  std::size_t total = 0;
  for (std::size_t c = 0; c < nx; ++c) {
    for (std::size_t part = 0; part < parts; ++part) columnTotal[c] += columns[part * nx + c];
    total += columnTotal[c];
  }
  const std::size_t slabNum = ParallelParts(total, kGrain);
  std::vector<uint32_t> slabFrom(slabNum + 1, nx);  // first column of each slab
  slabFrom[0] = 0;
  for (std::size_t c = 0, slab = 1, sum = 0; c < nx && slab < slabNum; ++c) {
    sum += columnTotal[c];
    while (slab < slabNum && sum * slabNum >= total * slab) slabFrom[slab++] = static_cast<uint32_t>(c + 1);
  }
  // Each part's vertices go to the slabs' runs of the filing, in vertex order within each slab.
  std::vector<std::size_t> place(parts * slabNum + 1, 0);  // per part and slab, where its vertices go
  {
    std::vector<std::size_t> count(parts * slabNum, 0);
    for (std::size_t part = 0; part < parts; ++part)
      for (std::size_t slab = 0; slab < slabNum; ++slab)
        for (uint32_t c = slabFrom[slab]; c < slabFrom[slab + 1]; ++c)
          count[part * slabNum + slab] += columns[part * nx + c];
    std::size_t at = 0;
    for (std::size_t slab = 0; slab < slabNum; ++slab)
      for (std::size_t part = 0; part < parts; ++part) {
        place[part * slabNum + slab] = at;
        at += count[part * slabNum + slab];
      }
  }
  std::vector<std::size_t> slabStart(slabNum + 1, total);
  for (std::size_t slab = 0; slab < slabNum; ++slab) slabStart[slab] = place[slab];
  std::vector<uint32_t> slabOfColumn(nx);
  for (std::size_t slab = 0; slab < slabNum; ++slab)
    for (uint32_t c = slabFrom[slab]; c < slabFrom[slab + 1]; ++c) slabOfColumn[c] = static_cast<uint32_t>(slab);
  uint32_t* bySlab = w.BySlab.Room(total);
  ParallelFor(n, kGrain, [&](std::size_t aBegin, std::size_t aEnd, std::size_t aPart) {
    std::size_t* at = place.data() + aPart * slabNum;
    for (std::size_t v = aBegin; v < aEnd; ++v)
      if (cellOf[v] != kNaN) bySlab[at[slabOfColumn[cellOf[v] / columnCells]]++] = static_cast<uint32_t>(v);
  });
  // Each slab sorts its vertices into its cells (a counting sort) and matches each cell's positions
  // through one small table that is reused from cell to cell and stays in cache.
  TFiled* byCell = w.ByCell.Room(total);
  std::vector<std::size_t> groups(slabNum, 0);  // per slab, then each slab's first group
  ParallelFor(slabNum, 1, [&](std::size_t aBegin, std::size_t aEnd, std::size_t) {
    std::vector<uint32_t> start;
    std::vector<int32_t> table;
    for (std::size_t slab = aBegin; slab < aEnd; ++slab) {
      const std::size_t from = slabStart[slab], to = slabStart[slab + 1];
      const std::size_t first = slabFrom[slab] * columnCells;
      const std::size_t cells = (slabFrom[slab + 1] - slabFrom[slab]) * columnCells;
      if (to == from) continue;
      start.assign(cells + 1, 0);
      for (std::size_t k = from; k < to; ++k) ++start[cellOf[bySlab[k]] - first + 1];
      start[0] = static_cast<uint32_t>(from);  // places in ByCell, which is laid out slab by slab
      for (std::size_t c = 1; c <= cells; ++c) start[c] += start[c - 1];
      // Filing moves start[c] from the first place of cell c to the first of cell c + 1, so that
      // cell c then spans start[c - 1] .. start[c].
      for (std::size_t k = from; k < to; ++k) {
        const uint32_t v = bySlab[k];
        const T3dPoint& p = points[v];
        byCell[start[cellOf[v] - first]++] = TFiled{p.X, p.Y, p.Z, v};
      }
      uint32_t next = 0, cellFrom = static_cast<uint32_t>(from);
      for (std::size_t c = 0; c < cells; cellFrom = start[c], ++c) {
        const uint32_t cellTo = start[c];
        if (cellTo == cellFrom) continue;
        const std::size_t size = 2 * static_cast<std::size_t>(cellTo - cellFrom);  // never full
        table.assign(size, -1);  // slots: the place in ByCell of a position's first vertex, -1 free
        for (uint32_t k = cellFrom; k < cellTo; ++k) {
          const TFiled& p = byCell[k];
          const uint64_t hash = static_cast<uint32_t>(PositionHash(p.X, p.Y, p.Z));
          std::size_t i = static_cast<std::size_t>((hash * size) >> 32);  // into 0..size-1
          for (;; i = i + 1 == size ? 0 : i + 1) {
            if (table[i] < 0) {
              table[i] = static_cast<int32_t>(k);
              entry[p.Vertex] = next++;
              break;
            }
            const TFiled& q = byCell[static_cast<uint32_t>(table[i])];
            if (q.X == p.X && q.Y == p.Y && q.Z == p.Z) {
              entry[p.Vertex] = entry[q.Vertex];
              break;
            }
          }
        }
      }
      groups[slab] = next;
    }
  });
  // Each slab's groups follow those of the slabs before it.
  std::size_t groupNum = 0;
  for (std::size_t slab = 0; slab < slabNum; ++slab) {
    const std::size_t g = groups[slab];
    groups[slab] = groupNum;
    groupNum += g;
  }
  ParallelFor(slabNum, 1, [&](std::size_t aBegin, std::size_t aEnd, std::size_t) {
    for (std::size_t slab = aBegin; slab < aEnd; ++slab) {
      const uint32_t base = static_cast<uint32_t>(groups[slab]);
      if (base != 0)
        for (std::size_t k = slabStart[slab]; k < slabStart[slab + 1]; ++k) entry[byCell[k].Vertex] += base;
    }
  });
  return groupNum;
}

// ComputeNormals_ForSameVertices with the scratch arrays of the caller, reporting into aProgress's
// current stage over the vertices' grouping and then the faces.
void SmoothForSameVertices(const TOpglModelManager& mm, T3DModel& aModel, TSmoothScratch& w,
                           TModelProgress& aProgress) {
  if (mm.IsEmpty(aModel)) return;
  const std::size_t vertexNum = aModel.Vertices.size(), faceNum = aModel.Faces.size();
  if (vertexNum >= TSmoothScratch::kNaN) throw ERangeError();
  // Every corner of every face must name a vertex: checked before the model is changed.
  const TTriangle* faces = aModel.Faces.data();
  ParallelFor(faceNum, kGrain, [&](std::size_t aBegin, std::size_t aEnd, std::size_t) {
    for (std::size_t f = aBegin; f < aEnd; ++f)
      if (faces[f].V1 >= vertexNum || faces[f].V2 >= vertexNum || faces[f].V3 >= vertexNum) throw ERangeError();
  });
  TBusyCursor busy;
  // The sort space's grid only: its filing lists are not needed here.
  TSortSpace space;
  mm.InitialSortSpace(space);
  // The box of the positions (NaN coordinates left out); any box gives the same groups.
  struct TBox {
    float Lo[3], Hi[3];
  };
  const float inf = std::numeric_limits<float>::infinity();
  const T3dPoint* vertices = aModel.Vertices.data();
  std::vector<TBox> boxes(ParallelParts(vertexNum, kGrain), TBox{{inf, inf, inf}, {-inf, -inf, -inf}});
  ParallelFor(vertexNum, kGrain, [&](std::size_t aBegin, std::size_t aEnd, std::size_t aPart) {
    float minx = inf, miny = inf, minz = inf, maxx = -inf, maxy = -inf, maxz = -inf;
    for (std::size_t v = aBegin; v < aEnd; ++v) {
      const T3dPoint& p = vertices[v];
      minx = p.X < minx ? p.X : minx;
      miny = p.Y < miny ? p.Y : miny;
      minz = p.Z < minz ? p.Z : minz;
      maxx = p.X > maxx ? p.X : maxx;
      maxy = p.Y > maxy ? p.Y : maxy;
      maxz = p.Z > maxz ? p.Z : maxz;
    }
    boxes[aPart] = TBox{{minx, miny, minz}, {maxx, maxy, maxz}};
  });
  TBox box = boxes[0];
  for (const TBox& b : boxes)
    for (int k = 0; k < 3; ++k) {
      box.Lo[k] = b.Lo[k] < box.Lo[k] ? b.Lo[k] : box.Lo[k];
      box.Hi[k] = b.Hi[k] > box.Hi[k] ? b.Hi[k] : box.Hi[k];
    }
  mm.CreateSortSpace(space, mm.GetAutoSortSpaceDivision(aModel), box.Lo[0], box.Lo[1], box.Lo[2], box.Hi[0], box.Hi[1],
                     box.Hi[2]);
  FitNormals(aModel);
  const std::size_t groupNum = GroupEqualPositions(space, aModel.Vertices, w);
  const std::size_t units = vertexNum + faceNum;
  aProgress.Report(vertexNum, units);
  // The faces' normals, in parallel; each face's normal slots become its vertices'.
  T3dPoint* faceNormals = w.FaceNormals.Room(faceNum);
  TTriangle* mutableFaces = aModel.Faces.data();
  ParallelFor(faceNum, kGrain, [&](std::size_t aBegin, std::size_t aEnd, std::size_t) {
    for (std::size_t f = aBegin; f < aEnd; ++f) {
      TTriangle& t = mutableFaces[f];
      faceNormals[f] = FaceNormal(vertices[t.V1], vertices[t.V2], vertices[t.V3]);
      t.N1 = t.V1;
      t.N2 = t.V2;
      t.N3 = t.V3;
    }
  });
  // Every corner adds its face's normal to the group of its position, in filing order (face by face,
  // V1, V2, V3), so each group's sum is the one its entry list would give. A NaN position is a group
  // of its own at every filing: its normal, and that of every corner it shares a face with, comes out
  // (0, 0, 0). One pass in face order, as the sums' rounding depends on it.
  TGroupSum* sums = w.Sums.Room(groupNum);
  ParallelFor(groupNum, kGrain, [&](std::size_t aBegin, std::size_t aEnd, std::size_t) {
    std::fill(sums + aBegin, sums + aEnd, TGroupSum{0, 0, 0, 0});
  });
  uint32_t* entry = w.Entries.Room(vertexNum);
  for (std::size_t chunk = 0; chunk < faceNum; chunk += kReportChunk) {
    const std::size_t end = std::min(faceNum, chunk + kReportChunk);
    for (std::size_t f = chunk; f < end; ++f) {
      const T3dPoint& fn = faceNormals[f];
      for (uint32_t v : faces[f].VertexIDs) {
        const uint32_t g = entry[v] & ~TSmoothScratch::kUsed;
        entry[v] = g | TSmoothScratch::kUsed;
        if (g == TSmoothScratch::kNaN) continue;
        sums[g].X += fn.X;
        sums[g].Y += fn.Y;
        sums[g].Z += fn.Z;
        ++sums[g].Count;
      }
    }
    aProgress.Report(vertexNum + end, units);
  }
  // Each group's sum becomes its normal in place.
  ParallelFor(groupNum, kGrain, [&](std::size_t aBegin, std::size_t aEnd, std::size_t) {
    for (std::size_t g = aBegin; g < aEnd; ++g) {
      const T3dPoint n = AveragedNormal(sums[g].X, sums[g].Y, sums[g].Z, sums[g].Count);
      sums[g].X = n.X;
      sums[g].Y = n.Y;
      sums[g].Z = n.Z;
    }
  });
  T3dPoint* normals = aModel.Normals.data();
  ParallelFor(vertexNum, kGrain, [&](std::size_t aBegin, std::size_t aEnd, std::size_t) {
    for (std::size_t v = aBegin; v < aEnd; ++v) {
      if (!(entry[v] & TSmoothScratch::kUsed)) continue;  // vertices no face uses keep their normal
      const uint32_t g = entry[v] & ~TSmoothScratch::kUsed;
      normals[v] = g == TSmoothScratch::kNaN ? Point(0, 0, 0, 1) : Point(sums[g].X, sums[g].Y, sums[g].Z, 1);
    }
  });
}

}  // namespace

// ---- face normals ----

void TOpglModelManager::ComputeNormal_Face0(const T3dPoint& vt0, const T3dPoint& vt1, const T3dPoint& vt2,
                                            T3dPoint& vNormal) const {
  vNormal = FaceNormal(vt0, vt1, vt2);
}

void TOpglModelManager::ComputeNormal_Face(float x0, float y0, float z0, float x1, float y1, float z1, float x2,
                                           float y2, float z2, T3dPoint& vNormal) const {
  vNormal = FaceNormal(Point(x0, y0, z0, 1), Point(x1, y1, z1, 1), Point(x2, y2, z2, 1));
}

// ---- vertex normals ----

void TOpglModelManager::ComputeNormals(T3dModels& aModels) const {
  EditModels(aModels);
  std::size_t faces = 0;
  for (const T3DModel& m : aModels) faces += m.Faces.size();
  TModelProgress progress(FOnProgress, FOnProgressEnd, const_cast<TOpglModelManager*>(this), "Normals",
                          "Computing normals", WorthReporting(faces));
  TSmoothScratch scratch;
  std::size_t done = 0;
  for (T3DModel& m : aModels) {
    // Each model takes the share of its faces.
    done += m.Faces.size();
    progress.Stage(static_cast<uint8_t>(faces == 0 ? 100 : done * 100 / faces));
    SmoothForSameVertices(*this, m, scratch, progress);
  }
  progress.Finish(true);
}

void TOpglModelManager::ComputeNormals_ForSameVertices(T3DModel& aModel) const {
  EditModel(aModel);
  TModelProgress progress(FOnProgress, FOnProgressEnd, const_cast<TOpglModelManager*>(this), "Normals",
                          "Computing normals", WorthReporting(aModel.Faces.size()));
  TSmoothScratch scratch;
  SmoothForSameVertices(*this, aModel, scratch, progress);
  progress.Finish(true);
}

void TOpglModelManager::ComputeNormals(T3DModel& aModel) const {
  EditModel(aModel);
  TModelProgress progress(FOnProgress, FOnProgressEnd, const_cast<TOpglModelManager*>(this), "Normals",
                          "Computing normals", WorthReporting(aModel.Faces.size()));
  ComputeNormals_Reported(aModel, progress);
  progress.Finish(true);
}

void TOpglModelManager::ComputeNormals_Reported(T3DModel& aModel, TModelProgress& aProgress) const {
  EditModel(aModel);
  if (IsEmpty(aModel)) return;
  try {
    aModel.Normals.resize(aModel.Vertices.size(), Point(0, 0, 0, 0));
    aModel.NormalNum = Length32(aModel.Normals.size());
    if (!aModel.Faces.empty()) PerIndexNormals(aModel, 0, aModel.Faces.size() - 1, false, &aProgress);
  } catch (const std::exception&) {
    // The model stays as far as it got.
  }
}

void TOpglModelManager::ComputeNormals_NoShared(T3DModel& aModel) const {
  EditModel(aModel);
  if (IsEmpty(aModel)) return;
  FitNormals(aModel);
  if (!aModel.Faces.empty()) PerIndexNormals(aModel, 0, aModel.Faces.size() - 1, true, nullptr);
}

void TOpglModelManager::ComputeNormals(T3DModel& aModel, int32_t frFaceID, int32_t toFaceId) const {
  EditModel(aModel);
  const int64_t from = std::llabs(static_cast<int64_t>(frFaceID));
  const int64_t to = std::llabs(static_cast<int64_t>(toFaceId));
  if (IsEmpty(aModel) || to < from || from >= static_cast<int64_t>(aModel.Faces.size())) return;
  if (to >= static_cast<int64_t>(aModel.Faces.size())) throw ERangeError();
  FitNormals(aModel);
  PerIndexNormals(aModel, static_cast<std::size_t>(from), static_cast<std::size_t>(to), false, nullptr);
}

void TOpglModelManager::EqualPointNum(T3DModel& aModel) const {
  EditModel(aModel);
  if (IsEmpty(aModel)) return;
  const std::size_t m = std::max({aModel.Vertices.size(), aModel.Normals.size(), aModel.TextureCoords.size()});
  aModel.Vertices.resize(m, Point(0, 0, 0, 0));
  aModel.Normals.resize(m, Point(0, 0, 0, 0));
  aModel.TextureCoords.resize(m, TTextureST{{{0, 0}}});
  aModel.VerticeNum = aModel.NormalNum = aModel.TextureCoordNum = Length32(m);
  try {
    T3DVectors normals(m, Point(0, 0, 0, 0));
    TTextureSTs coords(m, TTextureST{{{0, 0}}});
    for (const TTriangle& t : aModel.Faces)
      for (int k = 0; k < 3; ++k)
        if (t.VertexIDs[k] >= m || t.NormalIDs[k] >= m || t.TextureIDs[k] >= m) throw ERangeError();
    for (TTriangle& t : aModel.Faces)
      for (int k = 0; k < 3; ++k) {
        normals[t.VertexIDs[k]] = aModel.Normals[t.NormalIDs[k]];
        coords[t.VertexIDs[k]] = aModel.TextureCoords[t.TextureIDs[k]];
        t.NormalIDs[k] = t.TextureIDs[k] = t.VertexIDs[k];
      }
    aModel.Normals = std::move(normals);
    aModel.TextureCoords = std::move(coords);
  } catch (const std::exception&) {
    // Left as far as it got.
  }
}

// ---- the sort space ----

void TOpglModelManager::InitialSortSpace(TSortSpace& aSortSpace) const {
  aSortSpace.minx = aSortSpace.miny = aSortSpace.minz = aSortSpace.maxx = aSortSpace.maxy = aSortSpace.maxz = 0;
  aSortSpace.DW = aSortSpace.DH = aSortSpace.DZ = 0;
  aSortSpace.DSpaceX = aSortSpace.DSpaceY = aSortSpace.DSpaceZ = 0;
  aSortSpace.XDivNum = aSortSpace.YDivNum = aSortSpace.ZDivNum = 0;
}

uint16_t TOpglModelManager::GetAutoSortSpaceDivision(const T3DModel& aModel) const {
  const int32_t d = RoundToInt32(std::sqrt(static_cast<double>(aModel.VerticeNum / 2)));
  return static_cast<uint16_t>(d >= 100 ? 100 : d);
}

void TOpglModelManager::CreateSortSpace(TSortSpace& aSortSpace, const T3DModel& aModel) const {
  ReleaseSortSpace(aSortSpace);
  if (IsEmpty(aModel)) return;
  float minx = 0, miny = 0, minz = 0, maxx = 0, maxy = 0, maxz = 0;
  GetModelMinMax(aModel, minx, miny, minz, maxx, maxy, maxz);
  const uint16_t division = GetAutoSortSpaceDivision(aModel);
  InitialSortSpace(aSortSpace);
  CreateSortSpace(aSortSpace, division, minx, miny, minz, maxx, maxy, maxz);
  aSortSpace.Entries.reserve(aModel.Faces.size() * 3);
  aSortSpace.Groups.reserve(aModel.Vertices.size());
}

void TOpglModelManager::CreateSortSpace(TSortSpace& aSortSpace, uint16_t SideDivNum, float aminx, float aminy,
                                        float aminz, float amaxx, float amaxy, float amaxz) const {
  const int32_t n = SideDivNum < 2 ? 2 : SideDivNum;
  TSortSpace& s = aSortSpace;
  s.minx = aminx;
  s.miny = aminy;
  s.minz = aminz;
  s.maxx = amaxx;
  s.maxy = amaxy;
  s.maxz = amaxz;
  // Not above 0 (NaN included) counts as 1; a span too wide for a float (finite corners whose
  // difference overflows) counts as the largest float, so the cells stay finite.
  auto extent = [](float e) {
    if (!(e > 0)) return 1.0f;
    return std::isfinite(e) ? e : std::numeric_limits<float>::max();
  };
  s.DW = extent(amaxx - aminx);
  s.DH = extent(amaxy - aminy);
  s.DZ = extent(amaxz - aminz);
  const float widest = std::max({s.DW, s.DH, s.DZ});
  float d = widest / static_cast<float>(std::min(n, 100));
  if (!(d > 0)) d = widest;  // a box of denormal size: its cells would underflow to 0, so one cell an axis
  s.DSpaceX = s.DSpaceY = s.DSpaceZ = d;
  auto divs = [d](float e) {
    const int32_t k = RoundToInt32(static_cast<double>(e / d));
    return k < 2 ? 1 : k;
  };
  s.XDivNum = divs(s.DW);
  s.YDivNum = divs(s.DH);
  s.ZDivNum = divs(s.DZ);
  const std::size_t cells =
      CheckedSizeMul(CheckedSizeMul(static_cast<std::size_t>(s.XDivNum) + 1, static_cast<std::size_t>(s.YDivNum) + 1),
                     static_cast<std::size_t>(s.ZDivNum) + 1);
  if (cells > static_cast<std::size_t>(INT32_MAX)) throw ERangeError();
  s.CellNum = cells;
  s.Groups.clear();
  s.Entries.clear();
  s.Slots.clear();
  s.Recent.clear();
}

void TOpglModelManager::AddToSortSpace(TSortSpace& aSortSpace, const T3DModel& aModel, int32_t aPtId,
                                       int32_t aFaceID) const {
  TSortSpace& s = aSortSpace;
  if (aPtId < 0 || static_cast<std::size_t>(aPtId) >= aModel.Vertices.size() || s.CellNum == 0) throw ERangeError();
  TSortGroup& g = s.Groups[FindOrAddGroup(s, aModel.Vertices[aPtId])];
  const int32_t entry = static_cast<int32_t>(s.Entries.size());
  s.Entries.push_back(TSortEntry{aPtId, aFaceID, -1});
  if (g.Count == 0)
    g.First = entry;
  else
    s.Entries[g.Last].Next = entry;
  g.Last = entry;
  ++g.Count;
}

TIntegers SortSpaceGroupOrder(const TSortSpace& aSortSpace) {
  // A stable counting sort by cell keeps the filing order inside each cell.
  TIntegers order(aSortSpace.Groups.size());
  if (aSortSpace.Groups.empty()) return order;
  std::vector<int32_t> start(aSortSpace.CellNum + 1, 0);
  for (const TSortGroup& g : aSortSpace.Groups) ++start[static_cast<std::size_t>(g.Cell) + 1];
  for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  for (std::size_t g = 0; g < aSortSpace.Groups.size(); ++g)
    order[start[aSortSpace.Groups[g].Cell]++] = static_cast<int32_t>(g);
  return order;
}

int32_t TOpglModelManager::GetSortSpaceVerticeNum(const TSortSpace& aSortSpace) const {
  return static_cast<int32_t>(aSortSpace.Groups.size());
}

void TOpglModelManager::ReleaseSortSpace(TSortSpace& aSortSpace) const {
  aSortSpace.CellNum = 0;
  std::vector<TSortGroup>().swap(aSortSpace.Groups);
  std::vector<TSortEntry>().swap(aSortSpace.Entries);
  std::vector<uint64_t>().swap(aSortSpace.Slots);
  std::vector<TSortSpace::TRecentGroup>().swap(aSortSpace.Recent);
}
