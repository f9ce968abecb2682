#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/TestEnv.h"
#include "model/OpglModelManage.h"
#include "platform/Errors.h"

namespace {

T3dPoint P(float x, float y, float z) {
  T3dPoint p;
  p.X = x;
  p.Y = y;
  p.Z = z;
  p.W = 1;
  return p;
}

TTriangle Face(uint32_t a, uint32_t b, uint32_t c) {
  TTriangle f{};
  f.V1 = a;
  f.V2 = b;
  f.V3 = c;
  return f;
}

void AddFace(T3DModel& m, const T3dPoint& a, const T3dPoint& b, const T3dPoint& c) {
  const uint32_t base = static_cast<uint32_t>(m.Vertices.size());
  m.Vertices.insert(m.Vertices.end(), {a, b, c});
  m.Faces.push_back(Face(base, base + 1, base + 2));
  m.VerticeNum = static_cast<uint32_t>(m.Vertices.size());
  m.FaceNum = static_cast<uint32_t>(m.Faces.size());
}

// The cube [-1, 1]^3 with 4 own vertices per side, corners counter-clockwise seen from outside. Each
// side is cut along the diagonal joining its two corners whose coordinates multiply to +1 (one
// tetrahedron's corners), so each cube corner touches equal areas of its three sides and the exact
// smoothed normal is corner / sqrt(3).
T3DModel Cube24() {
  T3DModel m;
  m.Name = "Cube";
  const float order[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int a = 0; a < 3; ++a) {
    for (float s : {1.0f, -1.0f}) {
      const int b = (a + 1) % 3, c = (a + 2) % 3;  // e_b x e_c = e_a
      const uint32_t base = static_cast<uint32_t>(m.Vertices.size());
      float product[4];
      for (int k = 0; k < 4; ++k) {
        float xyz[3];
        xyz[a] = s;
        xyz[b] = order[k][0];
        xyz[c] = order[k][1] * s;  // flipping the second tangent turns the winding for the back side
        m.Vertices.push_back(P(xyz[0], xyz[1], xyz[2]));
        product[k] = xyz[0] * xyz[1] * xyz[2];
      }
      if (product[0] > 0) {
        m.Faces.push_back(Face(base, base + 1, base + 2));
        m.Faces.push_back(Face(base, base + 2, base + 3));
      } else {
        m.Faces.push_back(Face(base + 1, base + 2, base + 3));
        m.Faces.push_back(Face(base + 1, base + 3, base));
      }
    }
  }
  m.VerticeNum = static_cast<uint32_t>(m.Vertices.size());
  m.FaceNum = static_cast<uint32_t>(m.Faces.size());
  return m;
}

// A latitude-longitude sphere of radius 2 with separate vertices for every face corner.
T3DModel Sphere(int stacks, int slices) {
  T3DModel m;
  const double pi = std::acos(-1.0);
  auto at = [&](int i, int j) {
    const double th = pi * i / stacks, ph = 2 * pi * (j % slices) / slices;
    if (i == 0) return P(0, 2, 0);
    if (i == stacks) return P(0, -2, 0);
    return P(static_cast<float>(2 * std::sin(th) * std::cos(ph)), static_cast<float>(2 * std::cos(th)),
             static_cast<float>(-2 * std::sin(th) * std::sin(ph)));
  };
  for (int i = 0; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      // Counter-clockwise seen from outside.
      if (i > 0) AddFace(m, at(i, j), at(i + 1, j), at(i, j + 1));
      if (i + 1 < stacks) AddFace(m, at(i, j + 1), at(i + 1, j), at(i + 1, j + 1));
    }
  return m;
}

float Dot(const T3dPoint& a, const T3dPoint& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }

// The plain pass's smoothed normal, worked out here on its own: the negated mean of the summed face
// normals, made unit length; a zero or endless sum gives (0, 0, 0).
void ExpectAveraged(const T3dPoint& aNormal, float aX, float aY, float aZ, std::size_t aCount, std::size_t aVertex) {
  const float c = static_cast<float>(aCount);
  float x = -aX / c, y = -aY / c, z = -aZ / c;
  const float len = std::sqrt(x * x + y * y + z * z);
  if (len > 0 && std::isfinite(len)) {
    x /= len;
    y /= len;
    z /= len;
  } else {
    x = y = z = 0;
  }
  ASSERT_EQ(aNormal.X, x) << aVertex;
  ASSERT_EQ(aNormal.Y, y) << aVertex;
  ASSERT_EQ(aNormal.Z, z) << aVertex;
}

}  // namespace

