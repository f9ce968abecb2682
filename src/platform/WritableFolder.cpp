/*
 * Tests a folder by creating and removing a probe file named from the process id and a running
 * counter, which keeps concurrent probes apart.
 */
#include "platform/WritableFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace {

std::atomic<unsigned> gProbeCounter{0};

}  // namespace

bool FolderTakesFiles(const std::string& aFolder) {
  struct stat st;
  if (aFolder.empty() || stat(aFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  const std::string folder = aFolder.back() == '/' ? aFolder : aFolder + "/";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = folder + ".probe." + std::to_string(getpid()) + "-" + std::to_string(gProbeCounter++);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      unlink(name.c_str());
      return true;
    }
    // Only a name already taken earns another try, under the next counter value; other errors
    // settle the answer.
    if (errno != EEXIST) return false;
  }
  return false;
}
