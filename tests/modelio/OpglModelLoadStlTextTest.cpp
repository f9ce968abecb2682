// An ASCII STL is told by what it holds, not by its first lines: a text opens as text, whatever its line
// ends, first line or blank lines, and a file is binary only where its size holds the records its count
// gives. What a read leaves out is told once, after the read, and only where something was left out.
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/RowText.h"
#include "common/TestEnv.h"
#include "modelio/ModelTestSupport.h"
#include "modelio/OpglModelLoad.h"

namespace {

std::vector<std::string> FacetLines(int aCount) { return StlFacetLines(aCount, "part"); }
size_t At(int i, int k) { return StlLineAt(i, k); }
std::string Joined(const std::vector<std::string>& aLines, const std::string& aEnd = "\n") {
  return JoinedLines(aLines, aEnd);
}

std::string Twelve() { return Joined(FacetLines(12)); }

// What a read through the model loader's door gave.
struct TRead {
  bool Ok = false;
  T3dModels Models;
  std::string Error, Warning;
  std::vector<std::string> Notices;  // message boxes shown while it read
  // The x of each facet's first corner, less one: the facet's number in FacetLines.
  std::vector<int> Facets() const {
    std::vector<int> out;
    if (Models.size() != 1) return out;
    for (const TTriangle& f : Models[0].Faces) out.push_back(static_cast<int>(Models[0].Vertices[f.V1].X) - 1);
    return out;
  }
};

TRead Read(const std::string& aBytes) {
  const std::string fn = WriteTempFile("stltext", "m.stl", aBytes);
  TRead r;
  TGLMaterials materials;
  TUiScope ui;
  r.Ok = OpglModelLoader->LoadFromFile(fn, r.Models, materials);
  r.Error = OpglModelLoader->LastError();
  r.Warning = OpglModelLoader->LastWarning();
  r.Notices = ui.Notices();
  return r;
}

std::vector<int> Upto(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

// ---- a text opens as text ----

struct TTextRow {
  const char* Name;
  std::function<std::string()> Bytes;
  TRowText Model;  // the model's name
};
void PrintTo(const TTextRow& r, std::ostream* os) { *os << r.Name; }

class StlTextOpens : public testing::TestWithParam<TTextRow> {};

TEST_P(StlTextOpens, WithAllItsFacets) {
  const std::string bytes = GetParam().Bytes();
  EXPECT_TRUE(OpglModelLoader->IsAscii_STL(WriteTempFile("stltext", "d.stl", bytes)));
  const TRead r = Read(bytes);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Facets(), Upto(12));
  EXPECT_EQ(r.Models[0].Name, GetParam().Model());
  EXPECT_EQ(r.Warning, "");
  EXPECT_TRUE(r.Notices.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StlTextOpens,
    testing::Values(TTextRow{"LoneCrLineEnds", [] { return Joined(FacetLines(12), "\r"); }, "part"},
                    TTextRow{"NoSolidLine",
                             [] {
                               std::vector<std::string> l = FacetLines(12);
                               l.erase(l.begin());
                               return Joined(l);
                             },
                             "m"},
                    TTextRow{"SolidMisspelt",
                             [] {
                               std::vector<std::string> l = FacetLines(12);
                               l[0] = "sold part";
                               return Joined(l);
                             },
                             "m"},
                    TTextRow{"LongSolidName",
                             [] {
                               std::vector<std::string> l = FacetLines(12);
                               l[0] = "solid " + std::string(200000, 'n');
                               return Joined(l);
                             },
                             [] { return std::string(200000, 'n'); }},
                    TTextRow{"LongCommentFirst",
                             [] {
                               std::vector<std::string> l = FacetLines(12);
                               l.insert(l.begin(), "; made by a tool " + std::string(200000, '-'));
                               return Joined(l);
                             },
                             "part"},
                    TTextRow{"SixtyBlankLinesAfterSolid",
                             [] {
                               std::vector<std::string> l = FacetLines(12);
                               l.insert(l.begin() + 1, 60, "");
                               return Joined(l);
                             },
                             "part"},
                    TTextRow{"CrLfLineEnds", [] { return Joined(FacetLines(12), "\r\n"); }, "part"},
                    // As CAD tools write it: every keyword in capitals, an A in "FACET" and "NORMAL" too.
                    TTextRow{"AllCapitals",
                             [] {
                               std::string t = Joined(FacetLines(12));
                               for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                               return t;
                             },
                             "part"}),
    [](const testing::TestParamInfo<TTextRow>& i) { return std::string(i.param.Name); });

// ---- a file that is neither is refused for what it is ----

struct TRefusedRow {
  const char* Name;
  std::function<std::string()> Bytes;
  std::string Reason;  // all of it
};
void PrintTo(const TRefusedRow& r, std::ostream* os) { *os << r.Name; }

class StlTextRefused : public testing::TestWithParam<TRefusedRow> {};

TEST_P(StlTextRefused, ForItsOwnFault) {
  const TRead r = Read(GetParam().Bytes());
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Error, GetParam().Reason);
  EXPECT_TRUE(r.Notices.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StlTextRefused,
    testing::Values(
        // Bytes 80 to 83 of a text count at least 0x09090909 triangles: never the binary count's fault.
        TRefusedRow{"NulInLineOne",
                    [] {
                      std::string s = Twelve();
                      s[2] = '\0';
                      return s;
                    },
                    "it holds a NUL character at offset 2, which no text model holds"},
        TRefusedRow{"ProseWithoutFacets",
                    [] {
                      return std::string(
                          "Notes for the workshop.\nThe relief goes on the left wall.\nCall before ten, or after "
                          "four.\n");
                    },
                    "no faces were found in it: it holds no ASCII STL facet"},
        TRefusedRow{"SolidWithoutFacets", [] { return "solid part\n" + std::string(100, '\n') + "endsolid part\n"; },
                    "no faces were found in it: it holds no ASCII STL facet"},
        TRefusedRow{"ShortSolidWithoutFacets", [] { return std::string("solid part\nendsolid part\n"); },
                    "no faces were found in it: it holds no ASCII STL facet, and its 25 bytes are too few for a "
                    "binary STL"},
        // The one facet line is broken: only the vertex lines tell a text, and its NUL is a text's fault.
        TRefusedRow{"NulBetweenFacetAndNormal",
                    [] {
                      std::vector<std::string> l = FacetLines(1);
                      l[At(0, 0)] = std::string("  facet\0normal 1 0 0", 20);
                      return Joined(l);
                    },
                    "it holds a NUL character at offset 18, which no text model holds"},
        // A facet line that opens nothing costs no facet, but no facet is there either.
        TRefusedRow{"OnlyAStrayFacetLine", [] { return std::string("solid part\n  facet\nendsolid part\n"); },
                    "no faces were found in it: it holds no whole facet (1 stray line, the first at line 2)"}),
    [](const testing::TestParamInfo<TRefusedRow>& i) { return std::string(i.param.Name); });

// ---- binary by size and count ----

// A binary STL of aCount records, facet i with the corners (i + 1, 0, 0), (i + 1, 1, 0), (i + 1, 0, 1);
// aHeader starts the 80-byte header, the rest of which is blanks.
std::string Binary(uint32_t aCount, const std::string& aHeader) {
  std::string s = aHeader + std::string(80 - aHeader.size(), ' ');
  s.append(reinterpret_cast<const char*>(&aCount), 4);
  for (uint32_t i = 0; i < aCount; ++i) {
    const float x = static_cast<float>(i + 1);
    const float v[12] = {1, 0, 0, x, 0, 0, x, 1, 0, x, 0, 1};
    char rec[50] = {};
    std::memcpy(rec, v, sizeof v);
    s.append(rec, 50);
  }
  return s;
}

struct TBinaryRow {
  const char* Name;
  std::string Header;
  std::string Trailing;  // bytes after the last record
};
void PrintTo(const TBinaryRow& r, std::ostream* os) { *os << r.Name; }

class StlBinaryBySize : public testing::TestWithParam<TBinaryRow> {};

TEST_P(StlBinaryBySize, OpensAsBinary) {
  const std::string bytes = Binary(5, GetParam().Header) + GetParam().Trailing;
  EXPECT_FALSE(OpglModelLoader->IsAscii_STL(WriteTempFile("stlbin", "b.stl", bytes)));
  const TRead r = Read(bytes);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Facets(), Upto(5));
  EXPECT_EQ(r.Warning, "");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StlBinaryBySize,
    testing::Values(TBinaryRow{"Exact", "made by a tool", ""}, TBinaryRow{"OneTrailingByte", "made by a tool", "\n"},
                    TBinaryRow{"TrailingText", "made by a tool", "endsolid part\n"},
                    TBinaryRow{"TrailingRecord", "made by a tool", std::string(50, '\0')},
                    TBinaryRow{"SolidHeader", "solid part", ""},
                    TBinaryRow{"SolidHeaderAndTrailingBytes", "solid part", std::string(7, '\0')},
                    TBinaryRow{"SolidHeaderAndTrailingText", "solid part", "\nendsolid part\n"},
                    // A header that starts like a text by its mark: the size alone keeps the file binary.
                    TBinaryRow{"MarkedHeader", "\xEF\xBB\xBFsolid part", ""},
                    TBinaryRow{"MarkedHeaderAndTrailingByte", "\xEF\xBB\xBFsolid part", "\n"}),
    [](const testing::TestParamInfo<TBinaryRow>& i) { return std::string(i.param.Name); });

// A binary file whose count its size cannot hold is refused as a binary one, naming both sizes, also
// when its header starts with "solid".
TEST(StlBinaryBySize, CountBeyondTheFileIsABinaryFault) {
  const std::string bytes = Binary(5, "solid part");
  const TRead r = Read(bytes.substr(0, bytes.size() - 1));
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Error,
            "its header counts 5 triangles, 334 bytes with the header, but the file has 333 bytes (the file is cut "
            "short or damaged)");
}