TEST(ModelNormals, CubeCornersShareTheExactCornerNormal) {
  T3DModel cube = Cube24();
  OpglModelManager->ComputeNormals_ForSameVertices(cube);
  ASSERT_EQ(cube.Normals.size(), 24u);
  EXPECT_EQ(cube.NormalNum, 24u);
  const float r = 1.0f / std::sqrt(3.0f);
  for (std::size_t i = 0; i < 24; ++i) {
    const T3dPoint& v = cube.Vertices[i];
    const T3dPoint& n = cube.Normals[i];
    EXPECT_NEAR(n.X, v.X * r, 1e-6) << "vertex " << i;
    EXPECT_NEAR(n.Y, v.Y * r, 1e-6) << "vertex " << i;
    EXPECT_NEAR(n.Z, v.Z * r, 1e-6) << "vertex " << i;
  }
  for (const TTriangle& f : cube.Faces) {
    EXPECT_EQ(f.N1, f.V1);
    EXPECT_EQ(f.N2, f.V2);
    EXPECT_EQ(f.N3, f.V3);
  }
}

TEST(ModelNormals, VertexNoFaceUsesKeepsItsNormalEvenAtASharedPosition) {
  T3DModel cube = Cube24();
  cube.Vertices.push_back(cube.Vertices[0]);  // no face names it
  cube.Normals.assign(cube.Vertices.size(), P(0, 0, 7));
  OpglModelManager->ComputeNormals_ForSameVertices(cube);
  ASSERT_EQ(cube.Normals.size(), 25u);
  EXPECT_EQ(cube.Normals[24].Z, 7.0f);
  EXPECT_NEAR(cube.Normals[0].X, cube.Vertices[0].X / std::sqrt(3.0f), 1e-6);
}

TEST(ModelNormals, PerIndexFormKeepsEachSideNormal) {
  T3DModel cube = Cube24();
  OpglModelManager->ComputeNormals(cube);
  ASSERT_EQ(cube.Normals.size(), 24u);
  for (std::size_t side = 0; side < 6; ++side)
    for (std::size_t k = 0; k < 4; ++k) {
      const T3dPoint& v = cube.Vertices[side * 4 + k];
      const T3dPoint& n = cube.Normals[side * 4 + k];
      // The side's axis is the one where the corner sits at +-1 for all four corners: the normal is
      // a unit axis vector, and it points outwards.
      EXPECT_NEAR(std::fabs(n.X) + std::fabs(n.Y) + std::fabs(n.Z), 1.0f, 1e-6);
      EXPECT_NEAR(Dot(n, v), 1.0f, 1e-6);
    }
}

