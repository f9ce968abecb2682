// The registry service and the per-program record, on a key store in a fresh config folder per test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/TestEnv.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/ProcessInfo.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "utility/WinFileManage.h"

namespace {

// Exercises the registry calls, the folder probes, the version comparison and the stored record
// about a program. Fixture tests run on a temporary config home, a fake clock and scripted UI
// services, which SetUp installs process-wide and TearDown takes out again. For the record, a
// made-up program file with a version marker is read into a TRegExeInfo, written under a key named
// after the program, and read back or compared with another build. The version comparison itself
// needs no store and is called directly.
constexpr const char* kKey = "Software\\Maker\\Prog";

// Gives each test an empty key store and a fixed time. The globals it swaps point to members of
// this object, so they must be put back before it is destroyed.
class RegistryServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string at once, because the setenv below may invalidate the pointer from
    // getenv. An unset variable is kept as empty text.
    FOldConfig = old ? old : "";
    FConfig = MakeTempDir("registry");
    setenv("XDG_CONFIG_HOME", FConfig.c_str(), 1);
    // The setters hand back the object that was in use, which TearDown needs to restore it.
    FOldClock = SetClock(&Clock);
    FOldUi = SetUiServices(&Ui);
    // Whole days plus a fraction of a day: .25 is six in the morning. The fraction shows later
    // whether a date read cuts off the time.
    Clock.SetNow(45000.25);
    Wfm = WinFileManager;
    ASSERT_NE(Wfm, nullptr);
  }
  void TearDown() override {
    SetUiServices(FOldUi);
    SetClock(FOldClock);
    setenv("XDG_CONFIG_HOME", FOldConfig.c_str(), 1);
  }

  TFakeClock Clock;
  TScriptedUiServices Ui;
  TWinFileManager* Wfm = nullptr;
  std::string FConfig;

 private:
  std::string FOldConfig;
  TClock* FOldClock = nullptr;
  TUiServices* FOldUi = nullptr;
};

TEST_F(RegistryServiceTest, ValuesRoundTripThroughEveryTypedPair) {
  // The key comes first, since a write to a missing key returns false and stores nothing.
  Wfm->CreateRegPathKey(HKEY_CURRENT_USER, kKey);
  // The zero in the middle would cut the data short if it were handled as text.
  const uint8_t bytes[5] = {1, 2, 0, 254, 255};
  EXPECT_TRUE(Wfm->WriteStringValue(HKEY_CURRENT_USER, kKey, "s", "text = \"x\""));
  EXPECT_TRUE(Wfm->WriteIntegerValue(HKEY_CURRENT_USER, kKey, "i", -7));
  EXPECT_TRUE(Wfm->WriteBoolValue(HKEY_CURRENT_USER, kKey, "b", true));
  // A tiny number that fixed decimals would turn into 0, so the exact comparison below proves that
  // the full double is kept.
  EXPECT_TRUE(Wfm->WriteFloatValue(HKEY_CURRENT_USER, kKey, "f", 2.5e-300));
  EXPECT_TRUE(Wfm->WriteCurrencyValue(HKEY_CURRENT_USER, kKey, "c", 12.3456));
  EXPECT_TRUE(Wfm->WriteDateTimeValue(HKEY_CURRENT_USER, kKey, "dt", 40000.5));
  EXPECT_TRUE(Wfm->WriteDateValue(HKEY_CURRENT_USER, kKey, "d", 40001.0));
  EXPECT_TRUE(Wfm->WriteTimeValue(HKEY_CURRENT_USER, kKey, "t", 0.75));  // written like its sisters
  EXPECT_TRUE(Wfm->WriteBinaryDataValue(HKEY_CURRENT_USER, kKey, "bin", bytes, sizeof(bytes)));

  const std::string path = std::string(kKey) + "\\";  // one trailing delimiter is removed
  EXPECT_EQ(Wfm->ReadStringValue(HKEY_CURRENT_USER, path, "s"), "text = \"x\"");
  EXPECT_EQ(Wfm->ReadIntegerValue(HKEY_CURRENT_USER, path, "i"), -7);
  EXPECT_TRUE(Wfm->ReadBoolValue(HKEY_CURRENT_USER, path, "b"));
  EXPECT_EQ(Wfm->ReadFloatValue(HKEY_CURRENT_USER, path, "f"), 2.5e-300);
  EXPECT_EQ(Wfm->ReadCurrencyValue(HKEY_CURRENT_USER, path, "c"), 12.3456);
  EXPECT_EQ(Wfm->ReadDateTimeValue(HKEY_CURRENT_USER, path, "dt"), 40000.5);
  EXPECT_EQ(Wfm->ReadDateValue(HKEY_CURRENT_USER, path, "d"), 40001.0);
  EXPECT_EQ(Wfm->ReadTimeValue(HKEY_CURRENT_USER, path, "t"), 0.75);
  uint8_t back[8] = {};
  // The result is the stored size, 5, and not the 8 bytes the buffer offers.
  ASSERT_EQ(Wfm->ReadBinaryDataValue(HKEY_CURRENT_USER, path, "bin", back, sizeof(back)), 5);
  EXPECT_EQ(std::memcmp(back, bytes, 5), 0);
}

