// Copying single files and folder trees, deleting files by extension through a tree, finding a text in
// a file and overwriting it in place, and the time stamps of a file or folder.
// Tests: tests/utility/CrsFileManageCopyTest.cpp tests/utility/CopyFailureTest.cpp
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"
#include "utility/CrsFileManage.h"

namespace fs = std::filesystem;

namespace {

struct TEntry {
  std::string Name;
  bool IsDir = false;  // a real folder, not a link to one
  bool IsLink = false;
};

// The entries of aDir taken at once (so what a copy adds is never walked), in name order.
std::vector<TEntry> Snapshot(const std::string& aDir) {
  std::vector<TEntry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(aDir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    const fs::file_status st = it->symlink_status(sec);
    entries.push_back({it->path().filename().string(), fs::is_directory(st), fs::is_symlink(st)});
  }
  std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
    const int32_t c = CompareText(a.Name, b.Name);
    return c != 0 ? c < 0 : a.Name < b.Name;
  });
  return entries;
}

bool IsRealDir(const std::string& aDir) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(ExcludeTrailingPathDelimiter(aDir), ec));
}

// aInner is aOuter or lies below it (both resolved through links).
bool Within(const fs::path& aInner, const fs::path& aOuter) {
  std::error_code ec;
  const fs::path in = fs::weakly_canonical(aInner, ec);
  const fs::path out = fs::weakly_canonical(aOuter, ec);
  if (ec) return true;  // cannot tell: refuse
  auto i = in.begin();
  for (auto o = out.begin(); o != out.end(); ++o, ++i) {
    if (o->empty()) continue;  // the empty element of a trailing '/'
    if (i == in.end() || *i != *o) return false;
  }
  return true;
}

