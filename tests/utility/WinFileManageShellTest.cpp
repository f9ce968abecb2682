// Shell registration on the key store and as freedesktop files, and the lists of users and programs,
// in a fresh HOME per test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <ostream>
#include <string>

#include "platform/FreeDesktop.h"
#include "platform/KeyStore.h"
#include "platform/Launcher.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "utility/WinFileManage.h"
#include "utility/XdgEnvFixture.h"

namespace {

// A failed read is recorded as a test failure but the test goes on with the text as it stands,
// because ASSERT macros cannot be used in a function that returns a value.
std::string ReadText(const std::string& aFile) {
  std::string text;
  EXPECT_TRUE(ReadWholeFile(aFile, text)) << aFile;
  return text;
}

// An absent key gives a marker text instead of an empty string, so a failed comparison shows
// whether the key or only its value was missing. An empty value name reads the key's default
// value.
std::string StoredString(uint32_t aRoot, const std::string& aKey, const std::string& aValue) {
  TRegistry reg(aRoot);
  return reg.OpenKeyReadOnly(aKey) ? reg.ReadString(aValue) : "<no key " + aKey + ">";
}

// Checks a desktop entry with desktop-file-validate when it is installed (desktop-file-utils).
void ExpectValidDesktopFile(const std::string& aFile) {
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // The header must be the very first line.
  ASSERT_EQ(ReadText(aFile).rfind("[Desktop Entry]\n", 0), 0u) << aFile;
  // Uses its own real launcher, because the fixture has put a recording one in place of the shared
  // launcher and the validator has to run.
  TPosixLauncher launcher;
  std::string out;
  int32_t code = -1;
  if (!launcher.Spawn("desktop-file-validate", {aFile}, true, &out, &code)) return;  // not installed
  // 127 is the shell's usual exit code for a command that was not found, so it counts as not
  // installed, not as an invalid entry.
  if (code == 127) return;
  EXPECT_EQ(code, 0) << aFile << ":\n" << out << ReadText(aFile);
}

class ShellRegistrationTest : public XdgEnvTest {
 protected:
  // The base runs first because it prepares Home, from which the program's path is built. The
  // previous launcher is kept so that TearDown can put it back.
  void SetUp() override {
    XdgEnvTest::SetUp();
    FOldLauncher = SetLauncher(&Recorder);
    // A blank in the program's folder: the open command must keep it one argument.
    Program = Home + "/my tools/relieftool";
    ForceDirectories(ExtractFileDir(Program));
    // The program must really exist, since the registration methods return false for a missing
    // file.
    std::ofstream(Program) << "#!/bin/sh\n";
    chmod(Program.c_str(), 0755);
    W = WinFileManager;
    ASSERT_NE(W, nullptr);
  }
  // The shared launcher must stop pointing at Recorder before the fixture is destroyed; otherwise
  // later launches would use a dead object.
  void TearDown() override {
    SetLauncher(FOldLauncher);
    XdgEnvTest::TearDown();
  }

