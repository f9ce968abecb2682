// Archives made and unpacked with the real tar, zip and unzip in temporary folders, and the argument
// lists and working folders the archivers get, recorded by a stand-in script.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "utility/CrsFileManage.h"
#include "utility/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// A stand-in archiver that writes its working folder and then each argument as a line into
// <dir>/record.txt and ends with aExitCode.
struct TRecorder {
  std::string Program, Record;
  // aName sets the script's file name, for callers where the archiver's name matters. Record has a
  // fixed name, so two recorders in one folder would write to the same file.
  explicit TRecorder(const std::string& aDir, int aExitCode = 0, const std::string& aName = "archiver") {
    Program = aDir + "/" + aName;
    Record = aDir + "/record.txt";
    // The quoted "$@" keeps an argument with spaces on one line, so "a b.txt" is recorded as one
    // argument and not two. The single > starts the record afresh on each run, so only the last
    // run can be read back.
    WriteTestFile(Program, "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" + Record +
                               "'\nexit " + std::to_string(aExitCode) + "\n");
    ::chmod(Program.c_str(), 0755);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::ifstream in(Record);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
};

// "my folder" with a.txt and "inner dir/b.txt", below <dir>/data.
std::string MakeFolder(const std::string& aDir) {
  // The spaces in both folder names would break a command line that was split at blanks. The
  // returned path has no trailing slash.
  const std::string folder = aDir + "/data/my folder";
  WriteTestFile(folder + "/a.txt", "alpha");
  WriteTestFile(folder + "/inner dir/b.txt", "beta");
  return folder;
}

TEST(CrsFileManageArchive, TgzPackListAndUnpackInTheArchivesOwnFolder) {
  const std::string dir = MakeTempDir("tgz");
  // The archivers may run in a folder of their own, but this process must be in the same one
  // afterwards; later relative paths depend on it.
  const std::string cwd = fs::current_path();
  const std::string archive = dir + "/out/pack.tgz";  // "out" is made
  ASSERT_TRUE(CrsFileManager->CrsCompressTgzFile_Folder("tar", MakeFolder(dir), archive));
  EXPECT_EQ(fs::current_path(), cwd);
  std::string first;
  EXPECT_TRUE(CrsFileManager->CrsGetTgzContents_FirstFolder("/usr/bin/tar", archive, first));
  EXPECT_EQ(first, "my folder");
  // Unpacking beside the archive keeps the archive.
  EXPECT_TRUE(CrsFileManager->CrsUnZipFile("tar", archive, dir + "/out", ""));
  EXPECT_TRUE(FileExists(archive));
  // The path starts at "my folder", not at "data": the archive holds names relative to the packed
  // folder's parent.
  EXPECT_EQ(ReadTestFile(dir + "/out/my folder/inner dir/b.txt"), "beta");
  EXPECT_EQ(fs::current_path(), cwd);
}

TEST(CrsFileManageArchive, ZipFolderAndFilesRoundTripWithPassword) {
  const std::string dir = MakeTempDir("zip");
  const std::string folder = MakeFolder(dir);
  ASSERT_TRUE(CrsFileManager->CrsCompressZipFile_Folder("zip", folder, dir + "/f.zip", "pw"));
  // The wrong password gets a target of its own, so whatever that attempt leaves cannot make the
  // good unpacking below look successful.
  EXPECT_FALSE(CrsFileManager->CrsUnZipFile_Zip("unzip", dir + "/f.zip", dir + "/wrong", "nope"));
  ASSERT_TRUE(CrsFileManager->CrsUnZipFile("unzip", dir + "/f.zip", dir + "/x", "pw"));
  EXPECT_EQ(ReadTestFile(dir + "/x/my folder/inner dir/b.txt"), "beta");

  TStringList files;
  files.Add(folder + "/a.txt");
  files.Add(folder + "/inner dir/b.txt");
  // The target's extension is replaced: asked for g.dat, the call makes g.zip.
  ASSERT_TRUE(CrsFileManager->CrsCompressZipFile_Files("zip", &files, dir + "/g.dat", ""));
  EXPECT_TRUE(FileExists(dir + "/g.zip"));
  EXPECT_TRUE(CrsFileManager->CrsUnZipFile_Zip("unzip", dir + "/g.zip", dir + "/y", ""));
  // zip keeps the names as given, less the leading '/'.
  EXPECT_EQ(ReadTestFile(dir + "/y" + folder + "/a.txt"), "alpha");
}

TEST(CrsFileManageArchive, FailuresAreReported) {
  const std::string dir = MakeTempDir("fail");
  WriteTestFile(dir + "/broken.tgz", "not an archive");
  WriteTestFile(dir + "/broken.zip", "not an archive");
  WriteTestFile(dir + "/a.7z", "x");
  EXPECT_FALSE(CrsFileManager->CrsUnZipFile("tar", dir + "/broken.tgz", dir + "/t", ""));
  EXPECT_FALSE(CrsFileManager->CrsUnZipFile("unzip", dir + "/broken.zip", dir + "/z", ""));
  EXPECT_FALSE(CrsFileManager->CrsUnZipFile("tar", dir + "/a.7z", dir + "/s", ""));
  EXPECT_FALSE(DirectoryExists(dir + "/s"));  // nothing done for an unknown kind
  // A program that cannot be started is reported as false, like a damaged archive, and not by an
  // exception.
  EXPECT_FALSE(CrsFileManager->CrsUnZipFile(dir + "/no-such-program", dir + "/broken.zip", dir + "/z", ""));
  EXPECT_FALSE(CrsFileManager->CrsCompressTgzFile_Folder("tar", dir + "/none", dir + "/n.tgz"));
  EXPECT_FALSE(FileExists(dir + "/n.tgz"));
  // Starts non-empty so that the check below proves the failed call clears it.
  std::string first = "x";
  EXPECT_FALSE(CrsFileManager->CrsGetTgzContents_FirstFolder("tar", dir + "/broken.tgz", first));
  EXPECT_EQ(first, "");
}

// One archiver run: which call to make, with which password, and the exact record it must leave.
// An empty password must add no -P option at all.
struct TArgvCase {
  const char* Name;
  int Operation;  // 0 zip files, 1 zip folder, 2 unzip, 3 untar, 4 rar
  const char* Password;
  std::vector<std::string> Expected;  // "$D" stands for the test folder; first line: working folder
};

class ArchiverArgumentsTest : public testing::TestWithParam<TArgvCase> {};

TEST_P(ArchiverArgumentsTest, RunsWithTheArgumentListInItsOwnFolder) {
  const TArgvCase& c = GetParam();
  const std::string dir = MakeTempDir("argv");
  const TRecorder rec(dir, 0, c.Operation == 4 ? "rar" : "archiver");
  WriteTestFile(dir + "/data/a b.txt", "1");
  WriteTestFile(dir + "/data/c.txt", "2");
  WriteTestFile(dir + "/in.arc", "x");
  const std::string cwd = fs::current_path();
  // Stays false for an operation number without a case, so such a row fails instead of passing
  // unnoticed.
  bool ok = false;
  switch (c.Operation) {
    case 0: {
      TStringList files;
      files.Add(dir + "/data/a b.txt");
      files.Add(dir + "/data/c.txt");
      // The stand-in makes no archive, so the run counts as failed.
      ok = !CrsFileManager->CrsCompressZipFile_Files(rec.Program, &files, dir + "/out.tgz", c.Password);
      break;
    }
    case 1:
      // The trailing slash must not matter: "$D/data/" is split into the working folder "$D" and
      // the bare name "data".
      ok = !CrsFileManager->CrsCompressZipFile_Folder(rec.Program, dir + "/data/", dir + "/o.zip", c.Password);
      break;
    case 2: ok = CrsFileManager->CrsUnZipFile_Zip(rec.Program, dir + "/in.arc", dir + "/t", c.Password); break;
    case 3: ok = CrsFileManager->CrsUnZipFile_Tar(rec.Program, dir + "/in.arc", dir + "/t"); break;
    case 4: ok = CrsFileManager->CrsUnZipFile_Rar(rec.Program, dir + "/in.arc", dir + "/t"); break;
  }
  EXPECT_TRUE(ok);
  EXPECT_EQ(fs::current_path(), cwd);
  std::vector<std::string> expected;
  for (std::string e : c.Expected) {
    // "$CWD" counts only as a whole entry and means the folder this process runs in.
    if (e == "$CWD") e = cwd;
    // Replaces until no "$D" is left, which ends only because the folder's own path does not
    // contain one. "$D/t/" becomes the test folder followed by "/t/".
    for (size_t p; (p = e.find("$D")) != std::string::npos;) e.replace(p, 2, dir);
    expected.push_back(e);
  }
  // Compares order and number as well as text, so an extra, missing or split argument fails.
  EXPECT_EQ(rec.Lines(), expected);
}

// Files are zipped from the current folder by full path, a folder from its parent by bare name,
// which decides the names stored in the archive. Unpacking runs inside the target; only rar is
// also given the target's full path, ending in a slash.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiverArgumentsTest,
    testing::Values(TArgvCase{"ZipFiles", 0, "", {"$CWD", "-r", "$D/out.zip", "$D/data/a b.txt", "$D/data/c.txt"}},
                    TArgvCase{"ZipFilesPassword",
                              0,
                              "pw",
                              {"$CWD", "-P", "pw", "-r", "$D/out.zip", "$D/data/a b.txt", "$D/data/c.txt"}},
                    TArgvCase{"ZipFolder", 1, "pw", {"$D", "-P", "pw", "-r", "$D/o.zip", "data"}},
                    TArgvCase{"Unzip", 2, "", {"$D/t", "-o", "$D/in.arc", "-d", "."}},
                    TArgvCase{"UnzipPassword", 2, "pw", {"$D/t", "-P", "pw", "-o", "$D/in.arc", "-d", "."}},
                    TArgvCase{"Untar", 3, "", {"$D/t", "-xzvf", "$D/in.arc"}},
                    TArgvCase{"Unrar", 4, "", {"$D/t", "x", "-r", "-o-", "-y", "$D/in.arc", "$D/t/"}}),
    [](const testing::TestParamInfo<TArgvCase>& i) { return std::string(i.param.Name); });

