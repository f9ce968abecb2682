// Processes and system queries: a child program under a name of its own is listed, found and ended;
// shortcut targets; the memory-stream helpers.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/TestEnv.h"
#include "platform/Errors.h"
#include "platform/ProcessInfo.h"
#include "platform/Streams.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "utility/WinFileManage.h"

// Runs the process, shortcut and stream functions of WinFileManager against real processes and
// files made by the tests themselves. The main process test starts a uniquely named child, looks
// it up by name and by path, has the service end it, then reaps it to learn how it died. The
// shortcut tests write link files whose bytes come from one builder, first whole and then cut at
// each shorter length. The stream test sends a struct through a memory stream and back, byte for
// byte.
extern char** environ;

namespace {

// A copy of /bin/sleep under a name no other process has, started as our child. The child is
// killed by its id and reaped if a test leaves it running.
class TSleepingChild {
 public:
  TSleepingChild() {
    // With process id 4321 the name is rvsleep4321, so two test runs at the same time do not find
    // or end each other's child.
    Name = "rvsleep" + std::to_string(getpid());
    File = MakeTempDir("child") + "/" + Name;
    std::filesystem::copy_file("/bin/sleep", File);
    chmod(File.c_str(), 0755);
    // argv wants writable char pointers, hence data() and the cast. Ten minutes of sleep outlasts
    // the checks, so during them the child ends by a signal or not at all.
    char* argv[] = {Name.data(), const_cast<char*>("600"), nullptr};
    // posix_spawn returns once the program has replaced the child, so /proc shows the new program.
    Started = posix_spawn(&Pid, File.c_str(), nullptr, nullptr, argv, environ) == 0;
  }
  ~TSleepingChild() {
    // Both flags matter: kill with id 0 would signal the test's own process group, and the id of a
    // reaped child may already belong to another process.
    if (Started && !Reaped) {
      kill(Pid, SIGKILL);
      Wait();
    }
  }
  // Waits for the child's end; its status.
  int Wait() {
    int status = 0;
    // A signal that interrupts the wait is no end of the child, so the call is repeated. Another
    // error leaves status at 0, which reads as a normal exit.
    while (waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
    }
    Reaped = true;
    return status;
  }

  std::string Name, File;
  pid_t Pid = 0;
  bool Started = false;
  bool Reaped = false;
};

TEST(WinFileProcess, AChildIsListedFoundAndEndedByName) {
  TSleepingChild child;
  ASSERT_TRUE(child.Started);
  ASSERT_NE(child.Name, ExtractFileName(ExecutableFileName()));  // never the test runner itself
  // ExecutableFileName can be replaced through SetExecutableFileName, so the kernel's own link to
  // the running program is compared as well.
  ASSERT_NE(child.Name, ExtractFileName(std::filesystem::read_symlink("/proc/self/exe").string()));

  TStringList list;
  WinFileManager->GetProcessList(&list);
  EXPECT_GE(list.IndexOf(child.File), 0);
  // With false as second argument the bare name is compared without regard to case; with true the
  // full path is needed.
  EXPECT_TRUE(WinFileManager->ExeFileIsRunning(UpperCase(child.Name), false));
  EXPECT_TRUE(WinFileManager->ExeFileIsRunning(child.File, true));
  EXPECT_FALSE(WinFileManager->ExeFileIsRunning(child.Name, true));  // a bare name is no full path
  EXPECT_TRUE(WinFileManager->ExeFileIsRunning(child.File));         // its program file is in use

  // The folder is made up: the file name part alone picks the process to end.
  WinFileManager->CloseApplicationByFileName("/some/other/folder/" + child.Name);
  // Reaping has to come before the checks below, because a killed child stays in /proc as a zombie
  // until its parent waits for it. Had nothing been ended, this would block until the sleep runs
  // out and the signal check would then fail.
  const int status = child.Wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_FALSE(WinFileManager->ExeFileIsRunning(child.Name, false));
  EXPECT_FALSE(WinFileManager->ExeFileIsRunning(child.File));
  WinFileManager->GetProcessList(nullptr);
  WinFileManager->GetProcessList();
}

TEST(WinFileProcess, InUseTestLeavesFilesAsTheyWere) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  struct stat before, after;
  ASSERT_EQ(stat(self.c_str(), &before), 0);
  EXPECT_TRUE(WinFileManager->ExeFileIsRunning(self));
  ASSERT_EQ(stat(self.c_str(), &after), 0);
  // Seconds and nanoseconds are both compared, since a write within the same second changes just
  // the nanoseconds.
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mode, before.st_mode);

  const std::string closed = MakeTempDir("inuse") + "/closed.txt";
  // The unnamed stream is destroyed at the end of the statement, so the file is written and closed
  // before it is probed.
  std::ofstream(closed) << "data";
  EXPECT_FALSE(WinFileManager->ExeFileIsRunning(closed));
  std::string text;
  ASSERT_TRUE(ReadWholeFile(closed, text));
  EXPECT_EQ(text, "data");
  EXPECT_FALSE(WinFileManager->ExeFileIsRunning(closed + ".missing"));
}

