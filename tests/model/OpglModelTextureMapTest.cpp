#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "model/OpglModelCreate.h"
#include "model/OpglModelTextureMap.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"

namespace {

const double kPi = std::acos(-1.0);

T3dPoint P(float x, float y, float z) { return Make3dPoint(x, y, z); }

// One face over three vertices.
T3DModel Triangle(const T3dPoint& a, const T3dPoint& b, const T3dPoint& c) {
  T3DModel m;
  OpglModelManager->InitialModel(m, 3, 0, 0, 1);
  m.Vertices = {a, b, c};
  std::tie(m.Faces[0].V2, m.Faces[0].V3) = std::make_pair(1u, 2u);
  return m;
}

struct TProbe {
  int32_t X, Y;
  TColor Color;
};

// Every probe at its colour; on a mismatch the picture is saved and its path printed.
testing::AssertionResult Probes(TBitmap& aBmp, const std::vector<TProbe>& aProbes, const std::string& aName) {
  std::string wrong;
  for (const TProbe& p : aProbes) {
    const TColor c = aBmp.Canvas().Pixels(p.X, p.Y);
    if (c != p.Color)
      wrong += " (" + std::to_string(p.X) + ", " + std::to_string(p.Y) + ") is " + std::to_string(c) + ";";
  }
  if (wrong.empty()) return testing::AssertionSuccess();
  const std::string path = testing::TempDir() + "unwrap-" + aName + ".bmp";
  aBmp.SaveToFile(path);
  return testing::AssertionFailure() << wrong << " picture saved to " << path;
}

// Black pixels off the frame of a planar layout.
int InnerBlackPixels(TBitmap& aBmp) {
  int n = 0;
  for (int32_t y = 1; y < aBmp.Height() - 2; ++y)
    for (int32_t x = 1; x < aBmp.Width() - 2; ++x) n += aBmp.Canvas().Pixels(x, y) == clBlack;
  return n;
}

}  // namespace

// ---- spherical coordinates ----

struct TSphericRow {
  const char* Label;
  T3dPoint Point;
  float Rad, ThetaZ, PhiY;  // Rad < 0: not checked
};

class OpglSphericCoord : public testing::TestWithParam<TSphericRow> {};

TEST_P(OpglSphericCoord, ExactAtTheAxes) {
  const TSphericRow& row = GetParam();
  const TSphereCoord c = OpglModelTextureMapper->T3dPointToTSphericCoord(P(1, 1, 1), row.Point);
  if (row.Rad >= 0) {
    EXPECT_EQ(c.scRad, row.Rad);
  }
  EXPECT_EQ(c.scThetaZ, row.ThetaZ);
  EXPECT_EQ(c.scPhiY, row.PhiY);
}

const float kQuarter = static_cast<float>(kPi / 2), kHalf = static_cast<float>(kPi),
            kThreeQuarters = static_cast<float>(3 * kPi / 2), kFull = static_cast<float>(2 * kPi);

INSTANTIATE_TEST_SUITE_P(Points, OpglSphericCoord,
                         testing::Values(TSphericRow{"PlusX", P(2, 1, 1), 1, kQuarter, kQuarter},
                                         TSphericRow{"MinusX", P(-1, 1, 1), 2, kThreeQuarters, kQuarter},
                                         TSphericRow{"PlusZ", P(1, 1, 4), 3, 0, kQuarter},
                                         TSphericRow{"MinusZ", P(1, 1, 0), 1, kHalf, kQuarter},
                                         TSphericRow{"NorthPole", P(1, 3, 1), 2, 0, 0},
                                         TSphericRow{"SouthPole", P(1, 0, 1), 1, 0, kHalf},
                                         TSphericRow{"Centre", P(1, 1, 1), 0, 0, kQuarter},
                                         // 0.0005 short of a full turn snaps to the full turn, not to 0.
                                         TSphericRow{"JustBelowFullTurn",
                                                     P(1 - static_cast<float>(std::sin(0.0005)), 1,
                                                       1 + static_cast<float>(std::cos(0.0005))),
                                                     -1, kFull, kQuarter}),
                         [](const testing::TestParamInfo<TSphericRow>& i) { return i.param.Label; });

