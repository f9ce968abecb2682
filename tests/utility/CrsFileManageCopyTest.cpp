// Copying files and trees, deleting by extension, finding and overwriting text in files, time stamps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "common/SaveRefusals.h"
#include "common/TestEnv.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"
#include "utility/CrsFileManage.h"
#include "utility/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// a.txt, sub/b.txt, sub/deep/c.txt under a fresh folder.
std::string MakeTree() {
  // The tree sits one level below the fresh folder, which leaves room beside it for a target or a
  // link that belongs to the same test.
  const std::string dir = MakeTempDir("tree") + "/src";
  WriteTestFile(dir + "/a.txt", "a");
  WriteTestFile(dir + "/sub/b.txt", "b");
  WriteTestFile(dir + "/sub/deep/c.txt", "c");
  return dir;
}

TEST(CrsFileManageCopy, CopyFileNeverOverwritesAndKnowsAliases) {
  const std::string dir = MakeTempDir("copy");
  WriteTestFile(dir + "/a.txt", "one");
  WriteTestFile(dir + "/b.txt", "two");
  // This needs a file system that tells case apart, where a.txt and A.txt are two files. Comparing
  // the names without case would wrongly take this for a copy onto itself.
  EXPECT_TRUE(CrsFileManager->CrsCopyFile(dir + "/a.txt", dir + "/A.txt", false));  // names differ in case only
  EXPECT_EQ(ReadTestFile(dir + "/A.txt"), "one");
  EXPECT_FALSE(CrsFileManager->CrsCopyFile(dir + "/a.txt", dir + "/b.txt", false));
  EXPECT_EQ(ReadTestFile(dir + "/b.txt"), "two");
  // The same file under another spelling is refused.
  EXPECT_FALSE(CrsFileManager->CrsCopyFile(dir + "/a.txt", dir + "/./a.txt", false));
  EXPECT_FALSE(CrsFileManager->CrsCopyFile(dir + "/none", dir + "/c.txt", false));
  // An empty target name raises, whereas an existing target or a missing source just gives false.
  EXPECT_THROW(CrsFileManager->CrsCopyFile(dir + "/a.txt", "", false), ERangeError);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);  // no temporary left
}

// A copy the disk cannot hold leaves no file and no temporary one; a tree copy that fails at one file
// keeps the older file there and copies the rest.
TEST(CrsFileManageCopy, FullDiskLeavesTheTargetsAsTheyWere) {
  const std::string dir = MakeTempDir("copy");
  // The 3 MiB file is over the 1 MiB limit set below and the small one is under it, so just one of
  // the two copies in the tree fails.
  const std::string big(3 << 20, 'b');
  WriteTestFile(dir + "/src/big.bin", big);
  WriteTestFile(dir + "/src/small.txt", "small");
  WriteTestFile(dir + "/dst/big.bin", "old big");
  {
    // The limit holds for this block only; the last copy of the test writes the same 3 MiB and
    // must succeed.
    TFileSizeLimit full(1 << 20);
    EXPECT_FALSE(CrsFileManager->CrsCopyFile(dir + "/src/big.bin", dir + "/copy.bin", false));
    EXPECT_FALSE(CrsFileManager->CrsCopyDirectory(dir + "/src", dir + "/dst", 0));
  }
  // Two entries mean that neither copy.bin nor a partly written temporary file is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // src, dst
  EXPECT_EQ(ReadTestFile(dir + "/dst/big.bin"), "old big");
  EXPECT_EQ(ReadTestFile(dir + "/dst/small.txt"), "small");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/dst"), fs::directory_iterator()), 2);
  // A tree copy does replace an older file, unlike CrsCopyFile, which refuses an existing target.
  EXPECT_TRUE(CrsFileManager->CrsCopyDirectory(dir + "/src", dir + "/dst", 0));
  EXPECT_EQ(ReadTestFile(dir + "/dst/big.bin"), big);
}

// Depth counts the top folder as the first level: 1 copies a.txt only, 2 adds sub/b.txt, and 0
// sets no limit. B and C tell whether b.txt and c.txt are expected in the copy.
struct TDepthCase {
  const char* Name;
  int32_t Depth;
  bool B, C;
};

