// Autodesk Animator CEL and PIC reading: a 32-byte header (0x9119, width, height, position, 8 bits, no
// compression, the pixel count), 256 colours of 6 bits each, then the pixels, top row first.
// Tests: tests/platform/PictureMoreFormatsTest.cpp
#include <cstring>

#include "platform/Picture.h"
#include "platform/PictureSupport.h"

namespace {
constexpr const char* kCel = "CEL";
constexpr size_t kHeader = 32, kPalette = 768;
}  // namespace

void rvpicture::DecodeAutodesk(const uint8_t* aData, size_t aSize, TBitmap& aBmp) {
  const TReader r(kCel, aData, aSize);
  r.Need(0, kHeader, "truncated header");
  if (r.U16(0) != 0x9119) Unsupported(kCel, "not an Animator picture");
  const uint16_t width = r.U16(2), height = r.U16(4);
  const uint8_t depth = r.U8(10), compression = r.U8(11);
  const uint32_t count = r.U32(12);
  if (depth != 8) Unsupported(kCel, std::to_string(depth) + " bits");
  if (compression != 0) Unsupported(kCel, "compression " + std::to_string(compression));
  CheckSize(kCel, width, height);
  const size_t pixels = size_t(width) * height;
  // Some writers leave the count 0; any other value must be the picture's.
  if (count != 0 && count != pixels) Corrupt(kCel, "pixel count differs from the size");
  r.Need(kHeader, kPalette + pixels, "truncated data");

  std::vector<RGBQUAD> table(256);
  const uint8_t* p = r.At(kHeader);
  auto scale = [](uint8_t v) { return uint8_t((v & 63) << 2 | (v & 63) >> 4); };
  for (size_t i = 0; i < 256; ++i) table[i] = RGBQUAD{scale(p[3 * i + 2]), scale(p[3 * i + 1]), scale(p[3 * i]), 0};
  PrepareBitmap(aBmp, pf8bit, width, height, table);
  const uint8_t* s = r.At(kHeader + kPalette);
  for (int32_t y = 0; y < height; ++y) std::memcpy(aBmp.ScanLine(y), s + size_t(y) * width, width);
}

void TAutodeskImage::LoadFromBuffer(const void* aData, std::size_t aSize) {
  auto fresh = std::make_unique<TBitmap>();
  rvpicture::DecodeAutodesk(static_cast<const uint8_t*>(aData), aData ? aSize : 0, *fresh);
  FImage = std::move(fresh);
}
