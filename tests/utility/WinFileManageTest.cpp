// The file service: instance handling, attributes, sizes, versions, folder creation and block copies.
#include "utility/WinFileManage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/SaveRefusals.h"
#include "common/TestEnv.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/ProcessInfo.h"
#include "platform/SysUtils.h"

namespace {

std::string ReadAll(const std::string& aFile) {
  std::string text;
  EXPECT_TRUE(ReadWholeFile(aFile, text)) << aFile;
  return text;
}

// Replaces an existing file whole. Unlike a helper that makes folders, it needs the folder to
// exist, and a failed write goes unreported.
void WriteAll(const std::string& aFile, const std::string& aData) { std::ofstream(aFile, std::ios::binary) << aData; }

// A version marker made at run time: a literal one would make this test program carry that version.
std::string Marker(const std::string& aVersion) {
  // Index 15 is the underscore, so erasing one character there leaves the marker followed by a
  // blank, ready for the version.
  std::string m = "@(#)FILEVERSION_ ";
  m.erase(15, 1);
  return m + aVersion;
}

mode_t ModeOf(const std::string& aFile) {
  struct stat st;
  EXPECT_EQ(stat(aFile.c_str(), &st), 0);
  // Keeps the permission and special bits and drops the file type, so the results compare directly
  // with octal modes.
  return st.st_mode & 07777;
}

// The derived class and its base each count holders. Create hands out the existing object and
// raises only the derived count, because no second base object is built; Free lowers it again and
// leaves the object alive while a holder remains.
TEST(WinFileManager, OneSharedInstanceWithItsOwnAndItsBasesHolderCounts) {
  ASSERT_NE(WinFileManager, nullptr);
  EXPECT_EQ(static_cast<TWinRegistryManager*>(WinFileManager), WinRegistryManager);
  EXPECT_EQ(TWinFileManager::RefCount(), 1);
  EXPECT_EQ(TWinRegistryManager::BaseRefCount(), 1);
  TWinFileManager* second = TWinFileManager::Create();
  EXPECT_EQ(second, WinFileManager);
  EXPECT_EQ(TWinFileManager::RefCount(), 2);
  EXPECT_EQ(TWinRegistryManager::BaseRefCount(), 1);
  second->Free();
  EXPECT_EQ(TWinFileManager::RefCount(), 1);
  ASSERT_NE(WinFileManager->DriveList(), nullptr);  // the first holder's lists stay

  // Shutdown gives up the last holder, so both global pointers must become null and the base count
  // 0.
  WinFileManageShutdown();
  EXPECT_EQ(WinFileManager, nullptr);
  EXPECT_EQ(WinRegistryManager, nullptr);
  EXPECT_EQ(TWinRegistryManager::BaseRefCount(), 0);
  // The shared instance has to be made again here, since the other tests in this program use it.
  // The checks that follow look at its fresh state.
  WinFileManageStartup();
  ASSERT_NE(WinFileManager, nullptr);
  EXPECT_EQ(WinFileManager->UnitFileName(), "WinFileManage");
  EXPECT_EQ(WinFileManager->OSVerInfo().dwPlatformId, 2u);
  EXPECT_EQ(WinFileManager->OSVerInfo().dwOSVersionInfoSize, 276u);
  EXPECT_FALSE(WinFileManager->SearchAllDrives());
  EXPECT_FALSE(WinFileManager->StopMultiThread());
}

TEST(WinFileManager, FoldersAndNamesOfTheSystem) {
  EXPECT_EQ(WinFileManager->CurrentDirectory(), std::filesystem::current_path().string());
  EXPECT_EQ(WinFileManager->SystemDirectory(), "/usr/lib");
  EXPECT_EQ(WinFileManager->WindowsDirectory(), "/");
  const std::string temp = WinFileManager->TempDirectory();
  // Must come first, because back() on an empty string is undefined.
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '/');
  EXPECT_TRUE(DirectoryExists(temp));
  EXPECT_FALSE(WinFileManager->CurrentUserName().empty());

