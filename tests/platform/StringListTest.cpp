/*
 * Checks TStringList through its public calls: index errors, unsorted editing, sorted lists and
 * duplicates, text and delimited forms, and files. Small helpers turn a list into a plain vector
 * and back, so one comparison covers both the order and the number of items. Behaviour with many
 * variants is driven by tables, where a parameterized test runs once for each row and takes its
 * name from that row. Each test builds its own list, and the file tests ask for their own
 * temporary folder, so no state passes between them.
 */
#include "platform/StringList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "platform/Errors.h"

namespace {

// Reads through Count and operator[], so a wrong count or a misplaced item shows up in the same
// vector comparison.
std::vector<std::string> Items(const TStringList& aList) {
  std::vector<std::string> v;
  for (int32_t i = 0; i < aList.Count(); ++i) v.push_back(aList[i]);
  return v;
}

// Adds to a list left at its default settings, and the callers count on the given order being
// kept. Tests that need a sorted list switch sorting on afterwards.
TStringList ListOf(const std::vector<std::string>& aItems) {
  TStringList list;
  for (const std::string& s : aItems) list.Add(s);
  return list;
}

// Binary mode keeps line breaks as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadFile(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces what the file held. The stream closes when the function returns, so the data is on hand
// for the next reader.
void WriteFile(const std::string& aPath, const std::string& aData) {
  std::ofstream out(aPath, std::ios::binary);
  out << aData;
}

// --- Index errors -----------------------------------------------------------------------------

struct IndexErrorCase {
  const char* Name;
  std::function<void(TStringList&)> Call;
  // The number the message must quote. For calls that take two indexes it is the one out of range,
  // such as 3 in Exchange(0, 3).
  int32_t BadIndex;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name when a case fails,
// in place of the raw bytes of the struct.
void PrintTo(const IndexErrorCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class StringListIndexError : public testing::TestWithParam<IndexErrorCase> {};

TEST_P(StringListIndexError, RaisesListErrorWithIndexAndKeepsItems) {
  TStringList list = ListOf({"a", "b", "c"});
  try {
    GetParam().Call(list);
    // FAIL returns from the test at once, so the check of the items below runs only after an
    // EListError was caught.
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(GetParam().BadIndex) + ")");
  }
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "c"}));
}

// The list has three items, so 0 to 2 are valid. Insert also takes 3, which appends, and its first
// bad index is therefore 4.
INSTANTIATE_TEST_SUITE_P(
    Table, StringListIndexError,
    testing::Values(IndexErrorCase{"GetNegative", [](TStringList& l) { (void)l[-1]; }, -1},
                    IndexErrorCase{"GetCount", [](TStringList& l) { (void)l.Get(3); }, 3},
                    IndexErrorCase{"Put", [](TStringList& l) { l.Put(3, "x"); }, 3},
                    IndexErrorCase{"Objects", [](TStringList& l) { (void)l.Objects(4); }, 4},
                    IndexErrorCase{"PutObject", [](TStringList& l) { l.PutObject(-2, nullptr); }, -2},
                    IndexErrorCase{"Delete", [](TStringList& l) { l.Delete(3); }, 3},
                    IndexErrorCase{"InsertPastEnd", [](TStringList& l) { l.Insert(4, "x"); }, 4},
                    IndexErrorCase{"Names", [](TStringList& l) { (void)l.Names(5); }, 5},
                    IndexErrorCase{"Exchange", [](TStringList& l) { l.Exchange(0, 3); }, 3},
                    IndexErrorCase{"MoveToBadIndex", [](TStringList& l) { l.Move(0, 3); }, 3},
                    IndexErrorCase{"MoveFromBadIndex", [](TStringList& l) { l.Move(-1, 0); }, -1}),
    [](const testing::TestParamInfo<IndexErrorCase>& info) { return std::string(info.param.Name); });

// --- Unsorted editing -------------------------------------------------------------------------

