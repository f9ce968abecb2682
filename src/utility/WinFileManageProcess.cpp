// Processes, memory and system queries, shortcut targets and the memory-stream helpers.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <limits>

#include "platform/Errors.h"
#include "platform/Streams.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/SystemQueries.h"
#include "utility/WinFileManage.h"

namespace {

// Answers questions about running processes, memory and shortcuts, and moves raw bytes into and
// out of memory streams. Listing, matching by name and killing each take a fresh list from
// ListProcesses, so a result holds only for that moment. Shortcut resolution checks the name
// first, then the kind of file, and only then hands a regular file's bytes to TShellLinkReader,
// which walks the binary format through bounds-checked reads and yields UTF-8. The only member
// state used here is mExeList, refilled by the GetProcessList overload without arguments.
constexpr const char* kNotAShortcut = "Not a valid shortcut file!";
// Largest .lnk file that is read whole into memory: 1048576 bytes still pass, one more gives an
// empty result.
constexpr std::size_t kMaxShortcutBytes = 1 << 20;

// Clamps rather than truncates: 5 GiB cast directly would wrap to 1 GiB, here it becomes
// 4294967295.
uint32_t Saturated32(uint64_t aValue) {
  return aValue > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                       : static_cast<uint32_t>(aValue);
}

// Picks the sequence length by code point range; each continuation byte carries six bits. For
// example 0xE9 takes the two-byte branch and appends 0xC3, 0xA9.
void AppendUtf8(std::string& aOut, uint32_t aCode) {
  if (aCode < 0x80) {
    aOut += static_cast<char>(aCode);
  } else if (aCode < 0x800) {
    aOut += static_cast<char>(0xC0 | (aCode >> 6));
    aOut += static_cast<char>(0x80 | (aCode & 0x3F));
  } else if (aCode < 0x10000) {
    aOut += static_cast<char>(0xE0 | (aCode >> 12));
    aOut += static_cast<char>(0x80 | ((aCode >> 6) & 0x3F));
    aOut += static_cast<char>(0x80 | (aCode & 0x3F));
  } else {
    aOut += static_cast<char>(0xF0 | (aCode >> 18));
    aOut += static_cast<char>(0x80 | ((aCode >> 12) & 0x3F));
    aOut += static_cast<char>(0x80 | ((aCode >> 6) & 0x3F));
    aOut += static_cast<char>(0x80 | (aCode & 0x3F));
  }
}

// Reads the fields of a Shell Link file (the documented binary format) with every offset checked.
class TShellLinkReader {
 public:
  explicit TShellLinkReader(const std::string& aData) : FData(aData) {}

