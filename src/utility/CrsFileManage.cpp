/*
 * Answers questions about files and folders, lists them, opens them in other programs and runs the
 * dialogs that choose them. Existence tests and listings rest on StatFollow, so a link counts as
 * what it points to. The GetFilesInDirectory overloads convert their arguments and meet in the one
 * that takes string lists, which walks the tree through ListFiles and ReadEntries. The dialog
 * methods work on local copies or on FGetString, and write the caller's variable once a choice is
 * confirmed. Opening a file goes through Launcher(), with the plain text program as the first or
 * second choice.
 */
#include "utility/CrsFileManage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/FreeDesktop.h"
#include "platform/Launcher.h"
#include "platform/ProcessInfo.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "utility/DevtoolProjectManage.h"
#include "utility/MscMessageDefine.h"
#include "utility/MscUtility.h"
#include "utility/WinFileManage.h"

TCrsFileManager* CrsFileManager = nullptr;

namespace {

// One-line wrappers around the system calls.
bool StatFollow(const std::string& aName, struct stat& st) { return !aName.empty() && ::stat(aName.c_str(), &st) == 0; }

// Dev and Ino together identify the folder or file a name leads to, whatever path was taken to it.
// They stay 0 when stat fails, as for a link whose target is gone; such an entry has IsDir false
// and is listed as a file.
struct TDirEntry {
  std::string Name;
  bool IsDir = false;
  dev_t Dev = 0;
  ino_t Ino = 0;
};

// The entries of aDir except "." and "..", sorted by name with ASCII case ignored (ties by bytes), so
// every listing is the same on every file system. Folders are told by following links.
std::vector<TDirEntry> ReadEntries(const std::string& aDir) {
  std::vector<TDirEntry> entries;
  DIR* d = opendir(aDir.c_str());
  // A folder that cannot be opened reads as empty; callers get no error.
  if (!d) return entries;
  const std::string base = IncludeTrailingPathDelimiter(aDir);
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    const bool found = StatFollow(base + name, st);
    entries.push_back({name, found && S_ISDIR(st.st_mode), found ? st.st_dev : 0, found ? st.st_ino : 0});
  }
  closedir(d);
  std::sort(entries.begin(), entries.end(), [](const TDirEntry& a, const TDirEntry& b) {
    const int32_t c = CompareText(a.Name, b.Name);
    // The byte comparison separates names that differ only in case, so "README" comes before
    // "readme" and the order does not depend on what readdir returns.
    return c != 0 ? c < 0 : a.Name < b.Name;
  });
  return entries;
}

// Compares without regard to case, so ".DXF" matches ".dxf". A null list contains nothing: no
// folder is excluded by it. ListFiles handles the opposite meaning for extensions, where a null or
// empty list admits all files, before it asks here.
bool InList(const TStringList* aList, const std::string& aText) {
  if (!aList) return false;
  for (int32_t i = 0; i < aList->Count(); ++i)
    if (SameText((*aList)[i], aText)) return true;
  return false;
}

// aAncestors: the folders above (and including) aDir, so a link back up the tree is not walked again.
void ListFiles(const std::string& aDir, TStringList& aFiles, const TStringList* aExtensions, int32_t aDepth,
               const TStringList* aExclude, std::vector<std::pair<dev_t, ino_t>>& aAncestors) {
  const std::string dir = IncludeTrailingPathDelimiter(aDir);
  for (const TDirEntry& e : ReadEntries(dir)) {
    if (e.IsDir) {
      // Depth 0 or less keeps to the files directly in aDir, 1 adds those of its subfolders, and
      // so on down. Exclusion goes by the bare folder name at any level.
      if (aDepth <= 0 || InList(aExclude, e.Name)) continue;
      const std::pair<dev_t, ino_t> id{e.Dev, e.Ino};
      // Just the folders on the current path are compared. A link to a parent is skipped, but a
      // folder reached by two separate links is listed once under each path.
      if (std::find(aAncestors.begin(), aAncestors.end(), id) != aAncestors.end()) continue;
      aAncestors.push_back(id);
      ListFiles(dir + e.Name, aFiles, aExtensions, aDepth - 1, aExclude, aAncestors);
      // Removed again so that a sibling folder is not measured against a branch already left.
      aAncestors.pop_back();
    } else if (!aExtensions || aExtensions->Count() == 0 || InList(aExtensions, ExtractFileExt(e.Name))) {
      aFiles.Add(dir + e.Name);
    }
  }
}

