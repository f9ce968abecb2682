/*
 * Checks the registry that collects the unit names of global services as they are created, along
 * with the program facts it gathers and the settings file it may write when it is built. The
 * registry is itself a global service, so many tests release it with Free and build it again
 * through its start-up function to see a fresh state, and they leave a live one for the next test.
 * The application title, the clock and the maker-info switch are read during that construction and
 * have to be set beforehand. The last test restarts the whole module list and must stay last.
 */
#include "utility/DevtoolProjectManage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "math2d/M2dGVariable.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Modules.h"
#include "platform/SysUtils.h"

namespace {

// Copies the list in its own order, so that a comparison covers order as well as content and a
// failure prints the names.
std::vector<std::string> Lines(const TStringList* aList) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < aList->Count(); ++i) lines.push_back((*aList)[i]);
  return lines;
}

// Restarts the registry so a test sees it as the program does right after its module's start-up.
void RestartRegistry() {
  // The ASSERT holds only if this was the last holder, since Free clears the global pointer when
  // no holder is left. Inside a helper it ends just the helper, not the calling test.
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

// Two services of their own: one created before the registry starts, one after.
class TEarlyService;
// The pointer stands between the forward declaration and the class because its address is a
// template argument of the base class.
TEarlyService* EarlyService = nullptr;
class TEarlyService : public TService<TEarlyService, &EarlyService> {
  RV_SERVICE(TEarlyService, EarlyService)
 public:
  // This is the name the service enters in the registry's list.
  static constexpr const char* UnitName = "EarlyManage";

 private:
  // With a private constructor and destructor the service cannot be a plain local object; the
  // tests obtain it with Create and give it up with Free.
  TEarlyService() = default;
  ~TEarlyService() = default;
};

class TLateService;
TLateService* LateService = nullptr;
class TLateService : public TService<TLateService, &LateService> {
  RV_SERVICE(TLateService, LateService)
 public:
  static constexpr const char* UnitName = "LateManage";

 private:
  TLateService() = default;
  ~TLateService() = default;
};

// The order of the calls is the test: the early service is created while no registry exists, and
// the late one after it has started. The early one is not listed afterwards, though it still knows
// its own name.
TEST(DevtoolProjectManager, ListsOnlyServicesCreatedAfterIt) {
  DevtoolProjectManager->Free();
  TEarlyService::Create();
  DevtoolProjectManageStartup();
  TLateService::Create();
  TLateService::Create();  // a second holder adds no line
  const std::vector<std::string> expected = {"DevtoolProjectManage", "LateManage"};
  EXPECT_EQ(Lines(DevtoolProjectManager->UnitsList()), expected);
  EXPECT_EQ(EarlyService->UnitFileName(), "EarlyManage");
  // Two Free calls match the two Create calls above; with one, the service would outlive the test.
  LateService->Free();
  LateService->Free();
  EarlyService->Free();
}

// The first spelling is kept and later ones that differ in ASCII case are dropped. The bytes c3 a9
// and c3 89 are é and É in UTF-8; they are not folded, so both names stay. An empty name is
// accepted once.
TEST(DevtoolProjectManager, NamesCompareWithoutAsciiCase) {
  RestartRegistry();
  DevtoolProjectManager->AddUnitFileName("RastManage");
  DevtoolProjectManager->AddUnitFileName("RASTMANAGE");
  DevtoolProjectManager->AddUnitFileName("rastmanage");
  DevtoolProjectManager->AddUnitFileName("Caf\xc3\xa9");
  DevtoolProjectManager->AddUnitFileName("CAF\xc3\x89");  // differs only in an accented letter
  DevtoolProjectManager->AddUnitFileName("");
  DevtoolProjectManager->AddUnitFileName("");
  const std::vector<std::string> expected = {"DevtoolProjectManage", "RastManage", "Caf\xc3\xa9", "CAF\xc3\x89", ""};
  EXPECT_EQ(Lines(DevtoolProjectManager->UnitsList()), expected);
}

// Registering while the pointer is null neither throws nor saves the name for a registry that
// starts later.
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
  // The separator has to be stripped before each step up, because ExtractFilePath returns a path
  // that ends in one unchanged. From /a/b/c the steps give /a/b/, /a/b, /a/ and /a.
  const std::string twoUp =
      ExcludeTrailingPathDelimiter(ExtractFilePath(ExcludeTrailingPathDelimiter(ExtractFilePath(exeDir))));
  // Depth 0 means the attempts are used up, so the candidate left over is the last one tried.
  EXPECT_EQ(StartScriptSearchDepth(), 0);
  EXPECT_EQ(StartScriptCandidate(), twoUp + "/PriRun.bat");
}

TEST(DevtoolProjectManager, ApplicationNameAndPathComeFromTheProgram) {
  EXPECT_EQ(DevtoolProjectManager->ApplicationName(), "ReliefViewer");
  EXPECT_EQ(DevtoolProjectManager->ApplicationPath(), TestSandbox().BinDir());
  // The user differs between machines, so the name is only required to be present.
  EXPECT_FALSE(DevtoolProjectManager->CurrentUser().empty());
  EXPECT_TRUE(DevtoolProjectManager->ProjectName().empty());
}

// The flag belongs to the registry object and is not carried over to the next one.
TEST(DevtoolProjectManager, DebugMemoryManagerFlagIsStoredAndClearAfterConstruction) {
  DevtoolProjectManager->SetEnableDebugMemoryManager(true);
  EXPECT_TRUE(DevtoolProjectManager->EnableDebugMemoryManager());
  RestartRegistry();
  EXPECT_FALSE(DevtoolProjectManager->EnableDebugMemoryManager());
}

