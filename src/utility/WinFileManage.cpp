// Tests: tests/utility/WinFileManage*Test.cpp tests/utility/CopyFailureTest.cpp
#include "utility/WinFileManage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/FreeDesktop.h"
#include "platform/IniFile.h"
#include "platform/ProcessInfo.h"
#include "platform/SysUtils.h"
#include "platform/SystemQueries.h"
#include "platform/UiServices.h"
#include "utility/DevtoolProjectManage.h"
#include "utility/MakerInfo.h"

// Gives Windows-style registry, file-search, file-attribute and version services to a Linux
// program through one shared, holder-counted manager object. Registry reads and writes go through
// WithKey, which opens a path, runs a small body on it and answers a fallback when the path does
// not open. Version queries scan a file for an embedded text marker, and the per-program record in
// the registry is compared against that version. WinFileManageStartup makes the object and builds
// its lists, and WinFileManageShutdown gives the holder back. Both globals then point at that same
// object, and the last release sets them back to null.
TWinRegistryManager* WinRegistryManager = nullptr;
TWinFileManager* WinFileManager = nullptr;

// The version every executable that links this module carries; the readers below find it.
[[gnu::used]] static const char kFileVersionMarker[] = "@(#)FILEVERSION 1.0.1.1";

namespace fs = std::filesystem;

namespace {

// The %s takes ProgramName, so directory and extension play no part: two copies of a program with
// the same file name share one record.
constexpr const char* kMakerKeyFormat = "\\Software\\Skelvarin_Tech\\%s\\";
// Bounds the recursion of the whole-root key search. Top-level keys count as level 1 and keys are
// opened down to level 19, so a match can lie at most 20 levels below the root.
constexpr int32_t kKeySearchDepth = 20;

// Removes one backslash only, so a path of a single backslash becomes empty and one ending in two
// keeps the first.
std::string WithoutTrailingBackslash(const std::string& s) {
  if (!s.empty() && s.back() == '\\') return s.substr(0, s.size() - 1);
  return s;
}

// Parses "d.d.d.d" (each part 0..65535) at aText; the marker ends at a byte that is no digit or dot.
bool ParseMarkerVersion(const char* aText, std::size_t aLen, uint16_t aParts[4]) {
  std::size_t i = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (i >= aLen || aText[i] != '.') return false;
      ++i;
    }
    uint32_t n = 0;
    std::size_t digits = 0;
    while (i < aLen && aText[i] >= '0' && aText[i] <= '9') {
      n = n * 10 + static_cast<uint32_t>(aText[i] - '0');
      // Tested at each digit, so n cannot overflow. The limit of five digits also turns down zero
      // padding: 00012 is read as 12, while 000012 fails.
      if (++digits > 5 || n > 65535) return false;
      ++i;
    }
    if (digits == 0) return false;
    aParts[part] = static_cast<uint16_t>(n);
  }
  // A dot after the fourth part fails the whole text, so 1.2.3.4.5 is no version rather than
  // 1.2.3.4.
  return i >= aLen || aText[i] == '\0' || (aText[i] != '.' && (aText[i] < '0' || aText[i] > '9'));
}

std::string ProgramName(const std::string& aFileName) { return ChangeFileExt(ExtractFileName(aFileName), ""); }

// Works on the text of the path alone: /a/b/../c becomes /a/c without looking at links on the
// disk. When the current directory cannot be determined, the name comes back unchanged.
std::string ExpandFileName(const std::string& aFileName) {
  std::error_code ec;
  const fs::path p = fs::absolute(aFileName, ec);
  return ec ? aFileName : p.lexically_normal().string();
}

// Strict "digits(.digits)*" into parts; false for anything else (an empty text included).
bool ParseVersionText(const std::string& aText, std::vector<int32_t>& aParts) {
  aParts.clear();
  std::size_t i = 0;
  while (true) {
    int64_t n = 0;
    std::size_t digits = 0;
    while (i < aText.size() && aText[i] >= '0' && aText[i] <= '9') {
      n = n * 10 + (aText[i] - '0');
      // Checked after each digit, which keeps the 64-bit n far from overflow however long the run
      // of digits is.
      if (n > INT32_MAX) return false;
      ++digits;
      ++i;
    }
    if (digits == 0) return false;
    aParts.push_back(static_cast<int32_t>(n));
    if (i == aText.size()) return true;
    if (aText[i] != '.') return false;
    ++i;
  }
}

// Runs aBody on rPath of root opened without creating it; aFail when it does not open.
template <class R, class F>
R WithKey(uint32_t root, const std::string& rPath, R aFail, F aBody, bool aReadOnly = true) {
  TRegistry reg(root);
  const std::string path = WithoutTrailingBackslash(rPath);
  const bool opened = aReadOnly ? reg.OpenKeyReadOnly(path) : reg.OpenKey(path, false);
  if (!opened) return aFail;
  return aBody(reg);
}

