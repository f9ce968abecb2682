#include "platform/SystemQueries.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::vector<pid_t> ProcessIds() {
  std::vector<pid_t> pids;
  DIR* d = opendir("/proc");
  if (!d) return pids;
  while (const dirent* e = readdir(d)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid > 0 && end && *end == '\0') pids.push_back(static_cast<pid_t>(pid));
  }
  closedir(d);
  std::sort(pids.begin(), pids.end());
  return pids;
}

bool ReadLink(const std::string& aLink, std::string& aTarget) {
  char buf[4096];
  const ssize_t n = readlink(aLink.c_str(), buf, sizeof buf);
  if (n <= 0 || n == static_cast<ssize_t>(sizeof buf)) return false;
  aTarget.assign(buf, static_cast<std::size_t>(n));
  return true;
}

bool HoldsInode(pid_t aPid, dev_t aDev, ino_t aIno) {
  const std::string base = "/proc/" + std::to_string(aPid);
  if (DIR* d = opendir((base + "/fd").c_str())) {
    bool found = false;
    while (const dirent* e = readdir(d)) {
      struct stat st;
      if (e->d_name[0] != '.' && stat((base + "/fd/" + e->d_name).c_str(), &st) == 0 && st.st_dev == aDev &&
          st.st_ino == aIno) {
        found = true;
        break;
      }
    }
    closedir(d);
    if (found) return true;
  }
  // maps: "start-end perms offset major:minor inode path"; the device is in hexadecimal.
  std::ifstream maps(base + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream in(line);
    std::string range, perms, offset, dev;
    unsigned long long ino = 0;
    if (!(in >> range >> perms >> offset >> dev >> ino) || ino != aIno) continue;
    const std::size_t colon = dev.find(':');
    if (colon == std::string::npos) continue;
    const unsigned long major = std::strtoul(dev.substr(0, colon).c_str(), nullptr, 16);
    const unsigned long minor = std::strtoul(dev.substr(colon + 1).c_str(), nullptr, 16);
    if (makedev(major, minor) == aDev) return true;
  }
  return false;
}

uint64_t KiloByteField(const char* aFile, const std::string& aKey) {
  std::ifstream in(aFile);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(aKey + ":", 0) != 0) continue;
    return std::strtoull(line.c_str() + aKey.size() + 1, nullptr, 10) * 1024;
  }
  return 0;
}

std::string UnescapeMountField(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
      out += static_cast<char>(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::vector<TProcessEntry> ListProcesses() {
  std::vector<TProcessEntry> list;
  for (const pid_t pid : ProcessIds()) {
    TProcessEntry e;
    e.Pid = pid;
    if (ReadLink("/proc/" + std::to_string(pid) + "/exe", e.ExeFile)) list.push_back(std::move(e));
  }
  return list;
}

bool FileOpenByAnyProcess(const std::string& aFileName) {
  struct stat target;
  if (stat(aFileName.c_str(), &target) != 0) return false;
  for (const pid_t pid : ProcessIds())
    if (HoldsInode(pid, target.st_dev, target.st_ino)) return true;
  return false;
}

uint64_t ResidentSetBytes() { return KiloByteField("/proc/self/status", "VmRSS"); }

uint64_t AvailableMemoryBytes() { return KiloByteField("/proc/meminfo", "MemAvailable"); }

std::vector<TMountEntry> ListMounts() {
  std::vector<TMountEntry> mounts;
  std::ifstream in("/proc/self/mounts");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    TMountEntry m;
    if (!(fields >> m.Source >> m.MountPoint >> m.Type)) continue;
    m.Source = UnescapeMountField(m.Source);
    m.MountPoint = UnescapeMountField(m.MountPoint);
    mounts.push_back(std::move(m));
  }
  return mounts;
}
