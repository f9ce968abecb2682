/*
 * Tests the generators for spheres, cubes, cylinders and boxes, together with the closed formulas
 * for their areas and volumes. One table of builder calls feeds two checks: the bookkeeping of
 * counts, names and indices, and the geometry of a closed surface that faces outward. Further
 * tests compare measured meshes with the formulas, and cover placement, replacement of old content
 * and overflowing counts. The mesh measures work from the faces and vertices alone, so they judge
 * the generators independently of the formulas.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/MeshMeasures.h"
#include "model/OpglModelCreate.h"
#include "platform/Errors.h"

namespace {

const double kPi = std::acos(-1.0);

T3dPoint P(float x, float y, float z) { return Make3dPoint(x, y, z); }

// Adds half the length of the cross product of two edges per face; a right triangle with legs of 1
// contributes 0.5. Coordinates are widened to double before subtracting to limit rounding.
double SurfaceArea(const T3DModel& m) {
  double s = 0;
  for (const TTriangle& f : m.Faces) {
    const T3dPoint &a = m.Vertices[f.V1], &b = m.Vertices[f.V2], &c = m.Vertices[f.V3];
    const double u[3] = {double(b.X) - a.X, double(b.Y) - a.Y, double(b.Z) - a.Z};
    const double w[3] = {double(c.X) - a.X, double(c.Y) - a.Y, double(c.Z) - a.Z};
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    s += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
  }
  return s;
}

// Closed and consistently wound: with vertices welded by exact position, every directed edge occurs once
// and its reverse once, so each edge joins exactly two faces that run it in opposite directions.
testing::AssertionResult ClosedAndConsistent(const T3DModel& m) {
  std::map<std::tuple<float, float, float>, int> ids;
  auto id = [&](uint32_t v) {
    const T3dPoint& p = m.Vertices.at(v);
    // A position seen before keeps its first number, because emplace does not replace an entry.
    // This joins the separate vertices that adjoining sides of a segmented cube or box have along
    // an edge.
    return ids.emplace(std::make_tuple(p.X, p.Y, p.Z), int(ids.size())).first->second;
  };
  std::map<std::pair<int, int>, int> edges;
  for (const TTriangle& f : m.Faces)
    for (int k = 0; k < 3; ++k) {
      const int a = id(f.VertexIDs[k]), b = id(f.VertexIDs[(k + 1) % 3]);
      // Corners are compared after welding, so a triangle with two vertices at the same position
      // is caught even if its indices differ.
      if (a == b) return testing::AssertionFailure() << "degenerate edge";
      ++edges[{a, b}];
    }
  for (const auto& [e, n] : edges) {
    // A directed edge that runs twice means two neighbouring faces wind in opposite senses; an
    // edge without a reverse, tested below, means a hole.
    if (n != 1)
      return testing::AssertionFailure() << "edge " << e.first << "-" << e.second << " runs " << n << " times";
    auto r = edges.find({e.second, e.first});
    if (r == edges.end() || r->second != 1)
      return testing::AssertionFailure() << "edge " << e.first << "-" << e.second << " has no single reverse";
  }
  return testing::AssertionSuccess();
}

struct TPrimitiveRow {
  const char* Label;
  std::function<void(T3DModel&)> Build;
  std::string Name;
  uint32_t Vertices, Faces;
  double Volume;     // of the mesh itself (the polyhedron), 0 when only bounded below
  double Tolerance;  // relative
};

// The base consists of t triangles with two sides r and the angle 2*pi/t between them. For t = 4,
// r = 1 and h = 1 this gives 2, the area of a square with diagonal 2. Dividing by 2.0 keeps odd t
// from being truncated.
double PrismVolume(double r, double h, int t) { return t / 2.0 * r * r * std::sin(2 * kPi / t) * h; }

// Expected counts follow from the segments. A sphere of 8x4 has two poles and 3 rings of 8, so 26
// vertices, and 2*8*3 = 48 faces. A cylinder of 24x3 has 4 rings of 24 and two cap centres, so 98.
// A cube with n segments has 6*(n+1)^2 vertices and 12*n^2 faces: 96 and 108 for n = 3.
std::vector<TPrimitiveRow> PrimitiveRows() {
  // Several rows pass zero or negative arguments on purpose. Zero counts rise to the minimum, 3x2
  // for a sphere, and zero sizes become 1. Negative counts and sizes lose their sign: the last
  // box, given 0, -2 and 0.3, has the volume 1*2*0.3 = 0.6.
  return {
      {"SphereMinimum", [](T3DModel& m) { OpglModelCreator->CreateSphere(m, P(0, 0, 0), 0, 0, 0); }, "Sph_3x2", 5, 6,
       // two triangular pyramids on a unit circle's inscribed triangle
       2 * (3 * std::sqrt(3.0) / 4) / 3, 1e-6},
      {"SphereNegativeCounts", [](T3DModel& m) { OpglModelCreator->CreateSphere(m, P(1, 2, 3), -2, -8, -4); },
       "Sph_8x4", 26, 48, 0, 0},
      {"CubeCorners", [](T3DModel& m) { OpglModelCreator->CreateCube(m, 0, 0, 0, 2, 4, 6); }, "Cube", 8, 12, 48, 1e-6},
      {"CubeCentre", [](T3DModel& m) { OpglModelCreator->CreateCube(m, P(1, 2, 3), 2, 4, 6); }, "Cube", 8, 12, 48,
       1e-6},
      {"CubeSegmentsZero", [](T3DModel& m) { OpglModelCreator->CreateCube(m, 0, 0, 0, 1, 1, 1, 0); }, "Cube_1", 24, 12,
       1, 1e-6},
      {"CubeSegmentsNegative", [](T3DModel& m) { OpglModelCreator->CreateCube(m, P(5, 5, 5), 3, -3); }, "Cube_3", 96,
       108, 27, 1e-5},
      {"CubeCornersSwapped", [](T3DModel& m) { OpglModelCreator->CreateCube(m, 1, 1, 1, -1, -1, -1, 2); }, "Cube_2", 54,
       48, 8, 1e-5},
      {"CylinderMinimum", [](T3DModel& m) { OpglModelCreator->CreateCylinder(m, P(0, 0, 0), 0, 0, 0, 0); }, "Cyl_3x1",
       8, 12, PrismVolume(1, 1, 3), 1e-5},
      {"Cylinder", [](T3DModel& m) { OpglModelCreator->CreateCylinder(m, P(0, 1, 0), 2, 3, 24, 3); }, "Cyl_24x3", 98,
       192, PrismVolume(2, 3, 24), 1e-5},
      {"Box", [](T3DModel& m) { OpglModelCreator->CreateBox(m, P(1, 1, 1), 1, 2, 3, 1, 2, 3); }, "Box_1x2x3", 52, 44, 6,
       1e-5},
      {"BoxZeroAndNegative", [](T3DModel& m) { OpglModelCreator->CreateBox(m, P(0, 0, 0), 0, -2, 0.3f, 0, -2, 5); },
       "Box_1x2x5", 2 * (3 * 6 + 6 * 2 + 3 * 2), 4 * (2 * 5 + 5 + 2), 2 * 0.3, 1e-5},
  };
}

class OpglModelPrimitive : public testing::TestWithParam<TPrimitiveRow> {};

TEST_P(OpglModelPrimitive, CountsNameAndRecord) {
  const TPrimitiveRow& row = GetParam();
  T3DModel m;
  row.Build(m);
  EXPECT_EQ(m.Name, row.Name);
  EXPECT_EQ(m.VerticeNum, row.Vertices);
  EXPECT_EQ(m.Vertices.size(), row.Vertices);
  EXPECT_EQ(m.FaceNum, row.Faces);
  EXPECT_EQ(m.Faces.size(), row.Faces);
  EXPECT_EQ(m.NormalNum, row.Vertices);  // one normal per vertex
  EXPECT_EQ(m.TextureCoordNum, 0u);
  for (const T3dPoint& v : m.Vertices) ASSERT_EQ(v.W, 1);
  for (const TTriangle& f : m.Faces) {
    ASSERT_EQ(f.MatID, 0);
    // The bitwise OR is 0 exactly when the three texture indices are 0.
    ASSERT_EQ(f.T1 | f.T2 | f.T3, 0u);
    for (int k = 0; k < 3; ++k) ASSERT_EQ(f.NormalIDs[k], f.VertexIDs[k]);  // the normals' step sets N := V
  }
}

TEST_P(OpglModelPrimitive, ClosedAndOutward) {
  const TPrimitiveRow& row = GetParam();
  T3DModel m;
  row.Build(m);
  EXPECT_TRUE(ClosedAndConsistent(m));
  const double v = SignedVolume(m);
  // The closed check accepts a mesh that is consistently inside out. The sign of the volume is
  // what tells outward faces from inward ones.
  EXPECT_GT(v, 0);
  if (row.Volume > 0) {
    EXPECT_NEAR(v, row.Volume, row.Volume * row.Tolerance);
  }
  // Every vertex normal points away from the box centre (all these solids are convex).
  float minx, miny, minz, maxx, maxy, maxz;
  OpglModelManager->GetModelMinMax(m, minx, miny, minz, maxx, maxy, maxz);
  const double c[3] = {(minx + maxx) / 2.0, (miny + maxy) / 2.0, (minz + maxz) / 2.0};
  for (std::size_t i = 0; i < m.Vertices.size(); ++i) {
    const T3dPoint &p = m.Vertices[i], &n = m.Normals[i];
    // The dot product of the normal with the direction from the centre must be positive. A zero
    // normal would fail too.
    ASSERT_GT((p.X - c[0]) * n.X + (p.Y - c[1]) * n.Y + (p.Z - c[2]) * n.Z, 0) << "vertex " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Builders, OpglModelPrimitive, testing::ValuesIn(PrimitiveRows()),
                         [](const testing::TestParamInfo<TPrimitiveRow>& i) { return i.param.Label; });

// The inscribed polyhedron's volume and area approach the sphere's from below, about four times closer
// each time both counts double.
TEST(OpglModelCreator, SphereConvergesFromBelow) {
  const float r = 2;
  const double volume = OpglModelCreator->Volume_Sphere(r), area = OpglModelCreator->Area_Sphere(r);
  // The huge starting values let the first round pass the ratio checks, as it has no predecessor.
  double lastV = 1e9, lastA = 1e9;
  for (int t : {8, 16, 32, 64}) {
    T3DModel m;
    // Halving t for the second count keeps the proportions, from 8x4 to 64x32, so the errors of
    // successive rounds are comparable.
    OpglModelCreator->CreateSphere(m, P(0, 0, 0), r, t, t / 2);
    const double ev = (volume - SignedVolume(m)) / volume, ea = (area - SurfaceArea(m)) / area;
    EXPECT_GT(ev, 0) << t;
    EXPECT_GT(ea, 0) << t;
    // The error should shrink about fourfold, so requiring a factor of 3 leaves room for the
    // coarse first meshes.
    EXPECT_LT(ev, lastV / 3) << t;
    EXPECT_LT(ea, lastA / 3) << t;
    lastV = ev;
    lastA = ea;
  }
  EXPECT_LT(lastV, 0.005);
  EXPECT_LT(lastA, 0.005);
}

TEST(OpglModelCreator, CylinderAreaIsThePrismArea) {
  for (int t : {3, 12, 96}) {
    T3DModel m;
    OpglModelCreator->CreateCylinder(m, P(0, 0, 0), 1.5f, 4, t, 5);
    // A side face is as wide as the chord 2*r*sin(pi/t), about 2.6 for t = 3 and r = 1.5.
    // PrismVolume with height 1 gives the area of one cap.
    const double side = t * 2 * 1.5 * std::sin(kPi / t) * 4, caps = 2 * PrismVolume(1.5, 1, t);
    EXPECT_NEAR(SurfaceArea(m), side + caps, 1e-4 * (side + caps)) << t;
  }
  T3DModel m;
  // With 256 sides the prism is close enough to the round cylinder to be held against the closed
  // formula.
  OpglModelCreator->CreateCylinder(m, P(0, 0, 0), 1, 2, 256, 1);
  EXPECT_NEAR(SurfaceArea(m), OpglModelCreator->Area_Cylinder(1, 2), 1e-3 * OpglModelCreator->Area_Cylinder(1, 2));
}

TEST(OpglModelCreator, BoxAreaAndVolumeAreExact) {
  T3DModel m;
  // Flat sides lose nothing when subdivided, so uneven segment counts must still give the area
  // 39.5 and the volume 15.
  OpglModelCreator->CreateBox(m, P(0, 0, 0), 1.5f, 2.5f, 4, 3, 2, 5);
  EXPECT_NEAR(SurfaceArea(m), OpglModelCreator->Area_Box(1.5f, 2.5f, 4), 1e-4);
  EXPECT_NEAR(SignedVolume(m), OpglModelCreator->Volume_Box(1.5f, 2.5f, 4), 1e-4);
}

// A negative height is used as given, not made positive. The mesh stays closed, but its faces turn
// inward and the volume comes out near -6.12.
TEST(OpglModelCreator, NegativeHeightTurnsTheCylinderInward) {
  T3DModel m;
  OpglModelCreator->CreateCylinder(m, P(0, 0, 0), 1, -2, 16, 2);
  EXPECT_TRUE(ClosedAndConsistent(m));
  EXPECT_NEAR(SignedVolume(m), -PrismVolume(1, 2, 16), 1e-5);
}

// The sphere, the cylinder, the segmented cube and the box are built about the origin and placed by
// Position; the corner cube keeps its absolute corners.
TEST(OpglModelCreator, PlacementByPosition) {
  T3DModel m;
  float minx, miny, minz, maxx, maxy, maxz;
  auto box = [&](const T3DModel& aModel) {
    OpglModelManager->GetModelMinMax(aModel, minx, miny, minz, maxx, maxy, maxz);
    return std::vector<float>{minx, miny, minz, maxx, maxy, maxz};
  };
  // Twelve slices and six stacks put vertices exactly on the axes, which is why the bounds can be
  // compared with 2 without a tolerance.
  OpglModelCreator->CreateSphere(m, Make3dPoint4(1, 2, 3, 1), 2, 12, 6);
  EXPECT_EQ(box(m), (std::vector<float>{-2, -2, -2, 2, 2, 2}));
  EXPECT_EQ(m.Vertices[0].Y, 2);  // the north pole first, the south pole last, both exact
  EXPECT_EQ(m.Vertices.back().Y, -2);
  EXPECT_EQ(m.Position.X, 1);
  EXPECT_EQ(m.Position.Z, 3);

  // The corners (0,0,0) and (2,4,6) have their centre at (1,2,3). It goes into Position, and the
  // vertices span half the size to either side of the origin.
  OpglModelCreator->CreateCube(m, 0, 0, 0, 2, 4, 6, 2);
  EXPECT_EQ(box(m), (std::vector<float>{-1, -2, -3, 1, 2, 3}));
  EXPECT_EQ(std::vector<float>(m.Position.Values, m.Position.Values + 3), (std::vector<float>{1, 2, 3}));

  OpglModelCreator->CreateBox(m, P(-1, 0, 4), 2, 2, 2, 1, 1, 1);
  EXPECT_EQ(box(m), (std::vector<float>{-1, -1, -1, 1, 1, 1}));
  EXPECT_EQ(m.Position.Z, 4);

  OpglModelCreator->CreateCylinder(m, P(0, 5, 0), 1, 4, 4, 2);
  EXPECT_EQ(box(m), (std::vector<float>{-1, -2, -1, 1, 2, 1}));
  EXPECT_EQ(m.Position.Y, 5);

  // Without a segment count the cube keeps absolute coordinates: centre (1,2,3) and size (2,4,6)
  // span 0..2, 0..4 and 0..6. Position must then be 0, or the offset would be applied twice.
  OpglModelCreator->CreateCube(m, P(1, 2, 3), 2, 4, 6);
  EXPECT_EQ(box(m), (std::vector<float>{0, 0, 0, 2, 4, 6}));
  EXPECT_EQ(m.Position.X, 0);
  EXPECT_EQ(m.Position.Y, 0);
}

TEST(OpglModelCreator, ReplacesThePreviousContent) {
  T3DModel m;
  OpglModelCreator->CreateBox(m, P(0, 0, 0), 1, 1, 1, 2, 2, 2);
  // These fields are set to values the sphere builder would not produce, so anything it fails to
  // reset remains visible below.
  m.TextureCoords.assign(5, TTextureST{});
  m.TextureCoordNum = 5;
  m.RotY = 30;
  m.CoordSystem = csWorld;
  m.ModelStates = TObjStates{osSelected};
  OpglModelCreator->CreateSphere(m, P(0, 0, 0), 1, 4, 3);
  EXPECT_EQ(m.Name, "Sph_4x3");
  EXPECT_TRUE(m.TextureCoords.empty());
  EXPECT_EQ(m.TextureCoordNum, 0u);
  EXPECT_EQ(m.RotY, 0);
  EXPECT_EQ(m.CoordSystem, csLocal);
  EXPECT_TRUE(m.ModelStates.Empty());
}

// Counts beyond int32 raise before the model is touched.
TEST(OpglModelCreator, CountOverflowLeavesTheModel) {
  T3DModel m;
  OpglModelCreator->CreateCube(m, 0, 0, 0, 1, 1, 1);
  // INT32_MIN is a case of its own, since its positive counterpart does not fit in 32 bits. The
  // cube with 30000 segments would need 12 * 30000^2, about 1.08e10 faces.
  EXPECT_THROW(OpglModelCreator->CreateSphere(m, P(0, 0, 0), 1, INT32_MAX, 3), EIntOverflow);
  EXPECT_THROW(OpglModelCreator->CreateCylinder(m, P(0, 0, 0), 1, 1, INT32_MIN, 1), EIntOverflow);
  EXPECT_THROW(OpglModelCreator->CreateCube(m, 0, 0, 0, 1, 1, 1, 30000), EIntOverflow);
  EXPECT_THROW(OpglModelCreator->CreateBox(m, P(0, 0, 0), 1, 1, 1, 1, 100000, 100000), EIntOverflow);
  EXPECT_EQ(m.Name, "Cube");
  // The name and the 8 vertices of the earlier cube show that the counts are checked before the
  // old content is cleared.
  EXPECT_EQ(m.Vertices.size(), 8u);
}

TEST(OpglModelCreator, ClosedFormAreasAndVolumes) {
  EXPECT_EQ(OpglModelCreator->Area_Sphere(1), 12.566371f);
  EXPECT_EQ(OpglModelCreator->Volume_Sphere(1), 4.1887903f);
  EXPECT_EQ(OpglModelCreator->Area_Box(1, 2, 3), 22.0f);
  EXPECT_EQ(OpglModelCreator->Volume_Box(1, 2, 3), 6.0f);
  // Exact comparison with the rounded double expects the float result to be the nearest one. Here
  // 2*pi*r*(r+h) gives 4*pi, and below pi*r^2*h gives 12*pi.
  EXPECT_EQ(OpglModelCreator->Area_Cylinder(1, 1), static_cast<float>(4 * kPi));
  EXPECT_EQ(OpglModelCreator->Volume_Cylinder(2, 3), static_cast<float>(12 * kPi));
}

}  // namespace