// A missing key is no error, unlike a missing value in an existing key: reads give empty text,
// zero or false, and the three date reads give the clock's time.
TEST_F(RegistryServiceTest, MissingKeyGivesDefaultsAndDateReadsGiveNow) {
  uint8_t buf[4] = {};
  EXPECT_EQ(Wfm->ReadStringValue(HKEY_CURRENT_USER, kKey, "s"), "");
  EXPECT_EQ(Wfm->ReadIntegerValue(HKEY_CURRENT_USER, kKey, "i"), 0);
  EXPECT_FALSE(Wfm->ReadBoolValue(HKEY_CURRENT_USER, kKey, "b"));
  EXPECT_EQ(Wfm->ReadFloatValue(HKEY_CURRENT_USER, kKey, "f"), 0.0);
  EXPECT_EQ(Wfm->ReadCurrencyValue(HKEY_CURRENT_USER, kKey, "c"), 0.0);
  EXPECT_EQ(Wfm->ReadBinaryDataValue(HKEY_CURRENT_USER, kKey, "bin", buf, 4), 0);
  EXPECT_EQ(Wfm->ReadDateTimeValue(HKEY_CURRENT_USER, kKey, "dt"), 45000.25);
  // The date read returns the current time unrounded, 45000.25 and not 45000.
  EXPECT_EQ(Wfm->ReadDateValue(HKEY_CURRENT_USER, kKey, "d"), 45000.25);
  EXPECT_EQ(Wfm->ReadTimeValue(HKEY_CURRENT_USER, kKey, "t"), 45000.25);
  EXPECT_FALSE(Wfm->RegPathExists(HKEY_CURRENT_USER, kKey));  // reading created nothing
}

// Once the key exists, a missing name or a wrong type raises ERegistryError. String reads give
// empty text in both cases.
TEST_F(RegistryServiceTest, MissingOrMistypedValueRaisesExceptForStrings) {
  Wfm->CreateRegPathKey(HKEY_CURRENT_USER, kKey);
  ASSERT_TRUE(Wfm->WriteIntegerValue(HKEY_CURRENT_USER, kKey, "i", 3));
  EXPECT_THROW(Wfm->ReadIntegerValue(HKEY_CURRENT_USER, kKey, "missing"), ERegistryError);
  EXPECT_THROW(Wfm->ReadDateTimeValue(HKEY_CURRENT_USER, kKey, "missing"), ERegistryError);
  // The stored integer 3 is not converted to a float.
  EXPECT_THROW(Wfm->ReadFloatValue(HKEY_CURRENT_USER, kKey, "i"), ERegistryError);
  EXPECT_EQ(Wfm->ReadStringValue(HKEY_CURRENT_USER, kKey, "missing"), "");
  EXPECT_EQ(Wfm->ReadStringValue(HKEY_CURRENT_USER, kKey, "i"), "");
}

