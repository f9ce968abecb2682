// Truevision TGA reading. The pixels are decoded a file row at a time (run-length packets may cross
// rows, but never the end of the image) and each row is placed by the image's origin.
// Tests: tests/platform/PictureCodecTest.cpp tests/platform/PictureHostileTest.cpp
#include <algorithm>
#include <cstring>

#include "platform/Picture.h"
#include "platform/PictureSupport.h"

namespace {

constexpr const char* kTga = "TGA";

// 15/16-bit ARRRRRGG GGGBBBBB, scaled to 8 bits per channel.
RGBQUAD Expand16(uint16_t v) {
  auto scale = [](uint32_t c) { return uint8_t((c << 3) | (c >> 2)); };
  return RGBQUAD{scale(v & 31), scale((v >> 5) & 31), scale((v >> 10) & 31), uint8_t(v & 0x8000 ? 255 : 0)};
}

// The image's pixels as stored, a file row at a time, straight into a row buffer: a packet may go on
// into the next row, but not past the end of the image.
class TPixelReader {
 public:
  TPixelReader(const rvpicture::TReader& aReader, bool aRle, size_t aPos, size_t aPixelBytes, size_t aCount)
      : r(aReader), FRle(aRle), FPos(aPos), FPixelBytes(aPixelBytes), FUnclaimed(aCount) {}
  // Fills aOut with the next aCount pixels; a packet past the end or truncated data is Corrupt.
  void Next(uint8_t* aOut, size_t aCount);

 private:
  const rvpicture::TReader& r;
  bool FRle;
  size_t FPos, FPixelBytes;
  size_t FUnclaimed;     // pixels of the image no packet has covered yet
  size_t FLeft = 0;      // pixels of the current packet still to write
  bool FRepeat = false;  // a run packet: one stored pixel, repeated
};

void TPixelReader::Next(uint8_t* aOut, size_t aCount) {
  if (!FRle) {  // the caller checked that all of it is there
    std::memcpy(aOut, r.At(FPos), aCount * FPixelBytes);
    FPos += aCount * FPixelBytes;
    return;
  }
  while (aCount > 0) {
    if (FLeft == 0) {
      const uint8_t head = r.U8(FPos++);
      const size_t n = size_t(head & 0x7F) + 1;
      if (n > FUnclaimed) rvpicture::Corrupt(kTga, "run past the end of the image");
      FRepeat = head & 0x80;
      r.Need(FPos, (FRepeat ? 1 : n) * FPixelBytes, "truncated run");
      FLeft = n;
      FUnclaimed -= n;
    }
    const size_t k = std::min(FLeft, aCount);
    if (FRepeat) {
      for (size_t i = 0; i < k; ++i) std::memcpy(aOut + i * FPixelBytes, r.At(FPos), FPixelBytes);
      if (k == FLeft) FPos += FPixelBytes;
    } else {
      std::memcpy(aOut, r.At(FPos), k * FPixelBytes);
      FPos += k * FPixelBytes;
    }
    aOut += k * FPixelBytes;
    aCount -= k;
    FLeft -= k;
  }
}

}  // namespace

