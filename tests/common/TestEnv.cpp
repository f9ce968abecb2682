#include "common/TestEnv.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "platform/ProcessInfo.h"

namespace fs = std::filesystem;

TTestSandbox::TTestSandbox() {
  std::string tmpl = (fs::temp_directory_path() / "rvtest-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make the test sandbox");
  FRoot = tmpl;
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

std::string MakeTempDir(const std::string& aHint) {
  static std::atomic<int> counter{0};
  const std::string dir = TestSandbox().Root() + "/tmp/" + aHint + std::to_string(counter++);
  fs::create_directories(dir);
  return dir;
}
