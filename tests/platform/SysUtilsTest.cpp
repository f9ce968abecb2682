/*
 * Checks the free functions for number conversion, text comparison and editing, path splitting and
 * basic file operations, and the TNameSet class that hands out unused names. Most groups pair a
 * struct of inputs and expected results with a parameterized test that runs once per row, so a new
 * case usually means one more row. Conversions are tried in their throwing, defaulting and Try
 * forms on the same input, so that the forms cannot drift apart. The file tests work on real files
 * below a temporary folder.
 */
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <vector>

#include "common/TestEnv.h"
#include "platform/Errors.h"

namespace {

// Serves every table here whose row struct has a Name. GoogleTest accepts only letters, digits and
// underscores in these names, and they must differ within one table.
template <class T>
std::string RowName(const testing::TestParamInfo<T>& info) {
  return info.param.Name;
}

// ---- Integers --------------------------------------------------------------------------------------

struct IntCase {
  const char* Name;
  const char* Text;
  bool Valid;
  // Used only when Valid is true; rows that must be rejected carry a 0 that nothing reads.
  int32_t Value;
};

class StrToIntTable : public testing::TestWithParam<IntCase> {};

TEST_P(StrToIntTable, ParsesOrRejects) {
  const IntCase& c = GetParam();
  // A start value that no row expects, so a failed parse that writes to v is noticed.
  int32_t v = 12345;
  EXPECT_EQ(TryStrToInt(c.Text, v), c.Valid);
  // No valid row expects -7, so getting it back can only mean that the default was used.
  EXPECT_EQ(StrToIntDef(c.Text, -7), c.Valid ? c.Value : -7);
  if (c.Valid) {
    EXPECT_EQ(v, c.Value);
    EXPECT_EQ(StrToInt(c.Text), c.Value);
  } else {
    EXPECT_EQ(v, 12345) << "a failed parse leaves the value alone";
    EXPECT_THROW(StrToInt(c.Text), EConvertError);
  }
}

// Hex digits may fill all 32 bits, so $FFFFFFFF reads as -1, while the decimal 2147483648 is out
// of range. Blanks are accepted before the number but not after it or behind the sign.
INSTANTIATE_TEST_SUITE_P(
    Table, StrToIntTable,
    testing::Values(IntCase{"Zero", "0", true, 0}, IntCase{"Negative", "-12", true, -12},
                    IntCase{"Plus", "+7", true, 7}, IntCase{"LeadingBlanks", "  42", true, 42},
                    IntCase{"DollarHex", "$fF", true, 255}, IntCase{"CHex", "0x1F", true, 31},
                    IntCase{"HexAllBits", "$FFFFFFFF", true, -1}, IntCase{"NegativeHex", "-$10", true, -16},
                    IntCase{"MaxInt", "2147483647", true, INT32_MAX}, IntCase{"MinInt", "-2147483648", true, INT32_MIN},
                    IntCase{"Empty", "", false, 0}, IntCase{"OnlyBlanks", "   ", false, 0},
                    IntCase{"TrailingBlank", "12 ", false, 0}, IntCase{"TrailingGarbage", "1a", false, 0},
                    IntCase{"Decimal", "1.0", false, 0}, IntCase{"AboveMaxInt", "2147483648", false, 0},
                    IntCase{"BelowMinInt", "-2147483649", false, 0},
                    IntCase{"HugeDigits", "99999999999999999999999", false, 0}, IntCase{"DollarOnly", "$", false, 0},
                    IntCase{"HexTooWide", "$1FFFFFFFF", false, 0}, IntCase{"BlankAfterSign", "- 1", false, 0},
                    IntCase{"SignOnly", "-", false, 0}),
    RowName<IntCase>);

TEST(StrToInt, ErrorTextNamesTheInput) {
  try {
    StrToInt("12x");
    FAIL();
  } catch (const EConvertError& e) {
    // The message quotes the whole input, not just the part that could not be read.
    EXPECT_STREQ(e.what(), "'12x' is not a valid integer value");
  }
}

TEST(StrToInt64, CoversTheWholeRange) {
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  // One above INT64_MAX must raise an error and not wrap round to a negative number.
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
  // The braces make the argument 64 bits wide; the value does not fit in 32.
  EXPECT_EQ(IntToStr(int64_t{-5000000000}), "-5000000000");
  EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
}

// ---- Floating point --------------------------------------------------------------------------------

struct FloatTextCase {
  const char* Name;
  double Value;
  const char* Text;
};

class FloatToStrTable : public testing::TestWithParam<FloatTextCase> {};

TEST_P(FloatToStrTable, GeneralFormatWith15Digits) { EXPECT_EQ(FloatToStr(GetParam().Value), GetParam().Text); }

// At most 15 significant digits are written, without trailing zeros. 123456789012345 still fits,
// but 1e15 would need 16 digits and turns to exponent form; at the small end the change comes
// between 0.0001 and 0.00001. 9.999999999999999 has 16 digits, and rounding it to 15 carries all
// the way up to "10". Negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Table, FloatToStrTable,
    testing::Values(FloatTextCase{"Zero", 0.0, "0"}, FloatTextCase{"NegativeZero", -0.0, "0"},
                    FloatTextCase{"Tenth", 0.1, "0.1"}, FloatTextCase{"Hundred", 100.0, "100"},
                    FloatTextCase{"NegativeHalf", -2.5, "-2.5"}, FloatTextCase{"Third", 1.0 / 3, "0.333333333333333"},
                    FloatTextCase{"TwoThirds", 2.0 / 3, "0.666666666666667"},
                    FloatTextCase{"FifteenDigits", 123456789012345.0, "123456789012345"},
                    FloatTextCase{"SixteenDigitsGoScientific", 1e15, "1E15"}, FloatTextCase{"Large", 1.5e20, "1.5E20"},
                    FloatTextCase{"SmallFixed", 0.0001, "0.0001"}, FloatTextCase{"SmallScientific", 0.00001, "1E-5"},
                    FloatTextCase{"TinyNegative", -1.5e-7, "-1.5E-7"},
                    FloatTextCase{"RoundsTo15", 1.23456789012345678, "1.23456789012346"},
                    FloatTextCase{"CarryToNextDecade", 9.999999999999999, "10"},
                    FloatTextCase{"Infinity", std::numeric_limits<double>::infinity(), "INF"}),
    RowName<FloatTextCase>);

