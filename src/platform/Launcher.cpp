#include "platform/Launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace {

TLauncher*& InstalledLauncher() {
  static TLauncher* installed = nullptr;
  return installed;
}

TRecordingLauncher& DefaultLauncher() {
  static TRecordingLauncher launcher;
  return launcher;
}

int32_t ExitCodeOf(int aStatus) {
  if (WIFEXITED(aStatus)) return WEXITSTATUS(aStatus);
  if (WIFSIGNALED(aStatus)) return 128 + WTERMSIG(aStatus);
  return -1;
}

int WaitFor(pid_t aPid) {
  int status = 0;
  while (waitpid(aPid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// Starts aProgram with aArguments (no shell), standard input from /dev/null and, when aOutFd is not
// -1, standard output (and standard error with aErrorsToo) into aOutFd. A failed start leaves the
// system's error number in errno.
bool StartChild(const std::string& aProgram, const std::vector<std::string>& aArguments, int aOutFd, bool aErrorsToo,
                pid_t& aPid) {
  if (aProgram.empty()) {
    errno = ENOENT;
    return false;
  }
  std::vector<char*> argv;
  argv.reserve(aArguments.size() + 2);
  argv.push_back(const_cast<char*>(aProgram.c_str()));
  for (const std::string& arg : aArguments) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child never reads our standard input.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (aOutFd >= 0) posix_spawn_file_actions_adddup2(&actions, aOutFd, STDOUT_FILENO);
  if (aOutFd >= 0 && aErrorsToo) posix_spawn_file_actions_adddup2(&actions, aOutFd, STDERR_FILENO);
  const int rc = posix_spawnp(&aPid, aProgram.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) errno = rc;
  return rc == 0;
}

}  // namespace

TLauncher& Launcher() {
  TLauncher* installed = InstalledLauncher();
  return installed ? *installed : DefaultLauncher();
}

TLauncher* SetLauncher(TLauncher* aLauncher) {
  TLauncher* previous = InstalledLauncher();
  InstalledLauncher() = aLauncher;
  return previous;
}

bool TLauncher::OpenDocument(const std::string& aPathOrUrl) {
  if (aPathOrUrl.empty()) return false;
  const std::string target = aPathOrUrl[0] == '-' ? "./" + aPathOrUrl : aPathOrUrl;
  return Spawn("xdg-open", {target}, false, nullptr, nullptr);
}

bool TLauncher::ComposeMail(const std::string& aTo, const std::string& aSubject, const std::string& aBody,
                            const std::string& aAttachment) {
  if (!aTo.empty() && aTo[0] == '-') return false;
  std::vector<std::string> args;
  if (!aSubject.empty()) args.insert(args.end(), {"--subject", aSubject});
  if (!aBody.empty()) args.insert(args.end(), {"--body", aBody});
  if (!aAttachment.empty()) args.insert(args.end(), {"--attach", aAttachment});
  if (!aTo.empty()) args.push_back(aTo);
  // xdg-email tells at once when it finds no mail client, but may also run the client until it closes.
  int32_t exitCode = -1;
  return SpawnBriefly("xdg-email", args, kMailHandOverMs, &exitCode) && exitCode <= 0;
}

bool TLauncher::SpawnBriefly(const std::string& aProgram, const std::vector<std::string>& aArguments,
                             int32_t /*aMilliseconds*/, int32_t* aExitCode) {
  if (aExitCode) *aExitCode = -1;
  return Spawn(aProgram, aArguments, false, nullptr, nullptr);
}

bool TLauncher::SpawnCapture(const std::string& aProgram, const std::vector<std::string>& aArguments,
                             std::size_t aChunk, const std::function<void(const std::string&)>& aOnOutput,
                             int32_t* aExitCode) {
  std::string output;
  if (!Spawn(aProgram, aArguments, true, &output, aExitCode)) return false;
  const std::size_t chunk = aChunk > 0 ? aChunk : output.size();
  if (aOnOutput)
    for (std::size_t start = 0; start < output.size(); start += chunk) aOnOutput(output.substr(start, chunk));
  return true;
}

bool TRecordingLauncher::Spawn(const std::string& aProgram, const std::vector<std::string>& aArguments, bool aWait,
                               std::string* aOutput, int32_t* aExitCode) {
  FRecords.push_back({aProgram, aArguments, aWait || aOutput != nullptr, aOutput != nullptr});
  if (!Started) return false;
  if (aOutput) *aOutput = Output;
  if (aExitCode && (aWait || aOutput)) *aExitCode = ExitCode;
  return true;
}

bool TRecordingLauncher::SpawnBriefly(const std::string& aProgram, const std::vector<std::string>& aArguments,
                                      int32_t /*aMilliseconds*/, int32_t* aExitCode) {
  FRecords.push_back({aProgram, aArguments, false, false});
  if (!Started) return false;
  if (aExitCode) *aExitCode = ExitCode;
  return true;
}

bool TPosixLauncher::Spawn(const std::string& aProgram, const std::vector<std::string>& aArguments, bool aWait,
                           std::string* aOutput, int32_t* aExitCode) {
  int pipeFds[2] = {-1, -1};
  if (aOutput && pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  pid_t pid = 0;
  const bool started = StartChild(aProgram, aArguments, aOutput ? pipeFds[1] : -1, false, pid);
  if (aOutput) close(pipeFds[1]);
  if (!started) {
    if (aOutput) close(pipeFds[0]);
    return false;
  }
  if (aOutput) {
    std::string output;
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    *aOutput = std::move(output);
  }
  if (aWait || aOutput) {
    const int status = WaitFor(pid);
    if (aExitCode) *aExitCode = status < 0 ? -1 : ExitCodeOf(status);
  } else {
    // Nobody waits for a document viewer; reap it in the background so it leaves no zombie.
    std::thread([pid] { WaitFor(pid); }).detach();
  }
  return true;
}

bool TPosixLauncher::SpawnBriefly(const std::string& aProgram, const std::vector<std::string>& aArguments,
                                  int32_t aMilliseconds, int32_t* aExitCode) {
  pid_t pid = 0;
  if (!StartChild(aProgram, aArguments, -1, false, pid)) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(aMilliseconds, 0));
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) {
      if (aExitCode) *aExitCode = done == pid ? ExitCodeOf(status) : -1;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    poll(nullptr, 0, 10);
  }
  if (aExitCode) *aExitCode = -1;
  std::thread([pid] { WaitFor(pid); }).detach();
  return true;
}

bool TPosixLauncher::SpawnCapture(const std::string& aProgram, const std::vector<std::string>& aArguments,
                                  std::size_t aChunk, const std::function<void(const std::string&)>& aOnOutput,
                                  int32_t* aExitCode) {
  int pipeFds[2] = {-1, -1};
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  pid_t pid = 0;
  const bool started = StartChild(aProgram, aArguments, pipeFds[1], true, pid);
  close(pipeFds[1]);
  if (!started) {
    close(pipeFds[0]);
    return false;
  }

  // Closes the pipe and reaps the child on every way out, also when aOnOutput throws (the child
  // then ends on a broken pipe at its next write).
  struct TChild {
    int Fd;
    pid_t Pid;
    int Status = -1;
    bool Reaped = false;
    ~TChild() {
      close(Fd);
      if (!Reaped) WaitFor(Pid);
    }
  } child{pipeFds[0], pid};

  const std::size_t chunkSize = aChunk > 0 ? aChunk : 4096;
  std::string chunk(chunkSize, '\0');
  // False at the end of the pipe or on a read error.
  const auto readOnce = [&]() {
    for (;;) {
      const ssize_t n = read(child.Fd, chunk.data(), chunkSize);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      if (aOnOutput) aOnOutput(chunk.substr(0, static_cast<std::size_t>(n)));
      return true;
    }
  };
  // Reads as output comes and looks for the end of the child every 100 ms: waiting for the end of
  // the pipe alone would hang while a program it started in the background keeps the pipe open.
  bool pipeOpen = true;
  while (pipeOpen && !child.Reaped) {
    pollfd p{child.Fd, POLLIN, 0};
    const int ready = poll(&p, 1, 100);
    if (ready > 0)
      pipeOpen = readOnce();
    else if (ready < 0 && errno != EINTR)
      pipeOpen = false;
    const pid_t done = waitpid(child.Pid, &child.Status, WNOHANG);
    if (done == child.Pid || (done < 0 && errno != EINTR)) child.Reaped = true;
  }
  if (!child.Reaped) {
    child.Status = WaitFor(child.Pid);
    child.Reaped = true;
  } else if (pipeOpen) {
    // The child has ended, so all it wrote is in the pipe: take that much, without blocking, and
    // nothing that a program left running writes after it.
    int pending = 0;
    if (ioctl(child.Fd, FIONREAD, &pending) != 0) pending = 0;
    fcntl(child.Fd, F_SETFL, fcntl(child.Fd, F_GETFL) | O_NONBLOCK);
    std::size_t left = static_cast<std::size_t>(pending > 0 ? pending : 0);
    while (left > 0) {
      const ssize_t n = read(child.Fd, chunk.data(), std::min(left, chunkSize));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      left -= static_cast<std::size_t>(n);
      if (aOnOutput) aOnOutput(chunk.substr(0, static_cast<std::size_t>(n)));
    }
  }
  if (aExitCode) *aExitCode = child.Status < 0 ? -1 : ExitCodeOf(child.Status);
  return true;
}
