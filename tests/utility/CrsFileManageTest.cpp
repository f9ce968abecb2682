#include "utility/CrsFileManage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "common/TestEnv.h"
#include "platform/Errors.h"
#include "platform/Launcher.h"
#include "platform/ProcessInfo.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "utility/WinFileManage.h"

namespace {

TEST(CrsFileManage, ExistenceTellsFilesFromFolders) {
  const std::string dir = MakeTempDir();
  const std::string file = dir + "/a.txt";
  std::ofstream(file) << std::string(3 * 1048576 / 2, 'x');
  EXPECT_TRUE(CrsFileManager->CrsFileExists(file));
  EXPECT_FALSE(CrsFileManager->CrsFileExists(dir));
  EXPECT_FALSE(CrsFileManager->CrsFileExists(dir + "/none"));
  EXPECT_FALSE(CrsFileManager->CrsFileExists(""));
  EXPECT_TRUE(CrsFileManager->CrsDirectoryExists(dir));
  EXPECT_TRUE(CrsFileManager->CrsDirectoryExists(dir + "/"));
  EXPECT_FALSE(CrsFileManager->CrsDirectoryExists(file));
  EXPECT_FALSE(CrsFileManager->CrsDirectoryExists(""));
}

TEST(CrsFileManage, SizesInBytesAndMegabytes) {
  const std::string file = MakeTempDir() + "/a.bin";
  // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
  // file before its size is read. The size is 1572864 bytes, or 1.5 times 1048576.
  std::ofstream(file) << std::string(3 * 1048576 / 2, 'x');
  EXPECT_EQ(CrsFileManager->FileSizeByte(file), 3u * 1048576 / 2);
  EXPECT_DOUBLE_EQ(CrsFileManager->FileSizeMegaByte(file), 1.5);
  // A missing file has size 0 in both units, so the size alone cannot tell it from an empty one.
  EXPECT_EQ(CrsFileManager->FileSizeMegaByte(file + ".none"), 0.0);
  EXPECT_EQ(CrsFileManager->FileSizeByte(file + ".none"), 0u);
}

// ---- Paths

struct PathCase {
  const char* Name;
  const char* Full;
  const char* FileName;
  const char* FilePath;
};

class CrsPathTest : public testing::TestWithParam<PathCase> {};

// The slash goes with the path, so path and file name put together give the full name back.
TEST_P(CrsPathTest, SplitsAtTheLastSlashOnly) {
  EXPECT_EQ(CrsFileManager->CrsExtractFileName(GetParam().Full), GetParam().FileName);
  EXPECT_EQ(CrsFileManager->CrsExtractFilePath(GetParam().Full), GetParam().FilePath);
}

// A colon does not split a name, so "C:b.txt" stays whole. A name without a slash has an empty
// path, and one that ends in a slash has an empty file name.
INSTANTIATE_TEST_SUITE_P(Paths, CrsPathTest,
                         testing::Values(PathCase{"Full", "/home/u/a.txt", "a.txt", "/home/u/"},
                                         PathCase{"ColonIsAName", "/data/C:b.txt", "C:b.txt", "/data/"},
                                         PathCase{"BareName", "name.obj", "name.obj", ""},
                                         PathCase{"Folder", "/home/u/", "", "/home/u/"}, PathCase{"Root", "/", "", "/"},
                                         PathCase{"Empty", "", "", ""}),
                         [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.Name); });

// ---- Listings over one tree:
//   root/a.txt root/b.JPG root/.hid/h.jpg root/C/c1.jpg root/C/D/d1.jpg root/skip/s.jpg
//   root/skipper/k.jpeg root/skipper/SKIP/x.jpg
class CrsListingTest : public testing::Test {
 protected:
  void SetUp() override {
    Root = MakeTempDir("tree");
    // The folders come first because a stream does not create the folder its file lies in. Missing
    // parents are made as well, so "/C/D" also gives "/C".
    for (const char* d : {"/.hid", "/C/D", "/skip", "/skipper/SKIP"}) std::filesystem::create_directories(Root + d);
    for (const char* f : {"/a.txt", "/b.JPG", "/.hid/h.jpg", "/C/c1.jpg", "/C/D/d1.jpg", "/skip/s.jpg",
                          "/skipper/k.jpeg", "/skipper/SKIP/x.jpg"})
      std::ofstream(Root + f) << "x";
  }
  // The list with the root folder cut off each line.
  std::vector<std::string> Relative(const TStringList& aList) const {
    // A line that does not start with the root is kept whole behind a "!", so a stray path shows
    // up in the failed comparison instead of being cut at the wrong place.
    std::vector<std::string> lines;
    for (int32_t i = 0; i < aList.Count(); ++i)
      lines.push_back(aList[i].rfind(Root, 0) == 0 ? aList[i].substr(Root.size()) : "!" + aList[i]);
    return lines;
  }
  std::string Root;
};