TEST(ModelNormals, SphereNormalsPointAlongTheRadius) {
  T3DModel sphere = Sphere(24, 48);
  T3dModels empty;
  OpglModelManager->ComputeNormals(empty);  // an empty list does nothing
  EXPECT_TRUE(empty.empty());
  T3dModels list{sphere};
  OpglModelManager->ComputeNormals(list);
  const T3DModel& m = list[0];
  ASSERT_EQ(m.Normals.size(), m.Vertices.size());
  float worst = 1;
  for (std::size_t i = 0; i < m.Vertices.size(); ++i) {
    const T3dPoint& v = m.Vertices[i];
    const float len = std::sqrt(Dot(v, v));
    worst = std::min(worst, Dot(m.Normals[i], v) / len);
    EXPECT_NEAR(Dot(m.Normals[i], m.Normals[i]), 1.0f, 1e-5);
  }
  EXPECT_GT(worst, 0.999f);
  // Distinct positions: the two poles plus one ring of 48 per inner latitude.
  TSortSpace space;
  OpglModelManager->InitialSortSpace(space);
  OpglModelManager->CreateSortSpace(space, m);
  for (std::size_t f = 0; f < m.Faces.size(); ++f)
    for (uint32_t v : m.Faces[f].VertexIDs)
      OpglModelManager->AddToSortSpace(space, m, static_cast<int32_t>(v), static_cast<int32_t>(f));
  EXPECT_EQ(OpglModelManager->GetSortSpaceVerticeNum(space), 2 + 23 * 48);
  OpglModelManager->ReleaseSortSpace(space);
  EXPECT_TRUE(OpglModelManager->IsEmpty(space));
}

TEST(ModelNormals, SharedCubeFilesEightPositions) {
  T3DModel cube = Cube24();
  TSortSpace space;
  OpglModelManager->InitialSortSpace(space);
  EXPECT_TRUE(OpglModelManager->IsEmpty(space));
  OpglModelManager->CreateSortSpace(space, cube);
  for (std::size_t f = 0; f < cube.Faces.size(); ++f)
    for (uint32_t v : cube.Faces[f].VertexIDs)
      OpglModelManager->AddToSortSpace(space, cube, static_cast<int32_t>(v), static_cast<int32_t>(f));
  EXPECT_EQ(OpglModelManager->GetSortSpaceVerticeNum(space), 8);
  // A point outside the box is a range error.
  T3DModel far = cube;
  far.Vertices[0] = P(50, 0, 0);
  EXPECT_THROW(OpglModelManager->AddToSortSpace(space, far, 0, 0), ERangeError);
  OpglModelManager->ReleaseSortSpace(space);
  EXPECT_TRUE(OpglModelManager->IsEmpty(space));
}

struct DivisionRow {
  const char* name;
  uint32_t vertices;
  uint16_t division;
};

void PrintTo(const DivisionRow& r, std::ostream* os) { *os << r.name; }

class SortSpaceDivision : public ::testing::TestWithParam<DivisionRow> {};

TEST_P(SortSpaceDivision, FollowsTheVertexCount) {
  T3DModel m;
  m.VerticeNum = GetParam().vertices;
  EXPECT_EQ(OpglModelManager->GetAutoSortSpaceDivision(m), GetParam().division);
}

INSTANTIATE_TEST_SUITE_P(Rows, SortSpaceDivision,
                         ::testing::Values(DivisionRow{"Twenty_thousand", 20000, 100},
                                           DivisionRow{"Million", 1000000, 100}, DivisionRow{"Eight", 8, 2},
                                           DivisionRow{"Two", 2, 1}, DivisionRow{"Eighteen", 18, 3},
                                           DivisionRow{"Ten", 10, 2}),  // Round(sqrt 5) = 2
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SortSpace, FlatModelGetsUnitDepthAndAtLeastOneDivision) {
  TSortSpace s;
  OpglModelManager->InitialSortSpace(s);
  OpglModelManager->CreateSortSpace(s, 1, 0, 0, 5, 10, 4, 5);  // division 1 is raised to 2
  EXPECT_FLOAT_EQ(s.DZ, 1.0f);
  EXPECT_FLOAT_EQ(s.DSpaceX, 5.0f);
  EXPECT_EQ(s.XDivNum, 2);
  EXPECT_EQ(s.YDivNum, 1);  // Round(4 / 5) = 1
  EXPECT_EQ(s.ZDivNum, 1);  // Round(1 / 5) = 0, raised to 1
  EXPECT_EQ(s.CellNum, 3u * 2u * 2u);
  OpglModelManager->ReleaseSortSpace(s);
}

