/*
 * Runs the text service through tables of cases: scanning tokens, splitting lines, editing in
 * place and searching. Each row becomes one parameterised test, whose body chooses the service
 * method, often through an enum in the row, and compares the outcome with the row's expected
 * values. All calls go through the global StringManager, which must exist before the tests run.
 * Text positions count from 1, while list and array indexes count from 0. Outputs are preset to
 * junk such as "stale" or 99, so a call that fails to set them is noticed. Random lines are also
 * split by a small reference splitter and compared.
 */
#include "utility/StringManage.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/StringList.h"

namespace {

std::vector<std::string> Items(const TStringList& aList) {
  std::vector<std::string> v;
  for (int32_t i = 0; i < aList.Count(); ++i) v.push_back(aList[i]);
  return v;
}

TEST(StringManage, ServiceIsStartedWithTheFoundation) {
  ASSERT_NE(StringManager, nullptr);
  // Exactly one reference is expected, so a test that takes another and does not release it would
  // break this check.
  EXPECT_EQ(TStringManager::RefCount(), 1);
  EXPECT_EQ(StringManager->UnitFileName(), "StringManage");
}

// --- Scanners: one row per call, positions included -----------------------------------------

enum TScanner { scField, scNumber, scNumber01, scAlphabet, scAlphabetA2Z, scAlphabet01 };

struct ScanCase {
  const char* Name;
  TScanner Scanner;
  std::string Text;
  // One-based position at which the scan begins; it is passed by reference and comes back as
  // EndID.
  int32_t Start;
  bool JumpToNextStart;    // JumpToNextFieldStart / ...NumberStart / ...AlphabetStart
  bool JumpToNextStartID;  // not used by GetNextField
  bool Result;
  std::string Token;
  // What the position variable holds after the call, checked on failure as well as on success.
  int32_t EndID;
  // The default lets rows for scanners without a divider argument leave this out.
  std::string Div = "";  // sDivide or sExtraDiv
};
// GoogleTest finds this overload through the argument's type and prints the row's name instead of
// dumping its bytes.
void PrintTo(const ScanCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class StringScanner : public testing::TestWithParam<ScanCase> {};

TEST_P(StringScanner, TokenResultAndPosition) {
  const ScanCase& c = GetParam();
  int32_t id = c.Start;
  // Rows that find nothing expect an empty token, so a failing scan must clear this text.
  std::string token = "stale";
  bool result = false;
  TStringManager& sm = *StringManager;
  switch (c.Scanner) {
    // The divider text is a set of characters: with ",;" the scan of "ab;,cd" stops at the
    // semicolon.
    case scField: result = sm.GetNextField(c.Text, c.Div, id, token, c.JumpToNextStart); break;
    // A number may carry a sign and several points, so "1.2.3x" yields "1.2.3", but a sign after
    // digits starts a new number: "-3.5-2" yields "-3.5" and then "-2".
    case scNumber: result = sm.GetNextNumber(c.Text, id, token, c.JumpToNextStart, c.JumpToNextStartID); break;
    // This form joins a lone sign to the number after it: "- 12" yields "-12". Of several lone
    // signs the last wins, so "+ - 7" yields "-7", but a number with its own sign keeps it, as "-
    // -12" yields "-12".
    case scNumber01: result = sm.GetNextNumber01(c.Text, id, token, c.JumpToNextStart, c.JumpToNextStartID); break;
    // A word ends at a point or where a number begins. A sign belongs to the word when a letter
    // follows: "ab-c1" yields "ab-c", while "abc-1" yields "abc".
    case scAlphabet: result = sm.GetNextAlphabet(c.Text, id, token, c.JumpToNextStart, c.JumpToNextStartID); break;
    case scAlphabetA2Z:
      // Only letters count here, so "ab_cd" yields "ab" where the plain alphabet scan would not
      // stop for the underscore alone.
      result = sm.GetNextAlphabet_A2Z(c.Text, id, token, c.JumpToNextStart, c.JumpToNextStartID);
      break;
    case scAlphabet01:
      // Numbers and extra dividers ahead of the word are skipped: "12;ab;cd" yields "ab" from
      // position 1. A point stays in the word unless a digit follows, so "a.b.5" yields "a.b".
      result = sm.GetNextAlphabet01(c.Text, id, token, c.Div, c.JumpToNextStart, c.JumpToNextStartID);
      break;
  }
  EXPECT_EQ(result, c.Result);
  EXPECT_EQ(token, c.Token);
  EXPECT_EQ(id, c.EndID);
}

// The last number of each row depends on the jump flags. For "-3.5-2" from 1 the token fills
// positions 1 to 4: without jumps the position ends on 4, its last character, and with
// JumpToNextStartID on 5, the one after. JumpToNextStart moves on to the next token of that kind,
// so "12 ab 7" ends on 7; when the number scan finds no further number in "12 ab", it stays on 2.
// A failed number scan of "x12" leaves 0, one before the start, or 2 when it may jump to the
// number.
const ScanCase kScanCases[] = {
    // GetNextField
    {"FieldSkipsDividerRuns", scField, ",,ab,,cd", 1, true, false, true, "ab", 7, ","},
    {"FieldLast", scField, ",,ab,,cd", 7, true, false, true, "cd", 9, ","},
    {"FieldPastEnd", scField, ",,ab,,cd", 9, true, false, false, "", 9, ","},
    {"FieldNoJumpStopsOnDivider", scField, "ab;,cd", 1, false, false, true, "ab", 3, ",;"},
    {"FieldTrailingDividersStay", scField, "ab,,", 1, true, false, true, "ab", 3, ","},
    {"FieldOnlyDividers", scField, ",,,", 1, true, false, false, "", 4, ","},
    {"FieldEmptyText", scField, "", 0, true, false, false, "", 0, ","},
    // GetNextNumber
    {"NumberNoneHere", scNumber, "x12", 1, false, false, false, "", 0},
    {"NumberNoneJumpsToNext", scNumber, "x12", 1, true, false, false, "", 2},
    {"NumberSigned", scNumber, "-3.5-2", 1, false, false, true, "-3.5", 4},
    {"NumberSignedJumpStartID", scNumber, "-3.5-2", 1, false, true, true, "-3.5", 5},
    {"NumberSecond", scNumber, "-3.5-2", 5, false, true, true, "-2", 7},
    {"NumberSeveralPoints", scNumber, "1.2.3x", 1, false, true, true, "1.2.3", 6},
    {"NumberJumpsOverWord", scNumber, "12 ab 7", 1, true, true, true, "12", 7},
    {"NumberJumpWithoutNextKeepsStep3", scNumber, "12 ab", 1, true, false, true, "12", 2},
    {"NumberPastEnd", scNumber, "12", 3, true, true, false, "", 3},
    // GetNextNumber01
    {"Number01JoinsLoneSign", scNumber01, "- 12", 1, true, true, true, "-12", 5},
    {"Number01LastSignWins", scNumber01, "+ - 7", 1, true, true, true, "-7", 6},
    {"Number01SignedTokenUnchanged", scNumber01, "- -12", 1, true, true, true, "-12", 6},
    {"Number01Plain", scNumber01, "3 4", 1, true, true, true, "3", 3},
    {"Number01LoneSignAtEnd", scNumber01, "12 -", 4, false, true, false, "", 5},
    {"Number01LoneSignBeforeWord", scNumber01, "- x", 1, false, true, false, "", 2},
    {"Number01LoneSignNoJumpsEnds", scNumber01, "- 12", 1, false, false, false, "", 1},
    // GetNextAlphabet
    {"AlphabetStopsAtSignedDigit", scAlphabet, "abc-1", 1, false, true, true, "abc", 4},
    {"AlphabetKeepsSignBeforeLetter", scAlphabet, "ab-c1", 1, false, true, true, "ab-c", 5},
    {"AlphabetStopsAtPoint", scAlphabet, "x.y", 1, false, false, true, "x", 1},
    {"AlphabetJumpsOverNumber", scAlphabet, "ab12cd", 1, true, false, true, "ab", 5},
    {"AlphabetJumpNoWordLeft", scAlphabet, "ab12", 1, true, false, true, "ab", 5},
    {"AlphabetToEnd", scAlphabet, "ab", 1, true, false, true, "ab", 3},
    {"AlphabetNoneHere", scAlphabet, "1ab", 1, false, false, false, "", 0},
    // GetNextAlphabet_A2Z
    {"A2ZStopsAtNonLetter", scAlphabetA2Z, "ab_cd", 1, false, true, true, "ab", 3},
    {"A2ZJumpsToNextLetter", scAlphabetA2Z, "ab_-cd", 1, true, false, true, "ab", 5},
    {"A2ZJumpNoLetterLeft", scAlphabetA2Z, "ab 12", 1, true, false, true, "ab", 6},
    // GetNextAlphabet01
    {"Alphabet01SkipsNumbersAndExtra", scAlphabet01, "12;ab;cd", 1, false, true, true, "ab", 7, ";"},
    {"Alphabet01NoJump", scAlphabet01, "12;ab;cd", 1, false, false, true, "ab", 5, ";"},
    {"Alphabet01SkipsSignedNumber", scAlphabet01, "v-1.5x", 2, false, true, true, "x", 7},
    {"Alphabet01PointWithoutDigitInWord", scAlphabet01, "a.b.5", 1, false, true, true, "a.b", 4},
    {"Alphabet01JumpToNextWord", scAlphabet01, "ab;12 cd", 1, true, true, true, "ab", 6, ";"},
};

// GoogleTest builds test names from these row names, so within a table they must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, StringScanner, testing::ValuesIn(kScanCases),
                         [](const testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.Name); });

