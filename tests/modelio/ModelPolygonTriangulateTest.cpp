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
  TShape Shape;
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
  TShape Shape;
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
  TPolygonCutter().Cut(out.data(), corners.data(), n, TQuadForm::kHalves);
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
  for (const TP2& p : aComb) {
    // Walk up from y = 0, turning at each fold passed.
    double y = 0, z = 0, angle = 0, from = 0;
    for (std::size_t i = 0; i < aFolds.size() && aFolds[i] < p.Y; ++i) {
      y += (aFolds[i] - from) * std::cos(angle);
      z += (aFolds[i] - from) * std::sin(angle);
      from = aFolds[i];
      angle += (aAlternate && i % 2 == 1 ? -1 : 1) * aDegrees * 3.141592653589793 / 180;
    }
    y += (p.Y - from) * std::cos(angle);
    z += (p.Y - from) * std::sin(angle);
    corners.push_back(Make3dPoint4(static_cast<float>(aScale * p.X), static_cast<float>(aScale * y),
                                   static_cast<float>(aScale * z), 1));
  }
  return corners;
}

// Cut piece by piece, its triangles cover the comb's own surface, at any size: seen along its normal
// they would reach across the folds.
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
          EXPECT_EQ(cutter.Way(), TCutWay::kFolded);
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

}  // namespace
