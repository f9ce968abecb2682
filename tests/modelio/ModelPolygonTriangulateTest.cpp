// The polygon cutter: a convex face keeps its fan, a concave one of any size is covered exactly by
// triangles inside it that turn as it does, in any plane, either way round, anywhere; one that crosses or
// folds over itself gets triangles that cover less than its fan; one without area keeps the fan.
#include "modelio/ModelPolygonTriangulate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "modelio/PolygonCoverSupport.h"

namespace {

// Where a shape drawn in (x, y) is put in space: the floor, a tilted plane far from the origin, and a
// wall seen from -x (the normal's largest axis negative).
enum class TPlace { kFloor, kTilted, kWall };
const TPlace kPlaces[] = {TPlace::kFloor, TPlace::kTilted, TPlace::kWall};

T3dPoint Place(const TP2& p, TPlace aPlace) {
  switch (aPlace) {
    case TPlace::kFloor: return Make3dPoint4(static_cast<float>(p.X), static_cast<float>(p.Y), 0, 1);
    case TPlace::kTilted: {
      // Turned 35 degrees about x, then 20 about y, and moved.
      const double c1 = std::cos(0.61), s1 = std::sin(0.61), c2 = std::cos(0.35), s2 = std::sin(0.35);
      const double y = p.Y * c1, z = p.Y * s1;
      return Make3dPoint4(static_cast<float>(p.X * c2 + z * s2 + 100), static_cast<float>(y - 50),
                          static_cast<float>(-p.X * s2 + z * c2 + 7), 1);
    }
    case TPlace::kWall: return Make3dPoint4(5, static_cast<float>(p.Y), static_cast<float>(p.X), 1);
  }
  return {};
}

// The cutter's way, or the ear clipping or the sweep alone, as the tests hold each to cover simple faces.
enum class TBy { kCut, kEars, kSweep };

TCut CutShape(TPolygonCutter& aCutter, const TShape& aShape, TPlace aPlace, TQuadForm aForm = TQuadForm::kHalves,
              TBy aBy = TBy::kCut) {
  std::vector<T3dPoint> corners;
  for (const TP2& p : aShape) corners.push_back(Place(p, aPlace));
  const std::size_t n = corners.size();
  std::vector<uint32_t> out(3 * (n - 2) + 1, 0xFFFFFFFFu);  // one more: nothing is written past the end
  if (aBy == TBy::kEars)
    aCutter.CutByEars(out.data(), corners.data(), n);
  else if (aBy == TBy::kSweep)
    aCutter.CutBySweep(out.data(), corners.data(), n);
  else
    aCutter.Cut(out.data(), corners.data(), n, aForm);
  EXPECT_EQ(out.back(), 0xFFFFFFFFu) << "written past the triangles";
  TCut cut;
  for (std::size_t t = 0; t + 1 < out.size(); t += 3) cut.push_back({out[t], out[t + 1], out[t + 2]});
  return cut;
}

// Whether the face's corners, as float rounds them, make edges that cross or a corner that lies
// beyond an edge it should touch (a notch's tip rounded past the far side), seen along the axis the
// cutter drops. Exact: differences of these floats and their products fit a long double.
bool CrossesInFloat(const std::vector<T3dPoint>& aCorners, std::size_t aReach = SIZE_MAX) {
  const std::size_t n = aCorners.size();
  std::vector<std::array<long double, 2>> p;
  for (const TP2& c : SeenAlongItsAxis(aCorners)) p.push_back({c.X, c.Y});
  auto orient = [](const auto& a, const auto& b, const auto& c) {
    const long double d = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    return d > 0 ? 1 : d < 0 ? -1 : 0;
  };
  // Edges at most aReach apart along the outline.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 2; j < n && (j - i <= aReach || i + n - j <= aReach); ++j) {
      if (i == 0 && j + 1 == n) continue;
      const auto &a = p[i], &b = p[i + 1], &c = p[j], &d = p[(j + 1) % n];
      if (orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0) return true;
    }
  return false;
}

// kNoWorseThanFan: a face that crosses itself, cut into triangles that turn its way and cover no more
// than its fan does, nor (Wound > 0) more than a quarter more than the points it winds round.
// kNoArea: a face of corners in line, cut into triangles that cover nothing.
// kByArea: covered once, but triangles may cross a slit of no width into the face.
enum class TExpect { kFan, kExact, kCovers, kByArea, kNoWorseThanFan, kNoArea };

struct TCutRow {
  const char* Name;
  TSharedShape Shape;
  TExpect Expect;
  TCut Triangles = {};  // kExact
  TQuadForm Form = TQuadForm::kHalves;
  double Wound = 0;  // kNoWorseThanFan: the area of the points it winds round, sampled on a fine grid
};
void PrintTo(const TCutRow& r, std::ostream* os) { *os << r.Name; }

class CutPolygon : public testing::TestWithParam<TCutRow> {};

TEST_P(CutPolygon, InEveryPlace) {
  const TCutRow& r = GetParam();
  TPolygonCutter cutter;  // one for every place: its buffers are reused
  for (const TPlace place : kPlaces) {
    SCOPED_TRACE(static_cast<int>(place));
    const TCut cut = CutShape(cutter, r.Shape, place, r.Form);
    // Flat as float gives it, wherever it lies: cut as seen along its normal, nothing flipped.
    EXPECT_EQ(cutter.Flips(), 0u);
    switch (r.Expect) {
      case TExpect::kFan: EXPECT_EQ(cut, FanOf(r.Shape.size())); break;
      case TExpect::kExact: EXPECT_EQ(cut, r.Triangles); break;
      case TExpect::kCovers: {
        EXPECT_TRUE(Covers(r.Shape, cut));
        // A simple face is swept: the ear clipping is for faces that are not, such as one whose notch's
        // tip, rounded to float, lies past the side it touches.
        std::vector<T3dPoint> corners;
        for (const TP2& p : r.Shape) corners.push_back(Place(p, place));
        if (r.Shape.size() > 4 && !IsConvexShape(r.Shape)) {
          EXPECT_EQ(cutter.Way(), CrossesInFloat(corners) ? TCutWay::kEars : TCutWay::kSwept);
        }
        break;
      }
      case TExpect::kByArea: EXPECT_TRUE(CoversByArea(r.Shape, cut)); break;
      case TExpect::kNoWorseThanFan: EXPECT_TRUE(CoversNoMoreThan(r.Shape, cut, r.Wound)); break;
      case TExpect::kNoArea: EXPECT_TRUE(CoversNothing(r.Shape, cut)); break;
    }
  }
}

// The ear clipping that faces crossing themselves get covers a simple face too.
TEST_P(CutPolygon, ByEarsInEveryPlace) {
  const TCutRow& r = GetParam();
  if (r.Expect != TExpect::kCovers) GTEST_SKIP() << "not simple";
  TPolygonCutter cutter;
  for (const TPlace place : kPlaces) {
    SCOPED_TRACE(static_cast<int>(place));
    EXPECT_TRUE(Covers(r.Shape, CutShape(cutter, r.Shape, place, r.Form, TBy::kEars)));
    // Every corner cut off had an empty ear: none was forced.
    if (r.Shape.size() > 3) {
      EXPECT_EQ(cutter.Way(), TCutWay::kEars);
    }
  }
}

