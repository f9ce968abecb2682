// File times through the packed form, copies, the freedesktop trash and the removal of folder trees
// (also on worker threads), in a fresh HOME per test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <regex>
#include <string>

#include "common/TestEnv.h"
#include "platform/Clock.h"
#include "platform/FreeDesktop.h"
#include "platform/SysUtils.h"
#include "utility/WinFileManage.h"
#include "utility/XdgEnvFixture.h"

namespace {

// Creates the missing parent folders first, so a test can name a deep path in one call. An
// existing file is cut to the new data, and the temporary stream closes at the end of the
// statement, so the data is written before the next call looks at the file.
void Touch(const std::string& aFile, const std::string& aData = "x") {
  ForceDirectories(ExtractFileDir(aFile));
  std::ofstream(aFile, std::ios::binary) << aData;
}

// A failed read is recorded as a test failure but doesn't end the test. EXPECT is used because
// ASSERT needs a function that returns void.
std::string ReadText(const std::string& aFile) {
  std::string text;
  EXPECT_TRUE(ReadWholeFile(aFile, text)) << aFile;
  return text;
}

// The mask drops the file type bits that st_mode also carries, so the result compares directly
// with a value such as 0444.
mode_t ModeOf(const std::string& aFile) {
  struct stat st;
  EXPECT_EQ(stat(aFile.c_str(), &st), 0) << aFile;
  return st.st_mode & 07777;
}

// Uses lstat so that a link counts by itself, even when its target is gone. With stat, a link left
// dangling would look as if it had been removed.
bool Exists(const std::string& aPath) {
  struct stat st;
  return lstat(aPath.c_str(), &st) == 0;
}

// ---------------------------------------------------------------- the packed date-time form

struct TPackCase {
  const char* Row;
  int32_t Y, Mo, D, H, Mi, S;
  // The result expected from packing; where it is false, nothing is unpacked and ReadSeconds isn't
  // looked at.
  bool Packs;
  int32_t ReadSeconds;  // the seconds that come back
  // Found by GoogleTest when it prints the parameter, so a failure names the row instead of
  // dumping the bytes of the struct.
  friend void PrintTo(const TPackCase& c, std::ostream* os) { *os << c.Row; }
};

class PackTest : public testing::TestWithParam<TPackCase> {};

// Packs a moment and unpacks it again. The seconds are stored halved in five bits, so 59 is kept
// as 29 and comes back as 58; the year is stored as an offset from 1980 in seven bits, which ends
// at 1980 + 127 = 2107.
TEST_P(PackTest, KeepsTwoSecondStepsFrom1980To2107) {
  const TPackCase& c = GetParam();
  uint32_t packed = 0;
  ASSERT_EQ(DateTimeToDosDateTime(EncodeDateTime(c.Y, c.Mo, c.D, c.H, c.Mi, c.S, 0), packed), c.Packs);
  if (!c.Packs) return;
  TDateTime back = 0;
  ASSERT_TRUE(DosDateTimeToDateTime(packed, back));
  EXPECT_EQ(back, EncodeDateTime(c.Y, c.Mo, c.D, c.H, c.Mi, c.ReadSeconds, 0));
}

// The rows sit on both sides of each end of the range. Row becomes part of the test name, so it
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PackTest,
                         testing::Values(TPackCase{"OddSecondTruncates", 2020, 5, 17, 10, 0, 1, true, 0},
                                         TPackCase{"EvenSecondStays", 2020, 5, 17, 10, 0, 58, true, 58},
                                         TPackCase{"FirstDay", 1980, 1, 1, 0, 0, 0, true, 0},
                                         TPackCase{"LastSecond", 2107, 12, 31, 23, 59, 59, true, 58},
                                         TPackCase{"Year1979", 1979, 12, 31, 23, 59, 59, false, 0},
                                         TPackCase{"Year2108", 2108, 1, 1, 0, 0, 0, false, 0}),
                         [](const testing::TestParamInfo<TPackCase>& i) { return std::string(i.param.Row); });

