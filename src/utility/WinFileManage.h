#pragma once
// Module WinFileManage: the registry service TWinRegistryManager and the file service TWinFileManager
// built on it, reached through the one shared instance WinFileManager.
//
// Sections:
//   TWinRegistryManager  writability probes, existence tests, typed values and keys of the key store
//   TWinFileManager      folders and drives taken at construction, file attributes, sizes, versions,
//                        folder creation, block copy, the per-user folder, the per-program record
//   Shell registration   associations, start-up entries, shortcuts (key store and .desktop files), users
//   Search and drives    name search, listings, mount points, free space, hidden names, content scan
//   Times and deletion   file times (packed DOS form), copies, the trash, tree removal, the worker
//   Processes            /proc process list, files in use, memory, shortcut targets, stream helpers
//   Versions             our executables carry the marker "@(#)FILEVERSION 1.0.1.1"; the version
//                        readers find it by scanning the file
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/KeyStore.h"
#include "platform/StringList.h"

enum TFileAttr : uint8_t { faReadOnly, faNotReadOnly, faHiden, faNotHiden };

// Attribute bits of a folder entry as the enumeration below reports and selects them. A name that
// starts with '.' is hidden; every entry that is not a folder counts as an archive.
constexpr int32_t faHidden = 0x02;
constexpr int32_t faSysFile = 0x04;
constexpr int32_t faVolumeID = 0x08;
constexpr int32_t faDirectory = 0x10;
constexpr int32_t faArchive = 0x20;
constexpr int32_t faAnyFile = 0x1FF;

// One entry of a folder enumeration, and where the enumeration stands.
struct TSearchRec {
  std::string Name;  // bare name
  int32_t Attr = 0;
  int64_t Size = 0;
  // The matching entries, taken when the enumeration starts.
  std::vector<TSearchRec> FEntries;
  std::size_t FNext = 0;
};

// The system's version record as the service keeps it. On Linux the platform id is always 2 (the NT
// branch of every two-branch operation) and the numbers are the kernel's release.
struct TOSVersionInfoW {
  uint32_t dwOSVersionInfoSize;
  uint32_t dwMajorVersion;
  uint32_t dwMinorVersion;
  uint32_t dwBuildNumber;
  uint32_t dwPlatformId;
  uint16_t szCSDVersion[128];
};
static_assert(sizeof(TOSVersionInfoW) == 276);

// The information record a program keeps about itself under
// HKEY_CURRENT_USER "\Software\Skelvarin_Tech\<program name>\".
struct TRegExeInfo {
  std::string rFullFileName;
  std::string rVersion;
  std::string rAuthor;
  std::string rAuthorEmail;
  std::string rAuthorWeb;
  TDateTime rLastRunTime = 0;
  int32_t rVerMajor = 0;
  int32_t rVerMinor = 0;
  int32_t rVerRelease = 0;
  int32_t rVerBuild = 0;
};

// The version our executables carry.
inline constexpr const char* AppFileVersion = "1.0.1.1";

// Reads the version marker of a file: true with the four parts when the file holds one.
bool ReadFileVersionMarker(const std::string& aFileName, uint16_t& aMajor, uint16_t& aMinor, uint16_t& aRelease,
                           uint16_t& aBuild);

enum TOSProduct : uint8_t {
  osUnknown,
  osWin95,
  osWin98,
  osWinMe,
  osWinNT4,
  osWin2000,
  osWinXP,
  osWinServer2003,
  osWinServer2008,
  osVista,
  osWin7,
  osWin8
};

// The packed date-time of old directory entries: date in the high 16 bits (years since 1980, month,
// day), time in the low 16 bits (hour, minute, seconds / 2). Packing truncates to two seconds and
// fails outside 1980..2107; unpacking fails for a field out of range.
bool DateTimeToDosDateTime(TDateTime aValue, uint32_t& aPacked);
bool DosDateTimeToDateTime(uint32_t aPacked, TDateTime& aValue);

class TIniFile;
class TMemoryStream;
class TWinRegistryManager;
class TWinFileManager;
extern TWinRegistryManager* WinRegistryManager;  // the base's instance variable
extern TWinFileManager* WinFileManager;

// ============================================================================ TWinRegistryManager
class TWinRegistryManager {
 public:
  static constexpr const char* UnitName = "WinFileManage";

