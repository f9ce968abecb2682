/*
 * Checks the relief that the model service builds from a picture: a surface grid, walls and a base
 * that together must form one closed solid facing outward. The tests paint small bitmaps, run them
 * through RasterToModel and judge the mesh by its counts, volume, edges, winding and texture
 * coordinates, and one hands the saved STL to the admesh tool. Others cover rejected pictures,
 * repeated imports and the grid of points from RasterToPointArray. The mesh checks rely on one
 * layout: the surface vertices come first, row by row, then the lower ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "common/MeshMeasures.h"
#include "common/TestEnv.h"
#include "model/OpglModelManage.h"
#include "model/OpglModelReliefCost.h"
#include "modelio/OpglModelLoad.h"
#include "platform/Bitmap.h"

namespace {

using TPixelFn = std::function<void(int32_t x, int32_t y, uint8_t* bgr)>;

// Paints the picture one pixel at a time through aPixel, which gets a pointer to the three bytes
// in the order blue, green, red. The row pointer is fetched again for each row, so nothing here
// depends on how rows are laid out in memory.
std::unique_ptr<TBitmap> Image(int32_t aWidth, int32_t aHeight, const TPixelFn& aPixel) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(aWidth, aHeight);
  for (int32_t y = 0; y < aHeight; ++y) {
    uint8_t* p = bmp->ScanLine(y);
    for (int32_t x = 0; x < aWidth; ++x, p += 3) aPixel(x, y, p);
  }
  return bmp;
}

// The same seed gives the same picture on every run, since std::mt19937 has a fixed sequence and
// the pixels are visited in a fixed order.
std::unique_ptr<TBitmap> RandomImage(int32_t aWidth, int32_t aHeight, uint32_t aSeed) {
  std::mt19937 rng(aSeed);
  return Image(aWidth, aHeight, [&](int32_t, int32_t, uint8_t* p) {
    for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(rng() & 0xFF);
  });
}

// A gradient, so that every image has pixels brighter than black.
std::unique_ptr<TBitmap> Gradient(int32_t aWidth, int32_t aHeight) {
  // The casts wrap around on purpose of the gradient's slope: x = 40 in row 0 gives blue 280 - 256
  // = 24. Red stays at 200, so no pixel is black whatever the other two channels do.
  return Image(aWidth, aHeight, [](int32_t x, int32_t y, uint8_t* p) {
    p[0] = static_cast<uint8_t>(x * 7 + y);
    p[1] = static_cast<uint8_t>(x + y * 3);
    p[2] = 200;
  });
}

uint32_t ExpectedFaces(uint32_t W, uint32_t H) { return ReliefFaceCount(W, H); }

struct TReliefResult {
  bool Ok;
  T3dModels Models;
  TGLMaterials Materials;
};

// Starts from empty lists, so after a success Models[0] is the new relief. No place for a reason
// is passed; the tests of rejected pictures call the service directly for that.
TReliefResult Convert(TBitmap* aBmp, float aRes, float aHeight, float aBase, int32_t aAvg, bool aFace) {
  TReliefResult r;
  r.Ok = OpglModelManager->RasterToModel(aBmp, r.Models, r.Materials, nullptr, aRes, aHeight, aBase, aAvg, aFace);
  return r;
}

// ---- work size and mesh counts ----

struct TSizeCase {
  const char* Name;
  int32_t W0, H0;
  uint32_t W, H;  // the work image's power-of-two sides
};

// Pairs a picture's size with the work size it must be brought to. A side can go up as well as
// down: 3 x 5 becomes 4 x 4.
class ReliefSize : public testing::TestWithParam<TSizeCase> {};

TEST_P(ReliefSize, WorkSizeGivesTheLayoutCounts) {
  const TSizeCase& c = GetParam();
  auto bmp = Gradient(c.W0, c.H0);
  TReliefResult r = Convert(bmp.get(), 0.1f, 5, 2, 0, false);
  ASSERT_TRUE(r.Ok);
  ASSERT_EQ(r.Models.size(), 1u);
  const T3DModel& m = r.Models[0];
  // Positions, normals and texture coordinates share one count because each vertex has one of
  // each. The stored counts and the array sizes are checked separately, since they are separate
  // fields that must be kept in step.
  const uint32_t vertices = ReliefVertexCount(c.W, c.H);
  EXPECT_EQ(m.VerticeNum, vertices);
  EXPECT_EQ(m.NormalNum, vertices);
  EXPECT_EQ(m.TextureCoordNum, vertices);
  EXPECT_EQ(m.Vertices.size(), vertices);
  EXPECT_EQ(m.Normals.size(), vertices);
  EXPECT_EQ(m.FaceNum, ExpectedFaces(c.W, c.H));
  EXPECT_EQ(m.Faces.size(), ExpectedFaces(c.W, c.H));
  // The cost's count takes each side's own power of two as the relief does.
  EXPECT_EQ(ReliefFaces(c.W0, c.H0), 2 * int64_t{c.W} * c.H);
  // The plate is exactly the input's size in X whatever the work size.
  float minx, miny, minz, maxx, maxy, maxz;
  // In X the grid spans the full width, but in Y it spans H - 1 of H steps. For 2000 x 1000 at 0.1
  // that is 200 in X and 100 * 511 / 512, about 99.8, in Y; for 2 x 2 the Y size is only half of
  // 0.2. The tolerances grow with the size.
  OpglModelManager->GetModelMinMax(m, minx, miny, minz, maxx, maxy, maxz);
  EXPECT_NEAR(maxx - minx, c.W0 * 0.1, 1e-3 * c.W0 * 0.1);
  EXPECT_NEAR(maxy - miny, c.H0 * 0.1 * (1 - 1.0 / c.H), 1e-3 * c.H0 * 0.1);
  EXPECT_NEAR(minx, -maxx, 1e-3);
  EXPECT_NEAR(miny, -maxy, 1e-3);
  EXPECT_NEAR(minz, -maxz, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Images, ReliefSize,
                         testing::Values(TSizeCase{"Wide2000x1000", 2000, 1000, 1024, 512},  // 1414 x 707 first
                                         TSizeCase{"Tall1000x2000", 1000, 2000, 512, 1024},
                                         TSizeCase{"Vga640x480", 640, 480, 512, 512}, TSizeCase{"Odd3x5", 3, 5, 4, 4},
                                         TSizeCase{"Smallest2x2", 2, 2, 2, 2}),
                         [](const testing::TestParamInfo<TSizeCase>& i) { return std::string(i.param.Name); });

// The expected numbers are written out here instead of being taken from ReliefVertexCount and
// ReliefFaceCount, so a mistake in those helpers cannot hide one in the relief.
TEST(Relief, WideImageCountsMatchTheWorkedExample) {
  auto bmp = Gradient(2000, 1000);
  TReliefResult r = Convert(bmp.get(), 0.05f, 13.5f, 2, 5, false);
  ASSERT_TRUE(r.Ok);
  // 1024 x 512: the surface, a ring of 2 * 1024 + 2 * 510 lower vertices, the walls' 2 * 3068 faces
  // and the base's 2 * 1533.
  EXPECT_EQ(r.Models[0].VerticeNum, 524288u + 3068u);
  // This is 1,045,506 + 6,136 + 3,066 = 1,054,708 faces. The base is a polygon with 3068 corners,
  // and cutting it into triangles gives two fewer than it has corners.
  EXPECT_EQ(r.Models[0].FaceNum, 2u * 1023 * 511 + 2 * 3068 + 2 * 1533);
}

// ---- closed and facing outward ----

struct TClosedCase {
  const char* Name;
  int32_t W0, H0;
  float Res, Height, Base;
  int32_t Avg;
  bool Face;
  uint32_t Seed;
};

// GoogleTest finds this function by the argument's type and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const TClosedCase& c, std::ostream* os) { *os << c.Name; }

class ReliefClosed : public testing::TestWithParam<TClosedCase> {};

// The signed volume adds up one tetrahedron per face, so a hole or a face wound the wrong way
// shifts the sum. It must equal the volume between the surface and the base, which is worked out
// from the surface vertices alone.
TEST_P(ReliefClosed, SignedVolumeEqualsHeightFieldPlusBase) {
  const TClosedCase& c = GetParam();
  auto bmp = RandomImage(c.W0, c.H0, c.Seed);
  TReliefResult r = Convert(bmp.get(), c.Res, c.Height, c.Base, c.Avg, c.Face);
  ASSERT_TRUE(r.Ok);
  const T3DModel& m = r.Models[0];
  // Work sides are powers of two here, so the input size is the work size.
  const uint32_t W = static_cast<uint32_t>(c.W0), H = static_cast<uint32_t>(c.H0);
  ASSERT_EQ(m.VerticeNum, ReliefVertexCount(W, H));
  float minx, miny, minz, maxx, maxy, maxz;
  OpglModelManager->GetModelMinMax(m, minx, miny, minz, maxx, maxy, maxz);
  // Every lower copy lies at the base level, |Base| under the plate.
  for (uint32_t k = W * H; k < m.VerticeNum; ++k) ASSERT_FLOAT_EQ(m.Vertices[k].Z, minz) << k;
  const double expected = VolumeUnderSurface(m, W, H, minz);
  const double volume = SignedVolume(m);
  EXPECT_GT(volume, 0);
  // The tolerance is a share of the expected volume, because the cases differ widely in size and
  // height.
  EXPECT_NEAR(volume, expected, 1e-4 * expected);
  // The box is centred.
  EXPECT_NEAR(minx + maxx, 0, 1e-4 * (maxx - minx));
  EXPECT_NEAR(miny + maxy, 0, 1e-4 * (maxy - miny));
  EXPECT_NEAR(minz + maxz, 0, 1e-4 * (maxz - minz));
}

// NegativeBase must still give a solid with positive volume, as only the size of the base counts
// and not its sign. ThinBase asks for no base at all, so its lower vertices lie at the level of
// the plate.
INSTANTIATE_TEST_SUITE_P(RandomImages, ReliefClosed,
                         testing::Values(TClosedCase{"Square", 8, 8, 1.0f, 3.0f, 2.0f, 0, false, 1},
                                         TClosedCase{"WideSmoothed", 16, 4, 0.5f, 2.0f, 2.0f, 2, true, 2},
                                         TClosedCase{"TallFace", 4, 32, 0.25f, 10.0f, 0.5f, 0, true, 3},
                                         TClosedCase{"NegativeBase", 8, 2, 2.0f, 1.0f, -3.0f, 1, false, 4},
                                         TClosedCase{"ThinBase", 32, 16, 0.1f, 4.0f, 0.0f, 7, false, 5}),
                         [](const testing::TestParamInfo<TClosedCase>& i) { return std::string(i.param.Name); });

// Winding of each block: the face normals (right-handed) point out of the solid.
TEST(Relief, EveryBlockFacesOutward) {
  // The picture's sides are already powers of two, so W and H below are also the work size and can
  // be used to find the blocks of faces.
  auto bmp = RandomImage(8, 4, 9);
  TReliefResult r = Convert(bmp.get(), 1, 2, 1, 0, false);
  ASSERT_TRUE(r.Ok);
  const T3DModel& m = r.Models[0];
  const uint32_t W = 8, H = 4;
  // The cross product of the edges from the first corner, so its direction follows the order of
  // the corners. Its length is not normalised, because only the sign of one component is looked
  // at.
  auto normal = [&](const TTriangle& f) {
    const T3dPoint &a = m.Vertices[f.V1], &b = m.Vertices[f.V2], &c = m.Vertices[f.V3];
    const double ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z, vx = c.X - a.X, vy = c.Y - a.Y, vz = c.Z - a.Z;
    return std::array<double, 3>{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
  };
  // The surface comes first with two faces per grid cell, here 2 * 7 * 3 = 42. From there fi runs
  // on through the other blocks.
  size_t fi = 2 * (W - 1) * (H - 1);
  for (size_t i = 0; i < fi; ++i) EXPECT_GT(normal(m.Faces[i])[2], 0) << "surface " << i;
  // The rows must stand in the order in which the relief stores its blocks, as fi is never reset.
  // Row 0 faces +Y because Y falls as the row number rises. Segments is half a block's face count:
  // the base has 20 corners, so 18 faces and W + H - 3 = 9.
  const struct {
    const char* Name;
    uint32_t Segments;
    int Axis;
    double Sign;
  } walls[] = {{"row 0", W - 1, 1, 1},
               {"last row", W - 1, 1, -1},
               {"column 0", H - 1, 0, -1},
               {"last column", H - 1, 0, 1},
               {"base", W + H - 3, 2, -1}};
  for (const auto& w : walls)
    for (uint32_t i = 0; i < 2 * w.Segments; ++i, ++fi) EXPECT_GT(normal(m.Faces[fi])[w.Axis] * w.Sign, 0) << w.Name;
  // The blocks are 42 + 14 + 14 + 6 + 6 + 18 = 100 faces, so none is left unchecked.
  EXPECT_EQ(fi, m.Faces.size());
}

// ---- a closed 2-manifold ----

// Vertex ids to judge edges by: the indices themselves, or one id per distinct position (what an STL
// reader sees after welding equal corners).
std::vector<uint32_t> IndexIds(const T3DModel& m) {
  std::vector<uint32_t> ids(m.Vertices.size());
  for (uint32_t i = 0; i < ids.size(); ++i) ids[i] = i;
  return ids;
}

// Equal means the same three floats, with no tolerance. The first vertex at a position takes the
// next free id and later ones get that id back, because emplace returns the entry already there:
// positions A, B, A give the ids 0, 1, 0 and aDistinct 2.
std::vector<uint32_t> WeldedIds(const T3DModel& m, uint32_t& aDistinct) {
  std::map<std::array<float, 3>, uint32_t> position;
  std::vector<uint32_t> ids(m.Vertices.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    const T3dPoint& p = m.Vertices[i];
    ids[i] =
        position.emplace(std::array<float, 3>{p.X, p.Y, p.Z}, static_cast<uint32_t>(position.size())).first->second;
  }
  aDistinct = static_cast<uint32_t>(position.size());
  return ids;
}

// What keeps a mesh from being a closed, consistently oriented surface, judged over the given ids: a
// directed edge used twice (two faces on one side, or a flipped face), a directed edge whose reverse
// no face uses (a hole or a T-junction), a face with two corners on one id.
struct TEdgeFaults {
  // For a closed mesh all three are 0. Repeated and Unpaired count directed edges, Collapsed
  // counts faces.
  size_t Repeated = 0, Unpaired = 0, Collapsed = 0;
  // Each edge is counted once, whichever way its faces run along it. The count is only exact when
  // Unpaired is 0.
  size_t UndirectedEdges = 0;
};

// Lists the three directed edges of each face and sorts them, which puts equal ones side by side
// and lets the reverse of each be found by binary search. In a closed mesh with consistent
// winding, the two faces at an edge run along it in opposite directions, so (a, b) and (b, a) each
// occur once.
TEdgeFaults EdgeFaults(const T3DModel& m, const std::vector<uint32_t>& aIds) {
  TEdgeFaults faults;
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  edges.reserve(3 * m.Faces.size());
  for (const TTriangle& f : m.Faces) {
    const uint32_t a = aIds[f.V1], b = aIds[f.V2], c = aIds[f.V3];
    // The edges of such a face are still added below. An edge from an id to itself is its own
    // reverse, so it would not show up as unpaired and has to be counted here.
    if (a == b || b == c || c == a) ++faults.Collapsed;
    edges.emplace_back(a, b);
    edges.emplace_back(b, c);
    edges.emplace_back(c, a);
  }
  std::sort(edges.begin(), edges.end());
  for (size_t i = 0; i < edges.size(); ++i) {
    // A repeat is counted and then skipped, so the two checks below see each distinct directed
    // edge once.
    if (i > 0 && edges[i] == edges[i - 1]) {
      ++faults.Repeated;
      continue;
    }
    // Of the pair (a, b) and (b, a) only the one with the smaller id first is counted.
    if (edges[i].first < edges[i].second) ++faults.UndirectedEdges;
    if (!std::binary_search(edges.begin(), edges.end(), std::make_pair(edges[i].second, edges[i].first)))
      ++faults.Unpaired;
  }
  return faults;
}

// Faces whose corners lie on one line (or one point).
size_t FlatFaces(const T3DModel& m) {
  size_t flat = 0;
  for (const TTriangle& f : m.Faces) {
    const T3dPoint &a = m.Vertices[f.V1], &b = m.Vertices[f.V2], &c = m.Vertices[f.V3];
    // The corners are widened to double before subtracting, so the differences are not rounded to
    // float first. That matters because the result is compared with exactly 0 below.
    const double ux = double(b.X) - a.X, uy = double(b.Y) - a.Y, uz = double(b.Z) - a.Z;
    const double vx = double(c.X) - a.X, vy = double(c.Y) - a.Y, vz = double(c.Z) - a.Z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    if (nx == 0 && ny == 0 && nz == 0) ++flat;
  }
  return flat;
}

struct TSolidCase {
  const char* Name;
  int32_t W0, H0;
  uint32_t W, H;  // the work image's sides
  int32_t Avg;
  bool Face;
};

void PrintTo(const TSolidCase& c, std::ostream* os) { *os << c.Name; }

// Builds one relief from a noisy picture and shares it with the three tests below. A failed ASSERT
// in SetUp keeps the test body from running, so the bodies can use Models[0] and index the grid by
// W and H without checking again.
class ReliefSolid : public testing::TestWithParam<TSolidCase> {
 protected:
  void SetUp() override {
    const TSolidCase& c = GetParam();
    // The seed comes from the size, so each case has its own picture and gets the same one on
    // every run.
    FBmp = RandomImage(c.W0, c.H0, static_cast<uint32_t>(c.W0 * 131 + c.H0));
    FResult = Convert(FBmp.get(), 0.3f, 4, 1.5f, c.Avg, c.Face);
    ASSERT_TRUE(FResult.Ok);
    ASSERT_EQ(FResult.Models.size(), 1u);
    ASSERT_EQ(FResult.Models[0].VerticeNum, ReliefVertexCount(c.W, c.H)) << "work size";
    ASSERT_EQ(FResult.Models[0].FaceNum, ReliefFaceCount(c.W, c.H));
  }
  std::unique_ptr<TBitmap> FBmp;
  TReliefResult FResult;
};

// Judges the edges by vertex index and then checks Euler's formula. The smallest relief, 2 x 2, is
// a box with 8 vertices, 12 faces and 18 edges: 8 - 18 + 12 = 2. A second separate piece would
// raise the sum and a tunnel would lower it, though both could pass the edge checks.
TEST_P(ReliefSolid, EveryEdgeJoinsTwoFacesOnceEachWay) {
  const T3DModel& m = FResult.Models[0];
  const TEdgeFaults faults = EdgeFaults(m, IndexIds(m));
  EXPECT_EQ(faults.Repeated, 0u);
  EXPECT_EQ(faults.Unpaired, 0u) << "open edges or T-junctions";
  EXPECT_EQ(faults.Collapsed, 0u);
  EXPECT_EQ(FlatFaces(m), 0u);
  // A closed surface of one piece without handles: V - E + F = 2.
  EXPECT_EQ(int64_t(m.VerticeNum) - int64_t(faults.UndirectedEdges) + int64_t(m.FaceNum), 2);
}

TEST_P(ReliefSolid, WeldedByPositionItIsStillClosed) {
  // An STL keeps only positions: equal positions must be one vertex already, or welding them would
  // change the edges.
  const T3DModel& m = FResult.Models[0];
  uint32_t distinct = 0;
  const std::vector<uint32_t> ids = WeldedIds(m, distinct);
  // When this holds, no two vertices were merged; the edge checks below show what a merge would
  // have broken.
  EXPECT_EQ(distinct, m.VerticeNum) << "vertices at one position";
  const TEdgeFaults faults = EdgeFaults(m, ids);
  EXPECT_EQ(faults.Repeated, 0u);
  EXPECT_EQ(faults.Unpaired, 0u);
  EXPECT_EQ(faults.Collapsed, 0u);
}

TEST_P(ReliefSolid, VolumeIsTheHeightFieldDownToTheBase) {
  const TSolidCase& c = GetParam();
  const T3DModel& m = FResult.Models[0];
  float minx, miny, minz, maxx, maxy, maxz;
  OpglModelManager->GetModelMinMax(m, minx, miny, minz, maxx, maxy, maxz);
  // The lower vertices are stored after the W * H surface vertices. All of them must have exactly
  // the lowest Z, since the expected volume is measured down to a flat base.
  for (uint32_t k = c.W * c.H; k < m.VerticeNum; ++k) ASSERT_EQ(m.Vertices[k].Z, minz) << k;
  const double expected = VolumeUnderSurface(m, c.W, c.H, minz);
  // The tolerance below is a share of this value, so it has to be positive for the comparison to
  // mean anything.
  ASSERT_GT(expected, 0);
  EXPECT_NEAR(SignedVolume(m), expected, 1e-5 * expected);
}

// With a side of 2 there are no inner rows or columns: 64 x 2 has a ring of 2 * 64 + 2 * 0 = 128
// lower vertices, as many as its surface. The other sizes make the picture grow or shrink before
// the mesh is built.
INSTANTIATE_TEST_SUITE_P(Sizes, ReliefSolid,
                         testing::Values(TSolidCase{"Smallest2x2", 2, 2, 2, 2, 0, false},
                                         TSolidCase{"Odd3x5", 3, 5, 4, 4, 0, false},
                                         TSolidCase{"OneRowHigh64x2", 64, 2, 64, 2, 0, false},
                                         TSolidCase{"OneColumnWide2x64", 2, 64, 2, 64, 1, true},
                                         TSolidCase{"Wide300x77", 300, 77, 256, 64, 3, false},
                                         TSolidCase{"Tall5x100", 5, 100, 4, 128, 0, true},
                                         TSolidCase{"Vga640x480", 640, 480, 512, 512, 2, false}),
                         [](const testing::TestParamInfo<TSolidCase>& i) { return std::string(i.param.Name); });

// The numbers after a label in admesh's report ("Edges fixed        :      0").
bool ReportNumber(const std::string& aReport, const std::string& aLabel, double& aValue) {
  // The label becomes part of the pattern as it stands, so it must not contain characters with a
  // meaning in a regular expression. Only the first number after the colon is read, and aValue is
  // left alone when the label is not found.
  const std::regex line(aLabel + R"(\s*:\s*(-?[0-9.]+))");
  std::smatch m;
  if (!std::regex_search(aReport, m, line)) return false;
  aValue = std::stod(m[1].str());
  return true;
}

class ReliefAdmesh : public testing::TestWithParam<bool> {};

// In either STL form. The relief's own normals are smoothed ones; the file must carry each facet's.
TEST_P(ReliefAdmesh, FindsNothingToRepairInItsStl) {
  const char* const admesh = "/usr/bin/admesh";
  // The tool is optional on a machine, so its absence skips the test instead of failing it.
  if (!std::filesystem::exists(admesh)) GTEST_SKIP() << "admesh is not installed";
  auto bmp = RandomImage(300, 77, 21);
  TReliefResult r = Convert(bmp.get(), 0.3f, 4, 1.5f, 2, false);
  ASSERT_TRUE(r.Ok);
  const uint32_t faces = r.Models[0].FaceNum;
  // Measured on the mesh in memory, to be compared with what the tool works out from the file.
  const double volume = SignedVolume(r.Models[0]);
  const std::string file = MakeTempDir("admesh") + "/relief.stl";
  ASSERT_TRUE(OpglModelLoader->SaveToFile(file, r.Models, r.Materials, GetParam()));

  // Checks only (exact edge matching, then each repair in turn); nothing is written.
  const std::string command = std::string(admesh) + " '" + file + "' 2>&1";
  std::string report;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  // Reads until the tool closes its output. The number of bytes is passed to append because fread
  // does not end the buffer with a zero.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) report.append(buffer, n);
  // pclose waits for the tool and returns its exit status, so a crash or a refused file fails here
  // with the report shown.
  ASSERT_EQ(pclose(pipe), 0) << report;
  // Adds the whole report to the message of any check that fails below.
  SCOPED_TRACE(report);

  const struct {
    const char* Label;
    double Want;
  } rows[] = {{"Number of facets", double(faces)},
              {"Number of parts", 1},
              {"Normals fixed", 0},
              {"Degenerate facets", 0},
              {"Edges fixed", 0},
              {"Facets removed", 0},
              {"Facets added", 0},
              {"Facets reversed", 0},
              {"Backwards edges", 0},
              {"Facets with 1 disconnected edge", 0},
              {"Facets with 2 disconnected edges", 0},
              {"Facets with 3 disconnected edges", 0},
              {"Total disconnected facets", 0}};
  for (const auto& row : rows) {
    // No row expects -1, so a value that was never filled in cannot pass as a 0.
    double value = -1;
    ASSERT_TRUE(ReportNumber(report, row.Label, value)) << row.Label;
    EXPECT_EQ(value, row.Want) << row.Label;
  }
  double stlVolume = 0;
  ASSERT_TRUE(ReportNumber(report, "Volume", stlVolume));
  EXPECT_NEAR(stlVolume, volume, 1e-3 * volume);
}

INSTANTIATE_TEST_SUITE_P(Forms, ReliefAdmesh, testing::Values(true, false), [](const testing::TestParamInfo<bool>& i) {
  return std::string(i.param ? "Binary" : "Ascii");
});

// ---- texture coordinates ----

TEST(Relief, TextureCoordinatesSpanThePictureAndWallsShowItsCorner) {
  // Both sides are powers of two, so each vertex of the surface stands for one pixel of the
  // picture.
  auto bmp = RandomImage(8, 4, 11);
  TReliefResult r = Convert(bmp.get(), 1, 2, 1, 0, false);
  ASSERT_TRUE(r.Ok);
  const T3DModel& m = r.Models[0];
  const uint32_t W = 8, H = 4;
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      // S runs from 0 at the left column to 1 at the right, and T from 1 at row 0 down to 0 at the
      // last row. Column 2 of row 1 has S = 2/7 and T = 2/3.
      const TTextureST& st = m.TextureCoords[y * W + x];
      EXPECT_FLOAT_EQ(st.tS, float(x) / (W - 1));
      EXPECT_FLOAT_EQ(st.tT, float(H - 1 - y) / (H - 1));
    }
  // Lower copies: the coordinate of the surface vertex they copy (same X and Y).
  for (uint32_t k = W * H; k < m.VerticeNum; ++k) {
    // The search covers only the surface vertices, or a lower copy would find itself. X and Y are
    // compared exactly, because a copy must share them to the last bit.
    const auto same = std::find_if(m.Vertices.begin(), m.Vertices.begin() + W * H,
                                   [&](const T3dPoint& p) { return p.X == m.Vertices[k].X && p.Y == m.Vertices[k].Y; });
    ASSERT_NE(same, m.Vertices.begin() + W * H);
    const TTextureST& want = m.TextureCoords[same - m.Vertices.begin()];
    EXPECT_EQ(m.TextureCoords[k].tS, want.tS);
    EXPECT_EQ(m.TextureCoords[k].tT, want.tT);
  }
  for (size_t i = 0; i < m.Faces.size(); ++i) {
    const TTriangle& f = m.Faces[i];
    EXPECT_EQ(f.N1, f.V1);
    EXPECT_EQ(f.N3, f.V3);
    if (i < 2 * (W - 1) * (H - 1)) {
      EXPECT_EQ(f.T1, f.V1);
      EXPECT_EQ(f.T2, f.V2);
      EXPECT_EQ(f.T3, f.V3);
    } else {
      // The three indices combined are 0 only if each one is 0. So walls and base use the first
      // texture coordinate throughout, which the last two checks show to be the corner (0, 1).
      EXPECT_EQ(f.T1 | f.T2 | f.T3, 0u) << i;
    }
  }
  EXPECT_EQ(m.TextureCoords[0].tS, 0.0f);
  EXPECT_EQ(m.TextureCoords[0].tT, 1.0f);
}

// ---- the black-part lift ----

TEST(Relief, FaceOptionPutsBlackAtThePlateAndLiftsTheRest) {
  // 16 x 16 (kept as the work image): a black square in a grey field with one white pixel and one
  // pixel just above black.
  auto bmp = Image(16, 16, [](int32_t x, int32_t y, uint8_t* p) {
    // The square is 3, 4, 3 in its channels and not plain 0, so it shows that the limit for black
    // is what counts.
    const bool black = x >= 4 && x < 8 && y >= 4 && y < 8;
    const uint8_t v = black ? 3 : (x == 12 && y == 12 ? 255 : 40);
    p[0] = p[1] = p[2] = v;
    if (black) p[1] = 4;                                   // all channels below 5
    if (x == 10 && y == 10) p[0] = 4, p[1] = 5, p[2] = 4;  // one channel at 5: not black, so lifted
  });
  const float heightMm = 6, baseMm = 2;
  TReliefResult r = Convert(bmp.get(), 1, heightMm, baseMm, 0, true);
  ASSERT_TRUE(r.Ok);
  const T3DModel& m = r.Models[0];
  float minx, miny, minz, maxx, maxy, maxz;
  OpglModelManager->GetModelMinMax(m, minx, miny, minz, maxx, maxy, maxz);
  // The lowest vertices belong to the base, so the plate lies baseMm above them. Heights are
  // measured from there.
  const float plate = minz + baseMm;
  const double zmax = (255.0 * 16 / 5) / 255 * 130 + 125;  // the white pixel's lifted height
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const float z = m.Vertices[y * 16 + x].Z - plate;
      if (x >= 4 && x < 8 && y >= 4 && y < 8)
        EXPECT_NEAR(z, 0, 1e-5) << x << "," << y;
      else
        EXPECT_GE(z, 125 / zmax * heightMm - 1e-4) << x << "," << y;
    }
  // The tallest point is scaled to exactly the height asked for, with the base not counted in it.
  EXPECT_NEAR(m.Vertices[12 * 16 + 12].Z - plate, heightMm, 1e-4);
}

// ---- rejected inputs leave the scene as it was, and say why ----

struct TRejectCase {
  const char* Name;
  int32_t W0, H0;
  uint8_t Grey;
  bool Face;
  int32_t FailForMemory;   // the relief's allocations that fail
  int32_t FailWithAFault;  // the reliefs that raise a fault of the library's own
  const char* Reason;      // a part of the reason given
};

// Each case starts with one model and one material already present and must leave both lists as
// they were.
class ReliefRejects : public testing::TestWithParam<TRejectCase> {};

TEST_P(ReliefRejects, ReturnsFalseAppendsNothingAndSaysWhy) {
  const TRejectCase& c = GetParam();
  auto bmp = Image(c.W0, c.H0, [&](int32_t, int32_t, uint8_t* p) { p[0] = p[1] = p[2] = c.Grey; });
  T3dModels models(1);
  models[0].Name = "Kept";
  TGLMaterials materials(1);
  // Old text, so that finding the expected words proves the call wrote a reason of its own.
  std::string reason = "left over";
  OpglModelManager->FailReliefsForMemory = c.FailForMemory;
  OpglModelManager->FailReliefsWithAFault = c.FailWithAFault;
  EXPECT_FALSE(OpglModelManager->RasterToModel(bmp.get(), models, materials, nullptr, 1, 2, 1, 0, c.Face, &reason));
  // The forced failures are used up by the call, so both counters must be back at 0.
  EXPECT_EQ(OpglModelManager->FailReliefsForMemory, 0);
  EXPECT_EQ(OpglModelManager->FailReliefsWithAFault, 0);
  // The service is shared by all tests. The checks above do not stop the test when they fail, so
  // this reset still runs and no forced failure is left for a later test.
  OpglModelManager->FailReliefsForMemory = 0;
  OpglModelManager->FailReliefsWithAFault = 0;
  EXPECT_NE(reason.find(c.Reason), std::string::npos) << reason;
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0].Name, "Kept");
  EXPECT_EQ(materials.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ReliefRejects,
                         testing::Values(TRejectCase{"Empty", 0, 0, 100, false, 0, 0, "the picture is empty"},
                                         TRejectCase{"OneColumn", 1, 40, 100, false, 0, 0, "1 x 40 pixels, too thin"},
                                         TRejectCase{"OneRow", 40, 1, 100, false, 0, 0, "40 x 1 pixels, too thin"},
                                         TRejectCase{"AllBlack", 8, 8, 0, false, 0, 0, "brighter than black"},
                                         TRejectCase{"AllNearBlackAsFace", 8, 8, 4, true, 0, 0, "brighter than black"},
                                         // A good picture whose mesh the memory cannot hold: the reason is memory.
                                         TRejectCase{"OutOfMemory", 8, 8, 100, false, 1, 0, "not enough memory"},
                                         // A fault of the library's own, told in its own words.
                                         TRejectCase{"LibraryFault", 8, 8, 100, false, 0, 1, "Integer overflow"}),
                         [](const testing::TestParamInfo<TRejectCase>& i) { return std::string(i.param.Name); });

TEST(Relief, NilImageIsRejected) {
  T3dModels models;
  TGLMaterials materials;
  EXPECT_FALSE(OpglModelManager->RasterToModel(nullptr, models, materials, nullptr, 1, 2, 1, 0, false));
  EXPECT_TRUE(models.empty());
}

TEST(Relief, TwoImportsAppendTwoModelsAndMaterialsWithRepeatedNames) {
  auto bmp = Gradient(8, 8);
  // One model and two materials exist beforehand, so the first import must use material 2 and the
  // second material 3.
  T3dModels models(1);
  models[0].Name = "Old";
  models[0].Vertices.resize(1);  // an empty model's marks are left alone
  models[0].ModelStates = TObjStates{osSelected};
  TGLMaterials materials(2);
  ASSERT_TRUE(OpglModelManager->RasterToModel(bmp.get(), models, materials, nullptr, 1, 2, 1, 0, false));
  ASSERT_TRUE(OpglModelManager->RasterToModel(bmp.get(), models, materials, nullptr, 1, 2, 1, 0, false));
  ASSERT_EQ(models.size(), 3u);
  ASSERT_EQ(materials.size(), 4u);
  EXPECT_TRUE(models[0].ModelStates.Empty());
  // Names are not made unique, so a name cannot tell two imports apart; the material index on the
  // faces can.
  EXPECT_EQ(models[1].Name, "RasToModel0");
  EXPECT_EQ(models[2].Name, "RasToModel0");
  EXPECT_EQ(materials[2].mtName.str(), "Bitmap1");
  EXPECT_EQ(materials[3].mtName.str(), "Bitmap1");
  EXPECT_EQ(models[1].Faces.front().MatID, 2);
  EXPECT_EQ(models[2].Faces.back().MatID, 3);
}

// ---- the point grid ----

class PointGridWindow : public testing::TestWithParam<int32_t> {};

// Adds up each window pixel by pixel and compares the mean with the grid's, for a radius n around
// the point.
TEST_P(PointGridWindow, WindowMeanMatchesDirectSum) {
  const int32_t n = GetParam();
  const int32_t W = 13, H = 9;
  auto bmp = RandomImage(W, H, 42);
  TPointArray2 grid;
  ASSERT_TRUE(OpglModelManager->RasterToPointArray(bmp.get(), grid, n, false));
  ASSERT_EQ(grid.size(), size_t(H));
  for (int32_t r = 0; r < H; ++r) {
    ASSERT_EQ(grid[r].size(), size_t(W));
    for (int32_t c = 0; c < W; ++c) {
      uint64_t sum = 0, count = 0;
      // A negative radius counts as 0, which is the pixel alone.
      const int32_t k = std::max(n, 0);
      // The window is cut off at the borders and the sum is divided by the pixels really in it:
      // with a radius of 1 a corner has 4 and an inner pixel 9. A radius of 20 covers the whole 13
      // x 9 picture from every point.
      for (int32_t y = std::max(0, r - k); y <= std::min(H - 1, r + k); ++y)
        for (int32_t x = std::max(0, c - k); x <= std::min(W - 1, c + k); ++x, ++count) {
          const uint8_t* p = bmp->ScanLine(y) + 3 * x;
          sum += p[0] + p[1] + p[2];
        }
      // The mean brightness from 0 to 1, times a fifth of the width, so white is 13 / 5 = 2.6
      // here.
      const double z = double(sum) / double(count) / 3 / 255 * (W / 5.0);
      const T3dPoint& pt = grid[r][c];
      EXPECT_FLOAT_EQ(pt.Z, static_cast<float>(z)) << r << "," << c;
      EXPECT_EQ(pt.X, float(c));
      // Y points up while rows count down: row 0 lies at 9 and the last row at 1, not 0.
      EXPECT_EQ(pt.Y, float(H - r));
      EXPECT_EQ(pt.W, 1.0f);
    }
  }
  OpglModelManager->Release(grid);
  EXPECT_TRUE(grid.empty());
}

INSTANTIATE_TEST_SUITE_P(Radius, PointGridWindow, testing::Values(-1, 0, 1, 3, 20),
                         [](const testing::TestParamInfo<int32_t>& i) {
                           // A test name may hold only letters, digits and underscores, so the
                           // minus sign of -1 cannot be used.
                           return i.param < 0 ? std::string("Negative") : "R" + std::to_string(i.param);
                         });

TEST(PointGrid, LiftLooksAtThePixelItselfUnderAWindow) {
  // A black pixel beside a white one: its window mean is bright, but it stays at 0.
  auto bmp = Image(2, 1, [](int32_t x, int32_t, uint8_t* p) { p[0] = p[1] = p[2] = x == 0 ? 0 : 255; });
  TPointArray2 grid;
  ASSERT_TRUE(OpglModelManager->RasterToPointArray(bmp.get(), grid, 1, true));
  EXPECT_EQ(grid[0][0].Z, 0.0f);
  // Both windows cover both pixels, so the mean is half of white: 0.5 * 2 / 5 = 0.2. The white
  // pixel is lifted to 0.2 / 255 * 130 + 125, about 125.1, while the black one gets 0 in spite of
  // the same mean.
  const double mean = 3 * 255.0 / 2 / 3 / 255 * (2 / 5.0);
  EXPECT_FLOAT_EQ(grid[0][1].Z, static_cast<float>(mean / 255 * 130 + 125));
}

// The lift's test for black: every channel below 5. A pixel with any one channel at 5 is lifted,
// whichever channel it is; one with all three below 5 stays at 0.
struct TBlackCase {
  const char* Name;
  // In the order in which the bytes lie in the picture, not as red, green, blue.
  uint8_t B, G, R;
  bool Lifted;
};

void PrintTo(const TBlackCase& c, std::ostream* os) { *os << c.Name; }

class PointGridBlack : public testing::TestWithParam<TBlackCase> {};

TEST_P(PointGridBlack, LiftUnlessEveryChannelIsBelowFive) {
  const TBlackCase& c = GetParam();
  auto bmp = Image(1, 1, [&](int32_t, int32_t, uint8_t* p) { p[0] = c.B, p[1] = c.G, p[2] = c.R; });
  TPointArray2 grid;
  ASSERT_TRUE(OpglModelManager->RasterToPointArray(bmp.get(), grid, 0, true));
  // BlueAt5 gives 13 / 3 / 255 / 5, about 0.0034, and is lifted to just over 125. AllAt4 is only
  // slightly darker but stays at 0, so the lift is a step and not a slope.
  const double z = (c.B + c.G + c.R) / 3.0 / 255 * (1 / 5.0);  // a 1-pixel-wide image
  EXPECT_FLOAT_EQ(grid[0][0].Z, c.Lifted ? static_cast<float>(z / 255 * 130 + 125) : 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Pixels, PointGridBlack,
                         testing::Values(TBlackCase{"BlueAt5", 5, 4, 4, true}, TBlackCase{"GreenAt5", 4, 5, 4, true},
                                         TBlackCase{"RedAt5", 4, 4, 5, true}, TBlackCase{"AllAt4", 4, 4, 4, false},
                                         TBlackCase{"AllAt0", 0, 0, 0, false}, TBlackCase{"AllAt5", 5, 5, 5, true}),
                         [](const testing::TestParamInfo<TBlackCase>& i) { return std::string(i.param.Name); });

TEST(PointGrid, EmptyImageLeavesTheGridAlone) {
  TBitmap empty;
  // The two empty rows stand for an earlier result, which a failed call must not clear.
  TPointArray2 grid(2);
  EXPECT_FALSE(OpglModelManager->RasterToPointArray(&empty, grid, 0, false));
  EXPECT_FALSE(OpglModelManager->RasterToPointArray(nullptr, grid, 0, false));
  EXPECT_EQ(grid.size(), 2u);
}

}  // namespace
