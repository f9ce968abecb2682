/*
 * Moves bytes through a common stream interface, over a file descriptor or a growing byte vector.
 * The base class builds exact transfers, copying, position and size on the derived classes' Read,
 * Write and Seek. Those report trouble through short counts or -1, and ReadBuffer and WriteBuffer
 * turn a short count into an EStreamError. A memory stream is loaded and saved through the same
 * calls, except that SaveToFile hands its bytes straight to AtomicWriteFile.
 */
#include "platform/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"

// ---- TStream -----------------------------------------------------------------------------------

void TStream::ReadBuffer(void* Buffer, int32_t Count) {
  // What was already read stays consumed when this throws. A negative Count throws as well, as the
  // Read methods here return 0 for it.
  if (Count != 0 && Read(Buffer, Count) != Count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EStreamError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  // A Count of 0 means the whole source from its start; a positive one copies from the source's
  // current position.
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  if (Count < 0) throw EStreamError("Stream read error");
  constexpr int32_t kChunk = 64 * 1024;
  std::vector<uint8_t> buffer(static_cast<std::size_t>(std::min<int64_t>(Count, kChunk)));
  for (int64_t left = Count; left > 0;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(left, kChunk));
    Source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return Count;
}

int64_t TStream::Position() { return Seek(0, soFromCurrent); }

void TStream::SetPosition(int64_t Value) { Seek(Value, soFromBeginning); }

int64_t TStream::Size() {
  // The size is where a seek to the end lands, so the old position has to be noted first and put
  // back afterwards.
  const int64_t pos = Seek(0, soFromCurrent);
  const int64_t size = Seek(0, soFromEnd);
  Seek(pos, soFromBeginning);
  return size;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

// ---- TFileStream -------------------------------------------------------------------------------

TFileStream::TFileStream(const std::string& AFileName, uint16_t Mode) : FFileName(AFileName) {
  int flags = O_CLOEXEC;
  const bool create = (Mode & 0xFF00) == fmCreate;
  if (create) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    // Only the two lowest bits choose the access; other bits of Mode have no effect here.
    switch (Mode & 0x0003) {
      case fmOpenWrite: flags |= O_WRONLY; break;
      case fmOpenReadWrite: flags |= O_RDWR; break;
      default: flags |= O_RDONLY; break;
    }
  }
  struct stat old;
  // A file made read-only stays, also for root, whom open() lets truncate anything.
  const bool readOnly = create && !AFileName.empty() && stat(AFileName.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
                        (old.st_mode & 0222) == 0;
  FHandle = AFileName.empty() || readOnly ? -1 : open(AFileName.c_str(), flags, 0666);
  // errno is taken at once, before building the message can change it.
  int err = AFileName.empty() ? ENOENT : readOnly ? EACCES : errno;
  if (FHandle >= 0) {
    // Folders open read-only on Linux; the original cannot open them at all.
    struct stat st;
    if (fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
      close(FHandle);
      FHandle = -1;
      err = EISDIR;
    }
  }
  if (FHandle < 0) {
    throw EStreamError(
        std::string(create ? "Cannot create file \"" : "Cannot open file \"") + AFileName + "\". " + std::strerror(err),
        err, create ? TFileOp::Create : TFileOp::Open);
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) close(FHandle);
}

int32_t TFileStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  auto* p = static_cast<char*>(Buffer);
  int32_t done = 0;
  while (done < Count) {
    const ssize_t n = read(FHandle, p + done, static_cast<std::size_t>(Count - done));
    if (n < 0 && errno == EINTR) continue;
    // 0 is the end of the file and a negative count an error; both return what was read so far,
    // which may be less than Count.
    if (n <= 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

int32_t TFileStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  const auto* p = static_cast<const char*>(Buffer);
  int32_t done = 0;
  while (done < Count) {
    const ssize_t n = write(FHandle, p + done, static_cast<std::size_t>(Count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int whence = Origin == soFromCurrent ? SEEK_CUR : (Origin == soFromEnd ? SEEK_END : SEEK_SET);
  return lseek(FHandle, Offset, whence);
}

void TFileStream::SetSize(int64_t NewSize) {
  if (NewSize < 0 || ftruncate(FHandle, NewSize) != 0) {
    const int err = NewSize < 0 ? EINVAL : errno;
    throw EStreamError("Cannot set the size of \"" + FFileName + "\". " + std::strerror(err), err, TFileOp::Write);
  }
  // ftruncate leaves the offset alone. With it at 100 and a new size of 40 it moves back to 40, so
  // that the next write leaves no gap.
  if (Position() > NewSize) Seek(NewSize, soFromBeginning);
}

// ---- TMemoryStream -----------------------------------------------------------------------------

int32_t TMemoryStream::Read(void* Buffer, int32_t Count) {
  const auto size = static_cast<int64_t>(FData.size());
  if (Count <= 0 || FPosition < 0 || FPosition >= size) return 0;
  const auto n = static_cast<int32_t>(std::min<int64_t>(Count, size - FPosition));
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
  // Count is subtracted from the limit rather than added to the position, so the test itself
  // cannot overflow.
  if (Count <= 0 || FPosition < 0 || FPosition > static_cast<int64_t>(FData.max_size()) - Count) return 0;
  const int64_t end = FPosition + Count;
  // Writing 2 bytes at position 10 of a 4-byte stream makes it 12 long; a write inside the data
  // overwrites without growing.
  if (end > static_cast<int64_t>(FData.size())) FData.resize(static_cast<std::size_t>(end));
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<std::size_t>(Count));
  FPosition = end;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t base = 0;
  if (Origin == soFromCurrent) base = FPosition;
  if (Origin == soFromEnd) base = static_cast<int64_t>(FData.size());
  int64_t target;
  // A refused seek leaves the position as it was.
  if (__builtin_add_overflow(base, Offset, &target) || target < 0) return -1;
  FPosition = target;  // past the end is allowed; a write there fills the gap with zeros
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0 || static_cast<uint64_t>(NewSize) > FData.max_size()) throw EStreamError("Invalid stream size");
  FData.resize(static_cast<std::size_t>(NewSize));
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  // clear alone keeps the capacity; this asks for the memory to be released.
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
  Stream.SetPosition(0);
  const int64_t size = Stream.Size();
  if (size < 0 || static_cast<uint64_t>(size) > FData.max_size()) throw EStreamError("Stream read error");
  // Filled aside and swapped in at the end, so a read that throws leaves the old contents and
  // position untouched.
  std::vector<uint8_t> data(static_cast<std::size_t>(size));
  for (int64_t done = 0; done < size;) {
    // ReadBuffer counts in int32_t, so larger data goes in several pieces.
    const auto n = static_cast<int32_t>(std::min<int64_t>(size - done, std::numeric_limits<int32_t>::max()));
    Stream.ReadBuffer(data.data() + done, n);
    done += n;
  }
  FData.swap(data);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

// Writes everything from the first byte whatever FPosition is, at the target's current position,
// and moves only the target.
void TMemoryStream::SaveToStream(TStream& Stream) const {
  const auto size = static_cast<int64_t>(FData.size());
  for (int64_t done = 0; done < size;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(size - done, std::numeric_limits<int32_t>::max()));
    Stream.WriteBuffer(FData.data() + done, n);
    done += n;
  }
}

void TMemoryStream::SaveToFile(const std::string& FileName) const {
  try {
    AtomicWriteFile(FileName, FData.data(), FData.size());
  } catch (const EInOutError& e) {
    // Callers then meet the same exception type as for other stream failures; only the message is
    // carried over.
    throw EStreamError(e.what());
  }
}
