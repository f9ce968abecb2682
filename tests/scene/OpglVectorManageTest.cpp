/*
 * Checks the vector manager's geometry in two ways. Two tables hold worked examples, one for
 * results that are points and one for single numbers; a row's lambda computes the value when its
 * test runs, and the shared test body compares it with the expected one. The fixture tests then
 * draw random inputs and compare the results with long double arithmetic, or compare three
 * independent ways of turning a point about an axis with each other. Angles passed to the turns
 * are radians, and a positive quarter turn takes X to Y, Y to Z and Z to X.
 */
#include "scene/OpglVectorManage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

constexpr float kHalfPi = 1.57079632679489661923f;

TOpglVectorManager& V() { return *OpglVectorManager; }

struct VectorCase {
  const char* Name;
  std::function<T3dPoint()> Compute;
  T3dPoint Expected;
};
// Test names show the row name, not the bytes.
void PrintTo(const VectorCase& c, std::ostream* os) { *os << c.Name; }

class VectorExampleTest : public testing::TestWithParam<VectorCase> {};

TEST_P(VectorExampleTest, MatchesTheWorkedExample) {
  const T3dPoint r = GetParam().Compute();
  const T3dPoint& e = GetParam().Expected;
  // The coordinates need a tolerance because kHalfPi is not exactly a right angle: its cosine is
  // about -4.4e-8, not 0. W takes no part in the arithmetic of a turn, so it is compared exactly.
  EXPECT_NEAR(r.X, e.X, 1e-6) << "X";
  EXPECT_NEAR(r.Y, e.Y, 1e-6) << "Y";
  EXPECT_NEAR(r.Z, e.Z, 1e-6) << "Z";
  EXPECT_EQ(r.W, e.W) << "W";
}

// In-place operations keep W: the inputs carry W = 7.
T3dPoint Turned(void (TOpglVectorManager::*aTurn)(T3dPoint&, const T3dPoint&, float) const, T3dPoint p) {
  (V().*aTurn)(p, Origin3dPoint, kHalfPi);
  return p;
}

