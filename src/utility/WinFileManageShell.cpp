// Shell registration and the lists of users and installed programs. The key-store keys are those the
// Windows shell reads; the desktop files beside them are what a Linux desktop reads.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/Errors.h"
#include "platform/FreeDesktop.h"
#include "platform/KeyStore.h"
#include "platform/Launcher.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "utility/MscUtility.h"
#include "utility/WinFileManage.h"

namespace {

// The %s is replaced by the program's file name without its folder, the same name that is stored
// as "Application" below kFileExtsKey.
constexpr const char* kApplicationsKey = "\\Software\\Classes\\Applications\\%s\\Shell\\Open\\Command";
// The closing backslash lets the extension, with its dot, be appended directly.
constexpr const char* kFileExtsKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";
constexpr const char* kRunKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kContextMenuKey = "\\*\\ShellEx\\ContextMenuHandlers\\";

// An empty extension would come back as ".", so the callers turn empty ones away first.
std::string WithDot(const std::string& ext) { return !ext.empty() && ext[0] == '.' ? ext : "." + ext; }
std::string WithoutDot(const std::string& ext) { return !ext.empty() && ext[0] == '.' ? ext.substr(1) : ext; }
// The base name serves as desktop entry id, Run value name and menu key alike. Programs with the
// same base name in different folders therefore share one entry.
std::string ProgramId(const std::string& aFile) { return ChangeFileExt(ExtractFileName(aFile), ""); }

// Links are not resolved and the file need not exist. If the current folder cannot be determined,
// the name is returned as it was given.
std::string Absolute(const std::string& aFile) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(aFile, ec);
  return ec ? aFile : p.lexically_normal().string();
}

// The open command with both parts quoted, so a program path with blanks stays one argument.
std::string OpenCommand(const std::string& aProgram) { return "\"" + aProgram + "\" \"%1\""; }

std::string ApplicationsDir() { return XdgDataHome() + "/applications"; }

std::string AssociationEntryFile(const std::string& aProgram) {
  return ApplicationsDir() + "/" + ProgramId(aProgram) + ".desktop";
}

// The types passed in are the complete set for the entry, so callers first read those already on
// file and then add or remove one.
TDesktopEntry AssociationEntry(const std::string& aProgram, const std::vector<std::string>& aMimeTypes) {
  TDesktopEntry e;
  e.Name = ProgramId(aProgram);
  e.Exec = {Absolute(aProgram)};
  e.ExecFieldCode = "%f";
  e.MimeTypes = aMimeTypes;
  e.NoDisplay = true;  // an "open with" entry, not a menu item
  return e;
}

// The desktop's side of an association: the program's entry lists the extension's MIME type, a
// glob maps the extension to that type, and mimeapps.list makes the program its default.
bool RegisterDesktopAssociation(const std::string& ext, const std::string& aProgram) {
  const std::string mime = ExtensionMimeType(ext);
  if (mime.empty()) return false;
  const std::string file = AssociationEntryFile(aProgram);
  // The entry belongs to the program, not to one extension. Types registered earlier are carried
  // over so that they stay associated.
  std::vector<std::string> types = ReadDesktopEntryMimeTypes(file);
  if (std::find(types.begin(), types.end(), mime) == types.end()) types.push_back(mime);
  const std::string id = ProgramId(aProgram) + ".desktop";
  // The steps stop at the first failure, and what was already written stays. The default is set
  // last, once the entry and the glob it relies on are in place.
  if (!WriteDesktopEntry(file, AssociationEntry(aProgram, types)) ||
      !WriteMimeGlobPackage(ProgramId(aProgram) + "-" + LowerCase(WithoutDot(ext)), mime, ext) ||
      !SetDefaultApplication(mime, id))
    return false;
  // The outcome of this call is not looked at; true means that the files were written, not that
  // the database has been rebuilt.
  Launcher().Spawn("update-mime-database", {XdgDataHome() + "/mime"}, false, nullptr, nullptr);
  return true;
}