using Lines = std::vector<std::string>;

TEST_F(CrsListingTest, DepthDecidesHowManyFolderLevelsAreListed) {
  TStringList files;
  // Depth 0 lists the files of the folder itself, and each further level adds one layer of
  // folders. The third argument clears the list first, so the three calls here do not add up.
  ASSERT_TRUE(CrsFileManager->GetFilesInDirectory(Root, &files, true, 0));
  EXPECT_EQ(Relative(files), (Lines{"/a.txt", "/b.JPG"}));
  ASSERT_TRUE(CrsFileManager->GetFilesInDirectory(Root + "/", &files, true, 1));
  // The order ignores case, with "/b.JPG" before "/C/c1.jpg", and files of the root stand among
  // those of its folders. The trailing slash in the call leaves no double slash in the lines.
  EXPECT_EQ(Relative(files), (Lines{"/.hid/h.jpg", "/a.txt", "/b.JPG", "/C/c1.jpg", "/skip/s.jpg", "/skipper/k.jpeg"}));
  ASSERT_TRUE(CrsFileManager->GetFilesInDirectory(Root, &files, true, 2));
  EXPECT_EQ(Relative(files), (Lines{"/.hid/h.jpg", "/a.txt", "/b.JPG", "/C/c1.jpg", "/C/D/d1.jpg", "/skip/s.jpg",
                                    "/skipper/k.jpeg", "/skipper/SKIP/x.jpg"}));
  // A negative depth counts as 0, which leaves a.txt and b.JPG. The cast picks the overload that
  // takes a list.
  EXPECT_EQ(CrsFileManager->GetFilesCountInDirectory(Root, static_cast<TStringList*>(nullptr), -3, nullptr), 2);
}

TEST_F(CrsListingTest, ExtensionsNeedTheirDotAndIgnoreCase) {
  TStringList files;
  // ".JPG" finds both spellings of the extension but not "/skipper/k.jpeg", so the extension is
  // compared whole and not as a prefix.
  EXPECT_TRUE(CrsFileManager->GetFilesInDirectory(Root, &files, std::vector<std::string>{".JPG"}, true, 1, nullptr));
  EXPECT_EQ(Relative(files), (Lines{"/.hid/h.jpg", "/b.JPG", "/C/c1.jpg", "/skip/s.jpg"}));
  // Without its dot the extension matches nothing. The call gives false, and the list is emptied
  // all the same.
  EXPECT_FALSE(CrsFileManager->GetFilesInDirectory(Root, &files, std::vector<std::string>{"jpg"}, true, 1, nullptr));
  EXPECT_EQ(files.Count(), 0);
  EXPECT_EQ(CrsFileManager->GetFilesCountInDirectory(Root, std::vector<std::string>{".jpeg", ".txt"}, 5, nullptr), 2);
}

TEST_F(CrsListingTest, ExcludedFolderNamesMatchWholeNamesInAnyCaseAtEveryLevel) {
  TStringList files;
  ASSERT_TRUE(CrsFileManager->GetFilesInDirectory(Root, &files, std::vector<std::string>{},
                                                  std::vector<std::string>{"Skip", ".HID"}, true, 3));
  // "Skip" removes "/skip" and also "/skipper/SKIP" one level down, yet leaves "/skipper" and its
  // own file. The empty extension list lets files of any extension through.
  EXPECT_EQ(Relative(files), (Lines{"/a.txt", "/b.JPG", "/C/c1.jpg", "/C/D/d1.jpg", "/skipper/k.jpeg"}));
}