struct ParseFloatCase {
  const char* Name;
  const char* Text;
  bool Valid;
  // Compared exactly, so it must be the double nearest to the text. Rows that are rejected do not
  // use it.
  double Value;
};

class StrToFloatTable : public testing::TestWithParam<ParseFloatCase> {};

TEST_P(StrToFloatTable, ParsesOrRejects) {
  const ParseFloatCase& c = GetParam();
  // Marks v as untouched; no valid row expects 777.
  double v = 777;
  EXPECT_EQ(TryStrToFloat(c.Text, v), c.Valid);
  if (c.Valid) {
    EXPECT_EQ(v, c.Value);
    EXPECT_EQ(StrToFloat(c.Text), c.Value);
  } else {
    EXPECT_EQ(v, 777);
    EXPECT_EQ(StrToFloatDef(c.Text, -1.5), -1.5);
    EXPECT_THROW(StrToFloat(c.Text), EConvertError);
  }
}

// Blanks may stand at both ends, unlike in the integer table. A number too small for a double
// becomes 0, but one too large is an error. C's strtod would accept "inf", "nan" and "0x10", so a
// parser built on it has to turn these away itself.
INSTANTIATE_TEST_SUITE_P(
    Table, StrToFloatTable,
    testing::Values(ParseFloatCase{"Plain", "1.5", true, 1.5}, ParseFloatCase{"Blanks", " \t-2.25 ", true, -2.25},
                    ParseFloatCase{"Integer", "42", true, 42}, ParseFloatCase{"LeadingDot", ".5", true, 0.5},
                    ParseFloatCase{"TrailingDot", "5.", true, 5}, ParseFloatCase{"Exponent", "1e3", true, 1000},
                    ParseFloatCase{"SignedExponent", "-2.5E-2", true, -0.025},
                    ParseFloatCase{"Underflow", "1e-400", true, 0}, ParseFloatCase{"Comma", "1,5", false, 0},
                    ParseFloatCase{"Empty", "", false, 0}, ParseFloatCase{"Dot", ".", false, 0},
                    ParseFloatCase{"ExponentWithoutDigits", "1e", false, 0},
                    ParseFloatCase{"Overflow", "1e999", false, 0}, ParseFloatCase{"Infinity", "inf", false, 0},
                    ParseFloatCase{"NotANumber", "nan", false, 0}, ParseFloatCase{"HexFloat", "0x10", false, 0},
                    ParseFloatCase{"Garbage", "1.5x", false, 0}, ParseFloatCase{"TwoDots", "1.2.3", false, 0}),
    RowName<ParseFloatCase>);

