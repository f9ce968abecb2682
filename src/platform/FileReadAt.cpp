// Tests: tests/platform/SysUtilsTest.cpp tests/modelio/OpglModelLoadStl*Test.cpp
#include "platform/FileReadAt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

// A failed open raises nothing: FHandle stays negative, and ReadSome then returns false.
TFileReadAt::TFileReadAt(const std::string& aFileName) { FHandle = ::open(aFileName.c_str(), O_RDONLY | O_CLOEXEC); }

TFileReadAt::~TFileReadAt() {
  if (FHandle >= 0) ::close(FHandle);
}

bool TFileReadAt::Read(void* aBuffer, std::size_t aBytes, std::uint64_t aOffset) const {
  auto* at = static_cast<char*>(aBuffer);
  while (aBytes > 0) {
    std::size_t got = 0;
    // One pread may deliver fewer bytes than asked, hence the loop. A count of 0 means the file
    // ended early; without that test the loop would never finish. Bytes already read stay in
    // aBuffer.
    if (!ReadSome(at, aBytes, aOffset, got) || got == 0) return false;
    at += got;
    aBytes -= got;
    aOffset += got;
  }
  return true;
}

bool TFileReadAt::ReadSome(void* aBuffer, std::size_t aBytes, std::uint64_t aOffset, std::size_t& aGot) const {
  aGot = 0;
  if (FHandle < 0) return false;
  for (;;) {
    const ssize_t got = ::pread(FHandle, aBuffer, aBytes, static_cast<off_t>(aOffset));
    // A signal interrupted the call before it read anything, so the same read is repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    aGot = static_cast<std::size_t>(got);
    return true;
  }
}
