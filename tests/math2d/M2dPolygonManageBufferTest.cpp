/*
 * Checks outward and inward offsets of polygons and the splitting of self-crossing outlines into
 * loops, for point arrays, pointer lists, chains and line-arc items. Results are compared with
 * exact coordinates where corners are mitred and simple, and otherwise by area, against a formula
 * or Boost.Geometry's buffer. Loops come back in two sets, A and B, which the tests hold in
 * TLoopSet so that they are released when a test ends. Rounded results are flattened to chords
 * first, hence the tolerance taken from ChordLoss.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "math2d/M2dChainFixture.h"
#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dOutlineFixture.h"
#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dQuery.h"
#include "platform/List.h"

namespace {

using namespace M2dOutlineFixture;

// Two bars joined by a narrow V notch from the top: an outward buffer closes the notch, so the moved
// notch edges cross edges that are not their neighbours.
const TDynFPoints kNotched = {{0, 0}, {10, 0}, {10, 10}, {5.5, 10}, {5, 3}, {4.5, 10}, {0, 10}};

// A set of loops, released at the end of the test.
struct TLoopSet {
  TList List;
  // Tells the destructor which kind of loop the set holds. It must match the method that fills the
  // set: true for loops of points, false for loops of line-arc items.
  bool Points = false;
  explicit TLoopSet(bool aPoints = false) : Points(aPoints) {}
  ~TLoopSet() {
    if (Points)
      M2dManager->Clear_TFPointListList(&List, true);
    else
      M2dManager->Clear_TFLineArcListList(&List);
  }
  // Valid only for a set of point loops, since the entries are cast to TFPoint without a check.
  TPairs PointLoop(int32_t i) const {
    TPairs v;
    const auto* loop = static_cast<const TList*>(List.Get(i));
    for (int32_t k = 0; k < loop->Count(); ++k) {
      const auto* p = static_cast<const TFPoint*>(loop->Get(k));
      v.emplace_back(p->X, p->Y);
    }
    return v;
  }
};

// ---- Buffers of point arrays ----

struct TSquareCase {
  std::string name;
  // Positive moves the outline outward, negative inward.
  double shiftL;
  TPairs points;
};

class M2dPolygonBufferMitred : public testing::TestWithParam<TSquareCase> {};

TEST_P(M2dPolygonBufferMitred, SquarePointList) {
  TDynFPoints square = kClosedSquare, out;
  M2dPolygonManager->PolyXXXBuffer_TDynFPoints_TDynFPoints(square, true, GetParam().shiftL, out, false, false, nullptr,
                                                           nullptr);
  // Points are compared exactly and in order, so the start vertex and the direction of the output
  // are fixed too, not just its shape.
  EXPECT_EQ(Pairs(out), GetParam().points);
  // The source array must come back unchanged, with its closing point.
  EXPECT_EQ(Pairs(square), Pairs(kClosedSquare));
}

// Outward, the square grows to 12 by 12. The extra point (-1, 0) is the start vertex (0, 0) moved
// with the last edge; it lies on the straight left side and adds no area. Inward, the four corners
// at 1 and 9 are enough. Neither output repeats its first point.
INSTANTIATE_TEST_SUITE_P(Square, M2dPolygonBufferMitred,
                         testing::Values(TSquareCase{"Outward", 1, {{11, -1}, {11, 11}, {-1, 11}, {-1, 0}, {-1, -1}}},
                                         TSquareCase{"Inward", -1, {{9, 1}, {9, 9}, {1, 9}, {1, 1}}}),
                         [](const testing::TestParamInfo<TSquareCase>& i) { return i.param.name; });

TEST(M2dPolygonBuffer, RoundedSquareAreaWithinChordError) {
  for (bool closed : {true, false}) {
    TDynFPoints square = kClosedSquare, out;
    if (!closed) square.pop_back();
    M2dPolygonManager->PolyXXXBuffer_TDynFPoints_TDynFPoints(square, true, 2, out, false, true, nullptr, nullptr);
    // Area plus perimeter times distance plus a full circle from the four quarter corners: 100 +
    // 80 + 12.57 = 192.57.
    const double exact = 100 + 40 * 2 + M_PI * 4;
    EXPECT_NEAR(Area(out), exact, ChordLoss(2)) << closed;
    // Chords lie inside the arcs they replace, so the flattened area can fall short of the exact
    // one but not exceed it.
    EXPECT_LE(Area(out), exact);
  }
}

// A two-point line buffers to a stadium: both caps go round outside.
TEST(M2dPolygonBuffer, LineBuffersToAStadium) {
  TDynFPoints line = {{0, 0}, {10, 0}}, out;
  M2dPolygonManager->PolyXXXBuffer_TDynFPoints_TDynFPoints(line, true, 1, out, true, true, nullptr, nullptr);
  // The line is 10 long and the band 2 wide, which gives 20, and the two half-circle caps of
  // radius 1 add pi.
  EXPECT_NEAR(Area(out), 20 + M_PI, ChordLoss(1));
}

// A vertex on a slanted straight edge adds no mitre point off the outline.
TEST(M2dPolygonBuffer, CollinearVertexGivesNoMitreSpike) {
  for (const TDynFPoints& ring :
       {TDynFPoints{{0, 0}, {3, 1}, {6, 2}, {0, 5}}, TDynFPoints{{0, 0}, {1.1, 0.7}, {3.3, 2.1}, {0, 5}},
        TDynFPoints{{0, 0}, {0.3, 0.1}, {0.9, 0.3}, {0, 1}}}) {
    // The second vertex of each ring lies on the line from the first to the third. Decimals such
    // as 1.1 and 0.7 have no exact binary form, so the two edges may come out as not quite
    // parallel, and intersecting their moved lines could then throw the mitre point far away.
    TDynFPoints in = ring, out;
    M2dPolygonManager->PolyXXXBuffer_TDynFPoints_TDynFPoints(in, true, 0.7, out, true, false, nullptr, nullptr);
    EXPECT_NEAR(Area(out), BoostBufferArea(ring, 0.7, false), 1e-9) << ring[1].X;
    // A thin spike may enclose hardly any area, so each output point is also held to a box around
    // the ring.
    for (const TFPoint& p : out) EXPECT_TRUE(p.X > -5 && p.X < 10 && p.Y > -5 && p.Y < 10) << p.X << "," << p.Y;
  }
}

TEST(M2dPolygonBuffer, OnePointLeavesTheOutputAlone) {
  TDynFPoints one = {{1, 1}}, out = {{7, 7}, {8, 8}};
  M2dPolygonManager->PolyXXXBuffer_TDynFPoints_TDynFPoints(one, true, 1, out, true, true, nullptr, nullptr);
  // With a single point there is no edge to move, and the output keeps its old contents instead of
  // being cleared.
  EXPECT_EQ(Pairs(out), (TPairs{{7, 7}, {8, 8}}));
}

TEST(M2dPolygonBuffer, EveryContainerGivesTheSameOutline) {
  TDynFPoints square = kClosedSquare, fromArray;
  M2dPolygonManager->PolyXXXBuffer_TDynFPoints_TDynFPoints(square, true, 1, fromArray, true, true, nullptr, nullptr);
  // Four moved edges have eight end points, so more than eight shows that the corners really were
  // rounded and that the comparisons below cover arc points.
  ASSERT_GT(fromArray.size(), 8u);

  TFPointListOf fromBuffer;
  // The count 5 includes the closing point of the square.
  M2dPolygonManager->PolyXXXBuffer_TConstFPoints_TFPointList(TOpenArray<TFPoint>(square), 5, true, 1, &fromBuffer.List,
                                                             true, true, nullptr, nullptr);
  TChain fromConst, fromChain, input(kClosedSquare);
  M2dPolygonManager->PolyXXXBuffer_TConstFPoints_TVecPoints(TOpenArray<TFPoint>(square), 5, true, 1, fromConst.Head,
                                                            fromConst.Tail, true, true, nullptr, nullptr);
  M2dPolygonManager->PolyXXXBuffer_TVecPoints_TVecPoints(input.Head, input.Tail, true, 1, fromChain.Head,
                                                         fromChain.Tail, true, true, nullptr, nullptr);
  // The pairs must be equal to the last bit, so the container forms have to compute the points in
  // the same way; a tolerance would hide a form that goes its own way.
  EXPECT_EQ(fromBuffer.Points(), Pairs(fromArray));
  EXPECT_EQ(fromConst.Points(), Pairs(fromArray));
  EXPECT_EQ(fromChain.Points(), Pairs(fromArray));
  EXPECT_EQ(input.Points(), Pairs(kClosedSquare));
}

TEST(M2dPolygonBuffer, ZeroShiftCopiesChains) {
  TChain input({{0, 0}, {3, 0}, {3, 2}}), out({{9, 9}}), fromConst;
  // A shift of 0 copies the input as it is, even with rounding asked for, and the point (9, 9)
  // already in the output chain is replaced.
  M2dPolygonManager->PolyXXXBuffer_TVecPoints_TVecPoints(input.Head, input.Tail, true, 0, out.Head, out.Tail, true,
                                                         true, nullptr, nullptr);
  EXPECT_EQ(out.Points(), input.Points());
  TDynFPoints pts = {{0, 0}, {3, 0}, {3, 2}};
  M2dPolygonManager->PolyXXXBuffer_TConstFPoints_TVecPoints(TOpenArray<TFPoint>(pts), 3, true, 0, fromConst.Head,
                                                            fromConst.Tail, true, true, nullptr, nullptr);
  // The comparisons with the input chain have to come before the next call, which overwrites that
  // chain with its own buffer.
  EXPECT_EQ(fromConst.Points(), input.Points());
  // The output may be the input chain itself.
  M2dPolygonManager->PolyXXXBuffer_TVecPoints_TVecPoints(input.Head, input.Tail, true, 1, input.Head, input.Tail, true,
                                                         false, nullptr, nullptr);
  TDynFPoints buffered;
  M2dManager->Convert_TVecPoints_To_TDynFPoints(input.Head, buffered);
  EXPECT_NEAR(Area(buffered), BoostBufferArea(pts, 1, false), 1e-9);
}

// ---- Loops ----

// Mitred: the moved notch edges cross the moved top edges, segment against segment. (Rounded corners
// put arcs there, and crossings of two arcs are not looked for.)
TEST(M2dPolygonBuffer, NotchClosedByOutwardBufferKeepsTheOuterLoop) {
  // The notch is 1 wide at the top and each wall moves in by about 1, so the walls pass each other
  // and the raw outline crosses itself. The outer loop goes to A and the leftover one to B, while
  // out holds the outer outline alone.
  TDynFPoints ring = kNotched, out;
  TLoopSet A, B;
  M2dPolygonManager->PolyXXXBuffer_TDynFPoints_TDynFPoints(ring, true, 1, out, true, false, &A.List, &B.List);
  EXPECT_EQ(A.List.Count(), 1);
  EXPECT_EQ(B.List.Count(), 1);
  EXPECT_FALSE(M2dPolygonManager->IsPolygonSelfIntersected(out, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_NEAR(Area(out), BoostBufferArea(kNotched, 1, false), 1e-9);
}

TEST(M2dPolygonBuffer01, MitredPiecesMatchBoost) {
  TDynFPoints ring = kNotched;
  // Starts with a dummy piece to show that the result replaces the old contents: one piece is
  // expected afterwards, not two.
  TDynDynFPoints pieces = {{{1, 1}}};
  M2dPolygonManager->PolygonBuffer01(ring, 1, pieces, true, TRotateOrients{oCCW});
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_NEAR(Area(pieces[0]), BoostBufferArea(kNotched, 1, false), 1e-9);

  TDynFPoints square = kClosedSquare;
  // An empty set of orientations does not discard the piece; the points equal those of the mitred
  // outward case above.
  M2dPolygonManager->PolygonBuffer01(square, 1, pieces, true, TRotateOrients{});
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(Pairs(pieces[0]), (TPairs{{11, -1}, {11, 11}, {-1, 11}, {-1, 0}, {-1, -1}}));
  // Without splitting there are no loops and the pieces stay as they were.
  M2dPolygonManager->PolygonBuffer01(square, 2, pieces, false, TRotateOrients{});
  // A shift of 2 would put the corners at -2 and 12, so the values -1 and 11 prove that the
  // earlier pieces were not touched.
  EXPECT_EQ(Pairs(pieces[0]), (TPairs{{11, -1}, {11, 11}, {-1, 11}, {-1, 0}, {-1, -1}}));
}

TEST(M2dPolygonFillLines, PreparesButAddsNoLine) {
  TDynFPoints square = kClosedSquare;
  TList lines;
  EXPECT_FALSE(M2dPolygonManager->PolygonFill_Lines(square, &lines, 0, 2, nullptr, 0));
  EXPECT_FALSE(M2dPolygonManager->PolygonFill_Lines(square, &lines, 1, 2, nullptr, 0));
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_FALSE(M2dPolygonManager->PolygonFill_Lines(square, nullptr, 1, 2, nullptr, 0));
}

// ---- Line-arc buffers ----

TEST(M2dPolygonBufferItems, ConcaveCornersKeepTheirOutline) {
  // Five convex corners and one concave corner at (3, 3), where the moved edges run into each
  // other instead of leaving a gap.
  const TDynFPoints L = {{0, 0}, {8, 0}, {8, 3}, {3, 3}, {3, 7}, {0, 7}, {0, 0}};
  for (bool rounded : {false, true}) {
    TItems outline, out;
    // Given open: the closing segment is added to the input as well, so both stay paired.
    outline.Points(TDynFPoints(L.begin(), L.end() - (rounded ? 1 : 0)));
    TLoopSet A, B;
    M2dPolygonManager->PolyXXXBuffer_TFLineArcList_TFLineArcList(&outline.List, true, 1, &out.List, true, rounded,
                                                                 &A.List, &B.List);
    ASSERT_GT(out.List.Count(), 0) << rounded;
    EXPECT_EQ(A.List.Count(), 1);
    // The mitred result has only straight edges and must agree closely. In the rounded one five
    // quarter arcs make 1.25 circles, and ChordLoss covers one circle, so four times its value
    // leaves room.
    EXPECT_NEAR(Area(out.Flattened()), BoostBufferArea(L, 1, rounded), rounded ? 4 * ChordLoss(1) : 1e-9);
  }
}

TEST(M2dPolygonBufferItems, StraightOutlineGivesNothing) {
  TItems outline, out;
  outline.Points({{0, 0}, {5, 5}, {9, 9}, {12, 12}});
  // The item placed here must be gone afterwards: unlike the point array form given a single
  // point, this form clears its output when the outline encloses nothing.
  M2dManager->Add_TFLineArcList_Point(&out.List, {1, 1}, 3);
  M2dPolygonManager->PolyXXXBuffer_TFLineArcList_TFLineArcList(&outline.List, true, 1, &out.List, true, true, nullptr,
                                                               nullptr);
  EXPECT_EQ(out.List.Count(), 0);
}

// ---- Decompositions ----

TEST(M2dPolygonDecompose, FigureEightGivesOneLoopInEachSet) {
  TFPointListOf eight({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
  TLoopSet A(true), B(true);
  // A count can't be negative, so the start value shows that the method sets it.
  int32_t crossings = -1;
  ASSERT_TRUE(
      M2dPolygonManager->DeCompose_Self_Intersected_Polygon_TFPointList(&eight.List, &A.List, &B.List, crossings));
  EXPECT_EQ(crossings, 1);
  ASSERT_EQ(A.List.Count(), 1);
  ASSERT_EQ(B.List.Count(), 1);
  // The edges (0, 0)-(2, 2) and (2, 0)-(0, 2) cross at (1, 1), which becomes a vertex of both
  // loops. A gets the loop with the start vertex, B the one cut off at the crossing, and each loop
  // repeats its first point at the end.
  EXPECT_EQ(A.PointLoop(0), (TPairs{{0, 0}, {1, 1}, {0, 2}, {0, 0}}));
  EXPECT_EQ(B.PointLoop(0), (TPairs{{1, 1}, {2, 2}, {2, 0}, {1, 1}}));
  EXPECT_EQ(eight.Points(), (TPairs{{0, 0}, {2, 2}, {2, 0}, {0, 2}}));
}

TEST(M2dPolygonDecompose, TwoCrossingsAlternateTheSets) {
  // A ring that crosses itself twice: three loops, the middle one turned the other way.
  TDynFPoints ring = {{0, 0}, {3, 3}, {6, 0}, {6, 3}, {3, 0}, {0, 3}};
  TLoopSet A(true), B(true);
  int32_t crossings = 0;
  ASSERT_TRUE(M2dPolygonManager->DeCompose_Self_Intersected_Polygon_TDynFPoints(ring, &A.List, &B.List, crossings));
  // The crossings lie at (1.5, 1.5) and (4.5, 1.5).
  EXPECT_EQ(crossings, 2);
  EXPECT_EQ(A.List.Count() + B.List.Count(), 3);
  double total = 0;
  for (TLoopSet* set : {&A, &B})
    for (int32_t i = 0; i < set->List.Count(); ++i) {
      TDynFPoints loop;
      M2dManager->Convert_TFPointList_To_TDynFPoints(static_cast<TList*>(set->List[i]), loop);
      EXPECT_FALSE(
          M2dPolygonManager->IsPolygonSelfIntersected(loop, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
      // Area gives an absolute value, so loops turned opposite ways add up instead of cancelling.
      total += Area(loop);
    }
  // The outer triangles have base 3 and height 1.5, so 2.25 each; the middle diamond has two
  // diagonals of 3, so 4.5.
  EXPECT_NEAR(total, 2.25 + 2.25 + 4.5, 1e-12);
}

TEST(M2dPolygonDecompose, SquareIsLeftAlone) {
  TFPointListOf square(kClosedSquare);
  TLoopSet A(true);
  // A list entered by hand belongs to the set from here on and is released by its destructor with
  // the point in it.
  A.List.Add(new TList);
  M2dManager->Add_TFPointList(static_cast<TList*>(A.List[0]), TFPoint{5, 5});
  int32_t crossings = 7;
  // Without a crossing the method returns false, sets the count to 0 and leaves the old loop in A.
  // The line-arc form in the next test treats the same situation as a success and hands back the
  // outline.
  EXPECT_FALSE(
      M2dPolygonManager->DeCompose_Self_Intersected_Polygon_TFPointList(&square.List, &A.List, nullptr, crossings));
  EXPECT_EQ(crossings, 0);
  ASSERT_EQ(A.List.Count(), 1);
  EXPECT_EQ(A.PointLoop(0), (TPairs{{5, 5}}));
}

TEST(M2dPolygonDecomposeItems, OutlineWithoutCrossingIsTheOnlyALoop) {
  TItems outline;
  outline.Points({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
  M2dManager->Add_TFLineArcList_Arc(&outline.List, {0, 0}, {1, -1}, {1, 0}, oCCW);
  TLoopSet A, B;
  int32_t crossings = 5;
  ASSERT_TRUE(M2dPolygonManager->DeComposePolyXXX_TFLineArcList(&outline.List, &A.List, &B.List, crossings));
  EXPECT_EQ(crossings, 0);
  ASSERT_EQ(A.List.Count(), 1);
  EXPECT_EQ(B.List.Count(), 0);
  const auto* loop = static_cast<const TList*>(A.List[0]);
  ASSERT_EQ(loop->Count(), outline.List.Count());
  // The records are compared byte for byte, so fields that an item's type doesn't use must be
  // carried over as well.
  for (int32_t i = 0; i < loop->Count(); ++i)
    EXPECT_EQ(std::memcmp(loop->Get(i), outline.List.Get(i), sizeof(TFLineArc)), 0) << i;
  // With no set to receive a loop the call reports false, even for an outline it has just handled.
  EXPECT_FALSE(M2dPolygonManager->DeComposePolyXXX_TFLineArcList(&outline.List, nullptr, nullptr, crossings));
}

TEST(M2dPolygonDecomposeItems, FigureEightOuterLoopStaysInA) {
  // Points packed three to an item: the crossing edge (2,0)-(0,2) lies between two items.
  TItems outline;
  outline.Points({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
  TLoopSet A, B;
  int32_t crossings = 0;
  ASSERT_TRUE(M2dPolygonManager->DeComposePolyXXX_TFLineArcList(&outline.List, &A.List, &B.List, crossings));
  ASSERT_EQ(A.List.Count(), 1);
  ASSERT_EQ(B.List.Count(), 1);
  // The loop sets and these items each clear their own list when the test ends, so they must not
  // hold the same entries; that is why the loops are copied.
  TItems a, b;
  M2dManager->Copy_TFLineArcList(static_cast<TList*>(A.List[0]), &a.List, true);
  M2dManager->Copy_TFLineArcList(static_cast<TList*>(B.List[0]), &b.List, true);
  // Each half of the figure is a triangle with base 2 and height 1, so its area is 1.
  EXPECT_NEAR(Area(a.Flattened()), 1, 1e-12);
  EXPECT_NEAR(Area(b.Flattened()), 1, 1e-12);
}

}  // namespace