class CopyDirectoryDepthTest : public testing::TestWithParam<TDepthCase> {};

TEST_P(CopyDirectoryDepthTest, CopiesDownToTheDepth) {
  const std::string src = MakeTree();
  // The target lies beside the source, not in it, because a target inside the source is refused.
  const std::string dst = ExtractFileDir(src) + "/dst";
  EXPECT_TRUE(CrsFileManager->CrsCopyDirectory(src, dst, GetParam().Depth));
  EXPECT_EQ(ReadTestFile(dst + "/a.txt"), "a");
  EXPECT_EQ(FileExists(dst + "/sub/b.txt"), GetParam().B);
  EXPECT_EQ(FileExists(dst + "/sub/deep/c.txt"), GetParam().C);
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyDirectoryDepthTest,
                         testing::Values(TDepthCase{"FilesOnly", 1, false, false},
                                         TDepthCase{"OneLevel", 2, true, false},
                                         TDepthCase{"WholeTree", 0, true, true}),
                         [](const testing::TestParamInfo<TDepthCase>& i) { return std::string(i.param.Name); });

TEST(CrsFileManageCopy, CopyDirectoryRefusesItsOwnInside) {
  const std::string src = MakeTree();
  // A target inside the source would become part of what is being copied. The refusal has to come
  // before the target folder is made, which the DirectoryExists check below verifies.
  EXPECT_FALSE(CrsFileManager->CrsCopyDirectory(src, src + "/sub/copy", 0));
  EXPECT_FALSE(CrsFileManager->CrsCopyDirectory(src, src + "/", 0));
  EXPECT_FALSE(DirectoryExists(src + "/sub/copy"));
  // Through a link to the source, too.
  const std::string link = ExtractFileDir(src) + "/alias";
  // The path through the link does not begin with the source's path, so comparing the names as
  // text would miss that both lead to the same folder.
  fs::create_directory_symlink(src, link);
  EXPECT_FALSE(CrsFileManager->CrsCopyDirectory(src, link + "/copy", 0));
  EXPECT_FALSE(CrsFileManager->CrsCopyDirectory(ExtractFileDir(src) + "/none", ExtractFileDir(src) + "/x", 0));
}

TEST(CrsFileManageCopy, DeleteByExtensionKeepsFoldersAndLinkedOutsiders) {
  const std::string root = MakeTempDir("del");
  const std::string tree = root + "/tree";
  WriteTestFile(tree + "/a.tmp", "");
  WriteTestFile(tree + "/a.txt", "");
  // The upper-case extension shows that ".tmp" is matched without regard to case, and the folder
  // that it is reached at every level.
  WriteTestFile(tree + "/sub/b.TMP", "");
  WriteTestFile(root + "/outside/o.tmp", "");
  // The link leads out of the tree to a folder holding a matching file. Following it would delete
  // o.tmp, which belongs to somebody else.
  fs::create_directory_symlink(root + "/outside", tree + "/sub/link");
  EXPECT_TRUE(CrsFileManager->CrsDeleteFilesInFolder(tree, {".tmp"}, false));
  EXPECT_FALSE(FileExists(tree + "/a.tmp"));
  EXPECT_FALSE(FileExists(tree + "/sub/b.TMP"));
  EXPECT_TRUE(FileExists(tree + "/a.txt"));
  EXPECT_TRUE(FileExists(root + "/outside/o.tmp"));
  EXPECT_TRUE(fs::is_symlink(tree + "/sub/link"));
  CrsFileManager->CrsRemoveDir(tree);
  // symlink_status looks at the name itself, so a dangling link left in place of the tree would
  // count as still existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  // Removing the whole tree takes away the link but not what it points to.
  EXPECT_TRUE(FileExists(root + "/outside/o.tmp"));
}

TEST(CrsFileManageCopy, RoamingIsLeftAlone) {
  const std::string roaming = MakeTempDir("del") + "/Roaming";
  WriteTestFile(roaming + "/a.tmp", "");
  // The folder name must be recognised with and without a trailing slash, where the part after the
  // last slash is empty. The call gives true although it deletes nothing.
  for (const std::string& name : {roaming, roaming + "/"}) {
    EXPECT_TRUE(CrsFileManager->CrsDeleteFilesInFolder(name, {}, true));
    EXPECT_TRUE(FileExists(roaming + "/a.tmp"));
  }
  CrsFileManager->CrsRemoveDir(roaming);
  EXPECT_TRUE(FileExists(roaming + "/a.tmp"));
}

