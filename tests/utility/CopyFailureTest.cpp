// The copy operations built on CopyFileWhole fail one way: false, nothing half made at the target, and no
// exception but the one a contract names (CopyFile_API's range error for a copy that cannot start). One
// table over the operations (the tree copy, a move across file systems, the file services' file and
// tree copies and the Win32-like copies) and the ways a copy fails, a file lost inside a tree included.
// Tests run as root, so no failure here leans on permission bits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/FreeDesktop.h"
#include "platform/SysUtils.h"
#include "utility/CrsFileManage.h"
#include "utility/TestFiles.h"
#include "utility/WinFileManage.h"

namespace fs = std::filesystem;

namespace {

enum class TItem { File, Tree };

struct TCopyOperation {
  const char* Name;
  TItem Copies;
  bool Moves;                    // MovePath: a copy only across file systems, so the target goes on another one
  bool IntoFolder;               // copies into a folder that is there already
  bool RaisesWhenItCannotStart;  // ERangeError when the source cannot be opened or the target made
  std::function<bool(const std::string& aFrom, const std::string& aTo)> Run;
};

const TCopyOperation kOperations[] = {
    {"CopyTreeWhole", TItem::Tree, false, true, false,
     [](const std::string& aFrom, const std::string& aTo) { return CopyTreeWhole(aFrom, aTo, 0, true); }},
    {"MovePathFile", TItem::File, true, false, false,
     [](const std::string& aFrom, const std::string& aTo) { return MovePath(aFrom, aTo); }},
    {"MovePathTree", TItem::Tree, true, false, false,
     [](const std::string& aFrom, const std::string& aTo) { return MovePath(aFrom, aTo); }},
    {"CrsCopyFile", TItem::File, false, false, false,
     [](const std::string& aFrom, const std::string& aTo) { return CrsFileManager->CrsCopyFile(aFrom, aTo, false); }},
    {"CrsCopyDirectory", TItem::Tree, false, false, false,
     [](const std::string& aFrom, const std::string& aTo) { return CrsFileManager->CrsCopyDirectory(aFrom, aTo, 0); }},
    {"CopyFile_API", TItem::File, false, false, true,
     [](const std::string& aFrom, const std::string& aTo) { return WinFileManager->CopyFile_API(aFrom, aTo); }},
    {"CopyFile", TItem::File, false, false, false,
     [](const std::string& aFrom, const std::string& aTo) { return WinFileManager->CopyFile(aFrom, aTo); }},
};

enum class TFailure {
  MissingSource,
  SourceOfTheWrongKind,  // a pipe for a file copy, a file for a tree copy
  TargetInAMissingFolder,
  TargetUnderProc,            // no file can be made there, not even by root
  AFileInsideIsAPipe,         // tree copies: one entry cannot be copied
  AFolderBeyondThePathLimit,  // tree copies: a folder whose entries no path can reach
};

struct TFailureCase {
  const char* Name;
  TFailure Kind;
  bool TreesOnly;
  bool InTheCopy;  // found only while copying: a move on one file system renames and never sees it
};

const TFailureCase kFailures[] = {
    {"MissingSource", TFailure::MissingSource, false, false},
    {"SourceOfTheWrongKind", TFailure::SourceOfTheWrongKind, false, true},
    {"TargetInAMissingFolder", TFailure::TargetInAMissingFolder, false, false},
    {"TargetUnderProc", TFailure::TargetUnderProc, false, false},
    {"AFileInsideIsAPipe", TFailure::AFileInsideIsAPipe, true, true},
    {"AFolderBeyondThePathLimit", TFailure::AFolderBeyondThePathLimit, true, true},
};

struct TCopyFailureRow {
  const TCopyOperation* Operation;
  const TFailureCase* Failure;
};

void PrintTo(const TCopyFailureRow& aRow, std::ostream* aOs) {
  *aOs << aRow.Operation->Name << "/" << aRow.Failure->Name;
}

std::vector<TCopyFailureRow> Rows() {
  std::vector<TCopyFailureRow> rows;
  for (const TCopyOperation& op : kOperations)
    for (const TFailureCase& failure : kFailures)
      // A move takes a file as well as a folder: for it a file is no wrong source.
      if ((op.Copies == TItem::Tree || !failure.TreesOnly) &&
          !(op.Moves && op.Copies == TItem::Tree && failure.Kind == TFailure::SourceOfTheWrongKind))
        rows.push_back({&op, &failure});
  return rows;
}

// The entries below aRoot by their paths from it; none when it is missing.
std::set<std::string> Listing(const std::string& aRoot) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(aRoot, ec), end; !ec && it != end; it.increment(ec))
    names.insert(it->path().string().substr(aRoot.size() + 1));
  return names;
}

