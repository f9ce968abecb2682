#pragma once
// A file opened for reading at given offsets, from several threads at once (each read names its
// own offset, so the readers share no file position).
#include <cstddef>
#include <cstdint>
#include <string>

class TFileReadAt {
 public:
  explicit TFileReadAt(const std::string& aFileName);
  ~TFileReadAt();
  TFileReadAt(const TFileReadAt&) = delete;
  TFileReadAt& operator=(const TFileReadAt&) = delete;

  bool IsOpen() const { return FHandle >= 0; }
  // Reads exactly aBytes from aOffset; false when the file ends first or a read fails.
  bool Read(void* aBuffer, std::size_t aBytes, std::uint64_t aOffset) const;
  // Reads up to aBytes from aOffset into aBuffer and sets aGot (0 at the file's end); false when a
  // read fails.
  bool ReadSome(void* aBuffer, std::size_t aBytes, std::uint64_t aOffset, std::size_t& aGot) const;

 private:
  int FHandle = -1;
};
