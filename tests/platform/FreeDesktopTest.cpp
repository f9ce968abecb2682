// Moving files and folders: one rename on a file system, a whole copy and then the removal across two.
#include "platform/FreeDesktop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/SaveRefusals.h"
#include "common/TestEnv.h"
#include "platform/SysUtils.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string& aFileName) {
  std::ifstream in(aFileName, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& aFileName, const std::string& aText) {
  fs::create_directories(fs::path(aFileName).parent_path());
  std::ofstream(aFileName, std::ios::binary) << aText;
}

const std::string kBig(3 << 20, 'b');

// tree/a.txt, tree/sub/big.bin (0640), tree/link -> a.txt, the folder tree 0750.
std::string MakeTree(const std::string& aDir) {
  const std::string tree = aDir + "/tree";
  WriteText(tree + "/a.txt", "a");
  WriteText(tree + "/sub/big.bin", kBig);
  chmod((tree + "/sub/big.bin").c_str(), 0640);
  EXPECT_EQ(symlink("a.txt", (tree + "/link").c_str()), 0);
  chmod(tree.c_str(), 0750);
  return tree;
}

void ExpectTree(const std::string& aTree) {
  EXPECT_EQ(ReadText(aTree + "/a.txt"), "a");
  EXPECT_TRUE(ReadText(aTree + "/sub/big.bin") == kBig);
  EXPECT_EQ(fs::read_symlink(aTree + "/link"), "a.txt");
  struct stat st;
  ASSERT_EQ(stat((aTree + "/sub/big.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(stat(aTree.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
}

std::size_t EntryCount(const std::string& aDir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(aDir), fs::directory_iterator()));
}

TEST(MovePath, OnOneFileSystemRenamesAndNeverReplaces) {
  const std::string dir = MakeTempDir("move");
  const std::string tree = MakeTree(dir);
  WriteText(dir + "/taken", "other");
  EXPECT_FALSE(MovePath(tree, dir + "/taken"));
  EXPECT_EQ(ReadText(dir + "/taken"), "other");
  ASSERT_TRUE(MovePath(tree, dir + "/moved"));
  EXPECT_FALSE(fs::exists(tree));
  ExpectTree(dir + "/moved");
}

// A folder on another file system for the moves across.
class MovePathAcross : public testing::Test {
 protected:
  void SetUp() override {
    FHere = MakeTempDir("move");
    FThere = MakeTempDirElsewhere("move", FHere);
    if (FThere.empty()) GTEST_SKIP() << "no second file system at /dev/shm, /tmp or /var/tmp";
  }
  void TearDown() override {
    std::error_code ec;
    if (!FThere.empty()) fs::remove_all(FThere, ec);
  }
  std::string FHere, FThere;
};

TEST_F(MovePathAcross, CopiesWholeThenRemovesTheSource) {
  const std::string tree = MakeTree(FHere);
  ASSERT_TRUE(MovePath(tree, FThere + "/tree"));
  EXPECT_FALSE(fs::exists(tree));
  ExpectTree(FThere + "/tree");
  ASSERT_TRUE(MovePath(FThere + "/tree/a.txt", FHere + "/a.txt"));
  EXPECT_EQ(ReadText(FHere + "/a.txt"), "a");
  EXPECT_FALSE(fs::exists(FThere + "/tree/a.txt"));
}

// A copy across that fails half way (a full disk) leaves the source whole and nothing at the target,
// not even a temporary folder or file beside it: for a folder tree and for one file.
TEST_F(MovePathAcross, FullDiskKeepsTheSourceAndLeavesNothingThere) {
  const std::string tree = MakeTree(FHere);
  {
    TFileSizeLimit full(1 << 20);
    EXPECT_FALSE(MovePath(tree, FThere + "/tree"));
    EXPECT_FALSE(MovePath(tree + "/sub/big.bin", FThere + "/big.bin"));
  }
  ExpectTree(tree);
  EXPECT_EQ(EntryCount(FThere), 0u);
}

// A source copied across but not removed (a file in a folder no one may write to: the thread moves
// without root's override) is no move: false, and both stay, the copy whole.
TEST_F(MovePathAcross, ASourceThatCannotBeRemovedIsNoMove) {
  const std::string shut = FHere + "/shut";
  WriteText(shut + "/a.txt", "a");
  chmod(shut.c_str(), 0555);
  bool moved = true;
  {
    TWithoutRootOverride modes;
    ASSERT_TRUE(TWithoutRootOverride::ModesHold()) << "root's override of file modes could not be lowered";
    moved = MovePath(shut + "/a.txt", FThere + "/a.txt");
  }
  chmod(shut.c_str(), 0755);
  EXPECT_FALSE(moved);
  EXPECT_EQ(ReadText(shut + "/a.txt"), "a");
  EXPECT_EQ(ReadText(FThere + "/a.txt"), "a");
}

}  // namespace