TEST_F(RegistryServiceTest, WritesNeedAnExistingKey) {
  EXPECT_FALSE(Wfm->WriteStringValue(HKEY_CURRENT_USER, kKey, "s", "x"));
  EXPECT_FALSE(Wfm->RegPathExists(HKEY_CURRENT_USER, kKey));
  // The refused write has not even created the store's file.
  EXPECT_FALSE(FileExists(KeyStoreFileName(HKEY_CURRENT_USER)));
  Wfm->CreateRegPathKey(HKEY_CURRENT_USER, std::string(kKey) + "\\");
  // Creating the full path has made the keys above it as well.
  EXPECT_TRUE(Wfm->RegPathExists(HKEY_CURRENT_USER, "Software\\Maker"));
  EXPECT_TRUE(Wfm->WriteStringValue(HKEY_CURRENT_USER, kKey, "s", "x"));
  // Written as s and found as S: value names ignore case.
  EXPECT_TRUE(Wfm->RegValueExists(HKEY_CURRENT_USER, kKey, "S"));
  EXPECT_NO_THROW(Wfm->CreateRegPathKey(0x12345678u, kKey));  // errors are swallowed
}

TEST_F(RegistryServiceTest, KeyTestsIgnoreCaseAndOneTrailingDelimiter) {
  Wfm->CreateRegPathKey(HKEY_CURRENT_USER, kKey);
  EXPECT_TRUE(Wfm->RegKeyExists(HKEY_CURRENT_USER, "Software", "MAKER"));
  EXPECT_TRUE(Wfm->RegKeyExists(HKEY_CURRENT_USER, "Software\\", "maker"));
  // Prog exists, but one level further down, under Maker.
  EXPECT_FALSE(Wfm->RegKeyExists(HKEY_CURRENT_USER, "Software", "Prog"));  // not a direct subkey
  EXPECT_FALSE(Wfm->RegKeyExists(HKEY_CURRENT_USER, "Nowhere", "Prog"));
  EXPECT_FALSE(Wfm->RegKeyExists(0x12345678u, "Software", "Maker"));
  EXPECT_TRUE(Wfm->RegPathExists(HKEY_CURRENT_USER, "software\\maker\\prog\\"));
  EXPECT_FALSE(Wfm->RegPathExists(HKEY_LOCAL_MACHINE, kKey));  // each root is its own store
}

TEST_F(RegistryServiceTest, DeletesKeysAndValues) {
  // Makes kKey itself on the way, which the value writes below rely on.
  Wfm->CreateRegPathKey(HKEY_CURRENT_USER, std::string(kKey) + "\\Deep\\Deeper");
  ASSERT_TRUE(Wfm->WriteIntegerValue(HKEY_CURRENT_USER, kKey, "a", 1));
  ASSERT_TRUE(Wfm->WriteIntegerValue(HKEY_CURRENT_USER, kKey, "b", 2));
  EXPECT_TRUE(Wfm->DeleteRegValue(HKEY_CURRENT_USER, kKey, "a"));
  // A second delete finds nothing and returns false, so the result tells whether something was
  // removed.
  EXPECT_FALSE(Wfm->DeleteRegValue(HKEY_CURRENT_USER, kKey, "a"));
  EXPECT_FALSE(Wfm->RegValueExists(HKEY_CURRENT_USER, kKey, "a"));
  EXPECT_TRUE(Wfm->RegValueExists(HKEY_CURRENT_USER, kKey, "b"));
  // Removes the key with the subkey below it, under a name that differs in case. The parent and
  // its values stay.
  EXPECT_TRUE(Wfm->DeleteRegKey(HKEY_CURRENT_USER, kKey, "deep"));
  EXPECT_FALSE(Wfm->RegPathExists(HKEY_CURRENT_USER, std::string(kKey) + "\\Deep\\Deeper"));
  EXPECT_TRUE(Wfm->RegPathExists(HKEY_CURRENT_USER, kKey));
  EXPECT_FALSE(Wfm->DeleteRegKey(HKEY_CURRENT_USER, kKey, "Deep"));
  EXPECT_FALSE(Wfm->DeleteRegKey(HKEY_CURRENT_USER, "Nowhere", "Deep"));
}