TEST(StringList, EditsKeepStringsAndObjectsTogether) {
  // Only the addresses matter here: they are tags that show which object travelled with which
  // string.
  int x = 0, y = 0, z = 0;
  TStringList list;
  EXPECT_EQ(list.Add("one"), 0);
  EXPECT_EQ(list.AddObject("two", &x), 1);
  list.InsertObject(0, "zero", &y);
  list.Insert(3, "three");  // at Count: appends
  list.PutObject(3, &z);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"zero", "one", "two", "three"}));
  // The target index counts after the item is taken out: without "zero" three items remain, and
  // position 3 is the end.
  list.Move(0, 3);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"one", "two", "three", "zero"}));
  list.Exchange(0, 1);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"two", "one", "three", "zero"}));
  // "one" was added without an object, so its nullptr must move along with it just as the real
  // pointers do.
  EXPECT_EQ(list.Objects(0), &x);
  EXPECT_EQ(list.Objects(1), nullptr);
  EXPECT_EQ(list.Objects(2), &z);
  EXPECT_EQ(list.Objects(3), &y);
  EXPECT_EQ(list.IndexOfObject(&z), 2);
  list.Delete(1);
  // Put changes the text alone; the object &x that came with "two" stays in place.
  list.Put(0, "TWO");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"TWO", "three", "zero"}));
  EXPECT_EQ(list.Objects(0), &x);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, IndexOfIgnoresAsciiCaseUnlessCaseSensitive) {
  TStringList list = ListOf({"Alpha", "beta", "BETA", "\xC3\x84x"});
  EXPECT_EQ(list.IndexOf("ALPHA"), 0);
  // Both "beta" and "BETA" match when case is ignored, and the lower index wins. Once case counts,
  // the search for "BETA" passes over index 1 and gives 2.
  EXPECT_EQ(list.IndexOf("Beta"), 1);
  EXPECT_EQ(list.IndexOf("\xC3\xA4x"), -1);  // only A..Z fold
  EXPECT_EQ(list.IndexOf("gamma"), -1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("BETA"), 2);
  EXPECT_EQ(list.IndexOf("ALPHA"), -1);
}

TEST(StringList, NamesAndValues) {
  // The name ends at the first '=', so "Path=a=b" has the value "a=b". An item without '=' has
  // neither name nor value, and IndexOfName does not find it.
  TStringList list = ListOf({"Width=10", "plain", "Path=a=b", "Empty="});
  EXPECT_EQ(list.Names(0), "Width");
  EXPECT_EQ(list.Names(1), "");
  EXPECT_EQ(list.ValueFromIndex(1), "");
  EXPECT_EQ(list.ValueFromIndex(2), "a=b");
  EXPECT_EQ(list.Values("WIDTH"), "10");
  EXPECT_EQ(list.Values("path"), "a=b");
  EXPECT_EQ(list.Values("plain"), "");
  EXPECT_EQ(list.IndexOfName("empty"), 3);
  EXPECT_EQ(list.IndexOfName("plain"), -1);

  list.SetValue("width", "20");  // replaces in place under the new spelling
  list.SetValue("Height", "5");  // appends
  // Removing "Path" moves "Empty=" from index 3 to 2. An empty value deletes an entry when it is
  // set, yet an item already stored as "Empty=" stays.
  list.SetValue("Path", "");     // deletes
  EXPECT_EQ(Items(list), (std::vector<std::string>{"width=20", "plain", "Empty=", "Height=5"}));
}

// --- Sorted lists -----------------------------------------------------------------------------

TEST(StringList, SortedAddKeepsOrderAndFindBisects) {
  TStringList list;
  list.SetSorted(true);
  for (const char* s : {"pear", "Apple", "fig", "banana", "Cherry"}) list.Add(s);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"Apple", "banana", "Cherry", "fig", "pear"}));
  int32_t index = -1;
  EXPECT_TRUE(list.Find("CHERRY", index));
  EXPECT_EQ(index, 2);
  // On a miss, index receives the place where the string would go: "date" belongs between "Cherry"
  // at 2 and "fig" at 3. A string after all others gives Count, here 5.
  EXPECT_FALSE(list.Find("date", index));
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(list.Find("zz", index));
  EXPECT_EQ(index, 5);
  EXPECT_EQ(list.IndexOf("FIG"), 3);
  // Edits at a chosen position could break the order that Find depends on, so a sorted list must
  // refuse them.
  EXPECT_THROW(list.Insert(0, "x"), EListError);
  EXPECT_THROW(list.Put(0, "x"), EListError);
  EXPECT_THROW(list.Move(0, 1), EListError);
}

TEST(StringList, SortedCompareFoldsToUpperCaseLikeTheOriginal) {
  // '_' lies between 'Z' and 'a': upper-case folding sorts "a" before "_", lower-case folding after.
  TStringList list = ListOf({"_", "a", "B"});
  list.SetSorted(true);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "B", "_"}));
  // Changing the case rule must reorder a sorted list at once, with no call to Sort. By byte
  // value, 'B' is 66, '_' is 95 and 'a' is 97.
  list.SetCaseSensitive(true);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"B", "_", "a"}));
}

