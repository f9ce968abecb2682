// The probe a save makes before its long work: it refuses where the writer would refuse, with the same
// operation and code, lets pass what the writer would write, and leaves nothing behind either way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/RootOverride.h"
#include "common/TestEnv.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"

namespace {

// Every entry under aDir, folders too, with its size: what a probe must leave as it was.
std::vector<std::string> Tree(const std::string& aDir) {
  std::vector<std::string> entries;
  for (const auto& e : std::filesystem::recursive_directory_iterator(aDir))
    entries.push_back(e.path().string() + (e.is_regular_file() ? ":" + std::to_string(e.file_size()) : "/"));
  std::sort(entries.begin(), entries.end());
  return entries;
}

struct TProbeCase {
  const char* Name;
  // Makes the place in aDir and gives the file to probe.
  std::string (*Make)(const std::string& aDir);
  bool MakesFolder;  // the saver makes a missing folder first
  int Code;          // the writer's errno there, 0 where it writes
  bool HoldModes;    // file modes hold for root too (a read-only folder)
};
void PrintTo(const TProbeCase& aCase, std::ostream* aOs) { *aOs << aCase.Name; }

std::string OldFile(const std::string& aName, mode_t aMode) {
  std::ofstream(aName) << "old";
  chmod(aName.c_str(), aMode);
  return aName;
}

const TProbeCase kProbeCases[] = {
    {"NewFile", [](const std::string& d) { return d + "/new.png"; }, false, 0, false},
    {"FileThere", [](const std::string& d) { return OldFile(d + "/old.png", 0644); }, false, 0, false},
    {"ReadOnlyFile", [](const std::string& d) { return OldFile(d + "/old.png", 0444); }, false, EACCES, false},
    {"NameIsAFolder",
     [](const std::string& d) {
       ForceDirectories(d + "/view.png");
       return d + "/view.png";
     },
     false, EISDIR, false},
    {"NameEndsInASlash", [](const std::string& d) { return d + "/sub/"; }, false, EISDIR, false},
    {"MissingFolder", [](const std::string& d) { return d + "/missing/view.png"; }, false, ENOENT, false},
    {"FolderIsAFile", [](const std::string& d) { return OldFile(d + "/plain", 0644) + "/view.png"; }, false, ENOTDIR,
     false},
    {"UnderProc", [](const std::string&) { return std::string("/proc/view.png"); }, false, ENOENT, false},
    {"ReadOnlyFolder",
     [](const std::string& d) {
       mkdir((d + "/locked").c_str(), 0555);
       return d + "/locked/view.png";
     },
     false, EACCES, true},
    // A saver that makes its folder: a folder that can be made is none of the probe's business.
    {"MissingFoldersMade", [](const std::string& d) { return d + "/new/deeper/view.png"; }, true, 0, false},
    {"NameEndsInASlashForAFolderMaker", [](const std::string& d) { return d + "/sub/"; }, true, EISDIR, false},
    {"MissingFolderUnderProc", [](const std::string&) { return std::string("/proc/missing/view.png"); }, true, ENOENT,
     false},
    {"FileWhereTheFolderWouldBeMade", [](const std::string& d) { return OldFile(d + "/plain", 0644) + "/view.png"; },
     true, ENOTDIR, false},
    {"MissingFolderUnderAFile", [](const std::string& d) { return OldFile(d + "/plain", 0644) + "/sub/view.png"; },
     true, ENOTDIR, false},
    {"MissingFolderUnderAReadOnlyFolder",
     [](const std::string& d) {
       mkdir((d + "/locked").c_str(), 0555);
       return d + "/locked/sub/view.png";
     },
     true, ENOENT, true},
    {"FolderThereForAFolderMaker", [](const std::string& d) { return d + "/view.png"; }, true, 0, false},
};

class ProbeAtomicWriteTest : public testing::TestWithParam<TProbeCase> {};

TEST_P(ProbeAtomicWriteTest, RefusesAsTheWriterWouldAndLeavesNothing) {
  const TProbeCase& c = GetParam();
  const std::string dir = MakeTempDir("probe");
  const std::string target = c.Make(dir);
  std::optional<TWithoutRootOverride> modes;
  if (c.HoldModes) {
    modes.emplace();
    ASSERT_TRUE(TWithoutRootOverride::ModesHold()) << "root's override of file modes could not be lowered";
  }
  const std::vector<std::string> before = Tree(dir);
  const TFileFailure probed = ProbeAtomicWrite(target, c.MakesFolder);
  EXPECT_EQ(Tree(dir), before) << "the probe left something";
  EXPECT_EQ(probed.Code, c.Code) << std::strerror(probed.Code);
  EXPECT_EQ(probed.Op, c.Code == 0 ? TFileOp::None : TFileOp::Create);

  // The writer itself, as the saver starts it, says the same.
  if (c.MakesFolder) ForceDirectories(ExtractFilePath(target));
  TFileFailure written;
  try {
    TAtomicFileWriter w(target, 4096);
  } catch (const EInOutError& e) {
    written = FileFailureOf(e);
  }
  EXPECT_EQ(written.Op, probed.Op);
  EXPECT_EQ(written.Code, probed.Code);
  modes.reset();
  chmod((dir + "/locked").c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Places, ProbeAtomicWriteTest, testing::ValuesIn(kProbeCases),
                         [](const testing::TestParamInfo<TProbeCase>& aInfo) { return std::string(aInfo.param.Name); });

}  // namespace
