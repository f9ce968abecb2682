// The web update check against a loopback server: no update, newer versions compared part by part,
// no answer, redirects, hostile information files; only the release address the person agreed to is
// ever opened. Then the start-up step (first and every 30th start, after the window shows), Check
// Update, which says that no newer release is out only after reading the file and else why the check
// could not be made, the developer file writer and where a read-only install finds the maker's address.
#include "app/UpdateManage.h"

#include <gtest/gtest.h>

#include <QAction>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "app/MainForm.h"
#include "app/MainFormFixture.h"
#include "common/LoopbackHttpServer.h"
#include "common/TestEnv.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/ProcessInfo.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "utility/MscUtility.h"
#include "utility/WinFileManage.h"

namespace {

// The server matches this path exactly. The module builds the same path from the maker's base
// address plus "Tools/", so a test that serves the information file must route it here.
constexpr const char* kInfoPath = "/Tools/ReliefViewer_WebUpdateInfo.ini";
constexpr const char* kReleasePath = "/Release/ReliefViewer.tar.gz";

// An information file; "$ROOT" stands for the server's address.
std::string InfoFile(const std::string& aVersion,
                     const std::string& aDownloadUrl = "$ROOT/Release/ReliefViewer.tar.gz") {
  // Both counts claim 40 entries while only a few exist, with gaps between them, so the readers
  // cannot rely on the count or on unbroken numbering. Feature21 and AdvWeb11 lie beyond the
  // indexes that are taken up, and later tests check that neither appears.
  return "[Win32 Update Info]\nVersion=" + aVersion + "\nDateTime=2026/12/01 - 10:00\nDownloadUrl=" + aDownloadUrl +
         "\n[New Features]\nFeatureCount=40\nFeature0=Faster loading\nFeature2=STL colours\nFeature21=never shown\n"
         "[Adv Webs]\nAdvWebCount=40\nAdvWeb0=$ROOT/ad.html\nAdvWeb1=file:///etc/passwd\nAdvWeb11=$ROOT/never.html\n";
}

// Bytes of every value, NULs and line breaks included.
std::string Garbage() {
  std::string bytes(4000, '\0');
  // 37 is odd, so each block of 256 positions runs through all 256 byte values once, and i / 256
  // shifts where the next block starts. Position 0 gives 0, position 1 gives 37 and position 256
  // gives 1. The 4000 bytes hold 15 full blocks and part of another.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 37 + i / 256) % 256);
  return bytes;
}

std::string WithRoot(std::string aText, const std::string& aRoot) {
  // Each pass searches from the start again until no mark is left, so aRoot must not itself
  // contain "$ROOT" or the loop would never end. The 5 is the length of the mark.
  for (std::size_t at; (at = aText.find("$ROOT")) != std::string::npos;) aText.replace(at, 5, aRoot);
  return aText;
}

// Starts the update module for one test, with the program in a sandbox folder, a loopback server,
// scripted answers and a launcher that records what would open.
class UpdateCheckFixture {
 protected:
  // The program's path is set before the module starts, because the module reads the maker's
  // address from the settings at that moment. A module that is already running is kept, so
  // address, version and options are all overwritten here to stop an earlier test's values from
  // showing through. Tests that restart the module themselves lose these values again.
  void StartUpdate(const std::string& aDir) {
    SetExecutableFileName(aDir + "/ReliefViewer");
    if (UpdateManager == nullptr) UpdateManageStartup();
    UpdateManager->SetMakerBaseAddress(FServer.Root());
    UpdateManager->SetRunningVersion("1.0.1.1");
    UpdateManager->HttpOptions() = THttpOptions{};
    FPreviousLauncher = SetLauncher(&FLauncher);
  }
  // The earlier launcher goes back first, since FLauncher is a member of this fixture and must not
  // stay installed after the fixture is gone.
  void StopUpdate() {
    SetLauncher(FPreviousLauncher);
    UpdateManageShutdown();
  }
  // "$ROOT" is filled in only now: the rows of the parameterised tests are built before any server
  // exists, so they cannot hold its address. Serving the same path again gives it the new body.
  void Serve(const std::string& aPath, const std::string& aBody) {
    FServer.Route(aPath, TLoopbackReply::Text(200, WithRoot(aBody, FServer.Root())));
  }
  std::string LocalInfoCopy() const {
    return UpdateManager->LocalAppDataFolder() + "ReliefViewer_WebUpdateInfo_download.ini";
  }
  // Pages opened at this server's addresses.
  std::size_t OpenedHere() const {
    // rfind with position 0 matches only at the start of the argument, which makes it a prefix
    // test. It counts arguments and not launches, and an address elsewhere adds nothing.
    std::size_t n = 0;
    for (const TLaunchRecord& r : FLauncher.Records())
      for (const std::string& arg : r.Arguments) n += arg.rfind(FServer.Root(), 0) == 0 ? 1 : 0;
    return n;
  }
  static std::size_t Questions(const TScriptedUiServices& aUi) {
    std::size_t n = 0;
    for (const TUiCall& call : aUi.Calls()) n += call.Kind == TUiCallKind::AskYesNo ? 1 : 0;
    return n;
  }
  int32_t RequestCount(const std::string& aMethod) const {
    int32_t n = 0;
    for (const TLoopbackRequest& r : FServer.Requests()) n += r.Method == aMethod ? 1 : 0;
    return n;
  }

