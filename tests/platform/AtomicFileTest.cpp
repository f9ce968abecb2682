// Files written whole or not at all: AtomicWriteFile, the piecewise writer and the files of one save.
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/SaveRefusals.h"
#include "common/TestEnv.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"

namespace {

std::string ReadText(const std::string& aFileName) {
  std::ifstream in(aFileName, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& aFileName, const std::string& aText) {
  std::ofstream(aFileName, std::ios::binary) << aText;
}

TEST(AtomicWriteFile, ReplacesTheFileAndLeavesNoTemporaryFile) {
  const std::string dir = MakeTempDir();
  const std::string name = dir + "/settings.ini";
  WriteText(name, "old contents");
  chmod(name.c_str(), 0640);
  struct stat before;
  ASSERT_EQ(stat(name.c_str(), &before), 0);
  const std::string data("new\0data", 8);
  AtomicWriteFile(name, data.data(), data.size());
  EXPECT_EQ(ReadText(name), data);
  struct stat after;
  ASSERT_EQ(stat(name.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino) << "written beside and renamed, not rewritten in place";
  EXPECT_EQ(after.st_mode & 07777, 0640u) << "permissions of the replaced file are kept";
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ++entries;
    EXPECT_EQ(entry.path().filename(), "settings.ini");
  }
  EXPECT_EQ(entries, 1);
}

TEST(AtomicWriteFile, MissingFolderRaisesInOutErrorNamingTheFile) {
  const std::string name = MakeTempDir() + "/missing/out.bin";
  try {
    AtomicWriteFile(name, "x", 1);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    // What failed and why go beside the text, for a window that words them itself.
    EXPECT_EQ(e.Op, TFileOp::Create);
    EXPECT_EQ(e.ErrorCode, ENOENT);
  }
  EXPECT_FALSE(DirectoryExists(ExtractFileDir(name))) << "nothing is created";
}

// Each step of a save carries its operation and the system's code: the name, the write, the rename.
TEST(AtomicFileWriter, FailureCarriesItsOperationAndCode) {
  const std::string dir = MakeTempDir();
  ASSERT_TRUE(ForceDirectories(dir + "/folder"));
  try {
    AtomicWriteFile(dir + "/folder", "x", 1);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(FileFailureOf(e).Op, TFileOp::Create);
    EXPECT_EQ(FileFailureOf(e).Code, EISDIR);
  }
  {
    TAtomicFileWriter w(dir + "/big.bin", 4096);
    const std::string data(8192, 'x');
    TFileSizeLimit limit(100);
    try {
      w.Write(data.data(), data.size());
      w.Commit();
      FAIL();
    } catch (const EInOutError& e) {
      EXPECT_EQ(FileFailureOf(e).Op, TFileOp::Write);
      EXPECT_EQ(FileFailureOf(e).Code, EFBIG);
    }
  }
  {
    // The folder the name was in is gone when the written file is to take its name.
    const std::string gone = dir + "/gone";
    ASSERT_TRUE(ForceDirectories(gone));
    TAtomicFileWriter w(gone + "/late.bin", 4096);
    w.Write("x", 1);
    std::filesystem::rename(gone, dir + "/moved");
    try {
      w.Commit();
      FAIL();
    } catch (const EInOutError& e) {
      EXPECT_EQ(FileFailureOf(e).Op, TFileOp::Rename);
      EXPECT_EQ(FileFailureOf(e).Code, ENOENT);
    }
  }
}

TEST(AtomicWriteFile, FailureKeepsTheOldFile) {
  const std::string dir = MakeTempDir();
  const std::string name = dir + "/target";
  ASSERT_TRUE(ForceDirectories(name));  // a folder cannot be replaced by a file
  EXPECT_THROW(AtomicWriteFile(name, "x", 1), EInOutError);
  EXPECT_TRUE(DirectoryExists(name));
  const auto entries = std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator{});
  EXPECT_EQ(entries, 1) << "the temporary file is removed";
}

// Pieces larger and smaller than the buffer, text formatted into it, and length fields patched once
// known: in the file, in the buffer, and across the two.
TEST(AtomicFileWriter, WritesPiecesInOrderAndPatchesEarlierBytes) {
  const std::string name = MakeTempDir() + "/out.bin";
  WriteText(name, "old contents");
  std::string want;
  {
    TAtomicFileWriter w(name, 4096);
    const std::string big(10000, 'b');
    for (const std::string& piece : {std::string("head"), big, std::string(100, 's'), big}) {
      w.Write(piece);
      want += piece;
    }
    for (int i = 0; i < 2000; ++i) {
      w.Text() += "line " + std::to_string(i) + "\n";
      want += "line " + std::to_string(i) + "\n";
      w.Spill();
    }
    w.Text() += "tail";  // the buffer holds something
    want += "tail";
    EXPECT_EQ(w.Position(), want.size());
    EXPECT_EQ(ReadText(name), "old contents") << "nothing is in place before Commit";
    const std::size_t inBuffer = w.Text().size();
    ASSERT_GE(inBuffer, 4u);
    const std::size_t pos[] = {0, 9000, want.size() - inBuffer - 2, want.size() - 4};  // the third spans both
    for (std::size_t at : pos) {
      w.Patch(at, "PATC", 4);
      want.replace(at, 4, "PATC");
    }
    w.Commit();
  }
  EXPECT_EQ(ReadText(name), want);
}

// Bytes written read back before Commit: from the file, from the buffer and across the two, patched
// ones as patched.
TEST(AtomicFileWriter, ReadsBackWhatItWrote) {
  const std::string name = MakeTempDir() + "/out.bin";
  TAtomicFileWriter w(name, 4096);
  std::string want;
  for (int i = 0; i < 3000; ++i) {
    const std::string piece = std::to_string(i) + ",";
    w.Write(piece);
    want += piece;
  }
  const std::size_t inBuffer = w.Text().size();
  ASSERT_GE(inBuffer, 8u);
  ASSERT_GT(want.size(), inBuffer + 4096);
  const std::size_t onDisk = want.size() - inBuffer;
  w.Patch(onDisk - 1, "PA", 2);
  want.replace(onDisk - 1, 2, "PA");
  for (std::size_t at : {std::size_t{0}, std::size_t{5000}, onDisk - 4, want.size() - 8}) {
    char got[8];
    ASSERT_TRUE(w.ReadBack(at, got, sizeof got)) << at;
    EXPECT_EQ(std::string(got, sizeof got), want.substr(at, 8)) << at;
  }
}

TEST(AtomicFileWriter, DroppedWithoutCommitKeepsTheOldFileAndLeavesNothing) {
  const std::string dir = MakeTempDir();
  const std::string name = dir + "/model.obj";
  WriteText(name, "old contents");
  {
    TAtomicFileWriter w(name, 4096);
    w.Write(std::string(50000, 'x'));  // on disk already, in the temporary file
  }
  EXPECT_EQ(ReadText(name), "old contents");
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ++entries;
    EXPECT_EQ(entry.path().filename(), "model.obj");
  }
  EXPECT_EQ(entries, 1);
}

