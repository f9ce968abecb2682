// Shell, process, mail and timing helpers. Nothing is started: the launcher is a recording fake and
// the clock a fake that never sleeps.
#include "utility/MscUtility.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "math2d/M2dGVariable.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/ProcessInfo.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "utility/WinFileManage.h"

namespace {

using TArgs = std::vector<std::string>;

// Replaces the global launcher, clock and UI services with fakes held as members. Each setter
// returns the object it replaces, and TearDown puts that one back while the fakes still exist, so
// no global is left pointing at a destroyed fake.
class MscUtility : public testing::Test {
 protected:
  void SetUp() override {
    FPreviousLauncher = SetLauncher(&FLauncher);
    FPreviousClock = SetClock(&FClock);
    FPreviousUi = SetUiServices(&FUi);
  }
  void TearDown() override {
    SetUiServices(FPreviousUi);
    SetClock(FPreviousClock);
    SetLauncher(FPreviousLauncher);
  }

  // Returns the one launch record a test expects. EXPECT_EQ does not stop the test, so with an
  // empty list the static blank record stands in: the caller's comparisons can then fail normally,
  // where front() of an empty list would be undefined behaviour.
  const TLaunchRecord& OnlyRecord() {
    EXPECT_EQ(FLauncher.Records().size(), 1u);
    static const TLaunchRecord none;
    return FLauncher.Records().empty() ? none : FLauncher.Records().front();
  }

  TRecordingLauncher FLauncher;
  TFakeClock FClock;
  TScriptedUiServices FUi;

