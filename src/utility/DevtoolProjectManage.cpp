#include "utility/DevtoolProjectManage.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "math2d/M2dGVariable.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/FreeDesktop.h"
#include "platform/IniFile.h"
#include "platform/ProcessInfo.h"
#include "platform/SysUtils.h"
#include "utility/MakerInfo.h"
#include "utility/WinFileManage.h"

TDevtoolProjectManager* DevtoolProjectManager = nullptr;

namespace {

int32_t gSearchDepth = 3;  // counted down by the search, never reset
std::string gSearchFolder;
std::string gSearchCandidate;
std::optional<std::string> gApplicationTitle;
bool gEraseMakerInfo = false;

// ASCII-only case folding: other bytes compare by code.
bool SameUnitName(const std::string& a, const std::string& b) { return SameText(a, b); }

void SearchStartScript() {
  gSearchFolder = ExcludeTrailingPathDelimiter(ExtractFilePath(ApplicationFullFileName));
  while (gSearchDepth > 0) {
    gSearchCandidate = gSearchFolder + "/" + StartScriptName;
    if (FileExists(gSearchCandidate)) break;
    gSearchFolder = ExcludeTrailingPathDelimiter(ExtractFilePath(gSearchFolder));
    --gSearchDepth;
  }
}

}  // namespace

void RegisterUnitFileName(const std::string& aUnitName) {
  if (DevtoolProjectManager) DevtoolProjectManager->AddUnitFileName(aUnitName);
}

void TDevtoolProjectManager::AddUnitFileName(const std::string& UnitFn) {
  if (!VostridUnitsList) return;
  for (int32_t i = 0; i < VostridUnitsList->Count(); ++i)
    if (SameUnitName((*VostridUnitsList)[i], UnitFn)) return;
  VostridUnitsList->Add(UnitFn);
}

void TDevtoolProjectManager::CreateObjects() {
  VostridUnitsList = std::make_unique<TStringList>();
  FDevtoolSearchPaths = std::make_unique<TStringList>();
  FFullProjectSearchPaths = std::make_unique<TStringList>();
  SearchStartScript();
}

void TDevtoolProjectManager::RegisterUnitName() {
  FEnableDebugMemoryManager = false;
  FCurrentUser = GetCurrentUserName();
  // The development tool's root is never found here, so no tool search paths are derived.
  if (GetDevtoolRoot()) ReadDevtoolSearchPaths();
  FUnitFileName = UnitName;
  AddUnitFileName(FUnitFileName);
  FApplicationName = ChangeFileExt(ExtractFileName(ApplicationFullFileName), "");
  FApplicationPath = ExtractFilePath(ApplicationFullFileName);
  // Development-project maintenance acts only under a debugger; without one no project is named.
  MaintainDevelopmentProject();
}

void TDevtoolProjectManager::LoadIniSettings() {
  // The class keeps no settings: nothing is read. Naming the settings file makes the per-user folder
  // where the program's folder cannot be written.
  ProgramSettingsFileName();
}

void TDevtoolProjectManager::SaveIniSettings() {
  // Not the settings file: the application-information file named after the title, written only when
  // the title names an existing folder.
  const std::string name = ChangeFileExt(ApplicationTitle(), ".ini");
  const std::string dir = ExtractFileDir(name);
  if (dir.empty() || !DirectoryExists(dir)) return;
  TIniFile ini(name);
  const char* kSection = "Application Info";
  ini.WriteString(kSection, "FCurrentUser", FCurrentUser);
  ini.WriteString(kSection, "Compiler", "Devtool ( g++ )");
  ini.WriteString(kSection, "OS", "Linux");
  ini.DeleteKey(kSection, "FProjectName");
  ini.WriteString(kSection, "FApplicationName", FApplicationName);
  ini.WriteString(kSection, "FApplicationPath", FApplicationPath);
  if (DevtoolEraseMakerInfo()) {
    ini.EraseSection(MakerInfoSection);
  } else {
    ini.WriteString(MakerInfoSection, "Author", kMakerAuthor);
    ini.WriteString(MakerInfoSection, "Email", kMakerEmail);
    ini.WriteString(MakerInfoSection, "Web", kMakerWeb);
    ini.WriteString(MakerInfoSection, "FaceBook", kMakerFaceBook);
    ini.WriteString(MakerInfoSection, "Date", DateTimeText(Now()));
  }
  ini.EraseSection("Project Info");
  ini.EraseSection("Devtool IDE Info");
  ini.EraseSection("Vostrid Units");
  ini.UpdateFile();
}

void TDevtoolProjectManager::ReleaseObjects() {
  if (DevtoolDebuggerAttached()) CopyUnitsToProjectSearchPath();
  VostridUnitsList.reset();
  FFullProjectSearchPaths.reset();
  FDevtoolSearchPaths.reset();
}

bool TDevtoolProjectManager::IsAdministrator() const { return geteuid() == 0; }

std::string TDevtoolProjectManager::UserAppRoot() const {
  const std::string root =
      IncludeTrailingPathDelimiter(XdgConfigHome()) + ChangeFileExt(ExtractFileName(ApplicationFullFileName), "") + "/";
  CreateDirEx(root);
  return root;
}

void CreateDirEx(const std::string& sDir) {
  const std::string dir = ExcludeTrailingPathDelimiter(sDir);
  if (dir.empty()) return;
  const std::string parent = ExcludeTrailingPathDelimiter(ExtractFilePath(dir));
  // A parent equal to the folder itself (the root) or empty ends the recursion.
  if (!parent.empty() && parent != dir && !DirectoryExists(parent)) CreateDirEx(parent);
  if (!DirectoryExists(dir)) {
    std::error_code ec;
    std::filesystem::create_directory(dir, ec);
  }
}

std::string GetCurrentUserName() {
  struct passwd pw;
  struct passwd* found = nullptr;
  char buf[1024];
  if (getpwuid_r(geteuid(), &pw, buf, sizeof(buf), &found) == 0 && found && found->pw_name && *found->pw_name)
    return found->pw_name;
  const char* user = std::getenv("USER");
  if (user && *user) return user;
  return "Unknown";
}

int32_t StartScriptSearchDepth() { return gSearchDepth; }
const std::string& StartScriptFolder() { return gSearchFolder; }
const std::string& StartScriptCandidate() { return gSearchCandidate; }

std::string ApplicationTitle() {
  if (gApplicationTitle) return *gApplicationTitle;
  return ChangeFileExt(ExtractFileName(ApplicationFullFileName), "");
}

void SetApplicationTitle(const std::string& aTitle) { gApplicationTitle = aTitle; }

bool DevtoolEraseMakerInfo() { return gEraseMakerInfo; }
void SetDevtoolEraseMakerInfo(bool aErase) { gEraseMakerInfo = aErase; }

void DevtoolProjectManageStartup() { DevtoolProjectManager = TDevtoolProjectManager::Create(); }

void DevtoolProjectManageShutdown() {
  // The search runs once per process, so its findings outlive a restart of the module.
  if (DevtoolProjectManager) DevtoolProjectManager->Free();
}
