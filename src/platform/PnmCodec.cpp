// Netpbm reading: P1 to P3 (plain text) and P4 to P6 (raw). Only the first image of a file is read.
// Tests: tests/platform/PictureCodecTest.cpp tests/platform/PictureHandOverTest.cpp
#include <algorithm>
#include <cstring>

#include "platform/Parallel.h"
#include "platform/Picture.h"
#include "platform/PictureSupport.h"

namespace {

constexpr const char* kPnm = "PNM";

class TPnmScanner {
 public:
  explicit TPnmScanner(const rvpicture::TReader& r) : R(r) {}
  // Passes blanks and comments ('#' to the end of the line).
  void SkipSpace() {
    while (Pos < R.Size()) {
      const uint8_t c = *R.At(Pos);
      if (c == '#') {
        while (Pos < R.Size() && *R.At(Pos) != '\n' && *R.At(Pos) != '\r') ++Pos;
      } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        ++Pos;
      } else {
        break;
      }
    }
  }
  // A decimal number up to aMax.
  uint32_t Number(uint32_t aMax, const char* aWhat) {
    SkipSpace();
    if (Pos >= R.Size() || !IsDigit(*R.At(Pos))) rvpicture::Corrupt(kPnm, aWhat);
    uint64_t v = 0;
    while (Pos < R.Size() && IsDigit(*R.At(Pos))) {
      v = v * 10 + (*R.At(Pos) - '0');
      if (v > aMax) rvpicture::Corrupt(kPnm, std::string(aWhat) + " out of range");
      ++Pos;
    }
    return uint32_t(v);
  }
  // One '0' or '1' of a plain bitmap (the digits need not be separated).
  uint8_t Bit() {
    SkipSpace();
    if (Pos >= R.Size() || (*R.At(Pos) != '0' && *R.At(Pos) != '1')) rvpicture::Corrupt(kPnm, "bad bit");
    return uint8_t(*R.At(Pos++) - '0');
  }
  static bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

  const rvpicture::TReader& R;
  size_t Pos = 0;
};

}  // namespace

void rvpicture::DecodePnm(const uint8_t* aData, size_t aSize, TBitmap& aBmp) {
  const TReader r(kPnm, aData, aSize);
  if (!r.Has(0, 2) || r.U8(0) != 'P' || r.U8(1) < '1' || r.U8(1) > '6') Unsupported(kPnm, "not a PNM file");
  const int kind = r.U8(1) - '0';
  const bool plain = kind <= 3;
  const int channels = kind == 3 || kind == 6 ? 3 : 1;
  const bool bitmap = kind == 1 || kind == 4;
  TPnmScanner s(r);
  s.Pos = 2;
  const uint32_t w = s.Number(0x7FFFFFFF, "bad width");
  const uint32_t h = s.Number(0x7FFFFFFF, "bad height");
  const uint32_t maxVal = bitmap ? 1 : s.Number(65535, "bad maximum value");
  if (maxVal == 0) Corrupt(kPnm, "maximum value 0");
  CheckSize(kPnm, w, h);
  // Raw data starts after exactly one blank.
  if (!plain) {
    if (s.Pos >= r.Size()) Corrupt(kPnm, "truncated header");
    ++s.Pos;
  }
  const size_t samples = size_t(w) * h * channels;
  const size_t sampleBytes = maxVal > 255 ? 2 : 1;
  const size_t rest = r.Size() - s.Pos;
  // Prove the data can fill the image before allocating it.
  if (kind == 4 ? rest < size_t((w + 7) / 8) * h : plain ? rest < samples : rest < samples * sampleBytes)
    Corrupt(kPnm, "truncated image data");

  if (bitmap) {  // 1 is black
    PrepareBitmap(aBmp, pf1bit, int32_t(w), int32_t(h), {RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 0, 0}});
    const size_t rowBytes = (w + 7) / 8;
    for (uint32_t y = 0; y < h; ++y) {
      uint8_t* d = aBmp.ScanLine(int32_t(y));
      if (kind == 4) {
        std::memcpy(d, r.At(s.Pos + y * rowBytes), rowBytes);
        continue;
      }
      for (uint32_t x = 0; x < w; ++x)
        if (s.Bit()) d[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
    return;
  }

  // Samples scaled to 0..255, rounded.
  size_t raw = s.Pos;
  auto next = [&]() -> uint8_t {
    uint32_t v;
    if (plain) {
      v = s.Number(65535, "bad sample");
    } else if (sampleBytes == 1) {
      v = *r.At(raw++);
    } else {
      v = uint32_t(*r.At(raw) << 8 | *r.At(raw + 1));
      raw += 2;
    }
    if (v > maxVal) Corrupt(kPnm, "sample above the maximum value");
    return maxVal == 255 ? uint8_t(v) : uint8_t((v * 255 + maxVal / 2) / maxVal);
  };
  PrepareBitmap(aBmp, channels == 1 ? pf8bit : pf24bit, int32_t(w), int32_t(h),
                channels == 1 ? GreyTable() : std::vector<RGBQUAD>{});
  if (!plain && maxVal == 255) {
    // Bytes as they are (the size was checked above): rows copied, colour rows turned to BGR, bands
    // of rows on several processors (which also meet the bitmap's fresh pages side by side).
    const uint8_t* first = r.At(raw);
    const size_t rowBytes = size_t(w) * channels;
    ParallelFor(h, std::max<size_t>(1, (size_t{1} << 20) / rowBytes), [&](size_t aBegin, size_t aEnd, size_t) {
      for (size_t y = aBegin; y < aEnd; ++y) {
        const uint8_t* src = first + y * rowBytes;
        uint8_t* d = aBmp.ScanLine(int32_t(y));
        if (channels == 1) {
          std::memcpy(d, src, w);
          continue;
        }
        // Four bytes read and written a pixel, red and blue swapped in a register; the fourth byte
        // written is the next pixel's, which its own store replaces. The last pixel goes bytewise.
        uint32_t x = 0;
        for (; x + 1 < w; ++x, src += 3, d += 3) {
          uint32_t v;
          std::memcpy(&v, src, 4);
          v = (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16;
          std::memcpy(d, &v, 4);
        }
        d[0] = src[2];
        d[1] = src[1];
        d[2] = src[0];
      }
    });
    return;
  }
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* d = aBmp.ScanLine(int32_t(y));
    for (uint32_t x = 0; x < w; ++x) {
      if (channels == 1) {
        d[x] = next();
      } else {
        const uint8_t red = next(), green = next(), blue = next();
        d[3 * x] = blue;
        d[3 * x + 1] = green;
        d[3 * x + 2] = red;
      }
    }
  }
}

void TPnmImage::LoadFromBuffer(const void* aData, std::size_t aSize) {
  auto fresh = std::make_unique<TBitmap>();
  rvpicture::DecodePnm(static_cast<const uint8_t*>(aData), aData ? aSize : 0, *fresh);
  FImage = std::move(fresh);
}