TEST(StringScanner, StartBeforeTheTextRaisesRangeError) {
  TStringManager& sm = *StringManager;
  std::string token;
  // Position 0 raises when there is text to scan; the FieldEmptyText row shows that an empty text
  // accepts it.
  int32_t id = 0;
  EXPECT_THROW(sm.GetNextField("ab", ",", id, token, true), ERangeError);
  // The scanner takes the position by reference, so it is set again rather than relying on what
  // the raising call left.
  id = 0;
  EXPECT_THROW(sm.GetNextNumber("12", id, token, true, true), ERangeError);
  id = -3;
  EXPECT_THROW(sm.GetNextAlphabet("ab", id, token, true, true), ERangeError);
}

// --- Splitters ---------------------------------------------------------------------------------

enum TSplitter { spT256, spT256AddDiv, spDivide, spDivide01, spDivide02, spNum, spNumList, spNumE };

struct SplitCase {
  const char* Name;
  TSplitter Splitter;
  // Ignored by the number splitters, whose rows leave it empty.
  std::string Div;
  std::string Text;
  std::vector<std::string> Expected;
};
void PrintTo(const SplitCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class StringSplitter : public testing::TestWithParam<SplitCase> {};

// Runs any of the splitters and brings its result into one shape, a vector of strings, so that a
// single table can serve the array, list and fixed-size forms.
std::vector<std::string> Split(TSplitter aSplitter, const std::string& aDiv, const std::string& aText) {
  TStringManager& sm = *StringManager;
  // The splitters must replace this entry. The array number forms keep it for an empty text, which
  // is why that case has its own test and no row in the table.
  std::vector<std::string> out = {"stale"};
  switch (aSplitter) {
    case spT256:
    case spT256AddDiv: {
      T256Strings strs;
      strs.fill("stale");
      int32_t n = -1;
      const bool ok = sm.GetT256Strings(aText, aDiv, n, strs, aSplitter == spT256AddDiv);
      // Success has to agree with the count: true exactly when at least one field was found.
      EXPECT_EQ(ok, n > 0);
      // Entries beyond the count must be blanked through index 255, not left as "stale".
      for (int32_t i = n; i < 256; ++i) EXPECT_EQ(strs[i], "") << i;
      return std::vector<std::string>(strs.begin(), strs.begin() + n);
    }
    // The divider is one whole text here, not a set of characters. Runs of a one-character divider
    // count once, but "::" is not collapsed, so "a::::b" gives "a", "" and "b".
    case spDivide: sm.DivideString(aDiv, aText, out); return out;
    // The text is cut where numbers begin and end, after runs of spaces shrink: "  a   1  " gives
    // "a " and "1". Tabs are kept as they are.
    case spNum: sm.DivideStringNum(aText, out); return out;
    // A lower-case exponent belongs to the number here: "1e-5x" gives "1e-5" and "x", where the
    // plain form gives four pieces. A capital E still separates.
    case spNumE: sm.DivideStringNum_e(aText, out); return out;
    case spDivide01:
    case spDivide02:
    case spNumList: {
      auto list = std::make_unique<TStringList>();
      list->Add("stale");
      // This form drops a last field that is empty or blank, so "a,b," gives two fields where
      // DivideString gives three.
      if (aSplitter == spDivide01) sm.DivideString01(aDiv, aText, list.get());
      // Any character of the divider text separates here: with ", ;" the line "a, b;;c" gives "a",
      // "b" and "c".
      if (aSplitter == spDivide02) sm.DivideString02(aDiv, aText, list.get());
      if (aSplitter == spNumList) {
        // The method takes the pointer by reference because it may create a list. A list passed in
        // must be filled and not replaced, or the unique_ptr would no longer own the result.
        TStringList* p = list.get();
        sm.DivideStringNum(aText, p);
        EXPECT_EQ(p, list.get());
      }
      return Items(*list);
    }
  }
  return out;
}

TEST_P(StringSplitter, Fields) {
  EXPECT_EQ(Split(GetParam().Splitter, GetParam().Div, GetParam().Text), GetParam().Expected);
}

// Empty fields vanish in the T256 rows. With the add-divider flag each field but the first gets
// the whole divider text in front: "a;b;;c" gives "a", ";b" and ";c". The first field gets it only
// when the line starts with the complete divider text, so for ";," the line ";a,b" gives "a" and
// ";,b". DivideString keeps a leading empty field and trims the last field alone: " 1 / 2\t/\t3 "
// split at "/" gives " 1 ", " 2\t" and "3".
const SplitCase kSplitCases[] = {
    {"T256SkipsEmptyFields", spT256, ";", "a;b;;c", {"a", "b", "c"}},
    {"T256AnyDividerChar", spT256, " ,", " a, b ,c  ", {"a", "b", "c"}},
    {"T256KeepsBlanks", spT256, ",", " a , b", {" a ", " b"}},
    {"T256Empty", spT256, ",", "", {}},
    {"T256OnlyDividers", spT256, ",", ",,", {}},
    {"T256AddDiv", spT256AddDiv, ";", "a;b;;c", {"a", ";b", ";c"}},
    {"T256AddDivLeading", spT256AddDiv, ";", ";a;b", {";a", ";b"}},
    {"T256AddDivWholeDivText", spT256AddDiv, ";,", ";,a,b", {";,a", ";,b"}},
    {"T256AddDivPartLeadingDiv", spT256AddDiv, ";,", ";a,b", {"a", ";,b"}},
    {"DivideCollapsesRuns", spDivide, ",", "a,,b, c ", {"a", "b", "c"}},
    {"DivideTrailingDivider", spDivide, ",", "a,b,", {"a", "b", ""}},
    {"DivideLeadingDivider", spDivide, " ", "  f 1", {"", "f", "1"}},
    {"DivideOnlyLastTrimmed", spDivide, "/", " 1 / 2\t/\t3 ", {" 1 ", " 2\t", "3"}},
    {"DivideNoDividerUntrimmed", spDivide, ",", " a b ", {" a b "}},
    {"DivideLongDividerNotCollapsed", spDivide, "::", "a::::b", {"a", "", "b"}},
    {"DivideEmptyText", spDivide, ",", "", {}},
    {"DivideEmptyDivider", spDivide, "", "abc", {}},
    {"Divide01DropsEmptyLast", spDivide01, ",", "a,b,", {"a", "b"}},
    {"Divide01DropsBlankLast", spDivide01, ",", "a,b,\t ", {"a", "b"}},
    {"Divide01NoDivider", spDivide01, ",", "ab", {"ab"}},
    {"Divide01EmptyClears", spDivide01, ",", "", {}},
    {"Divide02AnyChar", spDivide02, ", ;", "a, b;;c", {"a", "b", "c"}},
    {"Divide02EmptyClears", spDivide02, ",", "", {}},
    {"NumRuns", spNum, "", "v 1.5 -2", {"v ", "1.5", " ", "-2"}},
    {"NumLeadingBlank", spNum, "", " 12", {"", "12"}},
    {"NumNormalisesBlanks", spNum, "", "  a   1  ", {"a ", "1"}},
    {"NumTabsStay", spNum, "", "1\t\t2", {"1", "\t\t", "2"}},
    {"NumNoExponent", spNum, "", "1e-5x", {"1", "e", "-5", "x"}},
    {"NumE", spNumE, "", "1e-5x", {"1e-5", "x"}},
    {"NumECapitalIsOther", spNumE, "", "2E3", {"2", "E", "3"}},
    {"NumListForm", spNumList, "", "v 1.5 -2", {"v ", "1.5", " ", "-2"}},
    {"NumListFormEmptyClears", spNumList, "", "", {}},
    {"NumBlanksOnly", spNum, "", "   ", {" "}},
};

INSTANTIATE_TEST_SUITE_P(Table, StringSplitter, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.Name); });