// Some rows pin down a meaning the method name leaves open. The projection of (3, 4, 0) on the Z
// direction keeps the full length 5, where a dot product projection would give 0. Mirroring v
// about the normal n is 2(v.n)n - v, so (1, 1, 0) becomes (-1, 1, 0); reflecting is v - 2(v.n)n,
// so (1, -1, 0) becomes (1, 1, 0).
INSTANTIATE_TEST_SUITE_P(
    Table, VectorExampleTest,
    testing::Values(
        VectorCase{"CrossProductOfXAndYIsZ",
                   [] { return V().VectorsCrossProduct(Make3dPoint4(1, 0, 0, 0), Make3dPoint4(0, 1, 0, 0)); },
                   Make3dPoint4(0, 0, 1, 1)},
        VectorCase{"TurnAboutZ",
                   [] { return Turned(&TOpglVectorManager::RotateToCenterAboutZ, Make3dPoint4(1, 0, 0, 7)); },
                   Make3dPoint4(0, 1, 0, 7)},
        VectorCase{"TurnAboutX",
                   [] { return Turned(&TOpglVectorManager::RotateToCenterAboutX, Make3dPoint4(0, 1, 0, 7)); },
                   Make3dPoint4(0, 0, 1, 7)},
        VectorCase{"TurnAboutY",
                   [] { return Turned(&TOpglVectorManager::RotateToCenterAboutY, Make3dPoint4(0, 0, 1, 7)); },
                   Make3dPoint4(1, 0, 0, 7)},
        VectorCase{"TurnAboutNormalThroughCentre",
                   [] {
                     // The offset from the centre, (1, 0, 0), turns to (0, 1, 0), and adding the
                     // centre back gives (1, 1, 0). The normal has length 5 to show that its
                     // length does not scale the result.
                     T3dPoint p = Make3dPoint4(2, 0, 0, 7);
                     V().RotateToCenterAboutNormal(p, Make3dPoint(1, 0, 0), Make3dPoint(0, 0, 5), kHalfPi);
                     return p;
                   },
                   Make3dPoint4(1, 1, 0, 7)},
        VectorCase{"TurnAboutNormalClosedForm",
                   [] {
                     T3dPoint p = Make3dPoint4(2, 0, 0, 7);
                     V().RotateToCenterAboutNormal_EX(p, Make3dPoint(1, 0, 0), Make3dPoint(0, 0, 5), kHalfPi);
                     return p;
                   },
                   Make3dPoint4(1, 1, 0, 7)},
        VectorCase{"TurnAboutLine",
                   [] {
                     // The axis runs from the first line point to the second, here +Z, so this is
                     // the same turn as in the two rows above; the order of the two points fixes
                     // the sense of the turn.
                     return V().RotatePointAboutLine(Make3dPoint(2, 0, 0), kHalfPi, Make3dPoint(1, 0, 0),
                                                     Make3dPoint(1, 0, 5));
                   },
                   Make3dPoint(1, 1, 0)},
        VectorCase{"TurnAboutLineAlongX",
                   [] {
                     // This axis has no Y or Z part, the case in which a method that first lines
                     // the axis up by its YZ projection would divide by zero.
                     return V().RotatePointAboutLine(Make3dPoint(0, 1, 0), kHalfPi, Make3dPoint(-2, 0, 0),
                                                     Make3dPoint(3, 0, 0));
                   },
                   Make3dPoint(0, 0, 1)},
        VectorCase{"TriangleUnitNormal",
                   [] {
                     // The edges (2, 0, 0) and (0, 2, 0) have the cross product (0, 0, 4), hence
                     // the unit normal (0, 0, 1) and the length 4 in vecL.
                     float vecL = 0;
                     T3dPoint n = V().GetTriangleUnitNormal(Make3dPoint(0, 0, 0), Make3dPoint(2, 0, 0),
                                                            Make3dPoint(0, 2, 0), vecL);
                     n.W = vecL;  // carries the cross product's length: twice the area
                     return n;
                   },
                   Make3dPoint4(0, 0, 1, 4)},
        VectorCase{"ProjectOnVectorKeepsTheLength",
                   [] { return V().GetPointProjectOnVector(Make3dPoint(3, 4, 0), Make3dPoint(0, 0, 2)); },
                   Make3dPoint(0, 0, 5)},
        VectorCase{"MirrorAboutNormal",
                   [] { return V().GetSymmetricalVectorAboutNormal(Make3dPoint(1, 1, 0), Make3dPoint(0, 1, 0)); },
                   Make3dPoint(-1, 1, 0)},
        VectorCase{"ReflectOffSurface",
                   [] { return V().GetReflectVectorAboutNormal(Make3dPoint(1, -1, 0), Make3dPoint(0, 1, 0)); },
                   Make3dPoint(1, 1, 0)},
        VectorCase{"MoveAlongVector",
                   [] {
                     // The direction has length 10 but the point moves by 2: only the distance
                     // argument counts.
                     T3dPoint p = Make3dPoint4(0, 0, 0, 3);
                     V().MoveAlongVector(p, Make3dPoint(0, 0, 10), 2);
                     return p;
                   },
                   Make3dPoint4(0, 0, 2, 3)},
        VectorCase{"ScaleToLength", [] { return V().GetScaleVectorByLength(Make3dPoint(3, 0, 4), 10); },
                   Make3dPoint(6, 0, 8)},
        VectorCase{"NormaliseBetweenPoints",
                   [] { return V().GetNormalizeVector(Make3dPoint(1, 1, 1), Make3dPoint(1, 4, 5)); },
                   Make3dPoint(0, 0.6f, 0.8f)}),
    [](const testing::TestParamInfo<VectorCase>& info) { return std::string(info.param.Name); });

