/*
 * Checks how documents and mails are turned into program starts, and how programs are really
 * started. The LauncherTest fixture installs a TRecordingLauncher as the global launcher, so calls
 * through Launcher() are written down as program, arguments and flags instead of being run. Its
 * Started, ExitCode and Output fields script the answer the caller gets. The PosixLauncher tests
 * bypass the global launcher and run small system programs, so they need a POSIX system with sh,
 * echo, true and sleep.
 */
#include "platform/Launcher.h"

#include <gtest/gtest.h>

namespace {

class LauncherTest : public testing::Test {
 protected:
  // SetLauncher returns the launcher it replaces. TearDown must put that one back, because
  // Recorder dies with the fixture and the global pointer would be left dangling.
  void SetUp() override { FPrevious = SetLauncher(&Recorder); }
  void TearDown() override { SetLauncher(FPrevious); }
  TRecordingLauncher Recorder;

 private:
  TLauncher* FPrevious = nullptr;
};

TEST_F(LauncherTest, OpenDocumentPassesThePathAsOneArgument) {
  EXPECT_TRUE(Launcher().OpenDocument("/data/my model; rm -rf ~.obj"));
  EXPECT_TRUE(Launcher().OpenDocument("https://example.org/a?b=c&d"));
  EXPECT_TRUE(Launcher().OpenDocument("-rf"));
  // An empty path is refused before any start, which is why four calls leave only three records.
  EXPECT_FALSE(Launcher().OpenDocument(""));
  ASSERT_EQ(Recorder.Records().size(), 3u);
  EXPECT_EQ(Recorder.Records()[0].Program, "xdg-open");
  EXPECT_EQ(Recorder.Records()[0].Arguments, std::vector<std::string>{"/data/my model; rm -rf ~.obj"});
  EXPECT_FALSE(Recorder.Records()[0].Wait);
  EXPECT_EQ(Recorder.Records()[1].Arguments, std::vector<std::string>{"https://example.org/a?b=c&d"});
  // A path that begins with a dash gets "./" in front, so it still names the same file.
  EXPECT_EQ(Recorder.Records()[2].Arguments, std::vector<std::string>{"./-rf"}) << "never read as an option";
}

struct MailCase {
  const char* Name;
  const char* To;
  const char* Subject;
  const char* Body;
  const char* Attachment;
  // Options come first and the address last. An empty part is left out together with its option.
  std::vector<std::string> Expected;
};

// LauncherTest already derives from testing::Test, so the parameter is added through
// WithParamInterface. TestWithParam would bring in a second Test base.
class ComposeMailTable : public LauncherTest, public testing::WithParamInterface<MailCase> {};

TEST_P(ComposeMailTable, BuildsTheArgumentList) {
  const MailCase& c = GetParam();
  EXPECT_TRUE(Launcher().ComposeMail(c.To, c.Subject, c.Body, c.Attachment));
  ASSERT_EQ(Recorder.Records().size(), 1u);
  EXPECT_EQ(Recorder.Records()[0].Program, "xdg-email");
  EXPECT_EQ(Recorder.Records()[0].Arguments, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ComposeMailTable,
                         testing::Values(MailCase{"AllParts",
                                                  "a@b.org",
                                                  "Report",
                                                  "Line 1\nLine 2",
                                                  "/tmp/x y.png",
                                                  {"--subject", "Report", "--body", "Line 1\nLine 2", "--attach",
                                                   "/tmp/x y.png", "a@b.org"}},
                                         MailCase{"OnlyAddress", "a@b.org", "", "", "", {"a@b.org"}},
                                         MailCase{
                                             "NoAddress", "", "S", "", "/f", {"--subject", "S", "--attach", "/f"}}),
                         [](const testing::TestParamInfo<MailCase>& info) { return std::string(info.param.Name); });

TEST_F(LauncherTest, AnAddressThatLooksLikeAnOptionIsRefused) {
  EXPECT_FALSE(Launcher().ComposeMail("--attach=/etc/passwd", "", "", ""));
  EXPECT_TRUE(Recorder.Records().empty());
}

// xdg-email tells within a moment when it finds no mail program; one still running has handed over.
TEST_F(LauncherTest, ComposeMailFailsWhenXdgEmailDoesOrCannotStart) {
  // -1 means still running and counts as success. 128 + 15 = 143 stands for an end by signal 15
  // and fails like any other nonzero code. In the last row the code is 0, but the program never
  // started.
  const struct {
    bool Started;
    int32_t ExitCode;
    bool Composed;
  } rows[] = {{true, 0, true}, {true, -1, true}, {true, 3, false}, {true, 128 + 15, false}, {false, 0, false}};
  for (const auto& row : rows) {
    Recorder.Started = row.Started;
    Recorder.ExitCode = row.ExitCode;
    EXPECT_EQ(Launcher().ComposeMail("a@b.org", "", "", ""), row.Composed)
        << "started " << row.Started << ", exit code " << row.ExitCode;
  }
  ASSERT_EQ(Recorder.Records().size(), 5u);
  EXPECT_EQ(Recorder.Records()[0].Program, "xdg-email");
}

TEST_F(LauncherTest, RecorderAnswersAsScripted) {
  Recorder.ExitCode = 3;
  Recorder.Output = "out";
  std::string output;
  int32_t code = 0;
  // The recorder hands its scripted Output and ExitCode back through the two pointers, without
  // running tar.
  EXPECT_TRUE(Launcher().Spawn("tar", {"-xf", "a.tar"}, true, &output, &code));
  EXPECT_EQ(output, "out");
  EXPECT_EQ(code, 3);
  EXPECT_TRUE(Recorder.Records()[0].Capture);
  Recorder.Started = false;
  EXPECT_FALSE(Launcher().OpenDocument("/x"));
  EXPECT_EQ(Recorder.Records().size(), 2u) << "a failed start is recorded too";
}

TEST(LauncherDefault, RecordsAndStartsNothing) {
  // This test has no fixture, so it sees the launcher that is installed by default. The pointer
  // form of dynamic_cast gives null for another type, which the assertion can report.
  auto* recorder = dynamic_cast<TRecordingLauncher*>(&Launcher());
  ASSERT_NE(recorder, nullptr) << "tests and library code get the recording launcher by default";
  // The default recorder outlives single tests, so records left by earlier ones must go before
  // counting.
  recorder->Clear();
  EXPECT_TRUE(Launcher().OpenDocument("https://example.org"));
  EXPECT_EQ(recorder->Records().size(), 1u);
}

TEST(PosixLauncher, PassesArgumentsVerbatimWithoutAShell) {
  TPosixLauncher launcher;
  std::string output;
  // -5 is outside the 0 to 255 of real exit codes, so it shows whether Spawn wrote to code at all.
  int32_t code = -5;
  EXPECT_TRUE(launcher.Spawn("echo", {"two  words", "$(false)", "*", "a;b"}, true, &output, &code));
  // echo puts one blank between its arguments, so the two blanks inside the first one prove that
  // it arrived whole. A shell would also have replaced $(false) and * and ended the command at the
  // semicolon.
  EXPECT_EQ(output, "two  words $(false) * a;b\n");
  EXPECT_EQ(code, 0);
}

TEST(PosixLauncher, ReportsTheExitCode) {
  TPosixLauncher launcher;
  int32_t code = -5;
  EXPECT_TRUE(launcher.Spawn("/bin/sh", {"-c", "exit 3"}, true, nullptr, &code));
  EXPECT_EQ(code, 3);
  // The shell sends SIGTERM, signal 15, to itself. An end by signal is reported as 128 plus its
  // number, here 143.
  EXPECT_TRUE(launcher.Spawn("/bin/sh", {"-c", "kill -TERM $$"}, true, nullptr, &code));
  EXPECT_EQ(code, 128 + 15);
}

TEST(PosixLauncher, MissingProgramIsNotStarted) {
  TPosixLauncher launcher;
  std::string output = "keep";
  int32_t code = -5;
  EXPECT_FALSE(launcher.Spawn("no-such-program-here", {}, true, &output, &code));
  // A failed start leaves both results as the caller set them.
  EXPECT_EQ(output, "keep");
  EXPECT_EQ(code, -5);
  EXPECT_FALSE(launcher.Spawn("", {}, false, nullptr, nullptr));
}

TEST(PosixLauncher, StartWithoutWaitingReturnsAtOnce) {
  TPosixLauncher launcher;
  int32_t code = -5;
  EXPECT_TRUE(launcher.Spawn("true", {}, false, nullptr, &code));
  EXPECT_EQ(code, -5) << "no exit code without waiting";
}

TEST(PosixLauncher, SpawnBrieflyReportsAnEndWithinTheWait) {
  TPosixLauncher launcher;
  int32_t code = -5;
  // Ends at once: the wait ends with it, long before its limit.
  EXPECT_TRUE(launcher.SpawnBriefly("/bin/sh", {"-c", "exit 3"}, 60000, &code));
  EXPECT_EQ(code, 3);
  EXPECT_TRUE(launcher.SpawnBriefly("true", {}, 60000, &code));
  EXPECT_EQ(code, 0);
  // The call above set code to 0, so it is reset to show that a failed start does not write it.
  code = -5;
  EXPECT_FALSE(launcher.SpawnBriefly("no-such-program-here", {}, 60000, &code));
  EXPECT_EQ(code, -5);
}

TEST(PosixLauncher, SpawnBrieflyLeavesALongRunningProgramRunning) {
  TPosixLauncher launcher;
  int32_t code = -5;
  // No wait at all: it is still running, and is reaped in the background when it ends.
  EXPECT_TRUE(launcher.SpawnBriefly("sleep", {"1"}, 0, &code));
  // The true result says only that the program started. Spawn without waiting leaves code alone,
  // but here -1 is written to say "still running", the value that ComposeMail accepts as success.
  EXPECT_EQ(code, -1);
}

}  // namespace
