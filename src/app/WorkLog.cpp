#include "app/WorkLog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

std::FILE* LogFile() {
  // Opened once: a frame's line costs a formatted write only.
  static std::FILE* file = [] {
    const char* name = std::getenv("RV_STAGE_LOG");
    return name != nullptr && *name != '\0' ? std::fopen(name, "a") : nullptr;
  }();
  return file;
}

}  // namespace

void LogWork(const char* aWhat, const std::string& aText) {
  std::FILE* file = LogFile();
  if (file == nullptr) return;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const double seconds = std::chrono::duration<double>(now).count();
  std::fprintf(file, "%.6f %s %s\n", seconds, aWhat, aText.c_str());
  std::fflush(file);
}