struct ScalarCase {
  const char* Name;
  std::function<float()> Compute;
  double Expected;
};
// Test names show the row name, not the bytes.
void PrintTo(const ScalarCase& c, std::ostream* os) { *os << c.Name; }

class ScalarExampleTest : public testing::TestWithParam<ScalarCase> {};

// Near 90 neighbouring floats are about 7.6e-6 apart, so 1e-5 leaves room for hardly more than one
// step of rounding.
TEST_P(ScalarExampleTest, MatchesTheWorkedExample) { EXPECT_NEAR(GetParam().Compute(), GetParam().Expected, 1e-5); }

// The elevations are signed and use two components only. Over XZ, (-1, -1, 9) gives -45 from X and
// Y alone; with Z counted it would be about -6. Over XY, (7, 0, 0) has neither of the two used
// components and must give 0. AngleBetweenVectors measures at its second point: from (1, 1, 0) the
// others lie along X and Y, a right angle.
INSTANTIATE_TEST_SUITE_P(
    Table, ScalarExampleTest,
    testing::Values(
        ScalarCase{"RightAngleInDegrees", [] { return V().VectorsDegree(Make3dPoint(1, 0, 0), Make3dPoint(0, 1, 0)); },
                   90},
        ScalarCase{"ZeroDirectionHasAngleZero",
                   [] { return V().VectorsRadian(Make3dPoint(0, 0, 0), Make3dPoint(1, 0, 0)); }, 0},
        // Unclamped, the cosine of this vector with itself comes out a hair above 1 and acos gives NaN.
        ScalarCase{"ParallelVectorsHaveAngleZero",
                   [] { return V().VectorsRadian(Make3dPoint(0.1f, 0.1f, 0.1f), Make3dPoint(0.1f, 0.1f, 0.1f)); }, 0},
        ScalarCase{"OppositeVectorsHaveAnglePi",
                   [] { return V().VectorsRadian(Make3dPoint(0.1f, 0.1f, 0.1f), Make3dPoint(-0.1f, -0.1f, -0.1f)); },
                   3.14159265},
        ScalarCase{"AngleAtAPoint", [] { return AngleBetweenVectors(2, 1, 0, 1, 1, 0, 1, 3, 0); }, 1.57079633},
        ScalarCase{"ElevationOverXYUp", [] { return V().VectorDegreeToXYplane(Make3dPoint(0, -1, 1)); }, 45},
        ScalarCase{"ElevationOverXYDown", [] { return V().VectorDegreeToXYplane(Make3dPoint(0, 1, -1)); }, -45},
        ScalarCase{"ElevationOfAxisOutsideThePlaneView", [] { return V().VectorDegreeToXYplane(Make3dPoint(7, 0, 0)); },
                   0},
        ScalarCase{"ElevationOverXZ", [] { return V().VectorDegreeToXZplane(Make3dPoint(-1, -1, 9)); }, -45},
        ScalarCase{"ElevationOverYZ", [] { return V().VectorDegreeToYZplane(Make3dPoint(1, 0, std::sqrt(3.0f))); }, 30},
        ScalarCase{"TriangleArea",
                   [] { return V().AreaTriangle(Make3dPoint(0, 0, 0), Make3dPoint(2, 0, 0), Make3dPoint(0, 2, 0)); },
                   2},
        ScalarCase{"ParallelPlanes",
                   [] {
                     // Both triangles are wound the same way, so their normals agree and the
                     // result is the gap in Z; the sideways shift of 5 does not count.
                     return V().DistancePlanToPlan(Make3dPoint(0, 0, 0), Make3dPoint(1, 0, 0), Make3dPoint(0, 1, 0),
                                                   Make3dPoint(5, 0, 3), Make3dPoint(6, 0, 3), Make3dPoint(5, 1, 3));
                   },
                   3},
        ScalarCase{"OppositeNormalsUseTheNearestCorners",
                   [] {
                     // The second triangle is wound the other way, so its normal is (0, 0, -1) and
                     // the result is a distance between corners: from (1, 0, 0) to (5, 0, 3) it is
                     // 5, the root of 16 + 9.
                     return V().DistancePlanToPlan(Make3dPoint(0, 0, 0), Make3dPoint(1, 0, 0), Make3dPoint(0, 1, 0),
                                                   Make3dPoint(5, 1, 3), Make3dPoint(6, 0, 3), Make3dPoint(5, 0, 3));
                   },
                   5},
        ScalarCase{"PointToPlane",
                   [] {
                     return V().DistancePointToPlan(Make3dPoint(4, 5, -2), Make3dPoint(0, 0, 1), Make3dPoint(1, 0, 1),
                                                    Make3dPoint(0, 1, 1));
                   },
                   3},
        ScalarCase{"DotProduct", [] { return V().VectorsDotProduct(Make3dPoint(1, 2, 3), Make3dPoint(4, -5, 6)); }, 12},
        ScalarCase{"Distance", [] { return V().GetDistance(Make3dPoint(1, 1, 1), Make3dPoint(3, 4, 7)); }, 7},
        ScalarCase{"DegreesToRadians", [] { return V().DegreeToRadian(180); }, 3.14159265},
        ScalarCase{"RadiansToDegrees", [] { return V().RadianToDegree(kHalfPi); }, 90}),
    [](const testing::TestParamInfo<ScalarCase>& info) { return std::string(info.param.Name); });