TStringList ToList(const std::vector<std::string>& aTexts) {
  TStringList list;
  for (const std::string& s : aTexts) list.Add(s);
  return list;
}

// Makes the name absolute from the current folder and removes "." and ".." as text, without
// looking at links: in "/home/a", "../b/c.log" becomes "/home/b/c.log". The name is returned
// unchanged when the current folder cannot be determined.
std::string ExpandName(const std::string& aFileName) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(aFileName, ec);
  return ec ? aFileName : p.lexically_normal().string();
}

// Where a dialog starts when the caller's folder does not exist: the home folder, else "/".
std::string DefaultStartFolder() {
  const char* home = std::getenv("HOME");
  if (home && DirectoryExists(home)) return IncludeTrailingPathDelimiter(home);
  return "/";
}

// The folder dialog from aFolder: true with aFolder := the chosen folder once the person confirmed
// one that exists. A confirmed folder that is missing is made after the person agreed to it; when
// they do not, the dialog shows again.
bool SelectFolder(const std::string& aTitle, std::string& aFolder) {
  // Leaves the loop on cancel, on an existing folder, or with the outcome of creating one, so a
  // failed creation returns false. After a "no" aFolder still holds the refused name, and the next
  // round passes it to the dialog again. Because aFolder may have changed even when the result is
  // false, callers hand in something other than their own output variable.
  for (;;) {
    if (!UiServices().SelectDirectory(aTitle, aFolder) || aFolder.empty()) return false;
    if (DirectoryExists(aFolder)) return true;
    if (UiServices().AskYesNo("Confirm", "The folder \"" + aFolder + "\" does not exist. Create it?"))
      return ForceDirectories(aFolder);
  }
}

// Opens a file with the program registered for plain text (xdg-mime, then gtk-launch); false when
// that program is unknown or could not be started.
bool OpenWithTextEditor(const std::string& aFileName) {
  std::string desktop;
  // Starts at -1 so that a run that reports no exit code does not pass for success.
  int32_t exitCode = -1;
  if (!Launcher().Spawn("xdg-mime", {"query", "default", "text/plain"}, true, &desktop, &exitCode) || exitCode != 0)
    return false;
  // Keeps the first line of the answer: "editor.desktop\n" becomes "editor.desktop". Without a
  // line break find gives npos and the whole text is kept.
  desktop = Trim(desktop.substr(0, desktop.find('\n')));
  // gtk-launch expects the bare name of a desktop entry. A leading "-" would be read as an option
  // and a "/" would make it a path, so both are refused, as is an empty answer.
  const bool plainId = !desktop.empty() && desktop[0] != '-' && desktop.find('/') == std::string::npos &&
                       SameText(ExtractFileExt(desktop), ".desktop");
  return plainId && Launcher().Spawn("gtk-launch", {desktop, aFileName}, false, nullptr, nullptr);
}

}  // namespace

void TCrsFileManager::CreateObjects() {
  FPDummyImage = nullptr;
  FPLastSaveFileName = nullptr;
}

// Forgets the two pointers without deleting what they point to.
void TCrsFileManager::ReleaseObjects() {
  FPDummyImage = nullptr;
  FPLastSaveFileName = nullptr;
}

// ---- Paths and existence

bool TCrsFileManager::CrsFileExists(const std::string& aFileName) {
  struct stat st;
  // Whatever exists and is not a folder counts, so devices and pipes pass too, while a link with a
  // missing target does not.
  return StatFollow(aFileName, st) && !S_ISDIR(st.st_mode);
}

bool TCrsFileManager::CrsDirectoryExists(const std::string& aDir) {
  struct stat st;
  return StatFollow(aDir, st) && S_ISDIR(st.st_mode);
}

// Splits at the last slash, as CrsExtractFilePath does, so the two results joined give the full
// name again: "/a/b/c.txt" is "/a/b/" and "c.txt". A name that ends in a slash has an empty file
// name; one without a slash has an empty path.
std::string TCrsFileManager::CrsExtractFileName(const std::string& aFullFileName) {
  const std::size_t slash = aFullFileName.rfind('/');
  return slash == std::string::npos ? aFullFileName : aFullFileName.substr(slash + 1);
}