  TLoopbackHttpServer FServer;
  TRecordingLauncher FLauncher;
  TLauncher* FPreviousLauncher = nullptr;
};

// Tests of the module without the window. SetUp installs the scripted answers last and TearDown
// takes them out first, so the earlier services are back before the module shuts down and before
// FUi is destroyed.
class UpdateManagerTest : public testing::Test, protected UpdateCheckFixture {
 protected:
  void SetUp() override {
    FDir = MakeTempDir("update");
    StartUpdate(FDir);
    FPreviousUi = SetUiServices(&FUi);
  }
  void TearDown() override {
    SetUiServices(FPreviousUi);
    StopUpdate();
  }
  std::string FDir;
  TScriptedUiServices FUi;
  TUiServices* FPreviousUi = nullptr;
};

// ---------------------------------------------------------------- the check, one row per situation

enum TServe : uint8_t { svDirect, svTwoRedirects, svFourRedirects, svNoAnswer, svServerDown, svMissing };

// One server situation and its outcome. Body is used only by the rows that serve a file, directly
// or after redirects. AnswerYes is queued in every row, also where no question is expected: with
// true there, a question asked by mistake would show up as an opened page as well.
struct TCheckCase {
  const char* Name;
  const char* RunningVersion;
  // A std::string and not a C string, because one row holds NUL bytes that would cut a C string
  // short.
  std::string Body;
  TServe How;
  bool ReleaseExists;
  bool ExpectQuestion;
  bool AnswerYes;
};

// The base is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second testing::Test.
class UpdateCheckTest : public UpdateManagerTest, public testing::WithParamInterface<TCheckCase> {};

// Each row sets up the server, queues the answer and runs one check. It then compares three
// things: whether a question came first, what the launcher was given and, for a missing file,
// which requests arrived.
TEST_P(UpdateCheckTest, AsksOnlyForANewerReleaseAndOpensOnlyItsAddressOnYes) {
  const TCheckCase& c = GetParam();
  UpdateManager->SetRunningVersion(c.RunningVersion);
  switch (c.How) {
    case svDirect: Serve(kInfoPath, c.Body); break;
    case svTwoRedirects:
      // The first hop is a bare path and the second a full address with status 301, so both forms
      // of redirect target have to be followed.
      FServer.Redirect(kInfoPath, "/moved1");
      FServer.Redirect("/moved1", FServer.Url("/moved2/info.ini"), 301);
      Serve("/moved2/info.ini", c.Body);
      break;
    case svFourRedirects:
      // The end of this chain does serve a newer release. The missing question therefore shows
      // that the chain was given up, not that there was nothing to find.
      FServer.Redirect(kInfoPath, "/m1");
      FServer.Redirect("/m1", "/m2");
      FServer.Redirect("/m2", "/m3");
      FServer.Redirect("/m3", "/m4");
      Serve("/m4", c.Body);
      break;
    case svNoAnswer: FServer.Route(kInfoPath, TLoopbackReply::NoAnswer()); break;
    case svServerDown:
      // The address is replaced after StartUpdate set the test server's, so the request goes to a
      // port where the connection is refused and FServer sees nothing of it.
      UpdateManager->SetMakerBaseAddress("http://127.0.0.1:" + std::to_string(TLoopbackHttpServer::ClosedPort()));
      break;
    case svMissing: break;
  }
  if (c.ReleaseExists) Serve(kReleasePath, "release bytes");
  // The answer must be queued before the check, because the question is asked and answered inside
  // Check_UpdateVersion.
  FUi.PushAnswer(c.AnswerYes);

  UpdateManager->Check_UpdateVersion();

  // The emptiness test comes first, since a row without a question may leave no call at index 0.
  const bool asked = !FUi.Calls().empty() && FUi.Calls()[0].Kind == TUiCallKind::AskYesNo;
  EXPECT_EQ(asked, c.ExpectQuestion);
  const std::string release = FServer.Url(kReleasePath);
  if (c.ExpectQuestion && c.AnswerYes) {
    ASSERT_EQ(FLauncher.Records().size(), 1u);
    // The argument list is compared whole, so the release address has to be the only thing passed
    // to the launcher.
    EXPECT_EQ(FLauncher.Records()[0].Arguments, std::vector<std::string>{release});
    EXPECT_EQ(UpdateManager->NewVersionAppUrlName(), release);
  } else {
    // The text after << is evaluated only when the expectation fails, that is when there is a
    // record, so index 0 is not read from an empty list.
    EXPECT_TRUE(FLauncher.Records().empty()) << FLauncher.Records()[0].Arguments[0];
  }
  // A missing file is asked for once, by HEAD; nothing is fetched.
  if (c.How == svMissing) {
    EXPECT_EQ(RequestCount("GET"), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateCheckTest,
    testing::Values(
        TCheckCase{"NoUpdate", "1.0.1.1", InfoFile("1.0.1.1"), svDirect, true, false, true},
        TCheckCase{"OlderRelease", "1.0.1.1", InfoFile("1.0.0.9"), svDirect, true, false, true},
        TCheckCase{"NewerAnsweredYes", "1.0.1.1", InfoFile("1.0.2.0"), svDirect, true, true, true},
        TCheckCase{"NewerAnsweredNo", "1.0.1.1", InfoFile("1.0.2.0"), svDirect, true, true, false},
        TCheckCase{"OneOneIsNewerThanOneZeroTen", "1.0.10.0", InfoFile("1.1.0.0"), svDirect, true, true, true},
        TCheckCase{"OneZeroTenIsNotNewerThanOneOne", "1.1.0.0", InfoFile("1.0.10.0"), svDirect, true, false, true},
        TCheckCase{"InfoFileMissing", "1.0.1.1", "", svMissing, true, false, true},
        TCheckCase{"NoAnswer", "1.0.1.1", "", svNoAnswer, true, false, true},
        TCheckCase{"ServerDown", "1.0.1.1", "", svServerDown, true, false, true},
        TCheckCase{"TwoRedirectsFollowed", "1.0.1.1", InfoFile("1.0.2.0"), svTwoRedirects, true, true, true},
        TCheckCase{"FourRedirectsRefused", "1.0.1.1", InfoFile("1.0.2.0"), svFourRedirects, true, false, true},
        TCheckCase{"ReleaseFileMissing", "1.0.1.1", InfoFile("1.0.2.0"), svDirect, false, false, true},
        TCheckCase{"HugeInfoFile", "1.0.1.1", InfoFile("1.0.2.0") + ";" + std::string(100000, 'x') + "\n", svDirect,
                   true, false, true},
        TCheckCase{"WrongSections", "1.0.1.1",
                   "[Android Update Info]\nVersion=9.0.0.0\nDownloadUrl=$ROOT/Release/ReliefViewer.tar.gz\n"
                   "[Win32]\nVersion=9.0.0.0\n",
                   svDirect, true, false, true},
        TCheckCase{"BinaryGarbage", "1.0.1.1", Garbage(), svDirect, true, false, true},
        TCheckCase{"FileRelease", "1.0.1.1", InfoFile("1.0.2.0", "file:///etc/passwd"), svDirect, true, false, true},
        TCheckCase{"ShareRelease", "1.0.1.1", InfoFile("1.0.2.0", "smb://127.0.0.1/x/ReliefViewer.tar.gz"), svDirect,
                   true, false, true},
        TCheckCase{"MalformedVersion", "1.0.1.1", InfoFile("1.0.x.0"), svDirect, true, false, true},
        TCheckCase{"VersionBeyondIntegers", "1.0.1.1", InfoFile("99999999999.0"), svDirect, true, false, true}),
    [](const testing::TestParamInfo<TCheckCase>& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- single behaviours

TEST_F(UpdateManagerTest, QuestionListsTheFileNumberedFromOneAndKeepsTheAdvertisedPagesClosed) {
  // No answer is queued here, which counts as No.
  Serve(kInfoPath, InfoFile("1.0.2.0"));
  Serve(kReleasePath, "release bytes");
  UpdateManager->Check_UpdateVersion();
  ASSERT_EQ(FUi.Calls().size(), 1u);
  // The line numbers run on without gaps although the file's do not: three fixed lines come first,
  // then Feature0 becomes 4 and Feature2 becomes 5. Feature1 does not exist and leaves no empty
  // line, and Feature21 is left out.
  const std::string expected =
      "There is a new version.\nUrl : \"" + FServer.Url(kReleasePath) + "\"\nLocal : \"" +
      UpdateManager->LocalAppDataFolder() +
      "ReliefViewer.tar.gz\"\n1 : Url Version = 1.0.2.0\n2 : DateTime = 2026/12/01 - 10:00\n"
      "3 : Local Version = 1.0.1.1\n4 : Faster loading\n5 : STL colours\n\nDownload new version \"ReliefViewer\"?";
  EXPECT_EQ(FUi.Calls()[0].Texts[1], expected);
  // The pages are recorded (0 to 10 only) and none opens: the answer was No.
  TStringList* webs = UpdateManager->DummyStrings();
  // Of the three pages in the file, AdvWeb0 and AdvWeb1 are kept and AdvWeb11 is dropped. The
  // file: address is recorded as it stands; what matters is that it is not opened.
  ASSERT_EQ(webs->Count(), 2);
  EXPECT_EQ((*webs)[0], FServer.Url("/ad.html"));
  EXPECT_EQ((*webs)[1], "file:///etc/passwd");
  EXPECT_TRUE(FLauncher.Records().empty());
  // The agent text is the program's name and the running version set in StartUpdate, and it must
  // be the same on the HEAD and GET requests alike.
  for (const TLoopbackRequest& r : FServer.Requests()) EXPECT_EQ(r.UserAgent, "ReliefViewer/1.0.1.1");
}

TEST_F(UpdateManagerTest, WithoutAnAddressNothingIsAskedOrOpened) {
  // An address that is neither http nor https counts as no address: the root comes back empty, and
  // both the check and the maker's pages then stop before any request, question or launch.
  for (const char* address : {"", "file:///tmp/", "ftp://127.0.0.1/"}) {
    UpdateManager->SetMakerBaseAddress(address);
    EXPECT_EQ(UpdateManager->UpdateInfoRootUrl(), "");
    UpdateManager->Check_UpdateVersion();
    UpdateManager->OpenMakerWebPages();
  }
  EXPECT_TRUE(FServer.Requests().empty());
  EXPECT_TRUE(FUi.Calls().empty());
  EXPECT_TRUE(FLauncher.Records().empty());
}

TEST_F(UpdateManagerTest, AddressComesFromTheSettingsBesideTheProgram) {
  // StartUpdate has already started the module, and the address is read only at start, so it has
  // to be stopped, given its settings and started again.
  UpdateManageShutdown();
  TIniFile(FDir + "/ReliefViewer.ini").WriteString(MakerWebSection, MakerWebKey, " http://example.org/maker ");
  UpdateManageStartup();
  // The blanks around the stored value are dropped and a closing slash is added, so "Tools/" can
  // be appended directly.
  EXPECT_EQ(UpdateManager->MakerBaseAddress(), "http://example.org/maker/");
  EXPECT_EQ(UpdateManager->UpdateInfoRootUrl(), "http://example.org/maker/Tools/");
}

TEST_F(UpdateManagerTest, AddressComesFromTheUsersSettingsWhenTheProgramsFolderIsReadOnly) {
  UpdateManageShutdown();
  // A folder that cannot be written puts the settings in the user's config folder, as every other one.
  SetExecutableFileName("/proc/no-such-folder/ReliefViewer");
  // Where the settings live depends on the stored result of this probe, so it must run after the
  // path changes and before the settings file name is asked for. Nothing can create a folder under
  // /proc, so the probe fails even for root.
  WinFileManager->CheckApplicationRootWritable();
  TIniFile(ProgramSettingsFileName()).WriteString(MakerWebSection, MakerWebKey, "http://example.org/user");
  UpdateManageStartup();
  // The name is taken while the read-only path is still in force. After the next two lines the
  // same call would give the file beside the program again.
  const std::string settings = ProgramSettingsFileName();
  SetExecutableFileName(FDir + "/ReliefViewer");
  // WinFileManager outlives this test, so the probe runs once more on the writable folder;
  // otherwise later tests would inherit the read-only result.
  WinFileManager->CheckApplicationRootWritable();
  EXPECT_EQ(settings, WinFileManager->UserAppRoot() + "ReliefViewer.ini");
  EXPECT_EQ(UpdateManager->MakerBaseAddress(), "http://example.org/user/");
}

TEST_F(UpdateManagerTest, StaleLocalCopyIsDeletedBeforeTheDownload) {
  std::ofstream(LocalInfoCopy()) << WithRoot(InfoFile("9.0.0.0"), FServer.Root());
  Serve(kReleasePath, "release bytes");
  std::string local;
  // The download fails, yet local still receives the name the copy would have had, and the old
  // file under that name is gone.
  EXPECT_FALSE(UpdateManager->Get_UrlFile(FServer.Url(kInfoPath), local));
  EXPECT_EQ(local, LocalInfoCopy());
  EXPECT_FALSE(FileExists(LocalInfoCopy()));
  UpdateManager->Check_UpdateVersion();
  EXPECT_TRUE(FUi.Calls().empty());

  // With the file now served, the same call succeeds and the local copy holds exactly the bytes of
  // the answer.
  Serve(kInfoPath, "[Win32 Update Info]\nVersion=1.0.0.0\n");
  ASSERT_TRUE(UpdateManager->Get_UrlFile(FServer.Url(kInfoPath), local));
  std::string copy;
  ASSERT_TRUE(ReadWholeFile(local, copy));
  EXPECT_EQ(copy, "[Win32 Update Info]\nVersion=1.0.0.0\n");
}

TEST_F(UpdateManagerTest, PicturesAreSavedOnlyWhenTheServerSaysGifOrJpeg) {
  // The query is part of the routed address but not of the saved name: "/pic.gif?size=2" ends up
  // as "pic.gif" in the local folder.
  FServer.Route("/pic.gif?size=2", TLoopbackReply::Text(200, "GIF89a").Header("Content-Type", "image/gif"));
  // The name ends in .gif but the answer is declared as text/html; the declared type decides, so
  // nothing is saved.
  FServer.Route("/page.gif", TLoopbackReply::Text(200, "<html>").Header("Content-Type", "text/html"));
  // The start value shows that a failed call leaves the caller's string alone, unlike Get_UrlFile,
  // which sets it even on failure.
  std::string local = "unchanged";
  EXPECT_FALSE(UpdateManager->LoadImage_FromUrl(FServer.Url("/page.gif"), local));
  EXPECT_FALSE(UpdateManager->LoadImage_FromUrl(FServer.Url("/images/.."), local));
  EXPECT_EQ(local, "unchanged");
  ASSERT_TRUE(UpdateManager->LoadImage_FromUrl(FServer.Url("/pic.gif?size=2"), local));
  EXPECT_EQ(local, UpdateManager->LocalAppDataFolder() + "pic.gif");
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(local, bytes));
  EXPECT_EQ(bytes, "GIF89a");
}

TEST_F(UpdateManagerTest, UrlTestsAnswerOnlyForWebAddressesThatAnswer200) {
  Serve("/a.txt", "x");
  // Blanks around the address are dropped.
  std::string padded = FServer.Url("/a.txt");
  padded.insert(0, 1, ' ');
  padded += ' ';
  EXPECT_TRUE(UpdateManager->Is_UrlFileExists(padded));
  EXPECT_TRUE(UpdateManager->Is_UrlExists(FServer.Url("/a.txt")));
  EXPECT_FALSE(UpdateManager->Is_UrlFileExists(FServer.Url("/b.txt")));
  // This file exists on an ordinary Linux machine, so the answer must come from the address not
  // being a web one and not from a look at the disk.
  EXPECT_FALSE(UpdateManager->Is_UrlFileExists("file:///etc/passwd"));
  EXPECT_FALSE(UpdateManager->Is_UrlFileExists("nodot/"));
}

TEST_F(UpdateManagerTest, DeveloperFileIsWrittenInTheProjectFolderAndKeepsHandEdits) {
  const std::string project = MakeTempDir("project");
  // The program sits two folders below CMakeLists.txt, as in a build tree, and the project folder
  // is expected to be the one holding that file, not the program's own.
  ForceDirectories(project + "/build/bin");
  std::ofstream(project + "/CMakeLists.txt") << "project(x)\n";
  SetExecutableFileName(project + "/build/bin/ReliefViewer");
  EXPECT_EQ(UpdateManager->Get_ProjectPath(), project + "/");

  const std::string fileName = UpdateManager->Update_NewVersionInfoFile();
  ASSERT_EQ(fileName, project + "/WebUpdateInfoFile/ReliefViewer_WebUpdateInfo.ini");
  // This object is kept for the whole test and read again after the second update, so its reads
  // must see what the module has since written to the file.
  TIniFile ini(fileName);
  EXPECT_EQ(ini.ReadString("Win32 Update Info", "Version", ""), "1.0.1.1");
  EXPECT_EQ(ini.ReadString("Win32 Update Info", "DownloadUrl", ""), FServer.Root() + "/Tools/ReleaseReliefViewer.rar");
  EXPECT_EQ(ini.ReadString("Android Update Info", "Version", ""), "1.0.0");
  EXPECT_EQ(ini.ReadString("New Features", "Feature1", ""), "Feature1 Description.");
  EXPECT_EQ(ini.ReadInteger("Adv Webs", "AdvWebCount", 0), 4);
  EXPECT_EQ(ini.ReadString("Adv Webs", "AdvWeb3", ""), "Add New here");

  ini.WriteString("Win32 Update Info", "DownloadUrl", "http://example.org/r.tar.gz");
  UpdateManager->SetRunningVersion("1.0.2.0");
  ASSERT_EQ(UpdateManager->Update_NewVersionInfoFile(), fileName);
  EXPECT_EQ(ini.ReadString("Win32 Update Info", "DownloadUrl", ""), "http://example.org/r.tar.gz");
  EXPECT_EQ(ini.ReadString("Win32 Update Info", "Version", ""), "1.0.2.0");
}

class DeveloperFileCommandTest : public MainFormTest, protected UpdateCheckFixture {
 protected:
  // The window fixture goes first because it provides FDir, which StartUpdate needs for the
  // program's path.
  void SetUp() override {
    MainFormTest::SetUp();
    StartUpdate(FDir);
  }
  void TearDown() override {
    // The window is taken down while the update module still exists, and only then is the module
    // stopped; the other way round the window could outlive what it uses.
    MainFormTest::TearDown();
    StopUpdate();
  }
};

// The command names the file it could not write, as it names one it wrote.
TEST_F(DeveloperFileCommandTest, FileNotWrittenIsNamed) {
  // A plain file takes the name of the output folder, so the folder cannot be created and the
  // write fails even when the tests run as root, where removing write permission would have no
  // effect.
  const std::string project = MakeTempDir("project");
  ForceDirectories(project + "/build/bin");
  std::ofstream(project + "/CMakeLists.txt") << "project(x)\n";
  std::ofstream(project + "/WebUpdateInfoFile") << "a file where its folder belongs\n";
  SetExecutableFileName(project + "/build/bin/ReliefViewer");
  Form().WriteWebUpdateInfoFile1Click();
  ASSERT_FALSE(FUi.Calls().empty());
  EXPECT_EQ(FUi.Calls().back().Texts.at(0),
            "File [" + project + "/WebUpdateInfoFile/ReliefViewer_WebUpdateInfo.ini] not Saved.");
}

// ---------------------------------------------------------------- the start-up step

struct TStartCase {
  const char* Name;
  // The count found in the settings before this start. Closing the window stores it plus one, so
  // the start that finds 0 is the first.
  int32_t StoredCount;
  bool ExpectCheck;
};

// The window with a loopback server of the test's own behind the maker's address, one case a row.
template <class TCase>
class UpdateWindowTest : public MainFormTest, protected UpdateCheckFixture, public testing::WithParamInterface<TCase> {
 protected:
  // The same order as in DeveloperFileCommandTest: the window fixture supplies FDir, and TearDown
  // removes the window before the module.
  void SetUp() override {
    MainFormTest::SetUp();
    StartUpdate(this->FDir);
  }
  void TearDown() override {
    MainFormTest::TearDown();
    StopUpdate();
  }
};

// Used both with rows and by plain TEST_F tests further down. Those have no row, so they must not
// call GetParam().
class UpdateStartupTest : public UpdateWindowTest<TStartCase> {};

TEST_P(UpdateStartupTest, ChecksOnTheFirstAndEveryThirtiethStartOnceShown) {
  // The count must be in the settings before Form() is first called, since the window takes it
  // from there.
  WriteIni("[TMainForm]\nFExecutionCount=" + std::to_string(GetParam().StoredCount) + "\n");
  Serve(kInfoPath, InfoFile("1.0.2.0"));
  Serve(kReleasePath, "release bytes");
  FUi.PushAnswer(true);
  Form();
  // Nothing happens before the window shows.
  EXPECT_TRUE(FServer.Requests().empty());
  Form().show();
  // WaitForUpdateCheck returns whether a check was made, so the same call serves the rows with and
  // without one. Waiting is needed before looking at requests and questions, because the check
  // does not finish within show().
  EXPECT_EQ(Form().WaitForUpdateCheck(), GetParam().ExpectCheck);
  EXPECT_EQ(!FServer.Requests().empty(), GetParam().ExpectCheck);
  EXPECT_EQ(Questions(FUi), GetParam().ExpectCheck ? 1u : 0u);
  EXPECT_EQ(OpenedHere(), GetParam().ExpectCheck ? 1u : 0u);
  CloseForm();
  EXPECT_EQ(TIniFile(IniName()).ReadInteger("TMainForm", "FExecutionCount", -1), GetParam().StoredCount + 1);
}

// A check is due when the stored count divides by 30: 0, 30 and 60 do, while 29 does not and is
// stored as 30, which makes the next start check.
INSTANTIATE_TEST_SUITE_P(Counts, UpdateStartupTest,
                         testing::Values(TStartCase{"FirstStart", 0, true}, TStartCase{"Start29", 29, false},
                                         TStartCase{"Start30", 30, true}, TStartCase{"Start60", 60, true}),
                         [](const testing::TestParamInfo<TStartCase>& info) { return std::string(info.param.Name); });

TEST_F(UpdateStartupTest, HostileServerLeavesTheWindowWorking) {
  // 1 << 20 is 1048576 bytes of opened but never closed section headings. No count is stored, so
  // this is a first start and the check does run; the window must stay visible and still save its
  // count of 1.
  FServer.Route(kInfoPath, TLoopbackReply::Text(200, std::string(1 << 20, '[')));
  Form().show();
  EXPECT_TRUE(Form().WaitForUpdateCheck());
  EXPECT_EQ(Questions(FUi), 0u);
  EXPECT_EQ(OpenedHere(), 0u);
  EXPECT_TRUE(Form().isVisible());
  CloseForm();
  EXPECT_EQ(TIniFile(IniName()).ReadInteger("TMainForm", "FExecutionCount", -1), 1);
}

// A first start, so a check is due and would find a newer release. The form is closed without
// waiting, and neither a question nor a page may follow from a check still pending.
TEST_F(UpdateStartupTest, WindowClosedBeforeTheCheckRunsAsksNothing) {
  Serve(kInfoPath, InfoFile("1.0.2.0"));
  Serve(kReleasePath, "release bytes");
  Form().show();
  CloseForm();
  EXPECT_EQ(Questions(FUi), 0u);
  EXPECT_EQ(OpenedHere(), 0u);
}

TEST_F(UpdateStartupTest, CheckUpdateChecksAtOnceAndSaysWhenNothingIsNewer) {
  WriteIni("[TMainForm]\nFExecutionCount=29\n");  // no check at this start
  Serve(kInfoPath, InfoFile("1.0.1.1"));
  Serve(kReleasePath, "release bytes");
  Form().show();
  // False shows that nothing ran at start-up, so the requests and messages seen below come from
  // the command alone.
  EXPECT_FALSE(Form().WaitForUpdateCheck());
  QAction* check = Form().findChild<QAction*>("CheckUpdate1");
  ASSERT_NE(check, nullptr);
  // The command's enabled state is set by UpdateActions, and a disabled QAction ignores trigger(),
  // so the state is refreshed and tested first.
  Form().UpdateActions();
  ASSERT_TRUE(check->isEnabled());

  FUi.Reset();
  check->trigger();
  EXPECT_TRUE(Form().WaitForUpdateCheck());
  EXPECT_GT(RequestCount("GET"), 0);
  ASSERT_FALSE(FUi.Calls().empty());
  EXPECT_EQ(FUi.Calls().back().Kind, TUiCallKind::ShowMessage);
  EXPECT_EQ(FUi.Calls().back().Texts.at(0), "No newer release was found: this is version 1.0.1.1.");

  // Asked again once a newer release is out: the question, and nothing opened on No.
  Serve(kInfoPath, InfoFile("1.0.2.0"));
  FUi.Reset();
  FUi.PushAnswer(false);
  check->trigger();
  EXPECT_TRUE(Form().WaitForUpdateCheck());
  EXPECT_EQ(Questions(FUi), 1u);
  EXPECT_EQ(OpenedHere(), 0u);
  CloseForm();
}

// ---------------------------------------------------------------- Check Update when no answer comes

// Where the maker's address points.
enum class TBase : uint8_t { Server, ClosedPort, UnknownName };

struct TAskedCase {
  const char* Name;
  TBase Base;
  // Plain function pointers, filled by lambdas without captures: the table is built before any
  // test's server exists, so each row receives the server when it runs.
  void (*Routes)(TLoopbackHttpServer& aServer);
  // What the person is told; "$INFO" and "$RELEASE" stand for the addresses of the two files.
  const char* Told;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const TAskedCase& aCase, std::ostream* aOs) { *aOs << aCase.Name; }

// Works as WithRoot does, for two marks of 5 and 8 characters; neither address may contain a mark,
// or its loop would not end.
std::string WithAddresses(std::string aText, const std::string& aInfo, const std::string& aRelease) {
  for (std::size_t at; (at = aText.find("$INFO")) != std::string::npos;) aText.replace(at, 5, aInfo);
  for (std::size_t at; (at = aText.find("$RELEASE")) != std::string::npos;) aText.replace(at, 8, aRelease);
  return aText;
}

// The rows' lambdas have no fixture to call Serve on, so this does the same for the information
// file from the server alone.
void ServeInfo(TLoopbackHttpServer& aServer, const std::string& aVersion) {
  aServer.Route(kInfoPath, TLoopbackReply::Text(200, WithRoot(InfoFile(aVersion), aServer.Root())));
}

const TAskedCase kAskedCases[] = {
    {"UpToDate", TBase::Server,
     [](TLoopbackHttpServer& s) {
       ServeInfo(s, "1.0.1.1");
       s.Route(kReleasePath, TLoopbackReply::Text(200, "release bytes"));
     },
     "No newer release was found: this is version 1.0.1.1."},
    {"NotFound", TBase::Server, [](TLoopbackHttpServer&) {},
     "The check for a newer release could not be made: the server answered 404 instead of the file ($INFO)."},
    {"ServerError", TBase::Server,
     [](TLoopbackHttpServer& s) { s.Route(kInfoPath, TLoopbackReply::Text(500, "down for maintenance")); },
     "The check for a newer release could not be made: the server answered 500 instead of the file ($INFO)."},
    {"NoAnswer", TBase::Server, [](TLoopbackHttpServer& s) { s.Route(kInfoPath, TLoopbackReply::NoAnswer()); },
     "The check for a newer release could not be made: the server gave no answer ($INFO)."},
    {"NoServer", TBase::ClosedPort, [](TLoopbackHttpServer&) {},
     "The check for a newer release could not be made: the server refused the connection ($INFO)."},
    {"NameNotFound", TBase::UnknownName, [](TLoopbackHttpServer&) {},
     "The check for a newer release could not be made: the server's name could not be found ($INFO)."},
    {"TooManyRedirects", TBase::Server,
     [](TLoopbackHttpServer& s) {
       // "/m4" has no route, yet the expected text speaks of too many redirects and not of a 404:
       // the chain is given up before its end is asked for. The address named is the first one
       // asked, not the hop where it stopped.
       s.Redirect(kInfoPath, "/m1");
       s.Redirect("/m1", "/m2");
       s.Redirect("/m2", "/m3");
       s.Redirect("/m3", "/m4");
     },
     "The check for a newer release could not be made: the server redirected the request too many times ($INFO)."},
    {"InfoFileTooLarge", TBase::Server,
     [](TLoopbackHttpServer& s) { s.Route(kInfoPath, TLoopbackReply::Text(200, std::string(100000, ';'))); },
     "The check for a newer release could not be made: the answer is too large for an update file ($INFO)."},
    // The file names a newer release that does not answer: that is no answer either.
    {"NewerReleaseNotThere", TBase::Server, [](TLoopbackHttpServer& s) { ServeInfo(s, "1.0.2.0"); },
     "The check for a newer release could not be made: the server answered 404 instead of the file ($RELEASE)."},
};

class UpdateAskedTest : public UpdateWindowTest<TAskedCase> {};

TEST_P(UpdateAskedTest, SaysNoNewerReleaseOnlyAfterReadingTheFileAndElseWhyNot) {
  const TAskedCase& c = GetParam();
  WriteIni("[TMainForm]\nFExecutionCount=29\n");  // no check at this start
  c.Routes(FServer);
  // The root is kept without a closing slash so that root + kInfoPath gives the exact address the
  // message should name. "$RELEASE" can use FServer throughout, because the only row with that
  // mark runs against it.
  std::string root = FServer.Root();
  if (c.Base == TBase::ClosedPort) root = "http://127.0.0.1:" + std::to_string(TLoopbackHttpServer::ClosedPort());
  if (c.Base == TBase::UnknownName) root = "http://no-such-host.invalid";  // never resolves (RFC 6761)
  // Must come before UpdateActions, which disables the command when no address is set.
  UpdateManager->SetMakerBaseAddress(root);
  Form().show();
  Form().UpdateActions();
  QAction* check = Form().findChild<QAction*>("CheckUpdate1");
  ASSERT_NE(check, nullptr);
  FUi.Reset();
  check->trigger();
  EXPECT_TRUE(Form().WaitForUpdateCheck());
  // Exactly one call: the reason is told once, and neither a question nor a second message comes
  // with it.
  ASSERT_EQ(FUi.Calls().size(), 1u);
  EXPECT_EQ(FUi.Calls()[0].Kind, TUiCallKind::ShowMessage);
  EXPECT_EQ(FUi.Calls()[0].Texts.at(0), WithAddresses(c.Told, root + kInfoPath, FServer.Url(kReleasePath)));
  EXPECT_TRUE(FLauncher.Records().empty());
  CloseForm();
}

INSTANTIATE_TEST_SUITE_P(Answers, UpdateAskedTest, testing::ValuesIn(kAskedCases),
                         [](const testing::TestParamInfo<TAskedCase>& info) { return std::string(info.param.Name); });

// The check at start-up tells nothing when no answer comes: nobody asked for it.
TEST_F(UpdateStartupTest, StartUpCheckWithoutAnAnswerTellsNothing) {
  FServer.Route(kInfoPath, TLoopbackReply::Text(404, "not here"));
  Form().show();
  EXPECT_TRUE(Form().WaitForUpdateCheck());
  // The request proves that the check ran and got its 404, so the silence below is not merely a
  // check that never started. Other kinds of recorded call are allowed.
  EXPECT_FALSE(FServer.Requests().empty());
  for (const TUiCall& call : FUi.Calls())
    EXPECT_TRUE(call.Kind != TUiCallKind::ShowMessage && call.Kind != TUiCallKind::ShowMessageCentred &&
                call.Kind != TUiCallKind::AskYesNo)
        << call.Texts.at(0);
  EXPECT_TRUE(FLauncher.Records().empty());
  CloseForm();
}

// The fetch itself tells a check that read the file from one that got no answer, and names the address
// that did not answer.
TEST_F(UpdateManagerTest, FetchTellsWhetherTheFileWasReadAndWhyNot) {
  TUpdateCheckResult result = UpdateManager->FetchUpdateCheck();
  EXPECT_FALSE(result.InfoRead);
  EXPECT_FALSE(result.Checked());
  EXPECT_EQ(result.Failure.Url, FServer.Url(kInfoPath));
  // A 404 is an answer, so the connection fault stays None and the status code carries the reason.
  // Both fields are needed to tell this from a server that could not be reached.
  EXPECT_EQ(result.Failure.Fault, THttpFault::None);
  EXPECT_EQ(result.Failure.StatusCode, 404);

  // The release path has no route here and that does not count as a failure, since the file names
  // the running version and there is no release to look for.
  Serve(kInfoPath, InfoFile("1.0.1.1"));
  result = UpdateManager->FetchUpdateCheck();
  EXPECT_TRUE(result.InfoRead);
  EXPECT_TRUE(result.Checked());
  EXPECT_FALSE(result.HasNewRelease);
}

TEST_F(UpdateStartupTest, CheckUpdateIsDisabledWithoutTheMakersAddress) {
  UpdateManager->SetMakerBaseAddress("");
  Form().UpdateActions();
  QAction* check = Form().findChild<QAction*>("CheckUpdate1");
  ASSERT_NE(check, nullptr);
  EXPECT_FALSE(check->isEnabled());
  EXPECT_EQ(check->toolTip().toStdString(), "No update address is set for this copy");
  // Qt does not run a disabled action, so triggering it must send no request. The window is not
  // shown either, which keeps the start-up check out of the result.
  check->trigger();
  EXPECT_TRUE(FServer.Requests().empty());
}

// An installed copy whose folder cannot be written keeps its settings in the per-user folder: the maker's
// address there is the one the home page, the About text and the update check all take, not one left
// beside the program.
class UpdateReadOnlyInstallTest : public UpdateStartupTest {
 protected:
  void SetUp() override {
    UpdateStartupTest::SetUp();
    // Root writes into any folder: the program's own probe result stands for a read-only install.
    FWasWritable = WinFileManager->ApplicationRootWritable();
    // Set after the base SetUp, so the sandbox is prepared as usual and only what follows sees a
    // read-only install.
    WinFileManager->SetApplicationRootWritable(false);
  }
  // The window goes first, so that settings it may still write are removed with the per-user file.
  // The probe result is restored last, as WinFileManager is shared with later tests.
  void TearDown() override {
    UpdateStartupTest::TearDown();
    std::remove(UserSettings().c_str());
    WinFileManager->SetApplicationRootWritable(FWasWritable);
  }
  static std::string UserSettings() { return WinFileManager->UserAppRoot() + "ReliefViewer.ini"; }
  bool FWasWritable = true;
};

TEST_F(UpdateReadOnlyInstallTest, HomePageAndUpdateCheckTakeTheMakersAddressFromThePerUserSettings) {
  // Stops the test here if the read-only state has not moved the settings, because the two files
  // written next would then not stand for two separate places.
  ASSERT_EQ(ProgramSettingsFileName(), UserSettings());
  TIniFile(UserSettings()).WriteString(MakerWebSection, MakerWebKey, "http://example.org/user");
  WriteIni(std::string("[") + MakerWebSection + "]\n" + MakerWebKey + "=http://example.org/beside\n");
  // The update module reads its address when it starts.
  UpdateManageShutdown();
  // The restart drops the loopback address given by StartUpdate; from here on the address comes
  // from the settings. The two files differ in their last part, "user" or "beside", so each result
  // shows which one was read.
  UpdateManageStartup();
  EXPECT_EQ(UpdateManager->MakerBaseAddress(), "http://example.org/user/");

  Form().UpdateActions();
  QAction* home = Form().findChild<QAction*>("HomeWeb1");
  QAction* check = Form().findChild<QAction*>("CheckUpdate1");
  ASSERT_TRUE(home != nullptr && check != nullptr);
  EXPECT_TRUE(home->isEnabled());
  EXPECT_TRUE(check->isEnabled());
  home->trigger();
  ASSERT_EQ(FLauncher.Records().size(), 1u);
  // The home page opens the address as written in the settings, without the closing slash that the
  // update module adds to its own copy.
  EXPECT_EQ(FLauncher.Records()[0].Arguments.back(), "http://example.org/user");
  FUi.Reset();
  Form().findChild<QAction*>("About1")->trigger();
  ASSERT_FALSE(FUi.Calls().empty());
  const std::string about = FUi.Calls().back().Texts.at(0);
  EXPECT_NE(about.find("Web: http://example.org/user\n"), std::string::npos) << about;
}

}  // namespace
