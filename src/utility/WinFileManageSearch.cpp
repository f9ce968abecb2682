// Searching by name, folder listings, mount points and free space, hidden names and the content scan.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/SystemQueries.h"
#include "platform/UiServices.h"
#include "utility/WinFileManage.h"

namespace {

// This is also the longest text ScanFile can look for, because a match has to fit whole into one
// block.
constexpr std::size_t kScanBlock = 32768;

struct TEntry {
  std::string Name;
  bool Folder = false;  // a real folder, not a link to one
  bool File = false;    // anything else that stat reaches (links to files included)
  // Zero marks a folder that must not be entered. ListVisible sets it for links to folders, and
  // SearchBelow tests for it before it descends.
  dev_t Device = 0;
};

// The entries of aDir without names starting with '.', in name order (ASCII case ignored).
std::vector<TEntry> ListVisible(const std::string& aDir) {
  std::vector<TEntry> entries;
  DIR* d = opendir(aDir.c_str());
  if (!d) return entries;
  const std::string base = IncludeTrailingPathDelimiter(aDir);
  while (const dirent* e = readdir(d)) {
    // The test also drops "." and "..", which would otherwise lead SearchBelow back into the same
    // folder or its parent.
    if (e->d_name[0] == '.') continue;
    TEntry entry;
    entry.Name = e->d_name;
    struct stat st;
    // lstat looks at a link itself, not at its target, so links can be told from real folders. An
    // entry that vanished since readdir is skipped.
    if (lstat((base + entry.Name).c_str(), &st) != 0) continue;
    entry.Folder = S_ISDIR(st.st_mode);
    entry.Device = st.st_dev;
    if (!entry.Folder) {
      struct stat target;
      // A link whose target is missing ends up as neither Folder nor File. It is still listed, so
      // a search by name finds it while the file and folder listings leave it out.
      const bool reached = stat((base + entry.Name).c_str(), &target) == 0;
      entry.File = reached && !S_ISDIR(target.st_mode);
      // A link to a folder counts as a folder that is never entered.
      entry.Folder = reached && S_ISDIR(target.st_mode);
      if (entry.Folder) entry.Device = 0;
    }
    entries.push_back(std::move(entry));
  }
  closedir(d);
  std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
    const int32_t c = CompareText(a.Name, b.Name);
    // Names that differ only in case are ordered by their bytes, which keeps the order the same
    // from one call to the next.
    return c != 0 ? c < 0 : a.Name < b.Name;
  });
  return entries;
}

// Only a to z change and each byte stays one byte, so an offset found in the result is also the
// offset in the original. ScanFile depends on that.
std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

// Appends hits to mFindList, which must exist, and compares with mFindDirFileName, which must
// already be in upper case. The list is not cleared here, so FindDirFile can call this for several
// roots. The result is the total so far, or 0 when the root cannot be reached.
int32_t TWinFileManager::SearchBelow(const std::string& aRoot, bool aOneDevice) {
  struct stat rootStat;
  if (stat(aRoot.c_str(), &rootStat) != 0) return 0;
  std::vector<std::string> pending{IncludeTrailingPathDelimiter(aRoot)};
  // Depth-first in name order: a folder's own hits first, then its subfolders in the order found.
  while (!pending.empty()) {
    const std::string dir = pending.back();
    pending.pop_back();
    std::vector<std::string> below;
    for (const TEntry& e : ListVisible(dir)) {
      const bool hit = UpperCase(e.Name) == mFindDirFileName;
      if (e.Folder) {
        // A folder that matches is added with a trailing delimiter and is not entered, so matches
        // inside it are not reported. With aOneDevice set, folders on another device than the root
        // are not entered either.
        if (hit)
          mFindList->Add(dir + e.Name + PathDelim);
        else if (e.Device != 0 && (!aOneDevice || e.Device == rootStat.st_dev))
          below.push_back(dir + e.Name + PathDelim);
      } else if (hit) {
        mFindList->Add(dir + e.Name);
      }
    }
    // The back of pending is taken next, so the subfolders go in reversed: a, b, c are pushed as
    // c, b, a, and a comes out first.
    pending.insert(pending.end(), below.rbegin(), below.rend());
  }
  return mFindList->Count();
}

int32_t TWinFileManager::FindDirFile(const std::string& root, const std::string& findName) {
  // An empty name returns before the list is touched, so the results of the previous search stay
  // in mFindList.
  if (findName.empty()) return 0;
  mFindDirFileName = UpperCase(findName);
  if (!mFindList)
    mFindList = std::make_unique<TStringList>();
  else
    mFindList->Clear();
  TBusyCursor busy;
  SearchBelow(root, false);
  return mFindList->Count();
}