  TStringList* drives = nullptr;
  WinFileManager->EnumerateFixedDrives(drives);  // made for a caller that has none
  ASSERT_NE(drives, nullptr);
  for (int32_t i = 0; i < drives->Count(); ++i) EXPECT_TRUE(DirectoryExists((*drives)[i])) << (*drives)[i];
  drives->Add("stale");
  // A list passed in a second time is cleared and refilled, and the caller still owns it and
  // deletes it below.
  WinFileManager->EnumerateFixedDrives(drives);
  EXPECT_EQ(drives->IndexOf("stale"), -1);
  delete drives;
}

// The readers of settings open the settings file only once it exists, and never make it.
TEST(WinFileManager, SettingsAreReadOnlyFromAnExistingFile) {
  // The program's name is process-wide and decides the name of the settings file, so it is saved
  // here and put back at the end.
  const std::string program = ExecutableFileName();
  const std::string dir = MakeTempDir("settings");
  SetExecutableFileName(dir + "/Viewer");
  const std::string name = ProgramSettingsFileName();
  // The read comes before the file exists: it must give null, and the next check shows that the
  // attempt did not create the file.
  EXPECT_EQ(ReadProgramSettings(), nullptr);
  EXPECT_FALSE(FileExists(name));
  std::ofstream(name) << "[S]\nK=7\n";
  const std::unique_ptr<TIniFile> ini = ReadProgramSettings();
  ASSERT_NE(ini, nullptr);
  EXPECT_EQ(ini->FileName(), name);
  EXPECT_EQ(ini->ReadInteger("S", "K", 0), 7);
  SetExecutableFileName(program);
}

TEST(WinFileManager, DeletesFilesButNotFolders) {
  const std::string dir = MakeTempDir();
  WriteAll(dir + "/a", "x");
  EXPECT_TRUE(WinFileManager->DelFile(dir + "/a"));
  EXPECT_FALSE(FileExists(dir + "/a"));
  EXPECT_FALSE(WinFileManager->DelFile(dir + "/a"));
  // A folder is refused and stays, although it is empty by now.
  EXPECT_FALSE(WinFileManager->DelFile(dir));
  EXPECT_TRUE(DirectoryExists(dir));
}

TEST(WinFileManager, AttributesChangeOnlyTheirOwnBits) {
  const std::string file = MakeTempDir() + "/a";
  WriteAll(file, "x");
  chmod(file.c_str(), 0664);
  // Read-only takes the write bits from owner, group and others: 0664 becomes 0444.
  WinFileManager->SetFileAttrs(file, faReadOnly);
  EXPECT_EQ(ModeOf(file), 0444u);
  WinFileManager->SetFileAttrs(file, faNotHiden);  // no hidden bit on Linux: nothing changes
  WinFileManager->SetFileAttrs(file, faHiden);
  EXPECT_EQ(ModeOf(file), 0444u);
  // Only the owner's write bit returns, so the result is 0644 and not the 0664 the file began
  // with. Setting and clearing the attribute is not a full round trip.
  WinFileManager->SetFileAttrs(file, faNotReadOnly);
  EXPECT_EQ(ModeOf(file), 0644u);
  // A missing file is passed over quietly, neither throwing nor being created.
  EXPECT_NO_THROW(WinFileManager->SetFileAttrs(file + ".none", faReadOnly));
  EXPECT_FALSE(FileExists(file + ".none"));
}

TEST(WinFileManager, SizeOfExistingAndMissingFiles) {
  const std::string file = MakeTempDir() + "/a";
  WriteAll(file, std::string(12345, 'z'));
  EXPECT_EQ(WinFileManager->GetTheFileSize(file), 12345u);
  EXPECT_EQ(WinFileManager->GetTheFileSize(file + ".none"), 0u);
}