TEST(WinFileProcess, SystemFacts) {
  EXPECT_GT(WinFileManager->GetApplicationMemorySize(), 0u);
  EXPECT_GT(WinFileManager->GetValidMemoryByte(), 0u);
  EXPECT_EQ(WinFileManager->OsProduct(), osUnknown);
  TStringList classes;
  // The old entry must be gone from the result: the list is replaced, not added to.
  classes.Add("stale");
  WinFileManager->EnumerateRegisteredClasses(&classes);
  EXPECT_EQ(classes.CommaText(), "TWinFileManager,TWinRegistryManager");
  EXPECT_TRUE(WinFileManager->IsEmpty(nullptr));
  EXPECT_FALSE(WinFileManager->IsEmpty(&classes));
}

TEST(WinFileProcess, StreamRoundTripOfARecord) {
  // Mixed sizes give the struct padding on common platforms. The memcmp below covers the padding
  // too, which works because whole blocks of bytes are copied, not single fields.
  struct TRecord {
    int32_t A;
    double B;
    uint8_t Bits[5];
  };
  const TRecord in{-7, 2.5, {1, 2, 3, 4, 255}};
  const std::unique_ptr<TMemoryStream> stream = WinFileManager->TransformSetToStream(&in, sizeof in);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Position(), 0);
  EXPECT_EQ(stream->Size(), static_cast<int64_t>(sizeof in));
  // Moved off the start on purpose: the read must begin at byte 0 wherever the position stands, or
  // the record would come back shifted by three bytes.
  stream->SetPosition(3);
  TRecord out;
  std::memset(&out, 0, sizeof out);
  WinFileManager->TransformStreamToSet(&out, stream.get(), sizeof out);
  EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);

  // A short stream raises and leaves the target as it was.
  TRecord untouched;
  // A fill pattern makes even a partial copy visible: the stream holds 4 bytes, fewer than the
  // record, and not one of them may reach the target.
  std::memset(&untouched, 0x5A, sizeof untouched);
  const std::unique_ptr<TMemoryStream> shorter = WinFileManager->TransformSetToStream(&in, 4);
  EXPECT_THROW(WinFileManager->TransformStreamToSet(&untouched, shorter.get(), sizeof untouched), EStreamError);
  for (std::size_t i = 0; i < sizeof untouched; ++i) ASSERT_EQ(reinterpret_cast<uint8_t*>(&untouched)[i], 0x5A);
}

// ---------------------------------------------------------------- shortcut files

