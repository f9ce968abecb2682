/*
 * Pins the comparison rules that the geometry code relies on: equality within a tolerance,
 * bigger-than, parallel and collinear tests, and what counts as empty. Most calls go to the shared
 * M2dQueryer object, and the forms without a tolerance argument read the global M2dEpsilon. Both
 * are state shared between tests, so a test that changes the epsilon or the intersection tolerance
 * has to put it back. NaN, infinity, negative tolerances and integer overflow are covered because
 * their outcome depends on how each comparison is written.
 */
#include "math2d/M2dQuery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "math2d/M2dGVariable.h"
#include "platform/Errors.h"
#include "platform/List.h"

namespace {

// Subtracting equal infinities gives NaN, so such a pair ends up in the NaN cases of the table.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- The comparison family on one table: equal, equal with an epsilon, bigger-than ----

struct TCompareCase {
  // One pair of inputs with both expected answers, so that the two comparisons are always checked
  // against each other.
  const char* Name;
  double A;
  double B;
  bool Equal;   // IsEqual_Float(A, B) with M2dEpsilon = 1e-8
  bool Bigger;  // IsBigger_AthanB_Float(A, B)
};
void PrintTo(const TCompareCase& c, std::ostream* os) { *os << c.Name; }

class CompareTable : public testing::TestWithParam<TCompareCase> {};

TEST_P(CompareTable, FollowsInclusiveEqualAndStrictBigger) {
  const TCompareCase& c = GetParam();
  EXPECT_EQ(M2dQueryer->IsEqual_Float(c.A, c.B), c.Equal);
  EXPECT_EQ(M2dQueryer->IsBigger_AthanB_Float(c.A, c.B), c.Bigger);
  // The epsilon forms with +-1e-8 agree with the M2dEpsilon forms.
  EXPECT_EQ(M2dQueryer->IsEqual_Float01(c.A, c.B, -1e-8), c.Equal);
  // The tolerance is passed as a negative number to show that only its magnitude counts.
  EXPECT_EQ(M2dQueryer->IsBigger_AthanB_Float01(c.A, c.B, -1e-8), c.Bigger);
}

// A difference of exactly 1e-8 is still equal and not bigger, while 2e-8 is unequal. In the NaN
// rows and for equal infinities both answers are true, so a caller cannot treat equal and bigger
// as opposites.
INSTANTIATE_TEST_SUITE_P(M2dQuery, CompareTable,
                         testing::Values(TCompareCase{"Same", 5, 5, true, false},
                                         TCompareCase{"ExactlyEpsilonBelow", 0, 1e-8, true, false},
                                         TCompareCase{"ExactlyEpsilonAbove", 1e-8, 0, true, false},
                                         TCompareCase{"TwiceEpsilon", 0, 2e-8, false, false},
                                         TCompareCase{"TwiceEpsilonAbove", 2e-8, 0, false, true},
                                         TCompareCase{"OnePlusEpsilon", 1 + 1e-8, 1, true, false},
                                         TCompareCase{"PointThree", 0.3, 0.1 + 0.2, true, false},
                                         TCompareCase{"NaNAndZero", kNaN, 0, true, true},
                                         TCompareCase{"NaNAndNaN", kNaN, kNaN, true, true},
                                         TCompareCase{"EqualInfinities", kInf, kInf, true, true},
                                         TCompareCase{"InfinityAndZero", kInf, 0, false, true},
                                         TCompareCase{"ZeroAndInfinity", 0, kInf, false, false}),
                         [](const testing::TestParamInfo<TCompareCase>& info) { return std::string(info.param.Name); });

// Tests that change the global epsilon belong in this fixture. TearDown runs even after a failed
// assertion, so later tests see 1e-8 again.
class M2dQueryEpsilon : public testing::Test {
 protected:
  void TearDown() override { M2dEpsilon = 1e-8; }
};

TEST_F(M2dQueryEpsilon, ChangeTakesEffectAtOnce) {
  EXPECT_FALSE(M2dQueryer->IsEqual_Float(1.0, 1.001));
  M2dEpsilon = 0.01;
  EXPECT_TRUE(M2dQueryer->IsEqual_Float(1.0, 1.001));
  // Each coordinate differs by 0.005, which is within 0.01; the comparison is made per axis.
  EXPECT_TRUE(M2dQueryer->IsEqual_TFPoint(TFPoint{1, 1}, TFPoint{1.005, 0.995}));
  EXPECT_FALSE(M2dQueryer->IsBigger_AthanB_Float(1.005, 1.0));
  M2dEpsilon = 0;
  // With a zero epsilon even neighbouring doubles differ, while identical values stay equal
  // because the limit is inclusive.
  EXPECT_FALSE(M2dQueryer->IsEqual_Float(1.0, std::nextafter(1.0, 2.0)));
  EXPECT_TRUE(M2dQueryer->IsEqual_Float(1.0, 1.0));
}

TEST(M2dQuery, EpsilonFormsTakeMagnitudeButPointFormsDoNot) {
  // The difference is exactly 0.5 and both numbers are exact in binary, so this tests the
  // inclusive limit without rounding.
  EXPECT_TRUE(M2dQueryer->IsEqual_Float01(1.0, 1.5, -0.5));
  EXPECT_FALSE(M2dQueryer->IsEqual_Float01(1.0, 1.6, -0.5));
  EXPECT_TRUE(M2dQueryer->IsEqual_TFPoint0(TFPoint{1, 1}, TFPoint{1.5, 0.5}, 0.5));
  // The point forms compare with the epsilon as given: a negative one fails even identical points.
  EXPECT_FALSE(M2dQueryer->IsEqual_TFPoint0(TFPoint{1, 1}, TFPoint{1, 1}, -0.5));
  EXPECT_FALSE(M2dQueryer->IsEqual_TFPoint2(1, 1, 1, 1, -0.5));
  EXPECT_TRUE(M2dQueryer->IsEqual_TFPoint2(kNaN, 1, 0, 1, 0.5)) << "a NaN difference passes";
}

TEST(M2dQuery, CompositeEqualities) {
  EXPECT_TRUE(M2dQueryer->IsEqual_TFPoint1(1, 2, 1 + 1e-9, 2 - 1e-9));
  EXPECT_FALSE(M2dQueryer->IsEqual_TFPoint1(1, 2, 1, 2.1));
  EXPECT_TRUE(M2dQueryer->IsEqual_TFRect(TFRect{0, 10, 10, 0}, TFRect{1e-9, 10, 10, -1e-9}));
  // One edge off by 1e-7, ten times the epsilon, is enough to make the rectangles differ.
  EXPECT_FALSE(M2dQueryer->IsEqual_TFRect(TFRect{0, 10, 10, 0}, TFRect{0, 10, 10, 1e-7}));

  TFLine a{};
  a.lnW = 1;
  a.sXY = TFPoint{0, 0};
  a.eXY = TFPoint{5, 5};
  // Differs only in width and in dummyFloat, neither of which takes part in the comparison.
  TFLine widthOnly = a;
  widthOnly.lnW = 3;
  widthOnly.dummyFloat = 7;
  TFLine reversed = a;
  reversed.sXY = a.eXY;
  reversed.eXY = a.sXY;
  EXPECT_TRUE(M2dQueryer->IsEqual_TFLine(a, widthOnly));
  // Direction matters: the same segment with its ends swapped is not equal.
  EXPECT_FALSE(M2dQueryer->IsEqual_TFLine(a, reversed));
  EXPECT_EQ(reversed.x1, 5) << "x1 and sXY are views of the same storage";

  EXPECT_TRUE(M2dQueryer->IsEqual_TPoint(TPoint{3, -4}, TPoint{3, -4}));
  EXPECT_FALSE(M2dQueryer->IsEqual_TPoint(TPoint{3, -4}, TPoint{3, -5}));
  // Both axes differ by exactly 2, so the integer tolerance is inclusive and applies to each axis
  // on its own.
  EXPECT_TRUE(M2dQueryer->IsEqual_TPoint0(TPoint{3, -4}, TPoint{5, -6}, 2));
  EXPECT_FALSE(M2dQueryer->IsEqual_TPoint0(TPoint{3, -4}, TPoint{6, -4}, 2));
  // 1 - INT32_MIN does not fit in 32 bits, and the error is raised instead of comparing a wrapped
  // value.
  EXPECT_THROW(M2dQueryer->IsEqual_TPoint0(TPoint{INT32_MIN, 0}, TPoint{1, 0}, 2), EIntOverflow);
}

TEST(M2dQuery, StepRepeatComparesTurnMirrorAndShiftOnly) {
  TStepRepeat a = DefaultStepRepeat;
  a.srCcwRotDeg = 90;
  a.srMirrorX = 1;
  a.srShiftXY = TFPoint{2, 3};
  TStepRepeat b = a;
  // Mirror values 1 and -1 compare as the same, so only zero against non-zero matters. The other
  // fields changed below are ignored.
  b.srMirrorX = -1;
  b.srDatumnXY = TFPoint{100, 100};
  b.srNX = 7;
  b.srDX = 2.5;
  EXPECT_TRUE(M2dQueryer->IsEqual_TStepRepeat(a, b));
  b.srMirrorX = 0;
  EXPECT_FALSE(M2dQueryer->IsEqual_TStepRepeat(a, b));
  b = a;
  b.srShiftXY.Y = 3.001;
  EXPECT_FALSE(M2dQueryer->IsEqual_TStepRepeat(a, b));

  EXPECT_TRUE(M2dQueryer->IsEmpty_TStepRepeat(DefaultStepRepeat));
  TStepRepeat turned = DefaultStepRepeat;
  // A turn below the epsilon counts as none, and the repeat count does not affect emptiness.
  turned.srCcwRotDeg = 1e-9;
  turned.srNX = 5;
  EXPECT_TRUE(M2dQueryer->IsEmpty_TStepRepeat(turned));
  turned.srMirrorX = -1;
  EXPECT_FALSE(M2dQueryer->IsEmpty_TStepRepeat(turned));
}

TEST(M2dQuery, ParallelPerpendicularCollinear) {
  EXPECT_TRUE(M2dQueryer->IsParallel(1, 2, 2, 4));
  EXPECT_TRUE(M2dQueryer->IsParallel(1, 2, -1, -2));
  // The cross product is 1*4.1 - 2*2 = 0.1, far above the epsilon.
  EXPECT_FALSE(M2dQueryer->IsParallel(1, 2, 2, 4.1));
  EXPECT_TRUE(M2dQueryer->IsPerpendicular(1, 2, -4, 2));
  EXPECT_FALSE(M2dQueryer->IsPerpendicular(1, 2, 1, -2));
  EXPECT_TRUE(M2dQueryer->IsCollinear(0, 0, 1, 1, 5, 5, 0));
  // The last point misses the line y = x by 0.1 in y: accepted with a tolerance of 0.5 in
  // magnitude, refused with 0.05.
  EXPECT_TRUE(M2dQueryer->IsCollinear(0, 0, 1, 1, 5, 5.1, -0.5));
  EXPECT_FALSE(M2dQueryer->IsCollinear(0, 0, 1, 1, 5, 5.1, 0.05));
}

TEST(M2dQuery, EmptyRectangles) {
  const double eps = 1e-8;
  EXPECT_FALSE(M2dQueryer->IsEmpty_TFRect(TFRect{0, 10, 10, 0}, eps));
  EXPECT_TRUE(M2dQueryer->IsEmpty_TFRect(TFRect{3, 100, 3, -100}, eps)) << "no width";
  EXPECT_TRUE(M2dQueryer->IsEmpty_TFRect(TFRect{0, 5 + 1e-9, 10, 5}, eps)) << "no height";
  EXPECT_TRUE(M2dQueryer->IsEmpty_TFRect(TFRect{10, 10, 0, 0}, eps)) << "x reversed";
  EXPECT_TRUE(M2dQueryer->IsEmpty_TFRect(TFRect{0, 0, 10, 10}, eps)) << "image order counts as empty";
  EXPECT_TRUE(M2dQueryer->IsEmpty_TDynFPoints(TDynFPoints{}));
  // Emptiness goes by the number of elements, so a single point at the origin is enough to be
  // non-empty.
  EXPECT_FALSE(M2dQueryer->IsEmpty_TDynFPoints(TDynFPoints{TFPoint{0, 0}}));
  EXPECT_TRUE(M2dQueryer->IsEmpty_TDynEditStepRepeats(TDynEditStepRepeats{}));
  EXPECT_FALSE(M2dQueryer->IsEmpty_TDynEditStepRepeats(TDynEditStepRepeats(1)));
}

TEST(M2dQuery, EmptyQuadTreeNodeLooksIntoChildren) {
  TList emptyList;
  TList oneObject;
  int object = 0;
  oneObject.Add(&object);

  // The braces set the pointers to null. The nodes then refer to lists and child arrays that are
  // locals of this test.
  TQuadTreeNode leaf{};
  EXPECT_TRUE(M2dQueryer->IsEmpty_TQuadTreeNode(leaf)) << "no object list";
  leaf.nodeObjects = &emptyList;
  EXPECT_TRUE(M2dQueryer->IsEmpty_TQuadTreeNode(leaf));

  TQuadTreeNodes children{};
  TQuadTreeNode parent{};
  parent.nodeObjects = &emptyList;
  parent.nodeChilds = &children;
  EXPECT_TRUE(M2dQueryer->IsEmpty_TQuadTreeNode(parent));
  // The parent's own list is empty, so a false answer can only come from looking into its
  // children.
  children[3].nodeObjects = &oneObject;
  EXPECT_FALSE(M2dQueryer->IsEmpty_TQuadTreeNode(parent));
  // Empties this child again, so that the object two levels down is the only thing left to find.
  children[3].nodeObjects = &emptyList;
  TQuadTreeNodes grandChildren{};
  grandChildren[0].nodeObjects = &oneObject;
  children[1].nodeChilds = &grandChildren;
  EXPECT_FALSE(M2dQueryer->IsEmpty_TQuadTreeNode(parent));
}

TEST(M2dQuery, ServiceStateAndAbstractSlots) {
  EXPECT_EQ(M2dQueryer->UnitFileName(), "M2dQuery");
  EXPECT_EQ(TM2dQueryer::RefCount(), 1);
  EXPECT_EQ(M2dQueryer->IntersectedTol_Inch(), 0.0);
  M2dQueryer->SetIntersectedTol_Inch(0.002);
  EXPECT_EQ(M2dQueryer->IntersectedTol_Inch(), 0.002);
  // Restores the value expected at the start, since the service object outlives this test.
  M2dQueryer->SetIntersectedTol_Inch(0);
  // These two slots have no implementation in this object, and calling them must raise an error.
  EXPECT_THROW(M2dQueryer->M2dQueryerProc(1), EAbstractError);
  EXPECT_THROW(M2dQueryer->M2dQueryerFunc(1), EAbstractError);
}

}  // namespace
