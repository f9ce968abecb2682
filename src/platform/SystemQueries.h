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

struct TMountEntry {
  std::string Source;
  std::string MountPoint;
  std::string Type;
};
// The mounts of this process (/proc/self/mounts) in mount order, octal escapes ("\040") undone.
std::vector<TMountEntry> ListMounts();
