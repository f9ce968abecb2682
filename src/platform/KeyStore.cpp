/*
 * Keeps a registry-like tree of keys and typed values in one INI file per root key and serves it
 * through TRegistry. A change runs inside ChangeStore, which loads the whole file into a
 * TStoreModel under an exclusive lock, alters it and writes it back; reads load the file afresh
 * without that lock. An open key is therefore just a path remembered in TRegistry, and the key
 * behind it can disappear between two calls. Typed values pass through ReadRaw and WriteRaw as raw
 * bytes, and EncodeValue and DecodeValue turn those bytes into text and back. Choose a root first,
 * then open a key, then read or write values.
 */
#include "platform/KeyStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/FreeDesktop.h"
#include "platform/IniFile.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace {

// Indexed by the distance from HKEY_CLASSES_ROOT, so the order must follow the numeric order of
// the HKEY_ constants up to HKEY_DYN_DATA. The names also form the store's file names: changing
// one would leave the existing file unread.
constexpr const char* kRootNames[7] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",     "HKEY_LOCAL_MACHINE",
                                       "HKEY_USERS",        "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                                       "HKEY_DYN_DATA"};

// An rdInteger must hold exactly 4 bytes in Data, because EncodeValue and ReadInteger copy 4 bytes
// without looking at the size. DecodeValue and WriteInteger both keep to this.
struct TStoreValue {
  std::string Name;
  TRegDataType Type = rdUnknown;
  std::string Data;  // the text of a string, the 4 little-endian bytes of a number, the binary bytes
};

// The model is a flat list, not a tree: a key's place follows from Path alone. A parent may lack
// an entry of its own, in which case KeyPresent infers it from the keys below.
struct TStoreKey {
  std::string Path;  // canonical: parts joined by '\', "" for the root
  std::vector<TStoreValue> Values;
};

using TStoreModel = std::vector<TStoreKey>;

// ---- Names in the INI form ----

bool NeedsEscape(unsigned char c) {
  // These characters have a meaning in an INI file or would break a line. The percent sign is
  // included so that a name which already looks escaped survives the round trip: "%41" is stored
  // as "%2541".
  return c < 0x20 || c == 0x7F || c == '%' || c == '=' || c == '[' || c == ']' || c == ';' || c == '"' || c == '\'';
}