void UnregisterDesktopAssociation(const std::string& ext, const std::string& aProgram) {
  const std::string mime = ExtensionMimeType(ext);
  if (mime.empty()) return;
  // The default is cleared only while it still names this program, so a choice made later for
  // another one is kept.
  if (DefaultApplication(mime) == ProgramId(aProgram) + ".desktop") SetDefaultApplication(mime, "");
  const std::string file = AssociationEntryFile(aProgram);
  std::vector<std::string> types = ReadDesktopEntryMimeTypes(file);
  const auto it = std::find(types.begin(), types.end(), mime);
  // If the entry does not list the type there is nothing to take out, and returning here avoids
  // creating an entry for a program that had none.
  if (it == types.end()) return;
  types.erase(it);
  WriteDesktopEntry(file, AssociationEntry(aProgram, types));
}

// Membership is judged by the group's name, since the numbers differ between systems. A group id
// without an entry counts as ordinary.
bool AdministratorGroup(gid_t aGid) {
  const group* g = getgrgid(aGid);
  if (!g) return false;
  const std::string name = g->gr_name;
  return name == "sudo" || name == "wheel" || name == "admin";
}

}  // namespace

// Works in two steps: ".txt" points to the class "txtfile", and that class holds the icon and the
// open command. The registry part is written first, so false can also mean that only the desktop
// part failed.
bool TWinRegistryManager::WinRegistryManagertToFile(const std::string& ext, const std::string& FullExeFn) {
  if (!WinFileExists(FullExeFn) || WithoutDot(ext).empty() || ExtensionMimeType(ext).empty()) return false;
  const std::string name = WithoutDot(ext);
  TRegistry reg(HKEY_CLASSES_ROOT);
  reg.OpenKey("\\" + WithDot(ext), true);
  // The unnamed value of the extension's key names the class. GetAssociatedFileByExt follows this
  // same link when it looks for the command.
  reg.WriteString("", name + "file");
  reg.OpenKey("\\" + name + "file\\DefaultIcon", true);
  // The number after the comma selects an icon within the program file; 0 is the first.
  reg.WriteString("", FullExeFn + ",0");
  reg.OpenKey("\\" + name + "file\\shell\\open\\command", true);
  reg.WriteString("", OpenCommand(FullExeFn));
  return RegisterDesktopAssociation(ext, FullExeFn);
}

// Writes for the current user only. The command is stored under the program's file name, and the
// extension's key refers to it by that name, so both must be built from the same ExtractFileName
// result.
bool TWinRegistryManager::WinRegistryManagertToExeWinXP(const std::string& ext, const std::string& FullExeFn) {
  if (!WinFileExists(FullExeFn) || WithoutDot(ext).empty() || ExtensionMimeType(ext).empty()) return false;
  TRegistry reg(HKEY_CURRENT_USER);
  reg.OpenKey(StringReplace(kApplicationsKey, "%s", ExtractFileName(FullExeFn), 0), true);
  reg.WriteString("", OpenCommand(FullExeFn));
  reg.OpenKey(kFileExtsKey + WithDot(ext), true);
  reg.WriteString("Application", ExtractFileName(FullExeFn));
  return RegisterDesktopAssociation(ext, FullExeFn);
}

// This makes the association and then reads it back, so calling it changes the registry; it is not
// a mere query.
bool TWinRegistryManager::ExtAssociatedByExe(const std::string& ext, const std::string& FullExeFn) {
  if (!WinRegistryManagertToExeWinXP(ext, FullExeFn)) return false;
  return SameText(ReadStringValue(HKEY_CURRENT_USER, kFileExtsKey + WithDot(ext), "Application"),
                  ExtractFileName(FullExeFn));
}

// True means that the extension was not empty; it does not tell whether there was anything to
// remove.
bool TWinRegistryManager::UnWinRegistryManagertFromExeWinXP(const std::string& ext, const std::string& FullExeFn) {
  if (WithoutDot(ext).empty()) return false;
  TRegistry reg(HKEY_CURRENT_USER);
  reg.OpenKey(StringReplace(kApplicationsKey, "%s", ExtractFileName(FullExeFn), 0), true);
  reg.OpenKey(kFileExtsKey + WithDot(ext), true);
  // Only a string value that names this program is deleted, so an extension since given to another
  // program keeps its setting.
  if (reg.GetDataType("Application") == rdString && SameText(reg.ReadString("Application"), ExtractFileName(FullExeFn)))
    reg.DeleteValue("Application");
  UnregisterDesktopAssociation(ext, FullExeFn);
  return true;
}

