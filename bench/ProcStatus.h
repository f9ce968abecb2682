#pragma once
// What /proc/self/status says of this process's memory, for the benches' figures.
#include <cstdlib>
#include <fstream>
#include <string>

// A line of /proc/self/status ("VmRSS", "VmHWM", "VmPeak") in megabytes; -1 when missing.
inline double StatusMb(const char* aKey) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(aKey) + ":";
  while (std::getline(in, line))
    if (line.compare(0, key.size(), key) == 0) return std::strtod(line.c_str() + key.size(), nullptr) / 1024.0;
  return -1;
}