TEST(OpglSphericCoord, BackToPointsExactAtQuarterTurnsAndRoundTrip) {
  const T3dPoint p = OpglModelTextureMapper->TSphericCoordToT3dPoint(1, kQuarter, kQuarter);
  EXPECT_EQ(p.X, 1);
  EXPECT_EQ(p.Y, 0);
  EXPECT_EQ(p.Z, 0);
  EXPECT_EQ(p.W, 1);
  const T3dPoint south = OpglModelTextureMapper->TSphericCoordToT3dPoint(TSphereCoord{2, kThreeQuarters, kHalf});
  EXPECT_EQ(south.Y, -2);
  EXPECT_EQ(south.X, 0);
  const T3dPoint centre = P(0.5f, -1, 2);
  for (const T3dPoint& q : {P(1, 2, 3), P(-3, 0.5f, 1), P(0.2f, -4, -2), P(-1, -1, -1.5f)}) {
    const T3dPoint back =
        OpglModelTextureMapper->TSphericCoordToT3dPoint(OpglModelTextureMapper->T3dPointToTSphericCoord(centre, q));
    EXPECT_NEAR(back.X + centre.X, q.X, 1e-5);
    EXPECT_NEAR(back.Y + centre.Y, q.Y, 1e-5);
    EXPECT_NEAR(back.Z + centre.Z, q.Z, 1e-5);
  }
}

TEST(OpglModelTextureMap, NearestPowerOfTwo) {
  const std::vector<std::pair<int32_t, int32_t>> cases = {{804, 1024}, {1608, 2048}, {3, 4},      {512, 512},
                                                          {767, 512},  {768, 1024},  {1, 1},      {0, 1},
                                                          {-7, 1},     {2, 2},       {1280, 1024}};
  for (const auto& [a, expected] : cases) EXPECT_EQ(NearestPowerOfTwo(a), expected) << a;
  EXPECT_EQ(NearestPowerOfTwo(1 << 30), 1 << 30);
  EXPECT_THROW(NearestPowerOfTwo((1 << 30) + (1 << 29)), ERangeError);  // 2^31 does not fit
}

// ---- planar layout ----

// A cube 10 on every side: every picture is 512 x 512, white with a black frame whose right and bottom
// edges lie one pixel inside (GDI's rectangle), and shows the diagonal of the cube face turned to that
// side: from bottom left to top right (rising) or from top left to bottom right.
struct TPlanarRow {
  const char* Label;
  TBoxSide Side;
  bool Rising;
};

class OpglUnwrapPlanar : public testing::TestWithParam<TPlanarRow> {};

TEST_P(OpglUnwrapPlanar, CubeFacesWhereTheLayoutPutsThem) {
  T3DModel cube;
  OpglModelCreator->CreateCube(cube, 0, 0, 0, 10, 10, 10);
  TBitmap bmp;
  OpglModelTextureMapper->UnWrapModelToBitmap_Planar(cube, GetParam().Side, &bmp);
  ASSERT_EQ(bmp.Width(), 512);
  ASSERT_EQ(bmp.Height(), 512);
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  const bool r = GetParam().Rising;
  EXPECT_TRUE(Probes(bmp,
                     {{0, 200, clBlack},
                      {200, 0, clBlack},
                      {510, 200, clBlack},
                      {200, 510, clBlack},
                      {511, 200, clWhite},
                      {200, 511, clWhite},
                      {300, 100, clWhite},
                      {100, 300, clWhite},
                      {100, 412, r ? clBlack : clWhite},
                      {300, 212, r ? clBlack : clWhite},
                      {100, 100, r ? clWhite : clBlack},
                      {300, 300, r ? clWhite : clBlack}},
                     GetParam().Label));
}

INSTANTIATE_TEST_SUITE_P(Sides, OpglUnwrapPlanar,
                         testing::Values(TPlanarRow{"Left", bsLeft, true}, TPlanarRow{"Right", bsRight, false},
                                         TPlanarRow{"Front", bsFront, true}, TPlanarRow{"Back", bsBack, false},
                                         TPlanarRow{"Bottom", bsBottom, false}, TPlanarRow{"Top", bsTop, false}),
                         [](const testing::TestParamInfo<TPlanarRow>& i) { return i.param.Label; });