TEST_F(CrsListingTest, LinksBackUpTheTreeAreNotWalkedAgain) {
  // One link in "/C" leads up to the root, the other in "/C/D" leads back to "/C".
  ASSERT_EQ(symlink(Root.c_str(), (Root + "/C/up").c_str()), 0);
  ASSERT_EQ(symlink((Root + "/C").c_str(), (Root + "/C/D/again").c_str()), 0);
  TStringList files;
  // Two loops 40 levels deep would be 2^40 walks; a folder already above is skipped instead.
  ASSERT_TRUE(CrsFileManager->GetFilesInDirectory(Root + "/C", &files, true, 40));
  // The walk starts in "/C", so the root reached through "up" is not yet above it and is listed
  // once. Inside it "C" is already above and is skipped, and so is "again"; no line starts with
  // "/C/up/C" or "/C/D/again".
  EXPECT_EQ(Relative(files), (Lines{"/C/c1.jpg", "/C/D/d1.jpg", "/C/up/.hid/h.jpg", "/C/up/a.txt", "/C/up/b.JPG",
                                    "/C/up/skip/s.jpg", "/C/up/skipper/k.jpeg", "/C/up/skipper/SKIP/x.jpg"}));
}

TEST_F(CrsListingTest, AppendsToAListThatIsNotCleared) {
  TStringList files;
  files.Add("earlier");
  // Nothing matches, yet the result is true because the earlier line is still in the list. With a
  // cleared list the same lack of matches gives false, as in the extension test.
  EXPECT_TRUE(CrsFileManager->GetFilesInDirectory(Root, &files, std::vector<std::string>{".none"}, false, 2, nullptr));
  EXPECT_EQ(files.Count(), 1);
  EXPECT_TRUE(CrsFileManager->GetFilesInDirectory(Root, &files, false, 0));
  EXPECT_EQ(files.Count(), 3);
  EXPECT_EQ(files[0], "earlier");
}

TEST_F(CrsListingTest, MissingFolderOrListLeavesTheListAlone) {
  TStringList files;
  files.Add("keep");
  // The list is to be cleared, yet "keep" survives: the folder has to be checked before the list
  // is touched.
  EXPECT_FALSE(CrsFileManager->GetFilesInDirectory(Root + "/none", &files, true, 2));
  EXPECT_FALSE(CrsFileManager->GetFilesInDirectory("", &files, true, 2));
  EXPECT_FALSE(CrsFileManager->GetFilesInDirectory(Root + "/a.txt", &files, true, 2));
  EXPECT_FALSE(CrsFileManager->GetFilesInDirectory(Root, nullptr, true, 2));
  EXPECT_EQ(files.CommaText(), "keep");
  EXPECT_FALSE(CrsFileManager->GetFoldersInDirectory(Root, nullptr));
}

TEST_F(CrsListingTest, FolderListsLeaveOutDotFolders) {
  TStringList folders;
  folders.Add("stale");
  ASSERT_TRUE(CrsFileManager->GetFoldersInDirectory(Root, &folders));
  // Only the direct subfolders are listed, so "/C/D" is absent, and ".hid" is left out. The stale
  // line shows that the list is replaced.
  EXPECT_EQ(Relative(folders), (Lines{"/C", "/skip", "/skipper"}));
  // A folder without subfolders gives false and an emptied list.
  EXPECT_FALSE(CrsFileManager->GetFoldersInDirectory(Root + "/C/D", &folders));
  EXPECT_EQ(folders.Count(), 0);
}

TEST_F(CrsListingTest, BareNamesOfOneFolderForTheBrowser) {
  TStringList dirs, files;
  dirs.Add("old");
  CrsFileManager->GetList_Dir_Files(Root + "/", &dirs, &files, true);
  // Unlike GetFoldersInDirectory, this listing keeps ".hid" and gives names without their path.
  EXPECT_EQ(dirs.CommaText(), ".hid,C,skip,skipper");
  EXPECT_EQ(files.CommaText(), "a.txt,b.JPG");
  CrsFileManager->GetList_Dir_Files(Root + "/C/", &dirs, &files, false);
  // With the last argument false the new names go behind the old ones, and the joined list is not
  // sorted again: "D" comes after "skipper".
  EXPECT_EQ(dirs.CommaText(), ".hid,C,skip,skipper,D");
  EXPECT_EQ(files.CommaText(), "a.txt,b.JPG,c1.jpg");
  // Without its trailing '/' the name is a pattern in the parent folder, as "skip*".
  CrsFileManager->GetList_Dir_Files(Root + "/skip", &dirs, &files, true);
  // The pattern "skip*" takes in "skipper" as well. No file in the root starts with "skip", so the
  // file list, cleared by the call, stays empty.
  EXPECT_EQ(dirs.CommaText(), "skip,skipper");
  EXPECT_EQ(files.Count(), 0);
  EXPECT_NO_THROW(CrsFileManager->GetList_Dir_Files(Root + "/", nullptr, &files, true));
}