// ---- losses told once, after the read ----

// Twenty damaged lines cost twenty facets and one note; no box shows while the file is read.
TEST(StlTextLoss, TwentyDamagedLinesGiveOneNoteAndNoBox) {
  std::vector<std::string> l = FacetLines(30);
  for (int i = 0; i < 20; ++i) l[At(i, 3)] = "      vertex 1 x 0";
  const TRead r = Read(Joined(l));
  ASSERT_TRUE(r.Ok) << r.Error;
  std::vector<int> want;
  for (int i = 20; i < 30; ++i) want.push_back(i);
  EXPECT_EQ(r.Facets(), want);
  EXPECT_TRUE(r.Notices.empty()) << r.Notices.size() << " boxes, the first: " << r.Notices.front();
  EXPECT_EQ(r.Warning, "20 damaged facets were skipped (the first at line 5)");
}

struct TLossRow {
  const char* Name;
  std::function<void(std::vector<std::string>&)> Change;
  std::vector<int> Facets;  // the facets read
  std::string Warning;      // all of it
};
void PrintTo(const TLossRow& r, std::ostream* os) { *os << r.Name; }

class StlTextLoss : public testing::TestWithParam<TLossRow> {};

TEST_P(StlTextLoss, IsToldOnlyWhereSomethingWasLeftOut) {
  std::vector<std::string> l = FacetLines(12);
  GetParam().Change(l);
  const TRead r = Read(Joined(l));
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Facets(), GetParam().Facets);
  EXPECT_EQ(r.Warning, GetParam().Warning);
  EXPECT_TRUE(r.Notices.empty());
}