std::vector<std::string> Entries(const std::string& aDir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(aDir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A file made read-only in a folder open to writing is kept with the system's reason, also when root,
// whom the system would let write it.
TEST(AtomicWriteFile, ReadOnlyFileIsKept) {
  const std::string dir = MakeTempDir();
  const std::string name = dir + "/part.obj";
  WriteText(name, "old contents");
  ASSERT_EQ(chmod(name.c_str(), 0444), 0);
  try {
    AtomicWriteFile(name, "new", 3);
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const EInOutError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + name + "\". Permission denied");
  }
  EXPECT_EQ(ReadText(name), "old contents");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"part.obj"});
  chmod(name.c_str(), 0644);
}

// The files of one save: none is in place before Commit, every one after it, the one made by another
// writer too, and a file the save takes away goes.
TEST(AtomicFileSet, PutsEveryFileInPlaceAtCommit) {
  const std::string dir = MakeTempDir();
  WriteText(dir + "/m.obj", "old model");
  WriteText(dir + "/m.mtl", "old materials");
  WriteText(dir + "/m.old", "gone");
  {
    TAtomicFileSet files;
    files.Add(dir + "/m.obj").Write(std::string("new model"));
    files.Add(dir + "/m.mtl", 4096).Write(std::string(10000, 'm'));  // beyond the buffer: on disk already
    const std::string picture = files.AddMadeElsewhere(dir + "/m_A.bmp");
    EXPECT_TRUE(picture.ends_with(".bmp")) << picture;
    EXPECT_EQ(ExtractFilePath(picture), dir + "/");
    AtomicWriteFile(picture, "picture", 7);
    files.Remove(dir + "/m.old");
    files.Remove(dir + "/absent");
    EXPECT_EQ(ReadText(dir + "/m.obj"), "old model");
    EXPECT_EQ(ReadText(dir + "/m.mtl"), "old materials");
    EXPECT_FALSE(FileExists(dir + "/m_A.bmp"));
    EXPECT_TRUE(FileExists(dir + "/m.old"));
    files.Commit();
  }
  EXPECT_EQ(ReadText(dir + "/m.obj"), "new model");
  EXPECT_EQ(ReadText(dir + "/m.mtl"), std::string(10000, 'm'));
  EXPECT_EQ(ReadText(dir + "/m_A.bmp"), "picture");
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"m.mtl", "m.obj", "m_A.bmp"}));
}

