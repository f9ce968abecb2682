#pragma once
// Places where the system refuses a save, for the savers' failure tests: a full disk (a file-size
// limit stands for it), a read-only folder, a read-only file and a folder that is a regular file. Each keeps an old
// file whose bytes a failed save must leave as they were.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "common/RootOverride.h"

// While it lasts, no file of this process may grow past aBytes: a write beyond fails with EFBIG, as
// on a full disk, instead of ending the process.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t aBytes) {
    getrlimit(RLIMIT_FSIZE, &FOld);
    FOldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit now = FOld;
    now.rlim_cur = aBytes;
    setrlimit(RLIMIT_FSIZE, &now);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    signal(SIGXFSZ, FOldSignal);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit FOld{};
  sighandler_t FOldSignal = SIG_DFL;
};

enum class TSaveRefusal { FullDisk, ReadOnlyFolder, ReadOnlyFile, FolderIsAFile };

struct TSaveRefusalCase {
  const char* Name;
  TSaveRefusal Kind;
  const char* SystemReason;  // what strerror says, a part of the message
  int Code;                  // the errno behind it
};
inline void PrintTo(const TSaveRefusalCase& aCase, std::ostream* aOs) { *aOs << aCase.Name; }

inline const TSaveRefusalCase kSaveRefusals[] = {
    {"FullDisk", TSaveRefusal::FullDisk, "File too large", EFBIG},
    {"ReadOnlyFolder", TSaveRefusal::ReadOnlyFolder, "Permission denied", EACCES},
    // A file made read-only (0444) in a folder open to writing: kept, also by root.
    {"ReadOnlyFile", TSaveRefusal::ReadOnlyFile, "Permission denied", EACCES},
    // No one makes a file inside a regular file.
    {"FolderIsAFile", TSaveRefusal::FolderIsAFile, "Not a directory", ENOTDIR},
};

// In aDir, a save target aName whose save the system refuses as aKind says. Kept() is a file of old bytes
// that must stay: the old file at the target, or the regular file standing where the folder should be.
// The refusal is in force between Arm and Disarm (or the end of the scope); a read-only folder refuses
// root too while the place lasts, on the thread that made it (common/RootOverride.h).
class TRefusedSavePlace {
 public:
  TRefusedSavePlace(TSaveRefusal aKind, const std::string& aDir, const std::string& aName, const std::string& aOld)
      : FKind(aKind), FOld(aOld) {
    std::string folder = aDir;
    if (aKind == TSaveRefusal::FolderIsAFile) {
      FKept = aDir + "/folder";
      FTarget = FKept + "/" + aName;
    } else {
      if (aKind == TSaveRefusal::ReadOnlyFolder) {
        folder = aDir + "/readonly";
        mkdir(folder.c_str(), 0755);
      }
      FKept = FTarget = folder + "/" + aName;
    }
    std::ofstream(FKept, std::ios::binary) << aOld;
    if (aKind == TSaveRefusal::ReadOnlyFolder) {
      FReadOnly = folder;
      chmod(folder.c_str(), 0555);
      FNoOverride.emplace();
    }
    if (aKind == TSaveRefusal::ReadOnlyFile) chmod(FKept.c_str(), 0444);
  }
  ~TRefusedSavePlace() {
    Disarm();
    FNoOverride.reset();
    if (!FReadOnly.empty()) chmod(FReadOnly.c_str(), 0755);
    if (FKind == TSaveRefusal::ReadOnlyFile) chmod(FKept.c_str(), 0644);
  }
  TRefusedSavePlace(const TRefusedSavePlace&) = delete;
  TRefusedSavePlace& operator=(const TRefusedSavePlace&) = delete;

  // False where the system would not refuse: a read-only folder, to a thread that kept root's override
  // (a test asserts it, so that a refusal test never passes without refusing).
  bool Refuses() const { return FKind != TSaveRefusal::ReadOnlyFolder || TWithoutRootOverride::ModesHold(); }
  void Arm() {
    // Every save under test writes more than this.
    if (FKind == TSaveRefusal::FullDisk) FLimit.emplace(8);
  }
  void Disarm() { FLimit.reset(); }
  const std::string& Target() const { return FTarget; }
  const std::string& Kept() const { return FKept; }
  const std::string& Old() const { return FOld; }

 private:
  TSaveRefusal FKind;
  std::string FOld, FTarget, FKept, FReadOnly;
  std::optional<TFileSizeLimit> FLimit;
  std::optional<TWithoutRootOverride> FNoOverride;
};
