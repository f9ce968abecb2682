// Searching by name, listings, mount points, hidden names and the content scan, on temporary trees.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/SaveRefusals.h"
#include "common/TestEnv.h"
#include "platform/Errors.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "utility/WinFileManage.h"

namespace {

// Makes the folders above the file first, so tests can name nested paths directly. The stream is a
// temporary that closes at the end of the statement, so the bytes are on disk before the next
// call. Binary mode and std::string keep zero bytes intact, which the scan tests need.
void Touch(const std::string& aFile, const std::string& aData = "x") {
  ForceDirectories(ExtractFileDir(aFile));
  std::ofstream(aFile, std::ios::binary) << aData;
}

std::string Lines(const TStringList& aList) { return aList.Text(); }

// The tree holds one path for each rule. The folder Target is one hit, so the file inside it adds
// nothing; names match without regard to case; target.txt fails because the whole name must match;
// and the hidden folder is not entered. That leaves three hits.
TEST(WinFileSearch, FindsFilesAndFoldersByWholeNameWithoutEnteringHits) {
  const std::string root = MakeTempDir("find");
  const std::string outside = MakeTempDir("outside");
  Touch(root + "/a/Target/target");  // inside a folder hit: not searched
  Touch(root + "/b/target");
  Touch(root + "/b/c/TARGET");
  Touch(root + "/.hidden/target");
  Touch(root + "/c/target.txt");
  Touch(outside + "/target");
  // The linked folder holds a file named target, so following the link would raise the count to
  // four.
  ASSERT_EQ(symlink(outside.c_str(), (root + "/link").c_str()), 0);  // never followed

  EXPECT_EQ(WinFileManager->FindDirFile(root, "target"), 3);
  // Folder hits end in a slash and file hits do not, which is how a reader of the list tells them
  // apart.
  EXPECT_EQ(Lines(*WinFileManager->FindList()), root + "/a/Target/\n" + root + "/b/target\n" + root + "/b/c/TARGET\n");
  // An empty name does nothing and leaves the hits.
  EXPECT_EQ(WinFileManager->FindDirFile(root, ""), 0);
  EXPECT_EQ(WinFileManager->FindList()->Count(), 3);
  // A root that does not exist is a count of 0, not an exception.
  EXPECT_EQ(WinFileManager->FindDirFile(root + "/missing", "target"), 0);
}

// One row of the filter table. Row also becomes the test's name suffix, so it may hold only
// letters, digits and underscores.
struct TFilterCase {
  const char* Row;
  std::vector<std::string> Filter;
  // Separates a null filter pointer, which lists every visible file, from an empty filter list,
  // which lists none.
  bool NilFilter;
  std::vector<std::string> Expected;
  friend void PrintTo(const TFilterCase& c, std::ostream* os) { *os << c.Row; }
};

class FileFilterTest : public testing::TestWithParam<TFilterCase> {};

TEST_P(FileFilterTest, ListsTheVisibleFilesOfOneFolder) {
  const TFilterCase& c = GetParam();
  const std::string dir = MakeTempDir("list");
  // The last two names must not appear in any result: .d.jpg is hidden and sub/e.jpg lies one
  // level deeper.
  for (const char* name : {"a.jpg", "b.JPG", "c.jpeg", ".d.jpg", "sub/e.jpg"}) Touch(dir + "/" + name);
  TStringList filter;
  for (const std::string& f : c.Filter) filter.Add(f);
  TStringList files;
  // The list starts with an entry that must be gone afterwards, so the call has to clear the list
  // before filling it.
  files.Add("stale");
  WinFileManager->GetFilesInDirectory(dir, &files, c.NilFilter ? nullptr : &filter);
  TStringList expected;
  for (const std::string& e : c.Expected) expected.Add(dir + "/" + e);
  // Comparing the joined text checks the order of the entries as well as their presence.
  EXPECT_EQ(Lines(files), Lines(expected));
}

// The filter .JPG takes a.jpg and b.JPG but not c.jpeg, so the whole extension is compared without
// regard to case. In JpgAndJpeg the filter names .jpeg first, yet c.jpeg still comes last: the
// order follows the file names, not the filter.
INSTANTIATE_TEST_SUITE_P(Filters, FileFilterTest,
                         testing::Values(TFilterCase{"NoFilter", {}, true, {"a.jpg", "b.JPG", "c.jpeg"}},
                                         TFilterCase{"Jpg", {".JPG"}, false, {"a.jpg", "b.JPG"}},
                                         TFilterCase{
                                             "JpgAndJpeg", {".jpeg", ".jpg"}, false, {"a.jpg", "b.JPG", "c.jpeg"}},
                                         TFilterCase{"EmptyFilter", {}, false, {}}),
                         [](const testing::TestParamInfo<TFilterCase>& i) { return std::string(i.param.Row); });

TEST(WinFileSearch, ListsFoldersAndLeavesListsAloneForMissingFolders) {
  const std::string dir = MakeTempDir("folders");
  Touch(dir + "/B/x");
  Touch(dir + "/a/x");
  Touch(dir + "/.git/x");
  Touch(dir + "/file");
  TStringList folders;
  // The trailing slash must not be doubled in the results. The expected order puts a before B,
  // although byte order would put B (66) before a (97), so names sort without regard to case.
  WinFileManager->GetFoldersInDirectory(dir + "/", &folders);
  EXPECT_EQ(Lines(folders), dir + "/a\n" + dir + "/B\n");
  // Both calls get a missing folder and must return before touching the list. Clearing it first
  // would make the count 0 instead of 2.
  WinFileManager->GetFoldersInDirectory(dir + "/missing", &folders);
  WinFileManager->GetFilesInDirectory(dir + "/missing", &folders);
  EXPECT_EQ(folders.Count(), 2);
  // A null list must be accepted; the check is simply that the call returns.
  WinFileManager->GetFoldersInDirectory(dir, nullptr);
}

struct THiddenCase {
  const char* Row;
  const char* Path;  // below the test folder
  // When true, a hidden folder above the named one makes it hidden too.
  bool IncludeParent;
  bool Hidden;
  friend void PrintTo(const THiddenCase& c, std::ostream* os) { *os << c.Row; }
};

class HiddenTest : public testing::TestWithParam<THiddenCase> {};

// What exists on disk chooses the method: a folder goes to DirectoryHidden, and everything else, a
// missing path included, goes to FileHidden. IncludeParent therefore has no effect in the file
// rows.
TEST_P(HiddenTest, LeadingDotHidesAName) {
  const THiddenCase& c = GetParam();
  const std::string dir = MakeTempDir("hidden");
  Touch(dir + "/.cfg/sub/file");
  Touch(dir + "/plain/.secret");
  const std::string path = dir + "/" + c.Path;
  if (DirectoryExists(path))
    EXPECT_EQ(WinFileManager->DirectoryHidden(path, c.IncludeParent), c.Hidden);
  else
    EXPECT_EQ(WinFileManager->FileHidden(path), c.Hidden);
}

// The folder .cfg/sub has no dot of its own, so it is hidden only when parents count; that row
// also ends in a slash, which must not upset the name check. The file .gone has a leading dot but
// does not exist, and so is not hidden.
INSTANTIATE_TEST_SUITE_P(Names, HiddenTest,
                         testing::Values(THiddenCase{"HiddenFolder", ".cfg", false, true},
                                         THiddenCase{"UnderHiddenParent", ".cfg/sub", false, false},
                                         THiddenCase{"UnderHiddenParentIncluded", ".cfg/sub/", true, true},
                                         THiddenCase{"PlainFolder", "plain", true, false},
                                         THiddenCase{"HiddenFile", "plain/.secret", false, true},
                                         THiddenCase{"MissingFile", "plain/.gone", false, false}),
                         [](const testing::TestParamInfo<THiddenCase>& i) { return std::string(i.param.Row); });

TEST(WinFileSearch, DrivesAreMountPoints) {
  // The pointer is passed by reference, and a null one makes the method create the list. The
  // caller then owns it, hence the unique_ptr below.
  TStringList* drives = nullptr;
  WinFileManager->EnumerateAllDrives(drives, true);
  std::unique_ptr<TStringList> own(drives);
  EXPECT_GE(drives->IndexOf("/"), 0);
  WinFileManager->EnumerateAllDrives(drives, false);
  ASSERT_GT(drives->Count(), 0);
  // Mount points end in a slash, the root included, so a relative name can be appended directly.
  for (int32_t i = 0; i < drives->Count(); ++i) EXPECT_EQ((*drives)[i].back(), '/');
  TStringList remote;
  EXPECT_EQ(WinFileManager->EnumerateRemoteDrives(&remote), remote.Count());
  EXPECT_EQ(WinFileManager->EnumerateRemoteDrives(nullptr), 0);
  EXPECT_GT(WinFileManager->GetDiskFreeGigaByte(MakeTempDir("disk")), 0.0);
  // A path that does not exist gives 0.0 rather than an error, so the result alone does not tell a
  // full disk from a wrong path.
  EXPECT_EQ(WinFileManager->GetDiskFreeGigaByte("/no/such/drive"), 0.0);
}

TEST(WinFileSearch, ShortNamesAndSizes) {
  const std::string dir = MakeTempDir("short");
  Touch(dir + "/a long name.text", std::string(1234, 'q'));
  // An existing file gets its own path back unshortened, blanks included. An empty result
  // therefore means that the file is missing.
  EXPECT_EQ(WinFileManager->GetTheShortPathName(dir + "/a long name.text"), dir + "/a long name.text");
  EXPECT_EQ(WinFileManager->GetTheShortPathName(dir + "/missing"), "");
  EXPECT_EQ(WinFileManager->FileSizeByte(dir + "/a long name.text"), 1234u);
  // A missing file has size 0, the same answer an empty file would give.
  EXPECT_EQ(WinFileManager->FileSizeByte(dir + "/missing"), 0u);
}

// ScanFile against std::string::find over the whole file, for texts placed around the block edges.
struct TScanCase {
  const char* Row;
  std::size_t FileSize;
  std::size_t PatternSize;
  std::size_t At;  // where the text is planted; npos: not planted
  friend void PrintTo(const TScanCase& c, std::ostream* os) { *os << c.Row; }
};

class ScanTest : public testing::TestWithParam<TScanCase> {};

// Plants a text in random data, then lets std::string::find say where the first match is. ScanFile
// reads the same bytes from disk and must give the same offset.
TEST_P(ScanTest, AgreesWithFindOverTheWholeFile) {
  const TScanCase& c = GetParam();
  // The seed comes from the sizes alone, so each case repeats exactly from run to run. Two cases
  // with equal sizes, such as 70000 and 8, get identical data and pattern and differ only in where
  // the text is planted.
  std::mt19937 rng(static_cast<uint32_t>(c.FileSize * 31 + c.PatternSize));
  // Bytes from a small alphabet with zeros, so partial matches and zero pieces are common.
  const auto fill = [&](std::size_t n) {
    std::string s(n, '\0');
    // The index runs from 0 to 3, so the zero at index 2 is the one written inside the literal;
    // its terminator at index 4 is not reached.
    for (char& ch : s) ch = "ab\0c"[rng() % 4];
    return s;
  };
  std::string data = fill(c.FileSize);
  std::string pattern = fill(c.PatternSize);
  // ScanFile answers -1 for a text containing a zero byte, so zeros in the pattern must be
  // replaced. The data has no d of its own, so a pattern with a d can match only where it is
  // planted.
  for (char& ch : pattern)
    if (ch == '\0') ch = 'd';
  // Replaces exactly as many bytes as the pattern has, so the file keeps its size and the offsets
  // in the table stay valid.
  if (c.At != std::string::npos) data.replace(c.At, pattern.size(), pattern);
  const std::string file = MakeTempDir("scan") + "/data.bin";
  Touch(file, data);
  // The planted place is not used as the answer, because a short pattern may also occur earlier by
  // chance. Three bytes without a d would be expected about 70000 / 64, or roughly 1090 times.
  const std::size_t expected = data.find(pattern);
  EXPECT_EQ(WinFileManager->ScanFile(file, pattern, true),
            expected == std::string::npos ? -1 : static_cast<int32_t>(expected));
}

// Offsets are chosen around multiples of 32768. A text of 3 at 32765 fills the last bytes of the
// first block; 8 at 32764 puts four bytes on each side of the edge; 64 at 65473 leaves one byte in
// the third block. The 32768-byte text at 20000 ends at 52767, and the 5-byte text at 39995 ends
// with the file.
INSTANTIATE_TEST_SUITE_P(Edges, ScanTest,
                         testing::Values(TScanCase{"EndsThreeBytesBeforeBlockEnd", 70000, 3, 32765},
                                         TScanCase{"CrossesFirstBoundary", 70000, 8, 32764},
                                         TScanCase{"StartsAtSecondBlock", 70000, 8, 32768},
                                         TScanCase{"CrossesSecondBoundary", 100000, 64, 65536 - 63},
                                         TScanCase{"WholeBlockLongCrossing", 90000, 32768, 20000},
                                         TScanCase{"AtTheVeryEnd", 40000, 5, 40000 - 5},
                                         TScanCase{"Absent", 80000, 40, std::string::npos}),
                         [](const testing::TestParamInfo<TScanCase>& i) { return std::string(i.param.Row); });

TEST(WinFileSearch, ScanIgnoresAsciiCaseOnRequestAndRefusesWhatCannotMatch) {
  const std::string file = MakeTempDir("scan") + "/t.txt";
  // The explicit length of 15 is needed because a plain literal would stop at the zero byte after
  // 7. The offsets are 3 for abc, 7 for the zero, 9 for ABC and 13 for the two last bytes.
  Touch(file, std::string("xx abc \0 ABC \xC3\xA4", 15));
  EXPECT_EQ(WinFileManager->ScanFile(file, "ABC", false), 3);
  // The match lies behind the zero byte at 7, so a zero in the file must not end the scan.
  EXPECT_EQ(WinFileManager->ScanFile(file, "ABC", true), 9);
  EXPECT_EQ(WinFileManager->ScanFile(file, "\xC3\xA4", true), 13);  // UTF-8 bytes, not characters
  // These five bytes do stand in the file at offset 5, yet the answer is -1: a search text with a
  // zero byte is refused.
  EXPECT_EQ(WinFileManager->ScanFile(file, std::string("c \0 A", 5), true), -1);
  EXPECT_EQ(WinFileManager->ScanFile(file, std::string(32769, 'x'), true), -1);
  // Differs from std::string::find, which would find an empty text at 0.
  EXPECT_EQ(WinFileManager->ScanFile(file, "", true), -1);
  EXPECT_EQ(WinFileManager->ScanFile("", "a", true), -1);
  // An empty file name gives -1, but a named file that cannot be opened throws, so callers must be
  // ready for both.
  EXPECT_THROW(WinFileManager->ScanFile(file + ".missing", "a", true), EInOutError);
}

struct TReplaceCase {
  const char* Row;
  const char* Before;
  const char* Find;
  const char* To;
  bool Result;
  const char* After;
  friend void PrintTo(const TReplaceCase& c, std::ostream* os) { *os << c.Row; }
};

class ReplaceTest : public testing::TestWithParam<TReplaceCase> {};

// The last argument is false, so the search ignores case; the row Longer relies on this when AB
// finds ab.
TEST_P(ReplaceTest, OverwritesInPlace) {
  const TReplaceCase& c = GetParam();
  const std::string file = MakeTempDir("replace") + "/f.txt";
  Touch(file, c.Before);
  EXPECT_EQ(WinFileManager->ReplaceStringInFile(file, c.Find, c.To, false), c.Result);
  std::string after;
  ASSERT_TRUE(ReadWholeFile(file, after));
  EXPECT_EQ(after, c.After);
}

// The new text overwrites bytes from the match onward and nothing is shifted. Putting x over ab in
// zabz leaves the b, giving zxbz; xyz over ab also takes the following z, giving zxyz. Four bytes
// written at offset 2 of a 4-byte file extend it to 6. Without a match the result is false and the
// file is unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, ReplaceTest,
                         testing::Values(TReplaceCase{"Shorter", "zabz", "ab", "x", true, "zxbz"},
                                         TReplaceCase{"Longer", "zabz", "AB", "xyz", true, "zxyz"},
                                         TReplaceCase{"LongerOverTheNextByte", "zabqq", "ab", "xyz", true, "zxyzq"},
                                         TReplaceCase{"PastTheEnd", "zabz", "bz", "\xC3\xA4\xC3\xB6", true,
                                                      "za\xC3\xA4\xC3\xB6"},
                                         TReplaceCase{"Absent", "zabz", "q", "x", false, "zabz"}),
                         [](const testing::TestParamInfo<TReplaceCase>& i) { return std::string(i.param.Row); });