// The list form clears its list for an empty text, but these two return with the array as it was.
TEST(StringSplitter, ArrayFormsLeaveArrayAloneForEmptyText) {
  TStringArray strs = {"keep"};
  StringManager->DivideStringNum("", strs);
  StringManager->DivideStringNum_e("", strs);
  EXPECT_EQ(strs, TStringArray{"keep"});
}

TEST(StringSplitter, ListFormCreatesListWhenNil) {
  TStringList* list = nullptr;
  StringManager->DivideStringNum("f12", list);
  ASSERT_NE(list, nullptr);
  // A list made by the call belongs to the caller, so it is given an owner at once.
  const std::unique_ptr<TStringList> owner(list);
  EXPECT_EQ(Items(*list), (std::vector<std::string>{"f", "12"}));
  StringManager->DivideString01(",", "a,b", nullptr);  // nil list: nothing happens
}

TEST(StringSplitter, ArrayFormsHaveNoRunLimit) {
  // An OBJ face with 100 corners: far more than 256 runs.
  std::string face = "f";
  // Every corner adds a blank and three numbers with two slashes, as in " 7/7/1".
  for (int i = 1; i <= 100; ++i) face += " " + std::to_string(i) + "/" + std::to_string(i) + "/1";
  TStringArray runs;
  StringManager->DivideStringNum(face, runs);
  ASSERT_EQ(runs.size(), 600u);  // "f ", then 5 runs per corner and 99 blanks between
  EXPECT_EQ(runs[1], "1");
  // Corner i starts at run 1 + 6(i - 1), since its five runs and the blank before the next make
  // six; for i = 100 that is 595.
  EXPECT_EQ(runs[595], "100");
  EXPECT_EQ(runs[599], "1");
  StringManager->DivideStringNum_e(face, runs);
  EXPECT_EQ(runs.size(), 600u);
  TStringArray corners;
  StringManager->DivideString(" ", face, corners);
  // The pieces are "f" and the 100 corners, so corner i sits at index i.
  ASSERT_EQ(corners.size(), 101u);
  EXPECT_EQ(corners[100], "100/100/1");
}