// The sweep alone, without the ears a walk finds first, covers every simple face too.
TEST_P(CutPolygon, BySweepInEveryPlace) {
  const TCutRow& r = GetParam();
  if (r.Expect != TExpect::kCovers) GTEST_SKIP() << "not simple";
  TPolygonCutter cutter;
  for (const TPlace place : kPlaces) {
    SCOPED_TRACE(static_cast<int>(place));
    EXPECT_TRUE(Covers(r.Shape, CutShape(cutter, r.Shape, place, r.Form, TBy::kSweep)));
    // By the sweep itself, not the ears it falls back on: a face simple as float gives it never makes
    // it give up.
    std::vector<T3dPoint> corners;
    for (const TP2& p : r.Shape) corners.push_back(Place(p, place));
    if (r.Shape.size() > 3 && !CrossesInFloat(corners)) {
      EXPECT_EQ(cutter.Way(), TCutWay::kSwept);
    }
  }
}

// Dents in the floor under notches from the ceiling: each dent's ear holds a notch's tip, a corner far
// along the outline.
TShape DentsUnderFarNotches(int aDents) {
  TShape s;
  for (int i = 0; i < aDents; ++i) {
    s.push_back({10.0 * i, 0});
    s.push_back({10.0 * i + 5, -2});
  }
  s.push_back({10.0 * aDents, 0});
  for (int i = aDents - 1; i >= 0; --i) {
    s.push_back({10.0 * i + 5.5, 12});
    s.push_back({10.0 * i + 5, -0.5});
    s.push_back({10.0 * i + 4.5, 12});
  }
  return s;
}

// Corners going round the centre twice, the second round a little inside the first and turned a
// little on, every third pulled in.
TShape DentedCoilRoundTwice(int aCorners) {
  TShape s;
  for (int k = 0; k < aCorners; ++k) {
    const double angle = 2 * 3.141592653589793 * 2 * k / aCorners + (k < aCorners / 2 ? 0 : 0.2);
    const double r = (k < aCorners / 2 ? 10 : 9.5) - (k % 3 == 0 ? 4 : 0);
    s.push_back({r * std::cos(angle), r * std::sin(angle)});
  }
  return s;
}

std::vector<TCutRow> CutRows() {
  const TShape& hexagon = kHexagon;
  const TShape square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const TShape& dartAt1 = kDart;
  const TShape dartAt0 = {{2, 1}, {4, 0}, {2, 3}, {0, 0}};
  const TShape keyhole = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}};
  return {
      // Convex faces keep today's triangles, corner for corner.
      {"ConvexHexagon", hexagon, TExpect::kFan},
      {"ConvexHexagonClockwise", Reversed(hexagon), TExpect::kFan},
      {"ConvexWithStraightCorners", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}}, TExpect::kFan},
      // A spike of no width into a face that turns left everywhere else: its fan would cross it.
      {"SquareWithASpikeIn", {{0, 0}, {2, 0}, {2, 3}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}, TExpect::kByArea},
      {"SquareWithASpikeOut", {{0, 0}, {2, 0}, {2, -3}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}, TExpect::kCovers},
      // The spike's far end is the first corner: cut off last, its tip leaves the first corner straight
      // between its neighbours, looked at again.
      {"SpikeOutAtTheFirstCorner", {{0, 0}, {3, 2}, {2, 3}, {1, 2}, {1, 1}, {0, 0}, {1, 0}}, TExpect::kCovers},
      {"SquareInHalves", square, TExpect::kExact, {{0, 1, 2}, {2, 3, 0}}},
      {"SquareAsFan", square, TExpect::kExact, {{0, 1, 2}, {0, 2, 3}}, TQuadForm::kFan},
      // A dart is cut along the diagonal that lies inside it.
      {"DartReflexAtCorner1", dartAt1, TExpect::kExact, {{1, 2, 3}, {3, 0, 1}}},
      {"DartReflexAtCorner1AsFan", dartAt1, TExpect::kExact, {{1, 2, 3}, {1, 3, 0}}, TQuadForm::kFan},
      {"DartReflexAtCorner3", {{4, 0}, {2, 3}, {0, 0}, {2, 1}}, TExpect::kExact, {{1, 2, 3}, {3, 0, 1}}},
      {"DartReflexAtCorner0", dartAt0, TExpect::kExact, {{0, 1, 2}, {2, 3, 0}}},
      // Concave faces: covered exactly from inside.
      {"U", kU, TExpect::kCovers},
      {"UClockwise", Reversed(kU), TExpect::kCovers},
      {"Comb", Comb(3), TExpect::kCovers},
      {"LFromTheEndOfAFoot", kL, TExpect::kCovers},
      {"Arrow", {{0, 0}, {3, 1}, {6, 0}, {5, 2}, {6, 4}, {3, 3}, {0, 4}, {1, 2}}, TExpect::kCovers},
      {"Keyhole", keyhole, TExpect::kCovers},
      {"UWithDoubledCorners",
       {{0, 0}, {4, 0}, {4, 0}, {4, 3}, {3, 3}, {3, 1}, {3, 1}, {1, 1}, {1, 3}, {0, 3}, {0, 0}},
       TExpect::kCovers},
      {"UWithCornersOnItsSides",
       {{0, 0}, {2, 0}, {4, 0}, {4, 3}, {3, 3}, {3, 2}, {3, 1}, {1, 1}, {1, 3}, {0, 3}},
       TExpect::kCovers},
      {"CombOfFortyTeeth", Comb(40), TExpect::kCovers},
      {"CombOfFortyLongTeeth", Comb(40, 1000), TExpect::kCovers},
      {"Crescent", Crescent(998), TExpect::kCovers},
      {"SpiralStrip", SpiralStrip(600), TExpect::kCovers},
      {"DentsUnderFarNotches", DentsUnderFarNotches(10), TExpect::kCovers},
      // A reflex corner on the line between two others: an ear across it would reach outside.
      {"ReflexCornerOnADiagonal", {{0, 0}, {4, 0}, {4, 2}, {2, 1}, {0, 2}}, TExpect::kCovers},
      {"ReflexCornersOnDiagonals", {{0, 0}, {2, 2}, {4, 0}, {4, 4}, {2, 2.5}, {0, 4}, {1, 2}}, TExpect::kCovers},
      // Corners at one place: the notched face's doubled corner, a keyhole's bridge ends.
      {"NotchedWithADoubledReflexCorner",
       {{0, 0}, {4, 0}, {4, 3}, {3, 3}, {3, 1}, {3, 1}, {1, 1}, {1, 3}, {0, 3}},
       TExpect::kCovers},
      {"KeyholeWithATriangleHole",
       {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}, {2, 2}, {3, 4}, {4, 2}, {2, 2}},
       TExpect::kCovers},
      // A notch's tip on the opposite side: a corner on an edge, swept along it, across it, and rounded
      // to either side of it where the face is tilted.
      {"NotchTouchingTheFloor", {{0, 0}, {4, 0}, {4, 4}, {2.5, 4}, {2, 0}, {1.5, 4}, {0, 4}}, TExpect::kCovers},
      {"NotchTouchingTheLeftSide", {{0, 0}, {4, 0}, {4, 1.5}, {0, 2}, {4, 2.5}, {4, 4}, {0, 4}}, TExpect::kCovers},
      {"NotchesTouchingTheLeftSide", NotchesTouchingTheLeftSide(3), TExpect::kCovers},
      {"NotchesTouchingTheLeftSideClockwise", Reversed(NotchesTouchingTheLeftSide(3)), TExpect::kCovers},
      // Two notches' tips at one place: each is in the other's ears, which it does not block.
      {"NotchTipsMeeting",
       {{0, 0}, {1, 0}, {2, 2}, {3, 0}, {4, 0}, {4, 4}, {3, 4}, {2, 2}, {1, 4}, {0, 4}},
       TExpect::kCovers},
      // A spike of no width: its turns back weigh nothing in the turning count.
      {"UWithAZeroWidthSpike",
       {{0, 0}, {2, 0}, {2, -3}, {2, 0}, {4, 0}, {4, 3}, {3, 3}, {3, 1}, {1, 1}, {1, 3}, {0, 3}},
       TExpect::kCovers},
      // Two triangles joined by an edge gone along both ways, a corner of each at either end of it: the
      // sweep must meet corners level with each other U rising, in its order and its arms' count alike;
      // read the other way, the cut on the wall covers twice the face's area.
      {"TrianglesJoinedByADoubledEdge",
       {{1, 0}, {0, 2}, {0, 0}, {1, 0}, {3, 1}, {3, 3}, {0, 3}, {3, 1}},
       TExpect::kByArea},
      // Three corners met twice each: the sweep's order must take corners level with each other U rising
      // as its arms' count does; by U falling alone its cut covers more than the face.
      {"ThreeCornersMetTwice",
       {{2, 3}, {2, 0}, {3, 1}, {3, 2}, {2, 3}, {0, 3}, {2, 1}, {3, 2}, {0, 3}},
       TExpect::kByArea},
      {"UWithASpikeIntoItsNotch",
       {{0, 0}, {4, 0}, {4, 3}, {3, 3}, {3, 1}, {2, 1}, {2, 2.5}, {2, 1}, {1, 1}, {1, 3}, {0, 3}},
       TExpect::kCovers},
      // Faces without a proper inside: a quad keeps its diagonal, a larger one is cut into triangles
      // that turn its way and cover no more than its fan, and where ears do better, little more than
      // the points it winds round.
      {"BowTie", kBowTie, TExpect::kExact, {{0, 1, 2}, {2, 3, 0}}},
      {"FigureEight", {{0, 0}, {2, 0}, {4, 2}, {8, 2}, {8, 0}, {4, 0}, {2, 2}, {0, 2}}, TExpect::kNoWorseThanFan},
      {"Pentagram", kPentagram, TExpect::kNoWorseThanFan},
      // Turns round once, but crosses its own side twice.
      {"NotchThroughItsOwnSide",
       {{0, 0}, {6, 0}, {6, 4}, {4, 4}, {4, -1}, {2, -1}, {2, 4}, {0, 4}},
       TExpect::kNoWorseThanFan,
       {},
       TQuadForm::kHalves,
       18},
      // Crossing itself, its first corner doubled: the ears run out, and the corner then forced off must
      // turn left where one does, or its triangle covers what the face does not wind round.
      {"ForcedEarTurnsLeft",
       {{2, 0}, {2, 0}, {1, 2}, {2, 1}, {0, 2}, {1, 2}, {1, 0}},
       TExpect::kNoWorseThanFan,
       {},
       TQuadForm::kHalves,
       1.33},
      // Crossing itself, a corner twice: an ear leaves a corner straight between its neighbours, which
      // must block the ears it lies in as a reflex one does, or one covers what the face does not wind
      // round.
      {"StraightCornerLeftByAnEarBlocks",
       {{0, 1}, {1, 2}, {3, 0}, {2, 2}, {0, 0}, {2, 3}, {3, 0}, {1, 1}},
       TExpect::kNoWorseThanFan,
       {},
       TQuadForm::kHalves,
       2.71},
      {"CrossesItselfTwice", {{0, 0}, {0, 1}, {1, 4}, {5, 2}, {3, 6}, {4, 4}}, TExpect::kNoWorseThanFan},
      {"StarOfSixtySevenPointsInOneStroke", StarInOneStroke(67, 2), TExpect::kNoWorseThanFan},
      // Round twice, dented so that it is not convex, its second round inside the first.
      {"DentedCoilRoundTwice", DentedCoilRoundTwice(12), TExpect::kNoWorseThanFan},
      {"RingCrossingItself", CrossingRing(16), TExpect::kNoWorseThanFan, {}, TQuadForm::kHalves, 184},
      {"Collinear", kCollinear, TExpect::kNoArea},
      {"AllAtOnePoint", {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}, TExpect::kFan},
  };
}

