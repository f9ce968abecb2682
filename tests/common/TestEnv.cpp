#include "common/TestEnv.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "platform/ProcessInfo.h"

namespace fs = std::filesystem;

namespace {

// Every test process writes its settings through temporary files and fsync, a handful of times at
// least; on a disk each fsync waits for the journal, on a busy machine for tens of milliseconds. A
// memory file system makes it free. TMPDIR, where set, is the caller's choice and stands. A test
// process started by another (a death test's child, which ends without cleaning up) makes its folder
// inside its parent's, which goes with the parent's.
fs::path SandboxParent() {
  const char* outer = getenv("RV_TEST_SANDBOX");
  if (outer && *outer && access(outer, W_OK | X_OK) == 0) return outer;
  const char* chosen = getenv("TMPDIR");
  if ((!chosen || !*chosen) && access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path();
}

}  // namespace

TTestSandbox::TTestSandbox() {
  std::string tmpl = (SandboxParent() / "rvtest-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make the test sandbox");
  FRoot = tmpl;
  setenv("RV_TEST_SANDBOX", FRoot.c_str(), 1);
  for (const char* sub : {"home", "home/.config", "home/.local/share", "home/.cache", "run", "bin", "cwd"})
    fs::create_directories(FRoot + "/" + sub);
  fs::permissions(FRoot + "/run", fs::perms::owner_all, fs::perm_options::replace);
  setenv("HOME", (FRoot + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (FRoot + "/home/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (FRoot + "/home/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (FRoot + "/home/.cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (FRoot + "/run").c_str(), 1);
  if (chdir((FRoot + "/cwd").c_str()) != 0) throw std::runtime_error("cannot enter the test sandbox");
  SetExecutableFileName(FRoot + "/bin/ReliefViewer");
}

TTestSandbox::~TTestSandbox() {
  std::error_code ec;
  if (chdir("/") == 0) fs::remove_all(FRoot, ec);
}

std::string MakeTempDirElsewhere(const std::string& aHint, const std::string& aHere) {
  struct stat here;
  if (stat(aHere.c_str(), &here) != 0) return "";
  for (const std::string parent : {"/dev/shm", "/tmp", "/var/tmp"}) {
    struct stat there;
    if (stat(parent.c_str(), &there) != 0 || there.st_dev == here.st_dev || access(parent.c_str(), W_OK) != 0) continue;
    std::string name = parent + "/rv-" + aHint + "-XXXXXX";
    if (mkdtemp(name.data())) return name;
  }
  return "";
}

std::string MakeTempDir(const std::string& aHint) {
  static std::atomic<int> counter{0};
  const std::string dir = TestSandbox().Root() + "/tmp/" + aHint + std::to_string(counter++);
  fs::create_directories(dir);
  return dir;
}
