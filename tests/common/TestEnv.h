#pragma once
// A private folder for a test process: HOME, the XDG folders and the current folder point into it,
// and the program's file name lies in its "bin" folder, so no test touches the user's folders or
// writes beside the test binary.
#include <cstddef>
#include <string>

#include "platform/Parallel.h"

class TTestSandbox {
 public:
  TTestSandbox();
  ~TTestSandbox();
  const std::string& Root() const { return FRoot; }
  // <root>/bin/, where the program's file name lies (with a trailing '/').
  std::string BinDir() const { return FRoot + "/bin/"; }

 private:
  std::string FRoot;
};

// The process-wide sandbox made by the test main.
const TTestSandbox& TestSandbox();

// A fresh empty folder inside the sandbox, for one test.
std::string MakeTempDir(const std::string& aHint = "t");

// A fresh empty folder on another file system than aHere's, for moves across: in the first of /dev/shm,
// /tmp and /var/tmp that is one and may be written to; "" where none is. The caller removes it.
std::string MakeTempDirElsewhere(const std::string& aHint, const std::string& aHere);

// Parallel work is split as on a machine of aProcessors processors while the scope lasts, so that a
// test of the split does not depend on the machine it runs on.
class TParallelProcessorsScope {
 public:
  explicit TParallelProcessorsScope(std::size_t aProcessors) : FBefore(SetParallelProcessors(aProcessors)) {}
  ~TParallelProcessorsScope() { SetParallelProcessors(FBefore); }
  TParallelProcessorsScope(const TParallelProcessorsScope&) = delete;
  TParallelProcessorsScope& operator=(const TParallelProcessorsScope&) = delete;

 private:
  std::size_t FBefore;
};
