// OBJ point lines ("v", "vn", "vt") that cannot be read or hold more than they take, keywords with a
// control byte glued to them, face lines that are edges, and the line ends and blanks every line is
// split at. A damaged point keeps its number, for the numbers of all later points depend on it; only
// the faces that use it are left out, and each kind of loss is said once, naming its first line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/RowText.h"
#include "common/TestEnv.h"
#include "modelio/ModelTestSupport.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/OpglModelLoadOBJA.h"

namespace {

using TObjRead = TLoaderRead;

TObjRead ReadObj(const std::string& aText) { return ReadThroughLoader(WriteTempFile("objline", "m.obj", aText)); }

// A point as the file wrote it: the scene holds the file's (x, y, z) as (x, z, -y).
std::vector<float> FilePoint(const T3dPoint& p) { return {p.X, -p.Z, p.Y}; }

std::vector<std::vector<float>> FilePoints(const T3DModel& m) {
  std::vector<std::vector<float>> out;
  for (const T3dPoint& p : m.Vertices) out.push_back(FilePoint(p));
  return out;
}

std::vector<std::vector<uint32_t>> Corners(const T3DModel& m) {
  std::vector<std::vector<uint32_t>> out;
  for (const TTriangle& f : m.Faces) out.push_back({f.V1, f.V2, f.V3});
  return out;
}

const std::string kHead = "g a\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";  // lines 1 to 4

// ---- damaged point lines ----

struct TDamagedRow {
  const char* Name;
  std::string Line;  // line 5
  const char* Face;  // a face that uses the point of line 5
  const char* Kind;
  const char* Fault;
};
void PrintTo(const TDamagedRow& r, std::ostream* os) { *os << r.Name; }

class ObjDamagedPointLine : public testing::TestWithParam<TDamagedRow> {};

TEST_P(ObjDamagedPointLine, LeavesOutOnlyTheFacesUsingIt) {
  const TDamagedRow& row = GetParam();
  const TObjRead r = ReadObj(kHead + row.Line + "\n" + row.Face + "\nf 1 2 3\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Models.size(), 1u);
  ASSERT_EQ(r.Models[0].Faces.size(), 1u);
  EXPECT_EQ(FilePoints(r.Models[0]), (std::vector<std::vector<float>>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  EXPECT_EQ(r.Warning, std::string("1 face that uses a damaged ") + row.Kind + " was left out (at line 5)");

  // With no other face the file has nothing to show: refused, naming the line and what is wrong in it.
  TKeepScene scene;
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(
      WriteTempFile("objline", "m.obj", kHead + row.Line + "\n" + row.Face + "\n"), scene.Models, scene.Materials));
  EXPECT_EQ(OpglModelLoader->LastError(),
            std::string("every face in it uses a damaged ") + row.Kind + " (the first at line 5: " + row.Fault + ")");
  EXPECT_TRUE(scene.Untouched());
}

const char* const kNotANumber = "a coordinate is not a number";
const char* const kBeyond = "a coordinate is beyond the range of a float";
const char* const kTooFew = "a point has fewer than three coordinates";
const char* const kGlued = "a control byte is glued to its keyword";

INSTANTIATE_TEST_SUITE_P(
    Rows, ObjDamagedPointLine,
    testing::Values(
        TDamagedRow{"VertexWordNotANumber", "v 0 0 blah", "f 1 2 4", "vertex", kNotANumber},
        TDamagedRow{"VertexWordWithAnE", "v 1e 0 0", "f 1 2 4", "vertex", kNotANumber},
        // Another tool reads this line; its third word is no number.
        TDamagedRow{"VertexSignAfterTheE", "v 1e+2 2.e+1 3.1+e2", "f 1 2 4", "vertex", kNotANumber},
        TDamagedRow{"VertexStrayControlByte", "v 1 \x01 0", "f 1 2 4", "vertex", kNotANumber},
        TDamagedRow{"VertexVerticalTabInANumber", "v 0 1 -2\v.5", "f 1 2 4", "vertex", kNotANumber},
        TDamagedRow{"VertexNan", "v 0 nan 0", "f 1 2 4", "vertex", kNotANumber},
        TDamagedRow{"VertexInf", "v inf 0 0", "f 1 2 4", "vertex", kNotANumber},
        TDamagedRow{"VertexComma", "v 1,5 0 0", "f 1 2 4", "vertex", kNotANumber},
        TDamagedRow{"VertexHex", "v 0x10 0 0", "f 1 2 4", "vertex", kNotANumber},
        TDamagedRow{"VertexTwoSigns", "v --1 0 0", "f 1 2 4", "vertex", kNotANumber},
        TDamagedRow{"VertexBareDot", "v . 0 0", "f 1 2 4", "vertex", kNotANumber},
        TDamagedRow{"VertexBeyondTheFloats", "v 1e39 0 0", "f 1 2 4", "vertex", kBeyond},
        TDamagedRow{"VertexJustBeyondTheFloats", "v 0 -3.4028236e+38 0", "f 1 2 4", "vertex", kBeyond},
        TDamagedRow{"VertexBeyondTheFloatsWithoutExponent", "v 1" + std::string(60, '0') + " 0 0", "f 1 2 4", "vertex",
                    kBeyond},
        TDamagedRow{"VertexOfTwoNumbers", "v 1 2", "f 1 2 4", "vertex", kTooFew},
        TDamagedRow{"VertexAlone", "v", "f 1 2 4", "vertex", kTooFew},
        TDamagedRow{"VertexCutByAComment", "v 1 2 #3", "f 1 2 4", "vertex", kTooFew},
        TDamagedRow{"NormalOfTwoNumbers", "vn 0 1", "f 1//1 2//1 3//1", "normal", kTooFew},
        TDamagedRow{"NormalWordNotANumber", "vn 0 1 x", "f 1//1 2//1 3//1", "normal", kNotANumber},
        TDamagedRow{"TextureCoordinateAlone", "vt", "f 1/1 2/1 3/1", "texture coordinate",
                    "a texture coordinate has no number"},
        TDamagedRow{"TextureCoordinateWordNotANumber", "vt 0.5 y", "f 1/1 2/1 3/1", "texture coordinate", kNotANumber},
        TDamagedRow{"TextureCoordinateBeyondTheFloats", "vt 0 1e40", "f 1/1 2/1 3/1", "texture coordinate", kBeyond},
        // Read as an unknown statement, such a line would move every later point to another number.
        TDamagedRow{"VertexKeywordWithAControlByte", "v\x01 1 0 0", "f 1 2 4", "vertex", kGlued},
        TDamagedRow{"VertexKeywordWithAFormFeedBeforeItsNumbers",
                    "v\x0c"
                    "1 0 0",
                    "f 1 2 4", "vertex", kGlued},
        TDamagedRow{"VertexKeywordWithDel", "V\x7f 1 0 0", "f 1 2 4", "vertex", kGlued},
        TDamagedRow{"VertexKeywordAfterAControlByte", "\x1bv 1 0 0", "f 1 2 4", "vertex", kGlued},
        TDamagedRow{"NormalKeywordWithAControlByte", "vn\x01 0 0 1", "f 1//1 2//1 3//1", "normal", kGlued},
        TDamagedRow{"NormalKeywordCutByAControlByte", "\tvn\x02x 0 0 1", "f 1//1 2//1 3//1", "normal", kGlued},
        TDamagedRow{"TextureCoordinateKeywordWithAControlByte", "vt\x01 0.5 0.5", "f 1/1 2/1 3/1", "texture coordinate",
                    kGlued}),
    [](const auto& i) { return std::string(i.param.Name); });

// The points after a damaged one keep their numbers, counted from the start and back from the end.
TEST(ObjDamagedPoint, KeepsItsNumber) {
  const TObjRead r = ReadObj(
      "g a\nv 0 0 0\nv 1 0 0\nv 0 1 x\nv 1 1 0\n"
      "f 1 2 4\nf -4 -3 -2\nf -1 2 3\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Models[0].Faces.size(), 1u);
  EXPECT_EQ(FilePoints(r.Models[0]), (std::vector<std::vector<float>>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
  EXPECT_EQ(r.Warning, "2 faces that use a damaged vertex were left out (the first at line 4)");
}

// A face may name points written after it: whether it uses a damaged one is known only at the end,
// and then the whole face goes, not only the triangles of it that touch the point.
TEST(ObjDamagedPoint, FacesNamingItAheadGoWhole) {
  const TObjRead r = ReadObj(
      "g a\nf 1 2 3 4\nf 1 2 3\ng b\nf 5 6 7\n"                          // lines 1 to 5
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 x\nv 5 0 0\nv 6 0 0\nv 5 1 0\n"  // lines 6 to 12
      "f 2 3 4\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Models.size(), 2u);
  EXPECT_EQ(FilePoints(r.Models[0]), (std::vector<std::vector<float>>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  EXPECT_EQ(FilePoints(r.Models[1]), (std::vector<std::vector<float>>{{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}));
  EXPECT_EQ(r.Models[0].Faces.size(), 1u);
  EXPECT_EQ(r.Models[1].Faces.size(), 1u);
  EXPECT_EQ(r.Warning, "2 faces that use a damaged vertex were left out (the first at line 9)");
}

// Each kind of loss is said once, with its count and first line, whatever the kinds of point.
TEST(ObjDamagedPoint, EachKindOfLossIsSaidOnce) {
  const TObjRead r = ReadObj(kHead +
                             "v x 0 0\n"           // 5: vertex 4, used
                             "vn 0 0 1\nvn 0 0\n"  // 7: normal 2, used
                             "vt 0.5 oops\n"       // 8: no face uses it
                             "v 0 0 1 2 3\n"       // 9: vertex 5, one number too many
                             "f 1 2 4\nf 1//2 2//1 3//1\nf 1 2 4 3\nf 1 2 5\nf 3 2 5\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Models[0].Faces.size(), 2u);
  EXPECT_EQ(r.Warning,
            "3 faces that use a damaged vertex or normal were left out (the first at line 5); "
            "1 damaged texture coordinate line that no face uses was passed over (at line 8); "
            "1 vertex line has words beyond its numbers, which were passed over (at line 9)");
}

// The points after a line with a control byte glued to its keyword keep their numbers, in every kind
// of list, so the faces after it land on their own points: a 0..1 square stays one.
TEST(ObjDamagedPoint, KeywordWithAControlByteKeepsTheNumbersAfterIt) {
  const TObjRead r = ReadObj(
      "g a\nv 0 0 0\nv\x01 5 5 5\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 5 5 0\n"  // lines 1 to 7
      "vt\x01 0.5 0.5\nvt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\n"                 // lines 8 to 12
      "vn\x01 0 1 0\nvn 0 0 1\n"                                         // lines 13, 14
      "f 1/2/2 3/3/2 4/4/2\nf 3/3/2 5/5/2 4/4/2\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Models.size(), 1u);
  EXPECT_EQ(FilePoints(r.Models[0]), (std::vector<std::vector<float>>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
  ASSERT_EQ(r.Models[0].TextureCoords.size(), 4u);
  EXPECT_EQ(r.Models[0].TextureCoords[3].tS, 1.0f);
  EXPECT_EQ(r.Models[0].TextureCoords[3].tT, 1.0f);
  ASSERT_EQ(r.Models[0].Normals.size(), 1u);
  EXPECT_EQ(FilePoint(r.Models[0].Normals[0]), (std::vector<float>{0, 0, 1}));
  EXPECT_EQ(r.Warning,
            "3 damaged vertex, normal or texture coordinate lines that no face uses were passed over (the first at "
            "line 3)");

  // The counting pass alone counts them as the reader does.
  T3dModels models;
  TGLMaterials materials;
  uint32_t v = 0, n = 0, t = 0, f = 0;
  ASSERT_TRUE(OpglModelLoadObjAer->InitialModels(
      WriteTempFile("objline", "m.obj", "v\x01 1 0 0\nvn\x01 0 0 1\nvt\x01 0 0\nv 0 0 0\nv 1 0 0\nf 1 2 3\n"), models,
      materials, v, n, t, f));
  EXPECT_EQ(v, 3u);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(t, 1u);
}

// A face line with a control byte glued to its keyword cannot be read: the file is refused, naming it,
// as for any face line that cannot be read, whatever its corners.
struct TGluedFaceRow {
  const char* Name;
  std::string Line;  // line 5
};
void PrintTo(const TGluedFaceRow& r, std::ostream* os) { *os << r.Name; }

class ObjGluedFaceKeyword : public testing::TestWithParam<TGluedFaceRow> {};

TEST_P(ObjGluedFaceKeyword, RefusesTheFileNamingTheLine) {
  TKeepScene scene;
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(WriteTempFile("objline", "m.obj", kHead + GetParam().Line + "\nf 1 2 3\n"),
                                             scene.Models, scene.Materials));
  EXPECT_EQ(OpglModelLoader->LastError(), "a face line has a control byte glued to its keyword (line 5)");
  EXPECT_TRUE(scene.Untouched());
  // Also where no other face would make the file one to read.
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(WriteTempFile("objline", "m.obj", kHead + GetParam().Line + "\n"),
                                             scene.Models, scene.Materials));
  EXPECT_EQ(OpglModelLoader->LastError(), "a face line has a control byte glued to its keyword (line 5)");
}

INSTANTIATE_TEST_SUITE_P(Rows, ObjGluedFaceKeyword,
                         testing::Values(TGluedFaceRow{"Soh", "f\x01 1 3 2"},
                                         TGluedFaceRow{"FormFeed",
                                                       "F\x0c"
                                                       "1 3 2"},
                                         TGluedFaceRow{"Del", "f\x7f 1 3 2"},
                                         TGluedFaceRow{"ControlByteBefore",
                                                       "  \x01"
                                                       "f 1 3 2"},
                                         TGluedFaceRow{"OfTwoCorners", "f\x01 1 3"}),
                         [](const auto& i) { return std::string(i.param.Name); });

// A control byte that is not glued to a known keyword leaves the line what it was: an unknown
// statement (passed over as before) or a line whose words say what is wrong.
TEST(ObjGluedKeyword, OnlyKnownKeywordsAreDamagedByIt) {
  const TObjRead r = ReadObj(kHead + "s\x01 1\nvp\x01 0.5\nl\x01 1 2\n\x1a\nf 1 2 3\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Models[0].Faces.size(), 1u);
  EXPECT_EQ(r.Warning, "");
}

// ---- edges ----

// Exporters write loose edges as "f" lines of two corners, or one: like "l" lines they give no face
// and cost nothing. Their numbers are not read (the program shows no edges, whatever they join).
struct TEdgeRow {
  const char* Name;
  const char* Line;
};
void PrintTo(const TEdgeRow& r, std::ostream* os) { *os << r.Name; }

class ObjEdgeLine : public testing::TestWithParam<TEdgeRow> {};

TEST_P(ObjEdgeLine, GivesNoFaceAndNoRefusal) {
  const std::string edge = GetParam().Line;
  const TObjRead r = ReadObj(kHead + edge + "\nf 1 2 3\n" + edge + "\nf 3 2 1\ng b\n" + edge + "\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Models.size(), 2u);
  EXPECT_EQ(Corners(r.Models[0]), (std::vector<std::vector<uint32_t>>{{0, 1, 2}, {2, 1, 0}}));
  EXPECT_TRUE(r.Models[1].Faces.empty());
  EXPECT_EQ(r.Warning, "");
}

INSTANTIATE_TEST_SUITE_P(Rows, ObjEdgeLine,
                         testing::Values(TEdgeRow{"TwoCorners", "f 1 2"}, TEdgeRow{"OneCorner", "f 3"},
                                         TEdgeRow{"NoCorner", "f"}, TEdgeRow{"TwoFullCorners", "f 1/1/1 2/2/2"},
                                         TEdgeRow{"TwoCornersAndAComment", "f 1 2 # 3"},
                                         TEdgeRow{"NumbersNotRead", "f 0 99"}, TEdgeRow{"WordsNotRead", "f a -7"}),
                         [](const auto& i) { return std::string(i.param.Name); });

// A file whose face lines are all edges has nothing to show: refused, saying so.
TEST(ObjEdgeLines, AloneAreRefusedSayingTheyAreEdges) {
  TKeepScene scene;
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(WriteTempFile("objline", "m.obj", kHead + "l 1 2\nf 1 2\nf 2 3\nf 3\n"),
                                             scene.Models, scene.Materials));
  EXPECT_EQ(OpglModelLoader->LastError(),
            "no faces were found in it: its 3 face lines are edges, of fewer than three corners (the first at line 6)");
  EXPECT_TRUE(scene.Untouched());
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(WriteTempFile("objline", "m.obj", kHead + "f 1 2\n"), scene.Models,
                                             scene.Materials));
  EXPECT_EQ(OpglModelLoader->LastError(),
            "no faces were found in it: its one face line is an edge, of fewer than three corners (line 5)");
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(WriteTempFile("objline", "m.obj", kHead + "l 1 2\n"), scene.Models,
                                             scene.Materials));
  EXPECT_EQ(OpglModelLoader->LastError(), "no faces were found in it");

  // Edges are no faces in the counts either.
  uint32_t v = 0, n = 0, t = 0, f = 0;
  EXPECT_FALSE(OpglModelLoadObjAer->GetFileInfo(WriteTempFile("objline", "m.obj", kHead + "f 1 2\n"), v, n, t, f));
  EXPECT_EQ(f, 0u);
}

// ---- which line a note names ----

// A face may name a normal or texture coordinate written after it, as it may a vertex: whether it uses
// a damaged one is known only at the end, and then the face goes.
struct TAheadRow {
  const char* Name;
  const char* Face;   // line 5
  const char* Point;  // line 7
  const char* Kind;
};
void PrintTo(const TAheadRow& r, std::ostream* os) { *os << r.Name; }

class ObjDamagedPointAhead : public testing::TestWithParam<TAheadRow> {};

TEST_P(ObjDamagedPointAhead, FaceNamingItIsLeftOut) {
  const TAheadRow& row = GetParam();
  const TObjRead r = ReadObj(kHead + row.Face + "\nf 1 2 3\n" + row.Point + "\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Models[0].Faces.size(), 1u);
  EXPECT_EQ(r.Warning, std::string("1 face that uses a damaged ") + row.Kind + " was left out (at line 7)");
}

INSTANTIATE_TEST_SUITE_P(Rows, ObjDamagedPointAhead,
                         testing::Values(TAheadRow{"Vertex", "f 1 2 4", "v 1 x 0", "vertex"},
                                         TAheadRow{"Normal", "f 1//1 2//1 3//1", "vn 0 0", "normal"},
                                         TAheadRow{"TextureCoordinate", "f 1/1 2/1 3/1", "vt x", "texture coordinate"},
                                         TAheadRow{"NormalOfOneCorner", "f 1 2 3//1", "vn\x01 0 0 1", "normal"}),
                         [](const auto& i) { return std::string(i.param.Name); });

// Every damaged point a left-out face uses counts as used, also where one corner uses several: none of
// them is said to be unused.
TEST(ObjDamagedPoint, AllThatACornerUsesCountAsUsed) {
  const std::string points = "v x 0 0\nvt y\nvn 0 0\n";  // lines 5 to 7
  for (const bool ahead : {false, true}) {
    const TObjRead r =
        ReadObj(ahead ? kHead + "f 4/1/1 2 3\nf 1 2 3\n" + points : kHead + points + "f 4/1/1 2 3\nf 1 2 3\n");
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Models[0].Faces.size(), 1u);
    EXPECT_EQ(r.Warning, "1 face that uses a damaged vertex, normal or texture coordinate was left out (at line " +
                             std::to_string(ahead ? 7 : 5) + ")")
        << (ahead ? "named ahead" : "named after");
  }
}

// The extra-words note names the first such line of the file, not the last.
TEST(ObjPointLineWords, NoteNamesTheFirstLine) {
  const TObjRead r = ReadObj(kHead + "v 1 2 3 4 5\nvn 0 0 1 9\nvt 0 0 0 0\nf 1 2 3\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Warning,
            "3 vertex, normal or texture coordinate lines have words beyond their numbers, which were passed over "
            "(the first at line 5)");
}

// ---- point lines holding more than they take ----

struct TExtraRow {
  const char* Name;
  const char* Line;  // line 5; its point is (1, 2, 3), or (0.25, 0.5) for a texture coordinate
  std::string Warning;
};
void PrintTo(const TExtraRow& r, std::ostream* os) { *os << r.Name; }

class ObjPointLineWords : public testing::TestWithParam<TExtraRow> {};

TEST_P(ObjPointLineWords, PointIsReadAndExtraWordsSaid) {
  const TExtraRow& row = GetParam();
  const std::string line = row.Line;
  const char* face = line.rfind("vn", 0) == 0   ? "f 1//1 2//1 3//1"
                     : line.rfind("vt", 0) == 0 ? "f 1/1 2/1 3/1"
                                                : "f 1 2 4";
  const TObjRead r = ReadObj(kHead + line + "\n" + face + "\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  const T3DModel& m = r.Models[0];
  if (line.rfind("vn", 0) == 0) {
    ASSERT_EQ(m.Normals.size(), 1u);
    EXPECT_EQ(FilePoint(m.Normals[0]), (std::vector<float>{1, 2, 3}));
  } else if (line.rfind("vt", 0) == 0) {
    ASSERT_EQ(m.TextureCoords.size(), 1u);
    EXPECT_EQ(m.TextureCoords[0].tS, 0.25f);
    EXPECT_EQ(m.TextureCoords[0].tT, 0.5f);
  } else {
    ASSERT_EQ(m.Vertices.size(), 3u);
    EXPECT_EQ(FilePoint(m.Vertices[2]), (std::vector<float>{1, 2, 3}));
  }
  EXPECT_EQ(r.Warning, row.Warning);
}

const std::string kVertexExtra = "1 vertex line has words beyond its numbers, which were passed over (at line 5)";

INSTANTIATE_TEST_SUITE_P(
    Rows, ObjPointLineWords,
    testing::Values(TExtraRow{"VertexWithW", "v 1 2 3 1", ""}, TExtraRow{"VertexWithColours", "v 1 2 3 0.5 0.25 1", ""},
                    TExtraRow{"VertexWithWAndColours", "v 1 2 3 1 0.5 0.25 1", ""},
                    TExtraRow{"VertexWithAComment", "v 1 2 3 # red", ""},
                    TExtraRow{"VertexOfFiveNumbers", "v 1 2 3 4 5", kVertexExtra},
                    TExtraRow{"VertexOfEightNumbers", "v 1 2 3 1 0 0 0 9", kVertexExtra},
                    TExtraRow{"VertexWithAWord", "v 1 2 3 red", kVertexExtra},
                    TExtraRow{"VertexWithAColourWord", "v 1 2 3 0.5 red 1", kVertexExtra},
                    TExtraRow{"NormalOfFourNumbers", "vn 1 2 3 4",
                              "1 normal line has words beyond its numbers, which were passed over (at line 5)"},
                    TExtraRow{"TextureCoordinateWithW", "vt 0.25 0.5 0", ""},
                    TExtraRow{
                        "TextureCoordinateOfFourNumbers", "vt 0.25 0.5 0 7",
                        "1 texture coordinate line has words beyond its numbers, which were passed over (at line 5)"}),
    [](const auto& i) { return std::string(i.param.Name); });

// "vt u" is the format's own short form: v is 0, not made up.
TEST(ObjGeometryLine, TextureCoordinateOfOneNumberHasVZero) {
  const std::string file = WriteTempFile("objline", "m.obj", kHead + "vt 0.75\nf 1/1 2/1 3/1\n");
  T3dModels models;
  TGLMaterials materials;
  ASSERT_TRUE(OpglModelLoader->LoadFromFile(file, models, materials)) << OpglModelLoader->LastError();
  ASSERT_EQ(models[0].TextureCoords.size(), 1u);
  EXPECT_EQ(models[0].TextureCoords[0].tS, 0.75f);
  EXPECT_EQ(models[0].TextureCoords[0].tT, 0.0f);
  EXPECT_EQ(OpglModelLoader->LastWarning(), "");
}

// ---- line ends ----

// The lines of kLines joined by aEnds[i % size] after line i (and after the last).
const std::vector<std::string> kLines = {"g a", "v 0 0 0", "v 1 0 0", "v 0 1 0", "v 1 x 0", "f 1 2 3", "f 1 2 4"};
std::string Joined(const std::vector<std::string>& aEnds, bool aEndTheLast = true) {
  std::string out;
  for (std::size_t i = 0; i < kLines.size(); ++i)
    out += kLines[i] + (i + 1 < kLines.size() || aEndTheLast ? aEnds[i % aEnds.size()] : "");
  return out;
}

// A comment line whose line end starts at the last byte of the reader's first block (4 MB) and
// aEnd joining the lines after it.
std::string PaddedToTheBlockEnd(const std::string& aEnd) {
  return "#" + std::string((std::size_t{4} << 20) - 2, 'c') + aEnd + Joined({aEnd});
}

struct TLineEndRow {
  const char* Name;
  TRowText Text;
  int DamagedLine;  // the line of "v 1 x 0"
};
void PrintTo(const TLineEndRow& r, std::ostream* os) { *os << r.Name; }

class ObjLineEnds : public testing::TestWithParam<TLineEndRow> {};

TEST_P(ObjLineEnds, SplitLinesAndKeepTheirNumbers) {
  const TObjRead r = ReadObj(GetParam().Text());
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Models.size(), 1u);
  EXPECT_EQ(r.Models[0].Name, "a");
  EXPECT_EQ(FilePoints(r.Models[0]), (std::vector<std::vector<float>>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  EXPECT_EQ(r.Warning,
            "1 face that uses a damaged vertex was left out (at line " + std::to_string(GetParam().DamagedLine) + ")");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ObjLineEnds,
    testing::Values(TLineEndRow{"Lf", Joined({"\n"}), 5}, TLineEndRow{"CrLf", Joined({"\r\n"}), 5},
                    TLineEndRow{"LoneCr", Joined({"\r"}), 5},
                    TLineEndRow{"LoneCrWithoutAnEndAfterTheLast", Joined({"\r"}, false), 5},
                    TLineEndRow{"Mixed", Joined({"\r", "\r\n", "\n"}), 5},
                    // "\n\r" is two line ends: an empty line between.
                    TLineEndRow{"LfThenCr", Joined({"\n\r"}), 9},
                    TLineEndRow{"EmptyLinesOfEachKind", "\n\r\r\n" + Joined({"\r"}), 8},
                    TLineEndRow{"CrLfAcrossTheBlockEnd", [] { return PaddedToTheBlockEnd("\r\n"); }, 6},
                    TLineEndRow{"LoneCrAtTheBlockEnd", [] { return PaddedToTheBlockEnd("\r"); }, 6}),
    [](const auto& i) { return std::string(i.param.Name); });

// ---- lines continued with a backslash ----

// A line that ends in a backslash goes on with the next, whatever the keyword; the notes name the file's
// own lines. Each text holds one square face over four vertices and a damaged vertex no face uses.
struct TContinuedRow {
  const char* Name;
  std::string Text;
  int DamagedLine;  // the line of "v 1 x 0"
};
void PrintTo(const TContinuedRow& r, std::ostream* os) { *os << r.Name; }

class ObjContinuedLine : public testing::TestWithParam<TContinuedRow> {};

TEST_P(ObjContinuedLine, JoinsTheNextLine) {
  const TObjRead r = ReadObj(GetParam().Text);
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Models.size(), 1u);
  EXPECT_EQ(r.Models[0].Name, "a b");
  EXPECT_EQ(Corners(r.Models[0]).size(), 2u);
  EXPECT_EQ(r.Models[0].Vertices.size(), 4u);
  EXPECT_EQ(r.Warning, "1 damaged vertex line that no face uses was passed over (at line " +
                           std::to_string(GetParam().DamagedLine) + ")");
}

const std::string kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, ObjContinuedLine,
    testing::Values(TContinuedRow{"FaceOverTwoLines", "g a b\n" + kSquare + "f 1 2 \\\n3 4\nv 1 x 0\n", 8},
                    TContinuedRow{"CrLf", "g a b\r\n" + kSquare + "f 1 2\\\r\n 3 4\r\nv 1 x 0\r\n", 8},
                    TContinuedRow{"BlanksAfterTheBackslash", "g a b\n" + kSquare + "f 1 2 \\ \t\n3 4\nv 1 x 0\n", 8},
                    TContinuedRow{"OverThreeLines", "g a b\n" + kSquare + "f 1\\\n2\\\n3 4\nv 1 x 0\n", 9},
                    TContinuedRow{"GroupAndVertex",
                                  "g a\\\nb\nv 0 0 0\nv 1 \\\n0 0\n" + kSquare.substr(16) + "f 1 2 3 4\nv 1 x 0\n", 9},
                    TContinuedRow{"LastLineOfTheFile", "g a b\n" + kSquare + "v 1 x 0\nf 1 2 3 4 \\\n", 6},
                    // A comment's backslash, as at the end of a Windows folder's path, does not take the line after it.
                    TContinuedRow{"CommentEndingInABackslash",
                                  "# made in C:\\models\\\ng a b\n" + kSquare + "f 1 2 3 4\nv 1 x 0\n", 8}),
    [](const auto& i) { return std::string(i.param.Name); });

TEST(ObjContinuedLine, FaultNamesTheFirstOfTheLinesJoined) {
  TKeepScene scene;
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(WriteTempFile("objline", "m.obj", kSquare + "f 1 \\\n2 \\\nx 4\n"),
                                             scene.Models, scene.Materials));
  EXPECT_EQ(OpglModelLoader->LastError(), "a face's vertex number is not a whole number (line 5)");
  EXPECT_TRUE(scene.Untouched());
}

// ---- corners that name a normal or texture coordinate the file does not have ----

// The corner keeps its vertex; the face is read as one that names no normal (its normals are made from
// its shape) or no texture coordinate, and the corners are said once.
struct TMissingRow {
  const char* Name;
  std::string Text;  // after kSquare
  std::size_t Faces;
  const char* Warning;
};
void PrintTo(const TMissingRow& r, std::ostream* os) { *os << r.Name; }

class ObjCornerNamesMissing : public testing::TestWithParam<TMissingRow> {};

TEST_P(ObjCornerNamesMissing, KeepsThePositionAndSaysSo) {
  const TObjRead r = ReadObj(kSquare + GetParam().Text);
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Models.size(), 1u);
  const T3DModel& m = r.Models[0];
  ASSERT_EQ(m.Faces.size(), GetParam().Faces);
  EXPECT_EQ(m.Vertices.size(), 4u);
  // Normals made from the shape: the square faces +z in the file, +y in the scene.
  for (const TTriangle& f : m.Faces)
    for (const uint32_t n : f.NormalIDs) {
      ASSERT_LT(n, m.Normals.size());
      EXPECT_NEAR(m.Normals[n].Y, 1.0f, 1e-6f);
    }
  for (const TTriangle& f : m.Faces)
    for (const uint32_t t : f.TextureIDs)
      EXPECT_TRUE(t == 0 && (m.TextureCoords.empty() || t < m.TextureCoords.size()));
  EXPECT_EQ(r.Warning, GetParam().Warning);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ObjCornerNamesMissing,
    testing::Values(
        TMissingRow{"NormalsWithoutNormalLines", "f 1//1 2//1 3//1 4//1\n", 2,
                    "4 face corners that name a normal the file does not have were read without them (the first at "
                    "line 5)"},
        TMissingRow{"TextureWithoutTextureLines", "f 1/1 2/2 3/3\nf 1/4 3/5 4/6\n", 2,
                    "6 face corners that name a texture coordinate the file does not have were read without them (the "
                    "first at line 5)"},
        TMissingRow{"BothBeyondTheirLists", "vt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\nf 1/2/2 3/1/1 4/1/1\n", 2,
                    "1 face corner that names a normal or texture coordinate the file does not have was read without "
                    "it (at line 8)"},
        TMissingRow{"OneCornerOfAFace", "vn 0 0 -1\nf 1//1 2//1 3//2 4//1\n", 2,
                    "1 face corner that names a normal the file does not have was read without it (at line 6)"}),
    [](const auto& i) { return std::string(i.param.Name); });

// A number outside every list is said as out of range, in the SMF reader's words; a negative one counts
// back, however far past the first.
struct TRangeRow {
  const char* Name;
  std::string Face;
  const char* Error;
};
void PrintTo(const TRangeRow& r, std::ostream* os) { *os << r.Name; }

class ObjFaceNumberOutOfRange : public testing::TestWithParam<TRangeRow> {};

TEST_P(ObjFaceNumberOutOfRange, RefusesNamingTheNumber) {
  TKeepScene scene;
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(WriteTempFile("objline", "m.obj", kSquare + GetParam().Face + "\n"),
                                             scene.Models, scene.Materials));
  EXPECT_EQ(OpglModelLoader->LastError(), GetParam().Error);
  EXPECT_TRUE(scene.Untouched());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ObjFaceNumberOutOfRange,
    testing::Values(
        TRangeRow{"Zero", "f 0 1 2",
                  "a face names vertex 0, which is out of range (the file has 4 vertices, numbered from 1) (line 5)"},
        TRangeRow{"Beyond", "f 1 2 5",
                  "a face names vertex 5, which is out of range (the file has 4 vertices, numbered from 1) (line 5)"},
        TRangeRow{"Int64Max", "f 1 2 9223372036854775807",
                  "a face names vertex 9223372036854775807, which is out of range (the file has 4 vertices, "
                  "numbered from 1) (line 5)"},
        TRangeRow{"HundredDigits", "f 1 2 " + std::string(100, '9'),
                  "a face names vertex 999999999999999999999..., which is out of range (the file has 4 vertices, "
                  "numbered from 1) (line 5)"},
        TRangeRow{"TextureZero", "f 1/0 2/1 3/1",
                  "a face names texture coordinate 0, which is out of range (the file has 0 texture coordinates, "
                  "numbered from 1) (line 5)"},
        TRangeRow{"BackPastTheFirst", "f 1 2 -5",
                  "a face's vertex number -5 counts back past the first vertex (line 5)"},
        TRangeRow{"Int64Min", "f 1 2 -9223372036854775808",
                  "a face's vertex number -9223372036854775808 counts back past the first vertex (line 5)"}),
    [](const auto& i) { return std::string(i.param.Name); });

}  // namespace
