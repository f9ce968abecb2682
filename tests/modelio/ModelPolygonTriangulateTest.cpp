// The polygon cutter: a convex face keeps its fan, a concave one is covered exactly by triangles inside
// it that turn as it does, and a face without a proper inside keeps the fan; in any plane, either way
// round.
#include "modelio/ModelPolygonTriangulate.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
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

TCut CutShape(TPolygonCutter& aCutter, const TShape& aShape, TPlace aPlace, TQuadForm aForm = TQuadForm::kHalves) {
  std::vector<T3dPoint> corners;
  for (const TP2& p : aShape) corners.push_back(Place(p, aPlace));
  const std::size_t n = corners.size();
  std::vector<uint32_t> out(3 * (n - 2) + 1, 0xFFFFFFFFu);  // one more: nothing is written past the end
  aCutter.Cut(out.data(), corners.data(), n, aForm);
  EXPECT_EQ(out.back(), 0xFFFFFFFFu) << "written past the triangles";
  TCut cut;
  for (std::size_t t = 0; t + 1 < out.size(); t += 3) cut.push_back({out[t], out[t + 1], out[t + 2]});
  return cut;
}

// The points of a regular aPoints-gon on a circle, visited aStep at a time: a star drawn in one stroke
// that goes aStep times round.
TShape StarInOneStroke(int aPoints, int aStep) {
  TShape s;
  for (int k = 0; k < aPoints; ++k) {
    const double angle = 2 * 3.141592653589793 * ((k * aStep) % aPoints) / aPoints;
    s.push_back({10 * std::cos(angle), 10 * std::sin(angle)});
  }
  return s;
}

enum class TExpect { kFan, kExact, kCovers };

struct TCutRow {
  const char* Name;
  TShape Shape;
  TExpect Expect;
  TCut Triangles = {};  // kExact
  TQuadForm Form = TQuadForm::kHalves;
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
      case TExpect::kCovers: EXPECT_TRUE(Covers(r.Shape, cut)); break;
    }
  }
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
      // Faces without a proper inside keep the fan.
      {"BowTie", kBowTie, TExpect::kExact, {{0, 1, 2}, {2, 3, 0}}},
      {"FigureEight", {{0, 0}, {2, 0}, {4, 2}, {8, 2}, {8, 0}, {4, 0}, {2, 2}, {0, 2}}, TExpect::kFan},
      {"Pentagram", kPentagram, TExpect::kFan},
      // Turns round once, but crosses its own side twice.
      {"NotchThroughItsOwnSide", {{0, 0}, {6, 0}, {6, 4}, {4, 4}, {4, -1}, {2, -1}, {2, 4}, {0, 4}}, TExpect::kFan},
      {"CrossesItselfTwice", {{0, 0}, {0, 1}, {1, 4}, {5, 2}, {3, 6}, {4, 4}}, TExpect::kFan},
      // Too many corners for the edges to be checked pair by pair: it turns round twice.
      {"StarOfSixtySevenPointsInOneStroke", StarInOneStroke(67, 2), TExpect::kFan},
      {"Collinear", kCollinear, TExpect::kFan},
      {"AllAtOnePoint", {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}, TExpect::kFan},
  };
}

INSTANTIATE_TEST_SUITE_P(Rows, CutPolygon, testing::ValuesIn(CutRows()),
                         [](const testing::TestParamInfo<TCutRow>& i) { return std::string(i.param.Name); });

// The fan fills the U's notch: what the cut replaces.
TEST(CutPolygon, FanOfTheUCoversMoreThanTheU) {
  EXPECT_FALSE(Covers(kU, FanOf(kU.size())));
  EXPECT_DOUBLE_EQ(ShapeArea2(kU) / 2, 8);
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

// A hostile face: a star of half a million spikes around a small core, each spike's ear long and thin
// across the core's crowd of reflex corners, stops at its work bound and gives its fan.
TEST(CutPolygon, HugeConcaveFaceFinishes) {
  TShape s;
  const int spikes = 500000;
  for (int k = 0; k < 2 * spikes; ++k) {
    const double r = k % 2 == 0 ? 100 : 1, angle = 3.141592653589793 * k / spikes;
    s.push_back({r * std::cos(angle), r * std::sin(angle)});
  }
  TPolygonCutter cutter;
  const TCut cut = CutShape(cutter, s, TPlace::kFloor);
  ASSERT_EQ(cut.size(), s.size() - 2);
  EXPECT_TRUE(cut == FanOf(s.size()));
}

}  // namespace