// Runs aWrite on rPath of root opened for writing without creating it; false when it does not open.
template <class F>
bool WriteToKey(uint32_t root, const std::string& rPath, F aWrite) {
  return WithKey(
      root, rPath, false,
      [&](TRegistry& reg) {
        aWrite(reg);
        return true;
      },
      false);
}

}  // namespace

// Scans the file in chunks and takes the first marker followed by a well-formed version. The four
// outputs are 0 whenever the answer is false.
bool ReadFileVersionMarker(const std::string& aFileName, uint16_t& aMajor, uint16_t& aMinor, uint16_t& aRelease,
                           uint16_t& aBuild) {
  aMajor = aMinor = aRelease = aBuild = 0;
  const int fd = open(aFileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Directories and devices are turned away here, before the read loop, which expects a file that
  // comes to an end.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  // The needle is put together at run time so that the scanner's own text is not a second marker.
  const std::string needle = std::string("@(#)") + "FILEVERSION ";
  constexpr std::size_t kChunk = 1 << 20;
  // The needle takes 16 bytes, which leaves 48 for the version. The longest one,
  // 65535.65535.65535.65535, needs 23 plus the byte that ends it.
  constexpr std::size_t kKeep = 64;  // enough for the needle and a version after it
  std::string buf;
  buf.reserve(kChunk + kKeep);
  std::vector<char> chunk(kChunk);
  bool found = false;
  uint16_t parts[4] = {};
  while (!found) {
    const ssize_t n = read(fd, chunk.data(), kChunk);
    // A read interrupted by a signal is tried again. Any other error counts as the end of the
    // file, so the bytes already kept still get their last scan.
    if (n < 0 && errno == EINTR) continue;
    const bool atEnd = n <= 0;
    if (!atEnd) buf.append(chunk.data(), static_cast<std::size_t>(n));
    std::size_t from = 0;
    // The last 64 bytes stay in the buffer, so a marker split between two reads is whole after the
    // next one.
    std::size_t keepFrom = buf.size() > kKeep ? buf.size() - kKeep : 0;
    while (true) {
      const std::size_t at = buf.find(needle, from);
      if (at == std::string::npos) break;
      const std::size_t textAt = at + needle.size();
      // A candidate too close to the end of what was read waits for the next chunk.
      if (!atEnd && buf.size() - textAt < kKeep - needle.size()) {
        keepFrom = std::min(keepFrom, at);
        break;
      }
      if (ParseMarkerVersion(buf.data() + textAt, buf.size() - textAt, parts)) {
        found = true;
        break;
      }
      // The needle without a valid version after it is passed over, and the search goes on one
      // byte further.
      from = at + 1;
    }
    if (atEnd) break;
    buf.erase(0, keepFrom);
  }
  close(fd);
  if (!found) return false;
  aMajor = parts[0];
  aMinor = parts[1];
  aRelease = parts[2];
  aBuild = parts[3];
  return true;
}

// ============================================================================ TWinRegistryManager

TWinRegistryManager* TWinRegistryManager::NewInstance(TWinRegistryManager* (*aMake)()) {
  if (WinRegistryManager == nullptr) {
    WinRegistryManager = aMake();
    WinRegistryManager->CheckApplicationRootWritable();
  }
  const uint8_t before = FBaseHolderCount;
  FBaseHolderCount = static_cast<uint8_t>(before + 1);
  if (before == 255) throw EIntOverflow();
  return WinRegistryManager;
}

// Each call must match one NewInstance; a call without a holder raises EIntOverflow instead of
// counting below 0.
void TWinRegistryManager::FreeInstance() {
  if (FBaseHolderCount == 0) throw EIntOverflow();
  if (--FBaseHolderCount == 0) {
    TWinRegistryManager* inst = WinRegistryManager;
    // Cleared before the delete, so code that runs during destruction finds null and not a
    // half-destroyed object. After the delete no member may be touched, since the call may have
    // come through this same object.
    WinRegistryManager = nullptr;
    delete inst;
  }
}

void TWinRegistryManager::CheckApplicationRootWritable() {
  FUnitFileName = UnitName;
  // The probe runs when the object is made, not at each query, so a later change of the
  // directory's permissions goes unnoticed.
  FApplicationRootWritable = DirectoryWritable(ExtractFilePath(ExecutableFileName()));
}

// Answers by really creating, writing, closing and removing a file, so a full disk or a read-only
// mount also counts as not writable.
bool TWinRegistryManager::DirectoryWritable(const std::string& aDir) {
  if (aDir.empty()) return false;
  // mkstemp needs the six X at the end and replaces them in place, so probe holds the real name
  // when unlink uses it.
  std::string probe = IncludeTrailingPathDelimiter(aDir) + ".rvwrite-XXXXXX";
  // mkstemp creates a new name exclusively, so no file of the user's is ever opened or removed.
  const int fd = mkstemp(probe.data());
  if (fd < 0) return false;
  const char byte = '1';
  bool ok = write(fd, &byte, 1) == 1;
  // The call stands before "&& ok" so that close, and unlink below, run even after a failed write.
  // The other way round would leave the descriptor open or the probe file behind.
  ok = close(fd) == 0 && ok;
  ok = unlink(probe.c_str()) == 0 && ok;
  return ok;
}

bool TWinRegistryManager::WinFileExists(const std::string& aFileName) { return FileExists(aFileName); }

bool TWinRegistryManager::WinDirectoryExists(const std::string& aDir) { return DirectoryExists(aDir); }

// Reads the whole directory into aRec at once, then hands out the first entry through WinFindNext.
// Files created or deleted later do not change a running search.
bool TWinRegistryManager::WinFindFirst(const std::string& aDir, int32_t aAttr, TSearchRec& aRec) {
  // A record used for an earlier search still holds its entries and position, so both are reset
  // before anything is added.
  WinFindClose(aRec);
  DIR* d = aDir.empty() ? nullptr : opendir(aDir.c_str());
  if (!d) return false;
  const std::string base = IncludeTrailingPathDelimiter(aDir);
  // Holds the special attributes the caller did not ask for, and an entry with one of them is
  // skipped. With aAttr 0 only visible non-directories remain; with faDirectory visible
  // directories come as well, but .config is still left out.
  const int32_t excluded = ~aAttr & (faHidden | faSysFile | faVolumeID | faDirectory);
  while (const dirent* e = readdir(d)) {
    TSearchRec entry;
    entry.Name = e->d_name;
    if (entry.Name == "." || entry.Name == "..") continue;
    struct stat st;
    // stat follows links, so a link to a directory is listed as a directory. A dangling link fails
    // here and is listed as a plain file of size 0.
    const bool found = ::stat((base + entry.Name).c_str(), &st) == 0;
    entry.Attr = found && S_ISDIR(st.st_mode) ? faDirectory : faArchive;
    if (entry.Name[0] == '.') entry.Attr |= faHidden;
    if ((entry.Attr & excluded) != 0) continue;
    entry.Size = found && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
    aRec.FEntries.push_back(std::move(entry));
  }
  closedir(d);
  // readdir promises no order. Names are sorted without regard to case, and the byte comparison
  // settles names that differ only in case, so the result is the same each time.
  std::sort(aRec.FEntries.begin(), aRec.FEntries.end(), [](const TSearchRec& a, const TSearchRec& b) {
    const int32_t c = CompareText(a.Name, b.Name);
    return c != 0 ? c < 0 : a.Name < b.Name;
  });
  return WinFindNext(aRec);
}

// At the end the answer is false and Name, Attr and Size keep the values of the last entry.
bool TWinRegistryManager::WinFindNext(TSearchRec& aRec) {
  if (aRec.FNext >= aRec.FEntries.size()) return false;
  const TSearchRec& e = aRec.FEntries[aRec.FNext++];
  aRec.Name = e.Name;
  aRec.Attr = e.Attr;
  aRec.Size = e.Size;
  return true;
}

// Drops the stored entries and their memory. WinFindNext on a closed record then answers false.
void TWinRegistryManager::WinFindClose(TSearchRec& aRec) {
  aRec.FEntries.clear();
  aRec.FEntries.shrink_to_fit();
  aRec.FNext = 0;
}

std::string TWinRegistryManager::ReadStringValue(uint32_t root, const std::string& rPath, const std::string& rValue) {
  return WithKey(root, rPath, std::string(), [&](TRegistry& reg) {
    // A value of another type reads as "" like a missing one.
    const TRegDataType type = reg.GetDataType(rValue);
    return type == rdString || type == rdExpandString ? reg.ReadString(rValue) : std::string();
  });
}

// Answers 0 when the path does not open, otherwise whatever ReadBinaryData reports. Buffer belongs
// to the caller and must have room for Buffersize bytes.
int32_t TWinRegistryManager::ReadBinaryDataValue(uint32_t root, const std::string& rPath, const std::string& rValue,
                                                 void* Buffer, int32_t Buffersize) {
  return WithKey(root, rPath, int32_t{0},
                 [&](TRegistry& reg) { return reg.ReadBinaryData(rValue, Buffer, Buffersize); });
}

// False stands for a stored false as well as for a path that does not open; RegPathExists tells
// the two apart.
bool TWinRegistryManager::ReadBoolValue(uint32_t root, const std::string& rPath, const std::string& rValue) {
  return WithKey(root, rPath, false, [&](TRegistry& reg) { return reg.ReadBool(rValue); });
}

Currency TWinRegistryManager::ReadCurrencyValue(uint32_t root, const std::string& rPath, const std::string& rValue) {
  return WithKey(root, rPath, Currency{0}, [&](TRegistry& reg) { return reg.ReadCurrency(rValue); });
}

// A path that does not open reads as the current moment, not as zero, so a caller cannot tell from
// the result that nothing was stored. ReadDateValue and ReadTimeValue do the same.
TDateTime TWinRegistryManager::ReadDateTimeValue(uint32_t root, const std::string& rPath, const std::string& rValue) {
  return WithKey(root, rPath, Now(), [&](TRegistry& reg) { return reg.ReadDateTime(rValue); });
}

TDateTime TWinRegistryManager::ReadDateValue(uint32_t root, const std::string& rPath, const std::string& rValue) {
  return WithKey(root, rPath, Now(), [&](TRegistry& reg) { return reg.ReadDate(rValue); });
}

double TWinRegistryManager::ReadFloatValue(uint32_t root, const std::string& rPath, const std::string& rValue) {
  return WithKey(root, rPath, 0.0, [&](TRegistry& reg) { return reg.ReadFloat(rValue); });
}

int32_t TWinRegistryManager::ReadIntegerValue(uint32_t root, const std::string& rPath, const std::string& rValue) {
  return WithKey(root, rPath, int32_t{0}, [&](TRegistry& reg) { return reg.ReadInteger(rValue); });
}

TDateTime TWinRegistryManager::ReadTimeValue(uint32_t root, const std::string& rPath, const std::string& rValue) {
  return WithKey(root, rPath, Now(), [&](TRegistry& reg) { return reg.ReadTime(rValue); });
}

bool TWinRegistryManager::WriteBinaryDataValue(uint32_t root, const std::string& rPath, const std::string& rValue,
                                               const void* Buffer, int32_t Buffersize) {
  return WriteToKey(root, rPath, [&](TRegistry& reg) { reg.WriteBinaryData(rValue, Buffer, Buffersize); });
}

bool TWinRegistryManager::WriteBoolValue(uint32_t root, const std::string& rPath, const std::string& rValue,
                                         bool data) {
  return WriteToKey(root, rPath, [&](TRegistry& reg) { reg.WriteBool(rValue, data); });
}

bool TWinRegistryManager::WriteCurrencyValue(uint32_t root, const std::string& rPath, const std::string& rValue,
                                             Currency data) {
  return WriteToKey(root, rPath, [&](TRegistry& reg) { reg.WriteCurrency(rValue, data); });
}

bool TWinRegistryManager::WriteDateTimeValue(uint32_t root, const std::string& rPath, const std::string& rValue,
                                             TDateTime data) {
  return WriteToKey(root, rPath, [&](TRegistry& reg) { reg.WriteDateTime(rValue, data); });
}

bool TWinRegistryManager::WriteDateValue(uint32_t root, const std::string& rPath, const std::string& rValue,
                                         TDateTime data) {
  return WriteToKey(root, rPath, [&](TRegistry& reg) { reg.WriteDate(rValue, data); });
}

bool TWinRegistryManager::WriteFloatValue(uint32_t root, const std::string& rPath, const std::string& rValue,
                                          double data) {
  return WriteToKey(root, rPath, [&](TRegistry& reg) { reg.WriteFloat(rValue, data); });
}

bool TWinRegistryManager::WriteIntegerValue(uint32_t root, const std::string& rPath, const std::string& rValue,
                                            int32_t data) {
  return WriteToKey(root, rPath, [&](TRegistry& reg) { reg.WriteInteger(rValue, data); });
}

bool TWinRegistryManager::WriteStringValue(uint32_t root, const std::string& rPath, const std::string& rValue,
                                           const std::string& data) {
  return WriteToKey(root, rPath, [&](TRegistry& reg) { reg.WriteString(rValue, data); });
}

// Written like its sisters (the time is stored as the 8 bytes of the date-time).
bool TWinRegistryManager::WriteTimeValue(uint32_t root, const std::string& rPath, const std::string& rValue,
                                         TDateTime data) {
  return WriteToKey(root, rPath, [&](TRegistry& reg) { reg.WriteTime(rValue, data); });
}

// Opens the path read-only and answers whether that worked; an exception counts as not there.
bool TWinRegistryManager::RegPathExists(uint32_t root, const std::string& rPath) {
  try {
    return WithKey(root, rPath, false, [](TRegistry&) { return true; });
  } catch (const std::exception&) {
    return false;
  }
}

// Looks only among the direct subkeys of rPath and ignores case. The overload without a path
// searches the whole root.
bool TWinRegistryManager::RegKeyExists(uint32_t root, const std::string& rPath, const std::string& rKey) {
  try {
    return WithKey(root, rPath, false, [&](TRegistry& reg) {
      TStringList names;
      reg.GetKeyNames(names);
      for (int32_t i = 0; i < names.Count(); ++i)
        if (SameText(names[i], rKey)) return true;
      return false;
    });
  } catch (const std::exception&) {
    return false;
  }
}

// Answers the full path of the first match, starting with the root's name, or an empty string. A
// key is compared before its subkeys and its subkeys before its next sibling: with top keys A and
// Foo listed in that order, an existing A\B\Foo is found before the top-level Foo.
std::string TWinRegistryManager::RegKeyExists(uint32_t root, const std::string& rKey) {
  // Stands outside the try block so that its error reaches the caller instead of reading as "not
  // found".
  const std::string rootName = RootKeyName(root);  // ERangeError for a key that is not predefined
  TBusyCursor busy;
  try {
    TRegistry reg(root);
    // Depth-first below aPath (a key aLevel levels below the root); aHolder receives the path of the
    // key whose direct subkey matches.
    std::function<bool(const std::string&, int32_t, std::string&)> searchBelow =
        [&](const std::string& aPath, int32_t aLevel, std::string& aHolder) {
          if (aLevel >= kKeySearchDepth) return false;
          // The leading backslash makes the path start at the root. It is needed because one
          // TRegistry serves all levels and its current key moves with each open.
          if (!reg.OpenKeyReadOnly("\\" + aPath)) return false;
          TStringList names;
          // The names are copied out before the descent. Deeper calls open other keys on the same
          // reg, and the loop goes on from its own copy.
          reg.GetKeyNames(names);
          for (int32_t i = 0; i < names.Count(); ++i) {
            if (SameText(names[i], rKey)) {
              aHolder = aPath;
              return true;
            }
            if (searchBelow(aPath + "\\" + names[i], aLevel + 1, aHolder)) return true;
          }
          return false;
        };
    if (!reg.OpenKeyReadOnly("\\")) return {};
    TStringList top;
    reg.GetKeyNames(top);
    for (int32_t i = 0; i < top.Count(); ++i) {
      // A top-level match is returned in its stored spelling, while a deeper match below ends in
      // rKey as the caller wrote it.
      if (SameText(top[i], rKey)) return Format("%s\\%s", {rootName, top[i]});
      std::string holder;
      if (searchBelow(top[i], 1, holder)) return Format("%s\\%s\\%s", {rootName, holder, rKey});
    }
  } catch (const std::exception&) {
  }
  return {};
}

bool TWinRegistryManager::RegValueExists(uint32_t root, const std::string& rPath, const std::string& rValue) {
  try {
    return WithKey(root, rPath, false, [&](TRegistry& reg) { return reg.ValueExists(rValue); });
  } catch (const std::exception&) {
    return false;
  }
}

bool TWinRegistryManager::DeleteRegKey(uint32_t root, const std::string& rPath, const std::string& rKey) {
  // The shell's association-changed notice has no counterpart here.
  try {
    // An empty rKey names no subkey, and a leading backslash would make the path start at the root
    // instead of rPath, so both are refused before DeleteKey is reached.
    return WithKey(
        root, rPath, false, [&](TRegistry& reg) { return !rKey.empty() && rKey[0] != '\\' && reg.DeleteKey(rKey); },
        false);
  } catch (const std::exception&) {
    return false;
  }
}

bool TWinRegistryManager::DeleteRegValue(uint32_t root, const std::string& rPath, const std::string& rValue) {
  try {
    return WithKey(
        root, rPath, false, [&](TRegistry& reg) { return reg.DeleteValue(rValue); }, false);
  } catch (const std::exception&) {
    return false;
  }
}

// Opens the path if it is there and creates it otherwise. Failures are swallowed and nothing is
// returned, so a caller that depends on the key has to ask RegPathExists.
void TWinRegistryManager::CreateRegPathKey(uint32_t root, const std::string& rFullKey) {
  try {
    TRegistry reg(root);
    const std::string path = WithoutTrailingBackslash(rFullKey);
    if (!reg.OpenKey(path, false)) reg.OpenKey(path, true);
  } catch (const std::exception&) {
  }
}

// ============================================================================ TWinFileManager

TWinFileManager* TWinFileManager::NewInstance() {
  if (WinFileManager == nullptr)
    WinFileManager = static_cast<TWinFileManager*>(
        TWinRegistryManager::NewInstance([]() -> TWinRegistryManager* { return new TWinFileManager(); }));
  const uint8_t before = FHolderCount;
  FHolderCount = static_cast<uint8_t>(before + 1);
  if (before == 255) throw EIntOverflow();
  return WinFileManager;
}

void TWinFileManager::FreeInstance() {
  if (FHolderCount == 0) throw EIntOverflow();
  if (--FHolderCount == 0) {
    // The workers are told to stop and then joined before the pointer is cleared and the object
    // can be deleted, so no worker is left running on a destroyed object.
    FStopMultiThread = true;
    for (auto& w : FWorkers) w->Stop = true;
    JoinDeletionWorkers();
    WinFileManager = nullptr;
    TWinRegistryManager::FreeInstance();  // frees the object at the base's last holder
  }
}

// Adds a holder and, for the first one only, fills the lists. Later callers share them as they
// are. Each Create needs one Free.
TWinFileManager* TWinFileManager::Create() {
  TWinFileManager* inst = NewInstance();
  // The base's steps ran when the object was made (module name and probe); the class's own follow.
  if (FHolderCount == 1) inst->InitialFileLists();
  return inst;
}

// The last holder releases the lists while the object still exists, because FreeInstance may
// delete it. Nothing may use the object after that call.
void TWinFileManager::Free() {
  if (FHolderCount == 1) ReleaseFileLists();
  FreeInstance();
}

void TWinFileManager::InitialFileLists() {
  mOSVerInfo = TOSVersionInfoW{};
  mOSVerInfo.dwOSVersionInfoSize = sizeof(TOSVersionInfoW);
  mOSVerInfo.dwPlatformId = 2;
  struct utsname u;
  if (uname(&u) == 0) {
    unsigned major = 0, minor = 0, build = 0;
    // Two numbers are enough: 6.8.0-45-generic gives 6, 8 and 0, and 6.8-rc1 gives 6 and 8 with
    // build 0. A release text with fewer leaves all three at 0.
    if (std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build) >= 2) {
      mOSVerInfo.dwMajorVersion = major;
      mOSVerInfo.dwMinorVersion = minor;
      mOSVerInfo.dwBuildNumber = build;
    }
  }
  mExeList = std::make_unique<TStringList>();
  mDrvList = std::make_unique<TStringList>();
  mFindList = std::make_unique<TStringList>();
  mSystemDir = "/usr/lib";
  mWindowsDir = "/";
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  // Stays empty when the current directory cannot be read, for example because it was removed.
  mCurDir = ec ? std::string() : cwd.string();
  // EnumerateFixedDrives takes the pointer by reference, so it needs a variable. As the list
  // exists already, it is refilled in place and mDrvList stays its owner.
  TStringList* drives = mDrvList.get();
  EnumerateFixedDrives(drives);
  mSearchAllDrives = false;
  FStopMultiThread = false;
  // The original announced itself to the application window here; nothing listens on Linux.
}