int32_t TWinFileManager::FindDirFile(const std::string& findName) {
  if (findName.empty()) return 0;
  TStringList* drives = nullptr;
  if (mSearchAllDrives)
    EnumerateAllDrives(drives, true);
  else
    EnumerateFixedDrives(drives);
  // EnumerateAllDrives allocates a list when it is handed null. mDrvList takes ownership of it
  // here and releases the list of the previous search.
  mDrvList.reset(drives);
  mFindDirFileName = UpperCase(findName);
  if (!mFindList)
    mFindList = std::make_unique<TStringList>();
  else
    mFindList->Clear();
  TBusyCursor busy;
  // Each drive is searched without leaving its device. A mount at /home is then searched as its
  // own entry and not a second time on the way down from /.
  for (int32_t i = 0; i < mDrvList->Count(); ++i) SearchBelow((*mDrvList)[i], true);
  return mFindList->Count();
}

void TWinFileManager::GetFilesInDirectory(const std::string& aDir, TStringList* FilesList) {
  GetFilesInDirectory(aDir, FilesList, nullptr);
}

void TWinFileManager::GetFilesInDirectory(const std::string& aDir, TStringList* FilesList,
                                          TStringList* ValidExtensions) {
  // When the folder does not exist the list keeps its old content; it is cleared only after this
  // check.
  if (!FilesList || !WinDirectoryExists(aDir)) return;
  FilesList->Clear();
  const std::string dir = IncludeTrailingPathDelimiter(aDir);
  for (const TEntry& e : ListVisible(dir)) {
    if (!e.File) continue;
    // A null list means no filter. A list that is present but empty lets nothing through, since
    // keep then stays false for every file.
    if (ValidExtensions) {
      const std::string ext = ExtractFileExt(e.Name);
      bool keep = false;
      for (int32_t i = 0; i < ValidExtensions->Count() && !keep; ++i) keep = SameText((*ValidExtensions)[i], ext);
      if (!keep) continue;
    }
    FilesList->Add(dir + e.Name);
  }
}

void TWinFileManager::GetFoldersInDirectory(const std::string& aDir, TStringList* FoldersList) {
  if (!FoldersList || !WinDirectoryExists(aDir)) return;
  FoldersList->Clear();
  const std::string dir = IncludeTrailingPathDelimiter(aDir);
  // Links to folders are included, because ListVisible marks them as folders too. The paths get no
  // trailing delimiter.
  for (const TEntry& e : ListVisible(dir))
    if (e.Folder) FoldersList->Add(dir + e.Name);
}

// With a null pointer the method allocates the list and the caller has to free it; otherwise the
// caller's list is cleared and reused.
void TWinFileManager::EnumerateAllDrives(TStringList*& DrvsLst, bool blGetOnlyDriveCharacter) {
  if (DrvsLst == nullptr)
    DrvsLst = new TStringList();
  else
    DrvsLst->Clear();
  for (const TMountEntry& m : ListMounts()) {
    const std::string entry = blGetOnlyDriveCharacter ? m.MountPoint : IncludeTrailingPathDelimiter(m.MountPoint);
    // Several file systems can be mounted on the same point, so a path already in the list is not
    // added again.
    if (DrvsLst->IndexOf(entry) < 0) DrvsLst->Add(entry);
  }
}

// Remote mounts are told by their file system type. An nfs mount of host:/data on /mnt/data gives
// the line "/mnt/data: host:/data".
int32_t TWinFileManager::EnumerateRemoteDrives(TStringList* DrvsLst) {
  if (!DrvsLst) return 0;
  DrvsLst->Clear();
  for (const TMountEntry& m : ListMounts())
    if (m.Type == "nfs" || m.Type == "nfs4" || m.Type == "cifs" || m.Type == "smb3" || m.Type == "fuse.sshfs")
      DrvsLst->Add(m.MountPoint + ": " + m.Source);
  return DrvsLst->Count();
}

double TWinFileManager::GetDiskFreeGigaByte(const std::string& drive) {
  struct statvfs vfs;
  if (drive.empty() || statvfs(drive.c_str(), &vfs) != 0) return 0;
  // Both factors become double before they are multiplied, so large disks cannot overflow an
  // integer. 2621440 free blocks of 4096 bytes give 10.0. f_bfree includes blocks reserved for the
  // superuser.
  return static_cast<double>(vfs.f_bfree) * static_cast<double>(vfs.f_frsize) / 1073741824.0;
}

bool TWinFileManager::FileHidden(const std::string& fn) {
  const std::string name = ExtractFileName(ExcludeTrailingPathDelimiter(fn));
  return WinFileExists(fn) && !name.empty() && name[0] == '.';
}

bool TWinFileManager::DirectoryHidden(const std::string& cDirectory) { return DirectoryHidden(cDirectory, false); }