TEST(StrToFloat, ErrorTextNamesTheInput) {
  try {
    StrToFloat("1,5");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'1,5' is not a valid floating point value");
  }
}

TEST(FloatToStr, TextReadsBackToTheSameValueFor15Digits) {
  // None of these has more than 15 significant digits, the number a double is sure to carry
  // through text and back, so exact equality is a fair demand.
  for (double v : {0.1, 3.14159265358979, -1234.5678, 6.02214076e23, 1.6e-19, 299792458.0})
    EXPECT_EQ(StrToFloat(FloatToStr(v)), v) << v;
}

// ---- Case, comparison, trimming ----------------------------------------------------------------------

TEST(CaseFolding, IsAsciiOnly) {
  // The last two bytes are one UTF-8 letter. Folding must leave bytes above ASCII alone, since
  // changing one of them would turn the letter into another or break it.
  EXPECT_EQ(UpperCase("abcXYZ09_\xC3\xA4"), "ABCXYZ09_\xC3\xA4");
  EXPECT_EQ(LowerCase("ABC\xC3\x84"), "abc\xC3\x84");
  EXPECT_TRUE(SameText("Section", "sECTION"));
  EXPECT_FALSE(SameText("\xC3\xA4", "\xC3\x84")) << "no folding beyond ASCII";
  EXPECT_FALSE(SameText("abc", "abcd"));
}

TEST(Compare, OrdersLikeTheOriginal) {
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  EXPECT_LT(CompareText("abc", "abd"), 0);
  // The shorter text is a prefix of the other once case is folded, and a prefix sorts first.
  EXPECT_LT(CompareText("ab", "ABC"), 0);
  EXPECT_GT(CompareText("b", "A"), 0);
  EXPECT_LT(CompareStr("ABC", "abc"), 0) << "case-sensitive: upper case sorts first";
  // As a signed char 0xC3 would be negative and sort before 'z'; taken as unsigned it is 195
  // against 122.
  EXPECT_GT(CompareStr("\xC3\xA4", "z"), 0) << "bytes compare unsigned";
  EXPECT_EQ(CompareStr("x", "x"), 0);
}

TEST(Trim, RemovesControlCharactersAndBlanksAtTheEnds) {
  EXPECT_EQ(Trim("\t a b \r\n"), "a b");
  // Everything up to and including the blank, 0x20, is cut from the ends, so control bytes such as
  // 0x01 and 0x1F go too. Blanks inside the text stay.
  EXPECT_EQ(TrimLeft("\x01 x "), "x ");
  EXPECT_EQ(TrimRight(" x \x1F"), " x");
  EXPECT_EQ(Trim(" \t "), "");
  EXPECT_EQ(Trim("\xC3\xA4 "), "\xC3\xA4") << "UTF-8 bytes are above the blank";
}

struct FreeNameCase {
  const char* Name;
  std::vector<std::string> Taken;
  const char* Wanted;
  const char* Want;
};

class FreeNameTable : public testing::TestWithParam<FreeNameCase> {};