class ReplaceRefused : public testing::TestWithParam<TSaveRefusalCase> {};

// A write the system refuses gives false and leaves the file whole, with nothing beside it.
TEST_P(ReplaceRefused, LeavesTheFileAsItWas) {
  TRefusedSavePlace place(GetParam().Kind, MakeTempDir("replace"), "f.txt", "one abc two");
  // Stops the test if the refusal is not in force, since the write would then succeed and the
  // checks below would mean nothing.
  ASSERT_TRUE(place.Refuses()) << "root's override of file modes could not be lowered";
  place.Arm();
  // Written in place, the full disk would take the text's first bytes and refuse the rest.
  const bool replaced = WinFileManager->ReplaceStringInFile(place.Target(), "abc", "ABCDEFG", true);
  // The refusal is lifted before the checks, so that reading the file back and listing its folder
  // are not affected by it.
  place.Disarm();
  EXPECT_FALSE(replaced);
  std::string after;
  ASSERT_TRUE(ReadWholeFile(place.Kept(), after));
  EXPECT_EQ(after, "one abc two");
  // One entry means that only the target itself is there; a leftover temporary file would make it
  // two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ExtractFileDir(place.Kept())),
                          std::filesystem::directory_iterator{}),
            1);
}

INSTANTIATE_TEST_SUITE_P(Places, ReplaceRefused, testing::ValuesIn(kSaveRefusals),
                         [](const testing::TestParamInfo<TSaveRefusalCase>& i) { return std::string(i.param.Name); });

// Here a missing file is an ordinary false, whereas ScanFile called directly throws for one.
TEST(WinFileSearch, ReplaceInAMissingFileIsFalse) {
  EXPECT_FALSE(WinFileManager->ReplaceStringInFile(MakeTempDir("replace") + "/gone", "a", "b", true));
}

}  // namespace
