#include "platform/FileMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

TFileMapping::~TFileMapping() {
  if (FMapped) munmap(FMapped, std::size_t(FSize));
  if (FHandle >= 0) close(FHandle);
}

bool TFileMapping::Open(const std::string& aFileName) {
  if (FHandle >= 0) return false;
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer before its type could be checked.
  const int fd = open(aFileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      std::uint64_t(st.st_size) > std::numeric_limits<std::size_t>::max()) {
    close(fd);
    return false;
  }
  const std::size_t size = std::size_t(st.st_size);
  if (size == 0) {
    static const std::uint8_t kNothing = 0;
    FData = &kNothing;
  } else {
    // Mapping costs no memory by itself: a page counts once it is read.
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
      close(fd);
      return false;
    }
    FMapped = p;
    FData = static_cast<const std::uint8_t*>(p);
  }
  FHandle = fd;
  FSize = size;
  return true;
}

std::int64_t TFileMapping::ReadAt(void* aBuffer, std::size_t aBytes, std::uint64_t aOffset) const {
  if (FHandle < 0 || aOffset > std::uint64_t(std::numeric_limits<off_t>::max())) return -1;
  for (;;) {
    const ssize_t got = pread(FHandle, aBuffer, aBytes, off_t(aOffset));
    if (got < 0 && errno == EINTR) continue;
    return got < 0 ? -1 : std::int64_t(got);
  }
}
