// Whether a folder takes a file, tried by making one: the file dialogs start only in such a folder. Root
// passes access(W_OK) for /proc and a read-only folder; neither takes a file, and the try leaves nothing.
#include "platform/WritableFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/RootOverride.h"
#include "common/TestEnv.h"

namespace {

// Every entry under aDir, folders too: what a try must leave as it was.
std::vector<std::string> Tree(const std::string& aDir) {
  std::vector<std::string> entries;
  for (const auto& e : std::filesystem::recursive_directory_iterator(aDir)) entries.push_back(e.path().string());
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::string PlainFile(const std::string& aName) {
  std::ofstream(aName) << "a file";
  return aName;
}

struct TFolderCase {
  const char* Name;
  std::string (*Make)(const std::string& aDir);
  bool Takes;
  bool HoldModes;  // file modes hold for root too (a read-only folder)
};
void PrintTo(const TFolderCase& aCase, std::ostream* aOs) { *aOs << aCase.Name; }

const TFolderCase kFolderCases[] = {
    {"AFolder", [](const std::string& d) { return d; }, true, false},
    {"AFolderWithItsSlash", [](const std::string& d) { return d + "/"; }, true, false},
    {"AFolderThatIsGone", [](const std::string& d) { return d + "/gone"; }, false, false},
    {"AFile", [](const std::string& d) { return PlainFile(d + "/plain"); }, false, false},
    {"Nothing", [](const std::string&) { return std::string(); }, false, false},
    // Root passes access(W_OK) for both; neither takes a file.
    {"Proc", [](const std::string&) { return std::string("/proc/"); }, false, false},
    {"ReadOnlyFolder",
     [](const std::string& d) {
       mkdir((d + "/locked").c_str(), 0555);
       return d + "/locked";
     },
     false, true},
};

class FolderTakesFilesTest : public testing::TestWithParam<TFolderCase> {};

TEST_P(FolderTakesFilesTest, TriesAFileAndLeavesNothing) {
  const TFolderCase& c = GetParam();
  const std::string dir = MakeTempDir("takes");
  const std::string folder = c.Make(dir);
  std::optional<TWithoutRootOverride> modes;
  if (c.HoldModes) {
    modes.emplace();
    ASSERT_TRUE(TWithoutRootOverride::ModesHold()) << "root's override of file modes could not be lowered";
  }
  const std::vector<std::string> before = Tree(dir);
  EXPECT_EQ(FolderTakesFiles(folder), c.Takes);
  EXPECT_EQ(Tree(dir), before) << "the try left something";
  modes.reset();
  chmod((dir + "/locked").c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderTakesFilesTest, testing::ValuesIn(kFolderCases),
                         [](const testing::TestParamInfo<TFolderCase>& aInfo) {
                           return std::string(aInfo.param.Name);
                         });

}  // namespace
