/*
 * Checks how the model service moves, turns, mirrors and scales a model and converts it between
 * local and world coordinates. Each test builds a model of one vertex and one normal, calls
 * OpglModelManager on it and reads the result back from the same model, because the model forms
 * work in place. Turned results are compared within a tolerance, while mirrored and scaled ones
 * must match exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model/OpglModelManage.h"

namespace {

T3DModel OneVertexModel(const T3dPoint& aVertex, const T3dPoint& aNormal) {
  T3DModel m;
  m.Vertices = {aVertex};
  m.Normals = {aNormal};
  m.VerticeNum = m.NormalNum = 1;
  return m;
}

// W is not compared, so a test that cares about it checks it separately. With aTol at 0 the values
// must be equal, and a NaN fails because its comparison is false.
testing::AssertionResult Near(const T3dPoint& a, float x, float y, float z, float aTol = 1e-5f) {
  if (std::fabs(a.X - x) <= aTol && std::fabs(a.Y - y) <= aTol && std::fabs(a.Z - z) <= aTol)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.X << ", " << a.Y << ", " << a.Z << ") is not (" << x << ", " << y
                                     << ", " << z << ")";
}

}  // namespace

struct TTranslateRow {
  const char* Label;
  float DZ;
  float ExpectedZ;
};

class OpglModelTranslate : public testing::TestWithParam<TTranslateRow> {};

TEST_P(OpglModelTranslate, OffsetsWithinTheToleranceCountAsZero) {
  T3DModel m = OneVertexModel(Make3dPoint(1, 2, 0), Make3dPoint(0, 0, 1));
  // The check on Z is exact: 1e-9 must leave it at 0 while 1e-7 must arrive unchanged, so the
  // cut-off lies between the two.
  OpglModelManager->TranslateModel(m, 0, 0, GetParam().DZ);
  EXPECT_EQ(m.Vertices[0].Z, GetParam().ExpectedZ);
  EXPECT_EQ(m.Position.Z, 0);  // the placement is not touched
  EXPECT_EQ(m.Normals[0].Z, 1);
}

INSTANTIATE_TEST_SUITE_P(Offsets, OpglModelTranslate,
                         testing::Values(TTranslateRow{"BelowTolerance", 1e-9f, 0.0f},
                                         TTranslateRow{"AboveTolerance", 1e-7f, 1e-7f},
                                         TTranslateRow{"Whole", -5.0f, -5.0f}),
                         [](const testing::TestParamInfo<TTranslateRow>& i) { return i.param.Label; });

TEST(OpglModelPlace, TurnOrderMatters) {
  T3DModel xyz = OneVertexModel(Make3dPoint(1, 0, 0), Make3dPoint(1, 0, 0));
  T3DModel zyx = xyz;
  // With X first, the turn about X leaves (1, 0, 0) alone and the one about Y gives (0, 0, -1).
  // With Y first, the turn about X still has (0, 0, -1) to act on and gives (0, 1, 0).
  OpglModelManager->RotateModelXYZ(xyz, 90, 90, 0);
  OpglModelManager->RotateModelZYX(zyx, 90, 90, 0);
  EXPECT_TRUE(Near(xyz.Vertices[0], 0, 0, -1));
  EXPECT_TRUE(Near(zyx.Vertices[0], 0, 1, 0));
  EXPECT_TRUE(Near(xyz.Normals[0], 0, 0, -1));  // normals turn with the vertices
  T3dPoint p = Make3dPoint(1, 0, 0);
  OpglModelManager->GLRotateT3dPoint(p, 90, 90, 0);
  EXPECT_TRUE(Near(p, 0, 1, 0));  // Z, then Y, then X
}

TEST(OpglModelPlace, ConversionsOnlyActOnTheMatchingSystem) {
  T3DModel m = OneVertexModel(Make3dPoint(1, 0, 0), Make3dPoint(1, 0, 0));
  m.Position = Make3dPoint(10, 0, 0);
  m.RotY = 90;
  m.CoordSystem = csWorld;
  // The model is already marked as world, so nothing may happen; placing it again would take X
  // from 1 to 10.
  OpglModelManager->LocalToWorldSystem(m);
  EXPECT_EQ(m.Vertices[0].X, 1);
  m.CoordSystem = csLocal;
  OpglModelManager->WorldToLocalSystem(m);
  EXPECT_EQ(m.Vertices[0].X, 1);

  // Now the system matches. The turn of 90 about Y takes (1, 0, 0) to (0, 0, -1), and the position
  // is added after it. Position and rotation stay in the model because the way back needs them.
  OpglModelManager->LocalToWorldSystem(m);
  EXPECT_EQ(m.CoordSystem, csWorld);
  EXPECT_TRUE(Near(m.Vertices[0], 10, 0, -1));
  EXPECT_TRUE(Near(m.Normals[0], 0, 0, -1));  // turned, never moved
  EXPECT_EQ(m.Position.X, 10);
  EXPECT_EQ(m.RotY, 90);
}

TEST(OpglModelPlace, LocalAndWorldAreInverseForAnyPlacement) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> angle(-360, 360), coord(-50, 50);
  for (int i = 0; i < 200; ++i) {
    T3DModel m = OneVertexModel(Make3dPoint(coord(rng), coord(rng), coord(rng)), Make3dPoint(0.6f, 0.8f, 0));
    m.Position = Make3dPoint(coord(rng), coord(rng), coord(rng));
    m.RotX = angle(rng), m.RotY = angle(rng), m.RotZ = angle(rng);
    // Copies, because the model forms below overwrite the vertex and the normal in place.
    const T3dPoint v = m.Vertices[0], n = m.Normals[0];

    const T3dPoint w = OpglModelManager->LocalToWorldSystem(m, v);
    EXPECT_EQ(w.W, 1);
    const T3dPoint back = OpglModelManager->WorldToLocalSystem(m, w);
    ASSERT_TRUE(Near(back, v.X, v.Y, v.Z, 1e-3f));
    EXPECT_EQ(back.W, 1);

    OpglModelManager->LocalToWorldSystem(m);
    ASSERT_TRUE(Near(m.Vertices[0], w.X, w.Y, w.Z, 1e-3f));  // model and point forms agree
    OpglModelManager->WorldToLocalSystem(m);
    EXPECT_EQ(m.CoordSystem, csLocal);
    ASSERT_TRUE(Near(m.Vertices[0], v.X, v.Y, v.Z, 1e-3f));
    ASSERT_TRUE(Near(m.Normals[0], n.X, n.Y, n.Z, 1e-5f));
  }
}

TEST(OpglModelPlace, MirrorNegatesTheNamedComponents) {
  T3DModel m = OneVertexModel(Make3dPoint(1, 2, 3), Make3dPoint(4, 5, 6));
  m.Position = Make3dPoint(7, 8, 9);
  OpglModelManager->MirrorModel(m, TMirrors{});
  EXPECT_TRUE(Near(m.Vertices[0], 1, 2, 3, 0));
  OpglModelManager->MirrorModel(m, TMirrors{mmMirrorX, mmMirrorZ});
  EXPECT_TRUE(Near(m.Position, -7, 8, -9, 0));
  EXPECT_TRUE(Near(m.Vertices[0], -1, 2, -3, 0));
  EXPECT_TRUE(Near(m.Normals[0], -4, 5, -6, 0));
}

TEST(OpglModelPlace, ScaleDoesNotRenormaliseNormals) {
  T3DModel m = OneVertexModel(Make3dPoint(1, 2, 3), Make3dPoint(0, 1, 0));
  m.Position = Make3dPoint(1, 1, 1);
  OpglModelManager->ScaleModel(m, 2, 2, 2);
  EXPECT_TRUE(Near(m.Position, 2, 2, 2, 0));
  EXPECT_TRUE(Near(m.Vertices[0], 2, 4, 6, 0));
  EXPECT_TRUE(Near(m.Normals[0], 0, 2, 0, 0));
}
