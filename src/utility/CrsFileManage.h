#pragma once
// The file and folder service: existence tests, path parts, listings of folder trees with extension and
// folder filters, opening files and web addresses with their default programs, sizes, the program's
// version, the user's folders and the folder and file dialogs. Programs are started through the
// launcher hook and dialogs shown through the UI services, so nothing here blocks or starts a program
// in a test. Listings come sorted by name (ASCII case ignored), whatever order the file system keeps.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "math2d/M2dTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TBitmap;
class TStringList;

enum TFileTimeType : uint8_t { ftCreate, ftLastAccess, ftLastWrite, ftModified };

// Exactly 8192 16-bit characters.
using TConstChars = std::array<uint16_t, 8192>;

class TAbstractCrsFileManager {};

class TCrsFileManager;
extern TCrsFileManager* CrsFileManager;

class TCrsFileManager : public TAbstractCrsFileManager, public TService<TCrsFileManager, &CrsFileManager> {
  RV_SERVICE(TCrsFileManager, CrsFileManager)

 public:
  static constexpr const char* UnitName = "CrsFileManage";

  // ---- Paths and existence
  // True when a file (not a folder) of that name exists, following symbolic links.
  bool CrsFileExists(const std::string& aFileName);
  // True when the folder exists (a trailing delimiter is allowed); false for an empty name.
  bool CrsDirectoryExists(const std::string& aDir);
  // The part after the last '/' (a ':' is an ordinary character of a name here).
  std::string CrsExtractFileName(const std::string& aFullFileName);
  // The part up to and including the last '/'.
  std::string CrsExtractFilePath(const std::string& aFullFileName);

  // ---- Listings. The core form: every file of aDir (full paths, appended to FilesList, emptied
  // first when aClearFilesList) whose extension (".jpg", with the dot, ASCII case ignored) is in
  // ValidExtensions (nil or empty: every file), descending aIncludeChildDirDepth levels into
  // subfolders whose bare name is not in excludeFolderNames (ASCII case ignored). A subfolder's files
  // follow at the subfolder's place among the sorted entries. False with the list untouched when aDir
  // is empty or missing or FilesList is nil; otherwise true when FilesList holds any line.
  bool GetFilesInDirectory(const std::string& aDir, TStringList* FilesList, bool aClearFilesList,
                           int32_t aIncludeChildDirDepth);
  bool GetFilesInDirectory(const std::string& aDir, TStringList* FilesList, TStringList* ValidExtensions,
                           bool aClearFilesList, int32_t aIncludeChildDirDepth, TStringList* excludeFolderNames);
  bool GetFilesInDirectory(const std::string& aDir, TStringList* FilesList,
                           const std::vector<std::string>& ValidExtensions, bool aClearFilesList,
                           int32_t aIncludeChildDirDepth, TStringList* excludeFolderNames);
  bool GetFilesInDirectory(const std::string& aDir, TStringList* FilesList,
                           const std::vector<std::string>& ValidExtensions,
                           const std::vector<std::string>& ExcludeFolderNames, bool aClearFilesList,
                           int32_t aIncludeChildDirDepth);
  // The number of files the core listing finds.
  int32_t GetFilesCountInDirectory(const std::string& aDir, TStringList* ValidExtensions,
                                   int32_t aIncludeChildDirDepth, TStringList* excludeFolderNames);
  int32_t GetFilesCountInDirectory(const std::string& aDir, const std::vector<std::string>& ValidExtensions,
                                   int32_t aIncludeChildDirDepth, TStringList* excludeFolderNames);
  // The subfolders of aDir (full paths, no trailing '/'), leaving out every name that starts with '.';
  // FoldersList is emptied first. True when it is not empty.
  bool GetFoldersInDirectory(const std::string& aDir, TStringList* FoldersList);
  // Bare names of the subfolders and of the other entries of sDir, which ends with '/' (without it,
  // the entries of its parent whose names start with its last part). Nothing when either list is nil.
  void GetList_Dir_Files(const std::string& sDir, TStringList* aDirLst, TStringList* aFnLst, bool aClearList);

  // ---- Opening. Files open with their default program (xdg-open); text-like files (aIsTextFile, or
  // ".dxf" and ".log") with the program registered for text/plain, else the default. False, starting
  // nothing, for a missing file; otherwise whether a program was started.
  bool CrsOpenFile(const std::string& aFileName, bool aIsTextFile);
  // A file or web address with its default program.
  void CrsOpenUrL(const std::string& sWeb);
  // The folder in the file manager.
  void CrsShowFileExplorer(const std::string& atDir);

  // ---- Sizes, version, user
  // The size in bytes; 0 when the file does not exist; 4 GiB or more raises ERangeError; a file that
  // exists but cannot be opened raises EStreamError.
  uint32_t FileSizeByte(const std::string& fn);
  // The size in bytes / 1048576; 0 when the file does not exist.
  double FileSizeMegaByte(const std::string& fn);
  // "major.minor.release.build" of the running program; "" when it carries no version.
  std::string GetAppVersion_Major_Minor_Release_Build();
  // The logged-on user's name, "Unknown" when the system cannot tell.
  std::string CurrentUserName();

  // ---- Folders of the user. UserDir: $XDG_CONFIG_HOME (default ~/.config) with '/'. DefaultRoot:
  // UserDir + "Skelvarin/" (not created). DefaultUnZipRoot: DefaultRoot + program name + "/unzip/",
  // created with every missing parent.
  std::string UserDir();
  std::string DefaultRoot();
  std::string DefaultUnZipRoot();

  // ---- Dialogs (through the UI services). A missing start folder starts at the home folder. A
  // confirmed folder that is missing is made once the person agrees; otherwise the dialog shows again.
  // The folder dialog: true with aSelDir := the chosen folder + '/' when the person confirmed a folder
  // that exists; false with aSelDir unchanged on Cancel or when the folder cannot be made.
  bool CrsSelectDirectory(std::string& aSelDir, const std::string& sTitle, const TSetStringProc& prcOnSelectDirectory);
  // The same dialog from no folder: true with aSelDir := the chosen folder (no trailing '/').
  bool CrsSelectDirectory1(std::string& aSelDir, const std::string& sTitle);
  // The open (or save) dialog: true with aFile := the chosen file on OK; false with aFile unchanged.
  // The filter index is taken from pFilterIndex (1 when nil) and the one the person chose is stored
  // back on OK. A dialog shows one file name, so multiSelect yields the first file.
  bool CrsSelectFile(std::string& aFile, const std::string& sTitle, const std::string& sFilter, int32_t* pFilterIndex,
                     bool inSaveDialog, const TSetStringProc& prcOnSelectFile, bool multiSelect);

  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(const TRunningProgressProc& aProc) { FOnRunningProgress = aProc; }
  const TOnOutputLogInfoProc& OnOutputLogInfo() const { return FOnOutputLogInfo; }
  void SetOnOutputLogInfo(const TOnOutputLogInfoProc& aProc) { FOnOutputLogInfo = aProc; }

 private:
  TCrsFileManager() = default;
  ~TCrsFileManager() = default;
  // The settings steps neither open nor create the settings file.
  void CreateObjects();
  void ReleaseObjects();

  std::string FGetString;
  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;
  TBitmap* FPDummyImage = nullptr;  // not owned
  bool FGetFileName = false;
  std::string* FPLastSaveFileName = nullptr;  // not owned
  std::string* FPLastLoadFileName = nullptr;  // not owned
};

void CrsFileManageStartup();
void CrsFileManageShutdown();