void rvpicture::DecodeTga(const uint8_t* aData, size_t aSize, TBitmap& aBmp) {
  const TReader r(kTga, aData, aSize);
  r.Need(0, 18, "truncated header");
  const uint8_t idLength = r.U8(0), mapType = r.U8(1), imageType = r.U8(2);
  const uint16_t mapFirst = r.U16(3), mapLength = r.U16(5);
  const uint8_t mapDepth = r.U8(7);
  const uint16_t width = r.U16(12), height = r.U16(14);
  const uint8_t depth = r.U8(16), descriptor = r.U8(17);

  const bool rle = imageType >= 9;
  const uint8_t kind = rle ? uint8_t(imageType - 8) : imageType;  // 1 mapped, 2 true colour, 3 grey
  if (kind < 1 || kind > 3) Unsupported(kTga, "image type " + std::to_string(imageType));
  if (mapType > 1) Unsupported(kTga, "colour map type " + std::to_string(mapType));
  if (kind == 1 && (mapType != 1 || (depth != 8 && depth != 16))) Unsupported(kTga, "colour-mapped depth");
  if (kind == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32) Unsupported(kTga, "true-colour depth");
  if (kind == 3 && depth != 8 && depth != 16) Unsupported(kTga, "grey depth");
  CheckSize(kTga, width, height);

  size_t pos = 18 + size_t(idLength);
  std::vector<RGBQUAD> table;
  if (mapType == 1) {
    if (mapDepth != 15 && mapDepth != 16 && mapDepth != 24 && mapDepth != 32) Unsupported(kTga, "colour map depth");
    const size_t entryBytes = (mapDepth + 7) / 8;
    r.Need(pos, size_t(mapLength) * entryBytes, "truncated colour map");
    if (kind == 1) {
      if (size_t(mapFirst) + mapLength > 256 && depth == 8) Corrupt(kTga, "colour map too long for 8 bits");
      table.assign(size_t(mapFirst) + mapLength, RGBQUAD{0, 0, 0, 0});
      for (size_t i = 0; i < mapLength; ++i) {
        const uint8_t* e = r.At(pos + i * entryBytes);
        table[mapFirst + i] = entryBytes == 2 ? Expand16(uint16_t(e[0] | e[1] << 8)) : RGBQUAD{e[0], e[1], e[2], 0};
      }
    }
    pos += size_t(mapLength) * entryBytes;
  }

  // Decode to a linear block of pixels, each pixelBytes as stored.
  const size_t pixelBytes = (depth + 7) / 8;
  const size_t count = size_t(width) * height;
  // Prove the data can fill the image before allocating it: a packet of 1 + pixelBytes bytes covers at
  // most 128 pixels.
  if (!rle) r.Need(pos, count * pixelBytes, "truncated image data");
  if (rle && (pos > r.Size() || (r.Size() - pos) * 128 < count * (1 + pixelBytes)))
    Corrupt(kTga, "truncated image data");
  CheckImageBytes(kTga, width, height, depth <= 8 ? 8 : 32);
  TPixelReader pixels(r, rle, pos, pixelBytes, count);
  std::vector<uint8_t> line(size_t(width) * pixelBytes);

  const bool topDown = descriptor & 0x20, rightToLeft = descriptor & 0x10;
  const bool alpha = kind == 2 && depth == 32 && (descriptor & 0x0F) != 0;
  TPixelFormat format = pf24bit;
  if ((kind == 1 && depth == 8) || (kind == 3 && depth == 8)) format = pf8bit;
  if (alpha) format = pf32bit;
  if (kind == 1 && table.empty()) Corrupt(kTga, "missing colour map");
  PrepareBitmap(aBmp, format, width, height,
                format == pf8bit ? (kind == 1 ? table : GreyTable()) : std::vector<RGBQUAD>{});
  const int32_t outBytes = format == pf8bit ? 1 : format == pf32bit ? 4 : 3;
  for (int32_t fy = 0; fy < height; ++fy) {
    uint8_t* row = aBmp.ScanLine(topDown ? fy : height - 1 - fy);
    pixels.Next(line.data(), size_t(width));
    const uint8_t* s = line.data();
    for (int32_t fx = 0; fx < width; ++fx, s += pixelBytes) {
      uint8_t* d = row + size_t(rightToLeft ? width - 1 - fx : fx) * outBytes;
      if (format == pf8bit) {
        d[0] = s[0];
        continue;
      }
      RGBQUAD q;
      if (kind == 1) {
        const size_t index = pixelBytes == 2 ? size_t(s[0] | s[1] << 8) : s[0];
        q = index < table.size() ? table[index] : RGBQUAD{0, 0, 0, 0};
      } else if (kind == 3) {  // 16-bit grey: grey then alpha
        q = RGBQUAD{s[0], s[0], s[0], s[1]};
      } else if (pixelBytes == 2) {
        q = Expand16(uint16_t(s[0] | s[1] << 8));
      } else {
        q = RGBQUAD{s[0], s[1], s[2], pixelBytes == 4 ? s[3] : uint8_t(255)};
      }
      d[0] = q.rgbBlue;
      d[1] = q.rgbGreen;
      d[2] = q.rgbRed;
      if (outBytes == 4) d[3] = q.rgbReserved;
    }
  }
}

void TTargaImage::LoadFromBuffer(const void* aData, std::size_t aSize) {
  auto fresh = std::make_unique<TBitmap>();
  rvpicture::DecodeTga(static_cast<const uint8_t*>(aData), aData ? aSize : 0, *fresh);
  FImage = std::move(fresh);
}