std::string TWinRegistryManager::GetAssociatedFileByExt(const std::string& ext) {
  if (ext.empty()) return {};
  const std::string wanted = UpperCase(WithDot(ext));
  // Any registry error ends the search and is reported as an empty string, just like an extension
  // that is not registered.
  try {
    TRegistry reg(HKEY_CLASSES_ROOT);
    if (!reg.OpenKeyReadOnly("\\")) return {};
    TStringList names;
    reg.GetKeyNames(names);
    for (int32_t i = 0; i < names.Count(); ++i) {
      // The key names are compared in upper case, so "TXT" finds a key called ".txt". Only the
      // first matching key is followed.
      if (UpperCase(names[i]) != wanted) continue;
      if (!reg.OpenKeyReadOnly("\\" + names[i])) return {};
      const std::string type = reg.ReadString("");
      if (type.empty() || !reg.OpenKeyReadOnly("\\" + type + "\\shell\\open\\command")) return {};
      // The result is the stored command line, quotes and "%1" included, not a bare file name.
      return reg.ReadString("");
    }
  } catch (const ERegistryError&) {
  }
  return {};
}

bool TWinRegistryManager::AddExeToPopMenu(const std::string& ext, const std::string& FullExeFn) {
  if (!WinFileExists(FullExeFn)) return false;
  TStringList exts;
  // Only commas separate the extensions, and blanks around them are trimmed in the loop. Empty
  // pieces, as in "txt,,doc", are passed over.
  exts.SetStrictDelimiter(true);
  exts.SetCommaText(UpperCase(ext));
  for (int32_t i = 0; i < exts.Count(); ++i) {
    if (Trim(exts[i]).empty()) continue;
    // The try lies inside the loop, so a registry error on one extension moves on to the next.
    try {
      TRegistry reg(HKEY_CLASSES_ROOT);
      if (!reg.OpenKeyReadOnly("\\" + WithDot(Trim(exts[i]))) || reg.ReadString("").empty()) continue;
      // The menu key applies to all files, not to one extension. The extensions only decide
      // whether it is written, so the first one with a registered class is enough and ends the
      // loop.
      TRegistry menu(HKEY_CLASSES_ROOT);
      if (!menu.OpenKey(kContextMenuKey + ProgramId(FullExeFn), true)) continue;
      menu.WriteString("", OpenCommand(FullExeFn));
      return true;
    } catch (const ERegistryError&) {
    }
  }
  return false;
}

// The start is entered twice, in the Run key and as an autostart desktop entry. Both are filed
// under the base name, so registering again replaces the earlier entry. The result reflects the
// desktop entry.
bool TWinRegistryManager::RegisterWinBootExe(const std::string& exefn) {
  if (!WinFileExists(exefn)) return false;
  TRegistry reg(HKEY_LOCAL_MACHINE);
  reg.OpenKey(kRunKey, true);
  reg.WriteString(ProgramId(exefn), exefn);
  TDesktopEntry e;
  e.Name = ProgramId(exefn);
  e.Exec = {Absolute(exefn)};
  e.Autostart = true;
  return WriteDesktopEntry(XdgConfigHome() + "/autostart/" + ProgramId(exefn) + ".desktop", e);
}

bool TWinRegistryManager::AddDesktopIcon(const std::string& AFilePath, const std::string& AArguments) {
  if (!WinFileExists(AFilePath)) return false;
  const std::string program = Absolute(AFilePath);
  TDesktopEntry e;
  e.Name = ProgramId(program);
  e.Exec = {program};
  // The arguments are split first so that each becomes an item of its own in Exec.
  for (const std::string& a : SplitCommandLine(AArguments)) e.Exec.push_back(a);
  e.Path = ExtractFileDir(program);
  const std::string file = XdgUserDir("DESKTOP") + "/" + ProgramId(program) + ".desktop";
  // Many desktops start an entry lying on the desktop only if it is executable, so a failed chmod
  // counts as failure too.
  return WriteDesktopEntry(file, e) && chmod(file.c_str(), 0755) == 0;
}

