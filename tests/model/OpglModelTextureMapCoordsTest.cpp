#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "model/OpglModelCreate.h"
#include "model/OpglModelTextureMap.h"
#include "platform/Errors.h"

namespace {

const double kPi = std::acos(-1.0);

T3dPoint P(float x, float y, float z) { return Make3dPoint(x, y, z); }

TTriangle Face(uint32_t a, uint32_t b, uint32_t c) {
  TTriangle f{};
  std::tie(f.V1, f.V2, f.V3) = std::make_tuple(a, b, c);
  return f;
}

const TGLMaterials& OneMaterial() {
  static const TGLMaterials materials(1);
  return materials;
}

const TTextureST& CoordOf(const T3DModel& m, const TTriangle& f, int k) { return m.TextureCoords.at(f.TextureIDs[k]); }

// The texture ids equal the vertex ids and the four counts mirror their arrays.
testing::AssertionResult OneCoordinatePerVertex(const T3DModel& m) {
  if (m.TextureCoordNum != m.VerticeNum || m.TextureCoords.size() != m.Vertices.size() ||
      m.VerticeNum != m.Vertices.size() || m.NormalNum != m.Normals.size())
    return testing::AssertionFailure() << "counts " << m.VerticeNum << " " << m.TextureCoordNum << " " << m.NormalNum;
  for (const TTriangle& f : m.Faces)
    for (int k = 0; k < 3; ++k)
      if (f.TextureIDs[k] != f.VertexIDs[k]) return testing::AssertionFailure() << "texture id differs";
  return testing::AssertionSuccess();
}

T3DModel Sphere(int t, int p) {
  T3DModel m;
  OpglModelCreator->CreateSphere(m, P(0, 0, 0), 1, t, p);
  return m;
}

class OpglModelTexCoords : public testing::Test {
 protected:
  void TearDown() override { OpglModelTextureMapper->SetExpandTexCoordMode(etExpand); }
};

TEST_F(OpglModelTexCoords, PlanarProjectsTheFrontOntoTheUnitSquare) {
  T3DModel m;
  OpglModelCreator->CreateCube(m, 0, 0, 0, 2, 4, 1);
  m.Vertices.push_back(P(1, 1, 0.5f));
  m.VerticeNum = 9;
  m.Faces.push_back(Face(0, 8, 1));
  m.FaceNum = 13;
  OpglModelTextureMapper->ComputeTextureCoordinates(m, OneMaterial(), tmPlanar);
  EXPECT_TRUE(OneCoordinatePerVertex(m));
  EXPECT_EQ(m.TextureCoords[8].tS, 0.5f);
  EXPECT_EQ(m.TextureCoords[8].tT, 0.25f);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(m.TextureCoords[i].tS, m.Vertices[i].X / 2) << i;
    EXPECT_EQ(m.TextureCoords[i].tT, m.Vertices[i].Y / 4) << i;
  }
}

// A model with no extent on an axis gives 0 on it, not a NaN.
TEST_F(OpglModelTexCoords, ZeroExtentGivesZero) {
  T3DModel flat;
  flat.Vertices = {P(3, 0, 0), P(3, 0, 1), P(3, 0, 2)};
  flat.VerticeNum = 3;
  flat.Faces = {Face(0, 1, 2)};
  flat.FaceNum = 1;
  T3DModel cyl = flat;
  OpglModelTextureMapper->ComputeTextureCoordinates_Planar(flat, OneMaterial());
  for (const TTextureST& st : flat.TextureCoords) {
    EXPECT_EQ(st.tS, 0);
    EXPECT_EQ(st.tT, 0);
  }
  OpglModelTextureMapper->ComputeTextureCoordinates_Cylindrical(cyl, OneMaterial(), false);
  for (const TTextureST& st : cyl.TextureCoords) EXPECT_EQ(st.tT, 0);
}