// Only faces turned towards the side are drawn: a triangle facing +Z shows in front, not behind.
TEST(OpglUnwrapPlanarFacing, FrontFacingTriangle) {
  const T3DModel m = Triangle(P(0, 0, 0), P(10, 0, 0), P(0, 10, 0));
  TBitmap front, back;
  OpglModelTextureMapper->UnWrapModelToBitmap_Planar(m, bsFront, &front);
  OpglModelTextureMapper->UnWrapModelToBitmap_Planar(m, bsBack, &back);
  EXPECT_TRUE(Probes(front, {{100, 100, clBlack}, {300, 300, clBlack}}, "facing-front"));
  EXPECT_EQ(InnerBlackPixels(back), 0);
}

// A face whose corners lie on one line has no normal and shows on every side.
TEST(OpglUnwrapPlanarFacing, DegenerateFaceOnEverySide) {
  const T3DModel m = Triangle(P(0, 0, 0), P(5, 5, 5), P(10, 10, 10));
  for (TBoxSide side : {bsLeft, bsRight, bsFront, bsBack, bsBottom, bsTop}) {
    TBitmap bmp;
    OpglModelTextureMapper->UnWrapModelToBitmap_Planar(m, side, &bmp);
    EXPECT_GT(InnerBlackPixels(bmp), 400) << side;
  }
}

struct TSizeRow {
  const char* Label;
  float X, Y, Z;
  TBoxSide Side;
  int32_t Width, Height;
};

class OpglUnwrapPlanarSize : public testing::TestWithParam<TSizeRow> {};

TEST_P(OpglUnwrapPlanarSize, ShorterSide512LongerNearestPowerOfTwo) {
  const TSizeRow& row = GetParam();
  T3DModel m;
  OpglModelCreator->CreateCube(m, 0, 0, 0, row.X, row.Y, row.Z);
  TBitmap bmp;
  OpglModelTextureMapper->UnWrapModelToBitmap_Planar(m, row.Side, &bmp);
  EXPECT_EQ(bmp.Width(), row.Width);
  EXPECT_EQ(bmp.Height(), row.Height);
}

INSTANTIATE_TEST_SUITE_P(Boxes, OpglUnwrapPlanarSize,
                         testing::Values(TSizeRow{"TallFront", 10, 25, 10, bsFront, 512, 1024},
                                         TSizeRow{"TallRight", 10, 25, 10, bsRight, 512, 1024},
                                         TSizeRow{"TallTop", 10, 25, 10, bsTop, 512, 512},
                                         TSizeRow{"WideBottom", 40, 1, 10, bsBottom, 2048, 512},
                                         TSizeRow{"UnderOne", 0.5f, 0.2f, 0.1f, bsFront, 512, 512},
                                         TSizeRow{"Flat", 3, 0, 3, bsLeft, 2048, 512}),
                         [](const testing::TestParamInfo<TSizeRow>& i) { return i.param.Label; });