bool TWinFileManager::DirectoryHidden(const std::string& cDirectory, bool aIncludeParent) {
  // A folder that does not exist counts as not hidden, whatever its name.
  if (!WinDirectoryExists(cDirectory)) return false;
  std::string dir = ExcludeTrailingPathDelimiter(cDirectory);
  while (!dir.empty() && dir != "/") {
    const std::string name = ExtractFileName(dir);
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") return true;
    // Without aIncludeParent only the last name decides. For /home/u/.cfg/app the answer is then
    // false; with it the loop climbs to .cfg and returns true.
    if (!aIncludeParent) return false;
    const std::string parent = ExtractFileDir(dir);
    // Stops at a path that has no shorter parent, which would otherwise keep the loop running for
    // ever.
    if (parent == dir) break;
    dir = parent;
  }
  return false;
}

// Nothing is shortened: an existing path comes back unchanged and a missing one as an empty
// string.
std::string TWinFileManager::GetTheShortPathName(const std::string& fullPath) {
  return WinFileExists(fullPath) || WinDirectoryExists(fullPath) ? fullPath : std::string();
}

// A missing file and an empty one both give 0. A size above 4294967295 does not fit the result and
// raises ERangeError.
uint32_t TWinFileManager::FileSizeByte(const std::string& fn) {
  if (!WinFileExists(fn)) return 0;
  TFileStream stream(fn, fmOpenRead | fmShareDenyWrite);
  const int64_t size = stream.Size();
  if (size < 0 || size > static_cast<int64_t>(UINT32_MAX)) throw ERangeError();
  return static_cast<uint32_t>(size);
}

// Returns the byte offset of the first match, or -1 when there is none. The file is opened before
// the text is checked further, so a file that cannot be opened throws even for a text that could
// never match.
int32_t TWinFileManager::ScanFile(const std::string& fn, const std::string& forString, bool caseSensitive) {
  if (fn.empty() || forString.empty()) return -1;
  const int fd = open(fn.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EInOutError("Cannot open file \"" + fn + "\"", errno);
  // Pieces end at zero bytes, so a text holding one never matches; a text longer than a block could
  // never be seen whole in one.
  if (forString.find('\0') != std::string::npos || forString.size() > kScanBlock) {
    close(fd);
    return -1;
  }
  const std::string needle = caseSensitive ? forString : AsciiUpper(forString);
  std::string block(kScanBlock, '\0');
  int64_t blockStart = 0;
  int64_t result = -1;
  while (true) {
    std::size_t filled = 0;
    // pread may deliver less than was asked for. The block is filled up in a loop because a block
    // that is not full is taken as the end of the file below.
    while (filled < kScanBlock) {
      const ssize_t n =
          pread(fd, block.data() + filled, kScanBlock - filled, blockStart + static_cast<int64_t>(filled));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // The error code is saved first, since close may overwrite errno.
        const int err = errno;
        close(fd);
        throw EInOutError("Cannot read file \"" + fn + "\"", err);
      }
      if (n == 0) break;
      filled += static_cast<std::size_t>(n);
    }
    std::string_view data(block.data(), filled);
    // Declared outside the if because data points into it during the search.
    std::string upper;
    if (!caseSensitive) {
      upper = AsciiUpper(data);
      data = upper;
    }
    const std::size_t at = data.find(needle);
    if (at != std::string_view::npos) {
      result = blockStart + static_cast<int64_t>(at);
      break;
    }
    // A text of 10 bytes moves the start on by 32768 - 9 = 32759, the first offset at which a
    // match could no longer fit into this block.
    if (filled < kScanBlock) break;
    // The next block starts so that a match crossing the boundary lies whole in it; with the text
    // at most one block long this always moves forward.
    blockStart += static_cast<int64_t>(filled - (needle.size() - 1));
  }
  close(fd);
  if (result > INT32_MAX) throw ERangeError();
  return static_cast<int32_t>(result);
}

// Only the first match is changed. False covers a missing file, no match and a failed write, while
// the errors ScanFile throws pass through to the caller.
bool TWinFileManager::ReplaceStringInFile(const std::string& fn, const std::string& forString,
                                          const std::string& aToString, bool caseSensitive) {
  if (!WinFileExists(fn)) return false;
  const int32_t pos = ScanFile(fn, forString, caseSensitive);
  if (pos < 0) return false;
  std::string data;
  // The file is read anew after the scan and may have become shorter in between, so the offset is
  // checked against the new size.
  if (!ReadWholeFile(fn, data) || static_cast<std::size_t>(pos) > data.size()) return false;
  // The whole text overwrites what follows the match, extending the file when it runs past its end.
  const std::size_t at = static_cast<std::size_t>(pos);
  // Replacing "ab" by "xyz" in "1ab45" gives "1xyz5": three bytes are written from offset 1 and
  // the length stays 5.
  if (data.size() < at + aToString.size()) data.resize(at + aToString.size());
  data.replace(at, aToString.size(), aToString);
  // Written whole beside it and renamed, so a failed write leaves the old file as it was.
  try {
    AtomicWriteFile(fn, data.data(), data.size());
  } catch (const EInOutError&) {
    return false;
  }
  return true;
}