// A set dropped without Commit (a save that failed half way) changes nothing and leaves nothing.
TEST(AtomicFileSet, DroppedChangesNothing) {
  const std::string dir = MakeTempDir();
  WriteText(dir + "/m.obj", "old model");
  WriteText(dir + "/m.old", "kept");
  {
    TAtomicFileSet files;
    files.Add(dir + "/m.obj").Write(std::string(50000, 'x'));
    files.Add(dir + "/m.mtl", 4096).Write(std::string(10000, 'm'));
    AtomicWriteFile(files.AddMadeElsewhere(dir + "/m_A.bmp"), "picture", 7);
    files.Remove(dir + "/m.old");
  }
  EXPECT_EQ(ReadText(dir + "/m.obj"), "old model");
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"m.obj", "m.old"}));
}

// A file that cannot be put in place (a folder took its name meanwhile) puts back the ones the set had
// put in place before it: the old files stay, the new ones go, no temporary file is left.
TEST(AtomicFileSet, FailedRenameUndoesTheOthers) {
  const std::string dir = MakeTempDir();
  WriteText(dir + "/m.obj", "old model");
  WriteText(dir + "/a.mtl", "old a");
  WriteText(dir + "/gone", "taken away");
  {
    TAtomicFileSet files;
    files.Add(dir + "/m.obj").Write(std::string("new model"));
    files.Add(dir + "/a.mtl").Write(std::string("new a"));
    files.Add(dir + "/b.mtl").Write(std::string("new b"));
    files.Remove(dir + "/gone");
    files.Add(dir + "/c.mtl").Write(std::string("new c"));
    ASSERT_TRUE(ForceDirectories(dir + "/c.mtl"));
    try {
      files.Commit();
      ADD_FAILURE() << "a file was put in place of a folder";
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find(dir + "/c.mtl"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(ReadText(dir + "/m.obj"), "old model");
  EXPECT_EQ(ReadText(dir + "/a.mtl"), "old a");
  EXPECT_EQ(ReadText(dir + "/gone"), "taken away");
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"a.mtl", "c.mtl", "gone", "m.obj"}));
}

// The set's own files are read-only-checked as they are added, and so is a file it is to take away.
TEST(AtomicFileSet, ReadOnlyFilesAreRefusedWhenAdded) {
  const std::string dir = MakeTempDir();
  WriteText(dir + "/ro.mtl", "old");
  ASSERT_EQ(chmod((dir + "/ro.mtl").c_str(), 0444), 0);
  TAtomicFileSet files;
  EXPECT_THROW(files.Add(dir + "/ro.mtl"), EInOutError);
  EXPECT_THROW(files.AddMadeElsewhere(dir + "/ro.mtl"), EInOutError);
  EXPECT_THROW(files.Remove(dir + "/ro.mtl"), EInOutError);
  files.Commit();
  EXPECT_EQ(ReadText(dir + "/ro.mtl"), "old");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"ro.mtl"});
  chmod((dir + "/ro.mtl").c_str(), 0644);
}

// ---- copies ----

// Three blocks of the copy and a bit: a full disk strikes with blocks in the temporary file already.
std::string BigText() {
  std::string text(3 * (std::size_t{1} << 20) + 17, 'x');
  for (std::size_t i = 0; i < text.size(); i += 4096) text[i] = static_cast<char>('a' + i / 4096 % 26);
  return text;
}

