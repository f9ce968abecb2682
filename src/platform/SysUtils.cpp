#include "platform/SysUtils.h"

#include "platform/FileReadAt.h"
#include "platform/FillMemory.h"
#include "platform/Format.h"
#include "platform/Parallel.h"

#include <fcntl.h>
#include <locale.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "platform/CLocale.h"
#include "platform/Errors.h"

TFormatSettings FormatSettings;

// ---- C locale for number text ------------------------------------------------------------------

locale_t CNumericLocale() {
  // The Qt shell sets the user's locale; number text in files must not follow it.
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

TCNumericScope::TCNumericScope() : FPrevious(uselocale(CNumericLocale())) {}
TCNumericScope::~TCNumericScope() { uselocale(FPrevious); }

// ---- Integers ----------------------------------------------------------------------------------

std::string IntToStr(int32_t aValue) { return std::to_string(aValue); }
std::string IntToStr(int64_t aValue) { return std::to_string(aValue); }

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Leading blanks, sign, decimal or hex ('$', '0x', 'x'); nothing may follow the digits.
// Hex text may use all 64 (or aBits) bits and wraps like the original ("$FFFFFFFF" = -1).
bool ParseInteger(const std::string& s, int aBits, int64_t& aValue) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  bool hex = false;
  if (i < n && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i < n && (s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= n) return false;
  const uint64_t bitsMax = aBits == 64 ? UINT64_MAX : ((uint64_t{1} << aBits) - 1);
  uint64_t v = 0;
  if (hex) {
    for (; i < n; ++i) {
      const int d = HexDigit(s[i]);
      if (d < 0 || v > (bitsMax >> 4)) return false;
      v = (v << 4) | static_cast<uint64_t>(d);
    }
    if (negative) v = 0 - v;
    aValue = aBits == 64 ? static_cast<int64_t>(v) : static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
  }
  const uint64_t limit =
      aBits == 64 ? (negative ? uint64_t{1} << 63 : INT64_MAX) : (negative ? uint64_t{1} << 31 : INT32_MAX);
  for (; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    const uint64_t d = static_cast<uint64_t>(s[i] - '0');
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  aValue = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

[[noreturn]] void RaiseBadInteger(const std::string& s) {
  throw EConvertError("'" + s + "' is not a valid integer value");
}

}  // namespace

bool TryStrToInt(const std::string& s, int32_t& aValue) {
  int64_t v;
  if (!ParseInteger(s, 32, v)) return false;
  aValue = static_cast<int32_t>(v);
  return true;
}

int32_t StrToInt(const std::string& s) {
  int32_t v;
  if (!TryStrToInt(s, v)) RaiseBadInteger(s);
  return v;
}

int32_t StrToIntDef(const std::string& s, int32_t aDefault) {
  int32_t v;
  return TryStrToInt(s, v) ? v : aDefault;
}

bool TryStrToInt64(const std::string& s, int64_t& aValue) {
  int64_t v;
  if (!ParseInteger(s, 64, v)) return false;
  aValue = v;
  return true;
}

int64_t StrToInt64(const std::string& s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) RaiseBadInteger(s);
  return v;
}

// ---- Floating point ----------------------------------------------------------------------------

std::string FloatToStr(double aValue) {
  static const TFormatSettings kFileSettings{};  // '.' whatever the user's locale
  return GeneralFloatText(aValue, 15, kFileSettings);
}

bool TryStrToFloat(const std::string& s, double& aValue) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  // Check the shape first: strtod would also take hex floats, "inf", "nan" and stop at garbage.
  std::size_t i = b;
  if (i < e && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t mantissaDigits = 0;
  while (i < e && s[i] >= '0' && s[i] <= '9') ++i, ++mantissaDigits;
  if (i < e && s[i] == '.') {
    ++i;
    while (i < e && s[i] >= '0' && s[i] <= '9') ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return false;
  if (i < e && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < e && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < e && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != e) return false;
  const std::string text = s.substr(b, e - b);
  errno = 0;
  char* end = nullptr;
  const double v = strtod_l(text.c_str(), &end, CNumericLocale());
  if (end != text.c_str() + text.size()) return false;
  if (errno == ERANGE && std::isinf(v)) return false;
  aValue = v;
  return true;
}

double StrToFloat(const std::string& s) {
  double v;
  if (!TryStrToFloat(s, v)) throw EConvertError("'" + s + "' is not a valid floating point value");
  return v;
}

double StrToFloatDef(const std::string& s, double aDefault) {
  double v;
  return TryStrToFloat(s, v) ? v : aDefault;
}

// ---- Case and comparison -----------------------------------------------------------------------

namespace {
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
}  // namespace

std::string UpperCase(const std::string& s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

std::string LowerCase(const std::string& s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

int32_t CompareText(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto cb = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(const std::string& a, const std::string& b) { return a.size() == b.size() && CompareText(a, b) == 0; }

bool TNameSet::Take(const std::string& aName) { return FTaken.insert(LowerCase(aName)).second; }

bool TNameSet::Has(const std::string& aName) const { return FTaken.count(LowerCase(aName)) != 0; }

std::string TNameSet::TakeFree(const std::function<std::string(int)>& aCandidate) {
  for (int n = 1;; ++n) {
    std::string name = aCandidate(n);
    if (Take(name)) return name;
  }
}

void RenameRepeatedNames(std::size_t aCount, const std::function<std::string(std::size_t)>& aName,
                         const std::function<std::string(std::size_t)>& aRename) {
  TNameSet seen;
  seen.Reserve(aCount);
  for (std::size_t j = 0; j < aCount; ++j)
    if (!seen.Take(aName(j))) seen.Take(aRename(j));
}

int32_t CompareStr(const std::string& a, const std::string& b) {
  const int c = a.compare(b);  // std::string compares bytes as unsigned char
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---- Trimming, quoting, replacing --------------------------------------------------------------

std::string TrimLeft(const std::string& s) {
  std::size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return s.substr(b);
}

std::string TrimRight(const std::string& s) {
  std::size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return s.substr(0, e);
}

std::string Trim(const std::string& s) { return TrimLeft(TrimRight(s)); }

std::string QuotedStr(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    r += c;
    if (c == '\'') r += '\'';
  }
  return r + "'";
}

std::string StringReplace(const std::string& s, const std::string& aOld, const std::string& aNew,
                          TReplaceFlags aFlags) {
  if (aOld.empty()) return s;
  const bool ignoreCase = (aFlags & rfIgnoreCase) != 0;
  const std::string hay = ignoreCase ? UpperCase(s) : s;
  const std::string needle = ignoreCase ? UpperCase(aOld) : aOld;
  std::string r;
  r.reserve(s.size());
  std::size_t from = 0;
  while (true) {
    const std::size_t at = hay.find(needle, from);
    if (at == std::string::npos) break;
    r.append(s, from, at - from);
    r += aNew;
    from = at + needle.size();
    if ((aFlags & rfReplaceAll) == 0) break;
  }
  r.append(s, from, std::string::npos);
  return r;
}

int32_t Pos(const std::string& aSub, const std::string& s) {
  if (aSub.empty()) return 0;
  const std::size_t at = s.find(aSub);
  return at == std::string::npos ? 0 : static_cast<int32_t>(at + 1);
}

std::string Copy(const std::string& s, int32_t aIndex, int32_t aCount) {
  const auto len = static_cast<int64_t>(s.size());
  int64_t start = aIndex < 1 ? 0 : std::min<int64_t>(int64_t{aIndex} - 1, len);
  int64_t count = aCount < 0 ? 0 : std::min<int64_t>(aCount, len - start);
  return s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
}

// ---- Paths -------------------------------------------------------------------------------------

std::string IncludeTrailingPathDelimiter(const std::string& s) {
  return (!s.empty() && s.back() == PathDelim) ? s : s + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(const std::string& s) {
  return (!s.empty() && s.back() == PathDelim) ? s.substr(0, s.size() - 1) : s;
}

std::string ExtractFilePath(const std::string& aFileName) {
  const std::size_t at = aFileName.rfind(PathDelim);
  return at == std::string::npos ? std::string() : aFileName.substr(0, at + 1);
}

std::string ExtractFileDir(const std::string& aFileName) {
  const std::size_t at = aFileName.rfind(PathDelim);
  if (at == std::string::npos) return std::string();
  if (at == 0) return "/";  // the root keeps its delimiter
  return aFileName.substr(0, at);
}

std::string ExtractFileName(const std::string& aFileName) {
  const std::size_t at = aFileName.rfind(PathDelim);
  return at == std::string::npos ? aFileName : aFileName.substr(at + 1);
}

namespace {
// Index of the extension's dot in the last name part, or npos.
std::size_t ExtDot(const std::string& aFileName) {
  const std::size_t dot = aFileName.rfind('.');
  const std::size_t slash = aFileName.rfind(PathDelim);
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
  return dot;
}
}  // namespace

std::string ExtractFileExt(const std::string& aFileName) {
  const std::size_t dot = ExtDot(aFileName);
  return dot == std::string::npos ? std::string() : aFileName.substr(dot);
}

std::string ChangeFileExt(const std::string& aFileName, const std::string& aExt) {
  const std::size_t dot = ExtDot(aFileName);
  return (dot == std::string::npos ? aFileName : aFileName.substr(0, dot)) + aExt;
}

std::string WithFileExt(const std::string& aFileName, const std::string& aExt) {
  return SameText(ExtractFileExt(aFileName), aExt) ? aFileName : ChangeFileExt(aFileName, aExt);
}

std::string SideFileName(const std::string& aFileName, const std::string& aExt, const std::string& aSideExt) {
  const std::string ext = ExtractFileExt(aFileName);
  if (!SameText(ext, aExt)) return ChangeFileExt(aFileName, aSideExt);
  std::string side = aSideExt;
  bool upper = false;  // the case of the extension's last letter so far
  for (std::size_t i = 0; i < side.size(); ++i) {
    if (i < ext.size() && AsciiUpper(ext[i]) != AsciiLower(ext[i])) upper = ext[i] == AsciiUpper(ext[i]);
    side[i] = upper ? AsciiUpper(side[i]) : AsciiLower(side[i]);
  }
  return ChangeFileExt(aFileName, side);
}

bool FileExists(const std::string& aFileName) {
  struct stat st;
  return !aFileName.empty() && stat(aFileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& aDir) {
  struct stat st;
  return !aDir.empty() && stat(aDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& aDir) {
  if (aDir.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(ExcludeTrailingPathDelimiter(aDir), ec);
  return DirectoryExists(aDir);
}

bool DeleteFile(const std::string& aFileName) {
  struct stat st;
  if (aFileName.empty() || lstat(aFileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(aFileName.c_str()) == 0;
}

bool RenameFile(const std::string& aOldName, const std::string& aNewName) {
  // Like the original, renaming never replaces an existing file.
  if (aOldName.empty() || aNewName.empty()) return false;
  if (renameat2(AT_FDCWD, aOldName.c_str(), AT_FDCWD, aNewName.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE.
  struct stat st;
  if (lstat(aNewName.c_str(), &st) == 0) return false;
  return rename(aOldName.c_str(), aNewName.c_str()) == 0;
}

// ---- Whole-file I/O ----------------------------------------------------------------------------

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

[[noreturn]] void RaiseCannotCreate(const std::string& aFileName, int aErr) {
  throw EInOutError("Cannot create file \"" + aFileName + "\". " + std::strerror(aErr), aErr);
}

// A name beside aFileName that no file has, for this process: ".<name>.<pid>-<n><aTail>".
std::string NameBeside(const std::string& aFileName, const std::string& aTail) {
  return ExtractFilePath(aFileName) + "." + ExtractFileName(aFileName) + "." + std::to_string(getpid()) + "-" +
         std::to_string(gTemporaryCounter++) + aTail;
}

}  // namespace

TAtomicFileWriter::TAtomicFileWriter(const std::string& aFileName, std::size_t aBufferBytes)
    : TAtomicFileWriter(aFileName, aBufferBytes, false) {}

TAtomicFileWriter::TAtomicFileWriter(const std::string& aFileName, std::size_t aBufferBytes, bool aKeepExt)
    : FFileName(aFileName), FBufferBytes(std::max<std::size_t>(aBufferBytes, 4096)) {
  if (aFileName.empty() || aFileName.back() == PathDelim) Fail(EISDIR);
  struct stat st;
  if (stat(aFileName.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) Fail(EISDIR);
    // A file made read-only stays, also for root, whom access() lets write anything.
    if ((st.st_mode & 0222) == 0) Fail(EACCES);
    if (access(aFileName.c_str(), W_OK) != 0) Fail(errno);
    FMode = static_cast<int>(st.st_mode & 07777);
  }
  // Room for a line or record past the spill mark, so that appending rarely reallocates.
  FBuffer.reserve(FBufferBytes + 65536);
  const std::string tail = aKeepExt ? ".tmp" + ExtractFileExt(aFileName) : ".tmp";
  for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
    FTemp = NameBeside(aFileName, tail);
    FFd = open(FTemp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (FFd < 0 && errno != EEXIST) Fail(errno);
  }
  if (FFd < 0) Fail(EEXIST);
  FOwnsTemp = true;
}

TAtomicFileWriter::~TAtomicFileWriter() {
  if (FFd >= 0) close(FFd);
  if (FOwnsTemp) unlink(FTemp.c_str());
}

void TAtomicFileWriter::Fail(int aErr) {
  if (FFd >= 0) {
    close(FFd);
    FFd = -1;
  }
  if (FOwnsTemp) {
    unlink(FTemp.c_str());
    FOwnsTemp = false;
  }
  RaiseCannotCreate(FFileName, aErr);
}

void TAtomicFileWriter::Flush() {
  if (FFd < 0) Fail(EBADF);
  if (const int err = WriteFully(FFd, FBuffer.data(), FBuffer.size(), -1)) Fail(err);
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
    if (const int err = WriteFully(FFd, static_cast<const char*>(aData), aSize, -1)) Fail(err);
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
  if (FFd < 0) Fail(EBADF);
  if (const int err = WriteFully(FFd, p, aSize, static_cast<int64_t>(aOffset))) Fail(err);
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
  if (err != 0) Fail(err);
  if (closed != 0) Fail(closeErr);
}

void TAtomicFileWriter::Commit() {
  Finish();
  if (rename(FTemp.c_str(), FFileName.c_str()) != 0) Fail(errno);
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
    if (errno != EINVAL && errno != ENOSYS && errno != ENOENT) RaiseCannotCreate(w.FFileName, errno);
    const bool gone = errno == ENOENT;
    if (rename(w.FTemp.c_str(), w.FFileName.c_str()) != 0) RaiseCannotCreate(w.FFileName, errno);
    w.FOwnsTemp = false;
    e.State = gone ? TEntry::kMade : TEntry::kReplaced;
    return;
  }
  if (rename(w.FTemp.c_str(), w.FFileName.c_str()) != 0) RaiseCannotCreate(w.FFileName, errno);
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

void AtomicWriteFile(const std::string& aFileName, const void* aData, std::size_t aSize) {
  // The data is whole already: no buffer of its own.
  TAtomicFileWriter w(aFileName, 4096);
  w.Write(aData, aSize);
  w.Commit();
}

bool ReadWholeFile(const std::string& aFileName, std::string& aData) {
  // Only regular files: opening a FIFO or a device could block or never end.
  struct stat st;
  if (aFileName.empty() || stat(aFileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const TFileReadAt file(aFileName);
  if (!file.IsOpen()) return false;
  // The size stat gave is read straight into place, a large file by several threads at once; the
  // file may still change length while it is read, so a short read ends in the block-wise reading
  // and a longer file is read on to its end.
  const size_t size = static_cast<size_t>(st.st_size);
  std::string data;
  data.reserve(size);
  PrepareForFill(data.data(), data.capacity());
  data.resize(size);
  constexpr size_t kPart = size_t{4} << 20;
  std::atomic<bool> whole{true};
  ParallelFor((size + kPart - 1) / kPart, 2, [&](size_t aBegin, size_t aEnd, size_t) {
    const size_t from = aBegin * kPart, to = std::min(size, aEnd * kPart);
    if (!file.Read(data.data() + from, to - from, from)) whole = false;
  });
  size_t have = whole ? size : 0;
  data.resize(have);
  char block[65536];
  for (;;) {
    const size_t room = sizeof block;
    size_t got = 0;
    if (!file.ReadSome(block, room, have, got)) return false;
    if (got == 0) break;
    data.append(block, got);
    have += got;
  }
  aData.swap(data);
  return true;
}