TEST(WinFileTimes, UnpackingRefusesFieldsOutOfRange) {
  // An arbitrary marker: it must still be 7 at the end, which shows that a refused value leaves
  // the output untouched.
  TDateTime t = 7;
  EXPECT_FALSE(DosDateTimeToDateTime(0, t));                            // month 0
  // 0x21 is month 1 shifted by five bits plus day 1, with year offset 0, so the date is a valid 1
  // January 1980 and only the hour is wrong. The five hour bits can hold up to 31, hence the need
  // for a check.
  EXPECT_FALSE(DosDateTimeToDateTime((0x21u << 16) | (24u << 11), t));  // hour 24
  EXPECT_EQ(t, 7);
}

// ---------------------------------------------------------------- file times

TEST(WinFileTimes, WriteAndAccessTimesRoundTripThroughThePackedForm) {
  const std::string file = MakeTempDir("times") + "/f.txt";
  Touch(file);
  // Both times have odd seconds on purpose: 7 must come back as 6, and 1 as 0.
  const TDateTime access = EncodeDateTime(2001, 2, 3, 4, 5, 7, 0);
  const TDateTime write = EncodeDateTime(2010, 11, 12, 10, 0, 1, 0);
  ASSERT_TRUE(WinFileManager->SetFileVariedTime(file, 0, access, write));
  // Starts at -1, so the check that c is above zero can only pass if the call filled it in.
  TDateTime c = -1, a = -1, w = -1;
  ASSERT_TRUE(WinFileManager->GetFileVariedTime(file, c, a, w));
  EXPECT_EQ(a, EncodeDateTime(2001, 2, 3, 4, 5, 6, 0));
  EXPECT_EQ(w, EncodeDateTime(2010, 11, 12, 10, 0, 0, 0));
  EXPECT_GT(c, 0);  // the birth time where recorded, else the last write

  // Zero leaves a time as it was.
  ASSERT_TRUE(WinFileManager->SetFileVariedTime(file, 0, 0, EncodeDateTime(2012, 1, 1, 0, 0, 0, 0)));
  ASSERT_TRUE(WinFileManager->GetFileVariedTime(file, c, a, w));
  EXPECT_EQ(a, EncodeDateTime(2001, 2, 3, 4, 5, 6, 0));
  EXPECT_EQ(w, EncodeDateTime(2012, 1, 1, 0, 0, 0, 0));

  WinFileManager->ChangeFileWriteTime(file, 1999, 12, 31);
  ASSERT_TRUE(WinFileManager->GetFileVariedTime(file, c, a, w));
  EXPECT_EQ(w, EncodeDate(1999, 12, 31));
}

TEST(WinFileTimes, SettingACreationTimeFailsAndChangesNothing) {
  const std::string file = MakeTempDir("times") + "/f.txt";
  Touch(file);
  // A known write time to compare with at the end; its even second, 10, survives packing
  // unchanged.
  ASSERT_TRUE(WinFileManager->SetFileVariedTime(file, 0, 0, EncodeDateTime(2005, 6, 7, 8, 9, 10, 0)));
  // The creation time makes the whole call fail, so the valid write time passed along with it must
  // not be applied either.
  EXPECT_FALSE(WinFileManager->SetFileVariedTime(file, EncodeDate(2000, 1, 1), 0, EncodeDate(2001, 1, 1)));
  EXPECT_FALSE(WinFileManager->ChangeFileBuiltTime(file, 2000, 1, 1));
  EXPECT_FALSE(WinFileManager->SetFileVariedTime(file, 0, 0, EncodeDate(1970, 1, 1)));  // cannot be packed
  TDateTime c = 0, a = 0, w = 0;
  ASSERT_TRUE(WinFileManager->GetFileVariedTime(file, c, a, w));
  // Still the first value, so none of the three refused calls changed the write time.
  EXPECT_EQ(w, EncodeDateTime(2005, 6, 7, 8, 9, 10, 0));
  EXPECT_FALSE(WinFileManager->GetFileVariedTime(file + ".missing", c, a, w));
}

