// File times, copies, the trash and the removal of folder trees (also on worker threads).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/Errors.h"
#include "platform/FreeDesktop.h"
#include "platform/SysUtils.h"
#include "utility/WinFileManage.h"

namespace fs = std::filesystem;

namespace {

// Links are not resolved, so trashing a link concerns the link and not its target. The missing
// trailing delimiter matters to TrashFile, which appends "/" and takes the last name.
std::string Expanded(const std::string& aName) {
  std::error_code ec;
  const fs::path p = fs::absolute(aName, ec);
  return ExcludeTrailingPathDelimiter(ec ? aName : p.lexically_normal().string());
}

// False leaves aValue as it was; this happens for times the calendar functions cannot express.
bool UnixToLocal(int64_t aSeconds, TDateTime& aValue) {
  const std::time_t t = static_cast<std::time_t>(aSeconds);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return false;
  try {
    aValue = EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0);
    return true;
  } catch (const ERvError&) {
    return false;
  }
}

bool LocalToUnix(TDateTime aValue, std::time_t& aSeconds) {
  int32_t y, mo, d, h, mi, s, ms;
  DecodeDateTime(aValue, y, mo, d, h, mi, s, ms);
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // -1 lets mktime work out whether summer time applies on that date; a fixed 0 would shift summer
  // times by an hour.
  tm.tm_isdst = -1;
  aSeconds = std::mktime(&tm);
  // mktime reports failure as -1, which is also the second before 1970 began, so that one moment
  // is refused too.
  return aSeconds != static_cast<std::time_t>(-1);
}

// A time as the packed form keeps it (two-second steps); false when it cannot be packed.
bool ThroughPacked(TDateTime aValue, TDateTime& aResult) {
  uint32_t packed = 0;
  return DateTimeToDosDateTime(aValue, packed) && DosDateTimeToDateTime(packed, aResult);
}

bool PackedUnixToLocal(int64_t aSeconds, TDateTime& aValue) {
  TDateTime local;
  return UnixToLocal(aSeconds, local) && ThroughPacked(local, aValue);
}

bool PackedTimespec(TDateTime aValue, timespec& aTime) {
  TDateTime packed;
  std::time_t t;
  if (!ThroughPacked(aValue, packed) || !LocalToUnix(packed, t)) return false;
  aTime.tv_sec = t;
  aTime.tv_nsec = 0;
  return true;
}