// The first free one of "name", "name-2", "name-3", ..., without regard to ASCII case.
TEST_P(FreeNameTable, TakesTheFirstFreeCandidate) {
  TNameSet names;
  // Take returns true only for a name not yet in the set, so a row must not list two names that
  // differ just in case.
  for (const std::string& n : GetParam().Taken) EXPECT_TRUE(names.Take(n)) << n;
  const std::string wanted = GetParam().Wanted;
  // The callback builds the n-th candidate. Number 1 is the plain name, so the first suffix ever
  // seen is "-2".
  const std::string got = names.TakeFree([&](int n) { return n == 1 ? wanted : wanted + "-" + std::to_string(n); });
  EXPECT_EQ(got, GetParam().Want);
  // TakeFree must also record the name it returns, and the upper-case spelling shows that the set
  // ignores case.
  EXPECT_FALSE(names.Take(UpperCase(got))) << "the name found is taken";
}

// In SeveralTaken, "steel" and "steel-2" are both in use in some spelling, so "steel-3" is chosen
// and the taken number 4 does not matter. A gap is filled; counting does not go on from the
// highest number.
INSTANTIATE_TEST_SUITE_P(
    Table, FreeNameTable,
    testing::Values(FreeNameCase{"Free", {"b"}, "a", "a"}, FreeNameCase{"Taken", {"a"}, "a", "a-2"},
                    FreeNameCase{"TakenInAnotherCase", {"A"}, "a", "a-2"},
                    FreeNameCase{"SeveralTaken", {"Steel", "steel-2", "STEEL-4"}, "steel", "steel-3"},
                    FreeNameCase{"OnlyTheNumberedTaken", {"x-2"}, "x", "x"}),
    RowName<FreeNameCase>);

TEST(QuotedStr, DoublesInnerQuotes) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  // Empty text still gets its pair of quotes.
  EXPECT_EQ(QuotedStr(""), "''");
}

struct ReplaceCase {
  const char* Name;
  const char* Text;
  const char* Old;
  const char* New;
  // A set of bits; 0 replaces the first match only and respects case.
  TReplaceFlags Flags;
  const char* Expected;
};

class StringReplaceTable : public testing::TestWithParam<ReplaceCase> {};

TEST_P(StringReplaceTable, Replaces) {
  const ReplaceCase& c = GetParam();
  EXPECT_EQ(StringReplace(c.Text, c.Old, c.New, c.Flags), c.Expected);
}

// NewContainsOld needs the search to go on behind the inserted text: each "a" of "aa" becomes
// "aa", which gives "aaaa", whereas searching the new text again would never end. An empty search
// text matches nothing and leaves the input as it was.
INSTANTIATE_TEST_SUITE_P(Table, StringReplaceTable,
                         testing::Values(ReplaceCase{"FirstOnly", "a-b-c", "-", "+", 0, "a+b-c"},
                                         ReplaceCase{"All", "a-b-c", "-", "+", rfReplaceAll, "a+b+c"},
                                         ReplaceCase{"CaseSensitiveMiss", "Abc", "a", "x", rfReplaceAll, "Abc"},
                                         ReplaceCase{"IgnoreCase", "Abc aBC", "ABC", "x", rfReplaceAll | rfIgnoreCase,
                                                     "x x"},
                                         ReplaceCase{"NewContainsOld", "aa", "a", "aa", rfReplaceAll, "aaaa"},
                                         ReplaceCase{"EmptyOld", "abc", "", "x", rfReplaceAll, "abc"},
                                         ReplaceCase{"Delete", "a, b, c", ", ", "", rfReplaceAll, "abc"}),
                         RowName<ReplaceCase>);

struct CopyCase {
  const char* Name;
  const char* Text;
  // Counts from 1, so index 2 of "abcdef" is 'b'.
  int32_t Index;
  int32_t Count;
  const char* Expected;
};

class CopyTable : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyTable, ClampsLikeTheOriginal) {
  const CopyCase& c = GetParam();
  EXPECT_EQ(Copy(c.Text, c.Index, c.Count), c.Expected);
}