// The line holds 300 fields for 256 places. The call still returns true and keeps the first 256;
// as numbering starts at 0, the last one kept is "255".
TEST(StringSplitter, T256StringsStopsAt256Fields) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += std::to_string(i) + ",";
  T256Strings strs;
  int32_t n = 0;
  EXPECT_TRUE(StringManager->GetT256Strings(text, ",", n, strs, false));
  EXPECT_EQ(n, 256);
  EXPECT_EQ(strs[255], "255");
}

// Comparison ignores case, and an empty string counts as a value like any other. The seven entries
// Ab, x, aB, "", X, "", c therefore shrink to Ab, x, "", c, and the count drops from 7 to 4.
TEST(StringSplitter, DeleteDuplicatesKeepsFirstAndOrder) {
  T256Strings strs;
  strs.fill("tail");
  const std::vector<std::string> in = {"Ab", "x", "aB", "", "X", "", "c"};
  for (size_t i = 0; i < in.size(); ++i) strs[i] = in[i];
  int32_t n = static_cast<int32_t>(in.size());
  StringManager->Delete_DuplicateT256Strings(strs, n);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(std::vector<std::string>(strs.begin(), strs.begin() + 4), (std::vector<std::string>{"Ab", "x", "", "c"}));
  EXPECT_EQ(strs[4], "X");  // entries after the survivors keep their old contents
  EXPECT_EQ(strs[7], "tail");
  // One more than the array can hold, so the count is rejected instead of being used as an index
  // limit.
  n = 257;
  EXPECT_THROW(StringManager->Delete_DuplicateT256Strings(strs, n), ERangeError);
}