// Covers setting a time as well as reading it. The owner of a file may set its times without write
// permission, so neither call has a reason to touch the mode.
TEST(WinFileTimes, AQueryNeverChangesPermissions) {
  const std::string file = MakeTempDir("times") + "/readonly.txt";
  Touch(file);
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  TDateTime c = 0, a = 0, w = 0;
  EXPECT_TRUE(WinFileManager->GetFileVariedTime(file, c, a, w));
  EXPECT_EQ(ModeOf(file), 0444u);
  EXPECT_TRUE(WinFileManager->SetFileVariedTime(file, 0, 0, EncodeDate(2003, 3, 3)));
  EXPECT_EQ(ModeOf(file), 0444u);
}

// ---------------------------------------------------------------- copies

TEST(WinFileCopy, CopyOntoItselfIsRefusedAndKeepsTheFile) {
  const std::string dir = MakeTempDir("copy");
  Touch(dir + "/a.txt", "precious");
  ASSERT_EQ(symlink((dir + "/a.txt").c_str(), (dir + "/alias.txt").c_str()), 0);
  // Four ways to reach the same file: its own path, a link to it, another spelling of the path,
  // and its folder, where the copy would land on a.txt again. Comparing the path strings would
  // catch only the first.
  for (const std::string& target : {dir + "/a.txt", dir + "/alias.txt", dir + "/./a.txt", dir}) {
    EXPECT_FALSE(WinFileManager->CopyFile(dir + "/a.txt", target)) << target;
    EXPECT_FALSE(WinFileManager->CopyFile_Stream(dir + "/a.txt", target)) << target;
    // Checked after each target, since opening the source for writing would already have emptied
    // it.
    EXPECT_EQ(ReadText(dir + "/a.txt"), "precious");
  }
}

TEST(WinFileCopy, CopiesIntoFoldersAndReportsFailures) {
  const std::string dir = MakeTempDir("copy");
  Touch(dir + "/a.txt", "data");
  Touch(dir + "/old.txt", "old");
  ForceDirectories(dir + "/into");
  EXPECT_TRUE(WinFileManager->CopyFile(dir + "/a.txt", dir + "/into"));
  EXPECT_EQ(ReadText(dir + "/into/a.txt"), "data");
  // An existing target file is overwritten, unlike in the trash tests below, where a taken name is
  // kept.
  EXPECT_TRUE(WinFileManager->CopyFile_Stream(dir + "/a.txt", dir + "/old.txt"));
  EXPECT_EQ(ReadText(dir + "/old.txt"), "data");
  EXPECT_FALSE(WinFileManager->CopyFile(dir + "/missing", dir + "/b.txt"));
  // The missing folders of the target aren't created; the copy fails instead.
  EXPECT_FALSE(WinFileManager->CopyFile(dir + "/a.txt", dir + "/no/such/folder/b.txt"));
  // Unlike CopyFile above, the stream copy doesn't accept a folder as its target.
  EXPECT_FALSE(WinFileManager->CopyFile_Stream(dir + "/a.txt", dir + "/into"));
}

// ---------------------------------------------------------------- the trash

