/*
 * Treats FFile.Position() as the file's size and FPos as the movable position, so a write is split
 * at the end into a patch of existing bytes and an append.
 */
#include "rasterio/RastBmpOutFile.h"

#include <algorithm>
#include <cassert>
#include <vector>

void TRastBmpOutFile::Seek(int64_t aPos) {
  assert(aPos >= 0 && aPos <= Size());
  FPos = uint64_t(aPos);
}

void TRastBmpOutFile::Write(const void* aData, int64_t aCount) {
  const uint8_t* p = static_cast<const uint8_t*>(aData);
  uint64_t count = uint64_t(std::max<int64_t>(aCount, 0));
  const uint64_t end = FFile.Position();
  if (FPos < end && count > 0) {
    // With 100 bytes in the file, FPos 90 and count 30, n is 10: ten bytes are patched and twenty
    // appended.
    const uint64_t n = std::min(count, end - FPos);
    FFile.Patch(FPos, p, size_t(n));
    p += n, FPos += n, count -= n;
  }
  if (count > 0) {
    FFile.Write(p, size_t(count));
    FPos += count;
  }
}

void TRastBmpOutFile::ExtendTo(int64_t aSize) {
  static const std::vector<uint8_t> zeros(1 << 20, 0);
  if (Size() >= aSize) return;
  // A seek may have left FPos inside the file, where the zeros would overwrite data.
  FPos = FFile.Position();
  while (Size() < aSize) Write(zeros.data(), std::min<int64_t>(aSize - Size(), int64_t(zeros.size())));
}

bool TRastBmpOutFile::Read(int64_t aOffset, void* aData, int64_t aCount) const {
  if (aOffset < 0 || aCount < 0 || aOffset + aCount > Size()) return false;
  return FFile.ReadBack(uint64_t(aOffset), aData, size_t(aCount));
}
