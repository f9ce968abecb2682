// Photoshop PSD reading: the flattened composite at the end of the file (layers are skipped by their
// length). Bitmap, grey, indexed, RGB and CMYK pictures at 1, 8 or 16 bits, raw or PackBits; the
// channel after the colours is taken as alpha. PSB, 32-bit samples, ZIP data and the other colour
// modes are valid files this reader does not handle.
// Tests: tests/platform/PictureMoreFormatsTest.cpp tests/platform/PictureCodecTest.cpp
#include <algorithm>
#include <cstring>

#include "platform/Picture.h"
#include "platform/PictureSupport.h"

namespace {

constexpr const char* kPsd = "PSD";

enum : uint16_t { pmBitmap = 0, pmGrey = 1, pmIndexed = 2, pmRgb = 3, pmCmyk = 4 };

uint16_t Be16(const rvpicture::TReader& r, size_t at) {
  r.Need(at, 2, "truncated data");
  return uint16_t(r.At(at)[0] << 8 | r.At(at)[1]);
}

uint32_t Be32(const rvpicture::TReader& r, size_t at) { return uint32_t(Be16(r, at)) << 16 | Be16(r, at + 2); }

// PackBits: n < 128 takes n + 1 literal bytes, n > 128 repeats the next byte 257 - n times, 128 is
// nothing. The row must come out exactly aCount bytes long.
void UnpackBits(const rvpicture::TReader& r, size_t aAt, size_t aPacked, uint8_t* aOut, size_t aCount) {
  r.Need(aAt, aPacked, "truncated image data");
  const uint8_t* s = r.At(aAt);
  const uint8_t* end = s + aPacked;
  size_t done = 0;
  while (s < end) {
    const uint8_t n = *s++;
    if (n < 128) {
      const size_t k = size_t(n) + 1;
      if (k > size_t(end - s) || k > aCount - done) rvpicture::Corrupt(kPsd, "run past the end of a row");
      std::memcpy(aOut + done, s, k);
      s += k;
      done += k;
    } else if (n > 128) {
      const size_t k = 257 - size_t(n);
      if (s == end || k > aCount - done) rvpicture::Corrupt(kPsd, "run past the end of a row");
      std::memset(aOut + done, *s++, k);
      done += k;
    }
  }
  if (done != aCount) rvpicture::Corrupt(kPsd, "row shorter than the width");
}

}  // namespace