TEST(CrsFileManageArchive, RarWatchReportsProgressAndTheExitStatus) {
  const std::string dir = MakeTempDir("rar");
  WriteTestFile(dir + "/in.rar", "x");
  // Exit status 3 must turn the result into false even though the program itself started and ran
  // normally.
  const TRecorder failing(dir, 3, "unrar");
  int calls = 0;
  // Starts as "-" so that the empty caption checked below can only have come from a call.
  std::string lastCaption = "-";
  CrsFileManager->SetOnRunningProgress([&](const std::string& aCaption, uint8_t, uint32_t*, uint32_t*) {
    ++calls;
    lastCaption = aCaption;
  });
  EXPECT_FALSE(CrsFileManager->CrsUnZipFile("" + failing.Program, dir + "/in.rar", dir + "/t", ""));
  // The handler holds references to this test's locals, so it must be removed before they go out
  // of scope.
  CrsFileManager->SetOnRunningProgress(nullptr);
  // Only a lower limit is checked; the exact number of progress calls is left open.
  EXPECT_GE(calls, 1);
  EXPECT_EQ(lastCaption, "");  // the end call
}

TEST(CrsFileManageArchive, SelfTestPacksAndUnpacks) {
  const std::string dir = MakeTempDir("self");
  EXPECT_TRUE(CrsFileManager->DirectoryCanZipUnZip(dir));
  // The self-test leaves this file behind in the folder it was given, so that folder is not
  // unchanged afterwards.
  EXPECT_TRUE(FileExists(dir + "/Zq.zqc"));
  EXPECT_FALSE(CrsFileManager->DirectoryCanZipUnZip(dir + "/none"));
}

}  // namespace
