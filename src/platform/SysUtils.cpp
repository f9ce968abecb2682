/*
 * Provides conversions between numbers and text, ASCII case and string helpers, path handling and
 * basic file operations. The conversions share one pattern: a Try function validates the text and
 * fills its output only on success, and the raising and defaulting variants are built on it. Case
 * folding touches ASCII letters alone, so UTF-8 text keeps its bytes and length, which the
 * comparison, replacing and name-set code relies on. Number text is read under a fixed C locale,
 * independent of the locale the program runs in. Failures of the file operations come back as
 * false instead of an exception.
 */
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

// Shared by the whole program. FloatToStr does not read it and uses default settings of its own,
// so changes here do not reach its text.
TFormatSettings FormatSettings;

// ---- C locale for number text ------------------------------------------------------------------

locale_t CNumericLocale() {
  // The Qt shell sets the user's locale; number text in files must not follow it.
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // Created once, on first use, and kept for the life of the process; callers must not free it.
  return loc;
}

// uselocale affects the calling thread only, so other threads keep their locale. A scope must end
// on the thread that began it, and nested scopes in reverse order, for the previous locale to come
// back.
TCNumericScope::TCNumericScope() : FPrevious(uselocale(CNumericLocale())) {}
TCNumericScope::~TCNumericScope() { uselocale(FPrevious); }

// ---- Integers ----------------------------------------------------------------------------------

std::string IntToStr(int32_t aValue) { return std::to_string(aValue); }
std::string IntToStr(int64_t aValue) { return std::to_string(aValue); }

namespace {

// The cast matters where char is signed: bytes of UTF-8 letters would be negative there and count
// as blanks. NUL counts as a blank here.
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
  // The index moves past the sign whichever it is; only '-' sets the flag.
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
  // Empty text, a lone sign and a bare prefix such as "$" or "0x" all end here.
  if (i >= n) return false;
  const uint64_t bitsMax = aBits == 64 ? UINT64_MAX : ((uint64_t{1} << aBits) - 1);
  uint64_t v = 0;
  if (hex) {
    for (; i < n; ++i) {
      const int d = HexDigit(s[i]);
      // Checked before the shift, which would push the top digit out. With 32 bits v may be at
      // most $0FFFFFFF before another digit, so eight digits fit, a ninth fails, and leading zeros
      // cost nothing.
      if (d < 0 || v > (bitsMax >> 4)) return false;
      v = (v << 4) | static_cast<uint64_t>(d);
    }
    // Unsigned negation wraps, so "-$1" becomes all one bits and then -1 after the narrowing to
    // aBits.
    if (negative) v = 0 - v;
    aValue = aBits == 64 ? static_cast<int64_t>(v) : static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
  }
  // The negative side reaches one further: 2147483648 is refused as a 32-bit value while
  // -2147483648 is accepted.
  const uint64_t limit =
      aBits == 64 ? (negative ? uint64_t{1} << 63 : INT64_MAX) : (negative ? uint64_t{1} << 31 : INT32_MAX);
  for (; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    const uint64_t d = static_cast<uint64_t>(s[i] - '0');
    // Tests v * 10 + d > limit without computing it, so nothing overflows. For 2147483648 the last
    // step compares 214748364 with (2147483647 - 8) / 10 = 214748363 and fails.
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  // Negating while still unsigned lets the lowest 64-bit value through, whose magnitude has no
  // positive int64_t.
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
  // ParseInteger has already held the value to the 32-bit range, so the cast loses nothing. On
  // failure aValue keeps what it had.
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
  // Digits on either side of the point are enough: ".5" and "5." pass, "." alone does not.
  if (mantissaDigits == 0) return false;
  if (i < e && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < e && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < e && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
    // An exponent letter needs digits after it, so "1e" and "1e+" are refused.
    if (expDigits == 0) return false;
  }
  if (i != e) return false;
  const std::string text = s.substr(b, e - b);
  // strtod_l sets errno only on an error, so a value left by an earlier call must be cleared for
  // the range test below.
  errno = 0;
  char* end = nullptr;
  const double v = strtod_l(text.c_str(), &end, CNumericLocale());
  if (end != text.c_str() + text.size()) return false;
  // Only overflow is refused, as in "1e999". Underflow may set ERANGE as well, but its result,
  // zero or a tiny number, is accepted.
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
// Bytes outside a to z pass unchanged, so multi-byte UTF-8 characters stay whole.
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

// Folds to upper case, which decides where the characters between 'Z' and 'a' go: "ab" sorts
// before "a_" because 'B' (66) is below '_' (95). When one text begins the other, the shorter
// comes first.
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

// Names are stored in lower case, so names that differ only in ASCII case collide. Returns true
// when the name was free and is now taken.
bool TNameSet::Take(const std::string& aName) { return FTaken.insert(LowerCase(aName)).second; }

bool TNameSet::Has(const std::string& aName) const { return FTaken.count(LowerCase(aName)) != 0; }

// Numbers its attempts from 1 and takes the first free name. aCandidate must give differing names
// as n grows, since nothing else ends the loop.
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
  // The first holder of a name keeps it. New names are entered as well, so if the second "a" is
  // renamed to "a1", a later item already called "a1" counts as repeated and is renamed in turn.
  for (std::size_t j = 0; j < aCount; ++j)
    if (!seen.Take(aName(j))) seen.Take(aRename(j));
}

int32_t CompareStr(const std::string& a, const std::string& b) {
  const int c = a.compare(b);  // std::string compares bytes as unsigned char
  // Reduces the result to -1, 0 or 1, as compare promises only its sign.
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
  // Folding keeps the byte length, so a position found in hay is valid in s, from which the
  // untouched text is copied in its own case.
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
    // Goes on behind the match in the source text, so inserted text is never searched again.
    // Replacing every "aa" in "aaa" by "b" gives "ba".
    from = at + needle.size();
    if ((aFlags & rfReplaceAll) == 0) break;
  }
  r.append(s, from, std::string::npos);
  return r;
}