void TWinFileManager::ReleaseFileLists() {
  mExeList.reset();
  mDrvList.reset();
  mFindList.reset();
}

std::string TWinFileManager::CurrentUserName() { return GetCurrentUserName(); }

// Uses the system's choice, or /tmp when that is not a usable directory. The result ends with the
// path delimiter, so a file name can be appended directly.
std::string TWinFileManager::TempDirectory() {
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  return IncludeTrailingPathDelimiter(ec ? std::string("/tmp") : tmp.string());
}

// The settings lie beside the program when its directory is writable or no manager exists yet,
// otherwise in the user's configuration directory. For /opt/foo/foo that is /opt/foo/foo.ini or,
// with the usual defaults, ~/.config/foo/foo.ini. The second case also creates the directory,
// through UserAppRoot.
std::string ProgramSettingsFileName() {
  const std::string exe = ExecutableFileName();
  const bool beside = WinFileManager == nullptr || WinFileManager->ApplicationRootWritable();
  const std::string folder =
      beside ? ExtractFilePath(exe) : IncludeTrailingPathDelimiter(WinFileManager->UserAppRoot());
  return folder + ChangeFileExt(ExtractFileName(exe), ".ini");
}

// Null means that there is no settings file, so callers must test the result before use. The
// caller owns the object.
std::unique_ptr<TIniFile> ReadProgramSettings() {
  const std::string name = ProgramSettingsFileName();
  if (!FileExists(name)) return nullptr;
  return std::make_unique<TIniFile>(name);
}