// An empty name, the key's default value, is written as "@", so a real "@" has to become "%40" to
// stay distinct. Other examples: "a=b" gives "a%3Db" and " x" gives "%20x". Backslashes pass
// unchanged; in key paths they have already been taken out as separators.
std::string EscapeName(const std::string& s) {
  if (s.empty()) return "@";
  if (s == "@") return "%40";
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Blanks at the ends would be trimmed away by the INI reader.
    const bool edgeBlank = c == ' ' && (i == 0 || i + 1 == s.size());
    if (NeedsEscape(c) || edgeBlank) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reverses EscapeName. A percent sign not followed by two hex digits is kept as it stands, so a
// name typed by hand such as "100%" still loads.
std::string UnescapeName(const std::string& s) {
  if (s == "@") return {};
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = HexDigit(s[i + 1]);
      const int lo = HexDigit(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// ---- Key paths ----

std::vector<std::string> SplitPath(const std::string& aPath) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  // Empty parts are dropped, so leading, trailing and doubled backslashes don't matter: "\A\\B\"
  // gives A and B. When no separator remains, j becomes the size and i moves one past it, which
  // ends the loop.
  while (i <= aPath.size()) {
    std::size_t j = aPath.find('\\', i);
    if (j == std::string::npos) j = aPath.size();
    if (j > i) parts.push_back(aPath.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

std::string JoinPath(const std::vector<std::string>& aParts, std::size_t aCount) {
  std::string out;
  for (std::size_t i = 0; i < aCount && i < aParts.size(); ++i) {
    if (i > 0) out += '\\';
    out += aParts[i];
  }
  return out;
}

// Escapes each part separately so the joining backslashes remain separators. The leading backslash
// marks the section as a key for LoadModel: the root is "\", and "Software\My[1]" becomes
// "\Software\My%5B1%5D".
std::string SectionName(const std::string& aPath) {
  std::string out = "\\";
  const std::vector<std::string> parts = SplitPath(aPath);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '\\';
    out += EscapeName(parts[i]);
  }
  return out;
}

// Splits before unescaping, the reverse of SectionName, so that the separators are found in the
// escaped text.
std::string PathFromSection(const std::string& aSection) {
  std::vector<std::string> parts = SplitPath(aSection);
  for (std::string& p : parts) p = UnescapeName(p);
  return JoinPath(parts, parts.size());
}

// True when aPath lies below aParent (aParent "" is the root); aRest receives the part after it.
bool IsBelow(const std::string& aPath, const std::string& aParent, std::string& aRest) {
  if (aParent.empty()) {
    if (aPath.empty()) return false;
    aRest = aPath;
    return true;
  }
  // The character after the parent must be a separator, otherwise "AB" would count as below "A".
  // For "A\B" and parent "A" the size 3 exceeds 2, position 1 is a backslash, and aRest becomes
  // "B".
  if (aPath.size() <= aParent.size() + 1 || aPath[aParent.size()] != '\\') return false;
  if (!SameText(aPath.substr(0, aParent.size()), aParent)) return false;
  aRest = aPath.substr(aParent.size() + 1);
  return true;
}

// ---- Values in the INI form ----

std::string EncodeValue(const TStoreValue& v) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  switch (v.Type) {
    case rdString:
    case rdExpandString: {
      out = v.Type == rdString ? "sz:\"" : "expand_sz:\"";
      // Double quotes inside the text are left unescaped. DecodeString takes the last character as
      // the closing quote, so a"b is stored as sz:"a"b" and comes back whole.
      for (const char ch : v.Data) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
          case '\\': out += "\\\\"; break;
          case '\n': out += "\\n"; break;
          case '\r': out += "\\r"; break;
          case '\t': out += "\\t"; break;
          default:
            if (c < 0x20 || c == 0x7F) {
              out += "\\x";
              out += hex[c >> 4];
              out += hex[c & 15];
            } else {
              out += static_cast<char>(c);
            }
        }
      }
      out += '"';
      break;
    }
    case rdInteger: {
      uint32_t n = 0;
      std::memcpy(&n, v.Data.data(), 4);
      out = "dword:";
      // Takes four bits at a time from the top, giving eight digits: 31 is written as
      // dword:0000001f.
      for (int shift = 28; shift >= 0; shift -= 4) out += hex[(n >> shift) & 15];
      break;
    }
    // Binary bytes are comma-separated pairs, and no bytes at all leave a bare "hex:". A type
    // without a form of its own also lands here and would load again as rdBinary.
    default: {
      out = "hex:";
      for (std::size_t i = 0; i < v.Data.size(); ++i) {
        if (i > 0) out += ',';
        const unsigned char c = static_cast<unsigned char>(v.Data[i]);
        out += hex[c >> 4];
        out += hex[c & 15];
      }
      break;
    }
  }
  return out;
}

// Undoes the escapes of EncodeValue and refuses others, as well as an escape cut off by the
// closing quote. aOut is set only on success.
bool DecodeString(const std::string& aText, std::size_t aStart, std::string& aOut) {
  // aText[aStart] is the opening quote; the closing quote must end the text.
  if (aText.size() < aStart + 2 || aText[aStart] != '"' || aText.back() != '"') return false;
  const std::size_t end = aText.size() - 1;
  std::string out;
  for (std::size_t i = aStart + 1; i < end; ++i) {
    if (aText[i] != '\\') {
      out += aText[i];
      continue;
    }
    if (++i >= end) return false;
    switch (aText[i]) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        if (i + 2 >= end) return false;
        const int hi = HexDigit(aText[i + 1]);
        const int lo = HexDigit(aText[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  aOut = std::move(out);
  return true;
}

// The prefix selects the type. On false, v may already have a new Type, so the caller must discard
// it, as LoadModel does.
bool DecodeValue(const std::string& aText, TStoreValue& v) {
  if (aText.rfind("sz:", 0) == 0) {
    v.Type = rdString;
    return DecodeString(aText, 3, v.Data);
  }
  if (aText.rfind("expand_sz:", 0) == 0) {
    v.Type = rdExpandString;
    return DecodeString(aText, 10, v.Data);
  }
  if (aText.rfind("dword:", 0) == 0) {
    const std::string digits = aText.substr(6);
    // Fewer than eight digits are accepted, so a hand-written dword:1f reads as 31; more than
    // eight would overflow the 32 bits.
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t n = 0;
    for (const char c : digits) {
      const int d = HexDigit(c);
      if (d < 0) return false;
      n = n * 16 + static_cast<uint32_t>(d);
    }
    v.Type = rdInteger;
    v.Data.assign(reinterpret_cast<const char*>(&n), 4);
    return true;
  }
  if (aText.rfind("hex:", 0) == 0) {
    const std::string body = aText.substr(4);
    std::string bytes;
    // n bytes take 3n - 1 characters, so this reserves exactly n: "0a,ff" has 5 characters, and 5
    // / 3 + 1 is 2.
    bytes.reserve(body.size() / 3 + 1);
    std::size_t i = 0;
    while (i < body.size()) {
      if (i + 2 > body.size()) return false;
      const int hi = HexDigit(body[i]);
      const int lo = HexDigit(body[i + 1]);
      if (hi < 0 || lo < 0) return false;
      bytes += static_cast<char>(hi * 16 + lo);
      i += 2;
      if (i < body.size()) {
        if (body[i] != ',') return false;
        ++i;
        // A comma must be followed by another byte, so a trailing one makes the value invalid.
        if (i == body.size()) return false;
      }
    }
    v.Type = rdBinary;
    v.Data = std::move(bytes);
    return true;
  }
  return false;
}

// ---- Files ----

std::string StoreFolder() { return IncludeTrailingPathDelimiter(XdgConfigHome()) + "Skelvarin_Tech/registry/"; }

// The returned pointer goes stale as soon as a key is added to or removed from aModel. Look the
// key up again after such a change.
TStoreKey* FindKey(TStoreModel& aModel, const std::string& aPath) {
  for (TStoreKey& k : aModel)
    if (SameText(k.Path, aPath)) return &k;
  return nullptr;
}

TStoreValue* FindValue(TStoreKey& aKey, const std::string& aName) {
  for (TStoreValue& v : aKey.Values)
    if (SameText(v.Name, aName)) return &v;
  return nullptr;
}

// The root is present even with no file. A key without a section of its own also counts when a
// deeper one exists: a section for A\B makes A present.
bool KeyPresent(TStoreModel& aModel, const std::string& aPath) {
  if (aPath.empty() || FindKey(aModel, aPath)) return true;
  std::string rest;
  for (const TStoreKey& k : aModel)
    if (IsBelow(k.Path, aPath, rest)) return true;
  return false;
}

TStoreModel LoadModel(const std::string& aFileName) {
  TStoreModel model;
  if (!FileExists(aFileName)) return model;
  TIniFile ini(aFileName);
  TStringList sections;
  ini.ReadSections(sections);
  TStringList lines;
  for (int32_t s = 0; s < sections.Count(); ++s) {
    const std::string& section = sections[s];
    if (section.empty() || section[0] != '\\') continue;
    const std::string path = PathFromSection(section);
    // Sections whose paths SameText treats as equal are merged into one key. The first occurrence
    // of a value name wins, because later ones are skipped below.
    TStoreKey* key = FindKey(model, path);
    if (!key) {
      model.push_back(TStoreKey{path, {}});
      key = &model.back();
    }
    ini.ReadSectionValues(section, lines);
    for (int32_t i = 0; i < lines.Count(); ++i) {
      const std::string& line = lines[i];
      // The first equals sign ends the name, since EscapeName writes one inside a name as "%3D";
      // the value may contain more of them.
      const std::size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      TStoreValue v;
      v.Name = UnescapeName(line.substr(0, eq));
      if (!DecodeValue(line.substr(eq + 1), v) || FindValue(*key, v.Name)) continue;
      key->Values.push_back(std::move(v));
    }
  }
  return model;
}

// Rebuilds the whole file from the model. Whatever LoadModel passed over, such as comments or
// sections without the leading backslash, is not carried into the new file.
void SaveModel(const std::string& aFileName, const TStoreModel& aModel) {
  std::string text = "; Per-user key store: one section per key, typed values.\n";
  for (const TStoreKey& k : aModel) {
    text += "[" + SectionName(k.Path) + "]\n";
    for (const TStoreValue& v : k.Values) text += EscapeName(v.Name) + "=" + EncodeValue(v) + "\n";
  }
  AtomicWriteFile(aFileName, text.data(), text.size());
}

// Holds the root's lock file for the lifetime of one change.
class TStoreLock {
 public:
  explicit TStoreLock(const std::string& aFileName) {
    // The lock sits on a side file, so it does not depend on the store file existing or staying
    // the same file. O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor
    // and holding the lock on.
    FFd = open((aFileName + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FFd >= 0) {
      // flock waits until the holder lets go, and a signal can interrupt that wait, hence the
      // retry. The lock belongs to this one open, so a second TStoreLock for the same root in this
      // process waits too; a ChangeStore nested inside aChange would block for ever.
      while (flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~TStoreLock() {
    if (FFd >= 0) close(FFd);  // closing releases the lock
  }
  TStoreLock(const TStoreLock&) = delete;
  TStoreLock& operator=(const TStoreLock&) = delete;
  bool Locked() const { return FFd >= 0; }

 private:
  int FFd = -1;
};

// Runs aChange on the current contents under the lock and stores the result when it reports a change.
// False when the store cannot be locked or written.
template <class F>
bool ChangeStore(uint32_t aRootKey, F aChange) {
  const std::string file = KeyStoreFileName(aRootKey);
  if (file.empty() || !ForceDirectories(ExtractFileDir(file))) return false;
  TStoreLock lock(file);
  if (!lock.Locked()) return false;
  // Loading must come after locking: a model read earlier could lack another process's change, and
  // saving it would undo that change.
  TStoreModel model = LoadModel(file);
  // Nothing to change still counts as success, with the file left untouched. Callers that need to
  // know whether something was found keep their own flag, as DeleteKey and DeleteValue do.
  if (!aChange(model)) return true;
  try {
    SaveModel(file, model);
  } catch (const EInOutError&) {
    return false;
  }
  return true;
}

// Adds the key aPath and its missing parents to the model; true when anything was added.
bool AddKeyPath(TStoreModel& aModel, const std::string& aPath) {
  const std::vector<std::string> parts = SplitPath(aPath);
  bool added = false;
  // Works from the top down, so parents come before their children: "A\B\C" adds A, then A\B, then
  // A\B\C, skipping those already there. An empty path, the root, adds nothing.
  for (std::size_t n = 1; n <= parts.size(); ++n) {
    const std::string p = JoinPath(parts, n);
    if (!FindKey(aModel, p)) {
      aModel.push_back(TStoreKey{p, {}});
      added = true;
    }
  }
  return added;
}

std::string Quoted(const std::string& aName) { return "'" + aName + "'"; }

}  // namespace

std::string RootKeyName(uint32_t aRootKey) {
  if (!IsPredefinedRootKey(aRootKey)) throw ERangeError();
  return kRootNames[aRootKey - HKEY_CLASSES_ROOT];
}

bool IsPredefinedRootKey(uint32_t aRootKey) { return aRootKey >= HKEY_CLASSES_ROOT && aRootKey <= HKEY_DYN_DATA; }

// Gives an empty name for an unknown root where RootKeyName throws; ChangeStore relies on this to
// return false.
std::string KeyStoreFileName(uint32_t aRootKey) {
  if (!IsPredefinedRootKey(aRootKey)) return {};
  return StoreFolder() + RootKeyName(aRootKey) + ".ini";
}

void TRegistry::SetRootKey(uint32_t aRootKey) {
  // The current path belongs to the old root, so it must not outlive the switch.
  CloseKey();
  FRootKey = aRootKey;
}

// A leading backslash, or having no key open, makes aKey count from the root; otherwise it
// continues from the open key. With "Software\App" open, "Fonts" gives "Software\App\Fonts" and
// "\Fonts" gives "Fonts". An empty aKey means the open key itself.
std::string TRegistry::ResolvePath(const std::string& aKey) const {
  std::vector<std::string> parts;
  if (FKeyOpen && (aKey.empty() || aKey[0] != '\\')) parts = SplitPath(FCurrentPath);
  for (std::string& p : SplitPath(aKey)) parts.push_back(std::move(p));
  return JoinPath(parts, parts.size());
}

// The fields change only once the key is known to exist, so a failed call leaves the previously
// open key in place. If another process creates the key between the check and ChangeStore,
// AddKeyPath finds nothing to add and the call still succeeds.
bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
  if (!IsPredefinedRootKey(FRootKey)) return false;
  const std::string path = ResolvePath(Key);
  TStoreModel model = LoadModel(KeyStoreFileName(FRootKey));
  if (!KeyPresent(model, path)) {
    if (!CanCreate) return false;
    if (!ChangeStore(FRootKey, [&](TStoreModel& m) { return AddKeyPath(m, path); })) return false;
  }
  FKeyOpen = true;
  FReadOnly = false;
  FCurrentPath = path;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& Key) {
  if (!OpenKey(Key, false)) return false;
  // Must follow OpenKey, which clears the flag.
  FReadOnly = true;
  return true;
}

void TRegistry::CloseKey() {
  FKeyOpen = false;
  FReadOnly = false;
  FCurrentPath.clear();
}

// Succeeds for a key that already exists too, and leaves the current key as it was.
bool TRegistry::CreateKey(const std::string& Key) {
  if (!IsPredefinedRootKey(FRootKey)) return false;
  const std::string path = ResolvePath(Key);
  if (path.empty()) return true;
  return ChangeStore(FRootKey, [&](TStoreModel& m) { return AddKeyPath(m, path); });
}

bool TRegistry::DeleteKey(const std::string& Key) {
  if (!IsPredefinedRootKey(FRootKey)) return false;
  const std::string path = ResolvePath(Key);
  // The root itself cannot be deleted, and an empty Key with no key open resolves to it.
  if (path.empty()) return false;
  bool found = false;
  const bool stored = ChangeStore(FRootKey, [&](TStoreModel& m) {
    const auto gone = std::remove_if(m.begin(), m.end(), [&](const TStoreKey& k) {
      std::string rest;
      // Takes the key and everything below it in one pass: deleting "A" removes "A" and "A\B" but
      // keeps "AB".
      return SameText(k.Path, path) || IsBelow(k.Path, path, rest);
    });
    found = gone != m.end();
    m.erase(gone, m.end());
    return found;
  });
  return stored && found;
}

bool TRegistry::KeyExists(const std::string& Key) {
  if (!IsPredefinedRootKey(FRootKey)) return false;
  TStoreModel model = LoadModel(KeyStoreFileName(FRootKey));
  return KeyPresent(model, ResolvePath(Key));
}

bool TRegistry::HasSubKeys() {
  TStringList names;
  GetKeyNames(names);
  return names.Count() > 0;
}

void TRegistry::GetKeyNames(TStringList& Strings) {
  Strings.Clear();
  if (!FKeyOpen) return;
  const TStoreModel model = LoadModel(KeyStoreFileName(FRootKey));
  std::vector<std::string> names;
  std::string rest;
  for (const TStoreKey& k : model) {
    if (!IsBelow(k.Path, FCurrentPath, rest)) continue;
    // Cuts the remainder to its first part; without a separator, find gives npos and the whole
    // remainder is kept. "B" and "B\C" both yield "B", so repeats are filtered out and the first
    // spelling stays.
    const std::string name = rest.substr(0, rest.find('\\'));
    if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, name); }))
      names.push_back(name);
  }
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  for (const std::string& n : names) Strings.Add(n);
}

void TRegistry::GetValueNames(TStringList& Strings) {
  Strings.Clear();
  if (!FKeyOpen) return;
  TStoreModel model = LoadModel(KeyStoreFileName(FRootKey));
  if (TStoreKey* key = FindKey(model, FCurrentPath))
    for (const TStoreValue& v : key->Values) Strings.Add(v.Name);
}

// Relies on -1 meaning absent: an empty binary value has size 0 and still exists.
bool TRegistry::ValueExists(const std::string& Name) { return GetDataSize(Name) >= 0; }

bool TRegistry::DeleteValue(const std::string& Name) {
  if (!FKeyOpen || FReadOnly) return false;
  bool found = false;
  const bool stored = ChangeStore(FRootKey, [&](TStoreModel& m) {
    TStoreKey* key = FindKey(m, FCurrentPath);
    if (!key) return false;
    const auto gone = std::remove_if(key->Values.begin(), key->Values.end(),
                                     [&](const TStoreValue& v) { return SameText(v.Name, Name); });
    found = gone != key->Values.end();
    key->Values.erase(gone, key->Values.end());
    return found;
  });
  return stored && found;
}

TRegDataType TRegistry::GetDataType(const std::string& Name) {
  if (!FKeyOpen) return rdUnknown;
  TStoreModel model = LoadModel(KeyStoreFileName(FRootKey));
  TStoreKey* key = FindKey(model, FCurrentPath);
  const TStoreValue* v = key ? FindValue(*key, Name) : nullptr;
  return v ? v->Type : rdUnknown;
}

// Text counts one extra byte for a terminating zero, as the Windows registry does: "abc" gives 4
// and an empty string 1. A missing value, a missing key or no open key gives -1.
int32_t TRegistry::GetDataSize(const std::string& Name) {
  if (!FKeyOpen) return -1;
  TStoreModel model = LoadModel(KeyStoreFileName(FRootKey));
  TStoreKey* key = FindKey(model, FCurrentPath);
  const TStoreValue* v = key ? FindValue(*key, Name) : nullptr;
  if (!v) return -1;
  const bool text = v->Type == rdString || v->Type == rdExpandString;
  return static_cast<int32_t>(std::min<std::size_t>(v->Data.size() + (text ? 1 : 0), INT32_MAX));
}

void TRegistry::ReadRaw(const std::string& aName, TRegDataType aType, std::string& aData) {
  TStoreModel model;
  if (FKeyOpen) model = LoadModel(KeyStoreFileName(FRootKey));
  TStoreKey* key = FKeyOpen ? FindKey(model, FCurrentPath) : nullptr;
  TStoreValue* v = key ? FindValue(*key, aName) : nullptr;
  if (!v) throw ERegistryError("Failed to get data for " + Quoted(aName));
  // An expandable string may be read as a plain one, and its text is returned unexpanded. Other
  // types must match exactly.
  const bool sameKind = v->Type == aType || (aType == rdString && v->Type == rdExpandString);
  if (!sameKind) throw ERegistryError("Invalid data type for " + Quoted(aName));
  aData = std::move(v->Data);
}

void TRegistry::WriteRaw(const std::string& aName, TRegDataType aType, const std::string& aData) {
  const std::string path = FCurrentPath;
  const bool stored = FKeyOpen && !FReadOnly && ChangeStore(FRootKey, [&](TStoreModel& m) {
                        // A key deleted since it was opened is made again, as a handle would keep it.
                        AddKeyPath(m, path);
                        TStoreKey* key = FindKey(m, path);
                        // Reached for the root, whose empty path makes AddKeyPath add nothing; its
                        // values need an entry with an empty Path.
                        if (!key) {
                          m.push_back(TStoreKey{path, {}});
                          key = &m.back();
                        }
                        if (TStoreValue* v = FindValue(*key, aName)) {
                          // Replaces the type along with the data, so a number can take the place
                          // of a string. The name keeps the spelling it was first stored with.
                          v->Type = aType;
                          v->Data = aData;
                        } else {
                          key->Values.push_back(TStoreValue{aName, aType, aData});
                        }
                        return true;
                      });
  if (!stored) throw ERegistryError("Failed to set data for " + Quoted(aName));
}

std::string TRegistry::ReadString(const std::string& Name) {
  // A missing value reads as an empty string, whereas ReadInteger and ReadFloat throw. A value of
  // another type throws here as well.
  if (GetDataSize(Name) < 0) return {};
  std::string data;
  ReadRaw(Name, rdString, data);
  return data;
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) { WriteRaw(Name, rdString, Value); }

int32_t TRegistry::ReadInteger(const std::string& Name) {
  std::string data;
  ReadRaw(Name, rdInteger, data);
  int32_t n = 0;
  std::memcpy(&n, data.data(), 4);
  return n;
}

void TRegistry::WriteInteger(const std::string& Name, int32_t Value) {
  WriteRaw(Name, rdInteger, std::string(reinterpret_cast<const char*>(&Value), 4));
}

bool TRegistry::ReadBool(const std::string& Name) { return ReadInteger(Name) != 0; }

void TRegistry::WriteBool(const std::string& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }

double TRegistry::ReadFloat(const std::string& Name) {
  std::string data;
  ReadRaw(Name, rdBinary, data);
  // Size is the only check on the bytes. A currency value also has 8, so a value must be read back
  // with the counterpart of the method that wrote it.
  if (data.size() != sizeof(double)) throw ERegistryError("Invalid data type for " + Quoted(Name));
  double d = 0;
  std::memcpy(&d, data.data(), sizeof(d));
  return d;
}

void TRegistry::WriteFloat(const std::string& Name, double Value) {
  WriteRaw(Name, rdBinary, std::string(reinterpret_cast<const char*>(&Value), sizeof(Value)));
}

Currency TRegistry::ReadCurrency(const std::string& Name) {
  std::string data;
  ReadRaw(Name, rdBinary, data);
  if (data.size() != sizeof(int64_t)) throw ERegistryError("Invalid data type for " + Quoted(Name));
  int64_t n = 0;
  std::memcpy(&n, data.data(), sizeof(n));
  return static_cast<double>(n) / 10000.0;
}

void TRegistry::WriteCurrency(const std::string& Name, Currency Value) {
  // Stores a whole count of ten-thousandths: 12.34 becomes 123400. Rounding instead of truncating
  // keeps a product that falls just short of a whole number from losing a unit.
  const double scaled = std::nearbyint(Value * 10000.0);
  // 2^63 is exactly representable; anything at or beyond it (and NaN) does not fit.
  if (!(scaled > -9223372036854775808.0 && scaled < 9223372036854775808.0)) throw ERangeError();
  const int64_t n = static_cast<int64_t>(scaled);
  WriteRaw(Name, rdBinary, std::string(reinterpret_cast<const char*>(&n), sizeof(n)));
}

TDateTime TRegistry::ReadDateTime(const std::string& Name) { return ReadFloat(Name); }

void TRegistry::WriteDateTime(const std::string& Name, TDateTime Value) { WriteFloat(Name, Value); }

int32_t TRegistry::ReadBinaryData(const std::string& Name, void* Buffer, int32_t BufSize) {
  // Returns 0 for a missing value, the same as for an empty one; ValueExists tells them apart.
  if (GetDataSize(Name) < 0) return 0;
  std::string data;
  ReadRaw(Name, rdBinary, data);
  // Data larger than the buffer throws before anything is copied, so Buffer never receives a
  // partial value.
  if (BufSize < 0 || data.size() > static_cast<std::size_t>(BufSize))
    throw ERegistryError("Invalid data type for " + Quoted(Name));
  if (!data.empty()) std::memcpy(Buffer, data.data(), data.size());
  return static_cast<int32_t>(data.size());
}

void TRegistry::WriteBinaryData(const std::string& Name, const void* Buffer, int32_t BufSize) {
  // Without this check the cast below would turn a negative size into a huge one.
  if (BufSize < 0) throw ERegistryError("Failed to set data for " + Quoted(Name));
  WriteRaw(Name, rdBinary, std::string(static_cast<const char*>(Buffer), static_cast<std::size_t>(BufSize)));
}
