// Tests: tests/utility/MscUtilityTest.cpp tests/math2d/M2dGVariableTest.cpp
#include "platform/ProcessInfo.h"

#include <unistd.h>

#include <fstream>
#include <optional>

namespace {
std::optional<std::string>& ExeOverride() {
  static std::optional<std::string> name;
  return name;
}
}  // namespace

std::string ExecutableFileName() {
  if (ExeOverride()) return *ExeOverride();
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  // readlink adds no terminating zero, so the string is built from the returned length; a failure
  // gives an empty name.
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

void SetExecutableFileName(const std::string& aFileName) { ExeOverride() = aFileName; }

bool DebuggerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The line reads like "TracerPid:", a tab and 0: substr(10) drops the label, stoi skips the
    // tab, and 0 means no tracer.
    if (line.rfind("TracerPid:", 0) == 0) return std::stoi(line.substr(10)) != 0;
  }
  return false;
}