std::string TWinFileManager::UserAppRoot() {
  const std::string root =
      IncludeTrailingPathDelimiter(XdgConfigHome()) + ProgramName(ExecutableFileName()) + PathDelim;
  CreateDirEx(root);
  return root;
}

// A file that does not exist answers false, the same as one that could not be removed.
bool TWinFileManager::DelFile(const std::string& fn) { return WinFileExists(fn) && ::unlink(fn.c_str()) == 0; }

void TWinFileManager::SetFileAttrs(const std::string& fn, TFileAttr fa) {
  struct stat st;
  if (!WinFileExists(fn) || stat(fn.c_str(), &st) != 0) return;
  // Drops the file-type bits and keeps the permission, set-id and sticky bits that chmod accepts.
  mode_t mode = st.st_mode & 07777;
  switch (fa) {
    // Takes the write bit from owner, group and others, while the reverse case gives it back to
    // the owner alone. A file of mode 0664 thus goes to 0444 and returns as 0644.
    case faReadOnly: mode &= static_cast<mode_t>(~0222); break;
    case faNotReadOnly: mode |= S_IWUSR; break;
    // Hidden is a matter of the leading dot in the name, as WinFindFirst treats it, so no mode bit
    // can express it and the file stays unchanged.
    case faHiden:
    case faNotHiden: return;
  }
  chmod(fn.c_str(), mode);
}