TEST(SortSpace, SpanWiderThanAFloatStillFilesEveryPoint) {
  // max - min overflows a float: the grid must still hold the model's own points.
  T3DModel m;
  AddFace(m, P(-3e38f, 0, 0), P(3e38f, 0, 0), P(0, 1, 0));
  AddFace(m, P(3e38f, 0, 0), P(0, 1, 0), P(0, -1, 5));
  TSortSpace space;
  OpglModelManager->InitialSortSpace(space);
  OpglModelManager->CreateSortSpace(space, m);
  for (std::size_t f = 0; f < m.Faces.size(); ++f)
    for (uint32_t v : m.Faces[f].VertexIDs)
      ASSERT_NO_THROW(OpglModelManager->AddToSortSpace(space, m, static_cast<int32_t>(v), static_cast<int32_t>(f)));
  EXPECT_EQ(OpglModelManager->GetSortSpaceVerticeNum(space), 4);
  OpglModelManager->ReleaseSortSpace(space);
}

TEST(SortSpace, BoxOfDenormalSizeStillFilesEveryPoint) {
  // The box's side over the divisions underflows to 0: one cell an axis instead of a range error.
  T3DModel m;
  AddFace(m, P(1e-45f, 0, 0), P(0, 1e-45f, 0), P(0, 0, 1e-45f));
  TSortSpace space;
  OpglModelManager->InitialSortSpace(space);
  ASSERT_NO_THROW(OpglModelManager->CreateSortSpace(space, m));
  for (uint32_t v : m.Faces[0].VertexIDs) ASSERT_NO_THROW(OpglModelManager->AddToSortSpace(space, m, v, 0));
  EXPECT_EQ(OpglModelManager->GetSortSpaceVerticeNum(space), 3);
  OpglModelManager->ReleaseSortSpace(space);
  ASSERT_NO_THROW(OpglModelManager->ComputeNormals_ForSameVertices(m));
}

TEST(ModelNormals, NaNVertexGetsItsOwnGroupAndNoNaNSpreads) {
  T3DModel m;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  AddFace(m, P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
  AddFace(m, P(0, 0, 0), P(nan, 0, 0), P(0, 1, 0));
  OpglModelManager->ComputeNormals_ForSameVertices(m);
  ASSERT_EQ(m.Normals.size(), 6u);
  // The clean face's corner at (1, 0, 0) is touched by it alone: +Z.
  EXPECT_FLOAT_EQ(m.Normals[1].Z, 1.0f);
  EXPECT_FALSE(std::isnan(m.Normals[1].X));
}

TEST(ModelNormals, ZeroSumGivesZeroNormal) {
  T3DModel m;
  AddFace(m, P(0, 0, 0), P(1, 0, 0), P(2, 0, 0));  // degenerate: n = 0
  OpglModelManager->ComputeNormals_ForSameVertices(m);
  for (const T3dPoint& n : m.Normals) {
    EXPECT_EQ(n.X, 0.0f);
    EXPECT_EQ(n.Y, 0.0f);
    EXPECT_EQ(n.Z, 0.0f);
  }
}

TEST(ModelNormals, FaceIndexBeyondVerticesLeavesModelUnchanged) {
  T3DModel m = Cube24();
  m.Faces[3].V2 = 24;
  const T3DModel before = m;
  EXPECT_THROW(OpglModelManager->ComputeNormals_ForSameVertices(m), ERangeError);
  EXPECT_TRUE(m.Normals.empty());
  EXPECT_EQ(m.Faces[0].N1, before.Faces[0].N1);
  OpglModelManager->ComputeNormals(m);  // the per-index form swallows it
  EXPECT_EQ(m.Faces[3].V2, 24u);
}

TEST(ModelNormals, FaceRangeTouchesOnlyItsFaces) {
  T3DModel cube = Cube24();
  for (TTriangle& f : cube.Faces) f.N1 = f.N2 = f.N3 = 99;
  OpglModelManager->ComputeNormals(cube, -2, 3);  // absolute values: faces 2..3 (the second side)
  EXPECT_EQ(cube.Faces[1].N1, 99u);
  EXPECT_EQ(cube.Faces[2].N1, cube.Faces[2].V1);
  EXPECT_EQ(cube.Faces[4].N1, 99u);
  EXPECT_NEAR(cube.Normals[4].X, -1.0f, 1e-6);
  EXPECT_EQ(cube.Normals[0].X, 0.0f);  // untouched vertex keeps its (zero) normal
  EXPECT_THROW(OpglModelManager->ComputeNormals(cube, 0, 12), ERangeError);
}

TEST(ModelNormals, NoSharedTakesTheFirstFace) {
  T3DModel m;
  m.Vertices = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)};
  m.VerticeNum = 4;
  m.Faces = {Face(0, 1, 2), Face(0, 3, 1)};  // +Z, then +Y: the first face wins at 0 and 1
  m.FaceNum = 2;
  OpglModelManager->ComputeNormals_NoShared(m);
  EXPECT_FLOAT_EQ(m.Normals[0].Z, 1.0f);
  EXPECT_FLOAT_EQ(m.Normals[1].Z, 1.0f);
  EXPECT_FLOAT_EQ(m.Normals[3].Y, 1.0f);
}

