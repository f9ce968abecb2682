// Keeps the development project's output folders and search paths in place while the program runs under
// a debugger. Linux has no counterpart of the original tool, so this is the same text rewriting over
// files whose extensions are configurable; paths resolve from the project's folder, never from ours.
#include <algorithm>

#include "math2d/M2dGVariable.h"
#include "platform/AtomicFile.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/ProcessInfo.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "utility/DevtoolProjectManage.h"
#include "utility/MakerInfo.h"
#include "utility/MscUtility.h"
#include "utility/WinFileManage.h"

namespace {

int32_t gDebuggerOverride = -1;
bool gNamesDebugMemoryManager = false;

constexpr const char* kArchivers[] = {"tar", "gzip", "unzip", "zip", "unrar"};
constexpr const char* kMakerName = "Pormel";

std::string ProgramBaseName() { return ChangeFileExt(ExtractFileName(ApplicationFullFileName), ""); }

std::string ReleaseDir() { return Format("Release%s/", {ProgramBaseName()}); }
std::string UnitDir() { return Format("Units%s/", {ProgramBaseName()}); }

// aPath made absolute from aBase (a folder with a trailing '/').
std::string FromBase(const std::string& aBase, const std::string& aPath) {
  return !aPath.empty() && aPath[0] == '/' ? aPath : aBase + aPath;
}

// The text between the first pair of double quotes after the option letter ("" when none).
std::string QuotedValue(const std::string& aLine) {
  const size_t open = aLine.find('"');
  if (open == std::string::npos) return {};
  const size_t close = aLine.find('"', open + 1);
  return aLine.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

// The option letter of a "-X..." line, upper-cased; 0 for other lines.
char OptionOf(const std::string& aLine) {
  return aLine.size() >= 2 && aLine[0] == '-' ? static_cast<char>(std::toupper(static_cast<unsigned char>(aLine[1])))
                                              : '\0';
}

std::vector<std::string> Paths(const TStringList* aList) {
  std::vector<std::string> paths;
  if (aList)
    for (int32_t i = 0; i < aList->Count(); ++i) paths.push_back((*aList)[i]);
  return paths;
}

std::string ProjectDir() { return ExtractFilePath(DevtoolProjectManager->ProjectName()); }

// The debugging memory manager of this build is AddressSanitizer, switched on by the RV_SANITIZE
// option; CMake writes its help text as a "//" line above the entry.
constexpr const char* kMemoryManagerKey = "RV_SANITIZE";
constexpr const char* kMemoryManagerHelp = "//Build with AddressSanitizer and UndefinedBehaviorSanitizer";
// The cache's list of the project's own (external) entries opens with this line.
constexpr const char* kEntryListKeyword = "# EXTERNAL cache entries";
constexpr int32_t kCacheSearchDepth = 3;

bool IsCacheComment(const std::string& aLine) {
  const size_t i = aLine.find_first_not_of(" \t");
  return i != std::string::npos && aLine.compare(i, 2, "//") == 0;
}

// Key and value of a cache entry ("KEY:TYPE=VALUE", "KEY=VALUE", the key possibly in double quotes);
// false for comments, blank lines and other text.
bool CacheEntry(const std::string& aLine, std::string& aKey, std::string& aValue) {
  const size_t i = aLine.find_first_not_of(" \t");
  if (i == std::string::npos || aLine[i] == '#' || IsCacheComment(aLine)) return false;
  size_t keyEnd;
  if (aLine[i] == '"') {
    const size_t close = aLine.find('"', i + 1);
    if (close == std::string::npos) return false;
    aKey = aLine.substr(i + 1, close - i - 1);
    keyEnd = close + 1;
  } else {
    keyEnd = aLine.find_first_of(":=", i);
    if (keyEnd == std::string::npos) return false;
    aKey = TrimRight(aLine.substr(i, keyEnd - i));
  }
  const size_t eq = aLine.find('=', keyEnd);
  if (eq == std::string::npos) return false;
  aValue = Trim(aLine.substr(eq + 1));
  return true;
}

// CMake's reading of a value as a condition: ON, YES, TRUE, Y or a non-zero number.
bool CacheValueOn(const std::string& aValue) {
  const std::string v = UpperCase(aValue);
  if (v == "ON" || v == "YES" || v == "TRUE" || v == "Y") return true;
  double number;
  return TryStrToFloat(v, number) && number != 0;
}

// Whether the file is a cache with the memory manager's entry (so a cache of this project).
bool CacheHasMemoryManagerEntry(const std::string& aFileName) {
  TStringList lines;
  try {
    lines.LoadFromFile(aFileName);
  } catch (const std::exception&) {
    return false;
  }
  std::string key, value;
  for (int32_t i = 0; i < lines.Count(); ++i)
    if (CacheEntry(lines[i], key, value) && key == kMemoryManagerKey) return true;
  return false;
}

}  // namespace

TDevtoolProjectFiles& DevtoolProjectFiles() {
  static TDevtoolProjectFiles files;
  return files;
}

bool DevtoolDebuggerAttached() { return gDebuggerOverride >= 0 ? gDebuggerOverride != 0 : DebuggerAttached(); }
void SetDevtoolDebuggerAttached(int32_t aOverride) { gDebuggerOverride = aOverride; }

bool TDevtoolProjectManager::FindProjectFile() {
  FFullProjectName.clear();
  if (!DevtoolDebuggerAttached()) return false;
  const std::string beside = ChangeFileExt(ApplicationFullFileName, DevtoolProjectFiles().Project);
  const std::string above =
      ExtractFilePath(ExcludeTrailingPathDelimiter(ExtractFilePath(beside))) + ExtractFileName(beside);
  for (const std::string& candidate : {beside, above})
    if (FileExists(candidate)) FFullProjectName = candidate;
  return !FFullProjectName.empty();
}

void TDevtoolProjectManager::ReadProjectConfig(const std::string& aProjectFn) {
  if (!DevtoolDebuggerAttached() || !FileExists(aProjectFn)) return;
  const std::string dir = ExtractFilePath(aProjectFn);
  FFullProjectExePath = dir;
  FFullProjectUnitPath = dir;
  FFullProjectSearchPaths->Clear();
  TStringList lines;
  const std::string config = ChangeFileExt(aProjectFn, DevtoolProjectFiles().Config);
  if (FileExists(config)) {
    try {
      lines.LoadFromFile(config);
    } catch (const std::exception&) {
      lines.Clear();
    }
  }
  for (int32_t i = 0; i < lines.Count(); ++i) {
    const std::string value = QuotedValue(lines[i]);
    switch (OptionOf(lines[i])) {
      case 'E': FFullProjectExePath = IncludeTrailingPathDelimiter(FromBase(dir, value)); break;
      case 'N': FFullProjectUnitPath = IncludeTrailingPathDelimiter(FromBase(dir, value)); break;
      case 'U':
        for (size_t start = 0; start <= value.size();) {
          size_t end = value.find(';', start);
          if (end == std::string::npos) end = value.size();
          const std::string part = TrimLeft(value.substr(start, end - start));
          if (!part.empty()) FFullProjectSearchPaths->Add(FromBase(dir, part));
          start = end + 1;
        }
        break;
      default: break;
    }
  }
  CreateDirEx(FFullProjectExePath);
  CreateDirEx(FFullProjectUnitPath);
}

void TDevtoolProjectManager::UpdateProjectConfigFile(const std::string& aReleaseDir, const std::string& aUnitDir,
                                                     int32_t, TStringList* aSearchPaths) {
  if (!DevtoolDebuggerAttached() || !FileExists(FFullProjectName)) return;
  const std::string config = ChangeFileExt(FFullProjectName, DevtoolProjectFiles().Config);
  if (!FileExists(config)) return;
  const std::string dir = ProjectDir();
  const std::vector<std::string> paths = Paths(aSearchPaths);
  for (const std::string& p : paths) CreateDirEx(FromBase(dir, p));
  try {
    TStringList lines;
    lines.LoadFromFile(config);
    bool hasE = false, hasN = false, hasSearch = false;
    for (int32_t i = 0; i < lines.Count(); ++i) {
      std::string line = lines[i];
      const char option = OptionOf(line);
      const std::string value = QuotedValue(line);
      if (option == 'E' || option == 'N') {
        (option == 'E' ? hasE : hasN) = true;
        if (value.empty() || !DirectoryExists(FromBase(dir, value)))
          line = std::string("-") + option + "\"" + (option == 'E' ? aReleaseDir : aUnitDir) + "\"";
      } else if (option == 'I' || option == 'O' || option == 'R' || option == 'U') {
        hasSearch = true;
        const size_t open = line.find('"');
        for (const std::string& p : paths) {
          if (line.find(p) != std::string::npos) continue;
          if (open == std::string::npos)
            line += "\"" + p + ";\"";
          else
            line.insert(open + 1, p + ";");
        }
      }
      lines.Put(i, line);
    }
    if (!hasE) lines.Add("-E\"" + aReleaseDir + "\"");
    if (!hasN) lines.Add("-N\"" + aUnitDir + "\"");
    if (!hasSearch) {
      std::string all;
      for (const std::string& p : paths) all += p + ";";
      for (const char* option : {"-U", "-O", "-I", "-R"}) lines.Add(std::string(option) + "\"" + all + "\"");
    }
    const std::string text = lines.Text();
    AtomicWriteFile(config, text.data(), text.size());
  } catch (const std::exception&) {
    // A file that cannot be read or written is left as it was.
  }
}

void TDevtoolProjectManager::UpdateProjectOptionsFile(const std::string& aReleaseDir, const std::string& aUnitDir,
                                                      TStringList* aSearchPaths) {
  if (!DevtoolDebuggerAttached() || !FileExists(FFullProjectName)) return;
  const std::string options = ChangeFileExt(FFullProjectName, DevtoolProjectFiles().Options);
  if (!FileExists(options)) return;
  const std::string dir = ProjectDir();
  TIniFile ini(options);
  const char* kSection = "Directories";
  for (const auto& [key, folder] : {std::pair<const char*, std::string>{"OutputDir", aReleaseDir},
                                    std::pair<const char*, std::string>{"UnitOutputDir", aUnitDir}}) {
    const std::string value = ini.ReadString(kSection, key, "");
    if (value.empty() || !DirectoryExists(FromBase(dir, value))) ini.WriteString(kSection, key, folder);
  }
  std::string search = ini.ReadString(kSection, "SearchPath", "");
  for (const std::string& p : Paths(aSearchPaths))
    if (search.find(p) == std::string::npos) search += p + ";";
  ini.WriteString(kSection, "SearchPath", search);
  ini.UpdateFile();
}

void TDevtoolProjectManager::AddProjectMiscPaths() {
  if (!DevtoolDebuggerAttached() || FFullProjectName.empty()) return;
  const std::string dir = ProjectDir();
  const std::string release = ReleaseDir();
  const std::string exes = dir + release + "Exes/";
  CreateDirEx(exes);
  CreateDirEx(dir + "Images/");
  CreateDirEx(dir + release + "Tutorials/");
  // The development tool's own folder does not exist here, so there is nothing to copy the archivers
  // from: the notice tells the developer which ones to put beside the program.
  const bool missing = std::any_of(std::begin(kArchivers), std::end(kArchivers),
                                   [&](const char* tool) { return !FileExists(exes + tool); });
  if (missing)
    UiServices().ShowMessage(Format("記得將以下檔案拷貝到執行檔下的目錄 :%s%s%s%s%s",
                                    {std::string("\r"), std::string("\r"), std::string(""), std::string("\r"),
                                     std::string("tar, gzip, unzip, zip, unrar")}));
  // Only a tool with another root macro keeps its project in XML.
  if (std::string(DevtoolRootMacro) == "$(Devtool)") {
    UpdateProjectConfigFile(release, UnitDir(), 7, FDevtoolSearchPaths.get());
    UpdateProjectOptionsFile(release, UnitDir(), FDevtoolSearchPaths.get());
  } else {
    UpdateProjectXmlFile(release, UnitDir(), 7, FDevtoolSearchPaths.get());
  }
  FFullProjectUnitPath = dir + UnitDir();
  FFullProjectExePath = dir + release;
}

void TDevtoolProjectManager::MaintainDevelopmentProject() {
  if (!FindProjectFile()) return;
  AddToProjectFile();
  AddProjectMiscPaths();
  ReadProjectConfig(FFullProjectName);
}

void TDevtoolProjectManager::SendEmail_IniFile() {
  const std::string settings = ProgramSettingsFileName();
  SendMapiMail(kMakerName, kMakerEmail, "", "", Format("%s - %s", {FApplicationName, std::string("Debug Settings")}),
               "Attache please find my setting file \"" + settings + "\"", settings, true);
}

void TDevtoolProjectManager::SetEnableDebugMemoryManager(bool aValue) {
  FEnableDebugMemoryManager = aValue;
  AddToProjectFile();
}

std::string TDevtoolProjectManager::ProjectCacheFileName() const {
  std::string dir = ExcludeTrailingPathDelimiter(ExtractFilePath(ApplicationFullFileName));
  for (int32_t depth = 0; depth <= kCacheSearchDepth && !dir.empty(); ++depth) {
    const std::string candidate = dir + "/" + DevtoolProjectFiles().Cache;
    if (FileExists(candidate) && CacheHasMemoryManagerEntry(candidate)) return candidate;
    const std::string parent = ExcludeTrailingPathDelimiter(ExtractFilePath(dir));
    if (parent == dir) break;
    dir = parent;
  }
  return {};
}

void TDevtoolProjectManager::AddToProjectFile() {
  if (!DevtoolDebuggerAttached()) return;
  const std::string cache = ProjectCacheFileName();
  if (cache.empty()) return;
  TStringList lines;
  lines.LoadFromFile(cache);
  gNamesDebugMemoryManager = false;
  std::vector<std::string> kept;
  std::string key, value;
  for (int32_t i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    if (CacheEntry(line, key, value) && key == kMemoryManagerKey) {
      if (CacheValueOn(value)) gNamesDebugMemoryManager = true;
      // The entry goes, and its help lines with it.
      while (!kept.empty() && IsCacheComment(kept.back())) kept.pop_back();
      continue;
    }
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    kept.push_back(line);
    if (FEnableDebugMemoryManager && line.find(kEntryListKeyword) != std::string::npos) {
      kept.push_back(kMemoryManagerHelp);
      kept.push_back(std::string(kMemoryManagerKey) + ":BOOL=ON");
    }
  }
  if (!FEnableDebugMemoryManager || gNamesDebugMemoryManager) return;
  std::string text;
  for (const std::string& line : kept) text += line + "\n";
  AtomicWriteFile(cache, text.data(), text.size());
}

void TDevtoolProjectManager::UpdateProjectXmlFile(const std::string&, const std::string&, int32_t, TStringList*) {}

void TDevtoolProjectManager::CopyUnitsToProjectSearchPath() {
  if (!DevtoolDebuggerAttached() || !DirectoryExists(FFullProjectUnitPath)) return;
  if (!VostridUnitsList || VostridUnitsList->Count() == 0) return;
  // The units are not copied anywhere: the count is read and nothing changes.
  [[maybe_unused]] const int32_t pathCount = FFullProjectSearchPaths ? FFullProjectSearchPaths->Count() : 0;
}

bool TDevtoolProjectManager::GetDevtoolRoot() const { return !FDevtoolRoot.empty(); }

void TDevtoolProjectManager::ReadDevtoolSearchPaths() {
  // The tool's search paths would come from its own settings with the root macro replaced by its root;
  // no tool root exists here (GetDevtoolRoot), so FDevtoolSearchPaths stays empty.
}

bool DevtoolProjectNamesDebugMemoryManager() { return gNamesDebugMemoryManager; }