TEST_F(RegistryServiceTest, WholeRootSearchFindsKeysUpToTwentyLevelsDown) {
  Wfm->CreateRegPathKey(HKEY_CURRENT_USER, "Software\\Alpha\\Beta\\Needle");
  std::string deep = "Deep";
  // Deep is level 1 and the loop adds L2 to L19, so deep names a key 19 levels down. One more part
  // reaches the limit of 20, two go past it.
  for (int level = 2; level <= 19; ++level) deep += "\\L" + std::to_string(level);
  Wfm->CreateRegPathKey(HKEY_CURRENT_USER, deep + "\\Level20");       // 20 levels below the root
  Wfm->CreateRegPathKey(HKEY_CURRENT_USER, deep + "\\L20\\Level21");  // 21 levels below the root

  EXPECT_EQ(Wfm->RegKeyExists(HKEY_CURRENT_USER, "SOFTWARE"), "HKEY_CURRENT_USER\\Software");
  // A key found deeper down ends in the spelling that was asked for, needle, while a direct subkey
  // of the root, as in the check above, comes back as stored.
  EXPECT_EQ(Wfm->RegKeyExists(HKEY_CURRENT_USER, "needle"), "HKEY_CURRENT_USER\\Software\\Alpha\\Beta\\needle");
  EXPECT_EQ(Wfm->RegKeyExists(HKEY_CURRENT_USER, "Level20"), "HKEY_CURRENT_USER\\" + deep + "\\Level20");
  // The key exists at level 21, so the empty result comes from the depth limit.
  EXPECT_EQ(Wfm->RegKeyExists(HKEY_CURRENT_USER, "Level21"), "");
  EXPECT_EQ(Wfm->RegKeyExists(HKEY_CURRENT_USER, "Nothing"), "");
  EXPECT_EQ(Wfm->RegKeyExists(HKEY_CLASSES_ROOT, "Needle"), "");
  // An unsupported root raises here, whereas the form with a parent path returns false for one.
  EXPECT_THROW(Wfm->RegKeyExists(0x80000007u, "Needle"), ERangeError);
  // The hourglass showed and the cursor is back.
  EXPECT_EQ(Ui.Cursor(), crDefault);
  ASSERT_FALSE(Ui.Calls().empty());
  EXPECT_EQ(Ui.Calls().front().Kind, TUiCallKind::SetCursor);
}

// ---- Writability probes and the settings location

TEST_F(RegistryServiceTest, ProbeLeavesNothingBehindAndNeverTouchesUserFiles) {
  const std::string dir = MakeTempDir("probe");
  std::ofstream(dir + "/test.ini") << "mine";
  // Two files whose names differ in case alone, so a probe that wrote to either name would destroy
  // the text checked below.
  std::ofstream(dir + "/Test.ini") << "mine too";
  EXPECT_TRUE(Wfm->DirectoryWritable(dir));
  EXPECT_TRUE(Wfm->DirectoryWritable(dir + "/"));
  std::string text;
  ASSERT_TRUE(ReadWholeFile(dir + "/test.ini", text));
  EXPECT_EQ(text, "mine");
  ASSERT_TRUE(ReadWholeFile(dir + "/Test.ini", text));
  EXPECT_EQ(text, "mine too");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
  // Still just the two files from above: the probe has removed whatever it made.
  EXPECT_EQ(entries, 2);
}

TEST_F(RegistryServiceTest, ProbeFailsWhereNothingCanBeCreated) {
  const std::string dir = MakeTempDir("probe");
  std::ofstream(dir + "/plain") << "x";
  EXPECT_FALSE(Wfm->DirectoryWritable(dir + "/missing"));
  EXPECT_FALSE(Wfm->DirectoryWritable(dir + "/plain"));  // a file, not a folder
  // The proc file system lets nobody create files, not even root, so this holds whatever account
  // runs the tests.
  EXPECT_FALSE(Wfm->DirectoryWritable("/proc"));
  EXPECT_FALSE(Wfm->DirectoryWritable(""));
  // The failed probe has not created the missing path as a file.
  EXPECT_FALSE(FileExists(dir + "/missing"));
}

TEST_F(RegistryServiceTest, StartupProbeLooksAtTheProgramsFolderNotTheCurrentOne) {
  // The program path is shared by the whole process. The checks up to its return are EXPECTs,
  // which carry on after a failure, so it is put back either way.
  const std::string before = ExecutableFileName();
  std::ofstream("Test.ini") << "user data";     // in the current folder
  EXPECT_TRUE(Wfm->ApplicationRootWritable());  // the sandbox's bin folder
  SetExecutableFileName("/proc/no-such-folder/ReliefViewer");
  Wfm->CheckApplicationRootWritable();
  EXPECT_FALSE(Wfm->ApplicationRootWritable());
  SetExecutableFileName(before);
  // Probes again with the old path, so that later tests do not see the result for the folder that
  // does not exist.
  Wfm->CheckApplicationRootWritable();
  EXPECT_TRUE(Wfm->ApplicationRootWritable());
  EXPECT_EQ(Wfm->UnitFileName(), "WinFileManage");
  std::string text;
  ASSERT_TRUE(ReadWholeFile("Test.ini", text));
  EXPECT_EQ(text, "user data");
}

