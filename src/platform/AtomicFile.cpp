// Tests: tests/platform/AtomicFileTest.cpp tests/utility/CopyFailureTest.cpp
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/Errors.h"
#include "platform/SysUtils.h"

namespace {

// Writes all of aData at aOffset (or at the file position when aOffset < 0); 0 or the errno.
int WriteFully(int aFd, const char* aData, std::size_t aSize, int64_t aOffset) {
  while (aSize > 0) {
    const ssize_t w = aOffset < 0 ? write(aFd, aData, aSize) : pwrite(aFd, aData, aSize, static_cast<off_t>(aOffset));
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (w == 0) return EIO;
    aData += w;
    aSize -= static_cast<std::size_t>(w);
    if (aOffset >= 0) aOffset += w;
  }
  return 0;
}

std::atomic<unsigned> gTemporaryCounter{0};

// The text stays as callers and tests know it; the operation goes beside it for the window's words.
[[noreturn]] void RaiseCannotCreate(const std::string& aFileName, int aErr, TFileOp aOp = TFileOp::Create) {
  throw EInOutError("Cannot create file \"" + aFileName + "\". " + std::strerror(aErr), aErr, aOp);
}

[[noreturn]] void RaiseCannotOpen(const std::string& aFileName, int aErr) {
  throw EInOutError("Cannot open file \"" + aFileName + "\". " + std::strerror(aErr), aErr, TFileOp::Open);
}

// A name beside aFileName that no file has, for this process: ".<name>.<pid>-<n><aTail>".
std::string NameBeside(const std::string& aFileName, const std::string& aTail) {
  return ExtractFilePath(aFileName) + "." + ExtractFileName(aFileName) + "." + std::to_string(getpid()) + "-" +
         std::to_string(gTemporaryCounter++) + aTail;
}

// What stops a writer on aFileName before its temporary file is made: 0, or the errno. aMode: the
// permissions of the file it would replace, left as it is when there is none.
int TargetRefusal(const std::string& aFileName, int& aMode) {
  if (aFileName.empty() || aFileName.back() == PathDelim) return EISDIR;
  struct stat st;
  if (stat(aFileName.c_str(), &st) != 0) return 0;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // A file made read-only stays, also for root, whom access() lets write anything.
  if ((st.st_mode & 0222) == 0) return EACCES;
  if (access(aFileName.c_str(), W_OK) != 0) return errno;
  aMode = static_cast<int>(st.st_mode & 07777);
  return 0;
}

// A writer's temporary file beside aFileName, made exclusively: its handle, its name in aTemp; -1 with
// errno set when none can be made.
int CreateTemporaryBeside(const std::string& aFileName, const std::string& aTail, std::string& aTemp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    aTemp = NameBeside(aFileName, aTail);
    const int fd = open(aTemp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// aFileName's folder is missing and could be made: the nearest folder above it that is there takes a
// new folder (one is made there and taken away again).
bool MissingFolderCanBeMade(const std::string& aFileName) {
  std::filesystem::path missing(ExcludeTrailingPathDelimiter(ExtractFilePath(aFileName)));
  struct stat st;
  if (missing.empty() || stat(missing.c_str(), &st) == 0 || errno != ENOENT) return false;
  for (;;) {
    std::filesystem::path above = missing.parent_path();
    if (above.empty()) above = ".";
    if (stat(above.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
      break;
    }
    if (errno != ENOENT || above == missing) return false;
    missing = above;
  }
  const std::string trial = NameBeside(missing.string(), ".tmp");
  if (mkdir(trial.c_str(), 0700) != 0) return false;
  rmdir(trial.c_str());
  return true;
}

}  // namespace

TFileFailure ProbeAtomicWrite(const std::string& aFileName, bool aMakesFolder) {
  int mode = -1;
  if (const int err = TargetRefusal(aFileName, mode)) return {TFileOp::Create, err};
  if (aMakesFolder && MissingFolderCanBeMade(aFileName)) return {};
  std::string temp;
  const int fd = CreateTemporaryBeside(aFileName, ".tmp", temp);
  if (fd < 0) return {TFileOp::Create, errno};
  close(fd);
  unlink(temp.c_str());
  return {};
}

TAtomicFileWriter::TAtomicFileWriter(const std::string& aFileName, std::size_t aBufferBytes)
    : TAtomicFileWriter(aFileName, aBufferBytes, false) {}

TAtomicFileWriter::TAtomicFileWriter(const std::string& aFileName, std::size_t aBufferBytes, bool aKeepExt)
    : FFileName(aFileName), FBufferBytes(std::max<std::size_t>(aBufferBytes, 4096)) {
  if (const int err = TargetRefusal(aFileName, FMode)) Fail(err);
  // Room for a line or record past the spill mark, so that appending rarely reallocates.
  FBuffer.reserve(FBufferBytes + 65536);
  FFd = CreateTemporaryBeside(aFileName, aKeepExt ? ".tmp" + ExtractFileExt(aFileName) : ".tmp", FTemp);
  if (FFd < 0) Fail(errno);
  FOwnsTemp = true;
}

TAtomicFileWriter::~TAtomicFileWriter() {
  if (FFd >= 0) close(FFd);
  if (FOwnsTemp) unlink(FTemp.c_str());
}

void TAtomicFileWriter::Fail(int aErr, TFileOp aOp) {
  if (FFd >= 0) {
    close(FFd);
    FFd = -1;
  }
  if (FOwnsTemp) {
    unlink(FTemp.c_str());
    FOwnsTemp = false;
  }
  RaiseCannotCreate(FFileName, aErr, aOp);
}

void TAtomicFileWriter::Flush() {
  if (FFd < 0) Fail(EBADF, TFileOp::Write);
  if (const int err = WriteFully(FFd, FBuffer.data(), FBuffer.size(), -1)) Fail(err, TFileOp::Write);
  FWritten += FBuffer.size();
  FBuffer.clear();
}

void TAtomicFileWriter::Write(const void* aData, std::size_t aSize) {
  // A piece of a buffer's size or more goes to the file as it is, without a copy.
  if (aSize < FBufferBytes && FBuffer.size() + aSize <= FBufferBytes) {
    FBuffer.append(static_cast<const char*>(aData), aSize);
    return;
  }
  Flush();
  if (aSize >= FBufferBytes) {
    if (const int err = WriteFully(FFd, static_cast<const char*>(aData), aSize, -1)) Fail(err, TFileOp::Write);
    FWritten += aSize;
  } else {
    FBuffer.append(static_cast<const char*>(aData), aSize);
  }
}

void TAtomicFileWriter::Patch(uint64_t aOffset, const void* aData, std::size_t aSize) {
  assert(aOffset + aSize <= Position());
  const char* p = static_cast<const char*>(aData);
  // The part that still lies in the buffer is changed there, the rest in the file.
  if (aOffset + aSize > FWritten) {
    const uint64_t from = std::max(aOffset, FWritten);
    std::memcpy(FBuffer.data() + (from - FWritten), p + (from - aOffset),
                static_cast<std::size_t>(aOffset + aSize - from));
    aSize = static_cast<std::size_t>(std::min<uint64_t>(aSize, FWritten > aOffset ? FWritten - aOffset : 0));
  }
  if (aSize == 0) return;
  if (FFd < 0) Fail(EBADF, TFileOp::Write);
  if (const int err = WriteFully(FFd, p, aSize, static_cast<int64_t>(aOffset))) Fail(err, TFileOp::Write);
}

bool TAtomicFileWriter::ReadBack(uint64_t aOffset, void* aData, std::size_t aSize) const {
  assert(aOffset + aSize <= Position());
  char* p = static_cast<char*>(aData);
  // The part already in the file comes from there, the rest from the buffer.
  while (aSize > 0 && aOffset < FWritten) {
    if (FFd < 0) return false;
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(aSize, FWritten - aOffset));
    const ssize_t n = pread(FFd, p, want, static_cast<off_t>(aOffset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    aOffset += static_cast<uint64_t>(n);
    aSize -= static_cast<std::size_t>(n);
  }
  if (aSize > 0) std::memcpy(p, FBuffer.data() + (aOffset - FWritten), aSize);
  return true;
}

void TAtomicFileWriter::Finish() {
  Flush();
  // Keep the permissions of the file being replaced.
  if (FMode >= 0) fchmod(FFd, static_cast<mode_t>(FMode));
  const int err = fsync(FFd) != 0 ? errno : 0;
  const int closed = close(FFd);
  const int closeErr = errno;
  FFd = -1;
  if (err != 0) Fail(err, TFileOp::Write);
  if (closed != 0) Fail(closeErr, TFileOp::Write);
}

void TAtomicFileWriter::Commit() {
  Finish();
  if (rename(FTemp.c_str(), FFileName.c_str()) != 0) Fail(errno, TFileOp::Rename);
  FOwnsTemp = false;
}

void TAtomicFileWriter::CommitNew() {
  Finish();
  if (renameat2(AT_FDCWD, FTemp.c_str(), AT_FDCWD, FFileName.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) Fail(errno, TFileOp::Rename);
    // A file system without it: link() never replaces a file either.
    if (link(FTemp.c_str(), FFileName.c_str()) != 0) Fail(errno, TFileOp::Rename);
    unlink(FTemp.c_str());
  }
  FOwnsTemp = false;
}

// ---- files of one save ----

struct TAtomicFileSet::TEntry {
  enum TState : uint8_t { kWaiting, kSwapped, kMade, kReplaced, kMovedAside };
  std::unique_ptr<TAtomicFileWriter> Writer;  // none for a file taken away
  std::string Removed;                        // the file taken away
  std::string Aside;                          // where a file taken away waits until the set is in place
  bool MadeElsewhere = false;
  TState State = kWaiting;
};

TAtomicFileSet::TAtomicFileSet() = default;

TAtomicFileSet::~TAtomicFileSet() = default;

TAtomicFileWriter& TAtomicFileSet::Add(const std::string& aFileName, std::size_t aBufferBytes) {
  auto e = std::make_unique<TEntry>();
  e->Writer.reset(new TAtomicFileWriter(aFileName, aBufferBytes, false));
  FEntries.push_back(std::move(e));
  return *FEntries.back()->Writer;
}

std::string TAtomicFileSet::AddMadeElsewhere(const std::string& aFileName) {
  auto e = std::make_unique<TEntry>();
  e->Writer.reset(new TAtomicFileWriter(aFileName, 0, true));
  e->MadeElsewhere = true;
  // The other writer replaces the empty file; the name stays reserved.
  close(e->Writer->FFd);
  e->Writer->FFd = -1;
  FEntries.push_back(std::move(e));
  return FEntries.back()->Writer->FTemp;
}

void TAtomicFileSet::Remove(const std::string& aFileName) {
  struct stat st;
  if (lstat(aFileName.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) RaiseCannotCreate(aFileName, EISDIR);
    if ((st.st_mode & 0222) == 0) RaiseCannotCreate(aFileName, EACCES);
  }
  auto e = std::make_unique<TEntry>();
  e->Removed = aFileName;
  FEntries.push_back(std::move(e));
}

void TAtomicFileSet::Place(TEntry& e) {
  if (e.Writer == nullptr) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      e.Aside = NameBeside(e.Removed, ".old");
      if (renameat2(AT_FDCWD, e.Removed.c_str(), AT_FDCWD, e.Aside.c_str(), RENAME_NOREPLACE) == 0) {
        e.State = TEntry::kMovedAside;
        return;
      }
      if (errno == ENOENT) return;
      if (errno != EEXIST) break;
    }
    // Without a name aside (no RENAME_NOREPLACE here) the file goes at once; it cannot be put back.
    if (unlink(e.Removed.c_str()) != 0 && errno != ENOENT) RaiseCannotCreate(e.Removed, errno);
    return;
  }
  TAtomicFileWriter& w = *e.Writer;
  struct stat st;
  if (lstat(w.FFileName.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) RaiseCannotCreate(w.FFileName, EISDIR);
    // Swapped, the old file waits under the temporary name until every file of the set is in place.
    if (renameat2(AT_FDCWD, w.FTemp.c_str(), AT_FDCWD, w.FFileName.c_str(), RENAME_EXCHANGE) == 0) {
      e.State = TEntry::kSwapped;
      return;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOENT) RaiseCannotCreate(w.FFileName, errno, TFileOp::Rename);
    const bool gone = errno == ENOENT;
    if (rename(w.FTemp.c_str(), w.FFileName.c_str()) != 0) RaiseCannotCreate(w.FFileName, errno, TFileOp::Rename);
    w.FOwnsTemp = false;
    e.State = gone ? TEntry::kMade : TEntry::kReplaced;
    return;
  }
  if (rename(w.FTemp.c_str(), w.FFileName.c_str()) != 0) RaiseCannotCreate(w.FFileName, errno, TFileOp::Rename);
  w.FOwnsTemp = false;
  e.State = TEntry::kMade;
}

void TAtomicFileSet::Undo(TEntry& e) {
  switch (e.State) {
    case TEntry::kSwapped:
      renameat2(AT_FDCWD, e.Writer->FTemp.c_str(), AT_FDCWD, e.Writer->FFileName.c_str(), RENAME_EXCHANGE);
      break;
    case TEntry::kMade: unlink(e.Writer->FFileName.c_str()); break;
    case TEntry::kMovedAside: rename(e.Aside.c_str(), e.Removed.c_str()); break;
    case TEntry::kWaiting:
    case TEntry::kReplaced: break;  // nothing was replaced, or the old file cannot come back
  }
  e.State = TEntry::kWaiting;
}

void TAtomicFileSet::Commit() {
  std::vector<TEntry*> order;
  for (std::size_t i = 1; i < FEntries.size(); ++i) order.push_back(FEntries[i].get());
  if (!FEntries.empty()) order.push_back(FEntries[0].get());
  // Every file whole on disk before any is put in place.
  for (TEntry* e : order) {
    if (e->Writer == nullptr) continue;
    if (!e->MadeElsewhere) {
      e->Writer->Finish();
    } else if (e->Writer->FMode >= 0) {
      chmod(e->Writer->FTemp.c_str(), static_cast<mode_t>(e->Writer->FMode));
    }
  }
  for (std::size_t k = 0; k < order.size(); ++k) {
    try {
      Place(*order[k]);
    } catch (...) {
      for (std::size_t j = k; j-- > 0;) Undo(*order[j]);
      throw;
    }
  }
  // In place: what waited aside goes.
  for (TEntry* e : order) {
    if (e->State == TEntry::kSwapped) {
      unlink(e->Writer->FTemp.c_str());
      e->Writer->FOwnsTemp = false;
    } else if (e->State == TEntry::kMovedAside) {
      unlink(e->Aside.c_str());
    }
  }
  FEntries.clear();
}

int CreateFreeFile(const std::function<std::string(int aNumber)>& aCandidate, unsigned aMode, int& aNumber,
                   const std::function<bool(int aNumber)>& aAccept) {
  for (int n = 1; n < 10000; ++n) {
    const std::string name = aCandidate(n);
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(aMode));
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    if (aAccept && !aAccept(n)) {
      close(fd);
      unlink(name.c_str());
      continue;
    }
    aNumber = n;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

// ---- copies ----

void CopyFileWhole(const std::string& aSource, const std::string& aTarget, bool aReplace, bool* aOpened) {
  if (aOpened != nullptr) *aOpened = false;
  // Not blocked by a pipe: only a regular file is copied.
  const int src = open(aSource.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (src < 0) RaiseCannotOpen(aSource, errno);
  const struct TClose {
    int Fd;
    ~TClose() { close(Fd); }
  } closeSource{src};
  struct stat st;
  if (fstat(src, &st) != 0) RaiseCannotOpen(aSource, errno);
  if (!S_ISREG(st.st_mode)) RaiseCannotOpen(aSource, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  TAtomicFileWriter out(aTarget, kBlock);
  if (out.FMode < 0) out.FMode = static_cast<int>(st.st_mode & 0777);
  if (aOpened != nullptr) *aOpened = true;
  std::vector<char> block(kBlock);
  for (;;) {
    const ssize_t got = read(src, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0)
      throw EInOutError("Cannot read file \"" + aSource + "\". " + std::strerror(errno), errno, TFileOp::Read);
    if (got == 0) break;
    out.Write(block.data(), static_cast<std::size_t>(got));
  }
  if (aReplace)
    out.Commit();
  else
    out.CommitNew();
}

namespace {

struct TTreeEntry {
  std::string Name;
  mode_t Mode;  // of the entry itself, a link not followed
};

// The entries of aDir taken at once (so what a copy adds is never walked), in name order. False when
// the folder could not be read to its end or an entry could not be looked at: a copy that went on
// without them would lose them unseen. An entry gone meanwhile is no loss.
bool EntriesOf(const std::string& aDir, std::vector<TTreeEntry>& aEntries) {
  aEntries.clear();
  bool whole = true;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(aDir, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st;
    const std::string name = it->path().filename().string();
    if (lstat((aDir + "/" + name).c_str(), &st) == 0)
      aEntries.push_back({name, st.st_mode});
    else if (errno != ENOENT)
      whole = false;
  }
  std::sort(aEntries.begin(), aEntries.end(), [](const TTreeEntry& a, const TTreeEntry& b) {
    const int32_t c = CompareText(a.Name, b.Name);
    return c != 0 ? c < 0 : a.Name < b.Name;
  });
  return whole && !ec;
}

// The link aFrom made again at aTo: beside it first and renamed over it, so that what stood there
// stays until the link replaces it.
bool CopyLink(const std::string& aFrom, const std::string& aTo) {
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::read_symlink(aFrom, ec);
  if (ec) return false;
  const std::string temp = NameBeside(aTo, ".link");
  if (symlink(target.c_str(), temp.c_str()) != 0) return false;
  if (rename(temp.c_str(), aTo.c_str()) == 0) return true;
  unlink(temp.c_str());
  return false;
}

bool CopyTreeLevel(const std::string& aSource, const std::string& aTarget, int aLevel, int aDepth, bool aReplace) {
  if (aDepth > 0 && aLevel >= aDepth) return true;
  std::vector<TTreeEntry> entries;
  bool ok = EntriesOf(aSource, entries);
  for (const TTreeEntry& e : entries) {
    const std::string from = aSource + "/" + e.Name, to = aTarget + "/" + e.Name;
    if (S_ISLNK(e.Mode)) {
      ok = CopyLink(from, to) && ok;
    } else if (S_ISDIR(e.Mode)) {
      struct stat there;
      const bool made = lstat(to.c_str(), &there) != 0 && mkdir(to.c_str(), 0700) == 0;
      if (!made && (lstat(to.c_str(), &there) != 0 || !S_ISDIR(there.st_mode))) {
        ok = false;
        continue;
      }
      ok = CopyTreeLevel(from, to, aLevel + 1, aDepth, aReplace) && ok;
      // Filled first: a folder without write permission is one too.
      if (made) chmod(to.c_str(), e.Mode & 07777);
    } else {
      try {
        CopyFileWhole(from, to, aReplace);
      } catch (const std::exception&) {
        ok = false;
      }
    }
  }
  return ok;
}

}  // namespace

bool CopyTreeWhole(const std::string& aSource, const std::string& aTarget, int aDepth, bool aReplace) {
  const std::string from = ExcludeTrailingPathDelimiter(aSource);
  struct stat st;
  if (from.empty() || lstat(from.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  try {
    return CopyTreeLevel(from, ExcludeTrailingPathDelimiter(aTarget), 0, aDepth, aReplace);
  } catch (const std::exception&) {
    return false;  // out of memory: a result, as every other failure of the copy
  }
}

void AtomicWriteFile(const std::string& aFileName, const void* aData, std::size_t aSize) {
  // The data is whole already: no buffer of its own.
  TAtomicFileWriter w(aFileName, 4096);
  w.Write(aData, aSize);
  w.Commit();
}