  const std::string& UnitFileName() const { return FUnitFileName; }
  // Whether the program's folder (the folder of the executable) could be written at start-up.
  bool ApplicationRootWritable() const { return FApplicationRootWritable; }
  // Whether "/" can be written.
  bool IsAdministrator() { return DirectoryWritable("/"); }
  const TOSVersionInfoW& OSVerInfo() const { return mOSVerInfo; }
  // Holders of the base's instance.
  static int32_t BaseRefCount() { return FBaseHolderCount; }

  // Sets the module name and probes the program's folder.
  void CheckApplicationRootWritable();
  // Tests stand in for a program folder that cannot be written (root writes into any folder).
  void SetApplicationRootWritable(bool aValue) { FApplicationRootWritable = aValue; }
  // Creates, writes and deletes a uniquely named probe file in aDir; true when all of that worked.
  // Never touches an existing file.
  bool DirectoryWritable(const std::string& aDir);

  // The existence tests every file operation makes first (symbolic links followed).
  bool WinFileExists(const std::string& aFileName);
  bool WinDirectoryExists(const std::string& aDir);
  // Enumerates the entries of the folder aDir in name order (ASCII case ignored), "." and ".." left
  // out. Ordinary files always match; folders, hidden and system entries only when their bits are in
  // aAttr (faAnyFile: everything). True with the first match in aRec; false when the folder is
  // missing or nothing matches. WinFindNext moves to the next match (false at the end);
  // WinFindClose ends the enumeration.
  bool WinFindFirst(const std::string& aDir, int32_t aAttr, TSearchRec& aRec);
  bool WinFindNext(TSearchRec& aRec);
  void WinFindClose(TSearchRec& aRec);

  // ---- Values. Each opens rPath (one trailing '\' removed) under root without creating it. A read of
  // a missing key gives the default shown; of a missing or mistyped value ERegistryError, except for
  // strings, which read "". A write to a missing key writes nothing and gives false.
  std::string ReadStringValue(uint32_t root, const std::string& rPath, const std::string& rValue);
  // The bytes copied into Buffer; 0 for a missing key or value.
  int32_t ReadBinaryDataValue(uint32_t root, const std::string& rPath, const std::string& rValue, void* Buffer,
                              int32_t Buffersize);
  bool ReadBoolValue(uint32_t root, const std::string& rPath, const std::string& rValue);           // false
  Currency ReadCurrencyValue(uint32_t root, const std::string& rPath, const std::string& rValue);   // 0
  TDateTime ReadDateTimeValue(uint32_t root, const std::string& rPath, const std::string& rValue);  // Now
  TDateTime ReadDateValue(uint32_t root, const std::string& rPath, const std::string& rValue);      // Now
  double ReadFloatValue(uint32_t root, const std::string& rPath, const std::string& rValue);        // 0
  int32_t ReadIntegerValue(uint32_t root, const std::string& rPath, const std::string& rValue);     // 0
  TDateTime ReadTimeValue(uint32_t root, const std::string& rPath, const std::string& rValue);      // Now
  bool WriteBinaryDataValue(uint32_t root, const std::string& rPath, const std::string& rValue, const void* Buffer,
                            int32_t Buffersize);
  bool WriteBoolValue(uint32_t root, const std::string& rPath, const std::string& rValue, bool data);
  bool WriteCurrencyValue(uint32_t root, const std::string& rPath, const std::string& rValue, Currency data);
  bool WriteDateTimeValue(uint32_t root, const std::string& rPath, const std::string& rValue, TDateTime data);
  bool WriteDateValue(uint32_t root, const std::string& rPath, const std::string& rValue, TDateTime data);
  bool WriteFloatValue(uint32_t root, const std::string& rPath, const std::string& rValue, double data);
  bool WriteIntegerValue(uint32_t root, const std::string& rPath, const std::string& rValue, int32_t data);
  bool WriteStringValue(uint32_t root, const std::string& rPath, const std::string& rValue, const std::string& data);
  bool WriteTimeValue(uint32_t root, const std::string& rPath, const std::string& rValue, TDateTime data);