int32_t Pos(const std::string& aSub, const std::string& s) {
  if (aSub.empty()) return 0;
  const std::size_t at = s.find(aSub);
  // Positions count from 1, which leaves 0 to mean not found.
  return at == std::string::npos ? 0 : static_cast<int32_t>(at + 1);
}

// aIndex counts from 1 and both ends are clamped: Copy("abcdef", 5, 10) starts at offset 4, has 2
// bytes left and returns "ef". An index below 1 acts as 1 without shortening the count, and one
// past the end gives an empty string.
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
  // The delimiter stays, so this result followed by ExtractFileName's is the full name again.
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
  // A dot in a folder name does not count: "/a.b/c" has no extension. A name that begins with its
  // only dot, such as ".profile", is all extension.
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
  // aExt must bring its own dot. An empty aExt strips the extension, and a name without one simply
  // gets aExt appended.
  return (dot == std::string::npos ? aFileName : aFileName.substr(0, dot)) + aExt;
}

std::string WithFileExt(const std::string& aFileName, const std::string& aExt) {
  return SameText(ExtractFileExt(aFileName), aExt) ? aFileName : ChangeFileExt(aFileName, aExt);
}

// Gives the side file the letter case of the main file's extension, position by position. With ext
// ".Cfg" and side ".dat" the result is ".Dat". Past the end of ext the last letter's case goes on,
// so ".TXT" turns ".backup" into ".BACKUP". When the extension is not aExt, aSideExt is used as
// given.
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
  // stat follows symbolic links, so a link counts as what it points to and a dangling one as
  // absent.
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
  // The outcome is judged by looking at the folder, not by ec: an existing folder counts as
  // success, and so does "/", which becomes an empty path once its delimiter is removed.
  return DirectoryExists(aDir);
}

bool DeleteFile(const std::string& aFileName) {
  struct stat st;
  // lstat looks at the link itself, so a symbolic link to a folder can be deleted; unlink then
  // removes the link and not its target.
  if (aFileName.empty() || lstat(aFileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(aFileName.c_str()) == 0;
}

bool RenameFile(const std::string& aOldName, const std::string& aNewName) {
  // Like the original, renaming never replaces an existing file.
  if (aOldName.empty() || aNewName.empty()) return false;
  // The kernel tests for the new name and renames in one step.
  if (renameat2(AT_FDCWD, aOldName.c_str(), AT_FDCWD, aNewName.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These two codes can mean that the flag or the call is not supported. Any other error, such as
  // EEXIST for a taken name, is final.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE.
  struct stat st;
  // lstat makes a dangling link count as a taken name too.
  if (lstat(aNewName.c_str(), &st) == 0) return false;
  return rename(aOldName.c_str(), aNewName.c_str()) == 0;
}

// ---- Whole-file I/O ----------------------------------------------------------------------------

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
  // Reserved first, so that the resize below keeps this block and does not allocate another.
  data.reserve(size);
  PrepareForFill(data.data(), data.capacity());
  data.resize(size);
  constexpr size_t kPart = size_t{4} << 20;
  // Atomic because parts running on different threads may clear it.
  std::atomic<bool> whole{true};
  // Rounds the number of 4 MiB parts up: 9 MiB makes three, and min cuts the last one to 1 MiB.
  // Parts do not overlap, so the threads write to separate ranges, and data must not be resized
  // until the loop is done.
  ParallelFor((size + kPart - 1) / kPart, 2, [&](size_t aBegin, size_t aEnd, size_t) {
    const size_t from = aBegin * kPart, to = std::min(size, aEnd * kPart);
    if (!file.Read(data.data() + from, to - from, from)) whole = false;
  });
  // After a short read nothing is kept and the loop below starts at offset 0. Otherwise it starts
  // at size and usually finds the end at once. A file whose reported size is 0, as under /proc, is
  // read entirely by that loop.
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
  // The caller's string changes only here, so every failure above leaves it as it was.
  aData.swap(data);
  return true;
}