TEST(OpglVectorManage, EqualityIsExactForPointsAndTightForFloats) {
  // This is the next float above 1, about 1.2e-7 away. The tolerance of 1e-12 is far smaller, so
  // it matters only for values close to zero.
  EXPECT_FALSE(V().IsEqual(1.0f, 1.0f + std::ldexp(1.0f, -23)));
  EXPECT_TRUE(V().IsEqual(0.5f, 0.5f));
  EXPECT_TRUE(V().IsEqual(1e-13f, 0.0f));  // within 1e-12
  EXPECT_TRUE(V().IsEqual(Make3dPoint4(1, 2, 3, 0), Make3dPoint4(1, 2, 3, 1)));
  EXPECT_FALSE(V().IsEqual(Make3dPoint(1, 2, 3), Make3dPoint(1, 2, std::nextafter(3.0f, 4.0f))));
}

TEST(OpglVectorManage, PlaneEquationPassesThroughTheCorners) {
  float a, b, c, d, vecL;
  const T3dPoint p1 = Make3dPoint(1, 0, 0), p2 = Make3dPoint(0, 1, 0), p3 = Make3dPoint(0, 0, 1);
  // The cross product of the edges is (1, 1, 1) with length sqrt(3). Divided by it, a, b and c are
  // each k, and a * 1 + d = 0 at p1 makes d equal to -k.
  V().GetPlanEquationParams(p1, p2, p3, a, b, c, d, vecL);
  const float k = 1 / std::sqrt(3.0f);
  EXPECT_NEAR(a, k, 1e-6);
  EXPECT_NEAR(b, k, 1e-6);
  EXPECT_NEAR(c, k, 1e-6);
  EXPECT_NEAR(d, -k, 1e-6);
  EXPECT_NEAR(vecL, std::sqrt(3.0f), 1e-6);
  EXPECT_NEAR(V().DistancePointToPlan(Make3dPoint(0, 0, 0), a, b, c, d), k, 1e-6);
}

// Random inputs against a long double reference.
class VectorReferenceTest : public testing::Test {
 protected:
  // The fixed seed, with a new fixture for each test, repeats the same inputs on every run, so a
  // failure can be reproduced.
  std::mt19937 FRandom{20240611};
  float Coord() { return std::uniform_real_distribution<float>(-100, 100)(FRandom); }
  // The order in which the three arguments are evaluated is unspecified, so compilers may hand the
  // draws to X, Y and Z differently.
  T3dPoint Point() { return Make3dPoint(Coord(), Coord(), Coord()); }
};