// Expected is the byte offset of the first match counted from 0, or -1 for no match.
struct TScanCase {
  const char* Name;
  size_t At;  // where the text is put into a file of 70000 'x'
  std::string Put;
  std::string Find;
  bool CaseSensitive;
  int32_t Expected;
};

class ScanFileTest : public testing::TestWithParam<TScanCase> {};

TEST_P(ScanFileTest, FindsTheFirstByteOffset) {
  const TScanCase& c = GetParam();
  // The filler is a letter that "needle" does not contain, so the text put in is the only place it
  // can be found. Replacing as many bytes as are put in keeps the size at 70000.
  std::string data(70000, 'x');
  data.replace(c.At, c.Put.size(), c.Put);
  const std::string fn = MakeTempDir("scan") + "/f.bin";
  WriteTestFile(fn, data);
  EXPECT_EQ(CrsFileManager->ScanFile(fn, c.Find, c.CaseSensitive), c.Expected);
}

// "needle" at 32765 takes the bytes up to 32770 and so crosses offset 32768; a search that looks
// at each block alone would miss it. The text with a zero in it needs its length of 7, or it would
// end at "nee". The pattern of 100000 'x' matches the filler for the file's whole length and must
// still give -1.
INSTANTIATE_TEST_SUITE_P(Cases, ScanFileTest,
                         testing::Values(TScanCase{"StraddlesFirstBlock", 32765, "needle", "needle", true, 32765},
                                         TScanCase{"InSecondBlock", 40000, "needle", "needle", true, 40000},
                                         TScanCase{"CaseIgnored", 100, "NEEDLE", "needle", false, 100},
                                         TScanCase{"CaseKept", 100, "NEEDLE", "needle", true, -1},
                                         TScanCase{"NotAcrossAZero", 100, std::string("nee\0dle", 7), "needle", true,
                                                   -1},
                                         TScanCase{"PatternLongerThanFile", 0, "y", std::string(100000, 'x'), true, -1},
                                         TScanCase{"EmptyPattern", 0, "y", "", true, -1}),
                         [](const testing::TestParamInfo<TScanCase>& i) { return std::string(i.param.Name); });

TEST(CrsFileManageCopy, ScanFileRaisesForAMissingFile) {
  // A missing file raises, so that -1 keeps the single meaning of text not found.
  EXPECT_THROW(CrsFileManager->ScanFile(MakeTempDir("scan") + "/none", "a", true), EInOutError);
}

TEST(CrsFileManageCopy, ReplaceKeepsTheLength) {
  const std::string fn = MakeTempDir("repl") + "/f.txt";
  WriteTestFile(fn, "one abc two abc");
  // "XY" covers two of the three matched bytes, so the 'c' of "abc" stays.
  EXPECT_TRUE(CrsFileManager->ReplaceStringInFile(fn, "ABC", "XY", false));
  EXPECT_EQ(ReadTestFile(fn), "one XYc two abc");
  // "TWELVE" is cut to the three bytes of "two"; writing more would run over the text behind it.
  EXPECT_TRUE(CrsFileManager->ReplaceStringInFile(fn, "two", "TWELVE", true));
  EXPECT_EQ(ReadTestFile(fn), "one XYc TWE abc");
  EXPECT_FALSE(CrsFileManager->ReplaceStringInFile(fn, "zzz", "a", true));
  // A missing file gives false here, where ScanFile raises.
  EXPECT_FALSE(CrsFileManager->ReplaceStringInFile(fn + ".none", "one", "a", true));
}

struct TReplaceCase {
  const char* Row;
  const char* Before;
  const char* Find;
  const char* To;
  bool Result;
  const char* After;
  // GoogleTest prints a parameter through PrintTo when there is one, so a failure shows the row
  // name instead of the raw bytes of the struct.
  friend void PrintTo(const TReplaceCase& c, std::ostream* os) { *os << c.Row; }
};

