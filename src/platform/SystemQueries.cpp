// Tests: tests/platform/ProcessLimitsTest.cpp tests/platform/ProcessHeapTest.cpp
#include "platform/SystemQueries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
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

uint64_t KiloByteField(const std::string& aFile, const std::string& aKey) {
  std::ifstream in(aFile);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(aKey + ":", 0) != 0) continue;
    // A figure past what 64 bits of bytes hold cannot be true: it reads as none.
    const uint64_t kB = std::strtoull(line.c_str() + aKey.size() + 1, nullptr, 10);
    return kB > std::numeric_limits<uint64_t>::max() / 1024 ? 0 : kB * 1024;
  }
  return 0;
}

std::string ReadText(const std::string& aFile) {
  std::ifstream in(aFile);
  std::string text;
  std::getline(in, text);
  return text;
}

bool IsDirectory(const std::string& aPath) {
  struct stat st;
  return stat(aPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Calls aVisit(folder, unified) for the folder of each of this process's control groups that carries
// aController, then for each folder above it up to the hierarchy's root: a limit anywhere on the way
// applies. /proc/self/cgroup lines are "id:controllers:path"; the unified hierarchy's is "0::path".
// Inside a cgroup namespace the path may not exist under the mount: the mount's own folder stands for it.
void VisitCgroups(const std::string& aRoot, const std::string& aSelfCgroup, const std::string& aController,
                  const std::function<void(const std::string&, bool)>& aVisit) {
  std::istringstream lines(aSelfCgroup);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1);
    std::string path = line.substr(b + 1);
    const bool unified = controllers.empty();
    std::string mount;
    if (unified) {
      mount = aRoot;
    } else {
      std::istringstream names(controllers);
      std::string name;
      bool has = false;
      while (std::getline(names, name, ',')) has = has || name == aController;
      if (!has) continue;
      for (const std::string& m : {aRoot + "/" + controllers, aRoot + "/" + aController})
        if (mount.empty() && IsDirectory(m)) mount = m;
      if (mount.empty()) continue;
    }
    while (!path.empty() && path.back() == '/') path.pop_back();
    if (!IsDirectory(mount + path)) path.clear();
    for (;;) {
      aVisit(mount + path, unified);
      if (path.empty()) break;
      path.erase(path.rfind('/'));
    }
  }
}

