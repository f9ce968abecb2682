#pragma once
// The one way library code starts other programs: open a file or web address with its default
// program (xdg-open), hand a mail to the mail client (xdg-email), or run a program with an argument
// list. Programs are started with posix_spawnp and an argument vector, never through a shell, so no
// argument is ever parsed as shell text.
//
// The default launcher records what would have been started and starts nothing; the program installs
// a TPosixLauncher.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TLauncher {
 public:
  virtual ~TLauncher() = default;

  // Opens a file, folder or URL with its default program: xdg-open <aPathOrUrl>. A relative path that
  // starts with '-' is passed as "./-..." so it cannot read as an option. False when nothing started.
  bool OpenDocument(const std::string& aPathOrUrl);
  // Opens the mail client with a new mail: xdg-email [--subject S] [--body B] [--attach F] <aTo>.
  // Empty parts are left out; an address starting with '-' is refused (false). False also when
  // xdg-email cannot be started or ends with a failure within kMailHandOverMs (it finds no mail
  // client: exit code 3); one still running then has handed the mail over.
  bool ComposeMail(const std::string& aTo, const std::string& aSubject, const std::string& aBody,
                   const std::string& aAttachment);
  static constexpr int32_t kMailHandOverMs = 2000;

  // Starts aProgram (searched in PATH) with aArguments (argv[1..]). aWait waits for the end and
  // sets aExitCode (128 + signal number after a signal); aOutput, when given, receives the program's
  // standard output (this implies waiting). Returns false when the program could not be started.
  virtual bool Spawn(const std::string& aProgram, const std::vector<std::string>& aArguments, bool aWait,
                     std::string* aOutput, int32_t* aExitCode) = 0;

  // Starts aProgram and waits at most aMilliseconds for its end, for a helper that either fails at
  // once or hands over to a program that may stay open (xdg-email, which may run the mail client).
  // aExitCode is the exit code (as for Spawn) when it ended in that time, -1 while it still runs (it
  // is then reaped in the background). False when it could not be started. This default starts it
  // without waiting.
  virtual bool SpawnBriefly(const std::string& aProgram, const std::vector<std::string>& aArguments,
                            int32_t aMilliseconds, int32_t* aExitCode);

  // Starts aProgram with aArguments, standard input empty, standard output and standard error into
  // one pipe, and hands what it writes to aOnOutput in pieces of at most aChunk bytes, in order.
  // Returns once the program has ended and the pipe is drained; output of a program it left running
  // in the background is not waited for. aExitCode as for Spawn. False, calling nothing, when the
  // program could not be started. This default runs Spawn and hands its output over afterwards.
  virtual bool SpawnCapture(const std::string& aProgram, const std::vector<std::string>& aArguments, std::size_t aChunk,
                            const std::function<void(const std::string&)>& aOnOutput, int32_t* aExitCode);
};

// The installed launcher; the recording default when none is installed.
TLauncher& Launcher();
// Installs aLauncher (not owned; nullptr restores the default) and returns the one installed before.
TLauncher* SetLauncher(TLauncher* aLauncher);

// One recorded start: the program and its argument list.
struct TLaunchRecord {
  std::string Program;
  std::vector<std::string> Arguments;
  bool Wait = false;
  bool Capture = false;
};

// Records every start and starts nothing; answers with Started, ExitCode and Output. SpawnBriefly
// answers with ExitCode too (-1: the program still runs).
class TRecordingLauncher : public TLauncher {
 public:
  bool Spawn(const std::string& aProgram, const std::vector<std::string>& aArguments, bool aWait, std::string* aOutput,
             int32_t* aExitCode) override;
  bool SpawnBriefly(const std::string& aProgram, const std::vector<std::string>& aArguments, int32_t aMilliseconds,
                    int32_t* aExitCode) override;
  const std::vector<TLaunchRecord>& Records() const { return FRecords; }
  void Clear() { FRecords.clear(); }

  bool Started = true;
  int32_t ExitCode = 0;
  std::string Output;

 private:
  std::vector<TLaunchRecord> FRecords;
};

// Starts real processes. A failed start leaves the system's error number in errno.
class TPosixLauncher : public TLauncher {
 public:
  bool Spawn(const std::string& aProgram, const std::vector<std::string>& aArguments, bool aWait, std::string* aOutput,
             int32_t* aExitCode) override;
  bool SpawnBriefly(const std::string& aProgram, const std::vector<std::string>& aArguments, int32_t aMilliseconds,
                    int32_t* aExitCode) override;
  bool SpawnCapture(const std::string& aProgram, const std::vector<std::string>& aArguments, std::size_t aChunk,
                    const std::function<void(const std::string&)>& aOnOutput, int32_t* aExitCode) override;
};
