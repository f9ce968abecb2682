// The development-project maintenance with the debugger flag injected: which project file is found,
// the compiler-options and project-options rewrites, and that nothing is touched without a debugger.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/TestEnv.h"
#include "utility/TestFiles.h"
#include "math2d/M2dGVariable.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/ProcessInfo.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "utility/DevtoolProjectManage.h"
#include "utility/WinFileManage.h"

namespace fs = std::filesystem;

namespace {

// A program in <root>/bin/prog with its project one folder up; the debugger flag as the test says.
class DevtoolProjectMaintain : public testing::Test {
 protected:
  void SetUp() override {
    FSavedProgram = ApplicationFullFileName;
    FSavedExecutable = ExecutableFileName();
    FRoot = MakeTempDir("devtool") + "/";
    fs::create_directories(FRoot + "bin");
    ApplicationFullFileName = FRoot + "bin/prog";
    SetExecutableFileName(ApplicationFullFileName);
    std::ofstream(FRoot + "bin/prog.dpr") << "program prog;\n";
    std::ofstream(FRoot + "prog.dpr") << "program prog;\n";
    std::ofstream(FRoot + "prog.dof") << "[Directories]\nOutputDir=gone\nSearchPath=lib1;\n";
    SetDevtoolDebuggerAttached(1);
  }
  void TearDown() override {
    SetDevtoolDebuggerAttached(-1);
    ApplicationFullFileName = FSavedProgram;
    SetExecutableFileName(FSavedExecutable);
    DevtoolProjectManager->FindProjectFile();  // clears the project name again
  }
  TStringList Paths() {
    TStringList paths;
    paths.Add("lib1");
    paths.Add("lib2");
    return paths;
  }
  std::string FRoot, FSavedProgram, FSavedExecutable;
};

TEST_F(DevtoolProjectMaintain, TheProjectOneFolderUpWins) {
  EXPECT_TRUE(DevtoolProjectManager->FindProjectFile());
  EXPECT_EQ(DevtoolProjectManager->ProjectName(), FRoot + "prog.dpr");
  fs::remove(FRoot + "prog.dpr");
  EXPECT_TRUE(DevtoolProjectManager->FindProjectFile());
  EXPECT_EQ(DevtoolProjectManager->ProjectName(), FRoot + "bin/prog.dpr");
}

TEST_F(DevtoolProjectMaintain, NothingWithoutADebugger) {
  std::ofstream(FRoot + "prog.cfg") << "-E\"\"\n";
  SetDevtoolDebuggerAttached(0);
  const std::string cwd = fs::current_path();
  DevtoolProjectManager->MaintainDevelopmentProject();
  EXPECT_EQ(DevtoolProjectManager->ProjectName(), "");
  EXPECT_EQ(ReadTestFile(FRoot + "prog.cfg"), "-E\"\"\n");
  EXPECT_FALSE(fs::exists(FRoot + "Releaseprog"));
  EXPECT_EQ(fs::current_path(), cwd);
}

struct TConfigCase {
  const char* Name;
  const char* Before;
  const char* After;
};

class DevtoolConfigRewrite : public DevtoolProjectMaintain, public testing::WithParamInterface<TConfigCase> {};

TEST_P(DevtoolConfigRewrite, MatchesTheGoldenText) {
  std::ofstream(FRoot + "prog.cfg") << GetParam().Before;
  fs::create_directories(FRoot + "kept");
  ASSERT_TRUE(DevtoolProjectManager->FindProjectFile());
  TStringList paths = Paths();
  DevtoolProjectManager->UpdateProjectConfigFile("Rel/", "Units/", 7, &paths);
  EXPECT_EQ(ReadTestFile(FRoot + "prog.cfg"), GetParam().After);
  EXPECT_TRUE(DirectoryExists(FRoot + "lib2"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DevtoolConfigRewrite,
    testing::Values(TConfigCase{"MissingFoldersReplaced", "-$A+\n-E\"\"\n-n\"missing\"\n-U\"lib1;\"\n",
                                "-$A+\n-E\"Rel/\"\n-N\"Units/\"\n-U\"lib2;lib1;\"\n"},
                    TConfigCase{"ExistingFolderKept", "-E\"kept\"\n-N\"kept\"\n-I\"lib1;lib2;\"\n",
                                "-E\"kept\"\n-N\"kept\"\n-I\"lib1;lib2;\"\n"},
                    TConfigCase{"MissingLinesAppended", "-$A+\n",
                                "-$A+\n-E\"Rel/\"\n-N\"Units/\"\n-U\"lib1;lib2;\"\n-O\"lib1;lib2;\"\n"
                                "-I\"lib1;lib2;\"\n-R\"lib1;lib2;\"\n"}),
    [](const testing::TestParamInfo<TConfigCase>& i) { return std::string(i.param.Name); });

TEST_F(DevtoolProjectMaintain, OptionsFileAndConfigReading) {
  ASSERT_TRUE(DevtoolProjectManager->FindProjectFile());
  TStringList paths = Paths();
  DevtoolProjectManager->UpdateProjectOptionsFile("Rel/", "Units/", &paths);
  TIniFile ini(FRoot + "prog.dof");
  EXPECT_EQ(ini.ReadString("Directories", "OutputDir", ""), "Rel/");
  EXPECT_EQ(ini.ReadString("Directories", "UnitOutputDir", ""), "Units/");
  EXPECT_EQ(ini.ReadString("Directories", "SearchPath", ""), "lib1;lib2;");

  std::ofstream(FRoot + "prog.cfg") << "-E\"out\"\n-U\"a; /abs/b\"\n";
  const std::string cwd = fs::current_path();
  DevtoolProjectManager->ReadProjectConfig(FRoot + "prog.dpr");
  EXPECT_EQ(DevtoolProjectManager->ProjectExePath(), FRoot + "out/");
  EXPECT_EQ(DevtoolProjectManager->ProjectUnitPath(), FRoot);
  EXPECT_TRUE(DirectoryExists(FRoot + "out"));
  ASSERT_EQ(DevtoolProjectManager->ProjectSearchPaths()->Count(), 2);
  EXPECT_EQ((*DevtoolProjectManager->ProjectSearchPaths())[0], FRoot + "a");
  EXPECT_EQ((*DevtoolProjectManager->ProjectSearchPaths())[1], "/abs/b");
  EXPECT_EQ(fs::current_path(), cwd);
}

TEST_F(DevtoolProjectMaintain, SettingsMailGoesToTheMailClient) {
  TRecordingLauncher launcher;
  TLauncher* previous = SetLauncher(&launcher);
  DevtoolProjectManager->SendEmail_IniFile();
  SetLauncher(previous);
  ASSERT_EQ(launcher.Records().size(), 1u);
  const auto& args = launcher.Records()[0].Arguments;
  EXPECT_EQ(launcher.Records()[0].Program, "xdg-email");
  EXPECT_NE(std::find(args.begin(), args.end(), FRoot + "bin/prog.ini"), args.end());
  EXPECT_NE(std::find(args.begin(), args.end(), DevtoolProjectManager->ApplicationName() + " - Debug Settings"),
            args.end());
}

TEST_F(DevtoolProjectMaintain, SettingsMailAttachesThePerUserFileWhenTheProgramsFolderIsReadOnly) {
  // The program's folder cannot be written, so its settings live in the per-user folder.
  SetExecutableFileName("/proc/no-such-folder/prog");
  WinFileManager->CheckApplicationRootWritable();
  const std::string expected = WinFileManager->UserAppRoot() + "prog.ini";
  TRecordingLauncher launcher;
  TLauncher* previous = SetLauncher(&launcher);
  DevtoolProjectManager->SendEmail_IniFile();
  SetLauncher(previous);
  SetExecutableFileName(ApplicationFullFileName);
  WinFileManager->CheckApplicationRootWritable();
  ASSERT_EQ(launcher.Records().size(), 1u);
  const auto& args = launcher.Records()[0].Arguments;
  EXPECT_NE(std::find(args.begin(), args.end(), expected), args.end());
  EXPECT_EQ(std::find(args.begin(), args.end(), "/proc/no-such-folder/prog.ini"), args.end());
}

}  // namespace