std::string TCrsFileManager::CrsExtractFilePath(const std::string& aFullFileName) {
  const std::size_t slash = aFullFileName.rfind('/');
  return slash == std::string::npos ? std::string() : aFullFileName.substr(0, slash + 1);
}

// ---- Listings

bool TCrsFileManager::GetFilesInDirectory(const std::string& aDir, TStringList* FilesList, bool aClearFilesList,
                                          int32_t aIncludeChildDirDepth) {
  // The typed null selects the overload with string lists, where it means no filter by extension.
  return GetFilesInDirectory(aDir, FilesList, static_cast<TStringList*>(nullptr), aClearFilesList,
                             aIncludeChildDirDepth, nullptr);
}

bool TCrsFileManager::GetFilesInDirectory(const std::string& aDir, TStringList* FilesList, TStringList* ValidExtensions,
                                          bool aClearFilesList, int32_t aIncludeChildDirDepth,
                                          TStringList* excludeFolderNames) {
  // These failures return before the clearing, so the caller's list keeps its old entries.
  if (aDir.empty() || !CrsDirectoryExists(aDir) || FilesList == nullptr) return false;
  if (aClearFilesList) FilesList->Clear();
  try {
    std::vector<std::pair<dev_t, ino_t>> ancestors;
    struct stat st;
    // The starting folder is recorded as the first ancestor, so a link below it that leads back to
    // it is not entered.
    if (StatFollow(aDir, st)) ancestors.push_back({st.st_dev, st.st_ino});
    ListFiles(aDir, *FilesList, ValidExtensions, aIncludeChildDirDepth, excludeFolderNames, ancestors);
  } catch (const std::exception&) {
    // Files added before the exception stay in the list although the result is false.
    return false;
  }
  // Tells whether the list holds anything. An existing folder without matching files gives false,
  // and with aClearFilesList off, entries from before the call are enough for true.
  return FilesList->Count() > 0;
}

bool TCrsFileManager::GetFilesInDirectory(const std::string& aDir, TStringList* FilesList,
                                          const std::vector<std::string>& ValidExtensions, bool aClearFilesList,
                                          int32_t aIncludeChildDirDepth, TStringList* excludeFolderNames) {
  // An empty vector becomes an empty list, which admits all files just as a null one does.
  TStringList extensions = ToList(ValidExtensions);
  return GetFilesInDirectory(aDir, FilesList, &extensions, aClearFilesList, aIncludeChildDirDepth, excludeFolderNames);
}

bool TCrsFileManager::GetFilesInDirectory(const std::string& aDir, TStringList* FilesList,
                                          const std::vector<std::string>& ValidExtensions,
                                          const std::vector<std::string>& ExcludeFolderNames, bool aClearFilesList,
                                          int32_t aIncludeChildDirDepth) {
  TStringList exclude = ToList(ExcludeFolderNames);
  return GetFilesInDirectory(aDir, FilesList, ValidExtensions, aClearFilesList, aIncludeChildDirDepth, &exclude);
}

int32_t TCrsFileManager::GetFilesCountInDirectory(const std::string& aDir, TStringList* ValidExtensions,
                                                  int32_t aIncludeChildDirDepth, TStringList* excludeFolderNames) {
  TStringList files;
  // The result is ignored on purpose of counting: for a missing folder the local list stays empty
  // and the count is 0.
  GetFilesInDirectory(aDir, &files, ValidExtensions, true, aIncludeChildDirDepth, excludeFolderNames);
  return files.Count();
}

int32_t TCrsFileManager::GetFilesCountInDirectory(const std::string& aDir,
                                                  const std::vector<std::string>& ValidExtensions,
                                                  int32_t aIncludeChildDirDepth, TStringList* excludeFolderNames) {
  TStringList extensions = ToList(ValidExtensions);
  return GetFilesCountInDirectory(aDir, &extensions, aIncludeChildDirDepth, excludeFolderNames);
}

// Lists the direct subfolders with their full path and leaves out names that start with a dot.
// GetList_Dir_Files differs in both: it adds bare names, hidden ones included.
bool TCrsFileManager::GetFoldersInDirectory(const std::string& aDir, TStringList* FoldersList) {
  if (!CrsDirectoryExists(aDir) || FoldersList == nullptr) return false;
  FoldersList->Clear();
  try {
    const std::string dir = IncludeTrailingPathDelimiter(aDir);
    for (const TDirEntry& e : ReadEntries(dir))
      if (e.IsDir && e.Name[0] != '.') FoldersList->Add(dir + e.Name);
  } catch (const std::exception&) {
  }
  return FoldersList->Count() > 0;
}