TEST(OpglUnwrapPlanarFacing, NothingForAnEmptyModelOrNoBitmap) {
  TBitmap bmp;
  bmp.SetSize(3, 2);
  const T3DModel empty;
  OpglModelTextureMapper->UnWrapModelToBitmap_Planar(empty, bsFront, &bmp);
  OpglModelTextureMapper->UnWrapModelToBitmap_Spherical(empty, false, &bmp);
  OpglModelTextureMapper->UnWrapModelToBitmap_Cylindrical(empty, true, &bmp);
  EXPECT_EQ(bmp.Width(), 3);
  EXPECT_EQ(bmp.PixelFormat(), pfDevice);
  const T3DModel m = Triangle(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
  OpglModelTextureMapper->UnWrapModelToBitmap_Planar(m, bsTop, nullptr);
  OpglModelTextureMapper->UnWrapModelToBitmap_Spherical(m, true, nullptr);
  OpglModelTextureMapper->UnWrapModelToBitmap_Cylindrical(m, false, nullptr);
}

// Bad input fails before the caller's bitmap is touched.
TEST(OpglUnwrapPlanarFacing, FailuresLeaveTheBitmap) {
  TBitmap bmp;
  bmp.SetSize(3, 2);
  T3DModel bad = Triangle(P(0, 0, 0), P(1, 1, 0), P(0, 1, 1));
  bad.Faces[0].V2 = 3;
  EXPECT_THROW(OpglModelTextureMapper->UnWrapModelToBitmap_Planar(bad, bsFront, &bmp), ERangeError);
  EXPECT_THROW(OpglModelTextureMapper->UnWrapModelToBitmap_Spherical(bad, false, &bmp), ERangeError);
  EXPECT_THROW(OpglModelTextureMapper->UnWrapModelToBitmap_Cylindrical(bad, false, &bmp), ERangeError);
  // No height: the cylindrical layout has no rows to put the model on.
  const T3DModel flat = Triangle(P(0, 0, 0), P(1, 0, 0), P(0, 0, 1));
  EXPECT_THROW(OpglModelTextureMapper->UnWrapModelToBitmap_Cylindrical(flat, true, &bmp), ERangeError);
  EXPECT_EQ(bmp.Width(), 3);
  EXPECT_EQ(bmp.Height(), 2);
  EXPECT_EQ(bmp.PixelFormat(), pfDevice);
}

// ---- spherical and cylindrical layouts ----

// A sphere of four meridians and one ring on the equator: the ring at row 256, +Z in column 0, +X in
// 512, -Z in 1024, -X in 1536 (folded onto 512 when symmetrical); each cap face's pole between its
// face's other corners on row 0.
TEST(OpglUnwrapWrap, SphericalColumnsAndPoles) {
  T3DModel m;
  OpglModelCreator->CreateSphere(m, P(5, 5, 5), 3, 4, 2);
  OpglModelManager->TranslateModel(m, 2, -1, 4);  // the layout centres on the box, not the origin
  TBitmap bmp;
  OpglModelTextureMapper->UnWrapModelToBitmap_Spherical(m, false, &bmp);
  ASSERT_EQ(bmp.Width(), 2048);
  ASSERT_EQ(bmp.Height(), 512);
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  EXPECT_EQ(PoleTolerance, 0.5);
  EXPECT_TRUE(Probes(bmp,
                     {{0, 256, clBlack},
                      {512, 256, clBlack},
                      {1024, 256, clBlack},
                      {1536, 256, clBlack},
                      {256, 0, clBlack},
                      {768, 0, clBlack},
                      {1280, 0, clBlack},
                      {128, 128, clBlack},
                      {384, 128, clBlack},
                      {256, 128, clWhite},
                      {1800, 128, clWhite},
                      {1280, 100, clWhite}},
                     "spherical"));
  OpglModelTextureMapper->UnWrapModelToBitmap_Spherical(m, true, &bmp);
  ASSERT_EQ(bmp.Width(), 1024);
  ASSERT_EQ(bmp.Height(), 512);
  // +X and the folded -X share column 512; the caps' poles lie halfway to their neighbours.
  EXPECT_TRUE(Probes(bmp,
                     {{0, 256, clBlack},
                      {512, 256, clBlack},
                      {256, 0, clBlack},
                      {768, 0, clBlack},
                      {256, 128, clWhite},
                      {768, 128, clWhite}},
                     "spherical-sym"));
}

// A cylinder of four sides, 2 high: its top on row 0, its bottom on row 512 (one past the last row);
// side edges straight down at the ring's columns, the side faces' diagonals between them.
TEST(OpglUnwrapWrap, CylindricalColumnsAndHeight) {
  T3DModel m;
  OpglModelCreator->CreateCylinder(m, P(0, 0, 0), 1, 2, 4, 1);
  TBitmap bmp;
  bmp.SetSize(7, 9);
  OpglModelTextureMapper->UnWrapModelToBitmap_Cylindrical(m, false, &bmp);
  ASSERT_EQ(bmp.Width(), 2048);
  ASSERT_EQ(bmp.Height(), 512);
  EXPECT_TRUE(Probes(bmp,
                     {{512, 300, clBlack},
                      {1024, 300, clBlack},
                      {1536, 300, clBlack},
                      {0, 300, clBlack},
                      {256, 256, clBlack},
                      {768, 256, clBlack},
                      {400, 100, clWhite},
                      {100, 400, clWhite}},
                     "cylindrical"));
  OpglModelTextureMapper->UnWrapModelToBitmap_Cylindrical(m, true, &bmp);
  ASSERT_EQ(bmp.Width(), 1024);
  EXPECT_TRUE(Probes(bmp, {{512, 300, clBlack}, {0, 300, clBlack}, {256, 256, clBlack}, {400, 100, clWhite}},
                     "cylindrical-sym"));
}