// Opens a folder entry of aParent for reading its entries, never through a symbolic link; a folder
// without permission to be read or changed gets the owner's permissions back first.
int OpenFolderAt(int aParent, const char* aName, int aFollow) {
  // Without aFollow the open fails if the name is a link, even one put there after the caller
  // looked. Only RemoveTree sets aFollow, for a root that is to be cleared but kept.
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (aFollow ? 0 : O_NOFOLLOW);
  int fd = openat(aParent, aName, flags);
  if (fd < 0 && errno == EACCES) {
    struct stat st;
    if (fstatat(aParent, aName, &st, aFollow ? 0 : AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
        fchmodat(aParent, aName, (st.st_mode & 07777) | S_IRWXU, aFollow ? 0 : AT_SYMLINK_NOFOLLOW) == 0)
      fd = openat(aParent, aName, flags);
  }
  struct stat st;
  // A folder may open for reading and still refuse to have entries removed, which needs write and
  // search permission. Mode 0555, for example, becomes 0755 here.
  if (fd >= 0 && fstat(fd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU) fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
  return fd;
}

// A null pointer means that the run cannot be stopped, as with DelDir and ClearDir.
bool Stopped(const std::atomic<bool>* aStop) { return aStop && aStop->load(); }

// Removes every entry of the open folder aDir, depth first. Links are removed as links. Errors on one
// entry are passed over. False when stopped.
bool RemoveContents(int aDir, const std::atomic<bool>* aStop) {
  std::vector<std::string> names;
  // closedir also closes the descriptor it works on. The duplicate is given up for that, and aDir
  // stays open for the removals below.
  const int listFd = dup(aDir);
  // Returning true here means "not stopped". Failing to list a folder is one of the errors that
  // are passed over.
  if (listFd < 0) return true;
  DIR* d = fdopendir(listFd);
  if (!d) {
    close(listFd);
    return true;
  }
  // All names are collected before anything is removed, since removing entries while readdir is
  // running leaves open what it returns next. The listing is also closed before the recursion
  // begins.
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  for (const std::string& name : names) {
    struct stat st;
    if (fstatat(aDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
      const int sub = OpenFolderAt(aDir, name.c_str(), false);
      if (sub >= 0) {
        const bool finished = RemoveContents(sub, aStop);
        close(sub);
        // A stop is handed up through all levels at once, so the folders on the way up are not
        // removed.
        if (!finished) return false;
        // This removes empty folders only; if an entry inside could not be deleted, the folder
        // stays.
        unlinkat(aDir, name.c_str(), AT_REMOVEDIR);
      }
    } else {
      unlinkat(aDir, name.c_str(), 0);
    }
    // The flag is looked at after each entry, so a stop takes effect after the removal in
    // progress.
    if (Stopped(aStop)) return false;
  }
  return true;
}

// A root that is a link: removing the tree removes the link; clearing clears the folder it names.
void RemoveTree(const std::string& aRoot, bool aRemoveRoot, const std::atomic<bool>* aStop) {
  const std::string root = ExcludeTrailingPathDelimiter(aRoot);
  struct stat st;
  if (root.empty() || lstat(root.c_str(), &st) != 0) return;
  if (S_ISLNK(st.st_mode)) {
    if (aRemoveRoot) {
      // The link is removed only if it leads to a folder; a link to a file or to nothing is left
      // alone.
      if (DirectoryExists(root)) unlink(root.c_str());
      return;
    }
  } else if (!S_ISDIR(st.st_mode)) {
    return;
  }
  const int fd = OpenFolderAt(AT_FDCWD, root.c_str(), !aRemoveRoot);
  if (fd < 0) return;
  const bool finished = RemoveContents(fd, aStop);
  close(fd);
  // After a stop the root is kept along with whatever is left in it.
  if (aRemoveRoot && finished) rmdir(root.c_str());
}

}  // namespace

// The date fills the upper 16 bits and the time the lower. 2024-03-15 10:30:20 gives date (44 <<
// 9) | (3 << 5) | 15 = 22639 and time (10 << 11) | (30 << 5) | 10 = 21450. Seven bits for the year
// reach from 1980 to 1980 + 127 = 2107.
bool DateTimeToDosDateTime(TDateTime aValue, uint32_t& aPacked) {
  int32_t y, mo, d, h, mi, s, ms;
  DecodeDateTime(aValue, y, mo, d, h, mi, s, ms);
  if (y < 1980 || y > 2107) return false;
  const uint32_t date = static_cast<uint32_t>(((y - 1980) << 9) | (mo << 5) | d);
  const uint32_t time = static_cast<uint32_t>((h << 11) | (mi << 5) | (s / 2));
  aPacked = (date << 16) | time;
  return true;
}

bool DosDateTimeToDateTime(uint32_t aPacked, TDateTime& aValue) {
  const uint32_t date = aPacked >> 16;
  const uint32_t time = aPacked & 0xFFFF;
  // The bit fields can hold values that no date has, such as month 0 or 15. The resulting
  // conversion error is turned into false.
  try {
    aValue = EncodeDateTime(static_cast<int32_t>((date >> 9) + 1980), static_cast<int32_t>((date >> 5) & 15),
                            static_cast<int32_t>(date & 31), static_cast<int32_t>(time >> 11),
                            static_cast<int32_t>((time >> 5) & 63), static_cast<int32_t>((time & 31) * 2), 0);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

bool TWinFileManager::GetFileVariedTime(const std::string& fn, TDateTime& aCreate, TDateTime& LastAccess,
                                        TDateTime& LastWrite) {
  if (!WinFileExists(fn)) return false;
  struct statx sx {};
  if (statx(AT_FDCWD, fn.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  // Not every file system records a creation time. The mask tells whether it was supplied; if not,
  // the time of the last write is used in its place.
  const int64_t created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
  TDateTime t;
  // A time that cannot be packed, such as one before 1980, leaves its output unchanged while the
  // method still returns true. Callers should give the three variables a value beforehand.
  if (PackedUnixToLocal(created, t)) aCreate = t;
  if (PackedUnixToLocal(sx.stx_atime.tv_sec, t)) LastAccess = t;
  if (PackedUnixToLocal(sx.stx_mtime.tv_sec, t)) LastWrite = t;
  return true;
}

bool TWinFileManager::SetFileVariedTime(const std::string& fn, TDateTime aCreate, TDateTime LastAccess,
                                        TDateTime LastWrite) {
  // Linux offers no call to set a creation time, so a request for one is refused before anything
  // is changed. Zero means "leave this time alone" for all three values.
  if (!WinFileExists(fn) || aCreate > 0) return false;
  // The first element is the access time and the second the write time. UTIME_OMIT leaves a time
  // untouched unless it is filled in below.
  timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
  if (LastAccess > 0 && !PackedTimespec(LastAccess, times[0])) return false;
  if (LastWrite > 0 && !PackedTimespec(LastWrite, times[1])) return false;
  return utimensat(AT_FDCWD, fn.c_str(), times, 0) == 0;
}

// Sets the write time to midnight local time on the given day and keeps the access time. A missing
// file is passed over silently, while a date that cannot be packed or a failed change raises
// ERangeError.
void TWinFileManager::ChangeFileWriteTime(const std::string& fn, int32_t year, int32_t month, int32_t day) {
  if (!WinFileExists(fn)) return;
  timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
  if (!PackedTimespec(EncodeDate(year, month, day), times[1]) || utimensat(AT_FDCWD, fn.c_str(), times, 0) != 0)
    throw ERangeError();
}

bool TWinFileManager::ChangeFileBuiltTime(const std::string&, int32_t, int32_t, int32_t) { return false; }

bool TWinFileManager::CopyFile(const std::string& frFn, const std::string& toFn) {
  if (!WinFileExists(frFn)) return false;
  // If the target is an existing folder, the copy goes into it under the source's file name.
  const std::string target =
      WinDirectoryExists(toFn) ? IncludeTrailingPathDelimiter(toFn) + ExtractFileName(frFn) : toFn;
  return CopyFile_Stream(frFn, target);
}

bool TWinFileManager::CopyFile_Stream(const std::string& frFn, const std::string& toFn) {
  if (!WinFileExists(frFn)) return false;
  try {
    // Refuses a copy onto the source itself, and replaces the target only when the copy is whole.
    return CopyFile_API(frFn, toFn) && WinFileExists(toFn);
  } catch (const ERvError&) {
    return false;
  }
}

bool TWinFileManager::TrashFile(const std::string& aFullFn) {
  return !aFullFn.empty() && MoveToTrash(Expanded(aFullFn));
}

bool TWinFileManager::TrashFile(const std::string& aFullFn, const std::string& dirTrashTo) {
  if (aFullFn.empty() || dirTrashTo.empty()) return false;
  const std::string from = Expanded(aFullFn);
  const std::string to = Expanded(dirTrashTo);
  struct stat st;
  // A folder cannot be moved onto itself or below itself. The added "/" keeps /a/bc from being
  // taken as lying inside /a/b. lstat also accepts a link whose target is missing.
  if (SameText(from, to) || to.rfind(from + "/", 0) == 0 || lstat(from.c_str(), &st) != 0) return false;
  if (!ForceDirectories(to)) return false;
  return MovePath(from, to + "/" + ExtractFileName(from));
}

bool TWinFileManager::DelTree(const std::string& delRoot) {
  if (!WinDirectoryExists(delRoot)) return false;
  RemoveTree(delRoot, true, nullptr);
  struct stat st;
  // RemoveTree passes over errors and returns nothing, so success is judged by whether the path is
  // gone.
  return lstat(ExcludeTrailingPathDelimiter(delRoot).c_str(), &st) != 0;
}

void TWinFileManager::DelDir(const std::string& delRoot) { RemoveTree(delRoot, true, nullptr); }

void TWinFileManager::ClearDir(const std::string& aRoot) { RemoveTree(aRoot, false, nullptr); }

void TWinFileManager::DelDir_MultiThread(const std::string& delRoot) {
  // Workers that have finished are joined and dropped on each new call, so the list does not grow
  // with every deletion. Those still running are left alone.
  for (auto it = FWorkers.begin(); it != FWorkers.end();) {
    if ((*it)->Done) {
      (*it)->Thread.join();
      it = FWorkers.erase(it);
    } else {
      ++it;
    }
  }
  FStopMultiThread = false;
  auto worker = std::make_unique<TDeletionWorker>();
  worker->Root = delRoot;
  // The thread keeps this plain pointer. It stays valid when the unique_ptr moves into FWorkers,
  // but the worker must not be destroyed before its thread is joined.
  TDeletionWorker* w = worker.get();
  // Counted before the thread starts, since a short deletion could otherwise count down first.
  ++FRunningWorkers;
  try {
    w->Thread = std::thread([w] {
      RemoveTree(w->Root, true, &w->Stop);
      w->Done = true;
      --FRunningWorkers;
    });
  } catch (const std::system_error&) {
    // If no thread can be started, the count is taken back and the folder is deleted on the
    // calling thread, which then waits for it.
    --FRunningWorkers;
    DelDir(delRoot);
    return;
  }
  FWorkers.push_back(std::move(worker));
}

void TWinFileManager::JoinDeletionWorkers() {
  // This waits until each deletion has ended, and it sets no stop flag itself. The joins must come
  // before clear, because destroying a std::thread that is still joinable ends the program.
  for (auto& w : FWorkers)
    if (w->Thread.joinable()) w->Thread.join();
  FWorkers.clear();
}