TEST(ModelNormals, EqualPointNumLengthensAndRenumbers) {
  T3DModel m;
  m.Vertices = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(1, 1, 0)};
  m.Normals = {P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), P(-1, 0, 0), P(0, -1, 0), P(0, 0, -1)};
  m.TextureCoords = {TTextureST{{{0.1f, 0.2f}}}, TTextureST{{{0.3f, 0.4f}}}, TTextureST{{{0.5f, 0.6f}}}};
  m.VerticeNum = 4;
  m.NormalNum = 6;
  m.TextureCoordNum = 3;
  TTriangle f = Face(0, 1, 2);
  f.N1 = 5;
  f.N2 = 4;
  f.N3 = 3;
  f.T1 = 2;
  f.T2 = 1;
  f.T3 = 0;
  m.Faces = {f};
  m.FaceNum = 1;
  OpglModelManager->EqualPointNum(m);
  EXPECT_EQ(m.Vertices.size(), 6u);
  EXPECT_EQ(m.Normals.size(), 6u);
  EXPECT_EQ(m.TextureCoords.size(), 6u);
  EXPECT_EQ(m.VerticeNum, 6u);
  EXPECT_FLOAT_EQ(m.Normals[0].Z, -1.0f);
  EXPECT_FLOAT_EQ(m.Normals[2].X, -1.0f);
  EXPECT_FLOAT_EQ(m.TextureCoords[0].tS, 0.5f);
  for (int v : {3, 4, 5}) EXPECT_EQ(m.Normals[v].X + m.Normals[v].Y + m.Normals[v].Z, 0.0f);
  EXPECT_EQ(m.Faces[0].N1, 0u);
  EXPECT_EQ(m.Faces[0].T3, 2u);
}

