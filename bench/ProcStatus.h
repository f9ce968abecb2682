#pragma once
// What /proc/self/status says of this process's memory, and what its memory control group charges, for
// the benches' figures.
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

// The usage of this process's memory control group in megabytes (cgroup v1 or v2 at /sys/fs/cgroup);
// -1 when it cannot be read.
inline double GroupUsageMb() {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    const size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1), path = line.substr(second + 1);
    std::string file;
    if (controllers == "memory")
      file = "/sys/fs/cgroup/memory" + path + "/memory.usage_in_bytes";
    else if (controllers.empty())
      file = "/sys/fs/cgroup" + path + "/memory.current";
    else
      continue;
    std::ifstream usage(file);
    if (double bytes = -1; usage >> bytes) return bytes / 1048576.0;
  }
  return -1;
}