TEST(WinFileManager, CreatesEveryMissingFolderOfAPath) {
  const std::string dir = MakeTempDir();
  WinFileManager->CreateDirEx(dir + "/a/b/c/");
  EXPECT_TRUE(DirectoryExists(dir + "/a/b/c"));
  // The folders a and b exist already, so only d is added; existing parts of the path are no
  // obstacle.
  WinFileManager->CreateDirEx(dir + "/a/b/d");
  EXPECT_TRUE(DirectoryExists(dir + "/a/b/d"));
  // A path under something that can never hold folders ends without creating anything.
  WinFileManager->CreateDirEx("/proc/no-such/x/y");
  EXPECT_FALSE(DirectoryExists("/proc/no-such"));
}

// ---- Folder enumeration

struct TFindCase {
  const char* Name;
  // Names the extra kinds of entry to include. Ordinary visible files are listed whatever the
  // mask.
  int32_t Attr;
  std::vector<std::string> Names;
};
void PrintTo(const TFindCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class FindFirstTest : public testing::TestWithParam<TFindCase> {};

TEST_P(FindFirstTest, ListsMatchingEntriesInNameOrder) {
  const std::string dir = MakeTempDir("find");
  std::filesystem::create_directories(dir + "/sub");
  std::filesystem::create_directories(dir + "/.git");
  WriteAll(dir + "/b.txt", "12345");
  WriteAll(dir + "/A.txt", "");
  WriteAll(dir + "/.hidden", "x");
  std::vector<std::string> names;
  TSearchRec rec;
  // The usual enumeration: the first call reports whether there is an entry, each next call
  // refills the same record, and the close comes after the loop.
  for (bool more = WinFileManager->WinFindFirst(dir, GetParam().Attr, rec); more;
       more = WinFileManager->WinFindNext(rec)) {
    names.push_back(rec.Name);
    if (rec.Name == "b.txt") {
      EXPECT_EQ(rec.Size, 5);
    }
    // The attributes are derived from what is on disk: directories get faDirectory, and a leading
    // dot gives faHidden. A hidden folder has both.
    EXPECT_EQ((rec.Attr & faDirectory) != 0, rec.Name == "sub" || rec.Name == ".git") << rec.Name;
    EXPECT_EQ((rec.Attr & faHidden) != 0, rec.Name[0] == '.') << rec.Name;
  }
  WinFileManager->WinFindClose(rec);
  EXPECT_EQ(names, GetParam().Names);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, FindFirstTest,
    testing::Values(TFindCase{"Everything", faAnyFile, {".git", ".hidden", "A.txt", "b.txt", "sub"}},
                    TFindCase{"OrdinaryFilesOnly", 0, {"A.txt", "b.txt"}},
                    TFindCase{"FoldersButNotHidden", faDirectory, {"A.txt", "b.txt", "sub"}},
                    TFindCase{"HiddenButNoFolders", faHidden, {".hidden", "A.txt", "b.txt"}}),
    [](const testing::TestParamInfo<TFindCase>& info) { return std::string(info.param.Name); });

TEST(WinFileManager, FindFirstInAMissingOrEmptyFolderFindsNothing) {
  TSearchRec rec;
  EXPECT_FALSE(WinFileManager->WinFindFirst(MakeTempDir("find") + "/none", faAnyFile, rec));
  EXPECT_FALSE(WinFileManager->WinFindFirst(MakeTempDir("find"), faAnyFile, rec));
  // Asking for the next entry after a failed start must also be false.
  EXPECT_FALSE(WinFileManager->WinFindNext(rec));
}

// ---- Versions

TEST(WinFileManager, VersionComesFromTheMarkerInTheFile) {
  const std::string dir = MakeTempDir();
  // A decoy without a version first, the marker across the scanner's 1 MiB read boundary.
  std::string data = "@(#)FILEVERSION x.y" + std::string(1 << 20, '\0');
  data.resize((1 << 20) - 7, 'q');
  data += Marker("3.14.15.9265");
  // The zero byte ends the version text, so tail is not taken as part of it.
  data += std::string(1, '\0') + "tail";
  WriteAll(dir + "/prog", data);
  int32_t major = -1, minor = -1, release = -1, build = -1;
  ASSERT_TRUE(WinFileManager->GetTheFileVersion(dir + "/prog", major, minor, release, build));
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 14);
  EXPECT_EQ(release, 15);
  EXPECT_EQ(build, 9265);
  std::string vers;
  EXPECT_TRUE(WinFileManager->GetTheFileVersion(dir + "/prog", vers));
  EXPECT_EQ(vers, "3.14.15.9265");
  // The format receives the numbers in order, so two placeholders show major and minor only.
  EXPECT_EQ(WinFileManager->GetTheFileVersion1(dir + "/prog", "v%d-%d"), "v3-14");
}