const char kNoEnd[] = "it ends without \"endsolid\": it may be cut short";

std::vector<int> AllBut(int aLost) {
  std::vector<int> v;
  for (int i = 0; i < 12; ++i)
    if (i != aLost) v.push_back(i);
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StlTextLoss,
    testing::Values(
        // A facet line before any corner of the facet it opens, then another: nothing is left out.
        TLossRow{"FacetLineRepeated", [](auto& l) { l.insert(l.begin() + At(2, 0), l[At(2, 0)]); }, Upto(12), ""},
        TLossRow{"FacetLineRepeatedAfterOuterLoop",
                 [](auto& l) { l.insert(l.begin() + At(2, 2), "  facet normal 0 1 0"); }, Upto(12), ""},
        // An "endfacet" or "endloop" that ends nothing is a stray line, said as one.
        TLossRow{"EndfacetRepeated", [](auto& l) { l.insert(l.begin() + At(2, 6), l[At(2, 6)]); }, Upto(12),
                 "1 stray line was passed over (at line 23)"},
        TLossRow{"EndloopAfterEndfacet", [](auto& l) { l.insert(l.begin() + At(3, 0), "    endloop"); }, Upto(12),
                 "1 stray line was passed over (at line 23)"},
        TLossRow{"StrayEndloopAndEndfacet",
                 [](auto& l) {
                   l.insert(l.begin() + At(5, 0), {"    endloop", "  endfacet"});
                 },
                 Upto(12), "2 stray lines were passed over (the first at line 37)"},
        // A facet line after a corner leaves the facet it cuts short out.
        TLossRow{"FacetLineAfterACorner", [](auto& l) { l.erase(l.begin() + At(2, 3), l.begin() + At(3, 0)); },
                 AllBut(2), "1 damaged facet was skipped (at line 19)"},
        // Ends right after a whole facet: every facet opens, and the warning says it may be cut short.
        TLossRow{"NoEndsolid", [](auto& l) { l.pop_back(); }, Upto(12), kNoEnd},
        TLossRow{"NoEndsolidAndBlankLines",
                 [](auto& l) {
                   l.back() = "";
                   l.push_back("   ");
                 },
                 Upto(12), kNoEnd},
        TLossRow{"NoEndsolidAndADamagedFacet",
                 [](auto& l) {
                   l.pop_back();
                   l[At(4, 2)] = "      vertex 5 0";
                 },
                 AllBut(4), std::string("1 damaged facet was skipped (at line 32); ") + kNoEnd},
        TLossRow{"SecondSolidWithoutEndsolid",
                 [](auto& l) {
                   l.insert(l.begin() + At(6, 0), {"endsolid part", "solid second"});
                   l.pop_back();
                 },
                 Upto(12), kNoEnd},
        TLossRow{"SecondSolidStartedAtTheEnd", [](auto& l) { l.push_back("solid second"); }, Upto(12), kNoEnd},
        TLossRow{"TwoSolids",
                 [](auto& l) {
                   l.insert(l.begin() + At(6, 0), {"endsolid part", "solid second"});
                 },
                 Upto(12), ""},
        TLossRow{"LinesAfterEndsolid", [](auto& l) { l.push_back("\x1A"); }, Upto(12), ""},
        // A line end that splits "endfacet": the facet it ends is lost, and the "facet" after it,
        // which opens nothing, is a stray line, not a second lost facet.
        TLossRow{"EndfacetSplitInTwo",
                 [](auto& l) {
                   l[At(4, 6)] = "  end";
                   l.insert(l.begin() + At(5, 0), "facet");
                 },
                 AllBut(4), "1 damaged facet was skipped (at line 36); 1 stray line was passed over (at line 37)"},
        TLossRow{"TwoEndfacetsSplitInTwo",
                 [](auto& l) {
                   l[At(9, 6)] = "  end";
                   l.insert(l.begin() + At(10, 0), "facet");
                   l[At(4, 6)] = "  end";
                   l.insert(l.begin() + At(5, 0), "facet");
                 },
                 std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 10, 11},
                 "2 damaged facets were skipped (the first at line 36); 2 stray lines were passed over (the first "
                 "at line 37)"},
        // Stray lines between two whole facets lose none.
        TLossRow{"StrayFacetLine", [](auto& l) { l.insert(l.begin() + At(5, 0), "  facet"); }, Upto(12),
                 "1 stray line was passed over (at line 37)"},
        TLossRow{"StrayDamagedFacetLine", [](auto& l) { l.insert(l.begin() + At(5, 0), "  facet normal 1 0"); },
                 Upto(12), "1 stray line was passed over (at line 37)"},
        TLossRow{"StrayOuterLoop", [](auto& l) { l.insert(l.begin() + At(5, 0), "    outer loop"); }, Upto(12),
                 "1 stray line was passed over (at line 37)"},
        // A stray run up to an "endfacet" of its own, with no corner: that "endfacet" is one of its lines.
        TLossRow{"StrayRunUpToItsEndfacet",
                 [](auto& l) {
                   l.insert(l.begin() + At(5, 0), {"    outer loop", "    endloop", "  endfacet"});
                 },
                 Upto(12), "3 stray lines were passed over (the first at line 37)"},
        // Each line of a stray run counts; a line of no known word before it goes unsaid, as anywhere
        // between facets.
        TLossRow{"StrayRunAfterAnUnknownLine",
                 [](auto& l) {
                   l.insert(l.begin() + At(5, 0), {"  color 1 0 0", "    outer loop", "    endloop"});
                 },
                 Upto(12), "2 stray lines were passed over (the first at line 38)"},
        TLossRow{"FacetLineBeforeEndsolid", [](auto& l) { l.insert(l.end() - 1, "  facet normal 1 0 0"); }, Upto(12),
                 "1 stray line was passed over (at line 86)"},
        // A corner line between two whole facets, framed by no facet's lines, costs no facet: both load.
        TLossRow{"StrayCorner", [](auto& l) { l.insert(l.begin() + At(5, 0), "      vertex 6 0 0"); }, Upto(12),
                 "1 stray line was passed over (at line 37)"},
        TLossRow{"StrayCorners",
                 [](auto& l) {
                   l.insert(l.begin() + At(5, 0), {"      vertex 6 0 0", "      vertex 6 1 0", "      vertex 6 0 1"});
                 },
                 Upto(12), "3 stray lines were passed over (the first at line 37)"},
        // Corners framed as a facet's, whose first line is lost (missing, or of no known word), are a
        // lost facet; so is a facet that reaches its "endfacet" without corners.
        TLossRow{"FacetLineMissing", [](auto& l) { l.erase(l.begin() + At(5, 0)); }, AllBut(5),
                 "1 damaged facet was skipped (at line 37)"},
        TLossRow{"CornersUpToAnEndfacet",
                 [](auto& l) {
                   l.erase(l.begin() + At(5, 5));
                   l.erase(l.begin() + At(5, 0), l.begin() + At(5, 2));
                 },
                 AllBut(5), "1 damaged facet was skipped (at line 37)"},
        TLossRow{"OuterLoopAndCornersOnly",
                 [](auto& l) {
                   l.erase(l.begin() + At(5, 5), l.begin() + At(6, 0));
                   l.erase(l.begin() + At(5, 0));
                 },
                 AllBut(5), "1 damaged facet was skipped (at line 37)"},
        TLossRow{"CornersAndEndloopOnly",
                 [](auto& l) {
                   l.erase(l.begin() + At(5, 6));
                   l.erase(l.begin() + At(5, 0), l.begin() + At(5, 2));
                 },
                 AllBut(5), "1 damaged facet was skipped (at line 37)"},
        TLossRow{"CornerAfterAnUnknownLine",
                 [](auto& l) {
                   l.insert(l.begin() + At(5, 0), {"  color 1 0 0", "      vertex 6 0 0"});
                 },
                 Upto(12), "1 damaged facet was skipped (at line 37)"},
        TLossRow{"FacetWithoutCorners", [](auto& l) { l.erase(l.begin() + At(5, 2), l.begin() + At(5, 5)); }, AllBut(5),
                 "1 damaged facet was skipped (at line 40)"}),
    [](const testing::TestParamInfo<TLossRow>& i) { return std::string(i.param.Name); });

