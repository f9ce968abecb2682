#pragma once
// A private folder for a test process: HOME, the XDG folders and the current folder point into it,
// and the program's file name lies in its "bin" folder, so no test touches the user's folders or
// writes beside the test binary.
#include <string>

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