// An index below 1 is raised to 1 without shortening the count: index 0 with count 2 still gives
// "ab". The INT32_MAX rows catch an end position computed as index plus count, which would
// overflow 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, CopyTable,
    testing::Values(CopyCase{"Middle", "abcdef", 2, 3, "bcd"}, CopyCase{"IndexZero", "abcdef", 0, 2, "ab"},
                    CopyCase{"NegativeIndex", "abcdef", -5, 1, "a"}, CopyCase{"PastEnd", "abc", 3, 10, "c"},
                    CopyCase{"StartAfterEnd", "abc", 4, 1, ""}, CopyCase{"NegativeCount", "abc", 2, -1, ""},
                    CopyCase{"HugeBoth", "abc", INT32_MAX, INT32_MAX, ""},
                    CopyCase{"HugeCount", "abc", 1, INT32_MAX, "abc"}),
    RowName<CopyCase>);

TEST(Pos, IsOneBasedAndZeroWhenAbsent) {
  EXPECT_EQ(Pos("c", "abcabc"), 3);
  EXPECT_EQ(Pos("abc", "abcabc"), 1);
  EXPECT_EQ(Pos("x", "abc"), 0);
  // An empty search text counts as absent and gives 0, unlike std::string::find, which would find
  // it at the start.
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Pos("abcd", "abc"), 0);
}

// ---- Paths -----------------------------------------------------------------------------------------

struct PathCase {
  const char* Name;
  const char* Path;
  const char* FilePath;
  // The folder without its final slash, except for the root, where the slash is the whole name.
  const char* FileDir;
  const char* FileName;
  const char* FileExt;
  const char* WithTxt;
};

class PathTable : public testing::TestWithParam<PathCase> {};

TEST_P(PathTable, SplitsAtTheLastSlash) {
  const PathCase& c = GetParam();
  EXPECT_EQ(ExtractFilePath(c.Path), c.FilePath);
  EXPECT_EQ(ExtractFileDir(c.Path), c.FileDir);
  EXPECT_EQ(ExtractFileName(c.Path), c.FileName);
  EXPECT_EQ(ExtractFileExt(c.Path), c.FileExt);
  EXPECT_EQ(ChangeFileExt(c.Path, ".txt"), c.WithTxt);
}

// Only a dot behind the last slash starts an extension, so "/a.d/b" has none and ".txt" is
// appended. With several dots the last one counts. A name like ".bashrc" is all extension, and
// changing it leaves "/h/.txt".
INSTANTIATE_TEST_SUITE_P(Table, PathTable,
                         testing::Values(PathCase{"Full", "/a/b.obj", "/a/", "/a", "b.obj", ".obj", "/a/b.txt"},
                                         PathCase{"DotInFolder", "/a.d/b", "/a.d/", "/a.d", "b", "", "/a.d/b.txt"},
                                         PathCase{"TwoDots", "x/a.tar.gz", "x/", "x", "a.tar.gz", ".gz", "x/a.tar.txt"},
                                         PathCase{"NoFolder", "name.ini", "", "", "name.ini", ".ini", "name.txt"},
                                         PathCase{"InRoot", "/x", "/", "/", "x", "", "/x.txt"},
                                         PathCase{"Folder", "/a/b/", "/a/b/", "/a/b", "", "", "/a/b/.txt"},
                                         PathCase{"HiddenFile", "/h/.bashrc", "/h/", "/h", ".bashrc", ".bashrc",
                                                  "/h/.txt"}),
                         RowName<PathCase>);

struct TypedExtCase {
  const char* Name;
  const char* Typed;
  const char* Ext;
  const char* Want;
};

class WithFileExtTable : public testing::TestWithParam<TypedExtCase> {};

// A name that already ends in the extension keeps the spelling the user typed. Otherwise the
// wanted extension is put on as given.
TEST_P(WithFileExtTable, KeepsATypedNameThatEndsInTheExtensionInAnyCase) {
  EXPECT_EQ(WithFileExt(GetParam().Typed, GetParam().Ext), GetParam().Want);
}