// A file that ends inside a facet was cut short: the whole facets before the cut open, the facet it cuts
// is left out, and the note says so with the last line the file holds. The loss of a damaged facet is
// told as it is anywhere else.
struct TCutRow {
  const char* Name;
  std::function<void(std::vector<std::string>&)> Cut;  // of the lines of twelve facets
  std::string Warning;                                 // all of it
  std::vector<int> Facets = Upto(11);                  // the facets read
};
void PrintTo(const TCutRow& r, std::ostream* os) { *os << r.Name; }

class StlTextCut : public testing::TestWithParam<TCutRow> {};

TEST_P(StlTextCut, KeepsTheWholeFacetsBeforeTheCut) {
  std::vector<std::string> l = FacetLines(12);
  GetParam().Cut(l);
  const TRead r = Read(Joined(l));
  ASSERT_TRUE(r.Ok) << r.Error;
  const std::vector<int>& facets = GetParam().Facets;
  EXPECT_EQ(r.Facets(), facets);
  EXPECT_EQ(r.Models[0].FaceNum, facets.size());
  EXPECT_EQ(r.Models[0].Vertices.size(), 3 * facets.size());
  EXPECT_EQ(r.Warning, GetParam().Warning);
  EXPECT_TRUE(r.Notices.empty());
}

