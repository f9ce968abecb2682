#pragma once
// What /proc tells about processes, memory and mounted file systems.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct TProcessEntry {
  pid_t Pid = 0;
  std::string ExeFile;  // the full name of the running program
};
// Every process whose program can be read (/proc/<pid>/exe), in process-id order; the others are left
// out. A program file deleted after it started keeps the kernel's " (deleted)" suffix.
std::vector<TProcessEntry> ListProcesses();

// Whether some process (this one included) holds the file open or mapped: its device and inode are
// looked for among /proc/*/fd and /proc/*/maps. False for a missing file. Processes of other users
// that cannot be inspected are not seen.
bool FileOpenByAnyProcess(const std::string& aFileName);

// The resident set of this process in bytes (VmRSS); 0 when it cannot be read.
uint64_t ResidentSetBytes();
// The memory available for new programs in bytes (MemAvailable); 0 when it cannot be read.
uint64_t AvailableMemoryBytes();

// Where the system's readings are found: tests point them at a tree of their own.
struct TSystemRoots {
  std::string Proc = "/proc";
  std::string Cgroup = "/sys/fs/cgroup";
};

// What this process may use, for work that sizes itself (helper threads, caches). Limits that cannot be
// read count as none.
// The processors of its affinity mask (the online processors when that cannot be read); at least 1.
uint32_t AffinityProcessorCount();
// The processors it may run on: aAffinity lowered to its control groups' CPU quota (rounded up: 1.5
// processors of quota keep 2 busy half the time); at least 1.
uint32_t UsableProcessorCount(const TSystemRoots& aRoots = TSystemRoots(),
                              uint32_t aAffinity = AffinityProcessorCount());
// The memory it may still take: the smallest of MemAvailable and the room left under each of its memory
// control groups' limits, up to the root; UINT64_MAX when none of them can be read.
uint64_t UsableMemoryBytes(const TSystemRoots& aRoots = TSystemRoots());
// The address space left under RLIMIT_AS (the limit less VmSize); UINT64_MAX without a limit.
uint64_t AddressSpaceLeftBytes();
// The same readings from a given control-group file system root and /proc/self/cgroup text: the CPU
// quota in processors (0: none) and the memory room in bytes (UINT64_MAX: none). Of a group's page cache
// only what the kernel drops at once before it fails an allocation counts as room: inactive file pages
// less every mapped, dirty or written-back one (a program's mapped code stays charged while it runs, and
// is only read back in, over and over, when taken).
double CgroupProcessorQuota(const std::string& aCgroupRoot, const std::string& aSelfCgroup);
uint64_t CgroupMemoryRoom(const std::string& aCgroupRoot, const std::string& aSelfCgroup);

// The processors of this process's affinity mask, by number (empty when it cannot be read).
std::vector<uint32_t> AffinityProcessors();
// The idle time (idle and iowait) of the processors aCpus (every one when empty) in a /proc/stat text,
// in clock ticks (sysconf(_SC_CLK_TCK) a second); 0 where none of them is listed.
uint64_t ProcStatIdleTicks(const std::string& aProcStat, const std::vector<uint32_t>& aCpus);
// The idle time so far of the processors of this process's affinity mask, in processor-ms (-1 when
// /proc/stat cannot be read): over the wall-clock ms between two readings, their difference is how many
// of them stood idle.
double IdleProcessorMs(const TSystemRoots& aRoots = TSystemRoots());

struct TMountEntry {
  std::string Source;
  std::string MountPoint;
  std::string Type;
};
// The mounts of this process (/proc/self/mounts) in mount order, octal escapes ("\040") undone.
std::vector<TMountEntry> ListMounts();
