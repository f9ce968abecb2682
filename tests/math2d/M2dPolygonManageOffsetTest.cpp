/*
 * Checks how a polygon outline is buffered in two steps: a shift call moves each edge sideways,
 * and a join call then links the moved edges into a new outline. The pair is exercised for point
 * arrays, for lists of points and for lists of segment and arc items. A positive distance moves
 * edges out of the ring and a negative one into it, whichever way the ring runs. The join needs
 * the ring together with the edges made from it, because their counts are compared, so each test
 * shifts first. Expected results are worked coordinates, closed-form areas or a Boost buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The area of the exact rounded buffer of a convex ring.
double RoundedBufferArea(double A, double P, double d) { return A + P * d + M_PI * d * d; }
// Distance from p to the outline of the closed ring.
double DistanceToRing(const TFPoint& p, const TDynFPoints& aRing) {
  // Starts above any real distance, so a ring with fewer than two points returns 1e300. Only
  // neighbouring entries are measured, so the caller must pass a ring whose first point is
  // repeated at the end, or the closing edge is missed.
  double best = 1e300;
  for (size_t i = 0; i + 1 < aRing.size(); ++i) {
    TFPoint touch{};
    best = std::min(best, std::sqrt(M2dManager->DistanceSquare_L2P0(aRing[i], aRing[i + 1], p, touch, nullptr)));
  }
  return best;
}

// Collects the end points in item order, which lets a test compare geometry and sequence at once.
// An arc gives just its start and end, so a changed centre or direction does not show here.
std::vector<std::pair<double, double>> ItemPoints(const TList& aItems) {
  std::vector<std::pair<double, double>> v;
  for (int32_t i = 0; i < aItems.Count(); ++i) {
    const auto* item = static_cast<const TFLineArc*>(aItems.Get(i));
    if (item->laType == laArc) {
      v.emplace_back(item->laArcSXY.X, item->laArcSXY.Y);
      v.emplace_back(item->laArcEXY.X, item->laArcEXY.Y);
    } else {
      for (int k = 0; k < item->laPtNum; ++k) v.emplace_back(item->laPoints[k].X, item->laPoints[k].Y);
    }
  }
  return v;
}

// A rectangle (0,0)-(w,h) with corners rounded by r, counter-clockwise, as segments and arcs.
void RoundedRect(TItems& aItems, double w, double h, double r) {
  // Each item starts where the one before it ends, and the last arc returns to (r, 0), so the
  // outline is closed. Segments hold the even places and arcs the odd ones, and later tests pick
  // items by that position.
  aItems.Segment({r, 0}, {w - r, 0});
  aItems.Arc({w - r, 0}, {w, r}, {w - r, r}, oCCW);
  aItems.Segment({w, r}, {w, h - r});
  aItems.Arc({w, h - r}, {w - r, h}, {w - r, h - r}, oCCW);
  aItems.Segment({w - r, h}, {r, h});
  aItems.Arc({r, h}, {0, h - r}, {r, h - r}, oCCW);
  aItems.Segment({0, h - r}, {0, r});
  aItems.Arc({0, r}, {r, 0}, {r, r}, oCCW);
}

// ---- Shift of a point array ----

TEST(M2dPolygonShift, ClosedSquareGivesFiveLinesOneOutside) {
  TDynFPoints square = kClosedSquare;
  TDynFLines lines;
  // Starts as the opposite of the expected answer, so the check below shows that the call really
  // wrote it.
  TRotateOrient orient = oCW;
  ASSERT_TRUE(M2dPolygonManager->GetPolygonShiftOutlines_TDynFPoints(square, 1, lines, orient));
  EXPECT_EQ(orient, oCCW);
  ASSERT_EQ(lines.size(), 5u);
  // The bottom edge (0,0)-(10,0) moved out by 1 becomes (0,-1)-(10,-1). There are four moved edges
  // but five lines: the fifth repeats the first, which is why the loop takes its expected row by i
  // % 4.
  const double expected[4][4] = {{0, -1, 10, -1}, {11, 0, 11, 10}, {10, 11, 0, 11}, {-1, 10, -1, 0}};
  for (int i = 0; i < 5; ++i) {
    const auto& e = expected[i % 4];
    EXPECT_NEAR(lines[i].x1, e[0], 1e-12) << i;
    EXPECT_NEAR(lines[i].y1, e[1], 1e-12) << i;
    EXPECT_NEAR(lines[i].x2, e[2], 1e-12) << i;
    EXPECT_NEAR(lines[i].y2, e[3], 1e-12) << i;
  }
  EXPECT_EQ(Pairs(square), Pairs(kClosedSquare));
}

TEST(M2dPolygonShift, OpenArrayIsClosedForTheShiftOnly) {
  TDynFPoints open = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};  // clockwise
  // The call closes the ring for its own work, so this copy shows whether the added point leaked
  // into the caller's array.
  const TDynFPoints given = open;
  TDynFLines lines;
  TRotateOrient orient = oCCW;
  ASSERT_TRUE(M2dPolygonManager->GetPolygonShiftOutlines_TDynFPoints(open, 1, lines, orient));
  EXPECT_EQ(orient, oCW);
  EXPECT_EQ(Pairs(open), Pairs(given));
  // Four open points give the same five lines as the five points of a closed square.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NEAR(lines[0].x1, -1, 1e-12);  // outward for a clockwise ring too
  TDynFPoints two = {{0, 0}, {1, 1}};
  // Two points enclose nothing. The refusal also empties the five lines left from the call before.
  EXPECT_FALSE(M2dPolygonManager->GetPolygonShiftOutlines_TDynFPoints(two, 1, lines, orient));
  EXPECT_TRUE(lines.empty());
}

// ---- Join to a point polygon ----

TEST(M2dPolygonJoin, OutwardSquareIsRoundedAboutTheCorners) {
  TDynFPoints square = kClosedSquare;
  TDynFLines lines;
  TRotateOrient orient;
  ASSERT_TRUE(M2dPolygonManager->GetPolygonShiftOutlines_TDynFPoints(square, 1, lines, orient));
  TDynFPoints rounded;
  ASSERT_TRUE(M2dPolygonManager->OutlinesToPolyXXX(square, true, lines, rounded, true));
  // Four moved edges have eight ends, so more than eight points means the corners were filled with
  // flattened arcs.
  EXPECT_GT(rounded.size(), 8u);
  // Points on the straight sides and points on the corner arcs all lie exactly 1 from the square,
  // since flattening puts its points on the arc itself.
  for (const TFPoint& p : rounded) EXPECT_NEAR(DistanceToRing(p, square), 1, 1e-9) << p.X << "," << p.Y;
  // One end of each moved edge must survive, showing that the straight sides run their full length
  // up to the arcs.
  for (const TFPoint& side : {TFPoint{10, -1}, TFPoint{11, 10}, TFPoint{0, 11}, TFPoint{-1, 0}})
    EXPECT_TRUE(std::any_of(rounded.begin(), rounded.end(),
                            [&](const TFPoint& p) { return M2dQueryer->IsEqual_TFPoint(p, side); }));
  // The exact area is 100 + 40 + pi, about 143.14. Chords lie inside the arcs they replace, so the
  // result may fall short by the chord loss but may not exceed it.
  EXPECT_NEAR(Area(rounded), RoundedBufferArea(100, 40, 1), ChordLoss(1));
  EXPECT_LE(Area(rounded), RoundedBufferArea(100, 40, 1));
}

TEST(M2dPolygonJoin, InwardSquareHasSharpCorners) {
  TDynFPoints square = kClosedSquare;
  TDynFLines lines;
  TRotateOrient orient;
  ASSERT_TRUE(M2dPolygonManager->GetPolygonShiftOutlines_TDynFPoints(square, -1, lines, orient));
  TDynFPoints inner;
  ASSERT_TRUE(M2dPolygonManager->OutlinesToPolyXXX(square, false, lines, inner, true));
  // Moved inward, neighbouring edges cross, and the crossing becomes the corner. The first point
  // (9,1) comes from the first and second edges, so the result starts there, and it is left open
  // with four points.
  EXPECT_EQ(Pairs(inner), (TPairs{{9, 1}, {9, 9}, {1, 9}, {1, 1}}));
}

TEST(M2dPolygonJoin, LengthsMustMatch) {
  TDynFPoints square = kClosedSquare;
  TDynFLines lines;
  TRotateOrient orient;
  ASSERT_TRUE(M2dPolygonManager->GetPolygonShiftOutlines_TDynFPoints(square, 1, lines, orient));
  // Four points against the five lines made from the closed ring.
  const TDynFPoints openSquare(kClosedSquare.begin(), kClosedSquare.end() - 1);
  // Filled beforehand to show that a refused join leaves the earlier result as it was.
  TDynFPoints out = {{5, 5}};
  EXPECT_FALSE(M2dPolygonManager->OutlinesToPolyXXX(openSquare, true, lines, out, true));
  EXPECT_EQ(Pairs(out), (TPairs{{5, 5}}));
}

// A clockwise ring buffers to the same outline as its counter-clockwise copy, run the other way.
TEST(M2dPolygonJoin, ClockwiseRingGivesTheSameBuffer) {
  const TDynFPoints ccw = {{0, 0}, {8, 0}, {8, 3}, {3, 3}, {3, 7}, {0, 7}, {0, 0}};
  // A closed ring read backwards is still closed, so both copies have seven points and the same
  // edges.
  TDynFPoints cw(ccw.rbegin(), ccw.rend());
  // The arms of the L are 3 wide, so moving in by 0.5 from both sides still leaves them 2 wide and
  // no edge vanishes.
  for (double d : {1.0, -0.5}) {
    TDynFPoints a = ccw, b = cw, outA, outB;
    TDynFLines la, lb;
    TRotateOrient oa, ob;
    ASSERT_TRUE(M2dPolygonManager->GetPolygonShiftOutlines_TDynFPoints(a, d, la, oa));
    ASSERT_TRUE(M2dPolygonManager->GetPolygonShiftOutlines_TDynFPoints(b, d, lb, ob));
    ASSERT_TRUE(M2dPolygonManager->OutlinesToPolyXXX(a, d > 0, la, outA, true));
    ASSERT_TRUE(M2dPolygonManager->OutlinesToPolyXXX(b, d > 0, lb, outB, true));
    double areaB = 0;
    // The joined outline keeps the direction of the ring it came from.
    EXPECT_EQ(M2dPolygonManager->GetPolygonOrientation_TDynFPoints(outB, areaB), oCW);
    EXPECT_NEAR(Area(outA), Area(outB), 1e-9) << d;
    // The arcs are flattened from their own starts, so points differ: each lies on the other outline.
    outA.push_back(outA.front());
    for (const TFPoint& p : outB) EXPECT_LE(DistanceToRing(p, outA), ArcChordHeightTol) << d;
  }
}

// An L-shaped ring has a concave corner, cut at the crossing of its moved edges; the area agrees with
// Boost.Geometry's round buffer.
TEST(M2dPolygonJoin, ConcaveRingMatchesBoostRoundBuffer) {
  const TDynFPoints L = {{0, 0}, {8, 0}, {8, 3}, {3, 3}, {3, 7}, {0, 7}, {0, 0}};
  // At the concave corner (3,3) the two moved edges cross at (3+d, 3+d), for instance (4,4) for d
  // = 1, so no arc belongs there. The other five corners are convex and rounded.
  for (double d : {0.5, 1.0, 1.4}) {
    TDynFPoints ring = L, out;
    TDynFLines lines;
    TRotateOrient orient;
    ASSERT_TRUE(M2dPolygonManager->GetPolygonShiftOutlines_TDynFPoints(ring, d, lines, orient));
    ASSERT_TRUE(M2dPolygonManager->OutlinesToPolyXXX(ring, true, lines, out, true));
    EXPECT_NEAR(Area(out), BoostBufferArea(L, d, true), 4 * ChordLoss(d)) << d;
  }
}

// ---- Shift of a point list and join to items ----

TEST(M2dPolygonJoinItems, MitredSquareOutwardAndInward) {
  struct TCase {
    double d;
    std::vector<std::pair<double, double>> points;
  };
  // Without rounding, neighbouring lines are extended to their crossing: y = -1 and x = 11 meet at
  // (11,-1). Moving outward, the last line ends at (-1,0), and the closing joint then adds
  // (-1,-1).
  const TCase cases[] = {
      {1, {{11, -1}, {11, 11}, {-1, 11}, {-1, 0}, {-1, -1}}},
      // The closing joint cuts the last line short, so its end is not visited.
      {-1, {{9, 1}, {9, 9}, {1, 9}, {1, 1}}},
  };
  for (const TCase& c : cases) {
    TFPointListOf square(kClosedSquare);
    TList lines;
    TItems out;
    TRotateOrient orient;
    ASSERT_TRUE(M2dPolygonManager->GetPolygonShiftOutlines_TFPointList(&square.List, true, c.d, &lines, orient));
    // This form gives one line per edge, four for the closed square, whereas the point array form
    // repeats the first line as a fifth.
    EXPECT_EQ(lines.Count(), 4);
    ASSERT_TRUE(
        M2dPolygonManager->OutlinesToArcLines_TFPointList(&square.List, c.d > 0, &lines, &out.List, true, false));
    // The list holds plain pointers and the test owns the lines, so they are released here, after
    // the join has finished reading them.
    M2dManager->Clear_TFLinesList(&lines, true);
    EXPECT_EQ(ItemPoints(out.List), c.points) << c.d;
    // The closing point is still in the caller's list.
    EXPECT_EQ(square.List.Count(), 5);
  }
}

TEST(M2dPolygonJoinItems, RoundedSquareHasQuarterArcs) {
  // Given open this time; the count checked further down shows that no closing point stays behind
  // in the list.
  TFPointListOf square({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  TList lines;
  TItems out;
  TRotateOrient orient;
  ASSERT_TRUE(M2dPolygonManager->GetPolygonShiftOutlines_TFPointList(&square.List, true, 1, &lines, orient));
  ASSERT_TRUE(M2dPolygonManager->OutlinesToArcLines_TFPointList(&square.List, true, &lines, &out.List, true, true));
  M2dManager->Clear_TFLinesList(&lines, true);
  EXPECT_EQ(square.List.Count(), 4);
  int arcs = 0;
  for (int32_t i = 0; i < out.List.Count(); ++i) {
    const auto* item = static_cast<const TFLineArc*>(out.List.Get(i));
    if (item->laType != laArc) continue;
    ++arcs;
    // Each corner arc turns the same way as the ring and is centred on a corner of the square, so
    // both of its ends lie at the shift distance of 1.
    EXPECT_EQ(item->laArcOrient, oCCW);
    EXPECT_NEAR(M2dQueryer->Distance(item->laArcSXY, item->laArcCXY), 1, 1e-12);
    EXPECT_NEAR(M2dQueryer->Distance(item->laArcEXY, item->laArcCXY), 1, 1e-12);
  }
  EXPECT_EQ(arcs, 4);
  EXPECT_NEAR(Area(out.Flattened()), RoundedBufferArea(100, 40, 1), ChordLoss(1));
}

TEST(M2dPolygonJoinItems, MissingOrShortInputsAnswerFalse) {
  TFPointListOf two({{0, 0}, {1, 0}});
  TList lines;
  TRotateOrient orient;
  // Three refusals in turn: no list to write to, no list to read from, and a single point, which
  // has no edge.
  EXPECT_FALSE(M2dPolygonManager->GetPolygonShiftOutlines_TFPointList(&two.List, true, 1, nullptr, orient));
  EXPECT_FALSE(M2dPolygonManager->GetPolygonShiftOutlines_TFPointList(nullptr, true, 1, &lines, orient));
  TFPointListOf one({{0, 0}});
  EXPECT_FALSE(M2dPolygonManager->GetPolygonShiftOutlines_TFPointList(&one.List, true, 1, &lines, orient));
  TItems out;
  // An earlier result. Unlike the point array join, which keeps what it was given, this join
  // empties its output when it refuses.
  out.Segment({0, 0}, {1, 1});
  EXPECT_FALSE(M2dPolygonManager->OutlinesToArcLines_TFPointList(&two.List, true, &lines, &out.List, true, true));
  EXPECT_EQ(out.List.Count(), 0);
}

// ---- Shift of outline items ----

TEST(M2dPolygonShiftItems, TinyShiftAnswersFalseAndKeepsTheInput) {
  TItems outline;
  RoundedRect(outline, 10, 6, 1);
  // Taken before the call, because a shift that goes ahead may rewrite the outline it is given.
  const auto before = ItemPoints(outline.List);
  TItems moved;
  TRotateOrient orient;
  EXPECT_FALSE(
      M2dPolygonManager->GetPolygonShiftOutlines_TFLinearcList(&outline.List, true, 1e-9, &moved.List, orient));
  EXPECT_EQ(ItemPoints(outline.List), before);
  EXPECT_EQ(moved.List.Count(), 0);
}

TEST(M2dPolygonShiftItems, ArcsGrowOutwardAndShrinkInward) {
  // A convex arc keeps its centre and changes its radius by d, so radius 1 becomes 1.5 or 0.5.
  for (double d : {0.5, -0.5}) {
    TItems outline, moved;
    RoundedRect(outline, 10, 6, 1);
    TRotateOrient orient;
    ASSERT_TRUE(M2dPolygonManager->GetPolygonShiftOutlines_TFLinearcList(&outline.List, true, d, &moved.List, orient));
    EXPECT_EQ(orient, oCCW);
    ASSERT_EQ(moved.List.Count(), 8);
    ASSERT_EQ(outline.List.Count(), 8);  // normalised: four segments, four arcs, already closed
    // Moved items keep the order of the outline, so item 1 is the first corner arc and item 0 the
    // bottom segment.
    const auto* arc = static_cast<const TFLineArc*>(moved.List.Get(1));
    ASSERT_EQ(arc->laType, laArc);
    EXPECT_NEAR(M2dQueryer->Distance(arc->laArcSXY, arc->laArcCXY), 1 + d, 1e-12);
    const auto* seg = static_cast<const TFLineArc*>(moved.List.Get(0));
    // The bottom side lies on y = 0 with the inside above it, so moving out by 0.5 puts it at -0.5
    // and moving in puts it at 0.5.
    EXPECT_NEAR(seg->laPoints[0].Y, -d, 1e-12);
  }
}

// A notch rounded by a concave arc of radius 1 (turning against the ring).
void NotchedOutline(TItems& aItems) {
  aItems.Segment({0, 0}, {10, 0});
  aItems.Segment({10, 0}, {10, 10});
  aItems.Segment({10, 10}, {6, 10});
  // Running clockwise from (6,10) to (4,10), the arc dips through (5,9) into the shape, against
  // the counter-clockwise ring.
  aItems.Arc({6, 10}, {4, 10}, {5, 10}, oCW);
  aItems.Segment({4, 10}, {0, 10});
  aItems.Segment({0, 10}, {0, 0});
}

TEST(M2dPolygonShiftItems, ConcaveArcIsDroppedOnlyWhenSwallowed) {
  struct TCase {
    double d;
    int arcs;
  };
  // An outward shift eats into a notch, so its radius is 1 - d. For d = 1 it reaches 0 and the arc
  // is dropped, for 0.5 it is 0.5, and for -3 it grows to 4.
  for (const TCase& c : {TCase{1, 0}, TCase{0.5, 1}, TCase{-3, 1}}) {
    TItems outline, moved;
    NotchedOutline(outline);
    TRotateOrient orient;
    ASSERT_TRUE(
        M2dPolygonManager->GetPolygonShiftOutlines_TFLinearcList(&outline.List, true, c.d, &moved.List, orient));
    int arcs = 0;
    for (int32_t i = 0; i < moved.List.Count(); ++i) {
      const auto* item = static_cast<const TFLineArc*>(moved.List.Get(i));
      if (item->laType != laArc) continue;
      ++arcs;
      EXPECT_NEAR(M2dQueryer->Distance(item->laArcSXY, item->laArcCXY), 1 - c.d, 1e-12);
    }
    EXPECT_EQ(arcs, c.arcs) << c.d;
  }
}

TEST(M2dPolygonShiftItems, OpenOutlineGetsItsClosingSegment) {
  TItems outline, moved;
  // Point items are joined by straight edges; the four that remain do not return to the start, so
  // the ring has to be closed by the call.
  M2dManager->Add_TFLineArcList_Point(&outline.List, {0, 0}, 3);
  M2dManager->Add_TFLineArcList_Point(&outline.List, {4, 0}, 3);
  M2dManager->Add_TFLineArcList_Point(&outline.List, {4, 0.000001}, 3);  // within 0.00001: skipped
  M2dManager->Add_TFLineArcList_Point(&outline.List, {4, 4}, 3);
  M2dManager->Add_TFLineArcList_Point(&outline.List, {0, 4}, 3);
  TRotateOrient orient;
  ASSERT_TRUE(M2dPolygonManager->GetPolygonShiftOutlines_TFLinearcList(&outline.List, true, 1, &moved.List, orient));
  EXPECT_EQ(moved.List.Count(), 4);
  EXPECT_EQ(outline.List.Count(), 4);
  // The caller's list is rewritten in place: the points have become four segments, the near
  // duplicate is gone, and (0,4)-(0,0) has been added. A later join must be given this rewritten
  // list for the counts to agree.
  EXPECT_EQ(ItemPoints(outline.List),
            (std::vector<std::pair<double, double>>{{0, 0}, {4, 0}, {4, 0}, {4, 4}, {4, 4}, {0, 4}, {0, 4}, {0, 0}}));
}

// ---- Join of outline items ----

TEST(M2dPolygonJoinItems, RoundedRectangleBuffersToExactArea) {
  struct TCase {
    double d;
    bool rounded;
  };
  // Sides and arcs meet smoothly here, so there is no corner to round or mitre and both settings
  // must give the same area.
  for (const TCase& c : {TCase{1, true}, TCase{1, false}, TCase{-0.5, true}, TCase{-0.5, false}}) {
    TItems outline, moved, joined;
    RoundedRect(outline, 10, 6, 1);
    TRotateOrient orient;
    ASSERT_TRUE(
        M2dPolygonManager->GetPolygonShiftOutlines_TFLinearcList(&outline.List, true, c.d, &moved.List, orient));
    ASSERT_TRUE(M2dPolygonManager->OutlinesToArcLines_TFLineArcList(&outline.List, c.d > 0, &moved.List, &joined.List,
                                                                    true, c.rounded));
    // The rounded rectangle's own area and perimeter: its buffer is again a rounded rectangle.
    const double A = 60 - (4 - M_PI), P = 32 - 8 + 2 * M_PI;
    // Holds inward too while the corner radius stays above zero. For d = -0.5 the result is a 9 by
    // 5 rectangle with radius 0.5, and both ways of reckoning give about 44.785.
    const double exact = A + P * c.d + M_PI * c.d * c.d;
    EXPECT_NEAR(Area(joined.Flattened()), exact, ChordLoss(1 + std::fabs(c.d))) << c.d << " " << c.rounded;
  }
}

// Half a disc of radius 5 buffered inward by 2: the moved base cuts the shrunk arc, which then runs
// between the two cuts only.
TEST(M2dPolygonJoinItems, ArcCutByItsNeighboursRunsBetweenTheCuts) {
  for (bool rounded : {true, false}) {
    TItems outline, moved, joined;
    // Moved by 2, the base lies on y = 2 and the arc has radius 3 about the same centre. The arc's
    // ends at (3,0) and (-3,0) fall below the base, so it has to be trimmed at both sides, to x =
    // sqrt(5) and x = -sqrt(5).
    outline.Segment({-5, 0}, {5, 0});
    outline.Arc({5, 0}, {-5, 0}, {0, 0}, oCCW);
    TRotateOrient orient;
    ASSERT_TRUE(M2dPolygonManager->GetPolygonShiftOutlines_TFLinearcList(&outline.List, true, -2, &moved.List, orient));
    ASSERT_TRUE(M2dPolygonManager->OutlinesToArcLines_TFLineArcList(&outline.List, false, &moved.List, &joined.List,
                                                                    true, rounded));
    // A circular segment: the sector of radius 3 with half angle acos(2/3), less the triangle
    // under it of height 2 and half base sqrt(5). That is about 3.0975.
    const double exact = 9 * std::acos(2.0 / 3) - 2 * std::sqrt(5.0);
    EXPECT_NEAR(Area(joined.Flattened()), exact, ChordLoss(3)) << rounded;
  }
}

TEST(M2dPolygonJoinItems, ItemCountsMustMatch) {
  TItems outline, moved, joined;
  RoundedRect(outline, 10, 6, 1);
  TRotateOrient orient;
  ASSERT_TRUE(M2dPolygonManager->GetPolygonShiftOutlines_TFLinearcList(&outline.List, true, 1, &moved.List, orient));
  // One extra item makes nine moved items against the eight of the outline, so they can no longer
  // be paired.
  M2dManager->Add_TFLineArcList_Point(&moved.List, {0, 0}, 1);
  EXPECT_FALSE(
      M2dPolygonManager->OutlinesToArcLines_TFLineArcList(&outline.List, true, &moved.List, &joined.List, true, true));
  EXPECT_EQ(joined.List.Count(), 0);
}

}  // namespace
