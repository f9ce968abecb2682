#pragma once
// The file the streaming BMP writer (RastBmpFileManage.h) makes, with the position its seeks move: a
// write before the end overwrites (headers, ByteRow, tiles) as far as the end and appends the rest,
// one at the end appends, and either leaves the position after its last byte. The writer seeks only to
// bytes it has written or to the end. The bytes go to a temporary file that Commit puts in place;
// dropped without Commit, it removes that file and leaves the old one as it was.
#include <cstdint>
#include <string>

#include "platform/AtomicFile.h"

class TRastBmpOutFile {
 public:
  // Writes of the buffer's size or more go to the file without a copy; smaller ones are gathered.
  explicit TRastBmpOutFile(const std::string& aFileName, std::size_t aBufferBytes = 64 << 10)
      : FFile(aFileName, aBufferBytes) {}
  int64_t Size() const { return int64_t(FFile.Position()); }
  int64_t Position() const { return int64_t(FPos); }
  void Seek(int64_t aPos);
  void Write(const void* aData, int64_t aCount);
  // Zeros from the end up to aSize bytes, the position after them; nothing when the file is that long.
  void ExtendTo(int64_t aSize);
  // Bytes written before; false when they do not all lie before the end or cannot be read.
  bool Read(int64_t aOffset, void* aData, int64_t aCount) const;
  void Commit() { FFile.Commit(); }

 private:
  TAtomicFileWriter FFile;
  uint64_t FPos = 0;
};
