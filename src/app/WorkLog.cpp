// Tests: tests/app/WorkLogTest.cpp
#include "app/WorkLog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The file RV_STAGE_LOG names, opened again only when the name changes: a frame's line costs a
// formatted write.
std::FILE* LogFile() {
  static std::string name;
  static std::FILE* file = nullptr;
  const char* wanted = std::getenv("RV_STAGE_LOG");
  const std::string now = wanted != nullptr ? wanted : "";
  if (now != name) {
    if (file != nullptr) std::fclose(file);
    name = now;
    file = name.empty() ? nullptr : std::fopen(name.c_str(), "a");
  }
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