// Another extension is replaced, not extended: "/a/b.obj" becomes "/a/b.STL". The whole extension
// has to match, so ".stl2" is replaced as well, and a lone dot at the end is not doubled.
INSTANTIATE_TEST_SUITE_P(Table, WithFileExtTable,
                         testing::Values(TypedExtCase{"SameCase", "/a/b.stl", ".stl", "/a/b.stl"},
                                         TypedExtCase{"LowerTypedUpperWanted", "/a/b.stl", ".STL", "/a/b.stl"},
                                         TypedExtCase{"MixedCase", "/a/b.MatLib", ".matlib", "/a/b.MatLib"},
                                         TypedExtCase{"NoExtension", "/a/b", ".STL", "/a/b.STL"},
                                         TypedExtCase{"OtherExtension", "/a/b.obj", ".STL", "/a/b.STL"},
                                         TypedExtCase{"LongerExtension", "/a/b.stl2", ".STL", "/a/b.STL"},
                                         TypedExtCase{"DotInFolder", "/a.stl/b", ".STL", "/a.stl/b.STL"},
                                         TypedExtCase{"TrailingDot", "/a/b.", ".STL", "/a/b.STL"}),
                         RowName<TypedExtCase>);

struct SideNameCase {
  const char* Name;
  const char* File;
  const char* Ext;
  const char* SideExt;
  const char* Want;
};

class SideFileNameTable : public testing::TestWithParam<SideNameCase> {};

TEST_P(SideFileNameTable, TakesTheCaseOfTheExtension) {
  // Ext is the extension the file is expected to have, and SideExt is the one wanted for the
  // companion file.
  EXPECT_EQ(SideFileName(GetParam().File, GetParam().Ext, GetParam().SideExt), GetParam().Want);
}

// Case is copied letter by letter: in ".oBj" only the second letter is upper case, so ".mtl"
// becomes ".mTl". Letters beyond the length of the extension follow its last letter, so ".3dS"
// gives ".3dSEX". The case of the given side extension then has no effect. When the file has a
// different extension or none, there is nothing to copy and the side extension is used as given.
INSTANTIATE_TEST_SUITE_P(Table, SideFileNameTable,
                         testing::Values(SideNameCase{"Lower", "/d/part.obj", ".obj", ".mtl", "/d/part.mtl"},
                                         SideNameCase{"Upper", "/d/part.OBJ", ".obj", ".mtl", "/d/part.MTL"},
                                         SideNameCase{"Capital", "/d/part.Obj", ".obj", ".mtl", "/d/part.Mtl"},
                                         SideNameCase{"Mixed", "/d/part.oBj", ".obj", ".mtl", "/d/part.mTl"},
                                         SideNameCase{"LongerLower", "/d/x.3ds", ".3ds", ".3DSEX", "/d/x.3dsex"},
                                         SideNameCase{"LongerUpper", "/d/x.3DS", ".3ds", ".3dsex", "/d/x.3DSEX"},
                                         SideNameCase{"LongerMixed", "/d/x.3dS", ".3ds", ".3dsex", "/d/x.3dSEX"},
                                         SideNameCase{"OtherExtension", "/d/x.txt", ".obj", ".mtl", "/d/x.mtl"},
                                         SideNameCase{"DotInFolder", "/d.obj/x", ".obj", ".mtl", "/d.obj/x.mtl"}),
                         RowName<SideNameCase>);

// Side files of names that differ in the case of their extension only never meet.
TEST(SideFileName, EveryCaseOfTheExtensionHasItsOwn) {
  // insert reports false for a name already present, so two spellings that lead to the same side
  // file fail the test.
  std::set<std::string> sides;
  // Three letters in two cases give eight spellings.
  for (const char* ext : {".obj", ".obJ", ".oBj", ".oBJ", ".Obj", ".ObJ", ".OBj", ".OBJ"})
    EXPECT_TRUE(sides.insert(SideFileName(std::string("/d/p") + ext, ".obj", ".mtl")).second) << ext;
  // The digit has no case, so two letters leave four spellings.
  for (const char* ext : {".3ds", ".3dS", ".3Ds", ".3DS"})
    EXPECT_TRUE(sides.insert(SideFileName(std::string("/d/p") + ext, ".3ds", ".3dsex")).second) << ext;
}

TEST(PathDelimiter, IncludeAndExcludeOnce) {
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  // An empty path becomes the root folder, so a caller who means the current folder must not pass
  // "" here.
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a"), "/a");
}

