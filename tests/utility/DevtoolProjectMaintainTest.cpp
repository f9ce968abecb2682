// The development-project maintenance with the debugger flag injected: which project file is found,
// the compiler-options and project-options rewrites, and that nothing is touched without a debugger.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/TestEnv.h"
#include "math2d/M2dGVariable.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/ProcessInfo.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "utility/DevtoolProjectManage.h"
#include "utility/TestFiles.h"
#include "utility/WinFileManage.h"

namespace fs = std::filesystem;

namespace {

// A program in <root>/bin/prog with its project one folder up; the debugger flag as the test says.
class DevtoolProjectMaintain : public testing::Test {
 protected:
  // Both program names are saved before they are overwritten, because they are process-wide and
  // TearDown has to put them back. ApplicationFullFileName and the executable name then point at
  // the same invented program, which needs no file of its own, just the folders around it.
  void SetUp() override {
    FSavedProgram = ApplicationFullFileName;
    FSavedExecutable = ExecutableFileName();
    FRoot = MakeTempDir("devtool") + "/";
    fs::create_directories(FRoot + "bin");
    ApplicationFullFileName = FRoot + "bin/prog";
    SetExecutableFileName(ApplicationFullFileName);
    std::ofstream(FRoot + "bin/prog.dpr") << "program prog;\n";
    // This project shares its name with the one in bin, so the path a lookup returns tells which
    // folder won.
    std::ofstream(FRoot + "prog.dpr") << "program prog;\n";
    // OutputDir names a folder that does not exist and SearchPath lacks lib2, so an options
    // rewrite has something to replace and something to add.
    std::ofstream(FRoot + "prog.dof") << "[Directories]\nOutputDir=gone\nSearchPath=lib1;\n";
    SetDevtoolDebuggerAttached(1);
  }
  // The debugger flag goes to 0 before the memory manager is switched off, so that this last call
  // cannot edit a cache file. The program names are restored before FindProjectFile runs,
  // otherwise it would find the temporary project again and leave its name for the next test.
  void TearDown() override {
    SetDevtoolDebuggerAttached(0);
    DevtoolProjectManager->SetEnableDebugMemoryManager(false);
    SetDevtoolDebuggerAttached(-1);
    ApplicationFullFileName = FSavedProgram;
    SetExecutableFileName(FSavedExecutable);
    DevtoolProjectManager->FindProjectFile();  // clears the project name again
  }
  // Both entries are relative and neither folder exists at first, so a rewrite has to resolve them
  // against the project folder.
  TStringList Paths() {
    TStringList paths;
    paths.Add("lib1");
    paths.Add("lib2");
    return paths;
  }
  // FRoot ends with a slash, so file names are appended to it directly.
  std::string FRoot, FSavedProgram, FSavedExecutable;
};

// With both projects present the outer one is taken. Once it is removed, the same call falls back
// to the one beside the program, which also shows that the lookup looks at the disk again instead
// of keeping its first answer.
TEST_F(DevtoolProjectMaintain, TheProjectOneFolderUpWins) {
  EXPECT_TRUE(DevtoolProjectManager->FindProjectFile());
  EXPECT_EQ(DevtoolProjectManager->ProjectName(), FRoot + "prog.dpr");
  fs::remove(FRoot + "prog.dpr");
  EXPECT_TRUE(DevtoolProjectManager->FindProjectFile());
  EXPECT_EQ(DevtoolProjectManager->ProjectName(), FRoot + "bin/prog.dpr");
}

TEST_F(DevtoolProjectMaintain, NothingWithoutADebugger) {
  // An empty -E entry is one that the rewrite would fill in, as the MissingFoldersReplaced case
  // below shows, so unchanged text here means the rewrite did not run.
  std::ofstream(FRoot + "prog.cfg") << "-E\"\"\n";
  SetDevtoolDebuggerAttached(0);
  const std::string cwd = fs::current_path();
  DevtoolProjectManager->MaintainDevelopmentProject();
  EXPECT_EQ(DevtoolProjectManager->ProjectName(), "");
  EXPECT_EQ(ReadTestFile(FRoot + "prog.cfg"), "-E\"\"\n");
  EXPECT_FALSE(fs::exists(FRoot + "Releaseprog"));
  // Maintenance must not leave the process in another working folder, as relative paths elsewhere
  // would then change meaning.
  EXPECT_EQ(fs::current_path(), cwd);
}

// Before and After are whole file contents, so a case also fails on a line that is reordered, lost
// or added.
struct TConfigCase {
  const char* Name;
  const char* Before;
  const char* After;
};

class DevtoolConfigRewrite : public DevtoolProjectMaintain, public testing::WithParamInterface<TConfigCase> {};

// The rewrite takes no file name: it works on the project that FindProjectFile found, hence the
// ASSERT before it. The folder "kept" is made first so that one case can name an existing output
// folder. Besides the text, the missing search folder lib2 must have been created.
TEST_P(DevtoolConfigRewrite, MatchesTheGoldenText) {
  std::ofstream(FRoot + "prog.cfg") << GetParam().Before;
  fs::create_directories(FRoot + "kept");
  ASSERT_TRUE(DevtoolProjectManager->FindProjectFile());
  TStringList paths = Paths();
  DevtoolProjectManager->UpdateProjectConfigFile("Rel/", "Units/", 7, &paths);
  EXPECT_EQ(ReadTestFile(FRoot + "prog.cfg"), GetParam().After);
  EXPECT_TRUE(DirectoryExists(FRoot + "lib2"));
}

// In the first case the empty -E and the missing -n folder are replaced, -n comes back as -N, and
// lib2 is put in front of the lib1 already listed. In the second, the folder exists and both
// search paths are present, so the text stays. In the third, no search-path line exists and all
// four, -U, -O, -I and -R, are appended; a file that already has one of them, as in the first two
// cases, gains no others.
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

// The first half rewrites the options file, where OutputDir is replaced, UnitOutputDir is added
// and lib2 goes behind lib1, unlike in the config file. The second half reads a config file back
// into the manager's paths.
TEST_F(DevtoolProjectMaintain, OptionsFileAndConfigReading) {
  ASSERT_TRUE(DevtoolProjectManager->FindProjectFile());
  TStringList paths = Paths();
  DevtoolProjectManager->UpdateProjectOptionsFile("Rel/", "Units/", &paths);
  TIniFile ini(FRoot + "prog.dof");
  EXPECT_EQ(ini.ReadString("Directories", "OutputDir", ""), "Rel/");
  EXPECT_EQ(ini.ReadString("Directories", "UnitOutputDir", ""), "Units/");
  EXPECT_EQ(ini.ReadString("Directories", "SearchPath", ""), "lib1;lib2;");

  // There is no -N line, so the unit path falls back to the project folder. "out" and "a" are
  // resolved against that folder, the blank before /abs/b is dropped, and the absolute path is
  // kept as written.
  std::ofstream(FRoot + "prog.cfg") << "-E\"out\"\n-U\"a; /abs/b\"\n";
  const std::string cwd = fs::current_path();
  DevtoolProjectManager->ReadProjectConfig(FRoot + "prog.dpr");
  EXPECT_EQ(DevtoolProjectManager->ProjectExePath(), FRoot + "out/");
  EXPECT_EQ(DevtoolProjectManager->ProjectUnitPath(), FRoot);
  EXPECT_TRUE(DirectoryExists(FRoot + "out"));
  // A shorter list must stop the test here, before the entries are read by index.
  ASSERT_EQ(DevtoolProjectManager->ProjectSearchPaths()->Count(), 2);
  EXPECT_EQ((*DevtoolProjectManager->ProjectSearchPaths())[0], FRoot + "a");
  EXPECT_EQ((*DevtoolProjectManager->ProjectSearchPaths())[1], "/abs/b");
  EXPECT_EQ(fs::current_path(), cwd);
}

TEST_F(DevtoolProjectMaintain, SettingsMailGoesToTheMailClient) {
  TRecordingLauncher launcher;
  TLauncher* previous = SetLauncher(&launcher);
  DevtoolProjectManager->SendEmail_IniFile();
  // The launcher is a local object, so the previous one goes back before the first ASSERT, which
  // could leave the function and keep a dangling pointer installed.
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
  // Writability is worked out by this call, so it has to follow the change of the executable name
  // and come before UserAppRoot is read.
  WinFileManager->CheckApplicationRootWritable();
  const std::string expected = WinFileManager->UserAppRoot() + "prog.ini";
  TRecordingLauncher launcher;
  TLauncher* previous = SetLauncher(&launcher);
  DevtoolProjectManager->SendEmail_IniFile();
  SetLauncher(previous);
  SetExecutableFileName(ApplicationFullFileName);
  // The check is repeated with the restored name, or later tests would still see the folder as
  // read-only.
  WinFileManager->CheckApplicationRootWritable();
  ASSERT_EQ(launcher.Records().size(), 1u);
  const auto& args = launcher.Records()[0].Arguments;
  EXPECT_NE(std::find(args.begin(), args.end(), expected), args.end());
  // The mail must not name the file beside the program as well, since that one cannot exist.
  EXPECT_EQ(std::find(args.begin(), args.end(), "/proc/no-such-folder/prog.ini"), args.end());
}

// Every path under aRoot with the bytes of its files.
std::string TreeSnapshot(const std::string& aRoot) {
  std::string text;
  // Folders add their path with empty content, so a newly created empty folder shows up too.
  // Entries come in directory order, not sorted, so snapshots are meant for comparing one root
  // with itself.
  for (const auto& e : fs::recursive_directory_iterator(aRoot))
    text += e.path().string() + "\n" + (e.is_regular_file() ? ReadTestFile(e.path().string()) : "") + "\n";
  return text;
}

TEST_F(DevtoolProjectMaintain, XmlProjectAndUnitCopyStepsChangeNothing) {
  std::ofstream(FRoot + "prog.cfg") << "-N\"units\"\n-U\"lib1\"\n";
  ASSERT_TRUE(DevtoolProjectManager->FindProjectFile());
  // Reading the config comes before the snapshot because it creates the output folder "units";
  // afterwards that would count as a change.
  DevtoolProjectManager->ReadProjectConfig(FRoot + "prog.dpr");
  ASSERT_TRUE(DirectoryExists(DevtoolProjectManager->ProjectUnitPath()));
  const std::string before = TreeSnapshot(FRoot);
  TStringList paths = Paths();
  DevtoolProjectManager->UpdateProjectXmlFile("Rel/", "Units/", 7, &paths);
  DevtoolProjectManager->CopyUnitsToProjectSearchPath();
  EXPECT_EQ(TreeSnapshot(FRoot), before);
  // The one entry is lib1 from the -U line; neither step adds a search path.
  EXPECT_EQ(DevtoolProjectManager->ProjectSearchPaths()->Count(), 1);
}

// ---- The debugging memory manager in the build's cache ----

// A CMake cache as CMake writes it, with the sanitizer option off.
constexpr const char* kCacheOff =
    "# This is the CMakeCache file.\n"
    "# KEY:TYPE=VALUE\n"
    "\n"
    "########################\n"
    "# EXTERNAL cache entries\n"
    "########################\n"
    "\n"
    "//Path to a program.\n"
    "CCACHE_PROGRAM:FILEPATH=/usr/bin/ccache\n"
    "\n"
    "//Build with AddressSanitizer and UndefinedBehaviorSanitizer\n"
    "RV_SANITIZE:BOOL=OFF\n"
    "\n"
    "//Where the docs live\n"
    "DOCS_URL:STRING=https://example.invalid//docs\n"
    "\n"
    "########################\n"
    "# INTERNAL cache entries\n"
    "########################\n"
    "\n"
    "CMAKE_CACHEFILE_DIR:INTERNAL=/somewhere\n";

// What the edit makes of kCacheOff: blank lines are gone, and the sanitizer entry with its help
// line sits directly behind the EXTERNAL heading. The other entries keep their order, and the "//"
// inside the DOCS_URL value is not mistaken for a help line.
constexpr const char* kCacheOn =
    "# This is the CMakeCache file.\n"
    "# KEY:TYPE=VALUE\n"
    "########################\n"
    "# EXTERNAL cache entries\n"
    "//Build with AddressSanitizer and UndefinedBehaviorSanitizer\n"
    "RV_SANITIZE:BOOL=ON\n"
    "########################\n"
    "//Path to a program.\n"
    "CCACHE_PROGRAM:FILEPATH=/usr/bin/ccache\n"
    "//Where the docs live\n"
    "DOCS_URL:STRING=https://example.invalid//docs\n"
    "########################\n"
    "# INTERNAL cache entries\n"
    "########################\n"
    "CMAKE_CACHEFILE_DIR:INTERNAL=/somewhere\n";

// NamedBefore describes the file as it was before the edit. OffIsTurnedOn therefore expects false
// although the file says ON by the time the test asks.
struct TCacheCase {
  const char* Name;
  const char* Before;
  bool Enable;
  const char* After;  // nullptr: the file stays as it was
  bool NamedBefore;   // the manager was on already
};

class DevtoolCacheEdit : public DevtoolProjectMaintain, public testing::WithParamInterface<TCacheCase> {};

TEST_P(DevtoolCacheEdit, MatchesTheGoldenText) {
  const std::string cache = FRoot + "CMakeCache.txt";  // one folder above the program
  WriteTestFile(cache, GetParam().Before);
  EXPECT_EQ(DevtoolProjectManager->ProjectCacheFileName(), cache);
  // Setting the flag performs the edit at once; no separate maintenance run is needed.
  DevtoolProjectManager->SetEnableDebugMemoryManager(GetParam().Enable);
  EXPECT_EQ(DevtoolProjectNamesDebugMemoryManager(), GetParam().NamedBefore);
  EXPECT_EQ(ReadTestFile(cache), GetParam().After ? GetParam().After : GetParam().Before);
  // A second run finds the manager on and leaves the file alone.
  const std::string once = ReadTestFile(cache);
  DevtoolProjectManager->AddToProjectFile();
  EXPECT_EQ(ReadTestFile(cache), once);
}

// An entry counts as on with a quoted key and the value 1 as well as with ON. The typeless
// "RV_SANITIZE=no" counts as off and is replaced by the help line and a typed entry, while
// A:BOOL=1 behind it is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevtoolCacheEdit,
    testing::Values(TCacheCase{"OffIsTurnedOn", kCacheOff, true, kCacheOn, false},
                    TCacheCase{"OnIsLeftAsItIs", kCacheOn, true, nullptr, true},
                    TCacheCase{"QuotedKeyAndNumberCountAsOn", "# EXTERNAL cache entries\n\"RV_SANITIZE\":BOOL=1\n\n",
                               true, nullptr, true},
                    TCacheCase{"WithoutTheFlagNothingIsWritten", kCacheOff, false, nullptr, false},
                    TCacheCase{"TypelessEntryIsReplaced", "# EXTERNAL cache entries\nRV_SANITIZE=no\nA:BOOL=1\n", true,
                               "# EXTERNAL cache entries\n"
                               "//Build with AddressSanitizer and UndefinedBehaviorSanitizer\n"
                               "RV_SANITIZE:BOOL=ON\nA:BOOL=1\n",
                               false}),
    [](const testing::TestParamInfo<TCacheCase>& i) { return std::string(i.param.Name); });