// ---- Sizes

TEST(CrsFileManage, SparseFileOfFiveGibibytes) {
  const std::string file = MakeTempDir() + "/sparse.bin";
  std::ofstream(file) << "";
  // truncate extends the file without writing data, so the five gibibytes take almost no disk
  // space. The 64-bit type is needed because 5 shifted by 30 does not fit in 32 bits.
  ASSERT_EQ(truncate(file.c_str(), int64_t(5) << 30), 0);
  EXPECT_EQ(CrsFileManager->FileSizeMegaByte(file), 5120.0);
  // Five gibibytes are more than 32 bits can hold. Cut to that width the size would read as one
  // gibibyte, so the call raises instead.
  EXPECT_THROW(CrsFileManager->FileSizeByte(file), ERangeError);
}

// ---- Version, user and folders

TEST(CrsFileManage, VersionAndUserOfTheRunningProgram) {
  EXPECT_EQ(CrsFileManager->GetAppVersion_Major_Minor_Release_Build(), AppFileVersion);
  EXPECT_FALSE(CrsFileManager->CurrentUserName().empty());
  EXPECT_EQ(CrsFileManager->UnitFileName(), "CrsFileManage");
}

TEST(CrsFileManage, UserFoldersLieInTheConfigHomeAndUnzipRootIsCreated) {
  // XDG_CONFIG_HOME must be set before this test runs, since a string cannot be built from a null
  // pointer.
  const std::string config = std::getenv("XDG_CONFIG_HOME");
  EXPECT_EQ(CrsFileManager->UserDir(), config + "/");
  EXPECT_EQ(CrsFileManager->DefaultRoot(), config + "/Skelvarin/");
  const std::string unzip = CrsFileManager->DefaultUnZipRoot();
  EXPECT_EQ(unzip, config + "/Skelvarin/ReliefViewer/unzip/");
  // Asking for the unzip folder also creates it, together with the folders above it.
  EXPECT_TRUE(DirectoryExists(unzip));
}

// ---- Opening and dialogs, through a recording launcher and scripted UI services

class CrsShellTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each setter hands back the service it replaces, which is kept for TearDown.
    FOldLauncher = SetLauncher(&Recorder);
    FOldUi = SetUiServices(&Ui);
    // The space in the folder name would split an argument in two if a command were built as one
    // line of text.
    Dir = MakeTempDir("my files");
  }
  // The former services go back in before Recorder and Ui are destroyed with the fixture;
  // otherwise later code would reach dead objects.
  void TearDown() override {
    SetUiServices(FOldUi);
    SetLauncher(FOldLauncher);
  }
  // at() throws when there were fewer launches than expected, so the test fails instead of reading
  // past the records.
  std::vector<std::string> Args(std::size_t aIndex) const { return Recorder.Records().at(aIndex).Arguments; }

  TRecordingLauncher Recorder;
  TScriptedUiServices Ui;
  std::string Dir;

 private:
  TLauncher* FOldLauncher = nullptr;
  TUiServices* FOldUi = nullptr;
};

TEST_F(CrsShellTest, OpenFileStartsTheDefaultProgramWithTheNameAsOneArgument) {
  std::ofstream(Dir + "/model one.obj") << "x";
  EXPECT_TRUE(CrsFileManager->CrsOpenFile(Dir + "/model one.obj", false));
  ASSERT_EQ(Recorder.Records().size(), 1u);
  EXPECT_EQ(Recorder.Records()[0].Program, "xdg-open");
  EXPECT_EQ(Args(0), std::vector<std::string>{Dir + "/model one.obj"});
  EXPECT_FALSE(CrsFileManager->CrsOpenFile(Dir + "/missing.obj", false));
  // The count is still 1, so a missing file is noticed before any program is started.
  EXPECT_EQ(Recorder.Records().size(), 1u);
}