std::string SelfCgroupText(const std::string& aProc) {
  std::ifstream in(aProc + "/self/cgroup");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// A byte count, or kNoLimit for "max", v1's near-2^63 "unlimited" and anything unreadable.
uint64_t LimitValue(const std::string& aText) {
  if (aText.empty() || !std::isdigit(static_cast<unsigned char>(aText[0]))) return kNoLimit;
  const uint64_t v = std::strtoull(aText.c_str(), nullptr, 10);
  return v >= (uint64_t{1} << 62) ? kNoLimit : v;
}

// Of a group's page cache, what the kernel can drop without writing or taking it from a process's
// mappings: its inactive file pages less every mapped, dirty or written-back page (these figures count
// active pages too: the estimate errs low).
uint64_t DroppableCache(const std::string& aStatFile, bool aUnified) {
  const char* const keys[4][2] = {{"total_inactive_file", "inactive_file"},
                                  {"total_mapped_file", "file_mapped"},
                                  {"total_dirty", "file_dirty"},
                                  {"total_writeback", "file_writeback"}};
  uint64_t values[4] = {};
  std::ifstream in(aStatFile);
  std::string key;
  uint64_t value = 0;
  while (in >> key >> value)
    for (int k = 0; k < 4; ++k)
      if (key == keys[k][aUnified ? 1 : 0]) values[k] = value;
  const uint64_t kept = values[1] + values[2] + values[3];
  return values[0] > kept ? values[0] - kept : 0;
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

double CgroupProcessorQuota(const std::string& aCgroupRoot, const std::string& aSelfCgroup) {
  double quota = 0;
  auto lower = [&quota](double aQuota, double aPeriod) {
    if (aQuota > 0 && aPeriod > 0) quota = quota == 0 ? aQuota / aPeriod : std::min(quota, aQuota / aPeriod);
  };
  VisitCgroups(aCgroupRoot, aSelfCgroup, "cpu", [&](const std::string& aDir, bool aUnified) {
    if (aUnified) {
      // cpu.max: "max 100000" or "<quota> <period>".
      std::istringstream in(ReadText(aDir + "/cpu.max"));
      std::string q;
      double period = 0;
      if (in >> q >> period && q != "max") lower(std::strtod(q.c_str(), nullptr), period);
    } else {
      lower(std::strtod(ReadText(aDir + "/cpu.cfs_quota_us").c_str(), nullptr),
            std::strtod(ReadText(aDir + "/cpu.cfs_period_us").c_str(), nullptr));
    }
  });
  return quota;
}

uint64_t CgroupMemoryRoom(const std::string& aCgroupRoot, const std::string& aSelfCgroup) {
  uint64_t room = kNoLimit;
  VisitCgroups(aCgroupRoot, aSelfCgroup, "memory", [&](const std::string& aDir, bool aUnified) {
    const uint64_t limit = LimitValue(ReadText(aDir + (aUnified ? "/memory.max" : "/memory.limit_in_bytes")));
    if (limit == kNoLimit) return;
    uint64_t used = LimitValue(ReadText(aDir + (aUnified ? "/memory.current" : "/memory.usage_in_bytes")));
    // Usage counts the group's page cache: what the kernel drops at once goes back before an allocation
    // fails. v1's total_ figures cover the groups below, as its usage does.
    if (used != kNoLimit) used -= std::min(used, DroppableCache(aDir + "/memory.stat", aUnified));
    room = std::min(room, used == kNoLimit || used >= limit ? 0 : limit - used);
  });
  return room;
}

uint32_t AffinityProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int count = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  if (count <= 0) count = static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  return static_cast<uint32_t>(std::max(count, 1));
}

std::vector<uint32_t> AffinityProcessors() {
  std::vector<uint32_t> cpus;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (uint32_t c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}

uint64_t ProcStatIdleTicks(const std::string& aProcStat, const std::vector<uint32_t>& aCpus) {
  std::istringstream lines(aProcStat);
  std::string line;
  uint64_t idle = 0;
  while (std::getline(lines, line)) {
    // "cpuN user nice system idle iowait ...": the total line "cpu " has no number.
    if (line.rfind("cpu", 0) != 0 || line.size() < 4 || !std::isdigit(static_cast<unsigned char>(line[3]))) continue;
    std::istringstream fields(line.substr(3));
    uint64_t cpu = 0, user = 0, nice = 0, system = 0, idleTicks = 0, iowait = 0;
    if (!(fields >> cpu >> user >> nice >> system >> idleTicks)) continue;
    if (!(fields >> iowait)) iowait = 0;
    if (!aCpus.empty() && std::find(aCpus.begin(), aCpus.end(), cpu) == aCpus.end()) continue;
    idle += idleTicks + iowait;
  }
  return idle;
}

double IdleProcessorMs(const TSystemRoots& aRoots) {
  std::ifstream in(aRoots.Proc + "/stat");
  if (!in) return -1;
  std::ostringstream text;
  text << in.rdbuf();
  const long ticks = sysconf(_SC_CLK_TCK);
  return static_cast<double>(ProcStatIdleTicks(text.str(), AffinityProcessors())) * 1000.0 /
         static_cast<double>(ticks > 0 ? ticks : 100);
}

uint32_t UsableProcessorCount(const TSystemRoots& aRoots, uint32_t aAffinity) {
  uint32_t count = std::max(aAffinity, 1u);
  const double quota = CgroupProcessorQuota(aRoots.Cgroup, SelfCgroupText(aRoots.Proc));
  if (quota > 0) count = std::min(count, static_cast<uint32_t>(std::max(1.0, std::ceil(quota))));
  return count;
}

uint64_t UsableMemoryBytes(const TSystemRoots& aRoots) {
  const uint64_t available = KiloByteField(aRoots.Proc + "/meminfo", "MemAvailable");
  const uint64_t room = CgroupMemoryRoom(aRoots.Cgroup, SelfCgroupText(aRoots.Proc));
  return std::min(available == 0 ? kNoLimit : available, room);
}

// Read without allocating: it is asked when the address space may already be spent, where a new mapping
// (a stream's buffer, a string) could fail or, under a sanitizer, end the process.
uint64_t AddressSpaceLeftBytes() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kNoLimit;
  // Unreadable, the limit itself is the most there can be.
  uint64_t used = 0;
  const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char text[128];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (n > 0 && pageSize > 0) {
      text[n] = '\0';
      used = std::strtoull(text, nullptr, 10) * static_cast<uint64_t>(pageSize);
    }
  }
  return used >= limit.rlim_cur ? 0 : limit.rlim_cur - used;
}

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