TEST(WinFileManager, NoVersionWithoutAMarker) {
  const std::string dir = MakeTempDir();
  // Neither marker is usable: the first has three parts instead of four, and 70000 is more than
  // the 65535 that a 16-bit part can hold.
  WriteAll(dir + "/plain", "nothing here @(#)FILEVERSION 1.2.3 @(#)FILEVERSION 70000.1.1.1");
  int32_t major = -1, minor = -1, release = -1, build = -1;
  EXPECT_FALSE(WinFileManager->GetTheFileVersion(dir + "/plain", major, minor, release, build));
  // The outputs start at -1 each, so untouched ones would add up to -4. Failure must set them to
  // 0.
  EXPECT_EQ(major + minor + release + build, 0);
  std::string vers = "old";
  EXPECT_FALSE(WinFileManager->GetTheFileVersion(dir + "/plain", vers));
  EXPECT_EQ(vers, "");
  EXPECT_FALSE(WinFileManager->GetTheFileVersion(dir + "/missing", vers));
  EXPECT_EQ(WinFileManager->GetTheFileVersion1(dir + "/missing", "%d.%d.%d.%d"), "");
  EXPECT_EQ(WinFileManager->GetTheFileVersion1(dir, "%d.%d.%d.%d"), "");  // a folder
}

TEST(WinFileManager, RunningProgramCarriesItsVersion) {
  // An empty name stands for the running program. The expected 1.0 has to follow the first two
  // parts of AppFileVersion, which the full check below compares against.
  EXPECT_EQ(WinFileManager->GetTheFileVersion1("", "%d.%d"), "1.0");
  std::string vers;
  EXPECT_TRUE(WinFileManager->GetTheFileVersion("/proc/self/exe", vers));
  EXPECT_EQ(vers, AppFileVersion);
}

// ---- Block copies

class CopySizeTest : public testing::TestWithParam<int> {};

TEST_P(CopySizeTest, CopiesExactly) {
  const std::string dir = MakeTempDir("copy");
  std::mt19937 gen(static_cast<uint32_t>(GetParam()));
  std::string data(static_cast<std::size_t>(GetParam()), '\0');
  // Each number is cut to one byte, so all byte values can occur, zeros and line breaks included.
  for (char& c : data) c = static_cast<char>(gen());
  WriteAll(dir + "/from", data);
  WriteAll(dir + "/to", std::string(100000, 'o'));  // a longer old target is replaced whole
  ASSERT_TRUE(WinFileManager->CopyFile_API(dir + "/from", dir + "/to"));
  // Compares inside EXPECT_TRUE so that a failure does not print up to 2 MiB of random bytes.
  EXPECT_TRUE(ReadAll(dir + "/to") == data);
  ASSERT_TRUE(WinFileManager->CopyFile_API(dir + "/from", dir + "/new"));
  EXPECT_TRUE(ReadAll(dir + "/new") == data);
}

// The sizes surround multiples of 8192: one byte less, exact, one more, and 24593 as three blocks
// with a rest of 17. Zero covers the empty source and 1 << 21 a long run of blocks.
INSTANTIATE_TEST_SUITE_P(Sizes, CopySizeTest, testing::Values(0, 1, 8191, 8192, 8193, 3 * 8192 + 17, 1 << 21),
                         [](const testing::TestParamInfo<int>& info) { return "Bytes" + std::to_string(info.param); });