TEST_F(RegistryServiceTest, PerUserFolderIsInTheConfigHome) {
  const std::string root = Wfm->UserAppRoot();
  EXPECT_EQ(root, FConfig + "/ReliefViewer/");
  EXPECT_TRUE(DirectoryExists(root));
  // The second call finds the folder already there and gives the same path.
  EXPECT_EQ(Wfm->UserAppRoot(), root);
}

// ---- The per-program record

// A program file carrying a version marker.
std::string MakeProgram(const std::string& aDir, const std::string& aName, const std::string& aVersion) {
  const std::string file = aDir + "/" + aName;
  std::ofstream out(file, std::ios::binary);
  // The length is given because the text contains a zero byte, at which a plain literal would end:
  // 1 + 3 + 1 + 4 + 1 = 10. The literal is split so that the hex escape does not take in the E.
  out << std::string(
      "\x7f"
      "ELF junk\0",
      10);
  // Made at run time: a literal marker would give this test program that version.
  std::string marker = "@(#)FILEVERSION_ ";
  // Index 15 is the underscore; without it the marker ends in N and a space, and the version
  // follows.
  marker.erase(15, 1);
  // The zero byte ends the version text, so the tail written next does not become part of it. An
  // empty version leaves out the marker altogether.
  if (!aVersion.empty()) out << marker << aVersion << std::string(1, '\0');
  out << "tail";
  return file;
}

// Adds a folder for program files to the registry fixture. The base SetUp has to run first, as it
// installs the store, the clock and Wfm.
class ExeRecordTest : public RegistryServiceTest {
 protected:
  void SetUp() override {
    RegistryServiceTest::SetUp();
    Dir = MakeTempDir("prog");
  }
  // The last part is the program's name without folder or extension, so Viewer.bin and a Viewer in
  // any other folder share this one record.
  std::string RecordKey() const { return "\\Software\\Skelvarin_Tech\\Viewer\\"; }
  std::string Dir;
};

TEST_F(ExeRecordTest, FirstRunHasNoRecordThenAllTenValuesAreWritten) {
  const std::string exe = MakeProgram(Dir, "Viewer.bin", "1.0.1.1");
  // Without a stored version there is nothing to be newer than, so the answer is false, not true.
  EXPECT_FALSE(Wfm->NewerThanRegisteredVersion(exe));
  EXPECT_TRUE(Wfm->RegPathExists(HKEY_CURRENT_USER, RecordKey()));  // the read made the empty key

  const TRegExeInfo info = Wfm->GetTRegExeInfo(exe);
  EXPECT_EQ(info.rFullFileName, exe);
  EXPECT_EQ(info.rVersion, "1.0.1.1");
  EXPECT_EQ(info.rLastRunTime, 45000.25);
  EXPECT_EQ(info.rVerBuild, 1);
  EXPECT_FALSE(info.rAuthor.empty());
  ASSERT_TRUE(Wfm->WriteRegExeInfo(exe, info));

  TRegistry reg;
  // Opened with false, so a key that is missing is not created but fails the test.
  ASSERT_TRUE(reg.OpenKey(RecordKey(), false));
  TStringList names;
  reg.GetValueNames(names);
  // Names and order are both fixed by this comparison; a field added to the record has to be added
  // here too.
  EXPECT_EQ(names.CommaText(),
            "rFullFileName,rVersion,rAuthor,rAuthorEmail,rAuthorWeb,rLastRunTime,rVerMajor,rVerMinor,rVerRelease,"
            "rVerBuild");
  EXPECT_EQ(reg.GetDataType("rLastRunTime"), rdBinary);
  EXPECT_EQ(reg.GetDataType("rVerMinor"), rdInteger);

  TRegExeInfo stored;
  ASSERT_TRUE(Wfm->ReadRegExeInfo(exe, stored));
  EXPECT_EQ(stored.rVersion, "1.0.1.1");
  EXPECT_EQ(stored.rLastRunTime, 45000.25);
  EXPECT_EQ(stored.rVerMajor, 1);
  EXPECT_EQ(stored.rVerRelease, 1);
  // The same version is not newer than itself.
  EXPECT_FALSE(Wfm->NewerThanRegisteredVersion(exe));
}