 private:
  TLauncher* FPreviousLauncher = nullptr;
  TClock* FPreviousClock = nullptr;
  TUiServices* FPreviousUi = nullptr;
};

// ---- Command lines ----------------------------------------------------------------------------

struct TSplitCase {
  const char* Name;
  std::string CommandLine;
  TArgs Expected;
};
// GoogleTest finds PrintTo by argument-dependent lookup and shows the case name in its messages,
// in place of a dump of the struct's bytes.
void PrintTo(const TSplitCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class CommandLineSplit : public testing::TestWithParam<TSplitCase> {};

TEST_P(CommandLineSplit, FollowsTheWindowsRules) {
  EXPECT_EQ(SplitCommandLine(GetParam().CommandLine), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CommandLineSplit,
    testing::Values(
        TSplitCase{"Empty", "", {}}, TSplitCase{"OnlyBlanks", " \t ", {}},
        TSplitCase{"BlanksSeparate", "  x  -y\tz ", {"x", "-y", "z"}},
        TSplitCase{"QuotesGroup", "e \"C:\\My Files\\a b.zip\" -o", {"e", "C:\\My Files\\a b.zip", "-o"}},
        TSplitCase{"QuotesInsideAWord", "a\"b c\"d", {"ab cd"}},
        TSplitCase{"EmptyQuotedArgument", "a \"\" b", {"a", "", "b"}},
        TSplitCase{"BackslashesWithoutQuoteAreLiteral", "a\\\\b\\", {"a\\\\b\\"}},
        TSplitCase{"EvenBackslashesThenQuote", "\"a\\\\\" b", {"a\\", "b"}},
        TSplitCase{"OddBackslashesThenQuote", "a\\\"b", {"a\"b"}},
        TSplitCase{"DoubledQuoteInsideGroup", "\"a \"\"q\"\" b\"", {"a \"q\" b"}},
        TSplitCase{"ShellCharactersStayText", "-c 'exit 7' ; rm $HOME", {"-c", "'exit", "7'", ";", "rm", "$HOME"}}),
    [](const testing::TestParamInfo<TSplitCase>& i) { return i.param.Name; });

// ---- Starting programs and documents ----------------------------------------------------------

TEST_F(MscUtility, RunProgramAndWaitPassesTheArgumentsAndTheExitCode) {
  FLauncher.ExitCode = 7;
  uint32_t exitCode = 0;
  EXPECT_TRUE(RunProgramAndWait("/bin/sh", "-c \"exit 7\"", 0, exitCode));
  EXPECT_EQ(exitCode, 7u);
  const TLaunchRecord& r = OnlyRecord();
  EXPECT_EQ(r.Program, "/bin/sh");
  // The double quotes only group: they are gone from the list, and the two words between them
  // arrive as one argument.
  EXPECT_EQ(r.Arguments, (TArgs{"-c", "exit 7"}));
  EXPECT_TRUE(r.Wait);
}

TEST_F(MscUtility, RunProgramAndWaitReportsAFailedStart) {
  FLauncher.Started = false;
  uint32_t exitCode = 0;
  EXPECT_FALSE(RunProgramAndWait("/no/such/program", "", 0, exitCode));
  // After a failed start the out parameter carries an error number, not an exit code. A program
  // may also exit with 2, so only the return value tells the two apart.
  EXPECT_EQ(exitCode, 2u);
}

TEST_F(MscUtility, RunProgramAndWaitRejectsAShowStateBeyond16Bits) {
  uint32_t exitCode = 0;
  // 65536 is the first value that needs more than 16 bits. The empty record list below shows that
  // the check comes before the launch.
  EXPECT_THROW(RunProgramAndWait("/bin/true", "", 65536, exitCode), ERangeError);
  EXPECT_TRUE(FLauncher.Records().empty());
}

TEST_F(MscUtility, CaptureConsoleOutputHandsOverChunksOf2400Bytes) {
  FLauncher.Output.resize(10000);
  // A running alphabet makes lost, repeated or swapped chunks visible in the joined text. Since
  // 2400 is 92 * 26 + 8, each chunk starts eight letters further on than the one before: a, i, q,
  // y, g.
  for (std::size_t i = 0; i < FLauncher.Output.size(); ++i) FLauncher.Output[i] = static_cast<char>('a' + i % 26);
  std::vector<std::string> chunks;
  CaptureConsoleOutput("tar", "-tzvf /tmp/a b.tgz", [&](const std::string& s) { chunks.push_back(s); });
  const TLaunchRecord& r = OnlyRecord();
  EXPECT_EQ(r.Program, "tar");
  // The blank in the file name is not quoted, so it separates arguments like the others.
  EXPECT_EQ(r.Arguments, (TArgs{"-tzvf", "/tmp/a", "b.tgz"}));
  EXPECT_TRUE(r.Capture);
  std::vector<std::size_t> sizes;
  for (const std::string& c : chunks) sizes.push_back(c.size());
  // Four full chunks make 9600 bytes, and the remaining 400 come as a shorter last chunk, not
  // padded.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{2400, 2400, 2400, 2400, 400}));
  EXPECT_EQ(std::accumulate(chunks.begin(), chunks.end(), std::string()), FLauncher.Output);
}

TEST_F(MscUtility, CaptureConsoleOutputCallsNothingWhenTheProgramDidNotStart) {
  FLauncher.Started = false;
  int calls = 0;
  CaptureConsoleOutput("missing", "", [&](const std::string&) { ++calls; });
  EXPECT_EQ(calls, 0);
}

// The real launcher, with programs of the system that start nothing a person would see.
TEST_F(MscUtility, RealProgramReportsItsExitCodeOrTheStartError) {
  TPosixLauncher real;
  // The local launcher is destroyed when the test body ends. TearDown then installs the previous
  // launcher without using this one.
  SetLauncher(&real);
  uint32_t exitCode = 0;
  EXPECT_TRUE(RunProgramAndWait("/bin/sh", "-c \"exit 7\"", 1, exitCode));
  EXPECT_EQ(exitCode, 7u);
  EXPECT_FALSE(RunProgramAndWait("/no/such/program", "", 1, exitCode));
  EXPECT_EQ(exitCode, 2u);  // ENOENT
  const std::string notAProgram = MakeTempDir("run") + "/data.txt";
  AtomicWriteFile(notAProgram, "x", 1);
  // Sets the mode explicitly, so the missing execute permission does not depend on how the file
  // was created. The file exists but cannot be run, which must give a different error from the
  // missing program above.
  ASSERT_EQ(chmod(notAProgram.c_str(), 0644), 0);
  EXPECT_FALSE(RunProgramAndWait(notAProgram, "", 1, exitCode));
  EXPECT_EQ(exitCode, 13u);  // EACCES
}

TEST_F(MscUtility, RealCaptureTakesOutputAndErrorsInChunks) {
  TPosixLauncher real;
  SetLauncher(&real);
  std::vector<std::string> chunks;
  // printf pads x to 10000 columns, and tr turns the 9999 blanks into a. The shell waits for that
  // pipeline before it runs echo, so the E from the error stream comes last in the merged output.
  // Exit code 3 must not keep the output from being delivered.
  CaptureConsoleOutput("/bin/sh", "-c \"printf %10000s x | tr ' ' a; echo E >&2; exit 3\"",
                       [&](const std::string& s) { chunks.push_back(s); });
  // Only the upper limit is checked, because a real pipe may deliver its data in smaller pieces
  // than the fake does.
  for (const std::string& c : chunks) EXPECT_LE(c.size(), 2400u);
  EXPECT_EQ(std::accumulate(chunks.begin(), chunks.end(), std::string()), std::string(9999, 'a') + "xE\n");
}

TEST_F(MscUtility, RealCaptureEndsWithTheProgramNotWithWhatItLeftRunning) {
  TPosixLauncher real;
  SetLauncher(&real);
  std::string output;
  // The background child keeps the pipe open for ten minutes: the capture must not wait for it.
  CaptureConsoleOutput("/bin/sh", "-c \"sleep 600 & echo $!\"", [&](const std::string& s) { output += s; });
  const pid_t left = static_cast<pid_t>(std::atoi(output.c_str()));
  // The shell printed the child's process id through $!. atoi gives 0 for text without a number,
  // and kill with 0 would signal the test's own process group, so the test must stop here in that
  // case. The kill itself is needed because the child would otherwise outlive the test.
  ASSERT_GT(left, 0) << output;
  kill(left, SIGKILL);
}

struct TExecuteCase {
  const char* Name;
  std::string Operation, FileName, Parameters, Directory;
  // Follows the convention of ShellExecute on Windows, where values above 32 mean success: 42
  // stands for a start, while 31 and 2 are errors.
  int32_t Result;
  std::string Program;  // empty: nothing is started
  TArgs Arguments;
};
void PrintTo(const TExecuteCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

// MscUtility already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class ExecuteFileCases : public MscUtility, public testing::WithParamInterface<TExecuteCase> {};

TEST_P(ExecuteFileCases, StartsTheRightProgramWithAnArgumentList) {
  const TExecuteCase& c = GetParam();
  EXPECT_EQ(ExecuteFile(nullptr, c.Operation, c.FileName, c.Parameters, c.Directory, 0), c.Result);
  if (c.Program.empty()) {
    EXPECT_TRUE(FLauncher.Records().empty());
    return;
  }
  const TLaunchRecord& r = OnlyRecord();
  EXPECT_EQ(r.Program, c.Program);
  EXPECT_EQ(r.Arguments, c.Arguments);
  // Unlike RunProgramAndWait, ExecuteFile returns without waiting for the program to end.
  EXPECT_FALSE(r.Wait);
}

// Documents, folders and addresses go to xdg-open, while a name with parameters or one that is
// itself a program is started directly. A relative name is joined to the folder, so notes.txt in
// /data becomes /data/notes.txt, but an address is passed on unchanged. The name -rf gets ./ in
// front, since xdg-open would otherwise read it as an option.
INSTANTIATE_TEST_SUITE_P(
    Verbs, ExecuteFileCases,
    testing::Values(
        TExecuteCase{"DefaultVerbOpensTheDocument", "", "/data/a b.pdf", "", "", 42, "xdg-open", {"/data/a b.pdf"}},
        TExecuteCase{"OpenVerbInAnyCase",
                     "OPEN",
                     "https://127.0.0.1/x?a=1&b=2",
                     "",
                     "",
                     42,
                     "xdg-open",
                     {"https://127.0.0.1/x?a=1&b=2"}},
        TExecuteCase{"ExploreOpensTheFolder", "explore", "/data", "", "", 42, "xdg-open", {"/data"}},
        TExecuteCase{
            "RelativeNameIsTakenInTheFolder", "open", "notes.txt", "", "/data", 42, "xdg-open", {"/data/notes.txt"}},
        TExecuteCase{"AddressIsNotJoinedToTheFolder",
                     "open",
                     "https://127.0.0.1/",
                     "",
                     "/data",
                     42,
                     "xdg-open",
                     {"https://127.0.0.1/"}},
        TExecuteCase{"OptionLikeNameCannotBecomeAnOption", "", "-rf", "", "", 42, "xdg-open", {"./-rf"}},
        TExecuteCase{"ParametersRunTheQuotedProgram",
                     "",
                     "\"/opt/my zip/unzip\"",
                     "x \"a b.zip\" -d /t",
                     "",
                     42,
                     "/opt/my zip/unzip",
                     {"x", "a b.zip", "-d", "/t"}},
        TExecuteCase{"ProgramFileIsRun", "open", "/bin/sh", "", "", 42, "/bin/sh", {}},
        TExecuteCase{"UnknownVerbStartsNothing", "print", "/data/a.pdf", "", "", 31, "", {}},
        TExecuteCase{"EmptyNameStartsNothing", "open", "", "", "", 2, "", {}}),
    [](const testing::TestParamInfo<TExecuteCase>& i) { return i.param.Name; });

TEST_F(MscUtility, ExecuteFileReportsAFailedStart) {
  FLauncher.Started = false;
  EXPECT_EQ(ExecuteFile(nullptr, "open", "/data/a.pdf", "", "", 1), SE_ERR_FNF);
}

TEST_F(MscUtility, ShellOpenRoutinesUseTheDefaultProgram) {
  ShellOpenFile("/data/model.obj");
  ShellOpenUrl("http://127.0.0.1:9/index.htm");
  // ASSERT, because the lines below index both records and must not run when one is missing.
  ASSERT_EQ(FLauncher.Records().size(), 2u);
  EXPECT_EQ(FLauncher.Records()[0].Program, "xdg-open");
  EXPECT_EQ(FLauncher.Records()[0].Arguments, (TArgs{"/data/model.obj"}));
  EXPECT_EQ(FLauncher.Records()[1].Arguments, (TArgs{"http://127.0.0.1:9/index.htm"}));
}

// ---- Mail -------------------------------------------------------------------------------------

TEST_F(MscUtility, ComposeMailToWithEmptyPartsKeepsTheirPlaces) {
  EXPECT_TRUE(ComposeMailTo("someone@example.com", "", ""));
  const TLaunchRecord& r = OnlyRecord();
  EXPECT_EQ(r.Program, "xdg-email");
  // The subject and body keys stay even when they have no text, and the body still ends with an
  // encoded carriage return, %0D.
  EXPECT_EQ(r.Arguments, (TArgs{"mailto:someone@example.com?subject=&body=%0D"}));
}

TEST_F(MscUtility, ComposeMailToEncodesSubjectAndBody) {
  // A bare & in the body would end that field and turn the rest into a cc field of its own, so &
  // becomes %26 and = becomes %3D. The encoding works on bytes: the last character is C3 A9 in
  // UTF-8 and gives %C3%A9, and the line feed gives %0A.
  EXPECT_TRUE(ComposeMailTo("a@b.c", "R&D? #1 100%", "x=1&cc=evil@d.e\n\xC3\xA9"));
  EXPECT_EQ(OnlyRecord().Arguments,
            (TArgs{"mailto:a@b.c?subject=R%26D%3F%20%231%20100%25&body=x%3D1%26cc%3Devil%40d.e%0A%C3%A9%0D"}));
}

TEST_F(MscUtility, ComposeMailToCannotBeSteeredByTheAddress) {
  // The first ? in a mailto address starts the field list. Encoding it as %3F, and = as %3D, keeps
  // the whole text inside the address, while @ stays as it is.
  EXPECT_TRUE(ComposeMailTo("a@b.c?bcc=x@y.z", "", ""));
  EXPECT_EQ(OnlyRecord().Arguments, (TArgs{"mailto:a@b.c%3Fbcc%3Dx@y.z?subject=&body=%0D"}));
}

TEST_F(MscUtility, SendMapiMailWithOnlyAnAttachmentAddsTheNote) {
  EXPECT_EQ(SendMapiMail("", "", "", "", "", "", "/tmp/settings.ini", true), 0u);
  EXPECT_EQ(OnlyRecord().Program, "xdg-email");
  // Options without a value are left out altogether: there is no --subject and no recipient here.
  // The note takes the place of the empty body.
  EXPECT_EQ(OnlyRecord().Arguments,
            (TArgs{"--body", "Please see the attached file.", "--attach", "/tmp/settings.ini"}));
}

TEST_F(MscUtility, SendMapiMailHandsOverRecipientSubjectAndBody) {
  EXPECT_EQ(SendMapiMail("Support", "support@example.com", "Me", "me@example.com", "Settings", "Hello", "", false), 0u);
  // The recipient is a plain argument after the options. The two display names and the sender's
  // address do not appear in the command.
  EXPECT_EQ(OnlyRecord().Arguments, (TArgs{"--subject", "Settings", "--body", "Hello", "support@example.com"}));
}

// When the start fails, the result depends on whether xdg-email can be found through PATH: 1 if no
// folder there holds it, 2 if it is there but did not start. The fake launcher fails in both
// halves, so the PATH is the only difference between them.
TEST_F(MscUtility, SendMapiMailTellsAMissingMailProgramFromAFailure) {
  FLauncher.Started = false;
  const std::string emptyDir = MakeTempDir("path");
  const std::string withMailer = MakeTempDir("path");
  const std::string mailer = withMailer + "/xdg-email";
  AtomicWriteFile(mailer, "#!/bin/sh\n", 10);
  ASSERT_EQ(chmod(mailer.c_str(), 0755), 0);
  // PATH belongs to the whole process. The old value is copied into a string because setenv may
  // invalidate the pointer from getenv, and it is put back before the results are compared.
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", emptyDir.c_str(), 1);
  const uint32_t missing = SendMapiMail("", "a@b.c", "", "", "", "", "", false);
  setenv("PATH", withMailer.c_str(), 1);
  const uint32_t failed = SendMapiMail("", "a@b.c", "", "", "", "", "", false);
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(missing, 1u);
  EXPECT_EQ(failed, 2u);
}

// ---- Colours, memory, random values -----------------------------------------------------------

TEST(MscUtilityValues, MakeColorRGBPutsRedInTheLowByte) {
  // Red counts 1, green 256 and blue 65536: 1 + 2 * 256 + 3 * 65536 = 197121.
  EXPECT_EQ(MakeColorRGB(1, 2, 3), 197121);
  EXPECT_EQ(MakeColorRGB(255, 255, 255), 0xFFFFFF);
  EXPECT_EQ(NamedColors[0], MakeColorRGB(255, 217, 217));
  EXPECT_EQ(NamedColors[20], MakeColorRGB(145, 85, 4));
  EXPECT_EQ(NamedColors[31], MakeColorRGB(111, 111, 111));
}

struct TCopyCase {
  const char* Name;
  int32_t From, To, Count;
};
void PrintTo(const TCopyCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class CopyMemoryBlockCases : public testing::TestWithParam<TCopyCase> {};

TEST_P(CopyMemoryBlockCases, MatchesMemmove) {
  const TCopyCase& c = GetParam();
  std::vector<uint8_t> expected(64), actual(64);
  // The bytes run from 1 to 64 without repeats, so a byte that lands in the wrong place cannot go
  // unnoticed.
  std::iota(expected.begin(), expected.end(), 1);
  actual = expected;
  // A negative count converted to size_t would become huge, so the reference block stays untouched
  // for counts of zero or less. The comparison below then demands that CopyMemoryBlock changes
  // nothing either.
  if (c.Count > 0) std::memmove(expected.data() + c.To, expected.data() + c.From, static_cast<std::size_t>(c.Count));
  // The source comes first and the destination second, the reverse of memmove.
  CopyMemoryBlock(actual.data() + c.From, actual.data() + c.To, c.Count);
  EXPECT_EQ(actual, expected);
}

// The overlapping cases need opposite copy directions. Moving bytes 0 to 39 up by 5 in ascending
// order would overwrite byte 5 before it was read, and moving them down by 5 in descending order
// would fail in the same way. All blocks stay within the 64 bytes.
INSTANTIATE_TEST_SUITE_P(Blocks, CopyMemoryBlockCases,
                         testing::Values(TCopyCase{"Apart", 0, 40, 20}, TCopyCase{"OverlapForward", 0, 5, 40},
                                         TCopyCase{"OverlapBackward", 5, 0, 40}, TCopyCase{"Same", 3, 3, 20},
                                         TCopyCase{"Zero", 0, 10, 0}, TCopyCase{"Negative", 0, 10, -5}),
                         [](const testing::TestParamInfo<TCopyCase>& i) { return i.param.Name; });

TEST(MscUtilityValues, RandomValueStaysInItsRange) {
  // A fixed seed makes the draws repeatable, so the check that all seven values turn up cannot
  // fail by chance from run to run. With 1000 draws each value is expected about 143 times.
  SetRandomSeed(12345);
  std::vector<int> seen(7, 0);
  for (int i = 0; i < 1000; ++i) {
    const int32_t v = RandomValue(7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 7);
    ++seen[static_cast<std::size_t>(v)];
  }
  for (int count : seen) EXPECT_GT(count, 0);
  // A range of 1 leaves 0 as the only possible value, and zero or negative ranges give 0 as well,
  // without an exception.
  for (int32_t range : {1, 0, -5, INT32_MIN}) EXPECT_EQ(RandomValue(range), 0) << range;
  const int32_t big = RandomValue(INT32_MAX);
  EXPECT_GE(big, 0);
}

TEST(MscUtilityValues, SameSeedGivesTheSameDraws) {
  SetRandomSeed(99);
  std::vector<int32_t> first;
  for (int i = 0; i < 20; ++i) first.push_back(RandomValue(1000));
  // The second call must reset the generator completely, so that the draws made in between have no
  // influence on what follows.
  SetRandomSeed(99);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(RandomValue(1000), first[static_cast<std::size_t>(i)]);
}

// ---- Ticks and waits --------------------------------------------------------------------------

struct TDecodeCase {
  const char* Name;
  int32_t MSec;
  uint16_t Hour, Min, Sec, Milli;
};
void PrintTo(const TDecodeCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class DecodeMilliSecondsCases : public testing::TestWithParam<TDecodeCase> {};

TEST_P(DecodeMilliSecondsCases, SplitsTheCount) {
  const TDecodeCase& c = GetParam();
  // Starting from 9, which no case expects, reveals an output that was never written.
  uint16_t h = 9, m = 9, s = 9, ms = 9;
  DecodeMilliSeconds(c.MSec, h, m, s, ms);
  EXPECT_EQ(h, c.Hour);
  EXPECT_EQ(m, c.Min);
  EXPECT_EQ(s, c.Sec);
  EXPECT_EQ(ms, c.Milli);
}

// Hours do not roll over into days, so a full day gives 24. The largest count, 2147483647, splits
// into 596 hours (2145600000), 31 minutes (1860000), 23 seconds (23000) and 647 milliseconds.
INSTANTIATE_TEST_SUITE_P(Counts, DecodeMilliSecondsCases,
                         testing::Values(TDecodeCase{"Zero", 0, 0, 0, 0, 0},
                                         TDecodeCase{"OneOfEach", 3723004, 1, 2, 3, 4},
                                         TDecodeCase{"JustBelowAMinute", 59999, 0, 0, 59, 999},
                                         TDecodeCase{"ADay", 86400000, 24, 0, 0, 0},
                                         TDecodeCase{"Largest", INT32_MAX, 596, 31, 23, 647}),
                         [](const testing::TestParamInfo<TDecodeCase>& i) { return i.param.Name; });

TEST(MscUtilityValues, DecodeMilliSecondsRejectsNegativeCounts) {
  uint16_t h = 0, m = 0, s = 0, ms = 0;
  EXPECT_THROW(DecodeMilliSeconds(-1, h, m, s, ms), ERangeError);
}

TEST_F(MscUtility, WaitMSecSurvivesTheTickCountWrapping) {
  // The counter starts 16 below its wrap, so the first turn of 30 ms takes it to 14. The elapsed
  // time has to come from an unsigned subtraction, which still gives 30; comparing with a
  // precomputed end tick would go wrong here. After three turns 90 ms have passed, so a fourth is
  // needed.
  FClock.SetTickCount(0xFFFFFFF0u);
  WaitMSec(100);
  // Turns of 30 ms until 100 have passed: 4 turns, each letting the UI handle its events.
  EXPECT_EQ(FClock.SleptMilliseconds(), 120u);
  EXPECT_EQ(FUi.ProcessMessagesCount(), 4);
  // The unsigned sum wraps as the counter does and comes to 104.
  EXPECT_EQ(GetSystemTickCount(), 0xFFFFFFF0u + 120u);
}

TEST_F(MscUtility, WaitMSecOfZeroReturnsAtOnce) {
  WaitMSec(0);
  EXPECT_EQ(FClock.SleptMilliseconds(), 0u);
  EXPECT_EQ(FUi.ProcessMessagesCount(), 0);
}

// ---- Module state -----------------------------------------------------------------------------

TEST_F(MscUtility, StartedModuleHasItsObjectsAndNoPagesByDefault) {
  // The fixture does not start the module, so it must already be running when a test begins. Tests
  // that restart it have to leave it running, with no pages.
  ASSERT_NE(ZqObject, nullptr);
  ASSERT_NE(AdvertisePages, nullptr);
  EXPECT_EQ(AdvertisePages->Count(), 0);
  EXPECT_EQ(AdvertisePageIndex, 0);
}

TEST_F(MscUtility, MakerAddressFromTheSettingsGivesFivePages) {
  const std::string ini = ChangeFileExt(ApplicationFullFileName, ".ini");
  ASSERT_TRUE(ForceDirectories(ExtractFileDir(ini)));
  // The address has to be in the settings before the restart, because the pages are built during
  // startup. The file is deleted right afterwards, so that later starts do not find it.
  TIniFile(ini).WriteString(MakerWebSection, MakerWebKey, "http://127.0.0.1:9/");
  // Planted so that the check after the shutdown can show that the input values are cleared.
  InputValues[3] = "left over";
  MscUtilityShutdown();
  EXPECT_EQ(ZqObject, nullptr);
  EXPECT_EQ(InputValues[3], "");
  MscUtilityStartup();
  DeleteFile(ini);
  ASSERT_NE(AdvertisePages, nullptr);
  const std::vector<std::string> expected = {
      "http://127.0.0.1:9/", "http://127.0.0.1:9/hot_news.html", "http://127.0.0.1:9/Razadav.html",
      "http://127.0.0.1:9/index_VostridWeb.htm", "http://127.0.0.1:9/index_Tools.htm"};
  std::vector<std::string> pages;
  for (int32_t i = 0; i < AdvertisePages->Count(); ++i) pages.push_back((*AdvertisePages)[i]);
  EXPECT_EQ(pages, expected);
  // Only the range 0 to 4 is pinned, so the test does not depend on which page is chosen.
  EXPECT_GE(AdvertisePageIndex, 0);
  EXPECT_LT(AdvertisePageIndex, 5);
  EXPECT_TRUE(FLauncher.Records().empty());
  // Back to the settings-less start the other tests expect.
  MscUtilityShutdown();
  MscUtilityStartup();
}

TEST_F(MscUtility, MakerAddressComesFromTheUsersSettingsWhenTheProgramsFolderIsReadOnly) {
  const std::string program = ExecutableFileName();
  // Folders cannot be created under /proc, even by root, so the writability check has to fail for
  // this name. The check must run again after each change of the executable name, and before
  // ProgramSettingsFileName is asked, so that the settings path matches the new situation.
  SetExecutableFileName("/proc/no-such-folder/" + ExtractFileName(program));
  WinFileManager->CheckApplicationRootWritable();
  const std::string ini = ProgramSettingsFileName();
  TIniFile(ini).WriteString(MakerWebSection, MakerWebKey, "http://127.0.0.1:9/");
  MscUtilityShutdown();
  MscUtilityStartup();
  DeleteFile(ini);
  // The name is restored and checked again before the assertions, since a failing ASSERT leaves
  // the test at once and would carry the false folder into later tests.
  SetExecutableFileName(program);
  WinFileManager->CheckApplicationRootWritable();
  ASSERT_NE(AdvertisePages, nullptr);
  ASSERT_EQ(AdvertisePages->Count(), 5);
  EXPECT_EQ((*AdvertisePages)[0], "http://127.0.0.1:9/");
  // The pages in memory still stem from the deleted file, so one more restart is needed to drop
  // them.
  MscUtilityShutdown();
  MscUtilityStartup();
}

}  // namespace
