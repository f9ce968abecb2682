/*
 * Checks four word tables through one parameterized suite: each case gives a table, its expected
 * size and a sample of its words, and the tests compare these with the live table and probe both
 * ends of its index range. Two plain tests then pin single words, alone and as parts of a composed
 * caption.
 */
#include "utility/MscMessageDefine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/Errors.h"
#include "platform/Format.h"

namespace {

struct TTableCase {
  const char* Name;
  const TWordTable* Table;
  int32_t Count;
  // Every tenth word from index 0, and the last one.
  std::vector<std::string> EveryTenth;
  std::string Last;
};

void PrintTo(const TTableCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class WordTables : public testing::TestWithParam<TTableCase> {};

TEST_P(WordTables, HoldTheirWordsInOrder) {
  const TTableCase& c = GetParam();
  ASSERT_EQ(c.Table->Count(), c.Count);
  // Entry i of the sample belongs to index i * 10, so for the verbs entry 8, "Display", is
  // compared with word 80.
  for (std::size_t i = 0; i < c.EveryTenth.size(); ++i)
    EXPECT_EQ((*c.Table)[static_cast<int32_t>(i * 10)], c.EveryTenth[i]) << "index " << i * 10;
  EXPECT_EQ((*c.Table)[c.Count - 1], c.Last);
}

TEST_P(WordTables, IndexOutsideTheTableRaisesRangeError) {
  const TTableCase& c = GetParam();
  // Valid indexes run from 0 to Count - 1, so these two are the nearest ones outside: -1 and 82
  // for the 82 verbs.
  EXPECT_THROW((*c.Table)[-1], ERangeError);
  EXPECT_THROW((*c.Table)[c.Count], ERangeError);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, WordTables,
    testing::Values(
        TTableCase{"Verbs",
                   &WordVerbs,
                   82,
                   {"Open", "Clear", "Rotate", "UnDo", "Remain", "Inspect", "Missing", "Finish", "Display"},
                   "Get"},
        TTableCase{
            "Nouns",
            &WordNouns,
            109,
            {"File", "Height", "Task", "System", "Count", "Target", "Position", "Back", "Mode", "Board", "Camera"},
            "Report"},
        TTableCase{"Adjectives", &WordAdjectives, 41, {"New", "Theory", "Max.", "Near", "Horizontal"}, "Horizontal"},
        TTableCase{"Adverbs", &WordAdverbs, 21, {"Please", "Has", "At Least"}, "At Least"}),
    [](const testing::TestParamInfo<TTableCase>& i) { return i.param.Name; });

TEST(WordTables, CaptionsAreComposedFromTheTables) {
  EXPECT_EQ(Format("%s %s", {WordVerbs[33], WordNouns[34]}), "Enter PassWord");
  EXPECT_EQ(Format("*** %s [ %s ]", {WordVerbs[7], "Image"}), "*** Set [ Image ]");
}

TEST(WordTables, KeepTheSpellingsCallersShow) {
  EXPECT_EQ(WordNouns[23], "Threashold");
  EXPECT_EQ(WordNouns[12], "Datumn");
  EXPECT_EQ(WordVerbs[54], "Seperate");
}

}  // namespace