uint32_t TWinFileManager::GetTheFileSize(const std::string& fn) {
  if (!WinFileExists(fn)) return 0;
  const int fd = open(fn.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st;
  const bool ok = fstat(fd, &st) == 0;
  close(fd);
  // Only the low 32 bits are returned: a file of 5 GiB reports 1073741824. A result of 0 can also
  // mean a missing or unreadable file.
  return ok ? static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) & 0xFFFFFFFFu) : 0;
}

bool TWinFileManager::GetTheFileVersion(const std::string& fn, int32_t& Major, int32_t& Minor, int32_t& Release,
                                        int32_t& Build) {
  Major = Minor = Release = Build = 0;
  uint16_t p[4];
  if (!WinFileExists(fn) || !ReadFileVersionMarker(fn, p[0], p[1], p[2], p[3])) return false;
  Major = p[0];
  Minor = p[1];
  Release = p[2];
  Build = p[3];
  return true;
}

bool TWinFileManager::GetTheFileVersion(const std::string& fn, std::string& Vers) {
  Vers.clear();
  if (!WinFileExists(fn)) return false;
  Vers = GetTheFileVersion1(fn, "%d.%d.%d.%d");
  return !Vers.empty();
}

// An empty filename means the running program itself, reached through /proc/self/exe. Fmt must
// accept four integers, and a file without a marker gives an empty string.
std::string TWinFileManager::GetTheFileVersion1(const std::string& filename, const std::string& Fmt) {
  const std::string file = filename.empty() ? std::string("/proc/self/exe") : filename;
  uint16_t p[4];
  if (!ReadFileVersionMarker(file, p[0], p[1], p[2], p[3])) return {};
  return Format(Fmt, {int32_t{p[0]}, int32_t{p[1]}, int32_t{p[2]}, int32_t{p[3]}});
}