// A cache belongs to this project if it has the sanitizer option. The first one lacks it, so no
// cache name is reported and turning the manager on writes nothing.
TEST_F(DevtoolProjectMaintain, CacheOfAnotherProjectOrNoDebuggerIsLeftAlone) {
  const std::string foreign = "# EXTERNAL cache entries\nOTHER:BOOL=OFF\n";
  WriteTestFile(FRoot + "bin/CMakeCache.txt", foreign);
  EXPECT_EQ(DevtoolProjectManager->ProjectCacheFileName(), "");
  DevtoolProjectManager->SetEnableDebugMemoryManager(true);
  EXPECT_EQ(ReadTestFile(FRoot + "bin/CMakeCache.txt"), foreign);

  // The nearer cache is not this project's, so the one a folder up is taken; without a debugger it
  // is not touched.
  WriteTestFile(FRoot + "CMakeCache.txt", kCacheOff);
  EXPECT_EQ(DevtoolProjectManager->ProjectCacheFileName(), FRoot + "CMakeCache.txt");
  SetDevtoolDebuggerAttached(0);
  DevtoolProjectManager->SetEnableDebugMemoryManager(true);
  EXPECT_EQ(ReadTestFile(FRoot + "CMakeCache.txt"), kCacheOff);
  // The flag stays true although the edit was skipped: it records the wish, not the state of the
  // file.
  EXPECT_TRUE(DevtoolProjectManager->EnableDebugMemoryManager());
}