  // LocalBasePath + CommonPathSuffix of the LinkInfo, the Unicode forms when present; false when the
  // file is no shell link or holds no local path.
  bool LocalPath(std::string& aPath) const {
    static const uint8_t kClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    uint32_t headerSize = 0, flags = 0;
    // The size test must come before memcmp, which reads bytes 4 to 19 without a check of its own.
    // The flags follow directly at offset 20.
    if (!U32(0, headerSize) || headerSize != 0x4C || FData.size() < 0x4C ||
        std::memcmp(FData.data() + 4, kClsid, 16) != 0 || !U32(20, flags))
      return false;
    std::size_t at = 0x4C;
    if (flags & 0x1) {  // HasLinkTargetIDList
      uint16_t idSize = 0;
      if (!U16(at, idSize)) return false;
      // The stored size leaves out its own two bytes: with idSize 20, at moves from 76 to 98.
      at += 2 + idSize;
    }
    if (!(flags & 0x2)) return false;  // HasLinkInfo
    uint32_t infoSize = 0, infoHeader = 0, infoFlags = 0, baseOff = 0, suffixOff = 0;
    // The order matters: once U32 at at succeeds, at lies inside the data and the subtraction
    // cannot wrap. Bounding infoSize by the remaining bytes keeps end within the data, which
    // AnsiAt relies on when it indexes directly.
    if (!U32(at, infoSize) || infoSize < 0x1C || infoSize > FData.size() - at || !U32(at + 4, infoHeader) ||
        infoHeader < 0x1C || infoHeader > infoSize || !U32(at + 8, infoFlags) || !(infoFlags & 0x1) ||
        !U32(at + 16, baseOff) || !U32(at + 24, suffixOff))
      return false;
    const std::size_t end = at + infoSize;
    std::string base, suffix;
    uint32_t baseOffW = 0, suffixOffW = 0;
    // The two Unicode offsets occupy bytes 28 to 35, so they exist only when the header is at
    // least 0x24 (36) bytes long. Base and suffix are taken from the same form, and a bad Unicode
    // string fails the call instead of falling back to the byte strings.
    if (infoHeader >= 0x24 && U32(at + 28, baseOffW) && U32(at + 32, suffixOffW) && baseOffW != 0) {
      if (!Utf16At(at + baseOffW, end, base)) return false;
      if (suffixOffW != 0 && !Utf16At(at + suffixOffW, end, suffix)) return false;
    } else {
      if (!AnsiAt(at + baseOff, end, base)) return false;
      if (suffixOff != 0 && !AnsiAt(at + suffixOff, end, suffix)) return false;
    }
    if (base.empty()) return false;
    // Joined without a separator, so any backslash must already be in one of the parts. aPath is
    // assigned only here and stays untouched on every failure.
    aPath = base + suffix;
    return true;
  }

 private:
  bool U16(std::size_t aAt, uint16_t& aValue) const {
    if (aAt > FData.size() || FData.size() - aAt < 2) return false;
    // The casts to uint8_t keep bytes of 0x80 and above from being sign-extended; the low byte
    // comes first whatever the host's byte order.
    aValue = static_cast<uint16_t>(static_cast<uint8_t>(FData[aAt]) | static_cast<uint8_t>(FData[aAt + 1]) << 8);
    return true;
  }
  bool U32(std::size_t aAt, uint32_t& aValue) const {
    uint16_t lo = 0, hi = 0;
    if (!U16(aAt, lo) || !U16(aAt + 2, hi)) return false;
    aValue = lo | static_cast<uint32_t>(hi) << 16;
    return true;
  }
  // A zero-ended string of single bytes (taken as Latin-1) that ends before aEnd.
  bool AnsiAt(std::size_t aAt, std::size_t aEnd, std::string& aText) const {
    if (aAt >= aEnd) return false;
    for (std::size_t i = aAt; i < aEnd; ++i) {
      const uint8_t c = static_cast<uint8_t>(FData[i]);
      if (c == 0) return true;
      AppendUtf8(aText, c);
    }
    return false;
  }
  // A zero-ended UTF-16LE string that ends before aEnd; unpaired surrogates become U+FFFD.
  bool Utf16At(std::size_t aAt, std::size_t aEnd, std::string& aText) const {
    for (std::size_t i = aAt; i + 1 < aEnd; i += 2) {
      uint16_t u = 0;
      U16(i, u);
      if (u == 0) return true;
      uint32_t code = u;
      if (u >= 0xD800 && u < 0xDC00) {
        uint16_t low = 0;
        // The low half occupies bytes i + 2 and i + 3, and both must lie before aEnd.
        if (i + 3 < aEnd && U16(i + 2, low) && low >= 0xDC00 && low < 0xE000) {
          // Each half supplies ten bits: 0xD83D, 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
          // The extra step of i then skips the low half.
          code = 0x10000 + ((u - 0xD800u) << 10) + (low - 0xDC00u);
          i += 2;
        } else {
          code = 0xFFFD;
        }
      } else if (u >= 0xDC00 && u < 0xE000) {
        code = 0xFFFD;
      }
      AppendUtf8(aText, code);
    }
    return false;
  }

  // A reference, not a copy: the string must outlive the reader.
  const std::string& FData;
};

}  // namespace