bool ExtensionIn(const std::string& aName, const std::vector<std::string>& aExtensions) {
  if (aExtensions.empty()) return true;
  const std::string ext = ExtractFileExt(aName);
  return std::any_of(aExtensions.begin(), aExtensions.end(), [&](const std::string& e) { return SameText(e, ext); });
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The four stamps of TFileTimeType; false when path does not exist.
bool FileTimes(const std::string& aPath, TDateTime (&aTimes)[4]) {
  struct statx sx;
  if (aPath.empty() ||
      statx(AT_FDCWD, ExcludeTrailingPathDelimiter(aPath).c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return false;
  auto at = [](const struct statx_timestamp& t) { return UnixToDateTime(t.tv_sec) + t.tv_nsec / 1e9 / 86400.0; };
  // File systems that keep no birth time: the last change of the entry is the nearest stamp.
  aTimes[ftCreate] = at((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime);
  aTimes[ftLastAccess] = at(sx.stx_atime);
  aTimes[ftLastWrite] = at(sx.stx_mtime);
  // Local time, to the two seconds of the packed directory form.
  const time_t mt = sx.stx_mtime.tv_sec;
  struct tm local;
  localtime_r(&mt, &local);
  aTimes[ftModified] = UnixToDateTime((mt + local.tm_gmtoff) / 2 * 2);
  return true;
}

}  // namespace

bool TCrsFileManager::CrsCopyFile(const std::string& source, const std::string& dest, bool) {
  if (dest.empty()) throw ERangeError();
  if (!CrsFileExists(source)) return false;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(dest, ec)) || fs::equivalent(source, dest, ec)) return false;
  // Never over a file, not even one that takes the name while the copy runs.
  try {
    CopyFileWhole(source, dest, false);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TCrsFileManager::CrsCopyDirectory(const std::string& frDir, const std::string& toDir, int32_t aDepth) {
  if (toDir.empty() || !CrsDirectoryExists(frDir)) return false;
  // A target inside the source would be copied into itself until the disk is full.
  if (Within(ExcludeTrailingPathDelimiter(toDir), ExcludeTrailingPathDelimiter(frDir))) return false;
  std::error_code ec;
  fs::create_directory(ExcludeTrailingPathDelimiter(toDir), ec);
  if (!CrsDirectoryExists(toDir)) return false;
  return CopyTreeWhole(frDir, toDir, aDepth, true);
}

void TCrsFileManager::CrsDeletefile(const std::string& aFn) {
  if (!aFn.empty()) ::unlink(aFn.c_str());
}

bool TCrsFileManager::CrsDeleteFilesInFolder(const std::string& aFolder, const std::vector<std::string>& delExtensions,
                                             bool removeSubFolders) {
  if (!CrsDirectoryExists(aFolder)) return true;
  const std::string dir = IncludeTrailingPathDelimiter(aFolder);
  if (SameText(ExtractFileName(ExcludeTrailingPathDelimiter(aFolder)), "Roaming")) return true;
  const std::vector<TEntry> entries = Snapshot(dir);
  bool emptied = true;
  // A link, also one to a folder, is an entry of this folder: deleted as a link, never entered.
  for (const TEntry& e : entries) {
    if (e.IsDir || !ExtensionIn(e.Name, delExtensions)) continue;
    CrsDeletefile(dir + e.Name);
    struct stat st;
    if (::lstat((dir + e.Name).c_str(), &st) == 0) emptied = false;
  }
  for (const TEntry& e : entries) {
    if (!e.IsDir) continue;
    emptied = CrsDeleteFilesInFolder(dir + e.Name, delExtensions, removeSubFolders) && emptied;
    if (removeSubFolders) {
      CrsRemoveDir(dir + e.Name);
      if (IsRealDir(dir + e.Name)) emptied = false;
    }
  }
  return emptied;
}

void TCrsFileManager::CrsRemoveDir(const std::string& aDir) {
  if (aDir.empty()) return;
  const std::string dir = ExcludeTrailingPathDelimiter(aDir);
  if (!IsRealDir(dir)) return;  // a link to a folder is not the folder
  CrsDeleteFilesInFolder(dir, {}, true);
  ::rmdir(dir.c_str());
}

int32_t TCrsFileManager::ScanFile(const std::string& fn, const std::string& forString, bool caseSensitive) {
  if (fn.empty() || forString.empty()) return -1;
  std::ifstream in(fn, std::ios::binary);
  if (!in) throw EInOutError("File not found: " + fn, 2);
  std::string pattern = forString;
  if (!caseSensitive) std::transform(pattern.begin(), pattern.end(), pattern.begin(), AsciiUpper);
  // The pattern holds no zero byte in any match, so a match never spans a zero of the file.
  if (pattern.find('\0') != std::string::npos) return -1;
  constexpr size_t kBlock = 32768;
  std::string window;       // the last pattern length - 1 bytes of the previous block, then this block
  int64_t windowStart = 0;  // file offset of window[0]
  std::unique_ptr<char[]> block(new char[kBlock]);
  while (in) {
    in.read(block.get(), kBlock);
    const std::streamsize n = in.gcount();
    if (n <= 0) break;
    if (in.bad()) throw EInOutError("Read error: " + fn, 5);
    const size_t old = window.size();
    window.append(block.get(), static_cast<size_t>(n));
    if (!caseSensitive) std::transform(window.begin() + old, window.end(), window.begin() + old, AsciiUpper);
    const size_t at = window.find(pattern);
    if (at != std::string::npos) {
      const int64_t offset = windowStart + static_cast<int64_t>(at);
      return offset > INT32_MAX ? -1 : static_cast<int32_t>(offset);
    }
    // Each pass moves on by at least one block, however long the pattern.
    const size_t keep = std::min(window.size(), pattern.size() - 1);
    windowStart += static_cast<int64_t>(window.size() - keep);
    window.erase(0, window.size() - keep);
  }
  if (in.bad()) throw EInOutError("Read error: " + fn, 5);
  return -1;
}

bool TCrsFileManager::ReplaceStringInFile(const std::string& fn, const std::string& aFrString,
                                          const std::string& aToString, bool caseSensitive) {
  if (!CrsFileExists(fn)) return false;
  try {
    const int32_t at = ScanFile(fn, aFrString, caseSensitive);
    if (at < 0) return false;
    std::string data;
    if (!ReadWholeFile(fn, data) || size_t(at) + aFrString.size() > data.size()) return false;
    // The file keeps its length: a longer text is cut, a shorter one leaves the rest of the match.
    const size_t n = std::min(aFrString.size(), aToString.size());
    data.replace(size_t(at), n, aToString, 0, n);
    // Written whole beside it and renamed, so a failed write leaves the old file as it was.
    AtomicWriteFile(fn, data.data(), data.size());
    return true;
  } catch (const EInOutError&) {
    return false;
  }
}

void TCrsFileManager::DirectoryDateTimeInfo(const std::string& path, std::string& sInfo) {
  sInfo.clear();
  TDateTime times[4];
  if (!FileTimes(path, times)) return;
  sInfo += Format("Date Time Info for \"%s\"", {path}) + "\r";
  sInfo += Format("Creation Time: \"%s\"", {DateTimeText(times[ftCreate])}) + "\r";
  sInfo += Format("Last Access Time: \"%s\"", {DateTimeText(times[ftLastAccess])}) + "\r";
  sInfo += Format("Last Write Time: \"%s\"", {DateTimeText(times[ftLastWrite])}) + "\r";
  sInfo += Format("Last Modified Time: \"%s\"", {DateTimeText(times[ftModified])}) + "\r";
}

void TCrsFileManager::DirectoryDateTimeInfo1(const std::string& path, TFileTimeType atTimeTp, double& infoTime) {
  infoTime = 0;
  TDateTime times[4];
  if (FileTimes(path, times)) infoTime = times[atTimeTp];
}
