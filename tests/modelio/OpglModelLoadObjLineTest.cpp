// OBJ geometry lines that cannot be read: the file is refused naming the line, for a vertex's number
// depends on every "v" line before it, and a point read as anything else would not be the file's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "modelio/ModelTestSupport.h"
#include "modelio/OpglModelLoad.h"

namespace {

struct TObjLine {
  const char* Name;
  std::string Text;
  const char* Reason;
};
void PrintTo(const TObjLine& r, std::ostream* os) { *os << r.Name; }

const std::string kHead = "g a\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";  // lines 1 to 4

class ObjDamagedGeometryLine : public testing::TestWithParam<TObjLine> {};

TEST_P(ObjDamagedGeometryLine, IsRefusedNamingTheLine) {
  const std::string file = WriteTempFile("objline", "m.obj", GetParam().Text);
  TKeepScene scene;
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(file, scene.Models, scene.Materials));
  EXPECT_EQ(OpglModelLoader->LastError(), GetParam().Reason);
  EXPECT_TRUE(scene.Untouched());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ObjDamagedGeometryLine,
    testing::Values(
        TObjLine{"VertexWordNotANumber", kHead + "v 0 0 blah\nf 1 2 4\n", "a coordinate is not a number (line 5)"},
        TObjLine{"VertexWordWithAnE", kHead + "v 1e 0 0\nf 1 2 4\n", "a coordinate is not a number (line 5)"},
        // Only blanks and tabs part words: any other control byte belongs to its word.
        TObjLine{"VertexStrayControlByte", "g a\nv 0 0 0\nv 1 \x01 0\nv 0 1 0\nf 1 2 3\n",
                 "a coordinate is not a number (line 3)"},
        TObjLine{"VertexVerticalTabInANumber", kHead + "v 0 1 -2\v.5\nf 1 2 4\n",
                 "a coordinate is not a number (line 5)"},
        TObjLine{"VertexNan", kHead + "v 0 nan 0\nf 1 2 4\n", "a coordinate is not a number (line 5)"},
        TObjLine{"VertexInf", kHead + "v inf 0 0\nf 1 2 4\n", "a coordinate is not a number (line 5)"},
        TObjLine{"VertexComma", kHead + "v 1,5 0 0\nf 1 2 4\n", "a coordinate is not a number (line 5)"},
        TObjLine{"VertexHex", kHead + "v 0x10 0 0\nf 1 2 4\n", "a coordinate is not a number (line 5)"},
        TObjLine{"VertexTwoSigns", kHead + "v --1 0 0\nf 1 2 4\n", "a coordinate is not a number (line 5)"},
        TObjLine{"VertexBareDot", kHead + "v . 0 0\nf 1 2 4\n", "a coordinate is not a number (line 5)"},
        TObjLine{"VertexBeyondTheFloats", kHead + "v 1e39 0 0\nf 1 2 4\n",
                 "a coordinate is beyond the range of a float (line 5)"},
        TObjLine{"VertexJustBeyondTheFloats", kHead + "v 0 -3.4028236e+38 0\nf 1 2 4\n",
                 "a coordinate is beyond the range of a float (line 5)"},
        TObjLine{"VertexOfTwoNumbers", "g a\nv 0 0 0\nv 1 2\nv 0 1 0\nf 1 2 3\n",
                 "a point has fewer than three coordinates (line 3)"},
        TObjLine{"VertexAlone", kHead + "v\nf 1 2 3\n", "a point has fewer than three coordinates (line 5)"},
        TObjLine{"NormalOfTwoNumbers", kHead + "vn 0 1\nf 1//1 2//1 3//1\n",
                 "a point has fewer than three coordinates (line 5)"},
        TObjLine{"NormalWordNotANumber", kHead + "vn 0 1 x\nf 1//1 2//1 3//1\n",
                 "a coordinate is not a number (line 5)"},
        TObjLine{"TextureCoordinateAlone", kHead + "vt\nf 1/1 2/1 3/1\n",
                 "a texture coordinate has no number (line 5)"},
        TObjLine{"TextureCoordinateWordNotANumber", kHead + "vt 0.5 y\nf 1/1 2/1 3/1\n",
                 "a coordinate is not a number (line 5)"},
        TObjLine{"FaceOfTwoCorners", kHead + "f 1 2\nf 1 2 3\n", "a face has fewer than three corners (line 5)"},
        TObjLine{"FaceOfTwoCornersWithBadNumbers", kHead + "f 0 99\nf 1 2 3\n",
                 "a face has fewer than three corners (line 5)"},
        TObjLine{"FaceAlone", kHead + "f\nf 1 2 3\n", "a face has fewer than three corners (line 5)"}),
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
}

// ---- line ends ----

// The lines of kLines joined by aEnds[i % size] after line i (and after the last).
const std::vector<std::string> kLines = {"g a", "v 0 0 0", "v 1 0 0", "v 0 1 0", "f 1 2 3", "v 1 x 0", "f 1 2 4"};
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
  std::string Text;
  int DamagedLine;  // the line of "v 1 x 0"
};
void PrintTo(const TLineEndRow& r, std::ostream* os) { *os << r.Name; }

class ObjLineEnds : public testing::TestWithParam<TLineEndRow> {};

TEST_P(ObjLineEnds, SplitLinesAndKeepTheirNumbers) {
  const std::string file = WriteTempFile("objline", "m.obj", GetParam().Text);
  TKeepScene scene;
  EXPECT_FALSE(OpglModelLoader->LoadFromFile(file, scene.Models, scene.Materials));
  EXPECT_EQ(OpglModelLoader->LastError(),
            "a coordinate is not a number (line " + std::to_string(GetParam().DamagedLine) + ")");
}

INSTANTIATE_TEST_SUITE_P(Rows, ObjLineEnds,
                         testing::Values(TLineEndRow{"Lf", Joined({"\n"}), 6}, TLineEndRow{"CrLf", Joined({"\r\n"}), 6},
                                         TLineEndRow{"LoneCr", Joined({"\r"}), 6},
                                         TLineEndRow{"LoneCrWithoutAnEndAfterTheLast", Joined({"\r"}, false), 6},
                                         TLineEndRow{"Mixed", Joined({"\r", "\r\n", "\n"}), 6},
                                         // "\n\r" is two line ends: an empty line between.
                                         TLineEndRow{"LfThenCr", Joined({"\n\r"}), 11},
                                         TLineEndRow{"EmptyLinesOfEachKind", "\n\r\r\n" + Joined({"\r"}), 9},
                                         TLineEndRow{"CrLfAcrossTheBlockEnd", PaddedToTheBlockEnd("\r\n"), 7},
                                         TLineEndRow{"LoneCrAtTheBlockEnd", PaddedToTheBlockEnd("\r"), 7}),
                         [](const auto& i) { return std::string(i.param.Name); });

}  // namespace