// The build tree this test program was built in, when it can be found: its CMakeCache.txt.
std::string OwnBuildCache() {
  char self[4096];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  fs::path dir = fs::path(std::string(self, size_t(n))).parent_path();
  // Looks in the program's folder and up to three above it. The counter is what ends the climb at
  // the root, since the parent of "/" is "/" again and does not become empty.
  for (int i = 0; i < 4 && !dir.empty(); ++i, dir = dir.parent_path())
    if (fs::exists(dir / "CMakeCache.txt")) return (dir / "CMakeCache.txt").string();
  return {};
}

// The cache lines "KEY:TYPE=VALUE" that cmake lists for a build folder, read by cmake itself.
std::string CMakeListing(const std::string& aBuildDir) {
  std::string text;
  // -N keeps cmake from configuring, so the listing does not alter the build folder. The quotes
  // hold a path with blanks together as one argument.
  FILE* p = popen(("cmake -N -L '" + aBuildDir + "' 2>/dev/null").c_str(), "r");
  if (!p) return text;
  char buf[4096];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, got);
  pclose(p);
  return text;
}

TEST_F(DevtoolProjectMaintain, CMakeReadsTheEditedCopyOfTheRealCache) {
  const std::string own = OwnBuildCache();
  // An empty path is tested first, so cmake is not started when there is no cache to copy.
  if (own.empty() || std::system("cmake --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no build cache or cmake";
  // A copy of this build's cache in a build folder of its own, with the program where the build puts it.
  const std::string build = FRoot + "build";
  fs::create_directories(build + "/src/app");
  // The program now lies two folders below the cache, so the search has to climb further than in
  // the tests above.
  ApplicationFullFileName = build + "/src/app/prog";
  const std::string ownBefore = ReadTestFile(own);
  std::string text = ownBefore;
  const size_t dirAt = text.find("CMAKE_CACHEFILE_DIR:INTERNAL=");
  ASSERT_NE(dirAt, std::string::npos);
  // CMake compares this entry with the folder the cache lies in and complains when they differ, so
  // the copy must name its new home.
  text.replace(dirAt, text.find('\n', dirAt) - dirAt, "CMAKE_CACHEFILE_DIR:INTERNAL=" + build);
  // The leading line break ties the match to the start of a line. The search for the end starts
  // one character later, or it would find that same break and replace nothing. OFF is forced so
  // that the edit has work to do however this build was configured.
  size_t sanitize = text.find("\nRV_SANITIZE:BOOL=");
  ASSERT_NE(sanitize, std::string::npos);
  text.replace(sanitize, text.find('\n', sanitize + 1) - sanitize, "\nRV_SANITIZE:BOOL=OFF");
  WriteTestFile(build + "/CMakeCache.txt", text);
  const std::string before = CMakeListing(build);
  ASSERT_NE(before.find("RV_SANITIZE:BOOL=OFF\n"), std::string::npos) << before;

  DevtoolProjectManager->SetEnableDebugMemoryManager(true);

  std::string after = CMakeListing(build);
  ASSERT_NE(after.find("RV_SANITIZE:BOOL=ON\n"), std::string::npos) << after;
  // Every other entry reads as before.
  after.replace(after.find("RV_SANITIZE:BOOL=ON\n"), 19, "RV_SANITIZE:BOOL=OFF");
  EXPECT_EQ(after, before);
  EXPECT_EQ(ReadTestFile(own), ownBefore);  // the real cache is not touched
}

}  // namespace
