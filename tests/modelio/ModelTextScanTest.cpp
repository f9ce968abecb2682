// The lines and words every text model reader sees.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modelio/ModelTextScan.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/OpglModelLoadOBJA.h"
#include "modelio/OpglModelLoadSMF.h"

namespace {

using textscan::TCursor;

// The scanner hands out views into the text, so each line is copied into a string that the list
// can own and compare later.
std::vector<std::string> Lines(std::string_view aText) {
  std::vector<std::string> lines;
  textscan::ForEachLine(aText, [&](std::string_view aLine) { lines.emplace_back(aLine); });
  return lines;
}

// An empty word is how the cursor reports the end of the line, so the loop stops there and the
// result cannot hold an empty entry.
std::vector<std::string> Words(std::string_view aLine) {
  std::vector<std::string> words;
  TCursor c(aLine);
  for (std::string_view w = c.Word(); !w.empty(); w = c.Word()) words.emplace_back(w);
  return words;
}

using TList = std::vector<std::string>;

struct LineRow {
  const char* Name;
  std::string Text;
  TList Lines;
};

class TextLines : public ::testing::TestWithParam<LineRow> {};

// An end on the last byte opens no further line: "a\nb\n" gives two lines and a lone "\r" gives
// one empty line, while an empty text gives none. The order of the bytes matters. In "a\r\r\nb"
// the first CR ends "a" and the CR LF pair ends an empty line, but in "a\n\rb" LF and CR are two
// separate ends.
TEST_P(TextLines, EndAtLfCrlfOrALoneCr) { EXPECT_EQ(Lines(GetParam().Text), GetParam().Lines); }

INSTANTIATE_TEST_SUITE_P(
    Rows, TextLines,
    ::testing::Values(LineRow{"Empty", "", {}}, LineRow{"NoEnd", "a b", {"a b"}}, LineRow{"Lf", "a\nb\n", {"a", "b"}},
                      LineRow{"Crlf", "a\r\nb\r\n", {"a", "b"}}, LineRow{"LoneCr", "a\rb\r", {"a", "b"}},
                      LineRow{"Mixed", "a\rb\r\nc\nd", {"a", "b", "c", "d"}},
                      LineRow{"CrCrLf", "a\r\r\nb", {"a", "", "b"}}, LineRow{"LfCr", "a\n\rb", {"a", "", "b"}},
                      LineRow{"EmptyLines", "\n\n\r\n", {"", "", ""}}, LineRow{"LastByteCr", "a\nb\r", {"a", "b"}},
                      LineRow{"OnlyCr", "\r", {""}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct WordRow {
  const char* Name;
  std::string Line;
  TList Words;
};

class LineWords : public ::testing::TestWithParam<WordRow> {};

TEST_P(LineWords, OnlyBlanksAndTabsPartThem) { EXPECT_EQ(Words(GetParam().Line), GetParam().Words); }

// The splitting operations that hand words to their callers give the cursor's words: DivideLine and
// the OBJ reader's DoDivideString trim first, the SMF reader's gives an empty piece for a blank at an
// end.
TEST_P(LineWords, SplittingOperationsGiveTheSameWords) {
  const std::string& line = GetParam().Line;
  const TList& words = GetParam().Words;
  // The stale entry would survive in an operation that appended to the list instead of replacing
  // it, so it is put back before the next two calls.
  TList got{"stale"};
  textscan::SplitWords(line, got);
  EXPECT_EQ(got, words);
  got = {"stale"};
  OpglModelLoader->DivideLine(" ", line, got);
  EXPECT_EQ(got, words);
  got = {"stale"};
  OpglModelLoadObjAer->DoDivideString(" ", line, got);
  EXPECT_EQ(got, words);
  // The SMF pieces are derived from the plain words, with one empty piece for a blank or tab at
  // either end, however long the run is. " \tv 1\t2 " gives "", "v", "1", "2", "", and a line of
  // blanks alone gives two empty pieces.
  TList smf = words;
  if (!line.empty() && textscan::IsBlank(line.front())) smf.insert(smf.begin(), "");
  if (!line.empty() && textscan::IsBlank(line.back())) smf.emplace_back();
  OpglModelLoadSmfer->DoDivideString(" ", line, got);
  EXPECT_EQ(got, smf);
}

// Words of eight bytes and more are walked eight bytes at a time: a part at each place of such a run.
INSTANTIATE_TEST_SUITE_P(
    Rows, LineWords,
    ::testing::Values(
        WordRow{"Blank", "   \t ", {}}, WordRow{"Lead", " \tv 1\t2 ", {"v", "1", "2"}},
        WordRow{"ControlBytesBelong", "v\x01 -2\v.5 \x7f", {"v\x01", "-2\v.5", "\x7f"}},
        WordRow{"CrAndFormFeedBelong", "a\rb\fc d", {"a\rb\fc", "d"}},
        WordRow{"HighBytes", "\xc3\xa9t\xc3\xa9\xff\x80\x81\x82 x", {"\xc3\xa9t\xc3\xa9\xff\x80\x81\x82", "x"}},
        WordRow{"SevenEightNine", "1234567 12345678 123456789", {"1234567", "12345678", "123456789"}},
        WordRow{"TabAtEight", "12345678\t9", {"12345678", "9"}},
        WordRow{"TabAtSeven", "1234567\t89", {"1234567", "89"}},
        WordRow{"ControlInLongWord",
                "1234\x01"
                "5678\x1f"
                "abc def",
                {"1234\x01"
                 "5678\x1f"
                 "abc",
                 "def"}},
        WordRow{"NulInWord",
                std::string("12\0"
                            "34 5",
                            7),
                {std::string("12\0"
                             "34",
                             5),
                 "5"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// With another divider the two trimming operations part the text the scanner trims: blanks and tabs at
// its ends go, any other byte below the blank stays, as a word keeps it.
TEST(LineWords, OtherDividersPartTheTrimmedText) {
  // Two dividers in a row give no empty piece, so "1//2" parts into "1" and "2". A text that is
  // empty after trimming gives an empty list, which must also replace the stale entry.
  const struct {
    const char* Divider;
    std::string Line;
    TList Pieces;
  } kRows[] = {
      {"/", " \t1//2/ 3 \t", {"1", "2", "3"}},
      {"/", "\t a/b \t", {"a", "b"}},
      {"/", "\va/b\v", {"\va", "b\v"}},
      {"/", "\r1/2\f", {"\r1", "2\f"}},
      {",", " a, b ,c", {"a", " b ", "c"}},
      {"/", " \t ", {}},
      {"/", "", {}},
      {"/", " one ", {"one"}},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.Line);
    TList got{"stale"};
    OpglModelLoader->DivideLine(row.Divider, row.Line, got);
    EXPECT_EQ(got, row.Pieces);
    got = {"stale"};
    OpglModelLoadObjAer->DoDivideString(row.Divider, row.Line, got);
    EXPECT_EQ(got, row.Pieces);
  }
}

// A whole word as an integer, as std::from_chars reads one and a '+' before it: the C-source reader's
// counts and indices and the SMF reader's vertex numbers.
TEST(LineWords, ReadIntegerTakesASignAndDigitsOnly) {
  // The number of digits cannot decide overflow, because leading zeros are allowed: a long
  // zero-padded INT64_MAX is read, while 9223372036854775808, one above it, is refused.
  // 18446744073709551617 is 2^64 + 1 and would wrap to 1 in unchecked 64-bit arithmetic. '/' and
  // ':' are the bytes just below '0' and just above '9', which catch a digit test that is off by
  // one.
  const struct {
    std::string Word;
    bool Read;
    int64_t Value;
  } kRows[] = {
      {"0", true, 0},
      {"-0", true, 0},
      {"+0", true, 0},
      {"+7", true, 7},
      {"-7", true, -7},
      {"007", true, 7},
      {"1234567890", true, 1234567890},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"0000000000000000000000009223372036854775807", true, INT64_MAX},
      {"999999999999999999", true, 999999999999999999},
      {"1000000000000000000", true, 1000000000000000000},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"10000000000000000000", false, 0},
      {"18446744073709551617", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"+-1", false, 0},
      {"-+1", false, 0},
      {"--1", false, 0},
      {"1.0", false, 0},
      {"1e3", false, 0},
      {"1u", false, 0},
      {"0x1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1\t", false, 0},
      {"1\x01", false, 0},
      {"/", false, 0},
      {":", false, 0},
      {"\xd9\xa1", false, 0},  // an Arabic-Indic one
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.Word);
    // The start value 42 shows that a refused word leaves the output as it was. The zero in the
    // refused rows is a filler and is not compared.
    int64_t v = 42;
    EXPECT_EQ(textscan::ReadInteger(row.Word, v), row.Read);
    EXPECT_EQ(v, row.Read ? row.Value : 42);
  }
}

// Rest gives the text after the words already taken, so the two blanks after the keyword go while
// the single blank inside "a name" stays. Value stops at '#': "1 #2 3" gives "1", then nothing,
// and the cursor stands at the end although a 3 follows.
TEST(LineWords, RestDropsBlanksAtBothEndsAndAtEndSaysSo) {
  TCursor c(" \tnewmtl  a name \t");
  EXPECT_EQ(c.Word(), "newmtl");
  EXPECT_FALSE(c.AtEnd());
  EXPECT_EQ(c.Rest(), "a name");
  TCursor blank(" \t ");
  EXPECT_TRUE(blank.AtEnd());
  TCursor comment("1 #2 3");
  EXPECT_EQ(comment.Value(), "1");
  EXPECT_EQ(comment.Value(), "");
  EXPECT_TRUE(comment.AtEnd());
}

TEST(LineWords, KeywordsMatchInAnyCaseAndGluedControlBytesAreSaid) {
  EXPECT_TRUE(textscan::SameWord("FaCeT", "facet"));
  EXPECT_FALSE(textscan::SameWord("facets", "facet"));
  // '@' and '`' differ by 0x20, just as 'A' and 'a' do, so a comparison that ignored that bit for
  // all bytes would take these words as equal.
  EXPECT_FALSE(textscan::SameWord("f@cet", "f`cet"));  // only letters change case
  // The flag starts as true so that the first call has to clear it. KeywordOf writes it in both
  // cases, and a caller can reuse one variable.
  bool glued = true;
  EXPECT_EQ(textscan::KeywordOf("usemtl", glued), "usemtl");
  EXPECT_FALSE(glued);
  EXPECT_EQ(textscan::KeywordOf("\x02v\x01", glued), "v");
  EXPECT_TRUE(glued);
  EXPECT_EQ(textscan::KeywordOf("f\x7f", glued), "f");
  EXPECT_TRUE(glued);
}

}  // namespace