  // ---- Keys; every error gives the negative result.
  bool RegPathExists(uint32_t root, const std::string& rPath);
  // Whether rPath has a direct subkey named rKey (ASCII case ignored).
  bool RegKeyExists(uint32_t root, const std::string& rPath, const std::string& rKey);
  // Searches the whole root, at most 20 levels deep, for a key named rKey: "<root name>\<key>" for a
  // top-level key, "<root name>\<path of its parent>\<rKey>" below; "" when not found. A root that is
  // not a predefined key raises ERangeError. Shows the hourglass while it runs.
  std::string RegKeyExists(uint32_t root, const std::string& rKey);
  bool RegValueExists(uint32_t root, const std::string& rPath, const std::string& rValue);
  // Deletes the subkey rKey of rPath with everything below it.
  bool DeleteRegKey(uint32_t root, const std::string& rPath, const std::string& rKey);
  bool DeleteRegValue(uint32_t root, const std::string& rPath, const std::string& rValue);
  // Creates rFullKey with its missing parents; errors are swallowed.
  void CreateRegPathKey(uint32_t root, const std::string& rFullKey);

  // ---- Shell registration. Every operation writes the key-store keys of the Windows shell and, where
  // the Linux desktop has one, its freedesktop counterpart for the current user; an extension may be
  // given with or without its dot. The program is the file as given (no ".exe" is put in). Linux keeps
  // all of this per user, so no operation asks for administrator rights.
  // Classic association: ".ext" -> "extfile", its icon and its open command ("program" "%1") under
  // the classes root; plus <program>.desktop in $XDG_DATA_HOME/applications with the extension's
  // MIME type, a MIME glob package and the default program in mimeapps.list. False when the program
  // file is missing, the extension empty or not a plain name.
  bool WinRegistryManagertToFile(const std::string& ext, const std::string& FullExeFn);
  // Per-user association: "\Software\Classes\Applications\<file>\Shell\Open\Command" and the
  // extension's "Application" value under the current user, plus the same freedesktop files.
  bool WinRegistryManagertToExeWinXP(const std::string& ext, const std::string& FullExeFn);
  // The per-user association, then whether the extension's "Application" value names the program.
  bool ExtAssociatedByExe(const std::string& ext, const std::string& FullExeFn);
  // Deletes the extension's "Application" value when it names the program, and the program's default
  // for the extension's MIME type; a value naming another program stays. False for an empty ext.
  bool UnWinRegistryManagertFromExeWinXP(const std::string& ext, const std::string& FullExeFn);
  // The open command registered for the extension under the classes root; "" when none.
  std::string GetAssociatedFileByExt(const std::string& ext);
  // A context-menu entry under "\*\ShellEx\ContextMenuHandlers\<name>" for the first extension of
  // the comma list that has a file type; false when none has. Key store only: file managers keep such
  // menus each their own way.
  bool AddExeToPopMenu(const std::string& ext, const std::string& FullExeFn);
  // The start-up entry: the value <name> of the local machine's "...\CurrentVersion\Run" key and
  // $XDG_CONFIG_HOME/autostart/<name>.desktop. False when the file is missing.
  bool RegisterWinBootExe(const std::string& exefn);
  // A launcher <name>.desktop (executable, as desktops ask of trusted launchers) in the desktop
  // folder of user-dirs.dirs that starts AFilePath with AArguments (split by the command-line rules)
  // in its folder. False when the file is missing or the launcher cannot be written.
  bool AddDesktopIcon(const std::string& AFilePath, const std::string& AArguments);
  // A folder of the user's program menu ($XDG_DATA_HOME/applications/<aFolderName>); true when made
  // or already there. A name that is empty, absolute or holds ".." is refused.
  bool AddProgramGroup(const std::string& aFolderName);
  // Asks the file manager for the file's property window (org.freedesktop.FileManager1 through
  // gdbus) and returns at once; nothing for a missing file.
  void ShowFileProperties(const std::string& FullFn);
  // "package : apt remove package" for every installed Debian package, in dpkg's order. Nothing for nil.
  void EnumerateInstalledApplications(TStringList* appLst);
  // "name : comment" for root and every account with a uid of 1000 or more (not "nobody"), in the
  // order of the account database. Nothing for nil.
  void EnumerateUsers(TStringList* usrLst);

 protected:
  TWinRegistryManager() = default;
  virtual ~TWinRegistryManager() = default;
  TWinRegistryManager(const TWinRegistryManager&) = delete;
  TWinRegistryManager& operator=(const TWinRegistryManager&) = delete;

  // The shared object: made by aMake when the base variable is empty (then probed), one more holder
  // on the base count.
  static TWinRegistryManager* NewInstance(TWinRegistryManager* (*aMake)());
  // One holder off the base count; the last frees the object and clears the base variable.
  virtual void FreeInstance();

  std::string FUnitFileName;
  bool FApplicationRootWritable = false;
  TOSVersionInfoW mOSVerInfo{};