// ---- Files -----------------------------------------------------------------------------------------

std::string ReadText(const std::string& aFileName) {
  std::ifstream in(aFileName, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The unnamed stream is destroyed at the end of the statement, so the file is written and closed
// before the function returns.
void WriteText(const std::string& aFileName, const std::string& aText) {
  std::ofstream(aFileName, std::ios::binary) << aText;
}

TEST(Files, ExistenceTellsFilesFromFolders) {
  const std::string dir = MakeTempDir();
  WriteText(dir + "/f", "x");
  EXPECT_TRUE(FileExists(dir + "/f"));
  // Something exists at this path, but a folder does not count as a file; the check on "/f" below
  // is the reverse case.
  EXPECT_FALSE(FileExists(dir));
  EXPECT_FALSE(FileExists(dir + "/missing"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_TRUE(DirectoryExists(dir));
  EXPECT_TRUE(DirectoryExists(dir + "/"));
  EXPECT_FALSE(DirectoryExists(dir + "/f"));
}

TEST(Files, ForceDirectoriesMakesTheWholeChain) {
  const std::string dir = MakeTempDir();
  // Three levels are missing at once, and the slash at the end must not get in the way.
  EXPECT_TRUE(ForceDirectories(dir + "/a/b/c/"));
  EXPECT_TRUE(DirectoryExists(dir + "/a/b/c"));
  EXPECT_TRUE(ForceDirectories(dir + "/a/b/c")) << "an existing folder is fine";
  WriteText(dir + "/file", "x");
  EXPECT_FALSE(ForceDirectories(dir + "/file/sub")) << "a file in the way";
  EXPECT_FALSE(ForceDirectories(""));
}

TEST(Files, DeleteFileRemovesOnlyFiles) {
  const std::string dir = MakeTempDir();
  WriteText(dir + "/f", "x");
  EXPECT_TRUE(DeleteFile(dir + "/f"));
  EXPECT_FALSE(FileExists(dir + "/f"));
  EXPECT_FALSE(DeleteFile(dir + "/f"));
  // A folder is refused even when it is empty of files, as this one is by now.
  EXPECT_FALSE(DeleteFile(dir));
  EXPECT_TRUE(DirectoryExists(dir));
}

TEST(Files, RenameFileNeverReplacesAnExistingFile) {
  const std::string dir = MakeTempDir();
  WriteText(dir + "/a", "A");
  WriteText(dir + "/b", "B");
  // POSIX rename would replace the target without a word, so RenameFile needs a check of its own.
  // The different contents show which file survived.
  EXPECT_FALSE(RenameFile(dir + "/a", dir + "/b"));
  EXPECT_EQ(ReadText(dir + "/b"), "B");
  EXPECT_TRUE(RenameFile(dir + "/a", dir + "/c"));
  EXPECT_EQ(ReadText(dir + "/c"), "A");
  EXPECT_FALSE(FileExists(dir + "/a"));
}

TEST(ReadWholeFile, ReadsBytesAndRefusesWhatIsNotAFile) {
  const std::string dir = MakeTempDir();
  // The length of 5 keeps the NUL and what follows it; the literal alone would stop after "a".
  // Line breaks must come back unchanged too.
  const std::string data("a\0b\r\n", 5);
  WriteText(dir + "/f", data);
  std::string read = "untouched";
  EXPECT_TRUE(ReadWholeFile(dir + "/f", read));
  EXPECT_EQ(read, data);
  // Set again, since the successful read filled it; the last check then covers all three refusals
  // below.
  read = "untouched";
  EXPECT_FALSE(ReadWholeFile(dir + "/missing", read));
  EXPECT_FALSE(ReadWholeFile(dir, read));
  // Opening a FIFO to read waits for a writer, and none ever comes here, so the kind of file has
  // to be checked first or the test hangs. ASSERT stops the test if the FIFO cannot be made;
  // otherwise the next check would pass merely because the path is missing.
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  EXPECT_FALSE(ReadWholeFile(dir + "/fifo", read)) << "a FIFO would block";
  EXPECT_EQ(read, "untouched");
}

}  // namespace
