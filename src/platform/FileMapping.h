#pragma once
// A regular file opened for reading whole: its bytes mapped read-only, so that a reader of a whole file
// in memory gets it without a copy (its pages come from the page cache as they are read), and read at
// given offsets, for a reader that keeps only what it needs.
#include <cstddef>
#include <cstdint>
#include <string>

class TFileMapping {
 public:
  TFileMapping() = default;
  ~TFileMapping();
  TFileMapping(const TFileMapping&) = delete;
  TFileMapping& operator=(const TFileMapping&) = delete;

  // Opens aFileName when it is a regular file (a FIFO or a device could block or never end) and maps
  // it at the size it has now; false when it cannot be opened, is not a regular file or cannot be
  // mapped. A file that another program cuts short while it is mapped loses the pages past its new end:
  // reading them faults (SIGBUS).
  bool Open(const std::string& aFileName);
  std::uint64_t Size() const { return FSize; }
  // The mapped bytes, Size() of them (a valid pointer for an empty file too); nullptr until Open.
  const std::uint8_t* Data() const { return FData; }
  // Reads up to aBytes from aOffset: the count read (0 at the file's end), or -1 when the read fails.
  std::int64_t ReadAt(void* aBuffer, std::size_t aBytes, std::uint64_t aOffset) const;

 private:
  int FHandle = -1;
  std::uint64_t FSize = 0;
  const std::uint8_t* FData = nullptr;
  void* FMapped = nullptr;  // what munmap gets back; null for an empty file
};
