// Packing and unpacking ".tgz", ".zip" and ".rar" archives with external archivers. Each archiver runs
// from an argument list (no shell), with standard input empty, in a working folder of its own; the
// process's own working folder never changes. Success is the archiver's exit status together with the
// files it was to make.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "math2d/M2dGVariable.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/ProcessInfo.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "utility/CrsFileManage.h"

// Turns each packing or unpacking request into one archiver run, or two when a zip warning has to
// be checked. A method first resolves the program name, then checks its inputs and makes the
// folder it needs, then builds absolute names, because the child often runs in another folder. The
// tar and zip paths block in RunAndWait until the child ends; the rar path calls StartChild itself
// and polls, so that progress and a stop question fit in between. Progress goes out through the
// ExternalProgress globals and the manager's own callbacks.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kSelfTestPassword = "Zq7#Lm2k";
// In GetTickCount milliseconds: 180000 / 60000 = 3 minutes of unpacking before the person is
// asked, and again after each refusal of that question.
constexpr uint32_t kStopQuestionMs = 180000;

// The regular-file test matters because folders usually carry the execute bit too and would pass
// access() alone. Symbolic links are followed.
bool IsExecutableFile(const std::string& aName) {
  struct stat st;
  return ::stat(aName.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(aName.c_str(), X_OK) == 0;
}

// The program's full name: as given when it holds a '/', else looked up in PATH; "" when missing.
std::string ResolveProgram(const std::string& aProgram) {
  if (aProgram.empty()) return {};
  if (aProgram.find('/') != std::string::npos) return IsExecutableFile(aProgram) ? aProgram : std::string();
  const char* path = std::getenv("PATH");
  // Used only when PATH is not set at all; a PATH that is set but empty is searched as one empty
  // entry.
  std::string dirs = path ? path : "/usr/bin:/bin";
  // The bound is <= so that an empty last entry is still tried. With "/a:" the first pass takes
  // "/a" and sets start to 3, which equals the size, and the second pass takes "". An empty entry
  // stands for the current folder, hence the ".".
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    const std::string candidate = IncludeTrailingPathDelimiter(dir.empty() ? "." : dir) + aProgram;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

// Works on the text alone, so the name need not exist and links are not resolved: "/a/b/../c"
// becomes "/a/c". A trailing '/' survives, which is why callers strip it before taking the last
// part. On an error the name comes back unchanged.
std::string Absolute(const std::string& aName) {
  std::error_code ec;
  const fs::path p = fs::absolute(aName, ec);
  return ec ? aName : p.lexically_normal().string();
}

// A started archiver: its process and, when captured, the read end of its output.
struct TChild {
  pid_t Pid = -1;
  // Stays -1 when nothing is captured. Whoever started the child closes it after reading.
  int OutFd = -1;
};

// Starts aProgram (full name) with aArgs in aDir ("" keeps ours). Output goes to the pipe when
// aCapture, else nowhere.
bool StartChild(const std::string& aProgram, const std::vector<std::string>& aArgs, const std::string& aDir,
                bool aCapture, TChild& aChild) {
  int fds[2] = {-1, -1};
  // O_CLOEXEC keeps both pipe ends out of other programs started meanwhile; a stray copy of the
  // write end would delay the end of file. The dup2 copies on 1 and 2 do not carry the flag, so
  // the archiver keeps those.
  if (aCapture && ::pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With empty input an archiver that asks something reads end of file instead of waiting for an
  // answer.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (aCapture) {
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // File actions run in the order they were added, so this must follow the open of descriptor 1.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  // Moves only the child. Relative names in aArgs are then looked up from aDir, so callers that
  // pass a folder make the archive name absolute first.
  if (!aDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, aDir.c_str());
  // argv only borrows the strings' buffers; aProgram and aArgs must stay unchanged until
  // posix_spawn returns. The closing null ends the list.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(aProgram.c_str()));
  for (const std::string& a : aArgs) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // posix_spawn does not search PATH, hence the full name from ResolveProgram. It returns the
  // error number itself, with 0 for success.
  const int rc = posix_spawn(&aChild.Pid, aProgram.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or the reader would never see end of file. After a failed
  // start the read end goes too, and OutFd stays -1.
  if (aCapture) {
    ::close(fds[1]);
    if (rc != 0)
      ::close(fds[0]);
    else
      aChild.OutFd = fds[0];
  }
  return rc == 0;
}

// The exit code of a child that has ended (128 + signal after a signal).
int32_t ExitCodeOf(int aStatus) {
  // A child ended by SIGTERM (15) gives 143, so a killed archiver never looks like exit status 0.
  return WIFEXITED(aStatus) ? WEXITSTATUS(aStatus) : 128 + (WIFSIGNALED(aStatus) ? WTERMSIG(aStatus) : 0);
}

int32_t WaitChild(TChild& aChild) {
  int status = 0;
  // A signal to this process can interrupt the wait; without the repeat the child would be left
  // unreaped.
  while (::waitpid(aChild.Pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ExitCodeOf(status);
}

// Runs and waits. False when the program could not be started; aOutput keeps at most aMaxOutput bytes.
bool RunAndWait(const std::string& aProgram, const std::vector<std::string>& aArgs, const std::string& aDir,
                int32_t& aExitCode, std::string* aOutput = nullptr, size_t aMaxOutput = 1 << 20) {
  TChild child;
  // On failure aExitCode keeps the caller's value, so callers start it at -1 and also test the
  // result.
  if (!StartChild(aProgram, aArgs, aDir, aOutput != nullptr, child)) return false;
  if (aOutput) {
    char buf[4096];
    // Reads to the end before waiting: a child whose pipe is full would block, and waiting for it
    // first would never end.
    for (ssize_t n; (n = ::read(child.OutFd, buf, sizeof buf)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      // Output past the limit is still read, only not kept. With a limit of 65536 and 65000 bytes
      // held, a read of 4096 adds 536.
      if (aOutput->size() < aMaxOutput) aOutput->append(buf, std::min<size_t>(n, aMaxOutput - aOutput->size()));
    }
    ::close(child.OutFd);
  }
  aExitCode = WaitChild(child);
  return true;
}

void ExternalProgress(const std::string& aMain, uint8_t aMainPercent, uint8_t aSubPercent, const std::string& aSub) {
  if (!ExternalProgressProc) return;
  // The globals are filled before the call because the callback gets pointers to the two
  // percentages. The caption pointers are borrowed from the arguments and hold only during the
  // call.
  ExternalProgressMainPercent = aMainPercent;
  ExternalProgressSubPercent = aSubPercent;
  ExternalProgressMainCaption = aMain;
  ExternalProgressSubCaption = aSub;
  ExternalProgressProc(&ExternalProgressMainPercent, &ExternalProgressSubPercent, aMain.c_str(), aSub.c_str());
}

// The closing progress call, also when an error leaves the operation.
struct TProgressEnd {
  ~TProgressEnd() { ExternalProgress("Task Completed.", 0, 0, "Completed"); }
};

// The archive's folder, made (one level) when missing.
bool ArchiveFolderReady(const std::string& aArchive) {
  const std::string dir = ExtractFileDir(Absolute(aArchive));
  // The result of mkdir is not needed: the test below decides, so a folder that someone else made
  // in between counts as well. A missing parent makes it fail.
  if (!DirectoryExists(dir)) ::mkdir(dir.c_str(), 0777);
  return DirectoryExists(dir);
}

// Adds two separate arguments, or none for an empty password. Callers run it first, so the option
// stands ahead of the archive name.
void PasswordOption(std::vector<std::string>& aArgs, const std::string& aPassword) {
  if (aPassword.empty()) return;
  aArgs.push_back("-P");
  aArgs.push_back(aPassword);
}

// The unpacking preamble: both files there and the target folder made (one level).
bool UnpackReady(const std::string& aProgram, const std::string& aArchive, const std::string& aTarget) {
  // aProgram is expected to come from ResolveProgram, where "" means not found. All three tests
  // come before mkdir, so a refused request creates no folder.
  if (aProgram.empty() || !FileExists(aArchive) || aTarget.empty()) return false;
  if (!DirectoryExists(aTarget)) ::mkdir(ExcludeTrailingPathDelimiter(aTarget).c_str(), 0777);
  return DirectoryExists(aTarget);
}

// The unpacking announcement: progress with the archive's name (main caption aMainFormat) and the log
// line. Returns the archive's full name.
std::string AnnounceUnpack(const TOnOutputLogInfoProc& aLog, const std::string& aArchive, const std::string& aTarget,
                           const char* aMainFormat) {
  const std::string archive = Absolute(aArchive);
  ExternalProgress(Format(aMainFormat, {std::string("Extracting"), ExtractFileName(archive)}), 50, 50, "Extracting");
  if (aLog) aLog(Format("   %s [ %s ] to [ %s ]...", {std::string("Extracting"), archive, aTarget}));
  return archive;
}

// The rar program's argument list by its kind: unrar-free, 7-Zip, else RARLAB's unrar and rar.
std::vector<std::string> RarArguments(const std::string& aProgram, const std::string& aArchive,
                                      const std::string& aTarget) {
  std::error_code ec;
  // canonical follows links, so a plain "unrar" that links to unrar-free is recognised by its real
  // name. If it fails, the name is empty and the last form is used.
  const std::string name = fs::canonical(aProgram, ec).filename().string();
  const std::string target = IncludeTrailingPathDelimiter(aTarget);
  if (name.find("unrar-free") != std::string::npos) return {"--extract", aArchive, target};
  // Matches names that begin with "7z", such as 7za or 7zz. The folder is joined to -o without a
  // space, as 7-Zip requires, and -aos skips files that already exist.
  if (name.rfind("7z", 0) == 0) return {"x", "-y", "-aos", "-o" + target, aArchive};
  // The '/' at the end of target tells rar that the last argument is a destination folder, not a
  // file to extract. -o- leaves existing files as they are, and -y answers every other question.
  return {"x", "-r", "-o-", "-y", aArchive, target};
}

}  // namespace

bool TCrsFileManager::CrsCompressTgzFile_Folder(const std::string& fullTarExe, const std::string& aFullFolder,
                                                const std::string& aCompressFullFn) {
  const std::string tar = ResolveProgram(fullTarExe);
  if (tar.empty() || !CrsDirectoryExists(aFullFolder) || aCompressFullFn.empty()) return false;
  if (!ArchiveFolderReady(aCompressFullFn)) return false;
  const std::string archive = Absolute(aCompressFullFn);
  if (FOnOutputLogInfo) FOnOutputLogInfo(Format("   %s to [ %s ]...", {std::string("Compressing"), archive}));
  TProgressEnd end;
  ExternalProgress(Format("Saving %s..., Please wait...", {std::string("TGZ")}), 50, 0, "");
  // Without the strip, "/data/jobs/" would have an empty last part. Stripped, it splits into
  // "jobs", the name packed, and "/data", the folder tar runs in, so entries begin with "jobs/".
  const std::string folder = ExcludeTrailingPathDelimiter(Absolute(aFullFolder));
  // Packed beside the target and renamed, so a failed run never leaves a broken archive in its place.
  const std::string part = archive + ".part~";
  int32_t exitCode = -1;
  // The "--" ends the options, so a folder name that begins with '-' is still taken as a name.
  const bool ran = RunAndWait(tar, {"-czvf", part, "--", ExtractFileName(folder)}, ExtractFileDir(folder), exitCode);
  if (!ran || exitCode != 0 || !FileExists(part) || !RenameFile(part, archive)) {
    ::unlink(part.c_str());
    return false;
  }
  return true;
}

bool TCrsFileManager::CrsCompressZipFile_Files(const std::string& fullZipExe, TStringList* aFullFiles,
                                               const std::string& aCompressFullFn, const std::string& aZipPassword) {
  const std::string zip = ResolveProgram(fullZipExe);
  if (!aFullFiles || aFullFiles->Count() == 0 || zip.empty() || aCompressFullFn.empty()) return false;
  // Whatever extension was given is replaced: "out.dat" is written as "out.zip", and that is the
  // name checked at the end.
  const std::string archive = ChangeFileExt(aCompressFullFn, ".zip");
  if (!ArchiveFolderReady(archive)) return false;
  if (FOnOutputLogInfo) FOnOutputLogInfo(Format("   %s to [ %s ]...", {std::string("Compressing"), archive}));
  std::vector<std::string> args;
  PasswordOption(args, aZipPassword);
  args.insert(args.end(), {"-r", archive});
  // The names go in as listed. The child keeps this process's working folder, so relative ones
  // resolve as they do here.
  for (int32_t i = 0; i < aFullFiles->Count(); ++i) args.push_back((*aFullFiles)[i]);
  int32_t exitCode = -1;
  return RunAndWait(zip, args, "", exitCode) && exitCode == 0 && FileExists(archive);
}

// Unlike CrsCompressZipFile_Files, this keeps the archive's own extension; DirectoryCanZipUnZip
// relies on that for its ".zqc" name.
bool TCrsFileManager::CrsCompressZipFile_Folder(const std::string& fullZipExe, const std::string& aFullFolder,
                                                const std::string& aCompressFullFn, const std::string& aZipPassword) {
  const std::string zip = ResolveProgram(fullZipExe);
  if (zip.empty() || !CrsDirectoryExists(aFullFolder) || aCompressFullFn.empty()) return false;
  if (!ArchiveFolderReady(aCompressFullFn)) return false;
  const std::string archive = Absolute(aCompressFullFn);
  if (FOnOutputLogInfo) FOnOutputLogInfo(Format("   %s to [ %s ]...", {std::string("Compressing"), archive}));
  const std::string folder = ExcludeTrailingPathDelimiter(Absolute(aFullFolder));
  std::vector<std::string> args;
  PasswordOption(args, aZipPassword);
  // The folder itself, recursively: its entries (hidden ones too) under its own name.
  args.insert(args.end(), {"-r", archive, ExtractFileName(folder)});
  int32_t exitCode = -1;
  return RunAndWait(zip, args, ExtractFileDir(folder), exitCode) && exitCode == 0 && FileExists(archive);
}

bool TCrsFileManager::CrsUnZipFile(const std::string& fullUnCompressExe, const std::string& aFullCompressedFn,
                                   const std::string& aUnCompressedFolder, const std::string& aUnZipPassword) {
  const std::string ext = ExtractFileExt(aFullCompressedFn);
  // Tested before UnpackReady so that an unsupported type leaves no new folder behind. Only the
  // last extension counts: "a.tar.gz" has ".gz" and is refused.
  if (!SameText(ext, ".tgz") && !SameText(ext, ".zip") && !SameText(ext, ".rar")) return false;
  if (!UnpackReady(ResolveProgram(fullUnCompressExe), aFullCompressedFn, aUnCompressedFolder)) return false;
  if (SameText(ext, ".tgz")) return CrsUnZipFile_Tar(fullUnCompressExe, aFullCompressedFn, aUnCompressedFolder);
  if (SameText(ext, ".zip"))
    return CrsUnZipFile_Zip(fullUnCompressExe, aFullCompressedFn, aUnCompressedFolder, aUnZipPassword);
  return CrsUnZipFile_Rar(fullUnCompressExe, aFullCompressedFn, aUnCompressedFolder);
}

bool TCrsFileManager::CrsUnZipFile_Tar(const std::string& fullTarExe, const std::string& aFullTgzFn,
                                       const std::string& aUnZippedFolder) {
  const std::string tar = ResolveProgram(fullTarExe);
  if (!UnpackReady(tar, aFullTgzFn, aUnZippedFolder)) return false;
  TBusyCursor busy;
  TProgressEnd end;
  const std::string archive =
      AnnounceUnpack(FOnOutputLogInfo, aFullTgzFn, aUnZippedFolder, "   %s [ %s ] ..., Please wait...");
  // Read in place: no copy beside the files, so the archive survives unpacking into its own folder.
  int32_t exitCode = -1;
  // tar unpacks into its current folder, so the target is passed as the working folder, and the
  // archive name had to be made absolute by AnnounceUnpack.
  return RunAndWait(tar, {"-xzvf", archive}, Absolute(aUnZippedFolder), exitCode) && exitCode == 0;
}

bool TCrsFileManager::CrsUnZipFile_Zip(const std::string& fullZipExe, const std::string& aFullZipFn,
                                       const std::string& aUnZippedFolder, const std::string& aUnZipPassword) {
  const std::string unzip = ResolveProgram(fullZipExe);
  if (!UnpackReady(unzip, aFullZipFn, aUnZippedFolder)) return false;
  TBusyCursor busy;
  TProgressEnd end;
  const std::string archive = AnnounceUnpack(FOnOutputLogInfo, aFullZipFn, aUnZippedFolder, "   %s [ %s ] ...");
  std::vector<std::string> args;
  PasswordOption(args, aUnZipPassword);
  // The child runs inside the target, so "." is the target. -o overwrites existing files without
  // asking, which matters because there is no input to answer from.
  args.insert(args.end(), {"-o", archive, "-d", "."});
  int32_t exitCode = -1;
  const std::string target = Absolute(aUnZippedFolder);
  if (!RunAndWait(unzip, args, target, exitCode)) return false;
  if (exitCode == 0) return true;
  // 1 is a warning, and also what a wrong password for some of the entries gives: count it a success
  // only when every file of the archive is there.
  std::string names;
  // -Z1 prints the bare entry names, one to a line. exitCode is reused, so the last test judges
  // the listing run, not the unpacking.
  if (exitCode != 1 || !RunAndWait(unzip, {"-Z1", archive}, "", exitCode, &names) || exitCode != 0) return false;
  const std::string dir = IncludeTrailingPathDelimiter(target);
  // For "a/\na/b.txt\n" the first name is "a/", a folder entry and skipped; the second runs from 3
  // to 10, "a/b.txt", and must exist under dir; start then becomes 11, the size, and the loop
  // ends.
  for (size_t start = 0, end; start < names.size(); start = end + 1) {
    end = names.find('\n', start);
    if (end == std::string::npos) end = names.size();
    const std::string name = names.substr(start, end - start);
    if (!name.empty() && name.back() != '/' && !FileExists(dir + name)) return false;
  }
  return true;
}

bool TCrsFileManager::CrsUnZipFile_Rar(const std::string& fullRarExe, const std::string& aFullRarFn,
                                       const std::string& aUnZippedFolder) {
  const std::string rar = ResolveProgram(fullRarExe);
  if (!UnpackReady(rar, aFullRarFn, aUnZippedFolder)) return false;
  TBusyCursor busy;
  TProgressEnd end;
  const std::string archive =
      AnnounceUnpack(FOnOutputLogInfo, aFullRarFn, aUnZippedFolder, "   %s [ %s ] ..., Please wait...");
  TChild child;
  const std::string target = Absolute(aUnZippedFolder);
  if (!StartChild(rar, RarArguments(rar, archive, target), target, false, child)) return false;
  const std::string question = Format("%s %s %s?", {std::string("Stop"), std::string("Current"), std::string("Task")});
  // Returns true only after the child was stopped and reaped, so the caller must leave at once.
  // The archiver keeps working while the question is shown. Its process number cannot be reused
  // before it is waited for, so the signal reaches no other process.
  auto stopAsked = [&]() {
    if (!UiServices().AskYesNo("Confirm", question)) return false;
    ::kill(child.Pid, SIGTERM);
    WaitChild(child);
    if (FOnRunningProgress) FOnRunningProgress("", 0, nullptr, nullptr);
    return true;
  };
  uint32_t turn = 0;
  uint8_t counter = 0;
  // Restarted only after the timed question is refused; saying no to a stop request leaves it
  // running.
  uint32_t waitStart = GetTickCount();
  int status = 0;
  for (;;) {
    // WNOHANG returns 0 while the archiver still runs, which keeps the loop turning.
    const pid_t done = ::waitpid(child.Pid, &status, WNOHANG);
    if (done == child.Pid || (done < 0 && errno != EINTR)) break;
    // Turn 0 reports at once, then every 100 turns of about 10 ms, so roughly once a second. The
    // stop request is looked at only here, so it needs a progress callback; the timed question
    // does not.
    if (FOnRunningProgress && turn % 100 == 0) {
      if (UiServices().StopRequested() && stopAsked()) return false;
      // Runs 1 to 99, then 0, and round again: a sign of life, not a share of the work done.
      counter = static_cast<uint8_t>((counter + 1) % 100);
      FOnRunningProgress("Extracting", counter, nullptr, nullptr);
    }
    ++turn;
    // The unsigned difference stays right when the tick count wraps: from 4294967000 to 704 gives
    // 1000.
    if (GetTickCount() - waitStart >= kStopQuestionMs) {
      if (stopAsked()) return false;
      waitStart = GetTickCount();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (FOnRunningProgress) FOnRunningProgress("", 0, nullptr, nullptr);
  return ExitCodeOf(status) == 0;
}

bool TCrsFileManager::CrsGetTgzContents_FirstFolder(const std::string& fullTarExe, const std::string& aFullTgzFn,
                                                    std::string& aFirstDirInTgzContent) {
  // Cleared first, so a caller sees "" and never an old name when the result is false.
  aFirstDirInTgzContent.clear();
  const std::string tar = ResolveProgram(fullTarExe);
  if (tar.empty() || !CrsFileExists(aFullTgzFn)) return false;
  try {
    std::string listing;
    int32_t exitCode = -1;
    // The plain listing: one name per line (the verbose one puts owner/group first).
    if (!RunAndWait(tar, {"-tzf", Absolute(aFullTgzFn)}, "", exitCode, &listing, 1 << 16)) return false;
    for (size_t start = 0; start < listing.size();) {
      size_t end = listing.find('\n', start);
      if (end == std::string::npos) end = listing.size();
      const std::string entry = listing.substr(start, end - start);
      start = end + 1;
      // The first component of the first entry that lies in a folder; "./" in front is no folder.
      size_t from = 0;
      while (entry.compare(from, 2, "./") == 0) from += 2;
      // "./jobs/a.nc" has from at 2 and the slash at 6, giving "jobs". A first entry without a
      // folder, such as "readme.txt", or one starting with '/' gives false.
      const size_t slash = entry.find('/', from);
      if (slash == std::string::npos || slash == from) return false;
      aFirstDirInTgzContent = entry.substr(from, slash - from);
      return true;
    }
  } catch (const std::exception&) {
    UiServices().ShowMessage("CrsFileManager.CrsGetTgzContents_FirstFolder() Error!");
  }
  return false;
}

bool TCrsFileManager::DirectoryCanZipUnZip(const std::string& sDir) {
  if (!CrsDirectoryExists(sDir)) return false;
  const std::string exes = ExtractFilePath(ExecutableFileName()) + "Exes/";
  // A copy beside the program wins over PATH: for /opt/app/prog that is /opt/app/Exes/zip.
  const std::string zip = IsExecutableFile(exes + "zip") ? exes + "zip" : ResolveProgram("zip");
  const std::string unzip = IsExecutableFile(exes + "unzip") ? exes + "unzip" : ResolveProgram("unzip");
  if (zip.empty() || unzip.empty()) return false;
  const std::string dir = IncludeTrailingPathDelimiter(sDir);
  // May exist from an earlier run. The result of mkdir is not looked at, since the write below
  // fails when the folder is unusable.
  const std::string tmpDir = dir + "tmpDir";
  ::mkdir(tmpDir.c_str(), 0777);
  const std::string text = "Skelvarin Tech\nhttps://www.skelvarin.example\nhttps://support.skelvarin.example\n";
  try {
    AtomicWriteFile(tmpDir + "/Zq.txt", text.data(), text.size());
  } catch (const std::exception&) {
    return false;
  }
  const std::string archive = dir + "Zq.zqc";
  // Unpacking runs only after packing succeeded. It recreates tmpDir/Zq.txt in sDir over the
  // existing one, so the test covers writing, the password option and overwriting in that folder.
  return CrsCompressZipFile_Folder(zip, tmpDir, archive, kSelfTestPassword) &&
         CrsUnZipFile_Zip(unzip, archive, sDir, kSelfTestPassword);
}
