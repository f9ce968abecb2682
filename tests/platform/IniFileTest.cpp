/*
 * Drives TIniFile against a real file in a temporary folder: a test puts raw bytes there, reads or
 * changes them through the object, then often compares the whole file byte for byte. Reads must
 * show the file as it is at that moment, and a write must change just its own line and keep the
 * rest, through a new file renamed over the old one. Unreadable numbers and missing keys give the
 * caller's default, while a write that cannot be done raises EInOutError. Two parameterised suites
 * reuse the fixture for integer texts and for malformed files.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/RowText.h"
#include "common/TestEnv.h"
#include "platform/Errors.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace {

class IniFileTest : public testing::Test {
 protected:
  // Sets the name but creates no file, so a test that does not call Write starts with the file
  // missing.
  void SetUp() override {
    FDir = MakeTempDir("ini");
    FName = FDir + "/ReliefViewer.ini";
  }
  // The stream is a temporary and closes at the end of the statement, so the text is in the file
  // before the next call. It truncates the existing file and keeps its inode, unlike a write by
  // TIniFile. Binary mode keeps line ends as given.
  void Write(const std::string& aText) { std::ofstream(FName, std::ios::binary) << aText; }
  // A missing file reads as an empty string, so tests that care about the difference ask
  // FileExists.
  std::string Read() const {
    std::ifstream in(FName, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static std::string Join(const TStringList& aList) {
    std::string r;
    for (int32_t i = 0; i < aList.Count(); ++i) r += (i ? "|" : "") + aList[i];
    return r;
  }
  std::string FDir;
  std::string FName;
};

TEST_F(IniFileTest, SectionsAndKeysIgnoreAsciiCase) {
  Write("[TOpglCamerer]\nFAxisLength=12\n");
  TIniFile ini(FName);
  EXPECT_EQ(ini.ReadString("topglcamerer", "faxislength", "x"), "12");
  EXPECT_EQ(ini.ReadInteger("TOPGLCAMERER", "FAXISLENGTH", 0), 12);
  EXPECT_EQ(ini.ReadString("TOpglCamerer ", "Other", "dflt"), "dflt");
}

// [a] counts as a repeat of [A] because case is ignored, and lookup stops at the first match.
TEST_F(IniFileTest, FirstSectionAndFirstKeyWin) {
  Write("[A]\nk=first\nk=second\n[B]\nk=b\n[a]\nk=third\nonly=later\n");
  TIniFile ini(FName);
  EXPECT_EQ(ini.ReadString("A", "k", ""), "first");
  EXPECT_EQ(ini.ReadString("A", "only", "missing"), "missing") << "a repeated section is never searched";
  ini.WriteString("a", "K", "new");
  EXPECT_EQ(Read(), "[A]\nk=new\nk=second\n[B]\nk=b\n[a]\nk=third\nonly=later\n")
      << "the first key is replaced in place, keeping its spelling";
}

TEST_F(IniFileTest, ValuesAreTrimmedAndLoseEnclosingQuotes) {
  Write(
      "junk=before any section\n[S]\n  spaced key  =  two words \t\n; comment=no\nquoted=\" kept \"\n"
      "single='x'\nhalf=\"x\nempty=\nequals=a=b\nnoequals\n");
  TIniFile ini(FName);
  // Trimming comes before the quotes are taken off, so blanks inside quotes survive, as in " kept
  // ". Quotes go only as a matching pair, and a line is split at its first equals sign, so
  // "equals=a=b" has the value a=b.
  EXPECT_EQ(ini.ReadString("S", "spaced key", ""), "two words");
  EXPECT_EQ(ini.ReadString("S", "quoted", ""), " kept ");
  EXPECT_EQ(ini.ReadString("S", "single", ""), "x");
  EXPECT_EQ(ini.ReadString("S", "half", ""), "\"x");
  EXPECT_EQ(ini.ReadString("S", "empty", "dflt"), "") << "a present empty value is not the default";
  EXPECT_EQ(ini.ReadString("S", "equals", ""), "a=b");
  // Without the comment rule this line would give a key named "; comment", as it has an equals
  // sign.
  EXPECT_FALSE(ini.ValueExists("S", "; comment"));
  EXPECT_FALSE(ini.ValueExists("S", "noequals"));
  TStringList keys;
  ini.ReadSection("S", keys);
  EXPECT_EQ(Join(keys), "spaced key|quoted|single|half|empty|equals");
}

TEST_F(IniFileTest, OpeningReadingAndFlushingNeverCreateTheFile) {
  TIniFile ini(FName);
  EXPECT_EQ(ini.FileName(), FName);
  EXPECT_EQ(ini.ReadString("S", "k", "d"), "d");
  EXPECT_EQ(ini.ReadInteger("S", "k", 5), 5);
  EXPECT_FALSE(ini.SectionExists("S"));
  TStringList list;
  ini.ReadSections(list);
  ini.ReadSectionValues("S", list);
  ini.UpdateFile();
  // Removing something from a file that does not exist must be no error and must not write an
  // empty file.
  ini.EraseSection("S");
  ini.DeleteKey("S", "k");
  EXPECT_FALSE(FileExists(FName));
  // Stricter than the check before it: a temporary file left in the folder would fail here too.
  EXPECT_TRUE(std::filesystem::is_empty(FDir));
}

TEST_F(IniFileTest, WriteReplacesTheFileAtomicallyKeepingTheRest) {
  Write("; settings\n[A]\nx=1\n\n[B]\ny=2\n");
  struct stat before;
  ASSERT_EQ(stat(FName.c_str(), &before), 0);
  TIniFile ini(FName);
  ini.WriteInteger("A", "z", 3);
  // Checked after one write: a later temporary file may reuse the freed inode.
  struct stat after;
  ASSERT_EQ(stat(FName.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino) << "a new file renamed over the old one";
  ini.WriteString("C", "w", "4");
  // A new key goes after the last key of its section and before the blank line, so the gap above
  // [B] stays. A new section goes to the end of the file.
  EXPECT_EQ(Read(), "; settings\n[A]\nx=1\nz=3\n\n[B]\ny=2\n[C]\nw=4\n");
  const auto entries = std::distance(std::filesystem::directory_iterator(FDir), std::filesystem::directory_iterator{});
  EXPECT_EQ(entries, 1) << "no temporary file is left";
}

TEST_F(IniFileTest, FirstWriteCreatesTheFile) {
  TIniFile ini(FName);
  ini.WriteBool("TMyService", "FEnabled", true);
  ini.WriteFloat("TMyService", "FScale", 0.1);
  // Both values are there without a call to UpdateFile, so each write reaches the disk by itself.
  // The float is written as 0.1, without the extra digits of its binary form.
  EXPECT_EQ(Read(), "[TMyService]\nFEnabled=1\nFScale=0.1\n");
}

TEST_F(IniFileTest, WriteIntoMissingFolderRaisesInOutErrorNamingTheFile) {
  const std::string name = FDir + "/missing/x.ini";
  // Constructing the object on a path that cannot be written is no error; the failure comes with
  // the first write.
  TIniFile ini(name);
  try {
    ini.WriteString("S", "k", "v");
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
  }
  EXPECT_FALSE(DirectoryExists(FDir + "/missing"));
}

TEST_F(IniFileTest, WriteRefusesToReplaceAFileItCannotRead) {
  ASSERT_EQ(mkfifo(FName.c_str(), 0600), 0);  // exists, but cannot be read as a file
  TIniFile ini(FName);
  EXPECT_EQ(ini.ReadString("S", "k", "d"), "d");
  // A read may fall back to the default, but a write may not take the unreadable file for an empty
  // one: replacing it would lose whatever it held. The FIFO has no writer, so an open that waited
  // for one would hang the test.
  EXPECT_THROW(ini.WriteString("S", "k", "v"), EInOutError);
  struct stat st;
  ASSERT_EQ(stat(FName.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(IniFileTest, EmptySectionOrKeyNameCannotBeWritten) {
  TIniFile ini(FName);
  EXPECT_THROW(ini.WriteString("", "k", "v"), EInOutError);
  // A name of blanks alone counts as empty, since names are trimmed.
  EXPECT_THROW(ini.WriteString("S", " ", "v"), EInOutError);
  EXPECT_FALSE(FileExists(FName));
}

TEST_F(IniFileTest, TwoObjectsOnOneFileKeepEachOthersWrites) {
  TIniFile first(FName);
  TIniFile second(FName);
  // Both objects look at the file before either writes. If the second then wrote from what it had
  // seen, the line a=1 would be lost.
  EXPECT_EQ(first.ReadString("S", "a", ""), "");
  EXPECT_EQ(second.ReadString("S", "b", ""), "");
  first.WriteString("S", "a", "1");
  second.WriteString("S", "b", "2");
  EXPECT_EQ(first.ReadString("S", "b", ""), "2") << "reads see the file as it is now";
  EXPECT_EQ(Read(), "[S]\na=1\nb=2\n");
}

TEST_F(IniFileTest, InPlaceEditOfTheSameSizeIsSeenAtOnce) {
  Write("[S]\nk=1\n");
  TIniFile ini(FName);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
  // A cache that compares inode, size and time would take the file for unchanged and still answer
  // 1.
  Write("[S]\nk=2\n");  // same inode, same size, most likely the same time stamp
  EXPECT_EQ(ini.ReadString("S", "k", ""), "2");
  ini.WriteString("S", "j", "3");
  EXPECT_EQ(Read(), "[S]\nk=2\nj=3\n") << "a write never puts back what it saw before";
}

TEST_F(IniFileTest, LineBreaksInAValueCannotInjectLines) {
  TIniFile ini(FName);
  ini.WriteString("S", "k", "a\n[Evil]\r\nx=1");
  // Each line-break character becomes one blank, so "\r\n" leaves two before x=1. Written raw, the
  // value would have opened a section [Evil].
  EXPECT_EQ(ini.ReadString("S", "k", ""), "a [Evil]  x=1");
  EXPECT_FALSE(ini.SectionExists("Evil"));
}

struct IntegerCase {
  const char* Name;
  const char* Text;
  int32_t Expected;
};

// Adds WithParamInterface and not TestWithParam, because IniFileTest already derives from
// testing::Test and a second such base would make the class ambiguous.
class IniReadInteger : public IniFileTest, public testing::WithParamInterface<IntegerCase> {};

TEST_P(IniReadInteger, BadTextGivesTheDefault) {
  Write(std::string("[S]\nk=") + GetParam().Text + "\n");
  // The default, -99, is the value of no valid row, so getting it shows that the text was
  // rejected.
  EXPECT_EQ(TIniFile(FName).ReadInteger("S", "k", -99), GetParam().Expected);
}

// The whole text must be a number: 1.5 is refused, not cut to 1. 99999999999 is beyond the 32-bit
// limit of 2147483647 and gives the default instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(Table, IniReadInteger,
                         testing::Values(IntegerCase{"Decimal", "12", 12}, IntegerCase{"Negative", "-7", -7},
                                         IntegerCase{"DollarHex", "$1F", 31}, IntegerCase{"CHex", "0x10", 16},
                                         IntegerCase{"Blanks", "  8  ", 8}, IntegerCase{"Word", "abc", -99},
                                         IntegerCase{"Empty", "", -99}, IntegerCase{"Decimals", "1.5", -99},
                                         IntegerCase{"TooLarge", "99999999999", -99}),
                         [](const testing::TestParamInfo<IntegerCase>& info) { return std::string(info.param.Name); });

TEST_F(IniFileTest, BoolAndFloatReadLikeTheOriginal) {
  Write("[S]\non=1\noff=0\nminus=-1\nword=yes\nf=1.5\ncomma=1,5\nexp=-2.5e-3\n");
  TIniFile ini(FName);
  EXPECT_TRUE(ini.ReadBool("S", "on", false));
  EXPECT_FALSE(ini.ReadBool("S", "off", true));
  // A bool is read as an integer where non-zero is true, so -1 is true. A word is no integer and
  // gives the default, which is why it is tried with both defaults below.
  EXPECT_TRUE(ini.ReadBool("S", "minus", false));
  EXPECT_FALSE(ini.ReadBool("S", "word", false));
  EXPECT_TRUE(ini.ReadBool("S", "word", true));
  EXPECT_TRUE(ini.ReadBool("S", "missing", true));
  EXPECT_EQ(ini.ReadFloat("S", "f", 0), 1.5);
  // The comma is not taken as a decimal point, and the value is not cut to 1 either; the default 7
  // comes back.
  EXPECT_EQ(ini.ReadFloat("S", "comma", 7), 7);
  EXPECT_EQ(ini.ReadFloat("S", "exp", 0), -0.0025);
  EXPECT_EQ(ini.ReadFloat("S", "missing", 3.25), 3.25);
}

TEST_F(IniFileTest, ListsSectionsKeysAndValues) {
  Write("[One]\na=1\nA=dup\nb = 2 \n[Empty]\n[two]\nc=3\n[ONE]\nz=9\n");
  TIniFile ini(FName);
  TStringList list;
  // Put in to show that the list is emptied before it is filled.
  list.Add("stale");
  ini.ReadSections(list);
  EXPECT_EQ(Join(list), "One|Empty|two");
  ini.ReadSection("one", list);
  // Later keys that differ just in case are left out, as lookup could never reach them: A=dup is
  // hidden by a=1.
  EXPECT_EQ(Join(list), "a|b");
  ini.ReadSectionValues("ONE", &list);
  // Lines are rebuilt from the trimmed key and value, so "b = 2 " in the file comes out as b=2.
  EXPECT_EQ(Join(list), "a=1|b=2");
  EXPECT_TRUE(ini.SectionExists("TWO"));
  EXPECT_FALSE(ini.SectionExists("Empty")) << "a section without keys does not count";
  EXPECT_TRUE(ini.ValueExists("one", "B"));
  EXPECT_FALSE(ini.ValueExists("one", "z"));
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey) {
  Write("[A]\nx=1\ny=2\n[B]\nz=3\n[a]\nw=4\n");
  TIniFile ini(FName);
  ini.DeleteKey("A", "X");
  EXPECT_EQ(Read(), "[A]\ny=2\n[B]\nz=3\n[a]\nw=4\n");
  // Removes both [A] and [a]. If just the first went, the second would become the one that lookup
  // finds, and w=4 would appear in the erased section.
  ini.EraseSection("a");
  EXPECT_EQ(Read(), "[B]\nz=3\n") << "every section of that name goes, so none shows through";
  EXPECT_FALSE(ini.SectionExists("A"));
}

struct HostileCase {
  const char* Name;
  // Called to get the text, so a row may give a literal, a std::string for bytes that include NUL,
  // or a function that builds a large text when the test runs.
  TRowText Text;
  const char* Section;
  const char* Key;
  const char* Expected;
};

class IniHostileText : public IniFileTest, public testing::WithParamInterface<HostileCase> {};

// The listing calls in the middle have no expected result; they must merely cope with the text.
// The value is read again after the write because the rewrite passes the malformed text through
// and must not change what it means.
TEST_P(IniHostileText, ReadsWithoutCrashingAndWritesBackTheRest) {
  const HostileCase& c = GetParam();
  Write(c.Text());
  TIniFile ini(FName);
  EXPECT_EQ(ini.ReadString(c.Section, c.Key, "dflt"), c.Expected);
  TStringList list;
  ini.ReadSections(list);
  ini.ReadSectionValues(c.Section, list);
  ini.WriteString("Added", "k", "v");
  EXPECT_EQ(ini.ReadString("Added", "k", ""), "v");
  EXPECT_EQ(ini.ReadString(c.Section, c.Key, "dflt"), c.Expected) << "the old contents survive a write";
}

// Texts with NUL bytes give their length, 17 for NulBytes, because a plain literal would end at
// the first NUL. A lone CR ends a line as LF does, and "[S" without its bracket still opens
// section S. Keys under "[]" can be read with an empty section name, though such a name cannot be
// written.
INSTANTIATE_TEST_SUITE_P(
    Table, IniHostileText,
    testing::Values(HostileCase{"ByteOrderMark", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
                    HostileCase{"CrOnlyLineEnds", "[S]\rk=v\rj=w", "S", "j", "w"},
                    HostileCase{"CrLfLineEnds", "[S]\r\nk=v\r\n", "S", "k", "v"},
                    HostileCase{"NoFinalLineBreak", "[S]\nk=v", "S", "k", "v"},
                    HostileCase{"NulBytes", std::string("[S]\nk=a\0b\n\0\0\nj=w\n", 17), "S", "j", "w"},
                    HostileCase{"HugeLine", [] { return "[S]\nk=" + std::string(4 << 20, 'x') + "\nj=w\n"; }, "S", "j",
                                "w"},
                    HostileCase{"UnclosedSection", "[S\nk=v\n", "S", "k", "v"},
                    HostileCase{"EmptySectionName", "[]\nk=v\n", "", "k", "v"},
                    HostileCase{"OnlyBrackets", [] { return std::string(10000, '[') + "\n" + std::string(10000, ']'); },
                                "S", "k", "dflt"},
                    HostileCase{"Utf8Values", "[Ünïcode]\nk=Grüße 漢字\n", "Ünïcode", "k", "Grüße 漢字"},
                    HostileCase{"BinaryGarbage", std::string("\xFF\xFE\x00\x01=\x02[\x03]\n", 9), "S", "k", "dflt"},
                    HostileCase{"Empty", "", "S", "k", "dflt"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.Name); });

TEST_F(IniFileTest, RewriteKeepsByteOrderMarkAndCrLfStyle) {
  Write("\xEF\xBB\xBF[S]\r\nk=v\r\n");
  TIniFile ini(FName);
  ini.WriteString("S", "j", "w");
  // The added line takes the CR LF ending already used in the file, and the byte order mark stays
  // in front, once.
  EXPECT_EQ(Read(), "\xEF\xBB\xBF[S]\r\nk=v\r\nj=w\r\n");
}

TEST_F(IniFileTest, FloatsAreWrittenWithADotWhateverTheShownSeparator) {
  // This setting is global. It is put back right after the write, so the read below and later
  // tests run with the point.
  FormatSettings.DecimalSeparator = ',';
  TIniFile ini(FName);
  ini.WriteFloat("S", "f", -1.25);
  FormatSettings.DecimalSeparator = '.';
  EXPECT_EQ(Read(), "[S]\nf=-1.25\n");
  EXPECT_EQ(ini.ReadFloat("S", "f", 0), -1.25);
}

}  // namespace
