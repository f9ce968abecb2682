// Keeps the development project's output folders and search paths in place while the program runs under
// a debugger. Linux has no counterpart of the original tool, so this is the same text rewriting over
// files whose extensions are configurable; paths resolve from the project's folder, never from ours.
#include <algorithm>

#include "math2d/M2dGVariable.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/ProcessInfo.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "utility/DevtoolProjectManage.h"
#include "utility/MscUtility.h"
#include "utility/WinFileManage.h"

namespace {

int32_t gDebuggerOverride = -1;

constexpr const char* kArchivers[] = {"tar", "gzip", "unzip", "zip", "unrar"};
constexpr const char* kMakerName = "Pormel";
constexpr const char* kMakerAddress = "support@skelvarin.example";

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
          if (open == std::string::npos) line += "\"" + p + ";\"";
          else line.insert(open + 1, p + ";");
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
  UpdateProjectConfigFile(release, UnitDir(), 7, FDevtoolSearchPaths.get());
  UpdateProjectOptionsFile(release, UnitDir(), FDevtoolSearchPaths.get());
  FFullProjectUnitPath = dir + UnitDir();
  FFullProjectExePath = dir + release;
}

void TDevtoolProjectManager::MaintainDevelopmentProject() {
  if (!FindProjectFile()) return;
  AddProjectMiscPaths();
  ReadProjectConfig(FFullProjectName);
}

void TDevtoolProjectManager::SendEmail_IniFile() {
  const std::string settings = ProgramSettingsFileName();
  SendMapiMail(kMakerName, kMakerAddress, "", "", Format("%s - %s", {FApplicationName, std::string("Debug Settings")}),
               "Attache please find my setting file \"" + settings + "\"", settings, true);
}