TEST(DevtoolProjectManager, LeavesNoSettingsFileBehind) {
  RestartRegistry();
  DevtoolProjectManager->Free();
  DevtoolProjectManageStartup();
  EXPECT_FALSE(FileExists(TestSandbox().BinDir() + "ReliefViewer.ini"));
}

// The title is read when the registry is built, hence a restart after each change. The first title
// writes Viewer.ini, the second has no folder part, and the third names a folder that is not
// created for it.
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

TEST(DevtoolProjectManager, ApplicationInfoNamesTheMakerUnlessAskedToEraseIt) {
  const std::string dir = MakeTempDir("makerinfo");
  const std::string savedTitle = ApplicationTitle();
  TFakeClock clock;
  // The clock is fixed before the restart so that the Date entry can be compared as exact text.
  clock.SetNow(EncodeDateTime(2026, 3, 4, 5, 6, 7, 0));
  TClock* previousClock = SetClock(&clock);
  SetApplicationTitle(dir + "/Viewer");
  RestartRegistry();
  {
    TIniFile ini(dir + "/Viewer.ini");
    EXPECT_EQ(ini.ReadString(MakerInfoSection, "Author", ""), "Skelvarin Tech");
    EXPECT_EQ(ini.ReadString(MakerInfoSection, "Email", ""), "support@skelvarin.example");
    EXPECT_EQ(ini.ReadString(MakerInfoSection, "Web", ""), "https://www.skelvarin.example/");
    EXPECT_EQ(ini.ReadString(MakerInfoSection, "FaceBook", ""), "https://www.skelvarin.example/fb");
    EXPECT_EQ(ini.ReadString(MakerInfoSection, "Date", ""), "2026-03-04 05:06:07");
    ini.WriteString("Project Info", "Old", "1");
    ini.WriteString("Mine", "Key", "kept");
    // The two planted sections must be on disk before the next restart, which works on the file
    // and not on this object.
    ini.UpdateFile();
  }
  // The switch is read during construction, so it is set just around the restart. Erasing removes
  // the maker section and Project Info, while a section the registry does not know is kept.
  SetDevtoolEraseMakerInfo(true);
  RestartRegistry();
  SetDevtoolEraseMakerInfo(false);
  SetApplicationTitle(savedTitle);
  SetClock(previousClock);
  TIniFile ini(dir + "/Viewer.ini");
  EXPECT_FALSE(ini.SectionExists(MakerInfoSection));
  EXPECT_FALSE(ini.SectionExists("Project Info"));
  EXPECT_EQ(ini.ReadString("Application Info", "FApplicationName", ""), "ReliefViewer");
  EXPECT_EQ(ini.ReadString("Mine", "Key", ""), "kept");
}

TEST(DevtoolProjectManager, ToolRootAndItsSearchPathsAreNeverFound) {
  EXPECT_FALSE(DevtoolProjectManager->GetDevtoolRoot());
  EXPECT_EQ(DevtoolProjectManager->DevtoolRoot(), "");
  DevtoolProjectManager->ReadDevtoolSearchPaths();
  EXPECT_EQ(DevtoolProjectManager->DevtoolSearchPaths()->Count(), 0);
  EXPECT_STREQ(DevtoolRootMacro, "$(Devtool)");
}

TEST(CreateDirEx, CreatesMissingParents) {
  const std::string dir = MakeTempDir("mkdir") + "/a/b/c/";
  CreateDirEx(dir);
  EXPECT_TRUE(DirectoryExists(dir));
}

// Not even root can create a folder there, so the failure does not depend on who runs the tests.
TEST(CreateDirEx, UnwritableRootEndsQuietly) {
  EXPECT_NO_THROW(CreateDirEx("/proc/no-such-folder/a/b"));
  EXPECT_FALSE(DirectoryExists("/proc/no-such-folder"));
}

TEST(DevtoolProjectManager, UserAppRootIsThePerUserProgramFolder) {
  const std::string root = DevtoolProjectManager->UserAppRoot();
  EXPECT_EQ(root, TestSandbox().Root() + "/home/.config/ReliefViewer/");
  EXPECT_TRUE(DirectoryExists(root));
}

TEST(DevtoolProjectManager, ProgramStartUpListsItselfThenTheServicesAfterIt) {
  // The whole start-up list again, as the program runs it (last in this file: the shutdown empties the
  // start-script search strings, and the search never runs twice).
  ShutdownModules();
  StartupModules();
  const auto lines = Lines(DevtoolProjectManager->UnitsList());
  const auto& order = ModuleOrder();
  const auto registry = std::find(order.begin(), order.end(), "DevtoolProjectManage");
  ASSERT_NE(registry, order.end());
  // Guards the three reads by index that follow.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "DevtoolProjectManage");
  EXPECT_EQ(lines[1], "CrsFileBrowse");
  EXPECT_EQ(lines[2], "CrsFileManage");
  // Nothing started before the registry is listed; the rest follow in start-up order.
  for (auto it = order.begin(); it != registry; ++it)
    EXPECT_EQ(std::find(lines.begin(), lines.end(), *it), lines.end()) << *it;
  auto next = registry + 1;
  // Starts at 1 because the first line is the registry itself. The search resumes from the
  // previous match, so names may be skipped but not go backwards: with the order R, B, C, D the
  // list R, B, D passes, and R, D, B fails at B.
  for (size_t i = 1; i < lines.size(); ++i) {
    next = std::find(next, order.end(), lines[i]);
    ASSERT_NE(next, order.end()) << lines[i] << " is out of start-up order";
  }
}

}  // namespace