// A model large enough to be smoothed in several parts against one plain pass: a map from position
// to the face-order sum of its corners' face normals. The results must be the same to the bit. The
// work is split as on a five-processor machine whatever this one has: five parts of the vertices and
// five slabs of the sort space (a part takes at least 32768 items).
TEST(ModelNormals, LargeModelMatchesOnePlainPassBitForBit) {
  const TParallelProcessorsScope split(5);
  T3DModel m = Sphere(260, 300);  // about 470k corners
  const float nan = std::numeric_limits<float>::quiet_NaN();
  AddFace(m, P(0, 2, 0), P(nan, 0, 0), P(-0.0f, -2, 0));  // a NaN corner; -0 meets the pole's +0
  m.Vertices.push_back(P(0, 2, 0));                       // a vertex no face uses, at a used position
  m.VerticeNum = static_cast<uint32_t>(m.Vertices.size());
  m.Normals.assign(m.Vertices.size(), P(7, 7, 7));
  m.NormalNum = m.VerticeNum;

  struct TSum {
    float X = 0, Y = 0, Z = 0;
    int32_t Count = 0;
  };
  auto bits = [](float f) {
    f += 0.0f;  // -0 and +0 are one position
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  auto key = [&](const T3dPoint& p) { return std::make_tuple(bits(p.X), bits(p.Y), bits(p.Z)); };
  std::map<std::tuple<uint32_t, uint32_t, uint32_t>, TSum> sums;
  auto isNaN = [](const T3dPoint& p) { return std::isnan(p.X) || std::isnan(p.Y) || std::isnan(p.Z); };
  for (const TTriangle& f : m.Faces) {
    const T3dPoint &a = m.Vertices[f.V1], &b = m.Vertices[f.V2], &c = m.Vertices[f.V3];
    const float ux = a.X - c.X, uy = a.Y - c.Y, uz = a.Z - c.Z;
    const float vx = c.X - b.X, vy = c.Y - b.Y, vz = c.Z - b.Z;
    const T3dPoint n = P(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx);
    for (uint32_t v : f.VertexIDs) {
      if (isNaN(m.Vertices[v])) continue;
      TSum& s = sums[key(m.Vertices[v])];
      s.X += n.X;
      s.Y += n.Y;
      s.Z += n.Z;
      ++s.Count;
    }
  }
  OpglModelManager->ComputeNormals_ForSameVertices(m);
  std::vector<bool> used(m.Vertices.size(), false);
  for (const TTriangle& f : m.Faces)
    for (uint32_t v : f.VertexIDs) used[v] = true;
  std::size_t checked = 0;
  for (std::size_t v = 0; v < m.Vertices.size(); ++v) {
    const T3dPoint& n = m.Normals[v];
    if (!used[v]) {
      EXPECT_EQ(n.X, 7.0f) << v;  // untouched
      continue;
    }
    if (isNaN(m.Vertices[v])) {
      EXPECT_EQ(n.X, 0.0f);
      continue;
    }
    const TSum& s = sums.at(key(m.Vertices[v]));
    ASSERT_NO_FATAL_FAILURE(ExpectAveraged(n, s.X, s.Y, s.Z, s.Count, v));
    ++checked;
  }
  EXPECT_GT(checked, 400000u);
}

// The per-index form on a model large enough to be smoothed in parts (split as on a five-processor
// machine), against one plain pass in face order: every vertex's normal to the bit, the faces' normal
// indices, and what lies outside the range untouched. The grid's vertices are shared by up to six faces
// that lie far apart in a shuffled face list; one face names a vertex twice, and one vertex no face.
struct TPerIndexCase {
  const char* Name;
  int32_t From, To;  // the face range; From < 0: all faces
};

void PrintTo(const TPerIndexCase& c, std::ostream* os) { *os << c.Name; }

class PerIndexNormals : public testing::TestWithParam<TPerIndexCase> {};

TEST_P(PerIndexNormals, MatchOnePlainPassBitForBit) {
  const TParallelProcessorsScope split(5);
  constexpr uint32_t kSide = 300;
  T3DModel m;
  for (uint32_t r = 0; r < kSide; ++r)
    for (uint32_t c = 0; c < kSide; ++c)
      m.Vertices.push_back(P(0.01f * c, 0.013f * r, 0.1f * std::sin(0.07f * c) * std::cos(0.05f * r)));
  for (uint32_t r = 0; r + 1 < kSide; ++r)
    for (uint32_t c = 0; c + 1 < kSide; ++c) {
      const uint32_t a = r * kSide + c, b = a + 1, d = a + kSide;
      m.Faces.push_back(Face(a, d, b));
      m.Faces.push_back(Face(b, d, d + 1));
    }
  m.Faces.push_back(Face(5, 5, kSide + 7));
  uint32_t seed = 7;
  for (std::size_t i = m.Faces.size() - 1; i > 0; --i) {
    seed = seed * 1664525u + 1013904223u;
    std::swap(m.Faces[i], m.Faces[seed % (i + 1)]);
  }
  m.Vertices.push_back(P(9, 9, 9));  // no face uses it
  m.VerticeNum = static_cast<uint32_t>(m.Vertices.size());
  m.FaceNum = static_cast<uint32_t>(m.Faces.size());
  m.Normals.assign(m.Vertices.size(), P(7, 7, 7));
  m.NormalNum = m.VerticeNum;
  for (TTriangle& f : m.Faces) f.N1 = f.N2 = f.N3 = 99;

  const TPerIndexCase& c = GetParam();
  const std::size_t from = c.From < 0 ? 0 : static_cast<std::size_t>(c.From);
  const std::size_t to = c.From < 0 ? m.Faces.size() - 1 : static_cast<std::size_t>(c.To);
  std::vector<float> sum(m.Vertices.size() * 3, 0.0f);
  std::vector<int32_t> count(m.Vertices.size(), 0);
  for (std::size_t k = from; k <= to; ++k) {
    const TTriangle& f = m.Faces[k];
    const T3dPoint &a = m.Vertices[f.V1], &b = m.Vertices[f.V2], &d = m.Vertices[f.V3];
    const float ux = a.X - d.X, uy = a.Y - d.Y, uz = a.Z - d.Z;
    const float vx = d.X - b.X, vy = d.Y - b.Y, vz = d.Z - b.Z;
    const float n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    for (uint32_t v : f.VertexIDs) {
      for (int i = 0; i < 3; ++i) sum[v * 3 + i] += n[i];
      ++count[v];
    }
  }
  const T3DModel before = m;
  if (c.From < 0)
    OpglModelManager->ComputeNormals(m);
  else
    OpglModelManager->ComputeNormals(m, c.From, c.To);

  std::size_t smoothed = 0;
  for (std::size_t v = 0; v < m.Vertices.size(); ++v) {
    const T3dPoint& n = m.Normals[v];
    if (count[v] == 0) {
      ASSERT_EQ(n.X, 7.0f) << v;  // untouched
      continue;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectAveraged(n, sum[v * 3], sum[v * 3 + 1], sum[v * 3 + 2], count[v], v));
    ++smoothed;
  }
  EXPECT_GT(smoothed, std::size_t{kSide} * kSide / 2);
  for (std::size_t k = 0; k < m.Faces.size(); ++k) {
    const TTriangle& f = m.Faces[k];
    const bool in = k >= from && k <= to;
    ASSERT_EQ(f.N1, in ? f.V1 : 99u) << k;
    ASSERT_EQ(f.N3, in ? f.V3 : 99u) << k;
    ASSERT_EQ(f.V2, before.Faces[k].V2) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, PerIndexNormals,
                         testing::Values(TPerIndexCase{"AllFaces", -1, 0}, TPerIndexCase{"AFaceRange", 30000, 150000}),
                         [](const testing::TestParamInfo<TPerIndexCase>& i) { return std::string(i.param.Name); });

// A face naming a vertex the model does not have stops the smoothing of a large model before it changes
// anything, as it does a small one's.
TEST(ModelNormals, LargeModelWithABadIndexIsLeftUnchanged) {
  const TParallelProcessorsScope split(5);
  T3DModel m = Sphere(200, 200);
  m.Normals.assign(m.Vertices.size(), P(7, 7, 7));
  m.NormalNum = static_cast<uint32_t>(m.Normals.size());
  for (TTriangle& f : m.Faces) f.N1 = f.N2 = f.N3 = 99;
  m.Faces[m.Faces.size() / 2].V3 = static_cast<uint32_t>(m.Vertices.size());
  EXPECT_THROW(OpglModelManager->ComputeNormals(m, 0, static_cast<int32_t>(m.Faces.size() - 1)), ERangeError);
  for (const TTriangle& f : m.Faces) ASSERT_EQ(f.N1, 99u);
  for (const T3dPoint& n : m.Normals) ASSERT_EQ(n.X, 7.0f);
}
