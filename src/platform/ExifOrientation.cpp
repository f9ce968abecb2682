// How a camera was held, from a JPEG's EXIF block, so that photos taken on their side load upright.
// Only the one tag of IFD0 is read and no link to another IFD is followed: a hostile block costs one
// bounded pass over at most its own bytes, and anything out of place counts as upright.
// Tests: tests/platform/PictureExifTest.cpp tests/platform/PictureOrientationTest.cpp
#include <cstring>

#include "platform/PictureSupport.h"

namespace rvpicture {

namespace {

constexpr std::size_t kExifHeaderBytes = 6;  // "Exif\0\0" before the TIFF header
constexpr std::size_t kTiffHeaderBytes = 8;  // byte order, 42, offset of IFD0
constexpr std::size_t kEntryBytes = 12;      // tag, type, count, value
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;

// Reads from the TIFF block in its byte order; the caller has checked that the bytes are there.
class TTiffBytes {
 public:
  TTiffBytes(const uint8_t* aData, bool aBigEndian) : FData(aData), FBigEndian(aBigEndian) {}
  uint16_t U16(std::size_t at) const {
    return FBigEndian ? uint16_t(FData[at] << 8 | FData[at + 1]) : uint16_t(FData[at] | FData[at + 1] << 8);
  }
  uint32_t U32(std::size_t at) const {
    const uint32_t a = U16(at), b = U16(at + 2);
    return FBigEndian ? a << 16 | b : b << 16 | a;
  }

 private:
  const uint8_t* FData;
  bool FBigEndian;
};

}  // namespace

int32_t ExifOrientation(const uint8_t* aData, std::size_t aSize) {
  if (aData == nullptr || aSize < kExifHeaderBytes + kTiffHeaderBytes ||
      std::memcmp(aData, "Exif\0\0", kExifHeaderBytes) != 0)
    return 1;
  // Offsets in the block count from the TIFF header.
  const uint8_t* tiff = aData + kExifHeaderBytes;
  const std::size_t size = aSize - kExifHeaderBytes;
  bool bigEndian = false;
  if (tiff[0] == 'M' && tiff[1] == 'M') {
    bigEndian = true;
  } else if (tiff[0] != 'I' || tiff[1] != 'I') {
    return 1;
  }
  const TTiffBytes r(tiff, bigEndian);
  if (r.U16(2) != 42) return 1;
  // IFD0 lies after the header and has room at least for its entry count.
  const uint32_t ifd = r.U32(4);
  if (ifd < kTiffHeaderBytes || ifd > size - 2) return 1;
  const uint32_t count = r.U16(ifd);
  if (count == 0 || count > (size - ifd - 2) / kEntryBytes) return 1;
  for (uint32_t k = 0; k < count; ++k) {
    const std::size_t at = ifd + 2 + std::size_t(k) * kEntryBytes;
    if (r.U16(at) != kOrientationTag) continue;
    if (r.U16(at + 2) != kTypeShort || r.U32(at + 4) != 1) return 1;
    // A SHORT value sits in the first two bytes of the value field, whatever the byte order.
    return ValidOrientation(r.U16(at + 8));
  }
  return 1;
}

}  // namespace rvpicture
