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
  // Stores the flag. The project-file edit it drives acts only on a development project found under a
  // debugger; no project is looked for here, so storing it is all.
  void SetEnableDebugMemoryManager(bool aValue) { FEnableDebugMemoryManager = aValue; }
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

  // Whether the user has administrator rights (on Linux: the effective user is root).
  bool IsAdministrator() const;
  // The per-user settings folder of the program, with a trailing '/'; created when missing.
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

// The development tool's file extensions (with the dot).
struct TDevtoolProjectFiles {
  std::string Project = ".dpr";
  std::string Config = ".cfg";
  std::string Options = ".dof";
};
TDevtoolProjectFiles& DevtoolProjectFiles();
// Whether a debugger is attached; SetDevtoolDebuggerAttached(0 or 1) overrides the tracer test, -1
// restores it.
bool DevtoolDebuggerAttached();
void SetDevtoolDebuggerAttached(int32_t aOverride);

void DevtoolProjectManageStartup();
void DevtoolProjectManageShutdown();
