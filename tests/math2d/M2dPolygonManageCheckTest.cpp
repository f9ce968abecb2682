/*
 * Checks the polygon predicates that M2dPolygonManager answers: concave vertices, a segment across
 * a ring, one polygon inside or meeting another, and a ring that crosses itself. Tables of small
 * hand-made rings pin the rules and put the same question to the array, buffer-range and list
 * forms, with rings given open or closed. Random rings are then judged against Boost.Geometry as
 * an independent reference. The manager is one shared object whose edge tolerance outlives a test,
 * so the tests of polygon pairs set it to zero for their own length. Sort lists filled by the
 * manager hold records that the test has to release.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "math2d/M2dBoostRef.h"
#include "math2d/M2dChainFixture.h"
#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dPolygonRingFixture.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "utility/UtyDataManage.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BLine = bg::model::linestring<BPoint>;

using M2dPolygonRingFixture::PairsOf;
using M2dPolygonRingFixture::TPairs;

// Repeats the first point at the end, because a Boost linestring has no implied closing edge: a
// square becomes five points and four segments. The ring must not be empty, since front() is read.
// An already closed ring merely gains a segment of length zero.
BLine ClosedLine(const TDynFPoints& aPts) {
  BLine l;
  for (const TFPoint& p : aPts) l.push_back(BPoint(p.X, p.Y));
  l.push_back(BPoint(aPts.front().X, aPts.front().Y));
  return l;
}

// A sort list whose TIntSortItem records are released at the end of the test.
struct TSortList {
  // The destructor hands the records back to the service, so copying is deleted: a copied list
  // would release the same records twice.
  TList List;
  TSortList() = default;
  ~TSortList() { UtyDataManager->Clear_TIntSortList(&List); }
  TSortList(const TSortList&) = delete;
  TSortList& operator=(const TSortList&) = delete;
  PIntSortItem At(int32_t i) const { return static_cast<PIntSortItem>(List.Get(i)); }
  // Gives the IntKey of the records in list order, which is the vertex index in the ring, so that
  // a whole list can be compared with one expected vector.
  std::vector<int32_t> Indices() const {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < List.Count(); ++i) v.push_back(At(i)->IntKey);
    return v;
  }
};

// Takes its argument by value, so the shared constants stay as they are. Vertex i of a ring of n
// moves to n - 1 - i, and a counter-clockwise ring becomes clockwise.
TDynFPoints Reversed(TDynFPoints aPts) { return TDynFPoints(aPts.rbegin(), aPts.rend()); }

// Exact edge comparisons for the length of a test, whatever an earlier test left.
struct TExactTolerance {
  // The member initialiser runs before the constructor body, so the old tolerance is read before
  // it is overwritten with 0. The destructor puts it back even when a failed ASSERT leaves the
  // test early.
  double Saved = M2dPolygonManager->IntersectedTol_Inch();
  TExactTolerance() { M2dPolygonManager->SetIntersectedTol_Inch(0); }
  ~TExactTolerance() { M2dPolygonManager->SetIntersectedTol_Inch(Saved); }
};

// The rings here are open and, with y pointing up, counter-clockwise, so a right turn marks a
// concave vertex.
const TDynFPoints kSquare{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
// The square with its corner (2, 2) pushed in to (1, 1).
const TDynFPoints kNotched{{0, 0}, {4, 0}, {1, 1}, {0, 4}};
// Vertex 3, (1, 1), is the notch: the edges (-1, 0) and (0, 1) around it have the cross product
// -1, a right turn. Reversed, the notch sits at index 2.
const TDynFPoints kLHexagon{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
// Edge 0-1 and edge 2-3 are the two diagonals and cross at (1, 1), so the vertex numbers and the
// crossing point can be checked exactly.
const TDynFPoints kFigureEight{{0, 0}, {2, 2}, {2, 0}, {0, 2}};

// ---- Concave vertices ----

struct TConcaveCase {
  const char* Name;
  TDynFPoints Ring;
  std::vector<bool> Concave;  // per vertex
};

class M2dPolygonCheckConcave : public testing::TestWithParam<TConcaveCase> {};

// The ring is also placed inside a larger buffer, at indices 2 to n + 1, with unrelated points on
// both sides. The neighbours must wrap within that range: the predecessor of the first vertex is
// the ring's last point, not the (9, 9) stored just before it.
TEST_P(M2dPolygonCheckConcave, ArrayAndBufferFormsAgree) {
  const TConcaveCase& c = GetParam();
  for (bool reversed : {false, true}) {
    const TDynFPoints ring = reversed ? Reversed(c.Ring) : c.Ring;
    TDynFPoints buf{{9, 9}, {9, 9}};
    buf.insert(buf.end(), ring.begin(), ring.end());
    buf.push_back({-9, 9});
    const int32_t n = int32_t(ring.size());
    for (int32_t i = 0; i < n; ++i) {
      // The flags are written for the ring as given, so a reversed ring reads them backwards: for
      // the hexagon, i = 2 looks up flag 6 - 1 - 2 = 3, the notch.
      const bool expect = c.Concave[size_t(reversed ? n - 1 - i : i)];
      EXPECT_EQ(M2dPolygonManager->IsConcavePoint_TDynFPoints(ring, i), expect) << reversed << " at " << i;
      EXPECT_EQ(M2dPolygonManager->IsConcavePoint_TConstFPoints(TOpenArray<TFPoint>(buf), 2, n + 1, i + 2), expect)
          << reversed << " at " << i;
    }
  }
}

// Of the straight run, (1, 0) lies on the line between its neighbours. Its cross product is 0, and
// that counts as not concave in either direction.
INSTANTIATE_TEST_SUITE_P(
    Rings, M2dPolygonCheckConcave,
    testing::Values(TConcaveCase{"Square", kSquare, {false, false, false, false}},
                    TConcaveCase{"PushedInCorner", kNotched, {false, false, true, false}},
                    TConcaveCase{"LHexagon", kLHexagon, {false, false, false, true, false, false}},
                    TConcaveCase{"StraightRun", {{0, 0}, {1, 0}, {2, 0}, {2, 2}}, {false, false, false, false}}),
    [](const auto& i) { return std::string(i.param.Name); });

// The same corner flips its answer with the orientation passed in. From (4, 0) over (1, 1) to (0,
// 4) the cross product is (-3)(3) - (1)(-1) = -8, a right turn, which is concave for oCCW but not
// for oCW. Walking it backwards gives +8 and swaps the two. Collinear points are not concave.
TEST(M2dPolygonCheckConcave, RuleFollowsTheGivenOrientation) {
  EXPECT_TRUE(M2dPolygonManager->IsConcavePoint0({4, 0}, {1, 1}, {0, 4}, oCCW));
  EXPECT_FALSE(M2dPolygonManager->IsConcavePoint0({4, 0}, {1, 1}, {0, 4}, oCW));
  EXPECT_TRUE(M2dPolygonManager->IsConcavePoint0({0, 4}, {1, 1}, {4, 0}, oCW));
  EXPECT_FALSE(M2dPolygonManager->IsConcavePoint0({0, 0}, {1, 1}, {2, 2}, oCCW));
}

TEST(M2dPolygonCheckConcave, ClosingPointAndBadIndices) {
  TDynFPoints closed = kNotched;
  closed.push_back(closed.front());
  // The closing point is the neighbour of both ends and coincides with them.
  EXPECT_FALSE(M2dPolygonManager->IsConcavePoint_TDynFPoints(closed, 0));
  EXPECT_FALSE(M2dPolygonManager->IsConcavePoint_TDynFPoints(closed, 4));
  // Vertices away from the two ends are not affected by the closing point.
  EXPECT_TRUE(M2dPolygonManager->IsConcavePoint_TDynFPoints(closed, 2));
  // An index outside the ring and a ring of two points are answered with false, not with an
  // exception.
  EXPECT_FALSE(M2dPolygonManager->IsConcavePoint_TDynFPoints(kNotched, -1));
  EXPECT_FALSE(M2dPolygonManager->IsConcavePoint_TDynFPoints(kNotched, 4));
  EXPECT_FALSE(M2dPolygonManager->IsConcavePoint_TDynFPoints({{0, 0}, {1, 1}}, 0));
  TDynFPoints buf = kNotched;
  // A range of two points is too short, and index 4 lies outside the range 0 to 3: both give
  // false. A range that itself runs past the buffer is different: 1 to 4 in four points throws,
  // although the index 2 asked for is valid.
  EXPECT_FALSE(M2dPolygonManager->IsConcavePoint_TConstFPoints(TOpenArray<TFPoint>(buf), 0, 1, 0));
  EXPECT_FALSE(M2dPolygonManager->IsConcavePoint_TConstFPoints(TOpenArray<TFPoint>(buf), 0, 3, 4));
  EXPECT_THROW(M2dPolygonManager->IsConcavePoint_TConstFPoints(TOpenArray<TFPoint>(buf), 1, 4, 2), ERangeError);
}

// ---- Concave and convex lists ----

struct TClassifyCase {
  // A concave vertex has to pass two limits to be listed as such: its recorded angle against
  // MaxDegree and its sides against MinSide. One that fails goes to the convex list instead.
  // Result tells whether a concave vertex was listed.
  const char* Name;
  TDynFPoints Ring;
  double MaxDegree;
  double MinSide;
  bool Result;
  std::vector<int32_t> Concave;
  std::vector<int32_t> Convex;
};

class M2dPolygonCheckClassify : public testing::TestWithParam<TClassifyCase> {};

TEST_P(M2dPolygonCheckClassify, ListsTheVertices) {
  const TClassifyCase& c = GetParam();
  TFPointListOf ring(c.Ring);
  TSortList concave, convex;
  // Starts as the opposite of what the counter-clockwise rings yield. The call writes the
  // orientation it finds, so this value is not an input.
  TRotateOrient orient = oCW;
  EXPECT_EQ(M2dPolygonManager->Get_ConcaveConvexPoints0(&ring.List, &concave.List, &convex.List, orient, c.MaxDegree,
                                                        c.MinSide),
            c.Result);
  EXPECT_EQ(concave.Indices(), c.Concave);
  EXPECT_EQ(convex.Indices(), c.Convex);
  // Besides the index, a record points to the list's own item for that vertex.
  for (int32_t i = 0; i < concave.List.Count(); ++i)
    EXPECT_EQ(concave.At(i)->pObj, ring.List.Get(concave.At(i)->IntKey));
}

// The notch of the hexagon has sides of length 1, so a minimum of 1.5 rejects it and a minimum of
// exactly 1 does not. Its recorded angle is 90 counter-clockwise but 270 clockwise, which is why
// the reversed ring fails at 180 and passes at 271. In the closed ring the notch is both first and
// last point and is listed twice, as 0 and 5. Two equal points at the start leave both lists empty
// unless the whole ring is one point.
INSTANTIATE_TEST_SUITE_P(
    Rings, M2dPolygonCheckClassify,
    testing::Values(TClassifyCase{"LHexagon", kLHexagon, 180, 0, true, {3}, {0, 1, 2, 4, 5}},
                    TClassifyCase{"NoteAtMaxDegreeZero", kLHexagon, 0, 0, false, {}, {0, 1, 2, 3, 4, 5}},
                    TClassifyCase{"ShortSideFails", kLHexagon, 180, 1.5, false, {}, {0, 1, 2, 3, 4, 5}},
                    TClassifyCase{"SideEqualToMinimumPasses", kLHexagon, 180, 1, true, {3}, {0, 1, 2, 4, 5}},
                    TClassifyCase{
                        "ClockwiseNeedsMaxAboveAngle", Reversed(kLHexagon), 180, 0, false, {}, {0, 1, 2, 3, 4, 5}},
                    TClassifyCase{"ClockwiseUnderWideMax", Reversed(kLHexagon), 271, 0, true, {2}, {0, 1, 3, 4, 5}},
                    TClassifyCase{"ClosedRingListsBothEnds",
                                  {{1, 1}, {0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}},
                                  180,
                                  0,
                                  true,
                                  {0, 5},
                                  {1, 2, 3, 4}},
                    TClassifyCase{"AllPointsEqual", {{1, 1}, {1, 1}, {1, 1}}, 180, 0, false, {}, {0, 1, 2}},
                    TClassifyCase{"FirstTwoEqualStops", {{0, 0}, {0, 0}, {1, 0}}, 180, 0, false, {}, {}}),
    [](const auto& i) { return std::string(i.param.Name); });

// The recorded angle is measured on a fixed side of the path, so it is the interior angle only for
// a clockwise ring. Counter-clockwise it is 360 minus that: 360 - 270 = 90 at the notch and 360 -
// 90 = 270 at a corner. A limit such as MaxDegree therefore means different things for the two
// directions.
TEST(M2dPolygonCheckClassify, AnglesFollowTheOrientation) {
  for (bool cw : {false, true}) {
    TFPointListOf ring(cw ? Reversed(kLHexagon) : kLHexagon);
    TSortList concave, convex;
    // Set to the wrong orientation on purpose, so the check below shows that the call overwrote
    // it.
    TRotateOrient orient = cw ? oCCW : oCW;
    M2dPolygonManager->Get_ConcaveConvexPoints0(&ring.List, &concave.List, &convex.List, orient, 360, 0);
    EXPECT_EQ(orient, cw ? oCW : oCCW);
    ASSERT_EQ(concave.List.Count(), 1);
    // The notch's interior angle is 270; each corner's is 90.
    EXPECT_NEAR(concave.At(0)->FloatKey1, cw ? 270 : 90, 1e-9);
    // For convex vertices the angle is read from the integer key, whereas the concave record above
    // is read from FloatKey1.
    for (int32_t i = 0; i < convex.List.Count(); ++i) EXPECT_EQ(convex.At(i)->IntKey1, cw ? 90 : 270) << i;
  }
}

// Calling twice with the same lists shows the difference: the concave list still holds vertex 2
// once, while the convex vertices 0, 1 and 3 appear twice. A caller that reuses a convex list has
// to clear it first.
TEST(M2dPolygonCheckClassify, ConcaveListIsEmptiedConvexListAppended) {
  TFPointListOf ring(kNotched);
  TSortList concave, convex;
  TRotateOrient orient;
  ASSERT_TRUE(M2dPolygonManager->Get_ConcaveConvexPoints0(&ring.List, &concave.List, &convex.List, orient, 180, 0));
  ASSERT_TRUE(M2dPolygonManager->Get_ConcaveConvexPoints0(&ring.List, &concave.List, &convex.List, orient, 180, 0));
  EXPECT_EQ(concave.Indices(), (std::vector<int32_t>{2}));
  EXPECT_EQ(convex.Indices(), (std::vector<int32_t>{0, 1, 3, 0, 1, 3}));
  EXPECT_FALSE(M2dPolygonManager->Get_ConcaveConvexPoints0(&ring.List, nullptr, nullptr, orient, 180, 0));
  // Without a concave list the convex vertices are still listed, but the answer is false.
  EXPECT_FALSE(M2dPolygonManager->Get_ConcaveConvexPoints0(&ring.List, nullptr, &convex.List, orient, 180, 0));
  // Three convex vertices from each of the two first calls and three from the last make 9. The
  // call without lists added nothing.
  EXPECT_EQ(convex.List.Count(), 9);
}

// The records hold addresses of elements of the caller's array, so that array must not be resized
// or destroyed while they are in use.
TEST(M2dPolygonCheckClassify, ArrayFormPointsIntoTheArray) {
  TDynFPoints ring = kLHexagon;
  TSortList concave;
  TRotateOrient orient;
  ASSERT_TRUE(M2dPolygonManager->Get_ConcaveConvexPoints1(ring, &concave.List, nullptr, orient, 180, 0));
  ASSERT_EQ(concave.List.Count(), 1);
  EXPECT_EQ(concave.At(0)->pObj, &ring[3]);
  EXPECT_FALSE(M2dPolygonManager->Get_ConcaveConvexPoints1(ring, nullptr, nullptr, orient, 180, 0));
  TDynFPoints two{{0, 0}, {1, 1}};
  EXPECT_FALSE(M2dPolygonManager->Get_ConcaveConvexPoints1(two, &concave.List, nullptr, orient, 180, 0));
}

// ---- A segment across a ring ----

struct TCrossCase {
  // Modes names the kinds of meeting that count as a crossing. A meeting of another kind is
  // ignored.
  const char* Name;
  TFPoint S, E;
  TLineIntersectionModes Modes;
  bool Crosses;
};

class M2dPolygonCheckLineCross : public testing::TestWithParam<TCrossCase> {};

// Closing the ring must not change the answer. The buffer form has to start at index 1: the extra
// point (5, 5) before the ring would form an edge to (0, 0), and the segment of the Inside case
// lies right along it.
TEST_P(M2dPolygonCheckLineCross, EveryFormAgreesOpenOrClosed) {
  const TCrossCase& c = GetParam();
  for (bool closed : {false, true}) {
    TDynFPoints ring = kSquare;
    if (closed) ring.push_back(ring.front());
    EXPECT_EQ(M2dPolygonManager->IsLineCrossPolygon(c.S.X, c.S.Y, c.E.X, c.E.Y, ring, c.Modes), c.Crosses) << closed;
    TDynFPoints buf{{5, 5}};
    buf.insert(buf.end(), ring.begin(), ring.end());
    EXPECT_EQ(M2dPolygonManager->IsLineCrossPolygon_TConstFPoints(c.S.X, c.S.Y, c.E.X, c.E.Y, TOpenArray<TFPoint>(buf),
                                                                  1, int32_t(buf.size()) - 1, c.Modes),
              c.Crosses);
    TFPointListOf lst(ring);
    EXPECT_EQ(M2dPolygonManager->IsLineCrossPolygon_TList(c.S.X, c.S.Y, c.E.X, c.E.Y, &lst.List, c.Modes), c.Crosses);
  }
}

// ClosingEdge meets only the side from (0, 2) back to (0, 0), which an open ring does not store,
// so it fails if that side is left out. The pairs on the same segment show that a touch or an
// overlap is not a proper intersection.
INSTANTIATE_TEST_SUITE_P(
    Square, M2dPolygonCheckLineCross,
    testing::Values(TCrossCase{"Across", {1, -1}, {1, 3}, {lIntersection}, true},
                    TCrossCase{"Inside", {0.5, 0.5}, {1.5, 1.5}, {lTouch, lIntersection, lOverlap}, false},
                    TCrossCase{"EndOnEdgeTouch", {1, 1}, {2, 1}, {lTouch}, true},
                    TCrossCase{"EndOnEdgeProperOnly", {1, 1}, {2, 1}, {lIntersection}, false},
                    TCrossCase{"ClosingEdge", {-1, 1}, {1, 1}, {lIntersection}, true},
                    TCrossCase{"AlongEdge", {0.5, 0}, {1.5, 0}, {lOverlap}, true},
                    TCrossCase{"AlongEdgeNotCounted", {0.5, 0}, {1.5, 0}, {lIntersection}, false}),
    [](const auto& i) { return std::string(i.param.Name); });

// The forms differ in the shortest ring they accept. Two points passed as an array still form an
// edge, and the segment crosses it at (1, 0). The same two points as a buffer range give false, as
// do an empty array, a list of one point and a null list.
TEST(M2dPolygonCheckLineCross, ShortRingsAreFalse) {
  TDynFPoints two{{0, 0}, {2, 0}};
  const TLineIntersectionModes all{lTouch, lIntersection, lOverlap};
  EXPECT_FALSE(M2dPolygonManager->IsLineCrossPolygon(1, -1, 1, 1, {}, all));
  EXPECT_TRUE(M2dPolygonManager->IsLineCrossPolygon(1, -1, 1, 1, two, all));
  EXPECT_FALSE(M2dPolygonManager->IsLineCrossPolygon_TConstFPoints(1, -1, 1, 1, TOpenArray<TFPoint>(two), 0, 1, all));
  TFPointListOf one({{0, 0}});
  EXPECT_FALSE(M2dPolygonManager->IsLineCrossPolygon_TList(1, -1, 1, 1, &one.List, all));
  EXPECT_FALSE(M2dPolygonManager->IsLineCrossPolygon_TList(1, -1, 1, 1, nullptr, all));
}

// ---- Containment and intersection of polygons ----

TEST(M2dPolygonCheckInside, OnlyVerticesAreTested) {
  // One vertex outside is enough for false, here (12, 1). A polygon without vertices has none
  // outside and counts as inside.
  const TDynFPoints big{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_TRUE(M2dPolygonManager->IsPolygonAInSideB_TDynFPoints({{1, 1}, {2, 1}, {2, 2}}, big));
  EXPECT_FALSE(M2dPolygonManager->IsPolygonAInSideB_TDynFPoints({{1, 1}, {12, 1}, {2, 2}}, big));
  EXPECT_TRUE(M2dPolygonManager->IsPolygonAInSideB_TDynFPoints({}, big));
  // A U-shape: the segment between the arms' tips leaves it, yet both tips are inside.
  const TDynFPoints u{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
  // Along y = 2.5 the first edge crosses the gap between x = 1 and x = 2, outside the U, and the
  // answer is still true. Callers that need full containment must also test the edges.
  EXPECT_TRUE(M2dPolygonManager->IsPolygonAInSideB_TDynFPoints({{0.5, 2.5}, {2.5, 2.5}, {2.5, 2}}, u));
}

// Exclude works the other way round from Modes above: it names the kinds of meeting that do not
// count, so an empty set counts touches and overlaps too.
struct TIntersectCase {
  const char* Name;
  TDynFPoints A, B;
  TLineIntersectionModes Exclude;
  bool Intersects;
};

class M2dPolygonCheckIntersect : public testing::TestWithParam<TIntersectCase> {};

// The four combinations of open and closed input must give one answer. The copies a0 and b0 are
// compared afterwards, so a closing point added for the calculation and left behind would show up.
TEST_P(M2dPolygonCheckIntersect, AnswersAndGivesTheArraysBack) {
  const TIntersectCase& c = GetParam();
  TExactTolerance exact;
  for (bool closeA : {false, true})
    for (bool closeB : {false, true}) {
      TDynFPoints a = c.A, b = c.B;
      if (closeA) a.push_back(a.front());
      if (closeB) b.push_back(b.front());
      const TDynFPoints a0 = a, b0 = b;
      EXPECT_EQ(M2dPolygonManager->IsPolygonAIntersectB(a, b, nullptr, c.Exclude), c.Intersects);
      EXPECT_EQ(PairsOf(a), PairsOf(a0));
      EXPECT_EQ(PairsOf(b), PairsOf(b0));
    }
}

// Nested squares give false because the outlines do not meet. The crossing pair meets properly at
// (2, 1) and (1, 2), so excluding touch and overlap leaves it true, whereas the pair that shares
// the side x = 2 turns false.
INSTANTIATE_TEST_SUITE_P(
    Squares, M2dPolygonCheckIntersect,
    testing::Values(
        TIntersectCase{"Nested", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{2, 2}, {4, 2}, {4, 4}, {2, 4}}, {}, false},
        TIntersectCase{"Crossing", kSquare, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}, {lTouch, lOverlap}, true},
        TIntersectCase{"SharedEdge", kSquare, {{2, 0}, {4, 0}, {4, 2}, {2, 2}}, {}, true},
        TIntersectCase{"SharedEdgeExcluded", kSquare, {{2, 0}, {4, 0}, {4, 2}, {2, 2}}, {lTouch, lOverlap}, false},
        TIntersectCase{"Apart", kSquare, {{5, 5}, {6, 5}, {6, 6}}, {}, false}),
    [](const auto& i) { return std::string(i.param.Name); });

// The rectangle is given as left, top, right, bottom with top the larger y. The first window lies
// away from both squares, so no edges are left to compare. The second spans 1 to 2 both ways and
// holds the crossings at (2, 1) and (1, 2).
TEST(M2dPolygonCheckIntersect, WindowLimitsTheEdges) {
  TExactTolerance exact;
  TDynFPoints a = kSquare, b{{1, 1}, {3, 1}, {3, 3}, {1, 3}};
  const TFRect farAway{10, 20, 20, 10};
  EXPECT_FALSE(M2dPolygonManager->IsPolygonAIntersectB(a, b, &farAway, {}));
  const TFRect overlap{1, 2, 2, 1};
  EXPECT_TRUE(M2dPolygonManager->IsPolygonAIntersectB(a, b, &overlap, {}));
  TDynFPoints empty;
  EXPECT_FALSE(M2dPolygonManager->IsPolygonAIntersectB(a, empty, nullptr, {}));
}

// The first three polygons lie apart. The fourth shares just one point with the second, which is
// enough. The size check at the end makes sure that no closing point stays behind in the set.
TEST(M2dPolygonCheckIntersect, AnyPairOfASet) {
  TExactTolerance exact;
  TDynDynFPoints set{kSquare, {{5, 5}, {6, 5}, {6, 6}}, {{10, 0}, {11, 0}, {11, 1}}};
  EXPECT_FALSE(M2dPolygonManager->IsPolygonsIntersected_TDynDynFPoints(set));
  set.push_back({{6, 6}, {7, 6}, {7, 7}});  // touches the second at (6, 6)
  EXPECT_TRUE(M2dPolygonManager->IsPolygonsIntersected_TDynDynFPoints(set));
  EXPECT_EQ(set[1].size(), 3u);
}

// A simple ring of n integer vertices in general position (no three collinear), so that edges meet
// only in proper crossings and every reference agrees on what counts.
TDynFPoints RandomGeneralRing(std::mt19937& aRng, int n) {
  // The whole ring is drawn again until it fits. With coordinates 0 to 20 there are 21 rows, and
  // three points in one row are collinear, so for n above 42 the loop could not end.
  std::uniform_int_distribution<int> coord(0, 20);
  for (;;) {
    TDynFPoints pts;
    for (int i = 0; i < n; ++i) pts.push_back({double(coord(aRng)), double(coord(aRng))});
    bool general = true;
    for (int i = 0; i < n && general; ++i)
      for (int j = i + 1; j < n && general; ++j)
        for (int k = j + 1; k < n && general; ++k) {
          // Twice the signed area of the triangle a, b, c. The coordinates are small integers, so
          // the result is exact and may be compared with 0. Two equal points also give 0 and are
          // rejected.
          const TFPoint &a = pts[size_t(i)], &b = pts[size_t(j)], &c = pts[size_t(k)];
          general = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X) != 0;
        }
    if (general) return pts;
  }
}

// Sizes run from 3 to 6 points for a and 3 to 5 for b. The fixed seed makes a failing k repeatable
// with the same standard library.
TEST(M2dPolygonCheckIntersect, MatchesBoostOnRandomRings) {
  TExactTolerance exact;
  std::mt19937 rng(5);
  int hits = 0;
  for (int k = 0; k < 300; ++k) {
    TDynFPoints a = RandomGeneralRing(rng, 3 + k % 4), b = RandomGeneralRing(rng, 3 + k % 3);
    // Outlines only: containment without a meeting of edges does not count.
    const bool expect = bg::intersects(ClosedLine(a), ClosedLine(b));
    hits += expect;
    EXPECT_EQ(M2dPolygonManager->IsPolygonAIntersectB(a, b, nullptr, {}), expect) << k;
  }
  // Both answers must come up often enough. Otherwise a method that returned one constant could
  // agree with Boost.
  EXPECT_GT(hits, 30);
  EXPECT_LT(hits, 270);
}

// ---- Self-intersection ----

TEST(M2dPolygonCheckSelf, FigureEightCrossingAndLoops) {
  // Open or closed, the results must be the same, and the ring must keep the size it came with.
  // One loop carries the start corner (0, 0) twice in both cases, so users of the loops have to
  // cope with repeated points. The other runs from vertex 2 back to vertex 1 and on to the
  // crossing.
  for (bool closed : {false, true}) {
    TDynFPoints ring = kFigureEight;
    if (closed) ring.push_back(ring.front());
    int32_t id[4] = {-1, -1, -1, -1};
    TFPoint x{0, 0};
    TDynDynFPoints loops;
    ASSERT_TRUE(M2dPolygonManager->IsPolygonSelfIntersected(ring, &id[0], &id[1], &id[2], &id[3], &x, &loops));
    EXPECT_EQ(std::vector<int32_t>(id, id + 4), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(x.X, 1);
    EXPECT_EQ(x.Y, 1);
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(PairsOf(loops[0]), (TPairs{{0, 2}, {0, 0}, {0, 0}, {1, 1}}));
    EXPECT_EQ(PairsOf(loops[1]), (TPairs{{2, 0}, {2, 2}, {1, 1}}));
    EXPECT_EQ(ring.size(), closed ? 5u : 4u);
  }
}

// The outputs are optional: null pointers are passed for those not wanted.
TEST(M2dPolygonCheckSelf, ListAndBufferFormsKeepTheirInput) {
  for (bool closed : {false, true}) {
    TDynFPoints ring = kFigureEight;
    if (closed) ring.push_back(ring.front());
    TFPointListOf lst(ring);
    EXPECT_TRUE(M2dPolygonManager->IsPolygonSelfIntersected_TFPointList(&lst.List, nullptr, nullptr, nullptr, nullptr,
                                                                        nullptr, nullptr));
    EXPECT_EQ(lst.Points(), PairsOf(ring));

    // In a buffer the indices count from the start index.
    TDynFPoints buf{{7, 7}, {7, 7}};
    buf.insert(buf.end(), ring.begin(), ring.end());
    // The crossing edges start at buffer positions 2 and 4, reported as 0 and 2. To reach the
    // points in the buffer, a caller has to add the start index.
    int32_t id1 = -1, id3 = -1;
    TDynDynFPoints loops{{{9, 9}}};
    EXPECT_TRUE(M2dPolygonManager->IsPolygonSelfIntersected_TConstFPoints(
        TOpenArray<TFPoint>(buf), 2, int32_t(buf.size()) - 1, &id1, nullptr, &id3, nullptr, nullptr, &loops));
    EXPECT_EQ(id1, 0);
    EXPECT_EQ(id3, 2);
    EXPECT_EQ(loops.size(), 3u);  // appended after what was there
  }
}

// A closed triangle has three real edges, and each pair shares a corner, so it cannot cross
// itself. False leaves the loops untouched. As with the other range forms, a range too short gives
// false, and one that ends past the buffer throws ERangeError.
TEST(M2dPolygonCheckSelf, ShortAndSimpleRingsAreFalse) {
  TDynFPoints triangleClosed{{0, 0}, {2, 0}, {1, 1}, {0, 0}};
  TDynFPoints square = kSquare;
  TDynDynFPoints loops;
  EXPECT_FALSE(
      M2dPolygonManager->IsPolygonSelfIntersected(triangleClosed, nullptr, nullptr, nullptr, nullptr, nullptr, &loops));
  EXPECT_FALSE(
      M2dPolygonManager->IsPolygonSelfIntersected(square, nullptr, nullptr, nullptr, nullptr, nullptr, &loops));
  EXPECT_TRUE(loops.empty());
  EXPECT_FALSE(M2dPolygonManager->IsPolygonSelfIntersected_TFPointList(nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                       nullptr, nullptr));
  TDynFPoints buf = kFigureEight;
  EXPECT_FALSE(M2dPolygonManager->IsPolygonSelfIntersected_TConstFPoints(TOpenArray<TFPoint>(buf), 1, 2, nullptr,
                                                                         nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_THROW(M2dPolygonManager->IsPolygonSelfIntersected_TConstFPoints(TOpenArray<TFPoint>(buf), 0, 4, nullptr,
                                                                         nullptr, nullptr, nullptr, nullptr, nullptr),
               ERangeError);
  // Edges that only touch (a vertex on another edge) are no crossing.
  TDynFPoints touching{{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}};
  // Vertex 3, (2, 0), lies in the middle of the first edge from (0, 0) to (4, 0).
  EXPECT_FALSE(
      M2dPolygonManager->IsPolygonSelfIntersected(touching, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

// Against Boost's is_simple; the loops of a split are simple and use every piece of the ring's
// outline once (a loop may run backwards, so their lengths add up, not their signed areas).
TEST(M2dPolygonCheckSelf, MatchesBoostAndSplitsIntoSimpleLoops) {
  // Rings have 4 to 9 vertices, enough for several crossings in one ring, so the split has to go
  // on until no loop crosses itself.
  std::mt19937 rng(3);
  int crossing = 0;
  for (int k = 0; k < 300; ++k) {
    TDynFPoints ring = RandomGeneralRing(rng, 4 + k % 6);
    // Boost's is_simple of an areal ring looks only for repeated points; its closed outline is tested.
    const bool simple = bg::is_simple(ClosedLine(ring));
    TDynDynFPoints loops;
    const bool self =
        M2dPolygonManager->IsPolygonSelfIntersected(ring, nullptr, nullptr, nullptr, nullptr, nullptr, &loops);
    // Stops at the first disagreement and prints the ring, since the loops of a wrongly judged
    // ring would tell nothing more.
    ASSERT_EQ(self, !simple) << k << " " << testing::PrintToString(PairsOf(ring));
    if (!self) continue;
    ++crossing;
    double sum = 0;
    for (TDynFPoints& loop : loops) {
      EXPECT_GE(loop.size(), 3u);
      EXPECT_FALSE(
          M2dPolygonManager->IsPolygonSelfIntersected(loop, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
          << k;
      // A crossing point cuts an edge in two without changing the total length, so the closed
      // lengths of the loops must sum to that of the ring. A lost or doubled piece would show
      // here.
      sum += bg::length(ClosedLine(loop));
    }
    EXPECT_NEAR(sum, bg::length(ClosedLine(ring)), 1e-9) << k;
  }
  // The checks on loops run only for rings that cross themselves, so a fair number of these is
  // required.
  EXPECT_GT(crossing, 50);
}

}  // namespace