TEST_F(VectorReferenceTest, ProductsLengthsAndAnglesAgreeWithLongDouble) {
  for (int i = 0; i < 500; ++i) {
    const T3dPoint a = Point(), b = Point();
    const long double ax = a.X, ay = a.Y, az = a.Z, bx = b.X, by = b.Y, bz = b.Z;
    const long double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    const T3dPoint c = V().VectorsCrossProduct(a, b);
    // The product of both lengths bounds the rounding error. The dot product or a cross component
    // can cancel to nearly 0, where a tolerance relative to the result itself would be impossible
    // to meet.
    const long double scale = std::sqrt((ax * ax + ay * ay + az * az) * (bx * bx + by * by + bz * bz));
    EXPECT_NEAR(c.X, cx, 1e-6L * scale);
    EXPECT_NEAR(c.Y, cy, 1e-6L * scale);
    EXPECT_NEAR(c.Z, cz, 1e-6L * scale);
    const long double dot = ax * bx + ay * by + az * bz;
    EXPECT_NEAR(V().VectorsDotProduct(a, b), dot, 1e-6L * scale);
    const long double la = std::sqrt(ax * ax + ay * ay + az * az);
    EXPECT_NEAR(V().GetVectorLength(a), la, 1e-6L * la);
    EXPECT_NEAR(V().VectorsRadian(a, b), std::acos(dot / scale), 1e-5L);
    // Turning about Z keeps the distance to the centre and Z itself.
    T3dPoint t = a;
    // Up to 10 radians either way, so the turn also goes beyond a full circle.
    const float angle = Coord() / 10;
    V().RotateToCenterAboutZ(t, b, angle);
    const long double dx = ax - bx, dy = ay - by;
    const long double rx = dx * std::cos((long double)angle) - dy * std::sin((long double)angle) + bx;
    const long double ry = dx * std::sin((long double)angle) + dy * std::cos((long double)angle) + by;
    EXPECT_NEAR(t.X, rx, 1e-4L);
    EXPECT_NEAR(t.Y, ry, 1e-4L);
    EXPECT_EQ(t.Z, a.Z);
  }
}

TEST_F(VectorReferenceTest, TheThreeTurnsAboutAnAxisAgree) {
  std::uniform_real_distribution<float> unit(-1, 1);
  for (int i = 0; i < 1000; ++i) {
    const T3dPoint p = Make3dPoint(unit(FRandom), unit(FRandom), unit(FRandom));
    const T3dPoint centre = Make3dPoint(unit(FRandom), unit(FRandom), unit(FRandom));
    T3dPoint axis = Make3dPoint(unit(FRandom), unit(FRandom), unit(FRandom));
    // Too short an axis loses its direction to rounding when it is added to the centre for the
    // line version below, and a zero one has none.
    if (V().GetVectorLength(axis) < 0.1f) continue;
    // The factor lies between 1 and 9.
    V().ScaleVector(axis, 1 + 4 * (unit(FRandom) + 1));  // any length
    // The range of 3.2 goes slightly past half a turn on both sides.
    const float angle = 3.2f * unit(FRandom);
    T3dPoint byMatrix = p, closedForm = p;
    V().RotateToCenterAboutNormal(byMatrix, centre, axis, angle);
    V().RotateToCenterAboutNormal_EX(closedForm, centre, axis, angle);
    const T3dPoint aboutLine = V().RotatePointAboutLine(p, angle, centre, V().VectorsAdd(centre, axis));
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(byMatrix.Values[k], closedForm.Values[k], 1e-5) << i << " " << k;
      EXPECT_NEAR(byMatrix.Values[k], aboutLine.Values[k], 1e-5) << i << " " << k;
    }
    // And the turn keeps the distance to the axis point.
    EXPECT_NEAR(V().GetDistance(byMatrix, centre), V().GetDistance(p, centre), 1e-5);
  }
}

}  // namespace
