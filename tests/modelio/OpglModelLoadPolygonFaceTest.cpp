// Faces of four corners and more in the OBJ and SMF readers: a concave face of any size, anywhere, opens
// as triangles inside it that cover it once and turn as it does, a convex one as the fan it always was,
// one crossing itself as triangles that cover no more than its fan, whether the face line comes before
// its vertices or after them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "modelio/ModelTestSupport.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/PolygonCoverSupport.h"

namespace {

enum class TFormat { kObj, kSmf };

enum class TExpect { kFan, kExact, kCovers, kCoversByArea, kNoWorseThanFan };

struct TFaceRow {
  const char* Name;
  TSharedShape Shape;
  TExpect Expect;
  TCut Obj = {}, Smf = {};  // kExact: what each reader gives
  double Wound = 0;         // kNoWorseThanFan: the area of the points it winds round
};
void PrintTo(const TFaceRow& r, std::ostream* os) { *os << r.Name; }

std::vector<TFaceRow> FaceRows() {
  return {
      {"U", kU, TExpect::kCovers},
      {"UClockwise", Reversed(kU), TExpect::kCovers},
      {"Comb", Comb(3), TExpect::kCovers},
      {"L", kL, TExpect::kCovers},
      {"ConvexHexagon", kHexagon, TExpect::kFan},
      {"Square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, TExpect::kExact, {{0, 1, 2}, {2, 3, 0}}, {{0, 1, 2}, {0, 2, 3}}},
      {"Dart", kDart, TExpect::kExact, {{1, 2, 3}, {3, 0, 1}}, {{1, 2, 3}, {1, 3, 0}}},
      {"BowTie", kBowTie, TExpect::kExact, {{0, 1, 2}, {2, 3, 0}}, {{0, 1, 2}, {0, 2, 3}}},
      {"Pentagram", kPentagram, TExpect::kNoWorseThanFan},
      {"RingCrossingItself", CrossingRing(16), TExpect::kNoWorseThanFan, {}, {}, 184},
      {"Crescent", Crescent(998), TExpect::kCovers},
      {"UFarFromTheOrigin", BigU({500000, 5000000}), TExpect::kCovers},
      {"CombOfTwentyThousandCorners", Comb(5000), TExpect::kCoversByArea},
      {"Collinear", kCollinear, TExpect::kFan},
  };
}

// A file of one face over the shape's corners, drawn at z = 0 (OBJ's up axis; SMF's axes are the
// scene's). OBJ corner i names texture coordinate and normal n - 1 - i (from 0), so that what travels
// with a corner shows. aAhead puts the face line before the points it names.
std::string FaceFile(const TShape& aShape, TFormat aFormat, bool aAhead) {
  const bool obj = aFormat == TFormat::kObj;
  const std::size_t n = aShape.size();
  std::string points, face = "f";
  for (std::size_t i = 0; i < n; ++i) {
    points += "v " + std::to_string(aShape[i].X) + " " + std::to_string(aShape[i].Y) + " 0\n";
    if (obj) points += "vt " + std::to_string(0.01 * static_cast<double>(i)) + " 0.5\nvn 0 0 1\n";
    const std::string k = std::to_string(i + 1), other = std::to_string(n - i);
    face += " " + (obj ? k + "/" + other + "/" + other : k);
  }
  face += "\n";
  return (obj ? "g a\n" : "") + (aAhead ? face + points : points + face);
}

class LoadPolygonFace : public testing::TestWithParam<std::tuple<TFaceRow, TFormat, bool>> {};

TEST_P(LoadPolygonFace, OpensAsTrianglesThatCoverIt) {
  const auto& [row, format, ahead] = GetParam();
  const bool obj = format == TFormat::kObj;
  const TLoaderRead r =
      ReadThroughLoader(WriteTempFile("polyface", obj ? "m.obj" : "m.smf", FaceFile(row.Shape, format, ahead)));
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Warning, "");
  ASSERT_EQ(r.Models.size(), 1u);
  const T3DModel& m = r.Models[0];
  // Every point is used, so the model keeps the file's numbering: a corner's number is its vertex's.
  ASSERT_EQ(m.Vertices.size(), row.Shape.size());
  TCut cut;
  for (const TTriangle& f : m.Faces) {
    cut.push_back({f.V1, f.V2, f.V3});
    if (obj) {
      const uint32_t last = static_cast<uint32_t>(row.Shape.size() - 1);
      const std::array<uint32_t, 3> other{last - f.V1, last - f.V2, last - f.V3};
      EXPECT_EQ(other, (std::array<uint32_t, 3>{f.T1, f.T2, f.T3}));
      EXPECT_EQ(other, (std::array<uint32_t, 3>{f.N1, f.N2, f.N3}));
    }
  }
  switch (row.Expect) {
    case TExpect::kFan: EXPECT_EQ(cut, FanOf(row.Shape.size())); break;
    case TExpect::kExact: EXPECT_EQ(cut, obj ? row.Obj : row.Smf); break;
    case TExpect::kCovers: EXPECT_TRUE(Covers(row.Shape, cut)); break;
    case TExpect::kCoversByArea: EXPECT_TRUE(CoversByArea(row.Shape, cut)); break;
    case TExpect::kNoWorseThanFan: EXPECT_TRUE(CoversNoMoreThan(row.Shape, cut, row.Wound)); break;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, LoadPolygonFace,
                         testing::Combine(testing::ValuesIn(FaceRows()), testing::Values(TFormat::kObj, TFormat::kSmf),
                                          testing::Bool()),
                         [](const auto& i) {
                           return std::string(std::get<0>(i.param).Name) +
                                  (std::get<1>(i.param) == TFormat::kObj ? "Obj" : "Smf") +
                                  (std::get<2>(i.param) ? "Ahead" : "");
                         });

// A face that uses a damaged vertex is left out whole, in SMF as in OBJ: no triangle of its fan stays,
// as a part of it is no face of the file. The triangle after it stays, on its own vertices.
TEST(LoadPolygonFace, SmfFaceWithADamagedVertexIsLeftOutWhole) {
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead);
    std::string text = FaceFile(kU, TFormat::kSmf, ahead);
    text.replace(text.find("v 0.000000 3.000000 0"), 21, "v 0 3 x");
    const TLoaderRead r = ReadThroughLoader(WriteTempFile("polyface", "m.smf", text + "f 1 2 3\n"));
    ASSERT_TRUE(r.Ok) << r.Error;
    ASSERT_EQ(r.Models.size(), 1u);
    TCut cut;
    for (const TTriangle& f : r.Models[0].Faces) cut.push_back({f.V1, f.V2, f.V3});
    EXPECT_EQ(cut, (TCut{{0, 1, 2}}));
    EXPECT_EQ(r.Models[0].Vertices.size(), kU.size() - 1);
    EXPECT_NE(r.Warning.find("1 face that uses a damaged vertex was left out"), std::string::npos) << r.Warning;
  }
}

}  // namespace