void TCrsFileManager::GetList_Dir_Files(const std::string& sDir, TStringList* aDirLst, TStringList* aFnLst,
                                        bool aClearList) {
  // Both lists are required. They are cleared before the folder is tested, so with aClearList a
  // missing folder leaves them empty and not with the previous content.
  if (aDirLst == nullptr || aFnLst == nullptr) return;
  if (aClearList) {
    aDirLst->Clear();
    aFnLst->Clear();
  }
  if (!CrsDirectoryExists(sDir)) return;
  // The search pattern is sDir + "*": its folder part is searched for names starting with its name part.
  const std::string pattern = sDir + "*";
  // For "/a/b/" the folder is "/a/b/" and the prefix is empty, so all entries are taken. For
  // "/a/b" the folder is "/a/" and the prefix "b", so the entries of "/a/" that begin with "b" or
  // "B" are taken.
  const std::string folder = CrsExtractFilePath(pattern);
  const std::string prefix = CrsExtractFileName(sDir);
  // A bare name such as "src" has no folder part, so the current folder is searched.
  for (const TDirEntry& e : ReadEntries(folder.empty() ? std::string(".") : folder)) {
    if (!prefix.empty() && !SameText(e.Name.substr(0, prefix.size()), prefix)) continue;
    (e.IsDir ? aDirLst : aFnLst)->Add(e.Name);
  }
}

// ---- Opening

bool TCrsFileManager::CrsOpenFile(const std::string& aFileName, bool aIsTextFile) {
  if (!CrsFileExists(aFileName)) return false;
  // An argument list needs no quotes around blanks; a full name cannot be read as an option.
  const std::string file = ExpandName(aFileName);
  const std::string ext = ExtractFileExt(file);
  const bool isTextLike = aIsTextFile || SameText(ext, ".dxf") || SameText(ext, ".log");
  // Other files go to their own program first and to the text program if that fails. Text files,
  // including ".dxf" and ".log" whatever aIsTextFile says, take the same two steps in reverse.
  if (!isTextLike && Launcher().OpenDocument(file)) return true;
  return OpenWithTextEditor(file) || (isTextLike && Launcher().OpenDocument(file));
}

void TCrsFileManager::CrsOpenUrL(const std::string& sWeb) { ShellOpenFile(sWeb); }

void TCrsFileManager::CrsShowFileExplorer(const std::string& atDir) {
  ExecuteFile(nullptr, "explore", atDir, "", "", 1);
}

// ---- Sizes, version, user