 private:
  static inline uint8_t FBaseHolderCount = 0;
};

// ============================================================================ TWinFileManager
class TWinFileManager : public TWinRegistryManager {
 public:
  // The module's start-up and shutdown: the shared instance, built and released once.
  static TWinFileManager* Create();
  void Free();
  static TWinFileManager* NewInstance();
  static int32_t RefCount() { return FHolderCount; }

  bool SearchAllDrives() const { return mSearchAllDrives; }
  void SetSearchAllDrives(bool aValue) { mSearchAllDrives = aValue; }
  TStringList* DriveList() const { return mDrvList.get(); }
  TStringList* FindList() const { return mFindList.get(); }
  // "/usr/lib" and "/" (fixed), and the current folder at construction.
  const std::string& SystemDirectory() const { return mSystemDir; }
  const std::string& WindowsDirectory() const { return mWindowsDir; }
  const std::string& CurrentDirectory() const { return mCurDir; }
  bool StopMultiThread() const { return FStopMultiThread; }

  // The logged-on user's name; "Unknown" when the system cannot tell.
  std::string CurrentUserName();
  // The system's temporary folder with a trailing '/'.
  std::string TempDirectory();
  // XdgConfigHome() (platform/FreeDesktop.h) + the program's name + '/'; created when missing.
  std::string UserAppRoot();

  // Deletes a file (not a folder); true when it was deleted.
  bool DelFile(const std::string& fn);
  // Read-only clears every write permission bit, not-read-only adds the owner's. Linux has no hidden
  // attribute (a leading '.' hides a name), so the hidden pair changes nothing. A missing file is left.
  void SetFileAttrs(const std::string& fn, TFileAttr fa);
  // The size in bytes (low 32 bits); 0 when the file is missing or cannot be read.
  uint32_t GetTheFileSize(const std::string& fn);
  // The four parts of the file's version; all 0 and false without a version.
  bool GetTheFileVersion(const std::string& fn, int32_t& Major, int32_t& Minor, int32_t& Release, int32_t& Build);
  // "major.minor.release.build"; false with "" without a version.
  bool GetTheFileVersion(const std::string& fn, std::string& Vers);
  // The version parts formatted with Fmt (four integer arguments); "" without a version. An empty
  // filename means the running program.
  std::string GetTheFileVersion1(const std::string& filename, const std::string& Fmt);
  // Creates the folder with its missing parents; failures are not reported.
  void CreateDirEx(const std::string& sDir);
  // Copies a file with CopyFileWhole (a temporary file beside the target, renamed over it), so a
  // failed copy leaves an existing target as it was, and a read-only target is not replaced; a new
  // target takes the source's permissions. False when the source is missing, when source and target
  // are the same file, or when reading or writing fails. A source that cannot be opened (a folder, a
  // pipe) or a target that cannot be created raises ERangeError, and nothing else escapes.
  bool CopyFile_API(const std::string& frFn, const std::string& toFn);
  // The mount points of block-device file systems (/proc/self/mounts), in mount order. Creates the
  // list when DrvsLst is null (the caller owns it), else clears it first.
  void EnumerateFixedDrives(TStringList*& DrvsLst);

  // ---- The per-program record.
  // The record for a program file: its full name, version, the maker's texts and now.
  TRegExeInfo GetTRegExeInfo(const std::string& fullExefn);
  // Reads the stored record, creating the program's key when missing; true when it names a file.
  // Values that are missing or cannot be read stay empty or 0.
  bool ReadRegExeInfo(const std::string& fullExefn, TRegExeInfo& aExeInfo);
  // Stores the record (with the file's own version parts) unless the stored one is newer.
  bool WriteRegExeInfo(const std::string& fullExefn, const TRegExeInfo& aExeInfo);
  // Whether the file's version is greater than the stored one; false when there is no record or
  // either text is not a version.
  bool NewerThanRegisteredVersion(const std::string& fullExefn);
  // Compares dotted versions part by part as numbers (missing parts count 0). A text that is not
  // digits and dots raises EConvertError.
  bool Version_A_GreaterThan_B(const std::string& verA, const std::string& verB);

  // Whether the account of that name (ASCII case ignored) is root or a member of sudo, wheel or admin.
  bool IsAdministratorUser(const std::string& userName);