// The same file is reached by an equal path, a differently written path, a symbolic link in both
// directions and a hard link. Comparing path texts would miss most of these, and resolving links
// would still miss the hard one. Emptying the target first would destroy the source.
TEST(WinFileManager, CopyOntoItselfIsRefusedAndKeepsTheSource) {
  const std::string dir = MakeTempDir("copy");
  WriteAll(dir + "/src", "precious");
  ASSERT_EQ(symlink((dir + "/src").c_str(), (dir + "/link").c_str()), 0);
  ASSERT_EQ(link((dir + "/src").c_str(), (dir + "/hard").c_str()), 0);
  EXPECT_FALSE(WinFileManager->CopyFile_API(dir + "/src", dir + "/src"));
  EXPECT_FALSE(WinFileManager->CopyFile_API(dir + "/src", dir + "/./src"));
  EXPECT_FALSE(WinFileManager->CopyFile_API(dir + "/src", dir + "/link"));
  EXPECT_FALSE(WinFileManager->CopyFile_API(dir + "/link", dir + "/src"));
  EXPECT_FALSE(WinFileManager->CopyFile_API(dir + "/src", dir + "/hard"));
  EXPECT_EQ(ReadAll(dir + "/src"), "precious");
}

TEST(WinFileManager, CopyFailuresLeaveTheTargetAlone) {
  const std::string dir = MakeTempDir("copy");
  WriteAll(dir + "/src", "data");
  WriteAll(dir + "/old", "old target");
  EXPECT_FALSE(WinFileManager->CopyFile_API(dir + "/missing", dir + "/old"));
  EXPECT_EQ(ReadAll(dir + "/old"), "old target");
  // Failure has two forms: a missing source gives false, but a target that cannot be created
  // throws ERangeError.
  EXPECT_THROW(WinFileManager->CopyFile_API(dir + "/src", dir + "/no-folder/t"), ERangeError);
  EXPECT_THROW(WinFileManager->CopyFile_API(dir + "/src", dir), ERangeError);  // a folder as target
  // Nothing half-written is left beside the targets.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 2);
}

// A copy that fails on the way (a full disk) is false, and the old target stays whole.
TEST(WinFileManager, CopyFailingOnTheWayKeepsTheOldTarget) {
  const std::string dir = MakeTempDir("copy");
  WriteAll(dir + "/src", std::string(3 << 20, 's'));
  WriteAll(dir + "/old", "old target");
  {
    // The source has 3 MiB and files may grow to only 1 MiB, so the copy starts and then breaks
    // off. The block ends the limit before the checks run.
    TFileSizeLimit full(1 << 20);
    EXPECT_FALSE(WinFileManager->CopyFile_API(dir + "/src", dir + "/old"));
  }
  EXPECT_EQ(ReadAll(dir + "/old"), "old target");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 2);
}

// The content must land in the file behind the link, and the link itself must survive. Renaming a
// finished copy onto the alias would turn it into an ordinary file and leave real with its old
// text.
TEST(WinFileManager, CopyThroughALinkWritesWhereItPoints) {
  const std::string dir = MakeTempDir("copy");
  WriteAll(dir + "/src", "new");
  WriteAll(dir + "/real", "old");
  ASSERT_EQ(symlink((dir + "/real").c_str(), (dir + "/alias").c_str()), 0);
  ASSERT_TRUE(WinFileManager->CopyFile_API(dir + "/src", dir + "/alias"));
  EXPECT_EQ(ReadAll(dir + "/real"), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/alias"));
}

TEST(WinFileManager, RelativeTargetIsTakenInTheCurrentFolder) {
  const std::string dir = MakeTempDir("copy");
  WriteAll(dir + "/src", "abc");
  // The target has no folder part at all, so the copy must supply the current folder itself
  // instead of working with an empty path.
  ASSERT_TRUE(WinFileManager->CopyFile_API(dir + "/src", "copied-here.txt"));
  EXPECT_EQ(ReadAll(std::filesystem::current_path().string() + "/copied-here.txt"), "abc");
}

}  // namespace