uint32_t TCrsFileManager::FileSizeByte(const std::string& fn) {
  if (!CrsFileExists(fn)) return 0;
  const int fd = ::open(fn.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EStreamError("Cannot open file \"" + fn + "\"");
  struct stat st;
  // The outcome is kept in ok so that the descriptor is closed before either exception below can
  // leave the method.
  const bool ok = fstat(fd, &st) == 0;
  ::close(fd);
  if (!ok) throw EStreamError("Cannot open file \"" + fn + "\"");
  // The result has 32 bits: 4294967295 bytes still fit, while 4294967296 raise ERangeError and are
  // not cut down to 0.
  if (st.st_size >= (int64_t(1) << 32)) throw ERangeError();
  return static_cast<uint32_t>(st.st_size);
}

// Asks for the size by name without opening the file, so a file that may not be read still has
// one, and the 32-bit limit of FileSizeByte does not apply. 1572864 bytes give 1.5; a missing file
// or a folder gives 0.
double TCrsFileManager::FileSizeMegaByte(const std::string& fn) {
  struct stat st;
  if (!StatFollow(fn, st) || S_ISDIR(st.st_mode)) return 0;
  return static_cast<double>(st.st_size) / 1048576.0;
}

std::string TCrsFileManager::GetAppVersion_Major_Minor_Release_Build() {
  uint16_t major, minor, release, build;
  // On Linux /proc/self/exe leads to the running program, whatever its name or the current folder.
  // The four numbers are used only after a successful read; otherwise the text is empty.
  if (!ReadFileVersionMarker("/proc/self/exe", major, minor, release, build)) return {};
  return Format("%d.%d.%d.%d", {int32_t{major}, int32_t{minor}, int32_t{release}, int32_t{build}});
}

std::string TCrsFileManager::CurrentUserName() { return GetCurrentUserName(); }

// ---- Folders of the user

std::string TCrsFileManager::UserDir() { return IncludeTrailingPathDelimiter(XdgConfigHome()); }

std::string TCrsFileManager::DefaultRoot() { return UserDir() + "Skelvarin" + PathDelim; }

std::string TCrsFileManager::DefaultUnZipRoot() {
  // The program's file name without its extension becomes a folder of its own, so a program "tool"
  // unpacks into "tool/unzip/" below DefaultRoot().
  const std::string root = DefaultRoot() + ChangeFileExt(ExtractFileName(ExecutableFileName()), "") + PathDelim;
  const std::string unzip = root + "unzip" + PathDelim;
  // Created with its parents, so an archive is never extracted towards a missing folder.
  ForceDirectories(unzip);
  return unzip;
}

// ---- Dialogs

bool TCrsFileManager::CrsSelectDirectory(std::string& aSelDir, const std::string& sTitle,
                                         const TSetStringProc& /*prcOnSelectDirectory*/) {
  const std::string title = !sTitle.empty() ? sTitle : Format("%s %s", {WordVerbs[8], WordNouns[14]});
  // The dialog works on a copy, so aSelDir is unchanged after a cancel even if SelectFolder has
  // altered the name.
  std::string folder = CrsDirectoryExists(aSelDir) ? aSelDir : DefaultStartFolder();
  if (!SelectFolder(title, folder)) return false;
  aSelDir = IncludeTrailingPathDelimiter(folder);
  return true;
}

bool TCrsFileManager::CrsSelectDirectory1(std::string& aSelDir, const std::string& sTitle) {
  // Begins with an empty folder, so aSelDir does not set the starting place as it does in
  // CrsSelectDirectory. The chosen folder is also returned as it came, without a delimiter added.
  FGetString.clear();
  const std::string title = !sTitle.empty() ? sTitle : Format("%s %s", {WordVerbs[8], WordNouns[14]});
  const bool result = SelectFolder(title, FGetString);
  if (result) aSelDir = FGetString;
  FGetString.clear();
  return result;
}

bool TCrsFileManager::CrsSelectFile(std::string& aFile, const std::string& sTitle, const std::string& sFilter,
                                    int32_t* pFilterIndex, bool inSaveDialog, const TSetStringProc& /*prcOnSelectFile*/,
                                    bool /*multiSelect*/) {
  TFileDialogOptions options;
  options.FilterIndex = pFilterIndex ? *pFilterIndex : 1;
  options.Title =
      !sTitle.empty() ? sTitle : Format("%s %s %s %s", {WordVerbs[8], WordAdverbs[9], WordVerbs[7], WordNouns[0]});
  options.Filter = !sFilter.empty() ? sFilter : "All File(*.*)|*.*";
  std::string startDir = CrsExtractFilePath(aFile);
  // Covers both a folder that is gone and an aFile without a path, whose folder part is empty.
  if (!CrsDirectoryExists(startDir)) startDir = DefaultStartFolder();
  options.InitialDir = startDir;
  const std::string name = CrsExtractFileName(aFile);
  // For "/a/b/c.txt" a save dialog is given the full name and an open dialog "c.txt". If "/a/b/"
  // is missing, the save name moves to the starting folder chosen above.
  options.FileName = inSaveDialog ? IncludeTrailingPathDelimiter(startDir) + name : name;
  // A separate variable takes the dialog's filter, so the caller's index changes only together
  // with aFile, after a confirmed choice.
  int32_t chosenFilter = options.FilterIndex;
  options.ChosenFilterIndex = &chosenFilter;
  std::string chosen;
  const bool ok =
      inSaveDialog ? UiServices().SaveFileDialog(options, chosen) : UiServices().OpenFileDialog(options, chosen);
  if (!ok || chosen.empty()) return false;
  aFile = chosen;
  if (pFilterIndex) *pFilterIndex = chosenFilter;
  return true;
}

// Has to run before the file browser shows a folder, since TCrsFileBrowser uses this pointer
// without testing it.
void CrsFileManageStartup() { CrsFileManager = TCrsFileManager::Create(); }
void CrsFileManageShutdown() { CrsFileManager->Free(); }