struct DuplicateCase {
  const char* Name;
  TDuplicates Mode;
  int32_t ExpectedIndex;  // -1: EListError
  std::vector<std::string> Expected;
};
void PrintTo(const DuplicateCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class StringListDuplicates : public testing::TestWithParam<DuplicateCase> {};

TEST_P(StringListDuplicates, AddOfAnEqualString) {
  // "B" equals the stored "b" because case is ignored by default, so each mode meets a duplicate
  // at index 1.
  TStringList list = ListOf({"a", "b", "c"});
  list.SetSorted(true);
  list.SetDuplicates(GetParam().Mode);
  if (GetParam().ExpectedIndex < 0) {
    try {
      list.Add("B");
      FAIL() << "no error";
    } catch (const EListError& e) {
      EXPECT_STREQ(e.what(), "String list does not allow duplicates");
    }
  } else {
    EXPECT_EQ(list.Add("B"), GetParam().ExpectedIndex);
  }
  EXPECT_EQ(Items(list), GetParam().Expected);
}

// Ignore returns the index of the item already there. Accept puts the new string before its equal,
// so "B" lands at 1 and "b" moves to 2.
INSTANTIATE_TEST_SUITE_P(Table, StringListDuplicates,
                         testing::Values(DuplicateCase{"Ignore", dupIgnore, 1, {"a", "b", "c"}},
                                         DuplicateCase{"Accept", dupAccept, 1, {"a", "B", "b", "c"}},
                                         DuplicateCase{"Error", dupError, -1, {"a", "b", "c"}}),
                         [](const testing::TestParamInfo<DuplicateCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST(StringList, SortAndCustomSortCarryObjects) {
  int o1 = 1, o2 = 2, o3 = 3;
  TStringList list;
  list.AddObject("b", &o2);
  list.AddObject("c", &o3);
  list.AddObject("a", &o1);
  list.Sort();
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(list.Objects(0), &o1);
  EXPECT_EQ(list.Objects(2), &o3);
  // The callback gets the list and two indexes, not strings, and so can order by object. Taking i
  // from j sorts downwards: with 1 at i and 3 at j the result is 2, which puts i after j.
  list.CustomSort([](TStringList* l, int32_t i, int32_t j) {
    return *static_cast<int*>(l->Objects(j)) - *static_cast<int*>(l->Objects(i));
  });
  EXPECT_EQ(Items(list), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(list.Objects(0), &o3);
}

// --- Text forms -------------------------------------------------------------------------------

struct TextCase {
  const char* Name;
  std::string Text;
  std::vector<std::string> Lines;
};
void PrintTo(const TextCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class StringListSetText : public testing::TestWithParam<TextCase> {};

TEST_P(StringListSetText, SplitsAtAnyLineBreak) {
  // The old item proves that SetText replaces the content and does not append to it.
  TStringList list = ListOf({"old"});
  list.SetText(GetParam().Text);
  EXPECT_EQ(Items(list), GetParam().Lines);
}

// A break ends a line and does not separate two, so a final one adds no empty item. CR LF counts
// once, while LF CR counts twice and leaves an empty line between.
INSTANTIATE_TEST_SUITE_P(Table, StringListSetText,
                         testing::Values(TextCase{"Empty", "", {}}, TextCase{"OneLineNoBreak", "abc", {"abc"}},
                                         TextCase{"FinalBreakAddsNoLine", "a\n", {"a"}},
                                         TextCase{"Lf", "a\nb", {"a", "b"}}, TextCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                                         TextCase{"Cr", "a\rb\r", {"a", "b"}},
                                         TextCase{"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
                                         TextCase{"EmptyLinesKept", "\n\na\r\n\r\n", {"", "", "a", ""}},
                                         TextCase{"BlanksKept", " a \t\n", {" a \t"}}),
                         [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.Name); });

TEST(StringList, TextEndsEveryLineWithLf) {
  EXPECT_EQ(ListOf({}).Text(), "");
  EXPECT_EQ(ListOf({"a", "", "b"}).Text(), "a\n\nb\n");
}

struct DelimitedCase {
  const char* Name;
  std::string Text;
  std::vector<std::string> Items;
  // Defaults to false, so only rows that test strict splitting need to give it.
  bool Strict = false;
};
void PrintTo(const DelimitedCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class StringListSetCommaText : public testing::TestWithParam<DelimitedCase> {};

TEST_P(StringListSetCommaText, Splits) {
  TStringList list;
  // Must come before SetCommaText, which splits by the setting in force at that moment.
  list.SetStrictDelimiter(GetParam().Strict);
  list.SetCommaText(GetParam().Text);
  EXPECT_EQ(Items(list), GetParam().Items);
}

// The NUL row passes its length of 6, because a string built from the bare literal would already
// end at the NUL and test nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, StringListSetCommaText,
    testing::Values(DelimitedCase{"Empty", "", {}}, DelimitedCase{"BlanksOnly", "  ", {}},
                    DelimitedCase{"Plain", "a,b,c", {"a", "b", "c"}},
                    DelimitedCase{"BlanksSplitUnlessStrict", " a b , c ", {"a", "b", "c"}},
                    DelimitedCase{"Strict", " a b , c ", {" a b ", " c "}, true},
                    DelimitedCase{"EmptyFields", "a,,b,", {"a", "", "b", ""}},
                    DelimitedCase{"Quoted", "\"a b\",\"x,y\",\"say \"\"hi\"\"\"", {"a b", "x,y", "say \"hi\""}},
                    DelimitedCase{"QuotedEmpty", "\"\"", {""}},
                    DelimitedCase{"UnclosedQuoteTakesRest", "a,\"b,c", {"a", "b,c"}},
                    DelimitedCase{"TextAfterQuoteIsNextItem", "\"ab\"cd,e", {"ab", "cd", "e"}},
                    DelimitedCase{"EndsAtNul", std::string("a,b\0,c", 6), {"a", "b"}}),
    [](const testing::TestParamInfo<DelimitedCase>& info) { return std::string(info.param.Name); });

TEST(StringList, CommaTextQuotesOnlyWhereNeededAndRoundTrips) {
  TStringList list = ListOf({"plain", "two words", "a,b", "q\"q", "", "tab\there"});
  const std::string text = list.CommaText();
  EXPECT_EQ(text, "plain,\"two words\",\"a,b\",\"q\"\"q\",,\"tab\there\"");
  TStringList back;
  back.SetCommaText(text);
  EXPECT_EQ(Items(back), Items(list));
  // An empty item between others needs no quotes, but a lone one does: without them its text would
  // equal that of an empty list.
  EXPECT_EQ(ListOf({""}).CommaText(), "\"\"");
  EXPECT_EQ(ListOf({}).CommaText(), "");
}

TEST(StringList, DelimitedTextUsesDelimiterAndQuoteChar) {
  TStringList list;
  list.SetDelimiter(';');
  list.SetQuoteChar('\'');
  // Not strict yet, so the blanks around the last ';' are dropped. The doubled quote inside
  // 'it''s' stands for one.
  list.SetDelimitedText("a;'b;c';'it''s' ; d");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b;c", "it's", "d"}));
  EXPECT_EQ(list.DelimitedText(), "a;'b;c';'it''s';d");
  EXPECT_EQ(list.CommaText(), "a,b;c,it's,d");  // CommaText keeps ',' and '"'
  list.SetStrictDelimiter(true);
  list.SetDelimitedText("x y;;z ");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"x y", "", "z "}));
  // In strict mode blanks do not split, so items that contain them are written without quotes.
  EXPECT_EQ(list.DelimitedText(), "x y;;z ");
}

// --- Files ------------------------------------------------------------------------------------

TEST(StringListFile, LoadSkipsBomAndAcceptsCrLf) {
  const std::string path = MakeTempDir() + "/in.txt";
  // Starts with the UTF-8 byte order mark, which would otherwise become part of the first item.
  // The last line has no break and must still be loaded.
  WriteFile(path, "\xEF\xBB\xBFv 1 2\r\n\xE4\xB8\xAD\r\nlast");
  TStringList list;
  list.LoadFromFile(path);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"v 1 2", "\xE4\xB8\xAD", "last"}));
}

TEST(StringListFile, SaveWritesLfLinesAndReplacesTheFileWhole) {
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/out.txt";
  // Longer than the new content, so a save that only wrote over the start would leave a visible
  // tail.
  WriteFile(path, "old content that is longer than the new one\n");
  ListOf({"a", "b"}).SaveToFile(path);
  EXPECT_EQ(ReadFile(path), "a\nb\n");
  // Counts the entries in the folder: out.txt must be the only one once the save is done.
  const auto files = std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator{});
  EXPECT_EQ(files, 1) << "temporary file left behind";
  TStringList back;
  back.LoadFromFile(path);
  EXPECT_EQ(Items(back), (std::vector<std::string>{"a", "b"}));
}

TEST(StringListFile, MissingFileRaisesAndKeepsTheList) {
  const std::string dir = MakeTempDir();
  TStringList list = ListOf({"keep"});
  // The list must not be emptied before the file is known to be readable.
  EXPECT_THROW(list.LoadFromFile(dir + "/none.txt"), EStreamError);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"keep"}));
  EXPECT_THROW(list.SaveToFile(dir + "/no/such/folder.txt"), EStreamError);
}

}  // namespace
