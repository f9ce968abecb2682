// Tests: tests/utility/XdgConfigHomeTest.cpp tests/utility/WinFileManageShellTest.cpp
// tests/platform/FreeDesktopTest.cpp tests/utility/CopyFailureTest.cpp
#include "platform/FreeDesktop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"

namespace fs = std::filesystem;

namespace {

// Gives a Linux desktop what the program needs of it for the current user: base folders, desktop
// entries, default programs, the trash and moves between file systems. Lookups read the
// environment and the configuration files anew on each call, so nothing is cached or shared
// between calls. What is written as text is first built whole in memory and then handed to an
// atomic write, after its folder has been made. Trashing claims a name by its info file before the
// item is renamed, and moving tries a plain rename before it copies. Failures come back as false,
// an empty result or a fallback folder.
std::string Home() {
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

// An unset, empty or relative variable gives aDefault, since only a value whose first character is
// '/' passes.
std::string AbsoluteEnv(const char* aName, const std::string& aDefault) {
  const char* v = std::getenv(aName);
  return v && *v == '/' ? std::string(v) : aDefault;
}

// The folder comes first because the file is written by path inside it. An ERvError from the write
// becomes false, so callers need only test the result.
bool WriteText(const std::string& aFileName, const std::string& aText) {
  if (!ForceDirectories(ExtractFileDir(aFileName))) return false;
  try {
    AtomicWriteFile(aFileName, aText.data(), aText.size());
    return true;
  } catch (const ERvError&) {
    return false;
  }
}

// Splits at '\n' only, so a '\r' stays at the end of its line. A final newline adds no empty line:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& aText) {
  std::vector<std::string> lines;
  std::istringstream in(aText);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Ends every line with a newline, the last one too, so a text that lacked its final newline gains
// one on its way through SplitLines and back.
std::string JoinLines(const std::vector<std::string>& aLines) {
  std::string text;
  for (const std::string& l : aLines) text += l + '\n';
  return text;
}

// The string escapes of desktop-entry values.
std::string EscapeValue(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  // Readers drop blanks after the '=', so a leading space must be written as "\s" to survive.
  // Later spaces stay: "  a" becomes "\s a".
  if (!out.empty() && out[0] == ' ') out.replace(0, 1, "\\s");
  return out;
}

// A list value: each item escaped, ';' inside an item escaped, every item ended by ';'.
std::string ListValue(const std::vector<std::string>& aItems) {
  std::string out;
  // EscapeValue must run before the ';' replacement, or it would double the backslash put before
  // ';'. The items "a;b" and "c" give "a\;b;c;".
  for (const std::string& item : aItems) out += StringReplace(EscapeValue(item), ";", "\\;", rfReplaceAll) + ';';
  return out;
}

// The file system device of aPath or of its nearest existing parent.
bool DeviceOf(const std::string& aPath, dev_t& aDev) {
  std::string p = aPath;
  // The path may not exist yet, as with a trash folder never used before, so the walk climbs until
  // something answers. It ends at the root, where the parent equals the path itself.
  while (!p.empty()) {
    struct stat st;
    if (lstat(p.c_str(), &st) == 0) {
      aDev = st.st_dev;
      return true;
    }
    const std::string parent = ExtractFileDir(p);
    if (parent == p) break;
    p = parent;
  }
  return false;
}

// The top folder of the mount that holds aPath: the highest parent on the same device.
std::string MountTop(const std::string& aPath, dev_t aDev) {
  std::string top = aPath;
  // Stops below the first parent on another device. With a mount at /mnt/usb, the path
  // /mnt/usb/a/b climbs to /mnt/usb and stays there, as /mnt has a different st_dev.
  while (top != "/") {
    const std::string parent = ExtractFileDir(top);
    struct stat st;
    if (parent.empty() || stat(parent.c_str(), &st) != 0 || st.st_dev != aDev) break;
    top = parent;
  }
  return top;
}

bool MakePrivateDir(const std::string& aDir) {
  if (mkdir(aDir.c_str(), 0700) == 0) return true;
  struct stat st;
  // Something already there is accepted only when it is a real folder: lstat makes a symbolic link
  // fail the test, even one that leads to a folder. errno is tested first, before lstat can change
  // it.
  return errno == EEXIST && lstat(aDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes <trash>/info/<name>.trashinfo exclusively, trying "name", "name.2", "name.3", ...
bool ReserveTrashName(const std::string& aTrash, const std::string& aBase, const std::string& aInfoText,
                      std::string& aName) {
  const auto nameOf = [&](int n) { return n == 1 ? aBase : aBase + "." + std::to_string(n); };
  int n = 0;
  // The name counts as taken when either its info file or an item under files/ exists; n then
  // tells which numbered name was won.
  const int fd = CreateFreeFile([&](int k) { return aTrash + "/info/" + nameOf(k) + ".trashinfo"; }, 0600, n,
                                [&](int k) {
                                  // A leftover in files/ without its info file must not be overwritten either.
                                  struct stat st;
                                  return lstat((aTrash + "/files/" + nameOf(k)).c_str(), &st) != 0;
                                });
  if (fd < 0) return false;
  aName = nameOf(n);
  const std::string info = aTrash + "/info/" + aName + ".trashinfo";
  // The descriptor served only to claim the name. The text is written by path, over the empty
  // file.
  close(fd);
  // The name is held; the text goes in whole or the name is given up.
  try {
    AtomicWriteFile(info, aInfoText.data(), aInfoText.size());
  } catch (const EInOutError&) {
    unlink(info.c_str());
    return false;
  }
  return true;
}

std::string LocalTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

}  // namespace

std::string XdgDataHome() { return AbsoluteEnv("XDG_DATA_HOME", Home() + "/.local/share"); }

std::string XdgConfigHome() { return AbsoluteEnv("XDG_CONFIG_HOME", Home() + "/.config"); }

std::string XdgUserDir(const std::string& aName) {
  // This one fallback answers for an unreadable file, a missing key and a value that cannot be
  // used.
  const std::string fallback = aName == "DESKTOP" ? Home() + "/Desktop" : Home();
  std::string text;
  if (!ReadWholeFile(XdgConfigHome() + "/user-dirs.dirs", text)) return fallback;
  const std::string key = "XDG_" + aName + "_DIR=";
  for (const std::string& raw : SplitLines(text)) {
    const std::string line = Trim(raw);
    // Comment lines start with '#' and so never match. The first line with the key decides, even
    // when its value turns out unusable.
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    // The size test matters for a lone quote, which is both front and back and would make size() -
    // 2 wrap around.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return fallback;
    value = value.substr(1, value.size() - 2);
    // Only a leading $HOME is expanded: "$HOME/Documents" keeps "/Documents" after the five
    // characters and gets the home folder in front.
    if (value.rfind("$HOME", 0) == 0) return Home() + value.substr(5);
    return value.empty() || value[0] != '/' ? fallback : value;
  }
  return fallback;
}

std::string PercentEncode(const std::string& aText, const char* aKeep) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(aText.size());
  // Reading the bytes as unsigned keeps c >> 4 within 0 to 15 for bytes above 127. The UTF-8 pair
  // C3 A9 becomes "%C3%A9".
  for (const unsigned char c : aText) {
    // Explicit ranges rather than isalnum, which follows the locale.
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    // strchr also finds the terminating zero of aKeep, so without the c != 0 test a zero byte
    // would go out unescaped.
    if (unreserved || (c != 0 && std::strchr(aKeep, c) != nullptr)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string FileUri(const std::string& aAbsolutePath) { return "file://" + PercentEncode(aAbsolutePath, "/"); }

bool PercentDecode(const std::string& aText, std::string& aDecoded) {
  std::string out;
  for (std::size_t i = 0; i < aText.size(); ++i) {
    if (aText[i] != '%') {
      out += aText[i];
      continue;
    }
    // Both digits must be present and hexadecimal before stoi sees them, since stoi would throw on
    // "zz" and accept a sign as in "+4". A text ending in "%4" fails here too.
    if (i + 2 >= aText.size() || !std::isxdigit(static_cast<unsigned char>(aText[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(aText[i + 2])))
      return false;
    out += static_cast<char>(std::stoi(aText.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  // Assigned only after the whole text has been decoded, so a broken escape leaves aDecoded as it
  // was.
  aDecoded = out;
  return true;
}

std::string DesktopExecArgument(const std::string& aArgument) {
  const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
  // An empty argument has to be quoted as well, or it would vanish from the command line.
  const bool quote = aArgument.empty() || aArgument.find_first_of(reserved) != std::string::npos;
  std::string out = quote ? "\"" : "";
  for (char c : aArgument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
    // A single '%' starts a field code in an Exec line, so a literal one is doubled, quoted or
    // not. The argument a$b 5% becomes "a\$b 5%%" with its quotes.
    if (c == '%') out += '%';
  }
  if (quote) out += '"';
  return out;
}

std::string DesktopEntryText(const TDesktopEntry& aEntry) {
  std::string exec;
  for (const std::string& a : aEntry.Exec) exec += (exec.empty() ? "" : " ") + DesktopExecArgument(a);
  // The field code bypasses DesktopExecArgument, which would turn "%f" into the literal text
  // "%%f".
  if (!aEntry.ExecFieldCode.empty()) exec += " " + aEntry.ExecFieldCode;
  std::string t = "[Desktop Entry]\nType=Application\nVersion=1.4\n";
  t += "Name=" + EscapeValue(aEntry.Name) + "\n";
  if (!aEntry.Comment.empty()) t += "Comment=" + EscapeValue(aEntry.Comment) + "\n";
  // The string escapes apply on top of the Exec quoting, so every backslash doubles once more.
  t += "Exec=" + EscapeValue(exec) + "\n";
  if (!aEntry.Path.empty()) t += "Path=" + EscapeValue(aEntry.Path) + "\n";
  if (!aEntry.MimeTypes.empty()) t += "MimeType=" + ListValue(aEntry.MimeTypes) + "\n";
  t += "Terminal=false\n";
  if (aEntry.NoDisplay) t += "NoDisplay=true\n";
  if (aEntry.Autostart) t += "X-GNOME-Autostart-enabled=true\n";
  return t;
}

bool WriteDesktopEntry(const std::string& aFileName, const TDesktopEntry& aEntry) {
  return WriteText(aFileName, DesktopEntryText(aEntry));
}

std::vector<std::string> ReadDesktopEntryMimeTypes(const std::string& aFileName) {
  std::vector<std::string> types;
  std::string text;
  if (!ReadWholeFile(aFileName, text)) return types;
  for (const std::string& line : SplitLines(text)) {
    if (line.rfind("MimeType=", 0) != 0) continue;
    std::string item;
    // Starts behind the nine characters of "MimeType=". A backslash takes the next character as it
    // stands, so "a\;b;c" gives "a;b" and "c"; empty items are dropped.
    for (std::size_t i = 9; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        item += line[++i];
      } else if (line[i] == ';') {
        if (!item.empty()) types.push_back(item);
        item.clear();
      } else {
        item += line[i];
      }
    }
    // The last item may lack its closing ';' and is still kept.
    if (!item.empty()) types.push_back(item);
  }
  return types;
}

std::string ExtensionMimeType(const std::string& aExt) {
  // Drops one leading dot only. ".QEL" becomes "application/x-extension-qel", while ".tar.gz"
  // still holds a dot and gives "".
  std::string e = LowerCase(!aExt.empty() && aExt[0] == '.' ? aExt.substr(1) : aExt);
  if (e.empty()) return {};
  for (unsigned char c : e)
    if (!std::isalnum(c) && c != '_' && c != '-' && c != '+') return {};
  return "application/x-extension-" + e;
}

bool WriteMimeGlobPackage(const std::string& aPackage, const std::string& aMimeType, const std::string& aExt) {
  const std::string e = LowerCase(!aExt.empty() && aExt[0] == '.' ? aExt.substr(1) : aExt);
  // ExtensionMimeType serves purely as the check on the extension here; the type written is
  // aMimeType.
  if (ExtensionMimeType(e).empty()) return false;
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" +
      aMimeType + "\">\n    <glob pattern=\"*." + e + "\"/>\n  </mime-type>\n</mime-info>\n";
  return WriteText(XdgDataHome() + "/mime/packages/" + aPackage + ".xml", xml);
}

bool SetDefaultApplication(const std::string& aMimeType, const std::string& aDesktopId) {
  const std::string file = XdgConfigHome() + "/mimeapps.list";
  std::string text;
  ReadWholeFile(file, text);
  std::vector<std::string> lines = SplitLines(text);
  const std::string key = aMimeType + "=";
  // section equal to lines.size() means the section was not found. end is the line after its last
  // one: the next header or the end of the file.
  std::size_t section = lines.size();
  std::size_t end = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string l = Trim(lines[i]);
    if (l.empty() || l[0] != '[') continue;
    // Tested before the name comparison, so the first header after the section closes it and a
    // later section of the same name is not looked at.
    if (section < lines.size()) {
      end = i;
      break;
    }
    if (l == "[Default Applications]") section = i;
  }
  if (section == lines.size()) {
    // Removing an entry from a section that does not exist is already done, so the file is not
    // touched.
    if (aDesktopId.empty()) return true;
    lines.push_back("[Default Applications]");
    section = lines.size() - 1;
    end = lines.size();
  }
  // at equal to end stands for "no line for this type yet".
  std::size_t at = end;
  for (std::size_t i = section + 1; i < end; ++i)
    if (lines[i].rfind(key, 0) == 0) at = i;
  if (aDesktopId.empty()) {
    if (at == end) return true;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
  } else if (at == end) {
    // With the section header at 0, one entry at 1 and the next header at 2, end is 2: the new
    // line takes index 2 and the next header moves to 3.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), key + aDesktopId + ";");
  } else {
    lines[at] = key + aDesktopId + ";";
  }
  return WriteText(file, JoinLines(lines));
}

std::string DefaultApplication(const std::string& aMimeType) {
  std::string text;
  if (!ReadWholeFile(XdgConfigHome() + "/mimeapps.list", text)) return {};
  bool inSection = false;
  for (const std::string& raw : SplitLines(text)) {
    const std::string l = Trim(raw);
    // Each header switches the flag on or off, so the same type listed under another section is
    // not taken for its default.
    if (!l.empty() && l[0] == '[')
      inSection = l == "[Default Applications]";
    else if (inSection && l.rfind(aMimeType + "=", 0) == 0) {
      std::string v = l.substr(aMimeType.size() + 1);
      // Only the first program of a list counts: "a.desktop;b.desktop;" gives "a.desktop". Without
      // a ';' find returns npos and the whole value is taken.
      return v.substr(0, v.find(';'));
    }
  }
  return {};
}

bool MoveToTrash(const std::string& aPath, std::string* aTrashedName) {
  std::error_code ec;
  // The path is tidied as text only, so a link is not resolved. The trailing '/' has to go because
  // lstat would follow a link written with one, and the item's name is taken from the end.
  const std::string path = ExcludeTrailingPathDelimiter(fs::absolute(aPath, ec).lexically_normal().string());
  struct stat item;
  if (ec || path.empty() || path == "/" || lstat(path.c_str(), &item) != 0) return false;

  std::string trash = XdgDataHome() + "/Trash";
  dev_t homeDev{};
  // The item gets into the trash by rename, which cannot cross file systems, so the home trash
  // serves only items on its own device.
  if (!DeviceOf(trash, homeDev) || homeDev != item.st_dev) {
    trash = MountTop(ExtractFileDir(path), item.st_dev) + "/.Trash-" + std::to_string(getuid());
    // When the mount top is "/" the joined path starts with "//", and one slash is dropped.
    if (trash.rfind("//", 0) == 0) trash.erase(0, 1);
    if (!MakePrivateDir(trash)) return false;
  } else if (!ForceDirectories(trash)) {
    return false;
  }
  // Never trash the trash (or anything that holds it) into itself.
  if (trash == path || trash.rfind(path + "/", 0) == 0) return false;
  if (!MakePrivateDir(trash + "/files") || !MakePrivateDir(trash + "/info")) return false;

  const std::string infoText =
      "[Trash Info]\nPath=" + FileUri(path).substr(7) + "\nDeletionDate=" + LocalTimeStamp() + "\n";
  std::string name;
  if (!ReserveTrashName(trash, ExtractFileName(path), infoText, name)) return false;
  if (rename(path.c_str(), (trash + "/files/" + name).c_str()) != 0) {
    // Without this the info file would list an item that never reached files/, and its name would
    // stay taken.
    unlink((trash + "/info/" + name + ".trashinfo").c_str());
    return false;
  }
  if (aTrashedName) *aTrashedName = name;
  return true;
}

namespace {

// renameat2 without replacing, or a rename where the file system cannot refuse to replace (aTo was
// found free just before).
bool RenameNew(const std::string& aFrom, const std::string& aTo) {
  if (renameat2(AT_FDCWD, aFrom.c_str(), AT_FDCWD, aTo.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL and ENOSYS mean that the file system or the kernel lacks the no-replace rename. Other
  // errors, such as EEXIST or EXDEV, return at once with errno intact for MovePath.
  return (errno == EINVAL || errno == ENOSYS) && rename(aFrom.c_str(), aTo.c_str()) == 0;
}

// aFrom (aItem its lstat) copied to aTo on another file system without replacing anything there: a
// file through CopyFileWhole, a link as a link, a folder as a tree under a name beside aTo, renamed to
// it once whole. False, with no copy left behind, on any failure.
bool CopyAcross(const std::string& aFrom, const struct stat& aItem, const std::string& aTo) {
  std::error_code ec;
  if (S_ISLNK(aItem.st_mode)) {
    const fs::path target = fs::read_symlink(aFrom, ec);
    // The link's target is copied as text, so a relative link stays relative. symlink fails when
    // aTo exists, which keeps the promise to replace nothing.
    return !ec && symlink(target.c_str(), aTo.c_str()) == 0;
  }
  if (!S_ISDIR(aItem.st_mode)) {
    try {
      CopyFileWhole(aFrom, aTo, false);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  // Lies in the same folder as aTo, so the final rename stays on one file system. Process 123
  // copying to /b/dir uses /b/.dir.123.move.
  const std::string temp = ExtractFilePath(aTo) + "." + ExtractFileName(aTo) + "." + std::to_string(getpid()) + ".move";
  if (mkdir(temp.c_str(), 0700) != 0) return false;
  if (!CopyTreeWhole(aFrom, temp, 0, false) || !RenameNew(temp, aTo)) {
    fs::remove_all(temp, ec);
    return false;
  }
  // Set last because a source folder without write permission could not be filled if its copy had
  // that mode from the start; until then the copy is open to its owner only.
  chmod(aTo.c_str(), aItem.st_mode & 07777);
  return true;
}

}  // namespace

bool MovePath(const std::string& aFrom, const std::string& aTo) {
  struct stat item, there;
  // lstat also sees a dangling link at aTo, which therefore counts as existing.
  if (lstat(aFrom.c_str(), &item) != 0 || lstat(aTo.c_str(), &there) == 0) return false;
  if (RenameNew(aFrom, aTo)) return true;
  // errno is still the one RenameNew left, so no other call may come between the two. Only EXDEV
  // leads to a copy.
  if (errno != EXDEV || !CopyAcross(aFrom, item, aTo)) return false;
  std::error_code ec;
  // Runs only once the copy is complete and under its final name. Links inside the source are
  // removed, not followed.
  fs::remove_all(aFrom, ec);
  return !ec;
}
