/*
 * Checks cutting rings into convex pieces or triangles and removing a tail from a shape, for point
 * arrays, point lists and linked chains. The ranking of cuts and the gap between pieces are
 * settings of one shared service object, so each splitting test first creates a guard that sets
 * known values and later puts the old ones back. Small shapes are compared with exact pieces,
 * including their order. Random rings are checked by properties instead: the pieces must run
 * counter-clockwise, add up to the ring's area and cover the same region when united by Boost.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "math2d/M2dBoostRef.h"
#include "math2d/M2dChainFixture.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dPolygonRingFixture.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"
#include "platform/List.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false, false>;  // counter-clockwise, open
using BMultiPolygon = bg::model::multi_polygon<BPolygon>;

using M2dPolygonRingFixture::PairsOf;
using M2dPolygonRingFixture::RandomStar;
using M2dPolygonRingFixture::TPairs;

// Keeps the order of the pieces and of the points in each, so a comparison also fails when a piece
// starts at another corner.
std::vector<TPairs> PairsOf(const TDynDynFPoints& aPieces) {
  std::vector<TPairs> v;
  for (const TDynFPoints& p : aPieces) v.push_back(PairsOf(p));
  return v;
}

// The Boost type expects counter-clockwise rings. Without the correction a clockwise ring would
// count as negative area and spoil the unions.
BPolygon ToPolygon(const TDynFPoints& aPts) {
  BPolygon p;
  for (const TFPoint& q : aPts) p.outer().push_back(BPoint(q.X, q.Y));
  bg::correct(p);
  return p;
}

// Shoelace sum, positive for counter-clockwise rings. The index wraps round, so an open ring is
// closed here, and a repeated closing point adds zero. For (0,0), (2,0), (0,2) the sum is 4 and
// the area 2.
double SignedArea(const TDynFPoints& aPts) {
  double s = 0;
  for (size_t i = 0; i < aPts.size(); ++i) {
    const TFPoint &a = aPts[i], &b = aPts[(i + 1) % aPts.size()];
    s += a.X * b.Y - a.Y * b.X;
  }
  return s / 2;
}

// The split settings of the service, restored after the test.
struct TSplitSettings {
  // Member initialisers run before the constructor body, so the current settings are saved before
  // the body replaces them.
  TConcaveSortType Sort = M2dPolygonManager->ConcaveSortType;
  bool Gap = M2dPolygonManager->EnableSpligGap;
  TSplitSettings() {
    // The exact pieces expected below depend on this ranking and on having no gap. A test that
    // needs other values must set them after creating this object.
    M2dPolygonManager->ConcaveSortType = cstDistToCnvPt;
    M2dPolygonManager->EnableSpligGap = false;
  }
  // Runs also when a failed ASSERT leaves the test early, so changed settings do not reach the
  // next test.
  ~TSplitSettings() {
    M2dPolygonManager->ConcaveSortType = Sort;
    M2dPolygonManager->EnableSpligGap = Gap;
  }
};

// Counter-clockwise with area 3. Its one concave corner is (1,1), where the cuts start.
const TDynFPoints kLHexagon{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
// The edges (0,0)-(2,2) and (2,0)-(0,2) cross at (1,1). The two halves turn opposite ways, so the
// signed area is 0.
const TDynFPoints kBowTie{{0, 0}, {2, 2}, {2, 0}, {0, 2}};

// ---- The worked examples ----

TEST(M2dPolygonSplit, LHexagonGivesThreePiecesInOrder) {
  TSplitSettings settings;
  // The leading point lies outside the range 1 to 6, whose ends are both included, and must not
  // turn up in a piece.
  TDynFPoints buf{{9, 9}};
  buf.insert(buf.end(), kLHexagon.begin(), kLHexagon.end());
  TDynDynFPoints pieces{{{5, 5}}};
  ASSERT_TRUE(M2dPolygonManager->PolygonToConvexPolygons(TOpenArray<TFPoint>(buf), 1, 6, pieces));
  // The cut from (1,1) to (0,2) takes off the last triangle, and a second cut from (1,1) to (0,0)
  // parts the rest. The areas 1, 1.5 and 0.5 add up to 3.
  EXPECT_EQ(
      PairsOf(pieces),
      (std::vector<TPairs>{{{1, 1}, {0, 2}, {0, 0}}, {{0, 0}, {2, 0}, {2, 1}, {1, 1}}, {{1, 1}, {1, 2}, {0, 2}}}));
}

TEST(M2dPolygonSplit, ConvexPolygonIsOnePieceCounterClockwiseAndOpen) {
  TSplitSettings settings;
  // Clockwise and closed as given.
  TFPointListOf ring({{0, 0}, {0, 2}, {3, 3}, {2, 0}, {0, 0}});
  // Copies the pointers, not the points, so that a record the call takes out of the list can still
  // be found and released.
  const TList given = ring.List;
  TList pieces;
  EXPECT_TRUE(M2dPolygonManager->Split_PFPointList0(&ring.List, &pieces, 0, false, 180, 0.05, true, nullptr));
  // The closing item left the caller's list unreleased: it is still the caller's record.
  for (int32_t i = 0; i < given.Count(); ++i)
    if (ring.List.IndexOf(given.Get(i)) < 0) delete static_cast<TFPoint*>(given.Get(i));
  ASSERT_EQ(pieces.Count(), 1);
  const auto* piece = static_cast<TList*>(pieces.Get(0));
  TDynFPoints got;
  for (int32_t i = 0; i < piece->Count(); ++i) got.push_back(*static_cast<TFPoint*>(piece->Get(i)));
  EXPECT_EQ(PairsOf(got), (TPairs{{0, 0}, {2, 0}, {3, 3}, {0, 2}}));
  // The engine made the caller's list counter-clockwise and took its closing item away.
  EXPECT_EQ(ring.List.Count(), 4);
  // The pieces belong to the caller, and this releases the inner lists with their points.
  M2dManager->Clear_TFPointListList(&pieces, true);
}

TEST(M2dPolygonSplit, BowTieSplitsAtItsCrossing) {
  TSplitSettings settings;
  TDynFPoints bowTie = kBowTie;
  TDynDynFPoints pieces;
  // The third argument turns on the crossing mode, which cuts where edges cross and not at concave
  // corners. Each half comes back as a triangle that ends in the crossing (1,1).
  ASSERT_TRUE(M2dPolygonManager->Split_TDynFPoints1(bowTie, pieces, true, 180, 0, true, nullptr));
  EXPECT_EQ(PairsOf(pieces), (std::vector<TPairs>{{{0, 2}, {0, 0}, {1, 1}}, {{2, 0}, {2, 2}, {1, 1}}}));
  EXPECT_EQ(PairsOf(bowTie), PairsOf(kBowTie));
}

TEST(M2dPolygonSplit, BowTieWithAreaRatioComesBackWhole) {
  TSplitSettings settings;
  TDynFPoints bowTie = kBowTie;
  TDynDynFPoints pieces;
  EXPECT_TRUE(M2dPolygonManager->Split_TDynFPoints1(bowTie, pieces, true, 180, 0.05, true, nullptr));
  EXPECT_EQ(PairsOf(pieces), (std::vector<TPairs>{PairsOf(kBowTie)}));
  TFPointListOf lst(kBowTie);
  TList raw;
  // The list form answers false for the ring it could not split, while the array form above
  // answers true. Even so it delivers the whole ring as one piece, so false does not mean an empty
  // list, and the caller still has to release it.
  EXPECT_FALSE(M2dPolygonManager->Split_PFPointList0(&lst.List, &raw, 0, true, 180, 0.05, true, nullptr));
  EXPECT_EQ(raw.Count(), 1);
  M2dManager->Clear_TFPointListList(&raw, true);
}

// ---- Rings kept whole ----

struct TWholeCase {
  const char* Name;
  TDynFPoints Ring;
  bool CheckSelf;
  // The area ratio, which limits the cuts that are accepted. At 1 or more the ring is not cut at
  // all.
  double Ratio;
};

class M2dPolygonSplitWhole : public testing::TestWithParam<TWholeCase> {};

TEST_P(M2dPolygonSplitWhole, KeepsTheRingAsOnePiece) {
  TSplitSettings settings;
  const TWholeCase& c = GetParam();
  TDynFPoints ring = c.Ring;
  // Two unrelated entries, so a call that merely appended or overwrote the first would be noticed.
  TDynDynFPoints pieces{{{7, 7}}, {{8, 8}}};
  EXPECT_TRUE(M2dPolygonManager->Split_TDynFPoints1(ring, pieces, c.CheckSelf, 180, c.Ratio, false, nullptr));
  // Entries held before are replaced even without clearing.
  EXPECT_EQ(PairsOf(pieces), (std::vector<TPairs>{PairsOf(c.Ring)}));
}

// The names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Rings, M2dPolygonSplitWhole,
                         testing::Values(TWholeCase{"SimpleConcaveInCrossingMode", kLHexagon, true, 0},
                                         TWholeCase{"AreaRatioOne", kLHexagon, false, 1},
                                         TWholeCase{"AreaRatioAboveOne", kLHexagon, false, 2.5},
                                         // Every chord leaves a piece of at most half the area: none qualifies.
                                         TWholeCase{"NoChordQualifies", kLHexagon, false, 0.5}),
                         [](const auto& i) { return std::string(i.param.Name); });

TEST(M2dPolygonSplit, ShortInputsAnswerFalse) {
  TSplitSettings settings;
  TDynFPoints two{{0, 0}, {1, 1}};
  TDynDynFPoints kept{{{3, 3}}};
  // A refusal here leaves the earlier result in place although clearing was asked for, whereas the
  // range form below empties its output.
  EXPECT_FALSE(M2dPolygonManager->Split_TDynFPoints1(two, kept, false, 180, 0, true, nullptr));
  EXPECT_EQ(kept.size(), 1u);

  TDynFPoints buf = kLHexagon;
  TDynDynFPoints pieces{{{3, 3}}};
  // Indexes 2 to 3 select two points only.
  EXPECT_FALSE(M2dPolygonManager->PolygonToConvexPolygons(TOpenArray<TFPoint>(buf), 2, 3, pieces));
  EXPECT_TRUE(pieces.empty());
  // Three points, but the first two coincide, so just two distinct corners remain.
  TDynFPoints dup{{0, 0}, {0, 0}, {1, 0}};
  EXPECT_FALSE(M2dPolygonManager->PolygonToConvexPolygons(TOpenArray<TFPoint>(dup), 0, 2, pieces));
  EXPECT_TRUE(pieces.empty());
  // The six points have indexes 0 to 5. A range past the end is an error of the caller and throws,
  // unlike a ring that is too short.
  EXPECT_THROW(M2dPolygonManager->PolygonToConvexPolygons(TOpenArray<TFPoint>(buf), 0, 6, pieces), ERangeError);

  TChain one({{0, 0}});
  TList lst;
  // Stands for an earlier result: a chain that is too short leaves it in the list, so the test
  // releases it afterwards.
  lst.Add(new TList);
  EXPECT_FALSE(M2dPolygonManager->Split_Polygons_TVectPoint(one.Head, one.Tail, &lst, 180));
  EXPECT_EQ(lst.Count(), 1);
  M2dManager->Clear_TFPointListList(&lst, true);

  TFPointListOf pair({{0, 0}, {1, 1}});
  TList out;
  EXPECT_FALSE(M2dPolygonManager->Split_PFPointList0(&pair.List, &out, 0, false, 180, 0, true, nullptr));
  EXPECT_FALSE(M2dPolygonManager->Split_PFPointList0(&pair.List, nullptr, 0, false, 180, 0, true, nullptr));
}

// ---- Triangles ----

TEST(M2dPolygonTriangles, ShortCrossingAndFlatRingsGiveNone) {
  TDynFPoints buf{{0, 0}, {2, 0}, {0, 2}, {5, 5}};
  TDynDynFPoints tris{{{1, 1}}};
  // A ring of three points is refused even though it is already a triangle, so a caller has to
  // deal with that case itself. The earlier entry is removed all the same.
  EXPECT_FALSE(M2dPolygonManager->PolygonToTriangles(TOpenArray<TFPoint>(buf), 0, 2, tris));  // 3 points
  EXPECT_TRUE(tris.empty());
  TDynFPoints bowTie = kBowTie;
  EXPECT_FALSE(M2dPolygonManager->PolygonToTriangles(TOpenArray<TFPoint>(bowTie), 0, 3, tris));
  // The corner (2,-1) reaches below the bottom side, so the two edges that meet there cross y = 0
  // at x = 2.4 and x = 1.6.
  TDynFPoints crossing{{0, 0}, {4, 0}, {4, 4}, {2, -1}, {0, 4}};
  EXPECT_FALSE(M2dPolygonManager->PolygonToTriangles(TOpenArray<TFPoint>(crossing), 0, 4, tris));
  // All the points lie on one line, so no triangle has any area.
  TDynFPoints flat{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  EXPECT_FALSE(M2dPolygonManager->PolygonToTriangles(TOpenArray<TFPoint>(flat), 0, 3, tris));
  EXPECT_TRUE(tris.empty());
  EXPECT_THROW(M2dPolygonManager->PolygonToTriangles(TOpenArray<TFPoint>(flat), 1, 4, tris), ERangeError);
}

// Against Boost: the triangles are counter-clockwise, n - 2 of them (less one per straight corner),
// and tile the ring exactly.
TEST(M2dPolygonTriangles, TileRandomRings) {
  // A fixed seed makes the rings the same on each run, so the k printed with a failure leads back
  // to its ring.
  std::mt19937 rng(23);
  for (int k = 0; k < 60; ++k) {
    TDynFPoints ring = RandomStar(rng, 4 + k % 16, k % 2 == 1);
    // Every third ring repeats its first point, which is not a corner and is taken off again in n.
    // For k = 3 there are seven corners and eight points, and at most five triangles.
    if (k % 3 == 0) ring.push_back(ring.front());  // closed
    TDynFPoints buf{{7, 7}};
    buf.insert(buf.end(), ring.begin(), ring.end());
    // The whole buffer is compared afterwards, including the point ahead of the range.
    const TDynFPoints before = buf;
    TDynDynFPoints tris;
    ASSERT_TRUE(M2dPolygonManager->PolygonToTriangles(TOpenArray<TFPoint>(buf), 1, int32_t(buf.size()) - 1, tris));
    EXPECT_EQ(PairsOf(buf), PairsOf(before));
    const size_t n = ring.size() - (k % 3 == 0 ? 1 : 0);
    // An upper bound and not an exact count, because a straight corner yields no triangle of its
    // own.
    EXPECT_LE(tris.size(), n - 2);
    BMultiPolygon united;
    for (const TDynFPoints& t : tris) {
      ASSERT_EQ(t.size(), 3u);
      EXPECT_GT(SignedArea(t), 0) << k;
      // The union reads united while it writes its result, so the result needs an object of its
      // own before it replaces the total.
      BMultiPolygon next;
      bg::union_(united, ToPolygon(t), next);
      united = std::move(next);
    }
    // The absolute value makes the reference independent of the direction the ring runs in.
    const double area = std::fabs(SignedArea(ring));
    double sum = 0;
    for (const TDynFPoints& t : tris) sum += SignedArea(t);
    // Both checks are needed. Overlapping triangles would raise this sum without changing the
    // union, while a triangle outside the ring could make up for a gap in the sum but would show
    // in the difference below.
    EXPECT_NEAR(sum, area, 1e-9 * area) << k;
    BMultiPolygon diff;
    bg::sym_difference(united, ToPolygon(ring), diff);
    EXPECT_NEAR(bg::area(diff), 0, 1e-6 * area) << k;
  }
}

// ---- The split gap ----

TEST(M2dPolygonSplit, GapPartsThePiecesAndLeavesTheCallerPoints) {
  TSplitSettings settings;
  // Must follow the guard, whose constructor has just switched the gap off.
  M2dPolygonManager->EnableSpligGap = true;
  TDynFPoints ring{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  TDynDynFPoints pieces;
  ASSERT_TRUE(M2dPolygonManager->Split_TDynFPoints1(ring, pieces, false, 180, 0.05, true, nullptr));
  // The gap moves the ends of the cuts in the pieces only; the ring passed in keeps its exact
  // points.
  EXPECT_EQ(PairsOf(ring), PairsOf(kLHexagon));
  ASSERT_EQ(pieces.size(), 3u);
  // The first cut runs from (1, 1) to (0, 2); its second piece is the triangle right of that chord,
  // whose chord ends moved 0.00005 towards (1, 2).
  const TDynFPoints& tri = pieces[2];
  ASSERT_EQ(tri.size(), 3u);
  // The shift is square to a chord at 45 degrees, so X and Y each take 0.00005 / sqrt(2), about
  // 0.0000354.
  const double d = 0.00005 / std::sqrt(2.0);
  EXPECT_NEAR(tri[0].X, 1 + d, 1e-12);
  EXPECT_NEAR(tri[0].Y, 1 + d, 1e-12);
  // The corner (1,2) is not on a cut, so it must come back exactly and is compared without
  // tolerance.
  EXPECT_EQ(tri[1].X, 1);
  EXPECT_EQ(tri[1].Y, 2);
  EXPECT_NEAR(tri[2].X, 0 + d, 1e-12);
  EXPECT_NEAR(tri[2].Y, 2 + d, 1e-12);
  // Every piece keeps clear of the others by the gap: the pieces' areas fall short of the ring's.
  double sum = 0;
  for (const TDynFPoints& p : pieces) sum += SignedArea(p);
  EXPECT_LT(sum, 3);
  // The two cuts are each sqrt(2) long. With both sides of a cut moved by 0.00005 they take about
  // 0.00028 from the area of 3, within the 0.0004 allowed here.
  EXPECT_GT(sum, 3 - 4 * 0.0001);
}

// ---- Properties over random rings and every ranking ----

// The rankings that try every vertex always find a chord in these rings; those that try only concave
// vertices find none for two neighbouring notches (the fallback needs a notch apart from the others),
// and such a ring stays whole.
bool TriesEveryVertex(TConcaveSortType aType) {
  return aType != cstCnvPtSequence && aType != cstCnvPtDegree && aType != cstCnvPtSideLength;
}

class M2dPolygonSplitRanking : public testing::TestWithParam<TConcaveSortType> {};

TEST_P(M2dPolygonSplitRanking, PiecesTileTheRing) {
  TSplitSettings settings;
  M2dPolygonManager->ConcaveSortType = GetParam();
  // Each ranking gets its own series of rings, the same on each run.
  std::mt19937 rng(17 + unsigned(GetParam()));
  int nonConvex = 0;
  int cuts = 0;
  for (int k = 0; k < 40; ++k) {
    TDynFPoints ring = RandomStar(rng, 5 + k % 14, k % 2 == 1);
    const double area = std::fabs(SignedArea(ring));
    TDynDynFPoints pieces;
    ASSERT_TRUE(M2dPolygonManager->Split_TDynFPoints1(ring, pieces, false, 180, 0, true, nullptr)) << k;
    // Each cut adds one piece, so a ring left whole counts as zero cuts.
    cuts += int(pieces.size()) - 1;
    double sum = 0;
    BMultiPolygon united;
    for (TDynFPoints& p : pieces) {
      EXPECT_GT(SignedArea(p), 0) << k;  // counter-clockwise
      sum += SignedArea(p);
      bool convex = true;
      // A piece counts once in nonConvex, however many concave corners it has.
      for (int32_t i = 0; i < int32_t(p.size()); ++i)
        convex = convex && !M2dPolygonManager->IsConcavePoint_TDynFPoints(p, i);
      nonConvex += !convex;
      BMultiPolygon next;
      bg::union_(united, ToPolygon(p), next);
      united = std::move(next);
    }
    EXPECT_NEAR(sum, area, 1e-6 * area) << k;
    BMultiPolygon diff;
    bg::sym_difference(united, ToPolygon(ring), diff);
    EXPECT_NEAR(bg::area(diff), 0, 1e-6 * area) << k;
  }
  // A ring left whole passes the tiling checks without effort. Asking for more than 40 cuts over
  // the 40 rings keeps a ranking that hardly ever cuts from passing.
  EXPECT_GT(cuts, 40);
  if (TriesEveryVertex(GetParam())) {
    // Demanded just of the rankings that try every vertex; the others may leave concave pieces,
    // yet these must still tile the ring.
    EXPECT_EQ(nonConvex, 0);
  }
}

std::string RankingName(const testing::TestParamInfo<TConcaveSortType>& aInfo) {
  // Indexed by the value of the ranking, so the names must stay in the order of the enumerators,
  // and a new ranking needs its name added here.
  static const char* const kNames[] = {"Sequence",  "Degree",     "Distance",    "SideLength",
                                       "IncLength", "SplitAngle", "VariedWeight"};
  return kNames[aInfo.param];
}

INSTANTIATE_TEST_SUITE_P(Types, M2dPolygonSplitRanking,
                         testing::Values(cstCnvPtSequence, cstCnvPtDegree, cstDistToCnvPt, cstCnvPtSideLength,
                                         cstCnvPtIncLength, cstSplitAngle, cstVariedWeight),
                         RankingName);

// ---- Point chains ----

TEST(M2dPolygonSplit, ChainFormSplitsWithoutChangingTheChain) {
  TSplitSettings settings;
  // The L-shaped hexagon again, with (2,0) given twice. The repeat must not disturb the split,
  // which still gives three pieces, and must still be in the chain afterwards.
  TChain chain({{0, 0}, {2, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
  const auto before = chain.Points();
  TList pieces;
  pieces.Add(new TList);  // an earlier result, released by the call
  ASSERT_TRUE(M2dPolygonManager->Split_Polygons_TVectPoint(chain.Head, chain.Tail, &pieces, 180));
  EXPECT_EQ(pieces.Count(), 3);
  EXPECT_EQ(chain.Points(), before);
  M2dManager->Clear_TFPointListList(&pieces, true);
}

TEST(M2dPolygonSplit, DeletePolygonTailKeepsTheMostCompactPiece) {
  TSplitSettings settings;
  // A 4 by 4 square with a 8 by 1 tail along its bottom.
  TChain flag({{0, 0}, {12, 0}, {12, 1}, {4, 1}, {4, 4}, {0, 4}});
  TChain out({{99, 99}});
  EXPECT_TRUE(M2dPolygonManager->Delete_PolygonTail(flag.Head, flag.Tail, out.Head, out.Tail));
  // The cut runs from the inner corner (4,1) to (0,0), not straight down the side of the square.
  // The kept piece has area 14 and the long one 10, together the 24 of the flag.
  EXPECT_EQ(out.Points(), (TPairs{{4, 1}, {4, 4}, {0, 4}, {0, 0}}));

  TChain square({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  // A convex shape has no tail to cut off. The answer is false and the output chain, which held
  // the last result, is set to null, so a caller must not expect a copy of the input there.
  EXPECT_FALSE(M2dPolygonManager->Delete_PolygonTail(square.Head, square.Tail, out.Head, out.Tail));
  EXPECT_EQ(out.Head, nullptr);
  EXPECT_EQ(out.Tail, nullptr);
}

TEST(M2dPolygonSplit, DeletePolygonTailMayWriteOverItsInput) {
  TSplitSettings settings;
  TChain flag({{0, 0}, {12, 0}, {12, 1}, {4, 1}, {4, 4}, {0, 4}});
  // The same head and tail serve as input and output, so the call must finish reading the chain
  // before it replaces it. The result must equal the one written to a separate chain.
  EXPECT_TRUE(M2dPolygonManager->Delete_PolygonTail(flag.Head, flag.Tail, flag.Head, flag.Tail));
  EXPECT_EQ(flag.Points(), (TPairs{{4, 1}, {4, 4}, {0, 4}, {0, 0}}));
}

}  // namespace