// What aAfter has that aBefore lacks ("+") and the other way round ("-"), each name cut short: "" when
// the two are the same.
std::string Changes(const std::set<std::string>& aBefore, const std::set<std::string>& aAfter) {
  std::string text;
  const auto add = [&](char aSign, const std::string& aName) {
    text += std::string(1, aSign) + (aName.size() > 60 ? "..." + aName.substr(aName.size() - 57) : aName) + "\n";
  };
  for (const std::string& name : aAfter)
    if (aBefore.count(name) == 0) add('+', name);
  for (const std::string& name : aBefore)
    if (aAfter.count(name) == 0) add('-', name);
  return text;
}

bool Exists(const std::string& aPath) {
  struct stat st;
  return lstat(aPath.c_str(), &st) == 0;
}

// Folders of 100-character names below aRoot, made through folder handles until their path is longer
// than the system takes, with deep.txt at the bottom; taken away again the same way.
class TDeepFolders {
 public:
  explicit TDeepFolders(const std::string& aRoot) {
    const std::string name(100, 'd');
    std::size_t length = aRoot.size();
    int fd = open(aRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FFds.push_back(fd);
    while (fd >= 0 && length <= PATH_MAX) {
      if (mkdirat(fd, name.c_str(), 0700) != 0) break;
      fd = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      FFds.push_back(fd);
      length += 1 + name.size();
    }
    const int file = fd >= 0 ? openat(fd, "deep.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    FMade = file >= 0 && length > PATH_MAX && write(file, "deep", 4) == 4;
    if (file >= 0) close(file);
  }
  ~TDeepFolders() {
    const std::string name(100, 'd');
    if (FFds.back() >= 0) unlinkat(FFds.back(), "deep.txt", 0);
    for (std::size_t i = FFds.size(); i-- > 1;) {
      if (FFds[i] >= 0) close(FFds[i]);
      if (FFds[i - 1] >= 0) unlinkat(FFds[i - 1], name.c_str(), AT_REMOVEDIR);
    }
    if (FFds[0] >= 0) close(FFds[0]);
  }
  TDeepFolders(const TDeepFolders&) = delete;
  TDeepFolders& operator=(const TDeepFolders&) = delete;
  bool Made() const { return FMade; }

 private:
  std::vector<int> FFds;
  bool FMade = false;
};

class CopyFailure : public testing::TestWithParam<TCopyFailureRow> {
 protected:
  void SetUp() override {
    FDir = MakeTempDir("copyfail");
    // A move copies only across file systems: its target goes to another one where there is one.
    FSide = FDir + "/out";
    if (GetParam().Operation->Moves) {
      FThere = MakeTempDirElsewhere("copyfail", FDir);
      if (!FThere.empty()) FSide = FThere;
    }
    ASSERT_TRUE(ForceDirectories(FSide));
  }
  void TearDown() override {
    FDeep.reset();
    std::error_code ec;
    if (!FThere.empty()) fs::remove_all(FThere, ec);
  }

  std::string FDir, FSide, FThere;
  std::unique_ptr<TDeepFolders> FDeep;
};

TEST_P(CopyFailure, FailsTheOneWayItsContractSaysAndLeavesNothingHalfMade) {
  const TCopyOperation& op = *GetParam().Operation;
  const TFailure failure = GetParam().Failure->Kind;
  const bool tree = op.Copies == TItem::Tree;
  if (op.Moves && FThere.empty() && GetParam().Failure->InTheCopy)
    GTEST_SKIP() << "no second file system: the move renames and copies nothing";

  // A tree of a long name, so that its copy's paths are shorter than its own; a file.
  const std::string treeRoot = FDir + "/src/" + std::string(200, 't');
  WriteTestFile(treeRoot + "/a.txt", "a");
  WriteTestFile(treeRoot + "/sub/c.txt", "c");
  WriteTestFile(FDir + "/src/file.txt", "data");
  std::string from = tree ? treeRoot : FDir + "/src/file.txt";
  std::string to = FSide + "/target";
  switch (failure) {
    case TFailure::MissingSource: from = FDir + "/src/none"; break;
    case TFailure::SourceOfTheWrongKind:
      if (tree) {
        from = FDir + "/src/file.txt";
      } else {
        from = FDir + "/src/pipe";
        ASSERT_EQ(mkfifo(from.c_str(), 0600), 0);
      }
      break;
    case TFailure::TargetInAMissingFolder: to = FSide + "/gone/target"; break;
    case TFailure::TargetUnderProc: to = "/proc/rv-copy-target"; break;
    case TFailure::AFileInsideIsAPipe: ASSERT_EQ(mkfifo((treeRoot + "/b.pipe").c_str(), 0600), 0); break;
    case TFailure::AFolderBeyondThePathLimit:
      FDeep = std::make_unique<TDeepFolders>(treeRoot + "/sub");
      ASSERT_TRUE(FDeep->Made());
      break;
  }
  if (op.IntoFolder && to.rfind(FSide + "/target", 0) == 0) {
    ASSERT_TRUE(ForceDirectories(to));
  }
  const std::set<std::string> sourceBefore = Listing(FDir + "/src");
  const std::set<std::string> sideBefore = Listing(FSide);

  const bool cannotStart = failure == TFailure::SourceOfTheWrongKind || failure == TFailure::TargetInAMissingFolder ||
                           failure == TFailure::TargetUnderProc;
  if (op.RaisesWhenItCannotStart && cannotStart) {
    EXPECT_THROW(op.Run(from, to), ERangeError);
  } else {
    bool copied = true;
    EXPECT_NO_THROW(copied = op.Run(from, to));
    EXPECT_FALSE(copied);
  }

  // The source is as it was: nothing moved away, nothing changed.
  EXPECT_EQ(Changes(sourceBefore, Listing(FDir + "/src")), "");
  EXPECT_EQ(ReadTestFile(treeRoot + "/a.txt"), "a");
  EXPECT_EQ(ReadTestFile(FDir + "/src/file.txt"), "data");
  EXPECT_FALSE(Exists("/proc/rv-copy-target"));
  const bool copiesInto =
      tree && !op.Moves && (failure == TFailure::AFileInsideIsAPipe || failure == TFailure::AFolderBeyondThePathLimit);
  if (!copiesInto) {
    // Nothing at the target, nothing beside it (no temporary file or folder).
    EXPECT_EQ(Changes(sideBefore, Listing(FSide)), "");
    return;
  }
  // A tree copy goes on past an entry that fails: what it made has its like in the source, and the
  // entry that failed has nothing at its name.
  for (const std::string& name : Listing(to)) EXPECT_TRUE(Exists(treeRoot + "/" + name)) << name;
  EXPECT_FALSE(Exists(to + "/b.pipe"));
}

INSTANTIATE_TEST_SUITE_P(Operations, CopyFailure, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<TCopyFailureRow>& aInfo) {
                           return std::string(aInfo.param.Operation->Name) + "_" + aInfo.param.Failure->Name;
                         });

}  // namespace