INSTANTIATE_TEST_SUITE_P(Rows, CutPolygon, testing::ValuesIn(CutRows()),
                         [](const testing::TestParamInfo<TCutRow>& i) { return std::string(i.param.Name); });

// Faces crossing themselves where a piece between the sweep's diagonals has a side that comes back up
// (is not monotone): the sweep gives the face up, as any it finds not simple, and the ear clipping cuts
// it. Each of these is found out by that piece alone.
struct TNotMonotoneRow {
  const char* Name;
  TSharedShape Shape;
};
void PrintTo(const TNotMonotoneRow& r, std::ostream* os) { *os << r.Name; }

class CutPolygonBySweep : public testing::TestWithParam<TNotMonotoneRow> {};

TEST_P(CutPolygonBySweep, GivesUpWhereAPieceIsNotMonotone) {
  const TNotMonotoneRow& r = GetParam();
  TPolygonCutter cutter;
  for (const TPlace place : {TPlace::kFloor, TPlace::kWall}) {
    SCOPED_TRACE(static_cast<int>(place));
    const TCut cut = CutShape(cutter, r.Shape, place, TQuadForm::kHalves, TBy::kSweep);
    EXPECT_NE(cutter.Way(), TCutWay::kSwept);
    EXPECT_TRUE(CoversNoMoreThan(r.Shape, cut, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, CutPolygonBySweep,
                         testing::Values(TNotMonotoneRow{"CoilRoundTwice", DentedCoilRoundTwice(12)},
                                         TNotMonotoneRow{"CrossedPentagon", {{2, 2}, {6, 1}, {4, 6}, {2, 1}, {5, 3}}},
                                         TNotMonotoneRow{"CrossedPentagonTouchingItsBase",
                                                         {{2, 0}, {7, 0}, {0, 3}, {4, 0}, {2, 5}}}),
                         [](const testing::TestParamInfo<TNotMonotoneRow>& i) { return std::string(i.param.Name); });

// The ears a few walks round the outline find go before the sweep, each tried against the corners
// within eight places along the outline, on its sides included: a star's spikes, a comb's teeth, and
// the ears of a face of corners on a small grid, in line with others and on ears' sides. Were a corner
// near along the outline in an ear let through, the ears' cut would be given up for the sweep alone.
TEST(CutPolygon, EarWalksKeepTheEarsTheyFind) {
  const TShape gridFace = {{1, 4}, {1, 5}, {0, 6}, {2, 5}, {3, 4}, {3, 2}, {5, 4}, {6, 5},
                           {6, 4}, {6, 2}, {6, 1}, {5, 1}, {2, 2}, {1, 2}, {5, 0}, {3, 0},
                           {2, 0}, {1, 0}, {2, 1}, {1, 1}, {0, 0}, {0, 1}, {0, 2}, {0, 3}};
  TPolygonCutter cutter;
  for (const TShape& shape : {Star(400, 0.3), Comb(40), gridFace})
    for (const TPlace place : {TPlace::kFloor, TPlace::kWall}) {
      const TCut cut = CutShape(cutter, shape, place);
      EXPECT_TRUE(Covers(shape, cut));
      EXPECT_EQ(cutter.Way(), TCutWay::kSwept);
      EXPECT_GT(cutter.EarsFirst(), 0u) << shape.size() << " corners";
    }
}

// The fan fills the U's notch: what the cut replaces.
TEST(CutPolygon, FanOfTheUCoversMoreThanTheU) {
  EXPECT_FALSE(Covers(kU, FanOf(kU.size())));
  EXPECT_DOUBLE_EQ(ShapeArea2(kU) / 2, 8);
}

// A face's size does not decide whether it has area: a U a hundred-million-millionth of a unit across
// is cut as the U, and so is one of a hundred million million.
TEST(CutPolygon, UOfAnySizeIsCut) {
  TPolygonCutter cutter;
  for (const double scale : {1e-14, 1e-3, 1e6, 1e14}) {
    TShape s;
    std::vector<T3dPoint> corners;
    for (const TP2& p : kU) {
      s.push_back({static_cast<float>(p.X * scale), static_cast<float>(p.Y * scale)});
      corners.push_back(Make3dPoint4(static_cast<float>(p.X * scale), static_cast<float>(p.Y * scale), 0, 1));
    }
    std::vector<uint32_t> out(3 * (s.size() - 2));
    cutter.Cut(out.data(), corners.data(), corners.size(), TQuadForm::kHalves);
    TCut cut;
    for (std::size_t t = 0; t < out.size(); t += 3) cut.push_back({out[t], out[t + 1], out[t + 2]});
    EXPECT_TRUE(CoversByArea(s, cut)) << scale;
    EXPECT_EQ(cutter.Way(), TCutWay::kSwept) << scale;
  }
}

// A face far out of the plane of its first three corners is seen in the plane of all of them.
TEST(CutPolygon, BentFaceIsCutInItsOverallPlane) {
  TShape s = kU;
  std::vector<T3dPoint> corners;
  for (std::size_t i = 0; i < s.size(); ++i) {
    T3dPoint p = Place(s[i], TPlace::kFloor);
    p.Z = i % 2 == 0 ? 0.05f : -0.05f;
    corners.push_back(p);
  }
  std::vector<uint32_t> out(3 * (s.size() - 2));
  TPolygonCutter().Cut(out.data(), corners.data(), corners.size(), TQuadForm::kHalves);
  TCut cut;
  for (std::size_t t = 0; t < out.size(); t += 3) cut.push_back({out[t], out[t + 1], out[t + 2]});
  EXPECT_TRUE(Covers(s, cut));
}

// Faces of a hundred to a million corners, cut exactly (n - 2 triangles turning the face's way whose
// areas add up to the face's) however they lie. A row makes its face when it runs: every test process
// registers every row, and most run another test.
struct TBigRow {
  const char* Name;
  TShape (*Make)();
  // Tilted, float rounds some corner past an edge it touches (as the small rows show, checked): not
  // simple any more, so cut by ears.
  bool TiltedCrosses = false;
};
void PrintTo(const TBigRow& r, std::ostream* os) { *os << r.Name; }

class CutBigPolygon : public testing::TestWithParam<TBigRow> {};

TEST_P(CutBigPolygon, ExactlyInEveryPlace) {
  const TShape shape = GetParam().Make();
  TPolygonCutter cutter;
  for (const TPlace place : kPlaces) {
    SCOPED_TRACE(static_cast<int>(place));
    // As float rounds its corners: what the cutter is given, and a thin ear of three corners nearly in
    // line may turn the other way unrounded.
    std::vector<T3dPoint> corners;
    for (const TP2& p : shape) corners.push_back(Place(p, place));
    const TCut cut = CutShape(cutter, shape, place);
    if (GetParam().TiltedCrosses && place == TPlace::kTilted) {
      EXPECT_EQ(cutter.Way(), TCutWay::kEars);
      EXPECT_TRUE(CoversNoMoreThan(SeenAlongItsAxis(corners), cut, 0));
    } else {
      EXPECT_TRUE(CoversByArea(SeenAlongItsAxis(corners), cut));
      EXPECT_EQ(cutter.Way(), TCutWay::kSwept);
    }
  }
}

TShape StarOfSpikes(int aSpikes, double aInner = 1, double aOuter = 100) {
  TShape s;
  for (int k = 0; k < 2 * aSpikes; ++k) {
    const double r = k % 2 == 0 ? aOuter : aInner, angle = 3.141592653589793 * k / aSpikes;
    s.push_back({r * std::cos(angle), r * std::sin(angle)});
  }
  return s;
}

// Corners at rising angles round the centre, each at its own random distance: simple, and as many
// corners as not are ears.
TShape StarOfRandomRadii(int aCorners) {
  TShapeRandom random(7);
  TShape s;
  for (int k = 0; k < aCorners; ++k) {
    const double r = 0.1 + 0.9 * static_cast<double>(random.Next(1u << 20)) / (1u << 20);
    const double angle = 2 * 3.141592653589793 * k / aCorners;
    s.push_back({r * std::cos(angle), r * std::sin(angle)});
  }
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CutBigPolygon,
    testing::Values(TBigRow{"CombOfAHundredThousandCorners", [] { return Comb(25000); }},
                    TBigRow{"SpiralStripOfTenThousandCorners", [] { return SpiralStrip(10000); }},
                    TBigRow{"StarOfHalfAMillionSpikes", [] { return StarOfSpikes(250000); }},
                    // Spikes 6e-6 of a turn wide, their sides nearly parallel.
                    TBigRow{"StarOfAMillionCornersNarrowSpikes", [] { return StarOfSpikes(500000, 0.3, 1); }, true},
                    TBigRow{"StarOfAHundredThousandRandomRadii", [] { return StarOfRandomRadii(100000); }},
                    TBigRow{"TenThousandNotchesTouchingTheLeftSide", [] { return NotchesTouchingTheLeftSide(10000); },
                            true},
                    TBigRow{"CombOfAMillionCorners", [] { return Comb(250000); }}),
    [](const testing::TestParamInfo<TBigRow>& i) { return std::string(i.param.Name); });

// Tilted and moved 100 out, where float's steps (8e-6) are wider than the narrow star's spikes at their
// foot (2e-6), neighbouring spikes cross: it is not simple any more.
TEST(CutBigPolygon, NarrowSpikesCrossWhenTiltedInFloat) {
  const TShape shape = StarOfSpikes(500000, 0.3, 1);
  for (const TPlace place : kPlaces) {
    std::vector<T3dPoint> corners;
    for (const TP2& p : shape) corners.push_back(Place(p, place));
    EXPECT_EQ(CrossesInFloat(corners, 4), place == TPlace::kTilted) << static_cast<int>(place);
  }
}

// Far from the origin (a town's coordinates), integer corners keep their places in float, and the cut
// is the one at the origin.
enum class TFar { kFloor, kWall, kSide };

class CutFarPolygon : public testing::TestWithParam<std::tuple<TCutRow, TFar>> {};

TEST_P(CutFarPolygon, AsAtTheOrigin) {
  const auto& [r, far] = GetParam();
  std::vector<T3dPoint> corners;
  for (const TP2& p : r.Shape) {
    const float x = static_cast<float>(p.X), y = static_cast<float>(p.Y);
    corners.push_back(far == TFar::kFloor  ? Make3dPoint4(x + 500000, y + 5000000, 250, 1)
                      : far == TFar::kWall ? Make3dPoint4(500000, y + 5000000, -x - 250, 1)
                                           : Make3dPoint4(x + 500000, -120, y + 5000000, 1));
  }
  const std::size_t n = corners.size();
  std::vector<uint32_t> out(3 * (n - 2));
  TPolygonCutter cutter;
  cutter.Cut(out.data(), corners.data(), n, TQuadForm::kHalves);
  EXPECT_EQ(cutter.Flips(), 0u);
  TCut cut;
  for (std::size_t t = 0; t < out.size(); t += 3) cut.push_back({out[t], out[t + 1], out[t + 2]});
  EXPECT_TRUE(Covers(r.Shape, cut));
}

INSTANTIATE_TEST_SUITE_P(Rows, CutFarPolygon,
                         testing::Combine(testing::Values(TCutRow{"ThirtyByThirtyU", BigU(), TExpect::kCovers},
                                                          TCutRow{"LongNotchedStrip", LongNotchedStrip(),
                                                                  TExpect::kCovers},
                                                          TCutRow{"CombOfFortyTeeth", Comb(40), TExpect::kCovers}),
                                          testing::Values(TFar::kFloor, TFar::kWall, TFar::kSide)),
                         [](const auto& i) {
                           const TFar far = std::get<1>(i.param);
                           return std::string(std::get<0>(i.param).Name) + (far == TFar::kFloor  ? "OnTheFloor"
                                                                            : far == TFar::kWall ? "OnAWall"
                                                                                                 : "OnTheSide");
                         });

// Random simple faces on a small grid, where corners often lie in line with others or near other edges:
// every one covered exactly, by the sweep and by the ear clipping alike.
TEST(CutPolygon, RandomSimpleFacesAreCovered) {
  TShapeRandom random(98);
  TPolygonCutter cutter;
  int faces = 0;
  for (int k = 0; k < 4000; ++k) {
    const TShape s =
        RandomSimpleShape(random, 5 + static_cast<int>(random.Next(8)), 5 + static_cast<int>(random.Next(3)));
    if (s.empty()) continue;
    ++faces;
    for (const TBy by : {TBy::kCut, TBy::kSweep, TBy::kEars})
      for (const TPlace place : {TPlace::kFloor, TPlace::kWall}) {
        testing::AssertionResult covered = Covers(s, CutShape(cutter, s, place, TQuadForm::kHalves, by));
        if (covered && !IsConvexShape(s) && cutter.Way() != (by == TBy::kEars ? TCutWay::kEars : TCutWay::kSwept))
          covered = testing::AssertionFailure() << "cut as " << static_cast<int>(cutter.Way());
        if (!covered) {
          std::string corners;
          for (const TP2& p : s) corners += " (" + std::to_string(p.X) + ", " + std::to_string(p.Y) + ")";
          ADD_FAILURE() << (by == TBy::kEars    ? "by ears"
                            : by == TBy::kSweep ? "swept alone"
                                                : "cut")
                        << ", face" << corners << ": " << covered.message();
          return;
        }
      }
  }
  EXPECT_GT(faces, 3000);
}

double TriangleArea(const T3dPoint& a, const T3dPoint& b, const T3dPoint& c) {
  const double ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z, vx = c.X - a.X, vy = c.Y - a.Y, vz = c.Z - a.Z;
  return std::hypot(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx) / 2;
}

double SummedArea(const std::vector<T3dPoint>& aCorners, const std::vector<uint32_t>& aCut) {
  double sum = 0;
  for (std::size_t t = 0; t < aCut.size(); t += 3)
    sum += TriangleArea(aCorners[aCut[t]], aCorners[aCut[t + 1]], aCorners[aCut[t + 2]]);
  return sum;
}

// Bigger random faces, whose ears the ear clipping looks for in a grid of their reflex corners: corners
// on the grid's cell borders lie on ears' sides.
TEST(CutPolygon, RandomSimpleFacesAreCoveredByGriddedEars) {
  TShapeRandom random(5);
  TPolygonCutter cutter;
  int faces = 0;
  for (int k = 0; k < 100; ++k) {
    const TShape s = RandomSimpleShape(random, 34 + static_cast<int>(random.Next(12)), 8);
    if (s.empty()) continue;
    ++faces;
    for (const TPlace place : {TPlace::kFloor, TPlace::kWall}) {
      const testing::AssertionResult covered = Covers(s, CutShape(cutter, s, place, TQuadForm::kHalves, TBy::kEars));
      ASSERT_TRUE(covered) << "face " << k;
      ASSERT_EQ(cutter.Way(), TCutWay::kEars);
    }
  }
  EXPECT_GT(faces, 50);
}

// A face not quite flat (heights a thousandth of its teeth's width off, as a modeller leaves them) whose
// corners in line stay till the sweep's monotone pieces end: cut off before, each would join corners
// further and further apart into triangles without area that its heights stand up into slivers.
TEST(CutPolygon, NotQuiteFlatCombKeepsItsAreaBySweep) {
  const TShape comb = Comb(200);
  std::vector<T3dPoint> corners;
  for (std::size_t k = 0; k < comb.size(); ++k)
    corners.push_back(Make3dPoint4(static_cast<float>(comb[k].X), static_cast<float>(comb[k].Y),
                                   0.001f * static_cast<float>(static_cast<int>(k * 7919 % 3) - 1), 1));
  const std::size_t n = corners.size();
  std::vector<uint32_t> cut(3 * (n - 2));
  TPolygonCutter cutter;
  cutter.CutBySweep(cut.data(), corners.data(), n);
  EXPECT_EQ(cutter.Way(), TCutWay::kSwept);
  EXPECT_LT(SummedArea(corners, cut), 1.01 * std::fabs(ShapeArea2(comb)) / 2);
}

// A comb folded across its teeth along lines y = aFolds[i], each by aDegrees (turning the same way,
// or each the other way round), corners where the folds cross its sides: its flat pieces' area is the
// flat comb's.
std::vector<T3dPoint> FoldedComb(const TShape& aComb, const std::vector<double>& aFolds, double aDegrees,
                                 bool aAlternate, double aScale = 1) {
  std::vector<T3dPoint> corners;
  for (const TP3& p : FoldAcross(aComb, aFolds, aDegrees, aAlternate))
    corners.push_back(Make3dPoint4(static_cast<float>(aScale * p[0]), static_cast<float>(aScale * p[1]),
                                   static_cast<float>(aScale * p[2]), 1));
  return corners;
}

// Its triangles, flipped till they lie in its flat pieces, cover the comb's own surface, at any size:
// cut as seen along its normal alone they would reach across the folds.
TEST(CutPolygon, FoldedCombCoversItsSurface) {
  for (const double scale : {0.001, 1.0, 1000.0})
    for (const std::vector<double>& folds : {std::vector<double>{20}, std::vector<double>{13, 27}})
      for (const bool alternate : {false, true})
        for (const double degrees : {1.0, 5.0, 30.0, 90.0}) {
          if (folds.size() == 1 && alternate) continue;
          SCOPED_TRACE(testing::Message() << folds.size() << " folds of " << degrees
                                          << (alternate ? " alternating" : "") << " at " << scale);
          const TShape comb = CombWithRows(30, 40, folds);
          const std::vector<T3dPoint> corners = FoldedComb(comb, folds, degrees, alternate, scale);
          std::vector<uint32_t> out(3 * (corners.size() - 2));
          TPolygonCutter cutter;
          cutter.Cut(out.data(), corners.data(), corners.size(), TQuadForm::kHalves);
          // Folded twice the same way by a right angle, a channel: its walls face either way, and seen
          // along its normal (or any way) they show no area, so no cut exact there lies along them.
          if (folds.size() == 2 && !alternate && degrees == 90) {
            const double cutArea = SummedArea(corners, out);
            const uint32_t* fan = cutter.Fan(corners.size(), TQuadForm::kHalves);
            EXPECT_LE(cutArea, SummedArea(corners, std::vector<uint32_t>(fan, fan + out.size())) * (1 + 1e-9));
            continue;
          }
          EXPECT_GT(cutter.Flips(), 0u);
          const double flat = std::fabs(ShapeArea2(comb)) / 2 * scale * scale;
          EXPECT_NEAR(SummedArea(corners, out), flat, 1e-5 * flat);
          TCut cut;
          for (std::size_t t = 0; t < out.size(); t += 3) cut.push_back({out[t], out[t + 1], out[t + 2]});
          EXPECT_TRUE(Covers(comb, cut));
        }
}

// Faces out of plane that, seen along their normal, fold over themselves, as modelling tools write
// them: triangles within a little of what the face covers, far less than its fan.
struct TFoldedRow {
  const char* Name;
  std::vector<T3dPoint> Corners;
  double Area;  // of the region it winds round, seen along its normal, in its plane
};
void PrintTo(const TFoldedRow& r, std::ostream* os) { *os << r.Name; }

class CutFoldedPolygon : public testing::TestWithParam<TFoldedRow> {};

TEST_P(CutFoldedPolygon, CoversLittleMoreThanItself) {
  const TFoldedRow& r = GetParam();
  const std::size_t n = r.Corners.size();
  std::vector<uint32_t> cut(3 * (n - 2)), fan(3 * (n - 2));
  TPolygonCutter cutter;
  cutter.Cut(cut.data(), r.Corners.data(), n, TQuadForm::kHalves);
  std::copy_n(cutter.Fan(n, TQuadForm::kHalves), fan.size(), fan.begin());
  for (const uint32_t k : cut) ASSERT_LT(k, n);
  const double area = SummedArea(r.Corners, cut);
  EXPECT_LT(area, 1.35 * r.Area);
  EXPECT_GT(area, 0.75 * r.Area);
  EXPECT_LT(area, 0.75 * SummedArea(r.Corners, fan));
}

std::vector<T3dPoint> Points(std::initializer_list<std::array<float, 3>> aPoints) {
  std::vector<T3dPoint> v;
  for (const auto& p : aPoints) v.push_back(Make3dPoint4(p[0], p[1], p[2], 1));
  return v;
}

// Their areas, sampled on a fine grid (points of non-zero winding seen along z).
constexpr double kRailProfileArea = 25, kTwistedUArea = 647;

INSTANTIATE_TEST_SUITE_P(Rows, CutFoldedPolygon,
                         testing::Values(
                             // A rail's profile whose cap corners were written in the wrong order.
                             TFoldedRow{"RailProfile",
                                        Points({{0, 0, 0},
                                                {2, 0, 0},
                                                {2, 6, 0.02f},
                                                {5, 7, 0.05f},
                                                {-3, 9, 0.03f},
                                                {5, 9, 0},
                                                {-3, 7, 0.04f},
                                                {0, 6, 0.01f}}),
                                        kRailProfileArea},
                             // The U whose right arm is turned half round about its own axis.
                             TFoldedRow{"TwistedU",
                                        Points({{0, 0, 0},
                                                {30, 0, 0},
                                                {30, 20, 0},
                                                {20.67f, 30, 2.5f},
                                                {29.33f, 30, -2.5f},
                                                {20, 20, 0},
                                                {20, 10, 0},
                                                {10, 10, 0},
                                                {10, 30, 0},
                                                {0, 30, 0}}),
                                        kTwistedUArea}),
                         [](const testing::TestParamInfo<TFoldedRow>& i) { return std::string(i.param.Name); });

// ---- faces off their plane ----

// Where a face made in (x, y, z), its own plane z = 0, is put: as made, turned 35 degrees about x and
// 20 about y and moved a little, on a wall seen from -x, and far out (a town's coordinates, float's
// steps a quarter of a unit there... for a face hundreds across).
enum class TSpace { kAsMade, kTurned, kWall, kFar };
const TSpace kSpaces[] = {TSpace::kAsMade, TSpace::kTurned, TSpace::kWall, TSpace::kFar};
const char* const kSpaceNames[] = {"AsMade", "Turned", "OnAWall", "Far"};

T3dPoint PutInSpace(double x, double y, double z, TSpace aSpace, double aFar = 1) {
  double px = x, py = y, pz = z;
  switch (aSpace) {
    case TSpace::kAsMade: break;
    case TSpace::kTurned: {
      const double c1 = std::cos(0.61), s1 = std::sin(0.61), c2 = std::cos(0.35), s2 = std::sin(0.35);
      const double y1 = y * c1 - z * s1, z1 = y * s1 + z * c1;
      px = x * c2 + z1 * s2 + 100, py = y1 - 50, pz = -x * s2 + z1 * c2 + 7;
      break;
    }
    case TSpace::kWall: px = 5 - z, py = y, pz = x; break;
    case TSpace::kFar: px = x + 5e5 * aFar, py = y + 1.3e6 * aFar, pz = z + 0.7e6 * aFar; break;
  }
  return Make3dPoint4(static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz), 1);
}

double NewellArea(const std::vector<T3dPoint>& aCorners) {
  double n[3] = {0, 0, 0};
  const std::size_t count = aCorners.size();
  for (std::size_t i = 0; i < count; ++i) {
    const T3dPoint &a = aCorners[i], &b = aCorners[(i + 1) % count], &o = aCorners[0];
    const double ax = static_cast<double>(a.X) - o.X, ay = static_cast<double>(a.Y) - o.Y,
                 az = static_cast<double>(a.Z) - o.Z, bx = static_cast<double>(b.X) - o.X,
                 by = static_cast<double>(b.Y) - o.Y, bz = static_cast<double>(b.Z) - o.Z;
    n[0] += (ay - by) * (az + bz);
    n[1] += (az - bz) * (ax + bx);
    n[2] += (ax - bx) * (ay + by);
  }
  return std::hypot(n[0], n[1], n[2]) / 2;
}

TCut CutOf(TPolygonCutter& aCutter, const std::vector<T3dPoint>& aCorners) {
  const std::size_t n = aCorners.size();
  std::vector<uint32_t> out(3 * (n - 2) + 1, 0xFFFFFFFFu);
  aCutter.Cut(out.data(), aCorners.data(), n, TQuadForm::kHalves);
  EXPECT_EQ(out.back(), 0xFFFFFFFFu) << "written past the triangles";
  TCut cut;
  for (std::size_t t = 0; t + 1 < out.size(); t += 3) cut.push_back({out[t], out[t + 1], out[t + 2]});
  return cut;
}

double SummedArea(const std::vector<T3dPoint>& aCorners, const TCut& aCut) {
  double sum = 0;
  for (const auto& t : aCut) sum += TriangleArea(aCorners[t[0]], aCorners[t[1]], aCorners[t[2]]);
  return sum;
}

double FanArea(const std::vector<T3dPoint>& aCorners) { return SummedArea(aCorners, FanOf(aCorners.size())); }

// Concave faces as a modelling tool leaves them, some corners a hair off the plane of the rest (from a
// millionth of their size to a twentieth: rounding, not folds): cut as the flat face they are, their
// triangles covering the flat shape exactly, and covering no more in space than the flat face's cut
// does on these corners (but for a few billionths: the two are cut from their own corners); up to a thousandth, their
// area within 0.1 % of their own. (Further off, no cut is: a comb's tooth 1 wide whose corner stands up by a hundredth
// of the comb's 20 is bent.)
struct TLiftRow {
  const char* Name;
  TSharedShape Shape;
  std::vector<std::size_t> Lifted;  // the corners lifted, by Lift of the shape's size, every other one down
  // Up to which lift it covers the flat shape exactly. A big face cut again straight along its normal,
  // where its corners in line along a side are so only as rounding leaves them, may leave a sliver
  // beside a lifted corner that turns the other way seen along an axis; a corner lifted by half its
  // arm's width is a bent face, whose pieces' cut covers less and leaves such a sliver. Their area is
  // held all the same.
  double ExactUpTo = 1;
};
void PrintTo(const TLiftRow& r, std::ostream* os) { *os << r.Name; }

class CutLiftedPolygon : public testing::TestWithParam<std::tuple<TLiftRow, double, TSpace>> {};

TEST_P(CutLiftedPolygon, AsTheFlatFaceItIs) {
  const auto& [r, lift, space] = GetParam();
  double size = 0;
  for (const TP2& p : r.Shape) size = std::max({size, std::fabs(p.X - r.Shape[0].X), std::fabs(p.Y - r.Shape[0].Y)});
  std::vector<T3dPoint> corners, flat;
  for (std::size_t k = 0; k < r.Shape.size(); ++k) {
    const auto at = std::find(r.Lifted.begin(), r.Lifted.end(), k);
    const double z = at == r.Lifted.end() ? 0 : ((at - r.Lifted.begin()) % 2 == 0 ? 1 : -1) * lift * size;
    corners.push_back(PutInSpace(r.Shape[k].X, r.Shape[k].Y, z, space));
    flat.push_back(PutInSpace(r.Shape[k].X, r.Shape[k].Y, 0, space));
  }
  TPolygonCutter cutter;
  const TCut flatCut = CutOf(cutter, flat);
  const TCut cut = CutOf(cutter, corners);
  // Checked on the flat face's corners as float rounds them (a crescent's tips a hundred across, far
  // out).
  if (lift <= r.ExactUpTo) {
    EXPECT_TRUE(Covers(SeenAlongItsAxis(flat), cut));
  }
  const double area = SummedArea(corners, cut), own = NewellArea(corners);
  EXPECT_LE(area, SummedArea(corners, flatCut) * (1 + 1e-7));
  if (lift <= 1e-3) {
    EXPECT_NEAR(area, own, 1e-3 * own);
  }
}

// A notched plate 300 across: its notch's corners a little off, its fan covers the notch.
const TShape kNotchedPlate = {{0, 0}, {300, 0}, {300, 200}, {180, 200}, {180, 60}, {120, 60}, {120, 200}, {0, 200}};

// The shape with each side cut into aParts in line: corner k is corner k / aParts of the shape.
TShape Subdivided(const TShape& aShape, int aParts) {
  TShape s;
  for (std::size_t k = 0; k < aShape.size(); ++k) {
    const TP2 &p = aShape[k], &q = aShape[(k + 1) % aShape.size()];
    for (int i = 0; i < aParts; ++i) s.push_back({p.X + (q.X - p.X) * i / aParts, p.Y + (q.Y - p.Y) * i / aParts});
  }
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CutLiftedPolygon,
    testing::Combine(
        testing::Values(TLiftRow{"NotchedPlateOneCorner", kNotchedPlate, {4}},
                        TLiftRow{"NotchedPlateBothNotchCorners", kNotchedPlate, {4, 5}},
                        TLiftRow{"NotchedPlateOuterCorners", kNotchedPlate, {1, 2, 7}},
                        TLiftRow{"CombOfSixTeeth", Comb(6, 20), {3, 8, 13, 17}},
                        TLiftRow{"Crescent", Crescent(40), {0, 10, 25}},
                        // Big enough to be tried for folds after it is cut in its plane.
                        TLiftRow{"NotchedPlateOfSomeCorners", Subdivided(kNotchedPlate, 20), {80, 100}},
                        TLiftRow{"UOfSomeCorners",
                                 Subdivided({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, 13),
                                 {52},
                                 1e-2},
                        // Big enough to be tried for folds before it is cut in its plane.
                        TLiftRow{"NotchedPlateOfManyCorners", Subdivided(kNotchedPlate, 520), {2080, 2600}, 0}),
        testing::Values(1e-6, 1e-4, 1e-3, 1e-2, 5e-2), testing::ValuesIn(kSpaces)),
    [](const auto& i) {
      const double lift = std::get<1>(i.param);
      return std::string(std::get<0>(i.param).Name) + "By" +
             (lift == 1e-6   ? "AMillionth"
              : lift == 1e-4 ? "ATenThousandth"
              : lift == 1e-3 ? "AThousandth"
              : lift == 1e-2 ? "AHundredth"
                             : "ATwentieth") +
             kSpaceNames[static_cast<int>(std::get<2>(i.param))];
    });

// Combs of aTeeth teeth 1 wide and 120 high folded across their teeth into aPlanes flat pieces of equal
// height, with a corner wherever a fold crosses a tooth's side: each fold turning the same way (by 150
// degrees over all, a hood) or to and fro by 40 degrees (a zigzag), drawn either way round, scaled by 100
// and put in space: cut within 1 % of the comb's own area, their triangles lying in the flat comb.
// Teeth and Degrees, where given, stand for those.
struct TFoldedCombRow {
  int Planes;
  bool ToAndFro, Reversed;
  TSpace Space;
  int Teeth = 0;
  double Degrees = 0;
  double Scale = 100;
};
void PrintTo(const TFoldedCombRow& r, std::ostream* os) {
  *os << r.Planes << (r.ToAndFro ? " to and fro" : " the same way") << (r.Reversed ? " reversed" : "");
}

class CutFoldedComb : public testing::TestWithParam<TFoldedCombRow> {};

TEST_P(CutFoldedComb, AlongItsFolds) {
  const TFoldedCombRow& r = GetParam();
  const double height = 120, scale = r.Scale;
  std::vector<double> folds;
  for (int i = 1; i < r.Planes; ++i) folds.push_back(height * i / r.Planes);
  // A to-and-fro comb of few teeth: few enough corners for the least-area cut.
  TShape comb = CombWithRows(r.Teeth != 0 ? r.Teeth : r.ToAndFro ? 3 : 12, height, folds);
  if (r.Reversed) comb = Reversed(comb);
  const double degrees = r.Degrees != 0 ? r.Degrees : r.ToAndFro ? 40 : 150.0 / (r.Planes - 1);
  std::vector<T3dPoint> corners;
  for (const T3dPoint& p : FoldedComb(comb, folds, degrees, r.ToAndFro))
    corners.push_back(PutInSpace(scale * p.X, scale * p.Y, scale * p.Z, r.Space));
  TPolygonCutter cutter;
  const TCut cut = CutOf(cutter, corners);
  const double own = std::fabs(ShapeArea2(comb)) / 2 * scale * scale;
  EXPECT_NEAR(SummedArea(corners, cut), own, 0.01 * own);
  EXPECT_TRUE(CoversByArea(comb, cut));
}

std::vector<TFoldedCombRow> FoldedCombRows() {
  std::vector<TFoldedCombRow> rows;
  for (int planes = 2; planes <= 12; ++planes)
    for (const bool toAndFro : {false, true})
      for (const TSpace space : {TSpace::kAsMade, TSpace::kTurned, TSpace::kFar})
        rows.push_back({planes, toAndFro, planes % 2 == 1, space});
  // Folded almost flat to and fro, too many corners for the least-area cut: a triangle standing across
  // the face (a fold's corner cut off) is met again from the triangle across its diagonal once a flip
  // beside them lets it go, and must be seen as standing from that side too.
  for (const TSpace space : {TSpace::kAsMade, TSpace::kFar}) rows.push_back({4, true, false, space, 12, 170});
  // Zigzags of 12 teeth, past the least-area cut: flips alone leave triangles across the folds.
  for (int planes = 2; planes <= 12; ++planes)
    for (const TSpace space : {TSpace::kAsMade, TSpace::kFar}) rows.push_back({planes, true, false, space, 12, 40});
  // Channels: folded twice by 90 degrees, the walls facing each other, which no one direction sees; the
  // last is big enough to be split at its folds before it is cut in its plane.
  for (const TSpace space : {TSpace::kAsMade, TSpace::kTurned, TSpace::kFar})
    rows.push_back({3, false, false, space, 30, 90});
  rows.push_back({3, false, true, TSpace::kFar, 700, 90});
  // Teeth 1.1 wide a million from the origin, where float's step is an eighth.
  for (const int teeth : {30, 700}) rows.push_back({3, false, false, TSpace::kFar, teeth, 90, 1.1});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, CutFoldedComb, testing::ValuesIn(FoldedCombRows()), [](const auto& i) {
  const TFoldedCombRow& r = i.param;
  return std::to_string(r.Planes) + "Planes" + (r.ToAndFro ? "ToAndFro" : "TheSameWay") +
         (r.Reversed ? "Reversed" : "") +
         (r.Teeth != 0 ? "Of" + std::to_string(r.Teeth) + "TeethBy" + std::to_string(static_cast<int>(r.Degrees))
                       : "") +
         (r.Scale != 100 ? "Small" : "") + kSpaceNames[static_cast<int>(r.Space)];
});

// A face of a real aircraft model: an arc of five corners in one plane and a sixth far off it, its arc
// in line seen along the axis nearest its normal. Cut there it is the fan; seen straight along the
// normal its corners no longer lie in line and a triangle across them is flipped away, which covers
// more: the cut of less area is kept.
TEST(CutBentPolygon, KeepsTheCutOfLessArea) {
  const std::vector<T3dPoint> corners = {Make3dPoint4(14.95158f, 9.83494949f, -4.57087981e-06f, 1),
                                         Make3dPoint4(11.4534807f, 5.7494688f, -4.94400956e-06f, 1),
                                         Make3dPoint4(15.0682802f, 9.83494949f, 0.0607945994f, 1),
                                         Make3dPoint4(15.0178804f, 9.83494949f, 0.0465290993f, 1),
                                         Make3dPoint4(14.9811802f, 9.83494949f, 0.0314674005f, 1),
                                         Make3dPoint4(14.9589806f, 9.83494949f, 0.0158671997f, 1)};
  TPolygonCutter cutter;
  const TCut cut = CutOf(cutter, corners);
  EXPECT_LE(SummedArea(corners, cut), FanArea(corners) * (1 + 1e-9));
}

// A comb folded once by 150 degrees, its top half back over its foot: seen along an axis its pieces
// show little area, and each fold's corners, straight between their neighbours seen along the normal,
// are cut off first as triangles standing across the face; a flip takes each away, and a second
// beside it the triangle across the fold it leaves.
TEST(CutFoldedComb, FoldedBackOverItsFoot) {
  const TShape comb = CombWithRows(2, 120, {60});
  const std::vector<T3dPoint> corners = FoldedComb(comb, {60}, 150, false);
  TPolygonCutter cutter;
  const TCut cut = CutOf(cutter, corners);
  const double own = std::fabs(ShapeArea2(comb)) / 2;
  EXPECT_NEAR(SummedArea(corners, cut), own, 1e-6 * own);
  EXPECT_TRUE(Covers(comb, cut));
}

// Faces that are not flat, of the kinds a fold split would not take (strips folded to and fro, a sheet
// bent round a cylinder, a twisted strip, noise, a fold with no corner on the outline): cut to no more
// than their fan and no less than their own area (Newell's), and no further from it than assimp's cut
// of the same face (`bench_polygon_cut <folder> --table bent`: its area over the true one, over
// Newell's over the true one).
struct TBentRow {
  const char* Name;
  std::vector<T3dPoint> Corners;
  double Assimp;  // assimp's cut's area over the face's own
};
void PrintTo(const TBentRow& r, std::ostream* os) { *os << r.Name; }

class CutBentPolygon : public testing::TestWithParam<TBentRow> {};

TEST_P(CutBentPolygon, NoFurtherFromItsAreaThanAssimpNorAboveItsFan) {
  const TBentRow& r = GetParam();
  TPolygonCutter cutter;
  const TCut cut = CutOf(cutter, r.Corners);
  const double area = SummedArea(r.Corners, cut), own = NewellArea(r.Corners);
  EXPECT_LE(area, FanArea(r.Corners) * (1 + 1e-9));
  EXPECT_GE(area, own * (1 - 1e-9));
  EXPECT_LE(area, r.Assimp * own);
}

std::vector<T3dPoint> InFloat(const std::vector<TP3>& aCorners) {
  std::vector<T3dPoint> corners;
  for (const TP3& p : aCorners)
    corners.push_back(Make3dPoint4(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), 1));
  return corners;
}

// Assimp's figure over Newell's, each row's: 2.2602 / 0.1736, 17.7116 / 0.5, 3.0604 / 0.8308,
// 1.5405 / 0.6353, 4.5783 / 1.0069, 0.9693 / 0.9580, and 2.4007 / 1.9131 (`assimp export` to STL).
INSTANTIATE_TEST_SUITE_P(
    Rows, CutBentPolygon,
    testing::Values(TBentRow{"StripFoldedToAndFroThreeTimes", InFloat(StripToAndFro(4, 160)), 13.0},
                    TBentRow{"StripFoldedToAndFroNineTimes", InFloat(StripToAndFro(10, 120)), 35.4},
                    TBentRow{"CombRoundACylinder", InFloat(CombRoundACylinder(12)), 3.68},
                    TBentRow{"TwistedStrip", InFloat(TwistedStrip(21)), 2.42},
                    TBentRow{"NoisyComb", InFloat(NoisyComb()), 4.54},
                    TBentRow{"CombFoldedWithoutCornersOnTheFold", InFloat(CombFoldedWithoutCorners()), 1.0118},
                    // A corner pulled in and up, another a little: seen along the normal the first is a
                    // notch, every cut exact there covers more than the fan, and no four corners lie in a
                    // plane to split it at.
                    TBentRow{"PentagonWithACornerPulledInAndUp",
                             InFloat(std::vector<TP3>{{2, 1, 0}, {1.8, 0.5, 0.5}, {2, 0, 0}, {0, 0, 0.1}, {0, 1, 0}}),
                             1.2549}),
    [](const testing::TestParamInfo<TBentRow>& i) { return std::string(i.param.Name); });

}  // namespace