TEST_F(CrsShellTest, TextLikeFilesOpenInTheTextEditor) {
  std::ofstream(Dir + "/run.LOG") << "x";
  // This is what the recorder gives back as the output of a program. It ends in a newline, as a
  // real program's would, and the newline must be gone when the name is passed to gtk-launch
  // below.
  Recorder.Output = "org.example.Editor.desktop\n";
  EXPECT_TRUE(CrsFileManager->CrsOpenFile(Dir + "/run.LOG", false));
  ASSERT_EQ(Recorder.Records().size(), 2u);
  EXPECT_EQ(Recorder.Records()[0].Program, "xdg-mime");
  // The first launch only asks which program handles plain text; the second opens the file with
  // it. The upper-case ".LOG" is recognised although the flag passed is false.
  EXPECT_EQ(Args(0), (std::vector<std::string>{"query", "default", "text/plain"}));
  EXPECT_EQ(Recorder.Records()[1].Program, "gtk-launch");
  EXPECT_EQ(Args(1), (std::vector<std::string>{"org.example.Editor.desktop", Dir + "/run.LOG"}));
}

TEST_F(CrsShellTest, TextFileFallsBackToTheDefaultProgramWithoutAnEditor) {
  std::ofstream(Dir + "/notes.cfg") << "x";
  Recorder.Output = "";  // no text/plain handler registered
  EXPECT_TRUE(CrsFileManager->CrsOpenFile(Dir + "/notes.cfg", true));
  ASSERT_EQ(Recorder.Records().size(), 2u);
  // An empty answer to the query leads to xdg-open, so the file still opens where no text editor
  // is registered.
  EXPECT_EQ(Recorder.Records()[1].Program, "xdg-open");
  EXPECT_EQ(Args(1), std::vector<std::string>{Dir + "/notes.cfg"});
  Recorder.Clear();
  Recorder.Started = false;  // nothing can be started at all
  EXPECT_FALSE(CrsFileManager->CrsOpenFile(Dir + "/notes.cfg", true));
}

TEST_F(CrsShellTest, WebAddressesAndFoldersOpenWithTheirDefaultPrograms) {
  CrsFileManager->CrsOpenUrL("https://example.org/a?b=c&d=e");
  CrsFileManager->CrsShowFileExplorer(Dir);
  ASSERT_EQ(Recorder.Records().size(), 2u);
  EXPECT_EQ(Recorder.Records()[0].Program, "xdg-open");
  // The address arrives as one unchanged argument, although a shell would act on the "&" and the
  // "?".
  EXPECT_EQ(Args(0), std::vector<std::string>{"https://example.org/a?b=c&d=e"});
  EXPECT_EQ(Args(1), std::vector<std::string>{Dir});
}

TEST_F(CrsShellTest, CancelledFolderDialogReportsFalseAndChangesNothing) {
  std::string sel = Dir;
  // No answer has been queued, which the scripted dialog treats as Cancel. The empty title is
  // replaced by "Select Directory".
  EXPECT_FALSE(CrsFileManager->CrsSelectDirectory(sel, "", nullptr));
  EXPECT_EQ(sel, Dir);
  ASSERT_EQ(Ui.Calls().size(), 1u);
  EXPECT_EQ(Ui.Calls()[0].Texts, (std::vector<std::string>{"Select Directory", Dir}));
}

TEST_F(CrsShellTest, ConfirmedFolderComesBackWithItsDelimiter) {
  std::filesystem::create_directories(Dir + "/sub");
  std::string sel = Dir + "/missing";
  // The queued text is the folder that the next dialog returns as chosen.
  Ui.PushText(Dir + "/sub");
  ASSERT_TRUE(CrsFileManager->CrsSelectDirectory(sel, "Pick", nullptr));
  EXPECT_EQ(sel, Dir + "/sub/");
  // A start folder that does not exist is replaced by the home folder.
  EXPECT_EQ(Ui.Calls()[0].Texts, (std::vector<std::string>{"Pick", IncludeTrailingPathDelimiter(std::getenv("HOME"))}));
}

