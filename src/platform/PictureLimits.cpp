// The memory cap of the picture readers (PictureLimits.h) and the checks they share with it.
// Tests: tests/platform/PictureBombTest.cpp
#include "platform/PictureLimits.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/PictureSupport.h"

namespace {

// Decides whether a picture's declared size is acceptable before memory is spent on it, and how
// far a drawing must shrink. CheckImageBytes first tests the sides and the pixel count, then the
// bytes against MaxImageBytes. The settable cap is the one value that changes at run time.
constexpr int64_t kDefaultMaxImageBytes = int64_t(768) << 20;
// Atomic, so the cap can be changed while other threads load pictures. Relaxed order is enough
// because no other data depends on it.
std::atomic<int64_t> gMaxImageBytes{kDefaultMaxImageBytes};

// Gives 0 when the system does not report its memory; MaxImageBytes then uses the settable cap
// alone.
int64_t PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && page > 0 ? int64_t(pages) * page : 0;
}

// Rounds up, so one byte over 768 MiB reads as 769 MB.
std::string Megabytes(int64_t aBytes) { return std::to_string((aBytes + (1 << 20) - 1) >> 20) + " MB"; }

}  // namespace

int64_t rvpicture::MaxImageBytes() {
  // Measured once. With the default cap, a 2 GiB machine is limited to 512 MiB, while an 8 GiB one
  // keeps 768 MiB.
  static const int64_t share = PhysicalMemory() / 4;
  const int64_t cap = gMaxImageBytes.load(std::memory_order_relaxed);
  return share > 0 ? std::min(cap, share) : cap;
}

void rvpicture::SetMaxImageBytes(int64_t aBytes) {
  gMaxImageBytes.store(aBytes > 0 ? aBytes : kDefaultMaxImageBytes, std::memory_order_relaxed);
}

void rvpicture::CheckDrawingSize(const char* aFormat, int64_t aWidth, int64_t aHeight) {
  if (aWidth < 1 || aHeight < 1) Corrupt(aFormat, "empty image");
  // Each side is tested before the product, which keeps huge declared sides from overflowing the
  // multiplication.
  if (aWidth > TBitmap::MaxPixels || aHeight > TBitmap::MaxPixels || aWidth * aHeight > TBitmap::MaxPixels)
    Corrupt(aFormat, "image too large (" + std::to_string(aWidth) + " x " + std::to_string(aHeight) + " pixels)");
}

std::string rvpicture::ImageBytesRefusal(int64_t aWidth, int64_t aHeight, int32_t aBits) {
  const int64_t bytes = rvpixel::Stride(aWidth, aBits) * aHeight, limit = MaxImageBytes();
  if (bytes <= limit) return {};
  return "image too large for memory (" + std::to_string(aWidth) + " x " + std::to_string(aHeight) + " pixels need " +
         Megabytes(bytes) + ", the limit is " + Megabytes(limit) + ")";
}

void rvpicture::CheckImageBytes(const char* aFormat, int64_t aWidth, int64_t aHeight, int32_t aBits) {
  CheckDrawingSize(aFormat, aWidth, aHeight);
  const std::string refusal = ImageBytesRefusal(aWidth, aHeight, aBits);
  if (!refusal.empty()) Unsupported(aFormat, refusal);
}

// aBestRatio must be at least 1, as it divides. The quotient rounds up: at a ratio of 100, 1001
// raw bytes need 11 data bytes.
void rvpicture::CheckCompressedSize(const char* aFormat, int64_t aRawBytes, int64_t aDataBytes, int64_t aBestRatio) {
  // Division keeps huge ratios and sizes from overflowing.
  if (aDataBytes <= 0 || (aRawBytes + aBestRatio - 1) / aBestRatio > aDataBytes)
    Corrupt(aFormat, "pixel data too short for the image size (" + std::to_string(aDataBytes) + " bytes for " +
                         std::to_string(aRawBytes) + " bytes of pixels)");
}

double rvpicture::MetafileScale(int64_t aWidth, int64_t aHeight) {
  constexpr double kMaxSide = 16384;
  if (aWidth < 1 || aHeight < 1) return 1;
  const double w = double(aWidth), h = double(aHeight);
  // The square root spreads the reduction over both sides: 8192 x 4096 is four times the pixel
  // limit, so the scale is 0.5. The side limits catch thin drawings: 32768 x 1 also gives 0.5.
  return std::min({1.0, std::sqrt(double(MaxMetafilePixels) / (w * h)), kMaxSide / w, kMaxSide / h});
}