// Facet 11 (the last) starts at line 79.
INSTANTIATE_TEST_SUITE_P(
    Rows, StlTextCut,
    testing::Values(
        TCutRow{"AfterItsFacetLine", [](auto& l) { l.resize(At(11, 1)); },
                "it is cut short: it ends inside a facet, at line 79, and the facet begun at line 79 was left out"},
        TCutRow{"AfterACorner", [](auto& l) { l.resize(At(11, 3)); },
                "it is cut short: it ends inside a facet, at line 81, and the facet begun at line 79 was left out"},
        TCutRow{"AfterEndloop", [](auto& l) { l.resize(At(11, 6)); },
                "it is cut short: it ends inside a facet, at line 84, and the facet begun at line 79 was left out"},
        // Blank lines after the cut do not move it.
        TCutRow{"BlankLinesAfterTheCut",
                [](auto& l) {
                  l.resize(At(11, 4));
                  l.insert(l.end(), {"", "   ", ""});
                },
                "it is cut short: it ends inside a facet, at line 82, and the facet begun at line 79 was left out"},
        // Cut inside a line of the facet: the line is damaged, and the facet is the one the cut cost.
        TCutRow{"InsideACornerLine",
                [](auto& l) {
                  l.resize(At(11, 4));
                  l.back() = "      vertex 12 1";
                },
                "it is cut short: it ends inside a facet, at line 82, and the facet begun at line 79 was left out"},
        TCutRow{"InsideOuterLoop",
                [](auto& l) {
                  l.resize(At(11, 2));
                  l.back() = "    outer lo";
                },
                "it is cut short: it ends inside a facet, at line 80, and the facet begun at line 79 was left out"},
        TCutRow{"InsideItsFacetLine",
                [](auto& l) {
                  l.resize(At(11, 1));
                  l.back() = "  facet norm";
                },
                "it is cut short: it ends inside a facet, at line 79, and the facet begun at line 79 was left out"},
        TCutRow{"AfterADamagedFacet",
                [](auto& l) {
                  l[At(3, 2)] = "      vertex 4 x 0";
                  l.resize(At(11, 2));
                },
                "1 damaged facet was skipped (at line 25); it is cut short: it ends inside a facet, at line 80, "
                "and the facet begun at line 79 was left out",
                {0, 1, 2, 4, 5, 6, 7, 8, 9, 10}}),
    [](const testing::TestParamInfo<TCutRow>& i) { return std::string(i.param.Name); });