  // Takes the launches made through the shared launcher: tests read the commands from Records and
  // set Output to supply a command's text.
  TRecordingLauncher Recorder;
  TLauncher* FOldLauncher = nullptr;
  std::string Program;
  TWinFileManager* W = nullptr;
};

struct TExtCase {
  const char* Row;
  const char* Ext;     // as given to the association
  const char* LookUp;  // as given to the look-up
  friend void PrintTo(const TExtCase& c, std::ostream* os) { *os << c.Row; }
};

// Joins the registration fixture with a parameter, so these cases use the same prepared home and
// program as the TEST_F tests.
class AssociationFormTest : public ShellRegistrationTest, public testing::WithParamInterface<TExtCase> {};

// Both spellings of the extension must end in the same keys. The dot is dropped for the class
// name, so .abc and abc each lead to abcfile.
TEST_P(AssociationFormTest, ClassicAssociationWritesKeysAndAValidDesktopEntry) {
  const TExtCase& c = GetParam();
  ASSERT_TRUE(W->WinRegistryManagertToFile(c.Ext, Program));
  // The quotes keep a path with a blank as one argument, and %1 is where the opened file's name
  // goes.
  const std::string command = "\"" + Program + "\" \"%1\"";
  EXPECT_EQ(StoredString(HKEY_CLASSES_ROOT, "\\.abc", ""), "abcfile");
  EXPECT_EQ(StoredString(HKEY_CLASSES_ROOT, "\\abcfile\\DefaultIcon", ""), Program + ",0");
  EXPECT_EQ(StoredString(HKEY_CLASSES_ROOT, "\\abcfile\\shell\\open\\command", ""), command);
  // The look-up follows the extension to its class and on to the command, accepting ABC and .Abc
  // alike.
  EXPECT_EQ(W->GetAssociatedFileByExt(c.LookUp), command);

  const std::string entry = DataHome + "/applications/relieftool.desktop";
  ExpectValidDesktopFile(entry);
  EXPECT_NE(ReadText(entry).find("MimeType=application/x-extension-abc;"), std::string::npos);
  // The desktop entry has its own placeholder, %f, for the file, so the registry command cannot be
  // copied into it unchanged.
  EXPECT_NE(ReadText(entry).find("Exec=\"" + Program + "\" %f"), std::string::npos);
  EXPECT_EQ(DefaultApplication("application/x-extension-abc"), "relieftool.desktop");
  // The MIME package ties the pattern *.abc to the type; without it the desktop would not know
  // which files the entry's MimeType means.
  EXPECT_NE(ReadText(DataHome + "/mime/packages/relieftool-abc.xml").find("pattern=\"*.abc\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Forms, AssociationFormTest,
                         testing::Values(TExtCase{"Dotted", ".abc", "ABC"}, TExtCase{"Bare", "abc", ".Abc"}),
                         [](const testing::TestParamInfo<TExtCase>& i) { return std::string(i.param.Row); });

TEST_F(ShellRegistrationTest, AssociationNeedsTheProgramAndAPlainExtension) {
  EXPECT_FALSE(W->WinRegistryManagertToFile("abc", Home + "/missing"));
  EXPECT_FALSE(W->WinRegistryManagertToExeWinXP("", Program));
  // The extension becomes part of key and file names, so one with path separators must be refused.
  EXPECT_FALSE(W->WinRegistryManagertToExeWinXP("a/../b", Program));
  EXPECT_EQ(W->GetAssociatedFileByExt(""), "");
  EXPECT_EQ(W->GetAssociatedFileByExt("zzz"), "");
}

TEST_F(ShellRegistrationTest, PerUserAssociationRoundTripsAndUndoesOnlyItsOwn) {
  ASSERT_TRUE(W->ExtAssociatedByExe("xyz", Program));
  // The per-user form registers the command under the program's name, not under a class made from
  // the extension, so several extensions can share it.
  EXPECT_EQ(StoredString(HKEY_CURRENT_USER, "\\Software\\Classes\\Applications\\relieftool\\Shell\\Open\\Command", ""),
            "\"" + Program + "\" \"%1\"");
  const std::string fileExts = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.xyz";
  EXPECT_EQ(StoredString(HKEY_CURRENT_USER, fileExts, "Application"), "relieftool");
  // A second extension joins the entry's MIME list.
  ASSERT_TRUE(W->WinRegistryManagertToExeWinXP(".qrs", Program));
  ExpectValidDesktopFile(DataHome + "/applications/relieftool.desktop");
  // The comparison includes order: the new type is added behind the existing one and does not
  // replace it.
  EXPECT_EQ(ReadDesktopEntryMimeTypes(DataHome + "/applications/relieftool.desktop"),
            (std::vector<std::string>{"application/x-extension-xyz", "application/x-extension-qrs"}));

  // Undoing for another program returns true but changes nothing, because the extension belongs to
  // relieftool. True therefore does not mean that something was removed.
  EXPECT_TRUE(W->UnWinRegistryManagertFromExeWinXP("xyz", Home + "/other/otherprog"));
  EXPECT_EQ(StoredString(HKEY_CURRENT_USER, fileExts, "Application"), "relieftool");
  // The extension was registered as xyz; removal must find it with a dot and in capitals too.
  EXPECT_TRUE(W->UnWinRegistryManagertFromExeWinXP(".XYZ", Program));
  EXPECT_FALSE(W->RegValueExists(HKEY_CURRENT_USER, fileExts, "Application"));
  EXPECT_EQ(DefaultApplication("application/x-extension-xyz"), "");
  // The entry file is shared by both extensions, so removing xyz may take only its own type out
  // and must leave qrs as it was.
  EXPECT_EQ(DefaultApplication("application/x-extension-qrs"), "relieftool.desktop");
  EXPECT_EQ(ReadDesktopEntryMimeTypes(DataHome + "/applications/relieftool.desktop"),
            (std::vector<std::string>{"application/x-extension-qrs"}));
  EXPECT_FALSE(W->UnWinRegistryManagertFromExeWinXP("", Program));
}

TEST_F(ShellRegistrationTest, ContextMenuGoesToTheFirstExtensionWithAFileType) {
  // Neither extension has a file type yet, so there is nothing to attach the menu to and the
  // result is false.
  EXPECT_FALSE(W->AddExeToPopMenu("ABC,TXT", Program));
  {
    // The inner block closes this registry object before the method under test opens the store
    // itself.
    TRegistry reg(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(reg.OpenKey("\\.txt", true));
    reg.WriteString("", "txtfile");
  }
  // ABC still has no file type and is passed over; TXT now has one, so the call succeeds.
  EXPECT_TRUE(W->AddExeToPopMenu("ABC,TXT", Program));
  TRegistry reg(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\*\\ShellEx\\ContextMenuHandlers"));
  TStringList names;
  reg.GetKeyNames(names);
  // The handler sits under the key for all files, named after the program, and is the only one
  // there.
  EXPECT_EQ(names.CommaText(), "relieftool");
  EXPECT_EQ(StoredString(HKEY_CLASSES_ROOT, "\\*\\ShellEx\\ContextMenuHandlers\\relieftool", ""),
            "\"" + Program + "\" \"%1\"");
}

TEST_F(ShellRegistrationTest, StartUpEntryIsAnAutostartFile) {
  EXPECT_FALSE(W->RegisterWinBootExe(Home + "/missing"));
  ASSERT_TRUE(W->RegisterWinBootExe(Program));
  // The Run value is the bare path, without the quotes and %1 that the open commands carry.
  EXPECT_EQ(StoredString(HKEY_LOCAL_MACHINE, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "relieftool"),
            Program);
  const std::string entry = ConfigHome + "/autostart/relieftool.desktop";
  ExpectValidDesktopFile(entry);
  EXPECT_NE(ReadText(entry).find("X-GNOME-Autostart-enabled=true"), std::string::npos);
}

TEST_F(ShellRegistrationTest, DesktopIconGoesToTheUsersDesktopFolder) {
  ForceDirectories(ConfigHome);
  // The folder is read from the user's settings, so a name other than Desktop shows that the file
  // was used. $HOME must be expanded to the test's home.
  std::ofstream(ConfigHome + "/user-dirs.dirs") << "# written by a test\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
  ASSERT_TRUE(W->AddDesktopIcon(Program, "--open \"my file.rv\" 100%"));
  const std::string entry = Home + "/Schreibtisch/relieftool.desktop";
  ExpectValidDesktopFile(entry);
  const std::string text = ReadText(entry);
  // A single percent sign starts a field code in an Exec line, so 100% has to be written as 100%%.
  // The caller's own quotes stay as given.
  EXPECT_NE(text.find("Exec=\"" + Program + "\" --open \"my file.rv\" 100%%\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Path=" + Home + "/my tools\n"), std::string::npos) << text;
  struct stat st;
  ASSERT_EQ(stat(entry.c_str(), &st), 0);
  // The execute bit has to be set explicitly, as a file made by a plain stream does not get it.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_FALSE(W->AddDesktopIcon(Home + "/missing", ""));
}

TEST_F(ShellRegistrationTest, ProgramGroupIsAFolderOfTheApplicationsMenu) {
  EXPECT_TRUE(W->AddProgramGroup("Relief Tools"));
  EXPECT_TRUE(DirectoryExists(DataHome + "/applications/Relief Tools"));
  // Repeating the call for an existing group is a success, not an error.
  EXPECT_TRUE(W->AddProgramGroup("Relief Tools"));
  // The name becomes a folder below applications, so names that climb out of it, absolute paths
  // and an empty name are refused.
  EXPECT_FALSE(W->AddProgramGroup("../escape"));
  EXPECT_FALSE(W->AddProgramGroup("/tmp/abs"));
  EXPECT_FALSE(W->AddProgramGroup(""));
}

TEST_F(ShellRegistrationTest, PropertiesAskTheFileManagerOverDBus) {
  W->ShowFileProperties(Home + "/missing");
  // A missing file must be caught before anything is launched.
  EXPECT_TRUE(Recorder.Records().empty());
  W->ShowFileProperties(Program);
  ASSERT_EQ(Recorder.Records().size(), 1u);
  const TLaunchRecord& r = Recorder.Records()[0];
  EXPECT_EQ(r.Program, "gdbus");
  // The program is started without waiting, so the caller is not held up by the file manager.
  EXPECT_FALSE(r.Wait);
  // Guards the index below: size() is unsigned, so subtracting 2 from a smaller count would wrap
  // around.
  ASSERT_GE(r.Arguments.size(), 2u);
  EXPECT_EQ(r.Arguments[r.Arguments.size() - 2], "['" + FileUri(Program) + "']");
  EXPECT_NE(FileUri(Program).find("my%20tools"), std::string::npos);
}

TEST_F(ShellRegistrationTest, InstalledProgramsComeFromDpkg) {
  // Each line is a package status and a name. The config-files line must be dropped, since that
  // package is removed and only its settings remain; the architecture suffix of libc6:amd64 stays
  // in both the name and the command.
  Recorder.Output = "installed bash\nconfig-files oldpkg\ninstalled libc6:amd64\n";
  TStringList apps;
  apps.Add("stale");
  W->EnumerateInstalledApplications(&apps);
  EXPECT_EQ(apps.Text(), "bash : apt remove bash\nlibc6:amd64 : apt remove libc6:amd64\n");
  ASSERT_EQ(Recorder.Records().size(), 1u);
  EXPECT_EQ(Recorder.Records()[0].Program, "dpkg-query");
  W->EnumerateInstalledApplications(nullptr);
}

TEST_F(ShellRegistrationTest, UsersAndAdministrators) {
  TStringList users;
  W->EnumerateUsers(&users);
  ASSERT_GE(users.Count(), 1);
  // The accounts come from the machine running the test, so only what holds on an ordinary Linux
  // system is checked: root comes first and nobody is left out.
  EXPECT_EQ(users[0].rfind("root : ", 0), 0u);
  for (int32_t i = 0; i < users.Count(); ++i) EXPECT_EQ(users[i].rfind("nobody ", 0), std::string::npos);
  W->EnumerateUsers(nullptr);
  // Account names are compared without regard to case here, although Linux itself tells ROOT from
  // root.
  EXPECT_TRUE(W->IsAdministratorUser("ROOT"));
  EXPECT_FALSE(W->IsAdministratorUser("no-such-user-here"));
}

}  // namespace