TEST_F(ExeRecordTest, RecordFollowsSameNewerAndOlderBuilds) {
  const std::string dirA = MakeTempDir("a"), dirB = MakeTempDir("b");
  // Same name in two folders, so both builds compete for one record.
  const std::string v1 = MakeProgram(dirA, "Viewer", "1.0.1.1");
  const std::string v2 = MakeProgram(dirB, "Viewer", "1.0.10.0");
  ASSERT_TRUE(Wfm->WriteRegExeInfo(v1, Wfm->GetTRegExeInfo(v1)));

  Clock.SetNow(45001.0);  // the same build again: rewritten with the new time
  ASSERT_TRUE(Wfm->WriteRegExeInfo(v1, Wfm->GetTRegExeInfo(v1)));
  TRegExeInfo stored;
  ASSERT_TRUE(Wfm->ReadRegExeInfo(v1, stored));
  EXPECT_EQ(stored.rLastRunTime, 45001.0);

  // Major and minor are equal and the release decides, 10 against 1.
  EXPECT_TRUE(Wfm->NewerThanRegisteredVersion(v2));  // 1.0.10.0 is newer than 1.0.1.1
  Clock.SetNow(45002.0);
  ASSERT_TRUE(Wfm->WriteRegExeInfo(v2, Wfm->GetTRegExeInfo(v2)));
  EXPECT_FALSE(Wfm->NewerThanRegisteredVersion(v2));
  EXPECT_FALSE(Wfm->NewerThanRegisteredVersion(v1));

  Clock.SetNow(45003.0);  // an older build later: rewritten, its time is later
  // The version is lower, but the run at 45003 is later than the stored 45002, and that is enough
  // for the record to be replaced.
  EXPECT_TRUE(Wfm->WriteRegExeInfo(v1, Wfm->GetTRegExeInfo(v1)));
  ASSERT_TRUE(Wfm->ReadRegExeInfo(v1, stored));
  EXPECT_EQ(stored.rVersion, "1.0.1.1");
  // Release 1 in place of 10 shows that the number parts are replaced together with the text.
  EXPECT_EQ(stored.rVerRelease, 1);
}

TEST_F(ExeRecordTest, NewerRecordFromTheFutureIsKept) {
  const std::string v2 = MakeProgram(MakeTempDir("b"), "Viewer", "2.0.0.0");
  const std::string v1 = MakeProgram(Dir, "Viewer", "1.9.9.9");
  Clock.SetNow(50000.0);
  ASSERT_TRUE(Wfm->WriteRegExeInfo(v2, Wfm->GetTRegExeInfo(v2)));
  Clock.SetNow(45000.0);
  TRegExeInfo older = Wfm->GetTRegExeInfo(v1);
  // Were the 99 taken from the caller, this build would count as newer than 2 and overwrite the
  // record.
  older.rVerMajor = 99;  // the parts written are always the file's own
  EXPECT_FALSE(Wfm->WriteRegExeInfo(v1, older));
  TRegExeInfo stored;
  ASSERT_TRUE(Wfm->ReadRegExeInfo(v1, stored));
  EXPECT_EQ(stored.rVersion, "2.0.0.0");
  EXPECT_EQ(stored.rVerMajor, 2);
  // A program file that does not exist gives false and no exception.
  EXPECT_FALSE(Wfm->WriteRegExeInfo(Dir + "/Missing", older));
}

