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
  int32_t GetFilesCountInDirectory(const std::string& aDir, TStringList* ValidExtensions, int32_t aIncludeChildDirDepth,
                                   TStringList* excludeFolderNames);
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

  // ---- Archives through external programs (CrsFileManageArchive.cpp). The program is a full file
  // name (or a bare name looked up in PATH); it runs with an argument list, never through a shell, in
  // a working folder of its own, and the result is its exit status and the files it left. Packing
  // creates the archive's folder (one level) when missing.
  // tar -czvf <archive> <folder name>, run in the folder's parent.
  bool CrsCompressTgzFile_Folder(const std::string& fullTarExe, const std::string& aFullFolder,
                                 const std::string& aCompressFullFn);
  // zip [-P password] -r <archive with ".zip"> <files...>.
  bool CrsCompressZipFile_Files(const std::string& fullZipExe, TStringList* aFullFiles,
                                const std::string& aCompressFullFn, const std::string& aZipPassword);
  // zip [-P password] -r <archive> <folder name>/*, run in the folder's parent.
  bool CrsCompressZipFile_Folder(const std::string& fullZipExe, const std::string& aFullFolder,
                                 const std::string& aCompressFullFn, const std::string& aZipPassword);
  // By the archive's extension (".tgz", ".zip", ".rar", ASCII case ignored); false for any other.
  bool CrsUnZipFile(const std::string& fullUnCompressExe, const std::string& aFullCompressedFn,
                    const std::string& aUnCompressedFolder, const std::string& aUnZipPassword);
  // tar -xzvf <archive> in the target folder; the archive is read in place, never copied or deleted.
  bool CrsUnZipFile_Tar(const std::string& fullTarExe, const std::string& aFullTgzFn,
                        const std::string& aUnZippedFolder);
  // unzip [-P password] -o <archive> -d <target>; exit status 0 or 1 (warnings) counts as success.
  bool CrsUnZipFile_Zip(const std::string& fullZipExe, const std::string& aFullZipFn,
                        const std::string& aUnZippedFolder, const std::string& aUnZipPassword);
  // <rar program> x -o+ <archive> <target>/ watched: every 100th turn OnRunningProgress, and the UI
  // stop request or a 3-minute wait asks whether to stop. False when stopped or when it failed.
  bool CrsUnZipFile_Rar(const std::string& fullRarExe, const std::string& aFullRarFn,
                        const std::string& aUnZippedFolder);
  // The first path component of the first entry of tar -tzf <archive>.
  bool CrsGetTgzContents_FirstFolder(const std::string& fullTarExe, const std::string& aFullTgzFn,
                                     std::string& aFirstDirInTgzContent);
  // Packs and unpacks a small folder in sDir with "Exes/zip" and "Exes/unzip" beside the program
  // (else zip and unzip from PATH).
  bool DirectoryCanZipUnZip(const std::string& sDir);

  // ---- Copying, deleting and searching (CrsFileManageCopy.cpp)
  // Copies source to dest (CopyFileWhole: whole or not at all), never over an existing file, not even
  // one made while the copy runs; false when both name the same file, source is missing or the copy
  // fails. An empty dest raises ERangeError.
  bool CrsCopyFile(const std::string& source, const std::string& dest, bool blDelete);
  // Copies the tree frDir into toDir (created one level) down to aDepth levels (0 or less: all),
  // replacing files (CopyTreeWhole: a file that fails to copy stays as it was). Refused (false) when
  // toDir is frDir or lies inside it. True only when every entry was copied: an entry that failed or
  // could not be read makes it false, never an exception. Links are copied as links, never followed.
  bool CrsCopyDirectory(const std::string& frDir, const std::string& toDir, int32_t aDepth);
  // Deletes the file (write permission is not needed for that on Linux); failures are silent.
  void CrsDeletefile(const std::string& aFn);
  // Deletes the files whose extension is in delExtensions (all when empty) through the tree, and
  // with removeSubFolders the subfolders too. A folder named "Roaming" is left alone; links to
  // folders are removed as links, never entered. True when no file to delete was left.
  bool CrsDeleteFilesInFolder(const std::string& aFolder, const std::vector<std::string>& delExtensions,
                              bool removeSubFolders);
  // Empties and removes the folder; failures are silent.
  void CrsRemoveDir(const std::string& aDir);
  // The byte offset of the first match of forString's UTF-8 bytes (ASCII case ignored unless
  // caseSensitive); -1 when absent or either text is empty. A match never spans a zero byte.
  // EInOutError when the file cannot be opened or read.
  int32_t ScanFile(const std::string& fn, const std::string& forString, bool caseSensitive);
  // Overwrites the first match in place with the first bytes of aToString (at most the match's
  // length); the file's length never changes. False when nothing matched or on an I/O error.
  bool ReplaceStringInFile(const std::string& fn, const std::string& aFrString, const std::string& aToString,
                           bool caseSensitive);
  // Five lines, each ending in a carriage return: the path and its creation, last access, last write
  // and modified times. Empty when path does not exist.
  void DirectoryDateTimeInfo(const std::string& path, std::string& sInfo);
  // One time stamp of path (universal time; ftModified in local time); 0 when it does not exist.
  void DirectoryDateTimeInfo1(const std::string& path, TFileTimeType atTimeTp, double& infoTime);

  // ---- Code pages, memory and web files (CrsFileManageCodePage.cpp). Conversions replace every
  // character by its table entry; a character above 255 raises ERangeError (those before it are done).
  void String_EBCDIC_CP037_To_Ascii(std::u16string& str);
  void String_EBCDIC_CP500_To_Ascii(std::u16string& str);
  void String_EIA_CP037_To_Ascii(std::u16string& str);
  void String_Ascii_To_Ascii(std::u16string& str);
  // The range between startID and endID (either order), clipped to 0..8191.
  void CharBuffer_EBCDIC_CP037_To_Ascii(TConstChars& buf, int32_t startID, int32_t endID);
  void CharBuffer_EBCDIC_CP500_To_Ascii(TConstChars& buf, int32_t startID, int32_t endID);
  void CharBuffer_EIA_CP037_To_Ascii(TConstChars& buf, int32_t startID, int32_t endID);
  void CharBuffer_Ascii_To_Ascii(TConstChars& buf, int32_t startID, int32_t endID);
  // MemTotal and MemAvailable of /proc/meminfo in MiB; 0 when unreadable.
  double TotalsystemMemoryMegaBytes();
  double AvailableSystemMemoryMegaBytes();
  // Whether the address answers 200 or 401 (redirects followed). Never raises.
  bool Exists_Web(const std::string& sWeb);
  // The body (bytes as received) of a fresh GET; true when it is not empty. Never raises.
  bool Get_UrlFileContent(const std::string& sWebFile, std::string& sContent);
  // Console programs only (IsConsoleProgram): the body cut into lines at each line feed.
  bool Get_UrlFileContent1(const std::string& sWebFile, TStringList* sContents);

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

// The EBCDIC (code pages 037 and 500) and EIA punched-tape tables of the converters.
const std::array<uint16_t, 256>& EbcdicToAsciiTable();
const std::array<uint16_t, 256>& EiaToAsciiTable();
// Whether the program runs as a console program (true until the windowed shell clears it).
bool IsConsoleProgram();
void SetConsoleProgram(bool aValue);

void CrsFileManageStartup();
void CrsFileManageShutdown();