// A file cut inside a facet with no whole facet before the cut is refused, as it holds nothing to show.
TEST(StlTextCut, WithoutAWholeFacetIsRefused) {
  for (const std::size_t keep : {At(0, 1), At(0, 4), At(0, 6)}) {
    std::vector<std::string> l = FacetLines(12);
    l.resize(keep);
    const TRead r = Read(Joined(l));
    EXPECT_FALSE(r.Ok) << keep;
    EXPECT_TRUE(r.Models.empty()) << keep;
    EXPECT_EQ(r.Error, "it is cut short: it ends inside a facet") << keep;
  }
  // Damaged facets before the cut are no whole facet either.
  std::vector<std::string> l = FacetLines(12);
  l[At(0, 2)] = "      vertex 1 x 0";
  l.resize(At(1, 3));
  const TRead r = Read(Joined(l));
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Error, "it is cut short: it ends inside a facet");
}

// ---- numbers ----

struct TNumberRow {
  const char* Name;
  const char* Text;
  float Value;  // compared bit for bit
  bool Read;    // false: the facet is damaged
};
void PrintTo(const TNumberRow& r, std::ostream* os) { *os << r.Name; }

class StlTextNumber : public testing::TestWithParam<TNumberRow> {};

// The number is facet 2's first corner's y (file axes), which is the scene's -z.
TEST_P(StlTextNumber, ReadsAsTheFloatItNames) {
  const TNumberRow& row = GetParam();
  std::vector<std::string> l = FacetLines(12);
  l[At(2, 2)] = std::string("      vertex 3 ") + row.Text + " 0";
  const TRead r = Read(Joined(l));
  ASSERT_TRUE(r.Ok) << r.Error;
  if (!row.Read) {
    EXPECT_EQ(r.Facets(), AllBut(2));
    EXPECT_EQ(r.Warning, "1 damaged facet was skipped (at line 18)");
    return;
  }
  ASSERT_EQ(r.Facets(), Upto(12));
  EXPECT_EQ(r.Warning, "");
  const T3DModel& m = r.Models[0];
  const float y = -m.Vertices[m.Faces[2].V1].Z;
  EXPECT_EQ(std::bit_cast<uint32_t>(y), std::bit_cast<uint32_t>(row.Value)) << y;
}

INSTANTIATE_TEST_SUITE_P(Rows, StlTextNumber,
                         testing::Values(TNumberRow{"ShortestTextOfAFloat", "7.038531e-26", 7.03853069e-26f, true},
                                         TNumberRow{"BelowTheSmallestFloat", "1e-400", 0.0f, true},
                                         TNumberRow{"NegativeBelowTheSmallestFloat", "-1e-400", -0.0f, true},
                                         TNumberRow{"LargestFloat", "3.4028235e+38", 3.40282347e+38f, true},
                                         TNumberRow{"BeyondTheLargestFloat", "1e39", 0, false},
                                         TNumberRow{"Infinity", "inf", 0, false}),
                         [](const testing::TestParamInfo<TNumberRow>& i) { return std::string(i.param.Name); });

}  // namespace