  // ---- Search and drives. Names starting with '.' are skipped everywhere; entries come in name order.
  // Finds every file or folder below root whose bare name equals findName (ASCII case ignored) into
  // FindList: full paths, folders with a trailing '/' and not searched further. Symbolic links to
  // folders are not followed. 0, the list untouched, for an empty name; else the number of hits.
  int32_t FindDirFile(const std::string& root, const std::string& findName);
  // The same over each drive of a fresh DriveList (every mount point when SearchAllDrives, else the
  // fixed ones), each searched without entering another file system.
  int32_t FindDirFile(const std::string& findName);
  // Full paths of the files directly in aDir (cleared first); nothing when the folder or list is
  // missing. With a filter only the extensions it holds (with the dot, ASCII case ignored): nil keeps
  // every file, an empty filter none.
  void GetFilesInDirectory(const std::string& aDir, TStringList* FilesList);
  void GetFilesInDirectory(const std::string& aDir, TStringList* FilesList, TStringList* ValidExtensions);
  // Full paths (no trailing '/') of the folders directly in aDir.
  void GetFoldersInDirectory(const std::string& aDir, TStringList* FoldersList);
  // Every mount point in mount order: with blGetOnlyDriveCharacter as it is, else with a trailing '/'.
  // Creates the list when DrvsLst is null (the caller owns it), else clears it first.
  void EnumerateAllDrives(TStringList*& DrvsLst, bool blGetOnlyDriveCharacter);
  // "mount point: source" for every network mount (nfs, nfs4, cifs, smb3, fuse.sshfs); the count,
  // 0 for nil.
  int32_t EnumerateRemoteDrives(TStringList* DrvsLst);
  // Free bytes of the file system that holds drive / 2^30; 0 when the system cannot tell.
  double GetDiskFreeGigaByte(const std::string& drive);
  // Whether the file exists and its name starts with '.'.
  bool FileHidden(const std::string& fn);
  bool DirectoryHidden(const std::string& cDirectory);
  // With aIncludeParent also true when a folder above it is hidden.
  bool DirectoryHidden(const std::string& cDirectory, bool aIncludeParent);
  // Linux has no short names: the path as given when it exists, "" otherwise.
  std::string GetTheShortPathName(const std::string& fullPath);
  // The size through a stream opened for reading; 0 for a missing file; 4 GiB or more raises
  // ERangeError, a file that cannot be opened EStreamError.
  uint32_t FileSizeByte(const std::string& fn);
  // Byte offset of the first occurrence of forString's UTF-8 bytes (ASCII case ignored unless
  // caseSensitive); -1 when absent, for an empty text or name, for a text holding a zero byte or
  // longer than 32768 bytes. A missing or unreadable file raises EInOutError, a match beyond 2 GiB
  // ERangeError.
  int32_t ScanFile(const std::string& fn, const std::string& forString, bool caseSensitive);
  // Overwrites the first occurrence in place with aToString's bytes (nothing inserted or removed; past
  // the end the file grows). False when the file or the text is missing or writing fails.
  bool ReplaceStringInFile(const std::string& fn, const std::string& forString, const std::string& aToString,
                           bool caseSensitive);

  // ---- Times, copies, trash and deletion. Times are local TDateTimes passed through the packed form.
  // The creation (birth) time when the file system records one, else the last write; each time that
  // cannot be packed leaves its argument alone. Reads only: nothing about the file changes.
  bool GetFileVariedTime(const std::string& fn, TDateTime& aCreate, TDateTime& LastAccess, TDateTime& LastWrite);
  // Sets LastAccess and LastWrite when > 0. Linux cannot set a creation time: aCreate > 0 gives false
  // and changes nothing, as does a time that cannot be packed.
  bool SetFileVariedTime(const std::string& fn, TDateTime aCreate, TDateTime LastAccess, TDateTime LastWrite);
  // The last write at 00:00 local time of the date; ERangeError when the file cannot be changed.
  void ChangeFileWriteTime(const std::string& fn, int32_t year, int32_t month, int32_t day);
  // Linux cannot set a creation time: always false, nothing changed.
  bool ChangeFileBuiltTime(const std::string& fn, int32_t year, int32_t month, int32_t day);
  // Copies a file (into it when toFn is a folder) through a temporary file: false for a missing
  // source, a copy onto itself or a failed copy, which leaves an existing target as it was.
  bool CopyFile(const std::string& frFn, const std::string& toFn);
  // The same copy to exactly toFn; true when it completed.
  bool CopyFile_Stream(const std::string& frFn, const std::string& toFn);
  // Into the freedesktop trash (see MoveToTrash); true when moved.
  bool TrashFile(const std::string& aFullFn);
  // Moves the file or folder into dirTrashTo (created when missing). False when the two are the same,
  // dirTrashTo lies inside aFullFn or already holds that name.
  bool TrashFile(const std::string& aFullFn, const std::string& dirTrashTo);
  // Removes the folder tree at once; true when it is gone.
  bool DelTree(const std::string& delRoot);
  // Remove the tree (DelDir) or its contents (ClearDir). Symbolic links are removed, never followed;
  // folders without write permission get it back first; errors on one entry are passed over.
  void DelDir(const std::string& delRoot);
  void ClearDir(const std::string& aRoot);
  // DelDir on a worker thread; returns at once. Each worker owns its folder name and stop flag; the
  // service's last release stops and joins them all.
  void DelDir_MultiThread(const std::string& delRoot);
  // Waits for every deletion worker to end.
  void JoinDeletionWorkers();
  // Workers still running in the process.
  static int32_t RunningDeletionWorkers() { return FRunningWorkers.load(); }