// Random lines against a plain reference splitter.
std::vector<std::string> ReferenceSplit(const std::string& aText, char aDiv) {
  // Starting with one piece makes n dividers give n + 1 pieces: ";a;" gives "", "a" and "", and an
  // empty text gives one empty piece.
  std::vector<std::string> pieces(1);
  for (char c : aText) {
    if (c == aDiv)
      pieces.emplace_back();
    else
      pieces.back() += c;
  }
  return pieces;
}

std::string ReferenceTrim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  // A blank text has no first character to keep and becomes empty. Otherwise both ends are
  // inclusive, hence the + 1: for " ab " they are 1 and 2, giving length 2.
  return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

TEST(StringSplitter, RandomLinesMatchReferenceSplitter) {
  // Holds both dividers used below, the tab that trimming must handle, and characters that can
  // form numbers.
  const std::string alphabet = "a1+-.e \t;";
  // The fixed seed repeats the same lines on every run, so a failure can be reproduced.
  std::mt19937 rng(20261212);
  for (int round = 0; round < 3000; ++round) {
    std::string text(rng() % 24, ' ');
    for (char& c : text) c = alphabet[rng() % alphabet.size()];
    SCOPED_TRACE("text '" + text + "'");
    for (char div : {';', ' '}) {
      const std::vector<std::string> pieces = ReferenceSplit(text, div);
      // GetT256Strings: every non-empty piece.
      std::vector<std::string> fields;
      for (const std::string& p : pieces)
        if (!p.empty()) fields.push_back(p);
      EXPECT_EQ(Split(spT256, std::string(1, div), text), fields);
      // DivideString: runs count once (empty inner pieces go), the last piece is trimmed.
      std::vector<std::string> expected;
      // Without a divider the text comes back untrimmed, and an empty text gives no field at all.
      if (pieces.size() == 1) {
        if (!text.empty()) expected.push_back(text);
      } else {
        // The first piece is kept even when empty, as a line that starts with a divider has an
        // empty first field.
        expected.push_back(pieces.front());
        for (size_t i = 1; i + 1 < pieces.size(); ++i)
          if (!pieces[i].empty()) expected.push_back(pieces[i]);
        expected.push_back(ReferenceTrim(pieces.back()));
      }
      EXPECT_EQ(Split(spDivide, std::string(1, div), text), expected);
      // DivideString01 differs just in dropping a blank last piece. The size test comes first
      // because for an empty text expected has no element and back() would be undefined.
      if (pieces.size() > 1 && expected.back().empty()) expected.pop_back();
      EXPECT_EQ(Split(spDivide01, std::string(1, div), text), expected);
    }
  }
}

