#pragma once
// The module-name registry: every service records the module that declares it when it is constructed.
// Its module starts late, so the list holds its own name and then the modules started after it.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/StringList.h"
#include "utility/ServiceTemplate.h"

class TDevtoolProjectManager;
extern TDevtoolProjectManager* DevtoolProjectManager;

class TDevtoolProjectManager : public TService<TDevtoolProjectManager, &DevtoolProjectManager> {
  RV_SERVICE(TDevtoolProjectManager, DevtoolProjectManager)

 public:
  static constexpr const char* UnitName = "DevtoolProjectManage";

  // Records one module name; a name equal to a line (ASCII case ignored) is not added again.
  // Does nothing while the registry list does not exist.
  void AddUnitFileName(const std::string& UnitFn);

  const std::string& CurrentUser() const { return FCurrentUser; }
  const std::string& DevtoolName() const { return FDevtoolName; }
  const std::string& DevtoolRoot() const { return FDevtoolRoot; }
  TStringList* DevtoolSearchPaths() const { return FDevtoolSearchPaths.get(); }
  const std::string& ProjectName() const { return FFullProjectName; }
  const std::string& ProjectUnitPath() const { return FFullProjectUnitPath; }
  const std::string& ProjectExePath() const { return FFullProjectExePath; }
  TStringList* ProjectSearchPaths() const { return FFullProjectSearchPaths.get(); }
  const std::string& ApplicationName() const { return FApplicationName; }
  const std::string& ApplicationPath() const { return FApplicationPath; }
  bool EnableDebugMemoryManager() const { return FEnableDebugMemoryManager; }
  // Stores the flag, then runs AddToProjectFile (which acts only under a debugger).
  void SetEnableDebugMemoryManager(bool aValue);
  // The registry list, one module name per line in order of registration (null after release).
  TStringList* UnitsList() const { return VostridUnitsList.get(); }

  // ---- Development-project maintenance (DevtoolProjectMaintain.cpp). Acts only while a debugger
  // is attached (DevtoolDebuggerAttached). The project is a set of text files named after the program
  // with the extensions of DevtoolProjectFiles(), beside the program or one folder up. Every path is
  // made absolute from the project's folder; the process's working folder never changes.
  // The project file: the one a folder up wins over the one beside the program. Sets ProjectName.
  bool FindProjectFile();
  // Output folders and search paths from the compiler-options file ("-E", "-N", "-U" lines with a
  // quoted value); the output folders are created.
  void ReadProjectConfig(const std::string& aProjectFn);
  // Release, executable, image and tutorial folders; a notice (UI message) when the archivers are
  // missing beside the program; then the compiler-options and project-options files are brought up
  // to date.
  void AddProjectMiscPaths();
  // Rewrites the compiler-options file: "-E"/"-N" lines naming missing folders point at aReleaseDir
  // and aUnitDir, search-path lines ("-I", "-O", "-R", "-U") gain the paths they lack; missing lines
  // are appended. Folders of the paths are created.
  void UpdateProjectConfigFile(const std::string& aReleaseDir, const std::string& aUnitDir, int32_t aOptionMask,
                               TStringList* aSearchPaths);
  // Section "Directories" of the project-options file: OutputDir, UnitOutputDir and SearchPath.
  void UpdateProjectOptionsFile(const std::string& aReleaseDir, const std::string& aUnitDir, TStringList* aSearchPaths);
  // The whole run of construction: find the project, then the folders, then the configuration.
  void MaintainDevelopmentProject();
  // Hands the settings file to the mail client for the maker (xdg-email).
  void SendEmail_IniFile();

