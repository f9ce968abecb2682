#pragma once
// Module WinFileManage: the registry service TWinRegistryManager and the file service TWinFileManager
// built on it, reached through the one shared instance WinFileManager.
//
// Sections:
//   TWinRegistryManager  writability probes, existence tests, typed values and keys of the key store
//   TWinFileManager      folders and drives taken at construction, file attributes, sizes, versions,
//                        folder creation, block copy, the per-user folder, the per-program record
//   Versions             our executables carry the marker "@(#)FILEVERSION 1.0.1.1"; the version
//                        readers find it by scanning the file
#include <cstdint>
#include <memory>
#include <string>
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
  bool ReadBoolValue(uint32_t root, const std::string& rPath, const std::string& rValue);                 // false
  Currency ReadCurrencyValue(uint32_t root, const std::string& rPath, const std::string& rValue);         // 0
  TDateTime ReadDateTimeValue(uint32_t root, const std::string& rPath, const std::string& rValue);        // Now
  TDateTime ReadDateValue(uint32_t root, const std::string& rPath, const std::string& rValue);            // Now
  double ReadFloatValue(uint32_t root, const std::string& rPath, const std::string& rValue);              // 0
  int32_t ReadIntegerValue(uint32_t root, const std::string& rPath, const std::string& rValue);           // 0
  TDateTime ReadTimeValue(uint32_t root, const std::string& rPath, const std::string& rValue);            // Now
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
  // $XDG_CONFIG_HOME (default ~/.config) + the program's name + '/'; created when missing.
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
  // Copies a file in blocks of 8192 bytes into a temporary file beside the target and renames it over
  // the target, so a failed copy leaves an existing target as it was. False when the source is
  // missing, when source and target are the same file, or when reading or writing fails. A source
  // that cannot be opened or a target that cannot be created raises ERangeError.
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

  static inline uint8_t FHolderCount = 0;
};

void WinFileManageStartup();
void WinFileManageShutdown();