struct TCopyCase {
  const char* Name;
  bool Replace;
};
void PrintTo(const TCopyCase& c, std::ostream* os) { *os << c.Name; }

class CopyFileWholeTest : public testing::TestWithParam<TCopyCase> {};

// The copy is made whole or not at all: a full disk half way leaves the old file (or none) and no
// temporary file; the next copy, with room, is whole.
TEST_P(CopyFileWholeTest, FullDiskHalfWayKeepsTheOldFile) {
  const std::string dir = MakeTempDir();
  const std::string source = dir + "/source", target = dir + "/target";
  const std::string data = BigText();
  WriteText(source, data);
  if (GetParam().Replace) WriteText(target, "old contents");
  bool opened = false;
  {
    TFileSizeLimit full(std::size_t{1} << 20);
    EXPECT_THROW(CopyFileWhole(source, target, GetParam().Replace, &opened), EInOutError);
  }
  EXPECT_TRUE(opened) << "it failed on the way, not before it began";
  if (GetParam().Replace)
    EXPECT_EQ(ReadText(target), "old contents");
  else
    EXPECT_FALSE(FileExists(target));
  EXPECT_EQ(Entries(dir).size(), GetParam().Replace ? 2u : 1u) << "no temporary file is left";
  if (!GetParam().Replace) return;
  CopyFileWhole(source, target, true);
  EXPECT_EQ(ReadText(target), data);
  EXPECT_EQ(Entries(dir).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Modes, CopyFileWholeTest,
                         testing::Values(TCopyCase{"Replacing", true}, TCopyCase{"New", false}),
                         [](const testing::TestParamInfo<TCopyCase>& i) { return std::string(i.param.Name); });

TEST(CopyFileWhole, NewOnlyNeverReplacesAFile) {
  const std::string dir = MakeTempDir();
  WriteText(dir + "/source", "new");
  WriteText(dir + "/target", "old");
  try {
    CopyFileWhole(dir + "/source", dir + "/target", false);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find(dir + "/target"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("File exists"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadText(dir + "/target"), "old");
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"source", "target"}));
}

// A copy that cannot start raises before anything is made, and says so.
TEST(CopyFileWhole, ThatCannotStartSaysSoAndMakesNothing) {
  const std::string dir = MakeTempDir();
  WriteText(dir + "/source", "data");
  bool opened = true;
  EXPECT_THROW(CopyFileWhole(dir + "/missing", dir + "/a", true, &opened), EInOutError);
  EXPECT_FALSE(opened);
  EXPECT_THROW(CopyFileWhole(dir, dir + "/b", true, &opened), EInOutError);  // a folder is no file
  EXPECT_FALSE(opened);
  EXPECT_THROW(CopyFileWhole(dir + "/source", dir + "/none/c", true, &opened), EInOutError);
  EXPECT_FALSE(opened);
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"source"}));
}