TEST_F(OpglModelTexCoords, NothingWithoutMaterialsOrForAnEmptyModel) {
  T3DModel m = Sphere(6, 3);
  const T3DModel before = m;
  OpglModelTextureMapper->ComputeTextureCoordinates(m, TGLMaterials(), tmSpherical);
  EXPECT_EQ(m.Vertices.size(), before.Vertices.size());
  EXPECT_TRUE(m.TextureCoords.empty());
  T3DModel empty;
  OpglModelTextureMapper->ComputeTextureCoordinates(empty, OneMaterial(), tmCylindrical);
  EXPECT_TRUE(empty.TextureCoords.empty());
}

// A closed sphere of 8 x 4 segments: 6 faces cross the seam around +Z (one per band); the 7 other faces
// of each cap share their pole with the cap's first face. With expansion every seam face gets three
// vertex copies; pole copies are made in both modes.
struct TSeamRow {
  const char* Label;
  TExpandTexCoordMode Mode;
  uint32_t Copies;
};

class OpglModelSphericalSeam : public testing::TestWithParam<TSeamRow> {
 protected:
  void TearDown() override { OpglModelTextureMapper->SetExpandTexCoordMode(etExpand); }
};

TEST_P(OpglModelSphericalSeam, CopiesOnlyAtTheSeamAndThePoles) {
  T3DModel m = Sphere(8, 4);
  ASSERT_EQ(m.VerticeNum, 26u);
  OpglModelTextureMapper->SetExpandTexCoordMode(GetParam().Mode);
  OpglModelTextureMapper->ComputeTextureCoordinates(m, OneMaterial(), tmSpherical);
  EXPECT_EQ(m.VerticeNum, 26u + GetParam().Copies);
  EXPECT_EQ(m.NormalNum, 26u + GetParam().Copies);
  EXPECT_EQ(m.TextureCoordNum, 26u + GetParam().Copies);
  EXPECT_EQ(PoleTolerance, 0.5);  // 26 vertices before the copies
  EXPECT_TRUE(OneCoordinatePerVertex(m));
  for (const TTriangle& f : m.Faces)
    for (int k = 0; k < 3; ++k) {
      const T3dPoint& v = m.Vertices[f.VertexIDs[k]];
      const TTextureST& st = CoordOf(m, f, k);
      // T follows the angle from the north pole everywhere; S stays on the picture.
      EXPECT_NEAR(st.tT, 1 - std::acos(std::clamp(v.Y, -1.0f, 1.0f)) / kPi, 1e-6);
      EXPECT_GE(st.tS, 0);
      EXPECT_LE(st.tS, 1);
      // Copies carry the normal of the vertex they copy: outward, along the radius.
      const T3dPoint& n = m.Normals[f.NormalIDs[k]];
      EXPECT_GT(n.X * v.X + n.Y * v.Y + n.Z * v.Z, 0.9f);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, OpglModelSphericalSeam,
                         testing::Values(TSeamRow{"Expand", etExpand, 6 * 3 + 2 * 6},
                                         TSeamRow{"NoExpand", etNoExpand, 2 * 6}),
                         [](const testing::TestParamInfo<TSeamRow>& i) { return i.param.Label; });

// Known points: +Z at S 0, +X at a quarter, -Z at a half, -X at three quarters, the equator at T 0.5
// (vertices before the copies keep the coordinate their first face gave them). Every pole corner sits
// halfway between its face's other corners, on a coordinate of its own.
TEST_F(OpglModelTexCoords, SphericalKnownPointsAndPoles) {
  T3DModel m = Sphere(8, 4);
  OpglModelTextureMapper->ComputeTextureCoordinates_Spherical(m, OneMaterial(), false);
  int known = 0;
  for (std::size_t i = 0; i < 26; ++i) {
    const T3dPoint& v = m.Vertices[i];
    if (v.Y != 0 || (std::fabs(v.X) != 1 && std::fabs(v.Z) != 1)) continue;
    ++known;
    const float expected = v.Z == 1 ? 0 : v.X == 1 ? 0.25f : v.Z == -1 ? 0.5f : 0.75f;
    EXPECT_EQ(m.TextureCoords[i].tS, expected) << v.X << " " << v.Z;
    EXPECT_EQ(m.TextureCoords[i].tT, 0.5f);
  }
  EXPECT_EQ(known, 4);
  int poles = 0;
  std::vector<uint32_t> poleCoords;
  for (const TTriangle& f : m.Faces)
    for (int k = 0; k < 3; ++k) {
      if (std::fabs(m.Vertices[f.VertexIDs[k]].Y) != 1) continue;
      ++poles;
      poleCoords.push_back(f.TextureIDs[k]);
      EXPECT_FLOAT_EQ(CoordOf(m, f, k).tS, (CoordOf(m, f, (k + 1) % 3).tS + CoordOf(m, f, (k + 2) % 3).tS) / 2);
    }
  EXPECT_EQ(poles, 16);
  std::sort(poleCoords.begin(), poleCoords.end());
  EXPECT_EQ(std::unique(poleCoords.begin(), poleCoords.end()), poleCoords.end());
}

TEST_F(OpglModelTexCoords, SymmetricalFoldsAndCopiesNothing) {
  T3DModel m = Sphere(8, 4);
  OpglModelTextureMapper->ComputeTextureCoordinates(m, OneMaterial(), tmSymSpherical);
  EXPECT_EQ(m.VerticeNum, 26u);
  EXPECT_TRUE(OneCoordinatePerVertex(m));
  for (std::size_t i = 0; i < m.Vertices.size(); ++i) {
    EXPECT_GE(m.TextureCoords[i].tS, 0);
    EXPECT_LE(m.TextureCoords[i].tS, 0.5f);
    // -X folds onto +X.
    if (m.Vertices[i].Y == 0 && std::fabs(m.Vertices[i].X) == 1) {
      EXPECT_FLOAT_EQ(m.TextureCoords[i].tS, 0.25f);
    }
  }
}

TEST_F(OpglModelTexCoords, CylindricalMirrorsSAndRunsTUpTheModel) {
  T3DModel m;
  OpglModelCreator->CreateCylinder(m, P(0, 0, 0), 1, 3, 12, 3);
  OpglModelTextureMapper->ComputeTextureCoordinates(m, OneMaterial(), tmCylindrical);
  EXPECT_EQ(m.TextureCoordNum, m.VerticeNum);
  for (const TTriangle& f : m.Faces)
    for (int k = 0; k < 3; ++k) {
      const TTextureST& st = CoordOf(m, f, k);
      EXPECT_GE(st.tS, -1);
      EXPECT_LE(st.tS, 0);
      EXPECT_FLOAT_EQ(st.tT, (m.Vertices[f.VertexIDs[k]].Y + 1.5f) / 3);
    }
}

// The merge before the wrap drops vertices no face uses, so the not-yet-set mark never survives.
TEST_F(OpglModelTexCoords, UnusedVerticesAreMergedAway) {
  T3DModel m;
  OpglModelCreator->CreateCylinder(m, P(0, 0, 0), 1, 1, 6, 1);
  m.Vertices.push_back(P(9, 9, 9));
  m.VerticeNum = static_cast<uint32_t>(m.Vertices.size());
  OpglModelTextureMapper->ComputeTextureCoordinates_Cylindrical(m, OneMaterial(), false);
  for (std::size_t i = 0; i < m.Vertices.size(); ++i) {
    EXPECT_NE(m.Vertices[i].X, 9);
    EXPECT_NE(m.TextureCoords[i].tT, 100);
  }
}

// Without normals the copies read none (their normal ids lie past the empty array) and add none: the
// model stays one without normals, so the painter ignores its normal ids as before.
TEST_F(OpglModelTexCoords, CopiesOfAModelWithoutNormalsAddNone) {
  T3DModel m = Sphere(8, 4);
  m.Normals.clear();
  m.NormalNum = 0;
  OpglModelTextureMapper->ComputeTextureCoordinates_Spherical(m, OneMaterial(), false);
  EXPECT_EQ(m.VerticeNum, 56u);
  EXPECT_EQ(m.TextureCoordNum, 56u);
  EXPECT_EQ(m.NormalNum, 0u);
  EXPECT_TRUE(m.Normals.empty());
}

TEST_F(OpglModelTexCoords, IndexOutsideRaisesBeforeAnyChange) {
  T3DModel m = Sphere(6, 3);
  m.Faces[3].N2 = 1000;
  const std::size_t vertices = m.Vertices.size();
  EXPECT_THROW(OpglModelTextureMapper->ComputeTextureCoordinates_Spherical(m, OneMaterial(), false), ERangeError);
  EXPECT_EQ(m.Vertices.size(), vertices);
  EXPECT_TRUE(m.TextureCoords.empty());
  m.Faces[3].N2 = 0;
  m.Faces[5].V3 = 1000;
  EXPECT_THROW(OpglModelTextureMapper->ComputeTextureCoordinates_Planar(m, OneMaterial()), ERangeError);
  EXPECT_TRUE(m.TextureCoords.empty());
}

TEST_F(OpglModelTexCoords, PoleToleranceFollowsTheVertexCount) {
  for (uint32_t n : {50u, 51u}) {
    T3DModel m;
    for (uint32_t i = 0; i < n; ++i) m.Vertices.push_back(P(float(i), float(i * i % 7), float(i % 3)));
    m.VerticeNum = n;
    for (uint32_t i = 0; i + 2 < n; i += 2) m.Faces.push_back(Face(i, i + 1, i + 2));
    m.Faces.push_back(Face(n - 3, n - 2, n - 1));  // every vertex used, so the merge keeps all n
    m.FaceNum = static_cast<uint32_t>(m.Faces.size());
    OpglModelTextureMapper->ComputeTextureCoordinates_Spherical(m, OneMaterial(), true);
    EXPECT_EQ(PoleTolerance, n > 50 ? 0.02 : 0.5) << n;
  }
}

TEST_F(OpglModelTexCoords, ScaleOffsetMirror) {
  T3DModel m;
  m.Vertices = {P(0, 0, 0)};
  m.TextureCoords = {TTextureST{{{0.5f, 0.25f}}}, TTextureST{{{1, 2}}}};
  m.VerticeNum = 1;
  m.TextureCoordNum = 1;  // the whole array is adjusted, whatever the count says
  OpglModelTextureMapper->TextureCoordinatesScale(m, 0, 2);
  EXPECT_EQ(m.TextureCoords[0].tS, 0.5f);
  EXPECT_EQ(m.TextureCoords[1].tT, 4);
  OpglModelTextureMapper->TextureCoordinatesMirror(m, TMirrors{mmMirrorZ});
  EXPECT_EQ(m.TextureCoords[1].tS, 1);
  OpglModelTextureMapper->TextureCoordinatesMirror(m, TMirrors{mmMirrorX, mmMirrorY});
  EXPECT_EQ(m.TextureCoords[1].tS, -1);
  EXPECT_EQ(m.TextureCoords[1].tT, -4);
  OpglModelTextureMapper->TextureCoordinatesOffset(m, 1, 0.5f);
  EXPECT_EQ(m.TextureCoords[0].tS, 0.5f);
  EXPECT_EQ(m.TextureCoords[0].tT, 0);
  EXPECT_EQ(m.TextureCoords[1].tS, 0);
}

TEST_F(OpglModelTexCoords, ListFormMapsEveryModel) {
  T3dModels models(2);
  OpglModelCreator->CreateBox(models[0], P(0, 0, 0), 1, 1, 1, 1, 1, 1);
  OpglModelCreator->CreateSphere(models[1], P(0, 0, 0), 1, 6, 3);
  OpglModelTextureMapper->ComputeTextureCoordinates(models, OneMaterial(), tmPlanar);
  for (const T3DModel& m : models) EXPECT_TRUE(OneCoordinatePerVertex(m));
}

}  // namespace