void rvpicture::DecodePsd(const uint8_t* aData, size_t aSize, TBitmap& aBmp) {
  const TReader r(kPsd, aData, aSize);
  r.Need(0, 26, "truncated header");
  if (std::memcmp(r.At(0), "8BPS", 4) != 0) Unsupported(kPsd, "not a PSD file");
  const uint16_t version = Be16(r, 4), channels = Be16(r, 12), depth = Be16(r, 22), mode = Be16(r, 24);
  const uint32_t height = Be32(r, 14), width = Be32(r, 18);
  if (version == 2) Unsupported(kPsd, "large document format (PSB)");
  if (version != 1) Corrupt(kPsd, "version " + std::to_string(version));
  if (channels < 1 || channels > 56) Corrupt(kPsd, std::to_string(channels) + " channels");
  if (depth != 1 && depth != 8 && depth != 16 && depth != 32) Corrupt(kPsd, std::to_string(depth) + " bits");
  if (depth == 32) Unsupported(kPsd, "32-bit samples");
  CheckSize(kPsd, width, height);
  const int colours = mode == pmBitmap || mode == pmGrey || mode == pmIndexed ? 1
                      : mode == pmRgb                                         ? 3
                      : mode == pmCmyk                                        ? 4
                                                                              : 0;
  if (colours == 0) Unsupported(kPsd, "colour mode " + std::to_string(mode));
  if ((mode == pmBitmap) != (depth == 1))
    Unsupported(kPsd, "colour mode " + std::to_string(mode) + " at " + std::to_string(depth) + " bits");
  if (mode == pmIndexed && depth != 8) Unsupported(kPsd, "indexed colours at 16 bits");
  if (channels < colours) Corrupt(kPsd, "fewer channels than the colour mode needs");
  const bool alpha = channels > colours && mode != pmBitmap && mode != pmIndexed;
  const int used = colours + (alpha ? 1 : 0);

  // Colour mode data, image resources, layer and mask information: each a 4-byte length and its bytes.
  size_t pos = 26;
  std::vector<RGBQUAD> table;
  for (int section = 0; section < 3; ++section) {
    const uint32_t length = Be32(r, pos);
    r.Need(pos + 4, length, "truncated section");
    if (section == 0 && mode == pmIndexed) {
      if (length < 768) Corrupt(kPsd, "colour table too short");
      const uint8_t* p = r.At(pos + 4);
      table.resize(256);
      for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{p[512 + i], p[256 + i], p[i], 0};
    }
    pos += 4 + size_t(length);
  }

  const uint16_t compression = Be16(r, pos);
  pos += 2;
  if (compression == 2 || compression == 3) Unsupported(kPsd, "ZIP-compressed image data");
  if (compression > 1) Corrupt(kPsd, "compression " + std::to_string(compression));
  const size_t rowBytes = (size_t(width) * depth + 7) / 8;
  // The channels we use, each height rows of rowBytes; the data must be able to fill them first.
  std::vector<std::vector<uint8_t>> planes(static_cast<size_t>(used));
  if (compression == 0) {
    r.Need(pos, rowBytes * height * used, "truncated image data");
    for (int c = 0; c < used; ++c)
      planes[c].assign(r.At(pos + rowBytes * height * c), r.At(pos + rowBytes * height * (c + 1)));
  } else {
    const size_t rows = size_t(height) * channels;
    r.Need(pos, rows * 2, "truncated row lengths");
    size_t packed = 0;
    for (size_t i = 0; i < size_t(height) * used; ++i) packed += Be16(r, pos + 2 * i);
    // A packet of 2 bytes gives at most 128.
    if (packed * 64 < rowBytes * height * used) Corrupt(kPsd, "image data too short for the size");
    size_t at = pos + rows * 2;
    for (int c = 0; c < used; ++c) {
      planes[c].resize(rowBytes * height);
      for (uint32_t y = 0; y < height; ++y) {
        const size_t n = Be16(r, pos + 2 * (size_t(c) * height + y));
        UnpackBits(r, at, n, planes[c].data() + rowBytes * y, rowBytes);
        at += n;
      }
    }
  }

  // One sample of channel c at pixel i, as 8 bits.
  auto sample = [&](int c, size_t row, size_t x) -> uint8_t {
    const uint8_t* p = planes[size_t(c)].data() + row * rowBytes;
    if (depth == 16) return uint8_t((uint32_t(p[2 * x] << 8 | p[2 * x + 1]) * 255 + 32767) / 65535);
    return p[x];
  };
  const int32_t w = int32_t(width), h = int32_t(height);
  if (mode == pmBitmap) {
    // 1 is black.
    PrepareBitmap(aBmp, pf1bit, w, h, {RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 0, 0}});
    for (int32_t y = 0; y < h; ++y) std::memcpy(aBmp.ScanLine(y), planes[0].data() + rowBytes * y, rowBytes);
    return;
  }
  if ((mode == pmGrey || mode == pmIndexed) && !alpha) {
    PrepareBitmap(aBmp, pf8bit, w, h, mode == pmIndexed ? table : GreyTable());
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* d = aBmp.ScanLine(y);
      for (int32_t x = 0; x < w; ++x) d[x] = sample(0, size_t(y), size_t(x));
    }
    return;
  }
  PrepareBitmap(aBmp, alpha ? pf32bit : pf24bit, w, h);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* d = aBmp.ScanLine(y);
    for (int32_t x = 0; x < w; ++x, d += alpha ? 4 : 3) {
      uint8_t red, green, blue;
      if (mode == pmGrey) {
        red = green = blue = sample(0, size_t(y), size_t(x));
      } else if (mode == pmRgb) {
        red = sample(0, size_t(y), size_t(x));
        green = sample(1, size_t(y), size_t(x));
        blue = sample(2, size_t(y), size_t(x));
      } else {  // CMYK is stored inverted: 255 is no ink
        const uint32_t k = sample(3, size_t(y), size_t(x));
        red = uint8_t((sample(0, size_t(y), size_t(x)) * k + 127) / 255);
        green = uint8_t((sample(1, size_t(y), size_t(x)) * k + 127) / 255);
        blue = uint8_t((sample(2, size_t(y), size_t(x)) * k + 127) / 255);
      }
      d[0] = blue;
      d[1] = green;
      d[2] = red;
      if (!alpha) continue;
      // The composite is stored matted against white: take the white out again.
      const int32_t a = d[3] = sample(colours, size_t(y), size_t(x));
      if (a > 0 && a < 255)
        for (int k = 0; k < 3; ++k)
          d[k] = uint8_t(std::clamp((int32_t(d[k]) * 255 - 255 * (255 - a) + a / 2) / a, 0, 255));
    }
  }
}

void TPsdImage::LoadFromBuffer(const void* aData, std::size_t aSize) {
  auto fresh = std::make_unique<TBitmap>();
  rvpicture::DecodePsd(static_cast<const uint8_t*>(aData), aData ? aSize : 0, *fresh);
  FImage = std::move(fresh);
}