// A new copy takes its source's permissions; one that replaces a file keeps that file's.
TEST(CopyFileWhole, PermissionsOfTheSourceOrOfTheFileReplaced) {
  const std::string dir = MakeTempDir();
  WriteText(dir + "/tool", "#!/bin/sh\n");
  chmod((dir + "/tool").c_str(), 0750);
  WriteText(dir + "/kept", "old");
  chmod((dir + "/kept").c_str(), 0600);
  CopyFileWhole(dir + "/tool", dir + "/new", false);
  CopyFileWhole(dir + "/tool", dir + "/kept", true);
  struct stat st;
  ASSERT_EQ(stat((dir + "/new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  ASSERT_EQ(stat((dir + "/kept").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadText(dir + "/kept"), "#!/bin/sh\n");
}

// A tree copied into a folder that holds older files: each file whole or not at all. A full disk
// strikes at the big file, which stays as it was; the small ones are copied; links stay links.
TEST(CopyTreeWhole, FullDiskAtOneFileKeepsItAndCopiesTheRest) {
  const std::string dir = MakeTempDir();
  const std::string src = dir + "/src", dst = dir + "/dst";
  ASSERT_TRUE(ForceDirectories(src + "/sub"));
  ASSERT_TRUE(ForceDirectories(dst));
  WriteText(src + "/a.txt", "new a");
  WriteText(src + "/big.bin", BigText());
  WriteText(src + "/sub/b.txt", "new b");
  ASSERT_EQ(symlink("a.txt", (src + "/link").c_str()), 0);
  WriteText(dst + "/big.bin", "old big");
  WriteText(dst + "/link", "old file where the link goes");
  {
    TFileSizeLimit full(std::size_t{1} << 20);
    EXPECT_FALSE(CopyTreeWhole(src, dst, 0, true));
  }
  EXPECT_EQ(ReadText(dst + "/big.bin"), "old big");
  EXPECT_EQ(ReadText(dst + "/a.txt"), "new a");
  EXPECT_EQ(ReadText(dst + "/sub/b.txt"), "new b");
  EXPECT_TRUE(std::filesystem::is_symlink(dst + "/link"));
  EXPECT_EQ(Entries(dst), (std::vector<std::string>{"a.txt", "big.bin", "link", "sub"}));
  EXPECT_TRUE(CopyTreeWhole(src, dst, 0, true));
  EXPECT_EQ(ReadText(dst + "/big.bin"), BigText());
}

// A read-only folder of the tree is copied with its files and then made read-only, so that the copy
// holds for anyone, not only for root, whose override lets it write into any folder: the thread
// copies without that override.
TEST(CopyTreeWhole, AReadOnlyFolderIsFilledBeforeItTakesItsMode) {
  const std::string dir = MakeTempDir();
  const std::string src = dir + "/src", dst = dir + "/dst";
  ASSERT_TRUE(ForceDirectories(src + "/shut/deeper"));
  ASSERT_TRUE(ForceDirectories(dst));
  WriteText(src + "/shut/a.txt", "a");
  WriteText(src + "/shut/deeper/b.txt", "b");
  chmod((src + "/shut/deeper").c_str(), 0555);
  chmod((src + "/shut").c_str(), 0555);
  bool copied = false;
  {
    TWithoutRootOverride modes;
    ASSERT_TRUE(TWithoutRootOverride::ModesHold()) << "root's override of file modes could not be lowered";
    copied = CopyTreeWhole(src, dst, 0, true);
  }
  EXPECT_TRUE(copied);
  EXPECT_EQ(ReadText(dst + "/shut/a.txt"), "a");
  EXPECT_EQ(ReadText(dst + "/shut/deeper/b.txt"), "b");
  struct stat st;
  ASSERT_EQ(stat((dst + "/shut").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0555u);
  ASSERT_EQ(stat((dst + "/shut/deeper").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0555u);
}

}  // namespace

// A file made under the first free name: names taken, names turned down and a folder that is missing.
TEST(CreateFreeFile, TakesTheFirstNameNoFileHas) {
  struct TCase {
    const char* Name;
    std::vector<int> Taken;    // candidates already there
    std::vector<int> Refused;  // candidates turned down once made
    int Number;                // the number taken, 0 for none
  };
  const TCase cases[] = {
      {"NoneTaken", {}, {}, 1},
      {"FirstTaken", {1}, {}, 2},
      {"GapAfterTwo", {1, 2, 4}, {}, 3},
      {"FirstTurnedDown", {}, {1}, 2},
      {"TakenThenTurnedDown", {1}, {2, 3}, 4},
  };
  for (const TCase& c : cases) {
    const std::string dir = MakeTempDir();
    const auto nameOf = [&](int n) { return dir + "/b_" + std::to_string(n); };
    for (int n : c.Taken) WriteText(nameOf(n), "mine");
    int number = 0;
    const int fd = CreateFreeFile(nameOf, 0600, number, [&](int n) {
      return std::find(c.Refused.begin(), c.Refused.end(), n) == c.Refused.end();
    });
    ASSERT_GE(fd, 0) << c.Name;
    close(fd);
    EXPECT_EQ(number, c.Number) << c.Name;
    struct stat st;
    ASSERT_EQ(stat(nameOf(number).c_str(), &st), 0) << c.Name;
    EXPECT_EQ(st.st_size, 0) << c.Name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.Name;
    for (int n : c.Taken) EXPECT_EQ(ReadText(nameOf(n)), "mine") << c.Name;
    for (int n : c.Refused) EXPECT_FALSE(FileExists(nameOf(n))) << c.Name << " " << n;
  }
  int number = 0;
  errno = 0;
  EXPECT_EQ(CreateFreeFile([](int n) { return "/no/such/folder/f" + std::to_string(n); }, 0600, number), -1);
  EXPECT_EQ(errno, ENOENT);
}