class WinFileTrashTest : public XdgEnvTest {
 protected:
  // Checks files/<name> and a valid info/<name>.trashinfo naming aOriginal.
  void ExpectTrashed(const std::string& aName, const std::string& aOriginal) {
    const std::string trash = DataHome + "/Trash";
    EXPECT_TRUE(Exists(trash + "/files/" + aName)) << aName;
    const std::string info = ReadText(trash + "/info/" + aName + ".trashinfo");
    // Built once and shared by the calls. regex_match has to cover the whole text, so an extra
    // line or a missing final newline fails too.
    static const std::regex kInfo(
        "\\[Trash Info\\]\nPath=([^\n]+)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    // Its matches point into info, which therefore has to stay alive and unchanged while m is
    // used.
    std::smatch m;
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(std::regex_match(info, m, kInfo)) << info;
    std::string path;
    ASSERT_TRUE(PercentDecode(m[1].str(), path));
    EXPECT_EQ(path, aOriginal);
    EXPECT_EQ(m[1].str().find(' '), std::string::npos);  // escaped
  }
};

TEST_F(WinFileTrashTest, FilesAndFoldersGoToTheHomeTrashWithTheirInfo) {
  const std::string dir = MakeTempDir("trashme");
  Touch(dir + "/a file.txt", "1");
  Touch(dir + "/folder/inner.txt", "2");
  ASSERT_TRUE(WinFileManager->TrashFile(dir + "/a file.txt"));
  // The trailing slash must not reach the trashed name or the recorded path; both are checked
  // without it below.
  ASSERT_TRUE(WinFileManager->TrashFile(dir + "/folder/"));
  EXPECT_FALSE(Exists(dir + "/a file.txt"));
  EXPECT_FALSE(Exists(dir + "/folder"));
  ExpectTrashed("a file.txt", dir + "/a file.txt");
  ExpectTrashed("folder", dir + "/folder");
  EXPECT_EQ(ReadText(DataHome + "/Trash/files/folder/inner.txt"), "2");

  // The same name again gets a name of its own; nothing trashed before is replaced.
  Touch(dir + "/a file.txt", "3");
  ASSERT_TRUE(WinFileManager->TrashFile(dir + "/a file.txt"));
  // The number goes after the whole name, extension included.
  ExpectTrashed("a file.txt.2", dir + "/a file.txt");
  EXPECT_EQ(ReadText(DataHome + "/Trash/files/a file.txt"), "1");

  EXPECT_FALSE(WinFileManager->TrashFile(dir + "/missing"));
  EXPECT_FALSE(WinFileManager->TrashFile(DataHome));  // holds the trash itself
}

TEST_F(WinFileTrashTest, MovingIntoAFolderRefusesItselfAndTakenNames) {
  const std::string dir = MakeTempDir("move");
  Touch(dir + "/src/f.txt", "f");
  Touch(dir + "/taken/src", "other");
  // The target differs from the source only in case and a final slash and counts as the source
  // itself. It isn't refused for being missing, since a missing target folder is created further
  // down.
  EXPECT_FALSE(WinFileManager->TrashFile(dir + "/src", dir + "/SRC/"));
  EXPECT_FALSE(WinFileManager->TrashFile(dir + "/src", dir + "/src/inner"));
  // The folder already holds a file named src, which must be neither replaced nor merged.
  EXPECT_FALSE(WinFileManager->TrashFile(dir + "/src", dir + "/taken"));
  EXPECT_EQ(ReadText(dir + "/taken/src"), "other");
  // Neither bin nor new exists yet; both are made, and src keeps its own name below them.
  ASSERT_TRUE(WinFileManager->TrashFile(dir + "/src", dir + "/bin/new"));
  EXPECT_EQ(ReadText(dir + "/bin/new/src/f.txt"), "f");
  EXPECT_FALSE(Exists(dir + "/src"));
}

// ---------------------------------------------------------------- removing trees

// A tree with read-only files, a folder without write permission and links to a folder and a file
// outside it; returns the root. The outside folder holds "keep.txt".
std::string MakeTree(const std::string& aOutside) {
  const std::string root = MakeTempDir("tree");
  Touch(aOutside + "/keep.txt", "keep");
  Touch(root + "/a.txt");
  Touch(root + "/ro.txt");
  chmod((root + "/ro.txt").c_str(), 0444);
  Touch(root + "/sub/deep/b.txt");
  Touch(root + "/locked/c.txt");
  // Done after c.txt is written, as the folder then refuses new entries. It also refuses removals
  // to an ordinary user, so a deletion has to restore write permission first.
  chmod((root + "/locked").c_str(), 0555);
  // A removal that followed this link would delete keep.txt, which the tests read afterwards.
  EXPECT_EQ(symlink(aOutside.c_str(), (root + "/sub/out").c_str()), 0);
  EXPECT_EQ(symlink((aOutside + "/keep.txt").c_str(), (root + "/keep-link").c_str()), 0);
  return root;
}

enum class TRemoval { ClearDir, DelDir, DelTree, Worker };

struct TRemovalCase {
  const char* Row;
  TRemoval How;
  // True only for ClearDir, which empties the folder but keeps it.
  bool RootStays;
  friend void PrintTo(const TRemovalCase& c, std::ostream* os) { *os << c.Row; }
};

class RemovalTest : public testing::TestWithParam<TRemovalCase> {};

TEST_P(RemovalTest, RemovesEverythingInsideAndNothingOutside) {
  const TRemovalCase& c = GetParam();
  const std::string outside = MakeTempDir("outside");
  const std::string root = MakeTree(outside);
  switch (c.How) {
    case TRemoval::ClearDir: WinFileManager->ClearDir(root); break;
    case TRemoval::DelDir: WinFileManager->DelDir(root + "/"); break;
    case TRemoval::DelTree: EXPECT_TRUE(WinFileManager->DelTree(root)); break;
    case TRemoval::Worker:
      WinFileManager->DelDir_MultiThread(root);
      // The deletion runs on another thread, so the checks below would race with it without this
      // wait.
      WinFileManager->JoinDeletionWorkers();
      break;
  }
  EXPECT_EQ(Exists(root), c.RootStays);
  if (c.RootStays) {
    // rmdir succeeds only on an empty folder, so this proves that nothing was left inside, hidden
    // entries included.
    EXPECT_EQ(rmdir(root.c_str()), 0) << "not empty";
  }
  EXPECT_EQ(ReadText(outside + "/keep.txt"), "keep");
}

INSTANTIATE_TEST_SUITE_P(Ways, RemovalTest,
                         testing::Values(TRemovalCase{"ClearDir", TRemoval::ClearDir, true},
                                         TRemovalCase{"DelDir", TRemoval::DelDir, false},
                                         TRemovalCase{"DelTree", TRemoval::DelTree, false},
                                         TRemovalCase{"Worker", TRemoval::Worker, false}),
                         [](const testing::TestParamInfo<TRemovalCase>& i) { return std::string(i.param.Row); });

TEST(WinFileRemoval, ALinkAsRootIsRemovedNotFollowed) {
  const std::string outside = MakeTempDir("outside");
  Touch(outside + "/keep.txt", "keep");
  const std::string link = MakeTempDir("links") + "/to-outside";
  ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
  WinFileManager->DelDir(link);
  EXPECT_FALSE(Exists(link));
  EXPECT_EQ(ReadText(outside + "/keep.txt"), "keep");
  // The link is already gone, and a missing root is reported as a failure.
  EXPECT_FALSE(WinFileManager->DelTree(link));
}

TEST(WinFileRemoval, EachWorkerDeletesItsOwnFolder) {
  const std::string outside = MakeTempDir("outside");
  const std::string first = MakeTree(outside);
  std::string name = MakeTree(outside);
  // Keeps the path for the check at the end, because name is overwritten while the worker may
  // still be running.
  const std::string second = name;
  WinFileManager->DelDir_MultiThread(first);
  WinFileManager->DelDir_MultiThread(name);
  name = "changed after the call";  // the worker keeps its own copy
  WinFileManager->JoinDeletionWorkers();
  EXPECT_FALSE(Exists(first));
  EXPECT_FALSE(Exists(second));
  EXPECT_EQ(TWinFileManager::RunningDeletionWorkers(), 0);
  EXPECT_EQ(ReadText(outside + "/keep.txt"), "keep");
}

TEST(WinFileRemoval, TheLastReleaseStopsAndJoinsTheWorkers) {
  const std::string outside = MakeTempDir("outside");
  const std::string root = MakeTree(outside);
  WinFileManager->DelDir_MultiThread(root);
  // May catch the worker at any point, so nothing is asserted about root until DelDir has run
  // again.
  WinFileManageShutdown();
  EXPECT_EQ(TWinFileManager::RunningDeletionWorkers(), 0);
  // Brings the shared manager back, both for the rest of this test and for tests that run later in
  // the same process.
  WinFileManageStartup();
  ASSERT_NE(WinFileManager, nullptr);
  EXPECT_EQ(ReadText(outside + "/keep.txt"), "keep");
  WinFileManager->DelDir(root);  // what a stopped worker left
  EXPECT_FALSE(Exists(root));
}

}  // namespace