void Put32(std::string& s, std::size_t at, uint32_t v) {
  // Lowest byte first, over bytes that must already exist: 0x4C becomes 4C 00 00 00.
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A minimal Shell Link: header, an ID list of 2 bytes, and a LinkInfo with a local base path and a
// common path suffix (Unicode forms when aUnicode).
std::string MakeShellLink(bool aUnicode) {
  static const uint8_t kClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  std::string s(0x4C, '\0');
  Put32(s, 0, 0x4C);
  std::memcpy(s.data() + 4, kClsid, 16);
  // Bit 0x1 announces the ID list and bit 0x2 the LinkInfo, the two blocks that follow the header.
  Put32(s, 20, 0x1 | 0x2);
  s += std::string("\x02\x00\xAA\xBB", 4);  // ID list size 2 and its bytes
  const std::size_t info = s.size();
  // The longer header has room for two more offsets, at 28 and 32, which point to the Unicode
  // texts.
  const uint32_t header = aUnicode ? 0x24 : 0x1C;
  // Built apart from s because the offsets stored in it count from its own start. In the ANSI form
  // the header takes 28 bytes and the volume id 16, so the base path starts at 44 and, with 9
  // bytes for it, the suffix at 53.
  std::string li(header, '\0');
  Put32(li, 4, header);
  Put32(li, 8, 1);                // VolumeIDAndLocalBasePath
  li += std::string(16, '\x10');  // a volume id stand-in
  Put32(li, 12, header);
  const auto addAnsi = [&](const std::string& t) {
    const uint32_t at = static_cast<uint32_t>(li.size());
    li += t + '\0';
    return at;
  };
  const auto addWide = [&](const std::u16string& t) {
    const uint32_t at = static_cast<uint32_t>(li.size());
    for (char16_t c : t + u'\0') li += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    return at;
  };
  Put32(li, 16, addAnsi("C:\\Data\\"));
  // The literal is split because the hex escape would otherwise take in the letters d and e.
  Put32(li, 24,
        addAnsi("M\xFC"
                "de.txt"));
  if (aUnicode) {
    Put32(li, 28, addWide(u"C:\\Daten\\"));
    Put32(li, 32, addWide(u"\u00c4pfel.txt"));
  }
  // Written last, when the texts are in place: 62 bytes for the ANSI form.
  Put32(li, 0, static_cast<uint32_t>(li.size()));
  s.insert(info, li);
  return s;
}

TEST(WinFileShortcut, TargetsOfLinksAndShellLinks) {
  const std::string dir = MakeTempDir("lnk");
  std::ofstream(dir + "/site.url") << "[InternetShortcut]\n";
  EXPECT_EQ(WinFileManager->GetOriginalNameOfShortCut(dir + "/site.url"), "Not a valid shortcut file!");
  ASSERT_EQ(symlink("/usr/share/target", (dir + "/link.LNK").c_str()), 0);
  EXPECT_EQ(WinFileManager->GetOriginalNameOfShortCut(dir + "/link.LNK"), "/usr/share/target");

  std::ofstream(dir + "/ansi.lnk", std::ios::binary) << MakeShellLink(false);
  // The ANSI byte FC comes back as the UTF-8 pair C3 BC.
  EXPECT_EQ(WinFileManager->GetOriginalNameOfShortCut(dir + "/ansi.lnk"),
            "C:\\Data\\M\xC3\xBC"
            "de.txt");
  std::ofstream(dir + "/wide.lnk", std::ios::binary) << MakeShellLink(true);
  // The two path forms differ, Data against Daten, so this shows that the Unicode one wins when
  // both are present.
  EXPECT_EQ(WinFileManager->GetOriginalNameOfShortCut(dir + "/wide.lnk"), "C:\\Daten\\\xC3\x84pfel.txt");
  EXPECT_EQ(WinFileManager->GetOriginalNameOfShortCut(dir + "/missing.lnk"), "");
}

TEST(WinFileShortcut, EveryTruncatedShellLinkFailsCleanly) {
  const std::string dir = MakeTempDir("lnk");
  for (bool unicode : {false, true}) {
    const std::string link = MakeShellLink(unicode);
    // Runs from the empty file to one byte short of the whole link; the length is printed on
    // failure.
    for (std::size_t n = 0; n < link.size(); ++n) {
      std::ofstream(dir + "/cut.lnk", std::ios::binary | std::ios::trunc) << link.substr(0, n);
      EXPECT_EQ(WinFileManager->GetOriginalNameOfShortCut(dir + "/cut.lnk"), "") << n;
    }
  }
}

}  // namespace
