#include "utility/DevtoolProjectManage.h"

#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "math2d/M2dGVariable.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"

namespace {

std::vector<std::string> Lines(const TStringList* aList) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < aList->Count(); ++i) lines.push_back((*aList)[i]);
  return lines;
}

// Restarts the registry so a test sees it as the program does right after its module's start-up.
void RestartRegistry() {
  DevtoolProjectManager->Free();
  ASSERT_EQ(DevtoolProjectManager, nullptr);
  DevtoolProjectManageStartup();
}

TEST(DevtoolProjectManager, ListStartsWithItsOwnModuleOnly) {
  RestartRegistry();
  const std::vector<std::string> expected = {"DevtoolProjectManage"};
  EXPECT_EQ(Lines(DevtoolProjectManager->UnitsList()), expected);
  EXPECT_EQ(DevtoolProjectManager->UnitFileName(), "DevtoolProjectManage");
}

TEST(DevtoolProjectManager, ServicesStartedBeforeItAreNotListed) {
  const auto lines = Lines(DevtoolProjectManager->UnitsList());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "DevtoolProjectManage");
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "StringManage"), lines.end());
}

TEST(DevtoolProjectManager, NamesCompareWithoutAsciiCase) {
  RestartRegistry();
  DevtoolProjectManager->AddUnitFileName("RastManage");
  DevtoolProjectManager->AddUnitFileName("RASTMANAGE");
  DevtoolProjectManager->AddUnitFileName("rastmanage");
  DevtoolProjectManager->AddUnitFileName("Caf\xc3\xa9");
  DevtoolProjectManager->AddUnitFileName("CAF\xc3\x89");  // differs only in an accented letter
  DevtoolProjectManager->AddUnitFileName("");
  DevtoolProjectManager->AddUnitFileName("");
  const std::vector<std::string> expected = {"DevtoolProjectManage", "RastManage", "Caf\xc3\xa9",
                                             "CAF\xc3\x89", ""};
  EXPECT_EQ(Lines(DevtoolProjectManager->UnitsList()), expected);
}

TEST(DevtoolProjectManager, RegistrationWithoutRegistryIsIgnored) {
  DevtoolProjectManager->Free();
  EXPECT_NO_THROW(RegisterUnitFileName("OrphanManage"));
  DevtoolProjectManageStartup();
  EXPECT_EQ(DevtoolProjectManager->UnitsList()->IndexOf("OrphanManage"), -1);
}

TEST(DevtoolProjectManager, StartScriptSearchTriesThreeFolders) {
  // No start script lies in the program's folder or the two above it; the depth is never reset, so
  // the search that ran at start-up is the one to look at.
  const std::string exeDir = ExcludeTrailingPathDelimiter(ExtractFilePath(ApplicationFullFileName));
  const std::string twoUp =
      ExcludeTrailingPathDelimiter(ExtractFilePath(ExcludeTrailingPathDelimiter(ExtractFilePath(exeDir))));
  EXPECT_EQ(StartScriptSearchDepth(), 0);
  EXPECT_EQ(StartScriptCandidate(), twoUp + "/PriRun.bat");
}

TEST(DevtoolProjectManager, ApplicationNameAndPathComeFromTheProgram) {
  EXPECT_EQ(DevtoolProjectManager->ApplicationName(), "ReliefViewer");
  EXPECT_EQ(DevtoolProjectManager->ApplicationPath(), TestSandbox().BinDir());
  EXPECT_FALSE(DevtoolProjectManager->CurrentUser().empty());
  EXPECT_TRUE(DevtoolProjectManager->ProjectName().empty());
}

TEST(DevtoolProjectManager, LeavesNoSettingsFileBehind) {
  RestartRegistry();
  DevtoolProjectManager->Free();
  DevtoolProjectManageStartup();
  EXPECT_FALSE(FileExists(TestSandbox().BinDir() + "ReliefViewer.ini"));
}

TEST(DevtoolProjectManager, ApplicationInfoNeedsATitleWithAnExistingFolder) {
  const std::string dir = MakeTempDir("appinfo");
  SetApplicationTitle(dir + "/Viewer");
  RestartRegistry();
  SetApplicationTitle("Viewer");  // no folder part: nothing is written
  RestartRegistry();
  SetApplicationTitle(dir + "/missing/Viewer");
  RestartRegistry();
  EXPECT_FALSE(FileExists(dir + "/missing/Viewer.ini"));
  ASSERT_TRUE(FileExists(dir + "/Viewer.ini"));
  TIniFile ini(dir + "/Viewer.ini");
  EXPECT_EQ(ini.ReadString("Application Info", "FApplicationName", ""), "ReliefViewer");
  EXPECT_EQ(ini.ReadString("Application Info", "FApplicationPath", ""), TestSandbox().BinDir());
}

TEST(CreateDirEx, CreatesMissingParents) {
  const std::string dir = MakeTempDir("mkdir") + "/a/b/c/";
  CreateDirEx(dir);
  EXPECT_TRUE(DirectoryExists(dir));
}

TEST(CreateDirEx, UnwritableRootEndsQuietly) {
  EXPECT_NO_THROW(CreateDirEx("/proc/no-such-folder/a/b"));
  EXPECT_FALSE(DirectoryExists("/proc/no-such-folder"));
}

TEST(DevtoolProjectManager, UserAppRootIsThePerUserProgramFolder) {
  const std::string root = DevtoolProjectManager->UserAppRoot();
  EXPECT_EQ(root, TestSandbox().Root() + "/home/.config/ReliefViewer/");
  EXPECT_TRUE(DirectoryExists(root));
}

}  // namespace