  // The build's project file for the debugging memory manager: the CMake cache of the build tree the
  // program was built in, whose RV_SANITIZE option builds everything with AddressSanitizer. Under a
  // debugger: records whether the cache has the option on (DevtoolProjectNamesDebugMemoryManager);
  // when EnableDebugMemoryManager is set and it was not on, the cache is rewritten (temp file and
  // rename) without its RV_SANITIZE entry and blank lines, with the entry set ON (and its help line)
  // after the "# EXTERNAL cache entries" line. The next build then reconfigures with the sanitizers.
  // Read and write errors pass to the caller; the cache is then unchanged.
  void AddToProjectFile();
  // The CMake cache AddToProjectFile edits: the nearest DevtoolProjectFiles().Cache in the program's
  // folder or the three folders above it that has an RV_SANITIZE entry; "" when none.
  std::string ProjectCacheFileName() const;
  // For a project XML of another development tool: never used here (the root macro is always the
  // default one), so it does nothing.
  void UpdateProjectXmlFile(const std::string& aReleaseDir, const std::string& aUnitDir, int32_t aOptionMask,
                            TStringList* aSearchPaths);
  // The release step under a debugger: with an existing unit folder and a non-empty registry it counts
  // the project's search paths and changes nothing.
  void CopyUnitsToProjectSearchPath();
  // Whether the development tool's root is known; it is never found here, so false.
  bool GetDevtoolRoot() const;
  // The tool's search paths with the root macro replaced; without a root there are none, so nothing.
  void ReadDevtoolSearchPaths();

  // Whether the user has administrator rights (on Linux: the effective user is root).
  bool IsAdministrator() const;
  // The per-user settings folder of the program, XdgConfigHome() + its name + '/' (as WinFileManager's);
  // created when missing.
  std::string UserAppRoot() const;

 private:
  TDevtoolProjectManager() = default;
  ~TDevtoolProjectManager() = default;

  void CreateObjects();
  void RegisterUnitName();
  void LoadIniSettings();
  void SaveIniSettings();
  void ReleaseObjects();

  std::string FDevtoolName;
  std::string FDevtoolRoot;
  std::unique_ptr<TStringList> FDevtoolSearchPaths;
  std::unique_ptr<TStringList> VostridUnitsList;
  std::string FFullProjectName;
  std::string FFullProjectUnitPath;
  std::string FFullProjectExePath;
  std::unique_ptr<TStringList> FFullProjectSearchPaths;
  std::string FApplicationName;
  std::string FApplicationPath;
  std::string FCurrentUser;
  bool FEnableDebugMemoryManager = false;
};

// Creates sDir and any missing parents; failures are not reported.
void CreateDirEx(const std::string& sDir);

// The logged-on user's name, or "Unknown".
std::string GetCurrentUserName();

// The start-up script looked for beside the program and in the two folders above it.
inline constexpr const char* StartScriptName = "PriRun.bat";
// The start-script search: depth left, the folder it stopped in and the last candidate it tried.
int32_t StartScriptSearchDepth();
const std::string& StartScriptFolder();
const std::string& StartScriptCandidate();

// The application's title (the program's file name without folder and extension unless set), whose
// ".ini" file receives the application information when the title names an existing folder.
std::string ApplicationTitle();
void SetApplicationTitle(const std::string& aTitle);

// The development tool's file extensions (with the dot), and the name of the build's cache file.
struct TDevtoolProjectFiles {
  std::string Project = ".dpr";
  std::string Config = ".cfg";
  std::string Options = ".dof";
  std::string Cache = "CMakeCache.txt";
};
// The development tool's root macro.
inline constexpr const char* DevtoolRootMacro = "$(Devtool)";
// Whether the last AddToProjectFile found the debugging memory manager on in the project's cache.
bool DevtoolProjectNamesDebugMemoryManager();
// When set, the application-information file loses its maker section instead of receiving it (false).
bool DevtoolEraseMakerInfo();
void SetDevtoolEraseMakerInfo(bool aErase);
// The section of the application-information file that names the maker.
inline constexpr const char* MakerInfoSection = "Maker Info";
TDevtoolProjectFiles& DevtoolProjectFiles();
// Whether a debugger is attached; SetDevtoolDebuggerAttached(0 or 1) overrides the tracer test, -1
// restores it.
bool DevtoolDebuggerAttached();
void SetDevtoolDebuggerAttached(int32_t aOverride);

void DevtoolProjectManageStartup();
void DevtoolProjectManageShutdown();