class CrsReplace : public testing::TestWithParam<TReplaceCase> {};

// The first match is overwritten by as many bytes of the new text as the match has, no more: the file
// keeps its length.
TEST_P(CrsReplace, OverwritesTheMatchKeepingTheLength) {
  const TReplaceCase& c = GetParam();
  const std::string fn = MakeTempDir("repl") + "/f.txt";
  WriteTestFile(fn, c.Before);
  // The search ignores case, which is why "AB" finds "ab" in the rows below.
  EXPECT_EQ(CrsFileManager->ReplaceStringInFile(fn, c.Find, c.To, false), c.Result);
  EXPECT_EQ(ReadTestFile(fn), c.After);
}

// In "zabqq" the match is the two bytes at offset 1, so "xyz" is cut to "xy" and the first q
// survives. In "zab" the match ends the file, and the uncut text would make it longer.
INSTANTIATE_TEST_SUITE_P(Cases, CrsReplace,
                         testing::Values(TReplaceCase{"Shorter", "zabcz", "abc", "x", true, "zxbcz"},
                                         TReplaceCase{"Longer", "zabqq", "AB", "xyz", true, "zxyqq"},
                                         TReplaceCase{"LongerAtTheEnd", "zab", "ab", "xyz", true, "zxy"},
                                         TReplaceCase{"FirstMatchOnly", "abab", "ab", "XY", true, "XYab"},
                                         TReplaceCase{"Absent", "zabz", "q", "x", false, "zabz"}),
                         [](const testing::TestParamInfo<TReplaceCase>& i) { return std::string(i.param.Row); });

class CrsReplaceRefused : public testing::TestWithParam<TSaveRefusalCase> {};

// A write the system refuses gives false and leaves the file whole, with nothing beside it.
TEST_P(CrsReplaceRefused, LeavesTheFileAsItWas) {
  TRefusedSavePlace place(GetParam().Kind, MakeTempDir("repl"), "f.txt", "one abc two abc");
  // If the place did not really refuse writes, the test would prove nothing, so it stops here.
  // Root may write to files whatever their mode says.
  ASSERT_TRUE(place.Refuses()) << "root's override of file modes could not be lowered";
  // The refusal is in force only around the call under test. It is lifted before the checks, which
  // have to read the file and list its folder.
  place.Arm();
  const bool replaced = CrsFileManager->ReplaceStringInFile(place.Target(), "abc", "xyz", true);
  place.Disarm();
  EXPECT_FALSE(replaced);
  EXPECT_EQ(ReadTestFile(place.Kept()), "one abc two abc");
  // The one entry is the file itself; a temporary file left by the failed write would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(ExtractFileDir(place.Kept())), fs::directory_iterator{}), 1);
}

INSTANTIATE_TEST_SUITE_P(Places, CrsReplaceRefused, testing::ValuesIn(kSaveRefusals),
                         [](const testing::TestParamInfo<TSaveRefusalCase>& i) { return std::string(i.param.Name); });

TEST(CrsFileManageCopy, TimeStamps) {
  const std::string dir = MakeTempDir("times");
  std::string info;
  CrsFileManager->DirectoryDateTimeInfo(dir, info);
  // Searching backwards from position 0 can match only at the start, so this tests that the text
  // begins with the title line.
  EXPECT_EQ(info.rfind("Date Time Info for \"" + dir + "\"\r", 0), 0u);
  EXPECT_EQ(std::count(info.begin(), info.end(), '\r'), 5);
  EXPECT_NE(info.find("\rLast Modified Time: \""), std::string::npos);
  double t = -1;
  CrsFileManager->DirectoryDateTimeInfo1(dir, ftLastWrite, t);
  EXPECT_GT(t, 40000.0);  // after 2009
  // The variable still holds the time from the call before, so a 0 proves that a missing folder
  // resets the result. The text is checked the same way below.
  CrsFileManager->DirectoryDateTimeInfo1(dir + "/none", ftCreate, t);
  EXPECT_EQ(t, 0.0);
  CrsFileManager->DirectoryDateTimeInfo(dir + "/none", info);
  EXPECT_EQ(info, "");
}

}  // namespace
