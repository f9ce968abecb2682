#pragma once
// What a Linux desktop offers in place of the Windows shell's registrations and recycle bin, by the
// freedesktop.org conventions: the XDG base and user folders, desktop entries (.desktop files),
// default programs (mimeapps.list), MIME globs (shared-mime-info packages) and the trash.
// Everything is written for the current user only; files are replaced through AtomicWriteFile, copied
// through CopyFileWhole.
#include <string>
#include <vector>

// $XDG_DATA_HOME (default ~/.local/share) and $XDG_CONFIG_HOME (default ~/.config); a relative value
// is ignored, as freedesktop.org's base-folder rules say. The only readings of the two variables:
// every per-user folder of the program (settings, languages, key store, project files) is below these.
std::string XdgDataHome();
std::string XdgConfigHome();
// A user folder of user-dirs.dirs ("DESKTOP", "DOCUMENTS", ...); $HOME/Desktop for DESKTOP and $HOME
// otherwise when the file does not name it.
std::string XdgUserDir(const std::string& aName);

// aText with every byte outside the unreserved set (RFC 3986: letters, digits, '-', '.', '_', '~') and
// those of aKeep written %XX.
std::string PercentEncode(const std::string& aText, const char* aKeep);
// "file://" and the path with every byte outside the unreserved set and '/' written %XX.
std::string FileUri(const std::string& aAbsolutePath);
// Undoes %XX escapes; false for a broken escape.
bool PercentDecode(const std::string& aText, std::string& aDecoded);

// One argument of an Exec line: as it is when it holds no reserved character, else in double quotes
// with '"', '`', '$' and '\' escaped. '%' becomes "%%" either way.
std::string DesktopExecArgument(const std::string& aArgument);

struct TDesktopEntry {
  std::string Name;
  std::string Comment;
  std::vector<std::string> Exec;  // program and arguments, quoted when written
  std::string ExecFieldCode;      // appended unquoted ("%f"), or empty
  std::string Path;               // working folder, or empty
  std::vector<std::string> MimeTypes;
  bool NoDisplay = false;
  bool Autostart = false;  // adds X-GNOME-Autostart-enabled=true
};

// The text of a desktop entry of type Application (values escaped as desktop files require).
std::string DesktopEntryText(const TDesktopEntry& aEntry);
// Writes the entry to aFileName (folders created); false when it cannot be written.
bool WriteDesktopEntry(const std::string& aFileName, const TDesktopEntry& aEntry);
// The MimeType list of an existing entry file (empty when it has none or cannot be read).
std::vector<std::string> ReadDesktopEntryMimeTypes(const std::string& aFileName);

// The MIME type we give an extension without one of its own: "application/x-extension-<ext>",
// ext lower-cased without its dot. "" when the extension holds anything but letters, digits, '_', '-'
// and '+' (such a name cannot go into a glob or a file name safely).
std::string ExtensionMimeType(const std::string& aExt);
// Writes $XDG_DATA_HOME/mime/packages/<aPackage>.xml mapping "*.<ext>" to aMimeType.
bool WriteMimeGlobPackage(const std::string& aPackage, const std::string& aMimeType, const std::string& aExt);
// Sets (aDesktopId non-empty) or removes the default program of aMimeType in
// $XDG_CONFIG_HOME/mimeapps.list, section [Default Applications]; other lines stay as they were.
bool SetDefaultApplication(const std::string& aMimeType, const std::string& aDesktopId);
// The default program's desktop id of aMimeType in that file, "" when none.
std::string DefaultApplication(const std::string& aMimeType);

// Moves a file or folder (not followed when a link) into the trash: the home trash
// ($XDG_DATA_HOME/Trash) when it lies on the same file system, else $topdir/.Trash-$uid of its mount.
// The .trashinfo file is made first (exclusively, so two trashings never share a name), then the item
// is renamed into files/. False, changing nothing, when the item is missing or no trash can take it.
// aTrashedName receives the name under files/.
bool MoveToTrash(const std::string& aPath, std::string* aTrashedName = nullptr);

// Moves aFrom to aTo (which must not exist, nor be made meanwhile: nothing there is replaced). On one
// file system it is the system's rename, whole or not at all by itself, so it needs no temporary copy:
// the item is at aFrom or at aTo, never half at either. Across file systems the item is copied whole
// first (a file through CopyFileWhole, a folder by CopyTreeWhole under a name beside aTo that is renamed
// to it once complete, links as links), and only then is the source removed. False when aTo exists or
// on failure, never an exception; a failed copy (a file of a folder lost included) leaves no trace and
// the source stays whole. False also when the copy is in place but the source could not all be removed
// (both are then there).
bool MovePath(const std::string& aFrom, const std::string& aTo);