// --- Text edits --------------------------------------------------------------------------------

enum TEdit { edRegular, edTrimBlank, edTrimChar, edDeleteBlank, edDeleteChar };

struct EditCase {
  const char* Name;
  TEdit Edit;
  std::string Text;
  std::string Expected;
  // The character for the trim-char and delete-char edits; the other edits ignore it.
  std::string Ch = "";
};
void PrintTo(const EditCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class StringEdit : public testing::TestWithParam<EditCase> {};

TEST_P(StringEdit, Result) {
  // The edits change their argument in place, so they work on a copy of the row's text.
  std::string s = GetParam().Text;
  TStringManager& sm = *StringManager;
  switch (GetParam().Edit) {
    case edRegular: sm.RegularString(s); break;
    case edTrimBlank: sm.TrimLeadTailBlank(s); break;
    case edTrimChar: sm.TrimLeadTailChar(s, GetParam().Ch); break;
    case edDeleteBlank: sm.DeleteAllBlank(s); break;
    case edDeleteChar: sm.DeleteCharacter(s, GetParam().Ch); break;
  }
  EXPECT_EQ(s, GetParam().Expected);
}

// RegularString trims spaces and shrinks inner runs to one, yet a text of spaces alone keeps a
// single space. TrimLeadTailChar strips tabs along with the given character, so "#\t#a#b##"
// becomes "a#b". A character argument longer than one byte matches nothing: with ";;" just the
// tabs go, and with ",," nothing is deleted.
const EditCase kEditCases[] = {
    {"RegularInnerRuns", edRegular, "  a   b  ", "a b"},
    {"RegularSpacesOnly", edRegular, "   ", " "},
    {"RegularTabsAreNotBlanks", edRegular, "\ta\t\t b", "\ta\t\t b"},
    {"RegularEmpty", edRegular, "", ""},
    {"TrimBlankSpacesAndTabs", edTrimBlank, " \ta b\t ", "a b"},
    {"TrimBlankOnlyBlanks", edTrimBlank, " \t ", ""},
    {"TrimCharAndTabs", edTrimChar, "#\t#a#b##", "a#b", "#"},
    {"TrimCharAll", edTrimChar, "##\t", "", "#"},
    {"TrimCharLongDelChOnlyTabs", edTrimChar, "\t;ab;\t", ";ab;", ";;"},
    {"TrimCharNonAscii", edTrimChar, "\xB0x\xB0", "x", "\xB0"},
    {"DeleteAllBlankKeepsTabs", edDeleteBlank, " a b\tc ", "ab\tc"},
    {"DeleteChar", edDeleteChar, "a,b,,c", "abc", ","},
    {"DeleteCharLongDelChNothing", edDeleteChar, "a,,b", "a,,b", ",,"},
};

INSTANTIATE_TEST_SUITE_P(Table, StringEdit, testing::ValuesIn(kEditCases),
                         [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.Name); });