bool TWinRegistryManager::AddProgramGroup(const std::string& aFolderName) {
  if (aFolderName.empty() || aFolderName[0] == '/') return false;
  TStringList parts;
  parts.SetDelimiter('/');
  parts.SetStrictDelimiter(true);
  parts.SetDelimitedText(aFolderName);
  // Only a whole part equal to ".." is refused, since it would lead out of the applications
  // folder; a name such as "a..b" is allowed.
  for (int32_t i = 0; i < parts.Count(); ++i)
    if (parts[i] == "..") return false;
  return ForceDirectories(ApplicationsDir() + "/" + aFolderName);
}

// ShowItemProperties takes a list of URIs and a startup id, here one URI and an empty id. Whether
// a file manager answered is not reported.
void TWinRegistryManager::ShowFileProperties(const std::string& FullFn) {
  if (!WinFileExists(FullFn) && !WinDirectoryExists(FullFn)) return;
  // The URI is percent-escaped, so it holds no quote that could end the GVariant string.
  Launcher().Spawn(
      "gdbus",
      {"call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path", "/org/freedesktop/FileManager1",
       "--method", "org.freedesktop.FileManager1.ShowItemProperties", "['" + FileUri(Absolute(FullFn)) + "']", ""},
      false, nullptr, nullptr);
}

void TWinRegistryManager::EnumerateInstalledApplications(TStringList* appLst) {
  if (!appLst) return;
  appLst->Clear();
  std::string out;
  int32_t code = 0;
  // If dpkg-query cannot be run or reports an error, the list stays empty, as it was cleared
  // above.
  if (!Launcher().Spawn("dpkg-query", {"-W", "-f=${db:Status-Status} ${binary:Package}\\n"}, true, &out, &code) ||
      code != 0)
    return;
  TStringList lines;
  lines.SetText(out);
  for (int32_t i = 0; i < lines.Count(); ++i) {
    const std::string line = Trim(lines[i]);
    // Packages that were removed but left their settings behind have another status and are
    // dropped. "installed " is 10 characters long, so "installed bash" leaves "bash".
    if (line.rfind("installed ", 0) != 0) continue;
    const std::string package = Trim(line.substr(10));
    if (!package.empty()) appLst->Add(package + " : apt remove " + package);
  }
}

void TWinRegistryManager::EnumerateUsers(TStringList* usrLst) {
  if (!usrLst) return;
  usrLst->Clear();
  setpwent();
  while (const passwd* pw = getpwent()) {
    const std::string name = pw->pw_name;
    // Ordinary accounts usually begin at 1000. The account nobody has a high number as well and
    // has to be excluded by name.
    if (pw->pw_uid == 0 || (pw->pw_uid >= 1000 && name != "nobody"))
      usrLst->Add(name + " : " + (pw->pw_gecos ? pw->pw_gecos : ""));
  }
  endpwent();
}

bool TWinFileManager::IsAdministratorUser(const std::string& userName) {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  setpwent();
  while (const passwd* pw = getpwent()) {
    // Case is ignored in the comparison, but the stored spelling is kept for getgrouplist. The
    // values are copied because the record belongs to the library and is overwritten by later
    // calls.
    if (SameText(pw->pw_name, userName)) {
      name = pw->pw_name;
      uid = pw->pw_uid;
      gid = pw->pw_gid;
      break;
    }
  }
  endpwent();
  if (name.empty()) return false;
  if (uid == 0 || AdministratorGroup(gid)) return true;
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // When the array is too small the call returns a negative value and puts the number needed into
  // count, so one retry with that size follows.
  if (getgrouplist(name.c_str(), gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (getgrouplist(name.c_str(), gid, groups.data(), &count) < 0) return false;
  }
  // Cut to the number actually filled in. The unused slots hold 0 and would otherwise be tested as
  // a group id.
  groups.resize(static_cast<std::size_t>(count));
  return std::any_of(groups.begin(), groups.end(), AdministratorGroup);
}