void TWinFileManager::GetProcessList(TStringList* List) {
  if (!List) return;
  List->Clear();
  for (const TProcessEntry& p : ListProcesses()) List->Add(p.ExeFile);
}

void TWinFileManager::GetProcessList() { GetProcessList(mExeList.get()); }

// exeFn is compared as given, so with bFullPath false a name that includes a folder matches
// nothing.
bool TWinFileManager::ExeFileIsRunning(const std::string& exeFn, bool bFullPath) {
  for (const TProcessEntry& p : ListProcesses())
    if (SameText(bFullPath ? p.ExeFile : ExtractFileName(p.ExeFile), exeFn)) return true;
  return false;
}

bool TWinFileManager::ExeFileIsRunning(const std::string& FullExeFn) {
  return WinFileExists(FullExeFn) && FileOpenByAnyProcess(FullExeFn);
}

void TWinFileManager::CloseApplicationByFileName(const std::string& exeFn) {
  const std::string name = ExtractFileName(exeFn);
  // A path ending in '/' has no bare name; without this return it would match any entry whose bare
  // name is empty too.
  if (name.empty()) return;
  for (const TProcessEntry& p : ListProcesses())
    if (SameText(ExtractFileName(p.ExeFile), name)) kill(p.Pid, SIGKILL);
}

uint32_t TWinFileManager::GetApplicationMemorySize() { return Saturated32(ResidentSetBytes()); }

uint32_t TWinFileManager::GetValidMemoryByte() { return Saturated32(AvailableMemoryBytes()); }

TOSProduct TWinFileManager::OsProduct() { return osUnknown; }

void TWinFileManager::EnumerateRegisteredClasses(TStringList* classLst) {
  if (!classLst) return;
  classLst->Clear();
  classLst->Add("TWinFileManager");
  classLst->Add("TWinRegistryManager");
}

std::string TWinFileManager::GetOriginalNameOfShortCut(const std::string& aFullShourtCutFileName) {
  if (!SameText(ExtractFileExt(aFullShourtCutFileName), ".lnk")) return kNotAShortcut;
  struct stat st;
  // lstat looks at the link itself, so a symbolic link is recognised even when its target is gone.
  if (lstat(aFullShourtCutFileName.c_str(), &st) != 0) return {};
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> buf(static_cast<std::size_t>(PATH_MAX));
    const ssize_t n = readlink(aFullShourtCutFileName.c_str(), buf.data(), buf.size());
    // readlink adds no terminating zero, hence the explicit length. A completely filled buffer may
    // mean a cut-off target and gives "".
    return n > 0 && static_cast<std::size_t>(n) < buf.size() ? std::string(buf.data(), static_cast<std::size_t>(n))
                                                             : std::string();
  }
  // Folders, pipes and devices stop here, before anything tries to read them.
  if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxShortcutBytes) return {};
  std::string data, path;
  if (!ReadWholeFile(aFullShourtCutFileName, data) || !TShellLinkReader(data).LocalPath(path)) return {};
  return path;
}

std::unique_ptr<TMemoryStream> TWinFileManager::TransformSetToStream(const void* tar, int32_t size) {
  if (size < 0) throw ERangeError();
  auto stream = std::make_unique<TMemoryStream>();
  if (size > 0) stream->WriteBuffer(tar, size);
  // Writing leaves the position at the end; rewinding lets the caller read at once.
  stream->SetPosition(0);
  return stream;
}

void TWinFileManager::TransformStreamToSet(void* tar, TMemoryStream* AStream, int32_t size) {
  if (!AStream) throw EStreamError("Stream read error");
  // Checked first, so a short stream leaves tar as it was.
  if (size < 0 || AStream->Size() < size) throw EStreamError("Stream read error");
  AStream->SetPosition(0);
  AStream->ReadBuffer(tar, size);
}

// A null list counts as empty, so callers need no null test first.
bool TWinFileManager::IsEmpty(const TStringList* list) { return list == nullptr || list->Count() == 0; }