// The characters are checked, not the number's form, so "+-..1" passes while the exponent letter,
// a blank and an empty text fail.
TEST(StringManage, IsNumberAcceptsNumberCharactersInAnyOrder) {
  EXPECT_TRUE(StringManager->IsNumber("+-..1"));
  EXPECT_TRUE(StringManager->IsNumber("-12.5"));
  EXPECT_FALSE(StringManager->IsNumber("1e5"));
  EXPECT_FALSE(StringManager->IsNumber("1 "));
  EXPECT_FALSE(StringManager->IsNumber(""));
}

// --- Searching ---------------------------------------------------------------------------------

struct PosCase {
  const char* Name;
  std::string Sub;
  std::string Text;
  int32_t From;
  int32_t To;
  int32_t Expected;
};
void PrintTo(const PosCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class StringPosEx : public testing::TestWithParam<PosCase> {};

// The result counts from the window's start, not the text's: in "abcb" with window 3 to 4, "b" is
// at 2. An upper limit of 99 is lowered to the length, 0 means not found, and -1 means the window
// is empty or starts beyond the text.
TEST_P(StringPosEx, PositionInWindow) {
  const PosCase& c = GetParam();
  EXPECT_EQ(StringManager->PosEx(c.Sub, c.Text, c.From, c.To), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StringPosEx,
    testing::Values(PosCase{"Whole", "b", "abcb", 1, 4, 2}, PosCase{"CountedFromWindow", "b", "abcb", 3, 4, 2},
                    PosCase{"ToLoweredToLength", "b", "abcb", 3, 99, 2}, PosCase{"EmptyWindow", "b", "abc", 3, 2, -1},
                    PosCase{"FromPastEnd", "b", "abc", 5, 9, -1}, PosCase{"Absent", "x", "abc", 1, 3, 0},
                    PosCase{"CrossesWindowEnd", "cb", "abcb", 1, 3, 0}),
    [](const testing::TestParamInfo<PosCase>& info) { return std::string(info.param.Name); });

struct SubCase {
  const char* Name;
  std::string Sub;
  std::string Text;
  // Zero can stand for a nil pointer because it is no valid position in a text that counts from 1.
  int32_t Stt;  // 0: nil
  int32_t End;  // 0: nil
  bool Result;
  int32_t Length;
  int32_t AtId;
};
void PrintTo(const SubCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class StringGetSubString : public testing::TestWithParam<SubCase> {};

TEST_P(StringGetSubString, PositionInText) {
  const SubCase& c = GetParam();
  int32_t length = 99, atId = 99;
  const bool result =
      StringManager->GetSubString(c.Sub, c.Text, length, atId, c.Stt ? &c.Stt : nullptr, c.End ? &c.End : nullptr);
  EXPECT_EQ(result, c.Result);
  EXPECT_EQ(length, c.Length);
  EXPECT_EQ(atId, c.AtId);
}

// Unlike PosEx, the position counts from the start of the whole text: searching "b" from 3 in
// "abcb" gives 4. A window reaching past the text is refused with -1 instead of being shortened.
// The length is that of the searched text, but 0 when either text is empty.
INSTANTIATE_TEST_SUITE_P(Table, StringGetSubString,
                         testing::Values(SubCase{"WholeText", "cb", "abcb", 0, 0, true, 2, 3},
                                         SubCase{"FromStart", "b", "abcb", 3, 0, true, 1, 4},
                                         SubCase{"NotInWindow", "b", "abcb", 1, 1, false, 1, 0},
                                         SubCase{"WindowPastText", "b", "abcb", 1, 5, false, 1, -1},
                                         SubCase{"EmptyWindow", "b", "abcb", 3, 2, false, 1, -1},
                                         SubCase{"EmptySub", "", "abc", 0, 0, false, 0, -1},
                                         SubCase{"EmptyText", "a", "", 0, 0, false, 0, -1}),
                         [](const testing::TestParamInfo<SubCase>& info) { return std::string(info.param.Name); });

}  // namespace