TEST_F(CrsShellTest, MissingFolderIsMadeOnlyWhenThePersonAgrees) {
  std::string sel = Dir;
  Ui.PushText(Dir + "/made/here");
  Ui.PushAnswer(true);
  ASSERT_TRUE(CrsFileManager->CrsSelectDirectory(sel, "Pick", nullptr));
  EXPECT_EQ(sel, Dir + "/made/here/");
  // Both missing levels are made, not just the last one.
  EXPECT_TRUE(DirectoryExists(Dir + "/made/here"));
  ASSERT_EQ(Ui.Calls().size(), 2u);
  EXPECT_EQ(Ui.Calls()[1].Kind, TUiCallKind::AskYesNo);

  // "No" shows the dialog again, from the missing folder; Cancel there changes nothing.
  Ui.Reset();
  Ui.PushText(Dir + "/not/wanted");
  Ui.PushAnswer(false);
  EXPECT_FALSE(CrsFileManager->CrsSelectDirectory(sel, "Pick", nullptr));
  EXPECT_EQ(sel, Dir + "/made/here/");
  EXPECT_FALSE(DirectoryExists(Dir + "/not"));
  // The three calls are the dialog, the question and the dialog again. With no second text queued,
  // the last one is cancelled.
  ASSERT_EQ(Ui.Calls().size(), 3u);
  EXPECT_EQ(Ui.Calls()[2].Texts, (std::vector<std::string>{"Pick", Dir + "/not/wanted"}));

  // A folder that cannot be made is no success.
  Ui.Reset();
  // /proc belongs to the kernel and takes no new folders, even from root, so creating one fails
  // although the answer was yes.
  Ui.PushText("/proc/no-such/folder");
  Ui.PushAnswer(true);
  EXPECT_FALSE(CrsFileManager->CrsSelectDirectory1(sel, ""));
  EXPECT_EQ(sel, Dir + "/made/here/");
}

TEST_F(CrsShellTest, SecondFolderDialogStartsFromNoFolder) {
  std::string sel = "unchanged";
  EXPECT_FALSE(CrsFileManager->CrsSelectDirectory1(sel, ""));
  EXPECT_EQ(sel, "unchanged");
  Ui.PushText(Dir);
  EXPECT_TRUE(CrsFileManager->CrsSelectDirectory1(sel, ""));
  // This dialog returns the folder as chosen, without the trailing slash that CrsSelectDirectory
  // adds.
  EXPECT_EQ(sel, Dir);
  // The second text is the start folder. It is empty although sel held "unchanged", so the old
  // value is not passed on.
  EXPECT_EQ(Ui.Calls()[1].Texts, (std::vector<std::string>{"Select Directory", ""}));
}

TEST_F(CrsShellTest, FileDialogsTakeTitleFilterAndStartFolder) {
  std::string file = Dir + "/in.png";
  int32_t filter = 3;
  EXPECT_FALSE(CrsFileManager->CrsSelectFile(file, "", "", &filter, false, nullptr, true));
  EXPECT_EQ(file, Dir + "/in.png");
  ASSERT_EQ(Ui.Calls().size(), 1u);
  EXPECT_EQ(Ui.Calls()[0].Kind, TUiCallKind::OpenFileDialog);
  // The empty title and filter are replaced by defaults. The old file name is split into its
  // folder, used as the start, and the bare name, used as the suggestion.
  EXPECT_EQ(Ui.Calls()[0].Texts,
            (std::vector<std::string>{"Select Or Set File", "All File(*.*)|*.*", Dir + "/", "", "in.png"}));

  Ui.PushText(Dir + "/out.obj");
  EXPECT_TRUE(CrsFileManager->CrsSelectFile(file, "Save as", "OBJ|*.obj", nullptr, true, nullptr, false));
  EXPECT_EQ(file, Dir + "/out.obj");
  EXPECT_EQ(Ui.Calls()[1].Kind, TUiCallKind::SaveFileDialog);
  // The save dialog also starts in the folder of the old file, but gets the full name as its
  // suggestion where the open dialog gets the bare one.
  EXPECT_EQ(Ui.Calls()[1].Texts, (std::vector<std::string>{"Save as", "OBJ|*.obj", Dir + "/", "", Dir + "/in.png"}));
  // The cancelled dialog leaves the caller's filter index alone, and the second call passes none.
  EXPECT_EQ(filter, 3);
}

}  // namespace