// The leading :: selects the free function; without it the method would call itself without end.
void TWinFileManager::CreateDirEx(const std::string& sDir) { ::CreateDirEx(sDir); }

bool TWinFileManager::CopyFile_API(const std::string& frFn, const std::string& toFn) {
  if (!WinFileExists(frFn)) return false;
  std::string target = ExpandFileName(toFn);
  std::error_code ec;
  // Copying a file onto itself (same name, a link or another name of it) would destroy it.
  if (fs::equivalent(frFn, target, ec) && !ec) return false;
  // Write through a link to where it points, as opening the link would.
  if (fs::is_symlink(target, ec)) {
    const fs::path real = fs::weakly_canonical(target, ec);
    if (!ec) target = real.string();
  }
  // A copy that cannot start (the source unreadable, the target not writable) raises the range error its
  // callers know; one that fails on the way answers false. Either leaves an existing target as it was.
  bool opened = false;
  try {
    CopyFileWhole(frFn, target, true, &opened);
    return true;
  } catch (const EInOutError&) {
    // CopyFileWhole reports through opened whether the copy got under way, which separates the two
    // failures. The ERangeError thrown here leaves the function, since the handler below does not
    // catch what a sibling handler throws.
    if (!opened) throw ERangeError();
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

void TWinFileManager::EnumerateFixedDrives(TStringList*& DrvsLst) {
  // A null pointer is replaced by a new list that the caller then owns; an existing list is
  // emptied and reused.
  if (DrvsLst == nullptr)
    DrvsLst = new TStringList();
  else
    DrvsLst->Clear();
  for (const TMountEntry& m : ListMounts()) {
    // Only sources that begin with /dev/ pass, which drops virtual file systems such as proc and
    // tmpfs. The block-device test below then removes other nodes under /dev.
    if (m.Source.rfind("/dev/", 0) != 0) continue;
    struct stat st;
    if (stat(m.Source.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) continue;
    // Entries are unique by mount point, not by device, so a device mounted in two places appears
    // twice.
    if (DrvsLst->IndexOf(m.MountPoint) < 0) DrvsLst->Add(m.MountPoint);
  }
}

// ---- The per-program record

TRegExeInfo TWinFileManager::GetTRegExeInfo(const std::string& fullExefn) {
  TRegExeInfo info;
  info.rFullFileName = ExpandFileName(fullExefn);
  GetTheFileVersion(fullExefn, info.rVersion);
  info.rAuthor = kMakerAuthor;
  info.rAuthorEmail = kMakerEmail;
  info.rAuthorWeb = kMakerWeb;
  info.rLastRunTime = Now();
  GetTheFileVersion(fullExefn, info.rVerMajor, info.rVerMinor, info.rVerRelease, info.rVerBuild);
  return info;
}

bool TWinFileManager::ReadRegExeInfo(const std::string& fullExefn, TRegExeInfo& aExeInfo) {
  aExeInfo = TRegExeInfo{};
  TRegistry reg(HKEY_CURRENT_USER);
  // The key is opened with creation allowed, so even asking about an unregistered program leaves
  // an empty key behind.
  if (!reg.OpenKey(Format(kMakerKeyFormat, {ProgramName(fullExefn)}), true)) return false;
  // The store is a file a person may edit: a value that cannot be read stays empty or 0.
  const auto text = [&](const char* aName) {
    try {
      return reg.ReadString(aName);
    } catch (const ERegistryError&) {
      return std::string();
    }
  };
  const auto number = [&](const char* aName) {
    try {
      return reg.ValueExists(aName) ? reg.ReadInteger(aName) : 0;
    } catch (const ERegistryError&) {
      return 0;
    }
  };
  aExeInfo.rFullFileName = text("rFullFileName");
  aExeInfo.rVersion = text("rVersion");
  aExeInfo.rAuthor = text("rAuthor");
  aExeInfo.rAuthorEmail = text("rAuthorEmail");
  aExeInfo.rAuthorWeb = text("rAuthorWeb");
  try {
    if (reg.ValueExists("rLastRunTime")) aExeInfo.rLastRunTime = reg.ReadDateTime("rLastRunTime");
  } catch (const ERegistryError&) {
  }
  if (reg.ValueExists("rVerMajor")) {
    aExeInfo.rVerMajor = number("rVerMajor");
    aExeInfo.rVerMinor = number("rVerMinor");
    aExeInfo.rVerRelease = number("rVerRelease");
    aExeInfo.rVerBuild = number("rVerBuild");
  }
  // A stored file name is what marks a record as present. On false the other fields may still be
  // filled with what could be read.
  return !aExeInfo.rFullFileName.empty();
}

// Answers true only when the record was written. False covers a missing file, a key that does not
// open and a stored record that takes precedence.
bool TWinFileManager::WriteRegExeInfo(const std::string& fullExefn, const TRegExeInfo& aExeInfo) {
  if (!WinFileExists(fullExefn)) return false;
  TRegExeInfo info = aExeInfo;
  // The four numbers come from the file itself and replace those the caller passed, while the text
  // rVersion is stored as given.
  GetTheFileVersion(fullExefn, info.rVerMajor, info.rVerMinor, info.rVerRelease, info.rVerBuild);
  TRegistry reg(HKEY_CURRENT_USER);
  if (!reg.OpenKey(Format(kMakerKeyFormat, {ProgramName(fullExefn)}), true)) return false;
  TRegExeInfo stored;
  bool write = !ReadRegExeInfo(fullExefn, stored);
  if (!write)
    write = (info.rVerMajor >= stored.rVerMajor && info.rVerMinor >= stored.rVerMinor &&
             info.rVerRelease >= stored.rVerRelease && info.rVerBuild >= stored.rVerBuild) ||
            !(stored.rLastRunTime > info.rLastRunTime);
  if (!write) return false;
  reg.WriteString("rFullFileName", info.rFullFileName);
  reg.WriteString("rVersion", info.rVersion);
  reg.WriteString("rAuthor", info.rAuthor);
  reg.WriteString("rAuthorEmail", info.rAuthorEmail);
  reg.WriteString("rAuthorWeb", info.rAuthorWeb);
  reg.WriteDateTime("rLastRunTime", info.rLastRunTime);
  reg.WriteInteger("rVerMajor", info.rVerMajor);
  reg.WriteInteger("rVerMinor", info.rVerMinor);
  reg.WriteInteger("rVerRelease", info.rVerRelease);
  reg.WriteInteger("rVerBuild", info.rVerBuild);
  return true;
}

bool TWinFileManager::NewerThanRegisteredVersion(const std::string& fullExefn) {
  TRegExeInfo stored;
  if (!WinFileExists(fullExefn) || !ReadRegExeInfo(fullExefn, stored)) return false;
  std::string version;
  if (!GetTheFileVersion(fullExefn, version)) return false;
  // A record without a readable version (written by a build without one) is never newer or older.
  std::vector<int32_t> parts;
  // Only validity matters here, so both texts share one parts vector. The test keeps
  // Version_A_GreaterThan_B from throwing on a damaged record.
  if (!ParseVersionText(version, parts) || !ParseVersionText(stored.rVersion, parts)) return false;
  return Version_A_GreaterThan_B(version, stored.rVersion);
}

// Compares numbers from left to right, not text, so 1.10 is greater than 1.9. Equal versions
// answer false, and a text that does not parse raises EConvertError.
bool TWinFileManager::Version_A_GreaterThan_B(const std::string& verA, const std::string& verB) {
  std::vector<int32_t> a, b;
  if (!ParseVersionText(verA, a)) throw EConvertError("'" + verA + "' is not a valid integer value");
  if (!ParseVersionText(verB, b)) throw EConvertError("'" + verB + "' is not a valid integer value");
  const std::size_t n = std::max(a.size(), b.size());
  // The shorter version is filled up with zeros, because a vector that merely has more elements
  // compares as greater. Without this 1.2.0 would count as newer than 1.2.
  a.resize(n, 0);
  b.resize(n, 0);
  return a > b;
}

// Each call adds a holder, so every startup needs its own shutdown before the object goes away.
void WinFileManageStartup() { WinFileManager = TWinFileManager::Create(); }

void WinFileManageShutdown() {
  // The pointer is null after the last release, so a further shutdown does nothing.
  if (WinFileManager) WinFileManager->Free();
}