TEST_F(ExeRecordTest, DamagedRecordNeverThrows) {
  const std::string exe = MakeProgram(Dir, "Viewer", "1.0.1.1");
  Wfm->CreateRegPathKey(HKEY_CURRENT_USER, RecordKey());
  ASSERT_TRUE(Wfm->WriteStringValue(HKEY_CURRENT_USER, RecordKey(), "rFullFileName", exe));
  ASSERT_TRUE(Wfm->WriteIntegerValue(HKEY_CURRENT_USER, RecordKey(), "rVersion", 5));   // wrong type
  ASSERT_TRUE(Wfm->WriteIntegerValue(HKEY_CURRENT_USER, RecordKey(), "rVerMajor", 3));  // other parts missing
  ASSERT_TRUE(Wfm->WriteStringValue(HKEY_CURRENT_USER, RecordKey(), "rLastRunTime", "yesterday"));
  TRegExeInfo stored;
  // The read still succeeds: a field that is missing or has the wrong type falls back to empty
  // text or zero, and the readable ones, such as major 3, are kept.
  ASSERT_TRUE(Wfm->ReadRegExeInfo(exe, stored));
  EXPECT_EQ(stored.rVersion, "");
  EXPECT_EQ(stored.rVerMajor, 3);
  EXPECT_EQ(stored.rVerMinor, 0);
  EXPECT_EQ(stored.rLastRunTime, 0.0);
  EXPECT_FALSE(Wfm->NewerThanRegisteredVersion(exe));  // the stored version is not a version

  ASSERT_TRUE(Wfm->WriteStringValue(HKEY_CURRENT_USER, RecordKey(), "rVersion", "1.x"));
  // Version_A_GreaterThan_B raises EConvertError for text that is no version; here a stored 1.x
  // has to end in a plain false.
  EXPECT_FALSE(Wfm->NewerThanRegisteredVersion(exe));
  // A program without a version has nothing to compare.
  const std::string bare = MakeProgram(MakeTempDir("c"), "Viewer", "");
  // The stored version is valid again, so the false below is due to the program's lack of one.
  ASSERT_TRUE(Wfm->WriteStringValue(HKEY_CURRENT_USER, RecordKey(), "rVersion", "1.0.0.0"));
  EXPECT_FALSE(Wfm->NewerThanRegisteredVersion(bare));
}

// Name becomes part of the test's name, so googletest needs it to be unique and made of letters
// and digits. Greater is false both for equal versions and for a lower A.
struct VersionCase {
  const char* Name;
  const char* A;
  const char* B;
  bool Greater;
};

class VersionCompareTest : public testing::TestWithParam<VersionCase> {};

TEST_P(VersionCompareTest, ComparesPartsAsNumbers) {
  EXPECT_EQ(WinFileManager->Version_A_GreaterThan_B(GetParam().A, GetParam().B), GetParam().Greater);
}

// The cases are chosen to fail under a text comparison or a wrong order of parts. In BuildDecides,
// 2 is below 10 as a number but above it as text; in TenAfterOne, minor 0 against 1 settles it
// before release 10 is looked at. In LargeParts the first value is the largest a signed 32-bit
// integer holds.
INSTANTIATE_TEST_SUITE_P(Versions, VersionCompareTest,
                         testing::Values(VersionCase{"Equal", "1.0.1.1", "1.0.1.1", false},
                                         VersionCase{"TenAfterOne", "1.0.10.0", "1.1.0.0", false},
                                         VersionCase{"MinorBeatsRelease", "1.1.0.0", "1.0.10.0", true},
                                         VersionCase{"WholeNumberAgainstDotted", "2", "1.9.9.9", true},
                                         VersionCase{"MissingPartsAreZero", "1.0.1.1", "1.0.1", true},
                                         VersionCase{"TrailingZeroEqual", "1.0.1.0", "1.0.1", false},
                                         VersionCase{"BuildDecides", "1.0.1.2", "1.0.1.10", false},
                                         VersionCase{"LargeParts", "2147483647", "2147483646.9", true}),
                         [](const testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.Name); });

TEST(VersionCompare, TextThatIsNoVersionRaisesConvertError) {
  // Covers empty parts at the start, middle and end, letters, trailing text, a sign, and
  // 2147483648, one more than a signed 32-bit integer holds.
  for (const char* bad : {"", "1..2", "1.2.", ".1", "a.b", "1.0 beta", "2147483648", "-1"}) {
    // Each text is tried on both sides against a valid 1, so the exception can come from the bad
    // text alone, and neither argument escapes the check.
    EXPECT_THROW(WinFileManager->Version_A_GreaterThan_B(bad, "1"), EConvertError) << bad;
    EXPECT_THROW(WinFileManager->Version_A_GreaterThan_B("1", bad), EConvertError) << bad;
  }
}

}  // namespace