  // ---- Processes and the system.
  // The program files of the processes that can be inspected, in process-id order.
  void GetProcessList(TStringList* List);
  void GetProcessList();
  // Whether a process runs that program: its full name (bFullPath) or its bare file name equals exeFn,
  // ASCII case ignored.
  bool ExeFileIsRunning(const std::string& exeFn, bool bFullPath);
  // Whether an existing file is open or mapped by some process; the file is not touched.
  bool ExeFileIsRunning(const std::string& FullExeFn);
  // Kills (SIGKILL: the exit code cannot be chosen) every process whose program's bare name equals
  // that of exeFn, ASCII case ignored; the own process is not spared.
  void CloseApplicationByFileName(const std::string& exeFn);
  // Resident bytes of this process; free memory in bytes; both saturate at 32 bits, 0 when unknown.
  uint32_t GetApplicationMemorySize();
  uint32_t GetValidMemoryByte();
  // Always osUnknown here.
  TOSProduct OsProduct();
  // "TWinFileManager", "TWinRegistryManager". Nothing for nil.
  void EnumerateRegisteredClasses(TStringList* classLst);
  // The target of a shortcut: a symbolic link's target, else the local path of a Shell Link (.lnk)
  // file; "Not a valid shortcut file!" when the name does not end in ".lnk" (case ignored), "" when
  // the file cannot be read as one.
  std::string GetOriginalNameOfShortCut(const std::string& aFullShourtCutFileName);
  // A new stream (the caller's) holding size bytes of tar, at position 0.
  std::unique_ptr<TMemoryStream> TransformSetToStream(const void* tar, int32_t size);
  // Reads exactly size bytes from the stream's start into tar; EStreamError when it holds fewer.
  void TransformStreamToSet(void* tar, TMemoryStream* AStream, int32_t size);
  bool IsEmpty(const TStringList* list);

 protected:
  void FreeInstance() override;

 private:
  TWinFileManager() = default;
  ~TWinFileManager() override = default;

  void InitialFileLists();
  void ReleaseFileLists();

  bool mSearchAllDrives = false;
  std::unique_ptr<TStringList> mExeList;
  std::unique_ptr<TStringList> mDrvList;
  std::string mFindDirFileName;
  std::unique_ptr<TStringList> mFindList;
  std::string mSystemDir;
  std::string mWindowsDir;
  std::string mCurDir;
  bool FStopMultiThread = false;

  // One background deletion: its own root and stop flag, and whether its body has ended.
  struct TDeletionWorker {
    std::string Root;
    std::atomic<bool> Stop{false};
    std::atomic<bool> Done{false};
    std::thread Thread;
  };
  std::vector<std::unique_ptr<TDeletionWorker>> FWorkers;
  static inline std::atomic<int32_t> FRunningWorkers{0};

  int32_t SearchBelow(const std::string& aRoot, bool aOneDevice);

  static inline uint8_t FHolderCount = 0;
};

// The settings file every part of the program reads and writes: "<program>.ini" beside the program when
// its folder could be written at start-up, else in the per-user folder. The one place that names it:
// every reader and writer of the settings asks here.
std::string ProgramSettingsFileName();
// That file opened for reading, or null before it exists (a first start reads nothing and makes no
// file): where every reader of settings starts.
std::unique_ptr<TIniFile> ReadProgramSettings();

void WinFileManageStartup();
void WinFileManageShutdown();
